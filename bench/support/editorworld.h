#pragma once
// The world the map editor benchmarks work in: the tool world with Qt's
// bitmaps, a full-screen picture of part of the map, an editor on a layer
// of the data as the map window sets one up, and the mouse messages the
// window sends it.

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/elements/message.h"
#include "geometry/canvas.h"
#include "geometry/coordinate.h"
#include "geometry/projection.h"
#include "geometry/qt/qtcanvas.h"
#include "geometry/spatial/qtree.h"
#include "platform/ui.h"
#include "render/drawing/bitmapdevice.h"
#include "support/foresttools/detailgrid.h"
#include "toolworld_fixture.h"
#include "ui/inputevents.h"

namespace sulka::bench {

struct EditorWorld : ToolWorld {
  EditorWorld() { Services().Install(QtBitmapServices()); }

  // A 1920 x 1080 picture fitted to the model rectangle; the world owns it.
  TBitmapDevice* AddScreen(const TRectRec& shown) {
    auto* screen = new TBitmapDevice();
    screen->SetOwnsBitmap(true);
    screen->SetBitmap(CreateBitmap(1920, 1080).release());
    screen->GetProjection()->FitRectToPage(shown, screen->GetPage());
    world->SetNextElement(screen);
    return screen;
  }

  // An editor of the layer DATA.<layer> drawing on the screen, with the
  // pick tolerance of the map window's tools.
  template <class Editor>
  Editor* NewEditor(TBitmapDevice* screen, const std::string& layer) {
    auto* editor = new Editor();
    world->SetNextElement(editor);
    editor->SetDevice(screen);
    editor->SetLevelName("WORLD.ObjectModel.DATA." + layer);
    editor->PixelTolerance = 4;
    return editor;
  }
};

// A forest unit of cells x cells stand groups of the side in metres, in
// 20 sub-compartments by rows and 20 stands by columns, nine groups each.
inline testing::DetailGrid MakeUnitGrid(TEntity* holder, int cells, double side) {
  return testing::MakeDetailGrid(holder, cells, cells, side, [cells](int c, int r) {
    testing::CellPath p;
    p.oddeleni = 1;
    p.dilec = std::string(1, static_cast<char>('A' + r % 20));
    p.porost = std::string(1, static_cast<char>('a' + c % 20));
    p.skupina = std::to_string((r * cells + c) % 9 + 1);
    return p;
  });
}

// The pixel of a model point on the screen.
inline std::pair<int32_t, int32_t> PixelOf(TPageProjection* p, double x, double y) {
  const TPagePoint at = p->ModelToPagePoint(x, y);
  return {static_cast<int32_t>(std::lround(at.X)), static_cast<int32_t>(std::lround(at.Y))};
}

// How many elements an editor's index holds (none without an index).
inline int64_t IndexedCount(TRectEntityQTree* tree) {
  std::vector<TElement*> all;
  if (tree) tree->ElementsInWindow(-1e12, -1e12, 1e12, 1e12, 0, all);
  return static_cast<int64_t>(all.size());
}

// A mouse message (button 0 left, 1 right) handled by the tool as the
// active window hands it over.
inline void SendMouse(TElement* tool, MessageCode code, int32_t x, int32_t y, uint8_t button = 0) {
  auto* m = new TFenraMouseEvent();
  m->Message = CodeOf(code);
  m->Button = button;
  m->X = x;
  m->Y = y;
  m->Activated = true;
  TFenraMessage* msg = m;
  bool handled = false;
  tool->HandleMessage(msg, handled);
  if (msg) msg->Free();
}

}  // namespace sulka::bench
