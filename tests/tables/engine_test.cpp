// The engine's contract, run over each back end.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <algorithm>
#include <fstream>

#include <fmt/format.h>

#include "core/base/fileio.h"
#include "engine_fixture.h"
#include "tables/errors.h"
#include "tables/field.h"
#include "tables/query.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

// The expected values are those MakeCodes computes for i = 2: key 2 * 10 = 20, price 2 + 0.25,
// PLATI false because 2 is even, month 1 + 2 and day 1 + 2. Reading through a second table object
// after the first is closed takes them from storage.
TEST_P(EngineTest, WrittenRowsReadBackWithTheirTypesAfterReopening) {
  MakeCodes("CENIK", 3)->Close();
  auto t = NewTable("CENIK");
  t->Open();
  ASSERT_EQ(t->RecordCount(), 3);
  t->First();
  t->Next();
  // Field names are matched without regard to letter case: "kod" and "Nazev" find KOD and NAZEV.
  EXPECT_EQ(t->FieldByName("kod").AsInteger(), 20);
  EXPECT_EQ(t->FieldByName("Nazev").AsString(), "řádek 2");
  EXPECT_DOUBLE_EQ(t->FieldByName("CENA").AsFloat(), 2.25);
  EXPECT_FALSE(t->FieldByName("PLATI").AsBoolean());
  EXPECT_EQ(t->FieldByName("DATUM").AsDate(), (TableDate{2002, 3, 3}));
  EXPECT_EQ(t->FieldByName("KOD").AsString(), "20");
  // The two look-ups differ on an unknown name: FindField answers null, FieldByName throws.
  EXPECT_EQ(t->FindField("CHYBI"), nullptr);
  EXPECT_THROW(t->FieldByName("CHYBI"), EDatabaseError);
}

TEST_P(EngineTest, CzechTextsKeepEveryDiacriticThroughTheFile) {
  auto t = MakeCodes("TEXTY", 0);
  const std::string texts[] = {"Příliš žluťoučký kůň", "úpěl ďábelské ódy", "ŽŠČŘĎŤŇÚŮÉÍÓÁÝ"};
  int kod = 1;
  for (const std::string& s : texts) {
    t->Append();
    t->FieldByName("KOD").SetAsInteger(kod++);
    t->FieldByName("NAZEV").SetAsString(s);
    t->Post();
  }
  // Closing and opening again makes the texts come from the file. Open leaves the cursor on the
  // first row, so the loop below starts without First, and the rows come back in the order of
  // their keys 1, 2, 3.
  t->Close();
  t->Open();
  for (const std::string& s : texts) {
    EXPECT_EQ(t->FieldByName("NAZEV").AsString(), s);
    t->Next();
  }
}

// The length is checked when the value is set, before any Post. The letter ž takes two bytes in
// UTF-8, so the accepted text is 40 bytes long: a limit of 20 counted in bytes would refuse it.
TEST_P(EngineTest, TooLongTextIsRefusedAndTheRowStaysAsItWas) {
  auto t = MakeCodes("DLOUHE", 1);
  t->First();
  t->Edit();
  // 20 letters fit; 21 do not, counted as letters of the code page.
  t->FieldByName("NAZEV").SetAsString("žžžžžžžžžžžžžžžžžžžž");
  EXPECT_THROW(t->FieldByName("NAZEV").SetAsString("žžžžžžžžžžžžžžžžžžžžž"), EFieldValueError);
  // Cancel also drops the 20-letter text that was accepted, so the reopened table still holds what
  // MakeCodes wrote.
  t->Cancel();
  t->Close();
  t->Open();
  EXPECT_EQ(t->FieldByName("NAZEV").AsString(), "řádek 1");
}

TEST_P(EngineTest, EmptyTableLeavesNoRowsAndTakesNewOnes) {
  auto t = MakeCodes("PRAZDNA", 4);
  // The table is emptied while it is open, and the same object must show that at once: no rows and
  // the cursor at the end. The second look, after reopening, checks the stored table.
  t->EmptyTable();
  EXPECT_EQ(t->RecordCount(), 0);
  EXPECT_TRUE(t->Eof());
  t->Close();
  t->Open();
  EXPECT_TRUE(t->IsEmpty());
  t->Append();
  // A row is posted with its key alone; the other columns are left unset.
  t->FieldByName("KOD").SetAsInteger(5);
  t->Post();
  t->Close();
  t->Open();
  EXPECT_EQ(t->RecordCount(), 1);
}

