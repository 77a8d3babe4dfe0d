/*
 * Joins, cuts, splits, replaces and recodes text for scripts. Text travels as UTF-8, and the
 * caseless replacement decodes it to code points to compare letters. One replacement class serves
 * both the single-pattern tool and the translation table, which applies its rows in turn to the
 * same text. Recoding goes through code page 1250 bytes: it first undoes the source page, then
 * applies the target page and turns the bytes back into UTF-8. The joining tool is the one that
 * also changes its input element.
 */
#include "script/library/stringtools.h"
#include "core/elements/classbuilder.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <string_view>

#include "core/base/codepage.h"
#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/elements/valueelements.h"

namespace sulka {

SULKA_DEFINE_CLASS(TCat, "t_ZofPro1") { b.String<&TCat::GetNextString, &TCat::SetNextString>("NextString"); }
SULKA_DEFINE_CLASS(TStringToInteger, "t_ZofPro1") {
  b.String<&TStringToInteger::aString, &TStringToInteger::aString>("aString");
}
SULKA_DEFINE_CLASS(TStringToDelimiter, "t_ZofPro1") {
  b.String<&TStringToDelimiter::aString, &TStringToDelimiter::aString>("aString");
  b.String<&TStringToDelimiter::aDelimiter, &TStringToDelimiter::aDelimiter>("aDelimiter");
  b.Integer<&TStringToDelimiter::aStart, &TStringToDelimiter::aStart>("aStart");
}
SULKA_DEFINE_CLASS(TStringCopy, "t_ZofPro1") {
  b.String<&TStringCopy::aString, &TStringCopy::aString>("aString");
  b.Integer<&TStringCopy::aStart, &TStringCopy::aStart>("aStart");
  b.Integer<&TStringCopy::aCount, &TStringCopy::aCount>("aCount");
}
SULKA_DEFINE_CLASS(TUpperCase, "t_ZofPro1") { b.String<&TUpperCase::Text, &TUpperCase::Text>("Text"); }
SULKA_DEFINE_CLASS(TStringReplace, "t_ZofPro1") {
  b.String<&TStringReplace::aString, &TStringReplace::aString>("aString");
  b.String<&TStringReplace::OldPattern, &TStringReplace::OldPattern>("OldPattern");
  b.String<&TStringReplace::NewPattern, &TStringReplace::NewPattern>("NewPattern");
}
SULKA_DEFINE_CLASS(TStringTranslate, "t_ZofPro1") {
  // Stored only when the tool has its table: read, an empty one is made as a
  // child, after an object file has listed the children.
  b.Object<TStringListElement, &TStringTranslate::GetTranslateTable, &TStringTranslate::SetTranslateTable>(
       "TranslateTable")
      .StoredIf([](const TElement& e) {
        return static_cast<const TStringTranslate&>(e).FindElementByClass<TStringListElement>() != nullptr;
      });
}
SULKA_DEFINE_CLASS(TConvertCodePage, "t_ZofPro1") {
  b.String<&TConvertCodePage::Text, &TConvertCodePage::Text>("Text");
  b.String<&TConvertCodePage::GetCP1, &TConvertCodePage::SetCP1>("CP1");
  b.String<&TConvertCodePage::GetCP2, &TConvertCodePage::SetCP2>("CP2");
}

void RegisterStringToolsModule() {
  for (const ElementClass* c :
       {&TCat::StaticClass(), &TStringToInteger::StaticClass(), &TStringToDelimiter::StaticClass(),
        &TStringCopy::StaticClass(), &TUpperCase::StaticClass(), &TStringReplace::StaticClass(),
        &TStringTranslate::StaticClass(), &TConvertCodePage::StaticClass()})
    RegisterElementClass(*c);
}

namespace {

// Maps each code point to exactly one, so the result is as long as the input. CaselessText depends
// on this: a mapping that turned one letter into two would shift every position after it.
std::u32string Upper(std::u32string text) {
  for (char32_t& cp : text) cp = UpperChar(cp);
  return text;
}

// A text kept beside its upper-case form, so that a series of replacements
// compares without regard to case and converts the text only once.
class CaselessText {
 public:
  // upper_ is built from text_, so text_ must be declared first; members are initialised in the
  // order of their declaration.
  explicit CaselessText(std::string_view utf8) : text_(Utf8ToU32(utf8)), upper_(Upper(text_)) {}

