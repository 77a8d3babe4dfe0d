#include "exchange/serial/tabletrecords.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

#include "core/base/text.h"

namespace sulka {

namespace {

// The longest binary record taken: positions beyond it are refused, and a
// record growing past it is noise.
constexpr size_t kMaxBinaryRecord = 32;
// Reading of button lines stops at this count, so lines after it are not even parsed.
constexpr size_t kMaxButtons = 6;

std::string At(size_t line, const std::string& what) { return "řádek " + std::to_string(line) + ": " + what; }

[[noreturn]] void Fail(size_t line, const std::string& what) { throw TabletConfigError(At(line, what)); }

// The text between the line's first character (the opening apostrophe)
// and the next apostrophe; `end` gets the place after the closing one.
std::string Quoted(std::string_view line, size_t lineNo, size_t from = 0, size_t* end = nullptr) {
  if (from >= line.size() || line[from] != '\'') Fail(lineNo, "položka nezačíná apostrofem");
  // The next apostrophe closes the item; there is no escape for one inside the text, and what
  // follows it matters only to a caller that takes `end`.
  const size_t close = line.find('\'', from + 1);
  if (close == std::string_view::npos) Fail(lineNo, "chybí uzavírací apostrof");
  if (end) *end = close + 1;
  return std::string(line.substr(from + 1, close - from - 1));
}

// The first whole number of the line.
long Number(std::string_view line, size_t lineNo) {
  // Any text before the number is passed over, but a sign stops the search: "speed 9600" gives
  // 9600, while "a-b 5" fails because no digit follows the minus.
  size_t i = 0;
  while (i < line.size() && !std::isdigit(static_cast<unsigned char>(line[i])) && line[i] != '-' && line[i] != '+')
    ++i;
  size_t j = i;
  if (j < line.size() && (line[j] == '-' || line[j] == '+')) ++j;
  const size_t digits = j;
  while (j < line.size() && std::isdigit(static_cast<unsigned char>(line[j]))) ++j;
  if (j == digits) Fail(lineNo, "chybí číslo");
  // Nine digits stay below 1000000000, which fits even a 32-bit long, so std::stol cannot throw a
  // range error here. Leading zeros count as digits too.
  if (j - digits > 9) Fail(lineNo, "číslo je příliš velké");
  long v = std::stol(std::string(line.substr(digits, j - digits)));
  return i < line.size() && line[i] == '-' ? -v : v;
}

// `width` digits at `from`; 0 when they are missing or not a number.
int Digits(std::string_view line, size_t from, size_t width) {
  if (from + width > line.size()) return 0;
  int v = 0;
  for (size_t k = from; k < from + width; ++k) {
    const char c = line[k];
    if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    v = v * 10 + (c - '0');
  }
  return v;
}

// Three digits can give up to 999, so the value is checked before it is narrowed to a byte.
uint8_t Mask(int v, const char* what) {
  if (v > 255) throw TabletConfigError(std::string("maska ") + what + " je větší než 255");
  return static_cast<uint8_t>(v);
}

// The run of a letter (either case) in the template, as [from, to).
bool Run(const std::string& t, char letter, size_t& from, size_t& to) {
  // `letter` has to be upper case, because only the template's character is converted.
  auto is = [&](char c) { return std::toupper(static_cast<unsigned char>(c)) == letter; };
  const auto it = std::find_if(t.begin(), t.end(), is);
  if (it == t.end()) return false;
  from = static_cast<size_t>(it - t.begin());
  // Only the first run counts. 'XXXXX,YYYYY,B' gives X [0, 5), Y [6, 11) and B [12, 13).
  to = from;
  while (to < t.size() && is(t[to])) ++to;
  return true;
}

bool ParseReal(std::string_view s, double& out) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  // std::from_chars takes a minus but no leading plus, so the plus is removed first.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  // The whole field must be used up, so "12a4" is refused; std::from_chars also reads "inf" and
  // "nan", which the last test keeps out.
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

// A button field that is blank or no number counts as button 0 and does not void the record,
// unlike a bad coordinate.
int32_t ParseButton(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  int32_t v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() ? v : 0;
}

}  // namespace

std::string DecodeControlString(std::string_view raw) {
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '!') {
      out.push_back('\x1b');
    } else if (c == '\\') {
      out.push_back('\r');
    } else if (c == '#') {
      // Three digits, or the whole string is void.
      if (i + 3 >= raw.size()) return {};
      for (size_t k = i + 1; k <= i + 3; ++k)
        if (!std::isdigit(static_cast<unsigned char>(raw[k]))) return {};
      const int v = (raw[i + 1] - '0') * 100 + (raw[i + 2] - '0') * 10 + (raw[i + 3] - '0');
      if (v > 255) throw TabletConfigError("kód #" + std::string(raw.substr(i + 1, 3)) + " je větší než 255");
      out.push_back(static_cast<char>(v));
      // With the loop's own step this passes all four characters: "#027" adds the single byte 27.
      i += 3;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Reads by position: every section has a fixed width, and a missing digit group reads as 0. Fields
// of absent sections keep the values the config came with.
void ParseRecordFormat(std::string_view line, TabletConfig& c) {
  if (!line.empty() && line[0] == 'B') {
    c.Binary = true;
    size_t i = 0;  // the B that marks the mode opens the sync section
    // Each section where its letter stands; elsewhere one character is
    // passed over and the section takes zeros.
    auto section = [&](char letter) -> bool {
      // When the letter is found, `i` stays on it, and the caller reads its digits from there and
      // then moves past the section.
      if (i < line.size() && line[i] == letter) return true;
      ++i;
      return false;
    };
    if (section('B')) {
      c.SyncMask = Mask(Digits(line, i + 1, 3), "synchronizace");
      i += 4;
    } else {
      c.SyncMask = 0;
    }
    // Feed starts a record at a byte that shares a bit with this mask; with 0 no byte would ever
    // start one.
    if (c.SyncMask == 0) c.SyncMask = 64;
    // An absent section needs one filler character in its place: in "B064-T1028" the "-" stands
    // for P, and T is then found at index 5 with button byte 1 and mask 28.
    if (section('P')) {
      c.ProximityMask = Mask(Digits(line, i + 1, 3), "blízkosti");
      i += 4;
    }
    if (section('T')) {
      c.ButtonByte = Digits(line, i + 1, 1);
      c.ButtonMask = Mask(Digits(line, i + 2, 3), "tlačítka");
      i += 5;
    }
    if (section('S')) {
      c.XStart = Digits(line, i + 1, 1);
      c.YStart = Digits(line, i + 2, 1);
      c.BytesPerCoordinate = Digits(line, i + 3, 1);
      c.BitsPerByte = Digits(line, i + 4, 1);
      c.MostSignificantLast = i + 5 < line.size() && line[i + 5] == 'A';
      // The letter, four digits and the place of the byte-order character, which is passed over
      // whether or not it is an "A".
      i += 6;
    }
    // "F" is optional without passing a character over.
    if (i < line.size() && line[i] == 'F') {
      c.FirstByteMask = Mask(Digits(line, i + 1, 3), "prvního bajtu");
      c.LastByteMask = Mask(Digits(line, i + 4, 3), "posledního bajtu");
      i += 7;
    }
    if (i < line.size() && line[i] == 'Z') {
      c.HasSign = true;
      c.XSignByte = Digits(line, i + 1, 1);
      c.XSignMask = Mask(Digits(line, i + 2, 3), "znaménka X");
      c.YSignByte = Digits(line, i + 5, 1);
      c.YSignMask = Mask(Digits(line, i + 6, 3), "znaménka Y");
      c.SetSignNegative = i + 9 < line.size() && line[i + 9] == 'A';
      i += 10;
    }
    // The fixed steps above can carry `i` past the end of a short line, where substr would throw.
    if (i < line.size()) {
      const size_t q = line.find('\'', i);
      c.Rest = std::string(line.substr(i, q == std::string_view::npos ? std::string_view::npos : q - i));
    }
    // X start 0 means that the records carry no coordinates, so the layout is checked only
    // otherwise.
    if (c.XStart != 0) {
      if (c.YStart == 0) throw TabletConfigError("chybí první bajt souřadnice Y");
      if (c.BytesPerCoordinate < 1) throw TabletConfigError("počet bajtů souřadnice je 0");
      if (c.BitsPerByte < 1 || c.BitsPerByte > 8) throw TabletConfigError("počet bitů v bajtu musí být 1 až 8");
      if (c.BytesPerCoordinate * c.BitsPerByte > 31)
        throw TabletConfigError("souřadnice by měla víc než 31 bitů");
      // The highest byte number used: X from 2 and Y from 4 with two bytes each end at 4 + 2 - 1 =
      // 5. DecodeBinaryRecord works in an array of kMaxBinaryRecord bytes.
      const int last = std::max(c.XStart, c.YStart) + c.BytesPerCoordinate - 1;
      if (last > static_cast<int>(kMaxBinaryRecord)) throw TabletConfigError("souřadnice leží mimo záznam");
    }
    return;
  }
  c.Binary = false;
  if (line.empty() || line[0] != '\'') throw TabletConfigError("šablona záznamu nezačíná apostrofem ani písmenem B");
  const size_t close = line.find('\'', 1);
  if (close == std::string_view::npos) throw TabletConfigError("šabloně záznamu chybí uzavírací apostrof");
  c.Template = std::string(line.substr(1, close - 1));
  // A received line must have exactly this length. Template characters outside the three runs only
  // hold places and are not compared with the line.
  c.RecordLength = c.Template.size();
  if (!Run(c.Template, 'X', c.XFrom, c.XTo)) throw TabletConfigError("šabloně záznamu chybí sloupce X");
  if (!Run(c.Template, 'Y', c.YFrom, c.YTo)) throw TabletConfigError("šabloně záznamu chybí sloupce Y");
  if (!Run(c.Template, 'B', c.BFrom, c.BTo)) throw TabletConfigError("šabloně záznamu chybí sloupec tlačítka B");
  c.OneCharButton = c.BTo - c.BFrom == 1;
}

TabletConfig ParseTabletConfig(std::string_view text) {
  if (text.empty()) throw TabletConfigError("soubor je prázdný");
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view l = text.substr(start, nl - start);
    // Files with CR LF line ends are read like those with LF alone.
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    const size_t lineNo = lines.size() + 1;
    if (l.size() > kMaxTabletConfigLine)
      Fail(lineNo, "řádek je delší než " + std::to_string(kMaxTabletConfigLine) + " znaků");
    for (char ch : l)
      if (static_cast<unsigned char>(ch) < 0x20 && ch != '\t') Fail(lineNo, "soubor není textový");
    if (nl == text.size() && l.empty() && !lines.empty()) break;  // the end of the last line
    lines.push_back(l);
    if (nl == text.size()) break;
    start = nl + 1;
  }
  while (!lines.empty() && lines.back().empty() && lines.size() > 8) lines.pop_back();
  // The line named is the first one missing.
  if (lines.size() < 8) Fail(lines.size() + 1, "soubor má jen " + std::to_string(lines.size()) + " řádků z 8");
  TabletConfig c;
  c.Port = Quoted(lines[0], 1);
  if (c.Port.empty()) Fail(1, "chybí název portu");
  const long baud = Number(lines[1], 2);
  if (baud <= 0) Fail(2, "rychlost musí být kladná");
  c.BaudRate = static_cast<uint32_t>(baud);
  const std::string parity = Quoted(lines[2], 3);
  if (!parity.empty()) {
    // Only the first letter counts; anything but E or O leaves Parity at -1.
    const char p = static_cast<char>(std::toupper(static_cast<unsigned char>(parity[0])));
    if (p == 'E') c.Parity = 2;
    else if (p == 'O') c.Parity = 1;
  }
  const long bits = Number(lines[3], 4);
  if (bits < 5 || bits > 8) Fail(4, "počet datových bitů musí být 5 až 8");
  c.DataBits = static_cast<uint8_t>(bits);
  const long stop = Number(lines[4], 5);
  // One stop bit is code 0 and two are code 2; another number is no error and leaves StopBits at
  // -1.
  if (stop == 1) c.StopBits = 0;
  else if (stop == 2) c.StopBits = 2;
  try {
    c.InitString = DecodeControlString(Quoted(lines[5], 6));
  } catch (const TabletConfigError& e) {
    Fail(6, e.what());
  }
  try {
    ParseRecordFormat(lines[6], c);
  } catch (const TabletConfigError& e) {
    Fail(7, e.what());
  }
  try {
    c.ControlString = DecodeControlString(Quoted(lines[7], 8));
  } catch (const TabletConfigError& e) {
    Fail(8, e.what());
  }
  for (size_t i = 8; i < lines.size() && c.Buttons.size() < kMaxButtons; ++i) {
    const std::string_view l = lines[i];
    // An empty line ends the button list, even when more lines follow.
    if (l.empty()) break;
    size_t end = 0;
    const std::string code = Quoted(l, i + 1, 0, &end);
    size_t next = end;
    while (next < l.size() && (l[next] == ' ' || l[next] == '\t')) ++next;
    const std::string caption = Quoted(l, i + 1, next);
    c.Buttons.emplace_back(code.empty() ? '\0' : code[0], Cp1250ToUtf8(caption));
  }
  return c;
}

bool DecodeTextRecord(const TabletConfig& c, std::string_view line, TabletPoint& p) {
  // The column ends are checked against the line as well, so the substr calls below stay within
  // it.
  if (c.Binary || line.size() != c.RecordLength || c.XTo > line.size() || c.YTo > line.size() ||
      c.BTo > line.size())
    return false;
  double x = 0, y = 0;
  if (!ParseReal(line.substr(c.XFrom, c.XTo - c.XFrom), x)) return false;
  if (!ParseReal(line.substr(c.YFrom, c.YTo - c.YFrom), y)) return false;
  // The point is written only after both coordinates were read, so a refused line leaves it
  // untouched.
  p.X = x;
  p.Y = y;
  p.Button = ParseButton(line.substr(c.BFrom, c.BTo - c.BFrom));
  return true;
}

bool DecodeBinaryRecord(const TabletConfig& c, std::string_view record, TabletPoint& p) {
  // Byte numbers count from 1; `inside` must hold before this is called.
  auto byteAt = [&](int number) { return static_cast<uint8_t>(record[static_cast<size_t>(number - 1)]); };
  auto inside = [&](int number) { return number >= 1 && static_cast<size_t>(number) <= record.size(); };
  int32_t button = 0;
  if (c.ButtonByte != 0) {
    if (!inside(c.ButtonByte)) return false;
    if (c.ButtonMask != 0) {
      uint32_t v = byteAt(c.ButtonByte) & c.ButtonMask;
      uint32_t m = c.ButtonMask;
      // Moves the button bits down to bit 0. Mask 28 on byte 84 leaves 20, and two shifts make it
      // button 5. The loop ends because the mask is not 0.
      while ((m & 1u) == 0) {
        m >>= 1;
        v >>= 1;
      }
      button = static_cast<int32_t>(v);
    }
  }
  p.Button = button;
  if (c.XStart == 0) {
    p.X = p.Y = 0;
    return true;
  }
  const int n = c.BytesPerCoordinate;
  if (n < 1 || !inside(c.XStart) || !inside(c.XStart + n - 1) || !inside(c.YStart) || !inside(c.YStart + n - 1))
    return false;
  auto negative = [&](int signByte, uint8_t mask) {
    if (!c.HasSign || signByte == 0 || !inside(signByte)) return false;
    const bool set = (byteAt(signByte) & mask) != 0;
    // With SetSignNegative a set bit means minus; without it a clear bit does.
    return set == c.SetSignNegative;
  };
  // Signs are taken from the record itself; the masks below change only the copy, so they cannot
  // clear a sign bit.
  const bool xNeg = negative(c.XSignByte, c.XSignMask);
  const bool yNeg = negative(c.YSignByte, c.YSignMask);
  uint8_t bytes[kMaxBinaryRecord] = {};
  const size_t len = std::min(record.size(), kMaxBinaryRecord);
  for (size_t i = 0; i < len; ++i) bytes[i] = static_cast<uint8_t>(record[i]);
  if (static_cast<size_t>(std::max(c.XStart, c.YStart) + n - 1) > len) return false;
  // First and last go by position in the record, whichever byte is the most significant. With one
  // byte per coordinate both masks apply to the same byte.
  if (c.FirstByteMask) {
    bytes[c.XStart - 1] &= c.FirstByteMask;
    bytes[c.YStart - 1] &= c.FirstByteMask;
  }
  if (c.LastByteMask) {
    bytes[c.XStart + n - 2] &= c.LastByteMask;
    bytes[c.YStart + n - 2] &= c.LastByteMask;
  }
  auto assemble = [&](int start) {
    uint64_t v = 0;
    for (int k = 0; k < n; ++k) {
      const int at = c.MostSignificantLast ? start + n - 1 - k : start + k;
      // With 6 bits per byte, bytes 10 and 5 give 10 * 64 + 5 = 645, or 5 * 64 + 10 = 330 when the
      // most significant comes last. Bits above BitsPerByte are not cut off here; they add into
      // the higher places.
      v = (v << c.BitsPerByte) + bytes[at - 1];
    }
    return static_cast<double>(v);
  };
  p.X = xNeg ? -assemble(c.XStart) : assemble(c.XStart);
  p.Y = yNeg ? -assemble(c.YStart) : assemble(c.YStart);
  return true;
}

// ---------------------------------------------------------------------------
// TabletDecoder

void TabletDecoder::ClearAccumulators() {
  // lastRecord_ and last_ are kept, so a record equal to the one before the clearing is still
  // taken as a repeat.
  text_.clear();
  binary_.clear();
  discarding_ = false;
}

void TabletDecoder::SkipDropped(std::string_view dropped) {
  // Comes first because it also resets discarding_, which may be set again below.
  ClearAccumulators();
  if (dropped.empty()) return;
  // A binary record starts at its sync byte, which resynchronises by itself.
  // A text line cut by the drop is skipped to its end; dropped bytes that
  // ended a line leave the next one whole.
  const char last = dropped.back();
  if (!config_.Binary && last != '\r' && last != '\n') discarding_ = true;
}

// Four records' length, but at least 64: a template of 13 columns gives 64, one of 20 gives 80.
size_t TabletDecoder::TextLimit() const { return std::max<size_t>(config_.RecordLength * 4, 64); }

void TabletDecoder::Feed(std::string_view bytes, const Sink& sink) {
  if (config_.Binary) {
    for (const char ch : bytes) {
      const auto b = static_cast<uint8_t>(ch);
      if (b & config_.SyncMask) {
        // Only the next sync byte shows that a record is complete, so the latest one waits in
        // binary_ until more bytes come.
        if (!binary_.empty()) BinaryRecord(sink);
        binary_.assign(1, ch);
      } else if (!binary_.empty()) {
        binary_.push_back(ch);
        // No record is that long: wait for the next sync byte.
        if (binary_.size() > kMaxBinaryRecord) binary_.clear();
      }
    }
    return;
  }
  for (const char ch : bytes) {
    if (ch == '\r' || ch == '\n') {
      // A line ends wherever its end falls, also first in a block.
      if (discarding_) {
        discarding_ = false;
        text_.clear();
      } else if (!text_.empty()) {
        // In a CR LF pair the CR ends the record and the LF finds text_ empty, so it does nothing.
        TextRecord(sink);
      }
      continue;
    }
    if (discarding_) continue;
    text_.push_back(ch);
    if (text_.size() > TextLimit()) {
      text_.clear();
      discarding_ = true;
    }
  }
}

void TabletDecoder::TextRecord(const Sink& sink) {
  std::string line;
  line.swap(text_);
  // A line of the wrong length is dropped without becoming lastRecord_.
  if (line.size() != config_.RecordLength || line == lastRecord_) return;
  TabletPoint p;
  const bool ok = DecodeTextRecord(config_, line, p);
  lastRecord_ = std::move(line);
  if (ok) Deliver(p, sink);
}

void TabletDecoder::BinaryRecord(const Sink& sink) {
  std::string record;
  record.swap(binary_);
  if (record == lastRecord_) return;
  TabletPoint p;
  const bool ok = DecodeBinaryRecord(config_, record, p);
  // Kept even when decoding failed, so a repeated bad record is not decoded again; moved only
  // after decoding, which still reads it.
  lastRecord_ = std::move(record);
  if (ok) Deliver(p, sink);
}

void TabletDecoder::Deliver(const TabletPoint& p, const Sink& sink) {
  const bool changed = p.Button != last_.Button;
  const double tol = tolerance_;
  // Measured from the last point passed on, so slow drift adds up: with tolerance 5 after X 100,
  // 103 and 105 are held back and 106 is delivered.
  if (std::fabs(p.X - last_.X) > tol || std::fabs(p.Y - last_.Y) > tol || changed) {
    last_ = p;
    if (sink) sink(p, changed);
  }
}

}  // namespace sulka
