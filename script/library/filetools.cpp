#include "script/library/filetools.h"
#include "core/elements/classbuilder.h"

#include <fmt/format.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

#include "core/base/exceptions.h"
#include "core/base/numtext.h"
#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/valueelements.h"
#include "core/files/filesystem.h"
#include "exchange/dbf/dbfcreate.h"
#include "platform/process.h"
#include "platform/ui.h"

namespace sulka {

namespace fs = std::filesystem;

SULKA_DEFINE_CLASS(TGetAbsoluteFilePath, "t_ZofPro1") {
  b.String<&TGetAbsoluteFilePath::Path, &TGetAbsoluteFilePath::Path>("Path");
  b.String<&TGetAbsoluteFilePath::RootPath, &TGetAbsoluteFilePath::RootPath>("RootPath");
}
SULKA_DEFINE_CLASS(TGetRelativeFilePath, "t_ZofPro1") {}
SULKA_DEFINE_CLASS(TRunProcess, "t_ZofPro1") {
  b.String<&TRunProcess::FileName, &TRunProcess::FileName>("FileName");
  b.String<&TRunProcess::Params, &TRunProcess::Params>("Params");
}
SULKA_DEFINE_CLASS(TDeleteFile, "t_ZofPro1") { b.String<&TDeleteFile::FileName, &TDeleteFile::FileName>("FileName"); }
SULKA_DEFINE_CLASS(TCopyFile, "t_ZofPro1") {
  b.String<&TCopyFile::FileName1, &TCopyFile::FileName1>("FileName1");
  b.Integer<&TCopyFile::ProgressSize, &TCopyFile::ProgressSize>("ProgressSize");
}
SULKA_DEFINE_CLASS(TFileExists, "t_ZofPro1") {}
SULKA_DEFINE_CLASS(TDirectoryExists, "t_ZofPro1") {}
SULKA_DEFINE_CLASS(TCopyDirectory, "t_ZofPro1") {
  b.String<&TCopyDirectory::Directory, &TCopyDirectory::Directory>("Directory");
  b.String<&TCopyDirectory::Directory1, &TCopyDirectory::Directory1>("Directory1");
}
SULKA_DEFINE_CLASS(TForceDirectories, "t_ZofPro1") {
  b.String<&TForceDirectories::Directory, &TForceDirectories::Directory>("Directory");
}
SULKA_DEFINE_CLASS(THTMLHelp, "t_ZofPro1") { b.String<&THTMLHelp::FileName, &THTMLHelp::FileName>("FileName"); }
SULKA_DEFINE_CLASS(TCreateTable, "t_ZofPro1") {
  b.String<&TCreateTable::TableName, &TCreateTable::TableName>("TableName");
  b.String<&TCreateTable::GetNextFieldDef, &TCreateTable::SetNextFieldDef>("NextFieldDef");
  b.String<&TCreateTable::CRTFileName, &TCreateTable::CRTFileName>("CRTFileName");
}

void RegisterFileToolsModule() {
  for (const ElementClass* c :
       {&TGetAbsoluteFilePath::StaticClass(), &TGetRelativeFilePath::StaticClass(), &TRunProcess::StaticClass(),
        &TDeleteFile::StaticClass(), &TCopyFile::StaticClass(), &TFileExists::StaticClass(),
        &TDirectoryExists::StaticClass(), &TCopyDirectory::StaticClass(), &TForceDirectories::StaticClass(),
        &THTMLHelp::StaticClass(), &TCreateTable::StaticClass()})
    RegisterElementClass(*c);
}

namespace {

bool IsFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(ResolvePath(path), ec);
}

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(ResolvePath(path), ec);
}

// Upper case with "\" for "/", so that two spellings of a path compare.
std::string PathKey(std::string_view path) {
  std::string key = UpperCase(path);
  std::replace(key.begin(), key.end(), '\\', '/');
  return key;
}

// Progress and pending window messages at most this often: a copy of many
// small blocks would otherwise spend its time on them.
constexpr auto kFeedbackEvery = std::chrono::milliseconds(100);

