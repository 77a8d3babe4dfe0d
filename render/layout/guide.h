#pragma once
// The map-sheet guide: a sheet system whose sheets are guide pages the
// user selects, together with the base-map sheets, the user's own sheets
// and a vector drawing. PruneSheets keeps only the selected pages.

#include "geometry/mapsheets.h"
#include "geometry/mapszm.h"
#include "render/layout/desktop.h"

namespace sulka {

class TGuidePage_2 : public TSMO_2 {
  SULKA_CLASS(TGuidePage_2, TSMO_2)
 public:
  TGuidePage_2() = default;
};

class TGuidePage_5 : public TSMO_5 {
  SULKA_CLASS(TGuidePage_5, TSMO_5)
 public:
  TGuidePage_5() = default;
  TSMO_2* CreateSheet2() override { return new TGuidePage_2(); }
  bool GetFalse() const { return false; }
  void PruneSheets() override;
};

class TGuidePage_10 : public TSMO_10 {
  SULKA_CLASS(TGuidePage_10, TSMO_10)
 public:
  TGuidePage_10() = default;
  TSMO_5* CreateSheet5() override { return new TGuidePage_5(); }
  void PruneSheets() override;
};

class TGuidePage_25 : public TSMO_25 {
  SULKA_CLASS(TGuidePage_25, TSMO_25)
 public:
  TGuidePage_25() = default;
  void PruneSheets() override;
};

class TGuidePage_50 : public TSMO_50 {
  SULKA_CLASS(TGuidePage_50, TSMO_50)
 public:
  TGuidePage_50() = default;
  TSMO_10* CreateSheet10() override { return new TGuidePage_10(); }
  TSMO_25* CreateSheet25() override { return new TGuidePage_25(); }
  void PruneSheets() override;
};

class TUserMapSpaces : public TRectEntity {
  SULKA_CLASS(TUserMapSpaces, TRectEntity)
 public:
  TUserMapSpaces() = default;
};

class TVectors : public TOwnerEntity {
  SULKA_CLASS(TVectors, TOwnerEntity)
 public:
  TVectors() = default;
};

class TGuide : public TSMO {
  SULKA_CLASS(TGuide, TSMO)
 public:
  TGuide() = default;
  TSMO_50* CreateSheet50() override { return new TGuidePage_50(); }
  std::string GetName() const override { return "Průvodce "; }

  TVectors* GetVectors();
  // The element held before is freed; the new one is kept, not taken as a child.
  void SetVectors(TVectors* v);
  TUserMapSpaces* GetUserMapSpaces();
  void SetUserMapSpaces(TUserMapSpaces* u);
  bool VectorsSet() const { return vectors_.get() != nullptr; }
  bool UserMapSpacesSet() const { return userSpaces_.get() != nullptr; }
  // Its child "ZM", made when missing.
  TMapsZM* GetZM();
  // Its first base-map sheet child, made when missing.
  TZMSpace* GetZMSpace();

  void ReadData(FilerReader& r, TEntity* loader) override;
  void WriteData(FilerWriter& w) override;

 private:
  // The four parts exist and stand in the order ZMSpace, ZM, Vectors.
  void EnsureParts();
  void Resolve();
  ElementRef<TVectors> vectors_;
  ElementRef<TUserMapSpaces> userSpaces_;
  // Child positions read from a file, resolved once the children are linked.
  int32_t pendingVectors_ = -1, pendingUserSpaces_ = -1;
};

// A view class of its own so that templates can name it.
class TMavelView : public TView {
  SULKA_CLASS(TMavelView, TView)
 public:
  TMavelView() = default;
  explicit TMavelView(RawInit r) : TView(r) {}
};

void RegisterGuideModule();

}  // namespace sulka
