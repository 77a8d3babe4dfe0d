/*
 * Runs the attribute dialog of a felling or hatching area and draws the hatch symbol pictures it
 * can offer. CreateForm builds the controls by name; DoIt finds them by the same names, fills them
 * from the input, runs the modal loop of the base class and, after an OK, lets File check the
 * typed text and write it to the feature and its geometry. Elements needed across the modal loop
 * are held by handle or reference, because messages processed meanwhile can free them.
 * TPrepareARESymbols is made by the first run that wants pictures and fills the combo box for the
 * later runs too.
 */
#include "forestui/tezdialog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/base/exceptions.h"
#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "forestmodel/features.h"
#include "forestui/dialogcommon.h"
#include "forestui/formfocus.h"
#include "geometry/canvas.h"
#include "geometry/geometryclasses.h"
#include "geometry/page.h"
#include "geometry/projection.h"
#include "platform/ui.h"
#include "render/drawing/areasymbols.h"
#include "render/drawing/bitmapdevice.h"
#include "render/drawing/featureinterprets.h"
#include "render/drawing/strokefont.h"
#include "ui/widgets.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "t_TezPDialog";
// The result of "Hranici do SLU": the editor sends the boundary on.
constexpr int32_t kResultBorderToSlu = 4;
constexpr int32_t kTezResultDeleteArea = 3;
// The page the pictures are drawn on.
constexpr TColor kPictureBackground = 15790320;
constexpr double kPictureScale = 15000;
constexpr double kPictureVirtualScale = 5000;
}  // namespace

SULKA_DEFINE_CLASS(TPrepareARESymbols, kUnit) {
  using C = TPrepareARESymbols;
  b.Integer<&C::PictureWidth, &C::PictureWidth>("PictureWidth");
  b.Integer<&C::PictureHeight, &C::PictureHeight>("PictureHeight");
  b.Integer<&C::GetCount>("Count").Never();
}

SULKA_DEFINE_CLASS(TTezPDialog, kUnit) {
  using C = TTezPDialog;
  b.Boolean<&C::SRFOnly, &C::SRFOnly>("SRFOnly");
  b.Boolean<&C::SRFPictures, &C::SRFPictures>("SRFPictures");
  b.Object<TElement, &C::GetBigFrame, &C::SetBigFrame>("BigFrame");
  b.Object<TElement, &C::GetFrame, &C::SetFrame>("Frame");
  b.Boolean<&C::CarryAreaFromFrame, &C::CarryAreaFromFrame>("CarryAreaFromFrame");
  // CarryArea has a setter only and works as a command, while CarryAreaFromFrame above holds the
  // choice of source which that command obeys.
  b.Boolean<nullptr, &C::SetCarryArea>("CarryArea").Never();
  b.String<&C::FrameAreaPropertyName, &C::FrameAreaPropertyName>("FrameAreaPropertyName");
  b.Boolean<&C::ReturnLines, &C::ReturnLines>("ReturnLines");
  b.Boolean<&C::BordToSluAllow, &C::BordToSluAllow>("BordToSluAllow");
}

// ---------------------------------------------------------------------------
// TPrepareARESymbols

namespace {

// Ends the progress however the run ends.
class ProgressScope {
 public:
  // The destructor runs only once this constructor has finished, so EndProgress is called just
  // when StartProgress came back without an exception.
  ProgressScope(TTool* tool, std::string_view name, int32_t min, int32_t max) : tool_(tool) {
    tool_->StartProgress(name, min, max);
  }
  ~ProgressScope() {
    try {
      tool_->EndProgress();
    } catch (...) {
      // Ending the progress only tells the main tool; a failure there must
      // not hide the run's own outcome.
    }
  }
  // Not copyable, since a copy would end the same progress a second time.
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;

 private:
  TTool* tool_;
};

// Copies row by row, so the result shares no pixels with the source. Null comes back when no
// bitmap could be created, and DrawPictures stores it as it is to keep the indexes in step.
std::unique_ptr<TBitmap> CopyOf(const TBitmap& source) {
  std::unique_ptr<TBitmap> copy = CreateBitmap(source.Width(), source.Height());
  if (!copy) return copy;
  for (int32_t row = 0; row < source.Height(); ++row)
    std::memcpy(copy->ScanLine(row), source.ScanLine(row), static_cast<size_t>(source.RowBytes()));
  return copy;
}

}  // namespace

