/*
 * Brings table rows into the owner list, the parcel model or the forest model; for the last two it
 * can also just compare. The three tools find their model under "DATA" and show it in a form made
 * by a maker set from outside. The Synchronize functions share one shape: they look up the columns
 * before any row is touched, walk the rows with EachRow to find the matching element, write or
 * compare, and remember what was met. Afterwards they go through the model to list what the table
 * lacked. Small state objects put the model's cursor and switches back.
 */
#include "forestmodel/tools/tablesync.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/attributes.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/tools/world.h"
#include "forestmodel/forestcursor.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/owners.h"
#include "forestmodel/parcels.h"
#include "geometry/features.h"
#include "platform/ui.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "T_TableSynchronization";

// The maker lives in a function-local static, so it exists from the first call on, even one made
// while other statics are still being set up. Until a maker is set it is empty and Form gives
// null.
TableSyncFormMaker& FormMaker() {
  static TableSyncFormMaker maker;
  return maker;
}

// The first element of the class among the children of the object model's
// "DATA"; nil without "DATA".
template <class T> T* FirstInData(bool& hasData) {
  hasData = false;
  TWorld* world = World();
  TElement* data = world && world->GetObjectModel() ? world->GetObjectModel()->FindElementByName("DATA") : nullptr;
  TEntity* holder = data ? data->AsEntity() : nullptr;
  if (!holder) return nullptr;
  // Tells "DATA" without such an element from no "DATA" at all, which the parcel and forest tools
  // treat differently.
  hasData = true;
  for (TElement* e : holder->Children())
    if (auto* t = e ? e->As<T>() : nullptr) return t;
  return nullptr;
}

std::string Str(int64_t v) { return IntToStr(v); }
}  // namespace

const char* const kTableNotOpen = "DB Tabulka není nastavena nebo nejde otevřít ... Další pokus !";

std::string RequiredText(const std::string& label) {
  return label + " je povinná(jako všechno co je červeně)... znova!";
}

void SetTableSyncFormMaker(TableSyncFormMaker maker) { FormMaker() = std::move(maker); }

// ---------------------------------------------------------------------------
// The tools

void TSynchronize_Table_Model::Protocol(const std::string& line) {
  PostText(this, MessageCode::ProtocolText, line);
}

ITableSyncForm* TSynchronize_Table_Model::Form() {
  // Made at the first use and kept; without a maker each call gives null and ShowFormFor does
  // nothing.
  if (!form_ && FormMaker()) form_ = FormMaker()(this);
  return form_.get();
}

void TSynchronize_Table_Model::ShowFormFor(TElement* model) {
  if (!model) return;
  ITableSyncForm* form = Form();
  if (!form) return;
  form->SetModel(model);
  form->SetProtocol(ErrorsToProtocol);
  form->ShowModal();
}

void TSynchronize_Table_Model::Destroying() {
  // The form was made with this tool as its argument, so it goes before the tool's own teardown.
  form_.reset();
  TTool::Destroying();
}

Tgis_ParcelModel* TSynchronize_Table_ParcelModel::GetParcelModel() const {
  TElement* e = model_.get();
  return e ? e->As<Tgis_ParcelModel>() : nullptr;
}
void TSynchronize_Table_ParcelModel::SetParcelModel(Tgis_ParcelModel* m) { model_ = m; }

void TSynchronize_Table_ParcelModel::DoIt() {
  bool hasData = false;
  auto* found = FirstInData<Tgis_ParcelModel>(hasData);
  // When "DATA" exists, its model replaces the old one even if none was found there, and then no
  // form opens. Without "DATA" the model already set stays in use.
  if (hasData) SetParcelModel(found);
  ShowFormFor(GetParcelModel());
}

Tgis_ForestModel* TSynchronize_Table_ForestModel::GetForestModel() const {
  TElement* e = model_.get();
  return e ? e->As<Tgis_ForestModel>() : nullptr;
}
void TSynchronize_Table_ForestModel::SetForestModel(Tgis_ForestModel* m) { model_ = m; }

void TSynchronize_Table_ForestModel::DoIt() {
  bool hasData = false;
  auto* found = FirstInData<Tgis_ForestModel>(hasData);
  if (hasData) SetForestModel(found);
  ShowFormFor(GetForestModel());
}

Tgis_Majitele* TSynchronize_Table_Majitele::GetMajitele() const {
  TElement* e = model_.get();
  return e ? e->As<Tgis_Majitele>() : nullptr;
}
void TSynchronize_Table_Majitele::SetMajitele(Tgis_Majitele* m) { model_ = m; }

void TSynchronize_Table_Majitele::DoIt() {
  // An owner list already set is kept; only a tool without one looks in "DATA".
  if (!GetMajitele()) {
    bool hasData = false;
    SetMajitele(FirstInData<Tgis_Majitele>(hasData));
  }
  ShowFormFor(GetMajitele());
}

// ---------------------------------------------------------------------------
// Column types

bool CheckColumnTypes(const Table& table, const std::vector<TableSyncColumn>& columns, TableSyncProblem& problem) {
  // Stops at the first unusable column and names its form control in problem, which stays
  // untouched on success. Numbers and flags may also come from text columns; a Float column serves
  // a number but not a flag, and text takes anything but a Blob.
  for (const TableSyncColumn& c : columns) {
    if (c.Column.empty()) continue;
    Field* f = table.FindField(c.Column);
    if (!f) continue;  // the run names the missing column itself
    const FieldType t = f->DataType();
    bool ok = true;
    switch (c.need) {
      case TableSyncColumn::Need::Number:
        ok = t == FieldType::String || t == FieldType::SmallInt || t == FieldType::Integer ||
             t == FieldType::AutoInc || t == FieldType::Float || t == FieldType::Currency || t == FieldType::Bcd;
        break;
      case TableSyncColumn::Need::Flag:
        ok = t == FieldType::String || t == FieldType::Boolean || t == FieldType::SmallInt ||
             t == FieldType::Integer;
        break;
      case TableSyncColumn::Need::Text:
        ok = t != FieldType::Blob;
        break;
    }
    if (!ok) {
      problem.Message = "Položka " + f->FieldName() + " (" + std::string(FieldTypeName(t)) +
                        ") nemá typ, který lze použít: " +
                        (c.need == TableSyncColumn::Need::Number ? "čekám číslo"
                         : c.need == TableSyncColumn::Need::Flag ? "čekám logickou hodnotu"
                                                                 : "čekám text");
      problem.Control = c.Control;
      return false;
    }
  }
  return true;
}

