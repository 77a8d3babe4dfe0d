#include "forestdata/codelists/base/lesniprvek.h"

#include <algorithm>
#include <atomic>
#include <unordered_set>
#include <typeinfo>

#include "core/base/exceptions.h"
#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "core/elements/valueelements.h"
#include "forestdata/codelists/base/codelistsheld.h"
#include "forestdata/codelists/base/propertydesc.h"
#include "forestdata/codelists/tables/sums.h"
#include "forestdata/codelists/util/routines.h"
#include "platform/ui.h"

namespace sulka {

namespace {

constexpr std::string_view kPrvekNeni = "PrvekNeni";

// Whether the element is one of the container's children. Elements that
// keep their owners answer from their owner list; others are looked up.
bool IsChildOf(const TElement* e, const TEntity* container) {
  if (!e) return false;
  if (e->Is<TOwnerEntity>() || e->Is<TOwnerElement>()) return e->IsOwnedBy(container);
  return container->IndexOf(e) >= 0;
}

// Trimmed of characters up to the blank at both ends.
std::string_view TrimControls(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

// The key of the binary search: accents removed, trimmed, as code page
// 1250 bytes so that comparing the texts compares character codes.
std::string SearchKey(std::string_view value) { return Utf8ToCp1250(TrimControls(RemoveDiacritics(value))); }

double ReadFloat(const std::string& text) {
  double v = 0;
  if (!TextToFloat(text, v, DecimalSeparator()))
    throw EConvertError("'" + text + "' is not a valid floating point value");
  return v;
}

// The binary search over n values sorted ascending, of which only indexes 1
// and up are compared: the largest such index whose value is not greater
// than the key, else 0; -1 when n is 0.
template <class GreaterAt>
int32_t SortedSearch(int32_t n, GreaterAt greaterThanKey) {
  if (n <= 0) return -1;
  int32_t result = 0;
  int32_t step = n;
  while (step > 1) {
    step = (step + 1) / 2;
    if (result + step > n - 1) result = n - step - 1;
    const int32_t probe = result + step;
    if (!greaterThanKey(probe)) result = probe;
  }
  return result;
}

// A sequence of numbers with insertion at and access by position in
// logarithmic time (blocks with a running count): the order the sort
// builds one insertion at a time, without moving the whole list each time.
class BlockList {
 public:
  int32_t Size() const { return size_; }
  int32_t At(int32_t i) const {
    const size_t b = static_cast<size_t>(std::upper_bound(ends_.begin(), ends_.end(), i) - ends_.begin());
    return blocks_[b][static_cast<size_t>(i - (b ? ends_[b - 1] : 0))];
  }
  void Insert(int32_t pos, int32_t value) {
    if (blocks_.empty()) {
      blocks_.emplace_back();
      ends_.push_back(0);
    }
    size_t b = static_cast<size_t>(std::lower_bound(ends_.begin(), ends_.end(), pos) - ends_.begin());
    if (b == blocks_.size()) b = blocks_.size() - 1;
    std::vector<int32_t>& block = blocks_[b];
    block.insert(block.begin() + (pos - (b ? ends_[b - 1] : 0)), value);
    for (size_t k = b; k < ends_.size(); ++k) ++ends_[k];
    ++size_;
    if (block.size() > 2 * kBlock) {
      std::vector<int32_t> tail(block.begin() + kBlock, block.end());
      block.resize(kBlock);
      blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(tail));
      ends_.insert(ends_.begin() + static_cast<std::ptrdiff_t>(b), ends_[b] - static_cast<int32_t>(blocks_[b + 1].size()));
    }
  }
  std::vector<int32_t> ToVector() const {
    std::vector<int32_t> out;
    out.reserve(static_cast<size_t>(size_));
    for (const auto& block : blocks_) out.insert(out.end(), block.begin(), block.end());
    return out;
  }

 private:
  static constexpr size_t kBlock = 256;
  std::vector<std::vector<int32_t>> blocks_;
  std::vector<int32_t> ends_;  // the count up to and including each block
  int32_t size_ = 0;
};

}  // namespace

// ---------------------------------------------------------------------------
// TObecnyLesniPrvek

SULKA_DEFINE_CLASS(TObecnyLesniPrvek, "Lesprvek") {
  b.String<&TObecnyLesniPrvek::Puvodni_oznaceni, &TObecnyLesniPrvek::Puvodni_oznaceni>("Puvodni_oznaceni");
  b.Integer<&TObecnyLesniPrvek::RId, &TObecnyLesniPrvek::RId>("RId");
  b.Integer<&TObecnyLesniPrvek::Vazba, &TObecnyLesniPrvek::Vazba>("Vazba");
  b.Boolean<&TObecnyLesniPrvek::GetBylNoveVytvoren>("BylNoveVytvoren").Never();
  b.Boolean<&TObecnyLesniPrvek::BylEditovan, &TObecnyLesniPrvek::BylEditovan>("BylEditovan");
  b.Boolean<&TObecnyLesniPrvek::GetBylEditovanNeboNoveVytvorenRekurz>("BylEditovanNeboNoveVytvorenRekurz").Never();
  b.Boolean<&TObecnyLesniPrvek::GetMaSmazany>("MaSmazany").Never();
  b.Boolean<&TObecnyLesniPrvek::GetMaSmazanyRekurz>("MaSmazanyRekurz").Never();
  b.Object<TOwnerEntity, &TObecnyLesniPrvek::GetCiselnik>("Ciselnik").Never();
  b.Object<TOwnerEntity, &TObecnyLesniPrvek::GetCiselFenraOwnEnt>("ciselFenraOwnEnt").Never();
  b.Object<TOwnerEntity, &TObecnyLesniPrvek::GetLHCOwnEnt>("LHCOwnEnt").Never();
  b.Integer<&TObecnyLesniPrvek::GetLHC_KODOwnEnt>("LHC_KODOwnEnt").Never();
  b.Object<TLesniStringListElement, &TObecnyLesniPrvek::GetSeznamExportStandard>("SeznamExportStandard").Never();
}

bool TObecnyLesniPrvek::GetBylEditovanNeboNoveVytvorenRekurz() {
  // Depth first without recursion: records may nest deeply.
  std::vector<TObecnyLesniPrvek*> stack{this};
  std::unordered_set<const TElement*> seen;
  while (!stack.empty()) {
    TObecnyLesniPrvek* r = stack.back();
    stack.pop_back();
    if (!seen.insert(r).second) continue;
    if (r->BylEditovan || r->GetBylNoveVytvoren()) return true;
    const auto& children = r->Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      if (auto* c = *it ? (*it)->As<TObecnyLesniPrvek>() : nullptr) stack.push_back(c);
  }
  return false;
}

bool TObecnyLesniPrvek::GetMaSmazanyRekurz() {
  if (GetBylNoveVytvoren()) return false;
  if (GetMaSmazany()) return true;
  for (TElement* c : Children())
    if (auto* r = c ? c->As<TObecnyLesniPrvek>() : nullptr)
      if (r->GetMaSmazanyRekurz()) return true;
  return false;
}

namespace {
// The holds of code-list holders, per thread: a pass runs on one.
thread_local CodeListHoldersHeld::Found* heldHolders = nullptr;

// The code-list holder's class belongs to the code lists, registered when
// they are; until then no child is one. A class once registered stays.
const ElementClass* HolderClass() {
  static std::atomic<const ElementClass*> found{nullptr};
  const ElementClass* cls = found.load(std::memory_order_acquire);
  if (!cls && (cls = FindElementClass("tciselnik"))) found.store(cls, std::memory_order_release);
  return cls;
}
}  // namespace

CodeListHoldersHeld::CodeListHoldersHeld() : outer_(heldHolders) { heldHolders = &found_; }
CodeListHoldersHeld::~CodeListHoldersHeld() { heldHolders = outer_; }

TOwnerEntity* TObecnyLesniPrvek::GetCiselnik() {
  // While a hold lives each record's answer is kept, so its owners are
  // asked once and a row asking again (for its next code-list value) finds
  // its own answer at once.
  CodeListHoldersHeld::Found* held = heldHolders;
  TOwnerEntity* c = nullptr;
  if (held && held->Find(this, c)) return c;
  c = nullptr;
  if (const ElementClass* cls = HolderClass()) {
    const auto& children = Children();
    for (auto it = children.rbegin(); it != children.rend() && !c; ++it)
      if (*it && (*it)->InheritsFrom(*cls)) c = (*it)->As<TOwnerEntity>();
  }
  for (int i = 0; i < GetOwnersCount() && !c; ++i)
    if (auto* o = GetOwner(i) ? GetOwner(i)->As<TObecnyLesniPrvek>() : nullptr) c = o->GetCiselnik();
  // Looked up and stored apart: the owners' asks add entries.
  if (held) held->Add(this, c);
  return c;
}

TOwnerEntity* TObecnyLesniPrvek::GetCiselFenraOwnEnt() {
  const auto& children = Children();
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (*it && (*it)->GetName() == "CiselFenra")
      if (auto* c = (*it)->As<TOwnerEntity>()) return c;
  for (int i = 0; i < GetOwnersCount(); ++i)
    if (auto* o = GetOwner(i) ? GetOwner(i)->As<TObecnyLesniPrvek>() : nullptr)
      if (TOwnerEntity* c = o->GetCiselFenraOwnEnt()) return c;
  return nullptr;
}

TOwnerEntity* TObecnyLesniPrvek::GetLHCOwnEnt() {
  const auto& children = Children();
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if (*it && (*it)->GetName() == "TLHC")
      if (auto* c = (*it)->As<TOwnerEntity>()) return c;
  // The owners are asked in order and the first unit found counts: a
  // later owner without a unit (a second collection holding the record)
  // must not hide the unit the record belongs to.
  for (int i = 0; i < GetOwnersCount(); ++i)
    if (auto* o = GetOwner(i) ? GetOwner(i)->As<TObecnyLesniPrvek>() : nullptr)
      if (TOwnerEntity* lhc = o->GetLHCOwnEnt()) return lhc;
  return nullptr;
}

int32_t TObecnyLesniPrvek::GetLHC_KODOwnEnt() {
  TOwnerEntity* lhc = GetLHCOwnEnt();
  return lhc ? lhc->GetPropertyInteger("LHC_KOD") : -1;
}

TLesniStringListElement* TObecnyLesniPrvek::GetSeznamExportStandard() {
  if (TElement* c = FindElementByName("SeznamExportStandard"))
    if (auto* list = c->As<TLesniStringListElement>()) return list;
  TLesniStringListElement* answer = nullptr;
  for (int i = 0; i < GetOwnersCount(); ++i)
    if (auto* o = GetOwner(i) ? GetOwner(i)->As<TObecnyLesniPrvek>() : nullptr)
      answer = o->GetSeznamExportStandard();
  return answer;
}

uint8_t TObecnyLesniPrvek::GetTypDat() {
  if (typDat_ != kTypDatNeurceno) return typDat_;
  for (int i = 0; i < GetOwnersCount(); ++i)
    if (auto* o = GetOwner(i) ? GetOwner(i)->As<TObecnyLesniPrvek>() : nullptr)
      if (o->typDat_ != kTypDatNeurceno) return typDat_ = o->typDat_;
  for (int i = 0; i < GetOwnersCount(); ++i)
    if (auto* o = GetOwner(i) ? GetOwner(i)->As<TObecnyLesniPrvek>() : nullptr) {
      const uint8_t kind = o->GetTypDat();
      if (kind != kTypDatNeurceno) return typDat_ = kind;
    }
  return kTypDatNeurceno;
}

TObecnyLesniPrvek* TObecnyLesniPrvek::Clone() {
  Owned<TObecnyLesniPrvek> copy = OwnedAs<TObecnyLesniPrvek>(CopyElement(this));
  if (!copy) return nullptr;
  if (GetVlastnostiMN()) {
    copy->CreateVlastnostiMN();
    const ElementClass& cls = ClassType();
    for (size_t i = static_cast<size_t>(ForestPropStart(cls)); i < cls.Props.size(); ++i)
      copy->SetBarvaVlastnosti(cls.Props[i].Name, GetBarvaVlastnosti(cls.Props[i].Name));
  }
  copy->RId = -1;
  copy->Vazba = -1;
  copy->Puvodni_oznaceni = std::string(kNovyPrvekOznaceni);
  return copy.release();
}

int32_t TObecnyLesniPrvek::SumaPodleProperty(std::string_view name) {
  Owned<TSumaPodleProperty> walker = MakeOwned<TSumaPodleProperty>();
  walker->PropertaStr = std::string(name);
  walker->SetInput(this);
  walker->DoIt();
  return static_cast<int32_t>(RoundHalfEven(walker->Suma));
}

namespace {
TElement* FindOwnerOfClassFrom(TObecnyLesniPrvek* r, const ElementClass& cls,
                               std::unordered_set<const TElement*>& seen) {
  if (!seen.insert(r).second) return nullptr;
  for (int i = 0; i < r->GetOwnersCount(); ++i)
    if (TElement* o = r->GetOwner(i); o && o->InheritsFrom(cls)) return o;
  for (int i = 0; i < r->GetOwnersCount(); ++i)
    if (auto* o = r->GetOwner(i) ? r->GetOwner(i)->As<TObecnyLesniPrvek>() : nullptr)
      if (TElement* hit = FindOwnerOfClassFrom(o, cls, seen)) return hit;
  return nullptr;
}
}  // namespace

TElement* TObecnyLesniPrvek::FindOwnerOfClass(TObecnyLesniPrvek* record, const ElementClass& cls) {
  if (!record) {
    Report("cau");
    return nullptr;
  }
  // Records are held by one container each: their chain upwards is
  // followed without a set of the ones seen, which every getter asking for
  // its stand or unit would otherwise build. A longer chain than records
  // nest, or a record with more containers, takes the guarded walk.
  TObecnyLesniPrvek* r = record;
  for (int depth = 0; depth < 64 && r->GetOwnersCount() == 1; ++depth) {
    TElement* o = r->GetOwner(0);
    if (!o) return nullptr;
    if (o->InheritsFrom(cls)) return o;
    auto* up = o->As<TObecnyLesniPrvek>();
    if (!up) return nullptr;
    r = up;
  }
  if (r->GetOwnersCount() == 0) return nullptr;
  std::unordered_set<const TElement*> seen;
  return FindOwnerOfClassFrom(record, cls, seen);
}

TLesniMnozina* TObecnyLesniPrvek::GetOwnerMnozina() {
  TElement* o = FindOwnerOfClass(this, TLesniMnozina::StaticClass());
  return o ? o->As<TLesniMnozina>() : nullptr;
}

void TObecnyLesniPrvek::FreeChildrenOfClass(const ElementClass& cls) {
  for (int i = GetCount() - 1; i >= 0; --i)
    if (i < GetCount() && Children()[static_cast<size_t>(i)] && Children()[static_cast<size_t>(i)]->InheritsFrom(cls))
      FreeElementAt(i);
}

// ---------------------------------------------------------------------------
// TLesniMnozina

SULKA_DEFINE_CLASS(TLesniMnozina, "Lesprvek") {
  b.Integer<&TLesniMnozina::GetPoradiAktualnihoPrvku>("PoradiAktualnihoPrvku").Never();
  // Follows the current element, which is stored itself.
  b.String<&TLesniMnozina::GetJmenoAktualnihoPrvku, &TLesniMnozina::SetJmenoAktualnihoPrvku>("JmenoAktualnihoPrvku")
      .Never();
  b.String<&TLesniMnozina::JmenoStarehoPrvku, &TLesniMnozina::JmenoStarehoPrvku>("JmenoStarehoPrvku");
  // Stored only while it is one of the elements: a file must not carry an
  // element nothing holds.
  b.Object<TElement, &TLesniMnozina::GetAktualniPrvek, &TLesniMnozina::SetAktualniPrvek>("AktualniPrvek")
      .StoredIf<&TLesniMnozina::ContainsAktualniPrvek>();
  b.Object<TElement, &TLesniMnozina::GetAktualniPrvekVzdy>("AktualniPrvekVzdy").Never();
  b.Object<TElement, &TLesniMnozina::GetAktualniPrvekVzdyN>("AktualniPrvekVzdyN").Never();
  b.Object<TElement, &TLesniMnozina::GetAktualniPrvekKdyzJe>("AktualniPrvekKdyzJe").Never();
  b.String<nullptr, &TLesniMnozina::SetNovyPrvek>("NovyPrvek").Never();
  b.String<nullptr, &TLesniMnozina::SetNovyPrvekVzdy>("NovyPrvekVzdy").Never();
  b.String<nullptr, &TLesniMnozina::SetNovyNeboAktualniPrvek>("NovyNeboAktualniPrvek").Never();
  b.Integer<&TLesniMnozina::GetPocetPrvku>("PocetPrvku").Never();
  b.Boolean<&TLesniMnozina::NechavatJenJedenPrvek, &TLesniMnozina::NechavatJenJedenPrvek>("NechavatJenJedenPrvek");
  b.String<&TLesniMnozina::PredponaName, &TLesniMnozina::PredponaName>("PredponaName");
  b.String<&TLesniMnozina::AdresaFnru, &TLesniMnozina::AdresaFnru>("AdresaFnru");
  b.Boolean<&TLesniMnozina::KontrolovatSdileni, &TLesniMnozina::KontrolovatSdileni>("KontrolovatSdileni");
  b.Boolean<&TLesniMnozina::GetPouzeCteni, &TLesniMnozina::SetPouzeCteni>("PouzeCteni");
}

std::string TLesniMnozina::KeyName(std::string_view key) const {
  std::string name = PredponaName;
  name += ' ';
  name += key;
  return name;
}

void TLesniMnozina::SetAktualniPrvek(TElement* e) {
  KeyOfCurrent(JmenoStarehoPrvku);
  aktualni_ = e;
}

std::string TLesniMnozina::GetJmenoAktualnihoPrvku() const {
  std::string key;
  KeyOfCurrent(key);
  return key;
}

void TLesniMnozina::KeyOfCurrent(std::string& out) const {
  TElement* e = aktualni_.get();
  if (!e || !IsChildOf(e, this)) {
    out = kPrvekNeni;
    return;
  }
  try {
    // Records and fields answer their name in place; another class may
    // build it.
    std::string built;
    std::string_view name;
    if (typeid(*e) == typeid(TVlastnosti))
      name = static_cast<const TVlastnosti*>(e)->KeptName();
    else if (const auto* r = dynamic_cast<const TObecnyLesniPrvek*>(e))
      name = r->KeptName();
    else
      name = built = e->GetName();
    out.assign(name.substr(Utf8Offset(name, Utf8Length(PredponaName) + 1)));
  } catch (const std::exception&) {
    out = kPrvekNeni;  // a name that is not valid UTF-8 names no key
  }
}

void TLesniMnozina::SetJmenoAktualnihoPrvku(const std::string& key) {
  SetAktualniPrvek(FindElementByName(KeyName(key)));
}

void TLesniMnozina::SetNovyPrvek(const std::string& key) {
  const std::string name = KeyName(key);
  if (FindElementByName(name)) {
    SetAktualniPrvek(nullptr);
    return;
  }
  TElement* e = TridaPrvku ? TridaPrvku->Create() : nullptr;
  if (!e) return;
  e->SetName(name);
  SetNextElement(e);
}

void TLesniMnozina::SetNovyPrvekVzdy(const std::string& key) {
  TElement* e = TridaPrvku ? TridaPrvku->Create() : nullptr;
  if (!e) return;
  SetAktualniPrvek(e);
  e->SetName(key);
  SetNextElement(e);
}

void TLesniMnozina::SetNovyNeboAktualniPrvek(const std::string& key) {
  SetJmenoAktualnihoPrvku(key);
  if (!GetAktualniPrvek()) SetNovyPrvek(key);
}

TElement* TLesniMnozina::GetAktualniPrvekVzdy() {
  if (!GetAktualniPrvek()) SetNovyNeboAktualniPrvek("Vzdy");
  return GetAktualniPrvek();
}

TElement* TLesniMnozina::GetAktualniPrvekVzdyN() {
  if (!GetAktualniPrvek()) {
    if (GetCount() > 0)
      aktualni_ = GetElement(0);
    else
      SetNovyNeboAktualniPrvek("Vzdy");
  }
  return GetAktualniPrvek();
}

TElement* TLesniMnozina::GetAktualniPrvekKdyzJe() {
  if (GetCount() == 0) {
    aktualni_ = nullptr;
    return nullptr;
  }
  if (!GetAktualniPrvek()) aktualni_ = GetElement(GetCount() - 1);
  return GetAktualniPrvek();
}

int32_t TLesniMnozina::GetPocetPrvku() const { return TridaPrvku ? CountOfClass(*TridaPrvku) : 0; }

int32_t TLesniMnozina::GetPoradiAktualnihoPrvku() const {
  TElement* e = aktualni_.get();
  return e ? IndexOf(e) : 0;
}

bool TLesniMnozina::ContainsAktualniPrvek() const {
  try {
    return IsChildOf(aktualni_.get(), this);
  } catch (const std::exception&) {
    return false;  // a failure counts as not contained
  }
}

void TLesniMnozina::SelectNext() {
  if (GetCount() == 0) return;
  TElement* e = aktualni_.get();
  const int index = e ? IndexOf(e) : -1;
  if (index < GetCount() - 1) SetAktualniPrvek(GetElement(index + 1));
}

void TLesniMnozina::FreeAllElements() {
  FreeAll();
  SetAktualniPrvek(nullptr);
}

void TLesniMnozina::SelectFirstRecursive() {
  struct Visit {
    TObecnyLesniPrvek* record;
    const TElement* from;  // the container it was reached from
  };
  std::vector<Visit> stack{{this, nullptr}};
  // A record held only by the container it was reached from cannot be
  // reached twice while every record before it was such a one, so a
  // compartment's hundreds of thousands of records are walked without a
  // set of the ones seen. From the first record reached otherwise (held by
  // more containers, or listed where it is not held) every record is
  // checked, which keeps any cycle finite.
  std::unordered_set<const TElement*> seen{this};
  bool guarded = false;
  while (!stack.empty()) {
    const Visit v = stack.back();
    stack.pop_back();
    TObecnyLesniPrvek* r = v.record;
    if (v.from) {
      if (r == this) continue;
      if (!guarded && (r->GetOwnersCount() != 1 || r->GetOwner(0) != v.from)) guarded = true;
      if (guarded && !seen.insert(r).second) continue;
    }
    if (auto* m = r->As<TLesniMnozina>(); m && m->GetCount() > 0) m->SetAktualniPrvek(m->GetElement(0));
    const auto& children = r->Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      auto* c = *it ? (*it)->As<TObecnyLesniPrvek>() : nullptr;
      // A record without children that is no collection has nothing to
      // select: visiting it would change nothing.
      if (c && (!c->Children().empty() || c->As<TLesniMnozina>())) stack.push_back({c, r});
    }
  }
}

