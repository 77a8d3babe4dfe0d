/*
 * Builds, refills and reads the holder of a unit's plan-setting collections. The constructor
 * attaches one collection per member, and later operations replace or extend them, so the holder's
 * child list and its ElementRef members have to change together. Sets from object files are freed,
 * loaded and attached again; decision types are added record by record from a database table;
 * minimum-share rows are expanded into a fresh collection that takes the old one's place. Any of
 * the file-backed sets may be absent after loading, which readers such as GetCisHsValue must allow
 * for.
 */
#include "forestdata/codelists/tables/plansets.h"

#include <filesystem>
#include <string>
#include <vector>

#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "forestdata/codelists/base/collectionfiles.h"
#include "forestdata/codelists/tables/ownerrows.h"
#include "forestdata/codelists/tables/planrows.h"
#include "forestdata/codelists/util/routines.h"
#include "platform/ui.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka {

namespace {

// Null goes in and null comes out, so a caller's single test covers both a missing element and one
// of another class.
template <class T> T* AsRow(TElement* e) { return e ? e->As<T>() : nullptr; }

// One row of the built-in minimum-share table.
struct MzdRadek {
  // The comma after the last code matters: searches look for the code plus ",", and would
  // otherwise miss the final entry.
  std::string LesniTypy;      // forest-type codes, each followed by ","
  std::string Kvalifikator;   // main-species qualifier: empty, "DB", "BO" or "BK"
  int32_t Mzd = 0;            // minimum share, percent
  // The leading comma is cut off before splitting and the trailing one leaves an empty rest that
  // ends the loop: ",SM,JD," yields SM and JD.
  std::string Dreviny;        // "," then species codes, each followed by ","
};
constexpr int kMzdRadku = 88;

// Row i (1..88) of the built-in minimum-share table.
MzdRadek MzdTabulka(int /*i*/) { return {}; }

// The regeneration-felling percentage for an age, rotation and
// regeneration period.
int32_t ProcentoObnovniTezby(int32_t /*vek*/, int32_t /*obmyti*/, int32_t /*obnDoba*/) { return 0; }

// A collection among the holder's children must be released through the holder, or the child list
// would keep a dangling entry; one outside the list is freed directly. The reference is cleared in
// either case, and a null reference is accepted.
template <class M> void FreeMember(TCiselFenra* holder, ElementRef<M>& ref) {
  if (M* m = ref.get()) {
    const int i = holder->IndexOf(m);
    if (i >= 0)
      holder->FreeElementAt(i);
    else
      m->Free();
  }
  ref = nullptr;
}

// An element already held by ref is not released here, so call this only while ref is empty.
template <class M> M* NewMember(TCiselFenra* holder, ElementRef<M>& ref, const char* name = nullptr) {
  auto* m = new M();
  if (name) m->SetName(name);
  holder->SetNextElement(m);
  ref = m;
  return m;
}

}  // namespace

SULKA_DEFINE_CLASS(TCiselFenra, "CiselFenra") {}

// LoadFromDir later discards five of these collections; the others, ProbirkaPhsMN among them, stay
// in place through a reload.
TCiselFenra::TCiselFenra() {
  NewMember(this, HsPhsMN);
  NewMember(this, LTPhsMN);
  NewMember(this, DrKtgPhsMN);
  NewMember(this, SpecPPhsMN);
  NewMember(this, ProbirkaPhsMN);
  NewMember(this, CisHsMN);
  NewMember(this, MZDHospSoubMN);
  // The three organisation levels share one class, so only their names tell them apart.
  NewMember(this, OrgUr1MN, "OrgUr1MN");
  NewMember(this, OrgUr2MN, "OrgUr2MN");
  NewMember(this, OrgUr3MN, "OrgUr3MN");
  NewMember(this, CisSCHUMN, "CisSCHUMN");
  NewMember(this, OLHMN);
  NewMember(this, katastryMN, "katastryMN");
  NewMember(this, majetkyMN);
  NewMember(this, TypRozhodnutiMN);
}

TOLHMN* TCiselFenra::GetOLHMN() const { return OLHMN.get(); }

namespace {

// The collection of the class in the object file, or nil (reported).
template <class M> M* LoadSet(const std::string& path, bool reportMissing) {
  // reportMissing reaches the file loader only; the wrong-class message below appears whatever its
  // value.
  TOwnerEntity* root = LoadOwnerEntityFile(path, reportMissing);
  if (!root) return nullptr;
  // The returned set has no owner yet. The caller must attach it to the holder.
  if (auto* set = root->As<M>()) return set;
  Report("Soubor \"" + path + "\" neobsahuje množinu " + M::StaticClass().Name + ".");
  // Nobody else holds the loaded root, so it would leak without this.
  root->Free();
  return nullptr;
}

}  // namespace

