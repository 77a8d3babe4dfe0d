#include "forestdata/inventory/tools/convertlesnicelek.h"

#include <filesystem>
#include <memory>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/base/paths.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "forestdata/codelists/base/lesniprvek.h"
#include "forestdata/inventory/kev98/datamodule.h"
#include "forestdata/inventory/kev98/writer.h"
#include "forestdata/inventory/tools/kevutils.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/inventory/unit/plansource.h"
#include "forestdata/records/model/records.h"
#include "platform/ui.h"
#include "tables/table.h"

namespace sulka {

namespace fs = std::filesystem;

SULKA_DEFINE_CLASS(TConvertLesniCelek, "t_ConvertLesniCelek") {
  using C = TConvertLesniCelek;
  b.String<&C::KEVDirectory, &C::KEVDirectory>("KEVDirectory");
  b.String<&C::KEVOutputDirectory, &C::KEVOutputDirectory>("KEVOutputDirectory");
}

std::string TConvertLesniCelek::GetArgumentName(int index) {
  switch (index) {
    case 0: return "KEVDirectory";
    case 1: return "KEVOutputDirectory";
    default: return {};
  }
}

namespace {

bool SameFolder(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (fs::equivalent(a, b, ec)) return true;
  return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

// The output's data module goes under names of its own, so that the
// source's module can take the usual ones while both are open.
void MoveAside(TOvr98& module) {
  module.PrejmenujDatabazi(module.DB_zr98, "DB_TX98_VYSTUP");
  module.PrejmenujDatabazi(module.DB_ph98, "DB_PHS98_VYSTUP");
  module.PrejmenujDatabazi(module.Db_cisel98, "DB_CIS98_VYSTUP");
}

}  // namespace

void TConvertLesniCelek::DoIt() {
  // A conversion that does not run is an error of the run: said as one, so
  // that a batch run fails, and the tool's Error set for the script.
  Error = 1;
  if (TLesniCelek* old = unit_.get()) old->Free();
  auto* unit = new TLesniCelek();
  AddUnitToObjectModel(*this, unit);
  unit_ = unit;
  // The unit goes however the run ends.
  struct FreeUnit {
    ElementRef<TLesniCelek>& ref;
    ~FreeUnit() {
      if (TLesniCelek* u = ref.get()) u->Free();
    }
  } freeUnit{unit_};

  // The folders come from scripts, written the program's own way.
  const std::string source = KEVDirectory.empty() ? std::string() : ResolvePath(KEVDirectory);
  const std::string target = KEVOutputDirectory.empty() ? std::string() : ResolvePath(KEVOutputDirectory);
  std::error_code ec;
  if (!source.empty() && !target.empty() && fs::is_directory(source, ec) && SameFolder(source, target)) {
    // Emptying the output would empty the source.
    Report("Zdrojový a výstupní adresář jsou týž: " + KEVOutputDirectory + ". Konverze neproběhla.", MsgKind::Error);
    return;
  }
  unit->DetectDataKind(false, target, false);
  if (unit->GetTypDat() != kTypDatKev98) {
    Report("Výstupní adresář " + KEVOutputDirectory + " neobsahuje tabulky Kev 98. Konverze neproběhla.",
           MsgKind::Error);
    return;
  }
  auto output = std::make_unique<TOvr98>();
  MoveAside(*output);
  output->PoznamkyCislovaneRadky = true;

  // The rows go into another folder as new ones: fresh identities from
  // its own counters and the values as the records give them. Rows kept
  // from the source would carry the source's identities and stored texts.
  unit->KeepSourceRows = false;
  unit->DetectDataKind(false, source, false);
  if (unit->GetTypDat() == kTypDatNeurceno) {
    Report(kNejsouDataLHP, MsgKind::Error);
    return;
  }
  if (!unit->Reload()) return;
  const std::vector<std::string>* list = unit->GetSeznamOddeleni();
  const int count = list ? static_cast<int>(list->size()) : 0;
  // The messages the progress lets run may free the unit or the tool: both
  // stay readable, marked, and the conversion stops there.
  auto freedMeanwhile = [&] {
    if (!unit->IsBeingFreed() && !IsBeingFreed()) return false;
    Report("Lesní celek byl zavřen během konverze; konverze skončila.", MsgKind::Error);
    EndProgress();
    return true;
  };
  StartProgress("Konverze KEVu", 0, count - 1);
  if (freedMeanwhile()) return;
  output->VymazZdroj(false);
  output->TB_LHC->First();
  UlozLHC_DB98(*unit->GetLHC(), *output);
  int written = 0;
  for (int i = 0; i < count; ++i) {
    TOddeleni* odd = unit->GetLHC()->GetOddeleni();
    if (!odd) break;
    SetProgress(i);
    ProgressText("ODD: " + std::to_string(odd->GetODD()));
    MessagePump().ProcessMessages();
    if (freedMeanwhile()) return;
    UlozOddeleni_DB98(*odd, *output, unit->BezBarevnychSloupcu);
    ++written;
    if (i + 1 < count && !unit->LoadOddeleni(false)) break;
  }
  EndProgress();
  // A source that stopped reading partway (told by its reader) leaves the
  // output with only the compartments before it: not a converted unit.
  if (written < count) {
    Report(fmt::format("Konverze nebyla dokončena: zapsáno {} z {} oddělení do {}.", written, count,
                       KEVOutputDirectory),
           MsgKind::Error);
    return;
  }
  // A file with fewer rows than its header counts is read as far as it
  // goes: the output holds what it held, and the run says it is not whole.
  const TPlanDataSource* read = unit->Source(unit->GetTypDat());
  if (const std::vector<std::string> cut = read ? read->ShortFiles() : std::vector<std::string>(); !cut.empty()) {
    const std::string files = fmt::format("{}", fmt::join(cut, ", "));
    const std::string what =
        cut.size() == 1
            ? "soubor " + files + " je kratší, než uvádí jeho záhlaví, převedeno je jen to, co obsahuje"
            : "soubory " + files + " jsou kratší, než uvádí jejich záhlaví, převedeno je jen to, co obsahují";
    Report(fmt::format("Konverze není úplná: {}. Zapsáno {} oddělení do {}.", what, written, KEVOutputDirectory),
           MsgKind::Error);
    return;
  }
  Error = 0;
}

void RegisterConvertLesniCelekModule() {
  if (!FindElementClass(TConvertLesniCelek::StaticClass().Name)) RegisterElementClass(TConvertLesniCelek::StaticClass());
}

}  // namespace sulka
