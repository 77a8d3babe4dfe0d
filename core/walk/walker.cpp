/*
 * Walks element trees depth first, sorts a container's children by property values, and files
 * elements into keyed groups. TRecursor::DoIt hands its input to Walk, which puts the virtual
 * questions QProcessBefore, QGoInside and QProcessAfter around each element and calls Process on a
 * yes. The path of open containers and Level are shared by nested walks, so each successful
 * BeginInside needs its EndInside. The sorters share one insertion routine and differ in Compare
 * and the number of keys. The groupper files one input per run and builds its output up over many
 * runs.
 */
#include "core/walk/walker.h"
#include "core/elements/classbuilder.h"

#include <algorithm>

#include "core/elements/catalogue.h"
#include "core/base/exceptions.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "platform/ui.h"

namespace sulka {

SULKA_DEFINE_CLASS(TRecursor, "T_Recursor") {
  b.Boolean<&TRecursor::NotInside, &TRecursor::NotInside>("NotInside");
  b.Integer<&TRecursor::Level, &TRecursor::Level>("Level");
}

SULKA_DEFINE_CLASS(TRecursorWithTools, "T_Recursor") {
  b.Object<TTool, &TRecursorWithTools::GetBeforeTool, &TRecursorWithTools::SetBeforeTool>("BeforeTool");
  b.Object<TTool, &TRecursorWithTools::GetAfterTool, &TRecursorWithTools::SetAfterTool>("AfterTool");
  b.Object<TTool, &TRecursorWithTools::GetQGoInsideTool, &TRecursorWithTools::SetQGoInsideTool>("QGoInsideTool");
}


SULKA_DEFINE_CLASS(TSortElements, "T_Sort") {
  b.String<&TSortElements::PropertyName, &TSortElements::PropertyName>("PropertyName");
  b.String<&TSortElements::PropertyName1, &TSortElements::PropertyName1>("PropertyName1");
  b.Boolean<&TSortElements::Down, &TSortElements::Down>("Down");
}
SULKA_DEFINE_CLASS(TSortElementsByString, "T_Sort") {}
SULKA_DEFINE_CLASS(TSortElementsByInteger, "T_Sort") {}
SULKA_DEFINE_CLASS(TSortElementsBy2Integers, "T_Sort") {}
SULKA_DEFINE_CLASS(TSortElementsByFloat, "T_Sort") {}

SULKA_DEFINE_CLASS(TGroupper, "T_Group") {
  b.Object<TEntity, &TGroupper::GetCriterion, &TGroupper::SetCriterion>("Criterion");
  b.String<&TGroupper::GetOwnerClass, &TGroupper::SetOwnerClass>("OwnerClass");
  // There is no getter: each write adds one more assignment to the list instead of replacing a
  // value.
  b.String<nullptr, &TGroupper::SetNextAssigment>("NextAssigment").Never();
  b.Boolean<&TGroupper::DoItEmpty, &TGroupper::DoItEmpty>("DoItEmpty");
}

SULKA_DEFINE_CLASS(TPropsAndClass, "T_Group") {
  b.String<&TPropsAndClass::OwnerClassName, &TPropsAndClass::OwnerClassName>("OwnerClassName");
  b.String<&TPropsAndClass::SocketName, &TPropsAndClass::SocketName>("SocketName");
  b.String<&TPropsAndClass::SocketClassName, &TPropsAndClass::SocketClassName>("SocketClassName");
}

// Repeated calls do nothing, because the flag is set on the first one.
void RegisterWalkerModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TRecursorWithTools::StaticClass());
  RegisterSelectorClasses();
  for (const ElementClass* c :
       {&TSortElementsByString::StaticClass(), &TSortElementsByInteger::StaticClass(),
        &TSortElementsBy2Integers::StaticClass(), &TSortElementsByFloat::StaticClass(),
        &TGroupper::StaticClass(), &TPropsAndClass::StaticClass()})
    RegisterElementClass(*c);
}


