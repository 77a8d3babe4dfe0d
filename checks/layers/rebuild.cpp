/*
 * Rebuilds area layers from their border lines and gives the resulting areas to features by label
 * point. Three tools follow one path: lines go to an area builder, a quadtree is made over areas
 * or source layers, and each label point is looked up in it with PickAt. One swaps new areas into
 * the features of an existing layer, one merges two layers into an output, and one makes a feature
 * for each area that a point hits. Intermediate results hang on the tool as named children. Window
 * messages run between steps, so after each pump the code checks that what it works on still
 * exists.
 */
#include "checks/layers/rebuild.h"

#include <unordered_set>
#include <vector>

#include "checks/layers/duplicates.h"
#include "checks/layers/novalidlines.h"
#include "checks/layers/workingsets.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/elements/owned.h"
#include "core/elements/valueelements.h"
#include "forestmodel/tools/lhclinejoin.h"
#include "forestmodel/tools/progressend.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/areasfromlines.h"
#include "geometry/spatial/pump.h"
#include "geometry/spatial/qtree.h"
#include "geometry/spatial/walkers.h"
#include "platform/ui.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "T_AreaLayerTools";
constexpr const char* kLostArea = "NewArea lost: ";
// Messages run at points 0, 50, 100 and so on, and the liveness checks are made right after them.
constexpr int kPointsPumpStep = 50;

// A null layer counts as empty, so callers can hand in a getter's result unchecked.
bool Filled(const TEntity* e) { return e && !e->IsEmpty(); }

// The tool and the layers it works on are still there after pending window
// messages ran (a handler may have freed any of them).
class Liveness {
 public:
  // The handle must be taken while the tool still exists. ToolAlive later looks it up and only
  // compares addresses, so it never reads through tool_, which may point to a freed tool by then.
  explicit Liveness(TTool* tool) : tool_(tool), handle_(HandleOf(tool)) {}
  bool ToolAlive() const { return ElementByHandle(handle_) == tool_; }

 private:
  TTool* tool_;
  int32_t handle_;
};

// Takes the invalid lines out of the given layer itself, not out of a copy. WithoutPrompt holds
// back the closing message box, which would otherwise interrupt the calling tool.
void ClearNoValid(TEntity* lines) {
  Owned<TClearNoValidLines> clear(new TClearNoValidLines());
  clear->WithoutPrompt = true;
  clear->SetInput(lines);
  clear->DoIt();
}

void NodeLines(TEntity* lines) {
  Owned<TClearLines> node(new TClearLines());
  node->SetInput(lines);
  node->DoIt();
}

void FreeDuplicates(TEntity* lines) {
  Owned<TFreeDuplicateGeometryLines> dup(new TFreeDuplicateGeometryLines());
  dup->WithoutPrompt = true;
  dup->SetInput(lines);
  dup->DoIt();
}

// The areas built from noded lines, or nil when none came.
TEntity* BuildAreas(TEntity* lines) {
  // The result outlives the builder and has no holder yet: callers must make it a child at once
  // with FreshChild. An output that is no entity is freed here, since nobody else would get hold
  // of it.
  Owned<TAreasFromClearLines> builder(new TAreasFromClearLines());
  builder->SetInput(lines);
  builder->DoIt();
  TElement* out = builder->GetOutput();
  if (out && !out->AsEntity()) {
    out->Free();
    return nullptr;
  }
  return out ? out->AsEntity() : nullptr;
}

// Adds one element without refreshing the box here; callers append in a loop and call UpdateBox
// once at the end.
void Append(TEntity* layer, TElement* e) {
  if (auto* r = layer->As<TRectEntity>()) r->AddElement(e);
  else layer->SetNextElement(e);
}

void UpdateBox(TEntity* layer) {
  if (auto* r = layer->As<TRectEntity>()) r->RecalculateBounds();
}

