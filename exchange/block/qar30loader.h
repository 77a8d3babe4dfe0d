#pragma once
// The loader of the object files written by version 3.0 of the sibling
// forest-data editor. They are object files as ours, except that the
// attributes of block-format features sit in classes of their own (one per
// feature kind) which the geometries refer to. Those classes are read as
// our block features; each geometry is then attached to its feature, or,
// without MavelElements, named after the feature's attributes
// ("Druh,Barva,Znacka,Presnost").

#include <string>

#include "core/files/objectloader.h"

namespace sulka {

class TQar30Loader : public TStreamLoader {
  SULKA_CLASS(TQar30Loader, TStreamLoader)
 public:
  TQar30Loader() = default;

  std::string GetArgumentName(int index) override { return index == 1 ? "MavelElements" : "FileName"; }
  // A class record begins under our name for the sibling's classes.
  void BeginClass(const std::string& name) override;
  void SetStoredProperty(int position, TTypeKind kind, const PropValue& value) override;

  // Our class for a class name of the sibling's files.
  static std::string MappedClassName(const std::string& name);

  // --- published ---
  TElement* GetMavelElements() const { return mavelElements_.get(); }
  void SetMavelElements(TElement* e) { mavelElements_ = e; }
  TElement* GetARE_SRF() const { return areSrf_.get(); }
  void SetARE_SRF(TElement* e) { areSrf_ = e; }
  TElement* GetARE_TEZ() const { return areTez_.get(); }
  void SetARE_TEZ(TElement* e) { areTez_ = e; }
  TElement* GetPNT_SRF() const { return pntSrf_.get(); }
  void SetPNT_SRF(TElement* e) { pntSrf_ = e; }
  TElement* GetPNT_TEZ() const { return pntTez_.get(); }
  void SetPNT_TEZ(TElement* e) { pntTez_ = e; }

 private:
  ElementRef<TElement> mavelElements_, areSrf_, areTez_, pntSrf_, pntTez_;
};

void RegisterQar30LoaderModule();

}  // namespace sulka
