#include "script/xml/xmlstream.h"

#include <libxml/hash.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/SAX2.h>
#include <libxml/encoding.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <tuple>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_set>

#include <fmt/format.h>

#include "core/base/exceptions.h"
#include "core/base/fileio.h"
#include "core/base/text.h"

namespace sulka {

namespace {

// Nothing outside the file is ever read: no external DTD, no external
// entity, local or remote.
xmlParserInputPtr RefuseExternalEntity(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

std::string Trimmed(const char* text) {
  std::string s = text ? text : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\r')) s.pop_back();
  return s;
}

// The fault in Czech, libxml2's own wording in brackets where it says more.
std::string CzechFault(int code, const char* message, bool insideElement) {
  const std::string detail = Trimmed(message);
  if (detail.find("Excessive depth") != std::string::npos)
    return "prvky jsou vnořeny příliš hluboko (" + detail + ")";
  switch (code) {
    case XML_ERR_DOCUMENT_EMPTY:
      return "soubor je prázdný nebo neobsahuje XML";
    case XML_ERR_DOCUMENT_END:
      return insideElement ? "soubor končí uprostřed prvku (je useknutý)"
                           : "za kořenovým prvkem následuje další obsah";
    case XML_ERR_TAG_NOT_FINISHED:
    case XML_ERR_LTSLASH_REQUIRED:
    case XML_ERR_GT_REQUIRED:
      return "soubor končí uprostřed prvku (je useknutý) nebo prvek není uzavřen (" + detail + ")";
    case XML_ERR_TAG_NAME_MISMATCH:
      return "koncová značka neodpovídá počáteční (" + detail + ")";
    case XML_ERR_INVALID_CHAR:
    case XML_ERR_INVALID_ENCODING:
      return "znaky neodpovídají kódování souboru (" + detail + ")";
    case XML_ERR_UNSUPPORTED_ENCODING:
      return "nepodporované kódování souboru (" + detail + ")";
    case XML_ERR_ENTITY_LOOP:
    case XML_ERR_ENTITY_BOUNDARY:
      return "entity se rozvíjejí příliš (" + detail + ")";
    case XML_ERR_UNDECLARED_ENTITY:
      return "nedefinovaná entita (" + detail + ")";
    case XML_ERR_ATTRIBUTE_REDEFINED:
      return "atribut je u prvku uveden dvakrát (" + detail + ")";
    case XML_ERR_ATTRIBUTE_NOT_STARTED:
    case XML_ERR_ATTRIBUTE_NOT_FINISHED:
    case XML_ERR_ATTRIBUTE_WITHOUT_VALUE:
    case XML_ERR_LT_IN_ATTRIBUTE:
      return "chybný atribut (" + detail + ")";
    default:
      return "chybný zápis XML (" + detail + ")";
  }
}

// Deeper than this no element is taken: a nesting without end must not
// grow the handler's stacks without end either.
constexpr int kMaxDepth = 256;

struct StreamState {
  xmlParserCtxtPtr ctxt = nullptr;
  bool elementSeen = false;
  XmlStreamHandler* handler = nullptr;
  std::vector<XmlAttribute> attributes;
  std::string name;
  XmlStreamResult* result = nullptr;
  int depth = 0;
  bool faultSeen = false;
  int errorColumn = 0;
};

// libxml2 counts line feeds only; a carriage return standing alone ends a
// line too. Walks the file's bytes again up to libxml2's line and column and
// counts every kind of line end on the way.
class LineRecount {
 public:
  LineRecount(int line, int column, bool utf8) : line_(line), column_(column), utf8_(utf8) {}
  // False once the place is reached.
  bool Feed(std::string_view bytes) {
    for (char ch : bytes) {
      const auto c = static_cast<unsigned char>(ch);
      if (pendingCr_) {
        pendingCr_ = false;
        if (c != '\n') {
          ++ours_;
          if (!Step()) return false;
        }
      }
      if (lf_ == line_ && col_ >= column_) return false;
      if (c == '\n') {
        ++lf_;
        ++ours_;
        col_ = 1;
        continue;
      }
      if (c == '\r') {
        pendingCr_ = true;
        continue;
      }
      if (!utf8_ || (c & 0xC0) != 0x80) ++col_;
    }
    return true;
  }
  int Line() const { return ours_; }

 private:
  // A lone carriage return is one character of libxml2's line.
  bool Step() {
    ++col_;
    return !(lf_ == line_ && col_ >= column_);
  }
  int line_, column_;
  bool utf8_;
  int lf_ = 1, ours_ = 1, col_ = 1;
  bool pendingCr_ = false;
};

bool DeclaresSingleByte(std::string_view header) {
  std::string enc = XmlDeclaredEncoding(header);
  for (char& c : enc) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return !enc.empty() && enc != "utf-8" && enc != "utf8";
}

// Without entity substitution libxml2 keeps an ampersand written as a
// reference in the form "&#38;"; every other reference it has decoded.
void DecodeKeptAmpersands(std::string& value) {
  if (value.find('&') == std::string::npos) return;
  std::string out;
  out.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    if (value.compare(i, 5, "&#38;") == 0) {
      out += '&';
      i += 4;
    } else {
      out += value[i];
    }
  }
  value.swap(out);
}

void QualifiedName(std::string& out, const xmlChar* prefix, const xmlChar* local) {
  out.clear();
  if (prefix) {
    out += reinterpret_cast<const char*>(prefix);
    out += ':';
  }
  out += reinterpret_cast<const char*>(local);
}

void OnStartElement(void* user, const xmlChar* localname, const xmlChar* prefix, const xmlChar*, int namespaceCount,
                    const xmlChar** namespaces, int count, int, const xmlChar** attrs) {
  auto* st = static_cast<StreamState*>(user);
  if (st->faultSeen) return;
  st->elementSeen = true;
  if (st->depth >= kMaxDepth) {
    st->faultSeen = true;
    st->result->wellFormed = false;
    st->result->errorLine = xmlSAX2GetLineNumber(st->ctxt);
    st->errorColumn = xmlSAX2GetColumnNumber(st->ctxt);
    st->result->error = fmt::format("prvky jsou vnořeny příliš hluboko (více než {} úrovní)", kMaxDepth);
    xmlStopParser(st->ctxt);
    return;
  }
  ++st->depth;
  // The namespace declarations first, as the attributes they are written
  // as: a document read and saved keeps its prefixes declared.
  st->attributes.resize(static_cast<size_t>(namespaceCount + count));
  for (int i = 0; i < namespaceCount; ++i) {
    XmlAttribute& at = st->attributes[static_cast<size_t>(i)];
    const xmlChar* nsPrefix = namespaces[2 * i];
    const xmlChar* uri = namespaces[2 * i + 1];
    at.name = "xmlns";
    if (nsPrefix) {
      at.name += ':';
      at.name += reinterpret_cast<const char*>(nsPrefix);
    }
    at.value = uri ? reinterpret_cast<const char*>(uri) : "";
  }
  for (int i = 0; i < count; ++i) {
    const xmlChar** a = attrs + 5 * i;
    XmlAttribute& at = st->attributes[static_cast<size_t>(namespaceCount + i)];
    QualifiedName(at.name, a[1], a[0]);
    at.value.assign(reinterpret_cast<const char*>(a[3]), static_cast<size_t>(a[4] - a[3]));
    DecodeKeptAmpersands(at.value);
  }
  QualifiedName(st->name, prefix, localname);
  st->handler->SetLine(xmlSAX2GetLineNumber(st->ctxt));
  st->handler->StartElement(st->name, st->attributes);
}

void OnEndElement(void* user, const xmlChar* localname, const xmlChar* prefix, const xmlChar*) {
  auto* st = static_cast<StreamState*>(user);
  if (st->faultSeen) return;
  --st->depth;
  QualifiedName(st->name, prefix, localname);
  st->handler->SetLine(xmlSAX2GetLineNumber(st->ctxt));
  st->handler->EndElement(st->name);
}

void OnCharacters(void* user, const xmlChar* ch, int len) {
  auto* st = static_cast<StreamState*>(user);
  if (st->faultSeen) return;
  st->handler->Characters(std::string_view(reinterpret_cast<const char*>(ch), static_cast<size_t>(len)));
}

void OnError(void* user, xmlErrorPtr e) {
  auto* st = static_cast<StreamState*>(user);
  if (!e || e->level != XML_ERR_FATAL || st->faultSeen) return;
  st->faultSeen = true;
  st->result->wellFormed = false;
  st->result->errorLine = e->line > 0 ? e->line : 1;
  st->errorColumn = e->int2;
  st->result->error = !st->elementSeen && (e->code == XML_ERR_DOCUMENT_END || e->code == XML_ERR_DOCUMENT_EMPTY)
                          ? std::string("soubor je prázdný nebo neobsahuje XML")
                          : CzechFault(e->code, e->message, st->depth > 0);
}

struct CtxtFree {
  void operator()(xmlParserCtxtPtr c) const {
    // A document type declaration leaves a document behind for its entities.
    if (c->myDoc) xmlFreeDoc(c->myDoc);
    c->myDoc = nullptr;
    xmlFreeParserCtxt(c);
  }
};

// Feeds the bytes that next() hands out, piece by piece. `undecodable` tells
// that the parser stopped without a fault of its own: a byte the declared
// encoding does not define ends libxml2's conversion, and the parser halts
// with the document well formed so far and the cause told only on standard
// error.
template <class Next>
XmlStreamResult Stream(XmlStreamHandler& handler, uint64_t size, std::string_view first, Next next,
                       int* errorColumn, bool* undecodable) {
  PrepareXmlLibrary();
  XmlStreamResult result;
  result.size = size;
  result.header = XmlDeclarationOf(first);
  StreamState st;
  st.handler = &handler;
  st.result = &result;
  xmlSAXHandler sax;
  std::memset(&sax, 0, sizeof sax);
  sax.initialized = XML_SAX2_MAGIC;
  sax.startElementNs = OnStartElement;
  sax.endElementNs = OnEndElement;
  sax.characters = OnCharacters;
  sax.cdataBlock = OnCharacters;
  sax.serror = OnError;
  std::unique_ptr<xmlParserCtxt, CtxtFree> ctxt(xmlCreatePushParserCtxt(&sax, &st, nullptr, 0, nullptr));
  if (!ctxt) throw Exception("Nelze připravit čtení XML");
  st.ctxt = ctxt.get();
  xmlCtxtUseOptions(ctxt.get(), XML_PARSE_NONET | XML_PARSE_NOCDATA);
  uint64_t position = 0;
  std::string_view piece = first;
  // Halted: SAX switched off though no fault was met.
  auto halted = [&] { return !st.faultSeen && ctxt->wellFormed && ctxt->disableSAX; };
  *undecodable = false;
  for (;;) {
    if (!piece.empty()) {
      position += piece.size();
      xmlParseChunk(ctxt.get(), piece.data(), static_cast<int>(piece.size()), 0);
      if (st.faultSeen || !ctxt->wellFormed || halted()) break;
      handler.Progress(position, size);
    }
    if (!next(piece)) break;
  }
  if (!st.faultSeen && ctxt->wellFormed && !halted()) xmlParseChunk(ctxt.get(), nullptr, 0, 1);
  if (halted()) {
    result.wellFormed = false;
    result.errorLine = ctxt->input && ctxt->input->line > 0 ? ctxt->input->line : 1;
    result.error = "znaky neodpovídají kódování souboru";
    *undecodable = true;
  } else if (!ctxt->wellFormed && !st.faultSeen) {
    result.wellFormed = false;
    result.errorLine = ctxt->input ? ctxt->input->line : 1;
    result.error = "chybný zápis XML";
  }
  handler.Progress(position, size);
  *errorColumn = st.errorColumn;
  return result;
}

// The fault's line with lone carriage returns counted; reread reads the
// bytes from the start again, piece by piece.
template <class Reread>
void RecountLine(XmlStreamResult& r, int column, Reread reread) {
  if (r.wellFormed || r.errorLine < 1) return;
  LineRecount count(r.errorLine, column, !DeclaresSingleByte(r.header));
  reread([&](std::string_view piece) { return count.Feed(piece); });
  r.errorLine = count.Line();
}

constexpr size_t kPiece = 256 * 1024;

// The place of the first byte sequence the encoding does not define, found
// by libxml2's own converter for that encoding over the file's bytes again
// (reread hands them out piece by piece). Nothing found: the fault keeps the
// line where the parser stopped. With beforeFault, the parser met a fault of
// its own: only such a byte on the fault's line or before it replaces the
// fault (some converters end the input there without a word, and the parser
// then finds the file cut).
template <class Reread>
void PlaceUndecodable(XmlStreamResult& r, Reread reread, bool beforeFault = false) {
  const std::string encoding = XmlDeclaredEncoding(r.header);
  if (encoding.empty()) return;
  xmlCharEncodingHandlerPtr converter = xmlFindCharEncodingHandler(encoding.c_str());
  if (!converter) return;
  std::unique_ptr<xmlBuffer, void (*)(xmlBufferPtr)> in(xmlBufferCreate(), xmlBufferFree);
  std::unique_ptr<xmlBuffer, void (*)(xmlBufferPtr)> out(xmlBufferCreate(), xmlBufferFree);
  // The converter tells its failure on libxml2's error channel: not ours.
  const xmlStructuredErrorFunc ownFunc = xmlStructuredError;
  void* const ownContext = xmlStructuredErrorContext;
  xmlSetStructuredErrorFunc(nullptr, [](void*, xmlErrorPtr) {});
  uint64_t consumed = 0;
  bool found = false;
  unsigned char badByte = 0;
  if (in && out) {
    reread([&](std::string_view piece) {
      xmlBufferAdd(in.get(), reinterpret_cast<const xmlChar*>(piece.data()), static_cast<int>(piece.size()));
      while (xmlBufferLength(in.get()) > 0) {
        const int before = xmlBufferLength(in.get());
        const int converted = xmlCharEncInFunc(converter, out.get(), in.get());
        consumed += static_cast<uint64_t>(before - xmlBufferLength(in.get()));
        xmlBufferEmpty(out.get());
        // Converters tell a byte they have no character for in two ways:
        // most with -2, others (US-ASCII) by taking nothing more though more
        // bytes wait than any character of any encoding is long.
        constexpr int kLongestCharacter = 8;
        const bool stuck = xmlBufferLength(in.get()) == before;
        if (converted == -2 || (stuck && before >= kLongestCharacter)) {
          found = true;
          badByte = xmlBufferContent(in.get())[0];
          return false;
        }
        // A character cut by the piece's end waits for the next piece.
        if (stuck) break;
      }
      return true;
    });
  }
  const bool cutCharacter = !found && in && xmlBufferLength(in.get()) > 0;
  xmlSetStructuredErrorFunc(ownContext, ownFunc);
  xmlCharEncCloseFunc(converter);
  if (!found && (beforeFault || !cutCharacter)) return;
  // Every kind of line end counts, as for the parser's faults.
  int line = 1;
  uint64_t at = 0;
  bool cr = false;
  reread([&](std::string_view piece) {
    for (const char c : piece) {
      if (at++ >= consumed) return false;
      if (c == '\n') {
        if (!cr) ++line;
        cr = false;
      } else {
        cr = c == '\r';
        if (cr) ++line;
      }
    }
    return true;
  });
  if (beforeFault && line > r.errorLine) return;
  r.error = found ? fmt::format("znaky neodpovídají kódování souboru (bajt 0x{:02X} nemá v kódování {} žádný znak)",
                                badByte, encoding)
                  : fmt::format("soubor končí uprostřed znaku kódování {} (je useknutý)", encoding);
  r.errorLine = line;
}

bool ValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

}  // namespace

void PrepareXmlLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    xmlSetExternalEntityLoader(RefuseExternalEntity);
  });
}

