#pragma once
// The parcel model from a cadastral drawing in a DGN design file: parcel
// boundaries are lines on chosen levels, parcel numbers texts on others.
// The lines go into the caller's line container, closed areas are built
// from them, and every parcel-number text finds the area under its box's
// centre, which becomes a part of the parcel of that number. Drawings of the
// old land cadastre lie in the coordinates of an old sheet grid and are
// carried into model coordinates sheet by sheet on the way.
//
// The run is a sequence of overridable steps, so that the readers of the
// cadastral exchange formats replace the reading and keep the rest: the
// parameter and file checks, the sheet transformation, the areas and the
// matching of texts to areas.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/elements/owned.h"
#include "core/tools/tool.h"
#include "geometry/cadastralsheets.h"
#include "geometry/transformation.h"

namespace sulka {

class TEntity;
class TAreaElement;
class Tgis_Katastr;
class Tgis_Parcela;
class Tgis_ParcelaCast;
class Tgis_ParcelModel;
class Tgis_SkupinaParcel;
class TtmpText;

class TCreateParcelModelFromDGN : public TTool {
  SULKA_CLASS(TCreateParcelModelFromDGN, TTool)
 public:
  TCreateParcelModelFromDGN() = default;

  // The model to fill is the tool's Output.
  TElement* GetParcelModel() const { return GetOutput(); }
  void SetParcelModel(TElement* e) { SetOutput(e); }
  TElement* GetARE_PAR() const { return arePar_.get(); }
  void SetARE_PAR(TElement* e) { arePar_ = e; }
  TElement* GetLIN_PAR() const { return linPar_.get(); }
  void SetLIN_PAR(TElement* e) { linPar_ = e; }
  TElement* GetLIN_PARSLU() const { return linParSlu_.get(); }
  void SetLIN_PARSLU(TElement* e) { linParSlu_ = e; }
  TMaps_SK* GetGusterberg() const { return gusterberg_.get(); }
  void SetGusterberg(TMaps_SK* g) { gusterberg_ = g; }
  TMaps_SK* GetStepan() const { return stepan_.get(); }
  void SetStepan(TMaps_SK* g) { stepan_ = g; }

  std::string FileName;
  // Comma texts of level numbers.
  std::string ParcelyLevels;
  std::string KatastrLevels;
  std::string TextParcelyLevel;
  std::string TextStavebniLevel;
  std::string TextKatastrLevel;
  int32_t Lin_ParcelaGroup = 0, Lin_ParcelaColor = 0, Lin_ParcelaSymbol = 0;
  int32_t Lin_KatastrGroup = 0, Lin_KatastrColor = 0, Lin_KatastrSymbol = 0;
  int32_t Lin_BudovaGroup = 0, Lin_BudovaColor = 0, Lin_BudovaSymbol = 0;
  int32_t Lin_DPMGroup = 0, Lin_DPMColor = 0, Lin_DPMSymbol = 0;
  int32_t Are_ParcelaColor = 0;
  int32_t KU_KOD = 0;
  // 2: the Gusterberg grid, 3: the St. Stephan grid, else none.
  int32_t CoordinateSystem = 0;
  bool TrafoRequired = false;
  bool TrafoFinished = false;
  // A script run after reading and before the sheet transformation.
  std::string UserDialog;
  bool WithOutDialog = false;
  // Stop after reading and preparing.
  bool Test = false;
  // Parcel-number texts that found no area.
  int32_t TXErr = 0;

  void DoIt() override;
  // A run that went to its end has put the cadastre into the model and its
  // layers; one that failed took back what it had added.
  bool ChangedData() const override { return finished_; }

  // --- the steps, in the order of the run's sequence ---
  virtual void PrepareDrawing();
  virtual void CreateAreas();
  virtual void CreateParcels();
  // Creates or finds one parcel and gives it a part with the area.
  virtual void AddParcelPart(const std::string& text, int32_t parcis, int32_t parpod, TAreaElement* area);
  virtual void CheckParameters();
  virtual void CheckFile();
  virtual void LoadFile();
  virtual void BuildModel();
  virtual void FinishImport() {}
  // The messages a run lets in may free the parcel model: the run then
  // takes back what it made, is an error and says so. True when it was.
  virtual bool EndIfParcelModelFreed();
  // The messages a run lets in may free the tool itself: called on the
  // freed tool, marked and still readable, as its unfinished run ends; what
  // the run made goes back and the run says it was stopped.
  virtual void EndFreedRun();

