// Joining a second parcel model into the input model and duplicating the
// parts of a selection into another model, over two small grid maps whose
// areas, groups and owners overlap: repeated runs make nothing twice, the
// copies share no element of the source but geometry and attribute
// records, and a run that fails leaves both models as they were.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/commands/commandline.h"
#include "core/elements/attributes.h"
#include "core/elements/owned.h"
#include "forestmodel/owners.h"
#include "forestmodel/parcels.h"
#include "forestmodel/tools/parceljoin.h"
#include "geometry/features.h"
#include "forest_tools_fixture.h"

namespace sulka::testing {
namespace {

template <class T>
std::vector<T*> Members(const TEntity* c) {
  std::vector<T*> out;
  if (c)
    for (TElement* e : c->Children())
      if (auto* m = e ? e->As<T>() : nullptr) out.push_back(m);
  return out;
}

std::vector<Tgis_ParcelaCast*> AllParts(Tgis_ParcelModel* m) {
  std::vector<Tgis_ParcelaCast*> out;
  for (auto* k : Members<Tgis_Katastr>(m))
    for (auto* p : Members<Tgis_Parcela>(k->GetParcely()))
      for (auto* c : Members<Tgis_ParcelaCast>(p)) out.push_back(c);
  return out;
}

// Everything of a model a run may change, as text.
std::string Fingerprint(Tgis_ParcelModel* m, Tgis_Majitele* owners, TEntity* layer = nullptr) {
  std::string t;
  for (auto* k : Members<Tgis_Katastr>(m)) {
    t += "K" + k->GetName() + "/" + std::to_string(k->KU_KOD_) + "/" + k->Nazev + "/" + k->GetVlastnik() + " G";
    for (auto* g : Members<Tgis_SkupinaParcel>(k->GetSkupinyParcel())) t += std::to_string(g->GetCislo()) + ",";
    for (auto* p : Members<Tgis_Parcela>(k->GetParcely())) {
      t += " P" + p->GetName() + "[" + std::to_string(p->LV);
      for (auto* c : Members<Tgis_ParcelaCast>(p))
        t += " " + std::to_string(c->LVC) + ":" + std::to_string(c->GetSKUPAR_CIS()) + ":" + c->GetVlastnik();
      t += "]";
    }
    t += "\n";
  }
  t += "owners " + std::to_string(owners ? owners->GetCount() : -1);
  if (layer) t += " layer " + std::to_string(layer->GetCount());
  return t;
}

class ParcelJoinTest : public ParcelToolsTest {
 protected:
  void SetUp() override {
    ParcelToolsTest::SetUp();
    source = new TOwnerEntity();
    source->SetName("ZDROJ");
    world->GetObjectModel()->SetNextElement(source);
  }
  // The target grid under DATA, the source grid under ZDROJ; both have
  // the area 600001, and a cell's digit is its group and its owner.
  ParcelGrid Source(const std::vector<std::string>& rows) { return MakeParcelGrid(source, rows); }
  std::string LastBox() { return services.ui.shown.empty() ? std::string() : services.ui.shown.back().text; }
  Owned<TJoinParcelModel> Join(Tgis_ParcelModel* target, Tgis_ParcelModel* from) {
    Owned<TJoinParcelModel> t(new TJoinParcelModel());
    t->SetParcelModel(target);
    t->SetParcelModel1(from);
    return t;
  }