int32_t TLesniMnozina::CountShown() const {
  int32_t n = 0;
  for (TElement* e : Children())
    if (auto* r = e ? e->As<TObecnyLesniPrvek>() : nullptr; r && r->Zobrazit) ++n;
  return n;
}

bool TLesniMnozina::ContainsElement(const TElement* e) const { return e && IndexOf(e) >= 0; }

bool TObecnyLesniPrvek::HasKeptName(std::string_view name) const {
  return SameTextUpper(name_.empty() ? std::string_view(ClassName()) : name_.view(), name);
}

TElement* TLesniMnozina::FindElementByName(std::string_view name) const {
  for (TElement* e : Children()) {
    if (!e) continue;
    bool same;
    if (typeid(*e) == typeid(TVlastnosti))
      same = static_cast<const TVlastnosti*>(e)->HasKeptName(name);
    else if (const auto* r = dynamic_cast<const TObecnyLesniPrvek*>(e))
      same = r->HasKeptName(name);
    else
      same = SameTextUpper(e->GetName(), name);
    if (same) return e;
  }
  return nullptr;
}

void TLesniMnozina::SetNextElement(TElement* e) {
  if (!e) return;
  if (!TridaPrvku || !e->InheritsFrom(*TridaPrvku)) {
    Report("Prvek \"" + e->GetName() + "\" neni typem pro mnozinu \"" + GetName() + "\"");
    return;
  }
  SetAktualniPrvek(e);
  const std::string name = e->GetName();
  if (name.compare(0, PredponaName.size(), PredponaName) != 0) e->SetName(KeyName(name));
  if (NechavatJenJedenPrvek) {
    for (int i = GetCount() - 1; i >= 0; --i) {
      TElement* c = Children()[static_cast<size_t>(i)];
      if (c && c != e && c->InheritsFrom(*TridaPrvku)) FreeElementAt(i);
    }
  }
  TObecnyLesniPrvek::SetNextElement(e);
  SetAktualniPrvek(e);
}

