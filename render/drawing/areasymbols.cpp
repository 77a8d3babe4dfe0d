/*
 * Reads hatch symbols from a parameter file and fills areas with them in device pixels. HatchArea
 * turns an area into pixel rings, gets the symbol from the cache or the file, and has it paint its
 * background and then its layers of stripes. A layer goes to the straight or the diagonal engine;
 * both take inside spans row by row from Scanner and draw them through RunPainter. Lengths become
 * pixels while a symbol is read, with the device's projection of that moment, so a cached symbol
 * keeps those sizes.
 */
#include "render/drawing/areasymbols.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/base/strutil.h"
#include "core/base/text.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"
#include "render/drawing/colorpalette.h"
#include "render/drawing/device.h"
#include "render/drawing/paramreader.h"

namespace sulka {
namespace {

// Three lengths of this size add up to 1610612733, which still fits a signed 32-bit integer;
// ReadStyle makes such a sum for the dash period.
constexpr int32_t kMaxPixels = 536870911;

// Remainder in 0..m-1 for a negative a too, where % alone keeps the sign: -7 and 5 give -2, then
// 3. m must be positive.
int64_t Mod(int64_t a, int64_t m) {
  const int64_t r = a % m;
  return r < 0 ? r + m : r;
}

// Rounds thousandths of a pixel to the pixel.
int32_t Pixel(int64_t thousandths) {
  // Division cuts towards zero, so each sign needs its own offset. A half goes to the larger
  // pixel: 1500 gives 2, -1500 gives -1.
  return static_cast<int32_t>((thousandths >= 0 ? thousandths + 500 : thousandths - 499) / 1000);
}

// One sloping or upright side of a ring. Scan works on copies, in which Rows counts down and X
// moves by DX from row to row.
struct Edge {
  int32_t Top;   // the larger row, where the edge is entered
  int32_t Rows;  // rows it spans from there upwards
  int64_t X;     // crossing, thousandths of a pixel
  int64_t DX;    // change of the crossing per row upwards
};

// The scan lines of an area: for every row from the largest to the smallest
// the inside spans, as pairs of crossings. With transpose, rows are columns.
class Scanner {
 public:
  Scanner(const std::vector<TPixelPoint>& points, const std::vector<int32_t>& counts, bool transpose) {
    size_t at = 0;
    for (int32_t count : counts) {
      // Rings lie one after another in points. A count that is negative or reaches past the points
      // ends the loop; the rings added before it stay.
      if (count < 0 || at + static_cast<size_t>(count) > points.size()) break;
      AddRing(points, at, static_cast<size_t>(count), transpose);
      at += static_cast<size_t>(count);
    }
    // Largest Top first, so that Scan can take up edges with one index that only moves forward.
    std::sort(edges_.begin(), edges_.end(), [](const Edge& a, const Edge& b) { return a.Top > b.Top; });
  }

  bool Empty() const { return edges_.empty(); }
  int32_t FirstRow() const { return edges_.empty() ? 0 : edges_.front().Top; }

  // Calls spans(row, crossings) for each row, largest first; crossings
  // come sorted, taken in pairs.
  template <typename OnRow>
  void Scan(OnRow onRow) {
    std::vector<Edge> active;
    std::vector<int32_t> xs;
    size_t next = 0;
    int32_t row = FirstRow();
    while (next < edges_.size() || !active.empty()) {
      // With no edge active, the rows between two separate parts are skipped, and onRow is not
      // called for them. The next edge never starts above the current row, because the edges are
      // sorted.
      if (active.empty() && edges_[next].Top < row) row = edges_[next].Top;
      while (next < edges_.size() && edges_[next].Top == row) active.push_back(edges_[next++]);
      xs.clear();
      for (const Edge& e : active) xs.push_back(Pixel(e.X));
      std::sort(xs.begin(), xs.end());
      onRow(row, xs);
      size_t keep = 0;
      for (Edge& e : active) {
        // An edge that has given its last row is left out; the others move on one row and close up
        // in place, so active holds just the edges that cross the next row.
        if (--e.Rows <= 0) continue;
        e.X += e.DX;
        active[keep++] = e;
      }
      active.resize(keep);
      --row;
    }
  }

