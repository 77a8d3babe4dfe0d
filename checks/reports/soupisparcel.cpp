/*
 * Compares parcels with forest stands by geometry and hands the results to a list writer. A run
 * checks its input, merges parcel and detail lines into one noded set held in a spatial tree,
 * indexes stand groups and parcel parts, then calls the writer for each cadastral area, for each
 * compartment or once for the land-use lists. The overlays cut the lines around one parcel or
 * stand out of the tree, build areas from them and assign each area by its reference point. They
 * find no areas until PrepareLines has filled the tree. The free functions turn the collected unit
 * trees into text lines.
 */
#include "checks/reports/soupisparcel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "core/base/numtext.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "core/tools/world.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/parcels.h"
#include "forestmodel/tools/progressend.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/areasfromlines.h"
#include "geometry/spatial/qtree.h"
#include "geometry/spatial/walkers.h"
#include "platform/ui.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "t_SoupisParcel";
constexpr const char* kValidSKP = "Valid SKP";
// PrepareLines and IndexModels free the elements of an earlier run by these names before they
// build new ones, so each element must get its name when it is made.
constexpr const char* kLevelQT = "LEVEL QT";
constexpr const char* kMergedLines = "PAR DET";
constexpr const char* kGroupQT = "PSK QT";
constexpr const char* kPartQT = "PARCAST QT";
constexpr const char* kCompartmentList = "ODDELENI";
// This holder lives in the object model and not in the tool, so it stays visible after the run and
// is looked up there.
constexpr const char* kLostLines = "Soupis parcel L";
constexpr const char* kLost = "L";

// The static sits inside the function, so it is ready whenever the first caller asks, even during
// static initialisation. The setter assigns through the returned reference.
SoupisListWriterFactory& WriterFactory() {
  static SoupisListWriterFactory factory = nullptr;
  return factory;
}

// A missing area or one that is not a number counts as 0, so one bad shape cannot spoil a whole
// sum. The sign is dropped: -250 counts as 250.
double ParcelAreaOf(const TAreaElement* a) {
  const double v = a ? a->GetArea() : 0;
  return std::isnan(v) ? 0 : std::fabs(v);
}

// The object model's data container ("Data", case ignored).
TEntity* ProjectData() {
  TWorld* w = World();
  TEntity* om = w ? w->GetObjectModel() : nullptr;
  TElement* data = om ? om->FindElementByName("Data") : nullptr;
  return data ? data->AsEntity() : nullptr;
}

// Looks the model up by its class, not by a name, and gives null as soon as a step on the way is
// missing.
template <class Model>
Model* ModelOfProject() {
  TEntity* data = ProjectData();
  TElement* m = data ? data->FindElementByClass(Model::StaticClass()) : nullptr;
  return m ? m->As<Model>() : nullptr;
}

// A name that is no integer counts as 0, so the sorts by number put it before the positive ones.
int32_t NameAsInteger(const std::string& name) { return StrToIntDef(name, 0); }

// The first character of a name (a blank for none), whole in UTF-8.
std::string FirstChar(const std::string& name) {
  // The blank stands in for a missing name, so the unit still gets a node in the tree. Utf8Next
  // moves pos past one whole character, so a letter of two bytes is not cut in half.
  if (name.empty()) return " ";
  size_t pos = 0;
  Utf8Next(name, pos);
  return name.substr(0, pos);
}

std::string DilecOf(const Tgis_PorostniSkupina* g) {
  Tgis_Dilec* d = g->Get_Dilec();
  return d ? FirstChar(d->GetName()) : " ";
}

std::string PorostOf(const Tgis_PorostniSkupina* g) {
  Tgis_Porost* p = g->Get_Porost();
  return p ? FirstChar(p->GetName()) : " ";
}

// Compares by value, so "9" comes before "10". The sort is stable: names with equal numbers,
// including those that count as 0, keep the order in which they were entered.
void SortByNumber(std::vector<TUnitNode>& nodes) {
  std::stable_sort(nodes.begin(), nodes.end(), [](const TUnitNode& a, const TUnitNode& b) {
    return NameAsInteger(a.name) < NameAsInteger(b.name);
  });
}

void SortByText(std::vector<TUnitNode>& nodes) {
  std::stable_sort(nodes.begin(), nodes.end(),
                   [](const TUnitNode& a, const TUnitNode& b) { return CompareTextAscii(a.name, b.name) < 0; });
}

// Bounds that start inside out, with the minimum at the largest double and the maximum at the
// lowest. The first valid entity replaces all four, and until then Valid is false, which tells
// callers there is nothing to search.
struct Box {
  double minX = std::numeric_limits<double>::max();
  double minY = std::numeric_limits<double>::max();
  double maxX = std::numeric_limits<double>::lowest();
  double maxY = std::numeric_limits<double>::lowest();
  void Add(TRectEntity* e) {
    if (!e || !e->GetIsValid()) return;
    minX = std::min(minX, e->GetMinX());
    minY = std::min(minY, e->GetMinY());
    maxX = std::max(maxX, e->GetMaxX());
    maxY = std::max(maxY, e->GetMaxY());
  }
  bool Valid() const { return minX <= maxX && minY <= maxY; }
};

// Without a group all parts of the parcel are returned; with one, just the parts that belong to
// it.
std::vector<Tgis_ParcelaCast*> ParcelPartsOf(Tgis_Parcela* parcel, Tgis_SkupinaParcel* group) {
  std::vector<Tgis_ParcelaCast*> parts;
  for (TElement* e : parcel->Children()) {
    auto* part = e ? e->As<Tgis_ParcelaCast>() : nullptr;
    if (part && (!group || part->GetSkupinaParcel() == group)) parts.push_back(part);
  }
  return parts;
}

// False for an empty list, so a parcel with no part in the asked group gets no areas assigned.
bool InsideAny(const std::vector<Tgis_ParcelaCast*>& parts, double x, double y) {
  for (Tgis_ParcelaCast* p : parts)
    if (p->ContainsXY(x, y) && p->IsHit(x, y, 0)) return true;
  return false;
}

