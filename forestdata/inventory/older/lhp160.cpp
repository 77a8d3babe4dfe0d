/*
 * Reads the old fixed-column LHP 160 inventory, either as a text file with an optional binary file
 * of descriptions or as a DBF table, and builds plan records from it. The reader keeps one current
 * line and hands out its columns by number, so the loaders need not know which form is open. The
 * compartment loader descends from compartment to sub-compartment, stand, group with its storey,
 * and species, each level consuming lines while its own key stays the same. All levels share the
 * reader's position, and each loop forces a step when the level below has not moved it.
 */
#include "forestdata/inventory/older/lhp160.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <utility>

#include "core/base/exceptions.h"
#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/propertytext.h"
#include "forestdata/codelists/util/routines.h"
#include "forestdata/inventory/kev98/dreviny.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "forestdata/records/model/records.h"
#include "platform/ui.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka {

namespace fs = std::filesystem;

namespace {

// Widths in bytes of D1 to D65 in line order. Changing one shifts every column after it.
constexpr std::array<int, kLhp160Columns> kWidths = {
    5, 1, 2, 2, 1, 2, 3, 1, 2, 3, 2, 2, 1, 1, 5, 3, 4, 3, 3, 5, 3, 2, 3, 3, 4, 2, 2, 2, 1, 4, 3, 5, 2,
    2, 2, 2, 1, 2, 4, 5, 3, 4, 2, 4, 2, 1, 4, 2, 1, 4, 2, 1, 4, 2, 1, 4, 2, 2, 1, 2, 1, 1, 2, 2, 1};

// Running sum of the widths, counted from 1: widths 5, 1, 2 give the starts 1, 6, 7. Code that
// indexes the line subtracts 1.
constexpr std::array<int, kLhp160Columns> Starts() {
  std::array<int, kLhp160Columns> s{};
  int at = 1;
  for (int i = 0; i < kLhp160Columns; ++i) {
    s[size_t(i)] = at;
    at += kWidths[size_t(i)];
  }
  return s;
}
constexpr std::array<int, kLhp160Columns> kStarts = Starts();
// Pins D7 to column 14, D46 to column 121 and the end of D65 to the line width, so a slip in the
// widths table stops the build.
static_assert(kStarts[6] == 14 && kStarts[45] == 121 && kStarts[64] + kWidths[64] - 1 == kLhp160LineWidth);

// The names serve twice: as the published properties and as the column names looked up in a DBF
// table.
constexpr std::array<std::string_view, kLhp160Columns> kNames = {
    "D1",  "D2",  "D3",  "D4",  "D5",  "D6",  "D7",  "D8",  "D9",  "D10", "D11", "D12", "D13",
    "D14", "D15", "D16", "D17", "D18", "D19", "D20", "D21", "D22", "D23", "D24", "D25", "D26",
    "D27", "D28", "D29", "D30", "D31", "D32", "D33", "D34", "D35", "D36", "D37", "D38", "D39",
    "D40", "D41", "D42", "D43", "D44", "D45", "D46", "D47", "D48", "D49", "D50", "D51", "D52",
    "D53", "D54", "D55", "D56", "D57", "D58", "D59", "D60", "D61", "D62", "D63", "D64", "D65"};

// Changes ASCII letters only; the bytes of accented letters stay as they are, so names that differ
// in the case of such a letter do not match.
std::string Lhp160Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return u;
}

// A file as the disk spells it, whatever the case of the letters; empty
// when there is none.
std::string ExistingFile(const std::string& path) {
  std::error_code ec;
  const std::string resolved = ResolvePath(path);
  // The exact spelling wins; the folder is searched only when that fails. A folder that cannot be
  // opened gives an empty walk through ec, and so an empty result.
  if (fs::is_regular_file(resolved, ec)) return resolved;
  const fs::path p(resolved);
  const std::string want = Lhp160Upper(p.filename().string());
  const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.is_regular_file(ec) && Lhp160Upper(e.path().filename().string()) == want) return e.path().string();
  return {};
}

// Expands to one String property per column. The index sequence starts at 0 while the columns
// start at 1, hence the added 1 in the accessors but not in the name table.
template <size_t... I>
void PublishColumns(ClassBuilder<TUnivStareLHP>& b, std::index_sequence<I...>) {
  (b.template String<&TUnivStareLHP::template GetD<int(I) + 1>, &TUnivStareLHP::template SetD<int(I) + 1>>(
       kNames[I]),
   ...);
}

}  // namespace

// Column numbers run from 1 to 65; any other number gives 0.
int Lhp160ColumnStart(int i) { return i >= 1 && i <= kLhp160Columns ? kStarts[size_t(i - 1)] : 0; }
int Lhp160ColumnWidth(int i) { return i >= 1 && i <= kLhp160Columns ? kWidths[size_t(i - 1)] : 0; }