namespace {

// The columns of a run, looked up once: a name the table lacks raises the
// engine's field-not-found error before any row is touched.
class Columns {
 public:
  explicit Columns(Table& table) : table_(table) {}
  Field* Get(const std::string& name) { return name.empty() ? nullptr : &table_.FieldByName(name); }

 private:
  Table& table_;
};

int32_t I(Field* f) { return f ? static_cast<int32_t>(f->AsInteger()) : 0; }
std::string T(Field* f) { return f ? f->AsString() : std::string(); }

// Lets pending window messages run.
void Pump() { MessagePump().ProcessMessages(); }

void Feed(const TableSyncFeedback& fb, const std::string& err) {
  if (fb.SetErrorText) fb.SetErrorText(err);
}

// Walks the rows from the first, reporting the position.
template <class Row> int32_t EachRow(Table& table, const TableSyncFeedback& fb, Row row) {
  // A return inside row ends only that row, so the result counts rows the callback skipped as
  // well.
  table.First();
  if (fb.SetMax) fb.SetMax(table.RecordCount());
  int32_t n = 0;
  while (!table.Eof()) {
    if (fb.SetPosition) fb.SetPosition(table.RecNo());
    row();
    ++n;
    table.Next();
  }
  return n;
}

}  // namespace

// ---------------------------------------------------------------------------
// Owners

OwnerSyncResult SynchronizeOwners(TSynchronize_Table_Model* tool, Table& table, Tgis_Majitele* owners,
                                  const OwnerSyncOptions& o, const TableSyncFeedback& fb) {
  OwnerSyncResult r;
  if (!owners) return r;
  Columns cols(table);
  Field* fKey = cols.Get(o.Vlastnik);
  Field* fDruh = cols.Get(o.MAJ_DRUH);
  Field* fKod = cols.Get(o.MAJ_KOD);
  Field* fJmeno = cols.Get(o.Jmeno);
  Field* fPrijmeni = cols.Get(o.Prijmeni);
  Field* fAdresa = cols.Get(o.Adresa);
  Field* fComment = cols.Get(o.Comment);
  auto line = [&](const std::string& s) {
    tool->Protocol(s);
    Pump();
  };
  if (o.Protocol) {
    line("Synchronizace Majitelů s tabulkou: " + table.TableName());
    line("START****");
  }
  // met also takes the owners created here, so the closing list does not report them as lacking in
  // the table.
  std::unordered_set<Tgis_Majitel*> met;
  std::vector<Tgis_Majitel*> created;
  std::vector<std::string> missing;
  std::unordered_set<std::string> missingSeen;
  auto errText = [&] {
    Feed(fb, "Nenalezeno " + Str(r.NotFound) + " Majitelů, " + Str(r.Created) + " vytvořeno");
  };
  EachRow(table, fb, [&] {
    const std::string key = T(fKey);
    Tgis_Majitel* m = owners->FindMajitel(key);
    if (m) {
      met.insert(m);
    } else if (o.CreateNew) {
      m = owners->FindOrCreateMajitel(key);
      created.push_back(m);
      met.insert(m);
      ++r.Created;
      errText();
    } else if (missingSeen.insert(key).second) {
      // A key missing in several rows is counted and listed once.
      missing.push_back(key);
      ++r.NotFound;
      errText();
    }
    if (!m) return;
    // Set on each owner a row names, whichever columns were chosen. The fields below change only
    // when their column is given, but then also by an empty cell.
    m->FixMaj = o.FixMaj;
    if (fDruh) m->SetMAJ_DRUH(I(fDruh));
    if (fKod) m->SetMAJ_KOD(T(fKod));
    if (fJmeno) m->Jmeno = T(fJmeno);
    if (fPrijmeni) m->Prijmeni = T(fPrijmeni);
    if (fAdresa) m->Adresa = T(fAdresa);
    if (fComment) m->Comment = T(fComment);
  });
  if (o.Protocol) {
    for (TElement* e : owners->Children())
      if (auto* m = e ? e->As<Tgis_Majitel>() : nullptr; m && !met.count(m))
        line(" chybí v DB: " + m->GetName() + " (" + m->Cislo + ")");
    for (Tgis_Majitel* m : created) line(" Vytvořen nový: " + m->GetName() + " (" + m->Cislo + ")");
    for (const std::string& key : missing) line(" Chybí v Qaru: " + key);
    line("    ****");
    line("END ****");
    line("konec Synchronizace Majitelů");
  }
  return r;
}

// ---------------------------------------------------------------------------
// Parcels

bool ValidateParcelSync(const ParcelSyncOptions& o, bool oneKUChosen, TableSyncProblem& p) {
  if (o.OneKU && !oneKUChosen) {
    p = {"Musíte vybrat aspoň jeden katastr !(nebo nezaškrtávat jeden KU)", "combo_KU"};
    return false;
  }
  if (o.Katastr.empty()) {
    p = {RequiredText("Položka pro č.Katastru"), "ed_Katastr"};
    return false;
  }
  // Areas mode needs only the cadastral column; the other modes also need the number of the group
  // or parcel.
  if (o.Mode != ParcelSyncMode::Areas && o.PARCIS.empty()) {
    p = {RequiredText(o.Mode == ParcelSyncMode::Groups ? "Položka pro číslo SKP" : "Položka pro číslo parcely"),
         "ed_PARCIS"};
    return false;
  }
  if (o.Mode == ParcelSyncMode::Parcels) {
    if (o.PARPOD.empty()) {
      p = {RequiredText("Položka pro podlomení"), "ed_PARPOD"};
      return false;
    }
    // The part key is used only when both columns are given, so half a pair is refused; the
    // control named is the one left empty.
    if (o.PKCIS.empty() != o.PKPOD.empty()) {
      p = {"Položky pro PK číslo a PK podlomení musí být vyplněny obě nebo žádná!",
           o.PKCIS.empty() ? "ed_PKCIS" : "ed_PKPOD"};
      return false;
    }
  }
  return true;
}