TEST_P(EngineTest, KeySearchExactAndNearestAndRanges) {
  auto t = MakeCodes("KLICE", 10);  // keys 10, 20 ... 100
  t->SetIndexFieldNames("KOD");
  EXPECT_TRUE(t->FindKey({int64_t(40)}));
  EXPECT_EQ(t->FieldByName("NAZEV").AsString(), "řádek 4");
  // A failed exact search must leave the cursor where it was, here on key 40, so the row number is
  // noted before looking for the absent 45.
  const int before = t->RecNo();
  EXPECT_FALSE(t->FindKey({int64_t(45)}));
  EXPECT_EQ(t->RecNo(), before);
  struct Nearest {
    int64_t key, found;
  } nearest[] = {{45, 50}, {0, 10}, {100, 100}, {1000, 100}};
  for (const Nearest& n : nearest) {
    t->FindNearest({n.key});
    EXPECT_EQ(t->FieldByName("KOD").AsInteger(), n.found) << n.key;
  }
  EXPECT_TRUE(t->FindKeyText({"70"}));
  // Neither bound has to exist as a key, and an existing one is included: 25 to 60 holds 30, 40,
  // 50 and 60. Setting the range also places the cursor on its first row, which is why 30 is read
  // without First.
  t->SetRangeText({"25"}, {"60"});
  EXPECT_EQ(t->RecordCount(), 4);
  EXPECT_EQ(t->FieldByName("KOD").AsInteger(), 30);
  t->Last();
  EXPECT_EQ(t->FieldByName("KOD").AsInteger(), 60);
  EXPECT_FALSE(t->FindKey({int64_t(70)}));  // outside the range
  t->CancelRange();
  EXPECT_EQ(t->RecordCount(), 10);
}

TEST_P(EngineTest, DetailShowsTheRowsOfTheMastersCurrentRow) {
  auto master = MakeCodes("MASTER", 3);
  auto detail = NewTable("DETAIL");
  const bool dbase = GetParam() == Backend::DBase;
  detail->CreateTable({{"VAZBA", FieldType::Integer, dbase ? 6 : 0}, {"ID", FieldType::Integer, dbase ? 6 : 0},
                       {"POPIS", FieldType::String, 10}},
                      {"VAZBA", "ID"});
  // The index order matters to the link: the master's KOD is matched with VAZBA, the first field
  // of the index, and ID orders the rows below one master row.
  detail->SetIndexFieldNames("VAZBA;ID");
  detail->Open();
  detail->SetMasterSource(master.get());
  detail->SetMasterFields("KOD");
  // Details appended while the master stands on each row take its key.
  master->First();
  int id = 1;
  // The master rows get 1, 2 and 3 details. VAZBA is not set here: Append takes it from the
  // master's current KOD, so the master may move on only after the rows for its present key are
  // posted.
  for (int m = 0; m < 3; ++m) {
    for (int i = 0; i <= m; ++i) {
      detail->Append();
      detail->FieldByName("ID").SetAsInteger(id++);
      detail->Post();
    }
    master->Next();
  }
  const int counts[] = {1, 2, 3};
  master->First();
  for (int m = 0; m < 3; ++m) {
    EXPECT_EQ(detail->RecordCount(), counts[m]) << m;
    // Counting alone would accept three rows of the wrong master, so the link value of each row
    // shown is compared too.
    for (detail->First(); !detail->Eof(); detail->Next())
      EXPECT_EQ(detail->FieldByName("VAZBA").AsInteger(), master->FieldByName("KOD").AsInteger());
    master->Next();
  }
  // A row posted under a master row stays current.
  master->First();
  // The first master row had one detail; this makes two. The new row must be current straight
  // after Post, without a search for it.
  detail->Append();
  detail->FieldByName("ID").SetAsInteger(100);
  detail->Post();
  EXPECT_EQ(detail->FieldByName("ID").AsInteger(), 100);
  EXPECT_EQ(detail->RecordCount(), 2);
  // Without a master the detail shows its whole table: 1 + 2 + 3 rows from the loop and the one
  // just added, 7 in all.
  detail->SetMasterSource(nullptr);
  EXPECT_EQ(detail->RecordCount(), 7);
}

