/*
 * Measures block texts with the drawing font, cuts labels into dashes, letters and a body, and
 * turns texts and point symbols into block lines or outline areas. The text tools load an element
 * into one shared font text, and the font works on that copy; results go back to the element or
 * into new shapes. The line tools put a capturing device in front of the real one, draw the input
 * once and refile the caught strokes as block lines. Tools with an output check it through
 * CheckedOutput before they draw. Long runs pump window messages, so loops compare their index
 * with the current count.
 */
#include "editing/annotation/texttools.h"

#include <cmath>
#include <functional>
#include <utility>

#include <fmt/format.h>

#include "core/elements/attributes.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "editing/editors/polylinedevice.h"
#include "exchange/block/blockelements.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/rectentity.h"
#include "platform/ui.h"
#include "render/drawing/device.h"
#include "render/drawing/pointsymbols.h"
#include "render/drawing/strokefont.h"
#include "render/drawing/textinterpret.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "t_Annotation";
constexpr int kProgressStep = 50;

// An underscore counts as a dash wherever labels are tested or cut.
bool IsDash(char c) { return c == '-' || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Null for a missing text, a text without geometry and a geometry of another kind, so one test by
// the caller covers the three cases.
TTextElement* TextGeometry(TMavelTextElement* text) {
  TGeometry* g = text ? text->GetGeometry() : nullptr;
  return g ? g->As<TTextElement>() : nullptr;
}

// Every 50th element moves the progress on and lets the window breathe.
void Step(TTool* tool, bool progress, int index) {
  // Index 0 passes the test too, so the first element already sets the progress.
  if (!progress || index % kProgressStep != 0) return;
  tool->SetProgress(index);
  MessagePump().ProcessMessages();
}

// A closed line through the points (the first repeated at the end) as the
// one member of a line-bounded area.
TPolyLineAreaElement* RingArea(const TPointRec (&corners)[4]) {
  auto* line = new TPolyLineElement();
  for (const TPointRec& p : corners) line->AddXY(p.X, p.Y);
  line->AddXY(corners[0].X, corners[0].Y);
  line->RecalculateBoundsFromCoords();
  line->UpdateLabelPoint();
  auto* area = new TPolyLineAreaElement();
  area->AddLine(line, true);
  return area;
}

// The attributes of the block element the shape stands for, readable by
// name from the shape's feature.
TDynamicProperties* AttributesOf(TMaveLElement* source) {
  auto* bag = new TDynamicProperties();
  for (const char* name : {"Cislo", "Druh", "Barva", "Znacka"}) bag->SetPropertyText(name, source->GetPropertyText(name));
  if (auto* text = source->As<TMavelTextElement>()) bag->SetPropertyText("Text", text->GetText());
  return bag;
}

// The area into the output, or with features a feature holding it and the
// source's attributes; named either way.
void PutShape(TEntity* output, TPolyLineAreaElement* area, TMaveLElement* source, const std::string& name,
              bool features) {
  // Without features the area goes out bare and the source's attributes are not carried over; the
  // name is then the one link to the source.
  if (!features) {
    area->SetName(name);
    output->SetNextElement(area);
    return;
  }
  auto* feature = new TPropertyGeometryElement();
  feature->SetGeometry(area);
  feature->SetProperties(AttributesOf(source));
  feature->SetName(name);
  output->SetNextElement(feature);
}

void ExtendOutput(TEntity* output) {
  // An output that is no TRectEntity is left as it is.
  if (auto* box = output->As<TRectEntity>()) box->ExtendByChildren();
}

// The capturing device over the real one, with a list of the tool's own
// that outlives the device. attach hands the drawing side (renderer or
// symbol library) the device to draw on: the capturing one while it lives,
// the real one again when it goes, also when a drawing fails.
struct Capture {
  // List and device both become children of the tool. The device gets its list and its target
  // before it is attached, so the drawing side never meets a half-prepared one.
  Capture(TTool* tool, TDevice* target, std::function<void(TDevice*)> attach)
      : owner(tool), real(target), attach(std::move(attach)) {
    lines = new TRectEntity();
    tool->SetNextElement(lines);
    device = new TPolyLine_Device();
    tool->SetNextElement(device);
    device->SetLines(lines);
    device->SetDevice(target);
    // The parameter of the same name hides the member and has been moved from; without this-> the
    // call would go to the emptied function.
    this->attach(device);
  }
  // The device goes; the list stays with the tool.
  void FreeDevice() {
    // Makes a second call harmless: StrokeToLines frees the device early, and the destructor calls
    // this again.
    if (!device) return;
    // The drawing side is turned back to the real device before the capturing one is freed, so it
    // is not left holding a dead pointer.
    attach(real);
    device->SetElementToRemove(lines);
    owner->FreeElement(device);
    device = nullptr;
  }
  // The device goes before the list because it still refers to the list. A caller that wants to
  // keep strokes must take them out before the Capture leaves its scope.
  ~Capture() {
    FreeDevice();
    owner->FreeElement(lines);
  }
  // Frees the strokes but leaves the device attached, so one Capture can serve many symbols in
  // turn.
  void Empty() {
    while (lines->GetCount() > 0) lines->FreeElementAt(lines->GetLastIndex());
  }

  TTool* owner;
  TDevice* real;
  std::function<void(TDevice*)> attach;
  TRectEntity* lines = nullptr;
  // Null once FreeDevice has run; that is also how FreeDevice knows its work is done.
  TPolyLine_Device* device = nullptr;
};

// Every captured stroke, from the last to the first, becomes the geometry
// of a new block line of the output.
void CapturedToLines(TTool* tool, TEntity* captured, TEntity* output, bool progress) {
  // The bar starts again for this second phase. As the walk runs downwards, the reported values
  // fall: 120 strokes report 100, 50 and 0.
  if (progress) {
    tool->SetProgress(0);
    tool->SetProgressMax(captured->GetLastIndex());
  }
  for (int i = captured->GetLastIndex(); i >= 0; --i) {
    Step(tool, progress, i);
    // Step may have handled window messages that shortened the list, so the index is checked again
    // before it is used.
    if (i >= captured->GetCount()) continue;
    auto* stroke = captured->Children()[size_t(i)]->As<TPolyLineElement>();
    // Anything that is not a polyline stays in the captured list.
    if (!stroke) continue;
    // Taken out by its place: the list is walked from its end, so no
    // search over the strokes before it.
    captured->DeleteElement(i);
    auto* line = new TMavelLineElement();
    // Each line gets the same fixed kind, colour and symbol, whatever the element it was drawn
    // from had.
    line->Druh = 1;
    line->Barva = 13;
    line->Znacka = 0;
    // The stroke itself becomes the geometry. It was taken out of the captured list without being
    // freed, so it outlives that list.
    line->SetGeometry(stroke);
    output->SetNextElement(line);
  }
  ExtendOutput(output);
}

// Error 1 until the tool is ready (a device and what else it needs) and has
// a container input and a container output: a new layer, the tool's child,
// when none is given.
TEntity* CheckedOutput(TTool* tool, bool ready) {
  // Set first, so that each early return below leaves it standing.
  tool->Error = 1;
  if (!ready || !tool->GetInput() || !tool->GetInput()->AsEntity()) return nullptr;
  if (!tool->GetOutput()) {
    auto* layer = new TGeometryElementCollection();
    tool->SetNextElement(layer);
    // The new layer stays set as the Output, so a later run with it still in place adds to the
    // same layer.
    tool->SetOutput(layer);
  }
  TEntity* output = tool->GetOutput()->AsEntity();
  if (!output) return nullptr;
  tool->Error = 0;
  return output;
}

// Every element of the input drawn onto a capturing device over the real
// one (attach hands the drawing side the device to draw on), the strokes
// then filed as block lines of the output.
void StrokeToLines(TTool* tool, const std::string& comment, TDevice* device, TEntity* output,
                   const std::function<void(TDevice*)>& attach, const std::function<void(TElement*)>& draw) {
  // Not checked again here: CheckedOutput has already refused a missing input or one that is no
  // container.
  TEntity* input = tool->GetInput()->AsEntity();
  Capture capture(tool, device, attach);
  const bool progress = input->GetCount() >= 51;
  if (progress) tool->StartProgress(comment, 0, input->GetLastIndex());
  capture.device->BeginDrawing();
  // The strokes gather in the capture's own list and reach the output after this loop, so the
  // output does not grow while the input is being walked.
  for (int i = 0; i < input->GetCount(); ++i) {
    draw(input->Children()[size_t(i)]);
    Step(tool, progress, i);
  }
  capture.device->EndDrawing();
  // The drawing side gets its real device back before the strokes are filed; capture.lines
  // survives this call and is read next.
  capture.FreeDevice();
  CapturedToLines(tool, capture.lines, output, progress);
  if (progress) tool->EndProgress();
}

}  // namespace

