#include "forestdata/inventory/kev98/reader.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/classinfo.h"
#include "core/elements/propertytext.h"
#include "forestdata/codelists/base/lesniprvek.h"
#include "forestdata/codelists/base/propertydesc.h"
#include "forestdata/codelists/tables/skupinydrevin.h"
#include "forestdata/codelists/util/routines.h"
#include "forestdata/inventory/kev98/datamodule.h"
#include "forestdata/inventory/kev98/fieldmaps.h"
#include "forestdata/inventory/kev98/mapcolumns.h"
#include "forestdata/inventory/kev98/storedrows.h"
#include <fmt/format.h>
#include "forestdata/records/model/records.h"
#include "forestdata/records/model/switches.h"
#include "platform/ui.h"
#include "tables/errors.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka {
namespace {

// Columns whose property carries another name. Everything else is read
// into the property of the column's own name.
std::string_view MappedName(std::string_view column) {
  static const std::unordered_map<std::string, std::string_view> kNames = {
      {"ZAKM_ET", "ZAKM"},          {"DR_ZAS_CELK", "DR_ZAS_CEL"}, {"ZVL_STATUS", "ZVL_STATUT"},
      {"PUV_DAT", "PUVOD_DAT"},     {"ODD", "ODD"},
  };
  auto it = kNames.find(UpperCase(column));
  return it == kNames.end() ? column : it->second;
}

bool EndsWithBr(std::string_view name) {
  return name.size() > 3 && UpperCase(name.substr(name.size() - 3)) == "_BR";
}

bool IsIdentityColumn(std::string_view upper) { return upper == "ID" || upper == "VAZBA"; }

std::string TextOf(Table& t, std::string_view column) {
  Field* f = t.FindField(column);
  return f ? TrimSpaces(f->AsString()) : std::string();
}

int64_t IntOf(Table& t, std::string_view column) {
  Field* f = t.FindField(column);
  return f && !f->IsNull() ? f->AsInteger() : 0;
}

void Tell(const std::string& text) { Report(text, MsgKind::Information); }

// The column's text as stored, blanks kept.
std::string RawText(Table& t, std::string_view column) {
  sulka::Field* f = t.FindField(column);
  return f ? f->AsString() : std::string();
}

std::string Ids(Table& t) {
  return "vazba=" + std::to_string(IntOf(t, "VAZBA")) + "  id=" + std::to_string(IntOf(t, "ID"));
}

// The columns the reader handles itself on a species row.
bool SpeciesOwnColumn(std::string_view upper) {
  return upper == "DR_ZAS_CELK" || upper == "DR_ZAS_HA" || upper == "STAV_ZPRAC";
}


// The value of a column as the property's text, converted as the map says.
std::string ReadValue(KevConv conv, sulka::Field& f) {
  switch (conv) {
    case KevConv::Integer:
      return std::to_string(f.IsNull() ? 0 : f.AsInteger());
    case KevConv::Real:
      return fmt::to_string(f.IsNull() ? 0.0 : f.AsFloat());
    case KevConv::RealRounded: {
      // The same correctly rounded digits as "{:.6f}" gives, without the
      // format string's general machinery (every area and share read).
      char text[400];
      const auto end = std::to_chars(text, text + sizeof text, f.IsNull() ? 0.0 : f.AsFloat(),
                                     std::chars_format::fixed, 6);
      return std::string(text, end.ptr);
    }
    case KevConv::PuvDat:
      return KevReadPuvDat(TrimSpaces(f.AsString()));
    case KevConv::TwoDigitYear:
      return std::to_string(KevReadSurveyYear(static_cast<int32_t>(f.IsNull() ? 0 : f.AsInteger())));
    case KevConv::TerTyp:
      return KevReadTerTyp(f.AsString());
    case KevConv::DigitsToInt:
      return std::to_string(DigitsToInt(f.AsString()));
    default:
      return KevConvertText(conv, f.AsString());
  }
}

bool LayoutApplies(KevStoreyLayout layout, bool oldStorey) {
  return layout == KevStoreyLayout::Both || (layout == KevStoreyLayout::Old) == oldStorey;
}

bool EditionApplies(KevEdition e, const TOvr98& dm) {
  KevEditions ed;
  ed.NationalPark = dm.Nastaveni.VerzeProNarodniPark;
  ed.CeskeSvycarsko = dm.Nastaveni.VerzeProCeskeSvycarsko;
  return ed.Has(e);
}

// The stand's organisation levels: the position in the collection carries
// the level, so a first level of 0 is kept in front of a second one.
void ReadOrgLevels(TPorost& stand, Table& table) {
  const int64_t levels[] = {IntOf(table, "ORG_UROVEN1"), IntOf(table, "ORG_UROVEN2"), IntOf(table, "ORG_UROVEN3")};
  TOrg_UrovenMN* list = stand.GetOrg_UrovenMN();
  for (int i = 0; i < 3; ++i) {
    const bool wanted = i == 0 ? levels[0] > 0 || levels[1] > 0 : levels[i] > 0;
    if (!wanted) continue;
    const std::string text = std::to_string(levels[i]);
    list->SetNovyPrvek(text);
    if (TOrg_Uroven* level = list->GetAktualni()) {
      level->ORG_UROVEN = static_cast<int32_t>(levels[i]);
      level->Puvodni_oznaceni = text;
    }
  }
}

// The stored forest office, bypassing the accessors; an office code from
// before the municipalities (100000 to 199999) beside a six-digit cadastral
// code becomes that area's municipality. Without code lists to look in, the
// stored code stays.
void ReadForestOffice(TLesniPlosnyPrvek& area, Table& table, sulka::Field& f) {
  area.LLES_URAD = static_cast<int32_t>(f.AsInteger());
  const int64_t ku = table.FindField("KU_KOD") ? IntOf(table, "KU_KOD") : 0;
  if (area.LLES_URAD > 99999 && area.LLES_URAD < 200000 && ku > 99999 && ku <= 999999)
    area.SetNactiORPzKU6(std::to_string(ku));
}


// The values of the table's current row, taken once per record: asked
// field by field, every value of the row finds the row again, and a record
// reads dozens of columns and colours.
class RowValues {
 public:
  explicit RowValues(const Table& table) : table_(table), values_(table.CurrentValues()) {}

