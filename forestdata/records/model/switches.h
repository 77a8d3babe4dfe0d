#pragma once
// Process-wide switches of the record model: one value for the running
// program, shared by every record. Code that changes one for a piece of
// work takes a guard, which puts the value back on every way out of the
// block (an exception included), so a failed export or write never leaves
// the records reading volumes under bark.

#include <cstdint>
#include <string_view>

namespace sulka {

// Volumes under bark: while on, the species rows' volume properties read
// and write volumes without bark (the stored values stay over bark). Off at
// start; the forest-plan export and the inventory table writer switch it
// on for their run.
bool ObjemyBezKury();
void SetObjemyBezKury(bool on);

// A new species row is offered the share the storey's rows still lack.
// Off at start; the rule action that sets it never switches it off.
bool NabizetZast100();
void SetNabizetZast100(bool on);

// The thinning proposal spares valuable admixtures. Off at start; the
// inventory data module sets it from its settings file.
bool ZasetrovatHodnotnePrimesy();
void SetZasetrovatHodnotnePrimesy(bool on);

// Sets a switch for the guard's lifetime and puts back the value it found.
class ObjemyBezKuryGuard {
 public:
  explicit ObjemyBezKuryGuard(bool on) : was_(ObjemyBezKury()) { SetObjemyBezKury(on); }
  ~ObjemyBezKuryGuard() { SetObjemyBezKury(was_); }
  ObjemyBezKuryGuard(const ObjemyBezKuryGuard&) = delete;
  ObjemyBezKuryGuard& operator=(const ObjemyBezKuryGuard&) = delete;

 private:
  bool was_;
};

// The proposed thinning percentage of a species (species code of at most
// three characters, stocking in tenths, age, share, the rest of the share,
// absolute site class, one letter of the forest type, spare valuable
// admixtures). The computation belongs to the inventory library, which sits
// above the records and installs it when it registers its classes; until
// then the proposal is 0.
using ThinningPercentFn = int32_t (*)(std::string_view code, int32_t zakm, int32_t vek, int32_t zast,
                                      int32_t zbytek, int32_t bonA, char ltLetter, bool spare);
void SetThinningPercentSource(ThinningPercentFn fn);
ThinningPercentFn ThinningPercentSource();

}  // namespace sulka