// The lines of both layers with equal vertices: the shared boundaries of
// parcels and stands, kept once in the merged set.
struct LineKey {
  std::vector<TPointRec> points;
  static LineKey Of(TPolyLineElement* l) {
    LineKey k;
    TPointRec p;
    for (int i = 0; l->GetPointAt(i, p); ++i) k.points.push_back(p);
    // One direction for both: the lesser end first.
    if (!k.points.empty()) {
      const TPointRec& a = k.points.front();
      const TPointRec& b = k.points.back();
      // Two lines drawn in opposite directions must give one key. A line from (5,0) to (1,0) is
      // turned to start at (1,0); with equal X the lesser Y decides.
      if (b.X < a.X || (b.X == a.X && b.Y < a.Y)) std::reverse(k.points.begin(), k.points.end());
    }
    return k;
  }
  // Depends on the order of the points, so it is meaningful just for keys made by Of, which
  // settles the direction first. Keys that compare equal must hash equal, so a change to the
  // comparison needs the same change here.
  size_t Hash() const {
    size_t h = points.size();
    for (const TPointRec& p : points) {
      h = h * 1000003u ^ std::hash<double>()(p.X);
      h = h * 1000003u ^ std::hash<double>()(p.Y);
    }
    return h;
  }
  // Coordinates are compared exactly, without a tolerance. That works because the noding has
  // already given shared lines the same vertices.
  bool operator==(const LineKey& o) const {
    if (points.size() != o.points.size()) return false;
    for (size_t i = 0; i < points.size(); ++i)
      if (points[i].X != o.points[i].X || points[i].Y != o.points[i].Y) return false;
    return true;
  }
};

struct LineKeyHash {
  size_t operator()(const LineKey& k) const { return k.Hash(); }
};

// Walks down through nested units and gathers the stand groups at any depth. A group is taken as
// it is and not searched further, and one without geometry is left out because no point can hit
// it.
void CollectGroups(Tgis_ItemsForestUnit* unit, std::vector<TElement*>& out) {
  Tgis_ForestModelCollection* items = unit ? unit->GetItems() : nullptr;
  if (!items) return;
  for (TElement* e : items->Children()) {
    if (!e) continue;
    if (auto* g = e->As<Tgis_PorostniSkupina>()) {
      if (!g->GetNoGeometry()) out.push_back(g);
    } else if (auto* u = e->As<Tgis_ItemsForestUnit>()) {
      CollectGroups(u, out);
    }
  }
}

// Keeps the order of first appearance. The list and its set belong together: an element pushed to
// the list by another way would not be recognised as seen.
template <class T>
void AddOnce(std::vector<T*>& list, std::unordered_set<const TElement*>& seen, T* e) {
  if (seen.insert(e).second) list.push_back(e);
}

}  // namespace

// ---------------------------------------------------------------------------
// Unit trees and texts

TUnitNode& TUnitNode::FindOrCreate(std::string_view childName) {
  // The reference points into the vector of children, so it holds just until the next child is
  // added to the same node. Callers use it at once and do not store it.
  for (TUnitNode& c : children)
    if (SameTextUpper(c.name, childName)) return c;
  children.push_back(TUnitNode{std::string(childName), {}});
  return children.back();
}

// Works on a copy, so the caller's tree keeps its order. With lho, compartment 12 holding A with a
// and b, and B with c, becomes "12 AabBc"; without it the third level is left out and the text is
// "12 AB".
std::vector<std::string> FormatUnitLines(const TUnitNode& prl, bool lho, int32_t maxChars) {
  std::vector<TUnitNode> compartments = prl.children;
  SortByNumber(compartments);
  std::vector<std::string> lines;
  for (TUnitNode& c : compartments) {
    SortByText(c.children);
    std::string line = c.name + " ";
    for (TUnitNode& child : c.children) {
      line += child.name;
      if (!lho) continue;
      SortByText(child.children);
      for (const TUnitNode& g : child.children) line += g.name;
    }
    if (lines.empty()) {
      lines.push_back(line);
      continue;
    }
    std::string& last = lines.back();
    // The 1 is for the comma. "12 AB" and "13 C" need 5 + 4 + 1 = 10 characters, so a limit of 10
    // keeps them together and 9 splits them. Lengths are counted in characters, not bytes. A
    // compartment longer than the limit gets a line of its own and is not cut.
    const auto joined = static_cast<int64_t>(Utf8Length(last) + Utf8Length(line) + 1);
    if (maxChars < joined)
      lines.push_back(line);
    else
      last += "," + line;
  }
  return lines;
}

// Sorts in place: compartments by number, their children by text, the third level by number.
// GroupUnitLines writes the nodes as they stand, so a sorted list needs this call first.
void SortGroupUnitTree(TUnitNode& prl) {
  SortByNumber(prl.children);
  for (TUnitNode& c : prl.children) {
    SortByText(c.children);
    for (TUnitNode& child : c.children) SortByNumber(child.children);
  }
}

namespace {

// A child's name, with its own children in brackets.
std::string ChildPart(const TUnitNode& child) {
  // A child A with 1 and 2 below it gives "A(1 2)"; one without children gives just "A".
  std::string part = child.name;
  if (child.children.empty()) return part;
  part += "(";
  for (size_t i = 0; i < child.children.size(); ++i) part += (i ? " " : "") + child.children[i].name;
  return part + ")";
}

}  // namespace

// Writes the tree in its stored order, without sorting, and breaks by count instead of length.
std::vector<std::string> ParcelUnitLines(const TUnitNode& prl) {
  constexpr size_t kPerLine = 5;
  std::vector<std::string> lines;
  std::string text;
  for (size_t i = 0; i < prl.children.size(); ++i) {
    // The sixth compartment, at index 5, closes the first line and starts the next, and the line
    // break takes the place of the comma. Seven compartments give lines of five and two.
    if (i > 0 && i % kPerLine == 0) {
      lines.push_back(text);
      text.clear();
    } else if (i > 0) {
      text += ",";
    }
    const TUnitNode& c = prl.children[i];
    text += c.name + " ";
    for (const TUnitNode& child : c.children) text += ChildPart(child);
  }
  if (!text.empty()) lines.push_back(text);
  return lines;
}

