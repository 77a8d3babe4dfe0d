#pragma once
// The forest-plan XML reader: a plan exchange file ("DATAISLH", elements
// named after the plan tables, one attribute per field) distributed to up to
// four targets: the inventory records of a forest unit, the forest map
// model, the parcel model and a container of map layers. A target left nil
// is not filled.
//
// The file is streamed: each element is handled at its start tag, with its
// attributes in file order, before its children; no document tree is built,
// so a file of any size is read in fixed memory (the records keep one
// compartment at a time).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/tools/tool.h"
#include "script/xml/xmlstream.h"

namespace sulka {

class TEntity;
class TLesniCelek;
class Tgis_ForestModel;
class Tgis_ParcelModel;
class Tgis_PorostniSkupina;
class TStringListElement;
class TGeometryElement;
class TPolyLineElement;
class TPolyLineAreaElement;
class TGeometryElementCollection;
class TMavelLineElement;
class TMavelPointElement;
class TMavelTextElement;
class PlanXmlRecords;

// The symbol code, colour and age class of a stand group from its storeys
// (age, stocking), as the reader colours stand groups.
struct StandGroupColouring {
  bool keepZnacka = false;  // a lone storey without an age leaves the symbol
  int32_t znacka = 1;
  int32_t barva = 15;
  int32_t vekSt = 0;
};
StandGroupColouring ColourStandGroup(const std::vector<std::pair<int32_t, int32_t>>& storeys);

class TLHC_XMLLoader : public TTool {
  SULKA_CLASS(TLHC_XMLLoader, TTool)
 public:
  TLHC_XMLLoader();
  ~TLHC_XMLLoader() override;
  std::string GetArgumentName(int) override { return "FileName"; }

  // Reads FileName into the targets, then finishes the map (when Layers
  // holds a layer). A faulty file is reported once with its line and sets
  // Error; what was read into the models before the fault stays, while the
  // unit's tables get nothing of it.
  void DoIt() override;

  std::string FileName;
  int32_t GetXMLSize() const { return xmlSize_; }

  TLesniCelek* GetLesniCelek() const;
  void SetLesniCelek(TLesniCelek* unit);
  // Prepares a forest unit from the folder (empty: the user picks one).
  void SetPripravLesniCelekZAdresare(const std::string& folder);
  void SetPripravLesniCelek(bool);
  // Writes the last compartment and the unit row and frees the unit.
  void SetUkonciLesniCelek(bool);

  Tgis_ForestModel* GetLHCModel() const;
  void SetLHCModel(Tgis_ForestModel* m);
  Tgis_ParcelModel* GetParcelModel() const;
  void SetParcelModel(Tgis_ParcelModel* m);
  TEntity* GetLayers() const;
  void SetLayers(TEntity* layers);
  TElement* GetAreaEntity() const;
  void SetAreaEntity(TElement* e);

  bool NewFormat = false;
  bool IgnoreL_ = false;
  bool PAR = false;
  bool G_DIL = false;
  std::string TempDirectory;
  bool PerPartes = false;
  bool Zaz = false;

  // What the last run did, for the closing report of its callers.
  struct Counts {
    int64_t compartments = 0;
    int64_t standGroups = 0;
    int64_t parcelParts = 0;
    int64_t features = 0;
    int64_t recordFailures = 0;
    // Values of the file that records refused, and the records written to
    // the unit's Kev 98 tables (known once the unit is finished).
    int64_t valuesRefused = 0;
    int64_t rowsWritten = 0;
    // Compartments of the file the unit's folder already had, not written.
    std::vector<int32_t> compartmentsKept;
    // Features read into each layer, in the order the layers were first met.
    std::vector<std::pair<std::string, int64_t>> perLayer;
  };
  const Counts& LastCounts() const { return counts_; }
  // The counts as the closing report of a script says them.
  std::string GetSouhrn() const;
  // The fault of the last run's file (Czech, with file and line); empty when none.
  const std::string& LastFault() const { return fault_; }

  // The record side; nil without a forest unit.
  PlanXmlRecords* Records() const { return records_.get(); }

 private:
  friend class PlanXmlStream;
  void Element(std::string_view name, const std::vector<XmlAttribute>& attrs);
  void ElementEnd(std::string_view name);
  void Finish();
  void PlaceStandGroup();
  TGeometryElementCollection* Layer(const std::string& name, const ElementClass& cls);
  std::string LayerName(const std::vector<XmlAttribute>& attrs, const std::string& fallback);
  void StartFeature(TGeometryElement* feature, TGeometryElementCollection* layer, int target);
  void ParcelPart(std::string_view tag, const std::vector<XmlAttribute>& attrs, int superId);
  // Whether the attribute, when it is a whole number, lies in least..most;
  // one outside is reported with the element's line and answers false.
  bool WithinRange(const std::vector<XmlAttribute>& attrs, std::string_view element, std::string_view name,
                   int32_t least, int32_t most);
  void Line();
  void Point(const std::vector<XmlAttribute>& attrs);
  void CloseLine();
  void ColourStandGroups();
  void DeriveLines(const char* from, const char* into, const ElementClass& cls, int druh, int barva, int znacka);

  int32_t xmlSize_ = 0;
  std::unique_ptr<PlanXmlRecords> records_;
  ElementRef<Tgis_ForestModel> model_;
  ElementRef<Tgis_ParcelModel> parcels_;
  ElementRef<TEntity> layers_;
  ElementRef<TElement> areaEntity_;

  // Reading state; carries over from element to element within a run.
  int elementLine_ = 0;  // of the element being read
  bool notLetter_ = false;
  std::string lhcKod_;
  int target_ = 0;      // 1 area, 2 line, 3 point, 4 text
  int ringState_ = 0;   // 0 next ring is outer, 1 outer set, 2 holes being added
  ElementRef<TGeometryElement> area_;
  ElementRef<TPolyLineAreaElement> outer_;
  ElementRef<TPolyLineAreaElement> ring_;
  ElementRef<TPolyLineElement> polyline_;
  ElementRef<TMavelLineElement> line_;
  ElementRef<TMavelPointElement> point_;
  ElementRef<TMavelTextElement> text_;
  Counts counts_;
  // A folder for the inventory was asked for: the summary says what went there.
  bool inventoryAsked_ = false;
  // The unit receives this run's records: the file reads whole.
  bool recordsFed_ = false;
  std::string fault_;
};

void RegisterPlanXmlReaderModule();

}  // namespace sulka
