/*
 * Builds the windows in which the user opens a table, assigns its columns and starts a
 * synchronization. A common base holds the table, the file row and the run panel: opening a table
 * fills the column boxes, and the run button has the derived form validate its input and then pass
 * it on. The derived forms add their rows in the constructor and gather the boxes into an options
 * record for the tool's function. Controls are found by name, so the names used at creation and at
 * reading must agree. The maker registered at the end chooses the form by the tool's class.
 */
#include "forestui/tablesyncforms.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "core/base/numtext.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/owners.h"
#include "forestmodel/parcels.h"
#include "forestmodel/tools/tablesync.h"
#include "forestui/dialogcommon.h"
#include "forestui/formfocus.h"
#include "platform/ui.h"
#include "tables/errors.h"
#include "tables/field.h"
#include "tables/table.h"
#include "ui/filechooser.h"
#include "ui/widgets.h"

namespace sulka {

namespace {

// Colours keep red in the lowest byte, so 0x0000FF is red.
constexpr int32_t kRed = 0x0000FF, kGreen = 0x00C000, kBlack = 0, kGrey = 0x808080;
constexpr int32_t kWidth = 520, kRowHeight = 24;

// Owns the widget form and destroys it with itself, which matters because the event handlers
// capture this. The tool and the model are only borrowed and must outlive the window.
class TableSyncForm : public ITableSyncForm {
 public:
  TableSyncForm(TSynchronize_Table_Model* tool, const char* formName, const char* caption) : tool_(tool) {
    form_ = WidgetFactory().CreateForm(formName);
    form_->SetCaption(caption);
    form_->SetDialogBorder(true);
    form_->SetTool(tool);
    IControl* top = Panel("Panel_Table", 34);
    Label(top, "Label1", 8, 10, "Tabulka:", kBlack);
    IControl* ed = CreateControlAt(ControlKind::Edit, "ed_TableName", top, 60, 6, 380, 21);
    ed->OnChange = [this] { TableChanged(); };
    IControl* open = CreateControlAt(ControlKind::Button, "SpeedButton1", top, 444, 6, 24, 21);
    open->SetCaption("...");
    open->OnClick = [this] { ChooseTable(); };
    IControl* dioda = CreateControlAt(ControlKind::Panel, "p_Dioda", top, 474, 8, 18, 18);
    dioda->SetCaption("°");
    dioda->SetColor(kRed);
  }
  ~TableSyncForm() override {
    if (form_) form_->Destroy();
  }

  void SetModel(TElement* model) override { model_ = model; }
  // The check box is made only in Finish, so a call before the first showing just keeps the flag,
  // and Finish picks it up; a later call sets the box directly.
  void SetProtocol(bool on) override {
    protocol_ = on;
    if (IControl* c = Ctl("cb_Protocol")) c->SetChecked(on);
  }
  int32_t ShowModal() override {
    // Prepare runs at each showing, Finish only at the first. Prepare is called here and not in
    // the constructor, where the derived override would not be reached and the model is not yet
    // set.
    Prepare();
    Finish();
    return form_->ShowModal();
  }

 protected:
  // The run of the tool; throws what the table engine raises.
  virtual void Run(const TableSyncFeedback& fb) = 0;
  // The form's own checks after the table; false ends the attempt.
  virtual bool Validate() = 0;
  virtual void Prepare() {}

  IControl* Ctl(const char* name) const { return form_->FindControl(name); }
  // A control that is missing or reports itself hidden reads as empty, the same as a column left
  // blank.
  std::string Text(const char* name) const {
    IControl* c = Ctl(name);
    return c && c->Visible() ? c->Caption() : std::string();
  }
  // There is no test for a missing control, so the box must exist already; "cb_Protocol" does so
  // only after Finish.
  bool Checked(const char* name) const { return Ctl(name)->Checked(); }
  bool Protocol() const { return Checked("cb_Protocol"); }

