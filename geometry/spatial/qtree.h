#pragma once
// The spatial indexes: a region quadtree over elements' boxes on a grid of
// whole-numbered squares with power-of-two sides, and the bucket tree that
// sorts the first and last vertices of lines into quadrants of a box.
//
// A tree never takes indexed elements from their layers: every leaf holding
// an element is one more owner of it, and dropping the element from a leaf
// (or freeing the tree) only drops that ownership.
//
// Beside its children a leaf keeps the box each child had when it came in,
// in one contiguous list, and a divided cell its four quarters:
// queries and splits read those records instead of reaching every box
// through its element. The tree therefore answers by the boxes its elements
// had when they were indexed, as it already places them by those boxes.
// Every change of a cell's children made past the tree (a script, the
// element model removing a freed element) goes through the container's
// virtual operations, which mark the records stale; they are made again
// from the children on the next use.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/tools/tool.h"
#include "geometry/geometryclasses.h"

namespace sulka {

struct TQTreeLayout;
struct TQTreeStaging;

// One cell of the quadtree; the root is a cell of level 0. A cell's children
// are either its four quarter cells (lower-left, lower-right, upper-left,
// upper-right) or the elements it indexes.
class TQTree : public TRectEntity {
  SULKA_CLASS(TQTree, TRectEntity)
  friend class TQTreeWalker;
  friend struct TQTreeLayout;

 public:
  TQTree() = default;
  // Cells come from a pool of blocks of their own: the tree of a large
  // layer makes tens of thousands of them at once and frees them at once.
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size);

  int32_t Level = 0;
  // Stored only; nothing reads it.
  int32_t QMinWidth = 0;
  // Leaf capacity; 0 or less means the kind's default.
  int32_t MaxLeafCount = 0;

  // The cell is the closed square [QXMin, QXMin + QWidth] x [QYMin, QYMin + QWidth];
  // the corner is also the box's min corner, and setting the side moves the
  // box's max corner.
  double GetQXMin() const { return qx_; }
  double GetQYMin() const { return qy_; }
  void SetQXMin(double x);
  void SetQYMin(double y);
  // 0: not sized yet.
  int32_t GetQWidth() const;
  void SetQWidth(int32_t w);
  int64_t Side() const { return side_; }

  bool GetIsLeaf() const { return !divided_; }
  bool IsDivided() const { return divided_; }
  // Quarter I of a divided cell.
  TQTree* Quarter(int i) const { return static_cast<TQTree*>(children_[static_cast<size_t>(i)]); }
  // Entries of all leaves (an element in several leaves counts in each).
  int32_t GetElementsCount() const;
  int32_t GetLeavesCount() const;

  // --- the kind's operations ---
  virtual int GetLeafCapacity() const { return MaxLeafCount; }
  // Appends the element to this leaf when it meets the cell.
  virtual void AddToLeaf(TElement* e);
  // The element's box; false when it has none for this kind.
  virtual bool GetElementBox(TElement* e, TRectRec& box) const = 0;
  virtual bool ElementMeetsRect(TElement* e, const TRectRec& rect) const;
  // A split element's new part (the message's data) joins the leaves of
  // this cell it meets.
  virtual void OnElementSplit(TFenraMessage* msg);
  void HandleMessage(TFenraMessage*& msg, bool& handled) override;

  // Changes of the children made past the tree.
  void PutElement(int index, TElement* e) override;
  void FreeAll() override;
  void SetNextElement(TElement* e) override;
  void InsertElement(int index, TElement* e) override;
  void SetElementToRemove(TElement* e) override;
  void DeleteElement(int index) override;
  void FreeElement(TElement* e) override;
  void FreeElementAt(int index) override;

  // --- building ---
  // Inserts the element, growing the root first when its box sticks out.
  // An element without a valid box is not indexed.
  void AddElement(TElement* e);
  // Inserts without growing (for a root sized with SetRootForBox).
  void InsertIntoLeaves(TElement* e);
  // InsertIntoLeaves for each element in turn, with the very same result:
  // the cells, each leaf's children in order and each element's owners in
  // order. Into an empty root, for plain rectangle entities and, in the
  // rectangle-entity tree, for any rectangle entity (a line meeting a cell
  // by its segments), the cells' final counts are worked out first and
  // every element is placed once, instead of moving through each leaf that
  // would divide on the way.
  void InsertAllIntoLeaves(const std::vector<TElement*>& elements);
  // Indexes a layer's elements. Into an empty root the root is first sized
  // for all their boxes together and they are placed at once, as inserting
  // them one by one into that root would place them; into a tree that
  // already holds elements they go one by one (AddElement). An element
  // without a valid box is not indexed. With prepareWalks, PrepareWalks
  // after it, which a build placing them at once does from what it knows.
  void Fill(const std::vector<TElement*>& elements, bool prepareWalks = false);
  void InsertBox(TElement* e, const TRectRec& box);
  // The four cells a division of this cell makes, in child order (lower
  // left, lower right, upper left, upper right): of this cell's class, half
  // its side, one level deeper, with its leaf capacity; not yet anyone's
  // children.
  std::array<TQTree*, 4> CreateChildren() const;
  // Sizes an empty root so that it covers the box.
  void SetRootForBox(double minX, double minY, double maxX, double maxY);
  // Makes now what window walks of a whole tree read instead of the cells,
  // which the first walk would otherwise make: a tree built for the mouse
  // answers its first move at once.
  void PrepareWalks();
  // Divides a leaf into its four quarters, which take its elements.
  void Split();
  // Enlarges the root so that it covers the box; a divided root keeps its
  // subtree, hung under the new cells.
  void Grow(const TRectRec& box);

