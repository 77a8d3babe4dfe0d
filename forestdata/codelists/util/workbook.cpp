/*
 * Keeps spreadsheet workbooks as models in memory and writes them out as .xlsx files. A model is
 * filled from a line-based text template or cell by cell; both ways end in one ordered map per
 * sheet, keyed by row and column counted from 1. Saving walks that map in order into
 * libxlsxwriter, corrects some formula results in the finished file through libzip, and only then
 * puts the file in the target's place. The report functions at the end share one held application
 * and one current workbook, so a template has to be opened successfully before cells can be set or
 * the report saved.
 */
#include "forestdata/codelists/util/workbook.h"

#include <unistd.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fmt/format.h>
#include <map>

#include "core/base/exceptions.h"
#include "core/base/fileio.h"
#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "platform/ui.h"

namespace sulka {

namespace {

// Rows and columns count from 1 and both limits are themselves allowed. The callers run this
// before they touch the sheet, so a refused position changes nothing.
void CheckCell(int row, int col) {
  if (row < 1 || row > kMaxSheetRows || col < 1 || col > kMaxSheetColumns)
    throw Exception(fmt::format("Buňka mimo list: řádek {}, sloupec {}.", row, col));
}

// A format equal to a default-built one counts as no format: FormatCache::Get answers it with
// nullptr, and SaveXlsx then leaves out an empty cell altogether.
bool IsBlankFormat(const WorkbookCellFormat& f) { return f == WorkbookCellFormat{}; }

int ColumnFromLetters(std::string_view letters) { return WorkbookColumnFromLetters(letters); }

// Splits a template line into words; a word in double quotes keeps its
// blanks and takes "" as one quote. false for an unclosed quote.
bool SplitTemplateWords(std::string_view line, std::vector<std::string>& words) {
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    // Blanks at the end of a line stop here, so they do not add an empty word.
    if (i >= line.size()) break;
    std::string word;
    bool quoted = false;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
      if (line[i] == '"') {
        // Only a quote that opens the word marks it as quoted. In numfmt="0 %" the quote comes
        // later, so the word becomes numfmt=0 % with its blank kept and no mark, and LoadTemplate
        // can still read it as an option.
        if (word.empty()) quoted = true;
        ++i;
        bool closed = false;
        while (i < line.size()) {
          if (line[i] == '"') {
            // A doubled quote stands for one quote and does not close the text: "5"" x" gives 5"
            // x.
            if (i + 1 < line.size() && line[i + 1] == '"') {
              word += '"';
              i += 2;
              continue;
            }
            ++i;
            closed = true;
            break;
          }
          word += line[i++];
        }
        if (!closed) return false;
      } else {
        word += line[i++];
      }
    }
    // A quoted word is marked so that "-" in quotes stays a text.
    words.push_back(quoted ? "\x01" + word : word);
  }
  return true;
}

// The whole text must be a finite number: "1.5" passes, while "1.5x", "inf" and an empty text
// fail. Except for an empty text, value is overwritten even when the result is false, so callers
// use it only after true.
bool ParseNumber(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && std::isfinite(value);
}

// Only line style 1 draws a line, whatever the weight says; with that style a weight not listed
// here comes out thin.
uint8_t BorderStyleFor(const WorkbookBorder& b) {
  if (b.lineStyle != 1) return LXW_BORDER_NONE;
  switch (b.weight) {
    case kBorderHairline: return LXW_BORDER_HAIR;
    case kBorderMedium: return LXW_BORDER_MEDIUM;
    case kBorderThick: return LXW_BORDER_THICK;
    default: return LXW_BORDER_THIN;
  }
}

// A size of 0 or less and the automatic colour are left unset, so the writer's own defaults hold
// for them.
void SetFont(lxw_format* format, const WorkbookCellFormat& f) {
  if (f.underline) format_set_underline(format, LXW_UNDERLINE_SINGLE);
  if (f.fontSize > 0) format_set_font_size(format, f.fontSize);
  if (f.fontColor != kFontColorAutomatic) {
    // Windows keeps blue in the high byte, the file red.
    const uint32_t c = static_cast<uint32_t>(f.fontColor);
    // Swaps the outer bytes and keeps the middle one: 0x336699 becomes 0x996633, and Windows red
    // 0x0000FF becomes 0xFF0000.
    format_set_font_color(format, ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
  }
}

// The rough width of a character in widths of the digit zero of the default
// font: the estimate auto-fit works with.
double CharWidth(char32_t c) {
  if (c == ' ' || c == '.' || c == ',' || c == ':' || c == ';' || c == '\'' || c == '|' || c == '!' || c == 'i' ||
      c == 'l' || c == 'j' || c == 'I' || c == 't' || c == 'f' || c == 'r' || c == '(' || c == ')')
    return 0.55;
  if (c == 'm' || c == 'w' || c == 'M' || c == 'W' || c == '%' || c == '@') return 1.45;
  // Between U+0100 and U+017F the even code points count as capitals: Č (U+010C) gets 1.2, č
  // (U+010D) gets 1.0.
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE) || (c >= 0x100 && c <= 0x17F && c % 2 == 0)) return 1.2;
  return 1.0;
}

// One writer format per distinct cell format.
class FormatCache {
 public:
  // The cache belongs to one writer workbook. The formats it hands out are owned by that workbook
  // and end with workbook_close, so it must not be used after that.
  explicit FormatCache(lxw_workbook* wb) : wb_(wb) {}
  // Looks for an equal format among those already made and adds a new one only when there is none,
  // so cells that look alike share one entry in the file. A default format gives nullptr, which
  // the writer takes as no format.
  lxw_format* Get(const WorkbookCellFormat& f) {
    if (IsBlankFormat(f)) return nullptr;
    for (auto& [known, format] : formats_)
      if (known == f) return format;
    lxw_format* format = workbook_add_format(wb_);
    if (f.bold) format_set_bold(format);
    if (f.italic) format_set_italic(format);
    SetFont(format, f);
    if (f.orientation) format_set_rotation(format, static_cast<int16_t>(f.orientation));
    if (!f.numberFormat.empty()) format_set_num_format(format, f.numberFormat.c_str());
    if (f.align == "left") format_set_align(format, LXW_ALIGN_LEFT);
    if (f.align == "center") format_set_align(format, LXW_ALIGN_CENTER);
    if (f.align == "right") format_set_align(format, LXW_ALIGN_RIGHT);
    if (uint8_t style = BorderStyleFor(f.bottom); style != LXW_BORDER_NONE) format_set_bottom(format, style);
    formats_.emplace_back(f, format);
    return format;
  }
  // The format of one run of a rich text: the cell's font with the run's weight.
  lxw_format* Run(const WorkbookCellFormat& cell, bool bold) {
    // Only the font goes into a run. Number format, alignment, rotation and border belong to the
    // whole cell and reach the writer through the cell's own format.
    WorkbookCellFormat f;
    f.bold = bold;
    f.italic = cell.italic;
    f.underline = cell.underline;
    f.fontSize = cell.fontSize;
    f.fontColor = cell.fontColor;
    return Get(f);
  }

