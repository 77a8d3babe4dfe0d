/*
 * Tests a walker that adds up a named property over a tree of elements, and a list element filled
 * from one section of an ini file. The walker is given the property name and its input first, then
 * DoIt adds to Suma. The list is loaded first and then asked about whichever item was last set in
 * AktualniPolozka.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/base/exceptions.h"
#include "core/base/fileio.h"
#include "core/elements/owned.h"
#include "core/elements/valueelements.h"
#include "forestdata/codelists/tables/sums.h"
#include "records_fixture.h"

namespace sulka::testing {
namespace {

class SumsTest : public RecordsTest {};

TEST_F(SumsTest, SumsTheElementsThatHaveTheProperty) {
  TTestMnozina* m = Collection({"a", "b"});
  m->GetElement(0)->SetPropertyText("Plocha", "1,5");
  m->GetElement(1)->SetPropertyText("Plocha", "2");
  auto* inner = new TTestMnozina();
  // The qualified call runs TObecnyLesniPrvek's SetNextElement even if the object's class
  // overrides it, so inner goes into m as a nested collection.
  m->TObecnyLesniPrvek::SetNextElement(inner);
  inner->SetNovyPrvek("c");
  inner->GetAktualniPrvek()->SetPropertyText("Plocha", "0,25");
  inner->TObecnyLesniPrvek::SetNextElement(new TStringListElement());  // no such property

  Owned<TSumaPodleProperty> walker = MakeOwned<TSumaPodleProperty>();
  walker->SetPropertyText("PropertaStr", "Plocha");
  walker->SetInput(m);
  walker->DoIt();
  // 1,5 + 2 + 0,25 from two levels; the element without the property adds nothing.
  EXPECT_DOUBLE_EQ(walker->Suma, 3.75);
  // The input itself counts too, and the sum goes on over runs.
  walker->SetInput(m->GetElement(0));
  walker->DoIt();
  EXPECT_DOUBLE_EQ(walker->Suma, 5.25);

  m->GetElement(1)->SetPropertyText("Kod", "");
  walker->PropertaStr = "Kod";
  EXPECT_THROW(walker->DoIt(), EConvertError);
}

TEST_F(SumsTest, SectionListsAndTheirTests) {
  const std::string ini = (dir / "export.ini").string();
  // LHC stands twice, differing in case, and its yes is in the second entry. The yes of ODD is in
  // lower case, which does not count.
  ReplaceFileContents(ini, "[Export]\r\nLHC=NE\r\nlhc=ANO\r\nODD=ano\r\n");
  Owned<TLesniStringListElement> list(LoadIniSectionList(ini, "Export"));
  ASSERT_NE(list->GetStringListElement(), nullptr);
  EXPECT_TRUE(list->GetStringListElement()->IsOwnedBy(list.get()));
  struct Case {
    const char* item;
    bool inList;
    bool withAno;
    const char* after;
  };
  for (const Case& c : {Case{"lhc", true, true, "LHC"}, Case{"Odd", true, false, "ODD"}, Case{"POR", false, false, "POR"}}) {
    SCOPED_TRACE(c.item);
    list->SetPropertyText("AktualniPolozka", c.item);
    EXPECT_EQ(list->GetPropertyText("AktualniJeVSeznamu"), c.inList ? "True" : "False");
    EXPECT_EQ(list->GetPropertyText("AktualniJeVSeznamuAMaAno"), c.withAno ? "True" : "False");
    // A listed item takes the spelling of the first matching entry, so "lhc" becomes "LHC"; an
    // unlisted one stays as typed.
    EXPECT_EQ(list->AktualniPolozka, c.after);
  }
  EXPECT_TRUE(Shown().empty());

  for (const char* section : {"Neni"}) {
    Owned<TLesniStringListElement> none(LoadIniSectionList(ini, section));
    EXPECT_EQ(none->GetStringListElement(), nullptr);
    none->AktualniPolozka = "LHC";
    EXPECT_FALSE(none->GetAktualniJeVSeznamu());
    EXPECT_FALSE(none->GetAktualniJeVSeznamuAMaAno());
  }
  EXPECT_EQ(Shown().back(), "Chybí soubor \"" + ini + "\" nebo v něm sekce \"Neni\".");
  Owned<TLesniStringListElement> missing(LoadIniSectionList((dir / "neni.ini").string(), "Export"));
  EXPECT_EQ(missing->GetStringListElement(), nullptr);
  // One message for the missing section and one for the missing file.
  EXPECT_EQ(Shown().size(), 2u);
}

}  // namespace
}  // namespace sulka::testing
