/*
 * Walks two element trees in step and records the outcome as a tree of child nodes. Setting the
 * right model on the root starts the run, so the left model, the comparison type and the scripts
 * must be in place before. CompareNode pairs the children of a left element through a RightIndex,
 * descends into each pair and then adds nodes for right children left over. Progress reports let
 * messages run, which may free elements, so the walk keeps handles and ends with CompareEnded when
 * something it stands in has gone.
 */
#include "script/comparemodel.h"

#include <cmath>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "platform/ui.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "e_CompareModel";

// The comparison of two property texts: 0 when equal ignoring case, else
// the difference of the first differing upper-cased characters (in the
// program's code page), or of the lengths when one text begins the other.
int32_t CompareTexts(const std::string& a, const std::string& b) {
  // For example, "abc" and "ABD" first differ at C and D, 67 - 68, which gives -1; "ab" and "ABCD"
  // agree for two characters and give 2 - 4 = -2.
  const std::string ua = Utf8ToCp1250(UpperCase(a));
  const std::string ub = Utf8ToCp1250(UpperCase(b));
  const size_t n = std::min(ua.size(), ub.size());
  for (size_t i = 0; i < n; ++i) {
    // Without the unsigned cast, code page letters above 127 could turn negative and sort before
    // the plain ones.
    const int ca = static_cast<unsigned char>(ua[i]);
    const int cb = static_cast<unsigned char>(ub[i]);
    if (ca != cb) return ca - cb;
  }
  return static_cast<int32_t>(ua.size()) - static_cast<int32_t>(ub.size());
}

std::string PropertyTextOf(const TElement* e, const std::string& name) {
  try {
    return e->GetPropertyText(name);
  } catch (const std::exception&) {
    // A property the element lacks compares as an empty text.
    return std::string();
  }
}

bool KeepsOwners(const TElement* e) { return e->Is<TOwnerEntity>() || e->Is<TOwnerElement>(); }

}  // namespace

const EnumType& CompareStatusType() {
  // The names stand in the order of the TCompareStatus values, 0 to 4, so the two lists must
  // change together.
  static const EnumType t{"TCompareStatus",
                          {"csOK", "csLeftNotFound", "csRightNotFound", "csDifference", "csClassNotFound"}};
  return t;
}

const EnumType& CompareTypeType() {
  static const EnumType t{"TCompareType", {"ctCompareNames", "ctCompareNameAndClass", "ctCompareAll"}};
  return t;
}

// ---------------------------------------------------------------------------
// TCompareNode

SULKA_DEFINE_CLASS(TCompareNode, kUnit) {
  using C = TCompareNode;
  b.Enum<&C::Status, &C::Status>("Status", CompareStatusType());
  b.Enum<&C::GlobalStatus, &C::GlobalStatus>("GlobalStatus", CompareStatusType());
  b.Object<TElement, &C::GetModel1, &C::SetModel1>("Model1").Never();
  b.Object<TElement, &C::GetModel2, &C::SetModel2>("Model2").Never();
  b.String<&C::GetModel1Name>("Model1Name").Never();
  b.String<&C::GetModel2Name>("Model2Name").Never();
  b.Object<TStringListElement, &C::GetErrProps>("ErrProps").Never();
  b.Object<TCompareNodes, &C::GetNodes>("Nodes").Never();
}

void TCompareNode::Hold(ElementRef<TElement>& field, TElement* e) {
  TElement* old = field.get();
  if (old == e) return;
  field = e;
  // The ownership test keeps an element set as both Model1 and Model2 of this node from being
  // added as a child twice.
  if (e && KeepsOwners(e) && !e->IsOwnedBy(this)) SetNextElement(e);
}

void TCompareNode::SetModel1(TElement* e) { Hold(model1_, e); }
void TCompareNode::SetModel2(TElement* e) { Hold(model2_, e); }

std::string TCompareNode::GetModel1Name() const {
  TElement* e = model1_.get();
  return e ? e->GetName() : std::string();
}

std::string TCompareNode::GetModel2Name() const {
  TElement* e = model2_.get();
  return e ? e->GetName() : std::string();
}

// Reading creates: the list is made as a child on the first call, so ask for it only when there is
// a difference to record.
TStringListElement* TCompareNode::GetErrProps() {
  if (auto* l = FindElementByClass<TStringListElement>()) return l;
  auto* l = new TStringListElement();
  l->SetName("Differences");
  SetNextElement(l);
  return l;
}

TCompareNodes* TCompareNode::GetNodes() {
  if (auto* n = FindElementByClass<TCompareNodes>()) return n;
  auto* n = new TCompareNodes();
  SetNextElement(n);
  return n;
}