// A detail placed for master rows visited in key order, backwards and by
// jumps shows each time exactly its key's rows: none, one or many, with
// rows of keys no master has before, between and after.
TEST_P(EngineTest, DetailsAndRangesPlacedInAnyOrderShowTheirKeysRows) {
  auto master = MakeCodes("MASTER", 12);
  auto detail = NewTable("DETAIL");
  const bool dbase = GetParam() == Backend::DBase;
  detail->CreateTable({{"VAZBA", FieldType::Integer, dbase ? 6 : 0}, {"ID", FieldType::Integer, dbase ? 6 : 0}},
                      {"VAZBA", "ID"});
  detail->SetIndexFieldNames("VAZBA;ID");
  detail->Open();
  std::map<int, std::vector<int>> expected;
  std::vector<std::pair<int, int>> rows;
  int id = 1;
  // The remainder spreads the group sizes from 0 to 10: key 10 gets 7 rows, key 30 gets 10, key 80
  // gets one and key 110 none. That makes 62 rows with running IDs.
  for (int m = 1; m <= 12; ++m)
    for (int i = 0; i < (m * 7) % 11; ++i) rows.push_back({m * 10, id++});
  // Keys without a master row: 5 lies before the first master, 55 between 50 and 60, 125 and 135
  // after the last. A search that lands one group off would show their rows.
  for (int stray : {5, 125, 135, 55}) rows.push_back({stray, id++});
  // Appended out of key order.
  for (size_t i = 0; i < rows.size(); ++i) {
    // With 62 + 4 = 66 rows, a step of 5 has no common factor with the count, so (i * 5) % 66
    // takes each row exactly once. Changing the number of rows to a multiple of 5 would append
    // some rows twice and leave others out.
    const auto& [vazba, rowId] = rows[(i * 5) % rows.size()];
    detail->Append();
    detail->FieldByName("VAZBA").SetAsInteger(vazba);
    detail->FieldByName("ID").SetAsInteger(rowId);
    detail->Post();
    expected[vazba].push_back(rowId);
  }
  // The index shows the IDs of one key in ascending order, while they were collected in the order
  // of appending; sorting makes the two comparable.
  for (auto& [key, ids] : expected) std::sort(ids.begin(), ids.end());
  detail->SetMasterSource(master.get());
  detail->SetMasterFields("KOD");
  // Twelve steps forward, twelve back, then jumps. The jumps include 6 twice running, a placement
  // on the key the detail already stands on.
  std::vector<int> visits;
  for (int m = 1; m <= 12; ++m) visits.push_back(m);
  for (int m = 12; m >= 1; --m) visits.push_back(m);
  for (int m : {3, 9, 1, 12, 5, 6, 6, 2}) visits.push_back(m);
  for (int m : visits) {
    // The master has no index chosen and was filled in key order, so row m is expected to hold key
    // m * 10; the assertion stops the test if that does not hold.
    master->SetRecNo(m);
    ASSERT_EQ(master->FieldByName("KOD").AsInteger(), m * 10);
    std::vector<int> ids;
    for (detail->First(); !detail->Eof(); detail->Next()) ids.push_back(int(detail->FieldByName("ID").AsInteger()));
    // Looking up 110 adds an empty list to the map. It does no harm below, since an empty list
    // contributes nothing to a range.
    EXPECT_EQ(ids, expected[m * 10]) << "master " << m;
  }
  // Ranges over the same rows moved forward, back, onto nothing and
  // inverted show the rows between their keys.
  detail->SetMasterSource(nullptr);
  // Of the unusual ones, {0, 5} holds just the stray key 5, {31, 39} lies between two keys, {121,
  // 200} holds 125 and 135, and {20, 10} and {60, 50} are inverted and must come out empty.
  const std::pair<int, int> ranges[] = {{0, 5},    {10, 20}, {20, 30}, {30, 30},  {31, 39}, {40, 120},
                                        {121, 200}, {50, 60}, {20, 10}, {10, 10}, {60, 50}, {0, 200}};
  for (auto [from, to] : ranges) {
    // One value is given for an index of two fields, so the bounds apply to VAZBA alone and the
    // rows come with whatever ID they have.
    detail->SetRange({int64_t{from}}, {int64_t{to}});
    std::vector<int> want, ids;
    // The map runs through its keys in ascending order and each list is sorted, so joining the
    // lists gives the order of the index VAZBA;ID.
    for (const auto& [key, keyIds] : expected)
      if (key >= from && key <= to) want.insert(want.end(), keyIds.begin(), keyIds.end());
    for (detail->First(); !detail->Eof(); detail->Next()) ids.push_back(int(detail->FieldByName("ID").AsInteger()));
    EXPECT_EQ(ids, want) << from << ".." << to;
  }
}