// Unlike FormatUnitLines this can break within a compartment, between two of its children. The
// compartment's name goes with its first child alone, so a continued line starts with the next
// child and does not repeat the name.
std::vector<std::string> GroupUnitLines(const TUnitNode& prl, int32_t maxChars) {
  std::vector<std::string> lines;
  for (const TUnitNode& c : prl.children)
    for (size_t j = 0; j < c.children.size(); ++j) {
      const std::string part = ChildPart(c.children[j]);
      const std::string piece = j == 0 ? c.name + " " + part : part;
      if (lines.empty()) {
        lines.push_back(piece);
        continue;
      }
      std::string& last = lines.back();
      // Two characters are reserved for ", " even where a further child is joined without it. "12
      // A(1 2)" and "B" count 9 + 1 + 2 = 12, so a limit of 12 gives "12 A(1 2)B" and a limit of
      // 11 moves B to a new line.
      if (static_cast<int64_t>(Utf8Length(last) + Utf8Length(piece) + 2) > maxChars)
        lines.push_back(piece);
      else
        last += (j == 0 ? ", " : "") + piece;
    }
  return lines;
}

// Takes the digits after leading blanks and stops at the first other character: " 12A3" gives "12"
// and 12, while "A12" gives an empty text and 0. The text keeps leading zeros, so "012" and "12"
// share a number but differ as names.
std::pair<std::string, int32_t> CompartmentNumberOfName(std::string_view name) {
  size_t i = 0;
  while (i < name.size() && name[i] == ' ') ++i;
  size_t end = i;
  while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
  std::string digits(name.substr(i, end - i));
  int32_t number = 0;
  // Digits too large for 32 bits keep their text but get the number 0.
  if (!digits.empty() && !TryStrToInt(digits, number)) number = 0;
  return {digits, number};
}

// The factory is only stored here and is called by DoIt. A later call replaces it, and with none
// set a run ends with Error 2.
void SetSoupisListWriterFactory(SoupisListWriterFactory factory) { WriterFactory() = factory; }

// ---------------------------------------------------------------------------
// TSoupisParcel: properties

Tgis_ForestModel* TSoupisParcel::GetForestModel() const {
  // An element of another class held in the reference reads as no model.
  TElement* e = forestModel_.get();
  return e ? e->As<Tgis_ForestModel>() : nullptr;
}
void TSoupisParcel::SetForestModel(Tgis_ForestModel* m) { forestModel_ = m; }

Tgis_ParcelModel* TSoupisParcel::GetParcelModel() const {
  TElement* e = parcelModel_.get();
  return e ? e->As<Tgis_ParcelModel>() : nullptr;
}
void TSoupisParcel::SetParcelModel(Tgis_ParcelModel* m) { parcelModel_ = m; }

// Makes the list on first reading and adds it to the tool's children, hence the cast in a const
// method. Callers need no null check, but merely reading the property can change the tool.
TEntity* TSoupisParcel::GetValidSKP() const {
  if (TEntity* v = validSKP_.get()) return v;
  auto* self = const_cast<TSoupisParcel*>(this);
  auto* made = new TOwnerEntity();
  made->SetName(kValidSKP);
  self->SetNextElement(made);
  self->validSKP_ = made;
  return made;
}

void TSoupisParcel::SetValidSKP(TEntity* e) {
  validSKP_ = e;
  // A list that is already a child is not added a second time. Setting null drops the reference
  // and leaves the former list among the children.
  if (e && IndexOf(e) < 0) SetNextElement(e);
}

// The model set on the tool wins over the project's. The fallback serves the indexes: a run by
// parcels is checked for a parcel model only, yet its overlays need stand groups from a forest
// model.
Tgis_ForestModel* TSoupisParcel::ActualForestModel() const {
  if (Tgis_ForestModel* m = GetForestModel()) return m;
  return ModelOfProject<Tgis_ForestModel>();
}

Tgis_ParcelModel* TSoupisParcel::ActualParcelModel() const {
  if (Tgis_ParcelModel* m = GetParcelModel()) return m;
  return ModelOfProject<Tgis_ParcelModel>();
}

// The builder is not among the tool's children, so nothing else here frees it. It goes before the
// base class takes the tool down.
void TSoupisParcel::Destroying() {
  if (TAreasFromClearLines* b = builder_.get()) b->Free();
  TTool::Destroying();
}

// ---------------------------------------------------------------------------
// The run

bool TSoupisParcel::Validate() {
  // Stops at the first failed check with a message. The land-use lists count as a run by parcels,
  // so either switch calls for the parcel model, and the forest model is checked otherwise.
  const bool byParcels = ByPAR || Kultury;
  if (byParcels) {
    Tgis_ParcelModel* m = GetParcelModel();
    if (!m || m->IsEmpty()) {
      Report("Model parcel neni definován nebo neobsahuje katastry!");
      return false;
    }
  } else {
    Tgis_ForestModel* m = GetForestModel();
    if (!m || m->IsEmpty()) {
      Report("Model LHC neni definován nebo je poněkud prázdný!");
      return false;
    }
  }
  TEntity* det = GetDETLines();
  if (!det || det->IsEmpty()) {
    Report("Vrstva Linií DETailu není definována nebo je prázdná!");
    return false;
  }
  TEntity* par = GetPARLines();
  if (!par || par->IsEmpty()) {
    Report("Vrstva Linií PARcel není definována nebo je prázdná!");
    return false;
  }
  // Comes last because FillValidSKP changes the list of valid groups, which should not happen in a
  // run that one of the other checks refuses.
  if (byParcels && AutoValidSKP) {
    TEntity* areas = GetDETAreas();
    if (!areas || areas->IsEmpty()) {
      Report("Vrstva ARE_DET pro filtrování SKP není definována nebo je prázdná!");
      return false;
    }
    if (!FillValidSKP()) {
      Report("Nelze nalézt žádné validní SKP ... zkuste propojení PAR a DET!");
      return false;
    }
  }
  return true;
}