SULKA_DEFINE_CLASS(TUnivStareLHP, "LHP160") {
  b.String<&TUnivStareLHP::FileName, &TUnivStareLHP::FileName>("FileName");
  PublishColumns(b, std::make_index_sequence<kLhp160Columns>());
}

TUnivStareLHP::TUnivStareLHP() = default;
TUnivStareLHP::~TUnivStareLHP() { CloseAll(); }

// Files are closed before the base class takes the element down. The destructor calls CloseAll
// again, which finds nothing left to close.
void TUnivStareLHP::Destroying() {
  CloseAll();
  TOwnerEntity::Destroying();
}

// Leaves the reader in the state of an empty file: no table and end_ set, so Eof holds until a
// line is read. FileName stays, so Open can follow.
void TUnivStareLHP::CloseAll() {
  if (text_.is_open()) text_.close();
  if (description_.is_open()) description_.close();
  text_.clear();
  description_.clear();
  table_.reset();
  end_ = true;
}

// The first two characters after the first dot join the stem: "101.96a" gives "10196.tlh" in the
// same folder. A name without a dot just gets the ending.
std::string Lhp160DescriptionName(std::string_view versionFile) {
  const fs::path p{std::string(versionFile)};
  const std::string name = p.filename().string();
  const size_t dot = name.find('.');
  std::string stem = name.substr(0, dot);
  if (dot != std::string::npos) stem += name.substr(dot + 1, 2);
  return (p.parent_path() / (stem + ".tlh")).string();
}

// After a successful opening the reader already stands on the first record, so callers read
// columns first and call Next afterwards. The once-per-file messages are armed again here.
void TUnivStareLHP::Open() {
  CloseAll();
  descriptionUsed_ = false;
  descriptionFailTold_ = false;
  blankTold_ = false;
  line_.clear();
  record_.assign(size_t(kTlhRecordSize), '\0');
  lineNumber_ = 0;
  cutLine_ = 0;
  // The name alone decides the form. A table carries no description file, so descriptionUsed_
  // stays false for it.
  if (Lhp160Upper(FileName).find(".DBF") != std::string::npos) {
    table_ = std::make_unique<Table>();
    try {
      table_->SetTableName(ResolvePath(FileName));
      table_->ReadOnly = true;
      table_->Open();
      lineNumber_ = 1;
    } catch (const std::exception& e) {
      Report("Nemohu otevřít soubor LHP160 \"" + FileName + "\" " + e.what(), MsgKind::Warning);
      // With no table left, Eof falls back to end_, which CloseAll has set, so the failed file
      // reads as one without records.
      table_.reset();
    }
    return;
  }
  descriptionName_ = ExistingFile(Lhp160DescriptionName(FileName));
  if (!descriptionName_.empty()) {
    descriptionUsed_ = true;
    description_.open(descriptionName_, std::ios::binary);
    if (!description_) Report("Nemohu otevřít textový soubor \"" + descriptionName_ + "\"", MsgKind::Warning);
  }
  // No key made of digits and a letter byte is -1, so the first line always fetches the first
  // description record. It must be set before OpenText, which already reads that line.
  lastKey_ = -1;
  OpenText();
}

void TUnivStareLHP::OpenText() {
  const std::string path = ExistingFile(FileName);
  if (!path.empty()) text_.open(path, std::ios::binary);
  if (!text_.is_open()) {
    Report("Nemohu otevřít soubor LHP160 \"" + FileName + "\"", MsgKind::Warning);
    end_ = true;
    return;
  }
  Next();
}

// The text is reopened from its start, and the description file with it: its records are matched
// to the lines only by their order, so the two must start again together.
void TUnivStareLHP::First() {
  if (table_) {
    if (table_->Active()) table_->First();
    lineNumber_ = 1;
    return;
  }
  lastKey_ = -1;
  lineNumber_ = 0;
  cutLine_ = 0;
  if (text_.is_open()) text_.close();
  text_.clear();
  if (descriptionUsed_) {
    if (description_.is_open()) description_.close();
    description_.clear();
    description_.open(descriptionName_, std::ios::binary);
  }
  OpenText();
}