void TLesniMnozina::Destroying() {
  if (holdsMarker_ && !pouzeCteni_ && KontrolovatSdileni) {
    try {
      ReleaseSharingLock(this);
    } catch (const std::exception& ex) {
      Report("Soubor \"" + SharingMarkerPath() + "\": " + ex.what());
    }
  }
  TObecnyLesniPrvek::Destroying();
}

// --- by property name ---

bool TLesniMnozina::SameValue(std::string_view a, std::string_view b) {
  return AsciiUpperCase(TrimControls(a)) == AsciiUpperCase(TrimControls(b));
}

double TLesniMnozina::SumProperty(std::string_view name) const {
  double sum = 0;
  for (TElement* e : Children())
    if (e && e->HasProperty(name)) sum += ReadFloat(e->GetPropertyText(name));
  return sum;
}

TElement* TLesniMnozina::ElementWithMaxProperty(std::string_view name) const {
  double max = -1e21;
  TElement* best = nullptr;
  for (TElement* e : Children()) {
    if (!e) continue;
    const double v = ReadFloat(e->GetPropertyText(name));
    if (v > max) {
      max = v;
      best = e;
    }
  }
  return best;
}

std::string TLesniMnozina::JoinPropertyValues(std::string_view name, std::string_view separator) const {
  std::string out;
  bool any = false;
  for (TElement* e : Children()) {
    if (!e || !e->HasProperty(name)) continue;
    const std::string v = e->GetPropertyText(name);
    if (RemoveBlanks(v).empty()) continue;
    out += v;
    out += separator;
    any = true;
  }
  if (any) out.resize(out.size() - separator.size());
  return out;
}

