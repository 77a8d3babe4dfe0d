/*
 * Turns a forest-plan XML file into map features, model objects and inventory records while it
 * streams past. DoIt prepares the run and gives the XML reader a PlanXmlStream, which forwards
 * start and end tags to Element and ElementEnd. Elements that open a feature set target_ and the
 * matching reference; the L and B elements after them draw into whatever those name, so the order
 * of elements in the file matters. Finish then computes bounds, colours the stand groups and
 * derives border lines. With a records target the file is first read through once to see that it
 * is well formed.
 */
#include "forestdata/inventory/xml/planxmlreader.h"

#include <algorithm>
#include <filesystem>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/base/exceptions.h"
#include "core/base/fileio.h"
#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "core/elements/valueelements.h"
#include "exchange/block/blockelements.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/inventory/xml/planxmlrecords.h"
#include "forestdata/records/model/records.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/parcels.h"
#include "forestmodel/selectors.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/labelplacer.h"
#include "geometry/spatial/walkers.h"
#include "platform/ui.h"

namespace sulka {

namespace {
const char kUnit[] = "t_XML_ISLHC";
// Beyond any storey's age; far enough below the largest number that the
// colouring's sums stay exact.
constexpr int32_t kMaxStoreyAge = 9999;

// Names match without regard to ASCII case and the first match wins. The pointer leads into attrs,
// so it holds only as long as that vector; null means absent, which callers can tell from an empty
// value.
const std::string* Find(const std::vector<XmlAttribute>& attrs, std::string_view name) {
  for (const XmlAttribute& a : attrs)
    if (SameTextAscii(a.name, name)) return &a.value;
  return nullptr;
}

// Absent and empty attributes look the same here; use Find where the difference matters.
std::string Text(const std::vector<XmlAttribute>& attrs, std::string_view name) {
  const std::string* v = Find(attrs, name);
  return v ? *v : std::string();
}

// Whole numbers; 0 when absent or not numeric.
int32_t Int(const std::vector<XmlAttribute>& attrs, std::string_view name) {
  int32_t v = 0;
  if (const std::string* s = Find(attrs, name); !s || !TryStrToIntVal(TrimSpaces(*s), v)) return 0;
  return v;
}

// The attribute, when present, into the property of that name.
void Assign(TElement* e, std::string_view property, const std::vector<XmlAttribute>& attrs, std::string_view name) {
  // An absent attribute leaves the property as it was, so defaults set beforehand survive.
  if (const std::string* v = Find(attrs, name)) e->SetPropertyText(property, *v);
}

// Accented letters do not count, as only the two ASCII ranges are tested.
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Takes the ten-year age class, not the age. An age of 85 is class 9 and gives 6; class 0, no age
// known, gives 15.
int32_t BarvaOfAgeClass(int32_t k) {
  if (k <= 0) return 15;
  if (k <= 2) return 14;
  if (k <= 4) return 11;
  if (k <= 6) return 9;
  if (k <= 8) return 10;
  if (k <= 10) return 6;
  if (k <= 12) return 7;
  if (k <= 14) return 5;
  return 2;
}

// The results 10, 6 and 3 are ranks, a higher one meaning denser stocking. ColourStandGroup
// compares them and keeps 0 for an unfilled storey.
int32_t StockingClass(int32_t s) { return s >= 7 ? 10 : s >= 4 ? 6 : 3; }
// Thrown out of the read, between two pieces of the file, when the messages
// it let run freed the loader: the rest of the file is not read.
struct LoaderFreed {};

}  // namespace

// Picks the two oldest storeys and packs their ages, in steps of twenty years, into one symbol
// code whose base depends on how densely they are stocked. Colour and age class follow from the
// greatest age alone. No storeys at all gives the struct's defaults.
StandGroupColouring ColourStandGroup(const std::vector<std::pair<int32_t, int32_t>>& storeys) {
  StandGroupColouring c;
  if (storeys.empty()) return c;
  struct Storey {
    int32_t age = 0;
    int32_t stocking = 0;
    int32_t cls = 0;  // 0: none
  };
  // Both start with age 0, so a storey whose age is zero or less never gets in and cls stays 0.
  Storey first, second;
  for (const auto& [age, stocking] : storeys) {
    const Storey s{age, stocking, StockingClass(stocking)};
    // A new oldest storey pushes the former one down to second. One of equal age fails this test
    // and can still become second.
    if (s.age > first.age) {
      second = first;
      first = s;
    } else if (s.age > second.age) {
      second = s;
    }
  }
  const int32_t greatest = std::max(first.age, second.age);
  // For dense stocking the symbol is plain 1. Otherwise the age step is added to a base: age 85
  // with stocking 5 gives (85 + 19) / 20 = 5, so 10005. The cap of 179 keeps the step at 8 at
  // most, whatever the age.
  auto single = [&](const Storey& s) {
    if (s.age > 0) {
      if (s.stocking >= 7) c.znacka = 1;
      else c.znacka = (s.stocking < 4 ? 20000 : 10000) + std::min(s.age + 19, 179) / 20;
    } else {
      c.keepZnacka = true;
    }
  };
  // The class is passed as 0 because single looks at age and stocking only.
  if (storeys.size() == 1) {
    single({storeys[0].first, storeys[0].second, 0});
  } else if (second.cls == 0) {
    // Only one storey has an age: coloured as that storey alone.
    single(first);
  } else {
    // From here first is the denser storey, no longer the older one, so the branches below need to
    // test just one order of each pair.
    if (second.cls > first.cls) std::swap(first, second);
    int32_t a1 = std::min(first.age + 19, 179);
    int32_t a2 = std::min(second.age + 19, 179);
    int32_t base = 0;
    // Within one class the younger storey takes the tens digit. Across classes the denser one
    // does, whatever its age.
    if (first.cls == second.cls) {
      base = first.cls == 6 ? 10000 : 26000;
      if (a1 > a2) std::swap(a1, a2);
    } else if (first.cls == 10 && second.cls == 3) {
      base = 20000;
    } else if (first.cls == 10 && second.cls == 6) {
      base = 10000;
    } else {
      base = 25000;
    }
    // Each step lies between 1 and 8, so tens and units cannot run into each other. Storeys (120,
    // 8) and (30, 5) have classes 10 and 6, base 10000 and steps 139 / 20 = 6 and 49 / 20 = 2,
    // which gives 10062.
    c.znacka = base + (a1 / 20) * 10 + a2 / 20;
  }
  // Rounds up to the decade: ages 81 to 90 are class 9, and 0 stays 0. A lone storey is clamped
  // here because its age did not pass through the comparison with zero above.
  const int32_t k = storeys.size() == 1 ? (std::max(storeys[0].first, 0) + 9) / 10 : (greatest + 9) / 10;
  c.vekSt = k;
  c.barva = BarvaOfAgeClass(k);
  return c;
}

// ---------------------------------------------------------------------------

// Whether the file reads whole, checked without a handler doing anything.
bool WholeXmlFile(const std::string& path) {
  // Both callbacks are empty, so this pass over the file changes no target; it costs a second full
  // read.
  struct Nothing : XmlStreamHandler {
    void StartElement(std::string_view, const std::vector<XmlAttribute>&) override {}
    void EndElement(std::string_view) override {}
  } nothing;
  return ReadXmlStream(path, nothing).wellFormed;
}

class PlanXmlStream : public XmlStreamHandler {
 public:
  explicit PlanXmlStream(TLHC_XMLLoader& tool) : tool_(tool) {}
  // The messages a compartment lets run may free the loader: what the piece
  // of the file still holds is passed over.
  void StartElement(std::string_view name, const std::vector<XmlAttribute>& attrs) override {
    if (tool_.IsBeingFreed()) return;
    // Kept before the element is handled, because WithinRange quotes this line when it refuses a
    // value.
    tool_.elementLine_ = Line();
    tool_.Element(name, attrs);
  }
  void EndElement(std::string_view name) override {
    if (!tool_.IsBeingFreed()) tool_.ElementEnd(name);
  }
  void Progress(uint64_t position, uint64_t size) override {
    // Rounded down to a multiple of 200, so position 450 reports 400. Positions within a step
    // already shown return early and neither redraw nor run messages.
    const uint64_t at = position / 200 * 200;
    if (at <= last_) return;
    last_ = at;
    tool_.SetProgress(static_cast<int32_t>(std::min<uint64_t>(at, INT32_MAX)));
    tool_.ProgressText(fmt::format("{} bytů z celkových {}", at, size));
    MessagePump().ProcessMessages();
    // The exception leaves the XML reader at once; DoIt catches it and returns. It has to come
    // after the messages, which are what can free the loader.
    if (tool_.IsBeingFreed()) throw LoaderFreed();
  }

