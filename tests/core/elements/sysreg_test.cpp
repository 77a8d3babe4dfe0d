/*
 * Checks a tree whose nodes stand for element classes, and the system register built on it.
 * Inserting a node places it by class derivation, and a search goes down to the most specific node
 * that covers a class. The root also keeps a current node and an Error value, which script-style
 * property writes act on and change. The register relies on this so that settings made for one
 * class serve the classes derived from it. Most tests compare trees through the text that Shape
 * makes of them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/pathlang.h"
#include "core/base/numtext.h"
#include "core/elements/sysreg.h"
#include "core/elements/valueelements.h"
#include "support/platform/headlessservices.h"
#include "world_fixture.h"

namespace sulka {
namespace {

using testing::TProbe;

class SysRegTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (TElement* e : owned) e->Free();
  }
  // For elements that stand alone, such as roots. A node inserted into a tree goes with that tree
  // and must not be listed here as well.
  template <class T> T* Own(T* e) {
    owned.push_back(e);
    return e;
  }
  template <class T> T* Own(Owned<T> e) { return Own(e.release()); }
  // The tree below a node as text: "TElement(TEntity TNameElement)".
  static std::string Shape(TInheritanceModel* node) {
    std::string out;
    // A node without items ends the recursion before its items container is asked for.
    if (node->GetNoItems()) return out;
    for (TElement* e : node->GetItems()->Children()) {
      auto* item = e->As<TInheritanceModel>();
      if (!out.empty()) out += ' ';
      out += item->GetElementClassName();
      const std::string below = Shape(item);
      if (!below.empty()) out += "(" + below + ")";
    }
    return out;
  }
  // The node belongs to nobody yet; the caller has to insert it somewhere.
  static TInheritanceModel* Node(const char* className) {
    auto* n = new TInheritanceModel();
    n->SetElementClassName(className);
    return n;
  }
  // A root holding nodes for the classes, inserted in the order given.
  TInheritanceModelEntity* Tree(const std::vector<const char*>& classes) {
    auto* root = Own(new TInheritanceModelEntity());
    // SetNextItem chooses the place by class, so the order given here is the order of arrival and
    // not the resulting layout.
    for (const char* c : classes) root->SetNextItem(Node(c));
    return root;
  }

  ScopedHeadlessServices services;
  std::vector<TElement*> owned;
};

TEST_F(SysRegTest, InsertionFollowsTheClassTreeInAnyOrder) {
  struct Case {
    std::vector<const char*> order;
    const char* shape;
  } cases[] = {
      {{"TElement", "TEntity", "TOwnerEntity"}, "TElement(TEntity(TOwnerEntity))"},
      {{"TElement", "TOwnerEntity", "TEntity"}, "TElement(TEntity(TOwnerEntity))"},
      {{"TEntity", "TElement", "TOwnerEntity"}, "TElement(TEntity(TOwnerEntity))"},
      {{"TEntity", "TOwnerEntity", "TElement"}, "TElement(TEntity(TOwnerEntity))"},
      {{"TOwnerEntity", "TElement", "TEntity"}, "TElement(TEntity(TOwnerEntity))"},
      {{"TOwnerEntity", "TEntity", "TElement"}, "TElement(TEntity(TOwnerEntity))"},
      // Unrelated classes stay side by side; a common base taking them over
      // collects them walking backwards.
      {{"TEntity", "TNameElement"}, "TEntity TNameElement"},
      {{"TEntity", "TNameElement", "TElement"}, "TElement(TNameElement TEntity)"},
      {{"TElement", "TEntity", "TNameElement", "TOwnerElement"}, "TElement(TEntity TNameElement(TOwnerElement))"},
      // A second node for a class takes the first one below it.
      {{"TEntity", "TEntity"}, "TEntity(TEntity)"},
  };
  // The first six rows are all the orders of three classes in one line of descent. In the second
  // row TOwnerEntity goes below TElement first; then TEntity goes below TElement too and takes
  // TOwnerEntity over, because that class derives from it.
  for (const auto& c : cases) {
    std::string order;
    for (const char* n : c.order) order += std::string(n) + " ";
    EXPECT_EQ(Shape(Tree(c.order)), c.shape) << order;
  }
}

TEST_F(SysRegTest, MovedNodesKeepTheirOwnSubtrees) {
  auto* root = Tree({"TOwnerEntity", "TNameElement"});
  TInheritanceModel* owner = root->FindModelForName("TOwnerEntity");
  // Inserted at owner and not at the root, to give the node a subtree before it is moved.
  owner->SetNextItem(Node("TProbe"));
  // TEntity takes over TOwnerEntity, which brings its TProbe along. TNameElement is unrelated and
  // stays where it was.
  root->SetNextItem(Node("TEntity"));
  EXPECT_EQ(Shape(root), "TNameElement TEntity(TOwnerEntity(TProbe))");
  // A sub-node sees its parent node through the items container.
  EXPECT_EQ(owner->FindOwnerByClass(TInheritanceModel::StaticClass()), root->FindModelForName("TEntity"));
  EXPECT_EQ(owner->GetItems()->GetName(), "ITEMS");
}

TEST_F(SysRegTest, FindModelForAnswersTheMostSpecificCoveringNode) {
  auto* root = Tree({"TElement", "TEntity", "TOwnerEntity", "TNameElement"});
  struct Case {
    const char* query;
    const char* answer;  // nullptr: no node
  } cases[] = {
      {"TOwnerEntity", "TOwnerEntity"}, {"TProbe", "TOwnerEntity"},  {"TNameEntity", "TEntity"},
      {"TEntity", "TEntity"},           {"TOwnerElement", "TNameElement"}, {"TElement", "TElement"},
      {"TIntegerElement", "TNameElement"}, {"NoSuchClass", nullptr},
  };
  // TProbe has no node of its own and gets TOwnerEntity, the deepest one covering it, rather than
  // TEntity or TElement above. An unknown class name gets no node, even though TElement is in the
  // tree.
  for (const auto& c : cases) {
    TInheritanceModel* m = root->FindModelForName(c.query);
    if (!c.answer) {
      EXPECT_EQ(m, nullptr) << c.query;
      continue;
    }
    // A plain expectation with a skip, so that one missing node does not keep the other rows from
    // running.
    EXPECT_NE(m, nullptr) << c.query;
    if (!m) continue;
    EXPECT_EQ(m->GetElementClassName(), c.answer) << c.query;
  }
  // Without a TElement node there is nothing to fall back on: TNameElement does not derive from
  // TEntity.
  auto* partial = Tree({"TEntity"});
  EXPECT_EQ(partial->FindModelForName("TNameElement"), nullptr);
  EXPECT_EQ(partial->FindModelFor(nullptr), nullptr);
}

TEST_F(SysRegTest, ClassOfANode) {
  auto* n = Own(new TInheritanceModel());
  EXPECT_EQ(n->GetPropertyText("ElementClassName"), "");
  EXPECT_TRUE(n->CoversClass(&TProbe::StaticClass()));  // a node without class covers all
  // Writing the class also names the node after it, as the check of GetName shows.
  n->SetPropertyText("ElementClassName", "TEntity");
  EXPECT_EQ(n->ElementClassRef(), &TEntity::StaticClass());
  EXPECT_EQ(n->GetName(), "TEntity");
  EXPECT_TRUE(n->CoversClass(&TProbe::StaticClass()));
  EXPECT_TRUE(n->CoversClass(&TEntity::StaticClass()));
  EXPECT_FALSE(n->CoversClass(&TElement::StaticClass()));
  EXPECT_FALSE(n->CoversClass(nullptr));
  // An unknown name does not keep the previous class: both the reference and the text become
  // empty.
  n->SetPropertyText("ElementClassName", "NoSuchClass");
  EXPECT_EQ(n->ElementClassRef(), nullptr);
  EXPECT_EQ(n->GetPropertyText("ElementClassName"), "");
  // Nothing asks for items until there are some.
  EXPECT_EQ(n->GetPropertyText("NoItems"), "True");
  EXPECT_EQ(n->GetCount(), 0);
  // Scripts pass elements as handle text, so the new node travels as a number and n takes it in.
  n->SetPropertyText("NextItem", IntToStr(Node("TProbe")->Handle()));
  EXPECT_EQ(n->GetPropertyText("NoItems"), "False");
}

TEST_F(SysRegTest, ItemClassAcceptsOnlyNodeClasses) {
  struct Case {
    const char* written;
    const char* read;
  } cases[] = {
      {"TRegisterClassModel", "TRegisterClassModel"}, {"TProbe", "TInheritanceModel"},
      {"NoSuchClass", "TInheritanceModel"},           {"", "TInheritanceModel"},
  };
  auto* root = Own(new TInheritanceModelEntity());
  EXPECT_EQ(root->GetPropertyText("ItemClassName"), "TInheritanceModel");
  // All rows write to the same root. After the first one TRegisterClassModel is set, so the next
  // row shows that a refused name returns to TInheritanceModel instead of keeping the previous
  // choice.
  for (const auto& c : cases) {
    root->SetPropertyText("ItemClassName", c.written);
    EXPECT_EQ(root->GetPropertyText("ItemClassName"), c.read) << c.written;
  }
  // The item class decides what the next NewClassName creates.
  root->SetPropertyText("ItemClassName", "TRegisterClassModel");
  root->SetPropertyText("NewClassName", "TEntity");
  EXPECT_EQ(root->GetActualItem()->ClassName(), "TRegisterClassModel");
  // The register's root always makes class settings.
  auto* models = Own(new TRegisterClassModels());
  EXPECT_EQ(models->GetPropertyText("ItemClassName"), "TRegisterClassModel");
  models->SetPropertyText("NewClassName", "TEntity");
  ASSERT_NE(models->GetActualClassModel(), nullptr);
  EXPECT_EQ(models->GetPropertyText("ActualClassModel"), IntToStr(models->GetActualItem()->Handle()));
}

// Each step is a script assignment or read on the root; the rest of the row
// is what Error, the current node and the tree look like afterwards.
TEST_F(SysRegTest, CommandsOfTheRoot) {
  struct Step {
    const char* property;
    const char* value;  // nullptr: a read, expecting `read`
    const char* read;
    // As the rows show, 0 is success, 1 a known class that no node covers, 2 an unknown class name
    // and 3 a command or read that needs a current node when there is none.
    int32_t error;
    const char* actual;  // class of the current node, "" for none
    const char* shape;
  };
  struct Case {
    const char* title;
    std::vector<Step> steps;
  } cases[] = {
      {"new nodes become current and find their place",
       {{"NewClassName", "TOwnerEntity", nullptr, 0, "TOwnerEntity", "TOwnerEntity"},
        {"NewClassName", "TElement", nullptr, 0, "TElement", "TElement(TOwnerEntity)"},
        {"ActualClassName", nullptr, "TElement", 0, "TElement", "TElement(TOwnerEntity)"},
        {"IsError", nullptr, "False", 0, "TElement", "TElement(TOwnerEntity)"}}},
      {"an empty or unknown new class leaves no current node",
       {{"NewClassName", "TEntity", nullptr, 0, "TEntity", "TEntity"},
        {"NewClassName", "", nullptr, 0, "", "TEntity"},
        {"NewClassName", "TNoSuch", nullptr, 2, "", "TEntity"}}},
      {"find makes the covering node current",
       {{"NewClassName", "TEntity", nullptr, 0, "TEntity", "TEntity"},
        {"FindClassName", "TProbe", nullptr, 0, "TEntity", "TEntity"},
        {"FindClassName", "TNameElement", nullptr, 1, "", "TEntity"},
        {"FindClassName", "TEntity", nullptr, 0, "TEntity", "TEntity"},
        {"FindClassName", "TNoSuch", nullptr, 2, "", "TEntity"},
        {"IsError", nullptr, "True", 2, "", "TEntity"}}},
      {"without a current node",
       {{"ActualClassName", nullptr, "NIL", 3, "", ""},
        {"ActualClassName", "TEntity", nullptr, 3, "", ""},
        {"DeleteActualItem", "True", nullptr, 3, "", ""}}},
      {"replacing and deleting the current node drops the nodes below it",
       {{"NewClassName", "TOwnerEntity", nullptr, 0, "TOwnerEntity", "TOwnerEntity"},
        {"NewClassName", "TEntity", nullptr, 0, "TEntity", "TEntity(TOwnerEntity)"},
        {"ActualClassName", "TNameElement", nullptr, 0, "TNameElement", "TNameElement"},
        {"NewClassName", "TElement", nullptr, 0, "TElement", "TElement(TNameElement)"},
        {"FindClassName", "TOwnerElement", nullptr, 0, "TNameElement", "TElement(TNameElement)"},
        {"DeleteActualItem", "False", nullptr, 3, "", "TElement"}}},
  };
  // The steps of a case share one root, so each starts from the state left by the one before. In
  // the last case the search for TOwnerElement makes TNameElement current. DeleteActualItem then
  // removes that node although "False" is written, and Error is 3 because no current node remains.
  for (const auto& c : cases) {
    auto* root = Own(new TInheritanceModelEntity());
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      const std::string where = std::string(c.title) + ", step " + std::to_string(i + 1);
      if (s.value) root->SetPropertyText(s.property, s.value);
      else EXPECT_EQ(root->GetPropertyText(s.property), s.read) << where;
      // Checked after reads too, since reading ActualClassName without a current node also sets
      // Error.
      EXPECT_EQ(root->Error, s.error) << where;
      TInheritanceModel* actual = root->GetActualItem();
      EXPECT_EQ(actual ? actual->GetElementClassName() : std::string(), s.actual) << where;
      EXPECT_EQ(Shape(root), s.shape) << where;
    }
  }
}

TEST_F(SysRegTest, SecondNodeForAClassIsFoundFirst) {
  auto* root = Own(new TInheritanceModelEntity());
  root->SetNewClassName("TEntity");
  TInheritanceModel* first = root->GetActualItem();
  root->SetNewClassName("TEntity");
  TInheritanceModel* second = root->GetActualItem();
  // The second node took the first one below it, so a search from the root meets the second one
  // first.
  EXPECT_EQ(Shape(root), "TEntity(TEntity)");
  root->SetFindClassName("TEntity");
  EXPECT_EQ(root->GetActualItem(), second);
  // The search only stops at the class itself: a derived class goes on down.
  root->SetFindClassName("TProbe");
  EXPECT_EQ(root->GetActualItem(), first);
}

TEST_F(SysRegTest, CurrentNodeFreedElsewhereReadsNil) {
  auto* root = Own(new TInheritanceModelEntity());
  root->SetNewClassName("TEntity");
  TInheritanceModel* node = root->GetActualItem();
  // The node is freed through its container and not by a command of the root, which still has it
  // as its current node. The root must notice this and not hand out the old pointer.
  root->GetItems()->FreeElement(node);
  EXPECT_EQ(root->GetActualItem(), nullptr);
  EXPECT_EQ(root->GetActualClassName(), "NIL");
  EXPECT_EQ(root->Error, 3);
}

// A root given a class by a script finds itself; the commands that free the
// current node must not free the root they run on.
TEST_F(SysRegTest, RootThatFindsItselfIsNotFreed) {
  struct Case {
    const char* property;
    const char* value;
    int32_t error;
    const char* shape;
  } cases[] = {
      {"DeleteActualItem", "True", 3, "TEntity"},
      {"ActualClassName", "TEntity", 0, "TEntity(TEntity)"},
  };
  for (const auto& c : cases) {
    auto* root = Own(new TInheritanceModelEntity());
    // With a class of its own the root can be an answer to its own search.
    root->SetPropertyText("ElementClassName", "TElement");
    root->SetPropertyText("NewClassName", "TEntity");
    // The TEntity node does not cover TNameElement but the root's TElement does, so the root
    // becomes its own current node.
    root->SetPropertyText("FindClassName", "TNameElement");
    EXPECT_EQ(root->GetActualItem(), root) << c.property;
    if (root->GetActualItem() != root) continue;
    // The handle is taken while the root surely exists. If the command freed it, the pointer could
    // no longer be used, but the handle can still be looked up.
    const int32_t h = root->Handle();
    root->SetPropertyText(c.property, c.value);
    EXPECT_EQ(ElementByHandle(h), root) << c.property;
    if (ElementByHandle(h) != root) continue;
    // Deleting leaves the tree alone and gives 3. Replacing adds a second TEntity node, which
    // takes the first one below it.
    EXPECT_EQ(root->Error, c.error) << c.property;
    EXPECT_EQ(Shape(root), c.shape) << c.property;
  }
}

// Scripts can link nodes into a loop; inserting and finding must neither
// close one nor run round one.
TEST_F(SysRegTest, LoopsOfNodes) {
  // A node taking the root it hangs below.
  auto* root = Own(new TInheritanceModelEntity());
  root->SetNewClassName("TEntity");
  TInheritanceModel* entity = root->GetActualItem();
  // The root already holds entity, so taking it in would close a loop. The root must stay without
  // an owner, and searches must work as before.
  entity->SetNextItem(root);
  EXPECT_TRUE(root->HasNoOwner());
  EXPECT_EQ(root->FindModelFor(&TProbe::StaticClass()), entity);

  // A loop made through the items container.
  entity->GetItems()->SetNextElement(root);
  EXPECT_EQ(root->FindModelFor(&TProbe::StaticClass()), entity);
  EXPECT_EQ(root->FindModelForName("TNameElement"), nullptr);
  auto* owner = Node("TOwnerEntity");
  // Inserting has to end as well; TOwnerEntity derives from TEntity and so lands below entity.
  root->SetNextItem(owner);
  EXPECT_EQ(owner->FindOwnerByClass(TInheritanceModel::StaticClass()), entity);
  // The loop is opened again before TearDown frees the root.
  entity->GetItems()->SetElementToRemove(root);

  // A node whose class was changed after insertion: the item that derives
  // from the new node's class holds the new node and stays where it is.
  auto* tree = Tree({"TEntity"});
  TInheritanceModel* node = tree->FindModelForName("TEntity");
  // Added through the container, so TElement lies below TEntity against the class order. When it
  // is inserted at the root again, its class would have it take over the very node that holds it.
  auto* element = Node("TElement");
  node->GetItems()->SetNextElement(element);
  node->SetElementClassName("TOwnerEntity");
  tree->SetNextItem(element);
  EXPECT_EQ(Shape(tree), "TOwnerEntity(TElement)");
}

TEST_F(SysRegTest, ClassSettingsAreInheritedAlongTheClassTree) {
  auto* reg = Own(new TSystemRegister());
  TRegisterClassModels* models = reg->GetClassModels();
  // As the start-up script fills the register.
  struct Setting {
    const char* cls;
    const char* alias;
    const char* interpret;
    int image;
  } settings[] = {
      {"TOwnerEntity", "Kontejner", "TUniversalInterpret", 3},
      {"TElement", "Prvek", "", 1},
      {"TTypeElement", "Hodnota", "", 7},
  };
  // TOwnerEntity is set before its base TElement, which must not matter. Each write of
  // NewClassName makes the new node current, and the settings then go to that node.
  for (const auto& s : settings) {
    models->SetPropertyText("NewClassName", s.cls);
    TElement* m = models->GetActualClassModel();
    EXPECT_NE(m, nullptr) << s.cls;
    if (!m) continue;
    m->SetPropertyText("Alias", s.alias);
    m->SetPropertyText("Interpret", s.interpret);
    m->SetPropertyInteger("ImageIndex", s.image);
  }
  struct Case {
    const char* cls;
    const char* alias;
    const char* interpret;
    int image;
  } cases[] = {
      {"TProbe", "Kontejner", "TUniversalInterpret", 3},
      {"TSystemRegister", "Kontejner", "TUniversalInterpret", 3},
      {"TEntity", "Prvek", "", 1},
      {"TIntegerElement", "Hodnota", "", 7},
      {"TNameElement", "Prvek", "", 1},
  };
  // TProbe and TSystemRegister get the settings of TOwnerEntity. TEntity is a base of that class
  // and not covered by it, so it goes back to TElement.
  for (const auto& c : cases) {
    TRegisterClassModel* m = models->ClassModelFor(GetElementClass(c.cls));
    EXPECT_NE(m, nullptr) << c.cls;
    if (!m) continue;
    EXPECT_EQ(m->Alias, c.alias) << c.cls;
    EXPECT_EQ(m->Interpret, c.interpret) << c.cls;
    EXPECT_EQ(m->ImageIndex, c.image) << c.cls;
    // A search by name must reach the same node as the lookup by class above.
    models->SetPropertyText("FindClassName", c.cls);
    EXPECT_EQ(models->GetActualClassModel(), m) << c.cls;
  }
  // The per-property settings of a class live in a child made on first use.
  TRegisterClassModel* probe = models->ClassModelFor(TProbe::StaticClass());
  TOwnerEntity* props = probe->GetPropertyModels();
  EXPECT_EQ(props->GetName(), "PROPERTY MODELS");
  EXPECT_EQ(probe->GetPropertyModels(), props);
  EXPECT_EQ(probe->GetShell()->GetName(), "SHELL");
  auto* column = static_cast<TRegisterPropertyModel*>(props->NewElement("TRegisterPropertyModel", "Number"));
  ASSERT_NE(column, nullptr);
  column->SetPropertyText("Alias", "Číslo");
  // The column was named "Number"; the search in the path ignores case.
  EXPECT_EQ(GetTextByPath(probe, "PropertyModels.FINDELEMENTBYNAME(number).Alias"), "Číslo");
}

TEST_F(SysRegTest, RegisterListsAreFoundOrMadeOnceAndRemembered) {
  auto* reg = Own(new TSystemRegister());
  // A list the start-up script added by name is used, not doubled; a child
  // of the right name but another class is not taken for it.
  auto* cursors = new TStringListElement();
  cursors->SetName("Cursors");
  reg->SetNextElement(cursors);
  // A TOwnerEntity under the name the image list uses; GetImages must go by class as well and make
  // a list of its own.
  auto* stray = new TOwnerEntity();
  stray->SetName("IMAGES");
  reg->SetNextElement(stray);

  EXPECT_EQ(reg->GetCursors(), cursors);
  TStringListElement* images = reg->GetImages();
  EXPECT_NE(static_cast<TElement*>(images), stray);
  EXPECT_EQ(images->GetName(), "IMAGES");
  EXPECT_EQ(reg->GetClassModels()->GetName(), "CLASS MODELS");
  // The four are the two children added above, the new IMAGES list and CLASS MODELS.
  EXPECT_EQ(reg->GetCount(), 4);
  // Repeated reads must answer with the same lists and add no further children.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(reg->GetImages(), images);
    EXPECT_EQ(reg->GetCursors(), cursors);
  }
  EXPECT_EQ(reg->GetCount(), 4);
  images->SetNextValue("strom.bmp");
  EXPECT_EQ(GetTextByPath(reg, "Images.Count"), "1");
  // Scripts reach further named lists of the register by name.
  auto* raster = new TStringListElement();
  raster->SetName("RASTER");
  // An entry added with a name can be read in a path like a property of the list, as the check
  // below does with MEMORY_TILE.
  raster->AddValue("MEMORY_TILE", "4000000");
  reg->SetNextElement(raster);
  EXPECT_EQ(GetTextByPath(reg, "FINDELEMENTBYNAME(RASTER).MEMORY_TILE"), "4000000");
}

TEST_F(SysRegTest, RegisterClassesAreInTheCatalogue) {
  for (const char* name : {"TRegisterClassModel", "TRegisterPropertyModel", "TRegisterClassModels", "TSystemRegister"})
    EXPECT_NE(FindElementClass(name), nullptr) << name;
  // These names are not in the catalogue, even though the tests above create elements of two of
  // these classes directly.
  for (const char* name : {"TModelItems", "TInheritanceModel", "TInheritanceModelEntity"})
    EXPECT_EQ(FindElementClass(name), nullptr) << name;
  // The world module comes after the register's.
  EXPECT_LT(ElementClasses()->FindClass("TSystemRegister")->ClassNumber,
            ElementClasses()->FindClass("TWorld")->ClassNumber);
}

class WorldRegisterTest : public testing::WorldTest {};

TEST_F(WorldRegisterTest, TheWorldMakesItsRegisterOnFirstRead) {
  // Has to come before the first GetSystemRegister, because that call makes the register.
  EXPECT_EQ(world->FindElementByName("System register"), nullptr);
  TSystemRegister* reg = world->GetSystemRegister();
  ASSERT_NE(reg, nullptr);
  EXPECT_EQ(world->GetSystemRegister(), reg);
  EXPECT_EQ(reg->GetName(), "System register");
  EXPECT_EQ(world->CountOfClass(TSystemRegister::StaticClass()), 1);
  EXPECT_EQ(world->GetPropertyText("SystemRegister"), IntToStr(reg->Handle()));
  EXPECT_EQ(GetTextByPath(world, "SystemRegister.ClassModels.Name"), "CLASS MODELS");

  auto* other = new TSystemRegister();
  // The next write frees reg, so its handle is kept to ask about it afterwards without touching
  // the pointer.
  const int32_t h = reg->Handle();
  world->SetPropertyText("SystemRegister", IntToStr(other->Handle()));
  EXPECT_EQ(ElementByHandle(h), nullptr);  // the previous register is freed
  // The world takes the new register in as its last child, so the test does not free it, and the
  // count of registers stays at one.
  EXPECT_EQ(world->GetSystemRegister(), other);
  EXPECT_EQ(world->IndexOf(other), world->GetCount() - 1);
  EXPECT_EQ(world->CountOfClass(TSystemRegister::StaticClass()), 1);
}

}  // namespace
}  // namespace sulka
