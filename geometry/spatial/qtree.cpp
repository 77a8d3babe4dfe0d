#include "geometry/spatial/qtree.h"
#include "core/elements/classbuilder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <typeinfo>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/base/blockpool.h"
#include "core/base/exceptions.h"
#include "core/base/numtext.h"
#include "core/elements/catalogue.h"
#include "core/elements/message.h"
#include "geometry/clipmath.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/pump.h"
#include "platform/ui.h"

namespace sulka {

namespace {
const char* const kUnit = "S_QTree";
const char* const kQTreeToolUnit = "S_QTreeTools";
// Sides are kept within the whole numbers a double holds exactly.
constexpr int64_t kMaxSide = int64_t{1} << 52;

// Counts the changes of any cell made past its tree (a tree's own changes
// count in its own clock): a layout made at one count mirrors its tree for
// as long as this count and its tree's stay.
std::atomic<uint64_t> gCellChanges{0};
void CellsChanged() { gCellChanges.fetch_add(1, std::memory_order_relaxed); }
uint64_t CellChanges() { return gCellChanges.load(std::memory_order_relaxed); }

// A cell's fields lie on a few cache lines, apart from each other (the
// child list with the container's, the corner and records with the cell's):
// asked for together they arrive together, not one miss after another.
void PrefetchCell(const TQTree* cell) {
  const char* p = reinterpret_cast<const char*>(cell);
  for (size_t at = 0; at < sizeof(TQTree); at += 64) __builtin_prefetch(p + at);
}

// The head of an element a loop will read a few rounds on (its class, its
// owners, its box): asked for now, it arrives while the elements before it
// are read, not as one miss after another.
void PrefetchElement(const TElement* e) {
  const char* p = reinterpret_cast<const char*>(e);
  __builtin_prefetch(p);
  __builtin_prefetch(p + 64);
}

// Set while the tree changes a cell's children itself (an append through
// the kind's AddToLeaf, a root hanging its subtree under new cells): the
// container operations it goes through are then no change past the tree.
thread_local int tOwnChange = 0;
struct OwnChange {
  OwnChange() { ++tOwnChange; }
  ~OwnChange() { --tOwnChange; }
  OwnChange(const OwnChange&) = delete;
  OwnChange& operator=(const OwnChange&) = delete;
};

std::atomic<uint64_t> gTreeIds{0};

bool ValidBox(const TRectRec& b) {
  return std::isfinite(b.MinX) && std::isfinite(b.MinY) && std::isfinite(b.MaxX) && std::isfinite(b.MaxY) &&
         b.MinX <= b.MaxX && b.MinY <= b.MaxY && std::fabs(b.MinX) < 1e29 && std::fabs(b.MaxX) < 1e29 &&
         std::fabs(b.MinY) < 1e29 && std::fabs(b.MaxY) < 1e29;
}

// The root cell of one axis: a power-of-two side above the extent, started
// on a multiple of the side at or below the low end, so that the closed cell
// always covers the whole range (a start rounded up past the low end would
// leave the part below it unreachable by window queries).
void AxisRoot(double lo, double hi, int64_t& start, int64_t& side) {
  if (lo > hi) std::swap(lo, hi);
  side = ClipMath::PowerOfTwoAbove(hi - lo);
  if (lo > 0)
    start = (ClipMath::FloorDown(lo) / side) * side;
  else
    start = ClipMath::AlignToStep(side, lo);
  while (static_cast<double>(start + side) < hi && side < kMaxSide) side *= 2;
}
}  // namespace

// The cells of a tree in one array, a divided cell's four quarters side by
// side: a walk reads these rather than the cells, whose fields lie spread
// over several cache lines. A leaf points at its cell's own child and box
// lists.
struct TQTreeLayout {
  struct Node {
    double x, y, side;
    // A leaf's lists.
    TElement* const* kids;
    const TRectRec* boxes;
    uint32_t count;
    // A divided cell: the node of its first quarter. A leaf of an exact
    // layout: where its entries begin in copies and steps (its own entries
    // first, then all of them).
    int32_t first;
    // A leaf of an exact layout: how many of its entries are its own.
    uint32_t own;
    bool divided;
    bool allMeet;
    // A leaf: every child meets a rectangle by its box (TQTree::boxesDecide_).
    bool boxesDecide;
  };
  // Of an exact layout, for ElementsInWindow: each leaf's children once
  // more, leaf after leaf in walking order, so that the leaves of a window
  // mostly lie side by side: first its own (those whose boxes start right
  // of and above its low edges, which a leaf inside a window answers unless
  // the window starts at one of them), then all. Beside all children a
  // coarse box, its edges as steps of 1/254 of the leaf's side (0 at or
  // before the low edge, 255 at or beyond the high one). Edges in different
  // steps compare as their steps do; only within one step is the box
  // itself read.
  struct Steps {
    uint8_t minX, minY, maxX, maxY;
  };
  std::vector<TElement*> copies;
  std::vector<Steps> steps;
  static uint8_t Step(double v, double lo, double side) {
    if (!(v > lo)) return 0;
    if (v >= lo + side) return 255;
    return static_cast<uint8_t>(1 + std::min(253, static_cast<int>((v - lo) * (254.0 / side))));
  }
  std::vector<Node> nodes;
  std::vector<TQTree*> cells;
  // The count of all cells' changes past their trees, and the tree's own
  // count, when the layout was made: it mirrors the tree while both stay.
  uint64_t stamp = 0;
  std::shared_ptr<TQTree::Clock> clock;
  uint64_t clockStamp = 0;
  bool Current() const { return stamp == CellChanges() && clock->changes == clockStamp; }
  // No cell breaks the rule of TQTree::mixed_.
  bool exact = true;
  // The deepest node holding each square of a grid laid over the root, down
  // to the grid's side; empty unless every divided cell's quarters are its
  // exact halves. A window strictly inside such a node's square meets no
  // other quarter of any of its ancestors, so a walk from the node answers
  // as one from the root: the top levels need not be read at all.
  static constexpr int kGrid = 64;
  std::vector<int32_t> jump;
  double gridSide = 0;

  int32_t StartFor(const TRectRec& w) const {
    if (jump.empty()) return 0;
    const Node& root = nodes[0];
    const double fx = std::floor((w.MinX - root.x) / gridSide), fy = std::floor((w.MinY - root.y) / gridSide);
    if (!(fx >= 0 && fx < kGrid && fy >= 0 && fy < kGrid)) return 0;
    const int32_t at = jump[static_cast<size_t>(fy) * kGrid + static_cast<size_t>(fx)];
    const Node& n = nodes[static_cast<size_t>(at)];
    return n.x < w.MinX && w.MaxX < n.x + n.side && n.y < w.MinY && w.MaxY < n.y + n.side ? at : 0;
  }

  void MakeJumps() {
    const Node& root = nodes[0];
    if (!root.divided || root.side < kGrid) return;
    for (const Node& n : nodes) {
      if (!n.divided) continue;
      const double h = n.side / 2;
      const Node* q = &nodes[static_cast<size_t>(n.first)];
      if (std::floor(h) != h || q[0].side != h || q[1].side != h || q[2].side != h || q[3].side != h ||
          q[0].x != n.x || q[0].y != n.y || q[1].x != n.x + h || q[1].y != n.y || q[2].x != n.x ||
          q[2].y != n.y + h || q[3].x != n.x + h || q[3].y != n.y + h)
        return;
    }
    gridSide = root.side / kGrid;
    jump.resize(size_t{kGrid} * kGrid);
    for (int gy = 0; gy < kGrid; ++gy)
      for (int gx = 0; gx < kGrid; ++gx) {
        const double cx = root.x + (gx + 0.5) * gridSide, cy = root.y + (gy + 0.5) * gridSide;
        int32_t at = 0;
        while (nodes[static_cast<size_t>(at)].divided && nodes[static_cast<size_t>(at)].side > gridSide) {
          const Node& n = nodes[static_cast<size_t>(at)];
          const double h = n.side / 2;
          at = n.first + (cx > n.x + h ? 1 : 0) + (cy > n.y + h ? 2 : 0);
        }
        jump[static_cast<size_t>(gy) * kGrid + static_cast<size_t>(gx)] = at;
      }
  }

  // A leaf inside the window all of whose children meet it by their boxes
  // (a line held there may still pass the window by).
  static bool Inside(const Node& n, const TRectRec& w) {
    return n.boxesDecide && n.allMeet && w.MinX <= n.x && n.x + n.side <= w.MaxX && w.MinY <= n.y && n.y + n.side <= w.MaxY;
  }

  // Whether a child of the leaf whose box meets the window meets the
  // window itself, as far as its record tells: only where the boxes
  // decide. Any other must be asked: a line's segments may pass the window
  // by, and the leaf holding it says only that a segment meets the leaf,
  // not the window.
  static bool RecordTells(const Node& n) { return n.boxesDecide; }

  // Each element the window finds, once, for an exact layout. Every leaf
  // holding an element meets its box; a leaf that also meets the window
  // meets the box's common part with the window (boxes meeting pairwise
  // share a point). Among those leaves the first in walking order is the
  // one holding that part's lower-left corner, taken inside the root, with
  // the low edges of a cell belonging to the cell before it (a corner on a
  // border lies in both, and the lower or left one comes first). The
  // corner lies in a leaf's part of the plane unless it stands at or left
  // of the leaf's left edge (or at or below its lower edge), and it does so
  // only when both the box and the window start there, the root's own edges
  // aside. So each element is answered where the walk answers it first,
  // and nowhere else. A child whose record does not tell whether it meets
  // the window itself (RecordTells) is answered and its place in the list
  // added to asked.
  void Distinct(const TRectRec& w, std::vector<TElement*>& out, std::vector<size_t>& asked) const {
    const double rootX = nodes[0].x, rootY = nodes[0].y;
    // Cells halve down to side 1 from at most 2^52: 3 waiting quarters a level.
    int32_t stack[4 * 64];
    int top = 0;
    stack[top++] = StartFor(w);
    // How a leaf is read: all its children, its own, its children that
    // start on the window's side of its low edges, or box by box.
    enum Read { kAll, kOwn, kStarting, kBoxes };
    const auto how = [&](const Node& n, bool& xFree, bool& yFree) {
      // Only boxes starting at or before the leaf's low edge on an axis
      // where the window does too can have their corner elsewhere.
      xFree = w.MinX > n.x || n.x == rootX;
      yFree = w.MinY > n.y || n.y == rootY;
      if (!Inside(n, w)) return kBoxes;
      return xFree && yFree ? kAll : !xFree && !yFree ? kOwn : kStarting;
    };
    const auto ask = [](const void* from, size_t bytes) {
      const char* p = static_cast<const char*>(from);
      for (size_t b = 0; b < bytes; b += 64) __builtin_prefetch(p + b);
    };
    while (top > 0) {
      const Node& n = nodes[static_cast<size_t>(stack[--top])];
      bool xFree = false, yFree = false;
      if (n.divided) {
        for (int i = 3; i >= 0; --i) {
          const int32_t at = n.first + i;
          const Node& q = nodes[static_cast<size_t>(at)];
          if (q.x <= w.MaxX && q.x + q.side >= w.MinX && q.y <= w.MaxY && q.y + q.side >= w.MinY) {
            stack[top++] = at;
            // What the quarter will be read for is asked for at once, not
            // one miss after another.
            if (q.divided) {
              __builtin_prefetch(&nodes[static_cast<size_t>(q.first)]);
              continue;
            }
            const Read r = how(q, xFree, yFree);
            if (r == kOwn) {
              ask(copies.data() + q.first, q.own * sizeof(TElement*));
            } else {
              ask(copies.data() + q.first + q.own, q.count * sizeof(TElement*));
              if (r != kAll) ask(steps.data() + q.first + q.own, q.count * sizeof(Steps));
            }
          }
        }
        continue;
      }
      const Read r = how(n, xFree, yFree);
      if (r == kOwn) {
        out.insert(out.end(), copies.data() + n.first, copies.data() + n.first + n.own);
        continue;
      }
      TElement* const* kids = copies.data() + n.first + n.own;
      const Steps* st = steps.data() + n.first + n.own;
      if (r == kAll) {
        out.insert(out.end(), kids, kids + n.count);
        continue;
      }
      if (r == kStarting) {
        // Every child is written and only those that count are kept: no
        // branch to guess wrong.
        const size_t used = out.size();
        out.resize(used + n.count);
        TElement** to = out.data() + used;
        for (uint32_t i = 0; i < n.count; ++i) {
          *to = kids[i];
          to += (xFree | (st[i].minX != 0)) & (yFree | (st[i].minY != 0));
        }
        out.resize(static_cast<size_t>(to - out.data()));
        continue;
      }
      if (!n.boxesDecide) {
        for (uint32_t i = 0; i < n.count; ++i) {
          const Steps s = st[i];
          if (!((xFree | (s.minX != 0)) & (yFree | (s.minY != 0)))) continue;
          const TRectRec& b = n.boxes[i];
          if (!TQTree::BoxMeets(b, w)) continue;
          if (!RecordTells(n)) asked.push_back(out.size());
          out.push_back(kids[i]);
        }
        continue;
      }
      const int wMinX = Step(w.MinX, n.x, n.side), wMaxX = Step(w.MaxX, n.x, n.side);
      const int wMinY = Step(w.MinY, n.y, n.side), wMaxY = Step(w.MaxY, n.y, n.side);
      const size_t used = out.size();
      out.resize(used + n.count);
      TElement** to = out.data() + used;
      for (uint32_t i = 0; i < n.count; ++i) {
        const Steps s = st[i];
        const bool corner = (xFree | (s.minX != 0)) & (yFree | (s.minY != 0));
        const bool meets = (s.maxX >= wMinX) & (s.minX <= wMaxX) & (s.maxY >= wMinY) & (s.minY <= wMaxY);
        const bool close = (s.maxX == wMinX) | (s.minX == wMaxX) | (s.maxY == wMinY) | (s.minY == wMaxY);
        *to = kids[i];
        if (corner & meets & close)
          to += TQTree::BoxMeets(n.boxes[i], w);
        else
          to += corner & meets;
      }
      out.resize(static_cast<size_t>(to - out.data()));
    }
  }

  // Every answer of a window walk, in its order, an element met in several
  // leaves as often (the walk itself, without its steps one by one), with
  // the places of those whose records do not tell whether they meet the
  // window themselves (RecordTells) added to asked. False, with nothing
  // added, for cells nested deeper than it keeps track of.
  bool Every(const TRectRec& w, std::vector<TElement*>& out, std::vector<size_t>& asked) const {
    const size_t before = out.size();
    constexpr int kDepth = 4 * 64;
    int32_t stack[kDepth];
    int top = 0;
    stack[top++] = StartFor(w);
    while (top > 0) {
      const Node& n = nodes[static_cast<size_t>(stack[--top])];
      if (n.divided) {
        if (top + 4 > kDepth) {
          out.resize(before);
          while (!asked.empty() && asked.back() >= before) asked.pop_back();
          return false;
        }
        for (int i = 3; i >= 0; --i) {
          const int32_t at = n.first + i;
          const Node& q = nodes[static_cast<size_t>(at)];
          if (q.x > w.MaxX || q.x + q.side < w.MinX || q.y > w.MaxY || q.y + q.side < w.MinY) continue;
          stack[top++] = at;
          // What the quarter will be read for is asked for at once.
          if (q.divided) {
            __builtin_prefetch(&nodes[static_cast<size_t>(q.first)]);
            continue;
          }
          const char* kids = reinterpret_cast<const char*>(q.kids);
          for (size_t b = 0; b < q.count * sizeof(TElement*); b += 64) __builtin_prefetch(kids + b);
          if (!Inside(q, w)) {
            const char* boxes = reinterpret_cast<const char*>(q.boxes);
            for (size_t b = 0; b < q.count * sizeof(TRectRec); b += 64) __builtin_prefetch(boxes + b);
          }
        }
        continue;
      }
      if (Inside(n, w)) {
        out.insert(out.end(), n.kids, n.kids + n.count);
        continue;
      }
      for (uint32_t i = 0; i < n.count; ++i) {
        if (!TQTree::BoxMeets(n.boxes[i], w)) continue;
        if (!RecordTells(n)) asked.push_back(out.size());
        out.push_back(n.kids[i]);
      }
    }
    return true;
  }

