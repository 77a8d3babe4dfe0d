// The files an attribute export reads beside the features: the table
// template (.CRT), the transfer script (.TDS) and the source block's table
// (.DBF), one after another in the input, cut by "\n==\n". Three areas, two
// of them features of the source block, are exported in one run, and the
// script is read on its own too. Whatever the files hold, the run ends in
// one report at most, never in a crash or a hang.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/registration.h"
#include "core/tools/world.h"
#include "exchange/block/blockelements.h"
#include "exchange/export/exportelements.h"
#include "exchange/export/registration.h"
#include "exchange/registers.h"
#include "exchange/registration.h"
#include "fuzz_support.h"
#include "geometry/geometryclasses.h"
#include "geometry/registration.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"
#include "tables/dbase/dbffile.h"

namespace {

using namespace sulka;

TMavelAreaElement* Area(int number, double x) {
  auto* a = new TMavelAreaElement();
  auto* g = new TAreaElement();
  for (auto [px, py] : {std::pair{x, 0.0}, {x, 100.0}, {x + 100, 100.0}, {x + 100, 0.0}}) g->AddXY(px, py);
  g->RecalculateBoundsFromCoords();
  g->SetAbsRefX(x + 50);
  g->SetAbsRefY(50);
  a->SetGeometry(g);
  a->Druh = 3;
  a->ID = number;
  a->Cislo = number;
  return a;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = [] {
    RegisterCoreClasses();
    RegisterGeometryClasses();
    RegisterExchangeClasses();
    RegisterExportClasses();
    return true;
  }();
  (void)registered;
  ScopedHeadlessServices services;
  const std::string folder = fuzz::FreshFolder();
  const std::string control = folder + "/ridici", source = folder + "/zdroj", block = folder + "/blok";
  for (const std::string& d : {control, source, block}) std::filesystem::create_directories(d);
  const auto pieces = fuzz::Pieces(data, size, 3);
  const std::string files[] = {control + "/P0003.CRT", control + "/P0003.TDS", source + "/P0003.DBF"};
  for (size_t i = 0; i < pieces.size(); ++i) {
    const std::filesystem::path p(files[i]);
    fuzz::WriteFile(p.parent_path().string(), p.filename().string(), pieces[i]);
  }

  auto* world = new TWorld();
  {
    auto* script = new TMovedItemContainer();
    script->SetFileName(files[1]);
    for (int i = 0; i <= script->GetCount(); ++i) script->SourceName(i).append(script->TargetName(i));
    script->Free();
  }
  auto* holder = new TEntity();
  World()->GetObjectModel()->SetNextElement(holder);
  TBlockRegister* reg = FindObjectModelRegister(true)->GetBlockRegister(source, TMavelBlockRegister::StaticClass().Name);
  TMaveLElement* areas[] = {Area(1, 0), Area(2, 100), Area(3, 200)};
  reg->RegisterElement(areas[0]);
  reg->RegisterElement(areas[1]);
  holder->SetNextElement(areas[2]);
  auto* exporter = new TExportMavelElements();
  holder->SetNextElement(exporter);
  exporter->SetBlockName(block);
  exporter->ControlDir = control;
  exporter->ExportDBF = true;
  exporter->BeginExportRun();
  for (TMaveLElement* a : areas) exporter->ExportObject(a);
  exporter->EndExportRun();
  services.pump.ProcessMessages();
  if (services.ui.Texts().size() > 1) std::abort();
  DbfTable written;
  std::string error;
  if (written.Load(block + "/P0003.DBF", error))
    for (int r = 1; r <= written.RecordCount(); ++r)
      for (size_t f = 0; f < written.Fields().size(); ++f) written.GetText(r, int(f));
  world->Free();
  services.pump.ProcessMessages();
  return 0;
}
