#pragma once
// Storeys in a reduced form, for scripts and object models that work with
// them: the designation as a number followed by letters, each part read and
// written on its own. Reached only by class name (CREATE(EtazMaly)).

#include <cstdint>
#include <string>

#include "forestdata/records/model/records.h"

namespace sulka {

class TEtazMaly : public TEtaz {
  SULKA_CLASS(TEtazMaly, TEtaz)
 public:
  TEtazMaly();

  // The digits of ETAZ as a number (0 without any); writing keeps the
  // letters: 2a with EtCislo 3 becomes 3a.
  int32_t GetEtCislo() const;
  void SetEtCislo(int32_t value);
  // The letters of ETAZ; writing keeps the number: 3a with EtIndex b
  // becomes 3b.
  std::string GetEtIndex() const;
  void SetEtIndex(const std::string& value);

  // The storey's list of shown and exported properties, then "EtCislo" and
  // "EtIndex".
  void CreateVlastnostiMN() override;
};

// Named collection classes for such storeys: a plain one and one for
// averaging.
class TMnozinaMaly : public TOwnerEntity {
  SULKA_CLASS(TMnozinaMaly, TOwnerEntity)
 public:
  TMnozinaMaly() = default;
};

class TMnozinaMalyProZprumerovani : public TMnozinaMaly {
  SULKA_CLASS(TMnozinaMalyProZprumerovani, TMnozinaMaly)
 public:
  TMnozinaMalyProZprumerovani() = default;
};

// Registers the three classes (at the end of the program's registration,
// so that no class number moves).
void RegisterSmallStoreyModule();

}  // namespace sulka
