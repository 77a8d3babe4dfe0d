/*
 * Loads a unit from a folder and flattens its record tree into text lines for tests to compare.
 * One lambda formats a record, a second walks a list and calls back for the children, and nesting
 * those calls gives a depth-first dump, one compartment at a time.
 */
#include "recorddump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/base/strutil.h"
#include "core/elements/owned.h"
#include "core/elements/propertytext.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/records/model/records.h"

namespace sulka {

std::vector<std::string> DumpUnitRecords(const std::string& folder, uint8_t kind, const RecordDumpProps& props) {
  std::vector<std::string> lines;
  auto record = [&](TElement* e) {
    auto it = props.find(e->ClassType().Name);
    if (it == props.end()) return;
    std::string line = it->first;
    for (std::string_view p : it->second) {
      std::string v = TrimSpaces(GetPropTextByName(e, p));
      // Fewer than nine digits always fit an int, so stoi cannot overflow: "007" becomes "7",
      // while "-5", "1.50" and longer digit runs stay text.
      if (!v.empty() && v.size() < 9 && std::all_of(v.begin(), v.end(), ::isdigit)) v = std::to_string(std::stoi(v));
      line += " " + std::string(p) + "=" + v;
    }
    lines.push_back(line);
  };
  // A null list yields nothing; a parent's line precedes its children's, and an empty f marks a
  // leaf list.
  auto each = [&](TLesniMnozina* list, const std::function<void(TElement*)>& f) {
    for (int i = 0; list && i < list->GetPocetPrvku(); ++i) {
      record(list->GetElement(i));
      if (f) f(list->GetElement(i));
    }
  };
  Owned<TLesniCelek> unit = MakeOwned<TLesniCelek>();
  unit->DetectDataKind(false, folder, false);
  // A mismatch fails the test but does not stop the dump.
  EXPECT_EQ(unit->GetTypDat(), kind);
  if (!unit->Reload()) return lines;
  // The body runs before LoadOddeleni, so the compartment present after Reload is dumped too.
  do {
    TOddeleni* odd = unit->GetLHC()->GetOddeleni();
    lines.push_back("ODD " + std::to_string(odd->GetODD()));
    each(odd->GetDilecMN(), [&](TElement* d) {
      each(static_cast<TDilec*>(d)->GetPorostMN(), [&](TElement* p) {
        auto* stand = static_cast<TPorost*>(p);
        each(stand->GetBezlesiMN(), {});
        each(stand->GetJinyPozemekMN(), {});
        each(stand->GetPorostniSkupinaMN(), [&](TElement* g) {
          each(static_cast<TPorostniSkupina*>(g)->GetEtazMN(), [&](TElement* e) {
            each(static_cast<TEtaz*>(e)->GetZalesneniMN(), {});
            each(static_cast<TEtaz*>(e)->GetDrevinaMN(),
                 [&](TElement* sp) { each(static_cast<TDrevina*>(sp)->GetPoskozeniMN(), {}); });
          });
        });
      });
    });
  } while (unit->LoadOddeleni(false));
  return lines;
}

}  // namespace sulka
