/*
 * Builds a synthetic forest unit, a grid of cells whose edges are shared lines, and writes it out
 * as WKT text for other programs to read. Lines are made first, each with the numbers of the areas
 * on its left and right; the cells are then assembled from those same line geometries, and some
 * cells get an island that is also cut out of them as a hole. Numbers and shapes come from grid
 * positions and running counters, with no randomness, so equal sizes give equal units. The writer
 * walks the finished collections and relies on the geometry to give each ring's points.
 */
#include "support/genunit.h"

#include <cmath>
#include <fstream>

#include <fmt/format.h>

#include "core/elements/attributes.h"
#include "exchange/block/blockelements.h"
#include "geometry/coordinate.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"

namespace sulka::bench {

namespace {

// Makes the numbered features and files them in the unit's collections while keeping its counters.
// It holds references only, so unit.lines and unit.areas have to be set before the first call, and
// both structs must outlive it.
struct Maker {
  const ForestUnitSize& size;
  ForestUnit& unit;

  TMavelLineElement* Line(double x1, double y1, double x2, double y2, int druh, int left, int right) {
    auto* f = new TMavelLineElement();
    auto* g = new TPolyLineElement();
    // At least two vertices, which also keeps the division by n - 1 below from being by zero.
    const int n = std::max(2, size.lineVertices);
    const double dx = x2 - x1, dy = y2 - y1, len = std::hypot(dx, dy);
    // The unit normal, pointing left of the line's direction: a line going right has (0, 1). A
    // line of no length gets a zero normal instead of a division by zero.
    const double nx = len > 0 ? -dy / len : 0, ny = len > 0 ? dx / len : 0;
    // The number Finish will give this line, read ahead because it sets the phase of the wave;
    // nothing may be numbered between here and that call.
    const int id = unit.lineCount + 1;
    // With n = 5 the vertices lie at t = 0, 0.25, 0.5, 0.75 and 1, and only those at 0.25 and 0.5
    // leave the straight edge, by at most size.wave.
    for (int i = 0; i < n; ++i) {
      const double t = double(i) / (n - 1);
      // The ends stay on the grid so that neighbours meet; between them the
      // line waves across the straight edge, every third vertex on it.
      const double off = (i == 0 || i == n - 1 || i % 3 == 0) ? 0 : size.wave * std::sin(id * 0.7 + i * 1.9);
      g->AddXY(x1 + dx * t + nx * off, y1 + dy * t + ny * off);
    }
    g->RecalculateBoundsFromCoords();
    g->UpdateLabelPoint();
    f->SetGeometry(g);
    return Finish(f, g, druh, left, right);
  }

  // Numbers the line with the next value of lineCount, starting at 1, and adds it to the unit. g
  // has to hold its points already, as they are counted here; an edge shared by two cells is
  // counted once.
  TMavelLineElement* Finish(TMavelLineElement* f, TPolyLineElement* g, int druh, int left, int right) {
    f->Cislo = ++unit.lineCount;
    f->ID = f->Cislo;
    f->Druh = static_cast<int16_t>(druh);
    f->Barva = static_cast<int16_t>(druh + 1);
    f->LeftArea = left;
    f->RightArea = right;
    unit.vertexCount += g->GetCoordsCount();
    if (size.attributes) {
      auto* bag = new TDynamicProperties();
      bag->SetPropertyInteger("TYP", druh);
      f->SetProperties(bag);
    }
    unit.lines->AddElement(f);
    return f;
  }