  // As the field's IsNull.
  bool IsNull(const sulka::Field& f) const { return sulka::IsNull(Of(f)); }
  // As the field's AsInteger; a value that is no number is converted by
  // the field.
  int64_t AsInteger(const sulka::Field& f) const {
    const TableValue& v = Of(f);
    if (auto* i = std::get_if<int64_t>(&v)) return *i;
    if (auto* d = std::get_if<double>(&v)) return RoundHalfEven(*d);
    return f.AsInteger();
  }

 private:
  const TableValue& Of(const sulka::Field& f) const {
    const size_t i = size_t(f.Index());
    if (values_ && f.Owner() == &table_ && i < values_->size()) return (*values_)[i];
    return f.Value();
  }
  const Table& table_;
  const std::vector<TableValue>* values_;
};


}  // namespace

void NactiMapou_DB98(TObecnyLesniPrvek& record, Table& table, std::string_view mapName, TOvr98& dm, bool bezBarev) {
  const KevFieldMap* map = FindKevFieldMap(mapName);
  if (!map) {
    NactiRadek_DB98(record, table, bezBarev);
    return;
  }
  // Inside a compartment its look-ups answer; a record read alone looks its
  // columns up itself.
  KevCompartmentColumns* const compartment = KevCompartmentColumns::Current();
  KevMapColumns ownColumns;
  std::vector<const PropInfo*> ownProps;
  if (!compartment) {
    LookUpKevMapColumns(*map, table, ownColumns);
    LookUpKevMapProps(*map, record.ClassType(), ownProps);
  }
  const KevMapColumns& columns = compartment ? compartment->Of(*map, table) : ownColumns;
  const std::vector<const PropInfo*>& props = compartment ? compartment->Props(*map, record.ClassType()) : ownProps;
  // Reading moves no cursor and changes no row.
  const RowValues row(table);
  for (size_t ei = 0; ei < map->Entries.size(); ++ei) {
    const KevFieldEntry& e = map->Entries[ei];
    sulka::Field* const column = columns.Entries[ei];
    if (e.Special == KevSpecial::StoredArea) {
      // The area goes behind Plocha as stored: the accessor would drop an
      // area the user made almost nil.
      sulka::Field* f = column;
      auto* area = record.As<TLesniPlosnyPrvek>();
      if (f && area) area->Plocha = f->IsNull() ? 0.0 : f->AsFloat();
      continue;
    }
    if (e.Special == KevSpecial::OrgLevel) {
      // The three columns are read together, at the first of them.
      if (auto* stand = record.As<TPorost>(); stand && e.Index == 1) ReadOrgLevels(*stand, table);
      continue;
    }
    if (e.Special == KevSpecial::ForestOffice) {
      if (sulka::Field* f = column; f && !f->IsNull())
        if (auto* area = record.As<TLesniPlosnyPrvek>()) ReadForestOffice(*area, table, *f);
      continue;
    }
    if (e.Special == KevSpecial::Categories) {
      auto* land = record.As<TJinyPozemek>();
      if (column && land && !row.IsNull(*column))
        land->GetKategorie1MN()->SetNovaKategorieVcetnePrekryvu(TrimSpaces(column->AsString()));
      continue;
    }
    if (e.Special == KevSpecial::ProposalFlag) {
      sulka::Field* f = column;
      auto* sp = record.As<TDrevina>();
      if (!f || !sp) continue;
      const bool marks = KevProposalAreaMarks(f->IsNull() ? 0.0 : f->AsFloat());
      (e.Property == "JedinaProTO_P" ? sp->JedinaProTO_P : sp->JedinaProTV_P) = marks;
      continue;
    }
    if (e.Read == KevConv::None || e.Special != KevSpecial::None || e.Property.empty()) continue;
    if (!LayoutApplies(e.Storey, dm.StaraEtaz) || !EditionApplies(e.Edition, dm)) continue;
    sulka::Field* f = column;
    if (!f) {
      // A storey without its stocking column is read on; ReadStorey tells.
      if (e.ReadWhenPresent || e.ReadGuard > 0 || UpperCase(e.Column) == "ZAKM_ET") continue;
      if (!map->ReadFailure.empty()) {
        Tell(map->ReadFailure + GetPropTextByName(&record, "CeleOznaceni"));
        break;
      }
      // A column the row cannot be read without: the engine's error.
      table.FieldByName(e.Column);
      continue;
    }
    // Whole numbers go into the property as numbers: the same value as
    // their decimal text gives, without making it and reading it back.
    switch (e.Read) {
      case KevConv::Integer: SetPropInt(&record, props[ei], row.IsNull(*f) ? 0 : row.AsInteger(*f)); break;
      case KevConv::TwoDigitYear:
        SetPropInt(&record, props[ei], KevReadSurveyYear(static_cast<int32_t>(row.IsNull(*f) ? 0 : row.AsInteger(*f))));
        break;
      case KevConv::DigitsToInt: SetPropInt(&record, props[ei], DigitsToInt(f->AsString())); break;
      default: SetPropText(&record, props[ei], ReadValue(e.Read, *f));
    }
  }
  auto readColours = [&] {
    record.EnsureVlastnostiMN();
    // The record's colour list, found once for all its colours.
    TVlastnostiMN* list = nullptr;
    bool listFound = false;
    if (columns.ColourHints.size() != map->Colours.size()) columns.ColourHints.resize(map->Colours.size());
    for (size_t ci = 0; ci < map->Colours.size(); ++ci) {
      const KevColourPair& c = map->Colours[ci];
      if (c.Properties.empty() || !LayoutApplies(c.Storey, dm.StaraEtaz) || !EditionApplies(c.Edition, dm)) continue;
      sulka::Field* f = columns.Colours[ci];
      if (!f || row.IsNull(*f)) continue;
      const TColor colour = CisloToBarva(static_cast<int32_t>(row.AsInteger(*f)));
      if (!listFound) {
        list = record.GetVlastnostiMN();
        listFound = true;
      }
      std::vector<TVlastnostiMN::PlaceHint>& hints = columns.ColourHints[ci];
      if (hints.size() != c.Properties.size()) hints.resize(c.Properties.size());
      for (size_t k = 0; k < c.Properties.size(); ++k)
        if (TElement* e = list ? list->FindVlastnost(c.Properties[k], hints[k]) : nullptr)
          if (auto* field = e->As<TVlastnosti>()) field->UklBarva = colour;
    }
  };
  if (!bezBarev) {
    if (map->ColourReadFailure.empty()) {
      readColours();
    } else {
      try {
        readColours();
      } catch (const std::exception&) {
        Tell(map->ColourReadFailure + GetPropTextByName(&record, "CeleOznaceni"));
      }
    }
  }
  if (columns.Id) record.RId = static_cast<int32_t>(row.IsNull(*columns.Id) ? 0 : row.AsInteger(*columns.Id));
  if (columns.Vazba)
    record.Vazba = static_cast<int32_t>(row.IsNull(*columns.Vazba) ? 0 : row.AsInteger(*columns.Vazba));
  // The row goes with the record for its writer; the site columns are in
  // the row of the record's own table, and the storey's thinning and
  // felling values are written into its species' rows.
  if (dm.KeepSourceRows && map->Kind != KevMapKind::SiteProtection && map->Kind != KevMapKind::StoreyThinning &&
      map->Kind != KevMapKind::StoreyRegeneration)
    KeepReadRow(record, map->Name, table);
}


