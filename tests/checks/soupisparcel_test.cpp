/*
 * Checks how the parcel listing overlays parcels on forest stands, and how the names of the units
 * found become lines of text. The fixture tests lay a grid of parcels over a grid of stand groups
 * and wire both into a tool. PrepareLines then merges the two sets of lines and builds the tree
 * that the overlay calls read, so it comes before them. Areas are compared with values worked out
 * apart from the tool. DoIt runs the whole chain: validation, preparation, then a list writer
 * obtained from a replaceable factory. That factory and the journal pointer are shared state,
 * which TearDown resets after each fixture test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "checks/reports/soupislists.h"
#include "checks/reports/soupisparcel.h"
#include "core/elements/catalogue.h"
#include "core/tools/world.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/parcels.h"
#include "geometry/spatial/qtree.h"
#include "layertools_fixture.h"

namespace sulka::testing {
namespace {

// The area of the part's ring by the shoelace formula over its vertices.
double Shoelace(Tgis_ParcelaCast* part) {
  auto* ring = part->GetGeometry()->As<TAreaElement>();
  std::vector<TPointRec> pts;
  TPointRec p;
  // GetPointAt ends the loop by returning false for the first index past the last vertex.
  for (int i = 0; ring->GetPointAt(i, p); ++i) pts.push_back(p);
  double sum = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    const TPointRec& a = pts[i];
    // The modulo closes the ring from the last vertex to the first. If the ring already repeats
    // its first vertex, the extra edge has no length and adds 0.
    const TPointRec& b = pts[(i + 1) % pts.size()];
    sum += a.X * b.Y - b.X * a.Y;
  }
  // The sum is negative for a clockwise ring, hence fabs. A 10 x 10 square from the origin gives 0
  // + 100 + 100 + 0 = 200, halved to 100.
  return std::fabs(sum) / 2;
}

// Builds a unit tree of compartments, sub-compartments and stands. Without an order, compartments
// go in as std::map sorts their names, as text. An order sets the sequence of insertion instead; a
// name in it that the shape lacks makes at() throw, and a compartment it leaves out is not built.
// Sub-compartments go in sorted by name in both cases, while stands keep the order of their
// vector.
TUnitNode Tree(const std::map<std::string, std::map<std::string, std::vector<std::string>>>& shape,
               const std::vector<std::string>& order = {}) {
  TUnitNode prl;
  auto add = [&](const std::string& c) {
    TUnitNode& node = prl.FindOrCreate(c);
    for (const auto& [child, grand] : shape.at(c)) {
      TUnitNode& n = node.FindOrCreate(child);
      for (const std::string& g : grand) n.FindOrCreate(g);
    }
  };
  if (order.empty())
    for (const auto& [c, _] : shape) add(c);
  else
    for (const std::string& c : order) add(c);
  return prl;
}

// A compartment is written as its name, a space and its sub-compartment names run together, and
// compartments are joined by a comma. "12 ab,13 c" has exactly 10 characters, so a limit of 10
// keeps it whole and 9 splits it between compartments. A limit of 0 puts each compartment on its
// own line.
TEST(SoupisUnitText, FormatUnitLines) {
  const TUnitNode two = Tree({{"12", {{"b", {}}, {"a", {}}}}, {"13", {{"c", {}}}}});
  // Inserted as 13, 2, 12 and expected as 2, 12, 13. Sorting by text would put 2 last, so this row
  // tells a numeric sort from a textual one.
  const TUnitNode unsorted = Tree({{"13", {{"c", {}}}}, {"2", {{"d", {}}}}, {"12", {{"c", {}}, {"a", {}}}}},
                                  {"13", "2", "12"});
  // The stands of sub-compartment a go in as 2, 1 and are expected as "a12", so stands are sorted
  // too.
  const TUnitNode stands = Tree({{"12", {{"b", {"1"}}, {"a", {"2", "1"}}}}});
  const TUnitNode empty;
  struct Row {
    const char* name;
    // A reference, so the trees above must outlive the rows.
    const TUnitNode& tree;
    bool lho;
    int32_t maxChars;
    std::vector<std::string> lines;
  } rows[] = {
      {"joined within the limit", two, false, 10, {"12 ab,13 c"}},
      {"one over the limit", two, false, 9, {"12 ab", "13 c"}},
      {"no limit: a line each", two, false, 0, {"12 ab", "13 c"}},
      {"compartments by number, children by name", unsorted, false, 100, {"2 d,12 ac,13 c"}},
      {"stands follow their sub-compartment", stands, true, 0, {"12 a12b1"}},
      {"stands left out without LHO", stands, false, 0, {"12 ab"}},
      {"empty tree", empty, false, 40, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(FormatUnitLines(r.tree, r.lho, r.maxChars), r.lines);
  }
}

// A parcel line holds five compartments, so twelve make lines of 5, 5 and 2. Stands follow their
// sub-compartment in parentheses, separated by spaces.
TEST(SoupisUnitText, TwelveCompartmentsMakeThreeParcelLines) {
  TUnitNode prl;
  for (int i = 1; i <= 12; ++i) prl.FindOrCreate(std::to_string(i)).FindOrCreate("a");
  // Compartment 1 went in first, so children[0].children[0] is its sub-compartment a, the one that
  // gets stands.
  prl.children[0].children[0].FindOrCreate("1A1");
  prl.children[0].children[0].FindOrCreate("1A2");
  EXPECT_EQ(ParcelUnitLines(prl), (std::vector<std::string>{"1 a(1A1 1A2),2 a,3 a,4 a,5 a", "6 a,7 a,8 a,9 a,10 a",
                                                            "11 a,12 a"}));
  // An empty tree gives no lines at all, not one empty line.
  EXPECT_TRUE(ParcelUnitLines(TUnitNode{}).empty());
}

TEST(SoupisUnitText, GroupUnitLines) {
  TUnitNode prl = Tree({{"512", {{"a", {"512A1"}}}}, {"12", {{"b", {}}, {"a", {}}}}}, {"512", "12"});
  // The tree is built with 512 ahead of 12, so the expected order, 12 first, depends on sorting.
  SortGroupUnitTree(prl);
  struct Row {
    // The limit works on sub-compartments as well. At 6 the b no longer fits and moves to a line
    // of its own, without repeating its compartment number. "512 a(512A1)" has 12 characters, over
    // both small limits, and still stays in one piece: a single unit is not cut.
    int32_t maxChars;
    std::vector<std::string> lines;
  } rows[] = {
      {100, {"12 ab, 512 a(512A1)"}},
      // "12 a" + "b" + 2 is 7.
      {7, {"12 ab", "512 a(512A1)"}},
      {6, {"12 a", "b", "512 a(512A1)"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.maxChars);
    EXPECT_EQ(GroupUnitLines(prl, r.maxChars), r.lines);
  }
}

// Leading spaces are skipped and the digits that follow are returned both as text and as a number.
// Reading stops at the first other character, so "512A1" gives 512 and "A3" gives an empty text
// and 0. The text keeps leading zeros. Digits too large for int32_t, such as 99999999999, keep
// their text but give the number 0.
TEST(SoupisUnitText, CompartmentNumberOfName) {
  struct Row {
    const char* name;
    std::string text;
    int32_t number;
  } rows[] = {
      {" 12A3", "12", 12}, {"A3", "", 0},     {"512A1", "512", 512}, {"", "", 0},
      {"   7", "7", 7},    {"007b", "007", 7}, {"99999999999a", "99999999999", 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(CompartmentNumberOfName(r.name), std::make_pair(r.text, r.number));
  }
}

// A list writer that notes what the run asked of it.
struct Journal {
  // One entry per call, in order of arrival. Comparing the whole vector therefore also catches a
  // missing, extra or misplaced call.
  std::vector<std::string> calls;
  // What Open() answers; false plays an output that cannot start.
  bool open = true;
  // Makes CadastralArea throw after it has noted the call, so the failing area still shows in the
  // calls.
  bool throwInArea = false;
};
// The run creates its writer itself through the factory, so a test reaches that writer through
// this pointer. JournalWriter uses it unchecked: it must be set before a run that makes such a
// writer.
Journal* journal = nullptr;

class JournalWriter : public SoupisListWriter {
 public:
  bool Open() override {
    journal->calls.push_back("open");
    return journal->open;
  }
  void CadastralArea(Tgis_Katastr* area) override {
    journal->calls.push_back("area " + area->GetName());
    if (journal->throwInArea) throw std::runtime_error("writing failed");
  }
  void CompartmentHeader() override { journal->calls.push_back("header"); }
  void Compartment(Tgis_Oddeleni* c) override { journal->calls.push_back("compartment " + c->GetName()); }
  void LandUseLists() override { journal->calls.push_back("land use"); }
  void Close() override { journal->calls.push_back("close"); }
};

// Each run gets a new writer, but all of them write to the one journal, which is why a test clears
// the calls between runs.
std::unique_ptr<SoupisListWriter> MakeJournalWriter(TSoupisParcel&) { return std::make_unique<JournalWriter>(); }

class SoupisParcelTest : public LayerToolsTest {
 protected:
  // Tests swap the factory for the journal's or for none; without putting the real one back, the
  // next test would inherit that choice. The journal is a local variable of the test body and is
  // gone by now, so its pointer is dropped as well.
  void TearDown() override {
    SetSoupisListWriterFactory(&MakeSoupisListWriter);
    journal = nullptr;
    LayerToolsTest::TearDown();
  }
  // Stand groups in cells of the side over a grid of columns x rows: the
  // column is the compartment, each column one stand, each cell a group.
  DetailGrid Forest(TEntity* where, int columns, int rows, double side) {
    return MakeDetailGrid(where, columns, rows, side, [](int c, int r) {
      // Cell (1, 0) becomes compartment 2, sub-compartment a, stand 1, group "2a1a"; the row below
      // it becomes "2a1b". The cast is needed because 'a' + r is an int, which cannot be added to
      // a string.
      const std::string number = std::to_string(c + 1);
      return CellPath{c + 1, "a", "1", number + "a1" + static_cast<char>('a' + r)};
    });
  }
  // A complete setup for a listing by parcel, so a test changes just the settings it is about.
  TSoupisParcel* Tool(const ParcelGrid& p, const DetailGrid& d) {
    auto* tool = MakeTool<TSoupisParcel>();
    tool->ByPAR = true;
    tool->SetParcelModel(p.model);
    tool->SetForestModel(d.model);
    tool->SetPARLines(p.linPar);
    tool->SetDETLines(d.linDet);
    tool->SetDETAreas(d.areDet);
    return tool;
  }
  static Tgis_Parcela* ParcelOf(const ParcelGrid& p, int column, int row) {
    return p.Part(column, row)->GetParcela();
  }
};

// Each row spoils a complete tool and expects one message and Error 1. Rows that spoil two
// settings at once show which check comes first, or which model a mode does without.
TEST_F(SoupisParcelTest, ValidationMessagesInOrder) {
  ParcelGrid p = MakeParcelGrid(holder, {"11"});
  DetailGrid d = Forest(holder, 2, 1, 10);
  auto* emptyParcels = new Tgis_ParcelModel();
  holder->SetNextElement(emptyParcels);
  auto* emptyLines = new TPolyLineCollection();
  holder->SetNextElement(emptyLines);
  auto* unlinked = new TAreaCollection();
  holder->SetNextElement(unlinked);
  // The layer is not empty, but its group has no link to a parcel group. That gets past the check
  // for an empty layer and fails at the search for valid groups.
  unlinked->AddElement(d.Group(0, 0));
  struct Row {
    const char* name;
    std::function<void(TSoupisParcel*)> set;
    std::string message;
  } rows[] = {
      {"no parcel model", [](TSoupisParcel* t) { t->SetParcelModel(nullptr); },
       "Model parcel neni definován nebo neobsahuje katastry!"},
      {"an empty parcel model", [&](TSoupisParcel* t) { t->SetParcelModel(emptyParcels); },
       "Model parcel neni definován nebo neobsahuje katastry!"},
      {"land use without ByPAR reads the parcel model",
       [&](TSoupisParcel* t) {
         // A land use list needs the parcel model even when ByPAR is off.
         t->ByPAR = false;
         t->Kultury = true;
         t->SetParcelModel(emptyParcels);
       },
       "Model parcel neni definován nebo neobsahuje katastry!"},
      {"by compartments: the forest model, not the parcel model",
       [](TSoupisParcel* t) {
         // With both models missing the message names the forest model: a listing by compartments
         // does not ask for the parcel model.
         t->ByPAR = false;
         t->SetParcelModel(nullptr);
         t->SetForestModel(nullptr);
       },
       "Model LHC neni definován nebo je poněkud prázdný!"},
      {"no detail lines, and the parcel lines missing too",
       [](TSoupisParcel* t) {
         // Both line layers are missing, and the single message is about the detail lines, so
         // those are checked first.
         t->SetDETLines(nullptr);
         t->SetPARLines(nullptr);
       },
       "Vrstva Linií DETailu není definována nebo je prázdná!"},
      {"empty detail lines", [&](TSoupisParcel* t) { t->SetDETLines(emptyLines); },
       "Vrstva Linií DETailu není definována nebo je prázdná!"},
      {"no parcel lines", [](TSoupisParcel* t) { t->SetPARLines(nullptr); },
       "Vrstva Linií PARcel není definována nebo je prázdná!"},
      {"valid groups from no areas",
       [](TSoupisParcel* t) {
         t->AutoValidSKP = true;
         t->SetDETAreas(nullptr);
       },
       "Vrstva ARE_DET pro filtrování SKP není definována nebo je prázdná!"},
      {"valid groups from groups without links",
       [&](TSoupisParcel* t) {
         t->AutoValidSKP = true;
         t->SetDETAreas(unlinked);
       },
       "Nelze nalézt žádné validní SKP ... zkuste propojení PAR a DET!"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // A new tool for each row keeps one row's broken settings out of the next.
    TSoupisParcel* tool = Tool(p, d);
    r.set(tool);
    const size_t before = services.ui.shown.size();
    tool->DoIt();
    // Exactly one more box: the run stops at the first thing it finds wrong.
    ASSERT_EQ(services.ui.shown.size(), before + 1);
    EXPECT_EQ(LastBox(), r.message);
    EXPECT_EQ(tool->Error, 1);
    // Nothing was prepared.
    EXPECT_EQ(tool->LevelQT(), nullptr);
    EXPECT_EQ(main->starts, 0);
  }
}

TEST_F(SoupisParcelTest, OverlayAreasSumToTheParcelAreas) {
  // Parcels of 10 m under stands of 12 m: most parcels lie on two or four
  // stand groups, and the forest reaches beyond the parcels.
  ParcelGrid p = MakeParcelGrid(holder, {"111", "111", "111"});
  DetailGrid d = Forest(holder, 3, 3, 12);
  TSoupisParcel* tool = Tool(p, d);
  tool->PrepareLines();
  ASSERT_NE(tool->LevelQT(), nullptr);
  EXPECT_EQ(tool->LevelQT()->GetName(), "LEVEL QT");
  EXPECT_TRUE(tool->LevelQT()->IsOwnedBy(tool));

  double allParts = 0;
  // Area per parcel, added up over the stands further down, to be compared with the 100 square
  // metres of each parcel.
  std::map<const Tgis_Parcela*, double> byStand;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      SCOPED_TRACE(std::to_string(c) + "," + std::to_string(r));
      Tgis_ParcelaCast* part = p.Part(c, r);
      // Worked out from the part's own vertices, so an error in the merged lines or the tree
      // cannot hide in the expected value.
      const double oracle = Shoelace(part);
      allParts += oracle;
      const TParcelOverlay o = tool->OverlayParcel(part->GetParcela());
      EXPECT_NEAR(o.partsArea, oracle, 1e-9);
      EXPECT_NEAR(o.unitsArea, oracle, 1e-6);
      EXPECT_FALSE(o.mismatch);
      EXPECT_EQ(o.difference, 0);
      ASSERT_FALSE(o.units.empty());
      for (Tgis_ForestUnit* u : o.units) EXPECT_TRUE(u->Is<Tgis_Porost>());
      // The cell at (c, r) from the top reaches the stands of these columns.
      const int firstColumn = c * 10 / 12, lastColumn = (c * 10 + 9) / 12;
      // Parcel columns 0, 1 and 2 give stand columns 0 to 0, 0 to 1 and 1 to 2, hence 1, 2 and 2
      // stands. Rows do not matter here, since a stand spans its whole column.
      EXPECT_EQ(static_cast<int>(o.units.size()), lastColumn - firstColumn + 1);

      // Switches the reported units from stands to stand groups without preparing again. It is set
      // back at once because the next parcels expect stands.
      tool->BySKP = true;
      const TParcelOverlay g = tool->OverlayParcel(part->GetParcela());
      tool->BySKP = false;
      EXPECT_NEAR(g.unitsArea, oracle, 1e-6);
      for (Tgis_ForestUnit* u : g.units) EXPECT_TRUE(u->Is<Tgis_PorostniSkupina>());

      // With false the area comes back as one sum in whole; with true it is divided into one piece
      // per compartment. Each column is one stand and one compartment, so the pieces number the
      // same as the stands.
      const TCompartmentOverlay all = tool->OverlayParcelByCompartments(part->GetParcela(), 0, false, 1000);
      EXPECT_NEAR(all.whole.area, oracle, 1e-6);
      const TCompartmentOverlay each = tool->OverlayParcelByCompartments(part->GetParcela(), 0, true, 1000);
      double sum = 0;
      for (const TCompartmentPiece& piece : each.compartments) sum += piece.area;
      EXPECT_NEAR(sum, oracle, 1e-6);
      EXPECT_EQ(static_cast<int>(each.compartments.size()), lastColumn - firstColumn + 1);
    }
  // Per stand, the parcels' shares add up to the parcels again.
  double allStands = 0;
  for (int c = 0; c < 3; ++c) {
    // A column is a single stand, so the group in row 0 leads to the stand of all three rows.
    Tgis_Porost* stand = d.Group(c, 0)->Get_Porost();
    const std::vector<TStandItems> items = tool->OverlayStand(stand);
    ASSERT_EQ(items.size(), 1u);
    // Without ByPSK a stand gives one block that names no group; the items inside still carry
    // theirs.
    EXPECT_EQ(items[0].group, nullptr);
    for (const TStandParcelItem& i : items[0].items) {
      EXPECT_EQ(i.group->Get_Porost(), stand);
      EXPECT_EQ(i.part->GetParcela(), i.parcel);
      // A parcel may come up under several stands, so its shares are added. One in the middle
      // column has 2 x 10 = 20 square metres under the first stand and 8 x 10 = 80 under the
      // second.
      byStand[i.parcel] += i.area;
      allStands += i.area;
    }
  }
  EXPECT_NEAR(allStands, allParts, 1e-6);
  EXPECT_NEAR(allParts, 900, 1e-9);
  for (const auto& [parcel, area] : byStand) EXPECT_NEAR(area, 100, 1e-6);
  EXPECT_EQ(byStand.size(), 9u);
  // The forest reaches beyond every parcel here, so no parcel is left outside and no container of
  // lost lines is made.
  EXPECT_EQ(tool->LostLines(), nullptr);
}

TEST_F(SoupisParcelTest, OverlayStandPerStandGroup) {
  ParcelGrid p = MakeParcelGrid(holder, {"11", "11"});
  DetailGrid d = Forest(holder, 1, 2, 10);
  TSoupisParcel* tool = Tool(p, d);
  // Divides the stand into one block per stand group. The two groups of this stand each cover
  // exactly one parcel, hence one item of 100 square metres in each block.
  tool->ByPSK = true;
  tool->PrepareLines();
  const std::vector<TStandItems> items = tool->OverlayStand(d.Group(0, 0)->Get_Porost());
  ASSERT_EQ(items.size(), 2u);
  for (const TStandItems& block : items) {
    ASSERT_EQ(block.items.size(), 1u);
    EXPECT_NEAR(block.items[0].area, 100, 1e-6);
    EXPECT_EQ(block.items[0].group, block.group);
  }
  EXPECT_NE(items[0].group, items[1].group);
}

TEST_F(SoupisParcelTest, CompartmentRangeAndNotes) {
  ParcelGrid p = MakeParcelGrid(holder, {"11"});
  DetailGrid d = Forest(holder, 2, 1, 10);
  // The names carry numbers other than the compartments' own 1 and 2. This shows that the range
  // and the piece names follow the group's name, while the unit lines below still say "1 a".
  d.Group(0, 0)->SetName("512A1");
  d.Group(1, 0)->SetName(" 530B2");
  TSoupisParcel* tool = Tool(p, d);
  tool->PoznamkaPropertyName = "Poznamka";
  tool->Druh_BzlPropertyName = "Name";
  tool->PrepareLines();
  // Both cells are one parcel: the second part joins the first parcel.
  Tgis_Parcela* parcel = ParcelOf(p, 0, 0);
  p.Part(1, 0)->SetParcela(parcel);
  const TCompartmentOverlay r = tool->OverlayParcelByCompartments(parcel, 500, true, 899);
  // The pointers lead into r.compartments, so r must stay alive and unchanged while they are used.
  std::map<std::string, const TCompartmentPiece*> pieces;
  for (const TCompartmentPiece& piece : r.compartments) pieces[piece.name] = &piece;
  ASSERT_EQ(pieces.size(), 2u);
  ASSERT_EQ(pieces.count("512"), 1u);
  ASSERT_EQ(pieces.count("530"), 1u);
  // The property is copied as it stands, with its leading space, although the piece's name is the
  // bare number.
  EXPECT_EQ(pieces["530"]->druhBzl, " 530B2");
  EXPECT_EQ(pieces["512"]->druhBzl, "512A1");
  EXPECT_EQ(pieces["512"]->poznamka, "");
  EXPECT_NEAR(pieces["512"]->area, 100, 1e-6);
  EXPECT_EQ(FormatUnitLines(pieces["512"]->prl, false, 0), (std::vector<std::string>{"1 a"}));
  // When the result is divided by compartment, nothing is gathered in whole.
  EXPECT_TRUE(r.whole.prl.Empty());
  // 513 to 529 lies between 512 and 530, so neither compartment falls in. The next check uses 512
  // for both ends and finds its 100 square metres: both bounds are inclusive.
  EXPECT_TRUE(tool->OverlayParcelByCompartments(parcel, 513, true, 529).Empty());
  EXPECT_NEAR(tool->OverlayParcelByCompartments(parcel, 512, false, 512).whole.area, 100, 1e-6);
}

TEST_F(SoupisParcelTest, ToleranceInHectaresAgainstSquareMetres) {
  // One parcel of 100 m2 under one stand group of side s from the same
  // corner: the difference is 100 - s * s square metres.
  struct Row {
    double side;
    // In hectares, while the overlay's areas are square metres: a difference is divided by 10000
    // before the comparison. For side 9.9 that is 100 - 98.01 = 1.99 square metres, or 0.000199
    // ha, above 0.0001. With tolerance 0 half a square metre already counts, but full cover does
    // not.
    double tolerance;
    bool mismatch;
  } rows[] = {
      {std::sqrt(99.5), 0.0001, false},  // 0.00005 ha
      {std::sqrt(99.5), 0, true},
      {9.9, 0.0001, true},  // 0.000199 ha
      {10, 0, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.side) + " " + std::to_string(r.tolerance));
    // Each row builds its grids under an owner of its own, apart from those of the earlier rows.
    auto* place = new TOwnerEntity();
    holder->SetNextElement(place);
    ParcelGrid p = MakeParcelGrid(place, {"1"});
    DetailGrid d = Forest(place, 1, 1, r.side);
    TSoupisParcel* tool = Tool(p, d);
    tool->Tolerance = r.tolerance;
    tool->PrepareLines();
    const TParcelOverlay o = tool->OverlayParcel(ParcelOf(p, 0, 0));
    const double expected = 100 - r.side * r.side;
    EXPECT_NEAR(o.unitsArea, r.side * r.side, 1e-6);
    EXPECT_EQ(o.mismatch, r.mismatch);
    // A difference within the tolerance is reported as 0, not as its small true value.
    EXPECT_NEAR(o.difference, r.mismatch ? expected : 0, 1e-6);
    // The unit is the stand group, even though without BySKP the units list holds stands.
    EXPECT_EQ(o.unit, d.Group(0, 0));
  }
}

TEST_F(SoupisParcelTest, ParcelsOutsideTheDetailLinesLeaveTheirLinesOncePerRun) {
  // The forest covers the lower left 2 x 2 of the 3 x 3 parcels, along
  // the same lines: five parcels lie outside it.
  ParcelGrid p = MakeParcelGrid(holder, {"111", "111", "111"});
  DetailGrid d = Forest(holder, 2, 2, 10);
  TSoupisParcel* tool = Tool(p, d);
  // The same tool runs twice, so lines or containers piling up from one run to the next would show
  // in the counts.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    tool->PrepareLines();
    int outside = 0;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        const TParcelOverlay o = tool->OverlayParcel(ParcelOf(p, c, r));
        // Row 0 is the top one, so the lower left 2 x 2 cells are columns 0 and 1 of rows 1 and 2.
        const bool in = c < 2 && r > 0;
        EXPECT_EQ(o.units.empty(), !in);
        EXPECT_EQ(o.unit == nullptr, !in);
        EXPECT_NEAR(o.unitsArea, in ? 100 : 0, 1e-6);
        // A parcel with no forest over it is a mismatch by its whole area, 100 square metres.
        EXPECT_EQ(o.mismatch, !in);
        EXPECT_NEAR(o.difference, in ? 0 : 100, 1e-6);
        outside += in ? 0 : 1;
      }
    EXPECT_EQ(outside, 5);
    TEntity* lost = tool->LostLines();
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->GetCount(), 5);
    for (TElement* l : lost->Children()) {
      EXPECT_EQ(l->GetName(), "L");
      EXPECT_FALSE(l->AsEntity()->IsEmpty());
    }
    int containers = 0;
    // Adds 1 for each container of that name. The second run must leave one in the model, not a
    // second beside the first.
    for (TElement* e : world->GetObjectModel()->Children()) containers += e->GetName() == lost->GetName();
    EXPECT_EQ(containers, 1);
  }
  // The shared boundaries are merged once: 24 parcel edges, no detail edge
  // beyond them.
  EXPECT_EQ(tool->MergedLines()->GetCount(), 24);
}

TEST_F(SoupisParcelTest, SecondPreparationRebuildsTheMergedLines) {
  ParcelGrid p = MakeParcelGrid(holder, {"11"});
  // One cell of 15 m over two parcels of 10 m: the first is covered fully, the second over 5 x 10
  // = 50 square metres.
  DetailGrid d = Forest(holder, 1, 1, 15);
  TSoupisParcel* tool = Tool(p, d);
  tool->PrepareLines();
  const int lines = tool->MergedLines()->GetCount();
  // These references turn false once their element is freed. A plain pointer could not show that,
  // as a new element may get the old address.
  ElementRef<TElement> firstTree(tool->LevelQT());
  ElementRef<TElement> firstLines(tool->MergedLines());
  tool->PrepareLines();
  EXPECT_FALSE(firstTree);
  EXPECT_FALSE(firstLines);
  // The same count as before: the second merge starts from the source layers and does not add to
  // the first result.
  EXPECT_EQ(tool->MergedLines()->GetCount(), lines);
  int trees = 0;
  for (TElement* e : tool->Children()) trees += e->GetName() == "LEVEL QT";
  EXPECT_EQ(trees, 1);
  EXPECT_NEAR(tool->OverlayParcel(ParcelOf(p, 0, 0)).unitsArea, 100, 1e-6);
  EXPECT_NEAR(tool->OverlayParcel(ParcelOf(p, 1, 0)).unitsArea, 50, 1e-6);
}

TEST_F(SoupisParcelTest, OverlayRestrictedToOneParcelGroup) {
  // One parcel of two parts in groups 1 and 2.
  ParcelGrid p = MakeParcelGrid(holder, {"12"});
  DetailGrid d = Forest(holder, 2, 1, 10);
  Tgis_Parcela* parcel = ParcelOf(p, 0, 0);
  // Fetched before its part moves away; afterwards ParcelOf(p, 1, 0) would return the first
  // parcel.
  Tgis_Parcela* second = ParcelOf(p, 1, 0);
  p.Part(1, 0)->SetParcela(parcel);
  Tgis_SkupinaParcel* g1 = p.Part(0, 0)->GetSkupinaParcel();
  Tgis_SkupinaParcel* g2 = p.katastr->FindSkupinaParcel(2);
  ASSERT_NE(g2, nullptr);
  p.Part(1, 0)->SetSkupinaParcel(g2);
  TSoupisParcel* tool = Tool(p, d);
  tool->BySKP = true;
  tool->PrepareLines();
  const TParcelOverlay whole = tool->OverlayParcel(parcel);
  EXPECT_NEAR(whole.partsArea, 200, 1e-9);
  EXPECT_NEAR(whole.unitsArea, 200, 1e-6);
  EXPECT_EQ(whole.units.size(), 2u);
  // Given a group, the overlay counts just the parcel's parts in that group, both for the parts'
  // area and for the units: 100 of the 200 square metres.
  const TParcelOverlay first = tool->OverlayParcel(parcel, g1);
  EXPECT_NEAR(first.partsArea, 100, 1e-9);
  EXPECT_NEAR(first.unitsArea, 100, 1e-6);
  ASSERT_EQ(first.units.size(), 1u);
  EXPECT_EQ(first.units[0], d.Group(0, 0));
  const TParcelOverlay other = tool->OverlayParcel(parcel, g2);
  ASSERT_EQ(other.units.size(), 1u);
  EXPECT_EQ(other.units[0], d.Group(1, 0));

  // A group of one parcel lists it once, though its part names it again;
  // the parcel left without parts is in no group's list of parts.
  const std::vector<Tgis_Parcela*> one = TSoupisParcel::GroupParcels(g1, false);
  EXPECT_EQ(one, std::vector<Tgis_Parcela*>{parcel});
  // With true the list is limited to parcels marked PUPFL, so it is empty until the flag is set
  // below.
  EXPECT_TRUE(TSoupisParcel::GroupParcels(g1, true).empty());
  parcel->PUPFL = true;
  EXPECT_EQ(TSoupisParcel::GroupParcels(g1, true), std::vector<Tgis_Parcela*>{parcel});
  EXPECT_EQ(second->PartCount(), 0);
}

TEST_F(SoupisParcelTest, TheZeroGroupsSmallParcels) {
  ParcelGrid p = MakeParcelGrid(holder, {"00", "01"});
  Tgis_SkupinaParcel* zero = p.katastr->FindSkupinaParcel(0);
  ASSERT_NE(zero, nullptr);
  // 0.0020 and 0.0030 ha; once both parts belong to the first parcel it is expected to have
  // 0.0050.
  for (int c = 0; c < 2; ++c) p.Part(c, 0)->SetVymera(0.0020 + c * 0.001);
  p.Part(0, 1)->SetVymera(0.004);
  p.Part(0, 1)->KATPAR_KOD = 2;
  // The first parcel takes the second one's part: that one is left
  // without parts, of no kind.
  Tgis_Parcela* first = ParcelOf(p, 0, 0);
  Tgis_Parcela* emptied = ParcelOf(p, 1, 0);
  p.Part(1, 0)->KATPAR_KOD = 5;
  p.Part(1, 0)->SetParcela(first);
  // No models, layers or prepared lines are set: the small parcels are read from the group alone.
  auto* tool = MakeTool<TSoupisParcel>();
  std::vector<TSoupisParcel::TSmallParcel> all = tool->SmallParcels(zero);
  std::map<const Tgis_Parcela*, std::pair<double, int32_t>> got;
  for (const auto& s : all) got[s.parcel] = {s.area, s.kind};
  ASSERT_EQ(all.size(), 3u);
  // The map has one entry per parcel, so equal sizes mean that no parcel is listed twice.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_NEAR(got[first].first, 0.0050, 1e-12);
  // The parcel takes its kind from the part that joined it, whose code was set to 5.
  EXPECT_EQ(got[first].second, 5);
  // A parcel without parts is still listed, with area 0 and kind 11.
  EXPECT_EQ(got[emptied], std::make_pair(0.0, 11));
  EXPECT_NEAR(got[ParcelOf(p, 0, 1)].first, 0.004, 1e-12);
  EXPECT_EQ(got[ParcelOf(p, 0, 1)].second, 2);

  // Only what lies in the filter: the lower left cell.
  auto* filter = new TMavelLineElement();
  filter->SetGeometry(Rect(0, 0, 10, 10));
  holder->SetNextElement(filter);
  tool->SetFilterElementForPARZARne(filter);
  all = tool->SmallParcels(zero);
  // The filter also drops the parcel without parts, which has no place that could lie inside it.
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].parcel, ParcelOf(p, 0, 1));
  EXPECT_NEAR(all[0].area, 0.004, 1e-12);
  EXPECT_EQ(all[0].kind, 2);
  EXPECT_TRUE(tool->SmallParcels(nullptr).empty());
}

TEST_F(SoupisParcelTest, CompartmentNumberOfGroup) {
  DetailGrid d = Forest(holder, 3, 1, 10);
  d.Group(0, 0)->SetName(" 12A3");
  d.Group(1, 0)->SetName("A3");
  d.Group(2, 0)->SetName("512A1");
  EXPECT_EQ(TSoupisParcel::CompartmentNumberOfGroup(d.Group(0, 0)), std::make_pair(std::string("12"), 12));
  EXPECT_EQ(TSoupisParcel::CompartmentNumberOfGroup(d.Group(1, 0)), std::make_pair(std::string(), 0));
  EXPECT_EQ(TSoupisParcel::CompartmentNumberOfGroup(d.Group(2, 0)), std::make_pair(std::string("512"), 512));
  // No group gives the same answer as a name without a leading number.
  EXPECT_EQ(TSoupisParcel::CompartmentNumberOfGroup(nullptr), std::make_pair(std::string(), 0));
}

TEST_F(SoupisParcelTest, ValidGroupsAndCompartmentList) {
  ParcelGrid p = MakeParcelGrid(holder, {"12"});
  DetailGrid d = MakeDetailGrid(holder, 3, 1, 10, [](int c, int) {
    // Out of order on purpose; sorted as text, 12 would come before 2 and 7.
    const int numbers[] = {7, 2, 12};
    return CellPath{numbers[c], "a", "1", std::to_string(numbers[c]) + "a1"};
  });
  Tgis_SkupinaParcel* g1 = p.Part(0, 0)->GetSkupinaParcel();
  // Three stand groups lead to the same parcel group, which must still be counted once among the
  // valid ones.
  for (int c = 0; c < 3; ++c) d.Group(c, 0)->SetSkupinaParcel(g1);
  TSoupisParcel* tool = Tool(p, d);
  EXPECT_TRUE(tool->FillValidSKP());
  EXPECT_EQ(tool->GetValidSKP()->GetCount(), 1);
  EXPECT_EQ(tool->GetValidSKP()->GetName(), "Valid SKP");
  EXPECT_TRUE(tool->IsValidSKP(g1));
  EXPECT_FALSE(tool->IsValidSKP(p.Part(1, 0)->GetSkupinaParcel()));

  tool->BuildCompartmentList();
  std::vector<int32_t> numbers;
  for (Tgis_Oddeleni* c : tool->Compartments()) numbers.push_back(c->GetCislo());
  EXPECT_EQ(numbers, (std::vector<int32_t>{2, 7, 12}));
  // A second build replaces the list; appending would give 6.
  tool->BuildCompartmentList();
  EXPECT_EQ(tool->Compartments().size(), 3u);
}

TEST_F(SoupisParcelTest, TheRunHandsTheListingToTheWriter) {
  ParcelGrid p = MakeParcelGrid(holder, {"11"});
  DetailGrid d = Forest(holder, 2, 1, 10);
  // A cadastral area without parcels. The run hands it to the writer all the same, so leaving out
  // an empty section is up to the writer.
  p.model->FindOrCreateKatastr(600002);
  Journal j;
  journal = &j;

  TSoupisParcel* tool = Tool(p, d);
  // Without a factory the run ends with Error 2, but only after preparing its lines, as the
  // existing tree shows.
  SetSoupisListWriterFactory(nullptr);
  tool->DoIt();
  EXPECT_EQ(tool->Error, 2);
  EXPECT_EQ(LastBox(), "Soupis parcel nemá zapisovač seznamů.");
  EXPECT_NE(tool->LevelQT(), nullptr);

  SetSoupisListWriterFactory(&MakeJournalWriter);
  tool->DoIt();
  EXPECT_EQ(tool->Error, 0);
  EXPECT_EQ(j.calls, (std::vector<std::string>{"open", "area 600001", "area 600002", "close"}));
  EXPECT_EQ(main->started.back(), "Soupis Parcel do Excelu podle Parcel");

  j.calls.clear();
  tool->ByPAR = false;
  // Leaves out compartment 1, so the header is followed by compartment 2 alone.
  tool->MinODD = 2;
  tool->DoIt();
  EXPECT_EQ(j.calls, (std::vector<std::string>{"open", "header", "compartment 2", "close"}));
  EXPECT_EQ(main->started.back(), "Soupis Parcel do Excelu podle Oddeleni");

  j.calls.clear();
  // ByPAR is still false here, so the land use lists take the place of the listing by
  // compartments.
  tool->Kultury = true;
  tool->DoIt();
  EXPECT_EQ(j.calls, (std::vector<std::string>{"open", "land use", "close"}));

  // A failed listing still closes the output, and the failure goes on.
  j.calls.clear();
  tool->Kultury = false;
  tool->ByPAR = true;
  j.throwInArea = true;
  EXPECT_THROW(tool->DoIt(), std::runtime_error);
  // The second area is not reached after the failure, yet Close is still called.
  EXPECT_EQ(j.calls, (std::vector<std::string>{"open", "area 600001", "close"}));

  // An output that cannot start ends the run.
  j.calls.clear();
  j.open = false;
  tool->DoIt();
  // Close belongs to an output that was opened; after Open returns false it is not called.
  EXPECT_EQ(j.calls, (std::vector<std::string>{"open"}));
  Deliver();
  // Holds over all the runs above, including the one that threw and the one that could not open:
  // what was started was also ended.
  EXPECT_EQ(main->starts, main->ends);
}

TEST_F(SoupisParcelTest, ScriptsReachTheToolByClassName) {
  ParcelGrid p = MakeParcelGrid(holder, {"1"});
  // Created by class name alone, then set through property names and texts, as a script does it.
  // The checks below read the typed fields to see that the texts were converted.
  TElement* made = FindElementClass("TSoupisParcel")->Factory();
  holder->SetNextElement(made);
  auto* tool = made->As<TSoupisParcel>();
  ASSERT_NE(tool, nullptr);
  made->SetPropertyText("Tolerance", "0.0001");
  made->SetPropertyText("MaxPRLRowChars", "40");
  made->SetPropertyBoolean("BySKP", true);
  EXPECT_DOUBLE_EQ(tool->Tolerance, 0.0001);
  EXPECT_EQ(tool->MaxPRLRowChars, 40);
  EXPECT_TRUE(tool->BySKP);
  // The list of valid groups exists from the start, without FillValidSKP having run.
  EXPECT_EQ(made->GetPropertyText("ValidSKP").empty(), false);
  EXPECT_EQ(tool->GetValidSKP()->GetName(), "Valid SKP");
  tool->SetParcelModel(p.model);
  EXPECT_EQ(tool->GetParcelModel(), p.model);
}

}  // namespace
}  // namespace sulka::testing
