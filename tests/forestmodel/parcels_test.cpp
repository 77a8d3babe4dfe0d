/*
 * Checks how parcels, their parts and groups, and the forest stands linked to them answer property
 * texts and direct calls. The fixture builds the same small cadastral area for each test. Parcel
 * and group searches work in the model's current area and also move the current parcel and group,
 * so tests set the area again before they search. Values are resolved upward: a part without a
 * group of its own answers its parcel's group, and a stand group answers its stand's. Elements
 * refer to each other by handle when a link is written as text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/elements/attributes.h"
#include "core/elements/owned.h"
#include "forest_fixture.h"

namespace sulka {
namespace {

using namespace sulka::testing;

// Cadastral area 612 (Vranov) with groups 1 and 2; parcel 125/3 of former
// area 700 and of former area 612, parcel -17/2, all in area 612.
class ParcelModelTest : public ForestTest {
 protected:
  void SetUp() override {
    ForestTest::SetUp();
    model = new Tgis_ParcelModel();
    area = model->FindOrCreateKatastr(612);
    area->Nazev = "Vranov nad Dyjí";
    g1 = model->FindOrCreateSkupinaParcel(1);
    // Neither the group calls nor the parcel calls name the area they work in; they use the
    // current one, so it is set again before each step.
    model->SetActualKatastr(area);
    g2 = model->FindOrCreateSkupinaParcel(2);
    model->SetActualKatastr(area);
    // p700 and p612 are both 125/3 and differ only in the former area. A search that leaves the
    // former area open answers the first in order, so creating p612 first would change what
    // "125/3" finds.
    p700 = model->FindOrCreateParcela(125, 3, 700);
    p612 = model->FindOrCreateParcela(125, 3, 612);
    // -1 leaves the former area open; a parcel created this way stores 0 for it.
    p17 = model->FindOrCreateParcela(-17, 2, -1);
  }
  void TearDown() override {
    model->Free();
    ForestTest::TearDown();
  }

  Tgis_ParcelModel* model = nullptr;
  Tgis_Katastr* area = nullptr;
  Tgis_SkupinaParcel *g1 = nullptr, *g2 = nullptr;
  Tgis_Parcela *p700 = nullptr, *p612 = nullptr, *p17 = nullptr;
};

// The sign belongs to the stored parcel number: ParName shows it and ParNameAbs drops it, so -17
// and 2 give "-17/2" and "17/2". ParNameAbsDTTO replaces the number with ".." only when there is a
// sub-number to show; 125 with sub-number 0 stays "125".
TEST_F(ParcelModelTest, ParcelNamesInEveryWrittenForm) {
  struct Case {
    int32_t parcis, parpod;
    const char* name;
    const char* abs;
    const char* absDtto;
  };
  const Case cases[] = {
      {-17, 2, "-17/2", "17/2", "../2"},
      {125, 0, "125", "125", "125"},
      {-4, 0, "-4", "4", "4"},
      {3001, 12, "3001/12", "3001/12", "../12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Owned<Tgis_Parcela> p(new Tgis_Parcela());
    p->SetCislo(c.parcis);
    p->SetPARPOD(c.parpod);
    Tgis_ParcelaCast* part = p->NewParCast();
    EXPECT_EQ(p->GetName(), c.name);
    EXPECT_EQ(part->GetPropertyText("ParName"), c.name);
    EXPECT_EQ(part->GetPropertyText("ParNameAbs"), c.abs);
    EXPECT_EQ(part->GetPropertyText("ParNameAbsDTTO"), c.absDtto);
    EXPECT_EQ(part->GetName(), c.name);
    // A lone part goes by the parcel's name; once the parcel has a second part, the first one adds
    // its position, as in "125.1".
    p->NewParCast();
    EXPECT_EQ(part->GetName(), std::string(c.name) + ".1");
  }
  // A part outside a parcel has no number to build a name from and no position, hence "?" and 0.
  Owned<Tgis_ParcelaCast> orphan(new Tgis_ParcelaCast());
  EXPECT_EQ(orphan->GetName(), "?");
  EXPECT_EQ(orphan->GetPropertyText("ParNameAbs"), "?");
  EXPECT_EQ(orphan->GetPropertyText("PARCAST"), "0");
}

// Text that is not a number counts as 0 on its own side of the slash: "12/x" gives 12 and 0, "/5"
// gives 0 and 5. A missing slash means sub-number 0.
TEST_F(ParcelModelTest, WrittenNamesSplitAtTheFirstSlash) {
  struct Case {
    const char* text;
    int32_t parcis, parpod;
  };
  const Case cases[] = {
      {"125/3", 125, 3}, {"-17/2", -17, 2}, {"7", 7, 0}, {"abc", 0, 0}, {"12/x", 12, 0}, {"/5", 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Owned<Tgis_Parcela> p(new Tgis_Parcela());
    // No case expects 99, so a number the write left untouched would show.
    p->SetCislo(99);
    p->SetPARPOD(99);
    Tgis_ParcelaCast* part = p->NewParCast();
    part->SetPropertyText("Name", std::string(c.text) + ".1");  // a part writes the text before the "."
    EXPECT_EQ(p->GetCislo(), c.parcis);
    EXPECT_EQ(p->GetPARPOD(), c.parpod);
  }
}

// The written form is number, slash, sub-number and optionally a backslash with the former area.
// "125/3\700" finds p700, while former area 9 matches nothing, and the property then reads back
// empty because there is no current parcel. The text read back leaves out the former area.
TEST_F(ParcelModelTest, ParcelNumbersWithSubNumberAndFormerArea) {
  struct Case {
    const char* text;
    int expected;  // 0 none, 1 p612, 2 p700, 3 p17
    const char* readBack;
  };
  const Case cases[] = {
      {"125/3\\612", 1, "125/3"},
      {"125/3\\700", 2, "125/3"},
      {"125/3", 2, "125/3"},  // any former area: the first in order
      {"-17/2", 3, "-17/2"},
      {"125/3\\9", 0, ""},
      {"125", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    model->SetActualKatastr(area);
    model->SetPropertyText("Parcela_CisloPodlomeni", c.text);
    Tgis_Parcela* const expected[] = {nullptr, p612, p700, p17};
    EXPECT_EQ(model->GetActualParcela(), expected[c.expected]);
    EXPECT_EQ(model->GetPropertyText("Parcela_CisloPodlomeni"), c.readBack);
  }
  int32_t parcis = 0, parpod = 0, ku = 0;
  // The slash is required here even without a sub-number: "125\612" leaves the parcel number at 0,
  // but "125/\612" gives 125, 0 and 612. That is why plain "125" finds nothing in the table above.
  ParseParcelNumber("125\\612", parcis, parpod, ku);
  EXPECT_EQ(parcis, 0);
  ParseParcelNumber("125/\\612", parcis, parpod, ku);
  EXPECT_EQ(parcis, 125);
  EXPECT_EQ(parpod, 0);
  EXPECT_EQ(ku, 612);
}

// A successful search moves two things at once: the current parcel, and the current group to the
// one holding that parcel, here g2.
TEST_F(ParcelModelTest, FindingAParcelMakesItsGroupCurrent) {
  p17->SetSkupinaParcel(g2);
  model->SetActualKatastr(area);
  EXPECT_EQ(model->FindParcela(-17, 2, -1), p17);
  EXPECT_EQ(model->GetActualSkupinaParcel(), g2);
  // Without a current area the search has nowhere to look; it returns null and also clears the
  // current parcel.
  model->SetActualKatastr(nullptr);
  EXPECT_EQ(model->FindParcela(125, 3, -1), nullptr);
  EXPECT_EQ(model->GetActualParcela(), nullptr);
  // Created with the current group when the group is of the same area.
  model->SetActualKatastr(area);
  model->SetActualSkupinaParcel(g1);
  // No 300 exists in the area, so it is created. It takes g1 because g1 is current and lies in
  // area 612 as well, and g1 stays current afterwards.
  Tgis_Parcela* made = model->FindOrCreateParcela(300, 0, -1);
  EXPECT_EQ(made->GetSkupinaParcel(), g1);
  EXPECT_EQ(made->KATUZE_KOD_PUV, 0);
  EXPECT_EQ(model->GetActualSkupinaParcel(), g1);
  EXPECT_EQ(made->GetPropertyText("SKUPAR_CIS"), "1");
  EXPECT_EQ(made->GetPropertyText("KU_Nazev"), "Vranov nad Dyjí");
}

// The kind is not kept as written but spread over the sign of the number and some flags. For a
// parcel, 1, 4 and 6 make the number negative and 2, 3 and 5 make it positive. On its own a parcel
// cannot tell 3 from 5 or 6 from 4, so those read back as 5 and 4.
TEST_F(ParcelModelTest, TheNumberingKindOfParcelsAndParts) {
  struct ParcelCase {
    int32_t parcis;
    int32_t written;
    int32_t parcisAfter;
    int32_t read;
  };
  const ParcelCase parcels[] = {
      {5, 1, -5, 1}, {-5, 2, 5, 2}, {5, 3, 5, 5}, {5, 4, -5, 4}, {-5, 5, 5, 5}, {5, 6, -5, 4},
  };
  for (const ParcelCase& c : parcels) {
    SCOPED_TRACE(c.written);
    Owned<Tgis_Parcela> p(new Tgis_Parcela());
    p->SetCislo(c.parcis);
    p->SetPropertyText("PAR_SKU_KN", std::to_string(c.written));
    EXPECT_EQ(p->GetCislo(), c.parcisAfter);
    EXPECT_EQ(p->GetPropertyInteger("PAR_SKU_KN"), c.read);
  }
  struct PartCase {
    int32_t parcis;
    bool nep, gp;
    int32_t pkcis;
    int32_t read;
  };
  // A part is judged in a fixed order. NEP wins over everything and gives 3; then GP gives 6 or 7;
  // then a nonzero PKCIS gives 4 or 5; otherwise the kind is 1 or 2. Within each pair the negative
  // parcel number takes 6, 4 or 1. So -5 with GP and PKCIS 4 is 6, not 4.
  const PartCase parts[] = {
      {5, true, true, 4, 3}, {-5, false, true, 4, 6}, {5, false, true, 0, 7},
      {-5, false, false, 4, 4}, {5, false, false, 4, 5}, {-5, false, false, 0, 1}, {5, false, false, 0, 2},
  };
  for (const PartCase& c : parts) {
    SCOPED_TRACE(c.read);
    Owned<Tgis_Parcela> p(new Tgis_Parcela());
    p->SetCislo(c.parcis);
    Tgis_ParcelaCast* part = p->NewParCast();
    part->NEP = c.nep;
    part->GP = c.gp;
    part->PKCIS = c.pkcis;
    EXPECT_EQ(part->GetPropertyInteger("PAR_SKU_KN"), c.read);
  }
  Owned<Tgis_Parcela> p(new Tgis_Parcela());
  p->SetCislo(8);
  Tgis_ParcelaCast* part = p->NewParCast();
  // Writing the kind through a part also changes its parcel: kind 6 turns 8 into -8 and sets PK
  // there, besides GP on the part.
  part->SetPropertyText("PAR_SKU_KN", "3");
  EXPECT_TRUE(part->NEP);
  part->SetPropertyText("PAR_SKU_KN", "6");
  EXPECT_TRUE(part->NEP);  // never cleared by the kind
  EXPECT_TRUE(part->GP);
  EXPECT_EQ(p->GetCislo(), -8);
  EXPECT_TRUE(p->PK);
}

TEST_F(ParcelModelTest, PartTextsAndOldRegisterNumbers) {
  Tgis_ParcelaCast* part = p612->NewParCast();
  struct Case {
    const char* property;
    const char* written;
    const char* read;
    const char* other;  // a second property read after the write
    const char* otherValue;
  };
  // The rows run in order on one part, so they depend on each other. The empty GP_Text reads "ANO"
  // only because the row before wrote "ano" and an empty text changes nothing. "x/y" parses to
  // number 0, which makes PK_Text "NE". For ParZar_Text the single letter "A" is enough for yes.
  const Case cases[] = {
      {"PKName", "45/7", "45/7", "PKNameDtto", "../7"},
      {"PKName", "45", "45", "PKNameDtto", "45"},
      {"PKName", "x/y", "0", "PK_Text", "NE"},
      {"PKName", "12/3", "12/3", "PK_Text", "ANO"},
      {"GP_Text", "ano", "ANO", "GP", "True"},
      {"GP_Text", "", "ANO", "GP", "True"},
      {"GP_Text", "Ne", "NE", "GP", "False"},
      {"PUPFL_Text", "Ano", "ANO", "PUPFL", "True"},
      {"ParZar_Text", "A", "ANO", "ParZar", "True"},
      {"PAR_Vymera", "1,25", "1,25", "Vymera", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.property) + " = " + c.written);
    part->SetPropertyText(c.property, c.written);
    EXPECT_EQ(part->GetPropertyText(c.property), c.read);
    EXPECT_EQ(part->GetPropertyText(c.other), c.otherValue);
  }
  // PUPFL and PAR_Vymera were written through the part but stored on the parcel. The decimal comma
  // in "1,25" is understood, and the part's own Vymera stayed 0.
  EXPECT_TRUE(p612->PUPFL);
  EXPECT_DOUBLE_EQ(p612->GetVymera(), 1.25);
}

TEST_F(ParcelModelTest, PartSearchesOfAParcel) {
  Tgis_Parcela* p = p612;
  std::vector<Tgis_ParcelaCast*> parts;
  const struct {
    int32_t pkcis, pkpod, dil;
    bool gp;
  } rows[] = {{45, 1, 1, false}, {45, 1, 2, true}, {45, 1, 2, false}, {46, 0, 1, false}};
  for (const auto& r : rows) {
    Tgis_ParcelaCast* part = p->NewParCast();
    part->PKCIS = r.pkcis;
    part->PKPOD = r.pkpod;
    part->PK_Dil = r.dil;
    part->GP = r.gp;
    parts.push_back(part);
  }
  // The next-to-last flag is the GP value wanted and the last one says whether it counts. With the
  // last flag false, the search after parts[0] stops at parts[1] although that part has GP set;
  // with it true and GP wanted false, parts[1] is skipped and parts[2] is found.
  EXPECT_EQ(p->FindParCastPK(45, 1, false, false), parts[0]);
  EXPECT_EQ(p->FindParCastPK(45, 1, true, true), parts[1]);
  EXPECT_EQ(p->FindNextParCastPK(parts[0], 45, 1, false, false), parts[1]);
  // The search runs from the part after the given one to the end and does not wrap around to
  // parts[0].
  EXPECT_EQ(p->FindNextParCastPK(parts[3], 45, 1, false, false), nullptr);
  EXPECT_EQ(p->FindParCastPKDil(45, 1, 2, false, true), parts[2]);
  EXPECT_EQ(p->FindParCastByPKDil(1, false, false), parts[0]);
  EXPECT_EQ(p->FindNextParCastByPKDil(parts[0], 1, false, false), parts[3]);
  // PARCAST is the position counted from 1, so the third part answers 3.
  EXPECT_EQ(parts[2]->GetPropertyText("PARCAST"), "3");
  model->SetActualKatastr(area);
  model->FindParcela(125, 3, 612);
  // This property looks only in the current parcel, so p612 is found first. Unlike a parcel
  // number, "46" is accepted without a slash and means sub-number 0.
  model->SetPropertyText("ParCastPK_CisloPodlomeni", "46");
  EXPECT_EQ(model->GetActualParCast(), parts[3]);
  EXPECT_EQ(model->GetPropertyText("ParCastPK_CisloPodlomeni"), "46/0");
}

// The comment is matched without regard to case, and a new group gets the highest number in the
// area plus one: after 1 and 2 comes 3.
TEST_F(ParcelModelTest, NewGroupsByCommentTakeTheNextFreeNumber) {
  model->SetActualKatastr(area);
  Tgis_SkupinaParcel* third = model->FindOrCreateSkupinaParcelByComment("Lesy obce");
  EXPECT_EQ(third->GetCislo(), 3);
  EXPECT_EQ(model->FindSkupinaParcelByComment("LESY OBCE"), third);
  // The text "0" is special: it creates group number 0 instead of counting on from 3.
  Tgis_SkupinaParcel* zero = model->FindOrCreateSkupinaParcelByComment("0");
  EXPECT_EQ(zero->GetCislo(), 0);
  EXPECT_EQ(model->FindSkupinaParcel(0), zero);
  // Groups 1, 5, 3 and 0: by position the next group would be 5.
  g2->SetPropertyText("SKUPAR_CIS", "5");
  model->SetActualKatastr(area);
  Tgis_SkupinaParcel* fresh = model->FindOrCreateSkupinaParcelByComment("Církev");
  // Five groups now: 0, 1, 3, 5 and the new one. The highest was 5, so it gets 6; the gaps 2 and 4
  // are not filled.
  EXPECT_EQ(area->GetSkupinyParcel()->GetCount(), 5);
  EXPECT_EQ(fresh->GetCislo(), 6);
  model->SetActualKatastr(area);
  Tgis_SkupinaParcel* next = model->FindOrCreateSkupinaParcelByComment("Soukromé");
  EXPECT_EQ(next->GetCislo(), 7);
  EXPECT_EQ(area->FindSkupinaParcel(5), g2);
  std::vector<int32_t> numbers;
  for (TElement* e : area->GetSkupinyParcel()->Children()) numbers.push_back(e->As<Tgis_SkupinaParcel>()->GetCislo());
  // Sorting puts equal numbers side by side, so adjacent_find reaching the end means that no
  // number occurs twice.
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end());
}

// The group is stored once on the parcel while all its parts agree, and on the parts themselves
// when they differ. Moving a part has to switch between the two forms without losing the group of
// the other part.
TEST_F(ParcelModelTest, MovingPartsOfATwoPartParcelBetweenGroups) {
  p612->SetSkupinaParcel(g1);
  Tgis_ParcelaCast* a = p612->NewParCast();
  Tgis_ParcelaCast* b = p612->NewParCast();
  EXPECT_EQ(a->GetSkupinaParcel(), g1);
  // Moving a out of g1 clears the parcel's group, so b must be given g1 as its own or it would end
  // up without one.
  a->SetPropertyText("SkupinaParcel", std::to_string(g2->Handle()));
  EXPECT_EQ(p612->GetSkupinaParcel(), nullptr);
  EXPECT_EQ(a->OwnSkupinaParcel(), g2);
  EXPECT_EQ(b->OwnSkupinaParcel(), g1);
  EXPECT_EQ(a->GetPropertyText("SKUPAR_CIS"), "2");
  // Both parts are in g2 again: the parcel takes the group back and the parts' own links are
  // emptied, which leaves neither group holding single parts.
  b->SetSkupinaParcel(g2);
  EXPECT_EQ(p612->GetSkupinaParcel(), g2);
  EXPECT_EQ(a->OwnSkupinaParcel(), nullptr);
  EXPECT_EQ(b->OwnSkupinaParcel(), nullptr);
  EXPECT_TRUE(g1->GetNoParcast());
  EXPECT_TRUE(g2->GetNoParcast());
  // A single part moves its whole parcel.
  Tgis_ParcelaCast* single = p17->NewParCast();
  single->SetSkupinaParcel(g1);
  EXPECT_EQ(p17->GetSkupinaParcel(), g1);
  EXPECT_TRUE(g1->GetNoParcast());
}

TEST_F(ParcelModelTest, OwnersOfFeatures) {
  Owned<Tgis_Majitele> owners(new Tgis_Majitele());
  Tgis_Majitel* m1 = owners->FindOrCreateMajitel("31234");
  m1->Jmeno = "Petr";
  m1->Prijmeni = "Dvořák";
  Tgis_Majitel* m2 = owners->FindOrCreateMajitel("2777");
  p612->SetSkupinaParcel(g1);
  Tgis_ParcelaCast* a = p612->NewParCast();
  Tgis_ParcelaCast* b = p612->NewParCast();
  EXPECT_EQ(g1->GetPropertyText("Vlastnik"), "0");
  EXPECT_EQ(g1->GetPropertyText("MAJ_KOD"), "0");
  // Two parts without an owner count as having the same one.
  EXPECT_TRUE(p612->GetSameMajitel());
  // An owner given to the group reaches the parts of its parcels, and parcel and group read it
  // back from there.
  g1->SetMajitel(m1);
  EXPECT_EQ(a->GetMajitel(), m1);
  EXPECT_EQ(b->GetMajitel(), m1);
  EXPECT_EQ(p612->GetPropertyText("Vlastnik"), "31234");
  EXPECT_EQ(g1->GetPropertyText("MAJ_DRUH"), "3");
  EXPECT_EQ(g1->GetPropertyText("MAJ_Name"), "Petr Dvořák");
  EXPECT_EQ(g1->GetPropertyText("SameMajitel"), "True");
  // A part has one owner at a time, so setting m2 also takes b off the list of m1. One differing
  // part is enough to make both the parcel and the group mixed.
  b->SetPropertyText("Majitel", std::to_string(m2->Handle()));
  EXPECT_EQ(b->GetMajitel(), m2);
  EXPECT_EQ(m1->IndexOf(b), -1);
  EXPECT_FALSE(p612->GetSameMajitel());
  EXPECT_FALSE(g1->GetSameMajitel());
  // An area with an owner owns everything in it.
  area->SetMajitel(m2);
  // a was given m1 through the group, yet the owner of the area wins over it.
  EXPECT_EQ(a->GetMajitel(), m2);
  EXPECT_EQ(g1->GetMajitel(), m2);
  EXPECT_TRUE(a->GetIsKUMajitel());
  EXPECT_EQ(a->GetPropertyText("KUMajitel"), std::to_string(m2->Handle()));
}

TEST_F(ParcelModelTest, ForestLinksAndDisconnect) {
  Owned<Tgis_ForestModel> forest(new Tgis_ForestModel());
  Tgis_PorostniSkupina* s1 = forest->FindOrCreateSkupinaByPath(1, 1, 10, "A", "1", "1a1");
  Tgis_Porost* stand = s1->Get_Porost();
  EXPECT_FALSE(g1->GetForestConnected());
  g1->SetNextPorost(stand);
  // Linking the same stand twice adds it once.
  g1->SetNextPorost(stand);
  EXPECT_EQ(g1->GetPorosty()->GetCount(), 1);
  EXPECT_TRUE(g1->GetForestConnected());
  // Removing the last stand empties the container but keeps it, so code that asks whether a group
  // is connected must not test the pointer alone.
  g1->RemovePorost(stand);
  EXPECT_NE(g1->GetPorosty(), nullptr);
  EXPECT_FALSE(g1->GetForestConnected());  // containers there but empty
  stand->SetSkupinaParcel(g1);
  g2->SetNextSkupina(s1);
  // Disconnect drops the containers altogether and also clears the link back from the stand. The
  // forest model keeps its units: the same path still finds s1 rather than creating a new one.
  model->SetPropertyText("Disconnect", "True");
  EXPECT_EQ(g1->GetPorosty(), nullptr);
  EXPECT_EQ(g2->GetSkupiny(), nullptr);
  EXPECT_EQ(stand->GetSkupinaParcel(), nullptr);
  EXPECT_EQ(forest->FindOrCreateSkupinaByPath(1, 1, 10, "A", "1", "1a1"), s1);
}

TEST_F(ParcelModelTest, SortAndBoxes) {
  model->SetActualKatastr(area);
  Tgis_Parcela* p5 = model->FindOrCreateParcela(5, 0, -1);
  p5->SetSkupinaParcel(g2);
  p700->SetSkupinaParcel(g2);
  Tgis_ParcelaCast* part = p5->NewParCast();
  part->SetGeometry(Square(100, 200, 10));
  model->FindOrCreateKatastr(3);
  // Areas and parcels sort by signed number, so -17 comes before 5 and 5 before 125; sorted as
  // text, "125/3" would come before "5".
  model->SetPropertyText("Sort", "True");
  EXPECT_EQ(model->GetElement(0)->GetName(), "3");
  std::string order;
  for (TElement* e : area->GetParcely()->Children()) order += e->GetName() + " ";
  EXPECT_EQ(order, "-17/2 5 125/3 125/3 ");
  EXPECT_EQ(g2->GetParcely()->GetElement(0), p5);
  // UpdateAll carries the box of the only part with geometry up to its parcel, group and area: a
  // side of 10 from (100, 200) ends at y 210. p700 has no parts, and its place in g2 does not pull
  // the box towards 0. 100 square metres are 0.01 ha.
  model->SetPropertyText("UpdateAll", "True");
  EXPECT_DOUBLE_EQ(g2->GetMinX(), 100);
  EXPECT_DOUBLE_EQ(area->GetMaxY(), 210);
  EXPECT_NEAR(p5->GetPlocha(), 100, 1e-9);
  EXPECT_NEAR(FloatProperty(part, "Plocha_ha"), 0.01, 1e-12);
}

// --- stand and stand-group attributes ---

TEST(CategoryListTest, KatAndNextKat) {
  struct Case {
    const char* list;
    const char* kat;      // written KAT, or nullptr
    const char* nextKat;  // written NextKAT, or nullptr
    const char* result;
  };
  // KAT is the first item of the list. Writing it moves an item already there to the front or
  // inserts a new one; NextKAT appends only what is missing. Items are compared whole: "21" is not
  // "21a", so it goes in front and "21a" stays.
  const Case cases[] = {
      {"10,21a", "21a", nullptr, "21a,10"}, {"21a,10", "10", nullptr, "10,21a"}, {"10,21a", "10", nullptr, "10,21a"},
      {"21a,10", "32", nullptr, "32,21a,10"}, {"10", "1", nullptr, "1,10"},       {"", "32", nullptr, "32"},
      {"10,21a", nullptr, "21a", "10,21a"}, {"", nullptr, "21a", "21a"},         {"10", nullptr, "1", "10,1"},
      {"10,21a,33", "21", nullptr, "21,10,21a,33"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    Owned<Tgis_Porost> p(new Tgis_Porost());
    p->KATS = c.list;
    if (c.kat) p->SetPropertyText("KAT", c.kat);
    if (c.nextKat) p->SetPropertyText("NextKAT", c.nextKat);
    EXPECT_EQ(p->KATS, c.result);
    // Without a comma find returns npos, and substr then takes the whole text, as for "32".
    const std::string first = std::string(c.result).substr(0, std::string(c.result).find(','));
    EXPECT_EQ(p->GetPropertyText("KAT"), first);
  }
}

TEST_F(ParcelModelTest, StandGroupsReadTheCadastreThroughTheirParcelGroup) {
  Owned<Tgis_ForestModel> forest(new Tgis_ForestModel());
  Tgis_PorostniSkupina* first = forest->FindOrCreateSkupinaByPath(1, 1, 10, "A", "1", "1a1");
  Tgis_PorostniSkupina* second = forest->FindOrCreateSkupinaByPath(1, 1, 10, "A", "1", "1a2");
  Tgis_Porost* stand = first->Get_Porost();
  EXPECT_EQ(first->GetPropertyText("MAJ_KOD"), "0");
  EXPECT_EQ(first->GetPropertyText("VLASTNIK"), "0");
  EXPECT_EQ(first->GetPropertyText("KU_KOD"), "0");
  // With no differing group beside it, the assignment goes to the stand and the stand group keeps
  // none of its own.
  first->SetSkupinaParcel(g1);
  EXPECT_EQ(stand->GetSkupinaParcel(), g1);
  EXPECT_EQ(first->OwnSkupinaParcel(), nullptr);
  EXPECT_FALSE(stand->MultiKatastr);
  second->SetPropertyText("SkupinaParcel", std::to_string(g2->Handle()));
  // MultiKatastr speaks of parcel groups, not areas: g1 and g2 both lie in area 612, and it still
  // turns true.
  EXPECT_TRUE(stand->MultiKatastr);
  EXPECT_EQ(first->GetSkupinaParcel(), g1);
  EXPECT_EQ(second->GetSkupinaParcel(), g2);
  EXPECT_EQ(second->GetPropertyText("SK_PARC"), "2");
  EXPECT_EQ(second->GetPropertyText("KU_KOD"), "612");
  EXPECT_EQ(second->GetPropertyText("KU_Nazev"), "Vranov nad Dyjí");
  // Back to the stand's group: the group answers that group again.
  second->SetSkupinaParcel(g1);
  EXPECT_EQ(second->GetSkupinaParcel(), g1);
  EXPECT_EQ(second->OwnSkupinaParcel(), nullptr);
  EXPECT_TRUE(g2->GetNoSkupiny());
  // A group lying in no area.
  Owned<Tgis_SkupinaParcel> loose(new Tgis_SkupinaParcel());
  stand->SetSkupinaParcel(loose.get());
  // KU_KOD tells two empty cases apart: 0 without a parcel group, -1 with a group that lies in no
  // area.
  EXPECT_EQ(first->GetPropertyText("KU_KOD"), "-1");
  EXPECT_EQ(stand->GetPropertyText("KU_KOD"), "-1");
  stand->SetSkupinaParcel(nullptr);
  // Owners through the group.
  Owned<Tgis_Majitele> owners(new Tgis_Majitele());
  Tgis_Majitel* m = owners->FindOrCreateMajitel("41234");
  m->Adresa = "Zámek 1";
  stand->SetSkupinaParcel(g1);
  area->SetMajitel(m);
  EXPECT_EQ(first->GetPropertyText("MAJ_KOD"), "1234");
  EXPECT_EQ(first->GetPropertyText("VLASTNIK"), "41234");
  EXPECT_EQ(first->GetPropertyText("MAJ_Adresa"), "Zámek 1");
  // The stand has the same parcel group but does not look up the owner through it; only its stand
  // groups do.
  EXPECT_EQ(stand->GetPropertyText("VLASTNIK"), "0");
}

TEST_F(ParcelModelTest, StandGroupsReadWhatOnlyTheirStandHas) {
  Owned<Tgis_ForestModel> forest(new Tgis_ForestModel());
  Tgis_PorostniSkupina* g = forest->FindOrCreateSkupinaByPath(1, 1, 10, "A", "1", "1a1");
  Tgis_Porost* stand = g->Get_Porost();
  auto* record = new TDynamicProperties();
  stand->SetProperties(record);
  record->SetPropertyText("HOSP_SOUB", "45");
  stand->SetPropertyText("HOSP_SOUB", "45");
  EXPECT_EQ(g->GetPropertyText("HOSP_SOUB"), "45");
  // A stand group passes these writes up to its stand, so they hold for all groups of that stand.
  g->SetPropertyText("KAT", "10");
  g->SetPropertyText("NextZVL_STATUT", "Z1");
  EXPECT_EQ(stand->KATS, "10");
  EXPECT_EQ(stand->ZVL_STATUT, "Z1");
  EXPECT_EQ(g->GetPropertyText("KATS"), "10");
  Owned<Tgis_PorostniSkupina> loose(new Tgis_PorostniSkupina());
  // With no stand above, the write is lost without an error and the read is empty.
  loose->SetPropertyText("KAT", "10");
  EXPECT_EQ(loose->GetPropertyText("KAT"), "");
  EXPECT_EQ(loose->GetPropertyText("HOSP_SOUB"), "");
}

}  // namespace
}  // namespace sulka