class Throttle {
 public:
  bool Due() {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < kFeedbackEvery) return false;
    last_ = now;
    return true;
  }

 private:
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// The answers of a file copy.
enum class CopyResult { Done = 0, NoSource = 1, ReadFailed = 2, WriteFailed = 3 };

// What one copy learnt about the file systems it copies between, kept for
// the next file of a folder: a refused way is not tried for every file.
struct CopyWays {
  bool noClone = false;  // the target's file system shares no blocks
  bool noRange = false;  // copy_file_range not possible between these two
  bool noUnnamed = false;  // the target's file system makes no unnamed files
};

// A name beside the target for a temporary, not used by this process before.
std::string TemporaryName(const std::string& target) {
  static std::atomic<uint32_t> counter{0};
  const size_t slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  return fmt::format("{}/.{}.{}-{}", folder, name, ::getpid(), counter.fetch_add(1));
}

// A new file beside the target, for the copy to go to; -1 when none can be
// made. It gets the source's permissions (less the umask) at once.
int OpenTemporary(const std::string& target, mode_t mode, std::string& temp) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = TemporaryName(target);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Unnamed files get their name through /proc/self/fd.
bool CanNameUnnamedFiles() {
  static const bool can = ::access("/proc/self/fd", X_OK) == 0;
  return can;
}

// Copies a file through a temporary beside the target, renamed over it only
// when the copy is whole. onBlock gets the bytes copied so far.
CopyResult CopyOneFile(const std::string& source, const std::string& target,
                       const std::function<void(uint64_t)>& onBlock, CopyWays& ways) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return CopyResult::ReadFailed;
  struct stat st {};
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    return CopyResult::ReadFailed;
  }
  // A copy onto the file itself is refused: it has nothing to gain and
  // would empty the file were it written in place.
  const auto sameFile = [&] {
    struct stat tst {};
    return ::stat(target.c_str(), &tst) == 0 && tst.st_dev == st.st_dev && tst.st_ino == st.st_ino;
  };
  // The copy goes to a file without a name where the system offers one: it
  // gets its name only when whole, and nothing is left behind when it fails.
  // Elsewhere to a named temporary beside the target.
  const mode_t mode = st.st_mode & 07777;
  const size_t slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash);
  std::string temp;
  if (!CanNameUnnamedFiles()) ways.noUnnamed = true;
  int out = ways.noUnnamed ? -1 : ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (out < 0) {
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) ways.noUnnamed = true;
    if (sameFile()) {
      ::close(in);
      return CopyResult::WriteFailed;
    }
    out = OpenTemporary(target, mode, temp);
  }
  if (out < 0) {
    ::close(in);
    return CopyResult::WriteFailed;
  }
  CopyResult result = CopyResult::Done;
  uint64_t done = 0;
  const auto size = static_cast<uint64_t>(st.st_size);
  std::vector<char> buffer;
  // Large steps keep the system calls few; each still ends well within the
  // time between two progress updates.
  constexpr size_t kChunk = 64u << 20;
  // A file system that shares blocks copies the whole file at once.
  bool cloned = false;
  if (size > 0 && !ways.noClone) {
    cloned = ::ioctl(out, FICLONE, in) == 0;
    if (!cloned && (errno == EOPNOTSUPP || errno == ENOTTY || errno == EXDEV || errno == EINVAL))
      ways.noClone = true;
  }
  if (cloned) {
    done = size;
    if (onBlock) onBlock(done);
  } else if (size > kChunk) {
    ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  // The size read at the start ends the copy without one more call to see
  // the end; a file that seems empty (some system files) is read to its end.
  while (!cloned && (size == 0 || done < size)) {
    ssize_t n = -1;
    if (!ways.noRange) {
      n = ::copy_file_range(in, nullptr, out, nullptr, kChunk, 0);
      if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
        ways.noRange = true;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        // Which side failed is not told: the source is read again to see.
        char probe = 0;
        result = ::pread(in, &probe, 1, static_cast<off_t>(done)) < 0 ? CopyResult::ReadFailed
                                                                         : CopyResult::WriteFailed;
        break;
      }
    } else {
      if (buffer.empty()) buffer.resize(1u << 20);
      n = ::read(in, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        result = CopyResult::ReadFailed;
        break;
      }
      for (ssize_t written = 0; written < n;) {
        const ssize_t w = ::write(out, buffer.data() + written, static_cast<size_t>(n - written));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
          result = CopyResult::WriteFailed;
          break;
        }
        written += w;
      }
      if (result != CopyResult::Done) break;
    }
    if (n == 0) break;
    done += static_cast<uint64_t>(n);
    if (onBlock) onBlock(done);
  }
  ::close(in);
  if (temp.empty() && result == CopyResult::Done) {
    // The unnamed copy takes the target's name when the name is free; over
    // an existing file it goes by a named temporary renamed over it.
    const std::string self = "/proc/self/fd/" + std::to_string(out);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      if (errno != EEXIST || sameFile()) {
        result = CopyResult::WriteFailed;
      } else {
        for (int attempt = 0; attempt < 100 && temp.empty(); ++attempt) {
          std::string name = TemporaryName(target);
          if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) temp = std::move(name);
          else if (errno != EEXIST) break;
        }
        if (temp.empty()) result = CopyResult::WriteFailed;
      }
    }
  }
  if (::close(out) != 0 && result == CopyResult::Done) result = CopyResult::WriteFailed;
  if (result == CopyResult::Done && !temp.empty() && ::rename(temp.c_str(), target.c_str()) != 0)
    result = CopyResult::WriteFailed;
  if (result != CopyResult::Done && !temp.empty()) ::unlink(temp.c_str());
  return result;
}