  // --- queries ---
  // The elements a window walk (TQTreeWalker) of this cell answers that
  // meet the window (widened by the margin on every side) by the test that
  // places them in the leaves, each once, in the order of their first
  // answers: depth-first through the cells that meet the window, children
  // in child order, and in a leaf in stored order; an element held by
  // several leaves the window reaches comes at the first of them. In the
  // rectangle-entity tree a line meets the window when one of its segments
  // itself does (MeetsWindow): one whose segments' boxes meet the window
  // beside the segments is left out, so the answer does not depend on how
  // the leaves were cut (a tree built at once and one grown element by
  // element give the same elements).
  // Replaces what the list held.
  void ElementsInWindow(double minX, double minY, double maxX, double maxY, double margin,
                        std::vector<TElement*>& out);
  // For callers that measure every element they get themselves: each
  // once, every element ElementsInWindow gives and perhaps more, but only
  // elements whose boxes meet the window (a line is not asked whether its
  // segments do). Replaces what the list held.
  void CandidatesInWindow(double minX, double minY, double maxX, double maxY, double margin,
                          std::vector<TElement*>& out);
  // Whether the element meets the closed window itself: a line (also as a
  // feature's geometry) when one of its segments does, anything else by
  // its MeetsRect.
  static bool MeetsWindow(TElement* e, const TRectRec& w);
  bool AnyElementInRect(double minX, double minY, double maxX, double maxY) const;
  bool CellMeetsRect(double minX, double minY, double maxX, double maxY) const {
    const double q = static_cast<double>(side_);
    return qx_ <= maxX && qx_ + q >= minX && qy_ <= maxY && qy_ + q >= minY;
  }
  bool CellContainsRect(double minX, double minY, double maxX, double maxY) const {
    const double q = static_cast<double>(side_);
    return qx_ <= minX && qx_ + q >= maxX && qy_ <= minY && qy_ + q >= maxY;
  }
  bool CellContainsSquare(double x, double y, double side) const;
  // Half-open: the low edges lie outside.
  bool CellContainsPoint(double x, double y) const {
    const double q = static_cast<double>(side_);
    return qx_ < x && x <= qx_ + q && qy_ < y && y <= qy_ + q;
  }
  // The first element, in the leaf holding the point and then in the leaves
  // within the tolerance of it, whose IsHit holds; nil when none. A point on
  // the root's low edges belongs to the cells along them.
  TElement* PickAt(double x, double y, double tolerance);

 protected:
  // True when ElementMeetsRect is the element's box (as GetElementBox gives
  // it) meeting the rectangle and AddToLeaf appends a plain rectangle entity
  // whose box meets the cell: the stored box records then decide for the
  // kind. A kind that changes either test answers false.
  virtual bool StoredBoxesDecide() const { return false; }

 protected:
  void ChildListChanged() override;
  // A tree freed whole lets go of its layers' elements leaf by leaf before
  // the cells go (see UnlinkLeaves).
  void Destroying() override;

