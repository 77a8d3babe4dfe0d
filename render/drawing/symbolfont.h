#pragma once
// Symbol fonts: stroke-font files whose characters are map symbols. The
// file is checked whole when it is loaded, so that drawing never reads
// outside it: the mark, the header, the offset and width tables and every
// character's strokes up to their end pair.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sulka {

struct TFontStroke {
  int8_t X = 0;
  int8_t Y = 0;
  bool Draw = false;  // a line to the point, else a move
};

class TSymbolFontData {
 public:
  static constexpr uint32_t kMark = 0x08084B50;
  static constexpr size_t kPrefix = 128;

  // Checks the file; on failure Loaded() is false and Problem() says why.
  bool LoadFile(const std::string& path);
  // The same from the file's bytes.
  bool LoadBytes(std::string bytes);

  bool Loaded() const { return loaded_; }
  const std::string& Problem() const { return problem_; }
  int First() const { return first_; }
  int Count() const { return count_; }
  int CapHeight() const { return capHeight_; }
  bool HasChar(int code) const { return loaded_ && code >= first_ && code < first_ + count_; }
  int Advance(int code) const;
  // The strokes of a character, without the end pair; empty for a
  // character outside the font.
  std::vector<TFontStroke> Strokes(int code) const;

 private:
  bool Fail(std::string why);
  size_t StrokeStart(int code) const;

  std::string data_;  // the bytes after the prefix
  bool loaded_ = false;
  std::string problem_;
  int first_ = 0;
  int count_ = 0;
  int capHeight_ = 0;
  size_t strokeBase_ = 0;
};

// The symbol fonts of one library, each read once; a font that cannot be
// used is reported once.
class TSymbolFontCache {
 public:
  // Nil for a font that cannot be opened or is damaged.
  const TSymbolFontData* Get(const std::string& path);
  size_t FilesRead() const { return fonts_.size(); }

 private:
  std::map<std::string, TSymbolFontData> fonts_;
};

// The bytes of a symbol-font file: the mark, the prefix, the header and
// tables, and the strokes. Each character is a list of strokes; an empty
// list is a character without strokes.
std::string BuildSymbolFontFile(int first, int capHeight, const std::vector<std::vector<TFontStroke>>& chars,
                                const std::vector<uint8_t>& advances);

}  // namespace sulka
