// The page control of the widget layer: pages with tabs, the page shown
// and the event of another page shown, the same on the headless controls
// and on Qt's.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/platform/headlessservices.h"
#include "ui/qt/qtwidgets.h"
#include "ui/widgets.h"

namespace sulka {
namespace {

struct PageLayer {
  const char* name;
  IWidgetFactory& (*factory)();
};

class PageControlTest : public ::testing::TestWithParam<PageLayer> {
 protected:
  ScopedHeadlessServices services;
  ScopedDialogDriver driver;
  IWidgetFactory& wf = GetParam().factory();

  IControl* Make(ControlKind kind, const std::string& name, IControl* parent) {
    IControl* c = wf.CreateControl(kind, name, parent);
    if (c) c->SetBounds(0, 0, 300, 150);
    return c;
  }
  // A form with a page control of three pages, each with a check box.
  IControl* ThreePages(IForm* form) {
    IControl* pages = Make(ControlKind::PageControl, "Pages", form);
    for (const char* caption : {"SMO", "Gusterberg", "Sv.Štěpán"}) {
      IControl* page = Make(ControlKind::TabSheet, std::string("tab_") + caption, pages);
      page->SetCaption(caption);
      Make(ControlKind::CheckBox, std::string("cb_") + caption, page);
    }
    return pages;
  }
};

TEST_P(PageControlTest, ShowsTheFirstPageAndTellsEveryOtherShown) {
  IForm* form = wf.CreateForm("F");
  IControl* pages = Make(ControlKind::PageControl, "Pages", form);
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(pages->ItemIndex(), -1);  // no page yet
  int changes = 0;
  pages->OnChange = [&] { ++changes; };
  form->Destroy();

  form = wf.CreateForm("F");
  pages = ThreePages(form);
  changes = 0;
  pages->OnChange = [&] { ++changes; };
  EXPECT_EQ(pages->Items(), (std::vector<std::string>{"SMO", "Gusterberg", "Sv.Štěpán"}));
  EXPECT_EQ(pages->ChildCount(), 3);
  EXPECT_EQ(pages->ItemIndex(), 0);
  struct Case {
    const char* what;
    int32_t set;
    int32_t shown;
    int changes;
  };
  const Case cases[] = {
      {"another page", 2, 2, 1},
      {"the same page", 2, 2, 0},
      {"below the pages", -1, 2, 0},
      {"past the pages", 3, 2, 0},
      {"the first again", 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    changes = 0;
    pages->SetItemIndex(c.set);
    EXPECT_EQ(pages->ItemIndex(), c.shown);
    EXPECT_EQ(changes, c.changes);
  }
  form->Destroy();
}

TEST_P(PageControlTest, PagesHoldTheirControlsAndRenameTheirTabs) {
  IForm* form = wf.CreateForm("F");
  IControl* pages = ThreePages(form);
  // Controls of a page not shown are found and kept as they are.
  IControl* check = form->FindControl("cb_Gusterberg");
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->Parent(), pages->Child(1));
  check->SetChecked(true);
  EXPECT_TRUE(check->Checked());
  EXPECT_TRUE(check->Visible());
  // A page is visible while its tab is, shown or not.
  EXPECT_TRUE(pages->Child(1)->Visible());
  pages->Child(1)->SetCaption("Gusterberg!");
  EXPECT_EQ(pages->Items()[1], "Gusterberg!");
  EXPECT_EQ(pages->Child(1)->Caption(), "Gusterberg!");
  // A page that goes takes its tab along; the page shown stays in range.
  pages->SetItemIndex(2);
  pages->Child(2)->Destroy();
  EXPECT_EQ(pages->ChildCount(), 2);
  EXPECT_EQ(pages->Items(), (std::vector<std::string>{"SMO", "Gusterberg!"}));
  EXPECT_GE(pages->ItemIndex(), 0);
  EXPECT_LT(pages->ItemIndex(), 2);
  form->Destroy();
}

// The dialog driver turns the pages as the user's tab click does.
TEST_P(PageControlTest, TheDriverShowsAPage) {
  IForm* form = wf.CreateForm("Dlg");
  IControl* pages = ThreePages(form);
  std::vector<int32_t> shown;
  pages->OnChange = [&] { shown.push_back(pages->ItemIndex()); };
  driver->Queue().SetItemIndex("Pages", 1).SetChecked("cb_Gusterberg", true).Result(1);
  EXPECT_EQ(form->ShowModal(), 1);
  EXPECT_EQ(shown, std::vector<int32_t>{1});
  EXPECT_TRUE(form->FindControl("cb_Gusterberg")->Checked());
  form->Destroy();
}

INSTANTIATE_TEST_SUITE_P(Layers, PageControlTest,
                         ::testing::Values(PageLayer{"Headless", &HeadlessWidgetFactory}, PageLayer{"Qt", &QtWidgetFactory}),
                         [](const ::testing::TestParamInfo<PageLayer>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sulka
