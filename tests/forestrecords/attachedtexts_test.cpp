// Categories, statuses, protection codes and texts loaded from the attached
// tables of a unit's folder, in both table layouts, with the question
// whether a computed protection text replaces the one shown.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forestdata/records/model/attachedtexts.h"
#include "forestdata/records/model/switches.h"
#include "standfixture.h"

namespace sulka::testing {
namespace {

// Rows of a separate table: ODDELENI, DILEC, POROST, PSKBzlJp, ID, code, TEXT.
using Rows = std::vector<std::vector<std::string>>;

// Adds a second stand group "2" and unstocked land "3" to the stand of the base fixture, and
// builds attached tables that are registered with the holder under their CodeTable key, where the
// loaders look them up. Rows keyed 12, 3, a belong to the stand under test.
class AttachedTest : public StandUnitTest {
 protected:
  void SetUp() override {
    // The base fixture makes por, so it has to run first. Each pointer below is fetched right
    // after its SetNovyPrvek, while the new element is the current one.
    StandUnitTest::SetUp();
    por->GetPorostniSkupinaMN()->SetNovyPrvek("2");
    psk2 = por->GetPorostniSkupina();
    psk2->SetPSK("2");
    por->GetBezlesiMN()->SetNovyPrvek("3");
    bzl = por->GetBezlesi();
    bzl->SetBZL(3);
  }
  void TearDown() override {
    // Both switches are globals and outlive a test: "yes to all" left on would silence the
    // question in later tests, and a cleared mode switch would send later loads to the combined
    // table.
    OchrPrirAnoVsem = false;
    DoplnovatKtgZvlOchrZeSamostTabulek = true;
    StandUnitTest::TearDown();
  }
  // A separate table with the code columns given.
  Table* Separate(CodeTable t, const std::string& file, const std::vector<std::string>& codeColumns, const Rows& rows) {
    // The code columns stand between ID and TEXT, so a row lists five key values, one value per
    // code column, then the text: seven fields for PO_KOD alone, eight for NP_KOD with NP_Z_KOD.
    FieldDefs defs = {{"ODDELENI", FieldType::Integer},        {"DILEC", FieldType::String, 4},
                      {"POROST", FieldType::String, 4},        {"PSKBzlJp", FieldType::String, 8},
                      {"ID", FieldType::Integer}};
    for (const std::string& c : codeColumns) defs.push_back({c, FieldType::Integer});
    defs.push_back({"TEXT", FieldType::String, 40});
    Table* table = MakeTable(file, defs, {"ODDELENI", "DILEC", "POROST", "PSKBzlJp", "ID"}, rows);
    Holder()->SetTable(t, table);
    return table;
  }
  // The stand tables: ODDELENI, DILEC, POROST, ID, value, TEXT.
  Table* StandTable(CodeTable t, const std::string& file, const std::string& column, const Rows& rows) {
    // The value column is text because categories such as 32A are not numbers. Without a PSKBzlJp
    // column the rows can describe a stand or a level above it, but no single group.
    Table* table = MakeTable(file,
                             {{"ODDELENI", FieldType::Integer}, {"DILEC", FieldType::String, 4},
                              {"POROST", FieldType::String, 4}, {"ID", FieldType::Integer},
                              {column, FieldType::String, 8}, {"TEXT", FieldType::String, 40}},
                             {"ODDELENI", "DILEC", "POROST", "ID"}, rows);
    Holder()->SetTable(t, table);
    return table;
  }
  // The combined table: ODD, DIL, POR, ID, SpecOchr, PskBzlJp, ochrPrir, ZONA, Org_Uroven2, Poznamka.
  Table* Combined(const std::string& file, const Rows& rows) {
    // Just the first four columns form the key. PskBzlJp lies outside it, so the key can narrow
    // the table to a stand, while an element's own rows are told apart by this column's content.
    Table* table = MakeTable(file,
                             {{"ODD", FieldType::Integer},
                              {"DIL", FieldType::String, 4},
                              {"POR", FieldType::String, 4},
                              {"ID", FieldType::Integer},
                              {"SpecOchr", FieldType::String, 10},
                              {"PskBzlJp", FieldType::String, 10},
                              {"ochrPrir", FieldType::String, 6},
                              {"ZONA", FieldType::String, 4},
                              {"Org_Uroven2", FieldType::String, 4},
                              {"Poznamka", FieldType::String, 40}},
                             {"ODD", "DIL", "POR", "ID"}, rows);
    Holder()->SetTable(CodeTable::Tb_PorKtg1, table);
    return table;
  }

