// The sorted rows of every open table of a file follow each posted row,
// edit, delete, cancel and rollback exactly as if the table had just been
// opened and sorted whole.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <algorithm>
#include <vector>

#include "engine_fixture.h"
#include "tables/field.h"

namespace sulka {
namespace {

std::vector<int64_t> Listing(Table& t) {
  std::vector<int64_t> out;
  for (t.First(); !t.Eof(); t.Next()) out.push_back(t.FieldByName("KOD").AsInteger());
  return out;
}

struct Row {
  int64_t kod;
  std::string nazev;
  double cena;
  int fileOrder;
};

std::vector<Row> Rows(Table& t) {
  std::vector<Row> out;
  for (t.First(); !t.Eof(); t.Next())
    out.push_back({t.FieldByName("KOD").AsInteger(), t.FieldByName("NAZEV").AsString(), t.FieldByName("CENA").AsFloat(),
                   t.PhysicalRecNo()});
  return out;
}

// The rows that pass, sorted by the key and then in file order.
template <class Key>
std::vector<int64_t> Expected(std::vector<Row> rows, Key key, std::function<bool(const Row&)> pass) {
  std::erase_if(rows, [&](const Row& r) { return !pass(r); });
  std::sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
    return std::tuple(key(a), a.fileOrder) < std::tuple(key(b), b.fileOrder);
  });
  std::vector<int64_t> out;
  for (const Row& r : rows) out.push_back(r.kod);
  return out;
}

TEST_P(EngineTest, SortedRowsFollowEveryChangeAsIfSortedWhole) {
  auto prices = MakeCodes("CENY", 3);  // prices 1.25, 2.25, 3.25
  prices->SetIndexFieldNames("KOD");
  ASSERT_TRUE(prices->FindKey({int64_t(20)}));
  auto w = MakeCodes("POHYB", 0);  // in key order, writes the rows
  w->SetIndexFieldNames("KOD");
  // Each view's settings, applied to it and to a fresh table, and the rows
  // it should show worked out from all the rows.
  struct ViewSetup {
    const char* name;
    std::function<void(Table&)> apply;
    std::function<std::vector<int64_t>(const std::vector<Row>&)> expected;
  };
  auto all = [](const Row&) { return true; };
  auto price = [](const Row& r) { return r.cena; };
  const std::vector<ViewSetup> setups = {
      {"by price", [](Table& t) { t.SetIndexFieldNames("CENA"); },
       [&](const std::vector<Row>& rows) { return Expected(rows, price, all); }},
      {"by price and name", [](Table& t) { t.SetIndexFieldNames("CENA;NAZEV"); },
       [&](const std::vector<Row>& rows) {
         return Expected(rows, [](const Row& r) { return std::tuple(r.cena, r.nazev); }, all);
       }},
      {"price range",
       [](Table& t) {
         t.SetIndexFieldNames("CENA");
         t.SetRange({2.0}, {3.0});
       },
       [&](const std::vector<Row>& rows) {
         return Expected(rows, price, [](const Row& r) { return r.cena >= 2.0 && r.cena <= 3.0; });
       }},
      {"detail of a price",
       [&](Table& t) {
         t.SetIndexFieldNames("CENA");
         t.SetMasterSource(prices.get());
         t.SetMasterFields("CENA");
       },
       [&](const std::vector<Row>& rows) {
         // A rollback reads the master again too, and it may stand elsewhere.
         const double shown = prices->FieldByName("CENA").AsFloat();
         return Expected(rows, price, [shown](const Row& r) { return r.cena == shown; });
       }},
  };
  std::vector<std::unique_ptr<Table>> views;
  for (const ViewSetup& s : setups) {
    views.push_back(NewTable("POHYB"));
    views.back()->Open();
    s.apply(*views.back());
  }
  Table& range = *views[2];

  auto append = [&](int64_t kod, double cena) {
    w->Append();
    w->FieldByName("KOD").SetAsInteger(kod);
    w->FieldByName("NAZEV").SetAsString("n" + std::to_string(kod));
    w->FieldByName("CENA").SetAsFloat(cena);
    w->Post();
  };
  auto edit = [&](int64_t kod, const char* field, const std::string& text) {
    ASSERT_TRUE(w->FindKey({kod}));
    w->Edit();
    w->FieldByName(field).SetAsString(text);
    w->Post();
  };
  struct Step {
    const char* what;
    std::function<void()> run;
  };
  const std::vector<Step> steps = {
      {"append 50", [&] { append(50, 2.25); }},
      {"append 10", [&] { append(10, 1.25); }},
      {"append 40 equal to 50", [&] { append(40, 2.25); }},
      {"append 30", [&] { append(30, 3.25); }},
      {"append 20 equal to 50", [&] { append(20, 2.25); }},
      {"price of 10 joins equal prices at its file place", [&] { edit(10, "CENA", "2.25"); }},
      {"name of 40 moves it only where names sort", [&] { edit(40, "NAZEV", "a"); }},
      {"price of 50 moves it up", [&] { edit(50, "CENA", "3.25"); }},
      {"key 20 becomes 25", [&] { edit(20, "KOD", "25"); }},
      {"delete 40", [&] {
         ASSERT_TRUE(w->FindKey({int64_t(40)}));
         w->Delete();
       }},
      {"a range's table moves its row out of the range", [&] {
         range.First();
         range.Edit();
         range.FieldByName("CENA").SetAsFloat(1.25);
         range.Post();
       }},
      {"cancelled edit", [&] {
         ASSERT_TRUE(w->FindKey({int64_t(30)}));
         w->Edit();
         w->FieldByName("CENA").SetAsFloat(0.5);
         w->Cancel();
       }},
      {"cancelled insert", [&] {
         w->Append();
         w->FieldByName("KOD").SetAsInteger(60);
         w->Cancel();
       }},
      {"rolled back append, edit and delete", [&] {
         db_->StartTransaction();
         append(70, 1.25);
         edit(30, "CENA", "2.25");
         ASSERT_TRUE(w->FindKey({int64_t(25)}));
         w->Delete();
         db_->Rollback();
       }},
      {"append after the rollback", [&] { append(80, 2.25); }},
      {"committed append and edit", [&] {
         db_->StartTransaction();
         append(90, 2.25);
         edit(80, "CENA", "1.25");
         db_->Commit();
       }},
  };
  for (const Step& step : steps) {
    step.run();
    const std::vector<Row> rows = Rows(*w);
    for (size_t i = 0; i < setups.size(); ++i) {
      const std::vector<int64_t> expected = setups[i].expected(rows);
      EXPECT_EQ(Listing(*views[i]), expected) << step.what << " / " << setups[i].name;
      // A table opened now takes the rows sorted by one kept up to date.
      auto fresh = NewTable("POHYB");
      fresh->Open();
      setups[i].apply(*fresh);
      EXPECT_EQ(Listing(*fresh), expected) << step.what << " / fresh " << setups[i].name;
    }
    auto byKey = NewTable("POHYB");
    byKey->SetIndexFieldNames("KOD");
    byKey->Open();
    EXPECT_EQ(Listing(*w), Listing(*byKey)) << step.what;
  }
  EXPECT_EQ(Listing(*w), (std::vector<int64_t>{10, 25, 30, 50, 80, 90}));
}

