#pragma once
// Tree walkers: depth-first walks of an element tree that ask, at every
// element, whether to descend and whether to work on it before or after its
// children. Saving, drawing, selecting and summing are walks of this kind.
// Also the selectors, the sorters and the groupper.

#include <string>
#include <unordered_set>
#include <vector>

#include "core/elements/forward.h"
#include "core/tools/tool.h"
#include "core/elements/valueelements.h"
#include "platform/services.h"

namespace sulka {

class TRecursor : public TTechnology {
  SULKA_CLASS(TRecursor, TTechnology)
 public:
  TRecursor() = default;

  bool NotInside = false;
  int32_t Level = 0;

  void DoIt() override;
  // Walks the element's children one level deeper.
  void GoInside(TElement* e);
  virtual bool QGoInside(TElement* e) { return e->AsEntity() != nullptr; }
  virtual bool QProcessBefore(TElement*) { return false; }
  virtual bool QProcessAfter(TElement*) { return false; }
  virtual void Process(TElement*) {}
  // Called once by DoIt before the walk.
  virtual void PrepareWalk() {}

 protected:
  // The three steps for one element and, depth first, for its subtree. The
  // walk keeps the containers it is in on a list of its own, so a deep tree
  // never makes a deep C++ stack.
  void Visit(TElement* e);
  // Around the walk of one container's children: BeginInside answers whether
  // to walk them (false for NotInside, a non-container, or a container
  // already on the path being walked: it holds itself and walking it again
  // would never end); EndInside follows a walk that began. Overrides call the
  // inherited one. EndInside may get an element that work done during the
  // walk has freed: it must only compare the pointer.
  virtual bool BeginInside(TElement* e);
  virtual void EndInside(TElement* e);
  // Whether the element being visited and the container being walked are
  // looked up again by handle after every step: for walks that run work
  // which may free them.
  virtual bool LooksUpAgain() const { return false; }
  bool EnterContainer(TEntity* entity);
  void LeaveContainer();

 private:
  void Walk(TElement* e, bool insideOnly);
  std::vector<TEntity*> path_;  // the containers being walked, outermost first
  std::unordered_set<const TEntity*> onPath_;  // the same, for asking
};

// A walker whose work is done by tools that a script plugs in.
class TRecursorWithTools : public TRecursor {
  SULKA_CLASS(TRecursorWithTools, TRecursor)
 public:
  TRecursorWithTools() = default;
  bool QGoInside(TElement* e) override;
  bool QProcessBefore(TElement* e) override;
  bool QProcessAfter(TElement* e) override;

  TTool* GetBeforeTool() const { return beforeTool_; }
  void SetBeforeTool(TTool* t) { beforeTool_ = t; }
  TTool* GetAfterTool() const { return afterTool_; }
  void SetAfterTool(TTool* t) { afterTool_ = t; }
  TTool* GetQGoInsideTool() const { return qGoInsideTool_; }
  void SetQGoInsideTool(TTool* t) { qGoInsideTool_ = t; }

 protected:
  // The plugged-in tools may free the element they are given, or the
  // container being walked: both are looked up again after each tool.
  bool LooksUpAgain() const override { return true; }

 private:
  ElementRef<TTool> beforeTool_;
  ElementRef<TTool> afterTool_;
  ElementRef<TTool> qGoInsideTool_;
};

// Collects the elements of a tree that satisfy a condition text.
class TSelector : public TRecursor {
  SULKA_CLASS(TSelector, TRecursor)
 public:
  TSelector() = default;
  std::string Condition;

  bool QProcessBefore(TElement*) override { return true; }
  void PrepareWalk() override;

 protected:
  // Evaluates the compiled condition on the element.
  bool Test(TElement* e);
  void Select(TElement* e);

 private:
  ElementRef<TCondition> compiled_;
  ElementRef<TTool> creator_;
};

class TAllSelector : public TSelector {
  SULKA_CLASS(TAllSelector, TSelector)
 public:
  TAllSelector() = default;
  void Process(TElement* e) override;
};

// The topmost matches of each branch, without searching below a match.
class TFirstSelector : public TSelector {
  SULKA_CLASS(TFirstSelector, TSelector)
 public:
  TFirstSelector() = default;
  void PrepareWalk() override;
  bool QGoInside(TElement* e) override;
  void Process(TElement* e) override;

