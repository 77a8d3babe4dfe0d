// The stand dialog's form: what a run shows before the user types, the
// cascading code boxes, the categories, the age-class, hatching and colour
// rules and the cursor-movement schemes.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/base/paths.h"
#include "core/files/inifile.h"
#include "forestui/formfocus.h"
#include "lhcp_fixture.h"

namespace sulka::testing {
namespace {

// The texts of the named controls while the form is shown.
std::map<std::string, std::string> FieldTexts(IForm& f, std::initializer_list<const char*> names) {
  std::map<std::string, std::string> out;
  for (const char* n : names) out[n] = f.FindControl(n)->Caption();
  return out;
}

TEST_F(LHCPTest, ShowsTheCadastreUnderTheArea) {
  struct Row {
    double x;  // the new area's left side
    bool found;
    const char* skp;
  };
  for (const Row& row : {Row{10, true, "12"}, Row{210, false, ""}}) {
    SCOPED_TRACE(row.x);
    bool warning = !row.found;
    std::map<std::string, std::string> texts;
    Run(NewArea(row.x, 10, row.x + 10, 20), nullptr, DialogAnswer().Do([&](IForm& f) {
      warning = f.FindControl("p_Achtung")->Visible();
      texts = FieldTexts(f, {"ed_KU", "ed_SkParc", "ed_Kategorie", "l_ku"});
    }).Click("b_Storno"));
    EXPECT_EQ(warning, !row.found);
    EXPECT_EQ(texts["ed_SkParc"], row.skp);
    EXPECT_EQ(texts["ed_KU"], row.found ? "600" : "");
    EXPECT_EQ(texts["ed_Kategorie"], row.found ? "10" : "");
    EXPECT_EQ(texts["l_ku"], "---");
  }
}

// A new area in detail mode over an existing stand shows that stand's codes
// before the user types anything; one outside every stand keeps the texts
// of the previous run when they name units, else empties the boxes.
TEST_F(LHCPTest, NewAreaShowsTheCodesOfTheStandUnderIt) {
  struct Row {
    double x;
    const char* codes;  // LHC/LS/Odd/Dil/Por as shown
    const char* stands;  // the items of ed_Porost
  };
  for (const Row& row : {Row{210, "1/2/3/A/b", "a,b"}, Row{510, "1/2/3/A/b", "a,b"}, Row{10, "1/2/3/A/a", "a,b"}}) {
    SCOPED_TRACE(row.x);
    std::string codes, stands, focused;
    Run(NewArea(row.x, 10, row.x + 10, 20), nullptr, DialogAnswer().Do([&](IForm& f) {
      for (const char* box : {"ed_LHC", "ed_LS", "ed_Oddeleni", "ed_Dilec", "ed_Porost"})
        codes += (codes.empty() ? "" : "/") + f.FindControl(box)->Caption();
      for (const std::string& item : f.FindControl("ed_Porost")->Items()) stands += (stands.empty() ? "" : ",") + item;
      focused = dialog->FocusedName();
    }).Click("b_Storno"));
    EXPECT_EQ(codes, row.codes);
    EXPECT_EQ(stands, row.stands);
    EXPECT_EQ(focused, "ed_Skupina");
  }
  // Texts that name no unit are emptied.
  std::string codes = "x";
  Run(NewArea(510, 10, 520, 20), nullptr, DialogAnswer().SetText("ed_LHC", "77").Click("b_Storno"));
  Run(NewArea(510, 10, 520, 20), nullptr, DialogAnswer().Do([&](IForm& f) {
    codes = f.FindControl("ed_LHC")->Caption() + f.FindControl("ed_Porost")->Caption();
  }).Click("b_Storno"));
  EXPECT_EQ(codes, "");
}

TEST_F(LHCPTest, ExistingGroupShowsItsValues) {
  g2b->SetVEK_ST(4);
  g2b->LVS = 2;
  g2b->Znacka = 1004;
  g2b->SetKATS("20,10");
  static_cast<TAreaElement*>(g2b->GetGeometry())->SetFixedAreaIndex(1);
  std::map<std::string, std::string> texts;
  bool areaOnly = true;
  Run(static_cast<TAreaElement*>(g2b->GetGeometry()), g2b, DialogAnswer().Do([&](IForm& f) {
    texts = FieldTexts(f, {"ed_Skupina", "ed_VS", "ed_LVS", "ed_Srafa", "ed_KATS", "ed_KAT", "ed_Porost", "l_Kval",
                      "combo_Taxator", "Combo_TaxPro", "l_AreaCount"});
    areaOnly = f.FindControl("cb_AreaOnly")->Visible();
  }).Click("b_Storno"));
  EXPECT_EQ(texts["ed_Skupina"], "2b");
  EXPECT_EQ(texts["ed_VS"], "4");
  EXPECT_EQ(texts["ed_LVS"], "2");
  EXPECT_EQ(texts["ed_Srafa"], "1004");
  EXPECT_EQ(texts["ed_KATS"], "20,10");
  EXPECT_EQ(texts["ed_KAT"], "20");
  EXPECT_EQ(texts["ed_Porost"], "a");
  EXPECT_EQ(texts["l_Kval"], "1");
  EXPECT_EQ(texts["combo_Taxator"], "-");
  EXPECT_EQ(texts["Combo_TaxPro"], "ODD");
  EXPECT_EQ(texts["l_AreaCount"], "1");
  EXPECT_FALSE(areaOnly);

  // A second area: the count shows both and the choice of one appears.
  g2b->SetNextGeometry(NewArea(100, 200, 110, 210));
  Run(static_cast<TAreaElement*>(NewArea(100, 300, 110, 310)), g2b, DialogAnswer().Do([&](IForm& f) {
    texts = FieldTexts(f, {"l_AreaCount"});
    areaOnly = f.FindControl("cb_AreaOnly")->Visible() && f.FindControl("cb_AreaOnly")->Checked();
  }).Click("b_Storno"));
  EXPECT_EQ(texts["l_AreaCount"], "2");
  EXPECT_TRUE(areaOnly);
}

// The age class typed for an existing group is filed: the group's name
// announced again unchanged (a combo box settling its item as the focus
// leaves it) is no new name, while a new name still gives its class.
TEST_F(LHCPTest, ATypedAgeClassOutlivesTheSameGroupNameAnnouncedAgain) {
  g2b->SetVEK_ST(4);
  struct Row {
    const char* group;  // what the name box announces after the age class is typed
    int32_t filed;
  };
  for (const Row& row : {Row{"2b", 7}, Row{"5b", 5}}) {
    SCOPED_TRACE(row.group);
    g2b->SetVEK_ST(4);
    Run(static_cast<TAreaElement*>(g2b->GetGeometry()), g2b,
        DialogAnswer()
            .SetText("ed_VS", "7")
            .Do([&](IForm& f) {
              IControl* name = f.FindControl("ed_Skupina");
              if (name->Caption() == row.group) name->RunOnChange();
              else name->SetCaption(row.group);
            })
            .Click("b_OK"));
    EXPECT_EQ(g2b->VEK_ST, row.filed);
    g2b->SetSkupina("2b");
  }
}

// The code boxes, typed top down: each offers the units below the one
// typed above it.
TEST_F(LHCPTest, CodeBoxesCascade) {
  struct Row {
    const char* box;
    const char* text;
    const char* next;     // the box below
    const char* offered;  // its items
  };
  const Row rows[] = {{"ed_LHC", "1", "ed_LS", "2"},           {"ed_LS", "2", "ed_Oddeleni", "3"},
                      {"ed_Oddeleni", "3", "ed_Dilec", "A"},   {"ed_Dilec", "a", "ed_Porost", "a,b"},
                      {"ed_Porost", "A", "ed_Skupina", "1a,2b"}, {"ed_LS", "5", "ed_Oddeleni", ""},
                      {"ed_LHC", "", "ed_LS", ""}};
  DialogAnswer answer;
  std::vector<std::string> seen;
  for (const Row& row : rows) {
    answer.SetText(row.box, row.text).Do([&, row](IForm& f) {
      std::string items;
      for (const std::string& i : f.FindControl(row.next)->Items()) items += (items.empty() ? "" : ",") + i;
      seen.push_back(std::string(row.box) + "=" + f.FindControl(row.box)->Caption() + " -> " + items);
    });
  }
  Run(NewArea(510, 10, 520, 20), nullptr, std::move(answer.Click("b_Storno")));
  EXPECT_EQ(seen, (std::vector<std::string>{"ed_LHC=1 -> 2", "ed_LS=2 -> 3", "ed_Oddeleni=3 -> A",
                                            "ed_Dilec=A -> a,b", "ed_Porost=a -> 1a,2b", "ed_LS=5 -> ",
                                            "ed_LHC= -> "}));
}

TEST_F(LHCPTest, CategoriesFollowTheKnownList) {
  struct Row {
    std::vector<std::pair<const char*, const char*>> typed;  // control, text ("#n": choose item n)
    const char* kats;
    const char* kat;
    bool red;
  };
  const Row rows[] = {
      {{{"ed_KATS", "10,1a"}}, "10,1a", "10", true},
      {{{"ed_KATS", "20, 10"}}, "20, 10", "20", false},
      {{{"ed_KATS", ""}}, "", "", false},
      {{{"ed_KATS", "10"}, {"ed_NewKAT", "#1"}, {"ed_NewKAT", "#1"}}, "10,20", "10", false},
      {{{"ed_KATS", ""}, {"ed_NewKAT", "#0"}}, "10", "10", false},
      {{{"ed_KATS", "20,10"}, {"ed_KAT", "#1"}}, "10,20", "10", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kats);
    DialogAnswer answer;
    for (const auto& [control, text] : row.typed) {
      if (text[0] == '#') answer.SetItemIndex(control, text[1] - '0');
      else answer.SetText(control, text);
    }
    std::map<std::string, std::string> texts;
    int32_t color = -1;
    answer.Do([&](IForm& f) {
      texts = FieldTexts(f, {"ed_KATS", "ed_KAT"});
      color = f.FindControl("ed_KATS")->Font().Color;
    });
    Run(NewArea(510, 10, 520, 20), nullptr, std::move(answer.Click("b_Storno")));
    EXPECT_EQ(texts["ed_KATS"], row.kats);
    EXPECT_EQ(texts["ed_KAT"], row.kat);
    EXPECT_EQ(color == 0x0000FF, row.red);
  }
}

TEST_F(LHCPTest, GroupNameGivesAgeClassHatchingAndColour) {
  dialog->SetColorList("100,101,102,103,104");
  dialog->SetIfer_ColorList("20,21,22,23,24");
  dialog->SetIfer_SrafaList("1001,1002");
  dialog->Ifer_PorostList = "abcd";
  struct Row {
    bool ifer;
    const char* stand;
    const char* group;
    const char* vs;
    const char* srafa;
    bool bezlesi;
    bool shape;
    THatchBrush brush;
    int32_t color;  // Color afterwards
  };
  const Row rows[] = {
      {false, "a", "3b", "3", "1", false, false, THatchBrush::None, 103},
      {false, "a", "150", "0", "1", true, false, THatchBrush::None, 100},
      {false, "a", " 4", "4", "1", false, false, THatchBrush::None, 104},
      {false, "a", "x", "0", "1", false, false, THatchBrush::None, 100},
      {true, "a", "12", "1", "1", false, false, THatchBrush::None, 21},
      {true, "a", "4a", "4", "1", false, false, THatchBrush::None, 15},
      {true, "c", "2", "2", "1001", false, true, THatchBrush::DiagCross, 23},
      {true, "q", "3", "3", "1002", false, true, THatchBrush::FDiagonal, 13},
      {true, "a", "150", "0", "1", false, false, THatchBrush::None, 15},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.group);
    std::map<std::string, std::string> texts;
    bool bezlesi = false, shape = false;
    THatchBrush brush = THatchBrush::None;
    int32_t color = -1;
    DialogAnswer answer;
    answer.SetChecked("cb_Ifer", row.ifer).SetText("ed_Porost", row.stand).SetText("ed_Skupina", row.group);
    answer.Do([&](IForm& f) {
      texts = FieldTexts(f, {"ed_VS", "ed_Srafa"});
      bezlesi = f.FindControl("cb_Bezlesi")->Checked();
      IControl* sh = f.FindControl("Sh_Ifer");
      shape = sh->Visible();
      brush = shape ? FormFocus().Hatch(sh) : THatchBrush::None;
      color = dialog->GetColor();
    });
    dialog->Ifer = row.ifer;
    Run(NewArea(510, 10, 520, 20), nullptr, std::move(answer.Click("b_Storno")));
    EXPECT_EQ(texts["ed_VS"], row.vs);
    EXPECT_EQ(texts["ed_Srafa"], row.srafa);
    EXPECT_EQ(bezlesi, row.bezlesi);
    EXPECT_EQ(shape, row.shape);
    EXPECT_EQ(brush, row.brush);
    EXPECT_EQ(color, row.color);
  }
}

TEST_F(LHCPTest, IntegerListsTravelAsChildren) {
  dialog->SetPropertyText("ColorList", "5, x,7,,9");
  EXPECT_EQ(dialog->GetPropertyText("ColorList"), "5,7,9");
  dialog->SetPropertyText("ColorList", "1");
  EXPECT_EQ(dialog->GetColorList(), "1");
  dialog->SetIfer_SrafaList("3,4");
  std::vector<std::string> names;
  for (TElement* e : dialog->Children()) names.push_back(e->GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"COLORS", "IFER_SRAFY"}));
}