void TLesniMnozina::SetPropertyForAll(std::string_view name, std::string_view value) {
  for (int i = 0; i < GetCount(); ++i)
    if (TElement* e = GetElement(i)) e->SetPropertyText(name, value);
}

void TLesniMnozina::SetPropertyFromList(std::string_view name, std::string_view list, std::string_view separator) {
  const bool isName = AsciiUpperCase(name) == "NAME";
  int index = 0;
  auto take = [&](std::string_view item) {
    std::string text = isName ? KeyName(item) : std::string(item);
    if (GetCount() <= index && TridaPrvku) SetNextElement(TridaPrvku->Create());
    if (GetCount() <= index) return false;  // the element class makes none
    GetElement(index)->SetPropertyText(name, text);
    ++index;
    return true;
  };
  std::string_view rest = list;
  if (!separator.empty()) {
    for (size_t at = rest.find(separator); at != std::string_view::npos; at = rest.find(separator)) {
      if (!take(rest.substr(0, at))) return;
      rest.remove_prefix(at + separator.size());
    }
  }
  if (!rest.empty()) take(rest);
}

std::string TLesniMnozina::LookupPropertyValue(std::string_view keyName, std::string_view keyValue,
                                                std::string_view resultName) const {
  if (GetCount() == 0) return "*0";
  std::string result = "*";
  for (TElement* e : Children())
    if (e && SameValue(e->GetPropertyText(keyName), keyValue)) result = e->GetPropertyText(resultName);
  return result;
}

