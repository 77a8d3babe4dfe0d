// The commands that open the sample Kev 98 unit's tables, run one after
// another in one session as a planner runs them: the main window's XML
// export (its shipped script), the inventory-versus-map check, the
// map-to-inventory transfer and the export once more. Each finds the unit's
// connections free, works, and leaves no unit holding them.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/maintool/maintool.h"
#include "checks/framework/kevqar.h"
#include "core/elements/owned.h"
#include "core/files/inifile.h"
#include "core/tools/world.h"
#include "forestdata/codelists/tables/transfer.h"
#include "forestdata/inventory/kev98/kevtables.h"
#include "forestdata/inventory/transfer/mapvalues.h"
#include "forestdata/inventory/transfer/run.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "forestdata/inventory/unit/sourcequestion.h"
#include "forestdata/inventory/unit/sourcesearch.h"
#include "forestmodel/forestunits.h"
#include "maintool_fixture.h"
#include "platform/services.h"
#include "tables/tablefiles.h"
#include "ui/filechooser.h"

namespace sulka::testing {
namespace {

namespace fs = std::filesystem;

// Every file of the folder with its bytes.
std::map<std::string, std::string> Files(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    files[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

class UnitCommands : public MainToolFixture {
 protected:
  void TearDown() override {
    PozadovaneNacteni() = savedSet;
    SetInventoryProgramFolder("");
    Services().Set<SourceSearchRunService>(nullptr);
    Services().Set<FileChooserService>(nullptr);
    Services().Set<SourceQuestionService>(nullptr);
    MainToolFixture::TearDown();
  }
  // The units the object model holds (each keeps its tables open).
  int UnitsLeft() const {
    int n = 0;
    for (TElement* e : World()->GetObjectModel()->Children()) n += e && e->As<TLesniCelek>();
    return n;
  }
  std::string Boxes() const {
    std::string all;
    for (const auto& b : services.ui.shown) all += b.text + "\n";
    return all;
  }

  TPozadovaneNacteni savedSet = PozadovaneNacteni();
  AnsweringFileChooser chooser;
};

TEST_F(UnitCommands, EachCommandFindsTheUnitFreeAfterTheOneBefore) {
  TEntity* data = OpenSampleProjectData();
  ASSERT_NE(data, nullptr);
  auto* model = data->FindElementByName("LHC")->As<Tgis_ForestModel>();
  ASSERT_NE(model, nullptr);

  // The Kev 98 program's folder with its code lists and the sample unit.
  const fs::path kev = base / "samples" / "kev98";
  SetInventoryProgramFolder(kev.string() + "/");
  const fs::path source = kev / "ZDROJ";
  const fs::path target = kev / "CIL";
  fs::copy(source, target, fs::copy_options::recursive);
  const std::map<std::string, std::string> untouched = Files(source);
  // The user takes the unit's folder in the folder window, names the file,
  // and agrees to have the transfer's target emptied.
  Services().Set<SourceSearchRunService>([&source](SourceSearchDialog& d) {
    d.SetEdit1(source.string());
    d.Vybrat();
  });
  Services().Set<FileChooserService>(&chooser);
  Services().Set<SourceQuestionService>([](const SourceQuestion&) { return 0; });
  const fs::path file = base / "export" / "vranov.xml";
  fs::create_directories(file.parent_path());

  const auto exportXml = [&] {
    chooser.answers.push_back({file.string()});
    tool->ExecuteScript("QAR\\xml\\ZAZ to XML Preparing.zof");
    Drain();
    EXPECT_EQ(tool->GetPanelText().rfind("Export XML: Soubor", 0), 0u) << tool->GetPanelText();
    EXPECT_TRUE(fs::exists(file));
    fs::remove(file);
  };
  const auto kevAgainstMap = [&] {
    auto* det = new TRectEntity();
    det->SetName("DET");
    std::vector<TElement*> open{model};
    while (!open.empty()) {
      TElement* e = open.back();
      open.pop_back();
      if (auto* g = e->As<Tgis_PorostniSkupina>()) det->SetNextElement(g);
      else if (TEntity* c = e->AsEntity())
        for (TElement* child : c->Children())
          if (child) open.push_back(child);
    }
    Owned<TCHeck_KEV_QAR> check = MakeOwned<TCHeck_KEV_QAR>();
    check->SetNextElement(det);
    check->SetForestModel(model);
    check->SetDETLayer(det);
    check->KEVDirectory = source.string();
    check->DoIt();
    Drain();
    EXPECT_NE(check->GetOutput(), nullptr);
    EXPECT_EQ(check->Consistency, 100);
  };
  const auto transfer = [&] {
    {
      IniFile gmr(kev.string() + "/gmr.ini");
      gmr.WriteString("DATABASE", "DataNacist", "PATH=" + source.string());
      gmr.WriteString("DATABASE", "DATA", "PATH=" + target.string());
      gmr.WriteString("DATABASE", "MANAGER", "NE");
      gmr.Save();
    }
    PozadovaneNacteni().Clear();
    PozadovaneNacteni().Include(SPozadovaneNacteniZQaru::PLOCHAdoPlocha0PSK);
    Owned<TLesniCelek> unit = MakeOwned<TLesniCelek>();
    TransferChoices choices;
    choices.ObjectModel = World()->GetObjectModel();
    EXPECT_NO_THROW(TransferQarToKev(*unit, {}, choices));
    EXPECT_EQ(ReadTableFile(KevTablePath(target.string(), "ODDELENI.DB")).Rows.size(), 2u);
  };
  struct Command {
    const char* name;
    std::function<void()> run;
  };
  const Command commands[] = {
      {"export XML", exportXml}, {"KEV × mapa", kevAgainstMap}, {"transfer", transfer}, {"export XML again", exportXml}};
  for (const Command& c : commands) {
    SCOPED_TRACE(c.name);
    services.ui.Clear();
    c.run();
    EXPECT_EQ(Boxes().find("už je připojená"), std::string::npos) << Boxes();
    EXPECT_EQ(Boxes().find("nejsou data LHP"), std::string::npos) << Boxes();
    EXPECT_EQ(UnitsLeft(), 0);
    // Only the transfer writes, and only into its target.
    EXPECT_EQ(Files(source), untouched);
  }
}

}  // namespace
}  // namespace sulka::testing
