#pragma once
// A unit with compartment 12, sub-compartment 3, stand "a" and stand group
// "1" of 2 ha, with helpers that add storeys, species and afforestation
// rows the way a loader does, and a headless user interface whose answers a
// test scripts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "forestdata/codelists/base/propertydesc.h"
#include "forestdata/records/model/records.h"
#include "unitpath.h"
#include "forestdata/records/model/switches.h"
#include "support/platform/headlessservices.h"

namespace sulka {

class GroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const testing::UnitPath path = testing::MakeUnitPath();
    lhc = path.lhc;
    odd = path.odd;
    dil = path.dil;
    por = path.por;
    psk = AddGroup(por, "1");
    psk->Plocha = 2.0;
  }
  void TearDown() override { lhc->Free(); }

  static TPorostniSkupina* AddGroup(TPorost* p, const std::string& key) {
    p->GetPorostniSkupinaMN()->SetNovyPrvek(key);
    TPorostniSkupina* s = p->GetPorostniSkupina();
    s->SetPSK(key);
    return s;
  }
  // A storey appended even when its designation repeats.
  static TEtaz* AddStorey(TPorostniSkupina* s, const std::string& etaz) {
    auto* e = new TEtaz();
    s->GetEtazMN()->SetNextElement(e);
    e->SetETAZ(etaz);
    return e;
  }
  static TDrevina* AddSpecies(TEtaz* e, const std::string& code) {
    auto* d = new TDrevina();
    e->GetDrevinaMN()->SetNextElement(d);
    d->SetDR_ZKR(code);
    return d;
  }
  static TZalesneni* AddAfforestation(TEtaz* e, const std::string& code, double area, int share) {
    auto* z = new TZalesneni();
    e->GetZalesneniMN()->SetNextElement(z);
    z->SetZAL_DR(code);
    z->ZAL_P = area;
    z->ZAL_DR_P = share;
    return z;
  }
  // The record keeps field colours and the field is set to the colour.
  static void Colour(TLesniPrvek* r, const char* field, TColor colour) {
    r->EnsureVlastnostiMN();
    r->SetBarvaVlastnosti(field, colour);
  }
  std::vector<std::string> Shown() const { return services.ui.Texts(); }

  ScopedHeadlessServices services;
  AreaChangeSwitchesGuard switches;
  TLHC* lhc = nullptr;
  TOddeleni* odd = nullptr;
  TDilec* dil = nullptr;
  TPorost* por = nullptr;
  TPorostniSkupina* psk = nullptr;
};

}  // namespace sulka