// ---------------------------------------------------------------------------
// TRecursor

void TRecursor::DoIt() {
  // The input itself is at level 1, its children at 2, their children at 3. The path is emptied
  // too, so each run starts afresh.
  Level = 1;
  path_.clear();
  onPath_.clear();
  TElement* input = GetInput();
  if (!input) return;
  PrepareWalk();
  Visit(input);
}

// A container already on the path is refused and neither path nor Level changes, so a refusal must
// not be followed by LeaveContainer. If A holds B and B holds A, the inner A is refused; a
// container shared by two branches is still walked in both.
bool TRecursor::EnterContainer(TEntity* entity) {
  if (!onPath_.insert(entity).second) return false;
  path_.push_back(entity);
  ++Level;
  return true;
}

// Undoes the latest successful EnterContainer. Only the pointer is used, so the container may
// already have been freed.
void TRecursor::LeaveContainer() {
  if (!path_.empty()) {
    onPath_.erase(path_.back());
    path_.pop_back();
  }
  --Level;
}

// EnterContainer comes last because it changes the path and Level; the other two conditions must
// be settled first.
bool TRecursor::BeginInside(TElement* e) {
  TEntity* entity = e->AsEntity();
  return !NotInside && entity && EnterContainer(entity);
}

// The argument is not needed: containers close in the reverse order of opening, so the one to
// leave is at the end of the path.
void TRecursor::EndInside(TElement*) { LeaveContainer(); }

void TRecursor::Visit(TElement* e) { Walk(e, false); }

// The element itself gets no questions and no Process. A step may call this during a walk: the
// nested walk has its own list but shares path_ and Level, so cycles are still caught.
void TRecursor::GoInside(TElement* e) { Walk(e, true); }

void TRecursor::Walk(TElement* root, bool insideOnly) {
  const bool lookUp = LooksUpAgain();
  // One container whose children are being walked.
  struct Open {
    TElement* element;
    TEntity* entity;    // the same element
    int32_t handle;     // for looking it up again; 0 when the walk does not
    bool visited;       // its after-step is still to come
    int count;          // its children when the walk of them began
    // Index of the child to begin next.
    int next;
  };
  std::vector<Open> inside;
  // The handle is compared, not the pointer followed, because a freed element must not be touched
  // and its address may be in use by another.
  auto alive = [&](TElement* e, int32_t h) { return !lookUp || ElementByHandle(h) == e; };
  // Begins the walk of the element's children; false when it is not walked.
  auto enter = [&](TElement* e, int32_t h, bool visited) {
    if (!BeginInside(e)) return false;
    TEntity* entity = e->AsEntity();
    // The walk reads the list itself: children a container keeps in a
    // compact form of its own are not made elements for it.
    inside.push_back({e, entity, h, visited, static_cast<int>(entity->Children().size()), 0});
    return true;
  };
  auto after = [&](TElement* e, int32_t h) {
    if (!alive(e, h)) return;
    // The question may itself run work that frees the element, so it is looked up again before
    // Process.
    if (QProcessAfter(e) && alive(e, h)) Process(e);
  };
  // The steps of one element up to the walk of its children, or all of them
  // when its children are not walked.
  auto begin = [&](TElement* e) {
    // Taken before the first step, while the element surely exists.
    const int32_t h = lookUp ? HandleOf(e) : 0;
    if (QProcessBefore(e) && alive(e, h)) Process(e);
    if (!alive(e, h)) return;
    // On success the after-step is left to the loop, once the children are done. When the walk is
    // refused, it follows at once.
    if (QGoInside(e) && alive(e, h) && enter(e, h, true)) return;
    after(e, h);
  };

  try {
    // The false means the root gets no after-step when its container closes. If entering is
    // refused, the list stays empty and the loop below does not run.
    if (insideOnly) enter(root, lookUp ? HandleOf(root) : 0, false);
    else begin(root);
    while (!inside.empty()) {
      Open& l = inside.back();
      // A container closes when it is gone, when the count taken at its start is reached, or when
      // its list has shrunk below the next index. With 3 children at the start and 2 appended
      // during the walk, only indexes 0 to 2 are visited. The lookup must come first, since the
      // later tests read the entity.
      if (!alive(l.element, l.handle) || l.next >= l.count ||
          static_cast<size_t>(l.next) >= l.entity->Children().size()) {
        // Copied because pop_back ends the life of what l refers to. EndInside runs before the
        // after-step so that Level is the element's own again.
        const Open done = l;
        inside.pop_back();
        EndInside(done.element);
        if (done.visited) after(done.element, done.handle);
        continue;
      }
      // The index moves on before the child is begun: beginning it may grow the list and leave l
      // dangling.
      TElement* child = l.entity->Children()[static_cast<size_t>(l.next++)];
      if (child) begin(child);
    }
  } catch (...) {
    // The containers still open are left innermost first.
    while (!inside.empty()) {
      TElement* e = inside.back().element;
      inside.pop_back();
      EndInside(e);
    }
    // By now path_ and Level are back to what they were when this walk began, so an outer walk
    // that catches the exception can go on.
    throw;
  }
}