 private:
  void SetCell(double x, double y, int64_t side);
  // Keeps the tree's account of whether every element sits in exactly the
  // leaves its box meets (see mixed_) for an insertion starting here.
  void NoteInsertion(TElement* e);
  void MarkMixed();
  // Staged: what was read of the elements place by place (their boxes as
  // GetElementBox gives them, one meeting no cell for an element without
  // any, and what the build reads besides); the build takes it over.
  bool InsertAllAtOnce(const std::vector<TElement*>& elements, TQTreeStaging& staged);
  // Whether InsertAllAtOnce builds the tree at once rather than declining
  // before it reads an element.
  bool TakesAllAtOnce();
  void InsertMeeting(TElement* e, const TRectRec& box);
  // Appends to this leaf through the kind's AddToLeaf, or directly when
  // the box alone decides; keeps the record of what was appended.
  void AppendToLeaf(TElement* e, const TRectRec& box, bool byBox);
  bool AppendsByBox(const TElement* e) const;
  // Brings the records in step with the children; false when a divided
  // cell's children are not its four quarters.
  bool InStep() const {
    if (!inStep_) Remake();
    return inStep_;
  }
  void Remake() const;
  void UnlinkLeaves();
  void InWindow(double minX, double minY, double maxX, double maxY, double margin, bool exact,
                std::vector<TElement*>& out);
  static bool BoxMeets(const TRectRec& b, const TRectRec& r) {
    return b.MaxX >= r.MinX && b.MinX <= r.MaxX && b.MaxY >= r.MinY && b.MinY <= r.MaxY;
  }
  bool BoxMeetsCell(const TRectRec& b) const { return CellMeetsRect(b.MinX, b.MinY, b.MaxX, b.MaxY); }
  TQTree* NewQuarter(double x, double y) const;

  // What queries and insertions read of a cell, kept together.
  double qx_ = 0;
  double qy_ = 0;
  int64_t side_ = 0;
  bool divided_ = false;
  // The records below mirror the children.
  mutable bool inStep_ = true;
  // Every record's box meets the cell, so a window holding the cell holds
  // a part of each of them.
  mutable bool allMeet_ = true;
  // A leaf: every child meets a rectangle by its box alone (as a plain
  // rectangle entity does), so a window meeting a child's record meets the
  // child; otherwise some child (a line) may meet a window beside it.
  mutable bool boxesDecide_ = true;
  // A divided cell: its quarters. A leaf: the boxes of its children, by
  // the children's places.
  mutable TQTree* quarters_[4] = {nullptr, nullptr, nullptr, nullptr};
  mutable std::vector<TRectRec> boxes_;
  // A root's cells laid out in one array for window walks, made again
  // once the walks down the cells since it went stale have cost as much.
  std::shared_ptr<const TQTreeLayout> Layout();
  void MakeLayout();
  std::shared_ptr<const TQTreeLayout> layout_;
  uint64_t walkedCells_ = 0;
  uint64_t layoutCells_ = 0;
  // The walks the layout answered besides the one it was made for, and how
  // many times the wait for the next one is doubled: a tree changed
  // between nearly every two walks would otherwise make a layout for one
  // walk again and again, each costing more than the walk saves.
  uint64_t layoutWalks_ = 0;
  int layoutBackoff_ = 0;
  // Set when this cell may break the rule that every element of the tree
  // sits, once and with one box, in every leaf its box meets and in no
  // other: an insertion started below the root or refused by the kind, an
  // element indexed twice, children or corner changed past the tree, a
  // divided root grown past boxes touching its old square. While no cell
  // of a tree breaks it, each element a window finds lies in the one leaf
  // holding the lower-left corner of its box's common part with the window,
  // and ElementsInWindow answers it from there alone.
  bool mixed_ = false;
  // Set on the cells a freeing has already let go of their elements.
  bool unlinked_ = false;
  // The count of the tree's own changes of its cells (insertions, splits,
  // growth), shared by its cells: building one tree leaves the layouts of
  // the others standing. A change made past the tree counts in the count
  // of every cell's changes instead. A layout being made gives every cell
  // it reads its root's count.
  struct Clock {
    uint64_t changes = 0;
  };
  mutable std::shared_ptr<Clock> clock_;
  const std::shared_ptr<Clock>& TreeClock() const;
  void Changed() { ++TreeClock()->changes; }
  // A change of the children past the tree.
  void ChangedPast();
  // Shared by the cells of one tree (a new cell takes its parent's), to
  // tell an element already indexed here.
  static uint64_t NewTreeId();
  uint64_t treeId_ = NewTreeId();
};

// Takes the element out of every quadtree cell holding it, before it is
// indexed again at a new place (an editor moving it).
void RemoveFromQTreeCells(TElement* e);

// The quadtree of rectangle entities: elements meet a cell by their own
// MeetsRect (segment-aware for lines and areas).
class TRectEntityQTree : public TQTree {
  SULKA_CLASS(TRectEntityQTree, TQTree)
 public:
  TRectEntityQTree() = default;
  int GetLeafCapacity() const override { return MaxLeafCount > 0 ? MaxLeafCount : 64; }
  void AddToLeaf(TElement* e) override;
  bool GetElementBox(TElement* e, TRectRec& box) const override;
  // Inserts a rectangle entity with growth; anything else is ignored.
  void SetNextRectEntity(TElement* e);

 protected:
  bool StoredBoxesDecide() const override { return true; }
};

