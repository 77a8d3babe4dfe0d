// The sample project's block layers go back to blocks through the real map
// window: "Export do bloku" proposes the project's own block and the
// shipped control folder; cancelled it writes nothing, answered with a
// folder of the test it writes a block that reads back like the sample
// block, draws like it and opens through "Import vrstev". Then "Dělení po
// revírech" writes each district as a block, and each opens in the map
// window the same way.
#include <gtest/gtest.h>

#include "journey_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "app/qt/blockmap.h"
#include "app/qt/mainform.h"
#include "app/qt/mapview.h"
#include "blocksummary.h"
#include "core/tools/world.h"
#include "render/qt/layimpform.h"
#include "shell/graphicform.h"
#include "ui/qt/qtwidgets.h"
#include "ui/widgets.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;
using testing::ProgramJourney;
using testing::RunUntil;
using testing::SummaryOfBlock;
using testing::WhenModal;

class BlockExportJourney : public ProgramJourney {
 protected:
  BlockExportJourney() : ProgramJourney("blockexport") {}

  static TEntity* Data() {
    TElement* e = World()->GetObjectModel()->FindElementByName("DATA");
    return e ? e->AsEntity() : nullptr;
  }
  std::string Status() const { return form_->StatusText(); }
  // A bar of the map window shown, and its button.
  static QAbstractButton* BarButton(TGraphicForm* map, const char* bar, const std::string& caption) {
    IControl* item = map->GetForm()->FindControl(std::string("bar_") + bar);
    if (item && !item->Checked()) item->Click();
    return Button(map, bar, caption);
  }
  // The features of the layers that "Import vrstev" made of the block.
  static int ImportedFeatures(const fs::path& block) {
    int n = 0;
    const std::string prefix = block.string() + " ";
    for (TElement* e : Data()->Children())
      if (e->GetName().rfind(prefix, 0) == 0 && e->AsEntity()) n += e->AsEntity()->GetCount();
      else if (e->AsEntity())
        for (TElement* layer : e->AsEntity()->Children())
          if (layer->GetName().rfind(prefix, 0) == 0 && layer->AsEntity()) n += layer->AsEntity()->GetCount();
    return n;
  }
  // The block through "Import vrstev": its area, line, point and text
  // files chosen in the file list, a layer each.
  bool Import(TGraphicForm* map, const fs::path& block, int features) {
    WhenModal([block](QWidget* modal) {
      auto* f = qobject_cast<TF_layimpForm*>(modal);
      if (!f) return false;
      for (const char* file : {"TN.ARE", "TN.LIN", "TN.PNT", "TN.TTX"}) f->FileActivated((block / file).string());
      for (QPushButton* b : f->findChildren<QPushButton*>())
        if (b->text() == "OK") QTest::mouseClick(b, Qt::LeftButton);
      return true;
    });
    QTest::mouseClick(Button(map, "Projekt", "Import vrstev"), Qt::LeftButton);
    return RunUntil([&] { return ImportedFeatures(block) == features; });
  }
  // The block drawn alone, as "sulka --map" draws it; kept for looking at.
  QImage Drawn(const fs::path& block, const std::string& name) const {
    Owned<TElement> map = ReadBlockMap(block.string());
    const QImage picture = map ? DrawMapPicture(map.get(), 600, 400) : QImage();
    if (const char* dir = std::getenv("SULKA_SAVE_IMAGES"))
      picture.save(QString::fromStdString(std::string(dir) + "/blockexport_" + name + ".png"));
    return picture;
  }
};

