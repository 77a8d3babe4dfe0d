/*
 * Reads a VFK file record by record and gives access to the rows of its blocks by column.
 * VfkFile::Next joins continued lines, splits them into UTF-8 fields and reports damage without
 * stopping, so one bad record costs only itself. VfkBlocks learns the columns of a block through
 * Define, and a data row handed to Take or TakeOver then becomes the current row that the
 * accessors read. Definitions must therefore be passed on before the rows they describe.
 */
#include "exchange/vfk/vfkfile.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include <fmt/format.h>

#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "exchange/readerdiagnostics.h"

namespace sulka {

namespace {
constexpr size_t kBufferBytes = 1 << 16;
// "¤" in both code pages the registry writes.
constexpr char kGoesOn = static_cast<char>(0xA4);
// Accessors that return a reference hand out this one when there is no field, so it has to outlive
// each call.
const std::string kEmpty;
}  // namespace

// Opened in binary mode so that positions count the file's real bytes. A file that cannot be
// opened throws; one whose length cannot be told counts as 0 bytes long and is still read.
VfkFile::VfkFile(std::string path, ReaderDiagnostics* diagnostics)
    : path_(std::move(path)), diagnostics_(diagnostics), buffer_(new char[kBufferBytes]) {
  file_ = std::fopen(path_.c_str(), "rb");
  if (!file_) throw std::runtime_error("Soubor " + path_ + " nelze otevřít");
  if (std::fseek(file_, 0, SEEK_END) == 0) {
    const long end = std::ftell(file_);
    size_ = end > 0 ? static_cast<uint64_t>(end) : 0;
  }
  std::fseek(file_, 0, SEEK_SET);
}

VfkFile::~VfkFile() {
  if (file_) std::fclose(file_);
}

// Returns false only when no byte was left to read. A last line without a line feed is still
// returned and counted, but lineEnded_ is then false, which is how Next recognises a file cut off
// within a line.
bool VfkFile::ReadLine(std::string& line, bool& tooLong) {
  line.clear();
  tooLong = false;
  bool any = false;
  for (;;) {
    if (bufferAt_ == bufferUsed_) {
      bufferUsed_ = std::fread(buffer_.get(), 1, kBufferBytes, file_);
      bufferAt_ = 0;
      if (bufferUsed_ == 0) {
        if (any) ++lineNumber_;
        lineEnded_ = false;
        return any;
      }
    }
    any = true;
    const char* from = buffer_.get() + bufferAt_;
    const size_t left = bufferUsed_ - bufferAt_;
    const auto* end = static_cast<const char*>(std::memchr(from, '\n', left));
    const size_t take = end ? static_cast<size_t>(end - from) : left;
    // At most one byte over the limit is stored, which leaves room for the CR of a line exactly at
    // the limit. The rest of a longer line is consumed but not kept, so memory stays bounded.
    const size_t room = kMaxRecordBytes + 1 > line.size() ? kMaxRecordBytes + 1 - line.size() : 0;
    if (take > room) tooLong = true;
    line.append(from, std::min(take, room));
    bufferAt_ += take + (end ? 1 : 0);
    position_ += take + (end ? 1 : 0);
    if (end) {
      ++lineNumber_;
      lineEnded_ = true;
      // Done on the collected line rather than the buffer, because the CR and the LF may fall into
      // different buffer loads.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
  }
}

void VfkFile::Damaged(int64_t line, const std::string& what) {
  if (diagnostics_) diagnostics_->Damaged(fmt::format("{}, řádek {}: {}", path_, line, what));
}

// Splits at semicolons outside quotes; a doubled quote inside a quoted field stands for one. The
// text 1;"a;""b"""; gives three fields: 1, then a;"b" marked as quoted, then an empty one after
// the last semicolon. Returns false on an unclosed quote or on text following a closing one.
bool VfkFile::SplitFields(std::string_view text, CodePage page, std::vector<VfkField>& fields) {
  // The fields' strings are kept from the record before and written over:
  // a row of a dozen fields costs no allocation once the strings have grown.
  size_t count = 0;
  size_t at = 0;
  for (;;) {
    if (count == fields.size()) fields.emplace_back();
    VfkField& field = fields[count++];
    std::string& bytes = field.value;
    bytes.clear();
    field.quoted = false;
    if (at < text.size() && text[at] == '"') {
      field.quoted = true;
      ++at;
      for (;;) {
        const size_t quote = text.find('"', at);
        if (quote == std::string_view::npos) {  // no closing quote
          fields.resize(count);
          return false;
        }
        bytes.append(text.data() + at, quote - at);
        at = quote + 1;
        if (at < text.size() && text[at] == '"') {
          bytes.push_back('"');
          ++at;
          continue;
        }
        break;
      }
      if (at < text.size() && text[at] != ';') {  // text after the closing quote
        fields.resize(count);
        return false;
      }
    } else {
      const size_t semi = text.find(';', at);
      const size_t end = semi == std::string_view::npos ? text.size() : semi;
      bytes.assign(text.data() + at, end - at);
      at = end;
    }
    // Converted only after splitting: quotes and semicolons are plain ASCII in both code pages, so
    // the cuts are found in the raw bytes.
    if (!IsAsciiText(bytes)) bytes = CodePageToUtf8(bytes, page);
    if (at >= text.size()) break;
    ++at;  // the ";"
  }
  fields.resize(count);
  return true;
}

// Takes effect from the next record on, since the fields of this one have already been converted.
// A missing name is handled like an unknown one.
void VfkFile::TakeCodePage(const VfkRecord& record) {
  const std::string name = record.fields.empty() ? std::string() : record.fields[0].value;
  if (name == "WE8ISO8859P2") {
    codePage_ = CodePage::Iso88592;
  } else if (name == "EE8MSWIN1250") {
    codePage_ = CodePage::Win1250;
  } else {
    Damaged(record.line, "neznámá znaková sada \"" + name + "\", texty se čtou v ISO 8859-2");
    codePage_ = CodePage::Iso88592;
  }
}

// Tells at most once that the end record is missing, and keeps quiet if Next has already reported
// the file as cut short. A line count of 0 means that nothing could be read at all.
void VfkFile::EndOfFile() {
  if (endTold_) return;
  endTold_ = true;
  if (endSeen_ || cutShort_) return;
  cutShort_ = true;
  if (lineNumber_ == 0) {
    Damaged(1, "soubor je prázdný");
    return;
  }
  Damaged(lineNumber_, "soubor končí bez závěrečného záznamu &K, je useknutý");
}

bool VfkFile::Next(VfkRecord& record) {
  std::string& line = line_;
  bool tooLong = false;
  while (ReadLine(line, tooLong)) {
    const int64_t first = lineNumber_;
    // The two buffers change places: neither is given up, so a record
    // costs no allocation once they have grown to the longest line.
    std::swap(text_, line);
    // Continuation lines; a record that will not end is cut at the limit
    // and its remaining lines are passed over with it.
    bool cut = tooLong;
    bool continuationMissing = false;
    while (!text_.empty() && text_.back() == kGoesOn) {
      text_.pop_back();
      if (!ReadLine(line, tooLong)) {
        continuationMissing = true;
        break;
      }
      if (text_.size() + line.size() > kMaxRecordBytes || tooLong) {
        cut = true;
        text_.clear();
        text_.push_back(kGoesOn);  // keep reading its continuation
        continue;
      }
      text_ += line;
    }
    // A file cut short: what its last record holds may be any part of it.
    // Past the "&K" nothing belongs to the data any more.
    if (continuationMissing && !endSeen_) {
      cutShort_ = true;
      Damaged(lineNumber_, fmt::format("soubor končí uprostřed pokračujícího řádku záznamu z řádku {}, je useknutý; "
                                       "záznam se vynechává",
                                       first));
      continue;
    }
    // An unfinished line may have lost the tail of a value, and 12345 cut to 123 would still look
    // valid, so the line is dropped. The end record is exempt, as files may end right after it.
    if (!lineEnded_ && !endSeen_ && text_.rfind("&K", 0) != 0) {
      cutShort_ = true;
      Damaged(lineNumber_, "soubor končí uprostřed řádku, je useknutý; řádek se vynechává");
      continue;
    }
    if (cut || text_.size() > kMaxRecordBytes) {
      Damaged(first, fmt::format("záznam delší než {} bajtů", kMaxRecordBytes));
      continue;
    }
    if (text_.size() < 2 || text_[0] != '&') continue;
    // For "&DPAR;1;2" the head is "&DPAR", which gives kind Data and block "PAR", and the fields
    // come from "1;2". Without a semicolon the whole text is the head and the record has no
    // fields.
    const size_t semi = text_.find(';');
    const std::string_view head = std::string_view(text_).substr(0, semi);
    // "&;" names no kind: not a record of the file, like any other stray line.
    if (head.size() < 2) continue;
    record.line = first;
    record.block.assign(head.substr(2));
    switch (head[1]) {
      case 'H': record.kind = VfkRecord::Kind::Header; break;
      case 'B': record.kind = VfkRecord::Kind::Definition; break;
      case 'D': record.kind = VfkRecord::Kind::Data; break;
      case 'K':
        record.kind = VfkRecord::Kind::End;
        // Noted before the fields are split, so an end record with faulty quotes still marks the
        // file as complete.
        endSeen_ = true;
        break;
      // Continues the reading loop, so an unknown kind is passed over without a message. By then
      // the line and block of the record are already overwritten.
      default: continue;
    }
    const std::string_view rest =
        semi == std::string::npos ? std::string_view() : std::string_view(text_).substr(semi + 1);
    if (semi == std::string::npos) {
      record.fields.clear();
    } else if (!SplitFields(rest, codePage_, record.fields)) {
      Damaged(first, "chybné uvozovky v záznamu " + std::string(head));
      continue;
    }
    if (record.kind == VfkRecord::Kind::Header && record.block == "CODEPAGE") TakeCodePage(record);
    return true;
  }
  EndOfFile();
  return false;
}

// Keeps only the part before the first space, so "ID N30" becomes column "ID". Redefining the
// block of the current row drops that row, because its fields would no longer match the new
// columns.
void VfkBlocks::Define(const VfkRecord& record) {
  std::vector<std::string>& columns = columns_[record.block];
  columns.clear();
  for (const VfkField& f : record.fields) columns.push_back(f.value.substr(0, f.value.find(' ')));
  if (current_ == &columns) current_ = nullptr;
  lastColumns_ = nullptr;
}

const std::vector<std::string>* VfkBlocks::Columns(std::string_view block) const {
  const auto it = columns_.find(std::string(block));
  return it == columns_.end() ? nullptr : &it->second;
}

int VfkBlocks::ColumnIndex(std::string_view block, std::string_view column) const {
  const std::vector<std::string>* columns = Columns(block);
  if (!columns) return -1;
  for (size_t i = 0; i < columns->size(); ++i)
    if ((*columns)[i] == column) return static_cast<int>(i);
  return -1;
}

// Rows of one block tend to follow each other, so the last block found is remembered and the map
// is searched only when the name changes.
const std::vector<std::string>* VfkBlocks::Find(const std::string& block) {
  if (lastColumns_ && block == lastBlock_) return lastColumns_;
  const auto it = columns_.find(block);
  if (it == columns_.end()) return nullptr;
  lastBlock_ = block;
  lastColumns_ = &it->second;
  return lastColumns_;
}

// Leaves the caller's record untouched, at the cost of copying the fields. Those beyond the
// defined columns are not copied, and none are for an undefined block.
bool VfkBlocks::Take(const VfkRecord& record, const std::string& source) {
  VfkRecord copy;
  copy.block = record.block;
  copy.line = record.line;
  copy.kind = record.kind;
  copy.fields.assign(record.fields.begin(),
                     record.fields.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                 record.fields.size(), Columns(record.block) ? Columns(record.block)->size() : 0)));
  return TakeOver(copy, source);
}