namespace {

// The parts of a parcel by the run's part key, in the parcel's order, so
// the first of a key is the part a scan would have found first. Built for
// a parcel when a row first reaches it; the run changes no part key.
class PartIndex {
 public:
  PartIndex(bool usePK, bool useDil, bool checkGP) : usePK_(usePK), useDil_(useDil), checkGP_(checkGP) {}

  const std::vector<Tgis_ParcelaCast*>& Find(Tgis_Parcela* parcel, int32_t pkcis, int32_t pkpod, int32_t dil,
                                             bool gp) {
    // The parts are grouped by key at the first row for this parcel; later rows only look them up.
    // The reference returned points into the index, or to none_ when nothing fits, and holds as
    // long as the index lives.
    auto [it, made] = parcels_.try_emplace(parcel);
    if (made)
      for (TElement* e : parcel->Children())
        if (auto* part = e ? e->As<Tgis_ParcelaCast>() : nullptr)
          it->second[Key(part->PKCIS, part->PKPOD, part->PK_Dil, part->GP)].push_back(part);
    auto found = it->second.find(Key(pkcis, pkpod, dil, gp));
    return found == it->second.end() ? none_ : found->second;
  }

 private:
  struct K {
    int32_t pkcis, pkpod, dil;
    bool gp;
    bool operator==(const K&) const = default;
  };
  struct H {
    size_t operator()(const K& k) const {
      // Negative numbers go through uint32_t, so the arithmetic stays unsigned and wraps instead
      // of overflowing.
      uint64_t h = static_cast<uint32_t>(k.pkcis);
      h = h * 1000003u ^ static_cast<uint32_t>(k.pkpod);
      h = h * 1000003u ^ static_cast<uint32_t>(k.dil);
      return static_cast<size_t>(h * 2u + (k.gp ? 1u : 0u));
    }
  };
  K Key(int32_t pkcis, int32_t pkpod, int32_t dil, bool gp) const {
    // Components the run does not use become 0 or false on both sides. With only usePK_ on, parts
    // 12/1 with Dil 1 and 2 share the key {12, 1, 0, false}, and Find returns both.
    return K{usePK_ ? pkcis : 0, usePK_ ? pkpod : 0, useDil_ ? dil : 0, checkGP_ && gp};
  }
  bool usePK_, useDil_, checkGP_;
  std::unordered_map<Tgis_Parcela*, std::unordered_map<K, std::vector<Tgis_ParcelaCast*>, H>> parcels_;
  const std::vector<Tgis_ParcelaCast*> none_;
};

template <class T> std::vector<T*> KidsOf(const TEntity* c) {
  std::vector<T*> out;
  if (c)
    for (TElement* e : c->Children())
      if (auto* t = e ? e->As<T>() : nullptr) out.push_back(t);
  return out;
}

std::vector<Tgis_ParcelaCast*> ParcelCastsOf(const Tgis_Parcela* p) { return KidsOf<Tgis_ParcelaCast>(p); }

// The model's cursor and run flag, put back when a compare-only run ends.
class ParcelModelState {
 public:
  // Keeps references rather than pointers to the cursor's elements, so one that is gone by the end
  // is put back as null. The model pointer is plain: the model must outlive this object.
  ParcelModelState(Tgis_ParcelModel* m, bool restoreCursor)
      : m_(m),
        restore_(restoreCursor),
        fullTest_(m->FullTest),
        k_(m->GetActualKatastr()),
        g_(m->GetActualSkupinaParcel()),
        p_(m->GetActualParcela()),
        c_(m->GetActualParCast()) {}
  ~ParcelModelState() {
    // FullTest goes back after a writing run too, the cursor only after a compare-only one.
    m_->FullTest = fullTest_;
    if (!restore_) return;
    m_->SetActualKatastr(k_.get());
    m_->SetActualSkupinaParcel(g_.get());
    m_->SetActualParcela(p_.get());
    m_->SetActualParCast(c_.get());
  }

 private:
  Tgis_ParcelModel* m_;
  bool restore_, fullTest_;
  ElementRef<Tgis_Katastr> k_;
  ElementRef<Tgis_SkupinaParcel> g_;
  ElementRef<Tgis_Parcela> p_;
  ElementRef<Tgis_ParcelaCast> c_;
};

std::string BoolText(bool b) { return b ? "True" : "False"; }

}  // namespace

