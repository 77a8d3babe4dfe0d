// The main window's transfer procedures as a planner walks them: a folder
// choice given up ends the procedure and nothing else, a run over the
// sample Kev 98 unit moves the progress bar, "Sestavy" says where the
// workbooks went, and each procedure's forest unit takes the place of the
// one before.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include "app/maintool/mainwindow.h"
#include "app/qt/mainform.h"
#include "core/elements/classbuilder.h"
#include "core/elements/element.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/elements/owned.h"
#include "core/files/inifile.h"
#include "core/tools/tool.h"
#include "core/tools/world.h"
#include "forestdata/codelists/tables/transfer.h"
#include "forestdata/codelists/util/workbook.h"
#include "forestdata/codelists/util/xlsxreader.h"
#include "forestdata/inventory/transfer/dialogs.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "forestdata/inventory/unit/sourcesearch.h"
#include "forestmodel/forestunits.h"
#include "platform/services.h"
#include "support/platform/headlessservices.h"
#include "journey_fixture.h"
#include "source_data.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

using testing::kSourceData;

// Counts the quit requests the program's main tool is given.
class TUnitXferMainTool : public TTechnology {
  SULKA_CLASS(TUnitXferMainTool, TTechnology)
 public:
  TUnitXferMainTool() = default;
  int quits = 0;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override {
    if (msg->Message == CodeOf(MessageCode::Close)) ++quits;
    handled = true;
  }
};
SULKA_DEFINE_CLASS(TUnitXferMainTool, "T_Tests") {}

class TransferJourney : public ::testing::Test {
 protected:
  void SetUp() override {
    world = new TWorld();
    main = new TUnitXferMainTool();
    world->SetMainTool(main);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    tmp = fs::temp_directory_path() / ("sulka-unitxfer-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(tmp);
    fs::create_directories(tmp);
    SetInventoryProgramFolder(tmp.string() + "/");
  }
  void TearDown() override {
    SetInventoryProgramFolder("");
    PozadovaneNacteni() = saved;
    services.pump.ProcessMessages();
    world->Free();
    services.pump.ProcessMessages();
    fs::remove_all(tmp);
  }
  // A forest map in the world's object model: "DATA" -> "LHC".
  void AddMap() {
    auto* data = new TOwnerEntity();
    data->SetName("DATA");
    world->GetObjectModel()->SetNextElement(data);
    auto* forest = new Tgis_ForestModel();
    forest->SetName("LHC");
    data->SetNextElement(forest);
    forest->FindOrCreateSkupinaByPath(1, 1, 1, "a", "1", "1");
  }
  // The program's inventory folder with its code lists and report
  // templates, holding the sample unit (management sets and data), an
  // empty target beside it, and "gmr.ini" naming both without asking.
  void SampleUnit() {
    for (const char* folder : {"PHS", "ZDROJ"})
      fs::copy(kSourceData / "samples" / "kev98" / folder, tmp / folder, fs::copy_options::recursive);
    fs::copy(kSourceData / "ciselnik", tmp / "ciselnik", fs::copy_options::recursive);
    fs::copy(kSourceData / "PRAZDDATA" / "ZDROJ", tmp / "CIL", fs::copy_options::recursive);
    fs::copy(kSourceData / "sablony", tmp / "sablony", fs::copy_options::recursive);
    IniFile gmr((tmp / "gmr.ini").string());
    gmr.WriteString("DATABASE", "DataNacist", "PATH=" + (tmp / "ZDROJ").string());
    gmr.WriteString("DATABASE", "DATA", "PATH=" + (tmp / "CIL").string());
    gmr.WriteString("DATABASE", "MANAGER", "NE");
    gmr.Save();
  }
  std::vector<std::string> Memo(TMainForm& form) {
    std::vector<std::string> lines;
    for (const QString& l : form.Memo1()->toPlainText().split('\n')) lines.push_back(l.toStdString());
    return lines;
  }
  std::vector<TLesniCelek*> Units() {
    std::vector<TLesniCelek*> units;
    for (TElement* e : world->GetObjectModel()->Children())
      if (auto* u = e ? e->As<TLesniCelek>() : nullptr) units.push_back(u);
    return units;
  }

  ScopedHeadlessServices services;
  TWorld* world = nullptr;
  TUnitXferMainTool* main = nullptr;
  fs::path tmp;
  TPozadovaneNacteni saved = PozadovaneNacteni();
  sulka::testing::KevFlagsKept kevFlags;
};

// "Opustit" in the Kev folder choice of each procedure: the procedure
// ends with one line in its log; no box, no quit question. Each press
// leaves one forest unit, the last one's.
TEST_F(TransferJourney, GivingUpTheFolderChoiceEndsTheProcedureOnly) {
  AddMap();
  // One value ticked: with none the transfer asks for no folder.
  Services().Set<TransferChoiceRunService>([](TFSPPolNactQAR& d) {
    if (!d.Checked(SPozadovaneNacteniZQaru::VYMERAdoVymeraPSK)) d.ClickBox(SPozadovaneNacteniZQaru::VYMERAdoVymeraPSK);
    d.OK();
  });
  Services().Set<NatureProtectionRunService>([](TFSpNactQarOchrPrir& f) {
    f.Select(0);
    f.OK();
  });
  std::vector<std::string> captions;
  Services().Set<SourceSearchRunService>([&](SourceSearchDialog& d) {
    captions.push_back(d.Caption);
    d.Opustit();
  });
  TMainForm form(MainWindowSetup{main, {}});
  const std::string ended = " ! Ukončeno: Adresář dat kevu nebyl vybrán.";
  struct Case {
    const char* button;
    std::vector<std::string> memo;
  };
  const Case cases[] = {
      {"Button2", {ended}},
      {"ButSest", {" - Tvorba překryvu ", " ! Překryv nebyl vytvořen !", ended}},
      {"ButNactOchrPrir", {" - Tvorba překryvu ", " ! Překryv nebyl vytvořen !", ended}},
  };
  TLesniCelek* before = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    captions.clear();
    form.Button(c.button)->click();
    services.pump.ProcessMessages();
    EXPECT_EQ(Memo(form), c.memo);
    EXPECT_EQ(captions, std::vector<std::string>{"Vyhledej adresář dat kevu ze kterého budeš načítat."});
    EXPECT_TRUE(services.ui.shown.empty()) << services.ui.Texts().front();
    EXPECT_EQ(main->quits, 0);
    const std::vector<TLesniCelek*> units = Units();
    ASSERT_EQ(units.size(), 1u);
    EXPECT_NE(units[0], before);
    before = units[0];
  }
}

