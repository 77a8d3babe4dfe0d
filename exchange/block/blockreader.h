#pragma once
// Reading a block folder into layers: points, lines, the point symbols of
// lines, areas (rings of shared boundary lines, islands as holes of their
// father) and texts. Each read fills one layer; the features go into the
// block's register so that every source object is built once, however
// many layers or islands ask for it.
//
// Damaged files (a partial last record, references outside a file, walks
// that do not close) are reported to the protocol with the file and the
// record; the object is skipped and reading goes on.

#include <array>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/tools/tool.h"
#include "exchange/block/blockfiles.h"
#include "exchange/readerdiagnostics.h"
#include "exchange/sourcereader.h"

namespace sulka {

class TWCS;
class TCondition;
class TRectangle;
class TGeometryElement;
class TPointCollection;
class TPolyLineCollection;
class TAreaCollection;
class TTextCollection;
class TGeometryElementCollection;
class TBlockRegister;
class TRegister;
class TMavelLineElement;
class TMavelAreaElement;
class TPolyLineAreaElement;

// The whole of one block file with its records.
class BlockFileData {
 public:
  // A missing file has no records; a partial last record is reported by
  // the caller (Truncated) and left out. A file that is there but cannot be
  // read (a folder of that name, no right to read it) is Unreadable: the
  // reader of that file fails, where a missing one only finds nothing.
  void Load(const std::string& path, int recordSize);
  int Count() const { return count_; }
  bool Truncated() const { return truncated_; }
  bool Present() const { return present_; }
  bool Unreadable() const { return unreadable_; }
  const std::string& Path() const { return path_; }
  std::span<const uint8_t> Record(int index) const;

 private:
  std::string path_;
  std::string bytes_;
  int recordSize_ = 1;
  int count_ = 0;
  bool truncated_ = false;
  bool present_ = false;
  bool unreadable_ = false;
};

// Which kinds a layer admits: a list of numbers per type letter, tested on
// one property of the feature; Exclude turns the test round.
struct KindFilter {
  bool Exclude = false;
  std::string PropName = "DRUH";
  std::array<std::optional<std::vector<int32_t>>, 4> Lists;  // B, L, P, T
  bool Passes(char letter, const TElement* feature) const;
  // From a parameter item named "!PROP" (admit) or "-PROP" (exclude) with
  // the numbers in its value; nullopt when the name or value gives none.
  static std::optional<KindFilter> FromItem(std::string_view layerType, std::string_view name,
                                            std::string_view value);
};

class TMaveLBlokReader : public TSourceReader {
  SULKA_CLASS(TMaveLBlokReader, TSourceReader)
 public:
  TMaveLBlokReader() = default;
  explicit TMaveLBlokReader(RawInit r) : TSourceReader(r) {}

  // Takes the coordinate system, code page and rectangle from INFO.TXT.
  void SetBlockName(const std::string& dir);
  std::string GetBlockName() const { return blockName_; }
  double MinSize = 0;
  std::string GetCondition() const { return condition_; }
  void SetCondition(const std::string& text);
  bool ReadAreaAsBoundary = false;
  int16_t GetBarva() const { return barva_.value_or(0); }
  void SetBarva(int16_t v) { barva_ = v; }
  int16_t GetZnacka() const { return znacka_.value_or(0); }
  void SetZnacka(int16_t v) { znacka_ = v; }
  TCodePage GetCodePage() const { return info_.CodePage; }
  const BlockInfo& Info() const { return info_; }

  // Raised for every new feature the reader makes (texts excepted).
  std::function<void(TElement*)> OnNewObject;
  // Items "@Name=value" set the published property Name; others are left.
  void SetAtProperties(const std::vector<std::string>& items);

  void SetKindFilter(std::optional<KindFilter> f) { filter_ = std::move(f); }
  // In model coordinates; nullopt: no cut rectangle.
  void SetCutRect(std::optional<std::array<double, 4>> r) { cut_ = r; }

  TPointCollection* ReadPoints();
  TPolyLineCollection* ReadLines();
  TPointCollection* ReadLineSymbols();
  TAreaCollection* ReadAreas();
  TTextCollection* ReadTexts();

  // The block register the features go into.
  TBlockRegister* GetRegister();
  // What went to the protocol in this reader's life (the first 1000 lines).
  const std::vector<std::string>& Reports() const { return diagnostics_.Kept(); }
  // The coordinate system of the block (made on first use).
  TWCS* GetWCS();
  // Steps taken from line to line around area boundaries in this reader's
  // life: the work a block's areas cost, for tests to weigh.
  uint64_t WalkSteps() const { return walkSteps_; }

 protected:
  void Destroying() override;

