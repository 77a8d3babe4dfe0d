/*
 * Builds window-font texts as a tree of elements. Setters attach what they are given or make with
 * SetNextElement, so scripts grow a block by repeated assignments: one to NextParagraphName adds a
 * paragraph and makes it the actual one, which ActualParagraph then returns for adding runs and
 * styles. Formatted texts keep a reference to their single style beside the tree. Plain text
 * blocks stand apart and hold a list of lines, read from a file or copied from another list.
 */
#include "render/drawing/textmodel.h"

#include "core/base/exceptions.h"
#include "core/base/fileio.h"
#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/valueelements.h"
#include "geometry/drawstyles.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "T_TextModel";
}  // namespace

SULKA_DEFINE_CLASS(TTextStyle, kUnit) {
  using C = TTextStyle;
  b.Integer<&C::TextColor, &C::TextColor>("TextColor");
  b.Float<&C::TextHeight, &C::TextHeight>("TextHeight");
  b.Integer<&C::TextSize, &C::TextSize>("TextSize");
  b.String<&C::FontName, &C::FontName>("FontName");
  b.SetOf<&C::FontStyle, &C::FontStyle>("FontStyle", FontStyleType());
}

SULKA_DEFINE_CLASS(TParagraphStyle, kUnit) {
  using C = TParagraphStyle;
  b.Float<&C::LineHeight, &C::LineHeight>("LineHeight");
  b.Integer<&C::LineSize, &C::LineSize>("LineSize");
}

SULKA_DEFINE_CLASS(TPlainTextBlock, kUnit) {
  b.Object<TStringListElement, &TPlainTextBlock::GetLines, &TPlainTextBlock::SetLines>("Lines").Never();
}

SULKA_DEFINE_CLASS(TPlainText, kUnit) {
  using C = TPlainText;
  b.String<&C::Text, &C::Text>("Text");
  b.Object<TTextStyle, &C::GetTextStyle, &C::SetTextStyle>("TextStyle").Never();
  // It has no getter because assigning is an action: true gives a formatted text a fresh style,
  // false changes nothing.
  b.Boolean<nullptr, &C::SetNewStyle>("NewStyle").Never();
}

SULKA_DEFINE_CLASS(TFormatedText, kUnit) {}
SULKA_DEFINE_CLASS(TVariableText, kUnit) {}

SULKA_DEFINE_CLASS(TParagraph, kUnit) {
  using C = TParagraph;
  b.Object<TParagraphStyle, &C::GetParagraphStyle, &C::SetParagraphStyle>("ParagraphStyle").Never();
  b.Object<TFormatedText, nullptr, &C::SetNextText>("NextText").Never();
  b.String<nullptr, &C::SetNextTextName>("NextTextName").Never();
}

SULKA_DEFINE_CLASS(TFormatedTextBlock, kUnit) {
  using C = TFormatedTextBlock;
  b.String<nullptr, &C::SetNextParagraphName>("NextParagraphName").Never();
  b.Object<TParagraph, nullptr, &C::SetNextParagraph>("NextParagraph").Never();
  b.String<nullptr, &C::SetFindParagraphName>("FindParagraphName").Never();
  b.Object<TParagraph, &C::GetActualParagraph>("ActualParagraph").Never();
}

// ---------------------------------------------------------------------------

TStringListElement* TPlainTextBlock::GetLines() {
  if (!lines_.get()) {
    auto* l = new TStringListElement();
    lines_ = l;
    SetNextElement(l);
  }
  return lines_.get();
}

void TPlainTextBlock::SetLines(TStringListElement* lines) {
  TStringListElement* own = GetLines();
  // Assigning the block's own list must stop here, since FreeAll below would empty the source
  // before it is copied.
  if (lines == own) return;
  own->FreeAll();
  // A null list therefore leaves the block empty.
  if (!lines) return;
  for (int i = 0; i < lines->GetCount(); ++i)
    if (TStringElement* item = lines->GetItem(i))
      own->AddValue(item->IsNameStored() ? item->GetName() : std::string(), item->GetAsString());
}

