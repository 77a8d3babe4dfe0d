#include "forestdata/codelists/base/collectionfiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <vector>

#include "core/base/exceptions.h"
#include "core/base/numtext.h"
#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/element.h"
#include "core/elements/owned.h"
#include "core/files/inifile.h"
#include "core/files/objectfile.h"
#include "core/files/objectloader.h"
#include "forestdata/codelists/base/lesniprvek.h"
#include "forestdata/codelists/util/routines.h"
#include "platform/questions.h"
#include "platform/ui.h"

namespace sulka {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kCollectionSection = "Sdileni";
constexpr std::string_view kKey = "Prave_uziva";

// Where the file name proper begins (after the last separator).
size_t NameStart(std::string_view path) {
  const size_t sep = path.find_last_of("\\/");
  return sep == std::string_view::npos ? 0 : sep + 1;
}

// The position of the extension's "." in the file name; npos without one.
// A "." in a folder name is no extension: a backup or marker named from it
// would land in another folder.
size_t ExtensionDot(std::string_view path) {
  const size_t dot = path.rfind('.');
  return dot == std::string_view::npos || dot < NameStart(path) ? std::string_view::npos : dot;
}

// Holds a lock of the marker's folder while the marker is read and
// written: the folder itself is never replaced, unlike the marker, which
// an INI save puts in place anew. Every program of ours takes it.
class MarkerLock {
 public:
  explicit MarkerLock(const std::string& markerPath) {
    const fs::path folder = fs::path(markerPath).parent_path();
    fd_ = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) throw Exception("Složka souboru \"" + markerPath + "\" není přístupná.");
    while (flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      // A file system that keeps no such locks (some network shares):
      // the marker is then read and written as it always was.
      locked_ = false;
      break;
    }
  }
  ~MarkerLock() {
    if (locked_) flock(fd_, LOCK_UN);
    close(fd_);
  }
  MarkerLock(const MarkerLock&) = delete;
  MarkerLock& operator=(const MarkerLock&) = delete;

 private:
  int fd_ = -1;
  bool locked_ = true;
};

std::string ReadHolder(const std::string& markerPath) {
  IniFile ini(markerPath);
  std::string holder = TrimSpaces(ini.ReadString(kCollectionSection, kKey, kNikdo));
  return holder.empty() ? std::string(kNikdo) : holder;
}

void WriteHolder(const std::string& markerPath, std::string_view holder) {
  IniFile ini(markerPath);
  ini.WriteString(kCollectionSection, kKey, holder);
  ini.Save();
}

bool IsThisComputer(std::string_view holder) { return SameTextUpper(holder, GetComputerNameText()); }

// A name for the new file beside the target, unique in this process and
// among processes.
std::string TemporaryBeside(const std::string& path) {
  static std::atomic<int> counter{0};
  const fs::path p(path);
  return (p.parent_path() / ("." + p.filename().string() + "." + IntToStr(getpid()) + "." +
                             IntToStr(counter.fetch_add(1)) + ".tmp"))
      .string();
}

}  // namespace

std::string BackupFileName(std::string_view fileName, int n) {
  const std::string number = IntToStr(n);
  const size_t dot = ExtensionDot(fileName);
  if (dot == std::string_view::npos) return std::string(fileName) + number;
  return std::string(fileName.substr(0, dot)) + number + std::string(fileName.substr(dot));
}

std::string SharingMarkerFileName(std::string_view collectionFile) {
  const size_t dot = ExtensionDot(collectionFile);
  return std::string(collectionFile.substr(0, dot)) + ".UZI";
}

std::string ReadSharingHolder(std::string_view markerFile) {
  const std::string path = ResolvePath(markerFile);
  MarkerLock lock(path);
  return ReadHolder(path);
}

TOwnerEntity* LoadOwnerEntityFile(std::string_view fileName, bool reportMissing) {
  const std::string quoted = "\"" + std::string(fileName) + "\"";
  std::error_code ec;
  if (!fs::is_regular_file(ResolvePath(fileName), ec)) {
    if (reportMissing) Report("Soubor " + quoted + " neexistuje.");
    return nullptr;
  }
  Owned<TLoad> loader = MakeOwned<TLoad>();
  loader->FileName = std::string(fileName);
  try {
    loader->DoIt();
  } catch (const std::exception&) {
    Report("Soubor " + quoted + " nejde načíst jako Fnr.");
    return nullptr;
  }
  TElement* root = loader->GetOutput();
  if (root && root->Is<TOwnerEntity>()) return root->As<TOwnerEntity>();
  Report("Soubor " + quoted + " neobsahuje TOwnerEntity.");
  if (root) root->Free();  // nobody else would ever hold it
  return nullptr;
}

