// The reduced storey: the designation as a number and letters read and
// written apart, its area share, its property list, and the three classes
// reached by name as scripts reach them.

#include <gtest/gtest.h>

#include <string>

#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/owned.h"
#include "core/elements/propertytext.h"
#include "forestdata/codelists/base/propertydesc.h"
#include "forestdata/inventory/transfer/etazmaly.h"

namespace sulka {
namespace {

// An expected text of nullptr means that the step is left out, and the new value beside it is then
// not used.
struct DesignationCase {
  const char* etaz;
  int cislo;
  const char* index;
  // Then EtCislo is set, then EtIndex (nullptr: not set).
  int newCislo;
  const char* afterCislo;
  const char* newIndex;
  const char* afterIndex;
};

TEST(EtazMaly, NumberAndLettersOfTheDesignation) {
  // Digits and letters are gathered wherever they stand: "1a2" reads as number 12 and letter "a".
  // Without digits the number is 0, and it is written out once the letters are set, so "x" becomes
  // "0x".
  const DesignationCase cases[] = {
      {"2a", 2, "a", 3, "3a", "b", "3b"},
      {"x", 0, "x", -1, nullptr, "x", "0x"},
      {"1a2", 12, "a", -1, nullptr, nullptr, nullptr},
  };
  for (const DesignationCase& c : cases) {
    SCOPED_TRACE(c.etaz);
    Owned<TEtazMaly> e = MakeOwned<TEtazMaly>();
    e->SetETAZ(c.etaz);
    EXPECT_EQ(e->GetEtCislo(), c.cislo);
    EXPECT_EQ(e->GetEtIndex(), c.index);
    if (c.afterCislo) {
      SetPropTextByName(e.get(), "EtCislo", std::to_string(c.newCislo));
      EXPECT_EQ(TrimSpaces(e->GetETAZ()), c.afterCislo);
    }
    if (c.afterIndex) {
      // Works on the result of the step before: "2a" became "3a" and now becomes "3b".
      SetPropTextByName(e.get(), "EtIndex", c.newIndex);
      EXPECT_EQ(TrimSpaces(e->GetETAZ()), c.afterIndex);
    }
  }
}

TEST(EtazMaly, ANewOneCoversItsWholeArea) {
  Owned<TEtazMaly> e = MakeOwned<TEtazMaly>();
  EXPECT_DOUBLE_EQ(e->ETAZ_PS, 1.0);
  // The plain storey starts with no share, so the 1.0 comes from the reduced class itself.
  Owned<TEtaz> plain = MakeOwned<TEtaz>();
  EXPECT_DOUBLE_EQ(plain->ETAZ_PS, 0.0);
}

TEST(EtazMaly, ItsPropertyListEndsWithItsOwnTwo) {
  Owned<TEtazMaly> e = MakeOwned<TEtazMaly>();
  e->CreateVlastnostiMN();
  Owned<TEtaz> plain = MakeOwned<TEtaz>();
  plain->CreateVlastnostiMN();
  TVlastnostiMN* list = e->GetVlastnostiMN();
  TVlastnostiMN* plainList = plain->GetVlastnostiMN();
  ASSERT_NE(list, nullptr);
  ASSERT_NE(plainList, nullptr);
  const int n = list->GetCount();
  // Measured against the plain storey, so properties added to that class do not break the test.
  // ASSERT keeps the indexes below within the list.
  ASSERT_EQ(n, plainList->GetCount() + 2);
  EXPECT_EQ(list->GetElement(n - 2)->GetName(), "VLAS EtCislo");
  EXPECT_EQ(list->GetElement(n - 1)->GetName(), "VLAS EtIndex");
}

TEST(EtazMaly, TheClassesAreReachedByName) {
  // The names work with and without the leading T.
  for (const char* name : {"EtazMaly", "TEtazMaly", "MnozinaMaly", "TMnozinaMalyProZprumerovani"}) {
    SCOPED_TRACE(name);
    Owned<TElement> e = CreateElementByName(name);
    ASSERT_NE(e.get(), nullptr);
  }
  Owned<TElement> set = CreateElementByName("MnozinaMalyProZprumerovani");
  EXPECT_NE(set->As<TMnozinaMaly>(), nullptr);
  EXPECT_NE(set->As<TOwnerEntity>(), nullptr);
}

}  // namespace
}  // namespace sulka
