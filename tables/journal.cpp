#include "tables/journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include <fmt/format.h>

#include "tables/store.h"

namespace sulka {

namespace fs = std::filesystem;

namespace {

// A record: magic, kind, name length, name, number, byte count, bytes and
// a checksum of all before it. A record cut short or damaged ends the
// journal: its write was never made.
constexpr uint32_t kMagic = 0x4C4E4A53;  // "SJNL"

uint64_t Checksum(const std::string& bytes) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

void Put(std::string& out, uint64_t v, int n) {
  for (int i = 0; i < n; ++i, v >>= 8) out.push_back(char(v & 0xFF));
}

uint64_t Get(const char* p, int n) {
  uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

// Folders whose journal a transaction of this process writes now: their
// tables opened meanwhile are not put back.
std::mutex& LiveMutex() {
  static std::mutex m;
  return m;
}
std::set<std::string>& LiveFolders() {
  static std::set<std::string> folders;
  return folders;
}

std::string FolderKey(const std::string& folder) { return StoreKey(folder); }

std::atomic<JournalWriteHook> writeHook{nullptr};
std::atomic<uint64_t> writeCount{0};

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

}  // namespace

void SetJournalWriteHook(JournalWriteHook hook) { writeHook = hook; }
bool JournalWriteHooked() { return writeHook.load(std::memory_order_relaxed) != nullptr; }

void JournalWriteMade() {
  const uint64_t n = ++writeCount;
  if (JournalWriteHook hook = writeHook.load()) hook(n);
}

FolderJournal::FolderJournal(std::string folder)
    : folder_(std::move(folder)), file_((fs::path(folder_) / kJournalFileName).string()) {}

FolderJournal::~FolderJournal() {
  if (fd_ >= 0) ::close(fd_);  // the journal stays: the next open puts the files back
  if (fd_ >= 0 || failed_) {
    std::lock_guard lock(LiveMutex());
    LiveFolders().erase(FolderKey(folder_));
  }
}

void FolderJournal::OpenFile() {
  if (fd_ >= 0) return;
  // A journal left by an earlier run is put back before this one begins:
  // its files would otherwise keep what the dead run half wrote.
  RecoverFolderOf(file_);
  fd_ = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
  if (fd_ < 0)
    RaiseDatabaseError(fmt::format("Transakci ve složce {} nelze začít: deník {} nelze vytvořit: {}", folder_, file_,
                                   std::strerror(errno)));
  // Held while the program lives: another program opening a table of the
  // folder meanwhile leaves this journal alone.
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd_);
    fd_ = -1;
    RaiseDatabaseError(fmt::format("Transakci ve složce {} nelze začít: deník {} drží jiná transakce ({}).", folder_,
                                   file_, std::strerror(err)));
  }
  std::lock_guard lock(LiveMutex());
  LiveFolders().insert(FolderKey(folder_));
}

void FolderJournal::Append(char kind, const std::string& path, uint64_t number, std::string_view bytes) {
  OpenFile();
  std::error_code ec;
  std::string name = fs::path(path).lexically_relative(folder_).string();
  if (name.empty() || name.starts_with("..")) name = fs::absolute(path, ec).string();
  std::string rec;
  rec.reserve(32 + name.size() + bytes.size());
  Put(rec, kMagic, 4);
  rec.push_back(kind);
  Put(rec, name.size(), 4);
  rec += name;
  Put(rec, number, 8);
  Put(rec, bytes.size(), 8);
  rec.append(bytes.data(), bytes.size());
  Put(rec, Checksum(rec), 8);
  if (!WriteAll(fd_, rec.data(), rec.size())) {
    failed_ = true;
    RaiseDatabaseError(fmt::format("Tabulku {} nelze zapsat v transakci: do deníku {} nelze zapsat: {}", path, file_,
                                   std::strerror(errno)));
  }
}

void FolderJournal::NoteSize(const std::string& path, uint64_t size) { Append('S', path, size, {}); }
void FolderJournal::NoteRange(const std::string& path, uint64_t offset, std::string_view bytes) {
  Append('R', path, offset, bytes);
}
void FolderJournal::NoteWhole(const std::string& path, std::string_view bytes) { Append('W', path, 0, bytes); }
void FolderJournal::NoteCopy(const std::string& path, const std::string& copy) {
  Append('C', path, 0, fs::path(copy).filename().string());
}

void FolderJournal::Finish() {
  if (fd_ < 0) return;
  // Removed while still held: a program that opened it meanwhile finds,
  // once it holds it, a journal no longer in the folder and leaves it.
  std::error_code ec;
  fs::remove(file_, ec);
  ::close(fd_);
  fd_ = -1;
  std::lock_guard lock(LiveMutex());
  LiveFolders().erase(FolderKey(folder_));
}

// --- Putting a folder back ----------------------------------------------------------

