/*
 * Drives the text window both directly and through the device that writes into it, and compares
 * the lines, colours, saved bytes and status it ends up with. A device opens its window when it is
 * made; either may go first, since a freed device leaves the window standing while a closed window
 * frees its device. Closing a changed window asks whether to save, so the tests clear the modified
 * flag or queue an answer before they close. The last test feeds the RTF reader alone, without a
 * window.
 */
#include "render/qt/stdtxtform.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/codepage.h"
#include "core/base/text.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "platform/ui.h"
#include "render/drawing/interpret.h"
#include "render/qt/memoformdevice.h"
#include "render/qt/rtf.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

// The router is given a plain function, which cannot reach the fixture, so the codes live in a
// static list. It outlasts a single test, and SetUp has to empty it.
std::vector<int32_t>& Posted() {
  static std::vector<int32_t> codes;
  return codes;
}
bool Capture(TFenraMessage* msg) {
  // Only the number is kept, so the list does not depend on how long the message lives.
  Posted().push_back(msg->Message);
  return false;
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Lines(TStdtxtForm* w) {
  std::vector<std::string> out;
  // The line still being built is a block too, so it comes out as the last entry.
  for (QTextBlock b = w->Editor()->document()->begin(); b.isValid(); b = b.next())
    out.push_back(b.text().toStdString());
  return out;
}

class TextWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Posted().clear();
    Services().Set<MessageRouterService>(&Capture);
    dir = fs::temp_directory_path() / ("sulka-textwin-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  ScopedHeadlessServices services;
  fs::path dir;
};

TEST_F(TextWindowTest, WritesBuildTheLastLine) {
  auto* device = new TMemoFormDevice();
  TStdtxtForm* w = device->Window();
  device->Write("a");
  device->Write("b");
  device->WriteLn("c");
  // WriteLn leaves a single blank as the new last line; the next Write replaces it, which is why
  // "d" follows and not " d".
  EXPECT_EQ(Lines(w), (std::vector<std::string>{"abc", " "}));
  device->Write("d");
  EXPECT_EQ(Lines(w), (std::vector<std::string>{"abc", "d"}));
  EXPECT_TRUE(w->Modified());
  device->Clear();
  device->WriteLn("x");
  EXPECT_EQ(Lines(w), (std::vector<std::string>{"x", " "}));
  // Coloured output: the line being built takes the new colour.
  device->Write("modrá");
  device->SetFontColor(0xFF0000);
  EXPECT_EQ(device->GetFontColor(), 0xFF0000);
  QTextCursor c(w->Editor()->document());
  c.movePosition(QTextCursor::End);
  // A cursor reports the format of the character before it. One step left of the end it stands
  // after the "r" of "modrá", so the check covers text written before the colour was set. Colours
  // hold blue in the high byte: 0xFF0000 is QColor(0, 0, 255).
  c.movePosition(QTextCursor::Left);
  EXPECT_EQ(c.charFormat().foreground().color(), QColor(0, 0, 255));
  device->Free();
  // The window outlives its device with its text.
  EXPECT_EQ(w->Device(), nullptr);
  EXPECT_EQ(Lines(w).front(), "x");
  w->SetModified(false);
  w->close();
}

TEST_F(TextWindowTest, ClosingWhileARunWritesIsRefused) {
  auto* device = new TMemoFormDevice();
  // The device is gone after the close, so it is looked up by its number and not through the
  // pointer.
  const int32_t handle = HandleOf(device);
  TStdtxtForm* w = device->Window();
  w->show();
  device->BeginDrawing();
  EXPECT_FALSE(w->close());
  EXPECT_TRUE(w->isVisible());
  device->EndDrawing();
  services.ui.QueueAnswer(MsgResult::No);  // do not save the changed text
  Posted().clear();
  device->WriteLn("konec");
  EXPECT_TRUE(w->close());
  // The window freed its device; the device told the main tool.
  EXPECT_EQ(ElementByHandle(handle), nullptr);
  EXPECT_NE(std::find(Posted().begin(), Posted().end(), static_cast<int32_t>(MessageCode::WorkDone)), Posted().end());
  // Qt deletes objects marked for later only when this event is delivered, and no event loop runs
  // here.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(TextWindowTest, DevicePropertiesFollowTheWindow) {
  auto* device = new TMemoFormDevice();
  device->SetCaption("Protokol");
  device->SetWidth(300);
  device->SetHeight(200);
  EXPECT_EQ(device->GetCaption(), "Protokol");
  EXPECT_EQ(device->GetWidth(), 300);
  EXPECT_EQ(device->GetHeight(), 200);
  TStdtxtForm* w = device->Window();
  w->SetModified(false);
  w->close();  // frees the device too
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(TextWindowTest, SaveAsTextOrRtfAndOpenAgain) {
  TStdtxtForm* w = new TStdtxtForm();
  w->WriteLn("Dřevina smrk");
  w->SetFontColor(0x0000FF);
  // Braces and the backslash are control characters in RTF, so they show whether saving escapes
  // them and loading takes the escapes off again.
  w->WriteLn("Chyba {1} \\ ř € ∑");
  struct Row {
    const char* name;
    bool rtf;
  } rows[] = {{"protokol.txt", false}, {"VYPIS.TXT", false}, {"protokol.rtf", true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const fs::path path = dir / r.name;
    ASSERT_TRUE(w->SaveFile(path.string()));
    EXPECT_FALSE(w->Modified());
    const std::string bytes = ReadAll(path);
    // The extension picks the format, in either case of letters: VYPIS.TXT is plain text as well.
    EXPECT_EQ(bytes.rfind("{\\rtf1", 0) == 0, r.rtf);
    if (!r.rtf) {
      // In code page 1250 "ř" is the one byte F8, so the first line with its CR LF takes 14 bytes
      // and "Chyba" ends at 19. The literal is split because the "e" after \xF8 would be read as
      // another hex digit.
      EXPECT_EQ(bytes.substr(0, 19),
                "D\xF8"
                "evina smrk\r\nChyba");
    }
    TStdtxtForm* back = new TStdtxtForm();
    ASSERT_TRUE(back->LoadFile(path.string()));
    const std::vector<std::string> lines = Lines(back);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Dřevina smrk");
    // Code page 1250 has the euro sign but no "∑", so plain text brings back a question mark where
    // RTF keeps the character.
    EXPECT_EQ(lines[1], r.rtf ? "Chyba {1} \\ ř € ∑" : "Chyba {1} \\ ř € ?");
    if (r.rtf) {
      QTextCursor c(back->Editor()->document()->findBlockByNumber(1));
      c.movePosition(QTextCursor::Right);
      EXPECT_EQ(c.charFormat().foreground().color(), QColor(255, 0, 0));
    }
    EXPECT_FALSE(back->Modified());
    back->SetModified(false);
    back->close();
  }
  w->SetModified(false);
  w->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(TextWindowTest, FindGoesOnAfterTheCaretIgnoringCase) {
  TStdtxtForm* w = new TStdtxtForm();
  w->Editor()->setPlainText("Porost 13c\nporost 14a\n");
  QTextCursor c = w->Editor()->textCursor();
  c.setPosition(0);
  w->Editor()->setTextCursor(c);
  EXPECT_TRUE(w->FindNext("POROST"));
  EXPECT_EQ(w->Editor()->textCursor().selectionStart(), 11);  // one after the caret: the second one
  EXPECT_FALSE(w->FindNext("porost"));
  EXPECT_EQ(w->Editor()->textCursor().selectionStart(), 11);  // the selection stays
  ASSERT_FALSE(services.ui.Texts().empty());
  EXPECT_EQ(services.ui.Texts().back(), "Text porost Nenalezen !");
  EXPECT_EQ(w->StatusText().toStdString(), "1/6 - 17/22");  // the caret ends the selection
  w->SetModified(false);
  w->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(TextWindowTest, CodePageGuessAndConversion) {
  // "žluťoučký kůň" in code page 852, read as if it were 1250.
  const std::string czech = "žluťoučký kůň";
  // Decoding these bytes as 1250 in the first row gives the garbled text that a wrongly opened
  // file would show.
  const std::string as852 = Utf8ToCodePage(czech, CodePage::Cp852);
  struct Row {
    const char* name;
    std::string text;
    const char* guess;
    std::string converted;
  } rows[] = {
      {"852", Cp1250ToUtf8(as852), "Latin 2", czech},
      {"1250", czech, "Windows", czech},
      {"plain", "kun", "IBM", "kun"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TStdtxtForm* w = new TStdtxtForm();
    w->Editor()->setPlainText(QString::fromStdString(r.text));
    w->DetectCodePage();
    EXPECT_EQ(w->DetectedCodePage().toStdString(), r.guess);
    w->Editor()->selectAll();
    // Works on the selection, hence selectAll before it. Text that is already right, and text
    // without accents, must come through unchanged.
    w->ConvertSelectionToCzech();
    EXPECT_EQ(w->Editor()->toPlainText().toStdString(), r.converted);
    w->SetModified(false);
    w->close();
  }
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// An interpret that owns the device is asked to stop.
TEST_F(TextWindowTest, AbortStopsTheWritingInterpret) {
  auto* interpret = new TInterpret();
  auto* device = new TMemoFormDevice();
  interpret->SetNextElement(device);
  TStdtxtForm* w = device->Window();
  w->Abort();
  EXPECT_TRUE(interpret->GetBreakWork());
  const std::vector<std::string> lines = Lines(w);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "***** Přerušeno uživatelem !!!!!! *****");
  EXPECT_EQ(lines[1], "  ");
  // The window is still open after the interpret is freed, and the abort line has changed its
  // text, so it is closed like the others.
  interpret->Free();
  w->SetModified(false);
  w->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(RtfTest, ReadsCommonWriterOutput) {
  const std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl ;\\red0\\green128\\blue0;}"
      "{\\*\\generator Other;}\\pard\\cf1 Lesn\\'ed\\cf0  \\b hospod\\u225?\\b0 \\'f8stv\\u237\\'ed\\par druh\\'fd}";
  QTextDocument doc;
  RtfToDocument(rtf, doc);
  EXPECT_EQ(doc.toPlainText().toStdString(), "Lesní hospodářství\ndruhý");
  QTextCursor c(doc.begin());
  c.movePosition(QTextCursor::Right);
  EXPECT_EQ(c.charFormat().foreground().color(), QColor(0, 128, 0));
}

}  // namespace
}  // namespace sulka
