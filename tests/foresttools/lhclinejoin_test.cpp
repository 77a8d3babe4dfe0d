// Joining the line layers of units: line ends near a master line are
// extended onto it by a new end vertex, and nothing else moves.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "exchange/block/blockelements.h"
#include "forestmodel/tools/lhclinejoin.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "lines_fixture.h"

namespace sulka::testing {
namespace {

using Points = std::vector<std::pair<double, double>>;

class JoinLHCLinesTest : public LineToolsTest {
 protected:
  TPolyLineCollection* Layer(const char* name) {
    auto* layer = new TPolyLineCollection();
    layer->SetName(name);
    data->SetNextElement(layer);
    return layer;
  }
  static TPolyLineElement* Add(TPolyLineCollection* layer, const Points& points) {
    auto* f = new TMavelLineElement();
    auto* l = new TPolyLineElement();
    for (const auto& [x, y] : points) l->AddXY(x, y);
    l->RecalculateBoundsFromCoords();
    f->SetGeometry(l);
    layer->AddElement(f);
    return l;
  }
  static Points Vertices(const TPolyLineElement* l) {
    Points out;
    for (int i = 0; i < l->GetCoordsCount(); ++i) out.emplace_back(l->GetCoordX(i), l->GetCoordY(i));
    return out;
  }
  TJoinLHCLines* Tool(TEntity* master, TEntity* slave) {
    auto* t = new TJoinLHCLines();
    world->GetObjectModel()->SetNextElement(t);
    t->SetMasterLines(master);
    t->SetSlaveLines(slave);
    t->MasterSnapDistance = 0.1;
    t->SlaveSnapDistance = 0.1;
    t->Comment = "Spojení";
    return t;
  }
};

TEST_F(JoinLHCLinesTest, MasterLineEndsNearAnotherMasterLineAreExtendedOntoIt) {
  TPolyLineCollection* master = Layer("MASTER");
  // The master line every case's line reaches for: along the X axis.
  TPolyLineElement* base = Add(master, {{0, 0}, {100, 0}});
  struct Case {
    const char* what;
    Points line, expected;
  };
  const Case cases[] = {
      {"an end 0.05 m above the line", {{10, 0.05}, {10, 20}}, {{10, 0}, {10, 0.05}, {10, 20}}},
      {"a last end 0.05 m below the line", {{30, -20}, {30, -0.05}}, {{30, -20}, {30, -0.05}, {30, 0}}},
      {"an end already on the line", {{50, 0}, {50, 20}}, {{50, 0}, {50, 20}}},
      {"an end beyond the distance", {{70, 0.2}, {70, 20}}, {{70, 0.2}, {70, 20}}},
      // Its end lies near its own first segment only: it never catches itself.
      {"a hook near itself", {{80, 10}, {90, 10}, {90, 15}, {85, 10.05}}, {{80, 10}, {90, 10}, {90, 15}, {85, 10.05}}},
  };
  std::vector<TPolyLineElement*> lines;
  for (const Case& c : cases) lines.push_back(Add(master, c.line));
  TJoinLHCLines* t = Tool(master, nullptr);
  t->DoIt();
  EXPECT_EQ(t->Error, 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const Points got = Vertices(lines[i]);
    ASSERT_EQ(got.size(), cases[i].expected.size());
    for (size_t k = 0; k < got.size(); ++k) {
      EXPECT_NEAR(got[k].first, cases[i].expected[k].first, 1e-9);
      EXPECT_NEAR(got[k].second, cases[i].expected[k].second, 1e-9);
    }
  }
  // The line caught is left as it was, and the extended line's box holds
  // its new end.
  EXPECT_EQ(Vertices(base), (Points{{0, 0}, {100, 0}}));
  EXPECT_EQ(lines[0]->GetMinY(), 0);
  EXPECT_EQ(t->LastCounts().masterLines, 2);
  EXPECT_EQ(t->LastCounts().masterEnds, 2);
  EXPECT_EQ(main->starts, 1);
  EXPECT_EQ(main->ends, 1);
}

TEST_F(JoinLHCLinesTest, SlaveLinesReachOnlyTheMasterLines) {
  TPolyLineCollection* master = Layer("MASTER");
  TPolyLineCollection* slave = Layer("SLAVE");
  Add(master, {{0, 0}, {100, 0}});
  // A slave line end 0.05 m from the master line.
  TPolyLineElement* near = Add(slave, {{20, 20}, {20, 0.05}});
  // Another slave line's end 0.05 m from the first slave line: not joined.
  TPolyLineElement* toSlave = Add(slave, {{0, 10}, {19.95, 10}});
  // Slave lines without geometry are passed over and listed.
  for (int32_t number : {77, 78}) {
    auto* bare = new TMavelLineElement();
    bare->Cislo = number;
    slave->AddElement(bare);
  }
  TJoinLHCLines* t = Tool(master, slave);
  t->SlaveSnapDistance = 0.06;
  t->MasterSnapDistance = 0;
  services.ui.Clear();
  t->DoIt();
  EXPECT_EQ(Vertices(near), (Points{{20, 20}, {20, 0.05}, {20, 0}}));
  EXPECT_EQ(Vertices(toSlave), (Points{{0, 10}, {19.95, 10}}));
  // The slave layer's box takes the new end.
  EXPECT_EQ(slave->GetMinY(), 0);
  ASSERT_EQ(services.ui.Texts().size(), 1u);
  EXPECT_EQ(services.ui.Texts()[0],
            "Připojení linií: prodlouženo hlavních linií 0 (konců 0)\r\nprodlouženo vedlejších linií 1 (konců "
            "1)\r\nprvků bez liniové geometrie vynecháno: 2\r\n  č. 77\r\n  č. 78");
  EXPECT_EQ(main->starts, main->ends);
}

TEST_F(JoinLHCLinesTest, TheTreeIsBuiltOnceBeforeAnyLineGrows) {
  // The first line's end, 0.099 m from the second line's first vertex,
  // grows onto it. The third line's end then lies 0.092 m from that new
  // segment but 0.101 m from the second line, and outside the box the
  // tree took of the first line: it stays as it is.
  TPolyLineCollection* master = Layer("MASTER");
  TPolyLineElement* grows = Add(master, {{0.07, 0.07}, {10, 10}});
  TPolyLineElement* reached = Add(master, {{0, 0}, {10, -10}});
  TPolyLineElement* late = Add(master, {{-20, 0.095}, {-0.035, 0.095}});
  TJoinLHCLines* t = Tool(master, nullptr);
  t->DoIt();
  EXPECT_EQ(Vertices(grows), (Points{{0, 0}, {0.07, 0.07}, {10, 10}}));
  EXPECT_EQ(Vertices(reached), (Points{{0, 0}, {10, -10}}));
  EXPECT_EQ(Vertices(late), (Points{{-20, 0.095}, {-0.035, 0.095}}));
  EXPECT_EQ(t->LastCounts().masterEnds, 1);
}

TEST_F(JoinLHCLinesTest, WithoutMasterLinesItSaysSoAndStops) {
  TPolyLineCollection* slave = Layer("SLAVE");
  TPolyLineElement* l = Add(slave, {{0, 0}, {1, 0}});
  TJoinLHCLines* t = Tool(nullptr, slave);
  t->DoIt();
  EXPECT_EQ(t->Error, 1);
  ASSERT_EQ(services.ui.Texts().size(), 1u);
  EXPECT_EQ(services.ui.Texts()[0], "JoinLHCLines - MasterLines not found !!!!");
  EXPECT_EQ(l->GetCoordsCount(), 2);
  EXPECT_EQ(main->starts, 0);
}

TEST_F(JoinLHCLinesTest, MasterLinesFreedWhileMessagesRunStopTheRunAndSaySo) {
  TPolyLineCollection* master = Layer("MASTER");
  Add(master, {{0, 0}, {100, 0}});
  Add(master, {{10, 0.05}, {10, 20}});
  TJoinLHCLines* t = Tool(master, nullptr);
  main->freeOnStart = master;
  t->DoIt();
  EXPECT_EQ(t->Error, 1);
  ASSERT_EQ(services.ui.Texts().size(), 1u);
  EXPECT_EQ(services.ui.Texts()[0],
            "Připojení linií: prodlouženo hlavních linií 0 (konců 0)\r\npřerušeno: vrstva linií byla během běhu "
            "uvolněna");
  EXPECT_EQ(main->starts, main->ends);
}

TEST_F(JoinLHCLinesTest, ScriptsReachTheToolByItsPublishedNames) {
  TPolyLineCollection* master = Layer("MASTER");
  TPolyLineCollection* slave = Layer("SLAVE");
  Add(master, {{0, 0}, {100, 0}});
  TPolyLineElement* near = Add(slave, {{20, 20}, {20, 0.05}});
  const char* lines[] = {
      "j : TJoinLHCLines",
      "j = CREATE(TJoinLHCLines)",
      "j.MasterLines = MASTER",
      "j.SlaveLines = SLAVE",
      "j.MasterSnapDistance = '0.1'",
      "j.SlaveSnapDistance = '0.1'",
      "j.JoinMasterLines = 'TRUE'",
      "j.Comment = 'Spojení'",
      "j.DOIT()",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    One(line);
  }
  EXPECT_EQ(One("j.Error"), "0");
  EXPECT_EQ(One("j.SlaveSnapDistance"), "0,1");
  EXPECT_EQ(near->GetCoordsCount(), 3);
}

}  // namespace
}  // namespace sulka::testing
