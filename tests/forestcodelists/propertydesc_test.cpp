#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "core/elements/propertytext.h"
#include "forestdata/codelists/base/columnsets.h"
#include "forestdata/codelists/base/propertydesc.h"
#include "records_fixture.h"

namespace sulka::testing {

// A small stand group: named like the real record class so that it takes
// that class's fixed list; a text, an area with its exchange form, an
// integer, a flag, an object reference and a designation; a zone whose
// exchange form only reads, and a setter that is never read.
class TPorostniSkupina : public TObecnyLesniPrvek {
  SULKA_CLASS(TPorostniSkupina, TObecnyLesniPrvek)
 public:
  TPorostniSkupina() = default;
  std::string GetPSK_P_XML() const { return FloatToStr(PSK_P); }
  void SetPSK_P_XML(const std::string& text) {
    PSK_P = StrToFloatAny(text);
    ++zapisyXml;
  }
  std::string GetCeleOznaceni() const { return "1A" + PSK; }
  int32_t GetLVS_XML() const { return LVS != 0 ? LVS : 9; }
  void SetKVAL_Z(int32_t value) { KVAL_P = value; }

  std::string PSK;
  double PSK_P = 0;
  int32_t KVAL_P = 0;
  bool Hotovo = false;
  TElement* Odkaz = nullptr;
  int32_t LVS = 0;
  int zapisyXml = 0;
};

// Inherits the stand group's fixed list.
class TPorostniSkupinaMoje : public TPorostniSkupina {
  SULKA_CLASS(TPorostniSkupinaMoje, TPorostniSkupina)
 public:
  TPorostniSkupinaMoje() = default;
};

SULKA_DEFINE_CLASS(TPorostniSkupina, "TestPrvek") {
  b.String<&TPorostniSkupina::PSK, &TPorostniSkupina::PSK>("PSK");
  b.Float<&TPorostniSkupina::PSK_P, &TPorostniSkupina::PSK_P>("PSK_P");
  b.String<&TPorostniSkupina::GetPSK_P_XML, &TPorostniSkupina::SetPSK_P_XML>("PSK_P_XML");
  b.Integer<&TPorostniSkupina::KVAL_P, &TPorostniSkupina::KVAL_P>("KVAL_P");
  b.Boolean<&TPorostniSkupina::Hotovo, &TPorostniSkupina::Hotovo>("Hotovo");
  b.Object<TElement, &TPorostniSkupina::Odkaz, &TPorostniSkupina::Odkaz>("Odkaz");
  b.String<&TPorostniSkupina::GetCeleOznaceni>("CeleOznaceni");
  b.Integer<&TPorostniSkupina::LVS, &TPorostniSkupina::LVS>("LVS");
  b.Integer<&TPorostniSkupina::GetLVS_XML>("LVS_XML");
  b.Integer<nullptr, &TPorostniSkupina::SetKVAL_Z>("KVAL_Z").Never();
}

SULKA_DEFINE_CLASS(TPorostniSkupinaMoje, "TestPrvek") {}

// A record whose list is built from names the test gives.
class TPrvekSeSeznamem : public TObecnyLesniPrvek {
  SULKA_CLASS(TPrvekSeSeznamem, TObecnyLesniPrvek)
 public:
  TPrvekSeSeznamem() = default;
  void Build(std::span<const std::string_view> names) { CreateVlastnostiMNFrom(names); }
};

SULKA_DEFINE_CLASS(TPrvekSeSeznamem, "TestPrvek") {}

namespace {

class PropertyDescTest : public RecordsTest {
 protected:
  template <class T> T* Make() {
    auto* e = new T();
    owned.push_back(e);
    return e;
  }
  // The property names of a record's list, in order.
  static std::vector<std::string> ListNames(TObecnyLesniPrvek* r) {
    std::vector<std::string> out;
    if (TVlastnostiMN* list = r->GetVlastnostiMN())
      for (TElement* e : list->Children()) out.push_back(e->GetName().substr(5));
    return out;
  }
  // The published properties the forest classes declare on the class.
  static std::vector<std::string> ForestProps(const ElementClass& cls) {
    std::vector<std::string> out;
    for (size_t i = static_cast<size_t>(ForestPropStart(cls)); i < cls.Props.size(); ++i)
      out.push_back(cls.Props[i].Name);
    return out;
  }
};

TEST(FieldColours, CodesBothWays) {
  constexpr TColor kOdd = 0x123456;
  struct Case {
    TColor colour;
    int32_t code;
    bool back;  // the code turns back into the colour
  };
  for (const Case& c : {Case{kClInfoBk, 0, true}, Case{kClWhite, 1, true}, Case{kClYellow, 2, true},
                        Case{kClAqua, 5, true}, Case{kCl3DLight, -1, true}, Case{kClBlack, -1, false},
                        Case{kOdd, -1, false}}) {
    SCOPED_TRACE(c.colour);
    EXPECT_EQ(BarvaToCislo(c.colour), c.code);
    if (c.back) {
      EXPECT_EQ(CisloToBarva(c.code), c.colour);
    }
  }
  for (int32_t code : {3, 4, 6, -2, 100}) EXPECT_EQ(CisloToBarva(code), kClBlack) << code;
}

TEST(FieldColours, BlueTestsWarnOnUnexpectedColours) {
  ScopedHeadlessServices services;
  struct Case {
    TColor colour;
    bool modra;
    bool neModra;
    bool warns;
  };
  for (const Case& c : {Case{kClAqua, true, false, false}, Case{kClYellow, false, true, false},
                        Case{kClWhite, false, true, false}, Case{kClInfoBk, false, true, false},
                        Case{kCl3DLight, false, false, false}, Case{kClBlack, false, false, true}}) {
    SCOPED_TRACE(c.colour);
    services.ui.Clear();
    EXPECT_EQ(IsModraBarva(c.colour), c.modra);
    EXPECT_EQ(IsNeModraBarva(c.colour), c.neModra);
    const std::vector<std::string> expected =
        c.warns ? std::vector<std::string>(2, "To je ale divná barva políčka.") : std::vector<std::string>{};
    EXPECT_EQ(services.ui.Texts(), expected);
  }
}

TEST(FieldColours, ChangeStateAndPrintChoiceTexts) {
  ScopedHeadlessServices services;
  for (int32_t v : {0, 1, 2}) {
    EXPECT_EQ(StrToTypZmeny(TypZmenyToStr(v)), v);
    EXPECT_EQ(StrToTisknout(TisknoutToStr(v)), v);
  }
  EXPECT_EQ(TypZmenyToStr(3), "");
  EXPECT_EQ(TisknoutToStr(-1), "");
  EXPECT_EQ(StrToTypZmeny("BYLNOVEZAVEDEN"), 1);
  EXPECT_TRUE(services.ui.Texts().empty());
  EXPECT_EQ(StrToTypZmeny("smazán"), 0);
  EXPECT_EQ(services.ui.Texts(), std::vector<std::string>{"Neznám typZmeny =\"smazán\""});
  struct Case {
    const char* text;
    int32_t choice;
  };
  for (const Case& c : {Case{"Netisknout", 1}, Case{"TISKNOUT", 0}, Case{"PODLE DAT", 2}, Case{"", 2}})
    EXPECT_EQ(StrToTisknout(c.text), c.choice) << c.text;
}

TEST_F(PropertyDescTest, BaseListHasEveryForestProperty) {
  auto* r = Make<TTestPrvek>();
  EXPECT_EQ(r->GetVlastnostiMN(), nullptr);
  EXPECT_EQ(r->GetBarvaVlastnosti("Kod"), kCl3DLight);
  r->SetBarvaVlastnosti("Kod", kClAqua);  // no list: nothing happens
  EXPECT_EQ(r->GetBarvaVlastnosti("Kod"), kCl3DLight);
  EXPECT_EQ(r->GetVlastnostIndex("Kod"), 0);

  r->EnsureVlastnostiMN();
  TVlastnostiMN* list = r->GetVlastnostiMN();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetOwner(0), r);
  const std::vector<std::string> names = ListNames(r);
  EXPECT_EQ(names, ForestProps(TTestPrvek::StaticClass()));
  EXPECT_EQ(names.front(), "Puvodni_oznaceni");
  EXPECT_EQ(names.back(), "Plocha");
  for (const std::string& n : names) EXPECT_EQ(r->GetBarvaVlastnosti(n), kClInfoBk) << n;