 private:
  TLHC_XMLLoader& tool_;
  uint64_t last_ = 0;
};

SULKA_DEFINE_CLASS(TLHC_XMLLoader, kUnit) {
  using C = TLHC_XMLLoader;
  b.String<&C::FileName, &C::FileName>("FileName");
  b.Integer<&C::GetXMLSize>("XMLSize").Never();
  b.Object<TLesniCelek, &C::GetLesniCelek, &C::SetLesniCelek>("LesniCelek").Never();
  // The write-only properties work as commands: assigning one runs its setter. The two Boolean
  // ones ignore the value, so assigning False starts the action as well.
  b.String<nullptr, &C::SetPripravLesniCelekZAdresare>("PripravLesniCelekZAdresare").Never();
  b.Boolean<nullptr, &C::SetPripravLesniCelek>("PripravLesniCelek").Never();
  b.Boolean<nullptr, &C::SetUkonciLesniCelek>("UkonciLesniCelek").Never();
  b.Object<Tgis_ForestModel, &C::GetLHCModel, &C::SetLHCModel>("LHCModel").Never();
  b.Object<Tgis_ParcelModel, &C::GetParcelModel, &C::SetParcelModel>("ParcelModel").Never();
  b.Object<TEntity, &C::GetLayers, &C::SetLayers>("Layers").Never();
  b.Boolean<&C::NewFormat, &C::NewFormat>("NewFormat");
  b.Boolean<&C::IgnoreL_, &C::IgnoreL_>("IgnoreL_");
  b.Boolean<&C::PAR, &C::PAR>("PAR");
  b.Boolean<&C::G_DIL, &C::G_DIL>("G_DIL");
  b.Object<TElement, &C::GetAreaEntity, &C::SetAreaEntity>("AreaEntity").Never();
  b.String<&C::TempDirectory, &C::TempDirectory>("TempDirectory");
  b.Boolean<&C::PerPartes, &C::PerPartes>("PerPartes");
  b.Boolean<&C::Zaz, &C::Zaz>("Zaz");
  b.String<&C::GetSouhrn>("Souhrn").Never();
}

TLHC_XMLLoader::TLHC_XMLLoader() = default;
// Defined here, where PlanXmlRecords is a complete type; the header only forward-declares it, and
// the unique_ptr member needs the full type to delete it.
TLHC_XMLLoader::~TLHC_XMLLoader() = default;

TLesniCelek* TLHC_XMLLoader::GetLesniCelek() const { return records_ ? records_->Unit() : nullptr; }
// Leaves inventoryAsked_ alone, so a unit handed in this way does not by itself bring the
// inventory figures into GetSouhrn.
void TLHC_XMLLoader::SetLesniCelek(TLesniCelek* unit) {
  records_ = unit ? std::make_unique<PlanXmlRecords>(unit, false) : nullptr;
}
void TLHC_XMLLoader::SetPripravLesniCelekZAdresare(const std::string& folder) {
  inventoryAsked_ = true;
  // Drops the previous records before Prepare runs, so two sets never exist side by side.
  // inventoryAsked_ is already set and stays so even if nothing is prepared.
  records_ = nullptr;
  records_ = PlanXmlRecords::Prepare(folder);
}
void TLHC_XMLLoader::SetPripravLesniCelek(bool) {
  inventoryAsked_ = true;
  records_ = nullptr;
  records_ = PlanXmlRecords::Prepare("");
}
void TLHC_XMLLoader::SetUkonciLesniCelek(bool) {
  if (!records_) return;
  // Taken out of the member first, so records_ is already null while Finish runs. The figures are
  // then copied into counts_ before r is destroyed at the end of the method, and GetSouhrn reads
  // them from there.
  std::unique_ptr<PlanXmlRecords> r = std::move(records_);
  r->Finish();
  counts_.recordFailures = r->Failures();
  counts_.valuesRefused = r->ValuesRefused();
  counts_.rowsWritten = r->RowsWritten();
  counts_.compartmentsKept = r->CompartmentsKept();
}

// While records_ exists, the refused values, written rows and kept compartments come live from it;
// after SetUkonciLesniCelek they come from counts_. The failure count is read from counts_ in both
// cases.
std::string TLHC_XMLLoader::GetSouhrn() const {
  std::string s;
  // A damaged file is said first: what follows is only what stood before
  // the fault.
  if (!fault_.empty())
    s = fault_ + (inventoryAsked_ ? "; do inventáře se z poškozeného souboru nezapsalo nic" : "") +
        "; načteno jen, co v souboru stálo před chybou: ";
  s += fmt::format("oddělení {}, porostních skupin {}, částí parcel {}, záznamů s chybou {}", counts_.compartments,
                   counts_.standGroups, counts_.parcelParts, counts_.recordFailures);
  // What reached the Kev 98 tables, when they were asked for: a unit not
  // yet finished holds its last compartment in memory only.
  if (inventoryAsked_)
    s += fmt::format(", odmítnutých hodnot {}; do inventáře zapsáno záznamů {}",
                     records_ ? records_->ValuesRefused() : counts_.valuesRefused,
                     records_ ? records_->RowsWritten() : counts_.rowsWritten);
  if (const std::vector<int32_t>& kept = records_ ? records_->CompartmentsKept() : counts_.compartmentsKept;
      !kept.empty())
    s += fmt::format("; oddělení, která ve zdroji už byla a ze souboru se nezapsala: {}", fmt::join(kept, ", "));
  if (!counts_.perLayer.empty()) {
    // The heading serves as the first separator and a comma replaces it once a layer is printed.
    // If every layer is skipped, the heading does not appear either.
    const char* sep = "; prvky ve vrstvách: ";
    for (const auto& [layer, n] : counts_.perLayer) {
      // The working layer of the detail areas is gone once its colours
      // went to the stand groups.
      if (TEntity* layers = layers_.get(); layers && !layers->FindElementByName(layer)) continue;
      s += fmt::format("{}{} {}", sep, layer, n);
      sep = ", ";
    }
  }
  return s;
}

Tgis_ForestModel* TLHC_XMLLoader::GetLHCModel() const { return model_.get(); }
void TLHC_XMLLoader::SetLHCModel(Tgis_ForestModel* m) { model_ = m; }
Tgis_ParcelModel* TLHC_XMLLoader::GetParcelModel() const { return parcels_.get(); }
void TLHC_XMLLoader::SetParcelModel(Tgis_ParcelModel* m) { parcels_ = m; }
TEntity* TLHC_XMLLoader::GetLayers() const { return layers_.get(); }
void TLHC_XMLLoader::SetLayers(TEntity* layers) { layers_ = layers; }
TElement* TLHC_XMLLoader::GetAreaEntity() const { return areaEntity_.get(); }
void TLHC_XMLLoader::SetAreaEntity(TElement* e) { areaEntity_ = e; }

// The order is fixed: reset the results, check that the file exists, decide whether the records
// are fed, stream the file, then finish the map. A FileName that is empty or "0" counts as no file
// and ends the run without a report.
void TLHC_XMLLoader::DoIt() {
  fault_.clear();
  counts_ = {};
  if (FileName.empty() || FileName == "0") return;
  const std::string path = ResolvePath(FileName);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    Report("Soubor " + FileName + " neexistuje");
    return;
  }
  notLetter_ = false;
  Error = 0;
  // The unit's tables take each compartment as the next one begins: a file
  // damaged further on would leave part of the unit written. Such a file is
  // found whole before a record is built, and the tables get nothing of it.
  recordsFed_ = records_ != nullptr && WholeXmlFile(path);
  PlanXmlStream stream(*this);
  XmlStreamResult r;
  {
    const uint64_t size = std::filesystem::file_size(path, ec);
    StartProgress("xml", 0, static_cast<int32_t>(std::min<uint64_t>(ec ? 0 : size, INT32_MAX)));
    // Once the loader is being freed, the run stops without closing the progress or finishing the
    // map. The same holds for the two returns further down.
    if (IsBeingFreed()) return;
    ReportScope reports;
    try {
      r = ReadXmlStream(path, stream);
    } catch (const LoaderFreed&) {
      return;
    } catch (...) {
      // Another exception still gets the open line's bounds computed and the progress ended before
      // it goes on to the caller.
      CloseLine();
      EndProgress();
      throw;
    }
    if (IsBeingFreed()) return;
    // A file that breaks off inside an L element sends no end tag for it, so the line may still be
    // open here.
    CloseLine();
    xmlSize_ = static_cast<int32_t>(std::min<uint64_t>(r.size, INT32_MAX));
    if (!r.wellFormed) {
      fault_ = XmlFaultText(FileName, r);
      Error = 1;
      Report(fault_);
    }
    // Runs for a faulty file too, so the features read before the fault get their bounds and
    // colours.
    Finish();
    // Refused for the tables, told there.
    if (records_ && records_->OtherUnit()) Error = 1;
    // Interim figures: SetUkonciLesniCelek replaces them after its own Finish.
    if (records_) {
      counts_.recordFailures = records_->Failures();
      counts_.valuesRefused = records_->ValuesRefused();
      counts_.rowsWritten = records_->RowsWritten();
      counts_.compartmentsKept = records_->CompartmentsKept();
    }
  }
  EndProgress();
}

