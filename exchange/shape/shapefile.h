#pragma once
// Shapefiles read into map layers. Every record becomes a shapefile feature
// filed in the source registers under its record number, so the names it
// does not publish are answered from row n of the .dbf (rows are addressed by
// physical order, counting from 1). The .shp is parsed by our own record
// reader, front to back through a window of the file (a layer never holds the
// file's bytes beside its own); every count and index is checked against the
// bytes present before anything is read.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/elements/owned.h"
#include "exchange/readerdiagnostics.h"
#include "exchange/registers.h"
#include "exchange/sourcereader.h"
#include "geometry/coordinate.h"
#include "geometry/wcs.h"

namespace sulka {

class TAreaCollection;
class TPolyLineCollection;
class TPointCollection;
class TGeometryElementCollection;
class TCondition;
struct DbfTextEncoding;

// Settings of the shapefile exchange that the program's options feed.
struct ShapefileSettings {
  // Hand each feature over as a block-format element (the attributes still
  // come from the .dbf through the shapefile feature).
  bool AsMavel = false;
  // The code page of attribute texts ("1250", "88592", "UTF-8" ...); empty:
  // the .cpg file beside the .dbf decides, and without one code page 1250.
  std::string CodePage;
};
ShapefileSettings& ShapefileOptions();

// The attribute table of one shapefile, opened read-only.
class TShapeDBFTable : public TDatasetElement {
  SULKA_CLASS(TShapeDBFTable, TDatasetElement)
 public:
  TShapeDBFTable() = default;

  // Whatever the case of the name given or stored.
  bool FieldExists(std::string_view name);
  // Text of the field in the current record; empty when missing.
  std::string GetFieldValue(std::string_view name);
  // False when there is no such field or the value does not fit it.
  bool SetFieldValue(std::string_view name, std::string_view value);
  // Opens the table of that file (the one open already when it is the same);
  // false when the file is missing or damaged.
  bool OpenTable(std::string_view fileName);
  bool OpenTableAtRecord(std::string_view fileName, int32_t recNo);
  // Row recNo of the open table becomes the current one, as the feature of
  // that record asked for it.
  bool GotoRecordOf(int32_t recNo);
  // Row RecNo (from 1) becomes the current one; false outside the table.
  bool GotoRecord(int32_t recNo);
  int32_t GetCurrentRecord() const { return current_; }
  // Whether the table open is the one the block register's file has, as
  // found by the last OpenTable made for it (the register and its name
  // unchanged since): every feature of a layer then asks for its row
  // without the table's file name being made and compared again.
  bool IsOpenFor(const TBlockRegister* block) const;
  void OpenedFor(const TBlockRegister* block);

 private:
  int32_t wanted_ = -1;
  int32_t current_ = -1;
  const TBlockRegister* openedFor_ = nullptr;
  std::string openedForName_;
  std::string openedTable_;
};

// The encoding of a shapefile's attribute texts: the option, else the .cpg
// beside dbfName, else code page 1250.
DbfTextEncoding ShapeTextEncoding(std::string_view dbfName);

class TSHPFileElement : public TRegisteredGeometryElement {
  SULKA_CLASS(TSHPFileElement, TRegisteredGeometryElement)
 public:
  TSHPFileElement() = default;
  // A read makes one a record, all freed together when the layer goes:
  // their blocks come from a pool (core/base/blockpool.h).
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size);

  int32_t RecNo = 0;
  int32_t ShapeType = 0;
  int16_t Barva = 0;
  int16_t Znacka = 0;

  virtual std::string GetDBFName() const;
  virtual TDatasetElement* GetDBFTable() const;

  int32_t GetSpaceID() const override { return RecNo; }
  bool HasDBProperty(std::string_view name) const override;
  std::string GetDBProperty(std::string_view name) const override;
  // The attribute table is read-only: nothing reaches the file.
  bool SetDBProperty(std::string_view, std::string_view) override { return false; }
  bool GotoDBRecord() const override;
  // What the registered feature answers, with the register found once for
  // the whole look-up instead of once for every step of it: a layer's
  // attribute read asks this of every feature.
  std::string GetPropertyText(std::string_view name) const override;

 private:
  TShapeDBFTable* Table() const;
  // The table of this feature's file, open; nil when there is none.
  TShapeDBFTable* OpenedTable() const;
  TShapeDBFTable* OpenedTable(TObjectRegister* reg) const;
};

class TSHPAreaElement : public TSHPFileElement {
  SULKA_CLASS(TSHPAreaElement, TSHPFileElement)
 public:
  TSHPAreaElement() = default;
};

class TSHPLineElement : public TSHPFileElement {
  SULKA_CLASS(TSHPLineElement, TSHPFileElement)
 public:
  TSHPLineElement() = default;
};

class TSHPPointElement : public TSHPFileElement {
  SULKA_CLASS(TSHPPointElement, TSHPFileElement)
 public:
  TSHPPointElement() = default;
};

// A part written by the shapefile writer; names it answers empty come from
// the feature it was made from.
class TSHPExportElement : public TSHPFileElement {
  SULKA_CLASS(TSHPExportElement, TSHPFileElement)
 public:
  TSHPExportElement() = default;
  TElement* GetExportProperties() const { return export_.get(); }
  void SetExportProperties(TElement* e) { export_ = e; }
  std::string GetPropertyText(std::string_view name) const override;

