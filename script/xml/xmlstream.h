#pragma once
// Reading an XML file as a stream of start tags, texts and end tags, with
// libxml2 underneath. Nothing is kept but what the handler keeps: files of
// hundreds of megabytes go through in fixed memory. The file is decoded by
// its declaration (Windows-1250, ISO-8859-2, UTF-8 ...) and everything the
// handler gets is UTF-8, references decoded. No network is used and no
// external entity or DTD is loaded; entity expansion and nesting stay within
// libxml2's own limits.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sulka {

struct XmlAttribute {
  std::string name;
  std::string value;
};

class XmlStreamHandler {
 public:
  virtual ~XmlStreamHandler() = default;
  // A start tag with its attributes in file order.
  virtual void StartElement(std::string_view name, const std::vector<XmlAttribute>& attributes) = 0;
  virtual void EndElement(std::string_view name) = 0;
  // Character data, possibly in several pieces between two tags.
  virtual void Characters(std::string_view text) { (void)text; }
  // After each piece of the file read: bytes read so far and the file size.
  virtual void Progress(uint64_t position, uint64_t size) {
    (void)position;
    (void)size;
  }
  // The line of the tag being handled, for what the handler tells of it.
  int Line() const { return line_; }
  void SetLine(int line) { line_ = line; }

 private:
  int line_ = 0;
};

struct XmlStreamResult {
  uint64_t size = 0;      // bytes of the file
  std::string header;     // the XML declaration, blanks collapsed; empty without one
  bool wellFormed = true;
  int errorLine = 0;      // line of the first fault (every kind of line end counts)
  std::string error;      // the fault in Czech; empty when none
};

// Reads the whole file through the handler. A file that cannot be opened
// raises Exception with a Czech message; a fault in the file stops the
// reading there and is described in the result (what came before it has
// reached the handler).
XmlStreamResult ReadXmlStream(const std::string& path, XmlStreamHandler& handler);
// The same over bytes in memory (the name only serves messages).
XmlStreamResult ReadXmlStreamFromMemory(std::string_view bytes, XmlStreamHandler& handler);

// The XML declaration at the start of the bytes ("<?xml" up to "?>"), runs of
// white space made one blank; empty when the bytes do not start with one.
std::string XmlDeclarationOf(std::string_view bytes);
// The value of the encoding pseudo-attribute of a declaration; empty when none.
std::string XmlDeclaredEncoding(std::string_view declaration);

// "Soubor <name>, řádek <line>: <fault>" – the one report of a faulty file.
std::string XmlFaultText(std::string_view fileName, const XmlStreamResult& r);

// The faults of an XML file against a DTD file (both local; the document's
// own DOCTYPE is not followed and nothing is fetched), at most maxFaults,
// each "řádek N: <libxml2's text>"; empty when the file is valid. A file or
// DTD that cannot be read gives one fault saying so.
// The check is made for the root element the file has, whatever type its
// DOCTYPE names; names, when given, gets both to tell what was checked.
struct XmlDocumentNames {
  std::string root;     // empty when the file could not be read
  std::string doctype;  // empty without a DOCTYPE
};
std::vector<std::string> ValidateXmlAgainstDtd(const std::string& file, const std::string& dtdFile,
                                               size_t maxFaults, XmlDocumentNames* names = nullptr);
// Makes libxml2 ready: initialised once, external entities never loaded.
void PrepareXmlLibrary();

// A parsed document type definition: its declarations in file order.
struct DtdDeclaration {
  enum Kind { Element, Attribute } kind = Element;
  std::string element;                 // the element declared, or the one the attribute belongs to
  std::string attribute;               // for Attribute
  bool empty = false;                  // for Element: EMPTY or ANY
  std::vector<std::string> content;    // for Element: names in the content model, in order, #PCDATA as a name
};
struct DtdParseResult {
  std::vector<DtdDeclaration> declarations;
  std::string error;  // Czech; empty when the text parsed
  int errorLine = 0;
};
// Parses a DTD text (the bytes of a file). A text that is neither declared
// nor valid UTF-8 is taken as Windows-1250.
DtdParseResult ParseDtdText(std::string_view bytes);

}  // namespace sulka