  // Matches are sought in upper_ and the pieces between them cut from text_ at the same offsets,
  // so the untouched text keeps its case. Replacing "ab" by "x" in "Ab-Q-aB" finds offsets 0 and 5
  // and gives "x-Q-x".
  void Replace(std::string_view pattern, std::string_view replacement) {
    // An empty pattern would match without moving forward, and the loop below would never end.
    if (pattern.empty() || text_.empty()) return;
    const std::u32string wanted = Upper(Utf8ToU32(pattern));
    // The searcher keeps iterators into wanted, which must therefore stay alive and unchanged
    // while it is in use.
    const std::boyer_moore_horspool_searcher searcher(wanted.begin(), wanted.end());
    auto found = std::search(upper_.begin(), upper_.end(), searcher);
    if (found == upper_.end()) return;
    const std::u32string with = Utf8ToU32(replacement);
    // The replacement is added to both forms, so they stay equally long and the next call can
    // search without converting again.
    const std::u32string withUpper = Upper(with);
    std::u32string text, upper;
    text.reserve(text_.size());
    upper.reserve(text_.size());
    size_t from = 0;
    while (found != upper_.end()) {
      const auto at = static_cast<size_t>(found - upper_.begin());
      text.append(text_, from, at - from).append(with);
      upper.append(upper_, from, at - from).append(withUpper);
      // The search goes on behind the match in the old text, so inserted text is not searched in
      // this pass; replacing "a" by "aa" therefore ends.
      from = at + wanted.size();
      found = std::search(upper_.begin() + static_cast<std::ptrdiff_t>(from), upper_.end(), searcher);
    }
    // Adds the rest after the last match. If the match ended the text, from equals the length and
    // nothing is added.
    text.append(text_, from, std::u32string::npos);
    upper.append(upper_, from, std::u32string::npos);
    text_.swap(text);
    upper_.swap(upper);
  }

  std::string Utf8() const { return U32ToUtf8(text_); }

