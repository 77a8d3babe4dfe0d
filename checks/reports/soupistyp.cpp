/*
 * Sums the listed areas of ARE_ by the LT and SLT codes of the AreTYP areas they lie on and writes
 * both lists, in hectares with shares, to a workbook. PrepareLines merges the lines of LinTYP and
 * LIN_ into one set and makes trees over it and over AreTYP; Overlay builds small areas from the
 * lines around each listed area and adds their sizes to the codes; Output sorts, rounds and writes
 * the sums. The steps hand their results on as named children of the tool, so their order is
 * fixed. Window messages run in between and may free the tool or its layers, hence the repeated
 * handle checks.
 */
#include "checks/reports/soupistyp.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "checks/layers/workingsets.h"
#include "checks/reports/listoutput.h"
#include "core/base/roundtodigit.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "core/elements/valueelements.h"
#include "forestdata/codelists/util/workbook.h"
#include "forestmodel/tools/layerhelpers.h"
#include "forestmodel/tools/lhclinejoin.h"
#include "forestmodel/tools/progressend.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/areasfromlines.h"
#include "geometry/spatial/qtree.h"
#include "geometry/spatial/walkers.h"
#include "platform/ui.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "t_SoupisTYP";
constexpr const char* kMissingInput = "Chybí vstupní parametry !";
constexpr const char* kNoExcel = "Nepodařilo se navázat spojení s EXCELem !";
constexpr const char* kExcelFailed = "Nepodařilo se navázat spojení s EXCELem !(1)";
constexpr const char* kEmptyCaption = "Bez názvu...";
// Sum name for built areas that lie in a listed area but hit no area of AreTYP, so they still
// count in the totals and shares.
constexpr const char* kUnattributed = "?";
constexpr const char* kMerged = "Linie";
// The two tree names are also the keys by which Overlay finds what PrepareLines made.
constexpr const char* kLineTree = "LEVEL QT";
constexpr const char* kTypTree = "ARETYP QT";

void CopyEntityLinesInto(TEntity* source, TEntity* into) {
  Owned<TLineExtractor> extractor(new TLineExtractor());
  extractor->CopyLines = true;
  extractor->SetInput(source);
  extractor->SetOutput(into);
  extractor->DoIt();
  if (auto* r = into->As<TRectEntity>()) r->RecalculateBounds();
}

// The entity of the sums of that name, emptied.
TEntity* FreshSums(TEntity* tool, const char* name) { return FreshChild<TEntity>(tool, new TOwnerEntity(), name); }

// Adds square metres to the code's element of the sums, made when missing.
void AddTo(TEntity* sums, std::map<std::string, TFloatElement*>& index, const std::string& code, double m2) {
  // A single lookup both finds the code and reserves its place. Codes are compared exactly here,
  // so "1a" and "1A" get an element each, although the later sorting ignores case.
  auto [it, made] = index.try_emplace(code, nullptr);
  if (made) {
    it->second = TFloatElement::CreateNamed(code, 0);
    sums->SetNextElement(it->second);
  }
  it->second->SetAsFloat(it->second->GetAsFloat() + m2);
}

// The sums' elements ordered by name, case ignored; each value in hectares
// rounded to 4 decimals. Answers their total.
double RoundedSorted(TEntity* sums, std::vector<TFloatElement*>& out) {
  out.clear();
  for (TElement* e : sums->Children())
    if (auto* f = e ? e->As<TFloatElement>() : nullptr) out.push_back(f);
  // Stable, so names that differ only in case stay in the order in which they were first met.
  std::stable_sort(out.begin(), out.end(), [](TFloatElement* a, TFloatElement* b) {
    return UpperCase(a->GetName()) < UpperCase(b->GetName());
  });
  double total = 0;
  for (TFloatElement* f : out) {
    // Converts the elements in place: 12345.678 m2 becomes 1.2346 ha. A second call on the same
    // sums would divide by 10000 again, so it may run only once after each Overlay.
    f->SetAsFloat(RoundToDigit(f->GetAsFloat() / 10000, -4));
    // Adds the rounded value, so the total equals the sum of the stored class values.
    total += f->GetAsFloat();
  }
  return total;
}

// One block of the sheet from the row: header, a row per class with its
// share of the total, the bold total row. Answers the total row.
int WriteBlock(TWorksheet& sheet, int row, const char* title, const std::vector<TFloatElement*>& classes,
               double total) {
  sheet.SetText(row, 1, title);
  sheet.SetText(row, 2, "PLOCHA");
  sheet.SetText(row, 3, "%");
  for (int col = 1; col <= 3; ++col) sheet.At(row, col).format.align = "center";
  for (TFloatElement* f : classes) {
    ++row;
    sheet.SetText(row, 1, f->GetName());
    sheet.SetNumber(row, 2, f->GetAsFloat());
    sheet.At(row, 2).format.numberFormat = "0.00";
    // A list of nothing has no shares: 0, not a division by zero.
    sheet.SetNumber(row, 3, total != 0 ? f->GetAsFloat() / total : 0);
    // The cell holds a fraction, which the format shows as a percentage: 0.25 appears as 25.0%.
    sheet.At(row, 3).format.numberFormat = "0.0%";
  }
  ++row;
  sheet.SetText(row, 1, "SUMA");
  sheet.SetNumber(row, 2, total);
  sheet.At(row, 2).format.numberFormat = "0.00";
  sheet.SetText(row, 3, "ha");
  for (int col = 1; col <= 3; ++col) sheet.At(row, col).format.bold = true;
  return row;
}

}  // namespace

