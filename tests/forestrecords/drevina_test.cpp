// The species row: code checks and names from the code lists, genetic
// class, pollution zone, site classes, small derived values, the damage
// texts, the collection's sums and the storey's blank row.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "forestdata/codelists/base/codelistsheld.h"
#include "forestdata/codelists/base/propertydesc.h"
#include "forestdata/codelists/codes/ciselnik.h"
#include "forestdata/codelists/tables/skupinydrevin.h"
#include "forestdata/records/model/growthheld.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/model/switches.h"
#include "drevina_fixture.h"

namespace sulka::testing {
namespace {

using SpeciesRowTest = SpeciesTest;

// The rows cover a full entry, an entry without a German abbreviation, a missing code and a blank
// one. A code the list lacks reads as "*zz2*" followed by the code, so it stays visible, while a
// blank code gives empty names and still counts as not in order.
TEST_F(SpeciesRowTest, CodeChecksAndNamesFromTheSpeciesCodeList) {
  struct Row {
    const char* code;
    int32_t drKod;
    bool known;
    const char* name;
    const char* german;
  };
  const Row rows[] = {
      {"SM", 1, true, "smrk ztepilý", "Fi"},
      {"bk", 37, true, "buk lesní", "Rotbuche"},  // no German abbreviation: the German name
      {"QQ", -1, false, "*zz2*QQ", "*zz2*QQ"},     // a code the list lacks
      {"   ", -1, false, "", ""},
  };
  SpeciesCodeList();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.code);
    TDrevina* d = Species(r.code);
    EXPECT_EQ(d->GetDR_KOD(), r.drKod);
    EXPECT_EQ(d->GetDR_ZKRvPoradku(), r.known);
    EXPECT_EQ(d->GetPropertyText("DR_NAZ"), r.name);
    EXPECT_EQ(d->GetPropertyText("DR_ZKR_nazev"), r.name);
    EXPECT_EQ(d->GetZkratka_nebo_Nazev_nemecky(), r.german);
  }
}

// With no list to check against, a code cannot be called wrong, so even "QQ" is in order and
// serves as its own name. The numeric look-ups fall back to -1 for DR_KOD and 0 for the others.
TEST_F(SpeciesRowTest, WithoutCodeListsTheCodeIsTakenAsItIs) {
  TDrevina* d = Species("QQ");
  EXPECT_TRUE(d->GetDR_ZKRvPoradku());
  EXPECT_EQ(d->GetDR_NAZ(), "QQ");
  EXPECT_EQ(d->GetDR_KOD(), -1);
  EXPECT_EQ(d->GetCislo_SLHP(), 0);
  EXPECT_EQ(d->GetBeznyPrirTab(), 0);
  EXPECT_EQ(d->GetPMPTab(), 0);
  EXPECT_EQ(d->GetCPPTab(), 0);
}

// The code list stores this number as text. "10" converts, a blank species gives 0 without a
// conversion, and the "x" stored for BK raises the error that the getter lets through.
TEST_F(SpeciesRowTest, Cislo_SLHPPassesOnAConversionError) {
  SpeciesCodeList();
  EXPECT_EQ(Species("SM")->GetCislo_SLHP(), 10);
  EXPECT_EQ(Species("   ")->GetCislo_SLHP(), 0);
  EXPECT_THROW(Species("BK")->GetCislo_SLHP(), EConvertError);
}