// ---------------------------------------------------------------------------
// TRecursorWithTools

namespace {
void RunOn(TTool* tool, TElement* e) {
  tool->SetInput(e);
  tool->DoIt();
}
}  // namespace

// The tool says yes by leaving an output. The output is cleared first, or one left from an earlier
// element would count as the answer. Without a tool the answer is yes; a non-container also gets
// yes, and BeginInside then refuses it.
bool TRecursorWithTools::QGoInside(TElement* e) {
  TTool* tool = qGoInsideTool_.get();
  if (!tool || !e->AsEntity()) return true;
  tool->SetOutput(nullptr);
  RunOn(tool, e);
  return tool->GetOutput() != nullptr;
}

// The tool does its work inside the question, so the answer is false and Process is not called.
bool TRecursorWithTools::QProcessBefore(TElement* e) {
  if (TTool* tool = beforeTool_.get()) RunOn(tool, e);
  return false;
}

bool TRecursorWithTools::QProcessAfter(TElement* e) {
  if (TTool* tool = afterTool_.get()) RunOn(tool, e);
  return false;
}

// ---------------------------------------------------------------------------
// Sorters

std::string TSortElements::GetArgumentName(int index) {
  if (index == 0) return "PropertyName";
  // Down follows the last key, so this test must precede the one for index 1. With one key, index
  // 1 is Down; with two, index 1 is PropertyName1 and index 2 is Down.
  if (index == KeyCount()) return "Down";
  if (index == 1) return "PropertyName1";
  return {};
}

// The working list is made on first use, added to the sorter's own elements and kept for later
// runs.
TQuickEntity* TSortElements::Ordering() {
  if (TQuickEntity* q = ordering_.get()) return q;
  auto* q = new TQuickEntity();
  SetNextElement(q);
  ordering_ = q;
  return q;
}

// Builds an ascending order in the working list by binary insertion and writes it back over the
// input's places at the end. Elements with equal keys need not keep their relative order.
void TSortElements::DoIt() {
  TEntity* input = GetInput() ? GetInput()->AsEntity() : nullptr;
  if (!input || input->GetCount() == 0) return;
  TQuickEntity* order = Ordering();
  order->ClearItems();
  for (TElement* e : input->Children()) {
    const int n = order->GetCount();
    // An element not less than the last one is appended, so input already in order costs one
    // comparison per element.
    if (n == 0 || Compare(e, order->GetElement(n - 1)) >= 0) {
      order->SetNextElement(e);
      continue;
    }
    if (n == 1) {
      order->InsertElement(0, e);
      continue;
    }
    const int first = Compare(e, order->GetElement(0));
    if (first < 0) {
      order->InsertElement(0, e);
      continue;
    }
    if (first == 0) {
      order->InsertElement(1, e);
      continue;
    }
    // The new element is greater than the one at low and less than the one at high, and the loop
    // keeps it so. Placing 25 into 10, 20, 30, 40: mid 1 moves low to 1, mid 2 moves high to 2,
    // and 25 goes in at index 2. An equal key ends the search, with the place just after it.
    int low = 0, high = n - 1;
    int at = -1;
    while (high - low >= 2) {
      const int mid = low + (high - low) / 2;
      const int c = Compare(e, order->GetElement(mid));
      if (c == 0) {
        at = mid + 1;
        break;
      }
      if (c > 0) low = mid;
      else high = mid;
    }
    order->InsertElement(at >= 0 ? at : high, e);
  }
  const int n = order->GetCount();
  // Down only mirrors the ascending order: of 3 elements, the first goes to index 2.
  for (int i = 0; i < n; ++i) input->PutElement(Down ? n - 1 - i : i, order->GetElement(i));
  order->ClearItems();
}