bool IsUrl(std::string_view text) {
  // A scheme of two characters at least (one is a drive letter), then ":".
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon < 2) return false;
  const auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!isAlpha(text[0])) return false;
  for (size_t i = 1; i < colon; ++i) {
    const char c = text[i];
    if (!isAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return colon + 1 < text.size();
}

}  // namespace

// ---------------------------------------------------------------------------
// Paths

std::string TGetAbsoluteFilePath::GetArgumentName(int index) {
  if (index == 0) return "Path";
  if (index == 1) return "RootPath";
  return {};
}

void TGetAbsoluteFilePath::DoIt() { Result = ExpandPathFrom(RootPath, Path); }

void TGetRelativeFilePath::DoIt() {
  Result = Path;
  const bool absolute = Path.find(':') != std::string::npos || (!Path.empty() && Path[0] == '/');
  if (!absolute) return;
  std::string base = RootPath.empty() ? GetProgramDir() : RootPath;
  AddBackslash(base);
  const std::string key = PathKey(Path);
  const std::string baseKey = PathKey(base);
  if (key.compare(0, baseKey.size(), baseKey) != 0) return;
  // Upper-casing keeps the number of characters, not always of bytes.
  Result = Path.substr(Utf8Offset(Path, Utf8Length(base)));
}

// ---------------------------------------------------------------------------
// Programs and help

std::string TRunProcess::GetArgumentName(int index) {
  if (index == 0) return "FileName";
  if (index == 1) return "Params";
  return {};
}

void TRunProcess::DoIt() {
  Error = 0;
  if (!FileName.empty()) {
    const std::string program = ResolvePath(ExpandPath(FileName));
    if (::access(program.c_str(), X_OK) != 0 || !IsFile(program)) {
      Error = 1;
      Report("Program " + FileName + " nelze nalézt nebo spustit.");
      return;
    }
    std::vector<std::string> args;
    if (!Params.empty()) args.push_back(Params);
    if (!ProgramLauncher().Start(fs::absolute(program).string(), args)) {
      Error = 2;
      Report("Program " + FileName + " se nepodařilo spustit.");
    }
    return;
  }
  if (Params.empty()) return;
  std::string target = Params;
  if (!IsUrl(Params)) {
    target = ResolvePath(ExpandPath(Params));
    std::error_code ec;
    if (!fs::exists(target, ec)) {
      Error = 1;
      Report("Soubor ani složku " + Params + " nelze nalézt, nelze je otevřít.");
      return;
    }
    target = fs::absolute(target).string();
  }
  if (!ProgramLauncher().Open(target)) {
    Error = 2;
    Report("Pro " + Params + " není program, který by jej otevřel.");
  }
}