  TOwnerEntity* source = nullptr;
};

TEST_F(ParcelJoinTest, JoiningTwiceMakesNothingTwiceAndOverwritesThePartsItCovers) {
  ParcelGrid target = Grid({"12"});
  ParcelGrid from = Source({"135"});
  from.katastr->KU_KOD_ = 7;
  from.katastr->Nazev = "Vranov";
  Tgis_ParcelaCast* first = from.Part(0, 0);
  first->LVC = 77;
  first->Poznamka = "opraveno";
  auto* record = new TDynamicProperties();
  first->SetProperties(record);
  from.katastr->FindSkupinaParcel(5)->SetVymera(2.5);

  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    auto t = Join(target.model, from.model);
    t->DoIt();
    EXPECT_EQ(t->Error, 0);
    EXPECT_EQ(t->GetMajitele(), target.owners);
    const std::string box = LastBox();
    // The first run adds the third parcel, groups 3 and 5, owners 3 and 5.
    EXPECT_NE(box.find("nových parcel: " + std::string(run == 1 ? "1" : "0")), std::string::npos) << box;
    EXPECT_NE(box.find("nových skupin parcel: " + std::string(run == 1 ? "2" : "0")), std::string::npos) << box;
    EXPECT_NE(box.find("nových vlastníků: " + std::string(run == 1 ? "2" : "0")), std::string::npos) << box;
    EXPECT_NE(box.find("přidaných částí parcel: " + std::string(run == 1 ? "1" : "0")), std::string::npos) << box;
    EXPECT_NE(box.find("přepsaných existujících částí parcel: " + std::string(run == 1 ? "2" : "3")),
              std::string::npos)
        << box;
    ASSERT_EQ(Members<Tgis_Katastr>(target.model).size(), 1u);
    EXPECT_EQ(target.katastr->KU_KOD_, 7);
    EXPECT_EQ(target.katastr->Nazev, "Vranov");
    EXPECT_EQ(Members<Tgis_Parcela>(target.katastr->GetParcely()).size(), 3u);
    EXPECT_EQ(Members<Tgis_SkupinaParcel>(target.katastr->GetSkupinyParcel()).size(), 4u);
    EXPECT_EQ(AllParts(target.model).size(), 3u);
    EXPECT_EQ(target.owners->GetCount(), 4);
  }
  // The covered part took the source's attributes; the group and the
  // owner are the target's own.
  Tgis_ParcelaCast* covered = target.Part(0, 0);
  EXPECT_EQ(covered->LVC, 77);
  EXPECT_EQ(covered->Poznamka, "opraveno");
  EXPECT_EQ(covered->GetProperties(), record);
  Tgis_ParcelaCast* second = target.Part(1, 0);
  EXPECT_EQ(second->GetSKUPAR_CIS(), 3);
  EXPECT_EQ(second->GetVlastnik(), "3");
  EXPECT_TRUE(second->GetMajitel()->IsOwnedBy(target.owners));
  // The added part shares the geometry and nothing else.
  Tgis_ParcelaCast* added = target.katastr->FindParcela(3, 0, -1)->FindParCastAt(from.CellX(2), from.CellY(0));
  ASSERT_NE(added, nullptr);
  EXPECT_NE(added, from.Part(2, 0));
  EXPECT_EQ(added->GetGeometry(), from.Part(2, 0)->GetGeometry());
  Tgis_SkupinaParcel* g5 = added->GetSkupinaParcel();
  ASSERT_NE(g5, nullptr);
  EXPECT_EQ(g5->GetKatastr(), target.katastr);
  EXPECT_DOUBLE_EQ(g5->GetVymera(), 2.5);
  EXPECT_TRUE(added->GetMajitel()->IsOwnedBy(target.owners));
  EXPECT_FALSE(added->GetMajitel()->IsOwnedBy(from.owners));
  // The source is as it was.
  EXPECT_EQ(AllParts(from.model).size(), 3u);
  EXPECT_EQ(from.owners->GetCount(), 3);
  EXPECT_EQ(from.Part(1, 0)->GetSKUPAR_CIS(), 3);
  // The target goes and the shared geometry stays with the source.
  TGeometry* shared = from.Part(2, 0)->GetGeometry();
  holder->FreeElement(target.model);
  EXPECT_EQ(from.Part(2, 0)->GetGeometry(), shared);
  EXPECT_GT(from.Part(2, 0)->GetPlocha(), 0);
}

TEST_F(ParcelJoinTest, ForestOnlyAndGroupNegationChooseWhatIsJoined) {
  struct Case {
    const char* name;
    bool forestOnly, skpOnly;
    std::vector<int32_t> groups;  // the target's groups, in order
    size_t parts;
    bool listed;  // the parts left out are listed
  } const cases[] = {
      {"everything", false, false, {3, 0}, 3, false},
      {"groups negated", false, true, {-3, 0}, 3, false},
      {"only parts of linked groups", true, false, {3}, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TOwnerEntity* into = new TOwnerEntity();
    into->SetName("DATA");
    world->GetObjectModel()->SetNextElement(into);
    ParcelGrid target = MakeParcelGrid(into, {"..."});
    ParcelGrid from = Source({"305"});
    // Group 3 has a stand; group 0 none; the third part has no group.
    from.katastr->FindSkupinaParcel(3)->SetNextPorost(new TOwnerEntity());
    from.Part(2, 0)->GetParcela()->SetSkupinaParcel(nullptr);
    ASSERT_EQ(from.Part(2, 0)->GetSkupinaParcel(), nullptr);
    auto t = Join(target.model, from.model);
    t->ForestOnly = c.forestOnly;
    t->SKPOnly = c.skpOnly;
    t->DoIt();
    EXPECT_EQ(t->Error, 0);
    std::vector<int32_t> groups;
    for (auto* g : Members<Tgis_SkupinaParcel>(target.katastr->GetSkupinyParcel())) groups.push_back(g->GetCislo());
    EXPECT_EQ(groups, c.groups);
    EXPECT_EQ(AllParts(target.model).size(), c.parts);
    // Every parcel is made, joined parts or not.
    EXPECT_EQ(Members<Tgis_Parcela>(target.katastr->GetParcely()).size(), 3u);
    const std::string box = LastBox();
    const bool listed = box.find("nepřipojené části") != std::string::npos;
    EXPECT_EQ(listed, c.listed) << box;
    if (c.listed) {
      EXPECT_NE(box.find("parcela 2, skupina 0"), std::string::npos) << box;
      EXPECT_NE(box.find("parcela 3, bez skupiny"), std::string::npos) << box;
    }
    world->GetObjectModel()->FreeElement(into);
  }
}

TEST_F(ParcelJoinTest, DuplicateCopiesTheSelectionAndSharesNothingButGeometry) {
  ParcelGrid target = Grid({"2."});
  target.katastr->Nazev = "Cíl";
  target.katastr->KU_KOD_ = 11;
  ParcelGrid from = Source({"12"});
  from.katastr->Nazev = "Zdroj";
  from.katastr->KU_KOD_ = 22;
  Tgis_SkupinaParcel* g1 = from.katastr->FindSkupinaParcel(1);
  g1->Comment = "lesní";
  g1->KVAL_P = 3;
  // A second area owned as a whole by owner 9 (its parts answer the area's
  // owner).
  Tgis_Katastr* other = from.model->FindOrCreateKatastr(600002);
  other->KU_KOD_ = 33;
  other->Nazev = "Druhý";
  Tgis_Majitel* nine = from.owners->FindOrCreateMajitel("9");
  nine->Jmeno = "Jan";
  nine->Prijmeni = "Novák";
  other->SetMajitel(nine);
  Tgis_Parcela* far = other->FindOrCreateParcela(40, 2, 0, other->FindOrCreateSkupinaParcel(4));
  Tgis_ParcelaCast* farPart = far->NewParCast();
  farPart->LVC = 5;

  auto* select = new TOwnerEntity();
  select->SetName("VYBER");
  source->SetNextElement(select);
  select->SetNextElement(from.Part(0, 0));
  select->SetNextElement(new TOwnerEntity());  // no part
  select->SetNextElement(new Tgis_ParcelaCast());  // a part without parcel
  select->SetNextElement(from.Part(1, 0));
  select->SetNextElement(farPart);

  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    Owned<TDuplicateParcelModelForSelect> t(new TDuplicateParcelModelForSelect());
    t->SetParcelModel(target.model);
    t->SetSelect(select);
    t->SetMajitele(target.owners);
    t->SetPARAreas(target.arePar);
    t->DoIt();
    EXPECT_EQ(t->Error, 0);
    const std::string box = LastBox();
    EXPECT_NE(box.find("přidaných částí parcel: 3"), std::string::npos) << box;
    EXPECT_NE(box.find("nových katastrů: " + std::string(run == 1 ? "1" : "0")), std::string::npos) << box;
    EXPECT_NE(box.find("vynechané prvky výběru (nejsou částí parcely nebo nemají parcelu): 2"), std::string::npos)
        << box;
    // Parts are added anew each run; areas, parcels and groups only once.
    EXPECT_EQ(AllParts(target.model).size(), 1u + 3u * static_cast<size_t>(run));
    EXPECT_EQ(target.arePar->GetCount(), 1 + 3 * run);
    EXPECT_EQ(Members<Tgis_Katastr>(target.model).size(), 2u);
    EXPECT_EQ(Members<Tgis_Parcela>(target.katastr->GetParcely()).size(), 2u);
  }
  // The existing area keeps its name, code and (no) owner.
  EXPECT_EQ(target.katastr->Nazev, "Cíl");
  EXPECT_EQ(target.katastr->KU_KOD_, 11);
  EXPECT_EQ(target.katastr->GetMajitel(), nullptr);
  // The new area takes the source area's, with an owner of the target's.
  Tgis_Katastr* made = target.model->FindKatastr(600002);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->KU_KOD_, 33);
  EXPECT_EQ(made->Nazev, "Druhý");
  ASSERT_NE(made->GetMajitel(), nullptr);
  EXPECT_NE(made->GetMajitel(), nine);
  EXPECT_TRUE(made->GetMajitel()->IsOwnedBy(target.owners));
  EXPECT_EQ(made->GetMajitel()->GetFullName(), "Jan Novák");
  Tgis_Parcela* madeParcel = made->FindParcela(40, 2, 0);
  ASSERT_NE(madeParcel, nullptr);
  EXPECT_EQ(madeParcel->PartCount(), 2);

