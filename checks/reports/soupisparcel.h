#pragma once
// The parcel list tool: which forest units (compartment, sub-compartment,
// stand, stand group) lie on which cadastral parcels, and with what area.
// The parcel boundary lines and the forest detail lines are merged into
// one noded line set indexed in a quadtree; for one parcel (or one stand)
// the areas are built from just the lines meeting its box, and each area,
// lying wholly in one parcel part and one stand group, is attributed by
// its reference point. Stand groups and parcel parts at a point are found
// through quadtrees over the models, built once a run.
//
// The tool validates, prepares the lines and walks the models; the lists
// themselves (workbook and HTML layouts) are written by a list writer that
// the layouts register (SetSoupisListWriterFactory) and that reads the
// overlays and helpers below.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/tools/tool.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/areasfromlines.h"
#include "geometry/spatial/pump.h"
#include "geometry/spatial/qtree.h"

namespace sulka {

class Tgis_ForestModel;
class Tgis_ForestUnit;
class Tgis_Katastr;
class Tgis_Oddeleni;
class Tgis_ParcelModel;
class Tgis_Parcela;
class Tgis_ParcelaCast;
class Tgis_Porost;
class Tgis_PorostniSkupina;
class Tgis_SkupinaParcel;
class TSoupisParcel;

// A unit tree: compartments by number text, under each the sub-compartments
// (or stands), and under those the stands or stand-group names. A name
// occurs once per parent (case ignored); children keep the order they came
// in until sorted.
struct TUnitNode {
  std::string name;
  std::vector<TUnitNode> children;

  TUnitNode& FindOrCreate(std::string_view childName);
  bool Empty() const { return children.empty(); }
};

// The unit lines of a unit tree: compartments by number, each "12 ac"
// (children by name, with lho their own children following each one's
// name), joined by "," while a line stays within maxChars; with maxChars 0
// every compartment is a line of its own. The lines are plain texts: a
// workbook takes each as a text cell.
std::vector<std::string> FormatUnitLines(const TUnitNode& prl, bool lho, int32_t maxChars);

// The unit tree of a parcel group: compartments by number, their children
// by name, the stand-group names below those by number.
void SortGroupUnitTree(TUnitNode& prl);
// The unit lines of one parcel in the list by parcel group: each
// compartment as "12 ab(512A1 512A2)" (a child's own children in
// brackets), at most five compartments a line, joined by ",".
std::vector<std::string> ParcelUnitLines(const TUnitNode& prl);
// The unit lines of a whole parcel group: a piece per child of each
// compartment, the first with the compartment's name; a piece goes to a
// new line when the line would grow past maxChars (pieces and two for the
// separator), else it is appended, after ", " when it opens a compartment.
std::vector<std::string> GroupUnitLines(const TUnitNode& prl, int32_t maxChars);

// The compartment number at the start of a stand group's name: leading
// blanks skipped, the following digits as text and as number (0 without
// digits, or when they exceed the 32-bit range).
std::pair<std::string, int32_t> CompartmentNumberOfName(std::string_view name);

// One parcel against the forest units lying on it.
struct TParcelOverlay {
  // Stands (stand groups with BySKP), each once, in the order found.
  std::vector<Tgis_ForestUnit*> units;
  // The last stand group found; nil when none.
  Tgis_PorostniSkupina* unit = nullptr;
  // The area of the parcel's parts (of the group's parts when a group was
  // given) and of the areas found in stand groups, square metres.
  double partsArea = 0;
  double unitsArea = 0;
  // partsArea - unitsArea (square metres, signed) when they differ by more
  // than the tolerance, else 0; mismatch says which.
  double difference = 0;
  bool mismatch = false;
  // Areas built inside the parcel's box, counting or not, and the pieces
  // counted in unitsArea.
  int32_t builtAreas = 0;
  int32_t pieces = 0;
};

// The area and units of a parcel found in a compartment range ("MARE" and
// "PRL"), as a whole or for one compartment.
struct TCompartmentPiece {
  // The compartment number text; empty for the whole.
  std::string name;
  // Square metres.
  double area = 0;
  TUnitNode prl;
  // The stand groups' values of PoznamkaPropertyName and
  // Druh_BzlPropertyName: the last non-empty one.
  std::string poznamka, druhBzl;
};

struct TCompartmentOverlay {
  TCompartmentPiece whole;
  // Per compartment, in the order first found.
  std::vector<TCompartmentPiece> compartments;
  bool Empty() const { return whole.area == 0 && whole.prl.Empty() && compartments.empty(); }
};

// One parcel on which a stand lies.
struct TStandParcelItem {
  Tgis_Parcela* parcel = nullptr;
  // The first part and the first stand group found on it.
  Tgis_ParcelaCast* part = nullptr;
  Tgis_PorostniSkupina* group = nullptr;
  // The stand's area on the parcel, square metres.
  double area = 0;
};

// The parcels of one stand group of the stand (group nil without ByPSK:
// the whole stand).
struct TStandItems {
  Tgis_PorostniSkupina* group = nullptr;
  std::vector<TStandParcelItem> items;
};

// The list layouts' side of a run.
class SoupisListWriter {
 public:
  virtual ~SoupisListWriter() = default;
  // Starts the output; false ends the run (the writer has said why).
  virtual bool Open() = 0;
  // ByPAR without Kultury: for each cadastral area of the parcel model.
  virtual void CadastralArea(Tgis_Katastr* area) = 0;
  // ByPAR clear: the header, then each compartment in range.
  virtual void CompartmentHeader() = 0;
  virtual void Compartment(Tgis_Oddeleni* compartment) = 0;
  // Kultury.
  virtual void LandUseLists() = 0;
  // Ends the output; runs after a failure of the listing too.
  virtual void Close() = 0;
};

using SoupisListWriterFactory = std::unique_ptr<SoupisListWriter> (*)(TSoupisParcel& tool);
void SetSoupisListWriterFactory(SoupisListWriterFactory factory);

class TSoupisParcel : public TTool {
  SULKA_CLASS(TSoupisParcel, TTool)
 public:
  TSoupisParcel() = default;