// Needs layers_ to be set, which the callers check. cls matters only when the layer has to be
// created and must derive from TGeometryElementCollection, as the factory's result is cast
// unchecked. An element of that name but of another kind is passed over and a new layer is added
// beside it.
TGeometryElementCollection* TLHC_XMLLoader::Layer(const std::string& name, const ElementClass& cls) {
  TEntity* layers = layers_.get();
  if (TElement* e = layers->FindElementByName(name))
    if (auto* c = e->As<TGeometryElementCollection>()) return c;
  auto* c = static_cast<TGeometryElementCollection*>(cls.Factory());
  c->SetName(name);
  layers->SetNextElement(c);
  return c;
}

// A non-empty L_ names the layer and also marks the file as NewFormat, which stops Finish from
// deriving LIN_DET. With IgnoreL_ the attribute has neither effect.
std::string TLHC_XMLLoader::LayerName(const std::vector<XmlAttribute>& attrs, const std::string& fallback) {
  if (!IgnoreL_) {
    if (const std::string* l = Find(attrs, "L_"); l && !l->empty()) {
      NewFormat = true;
      return *l;
    }
  }
  return fallback;
}

// The feature joins its layer before its coordinates are known; the L and B elements that follow
// fill it in. The caller sets the matching reference, such as line_ or point_, after this call.
void TLHC_XMLLoader::StartFeature(TGeometryElement* feature, TGeometryElementCollection* layer, int target) {
  layer->SetNextElement(feature);
  ++counts_.features;
  const std::string& name = layer->GetName();
  auto it = std::find_if(counts_.perLayer.begin(), counts_.perLayer.end(),
                         [&](const auto& l) { return l.first == name; });
  if (it == counts_.perLayer.end())
    counts_.perLayer.emplace_back(name, 1);
  else
    ++it->second;
  target_ = target;
}

