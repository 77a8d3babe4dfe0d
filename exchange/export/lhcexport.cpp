/*
 * Drives the export of lines, areas, points and texts into a block folder. A run goes ahead only
 * when a block is named and its input layer has children. Lines and areas are first prepared
 * (copied, joined, thinned, rebuilt into areas) and then handed to an inner exporter, whose Error
 * becomes the tool's own; points go to theirs directly, and texts go straight to a BlockWriter.
 * Preparation steps replace the layer the next one reads, so their order matters. Long steps pump
 * messages, which may free elements, so references are tested again afterwards.
 */
#include "exchange/export/lhcexport.h"

#include <algorithm>
#include <filesystem>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/base/appsettings.h"
#include "core/base/exceptions.h"
#include "core/base/fileio.h"
#include "core/base/paths.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "exchange/block/blockelements.h"
#include "exchange/block/blockwriter.h"
#include "exchange/export/generalise.h"
#include "exchange/export/mavelexport.h"
#include "exchange/registers.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/areasfromlines.h"
#include "geometry/spatial/breaklines.h"
#include "geometry/spatial/faces.h"
#include "geometry/spatial/nodes.h"
#include "geometry/spatial/pump.h"
#include "geometry/spatial/qtree.h"
#include "geometry/spatial/walkers.h"
#include "platform/ui.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "T_ExportLHC";
constexpr double kDefaultTolerance = 0.001;
}  // namespace

SULKA_DEFINE_CLASS(TExportLHCBasic, kUnit) {
  using C = TExportLHCBasic;
  b.String<&C::BlockName, &C::BlockName>("BlockName");
  // Goes through the setter, which expands the path, so reading the property gives the expanded
  // folder and not the text assigned.
  b.String<&C::GetControlDIR, &C::SetControlDIR>("ControlDIR");
  b.String<&C::Comment, &C::Comment>("Comment");
  b.Boolean<&C::DBFromSource, &C::DBFromSource>("DBFromSource");
  b.Boolean<&C::AllInOriginal, &C::AllInOriginal>("AllInOriginal");
  b.Boolean<&C::FreeRegisterIfPossible, &C::FreeRegisterIfPossible>("FreeRegisterIfPossible");
}

SULKA_DEFINE_CLASS(TExportLHCLines, kUnit) {
  using C = TExportLHCLines;
  b.Object<TEntity, &C::GetLinesEntity, &C::SetLinesEntity>("LinesEntity");
  b.Boolean<&C::CreateMavelogy, &C::CreateMavelogy>("CreateMavelogy");
  b.Boolean<&C::CreateLinesCopy, &C::CreateLinesCopy>("CreateLinesCopy");
  b.Boolean<&C::ChangeLinesCopy, &C::ChangeLinesCopy>("ChangeLinesCopy");
  b.Integer<&C::LineCopyGroup, &C::LineCopyGroup>("LineCopyGroup");
  b.Integer<&C::LineCopyColor, &C::LineCopyColor>("LineCopyColor");
  b.Integer<&C::LineCopySymbol, &C::LineCopySymbol>("LineCopySymbol");
  b.Boolean<&C::JoinLines, &C::JoinLines>("JoinLines");
  b.Boolean<&C::Join_IgnorePresnost, &C::Join_IgnorePresnost>("Join_IgnorePresnost");
  b.Boolean<&C::Join_SameDirection, &C::Join_SameDirection>("Join_SameDirection");
  b.Boolean<&C::GeneralizeLines, &C::GeneralizeLines>("GeneralizeLines");
  b.Float<&C::GenerTolerance, &C::GenerTolerance>("GenerTolerance");
}

SULKA_DEFINE_CLASS(TExportLHCLinesAndAreas, kUnit) {
  using C = TExportLHCLinesAndAreas;
  b.Object<TEntity, &C::GetAreasEntity, &C::SetAreasEntity>("AreasEntity");
  b.Boolean<&C::FindLinesInAreas, &C::FindLinesInAreas>("FindLinesInAreas");
  b.Integer<&C::MaxLineLevel, &C::MaxLineLevel>("MaxLineLevel");
  b.Integer<&C::LineGroup, &C::LineGroup>("LineGroup");
  b.Integer<&C::LineColor, &C::LineColor>("LineColor");
  b.Integer<&C::LineSymbol, &C::LineSymbol>("LineSymbol");
  b.Integer<&C::AreaGroup, &C::AreaGroup>("AreaGroup");
  b.Boolean<&C::ChangeAreaColorAndSymbol, &C::ChangeAreaColorAndSymbol>("ChangeAreaColorAndSymbol");
  b.Integer<&C::AreaColor, &C::AreaColor>("AreaColor");
  b.Integer<&C::AreaSymbol, &C::AreaSymbol>("AreaSymbol");
  b.String<&C::AreaColorPropertyName, &C::AreaColorPropertyName>("AreaColorPropertyName");
  b.String<&C::AreaSymbolPropertyName, &C::AreaSymbolPropertyName>("AreaSymbolPropertyName");
  b.Integer<&C::HolesGroup, &C::HolesGroup>("HolesGroup");
  b.Integer<&C::HolesColor, &C::HolesColor>("HolesColor");
  b.Integer<&C::HolesSymbol, &C::HolesSymbol>("HolesSymbol");
  b.Boolean<&C::AreaInHa, &C::AreaInHa>("AreaInHa");
  b.Integer<&C::RoundArea, &C::RoundArea>("RoundArea");
  // The text stands for a class pointer: the getter gives the name of the class found, not the
  // text that was set.
  b.String<&C::GetAreaElementClassName, &C::SetAreaElementClassName>("AreaElementClassName");
}

