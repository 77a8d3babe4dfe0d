/*
 * Supplies the common ground for the record tests: published test classes, a folder for each test,
 * a fixed computer name and collections filled by key. SetUp prepares the folder and the name,
 * Collection hands out collections that stay owned by the fixture, and TearDown frees them and
 * removes the folder. A test must therefore not free what Collection returned.
 */
#include "records_fixture.h"

#include <unistd.h>

#include "core/base/exceptions.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "forestdata/codelists/util/routines.h"

namespace sulka::testing {

SULKA_DEFINE_CLASS(TTestPrvek, "TestPrvek") {
  b.String<&TTestPrvek::Kod, &TTestPrvek::Kod>("Kod");
  b.Integer<&TTestPrvek::Cislo, &TTestPrvek::Cislo>("Cislo");
  b.Float<&TTestPrvek::Plocha, &TTestPrvek::Plocha>("Plocha");
}

std::string TBrokenPrvek::GetVadna() const { throw Exception("nelze"); }

SULKA_DEFINE_CLASS(TBrokenPrvek, "TestPrvek") {
  b.String<&TBrokenPrvek::GetVadna, &TBrokenPrvek::SetVadna>("Vadna");
}

SULKA_DEFINE_CLASS(TTestMnozina, "TestPrvek") {}

void RegisterTestClasses() {
  RegisterElementClass(TTestPrvek::StaticClass());
  RegisterElementClass(TBrokenPrvek::StaticClass());
  RegisterElementClass(TTestMnozina::StaticClass());
}

void RecordsTest::SetUp() {
  static int counter = 0;
  dir = std::filesystem::temp_directory_path() /
        ("sulka-records-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
  // The process id keeps parallel runs apart and the counter the tests of one run; a folder left
  // over under the same name is emptied first.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  SetComputerNameText("PC1");
}

void RecordsTest::TearDown() {
  // Reverse order frees later elements before the earlier ones they may refer to.
  for (auto it = owned.rbegin(); it != owned.rend(); ++it) (*it)->Free();
  SetComputerNameText("");
  std::filesystem::remove_all(dir);
}

TTestMnozina* RecordsTest::Collection(const std::vector<std::string>& kody) {
  auto* m = new TTestMnozina();
  owned.push_back(m);
  for (const std::string& k : kody) {
    m->SetNovyPrvekVzdy(k);
    m->GetAktualniPrvek()->SetPropertyText("Kod", k);
  }
  return m;
}

std::vector<std::string> RecordsTest::Values(TLesniMnozina* m, const char* property) {
  std::vector<std::string> out;
  for (TElement* e : m->Children()) out.push_back(e->GetPropertyText(property));
  return out;
}

}  // namespace sulka::testing