  IControl* Panel(const char* name, int32_t height) {
    IControl* p = CreateControlAt(ControlKind::Panel, name, form_, 0, y_, kWidth, height);
    p->SetAlign(TAlign::alTop);
    // y_ is where the next panel starts. In the owners' form the file panel takes 34 and seven
    // rows take 24 each, so the options panel starts at 202.
    y_ += height;
    return p;
  }
  IControl* Label(IControl* parent, const char* name, int32_t l, int32_t t, const std::string& caption,
                  int32_t color) {
    IControl* c = CreateControlAt(ControlKind::Label, name, parent, l, t, 300, 16);
    c->SetCaption(caption);
    SetControlFontColor(c, color);
    return c;
  }
  // A row of its own: the label and the combo box of a column.
  IControl* Column(const char* combo, const char* label, const std::string& caption, bool required) {
    // The row's panel is named after its box, "Panel_ed_LVC" for "ed_LVC"; ParcelForm::Show relies
    // on this to hide the label and the box together.
    std::string panel = std::string("Panel_") + combo;
    IControl* p = CreateControlAt(ControlKind::Panel, panel, form_, 0, y_, kWidth, kRowHeight);
    p->SetAlign(TAlign::alTop);
    y_ += kRowHeight;
    Label(p, label, 8, 5, caption, required ? kRed : kBlack);
    IControl* c = CreateControlAt(ControlKind::ComboBox, combo, p, 300, 2, 200, 21);
    // Remembered so that TableChanged can offer the field names of the opened table in it.
    combos_.push_back(c);
    return c;
  }
  IControl* Check(IControl* parent, const char* name, const std::string& caption, bool on, int32_t l, int32_t t,
                  int32_t w = 250) {
    IControl* c = CreateControlAt(ControlKind::CheckBox, name, parent, l, t, w, 18);
    c->SetCaption(caption);
    c->SetChecked(on);
    return c;
  }
  // Called at the first showing, after the derived constructor has added its panels, so the run
  // panel comes last in the stack. The flag keeps a second showing from adding it again.
  void Finish() {
    if (finished_) return;
    finished_ = true;
    IControl* p = Panel("Panel_Run", 78);
    // The row of buttons keeps to the bottom, in sight even where the form
    // scrolls on a small screen.
    p->SetAlign(TAlign::alBottom);
    Check(p, "cb_Protocol", "Protokol", protocol_, 8, 6, 90);
    IControl* gauge = CreateControlAt(ControlKind::Label, "Gauge", p, 100, 8, 300, 16);
    gauge->SetCaption("0 / 0");
    IControl* err = Label(p, "l_Err", 8, 30, "", kRed);
    err->SetWidth(480);
    IControl* run = CreateControlAt(ControlKind::Button, "BitBtn1", p, 300, 48, 100, 25);
    run->SetCaption("Hobluj!");
    // This button has no modal result, so the window stays open after a run and the user can
    // change the columns and run again.
    run->OnClick = [this] { Hobluj(); };
    IControl* close = CreateControlAt(ControlKind::Button, "BitBtn2", p, 410, 48, 100, 25);
    close->SetCaption("Zavřít");
    close->SetModalResult(1);
    Relayout();
  }
  // The visible panels stacked; the form takes their height.
  void Relayout() {
    // Panels are placed in the order of the form's children. Hidden ones are skipped and leave no
    // gap: visible heights of 34, 24 and 78 give tops of 0, 34 and 58 and a client height of 136.
    int32_t y = 0;
    for (int i = 0; i < form_->ChildCount(); ++i) {
      IControl* c = form_->Child(i);
      if (c->Kind() != ControlKind::Panel || !c->Visible()) continue;
      c->SetBounds(0, y, kWidth, c->Height());
      y += c->Height();
    }
    form_->SetClientSize(kWidth, y);
  }
  // The result is false in each case, so that a check can end with "|| Refuse(...)" and hand the
  // failure straight on. The focus goes to the control at fault, if there is one of that name.
  bool Refuse(const std::string& message, const char* control) {
    Report(message, MsgKind::Information);
    if (IControl* c = Ctl(control)) FormFocus().SetFocus(c);
    return false;
  }
  bool Require(const char* combo, const std::string& label) {
    return !Text(combo).empty() || Refuse(RequiredText(label), combo);
  }
  bool CheckTypes(const std::vector<TableSyncColumn>& columns) {
    TableSyncProblem p;
    // The check fills the problem with the message and the name of the box concerned. It needs an
    // open table, which Hobluj makes sure of before validating.
    return CheckColumnTypes(table_, columns, p) || Refuse(p.Message, p.Control.c_str());
  }

