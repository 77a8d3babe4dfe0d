// The table synchronisation forms, filled through the dialog driver as the
// user would fill them, and the parcel form under Qt, grabbed to a PNG.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>

#include <filesystem>
#include <string>
#include <vector>

#include "core/elements/message.h"
#include "core/tools/tool.h"
#include "core/tools/world.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/owners.h"
#include "forestmodel/parcels.h"
#include "forestmodel/tools/tablesync.h"
#include "forestui/qt/forestuiqt.h"
#include "platform/ui.h"
#include "shell/qt/shellqt.h"
#include "support/platform/headlessservices.h"
#include "tables/field.h"
#include "tables/table.h"
#include "ui/filechooser.h"
#include "ui/widgets.h"

namespace sulka::testing {
namespace {

// Each test gets its own world: under "DATA" a parcel model with one parcel, 600001/10, and an
// owner list, beside a two-row table on disk. A test queues a DialogAnswer on the driver before it
// calls DoIt, since the form opens and takes its answers inside that call. Afterwards it looks at
// the models, at the driver's record of runs and at the message boxes shown.
class TableSyncFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTableSyncModule();
    // The process id keeps test processes that run at the same time out of each other's folder.
    folder = std::filesystem::temp_directory_path() / ("sulka_tablesyncform_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    world = new TWorld();
    world->SetMainTool(new TTechnology());
    data = new TOwnerEntity();
    data->SetName("DATA");
    world->GetObjectModel()->SetNextElement(data);
    model = new Tgis_ParcelModel();
    data->SetNextElement(model);
    owners = new Tgis_Majitele();
    data->SetNextElement(owners);
    Tgis_Katastr* k = model->FindOrCreateKatastr(600001);
    k->Nazev = "Vranov";
    // The new parcel has LV 0. The validation test relies on that to see that nothing was written.
    k->FindOrCreateParcela(10, 0, -1, nullptr)->NewParCast();
    model->SetActualKatastr(nullptr);
    MakeTable();
    tool = new TSynchronize_Table_ParcelModel();
  }
  // The tool goes before the world it works on, and the pump runs in between, so that messages
  // still queued are handled while the world exists. The folder goes last, after everything that
  // may read the table.
  void TearDown() override {
    tool->Free();
    services.pump.ProcessMessages();
    world->Free();
    std::filesystem::remove_all(folder);
  }
  // Parcel 10 is in the model and parcel 12 is not, so a full run gives one parcel its LV 55 and
  // reports one as not found. DATUM stays blank in both rows; it serves as a column of the wrong
  // type.
  void MakeTable() {
    Table t;
    t.SetDatabaseName(folder.string());
    t.SetTableName("parcely.dbf");
    t.CreateTable({{"KU_KOD", FieldType::Integer},
                   {"PARCIS", FieldType::Integer},
                   {"PARPOD", FieldType::Integer},
                   {"LV", FieldType::Integer},
                   {"DATUM", FieldType::Date}});
    t.Open();
    for (auto [parcis, lv] : {std::pair{10, 55}, std::pair{12, 1}}) {
      t.Append();
      t.FieldByName("KU_KOD").SetAsInteger(600001);
      t.FieldByName("PARCIS").SetAsInteger(parcis);
      t.FieldByName("PARPOD").SetAsInteger(0);
      t.FieldByName("LV").SetAsInteger(lv);
      t.Post();
    }
    t.Close();
  }
  std::string TablePath() const { return (folder / "parcely.dbf").string(); }
  // The texts in the order shown, since the test began or since "shown" was last cleared.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> out;
    for (const auto& b : services.ui.shown) out.push_back(b.text);
    return out;
  }

  // Members are destroyed in reverse order, so the services outlive the driver declared after
  // them.
  ScopedHeadlessServices services;
  ScopedDialogDriver driver;
  std::filesystem::path folder;
  TWorld* world = nullptr;
  TOwnerEntity* data = nullptr;
  Tgis_ParcelModel* model = nullptr;
  Tgis_Majitele* owners = nullptr;
  // TearDown frees whatever is here, so a test that frees the tool itself has to put another in
  // its place.
  TSynchronize_Table_ParcelModel* tool = nullptr;
};

