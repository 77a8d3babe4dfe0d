// The import tool's DoIt (columns resolved once per reader, the row's
// records reached once per pass, a key selected again only when it changes)
// against the item-by-item walk through Process: every row of every data
// file of a folder applied both ways into two unit records, which must hold
// the same records with the same property texts. The same for the walk that
// selects the first record of every collection.

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "core/elements/owned.h"
#include "core/elements/propertytext.h"
#include "core/elements/valueelements.h"
#include "forestdata/codelists/base/lesniprvek.h"
#include "forestdata/inventory/older/standardfiles.h"
#include "forestdata/inventory/older/standardimport.h"
#include "forestdata/inventory/registration.h"
#include "forestdata/records/model/records.h"
#include "sourcefixture.h"
#include "support/forestinventory/standardunit.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

// Each element as a line of its class, name and every property that is no
// reference (references and the element's ID read as handles, which
// differ), depth first.
void DumpTree(TElement* e, std::vector<std::string>& out, int depth) {
  std::string line = std::string(size_t(depth), ' ') + e->ClassName() + " \"" + e->GetName() + "\"";
  for (int i = 0; i < GetPropCount(e); ++i)
    if (GetPropKindByIndex(e, i) != tkClass && GetPropNameByIndex(e, i) != "ID") line += " " + GetPropNameByIndex(e, i) + "=" + GetPropTextByIndex(e, i);
  out.push_back(line);
  if (TEntity* entity = e->AsEntity())
    for (int i = 0; i < entity->GetCount(); ++i)
      if (TElement* c = entity->GetElement(i)) DumpTree(c, out, depth + 1);
}

std::vector<std::string> DumpTree(TElement* e) {
  std::vector<std::string> out;
  DumpTree(e, out, 0);
  return out;
}

struct Way {
  Owned<TLHC> Lhc = MakeOwned<TLHC>();
  Owned<TImportStandardPP_FST> Tool = MakeOwned<TImportStandardPP_FST>();
};

// Applies every row of the file both ways; the two unit records' dumps.
std::pair<std::vector<std::string>, std::vector<std::string>> BothWays(const std::string& path,
                                                                      const std::string& name,
                                                                      bool noNewCompartment) {
  Owned<TPrenasecZeStandarduData> reader = TPrenasecZeStandarduData::Create(path);
  Way fast, itemByItem;
  for (Way* w : {&fast, &itemByItem}) {
    w->Tool->Oddelovac = reader->OddelovacMeziNasobnymiHodnotami;
    w->Tool->JmenoTextFile = name;
    w->Tool->PUVOD_DAT_PP = "IS 98";
    w->Tool->NevytvaretNoveOddeleni = noNewCompartment;
    w->Tool->Bind(reader.get(), w->Lhc.get(), kTypDatStandard2);
  }
  TStringListElement* header = reader->GetNosicHlavicka();
  int rows = 0;
  for (reader->NextRecord(); !reader->GetKonec(); reader->NextRecord(), ++rows) {
    for (bool positioning : {true, false}) {
      fast.Tool->Nastavuj = positioning;
      fast.Tool->DoIt();
      itemByItem.Tool->Nastavuj = positioning;
      for (int i = 0; i < header->GetCount(); ++i) itemByItem.Tool->Process(header->GetElement(i));
    }
  }
  EXPECT_GT(rows, 0) << path;
  return {DumpTree(fast.Lhc.get()), DumpTree(itemByItem.Lhc.get())};
}

class StandardImportWays : public ::testing::Test {
 protected:
  void SetUp() override { RegisterForestInventoryClasses(); }
  ScopedHeadlessServices services;
  KevSourceFixture source;
};