TEST_F(BlockExportJourney, TheBlockAndItsDistrictsAreWrittenAndOpened) {
  ASSERT_NE(Start(), nullptr);
  TGraphicForm* map = MapWindow();
  ASSERT_NE(map, nullptr);
  QAbstractButton* exportButton = BarButton(map, "Projekt", "Export do bloku");
  ASSERT_NE(exportButton, nullptr);
  EXPECT_FALSE(exportButton->statusTip().isEmpty());
  const fs::path sample = base_ / "samples" / "VRANOV.BLK";
  const testing::BlockSummary expected = SummaryOfBlock(sample);
  const fs::path target = base_ / "vystup" / "VRANOV.BLK";

  struct Case {
    const char* name;
    const char* button;
    const char* status;
  };
  const Case cases[] = {
      {"cancelled", "b_Storno", "Export do bloku zrušen: nic se nezapsalo."},
      {"answered", "b_OK", "Export vrstev bloku VRANOV.BLK do bloku dokončen."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string proposed, control;
    DialogDriver::Instance().Queue(DialogAnswer()
                                       .Expect("TExportLHCDialog_Form")
                                       .Do([&](IForm& f) {
                                         proposed = f.FindControl("ed_Block")->Caption();
                                         control = f.FindControl("ed_ControlDir")->Caption();
                                       })
                                       .SetText("ed_Block", target.string())
                                       .Click(c.button));
    ui_.Clear();
    QTest::mouseClick(exportButton, Qt::LeftButton);
    ASSERT_TRUE(RunUntil([&] { return Status() == c.status; })) << Status() << "\n" << Boxes();
    // Started from the map window, which covers the main one: said there too.
    EXPECT_EQ(map->GetText(), c.status);
    EXPECT_EQ(DialogDriver::Instance().Pending(), 0u);
    // The project's own block in the data folder, the shipped control folder.
    EXPECT_EQ(fs::path(proposed).lexically_normal(), sample.lexically_normal()) << proposed;
    EXPECT_EQ(control, "QAR");
    EXPECT_EQ(Boxes(), "");
    EXPECT_EQ(fs::exists(target), std::string(c.button) == "b_OK");
  }
  // Each run of the export (lines and areas, then points) names what it
  // wrote at the start of its protocol line, the part a narrow pane shows.
  std::vector<std::string> runs;
  const QString block = QString::fromStdString(" do bloku " + target.string() + ":");
  for (const QString& line : form_->ProtocolText()->toPlainText().split('\n'))
    if (const qsizetype at = line.indexOf(block); at >= 0)
      runs.push_back(line.left(at + block.size()).mid(line.indexOf("Export")).toStdString());
  EXPECT_EQ(runs, (std::vector<std::string>{"Export linií a ploch" + block.toStdString(),
                                            "Export bodů" + block.toStdString()}));
  testing::ExpectLikeTheSample(SummaryOfBlock(target), expected);
  const QImage original = Drawn(sample, "0_sample");
  EXPECT_TRUE(Drawn(target, "1_written") == original);
  int features = 0;
  for (const auto& [kind, n] : expected.features) features += n;
  EXPECT_TRUE(Import(map, target, features)) << ImportedFeatures(target) << "\n" << Boxes();
  Shot(WidgetOf(map->GetForm()), "1_imported");

  // The districts: one block each, named in the division's report.
  QAbstractButton* divide = BarButton(map, "Les", "Dělení po revírech");
  ASSERT_NE(divide, nullptr);
  ui_.Clear();
  QTest::mouseClick(divide, Qt::LeftButton);
  ASSERT_TRUE(RunUntil([&] { return !ui_.Texts().empty(); }));
  EXPECT_EQ(Boxes(), "Dělení LHC po revírech: zapsáno revírů 2: 01, 02\n");
  // The block imported above bears the same name; the division takes the
  // project's own block alone, so the districts hold its areas once each.
  std::vector<QImage> districts;
  int areas = 0;
  for (const char* code : {"01", "02"}) {
    SCOPED_TRACE(code);
    const fs::path block = base_ / "samples" / "REVIRY" / code / "VRANOV.BLK";
    const testing::BlockSummary written = SummaryOfBlock(block);
    EXPECT_GT(written.features.at("ARE"), 0);
    areas += written.features.at("ARE");
    districts.push_back(Drawn(block, std::string("2_alone_") + code));
    EXPECT_FALSE(districts.back() == original);
    int features = 0;
    for (const auto& [kind, n] : written.features) features += n;
    ui_.Clear();
    EXPECT_TRUE(Import(map, block, features)) << ImportedFeatures(block) << "\n" << Boxes();
    EXPECT_EQ(Boxes(), "");
    Shot(WidgetOf(map->GetForm()), std::string("2_district_") + code);
  }
  EXPECT_EQ(areas, expected.features.at("ARE"));
  EXPECT_FALSE(districts[0] == districts[1]);
}

}  // namespace
}  // namespace sulka
