#pragma once
// A forest unit made in memory for the block export benchmarks: a grid of
// square stand-group areas (block area features) bounded by shared block
// line features, as the forest builder leaves a map. Every horizontal cell
// edge is two lines meeting at a node of two branches (so joining has work),
// every vertical edge one line; lines carry wavy intermediate vertices (so
// generalisation has work). Every `holeEvery`-th cell holds an island: a
// closed ring line and an area of its own, a hole in its father's geometry.
//
// The default size gives 50,000 stand groups and about 150,700 boundary
// lines of 10 vertices each, and 1,000 islands with their ring lines. Rings
// run as the grid maps of tests/support/foresttools run theirs.

#include <cstdint>
#include <string>
#include <vector>

namespace sulka {
class TEntity;
class TPolyLineCollection;
class TAreaCollection;
class TMavelAreaElement;
class TMavelLineElement;
}  // namespace sulka

namespace sulka::bench {

struct ForestUnitSize {
  int columns = 250;
  int rows = 200;
  double side = 100;           // metres
  int lineVertices = 10;       // vertices of each grid line, its ends included (at least 2)
  double wave = 0.4;           // greatest offset of the intermediate vertices from the straight edge
  int holeEvery = 50;          // 0: no islands
  bool attributes = true;      // an attribute bag on every feature
  double x0 = -740000;         // model coordinates of the lower left corner
  double y0 = -1060000;
};

struct ForestUnit {
  TPolyLineCollection* lines = nullptr;  // "LIN" under the holder
  TAreaCollection* areas = nullptr;      // "PLO" under the holder
  std::vector<TMavelAreaElement*> cells;  // row by row from the bottom, islands not included
  std::vector<TMavelAreaElement*> islands;
  int lineCount = 0;
  int areaCount = 0;  // cells and islands
  int64_t vertexCount = 0;
};

// Builds the unit as two layers appended to the holder. Areas are numbered
// (`Cislo`) from 1 cell by cell, the islands after the cells; lines from 1 in
// the order made. Left and right area numbers of the lines are set (0 on the
// unit's outer boundary); kinds: areas 1 to 3 by cell, islands 4, lines 1
// inside and 2 on the outer boundary, island rings 3. With `attributes`,
// areas carry "PSK" (text), "ZAKM" (integer) and "VYMERA" (text), lines
// "TYP" (integer).
ForestUnit GenerateForestUnit(TEntity* holder, const ForestUnitSize& size = {});

// The unit as the peer tools of bench/run-blockexport-bench.sh read it,
// written into dir: linie.csv and plochy.csv (geometry as WKT, then the
// number, the kind and the attributes; areas with their holes), and
// linie.wkt (one line a row, for geosop). False when a file cannot be
// written.
bool WriteForestUnitPeerFiles(const ForestUnit& unit, const std::string& dir);

}  // namespace sulka::bench
