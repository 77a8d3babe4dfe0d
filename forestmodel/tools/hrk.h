#pragma once
// The boundary lines of a forest map derived from its line layer: lines
// bounding sub-compartments, compartments and the forest itself are copied
// into new line features of their fixed kind, colour and symbol, each
// running towards larger X, joined where two of a kind continue each other,
// and added to the boundary layer unless a line is already there.

#include <cstdint>
#include <string>

#include "core/tools/tool.h"
#include "geometry/features.h"

namespace sulka {

class TPolyLineElement;
class ElementClass;

// The fixed attributes of the derived lines.
struct HrkLineKind {
  int16_t druh;
  int16_t barva;
  int16_t znacka;
  uint8_t presnost;
};
inline constexpr HrkLineKind kHrkOddeleni{10592, 13, 10592, 1};
inline constexpr HrkLineKind kHrkDilec{10602, 13, 10602, 1};
inline constexpr HrkLineKind kHrkLes{0, 9, 1, 1};

class TCreateHRK : public TTool {
  SULKA_CLASS(TCreateHRK, TTool)
 public:
  TCreateHRK() = default;

  TEntity* GetLines_Source() const { return source_.get(); }
  void SetLines_Source(TEntity* e) { source_ = e; }
  TEntity* GetLines_HRK() const { return hrk_.get(); }
  void SetLines_HRK(TEntity* e) { hrk_ = e; }
  const std::string& GetReferenceClassName() const { return referenceName_; }
  // Looks the class up at once; an unknown name leaves no class.
  void SetReferenceClassName(const std::string& name);
  const ElementClass* GetReferenceClass() const { return reference_; }
  double Tolerance = 0;
  std::string Comment;

  void DoIt() override;
  bool ChangedData() const override { return counts_.added > 0; }

  // The working collections, children of the tool made on a run (nil
  // before the first).
  TPolyLineCollection* DilecLines() const { return dilec_.get(); }
  TPolyLineCollection* OddeleniLines() const { return oddeleni_.get(); }
  TPolyLineCollection* LesLines() const { return les_.get(); }
  TPolyLineCollection* AllLines() const { return all_.get(); }

  // What the last run did.
  struct Counts {
    int32_t dilec = 0;
    int32_t oddeleni = 0;
    int32_t les = 0;
    int32_t withoutGeometry = 0;
    int32_t joined = 0;
    int32_t present = 0;
    int32_t added = 0;
  };
  const Counts& LastCounts() const { return counts_; }

 private:
  bool Stop();
  void FindBorders();
  void CopyCollections();
  void ResetAttributes();
  void JoinLines(TPolyLineCollection* lines);
  void AddToBoundaryLayer();
  TPolyLineCollection* NewCollection(const char* name);

  ElementRef<TEntity> source_;
  ElementRef<TEntity> hrk_;
  std::string referenceName_;
  const ElementClass* reference_ = nullptr;
  ElementRef<TPolyLineCollection> dilec_;
  ElementRef<TPolyLineCollection> oddeleni_;
  ElementRef<TPolyLineCollection> les_;
  ElementRef<TPolyLineCollection> all_;
  Counts counts_;
  bool interrupted_ = false;
};

void RegisterHrkModule();

}  // namespace sulka