int32_t RokZeDvouCislic(int32_t value) { return KevReadSurveyYear(value); }

int32_t ObjemZeStavu(int32_t volume, int32_t stav, const std::string& drZkr) {
  if (stav == 0) return volume;
  return ZasobaSKurou(volume, drZkr);
}

void NactiRadek_DB98(TObecnyLesniPrvek& record, Table& table, bool bezBarev) {
  if (!bezBarev) record.EnsureVlastnostiMN();
  const ElementClass& cls = record.ClassType();
  const bool skipSpecies = record.Is<TDrevina>();
  const int n = table.FieldCount();
  for (int i = 0; i < n; ++i) {
    Field& f = table.FieldAt(i);
    const std::string& name = f.FieldName();
    const std::string upper = UpperCase(name);
    if (IsIdentityColumn(upper) || (skipSpecies && SpeciesOwnColumn(upper))) continue;
    if (EndsWithBr(name)) {
      if (bezBarev || f.IsNull()) continue;
      std::string_view data = std::string_view(name).substr(0, name.size() - 3);
      const PropInfo* p = cls.FindProp(MappedName(data));
      if (p) record.SetBarvaVlastnosti(p->Name, CisloToBarva(static_cast<int32_t>(f.AsInteger())));
      continue;
    }
    if (f.IsNull()) continue;
    const PropInfo* p = cls.FindProp(MappedName(name));
    if (!p) continue;
    SetPropText(&record, p, TrimSpaces(f.AsString()));
  }
  record.RId = static_cast<int32_t>(IntOf(table, "ID"));
  record.Vazba = static_cast<int32_t>(IntOf(table, "VAZBA"));
}