 private:
  lxw_workbook* wb_;
  std::vector<std::pair<WorkbookCellFormat, lxw_format*>> formats_;
};

// Hands the runs to the writer as a list of pointers ended by a null pointer. The tuples are
// created in full size first, because the list points into them and a growing vector would move
// them. The writer refuses fewer than two runs, which is why SaveXlsx calls this only for more
// than one.
lxw_error WriteRichText(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, const WorkbookCell& cell,
                        FormatCache& formats, lxw_format* format) {
  std::vector<lxw_rich_string_tuple> tuples(cell.runs.size());
  std::vector<lxw_rich_string_tuple*> list;
  for (size_t i = 0; i < cell.runs.size(); ++i) {
    tuples[i].format = formats.Run(cell.format, cell.runs[i].bold);
    tuples[i].string = const_cast<char*>(cell.runs[i].text.c_str());
    list.push_back(&tuples[i]);
  }
  list.push_back(nullptr);
  return worksheet_write_rich_string(ws, row, col, list.data(), format);
}

// The parts of an .xlsx file (name → bytes), the times of the document
// properties left out: they tell when the file was written, not what it
// holds. False when the file cannot be read whole.
bool XlsxParts(const std::string& path, std::map<std::string, std::string>& parts) {
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (!zip) return false;
  bool ok = true;
  const zip_int64_t n = zip_get_num_entries(zip, 0);
  for (zip_int64_t i = 0; ok && i < n; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    // Size and name must both be known, and a part of 1 GiB or more is refused before memory is
    // taken for it.
    ok = zip_stat_index(zip, zip_uint64_t(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && (st.valid & ZIP_STAT_NAME) &&
         st.size < (zip_uint64_t(1) << 30);
    if (!ok) break;
    std::string bytes(st.size, '\0');
    zip_file_t* file = zip_fopen_index(zip, zip_uint64_t(i), 0);
    ok = file && zip_fread(file, bytes.data(), st.size) == zip_int64_t(st.size);
    if (file) zip_fclose(file);
    if (std::string_view(st.name) == "docProps/core.xml")
      for (const std::string element : {"dcterms:created", "dcterms:modified"}) {
        // The opening tag is searched without its ">", since it may carry attributes.
        const size_t from = bytes.find("<" + element);
        const size_t to = from == std::string::npos ? from : bytes.find("</" + element + ">", from);
        // Cuts from the opening tag to the end of the closing one. The 3 counts "</" and ">"
        // around the name: the closing tag of dcterms:created is 15 + 3 = 18 characters long.
        if (to != std::string::npos) bytes.erase(from, to + element.size() + 3 - from);
      }
    parts[st.name] = std::move(bytes);
  }
  // The archive was only read, so it is dropped without writing. The part names were copied into
  // the map before this frees them.
  zip_discard(zip);
  return ok;
}

// A formula cell whose last value is a truth value or an error: the writer
// can store such a value only as a text, which the file then says the
// formula gives; the cell's kind attribute is put right afterwards.
struct ResultKind {
  std::string ref;  // "B2"
  char kind;        // 'b' truth value, 'e' error
};

// Puts the kinds of the listed cells (per sheet, in the order the writer
// wrote them, which is the order of the sheet's cells) into the sheets of
// the written file; false when the file cannot be changed.
bool SetResultKinds(const std::string& path, const std::vector<std::vector<ResultKind>>& sheets) {
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), 0, &error);
  if (!zip) return false;
  // libzip reads the new parts when the file is closed: they live until then.
  std::vector<std::string> parts;
  // The reserve keeps push_back from moving the strings, because the zip sources hold bare
  // pointers to their characters until zip_close.
  parts.reserve(sheets.size());
  bool ok = true;
  for (size_t index = 0; ok && index < sheets.size(); ++index) {
    if (sheets[index].empty()) continue;
    // The writer numbers the sheet parts from 1 in the order the sheets were added, so index 0 is
    // sheet1.xml.
    const std::string name = fmt::format("xl/worksheets/sheet{}.xml", index + 1);
    zip_stat_t st;
    zip_stat_init(&st);
    const zip_int64_t at = zip_name_locate(zip, name.c_str(), 0);
    ok = at >= 0 && zip_stat_index(zip, zip_uint64_t(at), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE);
    if (!ok) break;
    std::string xml(st.size, '\0');
    zip_file_t* file = zip_fopen_index(zip, zip_uint64_t(at), 0);
    ok = file && zip_fread(file, xml.data(), st.size) == zip_int64_t(st.size);
    if (file) zip_fclose(file);
    size_t from = 0;
    // Each search goes on where the last cell ended, so the list must be in the order of the cells
    // in the sheet; a cell listed too late would not be found and the whole change would fail.
    for (const ResultKind& cell : sheets[index]) {
      if (!ok) break;
      // The closing quote belongs to the search: without it "B2" would also match "B20".
      const size_t start = xml.find("<c r=\"" + cell.ref + "\"", from);
      const size_t end = start == std::string::npos ? start : xml.find('>', start);
      const size_t type = end == std::string::npos ? end : xml.find(" t=\"str\"", start);
      // The attribute has to lie inside this cell's own tag; one found after the tag's ">" belongs
      // to a later cell.
      ok = type != std::string::npos && type < end;
      // 8 is the length of the replaced attribute with its leading blank. The new one is 6 long,
      // so end then points two characters past the tag's ">", still inside this cell because its
      // formula follows there.
      if (ok) xml.replace(type, 8, fmt::format(" t=\"{}\"", cell.kind));
      from = end;
    }
    if (!ok) break;
    parts.push_back(std::move(xml));
    zip_source_t* source = zip_source_buffer(zip, parts.back().data(), parts.back().size(), 0);
    // After a successful replace the archive owns the source. After a failed one it is still ours,
    // so it is freed on the next line.
    ok = source && zip_file_replace(zip, zip_uint64_t(at), source, 0) == 0;
    if (!ok && source) zip_source_free(source);
  }
  if (!ok) {
    // Discarding drops all replacements made so far and leaves the file on disk as it was.
    zip_discard(zip);
    return false;
  }
  return zip_close(zip) == 0;
}