namespace {

struct Record {
  char Kind;
  std::string Path;
  uint64_t Number;
  std::string Bytes;
};

std::vector<Record> ReadRecords(const std::string& bytes, const std::string& folder) {
  std::vector<Record> out;
  size_t at = 0;
  while (at + 4 + 1 + 4 <= bytes.size()) {
    const char* p = bytes.data() + at;
    if (Get(p, 4) != kMagic) break;
    const uint64_t nameLength = Get(p + 5, 4);
    if (nameLength > bytes.size() - at - 9 || bytes.size() - at - 9 - nameLength < 16) break;
    const uint64_t count = Get(p + 9 + nameLength + 8, 8);
    const size_t body = 9 + size_t(nameLength) + 16;
    if (count > bytes.size() - at - body || bytes.size() - at - body - count < 8) break;
    const size_t length = body + size_t(count);
    if (Get(p + length, 8) != Checksum(bytes.substr(at, length))) break;
    Record r;
    r.Kind = p[4];
    const fs::path name(std::string(p + 9, size_t(nameLength)));
    r.Path = (name.is_absolute() ? name : fs::path(folder) / name).string();
    r.Number = Get(p + 9 + nameLength, 8);
    r.Bytes.assign(p + body, size_t(count));
    out.push_back(std::move(r));
    at += length + 8;
  }
  return out;
}

// Puts the records back, last first; answers why it could not (empty when
// done). Putting back twice does no harm, so a run that dies while doing
// it leaves a journal the next run completes.
std::string Undo(const std::vector<Record>& records) {
  std::map<std::string, uint64_t> sizes;
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    const Record& r = *it;
    std::error_code ec;
    switch (r.Kind) {
      case 'S': sizes[r.Path] = r.Number; break;
      case 'R': {
        const int fd = ::open(r.Path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return fmt::format("{}: {}", r.Path, std::strerror(errno));
        const bool ok = ::lseek(fd, off_t(r.Number), SEEK_SET) >= 0 && WriteAll(fd, r.Bytes.data(), r.Bytes.size());
        const int err = errno;
        ::close(fd);
        if (!ok) return fmt::format("{}: {}", r.Path, std::strerror(err));
        break;
      }
      case 'W': {
        const std::string temp = r.Path + ".~old";
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return fmt::format("{}: {}", temp, std::strerror(errno));
        const bool ok = WriteAll(fd, r.Bytes.data(), r.Bytes.size()) && ::fsync(fd) == 0;
        const int err = errno;
        ::close(fd);
        if (ok) fs::rename(temp, r.Path, ec);
        if (!ok || ec) {
          fs::remove(temp, ec);
          return fmt::format("{}: {}", r.Path, ok ? ec.message() : std::strerror(err));
        }
        sizes.erase(r.Path);  // the content put back is whole
        break;
      }
      case 'C': {
        const std::string copy = (fs::path(r.Path).parent_path() / r.Bytes).string();
        // A copy already renamed back by an earlier try is gone: the file
        // is the old one.
        if (fs::exists(copy, ec)) fs::rename(copy, r.Path, ec);
        if (ec) return fmt::format("{}: {}", r.Path, ec.message());
        sizes.erase(r.Path);
        break;
      }
      default: break;
    }
  }
  for (auto& [path, size] : sizes) {
    std::error_code ec;
    if (fs::exists(path, ec)) fs::resize_file(path, size, ec);
    if (ec) return fmt::format("{}: {}", path, ec.message());
  }
  return {};
}

}  // namespace

void RecoverFolderOf(const std::string& path) {
  const fs::path folder = fs::path(path).parent_path();
  const std::string file = (folder / kJournalFileName).string();
  std::error_code ec;
  if (!fs::exists(file, ec)) return;
  {
    std::lock_guard lock(LiveMutex());
    if (LiveFolders().count(FolderKey(folder.string()))) return;
  }
  const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return;  // gone meanwhile, or not ours to touch: the tables are read as they are
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);  // a live program's transaction
    return;
  }
  struct stat held {}, named {};
  if (::fstat(fd, &held) != 0 || ::stat(file.c_str(), &named) != 0 || held.st_ino != named.st_ino ||
      held.st_dev != named.st_dev) {
    ::close(fd);  // finished and removed by its program meanwhile
    return;
  }
  std::string bytes;
  char buf[1 << 16];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    bytes.append(buf, size_t(n));
  }
  const std::vector<Record> records = ReadRecords(bytes, folder.string());
  const std::string why = Undo(records);
  if (why.empty()) fs::remove(file, ec);
  ::close(fd);
  std::set<std::string> touched;
  for (const Record& r : records) touched.insert(r.Path);
  for (const std::string& p : touched) ReloadOpenStore(StoreKey(p));
  if (!why.empty())
    RaiseDatabaseError(fmt::format(
        "Tabulky ve složce {} nelze vrátit do stavu před nedokončeným zápisem ({}); deník {} zůstává pro další pokus.",
        folder.string(), why, file));
}

}  // namespace sulka
