#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "forestdata/codelists/qt/smallforms.h"
#include "forestdata/codelists/tables/transfer.h"
#include "tables/table.h"

namespace sulka {
namespace {

// Saves what the form shows when SULKA_SCREENSHOT_DIR names a folder.
void Shot(QWidget& w, const char* name) {
  if (const char* folder = std::getenv("SULKA_SCREENSHOT_DIR"))
    w.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
}

bool Activate(QWidget& w) {
  w.show();
  QApplication::setActiveWindow(&w);
  w.activateWindow();
  return QTest::qWaitForWindowActive(&w);
}

TEST(EnterMovesOn, EnterGoesToTheNextControlAndShiftEnterBack) {
  QDialog window;
  auto* layout = new QVBoxLayout(&window);
  std::vector<QWidget*> controls;
  for (const char* name : {"TKEdit", "TKMaskEdit", "TKDBEdit", "TKComboBox", "TKDBComboBox"}) {
    QWidget* w = CreateEnterMovesOnControl(name, &window);
    ASSERT_NE(w, nullptr) << name;
    EXPECT_EQ(w->metaObject()->className(), std::string("sulka::") + name);
    layout->addWidget(w);
    controls.push_back(w);
  }
  static_cast<QComboBox*>(controls[3])->setEditable(true);
  static_cast<QComboBox*>(controls[3])->addItems({"SM", "BK"});
  static_cast<QComboBox*>(controls[4])->addItems({"1", "2"});
  auto* plain = new QLineEdit(&window);
  layout->addWidget(plain);
  auto* ok = new QPushButton("OK", &window);
  ok->setDefault(true);
  layout->addWidget(ok);
  int clicked = 0;
  QObject::connect(ok, &QPushButton::clicked, [&] { ++clicked; });
  EXPECT_EQ(CreateEnterMovesOnControl("TEdit", &window), nullptr);
  ASSERT_TRUE(Activate(window));

  controls[0]->setFocus();
  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    int from, to;  // indices into controls, 5 is the plain edit
  } steps[] = {
      {Qt::Key_Return, Qt::NoModifier, 0, 1},     {Qt::Key_Enter, Qt::KeypadModifier, 1, 2},
      {Qt::Key_Return, Qt::NoModifier, 2, 3},     {Qt::Key_Return, Qt::NoModifier, 3, 4},
      {Qt::Key_Return, Qt::ShiftModifier, 4, 3},  {Qt::Key_Return, Qt::NoModifier, 3, 4},
      {Qt::Key_Return, Qt::NoModifier, 4, 5},
  };
  auto at = [&](int i) -> QWidget* { return i == 5 ? plain : controls[i]; };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.from);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus == at(s.from) || focus->parentWidget() == at(s.from));
    QTest::keyClick(focus, s.key, s.mods);
    QWidget* now = QApplication::focusWidget();
    EXPECT_TRUE(now == at(s.to) || now->parentWidget() == at(s.to));
    // Enter on an Enter-moves-on control never presses the default button.
    EXPECT_EQ(clicked, 0);
  }
  // A plain edit keeps Enter for the dialog's default button.
  QTest::keyClick(plain, Qt::Key_Return);
  EXPECT_EQ(clicked, 1);
}

TEST(GaugeForm, ProgressNeedsAMaximumAndACloseIsSeenAfterTheFormIsGone) {
  QPointer<TF_gaugeForm> form = new TF_gaugeForm();
  std::shared_ptr<TGaugeState> state = form->State();
  EXPECT_EQ(form->ProgressBar()->objectName(), "ProgressBar");
  EXPECT_EQ(form->ProgressBar()->minimum(), 0);
  EXPECT_EQ(form->MaxValue(), 100);
  form->SetMaxValue(0);
  form->SetProgress(5);
  EXPECT_EQ(form->Progress(), 0);
  EXPECT_EQ(form->ProgressBar()->value(), 0);
  form->SetMaxValue(200);
  form->SetProgress(50);
  EXPECT_EQ(form->ProgressBar()->maximum(), 200);
  EXPECT_EQ(form->ProgressBar()->value(), 50);

  form->show();
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  Shot(*form, "gauge");
  EXPECT_FALSE(form->DoCloseQuery());
  form->close();
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull());
  EXPECT_TRUE(state->GetDoCloseQuery());
}

