// The three questions of a map-to-inventory transfer without a window: the
// choice of transfer items, the nature-protection kind and the backup
// question, and what each answers where nobody is there to answer.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "forestdata/inventory/transfer/dialogs.h"
#include "forestdata/records/grid/recordgrid.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;
using Item = SPozadovaneNacteniZQaru;

Item ItemOf(int n) { return static_cast<Item>(n); }

TPozadovaneNacteni SetOf(std::initializer_list<int> items) {
  TPozadovaneNacteni set;
  for (int n : items) set.Include(ItemOf(n));
  return set;
}

std::vector<int> TickedBoxes(const TFSPPolNactQAR& dialog) {
  std::vector<int> ticked;
  for (int n = 0; n < kPocetPozadovanychNacteni; ++n)
    if (dialog.Checked(ItemOf(n))) ticked.push_back(n);
  return ticked;
}

TEST(TransferChoice, OpensWithTheBoxesOfTheSetTicked) {
  TPozadovaneNacteni set = SetOf({0, 52});
  TFSPPolNactQAR dialog(set);
  EXPECT_EQ(TickedBoxes(dialog), (std::vector<int>{0, 52}));
  EXPECT_EQ(dialog.Box(Item::PLOCHAdoPlocha0PSK)->Caption, "0.PLOCHA-->Plocha0PSK");
  EXPECT_EQ(dialog.Box(Item::PAS_OHRdoPAS_OHR)->Caption, "52.PAS_OHR-->PAS_OHR");
  EXPECT_EQ(dialog.CmbOrgUrText(), "2 - revír");
  EXPECT_EQ(dialog.Ed1Text(), "");
  EXPECT_EQ(dialog.Caption, "Výběr přenášených údajů");
}

TEST(TransferChoice, EveryBoxCarriesItsItemNameAndExplanation) {
  TPozadovaneNacteni set;
  TFSPPolNactQAR dialog(set);
  std::set<std::string> names;
  for (int n = 0; n < kPocetPozadovanychNacteni; ++n) {
    TCheckBoxNactQar* box = dialog.Box(ItemOf(n));
    EXPECT_EQ(box->PozadovaneNacteniZQaru, n);
    EXPECT_EQ(box->Caption.rfind(std::to_string(n) + ".", 0), 0u) << n;
    EXPECT_FALSE(box->Vysvetleni.empty()) << n;
    EXPECT_EQ(box->GetName().rfind("CHBxm", 0), 0u) << n;
    names.insert(box->GetName());
  }
  EXPECT_EQ(names.size(), 53u);
  // Names that do not follow the item's own spelling.
  EXPECT_EQ(dialog.Box(Item::LTdoLTBzlJPOst)->GetName(), "CHBxmLTdoLT");
  EXPECT_EQ(dialog.Box(Item::LVSdoLVSPSK)->GetName(), "CHBxmLVSdoLVS");
  EXPECT_EQ(dialog.Box(Item::SLTDoSLTPsk)->GetName(), "CHBxmSLTdoSLTPSK");
  // The explanations that change their element words.
  EXPECT_EQ(dialog.Box(Item::PLOCHAdoPlocha0JP)->Vysvetleni,
            "Načíst PLOCHU z DETu do PLOCHY0 v jiných pozemcích v kevu. Nic se nepřepočítává, pouze se načte "
            "plocha0, plocha LHP se nemění.");
  EXPECT_EQ(dialog.Box(Item::KU_KODdoORPzKU6OST)->Vysvetleni,
            "Načíst KU_KOD z DETu do ORPzKU6 v ostatní v kevu. Procedura ORPzKU6 najde podle seznamu příslušné ORP "
            "a doplní jej do ostatní");
  EXPECT_EQ(dialog.Box(Item::SK_PARCdoSKUPPARCBZL)->Vysvetleni,
            " Načíst SK_PARC z DETu do SKUPPARC v bezlesí v kevu.");
  EXPECT_EQ(dialog.Box(Item::LES_OBLDoLES_OBL)->Vysvetleni,
            "Z vrstvy typlogie DET_TYP doplní do porostu v kevu lesní oblast.  V qaru musí být přítomna vrstva "
            "typlogie DET_TYP.");
}

