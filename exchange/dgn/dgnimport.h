#pragma once
// The reader of MicroStation version 7 design files (DGN). Every graphic
// element becomes a feature of the block format or, for the cadastral
// imports, a temporary text, filed under its DGN level in one of 64 level
// containers named "Level 0" to "Level 63"; the levels left empty are
// removed at the end of a read.
//
// The file is trusted in nothing: every field read is checked against the
// element's length and the file's size. An element that runs past them, a
// coordinate far outside any map, an arc that cannot be stepped: the element
// is left out and counted, and the run ends with one report listing them
// ("Chyba importu: ARC_ELM   123456" with the element's offset). A file that
// ends inside an element was cut: told with the element's offset, the whole
// elements before kept, and Error 1 (one that ends at an element's end
// without the end mark is whole). A file that cannot be read at all
// (missing, version 8, no units) throws with a Czech text naming the file.
//
// Coordinates are master units (the model's metres) less the global origin
// of the file's header, as other readers and writers of the format take it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "core/tools/tool.h"
#include "exchange/readerdiagnostics.h"
#include "geometry/coordinate.h"

namespace sulka {

class TRectEntity;
class TtmpText;
class TPolyLineElement;
namespace dgn {
class ElementBytes;
struct ElementHeader;
}  // namespace dgn

class TDGNImport : public TTool {
  SULKA_CLASS(TDGNImport, TTool)
 public:
  TDGNImport() = default;

  std::string FileName;
  bool AsTMPText = false;
  // When not 0, the colour of every temporary text.
  int32_t TMPTextColor = 0;

  // The output: made on first use when there is no Output (a container
  // named after the file with the 64 level containers); a given Output must
  // hold 64 containers.
  TRectEntity* GetLevels();
  TElement* GetTextStyles() const { return textStyles_.get(); }
  void SetTextStyles(TElement* e) { textStyles_ = e; }

  // The coordinate-system object: the world's S-JTSK system, set when a run
  // starts; the reader does not use it.
  virtual TElement* GetWCS() const { return wcs_.get(); }
  // Reads the whole file into memory; throws with a Czech text when it
  // cannot be read.
  virtual void OpenDesignFile();
  static TDGNImport* Create(const std::string& fileName, TElement* wcs);

  void DoIt() override;

  // The time a read goes by: it lets messages in when 100 ms have passed
  // since they last ran. Tests give a clock of their own.
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  void SetClock(Clock clock) { clock_ = std::move(clock); }

  // Damaged elements of the reader's life (tests and callers).
  const ReaderDiagnostics& Diagnostics() const { return diagnostics_; }
  // Counts of the last run.
  int32_t ElementsRead() const { return elementsRead_; }
  int32_t ElementsFailed() const { return elementsFailed_; }
  int32_t ElementsBeforeHeader() const { return beforeHeader_; }
  bool Is3D() const { return is3D_; }
  int32_t UnitsPerMaster() const { return upm_; }
  const T3DCoordinate* GlobalOrigin() const { return origin_.get(); }

 protected:
  void Destroying() override;

 private:
  struct Point {
    double X = 0, Y = 0, Z = 0;
  };
  void Read();
  void ReadElement(const dgn::ElementHeader& h, const dgn::ElementBytes& e);
  void ReadTcb(const dgn::ElementBytes& e);
  Point ReadPoint(const dgn::ElementBytes& e, size_t offset) const;
  // A point in master units less the origin; a value outside the map
  // throws, so that the element is left out.
  Point Convert(double x, double y, double z) const;
  TRectEntity* Level(int level);
  TElement* NewLine(const dgn::ElementBytes& e, TPolyLineElement*& g, int presnost);
  void ReadLine(const dgn::ElementBytes& e, int level);
  void ReadLineString(const dgn::ElementBytes& e, int level);
  void ReadCell(const dgn::ElementBytes& e, int level);
  void ReadArc(const dgn::ElementBytes& e, int level);
  void ReadText(const dgn::ElementHeader& h, const dgn::ElementBytes& e, int level);
  void ReadTextNode(const dgn::ElementBytes& e, int level);
  // The text node read last takes no more lines; its name becomes its text.
  void EndTextNode();
  TtmpText* NewTmpText(const dgn::ElementBytes& e, int font, const Point& origin, double rotation,
                       int32_t heightMultiplier);
  void ApplyStyle(TtmpText* t, int font) const;
  void RemoveEmptyLevels();

  Clock clock_ = [] { return std::chrono::steady_clock::now(); };
  ElementRef<TElement> textStyles_;
  ElementRef<TElement> wcs_;
  ElementRef<T3DCoordinate> origin_;
  // The text node whose lines are being read, and how many are still due
  // (-1: as many as follow).
  ElementRef<TtmpText> lastTmpText_;
  int nodeTextsLeft_ = 0;
  std::string data_;
  std::vector<TRectEntity*> levels_;
  ReaderDiagnostics diagnostics_{this};
  bool is3D_ = false;
  bool tcbRead_ = false;
  int32_t upm_ = 0;
  int32_t elementsRead_ = 0;
  int32_t elementsFailed_ = 0;
  int32_t beforeHeader_ = 0;
};

void RegisterDgnModule();

}  // namespace sulka
