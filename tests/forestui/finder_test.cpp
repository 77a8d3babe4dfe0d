// The forest unit and parcel finder without a display: opening and closing
// through its button, its property and its window's close box, the texts
// it shows for the points under the mouse, the cascading lists of both
// pages, the targets of "Najdi" and "Zvýrazni" in the models, and that it
// never creates what the boxes name, whatever the models' AutoCreate says.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "core/elements/catalogue.h"
#include "core/elements/message.h"
#include "finder_fixture.h"
#include "forestmodel/selectors.h"
#include "geometry/page.h"
#include "geometry/projection.h"
#include "render/drawing/device.h"
#include "ui/inputevents.h"

namespace sulka::testing {
namespace {

TEST_F(FinderTest, ItsButtonOpensAndClosesTheWindowAndTheCloseBoxKeepsThePosition) {
  IControl* but = finder->GetFrame() ? finder->GetFrame()->FindControl("But") : nullptr;
  ASSERT_NE(but, nullptr);
  EXPECT_EQ(finder->GetFrame()->Width(), TLHCFinder_Frame::kWidth);
  EXPECT_EQ(finder->GetFrame()->Height(), TLHCFinder_Frame::kHeight);

  but->Click();
  ASSERT_TRUE(finder->GetActive());
  EXPECT_TRUE(but->Checked());
  IForm* f = Form().Form();
  EXPECT_EQ(f->Caption(), "Hledání v lesním a parcelním modelu");
  EXPECT_TRUE(f->StayOnTop());
  EXPECT_TRUE(f->Visible());
  EXPECT_EQ(Form().ActivePage(), TLHCFinder_Form::kLHCPage);
  EXPECT_FALSE(finder->PAR);

  // The user moves the window and closes it with its close box: the
  // finder closes once the window's event is over.
  f->SetBounds(130, 90, f->Width(), f->Height());
  f->Close();
  EXPECT_TRUE(finder->GetActive());
  services.pump.ProcessMessages();
  EXPECT_FALSE(finder->GetActive());
  EXPECT_FALSE(but->Checked());
  EXPECT_EQ(finder->FormLeft, 130);
  EXPECT_EQ(finder->FormTop, 90);

  // Opened again where it was.
  finder->SetPropertyText("Active", "True");
  ASSERT_TRUE(finder->GetActive());
  EXPECT_EQ(Form().Form()->Left(), 130);
  EXPECT_EQ(Form().Form()->Top(), 90);
  but->Click();
  EXPECT_FALSE(finder->GetActive());
  EXPECT_EQ(finder->GetPropertyText("Active"), "False");
}

TEST_F(FinderTest, AHideMessageOfAnotherSenderIsNotTheFinders) {
  finder->SetActive(true);
  PostMessageTo(owner, MessageCode::HideForm, finder, nullptr);
  services.pump.ProcessMessages();
  EXPECT_TRUE(finder->GetActive());
}

TEST_F(FinderTest, ShowsTheUnitUnderThePoint) {
  struct Row {
    const char* what;
    bool byZAK;
    bool parcels;
    double x, y;
    const char* texts;
  };
  // The labels: LHC|LS|Oddeleni|Dilec|Porost|Skupina of the forest page,
  // KU|SKP|PAR of the parcel page. Neither a group nor a stand publishes
  // "LS"; their attribute records are empty.
  const Row rows[] = {
      {"inside a group", false, false, 50, 50, "1||3|A|a|1a"},
      {"inside a group of the second district", false, false, 350, 25, "1||7|B|c|4"},
      // A point on a border lies in neither unit: hits take the inside only.
      {"on the border of two groups", false, false, 100, 50, "?|?|?|?|?|?"},
      {"on the outer border of a group", false, false, 0, 50, "?|?|?|?|?|?"},
      {"in the unit's box, off every group", false, false, 350, 80, "?|?|?|?|?|?"},
      {"outside the forest", false, false, 900, 900, "?|?|?|?|?|?"},
      {"by ZAK: the stand", true, false, 350, 25, "1||7|B|c|"},
      {"a parcel's part", false, true, 50, 50, "600|12|1"},
      {"on the border of two parts", false, true, 200, 50, "?|?|?"},
      // A part whose parcel has no group.
      {"a part of a parcel in an area without groups", false, true, 250, 50, "700|-1|5/1"},
      {"in an area's own geometry, off every part", false, true, 50, 175, "600|Alfa|"},
      {"outside the cadastre", false, true, 900, 900, "?|?|?"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    finder->SetActive(false);
    finder->SetFindByZAK(r.byZAK);
    finder->SetActive(true);
    Form().SetActivePage(r.parcels ? TLHCFinder_Form::kParcelPage : TLHCFinder_Form::kLHCPage);
    EXPECT_EQ(finder->PAR, r.parcels);
    finder->ShowAt(r.x, r.y);
    EXPECT_EQ(r.parcels ? ParcelLabels() : ForestLabels(), r.texts);
  }
}

TEST_F(FinderTest, FollowsTheWindowsMouseMovesAndOnlyWatchesThem) {
  auto* device = new TCanvasDevice();
  device->GetPage()->PageRect = {0, 0, 400, 200};
  device->GetPage()->SetResolution(10000, 10000);
  device->GetProjection()->Recalculate({200, 100}, device->GetPage(), 1000);
  world->SetNextElement(device);
  finder->SetDevice(device);
  finder->SetActive(true);
  auto move = [&](double x, double y) {
    const TPagePoint at = device->GetProjection()->ModelToPagePoint(x, y);
    auto* m = new TFenraMouseEvent(CodeOf(MessageCode::MouseMove), nullptr, owner, nullptr);
    m->X = at.X;
    m->Y = at.Y;
    TFenraMessage* msg = m;
    bool handled = true;
    finder->HandleMessage(msg, handled);
    if (msg) msg->Free();
    return handled;
  };
  EXPECT_FALSE(move(150, 50));
  EXPECT_EQ(ForestLabels(), "1||3|A|a|2b");
  EXPECT_FALSE(move(250, 50));
  EXPECT_EQ(ForestLabels(), "1||3|A|b|3");
  Form().Ctl("tab_Parcely")->Click();
  EXPECT_TRUE(finder->PAR);
  EXPECT_FALSE(move(250, 50));
  EXPECT_EQ(ParcelLabels(), "700|-1|5/1");
  // Closed, it shows nothing and the selectors are left alone.
  finder->SetActive(false);
  EXPECT_FALSE(move(50, 50));
  EXPECT_EQ(finder->ParcelSelector()->GetActualParCast(), p51->GetElement(0));
}

TEST_F(FinderTest, OpensWithTheUnitsListsAndTheAreas) {
  parcels->FindKatastr(700)->Nazev = "";
  finder->SetActive(true);
  EXPECT_EQ(Joined(Form().Items("ed_LHC")), "1");
  EXPECT_EQ(Form().Text("ed_LHC"), "1");
  EXPECT_EQ(Joined(Form().Items("ed_LS")), "2,5");
  EXPECT_EQ(Form().Text("ed_LS"), "");
  // The compartments of every district.
  EXPECT_EQ(Joined(Form().Items("ed_Oddeleni")), "3,7");
  EXPECT_EQ(Joined(Form().Items("ed_KU")), "600,700");
  EXPECT_EQ(Joined(Form().Items("ed_KUNazev")), "Alfa,?");
  EXPECT_EQ(finder->ParcelSelector()->SelectByParcely, true);
  EXPECT_EQ(finder->ForestSelector()->GetFrameClassName(), "Tgis_PorostniSkupina");
  finder->SetFindByZAK(true);
  EXPECT_EQ(finder->ForestSelector()->GetFrameClassName(), "Tgis_Porost");
  EXPECT_TRUE(Form().Ctl("cb_ZAK")->Checked());
  Form().Ctl("cb_ZAK")->Click();
  EXPECT_FALSE(finder->GetFindByZAK());
  EXPECT_EQ(finder->ForestSelector()->GetFrameClassName(), "Tgis_PorostniSkupina");
}

TEST_F(FinderTest, OpensOnAnEmptyForestModelWithEmptyLists) {
  forest->FreeAll();
  parcels->FreeAll();
  finder->SetActive(true);
  for (const char* box : {"ed_LHC", "ed_LS", "ed_Oddeleni", "ed_Dilec", "ed_KU", "ed_KUNazev", "ed_SkParc"}) {
    EXPECT_TRUE(Form().Items(box).empty()) << box;
    EXPECT_EQ(Form().Text(box), "") << box;
  }
  EXPECT_TRUE(services.ui.Texts().empty());
  Form().BitBtn1Click();
  Form().BitBtn2Click();
  EXPECT_EQ(CountBelow(data), 0);
}

TEST_F(FinderTest, TheForestListsCascade) {
  finder->SetActive(true);
  // A compartment chosen with the district empty is found in whichever
  // district holds it.
  Choose("ed_Oddeleni", "7");
  EXPECT_EQ(Joined(Form().Items("ed_Dilec")), "B");
  EXPECT_EQ(forest->GetActualLS(), g4->Get_LS());
  Choose("ed_Dilec", "B");
  EXPECT_EQ(Joined(Form().Items("ed_Porost")), "c");
  Choose("ed_Porost", "c");
  EXPECT_EQ(Joined(Form().Items("ed_Skupina")), "4");
  EXPECT_EQ(Form().Text("ed_Skupina"), "");

  // A district chosen: its compartments only, the boxes below emptied.
  Choose("ed_LS", "2");
  EXPECT_EQ(Joined(Form().Items("ed_Oddeleni")), "3");
  EXPECT_EQ(Form().Text("ed_Oddeleni"), "");
  for (const char* box : {"ed_Dilec", "ed_Porost", "ed_Skupina"}) {
    EXPECT_EQ(Form().Text(box), "") << box;
    EXPECT_TRUE(Form().Items(box).empty()) << box;
  }
  Choose("ed_Oddeleni", "3");
  Choose("ed_Dilec", "A");
  EXPECT_EQ(Joined(Form().Items("ed_Porost")), "a,b");
  Choose("ed_Porost", "a");
  EXPECT_EQ(Joined(Form().Items("ed_Skupina")), "1a,2b");

  // The unit chosen again: every district's compartments, texts below
  // emptied.
  Choose("ed_LHC", "1");
  EXPECT_EQ(Joined(Form().Items("ed_Oddeleni")), "3,7");
  for (const char* box : {"ed_LS", "ed_Oddeleni", "ed_Dilec", "ed_Porost", "ed_Skupina"})
    EXPECT_EQ(Form().Text(box), "") << box;

  // Typing waits for the find buttons; a number box holding no number
  // fails in its handler with the conversion error.
  IControl* lhc = Form().Ctl("ed_LHC");
  lhc->SetCaption("x");
  EXPECT_EQ(Joined(Form().Items("ed_LS")), "2,5");
  EXPECT_THROW(Form().ed_LHCClick(true), EConvertError);
  lhc->SetCaption("1");
  Form().Ctl("ed_LS")->SetCaption("");
  Form().Ctl("ed_Oddeleni")->SetCaption("7");
  EXPECT_NO_THROW(Form().ed_OddeleniClick(true));
  EXPECT_EQ(Joined(Form().Items("ed_Dilec")), "B");
}

TEST_F(FinderTest, TheParcelListsCascade) {
  finder->SetActive(true);
  // The name picks the same area's number, and its lists fill.
  Choose("ed_KUNazev", "?");
  EXPECT_EQ(Form().Text("ed_KU"), "700");
  EXPECT_TRUE(Form().Items("ed_SkParc").empty());
  EXPECT_EQ(Joined(Form().Items("ed_Parcela")), "5/1");

  Choose("ed_KU", "600");
  EXPECT_EQ(Form().Text("ed_KUNazev"), "Alfa");
  EXPECT_EQ(Joined(Form().Items("ed_SkParc")), "12,13");
  EXPECT_EQ(Joined(Form().Items("ed_Parcela")), "1,2/1,3");
  // A group's parcels, then the parcels of its own parts.
  Choose("ed_SkParc", "13");
  EXPECT_EQ(Joined(Form().Items("ed_ParcelaSK")), "3,2/1");
  Choose("ed_ParcelaSK", "2/1");
  EXPECT_EQ(Form().Text("ed_Parcela"), "2/1");
  // Another area empties the texts of the boxes below.
  Choose("ed_KU", "700");
  EXPECT_EQ(Form().Text("ed_KUNazev"), "?");
  for (const char* box : {"ed_SkParc", "ed_Parcela", "ed_ParcelaSK"}) EXPECT_EQ(Form().Text(box), "") << box;
}

TEST_F(FinderTest, FindsTheLowestUnitTheBoxesName) {
  struct Row {
    const char* lhc;
    const char* ls;
    const char* odd;
    const char* dilec;
    const char* porost;
    const char* skupina;
    const char* target;  // the name of the lowest current unit, "-" for none
    const char* said;    // what the user is told instead of a view of the unit above
  };
  const Row rows[] = {
      {"1", "", "", "", "", "", "1", ""},
      {"1", "2", "3", "A", "a", "2b", "2b", ""},
      {"1", "", "7", "B", "c", "", "c", ""},
      {"1", "2", "7", "", "", "", "2", "Oddělení 7 v lesním modelu neexistuje."},  // not in district 2
      {"1", "5", "7", "B", "x", "", "B", "Porost x v lesním modelu neexistuje."},
      {"1", "", "3", "Z", "", "", "3", "Dílec Z v lesním modelu neexistuje."},
      {"x", "2", "3", "A", "a", "1a", "-", "LHC x v lesním modelu neexistuje."},
      {"9", "", "", "", "", "", "-", "LHC 9 v lesním modelu neexistuje."},
  };
  finder->SetActive(true);
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.lhc) + "/" + r.ls + "/" + r.odd + "/" + r.dilec + "/" + r.porost + "/" + r.skupina);
    const char* texts[] = {r.lhc, r.ls, r.odd, r.dilec, r.porost, r.skupina};
    const char* boxes[] = {"ed_LHC", "ed_LS", "ed_Oddeleni", "ed_Dilec", "ed_Porost", "ed_Skupina"};
    for (int i = 0; i < 6; ++i) Form().Ctl(boxes[i])->SetCaption(texts[i]);
    for (bool onlyHighlight : {false, true}) {
      forest->SetActualLHC(nullptr);
      services.ui.Clear();
      if (onlyHighlight) Form().BitBtn3Click();
      else Form().BitBtn1Click();
      TElement* target = forest->GetActualSkupina();
      for (TElement* up : {static_cast<TElement*>(forest->GetActualPorost()), static_cast<TElement*>(forest->GetActualDilec()),
                           static_cast<TElement*>(forest->GetActualOddeleni()), static_cast<TElement*>(forest->GetActualLS()),
                           static_cast<TElement*>(forest->GetActualLHC())})
        if (!target) target = up;
      EXPECT_EQ(target ? target->GetName() : "-", r.target);
      EXPECT_EQ(services.ui.Texts(), *r.said ? std::vector<std::string>{r.said} : std::vector<std::string>{});
    }
  }
}