  r->SetBarvaVlastnosti("kod", kClAqua);  // names are found without regard to case
  EXPECT_EQ(r->GetBarvaVlastnosti("Kod"), kClAqua);
  EXPECT_EQ(list->GetAktualniPrvek()->GetName(), "VLAS Kod");
  EXPECT_EQ(list->GetAktualniPrvek()->GetPropertyText("barva_cis"), "5");
  EXPECT_EQ(r->GetBarvaVlastnosti("Name"), kCl3DLight);  // declared by the containers

  r->EnsureVlastnostiMN();  // builds only once
  EXPECT_EQ(r->GetVlastnostiMN(), list);
  EXPECT_TRUE(Shown().empty());
}

TEST_F(PropertyDescTest, FixedListOfTheClassOrItsAncestor) {
  for (TObecnyLesniPrvek* r : {static_cast<TObecnyLesniPrvek*>(Make<TPorostniSkupina>()),
                               static_cast<TObecnyLesniPrvek*>(Make<TPorostniSkupinaMoje>())}) {
    SCOPED_TRACE(r->ClassType().Name);
    r->EnsureVlastnostiMN();
    const std::vector<std::string> names = ListNames(r);
    ASSERT_EQ(names.size(), 41u);
    EXPECT_EQ(names.front(), "PSK");
    EXPECT_EQ(names.back(), "MNG_REZIM");
    // A field outside the list has no colour.
    r->SetBarvaVlastnosti("Hotovo", kClAqua);
    EXPECT_EQ(r->GetBarvaVlastnosti("Hotovo"), kCl3DLight);
    r->SetBarvaVlastnosti("PSK_P", kClYellow);
    EXPECT_EQ(r->GetBarvaVlastnosti("PSK_P"), kClYellow);
  }
}

TEST_F(PropertyDescTest, SecondBuildWarnsAndLeavesAFreshList) {
  auto* r = Make<TPorostniSkupina>();
  r->CreateVlastnostiMN();
  TVlastnostiMN* first = r->GetVlastnostiMN();
  r->SetBarvaVlastnosti("PSK", kClAqua);
  r->CreateVlastnostiMN();
  EXPECT_EQ(Shown(), std::vector<std::string>{"Pozor, Vlastnosti už jsou vytvořené"});
  TVlastnostiMN* second = r->GetVlastnostiMN();
  ASSERT_NE(second, first);
  EXPECT_GE(r->IndexOf(first), 0);  // the old list stays a child
  EXPECT_EQ(second->GetPocetPrvku(), 41);
  for (const std::string& n : ListNames(r)) EXPECT_EQ(r->GetBarvaVlastnosti(n), kClInfoBk) << n;
}

// A list built from names with repeats (case ignored): each field once, in
// first-seen order, and the current field left as the collection's own add
// leaves it.
TEST_F(PropertyDescTest, ListFromNamesTakesEachNameOnce) {
  struct Case {
    std::vector<std::string_view> names;
    std::vector<std::string> fields;
    const char* current;  // nullptr: none
    const char* previous;
  };
  const Case cases[] = {
      {{"A", "b", "B", "C"}, {"A", "b", "C"}, "VLAS C", "C"},
      {{"A", "c", "a"}, {"A", "c"}, nullptr, "c"},
      {{"X"}, {"X"}, "VLAS X", "X"},
      {{}, {}, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields.size());
    auto* r = Make<TPrvekSeSeznamem>();
    r->Build(c.names);
    EXPECT_EQ(ListNames(r), c.fields);
    TVlastnostiMN* list = r->GetVlastnostiMN();
    ASSERT_NE(list, nullptr);
    TElement* current = list->GetAktualniPrvek();
    EXPECT_EQ(current ? current->GetName() : std::string(), c.current ? c.current : "");
    EXPECT_EQ(list->JmenoStarehoPrvku, c.previous);
    for (const std::string& f : c.fields) {
      r->SetBarvaVlastnosti(AsciiLowerCase(f), kClYellow);
      EXPECT_EQ(r->GetBarvaVlastnosti(f), kClYellow) << f;
    }
  }
}

// A fixed list answers look-ups from an index built with it; after any
// change of its fields the answer is still the field the search by name
// finds (the first of equal names, case ignored), and the colour goes there.
TEST_F(PropertyDescTest, FieldLookUpFollowsChangesOfTheList) {
  auto field = [](std::string_view name) {
    auto* f = new TVlastnosti();
    f->SetName(name);
    return f;
  };
  struct Case {
    const char* what;
    std::function<void(TVlastnostiMN&)> change;
    bool indexKept;
  };
  const Case cases[] = {
      {"none", [](TVlastnostiMN&) {}, true},
      {"appended repeat", [&](TVlastnostiMN& l) { l.SetNextElement(field("VLAS psk")); }, true},
      {"appended new", [&](TVlastnostiMN& l) { l.SetNextElement(field("VLAS Novy")); }, true},
      // An earlier field renamed to a later one's name comes first.
      {"renamed", [](TVlastnostiMN& l) { l.Children()[3]->SetName("VLAS kval_p"); }, false},
      {"renamed away", [](TVlastnostiMN& l) { l.Children()[0]->SetName("VLAS Jiny"); }, false},
      {"exchanged", [](TVlastnostiMN& l) { l.Exchange(0, 1); }, false},
      {"inserted", [&](TVlastnostiMN& l) { l.InsertElement(0, field("VLAS SLT")); }, false},
      // The last field moves into a place its name had, and a repeat of
      // it takes the place the index knew.
      {"freed and repeated",
       [&](TVlastnostiMN& l) {
         l.FreeElementAt(0);
         l.SetNextElement(field(l.Children().back()->GetName()));
       },
       false},
      {"removed",
       [](TVlastnostiMN& l) {
         TElement* e = l.Children()[1];
         l.SetElementToRemove(e);
         e->Free();
       },
       false},
  };
  const std::vector<std::string> probes = {"PSK", "psk_p", "KU_KOD", "KVAL_P", "SLT", "Novy", "Jiny", "MNG_REZIM", "Hotovo"};
  // Hints taken on every list before, a species' list of another set among
  // them, answer as the search by name does.
  std::map<std::string, TVlastnostiMN::PlaceHint> hints;
  auto* species = Make<TPrvekSeSeznamem>();
  species->Build(ColumnSetOf("TDrevina"));
  ASSERT_TRUE(species->GetVlastnostiMN()->HasFieldIndex());
  for (const std::string& p : probes) (void)species->GetVlastnostiMN()->FindVlastnost(p, hints[p]);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* r = Make<TPorostniSkupina>();
    r->EnsureVlastnostiMN();
    TVlastnostiMN* list = r->GetVlastnostiMN();
    ASSERT_TRUE(list->HasFieldIndex());
    c.change(*list);
    EXPECT_EQ(list->HasFieldIndex(), c.indexKept);
    TColor colour = 0x010101;
    for (const std::string& p : probes) {
      SCOPED_TRACE(p);
      TElement* expected = list->FindElementByName("VLAS " + p);
      EXPECT_EQ(list->FindVlastnost(p), expected);
      EXPECT_EQ(list->FindVlastnost(p, hints[p]), expected);
      EXPECT_EQ(species->GetVlastnostiMN()->FindVlastnost(p, hints[p]), species->GetVlastnostiMN()->FindVlastnost(p));
      EXPECT_EQ(list->FindVlastnost(p, hints[p]), expected);
      r->SetBarvaVlastnosti(p, ++colour);
      EXPECT_EQ(r->GetBarvaVlastnosti(AsciiLowerCase(p)), expected ? colour : kCl3DLight);
      EXPECT_EQ(list->GetAktualniPrvek(), expected);
      if (auto* f = expected ? expected->As<TVlastnosti>() : nullptr) {
        EXPECT_EQ(f->UklBarva, colour);
      }
    }
  }
}