 private:
  void AddRing(const std::vector<TPixelPoint>& pts, size_t from, size_t count, bool transpose) {
    if (count < 2) return;
    // The index wraps round, which closes the ring from its last point to its first. Swapping X
    // and Y here is all that transposing takes.
    auto at = [&](size_t i) {
      const TPixelPoint& p = pts[from + i % count];
      return transpose ? TPixelPoint{p.Y, p.X} : p;
    };
    const size_t first = edges_.size();
    std::vector<int> dirs;  // +1 down (row growing), -1 up, per added edge
    for (size_t i = 0; i < count; ++i) {
      const TPixelPoint p = at(i), q = at(i + 1);
      // A level side adds no crossing: the sides that meet its ends include their end rows. It
      // gets no entry in dirs either, so its two neighbours are compared directly below.
      if (p.Y == q.Y) continue;
      const bool down = q.Y > p.Y;
      const TPixelPoint hi = down ? q : p, lo = down ? p : q;
      Edge e;
      e.Top = hi.Y;
      // Both end rows count. From (0,0) to (10,4) the edge has Top 4, Rows 5, X 10000 and DX
      // -2500, so rows 4 to 0 cross at 10, 8, 5, 3 and 0.
      e.Rows = hi.Y - lo.Y + 1;
      e.X = int64_t{hi.X} * 1000;
      e.DX = (int64_t{lo.X} - hi.X) * 1000 / (int64_t{hi.Y} - lo.Y);
      edges_.push_back(e);
      dirs.push_back(down ? 1 : -1);
    }
    // Where the outline goes on through a vertex in the same vertical
    // direction, the edge whose lower row is that vertex gives up the row,
    // so the vertex counts once.
    const size_t n = edges_.size() - first;
    std::vector<bool> shorten(n, false);
    for (size_t k = 0; k < n && n >= 2; ++k) {
      const size_t prev = (k + n - 1) % n;
      // Where the outline turns back, both edges keep the vertex row: the tip gives two crossings
      // and the number per row stays even, as the pairs need.
      if (dirs[prev] != dirs[k]) continue;
      // Going down the shared vertex is the lower row of the later edge,
      // going up that of the earlier one.
      shorten[dirs[k] > 0 ? k : prev] = true;
    }
    for (size_t k = 0; k < n; ++k)
      if (shorten[k]) --edges_[first + k].Rows;
    edges_.erase(std::remove_if(edges_.begin() + static_cast<std::ptrdiff_t>(first), edges_.end(),
                                [](const Edge& e) { return e.Rows <= 0; }),
                 edges_.end());
  }

