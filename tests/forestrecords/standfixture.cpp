#include "standfixture.h"

#include "unitpath.h"

#include <unistd.h>

#include "forestdata/codelists/tables/plansets.h"
#include "support/tables/filledtable.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka::testing {

void StandUnitTest::SetUp() {
  static int counter = 0;
  dir = std::filesystem::temp_directory_path() /
        ("sulka-unit-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const UnitPath path = MakeUnitPath();
  lhc = path.lhc;
  odd = path.odd;
  dil = path.dil;
  por = path.por;
  por->GetPorostniSkupinaMN()->SetNovyPrvek("1");
  psk = por->GetPorostniSkupina();
  psk->SetPSK("1");
}

void StandUnitTest::TearDown() {
  for (auto& t : tables) t->Close();
  tables.clear();
  lhc->Free();
  std::filesystem::remove_all(dir);
}

tciselnik* StandUnitTest::Holder() {
  if (!holder_) {
    holder_ = new tciselnik();
    lhc->SetNextElement(holder_);
  }
  return holder_;
}

TCiselFenra* StandUnitTest::PlanSet() {
  if (!set_) {
    set_ = new TCiselFenra();
    set_->SetName("CiselFenra");
    lhc->SetNextElement(set_);
  }
  return set_;
}

Table* StandUnitTest::MakeTable(const std::string& file, const FieldDefs& defs, const std::vector<std::string>& key,
                           const std::vector<std::vector<std::string>>& rows) {
  tables.push_back(MakeFilledTable(dir.string(), file, defs, key, rows));
  return tables.back().get();
}

Table* StandUnitTest::CodeList(CodeTable t, const std::vector<std::vector<std::string>>& rows, const std::string& keyField,
                          const std::string& textField) {
  Table* table = MakeTable(std::string(CodeTableName(t)) + ".DB",
                           {{keyField, FieldType::String, 12}, {textField, FieldType::String, 60}}, {}, rows);
  Holder()->SetTable(t, table);
  return table;
}

}  // namespace sulka::testing