 private:
  ElementRef<TElement> export_;
};

class TShapeBlockRegister : public TBlockRegister {
  SULKA_CLASS(TShapeBlockRegister, TBlockRegister)
 public:
  TShapeBlockRegister() = default;
  TObjectRegister* GetObjectRegister(char letter) override;
};

class TShapeObjectRegister : public TObjectRegister {
  SULKA_CLASS(TShapeObjectRegister, TObjectRegister)
 public:
  TShapeObjectRegister() = default;
  // Made on first request and kept; the owners stay the only children.
  TDatasetElement* GetDBF() override;
  TObjectOwner* CreateOwner() override;

 protected:
  void Destroying() override;

 private:
  Owned<TShapeDBFTable> dbf_;
};

class TShapeObjectOwner : public TObjectOwner {
  SULKA_CLASS(TShapeObjectOwner, TObjectOwner)
 public:
  TShapeObjectOwner() = default;
  // One a record number, as the features: from a pool of their own.
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size);
  // The record number of the first feature it holds.
  std::string GetName() const override;
};

// One shapefile's records as the reader found them: the shape type, the
// record number, part starts and points. Counts and indexes are checked.
struct ShapeRecordView {
  int32_t RecNo = 0;
  int32_t ShapeType = 0;
  TRectRec Box;
  std::vector<int32_t> Parts;  // starts, each in 0 .. points, never decreasing
  std::span<const uint8_t> Points;  // 16 bytes a point, X then Y
  size_t PointCount() const { return Points.size() / 16; }
  double X(size_t i) const;
  double Y(size_t i) const;
  // Part p runs from its start to the next start (the last to the end).
  size_t PartEnd(size_t p) const;
};

// Reads one record's content (after the 8-byte header); false with the
// reason when the content does not hold what it announces.
bool ParseShapeContent(std::span<const uint8_t> content, ShapeRecordView& rec, std::string& reason);

// Reads a shapefile into a layer (one reader for one read: set FileName, then
// ReadAreas, ReadLines or ReadPoints). Its DoIt does nothing.
class TShapeFileImport : public TSourceReader {
  SULKA_CLASS(TShapeFileImport, TSourceReader)
 public:
  TShapeFileImport() = default;

  std::string GetFileName() const { return fileName_; }
  // Reads the file's header; a file that cannot be read or has no header
  // leaves the reader without data. The records are read by ReadAreas,
  // ReadLines or ReadPoints.
  void SetFileName(std::string_view name);
  std::string Condition;
  // The header's file length in bytes, 0 without a header.
  int32_t GetFileLength() const;
  // The block register of FileName in the object model's register, made on
  // first use (without an object model in a register the reader owns).
  virtual TBlockRegister* GetRegister();

  // A new layer named FileName, nil without data. Polygons (with Z or M too),
  // polylines and points or multipoints. Nil too, with Error set and the
  // damage told, when the file's .dbf is there but damaged.
  TAreaCollection* ReadAreas();
  TPolyLineCollection* ReadLines();
  TPointCollection* ReadPoints();

  void DoIt() override {}

  // How many times a ring was tried against an outer ring that might hold
  // it, over this reader's life: the work polygons with many rings cost.
  uint64_t HolderTests() const { return holderTests_; }

 protected:
  void Destroying() override;

 private:
  enum class Kind { Areas, Lines, Points };
  bool TableReadable();
  // False when the messages the read lets in freed the reader.
  bool ReadInto(TGeometryElementCollection* layer, Kind kind);
  // Each answers the features of the record (none when the condition refuses).
  // A feature made from a record and the geometry it was given.
  struct Made {
    TSHPFileElement* feature;
    TGeometry* geometry;
  };
  void ReadAreaRecord(const ShapeRecordView& rec, std::vector<Made>& out);
  void ReadLineRecord(const ShapeRecordView& rec, std::vector<Made>& out);
  void ReadPointRecord(const ShapeRecordView& rec, std::vector<Made>& out);
  // Files the feature in the block register (the one given, else the
  // reader's) and hands over what the layer takes; nil when refused.
  TElement* Finish(TSHPFileElement* feature, TBlockRegister* known);
  bool PassesCondition(TElement* e);

  std::string fileName_;
  // The file that name stood for when it was set.
  std::string path_;
  bool hasHeader_ = false;
  int64_t fileLength_ = 0;
  bool waitCursor_ = false;
  // A read is a run: its damaged records are told once at its end.
  ReaderDiagnostics diagnostics_{this};
  int32_t shortParts_ = 0;
  uint64_t holderTests_ = 0;
};

// The layer kind whose reader takes records of the shape type: "ARE" for
// polygons, "LIN" for polylines, "PNT" for points and multipoints (with Z or
// M too); empty for any other type.
std::string ShapeTypeKind(int32_t type);

// The coordinate system that the .prj file beside a layer file names (the
// file's name with the extension .prj); nil when there is no such file or
// it cannot be read.
std::optional<NamedCoordinateSystem> LayerFileSystem(std::string_view path);

void RegisterShapefileClasses();

}  // namespace sulka