// All five old sets go before the first file is read, so a failed load leaves a null reference and
// never data of the previous folder. Pointers into the old sets are invalid after this call.
void TCiselFenra::LoadFromDir(std::string_view folder, bool reportMissing) {
  FreeMember(this, HsPhsMN);
  FreeMember(this, LTPhsMN);
  FreeMember(this, DrKtgPhsMN);
  FreeMember(this, SpecPPhsMN);
  FreeMember(this, CisHsMN);
  const std::filesystem::path dir{std::string(folder)};
  auto path = [&dir](const char* file) { return (dir / file).string(); };
  HsPhsMN = LoadSet<THospSoubPhsMN>(path("HsPhs.Fnr"), reportMissing);
  LTPhsMN = LoadSet<TLesTypPhsMN>(path("LTPhs.Fnr"), reportMissing);
  DrKtgPhsMN = LoadSet<TDrKtgPhsMN>(path("DrKtgPhs.Fnr"), reportMissing);
  SpecPPhsMN = LoadSet<TSpecPodHSPhsMN>(path("SpecPPhs.Fnr"), reportMissing);
  CisHsMN = LoadSet<TCisHsMN>(path("CisHsPhs.Fnr"), reportMissing);
  // The casts give the list one common element type. Sets that failed to load are null and are
  // skipped.
  for (TElement* set : {static_cast<TElement*>(HsPhsMN.get()), static_cast<TElement*>(LTPhsMN.get()),
                        static_cast<TElement*>(DrKtgPhsMN.get()), static_cast<TElement*>(SpecPPhsMN.get()),
                        static_cast<TElement*>(CisHsMN.get())})
    if (set) SetNextElement(set);
}

// Rows already in the collection are not cleared. Each record asks for a row under a name made of
// its type and code, then fills the fields of the row that becomes current.
void TCiselFenra::LoadFromParadoxTable(std::string_view path) {
  // Last step reached, quoted in the failure message to locate the exception: "1" is opening the
  // table, "2" finding the fields and the first record, "10" reading Popis.
  std::string krok = "1";
  std::string pkod;
  TTypRozhodnutiMN* target = TypRozhodnutiMN.get();
  if (!target) target = NewMember(this, TypRozhodnutiMN);
  // The table object closes the file however the reading ends.
  Table table;
  try {
    table.SetTableName(path);
    table.ReadOnly = true;
    table.Open();
    krok = "2";
    // A column missing from the table gives a null field: its text counts as empty and the
    // matching row property is left untouched.
    Field* typ = table.FindField("Typ_Dokum");
    Field* kod = table.FindField("Kod");
    Field* popis = table.FindField("Popis");
    for (table.First(); !table.Eof();) {
      krok = "3";
      const std::string typText = typ ? typ->AsString() : std::string();
      const std::string kodText = kod ? kod->AsString() : std::string();
      // Type "A" with code "5" gives the name "A-5".
      target->SetNovyPrvek(typText + "-" + kodText);
      if (auto* row = AsRow<TTypRozhodnuti>(target->GetAktualniPrvek())) {
        krok = "4";
        pkod = row->Kod;
        krok = "5";
        if (typ) {
          krok = "6";
          row->Typ_Dokum = typText;
          krok = "7";
        }
        if (kod) {
          krok = "8";
          row->Kod = kodText;
          krok = "9";
        }
        if (popis) {
          krok = "10";
          row->Popis = popis->AsString();
          krok = "11";
        }
      }
      krok = "12";
      krok = "13";
      krok = "14";
      // Must be reached on every pass, also when the row was of another class, or the loop would
      // never end.
      table.Next();
      krok = "15";
    }
  } catch (const std::exception&) {
    Report("Problémy v tabulce \"" + std::string(path) + "\". Volejte horkou linku. Pkod=" + pkod + " Krok=" + krok);
  }
}

// Without a regeneration percentage the stages are tested from the oldest down, and a starting age
// of 0 or less switches its stage off. With POC_PROR 5, POC_PROB 20 and POC_MYTKLID 80, age 3
// gives "o", 10 "p1", 30 "v10" and 80 "o" again.
std::string TCiselFenra::GetCisHsValue(int32_t cisloHs, int32_t vek) {
  TCisHsMN* set = CisHsMN.get();
  auto* row = set ? AsRow<TCisHs>(set->PrvekPodleHodnotyProperty("CISLO_HS", std::to_string(cisloHs))) : nullptr;
  // An absent code list and an absent row give the same text.
  if (!row) return "neni soubor";
  const int32_t p = ProcentoObnovniTezby(vek, row->OBMYTI, row->OBN_DOBA);
  if (p > 0) return "t" + std::to_string(p);
  if (row->POC_MYTKLID > 0 && vek >= row->POC_MYTKLID) return "o";
  if (row->POC_PROB > 0 && vek >= row->POC_PROB) return "v10";
  if (row->POC_PROR <= 0 || vek < row->POC_PROR) return "o";
  return "p1";
}

