// The cursors the program ships: after the start-up every cursor name an
// interface tool of the catalogue asks for is in the system register (a
// name it does not know shows the default cursor), and every file the
// register lists is a cursor picture.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QImage>

#include "appqt/journey_fixture.h"
#include "core/base/paths.h"
#include "core/elements/catalogue.h"
#include "core/elements/owned.h"
#include "core/elements/sysreg.h"
#include "core/elements/valueelements.h"
#include "ui/interfacetool.h"

namespace sulka::testing {
namespace {

class ShippedCursorsTest : public ProgramJourney {
 protected:
  ShippedCursorsTest() : ProgramJourney("cursors") {}
};

TEST_F(ShippedCursorsTest, EveryCursorAToolAsksForIsRegisteredAndLoads) {
  ASSERT_NE(Start(), nullptr);
  TStringListElement* files = World()->GetSystemRegister()->GetCursors();
  ASSERT_NE(files, nullptr);
  for (int i = 0; i < files->GetCount(); ++i) {
    SCOPED_TRACE(files->GetItemName(i));
    const std::string path = ResolvePath(ExpandPath(files->GetValue(i)));
    const QImage picture(QString::fromStdString(path));
    EXPECT_EQ(picture.size(), QSize(32, 32)) << path;
    EXPECT_TRUE(LoadScreenCursor(i + 1, path)) << path;
  }

  // Each tool registers its cursors when first asked for one.
  std::vector<std::string> missing;
  int tools = 0;
  TFenraClasses* catalogue = ElementClasses();
  ASSERT_NE(catalogue, nullptr);
  for (int i = 0; i < catalogue->GetCount(); ++i) {
    auto* entry = catalogue->GetElement(i)->As<TFenraClass>();
    const ElementClass* cls = entry ? entry->ElementClassRef() : nullptr;
    if (!cls || cls->IsAbstract() || !cls->InheritsFrom(TInterfaceTool::StaticClass())) continue;
    Owned<TElement> made(cls->Create());
    auto* tool = made ? made->As<TInterfaceTool>() : nullptr;
    ASSERT_NE(tool, nullptr) << cls->Name;
    ++tools;
    tool->GetCursor();
    TIntegerListElement* cursors = tool->GetCursors();
    for (int c = 0; c < cursors->GetCount(); ++c) {
      auto* item = cursors->GetElement(c)->As<TIntegerElement>();
      if (item && item->GetAsInteger() == 0) missing.push_back(cls->Name + ": " + item->GetName());
    }
  }
  EXPECT_GT(tools, 3);
  std::string list;
  for (const std::string& m : missing) list += m + "\n";
  EXPECT_TRUE(missing.empty()) << "Kurzory, které systémový registr nezná:\n" << list;
}

}  // namespace
}  // namespace sulka::testing