  // Own: when known, how many elements the leaves hold, each the own
  // child of one leaf at most (the one its box's lower-left corner lies
  // in, past its low edges).
  void MakeCopies(size_t own = SIZE_MAX) {
    size_t entries = 0;
    for (const Node& n : nodes) entries += n.count;
    if (entries > INT32_MAX / 2) {
      exact = false;
      return;
    }
    const size_t room = entries + (own == SIZE_MAX ? entries / 2 : std::min(own, entries));
    copies.reserve(room);
    steps.reserve(room);
    // Walking order; the quarters of an exact layout halve down to side 1.
    int32_t stack[4 * 64];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
      Node& n = nodes[static_cast<size_t>(stack[--top])];
      if (n.divided) {
        for (int i = 3; i >= 0; --i) stack[top++] = n.first + i;
        continue;
      }
      n.first = static_cast<int32_t>(copies.size());
      const size_t stepsAt = steps.size();
      for (uint32_t i = 0; i < n.count; ++i) {
        const TRectRec& b = n.boxes[i];
        steps.push_back({Step(b.MinX, n.x, n.side), Step(b.MinY, n.y, n.side), Step(b.MaxX, n.x, n.side),
                         Step(b.MaxY, n.y, n.side)});
        if (steps.back().minX != 0 && steps.back().minY != 0) copies.push_back(n.kids[i]);
      }
      n.own = static_cast<uint32_t>(copies.size() - static_cast<size_t>(n.first));
      // Steps stand beside all children; the own ones need none.
      steps.insert(steps.begin() + static_cast<std::ptrdiff_t>(stepsAt), n.own, Steps{0, 0, 0, 0});
      copies.insert(copies.end(), n.kids, n.kids + n.count);
    }
  }

  // Nil when some cell's records cannot mirror it (a divided cell whose
  // children are not its quarters, an empty place in a leaf).
  static std::shared_ptr<const TQTreeLayout> Make(TQTree* root) {
    auto l = std::make_shared<TQTreeLayout>();
    l->stamp = CellChanges();
    l->clock = root->TreeClock();
    l->clockStamp = l->clock->changes;
    l->nodes.push_back({});
    l->cells.push_back(root);
    for (size_t i = 0; i < l->cells.size(); ++i) {
      TQTree* cell = l->cells[i];
      if (!cell->InStep() || l->cells.size() > INT32_MAX - 4) return nullptr;
      l->exact = l->exact && !cell->mixed_;
      Node n{cell->qx_, cell->qy_, static_cast<double>(cell->side_), nullptr, nullptr, 0, 0, 0, cell->divided_,
             cell->allMeet_, cell->boxesDecide_};
      if (cell->divided_) {
        // Quarters that are the cell's halves, down to side 1, keep the
        // walk's depth to the bits of a side.
        const int64_t h = cell->side_ / 2;
        const double hd = static_cast<double>(h);
        const TQTree* const* q = cell->quarters_;
        l->exact = l->exact && cell->side_ > 1 && q[0]->side_ == h && q[1]->side_ == h && q[2]->side_ == h &&
                   q[3]->side_ == h && q[0]->qx_ == cell->qx_ && q[0]->qy_ == cell->qy_ &&
                   q[1]->qx_ == cell->qx_ + hd && q[1]->qy_ == cell->qy_ && q[2]->qx_ == cell->qx_ &&
                   q[2]->qy_ == cell->qy_ + hd && q[3]->qx_ == cell->qx_ + hd && q[3]->qy_ == cell->qy_ + hd;
        n.first = static_cast<int32_t>(l->cells.size());
        for (TQTree* q : cell->quarters_) {
          // A cell held by more than its parent may be changed by a tree
          // whose count this layout does not read.
          if (q->GetOwnersCount() != 1 || q->GetOwner(0) != cell) return nullptr;
          l->nodes.push_back({});
          l->cells.push_back(q);
        }
      } else {
        const auto& kids = cell->children_;
        if (std::find(kids.begin(), kids.end(), nullptr) != kids.end() || kids.size() > UINT32_MAX) return nullptr;
        n.kids = kids.data();
        n.boxes = cell->boxes_.data();
        n.count = static_cast<uint32_t>(kids.size());
      }
      l->nodes[i] = n;
    }
    // Making the records in step changes no cell.
    if (!l->Current()) return nullptr;
    // From now on a change of any of these cells counts in the root's count.
    for (TQTree* cell : l->cells) cell->clock_ = l->clock;
    l->MakeJumps();
    if (l->exact) l->MakeCopies();
    return l;
  }
};

// ---------------------------------------------------------------------------
// Class records

SULKA_DEFINE_CLASS(TQTree, kUnit) {
  using C = TQTree;
  b.Integer<&C::Level, &C::Level>("Level");
  b.Float<&C::GetQXMin, &C::SetQXMin>("QXMin");
  b.Float<&C::GetQYMin, &C::SetQYMin>("QYMin");
  b.Integer<&C::GetQWidth, &C::SetQWidth>("QWidth");
  b.Integer<&C::QMinWidth, &C::QMinWidth>("QMinWidth");
  b.Integer<&C::MaxLeafCount, &C::MaxLeafCount>("MaxLeafCount");
  b.Boolean<&C::GetIsLeaf>("IsLeaf").Never();
  b.Integer<&C::GetElementsCount>("Elements_Count").Never();
  b.Integer<&C::GetLeavesCount>("LeavesCount").Never();
}

SULKA_DEFINE_CLASS(TRectEntityQTree, kUnit) {
  b.Object<TRectEntity, nullptr, &TRectEntityQTree::SetNextRectEntity>("NextRectEntity").Never();
}

SULKA_DEFINE_CLASS(TSpaceRect, kUnit) { b.Boolean<&TSpaceRect::GetLast>("Last").Never(); }

SULKA_DEFINE_CLASS(TSpaceLineBegEndCell, kUnit) {
  b.Integer<&TSpaceLineBegEndCell::GetEntryCount>("Count").Never();
}

SULKA_DEFINE_CLASS(TAddEntityToQTree, kQTreeToolUnit) {}

SULKA_DEFINE_CLASS(TFindRectEntityInQTreeByXY, kQTreeToolUnit) {
  using C = TFindRectEntityInQTreeByXY;
  b.Float<&C::X, &C::X>("X");
  b.Float<&C::Y, &C::Y>("Y");
  b.Float<&C::Tolerance, &C::Tolerance>("Tolerance");
}

void RegisterQTreeClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TQTree::StaticClass());
  RegisterElementClass(TRectEntityQTree::StaticClass());
  RegisterElementClass(TSpaceLineBegEndCell::StaticClass());
  RegisterElementClass(TAddEntityToQTree::StaticClass());
  RegisterElementClass(TFindRectEntityInQTreeByXY::StaticClass());
}

// ---------------------------------------------------------------------------
// TQTree: the cell

// A kind of cell larger than the rectangle-entity tree's takes its block
// from the heap.
void* TQTree::operator new(size_t size) { return TakeBlock(PoolOf<TRectEntityQTree>(), size); }
void TQTree::operator delete(void* p, size_t size) { GiveBlock(PoolOf<TRectEntityQTree>(), p, size); }

uint64_t TQTree::NewTreeId() { return gTreeIds.fetch_add(1, std::memory_order_relaxed) + 1; }

void TQTree::SetCell(double x, double y, int64_t side) {
  Changed();
  qx_ = x;
  qy_ = y;
  side_ = std::clamp<int64_t>(side, 0, kMaxSide);
  TRectangle* r = GetRectangle();
  r->SetMinX(qx_);
  r->SetMinY(qy_);
  r->SetMaxX(qx_ + static_cast<double>(side_));
  r->SetMaxY(qy_ + static_cast<double>(side_));
  // A cell moved or resized by hand may leave boxes outside it.
  allMeet_ = true;
  for (const TRectRec& b : boxes_) allMeet_ = allMeet_ && BoxMeetsCell(b);
}

// A cell moved or resized by hand may leave its boxes where other cells
// lie, and a quarter that is no longer its parent's half leaves gaps or
// overlaps among the leaves.
void TQTree::SetQXMin(double x) {
  if (divided_ || !children_.empty() || FindOwnerByClass(TQTree::StaticClass())) MarkMixed();
  SetCell(x, qy_, side_);
}
void TQTree::SetQYMin(double y) {
  if (divided_ || !children_.empty() || FindOwnerByClass(TQTree::StaticClass())) MarkMixed();
  SetCell(qx_, y, side_);
}
int32_t TQTree::GetQWidth() const { return static_cast<int32_t>(std::min<int64_t>(side_, INT32_MAX)); }
void TQTree::SetQWidth(int32_t w) {
  if (divided_ || !children_.empty() || FindOwnerByClass(TQTree::StaticClass())) MarkMixed();
  SetCell(qx_, qy_, w);
}

void TQTree::MarkMixed() {
  if (mixed_) return;
  mixed_ = true;
  // Only a layout of this cell's own tree reads the flag, and every cell a
  // layout reads counts in its tree's count: a line refused by a leaf of a
  // tree being built leaves the layouts of all other trees standing.
  Changed();
}

void TQTree::NoteInsertion(TElement* e) {
  if (mixed_) return;
  // Below the root the element misses the leaves outside this cell.
  if (FindOwnerByClass(TQTree::StaticClass())) {
    MarkMixed();
    return;
  }
  // Indexed twice, an element would come twice from the leaf holding its
  // corner, and with two boxes from two leaves. (Mostly no cell of any
  // tree holds it yet: one quick look says so.)
  if (e->FindOwnerByClass(TQTree::StaticClass()))
    for (int i = 0, n = e->GetOwnersCount(); i < n; ++i) {
      TElement* o = e->GetOwner(i);
      const auto* cell = o ? o->As<TQTree>() : nullptr;
      if (cell && cell->treeId_ == treeId_) {
        MarkMixed();
        return;
      }
    }
}

int32_t TQTree::GetElementsCount() const {
  if (!divided_) return GetCount();
  int32_t sum = 0;
  for (TElement* c : children_)
    if (auto* q = c ? c->As<TQTree>() : nullptr) sum += q->GetElementsCount();
  return sum;
}

int32_t TQTree::GetLeavesCount() const {
  if (!divided_) return 1;
  int32_t sum = 0;
  for (TElement* c : children_)
    if (auto* q = c ? c->As<TQTree>() : nullptr) sum += q->GetLeavesCount();
  return sum;
}

bool TQTree::CellContainsSquare(double x, double y, double side) const {
  const double q = static_cast<double>(side_);
  return qx_ <= x && x + side <= qx_ + q && qy_ <= y && y + side <= qy_ + q;
}

// ---------------------------------------------------------------------------
// The kind's operations

void TQTree::AddToLeaf(TElement* e) {
  TRectRec b;
  if (e && GetElementBox(e, b) && CellMeetsRect(b.MinX, b.MinY, b.MaxX, b.MaxY)) SetNextElement(e);
}

bool TQTree::ElementMeetsRect(TElement* e, const TRectRec& r) const {
  const auto* re = e ? e->As<TRectEntity>() : nullptr;
  return re && re->IntersectsRect(r.MinX, r.MinY, r.MaxX, r.MaxY);
}

void TQTree::OnElementSplit(TFenraMessage* msg) {
  TElement* part = msg ? msg->GetData() : nullptr;
  TRectRec b;
  if (part && GetElementBox(part, b)) InsertBox(part, b);
}

void TQTree::HandleMessage(TFenraMessage*& msg, bool& handled) {
  handled = false;
  TRectEntity::HandleMessage(msg, handled);
  if (msg && !handled && msg->Message == MessageCode::ElementSplit) OnElementSplit(msg);
}

// ---------------------------------------------------------------------------
// Building

void TQTree::SetRootForBox(double minX, double minY, double maxX, double maxY) {
  int64_t sx = 0, wx = 0, sy = 0, wy = 0;
  AxisRoot(minX, maxX, sx, wx);
  AxisRoot(minY, maxY, sy, wy);
  SetCell(static_cast<double>(sx), static_cast<double>(sy), std::max(wx, wy));
}

void TQTree::AddElement(TElement* e) {
  TRectRec b;
  if (!e || !GetElementBox(e, b) || !ValidBox(b)) return;
  if (side_ == 0)
    SetRootForBox(b.MinX, b.MinY, b.MaxX, b.MaxY);
  else
    Grow(b);
  InsertBox(e, b);
}

void TQTree::InsertIntoLeaves(TElement* e) {
  TRectRec b;
  if (e && GetElementBox(e, b)) InsertBox(e, b);
}

namespace {
// Whether the segment meets the closed rectangle: their boxes meet and the
// rectangle's corners do not all lie strictly on one side of the segment's
// line (a point, with no sides, meets it by its box). A segment with a
// coordinate that is no number meets nothing, as it meets no cell.
bool SegmentMeetsRect(const TPointRec& a, const TPointRec& b, const TRectRec& w) {
  if (std::isnan(a.X) || std::isnan(a.Y) || std::isnan(b.X) || std::isnan(b.Y)) return false;
  if (std::max(a.X, b.X) < w.MinX || std::min(a.X, b.X) > w.MaxX || std::max(a.Y, b.Y) < w.MinY ||
      std::min(a.Y, b.Y) > w.MaxY)
    return false;
  const double dx = b.X - a.X, dy = b.Y - a.Y;
  const auto side = [&](double x, double y) {
    const double c = dx * (y - a.Y) - dy * (x - a.X);
    return (c > 0) - (c < 0);
  };
  const int s = side(w.MinX, w.MinY);
  return s == 0 || side(w.MaxX, w.MinY) != s || side(w.MinX, w.MaxY) != s || side(w.MaxX, w.MaxY) != s;
}

// The plain line the rectangle-entity tree places by its segments: the
// element itself or a feature's geometry.
const TPolyLineElement* PlainLineOf(const TElement* e) {
  if (&e->ClassType() == &TPolyLineElement::StaticClass()) return static_cast<const TPolyLineElement*>(e);
  if (const auto* feature = e->As<TGeometryElement>())
    if (const TGeometry* g = feature->GetGeometry(); g && &g->ClassType() == &TPolyLineElement::StaticClass())
      return static_cast<const TPolyLineElement*>(g);
  return nullptr;
}

// The vertices of a line: its own store, or its vertex elements' places
// gathered into chain.
std::span<const TPointRec> LineVertices(const TPolyLineElement* line, std::vector<TPointRec>& chain) {
  std::span<const TPointRec> pts = line->Points();
  if (pts.empty()) {
    line->GetPoints(chain);
    pts = chain;
  }
  return pts;
}
bool ChainMeetsRect(std::span<const TPointRec> pts, const TRectRec& r) {
  for (size_t i = 1; i < pts.size(); ++i)
    if (SegmentMeetsRect(pts[i - 1], pts[i], r)) return true;
  return false;
}

// Whether the rectangle-entity tree puts the element into the closed cell:
// a plain line when a segment of it crosses the cell, not only a segment's
// box (a long diagonal line would otherwise sit in every cell its box
// covers, and divide them down to the smallest), anything else by its
// MeetsRect.
bool CellTakes(TRectEntity* re, const TRectRec& cell) {
  if (const TPolyLineElement* line = PlainLineOf(re)) {
    thread_local std::vector<TPointRec> chain;
    return ChainMeetsRect(LineVertices(line, chain), cell);
  }
  return re->MeetsRect(cell.MinX, cell.MinY, cell.MaxX, cell.MaxY);
}
}  // namespace