  // Working objects (children of the tool).
  TRectEntity* GetLevelTree() const { return levels_.get(); }
  TEntity* GetTexts() const { return texts_.get(); }
  TEntity* GetAreas() const { return areas_.get(); }
  // The sheet transformations computed in the last run (tests).
  int32_t SheetTransformations() const { return sheetFits_; }

 protected:
  void Destroying() override;
  // The level container of a level number ("Level " and the number), nil
  // for a level the file left empty.
  TEntity* LevelContainer(const std::string& number) const;
  // A line of this run into LIN_PAR with the given attributes; a line
  // already there is not added twice. Only the lines of the run are
  // transformed, not those an earlier run left in the container.
  void AddRunLine(TElement* line, int32_t group, int32_t colour, int32_t symbol);
  // Makes the text container when there is none.
  TEntity* TextContainer();
  // The sheet transformation of the run's lines and of the text container.
  void TransformBySheets();
  // Posts the UserDialog script and lets it run.
  void RunUserDialog();
  // Lines collected by this run.
  std::vector<ElementRef<TElement>> runLines_;
  // The parcel-number text whose part AddParcelPart is making (nil outside
  // the matching of texts to areas).
  TtmpText* CurrentText() const { return currentText_; }

  // What a stopped run takes back out of the model and the containers.
  struct RunUndo {
    std::vector<ElementRef<TElement>> features;  // with the container each went to
    std::vector<ElementRef<TEntity>> targets;
    std::vector<ElementRef<TElement>> parts;
    std::vector<ElementRef<TElement>> parcels;  // made by the run
    // Cadastral areas and parcel groups made by the run, in that order.
    std::vector<ElementRef<TElement>> areas;
    // Areas the run named, with the names they had.
    std::vector<std::pair<ElementRef<TElement>, std::string>> names;
    // Parcels that were there before the run, as they were.
    struct ParcelState {
      ElementRef<TElement> parcel;
      int32_t kultura = 0;
      bool pk = false;
      double vymera = 0;
      int32_t barva = 0, znacka = 0;
    };
    std::vector<ParcelState> parcelStates;
    // Lines that were there before the run, with the attributes they had.
    struct LineState {
      ElementRef<TElement> line;
      int16_t druh = 0, barva = 0, znacka = 0;
      uint8_t presnost = 0;
    };
    std::vector<LineState> lineStates;
    // Parts that were there before the run and that it reads again, as
    // they were.
    struct PartState {
      ElementRef<TElement> part;
      int32_t pkcis = 0, pkpod = 0, pkDil = 0, lvc = 0;
      bool gp = false;
      double vymera = 0;
    };
    std::vector<PartState> partStates;
  };
  // The cadastral area (made current) and its parcel group of the model,
  // found or created; what is created is remembered for the undo.
  Tgis_Katastr* RunKatastr(int32_t number);
  Tgis_SkupinaParcel* RunSkupinaParcel(int32_t number);
  // Names an area, its former name remembered for the undo.
  void RenameKatastr(Tgis_Katastr* area, const std::string& name);
  // A parcel found or created in the model's current area, remembered for
  // the undo when new.
  Tgis_Parcela* RunParcel(int32_t parcis, int32_t parpod, int32_t kuPuv);
  Tgis_ParcelaCast* RunPart(Tgis_Parcela* parcel);
  void RememberFeature(TElement* feature, TEntity* target);
  // Everything remembered goes back: what the run made is freed, what it
  // changed is set as it was.
  virtual void UndoRun();
  RunUndo undo_;

 private:
  void CollectLines(const std::string& levels, const std::string& progress, int32_t group, int32_t colour,
                    int32_t symbol, double& highestY);
  void CollectTexts(const std::string& level, bool building);
  bool finished_ = false;
  // The transformation of the sheet ready; false when it cannot be made.
  bool PrepareSheet(TMap_SK* sheet);
  bool TransformPoint(TMaps_SK* grid, double& x, double& y);

  ElementRef<TElement> arePar_;
  ElementRef<TElement> linPar_;
  ElementRef<TElement> linParSlu_;
  ElementRef<TMaps_SK> gusterberg_;
  ElementRef<TMaps_SK> stepan_;
  ElementRef<TRectEntity> levels_;
  ElementRef<TEntity> texts_;
  ElementRef<TEntity> areas_;
  ElementRef<TTransformationTable> trafoTable_;
  ElementRef<TTransformation_Kolinearni2D> trafo_;
  ElementRef<TMap_SK> lastSheet_;
  bool lastSheetReady_ = false;
  TtmpText* currentText_ = nullptr;
  int32_t sheetFits_ = 0;
};

void RegisterCadastreDgnModule();

}  // namespace sulka
