#pragma once
// The attribute dialogs an area editor runs for an area the user drew (no
// output element) or picked (the output is the feature carrying it), to
// give it its attributes and make it a map feature:
//   TTypPDialog  a forest-type polygon (Tgis_LT),
//   TRevPDialog  the area of a forest district (Tgis_LS),
//   TVodPDialog  a water area kept as a block-format area (TMavelAreaElement).
// The editor sets their properties by name, sets the input (the area) and
// the output (the feature or none), runs DoIt and reads Result (1 OK, 2
// Storno, 3 "Zrušit plochu": kResultDeleteArea, the editor deletes the
// area) and the output,
// which after an OK is the feature now carrying the area.
//
// Every run starts with the result of Storno, so a run that shows nothing
// never leaves an older result (a 3 would make the editor delete the area).
// Every input is checked before anything is written: a refused filing
// changes nothing, leaves Result at Storno and raises EConvertError naming
// the field. Districts are only looked up on the way; a new one is made on
// OK alone and left to the editor to store.

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/fenradialog.h"

namespace sulka {

class TEntity;
class TGeometry;
class TGeometryElement;

// A forest-type area.
class TTypPDialog : public TFenraDialog {
  SULKA_CLASS(TTypPDialog, TFenraDialog)
 public:
  TTypPDialog() = default;
  explicit TTypPDialog(RawInit r) : TFenraDialog(r) {}

  void DoIt() override;
  void CreateForm() override;

  // --- published; the frames are kept for the editor, the dialog does not use them ---
  TElement* GetBigFrame() const;
  void SetBigFrame(TElement* e);
  TElement* GetFrame() const;
  void SetFrame(TElement* e);
  std::string Comment;
  std::string NewObjectText;
  std::string OldObjectText;

  // --- the form's rules (the edits' change events call them) ---
  // The forest-type group is the first two characters of the forest type.
  void LTChanged();
  // The change note is one line; its label counts its characters.
  void ZmenaChanged();

 private:
  void File(TGeometry* area, TGeometryElement* feature);

  int32_t bigFrame_ = 0;
  int32_t frame_ = 0;
  bool zmenaGuard_ = false;
};

// The area of a forest district.
class TRevPDialog : public TFenraDialog {
  SULKA_CLASS(TRevPDialog, TFenraDialog)
 public:
  TRevPDialog() = default;
  explicit TRevPDialog(RawInit r) : TFenraDialog(r) {}

  void DoIt() override;
  void CreateForm() override;

  // --- published ---
  std::string Comment;
  std::string NewObjectText;
  std::string OldObjectText;
  int32_t Color = 0;      // the colour code of a new district
  std::string LayerName;  // a script line whose result is the container of the districts

  // The container of the districts found last; nil before one was found.
  TEntity* Container() const;

 private:
  void FindContainer();
  void File(TElement* input, TElement* feature);

  int32_t container_ = 0;
};

// A water area.
class TVodPDialog : public TFenraDialog {
  SULKA_CLASS(TVodPDialog, TFenraDialog)
 public:
  TVodPDialog() = default;
  explicit TVodPDialog(RawInit r) : TFenraDialog(r) {}

  void DoIt() override;
  void CreateForm() override;

  // --- published; the frames are kept for the editor, the dialog does not use them ---
  TElement* GetBigFrame() const;
  void SetBigFrame(TElement* e);
  TElement* GetFrame() const;
  void SetFrame(TElement* e);
  int32_t Group = 0;
  int32_t Color = 0;
  int32_t Symbol = 0;
  std::string DynamicProp;  // the attribute that holds the name
  std::string Comment;
  std::string NewObjectText;
  std::string OldObjectText;

 private:
  int32_t bigFrame_ = 0;
  int32_t frame_ = 0;
};

void RegisterAreaDialogsModule();

}  // namespace sulka