 protected:
  // Every container's walk, or a refused one, ends the search's hit.
  bool BeginInside(TElement* e) override;
  void EndInside(TElement* e) override;
  bool found_ = false;
};

// At most one element: the first match in pre-order.
class TAbsFirstSelector : public TSelector {
  SULKA_CLASS(TAbsFirstSelector, TSelector)
 public:
  TAbsFirstSelector() = default;
  void PrepareWalk() override;
  bool QGoInside(TElement* e) override;
  void Process(TElement* e) override;

 private:
  bool found_ = false;
};

class TLevelSelector : public TSelector {
  SULKA_CLASS(TLevelSelector, TSelector)
 public:
  TLevelSelector() = default;
  int32_t Maxlevel = 0;
  bool OnlyLevel = false;
  bool QGoInside(TElement* e) override;
  void Process(TElement* e) override;
};

// Reorders a container's children by one or two named properties.
class TSortElements : public TTool {
  SULKA_CLASS(TSortElements, TTool)
 public:
  TSortElements() = default;
  std::string PropertyName;
  std::string PropertyName1;
  bool Down = false;

  void DoIt() override;
  // Negative, 0 or positive; a is the element being placed.
  virtual int Compare(TElement*, TElement*) { return 1; }
  virtual int KeyCount() const { return 1; }
  std::string GetArgumentName(int index) override;

 private:
  TQuickEntity* Ordering();
  ElementRef<TQuickEntity> ordering_;
};

class TSortElementsByString : public TSortElements {
  SULKA_CLASS(TSortElementsByString, TSortElements)
 public:
  TSortElementsByString() = default;
  int Compare(TElement* a, TElement* b) override;
};

class TSortElementsByInteger : public TSortElements {
  SULKA_CLASS(TSortElementsByInteger, TSortElements)
 public:
  TSortElementsByInteger() = default;
  int Compare(TElement* a, TElement* b) override;
};

class TSortElementsBy2Integers : public TSortElements {
  SULKA_CLASS(TSortElementsBy2Integers, TSortElements)
 public:
  TSortElementsBy2Integers() = default;
  int Compare(TElement* a, TElement* b) override;
  int KeyCount() const override { return 2; }
};

class TSortElementsByFloat : public TSortElements {
  SULKA_CLASS(TSortElementsByFloat, TSortElements)
 public:
  TSortElementsByFloat() = default;
  int Compare(TElement* a, TElement* b) override;
};

// Files its input into a hierarchy of group containers keyed by the input's
// property values.
class TGroupper : public TTool {
  SULKA_CLASS(TGroupper, TTool)
 public:
  TGroupper() = default;
  void DoIt() override;

  TEntity* GetCriterion() const { return criterion_; }
  void SetCriterion(TEntity* criterion);
  std::string GetOwnerClass() const { return ownerClass_ ? ownerClass_->Name : std::string(); }
  void SetOwnerClass(const std::string& name);
  void SetNextAssigment(const std::string& text);
  bool DoItEmpty = false;

 private:
  TElement* FindOrCreate(TElement* parent, TElement* level);
  TStringListElement* Assignments();
  ElementRef<TEntity> criterion_;
  ElementRef<TStringListElement> assignments_;
  const ElementClass* ownerClass_ = nullptr;
};

// A grouping level that can also name the class of its groups and a socket
// element inside each group.
class TPropsAndClass : public TPropertyList {
  SULKA_CLASS(TPropsAndClass, TPropertyList)
 public:
  TPropsAndClass() = default;
  std::string OwnerClassName;
  std::string SocketName;
  std::string SocketClassName;
};

// Groups of the groupper that keep a bounding box (rectangle entities of the
// geometry library) are extended by each element filed into them; the
// geometry library installs the routine that does it.
using GroupExtender = bool (*)(TElement* group, TElement* member);
struct GroupExtenderService {
  using Value = GroupExtender;
  static constexpr std::string_view kName = "GroupExtender";
};

void RegisterWalkerModule();
// The selectors' part of the walker module's registration.
void RegisterSelectorClasses();

}  // namespace sulka