SULKA_DEFINE_CLASS(TExportLHCPoints, kUnit) {
  using C = TExportLHCPoints;
  b.Object<TEntity, &C::GetPointsEntity, &C::SetPointsEntity>("PointsEntity");
}

SULKA_DEFINE_CLASS(TExportLHCTexts, kUnit) {
  using C = TExportLHCTexts;
  b.String<&C::GetCodePageStr, &C::SetCodePageStr>("CodePageStr");
}

namespace {

TEntity* EntityOf(TElement* e) { return e ? e->AsEntity() : nullptr; }

bool HasChildren(TEntity* e) { return e && e->GetCount() > 0; }

// The line a block line holds, nil without one.
TPolyLineElement* LineOf(TElement* feature) {
  auto* f = feature ? feature->As<TGeometryElement>() : nullptr;
  TGeometry* g = f ? f->GetGeometry() : nullptr;
  return g ? g->As<TPolyLineElement>() : nullptr;
}

// Frees those children of the layer. Taking them out one by one would
// search the layer's list for each; the layer is emptied from its end
// instead and takes the others back in their order.
void FreeChildren(TEntity* layer, const std::unordered_set<TElement*>& gone) {
  if (gone.empty()) return;
  // The children to keep are collected before the layer is emptied, since the layer alone knows
  // their order. With children A, B, C, D and B to go, the layer takes back A, C, D, and B is
  // freed last, when the layer no longer holds it.
  std::vector<TElement*> kept;
  kept.reserve(size_t(layer->GetCount()));
  for (TElement* c : layer->Children())
    if (!gone.count(c)) kept.push_back(c);
  while (layer->GetCount() > 0) layer->DeleteElement(layer->GetLastIndex());
  for (TElement* c : kept) layer->SetNextElement(c);
  for (TElement* e : gone) e->Free();
}

// Progress goes by element, told about every half percent: a message for
// each of many thousand lines would cost more than the work.
int ProgressStep(int count) { return std::max(1, count / 200); }

// A line made of member lines has no vertices of its own to change.
bool Composite(const TPolyLineElement* line) { return line->Is<TMultiPolyLineElement>(); }

// The Cislo of every block feature of the layer, given back after a run that
// numbered them for the block.
std::vector<std::pair<ElementRef<TMaveLElement>, int32_t>> Numbers(TEntity* layer) {
  // Each number is paired with a reference and not a bare pointer, because a feature may be freed
  // during the run; RestoreNumbers then skips it. No layer gives an empty list.
  std::vector<std::pair<ElementRef<TMaveLElement>, int32_t>> out;
  if (!layer) return out;
  for (TElement* c : layer->Children())
    if (auto* m = c ? c->As<TMaveLElement>() : nullptr) out.emplace_back(ElementRef<TMaveLElement>(m), m->Cislo);
  return out;
}

// The block written carries the export's numbers; the project's own
// features keep theirs, by which their rows are found in the block they were
// read from (a project saved with the export's numbers would read another
// feature's row, or none, when opened again).
// A feature exported into the very block it was read from keeps the
// export's number once the block is in place (the exporter filed it so):
// that block's rows are numbered so now. A run that failed left the block
// as it was, and every feature gets its number back.
void RestoreNumbers(const std::vector<std::pair<ElementRef<TMaveLElement>, int32_t>>& before,
                    const std::string& blockName, bool written) {
  for (const auto& [ref, cislo] : before)
    if (TMaveLElement* m = ref.get(); m && !(written && SameBlockFolder(m->GetBlockName(), blockName)))
      m->Cislo = cislo;
}

}  // namespace

// ---------------------------------------------------------------------------
// TExportLHCBasic

void TExportLHCBasic::SetControlDIR(const std::string& dir) { controlDir_ = ExpandPath(dir); }

// The name "0" means no block just as an empty one does, and the tools then return before touching
// anything.
bool TExportLHCBasic::WantsBlock() const { return !BlockName.empty() && BlockName != "0"; }

void TExportLHCBasic::FreeRegisterIfAllowed() {
  if (!FreeRegisterIfPossible) return;
  if (TRegister* reg = FindObjectModelRegister(false)) reg->Free();
}

// Posted as a message, so the tool itself marks nothing; PrepareLines calls it when the project's
// own lines may have been changed.
void TExportLHCBasic::ProjectChanged() { PostMessageTo(this, MessageCode::ProjectModified, nullptr, nullptr); }

// ---------------------------------------------------------------------------
// TExportLHCLines

double TExportLHCLines::Tolerance() const { return GenerTolerance > 0 ? GenerTolerance : kDefaultTolerance; }

