#pragma once
// The recent sources: the last nine plan-data folders the source search
// dialog confirmed, each with the unit number and name read from the
// folder's unit table and the time it was chosen last. They live in the
// object file "ZdrojeAdr.Fnr" in the program folder, written without
// numbered backups.

#include <cstdint>
#include <string>
#include <string_view>

#include "forestdata/codelists/base/lesniprvek.h"

namespace sulka {

class TZdroje : public TObecnyLesniPrvek {
  SULKA_CLASS(TZdroje, TObecnyLesniPrvek)
 public:
  TZdroje() = default;

  int32_t LHC_KOD = 0;
  std::string LHC_NAZ;
  std::string ZDROJ_ADR;
  // Days since 30 December 1899, local time.
  double MDateTime = 0;

  // "d.m.yyyy h:mm:ss"; empty for a time never set.
  std::string GetSDateTime() const;
  // The least recently used entry has the largest value.
  double GetDateTimeJakoMinusFloat() const { return -MDateTime; }
};

class TZdrojeMN : public TLesniMnozina {
  SULKA_CLASS(TZdrojeMN, TLesniMnozina)
 public:
  TZdrojeMN();
  explicit TZdrojeMN(RawInit r);

  static constexpr int kMaxEntries = 9;

  int32_t Count() const { return GetPocetPrvku(); }
  // The entry at the index (from 0); nil outside the list.
  TZdroje* EntryAt(int32_t index) const;
  // The entry of a folder, compared trimmed and upper-cased (a-z); when
  // several match, the current one or else the last.
  TZdroje* EntryFor(std::string_view folder) const;
  // The entry a newly confirmed folder goes into: its own entry, else a
  // new one while there are fewer than nine, else the one used longest
  // ago (the first of equals). Its folder is set; the caller fills the rest.
  TZdroje* EntryToRecord(std::string_view folder);
  // Drops the entries used longest ago until at most nine are left.
  void KeepNewest();
};

// "ZdrojeAdr.Fnr" in the program folder.
std::string RecentSourcesFile();
// The recent sources of the file; an empty collection when the file is
// missing, and when it cannot be read or holds something else (reported).
TZdrojeMN* LoadRecentSources(const std::string& file);
// False after a reported failure; the file is then as it was.
bool SaveRecentSources(TZdrojeMN* sources, const std::string& file);

// A time as days since 30 December 1899 in "d.m.yyyy h:mm:ss".
std::string DateTimeText(double dateTime);

void RegisterRecentSourcesModule();

}  // namespace sulka