std::vector<std::string> TPlainTextBlock::LineTexts() const {
  std::vector<std::string> out;
  TStringListElement* l = lines_.get();
  for (int i = 0; l && i < l->GetCount(); ++i) {
    // Read lines are values without a name; lines handed in as a list may
    // be name=value items.
    TStringElement* item = l->GetItem(i);
    if (!item) continue;
    const std::string name = item->IsNameStored() ? item->GetName() : std::string();
    const std::string value = item->GetAsString();
    // Name a with value b gives a=b; if either is empty, the other stands alone without the equals
    // sign.
    out.push_back(name.empty() ? value : value.empty() ? name : name + "=" + value);
  }
  return out;
}

void TPlainTextBlock::ReadFile(std::string_view name) {
  TStringListElement* own = GetLines();
  // The old lines go before the file is read, so a failed read throws and leaves the block empty.
  own->FreeAll();
  std::string bytes;
  if (!ReadFileBytes(ResolvePath(name), bytes)) throw Exception("Nelze číst soubor " + std::string(name));
  // Every line, empty ones too: a text block keeps its layout.
  for (const std::string& line : SplitLines(Cp1250ToUtf8(bytes))) own->AddValue("", line);
}

void TFormatedText::SetTextStyle(TTextStyle* style) {
  TTextStyle* old = style_.get();
  // Setting the style already held must do nothing, or it would be freed below while still in use.
  if (old == style) return;
  style_ = style;
  // The old style is freed only after style_ has moved on, so the reference does not point at an
  // element being destroyed. A null style simply leaves the text without one.
  if (old) FreeElement(old);
  if (style) SetNextElement(style);
}

void TFormatedText::SetNewStyle(bool value) {
  // MakeStyle is virtual, so a paragraph gets a TParagraphStyle here and a plain run a TTextStyle.
  if (value) SetTextStyle(MakeStyle());
}

TParagraphStyle* TParagraph::GetParagraphStyle() const {
  TTextStyle* s = GetTextStyle();
  // A paragraph may also hold a plain TTextStyle set through SetTextStyle; the result is then
  // null, as it is with no style.
  return s ? s->As<TParagraphStyle>() : nullptr;
}

void TParagraph::SetNextText(TFormatedText* text) {
  if (text) SetNextElement(text);
}

void TParagraph::SetNextTextName(const std::string& name) {
  // Each assignment adds another run, even under a name already used. The run starts without text
  // or style.
  auto* text = new TFormatedText();
  text->SetName(name);
  SetNextElement(text);
}

void TFormatedTextBlock::SetNextParagraphName(const std::string& name) {
  auto* p = new TParagraph();
  p->SetName(name);
  SetNextElement(p);
  // Later steps reach the new paragraph through ActualParagraph, without having to search for it
  // by name.
  actual_ = p;
}

void TFormatedTextBlock::SetNextParagraph(TParagraph* p) {
  // A null paragraph is ignored and the actual one stays as it was.
  if (!p) return;
  SetNextElement(p);
  actual_ = p;
}

void TFormatedTextBlock::SetFindParagraphName(const std::string& name) {
  // Cleared first, so a name that is not found leaves no actual paragraph rather than the previous
  // one.
  actual_ = nullptr;
  for (int i = 0; i < GetCount(); ++i) {
    TElement* e = GetElement(i);
    if (e && SameTextUpper(e->GetName(), name)) {
      // The first child with a matching name ends the search; if it is not a paragraph, actual_
      // stays null even when a later child would fit.
      actual_ = e->As<TParagraph>();
      return;
    }
  }
}

void RegisterTextModelModule() {
  // The flag makes repeated calls harmless: the classes are registered from here only once.
  static bool done = false;
  if (done) return;
  done = true;
  for (const ElementClass* c : {&TPlainTextBlock::StaticClass(), &TFormatedText::StaticClass(),
                                &TVariableText::StaticClass(), &TParagraph::StaticClass(),
                                &TFormatedTextBlock::StaticClass()})
    RegisterElementClass(*c);
}

}  // namespace sulka