TEST_F(SpeciesRowTest, GeneticClassByStoredTextOrAgeLimit) {
  struct Row {
    const char* stored;
    const char* code;
    int32_t vek;
    const char* expected;
  };
  // The rows pin the age limits: 60 for SM, 30 for BR and 40 for DG. At the limit the class is
  // empty and one year later it is C. The stored letters a and b are read in capitals.
  const Row rows[] = {
      {"b", "SM", 10, "B"},  {"a", "SM", 10, "A"},   {"D", "SM", 10, "D"},  {"S", "SM", 10, "S"},
      {"s", "SM", 70, "C"},  // a small s is no class of its own: the age limit of 60 decides
      {"s", "SM", 60, ""},   {"", "BR", 30, ""},     // the limit must be exceeded
      {"", "BR", 31, "C"},   {"", "DG", 40, ""},     {"", "DG", 41, "C"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.stored) + " " + r.code + " " + std::to_string(r.vek));
    etaz->VEK = r.vek;
    TDrevina* d = Species(r.code);
    d->SetPropertyText("GEN_KLAS", r.stored);
    EXPECT_EQ(d->GetPropertyText("GEN_KLAS"), r.expected);
    // Reading works the class out afresh and leaves the stored text as it was, so "s" stays "s"
    // even where C is read.
    EXPECT_EQ(d->GEN_KLAS, r.stored);
  }
}

// Reading has a side effect: blanks are removed from the stored field, so "0 1" becomes "01" and
// reads as "0/1". Data kind 6 knows just the plain zones, so "4a" reads as "4" and "hol" as "0",
// yet the field keeps the finer value.
TEST_F(SpeciesRowTest, PollutionZoneReadingNormalisesTheField) {
  struct Row {
    const char* stored;
    uint8_t typDat;
    const char* read;
    const char* field;
  };
  const Row rows[] = {
      {"0 1", kTypDatKev98, "0/1", "01"}, {"", kTypDatKev98, "0", ""}, {" 2 ", kTypDatKev98, "2", "2"},
      {"4a", kTypDatKev98, "4a", "4a"},   {"4a", 6, "4", "4a"},         {"hol", 6, "0", "hol"},
      {"4b", 6, "4", "4b"},               {"hol", kTypDatKev98, "hol", "hol"}, {"3", 6, "3", "3"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.stored);
    TDrevina* d = Species("SM");
    d->SetTypDat(r.typDat);
    // Assigned straight to the field, because the property setter would already remove the blank
    // and the slash, as the last check of this test shows.
    d->IMISE = r.stored;
    EXPECT_EQ(d->GetPropertyText("IMISE"), r.read);
    EXPECT_EQ(d->IMISE, r.field);
  }
  TDrevina* d = Species("SM");
  d->SetPropertyText("IMISE", " 0/1");
  EXPECT_EQ(d->IMISE, "01");
}

// For data kind 6 a share of 100 in PROC_SOUS changes the code that is read: SOJ for the conifer
// SM and SOL for the broadleaf BK. At 99 the row reads as its own species again, so the stored
// code was not overwritten.
TEST_F(SpeciesRowTest, DeadWoodSpeciesOfDataKind6) {
  TDrevina* sm = Species("SM");
  TDrevina* bk = Species("BK");
  for (TDrevina* d : {sm, bk}) {
    d->SetTypDat(6);
    d->PROC_SOUS = 100;
  }
  EXPECT_EQ(sm->GetPropertyText("DR_ZKR"), "SOJ");
  EXPECT_EQ(bk->GetPropertyText("DR_ZKR"), "SOL");
  EXPECT_FALSE(bk->GetJehlicnaty());  // the stored code decides
  bk->PROC_SOUS = 99;
  EXPECT_EQ(bk->GetPropertyText("DR_ZKR"), "BK");
}