  Table table_;
  TSynchronize_Table_Model* tool_;
  TElement* model_ = nullptr;
  IForm* form_ = nullptr;

 private:
  void TableChanged() {
    IControl* dioda = Ctl("p_Dioda");
    // The indicator goes red first and turns green only after a successful opening, so each early
    // return below leaves it red.
    dioda->SetColor(kRed);
    const std::string name = Ctl("ed_TableName")->Caption();
    std::error_code ec;
    // The form with an error code returns false for an unreadable path instead of throwing, which
    // matters as the name may be half typed.
    if (name.empty() || !std::filesystem::is_regular_file(name, ec)) return;
    try {
      table_.Close();
      const std::filesystem::path path(name);
      // The folder serves as the database and the file name as the table: "data/kn.dbf" becomes
      // "data" and "kn.dbf".
      table_.SetDatabaseName(path.parent_path().string());
      table_.SetTableName(path.filename().string());
      table_.Open();
    } catch (const EDatabaseError& ex) {
      // The indicator stays red: that is the user's report; the engine's
      // reason goes to the protocol.
      tool_->Protocol(ex.what());
    }
    if (!table_.Active()) return;
    dioda->SetColor(kGreen);
    std::vector<std::string> names;
    for (int i = 0; i < table_.FieldCount(); ++i) names.push_back(table_.FieldAt(i).FieldName());
    for (IControl* c : combos_) {
      // The text is saved and put back around the change of the list, so the columns already
      // assigned are kept when another table is opened, even if it lacks a field of that name.
      const std::string text = c->Caption();
      c->SetItems(names);
      c->SetCaption(text);
    }
  }
  // The open-file dialog: the chosen name goes into the table box.
  void ChooseTable() {
    IControl* ed = Ctl("ed_TableName");
    const std::string chosen = ChooseOpenFile(form_, "DB tabulky|*.DBF;*.DB", ed->Caption());
    // An empty answer means that nothing was chosen, and the name in the box stays.
    if (!chosen.empty()) ed->SetCaption(chosen);
  }
  // The order matters: the type checks in Validate need the open table, and Run relies on the
  // checked input. A failed step has already told the user, so the method simply returns.
  void Hobluj() {
    if (!table_.Active()) {
      Refuse(kTableNotOpen, "ed_TableName");
      return;
    }
    if (!Validate()) return;
    IControl* gauge = Ctl("Gauge");
    IControl* err = Ctl("l_Err");
    int32_t max = 0;
    TableSyncFeedback fb;
    // The maximum must be reported before the positions, as the gauge text is put together from
    // both: 120 and then 5 shows "5 / 120". These functions refer to local variables, so the
    // feedback must not be kept beyond this call.
    fb.SetMax = [&](int32_t m) { max = m; };
    fb.SetPosition = [&](int32_t p) { gauge->SetCaption(IntToStr(p) + " / " + IntToStr(max)); };
    fb.SetErrorText = [err](const std::string& s) { err->SetCaption(s); };
    try {
      // What the run throws is caught just below and reported, so the window stays usable.
      Run(fb);
    } catch (const Exception& ex) {
      Report(ex.what());
    }
  }

