#pragma once
// The element test programs work on: published values of the kinds a
// program reads and writes, and children for its paths.

#include <cstdint>
#include <string>

#include "core/elements/element.h"

namespace sulka {

class TZofTestElement : public TOwnerEntity {
  SULKA_CLASS(TZofTestElement, TOwnerEntity)
 public:
  TZofTestElement() = default;
  int32_t I = 0;
  double F = 0;
  std::string S;
  bool B = false;
  TZofTestElement* Link = nullptr;  // a class-typed property
};

}  // namespace sulka