// The Enter key walks through the fields of the scheme chosen in combo_PK,
// read from "START\PKDET.ini" of the data folder.
class LHCPCursorTest : public LHCPTest {
 protected:
  void SetUp() override {
    LHCPTest::SetUp();
    savedFolder = DataFolder();
    folder = ::testing::TempDir() + "lhcp_schemes_" + std::to_string(::getpid());
    std::filesystem::create_directories(folder + "/START");
    std::ofstream(folder + "/START/PKDET.ini")
        << "[PK]\r\nS1=ed_LHC,ed_Skupina,SG_Vlastni,ed_KATS\r\nS2=ed_Porost, ed_Skupina\r\nPrazdne=\r\n";
    SetDataFolder(folder);
    dialog->DynamicProps = "Vlastni,Druhy";
  }
  void TearDown() override {
    SetDataFolder(savedFolder);
    std::filesystem::remove_all(folder);
    LHCPTest::TearDown();
  }
  std::string folder, savedFolder;
};

TEST_F(LHCPCursorTest, EnterFollowsTheScheme) {
  struct Step {
    const char* scheme;  // chosen in combo_PK first, when set
    const char* enterIn;  // the control Enter is pressed in, when set
    const char* focused;  // the control with the focus afterwards
  };
  const Step steps[] = {
      {nullptr, nullptr, "ed_Skupina"},  // no scheme yet: the group
      {"S1", nullptr, "ed_LHC"},         {nullptr, "ed_LHC", "ed_Skupina"},
      {nullptr, "ed_Skupina", "SG"},     {nullptr, "SG", "ed_KATS"},
      {nullptr, "ed_KATS", "ed_LHC"},    {nullptr, "ed_LS", "ed_LHC"},  // outside the scheme: no move
      {"S2", nullptr, "ed_Porost"},      {nullptr, "ed_Skupina", "ed_Porost"},
      {"Prazdne", "ed_Porost", "ed_Porost"},
  };
  std::vector<std::string> items, seen, expected;
  std::string hint;
  DialogAnswer answer;
  answer.Do([&](IForm& f) { items = f.FindControl("combo_PK")->Items(); });
  for (const Step& step : steps) {
    expected.push_back(step.focused);
    answer.Do([&, step](IForm& f) {
      if (step.scheme) f.FindControl("combo_PK")->SetCaption(step.scheme);
      if (step.scheme && std::string(step.scheme) == "S1") hint = f.FindControl("combo_PK")->Hint();
      if (step.enterIn) FormFocus().PressEnter(f.FindControl(step.enterIn));
      seen.push_back(dialog->FocusedName());
    });
  }
  Run(NewArea(510, 10, 520, 20), nullptr, std::move(answer.Click("b_Storno")));
  EXPECT_EQ(items, (std::vector<std::string>{"S1", "S2", "Prazdne"}));
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(hint, "Pohyb ed_LHC,ed_Skupina,SG_Vlastni,ed_KATS");
  EXPECT_EQ(dialog->GetCursorMovingName(), "Prazdne");

  // The next run starts on the first field of the scheme in use.
  dialog->SetCursorMovingName("S1");
  std::string first;
  Run(NewArea(510, 10, 520, 20), nullptr,
      DialogAnswer().Do([&](IForm&) { first = dialog->FocusedName(); }).Click("b_Storno"));
  EXPECT_EQ(first, "ed_LHC");
}