  // Unlike lines, areas are numbered by the caller, because edges name their neighbours before
  // those areas exist. (rx, ry) becomes the reference point and should lie inside the area and
  // outside its holes.
  TMavelAreaElement* Area(TPolyLineAreaElement* g, int number, int druh, double rx, double ry) {
    g->RecalculateBoundsFromCoords();
    g->SetAbsRefX(rx);
    g->SetAbsRefY(ry);
    auto* a = new TMavelAreaElement();
    a->SetGeometry(g);
    a->Cislo = number;
    a->ID = number;
    a->Druh = static_cast<int16_t>(druh);
    a->Barva = static_cast<int16_t>(druh + 4);
    a->Znacka = static_cast<int16_t>(druh);
    if (size.attributes) {
      auto* bag = new TDynamicProperties();
      const int odd = (number - 1) / 40 + 1;
      // Area 47 gets "2g1": 46 / 40 + 1 = 2, 46 % 20 = 6 gives 'g', 46 % 2 + 1 = 1. The text is
      // not a unique key: areas 1 and 21 both get "1a1".
      bag->SetPropertyText("PSK", std::to_string(odd) + std::string(1, char('a' + (number - 1) % 20)) +
                                      std::to_string((number - 1) % 2 + 1));
      bag->SetPropertyInteger("ZAKM", 10 + number % 90);
      bag->SetPropertyText("VYMERA", std::to_string(number % 1000) + ".5");
      a->SetProperties(bag);
    }
    unit.areas->AddElement(a);
    ++unit.areaCount;
    return a;
  }
};

}  // namespace

// Hangs the two collections LIN and PLO under holder and returns plain pointers into them, so the
// result is usable only while those elements live.
ForestUnit GenerateForestUnit(TEntity* holder, const ForestUnitSize& size) {
  ForestUnit unit;
  unit.lines = new TPolyLineCollection();
  unit.lines->SetName("LIN");
  holder->SetNextElement(unit.lines);
  unit.areas = new TAreaCollection();
  unit.areas->SetName("PLO");
  holder->SetNextElement(unit.areas);
  Maker m{size, unit};
  const int C = size.columns, R = size.rows;
  const double s = size.side;
  // Cells are numbered from 1 along the rows, from the bottom row up; 0 stands for outside the
  // grid. With C = 4, column 2 of row 1 is 1 * 4 + 2 + 1 = 7.
  auto cellNo = [&](int c, int r) { return (c < 0 || r < 0 || c >= C || r >= R) ? 0 : r * C + c + 1; };
  auto X = [&](double c) { return size.x0 + c * s; };
  auto Y = [&](double r) { return size.y0 + r * s; };

  // Horizontal edges (row r of edges at y of row r) in two halves, vertical
  // edges whole; a line going right has the cell above on its left, a line
  // going up the cell to the west.
  std::vector<TMavelLineElement*> h(static_cast<size_t>((R + 1) * C * 2)), v(static_cast<size_t>(R * (C + 1)));
  // Runs to R inclusive, since the top border is a row of edges too. A grid of 3 columns and 2
  // rows has 3 * 3 * 2 = 18 horizontal halves and 2 * 4 = 8 vertical lines.
  for (int r = 0; r <= R; ++r)
    for (int c = 0; c < C; ++c) {
      const int above = cellNo(c, r), below = cellNo(c, r - 1);
      // Kind 1 is an edge between two cells, kind 2 one on the outer border, where one neighbour
      // is 0.
      const int druh = (above && below) ? 1 : 2;
      for (int half = 0; half < 2; ++half)
        h[static_cast<size_t>((r * C + c) * 2 + half)] =
            m.Line(X(c + half * 0.5), Y(r), X(c + half * 0.5 + 0.5), Y(r), druh, above, below);
    }
  for (int r = 0; r < R; ++r)
    for (int c = 0; c <= C; ++c) {
      const int west = cellNo(c - 1, r), east = cellNo(c, r);
      v[static_cast<size_t>(r * (C + 1) + c)] = m.Line(X(c), Y(r), X(c), Y(r + 1), (west && east) ? 1 : 2, west, east);
    }

  auto poly = [](TMavelLineElement* f) { return f->GetGeometry()->As<TPolyLineElement>(); };
  unit.cells.reserve(static_cast<size_t>(R * C));
  for (int r = 0; r < R; ++r)
    for (int c = 0; c < C; ++c) {
      auto* g = new TPolyLineAreaElement();
      const size_t bottom = static_cast<size_t>((r * C + c) * 2), top = static_cast<size_t>(((r + 1) * C + c) * 2);
      // The ring runs counterclockwise: bottom, right side, top, left side. Lines were drawn
      // rightwards and upwards, so the top halves and the left side are added with false, against
      // their direction, and the top's right half comes first. Cell c = 1, r = 0 with C = 3 takes
      // h[2], h[3], v[2], h[9], h[8], v[1].
      g->AddLine(poly(h[bottom]), true);
      g->AddLine(poly(h[bottom + 1]), true);
      g->AddLine(poly(v[static_cast<size_t>(r * (C + 1) + c + 1)]), true);
      g->AddLine(poly(h[top + 1]), false);
      g->AddLine(poly(h[top]), false);
      g->AddLine(poly(v[static_cast<size_t>(r * (C + 1) + c)]), false);
      const int number = cellNo(c, r);
      // Pushed in number order, so cell number k + 1 sits at cells[k], which the island loop below
      // depends on.
      unit.cells.push_back(m.Area(g, number, 1 + number % 3, X(c + 0.5), Y(r + 0.5)));
    }

  // Zero or less means no islands. Otherwise every holeEvery-th cell gets one: 5 picks k = 4, 9
  // and so on, the cells numbered 5, 10. An island ends 0.15 of a side from its cell's top and
  // right edges, so size.wave has to stay below that to keep them apart.
  if (size.holeEvery > 0) {
    int number = R * C;
    for (int k = size.holeEvery - 1; k < R * C; k += size.holeEvery) {
      TMavelAreaElement* father = unit.cells[static_cast<size_t>(k)];
      const int c = k % C, r = k / C;
      // A square in the cell's upper right quarter, away from the father's
      // reference point in the middle.
      const double xa = X(c + 0.6), xb = X(c + 0.85), ya = Y(r + 0.6), yb = Y(r + 0.85);
      // Islands continue the numbering after the last cell, so no area number occurs twice.
      ++number;
      auto* ring = new TMavelLineElement();
      auto* rg = new TPolyLineElement();
      // Five points, the first repeated to close the square, counterclockwise; hence the island is
      // the ring's left area and the father its right one.
      for (auto [x, y] : {std::pair{xa, ya}, {xb, ya}, {xb, yb}, {xa, yb}, {xa, ya}}) rg->AddXY(x, y);
      rg->RecalculateBoundsFromCoords();
      rg->UpdateLabelPoint();
      ring->SetGeometry(rg);
      m.Finish(ring, rg, 3, number, father->Cislo);
      auto* g = new TPolyLineAreaElement();
      g->AddLine(rg, true);
      TMavelAreaElement* island = m.Area(g, number, 4, (xa + xb) / 2, (ya + yb) / 2);
      island->PaterNo = father->Cislo;
      father->HasChildren = true;
      auto* hole = new TPolyLineAreaElement();
      // The hole uses the island's own line geometry, run the other way. The ring, the island and
      // the hole therefore share rg, and a change to its points moves all of them.
      hole->AddLine(rg, false);
      hole->RecalculateBoundsFromCoords();
      hole->SetAbsRefX((xa + xb) / 2);
      hole->SetAbsRefY((ya + yb) / 2);
      father->GetGeometry()->As<TAreaElement>()->AddHole(hole);
      unit.islands.push_back(island);
    }
  }
  return unit;
}

namespace {

// Appends one parenthesised ring to out, leaving what is already there. No points give "()".
void Ring(std::string& out, const std::vector<TPointRec>& pts) {
  out += '(';
  for (size_t i = 0; i < pts.size(); ++i) fmt::format_to(std::back_inserter(out), "{}{} {}", i ? "," : "", pts[i].X, pts[i].Y);
  // A ring the geometry leaves open is closed, as WKT wants it.
  if (!pts.empty() && (pts.front().X != pts.back().X || pts.front().Y != pts.back().Y))
    fmt::format_to(std::back_inserter(out), ",{} {}", pts.front().X, pts.front().Y);
  out += ')';
}

}  // namespace

// Writes linie.csv, linie.wkt and plochy.csv into dir, which must exist because the streams do not
// create it. A file that cannot be opened does not stop the writing; it shows up as false at the
// end.
bool WriteForestUnitPeerFiles(const ForestUnit& unit, const std::string& dir) {
  std::ofstream csv(dir + "/linie.csv"), wkt(dir + "/linie.wkt"), areas(dir + "/plochy.csv");
  csv << "WKT,CISLO,DRUH,TYP\n";
  std::vector<TPointRec> pts;
  std::string text;
  for (TElement* e : unit.lines->Children()) {
    auto* f = e->As<TMavelLineElement>();
    f->GetGeometry()->As<TPolyLineElement>()->GetPoints(pts);
    text = "LINESTRING (";
    for (size_t i = 0; i < pts.size(); ++i) fmt::format_to(std::back_inserter(text), "{}{} {}", i ? "," : "", pts[i].X, pts[i].Y);
    text += ')';
    wkt << text << '\n';
    // The WKT is quoted because it contains the comma that separates the columns.
    csv << '"' << text << '"' << fmt::format(",{},{},{}\n", f->Cislo, f->Druh, f->GetPropertyText("TYP"));
  }
  areas << "WKT,CISLO,DRUH,PSK,ZAKM,VYMERA\n";
  for (TElement* e : unit.areas->Children()) {
    auto* a = e->As<TMavelAreaElement>();
    auto* g = a->GetGeometry()->As<TAreaElement>();
    g->GetPoints(pts);
    text = "POLYGON (";
    Ring(text, pts);
    // Cells without an island may have no holes entity at all. An island is written twice: as an
    // inner ring of its father here, and as a row of its own.
    if (const THolesEntity* holes = g->GetHoles())
      for (TElement* h : holes->Children()) {
        h->As<TAreaElement>()->GetPoints(pts);
        text += ',';
        Ring(text, pts);
      }
    text += ')';
    areas << '"' << text << '"'
          << fmt::format(",{},{},{},{},{}\n", a->Cislo, a->Druh, a->GetPropertyText("PSK"), a->GetPropertyText("ZAKM"),
                         a->GetPropertyText("VYMERA"));
  }
  // Flushing before the test brings out errors still waiting in the buffers, such as a full disk,
  // which the streams' destructors would not report.
  return bool(csv.flush()) && bool(wkt.flush()) && bool(areas.flush());
}

}  // namespace sulka::bench