// Whether the new file holds what the old one holds.
bool SameXlsxContent(const std::string& fresh, const std::string& old) {
  // Compares the unpacked parts by name and bytes, so packing and entry times play no part. A
  // missing old file, or one that cannot be read as a zip, counts as different, and SaveXlsx then
  // puts the new file in place.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(old, ec)) return false;
  std::map<std::string, std::string> a, b;
  return XlsxParts(fresh, a) && XlsxParts(old, b) && a == b;
}

}  // namespace

// Reads the letters as a number in base 26 with digits from 1 to 26: "AB" is 1 * 26 + 2 = 28.
// Small letters count as capitals. The result is 0 for an empty text, more than three letters, any
// other character or a column past the last one; callers take 0 as "no column".
int WorkbookColumnFromLetters(std::string_view letters) {
  if (letters.empty() || letters.size() > 3) return 0;
  int col = 0;
  for (char c : letters) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') return 0;
    col = col * 26 + (c - 'A' + 1);
  }
  return col <= kMaxSheetColumns ? col : 0;
}

// The inverse of WorkbookColumnFromLetters, empty for a column outside the sheet. There is no
// digit zero, hence the col - 1: 28 gives 27 % 26 = 1, a "B", then 27 / 26 = 1, an "A", so "AB";
// 26 gives "Z" and stops.
std::string WorkbookColumnLetters(int col) {
  if (col < 1 || col > kMaxSheetColumns) return {};
  std::string letters;
  while (col > 0) {
    letters.insert(letters.begin(), static_cast<char>('A' + (col - 1) % 26));
    col = (col - 1) / 26;
  }
  return letters;
}

// Scans the format for a date or time letter that is not quoted, escaped or part of a bracket such
// as [Red]. "d.m.yyyy" is a date at its first letter; 0 "dny" is not, because its d and y stand in
// quotes.
bool IsDateNumberFormat(std::string_view format) {
  // These names have to be sorted out first: the letters "S" and "d" in "Standard" would otherwise
  // pass for seconds and days.
  if (SameTextAscii(format, "General") || SameTextAscii(format, "Standard")) return false;
  bool quoted = false;
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (quoted) {
      continue;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;  // the next character stands for itself
    } else if (c == '[') {
      // Colours and conditions; an elapsed time ([h], [mm], [ss]) is a time.
      const size_t end = format.find(']', i);
      // A bracket that never closes makes the format no date, whatever follows it.
      if (end == std::string_view::npos) return false;
      const std::string_view inside = format.substr(i + 1, end - i - 1);
      if (!inside.empty() && inside.find_first_not_of("hHmMsS") == std::string_view::npos) return true;
      i = end;
    } else if (c == ';') {
      break;  // the first section decides
    } else if (c != '\0' && std::strchr("dDmMyYhHsS", c)) {
      // NUL is excluded before strchr, which would otherwise find the end of its own letter list
      // and report a match.
      return true;
    }
  }
  return false;
}