// Over two levels of master links, the lowest table shows the rows of its
// masters' current rows after every kind of change up the chain, also when
// read from the top master's scroll handler.
TEST_P(EngineTest, DetailsFollowTheirMastersThroughEveryChange) {
  const bool dbase = GetParam() == Backend::DBase;
  const FieldDefs linked = {{"VAZBA", FieldType::Integer, dbase ? 6 : 0}, {"ID", FieldType::Integer, dbase ? 6 : 0}};
  auto fill = [&](const std::string& name, std::vector<std::pair<int, int>> rows) {
    auto t = NewTable(name);
    t->CreateTable(linked, {"VAZBA", "ID"});
    t->Open();
    for (auto [vazba, id] : rows) {
      t->Append();
      t->FieldByName("VAZBA").SetAsInteger(vazba);
      t->FieldByName("ID").SetAsInteger(id);
      t->Post();
    }
    // The filling table is closed before the views under test are opened on the same file.
    t->Close();
  };
  fill("DIL", {{10, 1}, {10, 2}, {20, 3}, {30, 4}});
  fill("SUB", {{1, 101}, {2, 102}, {3, 103}, {3, 113}, {4, 104}});
  auto master = MakeCodes("HLAVNI", 3);
  master->SetIndexFieldNames("KOD");
  auto detail = NewTable("DIL");
  auto sub = NewTable("SUB");
  // These two are not linked to a master. They stand on the same tables as detail and sub and make
  // the changes that the linked ones have to notice.
  auto detail2 = NewTable("DIL");
  auto sub2 = NewTable("SUB");
  for (Table* t : {detail.get(), sub.get(), detail2.get(), sub2.get()}) {
    t->SetIndexFieldNames("VAZBA;ID");
    t->Open();
  }
  detail->SetMasterSource(master.get());
  detail->SetMasterFields("KOD");
  // The chain is master KOD to detail VAZBA, then detail ID to sub VAZBA. Key 10 leads to details
  // 1 and 2, and detail 1 to sub row 101.
  sub->SetMasterSource(detail.get());
  sub->SetMasterFields("ID");
  // What the lowest table shows: "detail's ID:sub's IDs".
  auto shown = [&] {
    std::string out = detail->IsEmpty() ? "-" : detail->FieldByName("ID").AsString();
    out += ":";
    for (sub->First(); !sub->Eof(); sub->Next()) out += sub->FieldByName("ID").AsString() + " ";
    return out;
  };
  std::string seenOnScroll;
  // The handler reads the sub while the master's move is still being reported, so both levels
  // below must already answer for the new master row by then.
  master->AfterScroll = [&](Dataset&) { seenOnScroll = sub->IsEmpty() ? "-" : sub->FieldByName("ID").AsString(); };
  // One value against an index of two fields finds the first row with that VAZBA: key 4 in SUB
  // finds 104, ahead of 114.
  auto edit = [](Table& t, int key, const char* field, int value) {
    ASSERT_TRUE(t.FindKey({int64_t(key)}));
    t.Edit();
    t.FieldByName(field).SetAsInteger(value);
    t.Post();
  };
  struct Step {
    const char* what;
    std::function<void()> action;
    const char* expected;
    const char* onScroll;  // the sub's first ID the master's handler saw; nullptr: not checked
  };
  // The steps build on each other and cannot be reordered. Once the master's key is posted as 40
  // nothing matches; moving detail 4 from 30 to 40 brings it back with 104 and 114. Relinking 104
  // to detail 3 leaves 114 there, and under master key 20 the sub then lists 103, 104, 113 by ID.
  const Step steps[] = {
      {"opened", [&] { master->First(); }, "1:101 ", "101"},
      {"detail moved", [&] { detail->Next(); }, "2:102 ", nullptr},
      {"master next", [&] { master->Next(); }, "3:103 113 ", "103"},
      {"master prior", [&] { master->Prior(); }, "1:101 ", "101"},
      {"master found by key", [&] { ASSERT_TRUE(master->FindKey({int64_t(30)})); }, "4:104 ", "104"},
      {"master key edited, not posted",
       [&] {
         // Entering the edit state changes nothing below. Setting KOD to 40 does, even before
         // Post: no detail has that link, so both lower tables become empty until Cancel brings
         // back 30.
         master->Edit();
         EXPECT_EQ(shown(), "4:104 ");
         master->FieldByName("KOD").SetAsInteger(40);
       },
       "-:", nullptr},
      {"edit cancelled", [&] { master->Cancel(); }, "4:104 ", nullptr},
      {"sub row added through another table", [&] { sub2->Append(); sub2->FieldByName("VAZBA").SetAsInteger(4); sub2->FieldByName("ID").SetAsInteger(114); sub2->Post(); }, "4:104 114 ", nullptr},
      {"master key posted", [&] { master->Edit(); master->FieldByName("KOD").SetAsInteger(40); master->Post(); }, "-:", nullptr},
      {"detail row moved under it by another table", [&] { edit(*detail2, 30, "VAZBA", 40); }, "4:104 114 ", nullptr},
      {"sub row's link changed by another table", [&] { edit(*sub2, 4, "VAZBA", 3); }, "4:114 ", nullptr},
      {"master range", [&] { master->SetRange({int64_t(20)}, {int64_t(20)}); }, "3:103 104 113 ", "103"},
      {"master range cancelled", [&] { master->CancelRange(); }, "1:101 ", "101"},
      {"master's row deleted", [&] { master->Delete(); }, "3:103 104 113 ", nullptr},
      {"master closed", [&] { master->Close(); }, "-:", nullptr},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // Cleared before the action, so that a handler that does not run cannot pass with the value an
    // earlier step left.
    seenOnScroll.clear();
    step.action();
    EXPECT_EQ(shown(), step.expected);
    if (step.onScroll) {
      EXPECT_EQ(seenOnScroll, step.onScroll);
    }
  }
}