// Finds the block line that holds this geometry in the current lines layer. It must be asked after
// CopyLines, which changes the layer: the same call before it would look among the originals.
TMavelLineElement* TExportLHCLines::BlockLineOf(TElement* line) const {
  TEntity* lines = GetLinesEntity();
  if (!line || !lines) return nullptr;
  TElement* f = line->FindUpByClassOwnedBy(TMavelLineElement::StaticClass(), lines);
  return f ? f->As<TMavelLineElement>() : nullptr;
}

// Copying comes first because it makes the copies the LinesEntity, and both later steps read that
// layer again. Joining and thinning therefore change the copies and leave the originals alone.
void TExportLHCLines::PrepareLines() {
  // Without a copy the lines of the project itself are joined and thinned.
  const bool own = !CreateLinesCopy;
  if (CreateLinesCopy) CopyLines();
  if (JoinLines) JoinLinesAtNodes();
  // Thinning follows joining because the walk always keeps the two ends of a line. The vertex
  // where two lines met can be dropped only once it lies inside one joined line.
  if (GeneralizeLines) GeneraliseLines();
  if (own && (JoinLines || GeneralizeLines)) ProjectChanged();
}

void TExportLHCLines::DoIt() {
  if (!WantsBlock()) return;
  if (!HasChildren(GetLinesEntity())) return;
  const ElementRef<TExportLHCLines> self(this);
  // The numbers are taken before the inner exporter gives the features those of the block. Without
  // AllInOriginal the list stays empty and RestoreNumbers is not called.
  const auto before = AllInOriginal ? Numbers(GetLinesEntity()) : decltype(Numbers(nullptr)){};
  StartProgress(Comment, 0, 0);
  if (!AllInOriginal) PrepareLines();
  // The preparation pumps messages, and what runs there may free this tool. From then on no member
  // may be touched, so the test comes before the next call.
  if (!self) return;
  ProgressText("Tvorba Mavelogie");
  BuildLineNetwork();
  ProgressText("... a vlastní export");
  int32_t innerError = 0;
  // Read only now, since CopyLines may have put another layer in place of the one checked at the
  // start.
  TEntity* lines = GetLinesEntity();
  if (lines) {
    Owned<TExportLinesToMavel> exp = MakeOwned<TExportLinesToMavel>();
    exp->SetName("Export linií do bloku " + BlockName);
    exp->SetInput(lines);
    exp->SetBlockName(BlockName);
    exp->ControlDir = GetControlDIR();
    exp->RegisterObject = true;
    exp->ExportDBF = true;
    exp->CreateFromSource = DBFromSource;
    // The links come from the tree of nodes, and BuildLineNetwork makes that tree only with
    // CreateMavelogy.
    exp->SetNoLinks(!CreateMavelogy);
    exp->DoIt();
    // Kept in a local variable first, because the tool may be gone after the inner run; it goes
    // into Error only after the test of self.
    innerError = exp->Error;
  }
  if (!self) return;
  // A script (and a batch run) sees the block left unwritten.
  Error = innerError;
  if (AllInOriginal) RestoreNumbers(before, BlockName, innerError == 0);
  EndProgress();
  FreeRegisterIfAllowed();
}

// Builds the tree of line nodes the export reads its links from. A tree left from an earlier run
// is freed first, so the tool holds one network, belonging to the present lines. The new tree
// becomes a child of the tool and lives on after this call.
void TExportLHCLines::BuildLineNetwork() {
  TEntity* lines = GetLinesEntity();
  if (!lines || !CreateMavelogy) return;
  if (TSpaceLineBegEndCell* old = network_.get()) old->Free();
  TSpaceLineBegEndCell* tree = ReadLineNodes(lines);
  if (!tree) return;
  SetNextElement(tree);
  network_ = tree;
  {
    TDeleteDirectRelationsToLinesInQTree drop;
    drop.SetName("Rušení QTree vazeb na linie");
    drop.SetInput(tree);
    drop.DoIt();
  }
}

// Makes a copy of every block line that has a polyline, with its own vertices, and then puts the
// collection in place of LinesEntity. Children of other classes or without a line are left out.
// The collection is a child of the tool from the start, so a run broken off leaves it with an
// owner.
void TExportLHCLines::CopyLines() {
  TEntity* lines = GetLinesEntity();
  if (!lines) return;
  ProgressText("Kopírování linií");
  SetProgressMax(lines->GetLastIndex());
  auto* copies = new TPolyLineCollection();
  copies->SetName("Lines copy");
  SetNextElement(copies);
  const ElementRef<TPolyLineCollection> copiesRef(copies);
  const ElementRef<TEntity> linesRef(lines);
  ThrottledPump pump;
  for (int i = 0;; ++i) {
    lines = linesRef.get();
    copies = copiesRef.get();
    if (!lines || !copies || i >= lines->GetCount()) break;
    // Progress moves once per step: 1000 lines give a step of 5, and with fewer than 400 lines
    // each one is told.
    if (i % ProgressStep(lines->GetCount()) == 0) SetProgress(i);
    auto* src = lines->GetElement(i) ? lines->GetElement(i)->As<TMavelLineElement>() : nullptr;
    TPolyLineElement* line = LineOf(src);
    if (line) {
      Owned<TElement> made = CopyElement(src);
      auto* copy = made ? made->As<TMavelLineElement>() : nullptr;
      // The new geometry is made from the class of the source line, so the copy keeps the kind of
      // line, and is then filled vertex by vertex. Changes to the copy's vertices do not reach the
      // original.
      Owned<TElement> geometry = TakeOwnership(line->ClassType().Create());
      auto* g = geometry ? geometry->As<TPolyLineElement>() : nullptr;
      if (copy && g) {
        std::vector<TPointRec> points;
        line->GetPoints(points);
        for (const TPointRec& p : points) g->AddXY(p.X, p.Y);
        g->RecalculateBoundsFromCoords();
        g->SetAbsRefX(line->GetAbsRefX());
        g->SetAbsRefY(line->GetAbsRefY());
        src->CopyAttributesTo(copy);
        copy->SetGeometry(g);
        // Ownership is let go only after the copy has taken the geometry, and below only after the
        // collection has taken the copy. If either object could not be made, the Owned handles
        // free the other and the line gets no copy.
        geometry.release();
        // Must follow CopyAttributesTo, or the source's values would overwrite the group, colour
        // and symbol set here.
        if (ChangeLinesCopy) {
          copy->Druh = static_cast<int16_t>(LineCopyGroup);
          copy->Barva = static_cast<int16_t>(LineCopyColor);
          copy->Znacka = static_cast<int16_t>(LineCopySymbol);
        }
        copies->AddElement(copy);
        made.release();
      }
    }
    pump.Pump();
  }
  if (copiesRef) SetLinesEntity(copiesRef.get());
  SetProgress(0);
  SetProgressMax(0);
}

