#pragma once
// The line work of an ASCII DXF drawing into a container of block-format
// line features. Lines, polylines (the old POLYLINE with its VERTEX records
// and the LWPOLYLINE of the drawings written since R14, bulges included),
// arcs and circles become polylines of short chords; block definitions are
// read and their line work is copied, scaled, rotated and moved wherever an
// INSERT places the block. The layer and line-type tables go to the protocol
// window only; other entities are skipped.
//
// Features (Znacka 0): LINE Druh 1 Barva 13; POLYLINE and LWPOLYLINE 1/11;
// ARC 2/9; CIRCLE 3/8; INSERT 5/11. Coordinates are taken as they stand;
// entities drawn in an object coordinate system (an extrusion other than
// 0, 0, 1, as mirrored drawings have) are carried into world coordinates.
//
// The file is trusted in nothing: a binary DXF is refused, numbers that are
// no finite values and arcs that cannot be stepped are skipped and counted,
// the features INSERTs make (nested blocks multiply) are capped, a file
// that ends inside an entity or block ends the reading; the run ends with
// one report naming the file and the first damaged lines.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/elements/owned.h"
#include "core/tools/tool.h"
#include "exchange/readerdiagnostics.h"
#include "geometry/coordinate.h"

namespace sulka {

class TEntity;
class TOwnerEntity;
class TRectEntity;
class TMavelLineElement;

class TDxfImport : public TTool {
  SULKA_CLASS(TDxfImport, TTool)
 public:
  TDxfImport() = default;

  // Chords of an arc deviate from it by at most this many drawing units,
  // and turn by at most a twentieth of a half circle.
  static constexpr double kArcDeviation = 0.005;
  // An arc of a huge radius gets at most this many chords.
  static constexpr int kMaxArcChords = 20000;
  // The features INSERTs may make in one run, and their vertices.
  static constexpr int64_t kMaxInsertFeatures = 1'000'000;
  static constexpr int64_t kMaxInsertVertices = 50'000'000;
  // The cap of this tool (tests lower it).
  int64_t MaxInsertFeatures = kMaxInsertFeatures;

  std::string FileName;
  TElement* GetLines() const { return lines_.get(); }
  void SetLines(TElement* e) { lines_ = e; }

  void DoIt() override;
  // The last run put line features into Lines.
  bool ChangedData() const override { return addedLines_; }

  // The owned containers, made on first use.
  TOwnerEntity* Blocks();
  TOwnerEntity* Entities();

  // Damaged records of the tool's life (tests and callers).
  const ReaderDiagnostics& Diagnostics() const { return diagnostics_; }
  // The protocol lines of the last run, as they went to the window.
  const std::vector<std::string>& Protocol() const { return protocol_; }
  // Whether the last run's INSERTs reached the cap.
  bool InsertsCapped() const { return insertsCapped_; }

  // Vertices of an arc by the chord rule, centre (cx, cy), radius r, angles
  // in radians: the start angle, an end of exactly 0 counting as a whole
  // turn, an end below the start running across 0. Empty when the radius is
  // not a positive finite number.
  static void ArcVertices(double cx, double cy, double r, double start, double end, std::vector<TPointRec>& out);

 protected:
  void Destroying() override;

 private:
  struct Pair {
    int code = -1;
    std::string value;
  };
  struct Ocs;
  struct Vertex {
    double x = 0, y = 0, bulge = 0;
  };
  // The feature of a polyline's vertices: bulged sides as arcs, closed by
  // bit 1 of the flags, carried from the object coordinate system.
  void PolylineFeature(const std::vector<Vertex>& vertices, int flags, Ocs& ocs, double elevation);
  // The next pair, or the one put back; false at the end of the file.
  bool Next();
  void PutBack() { again_ = true; }
  bool ReadLine(std::string& line);
  void Say(const std::string& text);
  void Damaged(const std::string& what);
  double Number() ;
  void Section();
  void Tables();
  void BlocksSection();
  void EntitiesSection();
  // One entity at the current group-0 pair, read up to the next group-0
  // pair, which is left to be handled next.
  void Entity();
  void Catalogue(const std::string& name);
  void Line();
  void Polyline();
  void LwPolyline();
  void Arc(bool circle);
  void Insert();
  void SkipEntity();
  // The entity's pairs up to the next group-0 pair (left for the next
  // entity), each handed to take; false when the file ended first.
  template <class Take> bool Fields(Take&& take);
  // A new feature in the target container with the vertices.
  TMavelLineElement* Feature(int16_t druh, int16_t barva, const std::vector<TPointRec>& points);
  // The chords of a bulged segment between a and b appended (b itself not).
  void Bulge(const TPointRec& a, const TPointRec& b, double bulge, std::vector<TPointRec>& out);

  ElementRef<TElement> lines_;
  ElementRef<TOwnerEntity> blocks_;
  ElementRef<TOwnerEntity> entities_;
  ReaderDiagnostics diagnostics_{this};
  std::vector<std::string> protocol_;

  // --- state of a run ---
  std::FILE* file_ = nullptr;
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0, at_ = 0;
  Pair pair_;
  bool eof_ = false;
  bool again_ = false;
  // The closing (0, EOF) pair was read: a file without it was cut short.
  bool endSeen_ = false;
  int64_t lineNumber_ = 0;
  uint64_t bytes_ = 0, size_ = 0, step_ = 1, reported_ = 0;
  TEntity* target_ = nullptr;
  std::unordered_set<std::string> catalogued_;
  std::unordered_map<std::string, TRectEntity*> finished_;  // upper-case name
  std::vector<ElementRef<TElement>> made_;
  bool addedLines_ = false;
  int64_t insertFeatures_ = 0, insertVertices_ = 0;
  bool insertsCapped_ = false;
  std::string line_;
};

void RegisterDxfImportModule();

}  // namespace sulka