TEST(TransferChoice, AClickReplacesTheMemoWithTheBoxExplanation) {
  TPozadovaneNacteni set;
  TFSPPolNactQAR dialog(set);
  dialog.ClickBox(Item::MAJ_KODdoMAJ_KOD);
  dialog.ClickBox(Item::PAS_OHRdoPAS_OHR);
  EXPECT_EQ(dialog.Memo1(),
            (std::vector<std::string>{"52.PAS_OHR-->PAS_OHR - Načíst PAS_OHR z DETu do PAS_OHR v porostu v kevu."}));
  EXPECT_EQ(TickedBoxes(dialog), (std::vector<int>{8, 52}));
  dialog.ClickBox(Item::MAJ_KODdoMAJ_KOD);
  EXPECT_EQ(TickedBoxes(dialog), (std::vector<int>{52}));
}

// What each way of closing leaves in the set and the result. Only the
// confirming button replaces the set; "Storno" and closing the window keep
// the saved choices whatever the boxes show.
TEST(TransferChoice, OnlyTheConfirmingButtonRebuildsTheSet) {
  struct Case {
    const char* name;
    void (*edit)(TFSPPolNactQAR&);
    void (*close)(TFSPPolNactQAR&);
    std::vector<int> expected;
    bool result;
  };
  const Case cases[] = {
      {"OK after clearing", [](TFSPPolNactQAR& d) { d.VypVse(); }, [](TFSPPolNactQAR& d) { d.OK(); }, {}, true},
      {"OK after a click", [](TFSPPolNactQAR& d) { d.ClickBox(Item::LVdoCislo_Tel); },
       [](TFSPPolNactQAR& d) { d.OK(); }, {0, 45, 52}, true},
      {"Storno after clearing", [](TFSPPolNactQAR& d) { d.VypVse(); }, [](TFSPPolNactQAR& d) { d.Storno(); },
       {0, 52}, false},
      {"Storno after ticking all", [](TFSPPolNactQAR& d) { d.ZapVse(); }, [](TFSPPolNactQAR& d) { d.Storno(); },
       {0, 52}, false},
      {"window closed after a click", [](TFSPPolNactQAR& d) { d.ClickBox(Item::PLOCHAdoPlocha0PSK); },
       [](TFSPPolNactQAR& d) { d.Close(); }, {0, 52}, false},
  };
  for (const Case& c : cases) {
    TPozadovaneNacteni set = SetOf({0, 52});
    TFSPPolNactQAR dialog(set);
    dialog.Show();
    EXPECT_EQ(dialog.ActiveControl(), "OKBtn");
    c.edit(dialog);
    c.close(dialog);
    EXPECT_TRUE(dialog.Closed()) << c.name;
    EXPECT_EQ(dialog.Result(), c.result) << c.name;
    TPozadovaneNacteni expected;
    for (int n : c.expected) expected.Include(ItemOf(n));
    EXPECT_EQ(set, expected) << c.name;
  }
}

TEST(TransferChoice, TickingAllTakesEveryItem) {
  TPozadovaneNacteni set;
  TFSPPolNactQAR dialog(set);
  dialog.ZapVse();
  dialog.OK();
  for (int n = 0; n < kPocetPozadovanychNacteni; ++n) EXPECT_TRUE(set.Contains(ItemOf(n))) << n;
  // The unused bits of the last byte stay clear.
  EXPECT_EQ(set.Bytes()[6], 0x1F);
}

TEST(TransferChoice, AConfirmedChoiceRoundTripsThroughTheIniFile) {
  const fs::path file = fs::temp_directory_path() / "sulka-transferchoice-NactQAR.NCL";
  fs::remove(file);
  TPozadovaneNacteni set = SetOf({3, 32, 47});
  SavePozadovaneNacteni(file.string(), set);

  TPozadovaneNacteni loaded = ReadPozadovaneNacteni(file.string());
  TFSPPolNactQAR dialog(loaded);
  EXPECT_EQ(TickedBoxes(dialog), (std::vector<int>{3, 32, 47}));
  dialog.ClickBox(Item::KATSdoTB_PorKtg);
  dialog.ClickBox(Item::LS_KODDoOrgUr);
  dialog.OK();
  SavePozadovaneNacteni(file.string(), loaded);
  EXPECT_EQ(ReadPozadovaneNacteni(file.string()), SetOf({3, 47, 49}));

  TFSPPolNactQAR again(loaded);
  again.VypVse();
  again.Storno();
  SavePozadovaneNacteni(file.string(), loaded);
  EXPECT_EQ(ReadPozadovaneNacteni(file.string()), SetOf({3, 47, 49}));
  fs::remove(file);
}