// The root pointer set in the TCompareModel constructor is handed down here level by level. The
// new node belongs to the NODES container; the caller gets a borrowed pointer.
TCompareNode* TCompareNode::NewChildNode() {
  auto* n = new TCompareNode();
  n->root_ = root_;
  GetNodes()->SetNextElement(n);
  return n;
}

SULKA_DEFINE_CLASS(TCompareNodes, kUnit) {}

// ---------------------------------------------------------------------------
// Class models

SULKA_DEFINE_CLASS(TCompareClassModel, kUnit) {
  using C = TCompareClassModel;
  b.Object<TStringListElement, &C::GetKeyProperties>("KeyProperties").Never();
  b.Object<TStringListElement, &C::GetProperties>("Properties").Never();
  // Write-only: each assignment passes one more name on to the list, so a script fills a list by
  // assigning repeatedly.
  b.String<nullptr, &C::SetNextKeyProperty>("NextKeyProperty").Never();
  b.String<nullptr, &C::SetNextProperty>("NextProperty").Never();
}

// The key properties decide which right element is the counterpart when CompareType is
// ctCompareAll.
TStringListElement* TCompareClassModel::GetKeyProperties() {
  return FindOrCreateElement<TStringListElement>(this, "Key Properties");
}

// These properties are compared only after a counterpart has been found; they play no part in
// finding it.
TStringListElement* TCompareClassModel::GetProperties() {
  return FindOrCreateElement<TStringListElement>(this, "Properties");
}

void TCompareClassModel::SetNextKeyProperty(const std::string& name) { GetKeyProperties()->SetNextName(name); }
void TCompareClassModel::SetNextProperty(const std::string& name) { GetProperties()->SetNextName(name); }

SULKA_DEFINE_CLASS(TCompareClassModels, kUnit) {
  b.Object<TCompareClassModel, &TCompareClassModels::GetActualClassModel>("ActualClassModel").Never();
}

const ElementClass& TCompareClassModels::GetItemClass() const { return TCompareClassModel::StaticClass(); }

TCompareClassModel* TCompareClassModels::GetActualClassModel() const {
  TInheritanceModel* m = GetActualItem();
  return m ? m->As<TCompareClassModel>() : nullptr;
}

// Remembers one class together with its answer, a null answer included, so a run of siblings of
// one class costs a single lookup. The remembered model is a borrowed pointer, which is why
// SetModel2 calls ForgetModels before each walk.
TCompareClassModel* TCompareClassModels::ModelFor(const TElement* e) {
  if (!e) return nullptr;
  const ElementClass* cls = &e->ClassType();
  if (cls == lastClass_) return lastModel_;
  TInheritanceModel* m = FindModelFor(cls);
  lastClass_ = cls;
  lastModel_ = m ? m->As<TCompareClassModel>() : nullptr;
  return lastModel_;
}

SULKA_DEFINE_CLASS(TCompareStops, kUnit) {}

// ---------------------------------------------------------------------------
// TCompareModel

SULKA_DEFINE_CLASS(TCompareModel, kUnit) {
  using C = TCompareModel;
  // Both are stored only when the model holds them: read, an empty one is
  // made as a child, after an object file has listed the children.
  b.Object<TCompareClassModels, &C::GetCompareScript, &C::SetCompareScript>("CompareScript")
      .StoredIf([](const TElement& e) {
        for (const TElement* c : static_cast<const TCompareModel&>(e).Children())
          if (c && c->Is<TCompareClassModels>()) return true;
        return false;
      });
  b.Object<TCompareStops, &C::GetStopClasses, &C::SetStopClasses>("StopClasses").StoredIf([](const TElement& e) {
    return static_cast<const TCompareModel&>(e).FindElementByClass<TCompareStops>() != nullptr;
  });
  b.Enum<&C::CompareType, &C::CompareType>("CompareType", CompareTypeType());
  b.Boolean<&C::CompareThruDifference, &C::CompareThruDifference>("CompareThruDifference");
  b.Integer<&C::Differences, &C::Differences>("Differences");
  b.String<&C::Comment, &C::Comment>("Comment");
  b.String<&C::DifferencesText, &C::DifferencesText>("DifferencesText");
}

TCompareClassModels* TCompareModel::GetCompareScript() {
  for (TElement* c : Children())
    if (c && c->Is<TCompareClassModels>()) return static_cast<TCompareClassModels*>(c);
  auto* m = new TCompareClassModels();
  m->SetName("Compare Script");
  SetNextElement(m);
  return m;
}

