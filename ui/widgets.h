#pragma once
// The windows and controls that tools hold, behind our own interfaces: a
// control (IControl) and a top-level form (IForm), made by the installed
// factory (WidgetFactory()). Model code never sees the window system: the
// headless implementation here keeps plain values (tests and batch runs),
// the Qt one in ui/qt puts real widgets behind the same calls.
//
// Ownership: a control with a parent belongs to that parent and dies with
// it; a control without one belongs to whoever made it, who ends it with
// Destroy(). Holders that may outlive a control keep a ControlRef, which
// reads nil once the control is gone.
//
// A modal run (IForm::ShowModal) first asks the DialogDriver: a test or a
// batch run can queue what the user would do (set named controls, click,
// close with a result), so every dialog's logic runs without a display.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <algorithm>

#include "platform/services.h"

namespace sulka {

class TBitmap;
class TElement;

// Where a control sits in its parent; the order is the script's numbering.
enum class TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

// The sides a control keeps its distance to when its parent resizes.
enum TAnchorKind : uint8_t { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
constexpr uint8_t kDefaultAnchors = akLeft | akTop;

// How a label or edit places its text.
enum class TTextAlign : uint8_t { taLeftJustify, taRightJustify, taCenter };

// Font style bits: bold, italic, underline, strike-out.
enum TFontStyleBit : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

struct TControlFont {
  std::string Name = "Tahoma";
  int32_t Size = 8;      // points
  int32_t Height = -11;  // pixels; negative: the character height without leading
  uint8_t Style = 0;
  int32_t Color = 0;     // 0x00BBGGRR
  int32_t Charset = 1;   // the default character set
};

// What a control is; the factory makes each kind.
enum class ControlKind : uint8_t {
  Panel,       // a plain container
  Frame,       // an embeddable frame
  Button,      // a push button; clicking it in a modal form ends the run with its ModalResult
  Label,
  Edit,        // one line of text: Caption is the text
  Memo,        // lines of text
  CheckBox,
  RadioButton, // checking one unchecks the other radio buttons of its parent
  Image,
  ListBox,     // Items, ItemIndex
  ComboBox,    // Items, ItemIndex, Caption is the edit text
  Grid,        // Items are rows, cells separated by tabs
  ControlBar,  // the host of tool bars
  Form,        // top-level; made by CreateForm only
  MainMenu,    // the menu bar of a form; its children are MenuItems
  MenuItem,    // Caption, Hint, Enabled, Checked; its children are a submenu
  ToolBar,     // a row of tool buttons; its maker places them
  ToolButton,  // Caption, Hint, Picture, Checked (stays down while checked)
  TreeView,    // rows set by SetTreeRows; Items and ItemIndex count the rows top to bottom
  SpinEdit,    // a whole number kept inside its range; Caption is the number as text
  PageControl, // pages with tabs: its TabSheet children, in order. ItemIndex is the page shown
               // (-1 without pages; the first page put in shows), Items the tabs' captions;
               // OnChange runs when another page is shown, by the user's tab or by a call
  TabSheet,    // one page of a page control; Caption is its tab's text
  PopupMenu,   // a menu that opens where the user right-clicks a control showing it
               // (SetPopupMenu); its children are MenuItems
  ScrollBox,   // a container whose contents scroll: AutoScroll, ScrollBars
  Splitter,    // a bar between aligned controls; dragging it resizes the control it follows
  RadioGroup,  // a captioned group of radio buttons: Items their texts, ItemIndex the one
               // checked (-1 none), Columns; OnClick when the user picks one
  Gauge,       // a progress bar: Value inside MinValue..MaxValue, Color its ground, BarColor its bar
  ListView,    // report-style rows in columns (SetRows: each cell's text asked for as the row is
               // shown), captions above the columns, check marks before the rows, clickable
               // column headers; ItemIndex the selected row
};

// One row of a tree view as the tree shows it, top to bottom: the rows of a
// node's children follow it, one level deeper. A node whose children are
// not loaded yet still shows its expand button.
struct TreeRow {
  std::string text;
  int32_t depth = 0;
  bool hasChildren = false;
  bool expanded = false;
};

// Whether a control of the kind can hold other controls and take the focus
// (labels, images and menus cannot be parents of controls).
bool IsWindowedKind(ControlKind kind);

const char* ControlKindName(ControlKind kind);

// One input event of a window, in the window's pixels. Mouse buttons: 0
// left, 1 right, 2 middle. Shift bits as in the event messages.
struct InputEvent {
  int32_t Code = 0;  // the message code it becomes (MessageCode::Key, MouseDown ...)
  uint8_t Button = 0;
  uint8_t Shift = 0;
  int32_t X = 0;
  int32_t Y = 0;
  bool Activated = true;  // false for the click that brought the window back to the front
  uint16_t Key = 0;       // virtual key code
};

// Screen cursors, as tools and the system register number them: 0 the
// window's default, positive numbers the cursor files the program loaded
// (the n-th file of the system register's list), negative ones the window
// system's stock cursors.
constexpr int32_t crDefault = 0, crCross = -3, crHourGlass = -11, crDrag = -12, crHandPoint = -21;

// Shift-state bits carried by the input-event messages.
enum TShiftBit : uint8_t {
  ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64
};

class IControl;
class IForm;

// A reference that reads nil once the control is destroyed.
class ControlRef {
 public:
  ControlRef() = default;
  ControlRef(IControl* c);  // NOLINT: a plain pointer converts
  IControl* get() const { return life_.expired() ? nullptr : control_; }
  IControl* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() { *this = ControlRef(); }

