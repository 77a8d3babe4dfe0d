#pragma once
// The base of the readers that file what they make in the source registers:
// every source read (a block folder, a shapefile) gets one block register,
// found by the source's name in the object model's register, so features
// read again by another reader or layer join the same register.

#include <string>

#include "core/tools/tool.h"

namespace sulka {

class ElementClass;
class ReaderDiagnostics;
class TBlockRegister;
class TCondition;
class TRegister;

class TSourceReader : public TTool {
  SULKA_CLASS(TSourceReader, TTool)
 public:
  TSourceReader() = default;
  explicit TSourceReader(RawInit r) : TTool(r) {}

 protected:
  // The block register named source, of class cls, in the object model's
  // register; made on first use and kept until the source changes. Without
  // an object model (a batch run without a world) a register of the
  // reader's own holds it while the reader lives.
  TBlockRegister* SourceRegister(const std::string& source, const ElementClass& cls);
  // A new source: the next look-up finds the register of that one.
  void ForgetSourceRegister();
  // Whether the feature passes the reader's condition text. The text is
  // compiled on first use; one that does not compile, or fails on a feature,
  // is told once through the diagnostics and from then on admits every
  // feature, so a bad condition never empties a layer silently.
  bool PassesCondition(TElement* e, const std::string& condition, ReaderDiagnostics& diagnostics);
  // A new condition text: compiled again on its first use.
  void ForgetCondition();
  void Destroying() override;

 private:
  ElementRef<TBlockRegister> register_;
  ElementRef<TRegister> ownRegister_;
  ElementRef<TCondition> compiled_;
  bool conditionCompiled_ = false;
  bool conditionFailed_ = false;
};

}  // namespace sulka
