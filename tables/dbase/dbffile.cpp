#include "tables/dbase/dbffile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "core/base/exceptions.h"
#include "core/base/fileio.h"
#include "core/base/text.h"
#include "tables/store.h"
#include "tables/value.h"

namespace sulka {

namespace {

constexpr uint8_t kLanguage1250 = 0xC8;  // Eastern European Windows

// Byte 29 of the header, the language driver, names the code page of the
// texts for readers without a .cpg: 1250 and the two DOS pages have one.
// ISO 8859-2 and UTF-8 have none, and 0 names no code page at all, which
// leaves the .cpg beside the table to name it instead of a wrong one.
uint8_t LanguageByte(const DbfTextEncoding& e) {
  if (e.Utf8) return 0;
  switch (e.Page) {
    case CodePage::Win1250: return kLanguage1250;
    case CodePage::Cp852: return 0x64;      // Eastern European MS-DOS
    case CodePage::Kamenicky: return 0x68;  // Kamenický (Czech) MS-DOS
    default: return 0;
  }
}

uint32_t Get32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}
uint16_t Get16(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }
void Put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (8 * i));
}
void Put16(std::string& b, size_t at, uint16_t v) {
  b[at] = char(v);
  b[at + 1] = char(v >> 8);
}

std::string_view TrimDbfBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\0')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

std::string DecodeName(std::string_view stored, const DbfTextEncoding& e) {
  return e.Utf8 ? std::string(stored) : CodePageToUtf8(stored, e.Page);
}
std::string EncodeName(std::string_view name, const DbfTextEncoding& e) {
  return e.Utf8 ? std::string(name) : Utf8ToCodePage(name, e.Page);
}

