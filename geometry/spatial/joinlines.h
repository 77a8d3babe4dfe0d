#pragma once
// Noding and joining lines: one line at a time is compared with the lines
// handled before it (kept in a line tree) through a list of segments. Points
// within the snap distance move onto each other, lines are marked for a
// break where another line ends on them or crosses them, and stretches that
// repeat an existing line are marked to be dropped in its favour. The
// write-back tools (savelines.h) then replace the changed lines.

#include <string>
#include <vector>

#include "core/tools/tool.h"
#include "geometry/coordinate.h"
#include "geometry/spatial/pump.h"
#include "geometry/spatial/qtree.h"

namespace sulka {

class TPolyLineElement;
class TLinesAbscEntity;

// One segment of a line: vertex Index to vertex Index + 1. The coordinates
// are read from the line, so moving a vertex through one segment moves it
// for the neighbour sharing it too.
class TMavLinAbscissa : public TOwnerElement {
  SULKA_CLASS(TMavLinAbscissa, TOwnerElement)
 public:
  TMavLinAbscissa() = default;

  TPolyLineElement* GetLine() const { return line_; }
  void SetLine(TPolyLineElement* line) { line_ = line; }
  int32_t GetIndex() const { return index_; }
  void SetIndex(int32_t i) { index_ = i; }
  int32_t GetLineNo() const;

  double GetX1() const { return P1().X; }
  double GetY1() const { return P1().Y; }
  double GetX2() const { return P2().X; }
  double GetY2() const { return P2().Y; }
  // The two vertices straight from the line's store (0, 0 when missing).
  TPointRec P1() const { return Vertex(index_); }
  TPointRec P2() const { return Vertex(index_ + 1); }
  void SetX1(double v);
  void SetY1(double v);
  void SetX2(double v);
  void SetY2(double v);
  // Moves the first (AtBegin) or second vertex.
  void MoveEnd(bool atBegin, double x, double y);
  double GetEndX(bool atBegin) const { return atBegin ? GetX1() : GetX2(); }
  double GetEndY(bool atBegin) const { return atBegin ? GetY1() : GetY2(); }

  double GetXmin() const;
  double GetYmin() const;
  double GetXmax() const;
  double GetYmax() const;
  double GetLength() const;
  bool GetIsFirst() const { return index_ == 0; }
  bool GetIsLast() const;
  bool GetIsMargin() const { return GetIsFirst() || GetIsLast(); }

  bool FixedBegin = false;
  bool FixedEnd = false;
  bool IsNew = false;
  bool IsNewEnd = false;
  bool IsDeleted = false;
  bool Swap = false;
  TMavLinAbscissa* GetNewAbscissa() const { return newAbsc_.get(); }
  void SetNewAbscissa(TMavLinAbscissa* a) { newAbsc_ = a; }

  bool Fixed(bool atBegin) const { return atBegin ? FixedBegin : FixedEnd; }
  void SetFixed(bool atBegin) { (atBegin ? FixedBegin : FixedEnd) = true; }
  void GetBox(TRectRec& box) const;

 private:
  TPointRec Vertex(int i) const;
  // The line outlives its segments: they live only during one comparison.
  TPolyLineElement* line_ = nullptr;
  int32_t index_ = 0;
  // The duplicated segment may be freed by a later division of its list.
  ElementRef<TMavLinAbscissa> newAbsc_;
};

// The segment list: first the new line's segments, then groups of old
// lines' segments, each group one line's segments in index order.
class TLinesAbscEntity : public TEntity {
  SULKA_CLASS(TLinesAbscEntity, TEntity)
 public:
  TLinesAbscEntity() = default;