namespace {

// The quarters of a cell a box meets, by the bits of the tests it fails:
// west by 0 and 2, south by 1 and 3, east by 4 and 6, north by 5 and 7.
constexpr std::array<uint8_t, 256> QuartersFailing() {
  std::array<uint8_t, 256> out{};
  for (unsigned f = 0; f < 256; ++f) {
    const unsigned west = (f & 0b0101u) == 0, south = (f & 0b1010u) == 0;
    const unsigned east = (f & 0b01010000u) == 0, north = (f & 0b10100000u) == 0;
    out[f] = static_cast<uint8_t>((west & south) | (east & south) << 1 | (west & north) << 2 | (east & north) << 3);
  }
  return out;
}
constexpr std::array<uint8_t, 256> kQuartersFailing = QuartersFailing();
// One to the counter of each quarter set, counters of 16 bits.
constexpr std::array<uint64_t, 16> QuarterTally() {
  std::array<uint64_t, 16> out{};
  for (unsigned q = 0; q < 16; ++q)
    for (unsigned k = 0; k < 4; ++k)
      if ((q >> k) & 1u) out[q] += uint64_t{1} << (16 * k);
  return out;
}
constexpr std::array<uint64_t, 16> kQuarterTally = QuarterTally();

// The tree that inserting elements one by one into an empty root builds,
// worked out from where they meet. Inserted in turn, each element lands in
// every leaf its box meets, and a split hands a leaf's elements on in their
// order, so a leaf ends with exactly the elements meeting it, in the order
// they came. Which cells divide follows from the counts: a cell made when
// its parent divided (time T, the number of the element whose arrival did
// it) holds the elements before T that meet it and divides on the first
// later arrival that brings it above its capacity; cells made in one step
// do not divide in that step.
//
// An element the kind tests itself (a line meets a cell by its segments)
// lands in the leaves it meets among those its box meets; the ones its box
// meets and it misses refuse it, and a leaf that refused an element while
// it was a leaf is marked as breaking the rule of TQTree::mixed_, as
// inserting one by one marks it: the leaf's own elements arriving, or its
// parent's elements handed on when the parent divided. A refused arrival
// still divides a leaf it finds full.
struct BulkPlan {
  // A box as the whole-numbered cell edges it reaches: whether it meets a
  // cell is then a matter of integers. Relative to the root's corner.
  static constexpr int kSegBits = 27;
  struct Entry {
    int32_t lowX, lowY, highX, highY;
    // Its place among the elements indexed.
    uint32_t id;
    // A plain line, which the plan tests itself by its segments, those
    // whose boxes meet the cell: from segs[seg] up to the next end mark, in the near
    // or the far form (see Near). (Bits, so that an entry stays at six
    // words: the plan moves each one down through every level.)
    uint32_t seg : kSegBits;
    uint32_t line : 1;
    uint32_t far : 1;
    // Every part of the element by which it meets a cell lies within its
    // box: an element meeting a cell whose box meets just one of the
    // cell's quarters meets that quarter.
    uint32_t withinBox : 1;
    // A plain line of two vertices or more whose box is just the bounds of
    // its vertices: it has a vertex on each edge of its box, so its chain
    // of segments runs across the box from side to side both ways.
    uint32_t spans : 1;
    // In a list of refusals: the element was in the parent, which handed it
    // on when it divided.
    uint32_t handedOn : 1;
  };
  static_assert(sizeof(Entry) == 24);
  struct Cell {
    // Relative to the root's corner.
    int64_t x, y, side;
    // The arrival that made the cell; -1 for the root.
    int64_t made;
    // A divided cell: its quarters. A leaf: its elements in leafIds.
    int32_t quarters[4];
    uint32_t begin, end;
    bool divided;
  };
  int64_t capacity;
  std::vector<Cell> cells;
  // The leaves, in walking order.
  std::vector<int32_t> leaves;
  std::vector<uint32_t> leafIds;
  // Whether the element (by id) meets the cell (relative corner, side)
  // its box meets; nil when the boxes decide for every element.
  std::function<bool(uint32_t id, int64_t x, int64_t y, int64_t side)> takes;
  // The boxes of the plain lines' segments as whole-numbered edges, each
  // line's followed by an end mark. A line lying within its box, no more
  // than a few tens of kilometres across, keeps them in the near form: two
  // bytes an edge, counted from its box's low edges less one (a segment's
  // edges lie between its box's less one and plus one), ended by a low X
  // edge of kNearEnd; any other line in the far form, whole edges in two
  // places each, ended by a low X edge no box has. A layer's short lines
  // then take half the room, which the plan reads at random again and
  // again. Nil when there are none.
  struct Edges {
    int32_t lowX, lowY, highX, highY;
  };
  struct Near {
    uint16_t lowX, lowY, highX, highY;
  };
  static_assert(sizeof(Edges) == 2 * sizeof(Near));
  static constexpr uint16_t kNearEnd = UINT16_MAX;
  static constexpr Edges kEndMark{INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN};
  const Near* segs = nullptr;
  // Each plain line's vertices, by its id, and the root's corner: a line
  // meets a cell when one of its segments does, which only the segments
  // whose boxes meet the cell are asked.
  const TPointRec* const* points = nullptr;
  double rootX = 0, rootY = 0;
  // Whether a segment's box, by the whole-numbered edges it reaches, lies
  // inside the cell, the segment with it: its low edges past the cell's
  // low ones put its minimum above them, its high edges short of the
  // cell's high ones its maximum below them. Its vertices need not be read.
  static bool Within(int64_t lowX, int64_t lowY, int64_t highX, int64_t highY, int64_t x, int64_t y, int64_t side) {
    return lowX > x && highX < x + side && lowY > y && highY < y + side;
  }
  // Whether a segment of the line (its vertices pts, its segments' edges
  // as the entry gives them) meets the cell.
  static bool SegmentsMeet(const Near* all, const TPointRec* pts, const Entry& e, double rootX, double rootY,
                           int64_t x, int64_t y, int64_t side) {
    const Near* const from = all + e.seg;
    const Near* s = from;
    const auto crosses = [&](size_t k) {
      const double cx = rootX + static_cast<double>(x), cy = rootY + static_cast<double>(y);
      const double q = static_cast<double>(side);
      return SegmentMeetsRect(pts[k], pts[k + 1], {cx, cy, cx + q, cy + q});
    };
    if (e.far) {
      for (;; s += 2) {
        Edges f;
        std::memcpy(&f, s, sizeof f);
        if (f.lowX == INT32_MIN) return false;
        if (f.highX >= x && f.lowX <= x + side && f.highY >= y && f.lowY <= y + side &&
            (Within(f.lowX, f.lowY, f.highX, f.highY, x, y, side) || crosses(static_cast<size_t>(s - from) / 2)))
          return true;
      }
    }
    const int64_t x0 = x - (e.lowX - 1), y0 = y - (e.lowY - 1);
    for (; s->lowX != kNearEnd; ++s)
      if (s->highX >= x0 && s->lowX <= x0 + side && s->highY >= y0 && s->lowY <= y0 + side &&
          (Within(s->lowX, s->lowY, s->highX, s->highY, x0, y0, side) || crosses(static_cast<size_t>(s - from))))
        return true;
    return false;
  }
  // Appends a line's segments (their edges as SegmentEdges gives them) and
  // its end mark in the form that holds them, and marks the entry.
  static void AppendSegments(std::vector<Near>& out, const std::vector<Edges>& line, Entry& e) {
    const int64_t x0 = int64_t{e.lowX} - 1, y0 = int64_t{e.lowY} - 1;
    const auto near = [](int64_t v) { return v >= 0 && v < kNearEnd; };
    bool fits = e.withinBox;
    for (const Edges& g : line)
      fits = fits && near(g.lowX - x0) && near(g.highX - x0) && near(g.lowY - y0) && near(g.highY - y0);
    e.seg = static_cast<uint32_t>(out.size());
    e.far = !fits;
    if (fits) {
      for (const Edges& g : line)
        out.push_back({static_cast<uint16_t>(g.lowX - x0), static_cast<uint16_t>(g.lowY - y0),
                       static_cast<uint16_t>(g.highX - x0), static_cast<uint16_t>(g.highY - y0)});
      out.push_back({kNearEnd, kNearEnd, kNearEnd, kNearEnd});
      return;
    }
    const auto put = [&out](const Edges& g) {
      Near two[2];
      std::memcpy(two, &g, sizeof g);
      out.push_back(two[0]);
      out.push_back(two[1]);
    };
    for (const Edges& g : line) put(g);
    put(kEndMark);
  }
  // The quarters an entry's box meets are two side by side (lower,
  // upper, left or right pair of the cell) and the box lies strictly inside
  // their band across the cell: a low edge past the band's low one means a
  // minimum above it, a high edge short of the band's high one a maximum
  // below it.
  static bool InBandOfTwo(const Entry& e, unsigned quarters, const Cell& c, int64_t h) {
    switch (quarters) {
      case 0b0011: return e.lowY > c.y && e.highY < c.y + h;
      case 0b1100: return e.lowY > c.y + h && e.highY < c.y + 2 * h;
      case 0b0101: return e.lowX > c.x && e.highX < c.x + h;
      case 0b1010: return e.lowX > c.x + h && e.highX < c.x + 2 * h;
      default: return false;
    }
  }
  bool Takes(const Entry& e, int64_t x, int64_t y, int64_t side) const {
    return e.line ? SegmentsMeet(segs, points[e.id], e, rootX, rootY, x, y, side) : takes(e.id, x, y, side);
  }
  // The cells that refused an element while they were leaves.
  std::vector<int32_t> mixed;

  // The edges for a root whose corner is whole and whose side is below
  // 2^30: a box reaches an edge x from below when its MinX <= x, that is
  // when ceil(MinX) <= x, and from above when floor(MaxX) >= x. Edges far
  // outside the root compare alike with every cell's.
  //
  // A coordinate is clamped to the root's edges widened by one before it is
  // rounded, which gives the same edge (the bounds are whole), and the
  // clamped value rounds through a whole number of 64 bits: the plan
  // rounds every box and every segment, and the library's rounding of any
  // double costs several times more. The root's corner lies below 2^52
  // and its side below 2^30, so every step is exact.
  static Entry EntryOf(const TRectRec& b, double x0, double y0, int64_t side, uint32_t id) {
    const double s = static_cast<double>(side + 1);
    const auto up = [s](double v, double o) {
      v = std::clamp(v, o - 1, o + s);
      const int64_t t = static_cast<int64_t>(v);
      return static_cast<int32_t>(t + (static_cast<double>(t) < v) - static_cast<int64_t>(o));
    };
    const auto down = [s](double v, double o) {
      v = std::clamp(v, o - 1, o + s);
      const int64_t t = static_cast<int64_t>(v);
      return static_cast<int32_t>(t - (static_cast<double>(t) > v) - static_cast<int64_t>(o));
    };
    return {up(b.MinX, x0), up(b.MinY, y0), down(b.MaxX, x0), down(b.MaxY, y0), id};
  }

  // A segment's box the same way; a segment with a coordinate that is not
  // a number meets nothing.
  static Edges SegmentEdges(const TPointRec& p, const TPointRec& q, double x0, double y0, int64_t side) {
    if (std::isnan(p.X) || std::isnan(p.Y) || std::isnan(q.X) || std::isnan(q.Y))
      return {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    const Entry e = EntryOf({std::min(p.X, q.X), std::min(p.Y, q.Y), std::max(p.X, q.X), std::max(p.Y, q.Y)}, x0,
                            y0, side, 0);
    return {e.lowX, e.lowY, e.highX, e.highY};
  }

  // A list of entries whose room is taken without being cleared first:
  // the plan fills every entry it keeps. The root's list has room of its
  // own, and so has a quarter of a large division; any other quarter's
  // lies in the room of its parent's depth (Room).
  struct List {
    std::unique_ptr<Entry[]> owned;
    Entry* data = nullptr;
    size_t size = 0;
    List() = default;
    explicit List(size_t room) : owned(new Entry[room]), data(owned.get()) {}
    List(Entry* at, size_t n) : data(at), size(n) {}
    const Entry* begin() const { return data; }
    const Entry* end() const { return data + size; }
    const Entry& operator[](size_t i) const { return data[i]; }
  };
  // The quarters' lists of the cell dividing at each depth, side by side.
  // The cells of one depth divide one after another, each once the
  // quarters of the one before have been planned through, so one room a
  // depth serves them all: the heap is asked a few dozen times instead of
  // four times a divided cell, and among the small blocks a large tree
  // leaves free, each ask is a search.
  std::vector<std::unique_ptr<Entry[]>> rooms;
  std::vector<size_t> roomSizes;
  Entry* Room(size_t depth, size_t n) {
    if (rooms.size() <= depth) {
      rooms.resize(depth + 1);
      roomSizes.resize(depth + 1, 0);
    }
    if (roomSizes[depth] < n) {
      rooms[depth].reset();
      // Cells of one depth hold about as many entries each: a room grown
      // once is grown with some to spare.
      const size_t room = roomSizes[depth] ? n + n / 4 : n;
      rooms[depth].reset(new Entry[room]);
      roomSizes[depth] = room;
    }
    return rooms[depth].get();
  }
  // What a division reads only before its quarters are planned.
  std::unique_ptr<uint8_t[]> meetsRoom;
  size_t meetsRoomSize = 0;
  std::vector<uint32_t> doubtful;
  // The room the leaves' lists are given at the first leaf: by then the
  // root's own list, the largest, is gone.
  size_t leafRoom = 0;
  void Release() {
    std::vector<std::unique_ptr<Entry[]>>().swap(rooms);
    std::vector<size_t>().swap(roomSizes);
    meetsRoom.reset();
    meetsRoomSize = 0;
    std::vector<uint32_t>().swap(doubtful);
  }

  // List: the elements meeting the cell; refused: those whose box meets it
  // that miss it (only where the kind tests elements itself).
  void Plan(int32_t at, List list, std::vector<Entry> refused = {}, size_t depth = 0) {
    const Cell c = cells[static_cast<size_t>(at)];
    int64_t time = -1;
    if (c.side > 1 && static_cast<int64_t>(list.size) > capacity) {
      // The first arrival after the cell was made that finds it full.
      const auto after = std::upper_bound(list.begin(), list.end(), c.made, [](int64_t t, const Entry& e) {
        return t < static_cast<int64_t>(e.id);
      });
      const size_t full = static_cast<size_t>(std::max<int64_t>(capacity, 0));
      const size_t p = std::max(full, static_cast<size_t>(after - list.begin()));
      if (p < list.size) time = list[p].id;
      // A refused arrival finding the leaf full divides it too.
      const int64_t fullAt = list[full].id;
      for (const Entry& e : refused) {
        const int64_t id = e.id;
        if (id > c.made && id > fullAt && (time < 0 || id < time)) time = id;
      }
    }
    // Offered while a leaf: handed on when the cell was made, or arriving
    // before it divided.
    for (const Entry& e : refused) {
      const int64_t id = e.id;
      if ((e.handedOn && id <= c.made) || (id > c.made && (time < 0 || id <= time))) {
        mixed.push_back(at);
        break;
      }
    }
    if (time >= 0) {
      Divide(at, std::move(list), std::move(refused), time, depth);
      return;
    }
    if (leafIds.capacity() < leafRoom) leafIds.reserve(leafRoom);
    Cell& leaf = cells[static_cast<size_t>(at)];
    leaf.begin = static_cast<uint32_t>(leafIds.size());
    for (const Entry& e : list) leafIds.push_back(e.id);
    leaf.end = static_cast<uint32_t>(leafIds.size());
    leaves.push_back(at);
  }

  void Divide(int32_t at, List list, std::vector<Entry> refused, int64_t time, size_t depth) {
    const Cell c = cells[static_cast<size_t>(at)];
    const int64_t h = c.side / 2;
    const int64_t qx[4] = {c.x, c.x + h, c.x, c.x + h}, qy[4] = {c.y, c.y, c.y + h, c.y + h};
    // As TQTree::BoxMeetsCell of each quarter.
    const auto boxMeets = [&](const Entry& e, int k) {
      return qx[k] <= e.highX && qx[k] + h >= e.lowX && qy[k] <= e.highY && qy[k] + h >= e.lowY;
    };
    // Which quarters an entry's box meets, without a branch on where the
    // box lies: boxes fall on either side of the middle lines at random,
    // and a mispredicted jump costs more than the few comparisons.
    const int64_t midX = c.x + h, midY = c.y + h;
#if defined(__SSE2__)
    // The four tests of one side at once: the low edges against the middle
    // lines and the far edges, the high edges negated against the near
    // edges and the middle lines negated; each failed test a bit. (Edges
    // and the root's side lie well within 32 bits.)
    const __m128i flip = _mm_setr_epi32(0, 0, -1, -1);
    const __m128i westSouth = _mm_setr_epi32(static_cast<int32_t>(midX), static_cast<int32_t>(midY),
                                             static_cast<int32_t>(-c.x), static_cast<int32_t>(-c.y));
    const __m128i eastNorth =
        _mm_setr_epi32(static_cast<int32_t>(midX + h), static_cast<int32_t>(midY + h), static_cast<int32_t>(-midX),
                       static_cast<int32_t>(-midY));
    const auto boxQuarters = [&](const Entry& e) {
      const __m128i edges = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&e.lowX));
      const __m128i signed_ = _mm_sub_epi32(_mm_xor_si128(edges, flip), flip);
      const unsigned failed =
          static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(signed_, westSouth)))) |
          static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(signed_, eastNorth)))) << 4;
      return unsigned{kQuartersFailing[failed]};
    };
#else
    const auto boxQuarters = [&](const Entry& e) {
      const unsigned west = unsigned(c.x <= e.highX) & unsigned(midX >= e.lowX);
      const unsigned east = unsigned(midX <= e.highX) & unsigned(midX + h >= e.lowX);
      const unsigned south = unsigned(c.y <= e.highY) & unsigned(midY >= e.lowY);
      const unsigned north = unsigned(midY <= e.highY) & unsigned(midY + h >= e.lowY);
      return (west & south) | (east & south) << 1 | (west & north) << 2 | (east & north) << 3;
    };
