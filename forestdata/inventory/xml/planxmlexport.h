#pragma once
// The forest-plan XML export: one forest management unit of the inventory
// with its map, or of the map alone, as a plan exchange file, its elements
// and their nesting fixed here, their attributes those the DTD declares;
// the state-forest layers that step scripts hand over, the cartographic
// layers and the unit's code-list rows after the compartments. The DTD's
// text is copied beside the file. InsertKLO copies a finished file and
// puts the cartographic lines in before its first one.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "forestdata/inventory/xml/planxmlwriting.h"
#include "script/xml/xmltools.h"

namespace sulka {

class TEntity;
class TLesniCelek;
class Tgis_ForestModel;
class Tgis_Oddeleni;
class Tgis_Dilec;
class Tgis_Porost;
class TGeometry;
class TOddeleni;
class TPorostniSkupina;
class Tgis_PorostniSkupina;

// The number of a stand group's name: the first run of digits; -1 when the
// name has none.
int64_t StandGroupNumber(std::string_view name);

class TExportLHCtoXML : public TXMLSaver {
  SULKA_CLASS(TExportLHCtoXML, TXMLSaver)
 public:
  TExportLHCtoXML();
  ~TExportLHCtoXML() override;

  void DoIt() override;
  void WriteProlog() override;
  void WriteBody() override;

  std::string SourceFileName;
  std::string ISLH_version;
  int32_t LHCID = 0;
  TLesniCelek* GetLesniCelek() const;
  void SetLesniCelek(TLesniCelek* u);
  Tgis_ForestModel* GetForestModel() const;
  void SetForestModel(Tgis_ForestModel* m);
  TEntity* GetLayers() const;
  void SetLayers(TEntity* e);
  bool KEV = false;
  bool QAR = false;
  std::string KBONames, KPONames, KLONames, KTONames;
  int32_t BZLValue = 100, OPValue = 900, JPValue = 500;
  std::string ImportLHCScript, ImportKOMScript, ImportPRUScript, ImportVODScript, ImportVRSScript,
      ImportLSScript, ImportREVScript, ImportKATScript, ImportPARScript, ImportSKPScript, ImportZROScript,
      ImportHOPScript;
  TEntity* GetWorkEntity() const;
  void SetWorkEntity(TEntity* e);
  std::string GISDir, ORGDir;
  bool ZAZ = false;
  int32_t ZAZ_ETAPA = 0;
  int32_t LHC_KOD = 0;
  std::string LHC_NAZ, LHP_OD, LHP_DO;
  std::string KLO_ChangeGroup;
  std::string KLO_DefaultDruh, KLO_DefaultBarva, KLO_DefaultZnacka;
  bool InsertKLO = false;

  // What the last run wrote, for the closing report of its callers.
  struct Counts {
    int64_t compartments = 0;
    int64_t standGroups = 0;
    int64_t features = 0;
    int64_t gerror = 0;  // outlines the map lacks
  };
  const Counts& LastCounts() const { return counts_; }
  // The closing report of the last run: the file, compartments, stand
  // groups, features, outlines the map lacks, and whether the file answers
  // its DTD (checked when first asked) or its first faults.
  std::string GetSouhrn() const;

 private:
  TDTDModelElement* Child(TDTDModelElement* parent, std::string_view name);
  // Child, and with a nil parent the DTD's element of that name, looked up
  // once per compartment: each record asks for its element.
  TDTDModelElement* KevChild(TDTDModelElement* parent, std::string_view name);
  void WriteKevUnit(TLesniCelek* unit);
  void WriteKevCompartment(TOddeleni* odd);
  void WriteKevGroup(TPorostniSkupina* psk, Tgis_Porost* por);
  // A record element emptied, filled and written; its children by the caller.
  TDTDModelElement* KevStart(TDTDModelElement* parent, std::string_view name, const TElement& record);
  // Counts the element's values that mark a failed look-up, by element and
  // attribute, for the summary.
  void NoteFailedLookUps(TDTDModelElement* e);
  void WriteUnit();
  // The model and the unit looked up again after messages ran: a run whose
  // model or unit went raises, and the file stays as it was.
  Tgis_ForestModel* ModelStillThere() const;
  TLesniCelek* UnitStillThere() const;
  void WriteCompartment(Tgis_Oddeleni* odd);
  void WriteSubCompartment(TDTDModelElement* dilE, Tgis_Dilec* dil);
  void WriteStand(TDTDModelElement* porE, Tgis_Porost* por);
  // An outline inside its "_OBRAZ" element; GERROR when there is none.
  void WriteOutline(TDTDModelElement* obraz, const TGeometry* geometry);
  void WriteLayers(TDTDModelElement* lhc, const char* element, const std::string& names);
  // After the compartments: the state-forest stages and layers, the
  // cartographic layers.
  void WriteUnitLayers(TDTDModelElement* lhcE);
  // Runs a step's script with WorkEntity cleared first (unless keep); the
  // container the script handed back, nil when none.
  TEntity* RunStep(const std::string& script, const char* text, bool keep = false);
  void WriteWork(TEntity* source, const char* element, PlanFeatureKind kind, int32_t group);
  void RunInsertKLO();

  ElementRef<Tgis_ForestModel> model_;
  ElementRef<TEntity> layers_;
  ElementRef<TEntity> work_;
  ElementRef<TElement> unit_;
  std::string layer_;
  Counts counts_;
  RecordFillPlans fillPlans_;
  struct KnownChild {
    const TDTDModelElement* parent;
    std::string name;
    TDTDModelElement* element;
  };
  std::vector<KnownChild> knownChildren_;
  // Element.attribute and how many values marked a failed look-up, in the
  // order first met.
  std::vector<std::pair<std::string, int64_t>> failedLookUps_;
  mutable std::string summary_;
};

void RegisterPlanXmlExportModule();

}  // namespace sulka