 private:
  IControl* control_ = nullptr;
  std::weak_ptr<void> life_;
};

class IControl {
 public:
  IControl();
  virtual ~IControl();
  IControl(const IControl&) = delete;
  IControl& operator=(const IControl&) = delete;

  // Ends the control with its children (and, for the Qt one, its widget).
  virtual void Destroy() = 0;

  virtual ControlKind Kind() const = 0;
  virtual std::string Name() const = 0;
  virtual void SetName(std::string_view name) = 0;

  virtual bool Visible() const = 0;
  virtual void SetVisible(bool v) = 0;
  virtual TAlign Align() const = 0;
  virtual void SetAlign(TAlign a) = 0;
  virtual int32_t Left() const = 0;
  virtual int32_t Top() const = 0;
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  virtual void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) = 0;
  void SetLeft(int32_t v) { SetBounds(v, Top(), Width(), Height()); }
  void SetTop(int32_t v) { SetBounds(Left(), v, Width(), Height()); }
  void SetWidth(int32_t v) { SetBounds(Left(), Top(), v, Height()); }
  void SetHeight(int32_t v) { SetBounds(Left(), Top(), Width(), v); }

  // The caption of buttons, labels, forms and check boxes; the text of edits.
  virtual std::string Caption() const = 0;
  virtual void SetCaption(std::string_view text) = 0;
  virtual bool Enabled() const = 0;
  virtual void SetEnabled(bool v) = 0;
  // 0x00BBGGRR.
  virtual int32_t Color() const = 0;
  virtual void SetColor(int32_t c) = 0;
  virtual bool AutoSize() const = 0;
  virtual void SetAutoSize(bool v) = 0;
  virtual TControlFont Font() const = 0;
  virtual void SetFont(const TControlFont& f) = 0;
  virtual uint8_t Anchors() const = 0;
  virtual void SetAnchors(uint8_t a) = 0;
  virtual int32_t TabOrder() const = 0;
  virtual void SetTabOrder(int32_t v) = 0;
  virtual std::string Hint() const = 0;
  virtual void SetHint(std::string_view text) = 0;
  // Labels and edits.
  virtual TTextAlign TextAlign() const = 0;
  virtual void SetTextAlign(TTextAlign a) = 0;
  // Images, buttons and menu items: a picture file, or one of the
  // program's stock pictures ("stock:new", "stock:open", "stock:last",
  // "stock:question"); empty for none.
  virtual std::string Picture() const = 0;
  virtual void SetPicture(std::string_view name) = 0;
  // Tool buttons: whether the caption shows beside the picture; a button
  // without a picture always shows its caption. Elsewhere only kept.
  virtual bool ShowCaption() const { return showCaption_; }
  virtual void SetShowCaption(bool v) { showCaption_ = v; }
  // Menu items: the key combination that runs them, shown beside the
  // caption ("Ctrl+S", "Shift+Ctrl+F5"; "" none). Elsewhere only kept.
  virtual std::string ShortCut() const { return shortCut_; }
  virtual void SetShortCut(std::string_view text) { shortCut_ = std::string(text); }
  // The element (as a rule a tool) the window's own messages go to: dropped
  // files (77) and, for forms, close requests. Held by handle.
  virtual TElement* Tool() const = 0;
  virtual void SetTool(TElement* tool) = 0;