 private:
  struct AreaWalkStep {
    int32_t Line;
    bool Left;
  };
  void Report(const std::string& text);
  // Both answer false when the messages they let in freed the reader; a
  // step, also when they freed the register the read files its features in
  // (`files`: the line symbols file none).
  bool BeginRecords(const std::string& file, int count, bool files = true);
  bool Step(int index);
  bool RegisterFreed() const;
  // The layer read, or nil (freed with what it holds) when the reader or
  // its register was freed meanwhile.
  template <class C>
  C* EndRecords(C* layer);
  void NewObject(TElement* e) {
    if (OnNewObject) OnNewObject(e);
  }
  int progressStep_ = 50;
  bool PassesCondition(TElement* e);
  bool PassesFilter(char letter, TElement* e) const { return !filter_ || filter_->Passes(letter, e); }
  bool InCutRect(const FileBox& box);
  bool ObjectInCutRect(TGeometryElement* e) const;
  void ToModel(const FilePair& p, double& x, double& y);
  void NameCollection(TGeometryElementCollection* c, const std::string& type);
  void ApplyOverrides(TElement* e) const;
  // False when TN.LIN or TN.CRD is there but cannot be read.
  bool LoadLinesAndCoords();
  TMavelLineElement* ReadLineAt(int index, bool applyFilters);
  // Line Index when its record is live.
  std::optional<LinRecord> LiveLine(int index) const;
  bool FindFirstLine(const AreRecord& area, int32_t& line, bool& left, bool searchOuter);
  // The (line, side) pairs that have the area on that side, in line order.
  const std::vector<AreaWalkStep>& SidesOfArea(int32_t area);
  bool Walk(const AreRecord& area, int32_t firstLine, bool firstLeft, std::vector<AreaWalkStep>& steps,
            std::string& failure);
  double RingSignedArea(const std::vector<AreaWalkStep>& steps);
  TMavelAreaElement* BuildAreaFromLines(const AreRecord& area);
  TMavelAreaElement* BuildBoundary(const AreRecord& area);
  TPolyLineAreaElement* BuildHole(const AreRecord& island);
  enum class AreaResult { Ok, Filtered, Failed };
  TMavelAreaElement* ReadAreaByIndex(TAreaCollection* c, int index, AreaResult& result);
  TMavelAreaElement* ReadOneArea(TAreaCollection* c, int index, AreaResult& result);
  std::vector<int> UnreadFathers(int index);

  std::string blockName_;
  std::string condition_;
  std::optional<int16_t> barva_;
  std::optional<int16_t> znacka_;
  BlockInfo info_;
  std::optional<KindFilter> filter_;
  std::optional<std::array<double, 4>> cut_;
  ElementRef<TWCS> wcs_;
  ElementRef<TBlockRegister> filing_;
  bool files_ = true;
  std::unique_ptr<BlockFileData> lin_, crd_, are_;
  // Built on the first search for an area's lines, with the line file.
  std::unordered_map<int32_t, std::vector<AreaWalkStep>> sidesOfArea_;
  bool sidesIndexed_ = false;
  // Vertex ranges of the lines built, first -> (last, line): ranges may
  // touch at an end vertex, never share more.
  std::map<int32_t, std::pair<int32_t, int32_t>> claimedVertices_;
  uint64_t walkSteps_ = 0;
  std::set<int> areasInProgress_;
  // The fathers read ahead of an area, with what their read gave.
  std::unordered_map<int, std::pair<TMavelAreaElement*, AreaResult>> fathersRead_;
  // The areas already in the layer being read (fathers come in early).
  std::unordered_set<const TElement*> inLayer_;
  // Each Read... is a run: its damaged records are told once at its end.
  ReaderDiagnostics diagnostics_{this};
};

// The block's rectangle in model coordinates (minX, minY, maxX, maxY),
// converted through its coordinate system; nullopt when INFO.TXT gives none.
std::optional<std::array<double, 4>> BlockModelRect(const std::string& dir);
bool BlockIntersectsRect(const std::string& dir, double minX, double minY, double maxX, double maxY);
BlockInfo ReadBlockInfo(const std::string& dir);

// Which blocks, rasters and symbol libraries a project imports.
class TImportSource : public TOwnerEntity {
  SULKA_CLASS(TImportSource, TOwnerEntity)
 public:
  TImportSource() = default;
  virtual void AddSource(std::string_view text);
};

class TImportSourceNode : public TOwnerElement {
  SULKA_CLASS(TImportSourceNode, TOwnerElement)
 public:
  TImportSourceNode() = default;
  std::string GetPath() const { return path_; }
  void SetPath(const std::string& p) { path_ = p.substr(0, 255); }

 private:
  std::string path_;
};

class TMaveLImportBlocks : public TImportSource {
  SULKA_CLASS(TMaveLImportBlocks, TImportSource)
 public:
  TMaveLImportBlocks() = default;
};
class TMaveLImportRasters : public TImportSource {
  SULKA_CLASS(TMaveLImportRasters, TImportSource)
 public:
  TMaveLImportRasters() = default;
};
class TMaveLImportLibraries : public TImportSource {
  SULKA_CLASS(TMaveLImportLibraries, TImportSource)
 public:
  TMaveLImportLibraries() = default;
};

class TMaveLImportSource : public TImportSource {
  SULKA_CLASS(TMaveLImportSource, TImportSource)
 public:
  TMaveLImportSource() = default;
  std::string GetEmpty() const { return {}; }
  void SetNewBlock(const std::string& p) { Child<TMaveLImportBlocks>()->AddSource(p); }
  void SetNewRaster(const std::string& p) { Child<TMaveLImportRasters>()->AddSource(p); }
  void SetNewLibrary(const std::string& p) { Child<TMaveLImportLibraries>()->AddSource(p); }

 private:
  template <class T> T* Child() {
    if (auto* c = FindElementByClass<T>()) return c;
    auto* c = new T();
    SetNextElement(c);
    return c;
  }
};

void RegisterImportSourceClasses();

}  // namespace sulka