// Rows appended inside a transaction in every order of their keys: a keyed
// Paradox table puts them in key order at the commit, which changes the file
// order that equal sort values keep. The views open over the table, sorted
// before the appends, show the rows as a table opened and sorted now does.
TEST_P(EngineTest, ViewsSortedBeforeRowsTakeTheirKeyOrderAtACommitMatchAFullSort) {
  auto w = MakeCodes("ZASOBA", 4);  // keys 10 to 40
  auto prices = MakeCodes("CENIK", 3);
  prices->SetIndexFieldNames("CENA");
  ASSERT_TRUE(prices->FindKey({2.25}));
  struct ViewSetup {
    const char* name;
    std::function<void(Table&)> apply;
    std::function<bool(const Row&)> pass;
  };
  const std::vector<ViewSetup> setups = {
      {"by price", [](Table& t) { t.SetIndexFieldNames("CENA"); }, [](const Row&) { return true; }},
      // The key among the sort fields: no two rows sort alike.
      {"by price and key", [](Table& t) { t.SetIndexFieldNames("CENA;KOD"); }, [](const Row&) { return true; }},
      {"price range",
       [](Table& t) {
         t.SetIndexFieldNames("CENA");
         t.SetRange({2.0}, {3.0});
       },
       [](const Row& r) { return r.cena >= 2.0 && r.cena <= 3.0; }},
      {"detail of a price",
       [&](Table& t) {
         t.SetIndexFieldNames("CENA");
         t.SetMasterSource(prices.get());
         t.SetMasterFields("CENA");
       },
       [](const Row& r) { return r.cena == 2.25; }},
  };
  std::vector<std::unique_ptr<Table>> views;
  for (const ViewSetup& s : setups) {
    views.push_back(NewTable("ZASOBA"));
    views.back()->Open();
    s.apply(*views.back());
    views.back()->Last();  // sorted, and the cursor away from the first row
  }
  auto expected = [&](size_t i) {
    if (i == 1) return Expected(Rows(*w), [](const Row& r) { return std::tuple(r.cena, r.kod); }, setups[i].pass);
    return Expected(Rows(*w), [](const Row& r) { return r.cena; }, setups[i].pass);
  };
  // Three prices only: most rows share theirs with rows before and after.
  auto appendAll = [&](const std::vector<int64_t>& keys) {
    for (int64_t kod : keys) {
      w->Append();
      w->FieldByName("KOD").SetAsInteger(kod);
      w->FieldByName("NAZEV").SetAsString("n" + std::to_string(kod));
      w->FieldByName("CENA").SetAsFloat(1.25 + double(kod % 3));
      w->Post();
    }
  };
  std::vector<int64_t> permuted;
  for (int k = 0; k < 23; ++k) permuted.push_back(1000 + (k * 7) % 23);
  const std::vector<std::pair<const char*, std::vector<int64_t>>> rounds = {
      {"descending", {400, 390, 380, 370, 360, 350, 340, 330}},
      {"ascending", {500, 510, 520, 530, 540}},
      {"permuted", permuted},
      {"between the rows already there", {15, 25, 5, 35, 45}},
      {"one row", {2000}},
      {"alternating ends", {3009, 3000, 3008, 3001, 3007, 3002}},
  };
  for (const auto& [what, keys] : rounds) {
    db_->StartTransaction();
    appendAll(keys);
    db_->Commit();
    for (size_t i = 0; i < setups.size(); ++i) {
      EXPECT_EQ(Listing(*views[i]), expected(i)) << what << " / " << setups[i].name;
      auto fresh = NewTable("ZASOBA");
      fresh->Open();
      setups[i].apply(*fresh);
      EXPECT_EQ(Listing(*fresh), expected(i)) << what << " / fresh " << setups[i].name;
    }
  }
}

