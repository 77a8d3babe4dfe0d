#pragma once
// Repairs of what the checks found: a line too short to keep collapsed by
// moving one of its end nodes onto the other, vertices crowded closer than
// a tolerance thinned, zero-length lines deleted, and features whose kind
// code does not match their colour and symbol given the kind that does.
// Scripts run them on one marker or one line at a time, or over a layer of
// markers. A repair that cannot change geometry safely refuses, with a
// report of the report channel where the repair is asked to tell.

#include <cstdint>

#include "core/tools/tool.h"

namespace sulka {

class TGeometryElementCollection;
class TMavelDruhCollection;
class TNode;
class TNodeBranch;
class TPolyLineCollection;
class TPolyLineElement;

// The common base of the repairs.
class TSolveErrors : public TTool {
  SULKA_CLASS(TSolveErrors, TTool)
 public:
  TSolveErrors() = default;
};

// Collapses a short line (the input, a line geometry): one end node moves
// onto the other, taking every line ending there along. Lines of the base
// layer hold their nodes unless BaseAdmin, lines the LineTestTool refuses
// always hold theirs; with Test only the decision is made (the names of
// the two nodes in "Nodes": "1" free, "0" holds a base line, "3" holds a
// blocking line, "2" moves).
class TSolveShortLine : public TSolveErrors {
  SULKA_CLASS(TSolveShortLine, TSolveErrors)
 public:
  TSolveShortLine() = default;

  TEntity* GetBaseLines() const { return baseLines_.get(); }
  void SetBaseLines(TEntity* e) { baseLines_ = e; }
  TEntity* GetLines() const { return lines_.get(); }
  void SetLines(TEntity* e) { lines_ = e; }
  bool Test = false;
  bool BaseAdmin = false;
  // Held as a child; another one frees the one held before.
  TBooleanTool* GetLineTestTool() const { return lineTestTool_.get(); }
  void SetLineTestTool(TBooleanTool* tool);
  bool TestAll = false;
  bool Swap = false;

  // The working collections, made as children on first use.
  TPolyLineCollection* GetBaseLin();
  TPolyLineCollection* GetTestLin();
  TPolyLineCollection* GetLin();
  TPolyLineCollection* GetGeomLines();
  TGeometryElementCollection* GetNodes();

  void DoIt() override;

 private:
  template <class T> T* Working(ElementRef<T>& slot, const char* name);
  void ClearWorking();
  void Collect(TPolyLineElement* shortLine);
  // Whether the test tool lets the line take part as a plain line.
  bool Passes(TPolyLineElement* line);
  // "1", "0" or "3" by the lines at the node; the base lines counted.
  void Classify(TNode* node, TNodeBranch* shortBranch, int& baseCount);
  // The moving node, nil when none may move.
  TNode* Choose(TNode* start, TNodeBranch* startBranch, int i, TNode* end, TNodeBranch* endBranch, int j);
  // Moves the lines' ends at the moving node onto the fixed node and
  // cleans the lines; the short line's branch at the fixed node goes.
  void Apply(TNode* moving, TNode* fixed, TNodeBranch* fixedBranch);
  // The nodes keep the lines among their owners; they let go of them once
  // the run is over, so that no other tool takes them for its own nodes.
  void ReleaseLines();

  ElementRef<TEntity> baseLines_, lines_;
  ElementRef<TBooleanTool> lineTestTool_;
  ElementRef<TPolyLineCollection> baseLin_, testLin_, lin_, geomLines_;
  ElementRef<TGeometryElementCollection> nodes_;
};

// Thins the vertices of a line (the input) that lie within Tolerance of
// the next one; the end vertices stay.
class TSolveCriticalLinePointDistances : public TSolveErrors {
  SULKA_CLASS(TSolveCriticalLinePointDistances, TSolveErrors)
 public:
  TSolveCriticalLinePointDistances() = default;

  double Tolerance = 0;
  TEntity* GetRefLines() const { return refLines_.get(); }
  void SetRefLines(TEntity* e) { refLines_ = e; }
  bool KillErrorElements = false;
  bool ShowMessages = false;

  void DoIt() override;

 private:
  ElementRef<TEntity> refLines_;
};

// Deletes a line of no length (the input: a marker on it, or the line).
class TSolveZeroLine : public TSolveErrors {
  SULKA_CLASS(TSolveZeroLine, TSolveErrors)
 public:
  TSolveZeroLine() = default;

  bool KillErrorElements = false;
  bool ShowMessages = false;

  void DoIt() override;
};

// Gives each feature of Layer marked in the input (a layer of markers) the
// kind of Druhy whose colour and symbol are the feature's; a marker whose
// feature is repaired is freed.
class TSolveDruhBarvaZnacka : public TSolveErrors {
  SULKA_CLASS(TSolveDruhBarvaZnacka, TSolveErrors)
 public:
  TSolveDruhBarvaZnacka() = default;

  TMavelDruhCollection* GetDruhy() const;
  void SetDruhy(TMavelDruhCollection* kinds);
  TEntity* GetLayer() const { return layer_.get(); }
  void SetLayer(TEntity* e) { layer_ = e; }
  bool ByDruh = false;
  bool KillErrorElements = false;

  // What the last run did.
  int32_t Repaired = 0;
  int32_t Unrepairable = 0;

  void DoIt() override;

 private:
  bool Repair(TElement* marker);
  ElementRef<TMavelDruhCollection> druhy_;
  ElementRef<TEntity> layer_;
};

void RegisterSolveErrorsModule();

}  // namespace sulka