// A list's fields are made together; each must stay whole as long as
// anything holds it, whichever goes first, the record or the other holder,
// and whatever order the fields are freed in (the sanitizer build sees any
// field used after its memory went, and any memory left behind).
TEST_F(PropertyDescTest, FieldsLiveAsLongAsTheirHolders) {
  struct Case {
    const char* what;
    std::vector<int> moved;  // fields taken into another holder
    bool holderFirst;        // the holder freed before the record
    bool freeFieldsFirst;    // the list's own fields freed one by one, from the front
  };
  const Case cases[] = {
      {"record alone", {}, false, false},
      {"fields freed one by one", {}, false, true},
      {"one kept past the record", {3}, false, false},
      {"first and last kept", {0, 28}, false, true},
      {"holder goes first", {1, 2}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* r = new TPorostniSkupina();
    r->EnsureVlastnostiMN();
    TVlastnostiMN* list = r->GetVlastnostiMN();
    ASSERT_GT(list->GetCount(), 28);
    auto* holder = new TOwnerEntity();
    std::vector<TVlastnosti*> moved;
    TColor colour = 0x010101;
    for (int i : c.moved) {
      auto* f = list->Children()[static_cast<size_t>(i)]->As<TVlastnosti>();
      ASSERT_NE(f, nullptr);
      f->UklBarva = ++colour;
      moved.push_back(f);
    }
    for (TVlastnosti* f : moved) {
      list->SetElementToRemove(f);
      holder->SetNextElement(f);
    }
    if (c.freeFieldsFirst)
      while (list->GetCount() > 0) list->FreeElementAt(0);
    if (c.holderFirst) {
      holder->Free();
      r->Free();
      continue;
    }
    r->Free();
    colour = 0x010101;
    for (TVlastnosti* f : moved) {
      EXPECT_EQ(f->UklBarva, ++colour);
      EXPECT_TRUE(f->NamesProperty(f->GetName().substr(5)));
    }
    holder->Free();
  }
  // A field made alone lives and goes by itself.
  auto* alone = new TVlastnosti();
  alone->SetName("VLAS PSK");
  EXPECT_TRUE(alone->NamesProperty("psk"));
  alone->Free();
}

// A field names a property when its kept name is "VLAS <property>", case
// ignored per character as the search by name ignores it.
TEST_F(PropertyDescTest, FieldNamesItsPropertyCaseIgnored) {
  struct Case {
    const char* kept;
    const char* property;
    bool names;
  };
  const Case cases[] = {
      {"VLAS PSK", "PSK", true},
      {"vlas psk_p", "PSK_P", true},
      {"VLAS PSK", "PSK_P", false},
      {"VLAS PSK_P", "PSK", false},
      {"VLAS PSX", "PSK", false},
      {"VLAZ PSK", "PSK", false},
      {"VLAS", "", false},
      {"VLAS ", "", true},
      {"", "", false},
      {"VLAS Čára", "čÁRA", true},
      {"VLAS Čára", "Cara", false},
      {"vlas ŽLUŤ", "žluť", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kept) + "/" + c.property);
    auto* f = new TVlastnosti();
    f->SetName(c.kept);
    EXPECT_EQ(f->NamesProperty(c.property), c.names);
    f->Free();
  }
}

