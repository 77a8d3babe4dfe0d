// The object kinds of the block format: the kind list read from znacky.dbf,
// its searches, and the kind table shipped for the sample block.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <utility>

#include "core/base/fileio.h"
#include "core/elements/owned.h"
#include "core/elements/propertytext.h"
#include "core/files/objectfile.h"
#include "core/files/objectloader.h"
#include "exchange/block/blockelements.h"
#include "exchange/block/blockreader.h"
#include "exchange/block/mavelkinds.h"
#include "exchange_fixture.h"
#include "tables/dbase/dbffile.h"

namespace sulka::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(SULKA_TEST_DATA_DIR).parent_path().parent_path() / "data";

struct KindRow {
  const char* type;
  int code;
  const char* name;
  int colour;
  int symbol;
  const char* kindClass;
  int reserve;
};

// Writes znacky.dbf into the folder, the rows in their order.
void WriteKindTable(const std::string& folder, const std::vector<KindRow>& rows) {
  fs::create_directories(folder);
  const std::string path = folder + "/znacky.dbf";
  DbfTable table;
  table.SetFields({{"KOD_OBJEKT", 'N', 6, 0},
                   {"NAZEV", 'C', 40, 0},
                   {"TYP_OBJEKT", 'C', 1, 0},
                   {"DISP_BARVA", 'N', 4, 0},
                   {"DISP_ZNAC", 'N', 6, 0},
                   {"TRIDA", 'C', 20, 0},
                   {"REZERVA", 'N', 6, 0}});
  for (const KindRow& r : rows) {
    const int rec = table.AppendRecord();
    const std::string values[] = {std::to_string(r.code),   r.name,         r.type, std::to_string(r.colour),
                                  std::to_string(r.symbol), r.kindClass, std::to_string(r.reserve)};
    for (int f = 0; f < 7; ++f) table.SetText(rec, f, values[f]);
  }
  table.Save(path);
}

// The kinds of the sample block VRANOV.BLK, with the colours and symbols
// its elements carry.
const std::vector<KindRow> kSampleKinds = {
    {"L", 1, "hranice oddělení", 4, 0, "hranice", 0},
    {"L", 2, "hranice porostu", 6, 0, "hranice", 0},
    {"L", 31, "cesta", 8, 2012, "komunikace", 0},
    {"L", 41, "vodní tok", 9, 0, "vodstvo", 0},
    {"P", 100, "oddělení", 4, 0, "plochy", 0},
    {"P", 110, "porost", 3, 0, "plochy", 0},
    {"B", 1, "hraniční znak", 2, 1001, "body", 0},
    {"B", 5, "myslivecké zařízení", 2, 1005, "body", 0},
};

// A small table of every type: points, lines, areas, one kind of another
// type and one without a type, a name that differs only in case from
// another type's kind.
const std::vector<KindRow> kMixedKinds = {
    {"B", 5, "Hraniční kámen", 2, 1005, "body", 1},
    {"L", 1, "hranice oddělení", 4, 0, "hranice", 0},
    {"L", 2, "Hranice porostu", 6, 0, "hranice", 0},
    {"L", 2, "hranice porostu 2", 7, 0, "hranice", 0},
    {"P", 110, "porost", 3, 0, "plochy", 0},
    {"X", 7, "zvláštní", 1, 0, "jiné", 0},
    {"", 8, "bez typu", 1, 0, "", 0},
};

class MavelKindsTest : public ExchangeTest {
 protected:
  Owned<TMavelDruhy> Loaded(const std::vector<KindRow>& rows, const std::string& name = "kinds") {
    const std::string folder = Folder(name);
    WriteKindTable(folder, rows);
    Owned<TMavelDruhy> kinds(new TMavelDruhy());
    kinds->SetDBFPath(folder);
    return kinds;
  }
  static std::vector<std::string> NamesOf(TEntity* list) {
    std::vector<std::string> names;
    for (TElement* c : list->Children()) names.push_back(c->GetName());
    return names;
  }
};

TEST_F(MavelKindsTest, RowsLandInTheListOfTheirType) {
  Owned<TMavelDruhy> kinds = Loaded(kMixedKinds);
  EXPECT_TRUE(services.ui.shown.empty());
  using Names = std::vector<std::string>;
  EXPECT_EQ(NamesOf(kinds->GetB()), Names({"Hraniční kámen"}));
  EXPECT_EQ(NamesOf(kinds->GetL()), Names({"hranice oddělení", "Hranice porostu", "hranice porostu 2"}));
  EXPECT_EQ(NamesOf(kinds->GetP()), Names({"porost"}));
  // The type lists come as the table first asks for them; the kinds of no
  // point, line or area type sit in the list itself.
  EXPECT_EQ(NamesOf(kinds.get()), Names({"B", "L", "P", "zvláštní", "bez typu"}));
  auto* stone = kinds->GetB()->GetElement(0)->As<TMavelDruh>();
  ASSERT_NE(stone, nullptr);
  struct Case {
    const char* property;
    const char* value;
  } cases[] = {{"Znacka", "1005"}, {"KOD", "5"}, {"Barva", "2"}, {"Typ", "B"}, {"Zaloha", "1"}, {"Trida", "body"}};
  for (const Case& c : cases) EXPECT_EQ(stone->GetPropertyText(c.property), c.value) << c.property;
  auto* other = kinds->FindElementByName("bez typu")->As<TMavelDruh>();
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->Typ, '\0');
}