void TCompareModel::SetCompareScript(TCompareClassModels* m) {
  TElement* old = nullptr;
  for (TElement* c : Children())
    if (c && c->Is<TCompareClassModels>()) { old = c; break; }
  if (old == m) return;
  if (old) FreeElement(old);
  if (m) SetNextElement(m);
}

TCompareStops* TCompareModel::GetStopClasses() {
  if (auto* s = FindElementByClass<TCompareStops>()) return s;
  auto* s = new TCompareStops();
  s->SetName("STOPC");
  SetNextElement(s);
  return s;
}

// Setting the list already held does nothing, so it is not freed under the caller. Null frees the
// old list and leaves none until GetStopClasses makes an empty one.
void TCompareModel::SetStopClasses(TCompareStops* m) {
  TElement* old = FindElementByClass<TCompareStops>();
  if (old == m) return;
  if (old) FreeElement(old);
  if (m) SetNextElement(m);
}

TTool* TCompareModel::GetProgress() { return FindOrCreateElement<TTool>(this, "Progress"); }

// What one comparison keeps while it walks, by handle: the window's
// messages run during the walk and may free any of it. The left elements on
// the path from the root (a tree that holds itself is not entered again),
// the right elements taken as counterparts, and every node and model
// element the walk is inside, which must all outlast each run of messages.
struct TCompareModel::Walk {
  std::unordered_set<int32_t> onPath;
  std::unordered_set<int32_t> taken;
  std::vector<int32_t> inside;
  int32_t self = 0;
  // Raw pointers, but the handles of both go into inside, so the walk ends before it uses a script
  // or stop list that was freed.
  TCompareClassModels* script = nullptr;
  TCompareStops* stops = nullptr;
};

namespace {
// Ends a comparison whose tool or walked elements went while messages ran;
// nothing on the way out touches them.
struct CompareEnded {};
}  // namespace

// The whole comparison runs inside this call. Hold ignores an element that is already set, yet the
// counters are reset and the walk runs again all the same.
void TCompareModel::SetModel2(TElement* e) {
  lastReported_ = 0;
  Differences = 0;
  TCompareNode::SetModel2(e);
  // The root stands for 100 percent; CompareNode divides this weight among the nodes below, so
  // position_ runs from 0 to 100.
  Weight = 100;
  position_ = 0;
  if (Comment.empty()) Comment = "Comparing elements: ";
  if (DifferencesText.empty()) DifferencesText = "Difs: ";
  TTool* progress = GetProgress();
  TElement* left = GetModel1();
  Walk walk;
  // Taken before any message can run: afterwards the object may be gone, so the check must rely on
  // this local copy and not on a member.
  walk.self = Handle();
  const int32_t progressHandle = HandleOf(progress);
  progress->StartProgress(Comment, 0, left && left->AsEntity() ? 100 : 0);
  // Starting the progress lets messages run too.
  if (ElementByHandle(walk.self) != this) return;
  if (ElementByHandle(progressHandle) != progress) {
    Report("Porovnání modelů přerušeno: porovnávané prvky mezitím zanikly.");
    return;
  }
  walk.script = GetCompareScript();
  walk.stops = GetStopClasses();
  walk.script->ForgetModels();
  walk.stops->ForgetModels();
  // These three serve the walk at all depths, so they stay at the bottom of the list from start to
  // end.
  walk.inside = {progressHandle, HandleOf(walk.script), HandleOf(walk.stops)};
  try {
    CompareNode(this, walk);
  } catch (const CompareEnded&) {
    // With the root gone not even a report can be made. Otherwise the progress is closed only when
    // its tool survived.
    if (ElementByHandle(walk.self) != this) return;
    if (ElementByHandle(progressHandle) == progress) progress->EndProgress();
    Report("Porovnání modelů přerušeno: porovnávané prvky mezitím zanikly.");
    return;
  }
  progress->EndProgress();
  // Stands last because these messages may free the model too; no member is touched after it.
  MessagePump().ProcessMessages();
}

// Goes through the listed properties in order and stops at the first difference, so a call records
// at most one name with its CompareTexts result. A property that both elements lack gives two
// empty texts and counts as equal; an empty list gives csOK.
void TCompareModel::CompareProperties(TCompareNode* node) {
  TElement* m1 = node->GetModel1();
  TElement* m2 = node->GetModel2();
  // The class of the left element alone chooses the settings.
  TCompareClassModel* cm = GetCompareScript()->ModelFor(m1);
  if (!cm) {
    node->Status = csClassNotFound;
    return;
  }
  TStringListElement* props = cm->GetProperties();
  for (int i = 0; i < props->GetCount(); ++i) {
    const std::string name = props->GetItemName(i);
    const int32_t d = CompareTexts(PropertyTextOf(m1, name), PropertyTextOf(m2, name));
    if (d != 0) {
      node->Status = csDifference;
      node->GetErrProps()->AddValue(name, std::to_string(d));
      return;
    }
  }
  node->Status = csOK;
}