TEST(TransferChoice, ColumnsHoldEveryBoxOnceTopToBottom) {
  TPozadovaneNacteni set;
  TFSPPolNactQAR dialog(set);
  std::multiset<int> seen;
  for (size_t c = 0; c < NactQarColumns().size(); ++c) {
    const NactQarColumn& column = NactQarColumns()[c];
    int32_t lastTop = dialog.LabelPlace(c).Top;
    int32_t lastBottom = lastTop + dialog.LabelPlace(c).Height;
    for (int row : column.rows) {
      const DialogPlace place = row == kNactQarCombo  ? dialog.CmbOrgUrPlace()
                                : row == kNactQarEdit ? dialog.Ed1Place()
                                                      : dialog.BoxPlace(ItemOf(row));
      if (row >= 0) {
        seen.insert(row);
        EXPECT_EQ(place.Width, 200) << row;
      }
      EXPECT_EQ(place.Left, dialog.LabelPlace(c).Left) << column.label << " " << row;
      EXPECT_EQ(place.Top, lastTop + 10 + place.Height) << column.label << " " << row;
      EXPECT_GT(place.Top, lastBottom) << column.label << " " << row;  // nothing overlaps
      lastTop = place.Top;
      lastBottom = place.Top + place.Height;
    }
  }
  EXPECT_EQ(seen.size(), 53u);
  EXPECT_EQ(std::set<int>(seen.begin(), seen.end()).size(), 53u);
  // The combo box between the organisation-level box and the last one.
  EXPECT_EQ(dialog.CmbOrgUrPlace().Width, 110);
  EXPECT_GT(dialog.CmbOrgUrPlace().Top, dialog.BoxPlace(Item::LS_KODDoOrgUr).Top);
  EXPECT_LT(dialog.CmbOrgUrPlace().Top, dialog.BoxPlace(Item::PAS_OHRdoPAS_OHR).Top);
  EXPECT_GT(dialog.Ed1Place().Top, dialog.BoxPlace(Item::BLABLABLAdoBZL_DRUH).Top);
  // Buttons and memo stay inside the window, the memo below everything.
  const DialogPlace form = dialog.FormPlace();
  for (const char* b : {"OKBtn", "CancelBtn", "ButZapVse", "ButVypVse"}) {
    const DialogPlace p = dialog.ButtonPlace(b);
    EXPECT_GT(p.Width, 0) << b;
    EXPECT_LE(p.Left + p.Width, form.Width) << b;
    EXPECT_LT(p.Top + p.Height, dialog.Memo1Place().Top) << b;
    for (int n : {50, 51}) EXPECT_GT(p.Top, dialog.BoxPlace(ItemOf(n)).Top + 17) << b;
  }
  EXPECT_GE(dialog.Memo1Place().Top, dialog.Ed1Place().Top + dialog.Ed1Place().Height);
}