// Error starts at 1 and falls to 0 only at the ends that count as success, so an exception from
// the drawing leaves 1 behind. The old list and the combo box are emptied first, which means that
// an early return shows no symbols of an earlier run.
void TPrepareARESymbols::DoIt() {
  Error = 1;
  items_.clear();
  pictures_.clear();
  if (combo_) {
    combo_->SetItems({});
    combo_->SetItemPictures({});
  }
  const std::string file = FileName.empty() ? ServiceFile("Srafy.txt") : FileName;
  std::vector<std::string> codes;
  {
    TPlosneZnacky library(file, nullptr);
    library.GetCodeList(codes);
  }
  std::error_code ec;
  const bool missing = !std::filesystem::exists(file, ec);
  if (codes.empty() || PictureWidth <= 0 || PictureHeight <= 0) {
    // A missing file is what the run could not do; an empty one is simply
    // no symbols.
    if (!missing) Error = 0;
    return;
  }
  DrawPictures(codes);
  if (combo_) {
    combo_->SetItems(items_);
    std::vector<const TBitmap*> pictures;
    // The combo box is handed bare pointers. The bitmaps stay owned by pictures_, whose order
    // matches items_ index for index.
    for (const auto& p : pictures_) pictures.push_back(p.get());
    combo_->SetItemPictures(pictures);
    combo_->SetItemIndex(0);
  }
  Error = 0;
}

// One bitmap is the drawing surface for every symbol and is copied after each, so items_ and
// pictures_ grow in step. Codes "5" and "12" give the items "1", "5" and "12", the first with the
// plain black picture.
void TPrepareARESymbols::DrawPictures(const std::vector<std::string>& codes) {
  std::unique_ptr<TBitmap> black = CreateBitmap(PictureWidth, PictureHeight);
  if (!black) throw Exception("Šrafy: nelze vytvořit obrázek");
  for (int32_t row = 0; row < black->Height(); ++row)
    std::memset(black->ScanLine(row), 0, static_cast<size_t>(black->RowBytes()));
  items_.push_back("1");
  // Copied before the device gets hold of the bitmap, while its pixels are still all zero.
  pictures_.push_back(CopyOf(*black));

  Owned<TBitmapDevice> device(new TBitmapDevice());
  device->SetBitmap(black.get());
  device->GetPage()->SetColor(kPictureBackground);
  TPageProjection* projection = device->GetProjection();
  projection->SetVirtualScale(kPictureVirtualScale);
  projection->Recalculate({0, 0}, device->GetPage(), kPictureScale);

  // An area over the whole picture, its reference point in the middle.
  auto* area = new TAreaElement();
  // The picture's edges are turned from pixels back into model coordinates, so the area fills the
  // picture whatever PictureWidth and PictureHeight are.
  const double left = projection->PageXToModel(0), right = projection->PageXToModel(PictureWidth);
  const double top = projection->PageYToModel(0), bottom = projection->PageYToModel(PictureHeight);
  area->AddXY(left, bottom);
  area->AddXY(left, top);
  area->AddXY(right, top);
  area->AddXY(right, bottom);
  // The bounds follow from the corners, so this has to come after the last AddXY.
  area->RecalculateBoundsFromCoords();
  area->SetAbsRefX((left + right) / 2);
  area->SetAbsRefY((top + bottom) / 2);
  Owned<Tgis_UserAreaElement> element(new Tgis_UserAreaElement());
  element->SetGeometry(area);

  Owned<Tgis_UserAreaElementInterpret> interpret(new Tgis_UserAreaElementInterpret());
  interpret->SetInput(element.get());
  interpret->Start(device.get());
  interpret->PreloadSymbols();
  {
    // DoIt has turned away an empty code list, so the upper end is at least 0; three codes give
    // the range 0 to 2.
    ProgressScope progress(this, "Prepare Symbols", 0, static_cast<int32_t>(codes.size()) - 1);
    for (size_t i = 0; i < codes.size(); ++i) {
      SetProgress(static_cast<int32_t>(i));
      ProgressText(codes[i]);
      // Lets the progress show while the loop runs. Other handlers can run at this point too.
      MessagePump().ProcessMessages();
      int32_t code = 1;
      // A code that is not a number is drawn as symbol 1 but keeps its own text in the list. The
      // second assignment makes this hold whatever the failed conversion left in the variable.
      if (!TryStrToInt(TrimSpaces(codes[i]), code)) code = 1;
      element->Znacka = code;
      device->Clear();
      interpret->DoIt();
      // The next pass draws into the same bitmap, so the picture has to be copied now.
      pictures_.push_back(CopyOf(*black));
      items_.push_back(codes[i]);
    }
  }
  interpret->Finish();
  // The device is the interpret's child while set; it goes with its own
  // owner here, after the bitmap it draws on.
  interpret->SetDevice(nullptr);
  // The device lets go of the bitmap while both still exist; the bitmap was declared first and is
  // freed last.
  device->SetBitmap(nullptr);
}