// Moves to the next line that holds a record. LineNumber grows with each line or row passed, blank
// ones included, and the loaders rely on that to see whether a step has moved the reader.
void TUnivStareLHP::Next() {
  if (table_) {
    if (table_->Active() && !table_->Eof()) {
      table_->Next();
      ++lineNumber_;
    }
    return;
  }
  std::string raw;
  for (;;) {
    if (!text_.is_open() || !std::getline(text_, raw)) {
      end_ = true;
      return;
    }
    ++lineNumber_;
    // Only the last line can lack its LF. Its CR or the DOS end mark is an
    // end the writer put there; without either, a line short of the 160
    // columns is where the file was cut, and its last column read is a piece.
    const bool ended = !text_.eof() || (!raw.empty() && (raw.back() == '\r' || raw.back() == '\x1a'));
    // A CR left on would count as a byte of the line and turn up in the last column of a short
    // line.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    if (raw.find_first_not_of(" \t\x1a") != std::string::npos) {
      if (!ended && raw.size() < size_t(kLhp160LineWidth)) cutLine_ = lineNumber_;
      break;
    }
    // An empty line holds no record; said once per file.
    if (!blankTold_)
      Report("Prázdný řádek " + std::to_string(lineNumber_) + " souboru " + FileName + " přeskočen.",
             MsgKind::Warning);
    blankTold_ = true;
  }
  end_ = false;
  line_ = std::move(raw);
  if (!descriptionUsed_) return;
  const std::string d8 = D(8);
  // The compartment number and the byte of the sub-compartment letter make one key: 105 and "B"
  // (byte 66) give 10566. D(8) is empty when the line ends before that column, and then the byte
  // is not touched.
  const int32_t key = DigitsToInt(D(7)) * 100 + (d8.empty() ? 0 : static_cast<unsigned char>(line_[size_t(kStarts[7] - 1)]));
  // One description record is consumed per change of the key, not per line. The description file
  // must therefore follow the order of the sub-compartments in the text.
  if (key == lastKey_) return;
  ReadDescriptionRecord();
  // The key is kept even when the read failed, so the other lines of the sub-compartment do not
  // try for a further record.
  lastKey_ = key;
}

// Reads into a buffer of its own, so a partial read at the end of the file cannot damage the
// description held now.
void TUnivStareLHP::ReadDescriptionRecord() {
  std::string buf(size_t(kTlhRecordSize), '\0');
  if (description_.is_open() && description_.read(buf.data(), kTlhRecordSize) &&
      description_.gcount() == kTlhRecordSize) {
    record_ = std::move(buf);
    return;
  }
  // The previous description stays; one word per file is enough.
  if (!descriptionFailTold_) Report("Nešel načíst popis file " + descriptionName_, MsgKind::Warning);
  descriptionFailTold_ = true;
}

bool TUnivStareLHP::Eof() const {
  if (table_) return !table_->Active() || table_->Eof();
  return end_;
}

// Column text in UTF-8. The line is cut by bytes first and converted afterwards, because the
// column positions count the bytes of the one-byte code page. A column past the end of a short
// line is empty, one reaching over it gives what is there, and a missing table column gives an
// empty text.
std::string TUnivStareLHP::D(int i) const {
  if (i < 1 || i > kLhp160Columns) return {};
  if (table_) {
    if (!table_->Active() || table_->Eof()) return {};
    const Field* f = table_->FindField(kNames[size_t(i - 1)]);
    return f ? f->AsString() : std::string();
  }
  const size_t start = size_t(kStarts[size_t(i - 1)] - 1);
  if (start >= line_.size()) return {};
  return Cp1250ToUtf8(std::string_view(line_).substr(start, size_t(kWidths[size_t(i - 1)])));
}

// Number of a column made from its digits alone: blanks, signs and separators are dropped, so "
// 45" gives 45 and "1 2" gives 12. No digits, a column past the line's end or a value beyond 32
// bits gives 0.
int32_t TUnivStareLHP::Digits(int i) const {
  if (i < 1 || i > kLhp160Columns || table_) return DigitsToInt(D(i));
  const size_t start = size_t(kStarts[size_t(i - 1)] - 1);
  if (start >= line_.size()) return 0;
  // Code page 1250 keeps the digits where they are, so the line's bytes
  // give the digits its converted text would.
  int64_t value = 0;
  for (char ch : std::string_view(line_).substr(start, size_t(kWidths[size_t(i - 1)]))) {
    if (ch < '0' || ch > '9') continue;
    value = value * 10 + (ch - '0');
    if (value > std::numeric_limits<int32_t>::max()) return 0;
  }
  return static_cast<int32_t>(value);
}

// Each text takes a fixed slot whose first byte is its length and whose characters follow. The
// length is cut to the slot so that a damaged byte cannot run into the next text.
std::string TUnivStareLHP::DescriptionText(int i) const {
  if (i < 1 || i > kTlhTexts || record_.size() < size_t(kTlhRecordSize)) return {};
  const size_t at = size_t((i - 1) * kTlhTextSize);
  const size_t length = std::min<size_t>(static_cast<unsigned char>(record_[at]), kTlhTextSize - 1);
  return Cp1250ToUtf8(std::string_view(record_).substr(at + 1, length));
}