TEST_F(PropertyDescTest, KeptListIsForgottenWhenFreedAndAChildListIsFound) {
  auto* r = Make<TTestPrvek>();
  // A list read from a file is a child the record has not kept yet.
  auto* loaded = new TVlastnostiMN();
  r->TOwnerEntity::SetNextElement(loaded);
  loaded->SetNovyPrvek("Kod");
  EXPECT_EQ(r->GetVlastnostiMN(), loaded);
  EXPECT_EQ(r->GetBarvaVlastnosti("Kod"), kClInfoBk);
  r->FreeElement(loaded);
  EXPECT_EQ(r->GetVlastnostiMN(), nullptr);
  EXPECT_EQ(r->GetBarvaVlastnosti("Kod"), kCl3DLight);
  r->EnsureVlastnostiMN();  // builds a new one without a warning
  EXPECT_NE(r->GetVlastnostiMN(), nullptr);
  EXPECT_TRUE(Shown().empty());
}

TEST_F(PropertyDescTest, CloneKeepsTheFieldColours) {
  auto* source = Make<TPorostniSkupina>();
  source->Puvodni_oznaceni = "12A";  // read from data
  source->PSK = "3";
  source->EnsureVlastnostiMN();
  source->SetBarvaVlastnosti("PSK", kClAqua);
  source->SetBarvaVlastnosti("KVAL_P", kClYellow);
  Owned<TObecnyLesniPrvek> copy(source->Clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->GetBylNoveVytvoren());
  EXPECT_EQ(copy->GetPropertyText("PSK"), "3");
  ASSERT_NE(copy->GetVlastnostiMN(), nullptr);
  EXPECT_NE(copy->GetVlastnostiMN(), source->GetVlastnostiMN());
  EXPECT_EQ(copy->GetBarvaVlastnosti("PSK"), kClAqua);
  EXPECT_EQ(copy->GetBarvaVlastnosti("KVAL_P"), kClYellow);
  EXPECT_EQ(copy->GetBarvaVlastnosti("PSK_P"), kClInfoBk);
  EXPECT_TRUE(Shown().empty());

  // A record without a list gives a copy without one.
  Owned<TObecnyLesniPrvek> plain(Make<TTestPrvek>()->Clone());
  EXPECT_EQ(plain->GetVlastnostiMN(), nullptr);
}

