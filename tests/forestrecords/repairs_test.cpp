#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
}  // namespace sulka
