#pragma once
// The digital cadastral map in the VGI text exchange format, and in the
// older text format of the same line structure, into the parcel model.
//
// The file is a sequence of records ("&V" header, "&L" line, "&T" text,
// "&A" attributes ...) and continuation lines ("P", "NL", "L" with a point).
// In VGI mode every "&A" record opens a parcel part whose area is assembled
// from the boundary lines that follow it (holes between two "NL" lines);
// the older format gives boundary lines and parcel-number texts, from which
// the areas and parcels are built as for a DGN drawing.
//
// The reader keeps its line machinery open to the registry reader above
// it: a line is started, points are added, and the line is closed into a
// container with the attributes the caller gives.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/elements/owned.h"
#include "exchange/readerdiagnostics.h"
#include "forestmodel/cadastre/dgnparcels.h"

namespace sulka {

class TPolyLineElement;
class TPolyLineAreaElement;
class Tgis_Katastr;
class Tgis_Parcela;
class Tgis_ParcelaCast;
class Tgis_SkupinaParcel;
class TAreaElement;

class TCreateParcelModelFromDKM : public TCreateParcelModelFromDGN {
  SULKA_CLASS(TCreateParcelModelFromDKM, TCreateParcelModelFromDGN)
 public:
  TCreateParcelModelFromDKM();

  // Read as VGI; set from the ".VGI" extension when false at the start.
  bool VGI = false;
  // A second file read after FileName into the same model.
  std::string FileName1;
  // Points are relative to the offsets of the header record.
  bool RCoord = false;
  // VGI: the parcel parts the model held before the run that the run read
  // again (set during the run).
  int32_t TXAgain = 0;

  // --- the steps ---
  // After the file or files have been read.
  virtual void AfterRead() {}
  // One line of the file.
  virtual void ProcessLine(std::string_view line);
  void PrepareDrawing() override {}
  void CreateAreas() override;
  void CreateParcels() override;
  void CheckFile() override;
  void LoadFile() override;

  // Damaged lines of the reader's life (tests and callers).
  const ReaderDiagnostics& Diagnostics() const { return diagnostics_; }
  // The line of the file being read, from 1.
  int64_t LineNumber() const { return lineNumber_; }

 protected:
  void Destroying() override;

  // Reads one file through ProcessLine; throws with a Czech text when the
  // file cannot be read.
  virtual void ReadFile(const std::string& path);
  // Lets pending window messages run and moves the progress at most every
  // step bytes; false when the tool was freed meanwhile.
  bool ReadProgress(uint64_t position);
  // --- the line machinery ---
  void StartLine();
  bool LineOpen() const { return lineOpen_; }
  // A vertex in model coordinates on the open line.
  void AddVertex(double x, double y);
  // The open line into LIN_PAR by its kind (219: parcel boundary, else
  // cadastral boundary); in VGI mode also into the open area or hole.
  // Both answer the feature that stands for the line (nil for none).
  TElement* CloseLine();
  // The open line into the target with the given attributes.
  TElement* CloseLineInto(TEntity* target, int32_t group, int32_t colour, int32_t symbol);
  // With it set, a line with the vertices of one the target held before the
  // run (in either direction) is not added again: the one there takes the
  // run's attributes and stands for it, so that a cadastre read twice keeps
  // its lines once. Only for readers whose lines stay where they were read
  // (no sheet transformation moves the run's lines afterwards).
  bool mergeEqualLines_ = false;
  // The boxes of the run's parts, their holes, their parcels and ARE_PAR
  // from their lines after the sheet transformation.
  void FitRunPartsToTheirLines();
  int32_t accuracy_ = 0;
  int32_t kind_ = 219;

  // The open line and area go with what the run made.
  void UndoRun() override;

  ReaderDiagnostics diagnostics_;
  uint64_t reported_ = 0, step_ = 1;
  std::string currentFile_;
  int64_t lineNumber_ = 0;

 private:
  // The point of a record: two numbers, relative when RCoord, negated.
  bool ReadPoint(const std::vector<std::string_view>& tokens, size_t& at, double& x, double& y);
  void ReadPointAttributes(const std::vector<std::string_view>& tokens, size_t at);
  void Record(char name, const std::vector<std::string_view>& tokens);
  void Header(const std::vector<std::string_view>& tokens);
  void LineRecord(const std::vector<std::string_view>& tokens);
  void TextRecord(const std::vector<std::string_view>& tokens);
  void AttributeRecord(const std::vector<std::string_view>& tokens);
  void ToggleHoles();
  bool HoldsBoundaryLines() const;
  // The line the target held before the run with the vertices of this one.
  TElement* EqualLineBefore(TEntity* target, const TPolyLineElement& line);
  // A VGI map read again: the run's lines and parts that the model held
  // before, where they lie after the sheet transformation, give way to the
  // ones there, which take the run's attributes.
  void MergeWithEarlierReads();
  // Per target, its lines before the run by their vertices.
  std::unordered_map<const TEntity*, std::unordered_map<std::string, ElementRef<TElement>>> linesBefore_;

  int32_t objectCode_ = 0;
  std::string objectType_;
  Owned<TPolyLineElement> line_;
  bool lineOpen_ = false;
  double offset1_ = 0, offset2_ = 0;
  ElementRef<TPolyLineAreaElement> area_;
  bool collecting_ = false;
  bool holeMode_ = false;
  ElementRef<TPolyLineAreaElement> hole_;
  std::vector<std::string_view> tokens_;
};

// The vertices of an area's ring and of its holes, in one order, so that
// the same area built again from the same lines compares equal whichever
// vertex its rings start at.
std::vector<std::pair<double, double>> AreaVertices(TAreaElement* area);

// The tokens of a line: separated by blanks, tabs and NUL characters.
void SplitVgiTokens(std::string_view line, std::vector<std::string_view>& tokens);

void RegisterCadastreDkmModule();

}  // namespace sulka