  // Check boxes and radio buttons.
  virtual bool Checked() const = 0;
  virtual void SetChecked(bool v) = 0;
  // Buttons: the result a click gives the modal run of their form (0 none).
  virtual int32_t ModalResult() const = 0;
  virtual void SetModalResult(int32_t v) = 0;
  // Lists, combo boxes, grids and memos.
  virtual std::vector<std::string> Items() const = 0;
  virtual void SetItems(const std::vector<std::string>& items) = 0;
  virtual int32_t ItemIndex() const = 0;
  virtual void SetItemIndex(int32_t v) = 0;
  // List boxes: whether the user may select several items, with Shift and
  // Ctrl (extended) or each click toggling one item. A single-selection
  // list has its item index as its one selected item; in a multi-selection
  // list the item index is the focused item only, and the selection is
  // apart from it. SetItems selects nothing. Other kinds ignore the calls.
  virtual bool MultiSelect() const { return false; }
  virtual void SetMultiSelect(bool /*multi*/, bool /*extended*/) {}
  virtual bool ItemSelected(int32_t index) const { return index >= 0 && index == ItemIndex(); }
  virtual void SetItemSelected(int32_t /*index*/, bool /*on*/) {}

  // List boxes with check marks (a checked list) and list views with check
  // boxes: SetCheckMarks(true) puts a mark before every item (row); SetItems
  // (SetRows) starts every item unchecked.
  // SetItemChecked changes a mark without OnClickCheck; an index outside
  // the items is ignored (reads false). Other kinds ignore the calls.
  virtual bool CheckMarks() const = 0;
  virtual void SetCheckMarks(bool v) = 0;
  virtual bool ItemChecked(int32_t index) const = 0;
  virtual void SetItemChecked(int32_t index, bool checked) = 0;
  // Ticks or unticks the item as the user would: the mark flips, then
  // OnClickCheck runs with the item's index (it may refill the list).
  virtual void ClickCheck(int32_t index) = 0;
  std::function<void(int32_t index)> OnClickCheck;

  // Spin edits and gauges: the number and its range. The number is always inside the
  // range: one set outside it, or a range moved past it, takes the nearer
  // end; a text that is no number leaves it. A new spin edit holds 0 and
  // takes any number; a range given upside down is turned round. Other
  // kinds answer 0 and ignore the calls.
  virtual int32_t Value() const = 0;
  virtual void SetValue(int32_t v) = 0;
  virtual int32_t MinValue() const = 0;
  virtual int32_t MaxValue() const = 0;
  virtual void SetRange(int32_t minValue, int32_t maxValue) = 0;

  // The tree of controls.
  virtual IControl* Parent() const = 0;
  // Moves the control into the parent (nil: a free-standing control its
  // maker owns again). A form cannot be put into another control.
  virtual void SetParent(IControl* parent) = 0;
  virtual int ChildCount() const = 0;
  virtual IControl* Child(int index) const = 0;
  // All children in order, found in one pass: a walk over a bar asks once
  // instead of once per index.
  virtual std::vector<IControl*> Children() const;
  // The control itself or the first of that name in its subtree, name
  // compared ignoring ASCII case.
  IControl* FindControl(std::string_view name);
  // The form the control sits on (itself for a form); nil when none.
  IForm* OwnerForm();

  // Clicks as the user would: check boxes toggle, radio buttons check,
  // buttons end their form's modal run with their ModalResult; OnClick runs.
  virtual void Click() = 0;
  // Called by the window after each click (after the change it makes).
  std::function<void()> OnClick;
  // Called after the text of an edit, memo or combo box or the chosen item
  // of a list, combo box or grid changed, by the user or by a call.
  std::function<void()> OnChange;
  // Mouse, key, wheel and drag events of the control.
  std::function<void(const InputEvent&)> OnInput;
  // Images: the control got another size (a page it sits on shown first,
  // its window resized). The headless image never changes size by itself.
  std::function<void()> OnSizeChanged;