ParcelSyncResult SynchronizeParcels(TSynchronize_Table_Model* tool, Table& table, Tgis_ParcelModel* model,
                                    Tgis_Majitele* owners, const ParcelSyncOptions& o,
                                    const TableSyncFeedback& fb) {
  ParcelSyncResult r;
  if (!model) return r;
  Columns cols(table);
  const bool groups = o.Mode == ParcelSyncMode::Groups, areas = o.Mode == ParcelSyncMode::Areas,
             parcels = o.Mode == ParcelSyncMode::Parcels;
  Field* fKU = cols.Get(o.Katastr);
  Field* fPARCIS = cols.Get(o.PARCIS);
  // The mode decides which columns are looked up; those of other modes stay null, even when named,
  // and cannot raise an error.
  Field* fPARPOD = areas || parcels ? cols.Get(o.PARPOD) : nullptr;
  Field* fKind = groups || parcels ? cols.Get(o.Parskukn) : nullptr;
  Field* fPuv = areas || parcels ? cols.Get(o.KATUZE_KOD_PUV) : nullptr;
  Field* fPKCIS = areas || parcels ? cols.Get(o.PKCIS) : nullptr;
  Field* fPKPOD = areas || parcels ? cols.Get(o.PKPOD) : nullptr;
  Field* fDil = parcels ? cols.Get(o.PK_Dil) : nullptr;
  Field* fVymera = parcels ? cols.Get(o.Vymera) : nullptr;
  Field* fLVC = parcels ? cols.Get(o.LVC) : nullptr;
  Field* fLV = parcels ? cols.Get(o.LV) : nullptr;
  Field* fKatpar = parcels ? cols.Get(o.KatparKod) : nullptr;
  Field* fKultura = parcels ? cols.Get(o.Kultura) : nullptr;
  Field* fPUPFL = parcels ? cols.Get(o.PUPFL) : nullptr;
  Field* fOwner = parcels ? cols.Get(o.Vlastnik) : nullptr;
  // A free column counts only when its property name is given too.
  Field* fFree[3] = {};
  if (parcels)
    for (int i = 0; i < 3; ++i)
      if (!o.FreeName[i].empty()) fFree[i] = cols.Get(o.FreeColumn[i]);

  const bool write = !o.TestOnly;
  // Comes after the column look-ups, so a missing column ends the run before the model is changed.
  // The destructor restores the state when an exception leaves the walk, too.
  ParcelModelState state(model, !write);
  model->FullTest = true;
  auto line = [&](const std::string& s) { tool->Protocol(s); };
  if (o.Protocol) {
    line((groups  ? "Synchronizace SKP s tabulkou: "
          : areas ? "Synchronizace katastrů s tabulkou: "
                  : "Synchronizace parcel s tabulkou: ") +
         table.TableName());
    if (o.OneKU) line("Jen pro katastr: " + o.OneKUText);
    line("START****");
  }
  Feed(fb, "");
  std::unordered_set<const TElement*> nown, nownPK, multiPK;
  std::unordered_set<int64_t> missingGroups;
  // The part key takes PKCIS and PKPOD only as a pair, and GP only when there is a kind column to
  // derive it from.
  const bool hasKind = fKind != nullptr, hasPuv = fPuv != nullptr, hasPK = fPKCIS && fPKPOD, hasDil = fDil;
  const bool dilOnly = hasDil && !hasPK;
  PartIndex index(hasPK, hasDil, hasKind);
  int reports = 0;
  auto missingLine = [&](const std::string& s) {
    if (o.Protocol && !o.NoLED) {
      line(s);
      // Messages run once per 50 lines, so a long list does not block the window and pumping does
      // not slow each line.
      if (++reports % 50 == 0) Pump();
    }
  };

  r.Rows = EachRow(table, fb, [&] {
    const int32_t area = I(fKU);
    // Rows of other cadastral areas are skipped but still count in r.Rows.
    if (o.OneKU && area != o.OneKUNumber) return;
    if (groups) {
      const int32_t number = I(fPARCIS);
      Tgis_Katastr* k = model->FindKatastr(area);
      Tgis_SkupinaParcel* g = k ? k->FindSkupinaParcel(number) : nullptr;
      if (g) {
        // The first row of a group wins; repeats are ignored.
        if (!nown.insert(g).second || !fKind) return;
        const std::string text = T(fKind);
        if (!write) {
          if (o.Protocol && g->GetVlastnik() != text)
            line(" KU " + Str(area) + " SKP " + Str(number) + " Vlastnik Qar " + g->GetVlastnik() + " DB " + text);
        } else if (owners && !text.empty() && text != "0") {
          // Empty text and "0" count as no owner given and leave the group's owner as it is.
          g->SetMajitel(owners->FindOrCreateMajitel(text));
        }
        return;
      }
      // Packs both numbers into one key, the area in the upper 32 bits. The cast to uint32_t keeps
      // a negative number from spreading its sign over the area. Each missing pair is thus counted
      // once, while the two other modes count each row.
      if (!missingGroups.insert(static_cast<int64_t>(area) << 32 | static_cast<uint32_t>(number)).second) return;
      ++r.MissingParcels;
      Feed(fb, "Nenalezeno " + Str(r.MissingParcels) + " Skupin parcel");
      missingLine(" Chybí v Qaru: " + Str(area) + ", " + Str(number));
      return;
    }
    if (areas) {
      Tgis_Katastr* k = model->FindKatastr(area);
      if (!k) {
        ++r.MissingParcels;
        Feed(fb, "Nenalezeno " + Str(r.MissingParcels) + " Katastrů");
        return;
      }
      nown.insert(k);
      // A test run checks only whether the area exists; its fields are not compared.
      if (!write) return;
      // In this mode the option columns fill other fields than their names say: PARCIS goes to
      // Nazev, PARPOD to KU_KOD_, PKCIS to ORP, PKPOD to ORP_Nazev and KATUZE_KOD_PUV to Poznamka.
      if (fPARCIS) k->Nazev = T(fPARCIS);
      if (fPARPOD) k->KU_KOD_ = I(fPARPOD);
      if (fPKCIS) k->ORP = I(fPKCIS);
      if (fPKPOD) k->ORP_Nazev = T(fPKPOD);
      if (fPuv) k->Poznamka = T(fPuv);
      return;
    }
    // Parcels and their parts.
    int32_t parcis = I(fPARCIS);
    const int32_t parpod = I(fPARPOD);
    const int32_t kuPuv = hasPuv ? I(fPuv) : -1;
    bool gp = false;
    if (hasKind) {
      const int32_t kind = I(fKind);
      // Kinds 1, 4 and 6 are looked up under a negative number; abs keeps one already negative
      // from turning positive. Number 123 with kind 6 gives -123 and gp true, kind 5 gives 123 and
      // false, kind 7 gives 123 and true.
      if (kind == 1 || kind == 4 || kind == 6) parcis = -std::abs(parcis);
      gp = kind > 5;
    }
    const int32_t pkcis = hasPK ? I(fPKCIS) : 0, pkpod = hasPK ? I(fPKPOD) : 0, dil = hasDil ? I(fDil) : 0;
    const std::string puvText = hasPuv ? "\\" + Str(kuPuv) : "";
    const std::string where = Str(area) + "," + Str(parcis) + "/" + Str(parpod) + puvText;
    Tgis_Katastr* k = model->FindKatastr(area);
    Tgis_Parcela* p = k ? k->FindParcela(parcis, parpod, kuPuv) : nullptr;
    if (!p) {
      ++r.MissingParcels;
      Feed(fb, "Nenalezeno " + Str(r.MissingParcels) + " parcel");
      missingLine(" chybí v Qaru: " + where);
      return;
    }
    // The parcel counts as met even when the part sought below is missing.
    nown.insert(p);
    Tgis_ParcelaCast* c = nullptr;
    std::vector<Tgis_ParcelaCast*> pcs;
    const std::string partText = (dilOnly ? "" : " PK: " + Str(pkcis) + "/" + Str(pkpod)) +
                                 (hasPK && hasDil ? " Dil:" + Str(dil) : "");
    // Decides whether the row is about parts or the whole parcel. With the PK columns, a PKCIS
    // below 1 means the whole parcel unless PK0 is set; with Dil alone the row is about parts. c
    // stays null for a whole parcel.
    if (dilOnly || (hasPK && (o.PK0 || pkcis >= 1))) {
      const std::vector<Tgis_ParcelaCast*>& found = index.Find(p, pkcis, pkpod, dil, gp);
      if (found.empty()) {
        ++r.MissingParts;
        Feed(fb, "Nenalezeno " + Str(r.MissingParcels) + " parcel a " + Str(r.MissingParts) + " částí");
        missingLine(" chybí v Qaru: " + where + partText + (hasKind ? (gp ? " GP:Ano" : " GP:Ne") : ""));
        return;
      }
      // Several parts can share the key: the first becomes c, the rest follow it in pcs, and c is
      // noted for the closing list of multiple parts.
      c = found.front();
      pcs.assign(found.begin() + 1, found.end());
      for (Tgis_ParcelaCast* x : found) nownPK.insert(x);
      if (!pcs.empty()) multiPK.insert(c);
    }
    std::vector<Tgis_ParcelaCast*> targets;  // C and its companions
    if (c) {
      targets.push_back(c);
      targets.insert(targets.end(), pcs.begin(), pcs.end());
    }
    bool headed = false;
    // Writes the heading of the row before its first difference, so rows that agree leave no trace
    // in the protocol.
    auto differ = [&](const std::string& label, const char* level, const std::string& db, const std::string& qar) {
      if (!o.Protocol) return;
      if (!headed) {
        headed = true;
        line(" Vlastnosti: " + where +
             (c ? partText + (pcs.empty() ? "" : " n:" + Str(static_cast<int64_t>(pcs.size()) + 1)) : ""));
      }
      line(label + level + " DB " + db + " Qar " + qar);
    };
    // The parts a part-level value applies to: those found by key or, for a whole parcel, all its
    // parts.
    auto everyPart = [&] { return c ? targets : ParcelCastsOf(p); };

    if (fVymera) {
      // Areas compare with a tolerance of 0.0001: 0.51234 against 0.5123 agrees, 0.5125 against
      // 0.5123 differs.
      const double v = fVymera->AsFloat();
      if (!write) {
        if (c) {
          for (Tgis_ParcelaCast* x : targets)
            if (std::fabs(x->GetVymera() - v) > 0.0001) differ("   Vymera: ", "PC", FloatToStr(v), FloatToStr(x->GetVymera()));
        } else if (std::fabs(p->GetVymera() - v) > 0.0001) {
          differ("   Vymera: ", "P", FloatToStr(v), FloatToStr(p->GetVymera()));
        }
      } else if (c) {
        c->SetVymera(v);
        // The others take the value read back from c, so they agree with it whatever SetVymera
        // stored. The parcel's own area follows afterwards, when the parts have their new values.
        for (Tgis_ParcelaCast* x : pcs) x->SetVymera(c->GetVymera());
        if (o.FillSumVym) p->SetVymera(p->GetMultiVymera());
      } else {
        // A whole-parcel row changes the parcel's area only, not the areas of its parts.
        p->SetVymera(v);
      }
    }
    if (fKatpar) {
      const int32_t v = I(fKatpar);
      if (!write) {
        if (!c && p->KATPAR_KOD != v) differ("   KATPAR_KOD: ", "P", Str(v), Str(p->KATPAR_KOD));
        for (Tgis_ParcelaCast* x : everyPart())
          if (x->KATPAR_KOD != v) differ("   KATPAR_KOD: ", "PC", Str(v), Str(x->KATPAR_KOD));
      } else {
        // Unlike the area, a whole-parcel code goes to the parcel and to all its parts.
        if (!c) p->KATPAR_KOD = v;
        for (Tgis_ParcelaCast* x : everyPart()) x->KATPAR_KOD = v;
      }
    }
    if (fLV) {
      // Belongs to the parcel even when the row names a part, so the last of several part rows
      // decides; Kultura works the same way.
      const int32_t v = I(fLV);
      if (!write) {
        if (p->LV != v) differ("   LV: ", "P", Str(v), Str(p->LV));
      } else {
        p->LV = v;
      }
    }
    if (fLVC) {
      const int32_t v = I(fLVC);
      for (Tgis_ParcelaCast* x : everyPart()) {
        if (!write) {
          if (x->LVC != v) differ("   LVc: ", "PC", Str(v), Str(x->LVC));
        } else {
          x->LVC = v;
        }
      }
    }
    if (fKultura) {
      const int32_t v = I(fKultura);
      if (!write) {
        if (p->Kultura != v) differ("   Kultura: ", "P", Str(v), Str(p->Kultura));
      } else {
        p->Kultura = v;
      }
    }
    if (fPUPFL) {
      // Two switches choose among four ways: PUPFLc picks the parts' flag instead of the parcel's,
      // and BoolAsText works with the text form instead of the boolean.
      const std::string text = T(fPUPFL);
      const bool flag = fPUPFL->AsBoolean();
      if (o.PUPFLc) {
        for (Tgis_ParcelaCast* x : everyPart()) {
          if (!write) {
            if (o.BoolAsText) {
              if (x->GetPUPFLc_Text() != text) differ("   PUPFLc: ", "PC", text, x->GetPUPFLc_Text());
            } else if (x->PUPFLc != flag) {
              differ("   PUPFLc: ", "PC", BoolText(flag), BoolText(x->PUPFLc));
            }
          } else if (o.BoolAsText) {
            x->SetPUPFLc_Text(text);
          } else {
            x->PUPFLc = flag;
          }
        }
      } else if (!write) {
        if (o.BoolAsText) {
          if (p->GetPUPFL_Text() != text) differ("   PUPFL: ", "P", text, p->GetPUPFL_Text());
        } else if (p->PUPFL != flag) {
          differ("   PUPFL: ", "P", BoolText(flag), BoolText(p->PUPFL));
        }
      } else if (o.BoolAsText) {
        p->SetPUPFL_Text(text);
      } else {
        p->PUPFL = flag;
      }
    }
    if (fOwner) {
      const std::string text = T(fOwner);
      if (!write) {
        for (Tgis_ParcelaCast* x : everyPart())
          if (x->GetVlastnik() != text) differ("   VLASTNIK: ", "PC", text, x->GetVlastnik());
      } else if (owners && !text.empty() && text != "0") {
        // A part row sets the owner on the parts found; a whole-parcel row hands it to the parcel.
        Tgis_Majitel* m = owners->FindOrCreateMajitel(text);
        if (c) {
          for (Tgis_ParcelaCast* x : targets) x->SetMajitel(m);
        } else {
          p->SetMajitel(m);
        }
      }
    }
    // Free properties are only written; a test run does not compare them. A part row fills c
    // alone, not its companions.
    if (write)
      for (int i = 0; i < 3; ++i)
        if (fFree[i]) {
          const std::string text = T(fFree[i]);
          for (Tgis_ParcelaCast* x : c ? std::vector<Tgis_ParcelaCast*>{c} : ParcelCastsOf(p))
            x->SetPropertyText(o.FreeName[i], text);
        }
  });

  if (o.Protocol) {
    int n = 0;
    auto endLine = [&](const std::string& s) {
      line(s);
      if (++n % 50 == 0) Pump();
    };
    for (Tgis_Katastr* k : KidsOf<Tgis_Katastr>(model)) {
      if (o.OneKU && k->GetCislo() != o.OneKUNumber) continue;
      const std::string kText = Str(k->GetCislo()) + " " + k->Nazev;
      if (groups) {
        for (Tgis_SkupinaParcel* g : KidsOf<Tgis_SkupinaParcel>(k->GetSkupinyParcel()))
          if (!nown.count(g)) endLine(" chybí v DB: " + kText + ", " + g->GetName());
      } else if (areas) {
        if (!nown.count(k)) endLine(" chybí v DB: " + k->GetName() + " " + k->Nazev);
      } else {
        for (Tgis_Parcela* p : KidsOf<Tgis_Parcela>(k->GetParcely())) {
          const std::string pText = kText + "," + p->GetName();
          if (!nown.count(p)) {
            endLine(" chybí v DB: " + pText + (hasPuv ? "\\" + Str(p->KATUZE_KOD_PUV) : ""));
            // A parcel lacking in the table is listed once, without its parts.
            continue;
          }
          // Without a key for parts none was looked up, so none can be called missing.
          if (!hasPK && !hasDil) continue;
          for (Tgis_ParcelaCast* x : ParcelCastsOf(p)) {
            // Rows with PKCIS below 1 were taken as whole parcels, so such parts were never
            // sought.
            if (!dilOnly && !o.PK0 && x->PKCIS < 1) continue;
            const std::string s = (hasPuv ? "\\" + Str(p->KATUZE_KOD_PUV) : "") +
                                  (dilOnly ? " Dil: " + Str(x->PK_Dil)
                                           : " PK: " + x->GetPKName() + " Dil: " + Str(x->PK_Dil));
            if (!nownPK.count(x)) endLine(" chybí v DB: " + pText + s);
            // Only the first part of a shared key is in multiPK, so each set of parts is listed
            // once.
            if (multiPK.count(x)) endLine(" Násobné části: " + pText + s);
          }
        }
      }
    }
    line("    ****");
    line("END ****");
    line("konec Synchronizace parcel");
    Pump();
  }
  return r;
}

