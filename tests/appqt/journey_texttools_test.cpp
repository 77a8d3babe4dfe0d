// The block texts of the sample (its TXT layer) through the buttons of the
// map window's bar "Popisy": "Rozdělit texty" splits a stand label typed as
// one text into its letters, its number and its dashes; "Rámečky textů"
// gives the texts their boxes from the stroke font; "Texty na linie" puts
// the strokes of the texts into the layer LINIE_TEXTU of the project's data,
// anew on every press. Saved and opened again, the lines are there.
#include <gtest/gtest.h>

#include "journey_fixture.h"

#include <cstdlib>
#include <string>

#include <QAbstractButton>
#include <QImage>
#include <QTest>

#include "app/maintool/maintool.h"
#include "app/maintool/project.h"
#include "core/base/strutil.h"
#include "core/tools/world.h"
#include "editing/annotation/texttools.h"
#include "exchange/block/blockelements.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "shell/graphicform.h"
#include "render/drawing/strokefont.h"
#include "ui/widgets.h"

namespace sulka {
namespace {

using testing::MapJourney;
using testing::RunUntil;

class TextToolsJourney : public MapJourney {
 protected:
  TextToolsJourney() : MapJourney("texttoolsjourney") {}

  // The block's text layer ("<block> TXT"), among the data or in the
  // block's drawing layer.
  static TEntity* Texts() {
    const auto named = [](TElement* e) {
      const std::string& name = e->GetName();
      return name.size() > 4 && name.substr(name.size() - 4) == " TXT";
    };
    for (TElement* e : Data()->Children()) {
      if (named(e)) return e->AsEntity();
      if (TEntity* inner = e->AsEntity())
        for (TElement* c : inner->Children())
          if (named(c)) return c->AsEntity();
    }
    return nullptr;
  }
  static TMavelTextElement* TextOf(TEntity* layer, const std::string& s) {
    for (TElement* e : layer->Children())
      if (auto* t = e->As<TMavelTextElement>(); t && t->GetText() == s) return t;
    return nullptr;
  }
  static void PressText(const std::string& caption) {
    QAbstractButton* button = Press("Popisy", caption);
    ASSERT_NE(button, nullptr) << caption;
    EXPECT_LE(button->statusTip().size(), 40);
  }
};

TEST_F(TextToolsJourney, TheBarsTextButtonsOnTheSampleTexts) {
  // The text styles and symbol list lie beside the program.
  TMainTool* program = Open();
  ASSERT_NE(program, nullptr);
  Settle();
  ASSERT_NE(Map(), nullptr);
  ASSERT_NO_FATAL_FAILURE(ShowBar("bar_Popisy"));
  TEntity* texts = Texts();
  ASSERT_NE(texts, nullptr);
  TMavelTextElement* stand = TextOf(texts, "1a");
  ASSERT_NE(stand, nullptr);
  const QImage before = Shot("0_map");

  // A stand label typed as one text, beside the stand label "1a".
  auto* typed = new TMavelTextElement();
  auto* g = new TTextElement();
  g->Text = "A 12-";
  typed->SetGeometry(g);
  typed->Druh = 1;
  typed->Barva = stand->Barva;
  typed->TextAtrib = stand->TextAtrib;
  typed->CodePage = stand->CodePage;
  typed->GetStartPoint()->SetX(stand->GetStartPoint()->GetX() + 40);
  typed->GetStartPoint()->SetY(stand->GetStartPoint()->GetY());
  texts->SetNextElement(typed);
  const int count = texts->GetCount();

  ASSERT_NO_FATAL_FAILURE(PressText("Rozdělit texty"));
  ASSERT_TRUE(RunUntil([&] { return Map()->FindTool("RozdeleniTextu") != nullptr; })) << Boxes();
  auto* splitter = Map()->FindTool("RozdeleniTextu")->As<TSeparateNoNumberTexts>();
  ASSERT_NE(splitter, nullptr);
  EXPECT_EQ(splitter->Error, 0);
  EXPECT_EQ(splitter->NModify, 1);
  // The letters in a text of their own kind, the number in the typed text,
  // the dash in the tool's list "LIN"; the sample's own labels untouched.
  EXPECT_EQ(texts->GetCount(), count + 1);
  EXPECT_EQ(typed->GetText(), "12");
  TMavelTextElement* letters = TextOf(texts, "A");
  ASSERT_NE(letters, nullptr);
  EXPECT_EQ(letters->Druh, 2);
  EXPECT_DOUBLE_EQ(typed->GetStartPoint()->GetX(), letters->GetMaxX());
  ASSERT_EQ(splitter->GetLins()->GetCount(), 1);
  EXPECT_EQ(splitter->GetLins()->Children()[0]->As<TMavelTextElement>()->GetText(), "-");
  EXPECT_EQ(stand->GetText(), "1a");
  Shot("1_split");

  // Boxes from the font: a box collapsed onto the start point opens again.
  TGeometry* box = stand->GetGeometry();
  const double x = stand->GetStartPoint()->GetX(), y = stand->GetStartPoint()->GetY();
  box->SetBounds({x, y, x, y});
  ASSERT_NO_FATAL_FAILURE(PressText("Rámečky textů"));
  ASSERT_TRUE(RunUntil([&] { return box->GetMaxX() > x; })) << Boxes();
  EXPECT_NEAR(box->GetMinX(), x, 1e-6);
  EXPECT_GT(box->GetMaxY(), y);

  ASSERT_NO_FATAL_FAILURE(PressText("Texty na linie"));
  ASSERT_TRUE(RunUntil([&] { return DataLayer("LINIE_TEXTU") && DataLayer("LINIE_TEXTU")->GetCount() > 0; }))
      << Boxes();
  const int strokes = DataLayer("LINIE_TEXTU")->GetCount();
  for (TElement* e : DataLayer("LINIE_TEXTU")->Children()) {
    auto* line = e->As<TMavelLineElement>();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Druh, 1);
    EXPECT_EQ(line->Barva, 13);
    EXPECT_EQ(line->Znacka, 0);
    ASSERT_NE(line->GetGeometry(), nullptr);
  }
  // Every text gives strokes: more lines than texts.
  EXPECT_GT(strokes, texts->GetCount());
  const QImage lines = Shot("2_lines");
  EXPECT_NE(lines, before);

  // Pressed again, the layer is made anew, not doubled.
  ASSERT_NO_FATAL_FAILURE(PressText("Texty na linie"));
  ASSERT_TRUE(RunUntil([&] { return DataLayer("LINIE_TEXTU") && DataLayer("LINIE_TEXTU")->GetCount() == strokes; }))
      << Boxes();
  EXPECT_EQ(Map()->FindTool("TextyNaLinie"), nullptr);
  EXPECT_EQ(Boxes(), "");

  ASSERT_NO_FATAL_FAILURE(SaveAndReopen(program));
  ASSERT_NE(DataLayer("LINIE_TEXTU"), nullptr);
  EXPECT_EQ(DataLayer("LINIE_TEXTU")->GetCount(), strokes);
  Shot("3_reopened");
}

}  // namespace
}  // namespace sulka