// Tables no other table follows (look-ups) move and write without making
// the chains of masters look again; a detail still follows its master when
// the master's rows change through another table of the master's file.
TEST_P(EngineTest, DetailsFollowMastersChangedThroughLookUpTables) {
  const bool dbase = GetParam() == Backend::DBase;
  {
    auto t = NewTable("DIL2");
    t->CreateTable({{"VAZBA", FieldType::Integer, dbase ? 6 : 0}, {"ID", FieldType::Integer, dbase ? 6 : 0}},
                   {"VAZBA", "ID"});
    t->Open();
    for (auto [vazba, id] : {std::pair{10, 1}, {20, 2}, {20, 3}}) {
      t->Append();
      t->FieldByName("VAZBA").SetAsInteger(vazba);
      t->FieldByName("ID").SetAsInteger(id);
      t->Post();
    }
  }
  auto master = MakeCodes("HLAVNI2", 3);
  master->SetIndexFieldNames("KOD");
  auto masterLookUp = NewTable("HLAVNI2");
  auto detail = NewTable("DIL2");
  // An unlinked view of the details, as masterLookUp is of the master: moving or ranging it must
  // leave the linked detail's rows alone.
  auto detailLookUp = NewTable("DIL2");
  for (Table* t : {masterLookUp.get(), detail.get(), detailLookUp.get()}) {
    t->SetIndexFieldNames(t == masterLookUp.get() ? "KOD" : "VAZBA;ID");
    t->Open();
  }
  detail->SetMasterSource(master.get());
  detail->SetMasterFields("KOD");
  auto shown = [&] {
    std::string out;
    for (detail->First(); !detail->Eof(); detail->Next()) out += detail->FieldByName("ID").AsString() + " ";
    return out;
  };
  struct Step {
    const char* what;
    std::function<void()> action;
    const char* expected;
  };
  // Key 10 has detail 1, key 20 has details 2 and 3. When the master's row 20 becomes 25 through
  // the other table, the master falls back to key 10 and the detail shows 1. Found again as 25 it
  // has no details until row 4 is added for it.
  const Step steps[] = {
      {"opened", [&] { master->First(); }, "1 "},
      {"look-up of the details moved", [&] { detailLookUp->Last(); }, "1 "},
      {"master moved", [&] { master->Next(); }, "2 3 "},
      {"look-up of the details ranged", [&] { detailLookUp->SetRange({int64_t(10)}, {int64_t(10)}); }, "2 3 "},
      {"master's row given another key through its look-up",
       [&] {
         ASSERT_TRUE(masterLookUp->FindKey({int64_t(20)}));
         masterLookUp->Edit();
         masterLookUp->FieldByName("KOD").SetAsInteger(25);
         masterLookUp->Post();
       },
       // A row that moved away under a view leaves the view on its first row.
       "1 "},
      {"master found by the new key", [&] { ASSERT_TRUE(master->FindKey({int64_t(25)})); }, ""},
      {"detail row added through its look-up",
       [&] {
         // The look-up still carries the range 10 to 10 from an earlier step; it is lifted before
         // a row with key 25, outside that range, is added.
         detailLookUp->CancelRange();
         detailLookUp->Append();
         detailLookUp->FieldByName("VAZBA").SetAsInteger(25);
         detailLookUp->FieldByName("ID").SetAsInteger(4);
         detailLookUp->Post();
       },
       "4 "},
      {"master's look-up moved", [&] { masterLookUp->Last(); }, "4 "},
      {"master's row deleted through its look-up",
       [&] {
         ASSERT_TRUE(masterLookUp->FindKey({int64_t(25)}));
         masterLookUp->Delete();
       },
       nullptr},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.action();
    if (step.expected) {
      EXPECT_EQ(shown(), step.expected);
    } else {
      // The master stands on a neighbour of the deleted row.
      const int64_t code = master->FieldByName("KOD").AsInteger();
      // Which neighbour the master takes is left open, so the answer is worked out from its key:
      // 10 still has detail 1, and 30 has none.
      EXPECT_EQ(shown(), code == 10 ? "1 " : "");
    }
  }
}