TEST_F(TableSyncFormTest, TheParcelFormRunsWhatTheUserChose) {
  std::string err, dioda;
  std::vector<std::string> columns;
  // The steps run in this order. The table name comes first because the column boxes are filled
  // from the open table, and l_Err is read between BitBtn1, which runs the synchronisation, and
  // BitBtn2, which closes the form.
  driver->Queue(DialogAnswer()
                    .Expect("TSynchronize_Table_ParcelModel_Form")
                    .SetText("ed_TableName", TablePath())
                    .Do([&](IForm& f) {
                      columns = f.FindControl("ed_Katastr")->Items();
                      dioda = std::to_string(f.FindControl("p_Dioda")->Color());
                    })
                    .SetText("ed_Katastr", "KU_KOD")
                    .SetText("ed_PARCIS", "PARCIS")
                    .SetText("ed_PARPOD", "PARPOD")
                    .SetText("ed_LV", "LV")
                    .Click("BitBtn1")
                    .Do([&](IForm& f) { err = f.FindControl("l_Err")->Caption(); })
                    .Click("BitBtn2"));
  tool->DoIt();
  ASSERT_EQ(driver->Runs().size(), 1u);
  EXPECT_EQ(driver->Runs()[0].result, 1);
  EXPECT_TRUE(driver->Runs()[0].problems.empty());
  EXPECT_EQ(tool->GetParcelModel(), model);
  EXPECT_EQ(columns, (std::vector<std::string>{"KU_KOD", "PARCIS", "PARPOD", "LV", "DATUM"}));
  EXPECT_NE(dioda, std::to_string(0x0000FF));
  // The row of parcel 10 carries LV 55; the row of parcel 12 has no parcel to go to and makes the
  // "1" of the message below.
  EXPECT_EQ(model->FindKatastr(600001)->FindParcela(10, 0, -1)->LV, 55);
  EXPECT_EQ(err, "Nenalezeno 1 parcel");
  EXPECT_TRUE(Boxes().empty());
}

// Each case spoils one thing in an otherwise complete form, and must end in exactly one message
// box with the parcel untouched. An empty message means that the wording is not fixed: the box
// only has to name the column DATUM.
TEST_F(TableSyncFormTest, ValidationStopsARunWithItsMessage) {
  struct Case {
    const char* name;
    std::string table, katastr, parcis, pkcis;
    std::string message;
  };
  const std::string path = TablePath();
  for (const Case& c :
       {Case{"no table", "", "KU_KOD", "PARCIS", "", kTableNotOpen},
        Case{"missing file keeps no table", path + ".chybi", "KU_KOD", "PARCIS", "", kTableNotOpen},
        Case{"area column", path, "", "PARCIS", "", RequiredText("Položka pro č.Katastru")},
        Case{"parcel column", path, "KU_KOD", "", "", RequiredText("Položka pro číslo parcely")},
        Case{"one PK column", path, "KU_KOD", "PARCIS", "LV",
             "Položky pro PK číslo a PK podlomení musí být vyplněny obě nebo žádná!"},
        Case{"a date as a number", path, "DATUM", "PARCIS", "", ""}}) {
    SCOPED_TRACE(c.name);
    // The services last for the whole test, so without this the boxes of earlier cases would be
    // counted too.
    services.ui.shown.clear();
    // A tool of its own for each case, so that no column or table name carries over from the case
    // before.
    auto* t = new TSynchronize_Table_ParcelModel();
    driver->Queue(DialogAnswer()
                      .SetText("ed_TableName", c.table)
                      .SetText("ed_Katastr", c.katastr)
                      .SetText("ed_PARCIS", c.parcis)
                      .SetText("ed_PARPOD", "PARPOD")
                      .SetText("ed_PKCIS", c.pkcis)
                      .SetText("ed_LV", "LV")
                      .Click("BitBtn1")
                      .Click("BitBtn2"));
    t->DoIt();
    t->Free();
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    if (!c.message.empty()) EXPECT_EQ(boxes[0], c.message);
    else EXPECT_NE(boxes[0].find("DATUM"), std::string::npos);
    // The table offers 55 for this parcel, so a run that went ahead in spite of the message would
    // show here.
    EXPECT_EQ(model->FindKatastr(600001)->FindParcela(10, 0, -1)->LV, 0);
  }
}