TEST_F(SpeciesRowTest, SiteClassSettersAndChecks) {
  struct SetRow {
    const char* code;
    int32_t set;
    int32_t stored;
  };
  // A small positive number is taken as a relative class and converted, so 7 for SM is stored as
  // 22. The values 28, 0 and -3 are stored unchanged, and KR ends up with 0.
  const SetRow sets[] = {
      {"SM", 7, 22},  // a relative class: 36 - 2 x 7
      {"SM", 28, 28}, {"SM", 0, 0}, {"SM", -3, -3}, {"BO", 2, 28}, {"KR", 5, 0},
  };
  for (const SetRow& r : sets) {
    SCOPED_TRACE(std::string(r.code) + " " + std::to_string(r.set));
    TDrevina* d = Species(r.code);
    d->SetPropertyText("BON_A", std::to_string(r.set));
    EXPECT_EQ(d->BON_A, r.stored);
  }

  struct VyhlRow {
    const char* code;
    int32_t bonA;
    int32_t vyhl;
  };
  // The way back from the absolute class: 28 for BO gives 2, matching the setter row above. Values
  // outside the usable range, such as 9 and 52 for SM, give 0, as does KR.
  const VyhlRow vyhl[] = {{"BO", 28, 2}, {"SM", 9, 0}, {"SM", 52, 0}, {"SM", 40, 1}, {"KR", 28, 0}};
  for (const VyhlRow& r : vyhl) {
    SCOPED_TRACE(std::string(r.code) + " " + std::to_string(r.bonA));
    TDrevina* d = Species(r.code);
    d->BON_A = r.bonA;
    EXPECT_EQ(d->GetBON_RVyhl(), r.vyhl);
  }

  struct CheckRow {
    const char* code;
    int32_t bonA;
    bool ok;
  };
  // Odd classes fail. A class of 0 fails for SM but passes for KR and for the unknown QQ. The
  // upper bound depends on the species, as 40 passes for MD, JD and DG but not for SM or BK, and
  // SM passes at 14 but not at 12.
  const CheckRow checks[] = {
      {"SM", 29, false}, {"KR", 29, false}, {"SM", 0, false}, {"KR", 0, true},  {"QQ", 0, true},
      {"MD", 40, true},  {"JD", 40, true},  {"DG", 40, true}, {"SM", 40, false}, {"BK", 40, false},
      {"SM", 14, true},  {"SM", 12, false},
  };
  for (const CheckRow& r : checks) {
    SCOPED_TRACE(std::string(r.code) + " " + std::to_string(r.bonA));
    TDrevina* d = Species(r.code);
    d->BON_A = r.bonA;
    EXPECT_EQ(d->BON_AvPoradku(), r.ok);
  }
}

// In the exchange text a missing class is an empty string and not "0". The setter skips the
// leading letter of "x28" and stores 28.
TEST_F(SpeciesRowTest, ExchangeFormsOfTheSiteClass) {
  TDrevina* d = Species("SM");
  EXPECT_EQ(d->GetPropertyText("BON_A_XML"), "");
  d->SetPropertyText("BON_A_XML", "x28");
  EXPECT_EQ(d->BON_A, 28);
  EXPECT_EQ(d->GetPropertyText("BON_A_XML"), "28");
  d->SetPropertyText("BON_R_XML", "4");
  EXPECT_EQ(d->BON_R, 4);  // stored; the published BON_R computes
  etaz->VEK = 70;
  EXPECT_EQ(d->GetBON_RComputed(), LookupBonitaR2("SM", 70, 28));
  d->BON_A = 0;
  // Empty although 4 was stored in BON_R above: without an absolute class there is no relative one
  // to write out.
  EXPECT_EQ(d->GetPropertyText("BON_R_XML"), "");
}

// A height is refused only where a curve exists to contradict it. KR at 100 years and SM at 15
// have none, so even 40 m at age 15 passes.
TEST_F(SpeciesRowTest, HeightAndAgeAgreeWithTheSiteClassCurves) {
  struct Row {
    const char* code;
    int32_t vek;
    int32_t vyska;
    bool ok;
  };
  const Row rows[] = {
      {"SM", 100, 30, true},
      {"SM", 100, 10, false},  // 4 m below the lowest curve
      // No curve answers here: nothing contradicts the height.
      {"KR", 100, 10, true},
      {"SM", 15, 40, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.code) + " " + std::to_string(r.vek) + " " + std::to_string(r.vyska));
    etaz->VEK = r.vek;
    TDrevina* d = Species(r.code);
    d->VYSKA = r.vyska;
    EXPECT_EQ(d->GetVyskaAVekVPoradku(), r.ok);
  }
  etaz->VEK = 100;
  TDrevina* d = Species("SM");
  d->VYSKA = 30;
  // The reverse look-up: SM 30 m high at age 100 lies on the curve of site class 30.
  EXPECT_EQ(d->GetBON_AVypoctena(), 30);
}

