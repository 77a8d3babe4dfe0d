// A dialog whose caller sets no caption still shows a Czech title: the
// form names its designers gave ("TezPDialog_Form" ...) mean nothing to a
// planner.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "forestui/katastrpdialog.h"
#include "forestui/kupdialog.h"
#include "forestui/lhcpdialog.h"
#include "tez_fixture.h"

namespace sulka::testing {
namespace {

// Makes each area dialog afresh and reads the caption of its form without running it. As no caller
// text is set beforehand, the caption read is the dialog's own default title.
class DialogCaptionTest : public TezDialogTest {};

TEST_F(DialogCaptionTest, EveryAreaDialogHasACzechTitle) {
  struct Row {
    const char* title;
    std::function<TFenraDialog*()> make;
  };
  // The table is written by hand, so a further dialog is covered only once it gets a row here with
  // its title.
  for (const Row& row : {Row{"Těžba a šrafy", [&] { return static_cast<TFenraDialog*>(NewDialog<TTezPDialog>()); }},
                         Row{"Bod", [&] { return static_cast<TFenraDialog*>(NewDialog<TSimplePointDialog>()); }},
                         Row{"Porostní skupina", [&] { return static_cast<TFenraDialog*>(NewDialog<TLHCPDialog>()); }},
                         Row{"Parcely", [&] { return static_cast<TFenraDialog*>(NewDialog<TKatastrPDialog>()); }},
                         Row{"Katastrální území", [&] { return static_cast<TFenraDialog*>(NewDialog<TKUPDialog>()); }},
                         Row{"Typologická plocha", [&] { return static_cast<TFenraDialog*>(NewDialog<TTypPDialog>()); }},
                         Row{"Revír", [&] { return static_cast<TFenraDialog*>(NewDialog<TRevPDialog>()); }},
                         Row{"Vodní plocha", [&] { return static_cast<TFenraDialog*>(NewDialog<TVodPDialog>()); }}}) {
    SCOPED_TRACE(row.title);
    TFenraDialog* d = row.make();
    // Stops before a missing form is dereferenced. This ends the whole test, so the rows after it
    // are not checked, whereas a wrong title only marks its row and the loop goes on.
    ASSERT_NE(d->GetForm(), nullptr);
    EXPECT_EQ(d->GetForm()->Caption(), row.title);
  }
}

}  // namespace
}  // namespace sulka::testing
