#pragma once
// Persons and the taxators among them. A taxator holds the forest units
// assigned to it as its children; the taxator of a unit is found by owner
// lookup, so a unit never points at its taxator.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/elements/element.h"

namespace sulka {

class TPersonElement : public TOwnerEntity {
  SULKA_CLASS(TPersonElement, TOwnerEntity)
 public:
  TPersonElement() = default;

  bool SwapName = false;
  std::string Comment;
  int32_t PIN = 0;

  const std::string& GetFirstName() const { return firstName_; }
  const std::string& GetSecondName() const { return secondName_; }
  // Stored without leading and trailing blanks (and NUL characters).
  void SetFirstName(const std::string& v);
  void SetSecondName(const std::string& v);
  std::string GetFullName() const;
  // Split at the first blank: head and tail go to the first and second
  // name, or the other way round with SwapName.
  void SetFullName(const std::string& v);

  std::string GetName() const override { return GetFullName(); }
  void SetName(std::string_view name) override { SetFullName(std::string(name)); }
  bool IsNameStored() const override { return false; }

 private:
  std::string firstName_;
  std::string secondName_;
};

class TPerson_Collection : public TOwnerEntity {
  SULKA_CLASS(TPerson_Collection, TOwnerEntity)
 public:
  TPerson_Collection() = default;
};

// A taxator: appending a forest unit assigns it, keeping the assignments
// consistent (the highest assignment on a path wins).
class Tgis_Taxator : public TPersonElement {
  SULKA_CLASS(Tgis_Taxator, TPersonElement)
 public:
  Tgis_Taxator() = default;
  // Anything but a forest unit, or a unit held already, is ignored.
  void SetNextElement(TElement* e) override;
};

class Tgis_Taxator_Collection : public TPerson_Collection {
  SULKA_CLASS(Tgis_Taxator_Collection, TPerson_Collection)
 public:
  Tgis_Taxator_Collection() = default;
};

void RegisterPersonModule();

}  // namespace sulka