TEST_F(MavelKindsTest, FindsByCodeAndByName) {
  struct Case {
    const char* command;
    const char* value;
    const char* typeList;  // whose current kind is checked besides the list's
    const char* kindName;  // " " for none
    int code;
  } cases[] = {
      {"FindLDruhKod", "2", "L", "Hranice porostu", 2},  // the first of that code
      {"FindLDruhKod", "1", "L", "hranice oddělení", 1},
      {"FindLDruhKod", "5", "L", " ", 0},  // a point kind only
      {"FindLDruhKod", "999", "L", " ", 0},
      {"FindLDruhName", "HRANICE ODDĚLENÍ", "L", "hranice oddělení", 1},
      {"FindLDruhName", "hranice porostu 2", "L", "hranice porostu 2", 2},
      {"FindLDruhName", "porost", "L", " ", 0},  // an area kind only
      {"FindBDruhKod", "5", "B", "Hraniční kámen", 5},
      {"FindBDruhName", "hraniční KÁMEN", "B", "Hraniční kámen", 5},
      {"FindBDruhKod", "1", "B", " ", 0},
      {"FindBDruhName", "", "B", " ", 0},
  };
  Owned<TMavelDruhy> kinds = Loaded(kMixedKinds);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.value);
    // A kind found before must not survive a search in vain.
    kinds->SetFindLDruhKod(1);
    kinds->SetPropertyText(c.command, c.value);
    EXPECT_EQ(kinds->GetPropertyText("ActualDruhName"), c.kindName);
    EXPECT_EQ(kinds->GetPropertyText("ActualDruhKod"), std::to_string(c.code));
    auto* list = GetObjectPropByName(kinds.get(), c.typeList)->As<TMavelDruhCollection>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetActualDruhName(), c.kindName);
    EXPECT_EQ(list->GetActualDruh(), kinds->GetActualDruh());
  }
}

TEST_F(MavelKindsTest, ListSearchesOnlyThroughItsTypeLists) {
  Owned<TMavelDruhy> kinds = Loaded(kMixedKinds);
  kinds->SetFindLDruhKod(1);
  struct Case {
    const char* command;
    const char* value;
  } cases[] = {{"FindDruhKod", "7"}, {"FindDruhName", "zvláštní"}, {"FindDruhKod", "0"}};
  for (const Case& c : cases) {
    kinds->SetPropertyText(c.command, c.value);
    EXPECT_EQ(kinds->GetActualDruhKod(), 1) << c.command << " " << c.value;
  }
  // A plain list does search.
  kinds->GetP()->SetPropertyText("FindDruhName", "POROST");
  EXPECT_EQ(kinds->GetP()->GetActualDruhKod(), 110);
}

TEST_F(MavelKindsTest, NoCurrentKindIsABlankAndZero) {
  Owned<TMavelDruhy> empty(new TMavelDruhy());
  Owned<TMavelDruhy> reloaded = Loaded(kMixedKinds);
  reloaded->SetFindLDruhKod(1);
  reloaded->GetB()->SetFindDruhKod(5);
  WriteKindTable(Folder("other"), kSampleKinds);
  reloaded->SetDBFPath(Folder("other"));
  for (TMavelDruhCollection* list : {static_cast<TMavelDruhCollection*>(empty.get()), empty->GetL(),
                                     static_cast<TMavelDruhCollection*>(reloaded.get()), reloaded->GetL(),
                                     reloaded->GetB()}) {
    EXPECT_EQ(list->GetPropertyText("ActualDruhName"), " ");
    EXPECT_EQ(list->GetPropertyText("ActualDruhKod"), "0");
    EXPECT_EQ(list->GetActualDruh(), nullptr);
  }
  EXPECT_EQ(reloaded->GetL()->GetCount(), 4);
}

