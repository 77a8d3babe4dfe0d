#pragma once
// Writing files so that a failure never destroys the old one: the bytes go to
// a fresh file beside the target, which is renamed over the target only when
// everything was written and flushed. A replaced file keeps its permissions;
// a symbolic link keeps pointing at its file, unless the writer asks for the
// directory entry itself to be replaced. A file that already holds exactly
// the bytes written is not replaced at all: it keeps its time of writing.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sulka {

class AtomicFile {
 public:
  // Creates the temporary file; raises Exception when it cannot.
  explicit AtomicFile(const std::string& path, bool followLinks = true);
  // Without Commit the temporary file is removed and the target stays as it was.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Raises Exception when the bytes cannot be written.
  void Write(const void* data, size_t size);
  void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
  // Makes sure the bytes are on the disk (a full disk may say so only here);
  // for writers that commit several files together once all are safe.
  void Sync();
  // Flushes, closes and renames the temporary file over the target; when the
  // target is a plain file with the same bytes, only drops the temporary.
  void Commit();
  const std::string& Path() const { return path_; }
  // The file that gets replaced (symbolic links followed).
  const std::string& Target() const { return target_; }
  // For writers that write through the descriptor themselves.
  int Fd() const { return fd_; }

 private:
  [[noreturn]] void Fail(int err);
  std::string path_;    // as given, for messages
  std::string target_;  // the file that gets replaced (links followed)
  std::string temp_;
  int fd_ = -1;
};

// The whole contents at once.
void ReplaceFileContents(const std::string& path, std::string_view bytes, bool followLinks = true);

// The whole file; false when it cannot be read.
bool ReadFileBytes(const std::string& path, std::string& bytes);
// The whole file when it is a plain file (links followed) of at most
// maxBytes; false for anything else (a pipe, a device, a folder), which is
// never waited on nor read without end.
bool ReadRegularFile(const std::string& path, std::string& bytes, uint64_t maxBytes = UINT64_MAX);
// The most a small side file (a block's INFO.TXT, a table's .cpg) may hold:
// they are a few lines each.
constexpr uint64_t kMaxSideFileBytes = 1 << 20;
// The lines of a text; lines end with LF or CR LF, and a last line without
// an end counts too.
std::vector<std::string> SplitLines(std::string_view text);

}  // namespace sulka
