#pragma once
// The three questions of a transfer of map values into the inventory:
//
// - TFSPPolNactQAR, which of the 53 transfer items to carry (one check box
//   TCheckBoxNactQar per item, laid out in columns by the kind of element
//   they fill), with the organisation level and the map property that two
//   of the items read during the transfer;
// - TFSpNactQarOchrPrir, which kind of nature-protection code to carry;
// - TFDotNaZal, after a run that wrote into a new folder, which folder
//   keeps the source folder's name.
//
// Each class is the dialog's state and behaviour without a window; the
// windows (forestdata/inventory/qt) call it for every user action and tests
// play the user on it directly. The Ask... functions show a dialog modally
// through the installed runner; where nobody answers (batch runs, no
// window system) each dialog takes its safe default: the saved transfer
// set, confirmed; no protection kind (or the one the caller names); and
// keeping the old data ("ZALX").

#include <array>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "core/elements/owned.h"
#include "forestdata/codelists/tables/transfer.h"

namespace sulka {

class TCheckBoxNactQar;

// Where a control of a dialog sits, in the dialog's points.
struct DialogPlace {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
};

// --- the transfer choice ------------------------------------------------------

// One transfer item's box: its control name, caption text (without the
// "n." prefix) and the explanation shown when it is clicked.
struct NactQarBoxText {
  std::string_view name;
  std::string_view caption;
  std::string_view vysvetleni;
};
// By item number.
const std::array<NactQarBoxText, kPocetPozadovanychNacteni>& NactQarBoxTexts();

// A column of the choice dialog: its label and, top to bottom, the item
// numbers of its boxes. kNactQarEdit and kNactQarCombo stand for the edit
// and the organisation-level combo box where they come in the column.
inline constexpr int kNactQarEdit = -1;
inline constexpr int kNactQarCombo = -2;
struct NactQarColumn {
  std::string_view label;
  std::vector<int> rows;
};
const std::vector<NactQarColumn>& NactQarColumns();

inline constexpr std::string_view kCmbOrgUrItems[] = {"1 - správa", "2 - revír", "3 - lesní úsek"};

class TFSPPolNactQAR {
 public:
  // The boxes are made and ticked from the set, which the dialog keeps and
  // rebuilds when it is confirmed.
  explicit TFSPPolNactQAR(TPozadovaneNacteni& set = PozadovaneNacteni());
  ~TFSPPolNactQAR();
  TFSPPolNactQAR(const TFSPPolNactQAR&) = delete;
  TFSPPolNactQAR& operator=(const TFSPPolNactQAR&) = delete;

  std::string Caption = "Výběr přenášených údajů";

  // The form shown: "OKBtn" takes the focus and the result is false.
  void Show();
  const std::string& ActiveControl() const { return active_; }

  // The item's box (its name, caption "n.<text>", explanation, check).
  TCheckBoxNactQar* Box(SPozadovaneNacteniZQaru item) const;
  const DialogPlace& BoxPlace(SPozadovaneNacteniZQaru item) const;
  bool Checked(SPozadovaneNacteniZQaru item) const;
  // A click toggles the box and explains it in the memo.
  void ClickBox(SPozadovaneNacteniZQaru item);
  const std::vector<std::string>& Memo1() const { return memo_; }

  // Column labels in the order of NactQarColumns().
  const DialogPlace& LabelPlace(size_t column) const { return labels_.at(column); }

  // The organisation level the items of the organisation unit write.
  const std::string& CmbOrgUrText() const { return orgUr_; }
  void SetCmbOrgUrText(std::string_view text) { orgUr_ = std::string(text); }
  const DialogPlace& CmbOrgUrPlace() const { return orgUrPlace_; }
  // The map property the item BLABLABLAdoBZL_DRUH reads.
  const std::string& Ed1Text() const { return ed1_; }
  void SetEd1Text(std::string_view text) { ed1_ = std::string(text); }
  const DialogPlace& Ed1Place() const { return ed1Place_; }
  static constexpr std::string_view kEd1Name = "Ed1BLABLABLAdoBZL_DRUH";

  // The buttons.
  void ZapVse();  // "Připoj vše"
  void VypVse();  // "Odpoj vše"
  void OK();      // "Načíst z Qaru"
  void Storno();
  // Closing by any other means: as "Storno".
  void Close();

  bool Closed() const { return closed_; }
  // True only after "Načíst z Qaru".
  bool Result() const { return result_; }

  // The whole window and where its buttons and memo sit.
  DialogPlace FormPlace() const;
  DialogPlace ButtonPlace(std::string_view name) const;
  DialogPlace Memo1Place() const;

 private:
  void Finish(bool confirmed);