  TMavLinAbscissa* At(int i) const;
  // The last entry of the group entry I belongs to.
  int LastOfGroup(int i) const;
  // Inserts at I (appends past the end); later entries of the same line
  // move one vertex on.
  void InsertSegmentAt(int i, TMavLinAbscissa* s);
  // Takes the segment's first vertex out of its line and frees the entry.
  void DeleteSegment(int i);
  TPolyLineElement* GetAbscissaLine(int i) const;
  bool HasChangedAbscissa() const;
  // The index past the first group.
  int FirstGroupEnd() const;
};

// Inserts a vertex into the segment's line at Index + 1 and answers the
// segment from it (marked new); the caller lists it after the divided one.
TMavLinAbscissa* SplitSegment(TMavLinAbscissa* s, double x, double y);

// Segment tests shared by the joiners and the check tools.
bool EndNearPoint(const TMavLinAbscissa& s, bool atBegin, const TMavLinAbscissa& other, bool otherAtBegin,
                  double snap, double& distance);
bool EndNearSegment(TMavLinAbscissa& s, bool atBegin, const TMavLinAbscissa& other, double snap, double& x,
                    double& y);
void PointNearSegment(const TMavLinAbscissa& s, const TMavLinAbscissa& other, bool otherAtBegin, double snap,
                      double& footX, double& footY, bool& found, bool& atEnd);
void SnapEnd(TMavLinAbscissa& s, bool atBegin, double snap, double x, double y);
struct TEndsCoincide {
  bool BeginBegin = false;  // both first vertices
  bool OtherBeginIsEnd = false;  // the other's first = this one's second
  bool OtherEndIsBegin = false;  // the other's second = this one's first
  bool EndEnd = false;
};
TEndsCoincide EndsCoincide(const TMavLinAbscissa& s, const TMavLinAbscissa& other);
bool BoxNear(const TMavLinAbscissa& s, double snap, double minX, double minY, double maxX, double maxY);

// An old point found near a new segment, with the foot of its perpendicular.
class TAbscPoint : public TElement {
  SULKA_CLASS(TAbscPoint, TElement)
 public:
  TAbscPoint() = default;
  double X = 0, Y = 0;
  double FootX = 0, FootY = 0;
  TPolyLineElement* Line = nullptr;
};

// Old points sorted by the distance of their feet from the reference point.
class TPointsLine : public TEntity {
  SULKA_CLASS(TPointsLine, TEntity)
 public:
  TPointsLine() = default;
  double RefX = 0, RefY = 0;
  // Goes before the first point whose foot lies farther away.
  void AddSorted(TAbscPoint* p);
};

// The tree of old lines.
class TQTreeMavLin : public TRectEntityQTree {
  SULKA_CLASS(TQTreeMavLin, TRectEntityQTree)
 public:
  TQTreeMavLin() = default;
  int GetLeafCapacity() const override { return 128; }
  // Parts are inserted explicitly by the write-back.
  void OnElementSplit(TFenraMessage*) override {}
};

// A tree of one line's segments.
class TQTreeMavLinAbsc : public TQTree {
  SULKA_CLASS(TQTreeMavLinAbsc, TQTree)
 public:
  TQTreeMavLinAbsc() = default;
  int GetLeafCapacity() const override { return 32; }
  bool GetElementBox(TElement* e, TRectRec& box) const override;
  bool ElementMeetsRect(TElement* e, const TRectRec& rect) const override;
  void OnElementSplit(TFenraMessage*) override {}
};

// Base of the steps: the protocol file of comparison failures.
class TProtocolTool : public TTool {
  SULKA_CLASS(TProtocolTool, TTool)
 public:
  TProtocolTool() = default;
  std::string Protocol;
  bool UseProtocol = false;
  int32_t ProtocoledLine = 0;
  // One line, CR LF, in code page 1250; nothing without UseProtocol.
  void WriteLine(const std::string& text);
  void CopyProtocolTo(TProtocolTool& other) const;
};

class TCreateLinesAbscEntity : public TTool {
  SULKA_CLASS(TCreateLinesAbscEntity, TTool)
 public:
  TCreateLinesAbscEntity() = default;
  void DoIt() override;
};

class TCreateLinQTreeAbsc : public TTool {
  SULKA_CLASS(TCreateLinQTreeAbsc, TTool)
 public:
  TCreateLinQTreeAbsc() = default;
  void DoIt() override;
};

class TAddLinesIntoLinesAbscEntity : public TProtocolTool {
  SULKA_CLASS(TAddLinesIntoLinesAbscEntity, TProtocolTool)
 public:
  TAddLinesIntoLinesAbscEntity() = default;
  TLinesAbscEntity* LinesAbsc = nullptr;
  TQTreeMavLinAbsc* QTreeAbsc = nullptr;
  double Tolerance = 0;
  bool CompareOnlyDifferentSource = false;
  TElement* RefContainer = nullptr;
  void DoIt() override;
};

class TDeleteZeroAbscInFirstLine : public TProtocolTool {
  SULKA_CLASS(TDeleteZeroAbscInFirstLine, TProtocolTool)
 public:
  TDeleteZeroAbscInFirstLine() = default;
  double SnapDistance = 0;
  void DoIt() override;
};

// The shared frame of the four joiners: progress and the candidate range.
class TJoinerTool : public TProtocolTool {
  SULKA_CLASS(TJoinerTool, TProtocolTool)
 public:
  TJoinerTool() = default;
  double SnapDistance = 0;
  bool OnlyEnds = false;
  bool SelfTest = false;

