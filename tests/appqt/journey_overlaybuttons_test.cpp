// The overlay buttons of the main window's transfer panel on the sample
// project: "Překryv s LT a vypis můj" cuts the stand groups by the sample's
// forest types (samples/DET_TYP.shp), "Překryv s PAR" by the parcel parts
// of its data, "Překryv s USES" by its protected areas (samples/
// USES_P.shp); each logs one line a piece. A second press frees the first
// overlay: the log and the pieces hanging on a stand group stay as they
// were, and the model holds one container.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QPlainTextEdit>
#include <QPushButton>

#include "core/base/text.h"
#include "geometry/features.h"
#include "journey_fixture.h"

namespace sulka {
namespace {

using testing::ProgramJourney;

class OverlayButtonsJourney : public ProgramJourney {
 protected:
  OverlayButtonsJourney() : ProgramJourney("overlaybuttons") {}

  std::vector<std::string> Press(const char* button) {
    QPushButton* b = form_->Button(button);
    EXPECT_NE(b, nullptr) << button;
    if (!b) return {};
    EXPECT_TRUE(b->isEnabled()) << button;
    b->click();
    std::vector<std::string> lines;
    for (const QString& l : form_->Memo1()->toPlainText().split('\n')) lines.push_back(l.toStdString());
    return lines;
  }
  // The containers of the object model of that name, letter case ignored.
  static std::vector<TElement*> Containers(const std::string& name) {
    std::vector<TElement*> found;
    for (TElement* e : World()->GetObjectModel()->Children())
      if (e && SameTextUpper(e->GetName(), name)) found.push_back(e);
    return found;
  }
  // The overlay pieces hanging on a stand group whose container has
  // exactly that name, as the transfer counts them.
  static int PiecesOn(TElement* group, const std::string& container) {
    int n = 0;
    for (int i = 0; i < group->GetOwnersCount(); ++i) {
      auto* piece = group->GetOwner(i) ? group->GetOwner(i)->As<TOverlayGeometryElement>() : nullptr;
      if (!piece || !piece->GetIsFull()) continue;
      for (int k = 0; k < piece->GetOwnersCount(); ++k)
        if (piece->GetOwner(k) && piece->GetOwner(k)->GetName() == container) ++n;
    }
    return n;
  }
  static TElement* FirstGroup(const std::string& container) {
    const std::vector<TElement*> found = Containers(container);
    TEntity* pieces = found.empty() ? nullptr : found[0]->AsEntity();
    for (int i = 0; pieces && i < pieces->GetCount(); ++i)
      if (auto* p = pieces->GetElement(i)->As<TOverlayGeometryElement>(); p && p->GetIsFull()) return p->GetA1();
    return nullptr;
  }
};

TEST_F(OverlayButtonsJourney, EachOverlayLogsItsPiecesOnceAPress) {
  ASSERT_NE(Start(), nullptr) << Boxes();
  struct Case {
    const char* button;
    const char* container;  // as the transfer names it; empty: freed at the end
    const char* piece;      // what each piece's line holds
    std::vector<std::string> values;
    std::vector<std::string> closing;
  };
  const Case cases[] = {
      {"Button3", "OVERLAY", " LT: ", {"3B1", "4B1", "5S1"}, {" prekryv hotov "}},
      {"Button4", "OverlayPAR", " PAROE.A2: ", {" PAR: "}, {" prekryv hotov "}},
      {"Button5", "", " LT: ", {"LBC 12", "RBK 3"}, {" prekryv ochr hotov ", " - Ukončování ... ", " - KONEC"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    std::vector<std::string> first = Press(c.button);
    Shot(form_, std::string(c.button) + "_log");
    ASSERT_GE(first.size(), 2u + c.closing.size());
    EXPECT_EQ(first.front(), " - Tvorba překryvu ");
    EXPECT_EQ(std::vector<std::string>(first.end() - c.closing.size(), first.end()), c.closing);
    const std::vector<std::string> pieces(first.begin() + 1, first.end() - c.closing.size());
    EXPECT_GE(pieces.size(), 2u);
    for (const std::string& line : pieces) {
      EXPECT_NE(line.find(c.piece), std::string::npos) << line;
      bool known = false;
      for (const std::string& v : c.values) known = known || line.find(v) != std::string::npos;
      EXPECT_TRUE(known) << line;
    }
    TElement* group = *c.container ? FirstGroup(c.container) : nullptr;
    const int onGroup = group ? PiecesOn(group, c.container) : 0;
    if (*c.container) {
      EXPECT_EQ(Containers(c.container).size(), 1u);
      ASSERT_NE(group, nullptr);
      EXPECT_GE(onGroup, 1);
    } else {
      // "Překryv s USES" ends with the forest-type finish script.
      EXPECT_TRUE(Containers("OVERLAY").empty());
    }

    EXPECT_EQ(Press(c.button), first);
    if (*c.container) {
      const std::vector<TElement*> again = Containers(c.container);
      ASSERT_EQ(again.size(), 1u);
      EXPECT_EQ(again[0]->GetName(), c.container);
      EXPECT_EQ(PiecesOn(FirstGroup(c.container), c.container), onGroup);
    }
  }
  EXPECT_TRUE(Boxes().empty()) << Boxes();
}

}  // namespace
}  // namespace sulka
