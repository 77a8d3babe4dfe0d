#pragma once
// Building a model from the layers of a data set: the data set's layer list
// becomes a model script (render's model-script creator), the script is read
// into layers (render's model builder), the layers are named by what they
// hold ("ARE", "LIN", "PNT", "TXT"), and every feature is handed to a target
// container, its attributes renamed or copied on the way as a transfer model
// says. The forest and parcel builders keep the reading and naming and
// replace the transfer.
//
// A transfer model's values come from outside data, so it writes only where
// a plain value belongs: a published property of a plain kind (text, number,
// Boolean) or the feature's attribute bag. Object references, write-only
// properties (commands) and names nothing can hold are refused and reported
// once per run with their count.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/elements/valueelements.h"
#include "core/tools/tool.h"

namespace sulka {

class TEntity;
class TGeometryElementCollection;
class TModelScript;
class TRectEntity;
struct PropInfo;

// Whether a transfer may write a value into the published property: plain
// kinds that can be read and written back.
bool IsTransferWritable(const PropInfo& p);

// A feature as the log's examples name it: its number in the source and its
// kind, or where it lies.
std::string FeatureLabel(const TElement* e);

// What a run of a builder could not do, gathered per run and reported once:
// each kind of trouble with its count and the first few examples.
class BuildLog {
 public:
  static constexpr size_t kExamples = 5;
  // A note (not a fault: features meant for another builder) goes to the
  // protocol instead of the user's reports.
  void Add(const std::string& what, const std::string& example, bool note = false);
  bool Empty() const { return entries_.empty(); }
  size_t Count(const std::string& what) const;
  // One line a kind of trouble, prefixed: a report, or a protocol text
  // from the sender for notes; the log is emptied.
  void Flush(std::string_view prefix, TElement* sender);

 private:
  struct Entry {
    size_t count = 0;
    std::vector<std::string> examples;
    bool note = false;
  };
  std::vector<std::string> order_;
  std::map<std::string, Entry> entries_;
};

class TCreateModelFromLayer : public TTool {
  SULKA_CLASS(TCreateModelFromLayer, TTool)
 public:
  TCreateModelFromLayer() = default;

  // Features handled between two progress steps and window-message runs.
  static constexpr int kProgressStep = 50;

  std::string Comment;
  std::string Directory;
  TStringListElement* GetDataModel() const { return dataModel_.get(); }
  void SetDataModel(TStringListElement* list) { dataModel_ = list; }
  TEntity* GetLinesLayer() const { return linesLayer_.get(); }
  void SetLinesLayer(TEntity* e) { linesLayer_ = e; }
  TEntity* GetAreasLayer() const { return areasLayer_.get(); }
  void SetAreasLayer(TEntity* e) { areasLayer_ = e; }
  TEntity* GetPointsLayer() const { return pointsLayer_.get(); }
  void SetPointsLayer(TEntity* e) { pointsLayer_ = e; }
  TEntity* GetTextsLayer() const { return textsLayer_.get(); }
  void SetTextsLayer(TEntity* e) { textsLayer_ = e; }

  // Created (and made children of the tool) on first read.
  TStringListElement* GetTransferModel();
  TStringListElement* GetLineTransferModel();
  TStringListElement* GetAreaTransferModel();
  TStringListElement* GetPointTransferModel();
  // True while the list does not exist or has no item; never creates it.
  bool GetNoTransferModel() const { return IsEmptyList(transfer_.get()); }
  bool GetNoLineTransferModel() const { return IsEmptyList(lineTransfer_.get()); }
  bool GetNoAreaTransferModel() const { return IsEmptyList(areaTransfer_.get()); }
  bool GetNoPointTransferModel() const { return IsEmptyList(pointTransfer_.get()); }

  bool FreeRegisterIfPossible = false;
  double FilterMinX = 0, FilterMinY = 0, FilterMaxX = 0, FilterMaxY = 0;
  bool UseRectFilter = false;

  // The output of the model-script creator and the layers read; children of
  // the tool, a new one frees the one held before.
  TModelScript* GetModelScript() const;
  void SetModelScript(TModelScript* script);
  TRectEntity* GetLayerModel() const;
  void SetLayerModel(TRectEntity* model);

  // Reads, names the layers, transfers; the progress it starts is ended
  // however the run ends, and what the run could not do is reported once.
  void DoIt() override;
  virtual void LoadDataModel();
  virtual void BuildLayers();
  virtual void TransferToModel();

  // The feature collection of the layer of that name: the layer must be a
  // non-empty entity whose first element is of the class; nil otherwise.
  TGeometryElementCollection* LayerCollection(std::string_view name, const ElementClass& cls) const;

 protected:
  void Destroying() override;

  // Hands the collection's features to the target, applying the model's
  // items to each (the base transfer).
  void TransferFeatures(TGeometryElementCollection* source, TEntity* target, TStringListElement* model);
  // The items of the base transfer, in list order, on one feature.
  void ApplyBaseItems(TElement* feature, TStringListElement* model);
  // Appends to a target: a rectangle entity extends its box first.
  static void AddToTarget(TEntity* target, TElement* e);
  // Every kProgressStep-th index sets the position and lets window
  // messages run.
  void Step(int index);
  // The maximum becomes the last index of a loop of more than kProgressStep.
  void LoopMaximum(int count);
  // Comment, then the text: a message the user reads (a box, or the run's
  // gathered reports).
  void Tell(std::string_view text);

  // Writes the text under the name on the target, where a transfer may:
  // a plain published property, else the attribute bag (made when missing)
  // of a feature with one; anything else is refused into the log, the
  // example naming the source (the target when empty).
  bool WriteTransferred(TElement* target, std::string_view name, std::string_view text,
                        const std::string& example = {});
  // The text under the name in the feature's attribute bag (made when
  // missing); false for an element that has no bag.
  bool WriteToBag(TElement* target, std::string_view name, std::string_view text);

  // The name of item i of a transfer model; empty for an item without one
  // (an element without a name answers its class name).
  static std::string ItemName(const TStringListElement* list, int i);
  // Whether some layer holds a collection with features.
  bool HasFeatures() const;

  // The line step the forest-map builders share: the lines of the "LIN"
  // layer go to LinesLayer, each renamed on the way by the line transfer
  // model (every item a plain renaming on the line itself), the progress
  // position is set to 0 at the end. False, with nothing done, when there
  // is no usable "LIN" layer; without LinesLayer the user is told and the
  // answer is true.
  bool HandOnLines();
  // For each item of the transfer model in order: the target's property
  // named by the value takes the text of the source's property named by
  // the item name, through the guarded write.
  void PlainTransfer(TElement* source, TElement* target, const std::string& example);

  BuildLog& Log() { return log_; }
  // Reports the log when the step that holds it ends, however it ends.
  struct LogFlush {
    TCreateModelFromLayer* tool;
    ~LogFlush() { tool->log_.Flush(tool->Comment, tool); }
  };

 private:
  static bool IsEmptyList(const TStringListElement* list);
  TStringListElement* TransferList(ElementRef<TStringListElement>& field, const char* name);
  void FreeSourceRegister();

  ElementRef<TStringListElement> dataModel_;
  ElementRef<TEntity> linesLayer_, areasLayer_, pointsLayer_, textsLayer_;
  ElementRef<TStringListElement> transfer_, lineTransfer_, areaTransfer_, pointTransfer_;
  ElementRef<TModelScript> modelScript_;
  ElementRef<TRectEntity> layerModel_;
  BuildLog log_;
};

void RegisterModelFromLayerModule();

}  // namespace sulka