std::string WorkbookDateText(double serial) {
  if (!std::isfinite(serial) || serial < 0 || serial > 2958466) return fmt::format("{}", serial);
  int64_t days = static_cast<int64_t>(std::floor(serial));
  int64_t seconds = std::llround((serial - double(days)) * 86400);
  // Rounding to seconds can fill up the day: 0.999999 rounds to 86400 seconds and becomes day 1 at
  // midnight, not the time 24:00:00.
  if (seconds >= 86400) ++days, seconds -= 86400;
  const std::string time = fmt::format("{}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60);
  if (days == 0 && seconds > 0) return time;
  // Days from 1 March of year 0, in a calendar of 400-year eras: 30
  // December 1899 is day 693,899 of it.
  const int64_t z = days + 693899;
  // An era is 400 years or 146,097 days. For 38416, z is 732,315, so era is 5 and doe, the day
  // within the era, is 1830.
  const int64_t era = z / 146097, doe = z - era * 146097;
  // The divisions take out the leap days before dividing by 365: (1830 - 1) / 365 gives year 5 of
  // the era. The year starts on 1 March, so a leap day is its last day and shifts no month.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0, and 153 days are five months from there. In the example doy is
  // 4, so mp is 0 and the day is 5.
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  // January and February are months 10 and 11 of the year that began in March, so they belong to
  // the next calendar year. In the example 5 + 5 * 400 gives 2005.
  const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  std::string text = fmt::format("{}.{}.{}", day, month, year);
  return seconds > 0 ? text + " " + time : text;
}

// Gives the text that AutoFitColumns measures. A formula whose result is a text, an error or not
// known yet shows resultText, which SetFormula leaves empty; the others go on as numbers.
std::string WorkbookDisplayText(const WorkbookCell& cell) {
  if (cell.kind == WorkbookCell::Kind::Text) return cell.text;
  if (cell.kind == WorkbookCell::Kind::Empty) return {};
  if (cell.kind == WorkbookCell::Kind::Formula && cell.result != WorkbookCell::Result::Number &&
      cell.result != WorkbookCell::Result::Boolean)
    return cell.resultText;
  const std::string& f = cell.format.numberFormat;
  double value = cell.number;
  // A share is multiplied before it is rounded: 0.256 with "0.0%" becomes 25.6 with one decimal,
  // then "25.6%".
  const bool share = f.find('%') != std::string::npos;
  if (share) value *= 100;
  std::string text;
  if (f.empty() || f == "General" || f == "@") {
    text = fmt::format("{:.10g}", value);
  } else {
    const size_t point = f.find('.');
    // Counts the places right after the first point, "0" and "#" alike, so 1.5 with "0.##" gives
    // "1.50".
    int decimals = 0;
    if (point != std::string::npos)
      while (point + 1 + decimals < f.size() && (f[point + 1 + decimals] == '0' || f[point + 1 + decimals] == '#'))
        ++decimals;
    text = fmt::format("{:.{}f}", value, decimals);
  }
  return share ? text + "%" : text;
}

// --- TWorksheet -------------------------------------------------------------

const WorkbookCell* TWorksheet::Cell(int row, int col) const {
  // Only looks: a cell that was never set gives nullptr and is not created, unlike with At.
  auto it = cells_.find({row, col});
  return it == cells_.end() ? nullptr : &it->second;
}

// Returns the cell and creates an empty one when there is none, so even asking adds it to the map.
// Throws outside the sheet. The reference stays good while other cells are added, but not after
// DeleteRows or after a copy over this cell.
WorkbookCell& TWorksheet::At(int row, int col) {
  CheckCell(row, col);
  const std::pair<int, int> at{row, col};
  // Sheets are mostly filled row by row: a cell past the last one goes on the end.
  if (cells_.empty() || cells_.rbegin()->first < at) return cells_.emplace_hint(cells_.end(), at, WorkbookCell{})->second;
  return cells_[at];
}

// Replaces the value and leaves the cell's format alone, as the other setters do.
void TWorksheet::SetText(int row, int col, std::string_view text) {
  WorkbookCell& c = At(row, col);
  // An empty text empties the cell, as the spreadsheet does.
  c.kind = text.empty() ? WorkbookCell::Kind::Empty : WorkbookCell::Kind::Text;
  c.text = std::string(text);
  // Runs left from an older text would win over the new one, because SaveXlsx writes the runs when
  // there are several.
  c.runs.clear();
  c.number = 0;
  c.result = WorkbookCell::Result::Number;
}

void TWorksheet::SetNumber(int row, int col, double value) {
  WorkbookCell& c = At(row, col);
  c.kind = WorkbookCell::Kind::Number;
  c.text.clear();
  c.runs.clear();
  c.number = value;
  c.result = WorkbookCell::Result::Number;
}

// The formula text is stored unchecked with the value to show until a program computes it again.
// SaveXlsx writes both, and an old resultText is cleared so that it cannot be shown for the new
// formula.
void TWorksheet::SetFormula(int row, int col, std::string_view formula, double cachedValue) {
  WorkbookCell& c = At(row, col);
  c.kind = WorkbookCell::Kind::Formula;
  c.text = std::string(formula);
  c.runs.clear();
  c.number = cachedValue;
  c.result = WorkbookCell::Result::Number;
  c.resultText.clear();
}

void TWorksheet::SetFormulaToCompute(int row, int col, std::string_view formula) {
  SetFormula(row, col, formula);
  // Must come after SetFormula, which sets the result back to Number.
  At(row, col).result = WorkbookCell::Result::None;
}

// Start counts characters from 1, not bytes; a start below 1 means the first, and what reaches
// past the end is ignored. In "abcdef", start 2 and length 3 give the runs "a", "bcd" in bold and
// "ef". Cells that hold no text stay as they are. Afterwards a cell has either no runs or at least
// two, with neighbours of different weight.
void TWorksheet::SetCharactersBold(int row, int col, int start, int length, bool bold) {
  WorkbookCell& c = At(row, col);
  if (c.kind != WorkbookCell::Kind::Text || length <= 0) return;
  // The weight of every character, then runs of equal weight.
  std::vector<char32_t> chars;
  std::vector<bool> weights;
  // A text without runs starts as a single run in the cell's weight, so characters outside the
  // range keep how they look now.
  if (c.runs.empty()) c.runs.push_back({c.text, c.format.bold});
  for (const WorkbookTextRun& run : c.runs)
    for (size_t pos = 0; pos < run.text.size();) {
      chars.push_back(Utf8Next(run.text, pos));
      weights.push_back(run.bold);
    }
  const size_t first = start < 1 ? 0 : static_cast<size_t>(start - 1);
  for (size_t i = first; i < chars.size() && i < first + static_cast<size_t>(length); ++i) weights[i] = bold;
  c.runs.clear();
  for (size_t i = 0; i < chars.size(); ++i) {
    if (c.runs.empty() || c.runs.back().bold != weights[i]) c.runs.push_back({{}, weights[i]});
    Utf8Append(c.runs.back().text, chars[i]);
  }
  // One weight throughout is no rich text: the cell's own format says it.
  if (c.runs.size() == 1) {
    c.format.bold = c.runs[0].bold;
    c.runs.clear();
  }
}

// Copies whole cells, with formats and formula texts as they stand; column widths are not copied.
// The corners may come in any order. The destination becomes an exact image of the source, so a
// gap in the source empties the cell at its place.
void TWorksheet::CopyRange(int r1, int c1, int r2, int c2, TWorksheet& dst, int dr, int dc) const {
  if (r1 > r2) std::swap(r1, r2);
  if (c1 > c2) std::swap(c1, c2);
  CheckCell(r1, c1);
  CheckCell(r2, c2);
  CheckCell(dr, dc);
  // The far corner is checked as well, before anything is changed, so a refused copy leaves both
  // sheets as they were.
  CheckCell(dr + (r2 - r1), dc + (c2 - c1));
  // Taken first: source and destination may overlap.
  std::vector<std::pair<std::pair<int, int>, WorkbookCell>> block;
  // The map is ordered by row and then column, so the walk starts at the first corner and ends
  // after row r2; cells of these rows outside the columns are passed over by the test below.
  for (auto it = cells_.lower_bound({r1, c1}); it != cells_.end() && it->first.first <= r2; ++it)
    if (it->first.second >= c1 && it->first.second <= c2)
      block.emplace_back(std::make_pair(it->first.first - r1, it->first.second - c1), it->second);
  for (int r = 0; r <= r2 - r1; ++r)
    for (int c = 0; c <= c2 - c1; ++c) dst.cells_.erase({dr + r, dc + c});
  for (auto& [at, cell] : block) dst.cells_[{dr + at.first, dc + at.second}] = std::move(cell);
}

// Both rows belong to the range, in either order, and the rows below move up. Deleting 3 to 5
// gives n = 3, so row 6 becomes row 3. Column widths stay.
void TWorksheet::DeleteRows(int a, int b) {
  if (a > b) std::swap(a, b);
  CheckCell(a, 1);
  CheckCell(b, 1);
  const int n = b - a + 1;
  std::map<std::pair<int, int>, WorkbookCell> kept;
  for (auto& [at, cell] : cells_) {
    if (at.first < a)
      kept.emplace(at, std::move(cell));
    else if (at.first > b)
      kept.emplace(std::make_pair(at.first - n, at.second), std::move(cell));
  }
  // The kept cells live in new map entries, so pointers from Cell and references from At taken
  // earlier are no longer valid.
  cells_ = std::move(kept);
}

void TWorksheet::SetColumnWidth(int col, double width) {
  CheckCell(1, col);
  widths_[col] = width;
}

// 0 means that no width was set for the column, not that it is hidden.
double TWorksheet::ColumnWidth(int col) const {
  auto it = widths_.find(col);
  return it == widths_.end() ? 0 : it->second;
}

// Sets each column to its widest text within the range. "Ab" in the plain default font gives 1.2 +
// 1.0 + 0.75 = 2.95, and rounding to sevenths makes that 21 / 7 = 3. Cells outside the range do
// not count, so their texts may be wider than the result.
void TWorksheet::AutoFitColumns(int r1, int c1, int r2, int c2) {
  if (r1 > r2) std::swap(r1, r2);
  if (c1 > c2) std::swap(c1, c2);
  CheckCell(r1, c1);
  CheckCell(r2, c2);
  // Holds only columns in which some text was found; the others keep the width they had.
  std::map<int, double> widest;
  for (auto it = cells_.lower_bound({r1, c1}); it != cells_.end() && it->first.first <= r2; ++it) {
    const int col = it->first.second;
    if (col < c1 || col > c2) continue;
    const WorkbookCell& cell = it->second;
    const std::string text = WorkbookDisplayText(cell);
    if (text.empty()) continue;
    const WorkbookCellFormat& f = cell.format;
    // Widths are estimated for the default size and scaled from there; a cell without a size of
    // its own counts as default.
    const double scale = (f.fontSize > 0 ? f.fontSize : kDefaultFontSize) / kDefaultFontSize;
    double width = 0;
    if (f.orientation == 90 || f.orientation == -90) {
      // Standing upright the text takes one line height across.
      width = 2.0 * scale;
    } else {
      for (size_t pos = 0; pos < text.size();) width += CharWidth(Utf8Next(text, pos));
      width *= scale * (f.bold ? 1.08 : 1.0);
    }
    // 255 is also the largest width LoadTemplate accepts; the rounding below leaves it unchanged.
    width = std::min(255.0, width + 0.75);
    double& w = widest[col];
    w = std::max(w, width);
  }
  for (const auto& [col, width] : widest) widths_[col] = std::round(width * 7) / 7;
}

// --- TWorkbook ------------------------------------------------------------------

std::unique_ptr<TWorkbook> TWorkbook::NewSingleSheet() {
  // The sheet has to be called "List1", because ReportSheet looks for that name.
  auto wb = std::make_unique<TWorkbook>();
  wb->AddWorksheet("List1");
  return wb;
}

// Sheets are held by pointer, so the returned reference stays valid when more sheets are added.
TWorksheet& TWorkbook::AddWorksheet(std::string name) {
  sheets_.push_back(std::make_unique<TWorksheet>(std::move(name)));
  return *sheets_.back();
}

// The new sheet takes the active one's place and becomes active itself, while the old one moves
// one to the right. The number starts at the count plus one and goes up while the name is taken:
// beside List1 and List3 it tries List3 and ends at List4.
TWorksheet& TWorkbook::AddWorksheetBeforeActive() {
  int n = WorksheetCount() + 1;
  while (Worksheet(fmt::format("List{}", n))) ++n;
  const int at = sheets_.empty() ? 0 : active_;
  sheets_.insert(sheets_.begin() + at, std::make_unique<TWorksheet>(fmt::format("List{}", n)));
  active_ = at;
  return *sheets_[at];
}

// Applies the spreadsheet's rules for sheet names: 1 to 31 characters, none of the listed signs,
// no apostrophe at either end and no second sheet of that name. All tests come before the change,
// so after an exception the old name stands.
void TWorkbook::RenameWorksheet(TWorksheet& sheet, std::string_view name) {
  if (sheet.name_ == name) return;
  if (name.empty() || Utf8Length(name) > 31 || name.find_first_of("[]:*?/\\") != std::string_view::npos ||
      name.front() == '\'' || name.back() == '\'')
    throw Exception("Neplatné jméno listu \"" + std::string(name) + "\".");
  // Finding the sheet itself is no clash; it happens when SameTextUpper takes the old and new
  // names as equal.
  if (TWorksheet* other = Worksheet(name); other && other != &sheet)
    throw Exception("List \"" + std::string(name) + "\" už v sešitu je.");
  sheet.name_ = std::string(name);
}

// The index counts from 0, while the message counts from 1 as users do.
void TWorkbook::SetActiveIndex(int index) {
  if (index < 0 || index >= WorksheetCount()) throw EListError(fmt::format("List {} v sešitu není.", index + 1));
  active_ = index;
}

TWorksheet* TWorkbook::Worksheet(std::string_view name) {
  for (auto& s : sheets_)
    if (SameTextUpper(s->Name(), name)) return s.get();
  return nullptr;
}

// Builds a workbook from lines of three kinds: sheet with a name, width with column letters and a
// number, or a cell such as B3 12.5 bold numfmt=0.00. Empty lines and those starting with # are
// skipped. Cells and widths go to the sheet named last. An error throws with the line number, and
// the half-built workbook is dropped.
std::unique_ptr<TWorkbook> TWorkbook::LoadTemplate(const std::string& path) {
  const std::string resolved = ResolvePath(path);
  std::string bytes;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(resolved, ec) || !ReadRegularFile(resolved, bytes, 16u << 20))
    throw Exception("Soubor \"" + path + "\" nelze otevřít.");
  auto wb = std::make_unique<TWorkbook>();
  wb->path_ = path;
  TWorksheet* sheet = nullptr;
  int lineNo = 0;
  size_t pos = 0;
  // With "<=" a file ending in a line break gives one more, empty line, which is skipped below.
  // Moving pos past the end is what stops the loop.
  while (pos <= bytes.size()) {
    size_t end = bytes.find('\n', pos);
    if (end == std::string::npos) end = bytes.size();
    std::string_view line(bytes.data() + pos, end - pos);
    pos = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto bad = [&](std::string_view why) {
      return Exception(fmt::format("Šablona \"{}\", řádek {}: {}", path, lineNo, why));
    };
    std::vector<std::string> words;
    if (!SplitTemplateWords(line, words)) throw bad("neuzavřené uvozovky");
    // Looking at the first character needs no test for an empty word: a quoted empty text still
    // carries its mark, and other words have at least one character.
    if (words.empty() || words[0][0] == '#') continue;
    if (words[0] == "sheet") {
      if (words.size() != 2) throw bad("list bez jména");
      sheet = &wb->AddWorksheet(words[1][0] == '\x01' ? words[1].substr(1) : words[1]);
      continue;
    }
    if (!sheet) throw bad("chybí řádek sheet");
    if (words[0] == "width") {
      double w = 0;
      // A wrong number of words gives column 0 and so ends in the same error as wrong letters.
      const int col = words.size() == 3 ? ColumnFromLetters(words[1]) : 0;
      if (!col || !ParseNumber(words[2], w) || w < 0 || w > 255) throw bad("chybná šířka sloupce");
      sheet->SetColumnWidth(col, w);
      continue;
    }
    // A cell: letters then digits.
    const std::string& ref = words[0];
    size_t split = 0;
    while (split < ref.size() && std::isalpha(static_cast<unsigned char>(ref[split]))) ++split;
    const int col = ColumnFromLetters(std::string_view(ref).substr(0, split));
    double rowValue = 0;
    const std::string digits = ref.substr(split);
    // The digits are checked before the conversion because ParseNumber alone would also take "1e3"
    // or "-5" as a row.
    if (!col || digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos ||
        !ParseNumber(digits, rowValue) || rowValue < 1 || rowValue > kMaxSheetRows)
      throw bad("neznámý řádek \"" + ref + "\"");
    if (words.size() < 2) throw bad("buňka bez hodnoty");
    // A reference used before returns the same cell, so a later line can add formats to it.
    WorkbookCell& cell = sheet->At(static_cast<int>(rowValue), col);
    const std::string& value = words[1];
    // The mark tells a text from a number or a dash: "12" in quotes stays a text. A bare dash sets
    // no value and serves for cells that only need a format.
    if (value[0] == '\x01') {
      sheet->SetText(static_cast<int>(rowValue), col, std::string_view(value).substr(1));
    } else if (value != "-") {
      if (!ParseNumber(value, cell.number)) throw bad("hodnota není číslo ani text v uvozovkách");
      cell.kind = WorkbookCell::Kind::Number;
    }
    for (size_t i = 2; i < words.size(); ++i) {
      const std::string& w = words[i];
      if (w[0] == '\x01') throw bad("text navíc");
      // An option is a key alone or key=value, split at the first "=". The flags bold and italic
      // must stand alone, so bold=1 is refused as unknown.
      const size_t eq = w.find('=');
      const std::string key = w.substr(0, eq);
      const std::string arg = eq == std::string::npos ? "" : w.substr(eq + 1);
      if (key == "bold" && eq == std::string::npos) {
        cell.format.bold = true;
      } else if (key == "italic" && eq == std::string::npos) {
        cell.format.italic = true;
      } else if (key == "align" && (arg == "left" || arg == "center" || arg == "right")) {
        cell.format.align = arg;
      } else if (key == "numfmt" && !arg.empty()) {
        cell.format.numberFormat = arg;
      } else if (key == "bottom") {
        double weight = 0;
        if (!ParseNumber(arg, weight) ||
            (weight != kBorderHairline && weight != kBorderThin && weight != kBorderMedium && weight != kBorderThick))
          throw bad("chybná tloušťka čáry");
        cell.format.bottom = {1, static_cast<int>(weight), kColorIndexAutomatic};
      } else {
        throw bad("neznámý formát \"" + key + "\"");
      }
    }
  }
  if (!wb->WorksheetCount()) throw Exception("Šablona \"" + path + "\" nemá žádný list.");
  return wb;
}