std::string XmlDeclarationOf(std::string_view bytes) {
  if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
      static_cast<unsigned char>(bytes[1]) == 0xBB && static_cast<unsigned char>(bytes[2]) == 0xBF)
    bytes.remove_prefix(3);
  if (bytes.substr(0, 5) != "<?xml") return {};
  const size_t end = bytes.find("?>");
  if (end == std::string_view::npos || end > 4096) return {};
  std::string out;
  bool blank = false;
  for (char c : bytes.substr(0, end + 2)) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

std::string XmlDeclaredEncoding(std::string_view declaration) {
  const size_t at = declaration.find("encoding");
  if (at == std::string_view::npos) return {};
  size_t i = declaration.find_first_of("\"'", at);
  if (i == std::string_view::npos) return {};
  const char quote = declaration[i];
  const size_t end = declaration.find(quote, i + 1);
  if (end == std::string_view::npos) return {};
  return std::string(declaration.substr(i + 1, end - i - 1));
}

std::string XmlFaultText(std::string_view fileName, const XmlStreamResult& r) {
  return fmt::format("Soubor {}, řádek {}: {}", fileName, r.errorLine, r.error);
}

XmlStreamResult ReadXmlStream(const std::string& path, XmlStreamHandler& handler) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw Exception("Soubor " + path + " nelze otevřít");
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(f, std::fclose);
  uint64_t size = 0;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long end = std::ftell(f);
    size = end > 0 ? static_cast<uint64_t>(end) : 0;
    std::fseek(f, 0, SEEK_SET);
  }
  std::string buffer(kPiece, '\0');
  size_t got = std::fread(buffer.data(), 1, buffer.size(), f);
  if (std::ferror(f)) throw Exception("Soubor " + path + " nelze přečíst");
  std::string_view first(buffer.data(), got);
  // Each piece has been parsed before the next is read into the same buffer.
  int column = 0;
  bool undecodable = false;
  XmlStreamResult r = Stream(
      handler, size, first,
      [&](std::string_view& piece) {
        size_t n = std::fread(buffer.data(), 1, buffer.size(), f);
        if (std::ferror(f)) throw Exception("Soubor " + path + " nelze přečíst");
        piece = std::string_view(buffer.data(), n);
        return n > 0;
      },
      &column, &undecodable);
  auto reread = [&](const auto& feed) {
    std::fseek(f, 0, SEEK_SET);
    for (;;) {
      const size_t n = std::fread(buffer.data(), 1, buffer.size(), f);
      if (n == 0 || !feed(std::string_view(buffer.data(), n))) return;
    }
  };
  if (undecodable) {
    PlaceUndecodable(r, reread);
  } else if (!r.wellFormed) {
    RecountLine(r, column, reread);
    PlaceUndecodable(r, reread, true);
  }
  return r;
}

