/*
 * Builds a fresh unit and an empty folder before each test and removes both afterwards. SetUp
 * points the global code-list folder into the test's own folder, then keeps the path's records as
 * fields. The helpers work from those fields, so they can be called only after SetUp has run.
 * Tables stay owned here until TearDown.
 */
#include "unitfixture.h"

#include "unitpath.h"

#include <unistd.h>

#include "forestdata/codelists/codes/ciselnik.h"
#include "forestdata/codelists/codes/databaseclass.h"
#include "forestdata/codelists/tables/plansets.h"
#include "support/tables/filledtable.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka::testing {

void UnitTest::SetUp() {
  // The process id separates parallel runs and the counter separates tests within one process,
  // giving endings such as "-4021-1" and "-4021-2".
  static int counter = 0;
  dir = std::filesystem::temp_directory_path() /
        ("sulka-unitrecords-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "ciselnik");
  SetCodeListFolder((dir / "ciselnik").string() + "/");
  const UnitPath path = MakeUnitPath();
  lhc = path.lhc;
  odd = path.odd;
  dil = path.dil;
  // MakeUnitPath has already made stand "a", so this lookup finds it and adds nothing.
  por = Stand("a");
}

void UnitTest::TearDown() {
  // A test may have closed its table already, so Close can run twice on one table.
  for (auto& t : tables_) t->Close();
  tables_.clear();
  lhc->Free();
  SetCodeListFolder("");
  std::error_code ec;
  // With an error code passed, a folder that can't be removed doesn't throw out of TearDown.
  std::filesystem::remove_all(dir, ec);
}

TPorost* UnitTest::Stand(const std::string& key) {
  if (TPorost* p = dil->PorostJmenem(key)) return p;
  dil->GetPorostMN()->SetNovyPrvek(key);
  TPorost* p = dil->GetPorost();
  p->SetPOR(key);
  return p;
}

TPorostniSkupina* UnitTest::AddGroup(TPorost* p, const std::string& psk, double plocha, double vymera) {
  // A designation already there gives that group again.
  p->GetPorostniSkupinaMN()->SetNovyNeboAktualniPrvek(psk);
  TPorostniSkupina* s = p->GetPorostniSkupina();
  s->SetPSK(psk);
  s->Plocha = plocha;
  s->Vymera = vymera;
  return s;
}

namespace {
// A non-stand element keyed through its identity property.
template <class M> auto* AddArea(M* m, const char* keyName, int key, double plocha, double vymera) {
  // The key serves twice: 5 becomes the element name "5" and the integer identity property.
  m->SetNovyNeboAktualniPrvek(std::to_string(key));
  auto* r = m->GetAktualni();
  r->SetPropertyInteger(keyName, key);
  r->Plocha = plocha;
  r->Vymera = vymera;
  return r;
}
}  // namespace

TBezlesi* UnitTest::AddBezlesi(TPorost* p, int key, double plocha, double vymera) {
  return AddArea(p->GetBezlesiMN(), "BZL", key, plocha, vymera);
}
TJinyPozemek* UnitTest::AddJinyPozemek(TPorost* p, int key, double plocha, double vymera) {
  return AddArea(p->GetJinyPozemekMN(), "JP", key, plocha, vymera);
}
TOstatni* UnitTest::AddOstatni(TPorost* p, int key, double plocha, double vymera) {
  return AddArea(p->GetOstatniMN(), "OST", key, plocha, vymera);
}

TCiselFenra* UnitTest::PlanSet() {
  // Made on first request, so tests can first check behaviour without plan settings.
  if (!planSet_) {
    planSet_ = new TCiselFenra();
    planSet_->SetName("CiselFenra");
    lhc->TOwnerEntity::SetNextElement(planSet_);
  }
  return planSet_;
}

tciselnik* UnitTest::CodeLists() {
  if (!codeLists_) {
    codeLists_ = new tciselnik();
    lhc->TOwnerEntity::SetNextElement(codeLists_);
  }
  return codeLists_;
}

Table* UnitTest::MakeTable(const std::string& file, const FieldDefs& defs,
                           const std::vector<std::vector<std::string>>& rows) {
  tables_.push_back(MakeFilledTable(dir.string(), file, defs, {}, rows));
  // The pointer stays valid when tables_ grows, because the vector moves only the unique_ptrs.
  return tables_.back().get();
}

}  // namespace sulka::testing