  std::vector<IControl*> combos_;
  int32_t y_ = 0;
  bool protocol_ = false;
  bool finished_ = false;
};

// ---------------------------------------------------------------------------
// Owners

class OwnerForm : public TableSyncForm {
 public:
  // Only the owner number is a required column and gets a red label; the others may stay empty.
  explicit OwnerForm(TSynchronize_Table_Model* tool)
      : TableSyncForm(tool, "TSynchronize_TABLE_Majitele_Form", "Synchronizace Majitelů s tabulkou") {
    Column("ed_Vlastnik", "Label_Vlastnik", "Položka čísla Majitele:  (VLASTNIK)...........", true);
    Column("ed_MAJ_DRUH", "Label_MAJ_DRUH", "Položka pro MAJ_DRUH:", false);
    Column("ed_MAJ_KOD", "Label_MAJ_KOD", "Položka pro MAJ_KOD:", false);
    Column("ed_JMENO", "Label_JMENO", "Položka Jméno:", false);
    Column("ed_PRIJMENI", "Label_PRIJMENI", "Položka Příjmení:", false);
    Column("ed_ADRESA", "Label_ADRESA", "Položka Adresa:", false);
    Column("ed_COMMENT", "Label_COMMENT", "Položka Komentář:", false);
    IControl* p = Panel("Panel_Options", 44);
    Check(p, "cb_FixMAJ", "Fixní hodnoty MAJ_DRUH a MAJ_KOD (negenerují se z č.vlastníka)", true, 8, 2, 500);
    Check(p, "cb_CreateNew", "Vytvářet neexistující majitele v FENRAu podle tabulky", false, 8, 22, 500);
  }