// The last character of the name is dropped before the version is read: "101.96a" gives unit 101
// and version 96. Both parts must be numbers to their last character. The outputs may already be
// changed when the result is false, so they count only with true.
bool ParseVersionFileName(std::string_view name, int32_t& unit, int32_t& version) {
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name = name.substr(slash + 1);
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view before = name.substr(0, dot);
  std::string_view after = name.substr(dot + 1);
  if (!after.empty()) after.remove_suffix(1);
  auto whole = [](std::string_view s, int32_t& out) {
    if (s.empty()) return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
  };
  return whole(before, unit) && whole(after, version);
}

// --- The loaders ---------------------------------------------------------------------------

namespace {

// Day, month and year without leading zeros; the day is taken in UTC, not in local time.
std::string TodayShortDate() {
  const auto days = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  const std::chrono::year_month_day ymd{days};
  return std::to_string(unsigned(ymd.day())) + "." + std::to_string(unsigned(ymd.month())) + "." +
         std::to_string(int(ymd.year()));
}

void Lhp160Put(TElement* e, std::string_view property, std::string_view value) {
  if (!SetPropTextByName(e, property, value))
    throw Exception("Vlastnost " + std::string(property) + " nelze nastavit.");
}

// Runs a step; a failure is told with the step's message and loading goes on.
template <class F>
void Guarded(std::string_view message, F&& step) {
  try {
    step();
  } catch (const std::exception& e) {
    Report(std::string(message) + " " + e.what(), MsgKind::Warning);
  }
}

// One compartment's read, line by line.
class Lhp160Loader {
 public:
  Lhp160Loader(TUnivStareLHP& r, const Lhp160Status& status) : r_(r), status_(status) {}

  // The current line names the compartment, and lines are taken until the number in D7 changes.
  // The reader is left on the first line of the next compartment.
  TOddeleni* Compartment() {
    auto* odd = new TOddeleni();
    odd->SetName(r_.D(7));
    odd->SetODD(Num(7));
    Status([&] { return "Z lhp načítám oddělení " + r_.D(7); });
    while (!r_.Eof() && SameOdd(*odd)) {
      const int64_t before = r_.LineNumber();
      Dilec(*odd);
      // A lower level that failed or took nothing leaves the line number as it was; the line is
      // then skipped, otherwise the loop would not end.
      if (!r_.Eof() && r_.LineNumber() == before) r_.Next();
    }
    return odd;
  }

 private:
  int32_t Num(int i) const { return r_.Digits(i); }
  // The text is made only for a status control that shows it; the window
  // messages are let through either way.
  template <class Text>
  void Status(Text&& text) {
    ShowStatusText(status_ ? std::string(text()) : std::string(), status_);
  }
  bool SameOdd(TOddeleni& odd) const { return Num(7) == odd.GetODD(); }
  bool SameDil(TDilec& dil) const { return r_.D(8) == dil.GetDIL(); }
  // The two parts written one after the other ("105", "012": 5 and 1200
  // give 51200), read as the number the owner tables hold: a first part 0
  // gives no leading zero.
  std::string OwnerCode() const {
    return std::to_string(DigitsToInt(std::to_string(Num(10) % 100) + std::to_string(Num(31) * 100)));
  }
  // Hundreds of D10: 105 gives kind 1, and the remaining 5 goes into the owner code.
  int32_t OwnerKind() const { return Num(10) / 100; }
  // Blanks are removed so that lines of one group stay together when the designation is padded
  // differently.
  std::string GroupKey() const { return RemoveBlanks(NormalizeOznaceniNoZero(r_.D(16))); }

  void Dilec(TOddeleni& odd) {
    TDilecMN* dils = odd.GetDilecMN();
    const std::string letter = r_.D(8);
    dils->SetNovyPrvek(letter);
    auto* dil = dils->GetAktualni();
    if (!dil) {
      // The letter came back after other sub-compartments: its lines are
      // passed over (the records could not hold them apart).
      Report("nelze přidat stejný dílec " + std::to_string(odd.GetODD()) + letter + " (řádek " +
                 std::to_string(r_.LineNumber()) + "); jeho řádky jsou přeskočeny.",
             MsgKind::Warning);
      // The test comes after the step, so at least the offending line is passed.
      do r_.Next();
      while (!r_.Eof() && SameOdd(odd) && r_.D(8) == letter);
      return;
    }
    Lhp160Put(dil, "DIL", letter);
    try {
      while (!r_.Eof() && SameDil(*dil) && SameOdd(odd)) {
        const int64_t before = r_.LineNumber();
        Porost(odd, *dil);
        if (!r_.Eof() && r_.LineNumber() == before) r_.Next();
      }
    } catch (const std::exception& e) {
      Report(std::string(" Bacha Bacha ") + e.what(), MsgKind::Warning);
    }
  }

