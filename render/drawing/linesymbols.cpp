/*
 * Reads line symbol definitions from a text file and draws them along polylines. TLinioveZnacky
 * finds a symbol by code, parses its chains and segments and caches the result. DrawSymbol marks
 * what is too small for the device, then each chain picks its offset line, colour and pen, and
 * ChainWalk lays its segments edge by edge. Segments keep their shape in a frame along the line,
 * and SetLineAngle must turn it to the edge before DrawSegment or a pen move uses it. What a
 * vertex leaves over goes on as a separate piece, so the cached pattern stays whole.
 */
#include "render/drawing/linesymbols.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/base/text.h"
#include "geometry/geomath.h"
#include "geometry/geometryclasses.h"
#include "geometry/paralleltool.h"
#include "platform/ui.h"
#include "render/drawing/colorpalette.h"
#include "render/drawing/device.h"
#include "render/drawing/strokefont.h"
#include "render/drawing/symbolfont.h"

namespace sulka {

using namespace GeoMath;
namespace {

TPointRec Add(const TPointRec& a, double dx, double dy) { return {a.X + dx, a.Y + dy}; }

// Writes the turned point to RX and RY and leaves X and Y alone, so turning for edge after edge
// adds up no rounding error.
void Turn(TShapePoint& p, double c, double s) {
  p.RX = p.X * c - p.Y * s;
  p.RY = p.X * s + p.Y * c;
}

int32_t PixelsX(TDevice& device, double model) {
  TPageProjection* p = device.GetProjection();
  // Without a projection the size is 0, which PrepareForScale takes as too small to draw.
  return p ? p->ModelToPageDX(model) : 0;
}

double VirtualScale(TDevice* device) {
  TPageProjection* p = device ? device->GetProjection() : nullptr;
  return p ? p->GetVirtualScale() : 1.0;
}

void SetPen(TDevice& device, TColor colour, int32_t width) {
  TDevicePen* pen = device.GetPen();
  // Starts from the device's current pen, so that fields not set here keep their values; a width
  // of 0 becomes 1.
  TDevicePen changed = pen ? *pen : TDevicePen();
  changed.Color = colour;
  changed.Width = std::max(width, 1);
  changed.Style = TPenStyle::psSolid;
  device.SetPen(changed);
}

void PlainPolyline(TDevice& device, const std::vector<TPointRec>& line) {
  if (line.empty()) return;
  device.MoveTo(line[0].X, line[0].Y);
  for (size_t i = 1; i < line.size(); ++i) device.LineTo(line[i].X, line[i].Y);
}

}  // namespace

// ---------------------------------------------------------------- segments

void TLinZnacka::SetLineAngle(double a) {
  const double c = std::cos(a), s = std::sin(a);
  for (TShapePoint& p : Shape) Turn(p, c, s);
  // The gap is normally a step along the edge; with kSegGapBackwards it is turned by half a
  // circle, so at angle 0 a Gap of 2 gives GapX -2.
  const double b = (Flags & kSegGapBackwards) ? a + kPi : a;
  GapX = Gap * std::cos(b);
  GapY = Gap * std::sin(b);
}

// Shape[0] is the drawn tip at Angle. A slanted segment gets a second, undrawn point on the line
// at Length: Length 10 at 90 degrees gives (0, 10) and (10, 0).
void TLinZnacka::BuildShape() {
  Shape.clear();
  IsGap = Length < 0.001;
  TShapePoint p;
  p.Draw = true;
  p.X = Length * std::cos(Angle);
  p.Y = Length * std::sin(Angle);
  p.RX = p.X;
  p.RY = p.Y;
  Shape.push_back(p);
  if (Angle != 0) {
    TShapePoint q;
    q.X = q.RX = Length;
    Shape.push_back(q);
  }
  GapX = Gap;
  GapY = 0;
}

void TLinZnacka::DrawSegment(TDevice& device, const TPointRec& start, TPointRec& end) const {
  end = start;
  if (IsGap || Shape.empty()) return;
  device.MoveTo(start.X, start.Y);
  end = Add(start, Shape[0].RX, Shape[0].RY);
  device.LineTo(end.X, end.Y);
  if (Angle > 0 && Shape.size() > 1) end = Add(start, Shape[1].RX, Shape[1].RY);
}

void TLinZnacka::ShearToBisector(TLinZnacka* before, TLinZnacka* after, const std::vector<TPointRec>& line,
                                 size_t edge) const {
  // The shear needs a vertex after this edge, so pieces on the line's last edge keep their shape.
  if (!(Flags & kSegShearOrFirst) || edge + 2 >= line.size()) return;
  const TPointRec& p0 = line[edge];
  const TPointRec& p1 = line[edge + 1];
  const TPointRec& p2 = line[edge + 2];
  double g = VectorsAngle(p0, p1, p2);
  if (IsRightOfLine(p0, p1, p2)) g = 2 * kPi - g;
  // Half the departure from a straight angle: g of pi gives no shear, pi/2 gives t = -1 and its
  // mirror 3pi/2 gives t = 1. A g of 0 would need the tangent of -pi/2, so it takes pi instead,
  // with a shear of about zero.
  const double v = g == 0 ? kPi : (g - kPi) / 2;
  const double t = std::tan(v);
  // Points move along the line in proportion to their height. In the first piece the shift grows
  // from 0 at its start to the full t * Y at the cut; the second mirrors this, so both meet on one
  // slanted edge and their far ends stay put. Only X changes, so SetLineAngle has to follow.
  if (before && before->Length > 0)
    for (TShapePoint& p : before->Shape) p.X += t * p.Y * std::fabs(p.X) / before->Length;
  if (after && after->Length > 0)
    for (TShapePoint& p : after->Shape) p.X -= t * p.Y * (after->Length - std::fabs(p.X)) / after->Length;
}

void TLinZnacka::Split(std::unique_ptr<TLinZnacka>& before, std::unique_ptr<TLinZnacka>& after,
                       const std::vector<TPointRec>& line, size_t edge, int mode, double w) const {
  before.reset();
  after.reset();
  // The segment itself is done here, so what carries on is a zero-length piece with the rest of
  // the gap: Gap 5 cut at 2 leaves 3.
  if (mode & 2) {
    after = Clone();
    after->Length = 0;
    after->IsGap = true;
    after->Gap = Gap - w;
    after->Shape.clear();
    return;
  }
  before = Clone();
  before->Length = w;
  // The gap follows the second piece, so the first one has none.
  before->Gap = 0;
  before->BuildShape();
  before->Tiny = Tiny;
  after = Clone();
  after->Length = Length - w;
  after->BuildShape();
  after->Tiny = Tiny;
  ShearToBisector(before.get(), after.get(), line, edge);
}

void TPetrklicZn::Split(std::unique_ptr<TLinZnacka>& before, std::unique_ptr<TLinZnacka>& after,
                        const std::vector<TPointRec>& line, size_t edge, int mode, double w) const {
  if (mode & 2) {
    TLinZnacka::Split(before, after, line, edge, mode, w);
    return;
  }
  // Cuts the character's polyline at x = w in its unturned frame. The crossing and end points get
  // no RX and RY here; the walk calls SetLineAngle on each piece before using it.
  auto b = Clone();
  auto a = Clone();
  b->Length = w;
  b->Gap = 0;
  a->Length = Length - w;
  b->Shape.clear();
  a->Shape.clear();
  TShapePoint prev;  // the pen starts at the segment's start
  for (const TShapePoint& p : Shape) {
    const bool prevBefore = prev.X < w;
    const bool nowBefore = p.X < w;
    if (prevBefore != nowBefore && p.X != prev.X) {
      // Where the pen crosses the cut, both pieces get the crossing point.
      const double y = prev.Y + (p.Y - prev.Y) * (w - prev.X) / (p.X - prev.X);
      // A stroke from (0, 0) to (10, 4) cut at w = 4 crosses at y = 1.6: the first piece draws to
      // (4, 1.6), the second moves to (0, 1.6) and draws on to (6, 4).
      TShapePoint inB, inA;
      inB.X = w;
      inA.X = 0;
      inB.Y = inA.Y = y;
      if (prevBefore) {
        inB.Draw = p.Draw;
        a->Shape.push_back(inA);
        b->Shape.push_back(inB);
      } else {
        // The pen comes back over the cut, so the second piece takes the stroke and the first just
        // moves to the crossing.
        inA.Draw = p.Draw;
        a->Shape.push_back(inA);
        b->Shape.push_back(inB);
      }
    }
    TShapePoint q = p;
    if (nowBefore) {
      b->Shape.push_back(q);
    } else {
      // The second piece has its own frame, which starts at the cut.
      q.X -= w;
      a->Shape.push_back(q);
    }
    // prev stays in the uncut frame, since the crossing test compares it with w.
    prev = p;
  }
  // Each piece ends on the line at its length, as a whole symbol does.
  TShapePoint endB;
  endB.X = w;
  b->Shape.push_back(endB);
  // If the shape already ends on the line at its length, a second end point would add nothing.
  if (a->Shape.empty() || a->Shape.back().X != a->Length || a->Shape.back().Y != 0) {
    TShapePoint endA;
    endA.X = a->Length;
    a->Shape.push_back(endA);
  }
  ShearToBisector(b.get(), a.get(), line, edge);
  before = std::move(b);
  after = std::move(a);
}

// The last point is handled apart from the loop because it sets the end, where the walk puts its
// pen. A Tiny character shrinks to one straight stroke from start to end.
void TPetrklicZn::DrawSegment(TDevice& device, const TPointRec& start, TPointRec& end) const {
  end = start;
  if (Shape.empty()) return;
  device.MoveTo(start.X, start.Y);
  if (!Tiny)
    for (size_t i = 0; i + 1 < Shape.size(); ++i) {
      const TPointRec p = Add(start, Shape[i].RX, Shape[i].RY);
      if (Shape[i].Draw)
        device.LineTo(p.X, p.Y);
      else
        device.MoveTo(p.X, p.Y);
    }
  end = Add(start, Shape.back().RX, Shape.back().RY);
  if (Shape.back().Draw || Tiny) {
    if (Tiny) device.MoveTo(start.X, start.Y);
    device.LineTo(end.X, end.Y);
  } else {
    device.MoveTo(end.X, end.Y);
  }
}

// ---------------------------------------------------------------- chains

std::unique_ptr<TLinZnacka> TRetezovaZnacka::Clone() const {
  auto c = std::make_unique<TRetezovaZnacka>();
  // This assignment copies the base class fields; the segments are held by unique_ptr and have to
  // be cloned one by one.
  static_cast<TLinZnacka&>(*c) = static_cast<const TLinZnacka&>(*this);
  c->BaseSymbol = BaseSymbol;
  c->Side = Side;
  c->ClipTolerance = ClipTolerance;
  c->NoClip = NoClip;
  for (const auto& s : Segments) c->Segments.push_back(s->Clone());
  return c;
}

// The chain counts as Tiny only if each segment is under 3 page units and each gap under 2;
// DrawChain then draws a plain line. One segment of 10 units is enough to keep the pattern, while
// its short neighbours are still marked Tiny on their own. NoClip turns both marks off.
void TRetezovaZnacka::PrepareForScale(TDevice& device) {
  Tiny = !NoClip;
  for (auto& s : Segments) {
    s->Tiny = !NoClip && PixelsX(device, s->Length) < 3;
    // Once false, Tiny stays false for the rest of the loop.
    if (Tiny) Tiny = s->Tiny && PixelsX(device, s->Gap) < 2;
  }
}

namespace {

// The state of one chain walk. The repeating segments are the chain's own
// (or, with HARMONIKA, its second one); pieces cut at vertices are owned
// here, so however the walk ends nothing of the symbol is changed or lost.
class ChainWalk {
 public:
  // The walk keeps references and raw pointers, so the line and the segments must outlive it.
  ChainWalk(TDevice& device, const std::vector<TPointRec>& line, std::vector<TLinZnacka*> repeat)
      : device_(device), line_(line), repeat_(std::move(repeat)) {}