TEST_F(FinderTest, FindsTheParcelElseTheGroupElseTheArea) {
  finder->SetActive(true);
  struct Row {
    const char* ku;
    const char* group;
    const char* parcel;
    const char* target;  // class and name of the target
  };
  // In order: each row starts where the one before left the model.
  const Row rows[] = {
      {"600", "12", "2/1", "Tgis_Parcela 2/1"},
      // The parcel found before is no target once its box is empty.
      {"600", "12", "", "Tgis_SkupinaParcel 12"},
      {"600", "", "", "Tgis_Katastr 600"},
      {"700", "", "5/1", "Tgis_Parcela 5/1"},
      {"700", "13", "", "Tgis_Katastr 700"},
      {"", "", "1", "-"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.ku) + "/" + r.group + "/" + r.parcel);
    Form().Ctl("ed_KU")->SetCaption(r.ku);
    Form().Ctl("ed_SkParc")->SetCaption(r.group);
    Form().Ctl("ed_Parcela")->SetCaption(r.parcel);
    Form().BitBtn2Click();
    TElement* target = parcels->GetActualParcela();
    if (!target) target = parcels->GetActualSkupinaParcel();
    if (!target) target = parcels->GetActualKatastr();
    EXPECT_EQ(target ? target->ClassType().Name + " " + target->GetName() : "-", r.target);
  }
}

