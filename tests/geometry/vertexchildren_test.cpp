// A geometry's vertices as its children: what scripts, the element API and
// object files see of them, and that the computations keep seeing the same
// vertices whichever side changed them.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "core/commands/commandline.h"
#include "core/elements/classbuilder.h"
#include "core/walk/walker.h"
#include "geometry/coordinate.h"
#include "geometry_fixture.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

using namespace sulka::testing;

// A line of three vertices, 3 + 4 long, as the only child of the object
// model's "DATA" element, and an interpreter whose active element it is.
class VertexScriptTest : public GeoWorldTest {
 protected:
  void SetUp() override {
    GeoWorldTest::SetUp();
    data = new TOwnerEntity();
    data->SetName("DATA");
    world->GetObjectModel()->SetNextElement(data);
    line = Make<TPolyLineElement>({{0, 0}, {3, 0}, {3, 4}});
    line->SetName("L");
    data->SetNextElement(line);
    cl = new TCommandLine();
    cl->ByDDE = true;
    cl->SetInput(line);
    dir = std::filesystem::temp_directory_path() / ("sulka_vertices_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    cl->Free();
    std::filesystem::remove_all(dir);
    GeoWorldTest::TearDown();
  }
  // Runs the lines as a script file; answers the results of its last line.
  std::vector<std::string> Script(const std::string& text) {
    std::ofstream(dir / "vrcholy.zof", std::ios::binary) << text;
    cl->SetActualDirectory(dir.string());
    cl->SetFileName("vrcholy.zof");
    cl->DoIt();
    return cl->Results();
  }
  std::string One(const std::string& line) {
    cl->Line = line;
    cl->DoIt();
    cl->Line.clear();
    return cl->Results().empty() ? std::string("<none>") : cl->Results().front();
  }
  std::vector<std::string> Many(const std::string& text) {
    cl->Line = text;
    cl->DoIt();
    cl->Line.clear();
    return cl->Results();
  }

  TOwnerEntity* data = nullptr;
  TPolyLineElement* line = nullptr;
  TCommandLine* cl = nullptr;
  std::filesystem::path dir;
};

TEST_F(VertexScriptTest, CountIsTheNumberOfVerticesForPlainGeometries) {
  struct Case {
    const char* what;
    TPolyElement* g;
    const char* count;
  } cases[] = {
      {"line", line, "3"},
      {"area", Make<TAreaElement>({{0, 0}, {0, 1}, {1, 1}, {1, 0}}), "4"},
      {"empty line", new TPolyLineElement(), "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.g != line) data->SetNextElement(c.g);
    cl->SetInput(c.g);
    EXPECT_EQ(One("Count"), c.count);
    EXPECT_EQ(One("CoordsCount"), c.count);
    EXPECT_EQ(One("LastIndex"), std::to_string(std::stoi(c.count) - 1));
    // Counting makes no vertex element.
    EXPECT_FALSE(c.g->VerticesMaterialized());
  }
}

TEST_F(VertexScriptTest, ForWalksEveryVertexInOrder) {
  auto results = Script(
      "N : INTEGER\n"
      "X : FLOAT\n"
      "SX : FLOAT\n"
      "N = '0'\n"
      "SX = '0'\n"
      "FOR V IN ACTIVEELEMENT\n"
      "  N = {N + 1}\n"
      "  X = V.X\n"
      "  SX = {SX * 10 + X + 1}\n"
      "END\n"
      "SX\n");
  // Each vertex once, in order: X = 0, 3, 3.
  ASSERT_EQ(results.size(), 1u);
  EXPECT_DOUBLE_EQ(std::stod(results[0]), 144);
  EXPECT_EQ(One("N"), "3");
  // The lists of a property over the children go by index.
  EXPECT_EQ(Many("ELEMENT.Y"), (std::vector<std::string>{"0", "0", "4"}));
  EXPECT_EQ(One("FINDELEMENTBYCLASS(T2DCoordinate).X"), "0");
}

TEST_F(VertexScriptTest, ChangingVerticesInTheScriptChangesTheGeometry) {
  Script(
      "X : FLOAT\n"
      "FOR V IN ACTIVEELEMENT\n"
      "  X = V.X\n"
      "  V.Y = {X * 2}\n"
      "END\n"
      "ELEMENT.X = '0'\n");
  // (0, 0), (0, 6), (0, 6): the computations see the edited vertices.
  EXPECT_EQ(line->GetCoordY(1), 6);
  EXPECT_EQ(line->GetCoordX(2), 0);
  EXPECT_DOUBLE_EQ(line->GetLength(), 6);
  EXPECT_EQ(One("Length"), "6");
  line->RecalculateBoundsFromCoords();
  EXPECT_EQ(line->GetMaxX(), 0);
  EXPECT_EQ(line->GetMaxY(), 6);
}

TEST_F(VertexScriptTest, CreateElementAddsAVertex) {
  // On a line whose vertices are stored, and on one whose vertices a script
  // has already walked as elements.
  for (bool walkedFirst : {false, true}) {
    SCOPED_TRACE(walkedFirst ? "walked first" : "stored");
    auto* g = Make<TPolyLineElement>({{0, 0}, {3, 0}, {3, 4}});
    data->SetNextElement(g);
    cl->SetInput(g);
    if (walkedFirst) One("ELEMENT.X");
    ASSERT_EQ(g->VerticesMaterialized(), walkedFirst);
    Script(
        "CREATEELEMENT(T2DCoordinate, P)\n"
        "N : INTEGER\n"
        "N = '0'\n"
        "FOR V IN ACTIVEELEMENT\n"
        "  N = {N + 1}\n"
        "  IF N = 4 THEN\n"
        "    V.X = '0'\n"
        "    V.Y = '4'\n"
        "  END\n"
        "END\n");
    EXPECT_EQ(One("N"), "4");
    EXPECT_EQ(g->GetCoordsCount(), 4);
    EXPECT_EQ(g->GetCount(), 4);
    EXPECT_DOUBLE_EQ(g->GetLength(), 10);
    EXPECT_EQ(One("CoordsCount"), "4");
  }
}

TEST_F(VertexScriptTest, AVertexFreedInTheLoopLeavesTheLine) {
  Script(
      "N : INTEGER\n"
      "N = '0'\n"
      "FOR V IN ACTIVEELEMENT\n"
      "  N = {N + 1}\n"
      "  IF N = 2 THEN\n"
      "    V.FREE()\n"
      "  END\n"
      "END\n");
  ASSERT_EQ(line->GetCoordsCount(), 2);
  EXPECT_EQ(line->GetCount(), 2);
  EXPECT_DOUBLE_EQ(line->GetLength(), 5);
}

// The element API on the vertices, before and after they became elements.
// Beside its vertex store a line keeps one pointer for what few lines need
// (the tag and Z columns, or the vertex elements): a layer of a million
// lines holds megabytes less than with a pointer for each.
TEST(VertexChildren, ALineKeepsOnePointerBesideItsStore) {
  EXPECT_EQ(sizeof(TPolyLineElement),
            sizeof(TGeometry) + sizeof(std::vector<TPointRec, VertexAllocator<TPointRec>>) + sizeof(void*));
}

TEST(VertexChildren, IndexAccessAndEditsReachTheStore) {
  Owned<TPolyLineElement> g(Make<TPolyLineElement>({{0, 0}, {3, 0}, {3, 4}}));
  g->AddXYZ(6, 4, 120);
  g->SetCoordCS(1, 9);
  EXPECT_EQ(g->GetCount(), 4);
  EXPECT_FALSE(g->IsEmpty());
  EXPECT_FALSE(g->VerticesMaterialized());

  TElement* second = g->GetElement(1);
  ASSERT_TRUE(g->VerticesMaterialized());
  auto* v = second->As<T2DCoordinate>();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->GetX(), 3);
  EXPECT_EQ(v->CS, 9);
  EXPECT_EQ(g->GetElement(3)->ClassName(), "T3DCoordinate");
  EXPECT_EQ(g->GetElement(3)->As<TCoordinate>()->GetZ(), 120);
  EXPECT_EQ(g->IndexOf(v), 1);
  EXPECT_THROW(g->GetElement(4), EListError);

  // The element stays the vertex while the computations run.
  EXPECT_DOUBLE_EQ(g->GetLength(), 10);
  v->SetY(4);
  EXPECT_EQ(g->GetElement(1), second);
  EXPECT_EQ(g->GetCoordY(1), 4);
  EXPECT_DOUBLE_EQ(g->GetLength(), 5 + 0 + 3);
  EXPECT_EQ(g->Points()[1].Y, 4);

  // The vertex operations work on the elements and keep Count in step.
  g->SetCoordX(0, -3);
  EXPECT_EQ(g->GetElement(0)->As<TCoordinate>()->GetX(), -3);
  g->InsertXY(1, -1, 0);
  g->AddXY(7, 7);
  g->DeleteCoord(5);
  EXPECT_EQ(g->GetCoordsCount(), 5);
  EXPECT_EQ(g->GetCount(), 5);
  EXPECT_EQ(g->GetElement(1)->As<TCoordinate>()->GetX(), -1);
  EXPECT_EQ(g->GetElement(2), second);
  EXPECT_EQ(g->GetCoordZ(4), 120);
  EXPECT_EQ(g->GetCoordCS(2), 9);

  // Elements given, removed or freed through the container are vertices.
  auto* extra = new T2DCoordinate(6, 0);
  g->SetNextElement(extra);
  EXPECT_EQ(g->GetCoordsCount(), 6);
  EXPECT_EQ(g->GetCoordX(5), 6);
  g->Exchange(0, 5);
  EXPECT_EQ(g->GetCoordX(0), 6);
  g->FreeElement(extra);
  g->FreeElementAt(0);
  EXPECT_EQ(g->GetCoordsCount(), 4);
  EXPECT_EQ(g->GetCoordX(0), 3);
  g->FreeAll();
  EXPECT_EQ(g->GetCoordsCount(), 0);
  EXPECT_TRUE(g->IsEmpty());
}

TEST(VertexChildren, KeepCoordsDropsTheMarkedVerticesWithTheirTagsAndHeights) {
  struct Row {
    const char* name;
    bool materialized;
    std::vector<char> keep;
    const char* left;  // "x,y,z,cs" of each vertex left
  } rows[] = {
      {"store, every other", false, {1, 0, 1, 0}, "0,0,-1,0 3,4,-1,0"},
      {"store, heights and tags follow", false, {0, 1, 1, 1}, "3,0,-1,9 3,4,-1,0 6,4,120,0"},
      {"store, a short mask keeps the rest", false, {0}, "3,0,-1,9 3,4,-1,0 6,4,120,0"},
      {"store, all kept", false, {1, 1, 1, 1}, "0,0,-1,0 3,0,-1,9 3,4,-1,0 6,4,120,0"},
      {"elements, every other", true, {0, 1, 0, 1}, "3,0,-1,9 6,4,120,0"},
      {"elements, none kept", true, {0, 0, 0, 0}, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Owned<TPolyLineElement> g(Make<TPolyLineElement>({{0, 0}, {3, 0}, {3, 4}}));
    g->AddXYZ(6, 4, 120);
    g->SetCoordCS(1, 9);
    if (r.materialized) g->GetElement(0);
    ASSERT_EQ(g->VerticesMaterialized(), r.materialized);
    g->KeepCoords(r.keep);
    std::string left;
    for (int i = 0; i < g->GetCoordsCount(); ++i)
      left += fmt::format("{}{},{},{},{}", i ? " " : "", g->GetCoordX(i), g->GetCoordY(i), g->GetCoordZ(i),
                          g->GetCoordCS(i));
    EXPECT_EQ(left, r.left);
    EXPECT_EQ(g->GetCount(), g->GetCoordsCount());
  }
}

TEST(VertexChildren, ReplaceCoordsPutsThePointsInPlaceOfTheRange) {
  struct Row {
    const char* name;
    bool materialized;
    int first, count;
    std::vector<TPointRec> points;
    const char* left;  // "x,y,z,cs" of each vertex left
  } rows[] = {
      {"store, two for one", false, 1, 1, {{1, 1}, {2, 2}}, "0,0,-1,0 1,1,-1,0 2,2,-1,0 3,4,-1,0 6,4,120,0"},
      {"store, none for two", false, 1, 2, {}, "0,0,-1,0 6,4,120,0"},
      {"store, inserted before the last", false, 3, 0, {{5, 5}}, "0,0,-1,0 3,0,-1,9 3,4,-1,0 5,5,-1,0 6,4,120,0"},
      {"store, a range past the end changes nothing", false, 3, 2, {{5, 5}},
       "0,0,-1,0 3,0,-1,9 3,4,-1,0 6,4,120,0"},
      {"elements, two for one", true, 1, 1, {{1, 1}, {2, 2}}, "0,0,-1,0 1,1,-1,0 2,2,-1,0 3,4,-1,0 6,4,120,0"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Owned<TPolyLineElement> g(Make<TPolyLineElement>({{0, 0}, {3, 0}, {3, 4}}));
    g->AddXYZ(6, 4, 120);
    g->SetCoordCS(1, 9);
    if (r.materialized) g->GetElement(0);
    g->ReplaceCoords(r.first, r.count, r.points);
    std::string left;
    for (int i = 0; i < g->GetCoordsCount(); ++i)
      left += fmt::format("{}{},{},{},{}", i ? " " : "", g->GetCoordX(i), g->GetCoordY(i), g->GetCoordZ(i),
                          g->GetCoordCS(i));
    EXPECT_EQ(left, r.left);
    EXPECT_EQ(g->GetCount(), g->GetCoordsCount());
  }
}

// Tags and heights stay with their vertices through a copy and the vertex
// edits, and a line that never had one reads none.
TEST(VertexChildren, TagsAndHeightsFollowCopiesAndEdits) {
  struct Row {
    const char* name;
    bool tagged;
    std::function<TPolyElement*(TPolyLineElement*)> step;  // the line to read afterwards
    const char* left;                                       // "x,y,z,cs" of each vertex
  } rows[] = {
      {"a copy", true, [](TPolyLineElement* g) { return g->CreateEnvelope()->As<TPolyElement>(); },
       "0,0,-1,0 3,0,-1,9 3,4,-1,0 6,4,120,0"},
      {"a copy without tags or heights", false,
       [](TPolyLineElement* g) { return g->CreateEnvelope()->As<TPolyElement>(); }, "0,0,-1,0 3,0,-1,0 3,4,-1,0"},
      {"a vertex inserted", true,
       [](TPolyLineElement* g) {
         g->InsertXY(1, 1, 1);
         return g;
       },
       "0,0,-1,0 1,1,-1,0 3,0,-1,9 3,4,-1,0 6,4,120,0"},
      {"a vertex deleted", true,
       [](TPolyLineElement* g) {
         g->DeleteCoord(1);
         return g;
       },
       "0,0,-1,0 3,4,-1,0 6,4,120,0"},
      {"a vertex added", true,
       [](TPolyLineElement* g) {
         g->AddXY(7, 7);
         return g;
       },
       "0,0,-1,0 3,0,-1,9 3,4,-1,0 6,4,120,0 7,7,-1,0"},
      {"the first tag on a plain line", false,
       [](TPolyLineElement* g) {
         g->SetCoordCS(2, 4);
         return g;
       },
       "0,0,-1,0 3,0,-1,0 3,4,-1,4"},
      {"the vertices made elements", true,
       [](TPolyLineElement* g) {
         g->MaterializeChildren();
         return g;
       },
       "0,0,-1,0 3,0,-1,9 3,4,-1,0 6,4,120,0"},
      {"all freed", true,
       [](TPolyLineElement* g) {
         g->FreeAll();
         g->AddXY(1, 2);
         return g;
       },
       "1,2,-1,0"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Owned<TPolyLineElement> g(Make<TPolyLineElement>({{0, 0}, {3, 0}, {3, 4}}));
    if (r.tagged) {
      g->AddXYZ(6, 4, 120);
      g->SetCoordCS(1, 9);
    }
    TPolyElement* read = r.step(g.get());
    Owned<TElement> copy(read == g.get() ? nullptr : read);
    std::string left;
    for (int i = 0; i < read->GetCoordsCount(); ++i)
      left += fmt::format("{}{},{},{},{}", i ? " " : "", read->GetCoordX(i), read->GetCoordY(i), read->GetCoordZ(i),
                          read->GetCoordCS(i));
    EXPECT_EQ(left, r.left);
  }
}

TEST(VertexChildren, ComputationsMakeNoVertexElements) {
  Owned<TAreaElement> a(Make<TAreaElement>({{0, 0}, {0, 10}, {10, 10}, {10, 0}}));
  a->AddElement(new T2DCoordinate(5, -5));  // waits among the children
  EXPECT_EQ(a->GetCount(), 5);
  EXPECT_DOUBLE_EQ(a->GetArea(), 125);
  a->RecalculateBounds();
  EXPECT_TRUE(a->IsPointInside(5, -1));
  EXPECT_EQ(a->IndexOf(nullptr), -1);
  EXPECT_EQ(a->GetCount(), 5);
  EXPECT_TRUE(a->Children().empty());
  EXPECT_FALSE(a->VerticesMaterialized());
  // A copy of the area has its vertices.
  Owned<TElement> env(a->CreateEnvelope());
  ASSERT_TRUE(env->Is<TAreaElement>());
  EXPECT_EQ(env->As<TAreaElement>()->GetCoordsCount(), 5);
  EXPECT_DOUBLE_EQ(env->As<TAreaElement>()->GetArea(), 125);
  // Freeing all children takes the stored vertices too.
  a->FreeAll();
  EXPECT_EQ(a->GetCoordsCount(), 0);
  // Composites keep their members as their children.
  Owned<TMultiPolyLineElement> m(new TMultiPolyLineElement());
  m->AddLine(Make<TPolyLineElement>({{0, 0}, {1, 0}, {1, 1}}), true);
  EXPECT_EQ(m->GetCount(), 1);
  EXPECT_EQ(m->GetCoordsCount(), 2);
  EXPECT_TRUE(m->GetElement(0)->Is<TPolyLineElement>());
}

// Object files keep one vertex record per vertex, whether the vertices were
// elements when saved or not.
TEST(VertexChildren, ObjectFilesKeepOneRecordPerVertex) {
  ScopedHeadlessServices services;
  for (bool materialized : {false, true}) {
    SCOPED_TRACE(materialized ? "elements" : "stored");
    Owned<TRectEntity> root(new TRectEntity());
    auto* g = Make<TPolyLineElement>({{0, 0}, {3, 0}, {3, 4}});
    g->AddXYZ(3, 8, 50);
    root->AddElement(g);
    if (materialized) g->GetElement(1)->As<TCoordinate>()->SetX(2);
    Owned<TElement> loaded(RoundTrip(root.get()));
    ASSERT_NE(loaded, nullptr);
    auto* back = loaded->AsEntity()->GetElement(0)->As<TPolyLineElement>();
    ASSERT_NE(back, nullptr);
    // Each vertex came as one coordinate record, listed once.
    ASSERT_EQ(back->Children().size(), 4u);
    for (TElement* c : back->Children()) EXPECT_TRUE(c->Is<T2DCoordinate>());
    EXPECT_EQ(back->GetCoordsCount(), 4);
    EXPECT_EQ(back->GetCoordX(1), materialized ? 2 : 3);
    EXPECT_EQ(back->GetCoordZ(3), 50);
    EXPECT_EQ(g->GetCoordsCount(), 4);
    EXPECT_EQ(g->GetCount(), 4);
    EXPECT_EQ(g->VerticesMaterialized(), materialized);
  }
}

// A walk over the model reads the child lists as they are: stored vertices
// are neither visited nor made elements for it.
class TCountingWalk : public TRecursor {
  SULKA_CLASS(TCountingWalk, TRecursor)
 public:
  TCountingWalk() = default;
  bool QProcessBefore(TElement*) override { return true; }
  void Process(TElement* e) override { seen.push_back(e->ClassName()); }
  std::vector<std::string> seen;
};
SULKA_DEFINE_CLASS(TCountingWalk, "T_Tests") {}

TEST(VertexChildren, WalksSeeOnlyVerticesThatAreElements) {
  Owned<TRectEntity> root(new TRectEntity());
  auto* stored = Make<TPolyLineElement>({{0, 0}, {1, 1}});
  auto* shown = Make<TPolyLineElement>({{0, 0}, {1, 1}});
  root->AddElement(stored);
  root->AddElement(shown);
  shown->MaterializeChildren();
  Owned<TCountingWalk> walk(new TCountingWalk());
  walk->SetInput(root.get());
  walk->DoIt();
  EXPECT_EQ(walk->seen, (std::vector<std::string>{"TRectEntity", "TPolyLineElement", "TPolyLineElement",
                                                  "T2DCoordinate", "T2DCoordinate"}));
  EXPECT_FALSE(stored->VerticesMaterialized());
}

}  // namespace
}  // namespace sulka
