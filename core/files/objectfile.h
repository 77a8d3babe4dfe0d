#pragma once
// Writing element trees to object files.
//
// The FNR0 file describes itself: before the first element of a class it
// carries a class record listing the class's published properties by name
// and kind, and each element record refers to properties by their position
// in that list, so a later program reads files written before its classes
// changed. The writer walks the tree in post-order (children before their
// owner) and numbers the elements 0, 1, 2 ... in writing order, using each
// element's ID both as visit mark and as file number. A property pointing to
// an element already written carries that number; an element the walk never
// reaches (ID -1 or -2) is written in place as a nested value.
//
// TSaver writes the older TPF0 format, where each element writes its own data.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/elements/forward.h"
#include "core/walk/walker.h"

namespace sulka {

class TFenraInstance;
class ValueWriter;

// Asked before an object file of either format is written over the file at
// the path (resolved, as it will be replaced): it may keep what the file
// holds first, or refuse the write by raising an exception whose text says
// why. The main tool installs it so that a project's data file that could
// not be read is never replaced unasked by what was not read from it.
struct ObjectFileWriteGuardService {
  using Value = std::function<void(const std::string& path)>;
  static constexpr std::string_view kName = "ObjectFileWriteGuard";
};
// Told after an object file was written whole at the path (resolved), so
// that whoever guards the file knows it as it now lies on the disk.
struct ObjectFileWrittenService {
  using Value = std::function<void(const std::string& path)>;
  static constexpr std::string_view kName = "ObjectFileWritten";
};

class TFenraSaver : public TRecursor {
  SULKA_CLASS(TFenraSaver, TRecursor)
 public:
  TFenraSaver() = default;
  explicit TFenraSaver(std::string fileName) : FileName(std::move(fileName)) {}

  std::string FileName;
  std::string Comment = "No comment";

  void DoIt() override;
  std::string GetArgumentName(int) override { return "FileName"; }
  bool QGoInside(TElement* e) override;
  bool QProcessAfter(TElement*) override { return true; }
  void Process(TElement* e) override;

  // The steps of writing; the stream saver puts them on a stream.
  virtual void PrepareClasses();
  virtual void WriteHeader() = 0;
  // Whether the class of the element being written is in the file's class
  // list already; adds it (and makes it current) when not.
  virtual bool IsClassListed();
  virtual void WriteClassRecord(TFenraClass* cls) = 0;
  virtual void WriteElementHead() = 0;
  virtual void WriteProperties();
  // Whether the element has children.
  virtual bool WriteChildren() = 0;
  virtual void WriteOrdinalValue(int position, int32_t value) = 0;
  virtual void WriteCharValue(int position, unsigned char value) = 0;
  virtual void WriteFloatValue(int position, double value) = 0;
  virtual void WriteStringValue(int position, const std::string& value) = 0;
  virtual void WriteElementValue(int position, TElement* value) = 0;

  TFenraClasses* FileClasses() const { return classes_; }
  int32_t ElementCount() const { return counter_; }

 protected:
  bool BeginInside(TElement* e) override;
  void EndInside(TElement* e) override;
  virtual void BeginList() = 0;
  virtual void EndList() = 0;
  // Whether the element got its ID as a number of this save.
  bool WrittenHere(const TElement* e) const {
    return e->ID >= 0 && static_cast<size_t>(e->ID) < byNumber_.size() && byNumber_[static_cast<size_t>(e->ID)] == e;
  }
  // Writes an element the walk does not reach, with its unwritten
  // descendants, as the records of a nested value.
  void WriteNested(TElement* e);
  // Writes the element after its children, containers' children first.
  // Keeps its own stack: a chain of containers may be far deeper than the
  // machine's.
  void WriteTree(TElement* root);
  // Tells the user about a reference that cannot be written.
  void ReportOutsideReference(int position, TElement* value);

  TElement* current_ = nullptr;
  TFenraClass* currentClass_ = nullptr;
  int propPosition_ = -1;
  TFenraInstance* binder_ = nullptr;
  int32_t counter_ = 0;
  int32_t generation_ = 0;
  int nesting_ = 0;  // nested values being written inside each other

 private:
  // What is written of each property of a class, settled once per class:
  // the properties that are stored, readable and writable, and whether a
  // fresh element of the class holds something else than zero or empty
  // there (then zero and empty are values that must be written too).
  struct StoredProp {
    int position;
    const PropInfo* info;
    bool freshNonZero;
  };
  struct ClassPlan {
    TFenraClass* entry = nullptr;
    std::vector<StoredProp> props;
  };
  void BuildPlan(const ElementClass& cls, ClassPlan& plan);
  // Marks every element of the tree not written yet; PrepareClasses marks
  // only the containers, since elements are referred to seldom.
  void MarkRemaining();
  bool allMarked_ = true;
  void MarkForNesting(TElement* e);
  TFenraClasses* classes_ = nullptr;
  std::vector<TElement*> byNumber_;
  std::unordered_map<const ElementClass*, ClassPlan> listed_;
  const ClassPlan* currentPlan_ = nullptr;
  std::array<const ClassPlan*, 4> recent_{};
  size_t recentNext_ = 0;
  std::unordered_set<const TElement*> onPath_;
  int64_t marked_ = 0;  // the slots of the containers that PrepareClasses marked
  bool progress_ = false;
};

class TStreamSaver : public TFenraSaver {
  SULKA_CLASS(TStreamSaver, TFenraSaver)
 public:
  TStreamSaver() = default;

  void DoIt() override;
  void WriteHeader() override;
  void WriteClassRecord(TFenraClass* cls) override;
  void WriteElementHead() override;
  bool WriteChildren() override;
  void WriteOrdinalValue(int position, int32_t value) override;
  void WriteCharValue(int position, unsigned char value) override;
  void WriteFloatValue(int position, double value) override;
  void WriteStringValue(int position, const std::string& value) override;
  void WriteElementValue(int position, TElement* value) override;

 protected:
  void BeginList() override;
  void EndList() override;
  ValueWriter* writer_ = nullptr;
};

// The tool every user creates: set FileName (or create it with the name)
// and Input, run DoIt, free it.
class TSave : public TStreamSaver {
  SULKA_CLASS(TSave, TStreamSaver)
 public:
  TSave() = default;
};

// The writer of the older format. Writes the elements of its input's tree
// that carry the current visit generation (an earlier walk marks them) to
// the file named by its Name.
class TSaver : public TRecursor {
  SULKA_CLASS(TSaver, TRecursor)
 public:
  TSaver() { SetName("FENRA.FNR"); }

  void DoIt() override;
  bool QGoInside(TElement* e) override { return e->AsEntity() && !onPath_.contains(e); }
  bool QProcessAfter(TElement*) override { return true; }
  void Process(TElement* e) override;

 protected:
  bool BeginInside(TElement* e) override;
  void EndInside(TElement* e) override;

 private:
  ValueWriter* writer_ = nullptr;
  int32_t counter_ = 0;
  int32_t generation_ = 0;
  std::unordered_set<const TElement*> onPath_;
};

void RegisterObjectFileModule();

}  // namespace sulka