  // A stand is a run of lines with one owner inside a sub-compartment. Its designation is not read
  // from the line but is a free one supplied by the stand collection.
  void Porost(TOddeleni& odd, TDilec& dil) {
    TPorostMN* stands = dil.GetPorostMN();
    TPorost* stand = nullptr;
    Guarded(" bacha tvorba dilec NactiPorost_LHP", [&] {
      const std::string por = stands->GetFreePOR();
      stands->SetNovyPrvekVzdy(por);
      stand = stands->GetAktualni();
      if (stand) Lhp160Put(stand, "POR", por);
    });
    if (!stand) {
      Report(" bacha porost je nil", MsgKind::Warning);
      r_.Next();
      return;
    }
    Guarded(" bacha plnění NactiPorost_LHP", [&] {
      Status([&] { return "Z lhp načítám porost   " + stand->GetCeleOznaceni(); });
      Lhp160Put(stand, "PAS_OHR", r_.D(14));
      stand->KATEG_ST = r_.D(9);
      stand->DRUH_UZIV_ST = OwnerKind();
      stand->MAJ_DRUH = OwnerKind();
      Lhp160Put(stand, "TER_SK_POR_ST", r_.D(13));
      Lhp160Put(stand, "DRUH_POZ", "10");
      Lhp160Put(stand, "SDR_POR", "N");
      // The owner code and kind must be in the stand before the group loop below, which compares
      // each line with them to decide whether it still belongs here.
      stand->MAJ_KOD = OwnerCode();
      TOrg_UrovenMN* levels = stand->GetOrg_UrovenMN();
      // The levels are told apart by position: element 0 takes D6 and element 1 takes D64. An
      // element is added only when the new stand does not have it yet.
      if (levels->GetPocetPrvku() < 1) levels->SetNovyPrvek(r_.D(6));
      PutInt(levels->GetElement(0), "ORG_UROVEN", Num(6));
      if (levels->GetPocetPrvku() < 2) levels->SetNovyPrvek(r_.D(64));
      PutInt(levels->GetElement(1), "ORG_UROVEN", Num(64));
      TKategorie1MN* cats = stand->GetKategorie1MN();
      cats->SetNovyPrvek(r_.D(9));
      if (TElement* c = cats->GetAktualniPrvek()) Lhp160Put(c, "KATEGORIE", r_.D(9));
    });
    if (r_.DescriptionUsed()) {
      Guarded(" bacha plnění textu dle TLH.", [&] {
        static constexpr std::array<std::string_view, 8> kPrefix = {
            "Popis porostu: ",      "                      ", "                      ", "Zdravotní stav: ",
            "Plán hosp.opatření: ", "                      ", "Perspektivní záměr: ",  "                      "};
        // Text 1 is not copied. Text 2 goes with the first prefix, so the eight prefixes allow for
        // at most nine texts. The record is that of the sub-compartment, so every stand in it gets
        // the same texts.
        for (int i = 2; i <= kTlhTexts; ++i) stand->POR_TEXT.push_back(std::string(kPrefix[size_t(i - 2)]) + r_.DescriptionText(i));
      });
    }
    try {
      while (!r_.Eof() && OwnerCode() == stand->MAJ_KOD && OwnerKind() == stand->MAJ_DRUH && SameDil(dil) &&
             SameOdd(odd)) {
        const int64_t before = r_.LineNumber();
        Skupina(*stand, odd, dil);
        if (!r_.Eof() && r_.LineNumber() == before) r_.Next();
        // The end of the sub-compartment is tested before the owners, so a line of the next one is
        // not matched to a stand of this one.
        if (r_.Eof() || !SameDil(dil) || !SameOdd(odd)) break;
        if (OwnerCode() == stand->MAJ_KOD && OwnerKind() == stand->MAJ_DRUH) continue;
        // A block of an earlier owner joins that owner's stand.
        TPorost* earlier = nullptr;
        for (int i = 0; i < stands->GetPocetPrvku() && !earlier; ++i)
          if (auto* p = dynamic_cast<TPorost*>(stands->GetElement(i)))
            if (p != stand && p->MAJ_KOD == OwnerCode() && p->MAJ_DRUH == OwnerKind()) earlier = p;
        // An owner not met before ends this stand, and Dilec calls again to make a new one. With
        // owners A, B, A the third block is thus read into the first stand and makes no third.
        if (!earlier) break;
        stand = earlier;
        stands->SetAktualniPrvek(stand);
      }
    } catch (const std::exception& e) {
      Report(std::string(" bacha cyklus NactiPorost_LHP ") + e.what(), MsgKind::Warning);
    }
  }