TEST_P(EngineTest, DuplicatePrimaryKeyIsRefused) {
  // dBASE files hold no primary index.
  if (GetParam() == Backend::DBase) GTEST_SKIP();
  auto t = MakeCodes("DUPL", 2);
  t->Append();
  t->FieldByName("KOD").SetAsInteger(10);
  EXPECT_THROW(t->Post(), EDatabaseError);
  // The refused row is still being inserted after the exception; Cancel gives it up before the
  // rows are counted.
  t->Cancel();
  EXPECT_EQ(t->RecordCount(), 2);
}

TEST_P(EngineTest, EditAndDeleteReachTheFile) {
  auto t = MakeCodes("ZMENY", 3);
  t->SetIndexFieldNames("KOD");
  ASSERT_TRUE(t->FindKey({int64_t(20)}));
  t->Edit();
  t->FieldByName("NAZEV").SetAsString("změněno");
  t->Post();
  ASSERT_TRUE(t->FindKey({int64_t(10)}));
  t->Delete();
  t->Close();
  // A fresh table object opened after the first is closed reads what was stored. With 10 deleted,
  // the edited row 20 is the first one, so it is current right after Open.
  auto again = NewTable("ZMENY");
  again->Open();
  ASSERT_EQ(again->RecordCount(), 2);
  EXPECT_EQ(again->FieldByName("KOD").AsInteger(), 20);
  EXPECT_EQ(again->FieldByName("NAZEV").AsString(), "změněno");
}

TEST_P(EngineTest, TwoTableObjectsOfOneFileSeeEachOthersRows) {
  auto a = MakeCodes("SDILENA", 1);
  auto b = NewTable("SDILENA");
  b->Open();
  a->Append();
  a->FieldByName("KOD").SetAsInteger(99);
  a->Post();
  // The second object was opened before the row was posted and is not refreshed or reopened; its
  // count must still include the row.
  EXPECT_EQ(b->RecordCount(), 2);
}

// The row one table just posted, or is editing, may be deleted through
// another table of the file; the first one then neither reads nor writes
// the freed row.
TEST_P(EngineTest, ARowDeletedThroughAnotherTableIsNotFollowed) {
  auto a = MakeCodes("ODEBRANA", 2);
  auto b = NewTable("ODEBRANA");
  b->SetIndexFieldNames("KOD");
  b->Open();
  a->Append();
  a->FieldByName("KOD").SetAsInteger(99);
  a->Post();
  ASSERT_TRUE(b->FindKey({int64_t(99)}));
  b->Delete();
  // The first table had just posted 99 and was standing on it. It must now read another row, not
  // the remembered values of the deleted one.
  EXPECT_NE(a->FieldByName("KOD").AsInteger(), 99);
  EXPECT_EQ(a->RecordCount(), 2);
  a->First();
  a->Edit();
  a->FieldByName("NAZEV").SetAsString("upraveno");
  // Both tables have key 10 as their first row, so this removes the very row being edited. The
  // edit then has nothing to write to and Post is refused; after Cancel only key 20 is left.
  b->First();
  b->Delete();
  EXPECT_THROW(a->Post(), EDatabaseError);
  a->Cancel();
  EXPECT_EQ(a->RecordCount(), 1);
  EXPECT_EQ(a->FieldByName("KOD").AsInteger(), 20);
}

TEST_P(EngineTest, RollbackRestoresTheTable) {
  auto t = MakeCodes("TRANS", 2);
  db_->StartTransaction();
  EXPECT_TRUE(db_->InTransaction());
  t->Append();
  t->FieldByName("KOD").SetAsInteger(77);
  t->Post();
  t->First();
  t->Delete();
  db_->Rollback();
  EXPECT_FALSE(db_->InTransaction());
  EXPECT_EQ(t->RecordCount(), 2);
  // Rollback has closed the first transaction, so another can begin on the same connection. Its
  // row is looked for after reopening: two original rows and key 78 make 3.
  db_->StartTransaction();
  t->Append();
  t->FieldByName("KOD").SetAsInteger(78);
  t->Post();
  db_->Commit();
  t->Close();
  t->Open();
  EXPECT_EQ(t->RecordCount(), 3);
}