// Call after FindOrCreateSkupina, since it takes the model's current group. Without one area_
// becomes null, and Line and Point then drop the rings that follow instead of adding them to the
// previous group.
void TLHC_XMLLoader::PlaceStandGroup() {
  target_ = 1;
  if (!layers_) return;
  Tgis_ForestModel* model = model_.get();
  Tgis_PorostniSkupina* group = model ? model->GetActualSkupina() : nullptr;
  area_ = group;
  if (!group) return;
  TGeometryElementCollection* layer = Layer("ARE_DET", TAreaCollection::StaticClass());
  // A group met again in the file is already in the layer and must not be added twice.
  if (!group->IsOwnedBy(layer)) layer->SetNextElement(group);
}

// Handles one start tag: first adjusts the attributes where needed, then feeds the records, then
// updates the models or the map. An unknown tag still reaches the records but does nothing else
// here.
void TLHC_XMLLoader::Element(std::string_view name, const std::vector<XmlAttribute>& attrsIn) {
  Tgis_ForestModel* model = model_.get();
  const std::vector<XmlAttribute>* attrsPtr = &attrsIn;
  std::vector<XmlAttribute> renamed;
  std::string_view tag = name;
  // OP is handled as OST. The attribute is renamed along with the tag because the stand-group
  // branch looks up the group's name in the attribute called like its element.
  if (name == "OP") {
    renamed = attrsIn;
    for (XmlAttribute& a : renamed)
      if (a.name == "OP") a.name = "OST";
    attrsPtr = &renamed;
    tag = "OST";
  }
  if (tag == "POS" && records_ && recordsFed_) {
    // The degree goes into the table in percent, ten times the file's
    // value: one the table cannot hold is refused here, with its line.
    if (!WithinRange(*attrsPtr, tag, "POSKOZ_R", 0, TPoskozeni::kMaxPOSKOZ_R / 10)) {
      // Only the refused attribute is removed, from a copy; the rest of the element still goes to
      // the records. An absent or non-numeric value passes WithinRange and stays.
      renamed = *attrsPtr;
      std::erase_if(renamed, [](const XmlAttribute& a) { return SameTextAscii(a.name, "POSKOZ_R"); });
      attrsPtr = &renamed;
      records_->NoteRefused();
    }
  }
  const std::vector<XmlAttribute>& attrs = *attrsPtr;
  if (records_ && recordsFed_) records_->Element(tag, attrs);

  if (tag == "B") {
    Point(attrs);
  } else if (tag == "L") {
    Line();
  } else if (tag == "P") {
    // Marks the next L as an outer ring. Further L elements before another P become holes in it.
    ringState_ = 0;
  } else if (tag == "LHC") {
    lhcKod_ = Text(attrs, "LHC_KOD");
    if (model) {
      model->FindOrCreateLHC(Int(attrs, "LHC_KOD"));
      model->FindOrCreateLS(1);
    }
  } else if (tag == "ODD") {
    ++counts_.compartments;
    if (model) model->FindOrCreateOddeleni(Int(attrs, "ODD"));
    // Stands last in its branch because the messages may free the loader; the stream checks for
    // that before it handles another element.
    MessagePump().ProcessMessages();
  } else if (tag == "DIL") {
    const std::string dil = Text(attrs, "DIL");
    // Without a leading letter no dilec is created here, and POR derives it from its own name
    // instead: DIL "1" with POR "b" gives dilec "B" and porost "b". The flag stays set until the
    // next run.
    if (dil.empty() || !IsAsciiLetter(dil[0])) notLetter_ = true;
    else if (model) model->FindOrCreateDilec(dil);
    // Makes the dilec the owner of area rings until another element replaces area_.
    if (G_DIL && model) area_ = model->GetActualDilec();
  } else if (tag == "POR") {
    std::string por = Text(attrs, "POR");
    if (por.empty()) por = "a";
    if (notLetter_ && model) model->FindOrCreateDilec(AsciiUpperCase(por));
    if (model) model->FindOrCreatePorost(por);
  } else if (tag == "PSK" || tag == "BZL" || tag == "JP" || tag == "OST") {
    ++counts_.standGroups;
    // The group's name stands in the attribute called like the element, for example PSK in a PSK
    // element.
    if (model) model->FindOrCreateSkupina(Text(attrs, tag));
    PlaceStandGroup();
  } else if (tag == "ETZ") {
    if (TGeometryElement* area = area_.get()) {
      // The storeys are kept as a child list named ETZ on the current area, age as item name and
      // stocking as value. ColourStandGroups reads them back by that name after the whole file is
      // in.
      TElement* found = area->FindElementByName("ETZ");
      auto* list = found ? found->As<TStringListElement>() : nullptr;
      if (!list) {
        list = new TStringListElement();
        list->SetName("ETZ");
        area->SetNextElement(list);
      }
      // The age goes into the colouring's arithmetic: a number past any
      // age is refused, not taken.
      if (WithinRange(attrs, tag, "VEK", 0, kMaxStoreyAge)) list->AddValue(Text(attrs, "VEK"), Text(attrs, "ZAKM"));
    }
  } else if (tag == "KBO") {
    // Set before the check for layers, so the B elements inside are not taken as points of an
    // earlier line or area. The branches for KLO, KPO and KTO do the same.
    target_ = 3;
    if (!layers_) return;
    auto* p = new TMavelPointElement();
    Assign(p, "Druh", attrs, "BOD_DRUH");
    Assign(p, "Barva", attrs, "BOD_BARVA");
    Assign(p, "Znacka", attrs, "BOD_ZNACKA");
    auto* g = new TPointElement();
    Assign(g, "Angle", attrs, "BOD_UHELZN");
    p->SetGeometry(g);
    StartFeature(p, Layer(LayerName(attrs, "PNT_SLU"), TPointCollection::StaticClass()), 3);
    point_ = p;
  } else if (tag == "KLO") {
    target_ = 2;
    if (!layers_) return;
    auto* l = new TMavelLineElement();
    Assign(l, "Druh", attrs, "LIN_DRUH");
    Assign(l, "Barva", attrs, "LIN_BARVA");
    Assign(l, "Znacka", attrs, "LIN_ZNACKA");
    StartFeature(l, Layer(LayerName(attrs, "LIN_SLU"), TPolyLineCollection::StaticClass()), 2);
    line_ = l;
  } else if (tag == "KPO") {
    target_ = 1;
    if (!layers_) return;
    auto* a = new TMavelAreaElement();
    Assign(a, "Druh", attrs, "PLO_DRUH");
    Assign(a, "Barva", attrs, "PLO_BARVA");
    Assign(a, "Znacka", attrs, "PLO_ZNACKA");
    // Relies on Druh having been assigned just above.
    std::string layer = LayerName(attrs, a->Druh == 110 ? "ARE_DET" : "ARE_SRF");
    // ARE_DET is kept for the stand groups themselves. Areas meant for it go to a working layer,
    // from which ColourStandGroups takes the colours before freeing it.
    if (SameTextAscii(layer, "ARE_DET")) layer = "ARE_DETW";
    StartFeature(a, Layer(layer, TAreaCollection::StaticClass()), 1);
    area_ = a;
  } else if (tag == "KTO") {
    target_ = 4;
    if (!layers_) return;
    auto* t = new TMavelTextElement();
    // Defaults for what the file does not give; Druh and Direction are assigned afterwards from
    // the attributes, if present.
    t->Barva = 13;
    t->Znacka = 0;
    t->TextAtrib = (1u << 1) | (1u << 3);  // OkT, T30
    t->CodePage = TCodePage::cpWindows;
    t->MavelFont = 8;
    t->WidthCoef = 1.0;
    t->Slope = 0.0;
    t->Distance = 2.0;
    t->TextMode = 2;
    t->Height = 5.0;
    auto* g = new TTextElement();
    t->SetGeometry(g);
    Assign(t, "Druh", attrs, "TXT_STYL");
    Assign(t, "Direction", attrs, "TXT_UHEL");
    g->Text = Text(attrs, "TEXT");
    StartFeature(t, Layer(LayerName(attrs, "TXT_TXT"), TTextCollection::StaticClass()), 4);
    text_ = t;
  } else if (tag == "L_KN_KAT") {
    target_ = 2;
    if (!layers_) return;
    auto* l = new TMavelLineElement();
    l->Druh = 36;
    l->Barva = 11;
    l->Znacka = 15640;
    NewFormat = true;
    StartFeature(l, Layer("LIN_KU", TGeometryElementCollection::StaticClass()), 2);
    line_ = l;
  } else if (tag == "P_KN_LHP") {
    // The last argument becomes the part's SuperID and also selects its colour and whether the
    // land-use fields are filled.
    ParcelPart(tag, attrs, 1);
  } else if (tag == "P_KN_0") {
    ParcelPart(tag, attrs, 0);
  } else if (tag == "P_KN_MIMOLHP") {
    ParcelPart(tag, attrs, -1);
  }
}