// ---------------------------------------------------------------------------
// The forest model

TRectEntity* SyncContainer(TSynchronize_Table_Model* tool, const std::string& name) {
  TElement* e = tool->FindElementByName(name);
  return e ? e->As<TRectEntity>() : nullptr;
}

namespace {

// A fresh container of that name under the tool, the old one freed.
TRectEntity* FreshContainer(TSynchronize_Table_Model* tool, const std::string& name) {
  // The results of the last run go first, so nothing of them mixes with the new ones.
  if (TRectEntity* old = SyncContainer(tool, name)) tool->FreeElement(old);
  auto* c = new TRectEntity();
  c->SetName(name);
  tool->SetNextElement(c);
  return c;
}

// The units of the class below a unit (or the model), in tree order; stand
// groups end the descent.
template <class T> void CollectBelow(TEntity* top, std::vector<T*>& out) {
  // An explicit stack takes the place of recursion. A match is not searched further, and only
  // forest units and collections are entered, so other children are passed over together with all
  // below them.
  std::vector<TEntity*> stack{top};
  while (!stack.empty()) {
    TEntity* e = stack.back();
    stack.pop_back();
    const auto& kids = e->Children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
      TElement* k = *it;
      if (!k) continue;
      if (auto* t = k->As<T>()) {
        out.push_back(t);
        continue;
      }
      if (k->Is<Tgis_PorostniSkupina>() || !(k->Is<Tgis_ForestUnit>() || k->Is<Tgis_ForestModelCollection>()))
        continue;
      if (TEntity* sub = k->AsEntity()) stack.push_back(sub);
    }
  }
  std::reverse(out.begin(), out.end());
}