  // Makes a group with a single storey under the same designation, then reads its lines as
  // species. The group's own values come from its first line only.
  void Skupina(TPorost& stand, TOddeleni& odd, TDilec& dil) {
    try {
      const std::string g = NormalizeOznaceniNoZero(r_.D(16));
      TPorostniSkupinaMN* groups = stand.GetPorostniSkupinaMN();
      groups->SetNovyPrvek(g);
      // A designation already used in the stand gives no current element; the line is told and
      // passed over.
      TPorostniSkupina* group = groups->GetAktualni();
      if (!group) {
        Report(stand.GetCeleOznaceni() + " vyskytuje se duplicitní označení porostní skupiny." + r_.D(16),
               MsgKind::Warning);
        r_.Next();
        return;
      }
      const std::string key = GroupKey();
      Lhp160Put(group, "PSK", g);
      Status([&] { return "Z lhp načítám porSkup    " + group->GetCeleOznaceni(); });
      Lhp160Put(group, "LT", r_.D(21));
      // Taken from the LT value as the record holds it after the write, not from the raw column,
      // and cut to its first two characters.
      Lhp160Put(group, "SLT", GetPropTextByName(group, "LT").substr(0, 2));
      PutInt(group, "PRIB_VZD", Num(60));
      Lhp160Put(group, "TER_TYP", r_.D(38));
      Lhp160Put(group, "Terenni_skupina", r_.D(13));
      // D17 holds hundredths: 125 gives 1.25. Group and storey get the same area because the group
      // has just one storey.
      const double area = Num(17) / 100.0;
      PutFloat(group, "PSK_P", area);
      PutFloat(group, "PSK_P0", area);
      PutFloat(group, "PSK_V", area);

      TEtazMN* storeys = group->GetEtazMN();
      storeys->SetNovyPrvek(g);
      TEtaz* e = storeys->GetAktualni();
      if (!e) throw Exception("etáž " + g);
      Lhp160Put(e, "ETAZ", g);
      Status([&] { return "Z lhp načítám etáž      " + e->GetCeleOznaceni(); });
      // Must be written before the species loop, since Drevina chooses its branch by this age.
      PutInt(e, "VEK", Num(18));
      // D59 supplies the thousands: 45 in D19 with 2 in D59 gives 2045.
      PutInt(e, "HS", Num(19) + Num(59) * 1000);
      PutFloat(e, "ETAZ_PP", area);
      PutFloat(e, "ETAZ_PS", area);
      // One column carries two numbers: 12030 gives 120 here and 30 for OBN_DOBA.
      PutInt(e, "OBMYTI", Num(20) / 100);
      PutInt(e, "OBN_DOBA", Num(20) % 100);
      PutInt(e, "ZAKM", Num(22));
      PutInt(e, "ZP_TEZ_ST", Num(37));
      PutInt(e, "TER_TYP_ST", Num(38));
      PutInt(e, "NALEH_ST", Num(46));
      PutInt(e, "M_Z_ZASOBY", Num(62));
      Lhp160Put(e, "HOSP_TV", "V");
      while (!r_.Eof() && SameOdd(odd) && SameDil(dil) && GroupKey() == key) {
        const int64_t before = r_.LineNumber();
        Drevina(*e);
        if (!r_.Eof() && r_.LineNumber() == before) r_.Next();
      }
      // Runs after the loop, when the planting entries of all the group's lines are in the list.
      e->GetZalesneniMN()->ComputeZAL_DR_P();
    } catch (const std::exception& ex) {
      Report(std::string(" bacha NactiEtazSkupina ") + ex.what(), MsgKind::Warning);
    }
  }

  // Adds a line's proposal area to the storey's, with its urgency.
  void Proposal(TEtaz& e, std::string_view area, std::string_view urgency, std::string_view count, int column) {
    // The area sums over the lines: 0.5 already in the storey and 125 in the column give 1.75.
    const double total = GetFloat(&e, area) + Num(column) / 100.0;
    PutFloat(&e, area, total);
    // A sum that rounds to zero thousandths is no proposal, so no urgency or count is written. The
    // test is on the sum, so once it is above zero a later line writes its own urgency over the
    // earlier one.
    if (std::llround(total * 1000) == 0) return;
    std::string nal = r_.D(46);
    int poc = 1;
    // An empty count name marks the TO proposal: it has no count, takes a fixed reason and keeps
    // the urgency as read. For the others an urgency of "3" is stored as urgency 1 with count 2.
    if (count.empty()) {
      Lhp160Put(&e, "TO_DUVOD", "1");
    } else if (RemoveBlanks(nal) == "3") {
      nal = "1";
      poc = 2;
    }
    Lhp160Put(&e, urgency, nal);
    if (!count.empty()) PutInt(&e, count, poc);
  }
  void Cleaning(TEtaz& e) { Proposal(e, "PRO_P", "PRO_NAL", "PRO_POC", 47); }

