/*
 * Presents files, folders and drives as elements whose properties read and change the disk. Names
 * stay in their backslash or slash form and pass through ResolvePath before a system call, while
 * the last known size, time and attributes sit in entry_. Giving a folder element a name, directly
 * or by activating a drive, frees its children and lists the disk again through ListFolder, which
 * calls itself for subfolders. All levels of one listing share a per-thread ListingContext that
 * holds the bounds and the folders being listed. File times travel as a packed 32-bit local time
 * and are converted to and from day-count doubles through CivilTime.
 */
#include "core/files/filesystem.h"

#include "core/base/civildate.h"
#include "core/elements/classbuilder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/elements/catalogue.h"
#include "core/files/inifile.h"
#include "core/files/objectloader.h"
#include "core/base/paths.h"
#include "core/base/text.h"
#include "platform/ui.h"

namespace sulka {

namespace fs = std::filesystem;

namespace {

const char kUnit[] = "E_Files";

// --- names ------------------------------------------------------------------

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Length of the folder part: up to and including the last separator or
// drive colon.
size_t FolderLength(std::string_view name) {
  // The colon counts as an end of folder, so "C:a.txt" gives 2 and "C:\dir\a.txt" gives 7. A bare
  // name gives 0, which lets callers use the result directly as a substr bound.
  const size_t at = name.find_last_of("\\/:");
  return at == std::string_view::npos ? 0 : at + 1;
}

// Position of the extension's dot in the name, npos without one. A leading
// dot makes a hidden name, not an extension.
size_t ExtensionDot(std::string_view name) {
  const size_t folder = FolderLength(name);
  const size_t dot = name.rfind('.');
  // A dot before the folder's end belongs to a folder name: in "a.b/c" the dot is at 1 and the
  // folder length is 4, so there is no extension. Equality is the leading dot, as in ".profile"
  // with both at 0.
  if (dot == std::string_view::npos || dot <= folder) return std::string_view::npos;
  return dot;
}

// An empty folder adds no separator, so the result stays a relative name instead of becoming a
// path under the root.
std::string JoinNative(const std::string& folder, std::string_view name) {
  std::string out = folder;
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return out;
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// --- dates --------------------------------------------------------------------

const int64_t kDateTimeEpoch = DaysFromCivil(1899, 12, 30);

// The month indexes the table directly, so it must already be within 1 to 12; IsValid checks that
// before calling.
int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : days[m - 1];
}

// The defaults are day zero of the day count, so an untouched value converts to 0.0.
struct CivilTime {
  int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
};

// The order of the tests matters: the month range comes before DaysInMonth, which would otherwise
// read outside its table.
bool IsValid(const CivilTime& t) {
  return t.year >= 1 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
         t.day <= DaysInMonth(t.year, t.month) && t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 &&
         t.second >= 0 && t.second < 60;
}

// Days since 30 December 1899 plus the elapsed part of the day: noon on 1 January 1900 gives 2.5.
// The time is added for earlier dates too, so 06:00 on 29 December 1899 gives -0.75, which
// FromDateTime undoes with floor.
double ToDateTime(const CivilTime& t) {
  return static_cast<double>(DaysFromCivil(t.year, t.month, t.day) - kDateTimeEpoch) +
         (t.hour * 3600 + t.minute * 60 + t.second) / 86400.0;
}

// Whole seconds, rounded to the nearest millisecond first so that a time
// that went through a double does not lose its last second.
bool FromDateTime(double dateTime, CivilTime& t) {
  // The finite test and the range limit come before the cast to an integer, which is undefined for
  // a NaN or a value that does not fit. On failure t is left unchanged.
  if (!std::isfinite(dateTime) || std::fabs(dateTime) > 3.0e6) return false;
  // floor, not truncation, keeps the remaining fraction from going negative: -0.75 splits into day
  // -1 and 0.25, that is 06:00.
  int64_t days = static_cast<int64_t>(std::floor(dateTime));
  int64_t ms = std::llround((dateTime - static_cast<double>(days)) * 86400000.0);
  // Rounding can reach a full 86400000 ms just before midnight; without the carry the hour would
  // come out as 24.
  if (ms >= 86400000) {
    ++days;
    ms -= 86400000;
  }
  CivilFromDays(days + kDateTimeEpoch, t.year, t.month, t.day);
  const int64_t seconds = ms / 1000;
  t.hour = static_cast<int>(seconds / 3600);
  t.minute = static_cast<int>(seconds / 60 % 60);
  t.second = static_cast<int>(seconds % 60);
  return true;
}

// The upper 16 bits hold the year from 1980 (7 bits), month (4) and day (5); the lower 16 hold the
// hour (5), minute (6) and second halved (5). For example 0x282163C5 is 1 January 2000, 12:30:10.
// A zero has month 0 and gives false; t is overwritten even then.
bool Unpack(int32_t packed, CivilTime& t) {
  // Unsigned, because years from 2044 on set the top bit and make the packed number negative; a
  // signed shift would drag the sign into the year.
  const auto bits = static_cast<uint32_t>(packed);
  const uint32_t date = bits >> 16, time = bits & 0xFFFFu;
  t.year = 1980 + static_cast<int>(date >> 9);
  t.month = static_cast<int>((date >> 5) & 15u);
  t.day = static_cast<int>(date & 31u);
  t.hour = static_cast<int>(time >> 11);
  t.minute = static_cast<int>((time >> 5) & 63u);
  t.second = static_cast<int>(time & 31u) * 2;
  return IsValid(t);
}

bool Pack(const CivilTime& t, int32_t& packed) {
  // Seven bits of year reach 1980 + 127 = 2107. On failure packed keeps its old value.
  if (!IsValid(t) || t.year < 1980 || t.year > 2107) return false;
  const uint32_t date = static_cast<uint32_t>(t.year - 1980) << 9 | static_cast<uint32_t>(t.month) << 5 |
                        static_cast<uint32_t>(t.day);
  // Only even seconds fit: 11 is stored as 5 and reads back as 10.
  const uint32_t time = static_cast<uint32_t>(t.hour) << 11 | static_cast<uint32_t>(t.minute) << 5 |
                        static_cast<uint32_t>(t.second / 2);
  packed = static_cast<int32_t>(date << 16 | time);
  return true;
}

// The file time as local time; times the packed form cannot hold are taken
// at its nearest end.
int32_t PackFileTime(time_t seconds) {
  std::tm local{};
  CivilTime t;
  if (localtime_r(&seconds, &local)) {
    // tm_sec may be 60 in a leap second, which IsValid would refuse, so it is held at 59.
    t = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
         std::min(local.tm_sec, 59)};
  }
  // If localtime_r fails, t still has its default year 1899 and lands here as well. After both
  // clamps the value is always one Pack accepts, which is why its result is not checked.
  if (t.year < 1980) t = {1980, 1, 1, 0, 0, 0};
  if (t.year > 2107) t = {2107, 12, 31, 23, 59, 58};
  int32_t packed = 0;
  Pack(t, packed);
  return packed;
}

// Reads "d.m.yyyy" with an optional "h:mm" or "h:mm:ss"; blanks may follow
// the dots. A two-digit year is taken in this century.
bool ParseDateTime(std::string_view text, CivilTime& t) {
  // One position moves through the text and each helper advances it. "5. 3. 24 7:05" reads day 5,
  // month 3, year 24 taken as 2024, then 7:05 with second 0.
  size_t pos = 0;
  auto skipBlanks = [&] {
    while (pos < text.size() && text[pos] == ' ') ++pos;
  };
  // Takes at most maxDigits digits and stops at the first other character; false only when there
  // is no digit at all.
  auto number = [&](int& value, int maxDigits) {
    const size_t start = pos;
    value = 0;
    while (pos < text.size() && pos - start < static_cast<size_t>(maxDigits) && text[pos] >= '0' &&
           text[pos] <= '9')
      value = value * 10 + (text[pos++] - '0');
    return pos > start;
  };
  auto expect = [&](char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
  };
  t = CivilTime{};
  t.hour = t.minute = t.second = 0;
  skipBlanks();
  if (!number(t.day, 2) || !expect('.')) return false;
  skipBlanks();
  if (!number(t.month, 2) || !expect('.')) return false;
  skipBlanks();
  const size_t yearStart = pos;
  if (!number(t.year, 4)) return false;
  // The digits typed are counted, not the value compared, so "24" becomes 2024 while "0024" stays
  // year 24.
  if (pos - yearStart <= 2) t.year += 2000;
  skipBlanks();
  if (pos < text.size()) {
    if (!number(t.hour, 2) || !expect(':') || !number(t.minute, 2)) return false;
    // The comma operator steps over the colon before reading the seconds, so a colon without
    // digits after it fails the whole text.
    if (pos < text.size() && text[pos] == ':' && (++pos, !number(t.second, 2))) return false;
    skipBlanks();
  }
  // Anything left over fails the text, and impossible dates such as 31.2. are caught only here,
  // since number checks no ranges.
  return pos == text.size() && IsValid(t);
}

// --- directory entries ------------------------------------------------------------

DirEntry EntryFromStat(std::string_view name, const struct stat& st) {
  DirEntry e;
  e.Name = name;
  const bool dir = S_ISDIR(st.st_mode);
  // The size field is 32 bits wide, so a file of 2 GiB or more reports INT32_MAX instead of
  // wrapping. Folders keep the default size.
  if (!dir) e.Size = static_cast<int32_t>(std::min<int64_t>(st.st_size, INT32_MAX));
  e.Time = PackFileTime(st.st_mtime);
  if (dir) e.Attr |= TFileElement::faDirectory;
  // Only the owner's write bit decides, the same bit SetAttributes tests and sets.
  if ((st.st_mode & S_IWUSR) == 0) e.Attr |= TFileElement::faReadOnly;
  if (!name.empty() && name.front() == '.') e.Attr |= TFileElement::faHidden;
  // Devices, sockets and pipes count as system entries, and so does a dangling link, whose own
  // mode is neither folder nor regular file.
  if (!dir && !S_ISREG(st.st_mode)) e.Attr |= TFileElement::faSysFile;
  return e;
}

// stat, falling back to the link itself for a dangling symbolic link.
bool StatEntry(const std::string& path, struct stat& st) {
  if (path.empty()) return false;
  return ::stat(path.c_str(), &st) == 0 || ::lstat(path.c_str(), &st) == 0;
}

// --- listing guard ------------------------------------------------------------------

// The folders a listing in progress is inside of, so that it never enters a
// folder it is already listing; the file system it keeps to (that of the
// listed folder); and what its bounds cut off.
struct ListingContext {
  // Used as a stack from the listed folder down to the current one, so its size is also the
  // current depth. Device and inode together identify a folder whatever path led to it.
  std::vector<std::pair<dev_t, ino_t>> open;
  dev_t device = 0;
  // Counts entries over the whole tree, not per folder.
  int listed = 0;
  bool tooMany = false;
  bool tooDeep = false;
};

// Lets nested listings find the common context without passing it along; null when this thread is
// listing nothing.
thread_local ListingContext* tlsListing = nullptr;

// Joins the listing in progress or starts one.
class ListingScope {
 public:
  // Only the outermost scope installs its own context; inner ones use that context and leave their
  // own_ idle. The destructor clears the pointer only in the scope that set it.
  ListingScope() {
    if (!tlsListing) {
      tlsListing = &own_;
      started_ = true;
    }
  }
  ~ListingScope() {
    if (started_) tlsListing = nullptr;
  }
  // tlsListing points into own_, so a copy would leave it tied to the wrong object's lifetime.
  ListingScope(const ListingScope&) = delete;
  ListingScope& operator=(const ListingScope&) = delete;
  ListingContext& Context() { return *tlsListing; }
  bool Started() const { return started_; }

