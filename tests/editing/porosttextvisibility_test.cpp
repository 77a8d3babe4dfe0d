// One visible label per stand: stands of stand groups labelled in one label
// layer, each label anchored to its group's geometry and, where the case
// says so, held by a master label (a linked label). Each case lists the
// stands with the state of their labels and what the tool must leave.

#include "editing/annotation/porosttextvisibility.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "editing/annotation/annotation.h"
#include "forestmodel/forestunits.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

// A label of one geometry: visible or not, linked or not.
struct LabelCase {
  // An empty {} in a stand's label list therefore means a visible label held by a master; the
  // mixed-layer test writes its ordinary labels that way.
  bool visible = true;
  bool linked = true;
};

// The number of labels also sets the number of geometries, since Model::Add makes one geometry per
// label, so {on, on, on} is a stand of three geometries.
struct StandCase {
  std::string name;
  std::vector<LabelCase> labels;
  // The geometries of one group as the parts of one multi-area.
  bool multiArea = false;
};

// Holds the forest with its stands and the label layer. The labels table keeps plain pointers to
// labels put in the layer, so it is usable as long as the Model lives. Members are destroyed in
// reverse order, so the layer goes before the forest whose geometries its labels are anchored to.
struct Model {
  Owned<TOwnerEntity> forest{new TOwnerEntity()};
  Owned<TGeometryAnnotationCollection> layer{new TGeometryAnnotationCollection()};
  std::vector<std::vector<TGeometryTextAnnotation*>> labels;  // per stand

  // Builds the geometries first and the labels second, because each label needs its geometry as
  // anchor. The two loops share an index: geometries[i] belongs to wanted.labels[i].
  void Add(const StandCase& wanted) {
    auto* stand = new Tgis_Porost();
    stand->SetName(wanted.name);
    forest->SetNextElement(stand);
    std::vector<TGeometry*> geometries;
    if (wanted.multiArea) {
      // One group carries the whole multi-area, and the labels are anchored to its parts rather
      // than to the multi-area itself, so the tool has to get from a part up to the group and its
      // stand.
      auto* group = new Tgis_PorostniSkupina();
      group->Set_Porost(stand);
      auto* multi = new TMultiAreaElement();
      for (size_t i = 0; i < wanted.labels.size(); ++i) {
        auto* part = new TAreaElement();
        multi->SetNextElement(part);
        geometries.push_back(part);
      }
      group->SetGeometry(multi);
    } else {
      for (size_t i = 0; i < wanted.labels.size(); ++i) {
        auto* group = new Tgis_PorostniSkupina();
        // Groups are named by the stand's name and the index, so stand "2" has groups "20" and
        // "21". The expected lists hold stand names, which a group's name would not match.
        group->SetName(wanted.name + std::to_string(i));
        group->Set_Porost(stand);
        auto* area = new TAreaElement();
        group->SetGeometry(area);
        geometries.push_back(area);
      }
    }
    // Opens the row of this stand, so the index passed to Visibility is the order of the Add
    // calls, starting at 0.
    labels.emplace_back();
    for (size_t i = 0; i < wanted.labels.size(); ++i) {
      auto* label = new TGeometryTextAnnotation();
      label->SetNextElement(geometries[i]);
      label->Visible = wanted.labels[i].visible;
      layer->SetNextElement(label);
      // A linked label sits in the layer and under its master as well, and the master follows it
      // in the layer. An unlinked label sits in the layer alone.
      if (wanted.labels[i].linked) {
        // The master holds its linked label; it has no anchor of its own.
        auto* master = new TGeometryTextAnnotation();
        layer->SetNextElement(master);
        master->SetNextElement(label);
      }
      // Masters are not recorded, so Visibility gives one value per label of the case.
      labels.back().push_back(label);
    }
  }

  std::vector<bool> Visibility(size_t stand) const {
    std::vector<bool> out;
    for (TGeometryTextAnnotation* l : labels[stand]) out.push_back(l->Visible);
    return out;
  }
};

// A null list reads as an empty one, so a row that expects {} accepts a list that was never made
// as well as one without stands.
std::vector<std::string> Names(TEntity* list) {
  std::vector<std::string> out;
  if (!list) return out;
  for (TElement* e : list->Children()) out.push_back(e->GetName());
  return out;
}

