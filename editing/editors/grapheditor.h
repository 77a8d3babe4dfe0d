#pragma once
// The editor base every interactive editor of the map window stands on, and
// the simple editor that turns clicks into script runs.
//
// An editor edits one object at a time. It takes the object from its
// selection sub-tool (message 7 from SelectTool), or starts a new one
// itself (CanCreateNewObject). The object it took is detached from every
// container that held it, so the map no longer draws it, and is held as a
// child of the editor while it is edited. When the editor lets go of it
// (it re-activates, takes the next pick, finishes without a store tool, or
// is freed with its window) the object goes back into the containers it
// came from, where it stood; only an explicit deletion deletes it.

#include <cstdint>
#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "ui/frametool.h"

namespace sulka {

class TFenraDialog;
class TFindRectEntityInQTreeByXY;

// Where an element stood in one of its containers, by handle: a container
// freed meanwhile reads nil.
struct HeldPlace {
  int32_t container = 0;
  int index = 0;
  // A line in a container of lines with directions (an area of lines, a
  // multi-line) goes back with the direction it had there.
  bool hasOrigin = false;
  bool origin = false;
};

// Removes the element from every container that holds it, from the last
// owner to the first; answers where it stood, in the owners' order.
std::vector<HeldPlace> DetachFromOwners(TElement* e);
// Puts the element back into the containers that are still alive, each at
// its old position (or at the end of a container that has fewer children
// now), in the order the places were taken.
void PutBack(TElement* e, const std::vector<HeldPlace>& places);
// Puts an element an editor has placed anew (in a layer, in its index) back
// into the other containers it was taken out of (a register, a list), each
// at its old position: the cells of spatial indexes are left out, since the
// element is indexed by its new box, and so are the containers in `left`
// (a layer the edit moved it out of).
void ReturnToContainers(TElement* e, const std::vector<HeldPlace>& places, const std::vector<const TElement*>& left = {});
// Keeps an edited element in the layer: one still there stays where it
// stands, one not there is appended; a rectangle layer's box grows by it.
void KeepInLayer(TEntity* layer, TElement* e);

// Places the dialog with its corner at the mouse and moves it back so that
// it lies wholly on the desktop.
void PlaceDialogAtMouse(TFenraDialog* dialog);

class TGraphicEditor : public TFrameTool {
  SULKA_CLASS(TGraphicEditor, TFrameTool)
 public:
  TGraphicEditor() = default;
  explicit TGraphicEditor(RawInit r) : TFrameTool(r) {}

  // --- overridable, in slot order ---
  // Draws the edited geometry as an exclusive-or overlay: the second call
  // erases what the first drew.
  virtual void DrawEdited() {}
  // Tells the window that the region of the edited object changed.
  virtual void AnnounceChange() {}
  virtual void StartNewObject() {}
  // A new object copying the edited one: here a catalogue copy of Input.
  virtual Owned<TElement> WorkingCopy();
  // Takes over the element that SelectTool picked (message 7).
  virtual void SelectionDone(TFenraMessage*& msg, bool& handled);
  virtual void ShowObjectDialog() {}

  void HandleMessage(TFenraMessage*& msg, bool& handled) override;
  // A sub-tool's cursor goes on to the window.
  void OnCursorEvent(TFenraMessage*& msg, bool& handled) override;
  void Activate() override;
  bool CanCloseActive() override { return EditState != 0; }
  void FlashStarted() override {}
  void FlashEnded() override;
  void ViewChanged() override { DrawEdited(); }

  // --- published ---
  int32_t Color = 0;
  bool Modified = false;
  bool CanCreateNewObject = false;
  TInterfaceTool* GetSelectTool() const { return selectTool_.get(); }
  void SetSelectTool(TInterfaceTool* tool);
  TTool* GetStoreTool() const { return storeTool_.get(); }
  void SetStoreTool(TTool* tool);
  bool GetNewObject() const { return GetInput() == nullptr; }
  TFenraDialog* GetDialog() const;
  void SetDialog(TFenraDialog* dialog);
  std::string ConfirmText;

