// Variables of structured Zof programs declared with the classes of the
// whole catalogue: a class whose name is longer than the 30 characters a
// declaration shows still holds its own elements and refuses others.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/owned.h"
#include "core/elements/valueelements.h"
#include "script/structured/zofcompiler.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

// The classes of the catalogue whose names a declaration shows cut.
std::vector<const ElementClass*> LongNamedClasses() {
  std::vector<const ElementClass*> found;
  for (TElement* e : ElementClasses()->Children())
    if (auto* c = e->As<TFenraClass>(); c && c->ElementClassRef() && c->GetElementClassName().size() > 30)
      found.push_back(c->ElementClassRef());
  return found;
}

TEST(ZofClassVariables, EveryLongClassNameHoldsItsElementsAndRefusesOthers) {
  ScopedHeadlessServices services;
  const std::vector<const ElementClass*> classes = LongNamedClasses();
  // Among them the annotation, text and parcel-connection tools.
  EXPECT_GE(classes.size(), 12u);
  for (const ElementClass* cls : classes) {
    SCOPED_TRACE(cls->Name);
    // Declared in a heading (by reference) and in a statement.
    const std::vector<std::string> lines = {"PROGRAM p;",
                                            "PROCEDURE q(VAR a : " + cls->Name + ");",
                                            "BEGIN",
                                            "  a := ACTIVEELEMENT;",
                                            "END;",
                                            "BEGIN",
                                            "  x : " + cls->Name + ";",
                                            "  x := ACTIVEELEMENT;",
                                            "  q(x);",
                                            "END."};
    Owned<TZofProgram> program;
    try {
      program = CompileZofProgram(lines);
    } catch (const TCompilerError& e) {
      ADD_FAILURE() << e.what() << " " << e.ErrLine << " " << e.ErrPos;
      continue;
    }
    Owned<TElement> own(cls->Create());
    ASSERT_NE(own, nullptr);
    program->SetStartElement(own.get());
    EXPECT_EQ(program->Run(), ZofRunOutcome::Done) << ::testing::PrintToString(services.ui.Texts());
    program->Stop();
    services.ui.Clear();

    Owned<TElement> other(TStringElement::CreateNamed("jiný", "x"));
    program->SetStartElement(other.get());
    EXPECT_EQ(program->Run(), ZofRunOutcome::Failed);
    EXPECT_EQ(services.ui.Texts(), std::vector<std::string>{"Typová neshoda"});
    program->Stop();
    services.ui.Clear();
  }
}

}  // namespace
}  // namespace sulka
