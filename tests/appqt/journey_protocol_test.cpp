// The protocol pane of the main window as a planner meets it: a check's
// "Seznam chyb" writes its lines to the protocol (message 8), the pane
// opens by itself and shows each line with its time, "Vymazat" empties it,
// and "Uložit do souboru…" writes the lines where the user says.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include <QDockWidget>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

#include "checks_fixture.h"

namespace sulka {
namespace {

using testing::ChecksJourney;
using testing::RunUntil;

class ProtocolPaneJourney : public ChecksJourney {
 protected:
  ProtocolPaneJourney() : ChecksJourney("protocolpane") {}
  // The detail lines shorter than 40 m fail.
  bool RunShortLines() {
    return RunChecks("LIN_DET", "kontrola : TCheckPropsTool\n",
                     "kontrola = CREATE(TCheckPropsTool, KratkeLinie)\n"
                     "kontrola.ErrorCode = '1000'\n"
                     "kontrola.CheckGeometry = 'TRUE'\n"
                     "kontrola.TestCondition = 'Length >= 40'\n"
                     "kontrola.MsgProp = 'Length'\n"
                     "nastroj.ToolToAdd = kontrola\n");
  }
  QStringList PaneLines() const {
    return form_->ProtocolText()->toPlainText().split('\n', Qt::SkipEmptyParts);
  }
};

TEST_F(ProtocolPaneJourney, SeznamChybShowsItsLinesInThePaneWithTheirTime) {
  TMainTool* program = OpenWithChecks();
  ASSERT_NE(program, nullptr) << Boxes();
  ASSERT_NE(form_->ProtocolPane(), nullptr);
  ASSERT_TRUE(RunShortLines()) << Boxes();
  ASSERT_NE(Markers(), nullptr);
  const int markers = Markers()->GetCount();
  ASSERT_GT(markers, 0);
  form_->ProtocolText()->clear();
  form_->ProtocolPane()->hide();

  ASSERT_NE(Press("Kontroly", "Seznam chyb"), nullptr);
  ASSERT_TRUE(RunUntil([&] { return PaneLines().size() >= markers + 1; })) << Boxes();
  // The pane opened by itself, docked in the main window.
  EXPECT_TRUE(form_->ProtocolPane()->isVisible());
  EXPECT_FALSE(form_->ProtocolPane()->isFloating());
  const QStringList lines = PaneLines();
  ASSERT_EQ(lines.size(), markers + 1);
  const QRegularExpression timed("^\\d\\d:\\d\\d:\\d\\d  (.*)$");
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QRegularExpressionMatch m = timed.match(lines[i]);
    ASSERT_TRUE(m.hasMatch()) << lines[i].toStdString();
    const std::string text = m.captured(1).toStdString();
    if (i == 0) {
      // The file beside the project, its folder joined once.
      EXPECT_EQ(text, "Seznam chyb: " + (base_ / "samples" / "SeznamChyb.txt").string());
    } else {
      EXPECT_EQ(text, "TDI: " + Markers()->GetElement(static_cast<int>(i - 1))->GetName());
    }
  }
  Shot(form_, "pane");

  // Saved where the user says, the lines as the pane shows them.
  const std::filesystem::path file = base_ / "protokol.txt";
  form_->RunFileDialog = [&](QFileDialog& dialog) {
    EXPECT_EQ(dialog.objectName().toStdString(), "SaveProtocol");
    dialog.selectFile(QString::fromStdString(file.string()));
    return true;
  };
  const std::string shown = form_->ProtocolText()->toPlainText().toStdString();
  form_->findChild<QPushButton*>("ProtocolSave")->click();
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), shown + "\n");
  EXPECT_NE(form_->StatusText().find("protokol.txt"), std::string::npos) << form_->StatusText();
  // A dialog closed without a file writes nothing.
  form_->RunFileDialog = [](QFileDialog&) { return false; };
  EXPECT_FALSE(form_->SaveProtocol());

  // Emptied on demand; the pane stays where it is.
  form_->findChild<QPushButton*>("ProtocolClear")->click();
  EXPECT_TRUE(form_->ProtocolText()->toPlainText().isEmpty());
  EXPECT_TRUE(form_->ProtocolPane()->isVisible());
  // The main window's "Zobrazení → Protokol" hides and shows it.
  QAction* item = form_->Action("a_Protocol");
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->isChecked());
  item->trigger();
  EXPECT_TRUE(form_->ProtocolPane()->isHidden());
  item->trigger();
  EXPECT_TRUE(form_->ProtocolPane()->isVisible());
}

}  // namespace
}  // namespace sulka