// An empty check stands for the plain mode, in which nothing is clicked and the labels and boxes
// are read as the form opens.
TEST_F(TableSyncFormTest, ModesRelabelAndHideTheirBoxes) {
  struct Case {
    const char* check;
    const char* parcisLabel;
    bool parpodShown, vymeraShown, testOnlyEnabled;
  };
  for (const Case& c : {Case{"", "Položka čísla parcely:   (PARCIS).............", true, true, true},
                        Case{"cb_Kat", "Položka názvu katastru", true, false, false},
                        Case{"cb_SKP", "Položka Skupiny parcel", false, false, true}}) {
    SCOPED_TRACE(c.check);
    std::string label;
    bool parpod = false, vymera = false, testOnly = false;
    DialogAnswer a;
    if (*c.check) a.Click(c.check);
    a.Do([&](IForm& f) {
      label = f.FindControl("Label_PARCIS")->Caption();
      parpod = f.FindControl("Panel_ed_PARPOD")->Visible();
      vymera = f.FindControl("Panel_ed_Vymera")->Visible();
      testOnly = f.FindControl("cb_TestOnly")->Enabled();
    });
    // A second click takes the mode back before the form closes. The loop runs the same tool
    // again, so the next case must not depend on what the tool keeps between runs.
    if (*c.check) a.Click(c.check);
    a.Click("BitBtn2");
    driver->Queue(a);
    tool->DoIt();
    EXPECT_EQ(label, c.parcisLabel);
    EXPECT_EQ(parpod, c.parpodShown);
    EXPECT_EQ(vymera, c.vymeraShown);
    EXPECT_EQ(testOnly, c.testOnlyEnabled);
  }
}

// Two tools run but only one answer is queued. A run count of one shows that the forest tool
// opened no form.
TEST_F(TableSyncFormTest, TheOwnerAndForestFormsOpenOnTheirModels) {
  auto* ownerTool = new TSynchronize_Table_Majitele();
  auto* forestTool = new TSynchronize_Table_ForestModel();
  driver->Queue(DialogAnswer().Expect("TSynchronize_TABLE_Majitele_Form").Click("BitBtn2"));
  ownerTool->DoIt();
  forestTool->DoIt();  // no forest model in "DATA": no form
  ASSERT_EQ(driver->Runs().size(), 1u);
  EXPECT_EQ(ownerTool->GetMajitele(), owners);
  ownerTool->Free();
  forestTool->Free();
}