  // Images: shows the picture (a copy is taken; nil clears it). Other
  // kinds and the headless image ignore it.
  virtual void ShowBitmap(const TBitmap*) {}
  // Combo boxes: the pictures shown beside the items, one per item in item
  // order (copies are taken; nil for none). Other kinds and the headless
  // combo box ignore them.
  virtual void SetItemPictures(const std::vector<const TBitmap*>&) {}

  // The screen cursor shown over the control (see crDefault); a number
  // nothing was loaded for shows the default one.
  virtual int32_t Cursor() const { return cursor_; }
  virtual void SetCursor(int32_t number) { cursor_ = number; }
  // Grids: the width of a column in pixels; setting a width below 0 fits
  // the column to its widest cell. The width inside the grid's border and
  // scroll bar. Headless grids keep the widths and fit a column at 7
  // pixels a character.
  virtual int32_t ColumnWidth(int32_t column) const;
  virtual void SetColumnWidth(int32_t column, int32_t width);
  // Grids: the user dragged a column's header to a new width; runs once the
  // column took it. Widths set by calls tell nobody.
  std::function<void(int32_t column, int32_t width)> OnColumnResized;
  // The user's drag of a column's header to a width: the column takes it,
  // then OnColumnResized runs.
  void DragColumn(int32_t column, int32_t width);
  virtual int32_t ClientWidth() const { return Width(); }
  // Grids: the captions shown above the columns, one per column (none: no
  // caption row of our own). Headless grids keep them.
  virtual std::vector<std::string> ColumnCaptions() const { return columnCaptions_; }
  virtual void SetColumnCaptions(const std::vector<std::string>& captions) { columnCaptions_ = captions; }
  // Grids: one cell's text, "" outside the rows; setting it changes that
  // cell alone (a cell outside the rows is ignored) and tells nobody.
  virtual std::string Cell(int32_t row, int32_t column) const;
  virtual void SetCell(int32_t row, int32_t column, std::string_view text);
  // Grids: types a text into a cell as the user would: the cell takes it,
  // then OnCellEdited runs. Nothing on a disabled grid.
  void EditCell(int32_t row, int32_t column, std::string_view text);
  // The user changed the text of a grid cell (not run for calls that set
  // items or cells).
  std::function<void(int32_t row, int32_t column)> OnCellEdited;
  // Grids: the user double-clicked a row (0 the first). While it is set a
  // double click opens rather than edits: a cell is edited with F2 or by
  // typing into it.
  std::function<void(int32_t row)> OnRowDoubleClick;
  // Labels: the height the caption needs at the control's width, wrapped
  // at blanks. Headless: lines of 16 pixels, a character 7 pixels wide.
  virtual int32_t TextHeight() const;

  // Scroll boxes and memos: the scroll bars shown (a TScrollStyle: 0 none,
  // 1 horizontal, 2 vertical, 3 both); scroll boxes: whether they scroll
  // at all. Memos: whether lines wrap at the edge. Elsewhere the values
  // are only kept.
  virtual int32_t ScrollBars() const { return scrollBars_; }
  virtual void SetScrollBars(int32_t bars) { scrollBars_ = bars & 3; }
  virtual bool AutoScroll() const { return autoScroll_; }
  virtual void SetAutoScroll(bool v) { autoScroll_ = v; }
  virtual bool WordWrap() const { return wordWrap_; }
  virtual void SetWordWrap(bool v) { wordWrap_ = v; }
  // Radio groups: the columns the buttons are laid out in (at least 1).
  virtual int32_t Columns() const { return columns_; }
  virtual void SetColumns(int32_t n) { columns_ = std::max<int32_t>(1, n); }
  // Gauges: the colour of the bar (0x00BBGGRR).
  virtual int32_t BarColor() const { return barColor_; }
  virtual void SetBarColor(int32_t c) { barColor_ = c; }

