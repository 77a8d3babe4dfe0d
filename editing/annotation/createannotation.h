#pragma once
// Building and keeping up to date an annotation layer over a layer of map
// features: every geometry (every part of a multi-area) of every feature
// of the configured class gets a label centred on its label point, labels
// follow geometries that were replaced at the same place, labels whose
// features are gone are dropped, and every label's box and leaders are
// made again from the font. A label the user moved stays where it is.

#include <cstdint>
#include <string>

#include "editing/annotation/bgiftool.h"

namespace sulka {

class TAnnotationLostAnchor;
class TElement;
class TEntity;
class TGeometry;
class TGeometryAnnotationCollection;
class TGeometryElement;
class TGeometryElementCollection;
class TGeometryTextAnnotation;
class TQuickEntity;

class TCreateTextAnnotation : public TBGIFTool {
  SULKA_CLASS(TCreateTextAnnotation, TBGIFTool)
 public:
  TCreateTextAnnotation() = default;

  // Copied to the output layer on every run.
  std::string ElementClassName;
  std::string PropertyName;
  std::string AltPropertyName;
  int32_t Style = 0;
  bool NoGeometry = false;
  bool ByText = false;
  // The style kind a label keeps when re-sized; every other is reset to 0.
  int32_t AltStyle = 0;
  // The kinds of labels whose text starts with a number of at least
  // CHeckValue, when CheckStyle1 is set.
  int32_t Style1 = 0;
  int32_t AltStyle1 = 0;
  bool CheckStyle1 = false;
  int32_t CHeckValue = 0;
  // The gap between a linked label and its master.
  double LinkDistance = 0;

  // Another annotation layer whose labels get a linked label from this run;
  // anything else leaves link mode off.
  TGeometryElementCollection* GetLinkToCollection() const { return linkTo_.get(); }
  void SetLinkToCollection(TGeometryElementCollection* layer) { linkTo_ = layer; }

  void DoIt() override;
  // A run that got as far as its layer changed it (labels made, moved or
  // freed, the layer's settings copied).
  bool ChangedData() const override { return labelled_; }

  // Style, position of a linked label, box and reference point from the
  // font. A label that is not linked keeps its reference point.
  void ResizeAnnotation(TGeometryTextAnnotation* label);
  // Makes, keeps or frees the leader of every anchor of the label.
  void UpdateLeaders(TGeometryTextAnnotation* label);

 protected:
  // New labels are made invisible (the conversion from block texts makes
  // the labels it matched visible itself).
  void SetInvisibleNewLabels(bool on) { invisibleNew_ = on; }
  bool GetInvisibleNewLabels() const { return invisibleNew_; }
  bool GetLinkMode() const { return linkMode_; }
  void Destroying() override;

 private:
  bool labelled_ = false;
  TGeometryAnnotationCollection* Layer() const;
  TQuickEntity* Scratch();
  // What a run works on, by handle: the window's messages may free any of
  // them between two steps.
  struct RunHold {
    int32_t self = 0;
    int32_t layer = 0;
    int32_t input = 0;
  };
  // Every 50th element moves the bar and lets the window breathe. False when
  // meanwhile the tool, its layer or its input went: the pass ends without
  // touching them (nor the tool, when it is gone).
  bool Step(int32_t index, const RunHold& hold);
  static bool Holds(const TCreateTextAnnotation* tool, const RunHold& hold);
  bool DetachForeignAnchors(const RunHold& hold);
  bool ReanchorLostAnchors(const RunHold& hold);
  bool LabelFeatures(const RunHold& hold);
  void LabelAnchor(TElement* anchor, TGeometryElement* feature, TGeometry* geometry);
  bool CheckLabels(const RunHold& hold);
  // The number test: the label's style becomes the given kind when its
  // text starts with a number of at least CHeckValue.
  void NumberTest(TGeometryTextAnnotation* label, int32_t kind);
  // The font text set from the label and measured; its box is the text's.
  void Measure(TGeometryTextAnnotation* label);
  // The text annotation of LinkToCollection the label (or anchor) hangs
  // under, found upwards through the owners; nil outside link mode.
  TGeometryTextAnnotation* MasterOf(TElement* e) const;

  ElementRef<TGeometryElementCollection> linkTo_;
  ElementRef<TQuickEntity> scratch_;
  // The lost anchors a run works through; emptied as it takes them, so
  // that it never points at an anchor freed since.
  ElementRef<TQuickEntity> lost_;
  // The layer held from the last run.
  ElementRef<TGeometryAnnotationCollection> held_;
  bool linkMode_ = false;
  bool invisibleNew_ = false;
};

void RegisterCreateTextAnnotationModule();

}  // namespace sulka