  TPorostniSkupina* psk2 = nullptr;
  TBezlesi* bzl = nullptr;
};

TEST_F(AttachedTest, TheMostSpecificLevelWins) {
  // Five rows run from the group "1" up to the whole unit, written as ODDELENI 0. The sixth
  // belongs to compartment 13 and must not match. Each pass drops one more row from the front.
  const Rows all = {
      {"12", "3", "a", "1", "1", "1", ""}, {"12", "3", "a", "", "1", "2", ""}, {"12", "3", "", "", "1", "3", ""},
      {"12", "", "", "", "1", "4", ""},    {"0", "", "", "", "1", "5", ""},   {"13", "3", "a", "", "1", "9", ""},
  };
  struct Row {
    size_t firstRow;  // the rows from here on are in the table
    // Group "2" has no row of its own, so it starts at the stand's code 2 where group "1" takes 1.
    // With just the row of compartment 13 left both get 0: a table without a matching row clears
    // the code.
    int group1, group2;
  } rows[] = {{0, 1, 2}, {1, 2, 2}, {2, 3, 3}, {3, 4, 4}, {4, 5, 5}, {5, 0, 0}};
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.firstRow);
    Separate(CodeTable::Tb_PorPO, "po" + std::to_string(++n) + ".DB", {"PO_KOD"},
             Rows(all.begin() + static_cast<long>(r.firstRow), all.end()));
    for (TLesniPlosnyPrvek* g : {static_cast<TLesniPlosnyPrvek*>(psk), static_cast<TLesniPlosnyPrvek*>(psk2)}) {
      // No row holds 77, so a load that did nothing would show up and could not pass for the
      // expected 0.
      g->PO_KOD = 77;
      g->LoadCodeFromTable(CodeTable::Tb_PorPO);
    }
    EXPECT_EQ(psk->PO_KOD, r.group1);
    EXPECT_EQ(psk2->PO_KOD, r.group2);
    // The loader leaves the whole table visible.
    EXPECT_FALSE(tables.back()->HasRange());
  }
}

TEST_F(AttachedTest, SeparateTablesLoadCodesAndMarkChanges) {
  // Rows of one level are joined with "/" in ID order, giving 101/202 for the stand. Group "2" has
  // its own row and takes 303 alone, because levels are not merged.
  Separate(CodeTable::Tb_PorEVL, "evl.DB", {"EVL_KOD"},
           {{"12", "3", "a", "", "1", "101", ""}, {"12", "3", "a", "", "2", "202", ""}, {"12", "3", "a", "2", "1", "303", ""}});
  Separate(CodeTable::Tb_PorNP, "np.DB", {"NP_KOD", "NP_Z_KOD"}, {{"12", "", "", "", "1", "4", "2", ""}});
  for (TLesniPlosnyPrvek* r : {static_cast<TLesniPlosnyPrvek*>(psk), static_cast<TLesniPlosnyPrvek*>(psk2),
                               static_cast<TLesniPlosnyPrvek*>(bzl)})
    LoadOchrPrirFromSeparateTables(r);
  EXPECT_EQ(psk->GetEVL_KODLom(), "101/202");
  EXPECT_EQ(bzl->GetEVL_KODLom(), "101/202");
  EXPECT_EQ(psk2->GetEVL_KODLom(), "303");
  // Each kind becomes an item closed by "; ", and the zone of NP follows as an item of its own.
  // The trailing blank belongs to the text.
  EXPECT_EQ(psk->GetOCHR_PRIR(), "EVL:101/202; NP:4; NP-Z:2; ");
  EXPECT_TRUE(psk->BylEditovan);
  // Loading again changes nothing and marks nothing.
  psk->BylEditovan = false;
  LoadOchrPrirFromSeparateTables(psk);
  EXPECT_FALSE(psk->BylEditovan);
  // A zone alone counts as a change.
  psk->NP_Z_KOD = 1;
  // NP_KOD is still 4 as in the table, so only the zone, 1 here against 2 in the row, can raise
  // the flag.
  psk->LoadCodeFromTable(CodeTable::Tb_PorNP);
  EXPECT_TRUE(psk->BylEditovan);
  // Kinds whose table the unit has not keep their codes.
  psk->PR_KOD = 8;
  // No table is registered under Tb_PorPR, so 8 stays. A registered table without a matching row
  // would have set the code to 0.
  psk->LoadCodeFromTable(CodeTable::Tb_PorPR);
  EXPECT_EQ(psk->PR_KOD, 8);
}