bool ParseDouble(std::string_view s, double& v) {
  s = TrimDbfBlanks(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  std::string t(s);
  for (char& c : t)
    if (c == ',') c = '.';
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  return ec == std::errc() && p == t.data() + t.size() && std::isfinite(v);
}

// The two layouts. dBASE III/IV: a 32-byte table header, then 32-byte
// descriptors with the name in the first 11 bytes. Level 7: a 68-byte table
// header (the language driver's name after the first 32 bytes), then
// 48-byte descriptors with the name in the first 32. Both end the
// descriptors with a carriage return.
struct Layout {
  size_t TableHeader, Descriptor, NameBytes, TypeAt, WidthAt, DecimalsAt;
};
constexpr Layout kLayout3{32, 32, 11, 11, 16, 17};
constexpr Layout kLayout7{68, 48, 32, 32, 33, 34};
constexpr size_t kMaxShortName = 10;
constexpr size_t kMaxLongName = 31;  // the 32nd byte ends the name
// The engine's language driver for Windows code page 1250 (there is none of
// dBASE's own for it); byte 29 names the same code page for readers that
// look only at the byte.
constexpr char kLanguageDriver1250[] = "anczech";

// The version byte's low three bits give the level: 3 for dBASE III and IV,
// 4 for level 7 (the high bit marks a memo file).
bool IsLevel7(const std::string& bytes) { return !bytes.empty() && (uint8_t(bytes[0]) & 0x07) == 4; }

std::vector<DbfField> DecodeFields(const std::string& bytes, size_t headerLength, const Layout& l) {
  std::vector<DbfField> fields;
  for (size_t at = l.TableHeader; at + l.Descriptor <= headerLength && at + l.Descriptor <= bytes.size();
       at += l.Descriptor) {
    if (bytes[at] == '\x0D') break;
    DbfField f;
    for (size_t i = 0; i < l.NameBytes && bytes[at + i] != '\0'; ++i) f.Name += bytes[at + i];
    f.Type = bytes[at + l.TypeAt];
    f.Width = uint8_t(bytes[at + l.WidthAt]);
    f.Decimals = uint8_t(bytes[at + l.DecimalsAt]);
    fields.push_back(std::move(f));
  }
  return fields;
}

// The binary number fields of level 7: I (a 32-bit integer), + (the same,
// numbered by the table), O (a double) and @ (a time stamp). They are kept
// big-endian and turned so that their bytes sort as their values do: an
// integer with its sign bit flipped, a double with its sign bit flipped
// when positive and every bit flipped when negative; the time stamp is a
// plain big-endian double of milliseconds counted from 1 January of year 1
// as day 1 (the engine's day numbers, TableDate::ToSerial). A field of zero bytes has no value.
bool IsBinaryType(char type) { return type == 'I' || type == '+' || type == 'O' || type == '@'; }
size_t BinaryWidth(char type) { return type == 'I' || type == '+' ? 4 : 8; }

uint64_t GetBig(std::string_view b) {
  uint64_t v = 0;
  for (char c : b) v = v << 8 | uint8_t(c);
  return v;
}
std::string PutBig(uint64_t v, size_t width) {
  std::string b(width, '\0');
  for (size_t i = width; i-- > 0; v >>= 8) b[i] = char(v & 0xFF);
  return b;
}

constexpr uint64_t kSign64 = uint64_t(1) << 63;
constexpr double kStampMsPerDay = 86400000.0;

// "2026-12-16 08:05:00", with ".250" when the stamp has milliseconds.
std::string TimeStampText(double ms) {
  if (!std::isfinite(ms) || ms < kStampMsPerDay || ms >= 3652060.0 * kStampMsPerDay) return {};
  const int64_t whole = int64_t(std::llround(ms));
  const int64_t day = whole / int64_t(kStampMsPerDay);
  int64_t rest = whole % int64_t(kStampMsPerDay);
  const TableDate d = TableDate::FromSerial(int32_t(day));
  const int64_t msPart = rest % 1000;
  rest /= 1000;
  std::string text =
      fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", d.Year, d.Month, d.Day, rest / 3600, rest / 60 % 60, rest % 60);
  if (msPart) text += fmt::format(".{:03}", msPart);
  return text;
}

// The text TimeStampText gives (the time, its seconds and milliseconds
// optional), as milliseconds; false for anything else.
bool ParseTimeStamp(std::string_view t, double& ms) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, milli = 0;
  auto number = [&](size_t at, size_t n, int& v) {
    if (at + n > t.size()) return false;
    for (size_t i = at; i < at + n; ++i)
      if (t[i] < '0' || t[i] > '9') return false;
    return std::from_chars(t.data() + at, t.data() + at + n, v).ec == std::errc();
  };
  if (!number(0, 4, y) || t.size() < 10 || t[4] != '-' || t[7] != '-' || !number(5, 2, mo) || !number(8, 2, d))
    return false;
  if (t.size() > 10) {
    if (t[10] != ' ' || t.size() < 16 || t[13] != ':' || !number(11, 2, h) || !number(14, 2, mi)) return false;
    if (t.size() > 16 && (t[16] != ':' || !number(17, 2, sec))) return false;
    if (t.size() > 19 && (t[19] != '.' || t.size() != 23 || !number(20, 3, milli))) return false;
  }
  const TableDate date{y, mo, d};
  if (y < 1 || !date.IsValid() || h > 23 || mi > 59 || sec > 59) return false;
  const double day = double(date.ToSerial());
  ms = day * kStampMsPerDay + double((int64_t(h) * 3600 + mi * 60 + sec) * 1000 + milli);
  return true;
}

std::string BinaryText(char type, std::string_view bytes) {
  if (bytes.find_first_not_of('\0') == std::string_view::npos) return {};
  const uint64_t raw = GetBig(bytes);
  if (type == 'I' || type == '+') return std::to_string(int32_t(uint32_t(raw) ^ 0x80000000u));
  uint64_t bits = raw;
  if (type == 'O') bits = (bits & kSign64) ? bits ^ kSign64 : ~bits;
  double v = 0;
  std::memcpy(&v, &bits, sizeof v);
  if (type == '@') return TimeStampText(v);
  return std::isfinite(v) ? fmt::format("{}", v) : std::string();
}

