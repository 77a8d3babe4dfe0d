#include "forestdata/inventory/transfer/etazmaly.h"

#include <string_view>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "forestdata/codelists/base/columnsets.h"
#include "forestdata/codelists/util/routines.h"

namespace sulka {

SULKA_DEFINE_CLASS(TEtazMaly, "E_EtazMaly") {
  using C = TEtazMaly;
  b.Integer<&C::GetEtCislo, &C::SetEtCislo>("EtCislo");
  b.String<&C::GetEtIndex, &C::SetEtIndex>("EtIndex");
}

SULKA_DEFINE_CLASS(TMnozinaMaly, "E_EtazMaly") {}

SULKA_DEFINE_CLASS(TMnozinaMalyProZprumerovani, "E_EtazMaly") {}

TEtazMaly::TEtazMaly() { ETAZ_PS = 1.0; }

int32_t TEtazMaly::GetEtCislo() const { return DigitsToInt(KeepDigitsOrZero(GetETAZ())); }

void TEtazMaly::SetEtCislo(int32_t value) { SetETAZ(std::to_string(value) + GetEtIndex()); }

std::string TEtazMaly::GetEtIndex() const { return KeepLettersOnly(GetETAZ()); }

void TEtazMaly::SetEtIndex(const std::string& value) { SetETAZ(std::to_string(GetEtCislo()) + value); }

void TEtazMaly::CreateVlastnostiMN() {
  for (const ElementClass* c = &ClassType(); c; c = c->Parent) {
    const auto fixed = ColumnSetOf(c->Name);
    if (fixed.empty()) continue;
    std::vector<std::string_view> names(fixed.begin(), fixed.end());
    names.push_back("EtCislo");
    names.push_back("EtIndex");
    CreateVlastnostiMNFrom(names);
    return;
  }
  // Without a fixed list the storey shows every published property, its
  // own two last.
  TEtaz::CreateVlastnostiMN();
}

void RegisterSmallStoreyModule() {
  for (const ElementClass* c : {&TEtazMaly::StaticClass(), &TMnozinaMaly::StaticClass(),
                                &TMnozinaMalyProZprumerovani::StaticClass()})
    if (!FindElementClass(c->Name)) RegisterElementClass(*c);
}

}  // namespace sulka
