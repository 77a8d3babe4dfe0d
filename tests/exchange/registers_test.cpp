// The register tree and the features filed in it.
#include <gtest/gtest.h>

#include "core/elements/catalogue.h"
#include "core/elements/message.h"
#include "exchange/block/blockelements.h"
#include "exchange/registers.h"
#include "exchange_fixture.h"
#include "geometry/geometryclasses.h"

namespace sulka::testing {
namespace {

// Gives each test a block register in the object model's register tree and keeps the features the
// tests make. Line lists its features in layer and TearDown frees what is still listed, so a test
// that frees such a feature by other means must take it out of layer too.
class RegisterTest : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    reg = FindObjectModelRegister(true);
    block = reg->GetBlockRegister("/DATA/LES.BLK", "TMavelBlockRegister");
  }
  // Makes a line feature with a number and a kind but does not file it: the tests do that with
  // RegisterElement, or join it to an owner by message.
  TMavelLineElement* Line(int no, int kind) {
    auto* e = new TMavelLineElement();
    auto* g = new TPolyLineElement();
    g->AddXY(0, 0);
    g->AddXY(10, 0);
    g->RecalculateBoundsFromCoords();
    e->SetGeometry(g);
    e->Cislo = no;
    e->Druh = static_cast<int16_t>(kind);
    layer.push_back(e);
    return e;
  }
  void TearDown() override {
    for (TElement* e : layer) e->Free();
    ExchangeTest::TearDown();
  }
  TRegister* reg = nullptr;
  TBlockRegister* block = nullptr;
  std::vector<TElement*> layer;
};

TEST_F(RegisterTest, NumbersFileTheirOwners) {
  TMavelLineElement* l5 = Line(5, 1);
  TMavelLineElement* l3 = Line(3, 1);
  block->RegisterElement(l5);
  block->RegisterElement(l3);
  TObjectRegister* lines = block->GetObjectRegister('L');
  // Slots run from 0 to the highest number filed: 5 gives a count of 6, and filing 3 afterwards
  // adds none.
  EXPECT_EQ(lines->GetCount(), 6);
  struct Row {
    int number;
    TElement* expected;
  };
  const Row rows[] = {{0, nullptr}, {1, nullptr}, {3, l3}, {4, nullptr}, {5, l5}, {6, nullptr}, {-1, nullptr}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.number);
    EXPECT_EQ(block->GetElement('L', r.number), r.expected);
  }
  EXPECT_EQ(l5->GetOrigNo(), 5);
  EXPECT_EQ(l3->GetBlockName(), "/DATA/LES.BLK");
  EXPECT_EQ(l3->GetDBFName(), "/DATA/LES.BLK\\L0001.DBF");
  EXPECT_NE(l3->GetDBFTable(), nullptr);
  // Block names match in either letter case, an empty name finds nothing, and a class that is no
  // block register gives null.
  EXPECT_EQ(reg->FindBlockRegister("/data/les.blk"), block);
  EXPECT_EQ(reg->FindBlockRegister(""), nullptr);
  EXPECT_EQ(reg->GetBlockRegister("X", "TPointElement"), nullptr);
}

TEST_F(RegisterTest, NumbersOutsideTheRangeAreNotFiled) {
  // Zero, a negative number and the first one past the limit leave the feature without an owner,
  // which shows as number -1, an empty table name and no table.
  for (int no : {0, -4, kMaxRegisteredNumber + 1}) {
    SCOPED_TRACE(no);
    TMavelLineElement* l = Line(no, 1);
    block->RegisterElement(l);
    EXPECT_EQ(l->GetOrigNo(), -1);
    EXPECT_EQ(l->GetDBFName(), "");
    EXPECT_EQ(l->GetDBFTable(), nullptr);
  }
}

