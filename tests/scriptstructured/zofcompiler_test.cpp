/*
 * Feeds small and very large programs to the structured script compiler and checks the number,
 * text and place of the fault it reports. CompileFailure turns the compiler's exception into a
 * plain record, with code 0 when the program compiled. Most tests are tables of programs run
 * through it; those with deep nesting run on a stack of limited size, so that the compiler's own
 * depth limit has to act before the stack is used up. The last test looks at the factory that
 * builds the tree nodes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "script/structured/zofcompiler.h"
#include "script/structured/zoferrors.h"
#include "support/platform/headlessservices.h"
#include "zoflines.h"
#include "support/platform/smallstack.h"

namespace sulka {
namespace {

// The defaults mean success: code 0 and no place. Lines count from 0, positions from 1.
struct Failure {
  int code = 0;
  std::string message;
  int line = -1;
  int pos = -1;
};

// Only TCompilerError is turned into a result. Any other exception leaves the function and fails
// the test, so a fault of the wrong kind cannot pass for a compile error.
Failure CompileFailure(const std::vector<std::string>& lines) {
  try {
    CompileZofProgram(lines);
  } catch (const TCompilerError& e) {
    return {e.Code, e.what(), e.ErrLine, e.ErrPos};
  }
  return {};
}

class ZofCompiler : public ::testing::Test {
 protected:
  ScopedHeadlessServices services;
};

// Each program is one line; the fault's position is that of the marker
// text (its n-th occurrence), or just behind it when after is set. A fault
// "after" stands behind the last token read, which may be the one that
// ended an expression.
TEST_F(ZofCompiler, FaultsGiveNumberTextAndPlace) {
  // marker, occurrence and after together give the expected position, which saves counting columns
  // by hand. Code 0 marks a program that must compile.
  struct Case {
    std::string text;
    int code;
    std::string message;
    std::string marker;
    bool after = false;
    int occurrence = 1;
  };
  // I, S, B and F are assigned without a declaration in many rows, so a row shows only its own
  // fault. Some rows come in pairs: x.Name compiles while x is still undeclared, but gives 9 once
  // x is an INTEGER. "END ." fails like a missing full stop, as the stop must directly follow END.
  const std::vector<Case> cases = {
      {"BEGIN END.", 1, "Očekávám PROGRAM", "BEGIN", true},
      {"PROGRAM 1; BEGIN END.", 1, "Očekávám jméno programu", "1", true},
      {"PROGRAM p BEGIN END.", 1, "Očekávám ;", "BEGIN"},
      {"PROGRAM p; END.", 1, "Očekávám BEGIN", "END"},
      {"PROGRAM p; BEGIN END", 1, "Očekávám .", "END", true},
      {"PROGRAM p; BEGIN END .", 1, "Očekávám .", "END", true},
      {"PROGRAM p; BEGIN END. x", 1, "Očekávám konec souboru", "x"},
      {"PROGRAM p; BEGIN I := 1 END.", 1, "Očekávám ;", "END"},
      {"PROGRAM p; BEGIN IF 1 < 2 THEN I := 1; ELSE I := 2; END.", 3, "Chyba v syntaxi", "ELSE"},
      {"PROGRAM p; BEGIN x, y : INTEGER := 5; END.", 1, "Očekávám ;", ":="},
      {"PROGRAM p; BEGIN x : INTEGER; x : FLOAT; END.", 11, "Proměnná již existuje", "x", false, 2},
      {"PROGRAM p; BEGIN x, x : INTEGER; END.", 11, "Proměnná již existuje", "x"},
      {"PROGRAM p; BEGIN x : TNeexistujici; END.", 10, "Neznámý typ", "TNeexistujici"},
      {"PROGRAM p; BEGIN x : 5; END.", 3, "Chyba v syntaxi", "5"},
      {"PROGRAM p; BEGIN x, 5 : INTEGER; END.", 1, "Očekávám název proměnné", "5"},
      {"PROGRAM p; FUNCTION f(result : INTEGER) : INTEGER; BEGIN END; BEGIN END.", 21,
       "Identifikátor byl již použit", "result"},
      {"PROGRAM p; PROCEDURE q; BEGIN END; PROCEDURE q; BEGIN END; BEGIN END.", 21,
       "Identifikátor byl již použit", "q", true, 2},
      {"PROGRAM p; PROCEDURE q(a INTEGER); BEGIN END; BEGIN END.", 1, "Očekávám :", "INTEGER"},
      {"PROGRAM p; PROCEDURE q(a : 5); BEGIN END; BEGIN END.", 1, "Očekávám identifikátor typu", "5"},
      {"PROGRAM p; FUNCTION f; BEGIN END; BEGIN END.", 1, "Očekávám :", ";", false, 2},
      {"PROGRAM p; PROCEDURE 5; BEGIN END; BEGIN END.", 1, "Očekávám jmeno procedury", "5"},
      {"PROGRAM p; BEGIN x : INTEGER; x := 2.5; END.", 8, "Typová neshoda", ":=", true},
      {"PROGRAM p; BEGIN c : CHAR; c := \"a\"; END.", 8, "Typová neshoda", ":=", true, 1},
      {"PROGRAM p; BEGIN S := 'a' + 1; END.", 8, "Typová neshoda", "1;", true},
      {"PROGRAM p; BEGIN B := 1 < 2 < 3; END.", 1, "Očekávám ;", "<", false, 2},
      {"PROGRAM p; BEGIN B := TRUE = FALSE; END.", 8, "Typová neshoda", "FALSE;", true},
      {"PROGRAM p; BEGIN I := (1 + 2; END.", 1, "Očekávám )", ";", true, 2},
      {"PROGRAM p; BEGIN I := 2147483648; END.", 8, "Typová neshoda", "2147483648"},
      {"PROGRAM p; BEGIN F := 1e400; END.", 8, "Typová neshoda", "1e400"},
      {"PROGRAM p; BEGIN f : FLOAT; FOR f := 1 TO 2 DO ; END.", 6, "Není ordinální typ", "f", false, 2},
      {"PROGRAM p; BEGIN FOR z := 1 TO 2 DO ; END.", 1, "Očekávám proměnnou", "z"},
      {"PROGRAM p; BEGIN i : INTEGER; FOR i := 'a' TO 2 DO ; END.", 8, "Typová neshoda", "TO"},
      {"PROGRAM p; BEGIN i : INTEGER; FOR i := 1 UPTO 2 DO ; END.", 1, "Očekávám TO(DOWNTO)", "UPTO"},
      {"PROGRAM p; PROCEDURE q(VAR i : INTEGER); BEGIN FOR i := 1 TO 2 DO ; END; BEGIN END.", 4,
       "Není povoleno použití proměnné volané odkazem", "i", false, 2},
      {"PROGRAM p; BEGIN IF 1 THEN ; END.", 1, "Očekávám logický výraz", "THEN"},
      {"PROGRAM p; BEGIN IF TRUE S := 1; END.", 1, "Očekávám THEN", "S"},
      {"PROGRAM p; BEGIN IF TRUE THEN S := 1 S := 2; END.", 1, "Očekávám ELSE", "S", false, 2},
      {"PROGRAM p; BEGIN WHILE TRUE S := 1; END.", 1, "Očekávám DO", "S"},
      {"PROGRAM p; BEGIN CASE NIL OF END; END.", 7, "Nepovolený typ", "OF"},
      {"PROGRAM p; BEGIN CASE 1 OF x: I := 1 END; END.", 1, "Očekávám konstantu", "x"},
      {"PROGRAM p; BEGIN CASE 1 1: I := 1 END; END.", 1, "Očekávám OF", "1", false, 2},
      {"PROGRAM p; BEGIN REPEAT I := 1 UNTIL TRUE; END.", 1, "Očekávám ;", "UNTIL"},
      {"PROGRAM p; BEGIN I := 'open; END.", 16, "Neuzavřený řetězec", "'"},
      {"PROGRAM p; BEGIN", 17, "Neočekávaný konec souboru", ""},
      {"PROGRAM p; BEGIN x := 1 + ; END.", 3, "Chyba v syntaxi", ";", false, 2},
      {"PROGRAM p; BEGIN 5; END.", 3, "Chyba v syntaxi", "5"},
      {"PROGRAM p; BEGIN S + 1 := 2; END.", 1, "Očekávám :=", "+"},
      {"PROGRAM p; BEGIN S * 1 := 2; END.", 3, "Chyba v syntaxi", "S"},
      {"PROGRAM p; BEGIN I 1; END.", 1, "Očekávám :=", "1"},
      {"PROGRAM p; BEGIN I := .  Name; END.", 1, "Očekávám název property", ".", true},
      {"PROGRAM p; BEGIN I := 1 .Name; END.", 1, "Očekávám ;", "."},
      {"PROGRAM p; BEGIN I := (1).Name; END.", 1, "Očekávám ;", "."},
      {"PROGRAM p; BEGIN I := x.Name; x : INTEGER; END.", 0, "", ""},
      {"PROGRAM p; BEGIN x : INTEGER; I := x.Name; END.", 9, "Nedává ukazatel na prvek", "."},
      {"PROGRAM p; PROCEDURE q; BEGIN END; BEGIN I := q(); END.", 8, "Typová neshoda", ":=", true},
      {"PROGRAM p; PROCEDURE q(VAR a : INTEGER); BEGIN END; BEGIN q(1); END.", 1, "Očekávám proměnnou", "1"},
      {"PROGRAM p; PROCEDURE q(a, b : INTEGER); BEGIN END; BEGIN q(1); END.", 1, "Očekávám ,", "1)", true},
      {"PROGRAM p; PROCEDURE q(VAR a : INTEGER); BEGIN END; BEGIN x : INTEGER; q(x + 1); END.", 1,
       "Očekávám )", "+", true},
      {"PROGRAM p; PROCEDURE q(VAR a : INTEGER); BEGIN END; BEGIN x : STRING; q(x); END.", 8, "Typová neshoda",
       "x", true, 2},
      {"PROGRAM p; PROCEDURE q(a : STRING); BEGIN END; BEGIN q(1); END.", 8, "Typová neshoda", "1)", true},
      {"PROGRAM p; PROCEDURE q; PROCEDURE inner; BEGIN END; BEGIN END; BEGIN inner(); END.", 13,
       "Neznámý nástroj", "inner", false, 2},
  };
  for (const Case& c : cases) {
    const Failure f = CompileFailure(ZofLines(c.text));
    EXPECT_EQ(f.code, c.code) << c.text << "\n" << f.message;
    // A program that compiled has no message or place to compare.
    if (c.code == 0) continue;
    EXPECT_EQ(f.message, c.message) << c.text;
    if (c.marker.empty()) {
      EXPECT_EQ(f.line, 1) << c.text;
      continue;
    }
    size_t at = std::string::npos;
    // Each search starts one character behind the last hit. For the second "x" in "PROGRAM p;
    // BEGIN x : INTEGER; x : FLOAT; END." the hits are 17 and 30, so the expected position is 31.
    for (int i = 0; i < c.occurrence; ++i) at = c.text.find(c.marker, at == std::string::npos ? 0 : at + 1);
    // Stops at a mistyped marker, which would otherwise give a meaningless position.
    ASSERT_NE(at, std::string::npos) << c.text;
    // Positions count characters; these texts are ASCII before the marker.
    const int want = static_cast<int>(at) + 1 + (c.after ? static_cast<int>(c.marker.size()) : 0);
    EXPECT_EQ(f.line, 0) << c.text;
    EXPECT_EQ(f.pos, want) << c.text;
  }
}

TEST_F(ZofCompiler, PlacesCountLinesAndCharacters) {
  // The fault is on the third line, index 2. Its semicolon is character 23, so the place behind it
  // is 24; counted in UTF-8 bytes it would be 28, as four of the letters take two bytes each.
  const Failure f = CompileFailure({"PROGRAM p;", "BEGIN", "  S := 'žluťoučký' + 1;", "END."});
  EXPECT_EQ(f.code, 8);
  EXPECT_EQ(f.line, 2);
  // After the last token read: the one that ended the expression.
  EXPECT_EQ(f.pos, 24);
}

TEST_F(ZofCompiler, ScopesHoldFiftyNames) {
  std::string decl;
  // 47 names of the program's own still fit; one more, "extra", gives fault 12.
  for (int i = 0; i < 47; ++i) decl += "v" + std::to_string(i) + " : INTEGER; ";
  EXPECT_EQ(CompileFailure({"PROGRAM p; BEGIN " + decl + "END."}).code, 0);
  const Failure f = CompileFailure({"PROGRAM p; BEGIN " + decl + "extra : INTEGER; END."});
  EXPECT_EQ(f.code, 12);
  // Names are cut to thirty characters.
  const std::string longName(31, 'a');
  // The first name is 31 times "a", the second 30 times "a" and a "b". Cut to thirty they are
  // equal, so the second declaration counts as a repeat.
  const Failure same = CompileFailure({"PROGRAM p; BEGIN " + longName + " : INTEGER; " + longName.substr(0, 30) +
                                       "b : INTEGER; END."});
  EXPECT_EQ(same.code, 11);
}

// Oversized or broken input has to end in an ordinary compile error, not in a crash or another
// exception.
TEST_F(ZofCompiler, BadInputEndsInACompileError) {
  struct Case {
    std::string what;
    std::vector<std::string> lines;
    int code;
  };
  std::string params;
  // The separator goes before each parameter except the first, giving "a0 : INTEGER; a1 : INTEGER"
  // and so on.
  for (int i = 0; i < 10'000; ++i) params += (i ? "; a" : "a") + std::to_string(i) + " : INTEGER";
  std::string begins;
  for (int i = 0; i < 100'000; ++i) begins += "BEGIN ";
  std::string parens = "PROGRAM p; BEGIN I := ";
  parens += std::string(100'000, '(');
  std::string nots = "PROGRAM p; BEGIN B := ";
  for (int i = 0; i < 100'000; ++i) nots += "NOT ";
  std::string path = "PROGRAM p; BEGIN I := ";
  for (int i = 0; i < 100'000; ++i) path += "\\a";
  path += ".I; END.";
  std::string args;
  for (int i = 0; i < 10'000; ++i) args += i ? ", 1" : "1";
  std::string declarations = "PROGRAM p; ";
  // No heading is followed by a body, so each procedure is nested in the one before it.
  for (int i = 0; i < 100'000; ++i) declarations += "PROCEDURE p" + std::to_string(i) + "; ";
  // Ten MiB of text in a string that is not closed. The table uses it twice: open it gives 16,
  // closed it compiles, so length alone is no fault.
  const std::string bigLine = "PROGRAM p; BEGIN S := '" + std::string(10u << 20, 'x');
  // Code 22 is the nesting limit, whichever construct reaches it. Too many arguments depend on the
  // callee: an unknown tool gives 13, while a procedure with one parameter gives 1, a missing
  // token. The NUL row passes its length, 23, because a plain literal would end at the NUL.
  const std::vector<Case> cases = {
      {"10,000 parameters", {"PROGRAM p; PROCEDURE q(" + params + "); BEGIN END; BEGIN END."}, 18},
      {"100,000 BEGIN", {"PROGRAM p; BEGIN " + begins}, 22},
      {"100,000 (", {parens}, 22},
      {"100,000 NOT", {nots}, 22},
      {"a path of 100,000 steps", {path}, 22},
      {"100,000 nested PROCEDURE", {declarations}, 22},
      {"a tool call with 10,000 arguments", {"PROGRAM p; BEGIN Nic(" + args + "); END."}, 13},
      {"a procedure call with 10,000 arguments",
       {"PROGRAM p; PROCEDURE q(a : INTEGER); BEGIN END; BEGIN q(" + args + "); END."}, 1},
      {"400 digits", {"PROGRAM p; BEGIN I := " + std::string(400, '7') + "; END."}, 8},
      {"NUL", {std::string("PROGRAM p; BEGIN \0 END.", 23)}, 3},
      {"control", {"PROGRAM p; BEGIN \x1b END."}, 3},
      {"unclosed comment", {"PROGRAM p; BEGIN (* END."}, 17},
      {"10 MB on one line", {bigLine}, 16},
      {"10 MB closed", {bigLine + "'; END."}, 0},
  };
  for (const Case& c : cases) {
    Failure f;
    // The limited stack makes the test strict: the depth check must trigger before the recursion
    // has used up 8 MiB.
    testing::RunOnSmallStack([&] { f = CompileFailure(c.lines); }, 8u << 20);
    EXPECT_EQ(f.code, c.code) << c.what << ": " << f.message;
  }
}

TEST_F(ZofCompiler, NestingUpToTheLimitCompiles) {
  // The counterpart to the 100,000 brackets above: 990 levels are accepted on the same stack size,
  // so the limit must not be set so low that it refuses these.
  std::string text = "PROGRAM p; BEGIN I := " + std::string(990, '(') + "1" + std::string(990, ')') + "; END.";
  testing::RunOnSmallStack([&] { EXPECT_EQ(CompileFailure({text}).code, 0); }, 8u << 20);
  // Declarations count as statements do: 1000 nest, the 1001st does not.
  auto headings = [](int n) {
    // Only the headings are built here; the caller adds the bodies, because n open headings nest n
    // deep.
    std::string t = "PROGRAM p; ";
    for (int i = 0; i < n; ++i) t += "PROCEDURE p" + std::to_string(i) + "; ";
    return t;
  };
  std::string declarations = headings(1000);
  // The bodies close the procedures from the innermost outwards. After the last one only p0 is
  // visible to the program, so that is the one it calls.
  for (int i = 0; i < 1000; ++i) declarations += "BEGIN END; ";
  declarations += "BEGIN p0(); END.";
  testing::RunOnSmallStack([&] { EXPECT_EQ(CompileFailure({declarations}).code, 0); }, 8u << 20);
  Failure deeper;
  // No bodies are needed: the fault must come at the 1001st heading, before the end of the text is
  // reached, which would give 17 instead.
  testing::RunOnSmallStack([&] { deeper = CompileFailure({headings(1001)}); }, 8u << 20);
  EXPECT_EQ(deeper.code, 22);
  EXPECT_EQ(deeper.message, "Příliš hluboké vnoření");
}

TEST_F(ZofCompiler, NestedProceduresAreKnownOnlyInside) {
  // inner is called from the body of outer, where it is visible. The same call from the program's
  // own body is among the faults above and gives 13.
  EXPECT_EQ(CompileFailure({"PROGRAM p;", "PROCEDURE outer;", "  PROCEDURE inner;", "  BEGIN", "  END;", "BEGIN",
                            "  inner();", "END;", "BEGIN", "  outer();", "END."})
                .code,
            0);
}

TEST_F(ZofCompiler, TheTreeComesFromTheInstalledFactory) {
  // Counts assignments and leaves the building to the base class, so the tree is the usual one.
  // The counter is mutable because NewAssign is const.
  struct Counting : ZofNodeFactory {
    mutable int assigns = 0;
    TAssignLine* NewAssign() const override {
      ++assigns;
      return ZofNodeFactory::NewAssign();
    }
  } counting;
  SetDebugZofNodes(&counting);
  // Only a compile with true as second argument uses the installed factory. The first program adds
  // 2 and the second, compiled with false, adds nothing, so the count is 2 and not 3.
  CompileZofProgram({"PROGRAM p; BEGIN I := 1; I := 2; END."}, true);
  CompileZofProgram({"PROGRAM p; BEGIN I := 1; END."}, false);
  // The factory is a local object and its address was handed over, so it is taken out before the
  // test ends; later compiles would otherwise use a dead object.
  SetDebugZofNodes(nullptr);
  EXPECT_EQ(counting.assigns, 2);
}

}  // namespace
}  // namespace sulka
