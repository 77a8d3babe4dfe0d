#pragma once
// The thematic-maps editor: a modal dialog with the maps of a set on the
// left and, for the chosen map, one row per layer (or connection of another
// set's layers) on the right: shown or not, its colour, and the line or
// label settings of line and text layers. "&Přezobrazit" redraws the map
// window and leaves the dialog open; "&Zavřít" closes it.
//
// A layer's Color is one of the program's colour codes; the colour dialog
// answers a colour of the window system. The row shows the code's colour,
// and a chosen colour becomes a direct colour code, so the map draws what
// was chosen.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/fenradialog.h"

namespace sulka {

class TThematicLayer;
class TThematicConnection;
class TThematicMaps;

// A setup script may name only a script of the program's script folder: a
// relative name without "..". Empty when the text is no such name.
std::string SafeSetupScript(std::string_view text);

// One row of the layer list. Kinds: a plain row, a line layer's row (second
// line: "Barva 0", "Lomové body", "Tenké linie") and a text layer's row
// (label property and size).
class TThematicLayerEditor_Frame {
 public:
  enum class Kind { Plain, Lines, Text };
  // Asks for a colour starting at the given one; false when cancelled.
  using ColorChooser = std::function<bool(int32_t& color)>;

  TThematicLayerEditor_Frame(Kind kind, IControl* parent, std::string_view name, std::string_view caption);
  ~TThematicLayerEditor_Frame();
  TThematicLayerEditor_Frame(const TThematicLayerEditor_Frame&) = delete;
  TThematicLayerEditor_Frame& operator=(const TThematicLayerEditor_Frame&) = delete;

  Kind GetKind() const { return kind_; }
  IControl* Control() const { return frame_.get(); }
  IControl* Find(std::string_view name) const;
  void SetColorChooser(ColorChooser chooser) { chooser_ = std::move(chooser); }

  void SetLayer(TThematicLayer* layer);
  void SetConnection(TThematicConnection* connection);

  // What the controls do when clicked or changed.
  void ActiveClicked();
  void ColorClicked();
  void UseColorClicked();
  void SetupClicked();
  void LineOptionClicked();
  void PropertyNameChanged();
  void SizeChanged();
  void ComboChosen();

 private:
  std::vector<TThematicLayer*> Targets() const;
  void ApplyColor();
  void ShowColor(int32_t code);

  Kind kind_;
  ControlRef frame_;
  int32_t layer_ = 0;
  int32_t connection_ = 0;
  bool connectionMode_ = false;
  std::string setupScript_;
  int32_t colorCode_ = 0;
  bool loading_ = false;
  ColorChooser chooser_;
};

class TThematicMapsEditor : public TFenraDialog {
  SULKA_CLASS(TThematicMapsEditor, TFenraDialog)
 public:
  TThematicMapsEditor() = default;
  explicit TThematicMapsEditor(RawInit r) : TFenraDialog(r) {}

  TTool* GetPostTool() const { return postTool_.get(); }
  void SetPostTool(TTool* t) { postTool_ = t; }
  void SetReView(bool);
  bool DirectPost = false;
  std::string AddCaption;

  void CreateForm() override;
  void DoIt() override;

  // Shows the layers of the map listed at the index.
  void SelectMap(int32_t index);
  // Told, at "&Přezobrazit", of the map chosen in the list when it is not
  // the set's current one, so that the window shows that map.
  std::function<void(TEntity* map)> OnShowMap;
  const std::vector<std::unique_ptr<TThematicLayerEditor_Frame>>& Rows() const { return rows_; }

 protected:
  void Destroying() override;

 private:
  bool ChooseColor(int32_t& color);
  TThematicMaps* Maps() const;

  ElementRef<TTool> postTool_;
  std::vector<int32_t> mapHandles_;
  int32_t chosen_ = -1;
  std::vector<std::unique_ptr<TThematicLayerEditor_Frame>> rows_;
  std::string addCaption_;
};

void RegisterThematicEditorModule();

}  // namespace sulka
