/*
 * Builds a project from a feature layer and annotation layers, sends it through RoundTrip and
 * inspects the loaded tree. Sharing is the main concern: a label's anchor is the same geometry
 * object its feature holds, so the checks compare pointers and owners, not coordinates.
 * AnnotationWorld frees its layers itself until a test moves them under a project entity and
 * clears the world's pointers. Lost anchors are covered too, whether they arise in a label before
 * the save, from a freed feature or after loading.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/elements/owned.h"
#include "editing/annotation/annotation.h"
#include "editing/annotation_fixture.h"
#include "support/core/roundtrip.h"

namespace sulka::testing {
namespace {

// The loaded label's anchor is the loaded feature's own geometry.
void ExpectAnchoredTo(TElement* label, int index, TElement* feature) {
  // A failed assertion returns from this helper only, and the calling test goes on.
  ASSERT_NE(label, nullptr);
  ASSERT_NE(feature, nullptr);
  auto* f = feature->As<TGeometryElement>();
  ASSERT_NE(f, nullptr);
  ASSERT_NE(f->GetGeometry(), nullptr);
  EXPECT_EQ(label->AsEntity()->GetElement(index), f->GetGeometry());
  EXPECT_TRUE(f->GetGeometry()->IsOwnedBy(label));
}

TEST(AnnotationFile, ProjectComesBackWithItsAnchorsShared) {
  // The writer meets a shared geometry first under whichever layer comes
  // first in the project.
  for (bool labelsFirst : {false, true}) {
    SCOPED_TRACE(labelsFirst ? "labels first" : "features first");
    AnnotationWorld w;
    w.labels->AltPropertyName = "Index";
    w.labels->Style = 3;
    w.labels->ByText = true;
    TGeometryElement* f0 = w.AddFeature("1a", 0, 0);
    TGeometryElement* f1 = w.AddFeature("2b", 20, 0);
    TGeometryElement* f2 = w.AddFeature("3c", 40, 0);
    // A label with a leader to its anchor and a lost anchor that had one.
    TGeometryTextAnnotation* a = w.AddLabel();
    a->Style = 5;
    a->Angle = 0.25;
    a->NoFous = true;
    // A leader belongs to the anchor that follows it, so the order of these calls matters: leader,
    // anchor, leader, anchor.
    a->SetNextElement(AnnotationWorld::Leader(5, 5, 30, 30));
    a->SetNextElement(f0->GetGeometry());
    a->SetNextElement(AnnotationWorld::Leader(65, 5, 30, 30));
    a->SetNextElement(f2->GetGeometry());
    // The lost anchor replaces both the geometry and its leader and takes the leader's first
    // point, (65, 5). Four elements thus become the three expected after loading.
    a->SetElementToRemove(f2->GetGeometry());
    a->SetBounds({28, 28, 40, 33});
    // An invisible label with a linked label of another layer.
    TGeometryTextAnnotation* b = w.AddLabel();
    b->Visible = false;
    b->AltText = true;
    b->SetNextElement(f1->GetGeometry());
    auto* links = new TGeometryAnnotationCollection();
    links->SetName("ODKAZY");
    links->SetElementClassName("TGeometryElement");
    links->PropertyName = "Name";
    TGeometryTextAnnotation* link = w.AddLabel(links);
    link->NoAnchor = true;
    link->SetNextElement(f1->GetGeometry());
    // The linked label now has two holders, its own layer and b, and must come back as one object.
    b->SetNextElement(link);

    auto* project = new TRectEntity();
    project->SetName("PROJEKT");
    if (labelsFirst) {
      project->SetNextElement(w.labels);
      project->SetNextElement(links);
      project->SetNextElement(w.features);
    } else {
      project->SetNextElement(w.features);
      project->SetNextElement(w.labels);
      project->SetNextElement(links);
    }
    // The project owns the layers from here on.
    w.labels = nullptr;
    w.features = nullptr;
    // Declared after w, so it is destroyed first, while the world's services still exist. Without
    // the cleared pointers the destructor of w would free the layers as well.
    Owned<TRectEntity> keepProject(project);

    Owned<TElement> loaded(RoundTrip(project));
    ASSERT_NE(loaded.get(), nullptr);
    TEntity* p = loaded->AsEntity();
    ASSERT_NE(p, nullptr);
    auto* features = p->FindElementByName("POROSTY")->As<TGeometryElementCollection>();
    auto* labels = p->FindElementByName("POPISY")->As<TGeometryAnnotationCollection>();
    auto* links2 = p->FindElementByName("ODKAZY")->As<TGeometryAnnotationCollection>();
    ASSERT_NE(features, nullptr);
    ASSERT_NE(labels, nullptr);
    ASSERT_NE(links2, nullptr);
    EXPECT_EQ(labels->GetElementClass(), &TGeometryElement::StaticClass());
    EXPECT_EQ(labels->Error, 0);
    EXPECT_EQ(labels->PropertyName, "Name");
    EXPECT_EQ(labels->AltPropertyName, "Index");
    EXPECT_EQ(labels->Style, 3);
    EXPECT_TRUE(labels->ByText);
    ASSERT_EQ(features->GetCount(), 3);
    ASSERT_EQ(labels->GetCount(), 2);

    auto* a2 = labels->GetElement(0)->As<TGeometryTextAnnotation>();
    ASSERT_NE(a2, nullptr);
    EXPECT_EQ(a2->Style, 5);
    EXPECT_DOUBLE_EQ(a2->Angle, 0.25);
    EXPECT_TRUE(a2->NoFous);
    EXPECT_TRUE(a2->Visible);
    EXPECT_DOUBLE_EQ(a2->GetMinX(), 28);
    EXPECT_DOUBLE_EQ(a2->GetMaxY(), 33);
    ASSERT_EQ(a2->GetCount(), 3);
    auto* leader = a2->GetElement(0)->As<TAnnotationAbscissa>();
    ASSERT_NE(leader, nullptr);
    EXPECT_DOUBLE_EQ(leader->X1, 5);
    EXPECT_DOUBLE_EQ(leader->Y2, 30);
    ExpectAnchoredTo(a2, 1, features->GetElement(0));
    auto* lost = a2->GetElement(2)->As<TAnnotationLostAnchor>();
    ASSERT_NE(lost, nullptr);
    EXPECT_DOUBLE_EQ(lost->X, 65);
    EXPECT_DOUBLE_EQ(lost->Y, 5);
    EXPECT_TRUE(lost->Fous);
    // No text was ever set on the label: it is the name of the anchored feature, chosen by the
    // layer's PropertyName.
    EXPECT_EQ(a2->GetText(), "1a");

    auto* b2 = labels->GetElement(1)->As<TGeometryTextAnnotation>();
    ASSERT_NE(b2, nullptr);
    EXPECT_FALSE(b2->Visible);
    EXPECT_TRUE(b2->AltText);
    ExpectAnchoredTo(b2, 0, features->GetElement(1));
    EXPECT_TRUE(b2->GetHasLink());
    ASSERT_EQ(links2->GetCount(), 1);
    auto* link2 = links2->GetElement(0)->As<TGeometryTextAnnotation>();
    ASSERT_NE(link2, nullptr);
    // Pointers are compared, so a second copy of the linked label with the same content would fail
    // here.
    EXPECT_EQ(b2->GetElement(1), link2);
    EXPECT_TRUE(link2->GetLinked());
    EXPECT_TRUE(link2->NoAnchor);
    ExpectAnchoredTo(link2, 0, features->GetElement(1));
    EXPECT_EQ(link2->GetText(), "2b");

    // The loaded labels follow the loaded features.
    features->GetElement(0)->SetName("1x");
    EXPECT_EQ(a2->GetText(), "1x");
    // And a loaded geometry destroyed leaves its lost anchor.
    features->GetElement(1)->As<TGeometryElement>()->GetGeometry()->Free();
    EXPECT_TRUE(b2->GetElement(0)->Is<TAnnotationLostAnchor>());
    // Either outcome is accepted for the linked label, as long as no geometry is left in first
    // place. The count is tested first so that element 0 is read only if it exists.
    EXPECT_TRUE(link2->GetCount() == 0 || !link2->GetElement(0)->Is<TGeometry>());
  }
}

// A labelled feature freed, however it goes, lets its geometry go at once:
// every label that anchored it holds a lost anchor in its place, and the
// project saved and read again holds no geometry but the features' own.
TEST(AnnotationFile, AFreedFeatureLeavesLostAnchorsThroughASave) {
  enum class Way { Itself, ByItsLayer, LayerEmptied };
  struct Row {
    const char* name;
    Way way;
  };
  const Row rows[] = {{"the feature freed", Way::Itself},
                      {"freed by its layer", Way::ByItsLayer},
                      {"its layer emptied", Way::LayerEmptied}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    AnnotationWorld w;
    TGeometryElement* gone = w.AddFeature("1a", 0, 0);
    TGeometryElement* kept = w.AddFeature("2b", 20, 0);
    // The handle is kept because it can still be looked up after the geometry is gone, when a
    // pointer to it could not be used.
    const int32_t geometry = gone->GetGeometry()->Handle();
    // One label with a leader to the anchor, one without.
    TGeometryTextAnnotation* a = w.AddLabel();
    a->SetNextElement(AnnotationWorld::Leader(5, 5, 30, 30));
    a->SetNextElement(gone->GetGeometry());
    TGeometryTextAnnotation* b = w.AddLabel();
    b->SetNextElement(gone->GetGeometry());
    b->SetNextElement(kept->GetGeometry());
    switch (r.way) {
      case Way::Itself: gone->Free(); break;
      case Way::ByItsLayer: w.features->FreeElement(gone); break;
      // This frees kept as well, so b loses both anchors in this row, and neither feature pointer
      // may be used after the switch.
      case Way::LayerEmptied: w.features->FreeAll(); break;
    }
    EXPECT_FALSE(IsAlive(geometry));
    // Leader and anchor have merged into one lost anchor at the leader's start, which gives the X
    // of 5 below.
    ASSERT_EQ(a->GetCount(), 1);
    auto* lost = a->GetElement(0)->As<TAnnotationLostAnchor>();
    ASSERT_NE(lost, nullptr);
    EXPECT_TRUE(lost->Fous);
    EXPECT_DOUBLE_EQ(lost->X, 5);
    // Only a lower bound, since the second anchor of b survives in two rows and is lost in the
    // third.
    ASSERT_GE(b->GetCount(), 1);
    EXPECT_TRUE(b->GetElement(0)->Is<TAnnotationLostAnchor>());

    auto* project = new TRectEntity();
    project->SetName("PROJEKT");
    project->SetNextElement(w.features);
    project->SetNextElement(w.labels);
    w.labels = nullptr;
    w.features = nullptr;
    Owned<TRectEntity> keepProject(project);
    Owned<TElement> loaded(RoundTrip(project));
    ASSERT_NE(loaded.get(), nullptr);
    auto* labels = loaded->AsEntity()->FindElementByName("POPISY")->As<TGeometryAnnotationCollection>();
    ASSERT_NE(labels, nullptr);
    // A geometry under a label needs more than one owner, the feature and the label; one saved for
    // the label alone would have a single owner. In the emptied row no feature is left, so the
    // loops below have no geometry to check.
    ASSERT_EQ(labels->GetCount(), 2);
    // Only the kept feature's geometry comes back, shared with its label.
    for (TElement* label : labels->Children())
      for (TElement* child : label->AsEntity()->Children())
        if (auto* g = child->As<TGeometry>()) EXPECT_GT(g->GetOwnersCount(), 1);
    EXPECT_TRUE(labels->GetElement(0)->AsEntity()->GetElement(0)->Is<TAnnotationLostAnchor>());
  }
}

}  // namespace
}  // namespace sulka::testing