TElement* TLesniMnozina::PrvekPodleHodnotyProperty(std::string_view name, std::string_view value) const {
  try {
    TElement* current = aktualni_.get();
    if (current && SameValue(current->GetPropertyText(name), value)) return current;
    TElement* found = nullptr;
    for (TElement* e : Children())
      if (e && SameValue(e->GetPropertyText(name), value)) found = e;
    return found;
  } catch (const std::exception&) {
    Report("chyba PrvekPodleHodnotyProperty \"" + std::string(name) + "\"" + std::string(value) + "\"");
    return nullptr;
  }
}

int32_t TLesniMnozina::CountPropertyValue(std::string_view name, std::string_view value) const {
  int32_t n = 0;
  for (TElement* e : Children())
    if (e && SameValue(e->GetPropertyText(name), value)) ++n;
  return n;
}

int32_t TLesniMnozina::FindSortedText(std::string_view name, std::string_view value) const {
  const std::string key = SearchKey(value);
  const auto& children = Children();
  return SortedSearch(GetCount(), [&](int32_t i) {
    TElement* e = children[static_cast<size_t>(i)];
    return SearchKey(e ? e->GetPropertyText(name) : std::string()) > key;
  });
}

int32_t TLesniMnozina::FindSortedInt(std::string_view name, int32_t value) const {
  const auto& children = Children();
  return SortedSearch(GetCount(), [&](int32_t i) {
    TElement* e = children[static_cast<size_t>(i)];
    return (e ? e->GetPropertyInteger(name) : 0) > value;
  });
}