std::string SpojRadkyPoznamkySkupiny(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += kOddelovacRadkuPoznamkySkupiny;
    text += lines[i];
  }
  return text;
}

std::vector<std::string> RadkyPoznamkySkupiny(std::string_view pskText) {
  std::vector<std::string> lines;
  if (pskText.empty()) return lines;
  size_t start = 0;
  for (;;) {
    const size_t end = pskText.find(kOddelovacRadkuPoznamkySkupiny, start);
    lines.emplace_back(pskText.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + kOddelovacRadkuPoznamkySkupiny.size();
  }
  return lines;
}

void NactiLHC_DB98(TLHC& lhc, TOvr98& dm) {
  Table& t = *dm.TB_LHC;
  NactiMapou_DB98(lhc, t, "LHC.DB", dm, true);
  lhc.Puvodni_oznaceni = RawText(t, "LHC_KOD");
  lhc.LHO = t.FindField("LHO") ? TextOf(t, "LHO") : std::string("N");
  if (lhc.LHO.empty() && !t.FindField("LHO")) lhc.LHO = "N";
  const std::string puv = TextOf(t, "Puv_Dat");
  lhc.PUVOD_DAT = puv.empty() || puv == "0" ? std::string("KEV 98") : puv;
  if (dm.KeepSourceRows) NoteDerivedValues(lhc);
}

namespace {

void ReadNotes(TPorost& stand, TOvr98& dm, bool bezBarev) {
  Table* t = dm.TB_POR_POZN;
  if (!t || !t->Active()) return;
  t->First();
  if (!bezBarev && !t->Eof() && t->FindField("Poznamka_br")) {
    stand.EnsureVlastnostiMN();
    stand.SetBarvaVlastnosti("POR_TEXT_Vse", CisloToBarva(static_cast<int32_t>(IntOf(*t, "Poznamka_br"))));
  }
  for (; !t->Eof(); t->Next()) {
    stand.POR_TEXT.push_back(TrimSpaces(RawText(*t, "POZNAMKA")));
    if (dm.KeepSourceRows) KeepReadNoteRow(stand, *t);
  }
}

// The group's note: one line per PS_POZN.DB row the link shows, in line
// order (the rows' IDs, whatever order the file keeps them in), the colour
// from the first line's row.
void ReadGroupNotes(TPorostniSkupina& group, TOvr98& dm, bool bezBarev) {
  Table* t = dm.TB_PS_POZN;
  if (!t || !t->Active()) return;
  struct Line {
    int64_t id;
    std::string text;
    int32_t colour;
  };
  std::vector<Line> lines;
  const bool colours = !bezBarev && t->FindField("Poznamka_br");
  for (t->First(); !t->Eof(); t->Next()) {
    lines.push_back({IntOf(*t, "ID"), TrimSpaces(RawText(*t, "POZNAMKA")),
                     colours ? static_cast<int32_t>(IntOf(*t, "Poznamka_br")) : 0});
    if (dm.KeepSourceRows) KeepReadNoteRow(group, *t);
  }
  std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.id < b.id; });
  if (group.ZdrojoveRadky)
    std::stable_sort(group.ZdrojoveRadky->NoteLines.begin(), group.ZdrojoveRadky->NoteLines.end(),
                     [](const auto& a, const auto& b) { return a.Id() < b.Id(); });
  if (colours && !lines.empty()) {
    group.EnsureVlastnostiMN();
    group.SetBarvaVlastnosti("PSK_TEXT", CisloToBarva(lines.front().colour));
  }
  std::vector<std::string> texts;
  for (Line& l : lines) texts.push_back(std::move(l.text));
  group.PSK_TEXT = SpojRadkyPoznamkySkupiny(texts);
}

void ReadCategories(TPorost& stand, TOvr98& dm) {
  Table* t = dm.TB_PREKRYV1;
  if (!t || !t->Active()) return;
  for (t->First(); !t->Eof(); t->Next()) {
    const std::string code = TextOf(*t, "KTG_Str");
    TKategorie1MN* list = stand.GetKategorie1MN();
    list->SetNovyPrvek(code);
    auto* k = dynamic_cast<TObecnyLesniPrvek*>(list->GetAktualniPrvek());
    if (!k) {
      Tell(stand.GetCeleOznaceni() + code + " vyskytuje se duplicitní označení kategorie v překryvu." + Ids(*t));
      continue;
    }
    NactiMapou_DB98(*k, *t, "PREKRYV.DB", dm, true);
    k->Puvodni_oznaceni = RawText(*t, "KTG_Str");
  }
}

