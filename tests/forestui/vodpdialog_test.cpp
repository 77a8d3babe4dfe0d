// The water area dialog, and what the three area dialogs share: the result
// codes of their buttons, a run that shows nothing never leaving an older
// result, and their names and properties as scripts reach them.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "area_fixture.h"
#include "core/base/strutil.h"
#include "core/elements/attributes.h"
#include "core/elements/catalogue.h"
#include "core/elements/owned.h"
#include "core/elements/propertytext.h"
#include "exchange/block/blockelements.h"
#include "forestmodel/features.h"
#include "forestui/lhcpdialog.h"

namespace sulka::testing {
namespace {

// The dialog's Group, Color and Symbol end up in Druh, Barva and Znacka of a new feature, and
// DynamicProp names the property that holds the typed name.
class VodPTest : public AreaDialogTest {
 public:
  void SetUp() override {
    AreaDialogTest::SetUp();
    dialog = NewDialog<TVodPDialog>();
    dialog->DynamicProp = "NAZEV";
    dialog->Group = 5;
    dialog->Color = 70000;  // kept as a 16-bit value
    dialog->Symbol = 3;
    dialog->NewObjectText = "Nová vodní plocha";
    dialog->OldObjectText = "Vodní plocha";
  }
  // A null name leaves the feature without a properties object at all, which is a different case
  // from an empty name.
  TMavelAreaElement* Water(const char* name) {
    auto* w = Loose(new TMavelAreaElement());
    w->SetGeometry(Square(0, 0, 200, 100));
    // Differs from the dialog's Group of 5, so a filing that overwrote the kind of an existing
    // feature would be noticed.
    w->Druh = 7;
    if (name) {
      // The properties object has to be attached before a text can be set in it.
      w->SetProperties(new TDynamicProperties());
      w->GetProperties()->SetPropertyText("NAZEV", name);
    }
    return w;
  }
  TVodPDialog* dialog = nullptr;
};

// Goes through a new area, a feature with a name and one without properties; for the last the
// filing has to create the properties before it can store the name.
TEST_F(VodPTest, FilesTheName) {
  struct Row {
    const char* feature;  // "" new, "named" or "bare" block area
    const char* shown;    // ed_Name when shown
    const char* caption;
    bool deleteEnabled;
  };
  const std::string sep(1, DecimalSeparator());
  for (const Row& row : {Row{"", "", "Nová vodní plocha", false}, Row{"named", "Stará", "Vodní plocha", true},
                         Row{"bare", "", "Vodní plocha", true}}) {
    SCOPED_TRACE(row.caption + std::string(" ") + row.feature);
    const std::string which = row.feature;
    TMavelAreaElement* feature = which.empty() ? nullptr : Water(which == "named" ? "Stará" : nullptr);
    // The new area is 300 x 50 = 15000, shown as 1.5 hectares; the one from Water is 200 x 100 =
    // 20000, shown as 2.
    TElement* area = feature ? feature->GetGeometry() : NewArea(0, 0, 300, 50);
    // "?" matches no row, so an edit that was not read cannot pass for the empty text that two
    // rows expect.
    std::string shown = "?", caption, hectares;
    bool del = !row.deleteEnabled;
    // The controls are read before SetText types the new name; the other way round, shown would
    // hold the typed text.
    Run(dialog, area, feature, DialogAnswer().Do([&](IForm& f) {
      shown = f.FindControl("ed_Name")->Caption();
      caption = f.Caption();
      del = f.FindControl("b_Delete")->Enabled();
      hectares = f.FindControl("l_Area")->Caption();
    }).SetText("ed_Name", "Rybník Nový").Click("b_OK"));
    EXPECT_EQ(shown, row.shown);
    EXPECT_EQ(caption, row.caption);
    EXPECT_EQ(del, row.deleteEnabled);
    EXPECT_EQ(hectares, feature ? "2" : "1" + sep + "5");
    ASSERT_EQ(dialog->Result, kResultOK);
    auto* out = dialog->GetOutput() ? dialog->GetOutput()->As<TMavelAreaElement>() : nullptr;
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetGeometry(), area);
    // Checked first because the bare feature came without properties and the next line
    // dereferences them.
    ASSERT_NE(out->GetProperties(), nullptr);
    EXPECT_EQ(out->GetProperties()->GetPropertyText("NAZEV"), "Rybník Nový");
    if (feature) {
      EXPECT_EQ(out, feature);
      // Group applies to new features only; an existing one keeps its kind.
      EXPECT_EQ(out->Druh, 7);
    } else {
      EXPECT_EQ(out->Druh, 5);
      // 70000 does not fit 16 bits and wraps to 70000 - 65536 = 4464.
      EXPECT_EQ(out->Barva, static_cast<int16_t>(70000));
      EXPECT_EQ(out->Znacka, 3);
    }
  }
}

// The feature starts without properties, so storing the typed "X" would have to create them and
// HasNoProperties would turn false. Delete is reported through the result and leaves the feature
// as the output.
TEST_F(VodPTest, StornoAndDeleteLeaveTheFeature) {
  for (const char* button : {"b_Storno", "b_Delete"}) {
    SCOPED_TRACE(button);
    TMavelAreaElement* w = Water(nullptr);
    Run(dialog, w->GetGeometry(), w, DialogAnswer().SetText("ed_Name", "X").Click(button));
    EXPECT_TRUE(w->HasNoProperties());
    EXPECT_EQ(dialog->GetOutput(), w);
  }
}

// The result codes of the buttons of all three dialogs, and the result of
// a run that shows nothing: Storno, whatever the run before gave.
struct Maker {
  const char* name;
  // Takes the fixture as an argument, since NewDialog and Loose are its members and the makers are
  // built outside any test.
  std::function<TFenraDialog*(AreaDialogTest&)> dialog;
  // The area and feature of a run that shows the form.
  std::function<std::pair<TElement*, TElement*>(AreaDialogTest&)> shown;
};

// The order is part of the contract: RunThatShowsNothingEndsAsStorno picks its dialogs by index, 0
// for the forest type and 2 for water.
std::vector<Maker> Makers() {
  // The return type is spelled out because a braced pair of two pointers gives the compiler
  // nothing to deduce it from.
  auto picked = [](AreaDialogTest& t) -> std::pair<TElement*, TElement*> {
    auto* lt = t.Loose(new Tgis_LT());
    lt->SetGeometry(Square(0, 0, 10, 10));
    return {lt->GetGeometry(), lt};
  };
  return {Maker{"TTypPDialog", [](AreaDialogTest& t) { return t.NewDialog<TTypPDialog>(); }, picked},
          Maker{"TRevPDialog", [](AreaDialogTest& t) { return t.NewDialog<TRevPDialog>(); },
                [](AreaDialogTest& t) -> std::pair<TElement*, TElement*> { return {t.d1->GetGeometry(), t.d1}; }},
          Maker{"TVodPDialog", [](AreaDialogTest& t) { return t.NewDialog<TVodPDialog>(); },
                [](AreaDialogTest& t) -> std::pair<TElement*, TElement*> {
                  auto* w = t.Loose(new TMavelAreaElement());
                  w->SetGeometry(Square(0, 0, 10, 10));
                  return {w->GetGeometry(), w};
                }}};
}

TEST_F(AreaDialogTest, ButtonsGiveTheirResults) {
  for (const Maker& m : Makers()) {
    for (auto [button, result] : {std::pair{"b_OK", kResultOK}, std::pair{"b_Storno", kResultStorno},
                                  std::pair{"b_Delete", kResultDeleteArea}}) {
      SCOPED_TRACE(std::string(m.name) + " " + button);
      // A new dialog for each button, so a result left by the button before cannot satisfy the
      // check.
      TFenraDialog* d = m.dialog(*this);
      auto [area, feature] = m.shown(*this);
      Run(d, area, feature, DialogAnswer().Click(button));
      EXPECT_EQ(d->Result, result);
    }
    // Closing the window by its frame is Storno.
    TFenraDialog* d = m.dialog(*this);
    auto [area, feature] = m.shown(*this);
    Run(d, area, feature, DialogAnswer().Do([](IForm& f) { f.Close(); }));
    EXPECT_EQ(d->Result, kResultStorno) << m.name;
  }
}

// First makes each dialog end with the delete result, then runs it again with nothing to show.
// Storno in the end proves that the second run set the result itself.
TEST_F(AreaDialogTest, RunThatShowsNothingEndsAsStorno) {
  // Has an area of its own but is no water feature, so the water dialog must refuse it instead of
  // filing over it.
  auto* notWater = Loose(new Tgis_LT());
  notWater->SetGeometry(Square(0, 0, 10, 10));
  struct Row {
    const char* name;
    size_t maker;  // index into Makers()
    std::function<std::pair<TElement*, TElement*>()> nothing;
  };
  for (const Row& row : {Row{"forest type without an area", 0, [] { return std::pair<TElement*, TElement*>{}; }},
                         Row{"water without an area", 2, [] { return std::pair<TElement*, TElement*>{}; }},
                         Row{"water over another feature", 2,
                             [&] { return std::pair<TElement*, TElement*>{notWater->GetGeometry(), notWater}; }}}) {
    SCOPED_TRACE(row.name);
    // A copy, because the vector returned by Makers is gone at the end of this statement.
    const Maker m = Makers()[row.maker];
    TFenraDialog* d = m.dialog(*this);
    // The run before ended with the delete button.
    auto [area, feature] = m.shown(*this);
    Run(d, area, feature, DialogAnswer().Click("b_Delete"));
    ASSERT_EQ(d->Result, kResultDeleteArea);
    // Counted after the first run, so an unchanged number below means that the second opened no
    // form.
    const size_t runs = DialogDriver::Instance().Runs().size();
    auto [noArea, other] = row.nothing();
    Run(d, noArea, other, DialogAnswer().Click("b_Delete"));
    EXPECT_EQ(DialogDriver::Instance().Runs().size(), runs);  // nothing shown
    EXPECT_EQ(d->Result, kResultStorno);
    // The second answer met no form; the driver is reset so that the next row does not start with
    // leftovers.
    DialogDriver::Instance().Reset();
  }
  // Still owned by the forest type alone, so no water feature was made on its area.
  EXPECT_EQ(notWater->GetGeometry()->GetOwnersCount(), 1);
}

// Scripts make the dialogs by class name and set them by property name.
TEST_F(AreaDialogTest, ScriptsReachTheDialogsByName) {
  struct Row {
    const char* cls;
    const char* module;
    const char* property;
    const char* value;
  };
  // Module names are compared exactly, and their first letter differs: T_TypPDialog, but
  // t_RevPDialog and t_VodPDialog.
  for (const Row& row : {Row{"TTypPDialog", "T_TypPDialog", "Comment", " – 12"},
                         Row{"TTypPDialog", "T_TypPDialog", "NewObjectText", "Nová"},
                         Row{"TRevPDialog", "t_RevPDialog", "Color", "12"},
                         Row{"TRevPDialog", "t_RevPDialog", "LayerName", "WORLD.ObjectModel.DATA.REVIRY"},
                         Row{"TVodPDialog", "t_VodPDialog", "Group", "5"},
                         Row{"TVodPDialog", "t_VodPDialog", "Symbol", "3"},
                         Row{"TVodPDialog", "t_VodPDialog", "DynamicProp", "NAZEV"},
                         Row{"TVodPDialog", "t_VodPDialog", "OldObjectText", "Stará"}}) {
    SCOPED_TRACE(std::string(row.cls) + "." + row.property);
    Owned<TElement> d = CreateElementByName(row.cls);
    // Stops the row when the class name is not registered, before the element is used.
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->Is<TFenraDialog>());
    EXPECT_EQ(d->ClassType().UnitName, row.module);
    d->SetPropertyText(row.property, row.value);
    EXPECT_EQ(d->GetPropertyText(row.property), row.value);
  }
  // The frames are kept for the editor.
  for (const char* cls : {"TTypPDialog", "TVodPDialog"}) {
    Owned<TElement> d = CreateElementByName(cls);
    // Two different features are set, so mixing up BigFrame and Frame would show when they are
    // read back.
    EXPECT_TRUE(SetObjectPropByName(d.get(), "BigFrame", d1));
    EXPECT_TRUE(SetObjectPropByName(d.get(), "Frame", d2));
    EXPECT_EQ(GetObjectPropByName(d.get(), "BigFrame"), d1);
    EXPECT_EQ(GetObjectPropByName(d.get(), "Frame"), d2);
  }
}

}  // namespace
}  // namespace sulka::testing