#endif
    const size_t n = list.size;
    if (meetsRoomSize < n) {
      meetsRoom.reset();
      meetsRoom.reset(new uint8_t[n]);
      meetsRoomSize = n;
    }
    uint8_t* const meets = meetsRoom.get();
    size_t counts[4] = {0, 0, 0, 0};
    std::vector<Entry> missed[4];
    // An element the kind tests itself may miss a quarter its box meets,
    // unless it lies within its box and the box meets just one, or it
    // spans its box and the box meets two quarters side by side, lying
    // inside their band: a segment then crosses the middle line between
    // them inside the band, so its box meets both. Those left are few and
    // tested after the boxes: reading their segments, which lie at random,
    // only for them spares a miss for every other entry. A doubtful line's
    // segments are asked for as soon as it is found: most divisions have
    // only a handful, too few for asking a few ahead in their own loop to
    // hide the misses.
    // (What the loop reads of the plan is read once before it: the list
    // it appends to could otherwise be the plan itself for the compiler.)
    doubtful.clear();
    const bool tested = static_cast<bool>(takes);
    const Near* const lines = segs;
    std::vector<uint32_t>& found = doubtful;
    // The quarters' counts as four counters of 16 bits in one word,
    // emptied before they could overflow.
    constexpr size_t kTallied = 0xFFFF;
    for (size_t from = 0; from < n; from += kTallied) {
      const size_t to = std::min(n, from + kTallied);
      uint64_t tally = 0;
      for (size_t i = from; i < to; ++i) {
        const Entry& e = list[i];
        const unsigned boxes = boxQuarters(e);
        tally += kQuarterTally[boxes];
        meets[i] = static_cast<uint8_t>(boxes);
        if (tested && !(e.withinBox && (boxes & (boxes - 1)) == 0) && !(e.spans && InBandOfTwo(e, boxes, c, h))) {
          found.push_back(static_cast<uint32_t>(i));
          if (e.line) __builtin_prefetch(lines + e.seg);
        }
      }
      for (int k = 0; k < 4; ++k) counts[k] += (tally >> (16 * k)) & 0xFFFFu;
    }
    for (size_t j = 0; j < doubtful.size(); ++j) {
      const uint32_t i = doubtful[j];
      const Entry& e = list[i];
      unsigned m = meets[i];
      for (int k = 0; k < 4; ++k)
        if ((m >> k) & 1u && !Takes(e, qx[k], qy[k], h)) {
          m &= ~(1u << k);
          --counts[k];
          missed[k].push_back(e);
          missed[k].back().handedOn = true;
        }
      meets[i] = static_cast<uint8_t>(m);
    }
    // Each entry goes to the first quarter it meets by its index, without
    // a branch on which; the few meeting more than one go on to the rest.
    // The few large divisions, near the root, give each quarter a list of
    // its own, which goes once the quarter has handed its entries on: kept
    // in a room of their depth, the root's quarters' entries would stay
    // until the whole plan is made, when the plan holds the most.
    constexpr size_t kOwnLists = size_t{1} << 16;
    const size_t total = counts[0] + counts[1] + counts[2] + counts[3];
    Entry* const room = total < kOwnLists ? Room(depth, total) : nullptr;
    List sub[4];
    Entry* out[4];
    size_t from = 0;
    for (int k = 0; k < 4; ++k) {
      if (room) {
        sub[k] = List(room + from, counts[k]);
      } else {
        sub[k] = List(counts[k]);
        sub[k].size = counts[k];
      }
      out[k] = sub[k].data;
      from += counts[k];
    }
    for (size_t i = 0; i < n; ++i) {
      unsigned m = meets[i];
      if (m == 0) continue;
      const Entry& e = list[i];
      *out[__builtin_ctz(m)]++ = e;
      for (m &= m - 1; m; m &= m - 1) *out[__builtin_ctz(m)]++ = e;
    }
    // What missed the cell misses its quarters too; those whose box meets a
    // quarter are offered to it on arriving.
    for (const Entry& e : refused)
      for (int k = 0; k < 4; ++k)
        if (boxMeets(e, k)) {
          missed[k].push_back(e);
          missed[k].back().handedOn = false;
        }
    list = List();
    std::vector<Entry>().swap(refused);
    const int32_t first = static_cast<int32_t>(cells.size());
    for (int k = 0; k < 4; ++k) cells.push_back({qx[k], qy[k], h, time, {-1, -1, -1, -1}, 0, 0, false});
    Cell& parent = cells[static_cast<size_t>(at)];
    parent.divided = true;
    for (int k = 0; k < 4; ++k) parent.quarters[k] = first + k;
    for (int k = 0; k < 4; ++k) Plan(first + k, std::move(sub[k]), std::move(missed[k]), depth + 1);
  }
};

// The addresses of the elements one bulk build has taken so far, never
// reading the elements. A layer's elements mostly lie close together, made
// one after another: then one bit for every place an element could start
// between the lowest address and the highest, read and written in about
// the order the elements lie, in less room than a table of addresses.
// Otherwise open addressing sized once for all of them.
class AddressSet {
 public:
  explicit AddressSet(const std::vector<TElement*>& elements) {
    uintptr_t low = UINTPTR_MAX, high = 0;
    for (const TElement* e : elements)
      if (e) {
        low = std::min(low, reinterpret_cast<uintptr_t>(e));
        high = std::max(high, reinterpret_cast<uintptr_t>(e));
      }
    size_t n = 16;
    while (n < 2 * elements.size()) n *= 2;
    // An element starts on a multiple of its alignment.
    constexpr unsigned kStep = std::countr_zero(alignof(TElement));
    if (low <= high && ((high - low) >> kStep) / 8 < n * sizeof(TElement*)) {
      low_ = low;
      shift_ = kStep;
      bits_.assign((((high - low) >> kStep) >> 6) + 1, 0);
      return;
    }
    slots_.assign(n, nullptr);
    mask_ = n - 1;
  }
  bool Contains(const TElement* e) const {
    if (!bits_.empty()) {
      const size_t b = Bit(e);
      return (bits_[b >> 6] >> (b & 63)) & 1u;
    }
    for (size_t i = Index(e);; i = (i + 1) & mask_) {
      if (slots_[i] == e) return true;
      if (!slots_[i]) return false;
    }
  }
  void Insert(const TElement* e) {
    if (!bits_.empty()) {
      const size_t b = Bit(e);
      bits_[b >> 6] |= uint64_t{1} << (b & 63);
      return;
    }
    size_t i = Index(e);
    while (slots_[i] && slots_[i] != e) i = (i + 1) & mask_;
    slots_[i] = e;
  }
  // The slot an address starts at, asked for a few elements ahead: the
  // slots lie at random, and one miss after another would cost more than
  // the rest of reading an element.
  void Prefetch(const TElement* e) const {
    if (bits_.empty()) __builtin_prefetch(&slots_[Index(e)]);
  }
  // Gives the room back once the elements are all met.
  void Release() {
    std::vector<const TElement*>().swap(slots_);
    std::vector<uint64_t>().swap(bits_);
  }

 private:
  size_t Index(const TElement* e) const {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(e) >> 4) * 0x9E3779B97F4A7C15ull >> 17) & mask_;
  }
  size_t Bit(const TElement* e) const { return (reinterpret_cast<uintptr_t>(e) - low_) >> shift_; }
  std::vector<const TElement*> slots_;
  size_t mask_ = 0;
  std::vector<uint64_t> bits_;
  uintptr_t low_ = 0;
  unsigned shift_ = 0;
};

}  // namespace

// What the bulk build would read of each element, read by Fill or
// InsertAllIntoLeaves in the one pass that gathers the boxes: a layer's
// elements are then read once, not a second time for the build. An element
// read only in part (a kind the build reads in its own way, a line whose
// segments do not fit the near form) is read again by the build.
struct TQTreeStaging {
  enum : uint8_t {
    kUnread,
    // The box decides.
    kByBox,
    // Taken neither by its box nor by its own test: no bulk build.
    kNotTaken,
    // A plain line lying within its box, its segments in segs from
    // segAt on in the near form, relative to its box's edges less one
    // (the same for any root holding the box); spanning its box or not.
    kLine,
    kLineSpans,
  };
  std::vector<TRectRec> boxes;
  std::vector<uint8_t> kinds;
  std::vector<uint32_t> segAt;
  std::vector<BulkPlan::Near> segs;
  // A staged line's vertices: its own store, or a copy in chains of its
  // vertex elements' places.
  std::vector<const TPointRec*> points;
  std::deque<std::vector<TPointRec>> chains;
  // Set once the segments would pass what an entry can point at: the
  // lines after it are left to the build.
  bool full = false;
  // The caller makes what PrepareWalks makes right after the build.
  bool walks = false;
};

namespace {
// The whole numbers at or above and at or below a coordinate lying within
// 2^62 of zero, without the library's rounding of any double (see
// BulkPlan::EntryOf).
int64_t WholeAbove(double v) {
  const int64_t t = static_cast<int64_t>(v);
  return t + (static_cast<double>(t) < v);
}
int64_t WholeBelow(double v) {
  const int64_t t = static_cast<int64_t>(v);
  return t - (static_cast<double>(t) > v);
}
// The near form of one edge: counted from the box's low edge less one;
// false when it does not fit.
bool NearEdge(int64_t edge, int64_t boxLow, uint16_t& out) {
  const int64_t v = edge - boxLow + 1;
  if (!(v >= 0 && v < BulkPlan::kNearEnd)) return false;
  out = static_cast<uint16_t>(v);
  return true;
}
// Whether every vertex lies within the box, and whether, lying within it,
// they reach each of its edges (a line of two vertices at least).
struct LineInBox {
  bool inside;
  bool spans;
};
LineInBox LineAgainstBox(std::span<const TPointRec> pts, const TRectRec& b) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  bool inside = true;
  TRectRec bounds{kInf, kInf, -kInf, -kInf};
  for (const TPointRec& q : pts) {
    inside = inside && q.X >= b.MinX && q.X <= b.MaxX && q.Y >= b.MinY && q.Y <= b.MaxY;
    bounds = {std::min(bounds.MinX, q.X), std::min(bounds.MinY, q.Y), std::max(bounds.MaxX, q.X),
              std::max(bounds.MaxY, q.Y)};
  }
  return {inside, inside && pts.size() >= 2 && bounds.MinX == b.MinX && bounds.MinY == b.MinY &&
                      bounds.MaxX == b.MaxX && bounds.MaxY == b.MaxY};
}
// What the bulk build reads of each element besides its box, read into the
// staging as the boxes are gathered (see TQTreeStaging), for the tree's own
// kind (ownTest) or a kind the boxes decide for.
class Stager {
 public:
  Stager(TQTreeStaging& staged, bool ownTest) : staged_(staged), ownTest_(ownTest) {}
  void Reserve(size_t count) {
    staged_.kinds.reserve(count);
    staged_.segAt.reserve(count);
    staged_.points.reserve(count);
  }
  // An element that is not read: the build reads it, if at all, itself.
  void Skip() {
    staged_.kinds.push_back(TQTreeStaging::kUnread);
    staged_.segAt.push_back(0);
    staged_.points.push_back(nullptr);
  }
  // The element and its box; left counts the elements from this one on.
  void Add(TElement* e, const TRectRec& b, size_t left) {
    TQTreeStaging& staged = staged_;
    const bool ownTest = ownTest_;
    const ElementClass* const rectClass = &TRectEntity::StaticClass();
    const ElementClass* const areaClass = &TAreaElement::StaticClass();
    const ElementClass* const lineClass = &TPolyLineElement::StaticClass();
    // As the bulk build reads the element (AppendsByBox, as the boxes
    // decide here). A layer holds few kinds: whether the last one is a
    // rectangle entity is not looked up again.
    const ElementClass& kind = e->ClassType();
    if (&kind != lastKind_) {
      lastKind_ = &kind;
      lastIsRect_ = e->As<TRectEntity>() != nullptr;
    }
    uint8_t read = TQTreeStaging::kUnread;
    uint32_t segAt = 0;
    const TPointRec* points = nullptr;
    if (&kind == rectClass || (ownTest && &kind == areaClass)) {
      read = TQTreeStaging::kByBox;
    } else if (!(ownTest && lastIsRect_)) {
      read = TQTreeStaging::kNotTaken;
    } else if (&kind == lineClass && !staged.full) {
      const std::span<const TPointRec> pts = LineVertices(static_cast<const TPolyLineElement*>(e), chain_);
      std::vector<BulkPlan::Near>& segs = staged.segs;
      if (segs.size() + 2 * (pts.size() + 1) >= (size_t{1} << BulkPlan::kSegBits)) {
        staged.full = true;
      } else {
        const auto [inside, spans] = LineAgainstBox(pts, b);
        // The vertices lie within the box; a box no more than a hundred
        // kilometres across and near enough to zero keeps every one of
        // them within the whole numbers they are rounded through.
        constexpr double kNear = 1e5, kFar = 0x1p60;
        if (inside && b.MaxX - b.MinX < kNear && b.MaxY - b.MinY < kNear && std::fabs(b.MinX) < kFar &&
            std::fabs(b.MinY) < kFar) {
          // Room at once for the rest of the elements as lines of three
          // vertices, what a layer mostly holds.
          if (segs.empty()) segs.reserve(3 * left);
          const size_t from = segs.size();
          const int64_t lowX = WholeAbove(b.MinX), lowY = WholeAbove(b.MinY);
          bool fits = true;
          for (size_t k = 1; fits && k < pts.size(); ++k) {
            const TPointRec& p = pts[k - 1];
            const TPointRec& q = pts[k];
            BulkPlan::Near g;
            fits = NearEdge(WholeAbove(std::min(p.X, q.X)), lowX, g.lowX) &&
                   NearEdge(WholeAbove(std::min(p.Y, q.Y)), lowY, g.lowY) &&
                   NearEdge(WholeBelow(std::max(p.X, q.X)), lowX, g.highX) &&
                   NearEdge(WholeBelow(std::max(p.Y, q.Y)), lowY, g.highY);
            if (fits) segs.push_back(g);
          }
          if (fits) {
            segs.push_back({BulkPlan::kNearEnd, BulkPlan::kNearEnd, BulkPlan::kNearEnd, BulkPlan::kNearEnd});
            segAt = static_cast<uint32_t>(from);
            read = spans ? TQTreeStaging::kLineSpans : TQTreeStaging::kLine;
            points = pts.data();
            if (points == chain_.data()) points = staged.chains.emplace_back(pts.begin(), pts.end()).data();
          } else {
            segs.resize(from);
          }
        }
      }
    }
    staged.kinds.push_back(read);
    staged.segAt.push_back(segAt);
    staged.points.push_back(points);
  }

 private:
  TQTreeStaging& staged_;
  const bool ownTest_;
  const ElementClass* lastKind_ = nullptr;
  bool lastIsRect_ = false;
  std::vector<TPointRec> chain_;
};
}  // namespace

void TQTree::Fill(const std::vector<TElement*>& elements, bool prepareWalks) {
  if (divided_ || !children_.empty() || FindOwnerByClass(TQTree::StaticClass())) {
    for (TElement* e : elements) AddElement(e);
    if (prepareWalks) PrepareWalks();
    return;
  }
  // The elements with a valid box: the list itself unless some have none,
  // copied only then (a layer's list of a million elements is no small
  // thing to hold twice while the tree is built). Their boxes, and what
  // the bulk build reads of them, are kept for the build, which would
  // otherwise reach each element again, a miss or two apiece.
  std::vector<TElement*> boxed;
  TQTreeStaging staged;
  staged.walks = prepareWalks;
  std::vector<TRectRec>& boxes = staged.boxes;
  boxes.reserve(elements.size());
  const bool stage = StoredBoxesDecide();
  Stager stager(staged, &ClassType() == &TRectEntityQTree::StaticClass());
  if (stage) stager.Reserve(elements.size());
  bool filtered = false;
  constexpr double kInf = std::numeric_limits<double>::infinity();
  TRectRec all{kInf, kInf, -kInf, -kInf};
  for (size_t at = 0; at < elements.size(); ++at) {
    TElement* e = elements[at];
    if (at + 8 < elements.size() && elements[at + 8]) PrefetchElement(elements[at + 8]);
    TRectRec b;
    if (!e || !GetElementBox(e, b) || !ValidBox(b)) {
      if (!filtered) boxed.assign(elements.begin(), elements.begin() + static_cast<std::ptrdiff_t>(at));
      filtered = true;
      continue;
    }
    all = {std::min(all.MinX, b.MinX), std::min(all.MinY, b.MinY), std::max(all.MaxX, b.MaxX),
           std::max(all.MaxY, b.MaxY)};
    if (filtered) boxed.push_back(e);
    boxes.push_back(b);
    if (stage) stager.Add(e, b, elements.size() - at);
  }
  if (boxes.empty()) {
    if (prepareWalks) PrepareWalks();
    return;
  }
  // As AddElement sizes or grows the root for one box, here for all of them.
  if (side_ == 0)
    SetRootForBox(all.MinX, all.MinY, all.MaxX, all.MaxY);
  else
    Grow(all);
  const std::vector<TElement*>& placed = filtered ? boxed : elements;
  if (!InsertAllAtOnce(placed, staged))
    for (TElement* e : placed) InsertIntoLeaves(e);
  if (prepareWalks) PrepareWalks();
}