namespace {

// The children of one right container, looked up by what makes a
// counterpart; the first child in order wins.
class RightIndex {
 public:
  // Handles are stored instead of pointers because elements may be freed while the walk is below
  // an earlier child. try_emplace leaves an existing entry alone, which makes the first of several
  // equal children win.
  RightIndex(const TEntity* right, int32_t type, TCompareClassModels* script) : type_(type), script_(script) {
    for (TElement* r : right->ChildElements()) {
      if (!r) continue;
      const int32_t h = HandleOf(r);
      if (type_ == ctCompareAll) {
        TCompareClassModel* cm = script_->ModelFor(r);
        // A right child without settings has no key, so no left child can find it here.
        if (!cm) continue;
        byKey_.try_emplace(Key(r, cm), h);
      } else {
        byName_.try_emplace(UpperCase(r->GetName()), h);
        if (type_ == ctCompareNameAndClass) byNameAndClass_.try_emplace(NameAndClass(r), h);
      }
    }
  }

  // The counterpart of the left child; classNotFound is set when the
  // script has no settings for its class.
  TElement* Find(TElement* c, bool& classNotFound) const {
    if (type_ == ctCompareNames) return Get(byName_, UpperCase(c->GetName()));
    if (type_ == ctCompareNameAndClass) return Get(byNameAndClass_, NameAndClass(c));
    TCompareClassModel* cm = script_->ModelFor(c);
    if (!cm) {
      classNotFound = true;
      return nullptr;
    }
    return Get(byKey_, Key(c, cm));
  }

 private:
  // Nil for a counterpart freed since the index was made.
  static TElement* Get(const std::unordered_map<std::string, int32_t>& m, const std::string& k) {
    auto it = m.find(k);
    return it == m.end() ? nullptr : ElementByHandle(it->second);
  }
  // The address of the class object stands for the exact class, so an element of a derived class
  // does not match one of its base.
  static std::string ClassTag(const TElement* e) {
    return std::to_string(reinterpret_cast<uintptr_t>(&e->ClassType())) + '\x1f';
  }
  static std::string NameAndClass(const TElement* e) { return ClassTag(e) + UpperCase(e->GetName()); }
  // The key is the class tag followed by each key value and a separator. Without the separators
  // the values "1", "23" and "12", "3" would both read 123. With no key properties the tag alone
  // is the key, so left children of one class all meet the first right child of that class.
  static std::string Key(const TElement* e, TCompareClassModel* cm) {
    std::string k = ClassTag(e);
    TStringListElement* keys = cm->GetKeyProperties();
    for (int i = 0; i < keys->GetCount(); ++i) {
      k += UpperCase(PropertyTextOf(e, keys->GetItemName(i)));
      k += '\x1f';
    }
    return k;
  }

  int32_t type_;
  TCompareClassModels* script_;
  std::unordered_map<std::string, int32_t> byName_;
  std::unordered_map<std::string, int32_t> byNameAndClass_;
  std::unordered_map<std::string, int32_t> byKey_;
};

// Tells whether a comparison node already holds the element as a child. Elements that keep no
// owners cannot be seen this way; for those the walk relies on its taken set.
bool TakenByNode(const TElement* r) {
  for (int i = 0; i < r->GetOwnersCount(); ++i) {
    TElement* o = const_cast<TElement*>(r)->GetOwner(i);
    if (o && o->Is<TCompareNode>()) return true;
  }
  return false;
}

}  // namespace

