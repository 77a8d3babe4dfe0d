#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "forestdata/codelists/qt/vybbaseform.h"
#include "forestdata/codelists/tables/orazaz.h"

namespace sulka {
namespace {

TEST(VybBaseForm, MasksThePasswordAndGivesTheTextsOnlyAfterOk) {
  struct Row {
    const char* name;
    bool ok;
  } rows[] = {{"OK", true}, {"Storno", false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TFVybBase logic;
    logic.EUserName = "LHP";
    logic.Show();
    TFVybBaseForm form(logic);
    EXPECT_EQ(form.windowTitle().toStdString(), "Vyběr database LHP :");
    EXPECT_EQ(form.EPassword()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form.EUserName()->text().toStdString(), "LHP");
    form.EAlias()->setText("ZAZ");
    form.EPassword()->setText("abc");
    (r.ok ? form.ButOK() : form.ButStorno())->click();
    EXPECT_EQ(logic.Result, r.ok);
    EXPECT_EQ(logic.EPassword, r.ok ? "abc" : "");
    EXPECT_EQ(logic.EAlias, r.ok ? "ZAZ" : "");
    EXPECT_FALSE(form.isVisible());
  }
}

}  // namespace
}  // namespace sulka