void ReadNonStocked(TPorost& stand, TOvr98& dm, bool bezBarev) {
  if (Table* t = dm.Tb_BZL; t && t->Active()) {
    for (t->First(); !t->Eof(); t->Next()) {
      const std::string bzl = TextOf(*t, "BZL");
      if (IntOf(*t, "BZL") == 0) {
        Tell(stand.GetCeleOznaceni() + " vyskytuje se chybné označení bezlesi.");
        continue;
      }
      TBezlesiMN* list = stand.GetBezlesiMN();
      list->SetNovyPrvek(bzl);
      for (char c = 'a'; !list->GetAktualniPrvek() && c <= 'z'; ++c) list->SetNovyPrvek(bzl + c);
      auto* b = dynamic_cast<TObecnyLesniPrvek*>(list->GetAktualniPrvek());
      if (!b) continue;
      NactiMapou_DB98(*b, *t, "BEZLESI.DB", dm, bezBarev);
      NactiMapou_DB98(*b, *t, "site and protection", dm, bezBarev);
      b->Puvodni_oznaceni = RawText(*t, "BZL");
    }
  }
  if (Table* t = dm.Tb_jine; t && t->Active()) {
    for (t->First(); !t->Eof(); t->Next()) {
      stand.GetJinyPozemekMN()->SetNovyPrvekVzdy(TextOf(*t, "JP"));
      auto* j = dynamic_cast<TObecnyLesniPrvek*>(stand.GetJinyPozemekMN()->GetAktualniPrvek());
      NactiMapou_DB98(*j, *t, "JINE_POZ.DB", dm, bezBarev);
      NactiMapou_DB98(*j, *t, "site and protection", dm, bezBarev);
      j->Puvodni_oznaceni = RawText(*t, "JP");
    }
  }
  if (Table* t = dm.Tb_OST; t && t->Active()) {
    for (t->First(); !t->Eof(); t->Next()) {
      stand.GetOstatniMN()->SetNovyPrvekVzdy(TextOf(*t, "OST"));
      auto* o = dynamic_cast<TObecnyLesniPrvek*>(stand.GetOstatniMN()->GetAktualniPrvek());
      NactiMapou_DB98(*o, *t, "OST_POZ.DB", dm, bezBarev);
      NactiMapou_DB98(*o, *t, "site and protection", dm, bezBarev);
      o->Puvodni_oznaceni = RawText(*t, "OST");
    }
  }
}

void ReadAfforestation(TEtaz& storey, TOvr98& dm, bool bezBarev) {
  Table* t = dm.TB_ZAL;
  if (!t || !t->Active()) return;
  for (t->First(); !t->Eof(); t->Next()) {
    const std::string code = TextOf(*t, "N_Zkratka_Dreviny");
    TZalesneniMN* list = storey.GetZalesneniMN();
    list->SetNovyPrvek(code);
    auto* z = dynamic_cast<TObecnyLesniPrvek*>(list->GetAktualniPrvek());
    if (!z) {
      Tell(storey.GetCeleOznaceni() + code + " vyskytuje se duplicitní drevina k zalesnění. " + Ids(*t));
      continue;
    }
    NactiMapou_DB98(*z, *t, "NAVRH.DB/afforestation", dm, bezBarev);
    // An afforestation is known by its kind, not by its species.
    z->Puvodni_oznaceni = RawText(*t, "N_Druh_vykonu");
  }
}

void ReadStatuses(TPorost& stand, TOvr98& dm, bool bezBarev) {
  Table* t = dm.Tb_ZvlSt;
  if (!t || !t->Active()) return;
  TZvlStMN* list = stand.GetZvlStMN();
  for (t->First(); !t->Eof(); t->Next()) {
    const std::string code = TextOf(*t, "ZVL_STATUT");
    list->SetNovyPrvek(code);
    if (!list->GetAktualniPrvek()) {
      list->SetJmenoAktualnihoPrvku(code);
      auto* found = dynamic_cast<TZvlSt*>(list->GetAktualniPrvek());
      if (!found) continue;
      if (!found->GetBylNoveVytvoren() && found->RId != 0) {
        Tell(stand.GetCeleOznaceni() + " vyskytuje se duplicitní označení násobného zvl. statutu \"" + code +
             "\" " + Ids(*t));
        continue;
      }
    }
    auto* status = dynamic_cast<TZvlSt*>(list->GetAktualniPrvek());
    if (!status) continue;
    NactiMapou_DB98(*status, *t, "ZvlSt.DB", dm, bezBarev);
    status->Puvodni_oznaceni = RawText(*t, "ZVL_STATUT");
  }
  // The stand's own status without a row of its own stays as it is: it is
  // the stand's record, and a row of another code never takes its place.
  list->SortByCisloZvlSt();
}

