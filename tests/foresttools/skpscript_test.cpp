// Levelling and the consistency check as scripts reach them, by the names
// they publish only, compared with a computation of the test's own in whole
// units (hundredths of a hectare), free of floating-point rounding.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "forestmodel/tools/skpcheck.h"
#include "forestmodel/tools/skplevelling.h"
#include "geometry/features.h"
#include "expected_shares.h"
#include "skp_fixture.h"

namespace sulka::testing {
namespace {

class SkpScriptTest : public ScriptTest<SkpTest> {
 public:
  void SetUp() override {
    SkpTest::SetUp();
    model->SetName("KN");
    parts = new TAreaCollection();
    parts->SetName("PARCELY");
    // The model and the layer stay the fixture's: DATA only lends them.
    holder->SetNextElement(model);
    holder->SetNextElement(parts);
    owned.push_back(parts);
    script.emplace(holder);
  }
  void TearDown() override {
    script.reset();
    holder->SetElementToRemove(model);
    holder->SetElementToRemove(parts);
    ScriptTest::TearDown();
  }

  // A group drawn as strips of 100 m height and the given widths (metres),
  // with one parcel of one part in the plan, and a stand group on each strip.
  struct Built {
    Tgis_SkupinaParcel* group;
    std::vector<TAreaElement*> strips;
    std::vector<int64_t> squareMetres;
  };
  Built Make(Tgis_Katastr* k, int32_t number, double vymera, const std::vector<int>& widths, double x0) {
    Built b;
    int total = 0;
    for (int w : widths) total += w;
    model->SetActualKatastr(k);
    b.group = k->FindOrCreateSkupinaParcel(number);
    b.group->SetVymera(vymera);
    b.group->KVAL_P = 1;
    b.group->SetGeometry(Rect(x0, 0, total, 100));
    Tgis_Parcela* p = k->FindOrCreateParcela(number, 0, -1, b.group);
    p->SetVymera(vymera);
    Tgis_ParcelaCast* part = p->NewParCast();
    part->SetVymera(vymera);
    part->ParZar = true;
    part->SetGeometry(Rect(x0, 0, total, 100));
    parts->AddElement(part);
    double x = x0;
    for (size_t i = 0; i < widths.size(); ++i) {
      TAreaElement* strip = Rect(x, 0, widths[i], 100);
      x += widths[i];
      Tgis_PorostniSkupina* sg = forest->FindOrCreateSkupinaByPath(
          1, 1, static_cast<int32_t>(k->GetCislo() % 100), "a", std::to_string(number), std::to_string(i + 1));
      sg->SetGeometry(strip);
      b.group->SetNextSkupina(sg);
      b.strips.push_back(strip);
      b.squareMetres.push_back(100LL * widths[i]);
    }
    return b;
  }

  TAreaCollection* parts = nullptr;
};

TEST_F(SkpScriptTest, LevellingAndTheCheckRunByTheirPublishedNames) {
  // Two cadastral areas of groups fully covered by their stand groups; the
  // official areas carry four decimals, which levelling rounds to two.
  struct Row {
    double vymera;
    std::vector<int> widths;
  };
  const std::vector<Row> rows = {
      {1.0, {33, 33, 34}},
      {2.3457, {10, 20, 30, 40, 50, 60, 70, 80}},
      {0.0700, {1, 1, 1, 1, 1, 1, 1}},
      {4.3300, {51, 52, 44, 57, 56, 65, 61, 52}},
      {12.0001, {300, 250, 250, 200, 100, 100, 100, 50, 50}},
      {0.9999, {5, 95}},
  };
  std::vector<Built> built;
  double x = 0;
  for (int32_t code : {600001, 600002}) {
    Tgis_Katastr* k = model->FindOrCreateKatastr(code);
    int32_t number = 1;
    for (const Row& r : rows) {
      int total = 0;
      for (int w : r.widths) total += w;
      built.push_back(Make(k, number++, r.vymera + (code - 600001), r.widths, x));
      x += total + 10;
    }
  }
  // Faults for the check: a numbered group without official area (quality
  // code 1, and with no stand group to level onto) and one without stand
  // links.
  model->SetActualKatastr(area);
  Tgis_SkupinaParcel* noArea = area->FindOrCreateSkupinaParcel(7);
  noArea->KVAL_P = 1;
  Tgis_Parcela* p7 = area->FindOrCreateParcela(7, 0, -1, noArea);
  Tgis_ParcelaCast* part7 = p7->NewParCast();
  part7->ParZar = true;
  parts->AddElement(part7);
  built[1].group->SetDisconnect(true);

  const char* lines[] = {
      "v : TVyrovnani_SKP_DET",
      "v = CREATE(Vyrovnani_SKP_DET)",
      "v.Input = KN",
      "v.Comment = 'Vyrovnání'",
      "v.aDigit = '-2'",
      "v.aSKPDigit = '-4'",
      "v.DOIT()",
      "k : TKontrola_SKP",
      "k = CREATE(Kontrola_SKP)",
      "k.Input = KN",
      "k.ARE_PAR = PARCELY",
      "k.DOIT()",
  };
  for (const char* l : lines) {
    SCOPED_TRACE(l);
    One(l);
  }
  EXPECT_EQ(One("v.Error"), "0");
  EXPECT_EQ(One("k.Error"), "0");

  // The levelled areas against the shares computed here.
  int expectedMissing = 0, expectedNoDet = 0, expectedKvalp = 0;
  for (size_t b = 0; b < built.size(); ++b) {
    SCOPED_TRACE(b);
    const Built& g = built[b];
    if (g.group->GetNoSkupiny()) {
      ++expectedMissing;
      ++expectedNoDet;
      for (TAreaElement* a : g.strips) EXPECT_EQ(a->GetFixedArea(), 0);
      continue;
    }
    const int64_t v4 = std::llround(rows[b % rows.size()].vymera * 10000) + (b >= rows.size() ? 10000 : 0);
    const std::vector<int64_t> shares = ExpectedShares(DivRound(v4, 100), g.squareMetres);
    for (size_t i = 0; i < g.strips.size(); ++i)
      EXPECT_NEAR(g.strips[i]->GetFixedArea(), static_cast<double>(shares[i]) / 100, 1e-9) << i;
  }
  for (Tgis_SkupinaParcel* grp : {noArea})
    if (grp->GetCislo() != 0 && grp->GetVymera() == 0 && grp->KVAL_P != 4) ++expectedKvalp;
  ++expectedNoDet;  // group 7 has no stand links either

  // The layers as scripts read them.
  EXPECT_EQ(One("v.Output.Name"), "SKP");
  EXPECT_EQ(One("v.Output.Count"), "1");
  EXPECT_EQ(One("v.Output.CHybí DET.Count"), std::to_string(expectedMissing));
  EXPECT_EQ(One("k.Er_SKPNoDET.Count"), std::to_string(expectedNoDet));
  EXPECT_EQ(One("k.Er_SKPKvalp.Count"), std::to_string(expectedKvalp));
  EXPECT_EQ(One("k.Er_SKPKvalp.Name"), "SKP Chybná KVAL_P!");
  EXPECT_EQ(One("k.Er_SKP_PARCheckSum.Count"), "0");
  EXPECT_EQ(One("k.Er_KUNumbering.Count"), "0");
  EXPECT_EQ(One("k.Er_PARNoSKP.Count"), "0");
}

}  // namespace
}  // namespace sulka::testing