  // No element of the target is one of the source, nor owned by one.
  Tgis_SkupinaParcel* copy1 = target.katastr->FindSkupinaParcel(1);
  ASSERT_NE(copy1, nullptr);
  EXPECT_NE(copy1, g1);
  EXPECT_EQ(copy1->Comment, "lesní");
  EXPECT_EQ(copy1->KVAL_P, 3);
  for (Tgis_ParcelaCast* c : AllParts(target.model)) {
    for (Tgis_ParcelaCast* s : AllParts(from.model)) EXPECT_NE(c, s);
    EXPECT_FALSE(c->IsOwnedBy(from.owners));
    if (Tgis_SkupinaParcel* g = c->GetSkupinaParcel()) {
      EXPECT_EQ(g->GetKatastr(), c->GetKatastr());
    }
    if (Tgis_Majitel* m = c->GetMajitel()) {
      EXPECT_TRUE(m->IsOwnedBy(target.owners)) << m->Cislo;
    }
  }
  EXPECT_EQ(from.owners->GetCount(), 3);
  // Changing the copies leaves the source as it was.
  const std::string before = Fingerprint(from.model, from.owners);
  for (Tgis_ParcelaCast* c : AllParts(target.model)) c->LVC = 999;
  copy1->SetCislo(8);
  made->GetMajitel()->SetCislo("X");
  EXPECT_EQ(Fingerprint(from.model, from.owners), before);
  // The target goes; the source keeps its shared geometry.
  TGeometry* shared = from.Part(1, 0)->GetGeometry();
  holder->FreeElement(target.model);
  holder->FreeElement(target.arePar);
  EXPECT_EQ(from.Part(1, 0)->GetGeometry(), shared);
  EXPECT_GT(from.Part(1, 0)->GetPlocha(), 0);
}