// Merges the two lines at each node that has just two branches. In a chain a, b, c the node
// between a and b merges b into a when a receives, and a takes over b's far end. The next node
// then leads to a, so c can join it as well. Donor lines are only collected in the loop and freed
// after it.
void TExportLHCLines::JoinLinesAtNodes() {
  TEntity* lines = GetLinesEntity();
  if (!lines) return;
  ProgressText("Spojení linií...");
  TEntity* nodes = FindTwoBranchNodes(lines);
  // Without nodes the lines stay unjoined; the user is told and the export goes on with them as
  // they are.
  if (!nodes) {
    Report("Spojení linií se z nějakého důvodu nepodařilo, asi bude pršet", MsgKind::Information);
    return;
  }
  const ElementRef<TEntity> nodesRef(nodes);
  const ElementRef<TEntity> linesRef(lines);
  SetProgressMax(nodes->GetLastIndex());
  ThrottledPump pump;
  std::unordered_set<TElement*> donors;
  for (int i = 0;; ++i) {
    nodes = nodesRef.get();
    if (!nodes || !linesRef || i >= nodes->GetCount()) break;
    if (i % ProgressStep(nodes->GetCount()) == 0) SetProgress(i);
    auto* node = nodes->GetElement(i) ? nodes->GetElement(i)->As<TNode>() : nullptr;
    TNodeBranch* ba = nullptr;
    TNodeBranch* bb = nullptr;
    // For a child that is not a node both branches stay null. The lines and features found from
    // them are then null too, and join is false before anything is dereferenced.
    if (node) FirstTwoNodeBranches(node, ba, bb);
    TPolyLineElement* la = ba ? ba->GetLine() : nullptr;
    TPolyLineElement* lb = bb ? bb->GetLine() : nullptr;
    TMavelLineElement* fa = BlockLineOf(la);
    TMavelLineElement* fb = BlockLineOf(lb);
    // A line closing on itself at the node (a ring, a line of no length)
    // has nothing to join with there.
    bool join = fa && fb && fa != fb && la != lb && fa->Druh == fb->Druh;
    if (join && !Join_IgnorePresnost && fa->Presnost != fb->Presnost) join = false;
    // LineBegin tells whether a line starts at the node. When one line ends there and the other
    // starts, a single direction runs through and they may join; two starts or two ends would need
    // one line turned round.
    if (join && Join_SameDirection && ba->LineBegin == bb->LineBegin) join = false;
    // The joined line keeps one feature, the receiver, so of two symbols one would be lost. Such
    // pairs stay apart.
    if (join && fa->Symbol > 0 && fb->Symbol > 0) join = false;
    if (join && (Composite(la) || Composite(lb))) join = false;
    if (join) {
      // The line with a symbol receives the other.
      if (fa->Symbol <= 0 && fb->Symbol > 0) {
        // Branch, line and feature are swapped together, so that ba, la and fa go on describing
        // one line, the receiver, and bb, lb and fb the donor.
        std::swap(ba, bb);
        std::swap(la, lb);
        std::swap(fa, fb);
      }
      // Both flags are read now because the node is emptied below, and HandOverFarLineEnd still
      // needs them after the branches are gone.
      const bool receiverBegins = ba->LineBegin;
      const bool donorBegins = bb->LineBegin;
      T2DCoordinate* ref = fa->GetRefPoint();
      const double refX = ref ? ref->GetX() : 0;
      const double refY = ref ? ref->GetY() : 0;
      MergeLineThroughNode(la, receiverBegins, lb, donorBegins);
      // The reference point is asked for again after the merge and gets the receiver's old
      // position, so joining does not move it.
      if (T2DCoordinate* p = fa->GetRefPoint()) {
        p->SetX(refX);
        p->SetY(refY);
      }
      node->FreeAll();
      HandOverFarLineEnd(la, receiverBegins, lb, donorBegins);
      // No node leads to the donor any more; it goes with the others at
      // the end, in one pass over the layer.
      donors.insert(fb);
    }
    pump.Pump();
  }
  if (TEntity* n = nodesRef.get()) n->Free();
  // This runs also when the loop broke off early: the vertices of the donors collected so far are
  // already in their receivers, and leaving them in the layer would export those stretches twice.
  if (TEntity* l = linesRef.get()) FreeChildren(l, donors);
  SetProgress(0);
}

