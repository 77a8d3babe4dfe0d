/*
 * Replaces files through a temporary one in the target's own folder, removes temporaries left by
 * processes that are gone, reads whole files and splits text into lines. An AtomicFile opens its
 * temporary in the constructor, takes bytes through Write, and ends in Commit, which puts it in
 * the target's place, or in the destructor, which unlinks it. The descriptor fd_ doubles as the
 * state: it is -1 after a commit or a failure, and Write, Sync and Commit then raise an Exception.
 * The temporary's name carries the process number, which RemoveStaleTemporaries parses to learn
 * whether its maker still runs.
 */
#include "core/base/fileio.h"
#include "core/base/staletemps.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fmt/format.h>

#include "core/base/exceptions.h"

namespace sulka {

namespace fs = std::filesystem;

AtomicFile::AtomicFile(const std::string& path, bool followLinks) : path_(path) {
  std::error_code ec;
  fs::path target(path);
  // A link that does not resolve, such as a dangling one, stays the target itself, so the rename
  // in Commit then replaces the link.
  if (followLinks && fs::is_symlink(fs::symlink_status(target, ec))) {
    const fs::path real = fs::canonical(target, ec);
    if (!ec) target = real;
  }
  if (target.filename().empty()) throw Exception(fmt::format("Cannot create file \"{}\"", path));
  target_ = target.string();
  static std::atomic<unsigned> counter{0};
  // The counter is shared by the whole process, so two writers of one target get different names:
  // data.txt in process 4711 gives ".data.txt.4711.0.tmp", then ".data.txt.4711.1.tmp". O_EXCL
  // refuses a name already taken, and only that error is worth another number.
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    temp_ = (target.parent_path() / fmt::format(".{}.{}.{}.tmp", target.filename().string(),
                                                static_cast<long>(getpid()), counter++))
                .string();
    // Readable too: Commit reads the bytes back to compare them with the target.
    fd_ = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) throw Exception(fmt::format("Cannot create file \"{}\". {}", path, std::strerror(errno)));
}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(temp_.c_str());
  }
}

// Takes the error as a value because close and unlink may change errno before the message is
// built. Clearing fd_ keeps the destructor from closing the descriptor again.
void AtomicFile::Fail(int err) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ::unlink(temp_.c_str());
  throw Exception(fmt::format("Cannot write file \"{}\". {}", path_, std::strerror(err)));
}

void AtomicFile::Write(const void* data, size_t size) {
  if (fd_ < 0) throw Exception(fmt::format("Cannot write file \"{}\"", path_));
  const char* p = static_cast<const char*>(data);
  for (size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd_, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing and reports no error would repeat forever; it is treated as a
    // full disk.
    if (n <= 0) Fail(n < 0 ? errno : ENOSPC);
    done += static_cast<size_t>(n);
  }
}

void AtomicFile::Sync() {
  if (fd_ < 0) throw Exception(fmt::format("Cannot write file \"{}\"", path_));
  if (::fsync(fd_) != 0) Fail(errno);
}

namespace {

// Whether the plain file at path holds exactly the bytes of fd (read from
// its start). Anything that cannot be read counts as different.
bool SameBytes(int fd, const std::string& path, off_t size) {
  const int other = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (other < 0) return false;
  std::vector<char> mine(size_t(1) << 16), theirs(size_t(1) << 16);
  bool same = true;
  for (off_t at = 0; same && at < size;) {
    const size_t want = size_t(std::min<off_t>(off_t(mine.size()), size - at));
    const ssize_t a = ::pread(fd, mine.data(), want, at);
    const ssize_t b = ::pread(other, theirs.data(), want, at);
    if (a < 0 && errno == EINTR) continue;
    // Counts that differ, a short read included, mean different; the cost is only a replacement
    // that was not needed.
    same = a > 0 && a == b && std::memcmp(mine.data(), theirs.data(), size_t(a)) == 0;
    at += a > 0 ? a : 0;
  }
  ::close(other);
  return same;
}

}  // namespace

