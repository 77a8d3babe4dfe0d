/*
 * Goes through the line, area and point symbols in the program's data folder and checks that each
 * one is found and leaves drawing calls on the canvas. The canvas counters are read before and
 * after each symbol, so a symbol that draws nothing shows up by its code. The closing check that
 * no texts reached the user interface catches messages raised while reading or drawing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/strutil.h"
#include "geometry/geometryclasses.h"
#include "render/drawing/areasymbols.h"
#include "render/drawing/linesymbols.h"
#include "render/drawing/pointsymbols.h"
#include "render/drawing/strokefont.h"
#include "symbol_fixture.h"

namespace sulka {
namespace {

// The symbol files the program ships, drawn one by one.
class DefaultSymbolsTest : public testing::SymbolFixture {
 protected:
  DefaultSymbolsTest() : testing::SymbolFixture(400, 300) {}
  void SetUp() override {
    SymbolFixture::SetUp();
    saved = ServiceDirectory();
    SetServiceDirectory(std::string(SULKA_SOURCE_DIR) + "/data");
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp, with the base fixture last.
    SetServiceDirectory(saved);
    SymbolFixture::TearDown();
  }
  // The KOD values of a symbol section in the file.
  std::vector<int> Codes(const std::string& file, const std::string& section) {
    std::vector<int> codes;
    TCteniParametru r(ServiceFile(file));
    TParamItem it;
    // The second ReadItem runs just for a matching section and overwrites the item, so a code
    // counts only if KOD comes directly after the section header.
    while (r.ReadItem(it))
      if (it.IsSection && it.Text == section && r.ReadItem(it) && it.Key == "KOD") codes.push_back(r.ReadInteger());
    return codes;
  }
  std::string saved;
};

TEST_F(DefaultSymbolsTest, EveryLineSymbolIsReadAndDrawsSomething) {
  const auto codes = Codes("linzn.txt", "LINIOVAZNACKA");
  // Without a lower bound, an empty or unread file would pass, as the loop would have nothing to
  // check.
  EXPECT_GE(codes.size(), 10u);
  TLinioveZnacky lib(ServiceFile("linzn.txt"), device);
  int row = 0;
  for (int code : codes) {
    SCOPED_TRACE(code);
    TLiniovaZnacka* s = lib.GetSymbol(code);
    EXPECT_NE(s, nullptr);
    if (!s) continue;
    const int lines = canvas.LineCalls;
    // Each symbol gets a row of its own, 22 pixels below the last, so the saved picture can be
    // looked through.
    const double y = MY(15 + 22 * row++);
    s->DrawSymbol(*device, 0, {-100, -100, 100, 100}, true,
                  {{MX(20), y}, {MX(200), y}, {MX(260), y - 1}, {MX(380), y}});
    EXPECT_GT(canvas.LineCalls, lines);
  }
  EXPECT_EQ(services.ui.Texts().size(), 0u);
  canvas.SaveIfAsked("default_line_symbols");
}

TEST_F(DefaultSymbolsTest, EveryAreaSymbolIsReadAndDrawsSomething) {
  std::vector<std::string> list;
  TPlosneZnacky lib(ServiceFile("Srafy.txt"), device);
  lib.GetCodeList(list);
  EXPECT_GE(list.size(), 6u);
  int n = 0;
  for (const std::string& c : list) {
    SCOPED_TRACE(c);
    const int code = StrToIntVal(c);
    EXPECT_NE(lib.GetSymbol(code), nullptr);
    auto* area = new TAreaElement();
    // Four columns, 97 pixels apart, for shapes 87 wide: the sixth symbol, n = 5, starts at pixel
    // (107, 107).
    const int col = n % 4, row = n / 4;
    const double l = 10 + 97 * col, t = 10 + 97 * row;
    for (auto [x, y] :
         std::vector<std::pair<double, double>>{{l, t}, {l + 87, t}, {l + 87, t + 60}, {l + 40, t + 87}, {l, t + 87}})
      area->AddXY(MX(x), MY(y));
    const int lines = canvas.LineCalls, polys = canvas.PolyCalls;
    lib.HatchArea(area, code, 0x006000);
    area->Free();
    // Lines and polygons are added together because a symbol may hatch with either.
    EXPECT_GT(canvas.LineCalls + canvas.PolyCalls, lines + polys);
    ++n;
  }
  EXPECT_EQ(services.ui.Texts().size(), 0u);
  canvas.SaveIfAsked("default_area_symbols");
}

TEST_F(DefaultSymbolsTest, EveryPointSymbolOfTheFontIsDrawn) {
  TMaveLSymbols lib(ServiceFile("Fonty.txt"));
  ASSERT_FALSE(lib.Empty());
  lib.SetDevice(device);
  // Codes 1065 to 1072, side by side from pixel 30 to 345.
  for (int ch = 65; ch <= 72; ++ch) {
    SCOPED_TRACE(ch);
    const int lines = canvas.LineCalls;
    lib.DrawSymbol(0x000080, 1000 + ch, 0, MX(30 + 45 * (ch - 65)), MY(150));
    EXPECT_GT(canvas.LineCalls, lines);
  }
  EXPECT_EQ(services.ui.Texts().size(), 0u);
  canvas.SaveIfAsked("default_point_symbols");
}

}  // namespace
}  // namespace sulka