  // The coarse state of the editor: 0 not ready (input is ignored and the
  // window may not close), 1 waiting for a pick, 2 editing; descendants
  // use further values for drags of their own.
  int32_t EditState = 0;
  // The finder of elements under the mouse, made on first use.
  TFindRectEntityInQTreeByXY* GetPointFinder();
  // The sub-tool that takes the window's messages now; nil while the
  // editor takes them itself.
  TInterfaceTool* ActiveSubTool() const;
  // The element taken out of the model and held for editing; nil when none.
  TElement* HeldElement() const { return held_.get(); }

 protected:
  // Lets go of the held element: it goes back where it came from unless
  // something took it meanwhile (a store tool put it into a layer).
  void ReleaseHeld();
  // Deletes the held element: it stays out of its containers and is freed
  // unless something else holds it now.
  void DeleteHeld();
  // Runs the store tool on the held element, then lets go of it; without
  // a store tool (or one that kept it nowhere) the element goes back.
  void StoreHeld();
  // Turns the direction the held line will have in the areas of lines it
  // goes back to (a reversed line keeps bounding its areas the same way).
  void InvertHeldOrigins();
  // Puts the held element back now into the containers it came from that
  // the editor does not place it in itself (ReturnToContainers); the editor
  // goes on holding it.
  void ReturnHeld();
  // Whether letting go of the held element deletes it (the element killer).
  virtual bool DeletesOnRelease() const { return false; }
  void Destroying() override;
  // Takes the element out of the model and holds it as Output (an editor
  // that picks for itself, without a selection sub-tool).
  void Hold(TElement* e);

 private:
  void DropHeld(bool erase);

  ElementRef<TInterfaceTool> selectTool_;
  ElementRef<TTool> storeTool_;
  // Held as tools: the classes are only declared here.
  ElementRef<TTool> dialog_;
  ElementRef<TTool> pointFinder_;
  ElementRef<TInterfaceTool> activeSub_;
  ElementRef<TElement> held_;
  std::vector<HeldPlace> heldPlaces_;
  // Set while a sub-tool's message is passed up to the owners: the window
  // offers it to its active tool (this editor) again.
  bool passingUp_ = false;
  friend class EditStep;
};

// One step of an editor: sets EditState (when given) and HighActivity for
// the step and puts them back when it ends, however it ends. A step that
// fails (an exception leaves it) also gives back the editor's Active flag
// and its active sub-tool, so a failed activation leaves the window able to
// close. A step that ends well and moves the editor on says where with
// Leave.
class EditStep {
 public:
  static constexpr int32_t kKeep = -1;
  explicit EditStep(TGraphicEditor& editor, int32_t state = kKeep);
  ~EditStep();
  EditStep(const EditStep&) = delete;
  EditStep& operator=(const EditStep&) = delete;
  // The EditState the editor keeps when the step ends well.
  void Leave(int32_t state) { leave_ = state; }

 private:
  TGraphicEditor* editor_;
  int32_t handle_;
  int uncaught_;
  int32_t editState_;
  int32_t leave_ = kKeep;
  bool active_;
  bool highActivity_;
  ElementRef<TInterfaceTool> subTool_;
};

// Clicks become script runs: a press (or release) with its script set
// stores the model point and the button and asks the main tool to run the
// script (message 112).
class TSimpleGraphicEditor : public TInterfaceTool {
  SULKA_CLASS(TSimpleGraphicEditor, TInterfaceTool)
 public:
  TSimpleGraphicEditor() = default;
  explicit TSimpleGraphicEditor(RawInit r) : TInterfaceTool(r) {}

  void OnMouseDown(TFenraMessage*& msg, bool& handled) override;
  void OnMouseUp(TFenraMessage*& msg, bool& handled) override;

  // --- published ---
  double X = 0;
  double Y = 0;
  int32_t MB = 0;
  // Script paths; a value read from an object file is not taken, so that
  // opening a file never names a script that a click would then run.
  const std::string& GetOnMouseDownScript() const { return onMouseDownScript_; }
  void SetOnMouseDownScript(const std::string& path);
  const std::string& GetOnMouseUpScript() const { return onMouseUpScript_; }
  void SetOnMouseUpScript(const std::string& path);

 private:
  void Click(TFenraMessage* msg, const std::string& script);

  std::string onMouseDownScript_;
  std::string onMouseUpScript_;
};

void RegisterGraphicEditorModule();

}  // namespace sulka
