#pragma once
// Writing layers of block features into a block: lines numbered and linked
// at their nodes, areas numbered with their enclaves marked, points numbered
// by their place in the layer, each feature handed to the attribute export.
//
// A run writes the files of its own kind anew (lines; areas with the lines
// around them; points) and puts them in place together with the attribute
// tables only when it has finished, so a failure or a stop (a layer freed
// while pending messages ran) leaves the old block whole. Features no record
// can hold are listed in the run's report and left out.

#include <cstdint>
#include <functional>
#include <string>

#include "core/tools/tool.h"
#include "exchange/block/blockelements.h"
#include "exchange/block/blockwriter.h"
#include "exchange/export/exportelements.h"
#include "geometry/spatial/qtree.h"

namespace sulka {

// What a run's report lists besides the attribute export's own cases.
inline constexpr const char* kNotWritten = "Objekt nelze zapsat do bloku, vynechán";
inline constexpr const char* kAreaWithoutLines = "Plocha bez hraničních linií v bloku";

// Lines a tool holds: given to it, or gathered by it and then freed with
// it (the list only: the lines stay with whoever else holds them).
class GatheredLines {
 public:
  GatheredLines() = default;
  ~GatheredLines() { Drop(); }
  GatheredLines(const GatheredLines&) = delete;
  GatheredLines& operator=(const GatheredLines&) = delete;
  TElement* Get() const { return lines_.get(); }
  // Given lines, or (gathered) a list the holder frees; a gathered list held
  // before goes.
  void Set(TElement* lines, bool gathered = false);
  bool Gathered() const { return gathered_; }
  // Hands a gathered list over: it is no longer freed here.
  TElement* Release();
  void Drop();

 private:
  ElementRef<TElement> lines_;
  bool gathered_ = false;
};

// Numbers the block lines of the Input 1, 2, 3 ... in ID (other children
// are not counted; lines read from the block they go to keep their numbers,
// see BlockNumbering) and sets their four node links from the nodes at
// their ends, in the nodes' angle order.
class TPrepareExportLinesToMavel : public TTool {
  SULKA_CLASS(TPrepareExportLinesToMavel, TTool)
 public:
  TPrepareExportLinesToMavel() = default;
  bool GetNoLinks() const { return noLinks_; }
  void SetNoLinks(bool on) { noLinks_ = on; }
  // The block folder the lines are numbered for; none by default.
  void SetBlock(const std::string& folder) { block_ = folder; }
  // Numbers lines of the last run share in that block.
  const std::vector<int32_t>& SharedNumbers() const { return shared_; }
  void DoIt() override;

 private:
  bool noLinks_ = false;
  std::string block_;
  std::vector<int32_t> shared_;
};

class TExportLinesToMavel : public TExportMavelElements {
  SULKA_CLASS(TExportLinesToMavel, TExportMavelElements)
 public:
  TExportLinesToMavel() = default;
  bool GetNoLinks() const { return noLinks_; }
  void SetNoLinks(bool on) { noLinks_ = on; }
  void DoIt() override;
  // Whether the last run put its block files in place.
  bool Succeeded() const { return succeeded_; }

 private:
  bool noLinks_ = false;
  bool succeeded_ = false;
};

// Numbers the block areas of the Input that are no holes (Cislo and ID) and
// gives the areas in their holes the number of the area around (PaterNo).
class TPrepareExportAreasToMavel : public TTool {
  SULKA_CLASS(TPrepareExportAreasToMavel, TTool)
 public:
  TPrepareExportAreasToMavel() = default;
  // Read while unset: the block lines around the Input's areas, taken from
  // the lines holding their member lines (owned by the tool then).
  TElement* GetLines();
  void SetLines(TElement* lines) { lines_.Set(lines); }
  // Whether Lines was made by the tool (and is freed with it).
  bool LinesMade() const { return lines_.Gathered(); }
  // Hands the made lines over: the tool no longer frees them.
  TElement* ReleaseLines() { return lines_.Release(); }
  int32_t Druh = 0;
  int32_t GetCounter() const { return counter_; }
  // The block folder the areas are numbered for (as the lines are); none
  // by default.
  void SetBlock(const std::string& folder) { block_ = folder; }
  const std::vector<int32_t>& SharedNumbers() const { return numbering_.Shared(); }
  void DoIt() override;

 protected:
  void Destroying() override;

