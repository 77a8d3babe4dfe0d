/*
 * Builds the smallest forest unit that can hold species rows and gives the tests code lists backed
 * by real table files. SetUp makes a fresh folder and fills the unit from the top down, each level
 * being created in its collection and then fetched as the current one. Species adds rows to the
 * storey, and MakeCodeTable writes a table and hands it to the code lists under the unit. Protocol
 * messages are caught by a router hook in a list shared by the tests, which SetUp empties.
 */
#include "drevina_fixture.h"

#include <unistd.h>

#include "core/elements/message.h"
#include "forestdata/codelists/codes/ciselnik.h"
#include "tables/field.h"
#include "tables/fielddefs.h"
#include "tables/table.h"

namespace sulka::testing {

namespace {
// Static because the router hook is a plain function and has no fixture to write to.
std::vector<std::string>& ProtocolTexts() {
  static std::vector<std::string> texts;
  return texts;
}

bool KeepProtocolText(TFenraMessage* msg) {
  if (auto* t = dynamic_cast<TFenraTextMessage*>(msg); t && msg->Message == MessageCode::ProtocolText)
    ProtocolTexts().push_back(t->Text);
  return false;  // not taken: the routing frees it
}
}  // namespace

void SpeciesTest::SetUp() {
  static int counter = 0;
  // The process id keeps parallel runs apart and the counter separates tests within one process.
  dir = std::filesystem::temp_directory_path() /
        ("sulka-species-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  Services().Set<MessageRouterService>(&KeepProtocolText);
  ProtocolTexts().clear();

  lhc = new TLHC();
  lhc->GetOddeleniMN()->SetNovyPrvek("1");
  TOddeleni* odd = lhc->GetOddeleni();
  odd->SetODD(1);
  odd->GetDilecMN()->SetNovyPrvek("a");
  TDilec* dil = odd->GetDilec();
  dil->SetDIL("a");
  dil->GetPorostMN()->SetNovyPrvek("1");
  TPorost* por = dil->GetPorost();
  por->SetPOR("1");
  por->GetPorostniSkupinaMN()->SetNovyPrvek("1");
  skupina = por->GetPorostniSkupina();
  skupina->SetPSK("1");
  skupina->GetEtazMN()->SetNovyPrvek("1");
  etaz = skupina->GetEtaz();
  etaz->SetETAZ("1");
}

void SpeciesTest::TearDown() {
  // The order matters: the code lists under the unit hold bare pointers to the tables, so the unit
  // goes first, then the tables are closed, and then their folder is removed.
  lhc->Free();
  for (auto& t : tables_) t->Close();
  tables_.clear();
  std::error_code ec;
  // The error code form does not throw, so a file that cannot be removed does not fail the test.
  std::filesystem::remove_all(dir, ec);
}

TDrevina* SpeciesTest::Species(const std::string& code) {
  TDrevinaMN* m = etaz->GetDrevinaMN();
  m->SetNovyPrvekVzdy(code);
  TDrevina* d = m->GetAktualni();
  d->SetDR_ZKR(code);
  return d;
}

tciselnik* SpeciesTest::CodeLists() {
  if (!codeLists_) {
    codeLists_ = new tciselnik();
    codeLists_->SetName("ciselnik");
    lhc->SetNextElement(codeLists_);
  }
  return codeLists_;
}

Table* SpeciesTest::MakeCodeTable(CodeTable t, const std::string& file, const std::vector<FieldDef>& defs,
                              const std::vector<std::vector<std::string>>& rows, const std::string& index) {
  auto table = std::make_unique<Table>();
  table->SetDatabaseName(dir.string());
  table->SetTableName(file);
  table->CreateTable(FieldDefs(defs));
  table->Open();
  for (const auto& row : rows) {
    table->Append();
    // A row may be shorter than the field list; the fields left over are not set.
    for (size_t i = 0; i < row.size(); ++i) table->FieldAt(static_cast<int>(i)).SetAsString(row[i]);
    table->Post();
  }
  if (!index.empty()) table->SetIndexFieldNames(index);
  table->First();
  // The code lists get a bare pointer, while tables_ keeps the table alive until TearDown. Moving
  // the unique_ptr afterwards does not move the table itself.
  CodeLists()->SetTable(t, table.get());
  tables_.push_back(std::move(table));
  return tables_.back().get();
}

void SpeciesTest::SpeciesCodeList() {
  MakeCodeTable(CodeTable::tb_DrevCis, "drevcis.db",
            {{"CKOD", FieldType::String, 3},
             {"NKOD", FieldType::String, 4},
             {"POPIS_CS", FieldType::String, 30},
             {"POP_NEMEC", FieldType::String, 30},
             {"KOD_NEM", FieldType::String, 4},
             {"Cislo_SLHP", FieldType::String, 4}},
            {{"SM", "1", "smrk ztepilý", "Fichte", "Fi", "10"},
             {"BK", "37", "buk lesní", "Rotbuche", "", "x"},
             {"XX", "19", "jiná", "", "", ""}});
}

std::vector<std::string> SpeciesTest::Protocol() {
  // Protocol texts travel as posted messages, so without this step the list would lack those still
  // waiting.
  services.pump.ProcessMessages();
  return ProtocolTexts();
}

}  // namespace sulka::testing
