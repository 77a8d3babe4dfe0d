// The daily log's statistics through the program's windows: the main
// window's options switch LOG on over the open sample project, a feature
// of the sample goes, the program is quit from its menu without saving, and
// the day's log holds the project's line, the changed layer and that the
// project was not saved.

#include <gtest/gtest.h>

#include "journey_fixture.h"

#include <filesystem>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QTimer>

#include "app/maintool/maintool.h"
#include "app/maintool/options.h"
#include "app/qt/mainform.h"
#include "core/base/fileio.h"
#include "core/base/paths.h"
#include "core/base/text.h"
#include "core/elements/message.h"
#include "core/tools/world.h"
#include "shell/propertyeditor.h"
#include "shell/statistics.h"
#include "ui/qt/qtwidgets.h"

namespace sulka {
namespace {

using testing::ProgramJourney;
using testing::RunUntil;

class StatisticsJourney : public ProgramJourney {
 protected:
  StatisticsJourney() : ProgramJourney("statistics") {}
  // The property editor the options item opened.
  static TObjectPropertyEditor* OptionsEditor(TMainTool* tool) {
    for (int i = 0; i < tool->ToolCount(); ++i)
      if (auto* e = tool->GetTool(i) ? tool->GetTool(i)->As<TObjectPropertyEditor>() : nullptr;
          e && e->GetInput() == tool->GetOptions())
        return e;
    return nullptr;
  }
};

TEST_F(StatisticsJourney, TheOptionsSwitchTheLogOnAndQuittingWritesTheChanges) {
  TMainTool* tool = Start();
  ASSERT_NE(tool, nullptr);
  ASSERT_NE(tool->GetProject(), nullptr);
  const std::string log = ResolvePath(TMainTool::DailyLogName());
  std::filesystem::remove(log);
  ASSERT_FALSE(tool->GetOptions()->LOG);
  TEntity* model = World()->GetObjectModel();
  EXPECT_EQ(model->FindElementByName("STAT"), nullptr);

  // "Nastavení": the options in the property editor; LOG typed True.
  QAction* options = form_->Action("a_Options");
  ASSERT_NE(options, nullptr);
  options->trigger();
  ASSERT_TRUE(RunUntil([&] { return OptionsEditor(tool) != nullptr; }));
  TObjectPropertyEditor* editor = OptionsEditor(tool);
  editor->SetActivePage(TObjectPropertyEditor::kPropertiesPage);
  IControl* grid = editor->GetForm()->FindControl("sgAscProperties");
  ASSERT_NE(grid, nullptr);
  std::vector<std::string> rows = grid->Items();
  int row = -1;
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].substr(0, rows[i].find('\t')) == "LOG") row = static_cast<int>(i);
  ASSERT_GE(row, 0);
  rows[static_cast<size_t>(row)] = "LOG\tTrue";
  grid->SetItems(rows);
  editor->PostApply(1, row);
  ASSERT_TRUE(RunUntil([&] { return tool->GetOptions()->LOG; }));
  Shot(WidgetOf(editor->GetForm()), "options");
  // The statistics are taken as the log is switched on.
  TElement* stat = model->FindElementByName("STAT");
  ASSERT_NE(stat, nullptr);
  ASSERT_TRUE(stat->Is<TStatLayerInfos>());
  std::vector<TElement*> layers = StatisticsLayers(model->FindElementByName("DATA"));
  TEntity* worked = nullptr;
  for (TElement* l : layers)
    if (l->AsEntity()->GetCount() > 0) {
      worked = l->AsEntity();
      break;
    }
  ASSERT_NE(worked, nullptr);
  EXPECT_EQ(stat->AsEntity()->GetCount(), static_cast<int>(layers.size()));

  // The work: a feature of the layer goes, the project is modified.
  worked->FreeElementAt(worked->GetLastIndex());
  PostMessageTo(nullptr, MessageCode::ProjectModified, nullptr, nullptr);
  ASSERT_TRUE(RunUntil([&] { return tool->GetProject()->GetModified(); }));

  // "Konec aplikace": quit, and do not save. The ending runs in a loop of
  // the application's own, so that later tests' dialogs still run.
  ui_.QueueAnswer(MsgResult::Yes);
  ui_.QueueAnswer(MsgResult::No);
  QTimer::singleShot(0, qApp, [this] { form_->Action("a_Exit")->trigger(); });
  // A deadline, should the quit never come. It ends with this test: left
  // to fire later, it would end the modal loops of whichever test runs
  // then, and their dialogs would close before anyone saw them.
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
  deadline.start(60000);
  EXPECT_EQ(QCoreApplication::exec(), 0);
  deadline.stop();
  EXPECT_TRUE(tool->Terminated());

  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(log, bytes)) << log;
  const std::vector<std::string> lines = SplitLines(Cp1250ToUtf8(bytes));
  ASSERT_GE(lines.size(), 5u) << bytes;
  EXPECT_EQ(lines[0], " Project: " + tool->GetProject()->GetName());
  EXPECT_EQ(lines[1].rfind("  " + worked->GetName() + "  change  count+:-1", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2], "  Ulozeno: NE (teda ne vsechno)");
  EXPECT_EQ(lines[3].rfind("*QAR END   ", 0), 0u);
  EXPECT_EQ(lines[4], std::string(32, '*'));
}

}  // namespace
}  // namespace sulka
