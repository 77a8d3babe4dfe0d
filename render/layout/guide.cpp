/*
 * Keeps a guide's page trees down to the sheets the user selected, and finds, makes or replaces
 * the parts a guide holds. The vector drawing and the user's sheets are held by reference but
 * saved as child positions: ReadData stores the two numbers, and Resolve turns them into
 * references later, when a getter or WriteData first needs them. The getters go through
 * EnsureParts, which resolves first and then makes what is missing, so reading a part can add
 * children to the guide. Pruning runs from the lower sheet levels upwards.
 */
#include "render/layout/guide.h"

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/filer.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "T_Guide";

// Unselected sheets go, then the strips left empty; last to first, so the
// positions still to visit stay valid.
void PruneUnselected(TSpaceTree* tree) {
  // A tree whose matrix was never made has nothing to prune. Peeking keeps this call from asking
  // for one.
  TSpaceMatrix* m = tree->PeekMatrix();
  if (!m) return;
  for (int s = m->GetCount() - 1; s >= 0; --s) {
    auto* strip = m->GetElement(s)->As<TSpaces>();
    if (!strip) continue;
    for (int i = strip->GetCount() - 1; i >= 0; --i) {
      auto* sheet = strip->GetElement(i)->As<TMapSpace>();
      // Elements that are not map sheets are left in their strip.
      if (sheet && !sheet->Selected) strip->FreeElement(sheet);
    }
  }
  // Strips go in a pass of their own, after their sheets; one that was empty from the start goes
  // too.
  for (int s = m->GetCount() - 1; s >= 0; --s)
    if (auto* strip = m->GetElement(s)->As<TSpaces>(); strip && strip->GetCount() == 0) m->FreeElement(strip);
}

void PruneEachSheet(TSpaceTree* tree) {
  // Sheets that are not trees themselves have no lower level and are skipped here.
  for (TRectEntity* sheet : tree->Sheets())
    if (auto* t = sheet->As<TSpaceTree>()) t->PruneSheets();
}

// Both tests ask whether the reference is set instead of calling GetVectors or GetUserMapSpaces,
// since those getters would create the part just by being asked. The cast relies on the tests
// being attached to TGuide properties alone.
bool IsVectors(const TElement& e) { return static_cast<const TGuide&>(e).VectorsSet(); }
bool IsUserSpaces(const TElement& e) { return static_cast<const TGuide&>(e).UserMapSpacesSet(); }
}  // namespace

SULKA_DEFINE_CLASS(TGuidePage_2, kUnit) {}
SULKA_DEFINE_CLASS(TGuidePage_5, kUnit) {
  using C = TGuidePage_5;
  // The five names share one getter that answers false, and they have no setter.
  for (const char* name : {"CIT", "RAS", "RAK", "TRAS", "TRAK"}) b.Boolean<&C::GetFalse>(name).Never();
}
SULKA_DEFINE_CLASS(TGuidePage_10, kUnit) {}
SULKA_DEFINE_CLASS(TGuidePage_25, kUnit) {}
SULKA_DEFINE_CLASS(TGuidePage_50, kUnit) {}
SULKA_DEFINE_CLASS(TUserMapSpaces, kUnit) {}
SULKA_DEFINE_CLASS(TVectors, kUnit) {}
SULKA_DEFINE_CLASS(TMavelView, kUnit) {}

SULKA_DEFINE_CLASS(TGuide, kUnit) {
  using C = TGuide;
  b.Object<TVectors, &C::GetVectors, &C::SetVectors>("Vectors").StoredIf(&IsVectors);
  b.Object<TUserMapSpaces, &C::GetUserMapSpaces, &C::SetUserMapSpaces>("UserMapSpaces").StoredIf(&IsUserSpaces);
  b.Object<TMapsZM, &C::GetZM>("ZM").Never();
  b.Object<TZMSpace, &C::GetZMSpace>("ZMSpace").Never();
}

void TGuidePage_5::PruneSheets() { PruneUnselected(this); }
void TGuidePage_10::PruneSheets() { PruneUnselected(this); }

void TGuidePage_25::PruneSheets() {
  // The smaller sheets are pruned before the base class handles this level.
  PruneEachSheet(this);
  TSMO_25::PruneSheets();
}

void TGuidePage_50::PruneSheets() {
  PruneEachSheet(this);
  TSMO_50::PruneSheets();
}

// ---------------------------------------------------------------------------

TMapsZM* TGuide::GetZM() {
  // The name counts as well as the class: a TMapsZM under another name is passed over.
  for (int i = 0; i < GetCount(); ++i)
    if (auto* zm = GetElement(i)->As<TMapsZM>(); zm && zm->GetName() == "ZM") return zm;
  auto* zm = new TMapsZM();
  // Without this name the next call would not find the element and would add another.
  zm->SetName("ZM");
  SetNextElement(zm);
  return zm;
}

