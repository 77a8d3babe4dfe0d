// "Celá mapa" on the sample's map window at the sizes planners use: after
// zooming in, the whole map comes back with the project's title and the
// stream's name inside the window, as the texts are drawn, and no black
// stroke of a text runs into the window's edge.
#include <gtest/gtest.h>

#include "journey_fixture.h"

#include <string>

#include <QImage>
#include <QWidget>

#include "core/elements/owned.h"
#include "exchange/block/blockelements.h"
#include "geometry/projection.h"
#include "render/drawing/device.h"
#include "render/drawing/strokefont.h"
#include "render/drawing/textinterpret.h"
#include "shell/graphicform.h"

namespace sulka {
namespace {

using testing::MapJourney;
using testing::RunUntil;

class WholeMapJourney : public MapJourney {
 protected:
  WholeMapJourney() : MapJourney("wholemap") {}

  // A text of the project's data (or of a layer in them) by what it says.
  static TMavelTextElement* MapText(TEntity* in, const std::string& said, int levels = 3) {
    for (TElement* e : in->Children()) {
      if (auto* t = e ? e->As<TMavelTextElement>() : nullptr) {
        if (t->GetText() == said) return t;
      } else if (TEntity* inner = e ? e->AsEntity() : nullptr; inner && levels > 0) {
        if (TMavelTextElement* found = MapText(inner, said, levels - 1)) return found;
      }
    }
    return nullptr;
  }
  // Black pixels within two pixels of the picture's edges.
  static int BlackAtTheEdges(const QImage& picture) {
    const QImage img = picture.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const bool edge = x < 2 || y < 2 || x >= img.width() - 2 || y >= img.height() - 2;
        if (edge && (img.pixel(x, y) & 0xFFFFFF) == 0) ++n;
      }
    return n;
  }
};

TEST_F(WholeMapJourney, TheWholeMapHoldsTheTitleAndTheStreamAtBothWindowSizes) {
  ASSERT_NE(Open(), nullptr) << Boxes();
  const struct Size {
    int width, height;
  } sizes[] = {{800, 700}, {1600, 1000}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    QWidget* window = Image()->window();
    window->resize(size.width, size.height);
    ASSERT_TRUE(RunUntil([&] { return window->width() == size.width && window->height() == size.height; }));
    Settle();
    TPageProjection* p = Map()->GetDevice()->GetProjection();
    const double whole = p->GetScale();
    ASSERT_NE(Press("Zobrazeni", "Zvětšit"), nullptr);
    ASSERT_NE(Press("Zobrazeni", "Zvětšit"), nullptr);
    ASSERT_LT(p->GetScale(), whole);
    ASSERT_NE(Press("Zobrazeni", "Celá mapa"), nullptr);
    const QImage picture = Shot("celamapa_" + std::to_string(size.width));
    TRectRec view;
    p->GetPageModelRect(view);
    Owned<TBGIFont> font(new TBGIFont());
    font->SetDevice(Map()->GetDevice());
    font->SetOwnsText(true);
    font->SetText(new TBGIText());
    for (const char* said : {"LHC Vranov, lesní úsek Pod Kozí horou", "Žďárský potok"}) {
      SCOPED_TRACE(said);
      TMavelTextElement* text = MapText(Data(), said);
      ASSERT_NE(text, nullptr);
      TRectRec drawn;
      ASSERT_TRUE(DrawnMapTextBox(font.get(), text, drawn));
      EXPECT_GE(drawn.MinX, view.MinX);
      EXPECT_GE(drawn.MinY, view.MinY);
      EXPECT_LE(drawn.MaxX, view.MaxX);
      EXPECT_LE(drawn.MaxY, view.MaxY);
    }
    EXPECT_EQ(BlackAtTheEdges(picture), 0);
  }
}

}  // namespace
}  // namespace sulka