  // --- published ---
  bool ByPAR = false;
  bool BySKP = false;
  bool ByPSK = false;
  Tgis_ForestModel* GetForestModel() const;
  void SetForestModel(Tgis_ForestModel* m);
  Tgis_ParcelModel* GetParcelModel() const;
  void SetParcelModel(Tgis_ParcelModel* m);
  TEntity* GetDETLines() const { return detLines_.get(); }
  void SetDETLines(TEntity* e) { detLines_ = e; }
  TEntity* GetDETAreas() const { return detAreas_.get(); }
  void SetDETAreas(TEntity* e) { detAreas_ = e; }
  TEntity* GetPARLines() const { return parLines_.get(); }
  void SetPARLines(TEntity* e) { parLines_ = e; }
  // Created as the child "Valid SKP" on first use; a set one also becomes
  // a child.
  TEntity* GetValidSKP() const;
  void SetValidSKP(TEntity* e);
  std::string VlastnikPropertyName;
  std::string VlastnikCisloPropertyName;
  std::string LHCName;
  bool LHO = false;
  std::string DynamicProps;
  std::string PARDynamicProps;
  int32_t MinODD = 0;
  int32_t MaxOdd = 0;
  // Hectares.
  double Tolerance = 0;
  bool HTML = false;
  std::string FileName;
  bool FilterSKP = false;
  bool PRLBySKP = false;
  bool AutoValidSKP = false;
  TElement* GetFilterElementForPARZARne() const { return filterElement_.get(); }
  void SetFilterElementForPARZARne(TElement* e) { filterElement_ = e; }
  bool Test = false;
  int32_t MaxPRLRowChars = 0;
  bool PUPFLne = false;
  bool Kultury = false;
  bool Obce = false;
  bool PRLPorost = false;
  bool SKPComment = false;
  std::string PoznamkaPropertyName;
  std::string Druh_BzlPropertyName;

  // Where the list's workbook goes instead of the open project's folder
  // (tests); not published.
  std::string ReportsFolder;
  // The file the last run's workbook was written to; empty when it was
  // not (an HTML list, a failed run, an empty list, a folder that could
  // not be written).
  std::string WrittenPath;

  // Validation, line preparation and the listing through the registered
  // list writer. Error afterwards: 1 invalid input, 2 no list writer, 3 the
  // output could not be started, 4 the list's workbook was not written
  // (nothing listed, or the reports folder could not take it).
  void DoIt() override;