XmlStreamResult ReadXmlStreamFromMemory(std::string_view bytes, XmlStreamHandler& handler) {
  size_t at = std::min(bytes.size(), kPiece);
  int column = 0;
  bool undecodable = false;
  XmlStreamResult r = Stream(
      handler, bytes.size(), bytes.substr(0, at),
      [&](std::string_view& piece) {
        if (at >= bytes.size()) return false;
        const size_t n = std::min(kPiece, bytes.size() - at);
        piece = bytes.substr(at, n);
        at += n;
        return true;
      },
      &column, &undecodable);
  auto reread = [&](const auto& feed) { feed(bytes); };
  if (undecodable) {
    PlaceUndecodable(r, reread);
  } else if (!r.wellFormed) {
    RecountLine(r, column, reread);
    PlaceUndecodable(r, reread, true);
  }
  return r;
}

namespace {

struct DtdErrors {
  std::string error;
  int line = 0;
};

void OnDtdError(void* user, xmlErrorPtr e) {
  auto* d = static_cast<DtdErrors*>(user);
  if (!e || e->level < XML_ERR_ERROR || !d->error.empty()) return;
  d->line = e->line > 0 ? e->line : 1;
  d->error = CzechFault(e->code, e->message, false);
}

// Restores libxml2's error routing however the parse ends.
struct StructuredErrorsTo {
  explicit StructuredErrorsTo(DtdErrors* d) { xmlSetStructuredErrorFunc(d, OnDtdError); }
  ~StructuredErrorsTo() { xmlSetStructuredErrorFunc(nullptr, nullptr); }
};

void ContentNames(xmlElementContentPtr root, std::vector<std::string>& out) {
  std::vector<xmlElementContentPtr> stack;
  if (root) stack.push_back(root);
  // A content list may name thousands of elements: each looked up once.
  std::unordered_set<std::string> seen(out.begin(), out.end());
  auto add = [&](std::string name) {
    if (seen.insert(name).second) out.push_back(std::move(name));
  };
  while (!stack.empty()) {
    xmlElementContentPtr c = stack.back();
    stack.pop_back();
    switch (c->type) {
      case XML_ELEMENT_CONTENT_PCDATA:
        add("#PCDATA");
        break;
      case XML_ELEMENT_CONTENT_ELEMENT: {
        std::string name;
        QualifiedName(name, c->prefix, c->name);
        add(std::move(name));
        break;
      }
      case XML_ELEMENT_CONTENT_SEQ:
      case XML_ELEMENT_CONTENT_OR:
        if (c->c2) stack.push_back(c->c2);
        if (c->c1) stack.push_back(c->c1);
        break;
    }
  }
}

}  // namespace