// Swaps the fields instead of copying them, so the record comes back holding the strings of the
// previous row, ready for reuse by Next. Afterwards the row has exactly as many fields as the
// block has columns, which the accessors rely on. An undefined block is reported once by name, and
// the accessors then find no current row.
bool VfkBlocks::TakeOver(VfkRecord& record, const std::string& source) {
  const std::vector<std::string>* columns = Find(record.block);
  if (!columns) {
    if (!undefinedReported_[record.block] && diagnostics_)
      diagnostics_->Damaged(fmt::format("{}, řádek {}: řádky bloku {} před jeho definicí se vynechávají", source,
                                        record.line, record.block));
    undefinedReported_[record.block] = true;
    current_ = nullptr;
    return false;
  }
  current_ = columns;
  row_.swap(record.fields);
  if (row_.size() > current_->size()) {
    // The fields beyond the columns go back to the record unused.
    row_.resize(current_->size());
  } else {
    // Columns the row is short of read as empty, not as an earlier row left them.
    const size_t had = row_.size();
    row_.resize(current_->size());
    for (size_t i = had; i < row_.size(); ++i) {
      row_[i].value.clear();
      row_[i].quoted = false;
    }
  }
  line_ = record.line;
  return true;
}

const VfkField* VfkBlocks::Field(std::string_view column) const {
  if (!current_) return nullptr;
  for (size_t i = 0; i < current_->size(); ++i)
    if ((*current_)[i] == column) return &row_[i];
  return nullptr;
}