void TExportLHCLines::GeneraliseLines() {
  TEntity* lines = GetLinesEntity();
  if (!lines) return;
  ProgressText("Generalizace...");
  SetProgressMax(lines->GetLastIndex());
  const double tolerance = Tolerance();
  const ElementRef<TEntity> linesRef(lines);
  ThrottledPump pump;
  std::vector<char> keep;
  for (int i = 0;; ++i) {
    lines = linesRef.get();
    if (!lines || i >= lines->GetCount()) break;
    if (i % ProgressStep(lines->GetCount()) == 0) SetProgress(i);
    auto* feature = lines->GetElement(i) ? lines->GetElement(i)->As<TMavelLineElement>() : nullptr;
    TPolyLineElement* line = LineOf(feature);
    // Two vertices are both ends and always stay, so shorter lines are passed over. With a
    // tolerance of 0.001, the vertices (0, 0), (5, 0.0005), (10, 0) give the mask 1, 0, 1: the
    // middle one lies 0.0005 from the chord and goes. At 0.002 from it, it would stay.
    if (line && !Composite(line) && line->GetCoordsCount() >= 3) {
      // The line's own store, read in place; it changes only below.
      GeneraliseWalk(line->Points(), tolerance, keep);
      bool drops = false;
      for (char k : keep) drops = drops || !k;
      // A line that loses nothing is not written to; one that does needs its bounds worked out
      // again from the vertices left.
      if (drops) {
        line->KeepCoords(keep);
        line->RecalculateBoundsFromCoords();
      }
    }
    pump.Pump();
  }
  SetProgress(0);
  SetProgressMax(0);
}

// ---------------------------------------------------------------------------
// TExportLHCLinesAndAreas

void TExportLHCLinesAndAreas::SetAreasEntity(TEntity* e) {
  // Setting the same layer again must do nothing: releasing it first could free the very layer
  // about to be kept.
  if (e == areasEntity_.get()) return;
  ReleaseAreasEntity();
  areasEntity_ = e;
  if (e) SetNextElement(e);
}

void TExportLHCLinesAndAreas::ReleaseAreasEntity() {
  TEntity* old = areasEntity_.get();
  // The member is cleared before the layer is taken out, so the tool no longer names a layer that
  // may be freed below. The owners are counted only after the removal, when this tool is no longer
  // one of them.
  areasEntity_ = nullptr;
  if (!old) return;
  SetElementToRemove(old);
  // Freed unless another container keeps it.
  if (old->GetOwnersCount() == 0) old->Free();
}

void TExportLHCLinesAndAreas::Destroying() {
  // The areas belong to whoever else holds them; the tool only lets go.
  ReleaseAreasEntity();
  TExportLHCLines::Destroying();
}

std::string TExportLHCLinesAndAreas::GetAreaElementClassName() const {
  return areaElementClass_ ? areaElementClass_->Name : std::string();
}

void TExportLHCLinesAndAreas::SetAreaElementClassName(const std::string& name) {
  areaElementClass_ = FindElementClass(name);
}

// Runs one of two ways. With AllInOriginal the given areas are exported as they are, over a
// network built on the lines. Otherwise the lines are prepared, new areas are built from them, and
// these take their attributes from the given areas. Either way the lines must be there first, so
// FindLinesInAreas comes before both.
void TExportLHCLinesAndAreas::DoIt() {
  if (!WantsBlock()) return;
  if (!HasChildren(GetAreasEntity())) return;
  if (!GetLinesEntity() && !FindLinesInAreas) return;
  const ElementRef<TExportLHCLinesAndAreas> self(this);
  const auto before = AllInOriginal ? Numbers(GetAreasEntity()) : decltype(Numbers(nullptr)){};
  StartProgress("Export do bloku: " + BlockName, 0, 0);
  if (FindLinesInAreas) {
    ProgressText("Extrakce linií");
    ExtractLinesFromAreas();
  }
  if (!self) return;
  if (AllInOriginal) {
    // BuildLineNetwork returns at once without this flag, and the areas are exported together with
    // the network of their lines.
    CreateMavelogy = true;
    BuildLineNetwork();
  } else {
    PrepareLines();
    if (!self) return;
    ProgressText("Tvorba neploch");
    BuildAreasFromLines();
    if (!self) return;
    ProgressText("Příprava ploch na export");
    PrepareAreasForExport();
  }
  if (!self) return;
  ProgressText("Vlastní export...");
  // Rebuilt areas are exported through the prepared collection, whose features carry the group,
  // colour and symbol; the areas given stay as the source of attributes.
  TEntity* input = AllInOriginal ? GetAreasEntity() : GetPreparedAreas();
  int32_t innerError = 0;
  if (input && GetLinesEntity()) {
    Owned<TExportAreasToMavel> exp = MakeOwned<TExportAreasToMavel>();
    exp->SetName("Export ploch a tak do bloku " + BlockName);
    exp->SetInput(input);
    exp->SetLines(GetLinesEntity());
    exp->SetBlockName(BlockName);
    exp->ControlDir = GetControlDIR();
    exp->RegisterObject = true;
    exp->ExportDBF = true;
    exp->DBFLinii = true;
    exp->CreateFromSource = DBFromSource;
    exp->PlochyVHa = AreaInHa;
    exp->RoundArea = RoundArea;
    exp->DoIt();
    innerError = exp->Error;
  }
  if (!self) return;
  // A script (and a batch run) sees the block left unwritten.
  Error = innerError;
  if (AllInOriginal) RestoreNumbers(before, BlockName, innerError == 0);
  ProgressText("Hotovo!");
  EndProgress();
  FreeRegisterIfAllowed();
}