// Positions the view on its k-th row of the species code; false when the
// view has fewer.
bool FindProposalRow(Table& view, const std::string& code, int k) {
  int seen = 0;
  for (view.First(); !view.Eof(); view.Next())
    if (TextOf(view, "N_Zkratka_Dreviny") == code && ++seen == k) return true;
  return false;
}

// A proposal row's values of the species; its identity stays the species
// row's.
void ReadSpeciesRow(TDrevina& sp, Table& view, std::string_view map, TOvr98& dm) {
  const int32_t rid = sp.RId, vazba = sp.Vazba;
  NactiMapou_DB98(sp, view, map, dm, true);
  sp.RId = rid;
  sp.Vazba = vazba;
}

// The species' thinning and regeneration-felling values from the rows of
// the storey's proposal views that belong to it.
// k: the position of the species row among the storey's rows of its code,
// counted from 1 while the rows are walked (moving the species table back
// and forth would rebuild the damage rows' link each time).
void ReadSpeciesProposals(TDrevina& sp, TOvr98& dm, const std::string& code, int k) {
  ObjemyBezKuryGuard plain(false);
  Table* tv = dm.TB_NAVRH;
  if (tv && tv->Active() && !tv->IsEmpty() && FindProposalRow(*tv, code, k)) {
    ReadSpeciesRow(sp, *tv, "NAVRH.DB/species thinning", dm);
    const int32_t stav = DigitsToInt(TextOf(*tv, "STAV_ZPRAC"));
    SetPropTextByName(&sp, "DR_TV", std::to_string(ObjemZeStavu(static_cast<int32_t>(IntOf(*tv, "N_Objem")), stav, code)));
    SetPropTextByName(&sp, "N_ObjemHaTV",
                      std::to_string(ObjemZeStavu(static_cast<int32_t>(IntOf(*tv, "N_ObjemHa")), stav, code)));
    sp.TV_STAV_ZPRAC = TextOf(*tv, "STAV_ZPRAC");
  } else {
    SetPropTextByName(&sp, "DR_TV", "0");
    SetPropTextByName(&sp, "N_ObjemHaTV", "0");
    sp.N_ProcentoTV = 0;
    sp.ZpZadTV.clear();
    sp.TV_STAV_ZPRAC.clear();
  }
  Table* to = dm.TB_TEZOB;
  if (to && to->Active() && !to->IsEmpty() && FindProposalRow(*to, code, k)) {
    ReadSpeciesRow(sp, *to, "NAVRH.DB/species regeneration", dm);
    const int32_t stav = DigitsToInt(TextOf(*to, "STAV_ZPRAC"));
    SetPropTextByName(&sp, "DR_TO", std::to_string(ObjemZeStavu(static_cast<int32_t>(IntOf(*to, "N_Objem")), stav, code)));
    sp.TO_STAV_ZPRAC = TextOf(*to, "STAV_ZPRAC");
  } else {
    if (to && to->Active() && !to->IsEmpty())
      Tell(sp.GetCeleOznaceni() + " chybí v TO dřevina. Zruš TO a navrhni jej znovu.");
    SetPropTextByName(&sp, "DR_TO", "0");
    sp.DR_TVYB = 0;
    sp.ZpZadTO.clear();
    sp.TO_STAV_ZPRAC.clear();
    sp.JedinaProTO_P = false;
  }
}

// The storey's own values from the first row of its cleaning, thinning and
// regeneration-felling views.
void ReadStoreyProposals(TEtaz& storey, TOvr98& dm, bool bezBarev) {
  const std::pair<Table*, std::string_view> views[] = {
      {dm.TB_Pror, "NAVRH.DB/cleaning"}, {dm.TB_NAVRH, "NAVRH.DB/thinning"}, {dm.TB_TEZOB, "NAVRH.DB/regeneration"}};
  for (const auto& [view, map] : views) {
    if (!view || !view->Active() || view->IsEmpty()) continue;
    view->First();
    const int32_t rid = storey.RId, vazba = storey.Vazba;
    NactiMapou_DB98(storey, *view, map, dm, bezBarev);
    storey.RId = rid;
    storey.Vazba = vazba;
    // The storey's area sits in the row of the drevina marked to carry it,
    // which need not be the first: a first row without it would lose it.
    double* area = view == dm.TB_NAVRH ? &storey.TV_P : view == dm.TB_TEZOB ? &storey.TO_P : nullptr;
    if (!area || KevProposalAreaMarks(*area)) continue;
    for (view->Next(); !view->Eof(); view->Next()) {
      sulka::Field* f = view->FindField("N_Plocha");
      if (f && !f->IsNull() && KevProposalAreaMarks(f->AsFloat())) {
        *area = RoundTo6Decimals(f->AsFloat());
        break;
      }
    }
  }
}

