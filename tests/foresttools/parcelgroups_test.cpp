// Parcel groups rebuilt from the parts and their geometry drawn from the
// parcel lines, over small grid maps: islands, parts outside the plan,
// dropped stand links, and runs that must end before changing anything.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/parcels.h"
#include "forestmodel/tools/parcelgroups.h"
#include "geometry/geometryclasses.h"
#include "forest_tools_fixture.h"

namespace sulka::testing {
namespace {

class ParcelGroupsTest : public ParcelToolsTest {
 protected:
  Owned<TCreateSKPfromPAR> FromPar(const ParcelGrid& g) {
    Owned<TCreateSKPfromPAR> t(new TCreateSKPfromPAR());
    t->Comment = "Skupiny";
    t->SetARE_PAR(g.arePar);
    t->SetLIN_PAR(g.linPar);
    t->SetARE_SKP(g.areSkp);
    t->SetLIN_SKP(g.linSkp);
    t->SetParcelModel(g.model);
    t->SKPColor = 5;
    return t;
  }
  Owned<TCreateSKPGeometry> Geometry(const ParcelGrid& g) {
    Owned<TCreateSKPGeometry> t(new TCreateSKPGeometry());
    t->Comment = "Geometrie";
    t->SetLIN_PAR(g.linPar);
    t->SetARE_SKP(g.areSkp);
    t->SetLIN_SKP(g.linSkp);
    t->SetParcelModel(g.model);
    return t;
  }
  static std::vector<Tgis_SkupinaParcel*> Groups(Tgis_Katastr* k) {
    std::vector<Tgis_SkupinaParcel*> out;
    if (TEntity* c = k->GetSkupinyParcel())
      for (TElement* e : c->Children())
        if (auto* g = e->As<Tgis_SkupinaParcel>()) out.push_back(g);
    return out;
  }
  static int Pieces(Tgis_SkupinaParcel* g) {
    TGeometry* geometry = g->GetGeometry();
    if (!geometry) return 0;
    if (auto* multi = geometry->As<TMultiAreaElement>()) return multi->GetCount();
    return 1;
  }
  std::string LastBox() { return services.ui.shown.empty() ? std::string() : services.ui.shown.back().text; }
};

TEST_F(ParcelGroupsTest, PartsAreRegroupedByOwnerAndAGroupOnTwoIslandsIsSplit) {
  struct Case {
    bool simple;
    std::vector<std::string> comments;  // in the area's group order
    std::vector<int> pieces;
  } const cases[] = {
      {false, {"nlv1", "nlv2", "nlv1+"}, {1, 1, 1}},
      {true, {"nlv1", "nlv2"}, {2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.simple ? "one group drawn as two areas" : "split into two groups");
    // Group numbers of the cells do not match their owners: the run
    // regroups by owner.
    ParcelGrid g = Grid({"121"});
    g.Part(1, 0)->SetSkupinaParcel(g.katastr->FindOrCreateSkupinaParcel(1));
    auto t = FromPar(g);
    t->SimpleKatparMode = c.simple;
    t->DoIt();
    EXPECT_EQ(t->Error, 0);
    std::vector<Tgis_SkupinaParcel*> groups = Groups(g.katastr);
    ASSERT_EQ(groups.size(), c.comments.size());
    for (size_t i = 0; i < groups.size(); ++i) {
      EXPECT_EQ(groups[i]->Comment, c.comments[i]);
      EXPECT_EQ(groups[i]->GetCislo(), static_cast<int>(i) + 1);
      EXPECT_EQ(Pieces(groups[i]), c.pieces[i]) << groups[i]->Comment;
      EXPECT_EQ(groups[i]->Barva, 5);
      EXPECT_TRUE(groups[i]->IsOwnedBy(g.areSkp));
    }
    EXPECT_EQ(g.Part(0, 0)->GetSkupinaParcel(), groups[0]);
    EXPECT_EQ(g.Part(1, 0)->GetSkupinaParcel(), groups[1]);
    EXPECT_EQ(g.Part(2, 0)->GetSkupinaParcel(), c.simple ? groups[0] : groups[2]);
    // The outer ring (8 lines) and the two lines between the owners.
    EXPECT_EQ(g.linSkp->GetCount(), 10);
    EXPECT_NE(LastBox().find("Skupiny parcel vytvořeny: " + std::to_string(c.comments.size())), std::string::npos)
        << LastBox();
  }
}

TEST_F(ParcelGroupsTest, TheGroupingKeyFollowsTheSwitches) {
  ParcelGrid g = Grid({"12"});
  auto* frames = new TAreaCollection();
  holder->SetNextElement(frames);
  auto* revir = new TPropertyGeometryElement();
  auto* square = new TAreaElement();
  for (auto [x, y] : {std::pair{0.0, 0.0}, {0, 10}, {10, 10}, {10, 0}}) square->AddXY(x, y);
  square->RecalculateBoundsFromCoords();
  revir->SetGeometry(square);
  revir->SetName("Safov");
  frames->AddElement(revir);
  g.Part(0, 0)->KATPAR_KOD = 7;
  g.Part(0, 0)->PUPFLc = true;
  struct Case {
    const char* name;
    std::function<void(TCreateSKPfromPAR&)> set;
    int column;
    std::string key;
  } const cases[] = {
      {"no reference areas", [](TCreateSKPfromPAR&) {}, 0, "nlv1"},
      {"inside a reference area", [&](TCreateSKPfromPAR& t) { t.SetFrameAreas(frames); }, 0, "lSafovv1"},
      {"outside every reference area", [&](TCreateSKPfromPAR& t) { t.SetFrameAreas(frames); }, 1, "l-1v2"},
      {"simple mode ignores them",
       [&](TCreateSKPfromPAR& t) {
         t.SetFrameAreas(frames);
         t.SimpleKatparMode = true;
       },
       0, "nlv1"},
      {"code and super id",
       [](TCreateSKPfromPAR& t) {
         t.UseKATPAR_KOD = true;
         t.UseSuperID = true;
       },
       0, "nl70v1"},
      {"the part's own forest-land flag wins",
       [](TCreateSKPfromPAR& t) {
         t.UsePUPFL = true;
         t.UsePUPFLc = true;
       },
       0, "nl1v1"},
      {"the parcel's flag", [](TCreateSKPfromPAR& t) { t.UsePUPFL = true; }, 0, "nl2v1"},
      {"listed properties", [](TCreateSKPfromPAR& t) { t.ByPropertyList = "KATPAR_KOD, PARCIS"; }, 1, "nl02v2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = FromPar(g);
    c.set(*t);
    EXPECT_EQ(t->GroupingKey(g.Part(c.column, 0)), c.key);
  }
}

TEST_F(ParcelGroupsTest, APartOutsideThePlanGoesToGroupZeroAndBoundsTheGroups) {
  for (bool solve : {false, true}) {
    SCOPED_TRACE(solve ? "solving" : "not solving");
    ParcelGrid g = Grid({"11"});
    g.Part(1, 0)->ParZar = false;
    auto t = FromPar(g);
    t->SolveParZar = solve;
    t->DoIt();
    Tgis_SkupinaParcel* zero = g.katastr->FindSkupinaParcel(0);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->Comment, "NPZ");
    EXPECT_EQ(g.Part(1, 0)->GetSkupinaParcel(), zero);
    EXPECT_TRUE(zero->IsOwnedBy(g.areSkp));
    EXPECT_EQ(zero->Barva, 5);
    Tgis_SkupinaParcel* one = g.Part(0, 0)->GetSkupinaParcel();
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->GetCislo(), 1);
    EXPECT_EQ(Pieces(one), 1);
    // Solving, the part outside the plan belongs to no group's area: its
    // area is dropped and the closing message lists group 0 as bare.
    EXPECT_EQ(Pieces(zero), solve ? 0 : 1);
    EXPECT_EQ(LastBox().find("skupina 0 (NPZ)") != std::string::npos, solve) << LastBox();
  }
}

TEST_F(ParcelGroupsTest, TheRunListsTheStandLinksItDrops) {
  ParcelGrid g = Grid({"11"});
  auto* forest = new Tgis_ForestModel();
  holder->SetNextElement(forest);
  Tgis_Porost* stand = forest->FindOrCreatePorostByPath(412, 1, 3, "a", "1");
  ElementRef<Tgis_Porost> standRef(stand);
  g.katastr->FindSkupinaParcel(1)->SetNextPorost(stand);
  auto t = FromPar(g);
  t->DoIt();
  EXPECT_EQ(t->DroppedLinks, "katastr 600001, skupina 1: porost 3a1\n");
  EXPECT_NE(LastBox().find("zrušené vazby původních skupin na porosty a porostní skupiny: 1"), std::string::npos)
      << LastBox();
  EXPECT_TRUE(standRef) << "the stand stays in the forest model";
}

// The rebuild drops the old groups with their links to stands and numbers
// the groups anew: the run says so before it changes anything, and "Ne"
// leaves the model as it was. Without old groups there is nothing to lose
// and nothing to ask.
TEST_F(ParcelGroupsTest, TheRunAsksBeforeItDropsTheOldGroupsAndTheirLinks) {
  struct Case {
    const char* name;
    bool oldGroups;
    MsgResult answer;
    bool asked;
    int error;
  } const cases[] = {
      {"answered yes", true, MsgResult::Yes, true, 0},
      {"answered no", true, MsgResult::No, true, 6},
      {"no old groups", false, MsgResult::No, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    services.ui.Clear();
    ParcelGrid g = Grid({"12"});
    auto* forest = new Tgis_ForestModel();
    holder->SetNextElement(forest);
    Tgis_Porost* stand = forest->FindOrCreatePorostByPath(412, 1, 3, "a", "1");
    if (c.oldGroups) g.katastr->FindSkupinaParcel(2)->SetNextPorost(stand);
    else g.katastr->GetSkupinyParcel()->FreeAll();
    ElementRef<Tgis_SkupinaParcel> two(g.katastr->FindSkupinaParcel(2));
    services.ui.QueueAnswer(c.answer);
    auto t = FromPar(g);
    // No reference areas to warn about: the question is the first box.
    t->SimpleKatparMode = true;
    t->DoIt();
    EXPECT_EQ(t->Error, c.error);
    const bool asked = !services.ui.shown.empty() && services.ui.shown.front().kind == MsgKind::Confirmation;
    EXPECT_EQ(asked, c.asked);
    if (asked) {
      const std::string question = services.ui.shown.front().text;
      EXPECT_NE(question.find("Stávající skupiny parcel (2) se zruší a vytvoří znovu z částí parcel, s novými čísly."),
                std::string::npos)
          << question;
      EXPECT_NE(question.find("Zruší se vazby skupin na porosty a porostní skupiny: 1\r\n  katastr 600001, skupina 2: porost 3a1"),
                std::string::npos)
          << question;
    }
    if (c.error == 6) {
      // Nothing changed: the old group keeps its number, its part and its
      // link, and no final report was made.
      ASSERT_TRUE(two);
      EXPECT_EQ(two->GetCislo(), 2);
      EXPECT_EQ(g.Part(1, 0)->GetSkupinaParcel(), two.get());
      EXPECT_EQ(two->GetPorosty()->GetCount(), 1);
      EXPECT_EQ(services.ui.shown.size(), 1u);
    } else {
      EXPECT_NE(LastBox().find("Skupiny parcel vytvořeny: 2"), std::string::npos) << LastBox();
    }
  }
}

// Whatever ends a run early ends it before the first change.
TEST_F(ParcelGroupsTest, AFailedRegroupingLeavesTheModelAndLayersAsTheyWere) {
  struct Case {
    const char* name;
    std::function<void(TCreateSKPfromPAR&, ParcelGrid&)> spoil;
    int error;
    std::string message;
  } const cases[] = {
      {"no group area layer", [](TCreateSKPfromPAR& t, ParcelGrid&) { t.SetARE_SKP(nullptr); }, 2,
       "Povinný parametr ARE_SKP chybí"},
      {"no model", [](TCreateSKPfromPAR& t, ParcelGrid&) { t.SetParcelModel(nullptr); }, 4,
       "Povinný parametr Model parcel chybí"},
      {"an element that is no part",
       [](TCreateSKPfromPAR&, ParcelGrid& g) { g.arePar->SetNextElement(new TAreaElement()); }, 5,
       "ale objekty typu TAreaElement"},
      {"parts without a cadastral area",
       [&](TCreateSKPfromPAR& t, ParcelGrid&) {
         auto* lonely = new TAreaCollection();
         holder->SetNextElement(lonely);
         lonely->AddElement(new Tgis_ParcelaCast());
         t.SetARE_PAR(lonely);
       },
       5, "žádná z parcel nemá přiřazen katastr"},
      {"a model without cadastral areas",
       [&](TCreateSKPfromPAR& t, ParcelGrid&) {
         auto* empty = new Tgis_ParcelModel();
         holder->SetNextElement(empty);
         t.SetParcelModel(empty);
       },
       5, "neobsahuje žádné katastry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParcelGrid g = Grid({"12"});
    g.Part(1, 0)->ParZar = false;
    // What an earlier run left in the group layers.
    g.areSkp->SetNextElement(g.katastr->FindSkupinaParcel(1));
    g.linSkp->SetNextElement(new TPolyLineElement());
    auto t = FromPar(g);
    t->ResetParZar = true;
    c.spoil(*t, g);
    t->DoIt();
    EXPECT_EQ(t->Error, c.error);
    EXPECT_NE(LastBox().find(c.message), std::string::npos) << LastBox();
    EXPECT_EQ(g.areSkp->GetCount(), 1);
    EXPECT_EQ(g.linSkp->GetCount(), 1);
    EXPECT_FALSE(g.Part(1, 0)->ParZar);
    std::vector<Tgis_SkupinaParcel*> groups = Groups(g.katastr);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(g.Part(0, 0)->GetSkupinaParcel(), g.katastr->FindSkupinaParcel(1));
    EXPECT_EQ(g.Part(1, 0)->GetSkupinaParcel(), g.katastr->FindSkupinaParcel(2));
  }
}

TEST_F(ParcelGroupsTest, MissingInputsOfTheGeometryToolSetTheirErrorNumbers) {
  struct Case {
    std::function<void(TCreateSKPGeometry&)> spoil;
    int error;
    const char* name;
  } const cases[] = {
      {[](TCreateSKPGeometry& t) { t.SetLIN_PAR(nullptr); }, 1, "LIN_PAR"},
      {[](TCreateSKPGeometry& t) { t.SetARE_SKP(nullptr); }, 2, "ARE_SKP"},
      {[](TCreateSKPGeometry& t) {
         t.SetLIN_PAR(nullptr);
         t.SetLIN_SKP(nullptr);
       },
       3, "LIN_SKP"},
      {[](TCreateSKPGeometry& t) { t.SetParcelModel(nullptr); }, 4, "Model parcel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParcelGrid g = Grid({"1"});
    auto t = Geometry(g);
    c.spoil(*t);
    t->DoIt();
    EXPECT_EQ(t->Error, c.error);
    EXPECT_EQ(LastBox(), std::string("Geometrie\r\nPovinný parametr ") + c.name + " chybí");
    EXPECT_EQ(g.areSkp->GetCount(), 0);
  }
}

TEST_F(ParcelGroupsTest, AnsweringNoKeepsTheOldGeometry) {
  ParcelGrid g = Grid({"12"});
  Tgis_SkupinaParcel* one = g.katastr->FindSkupinaParcel(1);
  auto* old = new TAreaElement();
  one->SetGeometry(old);
  g.areSkp->SetNextElement(one);
  g.linSkp->SetNextElement(new TPolyLineElement());
  services.ui.QueueAnswer(MsgResult::No);
  auto t = Geometry(g);
  t->DoIt();
  EXPECT_EQ(one->GetGeometry(), old);
  EXPECT_EQ(g.areSkp->GetCount(), 1);
  EXPECT_EQ(g.linSkp->GetCount(), 1);
}

TEST_F(ParcelGroupsTest, GroupGeometryIsRedrawnFromTheParcelLines) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    bool useParZar;
    bool freeEmpty;
    int outsidePlan;                 // column, -1 none
    std::vector<std::pair<int, int>> pieces;  // group number, areas
    int boundaryLines;
  } const cases[] = {
      {"a group on two islands keeps both", {"121"}, false, false, -1, {{1, 2}, {2, 1}, {7, 0}}, 10},
      {"an empty group is freed", {"121"}, false, true, -1, {{1, 2}, {2, 1}}, 10},
      // The lines around the part outside the plan bound no part: the one
      // between it and its neighbour is the group's boundary.
      {"a part outside the plan bounds its group", {"1111"}, true, false, 3, {{1, 1}, {0, 0}, {7, 0}}, 8},
      {"without UseParZar it does not", {"111"}, false, false, 2, {{1, 1}, {7, 0}}, 8},
      // The middle of the group's area lies on the line between its parts.
      {"a group of two parcels side by side", {"11"}, false, false, -1, {{1, 1}, {7, 0}}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParcelGrid g = Grid(c.rows);
    // A group without parcels, linked to a stand.
    auto* forest = new Tgis_ForestModel();
    holder->SetNextElement(forest);
    g.katastr->FindOrCreateSkupinaParcel(7)->SetNextPorost(forest->FindOrCreatePorostByPath(412, 1, 3, "a", "1"));
    if (c.outsidePlan >= 0) g.Part(c.outsidePlan, 0)->ParZar = false;
    auto t = Geometry(g);
    t->UseParZar = c.useParZar;
    t->FreeEmptySKP = c.freeEmpty;
    t->SKPColor = 9;
    t->DoIt();
    EXPECT_EQ(t->Error, 0);
    EXPECT_EQ(g.linSkp->GetCount(), c.boundaryLines);
    std::vector<Tgis_SkupinaParcel*> groups = Groups(g.katastr);
    ASSERT_EQ(groups.size(), c.pieces.size());
    for (const auto& [number, pieces] : c.pieces) {
      Tgis_SkupinaParcel* group = g.katastr->FindSkupinaParcel(number);
      ASSERT_NE(group, nullptr) << number;
      EXPECT_EQ(Pieces(group), pieces) << "group " << number;
      EXPECT_TRUE(group->IsOwnedBy(g.areSkp)) << "group " << number;
      EXPECT_EQ(group->Barva, 9);
    }
    if (c.outsidePlan >= 0 && c.useParZar) {
      EXPECT_EQ(g.Part(c.outsidePlan, 0)->GetSKUPAR_CIS(), 0);
    }
    EXPECT_NE(LastBox().find("Geometrie skupin parcel vytvořena."), std::string::npos) << LastBox();
    // Freeing the empty group drops its link, and the run says so.
    EXPECT_EQ(LastBox().find("zrušené vazby prázdných skupin na porosty a porostní skupiny: 1") != std::string::npos,
              c.freeEmpty)
        << LastBox();
  }
}

// Window messages run while the parts are regrouped (a script, a closed
// window): whenever they free a parcel, the cadastral area or a parcel
// line, the tool passes it over and never uses it.
TEST_F(ParcelGroupsTest, WhatWindowMessagesFreeDuringARunIsPassedOver) {
  auto tool = [&](const ParcelGrid& g) {
    auto t = FromPar(g);
    t->SolveParZar = true;
    return t;
  };
  // How often an undisturbed run lets the messages run.
  int calls = 0;
  {
    ParcelGrid g = Grid({"121"});
    const int before = services.pump.calls;
    tool(g)->DoIt();
    calls = services.pump.calls - before;
  }
  ASSERT_GT(calls, 3);
  enum class Freed { Parcel, Area, Line };
  const struct {
    const char* name;
    Freed freed;
  } kinds[] = {{"the middle parcel", Freed::Parcel}, {"the cadastral area", Freed::Area}, {"a parcel line", Freed::Line}};
  for (const auto& k : kinds) {
    for (int call = 1; call <= calls; ++call) {
      SCOPED_TRACE(std::string(k.name) + " freed at run " + std::to_string(call));
      ParcelGrid g = Grid({"121"});
      ElementRef<Tgis_Katastr> area(g.katastr);
      ElementRef<TElement> victim;
      switch (k.freed) {
        case Freed::Parcel: victim = g.Part(1, 0)->GetParcela(); break;
        case Freed::Area: victim = g.katastr; break;
        case Freed::Line: {
          TPolyLineElement* between = g.LineAt(10, 5);
          for (TElement* e : g.linPar->Children())
            if (auto* f = e->As<TGeometryElement>(); f && f->GetGeometry() == between) victim = f;
          break;
        }
      }
      ASSERT_TRUE(victim);
      std::shared_ptr<bool> freed = FreeOnPumpCall(call, [victim] { return victim.get(); });
      auto t = tool(g);
      t->DoIt();
      ASSERT_TRUE(*freed);
      EXPECT_FALSE(victim);
      EXPECT_EQ(area.get() != nullptr, k.freed != Freed::Area);
      // The parts left have their groups.
      if (area) {
        for (int column : {0, 2}) EXPECT_NE(g.Part(column, 0)->GetSkupinaParcel(), nullptr) << column;
      }
    }
  }
}

}  // namespace
}  // namespace sulka::testing
