/*
 * Reads XML files into element trees and writes trees or DTD-declared elements back as XML. On the
 * way in, TXMLLoader::DoIt makes the root, then LoaderStream turns the tags and text of the stream
 * into calls of the loader's virtual hooks, keeping a stack of open nodes. On the way out, text is
 * escaped first and encoded second, gathered in a buffer and passed to an AtomicFile that replaces
 * the target only on Commit. The saver's level, buffer and count of dropped characters belong to
 * one run, so OpenFile must come before the first write and CloseFile after the last.
 */
#include "script/xml/xmltools.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include <fmt/compile.h>
#include <fmt/format.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/base/codepage.h"
#include "core/base/exceptions.h"
#include "core/base/fileio.h"
#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "platform/ui.h"
#include "script/xml/xmlstream.h"

namespace sulka {

namespace {
const char kUnit[] = "t_XML";

// Empty text counts as blank. Only XML's own four white space characters do, so a no-break space
// is real text and is kept.
bool IsBlankText(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

// A character XML 1.0 can carry: not the C0 controls but TAB, LF and CR,
// nor U+FFFE and U+FFFF. (Neither can it carry them as references.)
bool IsXmlChar(char32_t cp) {
  return cp >= 0x20 ? cp != 0xFFFE && cp != 0xFFFF : cp == '\t' || cp == '\n' || cp == '\r';
}

// A byte that the fast path passes as it is: printable ASCII, TAB, LF, CR.
bool IsPlainByte(unsigned char c) { return c >= 0x20 ? c < 0x80 : c == '\t' || c == '\n' || c == '\r'; }

// UTF-8 into the file's encoding, appended to out; a character the
// encoding lacks becomes a character reference, one XML cannot carry is
// left out. Answers how many were left out. The runs of printable ASCII
// between other characters go in whole.
size_t AppendEncoded(std::string& out, std::string_view utf8, XmlOutputEncoding enc) {
  // The page matters for the two single-byte encodings only: Utf8 leaves the loop before it is
  // used, and Ascii never looks a character up.
  const CodePage page = enc == XmlOutputEncoding::Iso88592 ? CodePage::Iso88592 : CodePage::Win1250;
  constexpr uint64_t kHigh = UINT64_C(0x8080808080808080), kBlanks = UINT64_C(0x2020202020202020);
  size_t leftOut = 0;
  size_t pos = 0;
  while (pos < utf8.size()) {
    size_t run = pos;
    // Eight bytes at a time while none has its high bit set or lies below
    // a blank.
    for (uint64_t word = 0; run + 8 <= utf8.size(); run += 8) {
      // Copied rather than read through a cast pointer, because the text may start at any address.
      std::memcpy(&word, utf8.data() + run, 8);
      // Subtracting 0x20 sets the high bit of a byte below a blank: 0x41 gives 0x21 and passes,
      // TAB gives 0xE9 and stops. A borrow can only come from a byte that stops the word anyway,
      // so it causes no false stop. A TAB or line end stops this loop too, but the byte loop after
      // it takes them as plain.
      if ((word | ((word - kBlanks) & ~word)) & kHigh) break;
    }
    while (run < utf8.size() && IsPlainByte(static_cast<unsigned char>(utf8[run]))) ++run;
    out.append(utf8.data() + pos, run - pos);
    pos = run;
    if (pos == utf8.size()) break;
    // Moves pos past the character it decodes; the loop relies on that to go forward, also where
    // the character is then left out.
    const char32_t cp = Utf8Next(utf8, pos);
    if (!IsXmlChar(cp)) {
      ++leftOut;
      continue;
    }
    // Encoded anew: a byte that begins no character becomes U+FFFD, not a
    // file its reader refuses.
    if (enc == XmlOutputEncoding::Utf8) {
      Utf8Append(out, cp);
      continue;
    }
    // A negative number means there is no byte for the character. Ascii forces that for everything
    // that reaches this line, so U+0159 is written as "&#345;".
    const int b = enc == XmlOutputEncoding::Ascii ? -1 : UnicodeToCodePage(cp, page);
    if (b >= 0) out += static_cast<char>(b);
    else fmt::format_to(std::back_inserter(out), FMT_COMPILE("&#{};"), static_cast<uint32_t>(cp));
  }
  return leftOut;
}

// The declaration with its encoding named anew; as it was when it names none.
std::string WithDeclaredEncoding(std::string_view declaration, std::string_view encoding) {
  // Only the text between the quotes after "encoding" is replaced; the version, the kind of quote
  // and everything from the closing quote on stay as they were.
  const size_t key = declaration.find("encoding");
  if (key == std::string_view::npos) return std::string(declaration);
  const size_t quote = declaration.find_first_of("\"'", key);
  if (quote == std::string_view::npos) return std::string(declaration);
  const size_t end = declaration.find(declaration[quote], quote + 1);
  if (end == std::string_view::npos) return std::string(declaration);
  std::string out(declaration.substr(0, quote + 1));
  out += encoding;
  out += declaration.substr(end);
  return out;
}

// Has to agree with the switch in AppendEscaped: a character missing here never reaches its case
// there. CR, LF and TAB are listed for attributes; in other text the switch puts them back
// unchanged.
bool NeedsEscape(char c) {
  return c == '"' || c == '&' || c == '\'' || c == '<' || c == '>' || c == '\r' || c == '\n' || c == '\t';
}

// The five special characters as their predefined references; for an
// attribute also CR, LF and TAB as character references, which every reader
// keeps (written raw they would come back as blanks). Appended to out.
void AppendEscaped(std::string& out, std::string_view text, bool attribute) {
  // Most values have nothing to escape: runs between special characters
  // go in whole.
  size_t from = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!NeedsEscape(c)) continue;
    // Everything since the last special character goes out before its replacement, and from then
    // skips the character itself.
    out.append(text.data() + from, i - from);
    from = i + 1;
    switch (c) {
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '\'': out += "&apos;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\r': out += attribute ? "&#13;" : "\r"; break;
      case '\n': out += attribute ? "&#10;" : "\n"; break;
      case '\t': out += attribute ? "&#9;" : "\t"; break;
      default: out += c;
    }
  }
  // The tail after the last special character, or the whole text when there was none.
  out.append(text.data() + from, text.size() - from);
}

std::string Escaped(std::string_view text, bool attribute) {
  std::string out;
  out.reserve(text.size());
  AppendEscaped(out, text, attribute);
  return out;
}

// Zero, the surrogates and numbers above 0x10FFFF are refused. Control characters such as 1 pass,
// unlike in IsXmlChar, and are dropped only if the text is later written through AppendEncoded.
bool ValidCodePoint(uint32_t cp) {
  return cp > 0 && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}
}  // namespace