TEST_F(TableSyncFormTest, TheOwnerAndForestFormsRunWhatTheUserChose) {
  auto* forest = new Tgis_ForestModel();
  // The forest tool opens its form only when "DATA" holds a forest model, so the model is added
  // before the tool runs.
  data->SetNextElement(forest);
  // The last four parts of the path, 10, "a", "1" and "1", are what the row below holds in ODD,
  // DIL, POR and PSK; that is how the row finds this group.
  Tgis_PorostniSkupina* group = forest->FindOrCreateSkupinaByPath(1, 1, 10, "a", "1", "1");
  owners->FindOrCreateMajitel("55");
  {
    // The block ends the life of this table object before either tool opens the file.
    Table t;
    t.SetDatabaseName(folder.string());
    t.SetTableName("les.db");
    t.CreateTable({{"ODD", FieldType::Integer}, {"DIL", FieldType::String, 4}, {"POR", FieldType::String, 4},
                   {"PSK", FieldType::String, 4}, {"VL", FieldType::String, 8}, {"JM", FieldType::String, 20}});
    t.Open();
    t.Append();
    t.FieldByName("ODD").SetAsInteger(10);
    for (auto [f, v] : {std::pair{"DIL", "a"}, {"POR", "1"}, {"PSK", "1"}, {"VL", "55"}, {"JM", "Lesy obce"}})
      t.FieldByName(f).SetAsString(v);
    t.Post();
  }
  const std::string table = (folder / "les.db").string();
  auto* forestTool = new TSynchronize_Table_ForestModel();
  // "ed_2" names the column and "Edit2" the property it goes to, so the 55 of VL ends up in MAJ of
  // the group.
  driver->Queue(DialogAnswer()
                    .SetText("ed_TableName", table)
                    .SetText("ed_ODD", "ODD")
                    .SetText("ed_DIL", "DIL")
                    .SetText("ed_POR", "POR")
                    .SetText("ed_PSK", "PSK")
                    .SetText("ed_2", "VL")
                    .SetText("Edit2", "MAJ")
                    .Click("BitBtn1")
                    .Click("BitBtn2"));
  forestTool->DoIt();
  EXPECT_EQ(group->GetPropertyText("MAJ"), "55");
  EXPECT_EQ(SyncContainer(forestTool, "Solved")->GetCount(), 1);
  forestTool->Free();

  // The same table serves the owners: VL finds owner "55", created above, and JM gives him his
  // Prijmeni.
  auto* ownerTool = new TSynchronize_Table_Majitele();
  driver->Queue(DialogAnswer()
                    .SetText("ed_TableName", table)
                    .SetText("ed_Vlastnik", "VL")
                    .SetText("ed_PRIJMENI", "JM")
                    .Click("BitBtn1")
                    .Click("BitBtn2"));
  ownerTool->DoIt();
  EXPECT_EQ(owners->FindMajitel("55")->Prijmeni, "Lesy obce");
  ownerTool->Free();
  EXPECT_TRUE(Boxes().empty());
}

// The chooser is asked once and answers with the path of the table. Five entries in a column box,
// one for each field, show that the chosen file was really opened and not just written into the
// box.
TEST_F(TableSyncFormTest, TheFileButtonPutsTheChosenTableInTheBox) {
  AnsweringFileChooser chooser;
  chooser.answers.push_back({TablePath()});
  Services().Set<FileChooserService>(&chooser);
  std::vector<std::string> columns;
  driver->Queue(DialogAnswer()
                    .Click("SpeedButton1")
                    .Do([&](IForm& f) { columns = f.FindControl("ed_PARCIS")->Items(); })
                    .Click("BitBtn2"));
  tool->DoIt();
  ASSERT_EQ(chooser.asked.size(), 1u);
  EXPECT_EQ(chooser.asked[0].filter, "DB tabulky|*.DBF;*.DB");
  EXPECT_EQ(columns.size(), 5u);
}

TEST_F(TableSyncFormTest, TheQtParcelFormIsGrabbed) {
  Services().Install(ServiceSet().With(QtShellServices()).With(QtForestUiServices()));
  // The picture lies outside the test's folder, so it is still there to look at after TearDown.
  const std::string png = (std::filesystem::temp_directory_path() / "sulka_tablesync-parcels.png").string();
  bool grabbed = false;
  driver->Queue(DialogAnswer()
                    .SetText("ed_TableName", TablePath())
                    .SetText("ed_Katastr", "KU_KOD")
                    .Do([&](IForm& f) { grabbed = f.GrabToFile(png); })
                    .Click("BitBtn2"));
  tool->DoIt();
  // The tool is freed here, within the test, and a new one takes its place because TearDown frees
  // "tool" again.
  tool->Free();
  tool = new TSynchronize_Table_ParcelModel();
  // The file name is the same in every run, so a picture of an earlier run could load; the grab
  // itself has to have succeeded first.
  ASSERT_TRUE(grabbed);
  EXPECT_FALSE(QImage(QString::fromStdString(png)).isNull());
}

}  // namespace
}  // namespace sulka::testing