namespace {
// Reduced to a sign because a 64-bit difference may not fit the int that Compare returns.
int Sign(int64_t d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }
}  // namespace

int TSortElementsByString::Compare(TElement* a, TElement* b) {
  return CompareTextLocale(a->GetPropertyText(PropertyName), b->GetPropertyText(PropertyName));
}

int TSortElementsByInteger::Compare(TElement* a, TElement* b) {
  // The difference as 64 bits: keys far apart cannot overflow it.
  return Sign(int64_t{a->GetPropertyInteger(PropertyName)} - b->GetPropertyInteger(PropertyName));
}

// The second key decides only when the first ones are equal: (1, 3) comes before (1, 5), and both
// before (2, 0).
int TSortElementsBy2Integers::Compare(TElement* a, TElement* b) {
  const int first = Sign(int64_t{a->GetPropertyInteger(PropertyName)} - b->GetPropertyInteger(PropertyName));
  if (first != 0) return first;
  return Sign(int64_t{a->GetPropertyInteger(PropertyName1)} - b->GetPropertyInteger(PropertyName1));
}

int TSortElementsByFloat::Compare(TElement* a, TElement* b) {
  const double x = StrToFloatAny(a->GetPropertyText(PropertyName));
  const double y = StrToFloatAny(b->GetPropertyText(PropertyName));
  // Both tests are false for a NaN, which therefore counts as equal to anything.
  return x < y ? -1 : (x > y ? 1 : 0);
}

// ---------------------------------------------------------------------------
// TGroupper

void TGroupper::SetCriterion(TEntity* criterion) {
  // Setting the present criterion again must return early, or it would be freed and then stored.
  TEntity* current = criterion_.get();
  if (current == criterion) return;
  // The reference is dropped before the old criterion is freed. The new one joins the groupper's
  // elements unless it is already there.
  criterion_ = nullptr;
  if (current) FreeElement(current);
  criterion_ = criterion;
  if (criterion && IndexOf(criterion) < 0) SetNextElement(criterion);
}

// The name is turned into a class here, not at grouping time.
void TGroupper::SetOwnerClass(const std::string& name) { ownerClass_ = FindElementClass(name); }

TStringListElement* TGroupper::Assignments() {
  if (TStringListElement* a = assignments_.get()) return a;
  auto* a = new TStringListElement();
  SetNextElement(a);
  assignments_ = a;
  return a;
}

// Text without an equals sign is ignored.
void TGroupper::SetNextAssigment(const std::string& text) {
  if (text.find('=') == std::string::npos) return;
  Assignments()->SetNextNameIsValue(text);
}