DtdParseResult ParseDtdText(std::string_view bytes) {
  PrepareXmlLibrary();
  DtdParseResult result;
  std::string text(bytes);
  const bool declared = !XmlDeclarationOf(text).empty();
  if (!declared && !ValidUtf8(text)) text = Cp1250ToUtf8(text);
  DtdErrors errors;
  xmlDtdPtr dtd = nullptr;
  {
    StructuredErrorsTo route(&errors);
    xmlParserInputBufferPtr input =
        xmlParserInputBufferCreateMem(text.data(), static_cast<int>(text.size()),
                                      declared ? XML_CHAR_ENCODING_NONE : XML_CHAR_ENCODING_UTF8);
    if (input) dtd = xmlIOParseDTD(nullptr, input, declared ? XML_CHAR_ENCODING_NONE : XML_CHAR_ENCODING_UTF8);
  }
  if (!dtd) {
    result.error = errors.error.empty() ? std::string("chybný zápis DTD") : errors.error;
    result.errorLine = errors.line > 0 ? errors.line : 1;
    return result;
  }
  for (xmlNodePtr n = dtd->children; n; n = n->next) {
    if (n->type == XML_ELEMENT_DECL) {
      auto* e = reinterpret_cast<xmlElementPtr>(n);
      DtdDeclaration d;
      d.kind = DtdDeclaration::Element;
      QualifiedName(d.element, e->prefix, e->name);
      d.empty = e->etype == XML_ELEMENT_TYPE_EMPTY || e->etype == XML_ELEMENT_TYPE_ANY;
      if (!d.empty) ContentNames(e->content, d.content);
      result.declarations.push_back(std::move(d));
    } else if (n->type == XML_ATTRIBUTE_DECL) {
      auto* a = reinterpret_cast<xmlAttributePtr>(n);
      DtdDeclaration d;
      d.kind = DtdDeclaration::Attribute;
      d.element = a->elem ? reinterpret_cast<const char*>(a->elem) : "";
      QualifiedName(d.attribute, a->prefix, a->name);
      result.declarations.push_back(std::move(d));
    }
  }
  xmlFreeDtd(dtd);
  return result;
}