TEST_F(PropertyDescTest, LoadPropertiesFromList) {
  auto* other = Make<TTestPrvek>();
  auto* r = Make<TPorostniSkupina>();
  const std::string handle = std::to_string(HandleOf(other));
  r->LoadPropertiesFromList({
      "PSK=3",
      "PSK_P=1.5",      // goes to PSK_P_XML
      "KVAL_P=x",       // no number: reported, skipped
      "Hotovo=True",
      "NEZNAMA=1",      // no such property: passed over
      "bez rovnitka",   // no name
      "Odkaz=" + handle,  // an object reference: refused
      "CeleOznaceni=9",  // read-only: refused
      "kval_p=7",
      "KVAL_Z=",  // only ever written, and empty: no value, KVAL_P stays
      "LVS=5",    // LVS_XML only reads: the stored field takes the text
  });
  EXPECT_EQ(r->LVS, 5);
  EXPECT_EQ(r->PSK, "3");
  EXPECT_DOUBLE_EQ(r->PSK_P, 1.5);
  EXPECT_EQ(r->zapisyXml, 1);
  EXPECT_EQ(r->KVAL_P, 7);
  EXPECT_TRUE(r->Hotovo);
  EXPECT_EQ(r->Odkaz, nullptr);
  EXPECT_EQ(Shown(), (std::vector<std::string>{
                         "Do vlastnosti \"KVAL_P\" prvku označení \"1A3\" nejde načíst hodnota \"x\".",
                         "Do vlastnosti \"Odkaz\" prvku označení \"1A3\" nejde načíst hodnota \"" + handle + "\".",
                         "Do vlastnosti \"CeleOznaceni\" prvku označení \"1A3\" nejde načíst hodnota \"9\".",
                     }));

  services.ui.Clear();
  other->SetName("TP 1");
  other->LoadPropertiesFromList({"Cislo=1,5", "Plocha=abc", "Plocha=2,5", "Kod=", "Cislo="});
  EXPECT_DOUBLE_EQ(other->Plocha, 2.5);
  EXPECT_EQ(other->Cislo, 0);
  EXPECT_EQ(Shown(), (std::vector<std::string>{
                         "Do vlastnosti \"Cislo\" prvku jménem \"TP 1\" nejde načíst hodnota \"1,5\".",
                         "Do vlastnosti \"Plocha\" prvku jménem \"TP 1\" nejde načíst hodnota \"abc\".",
                     }));
}