// Error tells how the run ended: 0 done, 1 a check failed, 2 no writer, 3 the writer did not open.
// The path is cleared first, so a failed run does not show the file of the one before.
void TSoupisParcel::DoIt() {
  Error = 0;
  WrittenPath.clear();
  if (!Validate()) {
    Error = 1;
    return;
  }
  const bool byParcels = ByPAR || Kultury;
  if (byParcels) {
    StartProgress("Soupis Parcel do Excelu podle Parcel", 0, GetParcelModel()->GetLastIndex());
  } else {
    // The list must be built before the progress starts, as its length sets the progress range.
    BuildCompartmentList();
    StartProgress("Soupis Parcel do Excelu podle Oddeleni", 0, static_cast<int32_t>(Compartments().size()) - 1);
  }
  ProgressEnd progressEnd(this);
  pump_.PumpNow();
  // Must precede the listing: without the line tree the overlays would return no areas at all. It
  // runs afresh each time, so edits to the layers since the last run are taken in.
  PrepareLines();

  SoupisListWriterFactory factory = WriterFactory();
  std::unique_ptr<SoupisListWriter> writer = factory ? factory(*this) : nullptr;
  if (!writer) {
    Report("Soupis parcel nemá zapisovač seznamů.");
    Error = 2;
    return;
  }
  if (!writer->Open()) {
    Error = 3;
    return;
  }
  // From here on the writer is open and must be closed on both ways out. The exception is passed
  // on after Close, so the caller still learns of it.
  try {
    if (byParcels) {
      GetParcelModel()->SetSort(true);
      pump_.PumpNow();
    }
    if (Kultury) {
      writer->LandUseLists();
    } else if (ByPAR) {
      Tgis_ParcelModel* model = GetParcelModel();
      // The count and the model are read anew on each turn, since the reference may change while
      // the writer works. A model that has gone ends the loop.
      for (int i = 0; model && i < model->GetCount(); ++i) {
        SetProgress(i);
        TElement* e = model->GetElement(i);
        if (auto* area = e ? e->As<Tgis_Katastr>() : nullptr) writer->CadastralArea(area);
        model = GetParcelModel();
      }
    } else {
      writer->CompartmentHeader();
      const std::vector<Tgis_Oddeleni*> list = Compartments();
      for (size_t i = 0; i < list.size(); ++i) {
        SetProgress(static_cast<int32_t>(i));
        const int32_t number = list[i]->GetCislo();
        // Both bounds are inclusive and a MaxOdd of 0 means no upper bound: 10 and 20 take
        // compartments 10 to 20, 10 and 0 take 10 and all above.
        if (MinODD <= number && (MaxOdd == 0 || number <= MaxOdd)) writer->Compartment(list[i]);
      }
    }
  } catch (...) {
    writer->Close();
    throw;
  }
  writer->Close();
}

// ---------------------------------------------------------------------------
// Lines and indexes

void TSoupisParcel::PrepareLines() {
  // Copies both layers, nodes the detail lines against the parcel lines, merges the two without
  // doubles and loads the result into the tree that BuildAreas searches. The indexes of groups and
  // parts are rebuilt at the end.
  TEntity* det = GetDETLines();
  TEntity* par = GetPARLines();
  if (!det || !par) return;
  // The lines kept around parcels without areas belong to the merge they
  // came from.
  if (TWorld* w = World())
    if (TElement* old = w->GetObjectModel()->FindElementByName(kLostLines)) w->GetObjectModel()->FreeElement(old);

  ProgressText("Kopírování linií");
  pump_.PumpNow();
  for (const char* name : {kLevelQT, kMergedLines})
    while (TElement* old = FindElementByName(name)) FreeElement(old);
  // Working copies, a for the parcel lines and b for the detail lines. The noding changes its
  // lines, so it must not get the user's own layers.
  auto* a = new TPolyLineString();
  auto* b = new TPolyLineString();
  SetNextElement(a);
  SetNextElement(b);
  // Used in two ways: with copy it fills the working sets from the layers, without it it passes on
  // the cleaned lines and leaves out duplicates.
  auto extract = [](TEntity* from, TEntity* to, bool copy) {
    Owned<TLineExtractor> extractor(new TLineExtractor());
    extractor->CopyLines = copy;
    extractor->NoDuplicates = !copy;
    extractor->SetInput(from);
    extractor->SetOutput(to);
    extractor->DoIt();
  };
  try {
    extract(par, a, true);
    extract(det, b, true);
    a->RecalculateBounds();
    b->RecalculateBounds();

    ProgressText("... a spojení linií");
    pump_.PumpNow();
    {
      Owned<TClearLines> clear(new TClearLines());
      clear->SetFixedLines(a);
      clear->SetInput(b);
      clear->SelfTest = true;
      clear->DoIt();
    }

    auto* merged = new TPolyLineString();
    merged->SetName(kMergedLines);
    SetNextElement(merged);
    merged_ = merged;
    extract(a, merged, false);
    // A detail line drawn along a parcel boundary comes out of the noding
    // with the boundary's vertices: the two would enclose an empty area
    // between them, so the boundary is kept once.
    std::unordered_set<LineKey, LineKeyHash> parcelLines;
    // The keys are taken after the noding, when both sets have their shared vertices. Keys from
    // the raw layers would miss a detail line that covers just part of a boundary.
    for (TElement* e : a->Children())
      if (auto* l = e ? e->As<TPolyLineElement>() : nullptr) parcelLines.insert(LineKey::Of(l));
    Owned<TPolyLineString> details(new TPolyLineString());
    extract(b, details.get(), false);
    for (TElement* e : details->Children()) {
      auto* l = e ? e->As<TPolyLineElement>() : nullptr;
      if (l && !parcelLines.count(LineKey::Of(l))) merged->SetNextElement(l);
    }
    merged->RecalculateBounds();
  } catch (...) {
    // The working sets are freed on this way out too. A half-filled merged set stays behind under
    // its name and is removed when the next run starts.
    FreeElement(a);
    FreeElement(b);
    throw;
  }
  FreeElement(a);
  FreeElement(b);

  auto* tree = new TRectEntityQTree();
  tree->SetName(kLevelQT);
  SetNextElement(tree);
  levelQT_ = tree;
  {
    Owned<TAddEntityToQTree> add(new TAddEntityToQTree());
    add->SetNoProgress(true);
    add->SetInput(merged_.get());
    add->SetOutput(tree);
    add->DoIt();
  }
  IndexModels();
}

