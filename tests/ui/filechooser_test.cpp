/*
 * Feeds NameFilters filter strings in which descriptions and pattern lists alternate between bars,
 * and compares the Qt name filters it returns.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "ui/qt/qtfilechooser.h"

namespace sulka::testing {
namespace {

TEST(UiFileChooserNameFilters, TheProgramsFiltersBecomeQtNameFilters) {
  struct Row {
    const char* filter;
    QStringList expected;
  };
  // A pattern's given spelling comes first, then its missing lower and upper case forms, so *.Zof
  // gives three. A description without a pattern gives no entry.
  const Row rows[] = {
      {"Projekty FENRA (*.FPR)|*.fpr", {"Projekty FENRA (*.fpr *.FPR)"}},
      {"Skripty FENRAu (*.ZOF)|*.zof", {"Skripty FENRAu (*.zof *.ZOF)"}},
      {"Bloky|*.blk;*.txt|Vše|*.*", {"Bloky (*.blk *.BLK *.txt *.TXT)", "Vše (*.*)"}},
      {"DB tabulky|*.DBF;*.DB", {"DB tabulky (*.DBF *.dbf *.DB *.db)"}},
      {"Smíšené|*.Zof", {"Smíšené (*.Zof *.zof *.ZOF)"}},
      {"Bez vzoru|", {}},
      {"Jen popis", {}},
      {"", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.filter);
    EXPECT_EQ(NameFilters(row.filter), row.expected);
  }
}

}  // namespace
}  // namespace sulka::testing
