// The sample Kev 98 unit in data/samples/kev98: the data folder ZDROJ, its
// management-set folder PHS and the code lists CISELNIK, written from the
// schema by the generator of the tests, with the stands and stand groups of
// the forest model the sample block's map builds. With the environment variable
// SULKA_WRITE_SAMPLE set the first test writes it anew; the second checks
// that the shipped files hold what the generator writes, in today's layout.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/base/codepage.h"
#include "core/base/text.h"
#include "core/files/inifile.h"
#include "forestdata/inventory/kev98/kevtables.h"
#include "forestdata/inventory/kev98/upgrade.h"
#include "forestdata/inventory/registration.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "forestdata/records/model/records.h"
#include "support/forestinventory/kev97unit.h"
#include "support/forestinventory/kevunit.h"
#include "support/platform/headlessservices.h"
#include "tables/tablefiles.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

const fs::path kKev98Sample = fs::path(SULKA_SOURCE_DIR) / "data" / "samples" / "kev98";
// The empty source a new Kev 98 folder is made from (beside the program).
const fs::path kEmptySource = fs::path(SULKA_SOURCE_DIR) / "data" / "PRAZDDATA" / "ZDROJ";
// The code lists the build puts beside the program.
const fs::path kProgramCodes = fs::path(SULKA_SOURCE_DIR) / "data" / "ciselnik";

TEST(KevSample, WrittenFromTheSchema) {
  if (!std::getenv("SULKA_WRITE_SAMPLE")) GTEST_SKIP() << "SULKA_WRITE_SAMPLE not set";
  fs::remove_all(kKev98Sample);
  WriteKevSample(kKev98Sample.string());
  fs::remove_all(kEmptySource);
  WriteKevEmptySource(kEmptySource.string());
  WriteKevProgramCodeLists(kProgramCodes.string());
}