void TLesniMnozina::RangeOfInt(std::string_view name, int32_t value, int32_t& first, int32_t& count) const {
  first = 0;
  count = 0;
  const int32_t size = GetCount();
  if (size == 0) return;
  const auto& children = Children();
  auto at = [&](int32_t i) {
    TElement* e = children[static_cast<size_t>(i)];
    return e ? e->GetPropertyInteger(name) : 0;
  };
  int32_t n = FindSortedInt(name, value);
  const int32_t found = at(n);
  if (found == value) {
    while (n > 0 && at(n) == value) --n;
    if (at(n) != value) ++n;
    first = n;
    while (n + count < size && at(n + count) == value) ++count;
  } else if (found < value) {
    while (n < size - 1 && at(n) < value) ++n;
    first = n + (at(n) < value ? 1 : 0);
  } else {
    while (n > 0 && at(n) > value) --n;
    first = n + (at(n) < value ? 1 : 0);
  }
}

void TLesniMnozina::CopyElementsWithText(std::string_view name, std::string_view value, TLesniMnozina* target) const {
  const int32_t d = FindSortedText(name, value);
  if (d < 0 || !target) return;
  const std::string key = SearchKey(value);
  const std::string_view wanted = TrimControls(value);
  const auto& children = Children();
  // The values equal to the key end at d (or stand at 0); below d they run
  // down as long as the search key is the same.
  std::vector<TElement*> hits;
  for (int32_t i = d; i >= 0; --i) {
    TElement* e = children[static_cast<size_t>(i)];
    const std::string v = e ? e->GetPropertyText(name) : std::string();
    if (i < d && SearchKey(v) != key) break;
    if (TrimControls(v) == wanted) hits.push_back(e);
  }
  for (auto it = hits.rbegin(); it != hits.rend(); ++it) target->SetNextElement(*it);
}

