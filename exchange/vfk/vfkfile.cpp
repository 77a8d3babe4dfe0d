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
const std::string kEmpty;
}  // namespace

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
        return any;
      }
    }
    any = true;
    const char* from = buffer_.get() + bufferAt_;
    const size_t left = bufferUsed_ - bufferAt_;
    const auto* end = static_cast<const char*>(std::memchr(from, '\n', left));
    const size_t take = end ? static_cast<size_t>(end - from) : left;
    const size_t room = kMaxRecordBytes + 1 > line.size() ? kMaxRecordBytes + 1 - line.size() : 0;
    if (take > room) tooLong = true;
    line.append(from, std::min(take, room));
    bufferAt_ += take + (end ? 1 : 0);
    position_ += take + (end ? 1 : 0);
    if (end) {
      ++lineNumber_;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
  }
}

void VfkFile::Damaged(int64_t line, const std::string& what) {
  if (diagnostics_) diagnostics_->Damaged(fmt::format("{}, řádek {}: {}", path_, line, what));
}

bool VfkFile::SplitFields(std::string_view text, CodePage page, std::vector<VfkField>& fields) {
  fields.clear();
  size_t at = 0;
  std::string bytes;
  for (;;) {
    VfkField field;
    bytes.clear();
    if (at < text.size() && text[at] == '"') {
      field.quoted = true;
      ++at;
      for (;;) {
        if (at >= text.size()) return false;  // no closing quote
        if (text[at] == '"') {
          if (at + 1 < text.size() && text[at + 1] == '"') {
            bytes.push_back('"');
            at += 2;
            continue;
          }
          ++at;
          break;
        }
        bytes.push_back(text[at++]);
      }
      if (at < text.size() && text[at] != ';') return false;  // text after the closing quote
    } else {
      const size_t semi = text.find(';', at);
      const size_t end = semi == std::string_view::npos ? text.size() : semi;
      bytes.assign(text.substr(at, end - at));
      at = end;
    }
    field.value = IsAsciiText(bytes) ? bytes : CodePageToUtf8(bytes, page);
    fields.push_back(std::move(field));
    if (at >= text.size()) return true;
    ++at;  // the ";"
  }
}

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

bool VfkFile::Next(VfkRecord& record) {
  std::string line;
  bool tooLong = false;
  while (ReadLine(line, tooLong)) {
    const int64_t first = lineNumber_;
    text_ = std::move(line);
    line = std::string();
    // Continuation lines; a record that will not end is cut at the limit
    // and its remaining lines are passed over with it.
    bool cut = tooLong;
    while (!text_.empty() && text_.back() == kGoesOn) {
      text_.pop_back();
      if (!ReadLine(line, tooLong)) break;
      if (text_.size() + line.size() > kMaxRecordBytes || tooLong) {
        cut = true;
        text_.clear();
        text_.push_back(kGoesOn);  // keep reading its continuation
        continue;
      }
      text_ += line;
    }
    if (cut || text_.size() > kMaxRecordBytes) {
      Damaged(first, fmt::format("záznam delší než {} bajtů", kMaxRecordBytes));
      continue;
    }
    if (text_.size() < 2 || text_[0] != '&') continue;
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
      case 'K': record.kind = VfkRecord::Kind::End; break;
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
  return false;
}

void VfkBlocks::Define(const VfkRecord& record) {
  std::vector<std::string>& columns = columns_[record.block];
  columns.clear();
  for (const VfkField& f : record.fields) columns.push_back(f.value.substr(0, f.value.find(' ')));
  if (current_ == &columns) current_ = nullptr;
}

const std::vector<std::string>* VfkBlocks::Columns(std::string_view block) const {
  const auto it = columns_.find(std::string(block));
  return it == columns_.end() ? nullptr : &it->second;
}

bool VfkBlocks::Take(const VfkRecord& record, const std::string& source) {
  const auto it = columns_.find(record.block);
  if (it == columns_.end()) {
    if (!undefinedReported_[record.block] && diagnostics_)
      diagnostics_->Damaged(fmt::format("{}, řádek {}: řádky bloku {} před jeho definicí se vynechávají", source,
                                        record.line, record.block));
    undefinedReported_[record.block] = true;
    current_ = nullptr;
    return false;
  }
  current_ = &it->second;
  row_.assign(record.fields.begin(),
              record.fields.begin() + static_cast<std::ptrdiff_t>(std::min(record.fields.size(), current_->size())));
  row_.resize(current_->size());
  line_ = record.line;
  return true;
}

const VfkField* VfkBlocks::Field(std::string_view column) const {
  if (!current_) return nullptr;
  for (size_t i = 0; i < current_->size(); ++i)
    if ((*current_)[i] == column) return &row_[i];
  return nullptr;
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

double VfkBlocks::Number(std::string_view column) const {
  const std::string& text = Value(column);
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) v = StrToFloatAny(text);
  return std::isfinite(v) ? v : 0;
}

}  // namespace sulka