  // List views: the rows, made as they are shown: text(row, column) gives a
  // cell's text when the view needs it, so a view of a hundred thousand
  // rows costs only the rows on screen. Replacing the rows clears the
  // selection and the check marks (the handlers are not told). The
  // function is kept as long as the rows.
  virtual void SetRows(int32_t count, std::function<std::string(int32_t row, int32_t column)> text);
  virtual int32_t RowCount() const { return 0; }
  // List views: whether the column headers take clicks; ClickColumn clicks
  // one as the user would (OnColumnClick, only when they take clicks).
  virtual bool HeaderClickable() const { return headerClickable_; }
  virtual void SetHeaderClickable(bool v) { headerClickable_ = v; }
  // List views: how the rows show: 0 large icons, 1 small icons, 2 a list
  // of captions in columns, 3 a report of rows under the column captions
  // (the default). The other kinds keep the value only.
  virtual int32_t ViewStyle() const { return viewStyle_; }
  virtual void SetViewStyle(int32_t style) { viewStyle_ = style; }
  void ClickColumn(int32_t column);
  std::function<void(int32_t column)> OnColumnClick;

  // Tree views: replaces the rows. Elsewhere, and headless, the rows'
  // texts become the items.
  virtual void SetTreeRows(const std::vector<TreeRow>& rows);
  // The user opened (true) or closed a row of a tree view. It runs once the
  // tree's own handling is over, so it may replace the rows.
  std::function<void(int32_t row, bool expand)> OnExpand;
  // Lists, grids and tree views: a drag that starts on the rows asks for
  // the handles of the elements it carries (empty: no drag). Image windows
  // take such drags.
  std::function<std::vector<int32_t>(const std::vector<int32_t>& rows)> OnDragElements;
  // Images: elements of such a drag dropped on the image, by handle, with
  // the point they were let go at. Without it the image takes no drops.
  std::function<void(const std::vector<int32_t>& handles, int32_t x, int32_t y)> OnDropElements;

  // The popup menu a right click on the control opens (nil: none). The
  // menu is held by reference: one menu may serve several controls.
  IControl* PopupMenu() const { return popupMenu_.get(); }
  virtual void SetPopupMenu(IControl* menu) { popupMenu_ = menu; }
  // The user's right click at a point of the control: its popup menu opens
  // there. Nothing without one.
  void RightClick(int32_t x, int32_t y);
  // Popup menus: opens the menu at the point of the screen (the window
  // system's; headless only counts it). OnPopup runs first, so that the
  // menu's items can follow the state of their owner.
  virtual void Popup(int32_t screenX, int32_t screenY);
  std::function<void()> OnPopup;
  // How often the menu was opened.
  int32_t PopupCount() const { return popups_; }

  // Bar containers of working windows: a dockable form dragged over the
  // container docks into it (IForm::SetDockable).
  bool DockSite() const { return dockSite_; }
  void SetDockSite(bool v) { dockSite_ = v; }
  // The screen point the control's own point (x, y) lies at (headless: the
  // control's position summed up its parents).
  virtual void ClientToScreen(int32_t& x, int32_t& y) const;

  // Run OnClick or OnChange without letting anything they throw out.
  void RunOnClick();
  void RunOnChange();
  void RunOnClickCheck(int32_t index);
  void RunOnCellEdited(int32_t row, int32_t column);
  void RunOnColumnResized(int32_t column, int32_t width);

  // Nil once destroyed; what a ControlRef watches.
  std::weak_ptr<void> Life() const { return life_; }

 private:
  std::vector<int32_t> columnWidths_;
  std::vector<std::string> columnCaptions_;
  ControlRef popupMenu_;
  int32_t popups_ = 0;
  bool dockSite_ = false;
  int32_t scrollBars_ = 0;
  bool autoScroll_ = true;
  bool wordWrap_ = true;
  int32_t columns_ = 1;
  int32_t barColor_ = 0x800000;
  bool headerClickable_ = false;
  int32_t viewStyle_ = 3;
  bool showCaption_ = true;
  std::string shortCut_;

 public:

 protected:
  // Ends the life a ControlRef watches; implementations call it first
  // thing in their destructor, so no callback sees a half-ended control.
  void EndLife() { life_.reset(); }