TEST_F(StandardImportWays, DoItGivesTheRecordsOfTheWalkItemByItem) {
  const std::string sample = source.Root() + "/sample";
  const std::string large = source.Root() + "/large";
  const std::string keys = source.Root() + "/keys";
  WriteStandardSample(sample);
  WriteLargeStandard(large, 600);
  // Keys coming back (sub-compartment a after b), the same stand group
  // written two ways, a row without species and a new compartment.
  WriteStandardFolder(keys, true,
                      {{"ODD", "DIL", "POR", "PSK", "ETAZ", "DR_ZKR", "PSK_P", "VEK", "ZAST"},
                       {{"1", "a", "1", "1a", "1", "SM", "1.5", "40", "60"},
                        {"1", "a", "1", "1a", "1", "BK", "1.5", "40", "40"},
                        {"1", "b", "1", "2", "1", "SM", "2", "70", "100"},
                        {"1", "a", "1", "1 a", "1", "JD", "1.5", "40", "10"},
                        {"1", "a", "2", "1a", "2", "", "0.7", "15", "5"},
                        {"1", "a", "1", "1a", "1", "DB", "1.5", "40", "3"},
                        {"2", "a", "1", "1a", "1", "SM", "3", "90", "100"}}},
                      {{"ODD", "DIL", "POR", "BZL", "BZL_P"}, {{"1", "a", "1", "1", "0.2"}, {"2", "c", "", "2", "0.1"}}},
                      {{"ODD", "DIL", "POR", "JP", "JP_P"}, {{"1", "", "", "1", "0.3"}, {"2", "a", "1", "2", "0.4"}}});
  struct Case {
    std::string Folder;
    const char* File;
    bool NoNewCompartment;
  };
  std::vector<Case> cases;
  for (bool noNew : {false, true}) {
    for (const std::string& folder : {sample, keys})
      for (const char* file : {"PP.FST", "BZL.FST", "JP.FST"}) cases.push_back({folder, file, noNew});
    // Its land files are long lists of one kind: the stand file is the one
    // that shows more.
    cases.push_back({large, "PP.FST", noNew});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Folder + "/" + c.File + (c.NoNewCompartment ? " into one compartment" : ""));
    const auto [fast, itemByItem] = BothWays(c.Folder + "/" + c.File, c.File, c.NoNewCompartment);
    ASSERT_EQ(fast.size(), itemByItem.size());
    for (size_t i = 0; i < fast.size(); ++i) ASSERT_EQ(fast[i], itemByItem[i]) << "line " << i;
    EXPECT_GT(fast.size(), 3u);
  }
}

// The selection of every collection's first record as it was walked before
// records without children were passed over.
void SelectFirstEverywhere(TLesniMnozina* top) {
  std::vector<TObecnyLesniPrvek*> stack{top};
  std::unordered_set<const TElement*> seen;
  while (!stack.empty()) {
    TObecnyLesniPrvek* r = stack.back();
    stack.pop_back();
    if (!seen.insert(r).second) continue;
    if (auto* m = r->As<TLesniMnozina>(); m && m->GetCount() > 0) m->SetAktualniPrvek(m->GetElement(0));
    const auto& children = r->Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      if (auto* c = *it ? (*it)->As<TObecnyLesniPrvek>() : nullptr) stack.push_back(c);
  }
}

TEST_F(StandardImportWays, SelectingTheFirstRecordsPassesOverRecordsWithoutChildren) {
  const std::string sample = source.Root() + "/sample";
  WriteStandardSample(sample);
  Owned<TPrenasecZeStandarduData> reader = TPrenasecZeStandarduData::Create(sample + "/PP.FST");
  Way now, before;
  for (Way* w : {&now, &before}) {
    w->Tool->Oddelovac = reader->OddelovacMeziNasobnymiHodnotami;
    w->Tool->JmenoTextFile = "PP.FST";
    w->Tool->NevytvaretNoveOddeleni = true;
    w->Tool->Bind(reader.get(), w->Lhc.get(), kTypDatStandard2);
  }
  for (reader->NextRecord(); !reader->GetKonec(); reader->NextRecord())
    for (Way* w : {&now, &before})
      for (bool positioning : {true, false}) {
        w->Tool->Nastavuj = positioning;
        w->Tool->DoIt();
      }
  // The rows leave the last records current: the walk moves them.
  now.Lhc->GetOddeleniVzdy()->GetDilecMN()->SelectFirstRecursive();
  SelectFirstEverywhere(before.Lhc->GetOddeleniVzdy()->GetDilecMN());
  const std::vector<std::string> a = DumpTree(now.Lhc.get()), b = DumpTree(before.Lhc.get());
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "line " << i;
  EXPECT_EQ(now.Lhc->GetDilecVzdy(), now.Lhc->GetOddeleniVzdy()->GetDilecMN()->GetElement(0));
}

}  // namespace
}  // namespace sulka