 private:
  ListingContext own_;
  bool started_ = false;
};

struct FolderEntry {
  std::string name;
  std::string key;  // upper case, for the order
};

// Whether the folder has any entry: a folder left unlisted at the depth
// bound without one loses nothing.
bool HasEntries(const std::string& folder) {
  // A folder that cannot be opened counts as having no entries. "." and ".." are present even in
  // an empty folder and are passed over.
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return false;
  bool any = false;
  while (const dirent* d = ::readdir(dir)) {
    const std::string_view name = d->d_name;
    if (name != "." && name != "..") {
      any = true;
      break;
    }
  }
  ::closedir(dir);
  return any;
}

void ReportCutListing(const ListingContext& ctx, std::string_view name) {
  if (!ctx.tooMany && !ctx.tooDeep) return;
  std::string text = fmt::format("Výpis složky {} byl zkrácen.", name);
  if (ctx.tooMany) text += fmt::format(" Vypsáno jen prvních {} položek.", TDirectoryElement::kListElements);
  if (ctx.tooDeep)
    text += fmt::format(" Složky vnořené hlouběji než {} úrovní nebyly vypsány.", TDirectoryElement::kListDepth);
  Report(text, MsgKind::Warning);
}

// Reads all names and closes the folder before the caller descends, so a deep listing does not
// hold one open handle per level. A folder that cannot be opened gives an empty list.
std::vector<FolderEntry> ReadFolder(const std::string& folder) {
  std::vector<FolderEntry> out;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return out;
  while (const dirent* d = ::readdir(dir)) {
    const std::string_view name = d->d_name;
    if (name == "." || name == "..") continue;
    out.push_back({std::string(name), UpperCase(name)});
  }
  ::closedir(dir);
  // Order ignores case; names equal but for case fall back to the exact bytes, so "A" comes before
  // "a" and the order does not depend on the disk.
  std::sort(out.begin(), out.end(), [](const FolderEntry& a, const FolderEntry& b) {
    return a.key != b.key ? a.key < b.key : a.name < b.name;
  });
  return out;
}

// --- drives -------------------------------------------------------------------------

// "\040" and the like in /proc/self/mounts.
std::string UnescapeMountField(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Three octal digits are needed after the backslash, the first at most 3 so that the value
    // fits a byte. "\040" gives 0*64 + 4*8 + 0 = 32, a blank; anything else is copied as it
    // stands.
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' &&
        s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
      out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

bool IsRemovableDevice(const std::string& device) {
  if (device.rfind("/dev/", 0) != 0) return false;
  std::error_code ec;
  // Resolves links under /dev to the real node, whose file name is the one /sys/class/block uses.
  const fs::path dev = fs::canonical(device, ec);
  if (ec) return false;
  fs::path sys = fs::canonical(fs::path("/sys/class/block") / dev.filename(), ec);
  if (ec) return false;
  // A partition has no "removable" file of its own; the disk it belongs to is the parent folder in
  // /sys.
  if (fs::exists(sys / "partition", ec)) sys = sys.parent_path();
  std::ifstream in(sys / "removable");
  char c = 0;
  return in.get(c) && c == '1';
}

// Finds the mount with the longest mount point covering the folder and judges by its file system
// type, then by its device. When the mount cannot be determined the answer is dtFixed.
TDriveType DriveTypeOfFolder(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return dtNoDrive;
  std::error_code ec;
  // Mount points are compared as text, so links in the folder's path must be resolved first.
  const std::string real = fs::canonical(folder, ec).string();
  if (ec) return dtFixed;
  std::ifstream mounts("/proc/self/mounts");
  std::string line, device, fsType;
  size_t bestLength = 0;
  while (std::getline(mounts, line)) {
    // The first three blank-separated fields are device, mount point and type. A missing blank
    // carries npos through to c, and the line is skipped.
    const size_t a = line.find(' ');
    const size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
    const size_t c = b == std::string::npos ? b : line.find(' ', b + 1);
    if (c == std::string::npos) continue;
    const std::string point = UnescapeMountField(std::string_view(line).substr(a + 1, b - a - 1));
    // The added "/" keeps a mount at "/media/a" from covering "/media/ab".
    const bool covers = point == "/" || real == point || real.rfind(point + "/", 0) == 0;
    // Later lines mount over earlier ones at the same place.
    if (!covers || point.size() < bestLength) continue;
    bestLength = point.size();
    device = UnescapeMountField(std::string_view(line).substr(0, a));
    fsType = line.substr(b + 1, c - b - 1);
  }
  if (fsType.empty()) return dtFixed;
  static const char* const network[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "ceph",
                                        "glusterfs", "9p", "sshfs", "fuse.sshfs", "davfs", "fuse.davfs2"};
  for (const char* n : network)
    if (fsType == n) return dtNetwork;
  if (fsType == "iso9660" || fsType == "udf") return dtCDROM;
  if (fsType == "tmpfs" || fsType == "ramfs") return dtRAM;
  // Removable media of every kind report dtFloppy; GetDriveTypeString tells them apart by drive
  // letter.
  if (IsRemovableDevice(device)) return dtFloppy;
  return dtFixed;
}

std::string DriveRoot(char letter) { return std::string(1, letter) + ":\\"; }

}  // namespace

const EnumType& TDriveTypeEnum() {
  static const EnumType type{"TDriveType",
                             {"dtUnknown", "dtNoDrive", "dtFloppy", "dtFixed", "dtNetwork", "dtCDROM", "dtRAM"}};
  return type;
}

// A packed value that is no valid date gives 0.0, the same number as midnight on 30 December 1899.
double FileDateToDateTime(int32_t packed) {
  CivilTime t;
  return Unpack(packed, t) ? ToDateTime(t) : 0.0;
}

bool DateTimeToFileDate(double dateTime, int32_t& packed) {
  CivilTime t;
  return FromDateTime(dateTime, t) && Pack(t, packed);
}

// ---------------------------------------------------------------------------
// Class records

SULKA_DEFINE_CLASS(TFileElement, kUnit) {
  // Everything but the name describes or changes the file on disk, so only
  // the name is stored.
  b.String<&TFileElement::GetFileName, &TFileElement::SetFileName>("FileName");
  b.String<&TFileElement::GetFilePath>("FilePath").Never();
  b.String<&TFileElement::GetFileExt, &TFileElement::SetFileExt>("FileExt").Never();
  b.String<&TFileElement::GetUpperName>("UpperName").Never();
  b.String<&TFileElement::GetUpperExt>("UpperExt").Never();
  b.Boolean<&TFileElement::GetExists>("Exists").Never();
  b.Integer<&TFileElement::GetFileSize>("FileSize").Never();
  b.Float<&TFileElement::GetFileTime, &TFileElement::SetFileTime>("FileTime").Never();
  b.String<&TFileElement::GetFileTimeString, &TFileElement::SetFileTimeString>("FileTimeString").Never();
  b.Integer<&TFileElement::GetAttributes, &TFileElement::SetAttributes>("Attributes", OrdType::UByte).Never();
  b.Boolean<&TFileElement::GetAttr<faReadOnly>, &TFileElement::SetAttr<faReadOnly>>("AttrReadOnly").Never();
  b.Boolean<&TFileElement::GetAttr<faHidden>, &TFileElement::SetAttr<faHidden>>("AttrHidden").Never();
  b.Boolean<&TFileElement::GetAttr<faSysFile>, &TFileElement::SetAttr<faSysFile>>("AttrSysFile").Never();
  b.Boolean<&TFileElement::GetAttr<faArchive>, &TFileElement::SetAttr<faArchive>>("AttrArchive").Never();
  b.Boolean<&TFileElement::GetAttr<faVolumeID>>("AttrVolumeID").Never();
  b.Boolean<&TFileElement::GetAttr<faDirectory>>("AttrDirectory").Never();
  // Has no getter: assigning true is a command that reads the entry from disk again.
  b.Boolean<nullptr, &TFileElement::SetReadInfo>("ReadInfo").Never();
}

SULKA_DEFINE_CLASS(TDirectoryElement, kUnit) {
  b.Boolean<&TDirectoryElement::DirOnly, &TDirectoryElement::DirOnly>("DirOnly");
}

SULKA_DEFINE_CLASS(TLogicalDriveElement, kUnit) {
  b.Char<&TLogicalDriveElement::RootName, &TLogicalDriveElement::RootName>("RootName");
  b.Boolean<&TLogicalDriveElement::GetActive, &TLogicalDriveElement::SetActive>("Active");
  b.Enum<&TLogicalDriveElement::GetDriveType>("DriveType", TDriveTypeEnum()).Never();
  b.String<&TLogicalDriveElement::GetDriveTypeString>("DriveTypeString").Never();
}

SULKA_DEFINE_CLASS(TLocalComputerElement, kUnit) { b.Class().ReaderBuildsRaw = true; }
SULKA_DEFINE_CLASS(TTextFileElement, kUnit) {}

SULKA_DEFINE_CLASS(TKodexUnitElement, kUnit) {
  b.String<&TKodexUnitElement::GetDescription, &TKodexUnitElement::Ignore>("Description").Never();
  b.String<&TKodexUnitElement::GetVersion, &TKodexUnitElement::Ignore>("Version").Never();
  b.String<&TKodexUnitElement::GetAdmin, &TKodexUnitElement::Ignore>("Admin").Never();
  b.String<&TKodexUnitElement::GetTechTopic, &TKodexUnitElement::Ignore>("TechTopic").Never();
  b.String<&TKodexUnitElement::GetTopic, &TKodexUnitElement::Ignore>("Topic").Never();
}

SULKA_DEFINE_CLASS(TKodexUnits, kUnit) {
  b.Object<TOwnerEntity, &TKodexUnits::GetAdmins>("Admins").Never();
  b.Object<TOwnerEntity, &TKodexUnits::GetTechTopics>("TechTopics").Never();
  b.Object<TOwnerEntity, &TKodexUnits::GetTopics>("Topics").Never();
  b.Object<TOwnerEntity, &TKodexUnits::GetUnits>("Units").Never();
  b.Object<TFileElement, nullptr, &TKodexUnits::SetNextUnit>("NextUnit").Never();
}

SULKA_DEFINE_CLASS(TFileModel, kUnit) {
  b.String<&TFileModel::GetFileName, &TFileModel::SetFileName>("FileName");
  b.String<&TFileModel::GetPath, &TFileModel::SetPath>("Path").Never();
}

SULKA_DEFINE_CLASS(TFilePathModel, kUnit) {
  b.String<&TFilePathModel::Path1, &TFilePathModel::Path1>("Path1");
}

SULKA_DEFINE_CLASS(TFileBasedEntity, kUnit) {
  b.String<&TFileBasedEntity::GetFileName, &TFileBasedEntity::SetFileName>("FileName");
  b.Integer<&TFileBasedEntity::Error, &TFileBasedEntity::Error>("Error").Never();
}

void RegisterFileSystemModule() {
  // Makes repeated calls harmless: the classes are registered on the first call only.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TFileElement::StaticClass());
  RegisterElementClass(TDirectoryElement::StaticClass());
  RegisterElementClass(TLogicalDriveElement::StaticClass());
  RegisterElementClass(TLocalComputerElement::StaticClass());
  RegisterElementClass(TTextFileElement::StaticClass());
  RegisterElementClass(TKodexUnitElement::StaticClass());
  RegisterElementClass(TKodexUnits::StaticClass());
  RegisterElementClass(TFileModel::StaticClass());
  RegisterElementClass(TFilePathModel::StaticClass());
  RegisterElementClass(TFileBasedEntity::StaticClass());
}

// ---------------------------------------------------------------------------
// TFileElement

std::string TFileElement::GetName() const { return fileName_.substr(FolderLength(fileName_)); }

// Renames the file on disk first and changes the stored name only once that succeeded; on any
// failure the element stays as it was. A name with a separator is refused because it would move
// the file to another folder.
void TFileElement::SetName(std::string_view name) {
  if (fileName_.empty() || name.empty() || name == "." || name == ".." ||
      name.find_first_of("\\/") != std::string_view::npos)
    return;
  const std::string folder = GetFilePath();
  const std::string from = ResolvePath(fileName_);
  const std::string to = JoinNative(folder.empty() ? std::string() : ResolvePath(folder), name);
  // Windows never renames over an existing file; plain rename would.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    // These two codes mean that the file system or kernel does not support the no-replace flag.
    // Other errors, such as an existing target, end the rename here.
    if (errno != EINVAL && errno != ENOSYS) return;
    struct stat st {};
    // lstat, so that a dangling link at the target also counts as existing and is not replaced.
    if (::lstat(to.c_str(), &st) == 0 || std::rename(from.c_str(), to.c_str()) != 0) return;
  }
  const std::string renamed = folder + std::string(name);
  // Copies, because AddBackslash changes its argument. The separator at the end keeps the prefix
  // "C:\old" from matching "C:\older\x".
  std::string oldPrefix = fileName_, newPrefix = renamed;
  Rebase(AddBackslash(oldPrefix), AddBackslash(newPrefix));
  fileName_ = renamed;
  entry_.Name = name;
}