// Builds two trees for finding what lies at a point: one of stand groups, one of parcel parts.
// Elements without geometry stay out. A missing model still gives a tree, an empty one, so GroupAt
// and PartAt do not start a new build for each point.
void TSoupisParcel::IndexModels() {
  for (const char* name : {kGroupQT, kPartQT})
    while (TElement* old = FindElementByName(name)) FreeElement(old);
  auto index = [this](const char* name, const std::vector<TElement*>& elements) {
    auto* tree = new TRectEntityQTree();
    tree->SetName(name);
    SetNextElement(tree);
    for (TElement* e : elements) tree->SetNextRectEntity(e);
    // Called after the last element is in, as the lookups walk the finished tree.
    tree->PrepareWalks();
    return tree;
  };
  std::vector<TElement*> groups;
  if (Tgis_ForestModel* forest = ActualForestModel())
    for (TElement* e : forest->Children())
      if (auto* unit = e ? e->As<Tgis_ItemsForestUnit>() : nullptr) CollectGroups(unit, groups);
  groupQT_ = index(kGroupQT, groups);

  std::vector<TElement*> parts;
  if (Tgis_ParcelModel* model = ActualParcelModel())
    for (TElement* e : model->Children()) {
      auto* area = e ? e->As<Tgis_Katastr>() : nullptr;
      Tgis_KParcely* parcels = area ? area->GetParcely() : nullptr;
      if (!parcels) continue;
      for (TElement* p : parcels->Children())
        if (auto* parcel = p ? p->As<Tgis_Parcela>() : nullptr)
          for (Tgis_ParcelaCast* part : ParcelPartsOf(parcel, nullptr))
            if (!part->GetNoGeometry()) parts.push_back(part);
    }
  partQT_ = index(kPartQT, parts);
}

Tgis_PorostniSkupina* TSoupisParcel::GroupAt(double x, double y) {
  // Normally PrepareLines has built the indexes already. This covers a lookup made before it, and
  // builds both indexes, not just the one asked for.
  if (!groupQT_.get()) IndexModels();
  TElement* e = groupQT_->PickAt(x, y, 0);
  return e ? e->As<Tgis_PorostniSkupina>() : nullptr;
}

Tgis_ParcelaCast* TSoupisParcel::PartAt(double x, double y) {
  if (!partQT_.get()) IndexModels();
  TElement* e = partQT_->PickAt(x, y, 0);
  return e ? e->As<Tgis_ParcelaCast>() : nullptr;
}

// ---------------------------------------------------------------------------
// Areas inside one box

struct TSoupisParcel::Built {
  // Members are destroyed in reverse order, so the areas go before the lines they were built from.
  Owned<TPolyLineString> lines;
  Owned<TElement> areas;
  // Borrowed pointers into areas, valid as long as this Built lives. Results that outlast it must
  // take numbers from them, not the pointers.
  std::vector<TAreaElement*> list;
};

// Returns the areas enclosed by the lines in a window. The window also catches lines of
// neighbours, so the list can hold areas outside the parcel or stand, and callers must test each
// one. Without a tree or lines the result is empty.
TSoupisParcel::Built TSoupisParcel::BuildAreas(double minX, double minY, double maxX, double maxY) {
  Built built;
  TRectEntityQTree* tree = levelQT_.get();
  if (!tree) return built;
  std::vector<TElement*> found;
  tree->ElementsInWindow(minX, minY, maxX, maxY, 0, found);
  built.lines.reset(new TPolyLineString());
  built.lines->SetName(kLost);
  for (TElement* e : found)
    if (e && e->Is<TPolyLineElement>()) built.lines->SetNextElement(e);
  if (built.lines->IsEmpty()) return built;
  built.lines->RecalculateBounds();
  // One builder is made on first use and kept for later calls, as a list runs this once for each
  // parcel or stand.
  TAreasFromClearLines* builder = builder_.get();
  if (!builder) {
    builder = new TAreasFromClearLines();
    builder->SetNoProgress(true);
    builder_ = builder;
  }
  // The builder keeps its last output: a run that builds nothing must not
  // hand back the areas freed after the run before.
  builder->SetOutput(nullptr);
  builder->SetInput(built.lines.get());
  builder->DoIt();
  TElement* out = builder->GetOutput();
  // The lines and the areas now belong to Built and are freed with it, so the kept builder must
  // not go on pointing at them.
  builder->SetInput(nullptr);
  builder->SetOutput(nullptr);
  // If the builder hands back its input, taking it as areas too would give one object two owners
  // and free it twice.
  if (!out || out == built.lines.get()) return built;
  built.areas.reset(out);
  // Holes are left out, so the callers' sums count just the enclosed surface.
  if (TEntity* areas = out->AsEntity())
    for (TElement* e : areas->Children())
      if (auto* a = e ? e->As<TAreaElement>() : nullptr)
        if (!a->GetIsHole()) built.list.push_back(a);
  return built;
}

// The holder is made when the first lines arrive and collects those of all later parcels. The next
// PrepareLines frees it with everything in it.
void TSoupisParcel::KeepLostLines(TElement* lines) {
  TWorld* w = World();
  TEntity* om = w ? w->GetObjectModel() : nullptr;
  if (!om) return;
  TElement* holder = om->FindElementByName(kLostLines);
  if (!holder || !holder->AsEntity()) {
    auto* made = new TOwnerEntity();
    made->SetName(kLostLines);
    om->SetNextElement(made);
    holder = made;
  }
  holder->AsEntity()->SetNextElement(lines);
}

// Null as long as no parcel has left lines since the last PrepareLines.
TEntity* TSoupisParcel::LostLines() const {
  TWorld* w = World();
  TElement* holder = w ? w->GetObjectModel()->FindElementByName(kLostLines) : nullptr;
  return holder ? holder->AsEntity() : nullptr;
}

// ---------------------------------------------------------------------------
// The overlays