  // Reads one line as a species of the storey, or, for a storey of age zero, all remaining lines
  // of the group as planting and cleaning only. The step number goes into the message to show how
  // far a failed line got.
  void Drevina(TEtaz& e) {
    int step = 0;
    try {
      if (e.VEK <= 0) {
        // Taken before the loop because the reader moves inside it. The whole group is consumed
        // here, so the caller's loop finds another key and ends.
        const std::string key = GroupKey();
        const int32_t odd = Num(7);
        const std::string letter = r_.D(8);
        while (!r_.Eof() && Num(7) == odd && r_.D(8) == letter && GroupKey() == key) {
          Zalesneni(e);
          Cleaning(e);
          r_.Next();
        }
        return;
      }
      step = 1;
      TDrevinaMN* species = e.GetDrevinaMN();
      species->SetNovyPrvekVzdy(TrimSpaces(r_.D(23)));
      TDrevina* sp = species->GetAktualni();
      if (!sp) throw Exception("dřevina");
      Lhp160Put(sp, "DR_ZKR", r_.D(23));
      Status([&] { return "Z lhp načítám drevinu  " + sp->GetCeleOznaceni(); });
      step = 2;
      PutInt(sp, "ZAST", Num(24));
      PutInt(sp, "TLOUSTKA", Num(27));
      PutInt(sp, "VYSKA", Num(26));
      PutInt(sp, "BON_A", Num(28));
      PutInt(sp, "ZAS_TAB_HA", Num(30));
      PutInt(sp, "DR_ZAS_CEL", Num(32));
      step = 3;
      // Halves to even, as the plan's own rounding does.
      const int32_t perHa = Num(17) <= 0 ? 0 : int32_t(std::nearbyint(double(Num(32)) / Num(17) * 100.0));
      PutInt(sp, "DR_ZAS_HA", perHa);
      step = 4;
      PutInt(sp, "POCET_KMENU", 0);
      PutInt(sp, "VYCETNI_ZAKLADNA", 0);
      Lhp160Put(sp, "GEN_KLAS", r_.D(28));
      Lhp160Put(sp, "IMISE", r_.D(61));
      Lhp160Put(sp, "DR_KVAL", r_.D(45));
      PutFloat(sp, "PLOCHA_DREVINY", Num(25) / 100.0);
      Lhp160Put(sp, "ZPZADZAS", "8");
      step = 5;
      PutInt(sp, "DR_TV", Num(44));
      PutInt(sp, "N_ProcentoTV", Num(43));
      // The same rounding applies: 150 per hectare at 43 percent is 64.5 and becomes 64.
      PutInt(sp, "N_ObjemHaTV", int64_t(std::nearbyint(perHa * Num(43) / 100.0)));
      Lhp160Put(sp, "ZpZadTV", "3");
      PutInt(sp, "DR_TO", Num(40));
      Lhp160Put(sp, "ZpZadTO", "1");
      step = 6;
      Cleaning(e);
      Proposal(e, "TV_P", "TV_NAL", "TV_POC", 42);
      // The empty count selects the branch of Proposal that writes the reason instead of a count.
      Proposal(e, "TO_P", "TO_NAL", {}, 39);
      step = 7;
      Zalesneni(e);
      Poskozeni(*sp);
      // The step comes last because everything above reads the current line. After a failure it is
      // not reached, and the loop in Skupina moves on instead.
      r_.Next();
    } catch (const std::exception& ex) {
      Report(" bacha NactiDrevinaZalesneni chyb=" + std::to_string(step) + " " + ex.what(), MsgKind::Warning);
    }
  }

  // A line has room for three plantings, each with an old numeric species code, a kind and an area
  // in hundredths. Code 0 marks an empty slot, and a filled slot after it is still read.
  void Zalesneni(TEtaz& e) {
    static constexpr int kSlots[3][3] = {{48, 49, 50}, {51, 52, 53}, {54, 55, 56}};
    for (const auto& slot : kSlots) {
      const int32_t old = Num(slot[0]);
      if (old == 0) continue;
      const std::string abbreviation = ZkratkaZeStarehoKodu(old);
      TZalesneniMN* list = e.GetZalesneniMN();
      list->SetNovyPrvekVzdy(abbreviation);
      TZalesneni* z = list->GetAktualni();
      if (!z) continue;
      Lhp160Put(z, "ZAL_DR", abbreviation);
      Status([&] { return "Z lhp načítám zalesnění  " + z->GetCeleOznaceni(); });
      Lhp160Put(z, "ZAL_DRUH", r_.D(slot[1]));
      PutFloat(z, "ZAL_P", Num(slot[2]) / 100.0);
      PutInt(z, "ZpZadZal", 2);
    }
  }

