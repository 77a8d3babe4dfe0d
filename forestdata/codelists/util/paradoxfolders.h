#pragma once
// Care of the folders of Paradox tables: the lock files a program left
// behind when it ended badly, a write test of a folder, and opening a
// folder of tables read-only.
//
// A lock file another program still holds is that program's: it is left
// alone and the folder is reported as in use. Nothing here writes a lock.

#include <string>
#include <string_view>

namespace sulka {

class Database;

inline constexpr std::string_view kParadoxUsersLock = "Pdoxusrs.lck";
inline constexpr std::string_view kParadoxLock = "Paradox.lck";

// Whether a program holds the file locked (a record lock or a whole-file
// lock of another process).
bool IsLockFileInUse(const std::string& path);

// Deletes the stale lock files "Pdoxusrs.lck" and "Paradox.lck" of the
// folder, of the "PHS" folder beside it and of the program's "ciselnik"
// folder. Lock files in use are kept and their folder reported; false then.
bool DeleteParadoxLockFiles(std::string_view folder);

// Writes and removes the probe file folder + "testZapi.pok" (the folder
// text ends with a separator); true when that went without an error. The
// probe never stays behind.
bool IsDirWritable(std::string_view folder);

// Connects the database to its folder of tables read-only. A folder that
// cannot be written is only read; no lock is put there for others.
void OpenParadoxDatabaseReadOnly(Database& database);

}  // namespace sulka
