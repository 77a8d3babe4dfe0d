// The parcel model from layers: parcel numbers and kind codes as the
// attributes write them, the build of areas, groups, parcels, parts and
// owners on small maps made in code, the transfer model and the area sum,
// block lines, what a second run does, and the whole tool driven by a
// command script over the sample block.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "builder_fixture.h"
#include "core/commands/commandline.h"
#include "core/elements/propertytext.h"
#include "forestmodel/builders/parcelbuilder.h"
#include "forestmodel/owners.h"
#include "forestmodel/parcels.h"

namespace sulka::testing {
namespace {

// Kinds chosen for these maps: NewTool tells them to the tool and AreaFeature takes them as its
// first argument. They must differ from each other, and from the 9 that one test uses for an area
// of a foreign kind.
constexpr int kKatastr = 1, kSkupinaParcel = 2, kParcela = 3;

// The text is split at the slash and the two numbers are read separately, so one can be kept when
// the other fails. The readable flag is false as soon as either of them could not be read.
TEST(ParcelNumberText, EveryWrittenForm) {

  struct Case {
    const char* text;
    int32_t parcis, parpod;
    bool readable;
  };
  // In "12/3a" the letter after the sub-number is dropped and 3 is kept, but in "12a" the same
  // letter spoils the main number, which becomes 0. "st. 12/3" loses its main number and keeps the
  // 3. A star or a minus makes the main number negative. Eleven nines do not fit an int32_t, so
  // they give 0 and unreadable. An empty text counts as readable 0/0; telling that it is missing
  // is left to the builder.
  const Case cases[] = {
      {"245/12", 245, 12, true},
      {"245", 245, 0, true},
      {"/7", 0, 7, true},
      {" 245 / 12 ", 245, 12, true},
      {"12/3a", 12, 3, true},
      {"*12", -12, 0, true},
      {"*12/4", -12, 4, true},
      {"-12", -12, 0, true},
      {"st. 12", 0, 0, false},
      {"st. 12/3", 0, 3, false},
      {"12a", 0, 0, false},
      {"12/a", 12, 0, false},
      {"12/", 12, 0, true},
      {"12/3/4", 12, 3, true},
      {"", 0, 0, true},
      {"99999999999", 0, 0, false},
      {"12/99999999999", 12, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ParcelNumberText n = ParseParcelNumberText(c.text);
    EXPECT_EQ(n.parcis, c.parcis);
    EXPECT_EQ(n.parpod, c.parpod);
    EXPECT_EQ(n.readable, c.readable);
  }
}

TEST(ParcelKind, CodesAndTexts) {
  struct Code {
    int32_t code;
    bool negative, pk, gp;
  };
  // The three marks are independent of each other: code 4 gives a negative number and the land
  // register without a geometric plan, code 7 gives the last two without the negative number.
  // Codes 0 and 2 set none.
  const Code codes[] = {{0, false, false, false}, {1, true, false, false}, {2, false, false, false},
                        {3, false, true, false},  {4, true, true, false},  {5, false, true, false},
                        {6, true, true, true},    {7, false, true, true}};
  for (const Code& c : codes) {
    SCOPED_TRACE(c.code);
    const ParcelKindMarks m = ParcelKindFromCode(c.code);
    EXPECT_EQ(m.negative, c.negative);
    EXPECT_EQ(m.pk, c.pk);
    EXPECT_EQ(m.gp, c.gp);
  }
  struct Text {
    const char* text;
    const char* pkText;
    const char* gpText;
    bool pk, gp;
  };
  // The attribute text is trimmed and upper-cased, the configured text is taken as it stands. So "
  // gp " matches "GP", but "pk" does not match a configured "pk", because it is compared as "PK".
  // A match with the GP text sets pk as well. An empty attribute matches nothing, even when the
  // configured texts are empty, and upper-casing must also cover letters such as ě.
  const Text texts[] = {
      {"PK", "PK", "GP", true, false},  {"pk", "PK", "GP", true, false}, {" gp ", "PK", "GP", true, true},
      {"KN", "PK", "GP", false, false}, {"", "", "", false, false},      {"pk", "pk", "gp", false, false},
      {"zě", "ZĚ", "", true, false},
  };
  for (const Text& t : texts) {
    SCOPED_TRACE(t.text);
    const ParcelKindMarks m = ParcelKindFromText(t.text, t.pkText, t.gpText);
    // The sign comes from numeric codes; none of these texts sets it.
    EXPECT_FALSE(m.negative);
    EXPECT_EQ(m.pk, t.pk);
    EXPECT_EQ(m.gp, t.gp);
  }
}

// A cadastral map made in code: the tool reads area kinds kKatastr,
// kSkupinaParcel and kParcela with the attributes KU, SKP, PARCIS, PARPOD and VL.
class ParcelBuilderTest : public BuilderTest {
 protected:
  // Model, owner list and line layer belong to the fixture, not to the tool, so they outlast the
  // tools a test makes and keep what earlier runs built.
  void SetUp() override {
    BuilderTest::SetUp();
    model = new Tgis_ParcelModel();
    owners = new Tgis_Majitele();
    lines = new TRectEntity();
  }
  void TearDown() override {
    // The tool refers to everything freed below, so it goes first. The areas layer lists units
    // that the model holds, so it goes before the model.
    if (tool) tool->Free();
    if (areasLayer) areasLayer->Free();
    lines->Free();
    model->Free();
    owners->Free();
    BuilderTest::TearDown();
  }

  // Frees the previous tool itself, so loops can call it straight away. The model, owners and
  // layers are not emptied; a loop that counts on an empty model calls FreeAll first. An areas
  // layer has to be set again through AreasLayer().
  TCreateParcelModel* NewTool() {
    if (tool) tool->Free();
    tool = new TCreateParcelModel();
    tool->Comment = "Katastr";
    tool->SetParcelModel(model);
    tool->SetMajitele(owners);
    tool->SetLinesLayer(lines);
    tool->KatastrGroup = kKatastr;
    tool->SkupinaParcelGroup = kSkupinaParcel;
    tool->ParcelaGroup = kParcela;
    tool->KatastrPropertyName = "KU";
    tool->KatastrPropertyName1 = "KU1";
    tool->SkupinaParcelPropertyName = "SKP";
    tool->ParcisPropertyName = "PARCIS";
    tool->ParpodPropertyName = "PARPOD";
    tool->VlastnikPropertyName = "VL";
    return tool;
  }
  // The areas (and a boundary line unless told otherwise) as the tool's layers.
  void Give(const std::vector<TGeometryElement*>& areas, bool withLine = true) {
    // The builder stops with Error 1 when it has no lines, so by default one boundary line goes
    // along with the areas.
    auto* are = new TAreaCollection();
    for (TGeometryElement* a : areas) are->SetNextElement(a);
    if (!withLine) {
      tool->SetLayerModel(Layers({{"ARE", are}}));
      return;
    }
    auto* lin = new TPolyLineCollection();
    lin->SetNextElement(LineFeature({{0, 0}, {300, 0}}, {{"NAZEV", "hranice"}}));
    // An empty area collection is left out of the layers altogether, which leaves it without an
    // owner; hence the Free on the next line.
    tool->SetLayerModel(are->IsEmpty() ? Layers({{"LIN", lin}}) : Layers({{"LIN", lin}, {"ARE", are}}));
    if (are->IsEmpty()) are->Free();
  }
  // Runs the transfer and returns its reports, with an empty string meaning that nothing was
  // reported. The protocol is cleared first and delivered afterwards, so Protocol() then shows
  // this run alone.
  std::string Transfer() {
    ReportScope scope;
    main->protocol.clear();
    tool->TransferToModel();
    Deliver();
    return AllReports(scope);
  }
  // The protocol texts of the last run.
  std::string Protocol() const {
    std::string all;
    for (const std::string& t : main->protocol) all += t + "\n";
    return all;
  }
  // Creates the layer once and sets it on the current tool. The fixture keeps it, so a later run
  // meets the units that are already in it.
  TEntity* AreasLayer() {
    if (!areasLayer) areasLayer = new TRectEntity();
    tool->SetAreasLayer(areasLayer);
    return areasLayer;
  }
  Tgis_Parcela* Parcel(int32_t area, int32_t parcis, int32_t parpod) {
    // The order matters: FindKatastr also selects the area in which FindParcela then searches.
    // Where the third argument could name a former area code, -1 is passed.
    return model->FindKatastr(area) ? model->FindParcela(parcis, parpod, -1) : nullptr;
  }

  Tgis_ParcelModel* model = nullptr;
  Tgis_Majitele* owners = nullptr;
  TRectEntity* lines = nullptr;
  TRectEntity* areasLayer = nullptr;
  TCreateParcelModel* tool = nullptr;
};

// Area 612 with two parcel groups; parcel 245/12 in two parts, one in each
// group, both of owner 100; parcel 17 of nobody; area 613 with one parcel.
// Every feature carries VYM 2 for the transfer model.
std::vector<TGeometryElement*> SmallMap() {
  // The squares make the areas easy to follow: each part of 245/12 is 50 by 50, so 2500, and the
  // parcel has 5000. Area 613 and its group have no feature of their own and are known just from
  // the last parcel. The blanks in " 100 " and the empty PARPOD are deliberate. There are seven
  // features, numbered 1 to 7, and the counts in later tests rest on that.
  return {
      AreaFeature(kKatastr, SquareRing(0, 0, 300), {{"KU", "612"}, {"VYM", "2"}}, 1),
      AreaFeature(kSkupinaParcel, SquareRing(0, 0, 100), {{"KU", "612"}, {"SKP", "1"}, {"VYM", "2"}}, 2),
      AreaFeature(kSkupinaParcel, SquareRing(100, 0, 100), {{"KU", "612"}, {"SKP", "2"}, {"VYM", "2"}}, 3),
      AreaFeature(kParcela, SquareRing(0, 0, 50),
                  {{"KU", "612"}, {"SKP", "1"}, {"PARCIS", "245"}, {"PARPOD", "12"}, {"VL", "100"}, {"VYM", "2"}}, 4),
      AreaFeature(kParcela, SquareRing(100, 0, 50),
                  {{"KU", "612"}, {"SKP", "2"}, {"PARCIS", "245"}, {"PARPOD", "12"}, {"VL", " 100 "}, {"VYM", "2"}}, 5),
      AreaFeature(kParcela, SquareRing(150, 0, 50),
                  {{"KU", "612"}, {"SKP", "2"}, {"PARCIS", "17"}, {"PARPOD", ""}, {"VL", "0"}, {"VYM", "2"}}, 6),
      AreaFeature(kParcela, SquareRing(400, 0, 10),
                  {{"KU", "613"}, {"SKP", "1"}, {"PARCIS", "3"}, {"PARPOD", "0"}, {"VL", "200"}, {"VYM", "2"}}, 7),
  };
}

TEST_F(ParcelBuilderTest, BuildsAreasGroupsParcelsPartsAndOwners) {
  NewTool();
  Give(SmallMap());
  EXPECT_EQ(Transfer(), "");
  EXPECT_EQ(tool->Error, 0);

  Tgis_Katastr* k612 = model->FindKatastr(612);
  ASSERT_NE(k612, nullptr);
  EXPECT_EQ(Parts(k612), 1);
  // 613 comes into being through its parcel, although no feature describes the area itself.
  EXPECT_EQ(model->GetCount(), 2);
  ASSERT_NE(k612->GetSkupinyParcel(), nullptr);
  EXPECT_EQ(k612->GetSkupinyParcel()->GetCount(), 2);
  Tgis_SkupinaParcel* g1 = k612->FindSkupinaParcel(1);
  Tgis_SkupinaParcel* g2 = k612->FindSkupinaParcel(2);
  ASSERT_NE(g1, nullptr);
  ASSERT_NE(g2, nullptr);
  EXPECT_NEAR(g1->GetPlocha(), 10000, 1e-9);
  EXPECT_EQ(Parts(g2), 1);

  Tgis_Parcela* p245 = Parcel(612, 245, 12);
  ASSERT_NE(p245, nullptr);
  ASSERT_EQ(p245->PartCount(), 2);
  auto* first = p245->GetElement(0)->As<Tgis_ParcelaCast>();
  auto* second = p245->GetElement(1)->As<Tgis_ParcelaCast>();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // The group belongs to the part, not to the parcel, so one parcel can lie in two groups.
  EXPECT_EQ(first->GetSkupinaParcel(), g1);
  EXPECT_EQ(second->GetSkupinaParcel(), g2);
  EXPECT_TRUE(first->ParZar);
  EXPECT_FALSE(first->GP);
  EXPECT_FALSE(p245->PK);
  EXPECT_NEAR(first->GetPlocha(), 2500, 1e-9);
  EXPECT_NEAR(p245->GetPlocha(), 5000, 1e-9);

  // Owners: found or created by number, blanks around it dropped; "0" is nobody.
  ASSERT_EQ(owners->GetCount(), 2);
  Tgis_Majitel* m100 = owners->FindMajitel("100");
  ASSERT_NE(m100, nullptr);
  EXPECT_EQ(first->GetMajitel(), m100);
  EXPECT_EQ(second->GetMajitel(), m100);
  Tgis_Parcela* p17 = Parcel(612, 17, 0);
  ASSERT_NE(p17, nullptr);
  EXPECT_EQ(p17->GetElement(0)->As<Tgis_ParcelaCast>()->GetMajitel(), nullptr);
  ASSERT_NE(Parcel(613, 3, 0), nullptr);
  EXPECT_EQ(Parcel(613, 3, 0)->GetMajitel(), owners->FindMajitel("200"));

  // Without a transfer model no area sum and nothing in an areas layer; the
  // lines went to the lines layer; the boxes above the parts grew.
  EXPECT_EQ(p245->GetVymera(), 0);
  EXPECT_EQ(lines->GetCount(), 1);
  // The second group covers x from 100 to 200. Area 613 has no ring of its own, so its 410 comes
  // from the parcel at 400 with side 10.
  EXPECT_DOUBLE_EQ(g2->GetMaxX(), 200);
  EXPECT_DOUBLE_EQ(model->FindKatastr(613)->GetMaxX(), 410);
}

TEST_F(ParcelBuilderTest, ParcelNumbersAndKindsAsTheAttributesWriteThem) {
  struct Row {
    bool inOne;
    const char* parcis;
    const char* parpod;
    const char* kindName;  // nil: no kind attribute
    bool kindAsText;
    const char* kind;
    int32_t wantParcis, wantParpod;
    bool wantPK, wantGP;
    const char* report;  // what the run says, or nothing
  };
  // A number that cannot be read, or is missing, still builds a parcel under 0/0 and adds a
  // report. With kind 4 the number 245 becomes -245 and is marked as land register; "*12" becomes
  // -12 without that mark, because no kind is given.
  const Row rows[] = {
      {true, "245/12", "", nullptr, false, "", 245, 12, false, false, nullptr},
      {true, "245", "", nullptr, false, "", 245, 0, false, false, nullptr},
      {true, "/7", "", nullptr, false, "", 0, 7, false, false, nullptr},
      {true, "*12", "", nullptr, false, "", -12, 0, false, false, nullptr},
      {true, "st. 12", "", nullptr, false, "", 0, 0, false, false, "\"st. 12\" u č. 9"},
      {false, "245", "3", nullptr, false, "", 245, 3, false, false, nullptr},
      {false, "x245", "", nullptr, false, "", 0, 0, false, false, "číslo parcely (PARCIS) není číslo"},
      {false, "", "", nullptr, false, "", 0, 0, false, false,
       "číslo parcely (PARCIS) chybí, čte se jako 0 (1×, např. č. 9"},
      {true, " ", "", nullptr, false, "", 0, 0, false, false, "číslo parcely (PARCIS) chybí"},
      // Numeric kinds: 1, 4, 6 are building parcels, above 2 the land
      // register, above 5 a geometric plan.
      {false, "245", "", "KIND", false, "4", -245, 0, true, false, nullptr},
      {false, "245", "", "KIND", false, "6", -245, 0, true, true, nullptr},
      {false, "245", "", "KIND", false, "2", 245, 0, false, false, nullptr},
      {false, "245", "", "KIND", false, "5", 245, 0, true, false, nullptr},
      {false, "245", "", "KIND", false, "7", 245, 0, true, true, nullptr},
      // Kinds as text, compared upper-cased with PK and GP.
      {true, "245/1", "", "KIND", true, "gp", 245, 1, true, true, nullptr},
      {true, "245/1", "", "KIND", true, "PK", 245, 1, true, false, nullptr},
      {true, "245/1", "", "KIND", true, "KN", 245, 1, false, false, nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.parcis) + " " + r.kind);
    // Otherwise parcels from earlier rows would still be found, and the lookup below could succeed
    // without this row having built anything.
    model->FreeAll();
    NewTool();
    tool->ParcisPodInOne = r.inOne;
    // The KIND attribute is present in each row, but it counts only when the tool has been told
    // its name.
    if (r.kindName) tool->PARSKUKNPropertyName = r.kindName;
    tool->SetPARSKUKNasText(r.kindAsText);
    // Feature number 9 is the one the expected reports quote as "č. 9".
    Give({AreaFeature(kParcela, SquareRing(0, 0, 10),
                      {{"KU", "612"}, {"SKP", "1"}, {"PARCIS", r.parcis}, {"PARPOD", r.parpod}, {"KIND", r.kind}},
                      9)});
    const std::string reports = Transfer();
    if (r.report)
      EXPECT_NE(reports.find(r.report), std::string::npos) << reports;
    else
      EXPECT_EQ(reports, "");
    Tgis_Parcela* p = Parcel(612, r.wantParcis, r.wantParpod);
    ASSERT_NE(p, nullptr);
    auto* part = p->GetElement(0)->As<Tgis_ParcelaCast>();
    EXPECT_EQ(p->PK, r.wantPK);
    EXPECT_EQ(part->GP, r.wantGP);
    // A part of the land register carries the number without its sign, so
    // it reads back as the kind it was read from.
    EXPECT_EQ(part->GetPK(), r.wantPK);
    // For kind 4 the parcel is found under -245 while PKCIS holds 245. For "*12" without a kind
    // both land register numbers stay 0.
    EXPECT_EQ(part->PKCIS, r.wantPK ? std::abs(r.wantParcis) : 0);
    EXPECT_EQ(part->PKPOD, r.wantPK ? r.wantParpod : 0);
    // A numeric code is also kept on the part as it was written, so it can be read back.
    if (r.kindName && !r.kindAsText) {
      EXPECT_EQ(GetPropTextByName(part, "PAR_SKU_KN"), r.kind);
    }
  }
  // The test never sets these two, so they are the tool's own defaults, the ones the textual kinds
  // above were matched with.
  EXPECT_EQ(tool->PKText, "PK");
  EXPECT_EQ(tool->GPText, "GP");
}

// Three features share the number 5. Their former codes are 700, 701 and 700, so two parcels must
// arise, the first with two parts and the second with one.
TEST_F(ParcelBuilderTest, TheFormerAreaCodeTellsParcelsOfOneNumberApart) {
  NewTool();
  tool->KATUZE_KOD_PUVPropertyName = "PUV";
  Give({AreaFeature(kParcela, SquareRing(0, 0, 10), {{"KU", "612"}, {"PARCIS", "5"}, {"PUV", "700"}}, 1),
        AreaFeature(kParcela, SquareRing(10, 0, 10), {{"KU", "612"}, {"PARCIS", "5"}, {"PUV", "701"}}, 2),
        AreaFeature(kParcela, SquareRing(20, 0, 10), {{"KU", "612"}, {"PARCIS", "5"}, {"PUV", "700"}}, 3)});
  EXPECT_EQ(Transfer(), "");
  // Besides the check itself, this call selects the area that the two searches below work in.
  ASSERT_NE(model->FindKatastr(612), nullptr);
  Tgis_Parcela* p700 = model->FindParcela(5, 0, 700);
  Tgis_Parcela* p701 = model->FindParcela(5, 0, 701);
  ASSERT_NE(p700, nullptr);
  ASSERT_NE(p701, nullptr);
  EXPECT_NE(p700, p701);
  EXPECT_EQ(p700->PartCount(), 2);
  EXPECT_EQ(p701->PartCount(), 1);
}

TEST_F(ParcelBuilderTest, TheCadastralNumberFromTheAttributeItsAlternativeOrTheTool) {
  struct Row {
    int32_t katastrId;
    const char* ku;   // of the first feature
    const char* ku1;  // of the first feature
    int32_t want;     // the area of both features
    const char* nameAfter;
  };
  // A KatastrID above zero wins over both attributes, as the last row shows with 5 against 612.
  // When neither attribute gives a positive number, the area is 0 and the features are still built
  // into it.
  const Row rows[] = {
      {0, "612", "700", 612, "KU"},
      // An empty or non-positive first number: the alternative, for good.
      {0, "", "700", 700, "KU1"},
      {0, "-3", "700", 700, "KU1"},
      {0, "-3", "-4", 0, "KU1"},
      {5, "612", "700", 5, "KU"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.ku);
    model->FreeAll();
    // The run can change KatastrPropertyName on the tool itself, so a tool from an earlier row
    // would start with the wrong name.
    NewTool();
    tool->KatastrID = r.katastrId;
    Give({AreaFeature(kParcela, SquareRing(0, 0, 10), {{"KU", r.ku}, {"KU1", r.ku1}, {"PARCIS", "1"}}, 1),
          AreaFeature(kParcela, SquareRing(10, 0, 10), {{"KU", r.ku}, {"KU1", r.ku1}, {"PARCIS", "2"}}, 2)});
    Transfer();
    EXPECT_EQ(tool->Error, 0);
    // Both features must end in one area, also when the name was switched while the first of them
    // was read.
    ASSERT_EQ(model->GetCount(), 1);
    EXPECT_EQ(model->GetElement(0)->As<Tgis_Katastr>()->GetCislo(), r.want);
    EXPECT_EQ(tool->KatastrPropertyName, r.nameAfter);
  }
}

// The SKP attribute holds a text here, and groups are matched by it regardless of case, Czech
// letters included: "Lesy ČR", "lesy čr" and "LESY ČR" are one group. "Obec" has no group feature
// and is created from the parcel that names it.
TEST_F(ParcelBuilderTest, GroupsByTheirComment) {
  NewTool();
  tool->SKPByComment = true;
  Give({AreaFeature(kSkupinaParcel, SquareRing(0, 0, 10), {{"KU", "612"}, {"SKP", "Lesy ČR"}}, 1),
        AreaFeature(kParcela, SquareRing(0, 0, 5), {{"KU", "612"}, {"SKP", "lesy čr"}, {"PARCIS", "1"}}, 2),
        AreaFeature(kParcela, SquareRing(10, 0, 5), {{"KU", "612"}, {"SKP", "Obec"}, {"PARCIS", "2"}}, 3)});
  EXPECT_EQ(Transfer(), "");
  Tgis_Katastr* k = model->FindKatastr(612);
  ASSERT_NE(k, nullptr);
  ASSERT_EQ(k->GetSkupinyParcel()->GetCount(), 2);
  Tgis_SkupinaParcel* lesy = k->FindSkupinaParcelByComment("LESY ČR");
  Tgis_SkupinaParcel* obec = k->FindSkupinaParcelByComment("Obec");
  ASSERT_NE(lesy, nullptr);
  ASSERT_NE(obec, nullptr);
  // A group made from a text alone still needs a number of its own, distinct from that of the
  // others.
  EXPECT_NE(lesy->GetCislo(), obec->GetCislo());
  EXPECT_EQ(Parcel(612, 1, 0)->GetSkupinaParcel(), lesy);
  EXPECT_EQ(Parcel(612, 2, 0)->GetSkupinaParcel(), obec);
  // The parcel lying in the group adds no area to it; the one counted is the group's own.
  EXPECT_EQ(Parts(lesy), 1);
}

TEST_F(ParcelBuilderTest, TheTransferModelSetsValuesAndSumsTheParcelsArea) {
  NewTool();
  TStringListElement* t = tool->GetTransferModel();
  t->AddValue("VYM", "Vymera");
  t->AddValue("DYNAMIC", "POPIS");
  t->AddValue("DYNAMIC", "LVC");
  // An object reference takes no value from outside data.
  t->AddValue("VL", "Majitel");
  TEntity* layer = AreasLayer();
  // The three parts differ in place and VYM but share parcel number 7, so they gather in one
  // parcel.
  auto part = [](double x, const char* vym) {
    return AreaFeature(kParcela, SquareRing(x, 0, 10),
                       {{"KU", "612"}, {"PARCIS", "7"}, {"VYM", vym}, {"POPIS", "les"}, {"VL", "5"}, {"LVC", "4"}},
                       1);
  };
  // The parts of one new parcel in the order 100, 50, 150: the parcel's
  // area grows by a part only when the two differ.
  Give({part(0, "100"), part(10, "50"), part(20, "150"),
        AreaFeature(kKatastr, SquareRing(0, 0, 100), {{"KU", "612"}, {"VYM", "3"}}, 2)});
  const std::string reports = Transfer();
  EXPECT_NE(reports.find("Katastr: přenos nezapisuje do vlastnosti Majitel"), std::string::npos) << reports;
  // Three parts refuse the same item, which makes one report with a count, not three reports.
  EXPECT_NE(reports.find("gis_ParcelaCast (není to prostá hodnota) (3×"), std::string::npos) << reports;
  Tgis_Parcela* p = Parcel(612, 7, 0);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->PartCount(), 3);
  // Traced: 0 differs from 100 and becomes 100, 100 differs from 50 and becomes 150, 150 equals
  // the last part and stays. A plain sum would have given 300.
  EXPECT_DOUBLE_EQ(p->GetVymera(), 150);
  auto* first = p->GetElement(0)->As<Tgis_ParcelaCast>();
  EXPECT_DOUBLE_EQ(first->GetVymera(), 100);
  EXPECT_EQ(first->GetPropertyText("POPIS"), "les");
  // A name the unit publishes takes the value itself, not its bag.
  EXPECT_EQ(first->LVC, 4);
  EXPECT_FALSE(first->GetProperties()->HasProperty("LVC"));
  // The owner comes from its own attribute, not from the refused item.
  EXPECT_EQ(first->GetMajitel(), owners->FindMajitel("5"));
  // Each unit once in the areas layer.
  EXPECT_EQ(layer->GetCount(), 4);
  // An area has no Vymera of its own: the value waits in its attributes.
  EXPECT_EQ(model->FindKatastr(612)->GetPropertyText("Vymera"), "3");
}

// Repeating a run must leave areas, sums, owners and layers as they were, whether it meets the
// same feature objects or new ones with the same shapes.
TEST_F(ParcelBuilderTest, ASecondRunAttachesNothingTwice) {
  NewTool();
  tool->GetTransferModel()->AddValue("VYM", "Vymera");
  TEntity* layer = AreasLayer();
  Give(SmallMap());
  EXPECT_EQ(Transfer(), "");
  Tgis_Parcela* p245 = Parcel(612, 245, 12);
  ASSERT_NE(p245, nullptr);
  ASSERT_EQ(p245->PartCount(), 2);
  EXPECT_DOUBLE_EQ(p245->GetVymera(), 2);  // 0 + 2, then equal parts leave it
  // Taken after the first run, as the values that the repeated runs must leave unchanged.
  const double plocha = p245->GetPlocha();
  const int inLayer = layer->GetCount();

  // Over the very same layers, then over the same map read again.
  for (bool reread : {false, true}) {
    SCOPED_TRACE(reread);
    // New feature objects with equal rings: an area already present has to be recognised by more
    // than the identity of its feature.
    if (reread) Give(SmallMap());
    EXPECT_EQ(Transfer(), "");
    EXPECT_EQ(tool->Error, 0);
    // Seven is the whole of SmallMap: one area, two groups and four parcel features.
    EXPECT_NE(Protocol().find("plochy, které prvky modelu už mají z dřívějšího běhu, se znovu nepřidávají (7×"),
              std::string::npos)
        << Protocol();
    EXPECT_EQ(Parts(model->FindKatastr(612)), 1);
    // The group is looked up in area 612 because the line before has just selected it, so the two
    // lines have to stay in this order.
    EXPECT_EQ(Parts(model->FindSkupinaParcel(1)), 1);
    EXPECT_EQ(p245->PartCount(), 2);
    EXPECT_DOUBLE_EQ(p245->GetPlocha(), plocha);
    EXPECT_DOUBLE_EQ(p245->GetVymera(), 2);
    // The owner's list must not grow either: it keeps the two parts of parcel 245/12.
    EXPECT_EQ(owners->FindMajitel("100")->GetCount(), 2);
    EXPECT_EQ(layer->GetCount(), inLayer);
    EXPECT_EQ(lines->GetCount(), reread ? 2 : 1);  // a line read again is another line
  }
}

// With ChangeLinesToMavel a new element of another class takes the place of each source line, and
// the line transfer model fills its attributes.
TEST_F(ParcelBuilderTest, LinesBecomeBlockLinesOnceRenamedOnTheWay) {
  NewTool();
  tool->ChangeLinesToMavel = true;
  TStringListElement* t = tool->GetLineTransferModel();
  // Both items read the same source attribute. The first writes it under a new name, the second
  // keeps the old one, and both must be there in the end.
  t->AddValue("@NAZEV", "JMENO");
  t->AddValue("DYNAMIC", "NAZEV");
  Give(SmallMap());
  // Fetched before the run, to compare the line that was made with the one it came from.
  TElement* source = tool->LayerCollection("LIN", TPolyLineCollection::StaticClass())->GetElement(0);
  EXPECT_EQ(Transfer(), "");
  // The second run must notice that the block line has already been made; the count below would be
  // 2 otherwise.
  Transfer();
  ASSERT_EQ(lines->GetCount(), 1);
  auto* made = lines->GetElement(0)->As<TMavelLineElement>();
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made, source);
  // The geometry object is shared with the source line, not copied.
  EXPECT_EQ(made->GetGeometry(), source->As<TGeometryElement>()->GetGeometry());
  EXPECT_EQ(made->GetPropertyText("JMENO"), "hranice");
  EXPECT_EQ(made->GetPropertyText("NAZEV"), "hranice");
}