// ---------------------------------------------------------------------------
// TTezPDialog

TElement* TTezPDialog::GetBigFrame() const { return ElementByHandle(bigFrame_); }
// The frames are held by handle, with 0 for none, so one that is freed elsewhere is looked up as
// missing instead of leaving a dangling pointer.
void TTezPDialog::SetBigFrame(TElement* e) { bigFrame_ = e ? HandleOf(e) : 0; }
TElement* TTezPDialog::GetFrame() const { return ElementByHandle(frame_); }
void TTezPDialog::SetFrame(TElement* e) { frame_ = e ? HandleOf(e) : 0; }

namespace {

IControl* TezControl(TFenraDialog* d, std::string_view name) {
  IControl* c = d->FindFormControl(name);
  // Every control the dialog names is made with the form; a missing one is
  // a fault of the form, not of the user's data.
  if (!c) throw Exception("Dialog těžební plochy: chybí prvek formuláře " + std::string(name));
  return c;
}

std::string TezText(TFenraDialog* d, std::string_view name) { return TezControl(d, name)->Caption(); }

void SetTezText(TFenraDialog* d, std::string_view name, std::string_view text) {
  IControl* c = TezControl(d, name);
  if (c->Caption() != text) c->SetCaption(text);
}

// The geometry an input stands for: a bare area, or a feature's geometry.
TGeometry* GeometryOf(TElement* input) {
  if (!input) return nullptr;
  if (auto* area = input->As<TAreaElement>()) return area;
  if (auto* feature = input->As<TGeometryElement>()) return feature->GetGeometry();
  return nullptr;
}

// Sums absolute values, so parts of opposite sign do not cancel: 1200 and -300 give 1500. A part
// whose area is not a number is left out, as it would spoil the whole sum.
double MeasuredArea(TGeometry* g) {
  double sum = 0;
  for (TAreaElement* a : AreasOf(g)) {
    const double v = a->GetArea();
    if (!std::isnan(v)) sum += std::fabs(v);
  }
  return sum;
}

}  // namespace