// The model's cursor and AutoCreate, put back at the end of a run; the
// cursor only when the run must leave the model as it was.
class ForestModelState {
 public:
  // cursor_ takes the cursor here, so the object must be made before the run moves it.
  // AutoCreate() gives the saved setting, as the model's own is switched off during the run.
  ForestModelState(Tgis_ForestModel* m, bool restoreCursor)
      : m_(m), restore_(restoreCursor), autoCreate_(m->AutoCreate), cursor_(m) {}
  ~ForestModelState() {
    m_->AutoCreate = autoCreate_;
    if (restore_) cursor_.Restore();
  }
  bool AutoCreate() const { return autoCreate_; }

 private:
  Tgis_ForestModel* m_;
  bool restore_, autoCreate_;
  ForestCursor cursor_;
};

std::string NameOf(const TElement* e) { return e ? e->GetName() : std::string(); }

// "LHC,Oddeleni,Dilec[,Porost[,Skupina]]" of a unit of the level.
std::string UnitPath(Tgis_ForestUnit* u, bool stands, bool groups) {
  Tgis_LHC* lhc = u->Is<Tgis_LHC>() ? static_cast<Tgis_LHC*>(u) : u->Get_LHC();
  Tgis_Oddeleni* odd = u->Get_Oddeleni();
  Tgis_Dilec* dil = u->Is<Tgis_Dilec>() ? static_cast<Tgis_Dilec*>(u) : u->Get_Dilec();
  // A unit without LHC or Oddeleni shows 0 in that place, and a missing Dilec leaves its place
  // empty: "0,12,B" lacks its LHC.
  std::string s = Str(lhc ? lhc->GetCislo() : 0) + "," + Str(odd ? odd->GetCislo() : 0) + "," + NameOf(dil);
  if (stands) s += "," + NameOf(u->Is<Tgis_Porost>() ? u : u->Get_Porost());
  if (groups) s += "," + u->GetName();
  return s;
}

}  // namespace

