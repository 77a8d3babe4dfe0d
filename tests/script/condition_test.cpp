// The condition and expression language: compiled texts evaluated on a
// small element tree, the shapes the compiler builds, its errors, and the
// value protocol of the operator tree.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/base/exceptions.h"
#include "core/base/numtext.h"
#include "core/walk/operator.h"
#include "core/elements/valueelements.h"
#include "core/tools/world.h"
#include "platform/ui.h"
#include "script/condcompiler.h"
#include "script/operators.h"
#include "support/platform/headlessservices.h"
#include "support/platform/smallstack.h"

namespace sulka::scripttest {

// An element with a published property of each kind the language reads.
class TCondItem : public TOwnerEntity {
  SULKA_CLASS(TCondItem, TOwnerEntity)
 public:
  TCondItem() = default;
  int32_t Number = 0;
  // Published as an unsigned byte, so the language reads it as a Byte, whereas Number gives an
  // Integer.
  uint8_t Small = 0;
  bool Flag = false;
  uint8_t Colour = 0;
  double Value = 0;
  std::string Text;
  char Letter = 'A';
  int64_t Big = 0;
  // A plain pointer to any element, null by default. The nil cases on a depend on it staying unset
  // there.
  TElement* Link = nullptr;
  TCondItem* Partner = nullptr;
};

const EnumType& ColourType() {
  // Built on first use and kept for the whole run, so the reference handed to the class definition
  // below is ready whenever that runs and stays valid.
  static const EnumType t{"TColour", {"clRed", "clGreen"}};
  return t;
}

// The names given here are the ones expressions look up, in any case. Colour and Big are published
// too, yet reading them gives no value, which the table of values checks.
SULKA_DEFINE_CLASS(TCondItem, "T_Tests") {
  b.Integer<&TCondItem::Number, &TCondItem::Number>("Number");
  b.Integer<&TCondItem::Small, &TCondItem::Small>("Small", OrdType::UByte);
  b.Boolean<&TCondItem::Flag, &TCondItem::Flag>("Flag");
  b.Enum<&TCondItem::Colour, &TCondItem::Colour>("Colour", ColourType());
  b.Float<&TCondItem::Value, &TCondItem::Value>("Value");
  b.String<&TCondItem::Text, &TCondItem::Text>("Text");
  b.Char<&TCondItem::Letter, &TCondItem::Letter>("Letter");
  b.Int64<&TCondItem::Big, &TCondItem::Big>("Big");
  b.Object<TElement, &TCondItem::Link, &TCondItem::Link>("Link");
  b.Object<TCondItem, &TCondItem::Partner, &TCondItem::Partner>("Partner");
}

namespace {

// "Type value", or "none" for no value.
std::string Describe(const TElement* v) {
  // The type is part of the text, so a case fails when the number is right but its type is not:
  // Byte 5 and Integer 5 are different results.
  if (!v) return "none";
  const auto* t = v->As<TTypeElement>();
  if (!t) return "Element " + v->GetName();
  switch (t->GetTyp()) {
    case TType::_Boolean: return t->GetAsBoolean() ? "Boolean true" : "Boolean false";
    case TType::_Char: return "Char " + t->GetAsString();
    case TType::_Byte: return "Byte " + IntToStr(t->GetAsByte());
    case TType::_Float: return fmt::format("Float {}", t->GetAsFloat());
    case TType::_String: return "String " + t->GetAsString();
    case TType::_Integer: return "Integer " + IntToStr(t->GetAsInteger());
    case TType::_Pointer: return "Pointer " + (t->GetAsPointer() ? t->GetAsPointer()->GetName() : std::string("nil"));
    default: return "Other";
  }
}

// The tree as Node(operand,operand); constants as literals, variables as
// $name, property reads as their path.
std::string Shape(TOperator* n) {
  // Stands for a missing first operand, so that an incomplete tree can be printed as well.
  if (!n) return "-";
  if (auto* c = n->As<TConstOperator>()) {
    TElement* k = c->GetConstant();
    // A constant with a stored name is taken for a variable and one without for a literal. This is
    // how $Limit and 3 are told apart although both sit in a constant node.
    if (k->IsNameStored()) return "$" + k->GetName();
    const auto* t = k->As<TTypeElement>();
    switch (t->GetTyp()) {
      case TType::_Integer: return IntToStr(t->GetAsInteger());
      case TType::_Float: return fmt::format("{}f", t->GetAsFloat());
      case TType::_String: return "'" + t->GetAsString() + "'";
      case TType::_Pointer: return "NIL";
      default: return "?";
    }
  }
  if (auto* r = n->As<TReadPropOperator>()) return r->GetPropPath();
  // Cuts the leading T and the trailing Operator from the class name, so TSubstrOperator becomes
  // Substr. The length is taken off without a look at the ending, so the class names must keep
  // this form.
  std::string name = n->ClassName().substr(1);
  name = name.substr(0, name.size() - std::string_view("Operator").size());
  // The mode tells the three text tests apart, as they share one class: 0 for CONTAINSTEXT, 1 for
  // STARTSTEXT, 2 for ENDSTEXT.
  if (auto* s = n->As<TSubstrOperator>()) name += IntToStr(s->Mode);
  std::string args = Shape(n->GetOperand());
  if (n->GetOperand2()) args += "," + Shape(n->GetOperand2());
  return name + "(" + args + ")";
}

// Compiles an expression; the caller frees the tree.
TOperator* CompileExpression(std::string_view text, TEntity* vars = nullptr) {
  auto* creator = new TExpressionCreator();
  creator->Command = text;
  creator->SetVars(vars);
  try {
    creator->DoIt();
  } catch (...) {
    creator->Free();
    throw;
  }
  // The output has to be fetched before the creator is freed. The tree lives on without it.
  auto* tree = static_cast<TOperator*>(creator->GetOutput());
  creator->Free();
  return tree;
}

std::string Evaluate(std::string_view text, TElement* subject, TEntity* vars = nullptr) {
  TOperator* tree = CompileExpression(text, vars);
  // Variable 0 is the element the expression is asked about and must be set before the tree is
  // run.
  tree->SetVariable(0, subject);
  tree->DoIt();
  // The description is a copy, made before the value is released and the tree freed.
  std::string result = Describe(tree->GetOutput());
  tree->ReleaseValue();
  tree->Free();
  return result;
}

struct SyntaxError {
  std::string message;
  // Stays at -1 with an empty message when the text compiles, so a case that expects an error but
  // gets none fails on both fields.
  int position = -1;
};

SyntaxError CompileError(std::string_view text) {
  auto* creator = new TExpressionCreator();
  SyntaxError error;
  try {
    // Compiles directly and not through DoIt, so only the error itself is of interest. Other
    // exceptions are not caught here and fail the test.
    creator->Compile(text);
  } catch (const SyntaxExcept& e) {
    error = {e.Message(), e.Position};
  }
  creator->Free();
  return error;
}

class ConditionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tree is root with the children a, b and bag. The items are given distinct values so that
    // one expression yields different results depending on its subject; Flag, for example, is true
    // on a and false on b and root.
    root = Item("root");
    a = Item("a");
    b = Item("b");
    bag = new TStringListElement();
    bag->SetName("bag");
    root->SetNextElement(a);
    root->SetNextElement(b);
    root->SetNextElement(bag);
    a->Number = 5;
    a->Small = 200;
    a->Flag = true;
    a->Colour = 1;
    a->Value = 2.5;
    a->Text = "abc";
    a->Letter = static_cast<char>(0xC8);  // Č in code page 1250
    a->Big = 7;
    // Partner and Link run across the tree, a to b and b back to root, which gives the dotted
    // paths something to follow beside the children.
    a->Partner = b;
    b->Number = -7;
    b->Value = 0.1;
    b->Text = "Šíp";
    b->Link = root;
    bag->AddValue("A", "12,5");
    bag->AddValue("B", "12");
    bag->AddValue("C", "12a");
    bag->AddValue("D", "");
    // The attribute holds the handle of a as text. REF.NUMBER on bag therefore leads through that
    // handle to a and gives 5.
    bag->AddValue("REF", IntToStr(HandleOf(a)));
    // Gives bag a NUMBER that is an attribute and not a published property, so the same expression
    // has to be answered in two ways.
    bag->AddValue("NUMBER", "3");
  }
  // Frees the whole tree. Expressions and values made in a test are that test's own to release.
  void TearDown() override { root->Free(); }