TEST_F(AttachedTest, SeparateTablesAddTexts) {
  Separate(CodeTable::Tb_PorPO, "po.DB", {"PO_KOD"}, {{"12", "3", "a", "1", "1", "5", "ptačí oblast"}});
  Separate(CodeTable::Tb_PorPP, "pp.DB", {"PP_KOD"}, {{"12", "3", "", "", "1", "6", "památka"}});
  Separate(CodeTable::Tb_PorNPP, "npp.DB", {"NPP_KOD"},
           {{"12", "3", "a", "", "1", "1", "první"}, {"12", "3", "a", "", "2", "2", ""}, {"12", "3", "a", "", "3", "3", "druhá"}});
  // The row's level decides where its text goes: a row naming the group fills PSK_TEXT, rows of
  // the stand or above go to POR_TEXT. A blank follows each text, and the empty one of NPP code 2
  // adds nothing.
  AddOchrPrirTextsFromSeparateTables(psk);
  EXPECT_EQ(psk->PSK_TEXT, "ptačí oblast ");
  EXPECT_EQ(por->POR_TEXT, (std::vector<std::string>{"památka první druhá "}));
  EXPECT_TRUE(por->BylEditovan);
  // Texts already there are not added again; other land takes no own texts.
  AddOchrPrirTextsFromSeparateTables(psk);
  AddOchrPrirTextsFromSeparateTables(bzl);
  EXPECT_EQ(psk->PSK_TEXT, "ptačí oblast ");
  EXPECT_EQ(por->POR_TEXT, (std::vector<std::string>{"památka první druhá "}));
}

TEST_F(AttachedTest, StandCategoriesAndStatuses) {
  StandTable(CodeTable::Tb_PorKtg, "ktg.DB", "KTG", {{"12", "3", "b", "1", "21", "jiný porost"}});
  // The table's single row is for stand b, so nothing matches and the getter falls back to 10.
  EXPECT_EQ(por->GetKategorieFromTable(), "10");
  // Both rows of the sub-compartment apply and give 10/32A. The unit-wide row with 21 is left out
  // because a closer level has rows.
  StandTable(CodeTable::Tb_PorKtg, "ktg2.DB", "KTG",
             {{"12", "3", "", "1", "10", "les"}, {"12", "3", "", "2", "32A", ""}, {"0", "", "", "1", "21", "celek"}});
  StandTable(CodeTable::Tb_PorZvl, "zvl.DB", "ZVL_KOD", {{"12", "", "", "1", "5", "statut"}});
  EXPECT_EQ(por->GetKategorieFromTable(), "10/32A");
  EXPECT_EQ(por->GetZvlStFromTable(), "5");
  por->SyncKategorieFromTable();
  por->SyncZvlStFromTable();
  EXPECT_EQ(por->GetKategorie1MN()->GetKategorieVcetnePrekryvu(), "10/32A");
  EXPECT_EQ(por->GetZvlStMN()->GetZvlStVcetnePrekryvu(), "5");
  por->POR_TEXT = {"les"};
  por->AddTextsFromKtgTable();
  // "les" is there; the empty text adds a blank.
  EXPECT_EQ(por->POR_TEXT, (std::vector<std::string>{"les "}));
  EXPECT_TRUE(por->BylEditovan);
}

TEST_F(AttachedTest, MissingStandTablesKeepWhatTheStandHas) {
  por->GetKategorie1MN()->SetNovaKategorieVcetnePrekryvu("32A");
  por->GetZvlStMN()->SetNovaZvlStVcetnePrekryvu("7");
  // The getter still answers 10 without a table, as the last check shows. The sync must therefore
  // notice the missing table itself, or 32A would be overwritten with 10.
  por->SyncKategorieFromTable();
  por->SyncZvlStFromTable();
  EXPECT_EQ(por->GetKategorie1MN()->GetKategorieVcetnePrekryvu(), "32A");
  EXPECT_EQ(por->GetZvlStMN()->GetZvlStVcetnePrekryvu(), "7");
  EXPECT_EQ(por->GetKategorieFromTable(), "10");
}