TEST_F(SpeciesRowTest, SmallDerivedValues) {
  etaz->ZAKM = 8;
  etaz->ETAZ_PP = 2.0;
  TDrevina* d = Species("SM");
  d->ZAST = 50;
  d->TLOUSTKA = 30;
  d->VYSKA = 25;
  d->DR_ZAS_CEL = 100;
  // The storey's area of 2.0 times the species' share of 50 % times the stocking of 8 tenths: 2.0
  // x 0.5 x 0.8 = 0.8.
  EXPECT_DOUBLE_EQ(d->GetRedukovanaPlocha(), 0.8);
  EXPECT_DOUBLE_EQ(d->GetStihlKoef(), 25.0 / 30.0);

  struct TvRow {
    int32_t tv;
    int32_t prumer;
  };
  // Thinning the whole stock of 100 gives the stand's own diameter of 30, and no thinning gives 0.
  // Half the stock takes the thinner trees' mean, rounded half to even.
  for (const TvRow& r : {TvRow{100, 30}, TvRow{0, 0}, TvRow{50, 26}}) {  // 25.5 to the even 26
    d->DR_TV = r.tv;
    EXPECT_EQ(d->GetPrumerTloustTV(), r.prumer) << r.tv;
  }

  // OBJ_SOUS is not stored but worked out from the share: 15 % of 200 is 30. Writing 50 turns it
  // back into a share, 50 / 200 = 25 %. With no stock there is nothing to divide by, and the share
  // becomes 0.
  d->DR_ZAS_CEL = 200;
  d->PROC_SOUS = 15;
  EXPECT_EQ(d->GetPropertyText("OBJ_SOUS"), "30");
  d->SetPropertyText("OBJ_SOUS", "50");
  EXPECT_EQ(d->PROC_SOUS, 25);
  d->DR_ZAS_CEL = 0;
  d->SetPropertyText("OBJ_SOUS", "50");
  EXPECT_EQ(d->PROC_SOUS, 0);

  // A diameter of 0 would divide by zero, so the ratio falls back to 1.0.
  d->TLOUSTKA = 0;
  EXPECT_DOUBLE_EQ(d->GetStihlKoef(), 1.0);

  // The exchange text has two decimals and a point, while the setter also accepts a decimal comma.
  d->PLOCHA_DREVINY = 1.235;
  EXPECT_EQ(d->GetPropertyText("PLOCHA_DREVINY_XML"), "1.24");
  d->SetPropertyText("PLOCHA_DREVINY_XML", "0,5");
  EXPECT_DOUBLE_EQ(d->PLOCHA_DREVINY, 0.5);

  struct VybRow {
    const char* stored;
    int32_t value;
  };
  // "V" stands for 99 in the exchange form, and text that is no number gives 0.
  for (const VybRow& r : {VybRow{"V", 99}, VybRow{"12", 12}, VybRow{"x", 0}, VybRow{"", 0}}) {
    d->VYB_STR = r.stored;
    EXPECT_EQ(d->GetPropertyText("VYB_STR_XML"), std::to_string(r.value)) << r.stored;
  }
  d->SetPropertyText("VYB_STRInt", "7");
  EXPECT_EQ(d->VYB_STR, "7");

  // The short form cuts at three characters and leaves a shorter text unpadded.
  d->GEN_PUVOD_OBLAST = "AB";
  EXPECT_EQ(d->GetGEN_PUVOD_OBLAST_ZKR(), "AB");
  d->GEN_PUVOD_OBLAST = "ABCD";
  EXPECT_EQ(d->GetGEN_PUVOD_OBLAST_ZKR(), "ABC");
}

