#pragma once
// The file system as elements: the computer with its drives, folders and
// files. Listing a folder fills its element with one child per entry, the
// sub-folders listed in turn; file properties read and change the file's
// attributes, time and name. Also the bases of elements that remember a file
// name (TFileModel) or read their content from a file (TFileBasedEntity).
//
// Linux has no drive letters and no attribute bits, so:
// - A drive letter stands for the folder that DriveFolder gives it. The
//   computer has drive C (the root unless mapped elsewhere) and every other
//   letter mapped to a folder of its own. A drive's type comes from the
//   file system mounted there.
// - Read-only is a file without its owner's write permission; hidden is a
//   name beginning with "."; system files are the special files (devices,
//   pipes, sockets). The archive bit and the hidden and system bits are kept
//   in the element only; read-only is also set on the file.
// - A folder lists its entries sorted by name, case ignored, as the Windows
//   file systems enumerate them.
// - A listing does not descend into symbolic links to folders, into a folder
//   it is already listing further up, or into other mounted file systems;
//   such folders stay unlisted elements.
// - A listing is bounded, so that a script naming "/" or "C:\" cannot walk
//   the whole machine: it takes entries down to kListDepth levels below the
//   listed folder (the folders at that level stay unlisted) and stops after
//   kListElements elements. A cut listing is reported.
// - An element read from an object file holds the children the file gives
//   it: reading a file never lists a folder or a drive, nor the drives of a
//   computer.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/elements/element.h"

namespace sulka {

// The directory entry of a file as a listing or ReadInfo fills it.
struct DirEntry {
  int32_t Time = 0;  // local time packed in the DOS file-date form
  int32_t Size = 0;  // bytes, at most the largest 32-bit integer
  uint8_t Attr = 0;
  std::string Name;  // as spelled on disk
};

enum TDriveType : uint8_t { dtUnknown, dtNoDrive, dtFloppy, dtFixed, dtNetwork, dtCDROM, dtRAM };
const EnumType& TDriveTypeEnum();

// Days since 30 December 1899, local time <-> the packed file date; 0 for a
// packed value that is no date, and false for a time the form cannot hold
// (before 1980 or after 2107).
double FileDateToDateTime(int32_t packed);
bool DateTimeToFileDate(double dateTime, int32_t& packed);

class TFileElement : public TOwnerEntity {
  SULKA_CLASS(TFileElement, TOwnerEntity)
 public:
  static constexpr uint8_t faReadOnly = 1, faHidden = 2, faSysFile = 4, faVolumeID = 8, faDirectory = 16,
                           faArchive = 32;

  TFileElement() = default;

  // The file name without its folder; setting it renames the file within
  // its folder (never over an existing file) and, when that succeeds,
  // updates the entry's name and FileName.
  std::string GetName() const override;
  void SetName(std::string_view name) override;
  bool IsNameStored() const override { return false; }

  virtual std::string GetFileName() const { return fileName_; }
  virtual void SetFileName(std::string_view name) { fileName_ = name; }
  // The folder part with its trailing separator.
  std::string GetFilePath() const;
  // Without the dot; written with or without it (empty removes the extension).
  std::string GetFileExt() const;
  void SetFileExt(std::string_view ext);
  std::string GetUpperName() const;
  std::string GetUpperExt() const;
  virtual bool GetExists() const;

  int32_t GetFileSize() const { return entry_.Size; }
  double GetFileTime() const { return FileDateToDateTime(entry_.Time); }
  void SetFileTime(double dateTime);
  // "d.m.yyyy h:mm:ss" (the time left out at midnight); unreadable text is ignored.
  std::string GetFileTimeString() const;
  void SetFileTimeString(std::string_view text);
  uint8_t GetAttributes() const { return entry_.Attr; }
  void SetAttributes(uint8_t attr);
  template <uint8_t Bit> bool GetAttr() const { return (entry_.Attr & Bit) != 0; }
  template <uint8_t Bit> void SetAttr(bool on) {
    SetAttributes(static_cast<uint8_t>(on ? (entry_.Attr | Bit) : (entry_.Attr & ~Bit)));
  }
  // True reads the file's directory entry.
  void SetReadInfo(bool read);

  const DirEntry& Entry() const { return entry_; }
  void SetEntry(const DirEntry& entry) { entry_ = entry; }

 protected:
  // Points the names of the files below at a renamed folder.
  void Rebase(const std::string& oldPrefix, const std::string& newPrefix);

  std::string fileName_;
  DirEntry entry_;
};

class TDirectoryElement : public TFileElement {
  SULKA_CLASS(TDirectoryElement, TFileElement)
 public:
  static constexpr int kListDepth = 32;
  static constexpr int kListElements = 20000;

