#pragma once
// Writes one layer as a shapefile: the main file (.shp), its index (.shx)
// and on request the attribute table (.dbf), whose rows a transfer model
// fills from the features. One file holds one shape type, taken from the
// layer's first feature.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/tools/tool.h"

namespace sulka {

class TStringListElement;
class TGeometryElementCollection;
class TShapeDBFTable;

class TExportSHPFile : public TTool {
  SULKA_CLASS(TExportSHPFile, TTool)
 public:
  TExportSHPFile() = default;

  std::string FileName;
  std::string Comment;
  bool ExportDBF = false;
  std::string CRTFileName;

  TEntity* GetLayer() const { return layer_.get(); }
  void SetLayer(TEntity* layer) { layer_ = layer; }
  // Items named after a source ("RecNo", "G_" + a property of the written
  // part, or a property of the feature) valued with a table field name.
  TStringListElement* GetTransferModel();
  // "name,type,length[,decimals]": one more field of a table made without a
  // template.
  void SetNextFieldDef(std::string_view text);

  void DoIt() override;

  // The prepared parts, one export element each, in record order.
  TGeometryElementCollection* GetExportLayer();
  // 1 point, 3 line, 5 polygon; 0 before a run.
  int32_t GetShapeType() const { return shapeType_; }
  // Parts written and parts passed over (another kind than the file holds,
  // or no vertices) in the last run.
  int32_t GetWrittenCount() const { return written_; }
  int32_t GetSkippedCount() const { return skipped_; }

 private:
  void Prepare();
  void Write();
  // The table made under tempName, messages naming dbfName; nullptr (the
  // reason reported) when it cannot be made or opened.
  TShapeDBFTable* OpenTable(const std::string& tempName, const std::string& dbfName);
  TEntity* FieldDefs();

  ElementRef<TEntity> layer_;
  int32_t shapeType_ = 0;
  int32_t written_ = 0;
  int32_t skipped_ = 0;
};

void RegisterShapeWriterClasses();

}  // namespace sulka