void TExportLHCLinesAndAreas::ExtractLinesFromAreas() {
  TEntity* areas = GetAreasEntity();
  if (!areas) return;
  Owned<TLineExtractor> extractor = MakeOwned<TLineExtractor>();
  extractor->SetInput(areas);
  // A border between two areas belongs to both; taken twice, it would become two block lines in
  // the same place.
  extractor->NoDuplicates = true;
  extractor->MaxLevel = MaxLineLevel;
  extractor->DoIt();
  auto* lines = new TPolyLineCollection();
  SetNextElement(lines);
  if (TEntity* found = EntityOf(extractor->GetOutput())) {
    for (TElement* c : found->Children()) {
      auto* g = c ? c->As<TPolyLineElement>() : nullptr;
      if (!g) continue;
      auto* line = new TMavelLineElement();
      // The new block line takes the found line itself, not a copy of it. Joining or thinning
      // without CreateLinesCopy therefore works on the geometry the areas hold too.
      line->SetGeometry(g);
      line->Druh = static_cast<int16_t>(LineGroup);
      line->Barva = static_cast<int16_t>(LineColor);
      line->Znacka = static_cast<int16_t>(LineSymbol);
      lines->AddElement(line);
    }
    // The extractor's list holds the lines the areas keep; only the list goes.
    if (found->GetOwnersCount() == 0) {
      while (found->GetCount() > 0) found->SetElementToRemove(found->Children().back());
      found->Free();
    }
  }
  // The extracted lines replace any LinesEntity given before, and all later steps read them.
  SetLinesEntity(lines);
}

void TExportLHCLinesAndAreas::BuildAreasFromLines() {
  TEntity* lines = GetLinesEntity();
  if (!lines) return;
  if (TTool* old = areaBuilder_.get()) old->Free();
  // The builder keeps the tree of nodes the export reads the links from;
  // it lives as long as the tool.
  auto* builder = new TAreasFromClearLines();
  SetNextElement(builder);
  areaBuilder_ = builder;
  builder->SetInput(lines);
  builder->DoIt();
  // The reference turns null when the builder was freed during its own run; the local pointer must
  // not be used then.
  if (!areaBuilder_) return;
  TEntity* areas = EntityOf(builder->GetOutput());
  // A result that already has an owner is left with it; otherwise the tool takes it, so that it is
  // not lost.
  if (areas && areas->GetOwnersCount() == 0) SetNextElement(areas);
  rebuilt_ = areas;
}

