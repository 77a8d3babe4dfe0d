// The source search dialog without a window, the recent sources it keeps
// and the folder helpers of the same unit.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "forestdata/inventory/unit/recentsources.h"
#include "forestdata/inventory/unit/sourcequestion.h"
#include "forestdata/inventory/unit/sourcesearch.h"
#include "support/core/protocoltexts.h"
#include "support/core/scriptworld.h"
#include "support/platform/headlessservices.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

// A program folder and source folders under a temporary root.
class SourceSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    // The root's name joins the run's random seed and the test's name, so two tests of this suite
    // in one run get folders of their own. The tests build their paths on this string with "/" and
    // compare them letter by letter.
    root = (fs::temp_directory_path() / ("sulka-search-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name()))
               .string();
    // A run that broke off before TearDown can leave this folder behind, and its files would
    // change the counts and lists expected below. remove_all takes a missing folder as no error.
    fs::remove_all(root);
    fs::create_directories(root + "/prog");
    // The setting is global and has to stand before a test body runs: the new-source tests lay
    // their template under this "prog" folder and expect it to be found there.
    SetInventoryProgramFolder(root + "/prog");
  }
  void TearDown() override {
    // The setting outlives the fixture object, so it is cleared before the folder it names is
    // deleted.
    SetInventoryProgramFolder("");
    fs::remove_all(root);
  }
  // A source folder with a unit table of one row.
  std::string Source(const std::string& name, int kod, const std::string& naz) {
    // Lays down a real LHC.DB with one posted row, whose ID stays unset. The path goes back
    // without a trailing separator, the form in which the dialog's answers are compared.
    const std::string folder = root + "/" + name;
    fs::create_directories(folder);
    Table t;
    t.SetDatabaseName(folder);
    t.SetTableName("LHC.DB");
    t.CreateTable({{"ID", FieldType::Float}, {"LHC_KOD", FieldType::Float}, {"LHC_NAZ", FieldType::String, 40}});
    t.Open();
    t.Append();
    t.FieldByName("LHC_KOD").SetAsInteger(kod);
    t.FieldByName("LHC_NAZ").SetAsString(naz);
    t.Post();
    return folder;
  }
  // Chooses the folder in a fresh dialog, confirms it and, as a caller
  // does once the folder opened, records it among the recent sources.
  std::string Choose(const std::string& folder) {
    // A new dialog per call means that what an earlier call recorded can only come back through
    // the recent sources' file. The last step records the dialog's answer, not the argument, and
    // drops the success value because one test also passes folders that are refused.
    SourceSearchDialog d(RecentSourcesFile());
    d.Activate();
    d.ChooseFolder(folder);
    d.Vybrat();
    RememberRecentSource(d.Result());
    return d.Result();
  }
  std::vector<std::string> RecentFolders() {
    // Reads the file afresh, so the tests see what was written and not a dialog's own list. The
    // folders come in the order the entries stand, which is not the order of their times.
    Owned<TZdrojeMN> recent(LoadRecentSources(RecentSourcesFile()));
    std::vector<std::string> out;
    for (int i = 0; i < recent->Count(); ++i) out.push_back(recent->EntryAt(i)->ZDROJ_ADR);
    return out;
  }
  std::string FileText(const std::string& path) {
    // Binary mode keeps the bytes as they lie on disk. A file that cannot be opened reads as an
    // empty string, so a before-and-after comparison only tells something once the file has been
    // written.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  ScopedHeadlessServices services;
  std::string root;
};

TEST_F(SourceSearch, AConfirmedSourceIsRememberedWithItsUnit) {
  const std::string a = Source("a", 312, "Hájenka Žďár");
  EXPECT_EQ(Choose(a), a);
  Owned<TZdrojeMN> recent(LoadRecentSources(RecentSourcesFile()));
  ASSERT_EQ(recent->Count(), 1);
  TZdroje* e = recent->EntryAt(0);
  EXPECT_EQ(e->ZDROJ_ADR, a);
  EXPECT_EQ(e->LHC_KOD, 312);
  EXPECT_EQ(e->LHC_NAZ, "Hájenka Žďár");
  // Days count from 30.12.1899, which makes 40000 the 6.7.2009: the bound tells a time taken from
  // the clock from one left at zero.
  EXPECT_GT(e->MDateTime, 40000.0);
  // With the sign turned, an ascending sort puts the newest first: -45001 stands before -45000.
  EXPECT_DOUBLE_EQ(e->GetDateTimeJakoMinusFloat(), -e->MDateTime);
  // Read by name, as the grid reads its four columns.
  SourceSearchDialog d(RecentSourcesFile());
  // The constructor alone has loaded the rows, as Activate is not called here. The arguments are
  // row and column; the columns are code, name, folder and time text.
  EXPECT_EQ(d.RecentCell(0, 0), "312");
  EXPECT_EQ(d.RecentCell(0, 1), "Hájenka Žďár");
  EXPECT_EQ(d.RecentCell(0, 2), a);
  EXPECT_EQ(d.RecentCell(0, 3), e->GetSDateTime());
}

// Remembering a source and opening the window again read and write the
// recent sources' file without a line in the protocol: the computed
// properties of the entries and of their list are no part of the file.
TEST_F(SourceSearch, TheRecentSourcesFileLeavesTheProtocolQuiet) {
  // The router in place is kept to be put back below. The collected texts are shared between
  // tests, so they are emptied before the first step that could add a line.
  const MessageRouter router = Services().Get<MessageRouterService>();
  Services().Set<MessageRouterService>(&testing::KeepProtocolText);
  testing::ProtocolTexts().clear();
  const std::string a = Source("a", 312, "Hájenka Žďár");
  EXPECT_EQ(Choose(a), a);
  SourceSearchDialog again(RecentSourcesFile());
  again.Activate();
  EXPECT_EQ(again.RecentCount(), 1);
  // Messages still waiting are delivered while the collecting router stands; after the next line
  // their texts would go elsewhere and the check would miss them.
  services.pump.ProcessMessages();
  Services().Set<MessageRouterService>(router);
  EXPECT_EQ(testing::ProtocolTexts(), std::vector<std::string>{});
}

TEST_F(SourceSearch, DateTimeTexts) {
  // Zero means no time and gives an empty text, while 1 is the day after 30.12.1899. The last
  // value lies about a thousandth of a second before midnight and has to roll over to 16.3.2023,
  // not show a 24th hour or the old day.
  const std::pair<double, const char*> cases[] = {
      {0, ""}, {1, "31.12.1899 0:00:00"}, {46004.5, "13.12.2025 12:00:00"}, {45000.99999999, "16.3.2023 0:00:00"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(DateTimeText(value), text) << value;
}

TEST_F(SourceSearch, NineSourcesAtMostTheOldestGivingWay) {
  std::vector<std::string> folders;
  // Ten folders are made but only nine are chosen at first, so the list is exactly full when the
  // tenth comes.
  for (int i = 1; i <= 10; ++i) folders.push_back(Source("s" + std::to_string(i), i, "LHC " + std::to_string(i)));
  for (int i = 0; i < 9; ++i) Choose(folders[i]);
  // Their times, oldest first, made distinct so that the order is certain.
  {
    Owned<TZdrojeMN> recent(LoadRecentSources(RecentSourcesFile()));
    // The choices above can follow each other too fast for their clock times to differ. Now folder
    // 0 has 45000 and is the oldest, folder 8 has 45008.
    for (int i = 0; i < 9; ++i) recent->EntryAt(i)->MDateTime = 45000 + i;
    ASSERT_TRUE(SaveRecentSources(recent.get(), RecentSourcesFile()));
  }
  // One of the nine again, written in other letters and with blanks: its
  // own row, no new one.
  std::string shouted = folders[0];
  // The cast to unsigned char is needed because toupper is undefined for the negative values a
  // plain char can hold.
  for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(RememberRecentSource("  " + shouted + " "));
  std::vector<std::string> now = RecentFolders();
  ASSERT_EQ(now.size(), 9u);
  // The row keeps the spelling it was first stored with, not the shouted one, and it keeps its
  // place at the front.
  EXPECT_EQ(now[0], folders[0]);
  // The tenth takes the place of the one used longest ago (the second,
  // now that the first was used again).
  Choose(folders[9]);
  now = RecentFolders();
  ASSERT_EQ(now.size(), 9u);
  // Folder 0 now carries the present time, so folder 1 with 45001 is the oldest. The tenth is
  // written into that row, index 1, and the row after it does not move.
  EXPECT_EQ(now[1], folders[9]);
  EXPECT_EQ(now[2], folders[2]);
}

TEST_F(SourceSearch, AFileWithMoreThanNineKeepsTheNewest) {
  {
    Owned<TZdrojeMN> recent(new TZdrojeMN());
    for (int i = 0; i < 12; ++i) {
      TZdroje* e = recent->EntryToRecord("/x" + std::to_string(i));
      // EntryToRecord stops adding at nine; the file may hold more.
      if (recent->Count() < 12 && i >= 9) {
        recent->SetNovyPrvekVzdy(std::to_string(100 + i));
        e = recent->GetAktualniPrvek()->As<TZdroje>();
        e->ZDROJ_ADR = "/x" + std::to_string(i);
      }
      // 7 and 12 share no divisor, so the twelve times are 45000 to 45011, each once and out of
      // order: 0, 7, 2, 9, 4, 11 and so on. The nine newest therefore start at 45003.
      e->MDateTime = 45000 + (i * 7) % 12;
    }
    ASSERT_EQ(recent->Count(), 12);
    ASSERT_TRUE(SaveRecentSources(recent.get(), RecentSourcesFile()));
  }
  Owned<TZdrojeMN> loaded(LoadRecentSources(RecentSourcesFile()));
  ASSERT_EQ(loaded->Count(), 9);
  for (int i = 0; i < loaded->Count(); ++i) EXPECT_GE(loaded->EntryAt(i)->MDateTime, 45003);
}

TEST_F(SourceSearch, FoldersWithoutAUnitTableAreConfirmedButNotRemembered) {
  const std::string a = Source("a", 1, "A");
  Choose(a);
  // Taken after one source was recorded, so the later comparisons run against a file with content
  // and not two empty strings.
  const std::string before = FileText(RecentSourcesFile());
  const std::string standard = root + "/standard";
  fs::create_directories(standard);
  std::ofstream(standard + "/LHC.FST") << "x";
  EXPECT_EQ(Choose(standard), standard);
  EXPECT_EQ(FileText(RecentSourcesFile()), before);
  // A unit table that cannot be read is told, and remembers nothing.
  const std::string broken = root + "/broken";
  fs::create_directories(broken);
  std::ofstream(broken + "/LHC.DB") << "no table";
  EXPECT_EQ(Choose(broken), broken);
  EXPECT_EQ(FileText(RecentSourcesFile()), before);
  // The count covers the whole test: the one message belongs to the broken table, so the folder
  // with only LHC.FST was passed over silently.
  EXPECT_EQ(services.ui.shown.Total(), 1u);
}

TEST_F(SourceSearch, RemovingARowIsWrittenOnlyByALaterVybrat) {
  const std::string a = Source("a", 1, "A");
  const std::string b = Source("b", 2, "B");
  Choose(a);
  Choose(b);
  const std::string before = FileText(RecentSourcesFile());
  {
    SourceSearchDialog d(RecentSourcesFile());
    // The row leaves only this dialog's list. Opustit then answers that nothing was chosen and
    // leaves the file's bytes as they were.
    d.RemoveRecentRow(0);
    EXPECT_EQ(d.RecentCount(), 1);
    d.Opustit();
    EXPECT_EQ(d.Result(), kNicSeNevybralo);
  }
  EXPECT_EQ(FileText(RecentSourcesFile()), before);
  {
    SourceSearchDialog d(RecentSourcesFile());
    d.RemoveRecentRow(0);
    // With the first row gone, row 0 is b. The click puts it in the edit line for Vybrat, and as
    // RememberRecentSource is not called here, the shortened list must have been written by Vybrat
    // itself.
    d.ClickRecentRow(0);
    d.Vybrat();
  }
  EXPECT_EQ(RecentFolders(), (std::vector<std::string>{b}));
}

TEST_F(SourceSearch, ARecentSourceWhoseFolderIsGone) {
  const std::string a = Source("a", 1, "A");
  const std::string gone = Source("gone", 2, "B");
  Choose(a);
  Choose(gone);
  fs::remove_all(gone);
  SourceSearchDialog d(RecentSourcesFile());
  // Puts the folder list at a known place that is neither source, so that the click below shows
  // whether it moved.
  d.ChooseFolder(root);
  d.ClickRecentRow(1);
  // The edit line shows it, the folder list stays where it stood; the
  // edit line is the choice, which its caller then finds empty.
  EXPECT_EQ(d.Edit1(), gone);
  EXPECT_EQ(d.CurrentFolder(), root);
  d.Vybrat();
  EXPECT_EQ(d.Result(), gone);
  // A folder without a unit table is refused, yet its old entry is not thrown out of the list.
  EXPECT_FALSE(RememberRecentSource(d.Result()));
  EXPECT_EQ(RecentFolders(), (std::vector<std::string>{a, gone}));
  // A present one moves the list.
  SourceSearchDialog e(RecentSourcesFile());
  e.ClickRecentRow(0);
  EXPECT_EQ(e.CurrentFolder(), a);
}

// The edit line is what "Vybrat" takes, however it got its text; nothing
// joins the recent sources before its caller opened the folder.
TEST_F(SourceSearch, VybratTakesTheEditLine) {
  const std::string a = Source("a", 1, "A");
  const std::string b = Source("b", 2, "B");
  std::string shouted = b;
  for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    const char* what;
    std::string typed;
    std::string result;
  };
  const Case cases[] = {
      {"a folder typed over the list's", b, b},
      {"with blanks and a trailing separator", "  " + b + "/ ", b},
      {"in other letters", shouted, b},
      {"a file names its folder", b + "/LHC.DB", b},
      {"an empty line is the list's folder", "", a},
      {"a folder that is not there", root + "/nic", root + "/nic"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SourceSearchDialog d(RecentSourcesFile());
    d.Activate();
    d.ChooseFolder(a);
    // Has to follow ChooseFolder, so that the typed text is the last word in the edit line. The
    // list stands at a throughout, which is why only the empty line answers a.
    d.SetEdit1(c.typed);
    d.Vybrat();
    EXPECT_TRUE(d.Confirmed());
    EXPECT_EQ(d.Result(), c.result);
    // Several of these cases name a source with a readable unit table, so a file here would mean
    // that Vybrat itself had recorded it.
    EXPECT_FALSE(fs::exists(RecentSourcesFile()));
  }
}

TEST_F(SourceSearch, TheAnswers) {
  const std::string a = Source("a", 1, "A");
  struct Case {
    const char* what;
    void (SourceSearchDialog::*button)();
    std::string result;
  };
  const Case cases[] = {{"Vybrat", &SourceSearchDialog::Vybrat, a},
                        {"Opustit", &SourceSearchDialog::Opustit, std::string(kNicSeNevybralo)},
                        // Even with a folder chosen in the list.
                        {"ALIAS", &SourceSearchDialog::Alias, std::string(kAliasAnswer)}};
  for (const Case& c : cases) {
    // Stands in for showing the window: VyhledejAdresar builds the dialog and this function
    // presses the button. It holds c by reference, so it is set again on each turn and removed
    // after the loop.
    Services().Set<SourceSearchRunService>([&](SourceSearchDialog& d) {
      d.ChooseFolder(a);
      (d.*c.button)();
    });
    EXPECT_EQ(VyhledejAdresar(false, root, "Obecné hledání", 0, true, "*.*"), c.result) << c.what;
  }
  // Nobody answers in a batch run: nothing is chosen.
  Services().Set<SourceSearchRunService>(nullptr);
  // The start folder is a real source, but without a runner it does not count as a choice.
  EXPECT_EQ(VyhledejAdresarDB(false, a, "x", 0), kNicSeNevybralo);
}

TEST_F(SourceSearch, TheDialogAsItOpens) {
  const std::string a = Source("a", 1, "A");
  // The file list goes by name and mask, so empty files are enough; the PHS folder must show among
  // the subfolders and not among the files.
  std::ofstream(a + "/ODDELENI.DB") << "";
  std::ofstream(a + "/pozn.txt") << "";
  fs::create_directories(a + "/PHS");
  struct Case {
    const char* what;
    std::string start;
    int32_t mode;
    const char* mask;
    std::string folder;
    int32_t width;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"wide, tables", a, 0, "*.DB", a, kWideWidth, {"LHC.DB", "ODDELENI.DB"}},
      {"plain, every file", a, kPlainLayout, "*.*", a, kPlainWidth, {"LHC.DB", "ODDELENI.DB", "pozn.txt"}},
      {"a missing start opens at C:", root + "/nic", 0, "*.db", "/", kWideWidth, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SourceSearchDialog d(RecentSourcesFile());
    // Layout and mask are set before OpenAt, so the folder is listed with them from the start.
    d.SetLayoutMode(c.mode);
    d.FileMask = c.mask;
    d.OpenAt(c.start);
    EXPECT_EQ(d.CurrentFolder(), c.folder);
    EXPECT_EQ(d.Width(), c.width);
    EXPECT_EQ(d.RecentShown(), c.mode != kPlainLayout);
    // What lies in "/" depends on the machine, so the lists are compared only for the folder built
    // here.
    if (c.folder == a) {
      EXPECT_EQ(d.Files(), c.files);
      EXPECT_EQ(d.SubFolders(), (std::vector<std::string>{"PHS"}));
    }
  }
  SourceSearchDialog d(RecentSourcesFile());
  d.OpenAt(a);
  d.ChooseFile("LHC.DB");
  EXPECT_EQ(d.Edit1(), a + "/LHC.DB");
  EXPECT_EQ(d.CurrentFolder(), a);
}

TEST_F(SourceSearch, ANewFolderIsFilledFromTheTemplateOnVybrat) {
  const std::string templ = root + "/prog/PRAZDDATA";
  fs::create_directories(templ + "/ZDROJ");
  fs::create_directories(templ + "/PHS");
  std::ofstream(templ + "/ZDROJ/ODDELENI.DB") << "sablona";
  std::ofstream(templ + "/PHS/TAB_HS.DB") << "hs";
  // This folder has no PHS beside the coming zdroj, which is what makes Vybrat open a second
  // dialog for it.
  fs::create_directories(root + "/lhc");
  std::vector<std::string> captions;
  Services().Set<SourceSearchRunService>([&](SourceSearchDialog& d) {
    captions.push_back(d.Caption);
    // The management-set folder's template is chosen where it starts.
    d.Vybrat();
  });
  // The outer dialog is worked by hand and does not pass through the run service, so the captions
  // collect only those of dialogs opened from within it.
  SourceSearchDialog d(RecentSourcesFile());
  d.ChooseFolder(root + "/lhc");
  EXPECT_FALSE(d.CreateNewFolder("   "));
  ASSERT_TRUE(d.CreateNewFolder(" zdroj "));
  EXPECT_EQ(d.CurrentFolder(), root + "/lhc/zdroj");
  EXPECT_TRUE(d.NewFolderCreated());
  // Fills zdroj from the template's ZDROJ folder and puts the management-set files in the PHS
  // folder next to it, under lhc.
  d.Vybrat();
  EXPECT_EQ(FileText(root + "/lhc/zdroj/ODDELENI.DB"), "sablona");
  EXPECT_EQ(FileText(root + "/lhc/PHS/TAB_HS.DB"), "hs");
  EXPECT_EQ(captions, (std::vector<std::string>{"U nově založeného zdroje chybí adresář PHS. Vyhledej PHS"}));
}

TEST_F(SourceSearch, PreparingAFolderThatHoldsDataAsksFirst) {
  const std::string templ = root + "/prog/PRAZDDATA/ZDROJ";
  fs::create_directories(templ);
  std::ofstream(templ + "/oddeleni.db") << "nove";
  const std::string folder = root + "/kev/zdroj";
  fs::create_directories(folder);
  fs::create_directories(root + "/kev/PHS");
  for (int answer : {1, 0}) {
    SCOPED_TRACE(answer);
    // The file is written anew on each turn, so the second answer also meets the old content. PHS
    // exists already, so the overwrite question is the only one asked.
    std::ofstream(folder + "/oddeleni.db") << "stare";
    std::vector<SourceQuestion> asked;
    Services().Set<SourceQuestionService>([&](const SourceQuestion& q) {
      asked.push_back(q);
      return answer;
    });
    // Answer 1 leaves the old file and returns false; answer 0 copies the template over it and
    // returns true.
    EXPECT_EQ(PrepareNewSource(folder), answer == 0);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, "Dotaz na přepsání zdroje");
    EXPECT_EQ(asked[0].lines,
              (std::vector<std::string>{"Adresář " + folder + " už obsahuje .DB soubory.", "Mám je přepsat ?"}));
    EXPECT_EQ(FileText(folder + "/oddeleni.db"), answer == 0 ? "nove" : "stare");
  }
}

TEST_F(SourceSearch, FolderHelpers) {
  const std::string from = root + "/from", to = root + "/to";
  fs::create_directories(from + "/sub");
  fs::create_directories(to);
  for (const char* name : {"a.db", "a.px", "b.txt"}) std::ofstream(from + "/" + name) << name;
  std::ofstream(to + "/a.db") << "old";
  // Copies over a file of the same name in the target and leaves the subfolder out; DeleteAllFiles
  // below likewise keeps to the files of the folder itself.
  CopyAllFiles(from, to);
  EXPECT_EQ(FileText(to + "/a.db"), "a.db");
  EXPECT_EQ(FileText(to + "/b.txt"), "b.txt");
  EXPECT_FALSE(fs::exists(to + "/sub"));
  DeleteAllFiles(from);
  EXPECT_TRUE(fs::is_empty(from + "/sub"));
  EXPECT_FALSE(fs::exists(from + "/a.db"));
  EXPECT_TRUE(fs::exists(from + "/sub"));
  // The first free numbered name.
  for (const char* taken : {"/zdroj(1)", "/zdroj(2)"}) fs::create_directories(root + taken);
  EXPECT_EQ(UniqueFolderName(root + "/zdroj"), root + "/zdroj(3)");
  // The number is added even when the plain name is free, and counting starts at 1.
  EXPECT_EQ(UniqueFolderName(root + "/jiny"), root + "/jiny(1)");
}

TEST_F(SourceSearch, ScriptsReachTheDialogAndTheRecentSourcesByName) {
  const std::string a = Source("a", 7, "Sedmička");
  Services().Set<SourceSearchRunService>([&](SourceSearchDialog& d) {
    EXPECT_EQ(d.Caption, "Hledej");
    EXPECT_FALSE(d.RecentShown());
    d.Vybrat();
  });
  sulka::testing::ScriptWorld script;
  // DOIT comes last because it runs the dialog with the properties set before it: Titulek becomes
  // the caption, and Rezim 1 is the layout that hides the recent sources.
  for (const std::string& line : std::vector<std::string>{"CREATEELEMENT(S_VyhlSoub1, D)", "D.PocatecniAdresar = '" + a + "'",
                                                          "D.Titulek = 'Hledej'", "D.Rezim = '1'", "D.DOIT()"})
    script.One(line);
  EXPECT_EQ(script.One("D.Rezim"), "1");
  EXPECT_EQ(script.One("D.Vysledek"), a);
  for (const char* line : {"CREATEELEMENT(ZdrojeMN, Z)", "Z.NovyPrvekVzdy = '1'", "Z.AktualniPrvek.LHC_NAZ = 'Les'",
                           "Z.AktualniPrvek.MDateTime = '45000,5'"})
    script.One(line);
  // Scripts write and read numbers with a decimal comma, and the half day of 45000,5 is noon.
  EXPECT_EQ(script.One("Z.AktualniPrvek.SDateTime"), "15.3.2023 12:00:00");
  EXPECT_EQ(script.One("Z.AktualniPrvek.DateTimeJakoMinusFloat"), "-45000,5");
}

}  // namespace
}  // namespace sulka