  void Run(bool clip, const TRectRec& visible, double tolerance, TLinZnacka* startPiece, TLinZnacka* endPiece);

 private:
  // Lays the segment at the pen point (drawing it when visible) and moves
  // the pen to its end.
  void Lay(const TLinZnacka& seg, bool visible) {
    TPointRec end = pen_;
    if (visible)
      seg.DrawSegment(device_, pen_, end);
    else if (!seg.IsGap && !seg.Shape.empty())
      end = {pen_.X + seg.Shape.back().RX, pen_.Y + seg.Shape.back().RY};
    pen_ = end;
  }
  void LayWithGap(const TLinZnacka& seg, bool visible) {
    Lay(seg, visible);
    pen_ = {pen_.X + seg.GapX, pen_.Y + seg.GapY};
  }
  // Sums the pattern from the given segment to its end, gaps included; Run adds this to the carry.
  double RestAfter(size_t index) const {
    double r = 0;
    for (size_t i = index; i < repeat_.size(); ++i) r += repeat_[i]->Length + repeat_[i]->Gap;
    return r;
  }

  TDevice& device_;
  const std::vector<TPointRec>& line_;
  std::vector<TLinZnacka*> repeat_;
  TPointRec pen_{};
  std::unique_ptr<TLinZnacka> pending_;
  size_t pendingNext_ = 0;  // the repeating segment that follows the pending piece
};

void ChainWalk::Run(bool clip, const TRectRec& visible, double tolerance, TLinZnacka* startPiece,
                    TLinZnacka* endPiece) {
  double pattern = 0;
  for (TLinZnacka* s : repeat_) pattern += s->Length + s->Gap;
  // The carry is the length still to be laid of a pattern begun earlier, measured from the next
  // vertex; while it is above 0, pending_ holds the piece to go on with. Take a dash of 3 that
  // bends at vertices and a gap of 2: an edge of 12 holds two patterns and 2 of the third dash, so
  // carry is 1 + 2 = 3. On a next edge of 9 those 3 come first, then one whole pattern, and w = 1
  // is left.
  double carry = 0;
  bool startDone = false;
  bool lastVisible = false;
  double lastAngle = 0;
  const size_t n = line_.size();
  for (size_t i = 0; i + 1 < n; ++i) {
    const TPointRec& a0 = line_[i];
    const TPointRec& a1 = line_[i + 1];
    // Edges outside the rectangle are still walked, without drawing, so that the pattern arrives
    // at the next visible edge in the right phase.
    const bool vis = !clip || SegmentBoxesTouch(a0.X, a0.Y, a1.X, a1.Y, visible.MinX, visible.MinY, visible.MaxX,
                                                visible.MaxY, tolerance);
    const double angle = VectorAngle(a1.X - a0.X, a1.Y - a0.Y);
    double d = Distance(a0.X, a0.Y, a1.X, a1.Y);
    lastVisible = vis;
    lastAngle = angle;
    // Each edge starts exactly at its vertex, so rounding or an overlong segment on one edge does
    // not shift the next.
    pen_ = a0;
    if (vis && startPiece && !startDone) {
      startPiece->SetLineAngle(angle);
      TPointRec end;
      startPiece->DrawSegment(device_, pen_, end);
      startDone = true;
    }
    // Has to come before any laying, as both drawing and bare pen moves use the turned values.
    for (TLinZnacka* s : repeat_) s->SetLineAngle(angle);
    // The pattern's length is a divisor below, so it must be above 0; the start and end pieces do
    // not depend on it.
    if (pattern <= 0) continue;

    std::unique_ptr<TLinZnacka> walkStart;  // a pending piece that starts this edge's walk
    size_t next = 0;
    double w;
    if (d >= carry) {
      d -= carry;
      const double k = std::max(0.0, std::floor(d / pattern));
      w = d - k * pattern;
      if (pending_) {
        // The leftover piece takes the new edge's direction, and the rest of its pattern follows
        // before whole patterns start.
        pending_->SetLineAngle(angle);
        LayWithGap(*pending_, vis);
        for (size_t j = pendingNext_; j < repeat_.size(); ++j) LayWithGap(*repeat_[j], vis);
        pending_.reset();
      }
      if (vis) {
        for (double p = 0; p < k; ++p)
          for (TLinZnacka* s : repeat_) LayWithGap(*s, true);
      } else {
        // Only the pen's place matters on an edge that is not drawn.
        const double along = carry + k * pattern;
        pen_ = {a0.X + along * std::cos(angle), a0.Y + along * std::sin(angle)};
      }
    } else {
      // The edge is shorter than the carry, so it is used up inside the pattern already begun. The
      // piece leaves pending_ because Split below refills pending_ while seg still points at this
      // piece.
      walkStart = std::move(pending_);
      walkStart->SetLineAngle(angle);
      next = pendingNext_;
      w = d;
    }

    const TLinZnacka* seg = walkStart.get();
    if (!seg) seg = repeat_[next++];
    for (;;) {
      bool stopped = false;
      // A segment that just fits, with w equal to its Length, is laid whole and its gap is then
      // tested with w = 0.
      if (w < seg->Length) {
        // The edge ends inside the segment.
        std::unique_ptr<TLinZnacka> before;
        // There are three ways to meet a vertex: bend the segment over it, draw it whole past the
        // vertex, or leave the rest of this edge empty and start the segment again on the next
        // one. In the last case the carry is therefore its full length and gap.
        if (seg->Flags & kSegBendAtVertex) {
          // Both Split methods test only bit 2 of the mode: 9 lacks it and cuts the segment, 10
          // below has it and cuts the gap.
          seg->Split(before, pending_, line_, i, 9, w);
          carry = seg->Length - w + seg->Gap;
        } else if (seg->Flags & kSegDrawWhole) {
          if (vis) {
            TPointRec end;
            seg->DrawSegment(device_, pen_, end);
          }
          // The overhang is charged to the next edge as gap: Length 3, Gap 2 and w = 1 leave a gap
          // of 4. The flags go along because SetLineAngle reads them.
          pending_ = std::make_unique<TLinZnacka>();
          pending_->IsGap = true;
          pending_->Flags = seg->Flags;
          pending_->Gap = seg->Length - w + seg->Gap;
          carry = pending_->Gap;
        } else {
          pending_ = seg->Clone();
          carry = seg->Length + seg->Gap;
        }
        if (before) {
          before->SetLineAngle(angle);
          // On the line's last edge a cut piece has no continuation, so it shows only with
          // kSegDrawRest.
          const bool lastEdge = i + 2 >= n;
          if (vis && (!lastEdge || (seg->Flags & kSegDrawRest))) {
            TPointRec end;
            before->DrawSegment(device_, pen_, end);
          }
        }
        stopped = true;
      } else {
        Lay(*seg, vis);
        w -= seg->Length;
        if (w < seg->Gap) {
          std::unique_ptr<TLinZnacka> none;
          seg->Split(none, pending_, line_, i, 10, w);
          carry = seg->Gap - w;
          stopped = true;
        } else {
          pen_ = {pen_.X + seg->GapX, pen_.Y + seg->GapY};
          w -= seg->Gap;
        }
      }
      if (stopped) {
        // pendingNext_ and carry belong together: the carry counts the pending piece plus the
        // segments from pendingNext_ on.
        pendingNext_ = next;
        carry += RestAfter(next);
        break;
      }
      if (next >= repeat_.size()) {
        // Only rounding takes the walk past the pattern's end: the edge
        // ends here and the next one starts a fresh pattern.
        carry = 0;
        pending_.reset();
        break;
      }
      seg = repeat_[next++];
    }
  }
  pending_.reset();
  // The closing piece starts at the line's last point, in the direction of the last edge, and is
  // left out when that edge failed the clip test.
  if (endPiece && n >= 2 && lastVisible) {
    endPiece->SetLineAngle(lastAngle);
    TPointRec end;
    endPiece->DrawSegment(device_, line_[n - 1], end);
  }
}

}  // namespace

void TRetezovaZnacka::DrawChain(TDevice& device, TColor colour, const TRectRec& visible, bool clip,
                                const std::vector<TPointRec>& input) {
  if (input.size() < 2) return;
  // Declared outside the block below because line, and through it the walk, goes on pointing to
  // it.
  std::vector<TPointRec> offset;
  const std::vector<TPointRec>* line = &input;
  if (Gap > 0) {
    offset = ParallelLine(input, Side == 1 ? 0 : 1, 0, Gap);
    line = &offset;
  }
  const T_Page* page = device.GetPage();
  // A colour equal to the page's is kept as passed. Otherwise TrueColor or the colour code
  // replaces it, and a code of -1 keeps the caller's colour.
  if (!page || colour != page->Color) {
    if (ByTrueColor)
      colour = TrueColor;
    else if (Color >= 0 || Color < -1)
      colour = ColorCodeToColor(Color);
  }
  const double vs = VirtualScale(&device);
  if (Segments.empty() || Tiny) {
    // PenWidth is scaled at drawing time: 0.5 at a virtual scale of 2000 is 1 model unit, which is
    // then turned into pixels.
    const int32_t width = (BaseSymbol != 0 && BaseSymbol < 1000) ? 1 : PixelsX(device, vs * PenWidth / 1000);
    SetPen(device, colour, width);
    PlainPolyline(device, *line);
    return;
  }
  SetPen(device, colour, PixelsX(device, vs * PenWidth / 1000));
  std::vector<TLinZnacka*> repeat;
  TLinZnacka* startPiece = nullptr;
  TLinZnacka* endPiece = nullptr;
  // Here the first segment opens the line, the second repeats and the third closes it; with fewer
  // than two there is nothing to repeat and nothing is drawn.
  if (Flags & kSegAccordion) {
    // The segment list itself stays as it is; the walk only looks at it.
    if (Segments.size() < 2) return;
    startPiece = Segments[0].get();
    repeat.push_back(Segments[1].get());
    if (Segments.size() >= 3) endPiece = Segments[2].get();
  } else {
    for (auto& s : Segments) repeat.push_back(s.get());
  }
  ChainWalk walk(device, *line, std::move(repeat));
  walk.Run(clip, visible, ClipTolerance, startPiece, endPiece);
}

void TLiniovaZnacka::DrawSymbol(TDevice& device, TColor colour, const TRectRec& visible, bool clip,
                                const std::vector<TPointRec>& line) {
  if (NoClip) clip = false;
  for (auto& chain : Chains) {
    // NoClip must reach the chain before PrepareForScale, which reads it.
    chain->NoClip = NoClip;
    chain->PrepareForScale(device);
    chain->DrawChain(device, colour, visible, clip, line);
  }
}

// ---------------------------------------------------------------- reading

namespace {

class TCteniLiniovychZnacek : public TCteniParametru {
 public:
  TCteniLiniovychZnacek(const std::string& file, TDevice* device)
      : TCteniParametru(file), scale_(VirtualScale(device)) {}