// ---------------------------------------------------------------------------
// TXMLTool

SULKA_DEFINE_CLASS(TXMLTool, kUnit) {
  b.String<&TXMLTool::FileName, &TXMLTool::FileName>("FileName");
  b.String<&TXMLTool::Comment, &TXMLTool::Comment>("Comment");
}

std::string TXMLTool::EscapeText(std::string_view text) { return Escaped(text, false); }

std::string TXMLTool::UnescapeText(std::string_view text) {
  static const std::pair<std::string_view, char> kNamed[] = {
      {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'}};
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '&') {
      out += text[i++];
      continue;
    }
    // The nearest semicolon may belong to a later reference. In "&a &lt;" the body is "a &lt",
    // which matches nothing, so only the first "&" is copied and the scan still reaches "&lt;".
    const size_t semi = text.find(';', i + 1);
    bool done = false;
    if (semi != std::string_view::npos) {
      const std::string_view body = text.substr(i + 1, semi - i - 1);
      for (const auto& [name, ch] : kNamed) {
        if (SameTextAscii(body, name)) {
          out += ch;
          done = true;
          break;
        }
      }
      // Two characters are the least a numeric body can have, and body[1] is read next. "#x" alone
      // gets in but leaves no digits and is refused below.
      if (!done && body.size() >= 2 && body[0] == '#') {
        const bool hex = body[1] == 'x' || body[1] == 'X';
        const std::string_view digits = body.substr(hex ? 2 : 1);
        uint32_t cp = 0;
        // Eight digits at most keep cp within 32 bits, the largest being 0xFFFFFFFF. A longer
        // number, even one padded with zeros, stays as written.
        bool ok = !digits.empty() && digits.size() <= 8;
        for (char c : digits) {
          int d = c >= '0' && c <= '9' ? c - '0' : -1;
          if (hex && d < 0 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
          if (hex && d < 0 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
          if (d < 0) {
            ok = false;
            break;
          }
          // For "&#x41;" the digits are "41": 4, then 4 * 16 + 1 = 65, the letter A.
          cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(d);
        }
        if (ok && ValidCodePoint(cp)) {
          Utf8Append(out, static_cast<char32_t>(cp));
          done = true;
        }
      }
    }
    if (done) {
      // Goes on behind the semicolon and never looks at its own output again, so "&amp;lt;"
      // becomes "&lt;" and not "<".
      i = semi + 1;
    } else {
      out += '&';
      ++i;
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// TXMLLoader

SULKA_DEFINE_CLASS(TXMLLoader, kUnit) {
  b.Integer<&TXMLLoader::GetXMLSize>("XMLSize").Never();
}

namespace {
// Turns stream events into hook calls. parents_ and texts_ grow and shrink together, one entry for
// each open element above a bottom entry for the output, and text_ gathers characters until the
// next tag.
class LoaderStream : public XmlStreamHandler {
 public:
  explicit LoaderStream(TXMLLoader& tool) : tool_(tool) {
    // The output is taken here once, so the loader's CreateRoot must have run before this object
    // is made.
    parents_.push_back(tool.GetOutput());
    texts_.emplace_back();
  }

  void StartElement(std::string_view name, const std::vector<XmlAttribute>& attributes) override {
    TElement* parent = parents_.back();
    // Text gathered so far stands before the child and belongs to the parent, so it is delivered
    // before the child becomes the current node.
    FlushText(parent);
    TElement* node = tool_.CreateNode(name, parent);
    if (node) {
      // The node is linked before its attributes are added. Under a parent that is no TEntity it
      // is linked to nothing here.
      if (TEntity* p = parent ? parent->AsEntity() : nullptr) p->SetNextElement(node);
      for (const XmlAttribute& a : attributes) tool_.AddAttribute(node, a.name, a.value);
    } else {
      // The list lives only for this call: an ElementRead that wants to keep values must copy
      // them.
      auto* list = new TStringListElement();
      list->SetName(name);
      for (const XmlAttribute& a : attributes) tool_.AddAttribute(list, a.name, a.value);
      tool_.ElementRead(list);
      list->Free();
    }
    // A null node is pushed too, so that each end tag finds its own entry. Elements inside it get
    // a null parent, and its text is dropped by FlushText.
    parents_.push_back(node);
    texts_.emplace_back();
  }
  void EndElement(std::string_view) override {
    FlushText(parents_.back());
    // The bottom entry, the output, is never popped.
    if (parents_.size() > 1) {
      parents_.pop_back();
      texts_.pop_back();
    }
  }
  void Characters(std::string_view text) override { text_ += text; }
  void Progress(uint64_t position, uint64_t size) override {
    // The same limit as in DoIt, which starts no progress for so small a file.
    if (size <= 256) return;
    // At most a thousand reports a file, on multiples of 256 bytes.
    const uint64_t step = std::max<uint64_t>(256, (size / 1000 + 255) / 256 * 256);
    // Reports only when the position enters another step, and at the end of the file. With
    // 1,000,000 bytes the step is (1000 + 255) / 256 * 256 = 1024, about 977 reports.
    if (position / step == last_ / step && position < size) return;
    last_ = position;
    tool_.SetProgress(static_cast<int32_t>(std::min<uint64_t>(position, INT32_MAX)));
    MessagePump().ProcessMessages();
  }

 private:
  // Text split by child elements keeps every piece: the node's text is the
  // pieces so far, joined (the blank ones between tags left out).
  void FlushText(TElement* parent) {
    // SetNodeText gets all pieces joined each time, so a hook must replace the text, not add to
    // it. For "<a>x<b/>y</a>" it is called with "x" and then with "xy".
    if (!text_.empty() && parent && !IsBlankText(text_)) {
      std::string& pieces = texts_.back();
      pieces += text_;
      tool_.SetNodeText(parent, pieces);
    }
    // Cleared even when nothing was delivered; otherwise blanks or the text of a null node would
    // run into the next element's text.
    text_.clear();
  }
  TXMLLoader& tool_;
  std::vector<TElement*> parents_;
  std::vector<std::string> texts_;  // of each open node, beside parents_
  std::string text_;
  uint64_t last_ = 0;
};
}  // namespace

void TXMLLoader::DoIt() {
  Error = 0;
  const std::string path = ResolvePath(FileName);
  {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw Exception("Soubor " + FileName + " nelze otevřít");
    long end = 0;
    if (std::fseek(f, 0, SEEK_END) == 0) end = std::ftell(f);
    std::fclose(f);
    // A failed ftell gives -1 and becomes 0; a size beyond 32 bits stops at INT32_MAX, as the
    // positions in LoaderStream::Progress do.
    xmlSize_ = static_cast<int32_t>(std::clamp<long>(end, 0, INT32_MAX));
  }
  if (xmlSize_ > 256) {
    StartProgress("xml", 0, xmlSize_);
    ProgressText(FileName);
    MessagePump().ProcessMessages();
  }
  // Runs only after the file has proved to open, so a missing file raises before a new output is
  // set, and before LoaderStream, which takes the output when constructed.
  CreateRoot();
  LoaderStream stream(*this);
  XmlStreamResult r = ReadXmlStream(path, stream);
  // The declaration comes with the result, after the whole file was read, so the other hooks
  // cannot count on the header being set.
  if (!r.header.empty()) SetHeader(r.header);
  if (!r.wellFormed) {
    Error = 1;
    Report(XmlFaultText(FileName, r));
  }
}

void TXMLLoader::ElementRead(TStringListElement*) {}

// With this default every element goes by way of a temporary list and ElementRead, and no tree is
// built.
TElement* TXMLLoader::CreateNode(std::string_view, TElement*) { return nullptr; }

void TXMLLoader::SetNodeText(TElement*, std::string_view) {}

void TXMLLoader::SetHeader(std::string_view) {}

// A target that is null or no TStringListElement is passed over silently; a derived class with
// nodes of another kind has to override this.
void TXMLLoader::AddAttribute(TElement* target, std::string_view name, std::string_view value) {
  if (auto* list = target ? target->As<TStringListElement>() : nullptr) list->AddValue(name, value);
}

void TXMLLoader::CreateRoot() {
  auto* root = new TOwnerEntity();
  root->SetName("XML");
  SetOutput(root);
}

// ---------------------------------------------------------------------------
// TXMLLoad

SULKA_DEFINE_CLASS(TXMLLoad, kUnit) {}

TElement* TXMLLoad::CreateNode(std::string_view name, TElement*) {
  auto* node = new TXML_NodeElement();
  node->SetName(name);
  return node;
}

void TXMLLoad::SetNodeText(TElement* node, std::string_view text) {
  if (auto* n = node ? node->As<TXML_NodeElement>() : nullptr) n->Text = std::string(text);
}

void TXMLLoad::SetHeader(std::string_view text) {
  if (auto* f = GetOutput() ? GetOutput()->As<TXML_FileElement>() : nullptr) f->Header = std::string(text);
}

void TXMLLoad::AddAttribute(TElement* target, std::string_view name, std::string_view value) {
  std::string stored(name);
  const std::string upper = AsciiUpperCase(name);
  // Only the test ignores case, the spelling is kept: "Id" is stored as "@Id". No XML name can
  // begin with "@", so TXMLSave can take the mark off again without doubt.
  if (upper == "ID" || upper == "VALUE" || upper == "NAME") stored = "@" + stored;
  // A target that is no TXML_NodeElement, such as the temporary list for ElementRead, gets the
  // marked name as well.
  if (auto* node = target ? target->As<TXML_NodeElement>() : nullptr) node->PutAttribute(stored, value);
  else TXMLLoader::AddAttribute(target, stored, value);
}

void TXMLLoad::CreateRoot() {
  auto* root = new TXML_FileElement();
  root->SetName(FileName);
  SetOutput(root);
}

// ---------------------------------------------------------------------------
// TXMLSaver

SULKA_DEFINE_CLASS(TXMLSaver, kUnit) {
  b.String<&TXMLSaver::RootElement, &TXMLSaver::RootElement>("RootElement");
  b.Object<TDTDModel, &TXMLSaver::GetDTD>("DTD").Never();
  b.String<&TXMLSaver::GetLevelSpaceString, &TXMLSaver::SetLevelSpaceString>("LevelSpaceString");
}

// Defined here and not in the header, where AtomicFile is only declared: the unique_ptr member
// needs the complete type to delete it.
TXMLSaver::TXMLSaver() = default;
TXMLSaver::~TXMLSaver() = default;

void TXMLSaver::Destroying() {
  DiscardFile();
  TXMLTool::Destroying();
}

// Made at the first call and linked to the saver through SetNextElement; dtd_ lets later calls
// find the same model.
TDTDModel* TXMLSaver::GetDTD() {
  if (!dtd_) {
    auto* model = new TDTDModel();
    model->SetName("DTD");
    SetNextElement(model);
    dtd_ = model;
  }
  return dtd_.get();
}

// Replaces the former indentation. "#9,**" gives a TAB and two blanks for each level.
void TXMLSaver::SetLevelSpaceString(std::string_view text) {
  levelSpace_.clear();
  for (const std::string& raw : SplitCommaText(text)) {
    const std::string part = TrimSpaces(raw);
    if (part.empty()) continue;
    if (part[0] == '#') {
      int32_t code = 0;
      if (!TryStrToIntVal(part.substr(1), code)) code = 20;
      // The remainder of a negative number is negative in C++, hence the second step: -1 becomes
      // 255 and 300 becomes 44.
      const auto byte = static_cast<unsigned char>(((code % 256) + 256) % 256);
      // Codes from 0x80 up are read as Windows-1250 and stored as UTF-8, because the indentation
      // passes through WriteLine like all other text.
      if (byte < 0x80) levelSpace_ += static_cast<char>(byte);
      else Utf8Append(levelSpace_, Cp1250ToUnicode(byte));
    } else {
      levelSpace_.append(Utf8Length(part), ' ');
    }
  }
}

// A level of zero or below gives no indentation; TXMLSave relies on this when it starts at -1.
std::string TXMLSaver::GetIndent() const {
  std::string out;
  for (int i = 0; i < level_; ++i) out += levelSpace_;
  return out;
}

// If a step in between throws, CloseFile is not reached and nothing is committed; the unfinished
// file stays in file_ until DiscardFile or the next OpenFile.
void TXMLSaver::DoIt() {
  OpenFile();
  WriteProlog();
  WriteBody();
  CloseFile();
}

void TXMLSaver::OpenFile() {
  file_ = std::make_unique<AtomicFile>(ResolvePath(FileName));
  buffer_.clear();
  leftOut_ = 0;
  // The cache is keyed by the address of a list, and a list of an earlier run may be gone and its
  // address in use by another.
  tagAttributes_.clear();
  level_ = 0;
}

void TXMLSaver::Flush() {
  if (file_ && !buffer_.empty()) file_->Write(buffer_);
  buffer_.clear();
}

void TXMLSaver::CloseFile() {
  if (!file_) return;
  // Must come before the move, since Flush writes through file_.
  Flush();
  // Taken out of the member first, so that file_ is already null if Commit throws. A second
  // CloseFile then does nothing.
  std::unique_ptr<AtomicFile> f = std::move(file_);
  f->Commit();
  if (leftOut_ > 0)
    Report(fmt::format("Do souboru {} se nezapsaly znaky, které XML nepřipouští (řídicí znaky); vynecháno: {}.",
                       FileName, leftOut_),
           MsgKind::Warning);
  leftOut_ = 0;
}

void TXMLSaver::WriteText(std::string_view text) {
  leftOut_ += AppendEncoded(buffer_, text, Encoding);
  // The buffer goes to the file once it passes 1,048,576 bytes, which keeps memory bounded however
  // long the output is.
  if (buffer_.size() > (1 << 20)) Flush();
}

// Goes past AppendEncoded: nothing is converted, dropped or counted, so the bytes must already
// suit the file.
void TXMLSaver::WriteRawLine(std::string_view bytes) {
  buffer_ += bytes;
  buffer_ += "\r\n";
  if (buffer_.size() > (1 << 20)) Flush();
}

void TXMLSaver::DiscardFile() {
  file_.reset();
  buffer_.clear();
  leftOut_ = 0;
}

// A missing declaration counts as UTF-8, the default of XML. ISO-8859-1, for one, is not among the
// names here and gives Ascii.
void TXMLSaver::SetEncodingOfDeclaration(std::string_view declaration) {
  const std::string enc = AsciiLowerCase(XmlDeclaredEncoding(declaration));
  if (enc.empty() || enc == "utf-8" || enc == "utf8") Encoding = XmlOutputEncoding::Utf8;
  else if (enc == "iso-8859-2" || enc == "iso8859-2" || enc == "latin2") Encoding = XmlOutputEncoding::Iso88592;
  else if (enc == "windows-1250" || enc == "cp1250" || enc == "x-cp1250") Encoding = XmlOutputEncoding::Windows1250;
  else Encoding = XmlOutputEncoding::Ascii;
}

void TXMLSaver::WriteLine(std::string_view text) {
  WriteText(text);
  // Added straight to the buffer, as CR and LF are the same bytes in all four encodings.
  buffer_ += "\r\n";
}

std::string TXMLSaver::AttributeText(std::string_view value) { return Escaped(value, true); }

// Differs from EscapeText in leaving quotes alone and in writing CR as a reference: an XML reader
// turns a raw CR LF into LF, and the CR would be lost.
std::string TXMLSaver::ContentText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\r': out += "&#13;"; break;
      default: out += c;
    }
  }
  return out;
}

// Names the default Encoding. A saver that writes in another one must override this, or the
// declaration will not match the bytes.
void TXMLSaver::WriteProlog() { WriteLine("<?xml version=\"1.0\" encoding=\"Windows-1250\" ?>"); }

void TXMLSaver::WriteBody() { WriteLine("<" + RootElement + "/>"); }

void TXMLSaver::WriteStartTag(TDTDModelElement* e) {
  if (!e) return;
  // One line per element of the file: built in a buffer kept between them.
  std::string& line = line_;
  line.clear();
  for (int i = 0; i < level_; ++i) line += levelSpace_;
  line += '<';
  line += e->GetName();
  if (TStringListElement* attrs = e->AttributesOrNull()) {
    const TagAttributes& fixed = AttributesOf(*attrs);
    for (size_t i = 0; i < fixed.items.size(); ++i) {
      line += fixed.prefixes[i];
      // An item that is no text has a null entry here and is written with an empty value.
      if (const TStringElement* s = fixed.texts[i]) AppendEscaped(line, s->GetAsString(), true);
      line += '"';
    }
  }
  if (e->Empty) {
    line += "/>";
  } else {
    line += '>';
    // The indentation is already in the line, so only what follows is one level deeper.
    // WriteEndTag undoes this by reading Empty again, so the flag must not change between the two
    // calls.
    IncLevel();
  }
  WriteLine(line);
}

// Gives the cached prefixes of a list, rebuilt when its items or their names have changed. Values
// are not cached; WriteStartTag reads them each time.
const TXMLSaver::TagAttributes& TXMLSaver::AttributesOf(const TStringListElement& list) {
  TagAttributes& fixed = tagAttributes_[&list];
  const auto& children = list.Children();
  // The same items under the same names: an item freed and another made at
  // its address must not write the old one's name.
  bool same = std::equal(children.begin(), children.end(), fixed.items.begin(), fixed.items.end());
  // Runs only when the stored pointers equal the list's present children, so no pointer to an item
  // that has been freed is followed.
  for (size_t i = 0; same && i < fixed.items.size(); ++i)
    if (const TElement* item = fixed.items[i]) {
      const std::string name = item->GetName();
      const std::string& prefix = fixed.prefixes[i];
      // The prefix is a blank, the name, "=" and a quote: for "ID" that is 2 + 3 = 5 characters,
      // with the name starting at 1.
      same = prefix.size() == name.size() + 3 && prefix.compare(1, name.size(), name) == 0 &&
             fixed.texts[i] == item->As<TStringElement>();
    }
  if (same) return fixed;
  fixed.items.assign(children.begin(), children.end());
  fixed.texts.clear();
  fixed.prefixes.clear();
  for (const TElement* item : fixed.items) {
    fixed.texts.push_back(item ? item->As<TStringElement>() : nullptr);
    std::string& prefix = fixed.prefixes.emplace_back(1, ' ');
    if (item) prefix += item->GetName();
    prefix += "=\"";
  }
  return fixed;
}

void TXMLSaver::WriteEndTag(TDTDModelElement* e) {
  if (!e || e->Empty) return;
  // Before the indentation is taken, so that the end tag stands under its start tag.
  DecLevel();
  WriteLine(GetIndent() + "</" + e->GetName() + ">");
}

void TXMLSaver::WriteActualStartTag() {
  TDTDModelElement* e = GetDTD()->ActualElement();
  if (!e) {
    Error = 2;
    return;
  }
  WriteStartTag(e);
}

void TXMLSaver::WriteActualEndTag() {
  // Closes whatever element is actual now, so it must be the one that WriteActualStartTag opened.
  // Without one nothing is written and, unlike there, Error stays as it is.
  if (TDTDModelElement* e = GetDTD()->ActualElement()) WriteEndTag(e);
}

// ---------------------------------------------------------------------------
// TXMLSave

SULKA_DEFINE_CLASS(TXMLSave, kUnit) {}

void TXMLSave::DoIt() {
  auto* doc = GetInput() ? GetInput()->As<TXML_FileElement>() : nullptr;
  if (!doc) {
    Report("xml input is not valid XML element!");
    return;
  }
  if (FileName.empty()) {
    Report("xml FileName err!: \"" + FileName + "\"");
    return;
  }
  // Overrides any Encoding set on the tool. Both checks above return before OpenFile, so a refused
  // call leaves the target untouched.
  SetEncodingOfDeclaration(doc->Header);
  prolog_ = doc->Header;
  // An encoding this writer does not know: the document is written in
  // UTF-8, and its declaration says so.
  if (Encoding == XmlOutputEncoding::Ascii) {
    Encoding = XmlOutputEncoding::Utf8;
    prolog_ = WithDeclaredEncoding(doc->Header, "UTF-8");
  }
  // Runs the base's sequence, which comes back to WriteProlog and WriteBody below; prolog_ and
  // Encoding must be set by then.
  TXMLSaver::DoIt();
}

void TXMLSave::WriteProlog() { WriteLine(prolog_); }

void TXMLSave::WriteBody() {
  // From -1 the root and its children both stand at the margin, as the children are at level 0;
  // grandchildren at level 1 get the first two blanks. "**" means two blanks and replaces any
  // LevelSpaceString set before.
  SetLevel(-1);
  SetLevelSpaceString("**");
  auto* doc = GetInput() ? GetInput()->As<TXML_FileElement>() : nullptr;
  if (!doc) return;
  // Only the first node is written, since an XML document has a single root element.
  for (TElement* e : doc->Children()) {
    if (auto* node = e->As<TXML_NodeElement>()) {
      WriteNode(node);
      return;
    }
  }
}

void TXMLSave::WriteNode(TXML_NodeElement* root) {
  // A tree built by a script may be deeper than any file: walked with a
  // stack of its own, not by recursion.
  struct Frame {
    TXML_NodeElement* node;
    // Index of the child to look at next, so that the walk resumes there after a subtree is done.
    size_t next;
  };
  auto startLine = [&](TXML_NodeElement* node) {
    std::string line = GetIndent() + "<" + node->GetName();
    if (TStringListElement* attrs = node->AttributesOrNull()) {
      for (int i = 0; i < attrs->GetCount(); ++i) {
        std::string name = attrs->GetItemName(i);
        if (!name.empty() && name[0] == '@') name.erase(0, 1);
        line += ' ' + name + "=\"" + AttributeText(attrs->GetValue(i)) + '"';
      }
    }
    return line;
  };
  // Children of other kinds are not written, so a node with only those is closed on its own line.
  auto hasNodeChildren = [](TXML_NodeElement* node) {
    for (TElement* c : node->Children())
      if (c->Is<TXML_NodeElement>()) return true;
    return false;
  };
  // The text of a node with children goes right before its first child, on
  // one line: a line end and indentation after it would become part of the
  // text when the file is read again.
  std::string carried;
  auto open = [&](TXML_NodeElement* node, std::vector<Frame>& stack) {
    std::string line = startLine(node);
    if (!carried.empty()) {
      // The child's indentation is cut off, as it would become part of the parent's text. An "a"
      // with text "t" and a child "b" with text "u" gives "<a>t<b>u</b>" on one line.
      line = carried + line.substr(GetIndent().size());
      carried.clear();
    }
    if (!hasNodeChildren(node)) {
      if (!node->Text.empty()) line += ">" + ContentText(node->Text) + "</" + node->GetName() + ">";
      else line += "/>";
      WriteLine(line);
      return;
    }
    line += '>';
    // Held back, not written: hasNodeChildren has ensured that a child follows, and its open call
    // puts this out. Text that stood between children in a file read by TXMLLoad thus moves before
    // the first child: "x<b/>y" comes out as "xy<b/>".
    if (!node->Text.empty()) carried = line + ContentText(node->Text);
    else WriteLine(line);
    IncLevel();
    stack.push_back({node, 0});
  };
  std::vector<Frame> stack;
  open(root, stack);
  while (!stack.empty()) {
    // This reference is valid only until open pushes a frame, which may move the vector's storage;
    // hence the continue right after that call.
    Frame& f = stack.back();
    const auto& children = f.node->Children();
    TXML_NodeElement* child = nullptr;
    while (f.next < children.size() && !child) child = children[f.next++]->As<TXML_NodeElement>();
    if (child) {
      open(child, stack);
      continue;
    }
    // Copied before pop_back, which destroys the frame f refers to.
    TXML_NodeElement* done = f.node;
    stack.pop_back();
    DecLevel();
    WriteLine(GetIndent() + "</" + done->GetName() + ">");
  }
}

void RegisterXmlToolsModule() {
  // Makes repeated calls harmless: the classes are registered by the first one only.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TXMLLoader::StaticClass());
  RegisterElementClass(TXMLLoad::StaticClass());
  RegisterElementClass(TXMLSaver::StaticClass());
  RegisterElementClass(TXMLSave::StaticClass());
}

}  // namespace sulka