// Wraps each rebuilt area in a block feature and finds the given area under its reference point. A
// hit lends its attributes; without one the area is a hole and takes the Holes values. A unit with
// one clearing inside thus gives two features: the ring with the unit's attributes and the
// clearing as a hole.
void TExportLHCLinesAndAreas::PrepareAreasForExport() {
  TEntity* rebuilt = GetRebuiltAreas();
  TEntity* units = GetAreasEntity();
  if (!rebuilt || !units) return;
  auto* prepared = new TAreaCollection();
  SetNextElement(prepared);
  prepared_ = prepared;
  TRectEntityQTree* tree = nullptr;
  {
    TAddEntityToQTree add;
    add.SetInput(units);
    add.DoIt();
    tree = add.GetOutput() ? add.GetOutput()->As<TRectEntityQTree>() : nullptr;
  }
  // The tool takes the tree, so it outlives the helper that built it and can be searched in the
  // loop below.
  if (tree) SetNextElement(tree);
  const ElementRef<TRectEntityQTree> treeRef(tree);
  const ElementRef<TEntity> rebuiltRef(rebuilt);
  const ElementRef<TAreaCollection> preparedRef(prepared);
  Owned<TFindRectEntityInQTreeByXY> finder = MakeOwned<TFindRectEntityInQTreeByXY>();
  finder->SetInput(tree);
  const int last = rebuilt->GetLastIndex();
  if (last + 1 > 50) SetProgressMax(last);
  ThrottledPump pump;
  for (int i = 0;; ++i) {
    rebuilt = rebuiltRef.get();
    prepared = preparedRef.get();
    if (!rebuilt || !prepared || i >= rebuilt->GetCount()) break;
    // Messages are pumped once in 50 areas, and both collections are tested right after, because
    // the bare pointers read at the top of the loop may have died meanwhile.
    if (i % 50 == 0) {
      SetProgress(i);
      pump.Pump();
      if (!rebuiltRef || !preparedRef) break;
    }
    auto* area = rebuilt->GetElement(i) ? rebuilt->GetElement(i)->As<TAreaElement>() : nullptr;
    if (!area) continue;
    auto* e = new TMavelExportAreaElement();
    e->SetGeometry(area);
    TElement* found = nullptr;
    if (treeRef) {
      finder->X = area->GetAbsRefX();
      finder->Y = area->GetAbsRefY();
      // The finder serves all areas, so the last hit is cleared first; otherwise a hole could take
      // the attributes of the area before it.
      finder->SetOutput(nullptr);
      finder->DoIt();
      found = finder->GetOutput();
    }
    if (found) {
      if (auto* feature = found->As<TGeometryElement>()) {
        // A feature may hold several parts, so the fixed area is read from the part at the point
        // and not from the feature. Where no area part is hit, the rebuilt area keeps its own
        // values.
        TGeometry* hit = feature->GetHitGeometry(finder->X, finder->Y, 0);
        if (auto* part = hit ? hit->As<TAreaElement>() : nullptr) {
          area->SetFixedArea(part->GetFixedArea());
          area->SetFixedAreaIndex(part->GetFixedAreaIndex());
        }
      }
      e->SetExportProperties(found);
      e->Druh = static_cast<int16_t>(AreaGroup);
      if (ChangeAreaColorAndSymbol) {
        e->Barva = static_cast<int16_t>(AreaColor);
        e->Znacka = static_cast<int16_t>(AreaSymbol);
      } else {
        // Without fixed values the colour and symbol come from the found area's properties, whose
        // names the user sets.
        e->Barva = static_cast<int16_t>(found->GetPropertyInteger(AreaColorPropertyName));
        e->Znacka = static_cast<int16_t>(found->GetPropertyInteger(AreaSymbolPropertyName));
      }
    } else {
      e->Druh = static_cast<int16_t>(HolesGroup);
      e->Barva = static_cast<int16_t>(HolesColor);
      e->Znacka = static_cast<int16_t>(HolesSymbol);
    }
    prepared->AddElement(e);
  }
  SetProgressMax(0);
}

// ---------------------------------------------------------------------------
// TExportLHCPoints

void TExportLHCPoints::DoIt() {
  if (!WantsBlock()) return;
  TEntity* points = GetPointsEntity();
  if (!HasChildren(points)) return;
  const ElementRef<TExportLHCPoints> self(this);
  int32_t innerError = 0;
  StartProgress(Comment, 0, 0);
  {
    // The exporter lives only in this block, so it is gone before the tool ends its progress; its
    // error is saved before that.
    Owned<TExportPointsToMavel> exp = MakeOwned<TExportPointsToMavel>();
    exp->SetName("Export bodů do bloku " + BlockName);
    exp->SetInput(points);
    exp->SetBlockName(BlockName);
    exp->ControlDir = GetControlDIR();
    exp->ExportDBF = true;
    exp->CreateFromSource = DBFromSource;
    exp->DoIt();
    innerError = exp->Error;
  }
  if (!self) return;
  // A script (and a batch run) sees the block left unwritten.
  Error = innerError;
  EndProgress();
  FreeRegisterIfAllowed();
}

// ---------------------------------------------------------------------------
// TExportLHCTexts and INFO.TXT

std::string InfoCodePageText(TCodePage page) {
  // A page without a number here, such as cpIBM, leaves the switch and gets the text at the end.
  switch (page) {
    case TCodePage::cpLatin2:
      return "852";
    case TCodePage::cpWindows:
      return "1250";
    case TCodePage::cpKamenickych:
      return "867";
    case TCodePage::cpIBM:
      break;
  }
  return "HOGOFOGO";
}

namespace {
std::string InfoPath(const std::string& blockDir);
}  // namespace

// Rewrites INFO.TXT with the coordinate system first, the other old lines in their order, and the
// code page last. An old file with CODEPAGE=852 and X=1 becomes SOURADNYSYSTEM=JTSK, X=1,
// CODEPAGE=1250 when given 1250. The old pair is dropped on the way, so a second call does not
// double the keys.
void WriteBlockInfoKeys(const std::string& blockDir, const std::string& codePage) {
  const std::string path = InfoPath(blockDir);
  std::string old;
  if (!ReadRegularFile(path, old, kMaxSideFileBytes)) old.clear();
  std::string text = "SOURADNYSYSTEM=JTSK\r\n";
  // The other keys (the block's rectangle and any a reader of its own may
  // want) stay as they were.
  size_t at = 0;
  while (at < old.size()) {
    size_t eol = old.find('\n', at);
    // A last line without a line end reaches to the end of the text; at then passes the size and
    // the loop stops.
    if (eol == std::string::npos) eol = old.size();
    std::string line = old.substr(at, eol - at);
    at = eol + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Keys are compared without blanks and case, so "Code Page = 852" counts as CODEPAGE and is
    // replaced. A line without "=" is compared whole.
    const size_t eq = line.find('=');
    std::string key = eq == std::string::npos ? line : line.substr(0, eq);
    std::string upper;
    for (char c : key)
      if (c != ' ' && c != '\t') upper += (c >= 'a' && c <= 'z') ? char(c - 32) : c;
    if (upper == "SOURADNYSYSTEM" || upper == "CODEPAGE" || line.empty()) continue;
    text += line + "\r\n";
  }
  text += "CODEPAGE=" + codePage + "\r\n";
  ReplaceFileContents(path, text);
}