ForestSyncResult SynchronizeForest(TSynchronize_Table_Model* tool, Table& table, Tgis_ForestModel* model,
                                   const ForestSyncOptions& o, const TableSyncFeedback& fb) {
  ForestSyncResult r;
  if (!model) return r;
  Columns cols(table);
  Field* fLHC = cols.Get(o.LHC);
  Field* fODD = cols.Get(o.ODD);
  Field* fDIL = cols.Get(o.DIL);
  // A group column counts only together with a stand column. This fixes the level of the whole
  // run: groups, stands or Dilec.
  const bool stands = !o.POR.empty(), groups = stands && !o.PSK.empty();
  Field* fPOR = stands ? cols.Get(o.POR) : nullptr;
  Field* fPSK = groups ? cols.Get(o.PSK) : nullptr;
  std::vector<std::pair<Field*, std::string>> pairs;
  // A column without an attribute, or the reverse, is passed over.
  for (int i = 0; i < 5; ++i)
    if (!o.Column[i].empty() && !o.Attribute[i].empty()) pairs.emplace_back(cols.Get(o.Column[i]), o.Attribute[i]);

  ForestModelState state(model, o.Check);
  // Units are made only by a writing run of a model that makes them; the
  // run makes them itself, to list them.
  const bool create = state.AutoCreate() && !o.Check;
  model->AutoCreate = false;
  Tgis_LHC* first = nullptr;
  if (!fLHC) {
    // Without an LHC column the model's first LHC stands for all rows.
    first = model->FindElementByClass<Tgis_LHC>();
    if (!first) {
      Report("Model LHC žádné LHC neobsahuje!!!", MsgKind::Information);
      r.Ended = true;
      return r;
    }
    model->SetActualLHC(first);
  }
  // Leaves before the containers are renewed, so the result of the last run stays; state still
  // puts the model back.
  if (o.Check && !groups) {
    Report("Kontrola funguje jen s adresací na úrovni PSK!", MsgKind::Information);
    r.Ended = true;
    return r;
  }
  auto line = [&](const std::string& s) { tool->Protocol(s); };
  if (o.Protocol) {
    line("Synchronizace lesa s tabulkou: " + table.TableName());
    line("START****");
  }
  TRectEntity* solvedC = FreshContainer(tool, "Solved");
  TRectEntity* notSolvedC = FreshContainer(tool, "NotSolved");
  std::unordered_set<const TElement*> solved;
  auto solve = [&](TElement* u) {
    // Several rows can name one unit; it enters the container once.
    if (solved.insert(u).second) solvedC->AddElement(u);
  };
  int reports = 0;
  auto missingLine = [&](const std::string& s) {
    if (!o.Protocol) return;
    line(s);
    if (++reports % 50 == 0) Pump();
  };
  auto made = [&](const std::string& path) {
    ++r.Created;
    if (o.Protocol) line(" Vytvořeno v Qaru: " + path);
  };
  auto apply = [&](Tgis_ForestUnit* u, const std::string& path) {
    if (pairs.empty()) return;
    if (o.Check) {
      for (auto& [field, name] : pairs) {
        const std::string d = T(field), l = u->GetPropertyText(name);
        // Check lines are written whether or not Protocol is set.
        if (!SameTextUpper(l, d)) line(" !CHK: " + path + "  ::" + name + ":: L: " + l + " D: " + d);
      }
      return;
    }
    auto* bearer = u->As<TPropertyGeometryElement>();
    // A unit without a property set gets one first, so that the texts below have a place to go.
    if (bearer && bearer->HasNoProperties()) bearer->SetProperties(new TDynamicProperties());
    for (auto& [field, name] : pairs) u->SetPropertyText(name, T(field));
  };

  EachRow(table, fb, [&] {
    const int32_t lhc = fLHC ? I(fLHC) : first->GetCislo();
    const int32_t odd = I(fODD);
    const std::string dil = T(fDIL), por = stands ? T(fPOR) : "", psk = groups ? T(fPSK) : "";
    // The same limit is applied to the model's groups after the walk, so groups left out here are
    // not reported as lacking in the table. With BZLValue 10, a PSK whose first number is 12 is
    // skipped.
    if (groups && o.BZL && GetFirstNumber(psk) > o.BZLValue) return;
    std::string path = Str(lhc) + "," + Str(odd) + "," + dil;
    Tgis_ForestUnit* target = nullptr;
    // The look-ups take no parent and go by the model's cursor, so they must run from the LHC
    // downwards. An unknown LHC is not created, whatever create says; the row then counts as
    // missing.
    if (Tgis_LHC* l = model->FindLHC(lhc)) {
      (void)l;
      model->SetActualLS(nullptr);
      Tgis_Oddeleni* od = model->FindOddeleni(odd);
      // Creating goes down level by level, and each new unit is listed by its own path: "3,12",
      // then "3,12,B", then "3,12,B,a".
      if (!od && create && (od = model->FindOrCreateOddeleni(odd))) made(Str(lhc) + "," + Str(odd));
      Tgis_Dilec* d = od ? model->FindDilec(dil) : nullptr;
      if (od && !d && create && (d = model->FindOrCreateDilec(dil))) made(path);
      target = d;
      if (d && stands) {
        Tgis_Porost* p = model->FindPorost(por);
        if (!p && create && (p = model->FindOrCreatePorost(por))) made(path + "," + por);
        target = p;
      }
    }
    if (stands) path += "," + por;
    // Missing rows are counted one by one, repeats included; on the Dilec level a missing Dilec
    // counts here too.
    if (!target) {
      ++r.MissingStands;
      Feed(fb, "Nenalezeno " + Str(r.MissingStands) + " porostů");
      missingLine(" -Qar: " + path);
      return;
    }
    if (groups) {
      path += "," + psk;
      Tgis_PorostniSkupina* s = model->FindSkupina(psk);
      if (!s && create && (s = model->FindOrCreateSkupina(psk))) made(path);
      if (!s) {
        ++r.MissingGroups;
        Feed(fb, "Nenalezeno " + Str(r.MissingGroups) + " skupin");
        missingLine(" -Qar: " + path);
        return;
      }
      apply(s, path);
      solve(s);
      return;
    }
    solve(target);
    // A row above group level stands for the groups below it: its attributes go to each group
    // under the target, not to the target itself.
    std::vector<Tgis_PorostniSkupina*> below;
    CollectBelow(target, below);
    for (Tgis_PorostniSkupina* s : below) apply(s, UnitPath(s, true, true));
  });

  // Takes the units of the level the rows addressed; those no row solved go into "NotSolved".
  std::vector<Tgis_ForestUnit*> level;
  if (groups) {
    std::vector<Tgis_PorostniSkupina*> all;
    CollectBelow(model, all);
    for (Tgis_PorostniSkupina* s : all)
      if (!(o.BZL && GetFirstNumber(s->GetName()) > o.BZLValue)) level.push_back(s);
  } else if (stands) {
    std::vector<Tgis_Porost*> all;
    CollectBelow(model, all);
    level.assign(all.begin(), all.end());
  } else {
    std::vector<Tgis_Dilec*> all;
    CollectBelow(model, all);
    level.assign(all.begin(), all.end());
  }
  std::vector<Tgis_ForestUnit*> notSolved;
  for (Tgis_ForestUnit* u : level)
    if (!solved.count(u)) {
      notSolved.push_back(u);
      notSolvedC->AddElement(u);
    }
  if (o.Protocol) {
    if (!notSolved.empty()) {
      line(" -----");
      for (Tgis_ForestUnit* u : notSolved) line(" -DB: " + UnitPath(u, stands, groups));
    }
    line("END ****");
    line("konec Synchronizace lesa");
    Pump();
  }
  return r;
}