// Finds or makes the place for the current input at one level: the group named by the input's key,
// or the socket inside it when the level names a socket class. Null means the parent cannot hold
// elements or the level is no property list.
TElement* TGroupper::FindOrCreate(TElement* parent, TElement* level) {
  TEntity* parentEntity = parent ? parent->AsEntity() : nullptr;
  auto* list = level ? level->As<TPropertyList>() : nullptr;
  if (!parentEntity || !list) return nullptr;
  list->SetElement(GetInput());
  std::string key = list->GetCatenation();
  // Inputs with an empty key share one group under this name.
  if (key.empty()) key = "___";

  const ElementClass* socketClass = nullptr;
  auto* pc = level->As<TPropsAndClass>();
  // A socketClass that is set implies pc is not null, which the later uses of pc->SocketName rely
  // on.
  if (pc && !pc->SocketClassName.empty()) socketClass = FindElementClass(pc->SocketClassName);

  if (TElement* found = parentEntity->FindElementByName(key)) {
    if (!socketClass) return found;
    TEntity* fe = found->AsEntity();
    if (TElement* socket = fe ? fe->FindElementByName(pc->SocketName) : nullptr) return socket;
  }
  const ElementClass* groupClass = nullptr;
  // The level's own class goes before the groupper's, and TOwnerEntity is the last resort.
  if (pc && !pc->OwnerClassName.empty()) groupClass = FindElementClass(pc->OwnerClassName);
  if (!groupClass) groupClass = ownerClass_;
  if (!groupClass) groupClass = &TOwnerEntity::StaticClass();
  TElement* group = groupClass->Create();
  if (!group) return nullptr;
  // The name is the key by which later inputs find this group again.
  group->SetName(key);
  parentEntity->SetNextElement(group);
  if (!socketClass) return group;
  TElement* socket = socketClass->Create();
  TEntity* ge = group->AsEntity();
  if (!socket) return group;
  socket->SetName(pc->SocketName);
  if (ge) ge->SetNextElement(socket);
  return socket;
}

void TGroupper::DoIt() {
  // Waiting messages are handled before the input and criterion are read, since a handler may
  // change either.
  MessagePump().ProcessMessages();
  TElement* input = GetInput();
  TEntity* criterion = criterion_.get();
  if (!input || !criterion) return;
  if (!ownerClass_) ownerClass_ = &TNameEntity::StaticClass();
  // The output is made once and kept, so later inputs find the groups made for earlier ones.
  if (!GetOutput()) SetOutput(new TOwnerEntity());

  TElement* group = nullptr;
  if (criterion->Is<TPropertyList>()) {
    group = FindOrCreate(GetOutput(), criterion);
  } else {
    // Each level's result is the parent for the next: keys A and B give output, A, B. When the
    // criterion holds no property list, the output itself is the group.
    group = GetOutput();
    for (TElement* level : criterion->Children()) {
      if (!level || !level->Is<TPropertyList>()) continue;
      group = FindOrCreate(group, level);
      if (!group) break;
    }
  }
  if (!group) return;

  if (TStringListElement* assignments = assignments_.get()) {
    for (TElement* item : assignments->Children()) {
      auto* s = item ? item->As<TStringElement>() : nullptr;
      if (!s) continue;
      try {
        // The item's name is the property set on the group and its text the property read from the
        // input: an item Total with text Amount copies Amount into Total. This happens for each
        // input, so the latest value stays.
        group->SetPropertyText(s->GetName(), input->GetPropertyText(s->GetAsString()));
      } catch (...) {
        // A failing assignment is skipped.
      }
    }
  }
  // Groups and assignments are done by now; only the filing of the input and the growing of boxes
  // are left out.
  if (DoItEmpty) return;
  if (TEntity* ge = group->AsEntity()) ge->SetNextElement(input);
  if (GroupExtender extend = Services().Get<GroupExtenderService>()) {
    // Extend the group's box and those of its boxed owners, upwards.
    std::vector<TElement*> pending{group};
    while (!pending.empty()) {
      TElement* g = pending.back();
      pending.pop_back();
      // A false answer ends the climb on this branch; a true one leads on to all owners, as an
      // element may have several.
      if (!extend(g, input)) continue;
      for (int i = 0; i < g->GetOwnersCount(); ++i)
        if (TElement* o = g->GetOwner(i)) pending.push_back(o);
    }
  }
}

}  // namespace sulka