void TExportLHCTexts::SetCodePageStr(const std::string& text) {
  // The text becomes one line of INFO.TXT, and a line break in it would add lines of its own to
  // the file. The value set before stays.
  if (text.find_first_of("\r\n") != std::string::npos) {
    Report("Kódová stránka nesmí obsahovat konec řádku: " + text, MsgKind::Error);
    return;
  }
  codePageStr_ = text;
}

namespace {

std::string InfoPath(const std::string& blockDir) {
  std::string dir = blockDir;
  IncludeBackslash(dir);
  return ResolvePath(dir + "INFO.TXT");
}

// INFO.TXT names the code page before the texts are written; a run that
// does not finish puts the old file back, so the old texts are still read
// in the code page they were written in, and takes away the file it wrote
// into a block that had none.
class InfoRestore {
 public:
  explicit InfoRestore(const std::string& blockDir) : path_(InfoPath(blockDir)) {
    had_ = ReadRegularFile(path_, old_, kMaxSideFileBytes);
  }
  ~InfoRestore() {
    if (done_) return;
    // Nothing may leave a destructor, which may itself be running because of an exception, so a
    // failed restore is reported instead of thrown.
    try {
      if (had_) {
        ReplaceFileContents(path_, old_);
      } else {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
        if (ec) throw std::filesystem::filesystem_error("", path_, ec);
      }
    } catch (const std::exception& ex) {
      Report("Soubor " + path_ + " nelze obnovit: " + ex.what(), MsgKind::Error);
    }
  }
  InfoRestore(const InfoRestore&) = delete;
  InfoRestore& operator=(const InfoRestore&) = delete;
  void Done() { done_ = true; }

 private:
  std::string path_;
  std::string old_;
  bool had_ = false;
  bool done_ = false;
};

}  // namespace

void TExportLHCTexts::DoIt() {
  if (!WantsBlock()) return;
  TEntity* input = EntityOf(GetInput());
  if (!HasChildren(input)) return;
  const ElementRef<TExportLHCTexts> self(this);
  const ElementRef<TEntity> inputRef(input);
  // A page set by the user wins over that of the process. The same text goes into a new block,
  // INFO.TXT and so the writer.
  const std::string codePage = codePageStr_.empty() ? InfoCodePageText(ProcessCodePage()) : codePageStr_;
  const auto before = Numbers(input);
  bool failed = false;
  try {
    if (!std::filesystem::is_directory(ResolvePath(BlockName)))
      CreateNewBlock(BlockName, false, CodePageFromNumber(codePage));
    // Must stand before the first WriteBlockInfoKeys, since it reads the file as it was. Any way
    // out of this block before Done puts that content back.
    InfoRestore restore(BlockName);
    // The writer encodes the strings in the code page INFO.TXT names, the
    // one a reader decodes them with.
    WriteBlockInfoKeys(BlockName, codePage);
    BlockWriter writer(BlockName, BlockKinds::Texts);
    writer.WriteText(nullptr);
    StartProgress(Comment, 0, input->GetLastIndex());
    ProgressText(BlockName);
    ThrottledPump pump;
    for (int i = 0;; ++i) {
      input = inputRef.get();
      if (!input || i >= input->GetCount()) break;
      if (i % 50 == 0) {
        SetProgress(i);
        pump.Pump();
        if (!self) return;
        input = inputRef.get();
        if (!input) break;
      }
      auto* text = input->GetElement(i) ? input->GetElement(i)->As<TMavelTextElement>() : nullptr;
      if (!text) continue;
      // The number is the position in the layer, counted with children that are not texts: a text,
      // a point and a text give 1 and 3.
      text->Cislo = i + 1;
      // A text no record can hold is listed by the writer; the others go.
      writer.WriteText(text);
    }
    // The layer vanished on the way, so nothing is committed, and leaving here lets restore put
    // INFO.TXT back.
    if (!inputRef) {
      if (self) Error = 1;
      Report("Vrstva textů byla během exportu zrušena, blok zůstal beze změny.", MsgKind::Error);
      EndProgress();
      return;
    }
    if (!writer.Errors().empty()) {
      std::string list;
      for (const std::string& why : writer.Errors()) list += "\n" + why;
      Report("Texty, které blok neudrží, vynechány:" + list, MsgKind::Warning);
    }
    writer.Commit();
    // Called straight after the commit: the block now holds texts in the new code page, so the old
    // INFO.TXT must not return even if the next write fails.
    restore.Done();
    // The writer put its own keys; the file takes those of the export, the
    // rectangle staying.
    WriteBlockInfoKeys(BlockName, codePage);
  } catch (const std::exception& ex) {
    failed = true;
    Report(std::string("Export textů do bloku ") + BlockName + " selhal: " + ex.what(), MsgKind::Error);
  }
  if (!self) return;
  Error = failed ? 1 : 0;
  RestoreNumbers(before, BlockName, !failed);
  EndProgress();
  FreeRegisterIfAllowed();
}

}  // namespace sulka