// Whether a table shows rows, asked right after rows were posted (before
// any look at them), with and without a range and a master link.
TEST_P(EngineTest, IsEmptyAnswersForTheRowsShownWithoutLookingAtThemFirst) {
  auto codes = MakeCodes("PRAZDNA", 0);
  auto other = NewTable("PRAZDNA");
  other->Open();
  EXPECT_TRUE(other->IsEmpty());
  auto ranged = NewTable("PRAZDNA");
  ranged->Open();
  ranged->SetIndexFieldNames("CENA");
  ranged->SetRange({5.0}, {6.0});
  auto master = MakeCodes("VZOR", 2);  // prices 1.25 and 2.25
  master->SetIndexFieldNames("CENA");
  auto detail = NewTable("PRAZDNA");
  detail->Open();
  detail->SetIndexFieldNames("CENA");
  detail->SetMasterSource(master.get());
  detail->SetMasterFields("CENA");
  EXPECT_TRUE(ranged->IsEmpty());
  EXPECT_TRUE(detail->IsEmpty());

  auto append = [&](int64_t kod, double cena) {
    codes->Append();
    codes->FieldByName("KOD").SetAsInteger(kod);
    codes->FieldByName("CENA").SetAsFloat(cena);
    codes->Post();
  };
  append(30, 2.25);
  EXPECT_FALSE(codes->IsEmpty());
  EXPECT_FALSE(other->IsEmpty());
  EXPECT_TRUE(ranged->IsEmpty()) << "no row in the range";
  master->First();
  EXPECT_TRUE(detail->IsEmpty()) << "no row under the first master row";
  master->Next();
  EXPECT_FALSE(detail->IsEmpty()) << "the row under the second master row";
  append(10, 5.5);
  EXPECT_FALSE(ranged->IsEmpty()) << "a row in the range";
  EXPECT_EQ(ranged->RecordCount(), 1);
  EXPECT_EQ(other->RecordCount(), 2);
  master->First();
  EXPECT_TRUE(detail->IsEmpty());

  // Emptied one row at a time, asked after each delete.
  other->SetIndexFieldNames("CENA");
  while (!codes->IsEmpty()) {
    codes->First();
    codes->Delete();
    EXPECT_EQ(other->IsEmpty(), codes->RecordCount() == 0);
  }
  EXPECT_TRUE(other->IsEmpty());
  EXPECT_TRUE(ranged->IsEmpty());
  master->Next();
  EXPECT_TRUE(detail->IsEmpty());
  other->Close();
  EXPECT_TRUE(other->IsEmpty()) << "a closed table shows no rows";
}

}  // namespace
}  // namespace sulka
