#pragma once
// The tools that read XML files into element trees and write element trees
// and DTD-declared elements as XML files.
//
// TXMLLoader reads a file and hands what it finds to six overridable hooks;
// TXMLLoad builds a TXML_FileElement tree from them. TXMLSaver writes the
// prolog, a body and the tags of declared elements of its TDTDModel with
// their current attribute values; the forest-plan exports derive from it.
// TXMLSave writes a TXML_FileElement tree back.
//
// In memory every text is UTF-8 and holds no references: the reader decodes
// them, the writers escape on output, so a value survives any number of
// round trips. Files are written in Windows-1250 unless a document's header
// names another encoding; a character the file's code page lacks is written
// as a character reference.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/tools/tool.h"
#include "script/xml/xmldocument.h"

namespace sulka {

class AtomicFile;

class TXMLTool : public TTool {
  SULKA_CLASS(TXMLTool, TTool)
 public:
  TXMLTool() = default;
  std::string GetArgumentName(int index) override { return index == 0 ? "FileName" : "Comment"; }

  // The five special characters as their predefined references.
  virtual std::string EscapeText(std::string_view text);
  // The five predefined references (any letter case) and numeric character
  // references decoded; any other "&...;" stays as written.
  virtual std::string UnescapeText(std::string_view text);
  virtual void OpenFile() {}
  virtual void CloseFile() {}

  std::string FileName;
  std::string Comment;
};

class TXMLLoader : public TXMLTool {
  SULKA_CLASS(TXMLLoader, TXMLTool)
 public:
  TXMLLoader() = default;
  // Reads FileName. A file that cannot be opened raises Exception; a faulty
  // one is reported once with its line, keeps what came before the fault
  // and leaves Error 1.
  void DoIt() override;
  int32_t GetXMLSize() const { return xmlSize_; }

  // The hooks, called in file order. A node CreateNode gives is appended to
  // its parent (when that is a container) and receives the attributes; for
  // a nil node the attributes go into a temporary list handed to ElementRead.
  virtual void ElementRead(TStringListElement* list);
  virtual TElement* CreateNode(std::string_view name, TElement* parent);
  // The last non-blank run of text before a tag of the element.
  virtual void SetNodeText(TElement* node, std::string_view text);
  virtual void SetHeader(std::string_view text);
  virtual void AddAttribute(TElement* target, std::string_view name, std::string_view value);
  virtual void CreateRoot();

 private:
  int32_t xmlSize_ = 0;
};

class TXMLLoad : public TXMLLoader {
  SULKA_CLASS(TXMLLoad, TXMLLoader)
 public:
  TXMLLoad() = default;
  void DoIt() override { TXMLLoader::DoIt(); }
  TElement* CreateNode(std::string_view name, TElement* parent) override;
  void SetNodeText(TElement* node, std::string_view text) override;
  void SetHeader(std::string_view text) override;
  // ID, VALUE and NAME in any letter case are stored with "@" in front.
  void AddAttribute(TElement* target, std::string_view name, std::string_view value) override;
  void CreateRoot() override;
};

// The code page a saver writes its file in. Ascii writes every other
// character as a reference: the bytes are those of any encoding that keeps
// ASCII as it is, so a line added to a file of an encoding the saver does
// not know agrees with the file's declaration.
enum class XmlOutputEncoding { Windows1250, Iso88592, Utf8, Ascii };

class TXMLSaver : public TXMLTool {
  SULKA_CLASS(TXMLSaver, TXMLTool)
 public:
  TXMLSaver();
  ~TXMLSaver() override;

  // OpenFile, WriteProlog, WriteBody, CloseFile. The file appears only when
  // it is whole; a failure raises Exception and leaves an older file as it was.
  void DoIt() override;
  void OpenFile() override;
  void CloseFile() override;
  virtual void WriteProlog();
  virtual void WriteBody();
  // Nothing for nil. Every declared attribute, in declaration order, the
  // unset ones empty; "/>" for an Empty element, else ">" and one level deeper.
  virtual void WriteStartTag(TDTDModelElement* e);
  virtual void WriteEndTag(TDTDModelElement* e);
  // The DTD's actual element; without one Error 2 and nothing written.
  virtual void WriteActualStartTag();
  virtual void WriteActualEndTag();

  void DecLevel() { --level_; }
  void IncLevel() { ++level_; }
  void SetLevel(int level) { level_ = level; }
  int Level() const { return level_; }
  std::string GetIndent() const;
  // The text (UTF-8) and CR LF. Characters XML cannot carry (the control
  // characters but TAB, LF and CR) are left out; closing the file tells how
  // many, once.
  void WriteLine(std::string_view text);
  void WriteText(std::string_view text);
  // Bytes already in the file's code page (a line copied from another file
  // of the same encoding) and CR LF.
  void WriteRawLine(std::string_view bytes);
  // Gives up the file being written: the target stays as it was.
  void DiscardFile();
  // The code page that an XML declaration names (UTF-8 when it names none,
  // Ascii when it names one this writer does not know).
  void SetEncodingOfDeclaration(std::string_view declaration);
  // A value for an attribute between double quotes: escaped, and CR, LF
  // and TAB as character references so that no reader turns them into blanks.
  std::string AttributeText(std::string_view value);
  // Character content: escaped, CR as a character reference.
  std::string ContentText(std::string_view text);

  TDTDModel* GetDTD();
  const std::string& GetLevelSpaceString() const { return levelSpace_; }
  // Comma-separated parts: "#" and a decimal number is that character
  // (code 20 when the number does not parse), any other part as many blanks
  // as it has characters.
  void SetLevelSpaceString(std::string_view text);

  std::string RootElement;
  XmlOutputEncoding Encoding = XmlOutputEncoding::Windows1250;

 protected:
  // The file being written goes when the saver is freed, not when its
  // memory goes: freed inside a message run, the memory waits for the
  // outermost loop, and no half-written file may stay beside the target.
  void Destroying() override;

 private:
  void Flush();
  // The fixed text of each attribute of a declared element (' NAME="'),
  // made once a run: an export writes a few kinds of elements hundreds of
  // thousands of times. Made again when the list's items are others.
  struct TagAttributes {
    std::vector<const TElement*> items;
    std::vector<const TStringElement*> texts;  // nil: an item that is no text
    std::vector<std::string> prefixes;
  };
  const TagAttributes& AttributesOf(const TStringListElement& list);
  std::unordered_map<const TStringListElement*, TagAttributes> tagAttributes_;
  int level_ = 0;
  std::string levelSpace_;
  std::string line_;
  ElementRef<TDTDModel> dtd_;
  std::unique_ptr<AtomicFile> file_;
  std::string buffer_;
  // Characters XML cannot carry left out of the file being written.
  size_t leftOut_ = 0;
};

class TXMLSave : public TXMLSaver {
  SULKA_CLASS(TXMLSave, TXMLSaver)
 public:
  TXMLSave() = default;
  // The Input, a TXML_FileElement, into FileName, in the encoding its
  // header names (UTF-8 when it names none, as XML has it); a header naming
  // an encoding this writer does not know is written naming UTF-8, the
  // encoding then written.
  void DoIt() override;
  void WriteProlog() override;
  void WriteBody() override;
  // The node and everything below it; attribute names lose a leading "@".
  virtual void WriteNode(TXML_NodeElement* node);

 private:
  std::string prolog_;
};

void RegisterXmlToolsModule();

}  // namespace sulka
