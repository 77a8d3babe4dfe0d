/*
 * Keeps the state and layout of three dialogs apart from any window: the transfer choice, the
 * nature-protection kind and the backup question. A table of texts and a table of columns drive
 * the transfer dialog, whose constructor turns them into places and check boxes ticked from the
 * caller's set. Each Ask function looks up a run service, hands it the dialog if there is one, and
 * then reads the answer from the dialog's own state. The service may therefore be absent or leave
 * the dialog open; the first two questions then fall back to a default of their own. Ticks live in
 * the boxes until a confirmed finish writes them into the set.
 */
#include "forestdata/inventory/transfer/dialogs.h"

#include <algorithm>
#include <stdexcept>

#include "forestdata/records/grid/recordgrid.h"
#include "platform/services.h"

namespace sulka {

// ---------------------------------------------------------------------------
// The transfer choice

namespace {

// These macros work by joining adjacent string literals, so the arguments must be literals
// themselves; a variable would not compile. The argument names the place in the Kev data, which
// lets the same sentence serve several land kinds.
#define PLOCHA0(kde) \
  "Načíst PLOCHU z DETu do PLOCHY0 " kde " v kevu. Nic se nepřepočítává, pouze se načte plocha0, plocha LHP se nemění."
#define VYMERA(kde) "Načíst VYMERU z DETu do VYMERY " kde " v kevu. Nic se nepřepočítává, pouze se načte výměra."
#define KVAL(kde) \
  "Načíst KVAL_P z DETu do KVAL_P " kde " v kevu. Dle kvality dosadit do plochy LHP buďto plochu0 nebo výměru."
#define KU(kde) "Načíst KU_KOD z DETu do KU_KOD " kde " v kevu."
// The second argument ends the sentence and brings its own full stop where there is one.
#define ORP(kde, doplni)                                                                                     \
  "Načíst KU_KOD z DETu do ORPzKU6 " kde " v kevu. Procedura ORPzKU6 najde podle seznamu příslušné ORP a " \
  "doplní jej do " doplni
#define SKPARC(kde) " Načíst SK_PARC z DETu do SKUPPARC " kde " v kevu."
#define KATPAR(kde) \
  " Načíst KATPAR_KOD z DETu do POT_VLAST " kde " v kevu. Projeví se v kevu i u vlatnosti KAT_PAR_KOD."
// Here the argument comes first and the shared reminder about the DET_TYP layer follows, so the
// argument should not end in a full stop.
#define TYP(co) co ".  V qaru musí být přítomna vrstva typlogie DET_TYP."

// The position of a row is its item number: the constructor casts the index straight to
// SPozadovaneNacteniZQaru, and NactQarColumns refers to the same numbers. Inserting or moving a
// row would pair texts with the wrong items. A row too few would still compile and leave the last
// item with empty texts, since std::array fills up missing elements.
const std::array<NactQarBoxText, kPocetPozadovanychNacteni> kBoxTexts = {{
    {"CHBxmPLOCHAdoPlocha0PSK", "PLOCHA-->Plocha0PSK", PLOCHA0("v porostní skupině")},
    {"CHBxmVYMERAdoVymeraPSK", "VYMERA-->VymeraPSK", VYMERA("v porostní skupině")},
    {"CHBxmPLOCHAdoPlocha0BZL", "PLOCHA-->Plocha0BZL", PLOCHA0("v bezlesí")},
    {"CHBxmVYMERAdoVymeraBZL", "VYMERA-->VymeraBZL", VYMERA("v bezlesí")},
    {"CHBxmPLOCHAdoPlocha0JP", "PLOCHA-->Plocha0JP", PLOCHA0("v jiných pozemcích")},
    {"CHBxmVYMERAdoVymeraJP", "VYMERA-->VymeraJP", VYMERA("v jiných pozemcích")},
    {"CHBxmPLOCHAdoPlocha0OST", "PLOCHA-->Plocha0OST", PLOCHA0("v ostatních")},
    {"CHBxmVYMERAdoVymeraOST", "VYMERA-->VymeraOST", VYMERA("v ostatních")},
    {"CHBxmMAJ_KODdoMAJ_KOD", "MAJ_KOD-->MAJ_KOD", "Načíst MAJ_KOD z DETu do MAJ_KOD v porostu v kevu."},
    {"CHBxmMAJ_DRUHdoMAJ_DRUH", "MAJ_DRUH-->MAJ_DRUH", "Načíst MAJ_DRUH z DETu do MAJ_DRUH v porostu v kevu."},
    {"CHBxmKVAL_PdoPSK_KVAL_Vypocet", "KVAL_P-->PSK_KVAL_Vypocet",
     "Načíst KVAL_P z DETu do KVAL_P v porostní skupině v kevu. Dle kvality dosadit do plochy LHP buďto plochu0 "
     "nebo výměru a přepočítat zásoby, těžby a plochy dle plochy LHP"},
    {"CHBxmKVAL_PdoBZL_KVAL_Vypocet", "KVAL_P-->BZL_KVAL_Vypocet", KVAL("v bezlesí")},
    {"CHBxmKVAL_PdoJP_KVAL_Vypocet", "KVAL_P-->JP_KVAL_Vypocet", KVAL("v jiném pozemku")},
    {"CHBxmKVAL_PdoOST_KVAL_Vypocet", "KVAL_P-->OST_KVAL_Vypocet", KVAL("v ostatní")},
    {"CHBxmKU_KODdoKU_KODPSK", "KU_KOD-->KU_KODPSK", KU("v porostní skupině")},
    {"CHBxmKU_KODdoORPzKU6PSK", "KU_KOD-->ORPzKU6PSK", ORP("v porostní skupině", "porostní skupiny.")},
    {"CHBxmSK_PARCdoSKUPPARCPSK", "SK_PARC-->SKUPPARCPSK", SKPARC("v porostní skupině")},
    {"CHBxmKATPAR_KODdoPOT_VLASTPSK", "KATPAR_KOD-->POT_VLASTPSK", KATPAR("v porostní skupině")},
    {"CHBxmKU_KODdoKU_KODBZL", "KU_KOD-->KU_KODBZL", KU("v bezlesí")},
    {"CHBxmKU_KODdoORPzKU6BZL", "KU_KOD-->ORPzKU6BZL", ORP("v bezlesí", "bezlesí.")},
    {"CHBxmSK_PARCdoSKUPPARCBZL", "SK_PARC-->SKUPPARCBZL", SKPARC("v bezlesí")},
    {"CHBxmKATPAR_KODdoPOT_VLASTBZL", "KATPAR_KOD-->POT_VLASTBZL", KATPAR("v bezlesí")},
    {"CHBxmKU_KODdoKU_KODJP", "KU_KOD-->KU_KODJP", KU("v jiný pozemek")},
    {"CHBxmKU_KODdoORPzKU6JP", "KU_KOD-->ORPzKU6JP", ORP("v jiný pozemek", "jiný pozemek.")},
    {"CHBxmSK_PARCdoSKUPPARCJP", "SK_PARC-->SKUPPARCJP", SKPARC("v jiný pozemek")},
    {"CHBxmKATPAR_KODdoPOT_VLASTJP", "KATPAR_KOD-->POT_VLASTJP", KATPAR("v jiný pozemek")},
    {"CHBxmKU_KODdoKU_KODOST", "KU_KOD-->KU_KODOST", KU("v ostatní")},
    {"CHBxmKU_KODdoORPzKU6OST", "KU_KOD-->ORPzKU6OST", ORP("v ostatní", "ostatní")},
    {"CHBxmSK_PARCdoSKUPPARCOST", "SK_PARC-->SKUPPARCOST", SKPARC("v ostatní")},
    {"CHBxmKATPAR_KODdoPOT_VLASTOST", "KATPAR_KOD-->POT_VLASTOST", KATPAR("v ostatní")},
    {"CHBxmZVL_STATUTdoZvlStVcetnePrekryvu", "ZVL_STATUT-->ZvlStVcetnePrekryvu",
     "Načíst ZVL_STATUT z DETu do ZvlStVcetnePrekryvu v porostu v kevu. Násobné zvl.statuty ve ZVL_STATUT musí být "
     "odděleny čárkou."},
    {"CHBxmKATSdoKategorieVcetnePrekryvu", "KATS-->KategorieVcetnePrekryvu",
     "Načíst KATS z DETu do KategorieVcetnePrekryvu v porostu v kevu. Kategorie v překryvu v KATS musí být odděleny "
     "čárkou."},
    {"CHBxmKATSdoTB_PorKtg", "KATS do tabulky TB_PorKtg",
     "Načíst katagorii KAT z DETu do tabulky PHS/PorKtg.DB - Tabulka se zobrazuje v KEV/Číselníky "
     "PHS/Ochrana/Smluv.chr.území/Kategorie"},
    {"CHBxmZVL_STATUTdoTB_PorZvl", "ZVL_STATUT do tabulky TB_PorZvl",
     "Načíst ZVL_STATUT z DETu do tabulky PHS/PorZvl.DB - Tabulka se zobrazuje v KEV/Číselníky "
     "PHS/Ochrana/Smluv.chr.území/Zvláštní Statut"},
    {"CHBxmLTdoLTPSK", "LT-->LT", TYP("Z vrstvy typlogie DET_TYP doplní do porostní skupiny, bezlesí lesní typ")},
    {"CHBxmLTdoLT", "LT-->LT",
     TYP("Z vrstvy typlogie DET_TYP doplní do bezlesí, jiného pozemku a ostatních lesní typ")},
    {"CHBxmSLTdoSLTPSK", "SLT-->SLT",
     TYP("Z vrstvy typlogie DET_TYP doplní do porostní skupiny soubor lesních typů")},
    {"CHBxmSLTdoSLTBzlJPOst", "SLT-->SLT",
     TYP("Z vrstvy typlogie DET_TYP doplní do  bezlesí, jiného pozemku a ostatních soubor lesních typů")},
    {"CHBxmLES_OBLDoLES_OBL", "LES_OBL-->LES_OBL",
     TYP("Z vrstvy typlogie DET_TYP doplní do porostu v kevu lesní oblast")},
    {"CHBxmLO_CASTDoLES_PODOBL", "LO_CAST-->LES_PODOBL",
     TYP("Z vrstvy typlogie DET_TYP doplní lesní podoblast(LO_CAST) do porostu v kevu(LES_PODOBL) ")},
    {"CHBxmDalsiLTdoPSK_TEXT", "DalsiLT-->PSK_TEXT",
     " Do poznámky u porostní skupiny vypíše další lesní typy, které se na ploše skupiny také vyskytují. Jsou "
     "seřazené podle velikosti zaujaté plochy. V qaru musí být přítomna vrstva typlogie DET_TYP"},
    {"CHBxmPocetCastiDoPocetCasti", "PocetCasti-->PocetCasti",
     " V Qaru zjistí počet částí porostní skupiny a načte je do vlasnosti PocetCasti v porostní skupině v kevu. "
     "Pokud je PocetCasti větši než 1,  v hosp.knize se tiskne do poznámky u skupiny. "},
    {"CHBxmPocetCastiDoPSK_TEXT", "PocetCasti-->PSK_TEXT",
     " V Qaru zjistí počet částí porostní skupiny a načte je do textu v porostní skupině v kevu. Pokud je "
     "PocetCasti větši než 1,  v hosp.knize se tiskne do poznámky u skupiny. "},
    {"CHBxmLVSdoLVS", "LVS-->LVS", "Z LVS ve vrstvě DET doplní LVS do porostní skupiny."},
    {"CHBxmLVSdoLVSBzlJPOst", "LVS-->LVS", "Z LVS ve vrstvě DET doplní LVS do bezlesí, jiného pozemku a ostatních."},
    {"CHBxmLVdoCislo_Tel", "LV-->Cislo_Tel",
     "Z LV ve vrstvě DET doplní cislo_TEL do porostní skupiny, bezlesí, jiného pozemku a ostatních."},
    {"CHBxmDoplnBezlJinOSTKdyzNeni", "DoplnBezlJinOSTKdyzNeni",
     "Pokud  bezlesí, jiný poz. nebo ostatní je v Qaru a není v Kevu, tak se v Kevu vytvoří"},
    // The transfer treats this item exactly as the one above; the text says
    // so rather than promise a deletion that never happens.
    {"CHBxmSmazADoplnBezlJinOST", "SmazADoplnBezlJinOST",
     "Stejné jako DoplnBezlJinOSTKdyzNeni: pokud bezlesí, jiný poz. nebo ostatní je v Qaru a není v Kevu, tak se v "
     "Kevu vytvoří. Nic se nemaže."},
    {"CHBxmBLABLABLAdoBZL_DRUH", "(vlastnost DET)-->BZL_DRUH",
     "Dle retezce uvedeného v Pol.DETu 1 najde  ve vrstvě DET vlastnost a její hodnotu doplní do druhu v bezlesí a "
     "jiném pozemku v Kevu"},
    {"CHBxmLS_KODDoOrgUr", "LS_KOD-->Org_Uroven",
     "Načíst LS_KOD z DETu do organizační úrovně v porostu v kevu. Číslo organizační úrovně určuje připojené menu."},
    {"CHBxmKULTURAdoDRUH_POZJP", "KULTURA-->DRUH_POZ",
     "Provede překryv DETu s vrstvou parcel a načte z parcel Kulturu do DRUH_POZ v jiném pozemku v kevu. Pokud do "
     "jiného pozemku zasahuje vice parcel s odlišnou kulturou,  doplní do DRUH_POZ nejvíce plošně zastoupenou kuturu"},
    {"CHBxmKULTURAdoDRUH_POZOST", "KULTURA-->DRUH_POZ",
     "Provede překryv DETu s vrstvou parcel a načte z parcel Kulturu do DRUH_POZ v ostatním pozemku v kevu. Pokud do "
     "ostatního pozemku zasahuje vice parcel s odlišnou kulturou,  doplní do DRUH_POZ nejvíce plošně zastoupenou "
     "kuturu"},
    {"CHBxmPAS_OHRdoPAS_OHR", "PAS_OHR-->PAS_OHR", "Načíst PAS_OHR z DETu do PAS_OHR v porostu v kevu."},
}};

#undef PLOCHA0
#undef VYMERA
#undef KVAL
#undef KU
#undef ORP
#undef SKPARC
#undef KATPAR
#undef TYP

// The layout: five columns side by side; the tables' column continues below
// the stands' one, whose last control it follows. Each control sits 10 points plus its own height below
// the one above it.
constexpr int32_t kMargin = 8, kColumnStep = 208, kBoxWidth = 200, kLabelHeight = 13, kBoxHeight = 17,
                  kComboWidth = 110, kComboHeight = 21, kEditHeight = 21, kGap = 10;
constexpr int32_t kButtonWidth = 120, kButtonHeight = 25;
// Index of the tables' column in NactQarColumns; it has to follow that list if columns are added
// or reordered.
constexpr size_t kTablesColumn = 5;

// Only the Top of the control above counts, not its height. A label at 8 puts the first box (17
// high) at 8 + 10 + 17 = 35 and the next at 62; a combo (21 high) after a box at 197 lands at 228.
int32_t Below(const DialogPlace& above, int32_t ownHeight) { return above.Top + kGap + ownHeight; }

// Turns an item into an array index for the accessors below. A negative value becomes a huge
// size_t in the cast, so the one comparison rejects both ends of the range.
size_t Index(SPozadovaneNacteniZQaru item) {
  const auto n = static_cast<size_t>(item);
  if (n >= kPocetPozadovanychNacteni) throw std::out_of_range("transfer item out of range");
  return n;
}

}  // namespace

const std::array<NactQarBoxText, kPocetPozadovanychNacteni>& NactQarBoxTexts() { return kBoxTexts; }

// The rows are item numbers in display order, mixed with two markers for the combo and the edit
// field. Each item from 0 to 52 stands in exactly one column; one left out would get no place from
// the constructor, and one listed twice would keep only its later place. The list is built on the
// first call and lives until the program ends, so callers may keep the reference.
const std::vector<NactQarColumn>& NactQarColumns() {
  static const std::vector<NactQarColumn> columns = {
      {"Porost", {8, 9, 30, 31, 38, 39, 49, kNactQarCombo, 52}},
      {"Porostní skupina", {0, 1, 10, 14, 15, 16, 17, 34, 36, 40, 41, 42, 43, 45}},
      {"Bezlesí", {2, 3, 11, 18, 19, 20, 21, 46, 47, 35, 37, 44, 48, kNactQarEdit}},
      {"Jiný pozemek", {4, 5, 12, 22, 23, 24, 25, 50}},
      {"Ostatní", {6, 7, 13, 26, 27, 28, 29, 51}},
      {"Tabulky ktg, zvlst a ochr. prir.", {32, 33}},
  };
  return columns;
}

// Lays out the columns first, then makes the boxes. The layout runs from left to right because the
// tables' column needs the finished places of the first one.
TFSPPolNactQAR::TFSPPolNactQAR(TPozadovaneNacteni& set) : set_(set) {
  const auto& columns = NactQarColumns();
  for (size_t c = 0; c < columns.size(); ++c) {
    DialogPlace label{kMargin + static_cast<int32_t>(c) * kColumnStep, kMargin, kBoxWidth, kLabelHeight};
    // The sixth column would start at 8 + 5 * 208 = 1048; it is moved back under the first one
    // instead. The last box there has Top 255, so this label gets 255 + 10 + 13 = 278. The first
    // column must end in a box, not in a marker, because its last row is used as an index into
    // places_.
    if (c == kTablesColumn) {
      label.Left = labels_[0].Left;
      label.Top = Below(places_[static_cast<size_t>(columns[0].rows.back())], kLabelHeight);
    }
    labels_.push_back(label);
    // Points into labels_ only until the next push_back, which could move the elements; the next
    // column sets it anew before using it.
    const DialogPlace* above = &labels_.back();
    for (int row : columns[c].rows) {
      // The markers are tested before the row is used as an index, as they are not item numbers.
      // Both controls also become the one above, so the box after the combo follows at 228 + 10 +
      // 17 = 255.
      if (row == kNactQarCombo) {
        orgUrPlace_ = {label.Left, Below(*above, kComboHeight), kComboWidth, kComboHeight};
        above = &orgUrPlace_;
      } else if (row == kNactQarEdit) {
        ed1Place_ = {label.Left, Below(*above, kEditHeight), kBoxWidth, kEditHeight};
        above = &ed1Place_;
      } else {
        const auto n = static_cast<size_t>(row);
        places_[n] = {label.Left, Below(*above, kBoxHeight), kBoxWidth, kBoxHeight};
        above = &places_[n];
      }
    }
  }
  for (size_t n = 0; n < boxes_.size(); ++n) {
    auto box = MakeOwned<TCheckBoxNactQar>();
    box->SetName(std::string(kBoxTexts[n].name));
    box->PozadovaneNacteniZQaru = static_cast<int32_t>(n);
    // The number keeps boxes with equal captions apart: items 34 and 35 read "34.LT-->LT" and
    // "35.LT-->LT".
    box->Caption = std::to_string(n) + "." + std::string(kBoxTexts[n].caption);
    box->Vysvetleni = std::string(kBoxTexts[n].vysvetleni);
    box->Checked = set_.Contains(static_cast<SPozadovaneNacteniZQaru>(n));
    // Each box keeps the address of this dialog's memo_, so the dialog must stay where it was
    // constructed for as long as the boxes are used.
    box->Memo = &memo_;
    boxes_[n] = std::move(box);
  }
}

TFSPPolNactQAR::~TFSPPolNactQAR() = default;

// Prepares the dialog for a new answer. Clearing closed_ is what lets Finish work again; the ticks
// are not read from the set here but stay as the boxes hold them.
void TFSPPolNactQAR::Show() {
  active_ = "OKBtn";
  result_ = false;
  closed_ = false;
}

TCheckBoxNactQar* TFSPPolNactQAR::Box(SPozadovaneNacteniZQaru item) const { return boxes_[Index(item)].get(); }

const DialogPlace& TFSPPolNactQAR::BoxPlace(SPozadovaneNacteniZQaru item) const { return places_[Index(item)]; }

bool TFSPPolNactQAR::Checked(SPozadovaneNacteniZQaru item) const { return Box(item)->Checked; }

void TFSPPolNactQAR::ClickBox(SPozadovaneNacteniZQaru item) { Box(item)->Click(); }

// Sets the ticks directly, without going through Click as ClickBox does. The set stays untouched
// until OK.
void TFSPPolNactQAR::ZapVse() {
  for (auto& box : boxes_) box->Checked = true;
}

// Confirming after this stores an empty set.
void TFSPPolNactQAR::VypVse() {
  for (auto& box : boxes_) box->Checked = false;
}

void TFSPPolNactQAR::OK() { Finish(true); }
void TFSPPolNactQAR::Storno() { Finish(false); }
void TFSPPolNactQAR::Close() { Finish(false); }

// The first ending wins: a Close that arrives after OK returns at once and can neither withdraw
// the confirmation nor touch the set. Only Show opens the way for another answer.
void TFSPPolNactQAR::Finish(bool confirmed) {
  if (closed_) return;
  closed_ = true;
  result_ = confirmed;
  // Only a confirmed choice replaces the set: "Storno" and closing the
  // window leave the saved choices as they were, whatever the boxes show.
  if (!confirmed) return;
  // The set is rebuilt from nothing, so that items whose boxes were cleared drop out as well.
  set_.Clear();
  for (size_t n = 0; n < boxes_.size(); ++n)
    if (boxes_[n]->Checked) set_.Include(static_cast<SPozadovaneNacteniZQaru>(n));
}

// Returns an all-zero place for a name it does not know.
DialogPlace TFSPPolNactQAR::ButtonPlace(std::string_view name) const {
  // The buttons stand below the shorter columns of other land and other
  // areas, the confirming pair under the pair that ticks and clears.
  const int32_t top = Below(places_[static_cast<size_t>(SPozadovaneNacteniZQaru::KULTURAdoDRUH_POZJP)], 0) + 40;
  // Column 3 starts at 8 + 3 * 208 = 632, and the second button of a pair one column further, at
  // 840. With the last box of other land at 224, the upper pair stands at 224 + 10 + 40 = 274 and
  // the lower one two button heights below, at 324.
  const int32_t left = labels_[3].Left;
  if (name == "ButZapVse") return {left, top, kButtonWidth, kButtonHeight};
  if (name == "ButVypVse") return {left + kColumnStep, top, kButtonWidth, kButtonHeight};
  if (name == "OKBtn") return {left, top + 2 * kButtonHeight, kButtonWidth, kButtonHeight};
  if (name == "CancelBtn") return {left + kColumnStep, top + 2 * kButtonHeight, kButtonWidth, kButtonHeight};
  return {};
}

// Finds the lowest edge among all controls, since any column may be the longest. At present the
// edit field under the bare-land column decides: 390 + 21 = 411, so the memo starts at 421.
DialogPlace TFSPPolNactQAR::Memo1Place() const {
  int32_t bottom = 0;
  for (const DialogPlace& p : places_) bottom = std::max(bottom, p.Top + p.Height);
  bottom = std::max({bottom, ed1Place_.Top + ed1Place_.Height, orgUrPlace_.Top + orgUrPlace_.Height});
  // Spans the five columns: 5 * 208 - 8 = 1032 wide.
  return {kMargin, bottom + kGap, 5 * kColumnStep - kMargin, 80};
}

// The size follows from the memo, the lowest control: 8 + 1032 + 8 = 1048 wide and 421 + 80 + 8 =
// 509 high.
DialogPlace TFSPPolNactQAR::FormPlace() const {
  const DialogPlace memo = Memo1Place();
  return {0, 0, memo.Left + memo.Width + kMargin, memo.Top + memo.Height + kMargin};
}

// Returns true when the choice was confirmed, and then the set already holds it. Without a
// service, or with one that returns leaving the dialog open, the ticks are confirmed as they
// stand, so an unattended run goes on instead of counting as cancelled.
bool AskTransferChoice(TFSPPolNactQAR& dialog) {
  dialog.Show();
  if (auto& run = Services().Get<TransferChoiceRunService>()) run(dialog);
  // Nobody answered: the saved set stands, as confirmed.
  if (!dialog.Closed()) dialog.OK();
  return dialog.Result();
}

// ---------------------------------------------------------------------------
// The nature-protection kind

std::string OchrPrirRadioCaption(const OchrPrirRadio& radio) {
  // Without files there is nothing to line up, so the code stands without padding.
  if (radio.files.empty()) return std::string(radio.code);
  // The column is counted in characters, not bytes, so that the accented
  // codes line up with the others.
  constexpr size_t kColumn = 40;
  // In UTF-8 the bytes after the first one of a character have the form 10xxxxxx; skipping them
  // counts characters. An accented letter of two bytes thus counts once.
  size_t chars = 0;
  for (char ch : radio.code)
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++chars;
  std::string caption(radio.code);
  // A code of 12 characters gets 28 spaces. One of 40 or more still gets a single space, which
  // also keeps the subtraction from wrapping below zero.
  caption.append(chars < kColumn ? kColumn - chars : 1, ' ');
  return caption + "soubor " + std::string(radio.files);
}

// The flags are indexed by kind, and the order of kPrecedence, not that of the indices, decides
// between several: with both kOchrPrirZCHU and kOchrPrirEVL set, the result is kOchrPrirZCHU. No
// flag at all gives kOchrPrirNic.
int32_t OchrPrirKindOfChoice(const std::array<bool, 7>& chosenByKind) {
  constexpr int32_t kPrecedence[] = {kOchrPrirZCHU,      kOchrPrirUSESZvlSt, kOchrPrirUSESKod, kOchrPrirUSESNazev,
                                     kOchrPrirPO,        kOchrPrirCHKO,      kOchrPrirEVL};
  for (int32_t kind : kPrecedence)
    if (chosenByKind[static_cast<size_t>(kind)]) return kind;
  return kOchrPrirNic;
}

// An index outside the radios is ignored and the earlier selection stays.
void TFSpNactQarOchrPrir::Select(size_t index) {
  if (index < kOchrPrirRadioCount) selected_ = static_cast<int>(index);
}

// A negative selected_ means that no radio is chosen. At most one flag is set here, so the
// precedence has nothing to decide and the chosen radio's kind comes back.
int32_t TFSpNactQarOchrPrir::Kind() const {
  std::array<bool, 7> chosen{};
  if (selected_ >= 0) {
    const int32_t kind = kOchrPrirRadios[static_cast<size_t>(selected_)].kind;
    // kOchrPrirNic must not be used as an index: it is not among the seven flagged kinds but the
    // result when none is set.
    if (kind != kOchrPrirNic) chosen[static_cast<size_t>(kind)] = true;
  }
  return OchrPrirKindOfChoice(chosen);
}

// The batch kind counts only when the form was not closed, and one outside kOchrPrirEVL to
// kOchrPrirNic becomes kOchrPrirNic. Once the form is closed its own choice holds, even if nothing
// was selected and the result is kOchrPrirNic.
int32_t AskNatureProtectionKind(int32_t batchKind) {
  TFSpNactQarOchrPrir form;
  if (auto& run = Services().Get<NatureProtectionRunService>()) run(form);
  if (!form.Closed()) return batchKind >= kOchrPrirEVL && batchKind <= kOchrPrirNic ? batchKind : kOchrPrirNic;
  return form.Kind();
}

// ---------------------------------------------------------------------------
// The backup question

std::string AskBackup(TFDotNaZal& dialog) {
  // Unlike the other two questions, this one does not check whether the dialog was closed: without
  // a service the caller gets the answer the dialog already holds.
  if (auto& run = Services().Get<BackupQuestionRunService>()) run(dialog);
  return dialog.Answer();
}

}  // namespace sulka