 private:
  std::shared_ptr<void> life_;
  int32_t cursor_ = crDefault;
};

class IForm : public IControl {
 public:
  // Shows the form modally and answers the result it closed with: the
  // ModalResult of the button clicked, 2 for closing it by its frame. The
  // DialogDriver is asked first.
  int32_t ShowModal();
  // Ends a modal run with the result (buttons with a ModalResult do it);
  // in a run the driver answers, the first result counts.
  void EndModal(int32_t result);
  bool InModal() const { return driven_ || InRealModal(); }
  // The result a driven run was ended with; 0 while it goes on.
  int32_t DrivenResult() const { return drivenResult_; }
  // The close request of the user (the frame's close button): in a modal
  // run it ends the run with 2; otherwise OnClose decides (a form of a tool
  // only hides).
  virtual void Close() = 0;

  virtual bool StayOnTop() const = 0;
  virtual void SetStayOnTop(bool v) = 0;
  virtual bool AlphaBlend() const = 0;
  virtual void SetAlphaBlend(bool v) = 0;
  virtual int32_t AlphaBlendValue() const = 0;
  virtual void SetAlphaBlendValue(int32_t v) = 0;
  virtual bool TransparentColor() const = 0;
  virtual void SetTransparentColor(bool v) = 0;
  virtual int32_t TransparentColorValue() const = 0;
  virtual void SetTransparentColorValue(int32_t v) = 0;
  virtual bool KeyPreview() const = 0;
  virtual void SetKeyPreview(bool v) = 0;
  // Dropped files become one code-77 text message per file to the Tool,
  // then one with an empty text.
  virtual bool AcceptDropFiles() const = 0;
  virtual void SetAcceptDropFiles(bool v) = 0;
  // Dialog border: fixed size, no minimise or maximise.
  virtual void SetDialogBorder(bool v) = 0;
  // The client area (the form's own Width and Height are the outer size).
  virtual void SetClientSize(int32_t width, int32_t height) = 0;

  // The picture of the form as the user sees it, written as a PNG; false
  // where there is no picture (headless).
  virtual bool GrabToFile(const std::string& fileName) = 0;

  // Docking. A dockable form dragged by its title over a visible dock site
  // of another window (IControl::DockSite) docks: its controls move into
  // the site, which grows to hold them, and its own window hides. Dragged
  // out of the site by its free part, it floats again as its own window
  // where it was let go.
  bool Dockable() const { return dockable_; }
  void SetDockable(bool v) { dockable_ = v; }
  // The site the form is docked in; nil while it floats.
  IControl* HostDockSite() const { return host_.get(); }
  // Docks into the site as a drag there would; false (and nothing done)
  // when the form is not dockable or the site is no dock site.
  bool ManualDock(IControl* site);
  // Floats again with its window's top left corner at the screen point;
  // nothing while it floats.
  void ManualFloat(int32_t left, int32_t top);

  // Events of the window, each run on the main thread and never throwing
  // out. OnClose: the user closes the form outside a modal run.
  std::function<void()> OnClose;
  std::function<void()> OnShow;
  std::function<void()> OnResize;
  // The hint of the control under the mouse as the pointer enters it, ""
  // as it leaves (a status bar shows it).
  std::function<void(const std::string& hint)> OnHint;
  // May change the new size; answers whether the resize goes ahead.
  std::function<bool(int32_t& width, int32_t& height)> OnCanResize;
  std::function<void(int32_t& minWidth, int32_t& minHeight, int32_t& maxWidth, int32_t& maxHeight)>
      OnConstrainedResize;

 protected:
  // The real modal run of the window system.
  virtual int32_t ExecModal() = 0;
  virtual void EndRealModal(int32_t result) = 0;
  virtual bool InRealModal() const = 0;
  // Show and hide around a run the driver answers (OnShow runs, a test can
  // grab the picture); the form is modal to nobody meanwhile.
  virtual void DrivenShow() = 0;
  virtual void DrivenHide() = 0;
  // Runs an event callback, keeping what it throws inside.
  static void RunEvent(const std::function<void()>& f);
  // Moves the form's controls into the site, or back from it (nil), and
  // shows or hides the form's own window; the site is a dock site.
  virtual void MoveContent(IControl* site) = 0;