// Copies of the lines under the source into the collection, a line two
// areas share once.
void CopyLinesOf(TEntity* source, TRectEntity* into) {
  Owned<TLineExtractor> extractor(new TLineExtractor());
  // With copies in the collection, later noding splits those and not the source layer's own lines.
  extractor->CopyLines = true;
  extractor->NoDuplicates = true;
  extractor->SetInput(source);
  extractor->SetOutput(into);
  extractor->DoIt();
}

// Replaces one old area part of the feature by the new area under the
// part's label point. The new area is looked for and judged before the old
// part goes: a feature whose part has no free new area keeps the part and
// is named in the protocol.
// Answers false when the part kept its old area.
bool ReplacePart(TTool* tool, TGeometryElement* feature, TAreaElement* part, TMultiAreaElement* multi,
                 TRectEntityQTree* tree) {
  // The label point is read first because dropPart may free the part, and the point is still
  // needed for the new area.
  const double x = part->GetAbsRefX(), y = part->GetAbsRefY();
  TElement* hit = tree->PickAt(x, y, 0);
  auto* fresh = hit ? hit->As<TAreaElement>() : nullptr;
  // Takes the old area off the feature. A multi-area that loses its last part goes too, so that
  // the feature is not left with an empty geometry and the new area is then set through
  // SetNextGeometry.
  auto dropPart = [&] {
    if (multi) {
      multi->FreeElement(part);
      if (multi->IsEmpty()) feature->SetGeometry(nullptr);
    } else {
      feature->SetGeometry(nullptr);
    }
  };
  // A fixed area index other than 0 marks a new area that a feature has already taken.
  if (fresh && fresh->GetFixedAreaIndex() != 0) {
    // Two parts of one feature that became one area (the line between them
    // is gone): the feature has the area already and the part is covered.
    TGeometry* own = feature->GetGeometry();
    if (fresh == own || (own && fresh->IsOwnedBy(own))) {
      dropPart();
      return true;
    }
  }
  // No area lies under the label point, or another feature has it. If two features have their
  // label points in one new area, the first takes it, and the second keeps its old area and is
  // counted as lost.
  if (!fresh || fresh->GetFixedAreaIndex() != 0) {
    PostText(tool, MessageCode::ProtocolText, kLostArea + feature->GetName());
    return false;
  }
  // The new area takes over the old label point, so the feature's reference position stays where
  // it was.
  fresh->SetAbsRefX(x);
  fresh->SetAbsRefY(y);
  dropPart();
  // From here on the area is taken: a later part that hits it either belongs to this same feature
  // or is reported as lost.
  fresh->SetFixedAreaIndex(1);
  // A feature that gathers no parts would let the new area replace the
  // parts of its multi-area still to come: it goes into the multi-area.
  TGeometry* now = feature->GetGeometry();
  if (auto* present = now ? now->As<TMultiAreaElement>() : nullptr; present && !feature->GetMultiElement()) {
    present->AddElement(fresh);
    return true;
  }
  feature->SetNextGeometry(fresh);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Reconstruction

void TAreaLayerReconstruction::DoIt() {
  // Cleared before any check, so a run that ends early does not show the counts of the run before
  // it.
  Rebuilt = 0;
  Lost = 0;
  cleaned_ = false;
  const char* needs = "Rekonstrukce ploch vyžaduje funkčni vrstvu ";
  if (!Filled(GetLines())) {
    Report(std::string(needs) + "linií");
    return;
  }
  if (!Filled(GetAreas())) {
    Report(std::string(needs) + "ploch");
    return;
  }
  Liveness alive(this);
  StartProgress(Comment, 0, 0);
  ProgressEnd progressEnd(this);
  // Answers false when a message handler freed the tool or one of its layers; the caller must then
  // return without touching a member. The tool is checked before ProgressText as well, because
  // that call already uses it.
  auto phase = [&](const std::string& text) {
    if (!alive.ToolAlive()) return false;
    ProgressText(text);
    MessagePump().ProcessMessages();
    return alive.ToolAlive() && GetLines() && GetAreas();
  };
  const std::string lineStep = "Rekonstrukce linií ";
  const std::string areaStep = "Rekonstrukce ploch ";

  if (!phase(lineStep + "...čištění")) return;
  // Set before the first change to the lines, so it stays true even if the run stops at a later
  // step.
  cleaned_ = true;
  ClearNoValid(GetLines());
  NodeLines(GetLines());
  if (!phase(lineStep + "...odstranění duplicit")) return;
  FreeDuplicates(GetLines());
  // Noding splits lines and can leave pieces that bound nothing, which the first clearing could
  // not see.
  ClearNoValid(GetLines());

  if (!phase(areaStep + "...přeplochování")) return;
  // The tree of an earlier run goes before the areas it was built over.
  FreeChild(this, "LEVEL QT");
  FreeChild(this, "NewAreas");
  TEntity* built = BuildAreas(GetLines());
  // The area layer is still untouched here, but its lines have already been cleaned and noded.
  if (!built) return;
  FreshChild(this, built, "NewAreas");
  if (!phase(areaStep + "...tvorba QTree")) return;
  TRectEntityQTree* tree = FreshChild(this, NewTreeOverLayer(built, "LEVEL QT"), "LEVEL QT");
  ElementRef<TRectEntityQTree> treeRef(tree);
  if (!phase(areaStep + "...Záměna ploch")) return;
  SetProgressMax(GetAreas()->GetLastIndex());

  ThrottledPump pump;
  // The layer and its count are asked for anew at each step, since a handler may have freed the
  // layer or shortened it.
  for (int i = 0; GetAreas() && i < GetAreas()->GetCount(); ++i) {
    if (pump.Pump([&] { SetProgress(i); }) && (!alive.ToolAlive() || !GetAreas() || !treeRef)) return;
    if (i >= GetAreas()->GetCount()) break;
    TElement* e = GetAreas()->GetElement(i);
    auto* feature = e ? e->As<TGeometryElement>() : nullptr;
    // Stops the whole run. Features handled before this one keep their new areas, and the closing
    // protocol line is not written.
    if (!feature) {
      Report("Vrstva ploch neobsahuje Geometry elementy, končíme...");
      return;
    }
    TGeometry* g = feature->GetGeometry();
    if (!g) continue;
    auto* area = g->As<TAreaElement>();
    if (!area) {
      Report("Vrstva ploch neobsahuje plochy jako geometrii, končíme...");
      return;
    }
    if (auto* multi = area->As<TMultiAreaElement>()) {
      ElementRef<TMultiAreaElement> multiRef(multi);
      // Runs downwards because ReplacePart frees the part and may add the new area to the same
      // multi-area; the parts still to come have lower indexes. Example: parts 0 and 1 now lie in
      // one new area. Part 1 is replaced by it, then part 0 hits the same area, finds it owned by
      // the multi-area and is just dropped. Both count as rebuilt. multiRef ends the loop if the
      // emptied multi-area was freed.
      for (int p = multi->GetCount() - 1; p >= 0 && multiRef; --p) {
        if (p >= multi->GetCount()) continue;
        TElement* part = multi->GetElement(p);
        if (auto* a = part ? part->As<TAreaElement>() : nullptr)
          ++(ReplacePart(this, feature, a, multi, tree) ? Rebuilt : Lost);
      }
    } else {
      // The conditional yields the counter itself, so ++ raises the chosen one. Parts are counted,
      // not features: a multi-area of three parts adds three to the totals.
      ++(ReplacePart(this, feature, area, nullptr, tree) ? Rebuilt : Lost);
    }
  }
  PostText(this, MessageCode::ProtocolText,
           Comment + ": ploch s novou plochou " + std::to_string(Rebuilt) + ", se starou plochou " +
               std::to_string(Lost));
}

// ---------------------------------------------------------------------------
// Integration

void TIntegrateAreaLayers::DoIt() {
  // An Output set beforehand is kept, and the new features are appended to what it holds.
  if (!GetOutput()) SetOutput(FreshChild<TEntity>(this, new TOwnerEntity(), "Output"));
  if (Comment.empty()) Comment = "Area layers integration";
  const std::string missing = "chybí nebo je prázdná!";
  if (!Filled(GetAreas1())) {
    Report(Comment + " Areas1 " + missing);
    return;
  }
  if (!Filled(GetAreas2())) {
    Report(Comment + " Areas2 " + missing);
    return;
  }
  // Both line layers or neither: with only Lines1 set, true differs from false and the run ends
  // here. With neither, the borders are taken from the area layers below.
  if ((GetLines1() != nullptr) != (GetLines2() != nullptr)) {
    Report(Comment + " Lines " + missing);
    return;
  }
  TEntity* output = GetOutput()->AsEntity();
  if (!output) return;
  ElementRef<TEntity> outputRef(output);

  Liveness alive(this);
  StartProgress(Comment, 0, 0);
  ProgressEnd progressEnd(this);
  auto phase = [&](const char* text) {
    if (!alive.ToolAlive()) return false;
    ProgressText(text);
    MessagePump().ProcessMessages();
    return alive.ToolAlive() && GetAreas1() && GetAreas2() && outputRef;
  };

  // The two layers stay as they are: the build nodes copies of their lines.
  if (!phase("Hledání linií..")) return;
  auto* lines = FreshChild(this, new TPolyLineCollection(), "Lines");
  if (GetLines1() && GetLines2()) {
    CopyLinesOf(GetLines1(), lines);
    CopyLinesOf(GetLines2(), lines);
  } else {
    CopyLinesOf(GetAreas1(), lines);
    CopyLinesOf(GetAreas2(), lines);
  }
  lines->RecalculateBounds();
  if (lines->IsEmpty()) return;

  if (!phase("Příprava QTree 1...")) return;
  TRectEntityQTree* qt1 = FreshChild(this, NewTreeOverLayer(GetAreas1(), "QT 1"), "QT 1");
  if (!phase("Příprava QTree 2...")) return;
  TRectEntityQTree* qt2 = FreshChild(this, NewTreeOverLayer(GetAreas2(), "QT 2"), "QT 2");
  ElementRef<TRectEntityQTree> ref1(qt1), ref2(qt2);
  if (!phase("Sofistikovaná tvorba ploch...")) return;
  FreeChild(this, "NewAreas");
  TElement* made = nullptr;
  {
    Owned<TCreateAreasFromLinesTool> builder(new TCreateAreasFromLinesTool());
    builder->SetInput(lines);
    builder->DoIt();
    made = builder->GetOutput();
  }
  // The builder hands the noded line layer back when no area came.
  if (!made || made == lines || !made->AsEntity()) return;
  TEntity* built = FreshChild(this, made->AsEntity(), "NewAreas");
  if (!phase("Sofistikovaná tvorba ploch ... FINÁLE")) return;
  SetProgressMax(built->GetLastIndex());

  ThrottledPump pump;
  // The walk uses its own list of references, because areas are handed to features and messages
  // run meanwhile. An area freed in between reads as null and is skipped.
  const std::vector<TElement*> list = built->Children();
  std::vector<ElementRef<TElement>> refs(list.begin(), list.end());
  for (size_t i = 0; i < refs.size(); ++i) {
    SetProgress(static_cast<int32_t>(i));
    if (pump.Pump() && (!alive.ToolAlive() || !outputRef || !ref1 || !ref2)) return;
    auto* area = refs[i] ? refs[i]->As<TAreaElement>() : nullptr;
    if (!area) continue;
    const double x = area->GetAbsRefX(), y = area->GetAbsRefY();
    // Areas2 has precedence: a piece covered by both layers becomes a copy of the Areas2 feature,
    // one covered only by Areas1 a copy of that feature, and one covered by neither is left out.
    TElement* source = qt2->PickAt(x, y, 0);
    if (!source) source = qt1->PickAt(x, y, 0);
    if (!source) continue;
    // A copy is used because one source feature may cover several pieces: a feature cut into three
    // gives three output features, each with its own piece as geometry. A copy that is no geometry
    // feature is freed by its owner on continue.
    Owned<TElement> copy = CopyElement(source);
    auto* feature = copy ? copy->As<TGeometryElement>() : nullptr;
    if (!feature) continue;
    feature->SetGeometry(area);
    Append(outputRef.get(), copy.release());
  }
  UpdateBox(outputRef.get());
}

// ---------------------------------------------------------------------------
// Areas from lines and points

TStringListElement* TCreateAreasFromLinesAndPoints::GetTransferModel() const {
  // Made at first use and added as a child of the tool. Adding a child changes the tool, hence the
  // const_cast in this const getter.
  if (!transferModel_) {
    auto* model = new TStringListElement();
    model->SetName("TransferModel");
    const_cast<TCreateAreasFromLinesAndPoints*>(this)->SetNextElement(model);
    transferModel_ = model;
  }
  return transferModel_.get();
}

void TCreateAreasFromLinesAndPoints::DoIt() {
  TEntity* input = GetInput() ? GetInput()->AsEntity() : nullptr;
  if (!Filled(input)) {
    Error = kNoLines;
    return;
  }
  if (!Filled(GetPointsEntity())) {
    Error = kNoPoints;
    return;
  }
  // The class is chosen by name at run time. It must derive from TGeometryElement, because each
  // object made from it is given an area as its geometry.
  const ElementClass* featureClass = FindElementClass(AreaClassName);
  if (!featureClass || !featureClass->InheritsFrom(TGeometryElement::StaticClass())) {
    Error = kBadAreaClass;
    return;
  }
  if (GetOutput() && !GetOutput()->AsEntity()) {
    Error = kOutputNotEntity;
    return;
  }
  // Means that the preconditions held. It stays so on the later returns too, for instance when no
  // area could be built.
  Error = kDone;
  if (!GetOutput()) SetOutput(FreshChild<TEntity>(this, new TGeometryElementCollection(), "Output"));
  // Both references are taken before the first pump, so that a layer freed by a handler shows as
  // null in the check after it.
  ElementRef<TEntity> output(GetOutput()->AsEntity());
  ElementRef<TEntity> inputRef(input);

  Liveness alive(this);
  StartProgress(Comment.empty() ? GetName() : Comment, 0, 0);
  ProgressEnd progressEnd(this);
  ProgressText(CommentAreas.empty() ? "Areas" : CommentAreas);
  MessagePump().ProcessMessages();
  if (!alive.ToolAlive() || !inputRef || !GetPointsEntity() || !output) return;
  FreeChild(this, "Areas QT");
  FreeChild(this, "Areas");
  TEntity* built = BuildAreas(inputRef.get());
  if (!built) return;
  FreshChild(this, built, "Areas");

  ProgressText(CommentModel.empty() ? "Model" : CommentModel);
  TRectEntityQTree* tree = FreshChild(this, NewTreeOverLayer(built, "Areas QT"), "Areas QT");
  ElementRef<TRectEntityQTree> treeRef(tree);
  TEntity* points = GetPointsEntity();
  SetProgressMax(points->GetLastIndex());
  SetProgress(0);
  std::unordered_set<const TElement*> used;  // "SA": areas a point took already
  TStringListElement* model = GetTransferModel();
  ElementRef<TStringListElement> modelRef(model);
  const std::vector<TElement*> list = points->Children();
  std::vector<ElementRef<TElement>> refs(list.begin(), list.end());
  for (size_t i = 0; i < refs.size(); ++i) {
    if (i % kPointsPumpStep == 0) {
      SetProgress(static_cast<int32_t>(i));
      MessagePump().ProcessMessages();
      if (!alive.ToolAlive() || !output || !treeRef) return;
    }
    auto* point = refs[i] ? refs[i]->As<TRectEntity>() : nullptr;
    if (!point) continue;
    const double x = point->GetAbsRefX(), y = point->GetAbsRefY();
    TElement* hit = tree->PickAt(x, y, 0);
    auto* area = hit ? hit->As<TAreaElement>() : nullptr;
    // insert answers false in second for an area already in the set, so the first point in an area
    // makes its feature and further points there are skipped.
    if (!area || !used.insert(area).second) continue;
    area->SetAbsRefX(x);
    area->SetAbsRefY(y);
    Owned<TElement> made(featureClass->Create());
    auto* feature = made ? made->As<TGeometryElement>() : nullptr;
    if (!feature) continue;
    TAreaElement* geometry = area;
    // Without NoLines the feature gets the built area itself, as it does when the area is not a
    // TPolyLineAreaElement.
    if (NoLines)
      if (auto* bounded = area->As<TPolyLineAreaElement>()) geometry = bounded->CreateAreaElement();
    feature->SetGeometry(geometry);
    Append(output.get(), made.release());
    // If a handler freed the model, features are still made, only without transferred values.
    if (!modelRef) continue;
    for (int k = 0; k < modelRef->GetCount(); ++k) {
      // The item's name is the property read from the point, its value the property written on the
      // feature. An entry with name "Code" and value "Stand" copies the point's Code into the
      // feature's Stand; an entry with either half empty is skipped.
      const std::string from = modelRef->GetItemName(k), to = modelRef->GetValue(k);
      if (from.empty() || to.empty()) continue;
      feature->SetPropertyText(to, point->GetPropertyText(from));
    }
  }
  if (output) UpdateBox(output.get());
  // Only the tree is dropped; the "Areas" child stays, since its areas may now be the geometry of
  // the output features.
  FreeChild(this, "Areas QT");
}

// ---------------------------------------------------------------------------
// Class records

SULKA_DEFINE_CLASS(TAreaLayerReconstruction, kUnit) {
  using C = TAreaLayerReconstruction;
  b.Object<TEntity, &C::GetLines, &C::SetLines>("Lines").Never();
  b.Object<TEntity, &C::GetAreas, &C::SetAreas>("Areas").Never();
  b.String<&C::Comment, &C::Comment>("Comment");
  b.Integer<&C::Rebuilt, &C::Rebuilt>("Rebuilt").Never();
  b.Integer<&C::Lost, &C::Lost>("Lost").Never();
}

SULKA_DEFINE_CLASS(TIntegrateAreaLayers, kUnit) {
  using C = TIntegrateAreaLayers;
  b.Object<TEntity, &C::GetAreas1, &C::SetAreas1>("Areas1").Never();
  b.Object<TEntity, &C::GetAreas2, &C::SetAreas2>("Areas2").Never();
  b.Object<TEntity, &C::GetLines1, &C::SetLines1>("Lines1").Never();
  b.Object<TEntity, &C::GetLines2, &C::SetLines2>("Lines2").Never();
  b.Boolean<&C::CHangeGeometryOnly, &C::CHangeGeometryOnly>("CHangeGeometryOnly");
  b.String<&C::Comment, &C::Comment>("Comment");
}

SULKA_DEFINE_CLASS(TCreateAreasFromLinesAndPoints, kUnit) {
  using C = TCreateAreasFromLinesAndPoints;
  b.String<&C::AreaClassName, &C::AreaClassName>("AreaClassName");
  b.Object<TEntity, &C::GetPointsEntity, &C::SetPointsEntity>("PointsEntity").Never();
  // Only a getter is given, so the model cannot be replaced through this property, and reading it
  // creates the model if there is none.
  b.Object<TStringListElement, &C::GetTransferModel>("TransferModel").Never();
  b.String<&C::Comment, &C::Comment>("Comment");
  b.String<&C::CommentAreas, &C::CommentAreas>("CommentAreas");
  b.String<&C::CommentModel, &C::CommentModel>("CommentModel");
  b.Boolean<&C::NoLines, &C::NoLines>("NoLines");
}

void RegisterRebuildModule() {
  static bool done = false;
  if (done) return;
  // Set before the classes are registered, so a repeated or nested call returns at once.
  done = true;
  RegisterElementClass(TAreaLayerReconstruction::StaticClass());
  RegisterElementClass(TIntegrateAreaLayers::StaticClass());
  RegisterElementClass(TCreateAreasFromLinesAndPoints::StaticClass());
}

}  // namespace sulka