namespace {

struct ValidityFaults {
  std::vector<std::string> faults;
  size_t max = 0;
  // The encoding's converter failed: its own text has no line of the file.
  bool undecodable = false;
};

void OnValidityFault(void* user, xmlErrorPtr e) {
  auto* v = static_cast<ValidityFaults*>(user);
  if (e && e->domain == XML_FROM_I18N) v->undecodable = true;
  if (!e || e->domain == XML_FROM_I18N || e->level < XML_ERR_ERROR || v->faults.size() >= v->max) return;
  v->faults.push_back(fmt::format("řádek {}: {}", e->line > 0 ? e->line : 1, Trimmed(e->message)));
}

}  // namespace

namespace {

// The names of a document read (its root, its DOCTYPE's type); a fault when
// it has no root or the DTD does not declare it: the check takes the DTD
// for the root the file has and does not compare it with the DOCTYPE's name.
std::vector<std::string> RootFault(xmlDocPtr doc, const std::string& file, xmlDtdPtr dtd, XmlDocumentNames* names) {
  const xmlNode* root = xmlDocGetRootElement(doc);
  if (names) {
    names->root = root && root->name ? reinterpret_cast<const char*>(root->name) : "";
    const xmlDtd* own = xmlGetIntSubset(doc);
    names->doctype = own && own->name ? reinterpret_cast<const char*>(own->name) : "";
  }
  if (!root) return {"soubor " + file + " nemá kořenový prvek"};
  if (!xmlGetDtdElementDesc(dtd, root->name))
    return {fmt::format("DTD nedeklaruje kořenový prvek {} souboru", reinterpret_cast<const char*>(root->name))};
  return {};
}

// Both ways of the check read the file alike: what an internal entity holds
// is checked where the entity is used, as if it were written there (the
// library's check of a tree skips the inside of an entity reference).
// External entities stay unread: the loader refuses them.
constexpr int kValidityParse = XML_PARSE_NONET | XML_PARSE_NOENT;

std::vector<std::string> ValidateWholeDocument(const std::string& file, ValidityFaults& v, xmlDtdPtr dtd,
                                               XmlDocumentNames* names) {
  std::string text;
  if (!ReadFileBytes(file, text)) return {"soubor " + file + " nelze přečíst"};
  // Without DTDLOAD the DOCTYPE's system name stays unread.
  if (text.size() > static_cast<size_t>(INT32_MAX)) return {"soubor " + file + " je pro kontrolu příliš velký"};
  std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
      xmlReadMemory(text.data(), static_cast<int>(text.size()), file.c_str(), nullptr, kValidityParse), xmlFreeDoc);
  if (!doc) {
    if (v.faults.empty()) v.faults.push_back("soubor " + file + " nelze přečíst jako XML");
    return v.faults;
  }
  if (std::vector<std::string> fault = RootFault(doc.get(), file, dtd, names); !fault.empty()) return fault;
  std::unique_ptr<xmlValidCtxt, void (*)(xmlValidCtxtPtr)> ctxt(xmlNewValidCtxt(), xmlFreeValidCtxt);
  if (!ctxt) throw Exception("Nedostatek paměti pro kontrolu XML");
  if (!xmlValidateDtd(ctxt.get(), doc.get(), dtd) && v.faults.empty())
    v.faults.push_back("soubor neodpovídá DTD");
  return v.faults;
}