TEST_F(ParcelJoinTest, AFailedRunLeavesBothModelsAsTheyWere) {
  ParcelGrid target = Grid({"12"});
  ParcelGrid from = Source({"34"});
  // A selection whose first part could be copied, and whose second is of
  // the target itself.
  auto* select = new TOwnerEntity();
  source->SetNextElement(select);
  select->SetNextElement(from.Part(0, 0));
  select->SetNextElement(target.Part(1, 0));
  struct Case {
    const char* name;
    std::function<TTool*()> make;
    int32_t error;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"join without target", [&] { return Join(nullptr, from.model).release(); }, 1,
       "Chybí jeden z modelů Parcel pro spojení!"},
      {"join without source", [&] { return Join(target.model, nullptr).release(); }, 1,
       "Chybí jeden z modelů Parcel pro spojení!"},
      {"join into itself", [&] { return Join(target.model, target.model).release(); }, 2,
       "Pokoušíte se spojit model parcel se sebou samým!"},
      {"duplicate without target",
       [&] {
         auto* t = new TDuplicateParcelModelForSelect();
         t->SetSelect(select);
         return t;
       },
       1, "Chybí Model Parcel!"},
      {"duplicate into itself",
       [&] {
         auto* t = new TDuplicateParcelModelForSelect();
         t->SetParcelModel(target.model);
         t->SetSelect(select);
         t->SetMajitele(target.owners);
         t->SetPARAreas(target.arePar);
         return t;
       },
       2, "Pokoušíte se duplikovat model parcel do sebe sama!"},
  };
  const std::string targetBefore = Fingerprint(target.model, target.owners, target.arePar);
  const std::string sourceBefore = Fingerprint(from.model, from.owners, from.arePar);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    services.ui.Clear();
    Owned<TTool> t(c.make());
    t->DoIt();
    EXPECT_EQ(t->Error, c.error);
    EXPECT_EQ(LastBox(), c.message);
    EXPECT_EQ(Fingerprint(target.model, target.owners, target.arePar), targetBefore);
    EXPECT_EQ(Fingerprint(from.model, from.owners, from.arePar), sourceBefore);
  }
  // An empty selection does nothing and says nothing.
  services.ui.Clear();
  Owned<TDuplicateParcelModelForSelect> t(new TDuplicateParcelModelForSelect());
  t->SetParcelModel(target.model);
  t->SetSelect(new TOwnerEntity());
  t->DoIt();
  t->GetSelect()->Free();
  EXPECT_TRUE(services.ui.shown.empty());
  EXPECT_EQ(Fingerprint(target.model, target.owners, target.arePar), targetBefore);
}