  // Two pairs of kind and extent; kind 0 means an unused pair. The extent is stored tenfold, so 3
  // becomes 30.
  void Poskozeni(TDrevina& sp) {
    static constexpr int kPairs[2][2] = {{33, 34}, {35, 36}};
    static constexpr std::string_view kText[2] = {"Z lhp načítám 1.poskozeni  ", "Z lhp načítám 2.poskozeni  "};
    for (int i = 0; i < 2; ++i) {
      const int32_t kind = Num(kPairs[i][0]);
      if (kind == 0) continue;
      TPoskozeniMN* list = sp.GetPoskozeniMN();
      list->SetNovyPrvekVzdy(r_.D(kPairs[i][0]));
      TElement* d = list->GetAktualniPrvek();
      if (!d) continue;
      // The cast serves only the status text; the values are written by name whatever the class of
      // the element.
      if (auto* p = dynamic_cast<TPoskozeni*>(d)) Status([&] { return std::string(kText[i]) + p->GetCeleOznaceni(); });
      PutInt(d, "POSKOZ_D", kind);
      PutInt(d, "POSKOZ_ST", kind);
      PutInt(d, "POSKOZ_R", Num(kPairs[i][1]) * 10);
    }
  }

  // The writes by name, each property looked up once per class.
  void Lhp160Put(TElement* e, std::string_view property, std::string_view value) {
    const PropInfo* p = props_.Find(e, property);
    if (!p) throw Exception("Vlastnost " + std::string(property) + " nelze nastavit.");
    SetPropText(e, p, value);
  }
  void PutInt(TElement* e, std::string_view property, int64_t value) {
    const PropInfo* p = props_.Find(e, property);
    if (!p) throw Exception("Vlastnost " + std::string(property) + " nelze nastavit.");
    SetPropInt(e, p, value);
  }
  // Goes through text, as GetFloat does when it reads the value back for the sums in Proposal.
  void PutFloat(TElement* e, std::string_view property, double value) { Lhp160Put(e, property, FloatToStr(value)); }
  double GetFloat(TElement* e, std::string_view property) {
    return StrToFloatAny(GetPropText(e, props_.Find(e, property)));
  }

  // The reader and the status callback are held by reference, so both must outlive the loader.
  TUnivStareLHP& r_;
  const Lhp160Status& status_;
  PropertyLookup props_;
};

}  // namespace

// Takes the unit code from the reader's current line, so the reader must be open and on a record.
// The values set first are fallbacks, replaced when the code list has the unit.
void NactiLHC_LHP160(TLHC& lhc, TUnivStareLHP& r) {
  const std::string code = r.D(2) + r.D(3) + r.D(4) + r.D(5);
  lhc.LHC_KOD = DigitsToInt(code);
  lhc.LHC_NAZ = "Ze staré věty :" + code + "  " + r.D(1);
  lhc.LHP_OD = TodayShortDate();
  lhc.LHP_DO.clear();
  lhc.PUVOD_DAT = "LHP 160";
  bool found = false;
  try {
    const std::string path = ExistingFile(InventoryCodeListFolder() + "SEZLHC00.DB");
    if (path.empty()) throw Exception("SEZLHC00.DB");
    Table t;
    t.SetTableName(path);
    t.ReadOnly = true;
    t.Open();
    const Field* kod = t.FindField("LHC_KOD");
    const Field* a = t.FindField("A");
    for (t.First(); kod && !t.Eof() && !found; t.Next()) {
      // A row counts when its code equals the number without leading zeros and its column A, if
      // the table has one, is blank.
      if (TrimSpaces(kod->AsString()) != std::to_string(lhc.LHC_KOD) || (a && !TrimSpaces(a->AsString()).empty()))
        continue;
      found = true;
      lhc.LHP_OD = t.FieldByName("LHP_OD").AsString();
      lhc.LHP_DO = t.FieldByName("LHP_DO").AsString();
      lhc.LHC_NAZ = t.FieldByName("LHC_NAZ").AsString();
    }
    t.Close();
  } catch (const std::exception&) {
    Report("Nebudou načteny položky LHP_OD,LHP_DO,LHC_NAZ z číselníku LHC", MsgKind::Warning);
  }
  // The plan's start would otherwise pass for a real date in what the unit
  // is converted into.
  if (!found)
    Report("Platnost plánu LHC " + std::to_string(lhc.LHC_KOD) +
               " nebyla v číselníku nalezena. Za začátek platnosti se bere dnešní datum, konec zůstává prázdný.",
           MsgKind::Information);
}

// Each call reads one compartment and leaves the reader on the next; nil at the end of the file.
// The new compartment passes to the caller.
void NactiOddeleni_LHP160(TOddeleni*& out, TUnivStareLHP& reader, const Lhp160Status& status) {
  out = nullptr;
  if (reader.Eof()) return;
  Lhp160Loader loader(reader, status);
  out = loader.Compartment();
}

void RegisterLhp160Module() {
  // The lookup by name lets this be called repeatedly with a single registration.
  if (!FindElementClass(TUnivStareLHP::StaticClass().Name)) RegisterElementClass(TUnivStareLHP::StaticClass());
}

}  // namespace sulka
