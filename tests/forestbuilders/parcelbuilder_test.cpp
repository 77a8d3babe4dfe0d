#include <gtest/gtest.h>

#include <string>

#include "forestmodel/builders/parcelbuilder.h"

namespace sulka {
namespace {

TEST(ParcelNumberText, EveryWrittenForm) {
  struct Case {
    const char* text;
    int32_t parcis, parpod;
    bool readable;
  };
  const Case cases[] = {
      {"245/12", 245, 12, true},
      {"245", 245, 0, true},
      {"/7", 0, 7, true},
      {" 245 / 12 ", 245, 12, true},
      {"12/3a", 12, 3, true},
      {"*12", -12, 0, true},
      {"*12/4", -12, 4, true},
      {"-12", -12, 0, true},
      {"st. 12", 0, 0, false},
      {"st. 12/3", 0, 3, false},
      {"12a", 0, 0, false},
      {"12/a", 12, 0, false},
      {"12/", 12, 0, true},
      {"12/3/4", 12, 3, true},
      {"", 0, 0, true},
      {"99999999999", 0, 0, false},
      {"12/99999999999", 12, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ParcelNumberText n = ParseParcelNumberText(c.text);
    EXPECT_EQ(n.parcis, c.parcis);
    EXPECT_EQ(n.parpod, c.parpod);
    EXPECT_EQ(n.readable, c.readable);
  }
}

TEST(ParcelKind, CodesAndTexts) {
  struct Code {
    int32_t code;
    bool negative, pk, gp;
  };
  const Code codes[] = {{0, false, false, false}, {1, true, false, false}, {2, false, false, false},
                        {3, false, true, false},  {4, true, true, false},  {5, false, true, false},
                        {6, true, true, true},    {7, false, true, true}};
  for (const Code& c : codes) {
    SCOPED_TRACE(c.code);
    const ParcelKindMarks m = ParcelKindFromCode(c.code);
    EXPECT_EQ(m.negative, c.negative);
    EXPECT_EQ(m.pk, c.pk);
    EXPECT_EQ(m.gp, c.gp);
  }
  struct Text {
    const char* text;
    const char* pkText;
    const char* gpText;
    bool pk, gp;
  };
  const Text texts[] = {
      {"PK", "PK", "GP", true, false},  {"pk", "PK", "GP", true, false}, {" gp ", "PK", "GP", true, true},
      {"KN", "PK", "GP", false, false}, {"", "", "", false, false},      {"pk", "pk", "gp", false, false},
      {"zě", "ZĚ", "", true, false},
  };
  for (const Text& t : texts) {
    SCOPED_TRACE(t.text);
    const ParcelKindMarks m = ParcelKindFromText(t.text, t.pkText, t.gpText);
    EXPECT_FALSE(m.negative);
    EXPECT_EQ(m.pk, t.pk);
    EXPECT_EQ(m.gp, t.gp);
  }
}

}  // namespace
}  // namespace sulka
