#pragma once
// The map of a forest management unit into one block: its boundary lines,
// its stand-group areas, its points and its texts, one tool per layer kind.
// The line and area tools may first copy the lines, join the lines that
// meet two at a node, thin out their vertices and rebuild the areas from
// the lines, so that the block gets a clean node-and-line structure with
// shared boundaries; each rebuilt area takes its attributes from the unit's
// area under it. The writing is the line, area and point exporters' work.

#include <cstdint>
#include <string>

#include "core/base/codepage.h"
#include "core/tools/tool.h"
#include "geometry/features.h"
#include "geometry/spatial/qtree.h"

namespace sulka {

class TMavelLineElement;
struct ElementClass;

// What the four tools share. An empty BlockName or "0" means no export.
class TExportLHCBasic : public TTool {
  SULKA_CLASS(TExportLHCBasic, TTool)
 public:
  TExportLHCBasic() = default;

  std::string BlockName;
  // Set through ExpandPath: a relative name lies below the program's
  // folder, an empty one is that folder.
  std::string GetControlDIR() const { return controlDir_; }
  void SetControlDIR(const std::string& dir);
  std::string Comment;
  bool DBFromSource = false;
  bool AllInOriginal = false;
  bool FreeRegisterIfPossible = false;

  // Whether BlockName names a block to write.
  bool WantsBlock() const;
  // Frees the source register of the object model when asked to.
  void FreeRegisterIfAllowed();

 protected:
  // Marks the project changed: the run changed features the project holds.
  void ProjectChanged();

 private:
  std::string controlDir_;
};

class TExportLHCLines : public TExportLHCBasic {
  SULKA_CLASS(TExportLHCLines, TExportLHCBasic)
 public:
  TExportLHCLines() = default;

  TEntity* GetLinesEntity() const { return linesEntity_.get(); }
  void SetLinesEntity(TEntity* e) { linesEntity_ = e; }
  bool CreateMavelogy = false;
  bool CreateLinesCopy = false;
  bool ChangeLinesCopy = false;
  int32_t LineCopyGroup = 0;
  int32_t LineCopyColor = 0;
  int32_t LineCopySymbol = 0;
  bool JoinLines = false;
  bool Join_IgnorePresnost = false;
  bool Join_SameDirection = false;
  bool GeneralizeLines = false;
  double GenerTolerance = 0;

  void DoIt() override;
  // The nodes of the line ends, kept (with their tree, a child of the tool)
  // for the links the export reads.
  virtual void BuildLineNetwork();

  // "Lines copy": copies of the block lines with geometry, a child of the
  // tool, which become LinesEntity.
  void CopyLines();
  // Joins the two lines meeting at each node of exactly two branches.
  void JoinLinesAtNodes();
  // Thins out the vertices of every line of three or more.
  void GeneraliseLines();
  // The tolerance the generalisation uses: GenerTolerance, or 0.001 when
  // that is not above 0.
  double Tolerance() const;
  // The node tree BuildLineNetwork made, nil before.
  TSpaceLineBegEndCell* GetLineNetwork() const { return network_.get(); }

 protected:
  // Copy, join and generalise as set (not with AllInOriginal).
  void PrepareLines();
  // The block line of LinesEntity holding the geometry line, nil when none.
  TMavelLineElement* BlockLineOf(TElement* line) const;

 private:
  ElementRef<TEntity> linesEntity_;
  ElementRef<TSpaceLineBegEndCell> network_;
};

class TExportLHCLinesAndAreas : public TExportLHCLines {
  SULKA_CLASS(TExportLHCLinesAndAreas, TExportLHCLines)
 public:
  TExportLHCLinesAndAreas() = default;

  // Held as a child of the tool: a new one frees the old one unless another
  // container keeps it.
  TEntity* GetAreasEntity() const { return areasEntity_.get(); }
  void SetAreasEntity(TEntity* e);
  bool FindLinesInAreas = false;
  int32_t MaxLineLevel = 0;
  int32_t LineGroup = 0;
  int32_t LineColor = 0;
  int32_t LineSymbol = 0;
  int32_t AreaGroup = 0;
  bool ChangeAreaColorAndSymbol = false;
  int32_t AreaColor = 0;
  int32_t AreaSymbol = 0;
  std::string AreaColorPropertyName;
  std::string AreaSymbolPropertyName;
  int32_t HolesGroup = 0;
  int32_t HolesColor = 0;
  int32_t HolesSymbol = 0;
  bool AreaInHa = false;
  int32_t RoundArea = 0;
  // A class of the catalogue, kept by name (empty for an unknown class).
  std::string GetAreaElementClassName() const;
  void SetAreaElementClassName(const std::string& name);

  void DoIt() override;
  // The boundary lines of AreasEntity as new block lines: LinesEntity.
  void ExtractLinesFromAreas();
  // The areas between the lines of LinesEntity.
  void BuildAreasFromLines();
  // A block area for each rebuilt area, with kind, colour, symbol and
  // attributes from the unit's area under its label point.
  void PrepareAreasForExport();

  TEntity* GetRebuiltAreas() const { return rebuilt_.get(); }
  TAreaCollection* GetPreparedAreas() const { return prepared_.get(); }

 protected:
  void Destroying() override;

 private:
  void ReleaseAreasEntity();
  ElementRef<TEntity> areasEntity_;
  ElementRef<TEntity> rebuilt_;
  ElementRef<TAreaCollection> prepared_;
  ElementRef<TTool> areaBuilder_;
  const ElementClass* areaElementClass_ = nullptr;
};

class TExportLHCPoints : public TExportLHCBasic {
  SULKA_CLASS(TExportLHCPoints, TExportLHCBasic)
 public:
  TExportLHCPoints() = default;
  TEntity* GetPointsEntity() const { return pointsEntity_.get(); }
  void SetPointsEntity(TEntity* e) { pointsEntity_ = e; }
  void DoIt() override;

 private:
  ElementRef<TEntity> pointsEntity_;
};

// The texts of its Input, numbered by their place among all children, and
// the block's INFO.TXT.
class TExportLHCTexts : public TExportLHCBasic {
  SULKA_CLASS(TExportLHCTexts, TExportLHCBasic)
 public:
  TExportLHCTexts() = default;
  // The code page written into INFO.TXT; empty: the program's. A value
  // with a line break is refused (it would add keys to the file).
  std::string GetCodePageStr() const { return codePageStr_; }
  void SetCodePageStr(const std::string& text);
  void DoIt() override;

 private:
  std::string codePageStr_;
};

// The value written under "CODEPAGE" for a code page: "852" Latin 2,
// "1250" Windows, "867" Kamenický (which the readers take for Kamenický;
// "HOGOFOGO" would read back as IBM) and "HOGOFOGO" for IBM.
std::string InfoCodePageText(TCodePage page);
// Rewrites the block's INFO.TXT whole with "SOURADNYSYSTEM=JTSK" and
// "CODEPAGE=" + codePage, keeping its other keys. Raises Exception when the
// file cannot be written.
void WriteBlockInfoKeys(const std::string& blockDir, const std::string& codePage);

}  // namespace sulka
