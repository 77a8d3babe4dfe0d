/*
 * Wraps single values (boolean, character, byte, real, text, integer, element reference) as
 * elements that can be read and written in several forms, and builds lists whose items are such
 * elements. Conversions meet in a few helpers: reals pass through TruncToInt32 on their way to
 * integers, and text is UTF-8 in memory but code page 1250 in characters and files. The factories
 * return raw pointers, which are then handed to SetNextElement, InsertElement or TakeOwnership.
 * Lists keep their items in children_, so lookups go through the child's actual class and cope
 * with children of another kind. RegisterValueElementModule enters the classes in the catalogue.
 */
#include "core/elements/valueelements.h"
#include "core/elements/classbuilder.h"

#include "core/base/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "core/elements/catalogue.h"
#include "core/base/exceptions.h"
#include "core/base/linereader.h"
#include "core/base/numtext.h"
#include "core/base/paths.h"
#include "core/elements/propertytext.h"
#include "core/base/strutil.h"
#include "core/base/text.h"

namespace sulka {

namespace {

const char kUnit[] = "E_Types";

// Reals become integers truncated toward zero. Values beyond the 32-bit
// range saturate at its ends and NaN gives 0, so a wild real in a script
// gives a predictable number instead of undefined behaviour.
int32_t TruncToInt32(double v) {
  // Must come first: both range comparisons below are false for NaN, which would otherwise reach
  // the cast, where the result is undefined.
  if (std::isnan(v)) return 0;
  // The limits themselves are caught too, so the cast sees only values whose integer part fits:
  // 2147483647.5 stops here, while -2.9 goes on and gives -2.
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// The low 8 bits of the (saturated) integer part.
uint8_t LowByteOf(double v) { return static_cast<uint8_t>(static_cast<uint32_t>(TruncToInt32(v)) & 0xFFu); }

// Sign or blank, one digit, ".", 14 digits, "E", exponent sign, 4 digits:
// always 23 characters and always a full stop, whatever the decimal
// separator. Values without digits are right-aligned in the same width.
std::string FixedScientific(double v) {
  // NaN and infinities leave before the parsing below, which relies on finding an "E" followed by
  // exponent digits.
  if (std::isnan(v)) return fmt::format("{:>23}", "NAN");
  if (std::isinf(v)) return fmt::format("{:>23}", v < 0 ? "-INF" : "INF");
  // The sign is taken off here and put back at the end, so the mantissa starts with a digit for
  // negative values too.
  const std::string m = fmt::format("{:.14E}", std::fabs(v));  // "1.50000000000000E+00"
  const size_t e = m.find('E');
  const bool negExp = m[e + 1] == '-';
  int exp = 0;
  // The library writes at least two exponent digits and more when needed, so the number is read
  // back and padded to four. For 1e-300 the loop collects 300 and the text ends in "E-0300".
  for (size_t i = e + 2; i < m.size(); ++i) exp = exp * 10 + (m[i] - '0');
  // Negative zero gets a blank, not a minus. -1.5 gives "-1.50000000000000E+0000": one sign, 16
  // characters of mantissa, "E", the exponent sign and four digits make 23.
  return fmt::format("{}{}E{}{:04d}", std::signbit(v) && v != 0 ? '-' : ' ', m.substr(0, e),
                     negExp ? '-' : '+', exp);
}

// File lines of a code page 1250 text; lines end with LF or CR LF.
std::vector<std::string> ReadTextLines(const std::string& path) {
  // Binary mode delivers the bytes untouched, so the line ends are left to SplitLines, and the
  // whole text is decoded before it is split.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Exception(fmt::format("Cannot open file \"{}\". {}", path, std::strerror(errno)));
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw Exception(fmt::format("Cannot read file \"{}\"", path));
  return SplitLines(Cp1250ToUtf8(bytes));
}


}  // namespace

const EnumType& TTypeEnum() {
  // Built on the first call and shared afterwards, so the reference stays valid for class
  // definitions that keep it.
  static const EnumType t{"TType",
                          {"_Boolean", "_Char", "_Byte", "_Float", "_String", "_Integer", "_Pointer", "_Other"}};
  return t;
}

// ---------------------------------------------------------------------------
// TTypeElement

SULKA_DEFINE_CLASS(TTypeElement, kUnit) {
  // These properties are views of a value that the derived classes hold and publish themselves, as
  // TBooleanElement does with "Value". Never() keeps them out of storage, where the same value
  // would otherwise appear once per view. "Text" and "AsString" use the same accessors.
  b.Enum<&TTypeElement::GetTyp>("Typ", TTypeEnum()).Never();
  b.String<&TTypeElement::GetTypeAsString>("TypeAsString").Never();
  b.Integer<&TTypeElement::GetAsByte, &TTypeElement::SetAsByte>("AsByte", OrdType::UByte).Never();
  b.Integer<&TTypeElement::GetAsInteger, &TTypeElement::SetAsInteger>("AsInteger").Never();
  b.Char<&TTypeElement::GetAsChar, &TTypeElement::SetAsChar>("AsChar").Never();
  b.String<&TTypeElement::GetAsString, &TTypeElement::SetAsString>("AsString").Never();
  b.Float<&TTypeElement::GetAsFloat, &TTypeElement::SetAsFloat>("AsFloat").Never();
  b.Boolean<&TTypeElement::GetAsBoolean, &TTypeElement::SetAsBoolean>("AsBoolean").Never();
  b.String<&TTypeElement::GetAsString, &TTypeElement::SetAsString>("Text").Never();
  b.String<&TTypeElement::GetUpperName>("UpperName").Never();
}

std::string TTypeElement::GetUpperName() const { return AsciiUpperCase(GetName()); }

// Returns its argument so that each CreateCopy can be one chain: Create makes a bare element, this
// adds the name, and TakeOwnership wraps the result. Until that last step nothing owns the copy.
TTypeElement* TTypeElement::NamedCopy(TTypeElement* copy) const {
  // The stored name only: an unnamed element's Name is its class name, which
  // must not become a stored name of the copy.
  copy->SetName(name_.str());
  return copy;
}

// ---------------------------------------------------------------------------
// TBooleanElement

SULKA_DEFINE_CLASS(TBooleanElement, kUnit) {
  // Naming the field as both getter and setter makes the property read and write it directly,
  // without passing through the SetAs... conversions.
  b.Boolean<&TBooleanElement::value_, &TBooleanElement::value_>("Value");
}

// The caller receives an element without an owner and has to pass it on, for example to
// TakeOwnership or SetNextElement.
TBooleanElement* TBooleanElement::Create(bool value) {
  auto* e = new TBooleanElement();
  e->value_ = value;
  return e;
}

TBooleanElement* TBooleanElement::CreateNamed(std::string_view name, bool value) {
  auto* e = Create(value);
  e->SetName(name);
  return e;
}

// Text other than these two words leaves the value as it was. Numbers are not understood here,
// unlike in TStringElement::GetAsBoolean.
void TBooleanElement::SetAsString(std::string_view v) {
  if (SameTextAscii(v, "TRUE")) value_ = true;
  else if (SameTextAscii(v, "FALSE")) value_ = false;
}

Owned<TTypeElement> TBooleanElement::CreateCopy() const { return TakeOwnership(NamedCopy(Create(value_))); }

// ---------------------------------------------------------------------------
// TCharElement

SULKA_DEFINE_CLASS(TCharElement, kUnit) {
  b.Char<&TCharElement::value_, &TCharElement::value_>("Value");
}

TCharElement* TCharElement::Create(char value) {
  auto* e = new TCharElement();
  e->SetAsChar(value);
  return e;
}

// Numbers outside 1 to 255 are ignored, not reduced to a byte: 300 and 0 both leave the character
// unchanged.
void TCharElement::SetAsInteger(int32_t v) {
  if (v >= 1 && v <= 255) value_ = static_cast<unsigned char>(v);
}

// The field holds a code page 1250 byte while the result is UTF-8, so one character may give
// several bytes: 0xE8 becomes U+010D, which takes two.
std::string TCharElement::GetAsString() const {
  std::string s;
  Utf8Append(s, Cp1250ToUnicode(value_));
  return s;
}

// Only the first code point counts, and empty text changes nothing. A character that code page
// 1250 lacks is stored as "?".
void TCharElement::SetAsString(std::string_view v) {
  if (v.empty()) return;
  size_t pos = 0;
  const int code = UnicodeToCp1250(Utf8Next(v, pos));
  value_ = static_cast<unsigned char>(code < 0 ? '?' : code);
}

Owned<TTypeElement> TCharElement::CreateCopy() const { return TakeOwnership(NamedCopy(Create(GetAsChar()))); }

// ---------------------------------------------------------------------------
// TByteElement

SULKA_DEFINE_CLASS(TByteElement, kUnit) {
  b.Integer<&TByteElement::value_, &TByteElement::value_>("Value", OrdType::UByte);
}

TByteElement* TByteElement::Create(uint8_t value) {
  auto* e = new TByteElement();
  e->value_ = value;
  return e;
}

std::string TByteElement::GetAsString() const { return IntToStr(value_); }

// Text that is no integer leaves the value alone. A number beyond the byte range keeps its low 8
// bits: "300" stores 44 and "-1" stores 255.
void TByteElement::SetAsString(std::string_view v) {
  int32_t n = 0;
  if (TryStrToInt(v, n)) value_ = static_cast<uint8_t>(n);
}

// Saturation happens before the low byte is taken: 300.7 gives 300 and then 44, while 1e12 gives
// INT32_MAX and then 255.
void TByteElement::SetAsFloat(double v) { value_ = LowByteOf(v); }

Owned<TTypeElement> TByteElement::CreateCopy() const { return TakeOwnership(NamedCopy(Create(value_))); }

// ---------------------------------------------------------------------------
// TFloatElement

SULKA_DEFINE_CLASS(TFloatElement, kUnit) {
  b.Float<&TFloatElement::value_, &TFloatElement::value_>("Value");
}

TFloatElement* TFloatElement::Create(double value) {
  auto* e = new TFloatElement();
  e->value_ = value;
  return e;
}

TFloatElement* TFloatElement::CreateNamed(std::string_view name, double value) {
  auto* e = Create(value);
  e->SetName(name);
  return e;
}

int32_t TFloatElement::GetAsInteger() const { return TruncToInt32(value_); }

// The text has a fixed width of 23 characters, so a positive value starts with a blank.
std::string TFloatElement::GetAsString() const { return FixedScientific(value_); }

void TFloatElement::SetAsString(std::string_view v) { value_ = StrToFloatAny(v); }

Owned<TTypeElement> TFloatElement::CreateCopy() const { return TakeOwnership(NamedCopy(Create(value_))); }

// ---------------------------------------------------------------------------
// TStringElement

SULKA_DEFINE_CLASS(TStringElement, kUnit) {
  b.String<&TStringElement::value_, &TStringElement::value_>("Value");
  // Combines the name and the value, which are kept separately, so it is not stored itself.
  b.String<&TStringElement::GetNameIsValue, &TStringElement::SetNameIsValue>("NameIsValue").Never();
}

TStringElement* TStringElement::Create(std::string_view value) {
  auto* e = new TStringElement();
  e->value_ = value;
  return e;
}

TStringElement* TStringElement::CreateNamed(std::string_view name, std::string_view value) {
  auto* e = Create(value);
  e->SetName(name);
  return e;
}

// If the text yields no name, SetNameIsValue does nothing and the new element stays unnamed and
// without text.
TStringElement* TStringElement::CreateNameIsValue(std::string_view text) {
  auto* e = new TStringElement();
  e->SetNameIsValue(text);
  return e;
}

// A result of 0 can mean the number 0 or text that is no integer; TryGetInteger tells the two
// apart.
int32_t TStringElement::GetAsInteger() const {
  int32_t v = 0;
  return TryGetInteger(v) ? v : 0;
}

void TStringElement::SetAsInteger(int32_t v) { value_ = IntToStr(v); }

double TStringElement::GetAsFloat() const { return StrToFloatAny(value_); }

// Uses FloatToStr, so the text differs from the fixed-width form that TFloatElement gives for the
// same number.
void TStringElement::SetAsFloat(double v) { value_ = FloatToStr(v); }

// Numeric text is judged by its number, so "0" is false and "2.5" is true. Other text is true only
// as TRUE or ANO, in upper or lower case.
bool TStringElement::GetAsBoolean() const {
  if (IsFloatStr(value_)) return StrToFloatAny(value_) != 0;
  const std::string up = AsciiUpperCase(value_);
  return up == "TRUE" || up == "ANO";
}

Owned<TTypeElement> TStringElement::CreateCopy() const { return TakeOwnership(NamedCopy(Create(value_))); }

// An unnamed element shows its class name to the left of "=", because that is what GetName returns
// for it.
std::string TStringElement::GetNameIsValue() const { return GetName() + "=" + value_; }

// "a=b" sets the name to a and the value to b. When the split gives a name but no value, that part
// becomes the value and the element keeps the name it had. Without a name nothing changes.
void TStringElement::SetNameIsValue(std::string_view text) {
  std::string name, value;
  SplitNameValue(text, name, value);
  if (name.empty()) return;
  if (!value.empty()) {
    SetName(name);
    value_ = value;
  } else {
    value_ = name;
  }
}

bool TStringElement::TryGetInteger(int32_t& value) const { return TryStrToInt(value_, value); }

// Gives nil for a nil element and also when no number was read, so a caller that gets a list can
// count on at least one item.
Owned<TIntegerListElement> TStringElement::StringToIntegerList(const TStringElement* s) {
  if (!s) return nullptr;
  auto list = MakeOwned<TIntegerListElement>();
  TCtiRadekClass reader(s->value_);
  for (;;) {
    const int32_t v = reader.ReadInteger();
    // The end shows only after a read, so the value that came with it is dropped instead of added.
    if (reader.IsEnd()) break;
    list->Add(v);
  }
  if (list->GetCount() == 0) list.reset();
  return list;
}

// ---------------------------------------------------------------------------
// TIntegerElement

SULKA_DEFINE_CLASS(TIntegerElement, kUnit) {
  b.Integer<&TIntegerElement::value_, &TIntegerElement::value_>("Value");
}

TIntegerElement* TIntegerElement::Create(int32_t value) {
  auto* e = new TIntegerElement();
  e->value_ = value;
  return e;
}

TIntegerElement* TIntegerElement::CreateNamed(std::string_view name, int32_t value) {
  auto* e = Create(value);
  e->SetName(name);
  return e;
}

std::string TIntegerElement::GetAsString() const { return IntToStr(value_); }

void TIntegerElement::SetAsString(std::string_view v) {
  int32_t n = 0;
  if (TryStrToInt(v, n)) value_ = n;
}

void TIntegerElement::SetAsFloat(double v) { value_ = TruncToInt32(v); }

// The integer is taken as a handle in the element registry, not as a memory address.
TElement* TIntegerElement::GetAsPointer() const { return ElementByHandle(value_); }

void TIntegerElement::SetAsPointer(TElement* e) { value_ = HandleOf(e); }

Owned<TTypeElement> TIntegerElement::CreateCopy() const { return TakeOwnership(NamedCopy(Create(value_))); }

// ---------------------------------------------------------------------------
// TPointerElement

SULKA_DEFINE_CLASS(TPointerElement, kUnit) {
  // A plain text field that pointer assignments do not update; SetAsPointer changes the handle
  // only.
  b.String<&TPointerElement::aClassName, &TPointerElement::aClassName>("aClassName");
  b.Object<TElement, &TPointerElement::GetAsPointer, &TPointerElement::SetAsPointer>("_Element");
}

// Only the handle is kept, so this element does not own its target, and a copy made by CreateCopy
// refers to the same target.
TPointerElement* TPointerElement::Create(TElement* e) {
  auto* p = new TPointerElement();
  p->SetAsPointer(e);
  return p;
}

// Reading through the handle registry turns a reference to an element freed
// meanwhile into nil; its number is then 0 as well.
int32_t TPointerElement::GetAsInteger() const { return HandleOf(GetAsPointer()); }

// The number is resolved to an element first and not stored as given, so one that belongs to no
// living element ends up as 0.
void TPointerElement::SetAsInteger(int32_t v) { SetAsPointer(ElementByHandle(v)); }

std::string TPointerElement::GetAsString() const { return IntToStr(GetAsInteger()); }

void TPointerElement::SetAsString(std::string_view v) { SetAsInteger(StrToIntVal(v)); }

TElement* TPointerElement::GetAsPointer() const { return ElementByHandle(handle_); }

void TPointerElement::SetAsPointer(TElement* e) { handle_ = HandleOf(e); }

Owned<TTypeElement> TPointerElement::CreateCopy() const { return TakeOwnership(NamedCopy(Create(GetAsPointer()))); }

// ---------------------------------------------------------------------------
// TIntegerListElement

SULKA_DEFINE_CLASS(TIntegerListElement, kUnit) {
  // Without a getter the property can only be written; assigning text adds the numbers in it.
  b.String<nullptr, &TIntegerListElement::SetValuesString>("ValuesString").Never();
}

namespace {
// A missing child, or one that is no TTypeElement, counts as 0. GetValue, Contains and the sorted
// Add all inherit this rule.
int32_t IntegerOf(const TElement* e) {
  const auto* t = e ? e->As<TTypeElement>() : nullptr;
  return t ? t->GetAsInteger() : 0;
}
}  // namespace

int32_t TIntegerListElement::GetValue(int index) const { return IntegerOf(GetElement(index)); }

bool TIntegerListElement::Contains(int32_t value) const {
  for (const TElement* e : children_)
    if (IntegerOf(e) == value) return true;
  return false;
}

void TIntegerListElement::Add(int32_t value) {
  // AllowDuplicates matters only for a sorted list; an unsorted one takes each value at its end,
  // repeated or not.
  if (!Sorted) {
    SetNextElement(TIntegerElement::Create(value));
    return;
  }
  if (!AllowDuplicates && Contains(value)) return;
  // Goes before the first greater value, so equal values keep their order of arrival: adding 5 to
  // 3, 5, 8 inserts at index 2. This relies on the existing items being in ascending order, since
  // nothing is rearranged here.
  for (int i = 0; i < GetCount(); ++i) {
    if (IntegerOf(children_[static_cast<size_t>(i)]) > value) {
      InsertElement(i, TIntegerElement::Create(value));
      return;
    }
  }
  // No item is greater, or the list is empty, so the value belongs at the end.
  SetNextElement(TIntegerElement::Create(value));
}

// Adds to the present items without clearing them, and each number goes through Add, so the
// sorting and duplicate rules apply. Pieces that are no integers are skipped: "1,x,3" adds 1 and
// 3.
void TIntegerListElement::SetValuesString(std::string_view text) {
  std::string rest(text), head, tail;
  for (;;) {
    const bool more = SplitAtChar(rest, ',', head, tail);
    int32_t v = 0;
    if (TryStrToInt(head, v)) Add(v);
    // Tested after the piece is used, or the number behind the last comma would be lost.
    if (!more) break;
    rest = tail;
  }
}

// ---------------------------------------------------------------------------
// TStringListElement

SULKA_DEFINE_CLASS(TStringListElement, kUnit) {
  b.String<nullptr, &TStringListElement::SetNextValue>("NextValue").Never();
  b.String<nullptr, &TStringListElement::SetNextName>("NextName").Never();
  b.String<nullptr, &TStringListElement::SetNextNameIsValue>("NextNameIsValue").Never();
  // Never stored: the items are stored as children, and reading the names
  // back as well would append every item a second time.
  b.String<&TStringListElement::GetNamesString, &TStringListElement::SetNamesString>("NamesString").Never();
  // Assigning a file name to either of these two properties carries out the loading or saving at
  // once.
  b.String<nullptr, &TStringListElement::LoadFromFile>("LoadFromFile").Never();
  b.String<nullptr, &TStringListElement::SaveToFile>("SaveToFile").Never();
}

TStringListElement* TStringListElement::CreateFromList(const std::vector<std::string>& lines) {
  auto* l = new TStringListElement();
  l->NextStringList(lines);
  return l;
}

// Gives nil also for a child that is no TStringElement, so GetValue returns empty text and
// SetValue does nothing there, while GetItemName still works for such a child.
TStringElement* TStringListElement::GetItem(int index) const {
  TElement* e = GetElement(index);
  return e ? e->As<TStringElement>() : nullptr;
}

std::string TStringListElement::GetValue(int index) const {
  const TStringElement* s = GetItem(index);
  return s ? s->GetAsString() : std::string();
}

void TStringListElement::SetValue(int index, std::string_view text) {
  if (TStringElement* s = GetItem(index)) s->SetAsString(text);
}

std::string TStringListElement::GetItemName(int index) const {
  TElement* e = GetElement(index);
  return e ? e->GetName() : std::string();
}

std::string TStringListElement::GetItemUpperName(int index) const { return AsciiUpperCase(GetItemName(index)); }

void TStringListElement::SetItemName(int index, std::string_view name) {
  if (TElement* e = GetElement(index)) e->SetName(name);
}

// The first match in list order wins, so later items of the same name stay hidden from the by-name
// methods. An unnamed item is compared by its class name.
TStringElement* TStringListElement::FindItem(std::string_view name) const {
  for (TElement* e : children_) {
    auto* s = e ? e->As<TStringElement>() : nullptr;
    if (s && SameTextAscii(s->GetName(), name)) return s;
  }
  return nullptr;
}

// Empty text can mean a missing item or an item with an empty value; FindItem tells them apart.
std::string TStringListElement::GetValueByName(std::string_view name) const {
  const TStringElement* s = FindItem(name);
  return s ? s->GetAsString() : std::string();
}

int32_t TStringListElement::GetIntegerByName(std::string_view name) const {
  const TStringElement* s = FindItem(name);
  return s ? StrToIntVal(s->GetAsString()) : 0;
}

// Changes the first item of that name or appends a new one, whereas AddValue appends without
// looking for an existing name.
void TStringListElement::SetValueByName(std::string_view name, std::string_view text) {
  if (TStringElement* s = FindItem(name)) s->SetAsString(text);
  else AddValue(name, text);
}

void TStringListElement::SetIntegerByName(std::string_view name, int32_t value) {
  SetValueByName(name, IntToStr(value));
}

TStringElement* TStringListElement::AddValue(std::string_view name, std::string_view text) {
  TStringElement* s = TStringElement::CreateNamed(name, text);
  SetNextElement(s);
  return s;
}

void TStringListElement::SetNextValue(std::string_view text) { SetNextElement(TStringElement::Create(text)); }

void TStringListElement::SetNextName(std::string_view name) { AddValue(name, {}); }

void TStringListElement::SetNextNameIsValue(std::string_view text) {
  // Text without "=" is ignored here, which is why NextStringList sends such lines to SetNextName.
  if (text.find('=') != std::string_view::npos) SetNextElement(TStringElement::CreateNameIsValue(text));
}

// Appends to what is already there, so giving the same lines twice adds their items twice. Empty
// lines are skipped; "a=1" becomes item a with value 1, and a plain "a" becomes an item of that
// name with an empty value.
void TStringListElement::NextStringList(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    if (line.find('=') != std::string::npos) SetNextNameIsValue(line);
    else SetNextName(line);
  }
}

void TStringListElement::LoadFromFile(std::string_view fileName) {
  const std::string path = ResolvePath(fileName);
  std::error_code ec;
  // An unresolved path or a missing file is passed over silently, and the error code keeps the
  // check itself from throwing. A file that exists but cannot be opened does throw, from
  // ReadTextLines.
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return;
  NextStringList(ReadTextLines(path));
}

void TStringListElement::SaveToFile(std::string_view fileName) {
  std::string text;
  for (TElement* e : children_) {
    // A child that holds no value still gets its line, with nothing after the "=".
    const auto* t = e ? e->As<TTypeElement>() : nullptr;
    text += e ? e->GetName() : std::string();
    text += '=';
    if (t) text += t->GetAsString();
    text += "\r\n";
  }
  // The text is complete and converted as a whole before the file is touched.
  ReplaceFileContents(ResolvePath(fileName), Utf8ToCp1250(text));
}

// Gives one entry per child, empty for those that are no string items, so positions match the
// list's indexes.
std::vector<std::string> TStringListElement::GetValuesList() const {
  std::vector<std::string> out;
  out.reserve(children_.size());
  for (int i = 0; i < GetCount(); ++i) out.push_back(GetValue(i));
  return out;
}

void TStringListElement::SplitNameValues() {
  for (TElement* e : children_) {
    auto* s = e ? e->As<TStringElement>() : nullptr;
    if (!s) continue;
    std::string name, value;
    // An item with the text "a=1" becomes item a with the value 1; where the split fails, both
    // name and value stay as they are.
    if (SplitNameValue(s->GetAsString(), name, value)) {
      s->SetName(name);
      s->SetAsString(value);
    }
  }
}

std::string TStringListElement::GetNamesString() const {
  std::string out;
  for (int i = 0; i < GetCount(); ++i) {
    if (i > 0) out += ',';
    out += GetItemName(i);
  }
  return out;
}

// Appends one item per piece without skipping empty ones, so "a,,b" adds three items, the middle
// one with an empty name.
void TStringListElement::SetNamesString(std::string_view text) {
  std::string rest(text), head, tail;
  for (;;) {
    const bool more = SplitAtChar(rest, ',', head, tail);
    SetNextName(head);
    if (!more) break;
    rest = tail;
  }
}

// A property of the list itself comes first. The items are searched whenever its text is empty, so
// an existing but empty property also falls through to an item of the same name.
std::string TStringListElement::GetPropertyText(std::string_view name) const {
  std::string text = GetPropTextByName(this, name);
  if (text.empty()) text = GetValueByName(name);
  return text;
}

// An item is changed or created only when the list has not accepted the text as one of its own
// properties.
void TStringListElement::SetPropertyText(std::string_view name, std::string_view text) {
  if (!SetPropTextByName(this, name, text)) SetValueByName(name, text);
}

// ---------------------------------------------------------------------------
// TPropertyList

SULKA_DEFINE_CLASS(TPropertyList, kUnit) {
  // Assigning an element is what fills in the values; Catenation then joins them, so it reflects
  // the element assigned last.
  b.Object<TElement, nullptr, &TPropertyList::SetElement>("Element").Never();
  b.String<&TPropertyList::GetCatenation>("Catenation").Never();
  b.String<&TPropertyList::Delimiter, &TPropertyList::Delimiter>("Delimiter");
}

TPropertyList* TPropertyList::CreateFromList(const std::vector<std::string>& lines) {
  auto* l = new TPropertyList();
  l->NextStringList(lines);
  return l;
}

// Each string item names a property of the given element and receives that property's text as its
// value, replacing the previous one. A nil element leaves the old values standing.
void TPropertyList::SetElement(TElement* e) {
  if (!e || GetCount() == 0) return;
  for (TElement* c : children_) {
    auto* item = c ? c->As<TStringElement>() : nullptr;
    if (!item) continue;
    std::string prop = item->GetName();
    const bool negate = !prop.empty() && prop[0] == '-';
    // Works on a copy of the name, so the item keeps its "-" for the next assignment.
    if (negate) prop.erase(0, 1);
    std::string text = e->GetPropertyText(prop);
    // The leading "-" flips the sign as text: "12" becomes "-12", "-12" becomes "12", and empty
    // text becomes "-".
    if (negate) {
      if (!text.empty() && text[0] == '-') text.erase(0, 1);
      else text.insert(0, "-");
    }
    item->SetAsString(text);
  }
}

// A child without a string value adds empty text but still gets its delimiter, so the number of
// fields equals the number of children.
std::string TPropertyList::GetCatenation() const {
  std::string out;
  for (int i = 0; i < GetCount(); ++i) {
    if (i > 0) out += Delimiter;
    out += GetValue(i);
  }
  return out;
}

// ---------------------------------------------------------------------------
// TPathElement

SULKA_DEFINE_CLASS(TPathElement, kUnit) {}

// The factories are repeated for this class because those of TStringElement construct a plain
// TStringElement.
TPathElement* TPathElement::Create(std::string_view value) {
  auto* e = new TPathElement();
  e->value_ = value;
  return e;
}

TPathElement* TPathElement::CreateNamed(std::string_view name, std::string_view value) {
  auto* e = Create(value);
  e->SetName(name);
  return e;
}

TPathElement* TPathElement::CreateNameIsValue(std::string_view text) {
  auto* e = new TPathElement();
  e->SetNameIsValue(text);
  return e;
}

// ---------------------------------------------------------------------------

void RegisterValueElementModule() {
  static bool done = false;
  if (done) return;
  // Set before the registrations, so repeated calls, even one made while they run, return at once.
  done = true;
  RegisterElementClass(TTypeElement::StaticClass());
  RegisterElementClass(TBooleanElement::StaticClass());
  RegisterElementClass(TCharElement::StaticClass());
  RegisterElementClass(TByteElement::StaticClass());
  RegisterElementClass(TFloatElement::StaticClass());
  RegisterElementClass(TIntegerListElement::StaticClass());
  RegisterElementClass(TStringElement::StaticClass());
  RegisterElementClass(TIntegerElement::StaticClass());
  RegisterElementClass(TPointerElement::StaticClass());
  RegisterElementClass(TStringListElement::StaticClass());
  RegisterElementClass(TPathElement::StaticClass());
  RegisterElementClass(TPropertyList::StaticClass());
}

}  // namespace sulka