TParcelOverlay TSoupisParcel::OverlayParcel(Tgis_Parcela* parcel, Tgis_SkupinaParcel* group) {
  // Sets the recorded area of the parcel's parts against the area rebuilt from the lines. A
  // rebuilt area counts when its reference point lies in one of the parts and also in a stand
  // group; the rest is left uncounted and shows up in the difference.
  TParcelOverlay r;
  if (!parcel) return r;
  const std::vector<Tgis_ParcelaCast*> parts = ParcelPartsOf(parcel, group);
  Box box;
  for (Tgis_ParcelaCast* p : parts) {
    // Each part counts here, also one without valid bounds, which the box skips.
    r.partsArea += p->GetPlocha();
    box.Add(p);
  }
  if (levelQT_.get() && box.Valid()) {
    Built built = BuildAreas(box.minX, box.minY, box.maxX, box.maxY);
    r.builtAreas = static_cast<int32_t>(built.list.size());
    std::unordered_set<const TElement*> seen;
    for (TAreaElement* a : built.list) {
      const double x = a->GetAbsRefX(), y = a->GetAbsRefY();
      if (!InsideAny(parts, x, y)) continue;
      Tgis_PorostniSkupina* g = GroupAt(x, y);
      if (!g) continue;
      // Set before the stand is looked up, so a group without a stand still marks the parcel as
      // forest and its lines are not kept as lost. The last group hit remains.
      r.unit = g;
      if (BySKP) {
        AddOnce<Tgis_ForestUnit>(r.units, seen, g);
        r.unitsArea += ParcelAreaOf(a);
        ++r.pieces;
      } else if (Tgis_Porost* stand = g->Get_Porost()) {
        r.unitsArea += ParcelAreaOf(a);
        ++r.pieces;
        AddOnce<Tgis_ForestUnit>(r.units, seen, stand);
      }
    }
    // Nothing of the parcel in a stand group: its lines stay in the object
    // model, where the user can see what enclosed no forest area.
    if (!r.unit && built.lines) KeepLostLines(built.lines.release());
  }
  // The division by 10000 turns square metres into hectares, the unit of the tolerance. At 0.01 a
  // gap of 80 gives 0.008 and passes, while 150 gives 0.015 and is reported. The difference keeps
  // its sign, positive when the parts are larger than what was found.
  if (std::fabs(r.partsArea - r.unitsArea) / 10000.0 > Tolerance) {
    r.mismatch = true;
    r.difference = r.partsArea - r.unitsArea;
  }
  Pump();
  return r;
}

// Files a group under its compartment, with three levels for LHO and two otherwise.
// FormatUnitLines reads the third level only with its lho argument, so the two must agree.
// Entering the same units again adds nothing, as each level finds its existing node.
void TSoupisParcel::EnterGroup(TUnitNode& prl, const Tgis_PorostniSkupina* g) const {
  TUnitNode& compartment = prl.FindOrCreate(IntToStr(g->GetOddeleni()));
  if (LHO) {
    compartment.FindOrCreate(DilecOf(g)).FindOrCreate(PorostOf(g));
  } else if (PRLPorost) {
    compartment.FindOrCreate(PorostOf(g));
  } else {
    compartment.FindOrCreate(DilecOf(g));
  }
}

// Adds up a parcel's forest areas either in one piece, whole, or in one piece per compartment; the
// other stays empty. Unlike OverlayParcel it takes all parts of the parcel and compares no areas.
TCompartmentOverlay TSoupisParcel::OverlayParcelByCompartments(Tgis_Parcela* parcel, int32_t minNumber,
                                                               bool perCompartment, int32_t maxNumber) {
  TCompartmentOverlay r;
  if (!parcel || !levelQT_.get()) return r;
  const std::vector<Tgis_ParcelaCast*> parts = ParcelPartsOf(parcel, nullptr);
  Box box;
  for (Tgis_ParcelaCast* p : parts) box.Add(p);
  if (!box.Valid()) return r;
  Built built = BuildAreas(box.minX, box.minY, box.maxX, box.maxY);
  for (TAreaElement* a : built.list) {
    const double x = a->GetAbsRefX(), y = a->GetAbsRefY();
    if (!InsideAny(parts, x, y)) continue;
    Tgis_PorostniSkupina* g = GroupAt(x, y);
    if (!g) continue;
    // Named, not bound: the lambda below takes the name, and not every
    // compiler lets a lambda capture a structured binding.
    const std::pair<std::string, int32_t> compartmentNumber = CompartmentNumberOfGroup(g);
    const std::string& text = compartmentNumber.first;
    const int32_t number = compartmentNumber.second;
    // Here the upper bound is literal: 0 does not mean open, as it does for MaxOdd in DoIt. A
    // group whose name starts with no digits has number 0 and passes only if the lower bound
    // allows 0.
    if (number < minNumber || number > maxNumber) continue;
    TCompartmentPiece* piece = &r.whole;
    if (perCompartment) {
      auto it = std::find_if(r.compartments.begin(), r.compartments.end(),
                             [&](const TCompartmentPiece& p) { return p.name == text; });
      if (it == r.compartments.end()) {
        r.compartments.push_back(TCompartmentPiece{});
        r.compartments.back().name = text;
        // Points into the vector, which may move when a compartment is added, so the pointer is
        // set anew for each area and not kept.
        piece = &r.compartments.back();
      } else {
        piece = &*it;
      }
      if (!PoznamkaPropertyName.empty()) {
        // The last text found wins, but an empty one does not wipe out what an earlier group
        // supplied.
        std::string v = g->GetPropertyText(PoznamkaPropertyName);
        if (!v.empty()) piece->poznamka = std::move(v);
      }
      if (!Druh_BzlPropertyName.empty()) {
        std::string v = g->GetPropertyText(Druh_BzlPropertyName);
        if (!v.empty()) piece->druhBzl = std::move(v);
      }
    }
    piece->area += ParcelAreaOf(a);
    // The piece is chosen by the digits in the group's name, while the tree inside it is keyed by
    // GetOddeleni.
    EnterGroup(piece->prl, g);
  }
  Pump();
  return r;
}

