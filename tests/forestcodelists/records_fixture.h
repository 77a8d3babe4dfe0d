#pragma once
// What the forest-data tests share: a record class with a text, an integer
// and a floating-point property, a collection of such records, headless
// services, and a fresh folder for files.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "forestdata/codelists/base/lesniprvek.h"
#include "support/platform/headlessservices.h"

namespace sulka::testing {

class TTestPrvek : public TObecnyLesniPrvek {
  SULKA_CLASS(TTestPrvek, TObecnyLesniPrvek)
 public:
  TTestPrvek() = default;
  std::string Kod;
  int32_t Cislo = 0;
  double Plocha = 0;
};

// A record whose property cannot be read: saving it fails.
class TBrokenPrvek : public TObecnyLesniPrvek {
  SULKA_CLASS(TBrokenPrvek, TObecnyLesniPrvek)
 public:
  TBrokenPrvek() = default;
  std::string GetVadna() const;
  void SetVadna(const std::string&) {}
};

// A collection of test records with the prefix "TP".
class TTestMnozina : public TLesniMnozina {
  SULKA_CLASS(TTestMnozina, TLesniMnozina)
 public:
  TTestMnozina() {
    TridaPrvku = &TTestPrvek::StaticClass();
    PredponaName = "TP";
  }
};

void RegisterTestClasses();

class RecordsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The texts of the boxes shown so far.
  std::vector<std::string> Shown() const { return services.ui.Texts(); }
  // A collection of records with the key values as Kod (and names TP <key>).
  TTestMnozina* Collection(const std::vector<std::string>& kody);
  // The collection's values of a property, in child order.
  static std::vector<std::string> Values(TLesniMnozina* m, const char* property);

  ScopedHeadlessServices services;
  std::filesystem::path dir;
  std::vector<TElement*> owned;  // freed at the end
};

}  // namespace sulka::testing