TEST(TransferChoice, NoTwoControlsOverlap) {
  TPozadovaneNacteni set;
  TFSPPolNactQAR dialog(set);
  std::vector<std::pair<std::string, DialogPlace>> controls;
  for (size_t c = 0; c < NactQarColumns().size(); ++c)
    controls.emplace_back(std::string(NactQarColumns()[c].label), dialog.LabelPlace(c));
  for (int n = 0; n < kPocetPozadovanychNacteni; ++n)
    controls.emplace_back(std::to_string(n), dialog.BoxPlace(ItemOf(n)));
  controls.emplace_back("CmbOrgUr", dialog.CmbOrgUrPlace());
  controls.emplace_back("Ed1", dialog.Ed1Place());
  for (const char* b : {"OKBtn", "CancelBtn", "ButZapVse", "ButVypVse"}) controls.emplace_back(b, dialog.ButtonPlace(b));
  controls.emplace_back("Memo1", dialog.Memo1Place());
  const DialogPlace form = dialog.FormPlace();
  for (size_t i = 0; i < controls.size(); ++i) {
    const DialogPlace& a = controls[i].second;
    EXPECT_TRUE(a.Left >= 0 && a.Top >= 0 && a.Left + a.Width <= form.Width && a.Top + a.Height <= form.Height)
        << controls[i].first;
    for (size_t j = i + 1; j < controls.size(); ++j) {
      const DialogPlace& b = controls[j].second;
      const bool apart = a.Left + a.Width <= b.Left || b.Left + b.Width <= a.Left || a.Top + a.Height <= b.Top ||
                         b.Top + b.Height <= a.Top;
      EXPECT_TRUE(apart) << controls[i].first << " and " << controls[j].first;
    }
  }
}

TEST(TransferChoice, NobodyToAnswerConfirmsTheSavedSet) {
  ScopedHeadlessServices services;
  TPozadovaneNacteni set = SetOf({10, 11});
  TFSPPolNactQAR dialog(set);
  EXPECT_TRUE(AskTransferChoice(dialog));
  EXPECT_EQ(set, SetOf({10, 11}));

  // A runner that plays the user.
  Services().Set<TransferChoiceRunService>([](TFSPPolNactQAR& d) {
    d.ClickBox(Item::KVAL_PdoPSK_KVAL_Vypocet);
    d.SetCmbOrgUrText("3 - lesní úsek");
    d.Storno();
  });
  TFSPPolNactQAR second(set);
  EXPECT_FALSE(AskTransferChoice(second));
  EXPECT_EQ(set, SetOf({10, 11}));
  EXPECT_EQ(second.CmbOrgUrText(), "3 - lesní úsek");
}

// ---------------------------------------------------------------------------

TEST(NatureProtectionKind, PrecedenceOfTheChosenKinds) {
  struct Case {
    std::vector<int32_t> chosen;
    int32_t kind;
  };
  const Case cases[] = {
      {{}, kOchrPrirNic},
      {{kOchrPrirEVL}, kOchrPrirEVL},
      {{kOchrPrirEVL, kOchrPrirCHKO}, kOchrPrirCHKO},
      {{kOchrPrirCHKO, kOchrPrirPO}, kOchrPrirPO},
      {{kOchrPrirPO, kOchrPrirUSESNazev}, kOchrPrirUSESNazev},
      {{kOchrPrirUSESNazev, kOchrPrirUSESKod}, kOchrPrirUSESKod},
      {{kOchrPrirUSESKod, kOchrPrirUSESZvlSt}, kOchrPrirUSESZvlSt},
      {{kOchrPrirEVL, kOchrPrirPO, kOchrPrirCHKO, kOchrPrirUSESNazev, kOchrPrirUSESKod, kOchrPrirUSESZvlSt,
        kOchrPrirZCHU},
       kOchrPrirZCHU},
  };
  for (const Case& c : cases) {
    std::array<bool, 7> chosen{};
    for (int32_t k : c.chosen) chosen[static_cast<size_t>(k)] = true;
    EXPECT_EQ(OchrPrirKindOfChoice(chosen), c.kind) << c.chosen.size();
  }
}

TEST(NatureProtectionKind, TheFormAnswersItsOneCheckedButton) {
  for (size_t i = 0; i < kOchrPrirRadioCount; ++i) {
    TFSpNactQarOchrPrir form;
    EXPECT_EQ(form.Selected(), -1);
    form.Select(kOchrPrirRadioCount - 1);  // checking another clears this one
    form.Select(i);
    form.OK();
    EXPECT_EQ(form.Kind(), kOchrPrirRadios[i].kind) << kOchrPrirRadios[i].name;
  }
  TFSpNactQarOchrPrir unanswered;
  unanswered.Select(99);
  unanswered.Close();
  EXPECT_EQ(unanswered.Kind(), kOchrPrirNic);
  EXPECT_EQ(unanswered.Caption, "Načtení ochrany přírody");
}