void TQTree::InsertAllIntoLeaves(const std::vector<TElement*>& elements) {
  if (TakesAllAtOnce()) {
    // Read in one pass, as Fill reads them: the build would otherwise
    // reach each element again, and round each segment the longer way.
    // An element without a box is kept with one that meets no cell.
    TQTreeStaging staged;
    staged.boxes.reserve(elements.size());
    Stager stager(staged, &ClassType() == &TRectEntityQTree::StaticClass());
    stager.Reserve(elements.size());
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    for (size_t at = 0; at < elements.size(); ++at) {
      TElement* e = elements[at];
      if (at + 8 < elements.size() && elements[at + 8]) PrefetchElement(elements[at + 8]);
      TRectRec b;
      if (!e || !GetElementBox(e, b)) {
        staged.boxes.push_back({kNaN, kNaN, kNaN, kNaN});
        stager.Skip();
        continue;
      }
      staged.boxes.push_back(b);
      stager.Add(e, b, elements.size() - at);
    }
    if (InsertAllAtOnce(elements, staged)) return;
  }
  for (TElement* e : elements) InsertIntoLeaves(e);
}

bool TQTree::TakesAllAtOnce() {
  return !divided_ && children_.empty() && StoredBoxesDecide() && !FindOwnerByClass(TQTree::StaticClass()) &&
         // Cells on the whole-numbered grid the plan counts in.
         side_ < (int64_t{1} << 30) && std::floor(qx_) == qx_ && std::floor(qy_) == qy_ && std::fabs(qx_) < 0x1p52 &&
         std::fabs(qy_) < 0x1p52;
}

bool TQTree::InsertAllAtOnce(const std::vector<TElement*>& elements, TQTreeStaging& staged) {
  if (!TakesAllAtOnce()) return false;
  // Besides plain rectangle entities, the rectangle-entity tree's own kind
  // takes any rectangle entity the way its AddToLeaf does: by the entity's
  // own test against the cell's square.
  const bool ownTest = &ClassType() == &TRectEntityQTree::StaticClass();
  // The elements that would be indexed. An element met again (indexed
  // twice it goes the one-by-one way, which keeps the record of it) is told
  // by the addresses kept aside, not by the element's owner list: a list
  // that already holds other trees' leaves lies outside the element, and
  // reading it, growing it by the root and shrinking it again cost a layer
  // of elements held by another tree as much as the rest of the build. An
  // element whose box meets the root but which misses it is only offered,
  // and refused.
  std::vector<TElement*> elems;
  AddressSet placed(elements);
  // The boxes of the elements taken, in their order, moved up in place as
  // elements are passed by.
  std::vector<TRectRec> boxes;
  boxes.swap(staged.boxes);
  // Per element: 0 the box decides, 1 the element's own test, 2 refused by
  // the root, 3 a plain line, tested by its segments below.
  std::vector<uint8_t> test;
  // The plan's entries, written as the elements are met: those meeting
  // the root and those refused by it.
  BulkPlan::List all(elements.size());
  std::vector<BulkPlan::Entry> refused;
  // The boxes of the plain lines' segments as the whole-numbered cell edges
  // they reach (as the plan's entries), line after line (BulkPlan::Near).
  // A plain line meets a cell when one of its segments does; the plan asks
  // that of the cells a line's box meets, again and again, and reads these
  // few packed integers first, each line's own store only for the
  // segments whose boxes meet the cell.
  std::vector<BulkPlan::Near> segs;
  segs.swap(staged.segs);
  std::vector<BulkPlan::Edges> lineSegs;
  std::vector<TPointRec> chain;
  // The plain lines' vertices by their places among the elements taken.
  std::vector<const TPointRec*> linePoints;
  const auto meets = [&](size_t i, double x, double y, int64_t side) {
    const double maxX = x + static_cast<double>(side), maxY = y + static_cast<double>(side);
    return CellTakes(elems[i]->As<TRectEntity>(), {x, y, maxX, maxY});
  };
  bool anyOwn = false;
  elems.reserve(elements.size());
  test.reserve(elements.size());
  linePoints.reserve(elements.size());
  for (size_t at = 0; at < elements.size(); ++at) {
    TElement* e = elements[at];
    if (at + 8 < elements.size() && elements[at + 8]) placed.Prefetch(elements[at + 8]);
    if (!e) continue;
    const TRectRec b = boxes[at];
    if (!BoxMeetsCell(b)) continue;
    const size_t i = elems.size();
    BulkPlan::Entry entry = BulkPlan::EntryOf(b, qx_, qy_, side_, static_cast<uint32_t>(i));
    uint8_t how = staged.kinds[at];
    // A staged line's segments are counted from its box's edges, which
    // holds for this root only while no edge of the box was clamped.
    if ((how == TQTreeStaging::kLine || how == TQTreeStaging::kLineSpans) &&
        !(entry.lowX >= 0 && entry.lowY >= 0 && entry.highX <= side_ && entry.highY <= side_))
      how = TQTreeStaging::kUnread;
    const ElementClass* kind = nullptr;
    bool byBox = how == TQTreeStaging::kByBox;
    if (how == TQTreeStaging::kUnread) {
      kind = &e->ClassType();
      // A plain area meets a cell by its own box, the box the tree takes.
      byBox = AppendsByBox(e) || (ownTest && kind == &TAreaElement::StaticClass());
      if (!byBox && !(ownTest && e->As<TRectEntity>())) how = TQTreeStaging::kNotTaken;
    }
    if (how == TQTreeStaging::kNotTaken || placed.Contains(e) || elems.size() >= UINT32_MAX) return false;
    entry.withinBox = byBox;
    boxes[i] = b;
    elems.push_back(e);
    test.push_back(byBox ? 0 : 1);
    linePoints.push_back(nullptr);
    if (how == TQTreeStaging::kLine || how == TQTreeStaging::kLineSpans) {
      test.back() = 3;
      entry.line = true;
      entry.withinBox = true;
      entry.spans = how == TQTreeStaging::kLineSpans;
      entry.seg = staged.segAt[at];
      linePoints.back() = staged.points[at];
    } else if (!byBox && kind == &TPolyLineElement::StaticClass()) {
      const std::span<const TPointRec> pts = LineVertices(static_cast<const TPolyLineElement*>(e), chain);
      test.back() = 3;
      entry.line = true;
      const LineInBox where = LineAgainstBox(pts, b);
      entry.withinBox = where.inside;
      entry.spans = where.spans;
      if (segs.size() + 2 * (pts.size() + 1) >= (size_t{1} << BulkPlan::kSegBits)) return false;
      // Room at once for the rest of the elements as lines of three
      // vertices, what a layer mostly holds: grown by doubling, the list
      // would be copied into fresh memory again and again.
      if (segs.empty()) segs.reserve(3 * (elements.size() - at));
      lineSegs.clear();
      for (size_t k = 1; k < pts.size(); ++k)
        lineSegs.push_back(BulkPlan::SegmentEdges(pts[k - 1], pts[k], qx_, qy_, side_));
      BulkPlan::AppendSegments(segs, lineSegs, entry);
      linePoints.back() = pts.data() == chain.data() ? staged.chains.emplace_back(pts.begin(), pts.end()).data()
                                                     : pts.data();
    }
    if (!byBox) {
      anyOwn = true;
      if (entry.line ? !BulkPlan::SegmentsMeet(segs.data(), linePoints.back(), entry, qx_, qy_, 0, 0, side_)
                     : !meets(i, qx_, qy_, side_)) {
        test.back() = 2;
        refused.push_back(entry);
        continue;
      }
    }
    all.data[all.size++] = entry;
    placed.Insert(e);
  }
  placed.Release();
  std::vector<uint8_t>().swap(staged.kinds);
  std::vector<uint32_t>().swap(staged.segAt);
  std::vector<const TPointRec*>().swap(staged.points);
  boxes.resize(elems.size());
  if (elems.empty()) return true;

  BulkPlan plan{GetLeafCapacity(), {}, {}, {}, {}, {}};
  if (anyOwn) {
    plan.takes = [&](uint32_t id, int64_t x, int64_t y, int64_t side) {
      return test[id] == 0 || meets(id, qx_ + static_cast<double>(x), qy_ + static_cast<double>(y), side);
    };
    if (!segs.empty()) plan.segs = segs.data();
    plan.points = linePoints.data();
    plan.rootX = qx_;
    plan.rootY = qy_;
  }
  std::vector<TQTree*> made;
  try {
    plan.cells.push_back({0, 0, side_, -1, {-1, -1, -1, -1}, 0, 0, false});
    // Most elements of a layer lie in one or two leaves: room for two
    // each spares the list's copies as it would grow.
    plan.leafRoom = 2 * elems.size();
    plan.Plan(0, std::move(all), std::move(refused));
    // What only the plan reads goes before the cells and their lists are
    // made, which can then take its memory instead of fresh pages.
    plan.segs = nullptr;
    plan.points = nullptr;
    plan.takes = nullptr;
    plan.Release();
    std::vector<BulkPlan::Near>().swap(segs);
    std::vector<const TPointRec*>().swap(linePoints);
    std::deque<std::vector<TPointRec>>().swap(staged.chains);
    // The plan's lists stay while the leaves take their elements, the
    // build's largest moment: the room they were given to grow in goes.
    plan.cells.shrink_to_fit();
    plan.leafIds.shrink_to_fit();
    // The cells, parents before their quarters.
    made.assign(plan.cells.size(), nullptr);
    made[0] = this;
    for (size_t i = 0; i < plan.cells.size(); ++i) {
      const BulkPlan::Cell& c = plan.cells[i];
      TQTree* cell = made[i];
      if (c.divided) {
        // As Split places them, into a list made once at its size.
        cell->children_.reserve(4);
        const std::array<TQTree*, 4> quarters = cell->CreateChildren();
        for (int k = 0; k < 4; ++k) {
          TQTree* quarter = quarters[static_cast<size_t>(k)];
          made[static_cast<size_t>(c.quarters[k])] = quarter;
          cell->TRectEntity::SetNextElement(quarter);
          cell->quarters_[k] = quarter;
        }
        cell->divided_ = true;
        cell->inStep_ = true;
        cell->allMeet_ = true;
      } else {
        cell->children_.reserve(c.end - c.begin);
        cell->boxes_.reserve(c.end - c.begin);
      }
    }
  } catch (...) {
    if (divided_) {
      divided_ = false;
      for (TQTree*& q : quarters_) q = nullptr;
      TRectEntity::FreeAll();
    }
    inStep_ = true;
    allMeet_ = true;
    Changed();
    throw;
  }

  // The leaves take their elements leaf by leaf; the elements take their
  // leaves as owners element by element, in the order inserting them one by
  // one leaves: by the arrival that put the element into the leaf (its own,
  // or the later one that made the leaf), and in walking order within one
  // arrival.
  const size_t idCount = plan.leafIds.size();
  // What PrepareWalks would read of the leaves, their lists, kept as
  // they are filled (see below).
  const bool walks = staged.walks;
  std::vector<std::pair<TElement* const*, const TRectRec*>> leafLists;
  if (walks) leafLists.reserve(plan.leaves.size());
  for (int32_t leaf : plan.leaves) {
    const BulkPlan::Cell& c = plan.cells[static_cast<size_t>(leaf)];
    TQTree* cell = made[static_cast<size_t>(leaf)];
    bool byBox = true;
    for (uint32_t j = c.begin; j < c.end; ++j) {
      // The leaves' lists lie one after another: what the next leaf reads
      // is asked for while this one ends, far enough ahead for many misses
      // to be under way at once, and the whole of a box that may lie
      // across two lines of the cache.
      if (j + 16 < idCount) {
        const uint32_t ahead = plan.leafIds[j + 16];
        __builtin_prefetch(&boxes[ahead]);
        __builtin_prefetch(&boxes[ahead].MaxY);
        __builtin_prefetch(&elems[ahead]);
      }
      const uint32_t id = plan.leafIds[j];
      cell->children_.push_back(elems[id]);
      cell->boxes_.push_back(boxes[id]);
      byBox = byBox && test[id] == 0;
    }
    cell->inStep_ = true;
    cell->allMeet_ = true;
    cell->boxesDecide_ = byBox;
    if (walks) leafLists.emplace_back(cell->children_.data(), cell->boxes_.data());
  }
  // The leaves hold their boxes now; the owner lists that grow below can
  // take the staging's memory.
  std::vector<TRectRec>().swap(boxes);
  // Each leaf of an element and the arrival that made the leaf (0 for the
  // root), which orders them below: the plan's pairs of leaf and element
  // sorted by the element, a few bits of its place at a time, each pass
  // reading the pairs in order and writing them to a few hundred places
  // at once. Counted and placed by the element straight away, each pair
  // would land at random in a few megabytes.
  struct LeafOf {
    uint32_t id;
    int32_t leaf;
  };
  std::vector<uint32_t> madeBy(plan.cells.size());
  for (size_t i = 0; i < plan.cells.size(); ++i)
    madeBy[i] = static_cast<uint32_t>(std::max<int64_t>(plan.cells[i].made, 0));
  std::vector<LeafOf> owners;
  {
    const int bits = std::max(1, static_cast<int>(std::bit_width(elems.size() - 1)));
    const int passes = (bits + 10) / 11, digit = (bits + passes - 1) / passes;
    const uint32_t mask = (uint32_t{1} << digit) - 1;
    std::vector<size_t> at(static_cast<size_t>(passes) << digit, 0);
    const auto slots = [&](int pass) { return at.data() + (static_cast<size_t>(pass) << digit); };
    for (uint32_t id : plan.leafIds)
      for (int p = 0; p < passes; ++p) ++slots(p)[(id >> (p * digit)) & mask];
    for (int p = 0; p < passes; ++p) {
      size_t sum = 0;
      for (size_t d = 0; d <= mask; ++d) sum += std::exchange(slots(p)[d], sum);
    }
    // The first pass takes the pairs leaf by leaf in walking order, which
    // every pass keeps among the pairs of one element.
    owners.resize(idCount);
    size_t* const first = slots(0);
    for (int32_t leaf : plan.leaves) {
      const BulkPlan::Cell& c = plan.cells[static_cast<size_t>(leaf)];
      for (uint32_t j = c.begin; j < c.end; ++j) {
        const uint32_t id = plan.leafIds[j];
        owners[first[id & mask]++] = {id, leaf};
      }
    }
    std::vector<uint32_t>().swap(plan.leafIds);
    if (passes > 1) {
      std::vector<LeafOf> other(idCount);
      for (int p = 1; p < passes; ++p) {
        size_t* const to = slots(p);
        for (const LeafOf& o : owners) other[to[(o.id >> (p * digit)) & mask]++] = o;
        owners.swap(other);
      }
    }
  }
  // The layout PrepareWalks would make, made from the plan instead of read
  // back from the cells, which lie spread over the memory: its nodes and
  // cells by the plan's cells, level by level as TQTreeLayout::Make takes
  // them.
  std::vector<TQTreeLayout::Node> nodes;
  std::vector<TQTree*> nodeCells;
  if (walks) {
    std::vector<int32_t> leafAt(plan.cells.size(), -1);
    for (size_t k = 0; k < plan.leaves.size(); ++k) leafAt[static_cast<size_t>(plan.leaves[k])] = static_cast<int32_t>(k);
    nodes.reserve(plan.cells.size());
    nodeCells.reserve(plan.cells.size());
    std::vector<int32_t> order{0};
    order.reserve(plan.cells.size());
    for (size_t i = 0; i < order.size(); ++i) {
      const size_t at = static_cast<size_t>(order[i]);
      const BulkPlan::Cell& c = plan.cells[at];
      TQTreeLayout::Node n{qx_ + static_cast<double>(c.x), qy_ + static_cast<double>(c.y), static_cast<double>(c.side),
                           nullptr, nullptr, 0, 0, 0, c.divided, true, made[at]->boxesDecide_};
      if (c.divided) {
        n.first = static_cast<int32_t>(order.size());
        for (int32_t q : c.quarters) order.push_back(q);
      } else {
        const auto& lists = leafLists[static_cast<size_t>(leafAt[at])];
        n.kids = lists.first;
        n.boxes = lists.second;
        n.count = c.end - c.begin;
      }
      nodes.push_back(n);
      nodeCells.push_back(made[at]);
    }
    std::vector<std::pair<TElement* const*, const TRectRec*>>().swap(leafLists);
  }
  // The plan's leaf lists go before the elements' owner lists grow, which
  // can then take their memory instead of fresh pages.
  const size_t cellCount = plan.cells.size();
  std::vector<int32_t>().swap(plan.leaves);
  std::vector<BulkPlan::Cell>().swap(plan.cells);
  for (int32_t cell : plan.mixed) made[static_cast<size_t>(cell)]->MarkMixed();
  // A leaf that failed to take an element lost it from its lists.
  bool failed = false;
  LeafOf* next = owners.data();
  LeafOf* const end = owners.data() + owners.size();
  for (size_t id = 0; id < elems.size(); ++id) {
    if (id + 8 < elems.size()) PrefetchElement(elems[id + 8]);
    LeafOf* first = next;
    while (next < end && next->id == id) ++next;
    LeafOf* last = next;
    if (test[id] == 2) continue;
    const auto arrival = [&](const LeafOf& o) {
      return std::max<uint32_t>(static_cast<uint32_t>(id), madeBy[static_cast<size_t>(o.leaf)]);
    };
    // Few leaves an element: insertion sort, stable.
    for (LeafOf* i = first + 1; i < last; ++i) {
      const LeafOf v = *i;
      const uint32_t t = arrival(v);
      LeafOf* j = i;
      for (; j > first && arrival(*(j - 1)) > t; --j) *j = *(j - 1);
      *j = v;
    }
    TElement* e = elems[id];
    for (LeafOf* o = first; o < last; ++o) {
      TQTree* cell = made[static_cast<size_t>(o->leaf)];
      try {
        e->AddOwner(cell);
      } catch (const std::exception&) {
        // As one by one: a leaf that cannot take the element goes without
        // it, and the others still get theirs.
        failed = true;
        for (size_t k = cell->children_.size(); k-- > 0;)
          if (cell->children_[k] == e) {
            cell->children_.erase(cell->children_.begin() + static_cast<std::ptrdiff_t>(k));
            cell->boxes_.erase(cell->boxes_.begin() + static_cast<std::ptrdiff_t>(k));
            break;
          }
        cell->MarkMixed();
      }
    }
  }
  // The first window walks go down the cells, a few thousand cells'
  // worth: a tree asked a few windows after its build never pays for the
  // layout, one asked many has it after a small share of them (a walk
  // through the cells costs some times what one through the layout does).
  walkedCells_ = 0;
  layoutCells_ = std::min<uint64_t>(cellCount, 4096);
  layoutBackoff_ = 0;
  Changed();
  if (walks && !failed) {
    // As TQTreeLayout::Make would find the cells: every one in step, its
    // boxes meeting it, the quarters its halves held by it alone and
    // sharing the root's clock, and the layout exact unless a cell breaks
    // the rule of mixed_.
    auto l = std::make_shared<TQTreeLayout>();
    l->stamp = CellChanges();
    l->clock = TreeClock();
    l->clockStamp = l->clock->changes;
    l->nodes = std::move(nodes);
    l->cells = std::move(nodeCells);
    l->exact = !mixed_ && plan.mixed.empty();
    l->MakeJumps();
    if (l->exact) l->MakeCopies(elems.size());
    layout_ = std::move(l);
    walkedCells_ = 0;
    layoutWalks_ = 0;
    layoutCells_ = layout_->nodes.size() + layout_->copies.size() / 32;
  }
  return true;
}

