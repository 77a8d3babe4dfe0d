/*
 * Checks how the tile tool cuts a desktop's view into a grid of equally large views. The tool
 * counts the tiles each way, grows the view to whole tiles about its model centre, and then either
 * replaces it with tiles on the resized desktop or, given a reference rectangle, keeps it and
 * writes its model extent there. Each test starts with the same desktop and single view, sets the
 * tool's sizes, calls DoIt and reads the desktop's children.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/rectentity.h"
#include "libraryfixture.h"
#include "render/layout/desktop.h"
#include "script/library/tiletemplate.h"

namespace sulka::testing {
namespace {

class LibraryTilesTest : public LibraryTest {
 protected:
  // The view is 100 by 50 on the desktop at scale 10000, so 50 units of width cover 500000 in the
  // model.
  void SetUp() override {
    desktop = new TDesktop();
    desktop->SetName("PLOCHA");
    desktop->SetBounds({0, 0, 300, 200});
    script.data->SetNextElement(desktop);
    view = new TView();
    view->SetName("VEKTOR0");
    view->SetBounds({10, 10, 110, 60});
    view->SetScale(10000);
    view->SetModelCenterX(-700000);
    view->SetModelCenterY(-1100000);
    desktop->SetNextElement(view);
  }
  // Collected anew on each call, since a run replaces the desktop's views; children of other types
  // are passed over.
  std::vector<TView*> Tiles() {
    std::vector<TView*> tiles;
    for (TElement* c : desktop->Children())
      if (auto* v = c->As<TView>()) tiles.push_back(v);
    return tiles;
  }
  TDesktop* desktop = nullptr;
  TView* view = nullptr;
};

TEST(LibraryTileCount, WholeTilesAndOneForWhatIsLeft) {
  struct Row {
    double length, tile;
    int64_t tiles;
  };
  // A tiny excess is taken as rounding noise, so 100.0000000001 / 50 is 2, while 100.001 needs a
  // third tile. 0.3 * 3 falls just below 0.9 and still gives 3. Huge counts stop at one past
  // kMaxTiles.
  const Row rows[] = {{100, 50, 2}, {100.0000000001, 50, 2}, {100.001, 50, 3}, {30, 50, 1},
                      {0.3 * 3, 0.3, 3},  {0, 10, 0},          {1e12, 1, TTileTemplate::kMaxTiles + 1}};
  for (const Row& row : rows) EXPECT_EQ(TTileTemplate::TilesFor(row.length, row.tile), row.tiles) << row.length;
}

TEST_F(LibraryTilesTest, LibraryTilesColumnByColumn) {
  view->SetWidth(100.5);  // a little over two tiles: three
  // The view grows to three tiles about its model centre.
  const double minX = view->GetModelCenterX() - 3 * 50 * view->GetScale() / 2;
  // Taken before the run, which changes the view. Here minX = -700000 - 750000 = -1450000 and minY
  // = -1100000 - 250000 = -1350000.
  const double minY = view->GetModelCenterY() - 50 * view->GetScale() / 2;
  TTileTemplate tool;
  tool.SetInput(desktop);
  tool.TileX = 50;
  tool.TileY = 50;
  tool.dX = 5;
  tool.dy = 4;
  tool.Margin = 10;
  tool.FrameColor = 1;
  tool.FrameWidth = 0.5;
  tool.DoIt();
  EXPECT_EQ(tool.GetOutput(), desktop);
  const std::vector<TView*> tiles = Tiles();
  std::vector<std::string> names;
  for (TView* t : tiles) names.push_back(t->GetName());
  // The names read V-column-row. The source view is no longer among the children.
  EXPECT_EQ(names, (std::vector<std::string>{"V-0-0", "V-1-0", "V-2-0"}));
  // Three tiles, two gaps and two margins make 150 + 10 + 20 = 180. The height is 50 + 20 = 70;
  // with one row dy adds nothing.
  EXPECT_DOUBLE_EQ(desktop->GetWidth(), 3 * 50 + 2 * 5 + 2 * 10);
  EXPECT_DOUBLE_EQ(desktop->GetHeight(), 50 + 2 * 10);
  const TRectRec first = tiles[0]->GetModelRect();
  const double w = first.MaxX - first.MinX;
  for (size_t r = 0; r < tiles.size(); ++r) {
    SCOPED_TRACE(r);
    // Tiles start at 10, 65 and 120 on the desktop, but in the model they follow without a gap:
    // the centres are -1200000, -700000 and -200000.
    EXPECT_DOUBLE_EQ(tiles[r]->GetX(), (50 + 5) * static_cast<double>(r) + 10);
    EXPECT_DOUBLE_EQ(tiles[r]->GetY(), 10);
    EXPECT_NEAR(tiles[r]->GetModelCenterX(), w / 2 + minX + w * static_cast<double>(r), 1e-6);
    EXPECT_EQ(tiles[r]->PenStyle, TPenStyle::psSolid);
    EXPECT_DOUBLE_EQ(tiles[r]->PenWidth, 0.5);
    EXPECT_DOUBLE_EQ(tiles[r]->GetScale(), 10000);
  }
  // The tiles continue the source view's model rectangle.
  EXPECT_NEAR(tiles[0]->GetModelRect().MinX, minX, 1e-6);
  EXPECT_NEAR(tiles[0]->GetModelRect().MinY, minY, 1e-6);
}

TEST_F(LibraryTilesTest, LibraryTilesRowsChangeFastest) {
  // Two columns and two rows; the row number, the second in the name, runs through before the
  // column moves on. With Frame off the pen is clear.
  view->SetWidth(100);  // exactly two tiles
  view->SetHeight(60);
  TTileTemplate tool;
  tool.SetInput(desktop);
  tool.TileX = 50;
  tool.TileY = 30;
  tool.Frame = false;
  tool.DoIt();
  std::vector<std::string> names;
  for (TView* t : Tiles()) {
    names.push_back(t->GetName());
    EXPECT_EQ(t->PenStyle, TPenStyle::psClear);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"V-0-0", "V-0-1", "V-1-0", "V-1-1"}));
}

TEST_F(LibraryTilesTest, LibraryTilesIntoTheReferenceRectangle) {
  // Two tiles of 50 cover 90, so the view widens to 100 but stays the same object and no tiles are
  // made.
  view->SetWidth(90);
  auto* refer = new TRectEntity();
  script.data->SetNextElement(refer);
  TTileTemplate tool;
  tool.SetInput(desktop);
  tool.TileX = 50;
  tool.TileY = 50;
  tool.SetReferSpace(refer);
  tool.DoIt();
  ASSERT_EQ(Tiles().size(), 1u);
  EXPECT_EQ(Tiles()[0], view);
  EXPECT_DOUBLE_EQ(view->GetWidth(), 100);
  EXPECT_DOUBLE_EQ(view->GetHeight(), 50);
  const TRectRec r = view->GetModelRect();
  EXPECT_DOUBLE_EQ(refer->GetMinX(), r.MinX);
  EXPECT_DOUBLE_EQ(refer->GetMaxY(), r.MaxY);
}

TEST_F(LibraryTilesTest, LibraryTilesRefuseBadSizes) {
  // Zero, negative and NaN sizes are refused, and so is 1e-9, which would call for about 1e11
  // tiles. Each gives one message and leaves the view as it was, which is why the count below is
  // 4.
  for (const double tile : {0.0, -5.0, std::nan(""), 1e-9}) {
    SCOPED_TRACE(tile);
    TTileTemplate tool;
    tool.SetInput(desktop);
    tool.TileX = tile;
    tool.TileY = 50;
    tool.DoIt();
    EXPECT_EQ(tool.Error, 1);
    ASSERT_EQ(Tiles().size(), 1u);
    EXPECT_DOUBLE_EQ(view->GetWidth(), 100);
  }
  EXPECT_EQ(services.ui.Texts().size(), 4u);
  // A desktop without a view comes back as it was.
  desktop->FreeElement(view);
  TTileTemplate tool;
  tool.SetInput(desktop);
  tool.TileX = 10;
  tool.TileY = 10;
  tool.DoIt();
  EXPECT_EQ(tool.GetOutput(), desktop);
  EXPECT_DOUBLE_EQ(desktop->GetWidth(), 300);
}

TEST_F(LibraryTilesTest, LibraryTilesByScript) {
  view->SetWidth(100);
  // Count is 2 because the two tiles have taken the place of the source view.
  EXPECT_EQ(script.One("PLOCHA.TTileTemplate(TileX:'50', TileY:'50', Margin:'5').Count"), "2");
  EXPECT_EQ(desktop->FindElementByName("V-1-0") != nullptr, true);
}

}  // namespace
}  // namespace sulka::testing