void TSoupisTyp::DoIt() {
  // Cleared before the input check, so a run that stops early doesn't leave the previous run's
  // workbook and path behind.
  workbook_ = nullptr;
  writtenPath_.clear();
  if (!GetAreTYP() || !GetLinTYP() || !GetARE_() || !GetLIN_()) {
    Report(kMissingInput);
    return;
  }
  const int32_t self = HandleOf(this);
  StartProgress("Soupis typologie", 0, 0);
  ProgressEnd progressEnd(this);
  ProgressText("příprava ...");
  // The handle is compared after each step and before any member is used again, because the tool
  // may have gone during the step.
  if (!PrepareLines() || ElementByHandle(self) != this) return;
  if (!Overlay() || ElementByHandle(self) != this) return;
  Output();
  Report("Hotovo", MsgKind::Information);
}

bool TSoupisTyp::PrepareLines() {
  const int32_t self = HandleOf(this);
  // A phase begins: its text, then pending window messages, which may free
  // the tool or what it works on.
  auto phase = [&](const char* text) {
    if (ElementByHandle(self) != this) return false;
    ProgressText(text);
    MessagePump().ProcessMessages();
    // The handle comes first: the layers can be asked for only while the tool still exists, and
    // each of them may have been cleared by the messages.
    return ElementByHandle(self) == this && GetAreTYP() && GetLinTYP() && GetARE_() && GetLIN_();
  };
  if (!phase("Kopírování linií")) return false;
  auto* a = FreshChild(this, new TPolyLineCollection(), "A");
  auto* b = FreshChild(this, new TPolyLineCollection(), "B");
  CopyEntityLinesInto(GetLinTYP(), a);
  CopyEntityLinesInto(GetLIN_(), b);

  if (!phase("... a spojení linií")) return false;
  {
    // Overlay gives each built area one code by a single point. That holds only if no built area
    // spans two types or crosses the edge of a listed area, so both line sets have to be worked
    // into each other before areas are built.
    Owned<TClearLines> clear(new TClearLines());
    clear->SetFixedLines(a);
    clear->SetInput(b);
    clear->SelfTest = true;
    clear->DoIt();
  }
  auto* merged = FreshChild(this, new TPolyLineString(), kMerged);
  // Compares element pointers, not shapes: it keeps an element found in both collections from
  // being entered twice.
  std::unordered_set<const TElement*> seen;
  for (TEntity* part : {static_cast<TEntity*>(a), static_cast<TEntity*>(b)})
    for (TElement* line : part->Children())
      if (line && line->Is<TPolyLineElement>() && seen.insert(line).second) merged->SetNextElement(line);
  // Only now, as the merged set has taken over the lines of both collections.
  FreeChild(this, "A");
  FreeChild(this, "B");
  merged->RecalculateBounds();

  if (!phase("QTree linií...")) return false;
  FreshChild(this, NewTreeOverLayer(merged, kLineTree), kLineTree);
  if (!phase("QTree ploch...")) return false;
  FreshChild(this, NewTreeOverLayer(GetAreTYP(), kTypTree), kTypTree);
  return true;
}