bool TLHC_XMLLoader::WithinRange(const std::vector<XmlAttribute>& attrs, std::string_view element,
                                 std::string_view name, int32_t least, int32_t most) {
  const std::string* text = Find(attrs, name);
  int32_t v = 0;
  // Absent and non-numeric values pass, because the readers of these attributes take them as 0.
  // Only a number that was understood and lies outside the limits is refused.
  if (!text || !TryStrToIntVal(TrimSpaces(*text), v) || (v >= least && v <= most)) return true;
  Report(fmt::format("Soubor {}, řádek {}: prvek {}, {} \"{}\" leží mimo rozsah {} až {}; hodnota se nenačte.", FileName,
                     elementLine_, element, name, *text, least, most));
  return false;
}

void TLHC_XMLLoader::ElementEnd(std::string_view name) {
  // The end of L is when all its B points are in, so the bounds can be computed.
  if (name == "L") CloseLine();
}

// Finds or creates the cadastral unit and the parcel, then adds a new part and makes it the area
// that the following rings belong to. Does nothing unless both the parcel model and the layers are
// set.
void TLHC_XMLLoader::ParcelPart(std::string_view tag, const std::vector<XmlAttribute>& attrs, int superId) {
  Tgis_ParcelModel* pm = parcels_.get();
  if (!pm || !layers_) return;
  target_ = 1;
  // The kind carries the sign: a number below zero is none (and the least
  // one has no negative).
  if (!WithinRange(attrs, tag, "PARCIS", 0, INT32_MAX)) return;
  Tgis_Katastr* ku = pm->FindOrCreateKatastr(Int(attrs, "KATUZE_KOD"));
  // The first name found for a cadastral unit stays; later elements do not overwrite it.
  if (ku && ku->GetPropertyText("Nazev").empty()) Assign(ku, "Nazev", attrs, "NAZEV");
  int32_t number = Int(attrs, "PARCIS");
  // PARCIS 45 with DRUH 1 is stored as -45, which keeps it apart from parcel 45 of another kind.
  // The colour choice below also reads the sign.
  if (Int(attrs, "DRUH") == 1) number = -number;
  Tgis_Parcela* parcel = pm->FindOrCreateParcela(number, Int(attrs, "PARPOD"), 0);
  Tgis_ParcelaCast* part = parcel ? pm->NewParCast() : nullptr;
  if (!part) return;
  ++counts_.parcelParts;
  Assign(part, "Zmena", attrs, "ZMENA");
  part->SetPropertyText("SuperID", std::to_string(superId));
  part->SetPropertyText("Znacka", "1");
  const int barva = superId == -1 ? (number < 0 ? 4 : 11) : superId == 0 ? 10 : 9;
  part->SetPropertyText("Barva", std::to_string(barva));
  if (superId == 1) {
    Assign(parcel, "Vymera", attrs, "VYMERA");
    // Going through Int writes "0" when the attribute is missing, whereas Assign leaves its
    // property untouched.
    part->SetPropertyText("Kultura", std::to_string(Int(attrs, "DRUPOZ_KOD")));
    part->SetPropertyText("KulturaC", std::to_string(Int(attrs, "DRUPOZ_LHP")));
    Assign(part, "Poznamka", attrs, "POZNAMKA");
    Assign(part, "PUPFL_Text", attrs, "PUPFL_KN");
    Assign(part, "PUPFLc_Text", attrs, "PUPFL_LHP");
    part->SetPropertyText("LV", std::to_string(Int(attrs, "LV")));
  }
  NewFormat = true;
  TGeometryElementCollection* layer = Layer("ARE_PAR", TGeometryElementCollection::StaticClass());
  if (!part->IsOwnedBy(layer)) layer->SetNextElement(part);
  area_ = part;
  // Tells Finish that ARE_PAR has content from which to derive the LIN_PAR borders.
  PAR = true;
}

