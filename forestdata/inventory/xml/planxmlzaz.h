#pragma once
// The state forest enterprise's completion of forest-plan XML files: the
// outlines of the unit, compartments and sub-compartments put in after
// their start tags and the state-forest layers before the first
// cartographic point (insertion); the communications and waters of such a
// file replaced (repair); or a new small file of the unit with the chosen
// state-forest layers only (preparation). The layers come from step
// scripts that hand a container back in WorkEntity.

#include <cstdint>
#include <string>
#include <string_view>

#include "script/xml/xmltools.h"

namespace sulka {

class TEntity;
class TGeometry;
class Tgis_ForestModel;

// What a line of a forest-plan file is to the insertion: the first "<" and
// the three letters after it; for LHC, ODD and DIL the first attribute must
// be LHC_KOD, ODD or DIL and its value is kept; KBO, CES, VRS and ZAZ need
// none.
enum class PlanLineKind {
  None,
  Unit,
  Compartment,
  SubCompartment,
  CartographicPoint,
  Communication,
  Boundary,
  StateForest  // the ZAZ element, which an export may have written already
};
struct PlanLine {
  PlanLineKind kind = PlanLineKind::None;
  std::string value;
};
PlanLine ClassifyPlanLine(std::string_view line);

class TInsertZAZToXML : public TXMLSaver {
  SULKA_CLASS(TInsertZAZToXML, TXMLSaver)
 public:
  TInsertZAZToXML();
  ~TInsertZAZToXML() override;

  void DoIt() override;
  void WriteProlog() override;
  virtual bool InsertZAZ();
  virtual bool RepairVODKOMLayers();
  virtual void PrepareZAZ();
  virtual void WriteZAZBody();

  std::string SourceFileName;
  Tgis_ForestModel* GetForestModel() const;
  void SetForestModel(Tgis_ForestModel* m);
  std::string ImportLHCScript, ImportKOMScript, ImportVODScript, ImportVRSScript, ImportLSScript, ImportREVScript,
      ImportKATScript, ImportPARScript, ImportSKPScript, ImportZROScript, ImportHOPScript;
  TEntity* GetWorkEntity() const;
  void SetWorkEntity(TEntity* e);
  std::string GISDir, ORGDir;
  bool RepairVODKOM = false;
  bool Preparing = false;
  bool Pre_LS = false, Pre_REV = false, Pre_KAT = false, Pre_PAR = false, Pre_SKP = false, Pre_ZRO = false,
       Pre_HOP = false;
  std::string ISLH_version;
  int32_t LHC_KOD = 0;
  std::string LHC_NAZ, LHP_OD, LHP_DO;

  // Features written and outlines the map lacked in the last run.
  int64_t LastFeatures() const { return features_; }
  int64_t LastGerror() const { return gerror_; }

 private:
  enum class Step { KOM, VOD, VRS, LS, REV, KAT, PAR, SKP, ZRO, HOP };
  // The step's script and its layers; nothing without a container back.
  void RunStep(Step step);
  // An outline element with the geometry inside MP (GERROR without one),
  // after the start-tag line `after` of the source; none when the source's
  // next line opens that element already (a file the export wrote with its
  // outlines keeps them, one each).
  void WriteOutline(const char* element, const TGeometry* geometry, std::string_view after);
  // Reads the source whole (it may be the target) and opens the target.
  bool OpenSource();
  void Finish(bool whole, bool dtdCopy);

  ElementRef<Tgis_ForestModel> model_;
  ElementRef<TEntity> work_;
  std::string source_;
  int64_t features_ = 0;
  int64_t gerror_ = 0;
};

void RegisterPlanXmlZazModule();

}  // namespace sulka