TEST_F(ParcelJoinTest, ScriptsReachBothToolsByTheirPublishedNames) {
  ParcelGrid target = Grid({"1."});
  ParcelGrid from = Source({"34"});
  auto* select = new TOwnerEntity();
  select->SetName("VYBER");
  source->SetNextElement(select);
  select->SetNextElement(from.Part(1, 0));
  from.katastr->FindSkupinaParcel(3)->SetNextPorost(new TOwnerEntity());
  ScriptRunner script(world->GetObjectModel());
  auto one = [&](const std::string& line) {
    services.ui.Clear();
    return script.One(line);
  };
  const char* lines[] = {
      "j : TJoinParcelModel",
      "j = CREATE(JoinParcelModel)",
      "j.ParcelModel = DATA.KATASTR",
      "j.ParcelModel1 = ZDROJ.KATASTR",
      "j.ForestOnly = 'TRUE'",
      "j.SKPOnly = 'TRUE'",
      "j.DOIT()",
      "d : TDuplicateParcelModelForSelect",
      "d = CREATE(DuplicateParcelModelForSelect)",
      "d.ParcelModel = DATA.KATASTR",
      "d.Select = ZDROJ.VYBER",
      "d.Majitele = DATA.VLASTNICI",
      "d.PARAreas = DATA.ARE_PAR",
      "d.DOIT()",
  };
  for (const char* l : lines) {
    SCOPED_TRACE(l);
    one(l);
  }
  EXPECT_EQ(one("j.Error"), "0");
  EXPECT_EQ(one("d.Error"), "0");
  EXPECT_EQ(one("j.Majitele.Name"), "VLASTNICI");
  // Joined: the part of the linked group 3 only, as group -3 over the
  // target's part it covers; duplicated: the part of group 4.
  std::vector<int32_t> groups;
  for (auto* g : Members<Tgis_SkupinaParcel>(target.katastr->GetSkupinyParcel())) groups.push_back(g->GetCislo());
  EXPECT_EQ(groups, (std::vector<int32_t>{1, -3, 4}));
  EXPECT_EQ(AllParts(target.model).size(), 2u);
  EXPECT_EQ(target.Part(0, 0)->GetSKUPAR_CIS(), -3);
  EXPECT_EQ(target.arePar->GetCount(), 2);

  // Called on the target with positional arguments (source, ForestOnly,
  // SKPOnly) as the first run was set: nothing new (without the switches
  // group 3 would come under its own number).
  one("DATA.KATASTR.JoinParcelModel(ZDROJ.KATASTR, 'TRUE', 'TRUE')");
  groups.clear();
  for (auto* g : Members<Tgis_SkupinaParcel>(target.katastr->GetSkupinyParcel())) groups.push_back(g->GetCislo());
  EXPECT_EQ(groups, (std::vector<int32_t>{1, -3, 4}));
  EXPECT_EQ(AllParts(target.model).size(), 2u);
  EXPECT_NE(LastBox().find("nepřipojené části (skupina bez vazby na lesní model nebo bez skupiny): 1"),
            std::string::npos)
      << LastBox();
}

}  // namespace
}  // namespace sulka::testing