  // Converts to model units at reading time: a value of 2 at a virtual scale of 10000 becomes 20.
  double Millimetres() { return scale_ * ReadFloat() / 1000; }

  // Returns false for a key that is no flag here. A false value clears the bit rather than being
  // ignored, since the constructors preset some flags.
  bool ReadFlag(const std::string& key, uint16_t& flags, bool fontSymbol) {
    static const std::pair<const char*, uint16_t> kFlags[] = {
        {"NATACET", kSegRotate},      {"LAMATZNACKU", kSegBendAtVertex},  {"LAMATMEZERU", kSegAccordion},
        {"CENTROVAT", kSegCentre},    {"KRESLITPOSLEDNI", kSegDrawWhole}, {"KRESLITZBYTEK", kSegDrawRest},
        {"PRVNIBOD", kSegFirstPoint}, {"POSLEDNIBOD", kSegLastPoint},     {"LOMBOD", kSegBreakPoint},
        {"LOMBOD0", kSegBreakPoint0}, {"LOMBOD1", kSegGapBackwards}};
    for (const auto& [name, bit] : kFlags) {
      if (key != name || (fontSymbol && bit == kSegAccordion)) continue;
      if (ReadBoolean())
        flags |= bit;
      else
        flags &= static_cast<uint16_t>(~bit);
      return true;
    }
    return false;
  }

