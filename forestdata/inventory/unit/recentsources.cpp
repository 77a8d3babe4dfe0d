#include "forestdata/inventory/unit/recentsources.h"

#include <cmath>
#include <fmt/format.h>

#include "core/base/civildate.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "forestdata/codelists/base/collectionfiles.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "platform/ui.h"

namespace sulka {

namespace {

// 30.12.1899 counted from 1.1.1970.
constexpr int64_t kDelphiEpochFromUnix = -25569;

void Configure(TZdrojeMN& mn) {
  mn.TridaPrvku = &TZdroje::StaticClass();
  mn.PredponaName = "Zdroje";
}

}  // namespace

std::string DateTimeText(double dateTime) {
  if (dateTime == 0) return {};
  // Rounded to the second, so 13:59:59.9996 never shows as 13:59:59 of the
  // wrong day.
  const double seconds = std::round(dateTime * 86400.0);
  const int64_t total = static_cast<int64_t>(seconds);
  int64_t days = total / 86400;
  int64_t rest = total % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  int year = 0, month = 0, day = 0;
  CivilFromDays(days + kDelphiEpochFromUnix, year, month, day);
  return fmt::format("{}.{}.{} {}:{:02}:{:02}", day, month, year, rest / 3600, rest / 60 % 60, rest % 60);
}

std::string TZdroje::GetSDateTime() const { return DateTimeText(MDateTime); }

SULKA_DEFINE_CLASS(TZdroje, "ZdrojeAdr") {
  b.Integer<&TZdroje::LHC_KOD, &TZdroje::LHC_KOD>("LHC_KOD");
  b.String<&TZdroje::LHC_NAZ, &TZdroje::LHC_NAZ>("LHC_NAZ");
  b.String<&TZdroje::ZDROJ_ADR, &TZdroje::ZDROJ_ADR>("ZDROJ_ADR");
  b.Float<&TZdroje::MDateTime, &TZdroje::MDateTime>("MDateTime", FloatType::Double);
  b.String<&TZdroje::GetSDateTime>("SDateTime").Never();
  b.Float<&TZdroje::GetDateTimeJakoMinusFloat>("DateTimeJakoMinusFloat", FloatType::Double).Never();
}

SULKA_DEFINE_CLASS(TZdrojeMN, "ZdrojeAdr") {}

TZdrojeMN::TZdrojeMN() { Configure(*this); }
TZdrojeMN::TZdrojeMN(RawInit r) : TLesniMnozina(r) { Configure(*this); }

TZdroje* TZdrojeMN::EntryAt(int32_t index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  TElement* e = Children()[static_cast<size_t>(index)];
  return e ? e->As<TZdroje>() : nullptr;
}

TZdroje* TZdrojeMN::EntryFor(std::string_view folder) const {
  TElement* e = PrvekPodleHodnotyProperty("ZDROJ_ADR", folder);
  return e ? e->As<TZdroje>() : nullptr;
}

TZdroje* TZdrojeMN::EntryToRecord(std::string_view folder) {
  TZdroje* entry = EntryFor(folder);
  if (!entry && GetCount() < kMaxEntries) {
    // Named by a number no entry has, so that each keeps a name of its own.
    int n = GetCount() + 1;
    while (FindElementByName(KeyName(std::to_string(n)))) ++n;
    SetNovyPrvekVzdy(std::to_string(n));
    entry = GetAktualniPrvek() ? GetAktualniPrvek()->As<TZdroje>() : nullptr;
  }
  if (!entry) {
    // The least recently used: the smallest time, the first of equals.
    for (int32_t i = 0; i < GetCount(); ++i) {
      TZdroje* e = EntryAt(i);
      if (e && (!entry || e->MDateTime < entry->MDateTime)) entry = e;
    }
  }
  if (!entry) return nullptr;
  SetAktualniPrvek(entry);
  entry->ZDROJ_ADR = std::string(folder);
  return entry;
}

void TZdrojeMN::KeepNewest() {
  while (GetCount() > kMaxEntries) {
    int32_t oldest = -1;
    for (int32_t i = 0; i < GetCount(); ++i) {
      TZdroje* e = EntryAt(i);
      if (!e) {
        oldest = i;
        break;
      }
      if (oldest < 0 || e->MDateTime < EntryAt(oldest)->MDateTime) oldest = i;
    }
    FreeElementAt(oldest);
  }
}

std::string RecentSourcesFile() { return InventoryProgramFolder() + "ZdrojeAdr.Fnr"; }

TZdrojeMN* LoadRecentSources(const std::string& file) {
  TOwnerEntity* root = LoadOwnerEntityFile(file, false);
  if (root) {
    if (TZdrojeMN* sources = root->As<TZdrojeMN>()) {
      sources->KeepNewest();
      return sources;
    }
    Report("Soubor \"" + file + "\" neobsahuje seznam posledních zdrojů dat.");
    root->Free();
  }
  return new TZdrojeMN();
}

bool SaveRecentSources(TZdrojeMN* sources, const std::string& file) {
  return sources && SaveOwnerEntityFile(sources, file, 0);
}

void RegisterRecentSourcesModule() {
  // The object-file loader makes the entries by class name.
  for (const ElementClass* c : {&TZdroje::StaticClass(), &TZdrojeMN::StaticClass()})
    if (!FindElementClass(c->Name)) RegisterElementClass(*c);
}

}  // namespace sulka