TEST_F(LHCPCursorTest, OutsideDetailModeSchemesChangeNothing) {
  dialog->DET = false;
  std::string focused, hint;
  std::vector<std::string> scheme;
  Run(NewArea(510, 10, 520, 20), nullptr, DialogAnswer().SetText("combo_PK", "S1").Do([&](IForm& f) {
    focused = dialog->FocusedName();
    scheme = f.FindControl("combo_PKD")->Items();
    hint = f.FindControl("combo_PK")->Hint();
  }).Click("b_Storno"));
  EXPECT_EQ(dialog->GetCursorMovingName(), "");
  EXPECT_TRUE(scheme.empty());
  EXPECT_EQ(hint, "Pohyb kurzoru v dialogu");
  EXPECT_EQ(focused, "ed_LHC");
}

// The file the program ships offers its schemes.
TEST(LHCPSchemes, ShippedFileNamesItsSchemes) {
  IniFile ini(std::string(SULKA_SOURCE_DIR) + "/data/START/PKDET.ini");
  ASSERT_TRUE(ini.FileExists());
  std::vector<std::string> names;
  for (const auto& [key, value] : ini.ReadSection("PK")) {
    names.push_back(key);
    EXPECT_FALSE(value.empty()) << key;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Kódy a skupina", "Skupina a kategorie", "Jen skupina"}));
}

}  // namespace
}  // namespace sulka::testing