// The finder only finds: with the models' AutoCreate set, the key
// properties it once went through made the units the boxes named.
TEST_F(FinderTest, NeverCreatesWhatTheBoxesNameWhateverAutoCreateSays) {
  forest->AutoCreate = true;
  parcels->AutoCreate = true;
  const int before = CountBelow(data);
  finder->SetActive(true);
  const char* boxes[] = {"ed_LHC", "ed_LS", "ed_Oddeleni", "ed_Dilec", "ed_Porost", "ed_Skupina"};
  const char* missing[][6] = {{"9", "", "", "", "", ""},
                              {"1", "8", "", "", "", ""},
                              {"1", "2", "44", "Q", "q", "9z"},
                              {"1", "2", "3", "A", "a", "9z"},
                              {"1", "", "3", "Z", "", ""}};
  using Handler = void (TLHCFinder_Form::*)(bool);
  for (const auto& texts : missing) {
    // The find buttons, then each list handler on the same boxes (a
    // handler empties the boxes below its own).
    for (Handler h : {Handler{}, Handler{}, &TLHCFinder_Form::ed_LHCClick, &TLHCFinder_Form::ed_LSClick,
                      &TLHCFinder_Form::ed_OddeleniClick, &TLHCFinder_Form::ed_DilecClick,
                      &TLHCFinder_Form::ed_PorostClick}) {
      for (int i = 0; i < 6; ++i) Form().Ctl(boxes[i])->SetCaption(texts[i]);
      if (!h) {
        Form().BitBtn1Click();
        Form().BitBtn3Click();
      } else if ((h != &TLHCFinder_Form::ed_LSClick || *texts[1]) && (h != &TLHCFinder_Form::ed_OddeleniClick || *texts[2])) {
        (Form().*h)(false);
      }
    }
  }
  const char* cadastre[][3] = {{"999", "", ""}, {"600", "77", ""}, {"600", "12", "88/8"}, {"700", "", "1"}};
  for (const auto& texts : cadastre) {
    Form().Ctl("ed_KU")->SetCaption(texts[0]);
    Form().Ctl("ed_SkParc")->SetCaption(texts[1]);
    Form().Ctl("ed_Parcela")->SetCaption(texts[2]);
    Form().BitBtn2Click();
    Form().BitBtn4Click();
    Form().ed_KUClick(false);
    Form().ed_SkParcClick(false);
  }
  EXPECT_EQ(CountBelow(data), before);
  EXPECT_TRUE(forest->AutoCreate);
  EXPECT_TRUE(parcels->AutoCreate);
}

TEST_F(FinderTest, IsReachableByNameWithItsProperties) {
  const ElementClass* cls = FindElementClass("TLHCFinderFrame");
  ASSERT_NE(cls, nullptr);
  EXPECT_TRUE(cls->InheritsFrom(TFenraFrame::StaticClass()));
  finder->SetPropertyText("FormLeft", "40");
  finder->SetPropertyText("FormTop", "50");
  finder->SetPropertyText("FindByZAK", "True");
  EXPECT_EQ(finder->FormLeft, 40);
  EXPECT_EQ(finder->FormTop, 50);
  EXPECT_TRUE(finder->GetFindByZAK());
  finder->SetPropertyText("Active", "True");
  EXPECT_EQ(Form().Form()->Left(), 40);
  EXPECT_TRUE(Form().Ctl("cb_ZAK")->Checked());
  EXPECT_EQ(finder->ForestSelector()->GetFrameClassName(), "Tgis_Porost");
  Form().Ctl("tab_Parcely")->Click();
  EXPECT_EQ(finder->GetPropertyText("PAR"), "True");
  // Freed while open, the finder takes its window with it.
  finder->Free();
  finder = nullptr;
}

}  // namespace
}  // namespace sulka::testing