// Opens a new polyline for the B points that follow, as a ring of the current area or as the
// geometry of the current line. With no such owner polyline_ stays null and Point ignores the
// coordinates.
void TLHC_XMLLoader::Line() {
  CloseLine();
  polyline_ = nullptr;
  if (target_ == 1) {
    TGeometryElement* area = area_.get();
    if (!area) return;
    auto* pl = new TPolyLineElement();
    auto* ring = new TPolyLineAreaElement();
    ring->AddLine(pl, true);
    polyline_ = pl;
    TPolyLineAreaElement* outer = outer_.get();
    // After a P, three L elements give one outer ring and two holes. A missing outer ring also
    // forces a new one, since a hole needs something to lie in.
    if (ringState_ == 0 || !outer) {
      area->SetNextGeometry(ring);
      outer_ = ring;
      ring_ = ring;
      ringState_ = 1;
    } else {
      ringState_ = 2;
      outer->AddHole(ring);
      ring_ = ring;
    }
  } else if (target_ == 2) {
    TMavelLineElement* line = line_.get();
    if (!line) return;
    auto* pl = new TPolyLineElement();
    line->SetGeometry(pl);
    polyline_ = pl;
  }
}

// Safe to call repeatedly: polyline_ is cleared at the end and a null one returns at once. Relies
// on target_ still being what it was when the line was opened.
void TLHC_XMLLoader::CloseLine() {
  TPolyLineElement* pl = polyline_.get();
  if (!pl) return;
  // Bounds grow from the inside out: the polyline first, then its ring, then the outer ring if
  // this one is a hole.
  pl->RecalculateBoundsFromCoords();
  if (target_ == 1) {
    if (TPolyLineAreaElement* ring = ring_.get()) ring->ExtendByChildren();
    if (TPolyLineAreaElement* outer = outer_.get(); outer && outer != ring_.get()) outer->ExtendByChildren();
  }
  polyline_ = nullptr;
}

