/*
 * Converts block texts and lines into annotation labels with leaders, and labels back into texts
 * and lines. For the first way, TextMatcher runs Select, BuildTrees, Match and Finish in that
 * order, each step using the lists and trees of those before it. Match tries the surest evidence
 * first, and a matched text leaves the TXT list as its label is made, so later attempts see only
 * the rest. The inherited DoIt then runs on the same output. The way back measures each visible
 * label with the stroke font and writes a text, plus a line for each leader.
 */
#include "editing/annotation/textsandlines.h"

#include <cmath>
#include <exception>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "editing/annotation/annotation.h"
#include "editing/annotation/annotationinterpret.h"
#include "exchange/block/blockelements.h"
#include "forestmodel/tools/lhclinejoin.h"
#include "geometry/coordinate.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/qtree.h"
#include "geometry/spatial/snaptools.h"
#include "platform/ui.h"
#include "render/drawing/strokefont.h"
#include "render/drawing/textinterpret.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "t_Annotation";
// Progress and pending window messages every so many elements.
constexpr int kPumpStep = 50;

void Pump(TTool* tool, int position) {
  // Position 0 counts too: a run over 120 elements reports at 0, 50 and 100.
  if (position % kPumpStep != 0) return;
  tool->SetProgress(position);
  MessagePump().ProcessMessages();
}

struct Point {
  double x = 0;
  double y = 0;
};

double Distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The distance of P from the straight line through A and B (from A when
// they coincide).
double LineDistance(Point p, Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len = std::hypot(dx, dy);
  if (len == 0) return Distance(p, a);
  // The cross product divided by the length of AB. For A (0, 0), B (4, 0) and P (1, 3) it is 12 /
  // 4 = 3. The line has no ends here: P (10, 3) gives 3 as well, so callers add a distance to an
  // end where that matters.
  return std::fabs(dx * (p.y - a.y) - dy * (p.x - a.x)) / len;
}

Point CentreOf(const TRectEntity* e) { return {e->GetCenterX(), e->GetCenterY()}; }

// A quadtree over the layer's boxed elements, held by the tool.
TRectEntityQTree* TreeOver(TEntity* owner, TEntity* layer, const char* name) {
  TRectEntityQTree* tree = NewTreeOverLayer(layer, name);
  // The tool owns the tree from here on, and TextMatcher::Finish frees it.
  owner->SetNextElement(tree);
  return tree;
}

// Lets go of every child without freeing it: the lists only share texts
// and lines that their layers own.
void Release(TEntity* list) {
  // Walks from the end, so a removal does not shift the indexes still to come.
  for (int i = list->GetLastIndex(); i >= 0; --i) list->DeleteElement(i);
}

// The list of that name among the tool's children, emptied.
template <class T> T* WorkList(TEntity* tool, const char* name) {
  T* list = FindOrCreateElement<T>(tool, name);
  // Entries left from an earlier run would otherwise be matched again.
  Release(list);
  return list;
}

// Clears just the pointer it is given. A caller that passes a local copy has to clear its own
// member itself.
void FreeChild(TEntity* owner, TElement*& e) {
  if (e) owner->FreeElement(e);
  e = nullptr;
}

bool EndsOf(TPolyLineElement* line, Point& first, Point& last) {
  const int n = line->GetCoordsCount();
  // A line of one point passes, with both ends equal; one without points has no ends to give.
  if (n < 1) return false;
  TPointRec a, b;
  line->GetPointAt(0, a);
  line->GetPointAt(n - 1, b);
  first = {a.X, a.Y};
  last = {b.X, b.Y};
  return true;
}

// One text's or label's matching run over the block texts and lines.
class TextMatcher {
 public:
  TextMatcher(TCreateTextAnnotationFromTextsAndLines* tool, TGeometryAnnotationCollection* output,
              TEntity* input, TGeometryAnnotationCollection* link)
      : tool_(tool), output_(output), input_(input), link_(link) {}

  // Sorts the direct children of the source into texts of the wanted kinds and lines.
  void Select(TEntity* texts, const std::vector<int32_t>& kinds);
  void BuildTrees();
  void Match();
  // Phase 4: the lines never used go to "NSL"; the working state is freed.
  void Finish();

 private:
  std::string FeatureText(TElement* feature) const {
    return feature ? feature->GetPropertyText(output_->PropertyName) : std::string();
  }
  bool SameText(TElement* feature, const std::string& text) const {
    // A null feature matches nothing, so the result of a failed lookup can be passed in untested.
    return feature && SameTextUpper(FeatureText(feature), text);
  }
  TGeometryElement* FeatureAt(Point p) const {
    TElement* e = levelQT_ ? levelQT_->PickAt(p.x, p.y, 0) : nullptr;
    return e ? e->As<TGeometryElement>() : nullptr;
  }
  TGeometryTextAnnotation* NewLabel(TMavelTextElement* c, int index);
  void AppendLeader(TGeometryTextAnnotation* label, Point anchorEnd, Point labelEnd);
  void Use(TPolyLineElement* line) {
    // The set keeps a line from entering the SL list twice.
    if (used_.insert(line).second) sl_->SetNextElement(line);
  }
  bool Used(const TElement* line) const { return used_.count(line) != 0; }
  const std::vector<TElement*>& SnapAt(Point p);
  bool AnchoredInOutput(TGeometry* g) const;

  bool ByLink(TMavelTextElement* c, int index);
  bool ByPlace(TMavelTextElement* c, int index);
  bool ByLine(TMavelTextElement* c, int index);
  void LeadLabels();
  bool ByNearness(TMavelTextElement* c, int index);

  TCreateTextAnnotationFromTextsAndLines* tool_;
  TGeometryAnnotationCollection* output_;
  TEntity* input_;
  TGeometryAnnotationCollection* link_;
  // The texts still without a label. NewLabel takes them out, so the list shrinks while Match
  // walks it.
  TGeometryElementCollection* txt_ = nullptr;
  TGeometryElementCollection* lin_ = nullptr;
  TOwnerEntity* sl_ = nullptr;
  TRectEntityQTree* levelQT_ = nullptr;
  TRectEntityQTree* linkQT_ = nullptr;
  TRectEntityQTree* linQT_ = nullptr;
  TPointLineSnapTool* snap_ = nullptr;
  // Holds line geometries, not the block line elements around them, so a lookup has to be made
  // with the geometry.
  std::unordered_set<const TElement*> used_;
  // The buffer behind SnapAt's result; the next SnapAt call overwrites it.
  std::vector<TElement*> snapped_;
  // Match replaces this and the tolerance below with the tool's settings before any text is tried.
  double snapDistance_ = 30;
  double linkTolerance_ = 2;
  // When set, a line may lead a label to any feature of its text; otherwise only to the one the
  // label already belongs to.
  bool freeFous_ = false;
};

void TextMatcher::Select(TEntity* texts, const std::vector<int32_t>& kinds) {
  txt_ = WorkList<TGeometryElementCollection>(tool_, "TXT");
  lin_ = WorkList<TGeometryElementCollection>(tool_, "LIN");
  tool_->ProgressText("Selekce a kontrola textů...");
  tool_->SetProgress(0);
  TBGIFont* font = tool_->Font();
  TBGIText* text = tool_->Text();
  const auto& children = texts->Children();
  for (size_t i = 0; i < children.size(); ++i) {
    TElement* e = children[i];
    if (auto* t = e ? e->As<TMavelTextElement>() : nullptr) {
      bool wanted = false;
      for (const int32_t k : kinds) wanted = wanted || t->Druh == k;
      // Only wanted texts are measured, and one that cannot be measured is left out, because the
      // matching relies on its box.
      if (wanted && MeasureBlockText(font, text, t)) txt_->SetNextElement(t);
    } else if (auto* l = e ? e->As<TMavelLineElement>() : nullptr) {
      lin_->SetNextElement(l);
    }
  }
}

void TextMatcher::BuildTrees() {
  tool_->ProgressText("Příprava hyperprostoru...");
  levelQT_ = TreeOver(tool_, input_, "LEVEL QT");
  // The two optional trees stay null when not needed. ByLink takes a missing link tree as a
  // refusal, and the line search is off under NoFous.
  if (link_) linkQT_ = TreeOver(tool_, link_, "LINK QT");
  if (!tool_->NoFous) linQT_ = TreeOver(tool_, lin_, "Lin QT");
}

// Makes the label and takes the text out of TXT, so it must be called only once the match is
// certain. The text itself lives on in its layer, but the index no longer refers to it afterwards.
TGeometryTextAnnotation* TextMatcher::NewLabel(TMavelTextElement* c, int index) {
  auto* label = new TGeometryTextAnnotation();
  output_->SetNextElement(label);
  TCoordinate* start = c->GetStartPoint();
  label->SetX(start ? start->GetX() : 0);
  label->SetY(start ? start->GetY() : 0);
  label->SetWidth(c->GetWidth());
  // The width comes from the measured box, the height from the text's own attribute and not from
  // the box.
  label->SetHeight(c->Height);
  label->Style = c->Druh;
  label->Visible = true;
  label->Angle = c->Direction;
  txt_->DeleteElement(index);
  return label;
}

// The first point is always the end at the feature and the second the end at the label; the label
// takes the leader as a child.
void TextMatcher::AppendLeader(TGeometryTextAnnotation* label, Point anchorEnd, Point labelEnd) {
  auto* leader = new TAnnotationAbscissa();
  leader->X1 = anchorEnd.x;
  leader->Y1 = anchorEnd.y;
  leader->X2 = labelEnd.x;
  leader->Y2 = labelEnd.y;
  leader->RecalculateBounds();
  label->SetNextElement(leader);
}

const std::vector<TElement*>& TextMatcher::SnapAt(Point p) {
  snapped_.clear();
  // Under NoFous there is no snap tool, and the answer is an empty list.
  if (!snap_) return snapped_;
  snap_->X = p.x;
  snap_->Y = p.y;
  snap_->DoIt();
  // Copied, because the tool's own list is refilled by its next run.
  snapped_ = snap_->GetSnapLines()->Children();
  return snapped_;
}

bool TextMatcher::AnchoredInOutput(TGeometry* g) const {
  // A label holds its geometry as a child, so the labels anchored to it are found among the
  // geometry's owners.
  for (int i = 0, n = g->GetOwnersCount(); i < n; ++i) {
    auto* a = g->GetOwner(i) ? g->GetOwner(i)->As<TGeometryTextAnnotation>() : nullptr;
    if (a && AnnotationLayerOf(a) == output_) return true;
  }
  return false;
}

// A text right beside a label of the link layer becomes that label's
// linked label.
bool TextMatcher::ByLink(TMavelTextElement* c, int index) {
  if (!linkQT_) return false;
  const double tol = linkTolerance_;
  // The probe lies to the right of the text at half its height. With the right edge at 100 and a
  // tolerance of 2 it is at 104, inside a label that starts anywhere from 98 to 102.
  TElement* found = linkQT_->PickAt(c->GetMaxX() + 2 * tol, c->GetCenterY(), 0);
  auto* master = found ? found->As<TGeometryTextAnnotation>() : nullptr;
  if (!master) return false;
  // The gap between the text's right edge and the label's left one, and the difference of their
  // lower edges. With a tolerance of 2, shifts of 1.5 in both pass singly but fail together, as
  // their length is about 2.12.
  const double dx = master->GetMinX() - c->GetMaxX(), dy = master->GetMinY() - c->GetMinY();
  if (std::fabs(dx) > tol || std::fabs(dy) > tol || std::hypot(dx, dy) > tol) return false;
  auto* g = master->FindElementByClass<TGeometry>();
  TElement* feature = g ? g->FindUpByClassOwnedBy(TGeometryElement::StaticClass(), input_) : nullptr;
  // Being neighbours is not enough: the feature behind the neighbouring label has to carry this
  // text too.
  if (!SameText(feature, c->GetText())) return false;
  TGeometryTextAnnotation* label = NewLabel(c, index);
  label->NoFous = true;
  master->SetNextElement(label);
  // The new label shares the geometries of its master and is so anchored to the same feature. The
  // children are copied first, which keeps the walk independent of changes to the owners.
  for (TElement* e : std::vector<TElement*>(master->Children()))
    if (e && e->Is<TGeometry>()) label->SetNextElement(e);
  return true;
}

// A text lying in the feature it names.
bool TextMatcher::ByPlace(TMavelTextElement* c, int index) {
  const Point centre = CentreOf(c);
  TGeometryElement* feature = FeatureAt(centre);
  if (!SameText(feature, c->GetText())) return false;
  // Looked up before the label is made, so that a miss leaves the text in the list for the next
  // attempt.
  TGeometry* g = feature->GetHitGeometry(centre.x, centre.y, 0);
  if (!g) return false;
  NewLabel(c, index)->SetNextElement(g);
  return true;
}

// A text joined to its feature by a line: the line whose far end (or a
// point a quarter or a half of the line beyond it) lies in a feature of
// the text, and which runs closest by the text.
bool TextMatcher::ByLine(TMavelTextElement* c, int index) {
  if (tool_->NoFous) return false;
  const Point centre = CentreOf(c);
  const std::string text = c->GetText();
  // Also the upper limit: at a snap distance of 30, a line scoring 300 or more is not taken.
  double best = 10 * snapDistance_;
  TPolyLineElement* bestLine = nullptr;
  TGeometryElement* bestFeature = nullptr;
  Point bestFar, bestNear;
  for (TElement* e : SnapAt(centre)) {
    auto* line = e ? e->As<TPolyLineElement>() : nullptr;
    Point first, last;
    if (!line || Used(line) || !EndsOf(line, first, last)) continue;
    // The end farther from the text is expected at the feature, the nearer one at the text.
    const bool lastFar = Distance(last, centre) > Distance(first, centre);
    Point far = lastFar ? last : first, near = lastFar ? first : last;
    TGeometryElement* feature = FeatureAt(far);
    if (!feature) {
      // The line may stop short of its feature, so it is prolonged past the far end. From near (0,
      // 0) and far (8, 0) the points tried are (10, 0) and (12, 0). A point that hits replaces the
      // far end, so the leader reaches into the feature.
      const Point quarter{far.x + (far.x - near.x) / 4, far.y + (far.y - near.y) / 4};
      const Point half{far.x + (far.x - near.x) / 2, far.y + (far.y - near.y) / 2};
      if ((feature = FeatureAt(quarter))) {
        far = quarter;
      } else if ((feature = FeatureAt(half))) {
        far = half;
      } else {
        // Nothing lies at or beyond the far end, so the line is tried the other way round, without
        // prolonging it.
        std::swap(far, near);
        feature = FeatureAt(far);
      }
    }
    if (!SameText(feature, text)) continue;
    // The lower score wins. For a centre at (0, 3), near (4, 0) and far (10, 0), the text is 3
    // from the line and 5 from its near end, which makes 8. The second part keeps out lines that
    // merely point at the text from afar.
    const double score = LineDistance(centre, far, near) + Distance(near, centre);
    if (score < best) {
      best = score;
      bestLine = line;
      bestFeature = feature;
      bestFar = far;
      bestNear = near;
    }
  }
  if (!bestLine) return false;
  TGeometry* g = bestFeature->GetHitGeometry(bestFar.x, bestFar.y, 0);
  if (!g) return false;
  TGeometryTextAnnotation* label = NewLabel(c, index);
  AppendLeader(label, bestFar, bestNear);
  label->SetNextElement(g);
  // Marked last, so a line whose geometry lookup failed stays free for other texts.
  Use(bestLine);
  return true;
}

// Lines leading from existing labels (of this run or earlier ones) into
// features of their text: the line nearest its label wins, each line leads
// one label.
void TextMatcher::LeadLabels() {
  // Works in two passes: the first collects the best label for each line, the second attaches the
  // winners. Attaching at once would give a line to the first label met, even if a nearer one
  // followed.
  struct Candidate {
    TAnnotationAbscissa* leader;
    TPolyLineElement* line;
    TGeometryTextAnnotation* label;
    TGeometryElement* feature;
    double nearDistance;
  };
  // A temporary owner for the trial leaders; freeing it at the end disposes of those still in it.
  auto* psl = new TOwnerEntity();
  psl->SetName("PSL");
  tool_->SetNextElement(psl);
  std::vector<Candidate> candidates;
  // Maps a line to the index of its latest candidate, so a rival label is found without a search.
  std::unordered_map<const TElement*, size_t> byLine;
  const std::vector<TElement*> labels = output_->Children();
  for (size_t i = 0; i < labels.size(); ++i) {
    Pump(tool_, static_cast<int>(i));
    auto* label = labels[i] ? labels[i]->As<TGeometryTextAnnotation>() : nullptr;
    if (!label) continue;
    const Point centre = CentreOf(label);
    const std::string text = label->GetText();
    // Without FreeFous the line must lead to the feature the label already belongs to; a label
    // with none then gets no leader.
    TElement* own = freeFous_ ? nullptr : LabelledElementOf(label);
    for (TElement* e : SnapAt(centre)) {
      auto* line = e ? e->As<TPolyLineElement>() : nullptr;
      Point first, last;
      if (!line || Used(line) || !EndsOf(line, first, last)) continue;
      const double dFirst = Distance(first, centre), dLast = Distance(last, centre);
      const Point far = dLast > dFirst ? last : first, near = dLast > dFirst ? first : last;
      const double nearDistance = std::min(dFirst, dLast);
      TGeometryElement* feature = FeatureAt(far);
      if (!feature || (!freeFous_ && feature != own) || !SameText(feature, text)) continue;
      if (const auto it = byLine.find(line); it != byLine.end()) {
        Candidate& old = candidates[it->second];
        // The nearer label keeps the line. With the old one at 4, a new one at 6 is passed over
        // and one at 3 takes its place; on a tie the later label wins.
        if (old.leader && old.nearDistance < nearDistance) continue;
        if (old.leader) psl->FreeElement(old.leader);
        // The beaten entry stays in the vector without a leader, since removing it would shift the
        // indexes kept in byLine. The second pass skips it.
        old.leader = nullptr;
      }
      auto* leader = new TAnnotationAbscissa();
      leader->X1 = far.x;
      leader->Y1 = far.y;
      leader->X2 = near.x;
      leader->Y2 = near.y;
      leader->SetNextElement(line);
      leader->SetNextElement(label);
      leader->SetNextElement(feature);
      psl->SetNextElement(leader);
      byLine[line] = candidates.size();
      candidates.push_back({leader, line, label, feature, nearDistance});
    }
  }
  for (const Candidate& k : candidates) {
    if (!k.leader) continue;
    TGeometry* g = k.feature->GetHitGeometry(k.leader->X1, k.leader->Y1, 0);
    // A line whose far end hits no geometry remains unused and ends up in the NSL list.
    if (!g) continue;
    TGeometryTextAnnotation* label = k.label;
    const int at = label->IndexOf(g);
    if (at >= 0) {
      TElement* before = at > 0 ? label->GetElement(at - 1) : nullptr;
      // A leader stands directly before the geometry it leads to. If one is there already, this
      // geometry has its line and gets no second one.
      if (before && &before->ClassType() == &TAnnotationAbscissa::StaticClass()) continue;
      // The geometry stays anchored, now behind its leader: its removal
      // leaves no lost anchor, which the closing run would anchor again.
      const bool noAnchor = label->NoAnchor;
      label->NoAnchor = true;
      label->SetElementToRemove(g);
      label->NoAnchor = noAnchor;
    }
    AppendLeader(label, {k.leader->X1, k.leader->Y1}, {k.leader->X2, k.leader->Y2});
    // Added after the leader to keep that order among the label's children.
    label->SetNextElement(g);
    Use(k.line);
  }
  tool_->FreeElement(psl);
}

// The nearest feature of the text around it, by vertex distance; one that
// no label anchors yet comes first.
bool TextMatcher::ByNearness(TMavelTextElement* c, int index) {
  const Point centre = CentreOf(c);
  const std::string text = c->GetText();
  // The search window is the text's box widened on each side, by 60 at a snap distance of 30.
  const double widen = 2 * snapDistance_;
  std::vector<TElement*> found;
  levelQT_->ElementsInWindow(c->GetMinX() - widen, c->GetMinY() - widen, c->GetMaxX() + widen,
                             c->GetMaxY() + widen, 0, found);
  // Vertices 1000 or more from the centre of the text do not count.
  double minimum = 1000;
  TGeometry* free = nullptr;
  TGeometry* anchored = nullptr;
  const auto consider = [&](TElement* part) {
    auto* poly = part ? part->As<TPolyElement>() : nullptr;
    if (!poly) return;
    TPointRec p;
    // Only vertices are measured: a long edge passing close to the text does not help if its ends
    // are far away.
    for (int i = 0, n = poly->GetCoordsCount(); i < n; ++i) {
      poly->GetPointAt(i, p);
      const double d = Distance({p.X, p.Y}, centre);
      if (d >= minimum) continue;
      minimum = d;
      (AnchoredInOutput(poly) ? anchored : free) = poly;
    }
  };
  for (TElement* e : found) {
    auto* feature = e ? e->As<TGeometryElement>() : nullptr;
    if (!SameText(feature, text)) continue;
    TGeometry* g = feature->GetGeometry();
    if (auto* multi = g ? g->As<TMultiAreaElement>() : nullptr) {
      // A multipart area is judged part by part, so the label is anchored to a single part and not
      // to the whole.
      for (TElement* part : multi->Children()) consider(part);
    } else {
      consider(g);
    }
  }
  TGeometry* g = free ? free : anchored;
  if (!g) return false;
  TGeometryTextAnnotation* label = NewLabel(c, index);
  label->NoFous = true;
  label->SetNextElement(g);
  return true;
}

void TextMatcher::Match() {
  // Settings below 1 fall back to the defaults, which are also written back to the tool: a
  // LinSnapDistance of 0.5 becomes 30 and stays so.
  snapDistance_ = tool_->LinSnapDistance < 1 ? 30 : tool_->LinSnapDistance;
  linkTolerance_ = tool_->LinkTolerance < 1 ? 2 : tool_->LinkTolerance;
  tool_->LinSnapDistance = snapDistance_;
  tool_->LinkTolerance = linkTolerance_;
  freeFous_ = tool_->FreeFous;
  sl_ = WorkList<TOwnerEntity>(tool_, "SL");
  if (!tool_->NoFous) {
    snap_ = new TPointLineSnapTool();
    tool_->SetNextElement(snap_);
    // Snapping works on the line tree, so BuildTrees has to run before Match.
    snap_->SetFrameQT(linQT_);
    snap_->SnapToLine = true;
    snap_->SnapToLinePoint = true;
    snap_->SnapDistance = snapDistance_;
  }
  tool_->ProgressText("Párování textů...");
  tool_->SetProgressMax(txt_->GetLastIndex());
  // Backwards, because a match deletes entry i. Deleting 5 moves the former 6 into its place, and
  // that one has been handled already; a forward walk would skip it.
  for (int i = txt_->GetLastIndex(); i >= 0; --i) {
    Pump(tool_, i);
    auto* c = txt_->GetElement(i)->As<TMavelTextElement>();
    if (!c) continue;
    // A success must end the attempts for this text, as its entry at i is gone. ByLine comes last
    // because it rests on a line pointing at the text and not on the text's own place.
    if (ByLink(c, i) || ByPlace(c, i)) continue;
    ByLine(c, i);
  }
  // Worth running only while some lines are left over.
  if (!tool_->NoFous && static_cast<int>(used_.size()) < lin_->GetCount()) LeadLabels();
  tool_->SetProgressMax(txt_->GetLastIndex());
  tool_->SetProgress(0);
  // Nearness is the weakest evidence, so it gets only the texts the other ways left, and it can
  // see which geometries their labels have already anchored.
  for (int i = txt_->GetLastIndex(); i >= 0; --i) {
    Pump(tool_, i);
    if (auto* c = txt_->GetElement(i)->As<TMavelTextElement>()) ByNearness(c, i);
  }
}

// TXT and NSL stay with the tool and show the texts and lines that found no match. NSL has to be
// filled before LIN and the trees go.
void TextMatcher::Finish() {
  auto* nsl = WorkList<TOwnerEntity>(tool_, "NSL");
  for (TElement* e : lin_->Children()) {
    auto* line = e ? e->As<TMavelLineElement>() : nullptr;
    if (line && !Used(line->GetGeometry())) nsl->SetNextElement(line);
  }
  TElement* sl = sl_;
  FreeChild(tool_, sl);
  TElement* snap = snap_;
  FreeChild(tool_, snap);
  snap_ = nullptr;
  TElement* lin = lin_;
  FreeChild(tool_, lin);
  // The members' addresses are walked so that each tree pointer can be cleared after its tree is
  // freed.
  for (TRectEntityQTree** tree : {&levelQT_, &linkQT_, &linQT_}) {
    TElement* t = *tree;
    FreeChild(tool_, t);
    *tree = nullptr;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Class records

SULKA_DEFINE_CLASS(TCreateTextAnnotationFromTextsAndLines, kUnit) {
  using C = TCreateTextAnnotationFromTextsAndLines;
  b.Object<TEntity, &C::GetTexts, &C::SetTexts>("Texts").Never();
  b.Float<&C::LinSnapDistance, &C::LinSnapDistance>("LinSnapDistance");
  b.Float<&C::LinkTolerance, &C::LinkTolerance>("LinkTolerance");
  b.Boolean<&C::NoFous, &C::NoFous>("NoFous");
  b.Boolean<&C::FreeFous, &C::FreeFous>("FreeFous");
}

SULKA_DEFINE_CLASS(TCreateTextsAndLinesFromTextAnnotation, kUnit) {
  using C = TCreateTextsAndLinesFromTextAnnotation;
  b.Object<TTextCollection, &C::GetTexts>("Texts").Never();
  b.Object<TPolyLineCollection, &C::GetLines>("Lines").Never();
  b.Integer<&C::LineGroup, &C::LineGroup>("LineGroup");
  b.Integer<&C::LineColor, &C::LineColor>("LineColor");
  b.Integer<&C::LineSymbol, &C::LineSymbol>("LineSymbol");
}

void RegisterTextsAndLinesModule() {
  // A repeated call does nothing, so the classes are registered once.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TCreateTextsAndLinesFromTextAnnotation::StaticClass());
  RegisterElementClass(TCreateTextAnnotationFromTextsAndLines::StaticClass());
}

// ---------------------------------------------------------------------------
// Measuring a block text

bool MeasureBlockText(TBGIFont* font, TBGIText* text, TMavelTextElement* element) {
  // Needs text geometry and a font with a device; otherwise it returns false and the element is
  // unchanged. The shared text object is overwritten by each call, so its contents count only
  // until the next one.
  auto* g = element && element->GetGeometry() ? element->GetGeometry()->As<TTextElement>() : nullptr;
  if (!g || !font || !text || !font->GetDevice()) return false;
  LoadMapText(text, element);
  TCoordinate* start = element->GetStartPoint();
  const double x = start ? start->GetX() : 0, y = start ? start->GetY() : 0;
  font->SetText(text);
  font->GetTextBounds();
  TRectangle* r = text->GetRectangle();
  TRectRec box{r->GetMinX(), r->GetMinY(), r->GetMaxX(), r->GetMaxY()};
  // The box is the one the font measured, while the reference point is the text's start; a missing
  // start counts as (0, 0).
  g->SetBounds(box);
  g->SetAbsRefX(x);
  g->SetAbsRefY(y);
  return true;
}

// ---------------------------------------------------------------------------
// Texts and lines into labels

TGeometryAnnotationCollection* TCreateTextAnnotationFromTextsAndLines::PrepareOutput() {
  // A missing output is created, and one of another class stops the run with Error set to 1.
  if (!GetOutput()) SetOutput(new TGeometryAnnotationCollection());
  auto* output = GetOutput()->As<TGeometryAnnotationCollection>();
  if (!output) {
    Error = 1;
    Report("Vytvoření popisů: výstup není vrstva popisů, nic se nevytvořilo.");
    return nullptr;
  }
  // A layer that is already a child is not added a second time.
  if (IndexOf(output) < 0) SetNextElement(output);
  output->SetElementClassName(ElementClassName);
  // The matcher reads the features' wording through this property of the output, so the settings
  // have to be copied before it starts.
  output->PropertyName = PropertyName;
  output->AltPropertyName = AltPropertyName;
  output->Style = Style;
  output->NoGeometry = NoGeometry;
  output->ByText = ByText;
  return output;
}

void TCreateTextAnnotationFromTextsAndLines::DoIt() {
  auto* input = GetInput() ? GetInput()->AsEntity() : nullptr;
  if (!input) return;
  TEntity* texts = GetTexts();
  if (!texts || texts->GetCount() == 0) {
    Report("Create Annotation: No Texts!", MsgKind::Error);
    return;
  }
  if (!GetDevice()) {
    Report("Create Annotation: No Device!", MsgKind::Error);
    return;
  }
  TGeometryAnnotationCollection* output = PrepareOutput();
  if (!output) return;
  auto* link = GetLinkToCollection() ? GetLinkToCollection()->As<TGeometryAnnotationCollection>() : nullptr;
  // An empty link layer counts as none, which spares its tree and the ByLink attempts.
  if (link && link->GetCount() == 0) link = nullptr;
  StartProgress(Comment, 0, 0);
  {
    TextMatcher matcher(this, output, input, link);
    // A text is wanted if its kind equals any of these four styles.
    matcher.Select(texts, {Style, AltStyle, Style1, AltStyle1});
    matcher.BuildTrees();
    matcher.Match();
    EndProgress();
    matcher.Finish();
  }
  // Runs after the matched labels are in the output. The switch is on just for the inherited run,
  // so labels made from texts keep the visibility NewLabel gave them.
  SetInvisibleNewLabels(true);
  TCreateTextAnnotation::DoIt();
  SetInvisibleNewLabels(false);
}

// ---------------------------------------------------------------------------
// Labels into texts and lines

TTextCollection* TCreateTextsAndLinesFromTextAnnotation::GetTexts() {
  auto* texts = FindOrCreateElement<TTextCollection>(this, "T");
  // Reading the texts also makes this list the tool's output, so the result is reachable there
  // even before a run.
  if (GetOutput() != texts) SetOutput(texts);
  return texts;
}

TPolyLineCollection* TCreateTextsAndLinesFromTextAnnotation::GetLines() {
  return FindOrCreateElement<TPolyLineCollection>(this, "L");
}

void TCreateTextsAndLinesFromTextAnnotation::DoIt() {
  auto* input = GetInput() ? GetInput()->AsEntity() : nullptr;
  if (!input) return;
  if (!GetDevice()) {
    Report("Create Annotation: No Device!", MsgKind::Error);
    return;
  }
  if (input->GetCount() == 0) return;
  // Reset for each run, so that a font error is reported again the next time.
  fontErrorPosted_ = false;
  TTextCollection* texts = GetTexts();
  TPolyLineCollection* lines = GetLines();
  TBGIFont* font = Font();
  TBGIText* text = Text();
  StartProgress(Comment, 0, input->GetLastIndex());
  // Pump handles window messages, which may change the input; the walk goes over a copy of the
  // list.
  const std::vector<TElement*> children = input->Children();
  for (size_t i = 0; i < children.size(); ++i) {
    Pump(this, static_cast<int>(i));
    auto* label = children[i] ? children[i]->As<TGeometryTextAnnotation>() : nullptr;
    if (!label) continue;
    if (!label->Visible) continue;
    // The layer supplies the settings the label's text is prepared with, so a label outside any
    // layer is reported and passed over.
    TGeometryAnnotationCollection* layer = AnnotationLayerOf(label);
    if (!layer) {
      PostText(this, MessageCode::ProtocolText, "Create Annotation Text - Lost collection !");
      continue;
    }
    try {
      font->SetText(text);
      PrepareAnnotationText(*font, *label, *layer);
      font->GetTextBounds();
    } catch (const std::exception&) {
      // A label the font cannot measure is written with what it has.
    }
    if (font->OpenErrorShown()) {
      // One word a run: every further label would say the same.
      if (!fontErrorPosted_) PostText(this, MessageCode::ProtocolText, "Create Annotation Text - FontError !");
      fontErrorPosted_ = true;
      continue;
    }
    // The attributes are copied now, because the shared text is prepared anew for the next label.
    auto* element = new TMavelTextElement();
    auto* geometry = new TTextElement();
    element->SetGeometry(geometry);
    element->Druh = static_cast<int16_t>(text->GetDruh());
    element->TextAtrib = text->Attributes;
    element->Barva = static_cast<int16_t>(text->GetBarva());
    element->Znacka = static_cast<int16_t>(text->GetZnacka());
    element->TextMode = text->SizeMode;
    element->Direction = text->Angle;
    element->MavelFont = text->FontNumber;
    const double x = text->GetPosition()->GetX(), y = text->GetPosition()->GetY();
    element->GetStartPoint()->SetX(x);
    element->GetStartPoint()->SetY(y);
    element->CodePage = TCodePage::cpLatin2;
    element->Height = text->Height;
    element->WidthCoef = text->WidthFactor;
    element->Slope = text->Slant;
    element->Distance = text->Spacing;
    geometry->Text = text->GetVeta();
    TRectangle* r = text->GetRectangle();
    geometry->SetBounds({r->GetMinX(), r->GetMinY(), r->GetMaxX(), r->GetMaxY()});
    // The reference point equals the start point, as MeasureBlockText sets it for texts going the
    // other way.
    geometry->SetAbsRefX(x);
    geometry->SetAbsRefY(y);
    texts->SetNextElement(element);
    // A layer without geometry gives texts but no lines.
    if (layer->NoGeometry) continue;
    for (TElement* c : label->Children()) {
      // The exact class is compared, so a class derived from the leader does not produce a line.
      if (!c || &c->ClassType() != &TAnnotationAbscissa::StaticClass()) continue;
      auto* leader = static_cast<TAnnotationAbscissa*>(c);
      auto* line = new TPolyLineElement();
      // Runs from the feature to the label, in the order in which AppendLeader stores the two
      // ends.
      line->AddXY(leader->X1, leader->Y1);
      line->AddXY(leader->X2, leader->Y2);
      line->RecalculateBoundsFromCoords();
      line->UpdateLabelPoint();
      auto* feature = new TMavelLineElement();
      feature->SetGeometry(line);
      // Lines take their kind, colour and symbol from the tool's settings, as a leader contributes
      // only its two points here.
      feature->Druh = static_cast<int16_t>(LineGroup);
      feature->Barva = static_cast<int16_t>(LineColor);
      feature->Znacka = static_cast<int16_t>(LineSymbol);
      lines->SetNextElement(feature);
    }
  }
  EndProgress();
}

}  // namespace sulka