 protected:
  bool Validate() override {
    // The missing column is reported first, and the types are not looked at until it is given. The
    // owner column itself is tested only for being filled in.
    return Require("ed_Vlastnik", "Položka pro č.Vlastníka") &&
           CheckTypes({{"ed_MAJ_DRUH", Text("ed_MAJ_DRUH"), TableSyncColumn::Need::Number}});
  }
  void Run(const TableSyncFeedback& fb) override {
    OwnerSyncOptions o;
    o.Vlastnik = Text("ed_Vlastnik");
    o.MAJ_DRUH = Text("ed_MAJ_DRUH");
    o.MAJ_KOD = Text("ed_MAJ_KOD");
    o.Jmeno = Text("ed_JMENO");
    o.Prijmeni = Text("ed_PRIJMENI");
    o.Adresa = Text("ed_ADRESA");
    o.Comment = Text("ed_COMMENT");
    o.FixMaj = Checked("cb_FixMAJ");
    o.CreateNew = Checked("cb_CreateNew");
    o.Protocol = Protocol();
    // A model of another type, or none, is passed on as null.
    SynchronizeOwners(tool_, table_, model_ ? model_->As<Tgis_Majitele>() : nullptr, o, fb);
  }
};

// ---------------------------------------------------------------------------
// Parcels, areas and groups

class ParcelForm : public TableSyncForm {
 public:
  // The three modes share one set of rows. Those created with an empty caption get their text from
  // Relabel, according to the mode.
  explicit ParcelForm(TSynchronize_Table_Model* tool)
      : TableSyncForm(tool, "TSynchronize_Table_ParcelModel_Form", "Synchronizace parcel s tabulkou") {
    IControl* modes = Panel("Panel_Mode", 24);
    IControl* kat = Check(modes, "cb_Kat", "Katastry", false, 8, 3, 120);
    kat->SetHint("Přepínač mezi synchronizací celých parcel nebo jen katastrů");
    kat->OnClick = [this] { Relabel(); };
    Check(modes, "cb_SKP", "Skupiny Parcel-Vlastnik", false, 140, 3, 200)->OnClick = [this] { Relabel(); };
    Column("ed_Katastr", "Label_Katastr", "Položka čísla katastru:  (KU_KOD)...........", true);
    Column("ed_PARCIS", "Label_PARCIS", "", true);
    Column("ed_PARPOD", "Label_PARPOD", "", true);
    Column("ed_Parskukn", "Label_Parskukn", "", false);
    Column("ed_KATUZE_KOD_PUV", "Label_KATUZE_KOD_PUV", "", false);
    Column("ed_PKCIS", "Label_PKCIS", "", false);
    Column("ed_PKPOD", "Label_PKPOD", "", false);
    Column("ed_PK_Dil", "Label_PK_Dil", "Položka PK_Dil :                  (PK_DIL)......", false);
    Column("ed_Vymera", "Label_Vymera", "Položka výměra:", false);
    Column("ed_LVC", "Label_LVC", "Položka List vlastnictví části      (LVC)", false);
    Column("ed_LV", "Label_LV", "Položka List vlastnictví              (LV)", false);
    Column("ed_KatparKod", "Label_KatparKod", "Položka potenc.vlastnictví (KATPAR_KOD)", false);
    Column("ed_Kultura", "Label_Kultura", "Položka Kultura:", false);
    Column("ed_PUPFL", "Label_PUPFL", "Položka PUPFL:", false);
    Column("ed_Vlastnik", "Label_Vlastnik", "Položka VLASTNIK:", false);
    IControl* free = Panel("Panel_Free", 96);
    Label(free, "Label_Free", 8, 2, "3) Ostatní vlastnosti:", kBlack);
    static const char* const kNames[3][2] = {{"Edit1", "ed_1"}, {"Edit2", "ed_2"}, {"Edit3", "ed_3"}};
    for (int i = 0; i < 3; ++i) {
      CreateControlAt(ControlKind::Edit, kNames[i][0], free, 8, 20 + i * 24, 200, 21);
      // The boxes are kept as pointers too, because Relabel and Options go through them by index.
      // The three rows start at 20, 44 and 68 within the 96 of the panel.
      freeCombos_[i] = CreateControlAt(ControlKind::ComboBox, kNames[i][1], free, 300, 20 + i * 24, 200, 21);
    }
    IControl* opt = Panel("Panel_Options", 112);
    Check(opt, "cb_TestOnly", "Pouze porovnat - nic nezapisovat !", false, 8, 2)->OnClick = [this] {
      // A comparison that writes nothing shows its findings through the protocol, so it is
      // switched on along with it. The protocol box is made in Finish, so this may run only once
      // the window has been shown.
      if (Checked("cb_TestOnly")) Ctl("cb_Protocol")->SetChecked(true);
    };
    Check(opt, "cb_OneKU", "Jen pro katastr:", false, 8, 22, 120);
    CreateControlAt(ControlKind::ComboBox, "combo_KU", opt, 140, 20, 200, 21);
    Check(opt, "cb_pupflc", "PUPFLc", false, 8, 46, 120);
    Check(opt, "cb_boolAsText", "Logické položky jako text (ANO, NE)", true, 140, 46);
    Check(opt, "cb_PK0", "Plnit i části s PKCIS=0", true, 8, 68, 200);
    Check(opt, "cb_FillSumVym", "U řešených parcel sčítat výměry částí", true, 250, 68);
    Check(opt, "cb_NoLED", "Nevypisovat chybějící v Qaru", false, 8, 90);
    // Has to come last, since it reaches for controls in all the panels above.
    Relabel();
  }