  // --- what the list writers use ---
  // The first failing check's message is shown and false answered.
  bool Validate();
  // Copies both line layers, nodes the detail lines against the parcel
  // lines, merges them without duplicates and indexes them ("LEVEL QT");
  // a second call rebuilds it all. Also indexes the stand groups and
  // parcel parts.
  void PrepareLines();
  TPolyLineString* MergedLines() const { return merged_.get(); }
  TRectEntityQTree* LevelQT() const { return levelQT_.get(); }

  // The forest units on the parcel (only the group's parts when a group
  // is given).
  TParcelOverlay OverlayParcel(Tgis_Parcela* parcel, Tgis_SkupinaParcel* group = nullptr);
  // The parcel's areas in stand groups whose compartment number lies in
  // minNumber .. maxNumber, as a whole or per compartment.
  TCompartmentOverlay OverlayParcelByCompartments(Tgis_Parcela* parcel, int32_t minNumber, bool perCompartment,
                                                  int32_t maxNumber);
  // The parcels the stand lies on (per stand group with ByPSK).
  std::vector<TStandItems> OverlayStand(Tgis_Porost* stand);

  // The stand group and parcel part at a point; nil when none.
  Tgis_PorostniSkupina* GroupAt(double x, double y);
  Tgis_ParcelaCast* PartAt(double x, double y);

  static std::pair<std::string, int32_t> CompartmentNumberOfGroup(const Tgis_PorostniSkupina* group);
  std::vector<std::string> FormatUnitText(const TUnitNode& prl) const {
    return FormatUnitLines(prl, LHO, MaxPRLRowChars);
  }
  // The stand group entered in a unit tree: compartment, then with LHO
  // sub-compartment and stand, else the stand (PRLPorost) or the
  // sub-compartment.
  void EnterGroup(TUnitNode& prl, const Tgis_PorostniSkupina* group) const;

  // Adds each linked parcel group of the DETAreas stand groups to
  // ValidSKP once; whether ValidSKP holds any.
  bool FillValidSKP();
  bool IsValidSKP(const Tgis_SkupinaParcel* group);
  // The compartments of the forest model's first unit, by number.
  void BuildCompartmentList();
  std::vector<Tgis_Oddeleni*> Compartments() const;

  // The parcels of a collection (Parcely of an area or a group), by
  // number and sub-number.
  static std::vector<Tgis_Parcela*> SortedParcels(const TEntity* parcels);
  // The parcels of a group: those of its Parcely, then those of its parts,
  // each once; with pupflOnly only parcels marked PUPFL; by number and
  // sub-number.
  static std::vector<Tgis_Parcela*> GroupParcels(Tgis_SkupinaParcel* group, bool pupflOnly);
  // The parcels of the group numbered 0 (the small parcels), each once:
  // those of its Parcely, then those of its parts; with a filter geometry
  // (FilterElementForPARZARne) only where a part's reference point lies
  // in it. Area is the sum of the counted parts' official areas, kind the
  // KATPAR_KOD of the last of them (11 when none).
  struct TSmallParcel {
    Tgis_Parcela* parcel = nullptr;
    double area = 0;
    int32_t kind = 11;
  };
  std::vector<TSmallParcel> SmallParcels(Tgis_SkupinaParcel* zeroGroup) const;

  // The container of this run's lines around parcels without any area
  // (a child "L" per parcel) in the object model; nil when none.
  TEntity* LostLines() const;

  // The models the run reads: the tool's own, else those of the project
  // data.
  Tgis_ForestModel* ActualForestModel() const;
  Tgis_ParcelModel* ActualParcelModel() const;

 protected:
  void Destroying() override;

 private:
  struct Built;
  // The areas the lines meeting the box enclose; "L" holds the lines.
  Built BuildAreas(double minX, double minY, double maxX, double maxY);
  void IndexModels();
  void KeepLostLines(TElement* lines);
  void Pump() { pump_.Pump(); }

  ElementRef<TElement> forestModel_, parcelModel_;
  ElementRef<TEntity> detLines_, detAreas_, parLines_, validSKP_;
  ElementRef<TElement> filterElement_;
  ElementRef<TPolyLineString> merged_;
  ElementRef<TRectEntityQTree> levelQT_, groupQT_, partQT_;
  ElementRef<TEntity> compartments_;
  ElementRef<TAreasFromClearLines> builder_;
  bool lostReplaced_ = false;
  ThrottledPump pump_;
};

void RegisterSoupisParcelModule();

}  // namespace sulka
