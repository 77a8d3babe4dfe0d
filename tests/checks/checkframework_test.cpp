/*
 * Tests the check framework with small checks that fail on demand, run over features made in a
 * layer. A check is configured, given its input with SetInput and run with DoIt; the tests then
 * read its error code, its place and its markers, which are in ErrorsIfAny, or in
 * SkippedErrorsIfAny when the fault was handed over as known. A marker shares the geometry object
 * of its feature, so some tests follow handles and owner counts while either side is freed. The
 * later tests cover the integer filter, the attribute checks, the tool that runs several checks
 * over a layer, and access from scripts.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "checks/framework/checktool.h"
#include "checks/framework/propchecks.h"
#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "core/elements/valueelements.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"
#include "support/core/scriptworld.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

// A feature with the attributes the attribute checks read.
class TTestFeature : public TGeometryElement {
  SULKA_CLASS(TTestFeature, TGeometryElement)
 public:
  TTestFeature() = default;
  int32_t Barva = 0;
  std::string Kod;
};
// Conditions, filters and MsgProp below reach the two fields by the names given here, so a change
// of name must be carried into those texts too.
SULKA_DEFINE_CLASS(TTestFeature, "T_Tests") {
  b.Integer<&TTestFeature::Barva, &TTestFeature::Barva>("Barva");
  b.String<&TTestFeature::Kod, &TTestFeature::Kod>("Kod");
}

// A check of the base contract that fails every feature and records it.
class TFailAll : public TCheckTool {
  SULKA_CLASS(TFailAll, TCheckTool)
 public:
  TFailAll() = default;
  // Gives a text only while Error is positive, and needs an input then. For the feature L1 it is
  // "chyba L1", the marker name the contract table expects.
  std::string GetErrorMsg() override { return Error > 0 ? "chyba " + GetInput()->GetName() : ""; }
  bool Check() override {
    // The 1 only raises the fault: after DoIt the tests find the check's ErrorCode in Error, for
    // instance 77. It is set before RecordError, because GetErrorMsg is empty while Error is 0.
    Error = 1;
    RecordError();
    return false;
  }
};
SULKA_DEFINE_CLASS(TFailAll, "T_Tests") {}

// A located check failing at the places the test lists, one marker each
// under FullCheck, else only the first.
class TFailAt : public TCheckSpaceEntity {
  SULKA_CLASS(TFailAt, TCheckSpaceEntity)
 public:
  TFailAt() = default;
  std::vector<std::pair<double, double>> places;
  std::string GetErrorMsg() override { return "misto " + GetPositionText(); }
  bool Check() override {
    // Clears the place and state of the run before, so a run that finds nothing ends with Error,
    // State, X and Y at zero.
    Reset();
    for (const auto& [x, y] : places) {
      // X and Y must be set before RecordError, since the marker's place and its name come from
      // them: the place (1, 2) gives "misto [1,2]".
      X = x;
      Y = y;
      State = 1;
      Error = 1;
      RecordError();
      if (!FullCheck) break;
    }
    // No places means a passed check; CheckAndCreateGathersInToolOrder uses such a check as the
    // one that adds nothing to the output.
    return places.empty();
  }
};
SULKA_DEFINE_CLASS(TFailAt, "T_Tests") {}

// A range check over a value the test sets.
class TRange : public TCheckSpaceEntitySingleValue {
  SULKA_CLASS(TRange, TCheckSpaceEntitySingleValue)
 public:
  TRange() = default;
  // The state is part of the code, so a test can tell from Error alone in which way the range was
  // broken.
  int32_t GetFailureCode() override { return 5000 + State; }
  bool Check() override {
    // RangeState gives 0 for a passing value. Error is not touched in this method, yet the table
    // expects 5002 or 5003 in it after DoIt, which is the value of GetFailureCode.
    State = RangeState();
    if (State == 0) return true;
    // A fixed place, so that the table can look for 3 and 4 in the marker's ErrX and ErrY.
    X = 3;
    Y = 4;
    RecordError();
    return false;
  }
};
SULKA_DEFINE_CLASS(TRange, "T_Tests") {}

// Returns a new line that nobody owns yet; the tests pass it straight to AddFeature. The bounds
// are calculated last so that they cover both points.
TPolyLineElement* Line(double x0, double y0, double x1, double y1) {
  auto* line = new TPolyLineElement();
  line->AddXY(x0, y0);
  line->AddXY(x1, y1);
  line->RecalculateBoundsFromCoords();
  return line;
}

// The layer takes the feature over, so the returned pointer is only borrowed and ends with the
// layer. A null geometry leaves the feature without one, as the contract row "bez" and the filter
// test need.
TTestFeature* AddFeature(TEntity* layer, const std::string& name, TGeometry* geometry, int32_t barva = 0) {
  auto* f = new TTestFeature();
  f->SetName(name);
  f->Barva = barva;
  if (geometry) f->SetGeometry(geometry);
  layer->SetNextElement(f);
  return f;
}

// A null collection gives an empty list, because ErrorsIfAny returns null while a check has no
// collection. The pointers are borrowed from the collection.
std::vector<TErrorGeometryElement*> Markers(TEntity* collection) {
  std::vector<TErrorGeometryElement*> out;
  if (!collection) return out;
  for (TElement* e : collection->Children())
    if (auto* m = e->As<TErrorGeometryElement>()) out.push_back(m);
  return out;
}

class CheckFramework : public ::testing::Test {
 protected:
  // Declared before the layer and so destroyed after it. Its ui keeps the texts shown to the user,
  // which BrokenConditionReportedOncePerRun counts.
  ScopedHeadlessServices services;
  Owned<TGeometryElementCollection> layer = MakeOwned<TGeometryElementCollection>();
};

// ---------------------------------------------------------------------------
// The contract of every check, one row a case

struct ContractCase {
  const char* what;
  std::function<TCheckTool*()> make;  // the check, configured
  // Makes the input inside the layer it is given and returns it; the layer owns it, not the check.
  std::function<TElement*(TEntity*)> input;
  // How often DoIt runs over the same input; 2 shows that a fault found again adds no marker.
  int runs;
  // Error after the last run: the configured code or the failure code, not the 1 that the checks
  // above set.
  int32_t error;
  int32_t state;  // -1: not a located check
  // -1 demands that there is no collection at all, neither of errors nor of skipped ones; 0
  // demands only that no marker was made.
  int markers;
  const char* name;  // of the first marker, "" to skip
  // The place in the first marker; 0, 0 for a check that has none. The values used are exact in
  // binary, so they are compared without a tolerance.
  double errX, errY;
};

TEST_F(CheckFramework, ContractTable) {
  auto lineFeature = [](TEntity* l) -> TElement* { return AddFeature(l, "L1", Line(0, 0, 10, 0)); };
  const ContractCase cases[] = {
      {"without CreateErrorElements only Error is set",
       [] {
         auto* c = new TFailAll();
         c->ErrorCode = 77;
         return c;
       },
       lineFeature, 1, 77, -1, -1, "", 0, 0},
      {"a fault makes a marker named by the message",
       [] {
         auto* c = new TFailAll();
         c->ErrorCode = 77;
         c->CreateErrorElements = true;
         return c;
       },
       lineFeature, 1, 77, -1, 1, "chyba L1", 0, 0},
      {"the second run over the same fault adds no marker",
       [] {
         auto* c = new TFailAll();
         c->ErrorCode = 77;
         c->CreateErrorElements = true;
         return c;
       },
       lineFeature, 2, 77, -1, 1, "chyba L1", 0, 0},
      {"a feature without geometry fails but gets no marker",
       [] {
         auto* c = new TFailAll();
         c->ErrorCode = 5;
         // Markers are asked for, but there is no geometry to share, so the fault shows only in
         // Error.
         c->CreateErrorElements = true;
         return c;
       },
       [](TEntity* l) -> TElement* { return AddFeature(l, "bez", nullptr); }, 1, 5, -1, 0, "", 0, 0},
      {"an input of another class gets no marker",
       [] {
         auto* c = new TFailAll();
         c->ErrorCode = 5;
         c->CreateErrorElements = true;
         return c;
       },
       [](TEntity* l) -> TElement* {
         auto* s = new TStringElement();
         l->SetNextElement(s);
         return s;
       },
       1, 5, -1, 0, "", 0, 0},
      {"a located check marks each faulty place once",
       [] {
         auto* c = new TFailAt();
         c->ErrorCode = 6000;
         c->CreateErrorElements = true;
         c->FullCheck = true;
         // Three places in two runs are six faults, but (1, 2) is listed twice, so two markers are
         // expected, one for each distinct place.
         c->places = {{1, 2}, {5, 0}, {1, 2}};
         return c;
       },
       lineFeature, 2, 6000, 1, 2, "misto [1,2]", 1, 2},
      {"without FullCheck a located check stops at the first fault",
       [] {
         auto* c = new TFailAt();
         c->ErrorCode = 6000;
         c->CreateErrorElements = true;
         c->places = {{1.5, 2}, {5, 0}};
         return c;
       },
       lineFeature, 1, 6000, 1, 1, "", 1.5, 2},
      {"a range marker is named by the value",
       [] {
         auto* c = new TRange();
         c->CreateErrorElements = true;
         c->MinValue = 1;
         c->MaxValue = 2;
         // Above the upper bound 2: State 2 and code 5000 + 2 = 5002.
         c->Value = 2.5;
         return c;
       },
       lineFeature, 1, 5002, 2, 1, "", 3, 4},
      {"a value on the bound passes",
       [] {
         auto* c = new TRange();
         c->CreateErrorElements = true;
         c->MinValue = 1;
         c->MaxValue = 2;
         c->Value = 1;
         return c;
       },
       lineFeature, 1, 0, 0, 0, "", 0, 0},
      {"outside: a value on the bound fails with State 3",
       [] {
         auto* c = new TRange();
         c->CreateErrorElements = true;
         // Turns the range about: the value 2, on the bound, is now a fault with State 3 and code
         // 5003, while the row before passes the bound value 1.
         c->OutSide = true;
         c->MinValue = 1;
         c->MaxValue = 2;
         c->Value = 2;
         return c;
       },
       lineFeature, 1, 5003, 3, 1, "", 3, 4},
  };
  for (const ContractCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh layer for each row, hiding the one of the fixture, so no marker is carried over. It
    // is declared before the check, so the check goes first, while its input still exists.
    auto layer = MakeOwned<TGeometryElementCollection>();
    Owned<TCheckTool> check(c.make());
    check->SetName("Kontrola");
    check->SetInput(c.input(layer.get()));
    for (int i = 0; i < c.runs; ++i) check->DoIt();
    EXPECT_EQ(check->Error, c.error);
    // Read as a property because the row holds a plain TCheckTool, which may or may not be a
    // located check.
    if (c.state >= 0) { EXPECT_EQ(check->GetPropertyInteger("State"), c.state); }
    if (c.markers < 0) {
      EXPECT_EQ(check->ErrorsIfAny(), nullptr);
      EXPECT_EQ(check->SkippedErrorsIfAny(), nullptr);
      EXPECT_FALSE(check->GetHasErrors());
      continue;
    }
    const auto markers = Markers(check->ErrorsIfAny());
    // A wrong count ends the whole test here, rows after it included, as markers[0] is read below.
    ASSERT_EQ(static_cast<int>(markers.size()), c.markers);
    EXPECT_EQ(check->GetHasErrors(), c.markers > 0);
    if (markers.empty()) continue;
    // Null for an input of another class, but such a row expects no marker and has left the loop
    // body above.
    auto* feature = check->GetInput()->As<TGeometryElement>();
    EXPECT_EQ(markers[0]->GetGeometry(), feature->GetGeometry()) << "the geometry object is shared";
    EXPECT_EQ(markers[0]->ErrorCode, check->ErrorCode);
    if (*c.name) { EXPECT_EQ(markers[0]->GetName(), c.name); }
    // Range markers are named by the check's own Value as it reads.
    if (check->Is<TCheckSpaceEntitySingleValue>()) { EXPECT_EQ(markers[0]->GetName(), check->GetPropertyText("Value")); }
    EXPECT_EQ(markers[0]->ErrX, c.errX);
    EXPECT_EQ(markers[0]->ErrY, c.errY);
    EXPECT_EQ(check->ErrorsIfAny()->GetName(), "Kontrola");
    EXPECT_EQ(check->GetOutput(), check->ErrorsIfAny());
  }
}

// A marker of an earlier run handed over as known is collected apart and
// not marked again; a marker of another check on the geometry is no match.
TEST_F(CheckFramework, KnownMarkerGoesToSkippedAndOthersDoNotCount) {
  TTestFeature* f = AddFeature(layer.get(), "L1", Line(0, 0, 10, 0));
  auto first = MakeOwned<TFailAll>();
  first->SetName("Prvni");
  first->ErrorCode = 10;
  first->CreateErrorElements = true;
  first->SetInput(f);
  first->DoIt();
  ASSERT_EQ(Markers(first->ErrorsIfAny()).size(), 1u);
  TErrorGeometryElement* old = Markers(first->ErrorsIfAny())[0];

  // Another check's marker on the same geometry.
  auto other = MakeOwned<TFailAll>();
  other->ErrorCode = 11;
  other->CreateErrorElements = true;
  other->SetInput(f);
  other->DoIt();
  // The marker with code 10 already on this geometry does not keep a check with code 11 from
  // making its own.
  EXPECT_EQ(Markers(other->ErrorsIfAny()).size(), 1u);

  auto second = MakeOwned<TFailAll>();
  second->SetName("Druha");
  second->ErrorCode = 10;
  second->CreateErrorElements = true;
  // Must come before DoIt. The two checks share the code 10 and the geometry but not the name, so
  // a known marker is recognised whatever the check that made it is called.
  second->SetKnownErrors(first->ErrorsIfAny());
  second->SetInput(f);
  second->DoIt();
  second->DoIt();
  // A known marker saves only the new marker: the feature still fails and the code is still
  // reported.
  EXPECT_EQ(second->Error, 10);
  EXPECT_FALSE(second->GetHasErrors());
  ASSERT_TRUE(second->GetHasSkippedErrors());
  EXPECT_EQ(second->SkippedErrorsIfAny()->GetName(), "SKIP-Druha");
  ASSERT_EQ(Markers(second->SkippedErrorsIfAny()).size(), 1u) << "skipped once however often found";
  EXPECT_EQ(Markers(second->SkippedErrorsIfAny())[0], old);
  EXPECT_TRUE(old->IsOwnedBy(first->ErrorsIfAny())) << "the known marker stays with its container";
}

// Markers share the feature's geometry: whichever goes first, the other
// side is left whole and nothing is freed twice.
TEST_F(CheckFramework, FreeingCheckAndLayerInEitherOrder) {
  for (const bool checkFirst : {true, false}) {
    SCOPED_TRACE(checkFirst ? "check first" : "layer first");
    auto* l = new TGeometryElementCollection();
    TTestFeature* f = AddFeature(l, "L1", Line(0, 0, 10, 0));
    // Handles are kept because looking one up gives null after the element is freed, whereas a
    // pointer to it could no longer be used.
    const int32_t geometryHandle = f->GetGeometry()->Handle();
    auto* check = new TFailAll();
    check->ErrorCode = 1;
    check->CreateErrorElements = true;
    check->SetInput(f);
    check->DoIt();
    TErrorGeometryElement* marker = Markers(check->ErrorsIfAny())[0];
    const int32_t markerHandle = marker->Handle();
    if (checkFirst) {
      check->Free();
      EXPECT_EQ(ElementByHandle(markerHandle), nullptr);
      ASSERT_NE(f->GetGeometry(), nullptr);
      // The feature is the one owner left; the marker's share went with the check.
      EXPECT_EQ(f->GetGeometry()->GetOwnersCount(), 1);
      l->Free();
    } else {
      // Takes the input away before the layer frees the feature, so that the check does not refer
      // to it afterwards.
      check->SetInput(nullptr);
      l->Free();
      ASSERT_NE(ElementByHandle(geometryHandle), nullptr) << "the marker keeps the geometry";
      EXPECT_EQ(marker->GetGeometry()->GetOwnersCount(), 1);
      check->Free();
    }
    // Feature and marker are both gone, and the geometry went with the last of them.
    EXPECT_EQ(ElementByHandle(geometryHandle), nullptr);
  }
}

// Freeing a single marker unlinks it from the geometry and its collection.
TEST_F(CheckFramework, FreeingAMarkerLeavesTheFeature) {
  TTestFeature* f = AddFeature(layer.get(), "L1", Line(0, 0, 10, 0));
  auto check = MakeOwned<TFailAll>();
  check->ErrorCode = 1;
  check->CreateErrorElements = true;
  check->SetInput(f);
  check->DoIt();
  Markers(check->ErrorsIfAny())[0]->Free();
  EXPECT_FALSE(check->GetHasErrors());
  EXPECT_EQ(f->GetGeometry()->GetOwnersCount(), 1);
  // With its marker freed the fault counts as new again: repeats are recognised by the markers
  // that exist, not by a memory of earlier runs.
  check->DoIt();
  EXPECT_TRUE(check->GetHasErrors()) << "the fault is marked anew";
}

TEST_F(CheckFramework, PositionTextAndReset) {
  auto c = MakeOwned<TFailAt>();
  c->X = -744123.25;
  c->Y = 0.5;
  c->State = 2;
  c->Error = 3;
  // In the user's locale, whatever its decimal separator.
  EXPECT_EQ(c->GetPositionText(), "[" + FloatToStr(-744123.25) + "," + FloatToStr(0.5) + "]");
  // Clears all four values at once, which is what TFailAt::Check relies on when it starts.
  c->Reset();
  EXPECT_EQ(c->Error, 0);
  EXPECT_EQ(c->State, 0);
  EXPECT_EQ(c->X, 0);
  EXPECT_EQ(c->Y, 0);
}

// ---------------------------------------------------------------------------
// The integer filter

TEST_F(CheckFramework, IntegerFilterValuesAndResult) {
  auto filter = MakeOwned<TIntegerPropertyFilter>();
  // Blanks are dropped and the x, which is no integer, is left out without an error, so three of
  // the four parts remain.
  filter->SetPropertyText("ValuesString", "1, 2,x,3");
  EXPECT_EQ(filter->GetPropertyText("ValuesString"), "1,2,3");
  // An empty text neither adds nor removes values; NextValue then appends its 2 to the 1,2,3
  // already there.
  filter->SetPropertyText("ValuesString", "");
  filter->SetPropertyText("NextValue", "2");
  EXPECT_EQ(filter->GetValuesString(), "1,2,3,2") << "never cleared, duplicates kept";

  TTestFeature* f = AddFeature(layer.get(), "A", nullptr, 3);
  // The list holds 1, 2 and 3, so Barva 3 gives true and 4 gives false, and Exclude turns both
  // about. An empty property name counts as not in the list: false, or true under Exclude.
  struct Row {
    bool exclude;
    const char* property;
    int32_t barva;
    bool result;
  } rows[] = {
      {false, "Barva", 3, true}, {false, "Barva", 4, false}, {true, "Barva", 3, false},
      {true, "Barva", 4, true},  {false, "", 3, false},       {true, "", 3, true},
      {false, "Kod", 0, false},  // not an integer: read as 0
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.property) + " " + std::to_string(r.barva));
    f->Barva = r.barva;
    filter->Exclude = r.exclude;
    filter->PropertyName = r.property;
    filter->SetInput(f);
    filter->DoIt();
    EXPECT_EQ(filter->Result, r.result);
  }
}

// ---------------------------------------------------------------------------
// The attribute checks

TEST_F(CheckFramework, CheckPropsToolConditionAndMessage) {
  // Barva 5 meets the condition below and Barva 0 does not. Only this feature gets a Kod, so the
  // message for the other one begins with an empty value.
  TTestFeature* red = AddFeature(layer.get(), "R", Line(0, 0, 1, 1), 5);
  TTestFeature* plain = AddFeature(layer.get(), "P", Line(0, 0, 2, 2), 0);
  red->Kod = "K1";
  auto c = MakeOwned<TCheckPropsTool>();
  c->SetName("Barvy");
  c->CreateErrorElements = true;
  // States what must hold: a feature for which it is false fails with 1000.
  c->SetPropertyText("TestCondition", "Barva > 0");
  // Blanks around the names do not matter. For the failing feature Kod is empty, Barva is 0 and
  // the unknown Nic becomes "?", so the message is ": " and then these with the length, joined by
  // " * ".
  c->SetPropertyText("MsgProp", "Kod, Barva ,Nic, Length");
  c->SetInput(red);
  c->DoIt();
  EXPECT_EQ(c->Error, 0);
  c->SetInput(plain);
  c->DoIt();
  EXPECT_EQ(c->Error, 1000);
  ASSERT_EQ(Markers(c->ErrorsIfAny()).size(), 1u);
  EXPECT_EQ(Markers(c->ErrorsIfAny())[0]->GetName(), ":  * 0 * ? * " + plain->GetGeometry()->GetPropertyText("Length"));
  EXPECT_EQ(c->GetPropertyText("ErrorMsg"), ":  * 0 * ? * " + plain->GetGeometry()->GetPropertyText("Length"));
  // Without an error only the leading ": " of the message is left.
  c->Error = 0;
  EXPECT_EQ(c->GetErrorMsg(), ": ");

  // Under CheckGeometry the geometry is variable 0.
  c->CheckGeometry = true;
  // Asks for the class of the geometry, not of the feature. The line made above meets it, so the
  // feature that failed on its colour passes.
  c->SetPropertyText("TestCondition", "CLASS(TPolyLineElement)");
  c->SetInput(plain);
  c->DoIt();
  EXPECT_EQ(c->Error, 0);
  // Empty condition or no input: passed.
  c->SetPropertyText("TestCondition", "");
  c->DoIt();
  EXPECT_EQ(c->Error, 0);
}

// A condition that cannot be processed is reported once for a run over a
// whole layer, not once a feature, and every feature passes.
TEST_F(CheckFramework, BrokenConditionReportedOncePerRun) {
  // Five features, so a report for each of them would show five texts where one is expected.
  for (int i = 0; i < 5; ++i) AddFeature(layer.get(), "F", Line(0, i, 1, i), i);
  auto run = MakeOwned<TCheckAndCreateErrorElements>();
  run->Comment = "Vlastnosti";
  // Handed to the run and never freed in the test, which reads it only while the run exists.
  auto* c = new TCheckPropsTool();
  c->SetTestCondition("Barva >");
  run->AddTool(c);
  run->SetInput(layer.get());
  run->DoIt();
  ASSERT_EQ(services.ui.Texts().size(), 1u);
  EXPECT_EQ(services.ui.Texts()[0], "Condition processing Error\nBarva >");
  EXPECT_EQ(c->Error, 0);
  EXPECT_FALSE(c->GetHasErrors());
  run->DoIt();
  EXPECT_EQ(services.ui.Texts().size(), 2u) << "a new run reports again";
}

TEST_F(CheckFramework, CheckPropsByFilterCollectsWrongValues) {
  auto c = MakeOwned<TCheckPropsByFilter>();
  c->CreateErrorElements = true;
  c->SetPropertyText("PropertyName", "Barva");
  // These are the permitted values: 1 and 2 pass, 3 and 7 fail with 1100.
  c->SetPropertyText("ValuesString", "1,2");
  EXPECT_EQ(c->GetPropertyText("ValuesString"), "1,2");
  // The wrong values come as 7, 3, 7, but ResultMsg names each once and in rising order, "3,7".
  // The markers are not merged: the two lines for 7 have equal coordinates but are separate
  // geometry objects, so there are three.
  for (int32_t barva : {7, 1, 3, 7, 2}) {
    TTestFeature* f = AddFeature(layer.get(), "F", Line(0, barva, 1, barva), barva);
    c->SetInput(f);
    c->DoIt();
    EXPECT_EQ(c->Error, barva <= 2 ? 0 : 1100);
    if (barva > 2) { EXPECT_EQ(c->GetErrorMsg(), std::to_string(barva)); }
  }
  EXPECT_EQ(c->GetPropertyText("ResultMsg"), "3,7");
  EXPECT_EQ(Markers(c->ErrorsIfAny()).size(), 3u);
  // Set on the check, the property must reach the filter inside it.
  c->SetPropertyText("Exclude", "TRUE");
  EXPECT_TRUE(c->Filter()->Exclude);
}

// ---------------------------------------------------------------------------
// Running checks over a layer

TEST_F(CheckFramework, CheckAndCreateOverAnEmptyLayer) {
  auto run = MakeOwned<TCheckAndCreateErrorElements>();
  run->Comment = "Prazdna";
  run->AddTool(new TFailAll());
  run->SetInput(layer.get());
  run->DoIt();
  ASSERT_NE(run->GetOutput(), nullptr);
  // The output takes its name from Comment and is there even when nothing was checked, only empty.
  EXPECT_EQ(run->GetOutput()->GetName(), "Prazdna");
  EXPECT_TRUE(run->GetOutput()->AsEntity()->IsEmpty());
}

TEST_F(CheckFramework, CheckAndCreateGathersInToolOrder) {
  AddFeature(layer.get(), "A", Line(0, 0, 1, 0), 1);
  layer->SetNextElement(new TStringElement());  // passed over
  AddFeature(layer.get(), "B", Line(0, 1, 1, 1), 0);
  auto run = MakeOwned<TCheckAndCreateErrorElements>();
  run->Comment = "Vse";
  auto* colours = new TCheckPropsTool();
  colours->SetName("Barvy");
  // A has Barva 1 and passes, B has 0 and fails, so this check ends with one marker while TFailAll
  // marks both features.
  colours->SetTestCondition("Barva > 0");
  auto* all = new TFailAll();
  all->SetName("Vsechno");
  all->ErrorCode = 3;
  auto* none = new TFailAt();  // passes everything
  run->AddTool(colours);
  run->AddTool(none);
  run->AddTool(all);
  run->SetInput(layer.get());
  run->DoIt();
  // The test set neither flag on the tool: the run switches both on, and without
  // CreateErrorElements there would be no markers to gather.
  EXPECT_TRUE(all->FullCheck);
  EXPECT_TRUE(all->CreateErrorElements);
  auto* out = run->GetOutput()->AsEntity();
  // Two collections from three tools: the check that passed everything adds none, and the others
  // keep the order in which they were added.
  ASSERT_EQ(out->GetCount(), 2);
  EXPECT_EQ(out->GetElement(0)->GetName(), "Barvy");
  EXPECT_EQ(out->GetElement(0)->AsEntity()->GetCount(), 1);
  EXPECT_EQ(out->GetElement(1)->GetName(), "Vsechno");
  EXPECT_EQ(out->GetElement(1)->AsEntity()->GetCount(), 2);
  // A second run over the same layer adds no marker.
  run->DoIt();
  // Counted in the check's own collection, which lasts from run to run and would show 4 if the
  // faults were marked again.
  EXPECT_EQ(all->ErrorsIfAny()->GetCount(), 2);
}

// Runs of one technology keep only the last run's output collection; the
// checks' own collections and a collection a script keeps elsewhere stay.
TEST_F(CheckFramework, CheckAndCreateKeepsOnlyTheLastOutput) {
  AddFeature(layer.get(), "A", Line(0, 0, 1, 0), 1);
  auto run = MakeOwned<TCheckAndCreateErrorElements>();
  run->Comment = "Vse";
  auto* all = new TFailAll();
  all->SetName("Vsechno");
  run->AddTool(all);
  run->SetInput(layer.get());
  // Counts the run's children by the name taken from Comment, so other children do not matter; the
  // tool is called Vsechno to be told apart.
  auto outputs = [&] {
    int n = 0;
    for (int i = 0; i < run->GetCount(); ++i)
      if (run->GetElement(i)->GetName() == "Vse") ++n;
    return n;
  };
  auto kept = MakeOwned<TGeometryElementCollection>();
  for (int pass = 1; pass <= 3; ++pass) {
    SCOPED_TRACE(pass);
    run->DoIt();
    // Only the first output is kept elsewhere. The later runs drop it from the run, but it must
    // live on in this collection.
    if (pass == 1) kept->AddElement(run->GetOutput());
    EXPECT_EQ(outputs(), 1);
    ASSERT_NE(all->ErrorsIfAny(), nullptr);
    EXPECT_EQ(all->ErrorsIfAny()->GetCount(), 1);
    EXPECT_EQ(run->GetOutput()->AsEntity()->GetCount(), 1);
  }
  ASSERT_EQ(kept->GetCount(), 1);
  EXPECT_EQ(kept->GetElement(0)->GetName(), "Vse");
  // The output refers to the check's collection and holds no copy, so even the output of the first
  // run shows the collection the check still uses.
  EXPECT_EQ(kept->GetElement(0)->AsEntity()->GetElement(0), all->ErrorsIfAny());
}

// Every class and property is reachable by name from scripts.
TEST_F(CheckFramework, ReachableFromScripts) {
  testing::ScriptWorld w;
  w.One("kontrola : TCheckPropsTool");
  // The second argument is the name of the new element; the lines after it set and read its
  // properties by name.
  w.One("kontrola = CREATE(TCheckPropsTool, Barvy)");
  w.One("kontrola.TestCondition = 'Barva > 2'");
  w.One("kontrola.MsgProp = 'Barva'");
  w.One("kontrola.CreateErrorElements = 'TRUE'");
  EXPECT_EQ(w.One("kontrola.TestCondition"), "Barva > 2");
  EXPECT_EQ(w.One("kontrola.HasErrors"), "False");
  for (const char* cls : {"TCheckTool", "TCheckPropsTool", "TCheckPropsByFilter", "TCheckAndCreateErrorElements",
                          "TErrorGeometryElement", "TErrorElementCollection", "TIntegerPropertyFilter"})
    EXPECT_NE(FindElementClass(cls), nullptr) << cls;
  // The two bases of the located checks serve only to be derived from, as TFailAt and TRange do
  // above; a lookup by name must not find them.
  EXPECT_EQ(FindElementClass("TCheckSpaceEntity"), nullptr);
  EXPECT_EQ(FindElementClass("TCheckSpaceEntitySingleValue"), nullptr);
}

}  // namespace
}  // namespace sulka