// The colour set on a property tells whether a user entered it. A row without the collection of
// properties, or with an empty one, answers false. N_ProcentoTV counts for the thinning view and
// POCET_KMENU for the stock view, so one does not turn on the other.
TEST_F(SpeciesRowTest, UserEnteredColoursInStockAndThinning) {
  TDrevina* d = Species("SM");
  EXPECT_FALSE(d->GetMamodrouBarvuVZasobach());
  EXPECT_FALSE(d->GetMamodrouBarvuVProbirkach());
  d->CreateVlastnostiMN();
  EXPECT_FALSE(d->GetMamodrouBarvuVProbirkach());
  d->SetBarvaVlastnosti("N_ProcentoTV", kClAqua);
  EXPECT_TRUE(d->GetMamodrouBarvuVProbirkach());
  EXPECT_FALSE(d->GetMamodrouBarvuVZasobach());
  d->SetBarvaVlastnosti("POCET_KMENU", kClAqua);
  EXPECT_TRUE(d->GetMamodrouBarvuVZasobach());
}

// 1500 reads as 999, and five readings leave a single protocol text. The value 999 itself is still
// within bounds, so the second row adds no text and the count stays at 1.
TEST_F(SpeciesRowTest, TooLargeCurrentIncrementIsToldOnceAndNeverAsABox) {
  TDrevina* d = Species("SM");
  d->DR_CBP = 1500;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(d->GetPropertyText("DR_CBP"), "999");
  const std::vector<std::string> told = Protocol();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "Ve dřevině " + d->GetCeleOznaceni() + " příliš velký CBP.");
  EXPECT_TRUE(services.ui.Texts().empty());

  TDrevina* ok = Species("BK");
  ok->DR_CBP = 999;
  EXPECT_EQ(ok->GetPropertyText("DR_CBP"), "999");
  ok->DR_CBP = 0;  // not entered: the actual increment, 0 without a stock
  EXPECT_EQ(ok->GetPropertyText("DR_CBP"), "0");
  EXPECT_EQ(Protocol().size(), 1u);
}

// The kinds 3 and 5 are looked up in the code table for the worded text, while the numeric text
// uses them as they are. "@$&" stands between the rows, in the order in which they were added.
TEST_F(SpeciesRowTest, DamageTextsJoinedOverTheRows) {
  MakeCodeTable(CodeTable::tb_posk, "posk.db",
            {{"Kod", FieldType::String, 4}, {"POPIS", FieldType::String, 30}}, {{"3", "vítr"}, {"5", "sníh"}});
  TDrevina* d = Species("SM");
  for (auto [kind, extent] : {std::pair{3, 40}, std::pair{5, 10}}) {
    d->GetPoskozeniMN()->SetNovyPrvek(std::to_string(kind));
    TPoskozeni* p = d->GetPoskozeni();
    p->SetPOSKOZ_D(kind);
    p->POSKOZ_R = extent;
  }
  EXPECT_EQ(d->GetPropertyText("Poskozeni_Slovne_Prelamane"), "vítr -40%@$&sníh -10%");
  EXPECT_EQ(d->GetPropertyText("Poskozeni_Ciselne_Prelamane"), "3-40%@$&5-10%");
}

// SM counts as a conifer and BK as a broadleaf, and the four sums differ, so a mix-up between kind
// or column would show.
TEST_F(SpeciesRowTest, ThinningAndFellingSumsByConiferAndBroadleaf) {
  TDrevina* sm = Species("SM");
  sm->DR_TV = 110;
  sm->DR_TO = 22;
  TDrevina* bk = Species("BK");
  bk->DR_TV = 5;
  bk->DR_TO = 7;
  TDrevinaMN* m = etaz->GetDrevinaMN();
  EXPECT_EQ(m->GetPropertyText("TV_jehlicnata"), "110");
  EXPECT_EQ(m->GetPropertyText("TO_jehlicnata"), "22");
  EXPECT_EQ(m->GetPropertyText("TV_listnata"), "5");
  EXPECT_EQ(m->GetPropertyText("TO_listnata"), "7");
  // The guard switches volumes to under bark until the end of the test, so 110 now reads as 100.
  // The checks above must come before it.
  ObjemyBezKuryGuard underBark(true);
  EXPECT_EQ(m->GetTV_jehlicnata(), 100);
}

