/*
 * Clears stale lock files from three related folders and tests whether a folder can be written.
 * DeleteParadoxLockFiles asks IsLockFileInUse before each removal, so only files without a foreign
 * lock go. IsDirWritable writes a real INI file and removes it again.
 */
#include "forestdata/codelists/util/paradoxfolders.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "core/base/paths.h"
#include "forestdata/codelists/util/routines.h"
#include "platform/ui.h"

namespace sulka {

namespace fs = std::filesystem;

namespace {

// The folder text without a trailing separator, and the separator it uses.
std::string WithoutTrailingSeparator(std::string_view folder) {
  // At least one character stays, so the root "/" survives.
  std::string f(folder);
  while (f.size() > 1 && (f.back() == '\\' || f.back() == '/')) f.pop_back();
  return f;
}

char SeparatorOf(std::string_view path) { return path.find('\\') != std::string_view::npos ? '\\' : '/'; }

}  // namespace

// A file that cannot be opened counts as not in use. Closing the descriptor drops record locks
// this process itself holds on the file, so use it only for files it has not locked.
bool IsLockFileInUse(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool inUse = false;
  struct flock probe = {};
  // A write lock conflicts with shared and exclusive locks alike, and F_GETLK only asks without
  // taking it.
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = 0;
  probe.l_len = 0;  // the whole file
  if (fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK) inUse = true;
  if (!inUse) {
    // Whole-file locks are separate from record locks, hence this second, non-waiting probe.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
      inUse = errno == EWOULDBLOCK;
    else
      flock(fd, LOCK_UN);
  }
  close(fd);
  return inUse;
}

bool DeleteParadoxLockFiles(std::string_view folder) {
  const std::string f = WithoutTrailingSeparator(folder);
  const char sep = SeparatorOf(f);
  const size_t cut = f.find_last_of("\\/");
  // For "data/lhp" this gives "data/PHS".
  const std::string phs = (cut == std::string::npos ? std::string() : f.substr(0, cut)) + sep + "PHS";
  const std::string ciselnik = GetProgramDir() + "ciselnik";
  bool free = true;
  for (const std::string& dir : {f, phs, ciselnik}) {
    for (std::string_view name : {kParadoxUsersLock, kParadoxLock}) {
      const std::string path = ResolvePath(dir + SeparatorOf(dir) + std::string(name));
      std::error_code ec;
      if (!fs::is_regular_file(path, ec)) continue;
      if (IsLockFileInUse(path)) {
        // Another program works with the tables: its lock stays.
        Report("Složku \"" + dir + "\" právě používá jiný program (zámek \"" + std::string(name) + "\").",
               MsgKind::Warning);
        free = false;
        continue;
      }
      fs::remove(path, ec);  // a stale lock that cannot go does no harm here
    }
  }
  return free;
}

// The folder needs its separator: WriteIniString puts a bare file name into the settings folder.
bool IsDirWritable(std::string_view folder) {
  const std::string probe = std::string(folder) + "testZapi.pok";
  bool ok = true;
  try {
    WriteIniString(probe, "test", "zapis", "ano");
  } catch (const std::exception&) {
    ok = false;  // the answer is the result
  }
  std::error_code ec;
  const std::string path = ResolvePath(probe);
  // symlink_status also finds a dangling link.
  if (fs::exists(fs::symlink_status(path, ec))) fs::remove(path, ec);
  return ok;
}

}  // namespace sulka