TEST_F(AttachedTest, CombinedTableRows) {
  // An element takes the rows naming it in PskBzlJp and, if there are none, those with that column
  // blank. In the first case the only row names "1a", so group "2" gets nothing.
  struct Row {
    const char* name;
    // The kind comes from ochrPrir or, when that is empty, from the number in Org_Uroven2: 55
    // gives EVL, 56 gives PO. Rows with XX or 9 name no known kind and are passed over.
    Rows rows;
    const char* group;  // the stand group "1a"
    const char* other;  // the stand group "2"
  } rows[] = {
      {"element row with blanks in its key", {{"12", "3", "a", "1", "9", " 1 a ", "NP", "2", "", ""}}, "NP:9; NP-Z:2; ",
       ""},
      {"kind by level number", {{"12", "3", "a", "1", "56", "", "", "", "56", ""}}, "PO:56; ", "PO:56; "},
      {"stand rows when no row is the element's",
       {{"12", "3", "a", "1", "4", "2", "PR", "", "", ""}, {"12", "3", "a", "2", "7", "", "PP", "", "", ""}}, "PP:7; ",
       "PR:4; "},
      {"sub-compartment rows", {{"12", "3", "", "1", "5", "", "CHKO", "1", "", ""}}, "CHKO:5; CHKO-Z:1; ",
       "CHKO:5; CHKO-Z:1; "},
      {"unit rows when the compartment has none", {{"0", "", "", "1", "3", "", "EVL", "", "", ""},
                                                   {"0", "", "", "2", "4", "", "", "", "55", ""}},
       "EVL:3/4; ", "EVL:3/4; "},
      {"unknown kinds", {{"12", "3", "a", "1", "3", "", "XX", "", "", ""}, {"12", "3", "a", "2", "4", "", "", "", "9", ""}},
       "", ""},
      {"an empty code skips the row", {{"12", "3", "a", "1", " ", "", "PO", "", "", ""}}, "", ""},
  };
  // The group must be called 1a here, so that the key " 1 a " shows that blanks are ignored in the
  // comparison.
  psk->SetPSK("1a");
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Combined("ktg1_" + std::to_string(++n) + ".DB", r.rows);
    psk->SetOCHR_PRIR("");
    psk2->SetOCHR_PRIR("");
    LoadOchrPrirFromKategPor(psk, false);
    LoadOchrPrirFromKategPor(psk2, false);
    EXPECT_EQ(psk->GetOCHR_PRIR(), r.group);
    EXPECT_EQ(psk2->GetOCHR_PRIR(), r.other);
    // A range left on the shared table would hide rows from whoever reads it next.
    EXPECT_FALSE(tables.back()->HasRange());
  }
  EXPECT_TRUE(Shown().empty());
}

TEST_F(AttachedTest, TheQuestionAndItsAnswers) {
  Combined("ktg1.DB", {{"12", "3", "a", "1", "7", "", "PO", "", "", ""}});
  struct Row {
    const char* name;
    // With nothing queued the user interface gives its default, which takes the computed text. A
    // queued None is a closed box instead, and that keeps the old text.
    bool queue;  // false: the default answer of a batch run
    MsgResult answer;
    const char* kept;
    bool forAll;
  } rows[] = {
      {"Ano", true, MsgResult::Yes, "PO:7; ", false},
      {"Ne", true, MsgResult::No, "PO:5; ", false},
      {"closed", true, MsgResult::None, "PO:5; ", false},
      {"batch", false, MsgResult::None, "PO:7; ", false},
      {"Ano všem", true, MsgResult::YesToAll, "PO:7; ", true},
  };
  // The "Ano všem" row has to stay last: it leaves OchrPrirAnoVsem on, and the first load after
  // the loop relies on that.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    services.ui.Clear();
    OchrPrirAnoVsem = false;
    psk->SetOCHR_PRIR("PO:5");
    psk->BylEditovan = false;
    if (r.queue) services.ui.QueueAnswer(r.answer);
    LoadOchrPrirFromKategPor(psk, true);
    EXPECT_EQ(psk->GetOCHR_PRIR(), r.kept);
    // The record counts as edited in all five rows, also after "Ne" where the old text is kept, so
    // the flag does not tell which text won.
    EXPECT_TRUE(psk->BylEditovan);
    EXPECT_EQ(OchrPrirAnoVsem, r.forAll);
    ASSERT_EQ(services.ui.shown.size(), 1u);
    EXPECT_EQ(services.ui.shown[0].caption, "Dotaz na změnu .");
    EXPECT_EQ(services.ui.shown[0].buttons, MsgButtons::YesNoForAll);
    EXPECT_EQ(services.ui.shown[0].text,
              "Vypočtená hodnota ochrany přírody je jiná než hodnota na obrazovce. Má se změnit?\n"
              "Původní hodnota  :PO:5; \nVypočtená hodnota:PO:7; ");
  }
  // After "Ano všem" nobody is asked again; an empty or equal old text and a
  // load without asking never ask.
  services.ui.Clear();
  psk->SetOCHR_PRIR("PO:5");
  LoadOchrPrirFromKategPor(psk, true);
  EXPECT_EQ(psk->GetOCHR_PRIR(), "PO:7; ");
  // Asking is turned on again, otherwise the silence checked at the end would prove nothing about
  // the empty, equal and unasked loads.
  OchrPrirAnoVsem = false;
  psk->SetOCHR_PRIR("");
  LoadOchrPrirFromKategPor(psk, true);
  LoadOchrPrirFromKategPor(psk, true);
  psk->SetOCHR_PRIR("PO:5");
  LoadOchrPrirFromKategPor(psk, false);
  EXPECT_EQ(psk->GetOCHR_PRIR(), "PO:7; ");
  EXPECT_TRUE(Shown().empty());
}