void TQTree::InsertBox(TElement* e, const TRectRec& b) {
  if (!e || !CellMeetsRect(b.MinX, b.MinY, b.MaxX, b.MaxY)) return;
  NoteInsertion(e);
  InsertMeeting(e, b);
}

// The box meets this cell. Which quarters it meets follows from this cell's
// own corner and side, so only the quarters entered are touched: on large
// trees the walk down is bound by memory, not by the comparisons.
void TQTree::InsertMeeting(TElement* e, const TRectRec& b) {
  if (!divided_) {
    AppendToLeaf(e, b, AppendsByBox(e));
    if (side_ > 1 && GetCount() > GetLeafCapacity()) Split();
    return;
  }
  const double h = static_cast<double>(side_ / 2);
  const bool meets[4] = {b.MinX <= qx_ + h && b.MinY <= qy_ + h, b.MaxX >= qx_ + h && b.MinY <= qy_ + h,
                         b.MinX <= qx_ + h && b.MaxY >= qy_ + h, b.MaxX >= qx_ + h && b.MaxY >= qy_ + h};
  const bool mirrored = InStep();
  if (mirrored)
    for (int i = 0; i < 4; ++i)
      if (meets[i]) PrefetchCell(quarters_[i]);
  for (int i = 0; i < 4; ++i) {
    if (!meets[i]) continue;
    try {
      (mirrored ? quarters_[i] : Quarter(i))->InsertMeeting(e, b);
    } catch (const std::exception&) {
      // One quarter's failure must not keep the element from the others.
    }
  }
}

TQTree* TQTree::NewQuarter(double x, double y) const {
  auto* q = static_cast<TQTree*>(ClassType().Create());
  q->treeId_ = treeId_;
  q->clock_ = TreeClock();
  q->Level = Level + 1;
  q->MaxLeafCount = MaxLeafCount;
  q->SetCell(x, y, side_ / 2);
  return q;
}

std::array<TQTree*, 4> TQTree::CreateChildren() const {
  const double h = static_cast<double>(side_ / 2);
  return {NewQuarter(qx_, qy_), NewQuarter(qx_ + h, qy_), NewQuarter(qx_, qy_ + h), NewQuarter(qx_ + h, qy_ + h)};
}

void TQTree::Split() {
  if (divided_ || side_ <= 1) return;
  const std::array<TQTree*, 4> q = CreateChildren();
  const bool stored = StoredBoxesDecide();
  InStep();
  std::vector<TElement*> old;
  old.swap(children_);
  std::vector<TRectRec> records;
  records.swap(boxes_);
  if (stored) {
    // Each quarter's lists are made once at their size rather than grown
    // by doubling.
    size_t counts[4] = {0, 0, 0, 0};
    for (const TRectRec& b : records)
      for (int k = 0; k < 4; ++k) counts[k] += q[k]->BoxMeetsCell(b);
    for (int k = 0; k < 4; ++k) {
      q[k]->children_.reserve(counts[k]);
      q[k]->boxes_.reserve(counts[k]);
    }
  }
  for (size_t i = 0; i < old.size(); ++i) {
    TElement* e = old[i];
    if (!e) continue;
    // This cell lets go of the element before the quarters take it, so that
    // its owner list ends as it would after the quarters were added first,
    // without growing on the way.
    e->RemoveOwner(this);
    // An element never meets a cell its box misses: the box spares the
    // kind's own test for the quarters it cannot reach.
    TRectRec b;
    bool boxed = true;
    if (stored)
      b = records[i];
    else
      boxed = GetElementBox(e, b);
    const bool byBox = stored && AppendsByBox(e);
    for (TQTree* quarter : q) {
      try {
        if (!boxed)
          quarter->AddToLeaf(e);
        else if (quarter->BoxMeetsCell(b))
          quarter->AppendToLeaf(e, b, byBox);
      } catch (const std::exception&) {
        // As when inserting: one quarter's failure must not keep the
        // element from the others.
      }
    }
  }
  for (int i = 0; i < 4; ++i) {
    TRectEntity::SetNextElement(q[i]);
    quarters_[i] = q[i];
  }
  divided_ = true;
  inStep_ = true;
  allMeet_ = true;
  boxesDecide_ = true;
  Changed();
}

bool TQTree::AppendsByBox(const TElement* e) const {
  // A plain rectangle entity meets a cell by its box alone.
  return StoredBoxesDecide() && &e->ClassType() == &TRectEntity::StaticClass();
}

void TQTree::AppendToLeaf(TElement* e, const TRectRec& b, bool byBox) {
  Changed();
  InStep();
  const size_t before = children_.size();
  if (byBox) {
    TRectEntity::SetNextElement(e);
  } else {
    OwnChange own;
    AddToLeaf(e);
  }
  if (children_.size() == before + 1 && children_.back() == e && boxes_.size() == before) {
    boxes_.push_back(b);
    allMeet_ = allMeet_ && BoxMeetsCell(b);
    boxesDecide_ = boxesDecide_ && byBox;
    inStep_ = true;
  } else {
    // Refused although its box meets the cell (a line passing by), or
    // appended with something else.
    inStep_ = false;
    MarkMixed();
  }
}

void TQTree::Remake() const {
  boxes_.clear();
  for (TQTree*& q : quarters_) q = nullptr;
  allMeet_ = true;
  boxesDecide_ = true;
  if (divided_) {
    if (children_.size() != 4) return;
    for (int i = 0; i < 4; ++i) {
      TElement* c = children_[static_cast<size_t>(i)];
      auto* q = c ? c->As<TQTree>() : nullptr;
      if (!q) {
        for (TQTree*& r : quarters_) r = nullptr;
        return;
      }
      quarters_[i] = q;
    }
    inStep_ = true;
    return;
  }
  boxes_.reserve(children_.size());
  constexpr double kInf = std::numeric_limits<double>::infinity();
  for (TElement* e : children_) {
    TRectRec b;
    // Something without a box meets nothing.
    if (!e || !GetElementBox(e, b)) b = {kInf, kInf, -kInf, -kInf};
    boxes_.push_back(b);
    allMeet_ = allMeet_ && BoxMeetsCell(b);
    boxesDecide_ = boxesDecide_ && (!e || AppendsByBox(e));
  }
  inStep_ = true;
}

// ---------------------------------------------------------------------------
// Freeing

namespace {
// Where an owner-keeping element's owner list lies, to be asked for before
// it is read: held by more than two containers, the element keeps it apart.
struct OwnersPlace : TOwnerEntity {
  static const void* Of(const TOwnerEntity* e) { return (e->*(&OwnersPlace::owners_)).items.begin(); }
};
}  // namespace

void TQTree::Destroying() {
  if (!unlinked_) {
    try {
      UnlinkLeaves();
    } catch (const std::exception&) {
      // Short of memory for the lists: the emptying does the rest.
    }
  }
  TRectEntity::Destroying();
}