 private:
  void NumberArea(TMavelAreaElement* area);
  GatheredLines lines_;
  int32_t counter_ = 0;
  std::string block_;
  BlockNumbering numbering_;
};

class TExportAreasToMavel : public TExportMavelElements {
  SULKA_CLASS(TExportAreasToMavel, TExportMavelElements)
 public:
  TExportAreasToMavel() = default;
  TElement* GetLines() const { return lines_.get(); }
  void SetLines(TElement* lines) { lines_ = lines; }
  int16_t DruhLinii = 0;
  bool DBFLinii = false;
  int16_t DruhPloch = 0;
  std::string AreaExportComment;
  std::string LinesExportComment;

  void DoIt() override;
  virtual void ExportLines();
  virtual void ExportAreas();
  // The ID of the Input's block area holding the line on that side (1: the
  // line's left, 0: its right), -1 when none does.
  int32_t AreaNumberOnSide(const TMavelLineElement* line, int bit) const;
  bool Succeeded() const { return succeeded_; }

 protected:
  // The writer of the running export (nil outside DoIt).
  BlockWriter* Writer() const { return writer_; }

 private:
  // Stops the run (throws) once a layer of it was freed or changed while
  // pending messages ran.
  void Checked() const;
  ElementRef<TElement> lines_;
  BlockWriter* writer_ = nullptr;
  std::function<void()> check_;
  bool succeeded_ = false;
};

// Area export whose attribute rows come from the block areas of AreaQTree
// lying under each exported feature's reference point, translated by the
// kind's "P####.TDS" table.
class TExportAreasToMavelPropsFromAreaQTree : public TExportAreasToMavel {
  SULKA_CLASS(TExportAreasToMavelPropsFromAreaQTree, TExportAreasToMavel)
 public:
  TExportAreasToMavelPropsFromAreaQTree() = default;
  TRectEntityQTree* GetAreaQTree() const { return areaQTree_.get(); }
  void SetAreaQTree(TRectEntityQTree* tree) { areaQTree_ = tree; }
  void ExportObject(TElement* element) override;
  void CollectAreaProps(int32_t kind, TMavelAreaElement* area);
  // The translation table in use (a child of the tool), nil before one was
  // loaded.
  TMovedItemContainer* GetTranslation() const { return translation_.get(); }

 private:
  ElementRef<TRectEntityQTree> areaQTree_;
  ElementRef<TMovedItemContainer> translation_;
};

class TExportPointsToMavel : public TExportMavelElements {
  SULKA_CLASS(TExportPointsToMavel, TExportMavelElements)
 public:
  TExportPointsToMavel() = default;
  void DoIt() override;
  virtual void ExportPoints();
  bool Succeeded() const { return succeeded_; }

 private:
  bool succeeded_ = false;
};

// Gathers block lines into Lines (a new line collection, owned by the tool,
// when read unset).
class TExtractAnyLines : public TTool {
  SULKA_CLASS(TExtractAnyLines, TTool)
 public:
  TExtractAnyLines() = default;
  TElement* GetLines();
  void SetLines(TElement* lines);
  // Adds the line unless Lines holds it already.
  virtual void AddLine(TElement* line);
  // Hands Lines over: the tool no longer frees them.
  TElement* ReleaseLines() { return lines_.Release(); }
  // Works on the other tool's Lines, as that tool does.
  void ShareLines(TExtractAnyLines& other);

 protected:
  void Destroying() override;
  // The block line holding the member line: one of Lines; or, when Lines
  // were not given (the tool made them), the one holding it wherever it
  // lies.
  TMavelLineElement* HolderOf(TPolyLineElement* member);

 private:
  GatheredLines lines_;
  bool anyHolder_ = false;
};

class TExtractAnyLinesForArea : public TExtractAnyLines {
  SULKA_CLASS(TExtractAnyLinesForArea, TExtractAnyLines)
 public:
  TExtractAnyLinesForArea() = default;
};

// The block lines of Lines around one block area (its Input).
class TExtractBoundaryLinesForArea : public TExtractAnyLinesForArea {
  SULKA_CLASS(TExtractBoundaryLinesForArea, TExtractAnyLinesForArea)
 public:
  TExtractBoundaryLinesForArea() = default;
  void DoIt() override;
};

// The block lines of Lines around every block area of the Input.
class TExtractLinesForAreas : public TExtractAnyLines {
  SULKA_CLASS(TExtractLinesForAreas, TExtractAnyLines)
 public:
  TExtractLinesForAreas() = default;
  void DoIt() override;
  virtual void ExtractForArea(TElement* area);
};

}  // namespace sulka
