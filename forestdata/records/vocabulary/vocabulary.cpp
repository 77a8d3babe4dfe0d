#include "forestdata/records/vocabulary/vocabulary.h"

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/walk/operator.h"
#include "forestdata/records/model/recordbook.h"
#include "forestdata/records/model/recordhelpers.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/vocabulary/querycolumns.h"
#include "forestdata/records/vocabulary/registration_parts.h"
#include "script/condcompiler.h"

namespace sulka {

using records::AsRecord;

namespace {

// One step down the path from a collection.
TElement* Step(TLesniMnozina* m, PathMode mode) {
  if (!m) return nullptr;
  return mode == PathMode::Write ? m->GetAktualniPrvekVzdy() : m->GetAktualniPrvekKdyzJe();
}

}  // namespace

SULKA_DEFINE_CLASS(TLHCPrezCele, "LHCPrezCele") {
  b.template Object<TLHC, &TLHCPrezCele::GetAktualniLHC, &TLHCPrezCele::SetAktualniLHC>("AktualniLHC").Never();
  // Each part of the vocabulary publishes its own properties.
  RegisterVocabularyFields(b);
  RegisterVocabularyGetters(b);
  RegisterEditingActions(b);
  RegisterComputingActions(b);
  RegisterCheckActions(b);
}

TObecnyLesniPrvek* TLHCPrezCele::Record(VocabularyLevel level, PathMode mode) {
  switch (level) {
    case VocabularyLevel::Unit: return unit_;
    case VocabularyLevel::Compartment: return Oddeleni(mode);
    case VocabularyLevel::SubCompartment: return Dilec(mode);
    case VocabularyLevel::Stand: return Porost(mode);
    case VocabularyLevel::StandGroup: return PorostniSkupina(mode);
    case VocabularyLevel::Storey: return Etaz(mode);
    case VocabularyLevel::Species: return Drevina(mode);
    case VocabularyLevel::Damage: return Poskozeni(mode);
    case VocabularyLevel::Afforestation: return Zalesneni(mode);
    case VocabularyLevel::RecordBookRow: return RadekLHEvidence(mode);
    case VocabularyLevel::Unstocked: return Bezlesi(mode);
    case VocabularyLevel::OtherLand: return JinyPozemek(mode);
    case VocabularyLevel::OtherArea: return Ostatni(mode);
  }
  return nullptr;
}

TOddeleni* TLHCPrezCele::Oddeleni(PathMode mode) {
  return unit_ ? AsRecord<TOddeleni>(Step(unit_->GetOddeleniMN(), mode)) : nullptr;
}
TDilec* TLHCPrezCele::Dilec(PathMode mode) {
  TOddeleni* o = Oddeleni(mode);
  return o ? AsRecord<TDilec>(Step(o->GetDilecMN(), mode)) : nullptr;
}
TPorost* TLHCPrezCele::Porost(PathMode mode) {
  TDilec* d = Dilec(mode);
  return d ? AsRecord<TPorost>(Step(d->GetPorostMN(), mode)) : nullptr;
}
TPorostniSkupina* TLHCPrezCele::PorostniSkupina(PathMode mode) {
  TPorost* p = Porost(mode);
  return p ? AsRecord<TPorostniSkupina>(Step(p->GetPorostniSkupinaMN(), mode)) : nullptr;
}
TEtaz* TLHCPrezCele::Etaz(PathMode mode) {
  TPorostniSkupina* s = PorostniSkupina(mode);
  return s ? AsRecord<TEtaz>(Step(s->GetEtazMN(), mode)) : nullptr;
}
TDrevina* TLHCPrezCele::Drevina(PathMode mode) {
  TEtaz* e = Etaz(mode);
  return e ? AsRecord<TDrevina>(Step(e->GetDrevinaMN(), mode)) : nullptr;
}
TPoskozeni* TLHCPrezCele::Poskozeni(PathMode mode) {
  TDrevina* d = Drevina(mode);
  return d ? AsRecord<TPoskozeni>(Step(d->GetPoskozeniMN(), mode)) : nullptr;
}
TZalesneni* TLHCPrezCele::Zalesneni(PathMode mode) {
  TEtaz* e = Etaz(mode);
  return e ? AsRecord<TZalesneni>(Step(e->GetZalesneniMN(), mode)) : nullptr;
}
TRadekLHEvidence* TLHCPrezCele::RadekLHEvidence(PathMode mode) {
  // The rows are the unit's record book seen from the storey; nothing is
  // written through them, so a missing row is never made.
  TEtaz* e = Etaz(mode);
  return e ? AsRecord<TRadekLHEvidence>(Step(e->GetRadkyLHEvidenceEtaze(), PathMode::Read)) : nullptr;
}
TBezlesi* TLHCPrezCele::Bezlesi(PathMode mode) {
  TPorost* p = Porost(mode);
  return p ? AsRecord<TBezlesi>(Step(p->GetBezlesiMN(), mode)) : nullptr;
}
TJinyPozemek* TLHCPrezCele::JinyPozemek(PathMode mode) {
  TPorost* p = Porost(mode);
  return p ? AsRecord<TJinyPozemek>(Step(p->GetJinyPozemekMN(), mode)) : nullptr;
}
TOstatni* TLHCPrezCele::Ostatni(PathMode mode) {
  TPorost* p = Porost(mode);
  return p ? AsRecord<TOstatni>(Step(p->GetOstatniMN(), mode)) : nullptr;
}

bool EvaluateOnUnit(TCondition& condition, TLHC& unit) {
  TLHCPrezCele vocabulary(&unit);
  return EvalCondition(&vocabulary, &condition);
}

bool EvaluateOnUnit(std::string_view conditionText, TLHC& unit) {
  Owned<TCondition> condition = CompileCondition(conditionText);
  return EvaluateOnUnit(*condition, unit);
}

void RegisterVocabularyModule() {
  // Scripts make the vocabulary by name and read it like any record.
  const ElementClass& cls = TLHCPrezCele::StaticClass();
  if (!FindElementClass(cls.Name)) RegisterElementClass(cls);
  RegisterQueryColumnClasses();
}

}  // namespace sulka