// Writes a temporary file, puts the formula result kinds right in it and renames it over the
// target last. Until that rename the target is untouched, so a failure on the way leaves the older
// file whole. Failures throw after the temporary file is removed.
void TWorkbook::SaveXlsx(const std::string& path) const {
  namespace fs = std::filesystem;
  const fs::path target(path);
  // Beside the target, so that the rename is one step on one file system.
  const fs::path temp = target.parent_path() / fmt::format(".{}.{}.tmp", target.filename().string(), getpid());
  // Cells go out row by row as the model holds them, so the writer need not
  // keep the sheets in memory.
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  lxw_workbook* wb = workbook_new_opt(temp.c_str(), &options);
  if (!wb) throw Exception("Soubor \"" + temp.string() + "\" nelze vytvořit.");
  // The first failure is kept and both loops are left, but the exception waits until the writer
  // has been closed.
  lxw_error failure = LXW_NO_ERROR;
  std::string failureWhere;
  FormatCache formats(wb);
  std::vector<std::vector<ResultKind>> resultKinds(sheets_.size());
  for (size_t index = 0; index < sheets_.size(); ++index) {
    const auto& sheet = sheets_[index];
    lxw_worksheet* ws = workbook_add_worksheet(wb, sheet->Name().c_str());
    if (!ws) {
      failure = LXW_ERROR_SHEETNAME_LENGTH_EXCEEDED;
      failureWhere = "list \"" + sheet->Name() + "\"";
      break;
    }
    if (static_cast<int>(index) == active_) worksheet_activate(ws);
    // The model counts rows and columns from 1, the writer from 0, here and for the cells below.
    for (const auto& [col, width] : sheet->ColumnWidths())
      worksheet_set_column(ws, static_cast<lxw_col_t>(col - 1), static_cast<lxw_col_t>(col - 1), width, nullptr);
    for (const auto& [at, cell] : sheet->Cells()) {
      const auto row = static_cast<lxw_row_t>(at.first - 1);
      const auto col = static_cast<lxw_col_t>(at.second - 1);
      lxw_format* format = formats.Get(cell.format);
      lxw_error e = LXW_NO_ERROR;
      switch (cell.kind) {
        case WorkbookCell::Kind::Text:
          e = cell.runs.size() > 1 ? WriteRichText(ws, row, col, cell, formats, format)
                                   : worksheet_write_string(ws, row, col, cell.text.c_str(), format);
          break;
        case WorkbookCell::Kind::Formula:
          // A value not known yet is left for the reading program to
          // compute: an empty result, where the writer's plain formula
          // would store 0, which programs that do not compute on opening
          // show as if it were the value.
          if (cell.result == WorkbookCell::Result::None) {
            e = worksheet_write_formula_str(ws, row, col, cell.text.c_str(), format, "");
          } else if (cell.result == WorkbookCell::Result::Text) {
            e = worksheet_write_formula_str(ws, row, col, cell.text.c_str(), format, cell.resultText.c_str());
          } else if (cell.result == WorkbookCell::Result::Boolean || cell.result == WorkbookCell::Result::Error) {
            const bool truth = cell.result == WorkbookCell::Result::Boolean;
            e = worksheet_write_formula_str(ws, row, col, cell.text.c_str(), format,
                                            truth ? (cell.number != 0 ? "1" : "0") : cell.resultText.c_str());
            // Noted in the order of writing, which is the order SetResultKinds needs for its
            // search.
            resultKinds[index].push_back({WorkbookColumnLetters(at.second) + std::to_string(at.first), truth ? 'b' : 'e'});
          } else {
            e = worksheet_write_formula_num(ws, row, col, cell.text.c_str(), format, cell.number);
          }
          break;
        case WorkbookCell::Kind::Number:
          e = cell.result == WorkbookCell::Result::Boolean
                  ? worksheet_write_boolean(ws, row, col, cell.number != 0, format)
                  : worksheet_write_number(ws, row, col, cell.number, format);
          break;
        case WorkbookCell::Kind::Empty:
          // An empty cell is written only for its format, such as a bottom line under a blank
          // field.
          if (format) e = worksheet_write_blank(ws, row, col, format);
          break;
      }
      if (e != LXW_NO_ERROR) {
        failure = e;
        failureWhere = fmt::format("list \"{}\", řádek {}, sloupec {}", sheet->Name(), at.first, at.second);
        break;
      }
    }
    if (failure != LXW_NO_ERROR) break;
  }
  // Closing writes the file; it also frees the writer, so it runs on failure too.
  const lxw_error closed = workbook_close(wb);
  std::error_code ec;
  // A failure met while writing cells comes first, since it names the place; the error from
  // closing is used only without one.
  if (failure == LXW_NO_ERROR && closed != LXW_NO_ERROR) {
    failure = closed;
    failureWhere = temp.string();
  }
  if (failure != LXW_NO_ERROR) {
    fs::remove(temp, ec);  // what is left of it is of no use; a failure here changes nothing
    throw Exception(fmt::format("Sešit nelze zapsat ({}): {}", failureWhere, lxw_strerror(failure)));
  }
  // The file is opened again only when some formula gave a truth value or an error.
  if (std::any_of(resultKinds.begin(), resultKinds.end(), [](const auto& l) { return !l.empty(); }) &&
      !SetResultKinds(temp.string(), resultKinds)) {
    fs::remove(temp, ec);
    throw Exception("Sešit nelze zapsat: do souboru \"" + temp.string() +
                    "\" nelze doplnit druh hodnot vzorců (pravdivostní hodnota, chyba).");
  }
  // Unchanged content is not rewritten: a report made again from the same
  // data leaves the file as it was.
  if (SameXlsxContent(temp.string(), target.string())) {
    fs::remove(temp, ec);
    return;
  }
  // The rename replaces an existing target in one step, so readers see either the old file or the
  // new one.
  fs::rename(temp, target, ec);
  if (ec) {
    // Taken now, because the remove on the next line overwrites ec.
    const std::string why = ec.message();
    fs::remove(temp, ec);  // the older file is still in place; the copy is of no use
    throw Exception("Soubor \"" + target.string() + "\" nelze nahradit: " + why);
  }
}