// The bytes of a binary field for the text; false for a text the field
// cannot hold.
bool BinaryCell(char type, std::string_view text, std::string& cell) {
  const size_t width = BinaryWidth(type);
  if (text.empty()) {
    cell.assign(width, '\0');
    return true;
  }
  if (type == '@') {
    double ms = 0;
    if (!ParseTimeStamp(text, ms)) return false;
    uint64_t bits = 0;
    std::memcpy(&bits, &ms, sizeof bits);
    cell = PutBig(bits, width);
    return true;
  }
  double v = 0;
  if (!ParseDouble(text, v)) return false;
  if (type == 'O') {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    cell = PutBig((bits & kSign64) ? ~bits : bits ^ kSign64, width);
    return true;
  }
  // The smallest integer would be stored as zero bytes, which is no value.
  if (v != std::trunc(v) || v <= double(INT32_MIN) || v > double(INT32_MAX)) return false;
  cell = PutBig(uint32_t(int32_t(v)) ^ 0x80000000u, width);
  return true;
}

}  // namespace

void DbfTable::SetTextEncoding(DbfTextEncoding encoding) {
  encoding_ = encoding;
  if (storedNames_.size() == fields_.size())
    for (size_t i = 0; i < fields_.size(); ++i) fields_[i].Name = DecodeName(storedNames_[i], encoding_);
}

std::string DbfTable::StoredName(size_t field) const {
  const std::string& name = fields_[field].Name;
  if (field < storedNames_.size() && storedNames_.size() == fields_.size() &&
      DecodeName(storedNames_[field], encoding_) == name)
    return storedNames_[field];
  return EncodeName(name, encoding_);
}

void DbfTable::SetFields(std::vector<DbfField> fields) {
  storedNames_.clear();
  fields_ = std::move(fields);
  offsets_.clear();
  recordLength_ = 1;
  for (const DbfField& f : fields_) {
    offsets_.push_back(recordLength_);
    recordLength_ += f.Width;
  }
  rows_.clear();
}

namespace {
// What a table's header says, checked against the file.
struct TableHead {
  uint32_t count = 0;
  size_t headerLength = 0, recordLength = 0;
  bool level7 = false;
  std::vector<DbfField> fields;     // their names in the encoding given
  std::vector<std::string> stored;  // the names' bytes
};

// The message for a table the file system does not give as a plain file.
std::string UnreadableTable(const std::string& path) {
  std::error_code ec;
  const auto type = std::filesystem::status(path, ec).type();
  if (type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::regular)
    return "Tabulka " + path + " je poškozená: není to obyčejný soubor";
  return "Tabulku " + path + " nelze číst";
}

// Checks the header in the first bytes of a file of `size` bytes (they hold
// the whole header whenever the file does) and that the rows it counts are
// there; false with the message naming the table and where it is damaged.
bool ReadHead(std::string_view bytes, uint64_t size, const std::string& path, const DbfTextEncoding& encoding,
              TableHead& h, std::string& error) {
  if (size < 33 || bytes.size() < 33) {
    error = fmt::format("Tabulka {} je poškozená: chybí hlavička, soubor končí na pozici {}", path, size);
    return false;
  }
  const std::string head(bytes.substr(0, std::min<size_t>(bytes.size(), 65536 + 1)));
  h.count = Get32(head, 4);
  h.headerLength = Get16(head, 8);
  h.recordLength = Get16(head, 10);
  h.level7 = IsLevel7(head);
  const Layout& layout = h.level7 ? kLayout7 : kLayout3;
  if (h.headerLength < layout.TableHeader + 1) {
    error = "Tabulka " + path + " je poškozená: délka hlavičky " + std::to_string(h.headerLength);
    return false;
  }
  if (h.headerLength > size || h.headerLength > head.size()) {
    error = fmt::format("Tabulka {} je poškozená: soubor končí na pozici {} uvnitř hlavičky dlouhé podle jejího "
                        "začátku {} B; je useknutý",
                        path, size, h.headerLength);
    return false;
  }
  h.fields = DecodeFields(head, h.headerLength, layout);
  for (DbfField& f : h.fields) {
    h.stored.push_back(f.Name);
    f.Name = DecodeName(f.Name, encoding);
  }
  size_t sum = 1;
  for (const DbfField& f : h.fields) sum += f.Width;
  if (h.fields.empty() || sum != h.recordLength) {
    error = "Tabulka " + path + " je poškozená: popis polí neodpovídá délce záznamu";
    return false;
  }
  for (const DbfField& f : h.fields)
    if (IsBinaryType(Upper(f.Type)) && f.Width != BinaryWidth(Upper(f.Type))) {
      error = fmt::format("Tabulka {} je poškozená: pole {} typu {} má šířku {} místo {}", path, f.Name, f.Type,
                          f.Width, BinaryWidth(Upper(f.Type)));
      return false;
    }
  if (uint64_t(h.count) * h.recordLength > size - h.headerLength) {
    // Where the file ends, by byte and record, as the other readers name
    // the place of their damage.
    const uint64_t body = size - h.headerLength;
    const uint64_t whole = body / h.recordLength;
    const std::string where = body % h.recordLength == 0 ? fmt::format("před záznamem č. {}", whole + 1)
                                                         : fmt::format("uvnitř záznamu č. {}", whole + 1);
    error = fmt::format("Tabulka {} je poškozená: počet záznamů podle hlavičky {}, délka záznamu {} B; soubor však "
                        "končí na pozici {} {} (celých záznamů {}); je useknutý",
                        path, h.count, h.recordLength, size, where, whole);
    return false;
  }
  return true;
}
}  // namespace