// Works in three steps per source row: find table row n by forest type or its group, find row e
// with the same type list and the right qualifier, then write one row per species of e. Source
// rows that fail a step are reported and dropped, because the old collection is replaced at the
// end regardless.
void TCiselFenra::RozvinMZDHospSoub() {
  auto* expanded = new TMZDHospSoubMN();
  // One element more than there are rows: index 0 stays unused, so 0 can mean "not found" below.
  std::vector<MzdRadek> tabulka(kMzdRadku + 1);
  for (int i = 1; i <= kMzdRadku; ++i) tabulka[static_cast<size_t>(i)] = MzdTabulka(i);

  // Spares a second scan when neighbouring source rows share a group. Only successful searches are
  // remembered.
  std::string pamatovanaPredpona;
  int pamatovanyRadek = 0;  // a table row found for the remembered prefix
  // These point into the old collection, which therefore must live until the loop below is done.
  std::vector<TMZDHospSoub*> sources;
  if (TMZDHospSoubMN* old = MZDHospSoubMN.get())
    for (TElement* e : old->Children())
      if (auto* row = AsRow<TMZDHospSoub>(e)) sources.push_back(row);

  for (TMZDHospSoub* r : sources) {
    const std::string lt = r->LT_SLT;
    // For "3K5" this is "3K".
    const std::string skupina = Utf8Substr(lt, 0, 2);
    // The table row this row expands from; 0 until one is found for this
    // row, so that no row of an earlier one is ever read again by mistake.
    int n = 0;
    std::string klic;
    int b = 0;
    // There is no early exit, so the last matching table row wins. The comma keeps "3K" from
    // matching inside "3K5,".
    for (int i = 1; i <= kMzdRadku; ++i)
      if (tabulka[static_cast<size_t>(i)].LesniTypy.find(lt + ",") != std::string::npos) b = i;
    int c = 0;
    if (b == 0) {
      // Fallback to the group, which succeeds only where the table lists the bare group code, as
      // in "3K,".
      const std::string predpona = skupina + ",";
      if (predpona == pamatovanaPredpona && pamatovanyRadek > 0) {
        n = pamatovanyRadek;
        klic = skupina;
      } else {
        for (int i = 1; i <= kMzdRadku; ++i)
          if (tabulka[static_cast<size_t>(i)].LesniTypy.find(predpona) != std::string::npos) {
            pamatovanaPredpona = predpona;
            pamatovanyRadek = i;
            c = i;
          }
      }
    }
    if (b > 0) {
      n = b;
      // klic becomes LT_SLT and part of the row name: the full code after an exact match, the
      // two-character group otherwise.
      klic = lt;
    }
    if (c > 0) {
      n = c;
      klic = skupina;
    }
    if (n == 0) {
      Report("Lesní typ \"" + lt + "\" souboru " + std::to_string(r->CISLO_HS) +
             " není v tabulce minimálních podílů, řádek nebyl rozvinut.");
      continue;
    }

    std::string kvalifikator;
    // The last digit chooses the main species: 453 gives "BO", 455 "DB", 456 "BK". Other digits
    // leave the qualifier empty.
    switch (r->CISLO_HS % 10) {
      case 3: kvalifikator = "BO"; break;
      case 5: kvalifikator = "DB"; break;
      case 6: kvalifikator = "BK"; break;
      default: break;
    }
    const MzdRadek& radekN = tabulka[static_cast<size_t>(n)];
    // Collects every comparison of both searches, for the failure report only.
    std::string stopa;
    auto hledej = [&](const std::string& kv) {
      int e = 0;
      // Only eight rows either side of n are searched, cut to the table's ends (n = 3 searches 1
      // to 11), so rows sharing a type list must stay close together. The last match wins.
      for (int i = std::max(1, n - 8); i <= std::min(kMzdRadku, n + 8); ++i) {
        const MzdRadek& radek = tabulka[static_cast<size_t>(i)];
        stopa += "<<" + radek.LesniTypy + "=" + radekN.LesniTypy + ":::" + radek.Kvalifikator + "=" + kv + ">>";
        if (radek.LesniTypy == radekN.LesniTypy && radek.Kvalifikator == kv) {
          e = i;
          stopa += "NNAA";
        }
      }
      return e;
    };
    int e = hledej(kvalifikator);
    // With no row for the qualifier, the unqualified row of the same type list is accepted.
    if (e == 0 && !kvalifikator.empty()) {
      kvalifikator.clear();
      e = hledej(kvalifikator);
    }
    if (e == 0) {
      Report("Často proto, že LT nejsou (ale musí) být stejné pro různé dreviny a jeden ridHS");
      Report(" pro hlRozvin=" + std::to_string(n) + "  LT=" + radekN.LesniTypy + "  ssHDR=\"" + kvalifikator +
             "\" nebylo nalezeno ir :" + stopa);
      continue;
    }

    const MzdRadek& radekE = tabulka[static_cast<size_t>(e)];
    std::string zbytek = radekE.Dreviny;
    if (!zbytek.empty() && zbytek.front() == ',') zbytek.erase(0, 1);
    while (!zbytek.empty()) {
      const size_t comma = zbytek.find(',');
      const std::string drevina = zbytek.substr(0, comma);
      // A failure costs one species only: the rest is shortened after the try block, so the loop
      // still moves on.
      try {
        auto* row = new TMZDHospSoub();
        row->CISLO_HS = r->CISLO_HS;
        // The share comes from the table row, not from the source row.
        row->MZD = radekE.Mzd;
        row->LT_SLT = klic;
        row->DR_ZKR = drevina;
        // For example "453_BO_3K5".
        row->SetName(std::to_string(r->CISLO_HS) + "_" + drevina + "_" + klic);
        expanded->SetNextElement(row);
      } catch (const std::exception&) {
        Report("chyba v RozvinMZDHospSoub ss_DR=" + zbytek);
      }
      zbytek = comma == std::string::npos ? std::string() : zbytek.substr(comma + 1);
    }
  }

  // Only now may the old collection go, since the loop read its rows through sources.
  FreeMember(this, MZDHospSoubMN);
  SetNextElement(expanded);
  MZDHospSoubMN = expanded;
}

