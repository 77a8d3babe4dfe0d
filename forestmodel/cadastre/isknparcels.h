#pragma once
// The exchange file of the Czech cadastral registry (VFK) into the parcel
// model: survey points and boundary-point sequences become the boundary
// lines of parcels, buildings and other map features; every parcel of the
// register is created with its registry attributes; title deeds, owners and
// protection regimes are linked to the parcel parts; the parcel-number
// texts of the map then give each part its area among the closed areas of
// the boundary lines.
//
// The registry tables are kept while the tool lives in containers named as
// the blocks ("IDs" the survey points, "HPs" the parcel boundaries, "PARs"
// the parcels ...), in name order; the reading looks rows up through hash
// indexes of its own, so that a file of hundreds of thousands of rows is not
// searched by collation for every row.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "forestmodel/cadastre/dkmparcels.h"

namespace sulka {

class TSortedEntity;
class TStringListElement;
class Tgis_Majitele;
class VfkBlocks;
struct VfkRecord;

// A boundary-point sequence: one entry per boundary point, named by its
// order number and holding the survey point.
class THPEntity : public TOwnerEntity {
  SULKA_CLASS(THPEntity, TOwnerEntity)
 public:
  THPEntity() = default;
  // The connection parameter of the sequence's rows (16: a three-point arc).
  int32_t Parametr = 0;
  // Puts the entries in the order of their numbers.
  void SortByNumber();
};

class TCreateParcelModelFromISKN : public TCreateParcelModelFromDKM {
  SULKA_CLASS(TCreateParcelModelFromISKN, TCreateParcelModelFromDKM)
 public:
  TCreateParcelModelFromISKN();
  ~TCreateParcelModelFromISKN() override;

  Tgis_Majitele* GetMajitele() const;
  void SetMajitele(Tgis_Majitele* m);
  // The file held no parcel rows.
  bool NoPar = false;
  // Parcel-number texts not linked to a registry parcel.
  int32_t TXNopar = 0;
  // Boundary-point rows naming a survey point the file does not hold.
  int32_t TXNobod = 0;
  // Parcels of the register that got no area in the map (no map text and
  // no boundary lines closing one); the protocol names them.
  int32_t TXNogeom = 0;
  bool NoMaj = false;
  bool TestFile = false, TestFile1 = false;

  void ProcessLine(std::string_view line) override;
  void AfterRead() override;
  void LoadFile() override;
  void AddParcelPart(const std::string& text, int32_t parcis, int32_t parpod, TAreaElement* area) override;
  void CreateParcels() override;

  // One record of the file (the reading hands them over whole, with their
  // continuations joined and their texts in UTF-8).
  void ProcessRecord(const VfkRecord& record);

  // The longest list of columns a block's handler reads.
  static constexpr size_t kReadColumnsMax = 13;

  // The working containers, nil before the first run.
  TEntity* Container(std::string_view name) const;

  // Three points of a circle stepped counterclockwise from the first to the
  // third through the second, chords at most 0.1 m from the arc. Points that
  // define no such arc (in a line within a centimetre, or the middle one not
  // between the ends along the chord) give the straight line through them
  // and false. Model coordinates.
  static bool ArcThroughPoints(const TPointRec& p1, const TPointRec& p2, const TPointRec& p3,
                               std::vector<TPointRec>& out);

 protected:
  void Destroying() override;
  void ReadFile(const std::string& path) override;

 private:
  struct Index;
  void MakeContainers();
  // A record taken over: its fields are moved into the blocks' current row.
  void TakeRecord(VfkRecord& record);
  void Define(const VfkRecord& record);
  // The block's column list takes the values of the row the blocks hold
  // when that row is of its block.
  void FillColumnList();
  const std::array<int, kReadColumnsMax>& ColumnsOf(int block) const;
  void SurveyPoint();
  void BoundarySides();
  // The part's area in the map, the part filed among the parcel areas. A
  // part read again drops the area an earlier read gave it.
  void GiveArea(Tgis_ParcelaCast* part, TAreaElement* area);
  // The part of a parcel read before that a row of the register names
  // again (same part number, not yet taken by this run), remembered for
  // the undo; nil when the parcel has none.
  Tgis_ParcelaCast* PartReadAgain(Tgis_Parcela* parcel, int32_t dil);
  void BoundaryPoint();
  void Parcel();
  void Ownership();
  void TitleDeed();
  void Regime();
  void Owner();
  void CadastralArea();
  void MapText();
  void BuildLines(TEntity* sequences, const char* shortName, TEntity* target, bool kindRule, int32_t group,
                  int32_t colour, int32_t symbol);
  void Link();
  // Counts the parcels left without an area and names them in the protocol.
  void TellParcelsWithoutArea();
  // The boxes of the run's parcels, and of the cadastral areas and parcel
  // groups that list them, cover what they hold now.
  void FitParcelBoxes();

  ElementRef<Tgis_Majitele> majitele_;
  std::unique_ptr<VfkBlocks> blocks_;
  std::unique_ptr<Index> index_;
  std::string source_;
  // Three-point arcs of the run read as straight lines.
  int32_t straightArcs_ = 0;
  // Parts of earlier reads this run reads again, those of them that have
  // got their area anew, and the parts the run made.
  std::unordered_set<const TElement*> partsAgain_, partsNewArea_, partsMade_;
};

// The note of a read whose arcs given by three points have no circle through
// the points in their order (count of them, at least 1): the words agree
// with the count.
std::string StraightArcsNote(const std::string& source, int32_t count);

void RegisterCadastreIsknModule();

}  // namespace sulka
