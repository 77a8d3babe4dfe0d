#pragma once
// Features of the block format and the block registers: every object
// register of a block owns the attribute table through which its features
// read (and write through) their source rows, found by number through the
// table's index.

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/block/blockfiles.h"
#include "exchange/readerdiagnostics.h"
#include "exchange/registers.h"

namespace sulka {

class TCoordinate;
class TMavelDBFTable;
class TDynamicProperties;

// One pair of a transfer script: a source (a field, or "*" and a property
// of the exported element) and the target field, both upper case.
class TSourTarNames : public TElement {
  SULKA_CLASS(TSourTarNames, TElement)
 public:
  TSourTarNames() = default;
  std::string Source;
  std::string Target;
};

// A transfer script (.TDS): one pair a line, the source up to the first
// blank, the target the rest of the line; lines without both are left out.
class TMovedItemContainer : public TEntity {
  SULKA_CLASS(TMovedItemContainer, TEntity)
 public:
  TMovedItemContainer() = default;
  std::string GetFileName() const { return fileName_; }
  // Loads the file; the pairs read before are dropped.
  void SetFileName(const std::string& name);
  // Empty outside the list.
  std::string SourceName(int i) const;
  std::string TargetName(int i) const;

 private:
  std::string fileName_;
};

// A block's attribute table of one type and kind ("P0110.DBF"), rows found
// by CISLO through the companion index ".IND". An index beside the table
// (another program's) is read; a missing or stale one is built in memory
// from the table and never written, since reading a block leaves its folder
// as it was. It holds numbers up to kMaxIndexedNumber, so outside data
// cannot make it grow beyond 2 MB.
class TMavelDBFTable : public TDatasetElement {
  SULKA_CLASS(TMavelDBFTable, TDatasetElement)
 public:
  TMavelDBFTable() = default;

  std::string GetCreateFileName() const { return createFileName_; }
  void SetCreateFileName(const std::string& name) { createFileName_ = name; }
  std::string GetShortTableName() const;
  // Locates the row of that number.
  void SetCislo(int32_t number) { Locate(number); }
  int32_t GetCislo() const { return cislo_; }
  bool GetIndexRebuilt() const { return indexRebuilt_; }
  // The bytes of the index in use (4 per number up to the highest).
  size_t IndexSize() const { return index_.size(); }

  int32_t GetCisloValue();
  // A name "TABLE.FIELD" must name this table; the field part is answered.
  bool SplitFieldName(std::string_view name, std::string& field) const;
  bool HasField(std::string_view name);
  std::string GetFieldText(std::string_view name);
  // False when the value does not fit the field (row unchanged).
  bool SetFieldText(std::string_view name, std::string_view value);
  bool OpenTable(std::string_view name);
  bool OpenAndLocate(std::string_view name, int32_t number);
  bool Locate(int32_t number);
  bool BuildIndex();
  bool OpenIndex();
  // Builds a new table from the template (CreateFileName).
  bool CreateTable(std::string_view name);
  // Loads the transfer script of that file (kept when it is the one loaded).
  void SetTransferScript(const std::string& fileName);
  TMovedItemContainer* GetTransferScript() const { return script_.get(); }
  // Field values of the source's current row into this table's current row:
  // by the transfer script's field pairs, or without a script every field
  // of the same name except CISLO. Values that do not fit are left out,
  // each named in leftOut ("FIELD = value") when given.
  void CopyFieldsFrom(TMavelDBFTable* source, std::vector<std::string>* leftOut = nullptr);
  // The script's "*" pairs: the element's property into the target field.
  void CopyElementProperties(TElement* element, std::vector<std::string>* leftOut = nullptr);
  // Every attribute of the bag whose name is a field of the table.
  void CopyDynamicProperties(TDynamicProperties* properties, std::vector<std::string>* leftOut = nullptr);
  // SetFieldText of a field the table has; a value it cannot hold is named
  // in leftOut. False for either.
  bool PutFieldText(std::string_view name, std::string_view value, std::vector<std::string>* leftOut);
  // Writes one field of the row of Number through to the table file: the
  // table is rewritten whole and replaces the old file only when complete.
  bool WriteThrough(int32_t number, std::string_view field, std::string_view value);

  // Where reports go (the protocol of the main tool); tests read them.
  const std::vector<std::string>& Reports() const { return diagnostics_.Kept(); }

 private:
  void Report(const std::string& text);
  void CloseIndex();
  bool indexRebuilt_ = false;
  bool reportsOff_ = false;
  int32_t cislo_ = 0;
  bool indexOpen_ = false;
  std::string index_;
  int32_t currentRecord_ = 0;
  std::string createFileName_;
  // Building the index is a run; a record looked up in vain goes to the
  // protocol only (one per element drawn would be a box per redraw).
  static constexpr size_t kMaxReports = 200;
  ReaderDiagnostics diagnostics_{this, kMaxReports};
  std::set<std::string> missingReported_;
  ElementRef<TMovedItemContainer> script_;

 protected:
  void Destroying() override;
};

class TMaveLElement : public TRegisteredGeometryElement {
  SULKA_CLASS(TMaveLElement, TRegisteredGeometryElement)
 public:
  TMaveLElement() = default;