// Carries a folder's rename down to its descendants: after "C:\old" becomes "C:\new", the child
// "C:\old\a.txt" reads "C:\new\a.txt". Only names in memory change, since the disk rename already
// moved the contents. Children outside the prefix are skipped with everything below them.
void TFileElement::Rebase(const std::string& oldPrefix, const std::string& newPrefix) {
  for (TElement* c : children_) {
    auto* f = c ? c->As<TFileElement>() : nullptr;
    if (!f || f->fileName_.rfind(oldPrefix, 0) != 0) continue;
    f->fileName_.replace(0, oldPrefix.size(), newPrefix);
    f->Rebase(oldPrefix, newPrefix);
  }
}

std::string TFileElement::GetFilePath() const { return fileName_.substr(0, FolderLength(fileName_)); }

std::string TFileElement::GetFileExt() const {
  const size_t dot = ExtensionDot(fileName_);
  return dot == std::string::npos ? std::string() : fileName_.substr(dot + 1);
}

void TFileElement::SetFileExt(std::string_view ext) {
  if (!ext.empty() && ext.front() == '.') ext.remove_prefix(1);
  const std::string name = GetFileName();
  // Without an extension ExtensionDot gives npos, and min turns that into the whole name. "a.txt"
  // with "md" or ".md" becomes "a.md"; an empty extension drops the dot as well.
  std::string changed = name.substr(0, std::min(ExtensionDot(name), name.size()));
  if (!ext.empty()) changed += "." + std::string(ext);
  SetFileName(changed);
}