  static TCondItem* Item(std::string_view name) {
    auto* e = new TCondItem();
    e->SetName(name);
    return e;
  }
  TElement* ByName(std::string_view name) {
    if (name == "root") return root;
    return root->FindElementByName(name);
  }

  TCondItem* root = nullptr;
  TCondItem* a = nullptr;
  TCondItem* b = nullptr;
  TStringListElement* bag = nullptr;
};

// The subject is named as a text because the table is built before ByName turns it into an
// element; expected is in the form Describe gives.
struct ValueCase {
  const char* text;
  const char* subject;
  const char* expected;
};

// Where an operation has no sensible result, as in 1 / 0, LN(0) or '5' + 1, the outcome is no
// value and not an exception. No value then passes upwards, except where AND or OR can decide from
// the left side alone or TOSTRING turns it into a text.
TEST_F(ConditionTest, ExpressionValues) {
  // Some results need care. ROUND goes to the even neighbour at a half: 2.5 gives 2, 3.5 gives 4.
  // DIV cuts towards zero, so -7 DIV 3 is -2 and MOD leaves -1. TOBYTE(300) keeps 300 - 256 = 44.
  // A sum beyond the integer range wraps, while a product becomes a Float. Numbers 1e-14 apart
  // compare as equal, 1e-10 apart do not. Letters order by their code page 1250 bytes, which puts
  // Š before Á.
  const ValueCase cases[] = {
      // literals
      {"7", "a", "Integer 7"},
      {"2.50", "a", "Float 2.5"},
      {"2.0", "a", "Integer 2"},
      {"'abc'", "a", "String abc"},
      {"'abc", "a", "String abc"},
      {"-3", "a", "Integer -3"},
      {"- 3", "a", "Integer -3"},
      {"3000000000", "a", "Float 3000000000"},
      {"NIL", "a", "Pointer nil"},
      // published properties by kind, names in any case
      {"NUMBER", "a", "Integer 5"},
      {"number", "a", "Integer 5"},
      {"SMALL", "a", "Byte 200"},
      {"FLAG", "a", "Boolean true"},
      {"COLOUR", "a", "none"},
      {"VALUE", "a", "Float 2.5"},
      {"TEXT", "b", "String Šíp"},
      {"LETTER", "a", "String Č"},
      {"BIG", "a", "none"},
      {"PARTNER", "a", "Pointer b"},
      {"LINK", "a", "Pointer nil"},
      {"NAME", "a", "String a"},
      {"MISSING", "a", "none"},
      // dotted paths: object properties, children, attribute references
      {"PARTNER.NUMBER", "a", "Integer -7"},
      {"PARTNER.PARTNER.NUMBER", "a", "none"},
      {"LINK.NAME", "b", "String root"},
      {"B.NUMBER", "root", "Integer -7"},
      {"REF.NUMBER", "bag", "Integer 5"},
      {"NUMBER.NAME", "a", "none"},
      // attribute texts
      {"A", "bag", "Float 12.5"},
      {"B", "bag", "Integer 12"},
      {"C", "bag", "String 12a"},
      {"D", "bag", "none"},
      // functions
      {"ABS(-3)", "a", "Integer 3"},
      {"ABS(SMALL)", "a", "Byte 200"},
      {"ABS(-2.5)", "a", "Float 2.5"},
      {"ABS('x')", "a", "none"},
      {"ROUND(2.5)", "a", "Integer 2"},
      {"ROUND(3.5)", "a", "Integer 4"},
      {"ROUND(SMALL)", "a", "Byte 200"},
      {"ROUND(3000000000)", "a", "none"},
      {"TRUNC(-2.7)", "a", "Integer -2"},
      {"COS(0)", "a", "Float 1"},
      {"SIN(0)", "a", "Float 0"},
      {"ARCTAN(1) * 4", "a", "Float 3.141592653589793"},
      {"EXP(0)", "a", "Float 1"},
      {"FRAC(-2.75)", "a", "Float -0.75"},
      {"LN(1)", "a", "Float 0"},
      {"LN(0)", "a", "none"},
      {"SQR(3)", "a", "Float 9"},
      {"SQRT(16)", "a", "Float 4"},
      {"SQRT(-1)", "a", "none"},
      {"ODD(NUMBER)", "a", "Boolean true"},
      {"ODD(NUMBER)", "b", "Boolean true"},
      {"ODD(2.0)", "a", "Boolean false"},
      {"ODD(2.5)", "a", "none"},
      {"-NUMBER", "a", "Integer -5"},
      {"-VALUE", "a", "Float -2.5"},
      {"-TEXT", "a", "none"},
      {"NOT FLAG", "a", "Boolean false"},
      {"NOT NUMBER", "a", "none"},
      {"TOBOOLEAN(1)", "a", "Boolean true"},
      {"TOBOOLEAN('x')", "a", "none"},
      {"TOCHAR(SMALL)", "a", "Char Č"},
      {"TOCHAR(65)", "a", "none"},
      {"TOBYTE(300)", "a", "Byte 44"},
      {"TOBYTE(FLAG)", "a", "Byte 1"},
      {"TOFLOAT(NUMBER)", "a", "Float 5"},
      {"TOSTRING(FLAG)", "a", "String true"},
      {"TOSTRING(MISSING)", "a", "String "},
      {"TOSTRING(PARTNER)", "a", "String "},
      {"TOSTRING(2.5)", "a", "String  2.50000000000000E+0000"},
      {"TOINTEGER('12')", "a", "Integer 12"},
      {"TOINTEGER(2.7)", "a", "Integer 2"},
      {"TOINTEGER(FLAG)", "a", "none"},
      // arithmetic and type mixes
      {"1 + 2", "a", "Integer 3"},
      {"1 + 2.5", "a", "Float 3.5"},
      {"SMALL + NUMBER", "a", "Integer 205"},
      {"'abc' + 'd'", "a", "String abcd"},
      {"TOCHAR(SMALL) + 'x'", "a", "String Čx"},
      {"'5' + 1", "a", "none"},
      {"2147483647 + 1", "a", "Integer -2147483648"},
      {"1 - 2 - 3", "a", "Integer -4"},
      {"10 - 0.5", "a", "Float 9.5"},
      {"100000 * 100000", "a", "Float 10000000000"},
      {"1000 * 1000", "a", "Integer 1000000"},
      {"2 * 1.5", "a", "Float 3"},
      {"8 / 4 / 2", "a", "Float 1"},
      {"1 / 0", "a", "none"},
      {"-7 MOD 3", "a", "Integer -1"},
      {"-7 DIV 3", "a", "Integer -2"},
      {"7 mod 0", "a", "none"},
      {"7 MOD 2 + 1", "a", "Integer 1"},
      {"7.5 DIV 2", "a", "none"},
      // IS and text tests
      {"PARTNER IS 'TEntity'", "a", "Boolean true"},
      {"PARTNER IS 'TWorld'", "a", "Boolean false"},
      {"LINK IS 'TCondItem'", "a", "none"},
      {"NUMBER IS 'TCondItem'", "a", "none"},
      {"TEXT CONTAINSTEXT 'B'", "a", "Boolean true"},
      {"TEXT STARTSTEXT 'AB'", "a", "Boolean true"},
      {"TEXT ENDSTEXT 'BC'", "a", "Boolean true"},
      {"'ab' ENDSTEXT 'abc'", "a", "Boolean false"},
      {"TEXT CONTAINSTEXT 'ŠÍ'", "b", "Boolean true"},
      {"NUMBER CONTAINSTEXT '5'", "a", "none"},
      // AND and OR read their right side only when needed
      {"FLAG AND NUMBER = 5", "a", "Boolean true"},
      {"FLAG AND NUMBER = 5", "b", "Boolean false"},
      {"NOT FLAG AND MISSING", "a", "Boolean false"},
      {"FLAG AND NUMBER", "a", "none"},
      {"FLAG OR MISSING", "a", "Boolean true"},
      {"FLAG OR MISSING", "b", "none"},
      {"NUMBER OR FLAG", "a", "none"},
      // comparisons
      {"NUMBER = 5", "a", "Boolean true"},
      {"VALUE > 2", "a", "Boolean true"},
      {"VALUE >= 2.5", "a", "Boolean true"},
      {"VALUE <= 2", "a", "Boolean false"},
      {"NUMBER < 0", "b", "Boolean true"},
      {"SMALL = 200", "a", "Boolean true"},
      {"0.1 + 0.2 = 0.3", "a", "Boolean true"},
      {"1.00000000000001 = 1", "a", "Boolean true"},
      {"1.00000000000001 <> 1", "a", "Boolean false"},
      {"1.0000000001 <> 1", "a", "Boolean true"},
      {"'abc' < 'abd'", "a", "Boolean true"},
      {"'a' < 'B'", "a", "Boolean false"},
      {"'Š' < 'Á'", "a", "Boolean true"},
      {"'ž' < 'á'", "a", "Boolean true"},
      {"TEXT = 'Šíp'", "b", "Boolean true"},
      {"TOCHAR(SMALL) > TOCHAR(TOBYTE(65))", "a", "Boolean true"},
      {"FLAG = FLAG", "a", "Boolean true"},
      {"FLAG <> FLAG", "a", "Boolean false"},
      {"FLAG < FLAG", "a", "none"},
      {"TRUE = TRUE", "a", "none"},
      {"LINK = NIL", "a", "Boolean true"},
      {"LINK <> NIL", "a", "Boolean false"},
      {"PARTNER = NIL", "a", "Boolean false"},
      {"PARTNER <> NIL", "a", "Boolean true"},
      {"TEXT = 5", "a", "none"},
      {"MISSING = ''", "a", "none"},
      {"TOSTRING(MISSING) = ''", "a", "Boolean true"},
      {"TOSTRING(FLAG) = 'TRUE'", "a", "Boolean false"},
      {"TOSTRING(FLAG) = 'true'", "a", "Boolean true"},
      // class and property tests
      {"CLASS(TCondItem)", "a", "Boolean true"},
      {"CLASS(tconditem)", "a", "Boolean true"},
      {"CLASS(TElement)", "a", "Boolean false"},
      {"ANCESTOR(TElement)", "a", "Boolean true"},
      {"ANCESTOR(TEntity)", "bag", "Boolean true"},
      {"ANCESTOR(TWorld)", "a", "Boolean false"},
      {"EXISTSPROP(Partner)", "a", "Boolean true"},
      {"EXISTSPROP(A)", "bag", "Boolean false"},
      {"EXISTSPROP()", "a", "Boolean false"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Evaluate(c.text, ByName(c.subject)), c.expected) << c.text << " on " << c.subject;
}

TEST(ConditionCompiler, TreeShapes) {
  // AND and OR rank alike and join from the left, so A OR B AND C is And(Or(A,B),C). MOD binds
  // more loosely than plus: 7 MOD 2 + 1 is 7 MOD 3, which gives 1. NOT and a leading minus take
  // only the operand next to them, so NOT A = B compares Not(A) with B. A minus before a number
  // becomes part of the literal, but before a name it makes a node.
  const std::pair<const char*, const char*> cases[] = {
      {"A AND B OR C", "Or(And(A,B),C)"},
      {"A OR B AND C", "And(Or(A,B),C)"},
      {"A and B", "And(A,B)"},
      {"1 - 2 - 3", "Minus(Minus(1,2),3)"},
      {"8 / 4 / 2", "Deleno(Deleno(8,4),2)"},
      {"1 + 2 * 3", "Plus(1,Krat(2,3))"},
      {"X = -1", "Rovno(X,-1)"},
      {"X = - Y", "Rovno(X,UnMinus(Y))"},
      {"A - -B", "Minus(A,UnMinus(B))"},
      {"+A", "A"},
      {"7 MOD 2 + 1", "Mod(7,Plus(2,1))"},
      {"A < B < C", "Mensi(Mensi(A,B),C)"},
      {"A <= B", "MensiRovno(A,B)"},
      {"A >= B", "VetsiRovno(A,B)"},
      {"A <> B", "Ruzne(A,B)"},
      {"A > B", "Vetsi(A,B)"},
      {"NOT A = B", "Rovno(Not(A),B)"},
      {"NOT(A)", "Not(A)"},
      {"- A * B", "Krat(UnMinus(A),B)"},
      {"2.50", "2.5f"},
      {"(A) B", "A"},
      {"(A OR B) AND C", "And(Or(A,B),C)"},
      {"'a)b' = Y", "Rovno('a)b',Y)"},
      {"NAME_AND_X", "And(NAME_,_X)"},
      {"ANDY", "ANDY"},
      {"A.OR5", "Or(A.,5)"},
      {"X IS 'T'", "Is(X,'T')"},
      {"A CONTAINSTEXT 'x'", "Substr0(A,'x')"},
      {"A startstext 'x'", "Substr1(A,'x')"},
      {"A ENDSTEXT 'x' = B", "Rovno(Substr2(A,'x'),B)"},
      {"A IS 'x' MOD 2", "Mod(Is(A,'x'),2)"},
      {"CLASS(TFoo)", "ClassIs('TFoo')"},
      {"ancestor(TFoo)", "IsAncestor('TFoo')"},
      {"EXISTSPROP(Name)", "PropExists('Name')"},
      {"ROUND(X + 1)", "Round(Plus(X,1))"},
      {"FINDTOLEVEL", "FINDTOLEVEL"},
      {"X = NIL", "Rovno(X,NIL)"},
      {"a.b.c", "A.B.C"},
  };
  for (const auto& [text, shape] : cases) {
    // The trees are only printed, never run, so the names need not exist on any element and no
    // subject is set.
    TOperator* tree = CompileExpression(text);
    EXPECT_EQ(Shape(tree), shape) << text;
    tree->Free();
  }
}

TEST(ConditionCompiler, SyntaxErrors) {
  struct Case {
    const char* text;
    const char* message;
    // Counted from 1. A missing operand at the end is reported one past the last character: A AND
    // has five, so the position is 6. ROUND without its parenthesis is the one case here with
    // position 0.
    int position;
  };
  // An unexpected second operand is reported at the blank before it. In 'Žluť' = X Y the literal
  // takes characters 1 to 6 and X is the tenth, so the error is at 11; counting the UTF-8 bytes of
  // Ž and ť would give 13.
  const Case cases[] = {
      {"", "Ocekavam vyraz", 1},
      {"   ", "Ocekavam vyraz", 1},
      {"A AND", "Ocekavam vyraz", 6},
      {"A AND ", "Ocekavam vyraz", 6},
      {"AND A", "Ocekavam vyraz", 1},
      {"= 3", "Ocekavam vyraz", 1},
      {"X = -", "Ocekavam vyraz", 6},
      {"X = +'a'", "Vyraz nema smysl", 6},
      {"'a' b", "Chyba v syntaxi", 4},
      {"A B", "Chyba v syntaxi", 2},
      {"X ISA", "Chyba v syntaxi", 2},
      {"12 a", "Chyba v sytaxi", 3},
      {"1.2.3", "Chybna hodnota", 1},
      {"X = 1.2.3", "Chybna hodnota", 5},
      {".5", "Nesmyslny znak", 1},
      {"X = #", "Nesmyslny znak", 5},
      {"Ž", "Nesmyslny znak", 1},
      {"XŽ", "Chyba v syntaxi", 2},
      {"ROUND (X)", "Ocekavam: (", 6},
      {"ROUND", "Ocekavam: (", 0},
      {"ROUND(X) Y", "Chyba v syntaxi", 9},
      {"CLASS('TFoo')", "Chyba v syntaxi", 8},
      {"(A", "Ocekavam: )", 3},
      {"X = (A", "Ocekavam: )", 7},
      {"NOT", "Ocekavam vyraz", 4},
      // positions count characters, not bytes
      {"'Žluť' = X Y", "Chyba v syntaxi", 11},
      // positions inside parentheses, function arguments and behind NOT
      // point into the whole text
      {"X = (A B)", "Chyba v syntaxi", 7},
      {"X = ROUND(A B)", "Chyba v syntaxi", 12},
      {"X = ROUND()", "Ocekavam vyraz", 11},
      {"NOT A B", "Chyba v syntaxi", 6},
      {"X = CLASS(A'B)", "Chyba v syntaxi", 13},
  };
  for (const auto& c : cases) {
    const SyntaxError e = CompileError(c.text);
    // The messages are compared letter by letter, so changing the wording in the compiler means
    // changing it here.
    EXPECT_EQ(e.message, c.message) << c.text;
    EXPECT_EQ(e.position, c.position) << c.text;
  }
}

TEST_F(ConditionTest, NestingDeeperThanTheStackAllowsIsASyntaxError) {
  auto repeat = [](std::string_view part, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += part;
    return s;
  };
  // Texts nested a thousand levels are accepted, deeper ones refused where
  // the part that is too deep starts. Unrefused, a few thousand levels
  // overflowed the stack.
  struct Case {
    std::string name;
    std::string text;
    // An empty value is also what sends a case down the refusal branch, so an accepted text must
    // have a value that is not empty.
    std::string value;  // on a; empty when the text is refused
    // For parentheses it is the place of the 1001st one. For NOT it is 4000, the end of the first
    // thousand at four characters each. Accepted texts do not use it.
    int position;
  } cases[] = {
      {"parentheses", repeat("(", 1001) + "1" + repeat(")", 1001), "", 1001},
      {"NOT", repeat("NOT ", 1001) + "FLAG", "", 4000},
      {"a chain of operators", "FLAG" + repeat(" OR FLAG", 1000), "Boolean true", 0},
      {"parentheses within the limit", repeat("(", 999) + "1" + repeat(")", 999), "Integer 1", 0},
      {"NOT within the limit", repeat("NOT ", 300) + "FLAG", "Boolean true", 0},
      {"a chain within the limit", "1" + repeat("+1", 300), "Integer 301", 0},
      {"prefix signs within the limit", repeat("-", 300) + "NUMBER", "Integer 5", 0},
  };
  for (const auto& c : cases) {
    if (!c.value.empty()) {
      // Accepted texts are evaluated too, which shows that running the tree copes with the depth
      // and not just compiling it. The 300 minus signs are an even number, so NUMBER comes back as
      // 5.
      EXPECT_EQ(Evaluate(c.text, a), c.value) << c.name;
      continue;
    }
    const SyntaxError e = CompileError(c.text);
    EXPECT_EQ(e.message, "Prilis hluboke vnoreni") << c.name;
    EXPECT_EQ(e.position, c.position) << c.name;
  }
}

TEST_F(ConditionTest, PropertyAgainstConstantAgreesWithTheGeneralComparison) {
  // A property compared with a constant skips making values; the same
  // comparison with the constant behind a node of its own goes the general
  // way. Both must agree on every kind of property and constant.
  const char* properties[] = {"NUMBER", "SMALL", "VALUE", "TEXT", "FLAG", "NOSUCH", "PARTNER.NUMBER", "A"};
  // Each pair has the same value twice. In --5 the inner minus belongs to the literal -5 and the
  // outer one is a node that turns it back into 5; TOSTRING does the same service for the text.
  const std::pair<const char*, const char*> constants[] = {
      {"5", "--5"}, {"2.5", "--2.5"}, {"0", "--0"}, {"200", "--200"}, {"'abc'", "TOSTRING('abc')"}};
  const char* relations[] = {"<", ">", "=", "<>", "<=", ">="};
  for (const char* prop : properties)
    for (const auto& [fast, general] : constants)
      for (const char* rel : relations)
        for (const char* subject : {"root", "a", "b", "bag"}) {
          // Eight properties, five constants, six relations and four subjects make 960
          // combinations, each tried with the constant on the right and on the left.
          const std::string front = fmt::format("{} {} {}", prop, rel, fast);
          const std::string back = fmt::format("{} {} {}", fast, rel, prop);
          // The descriptions are compared, so both ways must also agree on when there is no value,
          // as for NOSUCH or a text against a number.
          EXPECT_EQ(Evaluate(front, ByName(subject)), Evaluate(fmt::format("{} {} {}", prop, rel, general), ByName(subject)))
              << front << " on " << subject;
          EXPECT_EQ(Evaluate(back, ByName(subject)), Evaluate(fmt::format("{} {} {}", general, rel, prop), ByName(subject)))
              << back << " on " << subject;
        }
}

TEST_F(ConditionTest, LongFlatChainsAreNoNesting) {
  // 10,000 terms: compiled and evaluated on a stack too small to recurse
  // once per term.
  std::string sum = "1";
  // One term to start with and 9,999 more give the sum of 10,000.
  for (int i = 1; i < 10'000; ++i) sum += "+1";
  // Compiling, evaluating and freeing all happen inside the call, so each of them has to manage on
  // the small stack.
  testing::RunOnSmallStack([&] { EXPECT_EQ(Evaluate(sum, a), "Integer 10000"); });
  // Real nesting is refused as before.
  const SyntaxError e = CompileError(std::string(2000, '(') + "1" + std::string(2000, ')'));
  EXPECT_EQ(e.message, "Prilis hluboke vnoreni");
}

TEST_F(ConditionTest, LongChainsJoinFromTheLeftLikeNestedOnes) {
  // A long chain gives what the same terms give parenthesised from the
  // left, where each operator is a node of its own.
  auto chain = [](const std::vector<std::string>& terms, const std::vector<std::string>& ops, bool nested) {
    // There must be one term more than there are operators, as term i + 1 follows operator i.
    std::string text = terms[0];
    for (size_t i = 0; i < ops.size(); ++i) {
      // Wraps everything built so far before the next operator is added, giving ((7) - NUMBER) + 2
      // where the flat form is 7 - NUMBER + 2.
      if (nested) text = "(" + text + ")";
      text += " " + ops[i] + " " + terms[i + 1];
    }
    return text;
  };
  auto repeated = [](std::vector<std::string> v, size_t n) {
    // Whole copies of the pattern are added until there are enough, then the surplus is cut: four
    // terms grow to 24 and are trimmed to 21. The pattern must not be empty, or the loop would not
    // end.
    std::vector<std::string> out;
    while (out.size() < n) out.insert(out.end(), v.begin(), v.end());
    out.resize(n);
    return out;
  };
  struct Case {
    const char* name;
    std::vector<std::string> terms;
    std::vector<std::string> ops;
  };
  // The terms are picked so that another order of joining would show. Next to 10000000000000000
  // small floats are rounded away, subtraction and division depend on their left side, and mixed
  // AND and OR have no ranking to fall back on. The last two rows cross the integer range, where
  // products turn to Float and sums wrap.
  const Case cases[] = {
      {"minus and plus", repeated({"7", "NUMBER", "2", "-3"}, 21), repeated({"-", "+", "-"}, 20)},
      {"floats", repeated({"0.1", "VALUE", "10000000000000000", "3"}, 21), repeated({"+", "-"}, 20)},
      {"products and quotients", repeated({"0.1", "VALUE", "NUMBER", "3"}, 21), repeated({"*", "/", "*"}, 20)},
      {"texts", repeated({"'a'", "TEXT", "'č'"}, 21), repeated({"+"}, 20)},
      {"a term without value", repeated({"1", "NOSUCH", "2"}, 21), repeated({"+"}, 20)},
      {"AND stops at false", repeated({"FLAG", "NUMBER = 5", "NUMBER = 6", "FLAG"}, 21), repeated({"AND"}, 20)},
      {"AND and OR", repeated({"FLAG", "NUMBER = 6", "NOT FLAG", "TEXT = 'abc'"}, 21), repeated({"OR", "AND"}, 20)},
      {"comparisons", repeated({"1", "2", "NUMBER"}, 12), repeated({"<", "=", "<>"}, 11)},
      {"integers beyond the range", repeated({"2147483647", "NUMBER"}, 21), repeated({"*"}, 20)},
      {"integers wrapping", repeated({"2147483647", "NUMBER", "1"}, 21), repeated({"+", "-", "+"}, 20)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string flat = chain(c.terms, c.ops, false);
    const std::string nested = chain(c.terms, c.ops, true);
    // The subjects differ in Flag, Number and Text, so the logical chains are decided at different
    // terms.
    for (TElement* subject : {static_cast<TElement*>(a), static_cast<TElement*>(b)})
      EXPECT_EQ(Evaluate(flat, subject), Evaluate(nested, subject)) << flat << " on " << subject->GetName();
    TOperator* tree = CompileExpression(flat);
    tree->ComputeResultTypes();
    // Kept aside because the flat tree is freed before the nested one is built. The types worked
    // out in advance have to agree as well, not just the values.
    const uint8_t flatTypes = tree->GetTypeFlags();
    tree->Free();
    tree = CompileExpression(nested);
    tree->ComputeResultTypes();
    EXPECT_EQ(flatTypes, tree->GetTypeFlags()) << flat;
    tree->Free();
  }
}

TEST_F(ConditionTest, ConditionSelectsElements) {
  // With NUMBER > 0 the 5 of a and the attribute 3 of bag pass, while root has 0 and b has -7. An
  // expression whose result is not a Boolean, such as NUMBER alone, selects nothing.
  const std::pair<const char*, const char*> cases[] = {
      {"NUMBER > 0", "a bag"},
      {"NUMBER <> 5", "root b bag"},
      {"CLASS(TCondItem) AND NUMBER <= 0", "root b"},
      {"TEXT = 'abc' OR PARTNER = NIL", "root a b"},
      {"NUMBER", ""},
      {"", ""},
  };
  TElement* all[] = {root, a, b, bag};
  for (const auto& [text, selected] : cases) {
    TCondition* condition = nullptr;
    if (*text) {
      // Ownership is taken over from the returned holder, so that conditions from both branches
      // are freed in the same way at the end of the round.
      condition = CompileCondition(text).release();
    } else {
      // Without a command the creator still delivers a condition, one that accepts no element.
      auto* creator = new TCondCreator();
      creator->DoIt();
      condition = static_cast<TCondition*>(creator->GetOutput());
      creator->Free();
    }
    std::string names;
    for (TElement* e : all)
      if (EvalCondition(e, condition)) names += (names.empty() ? "" : " ") + e->GetName();
    EXPECT_EQ(names, selected) << text;
    condition->Free();
  }
  // No condition at all accepts the element, the opposite of an empty one.
  EXPECT_TRUE(EvalCondition(a, nullptr));
}

TEST_F(ConditionTest, CreatorByClassNameGivesNamedCondition) {
  // Goes through the class catalogue and sets the command as a property text, so neither the class
  // nor its fields need to be known at compile time.
  TElement* e = CreateElementByName("TCondCreator").release();
  ASSERT_NE(e, nullptr);
  auto* creator = e->As<TTool>();
  creator->SetPropertyText("Command", "NUMBER = 5");
  creator->DoIt();
  auto* condition = creator->GetOutput()->As<TCondition>();
  ASSERT_NE(condition, nullptr);
  EXPECT_EQ(condition->GetName(), "Condition");
  condition->SetVariable(0, a);
  // Evaluate answers with a plain bool and can be repeated after the subject is changed. DoIt,
  // used further down, leaves a value element instead, which has to be released.
  EXPECT_TRUE(condition->Evaluate());
  condition->SetVariable(0, b);
  EXPECT_FALSE(condition->Evaluate());
  condition->DoIt();
  EXPECT_EQ(Describe(condition->GetOutput()), "Boolean false");
  condition->ReleaseValue();
  EXPECT_EQ(condition->GetOutput(), nullptr);

  // A syntax error leaves the bare condition to the caller.
  creator->SetPropertyText("Command", "NUMBER =");
  EXPECT_THROW(creator->DoIt(), SyntaxExcept);
  auto* failed = creator->GetOutput()->As<TCondition>();
  ASSERT_NE(failed, nullptr);
  // The failed condition has no operand and therefore accepts nothing. It belongs to the caller
  // even though DoIt threw.
  EXPECT_EQ(failed->GetOperand(), nullptr);
  EXPECT_FALSE(EvalCondition(a, failed));
  failed->Free();
  creator->Free();
  condition->Free();

  // This way of compiling hands out nothing on an error, so there is no bare condition to free.
  EXPECT_THROW(CompileCondition("NUMBER = (5"), SyntaxExcept);
}

TEST_F(ConditionTest, VariablesAreReadAtEachEvaluation) {
  auto* vars = new TOwnerEntity();
  auto* limit = TIntegerElement::CreateNamed("Limit", 3);
  vars->SetNextElement(limit);
  // Has the name of a published property on purpose: further down the plain NUMBER must give this
  // text and not the 5 of a.
  vars->SetNextElement(TStringElement::CreateNamed("Number", "shadows the property"));
  vars->SetNextElement(TPointerElement::Create(b));
  // The pointer is created without a name, so it is named through its place in the container,
  // where it is the third element.
  vars->GetElement(2)->SetName("P");

  TOperator* tree = CompileExpression("limit + P.NUMBER", vars);
  // A variable standing alone becomes a constant node that refers to it, found in any case. A path
  // keeps its text, and its first segment P is looked up only when the tree runs.
  EXPECT_EQ(Shape(tree), "Plus($Limit,P.NUMBER)");
  tree->SetVariable(0, a);
  tree->DoIt();
  // The limit 3 and the -7 of b, reached through P, add up to -4.
  EXPECT_EQ(Describe(tree->GetOutput()), "Integer -4");
  tree->ReleaseValue();

  // The tree is not compiled again. It sees the new value because it holds the variable itself and
  // not a copy of its number: 10 - 7 is 3.
  limit->SetAsInteger(10);
  tree->DoIt();
  EXPECT_EQ(Describe(tree->GetOutput()), "Integer 3");
  tree->ReleaseValue();

  EXPECT_EQ(Evaluate("NUMBER", a, vars), "String shadows the property");

  // The tree holds its variables: they outlive the variable container.
  vars->Free();
  tree->DoIt();
  EXPECT_EQ(Describe(tree->GetOutput()), "none");  // P. no longer names a variable
  tree->ReleaseValue();
  tree->Free();
}

TEST_F(ConditionTest, WorldIsTheFirstSegmentOfAPath) {
  // Declared before the world is made and still in place when it is freed.
  ScopedHeadlessServices services;
  auto* world = new TWorld();
  EXPECT_EQ(Evaluate("WORLD.APPLICTITLE", a), "String SULKA");
  world->Free();
}

TEST_F(ConditionTest, PropertyLookUpFollowsTheClassOfEachElement) {
  // One tree is kept for all the runs, so whatever it remembers about finding NUMBER on one class
  // must not be applied to an element of the next.
  TOperator* tree = CompileExpression("NUMBER");
  auto* plain = new TOwnerEntity();
  // The order matters: a published property, an attribute, nothing at all, then the property and
  // the attribute again, so every step changes the class.
  const std::pair<TElement*, const char*> runs[] = {
      {a, "Integer 5"}, {bag, "Integer 3"}, {plain, "none"}, {b, "Integer -7"}, {bag, "Integer 3"}};
  for (const auto& [subject, expected] : runs) {
    tree->SetVariable(0, subject);
    tree->DoIt();
    EXPECT_EQ(Describe(tree->GetOutput()), expected) << subject->GetName();
    tree->ReleaseValue();
  }
  plain->Free();
  tree->Free();
}

TEST_F(ConditionTest, ClassTestFollowsTheClassOfEachElement) {
  // One compiled test asked in turn about elements of changing classes.
  TCondition* is = CompileCondition("CLASS(TCondItem)").release();
  // The lower case name and the NOT make this the exact opposite of the first test, so a stale
  // answer in either shows up.
  TCondition* isNot = CompileCondition("NOT CLASS(tconditem)").release();
  auto* plain = new TOwnerEntity();
  // Two elements of one class come first, so a remembered answer may be used again; after that
  // come changes to other classes and back.
  const std::pair<TElement*, bool> runs[] = {{a, true},    {b, true},     {plain, false}, {bag, false},
                                             {root, true}, {plain, false}, {a, true}};
  for (const auto& [subject, expected] : runs) {
    EXPECT_EQ(EvalCondition(subject, is), expected) << subject->GetName();
    EXPECT_EQ(EvalCondition(subject, isNot), !expected) << subject->GetName();
  }
  plain->Free();
  isNot->Free();
  is->Free();
}

TEST_F(ConditionTest, ValuesTakenByTheCallerStayTheirs) {
  TOperator* tree = CompileExpression("NUMBER * 2");
  tree->SetVariable(0, a);
  tree->DoIt();
  TElement* first = tree->GetOutput();
  auto* keeper = new TOwnerEntity();
  // The keeper now holds the value, so the release below may make the tree let go of it but must
  // not destroy it.
  keeper->SetNextElement(first);  // adopted
  tree->ReleaseValue();

  tree->SetVariable(0, b);
  tree->DoIt();
  // The first value is still alive, so a different address proves that a new one was made;
  // overwriting the old one would turn the keeper's 10 into -14.
  EXPECT_NE(tree->GetOutput(), first);
  EXPECT_EQ(Describe(tree->GetOutput()), "Integer -14");
  EXPECT_EQ(Describe(first), "Integer 10");

  // A value freed by the caller is not reused either.
  tree->GetOutput()->Free();
  // The output has to be cleared after the caller frees the value, otherwise the tree would go on
  // holding a dead pointer.
  tree->SetOutput(nullptr);
  tree->DoIt();
  EXPECT_EQ(Describe(tree->GetOutput()), "Integer -14");
  tree->ReleaseValue();

  tree->Free();
  // The value must outlive the tree that made it as long as the keeper has it.
  EXPECT_EQ(Describe(first), "Integer 10");
  keeper->Free();
}

TEST_F(ConditionTest, ReadingTheSubjectBeforeItIsSetIsAListError) {
  TCondition* condition = CompileCondition("NUMBER = 5").release();
  // The variable list is still empty, so reading place 0 is out of range and raises the list error
  // instead of giving no value.
  EXPECT_THROW(condition->Evaluate(), EListError);
  // Places 0 and 1 are filled along with place 2, and the condition, which reads place 0, finds a
  // there.
  condition->SetVariable(2, a);  // grows the list; the gap holds the same element
  EXPECT_TRUE(condition->Evaluate());
  condition->Free();
}

TEST(ConditionCompiler, ResultTypes) {
  // Each flag is one type the result may have. An unknown property may be anything, 0xFF; adding 1
  // narrows it to Integer or Float; and 0 means that no type is possible, as in 1 = 'a'.
  const std::pair<const char*, uint8_t> cases[] = {
      {"1 + 2", TypeBit(TType::_Integer)},
      {"1 + 2.5", TypeBit(TType::_Float)},
      {"'a' + 'b'", TypeBit(TType::_String)},
      {"X + 1", TypeBit(TType::_Integer) | TypeBit(TType::_Float)},
      {"X", 0xFF},
      {"ROUND(X)", TypeBit(TType::_Byte) | TypeBit(TType::_Integer)},
      {"1 = 'a'", 0},
      {"X = 'a'", TypeBit(TType::_Boolean)},
      {"NOT 1", 0},
      {"TOSTRING(NIL)", 0},
      {"1 / 2", TypeBit(TType::_Float)},
  };
  for (const auto& [text, flags] : cases) {
    TOperator* tree = CompileExpression(text);
    // Works from the tree alone, without a subject, and must come before the flags are read.
    tree->ComputeResultTypes();
    EXPECT_EQ(tree->GetTypeFlags(), flags) << text;
    tree->FreeResultTypes();
    // Asked after the types have been freed: whether a result is possible at all is still known
    // then.
    EXPECT_EQ(tree->HasResultType(), flags != 0) << text;
    tree->Free();
  }
}

}  // namespace
}  // namespace sulka::scripttest
