#pragma once
// File paths. The program's data, scripts and options come from Windows
// machines, so the paths in them look like "C:\DATA\Lhc\porost.fnr",
// "Sablony\a4.msi" or "\\server\share\x", and one file is often named in
// several spellings of letter case. On Linux they all go through this one
// service:
//
// - Every helper accepts "\" and "/" alike as separators.
// - The folders the service hands out (GetProgramDir, the stand-in for the
//   Windows folder) are native Linux paths with "/". A separator that
//   AddBackslash adds follows the path's own style ("/" unless the path
//   already separates with "\"), so paths built from native folders can be
//   used with the file system directly, and paths from the data keep the
//   form they are written back in.
// - A path taken from data (backslashes, a drive letter, the wrong case)
//   must pass through ResolvePath before it is opened, created or tested.
//   ResolvePath is what every file access uses.
//
// A path beginning with "/" is absolute, as Linux paths are; a single
// leading "\" still counts as relative, as it always has in the data.

#include <string>
#include <string_view>

namespace sulka {

// Folder of the running program, with a trailing "/".
std::string GetProgramDir();

// The folder relative paths resolve against in place of the program's folder.
// Empty (the default) means the program's folder.
std::string DataFolder();
void SetDataFolder(std::string_view folder);

// The folder that stands in for the Windows folder (where INI files shared
// by the programs of a machine live); no trailing separator. By default the
// user's configuration folder for the program ($XDG_CONFIG_HOME/sulka or
// ~/.config/sulka); setting an empty folder returns to that.
std::string GetWindowsDir();
void SetWindowsDir(std::string_view folder);

// The Linux folder a drive letter stands for; "/" unless set. The letter is
// taken without regard to case; an empty folder returns to "/".
std::string DriveFolder(char letter);
void SetDriveFolder(char letter, std::string_view folder);

// False for a path containing ":" or beginning with two separators or with
// "/"; true otherwise, so "\sub\x" is relative.
bool IsRelativePath(std::string_view path);

// The base (the data folder with a trailing separator when set, else the
// program's folder) for an empty name, base + name for a relative name, any
// other name unchanged.
std::string ExpandPath(std::string_view fileName);
// The same against the given base folder; an empty base means ExpandPath.
std::string ExpandPathFrom(std::string_view baseFolder, std::string_view fileName);

// Appends a separator unless the path ends with "\" or "/": the last
// separator the path uses, "/" when it has none. An empty path stays empty
// and the result is "/".
std::string AddBackslash(std::string& path);
std::string IncludeBackslash(std::string& path);
// Removes one trailing "\" or "/".
std::string RemoveBackslash(std::string& path);

// The Linux path of a path written the Windows way: "\" and "/" separate
// components, a drive letter stands for its DriveFolder, a leading separator
// for the root; a relative path stays relative to the current folder. Each
// component that exists is taken in the spelling found on disk, matched
// without regard to case (an exact match wins; among several others the
// first in byte order). From the first component that does not exist on,
// the rest is kept as given, so a new file can be created at the result.
// A trailing separator is kept. ".." stays in the result, except at the top
// of a drive or the root, where it is dropped as Windows does.
std::string ResolvePath(std::string_view path);

}  // namespace sulka