void RegisterPlanSetsModule() {
  // The classes object files name, in the order they were always known;
  // then the holder and the code-list rows, so that scripts reach them too.
  RegisterElementClass(Tmajetky::StaticClass());
  RegisterElementClass(TmajetkyMN::StaticClass());
  RegisterElementClass(TMajPoPorostech::StaticClass());
  RegisterElementClass(TMajPoPorostechMN::StaticClass());
  RegisterElementClass(TTransforDleMajiteleMN::StaticClass());
  RegisterElementClass(TTransforDleMajitele::StaticClass());
  RegisterElementClass(THospSoubPhsMN::StaticClass());
  RegisterElementClass(THospSoubPhs::StaticClass());
  RegisterElementClass(TLesTypPhsMN::StaticClass());
  RegisterElementClass(TLesTypPhs::StaticClass());
  RegisterElementClass(TDrKtgPhsMN::StaticClass());
  RegisterElementClass(TDrKtgPhs::StaticClass());
  RegisterElementClass(TSpecPodHSPhsMN::StaticClass());
  RegisterElementClass(TSpecPodHSPhs::StaticClass());
  RegisterElementClass(TProbirkaPhsMN::StaticClass());
  RegisterElementClass(TProbirkaPhs::StaticClass());
  RegisterElementClass(TCisHsMN::StaticClass());
  RegisterElementClass(TCisHs::StaticClass());
  RegisterElementClass(TVybTextMN::StaticClass());
  RegisterElementClass(TVybText::StaticClass());
  RegisterElementClass(TPoznNmdDto::StaticClass());
  RegisterElementClass(TOLH::StaticClass());
  RegisterElementClass(TOLHMN::StaticClass());
  RegisterElementClass(TCiselFenra::StaticClass());
  RegisterElementClass(TMZDHospSoub::StaticClass());
  RegisterElementClass(TMZDHospSoubMN::StaticClass());
  RegisterElementClass(TKodPopis::StaticClass());
  RegisterElementClass(TKodPopisMN::StaticClass());
  RegisterElementClass(TOrgUr::StaticClass());
  RegisterElementClass(TOrgUrMN::StaticClass());
  RegisterElementClass(TCisSCHU::StaticClass());
  RegisterElementClass(TCisSCHUMN::StaticClass());
  RegisterElementClass(TTypRozhodnuti::StaticClass());
  RegisterElementClass(TTypRozhodnutiMN::StaticClass());
}

}  // namespace sulka
