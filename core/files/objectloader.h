#pragma once
// Reading element trees from object files.
//
// The reader matches the properties a class record of the file lists to the
// current properties of the class by name, so files written before a class
// gained, lost or retyped properties still load: lost properties and type
// changes are reported as protocol messages and the rest loads. Classes no
// longer registered load as plain owner containers.
//
// Only properties that the current class stores and can read and write are
// assigned from a file: command properties (write-only, never stored) are
// never run by opening a file. Element values resolve only to elements of
// the file being read. A record that cannot be read stops the load with its
// position instead of handing back a model with wrong links, and so do links
// the element model cannot free (an element without owner list in two
// containers, a container inside itself). Records that nothing loaded holds
// or refers to are freed rather than handed to nobody.
//
// The loading is split into overridable steps so that loaders of other
// sources reuse the matching and element creation.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/elements/forward.h"
#include "core/elements/classinfo.h"
#include "core/tools/tool.h"

namespace sulka {

// Whether the object-file reader is assigning a value read from a file on
// this thread. Setters that would reach out of the model then only take the
// value: opening a file never walks the file system (a folder element keeps
// the children the file gives it instead of listing the folder).
bool AssigningFromObjectFile();

class TFenraClassProperty;
class TFenraInstance;
class ValueReader;

class TFenraLoader : public TTool {
  SULKA_CLASS(TFenraLoader, TTool)
 public:
  TFenraLoader() = default;
  explicit TFenraLoader(std::string fileName) : FileName(std::move(fileName)) {}

  std::string FileName;
  TQuickEntity* GetContainer() const { return container_; }

  void DoIt() override;
  std::string GetArgumentName(int) override { return "FileName"; }

  virtual void BeginLoad();
  virtual void EndLoad();
  virtual void ReportProgress() {}
  virtual int64_t GetTotalSize() = 0;
  virtual void PrepareLoad();
  virtual void FinishLoad();
  virtual void CreateClassList();
  virtual void ReadHeader() = 0;
  virtual void AfterHeader() {}
  virtual void ReadClassRecord() = 0;
  virtual void BeginClass(const std::string& name);
  virtual void AddStoredProperty(const std::string& name, TTypeKind stored);
  virtual void ReadElements() = 0;
  virtual void BeginElement(int32_t classNumber);
  virtual void ReadProperties() = 0;
  // Assigns a value read for the stored property at that position of the
  // current class record, given as the kind it now has.
  virtual void SetStoredProperty(int position, TTypeKind kind, const PropValue& value);
  virtual void ReadChildren() = 0;
  // Appends the element at that position of the reading container to the
  // children of the element being built.
  virtual void AddChild(int32_t number);

  TFenraClasses* FileClasses() const { return classes_; }

  // The records of a file as a first look finds them, by container
  // position: the class record each names and the positions it lists as
  // its children.
  struct FileShape {
    std::vector<std::string> classNames;
    std::vector<int32_t> classOf;
    std::vector<uint32_t> childFirst;
    std::vector<uint32_t> childCount;
    std::vector<int32_t> children;
  };

 protected:
  // A child that its owner's constructor makes stands for the record of its
  // class that the file lists at its place among the owner's children: the
  // record fills that child instead of making a second one. The owners with
  // children in the file are therefore made before the records are read.
  void PlanMadeChildren(const FileShape& shape);
  TElement* NewElementOf(const ElementClass* cls) const;
  // After the children list of the element being built: the children it had
  // before stand where the list names them.
  void OrderChildrenAsListed();
  // The stored property record at the position of the current class record.
  TFenraClassProperty* StoredProperty(int position) const;
  // Frees what a failed load created and leaves the loader without output.
  void AbandonLoad();

  TQuickEntity* container_ = nullptr;
  TFenraClasses* classes_ = nullptr;
  std::vector<TFenraClass*> classList_;  // the file's class records by number
  TFenraInstance* binder_ = nullptr;
  TFenraClass* currentClass_ = nullptr;
  TElement* building_ = nullptr;
  int buildingIndex_ = -1;     // position of the element being built
  int32_t lastNumber_ = -1;    // element number of the last record read
  int lastIndex_ = -1;         // container position of the last record read at the current level
  bool loading_ = false;
  // Element values the properties took: (holder, value).
  std::vector<std::pair<TElement*, TElement*>> propertyLinks_;
  // What the records linked so far, watched as they arrive: whether each
  // loaded element (by container position) is held by another, and whether
  // anything happened that only the full checks after loading can judge
  // (an element without owner list held twice, a container that did not
  // simply append its child, an element value a setter took).
  std::vector<uint8_t> held_;
  bool fullChecks_ = false;
  // Elements made before their records, by container position (nil where
  // the record makes its own), and which of them no owner made.
  std::vector<TElement*> made_;
  std::vector<uint8_t> madeFree_;
  // The children the element being built had before its file's list: what
  // its constructor and setters gave it; the list does not add them again.
  int childrenOf_ = -1;
  std::vector<TElement*> hadChildren_;
  std::vector<TElement*> listed_;  // the list's children, when it had some before
};

class TStreamLoader : public TFenraLoader {
  SULKA_CLASS(TStreamLoader, TFenraLoader)
 public:
  TStreamLoader() = default;

  void DoIt() override;
  int64_t GetTotalSize() override;
  void ReportProgress() override;
  void ReadHeader() override;
  void ReadClassRecord() override;
  void ReadElements() override;
  void ReadProperties() override;
  void ReadChildren() override;
  virtual void LoadOlderFormat();

 protected:
  // Reads the records of a nested value; answers its element.
  TElement* ReadNestedValue();
  // Plans the children constructors make from a first pass over the file.
  void AfterHeader() override;

  std::string path_;

  ValueReader* reader_ = nullptr;
  int64_t lastReported_ = 0;
  int nesting_ = 0;
  bool recordFailed_ = false;
};

// The tool every user creates: FileName, DoIt, then take Output (the
// caller owns it).
class TLoad : public TStreamLoader {
  SULKA_CLASS(TLoad, TStreamLoader)
 public:
  TLoad() = default;
};

// The reader of the older format; the file is named by its Name.
class TLoader : public TTool {
  SULKA_CLASS(TLoader, TTool)
 public:
  TLoader() { SetName("FENRA.FNR"); }
  void DoIt() override;
};

}  // namespace sulka