void ReadSpecies(TEtaz& storey, TOvr98& dm, bool bezBarev) {
  Table& t = *dm.TB_DR;
  TDrevinaMN* list = storey.GetDrevinaMN();
  std::unordered_map<std::string, int> occurrence;
  for (t.First(); !t.Eof(); t.Next()) {
    const std::string code = TextOf(t, "DR_ZKR");
    const int k = ++occurrence[code];
    const int64_t sous = IntOf(t, "PROC_SOUS");
    // The species of this code already read: a living one and a row of
    // dead standing trees (PROC_SOUS 100) are two species of one code.
    TDrevina* same = nullptr;
    const int read = list->GetPocetPrvku();  // counts the list's children: once per row
    for (int i = 0; i < read; ++i) {
      auto* d = dynamic_cast<TDrevina*>(list->GetElement(i));
      if (d && TrimSpaces(d->GetDR_ZKR()) == code && (d->PROC_SOUS == 100) == (sous == 100)) same = d;
    }
    if (same) {
      // A second row of a species already read is a duplicate: the first
      // row's values stay and the row is told, as any other duplicate is.
      Tell(storey.GetCeleOznaceni() + code + " vyskytuje se duplicitní drevina. " + Ids(t));
      continue;
    }
    list->SetNovyPrvekVzdy(code);
    auto* sp = dynamic_cast<TDrevina*>(list->GetAktualniPrvek());
    if (!sp) continue;
    {
      ObjemyBezKuryGuard plain(false);
      NactiMapou_DB98(*sp, t, "DREVINA.DB", dm, bezBarev);
      sp->Puvodni_oznaceni = RawText(t, "DR_ZKR");
      ReadSpeciesProposals(*sp, dm, code, k);
      const int32_t stav = DigitsToInt(TextOf(t, "STAV_ZPRAC"));
      SetPropTextByName(sp, "DR_ZAS_CEL",
                        std::to_string(ObjemZeStavu(static_cast<int32_t>(IntOf(t, "DR_ZAS_CELK")), stav, code)));
      SetPropTextByName(sp, "DR_ZAS_HA",
                        std::to_string(ObjemZeStavu(static_cast<int32_t>(IntOf(t, "DR_ZAS_HA")), stav, code)));
    }
    if (dm.Tb_Poskoz && dm.Tb_Poskoz->Active()) {
      Table& p = *dm.Tb_Poskoz;
      for (p.First(); !p.Eof(); p.Next()) {
        if (IntOf(p, "Druh_poskozeni") == 0 && IntOf(p, "Stupen_poskozeni") == 0) continue;
        const std::string druh = TextOf(p, "Druh_Poskozeni");
        TPoskozeniMN* dl = sp->GetPoskozeniMN();
        dl->SetNovyPrvek(druh);
        if (!dl->GetAktualniPrvek()) {
          Tell(sp->GetCeleOznaceni() + druh + " vyskytuje se duplicitní označení poškození. " + Ids(p));
          continue;
        }
        auto* d = dynamic_cast<TObecnyLesniPrvek*>(dl->GetAktualniPrvek());
        NactiMapou_DB98(*d, p, "POSKOZ.DB", dm, bezBarev);
        d->RId = 0;
        // A damage row has no key of its own: its kind designates it, and a
        // row read is never one the program made.
        d->Puvodni_oznaceni = std::to_string(IntOf(p, "Druh_poskozeni"));
      }
    }
  }
  if (list->GetPocetPrvku() > 0) list->SetAktualniPrvek(list->GetElement(0));
}

// The status the stand row's own ZVL_STATUS made is the stand's: a stand
// holding more than that one already is told.
void MarkStandStatus(TPorost& stand) {
  const std::vector<TZvlSt*> statuses = [&] {
    std::vector<TZvlSt*> out;
    TZvlStMN* list = stand.GetZvlStMN();
    for (int i = 0; list && i < list->GetCount(); ++i)
      if (auto* s = dynamic_cast<TZvlSt*>(list->GetElement(i))) out.push_back(s);
    return out;
  }();
  if (statuses.size() == 1) statuses.front()->Z_Porostu = true;
  else if (statuses.size() > 1) Tell(" V porostu " + stand.GetCeleOznaceni() + " už jsou zvláštní statuty.");
}

void ReadStorey(TEtaz& storey, TOvr98& dm, bool bezBarev) {
  Table& t = *dm.TB_ETAZ;
  if (!dm.StaraEtaz && !t.FindField("PODIL_ET") && dm.StaraEtazPovolena) dm.StaraEtaz = true;
  NactiMapou_DB98(storey, t, "ETAZ.DB", dm, bezBarev);
  ReadStoreyProposals(storey, dm, bezBarev);
  if (dm.StaraEtaz) {
    storey.ZAKM = static_cast<int32_t>(IntOf(t, "ZAKM"));
  } else if (!t.FindField("ZAKM_ET")) {
    // Data without the stocking column are still read; the user learns
    // which column is missing instead of losing the program.
    Tell("V tabulce ETAZ chybí kolonka ZAKM_ET; zakmenění etáže " + storey.GetCeleOznaceni() +
         " není načteno.");
  }
  if (t.FindField("Rok_zjisteni_zasoby"))
    storey.Rok_zjisteni_zasoby = RokZeDvouCislic(static_cast<int32_t>(IntOf(t, "Rok_zjisteni_zasoby")));
}

}  // namespace