 private:
  bool dockable_ = false;
  ControlRef host_;
  int32_t siteWidth_ = 0;  // the site's width before the form docked
  bool driven_ = false;
  int32_t drivenResult_ = 0;
};

// Makes controls and forms. Names are the component names dialogs and
// scripts use to find them.
class IWidgetFactory {
 public:
  virtual ~IWidgetFactory() = default;
  // A control of the kind inside the parent (nil: free-standing).
  virtual IControl* CreateControl(ControlKind kind, std::string_view name, IControl* parent) = 0;
  // A free-standing top-level form; its maker ends it with Destroy().
  virtual IForm* CreateForm(std::string_view name) = 0;
  // Whether a modal run nobody answers would wait for a person.
  virtual bool Interactive() const = 0;
};

// The installed factory; the headless one when none is installed.
IWidgetFactory& WidgetFactory();
// A control made by the installed factory and placed in its parent; nil
// when the factory makes none.
IControl* CreateControlAt(ControlKind kind, std::string_view name, IControl* parent, int32_t left, int32_t top,
                          int32_t width, int32_t height);
// Nil: the headless factory. Whoever installs one keeps it alive.
struct WidgetFactoryService {
  using Value = IWidgetFactory*;
  static constexpr std::string_view kName = "WidgetFactory";
};
IWidgetFactory& HeadlessWidgetFactory();

// What the user does in one modal run: the steps in order, then the result.
struct DialogAnswer {
  struct Step {
    enum class Kind : uint8_t { Text, Check, Items, ItemIndex, Click, ClickCheck, Action } kind = Kind::Text;
    std::string control;
    std::string text;
    bool flag = false;
    int32_t index = 0;
    std::vector<std::string> items;
    std::function<void(IForm&)> action;
  };
  // Only a form whose name or caption is this answers (empty: any form).
  std::string form;
  std::vector<Step> steps;
  // The result the run ends with, unless a clicked button ended it first.
  int32_t result = 1;

  DialogAnswer& Expect(std::string_view formNameOrCaption);
  DialogAnswer& SetText(std::string_view control, std::string_view text);
  DialogAnswer& SetChecked(std::string_view control, bool checked);
  DialogAnswer& SetItems(std::string_view control, std::vector<std::string> items);
  DialogAnswer& SetItemIndex(std::string_view control, int32_t index);
  DialogAnswer& Click(std::string_view control);
  // Ticks or unticks an item of a checked list.
  DialogAnswer& ClickCheck(std::string_view control, int32_t index);
  // Runs with the form shown (a test grabs its picture here).
  DialogAnswer& Do(std::function<void(IForm&)> action);
  DialogAnswer& Result(int32_t r);
};

// One modal run as it happened.
struct DialogRun {
  std::string form;     // the form's name
  std::string caption;  // its caption when the run started
  int32_t result = 0;
  bool answered = false;  // whether a queued answer ran it
  std::vector<std::string> problems;  // steps that named no control or a disabled one
};

// Stands in for the user at modal runs. Answers are used in the order
// queued, each for one run; a run with none queued takes the default result
// where nobody could answer (headless), otherwise it waits for the person.
class DialogDriver {
 public:
  static DialogDriver& Instance();

  DialogAnswer& Queue(DialogAnswer answer = {});
  // Result of an unanswered headless run: Storno, so a batch run changes
  // nothing it was not told to.
  void SetDefaultResult(int32_t r) { defaultResult_ = r; }
  int32_t DefaultResult() const { return defaultResult_; }
  size_t Pending() const { return answers_.size(); }
  const std::vector<DialogRun>& Runs() const { return runs_; }
  // Forgets answers and runs; the default result returns to 2.
  void Reset();

  // Whether a queued answer fits the form.
  bool Fits(IForm& form) const;
  // What IForm::ShowModal asks: runs the next answer that fits the form
  // and gives its result; false when none fits.
  bool Answer(IForm& form, int32_t& result);
  void Record(DialogRun run) { runs_.push_back(std::move(run)); }

 private:
  std::deque<DialogAnswer> answers_;
  std::vector<DialogRun> runs_;
  int32_t defaultResult_ = 2;
};

// Resets the driver when made and when ended (tests).
class ScopedDialogDriver {
 public:
  ScopedDialogDriver() { DialogDriver::Instance().Reset(); }
  ~ScopedDialogDriver() { DialogDriver::Instance().Reset(); }
  DialogDriver& operator*() const { return DialogDriver::Instance(); }
  DialogDriver* operator->() const { return &DialogDriver::Instance(); }
};

}  // namespace sulka
