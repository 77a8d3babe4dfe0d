#include "app/maintool/projectlock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <utility>

#include "app/maintool/project.h"
#include "core/base/paths.h"

namespace sulka {

namespace {

std::string HostName() {
  char buf[257] = {};
  if (gethostname(buf, sizeof buf - 1) != 0) return "?";
  return buf;
}

// The lock's text: the computer on the first line, the process on the second.
std::string LockText(const ProjectLock::Holder& h) { return h.host + "\n" + std::to_string(h.pid) + "\n"; }

// The holder a lock file names; an empty host when it names nobody (a
// lock cut short when its writer died).
ProjectLock::Holder ReadHolder(const std::string& path) {
  ProjectLock::Holder h;
  std::ifstream in(path);
  std::string host, pid;
  if (!std::getline(in, host) || !std::getline(in, pid) || host.empty()) return h;
  try {
    size_t used = 0;
    h.pid = std::stoll(pid, &used);
    if (used != pid.size() || h.pid <= 0) return {};
  } catch (...) {
    return {};
  }
  h.host = host;
  return h;
}

bool Runs(int64_t pid) {
  if (kill(static_cast<pid_t>(pid), 0) == 0) return true;
  // Another user's process runs too.
  return errno == EPERM;
}

bool SameHolder(const ProjectLock::Holder& a, const ProjectLock::Holder& b) {
  return a.host == b.host && a.pid == b.pid;
}

}  // namespace

std::string ProjectLock::PathFor(const std::string& projectFile) {
  return ChangeFileExt(ResolvePath(projectFile), ".LCK");
}

ProjectLock::Holder ProjectLock::Self() { return {HostName(), static_cast<int64_t>(getpid())}; }

bool ProjectLock::Take(const std::string& projectFile, Holder& holder) {
  Release();
  const std::string path = PathFor(projectFile);
  const Holder self = Self();
  // Twice at most: a stale lock is removed once and made anew.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Made only when it does not exist yet, so that of two programs
    // opening at once only one makes it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      const std::string text = LockText(self);
      const bool whole = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      ::close(fd);
      if (!whole) {
        ::unlink(path.c_str());
        return true;
      }
      path_ = path;
      return true;
    }
    if (errno != EEXIST) return true;
    holder = ReadHolder(path);
    if (SameHolder(holder, self)) {
      path_ = path;
      return true;
    }
    // Another computer's process cannot be asked whether it still runs.
    if (!holder.host.empty() && (holder.host != self.host || Runs(holder.pid))) return false;
    ::unlink(path.c_str());
  }
  return true;
}

void ProjectLock::Release() {
  if (path_.empty()) return;
  const std::string path = std::exchange(path_, std::string());
  // Another program may have taken a lock it thought stale: that one stays.
  if (SameHolder(ReadHolder(path), Self())) ::unlink(path.c_str());
}

FileStamp StampOf(const std::string& path) {
  FileStamp s;
  struct stat st {};
  if (::stat(ResolvePath(path).c_str(), &st) != 0) return s;
  s.exists = true;
  s.device = static_cast<uint64_t>(st.st_dev);
  s.inode = static_cast<uint64_t>(st.st_ino);
  s.size = static_cast<int64_t>(st.st_size);
  s.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return s;
}

}  // namespace sulka