// Freeing a tree empties its cells depth first, the last quarter first,
// and a leaf from its last child: a child held elsewhere too (by its
// layer) only lets go of the leaf, and so do nearly all of them. Those
// steps are taken here before the emptying starts, in the very same order,
// up to the first child the leaf would free, which is left with all after
// it to the emptying. Taken by the emptying one child after another, each
// would wait for the element and then for its owner list, a million times
// over for a layer's index; here both are asked for well ahead. A cell the
// emptying reads otherwise (children besides its quarters, a quarter held
// elsewhere too) leaves the whole tree to it. The cells walked are marked,
// so that their own freeing does not walk them again.
void TQTree::UnlinkLeaves() {
  std::vector<TQTree*> leaves;
  // Depth first, the last quarter first, as the emptying goes.
  std::vector<TQTree*> stack{this};
  bool plain = true;
  while (plain && !stack.empty()) {
    TQTree* c = stack.back();
    stack.pop_back();
    c->unlinked_ = true;
    if (!c->divided_) {
      leaves.push_back(c);
      continue;
    }
    plain = c->children_.size() == 4;
    for (TElement* k : c->children_) {
      TQTree* q = k ? k->As<TQTree>() : nullptr;
      plain = plain && q && !q->unlinked_ && q->GetOwnersCount() == 1 && q->IsOwnedBy(c);
    }
    if (plain)
      for (TElement* k : c->children_) stack.push_back(static_cast<TQTree*>(k));
  }
  if (!plain) return;
  // Three walks through the same children, 32 and 16 children ahead of the
  // one that unlinks: the first asks for the elements, the second for
  // their owner lists.
  struct Cursor {
    const std::vector<TQTree*>& leaves;
    size_t leaf = 0, left = 0;
    TElement* Next() {
      while (left == 0) {
        if (leaf >= leaves.size()) return nullptr;
        if (leaf + 4 < leaves.size()) __builtin_prefetch(leaves[leaf + 4]);
        if (leaf + 2 < leaves.size()) __builtin_prefetch(leaves[leaf + 2]->children_.data());
        left = leaves[leaf++]->children_.size();
      }
      return leaves[leaf - 1]->children_[--left];
    }
  };
  Cursor elements{leaves}, owners{leaves};
  for (int k = 0; k < 32; ++k)
    if (TElement* e = elements.Next()) PrefetchElement(e);
  for (int k = 0; k < 16; ++k) owners.Next();
  const ElementClass* lastKind = nullptr;
  bool lastOwns = false;
  const ElementClass& ownerKind = TOwnerEntity::StaticClass();
  for (TQTree* leaf : leaves) {
    std::vector<TElement*>& kids = leaf->children_;
    leaf->inStep_ = false;
    while (!kids.empty()) {
      if (TElement* e = elements.Next()) PrefetchElement(e);
      if (TElement* e = owners.Next()) {
        const ElementClass* kind = &e->ClassType();
        if (kind != lastKind) {
          lastKind = kind;
          lastOwns = kind->InheritsFrom(ownerKind);
        }
        if (lastOwns) __builtin_prefetch(OwnersPlace::Of(static_cast<const TOwnerEntity*>(e)));
      }
      TElement* c = kids.back();
      if (!c) {
        kids.pop_back();
        continue;
      }
      try {
        if (c->CanBeFreed()) return;
        kids.pop_back();
        c->RemoveOwner(leaf);
      } catch (const std::exception&) {
        // The emptying takes the rest, this child included, as it would
        // have taken all of them.
        return;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Changes of the children made past the tree

void TQTree::PutElement(int index, TElement* e) {
  inStep_ = false;
  ChangedPast();
  TRectEntity::PutElement(index, e);
}
void TQTree::FreeAll() {
  inStep_ = false;
  // A cell being freed takes its records and its tree's layout with it, and
  // a cell held by another tree has told that tree as it left it: counted as
  // a change past every tree, each tree freed would send every other tree's
  // queries through its cells until its layout was made again.
  if (!IsBeingFreed()) ChangedPast();
  TRectEntity::FreeAll();
}
void TQTree::SetNextElement(TElement* e) {
  inStep_ = false;
  ChangedPast();
  TRectEntity::SetNextElement(e);
}
void TQTree::InsertElement(int index, TElement* e) {
  inStep_ = false;
  ChangedPast();
  TRectEntity::InsertElement(index, e);
}
void TQTree::SetElementToRemove(TElement* e) {
  inStep_ = false;
  ChangedPast();
  TRectEntity::SetElementToRemove(e);
}
void TQTree::DeleteElement(int index) {
  inStep_ = false;
  ChangedPast();
  TRectEntity::DeleteElement(index);
}
void TQTree::FreeElement(TElement* e) {
  inStep_ = false;
  ChangedPast();
  TRectEntity::FreeElement(e);
}
void TQTree::FreeElementAt(int index) {
  inStep_ = false;
  ChangedPast();
  TRectEntity::FreeElementAt(index);
}

void TQTree::ChildListChanged() {
  inStep_ = false;
  ChangedPast();
}

void TQTree::ChangedPast() {
  if (tOwnChange) {
    Changed();
    return;
  }
  CellsChanged();
  MarkMixed();
}

const std::shared_ptr<TQTree::Clock>& TQTree::TreeClock() const {
  if (!clock_) clock_ = std::make_shared<Clock>();
  return clock_;
}

std::shared_ptr<const TQTreeLayout> TQTree::Layout() {
  if (layout_ && layout_->Current()) {
    ++layoutWalks_;
    return layout_;
  }
  if (layout_) {
    // A walk through the layout saves a few cells' reads; making it reads
    // every cell. One changed away before it answered walks worth that
    // makes the next one wait twice as long.
    constexpr uint64_t kCellsSavedByAWalk = 8;
    layoutBackoff_ = layoutWalks_ * kCellsSavedByAWalk < layoutCells_ ? std::min(layoutBackoff_ + 1, 24) : 0;
  }
  layout_.reset();
  // Making a layout costs about as much as walking all cells once.
  if (walkedCells_ < (layoutCells_ << layoutBackoff_)) return nullptr;
  MakeLayout();
  return layout_;
}

void TQTree::MakeLayout() {
  walkedCells_ = 0;
  layoutWalks_ = 0;
  layout_ = TQTreeLayout::Make(this);
  // The copies of an exact layout read every box once: a leaf's worth of
  // boxes costs about as much as a cell.
  layoutCells_ = layout_ ? layout_->nodes.size() + layout_->copies.size() / 32 : layoutCells_ * 2 + 64;
}

void TQTree::PrepareWalks() {
  // Only the walks of a whole tree by the stored boxes read a layout.
  if (!StoredBoxesDecide() || FindOwnerByClass(TQTree::StaticClass())) return;
  if (!layout_ || !layout_->Current()) MakeLayout();
}

void TQTree::Grow(const TRectRec& b) {
  if (CellContainsRect(b.MinX, b.MinY, b.MaxX, b.MaxY)) return;
  Changed();
  const int64_t oldX = static_cast<int64_t>(std::llround(qx_));
  const int64_t oldY = static_cast<int64_t>(std::llround(qy_));
  const int64_t oldSide = side_;
  int64_t nx = 0, nwx = 0, ny = 0, nwy = 0;
  ClipMath::GrowAxisCell(oldX, oldSide, nx, b.MinX, b.MaxX, nwx);
  ClipMath::GrowAxisCell(oldY, oldSide, ny, b.MinY, b.MaxY, nwy);
  const int64_t newSide = std::max(nwx, nwy);
  if (!divided_) {
    if (Level == 0) SetCell(static_cast<double>(nx), static_cast<double>(ny), newSide);
    return;
  }
  if (Level != 0) return;

  // The new cells around the old square hold nothing: a box touching or
  // crossing its edges meets leaves that lack it.
  if (!mixed_) {
    const double x0 = static_cast<double>(oldX), y0 = static_cast<double>(oldY);
    const double x1 = static_cast<double>(oldX + oldSide), y1 = static_cast<double>(oldY + oldSide);
    std::vector<const TQTree*> cells{this};
    while (!cells.empty() && !mixed_) {
      const TQTree* cell = cells.back();
      cells.pop_back();
      if (!cell->InStep()) {
        MarkMixed();
      } else if (cell->divided_) {
        cells.insert(cells.end(), cell->quarters_, cell->quarters_ + 4);
      } else {
        for (const TRectRec& b : cell->boxes_)
          if (!(b.MinX > x0 && b.MaxX < x1 && b.MinY > y0 && b.MaxY < y1)) {
            MarkMixed();
            break;
          }
      }
    }
  }
  OwnChange own;
  std::vector<TElement*> old;
  for (int i = GetLastIndex(); i >= 0; --i) {
    old.insert(old.begin(), children_[static_cast<size_t>(i)]);
    DeleteElement(i);
  }
  divided_ = false;
  SetCell(static_cast<double>(nx), static_cast<double>(ny), newSide);
  TQTree* cur = this;
  while (cur->side_ > oldSide) {
    const std::array<TQTree*, 4> q = cur->CreateChildren();
    TQTree* pick = nullptr;
    for (TQTree* quarter : q)
      if (quarter->CellContainsSquare(static_cast<double>(oldX), static_cast<double>(oldY),
                                      static_cast<double>(oldSide))) {
        pick = quarter;
        break;
      }
    if (!pick) {
      // Put the tree back as it was rather than lose the subtree.
      for (TQTree* quarter : q) quarter->Free();
      if (cur != this) {
        for (int i = GetLastIndex(); i >= 0; --i) FreeElementAt(i);
      }
      SetCell(static_cast<double>(oldX), static_cast<double>(oldY), oldSide);
      for (TElement* e : old) SetNextElement(e);
      divided_ = true;
      throw Exception("Chyba při rozšiřování QTree");
    }
    for (TQTree* quarter : q) cur->SetNextElement(quarter);
    cur->divided_ = true;
    cur = pick;
  }
  for (TElement* e : old) cur->SetNextElement(e);
  cur->divided_ = true;
}

// ---------------------------------------------------------------------------
// Queries

bool TQTree::AnyElementInRect(double minX, double minY, double maxX, double maxY) const {
  if (!CellMeetsRect(minX, minY, maxX, maxY)) return false;
  if (divided_) {
    const bool mirrored = InStep();
    for (int i = 0; i < 4; ++i)
      if ((mirrored ? quarters_[i] : Quarter(i))->AnyElementInRect(minX, minY, maxX, maxY)) return true;
    return false;
  }
  const TRectRec r{minX, minY, maxX, maxY};
  if (StoredBoxesDecide() && InStep()) {
    for (size_t i = 0; i < boxes_.size(); ++i)
      if (children_[i] && BoxMeets(boxes_[i], r)) return true;
    return false;
  }
  for (TElement* e : children_)
    if (e && ElementMeetsRect(e, r)) return true;
  return false;
}

namespace {
// The elements already answered by one query: open addressing over their
// addresses, never reading the elements. The slots stay from query to
// query (a mouse's queries come one after another); a slot counts for the
// query whose round it carries, so emptying the set is one step.
class AnsweredSet {
 public:
  void Clear() {
    used_ = 0;
    if (++round_ == 0) {
      for (Slot& s : slots_) s = {};
      round_ = 1;
    }
  }
  bool Insert(TElement* e) {
    if (2 * (used_ + 1) > slots_.size()) Grow();
    const size_t mask = slots_.size() - 1;
    for (size_t i = Index(e, mask);; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (s.round != round_) {
        s = {e, round_};
        ++used_;
        return true;
      }
      if (s.e == e) return false;
    }
  }

 private:
  struct Slot {
    TElement* e = nullptr;
    uint32_t round = 0;
  };
  static size_t Index(const TElement* e, size_t mask) {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(e) >> 4) * 0x9E3779B97F4A7C15ull >> 20) & mask;
  }
  void Grow() {
    std::vector<Slot> old(std::max<size_t>(64, slots_.size() * 2));
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (const Slot& s : old)
      if (s.round == round_) {
        size_t i = Index(s.e, mask);
        while (slots_[i].round == round_) i = (i + 1) & mask;
        slots_[i] = s;
      }
  }
  std::vector<Slot> slots_;
  size_t used_ = 0;
  uint32_t round_ = 1;
};

// What a query of ElementsInWindow works with, kept for the next one so
// that a query allocates nothing once the first ones have run.
struct WindowQuery {
  AnsweredSet answered;
  TQTreeWalker walker;
  // The places in the answer of children to be asked whether they meet
  // the window themselves.
  std::vector<size_t> asked;
  // Set while a query uses it: a query started during another (a kind's
  // own test asking the tree) takes one of its own.
  bool busy = false;
};

// Drops from the answer the children at the places asked (in rising
// order) that do not meet the window themselves, keeping the order of the
// rest. Their heads and then their vertices are asked for all at once
// first: the misses of a window's lines overlap instead of coming one
// after another.
void KeepMeeting(std::vector<TElement*>& out, const std::vector<size_t>& asked, const TRectRec& w) {
  if (asked.empty()) return;
  for (size_t at : asked) {
    // A line's vertex store lies at its end, past the element's head.
    const char* p = reinterpret_cast<const char*>(out[at]);
    for (size_t line = 0; line < sizeof(TPolyLineElement); line += 64) __builtin_prefetch(p + line);
  }
  for (size_t at : asked)
    if (const auto* line = out[at]->As<TPolyElement>()) {
      const std::span<const TPointRec> pts = line->Points();
      if (!pts.empty()) {
        __builtin_prefetch(pts.data());
        __builtin_prefetch(pts.data() + pts.size() - 1);
      }
    }
  size_t to = 0, next = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    if (next < asked.size() && asked[next] == i) {
      ++next;
      if (!TQTree::MeetsWindow(out[i], w)) continue;
    }
    out[to++] = out[i];
  }
  out.resize(to);
}
}  // namespace

void TQTree::ElementsInWindow(double minX, double minY, double maxX, double maxY, double margin,
                              std::vector<TElement*>& out) {
  InWindow(minX, minY, maxX, maxY, margin, true, out);
}

void TQTree::CandidatesInWindow(double minX, double minY, double maxX, double maxY, double margin,
                                std::vector<TElement*>& out) {
  InWindow(minX, minY, maxX, maxY, margin, false, out);
}

void TQTree::InWindow(double minX, double minY, double maxX, double maxY, double margin, bool exact,
                      std::vector<TElement*>& out) {
  out.clear();
  const TRectRec w{minX - margin, minY - margin, maxX + margin, maxY + margin};
  if (!CellMeetsRect(w.MinX, w.MinY, w.MaxX, w.MaxY)) return;
  thread_local WindowQuery kept;
  std::optional<WindowQuery> own;
  WindowQuery& q = kept.busy ? own.emplace() : kept;
  q.busy = true;
  struct Release {
    WindowQuery& q;
    ~Release() { q.busy = false; }
  } release{q};
  q.asked.clear();
  // The layout of a whole tree that keeps every element in just the leaves
  // its box meets answers each element from one leaf.
  std::shared_ptr<const TQTreeLayout> layout;
  if (StoredBoxesDecide() && !FindOwnerByClass(TQTree::StaticClass())) layout = Layout();
  if (layout && layout->exact) {
    layout->Distinct(w, out, q.asked);
    if (exact) KeepMeeting(out, q.asked, w);
    return;
  }
  // Otherwise the walk's answers, each at its first.
  q.answered.Clear();
  if (layout && layout->Every(w, out, q.asked)) {
    if (exact) KeepMeeting(out, q.asked, w);
    size_t firsts = 0;
    for (TElement* e : out)
      if (q.answered.Insert(e)) out[firsts++] = e;
    out.resize(firsts);
    return;
  }
  const bool ownTests = exact && StoredBoxesDecide();
  for (TElement* e = q.walker.First(this, minX, minY, maxX, maxY, margin); e; e = q.walker.Next())
    if (q.answered.Insert(e) && (!ownTests || AppendsByBox(e) || MeetsWindow(e, w))) out.push_back(e);
}

bool TQTree::MeetsWindow(TElement* e, const TRectRec& w) {
  auto* r = e ? e->As<TRectEntity>() : nullptr;
  if (!r) return false;
  const TRectEntity* shape = r;
  if (auto* feature = e->As<TGeometryElement>())
    if (TGeometry* g = feature->GetGeometry()) shape = g;
  const auto* line = shape->As<TPolyLineElement>();
  if (!line) return r->MeetsRect(w.MinX, w.MinY, w.MaxX, w.MaxY);
  thread_local std::vector<TPointRec> chain;
  return ChainMeetsRect(LineVertices(line, chain), w);
}

TElement* TQTree::PickAt(double x, double y, double tolerance) {
  if (side_ <= 0) return nullptr;
  // The element picked is the one the tree took first of all those hit,
  // whichever leaves hold them: a tree built at once and one grown element
  // by element cut their leaves differently, and the leaf holding the point
  // may lack an element within the tolerance that another holds. Every
  // leaf lists its children in the order the tree took them, so the first
  // hit of each leaf is a candidate, and one that another leaf lists after
  // that leaf's first hit came later. What the leaves cannot order (hits
  // no leaf holds together) goes by the places the elements have in the
  // layer that holds them, the order a layer is indexed in. Hits that no
  // one layer holds have no order the tree keeps whatever its cut, so they
  // go by their boxes: the lowest, then the leftmost.
  const double t = std::fabs(tolerance);
  const TRectRec sq{x - t, y - t, x + t, y + t};
  std::vector<const TQTree*> leaves;
  std::vector<const TQTree*> open{this};
  while (!open.empty()) {
    const TQTree* cell = open.back();
    open.pop_back();
    if (!cell->CellMeetsRect(sq.MinX, sq.MinY, sq.MaxX, sq.MaxY)) continue;
    if (cell->divided_) {
      for (int i = 3; i >= 0; --i) open.push_back(cell->Quarter(i));
    } else if (!cell->children_.empty()) {
      leaves.push_back(cell);
    }
  }
  std::vector<std::pair<TElement*, bool>> tested;
  const auto hit = [&](TElement* e) {
    for (const auto& [seen, was] : tested)
      if (seen == e) return was;
    auto* re = e ? e->As<TRectEntity>() : nullptr;
    const bool is = re && re->IsHit(x, y, tolerance);
    tested.emplace_back(e, is);
    return is;
  };
  const auto layerOf = [](TElement* e) -> TEntity* {
    for (int i = 0, n = e->GetOwnersCount(); i < n; ++i)
      if (TElement* o = e->GetOwner(i); o && !o->Is<TQTree>()) return o->AsEntity();
    return nullptr;
  };
  // Whether the hits share one layer is told by the leaves' owners at once
  // when all they hold does; only otherwise is every element tested.
  TEntity* layer = nullptr;
  bool oneLayer = true;
  for (const TQTree* leaf : leaves)
    for (TElement* e : leaf->children_) {
      TEntity* in = e ? layerOf(e) : nullptr;
      if (!layer) layer = in;
      oneLayer = oneLayer && in && in == layer;
    }
  std::vector<TElement*> hits;
  const auto byBoxes = [&hits] {
    const auto boxOf = [](TElement* e) {
      const TRectangle* r = e->As<TRectEntity>()->GetRectangle();
      return std::array<double, 4>{r->GetMinY(), r->GetMinX(), r->GetMaxY(), r->GetMaxX()};
    };
    return *std::min_element(hits.begin(), hits.end(), [&](TElement* a, TElement* b) { return boxOf(a) < boxOf(b); });
  };
  if (!oneLayer) {
    for (const TQTree* leaf : leaves)
      for (TElement* e : leaf->children_)
        if (hit(e) && std::find(hits.begin(), hits.end(), e) == hits.end()) hits.push_back(e);
    if (hits.size() <= 1) return hits.empty() ? nullptr : hits.front();
    layer = layerOf(hits.front());
    if (!layer || !std::all_of(hits.begin(), hits.end(), [&](TElement* e) { return layerOf(e) == layer; }))
      return byBoxes();
  }
  std::vector<TElement*> firsts(leaves.size(), nullptr);
  for (size_t i = 0; i < leaves.size(); ++i)
    for (TElement* e : leaves[i]->children_)
      if (hit(e)) {
        firsts[i] = e;
        break;
      }
  std::vector<TElement*> unbeaten;
  for (TElement* c : firsts) {
    if (!c || std::find(unbeaten.begin(), unbeaten.end(), c) != unbeaten.end()) continue;
    bool beaten = false;
    for (size_t i = 0; i < leaves.size() && !beaten; ++i) {
      const auto& kids = leaves[i]->children_;
      beaten = firsts[i] != c && std::find(kids.begin(), kids.end(), c) != kids.end();
    }
    if (!beaten) unbeaten.push_back(c);
  }
  if (unbeaten.size() <= 1) return unbeaten.empty() ? nullptr : unbeaten.front();
  TElement* best = nullptr;
  int bestAt = INT32_MAX;
  for (TElement* c : unbeaten) {
    const int at = layer->IndexOf(c);
    if (at < bestAt) {
      best = c;
      bestAt = at;
    }
  }
  return best;
}

// ---------------------------------------------------------------------------
// TRectEntityQTree

void TRectEntityQTree::AddToLeaf(TElement* e) {
  auto* re = e ? e->As<TRectEntity>() : nullptr;
  const double q = static_cast<double>(Side());
  if (re && CellTakes(re, {GetQXMin(), GetQYMin(), GetQXMin() + q, GetQYMin() + q})) SetNextElement(e);
}

bool TRectEntityQTree::GetElementBox(TElement* e, TRectRec& box) const {
  const auto* re = e ? e->As<TRectEntity>() : nullptr;
  if (!re) return false;
  const TRectangle* r = re->GetRectangle();
  box = {r->GetMinX(), r->GetMinY(), r->GetMaxX(), r->GetMaxY()};
  return true;
}

void TRectEntityQTree::SetNextRectEntity(TElement* e) {
  if (e && e->Is<TRectEntity>()) AddElement(e);
}

// ---------------------------------------------------------------------------
// TQTreeWalker

TElement* TQTreeWalker::First(TQTree* tree, double minX, double minY, double maxX, double maxY,
                              double margin) {
  tree_ = nullptr;
  cell_ = nullptr;
  index_ = 0;
  path_.clear();
  layout_.reset();
  node_ = -1;
  layoutPath_.clear();
  run_ = runEnd_ = nullptr;
  if (!tree) return nullptr;
  window_ = {minX - margin, minY - margin, maxX + margin, maxY + margin};
  if (!tree->CellMeetsRect(window_.MinX, window_.MinY, window_.MaxX, window_.MaxY)) return nullptr;
  tree_ = tree;
  byBox_ = tree->StoredBoxesDecide();
  // The layout answers as the cells do only for a walk by the stored boxes
  // with the plain window test, over a whole tree (a walk from a cell
  // within a tree goes on above it).
  if (byBox_ && typeid(*this) == typeid(TQTreeWalker) && !tree->FindOwnerByClass(TQTree::StaticClass()))
    layout_ = tree->Layout();
  if (layout_) {
    node_ = layout_->StartFor(window_);
    const TQTreeLayout::Node& n = layout_->nodes[static_cast<size_t>(node_)];
    inside_ = window_.MinX <= n.x && n.x + n.side <= window_.MaxX && window_.MinY <= n.y && n.y + n.side <= window_.MaxY;
    return Next();
  }
  Enter(tree);
  return Next();
}

void TQTreeWalker::LeaveLayout() {
  // The index stands past the whole leaf while it is read as a run.
  index_ -= static_cast<size_t>(runEnd_ - run_);
  run_ = runEnd_ = nullptr;
  if (node_ >= 0) {
    for (const auto& [node, quarter] : layoutPath_) path_.push_back({layout_->cells[static_cast<size_t>(node)], quarter});
    cell_ = layout_->cells[static_cast<size_t>(node_)];
  }
  layout_.reset();
  layoutPath_.clear();
  node_ = -1;
}

TElement* TQTreeWalker::NextInLayout() {
  const auto& nodes = layout_->nodes;
  while (node_ >= 0) {
    const TQTreeLayout::Node& n = nodes[static_cast<size_t>(node_)];
    if (!n.divided) {
      const TQTreeLayout::Node& leaf = n;
      if (inside_ && n.allMeet) {
        run_ = runEnd_ = nullptr;
        if (index_ < leaf.count) {
          TElement* first = leaf.kids[index_];
          run_ = leaf.kids + index_ + 1;
          runEnd_ = leaf.kids + leaf.count;
          index_ = leaf.count;
          return first;
        }
      } else {
        while (index_ < leaf.count) {
          const size_t i = index_++;
          if (TQTree::BoxMeets(leaf.boxes[i], window_)) return leaf.kids[i];
        }
      }
    } else {
      if (index_ == 0) {
        // What the walk will read below the quarters it enters (their own
        // quarters, a leaf's lists) is asked for at once, not one miss
        // after another.
        for (int i = 0; i < 4; ++i) {
          const TQTreeLayout::Node& q = nodes[static_cast<size_t>(n.first + i)];
          if (q.x > window_.MaxX || q.x + q.side < window_.MinX || q.y > window_.MaxY || q.y + q.side < window_.MinY)
            continue;
          if (q.divided) {
            const char* quarters = reinterpret_cast<const char*>(&nodes[static_cast<size_t>(q.first)]);
            for (size_t at = 0; at < 4 * sizeof(TQTreeLayout::Node); at += 64) __builtin_prefetch(quarters + at);
            continue;
          }
          const bool all = q.allMeet && window_.MinX <= q.x && q.x + q.side <= window_.MaxX &&
                           window_.MinY <= q.y && q.y + q.side <= window_.MaxY;
          const char* kids = reinterpret_cast<const char*>(q.kids);
          for (size_t at = 0; at < q.count * sizeof(TElement*); at += 64) __builtin_prefetch(kids + at);
          if (!all) {
            const char* boxes = reinterpret_cast<const char*>(q.boxes);
            for (size_t at = 0; at < q.count * sizeof(TRectRec); at += 64) __builtin_prefetch(boxes + at);
          }
        }
      }
      int32_t down = -1;
      for (; index_ < 4 && down < 0; ++index_) {
        const int32_t at = n.first + static_cast<int32_t>(index_);
        const TQTreeLayout::Node& q = nodes[static_cast<size_t>(at)];
        if (q.x <= window_.MaxX && q.x + q.side >= window_.MinX && q.y <= window_.MaxY && q.y + q.side >= window_.MinY)
          down = at;
      }
      if (down >= 0) {
        layoutPath_.emplace_back(node_, index_ - 1);
        const TQTreeLayout::Node& d = nodes[static_cast<size_t>(down)];
        node_ = down;
        index_ = 0;
        inside_ = window_.MinX <= d.x && d.x + d.side <= window_.MaxX && window_.MinY <= d.y &&
                  d.y + d.side <= window_.MaxY;
        continue;
      }
    }
    if (layoutPath_.empty()) break;
    node_ = layoutPath_.back().first;
    index_ = layoutPath_.back().second + 1;
    layoutPath_.pop_back();
  }
  layout_.reset();
  node_ = -1;
  run_ = runEnd_ = nullptr;
  cell_ = nullptr;
  return nullptr;
}

bool TQTreeWalker::CellMeetsWindow(const TQTree* cell) const {
  return cell->CellMeetsRect(window_.MinX, window_.MinY, window_.MaxX, window_.MaxY);
}

void TQTreeWalker::Enter(TQTree* cell) {
  ++tree_->walkedCells_;
  cell_ = cell;
  index_ = 0;
  const double q = static_cast<double>(cell->side_);
  inside_ = window_.MinX <= cell->qx_ && cell->qx_ + q <= window_.MaxX && window_.MinY <= cell->qy_ &&
            cell->qy_ + q <= window_.MaxY;
  // The next reads are the quarters' corners or the leaf's records: ask
  // for them all at once rather than one miss after another.
  if (cell->divided_) {
    if (cell->inStep_)
      for (const TQTree* quarter : cell->quarters_) PrefetchCell(quarter);
  } else if (!cell->boxes_.empty()) {
    __builtin_prefetch(cell->children_.data());
    if (!inside_) __builtin_prefetch(cell->boxes_.data());
  }
}

TElement* TQTreeWalker::Next() {
  if (layout_) {
    if (layout_->Current()) {
      if (run_ != runEnd_) return *run_++;
      return NextInLayout();
    }
    // A cell changed under the walk: it goes on as the cells now stand.
    LeaveLayout();
  }
  while (cell_) {
    TQTree* cell = cell_;
    if (!cell->divided_) {
      if (byBox_ && cell->InStep()) {
        const auto& kids = cell->Children();
        if (inside_ && cell->allMeet_) {
          // Every box of a leaf inside the window meets the window.
          while (index_ < kids.size())
            if (TElement* c = kids[index_++]) return c;
        } else {
          const auto& boxes = cell->boxes_;
          while (index_ < kids.size()) {
            const size_t i = index_++;
            if (kids[i] && TQTree::BoxMeets(boxes[i], window_)) return kids[i];
          }
        }
      } else {
        const auto& kids = cell->Children();
        while (index_ < kids.size()) {
          TElement* c = kids[index_++];
          if (c && tree_->ElementMeetsRect(c, window_)) return c;
        }
      }
    } else {
      TQTree* down = nullptr;
      if (cell->InStep()) {
        for (; index_ < 4 && !down; ++index_)
          if (CellMeetsWindow(cell->quarters_[index_])) down = cell->quarters_[index_];
      } else {
        const auto& kids = cell->Children();
        for (; index_ < kids.size() && !down; ++index_) {
          TElement* c = kids[index_];
          auto* q = c ? c->As<TQTree>() : nullptr;
          if (q && CellMeetsWindow(q)) down = q;
        }
      }
      if (down) {
        // The leaves after it that the walk will read next: their records
        // are asked for now, while this one is read.
        if (cell->inStep_)
          for (size_t j = index_; j < 4; ++j) {
            const TQTree* next = cell->quarters_[j];
            if (!next->divided_ && !next->boxes_.empty()) {
              __builtin_prefetch(next->children_.data());
              __builtin_prefetch(next->boxes_.data());
            }
          }
        // The index already stands past the cell gone down into.
        path_.push_back({cell, index_ - 1});
        Enter(down);
        continue;
      }
    }
    if (!path_.empty()) {
      const Step up = path_.back();
      path_.pop_back();
      cell_ = up.cell;
      index_ = up.index + 1;
      continue;
    }
    // Above the cell the walk started on.
    auto* up = static_cast<TQTree*>(cell->FindOwnerByClass(TQTree::StaticClass()));
    if (!up) {
      cell_ = nullptr;
      break;
    }
    const int at = up->IndexOf(cell);
    cell_ = up;
    index_ = static_cast<size_t>(at < 0 ? up->GetCount() : at + 1);
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// TSpaceRect and the line-end buckets

TSpaceRect* TSpaceRect::Quadrant(int i) const {
  if (last_ || i < 0 || i >= static_cast<int>(children_.size())) return nullptr;
  TElement* c = children_[static_cast<size_t>(i)];
  return c ? c->As<TSpaceRect>() : nullptr;
}

void TSpaceRect::Subdivide() {
  if (!last_) return;
  const double x1 = GetMinX(), y1 = GetMinY(), x2 = GetMaxX(), y2 = GetMaxY();
  cx_ = (x1 + x2) / 2;
  cy_ = (y1 + y2) / 2;
  struct Q {
    const char* name;
    TRectRec box;
  };
  const Q quads[4] = {{"LEVY DOLNI", {x1, y1, cx_, cy_}},
                      {"LEVY HORNI", {x1, cy_, cx_, y2}},
                      {"PRAVY DOLNI", {cx_, y1, x2, cy_}},
                      {"PRAVY HORNI", {cx_, cy_, x2, y2}}};
  TSpaceRect* made[4];
  for (int i = 0; i < 4; ++i) {
    made[i] = static_cast<TSpaceRect*>(ClassType().Create());
    made[i]->SetName(quads[i].name);
    made[i]->SetBounds(quads[i].box);
    made[i]->depth_ = depth_ + 1;
  }
  last_ = false;
  for (TSpaceRect* q : made) SetNextElement(q);
}

TPolyLineString* TSpaceLineBegEndCell::List(bool atBegin) {
  ElementRef<TPolyLineString>& ref = atBegin ? begins_ : ends_;
  if (TPolyLineString* l = ref.get()) return l;
  auto* l = new TPolyLineString();
  l->SetName(atBegin ? "BEGINS" : "ENDS");
  SetNextElement(l);
  ref = l;
  return l;
}

int32_t TSpaceLineBegEndCell::GetEntryCount() const {
  if (GetLast()) {
    int32_t n = 0;
    if (TPolyLineString* b = begins_.get()) n += b->GetCount();
    if (TPolyLineString* e = ends_.get()) n += e->GetCount();
    return n;
  }
  int32_t sum = 0;
  for (int i = 0; i < 4; ++i)
    if (auto* q = Quadrant(i) ? Quadrant(i)->As<TSpaceLineBegEndCell>() : nullptr) sum += q->GetEntryCount();
  return sum;
}

void TSpaceLineBegEndCell::FreeLists() {
  TPolyLineString* b = begins_.get();
  TPolyLineString* e = ends_.get();
  begins_ = nullptr;
  ends_ = nullptr;
  if (b) FreeElement(b);
  if (e) FreeElement(e);
}

void TSpaceLineBegEndCell::AddLine(TPolyLineElement* line, bool atBegin) {
  try {
    if (!line) return;
    double x = 0, y = 0;
    line->GetXYDirected(0, atBegin, x, y);
    AddAt(line, atBegin, x, y);
  } catch (const std::exception&) {
    Report("Error: TSpaceLineBegEndCell.AddLine");
  }
}

void TSpaceLineBegEndCell::Store(TPolyLineElement* line, bool atBegin) { List(atBegin)->SetNextElement(line); }

// Ends at one and the same point can never be parted by dividing, nor can
// a cell whose halves would round to its own edges: such a full leaf keeps
// growing instead.
bool TSpaceLineBegEndCell::CanDivideFor(double x, double y) const {
  if (Depth() >= kMaxDepth) return false;
  const double cx = (GetMinX() + GetMaxX()) / 2, cy = (GetMinY() + GetMaxY()) / 2;
  if ((cx <= GetMinX() || cx >= GetMaxX()) && (cy <= GetMinY() || cy >= GetMaxY())) return false;
  if (onePoint_ && x == onePointX_ && y == onePointY_) return false;
  return true;
}

void TSpaceLineBegEndCell::AddAt(TPolyLineElement* line, bool atBegin, double x, double y) {
  TSpaceLineBegEndCell* cell = this;
  for (;;) {
    if (!cell->GetLast()) {
      auto* q = cell->Quadrant(cell->QuadrantIndexOf(x, y));
      auto* next = q ? q->As<TSpaceLineBegEndCell>() : nullptr;
      if (!next) return;
      cell = next;
      continue;
    }
    if (cell->GetEntryCount() < kLeafCapacity || !cell->CanDivideFor(x, y)) {
      cell->Store(line, atBegin);
      return;
    }
    // A full leaf all of whose ends lie at one point, the new one included,
    // is remembered as such instead of being divided without end.
    bool same = true;
    double px = x, py = y;
    for (TPolyLineString* l : {cell->Begins(), cell->Ends()}) {
      if (!l || !same) continue;
      const bool begins = l == cell->Begins();
      for (TElement* e : l->Children()) {
        auto* ln = e ? e->As<TPolyLineElement>() : nullptr;
        if (!ln) continue;
        double ex = 0, ey = 0;
        ln->GetXYDirected(0, begins, ex, ey);
        if (ex != px || ey != py) {
          same = false;
          break;
        }
      }
    }
    if (same) {
      cell->onePoint_ = true;
      cell->onePointX_ = px;
      cell->onePointY_ = py;
      cell->Store(line, atBegin);
      return;
    }
    cell->Subdivide();
  }
}

void TSpaceLineBegEndCell::Subdivide() {
  if (!GetLast()) return;
  // The lists leave the child list first, so that the quadrants are the
  // only children while the entries are routed into them.
  TPolyLineString* lists[2] = {begins_.get(), ends_.get()};
  begins_ = nullptr;
  ends_ = nullptr;
  for (TPolyLineString* l : lists)
    if (l && IndexOf(l) >= 0) DeleteElement(IndexOf(l));
  TSpaceRect::Subdivide();
  for (int k = 0; k < 2; ++k) {
    if (!lists[k]) continue;
    const bool atBegin = k == 0;
    for (TElement* e : lists[k]->Children()) {
      auto* ln = e ? e->As<TPolyLineElement>() : nullptr;
      if (!ln) continue;
      double x = 0, y = 0;
      ln->GetXYDirected(0, atBegin, x, y);
      TSpaceRect* q = Quadrant(QuadrantIndexOf(x, y));
      if (auto* cell = q ? q->As<TSpaceLineBegEndCell>() : nullptr) cell->AddAt(ln, atBegin, x, y);
    }
  }
  // The quadrants hold the entries now; freeing the lists only lets go.
  for (TPolyLineString* l : lists)
    if (l) l->Free();
}

// ---------------------------------------------------------------------------
// Tools

void TAddEntityToQTree::DoIt() {
  TEntity* input = GetInput() ? GetInput()->AsEntity() : nullptr;
  if (!input) return;
  if (!GetOutput()) {
    auto* tree = new TRectEntityQTree();
    tree->SetName("REQT");
    SetOutput(tree);
  }
  auto* tree = GetOutput()->As<TRectEntityQTree>();
  if (!tree || input->GetCount() == 0) return;
  // Window messages run with the progress and may free the layer or the
  // tree: both are looked up again by handle after every run.
  const int32_t inputHandle = HandleOf(input), treeHandle = HandleOf(tree);
  auto lookUp = [&] {
    TElement* in = ElementByHandle(inputHandle);
    TElement* out = ElementByHandle(treeHandle);
    input = in ? in->AsEntity() : nullptr;
    tree = out ? out->As<TRectEntityQTree>() : nullptr;
    return input && tree;
  };
  const int last = input->GetLastIndex();
  StartProgress("Tvorba QTree", 0, last);
  if (!lookUp()) return;
  ProgressText("Bude se ukládat " + IntToStr(input->GetCount()) + " elementů");
  ThrottledPump pump;
  // The layer's elements are gathered and placed in one go, with no window
  // message in between that could free one of them: placed at once, a
  // layer's index costs a fraction of inserting element after element.
  // The tree passes by what is no rectangle entity itself, so the layer's
  // own list is handed on as it stands: a copy would cost a read of every
  // element and the room of the list. Only a tree's own cell is copied,
  // whose children the filling tree may change while it reads them.
  std::vector<TElement*> entities;
  const std::vector<TElement*>* elements = &input->Children();
  if (input->Is<TQTree>()) {
    entities.reserve(elements->size());
    for (TElement* e : *elements)
      if (e && e->Is<TRectEntity>()) entities.push_back(e);
    elements = &entities;
  }
  // The first snap or pick on the new tree answers at once.
  tree->Fill(*elements, true);
  SetProgress(last);
  ProgressText("OK.");
  pump.PumpNow();
}

void TFindRectEntityInQTreeByXY::DoIt() {
  if (GetBusy()) return;
  SetBusy(true);
  TElement* found = nullptr;
  try {
    if (auto* tree = GetInput() ? GetInput()->As<TRectEntityQTree>() : nullptr) found = tree->PickAt(X, Y, Tolerance);
  } catch (const std::exception&) {
    found = nullptr;
  }
  SetOutput(found);
  SetBusy(false);
}

void RemoveFromQTreeCells(TElement* e) {
  // Backwards, and checked again each round: a removal drops an owner.
  for (int i = e->GetOwnersCount(); i-- > 0;) {
    if (i >= e->GetOwnersCount()) continue;
    TElement* o = e->GetOwner(i);
    if (auto* cell = o ? o->As<TQTree>() : nullptr) cell->SetElementToRemove(e);
  }
}

}  // namespace sulka