TEST_F(AttachedTest, TheModeSwitchChoosesTheTables) {
  // The two tables carry different codes, 1 and 2, so the stored code tells which layout was read.
  Separate(CodeTable::Tb_PorPO, "po.DB", {"PO_KOD"}, {{"12", "3", "a", "", "1", "1", ""}});
  Combined("ktg1.DB", {{"12", "3", "a", "1", "2", "", "PO", "", "", ""}});
  psk->SetOCHR_PRIR("PO:9");
  por->LoadOchrPrirAll();
  EXPECT_EQ(psk->PO_KOD, 1);
  EXPECT_EQ(bzl->PO_KOD, 1);
  EXPECT_TRUE(Shown().empty());
  DoplnovatKtgZvlOchrZeSamostTabulek = false;
  por->LoadOchrPrirAll();  // asks for the groups whose text changes; batch keeps the new one
  EXPECT_EQ(psk->PO_KOD, 2);
  EXPECT_EQ(bzl->PO_KOD, 2);
  // Both groups and the unstocked land change from PO:1 to PO:2, and each asks for itself.
  EXPECT_EQ(Shown().size(), 3u);
  // Without the combined table the records keep their codes.
  Holder()->SetTable(CodeTable::Tb_PorKtg1, nullptr);
  LoadOchrPrir(psk, true);
  EXPECT_EQ(psk->PO_KOD, 2);
}

TEST_F(AttachedTest, CombinedTableNotes) {
  Combined("ktg1.DB", {{"12", "3", "a", "1", "", "1", "", "", "", "na skupině"},
                       {"12", "3", "a", "2", "", "3", "", "", "", "na bezlesí"},
                       {"12", "3", "a", "3", "", "", "", "", "", "na porostu"}});
  AddPoznamkyFromKategPor(psk);
  AddPoznamkyFromKategPor(bzl);
  AddPoznamkyFromKategPor(psk);
  EXPECT_EQ(psk->PSK_TEXT, "  na skupině");
  EXPECT_EQ(bzl->VYUZITI, "  na bezlesí");
  // The second group has no row of its own: the stand's note goes to the stand, once.
  psk2->BylEditovan = false;
  AddPoznamkyFromKategPor(psk2);
  AddPoznamkyFromKategPor(psk2);
  EXPECT_EQ(por->POR_TEXT, (std::vector<std::string>{"  na porostu"}));
  // The flag is set on the group although the note was written to the stand.
  EXPECT_TRUE(psk2->BylEditovan);
}

TEST_F(AttachedTest, CombinedTableTextsJoinTheStandText) {
  Combined("ktg1.DB", {{"12", "3", "a", "1", "", "", "", "", "", "A"}, {"12", "3", "a", "2", "", "", "", "", "", "B"}});
  EXPECT_EQ(por->GetPropertyText("Texty_Z_KategPor"), "A;B;");
  por->AddTextyZKategPor();
  EXPECT_EQ(por->POR_TEXT, (std::vector<std::string>{"A;B;"}));
  // B is already there and is not repeated. The ";" missing after C is put in before A is
  // appended, which gives "B;C;A;".
  por->POR_TEXT = {"B;C"};
  por->AddTextyZKategPor();
  EXPECT_EQ(por->POR_TEXT, (std::vector<std::string>{"B;C;A;"}));
}

}  // namespace
}  // namespace sulka::testing