void THTMLHelp::DoIt() {
  Error = 0;
  if (!IsFile(ExpandPath(FileName))) {
    Error = 1;
    Report("Soubor nápovědy " + FileName + " nelze nalézt.");
    return;
  }
  if (!ProgramLauncher().Open(fs::absolute(ResolvePath(ExpandPath(FileName))).string())) {
    Error = 2;
    Report("Nápovědu " + FileName + " nelze otevřít: není nainstalován prohlížeč nápovědy.");
  }
}

// ---------------------------------------------------------------------------
// Files

void TDeleteFile::DoIt() {
  if (!IsFile(FileName)) return;
  std::error_code ec;
  if (!fs::remove(ResolvePath(FileName), ec) && ec)
    throw Exception("Soubor " + FileName + " nelze smazat: " + ec.message());
}

void TFileExists::DoIt() { Result = IsFile(FileName) ? "true" : "false"; }

void TDirectoryExists::DoIt() { Result = IsFolder(FileName) ? "true" : "false"; }

std::string TCopyFile::GetArgumentName(int index) {
  if (index == 0) return "FileName";
  if (index == 1) return "FileName1";
  if (index == 2) return "ProgressSize";
  return {};
}

void TCopyFile::DoIt() {
  Error = 0;
  Result.clear();
  const auto fail = [&](CopyResult r) {
    Error = static_cast<int32_t>(r);
    Result = IntToStr(Error);
  };
  if (!IsFile(FileName)) return fail(CopyResult::NoSource);
  const std::string source = ResolvePath(FileName);
  if (FileName1.empty()) return fail(CopyResult::WriteFailed);
  const std::string target = ResolvePath(FileName1);
  std::error_code ec;
  const uint64_t size = fs::file_size(source, ec);
  const uint64_t threshold = ProgressSize <= 0 ? 1024 : static_cast<uint64_t>(ProgressSize);
  const bool progress = !ec && size > threshold;
  // Progress positions are 32-bit: a larger file counts in larger units.
  uint64_t unit = 1;
  while (size / unit > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) unit *= 1024;
  if (progress) {
    StartProgress("Copy " + FileName, 0, static_cast<int32_t>(size / unit));
    ProgressText(FileName1);
    SetProgress(0);
  }
  Throttle throttle;
  CopyWays ways;
  const CopyResult r = CopyOneFile(source, target, [&](uint64_t done) {
    if (!throttle.Due()) return;
    if (progress) SetProgress(static_cast<int32_t>(done / unit));
    MessagePump().ProcessMessages();
  }, ways);
  if (progress) EndProgress();
  if (r != CopyResult::Done) fail(r);
}

// ---------------------------------------------------------------------------
// Folders

std::string TCopyDirectory::GetArgumentName(int index) {
  if (index == 0) return "Directory";
  if (index == 1) return "Directory1";
  return {};
}

