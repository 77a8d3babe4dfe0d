// Labels of the sample's stand groups through the real map window. "Popisy
// skupin" on the bar "Popisy" makes the annotation layer POPISY_SKP among the
// project's data, a label centred on every stand (every part of a group of
// several areas), drawn in the map. A group's geometry freed by a script
// line and the button pressed again: that label is gone, a label moved by
// hand stays where it was put, the others do not move. Saved and opened
// again, the labels are there, anchored to the stands' own geometries.
#include <gtest/gtest.h>

#include "journey_fixture.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QTest>

#include "app/maintool/maintool.h"
#include "app/maintool/project.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/tools/world.h"
#include "editing/annotation/annotation.h"
#include "forestmodel/forestunits.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "render/drawing/device.h"
#include "render/drawing/strokefont.h"
#include "shell/graphicform.h"
#include "ui/qt/qtwidgets.h"
#include "ui/widgets.h"

namespace sulka {
namespace {

using testing::MapJourney;
using testing::RunUntil;

class AnnotationJourney : public MapJourney {
 protected:
  AnnotationJourney() : MapJourney("annotationjourney") {}

  static TGeometryAnnotationCollection* Labels() {
    TElement* e = Data()->FindElementByName("POPISY_SKP");
    return e ? e->As<TGeometryAnnotationCollection>() : nullptr;
  }
  void PressLabels() { ASSERT_NE(Press("Popisy", "Popisy skupin"), nullptr); }
};

TGeometryTextAnnotation* AsLabel(TElement* e) { return e ? e->As<TGeometryTextAnnotation>() : nullptr; }

// The geometry a label is anchored to (its only one here).
TGeometry* AnchorOf(TGeometryTextAnnotation* label) {
  return static_cast<TGeometry*>(label->FindElementByClass(TGeometry::StaticClass()));
}

// Every label's box, by label.
std::map<TGeometryTextAnnotation*, TRectRec> LabelBoxes(TGeometryAnnotationCollection* layer) {
  std::map<TGeometryTextAnnotation*, TRectRec> out;
  for (TElement* e : layer->Children())
    if (TGeometryTextAnnotation* label = AsLabel(e))
      out[label] = TRectRec{label->GetMinX(), label->GetMinY(), label->GetMaxX(), label->GetMaxY()};
  return out;
}

bool SameBox(const TRectRec& a, const TRectRec& b) {
  return std::abs(a.MinX - b.MinX) < 1e-6 && std::abs(a.MinY - b.MinY) < 1e-6 && std::abs(a.MaxX - b.MaxX) < 1e-6 &&
         std::abs(a.MaxY - b.MaxY) < 1e-6;
}

// The labels' texts in layer order.
std::vector<std::string> Texts(TGeometryAnnotationCollection* layer) {
  std::vector<std::string> out;
  for (TElement* e : layer->Children())
    if (TGeometryTextAnnotation* label = AsLabel(e)) out.push_back(label->GetText());
  return out;
}

TEST_F(AnnotationJourney, StandLabelsFollowTheMapAndAreSavedWithTheProject) {
  TMainTool* program = Open();
  ASSERT_NE(program, nullptr);
  ASSERT_NE(Map(), nullptr);
  ASSERT_NO_FATAL_FAILURE(ShowBar("bar_Popisy", "Popisy"));
  EXPECT_EQ(Labels(), nullptr);
  const QImage before = Shot("0_map");

  ASSERT_NO_FATAL_FAILURE(PressLabels());
  ASSERT_TRUE(RunUntil([&] { return Labels() && Labels()->GetCount() > 0; })) << Boxes();
  TGeometryAnnotationCollection* layer = Labels();
  EXPECT_EQ(layer->Error, 0);
  EXPECT_EQ(layer->GetElementClassName(), "Tgis_PorostniSkupina");
  // Every label is centred on the label point of its stand's area and shows
  // the group's name.
  int parts = 0;
  for (TElement* e : layer->Children()) {
    TGeometryTextAnnotation* label = AsLabel(e);
    ASSERT_NE(label, nullptr);
    TGeometry* anchor = AnchorOf(label);
    ASSERT_NE(anchor, nullptr);
    auto* group = anchor->FindUpByClass<Tgis_PorostniSkupina>();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(label->GetText(), group->GetSkupina());
    EXPECT_NEAR(label->GetCenterX(), anchor->GetX(), 1e-6);
    EXPECT_NEAR(label->GetCenterY(), anchor->GetY(), 1e-6);
    EXPECT_GT(label->GetWidth(), 0.1);
    parts += 1;
  }
  EXPECT_EQ(layer->GetCount(), parts);
  const QImage labelled = Shot("1_labels");
  EXPECT_NE(labelled, before);
  const std::string boxesBefore = Boxes();

  // One stand's geometry freed by a script line, one label moved by hand.
  TGeometryTextAnnotation* doomed = nullptr;
  TGeometryTextAnnotation* moved = nullptr;
  for (TElement* e : layer->Children()) {
    TGeometryTextAnnotation* label = AsLabel(e);
    TGeometry* anchor = AnchorOf(label);
    auto* group = anchor->FindUpByClass<Tgis_PorostniSkupina>();
    if (!doomed && group->GetGeometry() == anchor) {
      doomed = label;
    } else if (!moved && doomed) {
      moved = label;
      break;
    }
  }
  ASSERT_NE(doomed, nullptr);
  ASSERT_NE(moved, nullptr);
  auto* doomedGroup = AnchorOf(doomed)->FindUpByClass<Tgis_PorostniSkupina>();
  const std::string name = doomedGroup->GetSkupina();
  int sameName = 0;
  for (TElement* e : layer->Children()) sameName += AsLabel(e)->GetText() == name ? 1 : 0;
  ASSERT_EQ(sameName, 1) << name;
  const std::filesystem::path script = base_ / "free_geometry.zof";
  std::ofstream(script) << "FOR lhc IN WORLD.ObjectModel.DATA.LESY\n"
                           "  FOR ls IN lhc.LS\n"
                           "    FOR odd IN ls.Oddeleni\n"
                           "      FOR dil IN odd.Dilce\n"
                           "        FOR por IN dil.Porosty\n"
                           "          FOR sk IN por.Skupiny\n"
                           "            IF sk.PSK = '"
                        << name
                        << "' THEN\n"
                           "              sk.ElementToFree = sk.GEOMETRY\n"
                           "            END\n"
                           "          END\n"
                           "        END\n"
                           "      END\n"
                           "    END\n"
                           "  END\n"
                           "END\n";
  PostText(program, MessageCode::RunScriptFile, script.string(), program);
  ASSERT_TRUE(RunUntil([&] { return doomedGroup->GetNoGeometry(); })) << Boxes();
  // The moved label's group renamed with Czech letters: the label reads it.
  auto* movedGroup = AnchorOf(moved)->FindUpByClass<Tgis_PorostniSkupina>();
  const std::string czech = movedGroup->GetSkupina() + "žluťoučký";
  const double widthBefore = moved->GetWidth();
  movedGroup->SetSkupina(czech);
  EXPECT_EQ(moved->GetText(), czech);
  const double movedX = moved->GetX() - 100, movedY = moved->GetY() + 20;
  moved->SetX(movedX);
  moved->SetY(movedY);
  std::map<TGeometryTextAnnotation*, TRectRec> others = LabelBoxes(layer);
  others.erase(doomed);
  others.erase(moved);

  ASSERT_NO_FATAL_FAILURE(PressLabels());
  ASSERT_TRUE(RunUntil([&] { return layer->GetCount() == parts - 1; })) << Boxes();
  const std::map<TGeometryTextAnnotation*, TRectRec> after = LabelBoxes(layer);
  EXPECT_EQ(after.count(doomed), 0u);
  for (const auto& [label, box] : others) {
    ASSERT_EQ(after.count(label), 1u);
    EXPECT_TRUE(SameBox(after.at(label), box)) << label->GetText();
  }
  EXPECT_NEAR(moved->GetX(), movedX, 1e-9);
  EXPECT_NEAR(moved->GetY(), movedY, 1e-9);
  // Sized again for its new text, from where it was put.
  EXPECT_NEAR(moved->GetMinX(), movedX, 1e-6);
  EXPECT_GT(moved->GetWidth(), widthBefore);
  for (const std::string& t : Texts(layer)) EXPECT_NE(t, name);
  Shot("2_updated");

  // Saved and opened again: the labels come back on the stands' geometries.
  const std::vector<std::string> saved = Texts(layer);
  ASSERT_NO_FATAL_FAILURE(SaveAndReopen(program));
  layer = Labels();
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(Texts(layer), saved);
  for (TElement* e : layer->Children()) {
    TGeometry* anchor = AnchorOf(AsLabel(e));
    ASSERT_NE(anchor, nullptr);
    auto* group = anchor->FindUpByClass<Tgis_PorostniSkupina>();
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->GetGeometry() == anchor || anchor->IsOwnedBy(group->GetGeometry()));
  }
  Shot("3_reopened");
  EXPECT_EQ(boxesBefore, "");
}

}  // namespace
}  // namespace sulka