// The order is the one the insertion into a growing sorted list gives: the
// elements are taken from the last to the first, each goes behind the
// values not greater than its own (found by the binary search above, index
// 0 compared on the raw value), and the list is added back from its start
// (ascending) or its end (descending). Equal values thus end in reverse of
// their former order when ascending and in their former order when
// descending. The values are read once each rather than at every comparison.
template <class Key>
void TLesniMnozina::SortBy(std::string_view name, bool ascending) {
  const int32_t n = GetCount();
  if (n == 0) return;
  TElement* head = GetElement(0);
  if (!head || !head->HasProperty(name)) {
    Report("V prvcích množiny " + GetName() + " není properta \"" + std::string(name) + "\"");
    return;
  }
  const std::vector<TElement*> elements = Children();
  std::vector<Key> search(static_cast<size_t>(n));
  std::vector<Key> raw(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    TElement* e = elements[static_cast<size_t>(i)];
    if constexpr (std::is_same_v<Key, int32_t>) {
      search[static_cast<size_t>(i)] = raw[static_cast<size_t>(i)] = e ? e->GetPropertyInteger(name) : 0;
    } else {
      const std::string v = e ? e->GetPropertyText(name) : std::string();
      search[static_cast<size_t>(i)] = SearchKey(v);
      raw[static_cast<size_t>(i)] = Utf8ToCp1250(v);
    }
  }
  BlockList order;
  for (int32_t i = n - 1; i >= 0; --i) {
    const Key& key = search[static_cast<size_t>(i)];
    const int32_t d = SortedSearch(order.Size(), [&](int32_t probe) {
      return search[static_cast<size_t>(order.At(probe))] > key;
    });
    int32_t pos = d + 1;
    if (d == 0) pos = raw[static_cast<size_t>(i)] < raw[static_cast<size_t>(order.At(0))] ? 0 : 1;
    order.Insert(pos, i);
  }
  std::vector<int32_t> sorted = order.ToVector();
  if (!ascending) std::reverse(sorted.begin(), sorted.end());
  ClearItems();
  for (int32_t i : sorted) {
    TElement* e = elements[static_cast<size_t>(i)];
    if (!e) continue;
    if (TridaPrvku && e->InheritsFrom(*TridaPrvku)) {
      SetNextElement(e);
    } else {
      // A child of another class (a property list) stays a child: the add
      // operation would refuse it and nothing would hold it any more.
      TObecnyLesniPrvek::SetNextElement(e);
    }
  }
}

