#pragma once
// Model scripts: which data sources make up a map model. A model script is
// an ordered list of layer scripts, each a layer kind (its Name), a path
// pattern and name=value options. Expanding resolves each pattern against a
// data folder into concrete "PATH" children (wildcards, and a leading "+"
// for a search through the subfolders too).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/elements/element.h"
#include "core/tools/tool.h"
#include "core/walk/walker.h"
#include "geometry/rectentity.h"

namespace sulka {

class TPropertyList;
class TStringListElement;

// Whether an option name starts with one of "!+-<>@".
bool IsOptionName(std::string_view name);

// Attribute masks of the directory search.
constexpr int kDirAttribute = 16;
constexpr int kFileAttributes = 47;

// Every entry matching Pattern (wildcards "*" and "?", case ignored) in
// StartDir and, depth first, in all its subfolders: each folder's matches
// sorted ignoring case, then its subfolders. Mask kDirAttribute takes
// folders, any other mask files. Empty when nothing matches.
std::vector<std::string> SurfDirectory(std::string_view startDir, std::string_view pattern, int attributes);
// The matches of one folder.
std::vector<std::string> ListDirectory(std::string_view dir, std::string_view pattern, int attributes);
bool IsAbsolutePath(std::string_view path);

class TLayerScript : public TRectEntity {
  SULKA_CLASS(TLayerScript, TRectEntity)
 public:
  TLayerScript() = default;

  std::string GetKind() const { return GetName(); }
  std::string Description;
  bool GetGoIntoDirs() const { return !Description.empty() && Description[0] == '+'; }
  void SetGoIntoDirs(bool v);

  void ClearPaths();
  void ExpandPaths(const std::string& dataDirectory);
  // Takes the option (a name=value string element) into the option list,
  // made with the first option.
  void AddOption(TElement* option);
  TPropertyList* GetOptions() const { return options_.get(); }
  // Takes another layer's option list as its own too (shared, not copied).
  void ShareOptions(TPropertyList* options);
  std::vector<std::string> PathList() const;

  void FreeAll() override;

 private:
  ElementRef<TPropertyList> options_;
};

class TModelScript : public TRectEntity {
  SULKA_CLASS(TModelScript, TRectEntity)
 public:
  TModelScript() = default;

  TLayerScript* AddLayer(std::string_view kind, std::string_view description);
  // To the current layer; ignored without one.
  void AddOption(std::string_view name, std::string_view value);
  void AddLine(std::string_view kind, std::string_view text);
  void ExpandAll(const std::string& dataDirectory);
  TLayerScript* GetCurrentLayer() const { return current_.get(); }
  TLayerScript* Layer(int index) const;

 private:
  ElementRef<TLayerScript> current_;
};

// Makes an expanded model script from kind=pattern and option lines.
class TModelScriptCreator : public TTool {
  SULKA_CLASS(TModelScriptCreator, TTool)
 public:
  TModelScriptCreator() = default;

  std::string DataDirectory;
  void SetNextLayer(const std::string& line);
  void SetNextLayerProperty(const std::string& line);
  void SetLayers(TStringListElement* list);
  void DoIt() override;

 protected:
  void Destroying() override;

 private:
  // Held until DoIt hands it over as the output.
  ElementRef<TModelScript> script_;
};

// The lines of a model script: kind=description for each layer, followed by
// its option lines; paths are not written.
class TStringListFromModelScript : public TRecursor {
  SULKA_CLASS(TStringListFromModelScript, TRecursor)
 public:
  TStringListFromModelScript() = default;
  void DoIt() override;
};

// A row of layer lines that the model-script creator passes over, with the
// reason in the user's words.
struct RefusedLayerLine {
  int row = 0;  // from 1, as the user counts the rows
  std::string line;
  std::string reason;
};

// The rows of `lines` (items as the layer-import dialog gives them back)
// checked by the rules of TModelScriptCreator::SetNextLayer: the rows it
// passes over, and for each layer it makes, in order, the row that made it.
// Empty rows are neither.
struct LayerLinesCheck {
  std::vector<RefusedLayerLine> refused;
  std::vector<int> layerRows;
};
LayerLinesCheck CheckLayerLines(const TStringListElement& lines);

// Why an expanded layer brings nothing: its pattern matched nothing or a
// path it names does not exist. Empty when every path is there.
std::string MissingLayerSource(const TLayerScript& layer);

void RegisterModelScriptModule();

}  // namespace sulka
