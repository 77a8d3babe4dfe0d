// The vocabulary's field properties: each forwards to one published
// property of the record current at one level. The forwarding is data: a
// table of name, level and record property; the published property takes
// the kind of the record property it forwards to, and its accessors are
// generated per table row.

#include <array>
#include <utility>

#include "forestdata/records/model/recordbook.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/vocabulary/fieldtable.h"
#include "forestdata/records/vocabulary/registration_parts.h"

namespace sulka {

namespace {

using L = VocabularyLevel;
constexpr bool RW = true;
constexpr bool RO = false;

// name, level, record property (nullptr: the same name), writable, the
// text a missing record gives (nullptr: empty text / 0 / false).
constexpr VocabularyField kFields[] = {
    {"LHC_NAZ", L::Unit, nullptr, RO},
    {"ODD", L::Compartment, nullptr, RW},
    {"DIL", L::SubCompartment, nullptr, RW},
    {"POR", L::Stand, nullptr, RW},
    {"PSK", L::StandGroup, nullptr, RW},
    {"ETAZ", L::Storey, nullptr, RW},
    {"ZAKM", L::Storey, nullptr, RW},
    {"DR_ZKR", L::Species, nullptr, RW, "   "},
    {"ZAST", L::Species, nullptr, RW},
};
constexpr size_t kFieldCount = std::size(kFields);

// The record property of each row, looked up once per record class.
struct Target {
  const ElementClass* cls = nullptr;
  const PropInfo* prop = nullptr;
};
thread_local std::array<Target, kFieldCount> tTargets;

template <size_t I> const PropInfo* TargetOf(const TElement& record) {
  Target& t = tTargets[I];
  const ElementClass* cls = &record.ClassType();
  if (t.cls != cls) {
    t.cls = cls;
    t.prop = cls->FindProp(kFields[I].RecordName());
  }
  return t.prop;
}

template <size_t I> TObecnyLesniPrvek* ForReading(const TElement& e) {
  auto& v = const_cast<TLHCPrezCele&>(static_cast<const TLHCPrezCele&>(e));
  return v.Record(kFields[I].level, PathMode::Read);
}
template <size_t I> TObecnyLesniPrvek* ForWriting(TElement& e) {
  return static_cast<TLHCPrezCele&>(e).Record(kFields[I].level, PathMode::Write);
}

template <size_t I> int32_t GetOrd(const TElement& e) {
  TObecnyLesniPrvek* r = ForReading<I>(e);
  const PropInfo* p = r ? TargetOf<I>(*r) : nullptr;
  return p && p->GetOrd ? p->GetOrd(*r) : kFields[I].MissingOrd();
}
template <size_t I> long double GetFloat(const TElement& e) {
  TObecnyLesniPrvek* r = ForReading<I>(e);
  const PropInfo* p = r ? TargetOf<I>(*r) : nullptr;
  return p && p->GetFloat ? p->GetFloat(*r) : 0.0L;
}
template <size_t I> std::string GetStr(const TElement& e) {
  TObecnyLesniPrvek* r = ForReading<I>(e);
  const PropInfo* p = r ? TargetOf<I>(*r) : nullptr;
  return p && p->GetStr ? p->GetStr(*r) : std::string(kFields[I].MissingText());
}
template <size_t I> int64_t GetInt64(const TElement& e) {
  TObecnyLesniPrvek* r = ForReading<I>(e);
  const PropInfo* p = r ? TargetOf<I>(*r) : nullptr;
  return p && p->GetInt64 ? p->GetInt64(*r) : 0;
}
template <size_t I> void SetOrd(TElement& e, int32_t v) {
  if (TObecnyLesniPrvek* r = ForWriting<I>(e))
    if (const PropInfo* p = TargetOf<I>(*r); p && p->SetOrd) p->SetOrd(*r, v);
}
template <size_t I> void SetFloat(TElement& e, long double v) {
  if (TObecnyLesniPrvek* r = ForWriting<I>(e))
    if (const PropInfo* p = TargetOf<I>(*r); p && p->SetFloat) p->SetFloat(*r, v);
}
template <size_t I> void SetStr(TElement& e, const std::string& v) {
  if (TObecnyLesniPrvek* r = ForWriting<I>(e))
    if (const PropInfo* p = TargetOf<I>(*r); p && p->SetStr) p->SetStr(*r, v);
}
template <size_t I> void SetInt64(TElement& e, int64_t v) {
  if (TObecnyLesniPrvek* r = ForWriting<I>(e))
    if (const PropInfo* p = TargetOf<I>(*r); p && p->SetInt64) p->SetInt64(*r, v);
}

struct Accessors {
  int32_t (*getOrd)(const TElement&);
  void (*setOrd)(TElement&, int32_t);
  long double (*getFloat)(const TElement&);
  void (*setFloat)(TElement&, long double);
  std::string (*getStr)(const TElement&);
  void (*setStr)(TElement&, const std::string&);
  int64_t (*getInt64)(const TElement&);
  void (*setInt64)(TElement&, int64_t);
};

template <size_t... Is> constexpr std::array<Accessors, kFieldCount> MakeAccessors(std::index_sequence<Is...>) {
  return {Accessors{&GetOrd<Is>, &SetOrd<Is>, &GetFloat<Is>, &SetFloat<Is>, &GetStr<Is>, &SetStr<Is>,
                    &GetInt64<Is>, &SetInt64<Is>}...};
}
constexpr std::array<Accessors, kFieldCount> kAccessors = MakeAccessors(std::make_index_sequence<kFieldCount>{});

}  // namespace

std::span<const VocabularyField> VocabularyFields() { return kFields; }

const ElementClass& VocabularyLevelClass(VocabularyLevel level) {
  switch (level) {
    case L::Unit: return TLHC::StaticClass();
    case L::Compartment: return TOddeleni::StaticClass();
    case L::SubCompartment: return TDilec::StaticClass();
    case L::Stand: return TPorost::StaticClass();
    case L::StandGroup: return TPorostniSkupina::StaticClass();
    case L::Storey: return TEtaz::StaticClass();
    case L::Species: return TDrevina::StaticClass();
    case L::Damage: return TPoskozeni::StaticClass();
    case L::Afforestation: return TZalesneni::StaticClass();
    case L::RecordBookRow: return TRadekLHEvidence::StaticClass();
    case L::Unstocked: return TBezlesi::StaticClass();
    case L::OtherLand: return TJinyPozemek::StaticClass();
    case L::OtherArea: return TOstatni::StaticClass();
  }
  return TLHC::StaticClass();
}

void RegisterVocabularyFields(VocabularyBuilder& b) {
  for (size_t i = 0; i < kFieldCount; ++i) {
    const VocabularyField& f = kFields[i];
    const PropInfo* target = VocabularyLevelClass(f.level).FindProp(f.RecordName());
    // A row whose record property does not exist publishes nothing; the
    // vocabulary test lists such rows.
    if (!target || !target->CanRead()) continue;
    PropInfo& p = AddOrReplaceProp(b.Class(), f.name, target->Kind);
    p.Ord = target->Ord;
    p.Flt = target->Flt;
    p.Enum = target->Enum;
    p.PropClassFn = target->PropClassFn;
    p.Never();
    const Accessors& a = kAccessors[i];
    const bool write = f.writable;
    if (target->GetOrd) p.GetOrd = a.getOrd;
    if (target->GetFloat) p.GetFloat = a.getFloat;
    if (target->GetStr) p.GetStr = a.getStr;
    if (target->GetInt64) p.GetInt64 = a.getInt64;
    if (write && target->SetOrd) p.SetOrd = a.setOrd;
    if (write && target->SetFloat) p.SetFloat = a.setFloat;
    if (write && target->SetStr) p.SetStr = a.setStr;
    if (write && target->SetInt64) p.SetInt64 = a.setInt64;
  }
}

}  // namespace sulka