// Whether the DTD declares an attribute whose values are identifiers or
// references to them: those are checked across the whole document.
bool DeclaresIdentifiers(xmlDtdPtr dtd) {
  bool found = false;
  if (dtd->attributes)
    xmlHashScan(static_cast<xmlHashTablePtr>(dtd->attributes),
                [](void* payload, void* data, const xmlChar*) {
                  const auto type = static_cast<xmlAttributePtr>(payload)->atype;
                  if (type == XML_ATTRIBUTE_ID || type == XML_ATTRIBUTE_IDREF || type == XML_ATTRIBUTE_IDREFS)
                    *static_cast<bool*>(data) = true;
                },
                &found);
  return found;
}

// The check as the library makes it over a whole document (each element,
// then its attributes, then what it holds), made while the file is read:
// an element is checked when it ends, against its children, which by then
// are bare (their own children and attributes were checked and freed), and
// is then stripped the same way. Faults are kept with the element's place
// in document order, so they come out in the order of the whole check.
struct StreamedCheck {
  ValidityFaults* v = nullptr;
  xmlDtdPtr dtd = nullptr;
  xmlValidCtxtPtr valid = nullptr;
  std::vector<std::string> readFaults;  // of reading, in the order met
  struct Fault {
    uint64_t element, order;
    std::string text;
  };
  std::vector<Fault> faults;
  uint64_t elements = 0, reported = 0, current = 0;
  bool checking = false;
  bool valid_ = true;
  bool rootDeclared = true;
  startElementNsSAX2Func start = nullptr;
  endElementNsSAX2Func end = nullptr;