void TLesniMnozina::SortByProperty(std::string_view name, bool ascending) { SortBy<std::string>(name, ascending); }

void TLesniMnozina::SortByIntProperty(std::string_view name, bool ascending) { SortBy<int32_t>(name, ascending); }

// ---------------------------------------------------------------------------
// Helpers

void AddUniqueString(std::vector<std::string>& list, std::string_view text) {
  for (const std::string& s : list)
    if (SameTextUpper(s, text)) return;
  list.emplace_back(text);
}

void AddUniqueNameValue(std::vector<std::string>& list, std::string_view name, std::string_view value) {
  const std::string padded = PadLeft(name, 3, U' ');
  for (const std::string& s : list) {
    const size_t eq = s.find('=');
    if (SameTextUpper(std::string_view(s).substr(0, eq), padded)) return;
  }
  list.push_back(padded + "=" + std::string(value));
}

TStringListElement* StringListToElement(const std::vector<std::string>* list) {
  if (!list) return nullptr;
  auto* element = new TStringListElement();
  for (const std::string& line : *list) element->AddValue(line, line);
  return element;
}

void UpperCaseNamesRecursive(TEntity* entity) {
  if (!entity) return;
  std::vector<TEntity*> stack{entity};
  std::unordered_set<const TEntity*> seen;
  while (!stack.empty()) {
    TEntity* e = stack.back();
    stack.pop_back();
    if (!seen.insert(e).second) continue;
    for (TElement* c : e->Children()) {
      if (!c) continue;
      c->SetName(AsciiUpperCase(c->GetName()));
      if (TEntity* inner = c->AsEntity()) stack.push_back(inner);
    }
  }
}

void RegisterLesniPrvekModule() {
  RegisterElementClass(TObecnyLesniPrvek::StaticClass());
  RegisterElementClass(TLesniMnozina::StaticClass());
}

}  // namespace sulka