 private:
  std::u32string text_;
  std::u32string upper_;
};

}  // namespace

std::string ReplaceIgnoringCase(const std::string& text, const std::string& pattern, const std::string& replacement) {
  if (pattern.empty()) return text;
  CaselessText t(text);
  t.Replace(pattern, replacement);
  return t.Utf8();
}

// ---------------------------------------------------------------------------

void TCat::DoIt() {
  // Without a string element the result is the next string alone. With one, the joined text is
  // stored back, so repeated runs keep growing it: "a" with "b" gives "ab", then "abb".
  auto* input = GetInput() ? GetInput()->As<TStringElement>() : nullptr;
  Result = input ? input->GetAsString() : "";
  Result += next_;
  if (input) input->SetAsString(Result);
}

void TStringToInteger::DoIt() {
  auto* input = GetInput() ? GetInput()->As<TStringElement>() : nullptr;
  const std::string text = input ? input->GetAsString() : aString;
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  // Takes the first unbroken run of digits as text, so "ab12c34" gives "12" and "007" keeps its
  // zeros. Nothing is converted to a number, so a long run cannot overflow.
  const auto first = std::find_if(text.begin(), text.end(), isDigit);
  if (first == text.end()) {
    Result = "0";
    return;
  }
  Result.assign(first, std::find_if_not(first, text.end(), isDigit));
}

std::string TStringToDelimiter::GetArgumentName(int index) {
  if (index == 0) return "aString";
  if (index == 1) return "aDelimiter";
  if (index == 2) return "aStart";
  return {};
}

void TStringToDelimiter::DoIt() {
  // Only the first character of aDelimiter counts, decoded as UTF-8 so that it may be a non-ASCII
  // one; an empty delimiter means "=".
  char32_t separator = U'=';
  if (!aDelimiter.empty()) {
    size_t pos = 0;
    separator = Utf8Next(aDelimiter, pos);
  }
  std::string head, tail;
  SplitAtChar(aString, separator, head, tail);
  // aStart chooses the side: for "key=value", 0 gives "key" and 1 gives "value". Any other number
  // gives an empty text.
  Result = aStart == 0 ? head : aStart == 1 ? tail : "";
}

std::string TStringCopy::GetArgumentName(int index) {
  if (index == 0) return "aString";
  if (index == 1) return "aStart";
  if (index == 2) return "aCount";
  return {};
}

void TStringCopy::DoIt() {
  Result.clear();
  // aStart counts from 1. Refusing smaller values also keeps the unsigned subtraction below from
  // wrapping round. "abcdef" with start 2 and count 3 gives "bcd".
  if (aStart < 1 || aCount < 1) return;
  Result = Utf8Substr(aString, static_cast<size_t>(aStart) - 1, static_cast<size_t>(aCount));
}

void TUpperCase::DoIt() {
  // An empty Text leaves Result as it was.
  if (!Text.empty()) Result = UpperCase(Text);
}

std::string TStringReplace::GetArgumentName(int index) {
  if (index == 0) return "aString";
  if (index == 1) return "OldPattern";
  if (index == 2) return "NewPattern";
  return {};
}

void TStringReplace::DoIt() { Result = ReplaceIgnoringCase(aString, OldPattern, NewPattern); }

// Reading the table can add a child to the tool. To learn only whether a table exists, look it up
// by class, as the StoredIf condition above does.
TStringListElement* TStringTranslate::GetTranslateTable() {
  if (auto* table = FindElementByClass<TStringListElement>()) return table;
  auto* table = new TStringListElement();
  SetNextElement(table);
  return table;
}

void TStringTranslate::SetTranslateTable(TStringListElement* table) {
  TStringListElement* old = FindElementByClass<TStringListElement>();
  // Setting the table already in place must do nothing, since the next step would free the very
  // element to be inserted. A null table just removes the old one.
  if (old == table) return;
  if (old) FreeElement(old);
  if (table) InsertElement(0, table);
}

std::string TStringTranslate::GetArgumentName(int index) {
  if (index == 0) return "aString";
  if (index == 1) return "TranslateTable";
  return {};
}

void TStringTranslate::DoIt() {
  // The getter never returns null here: a tool without a table gets an empty one, and the text
  // then comes out unchanged.
  TStringListElement* table = GetTranslateTable();
  CaselessText text(aString);
  // Each row works on the result of the rows before it, so their order matters: a row turning "a"
  // into "b", followed by one turning "b" into "c", makes "c" of "a".
  for (int i = 0; i < table->GetCount(); ++i) text.Replace(table->GetItemName(i), table->GetValue(i));
  Result = text.Utf8();
}

// ---------------------------------------------------------------------------
// Code pages

void TConvertCodePage::SetCP1(const std::string& text) { cp1_ = LowerCase(text); }
// Both names are stored in lower case, because Classify compares against lower-case prefixes and
// DoIt compares the two names directly.
void TConvertCodePage::SetCP2(const std::string& text) { cp2_ = LowerCase(text); }

std::string TConvertCodePage::GetArgumentName(int index) {
  if (index == 0) return "Text";
  if (index == 1) return "CP1";
  if (index == 2) return "CP2";
  return {};
}

namespace {

// Not every kind works on both sides: DoIt accepts Win1250, Cp852 and Utf8 as the source, and all
// but Kamenicky and Unknown as the target.
enum class PageKind { Plain = 0, Win1250 = 1, Cp852 = 2, Kamenicky = 3, Iso88592 = 4, Utf8 = 5, Unknown = -1 };

// Only the first three characters decide, so "windows-1250" and "1250" are the same page, and
// "latin2" means Cp852.
PageKind Classify(std::string_view name) {
  const std::string_view head = name.substr(0, 3);
  if (head == "win" || head == "125") return PageKind::Win1250;
  if (head == "852" || head == "lat") return PageKind::Cp852;
  if (head == "885") return PageKind::Iso88592;
  if (head == "utf") return PageKind::Utf8;
  if (head == "ans" || head == "ibm") return PageKind::Plain;
  if (head == "kam") return PageKind::Kamenicky;
  return PageKind::Unknown;
}

// Bytes of one page to bytes of another, counting the characters the target
// lacks (they become "?").
std::string Recode(std::string_view bytes, CodePage from, CodePage to, int64_t& lost) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    // The cast to unsigned char keeps bytes above 127 from turning negative where char is signed.
    // Each byte gives exactly one byte, so the length does not change.
    const int b = UnicodeToCodePage(CodePageToUnicode(static_cast<unsigned char>(c), from), to);
    if (b < 0) ++lost;
    out.push_back(b < 0 ? '?' : static_cast<char>(b));
  }
  return out;
}