// The blank row has a code of three blanks and takes the storey's RId, here 42, as its Vazba. A
// second request finds that row, makes it current and tells the user, and the count stays at 2.
TEST_F(SpeciesRowTest, AnEmptySpeciesRowIsAddedOnce) {
  Species("SM")->ZAST = 60;
  etaz->RId = 42;
  etaz->AddEmptyDrevina();
  TDrevina* blank = etaz->GetDrevina();
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(blank->GetDR_ZKR(), "   ");
  EXPECT_EQ(blank->Vazba, 42);
  EXPECT_EQ(blank->ZAST, 0);  // not offered while the switch is off
  EXPECT_TRUE(services.ui.Texts().empty());

  // Moves the current row away from the blank one; otherwise the check below could not tell that
  // the second call went back to it. Row names are padded to three characters, hence the blank
  // after SM.
  etaz->GetDrevinaMN()->SetJmenoAktualnihoPrvku("SM ");
  etaz->AddEmptyDrevina();
  EXPECT_EQ(etaz->GetDrevinaMN()->GetCount(), 2);
  EXPECT_EQ(etaz->GetDrevina(), blank);
  EXPECT_EQ(services.ui.Texts(),
            std::vector<std::string>{"Prázdný dřevinný řádek existuje. Zobrazuji existujicí dřevinný řádek."});
}

TEST_F(SpeciesRowTest, AnEmptySpeciesRowIsOfferedTheMissingShare) {
  // The switch lies outside the fixture, so it is turned off again right after the call and does
  // not carry over to later tests.
  SetNabizetZast100(true);
  Species("SM")->ZAST = 60;
  Species("BK")->ZAST = 15;
  etaz->AddEmptyDrevina();
  SetNabizetZast100(false);
  TDrevina* blank = etaz->GetDrevina();
  // The shares entered are 60 and 15, so 100 - 75 = 25 is offered. The colour marks it like a
  // value entered by hand.
  EXPECT_EQ(blank->ZAST, 25);
  EXPECT_EQ(blank->GetBarvaVlastnosti("ZAST"), kClAqua);
}

TEST_F(SpeciesRowTest, IncrementsFromTheGrowthTable) {
  // The first row serves the current increment for the ages 70 to 75, and the second the means up
  // to the felling age of 100. The index lists the fields by which the rows are looked up.
  MakeCodeTable(CodeTable::Tb_RustTab, "rusttab.db",
                {{"DR", FieldType::String, 3},
                 {"BON", FieldType::Integer, 0},
                 {"VEK1", FieldType::Integer, 0},
                 {"VEK2", FieldType::Integer, 0},
                 {"BEZNPRIR", FieldType::Integer, 0},
                 {"Z_HR_H", FieldType::Float, 0},
                 {"CELKPROD", FieldType::Float, 0}},
                {{"SM", "28", "70", "75", "12", "0", "0"}, {"SM", "28", "70", "100", "0", "500", "800"}},
                "DR;BON;VEK1;VEK2");
  etaz->VEK = 74;
  etaz->OBMYTI = 100;
  etaz->ZAKM = 10;
  etaz->ETAZ_PP = 100;
  TDrevina* d = Species("SM");
  d->BON_A = 28;
  d->ZAST = 100;
  EXPECT_EQ(d->GetPropertyText("BeznyPrirTab"), "12");
  // The means divide the table's totals by the felling age: 500 / 100 = 5 and 800 / 100 = 8. The
  // DR_ values then multiply by the storey's area of 100, with full share and stocking, to give
  // 500 and 800.
  EXPECT_EQ(d->GetPropertyText("PMPTab"), "5");
  EXPECT_EQ(d->GetPropertyText("CPPTab"), "8");
  EXPECT_EQ(d->GetPropertyText("BeznyPrirSkut"), "0");  // no stock yet
  EXPECT_EQ(d->GetPropertyText("DR_PMP"), "500");
  EXPECT_EQ(d->GetPropertyText("DR_CPP"), "800");
  // Any stock at all is enough to bring in the actual increment: 12 from the table x 100 of area =
  // 1200. That exceeds what DR_CBP can show, hence the cap below.
  d->DR_ZAS_CEL = 1;
  EXPECT_EQ(d->GetBeznyPrirSkut(), 1200);
  // Not entered and 1000 or more: capped, told once in the protocol.
  EXPECT_EQ(d->GetPropertyText("DR_CBP"), "999");
  EXPECT_EQ(d->GetPropertyText("DR_CBP"), "999");
  EXPECT_EQ(Protocol().size(), 1u);
  EXPECT_TRUE(services.ui.Texts().empty());
  ObjemyBezKuryGuard underBark(true);
  EXPECT_EQ(d->GetBeznyPrirTab(), ZasobaBezKury(12, "SM"));
}

