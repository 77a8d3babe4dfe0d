#pragma once
// Temporary texts and the name-ordered container of the cadastral imports.
//
// A temporary text is what the imports read a drawing's texts into before
// the parcel model is built: the text with the window font it is shown in,
// its direction and its box. The parcel builders match parcel numbers to
// areas by the box's centre, and the map window draws the texts as they lie
// so that a drawing can be looked at before anything is built from it.
//
// The sorted container keeps its children in the Czech order of their names
// (case ignored) and finds them by bisection; the registry tables of the
// cadastral exchange format are kept in it.

#include <cstdint>
#include <string>
#include <string_view>

#include "geometry/rectentity.h"

namespace sulka {

class TtmpText : public TRectEntity {
  SULKA_CLASS(TtmpText, TRectEntity)
 public:
  TtmpText() = default;

  // Lines are separated by CR LF.
  std::string Text;
  // The font number of the source (the DGN font).
  int32_t FontCode = 0;
  std::string FontName;
  // Bold, italic, underline, strike-out as bits 0 to 3.
  uint8_t FontStyle = 0;
  // A Windows RGB value (0x00BBGGRR).
  int32_t TextColor = 0;
  // Model units.
  double TextHeight = 0;
  // What the window font's size is computed from; 0 until it is first drawn.
  double TextSize = 0;
  // Radians.
  double TextAngle = 0;
};

// Where a name falls among names kept in order.
struct SortedPosition {
  int Found = -1;   // the index of an equal name, -1 when none
  int Insert = -1;  // where a new element of that name goes, -1 to append
};

class TSortedEntity : public TOwnerEntity {
  SULKA_CLASS(TSortedEntity, TOwnerEntity)
 public:
  TSortedEntity() = default;

  // Inserts in name order, right after the last equal name the search
  // meets; the element's ID becomes the insertion counter. Nil is ignored.
  // Renaming a child afterwards breaks the order the search relies on.
  void SetNextElement(TElement* e) override;
  TElement* FindElementByName(std::string_view name) const override;

  int32_t InsertionCounter() const { return counter_; }
  // Appends without the search, for filling in bulk; Sort then puts the
  // names in order.
  void AppendUnsorted(TElement* e);
  // The children in name order; equal names keep their order.
  void Sort();
  // The search over the present children.
  SortedPosition Search(std::string_view name) const;

 private:
  int32_t counter_ = 0;
};

// The order of the container: Czech collation, case ignored.
int CompareSortedNames(std::string_view a, std::string_view b);

void RegisterTmpTextModule();

}  // namespace sulka