// ---------------------------------------------------------------------------
// Registration

SULKA_DEFINE_CLASS(TSynchronize_Table_Model, kUnit) {
  using C = TSynchronize_Table_Model;
  b.String<&C::TableName, &C::TableName>("TableName");
  b.Boolean<&C::ErrorsToProtocol, &C::ErrorsToProtocol>("ErrorsToProtocol");
}

SULKA_DEFINE_CLASS(TSynchronize_Table_ParcelModel, kUnit) {
  using C = TSynchronize_Table_ParcelModel;
  b.Object<Tgis_ParcelModel, &C::GetParcelModel, &C::SetParcelModel>("ParcelModel").Never();
  b.String<&C::db_KatastrPropertyName, &C::db_KatastrPropertyName>("db_KatastrPropertyName");
  b.String<&C::db_ParcisPropertyName, &C::db_ParcisPropertyName>("db_ParcisPropertyName");
  b.String<&C::db_ParpodPropertyName, &C::db_ParpodPropertyName>("db_ParpodPropertyName");
  b.String<&C::db_DruhParcelyPropertyName, &C::db_DruhParcelyPropertyName>("db_DruhParcelyPropertyName");
}

SULKA_DEFINE_CLASS(TSynchronize_Table_ForestModel, kUnit) {
  using C = TSynchronize_Table_ForestModel;
  b.Object<Tgis_ForestModel, &C::GetForestModel, &C::SetForestModel>("ForestModel").Never();
}

SULKA_DEFINE_CLASS(TSynchronize_Table_Majitele, kUnit) {
  using C = TSynchronize_Table_Majitele;
  b.Object<Tgis_Majitele, &C::GetMajitele, &C::SetMajitele>("Majitele").Never();
}

void RegisterTableSyncModule() {
  static bool done = false;
  // A second call leaves at once, so the classes are registered once.
  if (done) return;
  done = true;
  RegisterElementClass(TSynchronize_Table_Model::StaticClass());
  RegisterElementClass(TSynchronize_Table_ParcelModel::StaticClass());
  RegisterElementClass(TSynchronize_Table_ForestModel::StaticClass());
  RegisterElementClass(TSynchronize_Table_Majitele::StaticClass());
}

}  // namespace sulka