  TDirectoryElement() = default;

  // Lists the folder: frees the children and adds one per entry, the tree
  // below included, within the bounds above. Does nothing inside another
  // folder element or for the name it already has (case ignored). The
  // object-file reader only sets the name.
  void SetFileName(std::string_view name) override;
  bool GetExists() const override;

  bool DirOnly = false;

 protected:
  // Stores the name and fills the children from the folder at the Linux path.
  void ListFolder(std::string_view name, const std::string& folder, bool descend);
};

class TLogicalDriveElement : public TDirectoryElement {
  SULKA_CLASS(TLogicalDriveElement, TDirectoryElement)
 public:
  TLogicalDriveElement() = default;

  // The element's name is its own, not taken from the file name.
  std::string GetName() const override { return TNameEntity::GetName(); }
  void SetName(std::string_view name) override { TNameEntity::SetName(name); }
  bool IsNameStored() const override { return !name_.empty(); }

  char RootName = 0;
  bool GetActive() const { return active_; }
  // True lists the drive, false frees the listing. The object-file reader
  // only sets the value.
  void SetActive(bool active);
  TDriveType GetDriveType() const;
  std::string GetDriveTypeString() const;

 private:
  bool active_ = false;
};

class TLocalComputerElement : public TOwnerEntity {
  SULKA_CLASS(TLocalComputerElement, TOwnerEntity)
 public:
  // Adds one unlisted drive element per drive present.
  TLocalComputerElement();
  // Without drives: a computer read from an object file holds the drives
  // the file holds.
  explicit TLocalComputerElement(RawInit r) : TOwnerEntity(r) {}
};

class TTextFileElement : public TFileElement {
  SULKA_CLASS(TTextFileElement, TFileElement)
 public:
  TTextFileElement() = default;
};

// A source unit file; its description is the INI section "Unit_Description"
// of the file itself. Writing the description does nothing.
class TKodexUnitElement : public TFileElement {
  SULKA_CLASS(TKodexUnitElement, TFileElement)
 public:
  TKodexUnitElement() = default;
  std::string ReadDescription(std::string_view key) const;
  std::string GetDescription() const { return ReadDescription("Description"); }
  std::string GetVersion() const { return ReadDescription("Version"); }
  std::string GetAdmin() const { return ReadDescription("Admin"); }
  std::string GetTechTopic() const { return ReadDescription("TechTopic"); }
  std::string GetTopic() const { return ReadDescription("Topic"); }
  void Ignore(std::string_view) {}
};

class TKodexUnits : public TOwnerEntity {
  SULKA_CLASS(TKodexUnits, TOwnerEntity)
 public:
  TKodexUnits() = default;
  // Child containers, created on first use.
  TOwnerEntity* GetAdmins() { return Container("Admins"); }
  TOwnerEntity* GetTechTopics() { return Container("Tech topics"); }
  TOwnerEntity* GetTopics() { return Container("Topics"); }
  TOwnerEntity* GetUnits() { return Container("Units"); }
  void SetNextUnit(TFileElement*) {}

 private:
  TOwnerEntity* Container(std::string_view name);
};

// A remembered file name.
class TFileModel : public TOwnerEntity {
  SULKA_CLASS(TFileModel, TOwnerEntity)
 public:
  TFileModel() = default;
  virtual std::string GetFileName() const { return fileName_; }
  // The folder part of the file name, without a trailing separator.
  virtual std::string GetPath() const;
  virtual void SetFileName(std::string_view name) { fileName_ = name; }
  // Keeps the file-name part and puts it into the new folder.
  virtual void SetPath(std::string_view path);

 protected:
  std::string fileName_;
};

class TFilePathModel : public TFileModel {
  SULKA_CLASS(TFilePathModel, TFileModel)
 public:
  TFilePathModel() = default;
  std::string Path1;
};

// An entity whose content is read from a file when its name is set.
class TFileBasedEntity : public TOwnerEntity {
  SULKA_CLASS(TFileBasedEntity, TOwnerEntity)
 public:
  static constexpr int32_t kNoName = 11, kNoFile = 12, kReadFailed = 13;

  TFileBasedEntity() = default;
  virtual std::string GetFileName() const { return fileName_; }
  // Stores the name and reads an existing file; Error tells the outcome.
  virtual void SetFileName(std::string_view name);
  // Reads the content; raises on failure. Nothing here.
  virtual void ReadFile(std::string_view) {}

  int32_t Error = 0;

 protected:
  std::string fileName_;
};

void RegisterFileSystemModule();

}  // namespace sulka