// Meant for an index obtained once from ColumnIndex, sparing the name search on each row. A -1 for
// a missing column yields no field. The index must belong to the block of the current row, since
// another block's index would silently read a different column.
const VfkField* VfkBlocks::FieldAt(int index) const {
  if (!current_ || index < 0 || static_cast<size_t>(index) >= row_.size()) return nullptr;
  return &row_[static_cast<size_t>(index)];
}

const std::string& VfkBlocks::ValueAt(int index) const {
  const VfkField* f = FieldAt(index);
  return f ? f->value : kEmpty;
}

// An unquoted field reads as empty here even if it holds characters; ValueAt returns it either
// way.
const std::string& VfkBlocks::TextAt(int index) const {
  const VfkField* f = FieldAt(index);
  return f && f->quoted ? f->value : kEmpty;
}

bool VfkBlocks::QuotedAt(int index) const {
  const VfkField* f = FieldAt(index);
  return f && f->quoted;
}

int32_t VfkBlocks::IntAt(int index) const {
  int32_t v = 0;
  return TryStrToInt(ValueAt(index), v) ? v : 0;
}

// The fast parse counts only if it uses up the whole text: "12,5" stops at the comma and goes to
// StrToFloatAny instead. The last check turns infinity and NaN, which from_chars accepts as words,
// into 0.
double VfkBlocks::NumberAt(int index) const {
  const std::string& text = ValueAt(index);
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) v = StrToFloatAny(text);
  return std::isfinite(v) ? v : 0;
}

std::string VfkBlocks::Text(std::string_view column) const {
  const VfkField* f = Field(column);
  return f && f->quoted ? f->value : std::string();
}

const std::string& VfkBlocks::Value(std::string_view column) const {
  const VfkField* f = Field(column);
  return f ? f->value : kEmpty;
}

bool VfkBlocks::Quoted(std::string_view column) const {
  const VfkField* f = Field(column);
  return f && f->quoted;
}

int32_t VfkBlocks::Int(std::string_view column) const {
  int32_t v = 0;
  return TryStrToInt(Value(column), v) ? v : 0;
}

// The field points into row_, so its distance from the start is the index NumberAt expects.
double VfkBlocks::Number(std::string_view column) const {
  const VfkField* f = Field(column);
  return f ? NumberAt(static_cast<int>(f - row_.data())) : 0;
}

}  // namespace sulka
