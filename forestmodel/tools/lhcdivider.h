#pragma once
// Dividing the layers of one forest management unit into districts: for
// every district area the features of each source layer that lie in it are
// gathered into empty working copies of the layers, and an export script,
// run through the main tool while the working set is filled, writes them to
// the district's folder, which it reads from FullBlockName. The tool
// writes no file itself; it only makes the district's folder, under
// DestinationDirectory, so that the script can write into it.
//
// The district code comes from the data (the name of the district area)
// and becomes a folder name: it is made one plain path component, so that
// nothing the script writes there leaves DestinationDirectory.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/tools/tool.h"

namespace sulka {

class TAreaElement;

class TLHCDivider : public TTool {
  SULKA_CLASS(TLHCDivider, TTool)
 public:
  TLHCDivider() = default;

  // --- published ---
  std::string SourceDirectory;
  std::string DestinationDirectory;
  TEntity* GetFrameAreas() const { return frameAreas_.get(); }
  void SetFrameAreas(TEntity* e) { frameAreas_ = e; }
  TEntity* GetSourceEntity() const { return sourceEntity_.get(); }
  void SetSourceEntity(TEntity* e) { sourceEntity_ = e; }
  TEntity* GetWorkEntity() const { return workEntity_.get(); }
  void SetWorkEntity(TEntity* e) { workEntity_ = e; }
  std::string ExportScript;
  std::string BlockName;
  // DestinationDirectory, a backslash unless it ends with one, the district
  // code as a folder name, a backslash and BlockName (itself made one path
  // component).
  std::string GetFullBlockName() const;
  int32_t Brzda = 0;
  bool ARE_DET_By_LS_KOD = false;

  // The district code as a folder name: separators, drive colons and the
  // characters no file name may hold become "_", surrounding blanks go;
  // empty when nothing usable is left (an empty name, "." or "..").
  static std::string FolderNameOf(std::string_view code);

  // The district being gathered or exported (its code as the data has it).
  const std::string& GetDistrictCode() const { return code_; }
  // What the last run did: the districts the export script wrote (during
  // the script FullBlockName was written as a file, or as a block's files
  // in that folder), and what was left out with the reason.
  const std::vector<std::string>& Exported() const { return exported_; }
  const std::vector<std::string>& NotDone() const { return notDone_; }

  void DoIt() override;

 private:
  void Run();
  // Empties the working set and gives it an empty copy of every source layer.
  void PrepareWorkSet(TEntity* work, TEntity* source);
  // Gathers the features of every source layer lying in the district.
  void GatherDistrict(TEntity* source, TEntity* work, TAreaElement* district);
  // The district's folder under the destination, made when missing; false
  // (with the reason listed) when it cannot be used.
  bool PrepareDistrictFolder();

  ElementRef<TEntity> frameAreas_;
  ElementRef<TEntity> sourceEntity_;
  ElementRef<TEntity> workEntity_;
  std::string code_;
  std::vector<std::string> exported_;
  std::vector<std::string> notDone_;
};

void RegisterLHCDividerModule();

}  // namespace sulka
