#pragma once
// The older fixed-column plan records ("LHP 160"): one line of 160 columns
// per tree species of a stand group, ordered by compartment,
// sub-compartment, owner and stand group, with an optional companion file
// of stand descriptions (".tlh"). The same 65 columns may come as a dBASE
// table whose fields are D1 ... D65.
//
// The files are code page 1250. A column is cut from the line's bytes (a
// Czech letter is one byte there) and converted to UTF-8 afterwards, never
// cut from a converted line. A version of a unit's plan is the file
// "<unit>.<nn>V" of the unit's folder; the description file beside it is
// "<unit><nn>.tlh" (found whatever the case of its letters).

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/elements/element.h"

namespace sulka {

class TLHC;
class TOddeleni;
class Table;

inline constexpr int kLhp160Columns = 65;
inline constexpr int kLhp160LineWidth = 160;
// A description record: nine texts of a length byte and 88 bytes.
inline constexpr int kTlhRecordSize = 801;
inline constexpr int kTlhTextSize = 89;
inline constexpr int kTlhTexts = 9;

// 1-based first column and width of column D<i>.
int Lhp160ColumnStart(int i);
int Lhp160ColumnWidth(int i);

class TUnivStareLHP : public TOwnerEntity {
  SULKA_CLASS(TUnivStareLHP, TOwnerEntity)
 public:
  TUnivStareLHP();
  ~TUnivStareLHP() override;

  // Table mode when the upper-cased name holds ".DBF", else text mode with
  // the description file beside it when there is one. A file that cannot be
  // opened is told; the reader is then at its end.
  void Open();
  void First();
  // Leaves the reader at its end without a source.
  void Close() { CloseAll(); }
  void Next();
  bool Eof() const;

  // Column D<i> (1 to 65) of the current record; empty outside 1 to 65,
  // past a short line's end and for a table that lacks the field.
  std::string D(int i) const;
  // The digits of column D<i> as a number, what DigitsToInt gives for D(i),
  // read from the line as it lies: 0 without digits or beyond an int.
  int32_t Digits(int i) const;
  template <int I> std::string GetD() const { return D(I); }
  // Writing a column has no effect.
  template <int I> void SetD(const std::string&) {}

  // Whether the description file is in use, and its text i (1 to 9) of
  // the current description record.
  bool DescriptionUsed() const { return descriptionUsed_; }
  std::string DescriptionText(int i) const;
  // The number of the current line or row (1 for the first).
  int64_t LineNumber() const { return lineNumber_; }
  // The number of the file's last line when the file ends inside it (no
  // line end, fewer than 160 columns); 0 for a whole file so far.
  int64_t CutLine() const { return cutLine_; }

  std::string FileName;

 protected:
  // Freed inside a message run, the memory waits for the outermost loop; the
  // files goes at once.
  void Destroying() override;

 private:
  void CloseAll();
  void OpenText();
  void ReadDescriptionRecord();

  std::ifstream text_;
  std::ifstream description_;
  std::unique_ptr<Table> table_;
  bool descriptionUsed_ = false;
  bool descriptionFailTold_ = false;
  bool blankTold_ = false;
  std::string descriptionName_;
  std::string line_;
  std::string record_;
  bool end_ = true;
  int32_t lastKey_ = -1;
  int64_t lineNumber_ = 0;
  int64_t cutLine_ = 0;
};

// "<unit>.<version>V": the unit and version numbers. False when either part
// is not a number an int32 holds (or there is no dot). A folder in front
// of the name is passed over.
bool ParseVersionFileName(std::string_view name, int32_t& unit, int32_t& version);
// The description file's name of a version file (same folder):
// "123.03V" gives "12303.tlh".
std::string Lhp160DescriptionName(std::string_view versionFile);

// Fills the unit record from the current line; the plan's dates and name
// come from the program's code list "SEZLHC00.DB" when it has the unit.
void NactiLHC_LHP160(TLHC& lhc, TUnivStareLHP& reader);

using Lhp160Status = std::function<void(std::string_view)>;
// A new compartment from the current line and every following line of the
// same compartment number; the reader is left on the first line of the
// next compartment. Nil at the end of the file.
void NactiOddeleni_LHP160(TOddeleni*& out, TUnivStareLHP& reader, const Lhp160Status& status = {});

void RegisterLhp160Module();

}  // namespace sulka
