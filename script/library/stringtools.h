#pragma once
// Script tools over texts: appending, the first number in a text, splitting
// at a delimiter, substrings, upper case, replacing without regard to case,
// translating by a table and converting between the Czech code pages.
// Positions and counts are in characters.

#include <cstdint>
#include <string>

#include "core/tools/tool.h"

namespace sulka {

class TStringListElement;

// Result: the text of a string element input (else ""), NextString
// appended; the input takes Result. Every assignment of NextString appends
// to what it holds.
class TCat : public TResultTool {
  SULKA_CLASS(TCat, TResultTool)
 public:
  TCat() = default;
  const std::string& GetNextString() const { return next_; }
  void SetNextString(const std::string& text) { next_ += text; }
  void DoIt() override;
  std::string GetArgumentName(int) override { return "NextString"; }

 private:
  std::string next_;
};

// Result: the first run of decimal digits in the string element input's
// text (else aString), without sign; "0" when there is none. A run of any
// length stays a text.
class TStringToInteger : public TResultTool {
  SULKA_CLASS(TStringToInteger, TResultTool)
 public:
  TStringToInteger() = default;
  std::string aString;
  void DoIt() override;
  std::string GetArgumentName(int) override { return "aString"; }
};

// Result: the trimmed part of aString before (aStart 0) or after (aStart 1)
// the first occurrence of aDelimiter's first character ("=" for none).
class TStringToDelimiter : public TResultTool {
  SULKA_CLASS(TStringToDelimiter, TResultTool)
 public:
  TStringToDelimiter() = default;
  std::string aString;
  std::string aDelimiter;
  int32_t aStart = 0;
  void DoIt() override;
  std::string GetArgumentName(int index) override;
};

// Result: aCount characters of aString from the 1-based aStart (fewer at
// the end); "" for aStart below 1 or a count below 1.
class TStringCopy : public TResultTool {
  SULKA_CLASS(TStringCopy, TResultTool)
 public:
  TStringCopy() = default;
  std::string aString;
  int32_t aStart = 0;
  int32_t aCount = 0;
  void DoIt() override;
  std::string GetArgumentName(int index) override;
};

// Result: Text in upper case (Czech letters included); an empty Text leaves
// Result alone.
class TUpperCase : public TResultTool {
  SULKA_CLASS(TUpperCase, TResultTool)
 public:
  TUpperCase() = default;
  std::string Text;
  void DoIt() override;
  std::string GetArgumentName(int) override { return "Text"; }
};

// Result: aString with every occurrence of OldPattern, in any case,
// replaced by NewPattern.
class TStringReplace : public TResultTool {
  SULKA_CLASS(TStringReplace, TResultTool)
 public:
  TStringReplace() = default;
  std::string aString;
  std::string OldPattern;
  std::string NewPattern;
  void DoIt() override;
  std::string GetArgumentName(int index) override;
};

// Result: aString after replacing, item by item in the order of
// TranslateTable, every occurrence of the item's name (in any case) by the
// item's value. The table is the tool's first child string list, made empty
// on first use; setting it replaces that child.
class TStringTranslate : public TStringReplace {
  SULKA_CLASS(TStringTranslate, TStringReplace)
 public:
  TStringTranslate() = default;
  TStringListElement* GetTranslateTable();
  void SetTranslateTable(TStringListElement* table);
  void DoIt() override;
  std::string GetArgumentName(int index) override;
};

// Result: Text converted from the code page CP1 to CP2 ("win1250", "852",
// "latin2", "8859-2", "utf-8", "ansi"/"ibm" for letters without accents).
// Texts are UTF-8 in memory: the conversion works on the text's code page
// 1250 bytes, and the converted bytes are read back as code page 1250, so
// that writing Result through a code page 1250 file gives exactly them.
// "kamenicky" and unknown pairs leave the text as it is; characters the
// target cannot hold become "?", and how many goes to the protocol.
class TConvertCodePage : public TResultTool {
  SULKA_CLASS(TConvertCodePage, TResultTool)
 public:
  TConvertCodePage() = default;
  std::string Text;
  const std::string& GetCP1() const { return cp1_; }
  void SetCP1(const std::string& text);
  const std::string& GetCP2() const { return cp2_; }
  void SetCP2(const std::string& text);
  void DoIt() override;
  std::string GetArgumentName(int index) override;

 private:
  std::string cp1_;
  std::string cp2_;
};

// Every occurrence of pattern in text, compared in upper case character by
// character, replaced; an empty pattern changes nothing.
std::string ReplaceIgnoringCase(const std::string& text, const std::string& pattern, const std::string& replacement);

void RegisterStringToolsModule();

}  // namespace sulka
