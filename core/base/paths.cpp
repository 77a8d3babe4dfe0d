/*
 * Finds the base folders, joins names to them and turns paths written the Windows way into ones
 * the Linux file system can open. The folders that can be set live in one mutex-guarded object,
 * and their getters return copies, so a caller never holds a reference into it. ExpandPath and
 * ExpandPathFrom only put text together, while ResolvePath goes to the disk component by component
 * to find the real spelling. A relative data name is therefore expanded first and resolved
 * afterwards.
 */
#include "core/base/paths.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "core/base/text.h"

namespace sulka {

namespace fs = std::filesystem;

namespace {

inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }
inline bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Valid for ASCII letters only, so callers test with IsAsciiLetter first; 'C' and 'c' both give 2.
inline size_t DriveIndex(char letter) { return static_cast<size_t>((letter | 0x20) - 'a'); }

// All fields are read and written under the mutex. An unset windowsDir means "not worked out yet",
// and an empty drive entry stands for "/".
struct PathSettings {
  std::mutex mutex;
  std::string dataFolder;
  std::optional<std::string> windowsDir;
  std::array<std::string, 26> drives;
};

PathSettings& Settings() {
  static PathSettings settings;
  return settings;
}

// GetWindowsDir calls this with the settings mutex held, so nothing here may lock it again;
// GetProgramDir does not. A relative XDG_CONFIG_HOME is ignored and HOME is tried next.
std::string DefaultWindowsDir() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return std::string(config) + "/sulka";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config/sulka";
  std::string dir = GetProgramDir();
  return RemoveBackslash(dir);
}

std::string Join(const std::string& folder, std::string_view name) {
  std::string out = folder;
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return out;
}

// Looks at the entry itself without following a symbolic link, so a dangling link counts as
// existing. An error while looking counts as not existing.
bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// The name in the folder that matches without regard to case; empty when none.
std::string FindAnyCase(const std::string& folder, std::string_view name) {
  std::error_code ec;
  std::string best;
  // A folder that cannot be read ends the loop at once and gives no match. Directory order is not
  // fixed, so the smallest matching name is kept to make the choice repeatable.
  for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (SameTextUpper(entry, name) && (best.empty() || entry < best)) best = std::move(entry);
  }
  return best;
}

}  // namespace

std::string GetProgramDir() {
  static const std::string dir = [] {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    fs::path folder = ec ? fs::current_path(ec) : exe.parent_path();
    std::string s = folder.string();
    if (s.empty() || s.back() != '/') s += '/';
    return s;
  }();
  return dir;
}

std::string DataFolder() {
  auto& s = Settings();
  std::lock_guard lock(s.mutex);
  return s.dataFolder;
}

void SetDataFolder(std::string_view folder) {
  auto& s = Settings();
  std::lock_guard lock(s.mutex);
  s.dataFolder = folder;
}

std::string GetWindowsDir() {
  auto& s = Settings();
  std::lock_guard lock(s.mutex);
  // Worked out on first use and then kept: a later change of the environment has no effect until
  // SetWindowsDir is given an empty folder.
  if (!s.windowsDir) s.windowsDir = DefaultWindowsDir();
  return *s.windowsDir;
}

void SetWindowsDir(std::string_view folder) {
  auto& s = Settings();
  std::lock_guard lock(s.mutex);
  if (folder.empty()) {
    s.windowsDir.reset();
  } else {
    s.windowsDir = std::string(folder);
  }
}

std::string DriveFolder(char letter) {
  if (!IsAsciiLetter(letter)) return "/";
  auto& s = Settings();
  std::lock_guard lock(s.mutex);
  const std::string& folder = s.drives[DriveIndex(letter)];
  return folder.empty() ? "/" : folder;
}

void SetDriveFolder(char letter, std::string_view folder) {
  if (!IsAsciiLetter(letter)) return;
  auto& s = Settings();
  std::lock_guard lock(s.mutex);
  s.drives[DriveIndex(letter)] = folder;
}

bool IsRelativePath(std::string_view path) {
  if (path.find(':') != std::string_view::npos) return false;
  if (!path.empty() && path[0] == '/') return false;
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) return false;
  return true;
}

std::string ExpandPath(std::string_view fileName) {
  std::string base = DataFolder();
  if (base.empty()) {
    base = GetProgramDir();
  } else {
    AddBackslash(base);
  }
  if (fileName.empty()) return base;
  if (IsRelativePath(fileName)) return base + std::string(fileName);
  return std::string(fileName);
}

std::string ExpandPathFrom(std::string_view baseFolder, std::string_view fileName) {
  if (baseFolder.empty()) return ExpandPath(fileName);
  std::string base(baseFolder);
  AddBackslash(base);
  if (fileName.empty()) return base;
  if (IsRelativePath(fileName)) return base + std::string(fileName);
  return std::string(fileName);
}

std::string AddBackslash(std::string& path) {
  if (path.empty()) return "/";
  if (!IsSeparator(path.back())) {
    // "C:\DATA" gets a "\", "data" a "/"; with mixed separators the last one decides.
    const size_t last = path.find_last_of("\\/");
    path += last == std::string::npos ? '/' : path[last];
  }
  return path;
}

std::string IncludeBackslash(std::string& path) { return AddBackslash(path); }

std::string RemoveBackslash(std::string& path) {
  if (!path.empty() && IsSeparator(path.back())) path.pop_back();
  return path;
}

std::string ResolvePath(std::string_view path) {
  if (path.empty()) return std::string();
  // A zero character would end the name early for the system and so name
  // another file; Windows never allows one in a name, so "?" (which it does
  // not allow either) keeps such a path from naming any existing file.
  if (path.find('\0') != std::string_view::npos) {
    std::string cleaned(path);
    for (char& c : cleaned)
      if (c == '\0') c = '?';
    return ResolvePath(cleaned);
  }
  std::string current;
  size_t i = 0;
  bool rooted = true;
  if (path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':') {
    current = DriveFolder(path[0]);
    i = 2;
  } else if (IsSeparator(path[0])) {
    current = "/";
  } else {
    rooted = false;
  }

  // Once false it stays false, and the disk is not asked about the remaining components.
  bool found = true;  // everything so far exists on disk
  int depth = 0;      // components below the drive or root
  while (i < path.size()) {
    while (i < path.size() && IsSeparator(path[i])) ++i;
    size_t j = i;
    while (j < path.size() && !IsSeparator(path[j])) ++j;
    const std::string_view component = path.substr(i, j - i);
    i = j;
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      // Windows stays at the top of a drive on "..", so a name from the data
      // never leaves the folder its drive letter stands for.
      if (depth == 0 && rooted) continue;
      // With C: standing for /data, "C:\a\..\..\b" gives "/data/a/../b": the first ".." brings the
      // depth back to 0, the second is dropped. In a relative path a ".." at depth 0 is kept,
      // since it may lead above the current folder.
      if (depth > 0) --depth;
    } else {
      ++depth;
    }
    std::string next = Join(current, component);
    // Testing the spelling as given first lets an exact match win and avoids reading the whole
    // folder in the usual case.
    if (found && component != ".." && !Exists(next)) {
      const std::string match = FindAnyCase(current, component);
      if (match.empty()) {
        found = false;
      } else {
        next = Join(current, match);
      }
    }
    current = std::move(next);
  }
  // Nothing was added, as for "." or "a relative path of dots and separators only".
  if (current.empty()) return ".";
  if (IsSeparator(path.back()) && current.back() != '/') current += '/';
  return current;
}

}  // namespace sulka