bool DbfTable::Load(const std::string& path, std::string& error) {
  FlushOpenStore(StoreKey(path));
  std::string bytes;
  if (!ReadRegularFile(path, bytes)) {
    error = UnreadableTable(path);
    return false;
  }
  TableHead h;
  if (!ReadHead(bytes, bytes.size(), path, encoding_, h, error)) return false;
  SetFields(std::move(h.fields));
  storedNames_ = std::move(h.stored);
  level7_ = h.level7;
  headerLength_ = h.headerLength;
  bytes.erase(0, h.headerLength);
  bytes.resize(size_t(h.count) * h.recordLength);
  rows_ = std::move(bytes);
  return true;
}

bool DbfTable::Check(const std::string& path, std::string& error) {
  FlushOpenStore(StoreKey(path));
  // The header is at most 64 KiB long (its length is a 16-bit word): only
  // that much is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    error = UnreadableTable(path);
    return false;
  }
  std::string head(size_t(std::min<uint64_t>(uint64_t(st.st_size), 65536)), '\0');
  size_t got = 0;
  while (got < head.size()) {
    const ssize_t n = ::pread(fd, head.data() + got, head.size() - got, off_t(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += size_t(n);
  }
  ::close(fd);
  head.resize(got);
  TableHead h;
  return ReadHead(head, uint64_t(st.st_size), path, DbfTextEncoding{}, h, error);
}

std::vector<DbfField> DbfTable::ReadFields(const std::string& path) {
  std::vector<DbfField> fields;
  ReadFields(path, fields);
  return fields;
}

bool DbfTable::ReadFields(const std::string& path, std::vector<DbfField>& fields) {
  fields.clear();
  FlushOpenStore(StoreKey(path));
  std::string bytes;
  if (!ReadRegularFile(path, bytes) || bytes.size() < 32) return false;
  const size_t headerLength = Get16(bytes, 8);
  const Layout& layout = IsLevel7(bytes) ? kLayout7 : kLayout3;
  if (headerLength >= layout.TableHeader + layout.Descriptor) fields = DecodeFields(bytes, headerLength, layout);
  const DbfTextEncoding encoding = DbfEncodingBeside(path);
  for (DbfField& f : fields) f.Name = DecodeName(f.Name, encoding);
  return true;
}

bool DbfTable::NeedsLevel7(const std::vector<DbfField>& fields, const DbfTextEncoding& encoding) {
  return std::any_of(fields.begin(), fields.end(),
                     [&](const DbfField& f) { return EncodeName(f.Name, encoding).size() > kMaxShortName; });
}

void DbfTable::Save(const std::string& path) const {
  std::vector<std::string> names;
  bool longName = false;
  for (size_t i = 0; i < fields_.size(); ++i) {
    names.push_back(StoredName(i));
    if (names.back().size() > kMaxLongName)
      throw Exception(fmt::format("Nemohu zapsat tabulku {}: jméno pole \"{}\" je delší než {} znaků", path,
                                  fields_[i].Name, kMaxLongName));
    longName = longName || names.back().size() > kMaxShortName;
  }
  const bool level7 = level7_ || longName;
  const Layout& l = level7 ? kLayout7 : kLayout3;
  const size_t headerLength = l.TableHeader + l.Descriptor * fields_.size() + 1;
  // Both lengths are 16-bit in the header: a larger one would be written
  // cut and the file would not read back.
  if (headerLength > 65535 || recordLength_ > 65535)
    throw Exception(fmt::format("Nemohu zapsat tabulku {}: příliš mnoho nebo příliš široká pole", path));
  std::string header(headerLength, '\0');
  header[0] = level7 ? '\x04' : '\x03';
  header[1] = char(126);  // last update 2026-01-01; nothing reads it
  header[2] = 1;
  header[3] = 1;
  Put32(header, 4, uint32_t(RecordCount()));
  Put16(header, 8, uint16_t(header.size()));
  Put16(header, 10, uint16_t(recordLength_));
  header[29] = char(LanguageByte(encoding_));
  if (level7 && header[29] == char(kLanguage1250)) std::memcpy(&header[32], kLanguageDriver1250, sizeof kLanguageDriver1250 - 1);
  for (size_t i = 0; i < fields_.size(); ++i) {
    const DbfField& f = fields_[i];
    const size_t at = l.TableHeader + l.Descriptor * i;
    std::memcpy(&header[at], names[i].data(), names[i].size());
    header[at + l.TypeAt] = f.Type;
    header[at + l.WidthAt] = char(f.Width);
    header[at + l.DecimalsAt] = char(f.Decimals);
  }
  header.back() = '\x0D';
  // The rows lie back to back as the file wants them: written in large
  // pieces, never a system call per record.
  AtomicFile out(path);
  out.Write(header);
  constexpr size_t kChunk = size_t(1) << 20;
  for (size_t at = 0; at < rows_.size(); at += kChunk) out.Write(std::string_view(rows_).substr(at, kChunk));
  out.Write(std::string_view("\x1A", 1));
  out.Commit();
  headerLength_ = headerLength;
}

void DbfTable::Create(const std::string& path, const std::vector<DbfField>& fields) {
  // The messages say what is wrong with the fields; the caller names the table.
  size_t length = 1;
  for (const DbfField& f : fields) {
    if (f.Name.empty()) throw Exception("pole bez jména");
    if (EncodeName(f.Name, DbfTextEncoding{}).size() > kMaxShortName)
      throw Exception(fmt::format("jméno pole \"{}\" je delší než {} znaků, které tabulka dBASE dovoluje", f.Name,
                                  kMaxShortName));
    if (f.Width == 0) throw Exception(fmt::format("pole \"{}\" má nulovou šířku", f.Name));
    length += f.Width;
  }
  if (fields.empty()) throw Exception("tabulka nemá žádné pole");
  if (length > 65535 || fields.size() > 2000) throw Exception("příliš mnoho nebo příliš široká pole");
  DbfTable t;
  std::vector<DbfField> upper = fields;
  for (DbfField& f : upper) {
    f.Name = UpperCase(f.Name);
    f.Type = Upper(f.Type);
    if (f.Type == 'L') f.Width = 1, f.Decimals = 0;
    if (f.Type == 'D') f.Width = 8, f.Decimals = 0;
    if (f.Type == 'C') f.Decimals = 0;
  }
  t.SetFields(std::move(upper));
  t.Save(path);
}

int DbfTable::FieldIndex(std::string_view name) const {
  for (size_t i = 0; i < fields_.size(); ++i) {
    const std::string& n = fields_[i].Name;
    if (n.size() != name.size()) continue;
    // Names are kept in upper case and mostly asked so.
    if (std::memcmp(n.data(), name.data(), n.size()) == 0) return int(i);
    bool same = true;
    for (size_t k = 0; k < n.size() && same; ++k) same = Upper(n[k]) == Upper(name[k]);
    if (same || (!IsAscii(n) && SameTextUpper(n, name))) return int(i);
  }
  return -1;
}

bool DbfTable::IsDeleted(int rec) const {
  return rec >= 1 && rec <= RecordCount() && rows_[size_t(rec - 1) * recordLength_] == '*';
}

std::string DbfTable::GetText(int rec, int field) const {
  if (rec < 1 || rec > RecordCount() || field < 0 || field >= int(fields_.size())) return {};
  std::string_view v = RowBytes(rec).substr(offsets_[size_t(field)], fields_[size_t(field)].Width);
  const char type = Upper(fields_[size_t(field)].Type);
  // Binary fields are numbers, not texts: their bytes are no letters of the
  // code page (a width that does not fit the type was refused by Load).
  if (IsBinaryType(type)) return v.size() == BinaryWidth(type) ? BinaryText(type, v) : std::string();
  v = TrimDbfBlanks(v);
  // Other writers fill a number they have no value for with asterisks, and
  // a date they have none for with zeros: each reads as an empty field does.
  if ((type == 'N' || type == 'F') && !v.empty() && v.find_first_not_of('*') == std::string_view::npos) return {};
  if (type == 'D' && !v.empty() && v.find_first_not_of('0') == std::string_view::npos) return {};
  return encoding_.Utf8 ? std::string(v) : CodePageToUtf8(v, encoding_.Page);
}

bool DbfTable::SetText(int rec, int field, std::string_view value) {
  if (rec < 1 || rec > RecordCount() || field < 0 || field >= int(fields_.size())) return false;
  const DbfField& f = fields_[size_t(field)];
  std::string cell;
  if (IsBinaryType(Upper(f.Type))) {
    if (f.Width != BinaryWidth(Upper(f.Type)) || !BinaryCell(Upper(f.Type), TrimDbfBlanks(value), cell)) return false;
    std::memcpy(&rows_[size_t(rec - 1) * recordLength_ + offsets_[size_t(field)]], cell.data(), f.Width);
    return true;
  }
  switch (f.Type) {
    case 'N':
    case 'F': {
      if (TrimDbfBlanks(value).empty()) {
        cell.assign(f.Width, ' ');
        break;
      }
      double v = 0;
      if (!ParseDouble(value, v)) return false;
      cell = fmt::format("{:>{}.{}f}", v, f.Width, f.Decimals);
      if (cell.size() > f.Width) return false;
      break;
    }
    case 'L': {
      const std::string_view t = TrimDbfBlanks(value);
      const char c = t.empty() ? '?' : Upper(t[0]);
      cell.assign(1, (c == 'T' || c == 'Y' || c == '1' || c == 'A') ? 'T' : (c == '?' ? '?' : 'F'));
      break;
    }
    case 'D': {
      const std::string_view t = TrimDbfBlanks(value);
      if (t.empty()) {
        cell.assign(8, ' ');
        break;
      }
      if (t.size() != 8) return false;
      for (char c : t)
        if (c < '0' || c > '9') return false;
      cell = std::string(t);
      break;
    }
    default: {
      cell = encoding_.Utf8 ? std::string(value) : Utf8ToCodePage(value, encoding_.Page);
      if (cell.size() > f.Width) {
        size_t cut = f.Width;
        // A cut inside a UTF-8 sequence would leave half a character.
        if (encoding_.Utf8)
          while (cut > 0 && (uint8_t(cell[cut]) & 0xC0) == 0x80) --cut;
        cell.resize(cut);
      }
      cell.resize(f.Width, ' ');
      break;
    }
  }
  std::memcpy(&rows_[size_t(rec - 1) * recordLength_ + offsets_[size_t(field)]], cell.data(), f.Width);
  return true;
}

int DbfTable::AppendRecord() {
  rows_.append(recordLength_, ' ');
  return RecordCount();
}

void DbfTable::RemoveLastRecord() {
  if (!rows_.empty()) rows_.resize(rows_.size() - recordLength_);
}

std::string DbfTable::RawRecord(int rec) const {
  return rec >= 1 && rec <= RecordCount() ? std::string(RowBytes(rec)) : std::string();
}

void DbfTable::SetRawRecord(int rec, std::string raw) {
  if (rec >= 1 && rec <= RecordCount() && raw.size() == recordLength_)
    std::memcpy(&rows_[size_t(rec - 1) * recordLength_], raw.data(), recordLength_);
}

void DbfTable::SetDeleted(int rec, bool deleted) {
  if (rec >= 1 && rec <= RecordCount()) rows_[size_t(rec - 1) * recordLength_] = deleted ? '*' : ' ';
}

void DbfTable::RemoveAllRecords() { rows_.clear(); }

bool ParseCodePageName(std::string_view name, DbfTextEncoding& encoding) {
  std::string n;
  for (char c : name)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '-' && c != '_') n += Upper(c);
  if (n.rfind("WINDOWS", 0) == 0) n.erase(0, 7);
  if (n.rfind("ANSI", 0) == 0) n.erase(0, 4);
  if (n.rfind("IBM", 0) == 0 || n.rfind("OEM", 0) == 0) n.erase(0, 3);
  if (n.rfind("CP", 0) == 0) n.erase(0, 2);
  DbfTextEncoding e;
  if (n == "UTF8") {
    e.Utf8 = true;
  } else if (n == "1250") {
    e.Page = CodePage::Win1250;
  } else if (n == "88592" || n == "ISO88592" || n == "LATIN2" || n == "28592") {
    e.Page = CodePage::Iso88592;
  } else if (n == "852" || n == "PC852") {
    e.Page = CodePage::Cp852;
  } else if (n == "895" || n == "KAMENICKY" || n == "KEYBCS2") {
    e.Page = CodePage::Kamenicky;
  } else {
    return false;
  }
  encoding = e;
  return true;
}