TEST_F(ParcelBuilderTest, WhatIsMissingOrTakenByNoUnitIsTold) {
  struct Row {
    const char* name;
    bool line, area, findLinesInAreas, parcelModel, ownerList;
    int32_t error;
    int built;  // cadastral areas
    const char* report;
  };
  // Missing lines, areas or parcel model stop the run with Error 1 and nothing built. A wrong
  // owner list is reported, but the model is built without owners. Two built areas stand for 612
  // and 613 of SmallMap.
  const Row rows[] = {
      {"no lines", false, true, false, true, true, 1, 0, "vrstva linií chybí nebo je prázdná"},
      {"lines found in areas", false, true, true, true, true, 0, 2, ""},
      {"no areas", true, false, false, true, true, 1, 0, "vrstva ploch chybí nebo je prázdná"},
      {"no parcel model", true, true, false, false, true, 1, 0, "Katastr: Není nastaven model parcel"},
      {"not an owner list", true, true, false, true, false, 0, 2, "Majitele není seznam vlastníků"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Both lists are emptied for each row, since the row compares absolute counts.
    model->FreeAll();
    owners->FreeAll();
    NewTool();
    tool->FindLinesInAreas = r.findLinesInAreas;
    if (!r.parcelModel) tool->SetParcelModel(nullptr);
    // The line layer is an entity of the wrong class for owners. The tool then holds no owner list
    // at all, and because Transfer opens its report scope after this call, the expected message
    // must come from the run itself.
    if (!r.ownerList) tool->SetMajitele(lines);
    Give(r.area ? SmallMap() : std::vector<TGeometryElement*>{}, r.line);
    const std::string reports = Transfer();
    EXPECT_EQ(tool->Error, r.error);
    EXPECT_EQ(model->GetCount(), r.built);
    if (*r.report)
      EXPECT_NE(reports.find(r.report), std::string::npos) << reports;
    else
      EXPECT_EQ(reports, "");
    if (!r.ownerList) {
      EXPECT_EQ(tool->GetMajitele(), nullptr);
      EXPECT_EQ(owners->GetCount(), 0);
    }
  }

  // Areas of other kinds (noted in the protocol) and numbers that are no
  // numbers (reported): once a run, with the count and the first few.
  model->FreeAll();
  NewTool();
  std::vector<TGeometryElement*> map = SmallMap();
  // Eight features of kind 9, numbered 20 to 27. The protocol must count them all but quote the
  // first five, 20 to 24, followed by an ellipsis.
  for (int i = 0; i < 8; ++i) map.push_back(AreaFeature(9, SquareRing(i * 10, 500, 10), {}, 20 + i));
  map.push_back(AreaFeature(kSkupinaParcel, SquareRing(0, 600, 10), {{"KU", "612"}, {"SKP", "x"}}, 30));
  Give(map);
  const std::string reports = Transfer();
  EXPECT_EQ(tool->Error, 0);
  EXPECT_EQ(reports.find("jiného druhu"), std::string::npos) << reports;
  // Compared whole, not searched, so any further protocol line would fail the test.
  EXPECT_EQ(Protocol(),
            "Katastr: plochy jiného druhu, než je nastaven pro katastrální území, skupiny parcel a parcely, "
            "ponechány stranou (8×, např. č. 20 (druh 9), č. 21 (druh 9), č. 22 (druh 9), č. 23 (druh 9), č. 24 (druh 9), …)\n");
  // The unreadable group number does not stop the run: it is read as 0, and the report quotes the
  // text, the feature number 30 and the kind 2.
  EXPECT_NE(reports.find("číslo skupiny parcel (SKP) není číslo, čte se jako 0 (1×, např. \"x\" u č. 30 (druh 2))"),
            std::string::npos)
      << reports;
}

// The whole tool by the names it publishes, from a command script, over a
// copy of the sample block: its compartments taken for parcel groups, its
// stand groups for parcels (number CISLO, sub-number POR, owner DIL).
class ParcelScriptTest : public BuilderTest {
 protected:
  void SetUp() override {
    BuilderTest::SetUp();
    // The process id keeps parallel runs apart; what an earlier process with the same id left
    // behind is removed next.
    dir = std::filesystem::temp_directory_path() / ("sulka-parcels-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::copy(std::filesystem::path(SULKA_SOURCE_DIR) / "data/samples/VRANOV.BLK", dir / "VRANOV.BLK");
    data = new TOwnerEntity();
    // The script reaches this entity by its name, as WORLD.ObjectModel.DATA, and creates the
    // model, the owners and the layers inside it.
    data->SetName("DATA");
    world->GetObjectModel()->SetNextElement(data);
    cl = new TCommandLine();
    cl->ByDDE = true;
  }
  void TearDown() override {
    cl->Free();
    BuilderTest::TearDown();
    std::filesystem::remove_all(dir);
  }
  std::vector<std::string> Script(const std::string& text) {
    // The stream is a temporary, so the file is closed and complete before the command line reads
    // it. Binary mode keeps the line ends as they are in the text.
    std::ofstream(dir / "katastr.zof", std::ios::binary) << text;
    cl->SetActualDirectory(dir.string());
    cl->SetFileName("katastr.zof");
    cl->DoIt();
    return cl->Results();
  }
  template <class T>
  T* Data(const char* name) {
    TElement* e = data->FindElementByName(name);
    return e ? e->As<T>() : nullptr;
  }

  std::filesystem::path dir;
  TOwnerEntity* data = nullptr;
  TCommandLine* cl = nullptr;
};

TEST_F(ParcelScriptTest, AScriptBuildsTheModelFromABlockTwiceOver) {
  const std::string block = (dir / "VRANOV.BLK").string();
  // The script sets KatastrID to 612 and names no attribute for the cadastral number, so
  // everything lands in one area. Kinds 100 and 110 are taken as groups and parcels, and PLOCHA is
  // carried over to Vymera. DOIT stands there twice to show that a repeated run over the same data
  // adds nothing; the last line asks for Error, whose value becomes the last result.
  const std::vector<std::string> results = Script(
      "WORLD.ObjectModel.DATA.CREATEELEMENT(gis_ParcelModel, KN)\n"
      "WORLD.ObjectModel.DATA.CREATEELEMENT(gis_Majitele, VL)\n"
      "WORLD.ObjectModel.DATA.CREATEELEMENT(RectEntity, PLOCHY)\n"
      "WORLD.ObjectModel.DATA.CREATEELEMENT(RectEntity, LINIE)\n"
      "vrstvy : TStringListElement\n"
      "vrstvy = CREATE(StringListElement)\n"
      "vrstvy.NextNameIsValue = 'ARE=" + block + "'\n"
      "vrstvy.NextNameIsValue = 'LIN=" + block + "'\n"
      "stavba : TCreateParcelModel\n"
      "stavba = CREATE(CreateParcelModel)\n"
      "stavba.Comment = 'Katastr'\n"
      "stavba.DataModel = vrstvy\n"
      "stavba.ParcelModel = WORLD.ObjectModel.DATA.KN\n"
      "stavba.Majitele = WORLD.ObjectModel.DATA.VL\n"
      "stavba.AreasLayer = WORLD.ObjectModel.DATA.PLOCHY\n"
      "stavba.LinesLayer = WORLD.ObjectModel.DATA.LINIE\n"
      "stavba.KatastrID = '612'\n"
      "stavba.KatastrGroup = '-5'\n"
      "stavba.SkupinaParcelGroup = '100'\n"
      "stavba.ParcelaGroup = '110'\n"
      "stavba.SkupinaParcelPropertyName = 'ODD'\n"
      "stavba.ParcisPropertyName = 'CISLO'\n"
      "stavba.ParpodPropertyName = 'POR'\n"
      "stavba.VlastnikPropertyName = 'DIL'\n"
      "stavba.TransferModel.NextNameIsValue = 'PLOCHA=Vymera'\n"
      "stavba.DOIT()\n"
      "stavba.DOIT()\n"
      "stavba.Error\n");
  Deliver();
  // Has to be an ASSERT, because back() on an empty vector is undefined.
  ASSERT_FALSE(results.empty());
  EXPECT_EQ(results.back(), "0");
  // Holds over both runs, with the progress of the readers included.
  EXPECT_EQ(main->ended, static_cast<int>(main->started.size()));

  auto* kn = Data<Tgis_ParcelModel>("KN");
  auto* vl = Data<Tgis_Majitele>("VL");
  ASSERT_NE(kn, nullptr);
  ASSERT_NE(vl, nullptr);
  ASSERT_EQ(kn->GetCount(), 1);
  Tgis_Katastr* k = kn->FindKatastr(612);
  ASSERT_NE(k, nullptr);
  ASSERT_EQ(k->GetSkupinyParcel()->GetCount(), 2);
  Tgis_SkupinaParcel* g1 = k->FindSkupinaParcel(1);
  ASSERT_NE(g1, nullptr);
  EXPECT_EQ(Parts(g1), 1);  // the compartment's area, once after two runs
  EXPECT_GT(g1->GetPlocha(), 0);
  EXPECT_EQ(k->GetParcely()->GetCount(), 5);
  struct Want {
    int32_t parcis, parpod, group;
    const char* owner;
    double vymera;
  };
  // Each parcel has one part, so its Vymera is that part's PLOCHA, for example 0 + 2.84 for parcel
  // 14. A second run that added again would change the value or the part count.
  for (const Want& w : {Want{11, 1, 1, "a", 3}, Want{12, 1, 1, "b", 3}, Want{13, 1, 2, "a", 3},
                        Want{14, 1, 2, "b", 2.84}, Want{15, 0, 2, "b", 0.16}}) {
    SCOPED_TRACE(w.parcis);
    // Called for its side effect: it selects the area in which FindParcela searches.
    kn->FindKatastr(612);
    Tgis_Parcela* p = kn->FindParcela(w.parcis, w.parpod, -1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->PartCount(), 1);
    EXPECT_EQ(p->GetSKUPAR_CIS(), w.group);
    EXPECT_EQ(p->GetMajitel(), vl->FindMajitel(w.owner));
    EXPECT_NEAR(p->GetVymera(), w.vymera, 1e-9);
    EXPECT_GT(p->GetPlocha(), 0);
  }
  // The five parcels name just the owners a and b, so the repeated names must not create new
  // entries.
  EXPECT_EQ(vl->GetCount(), 2);
  // Two groups and five parcel parts, each once in spite of two runs.
  EXPECT_EQ(Data<TRectEntity>("PLOCHY")->GetCount(), 7);
  EXPECT_GT(Data<TRectEntity>("LINIE")->GetCount(), 0);
}

}  // namespace
}  // namespace sulka::testing
