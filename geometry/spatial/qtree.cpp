#include "geometry/spatial/qtree.h"
#include "core/elements/classbuilder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <typeinfo>

#include "core/base/exceptions.h"
#include "core/base/numtext.h"
#include "core/elements/catalogue.h"
#include "core/elements/message.h"
#include "geometry/clipmath.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/pump.h"
#include "platform/ui.h"

namespace sulka {

namespace {
const char* const kUnit = "S_QTree";
const char* const kToolUnit = "S_QTreeTools";
// Sides are kept within the whole numbers a double holds exactly.
constexpr int64_t kMaxSide = int64_t{1} << 52;

// Counts every change of any cell: a layout made at one count mirrors its
// tree for as long as the count stays.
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
    // A divided cell: the node of its first quarter.
    int32_t first;
    bool divided;
    bool allMeet;
  };
  std::vector<Node> nodes;
  std::vector<TQTree*> cells;
  uint64_t stamp = 0;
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

  // Nil when some cell's records cannot mirror it (a divided cell whose
  // children are not its quarters, an empty place in a leaf).
  static std::shared_ptr<const TQTreeLayout> Make(TQTree* root) {
    auto l = std::make_shared<TQTreeLayout>();
    l->stamp = CellChanges();
    l->nodes.push_back({});
    l->cells.push_back(root);
    for (size_t i = 0; i < l->cells.size(); ++i) {
      TQTree* cell = l->cells[i];
      if (!cell->InStep() || l->cells.size() > INT32_MAX - 4) return nullptr;
      Node n{cell->qx_,    cell->qy_, static_cast<double>(cell->side_), nullptr, nullptr, 0, 0, cell->divided_,
             cell->allMeet_};
      if (cell->divided_) {
        n.first = static_cast<int32_t>(l->cells.size());
        for (TQTree* q : cell->quarters_) {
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
    if (l->stamp != CellChanges()) return nullptr;
    l->MakeJumps();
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

SULKA_DEFINE_CLASS(TAddEntityToQTree, kToolUnit) {}

SULKA_DEFINE_CLASS(TFindRectEntityInQTreeByXY, kToolUnit) {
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

void TQTree::SetCell(double x, double y, int64_t side) {
  CellsChanged();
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

void TQTree::SetQXMin(double x) { SetCell(x, qy_, side_); }
void TQTree::SetQYMin(double y) { SetCell(qx_, y, side_); }
int32_t TQTree::GetQWidth() const { return static_cast<int32_t>(std::min<int64_t>(side_, INT32_MAX)); }
void TQTree::SetQWidth(int32_t w) { SetCell(qx_, qy_, w); }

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

void TQTree::InsertBox(TElement* e, const TRectRec& b) {
  if (CellMeetsRect(b.MinX, b.MinY, b.MaxX, b.MaxY)) InsertMeeting(e, b);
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
  q->Level = Level + 1;
  q->MaxLeafCount = MaxLeafCount;
  q->SetCell(x, y, side_ / 2);
  return q;
}

void TQTree::Split() {
  if (divided_ || side_ <= 1) return;
  const double h = static_cast<double>(side_ / 2);
  TQTree* q[4] = {NewQuarter(qx_, qy_), NewQuarter(qx_ + h, qy_), NewQuarter(qx_, qy_ + h),
                  NewQuarter(qx_ + h, qy_ + h)};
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
  CellsChanged();
}

bool TQTree::AppendsByBox(const TElement* e) const {
  // A plain rectangle entity meets a cell by its box alone.
  return StoredBoxesDecide() && &e->ClassType() == &TRectEntity::StaticClass();
}

void TQTree::AppendToLeaf(TElement* e, const TRectRec& b, bool byBox) {
  CellsChanged();
  InStep();
  const size_t before = children_.size();
  if (byBox)
    TRectEntity::SetNextElement(e);
  else
    AddToLeaf(e);
  if (children_.size() == before + 1 && children_.back() == e && boxes_.size() == before) {
    boxes_.push_back(b);
    allMeet_ = allMeet_ && BoxMeetsCell(b);
    inStep_ = true;
  } else {
    inStep_ = false;
  }
}

void TQTree::Remake() const {
  boxes_.clear();
  for (TQTree*& q : quarters_) q = nullptr;
  allMeet_ = true;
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
  }
  inStep_ = true;
}

// ---------------------------------------------------------------------------
// Changes of the children made past the tree

void TQTree::PutElement(int index, TElement* e) {
  inStep_ = false;
  CellsChanged();
  TRectEntity::PutElement(index, e);
}
void TQTree::FreeAll() {
  inStep_ = false;
  CellsChanged();
  TRectEntity::FreeAll();
}
void TQTree::SetNextElement(TElement* e) {
  inStep_ = false;
  CellsChanged();
  TRectEntity::SetNextElement(e);
}
void TQTree::InsertElement(int index, TElement* e) {
  inStep_ = false;
  CellsChanged();
  TRectEntity::InsertElement(index, e);
}
void TQTree::SetElementToRemove(TElement* e) {
  inStep_ = false;
  CellsChanged();
  TRectEntity::SetElementToRemove(e);
}
void TQTree::DeleteElement(int index) {
  inStep_ = false;
  CellsChanged();
  TRectEntity::DeleteElement(index);
}
void TQTree::FreeElement(TElement* e) {
  inStep_ = false;
  CellsChanged();
  TRectEntity::FreeElement(e);
}
void TQTree::FreeElementAt(int index) {
  inStep_ = false;
  CellsChanged();
  TRectEntity::FreeElementAt(index);
}

void TQTree::ChildListChanged() {
  inStep_ = false;
  CellsChanged();
}

std::shared_ptr<const TQTreeLayout> TQTree::Layout() {
  if (layout_ && layout_->stamp == CellChanges()) return layout_;
  layout_.reset();
  // Making a layout costs about as much as walking all cells once.
  if (walkedCells_ < layoutCells_) return nullptr;
  walkedCells_ = 0;
  layout_ = TQTreeLayout::Make(this);
  layoutCells_ = layout_ ? layout_->nodes.size() : layoutCells_ * 2 + 64;
  return layout_;
}

void TQTree::Grow(const TRectRec& b) {
  if (CellContainsRect(b.MinX, b.MinY, b.MaxX, b.MaxY)) return;
  CellsChanged();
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

  std::vector<TElement*> old;
  for (int i = GetLastIndex(); i >= 0; --i) {
    old.insert(old.begin(), children_[static_cast<size_t>(i)]);
    DeleteElement(i);
  }
  divided_ = false;
  SetCell(static_cast<double>(nx), static_cast<double>(ny), newSide);
  TQTree* cur = this;
  while (cur->side_ > oldSide) {
    const double h = static_cast<double>(cur->side_ / 2);
    TQTree* q[4] = {cur->NewQuarter(cur->qx_, cur->qy_), cur->NewQuarter(cur->qx_ + h, cur->qy_),
                    cur->NewQuarter(cur->qx_, cur->qy_ + h), cur->NewQuarter(cur->qx_ + h, cur->qy_ + h)};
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

const TQTree* TQTree::LeafAt(double x, double y, bool onLowX, bool onLowY) const {
  const TQTree* cell = this;
  while (cell->divided_) {
    const TQTree* next = nullptr;
    for (int i = 0; i < 4 && !next; ++i) {
      const TQTree* q = cell->Quarter(i);
      const double s = static_cast<double>(q->side_);
      const bool inX = (q->qx_ < x || (onLowX && q->qx_ == x)) && x <= q->qx_ + s;
      const bool inY = (q->qy_ < y || (onLowY && q->qy_ == y)) && y <= q->qy_ + s;
      if (inX && inY) next = q;
    }
    if (!next) return nullptr;
    cell = next;
  }
  return cell;
}

TElement* TQTree::FirstHitInLeaf(const TQTree* leaf, double x, double y, double tolerance) const {
  for (TElement* e : leaf->children_) {
    auto* re = e ? e->As<TRectEntity>() : nullptr;
    if (re && re->IsHit(x, y, tolerance)) return e;
  }
  return nullptr;
}

TElement* TQTree::FirstHitNear(const TQTree* skip, const TRectRec& sq, double x, double y,
                               double tolerance) const {
  if (!CellMeetsRect(sq.MinX, sq.MinY, sq.MaxX, sq.MaxY)) return nullptr;
  if (divided_) {
    for (int i = 0; i < 4; ++i)
      if (TElement* e = Quarter(i)->FirstHitNear(skip, sq, x, y, tolerance)) return e;
    return nullptr;
  }
  return this == skip ? nullptr : FirstHitInLeaf(this, x, y, tolerance);
}

TElement* TQTree::PickAt(double x, double y, double tolerance) {
  if (side_ <= 0) return nullptr;
  const double q = static_cast<double>(side_);
  const TQTree* leaf = nullptr;
  if (qx_ <= x && x <= qx_ + q && qy_ <= y && y <= qy_ + q) {
    leaf = LeafAt(x, y, x == qx_, y == qy_);
    if (leaf)
      if (TElement* e = FirstHitInLeaf(leaf, x, y, tolerance)) return e;
  }
  // An element within the tolerance may be kept only by a neighbouring leaf.
  const double t = std::fabs(tolerance);
  return FirstHitNear(leaf, TRectRec{x - t, y - t, x + t, y + t}, x, y, tolerance);
}

// ---------------------------------------------------------------------------
// TRectEntityQTree

void TRectEntityQTree::AddToLeaf(TElement* e) {
  auto* re = e ? e->As<TRectEntity>() : nullptr;
  if (re && re->MeetsRect(GetQXMin(), GetQYMin(), GetQXMin() + static_cast<double>(Side()),
                          GetQYMin() + static_cast<double>(Side())))
    SetNextElement(e);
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
    if (layout_->stamp == CellChanges()) {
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
  const int last = input->GetLastIndex();
  StartProgress("Tvorba QTree", 0, last);
  ProgressText("Bude se ukládat " + IntToStr(input->GetCount()) + " elementů");
  const int step = std::max(last / 30, 10);
  ThrottledPump pump;
  for (int i = 0; i <= last && i < input->GetCount(); ++i) {
    if (auto* re = input->GetElement(i)->As<TRectEntity>()) tree->SetNextRectEntity(re);
    if (i % step == 0) {
      SetProgress(i);
      pump.Pump();
    }
  }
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

}  // namespace sulka