// The nature-protection transfer over the sample unit into an empty target:
// the bar runs to its end, one step a compartment.
TEST_F(TransferJourney, TheProgressBarMovesWithTheCompartments) {
  SampleUnit();
  AddMap();
  Services().Set<NatureProtectionRunService>([](TFSpNactQarOchrPrir& f) {
    f.Select(0);
    f.OK();
  });
  TMainForm form(MainWindowSetup{main, {}});
  std::vector<int> values;
  QObject::connect(form.Gauge1(), &QProgressBar::valueChanged, [&](int v) { values.push_back(v); });
  form.Button("ButNactOchrPrir")->click();
  for (const std::string& t : services.ui.Texts()) ADD_FAILURE() << t;
  ASSERT_FALSE(values.empty()) << Memo(form).back();
  EXPECT_EQ(values.back(), form.Gauge1()->maximum());
  EXPECT_GE(form.Gauge1()->maximum(), 2);
  EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
  EXPECT_GT(std::count_if(values.begin(), values.end(), [](int v) { return v > 0; }), 1);
}

// "Sestavy" over the sample unit: the log names every workbook written and
// the status line their folder.
TEST_F(TransferJourney, SestavySaysWhereTheWorkbooksWent) {
  SampleUnit();
  AddMap();
  TMainForm form(MainWindowSetup{main, {}});
  form.Button("ButSest")->click();
  for (const std::string& t : services.ui.Texts()) ADD_FAILURE() << t;
  const fs::path folder = tmp / "ZDROJ" / "vypocty";
  std::vector<std::string> written;
  for (const std::string& line : Memo(form)) {
    const std::string lead = " Sestava uložena do ";
    if (line.rfind(lead, 0) == 0) written.push_back(line.substr(lead.size()));
  }
  ASSERT_FALSE(written.empty());
  for (const std::string& file : written) {
    EXPECT_TRUE(fs::is_regular_file(file)) << file;
    EXPECT_EQ(fs::path(file).parent_path(), folder);
  }
  EXPECT_EQ(form.Edit1()->text().toStdString(), "Sestavy uloženy v adresáři " + folder.string());
  // The overlay with the parcel parts gives the workbooks their parcels:
  // the sample's parcel 1234 stands in a cell of one of them.
  bool parcelListed = false;
  for (const std::string& file : written) {
    if (fs::path(file).extension() != ".xlsx") continue;
    std::unique_ptr<TWorkbook> book = ReadXlsxWorkbook(file);
    ASSERT_TRUE(book) << file;
    for (int i = 0; i < book->WorksheetCount(); ++i)
      for (const auto& [at, cell] : book->WorksheetAt(i).Cells())
        if (WorkbookDisplayText(cell).find("1234") != std::string::npos) parcelListed = true;
  }
  EXPECT_TRUE(parcelListed);
  // Its unit holds no tables open afterwards: a unit opened next ("Model ->
  // Otevřít lesní celek") opens its source.
  Owned<TOtevreniLesnihoCelku> open = MakeOwned<TOtevreniLesnihoCelku>();
  open->Adresar = (tmp / "ZDROJ").string();
  open->DoIt();
  EXPECT_TRUE(open->Otevreno);
  for (const std::string& t : services.ui.Texts()) ADD_FAILURE() << t;
}

// "Načíst z Qaru" with nothing ticked: nothing is transferred, so no folder
// is asked for, nothing is written and nothing says it was done.
TEST_F(TransferJourney, ATransferWithNothingTickedWritesNothing) {
  SampleUnit();
  AddMap();
  PozadovaneNacteni().Clear();
  Services().Set<TransferChoiceRunService>([](TFSPPolNactQAR& d) { d.OK(); });
  bool asked = false;
  Services().Set<SourceSearchRunService>([&](SourceSearchDialog& d) {
    asked = true;
    d.Opustit();
  });
  TMainForm form(MainWindowSetup{main, {}});
  bool errorsShown = false;
  form.ShowTransferErrors = [&](Table&) { errorsShown = true; };
  const auto before = std::vector<fs::path>(fs::recursive_directory_iterator(tmp / "ZDROJ"), {});
  form.Button("Button2")->click();
  services.pump.ProcessMessages();
  EXPECT_EQ(Memo(form), std::vector<std::string>{" ! Ukončeno: Nebylo vybráno nic k načtení."});
  EXPECT_FALSE(fs::exists(tmp / "ZDROJ" / "chyby" / "kev_Qar.DBF"));
  EXPECT_EQ(std::vector<fs::path>(fs::recursive_directory_iterator(tmp / "ZDROJ"), {}), before);
  EXPECT_NE(form.Edit1()->text().toStdString(), "Export proveden");
  EXPECT_FALSE(errorsShown);
  EXPECT_FALSE(asked);
  for (const std::string& t : services.ui.Texts()) ADD_FAILURE() << t;
}

}  // namespace
}  // namespace sulka