  std::vector<Edge> edges_;
};

// A stripe with its colour already chosen. Style points into the layer being drawn, so the layer
// must outlive the row.
struct StyleRow {
  int32_t Width;
  int32_t Spacing;
  TColor Colour;
  const TSrafa* Style;
};

// Draws pixel runs along rows (or columns when transposed), changing the pen
// only when the colour changes.
class RunPainter {
 public:
  RunPainter(TCanvas& canvas, bool transpose) : canvas_(canvas), transpose_(transpose) {}
  void Colour(TColor c) {
    // The flag is needed because colour_ starts as 0, which may be the very colour asked for
    // first; without it that pen would not be set.
    if (!havePen_ || c != colour_) {
      canvas_.SetPen(c, 1);
      colour_ = c;
      havePen_ = true;
    }
  }
  // Pixels a..b of the row, both included.
  void Run(int32_t row, int32_t a, int32_t b) {
    if (b < a) return;
    if (transpose_) {
      canvas_.MoveTo(row, a);
      canvas_.LineTo(row, b + 1);
    } else {
      canvas_.MoveTo(a, row);
      canvas_.LineTo(b + 1, row);
    }
  }
  // A dashed run anchored at the origin.
  void Dashes(int32_t row, int32_t a, int32_t b, const TSrafa& s, int32_t origin) {
    // Without a period the run is solid; going on would divide by zero in Mod and never advance
    // the loop below.
    if (s.Period <= 0) {
      Run(row, a, b);
      return;
    }
    // Pixels from a to the next period start, 1 to Period. A period is the gap D1, the dash, then
    // the gap D2, so r tells which of them a lies in: the end gap, the front gap, or the dash,
    // whose rest is drawn. With D1 2, DashLength 5, D2 3, origin 0 and a 14, r is 6 and 3 pixels
    // of the dash remain: 14 to 16. The next dash starts at 14 + 3 - 5 + 10 = 22.
    const int64_t r = s.Period - Mod(std::llabs(int64_t{a} - origin), s.Period);
    int64_t start, firstLen = s.DashLength;
    if (r < s.D2) {
      start = a + r + s.D1;
    } else if (r - s.D2 > s.DashLength) {
      start = a + r - s.D2 - s.DashLength;
    } else {
      start = a;
      firstLen = r - s.D2;
    }
    if (firstLen > 0 && start <= b)
      Run(row, static_cast<int32_t>(start), static_cast<int32_t>(std::min<int64_t>(b, start + firstLen - 1)));
    // The following dashes start one period after the one that would have
    // begun before this span.
    int64_t dash = start + firstLen - s.DashLength + s.Period;
    for (; dash <= b; dash += s.Period)
      Run(row, static_cast<int32_t>(dash), static_cast<int32_t>(std::min<int64_t>(b, dash + s.DashLength - 1)));
  }