TEST(GaugeForm, FreeingAShownFormClosesIt) {
  auto* form = new TF_gaugeForm();
  std::shared_ptr<TGaugeState> state = form->State();
  form->show();
  delete form;
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(state->GetDoCloseQuery());
}

TEST(QuestionForm, OnlyApplyAnswersYesAndTheCancelButtonHasTheFocus) {
  struct Row {
    const char* button;
    bool result;
  } rows[] = {{"OKBtn", true}, {"CancelBtn", false}, {"none", false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.button);
    TFdotazZad form;
    EXPECT_EQ(form.OKBtn()->text().toStdString(), "Aplikuj");
    EXPECT_EQ(form.CancelBtn()->text().toStdString(), "Storno");
    form.setWindowTitle(QString::fromUtf8("Rozdělení porostní skupiny"));
    form.Label1()->setText(QString::fromUtf8("Zadejte označení nové skupiny a její výměru."));
    form.Label2()->setText(QString::fromUtf8("Označení:"));
    form.Label3()->setText(QString::fromUtf8("Výměra (ha):"));
    form.Label4()->hide();
    form.CheckBox1()->setText(QString::fromUtf8("Přepočítat zásoby"));
    ASSERT_TRUE(Activate(form));
    EXPECT_FALSE(form.Result());
    EXPECT_EQ(QApplication::focusWidget(), form.CancelBtn());
    if (std::string(r.button) == "none") Shot(form, "question");
    form.Edit1()->setText("2b");
    if (std::string(r.button) == "OKBtn") form.OKBtn()->click();
    if (std::string(r.button) == "CancelBtn") form.CancelBtn()->click();
    EXPECT_EQ(form.Result(), r.result);
    EXPECT_EQ(form.isVisible(), std::string(r.button) == "none");
    EXPECT_EQ(form.Edit1()->text().toStdString(), "2b");
    // Showing it again starts without an answer.
    form.hide();
    form.show();
    EXPECT_FALSE(form.Result());
  }
}

TEST(TableForm, ShowsTheRowsOfAnErrorTableWhole) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("sulka-tabulka-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  {
    auto* errors = new TOznaceniPorSkupinyHlaskaChybyMN();
    const char* texts[] = {"Chybí zakmenění etáže", "Součet podílů dřevin není 100 %"};
    for (int i = 0; i < 2; ++i) {
      auto* e = new TOznaceniPorSkupinyHlaskaChyby();
      e->Odd = 12 + i;
      e->Dil = "A";
      e->Por = "1";
      e->Psk = "2b";
      e->cisloChyby = 30 + i;
      e->HlaskaChyby = texts[i];
      e->SetName("HlChyPSK " + std::to_string(i));
      errors->SetNextElement(e);
    }
    Table table;
    table.SetTableName((dir / "ChybyPSK.DB").string());
    errors->SaveToTable(table);
    errors->Free();

    TTabulkaForm form;
    EXPECT_EQ(form.windowTitle().toStdString(), "Tabulka");
    form.Label1()->setText(QString::fromUtf8("Chyby porostních skupin"));
    form.SetDataset(&table);
    QAbstractItemModel* model = form.DBGrid1()->model();
    ASSERT_EQ(model->rowCount(), 2);
    ASSERT_EQ(model->columnCount(), 6);
    EXPECT_EQ(model->headerData(5, Qt::Horizontal).toString().toStdString(), "TextChyb");
    EXPECT_EQ(model->index(1, 5).data().toString().toStdString(), texts[1]);
    EXPECT_EQ(model->index(0, 0).data().toString().toStdString(), "12");
    form.show();
    Shot(form, "table");
    form.SetDataset(nullptr);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sulka