bool SaveOwnerEntityFile(TElement* element, std::string_view fileName, int backups) {
  MessagePump().ProcessMessages();
  std::string step;
  const std::string path = ResolvePath(fileName);
  std::string temp;
  struct Move {
    std::string from, to;
  };
  std::vector<Move> moved;
  std::string trash;
  try {
    step = "1";
    const fs::path folder = fs::path(path).parent_path();
    if (!folder.empty()) fs::create_directories(folder);
    // The new file first: until it is complete nothing else changes.
    temp = TemporaryBeside(path);
    Owned<TSave> saver = MakeOwned<TSave>();
    saver->FileName = temp;
    step = "3";
    saver->SetInput(element);
    step = "4";
    MessagePump().ProcessMessages();
    step = "5";
    saver->DoIt();
    step = "6";
    MessagePump().ProcessMessages();
    step = "7";
    saver.reset();
    step = "8";
    // Then the backups move one number up; the oldest is put aside until
    // the new file stands, so that a failure can put everything back.
    step = "2";
    for (int i = backups - 1; i >= 0; --i) {
      const std::string source = i == 0 ? path : BackupFileName(path, i);
      const std::string target = BackupFileName(path, i + 1);
      std::error_code ec;
      if (fs::exists(fs::symlink_status(target, ec))) {
        trash = TemporaryBeside(target);
        fs::rename(target, trash);
      }
      if (fs::exists(fs::symlink_status(source, ec))) {
        fs::rename(source, target);
        moved.push_back({source, target});
      }
    }
    step = "9";
    fs::rename(temp, path);
    temp.clear();
    if (!trash.empty()) {
      std::error_code ec;
      fs::remove(trash, ec);  // the oldest backup; a left-over copy harms nothing
    }
  } catch (const std::exception&) {
    std::error_code ec;
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) fs::rename(it->to, it->from, ec);
    if (!trash.empty()) fs::rename(trash, BackupFileName(path, backups), ec);
    if (!temp.empty()) fs::remove(temp, ec);
    MessagePump().ProcessMessages();
    Report("Chyba při ukládání do bloku \"" + std::string(fileName) + "\"  č." + step);
    return false;
  }
  MessagePump().ProcessMessages();
  return true;
}

void ReleaseSharingLock(TLesniMnozina* collection) {
  if (!collection || collection->pouzeCteni_ || !collection->KontrolovatSdileni) return;
  const std::string path = ResolvePath(collection->SharingMarkerPath());
  MarkerLock lock(path);
  if (IsThisComputer(ReadHolder(path))) WriteHolder(path, kNikdo);
  collection->holdsMarker_ = false;
}

std::string TLesniMnozina::SharingMarkerPath() const { return SharingMarkerFileName(AdresaFnru); }

void TLesniMnozina::SetPouzeCteni(bool readOnly) {
  if (AssigningFromObjectFile()) {
    // A file being opened only gives the value; the marker is not touched.
    pouzeCteni_ = readOnly;
    return;
  }
  std::string step;
  std::string kept;
  try {
    MessagePump().ProcessMessages();
    step = "0";
    if (readOnly) {
      step = "1";
      ReleaseSharingLock(this);
      step = "2";
      pouzeCteni_ = true;
      holdsMarker_ = false;
      step = "3";
      return;
    }
    step = "4";
    if (!KontrolovatSdileni) {
      step = "27";
      pouzeCteni_ = false;
      step = "28";
      return;
    }
    step = "5a";
    kept = AdresaFnru;
    step = "5";
    const std::string path = ResolvePath(SharingMarkerPath());
    std::string holder;
    {
      MarkerLock lock(path);
      holder = ReadHolder(path);
      if (holder == kNikdo || IsThisComputer(holder)) {
        // Free or ours: taken under the same lock it was found free in.
        step = "8";
        WriteHolder(path, GetComputerNameText());
        holder.clear();
      }
    }
    step = "6";
    MessagePump().ProcessMessages();
    step = "7";
    if (holder.empty()) {
      step = "9";
      MessagePump().ProcessMessages();
      step = "10";
      pouzeCteni_ = false;
      holdsMarker_ = true;
      step = "11";
      return;
    }
    step = "12";
    TdotazF1 question;
    step = "15";
    question.Line1 = "Soubor \"" + AdresaFnru + "\"";
    step = "16";
    question.Line2 = "je uživatelem \"" + holder + "\" již otevřen pro zápis.";
    step = "17";
    question.Line3 = "Pokud jej přepišete, nemusí se zapsat některé změny. Chcete přesto zapsat?";
    step = "18";
    question.ShowModal();
    step = "19";
    const bool yes = question.Answer;
    step = "21";
    if (yes) {
      step = "22";
      {
        MarkerLock lock(path);
        WriteHolder(path, GetComputerNameText());
      }
      step = "23";
      pouzeCteni_ = false;
      holdsMarker_ = true;
      step = "24";
    } else {
      step = "25";
      pouzeCteni_ = true;
      step = "26";
    }
  } catch (const std::exception&) {
    Report(" chyba v TLesniMnozina.SetPouzeCteni chy=" + step);
    Report("AO=" + kept);
    Report("historie=" + Historie);
  }
}

}  // namespace sulka
