/*
 * Checks how models make their child containers, find the live object they describe and carry data
 * along links. ModelTest supplies headless services to single models. LinkTest builds on it with
 * two probes, each holding its own model as a child: a test links two models, calls
 * ApplyModelLinks and looks at the probes for the effect. Links must be cut before the probes are
 * freed, which TearDown does for both trees.
 */
#include "core/elements/model.h"
#include "core/elements/pathlang.h"
#include "core/base/numtext.h"
#include "core/elements/valueelements.h"
#include "support/platform/headlessservices.h"
#include "world_fixture.h"

namespace sulka {
namespace {

using testing::TProbe;

class ModelTest : public ::testing::Test {
 protected:
  ScopedHeadlessServices services;
};

TEST_F(ModelTest, ChildContainersAppearWhenAskedFor) {
  auto* m = new TToolModel();
  EXPECT_TRUE(m->GetNoModelProperties());
  EXPECT_TRUE(m->GetNoModelElements());
  EXPECT_TRUE(m->GetNoImages());
  EXPECT_TRUE(m->GetNoModelTools());
  EXPECT_TRUE(m->GetNoLinks());
  EXPECT_EQ(m->GetCount(), 0);
  EXPECT_EQ(m->GetLastPropertyModel(), nullptr);
  // The count goes from 0 to 1 here, so it is this getter that makes the container; the GetNo
  // reads above leave the model empty.
  TModelProperties* props = m->GetModelProperties();
  EXPECT_EQ(props->GetName(), "PROPERTIES");
  EXPECT_EQ(m->GetCount(), 1);
  // PROPERTIES exists by now, so four writes add three containers and the count goes from 1 to 4.
  m->SetPropertyText("NewPropertyName", "Barva");
  m->SetPropertyText("NewElementName", "Vrstva");
  m->SetPropertyText("NewImage", "strom.bmp");
  m->SetPropertyText("NewToolName", "Kreslení");
  EXPECT_EQ(m->GetLastPropertyModel()->GetName(), "Barva");
  EXPECT_EQ(m->GetLastTool()->GetName(), "Kreslení");
  EXPECT_FALSE(m->GetNoImages());
  EXPECT_EQ(m->GetCount(), 4);
  m->Free();
}

TEST_F(ModelTest, PropertiesContainerAnswersWithPropertyModels) {
  auto* m = new TElementModel();
  TModelProperties* props = m->GetModelProperties();
  // The container is still empty, so reading an unknown name makes a property model of that name
  // and answers with its handle as text.
  const std::string text = props->GetPropertyText("Color");
  ASSERT_EQ(props->GetCount(), 1);
  TElement* color = props->GetElement(0);
  EXPECT_EQ(color->GetName(), "Color");
  EXPECT_EQ(text, IntToStr(color->Handle()));
  // The name matches the existing model whatever its case, so its Value changes and no second
  // child appears.
  props->SetPropertyText("color", "5");
  EXPECT_EQ(props->GetCount(), 1);
  EXPECT_EQ(static_cast<TPropertyModel*>(color)->Value, "5");
  EXPECT_EQ(GetTextByPath(m, "Properties.FINDELEMENTBYNAME(Color).Value"), "5");
  m->Free();
}

// Two live probes, each carrying its own model:
//   src "Zdroj" (TProbe) with model "Zdroj"/TProbe, property model "Number"
//   dst "Cíl"   (TProbe) with model "Cíl"/TProbe, property model "Text"
class LinkTest : public ModelTest {
 protected:
  void SetUp() override {
    src = Live("Zdroj", srcModel);
    dst = Live("Cíl", dstModel);
    src->Number = 42;
  }
  void TearDown() override {
    // Links make the two model trees hold each other; cut them first.
    for (TElementModel* m : {srcModel, dstModel}) {
      m->GetLinks()->FreeAll();
      // Property models carry links of their own, apart from those of the element model.
      for (TElement* p : m->GetModelProperties()->Children()) static_cast<TPropertyModel*>(p)->GetLinks()->FreeAll();
    }
    src->Free();
    dst->Free();
  }
  // Name and class are both set to agree with the probe, since LiveObject answers nullptr when
  // either differs.
  TProbe* Live(const char* name, TElementModel*& model) {
    auto* p = new TProbe();
    p->SetName(name);
    model = new TElementModel();
    model->SetName(name);
    model->ElementClassName = "tprobe";  // class names match ignoring case
    p->SetNextElement(model);
    return p;
  }
  TPropertyModel* Prop(TElementModel* m, const char* name) { return m->GetModelProperties()->PropertyModel(name); }

  TProbe *src = nullptr, *dst = nullptr;
  TElementModel *srcModel = nullptr, *dstModel = nullptr;
};

TEST_F(LinkTest, PropertyToPropertyCopiesText) {
  TPropertyModel* from = Prop(srcModel, "Number");
  TPropertyModel* to = Prop(dstModel, "Text");
  EXPECT_EQ(srcModel->LiveObject(), src);
  EXPECT_EQ(from->LiveObject(), src);
  from->SetNewDestinationLink(to);
  ApplyModelLinks(from);
  EXPECT_EQ(dst->Text, "42");

  // Text still holds 42, so a 7 can only come from the second application, which starts at the
  // destination.
  src->Number = 7;
  to->SetNewSourceLink(from);  // the same link seen from the other end
  ApplyModelLinks(to);
  EXPECT_EQ(dst->Text, "7");
}

TEST_F(LinkTest, ElementToElementAddsOnce) {
  srcModel->SetNewDestinationLink(dstModel);
  ApplyModelLinks(srcModel);
  ApplyModelLinks(srcModel);
  EXPECT_EQ(dst->IndexOf(src), 1);  // after its model, once
  EXPECT_EQ(dst->GetCount(), 2);
  // src has to stand alone again, as TearDown frees each probe by itself.
  dst->SetElementToRemove(src);
}

TEST_F(LinkTest, LinkBackToItsOwnModelEnds) {
  // A property model outside any element model that links to itself: the
  // search for its live object comes back through the link.
  auto* holder = new TOwnerEntity();
  auto* lone = new TPropertyModel();
  lone->SetName("Number");
  holder->SetNextElement(lone);
  lone->SetNewDestinationLink(lone);
  EXPECT_EQ(lone->LiveObject(), nullptr);
  ApplyModelLinks(lone);
  // TearDown walks just the two fixture models, so this link is cut here.
  lone->GetLinks()->FreeAll();
  holder->Free();
}

TEST_F(LinkTest, ModelsThatDoNotMatchTheirOwnerHaveNoLiveObject) {
  struct Case {
    const char* name;
    const char* cls;
  } cases[] = {{"Jiný", "TProbe"}, {"Zdroj", "TEntity"}};
  // Each row spoils one half of the match: the first the name, the second the class.
  for (const auto& c : cases) {
    srcModel->SetName(c.name);
    srcModel->ElementClassName = c.cls;
    EXPECT_EQ(srcModel->LiveObject(), nullptr) << c.name << " " << c.cls;
    TPropertyModel* from = Prop(srcModel, "Number");
    from->SetNewDestinationLink(Prop(dstModel, "Text"));
    ApplyModelLinks(from);
    EXPECT_EQ(dst->Text, "") << c.name;
  }
}

}  // namespace
}  // namespace sulka