// Lays out the controls at fixed positions and hands the form to the base class last, when its
// handlers are in place. The names are a contract: TezControl throws for a name that DoIt or File
// asks for and the form lacks, so a control must be renamed in all these places together.
void TTezPDialog::CreateForm() {
  IForm* f = NewDialogForm("TezPDialog_Form", "Těžba a šrafy", 235, 212, 375, 182);
  TFormMaker m(f, 235);
  m.Label("Label6", f, 8, 4, "Plocha:");
  m.Label("l_Area", f, 63, 4, "0", 95);
  m.Label("Label7", f, 160, 4, "m");
  // The small "2" sits two pixels above the "m", which makes the unit read as square metres.
  if (IControl* two = m.Label("Label8", f, 170, 2, "2")) {
    TControlFont font = two->Font();
    font.Size = 5;
    font.Height = -7;
    two->SetFont(font);
  }
  m.Label("Label1", f, 8, 20, "Skupina:");
  if (IControl* heading = m.Label("l_Skupina", f, 58, 20, "***", 170)) {
    TControlFont font = heading->Font();
    font.Name = "Arial";
    font.Style = fsBold;
    heading->SetFont(font);
    heading->SetTextAlign(TTextAlign::taCenter);
  }
  m.Label("Label5", f, 8, 41, "Výměra");
  if (IControl* e = m.Edit("ed_Area", f, 80, 38, 60)) e->SetTabOrder(0);
  if (IControl* b = m.Make(ControlKind::Button, "b_SetArea", f, 144, 38, 21, 21)) {
    b->SetCaption("=");
    b->SetHint("Znovu nastaví výměru dle porostní skupiny nebo plochy");
    b->SetTabOrder(1);
    b->OnClick = [this] { SetCarryArea(true); };
  }
  m.Label("Label2", f, 8, 65, "Způsob");
  if (IControl* e = m.Edit("ed_Zpusob", f, 80, 62, 60)) e->SetTabOrder(2);
  m.Label("Label3", f, 8, 89, "Naléhavost");
  if (IControl* e = m.Edit("ed_Nalehavost", f, 80, 86, 60)) e->SetTabOrder(3);
  m.Label("Label4", f, 8, 113, "Šrafa");
  if (IControl* e = m.Edit("ed_Srafa", f, 80, 110, 60)) e->SetTabOrder(4);
  // Shares its place with ed_Srafa. It starts hidden, and each run of DoIt shows one of the two
  // according to SRFPictures.
  if (IControl* c = m.Make(ControlKind::ComboBox, "ComboSRF", f, 80, 108, 105, 26)) {
    c->SetVisible(false);
    c->SetTabOrder(5);
  }
  if (IControl* c = m.Make(ControlKind::CheckBox, "cb_SRFPictures", f, 8, 138, 200, 17)) {
    c->SetCaption("Šrafy graficky");
    c->SetTabOrder(6);
  }
  if (IControl* c = m.Make(ControlKind::CheckBox, "cb_ReturnLines", f, 8, 155, 200, 17)) {
    c->SetCaption("Po zrušení vrátit linie");
    c->SetTabOrder(7);
  }
  if (IControl* b = m.Make(ControlKind::Button, "b_SLU", f, 146, 62, 86, 24)) {
    b->SetCaption("Hranici do SLU");
    b->SetModalResult(kResultBorderToSlu);
    b->SetTabOrder(8);
  }
  // The bottom panel of the base form with the delete button.
  if (IControl* p1 = f->FindControl("Panel1")) {
    p1->SetBounds(0, 174, 235, 38);
    if (IControl* ok = p1->FindControl("b_OK")) ok->SetBounds(4, 5, 70, 28);
    if (IControl* st = p1->FindControl("b_Storno")) st->SetBounds(78, 5, 70, 28);
    if (IControl* del = m.Make(ControlKind::Button, "b_Delete", p1, 152, 5, 79, 28)) {
      del->SetCaption("Zrušit plochu");
      del->SetModalResult(kTezResultDeleteArea);
      del->SetTabOrder(2);
    }
  }

  // Enter walks the fields down to OK.
  auto enterTo = [this](const char* from, const char* to) {
    if (IControl* c = FindFormControl(from)) FormFocus().OnEnterKey(c, [this, to] {
        IControl* next = FindFormControl(to);
        return next && FormFocus().SetFocus(next);
      });
  };
  enterTo("ed_Zpusob", "ed_Nalehavost");
  enterTo("ed_Nalehavost", "ed_Srafa");
  enterTo("ed_Srafa", "b_OK");
  // The area field goes straight to OK and skips the other fields, unlike the chain above.
  enterTo("ed_Area", "b_OK");
  f->OnShow = [this] { FormShown(); };
  SetForm(f);
}

// Puts the cursor into the first visible field of the three. With SRFOnly the area field is
// hidden, so the focus goes to whichever symbol control this run shows.
void TTezPDialog::FormShown() {
  for (const char* name : {"ed_Area", "ed_Srafa", "ComboSRF"}) {
    IControl* c = FindFormControl(name);
    if (c && c->Visible()) {
      FormFocus().SetFocus(c);
      return;
    }
  }
}

// With CarryAreaFromFrame the text is the frame's own FixedArea, and it is empty when the frame is
// missing or is not an area. Otherwise square metres are turned into hectares: 12500 becomes 1.25.
std::string TTezPDialog::OfferedArea(TGeometry* geometry) const {
  if (CarryAreaFromFrame) {
    TElement* frame = GetFrame();
    auto* area = frame ? frame->As<TAreaElement>() : nullptr;
    return area ? area->GetPropertyText("FixedArea") : std::string();
  }
  return DecimalsText(MeasuredArea(geometry) / 10000);
}

