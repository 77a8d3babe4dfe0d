// The table of identical points: its lines, its buttons, and ticking a
// line, which refits, through the dialog driver.

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QListWidget>

#include <filesystem>

#include <string>
#include <vector>

#include "core/base/strutil.h"
#include "core/elements/owned.h"
#include "geometry/transformation.h"
#include "shell/transformationdialog.h"
#include "support/platform/headlessservices.h"
#include "ui/qt/qtwidgets.h"
#include "ui/widgets.h"

namespace sulka {
namespace {

using Dialog = TTransformationTableDialog_Form;

// Builds a four-point affine fit with one known error and lets the tests drive the dialog over it.
// SetUp fills a table, hands it to the transformation and computes the residuals, so each dialog
// starts from a finished fit. The tests queue steps on the driver first and then call ShowModal,
// which plays them; a tick changes a point's Active flag and refits. Lines and Marks read the list
// back for comparison.
class TransformationDialogTest : public ::testing::Test {
 protected:
  // The expected lines are compared as text, so the decimal separator is fixed to a point here and
  // put back in TearDown.
  void SetUp() override {
    savedSeparator = DecimalSeparator();
    SetDecimalSeparator('.');
    // Four points of X = 2x + 100, Y = 3y - 50, the last one 0.4 off in X.
    auto* table = new TTransformationTable();
    const long double points[][2] = {{0, 0}, {100, 0}, {0, 100}, {100, 100}};
    int number = 11;
    // The points are numbered 11 to 14 in list order. The last is x = 100, y = 100, giving X =
    // 2*100 + 100 = 300 and Y = 3*100 - 50 = 250.
    for (const auto& p : points) {
      auto* point = new TIDBod();
      point->Cislo = number++;
      point->zX = p[0];
      point->zY = p[1];
      point->cX = 2 * p[0] + 100;
      point->cY = 3 * p[1] - 50;
      table->SetNextElement(point);
    }
    // Index 3 is the fourth point, number 14: its X becomes 300.4 while the other three stay
    // exact. The expected residuals below all follow from this 0.4.
    table->GetIDBod(3)->cX += 0.4L;
    transformation->SetTransformationTable(table);
    // Comes after the table is set, since the first dialog is expected to show the residuals of
    // this fit without any tick.
    transformation->ComputeResiduals();
  }
  void TearDown() override { SetDecimalSeparator(savedSeparator); }
  TTransformationTable* Table() const { return transformation->GetTransformationTable(); }
  // The lines with the rounding noise of an exact fit taken out: a
  // residual of -1e-17 shows as "-0.000", as the picture has it.
  static std::vector<std::string> Lines(const IControl& c) {
    std::vector<std::string> out = c.Items();
    // The trailing space ties the match to a complete dx value. Changing the minus to a plus ends
    // that match, so searching again from the same place goes forward.
    for (std::string& line : out)
      for (size_t at = line.find("-0.000 "); at != std::string::npos; at = line.find("-0.000 ", at))
        line[at] = '+';
    // The dy value ends the line with no space after it, so it needs its own check at the end.
    for (std::string& line : out)
      if (line.size() >= 6 && line.compare(line.size() - 6, 6, "-0.000") == 0) line[line.size() - 6] = '+';
    return out;
  }
  static std::vector<bool> Marks(const IControl& c) {
    std::vector<bool> out;
    for (int32_t i = 0; i < static_cast<int32_t>(c.Items().size()); ++i) out.push_back(c.ItemChecked(i));
    return out;
  }