  // Reads a section's body up to its END; false when the file ended first.
  template <typename OnItem>
  bool Body(OnItem onItem) {
    TParamItem it;
    while (ReadItem(it)) {
      // The first END closes this body, so a handler that meets a nested section has to read it up
      // to its own END.
      if (it.IsSection && it.Text == "END") return true;
      onItem(it);
    }
    // When the file ends inside nested sections, each enclosing body fails in turn; reported_
    // keeps that to one message.
    if (!reported_) Report(fmt::format("{}: a definition without its END (line {})", fileName, LineNo()));
    reported_ = true;
    return false;
  }

  std::string fileName;
  double scale_;
  bool reported_ = false;
};

// The character as shape points scaled to the given length; the last point
// is put on the line at that length.
bool GetShape(const TSymbolFontData& font, int code, double angle, double size, std::vector<TShapePoint>& out) {
  out.clear();
  if (!font.HasChar(code)) return false;
  const int adv = font.Advance(code);
  // Scales by the advance, so that the character fills the length: advance 20 and size 5 give
  // 0.25. An advance of 0 would divide by zero and leaves the strokes unscaled.
  const double scale = adv == 0 ? 1.0 : size / adv;
  const double c = std::cos(angle), s = std::sin(angle);
  for (const TFontStroke& st : font.Strokes(code)) {
    TShapePoint p;
    const double x = st.X * scale, y = st.Y * scale;
    p.X = x * c - y * s;
    p.Y = x * s + y * c;
    p.RX = p.X;
    p.RY = p.Y;
    p.Draw = st.Draw;
    out.push_back(p);
  }
  // A character without strokes becomes one undrawn point, a blank of the given length.
  if (out.empty()) out.emplace_back();
  out.back().X = out.back().RX = size;
  out.back().Y = out.back().RY = 0;
  return true;
}

}  // namespace

TLinioveZnacky::TLinioveZnacky(std::string fileName, TDevice* device)
    : fileName_(std::move(fileName)), device_(device), fonts_(std::make_unique<TSymbolFontCache>()) {}

// Defined here because the header only declares TSymbolFontCache, and unique_ptr needs the
// complete type to delete it.
TLinioveZnacky::~TLinioveZnacky() = default;

TLiniovaZnacka* TLinioveZnacky::GetSymbol(int32_t code) {
  auto it = cache_.find(code);
  if (it != cache_.end()) return it->second.get();
  if (missing_.count(code)) return nullptr;
  TLiniovaZnacka* s = LoadSymbol(code);
  if (!s) missing_.insert(code);
  return s;
}

TLiniovaZnacka* TLinioveZnacky::LoadSymbol(int32_t code) {
  ++fileReads_;
  TCteniLiniovychZnacek r(fileName_, device_);
  r.fileName = fileName_;
  if (!r.Ok()) return nullptr;
  ReportScope scope;
  auto symbol = std::make_unique<TLiniovaZnacka>();
  TParamItem it;
  // Code 0 skips the search, so the body is read from the top of the file.
  if (code != 0) {
    bool found = false;
    while (!found && r.ReadItem(it)) {
      if (!(it.IsSection && it.Text == "LINIOVAZNACKA")) continue;
      // Only the item right after the section heading is compared, so KOD has to come first for a
      // symbol to be found.
      if (!r.ReadItem(it)) break;
      if (it.IsValue && it.Key == "KOD") {
        symbol->Code = r.ReadInteger();
        found = symbol->Code == code;
      } else if (it.IsValue && it.Key == "NAZEV") {
        symbol->Name = Utf8Substr(it.Text, 0, 30);
      }
    }
    if (!found) return nullptr;
  }
  auto readSegment = [&](std::unique_ptr<TLinZnacka> seg, bool fontSymbol) -> std::unique_ptr<TLinZnacka> {
    auto* petr = fontSymbol ? static_cast<TPetrklicZn*>(seg.get()) : nullptr;
    int charCode = 0;
    const bool complete = r.Body([&](const TParamItem& v) {
      if (!v.IsValue) return;
      if (v.Key == "VELIKOST")
        seg->Length = r.Millimetres();
      else if (v.Key == "UHEL")
        seg->Angle = DegToRad(r.ReadFloat());
      else if (v.Key == "VZDALENOST")
        seg->Gap = r.Millimetres();
      else if (v.Key == "SILA")
        seg->PenWidth = r.ReadFloat();
      else if (fontSymbol && v.Key == "SOUBOR")
        petr->FontFile = v.Text;
      else if (fontSymbol && v.Key == "KOD") {
        charCode = r.ReadInteger();
        // Anything outside 1 to 255 becomes 0, which is rejected below, so the later cast to
        // uint8_t loses nothing.
        if (charCode < 1 || charCode > 255) charCode = 0;
      } else
        r.ReadFlag(v.Key, seg->Flags, fontSymbol);
    });
    if (!complete) return nullptr;
    // The shape is built after the whole body is read, because Length, Angle and Gap may come in
    // any order.
    seg->IsGap = seg->Length < 0.001;
    if (!fontSymbol) {
      if (seg->Length == 0 && seg->Gap == 0) return nullptr;
      seg->BuildShape();
      return seg;
    }
    // A character needs a positive length to be scaled to, unlike a plain segment, which may be a
    // gap alone.
    if (charCode == 0 || seg->Length <= 0) return nullptr;
    petr->Code = static_cast<uint8_t>(charCode);
    const TSymbolFontData* font = fonts_->Get(ServiceFile(petr->FontFile));
    if (!font || !GetShape(*font, charCode, seg->Angle, seg->Length, seg->Shape)) return nullptr;
    // The shape is still at line angle 0, so the gap lies wholly along x until SetLineAngle turns
    // it.
    seg->GapX = seg->Gap;
    return seg;
  };
  auto readChain = [&]() -> std::unique_ptr<TRetezovaZnacka> {
    auto chain = std::make_unique<TRetezovaZnacka>();
    bool broken = false;
    const bool complete = r.Body([&](const TParamItem& v) {
      if (broken) return;
      if (v.IsSection && (v.Text == "CLANEK" || v.Text == "PETRKLIC")) {
        const bool font = v.Text == "PETRKLIC";
        auto seg =
            readSegment(font ? std::unique_ptr<TLinZnacka>(new TPetrklicZn) : std::make_unique<TLinZnacka>(), font);
        // A null segment at the end of the file means a cut-off definition and spoils the chain;
        // elsewhere it is just left out.
        if (r.Exhausted() && !seg) broken = true;
        if (seg) chain->AddSegment(std::move(seg));
        return;
      }
      if (!v.IsValue) return;
      if (v.Key == "ZAKLADNIZNACKA")
        chain->BaseSymbol = r.ReadInteger();
      else if (v.Key == "VZDALENOST")
        chain->Gap = r.Millimetres();
      else if (v.Key == "STRANA") {
        chain->Side = 0;
        // The first L, P or R in the text decides: VLEVO stops at its L and gives 1, while a text
        // with none of them gives 0.
        for (char ch : AsciiUpperCase(v.Text)) {
          if (ch == 'L') {
            chain->Side = 1;
            break;
          }
          if (ch == 'P' || ch == 'R') {
            chain->Side = 0;
            break;
          }
        }
      } else if (v.Key == "BARVA")
        chain->Color = r.ReadInteger();
      else if (v.Key == "KRESLITPRVNI" || v.Key == "HARMONIKA") {
        const uint16_t bit = v.Key == "HARMONIKA" ? kSegAccordion : kSegShearOrFirst;
        if (r.ReadBoolean())
          chain->Flags |= bit;
        else
          chain->Flags &= static_cast<uint16_t>(~bit);
      } else if (v.Key == "SILA")
        chain->PenWidth = r.ReadFloat();
    });
    if (!complete || broken) return nullptr;
    // A chain without segments is still useful, as DrawChain makes a plain line of it; only a
    // negative BaseSymbol rules it out.
    if (chain->BaseSymbol >= 0 || !chain->Segments.empty()) return chain;
    return nullptr;
  };
  bool broken = false;
  const bool complete = r.Body([&](const TParamItem& v) {
    if (broken) return;
    if (v.IsSection && v.Text == "RETEZ") {
      auto chain = readChain();
      if (!chain && r.Exhausted()) broken = true;
      // Chains go in at the front, so the one written last in the file is drawn first and the
      // first one ends up on top.
      if (chain) symbol->Chains.insert(symbol->Chains.begin(), std::move(chain));
      return;
    }
    if (!v.IsValue) return;
    if (v.Key == "KOD")
      symbol->Code = r.ReadInteger();
    else if (v.Key == "NAZEV")
      symbol->Name = Utf8Substr(v.Text, 0, 30);
    else if (v.Key == "NAHRADNIZNACKA")
      symbol->Substitute = r.ReadInteger();
  });
  // A definition cut off by the end of the file is not used.
  if (!complete || broken || symbol->Code < 0 || symbol->Chains.empty()) return nullptr;
  TLiniovaZnacka* result = symbol.get();
  // Stored under the requested code, which for 0 can differ from the symbol's own. Loading a code
  // again replaces the entry and ends the life of the pointer handed out before.
  cache_[code] = std::move(symbol);
  return result;
}

}  // namespace sulka