// The argument is ignored, so setting the property to false refills the field as well. The
// geometry of the present run is preferred; outside a run geometry_ is 0 and the input is used.
void TTezPDialog::SetCarryArea(bool) {
  if (!GetForm()) return;
  TGeometry* geometry = GeometryOf(ElementByHandle(geometry_) ? ElementByHandle(geometry_) : GetInput());
  if (!geometry) {
    SetTezText(this, "ed_Area", "000");
    return;
  }
  if (SRFOnly) return;
  SetTezText(this, "ed_Area", OfferedArea(geometry));
  MessagePump().ProcessMessages();
}

// Prepares the controls for this run, fills them, waits in the modal loop and files the values
// after an OK. Each early return leaves Result at Storno, so the caller sees a cancelled dialog.
void TTezPDialog::DoIt() {
  // A run that shows nothing must not leave an older result behind: the
  // editor deletes the area on a 3.
  Result = kResultStorno;
  IForm* f = GetForm();
  if (!f) return;
  TezControl(this, "b_SLU")->SetVisible(BordToSluAllow);
  TElement* in = GetInput();
  if (!in) return;

  IControl* combo = TezControl(this, "ComboSRF");
  TezControl(this, "ed_Srafa")->SetVisible(!SRFPictures);
  combo->SetVisible(SRFPictures);
  TezControl(this, "cb_SRFPictures")->SetChecked(SRFPictures);
  // The pictures are drawn once for the life of the dialog, in the first run that needs them,
  // because the combo box keeps its items between runs.
  if (SRFPictures && !symbols_) {
    symbols_.reset(new TPrepareARESymbols());
    symbols_->SetCombo(combo);
    symbols_->DoIt();
  }
  for (const char* name : {"b_SetArea", "ed_Nalehavost", "ed_Zpusob", "ed_Area", "Label2", "Label3", "Label5"})
    TezControl(this, name)->SetVisible(!SRFOnly);

  TAreaElement* bare = in->As<TAreaElement>();
  TGeometryElement* feature = bare ? nullptr : in->As<TGeometryElement>();
  // An input that is neither a bare area nor a feature cannot be edited, so the dialog is not
  // shown.
  if (!bare && !feature) return;
  TGeometry* geometry = bare ? bare : feature->GetGeometry();
  // Remembered for the "=" button, which has to measure the same geometry while the dialog is
  // open.
  geometry_ = geometry ? HandleOf(geometry) : 0;

  std::string heading = "***";
  if (TElement* big = GetBigFrame()) {
    heading.clear();
    for (const char* name : {"LHC", "Oddeleni", "Dilec", "Porost"}) heading += big->GetPropertyText(name) + " ";
    heading += big->GetName();
  }
  SetTezText(this, "l_Skupina", heading);
  SetTezText(this, "l_Area", DecimalsText(MeasuredArea(geometry)));
  TezControl(this, "cb_ReturnLines")->SetChecked(ReturnLines);

  // An existing feature shows its stored values, with the official area read from its geometry. A
  // bare area has no attributes yet, so only the area field gets an offer.
  if (feature) {
    if (!SRFOnly) {
      SetTezText(this, "ed_Area", geometry ? geometry->GetPropertyText("FixedArea") : std::string());
      SetTezText(this, "ed_Nalehavost", feature->GetPropertyText("NALEHAVOST"));
      SetTezText(this, "ed_Zpusob", feature->GetPropertyText("ZPUSOB"));
    }
    const std::string symbol = feature->GetPropertyText("ZNACKA");
    if (SRFPictures) {
      const std::vector<std::string> items = combo->Items();
      // The search stops at the first match, so symbol "1" selects the leading black item even if
      // the file lists a "1" as well.
      const auto it = std::find(items.begin(), items.end(), symbol);
      if (it != items.end()) combo->SetItemIndex(static_cast<int32_t>(it - items.begin()));
      else {
        // A symbol missing from the list is shown as plain text. File reads the caption of the
        // combo box, so an OK keeps that symbol instead of replacing it.
        combo->SetItemIndex(-1);
        combo->SetCaption(symbol);
      }
    } else {
      SetTezText(this, "ed_Srafa", symbol);
    }
  } else if (!SRFOnly) {
    SetTezText(this, "ed_Area", OfferedArea(geometry));
  }
  // Deleting the area and giving back its lines apply only to a feature that exists already.
  TezControl(this, "b_Delete")->SetEnabled(feature != nullptr);
  TezControl(this, "cb_ReturnLines")->SetEnabled(feature != nullptr);

  // The references and the handle are taken before the modal loop, while the elements are known to
  // exist, and are asked again after it.
  ElementRef<TGeometry> geometryRef(geometry);
  ElementRef<TGeometryElement> featureRef(feature);
  const int32_t self = HandleOf(this);
  TFenraDialog::DoIt();
  // The modal loop runs other messages; one of them may have freed us.
  if (ElementByHandle(self) != this) return;
  geometry_ = 0;
  // Both check boxes are taken over before Result is looked at, so they are remembered after a
  // Storno too. A changed picture setting takes effect in the next run.
  ReturnLines = TezControl(this, "cb_ReturnLines")->Checked();
  SRFPictures = TezControl(this, "cb_SRFPictures")->Checked();
  if (Result != kResultOK) return;
  // The raw pointers tell only whether there was an element at the start and must not be followed
  // here; the references tell whether it still exists. A feature without a geometry may go on.
  if ((feature && !featureRef) || (geometry && !geometryRef) || (!feature && !geometry)) {
    // What the dialog was run for went while it was open.
    Result = kResultStorno;
    return;
  }
  try {
    File(geometryRef.get(), featureRef.get());
  } catch (...) {
    // Result already says OK at this point. It is taken back so that a caller catching the
    // exception does not find a success.
    Result = kResultStorno;
    throw;
  }
}