// ---------------------------------------------------------------------------
// Cutting labels

std::string TrimLabel(std::string_view text) {
  // Spaces and zero characters are cut at both ends, tabs are not. A text of blanks alone gives an
  // empty string.
  const auto blank = [](char c) { return c == ' ' || c == '\0'; };
  size_t b = 0, e = text.size();
  while (b < e && blank(text[b])) ++b;
  while (e > b && blank(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

// A label that starts with a digit is split only if it holds a dash: "123" and "123a" stay whole,
// "123-" and "a12" are split. An empty label is never split.
bool LabelWantsSplit(std::string_view trimmed) {
  if (trimmed.empty()) return false;
  return !IsDigit(trimmed[0]) || trimmed.find_first_of("-_") != std::string_view::npos;
}

// One cursor moves through the text, and each piece takes characters until the first that does not
// belong to it, so any piece may be empty. "-ab 12c- x" gives Prefix "-", Letters "ab", Body
// "12c", Suffix "-" and Rest " x". A dash in the middle ends the body: "a-12" gives Letters "a",
// an empty Body, Suffix "-" and Rest "12".
LabelPieces CutLabel(std::string_view text) {
  LabelPieces p;
  size_t i = 0;
  const size_t n = text.size();
  const auto take = [&](std::string& piece, auto belongs) {
    const size_t from = i;
    while (i < n && belongs(text[i])) ++i;
    piece.assign(text.substr(from, i - from));
  };
  const auto blanks = [&] {
    while (i < n && text[i] == ' ') ++i;
  };
  take(p.Prefix, IsDash);
  blanks();
  take(p.Letters, [](char c) { return c != ' ' && !IsDash(c) && !IsDigit(c); });
  blanks();
  // Letters are allowed here, so a number keeps the letter behind it, as in "12a".
  take(p.Body, [](char c) { return c != ' ' && !IsDash(c); });
  blanks();
  take(p.Suffix, IsDash);
  // Blanks after the suffix are not skipped. With a label trimmed beforehand, a non-empty Rest
  // therefore holds real characters.
  p.Rest.assign(text.substr(i));
  return p;
}

// ---------------------------------------------------------------------------
// Measuring

std::string TCheckMavelTextRectangle::GetArgumentName(int index) {
  switch (index) {
    case 2: return "InfoByDruh";
    case 3: return "ColorByDruh";
    default: return TBGIFTool::GetArgumentName(index);
  }
}

// On success the shared Text() holds this element's text until the next load; on failure it keeps
// what it held before.
bool TCheckMavelTextRectangle::LoadFontText(TMavelTextElement* t) {
  if (!TextGeometry(t) || !GetDevice()) return false;
  LoadMapText(Text(), t);
  return true;
}

// Loads the element into the shared text, lets the font measure it, and writes box and reference
// point back into the element's geometry. Without a text geometry or a device the element stays
// untouched and nothing is reported.
void TCheckMavelTextRectangle::MeasureWith(TBGIFont* font, TMavelTextElement* t) {
  if (!LoadFontText(t)) return;
  TBGIText* text = Text();
  font->SetText(text);
  if (InfoByDruh) {
    // The style is applied before the bounds are taken, because it sets the height, width factor,
    // slant and spacing they depend on. The values are copied into the element as well, so that it
    // matches the box it gets.
    font->ApplyStyle(t->Druh);
    t->TextMode = text->SizeMode;
    t->MavelFont = text->FontNumber;
    t->Height = text->Height;
    t->WidthCoef = text->WidthFactor;
    t->Slope = text->Slant;
    t->Distance = text->Spacing;
    // ColorByDruh has an effect only together with InfoByDruh.
    if (ColorByDruh) t->Barva = static_cast<int16_t>(text->GetBarva());
  }
  // Must come before the rectangle is read, as it brings the text's box up to date.
  font->GetTextBounds();
  const TRectangle* r = text->GetRectangle();
  TTextElement* g = TextGeometry(t);
  g->SetBounds({r->GetMinX(), r->GetMinY(), r->GetMaxX(), r->GetMaxY()});
  const TCoordinate* start = t->GetStartPoint();
  g->SetAbsRefX(start->GetX());
  g->SetAbsRefY(start->GetY());
}

void TCheckMavelTextRectangle::MeasureText(TMavelTextElement* text) { MeasureWith(Font(), text); }

void TCheckMavelTextRectangle::DoIt() {
  // Becomes true once the input is a text or a container; it does not tell whether any text was
  // measured.
  worked_ = false;
  TElement* in = GetInput();
  if (!in) return;
  if (auto* text = in->As<TMavelTextElement>()) {
    worked_ = true;
    MeasureText(text);
    return;
  }
  TEntity* input = in->AsEntity();
  if (!input) return;
  worked_ = true;
  const bool progress = input->GetCount() > 100;
  if (progress) StartProgress(Comment, 0, input->GetLastIndex());
  TBGIFont* font = Font();
  for (int i = 0; i < input->GetCount(); ++i) {
    if (auto* text = input->Children()[size_t(i)]->As<TMavelTextElement>()) MeasureWith(font, text);
    Step(this, progress, i);
  }
  if (progress) EndProgress();
}

// ---------------------------------------------------------------------------
// Splitting

TEntity* TSeparateNoNumberTexts::GetLins() {
  // The list is made at the first request as a child of the tool; later calls return the same one
  // while lins_ still holds it.
  if (TEntity* lins = lins_.get()) return lins;
  auto* lins = new TOwnerEntity();
  lins->SetName("LIN");
  SetNextElement(lins);
  lins_ = lins;
  return lins;
}

// Colour, direction, attributes and code page come from the source, while the lettering follows
// from the given kind when the piece is measured, as DoIt has switched InfoByDruh on. The piece
// belongs to no list yet; the caller has to file it.
TMavelTextElement* TSeparateNoNumberTexts::NewPiece(TMavelTextElement* source, const std::string& piece,
                                                    int32_t kind, double x, double y) {
  auto* text = new TMavelTextElement();
  auto* g = new TTextElement();
  g->Text = piece;
  text->SetGeometry(g);
  text->Barva = source->Barva;
  text->Direction = source->Direction;
  text->TextAtrib = source->TextAtrib;
  text->CodePage = source->CodePage;
  text->Druh = static_cast<int16_t>(kind);
  TCoordinate* start = text->GetStartPoint();
  // The start point is set before measuring, since the box and the reference point are derived
  // from it.
  start->SetX(x);
  start->SetY(y);
  MeasureText(text);
  return text;
}

// Lays the pieces side by side from the old start point, moving x to the right edge of each.
// "-ab12-" puts the first "-" at the start into Lins, "ab" behind it at the end of the input, "12"
// into the element itself and the last "-" into Lins. LinkDistance separates the dashes from their
// neighbours. Only x moves; y stays the same for each piece.
void TSeparateNoNumberTexts::Separate(TMavelTextElement* t, TEntity* input) {
  const std::string label = TrimLabel(t->GetText());
  if (!LabelWantsSplit(label)) return;
  const LabelPieces p = CutLabel(label);
  // What follows the trailing dashes would be lost: such a label is left
  // whole and named when the run ends.
  if (!p.Rest.empty()) {
    notSplit_.push_back(label);
    return;
  }
  // Counts labels that are cut or merely restyled; labels left whole do not reach this line.
  ++NModify;
  ProgressText(std::to_string(NModify));
  MessagePump().ProcessMessages();
  // The new kind is for letters alone; dashes and body keep the kind of the source.
  const int32_t kind = (t->Druh == Style || t->Druh == Style1) ? NStyle : NAltStyle;
  // A label of letters only needs no new element: it changes its kind in place and is measured
  // again.
  if (p.Prefix.empty() && p.Body.empty() && p.Suffix.empty()) {
    t->Druh = static_cast<int16_t>(kind);
    MeasureText(t);
    return;
  }
  TCoordinate* start = t->GetStartPoint();
  double x = start->GetX();
  const double y = start->GetY();
  if (!p.Prefix.empty()) {
    TMavelTextElement* dashes = NewPiece(t, p.Prefix, t->Druh, x, y);
    GetLins()->SetNextElement(dashes);
    x = dashes->GetMaxX() + LinkDistance;
  }
  if (!p.Letters.empty()) {
    TMavelTextElement* letters = NewPiece(t, p.Letters, kind, x, y);
    input->SetNextElement(letters);
    // No LinkDistance here, so the body follows the letters directly.
    x = letters->GetMaxX();
  }
  // Set even when the body is empty: the empty text marks the element for removal by the second
  // pass of DoIt, which may not lose elements while its first pass is running.
  t->SetText(p.Body);
  if (!p.Body.empty()) {
    start->SetX(x);
    MeasureText(t);
    x = t->GetMaxX() + LinkDistance;
  }
  if (!p.Suffix.empty()) GetLins()->SetNextElement(NewPiece(t, p.Suffix, t->Druh, x, y));
}

void TSeparateNoNumberTexts::DoIt() {
  notSplit_.clear();
  NModify = 0;
  TElement* in = GetInput();
  // 1 means no input, 2 no device, 3 an input that is no container. The tests run in this order,
  // and the first that applies wins.
  Error = !in ? 1 : !GetDevice() ? 2 : !in->AsEntity() ? 3 : 0;
  if (Error != 0) return;
  TEntity* input = in->AsEntity();
  const bool progress = input->GetCount() > 100;
  if (progress) StartProgress(Comment, 0, input->GetLastIndex());
  NModify = 0;
  // The pieces need it: MeasureWith then takes their height, slant and spacing from their new
  // kind.
  InfoByDruh = true;
  // The letters put at the end of the input are pieces already.
  const int count = input->GetCount();
  for (int i = 0; i < count && i < input->GetCount(); ++i) {
    auto* text = input->Children()[size_t(i)]->As<TMavelTextElement>();
    if (text && (text->Druh == Style || text->Druh == Style1 || text->Druh == AltStyle || text->Druh == AltStyle1))
      Separate(text, input);
    Step(this, progress, i);
  }
  // Runs from the end, so freeing an element does not shift those still to be visited. It removes
  // each empty block text of the input, including one that was empty before the run.
  for (int i = input->GetLastIndex(); i >= 0; --i) {
    Step(this, progress, i);
    if (i >= input->GetCount()) continue;
    auto* text = input->Children()[size_t(i)]->As<TMavelTextElement>();
    if (text && text->GetText().empty()) input->FreeElement(text);
  }
  if (progress) EndProgress();
  // One message after the run names the labels together, for example "a-12", "b-7", instead of one
  // message per label.
  if (!notSplit_.empty()) {
    std::string list;
    for (const std::string& label : notSplit_) list += (list.empty() ? "" : ", ") + ("\"" + label + "\"");
    Report("Texty, za jejichž pomlčkami ještě něco následuje, zůstaly nerozdělené: " + list, MsgKind::Warning);
  }
}

// ---------------------------------------------------------------------------
// Texts to lines and shapes

std::string TMavelTextToLines::GetArgumentName(int index) {
  // Other indexes go straight to TBGIFTool, so the names InfoByDruh and ColorByDruh do not appear
  // among this tool's arguments.
  return index == 2 ? "Output" : TBGIFTool::GetArgumentName(index);
}

void TMavelTextToLines::DoIt() {
  worked_ = false;
  TEntity* output = CheckedOutput(this, GetDevice() != nullptr);
  if (!output) return;
  worked_ = true;
  TBGIFont* font = Font();
  StrokeToLines(
      this, Comment, GetDevice(), output, [font](TDevice* d) { font->SetDevice(d); },
      [this, font](TElement* e) {
        auto* text = e->As<TMavelTextElement>();
        if (!text || !TextGeometry(text)) return;
        // Loads the text into the font, which DrawText relies on. It also rewrites the box of the
        // source text, and its lettering when InfoByDruh is set.
        MeasureWith(font, text);
        font->DrawText();
      });
}

std::string TMavelTextToShapes::GetArgumentName(int index) {
  return index == 3 ? "CreateGeometryElements" : TMavelTextToLines::GetArgumentName(index);
}

void TMavelTextToShapes::DoIt() {
  worked_ = false;
  TEntity* output = CheckedOutput(this, GetDevice() != nullptr);
  if (!output) return;
  worked_ = true;
  TEntity* input = GetInput()->AsEntity();
  TBGIFont* font = Font();
  const bool progress = input->GetCount() > 50;
  if (progress) StartProgress(Comment, 0, input->GetLastIndex());
  for (int i = 0; i < input->GetCount(); ++i) {
    auto* t = input->Children()[size_t(i)]->As<TMavelTextElement>();
    // The text is only loaded, not passed through MeasureWith, so the input elements keep their
    // box and style.
    if (t && LoadFontText(t)) {
      TBGIText* text = Text();
      font->SetText(text);
      // The box of the string turned by the text's angle; the slant
      // leaves it as it is.
      const double w = font->GetTextWidth(text->GetVeta());
      const double h = font->GetTextHeight();
      const double c = std::cos(text->Angle), s = std::sin(text->Angle);
      const double x = text->GetPosition()->GetX(), y = text->GetPosition()->GetY();
      // The corners run round the box from the text's position, with w along the writing direction
      // and h at right angles to it. At position (10, 20) with w = 4, h = 2 and a quarter turn (c
      // = 0, s = 1) they are (10, 20), (10, 24), (8, 24) and (8, 20).
      const TPointRec corners[4] = {{x, y}, {x + w * c, y + w * s}, {x + w * c - h * s, y + w * s + h * c}, {x - h * s, y + h * c}};
      PutShape(output, RingArea(corners), t, text->GetVeta(), CreateGeometryElements);
    }
    Step(this, progress, i);
  }
  ExtendOutput(output);
  if (progress) EndProgress();
}

// ---------------------------------------------------------------------------
// Points to lines and shapes

TMavelPointToLines::TMavelPointToLines() : symbols_(std::make_unique<TMaveLSymbols>(ServiceFile("Fonty.txt"))) {}

// Defined here, where TMaveLSymbols is a complete type, as the deleter of the unique_ptr requires.
TMavelPointToLines::~TMavelPointToLines() = default;

TDevice* TMavelPointToLines::GetDevice() const { return device_.get(); }

// The symbol library follows the tool's device. During a capture only the library is redirected;
// device_ keeps naming the real one.
void TMavelPointToLines::SetDevice(TDevice* device) {
  device_ = device;
  if (symbols_) symbols_->SetDevice(device);
}

std::string TMavelPointToLines::GetArgumentName(int index) {
  switch (index) {
    case 0: return "Device";
    case 1: return "Comment";
    case 2: return "Output";
    default: return {};
  }
}

void TMavelPointToLines::DoIt() {
  TEntity* output = CheckedOutput(this, GetDevice() && symbols_);
  if (!output) return;
  TMaveLSymbols* symbols = symbols_.get();
  StrokeToLines(
      this, Comment, GetDevice(), output, [symbols](TDevice* d) { symbols->SetDevice(d); },
      [symbols](TElement* e) {
        auto* point = e->As<TMavelPointElement>();
        // The symbol number alone selects the drawing; points without geometry are skipped.
        if (point && point->GetGeometry()) symbols->DrawPointSymbol(point->GetGeometry(), point->Znacka);
      });
}

std::string TMavelPointToShapes::GetArgumentName(int index) {
  return index == 3 ? "CreateGeometryElements" : TMavelPointToLines::GetArgumentName(index);
}

void TMavelPointToShapes::DoIt() {
  TEntity* output = CheckedOutput(this, GetDevice() && Symbols());
  if (!output) return;
  TEntity* input = GetInput()->AsEntity();
  TMaveLSymbols* symbols = Symbols();
  // One capture serves the whole run. Its strokes are never filed, only their common box is used,
  // and its destructor puts the real device back into the symbol library.
  Capture capture(this, GetDevice(), [symbols](TDevice* d) { symbols->SetDevice(d); });
  const bool progress = input->GetCount() > 50;
  if (progress) StartProgress(Comment, 0, input->GetLastIndex());
  for (int i = 0; i < input->GetCount(); ++i) {
    auto* point = input->Children()[size_t(i)]->As<TMavelPointElement>();
    if (point && point->GetGeometry()) {
      capture.Empty();
      capture.device->BeginDrawing();
      symbols->DrawPointSymbol(point->GetGeometry(), point->Znacka);
      capture.device->EndDrawing();
      // The box must be brought up to date after the drawing, before GetRectangle is read below.
      capture.lines->RecalculateBounds();
      // A symbol that draws nothing has no box to outline.
      if (capture.lines->GetCount() > 0) {
        const TRectangle* r = capture.lines->GetRectangle();
        const TPointRec corners[4] = {
            {r->GetMinX(), r->GetMinY()}, {r->GetMaxX(), r->GetMinY()}, {r->GetMaxX(), r->GetMaxY()}, {r->GetMinX(), r->GetMaxY()}};
        // The area is named by kind and symbol: kind 4 with symbol 17 gives "4:17".
        PutShape(output, RingArea(corners), point, fmt::format("{}:{}", point->Druh, point->Znacka),
                 CreateGeometryElements);
      }
      // The outline has its own copy of the corner values, so the strokes can go at once instead
      // of waiting for the next point.
      capture.Empty();
    }
    Step(this, progress, i);
  }
  ExtendOutput(output);
  if (progress) EndProgress();
}

// ---------------------------------------------------------------------------
// Class records

SULKA_DEFINE_CLASS(TCheckMavelTextRectangle, kUnit) {
  using C = TCheckMavelTextRectangle;
  b.Boolean<&C::InfoByDruh, &C::InfoByDruh>("InfoByDruh");
  b.Boolean<&C::ColorByDruh, &C::ColorByDruh>("ColorByDruh");
}

SULKA_DEFINE_CLASS(TSeparateNoNumberTexts, kUnit) {
  using C = TSeparateNoNumberTexts;
  b.Integer<&C::Style, &C::Style>("Style");
  b.Integer<&C::Style1, &C::Style1>("Style1");
  b.Integer<&C::AltStyle, &C::AltStyle>("AltStyle");
  b.Integer<&C::AltStyle1, &C::AltStyle1>("AltStyle1");
  b.Integer<&C::NStyle, &C::NStyle>("NStyle");
  b.Integer<&C::NAltStyle, &C::NAltStyle>("NAltStyle");
  b.Float<&C::LinkDistance, &C::LinkDistance>("LinkDistance");
  // Can be set by name like the others, but each run of DoIt starts it again from 0.
  b.Integer<&C::NModify, &C::NModify>("NModify");
  // Reading this property creates the list if there is none, because it goes through GetLins. No
  // setter is given.
  b.Object<TEntity, &C::GetLins>("Lins").Never();
}

SULKA_DEFINE_CLASS(TMavelTextToLines, kUnit) {}

SULKA_DEFINE_CLASS(TMavelTextToShapes, kUnit) {
  using C = TMavelTextToShapes;
  b.Boolean<&C::CreateGeometryElements, &C::CreateGeometryElements>("CreateGeometryElements");
}

SULKA_DEFINE_CLASS(TMavelPointToLines, kUnit) {
  using C = TMavelPointToLines;
  // Set through SetDevice rather than the field, so that the symbol library receives the device
  // too.
  b.Object<TDevice, &C::GetDevice, &C::SetDevice>("Device").Never();
  b.String<&C::Comment, &C::Comment>("Comment");
}

SULKA_DEFINE_CLASS(TMavelPointToShapes, kUnit) {
  using C = TMavelPointToShapes;
  b.Boolean<&C::CreateGeometryElements, &C::CreateGeometryElements>("CreateGeometryElements");
}

// May be called repeatedly: the flag lets the classes be registered once and turns later calls
// into no-ops.
void RegisterTextToolsModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TCheckMavelTextRectangle::StaticClass());
  RegisterElementClass(TSeparateNoNumberTexts::StaticClass());
  RegisterElementClass(TMavelTextToLines::StaticClass());
  RegisterElementClass(TMavelTextToShapes::StaticClass());
  RegisterElementClass(TMavelPointToLines::StaticClass());
  RegisterElementClass(TMavelPointToShapes::StaticClass());
}

}  // namespace sulka