TEST_F(PropertyDescTest, ColumnListFromAnElementClass) {
  const ElementClass& cls = TTestPrvek::StaticClass();
  auto* cols = new TVlastnostiSloupcuMN(cls);
  owned.push_back(cols);
  const std::vector<std::string> props = ForestProps(cls);
  ASSERT_EQ(cols->GetCount(), static_cast<int>(props.size()));
  for (int i = 0; i < cols->GetCount(); ++i) {
    auto* c = cols->GetElement(i)->As<TVlastnostiSloupcu>();
    ASSERT_NE(c, nullptr);
    const std::string& name = props[static_cast<size_t>(i)];
    EXPECT_EQ(c->GetName(), "SLOUP " + name);
    EXPECT_EQ(TVlastnostiSloupcu::GetCaption(c), name);
    EXPECT_EQ(TVlastnostiSloupcu::GetPropName(c), name);
    EXPECT_EQ(TVlastnostiSloupcu::GetColNumber(c), i);
    EXPECT_EQ(TVlastnostiSloupcu::GetPropIndex(c), cls.IndexOfProp(name));
    EXPECT_EQ(TVlastnostiSloupcu::GetWidth(c), 80);
    EXPECT_TRUE(TVlastnostiSloupcu::GetVisible(c));
  }
  // Hiding the first and the third column renumbers the others.
  TVlastnostiSloupcu::SetVisible(cols->GetElement(0)->As<TVlastnostiSloupcu>(), false);
  TVlastnostiSloupcu::SetVisible(cols->GetElement(2)->As<TVlastnostiSloupcu>(), false);
  cols->NumberVisibleColumns();
  EXPECT_EQ(cols->GetPocetViditelnych(), cols->GetCount() - 2);
  std::vector<int32_t> numbers;
  for (int i = 0; i < 5; ++i) numbers.push_back(cols->GetElement(i)->As<TVlastnostiSloupcu>()->ColNumber);
  EXPECT_EQ(numbers, (std::vector<int32_t>{-1, 0, -1, 1, 2}));

  // A class with no properties of its own gives an empty list.
  auto* none = new TVlastnostiSloupcuMN(TOwnerEntity::StaticClass());
  owned.push_back(none);
  EXPECT_EQ(none->GetCount(), 0);
  none->NumberVisibleColumns();
  EXPECT_EQ(none->GetPocetViditelnych(), 0);
}