// Splits a stand among the parcels it lies on. With ByPSK there is one block for each stand group,
// otherwise a single block with a null group. Blocks and items come in the order in which the
// areas were found.
std::vector<TStandItems> TSoupisParcel::OverlayStand(Tgis_Porost* stand) {
  std::vector<TStandItems> r;
  if (!stand || !levelQT_.get()) return r;
  Box box;
  if (Tgis_ForestModelCollection* items = stand->GetItems())
    for (TElement* e : items->Children())
      if (auto* g = e ? e->As<Tgis_PorostniSkupina>() : nullptr) box.Add(g);
  // The stand's own bounds serve when none of its groups has valid ones.
  if (!box.Valid()) box.Add(stand);
  if (!box.Valid()) return r;
  Built built = BuildAreas(box.minX, box.minY, box.maxX, box.maxY);
  for (TAreaElement* a : built.list) {
    const double x = a->GetAbsRefX(), y = a->GetAbsRefY();
    Tgis_PorostniSkupina* g = GroupAt(x, y);
    // The window reaches into neighbouring stands, so areas of their groups are dropped here.
    if (!g || g->Get_Porost() != stand) continue;
    Tgis_ParcelaCast* part = PartAt(x, y);
    Tgis_Parcela* parcel = part ? part->GetParcela() : nullptr;
    // Forest surface that no parcel part covers is left out, so the items may add up to less than
    // the stand.
    if (!parcel) continue;
    Tgis_PorostniSkupina* key = ByPSK ? g : nullptr;
    auto block = std::find_if(r.begin(), r.end(), [&](const TStandItems& s) { return s.group == key; });
    if (block == r.end()) {
      r.push_back(TStandItems{key, {}});
      block = r.end() - 1;
    }
    // Parcels of one number in two cadastral areas stay two items.
    auto item = std::find_if(block->items.begin(), block->items.end(),
                             [&](const TStandParcelItem& i) { return i.parcel == parcel; });
    if (item == block->items.end()) {
      // The part and the group are those of the first area found for the parcel; later areas only
      // add to the sum.
      block->items.push_back(TStandParcelItem{parcel, part, g, 0});
      item = block->items.end() - 1;
    }
    item->area += ParcelAreaOf(a);
  }
  Pump();
  return r;
}

// ---------------------------------------------------------------------------
// Helpers of the lists

std::pair<std::string, int32_t> TSoupisParcel::CompartmentNumberOfGroup(const Tgis_PorostniSkupina* group) {
  if (!group) return {std::string(), 0};
  return CompartmentNumberOfName(group->GetSkupina());
}

// Adds to what the list already holds and does not clear it, so groups set beforehand stay valid.
// For the same reason the result can be true when the areas bring nothing new.
bool TSoupisParcel::FillValidSKP() {
  TEntity* valid = GetValidSKP();
  std::unordered_set<const TElement*> in(valid->Children().begin(), valid->Children().end());
  if (TEntity* areas = GetDETAreas())
    for (TElement* e : areas->Children()) {
      auto* g = e ? e->As<Tgis_PorostniSkupina>() : nullptr;
      Tgis_SkupinaParcel* group = g ? g->GetSkupinaParcel() : nullptr;
      if (group && in.insert(group).second) valid->SetNextElement(group);
    }
  return !valid->IsEmpty();
}

bool TSoupisParcel::IsValidSKP(const Tgis_SkupinaParcel* group) {
  return group && GetValidSKP()->IndexOf(group) >= 0;
}

// Gathers the compartments of the first Tgis_LHC in the model from the units directly below it and
// orders them by number. Equal numbers keep the model's order.
void TSoupisParcel::BuildCompartmentList() {
  TEntity* list = compartments_.get();
  if (!list) {
    auto* made = new TOwnerEntity();
    made->SetName(kCompartmentList);
    SetNextElement(made);
    compartments_ = made;
    list = made;
  }
  // Emptied before the model is looked at, so a run without one gets an empty list and not the
  // compartments of the run before.
  list->ClearItems();
  Tgis_ForestModel* model = GetForestModel();
  if (!model) return;
  model->SetSort(true);
  Tgis_LHC* unit = nullptr;
  for (TElement* e : model->Children())
    if ((unit = e ? e->As<Tgis_LHC>() : nullptr)) break;
  Tgis_ForestModelCollection* districts = unit ? unit->GetItems() : nullptr;
  if (!districts || districts->IsEmpty()) return;
  std::vector<Tgis_Oddeleni*> found;
  for (TElement* d : districts->Children()) {
    auto* district = d ? d->As<Tgis_ItemsForestUnit>() : nullptr;
    Tgis_ForestModelCollection* items = district ? district->GetItems() : nullptr;
    if (!items) continue;
    for (TElement* c : items->Children())
      if (auto* compartment = c ? c->As<Tgis_Oddeleni>() : nullptr) found.push_back(compartment);
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const Tgis_Oddeleni* a, const Tgis_Oddeleni* b) { return a->GetCislo() < b->GetCislo(); });
  for (Tgis_Oddeleni* c : found) list->SetNextElement(c);
}

std::vector<Tgis_Oddeleni*> TSoupisParcel::Compartments() const {
  std::vector<Tgis_Oddeleni*> out;
  if (TEntity* list = compartments_.get())
    for (TElement* e : list->Children())
      if (auto* c = e ? e->As<Tgis_Oddeleni>() : nullptr) out.push_back(c);
  return out;
}

// Orders by number and then by GetPARPOD in a list of its own; the order of the parcels in the
// model is not touched.
std::vector<Tgis_Parcela*> TSoupisParcel::SortedParcels(const TEntity* parcels) {
  std::vector<Tgis_Parcela*> out;
  if (!parcels) return out;
  for (TElement* e : parcels->Children())
    if (auto* p = e ? e->As<Tgis_Parcela>() : nullptr) out.push_back(p);
  std::stable_sort(out.begin(), out.end(), [](const Tgis_Parcela* a, const Tgis_Parcela* b) {
    if (a->GetCislo() != b->GetCislo()) return a->GetCislo() < b->GetCislo();
    return a->GetPARPOD() < b->GetPARPOD();
  });
  return out;
}

// A group can hold whole parcels and single parts. A parcel reached both ways, or through several
// of its parts, is listed once.
std::vector<Tgis_Parcela*> TSoupisParcel::GroupParcels(Tgis_SkupinaParcel* group, bool pupflOnly) {
  std::vector<Tgis_Parcela*> out;
  if (!group) return out;
  std::unordered_set<const TElement*> seen;
  auto add = [&](Tgis_Parcela* p) {
    if (p && (!pupflOnly || p->PUPFL)) AddOnce(out, seen, p);
  };
  if (Tgis_Parcely* parcels = group->GetParcely())
    for (TElement* e : parcels->Children()) add(e ? e->As<Tgis_Parcela>() : nullptr);
  if (Tgis_ParCasti* parts = group->GetParCasti())
    for (TElement* e : parts->Children())
      if (auto* part = e ? e->As<Tgis_ParcelaCast>() : nullptr) add(part->GetParcela());
  std::stable_sort(out.begin(), out.end(), [](const Tgis_Parcela* a, const Tgis_Parcela* b) {
    if (a->GetCislo() != b->GetCislo()) return a->GetCislo() < b->GetCislo();
    return a->GetPARPOD() < b->GetPARPOD();
  });
  return out;
}