TEST(SetPorostTextVisibility, LeavesOneVisibleLabelPerSolvedStand) {
  // Declared first, so it is destroyed last and the services outlast the model and the tool.
  ScopedHeadlessServices services;
  struct Row {
    const char* name;
    StandCase stand;
    // The lists compared are those left by the last run, not a sum over the runs.
    int runs;
    std::vector<bool> visible;
    std::vector<std::string> solved, touched;
  };
  const LabelCase on{true, true};
  // The two lists that end each row are the solved stands and then the touched ones. In the row of
  // two runs the first run hides labels two and three; the second meets invisible labels, so it
  // changes nothing and the stand moves from solved to touched.
  const std::vector<Row> rows = {
      {"a stand of one geometry is neither solved nor touched", {"1", {on}}, 1, {true}, {}, {}},
      {"three visible linked labels: the first stays visible", {"2", {on, on, on}}, 1, {true, false, false},
       {"2"}, {}},
      {"one unlinked label: touched and nothing changes", {"3", {on, {true, false}, on}}, 1, {true, true, true}, {},
       {"3"}},
      {"one invisible label: touched and nothing changes", {"4", {on, {false, true}}}, 1, {true, false}, {}, {"4"}},
      {"a second run finds the hidden labels and touches the stand", {"5", {on, on, on}}, 2, {true, false, false},
       {}, {"5"}},
      {"the parts of a multi-area count as geometries", {"6", {on, on}, true}, 1, {true, false}, {"6"}, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The tool changes the labels' Visible, so each row gets a model of its own.
    Model m;
    m.Add(r.stand);
    Owned<TSetPorostTextVisibility> tool(new TSetPorostTextVisibility());
    tool->SetGACollection(m.layer.get());
    for (int i = 0; i < r.runs; ++i) tool->DoIt();
    EXPECT_EQ(m.Visibility(0), r.visible);
    EXPECT_EQ(Names(tool->Solved()), r.solved);
    EXPECT_EQ(Names(tool->Touched()), r.touched);
    // Done names the stand in each row, also the stand of one geometry that is in neither of the
    // other lists.
    EXPECT_EQ(Names(tool->Done()), std::vector<std::string>{r.stand.name});
    ASSERT_NE(tool->GetOutput(), nullptr);
    EXPECT_EQ(tool->GetOutput()->GetName(), "Set porost text visibility");
    // Both lists hang under the output even when no stand went into them, as in the first row.
    EXPECT_EQ(Names(tool->GetOutput()->AsEntity()), (std::vector<std::string>{"Solved", "Touched"}));
  }
}

TEST(SetPorostTextVisibility, StandsMixInOneLayerAndListsTakeTheirNames) {
  ScopedHeadlessServices services;
  Model m;
  m.Add({"1", {{}, {}}});
  // The second label has no master, so this stand is touched and keeps both labels visible, while
  // stand "1" in the same layer is solved.
  m.Add({"2", {{}, {true, false}}});
  // A label whose geometry belongs to no stand group is passed over.
  auto* loose = new TGeometryTextAnnotation();
  loose->SetNextElement(new TAreaElement());
  m.layer->SetNextElement(loose);
  Owned<TSetPorostTextVisibility> tool(new TSetPorostTextVisibility());
  tool->SetGACollection(m.layer.get());
  // The texts are set before DoIt; the output and its two lists then bear them in place of the
  // default names checked in the test above.
  tool->OutputText = "Popisy";
  tool->SolvedText = "Vyřešené";
  tool->TouchedText = "Dotčené";
  tool->DoIt();
  EXPECT_EQ(tool->GetOutput()->GetName(), "Popisy");
  EXPECT_EQ(Names(tool->GetOutput()->AsEntity()), (std::vector<std::string>{"Vyřešené", "Dotčené"}));
  EXPECT_EQ(Names(tool->Solved()), std::vector<std::string>{"1"});
  EXPECT_EQ(Names(tool->Touched()), std::vector<std::string>{"2"});
  EXPECT_EQ(Names(tool->Done()), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(m.Visibility(0), (std::vector<bool>{true, false}));
  EXPECT_EQ(m.Visibility(1), (std::vector<bool>{true, true}));
  // The layer is reachable by its property name too.
  EXPECT_EQ(tool->GetGACollection(), m.layer.get());
}

TEST(SetPorostTextVisibility, AWrongOrEmptyLayerIsToldByTheOutputsName) {
  ScopedHeadlessServices services;
  Owned<TGeometryAnnotationCollection> empty(new TGeometryAnnotationCollection());
  // An entity that is no label layer must give the same answer as no input at all.
  Owned<TOwnerEntity> other(new TOwnerEntity());
  struct Row {
    TElement* input;
    const char* name;
  };
  for (const Row& r : {Row{nullptr, "Chybí vrstva autotextů"}, Row{other.get(), "Chybí vrstva autotextů"},
                       Row{empty.get(), "Vrstva autotextů je prázdná"}}) {
    SCOPED_TRACE(r.name);
    Owned<TSetPorostTextVisibility> tool(new TSetPorostTextVisibility());
    // SetInput takes a plain element, which lets the rows pass null and an entity of another type.
    tool->SetInput(r.input);
    tool->DoIt();
    ASSERT_NE(tool->GetOutput(), nullptr);
    EXPECT_EQ(tool->GetOutput()->GetName(), r.name);
    // The failure is told by the output's name alone: the output has no Solved or Touched list
    // under it, and Solved() gives null.
    EXPECT_EQ(tool->GetOutput()->AsEntity()->GetCount(), 0);
    EXPECT_EQ(tool->Solved(), nullptr);
    // Another run replaces the output rather than adding one.
    tool->DoIt();
    EXPECT_EQ(tool->GetCount(), 1);
  }
}

}  // namespace
}  // namespace sulka