TEST(ColumnList, AccessorsOnAMissingColumn) {
  TVlastnostiSloupcu* nil = nullptr;
  EXPECT_EQ(TVlastnostiSloupcu::GetCaption(nil), "neni");
  EXPECT_EQ(TVlastnostiSloupcu::GetPropName(nil), "neni");
  EXPECT_EQ(TVlastnostiSloupcu::GetColNumber(nil), -1);
  EXPECT_EQ(TVlastnostiSloupcu::GetPropIndex(nil), -1);
  EXPECT_EQ(TVlastnostiSloupcu::GetWidth(nil), -1);
  EXPECT_FALSE(TVlastnostiSloupcu::GetVisible(nil));
  TVlastnostiSloupcu::SetCaption(nil, "x");  // ignored, no crash
  TVlastnostiSloupcu::SetWidth(nil, 5);
}

TEST(ColumnList, ClassesAreCreatedByName) {
  for (const char* name : {"TVlastnosti", "TVlastnostiMN", "TVlastnostiSloupcu", "TVlastnostiSloupcuMN"}) {
    Owned<TElement> e = CreateElementByName(name);
    ASSERT_NE(e, nullptr) << name;
    EXPECT_EQ(e->ClassType().Name, name);
  }
  Owned<TElement> field = CreateElementByName("TVlastnosti");
  EXPECT_EQ(field->GetPropertyText("barva_cis"), "0");  // clInfoBk at creation
  field->SetPropertyText("UklBarva", std::to_string(kClYellow));
  EXPECT_EQ(field->GetPropertyText("barva_cis"), "2");
  Owned<TElement> list = CreateElementByName("TVlastnostiMN");
  EXPECT_EQ(list->GetPropertyText("PredponaName"), "VLAS");
}