// The kinds are replaced only by a table read whole: a missing or damaged
// table is reported once, naming the file, and the kinds stay.
TEST_F(MavelKindsTest, AMissingOrDamagedTableKeepsTheKinds) {
  struct Case {
    const char* what;
    std::string contents;  // empty: no file
    const char* message;
  } cases[] = {
      {"missing", "", "asi neexistuje... nelze načíst druhy z Mavelu"},
      {"no header", "\x03", "poškozená"},
      {"cut short", std::string(32, '\0').replace(0, 1, "\x03").replace(8, 2, "\x61\x00", 2), "poškozená"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    services.ui.Clear();
    Owned<TMavelDruhy> kinds = Loaded(kMixedKinds, std::string("good-") + c.what);
    kinds->SetFindLDruhKod(2);
    const std::string folder = Folder(std::string("bad-") + c.what);
    fs::create_directories(folder);
    if (!c.contents.empty()) ReplaceFileContents(folder + "/znacky.dbf", c.contents);
    kinds->SetDBFPath(folder);
    ASSERT_EQ(services.ui.shown.size(), 1u);
    const std::string text = services.ui.shown.front().text;
    EXPECT_NE(text.find(folder), std::string::npos) << text;
    EXPECT_NE(text.find("znacky.dbf"), std::string::npos) << text;
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
    EXPECT_EQ(kinds->GetDBFPath(), folder);
    EXPECT_EQ(kinds->GetL()->GetCount(), 3);
    EXPECT_EQ(kinds->GetActualDruhName(), "Hranice porostu");
  }
}

// Read from an object file, the list keeps the kinds the file holds and
// only stores the folder: the table there is not read.
TEST_F(MavelKindsTest, AnObjectFileKeepsItsKindsAndOnlyStoresThePath) {
  Owned<TMavelDruhy> kinds = Loaded(kMixedKinds, "saved");
  kinds->SetName("Znacky_DBF");
  kinds->SetFindBDruhKod(5);
  const std::string file = Folder("kinds.fnr");
  {
    Owned<TSave> save(new TSave());
    save->FileName = file;
    save->SetInput(kinds.get());
    save->DoIt();
  }
  // The table changes after the save; the file's kinds must win.
  WriteKindTable(Folder("saved"), kSampleKinds);
  Owned<TLoad> load(new TLoad());
  load->FileName = file;
  ASSERT_NO_THROW(load->DoIt());
  Owned<TElement> root(load->GetOutput());
  load->SetOutput(nullptr);
  auto* back = root ? root->As<TMavelDruhy>() : nullptr;
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(services.ui.shown.empty());
  EXPECT_EQ(back->GetName(), "Znacky_DBF");
  EXPECT_EQ(back->GetDBFPath(), Folder("saved"));
  EXPECT_EQ(NamesOf(back->GetL()), NamesOf(kinds->GetL()));
  EXPECT_EQ(NamesOf(back), NamesOf(kinds.get()));
  EXPECT_EQ(back->GetActualDruhName(), "Hraniční kámen");
  EXPECT_EQ(back->GetB()->GetActualDruhKod(), 5);
  auto* road = back->GetL()->GetElement(1)->As<TMavelDruh>();
  ASSERT_NE(road, nullptr);
  EXPECT_EQ(road->Barva, 6);
  EXPECT_EQ(road->Typ, 'L');
  EXPECT_EQ(road->Trida, "hranice");
}

// The kind table shipped in data/QAR names every kind the sample block's
// elements carry. With SULKA_WRITE_SAMPLE set the test writes it anew.
TEST_F(MavelKindsTest, TheShippedTableNamesTheSampleBlocksKinds) {
  const std::string folder = Folder("QAR");
  WriteKindTable(folder, kSampleKinds);
  const std::string shipped = (kData / "QAR").string();
  if (std::getenv("SULKA_WRITE_SAMPLE")) fs::copy_file(folder + "/znacky.dbf", shipped + "/znacky.dbf",
                                                      fs::copy_options::overwrite_existing);
  std::string written, kept;
  ASSERT_TRUE(ReadFileBytes(folder + "/znacky.dbf", written));
  ASSERT_TRUE(ReadFileBytes(shipped + "/znacky.dbf", kept));
  EXPECT_TRUE(written == kept) << "the shipped table differs from the one written";

  Owned<TMavelDruhy> kinds(new TMavelDruhy());
  kinds->SetDBFPath(shipped);
  const std::string dir = Folder("VRANOV.BLK");
  fs::copy(kData / "samples/VRANOV.BLK", dir);
  Owned<TMaveLBlokReader> reader(new TMaveLBlokReader());
  reader->SetBlockName(dir);
  std::set<std::pair<char, int>> used;
  for (TElement* layer : {static_cast<TElement*>(reader->ReadPoints()), static_cast<TElement*>(reader->ReadLines()),
                          static_cast<TElement*>(reader->ReadAreas())}) {
    Owned<TElement> owned(layer);
    for (TElement* e : layer->AsEntity()->Children())
      if (auto* m = e->As<TMaveLElement>()) used.insert({m->GetObjectType(), m->Druh});
  }
  ASSERT_FALSE(used.empty());
  for (auto [type, code] : used) {
    SCOPED_TRACE(std::string(1, type) + std::to_string(code));
    TMavelDruhCollection* list = type == 'B' ? kinds->GetB() : type == 'L' ? kinds->GetL() : kinds->GetP();
    list->SetFindDruhKod(code);
    EXPECT_NE(list->GetActualDruh(), nullptr);
  }
}

}  // namespace
}  // namespace sulka::testing