  void Keep(std::string text) {
    if (!checking) {
      if (readFaults.size() < v->max) readFaults.push_back(std::move(text));
      return;
    }
    faults.push_back({current, reported++, std::move(text)});
    // Only the first ones by document order are wanted.
    if (faults.size() >= 4 * v->max + 64) Trim();
  }
  void Trim() {
    std::sort(faults.begin(), faults.end(),
              [](const Fault& a, const Fault& b) { return std::tie(a.element, a.order) < std::tie(b.element, b.order); });
    if (faults.size() > v->max) faults.resize(v->max);
  }
  void Check(xmlDocPtr doc, xmlNodePtr e) {
    current = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(e->_private));
    xmlDtdPtr ownInt = doc->intSubset, ownExt = doc->extSubset;
    doc->intSubset = nullptr;
    doc->extSubset = dtd;
    checking = true;
    int ok = xmlValidateOneElement(valid, doc, e);
    for (xmlAttrPtr a = e->properties; a; a = a->next) {
      xmlChar* value = xmlNodeListGetString(doc, a->children, 0);
      ok &= xmlValidateOneAttribute(valid, doc, e, a, value);
      if (value) xmlFree(value);
    }
    for (xmlNsPtr ns = e->nsDef; ns; ns = ns->next)
      ok &= xmlValidateOneNamespace(valid, doc, e, e->ns ? e->ns->prefix : nullptr, ns, ns->href);
    if (!ok) valid_ = false;
    checking = false;
    doc->intSubset = ownInt;
    doc->extSubset = ownExt;
  }
};

void OnStreamedFault(void* user, xmlErrorPtr e) {
  auto* c = static_cast<StreamedCheck*>(user);
  if (e && e->domain == XML_FROM_I18N) c->v->undecodable = true;
  if (!e || e->domain == XML_FROM_I18N || e->level < XML_ERR_ERROR) return;
  c->Keep(fmt::format("řádek {}: {}", e->line > 0 ? e->line : 1, Trimmed(e->message)));
}

void StreamedStart(void* ctx, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri, int nbNs,
                   const xmlChar** namespaces, int nbAttributes, int nbDefaulted, const xmlChar** attributes) {
  auto* p = static_cast<xmlParserCtxtPtr>(ctx);
  auto* c = static_cast<StreamedCheck*>(p->_private);
  c->start(ctx, name, prefix, uri, nbNs, namespaces, nbAttributes, nbDefaulted, attributes);
  xmlNodePtr e = p->node;
  if (!e) return;
  e->_private = reinterpret_cast<void*>(static_cast<uintptr_t>(++c->elements));
  if (p->myDoc && e->parent == reinterpret_cast<xmlNodePtr>(p->myDoc))
    c->rootDeclared = xmlGetDtdElementDesc(c->dtd, e->name) != nullptr;
}

void StreamedEnd(void* ctx, const xmlChar* name, const xmlChar* prefix, const xmlChar* uri) {
  auto* p = static_cast<xmlParserCtxtPtr>(ctx);
  auto* c = static_cast<StreamedCheck*>(p->_private);
  if (xmlNodePtr e = p->node; e && p->myDoc && p->wellFormed && c->rootDeclared) {
    c->Check(p->myDoc, e);
    // Its parent's check needs only its name.
    xmlFreeNodeList(e->children);
    e->children = e->last = nullptr;
    xmlFreePropList(e->properties);
    e->properties = nullptr;
  }
  c->end(ctx, name, prefix, uri);
}

