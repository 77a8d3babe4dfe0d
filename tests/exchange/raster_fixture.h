/*
 * Builds each image in memory as one string of little-endian fields, then writes it out in a
 * single step. Both image writers take w * h pixels, top row first, and find a pixel at y * w + x.
 * The scratch folder supplies the paths and deletes whatever was written there when it goes out of
 * scope.
 */
#pragma once
// Tiny raster files written byte by byte, so the readers are tested against
// files they did not write: uncompressed TIFF (colour and two-colour),
// 24-bit BMP, and world files. Colours are given as R | G << 8 | B << 16.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace sulka::testing {

inline void Put16(std::string& s, uint16_t v) {
  s.push_back(char(v & 0xFF));
  s.push_back(char(v >> 8));
}
inline void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
}

// Little-endian, rowsPerStrip rows a strip (0: one strip). pixels: colours
// (rgb) or 0/1 ink (two-colour), row by row from the top.
inline void WriteTiff(const std::string& path, int32_t w, int32_t h, const std::vector<uint32_t>& pixels,
                      bool twoColour = false, int32_t rowsPerStrip = 0) {
  if (rowsPerStrip <= 0) rowsPerStrip = h;
  std::vector<std::string> strips;
  for (int32_t y = 0; y < h; ++y) {
    // The last strip may be shorter: 5 rows at 2 a strip give strips of 2, 2 and 1.
    if (y % rowsPerStrip == 0) strips.emplace_back();
    std::string& data = strips.back();
    if (twoColour) {
      // Eight pixels a byte, the leftmost in the highest bit, each row starting on a new byte.
      // With w = 10 a row takes 2 bytes, and x = 9 sets 0x40 in the second.
      std::string row(size_t((w + 7) / 8), '\0');
      for (int32_t x = 0; x < w; ++x)
        if (pixels[size_t(y * w + x)]) row[size_t(x / 8)] = char(uint8_t(row[size_t(x / 8)]) | (0x80 >> (x % 8)));
      data += row;
    } else {
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t c = pixels[size_t(y * w + x)];
        data.push_back(char(c & 0xFF));
        data.push_back(char((c >> 8) & 0xFF));
        data.push_back(char((c >> 16) & 0xFF));
      }
    }
  }
  const uint32_t n = uint32_t(strips.size());
  const uint16_t entries = 10;
  const uint32_t ifd = 8;
  // These offsets must match the order of writing below. The directory ends at 8 + 2 + 120 + 4 =
  // 134, where the sample sizes start; the strip offsets follow at 142. With two strips the counts
  // are at 150 and the pixels at 158.
  const uint32_t bits = ifd + 2 + entries * 12 + 4;  // bits per sample of RGB
  const uint32_t offsetsAt = bits + 8, countsAt = offsetsAt + 4 * n;
  uint32_t at = countsAt + 4 * n;
  std::vector<uint32_t> offsets, counts;
  for (const std::string& d : strips) {
    offsets.push_back(at);
    counts.push_back(uint32_t(d.size()));
    at += uint32_t(d.size());
  }
  std::string s = "II";
  Put16(s, 42);
  Put32(s, ifd);
  Put16(s, entries);
  auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    Put16(s, tag);
    Put16(s, type);
    Put32(s, count);
    // A single 16-bit value sits in the first half of the four-byte field. Other entries pass
    // either a 32-bit value or the file offset of their array.
    if (type == 3 && count == 1) {
      Put16(s, uint16_t(value));
      Put16(s, 0);
    } else {
      Put32(s, value);
    }
  };
  entry(256, 4, 1, uint32_t(w));
  entry(257, 4, 1, uint32_t(h));
  if (twoColour) entry(258, 3, 1, 1);
  else entry(258, 3, 3, bits);
  entry(259, 3, 1, 1);
  entry(262, 3, 1, twoColour ? 0 : 2);  // white is zero / RGB
  entry(273, 4, n, n == 1 ? offsets[0] : offsetsAt);
  entry(277, 3, 1, twoColour ? 1 : 3);
  entry(278, 4, 1, uint32_t(rowsPerStrip));
  entry(279, 4, n, n == 1 ? counts[0] : countsAt);
  entry(284, 3, 1, 1);
  Put32(s, 0);
  // Written for two-colour files too, since offsetsAt counts these 8 bytes in either case.
  for (int i = 0; i < 3; ++i) Put16(s, 8);
  Put16(s, 0);
  for (uint32_t o : offsets) Put32(s, o);
  for (uint32_t c : counts) Put32(s, c);
  for (const std::string& d : strips) s += d;
  std::ofstream(path, std::ios::binary) << s;
}

inline void WriteBmp(const std::string& path, int32_t w, int32_t h, const std::vector<uint32_t>& pixels) {
  // Rows are padded to a multiple of four bytes: w = 3 needs 9 and takes 12.
  const uint32_t stride = uint32_t((w * 3 + 3) / 4 * 4);
  std::string s = "BM";
  Put32(s, 54 + stride * uint32_t(h));
  Put32(s, 0);
  Put32(s, 54);
  Put32(s, 40);
  Put32(s, uint32_t(w));
  Put32(s, uint32_t(h));
  Put16(s, 1);
  Put16(s, 24);
  for (int i = 0; i < 6; ++i) Put32(s, 0);
  // A positive height in the header means the bottom row is stored first.
  for (int32_t y = h - 1; y >= 0; --y) {
    std::string row;
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t c = pixels[size_t(y * w + x)];
      row.push_back(char((c >> 16) & 0xFF));
      row.push_back(char((c >> 8) & 0xFF));
      row.push_back(char(c & 0xFF));
    }
    row.resize(stride, '\0');
    s += row;
  }
  std::ofstream(path, std::ios::binary) << s;
}

// A folder of this process for one test's files, removed at the end.
struct ScratchFolder {
  explicit ScratchFolder(const std::string& tag)
      : root(std::filesystem::temp_directory_path() / ("sulka-" + tag + "-" + std::to_string(::getpid()))) {
    // Clears leftovers of an earlier process with the same id. A second folder with the same tag
    // in this process would empty the first.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  // A copy's destructor would delete the folder while the other object still uses it.
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::string P(const std::string& name) const { return (root / name).string(); }
  std::filesystem::path root;
};

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace sulka::testing