bool TSoupisTyp::Overlay() {
  const int32_t self = HandleOf(this);
  TEntity* lt = FreshSums(this, "LT");
  TEntity* slt = FreshSums(this, "SLT");
  // These references show whether the sums still exist after messages have run; the plain
  // pointers, also those in the indexes, are used only after that check.
  ElementRef<TEntity> ltRef(lt), sltRef(slt);
  std::map<std::string, TFloatElement*> ltIndex, sltIndex;
  SetProgressMax(GetARE_()->GetLastIndex());
  ProgressText("Hledání překryvů ...");
  std::vector<TElement*> meeting;
  for (int i = 0; i <= GetARE_()->GetLastIndex(); ++i) {
    SetProgress(i);
    MessagePump().ProcessMessages();
    if (ElementByHandle(self) != this || !GetARE_() || !GetAreTYP() || !ltRef || !sltRef) return false;
    // Looked up anew for each listed area instead of being kept, since the messages just handled
    // may have removed a tree.
    auto* lines = FindElementByName(kLineTree) ? FindElementByName(kLineTree)->As<TRectEntityQTree>() : nullptr;
    auto* types = FindElementByName(kTypTree) ? FindElementByName(kTypTree)->As<TRectEntityQTree>() : nullptr;
    if (!lines || !types) return false;
    // The layer may have become shorter while messages ran, so the index is tested again before
    // use.
    if (i > GetARE_()->GetLastIndex()) break;
    auto* p = GetARE_()->Children()[static_cast<size_t>(i)]->As<TGeometryElement>();
    if (!p || p->GetNoGeometry()) continue;
    // Each line once, however many leaves of the tree the box reaches.
    lines->ElementsInWindow(p->GetMinX(), p->GetMinY(), p->GetMaxX(), p->GetMaxY(), 0, meeting);
    if (meeting.empty()) continue;
    // Takes the same line elements as the merged set, just those meeting the box of this listed
    // area. Areas built from them may therefore lie outside it, which the hit test below sorts
    // out.
    auto* local = FreshChild(this, new TPolyLineString(), "L");
    for (TElement* line : meeting) local->SetNextElement(line);
    local->RecalculateBounds();
    TElement* built = nullptr;
    {
      Owned<TAreasFromClearLines> builder(new TAreasFromClearLines());
      builder->SetInput(local);
      builder->DoIt();
      built = builder->GetOutput();
    }
    // The result is taken from the builder while that still exists and is owned here from now on;
    // one that is no entity is freed by hand.
    Owned<TEntity> areas(built ? built->AsEntity() : nullptr);
    if (!areas && built) built->Free();
    for (TElement* e : areas ? areas->Children() : std::vector<TElement*>{}) {
      auto* area = e ? e->As<TAreaElement>() : nullptr;
      if (!area) continue;
      const double m2 = std::fabs(area->GetArea());
      // One infinite or NaN size would spoil the sum of its code and the total with it.
      if (!std::isfinite(m2)) continue;
      // The reference point decides; one a little off it, still inside the
      // built area, where the reference point lies on the listed area's
      // border.
      for (const auto& [x, y] : layers::ProbePoints(area)) {
        if (!p->IsHit(x, y, 0)) continue;
        TElement* type = types->PickAt(x, y, 0);
        AddTo(lt, ltIndex, type ? type->GetPropertyText("LT") : kUnattributed, m2);
        AddTo(slt, sltIndex, type ? type->GetPropertyText("SLT") : kUnattributed, m2);
        break;
      }
    }
    areas.reset();
    FreeChild(this, "L");
  }
  return true;
}

void TSoupisTyp::Output() {
  ProgressText("Inicializace Excelu ...");
  MessagePump().ProcessMessages();
  TEntity* lt = FindElementByName("LT") ? FindElementByName("LT")->AsEntity() : nullptr;
  TEntity* slt = FindElementByName("SLT") ? FindElementByName("SLT")->AsEntity() : nullptr;
  if (!lt || !slt) return;
  TExcelApplication& app = ConnectExcelApplication();
  app.Visible = true;
  TWorkbook* workbook = app.AddNew();
  if (!workbook || !workbook->ActiveWorksheet()) {
    Report(kNoExcel);
    return;
  }
  workbook_ = workbook;
  try {
    TWorksheet& sheet = *workbook->ActiveWorksheet();
    workbook->RenameWorksheet(sheet, "Typologie");
    std::vector<TFloatElement*> sltRows, ltRows;
    const double sltTotal = RoundedSorted(slt, sltRows);
    const double ltTotal = RoundedSorted(lt, ltRows);
    // Sets the property itself, so the substitute caption stays for later runs too.
    if (Caption.empty()) Caption = kEmptyCaption;
    sheet.SetText(1, 1, Caption);
    sheet.At(1, 1).format.fontSize = 12;
    sheet.At(1, 1).format.bold = true;
    // With three SLT classes the header is in row 2, the classes in rows 3 to 5 and the total in
    // row 6; the LT block then starts in row 8, after an empty row.
    const int sltEnd = WriteBlock(sheet, 2, "SLT", sltRows, sltTotal);
    WriteBlock(sheet, sltEnd + 2, "LT", ltRows, ltTotal);
  } catch (const std::exception&) {
    // What was written stays in the open workbook, as the spreadsheet
    // would keep it; the sums stay in the tool.
    Report(kExcelFailed);
    return;
  }
  // Reached only when both blocks were written; after an exception the path stays empty, as DoIt
  // left it.
  writtenPath_ = WriteListWorkbook(*workbook, kSoupisTypName, ReportsFolder);
}

SULKA_DEFINE_CLASS(TSoupisTyp, kUnit) {
  using C = TSoupisTyp;
  b.Object<TEntity, &C::GetAreTYP, &C::SetAreTYP>("AreTYP").Never();
  b.Object<TEntity, &C::GetLinTYP, &C::SetLinTYP>("LinTYP").Never();
  b.Object<TEntity, &C::GetARE_, &C::SetARE_>("ARE_").Never();
  b.Object<TEntity, &C::GetLIN_, &C::SetLIN_>("LIN_").Never();
  b.String<&C::Caption, &C::Caption>("Caption");
  b.String<&C::GetFileName>("FileName").Never();
}

void RegisterSoupisTypModule() {
  // Makes repeated calls harmless: the class is registered once per process.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TSoupisTyp::StaticClass());
}

}  // namespace sulka