DbfTextEncoding DbfEncodingBeside(const std::string& path) {
  DbfTextEncoding e;
  std::string name;
  if (ReadRegularFile(std::filesystem::path(path).replace_extension(".cpg").string(), name, kMaxSideFileBytes) &&
      ParseCodePageName(name, e))
    return e;
  return DbfTextEncoding{};
}

std::string CodePageName(const DbfTextEncoding& encoding) {
  if (encoding.Utf8) return "UTF-8";
  switch (encoding.Page) {
    case CodePage::Iso88592: return "88592";
    case CodePage::Cp852: return "852";
    case CodePage::Kamenicky: return "895";
    default: return "1250";
  }
}

std::string FieldSqlType(const DbfField& f) {
  switch (f.Type) {
    case 'C':
      return fmt::format("char({})", f.Width);
    case 'N':
      return fmt::format("decimal({},{})", f.Width, f.Decimals);
    case 'L':
      return "boolean";
    case 'D':
      return "date";
    default:
      return {};
  }
}

std::vector<DbfField> ParseCrtText(std::string_view text, std::string_view fileName,
                                   std::vector<std::string>& errors) {
  std::vector<DbfField> fields;
  const std::vector<std::string> lines = SplitLines(text);
  for (size_t n = 0; n < lines.size(); ++n) {
    std::string_view line = lines[n];
    const std::string lineNo = std::to_string(n + 1);
    size_t i = 0;
    auto skipBlanks = [&] {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    };
    if (line.empty() || line[0] == '(' || line[0] == ';' || line[0] == '{') continue;
    skipBlanks();
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    DbfField f;
    f.Name = std::string(line.substr(start, i - start));
    if (f.Name.empty()) {
      if (TrimDbfBlanks(line).empty()) continue;  // a line of blanks only
      errors.push_back(std::string(fileName) + ": Spatne jmeno polozky, radek c." + lineNo);
      continue;
    }
    skipBlanks();
    const char type = i < line.size() ? Upper(line[i++]) : '\0';
    if (type != 'C' && type != 'D' && type != 'L' && type != 'N') {
      errors.push_back(std::string(fileName) + ": Spatny typ polozky, radek c." + lineNo);
      continue;
    }
    f.Type = type;
    int numbers[2] = {0, 0};
    for (int& num : numbers) {
      while (i < line.size() && !(line[i] == '-' || line[i] == '+' || (line[i] >= '0' && line[i] <= '9'))) ++i;
      if (i == line.size()) break;
      size_t j = i + 1;
      while (j < line.size() && line[j] >= '0' && line[j] <= '9') ++j;
      std::string_view token = line.substr(line[i] == '+' ? i + 1 : i, j - (line[i] == '+' ? i + 1 : i));
      std::from_chars(token.data(), token.data() + token.size(), num);
      i = j;
    }
    f.Width = uint8_t(std::clamp(numbers[0], 0, 254));
    f.Decimals = uint8_t(std::clamp(numbers[1], 0, 254));
    fields.push_back(std::move(f));
  }
  return fields;
}

}  // namespace sulka