// Writes one byte for each decoded character, not for each input byte. Like Recode it adds to lost
// without resetting it, so the count covers all steps of a conversion.
std::string Utf8BytesToWin1250(std::string_view bytes, int64_t& lost) {
  std::string out;
  out.reserve(bytes.size());
  size_t pos = 0;
  while (pos < bytes.size()) {
    const int b = UnicodeToCp1250(Utf8Next(bytes, pos));
    if (b < 0) ++lost;
    out.push_back(b < 0 ? '?' : static_cast<char>(b));
  }
  return out;
}

// Code page 1250 bytes to the target page.
std::string FromWin1250(const std::string& bytes, PageKind to, int64_t& lost) {
  // Only the Cp852 and Iso88592 branches can add to lost. The default returns the bytes as they
  // are, which is right for Win1250; DoIt turns Kamenicky away beforehand.
  switch (to) {
    case PageKind::Plain: return Win1250ToAscii(bytes);
    case PageKind::Cp852: return Recode(bytes, CodePage::Win1250, CodePage::Cp852, lost);
    case PageKind::Iso88592: return Recode(bytes, CodePage::Win1250, CodePage::Iso88592, lost);
    case PageKind::Utf8: return Cp1250ToUtf8(bytes);
    default: return bytes;
  }
}

}  // namespace

void TConvertCodePage::DoIt() {
  // Set first, so that each early return below hands the text back unchanged.
  Result = Text;
  // Classify needs three characters to tell a page, so shorter names, including empty ones, mean
  // no conversion.
  if (cp1_ == cp2_ || Utf8Length(cp1_) <= 2 || Utf8Length(cp2_) <= 2) return;
  const PageKind from = Classify(cp1_);
  const PageKind to = Classify(cp2_);
  if (from == PageKind::Unknown || to == PageKind::Unknown || to == PageKind::Kamenicky) return;
  if (from != PageKind::Win1250 && from != PageKind::Cp852 && from != PageKind::Utf8) return;
  // The text's bytes as a code page 1250 file would hold them; every byte
  // of that page is a character of ours, so nothing is lost on the way back.
  int64_t lost = 0;
  std::string bytes = Utf8BytesToWin1250(Text, lost);
  // Reads the bytes as the source page meant them. Byte 9F is "ź" in page 1250 but "č" in 852, so
  // a text showing "ź" becomes "č".
  if (from == PageKind::Cp852) bytes = Recode(bytes, CodePage::Cp852, CodePage::Win1250, lost);
  // Here the characters of Text stand for UTF-8 bytes: "ÄŤ" is C4 8D in page 1250, which decodes
  // to "č" and is kept as the single byte E8.
  if (from == PageKind::Utf8) bytes = Utf8BytesToWin1250(bytes, lost);
  if (to != PageKind::Win1250 || from == PageKind::Win1250) bytes = FromWin1250(bytes, to, lost);
  // The target's bytes are shown as page 1250 characters, because Result must itself be UTF-8.
  // Going from Win1250 to Utf8, "č" therefore comes out as "ÄŤ".
  Result = Cp1250ToUtf8(bytes);
  // The conversion is completed even with losses. The count also includes characters of Text that
  // page 1250 itself lacks, lost in the first step, and a single message reports the total.
  if (lost > 0)
    PostText(this, MessageCode::ProtocolText,
             "Převod kódování " + cp1_ + " -> " + cp2_ + ": " + IntToStr(lost) +
                 " znaků cílové kódování nezná, nahrazeny znakem \"?\"");
}

}  // namespace sulka