TEST(KevSample, HoldsWhatTheGeneratorWrites) {
  ScopedHeadlessServices services;
  KevSourceFolders fresh;
  WriteKevSample(fresh.Root());
  KevSourceFolders empty;
  WriteKevEmptySource(empty.Data());
  for (const auto& [shipped, made] : {std::pair{kKev98Sample / "ZDROJ", fresh.Data()}, std::pair{kKev98Sample / "PHS", fresh.Phs()},
                                      std::pair{kKev98Sample / "CISELNIK", fresh.Codes()}, std::pair{kEmptySource, empty.Data()}}) {
    for (const auto& e : fs::directory_iterator(made)) {
      const std::string name = e.path().filename().string();
      SCOPED_TRACE(name);
      ASSERT_TRUE(fs::exists(shipped / name));
      if (e.path().extension() != ".DB" && e.path().extension() != ".db") continue;
      const TableFileContent a = ReadTableFile((shipped / name).string());
      const TableFileContent b = ReadTableFile(e.path().string());
      EXPECT_EQ(a.Defs, b.Defs);
      EXPECT_EQ(a.KeyFields, b.KeyFields);
      EXPECT_EQ(a.Rows, b.Rows);
    }
  }
  // Czech texts are stored in code page 1250.
  std::ifstream lhc(kKev98Sample / "ZDROJ" / "LHC.DB", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(lhc)), {});
  EXPECT_NE(bytes.find(Utf8ToCodePage("lesní úsek Pod Kozí horou", CodePage::Win1250)), std::string::npos);
  // It is a source of today: opening it upgrades nothing.
  KevSourceFolders copy;
  fs::copy(kKev98Sample / "ZDROJ", copy.Data(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  fs::copy(kKev98Sample / "PHS", copy.Phs(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  EXPECT_TRUE(UpgradeKevPhsFolder(copy.Phs()).Rewritten.empty());
  const KevUpgradeResult r = UpgradeKevDataFolder(copy.Data());
  EXPECT_TRUE(r.Rewritten.empty());
  EXPECT_TRUE(r.Created.empty());
}

// Every Kev 98 code list the data module opens is shipped beside the
// program, with what the generator gives it, and the lists shipped for the
// plan records stay as they are.
TEST(KevSample, TheProgramShipsEveryCodeList) {
  ScopedHeadlessServices services;
  KevSourceFolders fresh;
  fs::copy(kProgramCodes, fresh.Codes(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  const auto before = fs::directory_iterator(fresh.Codes());
  size_t shipped = 0;
  for ([[maybe_unused]] const auto& e : before) ++shipped;
  WriteKevProgramCodeLists(fresh.Codes());
  size_t written = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(fresh.Codes())) ++written;
  EXPECT_EQ(written, shipped) << "data/ciselnik lacks lists (SULKA_WRITE_SAMPLE=1 writes them)";
  for (const auto& e : fs::directory_iterator(fresh.Codes())) {
    const std::string name = e.path().filename().string();
    SCOPED_TRACE(name);
    const TableFileContent a = ReadTableFile((kProgramCodes / name).string());
    const TableFileContent b = ReadTableFile(e.path().string());
    EXPECT_EQ(a.Defs, b.Defs);
    EXPECT_EQ(a.Rows, b.Rows);
  }
}

}  // namespace
}  // namespace sulka

// The sample Kev 97 unit in data/samples/kev97, written by the Kev 97
// generator from the Kev 97 description: with SULKA_WRITE_SAMPLE set the
// first test writes it anew; the others check that the shipped files hold
// what the generator writes and that the unit opens.
namespace sulka {
namespace {

const fs::path kSample97 = fs::path(SULKA_SOURCE_DIR) / "data" / "samples" / "kev97";

TEST(Kev97Sample, WrittenFromTheSchema) {
  if (!std::getenv("SULKA_WRITE_SAMPLE")) GTEST_SKIP() << "SULKA_WRITE_SAMPLE not set";
  fs::remove_all(kSample97);
  WriteKev97Sample(kSample97.string());
}

TEST(Kev97Sample, HoldsWhatTheGeneratorWrites) {
  ScopedHeadlessServices services;
  KevSourceFolders fresh;
  WriteKev97Sample(fresh.Root());
  for (const auto& [shipped, made] : {std::pair{kSample97 / "ZDROJ", fresh.Data()}, std::pair{kSample97 / "PHS", fresh.Phs()},
                                      std::pair{kSample97 / "CISELNIK", fresh.Codes()}}) {
    for (const auto& e : fs::directory_iterator(made)) {
      const std::string name = e.path().filename().string();
      SCOPED_TRACE(name);
      ASSERT_TRUE(fs::exists(shipped / name));
      if (AsciiUpperCase(e.path().extension().string()) != ".DB") continue;
      const TableFileContent a = ReadTableFile((shipped / name).string());
      const TableFileContent b = ReadTableFile(e.path().string());
      EXPECT_EQ(a.Defs, b.Defs);
      EXPECT_EQ(a.Rows, b.Rows);
    }
  }
}

TEST(Kev97Sample, OpensAsAUnit) {
  ScopedHeadlessServices services;
  RegisterForestInventoryClasses();
  KevSourceFolders copy;
  for (const char* f : {"ZDROJ", "PHS", "CISELNIK"})
    fs::copy(kSample97 / f, copy.Root() + "/" + f, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  SetInventoryProgramFolder(copy.Root() + "/");
  {
    IniFile gmr(copy.Root() + "/gmr.ini");
    gmr.WriteString("DATABASE", "MANAGER", "NE");
    gmr.Save();
  }
  {
    TLesniCelek unit;
    unit.DetectDataKind(false, copy.Data(), false);
    ASSERT_EQ(unit.GetTypDat(), kTypDatKev97);
    ASSERT_TRUE(unit.Reload());
    EXPECT_EQ(unit.GetSeznamOddeleni()->size(), 2u);
    EXPECT_NE(unit.GetLHC()->LHC_NAZ.find("lesní úsek"), std::string::npos);
    TPorost* stand = unit.GetLHC()->GetOddeleni()->GetDilec()->GetPorost();
    ASSERT_NE(stand, nullptr);
    EXPECT_EQ(stand->GetJinyPozemekMN()->GetPocetPrvku(), 1);
    EXPECT_FALSE(stand->POR_TEXT.empty());
    TEtaz* storey = dynamic_cast<TEtaz*>(
        dynamic_cast<TPorostniSkupina*>(stand->GetPorostniSkupinaMN()->GetElement(0))->GetEtazMN()->GetElement(0));
    ASSERT_NE(storey, nullptr);
    bool dead = false;
    for (int i = 0; i < storey->GetDrevinaMN()->GetPocetPrvku(); ++i)
      if (auto* d = dynamic_cast<TDrevina*>(storey->GetDrevinaMN()->GetElement(i)); d && d->PROC_SOUS == 100) dead = true;
    EXPECT_TRUE(dead);
    for (const std::string& t : services.ui.Texts()) ADD_FAILURE() << t;
  }
  SetInventoryProgramFolder("");
}

}  // namespace
}  // namespace sulka