// A null feature means that a new one is to be made for the geometry. All fields are checked
// before the first write, so one bad entry leaves the feature, the geometry and the output as they
// were.
void TTezPDialog::File(TGeometry* geometry, TElement* feature) {
  // Every typed value is checked before anything is written.
  // The symbol comes from the control the user saw this run.
  const bool pictures = TezControl(this, "ComboSRF")->Visible();
  const std::string symbol = TrimSpaces(pictures ? TezText(this, "ComboSRF") : TezText(this, "ed_Srafa"));
  struct Field {
    const char* attribute;
    const char* caption;
    std::string text;
    bool decimal;
  };
  std::vector<Field> fields;
  if (!SRFOnly) {
    fields.push_back({"FixedArea", "Výměra", TrimSpaces(TezText(this, "ed_Area")), true});
    fields.push_back({"NALEHAVOST", "Naléhavost", TrimSpaces(TezText(this, "ed_Nalehavost")), false});
    fields.push_back({"ZPUSOB", "Způsob", TrimSpaces(TezText(this, "ed_Zpusob")), false});
  }
  fields.push_back({"ZNACKA", "Šrafa", symbol, false});
  for (Field& field : fields) {
    // An empty field counts as zero and is written as "0".
    if (field.text.empty()) field.text = "0";
    int32_t whole = 0;
    // The number is parsed just to test it; the text itself is what gets written. "2.5" is refused
    // as an urgency, which must be whole.
    if (field.decimal ? !IsFloatStr(field.text) : !TryStrToInt(field.text, whole))
      throw EConvertError(std::string("Pole \"") + field.caption + "\": '" + field.text + "' není platné " +
                          (field.decimal ? "číslo." : "celé číslo."));
  }

  if (!feature) {
    auto* made = SRFOnly ? static_cast<TGeometryElement*>(new TSRFPlocha())
                         : static_cast<TGeometryElement*>(new TTEZPlocha());
    made->SetGeometry(geometry);
    feature = made;
  }
  // Set only after the checks, so a refused entry hands no new feature to the caller.
  SetOutput(feature);
  for (const Field& field : fields) {
    // The official area belongs to the geometry, the other values to the feature. Without a
    // geometry the typed area is dropped.
    if (std::string_view(field.attribute) == "FixedArea") {
      if (geometry) geometry->SetPropertyText(field.attribute, field.text);
    } else {
      feature->SetPropertyText(field.attribute, field.text);
    }
  }
  // Written for new and existing features alike, so an earlier value is replaced on every OK.
  feature->SetPropertyText("Barva", "15");
}

void RegisterTezPDialogModule() {
  RegisterElementClass(TPrepareARESymbols::StaticClass());
  RegisterElementClass(TTezPDialog::StaticClass());
}

}  // namespace sulka
