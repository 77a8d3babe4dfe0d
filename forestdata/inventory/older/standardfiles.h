#pragma once
// The national forest-plan exchange files (".FST"): a folder of text files,
// one per record kind ("PP.FST" stands down to damage, "BZL.FST", "JP.FST",
// "LHC.FST", "Maj.FST" owners), numbered code lists ("Cis_051.FST" ...) and a
// catalogue. Two layouts, two readers that walk them row by row, and two
// loaders that fill code-list and owner collections from them.
//
// The files are in code page 852. The readers convert every value and
// header line to UTF-8 as they read it (Cp852ToCp1250): callers take the
// values as they are and never convert them again. Separators and the
// limit of a value's length count the file's bytes.
//
// A file that is missing or cannot be read answers as an empty file (no
// fields, -1 rows, at its end at once); a file that exists but is damaged
// is also reported (Report) with its name. Later read failures raise
// Exception.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/elements/element.h"
#include "core/elements/owned.h"

namespace sulka {

class TLesniMnozina;
class TStringListElement;
class TmajetkyMN;

// The standard fields the data-file reader knows by number (FieldValue).
inline constexpr int kStandardFieldCount = 118;
extern const std::string_view kStandardFields[kStandardFieldCount];
// The numbers of the fields the readers themselves use.
inline constexpr int kStdODD = 7;

// A value ends after this many bytes even without a separator; the rest of
// it becomes the next value.
inline constexpr int kMaxStandardValue = 2000;
inline constexpr int kStandardBufferSize = 40000;
// CisloOddeleni at the end of a data file.
inline constexpr int32_t kStandardEndOddeleni = 32000;

// Both readers keep the header as a string list: item i carries field i's
// name (upper case) and, after a row is read, its value.
class TPrenasecZeStandarduBase : public TOwnerEntity {
  SULKA_CLASS(TPrenasecZeStandarduBase, TOwnerEntity)
 public:
  TPrenasecZeStandarduBase() = default;
  ~TPrenasecZeStandarduBase() override;

  // Made on first use, named "NosicHlavicka" and added as a child.
  TStringListElement* GetNosicHlavicka();
  std::string GetOddelovacPropert() const { return std::string(1, separator_); }
  void SetOddelovacPropert(const std::string& v) { separator_ = v.empty() ? '\0' : v[0]; }

  int32_t PocetHodnotHlavicky = 0;
  int32_t PocetDatovychRadku = -1;
  int32_t CisloNactenehoRadku = 0;
  std::string CtenyStr;
  // The file the reader was made from; what reports name.
  std::string FileName;

 protected:
  // Freed inside a message run, the memory waits for the outermost loop; the
  // file goes at once.
  void Destroying() override;
  // The value of field i of the current row.
  void SetFieldValue(int i, std::string_view utf8);
  void AddField(std::string_view name);

  char separator_ = '\0';
  FILE* file_ = nullptr;
  ElementRef<TStringListElement> nosic_;
};

// The data-file reader.
class TPrenasecZeStandarduData : public TPrenasecZeStandarduBase {
  SULKA_CLASS(TPrenasecZeStandarduData, TPrenasecZeStandarduBase)
 public:
  TPrenasecZeStandarduData() = default;
  // Opens the file and reads its header.
  static Owned<TPrenasecZeStandarduData> Create(std::string_view fileName);

  // Reads the next row into the header items.
  void NextRecord();
  // The current row's value of standard field k; empty when the file lacks
  // the field (or k is no standard field).
  std::string FieldValue(int k) const;
  // The file's column of standard field k, -1 when it has none.
  int Column(int k) const;
  // The next line; empty at the end. CR LF, a lone LF or a lone CR ends it
  // (the files come from systems of all three kinds).
  std::string ReadLine();
  bool GetKonec() const;
  int32_t GetCisloOddeleni() const;
  // Refills the buffer from the file's current position.
  void FillBuffer();
  // Puts the file at a position (a row start from SeekRadku, or the file's
  // size for its end); the caller then sets CisloNactenehoRadku and calls
  // FillBuffer and NextRecord.
  void SeekFile(int64_t position);
  int64_t FileSize() const { return fileSize_; }
  // The position of the next byte to read; past the file's size once a
  // character was read after its end.
  int64_t ReadPosition() const { return bufferStart_ + readIndex_; }
  // The file ends inside the current row, before its last value: how many
  // values it holds whole then; -1 for a row that is all there. Its values
  // from the cut on are empty or a piece.
  int CutAfter() const { return cutAfter_; }
  // Reading from the start found fewer rows than the header counts (and
  // said so).
  bool ReadShort() const { return readShort_; }

  std::string OddelovacMeziNasobnymiHodnotami;
  int32_t SeekRadku = 0;
  bool cistJenPoODD = false;
  // The end decided by the row count; a file shorter than its count still
  // ends at its last byte, and says so.
  bool konecJenDleRadku = false;

 private:
  void Open(std::string_view fileName);
  // The next character; after the file's end a blank, the read position
  // still advancing.
  char ReadChar();
  // No byte is left to read (the buffer refilled when it was full).
  bool AtDataEnd();
  void SkipLine();
  // A line ends at CR LF, LF or CR alone: after a CR, its LF goes too.
  void SkipLfAfterCr();

  char buffer_[kStandardBufferSize];
  int64_t bufferStart_ = 0;
  int32_t bufferLength_ = 0;
  int32_t readIndex_ = 0;
  int64_t fileSize_ = 0;
  char lastChar_ = '\0';
  std::vector<int> columns_ = std::vector<int>(kStandardFieldCount, -1);
  int oddItem_ = -1;
  // Rows missing at the file's end are still to be told: reading from the
  // start, not told yet.
  bool tellShort_ = true;
  bool readShort_ = false;
  int cutAfter_ = -1;
};

// The code-list reader.
class TPrenasecZeStandarduCiselnik : public TPrenasecZeStandarduBase {
  SULKA_CLASS(TPrenasecZeStandarduCiselnik, TPrenasecZeStandarduBase)
 public:
  TPrenasecZeStandarduCiselnik() = default;
  // Opens the file and reads its header. A count line that is no integer
  // raises EConvertError.
  static Owned<TPrenasecZeStandarduCiselnik> Create(std::string_view fileName);

  // Reads the next row. A row with too few or too many values is reported
  // ("Chybná délka řádku " and its last value in double quotes); the rest of
  // such a row is passed over so that the next row starts on its own line.
  void NextRow();
  bool GetKonec() const;
  int32_t GetCtenyChar() const { return static_cast<unsigned char>(lastChar_); }

  std::string JmenoCiselniku;

 private:
  void Open(std::string_view fileName);
  // The next byte, or -1 at the file's end.
  int ReadChar();
  bool ReadTextLine(std::string& line);
  // After a CR that ended a line, its LF when one follows.
  void SkipLfAfterCr();

  char lastChar_ = '\0';
  // The file ended where a row was due.
  bool ended_ = false;
};

// Fills a code-list collection: one element per row (NovyPrvekVzdy with the
// row number), each field that names a published property of the element
// set from its value. A number field whose text is no number is reported
// (it would read as 0) and the row's other fields are kept.
void LoadCodeListFST(std::string_view fileName, TLesniMnozina& collection);
// Fills the owners from a data file: field F goes to property F + "_C".
void LoadOwnersFST(std::string_view fileName, TmajetkyMN& owners);

void RegisterStandardFilesModule();

}  // namespace sulka