// Settles one node in fixed steps: a missing side, the properties, the left children, then the
// right children nobody took. A node that has a left element leaves position_ at its own end even
// when its subtree is skipped, so progress does not depend on how much was walked.
void TCompareModel::CompareNode(TCompareNode* node, Walk& walk) {
  node->Status = csOK;
  TElement* m1 = node->GetModel1();
  TElement* m2 = node->GetModel2();
  // The nodes made for leftover right elements end here. Their Weight is still 0, so position_
  // needs no change.
  if (!m1) {
    node->Status = csLeftNotFound;
    if (m2) node->SetName(m2->GetName());
    return;
  }
  // Computed before the descent, because the children move position_ themselves. Assigning it
  // afterwards also removes rounding left from adding up the shares.
  const double end = position_ + node->Weight;
  node->SetName(m1->GetName());
  if (!m2) {
    node->Status = csRightNotFound;
    position_ = end;
    return;
  }
  if (CompareType == ctCompareAll) CompareProperties(node);
  if (node->Status != csOK && !CompareThruDifference) {
    ++Differences;
    position_ = end;
    return;
  }
  TEntity* left = m1->AsEntity();
  // A stop class cuts only what lies below: the properties of the element itself have been
  // compared by now.
  if (walk.stops->ModelFor(m1) || !left || left->IsEmpty()) {
    position_ = end;
    return;
  }
  // Only the current path is tested, since the handle is erased again after the children. An
  // element shared by two branches is therefore walked in both.
  if (walk.onPath.contains(HandleOf(m1))) {
    PostText(this, MessageCode::ProtocolText,
             "Porovnání modelů: prvek " + m1->GetName() + " obsahuje sám sebe, znovu se neprochází");
    position_ = end;
    return;
  }
  walk.onPath.insert(HandleOf(m1));
  const size_t depth = walk.inside.size();
  // The levels of the recursion stack their elements here, and the resize at the end removes those
  // of this level. When CompareEnded passes through, the whole Walk is dropped instead.
  walk.inside.insert(walk.inside.end(), {HandleOf(node), HandleOf(m1), HandleOf(m2)});
  TEntity* right = m2->AsEntity();
  // Stays empty when the right element is no container; each left child then ends as
  // csRightNotFound.
  std::optional<RightIndex> index;
  if (right) index.emplace(right, CompareType, walk.script);
  // Copied first, since messages run deeper in the walk may change the child list while it is
  // being gone through.
  std::vector<int32_t> children;
  for (TElement* c : left->ChildElements()) children.push_back(HandleOf(c));
  // For example, a root of weight 100 with 4 children gives each 25, and a child with 5 children
  // of its own passes 5 to each.
  const double share = node->Weight / static_cast<double>(children.size());
  for (int32_t handle : children) {
    TElement* c = ElementByHandle(handle);
    if (!c) continue;
    TCompareNode* child = node->NewChildNode();
    child->Weight = share;
    child->SetModel1(c);
    bool classNotFound = false;
    TElement* counterpart = index ? index->Find(c, classNotFound) : nullptr;
    // Missing settings are noted on the parent; the child itself has no counterpart and ends as
    // csRightNotFound.
    if (classNotFound) node->Status = csClassNotFound;
    if (counterpart) {
      // The qualified call only stores the element; the override in TCompareModel would start a
      // comparison of its own.
      child->TCompareNode::SetModel2(counterpart);
      walk.taken.insert(HandleOf(counterpart));
    }
    CompareNode(child, walk);
    // Carries a difference up one level per return, so the ancestors show it in GlobalStatus.
    if (child->Status != csOK || child->GlobalStatus != csOK) node->GlobalStatus = csDifference;
  }
  walk.onPath.erase(HandleOf(m1));
  position_ = end;
  // Reported only when the rounded percentage rises, for example from 33 to 34, so messages run at
  // most about a hundred times however large the trees are.
  const int32_t p = static_cast<int32_t>(std::lround(position_));
  if (p > lastReported_) {
    lastReported_ = p;
    TTool* progress = GetProgress();
    progress->ProgressText(DifferencesText + " " + std::to_string(Differences));
    progress->SetProgress(p);
    MessagePump().ProcessMessages();
    // The root comes first, then whatever the open levels of the recursion still point to. One
    // missing element ends the walk before any of those pointers is used again.
    if (ElementByHandle(walk.self) != this) throw CompareEnded{};
    for (int32_t h : walk.inside)
      if (!ElementByHandle(h)) throw CompareEnded{};
  }
  if (right && !right->IsEmpty()) {
    std::vector<int32_t> rest;
    for (TElement* r : right->ChildElements()) rest.push_back(HandleOf(r));
    for (int32_t handle : rest) {
      TElement* r = ElementByHandle(handle);
      if (!r || walk.taken.contains(handle) || TakenByNode(r)) continue;
      TCompareNode* extra = node->NewChildNode();
      extra->TCompareNode::SetModel2(r);
      walk.taken.insert(handle);
      // Does not descend: with no left element the call sets csLeftNotFound, copies the name and
      // returns.
      CompareNode(extra, walk);
    }
  }
  walk.inside.resize(depth);
}

void RegisterCompareModelModule() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const ElementClass* c :
       {&TCompareModel::StaticClass(), &TCompareNode::StaticClass(), &TCompareNodes::StaticClass(),
        &TCompareClassModel::StaticClass(), &TCompareClassModels::StaticClass(), &TCompareStops::StaticClass()})
    RegisterElementClass(*c);
}

}  // namespace sulka