// --- TExcelApplication -----------------------------------------------------------

TWorkbook* TExcelApplication::Item(int index) const {
  // Workbooks count from 1 in the order they were opened.
  if (index < 1 || index > Count()) throw EListError(fmt::format("Sešit {} není otevřen.", index));
  return workbooks_[index - 1].get();
}

// The template is read before anything is added, so when it throws, the list and the active
// workbook stay as they were.
TWorkbook* TExcelApplication::Open(const std::string& path) { return Adopt(TWorkbook::LoadTemplate(path)); }

// Takes over the workbook and makes it active. The returned pointer does not own it and is valid
// until Close.
TWorkbook* TExcelApplication::Adopt(std::unique_ptr<TWorkbook> workbook) {
  workbooks_.push_back(std::move(workbook));
  active_ = workbooks_.back().get();
  return active_;
}

TWorkbook* TExcelApplication::AddNew() { return Adopt(TWorkbook::NewSingleSheet()); }

// Destroys the workbook, so pointers to it are dead afterwards; the test below only compares
// addresses. If it was the active one, the last one left takes over. A workbook not held here
// removes nothing.
void TExcelApplication::Close(TWorkbook* workbook) {
  std::erase_if(workbooks_, [&](const std::unique_ptr<TWorkbook>& w) { return w.get() == workbook; });
  if (active_ == workbook) active_ = workbooks_.empty() ? nullptr : workbooks_.back().get();
}