 private:
  TCanvas& canvas_;
  bool transpose_;
  TColor colour_ = 0;
  bool havePen_ = false;
};

// Draws stripes along the rows, or along the columns by scanning in transposed space. The place in
// the pattern is worked out once for the first row and then counted on from call to call, so
// style, inWidth and left belong together and must change together.
void StraightEngine(TCanvas& canvas, const std::vector<TPixelPoint>& points, const std::vector<int32_t>& counts,
                    const std::vector<StyleRow>& styles, int64_t period, bool vertical, int32_t originColumn,
                    int32_t originRow) {
  Scanner scanner(points, counts, vertical);
  if (scanner.Empty() || styles.empty() || period <= 0) return;
  // In transposed space the rows are the columns, and the dashes run along
  // the original rows.
  const int32_t originAcross = vertical ? originColumn : originRow;
  const int32_t originAlong = vertical ? originRow : originColumn;
  const int32_t first = scanner.FirstRow();
  // Finds the stripe or gap that the first row falls in. With Width 2, Spacing 3, origin 0 and
  // first row 12, r is 3; less the width it is 1, inside the spacing, with 2 rows left. Rows 12
  // and 11 stay empty and row 10 starts a stripe. An r equal to the whole period places nothing,
  // and the values set above start the pattern anew.
  int64_t r = period - Mod(std::llabs(int64_t{first} - originAcross), period);
  size_t style = 0;
  bool inWidth = true;
  int64_t left = styles[0].Width;
  bool placed = false;
  for (size_t i = 0; i < styles.size() && !placed; ++i) {
    if (styles[i].Width > r) {
      style = i, inWidth = true, left = styles[i].Width - r, placed = true;
    } else {
      r -= styles[i].Width;
      if (styles[i].Spacing > r) {
        style = i, inWidth = false, left = styles[i].Spacing - r, placed = true;
      } else {
        r -= styles[i].Spacing;
      }
    }
  }
  RunPainter painter(canvas, vertical);
  scanner.Scan([&](int32_t row, const std::vector<int32_t>& xs) {
    if (inWidth) {
      const StyleRow& s = styles[style];
      painter.Colour(s.Colour);
      for (size_t k = 0; k + 1 < xs.size(); k += 2) {
        if (s.Style->Dashed)
          painter.Dashes(row, xs[k], xs[k + 1], *s.Style, originAlong);
        else
          painter.Run(row, xs[k], xs[k + 1]);
      }
    }
    // Counted also when nothing was drawn, since gaps use up rows too. A stripe without spacing is
    // followed directly by the next style, and after the last style comes the first.
    if (--left <= 0) {
      if (!inWidth || styles[style].Spacing <= 0) {
        style = (style + 1) % styles.size();
        inWidth = true;
        left = styles[style].Width;
      } else {
        inWidth = false;
        left = styles[style].Spacing;
      }
    }
  });
}

// Draws slanted stripes as short level runs. The pattern is laid along the columns and shifted by
// one pixel from row to row: for direction 1 a stripe moves one column left as the row number
// falls by one, otherwise one column right.
void DiagonalEngine(TCanvas& canvas, const std::vector<TPixelPoint>& points, const std::vector<int32_t>& counts,
                    const std::vector<StyleRow>& styles, int64_t period, uint8_t direction, int32_t originColumn,
                    int32_t originRow) {
  Scanner scanner(points, counts, false);
  if (scanner.Empty() || styles.empty() || period <= 0) return;
  const int32_t first = scanner.FirstRow();
  const int step = direction == 1 ? 1 : -1;
  int64_t rowOffset = 15000 + (direction == 1 ? int64_t{originRow} - first : int64_t{first} - originRow);
  RunPainter painter(canvas, false);
  scanner.Scan([&](int32_t row, const std::vector<int32_t>& xs) {
    for (size_t k = 0; k + 1 < xs.size(); k += 2) {
      int64_t c = xs[k];
      const int64_t end = xs[k + 1];
      // Cuts the span where a stripe or gap ends, so there is one run per stripe and not one per
      // pixel. runLeft is at least 1, so c always advances. With Width 3, Spacing 4 and p 5 at
      // column 10, the gap has 2 pixels left; column 12 then has p 0 and a run of 12 to 14.
      while (c <= end) {
        // Where the pixel lies in the period: in a style's width or spacing.
        int64_t p = Mod(rowOffset + c - originColumn, period);
        size_t i = 0;
        bool draw = false;
        int64_t runLeft = 1;
        for (; i < styles.size(); ++i) {
          if (p < styles[i].Width) {
            draw = true;
            runLeft = styles[i].Width - p;
            break;
          }
          p -= styles[i].Width;
          if (p < styles[i].Spacing) {
            runLeft = styles[i].Spacing - p;
            break;
          }
          p -= styles[i].Spacing;
        }
        const int64_t runEnd = std::min(end, c + runLeft - 1);
        if (draw) {
          painter.Colour(styles[i].Colour);
          painter.Run(row, static_cast<int32_t>(c), static_cast<int32_t>(runEnd));
        }
        c = runEnd + 1;
      }
    }
    rowOffset += step;
  });
}

}  // namespace

void TPlosnaZnacka::Hatch(TCanvas& canvas, const std::vector<TPixelPoint>& points, const std::vector<int32_t>& counts,
                          int32_t originColumn, int32_t originRow) const {
  canvas.SetPenStyle(TPenStyle::psSolid);
  for (const TVrstvaSraf& layer : Layers) {
    std::vector<StyleRow> styles;
    int64_t period = 0;
    for (const TSrafa& s : layer.Styles) {
      // The element's colour goes before the true colour, and that before the palette code.
      const TColor c = s.UseElementColour ? ElementColour : ByTrueColor ? TrueColor : ColorCodeToColor(s.ColorCode);
      styles.push_back({s.Width, s.Spacing, c, &s});
      // Summed in 64 bits, as many wide stripes together may pass the 32-bit range.
      period += int64_t{s.Width} + s.Spacing;
    }
    if (layer.Direction == 0 || layer.Direction == 2)
      StraightEngine(canvas, points, counts, styles, period, layer.Direction == 2, originColumn, originRow);
    else
      DiagonalEngine(canvas, points, counts, styles, period, layer.Direction, originColumn, originRow);
  }
}

void TPlosnaZnacka::DrawArea(TDevice& device, const std::vector<TPixelPoint>& points,
                             const std::vector<int32_t>& counts, double minX, double maxY) {
  TCanvas* canvas = device.GetHandle();
  if (!canvas || points.empty()) return;
  // A background of -1 or 0 means no fill, and -2 fills with the element's colour.
  if (Background != -1 && Background != 0) {
    const TColor fill = Background == -2 ? ElementColour : ByTrueColor ? TrueColor : ColorCodeToColor(Background);
    canvas->SetBrush(fill, false);
    // The fill is painted without an outline; the solid pen comes back afterwards for whatever is
    // drawn next.
    canvas->SetPenStyle(TPenStyle::psClear);
    canvas->PolyPolygon(points.data(), counts.data(), counts.size());
    canvas->SetPenStyle(TPenStyle::psSolid);
  }
  if (BackgroundOnly) return;
  const TPageProjection* p = device.GetProjection();
  if (!p) return;
  // The pattern is anchored at the area's own corner of least X and greatest Y, so it moves with
  // the area and not with the page.
  Hatch(*canvas, points, counts, p->ModelXToPage(minX), p->ModelYToPage(maxY));
}

// ---------------------------------------------------------------- reading

namespace {

// Keeps what the nested readers share while one symbol is read: the background colour, and whether
// all stripes so far have that colour, from which LoadSymbol decides BackgroundOnly.
class TCteniPlosnychZnacek : public TCteniParametru {
 public:
  TCteniPlosnychZnacek(const std::string& file, TDevice* device) : TCteniParametru(file), device_(device) {}

