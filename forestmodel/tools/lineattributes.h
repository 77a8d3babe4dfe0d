#pragma once
// Carrying the attributes of one line layer over to the lines of another
// that lie at the same place, after a line layer was rebuilt or replaced:
// each target line takes, through a transfer model of name = value items,
// the properties of the source line found at its reference point.

#include <cstdint>

#include "core/tools/tool.h"

namespace sulka {

class TStringListElement;

class TTransferLineAttributes : public TTool {
  SULKA_CLASS(TTransferLineAttributes, TTool)
 public:
  TTransferLineAttributes() = default;

  // --- published ---
  TEntity* GetSourceLevel() const { return source_.get(); }
  void SetSourceLevel(TEntity* e) { source_ = e; }
  TEntity* GetTargetLevel() const { return target_.get(); }
  void SetTargetLevel(TEntity* e) { target_ = e; }
  double Tolerance = 0;
  // Created empty on first read, a child of the tool: source property
  // name = target property name.
  TStringListElement* GetTransferModel();
  bool SilentMode = false;

  // What the last run did: target lines that took attributes, target lines
  // with no source line at their reference point, elements of the target
  // that are no features, and items whose target property took no value.
  int32_t Transferred() const { return transferred_; }
  int32_t NotFound() const { return notFound_; }
  int32_t NotFeatures() const { return notFeatures_; }
  int32_t FailedItems() const { return failedItems_; }

  void DoIt() override;

 private:
  void Run();

  ElementRef<TEntity> source_;
  ElementRef<TEntity> target_;
  int32_t transferred_ = 0;
  int32_t notFound_ = 0;
  int32_t notFeatures_ = 0;
  int32_t failedItems_ = 0;
};

void RegisterLineAttributesModule();

}  // namespace sulka