// A window query. Elements come depth-first, in stored order, each whose
// box meets the window in a leaf the window reaches; one held by several
// such leaves comes once for each of them (tool code that wants the
// elements meeting the window, each once, asks TQTree::ElementsInWindow). The walk
// keeps the cells it went down through, and climbs above its start cell
// through the cells' owners.
class TQTreeWalker {
 public:
  virtual ~TQTreeWalker() = default;
  // The window is widened by the margin on every side.
  TElement* First(TQTree* tree, double minX, double minY, double maxX, double maxY, double margin);
  TElement* Next();

 protected:
  virtual bool CellMeetsWindow(const TQTree* cell) const;
  TRectRec window_;

 private:
  struct Step {
    TQTree* cell;
    size_t index;
  };
  void Enter(TQTree* cell);
  TElement* NextInLayout();
  // The walk goes on through the cells themselves from where it stands.
  void LeaveLayout();
  TQTree* tree_ = nullptr;
  TQTree* cell_ = nullptr;
  size_t index_ = 0;
  bool byBox_ = false;
  // The current cell lies inside the window.
  bool inside_ = false;
  std::vector<Step> path_;
  // While set, the walk reads the root's layout; cell_ and path_ stand
  // unused and node_ and layoutPath_ say where it is.
  std::shared_ptr<const TQTreeLayout> layout_;
  int32_t node_ = -1;
  std::vector<std::pair<int32_t, size_t>> layoutPath_;
  // The rest of a leaf inside the window, all of it answers.
  TElement* const* run_ = nullptr;
  TElement* const* runEnd_ = nullptr;
};

// A box split into four named quadrant cells on demand.
class TSpaceRect : public TRectEntity {
  SULKA_CLASS(TSpaceRect, TRectEntity)
 public:
  TSpaceRect() = default;
  // True for a new cell, false once it is subdivided.
  bool GetLast() const { return last_; }
  double CentreX() const { return cx_; }
  double CentreY() const { return cy_; }
  int32_t Depth() const { return depth_; }
  // Quadrants in child order: left lower, left upper, right lower, right upper.
  TSpaceRect* Quadrant(int i) const;
  // The quadrant a point routes to: right at or beyond the centre's X, up at
  // or beyond its Y.
  int QuadrantIndexOf(double x, double y) const { return (x >= cx_ ? 2 : 0) + (y >= cy_ ? 1 : 0); }
  virtual void Subdivide();

 private:
  bool last_ = true;
  double cx_ = 0;
  double cy_ = 0;
  int32_t depth_ = 0;
};

// The line-end bucket tree: a leaf keeps the lines whose first vertex lies
// in it under "BEGINS" and those whose last vertex does under "ENDS".
class TSpaceLineBegEndCell : public TSpaceRect {
  SULKA_CLASS(TSpaceLineBegEndCell, TSpaceRect)
 public:
  TSpaceLineBegEndCell() = default;

  static constexpr int kLeafCapacity = 256;
  // Below this depth a full leaf keeps growing instead of dividing.
  static constexpr int kMaxDepth = 40;

  // Enters the line's first (AtBegin) or last vertex; a failure is shown
  // and the entry is not stored.
  void AddLine(TPolyLineElement* line, bool atBegin);
  // Entries of a leaf, or the sum over the quadrants (published as Count;
  // the container's own child count stays GetCount).
  int32_t GetEntryCount() const;
  // The lists of a leaf; nil until the first entry.
  TPolyLineString* Begins() const { return begins_.get(); }
  TPolyLineString* Ends() const { return ends_.get(); }
  // Frees the two lists of a leaf.
  void FreeLists();
  void Subdivide() override;

 private:
  void AddAt(TPolyLineElement* line, bool atBegin, double x, double y);
  void Store(TPolyLineElement* line, bool atBegin);
  bool CanDivideFor(double x, double y) const;
  TPolyLineString* List(bool atBegin);

  ElementRef<TPolyLineString> begins_;
  ElementRef<TPolyLineString> ends_;
  // Set once a full leaf was found to hold a single point only; entries at
  // that point never divide it.
  bool onePoint_ = false;
  double onePointX_ = 0;
  double onePointY_ = 0;
};

// Builds a rectangle-entity quadtree ("REQT" when new) from the children of
// its input.
class TAddEntityToQTree : public TTool {
  SULKA_CLASS(TAddEntityToQTree, TTool)
 public:
  TAddEntityToQTree() = default;
  void DoIt() override;
};

// Picks the element of the input tree under the point, within the tolerance.
class TFindRectEntityInQTreeByXY : public TTool {
  SULKA_CLASS(TFindRectEntityInQTreeByXY, TTool)
 public:
  TFindRectEntityInQTreeByXY() = default;
  double X = 0;
  double Y = 0;
  double Tolerance = 0;
  void DoIt() override;
};

void RegisterQTreeClasses();

}  // namespace sulka