void TCopyDirectory::DoIt() {
  Result = "0";
  if (!IsFolder(Directory)) {
    Result = "1";
    return;
  }
  if (!IsFolder(Directory1)) {
    Result = "2";
    return;
  }
  std::error_code ec;
  const fs::path source = fs::canonical(ResolvePath(Directory), ec);
  const fs::path into = fs::canonical(ResolvePath(Directory1), ec);
  if (ec) {
    Result = "1";
    return;
  }
  // A target inside the source would copy its own copy without end.
  const auto [sourceEnd, intoAt] = std::mismatch(source.begin(), source.end(), into.begin(), into.end());
  if (sourceEnd == source.end()) {
    Result = "3";
    return;
  }
  // The tree first, within what a folder listing holds: a tree cut short
  // must not be copied in part and called done.
  struct Entry {
    fs::path relative;
    bool folder;
  };
  std::vector<Entry> entries;
  StartProgress("copy Dir " + Directory + " to " + Directory1, 0, 0);
  ProgressText("Čtení složky ...");
  const auto end = [&](const char* result) {
    Result = result;
    EndProgress();
  };
  {
    fs::recursive_directory_iterator it(source, fs::directory_options::none, ec), last;
    for (; !ec && it != last; it.increment(ec)) {
      if (entries.size() >= static_cast<size_t>(TDirectoryElement::kListElements) ||
          it.depth() >= TDirectoryElement::kListDepth)
        return end("4");
      const bool folder = it->is_directory(ec);
      // The listing's paths all begin with the source: cut lexically, without
      // asking the file system about every part of every path again.
      entries.push_back({it->path().lexically_relative(source), folder});
    }
    if (ec) return end("1");
  }
  SetProgressMax(static_cast<int32_t>(entries.size()));
  const fs::path top = into / source.filename();
  fs::create_directories(top, ec);
  if (ec) return end("2");
  Throttle throttle;
  CopyWays ways;
  bool failed = false;
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (throttle.Due()) {
      SetProgress(static_cast<int32_t>(i + 1));
      ProgressText(e.relative.filename().string());
      MessagePump().ProcessMessages();
    }
    const fs::path target = top / e.relative;
    if (e.folder) {
      // The listing names a folder before what it holds.
      fs::create_directory(target, ec);
      failed = failed || ec;
    } else if (CopyOneFile((source / e.relative).string(), target.string(), nullptr, ways) != CopyResult::Done) {
      failed = true;
    }
  }
  if (failed) Report("Složku " + Directory + " se nepodařilo zkopírovat celou.");
  end(failed ? "5" : "0");
}

void TForceDirectories::DoIt() {
  Result = "1";
  if (Directory.empty()) return;
  const std::string path = ResolvePath(Directory);
  std::error_code ec;
  fs::create_directories(path, ec);
  if (fs::is_directory(path, ec)) Result = "0";
}

// ---------------------------------------------------------------------------
// dBASE tables

TStringListElement* TCreateTable::GetDefinitions() { return FindOrCreateElement<TStringListElement>(this, "DBF_Def"); }

void TCreateTable::SetNextFieldDef(const std::string& text) {
  lastDef_ = UpperCase(text);
  if (lastDef_.find(".CRT") != std::string::npos || lastDef_.find(".DBF") != std::string::npos) {
    CRTFileName = lastDef_;
    return;
  }
  const std::vector<std::string> items = SplitCommaText(lastDef_);
  if (items.size() < 3) {
    Error = 3;
    return;
  }
  const std::string name = TrimSpaces(items[0]);
  const std::string type = TrimSpaces(items[1]);
  const char letter = type.empty() ? ' ' : type[0];
  int32_t width = 3;
  if (!TryStrToInt(TrimSpaces(items[2]), width)) width = 3;
  int32_t decimals = 0;
  if (items.size() > 3 && !TryStrToInt(TrimSpaces(items[3]), decimals)) decimals = 0;
  // What a dBASE table cannot hold is refused here, before any file exists.
  const bool knownType = std::string_view("CNFLDM").find(letter) != std::string_view::npos;
  if (!knownType || name.empty() || name.size() > 10 || width < 1 || width > 254 || decimals < 0 ||
      (decimals > 0 && decimals >= width)) {
    Error = 3;
    return;
  }
  auto* def = new TFieldDefElement();
  SetFieldDef(def, name, letter, static_cast<uint16_t>(width), static_cast<uint16_t>(decimals));
  GetDefinitions()->SetNextElement(def);
}

void TCreateTable::DoIt() {
  if (Error > 0) {
    Result = IntToStr(Error);
    return;
  }
  if (TableName.empty()) {
    Error = 1;
    Result = "1";
    return;
  }
  if (!CRTFileName.empty()) {
    bool found = false;
    if (!CreateDBFByTemplate(ExpandPath(CRTFileName), TableName, found)) Error = 2;
  } else if (GetDefinitions()->GetCount() == 0) {
    Error = 1;
  } else if (!CreateDBFTable(TableName, GetDefinitions())) {
    Error = 2;
  }
  Result = IntToStr(Error);
}

}  // namespace sulka