bool TExcelApplication::Holds(const TWorkbook* workbook) const {
  return workbook && std::any_of(workbooks_.begin(), workbooks_.end(),
                                 [&](const std::unique_ptr<TWorkbook>& w) { return w.get() == workbook; });
}

// A pointer that is not held is ignored, so active_ is never set to a closed workbook here.
void TExcelApplication::Activate(TWorkbook* workbook) {
  if (Holds(workbook)) active_ = workbook;
}

// --- Generic helpers ---------------------------------------------------------------

namespace {
std::unique_ptr<TExcelApplication> g_excel;
// Does not own: the workbook belongs to the application held above. Code that closes it has to
// clear this pointer too, as ExcelCloseWorkbook does.
TWorkbook* g_workbook = nullptr;
}  // namespace

bool IsVariantAssigned(const TExcelApplication* app) { return app != nullptr; }
bool IsVariantAssigned(const TWorkbook* workbook) { return workbook != nullptr; }

// An application already held in app is destroyed together with its workbooks.
void CreateExcelApplication(std::unique_ptr<TExcelApplication>& app) { app = std::make_unique<TExcelApplication>(); }

// A template that cannot be loaded is reported, not thrown; the caller sees it by workbook being
// null. The application is made visible in either case.
void ExcelOpenWorkbook(TExcelApplication& app, const std::string& path, TWorkbook*& workbook) {
  app.Visible = true;
  workbook = nullptr;
  try {
    workbook = app.Open(path);
  } catch (const std::exception& e) {
    Report(e.what());
  }
}

void ExcelCloseWorkbook(TExcelApplication& app, TWorkbook* workbook) {
  if (workbook == g_workbook) g_workbook = nullptr;  // never left pointing at a closed workbook
  app.Close(workbook);
  if (app.Count() == 0) app.Visible = false;
}

void ExcelDeleteRowRange(TWorksheet& sheet, int firstRow, int lastRow) { sheet.DeleteRows(firstRow, lastRow); }

// A range outside the sheet is reported with its coordinates and nothing is copied, since
// CopyRange checks all corners first. Other kinds of exception pass through.
void ExcelCopyRange(TWorksheet& src, int r1, int c1, int r2, int c2, TWorksheet& dst, int dr, int dc) {
  try {
    src.CopyRange(r1, c1, r2, c2, dst, dr, dc);
  } catch (const Exception&) {
    Report(fmt::format("  srow1={}  scol1={}  srow2={}  scol2={}  drow={}  dcol={}", r1, c1, r2, c2, dr, dc));
  }
}

// --- The report layer ----------------------------------------------------------

