// The files the program ships for start-up and the sample project. They are
// object files written by the program's own writer: with the environment
// variable SULKA_WRITE_SAMPLE set this test writes them anew into data/;
// otherwise it checks the ones in data/ and opens the sample project the way
// a user would.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/maintool/options.h"
#include "app/maintool/project.h"
#include "core/base/paths.h"
#include "core/elements/owned.h"
#include "core/elements/valueelements.h"
#include "core/files/objectfile.h"
#include "core/files/objectloader.h"
#include "core/tools/world.h"
#include "exchange/block/mavelkinds.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/owners.h"
#include "forestmodel/parcels.h"
#include "forestmodel/persons.h"
#include "maintool_fixture.h"
#include "render/drawing/interpret.h"
#include "render/drawing/interpretscript.h"
#include "sampleforest.h"
#include "core/elements/sysreg.h"
#include "render/models/modelbuilder.h"
#include "render/models/modelscript.h"
#include "render/drawing/strokefont.h"

namespace sulka::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kSampleData = fs::path(SULKA_SOURCE_DIR) / "data";

Owned<TElement> Load(const fs::path& file) {
  Owned<TLoad> load(new TLoad());
  load->FileName = file.string();
  load->DoIt();
  Owned<TElement> root(load->GetOutput());
  load->SetOutput(nullptr);
  return root;
}

void SaveTo(TElement* root, const fs::path& file) {
  Owned<TSave> save(new TSave());
  save->FileName = file.string();
  save->SetInput(root);
  save->DoIt();
}

class SampleDataTest : public MainToolFixture {};

TEST_F(SampleDataTest, WrittenByTheProgram) {
  if (!std::getenv("SULKA_WRITE_SAMPLE")) GTEST_SKIP() << "SULKA_WRITE_SAMPLE not set";
  MakeTool();
  // The object kinds of the maker's block format that the sample uses, read
  // from the kind table shipped beside them (written by the exchange tests);
  // the file keeps the kinds and the folder relative to the program's.
  SetDataFolder(kSampleData.string());
  Owned<TMavelDruhy> kinds(new TMavelDruhy());
  kinds->SetName("Znacky_DBF");
  kinds->SetDBFPath("QAR");
  ASSERT_TRUE(services.ui.shown.empty()) << services.ui.shown.front().text;
  ASSERT_GT(kinds->GetL()->GetCount(), 0);
  SaveTo(kinds.get(), kSampleData / "QAR/Zn.fnr");

  Owned<TFENRALHCProject> project(new TFENRALHCProject());
  project->SetName("VRANOV");
  project->Author = "Sulka";
  project->Comment = "Ukázkový projekt nad blokem VRANOV.BLK";
  project->ExternalDataDirectory = "VRANOV.BLK";
  SaveTo(project.get(), kSampleData / "samples/VRANOV.FPR");

  // The map file samples/VRANOV.FMP holds the standard thematic maps; the
  // shell's tests write it from QAR/Maps.ZOF.

  Owned<TModelScriptCreator> creator(new TModelScriptCreator());
  creator->DataDirectory = (kSampleData / "samples").string() + "/";
  for (const char* l : {"ARE=VRANOV.BLK", "LIN=VRANOV.BLK", "PNT=VRANOV.BLK", "TXT=VRANOV.BLK"})
    creator->SetNextLayer(l);
  creator->DoIt();
  Owned<TElement> script(creator->GetOutput());
  creator->SetOutput(nullptr);
  Owned<TModelByScriptCreator> builder(new TModelByScriptCreator());
  builder->SetInput(script.get());
  builder->DoIt();
  Owned<TElement> data(builder->GetOutput());
  builder->SetOutput(nullptr);
  ASSERT_TRUE(data);
  data->SetName("DATA");
  // The reader names layers and blocks by the folder it read; the shipped
  // file keeps them relative to the samples folder, not to this machine.
  const std::string folder = creator->DataDirectory;
  std::vector<TElement*> todo{data.get()};
  while (!todo.empty()) {
    TElement* e = todo.back();
    todo.pop_back();
    auto strip = [&](std::string text) {
      for (size_t at; (at = text.find(folder)) != std::string::npos;) text.erase(at, folder.size());
      return text;
    };
    if (e->GetName().find(folder) != std::string::npos) e->SetName(strip(e->GetName()));
    for (const char* property : {"BlockName", "FileName"})
      if (e->HasProperty(property) && e->GetPropertyText(property).find(folder) != std::string::npos)
        e->SetPropertyText(property, strip(e->GetPropertyText(property)));
    if (TEntity* en = e->AsEntity())
      for (TElement* c : en->Children()) todo.push_back(c);
  }
  AddSampleForestUnit(data->AsEntity());
  SaveTo(data.get(), kSampleData / "samples/VRANOV.fnr");
}

