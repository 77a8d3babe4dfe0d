/*
 * Reads stroke fonts into checked tables, hands out the strokes and widths of single characters,
 * and writes the same layout back to bytes. The cache loads a font on its first request and
 * answers later requests from memory. Loading walks each character to its end pair, and the
 * getters rely on that, testing only whether the code lies in the font.
 */
#include "render/drawing/symbolfont.h"

#include <fmt/format.h>

#include "core/base/fileio.h"
#include "core/base/paths.h"
#include "platform/ui.h"

namespace sulka {
namespace {

// Sign-extends the low seven bits, so the range is -64 to 63: 0x3F gives 63, 0x40 gives -64 and
// 0x7F gives -1.
int Seven(uint8_t b) {
  int v = b & 0x7F;
  return (v & 0x40) ? v - 128 : v;
}

// Low byte first. The caller must make sure that at + 1 is inside the data.
uint16_t Word(const std::string& d, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(d[at]) | (static_cast<uint8_t>(d[at + 1]) << 8));
}

}  // namespace

// Answers false so that a failed check can return it directly. With loaded_ false, HasChar refuses
// every code, whatever the count and first code still hold.
bool TSymbolFontData::Fail(std::string why) {
  loaded_ = false;
  problem_ = std::move(why);
  data_.clear();
  return false;
}

bool TSymbolFontData::LoadFile(const std::string& path) {
  std::string bytes;
  if (!ReadFileBytes(ResolvePath(path), bytes)) return Fail("cannot be opened");
  return LoadBytes(std::move(bytes));
}

bool TSymbolFontData::LoadBytes(std::string bytes) {
  loaded_ = false;
  problem_.clear();
  if (bytes.size() < 4) return Fail("too short");
  uint32_t mark = 0;
  for (int i = 3; i >= 0; --i) mark = (mark << 8) | static_cast<uint8_t>(bytes[static_cast<size_t>(i)]);
  if (mark != kMark) return Fail("not a symbol font");
  // Guarantees the 16 header bytes, so the fixed reads below stay inside the data.
  if (bytes.size() < kPrefix + 16) return Fail("too short");
  data_ = bytes.substr(kPrefix);
  count_ = static_cast<uint8_t>(data_[1]);
  first_ = static_cast<uint8_t>(data_[4]);
  strokeBase_ = Word(data_, 5);
  capHeight_ = static_cast<uint8_t>(data_[8]);
  // Two offset bytes and one width byte per character follow the header. This check must come
  // before the loop, which reads the offset table.
  const size_t tables = 16 + 3 * static_cast<size_t>(count_);
  if (tables > data_.size()) return Fail("tables past the end");
  if (strokeBase_ > data_.size()) return Fail("stroke data past the end");
  for (int i = 0; i < count_; ++i) {
    size_t at = strokeBase_ + Word(data_, 16 + 2 * static_cast<size_t>(i));
    // Every character must reach its end pair inside the file.
    for (;; at += 2) {
      if (at + 1 >= data_.size()) return Fail(fmt::format("character {} runs past the end", first_ + i));
      // A draw to the origin is stored as 0, 0x80 and so does not end the character.
      if (data_[at] == 0 && data_[at + 1] == 0) break;
    }
  }
  loaded_ = true;
  return true;
}

// Does no range check; the code must have passed HasChar.
size_t TSymbolFontData::StrokeStart(int code) const {
  return strokeBase_ + Word(data_, 16 + 2 * static_cast<size_t>(code - first_));
}

int TSymbolFontData::Advance(int code) const {
  if (!HasChar(code)) return 0;
  // With 3 characters from code 65, the width of 66 is at 16 + 6 + 1 = 23.
  return static_cast<uint8_t>(data_[16 + 2 * static_cast<size_t>(count_) + static_cast<size_t>(code - first_)]);
}

std::vector<TFontStroke> TSymbolFontData::Strokes(int code) const {
  std::vector<TFontStroke> out;
  if (!HasChar(code)) return out;
  for (size_t at = StrokeStart(code); at + 1 < data_.size(); at += 2) {
    uint8_t a = static_cast<uint8_t>(data_[at]), b = static_cast<uint8_t>(data_[at + 1]);
    if (a == 0 && b == 0) break;
    out.push_back({static_cast<int8_t>(Seven(a)), static_cast<int8_t>(Seven(b)), (b & 0x80) != 0});
  }
  return out;
}

const TSymbolFontData* TSymbolFontCache::Get(const std::string& path) {
  auto it = fonts_.find(path);
  if (it == fonts_.end()) {
    // The entry goes in before loading and stays after a failure, so a bad file is neither read
    // nor reported again.
    it = fonts_.emplace(path, TSymbolFontData()).first;
    if (!it->second.LoadFile(path)) {
      if (it->second.Problem() == "cannot be opened")
        Report("Nelze otevřít soubor vektorového fontu: " + path);
      else
        Report(fmt::format("Chyba v načtení vektorového fontu {} ({})", path, it->second.Problem()));
    }
  }
  return it->second.Loaded() ? &it->second : nullptr;
}

std::string BuildSymbolFontFile(int first, int capHeight, const std::vector<std::vector<TFontStroke>>& chars,
                                const std::vector<uint8_t>& advances) {
  std::string head(TSymbolFontData::kPrefix, '\0');
  head[0] = 0x50;
  head[1] = 0x4B;
  head[2] = 0x08;
  head[3] = 0x08;
  const size_t n = chars.size();
  std::string strokes;
  std::vector<uint16_t> offsets;
  for (const auto& c : chars) {
    // Offsets count from the start of the stroke data, as LoadBytes adds strokeBase_ to them.
    offsets.push_back(static_cast<uint16_t>(strokes.size()));
    for (const TFontStroke& s : c) {
      strokes += static_cast<char>(static_cast<uint8_t>(s.X) & 0x7F);
      strokes += static_cast<char>((static_cast<uint8_t>(s.Y) & 0x7F) | (s.Draw ? 0x80 : 0));
    }
    strokes += std::string(2, '\0');
  }
  std::string data(16, '\0');
  data[1] = static_cast<char>(n);
  data[4] = static_cast<char>(first);
  // For two characters the strokes start at 16 + 4 + 2 = 22.
  const size_t base = 16 + 3 * n;
  data[5] = static_cast<char>(base & 0xFF);
  data[6] = static_cast<char>(base >> 8);
  data[8] = static_cast<char>(capHeight);
  for (uint16_t o : offsets) {
    data += static_cast<char>(o & 0xFF);
    data += static_cast<char>(o >> 8);
  }
  // Characters without a given advance get width 0, which keeps the table at n bytes.
  for (size_t i = 0; i < n; ++i) data += static_cast<char>(i < advances.size() ? advances[i] : 0);
  return head + data + strokes;
}

}  // namespace sulka