 protected:
  void Prepare() override {
    // The area numbers run parallel to the items of the box, so that entry k of one belongs to
    // entry k of the other; Options depends on it. Both are rebuilt at each showing and stay empty
    // without a parcel model.
    areas_.clear();
    std::vector<std::string> items;
    if (auto* m = model_ ? model_->As<Tgis_ParcelModel>() : nullptr)
      for (TElement* e : m->Children())
        if (auto* k = e ? e->As<Tgis_Katastr>() : nullptr) {
          areas_.push_back(k->GetCislo());
          items.push_back(k->GetName() + " " + k->Nazev);
        }
    Ctl("combo_KU")->SetItems(items);
  }
  bool Validate() override {
    ParcelSyncOptions o = Options();
    TableSyncProblem p;
    // The rules that span several fields come first, with the information whether an area is
    // picked in the box; only then are the column types compared with the table.
    if (!ValidateParcelSync(o, Ctl("combo_KU")->ItemIndex() >= 0, p)) return Refuse(p.Message, p.Control.c_str());
    using N = TableSyncColumn::Need;
    // The needed type follows the mode, because the same box changes its meaning: "ed_PARCIS" is
    // an area's name, thus text, in the Areas mode and a number otherwise, while "ed_Parskukn" is
    // text only for Groups.
    return CheckTypes({{"ed_Katastr", o.Katastr, N::Number},
                       {"ed_PARCIS", o.PARCIS, o.Mode == ParcelSyncMode::Areas ? N::Text : N::Number},
                       {"ed_PARPOD", o.PARPOD, N::Number},
                       {"ed_Parskukn", o.Parskukn, o.Mode == ParcelSyncMode::Groups ? N::Text : N::Number},
                       {"ed_KATUZE_KOD_PUV", o.KATUZE_KOD_PUV, o.Mode == ParcelSyncMode::Areas ? N::Text : N::Number},
                       {"ed_PKCIS", o.PKCIS, N::Number},
                       {"ed_PKPOD", o.PKPOD, o.Mode == ParcelSyncMode::Areas ? N::Text : N::Number},
                       {"ed_PK_Dil", o.PK_Dil, N::Number},
                       {"ed_Vymera", o.Vymera, N::Number},
                       {"ed_LVC", o.LVC, N::Number},
                       {"ed_LV", o.LV, N::Number},
                       {"ed_KatparKod", o.KatparKod, N::Number},
                       {"ed_Kultura", o.Kultura, N::Number},
                       {"ed_PUPFL", o.PUPFL, N::Flag}});
  }
  void Run(const TableSyncFeedback& fb) override {
    Tgis_Majitele* owners = FirstInData<Tgis_Majitele>();
    SynchronizeParcels(tool_, table_, model_ ? model_->As<Tgis_ParcelModel>() : nullptr, owners, Options(), fb);
    FormFocus().SetFocus(form_);
  }