// Lists the parcels of a group with the area of their parts, limited to the filter element if one
// is set. A part is inside when its reference point hits the filter, so a part is counted whole or
// not at all.
std::vector<TSoupisParcel::TSmallParcel> TSoupisParcel::SmallParcels(Tgis_SkupinaParcel* zeroGroup) const {
  std::vector<TSmallParcel> out;
  if (!zeroGroup) return out;
  TElement* filterElement = filterElement_.get();
  auto* filter = filterElement ? filterElement->As<TGeometryElement>() : nullptr;
  auto inside = [&](Tgis_ParcelaCast* part) {
    return !filter || filter->IsHit(part->GetAbsRefX(), part->GetAbsRefY(), 0);
  };
  std::vector<Tgis_Parcela*> parcels;
  std::unordered_set<const TElement*> seen;
  if (Tgis_Parcely* own = zeroGroup->GetParcely())
    for (TElement* e : own->Children()) {
      auto* p = e ? e->As<Tgis_Parcela>() : nullptr;
      if (!p) continue;
      const std::vector<Tgis_ParcelaCast*> parts = ParcelPartsOf(p, nullptr);
      // Without a filter a parcel with no parts is listed too, with area 0. With one, at least one
      // part must lie inside.
      if (!filter || std::any_of(parts.begin(), parts.end(), inside)) AddOnce(parcels, seen, p);
    }
  if (Tgis_ParCasti* parts = zeroGroup->GetParCasti())
    for (TElement* e : parts->Children()) {
      auto* part = e ? e->As<Tgis_ParcelaCast>() : nullptr;
      if (part && part->GetParcela() && inside(part)) AddOnce(parcels, seen, part->GetParcela());
    }
  for (Tgis_Parcela* p : parcels) {
    TSmallParcel s;
    s.parcel = p;
    // Goes through all parts of the parcel, not just those in the group, and checks the filter
    // again. With parts of 300 inside and 200 outside the sum is 300. The kind is taken from the
    // last part counted.
    for (Tgis_ParcelaCast* part : ParcelPartsOf(p, nullptr)) {
      if (!inside(part)) continue;
      s.area += part->GetVymera();
      s.kind = part->KATPAR_KOD;
    }
    out.push_back(s);
  }
  return out;
}

// ---------------------------------------------------------------------------
// Class record

SULKA_DEFINE_CLASS(TSoupisParcel, kUnit) {
  using C = TSoupisParcel;
  // Plain fields are bound directly, while the objects go through their accessors, so reading
  // ValidSKP from outside also creates the list.
  b.Boolean<&C::ByPAR, &C::ByPAR>("ByPAR");
  b.Boolean<&C::BySKP, &C::BySKP>("BySKP");
  b.Boolean<&C::ByPSK, &C::ByPSK>("ByPSK");
  b.Object<Tgis_ForestModel, &C::GetForestModel, &C::SetForestModel>("ForestModel").Never();
  b.Object<Tgis_ParcelModel, &C::GetParcelModel, &C::SetParcelModel>("ParcelModel").Never();
  b.Object<TEntity, &C::GetDETLines, &C::SetDETLines>("DETLines").Never();
  b.Object<TEntity, &C::GetDETAreas, &C::SetDETAreas>("DETAreas").Never();
  b.Object<TEntity, &C::GetPARLines, &C::SetPARLines>("PARLines").Never();
  b.Object<TEntity, &C::GetValidSKP, &C::SetValidSKP>("ValidSKP").Never();
  b.String<&C::VlastnikPropertyName, &C::VlastnikPropertyName>("VlastnikPropertyName");
  b.String<&C::VlastnikCisloPropertyName, &C::VlastnikCisloPropertyName>("VlastnikCisloPropertyName");
  b.String<&C::LHCName, &C::LHCName>("LHCName");
  b.Boolean<&C::LHO, &C::LHO>("LHO");
  b.String<&C::DynamicProps, &C::DynamicProps>("DynamicProps");
  b.String<&C::PARDynamicProps, &C::PARDynamicProps>("PARDynamicProps");
  b.Integer<&C::MinODD, &C::MinODD>("MinODD");
  b.Integer<&C::MaxOdd, &C::MaxOdd>("MaxOdd");
  b.Float<&C::Tolerance, &C::Tolerance>("Tolerance");
  b.Boolean<&C::HTML, &C::HTML>("HTML");
  b.String<&C::FileName, &C::FileName>("FileName");
  b.Boolean<&C::FilterSKP, &C::FilterSKP>("FilterSKP");
  b.Boolean<&C::PRLBySKP, &C::PRLBySKP>("PRLBySKP");
  b.Boolean<&C::AutoValidSKP, &C::AutoValidSKP>("AutoValidSKP");
  b.Object<TElement, &C::GetFilterElementForPARZARne, &C::SetFilterElementForPARZARne>("FilterElementForPARZARne")
      .Never();
  b.Boolean<&C::Test, &C::Test>("Test");
  b.Integer<&C::MaxPRLRowChars, &C::MaxPRLRowChars>("MaxPRLRowChars");
  b.Boolean<&C::PUPFLne, &C::PUPFLne>("PUPFLne");
  b.Boolean<&C::Kultury, &C::Kultury>("Kultury");
  b.Boolean<&C::Obce, &C::Obce>("Obce");
  b.Boolean<&C::PRLPorost, &C::PRLPorost>("PRLPorost");
  b.Boolean<&C::SKPComment, &C::SKPComment>("SKPComment");
  b.String<&C::PoznamkaPropertyName, &C::PoznamkaPropertyName>("PoznamkaPropertyName");
  b.String<&C::Druh_BzlPropertyName, &C::Druh_BzlPropertyName>("Druh_BzlPropertyName");
}

void RegisterSoupisParcelModule() {
  // A repeated call does nothing, so the class is registered once however many modules ask for it.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TSoupisParcel::StaticClass());
}

}  // namespace sulka