// S holds two numbers split by a dollar sign, the y value first, and both change sign:
// "1100.5$600" becomes x -600 and y -1100.5. target_ decides which open feature receives them.
void TLHC_XMLLoader::Point(const std::vector<XmlAttribute>& attrs) {
  const std::string s = Text(attrs, "S");
  std::string head, tail;
  SplitAtChar(s, U'$', head, tail);
  const double y = -StrToFloatAny(head);
  const double x = -StrToFloatAny(tail);
  switch (target_) {
    case 1:
    case 2:
      if (TPolyLineElement* pl = polyline_.get()) pl->AddXY(x, y);
      break;
    case 3:
      if (TMavelPointElement* p = point_.get())
        if (TGeometry* g = p->GetGeometry()) {
          g->SetMinX(x);
          g->SetMinY(y);
        }
      break;
    case 4:
      if (TMavelTextElement* t = text_.get()) {
        TCoordinate* sp = t->GetStartPoint();
        sp->SetX(x);
        sp->SetY(y);
        // The text's start point and the rectangle of its geometry are separate, so both must take
        // the coordinate.
        if (TGeometry* g = t->GetGeometry()) g->GetRectangle()->ExtendByXY(x, y);
      }
      break;
    default:
      break;
  }
}

// Bounds come first, then colours, then derived lines, as ColourStandGroups locates areas by
// position. With no layers nothing happens, not even the model's update flag.
void TLHC_XMLLoader::Finish() {
  TEntity* layers = layers_.get();
  if (!layers || layers->GetCount() == 0) return;
  for (TElement* l : layers->Children()) {
    auto* layer = l->As<TRectEntity>();
    if (!layer) continue;
    for (TElement* f : layer->Children()) {
      auto* feature = f->As<TGeometryElement>();
      TGeometry* g = feature ? feature->GetGeometry() : nullptr;
      if (!g) continue;
      g->ExtendByChildren();
      if (auto* pl = g->As<TPolyLineElement>()) pl->UpdateLabelPoint();
    }
    layer->RecalculateBounds();
  }
  if (Tgis_ForestModel* model = model_.get()) {
    model->SetUpdateAll(true);
    ColourStandGroups();
  }
  // Skipped once a layer name, a cadastral line or a parcel part has marked the file as NewFormat;
  // otherwise the stand-group borders are drawn from ARE_DET.
  if (!NewFormat)
    DeriveLines("ARE_DET", "LIN_DET", TPolyLineCollection::StaticClass(), 1, 0, 0);
  if (PAR)
    DeriveLines("ARE_PAR", "LIN_PAR", TGeometryElementCollection::StaticClass(), 8210, -25600, 17350);
}