 private:
  ParcelSyncOptions Options() const {
    ParcelSyncOptions o;
    // Areas wins if both switches are ticked, the same precedence as in Relabel; the two must stay
    // in step.
    o.Mode = Checked("cb_Kat")   ? ParcelSyncMode::Areas
             : Checked("cb_SKP") ? ParcelSyncMode::Groups
                                 : ParcelSyncMode::Parcels;
    o.Katastr = Text("ed_Katastr");
    o.PARCIS = Text("ed_PARCIS");
    o.PARPOD = Text("ed_PARPOD");
    o.Parskukn = Text("ed_Parskukn");
    o.KATUZE_KOD_PUV = Text("ed_KATUZE_KOD_PUV");
    o.PKCIS = Text("ed_PKCIS");
    o.PKPOD = Text("ed_PKPOD");
    o.PK_Dil = Text("ed_PK_Dil");
    o.Vymera = Text("ed_Vymera");
    o.LVC = Text("ed_LVC");
    o.LV = Text("ed_LV");
    o.KatparKod = Text("ed_KatparKod");
    o.Kultura = Text("ed_Kultura");
    o.PUPFL = Text("ed_PUPFL");
    o.Vlastnik = Text("ed_Vlastnik");
    static const char* const kNames[3] = {"Edit1", "Edit2", "Edit3"};
    // The free pairs are read only while their boxes are visible; otherwise the record keeps its
    // initial values.
    for (int i = 0; i < 3; ++i)
      if (freeCombos_[i]->Visible()) {
        o.FreeName[i] = Ctl(kNames[i])->Caption();
        o.FreeColumn[i] = freeCombos_[i]->Caption();
      }
    // Relabel disables this box in the Areas mode but does not untick it, so an old tick must
    // count only while the box is enabled.
    o.TestOnly = Checked("cb_TestOnly") && Ctl("cb_TestOnly")->Enabled();
    o.OneKU = Checked("cb_OneKU");
    const int32_t k = Ctl("combo_KU")->ItemIndex();
    // The index is negative when nothing is picked; the number and the text then stay at their
    // initial values.
    if (k >= 0 && k < static_cast<int32_t>(areas_.size())) {
      o.OneKUNumber = areas_[k];
      o.OneKUText = Ctl("combo_KU")->Items()[k];
    }
    o.PUPFLc = Checked("cb_pupflc");
    o.BoolAsText = Checked("cb_boolAsText");
    o.PK0 = Checked("cb_PK0");
    o.FillSumVym = Checked("cb_FillSumVym");
    o.NoLED = Checked("cb_NoLED");
    o.Protocol = Protocol();
    return o;
  }
  void Show(const char* combo, bool on) { Ctl((std::string("Panel_") + combo).c_str())->SetVisible(on); }
  void Caption(const char* label, const std::string& text, int32_t color) {
    IControl* c = Ctl(label);
    c->SetCaption(text);
    SetControlFontColor(c, color);
  }
  // The boxes of the chosen mode, relabelled; the other mode's switch hidden.
  void Relabel() {
    // At most one of the three flags is true. Ticking one switch hides the other, so the way to
    // another mode is to untick it first.
    const bool kat = Checked("cb_Kat"), skp = Checked("cb_SKP") && !kat;
    const bool parcels = !kat && !skp;
    Ctl("cb_SKP")->SetVisible(!kat);
    Ctl("cb_Kat")->SetVisible(!skp);
    Ctl("cb_TestOnly")->SetEnabled(!kat);
    if (kat) {
      Caption("Label_PARCIS", "Položka názvu katastru", kBlack);
      Caption("Label_PARPOD", "Položka nového čísla katastru", kBlack);
      Caption("Label_KATUZE_KOD_PUV", "Položka poznámka: ( Poznamka)...........", kBlack);
      Caption("Label_PKCIS", "Položka ORP", kBlack);
      Caption("Label_PKPOD", "Položka ORP_Nazev", kBlack);
    } else if (skp) {
      Caption("Label_PARCIS", "Položka Skupiny parcel", kRed);
      // Only two labels change for Groups, as the other relabelled rows are hidden below. Each
      // mode sets the text of each shared row it shows, so no caption of an earlier mode remains.
      Caption("Label_Parskukn", "Položka Vlastník", kBlack);
    } else {
      Caption("Label_PARCIS", "Položka čísla parcely:   (PARCIS).............", kRed);
      Caption("Label_PARPOD", "Položka podlomení:       (PARPOD)...........", kRed);
      Caption("Label_Parskukn", "Položka druhu parcely:  (PAR_SKU_KN)...", kBlack);
      Caption("Label_KATUZE_KOD_PUV", "Položka pův.KU: ( KATUZE_KOD_PUV)...........", kBlack);
      Caption("Label_PKCIS", "Položka PK čísla parcely:   (PKCIS).........", kBlack);
      Caption("Label_PKPOD", "Položka PK podlomení:       (PKPOD)......", kBlack);
    }
    Show("ed_PARPOD", !skp);
    Show("ed_Parskukn", !kat);
    Show("ed_KATUZE_KOD_PUV", !skp);
    Show("ed_PKCIS", !skp);
    Show("ed_PKPOD", !skp);
    for (const char* c : {"ed_PK_Dil", "ed_Vymera", "ed_LVC", "ed_LV", "ed_KatparKod", "ed_Kultura", "ed_PUPFL",
                          "ed_Vlastnik"})
      Show(c, parcels);
    Ctl("Panel_Free")->SetVisible(parcels);
    // The boxes are hidden one by one besides their panel, as Options asks each for its own
    // visibility.
    for (IControl* c : freeCombos_) c->SetVisible(parcels);
    // Closes the gaps of the hidden rows and fits the window's height to the rest.
    Relayout();
  }