namespace {

// Looks the sheet up anew for each call, so the report functions follow a change of workbook.
// Throws when none is open or it has no sheet "List1".
TWorksheet& ReportSheet() {
  if (!g_workbook) throw Exception("Není otevřen žádný sešit.");
  TWorksheet* sheet = g_workbook->Worksheet("List1");
  if (!sheet) throw Exception("Sešit nemá list \"List1\".");
  return *sheet;
}

}  // namespace

// Makes the opened template the current workbook for the report functions. An application without
// workbooks is replaced by a fresh one; one that still has some is kept and gets one more.
void ExcelOpenTemplate(const std::string& path, bool visible) {
  if (g_excel && g_excel->Count() == 0) {
    g_excel->Visible = false;
    g_excel.reset();
    g_workbook = nullptr;
    CreateExcelApplication(g_excel);
  } else if (!g_excel) {
    CreateExcelApplication(g_excel);
  }
  if (!IsVariantAssigned(g_excel.get())) {
    Report("chybí excel");
    return;
  }
  TWorkbook* opened = nullptr;
  ExcelOpenWorkbook(*g_excel, path, opened);
  // After a failed opening this is null, so the report functions throw and do not write into the
  // workbook used before.
  g_workbook = opened;
  if (opened) opened->OpenedByReports = true;
  // Has to follow the opening, because ExcelOpenWorkbook makes the application visible.
  if (!visible) g_excel->Visible = false;
}

void ExcelCloseWorkbooks() {
  if (!g_excel) return;
  const int n = g_excel->Count();
  for (int i = 0; i < n; ++i) {
    // Goes from the last to the first, 3, 2, 1 for three workbooks, so closing one does not shift
    // those still to come. Workbooks not opened by ExcelOpenTemplate stay open.
    TWorkbook* w = g_excel->Item(n - i);
    if (w->OpenedByReports) ExcelCloseWorkbook(*g_excel, w);
  }
}

void ExcelSetText(int row, int col, std::string_view text) { ReportSheet().SetText(row, col, text); }

void ExcelSetNumber(int row, int col, bool skipZero, double x) {
  // A skipped zero leaves the cell as it is, with whatever the template put there.
  if (skipZero && std::fabs(x) < 0.00001) return;
  ReportSheet().SetNumber(row, col, x);
}

// Draws the bottom line of count cells from col to the right; a count of 0 or less draws nothing.
// The weight is checked first, because BorderStyleFor would turn an unknown one into a thin line.
void ExcelSetBorders(int row, int col, int weight, int count) {
  if (weight != kBorderHairline && weight != kBorderThin && weight != kBorderMedium && weight != kBorderThick)
    throw Exception(fmt::format("Neznámá tloušťka čáry {}.", weight));
  TWorksheet& sheet = ReportSheet();
  for (int i = 0; i < count; ++i) sheet.At(row, col + i).format.bottom = {1, weight, kColorIndexAutomatic};
}

// Copies within the report sheet. Without a workbook or sheet it reports and returns, where the
// setters above throw.
void kopirujVExceluZem(int r1, int c1, int r2, int c2, int dr, int dc) {
  TWorksheet* sheet = nullptr;
  try {
    sheet = &ReportSheet();
  } catch (const Exception&) {
    Report("chyba v kopirujVExceluZem");
    return;
  }
  ExcelCopyRange(*sheet, r1, c1, r2, c2, *sheet, dr, dc);
}

// Takes the first 40 columns of row a; what row b held in them is replaced, and cells further
// right stay.
void ExcelCopyRow(int a, int b) { kopirujVExceluZem(a, 1, a, 40, b, 1); }

void ExcelDeleteRows(int a, int b, int& counter) {
  // Takes the number of deleted rows off the caller's row counter: 20 with rows 5 to 7 gives 20 +
  // 5 - 7 - 1 = 17. This needs a not above b.
  counter = counter + a - b - 1;
  ExcelDeleteRowRange(ReportSheet(), a, b);
}

void ExcelSaveAs(const std::string& path) {
  if (!g_workbook) throw Exception("Není otevřen žádný sešit.");
  std::string resolved = ResolvePath(path);
  const std::filesystem::path folder = std::filesystem::path(resolved).parent_path();
  // Creates all missing folders on the way and throws when that fails; ExcelSaveVypocty turns this
  // into its message.
  if (!folder.empty()) std::filesystem::create_directories(folder);
  g_workbook->SaveXlsx(resolved);
}

std::string VypoctyPath(const std::string& folder, const std::string& name) {
  // One separator throughout, the one the folder uses, so the path in a
  // message reads as the user wrote the folder.
  std::string path = folder;
  IncludeBackslash(path);
  // Relies on IncludeBackslash leaving a separator at the end of the path, whichever kind that is.
  const char sep = path.back();
  return path + "vypocty" + sep + name + ".xlsx";
}

// Tells in advance whether saving can work, without creating anything. The name "x" only serves to
// get the folder part. If that folder does not exist yet, its parent is tested, since ExcelSaveAs
// would create it there.
bool VypoctyLzeZapsat(const std::string& folder) {
  const std::filesystem::path vypocty = std::filesystem::path(ResolvePath(VypoctyPath(folder, "x"))).parent_path();
  std::error_code ec;
  const std::filesystem::path target = std::filesystem::exists(vypocty, ec) ? vypocty : vypocty.parent_path();
  return std::filesystem::is_directory(target, ec) && ::access(target.c_str(), W_OK) == 0;
}

// Returns whether the file was saved. Any failure, from a missing workbook to a folder that cannot
// be made, is reported and gives false.
bool ExcelSaveVypocty(const std::string& folder, const std::string& name) {
  const std::string path = VypoctyPath(folder, name);
  // No deleting first: the new file replaces the old one only once it is whole.
  try {
    ExcelSaveAs(path);
    return true;
  } catch (const std::exception&) {
    // The reason stays behind: the message says which file, as users know it.
    Report("Nepodařilo se uložení do souboru " + path);
    return false;
  }
}

// Null until an application has been created; ConnectExcelApplication creates one when needed.
TExcelApplication* HeldExcelApplication() { return g_excel.get(); }

TExcelApplication& ConnectExcelApplication() {
  if (!g_excel) CreateExcelApplication(g_excel);
  return *g_excel;
}
TWorkbook* HeldWorkbook() { return g_workbook; }

// Closes all workbooks without saving them. The pointer is cleared first, because the workbook it
// names goes away with the application.
void ReleaseExcelReport() {
  g_workbook = nullptr;
  g_excel.reset();
}

}  // namespace sulka
