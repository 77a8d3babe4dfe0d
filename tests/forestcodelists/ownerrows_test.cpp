/*
 * Checks the owner rows, their text properties and the look-ups over them. Owners sit in a
 * TmajetkyMN, and an owner has one full list of stand entries plus lists per manager that point to
 * entries of that full list; finding the manager of a stand and refusing an edit both follow from
 * this. A stand has to be in the full list before a manager can get it. Designations such as 12A3b
 * are parsed into parts on the way in and put together again on the way out. Messages to the user
 * are collected by the fixture and compared as text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codelists_fixture.h"
#include "core/base/text.h"
#include "forestdata/codelists/tables/ownerrows.h"
#include "forestdata/codelists/tables/plansets.h"
#include "tables/table.h"

namespace sulka::testing {
namespace {

class OwnerRowsTest : public CodeListsTest {
 protected:
  void SetUp() override {
    CodeListsTest::SetUp();
    // majetky goes into the fixture's owned list and Owner hands its rows to majetky, so the tests
    // work with plain pointers and delete none of them.
    majetky = new TmajetkyMN();
    owned.push_back(majetky);
  }

  Tmajetky* Owner(const std::string& druh, const std::string& kod) {
    auto* m = new Tmajetky();
    m->MAJ_DRUH_C = druh;
    m->MAJ_KOD_C = kod;
    m->SetName(druh + "/" + kod);
    // Rows keep the order they are added in, and the same kind and code may be added twice; the
    // look-ups depend on that order.
    majetky->SetNextElement(m);
    return m;
  }

  // Adds a stand entry to the owner's full list.
  static TMajPoPorostech* Stand(Tmajetky* m, int odd, const std::string& dil, const std::string& por,
                                const std::string& psk = "", int jp = 0) {
    auto* p = new TMajPoPorostech();
    p->ODD = odd;
    p->DIL = dil;
    p->POR = por;
    // PSK goes in through its setter, which drops blanks: "3 b" is stored as "3b". The other parts
    // are stored as given.
    p->SetPSK(psk);
    p->JP = jp;
    m->GetMajPoPorostechMN()->SetNextElement(p);
    return p;
  }

  TmajetkyMN* majetky = nullptr;
};

TEST_F(OwnerRowsTest, NewOwnerAndCodeForms) {
  Tmajetky* m = Owner("0", "99999");
  Tmajetky fresh;
  EXPECT_EQ(fresh.MAJ_KOD_C, "99999");
  EXPECT_EQ(fresh.MAJ_DRUH_C, "0");
  // The padded form is 15 digits wide: ten zeros before 99999.
  EXPECT_EQ(m->GetPropertyText("MAJ_KOD_C0"), "000000000099999");
  // Writing the padded form stores the second code and leaves the code alone.
  m->SetPropertyText("MAJ_KOD_C0", "7");
  EXPECT_EQ(m->MAJ_KOD_C, "99999");
  m->OLH_C = "L1";
  EXPECT_EQ(m->GetPropertyText("ODB_SPR_C"), "L1");
}

TEST_F(OwnerRowsTest, NameSplitsOverTwoColumns) {
  struct Case {
    size_t length;
    size_t first;   // characters in MAJ_NAZ_C1
    size_t second;  // characters in MAJ_NAZ_C2
  };
  for (const Case& c : {Case{0, 0, 0}, Case{10, 10, 0}, Case{254, 254, 0}, Case{255, 254, 1},
                        Case{300, 254, 46}}) {
    SCOPED_TRACE(c.length);
    // Accented letters count as one character each.
    std::string name;
    // Mixing one-byte and two-byte letters separates characters from bytes: 300 characters are 450
    // bytes here, and a split counted in bytes would miss the 254th character.
    for (size_t i = 0; i < c.length; ++i) name += (i % 2) ? "ř" : "a";
    Tmajetky m;
    m.MAJ_NAZ_C = name;
    const std::string one = m.GetPropertyText("MAJ_NAZ_C1");
    const std::string two = m.GetPropertyText("MAJ_NAZ_C2");
    EXPECT_EQ(Utf8Length(one), c.first);
    EXPECT_EQ(Utf8Length(two), c.second);
    EXPECT_EQ(one + two, name);
    // Written back in that order, the two columns rebuild the name.
    Tmajetky copy;
    copy.SetPropertyText("MAJ_NAZ_C1", one);
    copy.SetPropertyText("MAJ_NAZ_C2", two);
    EXPECT_EQ(copy.MAJ_NAZ_C, name);
  }
}

TEST_F(OwnerRowsTest, PostcodeParsing) {
  struct Case {
    const char* entered;
    int32_t psc;
    const char* reads;
  };
  // Digits before an @ make the number, with blanks and letters skipped: PSČ 602 00 gives 60200,
  // while @11000 has nothing before the @ and gives 0. The entered text is kept and read back as
  // typed, except that a lone 0 reads as nothing.
  for (const Case& c : {Case{"110 00", 11000, "110 00"}, Case{"110 00@Praha 1", 11000, "110 00@Praha 1"},
                        Case{"@11000", 0, "@11000"}, Case{"", 0, ""}, Case{" 0 ", 0, ""},
                        Case{"PSČ 602 00", 60200, "PSČ 602 00"}, Case{"bez čísla", 0, "bez čísla"}}) {
    SCOPED_TRACE(c.entered);
    Tmajetky m;
    m.SetPropertyText("PSC_txt_C", c.entered);
    EXPECT_EQ(m.PSC_C, c.psc);
    EXPECT_EQ(m.GetPropertyText("PSC_txt_C"), c.reads);
  }
  // Without an entered text the number is shown; 0 as nothing.
  Tmajetky m;
  EXPECT_EQ(m.GetPropertyText("PSC_txt_C"), "");
  m.PSC_C = 73911;
  EXPECT_EQ(m.GetPropertyText("PSC_txt_C"), "73911");
}

TEST_F(OwnerRowsTest, LandAreasReadToFourDecimals) {
  Tmajetky m;
  m.SetLesniPoz_C(1.234567);
  m.SetJinePoz_C(2.00004);
  // The value is rounded, not cut: 1.234567 reads 1.2346, where cutting would give 1.2345.
  EXPECT_DOUBLE_EQ(m.GetLesniPoz_C(), 1.2346);
  EXPECT_DOUBLE_EQ(m.GetJinePoz_C(), 2.0);
}

TEST_F(OwnerRowsTest, DesignationParsing) {
  struct Case {
    const char* text;
    const char *odd, *dil, *por, *psk;
    const char* error;  // empty when valid
  };
  // The text splits into leading digits, one letter, then either a letter for Por or a group
  // starting with a digit for Psk. A valid Psk is laid out in three places, the number
  // right-aligned in two and the letter third: 3b becomes " 3b" and 12 becomes "12 ". On an error
  // the parts read so far stay filled and Psk is left unpadded, so Error has to be looked at
  // first.
  const Case cases[] = {
      {"12A3b", "12", "A", "", " 3b", ""},
      {"12Ab", "12", "A", "b", "", ""},
      {"12A1x", "12", "A", "", " 1x", ""},
      {"7B12", "7", "B", "", "12 ", ""},
      {"12ab", "12", "a", "b", "",
       "Jmeno porostu nebo porostni skupiny \"12ab\" musí být označení dílce velkým písmenem."},
      {"12Abc", "12", "A", "b", "c",
       "V \"12Abc\" je jméno porostu \"b\" a zaroveň jméno por.skupiny \"\" Může být uvedeno buď jedno nebo druhé."},
      {"A12", "", "A", "", "12", "Jmeno porostu nebo porostni skupiny \"A12\" musí obsahovat císlo oddělení."},
      {"12", "12", "", "", "", "Jmeno porostu nebo porostni skupiny \"12\" musí obsahovat označení dílce."},
      {"12A", "12", "A", "", "", "V \"12A\" musí být jméno porostu nebo porostni skupiny."},
      {"12A1xy", "12", "A", "", "1xy", "V \"12A1xy\" je jméno porostní skupiny  \"1xy\" uvedeno chybně. "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const OznaceniPorostu o = ParseOznaceniPorostu(c.text);
    EXPECT_EQ(o.Error, c.error);
    EXPECT_EQ(o.Odd, c.odd);
    EXPECT_EQ(o.Dil, c.dil);
    EXPECT_EQ(o.Por, c.por);
    EXPECT_EQ(o.Psk, c.psk);
  }
}

TEST_F(OwnerRowsTest, ComputedDesignations) {
  TMajPoPorostech p;
  p.ODD = 12;
  p.DIL = "A";
  p.POR = "b";
  p.JP = 3;
  // JP is appended only when it is not 0; here the parts are 12, A, b and 3.
  EXPECT_EQ(p.GetPropertyText("ODD_DIL_POR"), "12Ab3");
  p.JP = 0;
  p.SetPropertyText("PSK", " 3 b");
  EXPECT_EQ(p.GetPSK(), "3b");
  EXPECT_EQ(p.GetPropertyText("ODD_DIL_POR"), "12Ab3b");

  TTransforDleMajitele t;
  t.ODD = 5;
  t.DIL = "C";
  t.POR = "a";
  t.MAJ_DRUH = 2;
  t.MAJ_KOD = "77";
  EXPECT_EQ(t.GetPropertyText("celeOzn"), "MAJDR:2MAJKOD:77 por:\"5Ca\"");
  EXPECT_EQ(t.GetPropertyText("OddDilPor"), "10005Ca");
  t.SetPropertyText("Zmena_nazev", "BudeSmazan");
  // Zmena_nazev is another face of the number in Zmena: the word BudeSmazan is stored as 2 and
  // turned back on reading.
  EXPECT_EQ(t.Zmena, 2);
  EXPECT_EQ(t.GetPropertyText("Zmena_nazev"), "BudeSmazan");

  TTypRozhodnuti r;
  r.Typ_Dokum = "RO ";
  r.Kod = " 1 2";
  EXPECT_EQ(r.GetPropertyText("JedinecnyTyp"), "RO 12");
}

TEST_F(OwnerRowsTest, OwnerLookups) {
  Tmajetky* first = Owner("1", "100");
  Tmajetky* second = Owner("1", "100");  // the last one of a kind and code counts
  Tmajetky* other = Owner("2", "100");
  // Blanks around kind and code are ignored, but the code is compared whole, so 10 doesn't find
  // 100.
  EXPECT_EQ(majetky->FindMajetek(" 1", "100 "), second);
  EXPECT_EQ(majetky->FindMajetek("2", "100"), other);
  EXPECT_EQ(majetky->FindMajetek("1", "10"), nullptr);
  EXPECT_EQ(majetky->FindMajetek("3", "100"), nullptr);

  Stand(first, 12, "A", "b");
  TMajPoPorostech* older = Stand(other, 12, "A", "", "3b");
  // Made last but held by the second owner. The search over the owners ends with the third one, so
  // its entry older wins; only a search in the second owner's own list finds this one.
  TMajPoPorostech* newer = Stand(second, 12, "A", "", "3 b");
  Tmajetky* owner = nullptr;
  // Over the owners in order, the last entry that matches.
  EXPECT_EQ(majetky->FindMajetekForPorost(12, "A", "", " 3b", &owner), older);
  EXPECT_EQ(owner, other);
  EXPECT_EQ(FindPorostInList(12, "A", "", "3b", second->GetMajPoPorostechMN()), newer);
  EXPECT_EQ(majetky->FindMajetekForPorost(12, "a", "b", ""), nullptr);  // DIL compared exactly
  EXPECT_EQ(majetky->FindMajetekForPorost(13, "A", "b", ""), nullptr);
  EXPECT_EQ(FindPorostInList(12, "A", "b", "", nullptr), nullptr);
}

TEST_F(OwnerRowsTest, ManagerOfAStand) {
  Tmajetky* m = Owner("1", "5");
  m->OLH_C = "hlavni";
  m->OLH1_C = "prvni";
  m->OLH2_C = "druhy";
  Stand(m, 1, "A", "a");
  Stand(m, 1, "A", "b");
  Stand(m, 2, "B", "a");
  // After both calls manager 1 has 1Ab and manager 2 has 2Ba; 1Aa is in neither list and falls
  // back to the main manager in OLH_C. An unknown owner gives an empty text instead of a fallback.
  ASSERT_TRUE(m->SetNamePorostuOLH(1, "1Ab 2Ba"));
  ASSERT_TRUE(m->SetNamePorostuOLH(2, "2Ba"));  // moves 2Ba from the first manager
  struct Case {
    int odd;
    const char *dil, *por, *olh;
  };
  for (const Case& c : {Case{1, "A", "a", "hlavni"}, Case{1, "A", "b", "prvni"}, Case{2, "B", "a", "druhy"}}) {
    SCOPED_TRACE(std::to_string(c.odd) + c.dil + c.por);
    EXPECT_EQ(majetky->GetOlhForPorost("1", "5", c.odd, c.dil, c.por, ""), c.olh);
  }
  EXPECT_EQ(majetky->GetOlhForPorost("9", "5", 1, "A", "a", ""), "");
}

TEST_F(OwnerRowsTest, StandListsOfAnOwner) {
  Tmajetky* m = Owner("1", "5");
  // An owner without stands reads as one blank in the full list, but as an empty text in a
  // manager's list.
  EXPECT_EQ(m->GetPropertyText("NamePorostu"), " ");
  EXPECT_EQ(m->GetPropertyText("NamePorostuOLH1"), "");
  Stand(m, 12, "A", "b");
  Stand(m, 12, "A", "", "3b", 0);
  EXPECT_EQ(m->GetPropertyText("NamePorostu"), " 12Ab 12A3b");
  // 2 stands plus 98 make 100, the most that are listed; the one added after them turns the whole
  // text into the message.
  for (int i = 0; i < 98; ++i) Stand(m, 20 + i, "A", "a");
  EXPECT_NE(m->GetNamePorostu(), "příliš mnoho");  // 100 stands are still listed
  Stand(m, 200, "A", "a");
  EXPECT_EQ(m->GetNamePorostu(), "příliš mnoho");
}

TEST_F(OwnerRowsTest, EditingAManagersStands) {
  Tmajetky* m = Owner("1", "5");
  TMajPoPorostech* ab = Stand(m, 12, "A", "b");
  Stand(m, 12, "A", "c");
  Stand(m, 13, "B", "a");

  // Manager 2 holds 12Ab; giving it to manager 1 moves it.
  ASSERT_TRUE(m->SetNamePorostuOLH(2, "12Ab 13Ba"));
  ASSERT_TRUE(m->SetNamePorostuOLH(1, " 12Ab "));
  EXPECT_EQ(m->GetNamePorostuOLH(1), " 12Ab");
  EXPECT_EQ(m->GetNamePorostuOLH(2), " 13Ba");
  // The full list keeps every stand; the entry is the same element.
  EXPECT_EQ(m->GetMajPoPorostechMN()->GetCount(), 3);
  EXPECT_EQ(m->GetOlhList(1, false)->GetElement(0), ab);
  EXPECT_TRUE(Shown().empty());

  struct Refusal {
    int manager;
    const char* text;
    const char* message;
  };
  // The new text replaces a manager's whole list. For manager 1 it leaves out 12Ab, which counts
  // as taking it away; for manager 3 one bad designation refuses the whole text, so 12Ac isn't
  // assigned either. The loop checks that the three lists stay as they were.
  const Refusal refusals[] = {
      // A stand cannot be taken away, only given to another manager.
      {1, "12Ac",
       "V porostech OLH nelze mazat, pokud chcete ubrat porost, zapište jej k novému OLH. Oddělujte mezerou."},
      {3, "12Ac 12ab",
       "Chyba při vkládání porostu u OLH3:\"Jmeno porostu nebo porostni skupiny \"12ab\" musí být označení "
       "dílce velkým písmenem.\""},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.text);
    services.ui.Clear();
    EXPECT_FALSE(m->SetNamePorostuOLH(r.manager, r.text));
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0], r.message);
    EXPECT_EQ(m->GetNamePorostuOLH(1), " 12Ab");
    EXPECT_EQ(m->GetNamePorostuOLH(2), " 13Ba");
    EXPECT_EQ(m->GetNamePorostuOLH(3), "");
  }

  // A stand of another owner is named and passed over; the rest is assigned.
  services.ui.Clear();
  EXPECT_TRUE(m->SetNamePorostuOLH(3, "99Za 12Ac"));
  EXPECT_EQ(Shown(), std::vector<std::string>{" Porost \"99Za\" nepatří majiteli."});
  EXPECT_EQ(m->GetNamePorostuOLH(3), " 12Ac");
}

TEST_F(OwnerRowsTest, MunicipalityOfACadastralArea) {
  // KU6 leads from the area to its municipality and OBCE from there to CISORP, to which 200000 is
  // added: 600001 gives 500011, then 1101, then 201101. Area 600004 names a municipality that OBCE
  // lacks and gives 0.
  Table* ku6 = MakeTable("KU6.DB",
                         {{"KODKU6", FieldType::Integer, 0}, {"KODOB", FieldType::String, 6}},
                         {"KODKU6"}, {{"600001", "500011"}, {"600002", "500011"}, {"600003", "500020"},
                                      {"600004", "599999"}});
  Table* obce = MakeTable("OBCE.DB", {{"KODOB", FieldType::String, 6}, {"CISORP", FieldType::Integer, 0}},
                          {"KODOB"}, {{"500011", "1101"}, {"500020", "2202"}});
  struct Case {
    int32_t ku;
    int32_t orp;
  };
  // In this order: the second call finds the municipality already current;
  // a code neither table knows answers 0 wherever the tables stood.
  for (const Case& c : {Case{600001, 201101}, Case{600002, 201101}, Case{600003, 202202}, Case{699999, 0},
                        Case{600004, 0}, Case{600001, 201101}}) {
    SCOPED_TRACE(c.ku);
    EXPECT_EQ(GetOrpFromKu6(c.ku, *ku6, *obce), c.orp);
  }
}

TEST_F(OwnerRowsTest, PersonalDataStaysOutOfMessages) {
  Tmajetky* m = Owner("1", "5");
  m->RodneCis_C = "7801011234";
  m->AdrUlice_C = "Lesní 12";
  // Neither value is accepted, so each gives one message. The one for PSC_C names the property
  // without the value; the other quotes it.
  m->LoadPropertiesFromList({"PSC_C=602 00 Brno", "TEZB_VYP_C=mnoho"});
  const std::vector<std::string> shown = Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].find("602 00"), std::string::npos);
  EXPECT_NE(shown[0].find("PSC_C"), std::string::npos);
  EXPECT_NE(shown[1].find("mnoho"), std::string::npos);  // other values are still named

  // Nothing the stand-list editing says carries the owner's data.
  Stand(m, 1, "A", "a");
  m->SetNamePorostuOLH(1, "1Aa 5Xx 7z");
  // Shown still holds the two messages from loading, so they are searched here as well.
  for (const std::string& text : Shown()) {
    EXPECT_EQ(text.find("7801011234"), std::string::npos);
    EXPECT_EQ(text.find("Lesní 12"), std::string::npos);
  }
}

TEST_F(OwnerRowsTest, SelectableTextListsComeWithTheirRecord) {
  auto* p = new TPoznNmdDto();
  owned.push_back(p);
  ASSERT_NE(p->GetPoznamky(), nullptr);
  ASSERT_NE(p->GetNmd(), nullptr);
  ASSERT_NE(p->GetDto(), nullptr);
  EXPECT_NE(p->GetPoznamky(), p->GetNmd());
  EXPECT_NE(p->GetNmd(), p->GetDto());
}

}  // namespace
}  // namespace sulka::testing
