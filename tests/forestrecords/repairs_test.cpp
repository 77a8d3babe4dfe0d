#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forestdata/codelists/tables/yieldtables.h"
#include "groupfixture.h"

namespace sulka {
namespace {

using RepairsTest = GroupTest;

TEST_F(RepairsTest, AnEmptyCompartmentGetsAPathOfDashes) {
  Owned<TOddeleni> empty = MakeOwned<TOddeleni>();
  empty->PrepareCurrentPath();
  TDilecMN* dilce = empty->GetDilecMN();
  ASSERT_EQ(dilce->GetCount(), 1);
  TDilec* d = dilce->GetAktualni();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetDIL(), "-");
  ASSERT_EQ(d->GetPorostMN()->GetCount(), 1);
  EXPECT_EQ(d->GetPorost()->GetPOR(), "-");
}

TEST_F(RepairsTest, TheFirstElementOfEveryLevelBecomesCurrent) {
  AddGroup(por, "2");  // now current
  dil->GetPorostMN()->SetNovyPrvek("b");
  TPorost* b = dil->GetPorost();
  b->SetPOR("b");
  odd->GetDilecMN()->SetNovyPrvek("4");  // a sub-compartment without stands, current
  TDilec* d4 = odd->GetDilec();
  d4->SetDIL("4");

  odd->PrepareCurrentPath();
  EXPECT_EQ(odd->GetDilec(), dil);
  EXPECT_EQ(dil->GetPorost(), por);
  EXPECT_EQ(por->GetPorostniSkupina(), psk);
  EXPECT_EQ(b->GetPorostniSkupinaMN()->GetCount(), 0);
  ASSERT_EQ(d4->GetPorostMN()->GetCount(), 1);
  EXPECT_EQ(d4->GetPorostAt(0)->GetPOR(), "-");
}

TEST_F(RepairsTest, AFreeStandLetter) {
  struct Row {
    std::vector<std::string> used;
    std::string free;
  };
  std::vector<std::string> allLetters;
  for (char c = 'a'; c <= 'z'; ++c) allLetters.emplace_back(1, c);
  for (const Row& r : {Row{{"a", "b", "d"}, "c"}, Row{{}, "a"}, Row{{"b", "A"}, "a"}, Row{allLetters, "{"}}) {
    Owned<TDilec> d = MakeOwned<TDilec>();
    for (const std::string& por : r.used) {
      d->GetPorostMN()->SetNovyPrvek(por);
      d->GetPorost()->SetPOR(por);
    }
    EXPECT_EQ(d->GetPorostMN()->GetFreePOR(), r.free) << r.used.size();
  }
}

// Non-stand land found on the map: the code's kind by the land-kind limits
// in force, and the place by sub-compartment and stand.
TEST_F(RepairsTest, NonStandLandOfACode) {
  const SpodniMeze m = GetSpodniMeze();
  const std::string bezlesi = std::to_string(m.Bezlesi + 20);
  const std::string jine = std::to_string(m.Jine);
  const std::string ostatni = std::to_string(m.Ostatni + 1);

  // The first sub-compartment's first stand without a place given.
  odd->AddNeporostniPrvek("", "", bezlesi);
  ASSERT_EQ(por->GetBezlesiMN()->GetCount(), 1);
  EXPECT_EQ(por->GetBezlesiAt(0)->GetBZL(), m.Bezlesi + 20);
  // The same code again, also with a leading zero or blank, adds nothing.
  for (const std::string& again : {bezlesi, "0" + bezlesi, " " + bezlesi}) odd->AddNeporostniPrvek("3", "a", again);
  EXPECT_EQ(por->GetBezlesiMN()->GetCount(), 1);

  odd->AddNeporostniPrvek("3", "a", jine);
  odd->AddNeporostniPrvek("3", "a", ostatni);
  ASSERT_EQ(por->GetJinyPozemekMN()->GetCount(), 1);
  EXPECT_EQ(por->GetJinyPozemekAt(0)->GetJP(), m.Jine);
  ASSERT_EQ(por->GetOstatniMN()->GetCount(), 1);
  EXPECT_EQ(por->GetOstatniAt(0)->GetOST(), m.Ostatni + 1);

  // A code of no kind, and a text that is no whole number, add nothing.
  for (const std::string& none : {std::to_string(m.Bezlesi - 1), std::string("abc"), bezlesi + " "})
    odd->AddNeporostniPrvek("9", "z", none);
  EXPECT_EQ(odd->GetDilecMN()->GetCount(), 1);

  // A place that does not exist is made under the keys it was looked for
  // by, so that the next call finds it.
  odd->AddNeporostniPrvek("7", "x", bezlesi);
  odd->AddNeporostniPrvek("7", "x", bezlesi);
  ASSERT_EQ(odd->GetDilecMN()->GetCount(), 2);
  TDilec* d7 = odd->DilecJmenem("7");
  ASSERT_NE(d7, nullptr);
  EXPECT_EQ(d7->GetDIL(), "7");
  ASSERT_EQ(d7->GetPorostMN()->GetCount(), 1);
  EXPECT_EQ(d7->GetPorostAt(0)->GetPOR(), "x");
  EXPECT_EQ(d7->GetPorostAt(0)->GetBezlesiMN()->GetCount(), 1);
  EXPECT_TRUE(Shown().empty());
}

}  // namespace
}  // namespace sulka
