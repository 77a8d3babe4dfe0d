#pragma once
// The cadastral parcel model from the layers of a cadastral map: boundary
// lines go to a line container (optionally as block-format lines), every
// area becomes the geometry of a cadastral area, a parcel group or a new
// parcel part, found or created under the numbers its attributes carry.
// Owners named in the areas are found or created in an owner list.

#include <cstdint>
#include <string>
#include <string_view>

#include "forestmodel/builders/modelfromlayer.h"

namespace sulka {

class Tgis_ParcelModel;

// A parcel number written as one text: number, "/" and sub-number.
struct ParcelNumberText {
  int32_t parcis = 0;
  int32_t parpod = 0;
  // False when a piece that is there does not read as a number (it then
  // counts as 0): the text is worth telling the user about.
  bool readable = true;
};
// "245/12" is 245 and 12, "245" is 245 and 0, "/7" is 0 and 7, "12/3a" is
// 12 and 3. A number led by anything but a digit is a building parcel's:
// "*12" is -12, while "st. 12" reads as 0.
ParcelNumberText ParseParcelNumberText(std::string_view text);

// What the kind of parcel record says of a parcel.
struct ParcelKindMarks {
  bool pk = false;        // a parcel of the old land register
  bool gp = false;        // made by a geometric plan
  bool negative = false;  // a building parcel: its number turns negative
};
// Kind codes: 1, 4 and 6 are building parcels; above 2 the land register,
// above 5 a geometric plan.
ParcelKindMarks ParcelKindFromCode(int32_t code);
// A kind written as text: the upper-cased text equal to gpText marks both,
// equal to pkText marks the land register. An empty mark text marks nothing.
ParcelKindMarks ParcelKindFromText(std::string_view text, std::string_view pkText, std::string_view gpText);

class TCreateParcelModel : public TCreateModelFromLayer {
  SULKA_CLASS(TCreateParcelModel, TCreateModelFromLayer)
 public:
  TCreateParcelModel() = default;

  // The parcel model is the tool's output.
  Tgis_ParcelModel* GetParcelModel() const;
  void SetParcelModel(Tgis_ParcelModel* model);
  void SetOutput(TElement* e) override;
  // Any element is taken; one that is no owner list is dropped when a run
  // starts, and the run tells so.
  TElement* GetMajitele() const;
  void SetMajitele(TElement* owners);

  int32_t KatastrGroup = 0;
  int32_t SkupinaParcelGroup = 0;
  int32_t ParcelaGroup = 0;
  int32_t KatastrID = 0;
  std::string KatastrPropertyName;
  std::string KatastrPropertyName1;
  std::string SkupinaParcelPropertyName;
  bool SKPByComment = false;
  std::string ParcisPropertyName;
  std::string ParpodPropertyName;
  bool ParcisPodInOne = false;
  std::string KATUZE_KOD_PUVPropertyName;
  std::string PARSKUKNPropertyName;
  std::string PKText;
  std::string GPText;
  std::string VlastnikPropertyName;
  bool ChangeLinesToMavel = false;
  bool FindLinesInAreas = false;
  int32_t StavebniParcelaValue = 0;
  // Kept for the scripts that set them; the build does not read them.
  std::string KatastrNazevPropertyName;
  int32_t LineGroup = 0;
  int32_t LineColor = 0;
  int32_t LineSymbol = 0;

  bool GetPARSKUKNasText() const { return parskuknAsText_; }
  // Switching it on gives empty mark texts their usual "PK" and "GP".
  void SetPARSKUKNasText(bool v);

  void TransferToModel() override;

 private:
  friend class ParcelModelRun;
  bool parskuknAsText_ = false;
  ElementRef<Tgis_ParcelModel> model_;
  ElementRef<TElement> majitele_;
};

void RegisterParcelBuilderModule();

}  // namespace sulka