  // Members are destroyed in reverse order, so the transformation goes first, then the driver, and
  // the services last.
  ScopedHeadlessServices services;
  ScopedDialogDriver driver;
  char savedSeparator = '.';
  Owned<TTransformation_Afinni2D> transformation = MakeOwned<TTransformation_Afinni2D>();
};

TEST_F(TransformationDialogTest, LinesShowTheSignedResidualsInAFixedPitch) {
  TIDBod point;
  struct Case {
    int32_t number;
    long double dx, dy;
    const char* line;
  } cases[] = {
      {7, 0, 0, "        7.  dx:+0.000  dy:+0.000"},
      {12, 1.5L, -0.25L, "        12.  dx:+1.500  dy:-0.250"},
      {3, -12.3456L, 0.0004L, "        3.  dx:-12.346  dy:+0.000"},
      {-1, 1234.5L, -0.0004L, "        -1.  dx:+1234.500  dy:-0.000"},
  };
  // PointLine is compared directly, without Lines, so the sign of a tiny residual counts: -0.0004
  // rounds to -0.000 and keeps its minus. The eight leading spaces do not shrink for a longer
  // number, and -12.3456 rounds to -12.346.
  for (const Case& c : cases) {
    point.Cislo = c.number;
    point.OdchX = c.dx;
    point.OdchY = c.dy;
    EXPECT_EQ(Dialog::PointLine(point), c.line);
  }
  Dialog dialog;
  IControl* lb = dialog.Form()->FindControl("LB");
  ASSERT_NE(lb, nullptr);
  EXPECT_TRUE(lb->CheckMarks());
  EXPECT_EQ(lb->Font().Name, "Courier New");
}

TEST_F(TransformationDialogTest, ButtonsCloseWithTheirResults) {
  struct Case {
    const char* button;
    const char* caption;
    bool enabled;
    int32_t result;
  } cases[] = {
      {"b_Nova", "&Nová", true, Dialog::kNova},
      {"b_DalsiBody", "&Další body", true, Dialog::kDalsiBody},
      {"b_Otevrit", "&Otevřít", false, Dialog::kStorno},  // disabled: the run ends as unanswered
      {"b_Pouzit", "&Použít", true, Dialog::kPouzit},
      {"b_Storno", "&Storno", true, Dialog::kStorno},
      {"b_Prepocitat", "Přepočítat", false, Dialog::kStorno},
  };
  for (const Case& c : cases) {
    Dialog dialog;
    dialog.SetTransformation(transformation.get());
    IControl* b = dialog.Form()->FindControl(c.button);
    ASSERT_NE(b, nullptr) << c.button;
    EXPECT_EQ(b->Caption(), c.caption);
    EXPECT_EQ(b->Enabled(), c.enabled);
    // A click on an enabled button closes the dialog with that button's result. The queued Result
    // is the fallback that ends the run when a disabled button takes no click.
    driver->Queue().Click(c.button).Result(Dialog::kStorno);
    EXPECT_EQ(dialog.ShowModal(), c.result) << c.button;
  }
  // Pins the numeric values, so reordering the results fails here even though the table above uses
  // only their names.
  EXPECT_EQ(Dialog::kPouzit, 6);
  EXPECT_EQ(Dialog::kDalsiBody, 4);
}

TEST_F(TransformationDialogTest, TickingALineRefitsAndSelectsIt) {
  Dialog dialog;
  dialog.SetTransformation(transformation.get());
  IControl* lb = dialog.Form()->FindControl("LB");
  ASSERT_EQ(Lines(*lb).size(), 4u);
  EXPECT_EQ(Marks(*lb), (std::vector<bool>{true, true, true, true}));
  // The 0.4 spread over the four points of the first fit.
  EXPECT_EQ(Lines(*lb)[0], "        11.  dx:+0.100  dy:+0.000");
  // An affine fit of the corners of a square leaves one residual pattern, plus, minus, minus,
  // plus, and 0.4 on one corner gives 0.4 / 4 = 0.1 on each. Hence +0.100 on points 11 and 14.
  EXPECT_EQ(Lines(*lb)[3], "        14.  dx:+0.100  dy:+0.000");

  // Unticking the last point: the other three fit exactly, and the point
  // left out shows how far it is off.
  std::vector<std::string> afterFirst;
  // The Do step reads the list while the dialog is still open, which shows that the refit follows
  // the tick and does not wait for the button.
  driver->Queue()
      .ClickCheck("LB", 3)
      .Do([&](IForm& f) { afterFirst = Lines(*f.FindControl("LB")); })
      .Click("b_Pouzit");
  EXPECT_EQ(dialog.ShowModal(), Dialog::kPouzit);
  EXPECT_EQ(afterFirst, (std::vector<std::string>{"        11.  dx:+0.000  dy:+0.000", "        12.  dx:+0.000  dy:+0.000",
                                                  "        13.  dx:+0.000  dy:+0.000", "        14.  dx:+0.400  dy:+0.000"}));
  EXPECT_FALSE(Table()->GetIDBod(3)->Active);
  EXPECT_EQ(transformation->Error, 0);
  EXPECT_EQ(Marks(*lb), (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(lb->ItemIndex(), 3);
  // Three points give six equations for the six affine parameters, so nothing is left over but
  // rounding.
  EXPECT_NEAR(static_cast<double>(Table()->mX), 0, 1e-12);

  // Down to two points: too few, nothing is fitted, no residual shown; then
  // back.
  driver->Queue().ClickCheck("LB", 0).Result(Dialog::kStorno);
  EXPECT_EQ(dialog.ShowModal(), Dialog::kStorno);
  // With points 11 and 14 out only two remain, one short of the three an affine fit needs. The
  // 0.400 of the last line is then replaced by zero.
  EXPECT_EQ(transformation->Error, 3);
  EXPECT_EQ(Lines(*lb)[3], "        14.  dx:+0.000  dy:+0.000");
  EXPECT_EQ(lb->ItemIndex(), 0);
  // The first click brings back three points and the second the fourth, so the list ends with the
  // residuals it started with.
  driver->Queue().ClickCheck("LB", 0).ClickCheck("LB", 3).Result(Dialog::kNova);
  EXPECT_EQ(dialog.ShowModal(), Dialog::kNova);
  EXPECT_EQ(transformation->Error, 0);
  EXPECT_EQ(Marks(*lb), (std::vector<bool>{true, true, true, true}));
  EXPECT_EQ(Lines(*lb)[3], "        14.  dx:+0.100  dy:+0.000");
}

TEST_F(TransformationDialogTest, WithoutATransformationTickingChangesNoPoint) {
  Dialog dialog;
  // The dialog gets the table alone, so there is nothing to refit, and the click must leave the
  // point's Active flag as it was.
  dialog.ShowTable(Table());
  driver->Queue().ClickCheck("LB", 1).Result(Dialog::kStorno);
  dialog.ShowModal();
  EXPECT_TRUE(Table()->GetIDBod(1)->Active);
}

// On Qt: checkable rows in a fixed-pitch font, ticked through the driver.
TEST_F(TransformationDialogTest, OnQtTheRowsAreCheckableInAFixedPitch) {
  // Installed before the dialog is made, so that its form is built from Qt widgets, and released
  // after the dialog is destroyed.
  ScopedServices qt(QtWidgetServices());
  Dialog dialog;
  dialog.SetTransformation(transformation.get());
  const std::string png = (std::filesystem::temp_directory_path() / "sulka_identical_points.png").string();
  bool fixedPitch = false, checkable = false, grabbed = false;
  driver->Queue()
      .ClickCheck("LB", 3)
      .Do([&](IForm& f) {
        auto* list = qobject_cast<QListWidget*>(WidgetOf(f.FindControl("LB")));
        // If the control is no list widget the flags stay false and the expectations below fail,
        // instead of a null pointer being used.
        if (!list) return;
        // QFontInfo tells about the font really used, which may differ from the one asked for by
        // name.
        fixedPitch = QFontInfo(list->font()).fixedPitch();
        // Row 3 was clicked one step earlier, so it must be unchecked while row 0 keeps its mark.
        checkable = (list->item(0)->flags() & Qt::ItemIsUserCheckable) != 0 &&
                    list->item(3)->checkState() == Qt::Unchecked && list->item(0)->checkState() == Qt::Checked;
        grabbed = f.GrabToFile(png);
      })
      .Click("b_Pouzit");
  EXPECT_EQ(dialog.ShowModal(), Dialog::kPouzit);
  EXPECT_TRUE(fixedPitch);
  EXPECT_TRUE(checkable);
  EXPECT_TRUE(grabbed);
  EXPECT_FALSE(Table()->GetIDBod(3)->Active);
  EXPECT_EQ(Lines(*dialog.Form()->FindControl("LB"))[3], "        14.  dx:+0.400  dy:+0.000");
}

}  // namespace
}  // namespace sulka
