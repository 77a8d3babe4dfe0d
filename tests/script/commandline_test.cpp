/*
 * Runs command lines and whole scripts through the interpreter and checks the results, the error
 * texts and what is left of the element tree. The fixture builds a small world and an interpreter
 * outside it; Run and Script hand it a line or a file, and its results are read back as text. Much
 * of the file has a script free elements that the running line, the interpreter or the world still
 * needs: some of these must be refused, others must go through without touching a dead element.
 * Elements that may have died are therefore looked up by number or by name. Messages move only
 * when a test pumps them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/commands/commandline.h"
#include "core/base/fileio.h"
#include "core/elements/message.h"
#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/valueelements.h"
#include "core/tools/world.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"
#include "support/platform/smallstack.h"

namespace sulka {
namespace {

// A main tool that counts the messages it gets.
class TCountingMain : public TTechnology {
  SULKA_CLASS(TCountingMain, TTechnology)
 public:
  TCountingMain() = default;
  std::vector<int32_t> codes;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override {
    // Recorded before the base class runs, because the pointer is passed by reference and may be
    // changed there.
    codes.push_back(msg->Message);
    TTechnology::HandleMessage(msg, handled);
  }
};
SULKA_DEFINE_CLASS(TCountingMain, "T_Tests") {}

// A tool that hands on a fresh element it keeps as its own child.
class TChildOutput : public TTool {
  SULKA_CLASS(TChildOutput, TTool)
 public:
  TChildOutput() = default;
  void DoIt() override {
    auto* out = new TOwnerEntity();
    // As a child the element is freed together with the tool, so the output set in the next line
    // does not outlive it. ElementsFreedDuringALineAreLookedUpAgain relies on that.
    SetNextElement(out);
    SetOutput(out);
  }
};
SULKA_DEFINE_CLASS(TChildOutput, "T_Tests") {}

// world
//   Object model
//     DATA (TOwnerEntity) with children a, b, c (TStringElement, values 1, 2, 3)
class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp runs for each test, but the static initializer registers the class just once in the
    // process.
    static const bool registered = [] {
      RegisterElementClass(TChildOutput::StaticClass());
      return true;
    }();
    (void)registered;
    MakeWorld();
    dir = std::filesystem::temp_directory_path() / ("sulka_zof_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    DropWorld();
    std::filesystem::remove_all(dir);
  }
  // Also called in the middle of tests, after DropWorld; it overwrites the pointers without
  // freeing what they named.
  void MakeWorld() {
    world = new TWorld();
    main = new TCountingMain();
    world->SetMainTool(main);
    data = new TOwnerEntity();
    data->SetName("DATA");
    world->GetObjectModel()->SetNextElement(data);
    for (const char* n : {"a", "b", "c"}) {
      // The count is read before the child is added, which gives a, b and c the values 1, 2 and 3.
      auto* s = TStringElement::CreateNamed(n, std::to_string(data->GetCount() + 1));
      data->SetNextElement(s);
    }
    cl = new TCommandLine();
    // With this set, errors come back among the results; without it they are shown in a box.
    cl->ByDDE = true;
  }
  // The interpreter is not part of the world and is freed on its own, first. Messages posted so
  // far are then delivered while the world and its main tool still exist. The pointers are left
  // dangling, so call MakeWorld before using them again.
  void DropWorld() {
    cl->Free();
    services.pump.ProcessMessages();
    world->Free();
  }
  // Runs one line and answers its results.
  std::vector<std::string> Run(const std::string& line) {
    cl->Line = line;
    cl->DoIt();
    // Cleared so that a later DoIt, such as the one in Script, does not find the line again.
    cl->Line.clear();
    return cl->Results();
  }
  std::string One(const std::string& line) {
    auto r = Run(line);
    // The marker tells a line without any result from one whose result is an empty text.
    return r.empty() ? std::string("<none>") : r.front();
  }
  // Writes the script in code page 1250 and runs it.
  std::vector<std::string> Script(const std::string& text) {
    const auto path = dir / "skript.zof";
    // The stream is a temporary, so the file is closed and complete at the end of this statement,
    // before DoIt reads it.
    std::ofstream(path, std::ios::binary) << Utf8ToCp1250(text);
    cl->SetActualDirectory(dir.string());
    cl->SetFileName("skript.zof");
    cl->DoIt();
    return cl->Results();
  }
  std::string Handle(TElement* e) { return IntToStr(HandleOf(e)); }

  // Built before SetUp makes the world and destroyed after TearDown has dropped it, so elements
  // find the services throughout their lives.
  ScopedHeadlessServices services;
  TWorld* world = nullptr;
  TCountingMain* main = nullptr;
  TOwnerEntity* data = nullptr;
  TCommandLine* cl = nullptr;
  std::filesystem::path dir;
};

TEST_F(CommandLineTest, PathsAndValues) {
  // Names are found in any case of letters. Double quotes keep the blanks at the ends, single
  // quotes trim them, and braces hold an expression to compute. An unknown last name gives 0 and
  // no error.
  struct Case {
    const char* line;
    std::string result;
  } cases[] = {
      {"WORLD.ObjectModel", ""},  // filled below: the object model's number
      {"WORLD.ObjectModel.DATA.Count", "3"},
      {"world.objectmodel.data.FINDELEMENTBYNAME(b).Value", "2"},
      {"\" mezery \"", " mezery "},
      {"'  ořezané  '", "ořezané"},
      {"{1 + 2}", "3"},
      {"WORLD.ObjectModel.DATA.b", ""},  // a child asked as a property: its number
      {"WORLD.ObjectModel.DATA.nic", "0"},
  };
  // Element numbers are known only at run time. The rows are reached by index, so a row inserted
  // above them shifts these two.
  cases[0].result = Handle(world->GetObjectModel());
  cases[6].result = Handle(data->GetElement(1));
  for (const auto& c : cases) EXPECT_EQ(One(c.line), c.result) << c.line;
  // ELEMENT stands for all the children, so the path gives one result for each of them, in their
  // order.
  EXPECT_EQ(Run("WORLD.ObjectModel.DATA.ELEMENT.Name"), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(CommandLineTest, Assignments) {
  Run("WORLD.ObjectModel.DATA.ELEMENT.Value = 'x'");
  for (TElement* c : data->Children()) EXPECT_EQ(static_cast<TStringElement*>(c)->GetAsString(), "x");
  // A list on both sides goes only into class-typed properties (Name is
  // none); a list nobody took is not kept.
  Run("WORLD.ObjectModel.DATA.ELEMENT.Name = WORLD.ObjectModel.DATA.ELEMENT.Name");
  EXPECT_EQ(data->GetElement(2)->GetName(), "c");
  Run("WORLD.ObjectModel.DATA.a.Value = \" a \"");
  EXPECT_EQ(data->GetElement(0)->GetPropertyText("Value"), " a ");
  Run("WORLD.ObjectModel.DATA.a.Value = ' a '");
  EXPECT_EQ(data->GetElement(0)->GetPropertyText("Value"), "a");
  // A bare object on the right is stored as the object.
  auto* ptr = new TPointerElement();
  ptr->SetName("ukazatel");
  data->SetNextElement(ptr);
  Run("WORLD.ObjectModel.DATA.ukazatel._Element = WORLD.ObjectModel.DATA.FINDELEMENTBYNAME(c)");
  // The element itself must be stored, not its name or number as text.
  EXPECT_EQ(ptr->GetAsPointer(), data->GetElement(2));
  // CREATEELEMENT keeps the container current.
  EXPECT_EQ(One("WORLD.ObjectModel.DATA.CREATEELEMENT(StringElement, nový).Count"), "5");
  EXPECT_EQ(data->GetElement(4)->GetName(), "nový");
  EXPECT_TRUE(cl->Results().size() == 1);
}

TEST_F(CommandLineTest, ActiveElement) {
  Run("ACTIVEELEMENT = WORLD.ObjectModel");
  EXPECT_EQ(cl->ActiveElement(), world->GetObjectModel());
  // DATA is looked up below the active element, which the line before set to the object model; no
  // WORLD is needed.
  Run("ACTIVEELEMENT = DATA");
  EXPECT_EQ(cl->ActiveElement(), data);
  EXPECT_EQ(One("Count"), "3");
  Run("ACTIVEELEMENT = nic");
  EXPECT_EQ(cl->Results(), (std::vector<std::string>{"ERROR 5: Chyba .. Nemohu nalézt objekt nic"}));
  Run("ACTIVEELEMENT");
  EXPECT_EQ(cl->Results(), (std::vector<std::string>{"ERROR 3: Chyba .. nastavení aktivního elementu: ACTIVEELEMENT"}));
  // DATA is still active after the two failures, so this path yields names and not an element.
  Run("ACTIVEELEMENT = ELEMENT.Name");
  EXPECT_EQ(cl->Results().at(0).rfind("ERROR 4:", 0), 0u);
}

// An element given by number must be alive: a number naming none fails
// the line, where the container would ignore the nil it reads as.
TEST_F(CommandLineTest, ANumberNamingNoLiveElementFailsTheAssignment) {
  auto* gone = TStringElement::CreateNamed("pryč", "x");
  // The number has to be noted before Free; afterwards it names nothing.
  const std::string h = IntToStr(gone->Handle());
  gone->Free();
  Run("cislo : INTEGER");
  Run("cislo = '" + h + "'");
  // The dead number comes once as quoted text and once out of an INTEGER variable, and goes to an
  // adding and to a removing property. All four must fail the same way and leave the three
  // children alone.
  for (const std::string& value : {"'" + h + "'", std::string("cislo")})
    for (const char* prop : {"NextElement", "ElementToRemove"}) {
      SCOPED_TRACE(std::string(prop) + " = " + value);
      Run(std::string("WORLD.ObjectModel.DATA.") + prop + " = " + value);
      ASSERT_FALSE(cl->Results().empty());
      EXPECT_EQ(cl->Results().back(), "ERROR 5: Chyba .. Nemohu nalézt objekt " + h);
      EXPECT_EQ(data->GetCount(), 3);
    }
  // A live one is taken, and 0 stays nil, as before.
  auto* kept = TStringElement::CreateNamed("d", "4");
  Run("WORLD.ObjectModel.DATA.NextElement = '" + IntToStr(kept->Handle()) + "'");
  EXPECT_EQ(cl->Results(), (std::vector<std::string>{IntToStr(kept->Handle())}));
  EXPECT_EQ(data->GetCount(), 4);
  // Nil is accepted and answered as 0, but adds nothing: the count stays at 4.
  Run("WORLD.ObjectModel.DATA.NextElement = '0'");
  EXPECT_EQ(cl->Results(), (std::vector<std::string>{"0"}));
  EXPECT_EQ(data->GetCount(), 4);
}

TEST_F(CommandLineTest, Variables) {
  Run("pocet : INTEGER");
  Run("pocet = WORLD.ObjectModel.DATA.Count");
  EXPECT_EQ(One("pocet"), "3");
  EXPECT_EQ(One("{pocet * 2}"), "6");
  // Neither the small letters nor the semicolon make it another type. Only a different type for
  // the same name is an error, as in the next declaration.
  Run("pocet : integer;");  // the same type again: accepted
  EXPECT_TRUE(cl->Results().size() <= 1);
  Run("pocet : STRING");
  EXPECT_EQ(cl->Results().back().find("Chybná definice proměnné redeklarace jiného typu: STRING") != std::string::npos,
            true);
  Run("vrstva : TOwnerEntity");
  Run("vrstva = WORLD.ObjectModel.DATA");
  // A variable of a class type holds the element itself, so a path can go on from it.
  EXPECT_EQ(One("vrstva.Count"), "3");
  Run("x : NEZNAMY");
  EXPECT_NE(cl->Results().back().find("Chybná definice proměnné- Neznámý typ: NEZNAMY"), std::string::npos);
}

TEST_F(CommandLineTest, ToolCalls) {
  // A tool's result text is the value of the call; named arguments are paths.
  Run("r : STRING");
  Run("WORLD.ObjectModel.DATA.a.Value = 'Porost 12'");
  EXPECT_EQ(One("WORLD.ObjectModel.DATA.a.CommandLine(Line:Value)"), "");
  // Errors: unknown function, missing parenthesis, text after it.
  struct Case {
    // Positions count from 1. In "WORLD.FINDELEMENTBYNAME(a" the name ends at 23, the parenthesis
    // is 24 and "a" is 25, so the missing one is expected at 26, just past the end. Where the
    // object has the wrong kind, the position is that of the opening parenthesis, as 28 for
    // DATA.DOIT().
    const char* line;
    const char* error;
  } cases[] = {
      {"WORLD.Neexistuje(1)", "chybná funkce: Neexistuje"},
      {"WORLD.FINDELEMENTBYNAME(a", "Syntaktická chyba - na pozici 26 očekávám  \")\""},
      {"WORLD.FINDELEMENTBYNAME(a)x", "Syntaktická chyba - na pozici 26 očekávám \".\" nebo nic"},
      {"WORLD.ApplicTitle.FREEALL()", "Nemohu nalézt element ApplicTitle"},
      {"WORLD.ObjectModel.DATA.a.FREEALL()", "Objekt na pozici 33 není Entita"},
      {"WORLD.ObjectModel.DATA.DOIT()", "Objekt na pozici 28 není Tool"},
      {"WORLD.CREATE(Nic, x)", "Fenra nenašel třídu TNic"},
      {"WORLD.ObjectModel.999999.Name", "Nemohu nalézt element 999999"},
      {"{1 +}", "Ocekavam vyraz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto r = Run(c.line);
    EXPECT_FALSE(r.empty()) << c.line;
    // back() on an empty list is undefined, so a line without a result fails above and the
    // remaining cases still run.
    if (r.empty()) continue;
    EXPECT_NE(r.back().find(c.error), std::string::npos) << c.line << " -> " << r.back();
    // A line given directly has no file, so the name between "Soubor" and the comma is empty and
    // the line number is 1. The uneven line ends are part of the expected text.
    EXPECT_EQ(r.back().rfind("ERROR 2: Soubor , řádek.č.1:\r\n\"" + std::string(c.line) + "\"\r\r\nChyba: ", 0), 0u)
        << r.back();
  }
}

TEST_F(CommandLineTest, CloseAsksTheMainToolToQuit) {
  Run("CLOSE()");
  // CLOSE() only posts the message; the main tool sees it once the pump runs, and it must be the
  // only one.
  services.pump.ProcessMessages();
  EXPECT_EQ(main->codes, (std::vector<int32_t>{CodeOf(MessageCode::Close)}));
}

// Script files under tests/data/scripts: NAME.zof is run as "skript.zof" (in
// code page 1250, as scripts are stored) by a fresh interpreter in a fresh
// world; NAME.expected says what must follow:
//   LINE => VALUE   running LINE afterwards gives VALUE
//   last: TEXT      the last result of the run starts with TEXT
//   box: TEXT       the boxes shown, in order (all of them)
// Texts may be quoted ("...") to keep blanks at the ends; \r, \n and \\ are
// escapes. Lines starting with # are comments.
std::string Unescape(std::string t) {
  t = TrimSpaces(t);
  // Trimming comes before the quotes are taken off, so blanks inside them survive: the text "Ano "
  // in quotes keeps its last blank.
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
  std::string out;
  for (size_t i = 0; i < t.size(); ++i) {
    // A backslash that ends the text has nothing to escape and stands for itself.
    if (t[i] != '\\' || i + 1 == t.size()) {
      out += t[i];
      continue;
    }
    const char c = t[++i];
    // Characters other than r and n stand for themselves, which also turns a doubled backslash
    // into one.
    out += c == 'r' ? '\r' : c == 'n' ? '\n' : c;
  }
  return out;
}

// A file that cannot be opened reads as empty text, which ScriptFiles reports as a failure.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(CommandLineTest, ScriptFiles) {
  struct Case {
    const char* name;
    std::function<void()> setup;
  } cases[] = {
      {"flow", nullptr},
      {"for_out",
       [this] {
         // One element held by two containers, DATA and the object model, under the same name.
         auto* shared = TStringElement::CreateNamed("sdílený", "");
         data->SetNextElement(shared);
         world->GetObjectModel()->SetNextElement(shared);
       }},
      {"error_end_without_block", nullptr},
      {"error_if_without_then", nullptr},
      {"error_else_without_if", nullptr},
      {"error_until_without_repeat", nullptr},
      {"error_break_outside_loop", nullptr},
      {"error_for_without_in", nullptr},
      {"error_for_unknown_word", nullptr},
      {"error_loop_path_empties_flow", nullptr},
      {"error_foreign_flow_entry_in_if", nullptr},
      {"error_foreign_flow_entry_in_while", nullptr},
      {"loop_errors", [this] { cl->ByDDE = false; }},
      {"compiled_declared_later", nullptr},
      {"compiled_freed_declared_again", nullptr},
      {"error_freed_active_in_condition", nullptr},
      {"error_freed_active_in_expression", nullptr},
  };
  const std::filesystem::path scripts = std::filesystem::path(SULKA_TEST_DATA_DIR) / "scripts";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp has already made a world, so it is dropped first. The setup of a case must come after
    // MakeWorld, since it works on the new data, world and interpreter.
    DropWorld();
    MakeWorld();
    // Boxes left by the case before would otherwise be counted among this one's.
    services.ui.Clear();
    if (c.setup) c.setup();
    const std::string script = ReadText(scripts / (std::string(c.name) + ".zof"));
    const std::string expected = ReadText(scripts / (std::string(c.name) + ".expected"));
    EXPECT_FALSE(script.empty());
    EXPECT_FALSE(expected.empty());
    // A copy, taken before the queries below run: each of them replaces the interpreter's own
    // results.
    const std::vector<std::string> results = Script(script);
    std::vector<std::string> boxes;
    bool checkBoxes = false;
    for (const std::string& line : SplitLines(expected)) {
      // Blank lines are skipped first, so line[0] exists when it is read. A comment needs its # in
      // the first column.
      if (TrimSpaces(line).empty() || line[0] == '#') continue;
      if (line.starts_with("last:")) {
        const std::string want = Unescape(line.substr(5));
        const std::string got = results.empty() ? std::string("<none>") : results.back();
        EXPECT_EQ(got.rfind(want, 0), 0u) << got;
      } else if (line.starts_with("box:")) {
        // Boxes are compared only when the file names at least one; without such a line, boxes
        // that were shown go unchecked.
        checkBoxes = true;
        boxes.push_back(Unescape(line.substr(4)));
      } else if (const size_t arrow = line.find("=>"); arrow != std::string::npos) {
        const std::string query = TrimSpaces(line.substr(0, arrow));
        EXPECT_EQ(One(query), Unescape(line.substr(arrow + 2))) << query;
      } else {
        // A mistyped line has to fail, or its expectation would quietly be dropped.
        ADD_FAILURE() << "not understood: " << line;
      }
    }
    if (checkBoxes) {
      EXPECT_EQ(services.ui.Texts(), boxes);
    }
  }
}

TEST_F(CommandLineTest, ScriptCallingItselfStopsAtTheNestingLimit) {
  // Script writes to the very path the line names, so each interpreter started by CALL reads the
  // same file and starts the next.
  Script("CALL(" + (dir / "skript.zof").string() + ")\n");
  // The innermost interpreter reports it (not by DDE: in a box); the others go on.
  ASSERT_EQ(services.ui.shown.size(), 1u);
  EXPECT_NE(services.ui.shown[0].text.find("Chyba: Příliš mnoho vnořených skriptů (nejvýše 64)"), std::string::npos)
      << services.ui.shown[0].text;
}

TEST_F(CommandLineTest, ScriptCannotFreeItsInterpreterOrTheCatalogue) {
  main->AddTool(cl);  // as the main interpreter is held
  struct Case {
    const char* line;
    const char* error;
  } cases[] = {
      {"SELF.FREE()", "Objekt na pozici 10 nelze uvolnit"},
      {"WORLD.MainTool.FREE()", "Objekt na pozici 20 nelze uvolnit"},
      {"WORLD.FREE()", "Objekt na pozici 11 nelze uvolnit"},
      {"WORLD.ObjectClasses.FREE()", "Objekt na pozici 25 nelze uvolnit"},
      {"WORLD.MainTool.FREEALL()", "Objekt na pozici 23 nelze vyprázdnit"},
      {"WORLD.FREEALL()", "Objekt na pozici 14 nelze vyprázdnit"},
      {"WORLD.ObjectClasses.FREEALL()", "Objekt na pozici 28 nelze vyprázdnit"},
  };
  for (const auto& c : cases) {
    auto r = Run(c.line);
    EXPECT_FALSE(r.empty()) << c.line;
    if (r.empty()) continue;
    EXPECT_NE(r.back().find(c.error), std::string::npos) << c.line << " -> " << r.back();
  }
  // The refusals must have changed nothing: the interpreter is still the main tool's one tool and
  // classes are still found.
  EXPECT_EQ(main->ToolCount(), 1);
  EXPECT_NE(FindElementClass("TEntity"), nullptr);

  // Freed all the same by an assignment: the rest of the script does not run.
  const auto path = dir / "skript.zof";
  // The first line frees the interpreter that is running the file, and the second would change the
  // title. Script() cannot be used here, as it reads the results from cl after DoIt, when cl is
  // gone.
  std::ofstream(path, std::ios::binary) << "WORLD.MainTool.ToolToFree = '" << Handle(cl)
                                        << "'\nWORLD.ApplicTitle = 'po'\n";
  // The only way left to ask about the interpreter once its pointer is dead.
  const int32_t h = cl->Handle();
  cl->SetActualDirectory(dir.string());
  cl->SetFileName("skript.zof");
  cl->DoIt();
  EXPECT_EQ(ElementByHandle(h), nullptr);
  EXPECT_EQ(world->ApplicTitle, "SULKA");
  // Gives DropWorld an interpreter to free in place of the dead one.
  cl = new TCommandLine();
}

TEST_F(CommandLineTest, ElementsFreedDuringALineAreLookedUpAgain) {
  // D2 holds e1, e2, e3, each holding one element.
  auto* d2 = new TOwnerEntity();
  d2->SetName("D2");
  world->GetObjectModel()->SetNextElement(d2);
  for (const char* n : {"e1", "e2", "e3"}) {
    auto* e = new TOwnerEntity();
    e->SetName(n);
    e->SetNextElement(new TOwnerEntity());
    d2->SetNextElement(e);
  }
  struct Case {
    const char* line;
    const char* result;
  } cases[] = {
      // The right side frees what the left side reached.
      {"WORLD.ObjectModel.DATA.a.Value = WORLD.ObjectModel.DATA.a.FREE()",
       "ERROR 9: Chyba .. Chybný objekt nebo properta na levé straně výrazu : "
       "WORLD.ObjectModel.DATA.a.Value = WORLD.ObjectModel.DATA.a.FREE()"},
      {"v : STRING", ""},
      {"v = SELF.Vars.FREE()", "ERROR 9: Chyba .. Chybný objekt nebo properta na levé straně výrazu : v = SELF.Vars.FREE()"},
      // The first child's assignment frees the element assigned to the others.
      {"WORLD.ObjectModel.D2.ELEMENT.ElementToFree = WORLD.ObjectModel.D2.FINDELEMENTBYNAME(e1)", "<none>"},
      {"WORLD.ObjectModel.D2.ELEMENT.Count", "1"},
      // A tool's output that dies with the tool is no result.
      {"WORLD.ChildOutput().Name", ""},
  };
  for (const auto& c : cases) {
    auto r = Run(c.line);
    // Only the last result is compared, so Count, asked of e2 and e3, appears as a single "1".
    EXPECT_EQ(r.empty() ? std::string("<none>") : r.back(), c.result) << c.line;
  }
  // e1 is gone, while e2 and e3 were handed an element that had died and must have left their own
  // child alone.
  EXPECT_EQ(d2->GetCount(), 2);
  EXPECT_EQ(data->GetCount(), 2);  // a is gone
}

TEST_F(CommandLineTest, SizingTheCatalogueKeepsClassNumbers) {
  // Read from the record itself before anything is sized, so that a renumbering during the first
  // WholeSize shows up against it.
  const std::string number = IntToStr(ElementClasses()->FindClass("TWorld")->ClassNumber);
  EXPECT_EQ(One("WORLD.ObjectClasses.FINDELEMENTBYNAME(TWorld).ID"), number);
  EXPECT_NE(One("WORLD.ObjectClasses.WholeSize"), "0");
  EXPECT_EQ(One("WORLD.ObjectClasses.FINDELEMENTBYNAME(TWorld).ID"), number);
  EXPECT_NE(One("WORLD.WholeSize"), "0");  // the world holds the catalogue: sized too
  EXPECT_EQ(One("WORLD.ObjectClasses.FINDELEMENTBYNAME(TWorld).ID"), number);
}

TEST_F(CommandLineTest, ScriptCannotFreeTheWorld) {
  const int32_t hw = world->Handle();
  Run("WORLD.ObjectModel.CREATEELEMENT(OwnerEntity, H)");
  // Closes a ring: the world holds the object model, that holds H, and H holds the world. Freeing
  // any of the three would reach the world, so all three are refused below.
  Run("WORLD.ObjectModel.H.NextElement = WORLD");
  struct Case {
    const char* line;
    const char* error;  // nullptr: none
  } cases[] = {
      {"WORLD.FREE()", "Objekt na pozici 11 nelze uvolnit"},
      {"WORLD.ObjectModel.H.FREE()", "Objekt na pozici 25 nelze uvolnit"},
      {"WORLD.ObjectModel.FREE()", "Objekt na pozici 23 nelze uvolnit"},
      // Containers holding the world only let it go.
      {"WORLD.ObjectModel.H.ElementToFree = WORLD", nullptr},
      {"WORLD.ObjectModel.H.NextElement = WORLD", nullptr},
      {"WORLD.ObjectModel.H.FREEALL()", nullptr},
      {"WORLD.ObjectModel.H.NextElement = WORLD", nullptr},
      {"WORLD.ObjectModel.H.AddAllFrom = WORLD.ObjectModel", nullptr},
      {"WORLD.ObjectModel.H.FREEALL()", nullptr},
      // A message that frees its data with itself.
      {"m : TFenraMessage", nullptr},
      {"m = CREATE(FenraMessage)", nullptr},
      {"m.Data = WORLD", nullptr},
      {"m.KillData = 'True'", nullptr},
      {"m.FREE()", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto r = Run(c.line);
    // Where no error is expected there may be no result at all, and an empty text passes the
    // check.
    const std::string last = r.empty() ? std::string() : r.back();
    if (c.error) EXPECT_NE(last.find(c.error), std::string::npos) << last;
    else EXPECT_EQ(last.find("ERROR"), std::string::npos) << last;
    // Checked after each row, so a failure names the line that lost the world. The number shows
    // that the element lives, World() that it is still the current one.
    EXPECT_EQ(ElementByHandle(hw), world);
    EXPECT_EQ(World(), world);
  }
}

TEST_F(CommandLineTest, AssignmentThatFreesTheListItIsGiven) {
  // Gives the object model a second child, so that something is assigned after the first child has
  // freed the list.
  auto* d2 = new TOwnerEntity();
  d2->SetName("D2");
  world->GetObjectModel()->SetNextElement(d2);
  const char* lines[] = {
      "WORLD.ElementToFree = WORLD.ELEMENT.Name",
      // Each child is given the list; the first frees it.
      "WORLD.ObjectModel.ELEMENT.ElementToFree = WORLD.ObjectModel.DATA.ELEMENT.Name",
      "WORLD.ObjectModel.DATA.ELEMENT.ElementToFree = WORLD.ObjectModel.ELEMENT.Name",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    Run(line);
    // Only the list may go: the names in it are texts, and the elements that bear them stay where
    // they are.
    EXPECT_EQ(data->GetCount(), 3);
    EXPECT_EQ(world->GetObjectModel()->GetCount(), 2);
  }
}

TEST_F(CommandLineTest, ElementAFunctionRanOnIsLookedUpAgain) {
  const auto freeing = dir / "uvolni.zof";
  // CALL runs this file on DATA, which is freed while the function that was called on it is still
  // under way.
  std::ofstream(freeing, std::ios::binary) << "WORLD.ObjectModel.ElementToFree = WORLD.ObjectModel.DATA\n";
  struct Case {
    const char* setup;
    std::string line;
    const char* gone;  // the child of the world or of its model that the line frees
  } cases[] = {
      // An interpreter held by the world whose line frees it.
      {"WORLD.CREATEELEMENT(CommandLine, C)", "WORLD.C.DOIT()", "C"},
      {"WORLD.CREATEELEMENT(CommandLine, C)", "WORLD.C.DOIT().Name", "C"},
      {nullptr, "WORLD.ObjectModel.DATA.CALL(" + freeing.string() + ")", "DATA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    if (c.setup) {
      // Done for each row, since the row before has freed its C. The line stored in C frees C
      // while C is running it.
      Run(c.setup);
      Run("WORLD.C.ByDDE = 'True'");
      Run("WORLD.C.Line = 'WORLD.ElementToFree = WORLD.C'");
    }
    auto r = Run(c.line);
    // C hangs below the world and DATA below the model, so both are searched for either name.
    EXPECT_EQ(world->FindElementByName(c.gone), nullptr);
    EXPECT_EQ(world->GetObjectModel()->FindElementByName(c.gone), nullptr);
  }
  // DATA died in the last row; the pointer is cleared so that nothing can use it by mistake.
  data = nullptr;
}

TEST_F(CommandLineTest, EmptyingAModelWithACycleThroughTheWorld) {
  const int32_t hw = world->Handle();
  Run("WORLD.ObjectModel.CREATEELEMENT(OwnerEntity, X)");
  Run("WORLD.ObjectModel.X.NextElement = WORLD");
  // FREEALL leaves the emptied container current, so Count is asked of the object model itself.
  EXPECT_EQ(One("WORLD.ObjectModel.FREEALL().Count"), "0");
  EXPECT_EQ(ElementByHandle(hw), world);
  Run("WORLD.ObjectModel.CREATEELEMENT(OwnerEntity, X)");
  Run("WORLD.ObjectModel.X.NextElement = WORLD");
  // The interpreter is not held by the main tool here, and the call goes through; with the
  // interpreter among its tools, the same call is refused in
  // ScriptCannotFreeItsInterpreterOrTheCatalogue.
  EXPECT_EQ(One("WORLD.FREEALL().Count"), "0");
  EXPECT_EQ(ElementByHandle(hw), world);
  EXPECT_EQ(World(), world);
  EXPECT_NE(FindElementClass("TEntity"), nullptr);  // the catalogue was only let go
  data = nullptr;
}

TEST_F(CommandLineTest, ElementsThatCannotBeSharedStayWithOneContainer) {
  TFenraClass* record = ElementClasses()->FindClass("TEntity");
  ASSERT_NE(record, nullptr);
  std::vector<int32_t> fields;
  // Numbers, not pointers: the checks below ask whether the fields still live, which a pointer
  // could not tell.
  for (TElement* f : record->Children()) fields.push_back(HandleOf(f));
  ASSERT_FALSE(fields.empty());

  Run("WORLD.ObjectModel.CREATEELEMENT(OwnerEntity, A)");
  // The two children differ in whether a second container may hold them: n must stay with A alone,
  // o may be shared.
  Run("WORLD.ObjectModel.A.CREATEELEMENT(NameElement, n)");
  Run("WORLD.ObjectModel.A.CREATEELEMENT(OwnerElement, o)");
  struct Case {
    const char* adder;
    const char* source;
    const char* kept;  // the names the second container holds
  } cases[] = {
      {"AddAllFrom", "WORLD.ObjectModel.A", "o"},
      {"AddAllFromRev", "WORLD.ObjectModel.A", "o"},
      {"AddAllFrom", "WORLD.ObjectClasses.TEntity", ""},
      {"AddAllFromRev", "WORLD.ObjectClasses.TEntity", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.adder) + " " + c.source);
    Run("WORLD.ObjectModel.CREATEELEMENT(OwnerEntity, B)");
    Run(std::string("WORLD.ObjectModel.B.") + c.adder + " = " + c.source);
    // The names are strung together, so an empty text means that B took nothing from the source.
    std::string names;
    for (const std::string& n : Run("WORLD.ObjectModel.B.ELEMENT.Name")) names += n;
    EXPECT_EQ(names, c.kept);
    // B shares o with A, and freeing B must leave it there: the next row expects to find it in A
    // again.
    Run("WORLD.ObjectModel.B.FREE()");
  }
  // Adding a container to itself has to stop at the children it had at the start. n is not taken a
  // second time.
  Run("WORLD.ObjectModel.A.AddAllFrom = WORLD.ObjectModel.A");  // itself: o once more
  EXPECT_EQ(Run("WORLD.ObjectModel.A.ELEMENT.Name"), (std::vector<std::string>{"n", "o", "o"}));
  Run("WORLD.ObjectModel.A.FREE()");

  // The catalogue's records are never freed by a script.
  struct Refusal {
    const char* line;
    const char* error;  // nullptr: none
  } refusals[] = {
      {"WORLD.ObjectClasses.TEntity.FREE()", "nelze uvolnit"},
      {"WORLD.ObjectClasses.TEntity.Name.FREE()", "nelze uvolnit"},
      {"WORLD.ObjectClasses.TEntity.FREEALL()", "nelze vyprázdnit"},
      {"WORLD.ObjectModel.ElementToFree = WORLD.ObjectClasses.TEntity", nullptr},
      {"WORLD.ObjectModel.AddAllFrom = WORLD.ObjectClasses", nullptr},
      {"WORLD.ObjectModel.FREEALL()", nullptr},
  };
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.line);
    auto r = Run(c.line);
    const std::string last = r.empty() ? std::string() : r.back();
    if (c.error) EXPECT_NE(last.find(c.error), std::string::npos) << last;
    else EXPECT_EQ(last.find("ERROR"), std::string::npos) << last;
    // Both the refused lines and those that merely hold the record elsewhere must leave the same
    // record, with all its fields alive.
    EXPECT_EQ(ElementClasses()->FindClass("TEntity"), record);
    EXPECT_EQ(record->GetCount(), static_cast<int>(fields.size()));
    for (int32_t h : fields) EXPECT_NE(ElementByHandle(h), nullptr);
  }
  EXPECT_NE(FindElementClass("TEntity"), nullptr);
  // The last row emptied the object model, and DATA went with it.
  data = nullptr;
}

TEST_F(CommandLineTest, FreeingAChildThatKeepsNoOwnerList) {
  for (const char* kind : {"NameElement", "NameEntity", "OwnerElement", "OwnerEntity"}) {
    SCOPED_TRACE(kind);
    Run(std::string("WORLD.ObjectModel.CREATEELEMENT(") + kind + ", n)");
    // A second entry for the same element. Freeing it has to take out both, or a stale entry would
    // show up beside DATA.
    Run("WORLD.ObjectModel.NextElement = WORLD.ObjectModel.n");  // listed twice
    Run("WORLD.ObjectModel.n.FREE()");
    EXPECT_EQ(Run("WORLD.ObjectModel.ELEMENT.Name"), (std::vector<std::string>{"DATA"}));
  }
}

TEST_F(CommandLineTest, ChainsBuiltByAScriptLoop) {
  // Two chains, each level a container in the one before, ten thousand
  // levels below their tops, on a stack too small to go a level deeper per
  // level: L is counted, walked and freed by the script, M is left to the
  // end of the world. Each round of the loop adds a hundred levels to both.
  constexpr int kRounds = 100, kPerRound = 100;
  std::string grow[2], down[2];
  for (int c = 0; c < 2; ++c) {
    const std::string name = c == 0 ? "L" : "M";
    grow[c] = c == 0 ? "e" : "f";
    down[c] = grow[c] + " = " + grow[c];
    for (int k = 0; k < kPerRound; ++k) {
      // CREATEELEMENT stays on the container, so the name after it steps down into the new child.
      // A hundred repetitions make one long line that goes a hundred levels deep.
      grow[c] += ".CREATEELEMENT(OwnerEntity, " + name + ")." + name;
      // Makes "e = e.L.L..." with a hundred steps, which moves the variable to the bottom, where
      // the next round goes on.
      down[c] += "." + name;
    }
  }
  // Building, counting and freeing all run in here, so recursion by level in any of them would
  // overrun the stack.
  testing::RunOnSmallStack([&] {
    Script("i : INTEGER\n"
           "e : TOwnerEntity\n"
           "f : TOwnerEntity\n"
           "WORLD.ObjectModel.CREATEELEMENT(OwnerEntity, L)\n"
           "WORLD.ObjectModel.CREATEELEMENT(OwnerEntity, M)\n"
           "e = WORLD.ObjectModel.L\n"
           "f = WORLD.ObjectModel.M\n"
           "WHILE i < " + std::to_string(kRounds) + "\n" +
           grow[0] + "\n" + down[0] + "\n" + grow[1] + "\n" + down[1] + "\n" +
           "  i = {i + 1}\n"
           "END\n");
    const std::string below = std::to_string(kRounds * kPerRound);
    // 100 rounds of 100 levels are 10000 elements below the top, which is not counted itself.
    EXPECT_EQ(One("WORLD.ObjectModel.L.WholeCount"), below);
    EXPECT_EQ(One("WORLD.ObjectModel.M.WholeCount"), below);
    EXPECT_NE(One("WORLD.ObjectModel.L.WholeSize"), "0");
    EXPECT_EQ(One("WORLD.ObjectModel.L.AllSelector(Condition:'ID > 0').Count"), "0");
    Run("WORLD.ObjectModel.L.FREE()");
    EXPECT_EQ(Run("WORLD.ObjectModel.ELEMENT.Name"), (std::vector<std::string>{"DATA", "M"}));
    // Inside the small stack on purpose: chain M is freed here, with the world.
    DropWorld();
  });
  MakeWorld();  // for the fixture to drop
}

TEST_F(CommandLineTest, MissingScriptFile) {
  cl->SetActualDirectory(dir.string());
  cl->SetFileName("neni.zof");
  cl->DoIt();
  // Built from the directory as the interpreter gives it back, so the check does not depend on how
  // dir is spelled.
  const std::string path = cl->GetActualDirectory() + "neni.zof";
  EXPECT_EQ(cl->Results(), (std::vector<std::string>{"ERROR 1: Skriptový soubor " + path + " nenalezen !"}));
}

TEST_F(CommandLineTest, ErrorsShowWithoutByDDE) {
  cl->ByDDE = false;
  Run("WORLD.Nic.Count");
  // One error must give one box, not one for each part of the path after the unknown name.
  ASSERT_EQ(services.ui.shown.size(), 1u);
  EXPECT_NE(services.ui.shown[0].text.find("Nemohu nalézt element Nic"), std::string::npos);
}

TEST_F(CommandLineTest, StepModeRunsOneLinePerMessage) {
  cl->SmartMode = true;
  cl->SetNextLine("n : INTEGER");
  cl->SetNextLine("");
  cl->SetNextLine("n = '5'");
  // Only starts the run in this mode; the lines are run by the messages pumped below. The empty
  // second line takes no message of its own.
  cl->DoIt();
  EXPECT_TRUE(cl->GetBusy());
  services.pump.ProcessMessages();  // line 1
  services.pump.ProcessMessages();  // line 3
  EXPECT_TRUE(main->codes.empty());
  services.pump.ProcessMessages();  // past the end: work done
  // Delivers the message that the step before posted to the main tool, which had received none
  // until then.
  services.pump.ProcessMessages();
  EXPECT_FALSE(cl->GetBusy());
  EXPECT_EQ(main->codes, (std::vector<int32_t>{CodeOf(MessageCode::WorkDone)}));
  // Back to running a line at once, as One needs its result when DoIt returns. The variable has
  // outlived the stepped run.
  cl->SmartMode = false;
  EXPECT_EQ(One("n"), "5");
}

}  // namespace
}  // namespace sulka