TEST_F(SampleDataTest, ShippedFilesLoad) {
  struct Case {
    const char* file;
    const char* root;
    int children;
  } cases[] = {
      {"QAR/Zn.fnr", "Znacky_DBF", 3},
      {"samples/VRANOV.FPR", "VRANOV", 0},
      {"samples/VRANOV.FMP", "MAPS", 4},
      {"samples/VRANOV.fnr", "DATA", 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Owned<TElement> root;
    EXPECT_NO_THROW(root = Load(kSampleData / c.file));
    EXPECT_TRUE(root);
    if (!root) continue;
    EXPECT_EQ(root->GetName(), c.root);
    EXPECT_EQ(root->AsEntity() ? root->AsEntity()->GetCount() : 0, c.children);
  }
}

TEST_F(SampleDataTest, SampleProjectOpensWithoutAComplaint) {
  // The shipped folder as the program's base folder; nothing is written.
  SetDataFolder(kSampleData.string());
  MakeTool()->DoIt();
  EXPECT_TRUE(services.ui.shown.empty()) << services.ui.shown.front().text;
  tool->OpenProjectFile((kSampleData / "samples/VRANOV.FPR").string());
  EXPECT_TRUE(services.ui.shown.empty()) << services.ui.shown.front().text;
  TEntity* model = World()->GetObjectModel();
  ASSERT_NE(tool->GetProject(), nullptr);
  EXPECT_EQ(tool->GetProject()->GetName(), "VRANOV");
  auto* data = model->FindElementByName("DATA");
  ASSERT_TRUE(data && data->AsEntity());
  ASSERT_EQ(data->AsEntity()->GetCount(), 18);
  // The block's four layers, then the forest unit over them, the parcel
  // layers the parcel-group tools work on, the detail lines with the layers
  // the stands' geometry is built into, the basic map's lines, the felling
  // areas and the district areas.
  for (TElement* layer : data->AsEntity()->Children()) {
    SCOPED_TRACE(layer->GetName());
    if (layer->Is<Tgis_ForestModel>() || layer->Is<Tgis_ParcelModel>() || layer->Is<Tgis_Majitele>() ||
        layer->Is<Tgis_Taxator_Collection>() || layer->Is<TGeometryElementCollection>())
      continue;
    auto* l = layer->As<TInterpretLayer>();
    EXPECT_NE(l, nullptr);
    if (!l) continue;
    int features = 0;
    for (TElement* source : l->Children())
      if (source->AsEntity()) features += source->AsEntity()->GetCount();
    EXPECT_GT(features, 0);
  }
  auto* forest = data->AsEntity()->FindElementByClass<Tgis_ForestModel>();
  ASSERT_NE(forest, nullptr);
  Tgis_PorostniSkupina* group = forest->FindOrCreateSkupinaByPath(412, 1, 2, "b", "1", "2b3");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(forest->FindLHC(412)->GetItems()->GetCount(), 1);
  EXPECT_EQ(group->GetPropertyText("Taxator"), "Eva Malá");
  EXPECT_EQ(group->GetPropertyText("MAJ_Name"), "Jiří Černý");
  EXPECT_EQ(group->GetPropertyText("KU_Nazev"), "Vranov nad Dyjí");
  EXPECT_EQ(group->GetPropertyText("KATS"), "10");
  EXPECT_EQ(data->AsEntity()->FindElementByClass<Tgis_ParcelModel>()->GetCount(), 1);
  EXPECT_NE(model->FindElementByName("MAPS"), nullptr);
  // The kind list with the sample block's kinds by type.
  auto* kinds = model->FindElementByName("Znacky_DBF");
  ASSERT_NE(kinds, nullptr);
  ASSERT_TRUE(kinds->Is<TMavelDruhy>());
  struct KindCount {
    const char* list;
    int count;
  } counts[] = {{"B", 2}, {"L", 4}, {"P", 2}};
  for (const KindCount& k : counts) {
    auto* list = kinds->AsEntity()->FindElementByName(k.list);
    ASSERT_NE(list, nullptr) << k.list;
    EXPECT_EQ(list->AsEntity()->GetCount(), k.count) << k.list;
  }
  EXPECT_EQ(kinds->GetPropertyText("DBFPath"), "QAR");
  // Without an options file the symbol files are looked for beside the program.
  EXPECT_EQ(ServiceDirectory(), GetProgramDir());
  // The cursors of the system register are there and found.
  EXPECT_GT(World()->GetSystemRegister()->GetCursors()->GetCount(), 0);
  for (const std::string& line : tool->ProtocolLines()) ADD_FAILURE() << line;
}

}  // namespace
}  // namespace sulka::testing

namespace sulka::testing {
namespace {

// What scripts/start.sh does: the sample project first on the command line,
// the shipped start script after it, which asks for the start-up project.
// The program's folder as the build lays it out: data/ with the stroke fonts
// beside the program.
TEST_F(SampleDataTest, StartScriptOpensTheProjectNamedFirst) {
  fs::copy(kSampleData, base, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  for (const auto& font : fs::directory_iterator(kSampleData / "fonts"))
    if (font.is_regular_file()) fs::copy_file(font.path(), base / font.path().filename(), fs::copy_options::overwrite_existing);
  SetDataFolder(base.string());
  SetProgramArguments({(base / "samples/VRANOV.FPR").string(), (base / "Start.Zof").string()});
  MakeTool()->DoIt();
  Drain();
  EXPECT_TRUE(services.ui.shown.empty()) << services.ui.shown.front().text;
  EXPECT_EQ(tool->StartScriptErrors(), 0u);
  ASSERT_NE(tool->GetProject(), nullptr);
  EXPECT_EQ(tool->GetProject()->GetName(), "VRANOV");
}

}  // namespace
}  // namespace sulka::testing