  IControl* freeCombos_[3] = {};
  std::vector<int32_t> areas_;
};

// ---------------------------------------------------------------------------
// The forest model

class ForestForm : public TableSyncForm {
 public:
  explicit ForestForm(TSynchronize_Table_Model* tool)
      : TableSyncForm(tool, "TSynchronize_TABLE_ForestModel_Form", "Synchronizace lesa s tabulkou") {
    Column("ed_LHC", "Label_LHC", "Položka LHC", false);
    // Column knows only red and black, so the grey is set afterwards.
    SetControlFontColor(Ctl("Label_LHC"), kGrey);
    Column("ed_ODD", "Label_ODD", "Položka Oddělení", true);
    Column("ed_DIL", "Label_DIL", "Položka Dílec", true);
    Column("ed_POR", "Label_POR", "Položka Porost", false);
    Column("ed_PSK", "Label_PSK", "Položka Porostní skupina", false);
    IControl* free = Panel("Panel_Free", 142);
    Label(free, "Label_Free", 8, 2, "2) Ostatní vlastnosti:", kBlack);
    for (int i = 0; i < 5; ++i) {
      const std::string n = IntToStr(i + 1);
      // The column box is on the left and the attribute's name on the right, the other way round
      // than in the parcels' form. The numbers in the names start at 1, and Run builds the same
      // names to read the pairs back.
      CreateControlAt(ControlKind::ComboBox, "ed_" + n, free, 8, 20 + i * 24, 200, 21);
      CreateControlAt(ControlKind::Edit, "Edit" + n, free, 300, 20 + i * 24, 200, 21);
    }
    IControl* opt = Panel("Panel_Options", 26);
    Check(opt, "cb_CHeck", "Jen kontrolovat ", false, 8, 4, 120);
    Check(opt, "cb_BZL", "Vynechat PSK nad hodnotu", false, 140, 4, 200);
    CreateControlAt(ControlKind::Edit, "ed_BZL", opt, 350, 2, 60, 21);
  }

 protected:
  bool Validate() override {
    // Tested from left to right, so only the first missing column is reported and focused.
    if (!Require("ed_ODD", "Položka pro Oddělení") || !Require("ed_DIL", "Položka pro Dílec")) return false;
    using N = TableSyncColumn::Need;
    // Only these two must be numeric; the columns for DIL, POR and PSK are not checked for type.
    return CheckTypes({{"ed_LHC", Text("ed_LHC"), N::Number}, {"ed_ODD", Text("ed_ODD"), N::Number}});
  }
  void Run(const TableSyncFeedback& fb) override {
    ForestSyncOptions o;
    o.LHC = Text("ed_LHC");
    o.ODD = Text("ed_ODD");
    o.DIL = Text("ed_DIL");
    o.POR = Text("ed_POR");
    o.PSK = Text("ed_PSK");
    for (int i = 0; i < 5; ++i) {
      const std::string n = IntToStr(i + 1);
      // Read directly and not through Text, so all five pairs are passed on, empty ones included.
      o.Column[i] = Ctl(("ed_" + n).c_str())->Caption();
      o.Attribute[i] = Ctl(("Edit" + n).c_str())->Caption();
    }
    o.Check = Checked("cb_CHeck");
    o.BZL = Checked("cb_BZL");
    // Text that is no number counts as 0.
    o.BZLValue = StrToIntDef(Ctl("ed_BZL")->Caption(), 0);
    o.Protocol = Protocol();
    SynchronizeForest(tool_, table_, model_ ? model_->As<Tgis_ForestModel>() : nullptr, o, fb);
  }
};

}  // namespace

// Installs the function that makes the window for a tool. The caller owns the returned form and
// must be ready for null, which is the answer for a tool of any other class.
void RegisterTableSyncFormsModule() {
  SetTableSyncFormMaker([](TSynchronize_Table_Model* tool) -> std::unique_ptr<ITableSyncForm> {
    if (tool->Is<TSynchronize_Table_Majitele>()) return std::make_unique<OwnerForm>(tool);
    if (tool->Is<TSynchronize_Table_ParcelModel>()) return std::make_unique<ParcelForm>(tool);
    if (tool->Is<TSynchronize_Table_ForestModel>()) return std::make_unique<ForestForm>(tool);
    return nullptr;
  });
}

}  // namespace sulka