TEST(ColumnSets, TheFixedListsOfTheRecordClasses) {
  struct Case {
    const char* cls;
    size_t count;
    const char* first;
    const char* last;
    bool ochrana;  // ends with the nature-protection codes
  };
  const std::vector<Case> cases{
      {"TDrevina", 28, "DR_ZKR", "Vi", false},
      {"TEtaz", 40, "ETAZ", "TO_POC", false},
      {"TPorostniSkupina", 41, "PSK", "MNG_REZIM", true},
      {"TPorost", 21, "POR", "OLH", false},
      {"TDilec", 1, "DIL", "DIL", false},
      {"TKategorie1", 1, "KATEGORIE", "KATEGORIE", false},
      {"TZvlSt", 1, "ZVL_STATUT", "ZVL_STATUT", false},
      {"TZalesneni", 4, "ZAL_DR", "ZAL_P", false},
      {"TBezlesi", 30, "BZL", "MNG_REZIM", true},
      {"TJinyPozemek", 30, "JP", "MNG_REZIM", true},
      {"TOstatni", 27, "OST", "MNG_REZIM", true},
      {"TPoskozeni", 2, "POSKOZ_D", "POSKOZ_R", false},
  };
  ASSERT_EQ(ColumnSets().size(), cases.size());
  const auto ochrana = NatureProtectionFields();
  ASSERT_EQ(ochrana.size(), 12u);
  EXPECT_EQ(ochrana.front(), "EVL_KOD");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    const auto fields = ColumnSetOf(c.cls);
    ASSERT_EQ(fields.size(), c.count);
    EXPECT_EQ(fields.front(), c.first);
    EXPECT_EQ(fields.back(), c.last);
    EXPECT_EQ(std::set<std::string_view>(fields.begin(), fields.end()).size(), fields.size()) << "duplicates";
    if (c.ochrana) {
      EXPECT_TRUE(std::equal(ochrana.begin(), ochrana.end(), fields.end() - 12));
    }
  }
  // The storey's list takes its fellings' form for the data set, not the
  // ameliorating-species stock.
  const auto etaz = ColumnSetOf("TEtaz");
  EXPECT_NE(std::find(etaz.begin(), etaz.end(), "TO_P_KEV"), etaz.end());
  EXPECT_EQ(std::find(etaz.begin(), etaz.end(), "Etaz_OBJ_SOUS"), etaz.end());
  EXPECT_TRUE(ColumnSetOf("TOddeleni").empty());
  EXPECT_TRUE(ColumnSetOf("tdilec").empty());  // the class's own spelling only
}

}  // namespace
}  // namespace sulka::testing
