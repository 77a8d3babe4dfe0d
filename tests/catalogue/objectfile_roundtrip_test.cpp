// Every class of the catalogue through an object file and back: made, saved,
// loaded and saved again, the two files are the same bytes and the loaded
// element has the children the saved one had. Children a constructor or a
// setter makes must not come twice, once made and once from the file.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/classinfo.h"
#include "core/elements/element.h"
#include "core/elements/owned.h"
#include "core/files/objectfile.h"
#include "core/files/objectloader.h"
#include "core/files/objectstream.h"
#include "forestdata/records/model/switches.h"
#include "geometry/mapsheets.h"

namespace sulka {
namespace {

// Registered classes that cannot be made, saved and loaded on their own,
// each with the reason.
const std::map<std::string, std::string> kNotStandalone = {
    {"TOperator", "abstract: the base of the compiled expressions' operators"},
    {"TProjection", "abstract: the base of the page and view projections"},
    {"TQTree", "abstract: the cell base of the quadtrees, made only by a tree of its kind"},
};

// Registered classes whose round is not yet equal for a reason of their own,
// not children made twice; of these only a second load is compared with the
// first.
const std::map<std::string, std::string> kRoundNotYetEqual = {
    {"TpolozkaSeznamuCelku", "the colour text \"neznam\" reads back as \"bílá\""},
};

std::filesystem::path TempFile() {
  static std::atomic<int> counter{0};
  return std::filesystem::temp_directory_path() /
         ("sulka_catalogue_rt_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + ".fnr");
}

std::string Save(TElement* root) {
  const auto path = TempFile();
  auto save = MakeOwned<TSave>();
  save->FileName = path.string();
  save->SetInput(root);
  save->DoIt();
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::filesystem::remove(path);
  return bytes;
}

Owned<TElement> Load(const std::string& bytes) {
  const auto path = TempFile();
  {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }
  auto load = MakeOwned<TLoad>();
  load->FileName = path.string();
  load->DoIt();
  Owned<TElement> loaded(load->GetOutput());
  std::filesystem::remove(path);
  return loaded;
}

// The classes of the tree, children in brackets; an element met again is
// named only.
void Shape(TElement* e, std::set<TElement*>& seen, std::string& out) {
  out += e->ClassName();
  const TEntity* entity = e->AsEntity();
  if (!entity || !seen.insert(e).second || entity->Children().empty()) return;
  out += '(';
  for (TElement* c : entity->Children()) {
    if (c) Shape(c, seen, out);
    out += ' ';
  }
  out += ')';
}

std::string Shape(TElement* e) {
  std::set<TElement*> seen;
  std::string out;
  Shape(e, seen, out);
  return out;
}

std::vector<const ElementClass*> CatalogueClasses() {
  std::vector<const ElementClass*> out;
  for (TElement* e : ElementClasses()->Children())
    if (auto* c = e->As<TFenraClass>(); c && c->ElementClassRef()) out.push_back(c->ElementClassRef());
  return out;
}

TEST(CatalogueObjectFile, EveryClassSavedLoadedAndSavedAgainIsTheSame) {
  const auto classes = CatalogueClasses();
  ASSERT_GT(classes.size(), 500u);
  std::set<std::string> listed;
  for (const ElementClass* cls : classes) {
    SCOPED_TRACE(cls->Name);
    if (kNotStandalone.contains(cls->Name)) {
      listed.insert(cls->Name);
      continue;
    }
    Owned<TElement> made(cls->Create());
    if (!made) {
      ADD_FAILURE() << "cannot be made: list it with the reason";
      continue;
    }
    // As it is saved: some getters make a child when the saver reads them.
    const std::string shape = Shape(made.get());
    const std::string first = Save(made.get());
    Owned<TElement> loaded = Load(first);
    if (!loaded) {
      ADD_FAILURE() << "does not load";
      continue;
    }
    EXPECT_EQ(loaded->ClassName(), cls->Name);
    const std::string loadedShape = Shape(loaded.get());
    const std::string second = Save(loaded.get());
    if (kRoundNotYetEqual.contains(cls->Name)) {
      listed.insert(cls->Name);
      Owned<TElement> again = Load(second);
      ASSERT_NE(again, nullptr);
      EXPECT_EQ(Shape(again.get()), loadedShape);
      continue;
    }
    EXPECT_EQ(loadedShape, shape);
    EXPECT_TRUE(second == first) << "the second save differs: " << first.size() << " → " << second.size()
                                 << " bytes";
  }
  // Only classes the catalogue has are left out.
  for (const auto& [name, reason] : kNotStandalone) EXPECT_TRUE(listed.contains(name)) << name << ": " << reason;
  for (const auto& [name, reason] : kRoundNotYetEqual) EXPECT_TRUE(listed.contains(name)) << name << ": " << reason;
}

// Files of older builds hold the children a constructor makes once more for
// every time they were loaded: such a file loads with the children it holds,
// and from then on a round changes nothing.
TEST(CatalogueObjectFile, FilesOfOlderBuildsWithMadeChildrenTwiceLoadWithoutGrowing) {
  for (const char* name : {"TView", "TMavelView", "TFPole", "TDesktopInterpret", "TTextFileDevice"}) {
    SCOPED_TRACE(name);
    Owned<TElement> made = CreateElementByName(name);
    ASSERT_NE(made, nullptr);
    TEntity* entity = made->AsEntity();
    ASSERT_TRUE(entity && entity->GetCount() > 0);
    Owned<TElement> extra = CreateElementByName(entity->GetElement(0)->ClassName());
    entity->SetNextElement(extra.release());
    const std::string old = Save(made.get());
    Owned<TElement> loaded = Load(old);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Shape(loaded.get()), Shape(made.get()));
    const std::string once = Save(loaded.get());
    EXPECT_TRUE(once == old);
  }
}

// Older builds stored a stand's exchange views beside its fields: an empty
// PAS_OHR as "D", MAJ_KOD padded into VLASTNIK. Such a file loads with the
// fields as they were stored under their own names.
TEST(CatalogueObjectFile, AStandOfAnOlderBuildKeepsItsFieldsAndNotTheirExchangeViews) {
  std::string bytes;
  {
    ValueWriter w(bytes);
    w.WriteBuffer("FNR0", 4);
    for (const char* head : {"SULKA", "4.0 BETA", "No comment"}) w.WriteString(head);
    w.WriteListBegin();
    w.WriteInteger(-1);  // the class record, by name as the reader matches it
    w.WriteString("TPorost");
    w.WriteInteger(0);
    w.WriteListBegin();
    for (const char* name : {"MAJ_KOD", "PAS_OHR_XML", "VLASTNIK"}) {
      w.WriteString(name);
      w.WriteInteger(tkLString);
    }
    w.WriteListEnd();
    w.WriteInteger(0);  // the stand
    w.WriteInteger(0);
    w.WriteListBegin();
    w.WriteInteger(0);
    w.WriteString("7");
    w.WriteInteger(1);
    w.WriteString("D");
    w.WriteInteger(2);
    w.WriteString("100007");
    w.WriteListEnd();
    w.WriteInteger(0);
    w.WriteListEnd();
    w.Flush();
  }
  Owned<TElement> loaded = Load(bytes);
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->ClassName(), "TPorost");
  EXPECT_EQ(loaded->GetPropertyText("PAS_OHR"), "");
  EXPECT_EQ(loaded->GetPropertyText("MAJ_KOD"), "7");
  EXPECT_EQ(loaded->GetPropertyText("MAJ_DRUH"), "0");
}

// A unit saved after a forest-plan export of the session keeps its felling
// limits and its shares to the hundredth of a per cent and beyond: the
// exchange's views of them are not what the unit holds.
TEST(CatalogueObjectFile, AUnitSavedAfterAnExportKeepsWhatItHolds) {
  struct ExportOnce {
    ExportOnce() { SetExportDoXML(true); }
    ~ExportOnce() { SetExportDoXML(false); }
  } exportRan;
  Owned<TElement> unit = CreateElementByName("TLHC");
  ASSERT_NE(unit, nullptr);
  const std::vector<std::pair<std::string, std::string>> held = {
      {"ETAT_TO", "100"}, {"ETAT_TV", "40"}, {"LHC_IND", "30"}, {"LHC_IND_TV", "10"}, {"MVYCH_DO40", "12.345"}};
  for (const auto& [name, text] : held) unit->SetPropertyText(name, text);
  Owned<TElement> loaded = Load(Save(unit.get()));
  ASSERT_NE(loaded, nullptr);
  for (const auto& [name, text] : held) EXPECT_EQ(loaded->GetPropertyText(name), unit->GetPropertyText(name)) << name;
}

// An older build listed a map-sheet tree's matrix twice; loaded, the tree
// holds it once, and a new matrix frees the old one with its sheets.
TEST(CatalogueObjectFile, MapSheetTreeHoldsItsMatrixOnceAndANewMatrixReplacesIt) {
  for (const bool listedTwice : {false, true}) {
    SCOPED_TRACE(listedTwice);
    auto tree = MakeOwned<TSpaceTree>();
    auto* sheet = new TMapSpace();
    sheet->SetMinX(0);
    sheet->SetMinY(0);
    sheet->SetMaxX(10);
    sheet->SetMaxY(10);
    tree->AddSpace(sheet);
    if (listedTwice) tree->SetNextElement(tree->GetMatrix());
    Owned<TElement> loaded = Load(Save(tree.get()));
    auto* copy = loaded ? loaded->As<TSpaceTree>() : nullptr;
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetCount(), 1);
    TSpaceMatrix* old = copy->GetMatrix();
    EXPECT_EQ(copy->GetElement(0), old);
    ASSERT_EQ(copy->Sheets().size(), 1u);
    const int32_t oldMatrix = HandleOf(old);
    const int32_t oldSheet = HandleOf(copy->Sheets()[0]);
    copy->SetMatrix(new TSpaceMatrix());
    EXPECT_EQ(ElementByHandle(oldMatrix), nullptr);
    EXPECT_EQ(ElementByHandle(oldSheet), nullptr);
    EXPECT_EQ(copy->GetCount(), 1);
    EXPECT_TRUE(copy->Sheets().empty());
  }
}

}  // namespace
}  // namespace sulka
