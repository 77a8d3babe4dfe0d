#pragma once
// Comparing or filling the owner list, the parcel model and the forest
// model from a dBASE or Paradox table whose columns the user assigns to
// model properties. The tools open their forms (made by the widget layer
// through the form maker installed here); the runs themselves are plain
// functions over an open table, so scripts, forms and tests share them.
//
// Nothing is ever written to the table. A compare-only run writes nothing
// into the model either: cursors and flags the run moves are put back, and
// units that `AutoCreate` would make are only made by writing runs, which
// list them in the protocol.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/tools/tool.h"

namespace sulka {

class Table;
class Tgis_ForestModel;
class Tgis_Majitele;
class Tgis_ParcelModel;
class TRectEntity;

// What a run tells its form as it goes: the gauge and the red error label.
struct TableSyncFeedback {
  std::function<void(int32_t)> SetMax;
  std::function<void(int32_t)> SetPosition;
  std::function<void(const std::string&)> SetErrorText;
};

class TSynchronize_Table_Model;

// The form of a tool, provided by the widget layer.
class ITableSyncForm {
 public:
  virtual ~ITableSyncForm() = default;
  virtual void SetModel(TElement* model) = 0;
  virtual void SetProtocol(bool on) = 0;
  virtual int32_t ShowModal() = 0;
};
using TableSyncFormMaker = std::function<std::unique_ptr<ITableSyncForm>(TSynchronize_Table_Model* tool)>;
// Installed by the forms' library at registration; without one the tools
// run nothing.
void SetTableSyncFormMaker(TableSyncFormMaker maker);

class TSynchronize_Table_Model : public TTool {
  SULKA_CLASS(TSynchronize_Table_Model, TTool)
 public:
  TSynchronize_Table_Model() = default;

  std::string TableName;  // stored only: the form chooses the table
  bool ErrorsToProtocol = false;

  // One protocol line, posted with this tool as sender.
  void Protocol(const std::string& line);
  // The form, made on the first run (nil without a form maker).
  ITableSyncForm* Form();

 protected:
  // Gives the form the model and shows it modally; nothing without a model.
  void ShowFormFor(TElement* model);
  void Destroying() override;

 private:
  std::unique_ptr<ITableSyncForm> form_;
};

class TSynchronize_Table_ParcelModel : public TSynchronize_Table_Model {
  SULKA_CLASS(TSynchronize_Table_ParcelModel, TSynchronize_Table_Model)
 public:
  TSynchronize_Table_ParcelModel() = default;
  Tgis_ParcelModel* GetParcelModel() const;
  void SetParcelModel(Tgis_ParcelModel* m);
  // Stored only: the form chooses the columns.
  std::string db_KatastrPropertyName, db_ParcisPropertyName, db_ParpodPropertyName, db_DruhParcelyPropertyName;
  void DoIt() override;

 private:
  ElementRef<TElement> model_;
};

class TSynchronize_Table_ForestModel : public TSynchronize_Table_Model {
  SULKA_CLASS(TSynchronize_Table_ForestModel, TSynchronize_Table_Model)
 public:
  TSynchronize_Table_ForestModel() = default;
  Tgis_ForestModel* GetForestModel() const;
  void SetForestModel(Tgis_ForestModel* m);
  void DoIt() override;

 private:
  ElementRef<TElement> model_;
};

class TSynchronize_Table_Majitele : public TSynchronize_Table_Model {
  SULKA_CLASS(TSynchronize_Table_Majitele, TSynchronize_Table_Model)
 public:
  TSynchronize_Table_Majitele() = default;
  Tgis_Majitele* GetMajitele() const;
  void SetMajitele(Tgis_Majitele* m);
  void DoIt() override;