TEST(NatureProtectionKind, CaptionsLineUpTheLayerFiles) {
  const std::string evl = OchrPrirRadioCaption(kOchrPrirRadios[0]);
  const std::string zchu = OchrPrirRadioCaption(kOchrPrirRadios[6]);
  EXPECT_EQ(evl, "EVL_KOD" + std::string(33, ' ') + "soubor \"EVL_2010.shp\"");
  // "Ú" is two bytes and one column.
  EXPECT_EQ(zchu, "ZCHÚ (PP,NPP,PR,NPR)" + std::string(20, ' ') + "soubor \"ZCHU_AOPK.shp\"");
  EXPECT_EQ(OchrPrirRadioCaption(kOchrPrirRadios[4]),
            "USES (KOD_UPK do PSK_TEXT)" + std::string(14, ' ') + "soubor \"USES_P.shp\" nebo \"USES.shp\"");
  EXPECT_EQ(OchrPrirRadioCaption(kOchrPrirRadios[7]), "Nenačítat nic - ukončit");
}

TEST(NatureProtectionKind, NobodyToAnswerTakesTheBatchKind) {
  ScopedHeadlessServices services;
  EXPECT_EQ(AskNatureProtectionKind(), kOchrPrirNic);
  EXPECT_EQ(AskNatureProtectionKind(kOchrPrirCHKO), kOchrPrirCHKO);
  EXPECT_EQ(AskNatureProtectionKind(42), kOchrPrirNic);
  // Closed without a choice: nothing, whatever the batch kind.
  Services().Set<NatureProtectionRunService>([](TFSpNactQarOchrPrir& f) { f.Close(); });
  EXPECT_EQ(AskNatureProtectionKind(kOchrPrirCHKO), kOchrPrirNic);
  Services().Set<NatureProtectionRunService>([](TFSpNactQarOchrPrir& f) {
    f.Select(3);
    f.OK();
  });
  EXPECT_EQ(AskNatureProtectionKind(), kOchrPrirUSESNazev);
}

// ---------------------------------------------------------------------------

TEST(BackupQuestion, EachWayOfClosingGivesItsAnswer) {
  struct Case {
    const char* name;
    void (*act)(TFDotNaZal&);
    bool zalXVisible;
    std::string_view answer;
  };
  const Case cases[] = {
      {"delete", [](TFDotNaZal& d) { d.ClickBezZal(); }, true, kBezZal},
      {"keep in the first copy", [](TFDotNaZal& d) { d.ClickZal1(); }, true, kZal1},
      {"keep in the new copy", [](TFDotNaZal& d) { d.ClickZalX(); }, true, kZalX},
      {"window closed", [](TFDotNaZal& d) { d.Close(); }, true, kZalX},
      {"hidden button then closed", [](TFDotNaZal& d) { d.ClickZalX(), d.Close(); }, false, kZalX},
      {"hidden button then delete", [](TFDotNaZal& d) { d.ClickZalX(), d.ClickBezZal(); }, false, kBezZal},
  };
  for (const Case& c : cases) {
    TFDotNaZal dialog;
    dialog.ButZalXVisible = c.zalXVisible;
    c.act(dialog);
    EXPECT_TRUE(dialog.Closed()) << c.name;
    EXPECT_EQ(dialog.Answer(), c.answer) << c.name;
  }
}

TEST(BackupQuestion, NobodyToAnswerKeepsTheOldData) {
  ScopedHeadlessServices services;
  TFDotNaZal dialog;
  EXPECT_EQ(dialog.Caption, "Dotaz na zálohování");
  EXPECT_EQ(dialog.ButBezZal, "Původní zdroj smazat");
  EXPECT_EQ(AskBackup(dialog), "ZALX");
  Services().Set<BackupQuestionRunService>([](TFDotNaZal& d) { d.ClickBezZal(); });
  TFDotNaZal asked;
  EXPECT_EQ(AskBackup(asked), "BEZZAL");
}

}  // namespace
}  // namespace sulka
