#pragma once
// The base of the exporters into blocks: every exported feature gets a row
// in the attribute table of its type and kind beside the block ("L0005.DBF"),
// made by one child tool per table, and may be filed in the block's register.
// The row takes, in this order, the feature's attribute bag, the row of the
// feature it was made from (through a transfer script ".TDS" or by column
// name), the feature's properties the script names with "*", and last the
// standard columns.
//
// A run writes its tables anew beside the old ones and puts them in place
// only when it has finished (EndExportRun), so a failure or a stop leaves
// the block's old tables whole. What went wrong on the way (features that
// failed, source rows not found, values their column cannot hold, damaged
// templates) is counted and told in one report at the end of the run.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/elements/attributes.h"
#include "core/tools/tool.h"
#include "exchange/block/blockelements.h"
#include "exchange/export/exportlog.h"

namespace sulka {

class TPropertyList;
class TGeometryElement;

// The generic exporter: the names of the properties to export.
class TExportElements : public TTool {
  SULKA_CLASS(TExportElements, TTool)
 public:
  TExportElements() = default;
  // Made at the first read, a child of the tool.
  TPropertyList* GetExpProps();
  // Appends a non-empty name to ExpProps.
  void SetNextPropName(const std::string& name);
  void SetDelimiter(const std::string& delimiter);

 private:
  ElementRef<TPropertyList> expProps_;
};

class TExportDBFClass;

class TExportMavelElements : public TExportElements {
  SULKA_CLASS(TExportMavelElements, TExportElements)
 public:
  TExportMavelElements() = default;

  std::string GetBlockName() const { return blockName_; }
  void SetBlockName(const std::string& name);
  std::string ControlDir;
  bool ExportDBF = false;
  bool CreateFromSource = false;
  int32_t JedenDruh = 0;
  bool RegisterObject = false;
  bool PlochyVHa = false;
  int32_t RoundArea = 0;
  bool BothSources = false;
  // Made at the first read, a child of the tool.
  TDynamicProperties* GetDynamicProps();
  void SetDynamicProps(TDynamicProperties* props);
  // Raised for each feature before its row is written; its failures are
  // ignored.
  std::function<void(TGeometryElement*, TDynamicProperties*)> OnExportObject;

  // The row of a block feature in the table of its type and kind.
  virtual void ExportDBFRecord(TElement* element);
  // With ExportDBF: the row, then with RegisterObject the feature filed in
  // the block register under the number it was exported with (its ID), when
  // the run has ended well. A failure is counted for the run's report and
  // the run goes on.
  virtual void ExportObject(TElement* element);
  virtual void DoOnExportObject(TElement* element);

  // The register of the block BlockName (made when missing), cached.
  TBlockRegister* GetRegister();

  // A run: begun by the exporter (or by the first row), ended once all is
  // written. The end writes every table of the run beside its old one,
  // calls commitBlock (the exporter's block files) and only then puts the
  // tables in place; when anything fails the old tables stay. The run's
  // report comes at the end either way. False when the tables or the block
  // could not be written.
  void BeginExportRun();
  bool EndExportRun(const std::function<void()>& commitBlock = {});
  // The end of a run that wrote block files too: the writer's files and
  // the tables are put in place together, or (when anything fails) none.
  bool EndExportRunWithBlock(BlockWriter& writer);
  // A run that stops: its new tables are dropped, the old ones stay.
  void AbandonExportRun();
  bool InRun() const { return inRun_; }
  ExportLog& Log() { return log_; }
  // The report's title.
  std::string RunTitle() const;

  // The table child of that name ("L0005"), nil when there is none.
  TExportDBFClass* FindTableChild(std::string_view name) const;

  // A feature the run wrote into the block under its ID, with the kind of
  // its attribute table: the exporters tell each one. When the run has put
  // the block in place, a feature read from this very block is filed in
  // its register under the new number and takes it as its Cislo (the old
  // numbers name other rows now, or none), and the tables of the kinds of
  // the files written anew that no feature has any more are removed.
  void NoteWritten(TMaveLElement* element, int32_t kind);

 protected:
  void Destroying() override;
  // With RegisterObject: the feature filed in the block register under the
  // number it was exported with (its ID), once the run has put the block in
  // place; until then the register's numbers are those of the old block.
  void FileWhenDone(TMaveLElement* element);

 private:
  struct Noted {
    ElementRef<TMaveLElement> feature;
    int32_t number = 0;
  };
  std::vector<TExportDBFClass*> TableChildren() const;
  void DropStagedTables();
  bool FinishRun(const std::function<void()>& commitBlock, BlockWriter* writer);
  // After a run that put its files in place: the features filed under
  // their new numbers, the registers of this block reading its new tables.
  void FollowNewNumbers(const std::set<char>& rewritten);
  // The attribute tables of the rewritten type letters whose kinds the run
  // did not write: their rows name numbers the block gives others now.
  std::vector<std::string> StaleTables(const std::set<char>& rewritten) const;
  std::string blockName_;
  ElementRef<TDynamicProperties> dynamicProps_;
  ElementRef<TBlockRegister> register_;
  ExportLog log_;
  bool inRun_ = false;
  // What the run wrote, and what it files in the block register once done.
  std::vector<Noted> written_;
  std::vector<Noted> filed_;
  std::set<std::string> writtenTables_;
};

// One attribute table of an export run: its Input is the feature whose row
// it writes.
class TExportDBFClass : public TTool {
  SULKA_CLASS(TExportDBFClass, TTool)
 public:
  TExportDBFClass() = default;