void AtomicFile::Commit() {
  if (fd_ < 0) throw Exception(fmt::format("Cannot write file \"{}\"", path_));
  struct stat old {};
  const bool exists = ::stat(target_.c_str(), &old) == 0;
  // A file written with the bytes it already holds stays the file it was:
  // its time, its links and whoever has it open are left alone. Only a
  // plain file counts (lstat), so that a writer that replaces a link itself
  // still gets its own file.
  struct stat entry {}, written {};
  if (exists && ::lstat(target_.c_str(), &entry) == 0 && S_ISREG(entry.st_mode) && ::fstat(fd_, &written) == 0 &&
      written.st_size == entry.st_size && SameBytes(fd_, target_, written.st_size)) {
    const int fd = fd_;
    fd_ = -1;
    ::close(fd);
    ::unlink(temp_.c_str());
    return;
  }
  // The mode is set while the file still has its temporary name, so it never appears under the
  // target's name with other permissions.
  if (exists) ::fchmod(fd_, old.st_mode & 07777);
  // The bytes must be on the disk before the rename; otherwise a crash could leave the target's
  // name on a file with missing contents.
  if (::fsync(fd_) != 0) Fail(errno);
  const int fd = fd_;
  // Cleared before close, since a descriptor must not be closed twice even when close reports an
  // error. From here on Fail and the destructor no longer remove the temporary, so each error path
  // unlinks it itself.
  fd_ = -1;
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp_.c_str());
    throw Exception(fmt::format("Cannot write file \"{}\". {}", path_, std::strerror(err)));
  }
  if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp_.c_str());
    throw Exception(fmt::format("Cannot write file \"{}\". {}", path_, std::strerror(err)));
  }
}

namespace {

// The process number of a temporary of the file: ".NAME.<pid>.<n>.tmp",
// both numbers in decimal digits; 0 for any other name.
long TemporaryOwner(std::string_view candidate, std::string_view name) {
  // Reads at most 18 digits, which fit a 64-bit long, and gives -1 when there are none. A longer
  // number leaves a digit where the caller expects a point, so the name is rejected.
  auto digits = [&](size_t& at) {
    const size_t from = at;
    long value = 0;
    while (at < candidate.size() && candidate[at] >= '0' && candidate[at] <= '9' && at - from < 18)
      value = value * 10 + (candidate[at++] - '0');
    return at > from ? value : -1;
  };
  if (candidate.size() < name.size() + 2 || candidate[0] != '.' || candidate.substr(1, name.size()) != name ||
      candidate[name.size() + 1] != '.')
    return 0;
  // Past the leading point, the name and the point after it: for "a.txt" and ".a.txt.123.0.tmp"
  // the process number starts at 7.
  size_t at = name.size() + 2;
  const long pid = digits(at);
  if (pid <= 0 || at >= candidate.size() || candidate[at++] != '.') return 0;
  if (digits(at) < 0 || candidate.substr(at) != ".tmp") return 0;
  return pid;
}

// Signal 0 sends nothing and only checks. A process of another user answers EPERM, which still
// means that it exists.
bool ProcessRunning(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH; }

}  // namespace

int RemoveStaleTemporaries(const std::string& path) {
  std::error_code ec;
  fs::path target(path);
  // Links are followed as AtomicFile does by default, so the search runs in the folder where the
  // temporaries were made.
  if (fs::is_symlink(fs::symlink_status(target, ec))) {
    const fs::path real = fs::canonical(target, ec);
    if (!ec) target = real;
  }
  const std::string name = target.filename().string();
  if (name.empty()) return 0;
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  int removed = 0;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const long pid = TemporaryOwner(it->path().filename().string(), name);
    // This process may have an AtomicFile open on the same target, so its own temporaries are left
    // alone.
    if (pid <= 0 || pid == static_cast<long>(getpid()) || ProcessRunning(pid)) continue;
    std::error_code kind;
    if (!fs::is_regular_file(it->symlink_status(kind)) || kind) continue;
    if (fs::remove(it->path(), kind)) ++removed;
  }
  return removed;
}

void ReplaceFileContents(const std::string& path, std::string_view bytes, bool followLinks) {
  AtomicFile f(path, followLinks);
  f.Write(bytes);
  f.Commit();
}

bool ReadFileBytes(const std::string& path, std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bytes.clear();
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

bool ReadRegularFile(const std::string& path, std::string& bytes, uint64_t maxBytes) {
  // Opened without waiting: a named pipe would otherwise block the open
  // itself until a writer came.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // Checked on the open descriptor, not on the path, so the file examined is the one read even if
  // the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) > maxBytes) {
    ::close(fd);
    return false;
  }
  bytes.clear();
  bytes.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // A file that grows past the limit while it is read is refused as well.
    if (n < 0 || bytes.size() + static_cast<size_t>(std::max<ssize_t>(n, 0)) > maxBytes) {
      ::close(fd);
      bytes.clear();
      return false;
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    // The CR is dropped from a last line without LF too. "a\r\n\nb\n" gives "a", "" and "b", with
    // no empty line after the final LF.
    if (end > start && text[end - 1] == '\r') --end;
    lines.emplace_back(text.substr(start, end - start));
    start = next;
  }
  return lines;
}

}  // namespace sulka