  TPozadovaneNacteni& set_;
  std::array<Owned<TCheckBoxNactQar>, kPocetPozadovanychNacteni> boxes_;
  std::array<DialogPlace, kPocetPozadovanychNacteni> places_;
  std::vector<DialogPlace> labels_;
  DialogPlace orgUrPlace_, ed1Place_;
  std::vector<std::string> memo_;
  std::string orgUr_ = "2 - revír";
  // Empty until the user names the property: no placeholder shows.
  std::string ed1_;
  std::string active_;
  bool closed_ = false, result_ = false;
};

// How the choice dialog is shown modally: the windowed program shows its
// window, which calls the dialog's operations until one of them closes it;
// tests play the user. A runner that leaves the dialog open (nobody could
// answer) and an empty one take the saved set as confirmed.
struct TransferChoiceRunService {
  using Value = std::function<void(TFSPPolNactQAR&)>;
  static constexpr std::string_view kName = "TransferChoiceRun";
};

// Shows the dialog; true when the choice was confirmed. The caller keeps
// the dialog while the transfer reads its organisation level and edit.
bool AskTransferChoice(TFSPPolNactQAR& dialog);

// --- the nature-protection kind -----------------------------------------------

// The kinds of nature-protection code a transfer carries, and "nothing".
inline constexpr int32_t kOchrPrirEVL = 0, kOchrPrirPO = 1, kOchrPrirCHKO = 2, kOchrPrirUSESNazev = 3,
                         kOchrPrirUSESKod = 4, kOchrPrirUSESZvlSt = 5, kOchrPrirZCHU = 6, kOchrPrirNic = 7;

struct OchrPrirRadio {
  std::string_view name;
  std::string_view code;   // the caption's first column
  std::string_view files;  // the layer files named after "soubor", empty for none
  int32_t kind;
};
// In the order the form shows them; the last one chooses nothing.
inline constexpr OchrPrirRadio kOchrPrirRadios[] = {
    {"RadButEVL_KOD", "EVL_KOD", "\"EVL_2010.shp\"", kOchrPrirEVL},
    {"RadButPO_KOD", "PO_KOD", "\"Ptaci_Oblasti.shp\"", kOchrPrirPO},
    {"RadButCHKO_KOD", "CHKO_KOD", "\"CHKO.shp\"", kOchrPrirCHKO},
    {"RadButUSESNazev", "USES (NAZEV do PSK_TEXT)", "\"USES_P.shp\" nebo \"USES.shp\"", kOchrPrirUSESNazev},
    {"RadButUSESKOD_UPK", "USES (KOD_UPK do PSK_TEXT)", "\"USES_P.shp\" nebo \"USES.shp\"", kOchrPrirUSESKod},
    {"RadButUSESKOD_UPKdoZvlSt", "USES (dle KOD_UPK doplní zvl.statut)", "\"USES_P.shp\" nebo \"USES.shp\"",
     kOchrPrirUSESZvlSt},
    {"RadButZchu", "ZCHÚ (PP,NPP,PR,NPR)", "\"ZCHU_AOPK.shp\"", kOchrPrirZCHU},
    {"RadButCancel", "Nenačítat nic - ukončit", "", kOchrPrirNic},
};
inline constexpr size_t kOchrPrirRadioCount = std::size(kOchrPrirRadios);

// The radio button's caption: the code padded with blanks to one column,
// then "soubor" and the file names.
std::string OchrPrirRadioCaption(const OchrPrirRadio& radio);

// The kind the main window takes from the form's buttons (by kind 0 to 6):
// the first chosen of ZCHÚ, USES into the status ("zvl.statut"), USES
// code, USES name, bird areas, CHKO, EVL; none of them gives kOchrPrirNic.
int32_t OchrPrirKindOfChoice(const std::array<bool, 7>& chosenByKind);

class TFSpNactQarOchrPrir {
 public:
  std::string Caption = "Načtení ochrany přírody";

  // Checks the radio button (index into kOchrPrirRadios) and clears the
  // others; an index out of range changes nothing.
  void Select(size_t index);
  // -1 while no button is checked (as the form opens).
  int Selected() const { return selected_; }
  void OK() { closed_ = true; }  // "Button1"
  void Close() { closed_ = true; }
  bool Closed() const { return closed_; }
  // The chosen kind, kOchrPrirNic when nothing is.
  int32_t Kind() const;

 private:
  int selected_ = -1;
  bool closed_ = false;
};

struct NatureProtectionRunService {
  using Value = std::function<void(TFSpNactQarOchrPrir&)>;
  static constexpr std::string_view kName = "NatureProtectionRun";
};

// Shows the form; the chosen kind, kOchrPrirNic for nothing. Where nobody
// answers the caller's batch kind stands (nothing unless it names one).
int32_t AskNatureProtectionKind(int32_t batchKind = kOchrPrirNic);

// --- the backup question -------------------------------------------------------

inline constexpr std::string_view kBezZal = "BEZZAL", kZal1 = "ZAL1", kZalX = "ZALX";

class TFDotNaZal {
 public:
  std::string Caption = "Dotaz na zálohování";
  std::string Label1 = "Převedená data jsou v adresáři:";
  // Set by the caller: the source folder in double quotes, the captions of
  // the two keep buttons and whether the second one shows.
  std::string Label2;
  std::string ButBezZal = "Původní zdroj smazat";
  std::string ButZal1, ButZalX;
  bool ButZalXVisible = true;

  void ClickBezZal() { answer_ = std::string(kBezZal), closed_ = true; }
  void ClickZal1() { answer_ = std::string(kZal1), closed_ = true; }
  // A hidden button cannot be pressed.
  void ClickZalX() {
    if (ButZalXVisible) answer_ = std::string(kZalX), closed_ = true;
  }
  // Closed without a button: the answer made at creation stays.
  void Close() { closed_ = true; }
  bool Closed() const { return closed_; }
  const std::string& Answer() const { return answer_; }

 private:
  std::string answer_ = std::string(kZalX);
  bool closed_ = false;
};

struct BackupQuestionRunService {
  using Value = std::function<void(TFDotNaZal&)>;
  static constexpr std::string_view kName = "BackupQuestionRun";
};

// Shows the question; "BEZZAL", "ZAL1" or "ZALX" ("ZALX", which keeps the
// old data, where nobody answers).
std::string AskBackup(TFDotNaZal& dialog);

}  // namespace sulka