  std::string ExpBlockName;
  std::string ControlDir;
  char ObjectType = ' ';
  int16_t Druh = 0;
  bool CreateFromSource = false;
  bool PlochyVHa = false;
  bool BothSources = false;
  int32_t RoundArea = 0;
  TDynamicProperties* GetDynamicProps() const { return dynamicProps_.get(); }
  void SetDynamicProps(TDynamicProperties* props) { dynamicProps_ = props; }

  // ExpBlockName\ + type letter + kind in four digits + ".DBF"; empty
  // without a block folder or for a type and kind that give no such name
  // (nothing is ever written outside the block folder).
  std::string GetDBFName() const;
  // The template of the type and kind in ControlDir ("L0005.CRT", ".TDS");
  // empty without a control folder.
  std::string ControlFile(const char* extension) const;
  // Where the run counts and tells what went wrong (the exporter's log);
  // without one each message is reported at once.
  void SetLog(ExportLog* log) { log_ = log; }

  void DoIt() override;
  virtual void WriteStandardFields(TElement* element);

  // The table of the run, nil before the first row.
  TMavelDBFTable* GetTable() const { return table_.get(); }
  // The table of the run and where it is written until the run ends.
  const StagedTable& Staged() const { return staged_; }
  // Writes the run's rows into the staged file; false with the reason.
  bool WriteStaged(std::string& error);
  // Forgets the run's table (its staged file is the exporter's to remove).
  void ForgetTable();
  // A new run tries again the tables the last one could not make.
  void NewRun() { unmade_.clear(); }

 protected:
  void Destroying() override;

 private:
  bool CreateTableFor(TMaveLElement* element, const std::string& staged);
  void CopySourceRow(TMaveLElement* element);
  void SetTransferScript();
  void Put(std::string_view field, const std::string& value);
  void LeftOut(const std::vector<std::string>& values);
  void Tell(const std::string& what, const std::string& example);
  void Message(const std::string& text);

  ElementRef<TMavelDBFTable> table_;
  StagedTable staged_;
  ElementRef<TDynamicProperties> dynamicProps_;
  ExportLog* log_ = nullptr;
  std::vector<std::string> leftOut_;
  // The transfer script checked in this run, and whether it was damaged.
  std::string checkedScript_;
  bool scriptBad_ = false;
  // The run's table was given its transfer script.
  bool scriptSet_ = false;
  // Source tables asked for in this run, and whether each is there.
  std::map<std::string, bool> sourceTables_;
  // Tables (with the source table they were to be made from) that could not
  // be made in this run: not tried again for every feature.
  std::set<std::string> unmade_;
};

// The full name of a block folder: BlockDir\BlockName.BLK.
class TExpBlockName : public TNameElement {
  SULKA_CLASS(TExpBlockName, TNameElement)
 public:
  TExpBlockName() = default;
  std::string BlockDir;
  std::string BlockName;
  std::string GetFullBlockName() const;
};

// Writes a value from outside data (a transfer script's target name) onto an
// element: only a plain value property that names no file, folder or block,
// or else the feature's attribute bag; false for anything else.
bool WriteNamedValue(TElement* target, std::string_view name, std::string_view text);

// The numbers an export gives the features of one type (letter "L", "P",
// "B") in a block folder. A feature read from that very block keeps its
// number: the project refers to the block's objects by it, and a project
// that is not saved after the export still does when opened again, so a
// number the export changed would name another object's row, or none.
// Features from elsewhere go after them, above every number a feature of
// the block holds; into a block the features have no numbers of, they are
// numbered in their order as the exporters always number them.
class BlockNumbering {
 public:
  // No block: the order's numbers.
  BlockNumbering() = default;
  BlockNumbering(const std::string& folder, char letter, const std::vector<TMaveLElement*>& features);
  // The feature's number; inOrder is what it gets when nothing is kept.
  int32_t Take(const TMaveLElement* e, int32_t inOrder);
  // Numbers two features of the export hold in the block (a line split in
  // two, a copy): the block can give each to one object only, and the
  // project would name the other's object by it. The export is refused.
  const std::vector<int32_t>& Shared() const { return shared_; }

 private:
  std::unordered_map<const TMaveLElement*, int32_t> kept_;
  std::vector<int32_t> shared_;
  // The next number of a feature from elsewhere; 0: the order's numbers.
  int32_t next_ = 0;
};

// Why an export whose features share numbers in its block is refused.
std::string SharedNumbersText(char letter, const std::vector<int32_t>& numbers);

// Whether two names give the same block folder (the case of the names and
// the form of the path set aside).
bool SameBlockFolder(const std::string& a, const std::string& b);

// Whether a transfer script file can be used: false, with the reason, for a
// file that is there but cannot be read or holds what no text holds.
bool TransferScriptReadable(const std::string& path, std::string& why);

}  // namespace sulka