TEST_F(RegisterTest, OneOwnerPerSourceObject) {
  TMavelLineElement* a = Line(123, 12);
  TMavelLineElement* b = Line(123, 12);
  block->RegisterElement(a);
  block->RegisterElement(b);
  TObjectOwner* owner = block->GetObjectRegister('L')->OwnerAt(123);
  ASSERT_NE(owner, nullptr);
  // Both features carry number 123 and kind 12, so they share one owner named by letter, number
  // and kind. The one filed first is the main element for both.
  EXPECT_EQ(owner->GetName(), "L123:12");
  EXPECT_EQ(owner->GetCount(), 2);
  EXPECT_EQ(block->GetElement('L', 123), a);
  EXPECT_EQ(b->GetMainElement(), a);
  // The table's name is made of the letter and the kind padded to four digits: L and 12 give
  // L0012.
  EXPECT_EQ(a->GetDBFName(), "/DATA/LES.BLK\\L0012.DBF");
  // A split part joins the owner and reports the same number.
  TMavelLineElement* part = Line(0, 12);
  bool handled = false;
  auto* msg = new TFenraMessage(64, a, owner, part);
  TFenraMessage* m = msg;
  owner->HandleMessage(m, handled);
  msg->Free();
  // The part's own Cislo is 0, so the 123 comes from the owner it joined.
  EXPECT_EQ(part->GetOrigNo(), 123);
  // Nothing else holds them here, so they are freed.
  block->FreeObjectElements('L', 123);
  // The three features are gone by now; left in the list, TearDown would free them a second time.
  layer.clear();
  EXPECT_EQ(owner->GetCount(), 0);
  EXPECT_EQ(block->GetElement('L', 123), nullptr);
}

TEST_F(RegisterTest, TheSelectorFindsAFeatureByNumber) {
  TMavelLineElement* l = Line(7, 1);
  block->RegisterElement(l);
  auto* sel = CreateElementByName("TRegisterObjectSelector").release()->As<TRegisterObjectSelector>();
  ASSERT_NE(sel, nullptr);
  struct Row {
    const char* block;
    const char* type;
    int no;
    TElement* expected;
  };
  // One selector serves all rows, so the null expected in the third row also shows that DoIt
  // replaces the feature found in the second.
  const Row rows[] = {{"/data/les.blk", "L", 7, l},
                      {"/DATA/LES.BLK", "LIN", 7, l},
                      {"/DATA/LES.BLK", "", 7, nullptr},
                      {"/DATA/LES.BLK", "P", 7, nullptr},
                      {"/DATA/JINY.BLK", "L", 7, nullptr}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.block) + " " + r.type);
    sel->BlockName = r.block;
    sel->ObjectType = r.type;
    sel->ObjectNo = r.no;
    sel->DoIt();
    EXPECT_EQ(sel->GetOutput(), r.expected);
  }
  sel->SetOutput(nullptr);
  sel->Free();
}

TEST_F(RegisterTest, ACopyCarriesThePublishedValues) {
  TMavelLineElement* l = Line(8, 12);
  l->Barva = 3;
  l->LeftArea = 4;
  l->Vyber = true;
  TElement* copy = l->CreateCopy();
  ASSERT_NE(copy, nullptr);
  auto* c = copy->As<TMavelLineElement>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Cislo, 8);
  EXPECT_EQ(c->Druh, 12);
  EXPECT_EQ(c->Barva, 3);
  EXPECT_EQ(c->LeftArea, 4);
  EXPECT_TRUE(c->Vyber);
  // References travel as text too: the copy shares the geometry.
  EXPECT_EQ(c->GetGeometry(), l->GetGeometry());
  // The copy is not in layer, so it is freed here. The original must still hold the shared
  // geometry afterwards.
  copy->Free();
  EXPECT_NE(l->GetGeometry(), nullptr);
}

TEST_F(RegisterTest, ElementProperties) {
  auto* t = new TMavelTextElement();
  EXPECT_EQ(t->GetText(), "");
  // The text lives in the geometry: with none set, the assignment is lost and reading gives an
  // empty text.
  t->SetText("nic");
  EXPECT_EQ(t->GetText(), "");
  EXPECT_EQ(t->GetPropertyText("PhysicalObjectType"), " ");
  auto* g = new TTextElement();
  t->SetGeometry(g);
  t->SetPropertyText("Text", "Porost 12a");
  EXPECT_EQ(g->Text, "Porost 12a");
  EXPECT_EQ(t->GetPropertyText("ObjectType"), "T");
  t->Free();

  auto* a = new TMavelAreaElement();
  auto* ring = new TAreaElement();
  for (auto [x, y] : {std::pair{0.0, 0.0}, {0.0, 100.0}, {250.0, 100.0}, {250.0, 0.0}}) ring->AddXY(x, y);
  ring->RecalculateBoundsFromCoords();
  a->SetGeometry(ring);
  // The ring is 250 by 100, which is 25000 square metres or 2.5 hectares.
  EXPECT_DOUBLE_EQ(a->GetHektars(), 2.5);
  EXPECT_EQ(a->GetPropertyText("PhysicalObjectType"), "P");
  a->Free();
}

}  // namespace
}  // namespace sulka::testing