std::string TFileElement::GetUpperName() const { return UpperCase(GetName()); }
std::string TFileElement::GetUpperExt() const { return UpperCase(GetFileExt()); }

bool TFileElement::GetExists() const {
  struct stat st {};
  const std::string path = ResolvePath(fileName_);
  // stat follows links, so a dangling link does not exist here, although SetReadInfo would still
  // describe it.
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

void TFileElement::SetFileTime(double dateTime) {
  CivilTime t;
  int32_t packed = 0;
  // Both conversions must succeed before anything is touched, which limits the time to the years
  // 1980 to 2107.
  if (!FromDateTime(dateTime, t) || !Pack(t, packed)) return;
  std::tm local{};
  local.tm_year = t.year - 1900;
  local.tm_mon = t.month - 1;
  local.tm_mday = t.day;
  local.tm_hour = t.hour;
  local.tm_min = t.minute;
  // Rounded down to an even second, as Pack does, so the disk and entry_ hold the same time.
  local.tm_sec = t.second / 2 * 2;
  // Lets mktime work out whether daylight saving time applies on that date; a fixed 0 would shift
  // summer times by an hour.
  local.tm_isdst = -1;
  const time_t seconds = std::mktime(&local);
  const std::string path = ResolvePath(fileName_);
  if (path.empty()) return;
  // Opening for writing fails for folders and for files the process may not write, and the time
  // then stays unchanged.
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return;
  // The first slot is the access time, left as it is; the second is the modification time.
  const struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
  const bool ok = ::futimens(fd, times) == 0;
  ::close(fd);
  // The entry follows, so that the time reads back as it was set.
  if (ok) entry_.Time = packed;
}

std::string TFileElement::GetFileTimeString() const {
  CivilTime t;
  if (!FromDateTime(GetFileTime(), t)) return {};
  std::string text = fmt::format("{}.{}.{}", t.day, t.month, t.year);
  // Midnight is written as the date alone. Both forms can be read back by ParseDateTime.
  if (t.hour != 0 || t.minute != 0 || t.second != 0)
    text += fmt::format(" {}:{:02}:{:02}", t.hour, t.minute, t.second);
  return text;
}

void TFileElement::SetFileTimeString(std::string_view text) {
  CivilTime t;
  if (ParseDateTime(text, t)) SetFileTime(ToDateTime(t));
}

// The element remembers all the bits given, even when nothing can be changed on disk.
void TFileElement::SetAttributes(uint8_t attr) {
  entry_.Attr = attr;
  // Only read-only has a counterpart on disk, and only files take it: a
  // folder without write permission would refuse new files.
  const std::string path = ResolvePath(fileName_);
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  const bool readOnly = (attr & faReadOnly) != 0;
  if (readOnly == ((st.st_mode & S_IWUSR) == 0)) return;
  // Read-only removes write permission for everyone, but lifting it restores only the owner's:
  // 0664 becomes 0444 and then 0644.
  const mode_t mode = readOnly ? (st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) : (st.st_mode | S_IWUSR);
  ::chmod(path.c_str(), mode & 07777);
}

void TFileElement::SetReadInfo(bool read) {
  if (!read) return;
  std::string path = ResolvePath(fileName_);
  struct stat st {};
  if (!StatEntry(path, st)) {
    // An entry that cannot be read clears the remembered data, so no old size or time lingers.
    entry_ = DirEntry{};
    return;
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // With trailing separators removed, the text after the last one is the entry's name. Without a
  // separator npos + 1 is 0 and the whole path is taken.
  entry_ = EntryFromStat(path.substr(path.find_last_of('/') + 1), st);
}

// ---------------------------------------------------------------------------
// TDirectoryElement

void TDirectoryElement::SetFileName(std::string_view name) {
  // While an object file is being loaded, the name is only stored and the disk is not read.
  if (AssigningFromObjectFile()) {
    fileName_ = name;
    return;
  }
  // A folder inside another directory element gets its name from that parent's ListFolder and
  // cannot be pointed elsewhere.
  if (FindOwnerByClass(TDirectoryElement::StaticClass())) return;
  // The same name, ignoring case, does not list again; the name must change or be cleared first,
  // as SetActive does.
  if (SameTextUpper(name, fileName_)) return;
  // Opened before ListFolder so that the scope in there joins this one and the context is still
  // alive for the report. Only the scope that started the listing reports, giving one message for
  // the whole tree.
  ListingScope scope;
  ListFolder(name, ResolvePath(name), true);
  if (scope.Started()) ReportCutListing(scope.Context(), name);
}

bool TDirectoryElement::GetExists() const {
  struct stat st {};
  const std::string path = ResolvePath(fileName_);
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Replaces the children with the folder's present contents. The old ones are freed before any
// check, so a folder that is missing, unreadable or not to be entered ends up empty but named.
void TDirectoryElement::ListFolder(std::string_view name, const std::string& folder, bool descend) {
  fileName_ = name;
  FreeAll();
  struct stat st {};
  if (!descend || folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;

  ListingScope scope;
  ListingContext& ctx = scope.Context();
  // The first folder fixes the file system; a mount point of another one met below it is listed as
  // an entry but left empty.
  if (ctx.open.empty()) ctx.device = st.st_dev;
  else if (st.st_dev != ctx.device) return;
  const std::pair<dev_t, ino_t> self{st.st_dev, st.st_ino};
  // A folder already open further up would otherwise be listed inside itself without end.
  if (std::find(ctx.open.begin(), ctx.open.end(), self) != ctx.open.end()) return;
  ctx.open.push_back(self);
  // Takes the folder off the stack on every way out, including the early returns in the loop.
  struct Leave {
    ListingContext& ctx;
    ~Leave() { ctx.open.pop_back(); }
  } leave{ctx};

  // The entries of this folder lie this many levels below the listed one.
  const int level = static_cast<int>(ctx.open.size());
  std::string prefix = fileName_;
  AddBackslash(prefix);
  for (const FolderEntry& item : ReadFolder(folder)) {
    // A nested call may have hit the bound; this test makes each outer level stop too.
    if (ctx.tooMany) return;
    const std::string path = JoinNative(folder, item.name);
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0) continue;  // gone meanwhile
    struct stat target = link;
    const bool isLink = S_ISLNK(link.st_mode);
    // Links are described by their target; a dangling one is described by the link itself.
    if (isLink && ::stat(path.c_str(), &target) != 0) target = link;
    const DirEntry entry = EntryFromStat(item.name, target);
    const bool isDir = S_ISDIR(target.st_mode);
    // The folder-only search leaves out files and hidden and system entries.
    if (DirOnly && (!isDir || (entry.Attr & (faHidden | faSysFile)) != 0)) continue;
    // Tested only when one more entry is wanted, so a tree of exactly kListElements entries is not
    // reported as cut.
    if (ctx.listed >= kListElements) {
      ctx.tooMany = true;
      return;
    }
    ++ctx.listed;
    const std::string childName = prefix + item.name;
    if (isDir) {
      // A linked folder appears as a folder but is never entered, so its contents are not listed
      // through the link.
      bool descend = !isLink;
      // Direct entries of the listed folder are level 1. Folders at level kListDepth still appear,
      // but stay empty, and count as cut only when they hold something.
      if (descend && level >= kListDepth) {
        descend = false;
        if (HasEntries(path)) ctx.tooDeep = true;
      }
      auto sub = MakeOwned<TDirectoryElement>();
      sub->DirOnly = DirOnly;
      sub->SetEntry(entry);
      // The child is filled through ListFolder, which shares this listing's context, and is
      // attached only afterwards; until release its Owned pointer keeps it.
      sub->ListFolder(childName, path, descend);
      SetNextElement(sub.release());
      continue;
    }
    Owned<TFileElement> file = MakeOwned<TFileElement>();
    file->SetEntry(entry);
    file->SetFileName(childName);
    // The extension is read from the element, so a plain file is built and named first. A unit
    // then takes its place with the same entry and name, and the plain one is freed by the
    // assignment.
    if (file->GetFileExt() == "KDX") {
      file = MakeOwned<TKodexUnitElement>();
      file->SetEntry(entry);
      file->SetFileName(childName);
    }
    SetNextElement(file.release());
  }
}

// ---------------------------------------------------------------------------
// TLogicalDriveElement

void TLogicalDriveElement::SetActive(bool active) {
  // Activating lists the drive's root through SetFileName and deactivating frees the children.
  // Repeating the current state does nothing, so refreshing a drive takes switching it off and on.
  if (active == active_) return;
  active_ = active;
  if (!active) {
    FreeAll();
    // Forgetting the name lets the next activation list the drive afresh.
    fileName_.clear();
    return;
  }
  // The drive counts as active even when nothing is listed here.
  if (AssigningFromObjectFile() || !IsAsciiLetter(RootName)) return;
  SetFileName(DriveRoot(RootName));
}

// Looks at the system on every call, so the answer follows media being mounted and removed.
TDriveType TLogicalDriveElement::GetDriveType() const {
  if (!IsAsciiLetter(RootName)) return dtNoDrive;
  return DriveTypeOfFolder(ResolvePath(DriveRoot(RootName)));
}

std::string TLogicalDriveElement::GetDriveTypeString() const {
  switch (GetDriveType()) {
    case dtUnknown: return "UnKnown";
    case dtNoDrive: return "not found ";
    case dtFloppy: {
      // Clearing bit 0x20 makes an ASCII letter upper case: 'b' (0x62) becomes 'B' (0x42).
      const char letter = static_cast<char>(RootName & ~0x20);
      return letter == 'A' || letter == 'B' ? "Floppy disk" : "Removable disk";
    }
    case dtFixed: return "HD";
    case dtNetwork: return "REMOTE disk";
    case dtCDROM: return "CDROM";
    case dtRAM: return "RAM Disk";
  }
  return {};
}

// ---------------------------------------------------------------------------
// TLocalComputerElement

TLocalComputerElement::TLocalComputerElement() {
  // Drive C is the root; other letters are drives once they are mapped to
  // folders of their own.
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (letter != 'C' && DriveFolder(letter) == "/") continue;
    auto* drive = new TLogicalDriveElement();
    // Must come before GetDriveTypeString, which finds the drive by this letter.
    drive->RootName = letter;
    drive->SetName(std::string(1, letter) + " " + drive->GetDriveTypeString());
    SetNextElement(drive);
  }
}

// ---------------------------------------------------------------------------
// Source units

std::string TKodexUnitElement::ReadDescription(std::string_view key) const {
  // The ini file object is built for each property read, and a missing key gives an empty text.
  const IniFile ini(GetFileName());
  return ini.ReadString("Unit_Description", key, "");
}

TOwnerEntity* TKodexUnits::Container(std::string_view name) {
  // The container is created on first use and found by name afterwards. The result can be null, so
  // callers must check it.
  TElement* e = FindOrCreateElement(this, TOwnerEntity::StaticClass(), name);
  return e ? e->As<TOwnerEntity>() : nullptr;
}

// ---------------------------------------------------------------------------
// TFileModel, TFileBasedEntity

std::string TFileModel::GetPath() const {
  // "C:\docs\a.txt" gives "C:\docs" without the separator, while "C:\a.txt" gives "C:\"; a bare
  // name gives an empty text.
  const std::string name = GetFileName();
  std::string folder = name.substr(0, FolderLength(name));
  // A root keeps its separator ("C:\", "/").
  if (folder.size() > 1 && IsSeparator(folder.back()) && folder[folder.size() - 2] != ':') folder.pop_back();
  return folder;
}

// Swaps the folder and keeps the file name: "C:\a\x.txt" with path "D:\b" becomes "D:\b\x.txt". An
// empty path leaves the bare name, since a separator added to it would mean the root.
void TFileModel::SetPath(std::string_view path) {
  const std::string name = GetFileName();
  std::string folder(path);
  if (!folder.empty()) AddBackslash(folder);
  SetFileName(folder + name.substr(FolderLength(name)));
}

// The name is kept even when reading fails; Error then tells why and is 0 after success. Nothing
// is skipped for an unchanged name, so assigning it again reads the file again.
void TFileBasedEntity::SetFileName(std::string_view name) {
  fileName_ = name;
  Error = 0;
  if (name.empty()) {
    Error = kNoName;
    return;
  }
  struct stat st {};
  const std::string path = ResolvePath(name);
  // A folder under that name counts as no file, so ReadFile is called only for something that is
  // not a folder.
  if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
    Error = kNoFile;
    return;
  }
  try {
    // Exceptions derived from std::exception end here as kReadFailed and their message is dropped;
    // other types pass on to the caller.
    ReadFile(name);
  } catch (const std::exception&) {
    Error = kReadFailed;
  }
}

}  // namespace sulka
