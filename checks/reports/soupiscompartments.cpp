#include "checks/reports/soupiscompartments.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "checks/reports/soupisparcel.h"
#include "core/base/codepage.h"
#include "core/base/numtext.h"
#include "core/base/roundtodigit.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/attributes.h"
#include "core/files/objectstream.h"
#include "forestdata/codelists/util/workbook.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/parcels.h"
#include "geometry/spatial/pump.h"
#include "platform/ui.h"

namespace sulka {

namespace {

// A name from the models as a cell text. Names read from old files may
// still hold the bytes of code page 852 (or 1250): those are converted, so
// that the workbook gets the letters and well-formed text.
std::string ListText(const std::string& name) {
  if (IsValidUtf8(name)) return name;
  return CodePageToUtf8(name, DetectCzechCodePage(name) == kDetectedCp852 ? CodePage::Cp852 : CodePage::Win1250);
}

// A value as typing it into a cell gives it: a number when the whole text
// is one, else the text.
void SetTypedValue(TWorksheet& sheet, int32_t row, int col, const std::string& text) {
  if (text.empty()) return;
  double value = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  auto [end, ec] = std::from_chars(first, last, value);
  if (ec == std::errc() && end == last && std::isfinite(value)) {
    sheet.SetNumber(row, col, value);
  } else {
    sheet.SetText(row, col, text);
  }
}

// The first character of a name (a blank for none), whole in UTF-8.
std::string FirstCharOf(const std::string& name) {
  if (name.empty()) return " ";
  size_t pos = 0;
  Utf8Next(name, pos);
  return name.substr(0, pos);
}

void WriteExtraHeaders(TWorksheet& sheet, int32_t row, int col, const std::string& names) {
  for (const std::string& name : SplitCommaText(names)) sheet.SetText(row, col++, name);
}

// Writes one stand's parcels (of one stand group with ByPSK) at the
// sheet's row.
void WriteStandItems(TSoupisParcel& tool, TSoupisSheet& out, Tgis_Porost* stand, TStandItems& block,
                     ThrottledPump& pump) {
  std::vector<TStandParcelItem>& items = block.items;
  std::stable_sort(items.begin(), items.end(), [](const TStandParcelItem& a, const TStandParcelItem& b) {
    const int32_t ca = a.parcel->GetCislo(), cb = b.parcel->GetCislo();
    if (ca != cb) return ca < cb;
    return a.parcel->GetPARPOD() < b.parcel->GetPARPOD();
  });
  const std::vector<std::string> groupProps = SplitCommaText(tool.DynamicProps);
  const std::vector<std::string> partProps = SplitCommaText(tool.PARDynamicProps);
  TWorksheet& sheet = *out.sheet;
  Tgis_Dilec* dilec = stand->Get_Dilec();
  for (const TStandParcelItem& item : items) {
    const double hectares = item.area / 10000.0;
    if (tool.Tolerance > 0 && hectares < tool.Tolerance) continue;
    Tgis_Parcela* parcel = item.parcel;
    const int32_t r = out.row;
    sheet.SetNumber(r, 1, stand->OddeleniNumber());
    sheet.SetText(r, 2, FirstCharOf(dilec ? dilec->GetName() : std::string()));
    sheet.SetText(r, 3, stand->GetName());
    // A group name such as "12A1" or "0012" must stay the text it is: it
    // goes in as a text cell, not as a formula or a typed value.
    if (tool.ByPSK && block.group) sheet.SetText(r, 4, block.group->GetName());
    sheet.SetNumber(r, 5, parcel->GetKU_KOD());
    if (Tgis_Katastr* area = parcel->GetKatastr()) sheet.SetText(r, 6, ListText(area->Nazev));
    // With its sign, as every list writes it: a building parcel's number is
    // negative.
    sheet.SetNumber(r, 7, parcel->GetCislo());
    sheet.SetNumber(r, 8, parcel->GetPARPOD());
    sheet.SetNumber(r, 9, parcel->GetVymera());
    sheet.SetNumber(r, 10, hectares);
    sheet.SetNumber(r, 11, std::fabs(parcel->GetPlocha_ha() - hectares) <= tool.Tolerance ? 1 : 0);
    ++out.row;
    // The extra columns keep their places when the item has no record or
    // no part.
    int col = 12;
    TDynamicProperties* record = item.group ? item.group->GetProperties() : nullptr;
    for (const std::string& name : groupProps) {
      if (record) SetTypedValue(sheet, r, col, ListText(record->GetPropertyText(name)));
      ++col;
    }
    for (const std::string& name : partProps) {
      if (item.part) SetTypedValue(sheet, r, col, item.part->GetPropertyText(name));
      ++col;
    }
    pump.Pump();
  }
}

void WriteStandBlock(TSoupisParcel& tool, TSoupisSheet& out, Tgis_Porost* stand, ThrottledPump& pump) {
  std::vector<TStandItems> blocks = tool.OverlayStand(stand);
  for (TStandItems& block : blocks) WriteStandItems(tool, out, stand, block, pump);
}

// The land-use sheets: which parcels, which compartments, what is proposed.
enum class LandUseSheet { FromForest, ToForest, Other };

const char* SheetName(LandUseSheet kind) {
  switch (kind) {
    case LandUseSheet::FromForest: return "Převod z kultury 10";
    case LandUseSheet::ToForest: return "Převod do kultury 10";
    case LandUseSheet::Other: return "Ostatní pozemky";
  }
  return "";
}

const char* SheetTitle(LandUseSheet kind) {
  return kind == LandUseSheet::Other ? "Nesoulad PUPFL - ostatní pozemky" : SheetName(kind);
}

bool HasNoteColumns(LandUseSheet kind) { return kind != LandUseSheet::ToForest; }

int32_t ProposedLandUse(LandUseSheet kind, const std::string& druhBzl) {
  if (kind == LandUseSheet::ToForest) return 10;
  if (SameTextUpper(druhBzl, "VP")) return 11;
  if (SameTextUpper(druhBzl, "ST")) return 13;
  return 14;
}

WorkbookCellFormat& Centred(TWorksheet& sheet, int32_t row, int col) {
  WorkbookCellFormat& f = sheet.At(row, col).format;
  f.align = "center";
  return f;
}

void WriteLandUseTitleAndHeader(TSoupisSheet& out, LandUseSheet kind) {
  TWorksheet& sheet = *out.sheet;
  sheet.SetText(out.row, 2, SheetTitle(kind));
  WorkbookCellFormat& title = sheet.At(out.row, 2).format;
  title.fontSize = 10;
  title.bold = true;
  ++out.row;

  const int32_t h = out.row;
  static const char* const kHeaders[] = {"KÓD KATASTRU",    "KATASTRÁLNÍ ÚZEMÍ", "PARCELA",       "PODLOMENÍ",
                                         "ČÁST",            "VÝMĚRA / PLOCHA",   "KULTURA DLE KN", "NÁVRH KULTURY",
                                         "JED.ROZ.LESA"};
  int col = 1;
  for (const char* text : kHeaders) sheet.SetText(h, col++, text);
  sheet.SetCharactersBold(h, 6, 1, 6, true);
  sheet.SetColumnWidth(9, 16);
  if (kind == LandUseSheet::FromForest) sheet.SetText(h, 10, "JINÝ POZEMEK");
  if (kind == LandUseSheet::Other) sheet.SetText(h, 10, "OSTATNÍ POZEMEK");
  if (HasNoteColumns(kind)) sheet.SetText(h, 11, "POZNÁMKA");
  for (int c = 1; c <= 11; ++c) Centred(sheet, h, c).orientation = 90;
  out.row = h + 1;
}

// The rows of one parcel against one overlay result (the whole, or one
// compartment's piece): the figures in the first row, a row per unit line.
void WriteLandUseRowGroup(TSoupisParcel& tool, TSoupisSheet& out, LandUseSheet kind, Tgis_Parcela* s,
                          const TCompartmentPiece& piece) {
  TWorksheet& sheet = *out.sheet;
  const double overlay = piece.area;
  const bool partial = std::fabs(s->GetPlocha() - overlay) / 10000.0 > tool.Tolerance;
  const bool official = !partial && s->GetVymera() > 0;
  const double area = official ? s->GetVymera() : RoundToDigit(overlay / 10000.0, -4);
  const int32_t r = out.row;
  sheet.SetNumber(r, 1, s->GetKU_KOD());
  sheet.SetText(r, 2, ListText(s->GetKU_Nazev()));
  sheet.SetNumber(r, 3, s->GetCislo());
  if (s->GetPARPOD() > 0) sheet.SetNumber(r, 4, s->GetPARPOD());
  if (partial) sheet.SetText(r, 5, "č.");
  Centred(sheet, r, 5);
  sheet.SetNumber(r, 6, area);
  WorkbookCellFormat& f = sheet.At(r, 6).format;
  f.numberFormat = "0.0000";
  f.bold = official;
  sheet.SetNumber(r, 7, s->Kultura);
  Centred(sheet, r, 7);
  sheet.SetNumber(r, 8, ProposedLandUse(kind, piece.druhBzl));
  Centred(sheet, r, 8);
  if (HasNoteColumns(kind)) {
    SetTypedValue(sheet, r, 10, piece.name);
    if (!piece.poznamka.empty()) sheet.SetText(r, 11, ListText(piece.poznamka));
  }
  const std::vector<std::string> lines = tool.FormatUnitText(piece.prl);
  for (const std::string& line : lines) {
    sheet.SetText(out.row, 9, line);
    Centred(sheet, out.row, 9);
    ++out.row;
  }
  // A group without unit lines still takes its row: the next parcel must
  // not overwrite it.
  if (lines.empty()) ++out.row;
}

void WriteToForestRows(TSoupisParcel& tool, TSoupisSheet& out, const std::vector<Tgis_Parcela*>& parcels,
                       ThrottledPump& pump) {
  tool.SetProgress(0);
  tool.SetProgressMax(static_cast<int32_t>(parcels.size()) - 1);
  for (size_t i = 0; i < parcels.size(); ++i) {
    Tgis_Parcela* s = parcels[i];
    tool.ProgressText("Les do kultury 10 - parcela " + s->GetName());
    tool.SetProgress(static_cast<int32_t>(i));
    pump.Pump();
    const TCompartmentOverlay r = tool.OverlayParcelByCompartments(s, 0, false, 499);
    if (!r.Empty()) WriteLandUseRowGroup(tool, out, LandUseSheet::ToForest, s, r.whole);
  }
}

void WriteLandUseRows(TSoupisParcel& tool, TSoupisSheet& out, LandUseSheet kind,
                      const std::vector<Tgis_Parcela*>& parcels, int32_t lowest, ThrottledPump& pump) {
  const int32_t highest = lowest == 500 ? 899 : 1000;
  tool.SetProgress(0);
  tool.SetProgressMax(static_cast<int32_t>(parcels.size()) - 1);
  for (size_t i = 0; i < parcels.size(); ++i) {
    Tgis_Parcela* s = parcels[i];
    tool.ProgressText(IntToStr(lowest) + " z kultury 10 - parcela " + s->GetName());
    tool.SetProgress(static_cast<int32_t>(i));
    pump.Pump();
    TCompartmentOverlay r = tool.OverlayParcelByCompartments(s, lowest, true, highest);
    if (r.Empty()) continue;
    std::stable_sort(r.compartments.begin(), r.compartments.end(),
                     [](const TCompartmentPiece& a, const TCompartmentPiece& b) {
                       return StrToIntDef(a.name, 0) < StrToIntDef(b.name, 0);
                     });
    for (const TCompartmentPiece& piece : r.compartments) WriteLandUseRowGroup(tool, out, kind, s, piece);
  }
}

// The sheet's cells: title, header, rows, fitted widths. Answers the number
// of rows under the header.
int32_t WriteLandUseSheet(TSoupisParcel& tool, TSoupisSheet& out, LandUseSheet kind,
                          const std::vector<Tgis_Parcela*>& parcels, ThrottledPump& pump) {
  WriteLandUseTitleAndHeader(out, kind);
  const int32_t first = out.row;
  if (kind == LandUseSheet::ToForest) {
    WriteToForestRows(tool, out, parcels, pump);
  } else {
    WriteLandUseRows(tool, out, kind, parcels, kind == LandUseSheet::FromForest ? 500 : 900, pump);
  }
  out.sheet->AutoFitColumns(2, 1, out.row, HasNoteColumns(kind) ? 11 : 9);
  return out.row - first;
}

// A new sheet before the active one becomes the current one, under the
// name, its rows from the top.
void StartNextSheet(TSoupisSheet& out, LandUseSheet kind) {
  out.book->AddWorksheetBeforeActive();
  out.sheet = &out.book->WorksheetAt(0);
  out.book->RenameWorksheet(*out.sheet, SheetName(kind));
  out.row = 1;
}

bool Qualifies(TSoupisParcel& tool, Tgis_ParcelaCast* part) {
  Tgis_SkupinaParcel* g = part->GetSkupinaParcel();
  if (!g) return false;
  if (tool.FilterSKP) return tool.IsValidSKP(g);
  return part->ParZar && g->GetCislo() != 0 && g->GetForestConnected();
}

}  // namespace

void WriteCompartmentHeader(TSoupisParcel& tool, TSoupisSheet& out) {
  if (!out.sheet) return;
  static const char* const kHeaders[] = {"ODDĚLENÍ", "DÍLEC",  "POROST", "SKUPINA", "KATASTR", "NAZEV KU",
                                         "PARCIS",   "PARPOD", "PARVYM", "PLOCHA",  "Cela"};
  const int32_t r = out.row;
  int col = 1;
  for (const char* h : kHeaders) out.sheet->SetText(r, col++, h);
  WriteExtraHeaders(*out.sheet, r, col, tool.DynamicProps);
  col += static_cast<int>(SplitCommaText(tool.DynamicProps).size());
  WriteExtraHeaders(*out.sheet, r, col, tool.PARDynamicProps);
  out.row = r + 1;
}

void WriteCompartment(TSoupisParcel& tool, TSoupisSheet& out, Tgis_Oddeleni* compartment) {
  if (!out.sheet || !compartment) return;
  Tgis_ForestModelCollection* dilce = compartment->GetItems();
  if (!dilce || dilce->IsEmpty()) return;
  tool.ProgressText("Oddělení: " + compartment->GetName() + "  ");
  ThrottledPump pump;
  for (TElement* d : dilce->Children()) {
    auto* dilec = d ? d->As<Tgis_Dilec>() : nullptr;
    Tgis_ForestModelCollection* stands = dilec ? dilec->GetItems() : nullptr;
    if (!stands || stands->IsEmpty()) continue;
    for (TElement* s : stands->Children())
      if (auto* stand = s ? s->As<Tgis_Porost>() : nullptr) WriteStandBlock(tool, out, stand, pump);
  }
}

void WriteLandUseLists(TSoupisParcel& tool, TSoupisSheet& out) {
  Tgis_ParcelModel* model = tool.GetParcelModel();
  if (!out.book || !out.sheet || !model) return;
  // Parcels of forest-connected groups: recorded as forest land ("K10"),
  // recorded otherwise ("K11"), designated for forest functions ("KPUPFL").
  std::vector<Tgis_Parcela*> k10, k11, kPupfl;
  for (TElement* e : model->Children()) {
    auto* area = e ? e->As<Tgis_Katastr>() : nullptr;
    Tgis_KParcely* parcels = area ? area->GetParcely() : nullptr;
    if (!parcels) continue;
    for (TElement* pe : parcels->Children()) {
      auto* parcel = pe ? pe->As<Tgis_Parcela>() : nullptr;
      if (!parcel) continue;
      for (TElement* c : parcel->Children()) {
        auto* part = c ? c->As<Tgis_ParcelaCast>() : nullptr;
        if (!part || !Qualifies(tool, part)) continue;
        (parcel->Kultura == 10 ? k10 : k11).push_back(parcel);
        if (parcel->PUPFL) kPupfl.push_back(parcel);
        break;
      }
    }
  }
  if (tool.PoznamkaPropertyName.empty()) tool.PoznamkaPropertyName = "Poznamka";
  if (tool.Druh_BzlPropertyName.empty()) tool.Druh_BzlPropertyName = "DRUH_BZL";

  ThrottledPump pump;
  out.book->RenameWorksheet(*out.sheet, SheetName(LandUseSheet::FromForest));
  int32_t rows = WriteLandUseSheet(tool, out, LandUseSheet::FromForest, k10, pump);
  StartNextSheet(out, LandUseSheet::ToForest);
  rows += WriteLandUseSheet(tool, out, LandUseSheet::ToForest, k11, pump);
  StartNextSheet(out, LandUseSheet::Other);
  rows += WriteLandUseSheet(tool, out, LandUseSheet::Other, kPupfl, pump);
  // Three sheets of headers alone would look like a list that failed.
  if (rows == 0)
    Report("Žádná parcela nemá kulturu v rozporu s mapou lesa: listy sešitu Kultury mají jen záhlaví.",
           MsgKind::Information);
}

}  // namespace sulka