TEST_P(EngineTest, StateGuardPutsRangeAndPositionBack) {
  auto t = MakeCodes("GUARD", 5);
  t->SetIndexFieldNames("KOD");
  t->FindKey({int64_t(20)});
  {
    // The guard works by scope: it is made before the range and the move to the last row, and its
    // destructor at the closing brace undoes both. The cursor then stands on 20 again rather than
    // on 50.
    DatasetStateGuard guard(*t);
    t->SetRangeText({"40"}, {"50"});
    t->Last();
  }
  EXPECT_FALSE(t->HasRange());
  EXPECT_EQ(t->RecordCount(), 5);
  EXPECT_EQ(t->FieldByName("KOD").AsInteger(), 20);
}

TEST_P(EngineTest, QueriesCountSelectDistinctAndChangeRows) {
  MakeCodes("DOTAZ", 4)->Close();
  Query q;
  q.SetDatabaseName("TESTDB");
  // The file-based back ends are queried by file name, and the quotes keep the dot before the
  // extension inside the name. SQLite takes the plain table name.
  const std::string table = GetParam() == Backend::Sqlite ? "DOTAZ" : "\"" + TableName("DOTAZ") + "\"";
  q.SetSQLText("select count(*) from " + table + " where KOD > :od");
  q.SetParam("od", int64_t(15));
  q.Open();
  // Keys 20, 30 and 40 lie above 15. The count is read by position, so the test does not depend on
  // how a back end names that column.
  EXPECT_EQ(q.FieldAt(0).AsInteger(), 3);
  q.Close();
  q.SetSQLText("select distinct PLATI from " + table + " order by PLATI");
  q.Open();
  EXPECT_EQ(q.RecordCount(), 2);
  q.Close();
  q.ClearParams();
  q.SetSQLText("update " + table + " set NAZEV = :n where KOD = :k");
  // The quote and the semicolon travel as a parameter value, not as SQL text; the last line of the
  // test reads the same text back.
  q.SetParam("n", std::string("O'Brien; drop"));
  q.SetParam("k", int64_t(20));
  q.ExecSQL();
  EXPECT_EQ(q.RowsAffected(), 1);
  q.ClearParams();
  q.SetSQLText("delete from " + table + " where KOD >= 30");
  q.ExecSQL();
  q.SetSQLText("insert into " + table + " (KOD, NAZEV) values (:k, :n)");
  q.SetParam("k", int64_t(5));
  q.SetParam("n", std::string("nový"));
  q.ExecSQL();
  auto t = NewTable("DOTAZ");
  t->SetIndexFieldNames("KOD");
  t->Open();
  // From 10, 20, 30 and 40 the delete took 30 and 40, and the insert added 5. In key order the
  // rows are 5, 10, 20, so two steps lead to the row that was updated.
  ASSERT_EQ(t->RecordCount(), 3);
  EXPECT_EQ(t->FieldByName("NAZEV").AsString(), "nový");
  t->Next();
  t->Next();
  EXPECT_EQ(t->FieldByName("NAZEV").AsString(), "O'Brien; drop");
}

