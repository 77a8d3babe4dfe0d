#pragma once
// What keeps two running programs from overwriting each other's project:
// the lock file beside the project file, naming the computer and the
// process that hold the project open, and the stamp of a file as it was
// read, which tells whether someone else wrote it since.

#include <cstdint>
#include <string>

namespace sulka {

class ProjectLock {
 public:
  // Who holds a lock; empty host when the file names nobody readable.
  struct Holder {
    std::string host;
    int64_t pid = 0;
  };

  ProjectLock() = default;
  ~ProjectLock() { Release(); }
  ProjectLock(const ProjectLock&) = delete;
  ProjectLock& operator=(const ProjectLock&) = delete;

  // The lock file of a project file: beside it, with the extension ".LCK".
  static std::string PathFor(const std::string& projectFile);
  // This computer and this process as a lock names them.
  static Holder Self();

  // Takes the lock of the project file. False when another running
  // program holds it (holder says who). A lock left by a process of this
  // computer that no longer runs (a crash) is taken over; one that names
  // this very process is ours already. A folder where no lock can be made
  // (read-only medium) gives true without a lock held.
  bool Take(const std::string& projectFile, Holder& holder);
  // Removes the lock file when it still names this process.
  void Release();
  // The lock file held; empty when none is.
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// A file as it lies on the disk: another program's write changes its
// identity (a file replaced whole), its size or its time.
struct FileStamp {
  bool exists = false;
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modifiedNs = 0;
  bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const std::string& path);

}  // namespace sulka
