/*
 * Adapts the tables of a Kev 97 data module to the interface by which a forest unit loads its
 * plan. The header call fills the unit record and the code lists; the compartments are then walked
 * by rewinding, testing for the end and taking one at a time. The source keeps no state of its
 * own: the position is the current row of TB_ODD in the unit's module.
 */
#include "forestdata/inventory/older/kev97source.h"

#include <string>
#include <vector>

#include "forestdata/codelists/codes/ciselnik.h"
#include "forestdata/inventory/older/kev97module.h"
#include "forestdata/inventory/older/kev97reader.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/inventory/unit/plansource.h"
#include "forestdata/records/model/records.h"
#include "platform/ui.h"
#include "tables/table.h"

namespace sulka {

namespace {

class Kev97Source : public TPlanDataSource {
 public:
  void LoadHeader(TLesniCelek& unit) override {
    TOvr* m = unit.GetOvr();
    unit.JakBylNacten = "Kev97-Paradox";
    TLHC* lhc = unit.GetLHC();
    // The reader takes whatever row is current, so the table is put on its first row before it.
    m->Tb_LHC->First();
    NactiLHC_db(*lhc, *m);
    if (auto* c = dynamic_cast<tciselnik*>(unit.GetCiselnik())) InitFromOvr(*c, *m);
    unit.AdresarStandardu = unit.GetZdrojNazev();
    lhc->VerzeProPark1 = false;
    lhc->VerzeProSLPKrtiny = false;
    lhc->VerzeProRador = false;
    lhc->VerzeProCesSvyc = false;
  }
  std::vector<std::string> CompartmentList(TLesniCelek& unit) override {
    return ColumnWithProgress(&unit, "Načítám  seznam oddělení z kevu97", *unit.GetOvr()->TB_ODD, "ODD");
  }
  void Rewind(TLesniCelek& unit) override { unit.GetOvr()->TB_ODD->First(); }
  bool AtEnd(TLesniCelek& unit) override { return unit.GetOvr()->TB_ODD->Eof(); }
  // A compartment that raises EKev97ReadError is told and comes back as nil, and the table still
  // moves on. A nil result therefore does not mean the end; only AtEnd tells that.
  TOddeleni* NextCompartment(TLesniCelek& unit, bool) override {
    TOvr* m = unit.GetOvr();
    TOddeleni* odd = nullptr;
    {
      // One box for the compartment's duplicates, not one per row.
      ReportScope scope;
      try {
        NactiOddeleni_db(odd, *m, unit.StatusControl);
      } catch (const EKev97ReadError& e) {
        Report(std::string("Oddělení nelze načíst. ") + e.what(), MsgKind::Error);
      }
    }
    m->TB_ODD->Next();
    return odd;
  }
  std::string LoadedText() const override { return "Z kevu 97 načteno oddělení "; }
};

}  // namespace

std::unique_ptr<TPlanDataSource> MakeKev97Source(TLesniCelek&) { return std::make_unique<Kev97Source>(); }

}  // namespace sulka
