/*
 * Loads a whole parameter file at construction and hands it out line by line. ReadItem classifies
 * the next line and keeps its value in data_, which ReadFloat, ReadInteger and ReadBoolean then
 * convert on request, so they must be called before the next value line is read.
 */
#include "render/drawing/paramreader.h"

#include "core/base/fileio.h"
#include "core/base/linereader.h"
#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/base/text.h"

namespace sulka {
namespace {

std::string Trim(std::string_view s) {
  // The unsigned casts keep UTF-8 bytes from 0x80 up from counting as blanks where char is signed.
  size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
  return std::string(s.substr(a, b - a));
}

}  // namespace

TCteniParametru::TCteniParametru(const std::string& fileName) {
  std::string bytes;
  if (fileName.empty() || !ReadFileBytes(ResolvePath(fileName), bytes) || bytes.empty()) return;
  lines_ = SplitLines(Cp1250ToUtf8(bytes));
  ok_ = !lines_.empty();
}

void TCteniParametru::Rewind() {
  next_ = 0;
  lineNo_ = 0;
  error_ = false;
}

bool TCteniParametru::ReadItem(TParamItem& item) {
  item = TParamItem();
  if (next_ >= lines_.size()) {
    item.AtEnd = true;
    return false;
  }
  ++lineNo_;
  const std::string line = Trim(lines_[next_++]);
  // The last line still returns true with AtEnd set; only the call after it returns false.
  item.AtEnd = next_ >= lines_.size();
  // Blank and comment lines come back as items with neither flag set, so callers must check the
  // flags.
  if (line.empty() || line[0] == ';') return true;
  if (line[0] == '[') {
    item.IsSection = true;
    size_t close = line.find(']', 1);
    std::string text = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    size_t nested = text.find('[');
    // A name may hold one bracketed part: "[A [B] C]" is first cut to "A [B", then gets "]" and "
    // C" back.
    if (nested != std::string::npos && close != std::string::npos) {
      size_t close2 = line.find(']', close + 1);
      text.push_back(']');
      text.append(line, close + 1, close2 == std::string::npos ? std::string::npos : close2 - close - 1);
    }
    item.Text = Trim(UpperCase(text));
    return true;
  }
  // Only the first '=' splits, so "A=B=C" has the value "B=C". A line without one is all key and
  // leaves data_ as it was.
  size_t eq = line.find('=');
  item.Key = Trim(UpperCase(line.substr(0, eq)));
  if (eq != std::string::npos) {
    item.IsValue = true;
    item.Text = Trim(Utf8Substr(std::string_view(line).substr(eq + 1), 0, 250));
    data_ = item.Text;
  }
  return true;
}

double TCteniParametru::ReadFloat() {
  TCtiRadekClass r(data_);
  double v = r.ReadDouble();
  // Reaching the end counts as a failed conversion. The flag stays set until ClearError or Rewind,
  // so several reads can share one check.
  if (r.IsEnd()) error_ = true;
  return r.IsEnd() ? 0.0 : v;
}

int32_t TCteniParametru::ReadInteger() {
  TCtiRadekClass r(data_);
  int32_t v = r.ReadInteger();
  if (r.IsEnd()) error_ = true;
  return r.IsEnd() ? 0 : v;
}

bool TCteniParametru::ReadBoolean() {
  TCtiRadekClass r(data_);
  return r.ReadBoolean();
}

}  // namespace sulka