TZMSpace* TGuide::GetZMSpace() {
  // Here the class alone decides; the name is not looked at.
  for (int i = 0; i < GetCount(); ++i)
    if (auto* s = GetElement(i)->As<TZMSpace>()) return s;
  auto* s = new TZMSpace();
  SetNextElement(s);
  return s;
}

void TGuide::Resolve() {
  // Hands out the child at a stored position once: the position is set back to -1 even when it was
  // out of range, so later calls find nothing to do.
  auto childAt = [this](int32_t& index) -> TElement* {
    TElement* e = index >= 0 && index < GetCount() ? GetElement(index) : nullptr;
    index = -1;
    return e;
  };
  if (TElement* e = childAt(pendingVectors_); e && !vectors_.get()) {
    if (auto* v = e->As<TVectors>()) {
      vectors_ = v;
    } else if (TEntity* old = e->AsEntity()) {
      // An older file kept the drawing in another container: it moves over.
      auto* v = new TVectors();
      v->SetName(old->GetName());
      while (old->GetCount() > 0) {
        // Taking the front child each time keeps the order of the drawing, and the loop ends when
        // the old container is empty.
        TElement* child = old->GetElement(0);
        v->SetNextElement(child);
        old->SetElementToRemove(child);
      }
      FreeElement(old);
      SetNextElement(v);
      vectors_ = v;
    }
  }
  if (TElement* e = childAt(pendingUserSpaces_); e && !userSpaces_.get())
    if (auto* u = e->As<TUserMapSpaces>()) userSpaces_ = u;
}

void TGuide::EnsureParts() {
  // Must come first: otherwise a guide just read from a file would get new empty parts in place of
  // its saved ones.
  Resolve();
  if (!userSpaces_.get()) {
    auto* u = new TUserMapSpaces();
    u->SetName("Uživatelské mapové prostory");
    SetNextElement(u);
    userSpaces_ = u;
  }
  TZMSpace* space = GetZMSpace();
  TMapsZM* zm = GetZM();
  if (!vectors_.get()) {
    auto* v = new TVectors();
    v->SetName("Vektorová kresba průvodce");
    SetNextElement(v);
    vectors_ = v;
  }
  // An element found after the one it must precede moves to that one's place.
  auto before = [this](TElement* first, TElement* second) {
    // Since first stands behind second, taking it out does not shift position b. With zm at 0 and
    // space at 1, space is removed and put in at 0, which pushes zm to 1.
    const int a = IndexOf(first), b = IndexOf(second);
    if (a < 0 || b < 0 || a < b) return;
    SetElementToRemove(first);
    InsertElement(b, first);
  };
  before(space, zm);
  before(zm, vectors_.get());
}

// The element held before goes when it is the guide's own or nobody else
// holds it; one that another container keeps is left to that container.
TVectors* TGuide::GetVectors() {
  EnsureParts();
  return vectors_.get();
}

void TGuide::SetVectors(TVectors* v) {
  TVectors* old = vectors_.get();
  // Setting the same element again must stop here, or the code below would free the element just
  // set. Setting null leaves the reference empty until GetVectors makes a new drawing.
  if (old == v) return;
  vectors_ = v;
  if (old && (IndexOf(old) >= 0 || old->HasNoOwner())) FreeElement(old);
}

TUserMapSpaces* TGuide::GetUserMapSpaces() {
  EnsureParts();
  return userSpaces_.get();
}

void TGuide::SetUserMapSpaces(TUserMapSpaces* u) {
  TUserMapSpaces* old = userSpaces_.get();
  if (old == u) return;
  userSpaces_ = u;
  if (old && (IndexOf(old) >= 0 || old->HasNoOwner())) FreeElement(old);
}

void TGuide::ReadData(FilerReader& r, TEntity* loader) {
  TSMO::ReadData(r, loader);
  // The children may not be linked yet, so just the numbers are kept. They follow the base data in
  // the order WriteData puts them.
  pendingVectors_ = r.ReadInteger();
  pendingUserSpaces_ = r.ReadInteger();
}

void TGuide::WriteData(FilerWriter& w) {
  TSMO::WriteData(w);
  // Without this, a guide read and saved again with no getter called in between would write -1 for
  // both parts.
  Resolve();
  TVectors* v = vectors_.get();
  TUserMapSpaces* u = userSpaces_.get();
  w.WriteInteger(v ? IndexOf(v) : -1);
  w.WriteInteger(u ? IndexOf(u) : -1);
}

void RegisterGuideModule() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const ElementClass* c :
       {&TGuidePage_2::StaticClass(), &TGuidePage_5::StaticClass(), &TGuidePage_10::StaticClass(),
        &TGuidePage_25::StaticClass(), &TGuidePage_50::StaticClass(), &TGuide::StaticClass(),
        &TUserMapSpaces::StaticClass(), &TVectors::StaticClass(), &TMavelView::StaticClass()})
    RegisterElementClass(*c);
}

}  // namespace sulka