// After a delete the cursor stands on the row that followed the deleted
// one in the view (the new last row, at the end, when the last one went;
// at the end of an empty view when none is left).
TEST_P(EngineTest, DeleteLeavesTheCursorOnTheNextRowOfTheView) {
  struct Case {
    const char* what;
    int rows;                      // keys 10, 20 ...
    std::pair<int, int> range;     // of keys; {0, 0} for none
    int64_t deleted;
    int64_t current;               // 0: none (an empty view)
    bool eof;
    std::vector<int64_t> left;     // in the view
  };
  const Case cases[] = {
      {"the first row", 5, {0, 0}, 10, 20, false, {20, 30, 40, 50}},
      {"a middle row", 5, {0, 0}, 30, 40, false, {10, 20, 40, 50}},
      {"the last row", 5, {0, 0}, 50, 40, true, {10, 20, 30, 40}},
      {"the only row", 1, {0, 0}, 10, 0, true, {}},
      {"the first row of a range", 8, {25, 60}, 30, 40, false, {40, 50, 60}},
      {"the last row of a range", 8, {25, 60}, 60, 50, true, {30, 40, 50}},
      {"the only row of a range", 8, {25, 35}, 30, 0, true, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto t = MakeCodes(fmt::format("SMAZ{}", n++), c.rows);
    t->SetIndexFieldNames("KOD");
    // A lower bound of 0 stands for no range, so a case cannot use a range that starts at key 0.
    if (c.range.first) t->SetRange({int64_t(c.range.first)}, {int64_t(c.range.second)});
    ASSERT_TRUE(t->FindKey({c.deleted}));
    t->Delete();
    // Position and end are checked before the walk below, which moves the cursor. In the range 25
    // to 60, deleting 60 must leave 50 current at the end, although 70 follows in the table.
    EXPECT_EQ(t->Eof(), c.eof);
    if (c.current) EXPECT_EQ(t->FieldByName("KOD").AsInteger(), c.current);
    else EXPECT_EQ(t->RecordCount(), 0);
    std::vector<int64_t> left;
    for (t->First(); !t->Eof(); t->Next()) left.push_back(t->FieldByName("KOD").AsInteger());
    EXPECT_EQ(left, c.left);
  }
}

// The usual loop over a table that deletes the rows it does not want as it
// goes sees every row once: here every other one goes, in a table, in a
// range and under a master row.
TEST_P(EngineTest, ALoopDeletingAsItGoesDeletesExactlyTheRowsItChose) {
  // Chosen by place, not by value: a row seen twice or skipped shows.
  auto loop = [](Table& t) {
    bool drop = false;
    for (t.First(); !t.Eof(); drop = !drop) {
      // Delete already puts the cursor on the following row, so calling Next as well would skip
      // one. With keys 10 to 90, 10 is kept, 20 goes and 30 becomes current, and so on. Deleting
      // the last row sets the end, which stops the loop.
      if (drop) t.Delete();
      else t.Next();
    }
  };
  auto keys = [](Table& t) {
    std::vector<int64_t> out;
    for (t.First(); !t.Eof(); t.Next()) out.push_back(t.FieldByName("KOD").AsInteger());
    return out;
  };
  {
    auto t = MakeCodes("SUDE", 9);
    t->SetIndexFieldNames("KOD");
    loop(*t);
    EXPECT_EQ(keys(*t), (std::vector<int64_t>{10, 30, 50, 70, 90}));
  }
  {
    auto t = MakeCodes("ROZSAH", 10);
    t->SetIndexFieldNames("KOD");
    t->SetRange({int64_t(25)}, {int64_t(80)});
    loop(*t);
    // The range covers 30 to 80, of which 40, 60 and 80 go. Lifting it shows that the rows
    // outside, 10, 20, 90 and 100, were not touched.
    t->CancelRange();
    EXPECT_EQ(keys(*t), (std::vector<int64_t>{10, 20, 30, 50, 70, 90, 100}));
  }
  {
    auto master = MakeCodes("PAN", 2);
    auto detail = NewTable("DETAILY");
    const bool dbase = GetParam() == Backend::DBase;
    detail->CreateTable({{"VAZBA", FieldType::Integer, dbase ? 6 : 0}, {"KOD", FieldType::Integer, dbase ? 6 : 0}},
                        {"VAZBA", "KOD"});
    detail->SetIndexFieldNames("VAZBA;KOD");
    detail->Open();
    for (int m : {10, 20})
      for (int k = 1; k <= 6; ++k) {
        detail->Append();
        detail->FieldByName("VAZBA").SetAsInteger(m);
        detail->FieldByName("KOD").SetAsInteger(k * 10);
        detail->Post();
      }
    // The link is set after filling, so the rows above name their VAZBA themselves. Both masters
    // get the same KOD values, and a delete that strayed to the other master would show in the
    // last check.
    detail->SetMasterSource(master.get());
    detail->SetMasterFields("KOD");
    master->First();
    loop(*detail);
    EXPECT_EQ(keys(*detail), (std::vector<int64_t>{10, 30, 50}));
    master->Next();
    EXPECT_EQ(keys(*detail), (std::vector<int64_t>{10, 20, 30, 40, 50, 60}));
  }
}

// Runs the tests above once per back end, with BackendName supplying the readable suffix. A test
// gets its own fixture object and so its own folder, which lets several tests use the same table
// names.
INSTANTIATE_TEST_SUITE_P(Backends, EngineTest, ::testing::Values(Backend::Paradox, Backend::DBase, Backend::Sqlite),
                         BackendName);

}  // namespace
}  // namespace sulka