std::vector<std::string> ValidateStreamed(const std::string& file, ValidityFaults& v, xmlDtdPtr dtd,
                                          XmlDocumentNames* names) {
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) return {"soubor " + file + " nelze přečíst"};
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> closing(in, std::fclose);
  StreamedCheck c;
  c.v = &v;
  c.dtd = dtd;
  c.readFaults = v.faults;  // the DTD's own
  std::unique_ptr<xmlValidCtxt, void (*)(xmlValidCtxtPtr)> valid(xmlNewValidCtxt(), xmlFreeValidCtxt);
  if (!valid) throw Exception("Nedostatek paměti pro kontrolu XML");
  c.valid = valid.get();
  std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> parser(
      xmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, file.c_str()), xmlFreeParserCtxt);
  if (!parser) throw Exception("Nedostatek paměti pro kontrolu XML");
  xmlCtxtUseOptions(parser.get(), kValidityParse);
  parser->_private = &c;
  c.start = parser->sax->startElementNs;
  c.end = parser->sax->endElementNs;
  parser->sax->startElementNs = StreamedStart;
  parser->sax->endElementNs = StreamedEnd;
  xmlSetStructuredErrorFunc(&c, OnStreamedFault);
  std::vector<char> chunk(1 << 20);
  bool ok = true;
  for (;;) {
    const size_t got = std::fread(chunk.data(), 1, chunk.size(), in);
    const bool last = got < chunk.size();
    if (last && std::ferror(in)) ok = false;
    xmlParseChunk(parser.get(), chunk.data(), static_cast<int>(got), last ? 1 : 0);
    if (last) break;
  }
  xmlSetStructuredErrorFunc(&v, OnValidityFault);
  std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(parser->myDoc, xmlFreeDoc);
  parser->myDoc = nullptr;
  if (!ok) return {"soubor " + file + " nelze přečíst"};
  // A byte its encoding does not define halts the parser without a fault:
  // the document read so far is no verdict on the file.
  if (parser->wellFormed && parser->disableSAX) {
    v.undecodable = true;
    return {};
  }
  // A file that is not well formed: its reading faults, as a reading of the
  // whole text tells them (a reader fed piece by piece stops at the first).
  if (!parser->wellFormed || !doc) {
    doc.reset();
    parser.reset();
    return ValidateWholeDocument(file, v, dtd, names);
  }
  if (std::vector<std::string> fault = RootFault(doc.get(), file, dtd, names); !fault.empty()) return fault;
  std::vector<std::string> faults = std::move(c.readFaults);
  c.Trim();
  for (StreamedCheck::Fault& f : c.faults)
    if (faults.size() < v.max) faults.push_back(std::move(f.text));
  if (faults.empty() && !c.valid_) faults.push_back("soubor neodpovídá DTD");
  return faults;
}

}  // namespace

std::vector<std::string> ValidateXmlAgainstDtd(const std::string& file, const std::string& dtdFile,
                                               size_t maxFaults, XmlDocumentNames* names) {
  PrepareXmlLibrary();
  ValidityFaults v;
  v.max = std::max<size_t>(1, maxFaults);
  xmlSetStructuredErrorFunc(&v, OnValidityFault);
  struct Restore {
    ~Restore() { xmlSetStructuredErrorFunc(nullptr, nullptr); }
  } restore;
  // Both are read here: the library loads no file by itself.
  std::string dtdText;
  if (!ReadFileBytes(dtdFile, dtdText)) return {"DTD " + dtdFile + " nelze přečíst"};
  if (!std::filesystem::is_regular_file(file)) return {"soubor " + file + " nelze přečíst"};
  const bool declared = !XmlDeclarationOf(dtdText).empty();
  if (!declared && !ValidUtf8(dtdText)) dtdText = Cp1250ToUtf8(dtdText);
  const xmlCharEncoding enc = declared ? XML_CHAR_ENCODING_NONE : XML_CHAR_ENCODING_UTF8;
  xmlParserInputBufferPtr input =
      xmlParserInputBufferCreateMem(dtdText.data(), static_cast<int>(dtdText.size()), enc);
  std::unique_ptr<xmlDtd, void (*)(xmlDtdPtr)> dtd(input ? xmlIOParseDTD(nullptr, input, enc) : nullptr, xmlFreeDtd);
  if (!dtd) {
    if (v.faults.empty()) v.faults.push_back("DTD " + dtdFile + " nelze přečíst");
    return v.faults;
  }
  // Identifiers are unique across the document: such a DTD is checked over
  // the whole of it; any other element by element as the file is read.
  std::vector<std::string> faults = DeclaresIdentifiers(dtd.get()) ? ValidateWholeDocument(file, v, dtd.get(), names)
                                                                    : ValidateStreamed(file, v, dtd.get(), names);
  if (!v.undecodable) return faults;
  // A byte the encoding does not define: the fault, placed as the reader
  // places it, whichever way the file was checked.
  struct Nothing : XmlStreamHandler {
    void StartElement(std::string_view, const std::vector<XmlAttribute>&) override {}
    void EndElement(std::string_view) override {}
  } nothing;
  const XmlStreamResult read = ReadXmlStream(file, nothing);
  if (read.wellFormed) return faults.empty() ? std::vector<std::string>{"soubor nelze dočíst"} : faults;
  return {fmt::format("řádek {}: {}", read.errorLine, read.error)};
}

}  // namespace sulka