  int32_t Cislo = 0;
  int16_t Druh = 0;
  int16_t Barva = 0;
  int16_t Znacka = 0;
  bool Vyber = false;
  uint8_t Presnost = 0;
  int16_t Symbol = 0;
  bool IsDoneMark = false;

  char GetPhysicalObjectType() const;
  virtual char GetObjectType() const { return GetPhysicalObjectType(); }
  virtual std::string GetDBFName() const;
  virtual TDatasetElement* GetDBFTable() const;
  virtual TMaveLElement* GetSourceMavelElement() const { return const_cast<TMaveLElement*>(this); }

  int32_t GetSpaceID() const override { return Cislo; }
  int32_t GetGroup() const override { return Druh; }
  void SetGroup(int32_t g) override { Druh = static_cast<int16_t>(g); }
  bool HasDBProperty(std::string_view name) const override;
  std::string GetDBProperty(std::string_view name) const override;
  bool SetDBProperty(std::string_view name, std::string_view value) override;
  bool GotoDBRecord() const override;
  void SetPropertyText(std::string_view name, std::string_view text) override;

 private:
  TMavelDBFTable* Table() const;
};

class TMavelPointElement : public TMaveLElement {
  SULKA_CLASS(TMavelPointElement, TMaveLElement)
 public:
  TMavelPointElement() = default;
  char GetObjectType() const override { return 'B'; }
};

class TMavelExportPointElement : public TMavelPointElement {
  SULKA_CLASS(TMavelExportPointElement, TMavelPointElement)
 public:
  TMavelExportPointElement() = default;
  TElement* GetExportProperties() const { return export_.get(); }
  void SetExportProperties(TElement* e) { export_ = e; }
  TMaveLElement* GetSourceMavelElement() const override;
  std::string GetPropertyText(std::string_view name) const override;

 private:
  ElementRef<TElement> export_;
};

class TMavelLineElement : public TMaveLElement {
  SULKA_CLASS(TMavelLineElement, TMaveLElement)
 public:
  TMavelLineElement() = default;
  char GetObjectType() const override { return 'L'; }
  int32_t LeftArea = 0;
  int32_t RightArea = 0;
  double GetDelka() const;
  // The node links of the line record, carried unchanged.
  std::array<uint32_t, 5> Links{0xFFFFFFFFu, 0xFFFFFF00u, 0xFFFF00FFu, 0xFF00FFFFu, 0x00FFFFFFu};
};

class TMavelAreaElement : public TMaveLElement {
  SULKA_CLASS(TMavelAreaElement, TMaveLElement)
 public:
  TMavelAreaElement() = default;
  char GetObjectType() const override { return 'P'; }
  int32_t LineNo = 0;
  int32_t PaterNo = 0;
  bool HasChildren = false;
  double GetHektars() const;
  double GetFixedArea() const;
  void SetFixedArea(double v);
  uint8_t GetFixedAreaIndex() const;
  void SetFixedAreaIndex(uint8_t v);
};

class TMavelExportAreaElement : public TMavelAreaElement {
  SULKA_CLASS(TMavelExportAreaElement, TMavelAreaElement)
 public:
  TMavelExportAreaElement() = default;
  TElement* GetExportProperties() const { return export_.get(); }
  void SetExportProperties(TElement* e) { export_ = e; }
  TMaveLElement* GetSourceMavelElement() const override;
  std::string GetPropertyText(std::string_view name) const override;

 private:
  ElementRef<TElement> export_;
};

class TMavelTextElement : public TMaveLElement {
  SULKA_CLASS(TMavelTextElement, TMaveLElement)
 public:
  TMavelTextElement() = default;
  char GetObjectType() const override { return 'T'; }

  TCodePage CodePage = TCodePage::cpIBM;
  uint8_t MavelFont = 0;
  double Height = 0;
  double WidthCoef = 0;
  double Direction = 0;
  double Slope = 0;
  double Distance = 0;
  uint8_t TextAtrib = 0;
  uint8_t TextMode = 0;

  // Made at the first read; setting frees the previous one.
  TCoordinate* GetStartPoint() const;
  void SetStartPoint(TCoordinate* c);
  std::string GetText() const;
  void SetText(const std::string& text);

 protected:
  void Destroying() override;

 private:
  mutable ElementRef<TCoordinate> start_;
};

class TMavelBlockRegister : public TBlockRegister {
  SULKA_CLASS(TMavelBlockRegister, TBlockRegister)
 public:
  TMavelBlockRegister() = default;
  TObjectRegister* GetObjectRegister(char letter) override;
};

class TMavelObjectRegister : public TObjectRegister {
  SULKA_CLASS(TMavelObjectRegister, TObjectRegister)
 public:
  TMavelObjectRegister() = default;
  TDatasetElement* GetDBF() override;
  TObjectOwner* CreateOwner() override;

 protected:
  void Destroying() override;

 private:
  ElementRef<TMavelDBFTable> dbf_;
};

class TMavelObjectOwner : public TObjectOwner {
  SULKA_CLASS(TMavelObjectOwner, TObjectOwner)
 public:
  TMavelObjectOwner() = default;
  void SetNextElement(TElement* e) override;
};

// The attribute table name of a type letter and kind: "P0110.DBF".
std::string AttributeTableName(char letter, int kind);

void RegisterBlockElementClasses();

}  // namespace sulka