// Colours come from the working areas if these differ among themselves, otherwise they are
// computed from the storeys. Needs both the layers and the forest model, which Finish has checked.
void TLHC_XMLLoader::ColourStandGroups() {
  TEntity* layers = layers_.get();
  Tgis_ForestModel* model = model_.get();
  bool sameColour = true;
  if (TElement* w = layers->FindElementByName("ARE_DETW"); w && w->As<TAreaCollection>()) {
    // Gives each working area a reference point, which the selector below uses to find the stand
    // group lying there.
    Owned<TMultiAreaPointPlacer> placer(new TMultiAreaPointPlacer());
    placer->SetInput(w);
    placer->DoIt();
    Owned<TForestModelSelector> selector(new TForestModelSelector());
    selector->SetForestModel(model);
    selector->SetFrameClass(&Tgis_PorostniSkupina::StaticClass());
    bool first = true;
    int32_t colour = 0;
    for (TElement* e : w->AsEntity()->Children()) {
      auto* a = e->As<TMavelAreaElement>();
      if (!a) continue;
      // One differing area is enough to treat the file's colours as meaningful.
      if (first) colour = a->Barva;
      else if (a->Barva != colour) sameColour = false;
      first = false;
      selector->X = a->GetAbsRefX();
      selector->Y = a->GetAbsRefY();
      selector->DoIt();
      if (auto* g = selector->GetOutput() ? selector->GetOutput()->As<Tgis_PorostniSkupina>() : nullptr) {
        g->Barva = a->Barva;
        g->Znacka = a->Znacka;
      }
    }
    layers->FreeElement(w);
  }
  // With a single colour throughout, or no working layer, the colours are computed below and
  // overwrite what was copied above.
  if (!sameColour) return;
  TElement* det = layers->FindElementByName("ARE_DET");
  if (!det || !det->AsEntity()) return;
  std::vector<std::pair<int32_t, int32_t>> storeys;
  for (TElement* e : det->AsEntity()->Children()) {
    auto* g = e->As<Tgis_PorostniSkupina>();
    if (!g) continue;
    storeys.clear();
    if (TElement* l = g->FindElementByName("ETZ"))
      if (auto* list = l->As<TStringListElement>())
        for (int i = 0; i < list->GetCount(); ++i) {
          int32_t age = 0, stocking = 0;
          // An unreadable age or stocking counts as 0, but the storey is still added, so it still
          // affects whether a group has a single storey.
          if (!TryStrToIntVal(TrimSpaces(list->GetItemName(i)), age)) age = 0;
          if (!TryStrToIntVal(TrimSpaces(list->GetValue(i)), stocking)) stocking = 0;
          storeys.emplace_back(age, stocking);
        }
    const StandGroupColouring c = ColourStandGroup(storeys);
    // Colour and age class are set in either case; only the symbol may stay as it was.
    if (!c.keepZnacka) g->Znacka = c.znacka;
    g->Barva = c.barva;
    g->SetVEK_ST(c.vekSt);
  }
}

// Extracts the border lines of one layer and puts them into another as line features with the
// given look. If the source layer is missing, no target layer is created. These lines bypass
// StartFeature and so do not appear in the run's counts.
void TLHC_XMLLoader::DeriveLines(const char* from, const char* into, const ElementClass& cls, int druh, int barva,
                                 int znacka) {
  TEntity* layers = layers_.get();
  TElement* source = layers->FindElementByName(from);
  if (!source || !source->AsEntity()) return;
  Owned<TOwnerEntity> found(new TOwnerEntity());
  Owned<TLineExtractor> extract(new TLineExtractor());
  // A border shared by two neighbouring areas should give one line, not two.
  extract->NoDuplicates = true;
  extract->SetInput(source);
  extract->SetOutput(found.get());
  extract->DoIt();
  TGeometryElementCollection* layer = Layer(into, cls);
  // Iterates over a copy, as handing a polyline to its new feature may change the list being
  // walked.
  for (TElement* e : std::vector<TElement*>(found->Children())) {
    auto* pl = e->As<TPolyLineElement>();
    if (!pl) continue;
    auto* line = new TMavelLineElement();
    line->Druh = static_cast<int16_t>(druh);
    line->Barva = static_cast<int16_t>(barva);
    line->Znacka = static_cast<int16_t>(znacka);
    line->SetGeometry(pl);
    layer->SetNextElement(line);
  }
  layer->RecalculateBounds();
}

// Further calls return without registering the class again.
void RegisterPlanXmlReaderModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TLHC_XMLLoader::StaticClass());
}

}  // namespace sulka