 protected:
  virtual const char* ProgressName() const { return ""; }
  virtual const char* Label() const { return ""; }
  // Starts progress for a long list; answers the list or nil.
  TLinesAbscEntity* Begin();
  void Step(int n);
  void Finish();
  // The first candidate for the new segment at I.
  int FirstCandidate(const TLinesAbscEntity& list, int i) const;

 private:
  bool progress_ = false;
  ThrottledPump pump_;
};

class TPoinPointJoiner : public TJoinerTool {
  SULKA_CLASS(TPoinPointJoiner, TJoinerTool)
 public:
  TPoinPointJoiner() = default;
  void DoIt() override;

 protected:
  const char* ProgressName() const override;
  const char* Label() const override;
};

class TNewPointOldAbscJoiner : public TJoinerTool {
  SULKA_CLASS(TNewPointOldAbscJoiner, TJoinerTool)
 public:
  TNewPointOldAbscJoiner() = default;
  bool DivideOldLine = false;
  void DoIt() override;

 protected:
  const char* ProgressName() const override;
  const char* Label() const override;
};

class TNewAbscOldPointJoiner : public TJoinerTool {
  SULKA_CLASS(TNewAbscOldPointJoiner, TJoinerTool)
 public:
  TNewAbscOldPointJoiner() = default;
  void DoIt() override;

 protected:
  const char* ProgressName() const override;
  const char* Label() const override;
};

class TAbscAbscJoiner : public TJoinerTool {
  SULKA_CLASS(TAbscAbscJoiner, TJoinerTool)
 public:
  TAbscAbscJoiner() = default;
  void DoIt() override;

 protected:
  const char* ProgressName() const override;
  const char* Label() const override;
};

// Runs the steps for one line; the output is its segment list.
class TLinComparator : public TProtocolTool {
  SULKA_CLASS(TLinComparator, TProtocolTool)
 public:
  TLinComparator() = default;
  TQTreeMavLin* QTree = nullptr;
  double SnapDistance = 0;
  bool OnlyEnds = false;
  bool SelfTest = false;
  bool CompareOnlyDifferentSource = false;
  TElement* RefContainer = nullptr;
  void DoIt() override;
};

class TJoinLines : public TTool {
  SULKA_CLASS(TJoinLines, TTool)
 public:
  TJoinLines() = default;

  double SnapDistance = 0;
  double MinLength = 0;
  bool OnlyEnds = false;
  bool SelfTest = false;
  bool CompareOnlyDifferentSource = false;
  double MaxOutputAbscLength = 0;
  double RoundKoef = 0;
  bool DivideOutputLines = false;
  bool PrepocitavatPopBodyLinii = false;
  bool UseProtocol = false;
  int32_t ProtocoledLine = 0;
  std::string GetProtocol() const { return protocol_; }
  // Creates or empties the file.
  void SetProtocol(const std::string& name);
  TEntity* GetFixedLines() const { return fixedLines_.get(); }
  void SetFixedLines(TEntity* e) { fixedLines_ = e; }

  // Lines that meet the others only end to end skip the full comparison,
  // which would leave them as they are. Off, every line is compared: the
  // tests hold the two ways against each other. Not a stored setting.
  bool QuickWay = true;

  void DoIt() override;
  void JoinLine(TPolyLineElement* line);

 private:
  class EndToEndIndex;
  // Whether the line only meets the lines joined before at its two ends,
  // exactly at theirs, and lies well away from them and from itself
  // everywhere else: joining would leave it and them as they are.
  bool MeetsOthersOnlyAtEnds(TPolyLineElement* line) const;
  std::string protocol_;
  ElementRef<TEntity> fixedLines_;
  TQTreeMavLin* tree_ = nullptr;
  // During a run: which lines met the others only end to end at its start.
  EndToEndIndex* quick_ = nullptr;
  // Lines replaced by their parts, freed together at the end of the run.
  std::vector<TPolyLineElement*> retired_;
};

// The number a line is reported by: the SpaceID of its registered feature,
// else the given fallback.
int32_t LineReportNumber(TPolyLineElement* line, int32_t fallback);
// The source register ("ObjectRegister") of the line's feature; nil when its
// feature names none.
TElement* SourceRegisterOf(TPolyLineElement* line);

void RegisterJoinLinesModule();

}  // namespace sulka
