// The windows of the transfer questions show their logic and hand every
// click and every way of closing to it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>

#include <cstdlib>
#include <string>
#include <vector>

#include "forestdata/inventory/qt/transferdialogs.h"
#include "forestdata/inventory/transfer/dialogs.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

using Item = SPozadovaneNacteniZQaru;

// Saves what the form shows when SULKA_SCREENSHOT_DIR names a folder.
void SaveScreenshot(QWidget& w, const char* name) {
  // Without the variable nothing is saved. The folder has to exist already, since saving a pixmap
  // does not create it.
  if (const char* folder = std::getenv("SULKA_SCREENSHOT_DIR"))
    w.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
}

// Builds the set by including items one at a time, so that a test can compare the logic's whole
// set with an expected one.
TPozadovaneNacteni SetOf(std::initializer_list<Item> items) {
  TPozadovaneNacteni set;
  for (Item i : items) set.Include(i);
  return set;
}

TEST(TransferChoiceForm, ShowsTheBoxesOfTheSetTheComboAndTheEdit) {
  TPozadovaneNacteni set = SetOf({Item::PLOCHAdoPlocha0PSK, Item::PAS_OHRdoPAS_OHR});
  TFSPPolNactQAR logic(set);
  TFSPPolNactQARForm form(logic);
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Výběr přenášených údajů"));
  // Counting the ticks over all boxes also catches a box ticked without being in the set, which
  // looking up the two expected ones would miss.
  int ticked = 0;
  for (int n = 0; n < kPocetPozadovanychNacteni; ++n) ticked += form.Box(n)->isChecked() ? 1 : 0;
  EXPECT_EQ(ticked, 2);
  EXPECT_TRUE(form.findChild<QCheckBox*>("CHBxmPLOCHAdoPlocha0PSK")->isChecked());
  EXPECT_EQ(form.findChild<QCheckBox*>("CHBxmPAS_OHRdoPAS_OHR")->text(), "52.PAS_OHR-->PAS_OHR");
  // No caption is cut, whatever the font, and the columns still line up.
  for (int n = 0; n < kPocetPozadovanychNacteni; ++n) {
    // sizeHint follows the font in use, so a wider font must widen the box; 200 is the least width
    // even where the caption needs less.
    EXPECT_GE(form.Box(n)->width(), form.Box(n)->sizeHint().width()) << n;
    EXPECT_GE(form.Box(n)->width(), 200) << n;
  }
  for (QLabel* l : form.findChildren<QLabel*>()) EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
  EXPECT_EQ(form.Box(0)->x(), form.Box(1)->x());
  EXPECT_EQ(form.Box(8)->x(), form.Box(32)->x());
  EXPECT_EQ(form.CmbOrgUr()->currentText(), QString::fromUtf8("2 - revír"));
  EXPECT_EQ(form.CmbOrgUr()->count(), 3);
  EXPECT_EQ(form.findChild<QLineEdit*>("Ed1BLABLABLAdoBZL_DRUH")->text(), "");
  EXPECT_EQ(form.OKBtn()->text(), QString::fromUtf8("Načíst z Qaru"));
  for (const char* label : {"Porost", "Porostní skupina", "Bezlesí", "Jiný pozemek", "Ostatní",
                            "Tabulky ktg, zvlst a ochr. prir."}) {
    // Captions are compared across all labels of the form, since these labels are looked up by
    // text and not by name.
    bool found = false;
    for (QLabel* l : form.findChildren<QLabel*>()) found |= l->text() == QString::fromUtf8(label);
    EXPECT_TRUE(found) << label;
  }
  // Every control lies inside the page that holds them.
  QWidget* page = form.Box(0)->parentWidget();
  // Geometry is given in the parent's coordinates, so only direct children can be compared with
  // the page's own rectangle.
  for (QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    EXPECT_TRUE(page->rect().contains(w->geometry())) << w->objectName().toStdString();
  form.show();
  SaveScreenshot(form, "transferchoice");
}

// The columns are wider than a screen of 800 pixels: the window stays on the
// screen and every box and button can still be scrolled to.
TEST(TransferChoiceForm, FitsTheScreenAndReachesEveryControl) {
  TPozadovaneNacteni set;
  TFSPPolNactQAR logic(set);
  TFSPPolNactQARForm form(logic);
  form.show();
  const QRect screen = form.screen()->availableGeometry();
  QWidget* page = form.Box(0)->parentWidget();
  // A precondition: on a screen wide enough for the page, the checks below would prove nothing
  // about scrolling.
  ASSERT_GT(page->width(), screen.width());
  EXPECT_LE(form.frameGeometry().width(), screen.width());
  EXPECT_LE(form.frameGeometry().height(), screen.height());
  auto* area = form.findChild<QScrollArea*>();
  ASSERT_NE(area, nullptr);
  // Only the width is short of the screen: the page scrolls one way only.
  ASSERT_LT(page->height() + 100, screen.height());
  // A maximum of 0 means there is nothing to scroll in that direction.
  EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);
  EXPECT_GT(area->horizontalScrollBar()->maximum(), 0);
  // The memo runs under all the columns and is the one control wider than
  // the screen; it scrolls like the page.
  // The buttons stay in sight below the page, however it is scrolled.
  for (QWidget* b : std::vector<QWidget*>{form.OKBtn(), form.CancelBtn(), form.ButZapVse(), form.ButVypVse()}) {
    // A button inside the scroll area would move out of sight with the page; mapTo then turns its
    // position into the form's coordinates to show that it is not cut off.
    EXPECT_FALSE(area->isAncestorOf(b)) << b->objectName().toStdString();
    EXPECT_TRUE(form.rect().contains(QRect(b->mapTo(&form, QPoint(0, 0)), b->size()))) << b->objectName().toStdString();
  }
  std::vector<QWidget*> controls = {form.CmbOrgUr(), form.Ed1()};
  for (int n = 0; n < kPocetPozadovanychNacteni; ++n) controls.push_back(form.Box(n));
  for (QWidget* w : controls) {
    const QRect placed = w->geometry();
    // Scrolls to the control's centre with half its size as margin. The added 1 makes up for
    // integer division: a width of 201 gives 100, which alone would leave an edge outside.
    area->ensureVisible(placed.center().x(), placed.center().y(), placed.width() / 2 + 1, placed.height() / 2 + 1);
    // Mapped after scrolling, so this is where the control now lies in the visible part; it must
    // fit there completely.
    const QRect shown(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
    EXPECT_TRUE(area->viewport()->rect().contains(shown)) << w->objectName().toStdString();
  }
}

// Goes through the three ways to end the dialog: OK, Cancel and, for the null button name, the
// window's own close button. The same edits are made each time, so the outcomes differ by the
// ending alone.
TEST(TransferChoiceForm, ClicksReachTheLogicAndOnlyOkRebuildsTheSet) {
  struct Case {
    const char* button;
    bool result;
  };
  for (const Case c : {Case{"OKBtn", true}, Case{"CancelBtn", false}, Case{nullptr, false}}) {
    TPozadovaneNacteni set = SetOf({Item::MAJ_KODdoMAJ_KOD});
    TFSPPolNactQAR logic(set);
    TFSPPolNactQARForm form(logic);
    logic.Show();
    form.show();
    // Clears the box that the starting set had ticked, so that box 45 is the one choice left.
    form.ButVypVse()->click();
    EXPECT_FALSE(form.Box(8)->isChecked());
    form.Box(45)->click();
    // The logic follows the click at once, while the caller's set changes no earlier than OK.
    EXPECT_TRUE(logic.Checked(Item::LVdoCislo_Tel));
    // The memo explains the box clicked last; its text begins with 45, the index of that box.
    EXPECT_EQ(form.Memo1()->toPlainText(),
              QString::fromUtf8("45.LV-->Cislo_Tel - Z LV ve vrstvě DET doplní cislo_TEL do porostní skupiny, "
                                "bezlesí, jiného pozemku a ostatních."));
    form.CmbOrgUr()->setCurrentIndex(2);
    form.Ed1()->setText("DRUH_BZL");
    if (c.button) form.findChild<QPushButton*>(c.button)->click();
    else form.close();  // the window's own button
    EXPECT_TRUE(logic.Closed());
    EXPECT_EQ(logic.Result(), c.result);
    EXPECT_EQ(form.result(), c.result ? QDialog::Accepted : QDialog::Rejected);
    // After OK the set holds just LVdoCislo_Tel; after Cancel or closing it is still the
    // MAJ_KODdoMAJ_KOD it started with.
    EXPECT_EQ(set, c.result ? SetOf({Item::LVdoCislo_Tel}) : SetOf({Item::MAJ_KODdoMAJ_KOD}))
        << (c.button ? c.button : "closed");
    // The transfer reads these after the window has gone.
    EXPECT_EQ(logic.CmbOrgUrText(), "3 - lesní úsek");
    EXPECT_EQ(logic.Ed1Text(), "DRUH_BZL");
  }
}

TEST(TransferChoiceForm, TickingAllShowsEveryBoxTicked) {
  TPozadovaneNacteni set;
  TFSPPolNactQAR logic(set);
  TFSPPolNactQARForm form(logic);
  // The form is never shown here: ticking works on the boxes' state and does not need a visible
  // window.
  form.ButZapVse()->click();
  for (int n = 0; n < kPocetPozadovanychNacteni; ++n) EXPECT_TRUE(form.Box(n)->isChecked()) << n;
}

TEST(NatureProtectionForm, OpensWithNothingChosenAndAnswersTheCheckedKind) {
  TFSpNactQarOchrPrir logic;
  TFSpNactQarOchrPrirForm form(logic);
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Načtení ochrany přírody"));
  for (size_t i = 0; i < kOchrPrirRadioCount; ++i) EXPECT_FALSE(form.Radio(i)->isChecked()) << i;
  EXPECT_TRUE(form.findChild<QRadioButton*>("RadButZchu")->text().endsWith("soubor \"ZCHU_AOPK.shp\""));
  form.show();
  SaveScreenshot(form, "natureprotection");
  form.findChild<QRadioButton*>("RadButCHKO_KOD")->click();
  // The second click replaces the first choice, as radio buttons exclude each other, so the answer
  // must be the USES kind and not the CHKO one.
  form.findChild<QRadioButton*>("RadButUSESKOD_UPK")->click();
  form.Button1()->click();
  EXPECT_TRUE(logic.Closed());
  EXPECT_EQ(logic.Kind(), kOchrPrirUSESKod);

  // A second dialog closed without a choice must count as closed too, and answer with the
  // "nothing" kind.
  TFSpNactQarOchrPrir unanswered;
  TFSpNactQarOchrPrirForm closed(unanswered);
  closed.show();
  closed.close();
  EXPECT_TRUE(unanswered.Closed());
  EXPECT_EQ(unanswered.Kind(), kOchrPrirNic);
}

// Each button has its own answer, and closing the window counts as kZalX, the same as pressing
// ButZalX. The ButZal1 case also hides ButZalX to check that the form follows the logic's flag.
TEST(BackupQuestionForm, ButtonsAnswerAndTheWindowButtonKeepsTheOldData) {
  struct Case {
    const char* button;
    bool zalXVisible;
    std::string_view answer;
  };
  const Case cases[] = {{"ButBezZal", true, kBezZal},
                        {"ButZal1", false, kZal1},
                        {"ButZalX", true, kZalX},
                        {nullptr, true, kZalX}};
  for (const Case& c : cases) {
    TFDotNaZal logic;
    logic.Label2 = "\"/data/zdroj\"";
    logic.ButZal1 = "Původním zdrojem přemazat \"/data/zdroj(1)\"";
    logic.ButZalX = "Původní zdroj ponechat v \"/data/zdroj(2)\"";
    logic.ButZalXVisible = c.zalXVisible;
    TFDotNaZalForm form(logic);
    form.show();
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Dotaz na zálohování"));
    EXPECT_EQ(form.Label2()->text(), "\"/data/zdroj\"");
    EXPECT_EQ(form.ButBezZal()->text(), QString::fromUtf8("Původní zdroj smazat"));
    EXPECT_EQ(form.ButZal1()->text(), QString::fromUtf8("Původním zdrojem přemazat \"/data/zdroj(1)\""));
    // isVisible is true only for a widget whose window is shown, so this check has to come after
    // show().
    EXPECT_EQ(form.ButZalX()->isVisible(), c.zalXVisible);
    if (c.button == nullptr) SaveScreenshot(form, "backupquestion");
    if (c.button) form.findChild<QPushButton*>(c.button)->click();
    else form.close();
    EXPECT_TRUE(logic.Closed());
    EXPECT_EQ(logic.Answer(), c.answer) << (c.button ? c.button : "closed");
  }
}

// Enter presses the button that keeps the old data, never the one that
// deletes them.
TEST(BackupQuestionForm, EnterKeepsTheOldData) {
  for (bool zalXVisible : {true, false}) {
    SCOPED_TRACE(zalXVisible);
    TFDotNaZal logic;
    logic.ButZal1 = "Původní zdroj ponechat v \"/data/zdroj(1)\"";
    logic.ButZalX = "Původní zdroj ponechat v \"/data/zdroj(2)\"";
    logic.ButZalXVisible = zalXVisible;
    TFDotNaZalForm form(logic);
    form.show();
    // With ButZalX hidden, ButZal1 takes over as the default button; its caption here also
    // promises to keep the old source.
    QPushButton* keep = zalXVisible ? form.ButZalX() : form.ButZal1();
    EXPECT_TRUE(keep->isDefault());
    EXPECT_FALSE(form.ButBezZal()->isDefault());
    // Sent to the dialog itself and not to a focused button, so it tests QDialog's own handling of
    // Return, which clicks the default button. sendEvent does not take ownership, so the event may
    // live on the stack.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    EXPECT_TRUE(logic.Closed());
    EXPECT_EQ(logic.Answer(), zalXVisible ? kZalX : kZal1);
  }
}

// With no one there to click, an opened dialog would wait forever. The services therefore answer
// by themselves: the transfer choice is accepted with its set unchanged, no nature protection kind
// is chosen, and the backup question keeps the old data.
TEST(TransferDialogServices, OnTheOffscreenPlatformTheBatchAnswersStand) {
  ScopedHeadlessServices services;
  // Installed after the headless services and, being declared later, removed before them.
  ScopedServices qt(QtTransferDialogServices());
  TPozadovaneNacteni set = SetOf({Item::LS_KODDoOrgUr});
  TFSPPolNactQAR choice(set);
  EXPECT_TRUE(AskTransferChoice(choice));
  EXPECT_EQ(set, SetOf({Item::LS_KODDoOrgUr}));
  EXPECT_EQ(AskNatureProtectionKind(), kOchrPrirNic);
  TFDotNaZal backup;
  EXPECT_EQ(AskBackup(backup), "ZALX");
}

}  // namespace
}  // namespace sulka