  // Millimetres at the virtual scale as pixels, across or along the
  // pixel rows.
  int32_t Pixels(bool vertical) {
    const double mm = ReadFloat();
    TPageProjection* p = device_ ? device_->GetProjection() : nullptr;
    if (!p) return 0;
    const double model = p->GetVirtualScale() * mm / 1000;
    int64_t px = vertical ? p->ModelToPageDY(model) : p->ModelToPageDX(model);
    px = std::min<int64_t>(px, kMaxPixels);
    // A length above zero keeps at least one pixel, so a thin stripe does not vanish at a small
    // scale; ReadStyle drops stripes of width 0.
    if (mm > 0 && px < 1) px = 1;
    return static_cast<int32_t>(px);
  }

  // Passes items to onItem up to the END of the current section. onItem must read a nested section
  // to its own END, or that END would be taken for this one. When the file ends early the
  // enclosing bodies fail as well, and reported_ keeps this to one report.
  template <typename OnItem>
  bool Body(OnItem onItem) {
    TParamItem it;
    while (ReadItem(it)) {
      if (it.IsSection && it.Text == "END") return true;
      onItem(it);
    }
    if (!reported_) Report(fmt::format("{}: a definition without its END (line {})", FileName, LineNo()));
    reported_ = true;
    return false;
  }

  std::string FileName;
  bool allBackground = true;
  int32_t background = -1;
  bool backgroundRead = false;

