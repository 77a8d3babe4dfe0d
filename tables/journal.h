#pragma once
// Inside the engine: the undo journal of a folder transaction on disk.
//
// Before a write inside a transaction replaces bytes of a table file (or
// of any file beside it: an index, a memo file), the bytes it replaces go
// into the journal file of the folder, written before the file itself is
// touched. Commit removes the journal once every file is written; a
// program that dies before that leaves it, and the next open of a table of
// the folder (in this process or another) puts every file back as it was
// before the transaction. A journal whose last record was cut short by the
// end of the program only lost the record of a write that was never made.
//
// The journal holds the files' old bytes by name relative to its folder,
// so a folder moved or copied after a crash is put back where it lies.

#include <cstdint>
#include <string>
#include <string_view>

namespace sulka {

// The file name of a folder's journal.
inline constexpr std::string_view kJournalFileName = "~SULKA.JNL";

class FolderJournal {
 public:
  explicit FolderJournal(std::string folder);
  // Without Finish or Discard the journal stays on disk for the next open.
  ~FolderJournal();
  FolderJournal(const FolderJournal&) = delete;
  FolderJournal& operator=(const FolderJournal&) = delete;

  const std::string& Folder() const { return folder_; }
  // Each raises EDatabaseError when the journal cannot be written: the
  // write it was to protect must not then be made.
  // The size a file had before its first write (cut back to it on undo).
  void NoteSize(const std::string& path, uint64_t size);
  // Bytes of a file about to be replaced.
  void NoteRange(const std::string& path, uint64_t offset, std::string_view bytes);
  // The whole old content of a file about to be replaced whole.
  void NoteWhole(const std::string& path, std::string_view bytes);
  // A copy of a file's old content, renamed back over it on undo.
  void NoteCopy(const std::string& path, const std::string& copy);
  // The transaction ended (committed, or rolled back by the program):
  // the journal goes.
  void Finish();
  bool Active() const { return fd_ >= 0; }

 private:
  void Append(char kind, const std::string& path, uint64_t number, std::string_view bytes);
  void OpenFile();
  std::string folder_;
  std::string file_;
  int fd_ = -1;
  bool failed_ = false;
};

// Puts back what an unfinished transaction of another run changed in the
// folder of the file path (a table being opened), when its journal is
// there and no live program holds it; the tables of the folder open in
// this process are read again. Raises EDatabaseError when the files cannot
// be put back (the journal stays for the next try).
void RecoverFolderOf(const std::string& path);

// For tests: a hook called after each write a journal protects (the bytes
// handed to the file), with the number of such writes so far in the
// process.
using JournalWriteHook = void (*)(uint64_t count);
void SetJournalWriteHook(JournalWriteHook hook);
bool JournalWriteHooked();
void JournalWriteMade();

}  // namespace sulka
