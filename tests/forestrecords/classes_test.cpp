// Every record and collection class against a listing kept beside the
// tests: class, base, the collection's element class and prefix, and the
// published properties in order. Grids, rules and files reach the values by
// these names, so a renamed or moved property shows here. After a deliberate
// change, regenerate with SULKA_UPDATE_GOLDEN=1 and review the diff.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classinfo.h"
#include "forestdata/records/model/recordbook.h"
#include "forestdata/records/model/records.h"
#include "support/core/golden.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

const std::filesystem::path kGolden =
    std::filesystem::path(SULKA_SOURCE_DIR) / "tests" / "forestrecords" / "recordclasses.golden";

const char* const kClasses[] = {
    "TLesniPrvek", "TLesniSlozenyPrvek", "TLHC", "TLHCMoje", "TOddeleni", "TOddeleniMoje", "TDilec", "TDilecMoje",
    "TPorost", "TPorostMoje", "TLesniPlosnyPrvek", "TPorostniSkupina", "TPorostniSkupinaMoje",
    "TLesniPlosnyNeporostniPrvek", "TBezlesi", "TJinyPozemek", "TOstatni", "TEtaz", "TDrevina", "TZalesneni",
    "TPoskozeni", "TKategorie1", "TZvlSt", "TOrg_Uroven", "TNasobny_LongInt", "TNasobny_Vlastnik", "TFPole",
    "TRadekPole", "TOddeleniMN", "TDilecMN", "TPorostMN", "TPorostniSkupinaMN", "TBezlesiMN", "TJinyPozemekMN",
    "TOstatniMN", "TKategorie1MN", "TZvlStMN", "TOrg_UrovenMN", "TEtazMN", "TDrevinaMN", "TZalesneniMN",
    "TPoskozeniMN", "TNasobny_LongIntMN", "TNasobny_VlastnikMN", "TRadekLHEvidence", "TRadekLHEvidenceMN"};

std::string Listing() {
  std::ostringstream out;
  for (const char* name : kClasses) {
    const ElementClass* cls = FindElementClass(name);
    if (!cls) {
      out << name << " not registered\n";
      continue;
    }
    out << cls->Name << " < " << (cls->Parent ? cls->Parent->Name : "-");
    if (cls->InheritsFrom(TLesniMnozina::StaticClass())) {
      Owned<TElement> e(cls->Create());
      auto* m = e->As<TLesniMnozina>();
      out << " [" << m->TridaPrvku->Name << " \"" << m->PredponaName << "\"]";
    }
    out << ' ' << cls->Props.size() << ':';
    for (size_t i = 0; i < cls->Props.size(); ++i) out << (i ? ", " : " ") << cls->Props[i].Name;
    out << '\n';
  }
  return out.str();
}

TEST(RecordClasses, MatchTheGoldenListing) {
  ScopedHeadlessServices services;
  sulka::testing::ExpectMatchesGolden(kGolden, Listing());
}

// The values a new record starts with.
TEST(RecordClasses, ConstructorsSetTheirValues) {
  ScopedHeadlessServices services;
  struct Row {
    const char* cls;
    const char* property;
    const char* value;
  };
  const Row rows[] = {
      {"TLesniPrvek", "RId", "-1"},
      {"TDrevina", "Puvodni_oznaceni", "+-=+-="},
      {"TPorost", "BylNoveVytvoren", "True"},
      {"TPoskozeni", "JeNactenCely", "True"},
      {"TOddeleni", "Puvodni_oznaceni", "-1"},
      {"TOddeleniMoje", "BylNoveVytvoren", "False"},
      {"TPorostniSkupina", "Plocha", "1"},
      {"TPorostniSkupinaMoje", "Plocha", "1"},
      {"TEtaz", "PODIL_ET", "100"},
      // The stored -1 reads as the computed percentage (0 without an age).
      {"TEtaz", "M_TEZ_PROC", "0"},
      {"TEtaz", "ZAL_DRUH", "-"},
      {"TLHC", "ExportProZAZ", "False"},
      {"TLesniMnozina", "PocetPrvku", "0"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.cls) + "." + r.property);
    Owned<TElement> e = CreateElementByName(r.cls);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->GetPropertyText(r.property), r.value);
  }
  Owned<TLHC> lhcOwned = MakeOwned<TLHC>();
  TLHC& lhc = *lhcOwned;
  EXPECT_EQ(lhc.ZpusobVyplneniPovinnehoMZD, 2);
  EXPECT_EQ(lhc.GetLHEvidence(), nullptr);
  Owned<TEtaz> etaz = MakeOwned<TEtaz>();
  EXPECT_EQ(etaz->M_TEZ_PROC, -1);
}

TEST(RecordClasses, TheAreaSumTableHasFortyRows) {
  ScopedHeadlessServices services;
  Owned<TFPole> poleOwned = MakeOwned<TFPole>();
  TFPole& pole = *poleOwned;
  EXPECT_EQ(pole.GetCount(), 40);
  EXPECT_EQ(pole.Radek(1), pole.GetElement(0));
  EXPECT_EQ(pole.Radek(40), pole.GetElement(39));
  EXPECT_EQ(pole.Radek(0), nullptr);
  EXPECT_EQ(pole.Radek(41), nullptr);

  // A classifier holds 30 characters; a longer one is cut with a warning.
  const std::string thirty = "ččččččččččččččččččččččččččččč" "č";
  ASSERT_EQ(Utf8Length(thirty), 30u);
  pole.Radek(1)->SetPropertyText("Klasifikator", thirty);
  EXPECT_EQ(pole.Radek(1)->GetKlasifikator(), thirty);
  EXPECT_TRUE(services.ui.Texts().empty());
  pole.Radek(2)->SetPropertyText("Klasifikator", thirty + "xy");
  EXPECT_EQ(pole.Radek(2)->GetKlasifikator(), thirty);
  EXPECT_EQ(services.ui.Texts(), std::vector<std::string>{"Pozor uřezávám Klasifikátor"});
}

}  // namespace
}  // namespace sulka
