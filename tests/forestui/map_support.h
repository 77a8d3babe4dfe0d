#pragma once

// What the tests of the map window share: delivering the posted messages,
// running a data script, grabbing the window and clicking a tool.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <filesystem>
#include <string>

#include "core/commands/commandline.h"
#include "geometry/projection.h"
#include "render/drawing/device.h"
#include "shell/frameselection.h"
#include "shell/graphicform.h"
#include "support/platform/headlessservices.h"
#include "ui/inputevents.h"

namespace sulka::testing {

// A few rounds, since a message handled may post the next one.
inline void DeliverAllMessages(ScopedHeadlessServices& services) {
  for (int i = 0; i < 6; ++i) {
    QApplication::processEvents();
    services.pump.ProcessMessages();
  }
}

// Runs a command script; every box it showed is a failure of the test.
inline bool RunScriptFile(ScopedHeadlessServices& services, const std::string& path) {
  Owned<TCommandLine> line(new TCommandLine());
  line->SetFileName(path);
  line->DoIt();
  DeliverAllMessages(services);
  for (const std::string& t : services.ui.Texts()) ADD_FAILURE() << t;
  return line->Error == 0;
}

// The window as the screen shows it, through a PNG in the temporary folder.
inline QImage GrabPicture(TGraphicForm* w, const char* name) {
  const std::string png = (std::filesystem::temp_directory_path() / name).string();
  EXPECT_TRUE(w->GetForm()->GrabToFile(png));
  return QImage(QString::fromStdString(png));
}

// A click of the selection tool at the model point of the window.
inline void ClickAt(TFrameSelectionTool* tool, TGraphicForm* w, double x, double y) {
  const TPagePoint at = w->GetDevice()->GetProjection()->ModelToPagePoint(x, y);
  for (MessageCode code : {MessageCode::MouseDown, MessageCode::MouseUp}) {
    TFenraMessage* m = new TFenraMouseEvent(CodeOf(code), nullptr, nullptr, nullptr);
    static_cast<TFenraMouseEvent*>(m)->X = at.X;
    static_cast<TFenraMouseEvent*>(m)->Y = at.Y;
    bool handled = false;
    tool->HandleMessage(m, handled);
    if (m) m->Free();
  }
}

}  // namespace sulka::testing