// A writer holds the look-ups of the growth table and the code-list holder
// for a pass: every value reads as it reads without the holds, the
// under-bark switch and a species the table lacks included.
TEST_F(SpeciesRowTest, HeldLookUpsReadAsTheUnheldOnes) {
  MakeCodeTable(CodeTable::Tb_RustTab, "rusttab.db",
                {{"DR", FieldType::String, 3},
                 {"BON", FieldType::Integer, 0},
                 {"VEK1", FieldType::Integer, 0},
                 {"VEK2", FieldType::Integer, 0},
                 {"BEZNPRIR", FieldType::Integer, 0},
                 {"Z_HR_H", FieldType::Float, 0},
                 {"CELKPROD", FieldType::Float, 0}},
                {{"SM", "28", "70", "75", "12", "0", "0"},
                 {"SM", "28", "70", "100", "0", "500", "800"},
                 {"SM", "30", "80", "85", "15", "0", "0"},
                 {"SM", "30", "80", "100", "0", "700", "900"}},
                "DR;BON;VEK1;VEK2");
  etaz->OBMYTI = 100;
  etaz->ZAKM = 10;
  etaz->ETAZ_PP = 100;
  struct Row {
    const char* code;
    int32_t bonA;
  };
  std::vector<TDrevina*> rows;
  // SM 28 returns after SM 30, so a held look-up that kept its last answer without comparing the
  // key would give a wrong value. BK has no row in the table, and XX has no site class either.
  for (const Row& r : {Row{"SM", 28}, Row{"SM", 30}, Row{"SM", 28}, Row{"BK", 28}, Row{"XX", 0}}) {
    TDrevina* d = Species(r.code);
    d->BON_A = r.bonA;
    d->ZAST = 20;
    d->DR_ZAS_CEL = 3;
    rows.push_back(d);
  }
  const char* const properties[] = {"BeznyPrirTab", "PMPTab", "CPPTab", "BeznyPrirSkut", "PMPSkut", "CPPSkut",
                                    "DR_PMP", "DR_CPP", "DR_KOD", "DR_NAZ"};
  // The ages form the outer loop and the rows the inner one, so the key changes from row to row.
  // Two volume settings, two ages, five rows and ten properties make 200 texts.
  auto read = [&] {
    std::vector<std::string> texts;
    for (bool underBark : {false, true}) {
      ObjemyBezKuryGuard volumes(underBark);
      for (int32_t age : {74, 84})
        for (TDrevina* d : rows) {
          etaz->VEK = age;
          for (const char* p : properties) texts.push_back(d->GetPropertyText(p));
        }
    }
    return texts;
  };
  // Must be read before the two holders are made, since they stay in force until the end of the
  // test.
  const std::vector<std::string> plain = read();
  CodeListHoldersHeld holders;
  GrowthTablesHeld growth;
  EXPECT_EQ(read(), plain);
  EXPECT_EQ(read(), plain);
}

}  // namespace
}  // namespace sulka::testing