 private:
  TDevice* device_;
  bool reported_ = false;
};

bool ReadStyle(TCteniPlosnychZnacek& r, uint8_t direction, TSrafa& s) {
  // Widths are measured across the stripes and dash lengths along them. Level stripes therefore
  // take widths from the vertical scale, while upright and diagonal ones take them along the pixel
  // row. The direction is the one read so far, so UHEL has to come before the styles it is to
  // affect.
  const bool horizontal = direction == 0;
  bool retained = false;
  bool colourRead = false;
  const bool complete = r.Body([&](const TParamItem& v) {
    if (!v.IsValue) return;
    if (v.Key == "SIRKA")
      s.Width = r.Pixels(horizontal);
    else if (v.Key == "VZDALENOST")
      s.Spacing = r.Pixels(horizontal);
    else if (v.Key == "D1")
      s.D1 = r.Pixels(!horizontal);
    else if (v.Key == "DELKAVZORU")
      s.DashLength = r.Pixels(!horizontal);
    else if (v.Key == "D2")
      s.D2 = r.Pixels(!horizontal);
    else if (v.Key == "BARVA") {
      s.ColorCode = r.ReadInteger();
      colourRead = true;
      if (s.ColorCode == -1) {
        s.UseElementColour = true;
        r.allBackground = false;
      } else if (!r.backgroundRead || s.ColorCode != r.background) {
        // Only a stripe in the background colour leaves the mark standing, and that colour must
        // have been read already: a PODKLAD after the layers comes too late for it.
        r.allBackground = false;
      }
    }
  });
  if (!complete) return false;
  // Lines of no colour of their own are drawn in colour 0, which is no
  // background: such a symbol is never background only.
  if (!colourRead) r.allBackground = false;
  retained = s.Width > 0;
  // A dash without a gap on either side is a solid line and is drawn as one run.
  s.Dashed = s.DashLength > 0 && !(s.D1 == 0 && s.D2 == 0);
  if (s.DashLength > 0) s.Period = s.D1 + s.DashLength + s.D2;
  return retained;
}

bool ReadLayer(TCteniPlosnychZnacek& r, TVrstvaSraf& layer, bool& complete) {
  complete = r.Body([&](const TParamItem& v) {
    if (v.IsSection && v.Text == "SRAFA") {
      TSrafa s;
      // Put in front, so the styles end up in the reverse order of the file.
      if (ReadStyle(r, layer.Direction, s)) layer.Styles.insert(layer.Styles.begin(), s);
      return;
    }
    if (v.IsValue && v.Key == "UHEL") {
      int64_t d = std::llabs(RoundHalfEven(r.ReadFloat() / 45));
      // Directions are steps of 45 degrees and repeat after four: 135 gives 3, 180 gives 4 and so
      // 0, 225 gives 5 and so 1.
      if (d > 3) d &= 3;
      layer.Direction = static_cast<uint8_t>(d);
    }
  });
  if (!complete) return false;
  // Done after the whole body is read, so each style is widened once and by the final direction.
  if (layer.Direction == 1 || layer.Direction == 3)
    for (TSrafa& s : layer.Styles) {
      // Diagonals are drawn along pixel rows, where a stripe is wider by
      // the root of two; a stripe never becomes thinner than a pixel.
      const int32_t w = s.Width == 0 ? 1 : s.Width;
      // The stripe gives up one pixel and the gap gains it, which keeps their sum: width 3 and
      // spacing 3 both round to 4 and become 3 and 5, a period of 8. Width 1 would fall to 0 and
      // is held at 1.
      s.Width = std::max<int32_t>(1, static_cast<int32_t>(std::lround(w * std::sqrt(2.0))) - 1);
      const int32_t g = s.Spacing == 0 ? 1 : s.Spacing;
      s.Spacing = static_cast<int32_t>(std::lround(g * std::sqrt(2.0))) + 1;
    }
  return !layer.Styles.empty();
}

}  // namespace

TPlosnaZnacka* TPlosneZnacky::GetSymbol(int32_t code) {
  auto it = cache_.find(code);
  if (it != cache_.end()) return it->second.get();
  // Codes that gave no symbol are remembered too, so a drawing full of them does not read the file
  // for each element.
  if (missing_.count(code)) return nullptr;
  TPlosnaZnacka* s = LoadSymbol(code);
  if (!s) missing_.insert(code);
  return s;
}

TPlosnaZnacka* TPlosneZnacky::LoadSymbol(int32_t code) {
  ++fileReads_;
  TCteniPlosnychZnacek r(fileName_, device_);
  r.FileName = fileName_;
  if (!r.Ok()) return nullptr;
  ReportScope scope;
  auto symbol = std::make_unique<TPlosnaZnacka>();
  TParamItem it;
  // A code from 1000 up is searched for among the sections of the file; for a lower one the
  // definition is read from the file's first item on.
  if (code >= 1000) {
    bool found = false;
    while (!found && r.ReadItem(it)) {
      if (!(it.IsSection && it.Text == "PLOSNAZNACKA")) continue;
      // KOD has to be the first item of its section to be found here. It is used up by this
      // search, so the code is stored now and the body goes on behind it.
      if (!r.ReadItem(it)) break;
      if (it.IsValue && it.Key == "KOD") {
        symbol->Code = r.ReadInteger();
        found = symbol->Code == code;
      }
    }
    if (!found) return nullptr;
  }
  bool broken = false;
  const bool complete = r.Body([&](const TParamItem& v) {
    if (broken) return;
    if (v.IsSection && v.Text == "VRSTVASRAF") {
      TVrstvaSraf layer;
      bool layerComplete = true;
      // Also put in front: Hatch paints in list order, so the layer that comes first in the file
      // is painted last, over the others.
      if (ReadLayer(r, layer, layerComplete)) symbol->Layers.insert(symbol->Layers.begin(), std::move(layer));
      if (!layerComplete) broken = true;
      return;
    }
    if (!v.IsValue) return;
    if (v.Key == "KOD")
      symbol->Code = r.ReadInteger();
    else if (v.Key == "NAZEV")
      symbol->Name = Utf8Substr(v.Text, 0, 30);
    else if (v.Key == "NAHRADNIZNACKA")
      symbol->Substitute = r.ReadInteger();
    else if (v.Key == "ZAKLADNIZNACKA")
      symbol->BaseSymbol = r.ReadInteger();
    else if (v.Key == "PODKLAD") {
      symbol->Background = r.ReadInteger();
      r.background = symbol->Background;
      r.backgroundRead = true;
    }
  });
  // A definition cut off by the end of the file is not used.
  if (!complete || broken) return nullptr;
  // Without stripes a symbol is kept only if it names a base symbol.
  if (symbol->Code < 0 || (symbol->BaseSymbol <= 0 && symbol->Layers.empty())) return nullptr;
  symbol->BackgroundOnly = r.allBackground || symbol->Layers.empty();
  // A symbol asked for by a code below 1000 is kept under its own code; one
  // already handed out under that code stays the one in use.
  auto [it2, added] = cache_.try_emplace(symbol->Code, nullptr);
  // If the code is already taken, the symbol just read is freed on return and the stored one is
  // answered, so pointers handed out earlier stay valid.
  if (added) it2->second = std::move(symbol);
  return it2->second.get();
}

// Collects the number of each KOD in file order, repeated ones included; the list is emptied even
// if the file cannot be read.
void TPlosneZnacky::GetCodeList(std::vector<std::string>& list) const {
  list.clear();
  TCteniParametru r(fileName_);
  if (!r.Ok()) return;
  TParamItem it;
  while (r.ReadItem(it))
    if (it.IsValue && it.Key == "KOD") list.push_back(fmt::format("{}", r.ReadInteger()));
}

void TPlosneZnacky::LoadAll() {
  std::vector<std::string> codes;
  GetCodeList(codes);
  // Each code not yet known reads the file again from its start.
  for (const std::string& c : codes) GetSymbol(StrToIntVal(c));
}

void TPlosneZnacky::HatchArea(TElement* geometry, int32_t code, TColor colour) {
  auto* area = dynamic_cast<TAreaElement*>(geometry);
  // A hole is not hatched by itself.
  if (!area || area->GetIsHole() || !device_) return;
  TPlosnaZnacka* symbol = GetSymbol(code);
  if (!symbol) return;
  std::vector<TPixelPoint> points;
  std::vector<int32_t> counts;
  device_->BuildPolyPolygon(area, points, counts);
  // The cached symbol is shared by all areas of its code, so the colour must be set before each
  // drawing; otherwise the last area's colour would be used.
  symbol->ElementColour = colour;
  symbol->DrawArea(*device_, points, counts, area->GetMinX(), area->GetMaxY());
}

}  // namespace sulka
