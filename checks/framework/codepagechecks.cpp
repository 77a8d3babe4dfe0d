/*
 * Tests whether a text's bytes, as its file would hold them, fit the expected code page, and
 * reports which other pages they do fit. Both checks turn the UTF-8 text back into bytes with
 * FileBytes, test them with BytesFitCodePage, and on a misfit build a message, set Error and call
 * RecordError. The text check reads a block text's geometry and also tracks the pages the elements
 * declare. The property check derives from it and takes its text from a named property. Check
 * returns true for input it doesn't handle, so unsuitable elements never count as errors.
 */
#include "checks/framework/codepagechecks.h"

#include "core/base/codepage.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "exchange/block/blockelements.h"
#include "exchange/block/blockfiles.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "C_CodePageChecks";

// The pages a text may fit, in the order the messages list them.
constexpr int32_t kFitOrder[] = {1250, 852, 1};

}  // namespace

int32_t TextCodePageNumber(uint8_t stored) {
  switch (stored) {
    case 0:
      return 0;
    case 1:
      return 852;
    case 2:
      return 1;
    case 3:
      return 1250;
    default:
      // An unknown byte ends as a page that BytesFitCodePage accepts for whatever bytes it gets.
      return -1;
  }
}

bool BytesFitCodePage(std::string_view bytes, int32_t page) {
  switch (page) {
    case 0:
      for (unsigned char c : bytes)
        if (c > 128) return false;
      return true;
    case 1:
      return IsKamenickyText(bytes);
    case 852:
      return IsCp852Text(bytes);
    case 1250:
      return IsWin1250Text(bytes);
    default:
      return true;
  }
}

// The switch must stay in step with BytesFitCodePage: a page added there without a label here
// would appear in messages as nothing.
std::string CodePageLabel(int32_t page) {
  switch (page) {
    case 0:
      return "[IBM]";
    case 1:
      return "[Kam]";
    case 852:
      return "[852]";
    case 1250:
      return "[1250]";
    default:
      return {};
  }
}

void TCheckTextCodePage::SetAutoCodePage(bool v) {
  autoCodePage_ = v;
  // With -1 the next text sets the page without counting as a second one, so MultiCp starts
  // afresh.
  CodePage = -1;
  MultiCp = false;
}

std::string TCheckTextCodePage::MessagePrefix() const {
  // Example: expected page 852 and bytes that fit only 1250 give "Má být [852] je [1250]", or "cp
  // [1250]" with RealCPOnly.
  if (RealCPOnly) return "cp ";
  return "Má být " + CodePageLabel(CodePage) + " je ";
}

std::string TCheckTextCodePage::FileBytes(TElement* element, const std::string& utf8) {
  // A block text keeps the page its file holds it in; any other feature's
  // text is written in the program's own page.
  if (auto* text = element ? element->As<TMavelTextElement>() : nullptr) {
    const auto stored = static_cast<uint8_t>(text->CodePage);
    // The element's own page byte steers the conversion; an unknown byte falls through to page
    // 1250 below.
    if (TextCodePageNumber(stored) >= 0) return Utf8ToBlockText(utf8, text->CodePage);
  }
  return Utf8ToCodePage(utf8, sulka::CodePage::Win1250);
}

bool TCheckTextCodePage::Check() {
  msg_.clear();
  auto* element = GetInput() ? GetInput()->As<TMavelTextElement>() : nullptr;
  if (!element) return true;
  TGeometry* g = element->GetGeometry();
  if (!g && !IgnoreGeometry) return true;
  const int32_t page = TextCodePageNumber(static_cast<uint8_t>(element->CodePage));
  if (GetAutoCodePage()) {
    // The expectation follows the latest element. Declared pages 852, 852, 1250 leave CodePage at
    // 1250 and MultiCp true; a previous page of -1 never sets it.
    if (CodePage >= 0 && CodePage != page) MultiCp = true;
    CodePage = page;
  } else if (page != CodePage) {
    // With a fixed page the expectation stays, and ErrCodePage keeps the last declared page that
    // differed. The bytes are still tested against CodePage.
    MultiCp = true;
    ErrCodePage = page;
  }
  auto* text = g ? g->As<TTextElement>() : nullptr;
  const std::string bytes = FileBytes(element, text ? text->Text : std::string());
  if (BytesFitCodePage(bytes, CodePage)) return true;
  msg_ = MessagePrefix();
  // Bytes can fit several pages, so the message lists each fit; bytes that fit none leave only the
  // prefix.
  for (int32_t fit : kFitOrder)
    if (BytesFitCodePage(bytes, fit)) msg_ += CodePageLabel(fit);
  Error = ErrorCode;
  RecordError();
  return false;
}

bool TCheckGeometryElementCodePage::Check() {
  msg_.clear();
  auto* element = GetInput() ? GetInput()->As<TGeometryElement>() : nullptr;
  if (!element || PropertyName.empty()) return true;
  if (!element->GetGeometry() && !IgnoreGeometry) return true;
  const std::string text = element->GetPropertyText(PropertyName);
  if (text.empty()) return true;
  const std::string bytes = FileBytes(element, text);
  if (BytesFitCodePage(bytes, CodePage)) return true;
  msg_ = MessagePrefix();
  // Unlike the text check, the first fitting page ends the search and goes into ErrCodePage. Bytes
  // that fit both 1250 and 852 are therefore reported as 1250; when nothing fits, ErrCodePage
  // keeps its earlier value.
  for (int32_t fit : kFitOrder) {
    if (!BytesFitCodePage(bytes, fit)) continue;
    msg_ += CodePageLabel(fit);
    ErrCodePage = fit;
    break;
  }
  msg_ += ": " + text;
  Error = ErrorCode;
  RecordError();
  return false;
}

SULKA_DEFINE_CLASS(TCheckTextCodePage, kUnit) {
  using C = TCheckTextCodePage;
  b.Integer<&C::CodePage, &C::CodePage>("CodePage");
  b.Integer<&C::ErrCodePage, &C::ErrCodePage>("ErrCodePage");
  b.Boolean<&C::MultiCp, &C::MultiCp>("MultiCp");
  b.Boolean<&C::GetAutoCodePage, &C::SetAutoCodePage>("AutoCodePage");
  b.Boolean<&C::RealCPOnly, &C::RealCPOnly>("RealCPOnly");
  b.Boolean<&C::IgnoreGeometry, &C::IgnoreGeometry>("IgnoreGeometry");
}

SULKA_DEFINE_CLASS(TCheckGeometryElementCodePage, kUnit) {
  using C = TCheckGeometryElementCodePage;
  b.String<&C::PropertyName, &C::PropertyName>("PropertyName");
}

void RegisterCodePageChecksModule() {
  // Later calls return at once, so callers needn't track whether the classes are registered.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TCheckTextCodePage::StaticClass());
  RegisterElementClass(TCheckGeometryElementCodePage::StaticClass());
}

}  // namespace sulka