void NactiOddeleni_DB98(TOddeleni*& out, TOvr98& dm, bool bezBarev) {
  KevCompartmentColumnsScope columns;
  auto* odd = new TOddeleni();
  out = odd;
  NactiMapou_DB98(*odd, *dm.TB_ODD, "ODDELENI.DB", dm, bezBarev);
  if (odd->GetODD() == 0) odd->SetODD(static_cast<int32_t>(IntOf(*dm.TB_ODD, "ODD")));
  // Read outside the unit, the compartment takes the name the unit's
  // collection gives its elements ("ODD 1"): a collection taking it in keeps
  // that name, finds it by its number, and its stands are designated by it.
  odd->SetName("ODD " + std::to_string(odd->GetODD()));
  odd->Puvodni_oznaceni = RawText(*dm.TB_ODD, "ODD");
  Table& dl = *dm.TB_DL;
  for (dl.First(); !dl.Eof(); dl.Next()) {
    TDilecMN* dils = odd->GetDilecMN();
    dils->SetNovyPrvekVzdy(TextOf(dl, "DIL"));
    auto* dil = dynamic_cast<TDilec*>(dils->GetAktualniPrvek());
    NactiMapou_DB98(*dil, dl, "DILEC.DB", dm, bezBarev);
    dil->Puvodni_oznaceni = RawText(dl, "DIL");
    Table& pt = *dm.TB_Porost;
    for (pt.First(); !pt.Eof(); pt.Next()) {
      const std::string porKey = TextOf(pt, "POR");
      TPorostMN* pors = dil->GetPorostMN();
      pors->SetNovyPrvek(porKey);
      auto* por = dynamic_cast<TPorost*>(pors->GetAktualniPrvek());
      if (!por) {
        Tell(dil->GetCeleOznaceni() + porKey + " vyskytuje se duplicitní označení porostu." + Ids(pt));
        continue;
      }
      NactiMapou_DB98(*por, pt, "POROST.DB", dm, bezBarev);
      por->Puvodni_oznaceni = RawText(pt, "POR");
      MarkStandStatus(*por);
      ReadNotes(*por, dm, bezBarev);
      ReadCategories(*por, dm);
      ReadStatuses(*por, dm, bezBarev);
      ReadNonStocked(*por, dm, bezBarev);
      if (dm.TB_SK && dm.TB_SK->Active()) {
        Table& sk = *dm.TB_SK;
        for (sk.First(); !sk.Eof(); sk.Next()) {
          const std::string psk = TextOf(sk, "PSK");
          TPorostniSkupinaMN* groups = por->GetPorostniSkupinaMN();
          groups->SetNovyPrvek(psk);
          auto* g = dynamic_cast<TPorostniSkupina*>(groups->GetAktualniPrvek());
          if (!g) {
            Tell(por->GetCeleOznaceni() + psk + " vyskytuje se duplicitní označení porostní skupiny." + Ids(sk));
            continue;
          }
          NactiMapou_DB98(*g, sk, "PS.DB", dm, bezBarev);
          NactiMapou_DB98(*g, sk, "site and protection", dm, bezBarev);
          // The designation as the table holds it, blanks and all.
          g->Puvodni_oznaceni = RawText(sk, "PSK");
          ReadGroupNotes(*g, dm, bezBarev);
          Table& et = *dm.TB_ETAZ;
          for (et.First(); !et.Eof(); et.Next()) {
            // Moving to the storey has restricted the views already when
            // the module follows the storey table.
            if (!dm.ViewsFollowScrolling(et)) dm.OmezNavrhyNaEtaz();
            const std::string ek = TextOf(et, "Etaz");
            TEtazMN* storeys = g->GetEtazMN();
            storeys->SetNovyPrvek(ek);
            auto* e = dynamic_cast<TEtaz*>(storeys->GetAktualniPrvek());
            if (!e) {
              Tell(g->GetCeleOznaceni() + ek + " vyskytuje se duplicitní označení etáže." + Ids(et));
              continue;
            }
            ReadStorey(*e, dm, bezBarev);
            e->Puvodni_oznaceni = RawText(et, "Etaz");
            ReadAfforestation(*e, dm, bezBarev);
            ReadSpecies(*e, dm, bezBarev);
          }
        }
      }
    }
  }
  dl.First();
  dm.TB_Porost->First();
  odd->PrepareCurrentPath();
  odd->RemoveZeroMultiCodes();
  if (dm.KeepSourceRows) NoteDerivedValues(*odd);
  dm.TB_ODD->Next();
}

}  // namespace sulka
