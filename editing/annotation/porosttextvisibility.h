#pragma once
// One visible label per stand: a stand made of several stand groups gets one
// label per geometry in the stand-group label layer; where every one of them
// is a visible linked label, only the first stays visible. Stands where that
// is not so are listed as touched and left as they are.

#include <string>

#include "core/elements/element.h"
#include "core/tools/tool.h"

namespace sulka {

class TGeometryAnnotationCollection;
class TGeometryElementCollection;

class TSetPorostTextVisibility : public TTool {
  SULKA_CLASS(TSetPorostTextVisibility, TTool)
 public:
  TSetPorostTextVisibility() = default;

  // The label layer; the same as Input.
  TGeometryAnnotationCollection* GetGACollection() const;
  void SetGACollection(TGeometryAnnotationCollection* layer);
  // Names of the result and of its two lists; empty gives the defaults.
  std::string OutputText;
  std::string SolvedText;
  std::string TouchedText;
  // The process name of the progress.
  std::string Comment;

  void DoIt() override;

  // The lists of the last run; nil before one or after a wrong layer.
  TGeometryElementCollection* Solved() const { return solved_.get(); }
  TGeometryElementCollection* Touched() const { return touched_.get(); }
  // Every stand the last run examined.
  TEntity* Done() const { return done_.get(); }

 private:
  ElementRef<TGeometryElementCollection> solved_;
  ElementRef<TGeometryElementCollection> touched_;
  ElementRef<TEntity> done_;
};

void RegisterPorostTextVisibilityModule();

}  // namespace sulka