 private:
  ElementRef<TElement> model_;
};

// ---------------------------------------------------------------------------
// The runs. Column names empty: the column is not chosen. A column the
// table lacks raises EDatabaseError from the row that reads it.

// A problem found before a run: the message and the form control to focus.
struct TableSyncProblem {
  std::string Message;
  std::string Control;
};

// Column types a run cannot read as it needs (a number read from a date or
// a flag): one problem naming the first such column, else none.
struct TableSyncColumn {
  std::string Control;  // the combo box that chose it
  std::string Column;
  enum class Need : uint8_t { Number, Text, Flag } need = Need::Text;
};
bool CheckColumnTypes(const Table& table, const std::vector<TableSyncColumn>& columns, TableSyncProblem& problem);

struct OwnerSyncOptions {
  std::string Vlastnik, MAJ_DRUH, MAJ_KOD, Jmeno, Prijmeni, Adresa, Comment;
  bool FixMaj = true;
  bool CreateNew = false;
  bool Protocol = false;
};
struct OwnerSyncResult {
  int32_t NotFound = 0;
  int32_t Created = 0;
};
OwnerSyncResult SynchronizeOwners(TSynchronize_Table_Model* tool, Table& table, Tgis_Majitele* owners,
                                  const OwnerSyncOptions& o, const TableSyncFeedback& feedback = {});

enum class ParcelSyncMode : uint8_t { Parcels, Areas, Groups };

struct ParcelSyncOptions {
  ParcelSyncMode Mode = ParcelSyncMode::Parcels;
  // Parcel mode names; the other modes reuse the boxes as the form relabels
  // them (area mode: PARCIS the name, PARPOD the new number, PKCIS ORP,
  // PKPOD ORP_Nazev, KATUZE_KOD_PUV Poznamka; group mode: PARCIS the group
  // number, Parskukn the owner).
  std::string Katastr, PARCIS, PARPOD, Parskukn, KATUZE_KOD_PUV, PKCIS, PKPOD, PK_Dil, Vymera, LVC, LV,
      KatparKod, Kultura, PUPFL, Vlastnik;
  // The three free pairs: attribute name and column.
  std::string FreeName[3], FreeColumn[3];
  bool TestOnly = false;
  bool OneKU = false;
  int32_t OneKUNumber = 0;
  std::string OneKUText;
  bool PUPFLc = false;
  bool BoolAsText = true;
  bool PK0 = true;
  bool FillSumVym = true;
  bool NoLED = false;
  bool Protocol = false;
};
struct ParcelSyncResult {
  int32_t MissingParcels = 0;  // parcels, areas or groups by mode
  int32_t MissingParts = 0;
  int32_t Rows = 0;
};
// The model's owner list (for owners the run writes) may be nil.
ParcelSyncResult SynchronizeParcels(TSynchronize_Table_Model* tool, Table& table, Tgis_ParcelModel* model,
                                    Tgis_Majitele* owners, const ParcelSyncOptions& o,
                                    const TableSyncFeedback& feedback = {});
// The validation of the parcel form before a run.
bool ValidateParcelSync(const ParcelSyncOptions& o, bool oneKUChosen, TableSyncProblem& problem);

struct ForestSyncOptions {
  std::string LHC, ODD, DIL, POR, PSK;
  std::string Column[5], Attribute[5];
  bool Check = false;
  bool BZL = false;
  int32_t BZLValue = 0;
  bool Protocol = false;
};
struct ForestSyncResult {
  int32_t MissingGroups = 0;
  int32_t MissingStands = 0;
  int32_t Created = 0;
  bool Ended = false;  // stopped before the rows with a message
};
ForestSyncResult SynchronizeForest(TSynchronize_Table_Model* tool, Table& table, Tgis_ForestModel* model,
                                   const ForestSyncOptions& o, const TableSyncFeedback& feedback = {});

// The "Solved" and "NotSolved" containers of the tool's last forest run.
TRectEntity* SyncContainer(TSynchronize_Table_Model* tool, const std::string& name);

// The validation message of a required column.
std::string RequiredText(const std::string& label);
extern const char* const kTableNotOpen;

void RegisterTableSyncModule();

}  // namespace sulka
