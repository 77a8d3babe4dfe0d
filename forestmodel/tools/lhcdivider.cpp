#include "forestmodel/tools/lhcdivider.h"

#include <sys/stat.h>

#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "core/base/numtext.h"
#include "core/base/paths.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/elements/owned.h"
#include "exchange/block/blockelements.h"
#include "forestmodel/tools/progressend.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/spatialanalysis.h"
#include "platform/ui.h"

namespace sulka {

namespace fs = std::filesystem;

namespace {

constexpr const char* kUnit = "T_LHCDivider";
// Features between two runs of pending window messages while gathering.
constexpr int kPumpEvery = 100;

TEntity* EntityOf(int32_t handle) {
  TElement* e = ElementByHandle(handle);
  return e ? e->AsEntity() : nullptr;
}

bool EndsWithSeparator(const std::string& path) {
  return !path.empty() && (path.back() == '\\' || path.back() == '/');
}

bool FolderExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(ResolvePath(ExpandPath(path)), ec);
}

// What lies at a path, so that what the export script wrote can be told
// from what was there before it: a file by its identity, size and time of
// writing; a folder by those of the files of a block in it (a folder
// without them, such as the district folder the run made, is no block).
struct WrittenState {
  using FileState = std::tuple<std::string, dev_t, ino_t, off_t, int64_t, int64_t>;
  bool file = false;
  std::vector<FileState> files;

  static bool StateOf(const fs::path& p, const std::string& name, FileState& out) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    out = {name, st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    return true;
  }
  static WrittenState Of(const fs::path& path) {
    WrittenState w;
    FileState f;
    if (StateOf(path, {}, f)) {
      w.file = true;
      w.files.push_back(f);
      return w;
    }
    std::error_code ec;
    if (!fs::is_directory(path, ec)) return w;
    for (const char* member : {"INFO.TXT", "TN.CRD", "TN.LIN", "TN.ARE", "TN.PNT", "TN.TBX", "TN.TTX"})
      if (StateOf(path / member, member, f)) w.files.push_back(f);
    return w;
  }
  bool Holds() const { return !files.empty(); }
  bool operator==(const WrittenState&) const = default;
};

// Whether a reference point of the area (of any part of a multi-area) lies
// in the district.
bool AreaInDistrict(TAreaElement* area, TAreaElement* district) {
  if (auto* multi = area->As<TMultiAreaElement>()) {
    for (TElement* part : multi->Children())
      if (auto* p = part ? part->As<TGeometry>() : nullptr)
        if (district->IsHit(p->GetAbsRefX(), p->GetAbsRefY(), 0)) return true;
    return false;
  }
  return district->IsHit(area->GetAbsRefX(), area->GetAbsRefY(), 0);
}

// Whether the line bounds an area of the block format that has been taken
// into the district: the line's geometry is a member of the area's ring.
bool LineOfTakenArea(TGeometryElement* line, const std::unordered_set<TElement*>& takenAreas) {
  TGeometry* g = line->GetGeometry();
  if (!g) return false;
  for (int i = 0; i < g->GetOwnersCount(); ++i) {
    TElement* ring = g->GetOwner(i);
    if (!ring || !ring->As<TAreaElement>()) continue;
    for (int j = 0; j < ring->GetOwnersCount(); ++j) {
      TElement* feature = ring->GetOwner(j);
      if (feature && feature->As<TMavelAreaElement>() && takenAreas.contains(feature)) return true;
    }
  }
  return false;
}

}  // namespace

std::string TLHCDivider::FolderNameOf(std::string_view code) {
  std::string out;
  for (char c : code) {
    const auto u = static_cast<unsigned char>(c);
    const bool bad = u < 0x20 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' ||
                     c == '<' || c == '>' || c == '|';
    out += bad ? '_' : c;
  }
  const size_t first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  out = out.substr(first, out.find_last_not_of(' ') - first + 1);
  if (out.find_first_not_of('.') == std::string::npos) return {};  // "." and ".." name no folder of its own
  return out;
}

std::string TLHCDivider::GetFullBlockName() const {
  // A relative folder is taken against the data folder, where the run
  // checked and made it, whatever the current folder of the script.
  std::string name = DestinationDirectory.empty() ? std::string() : ExpandPath(DestinationDirectory);
  if (!EndsWithSeparator(name)) name += '\\';
  return name + FolderNameOf(code_) + '\\' + FolderNameOf(BlockName);
}

void TLHCDivider::DoIt() {
  exported_.clear();
  notDone_.clear();
  code_.clear();
  Error = 0;
  try {
    Run();
  } catch (const std::exception& e) {
    Error = 1;
    notDone_.push_back(std::string("přerušeno chybou: ") + e.what());
  }
  if (exported_.empty() && notDone_.empty()) return;
  std::string text = "Dělení LHC po revírech: zapsáno revírů " + IntToStr(static_cast<int>(exported_.size()));
  for (size_t i = 0; i < exported_.size(); ++i) text += (i == 0 ? ": " : ", ") + exported_[i];
  if (!notDone_.empty()) {
    text += "\r\nNeprovedeno:";
    for (const std::string& line : notDone_) text += "\r\n" + line;
  }
  Report(text, notDone_.empty() ? MsgKind::Information : MsgKind::Warning);
}

void TLHCDivider::Run() {
  if (!FolderExists(SourceDirectory)) {
    Error = 1;
    Report("Zdrojová složka: " + SourceDirectory + " nenalezena!!!", MsgKind::Error);
    return;
  }
  if (!DestinationDirectory.empty() && !FolderExists(DestinationDirectory)) {
    Error = 1;
    Report("Zdrojová složka: " + DestinationDirectory + " nenalezena!!!", MsgKind::Error);
    return;
  }
  TEntity* frames = GetFrameAreas();
  TEntity* work = GetWorkEntity();
  TEntity* source = GetSourceEntity();
  if (DestinationDirectory.empty() || !frames || !work) return;
  if (!BlockName.empty() && FolderNameOf(BlockName).empty()) {
    Error = 1;
    notDone_.push_back("název bloku \"" + BlockName + "\" nelze použít jako název souboru");
    return;
  }
  if (source && (source == work || work == frames)) {
    // Emptying the working set would free the layers it is meant to read.
    Error = 1;
    notDone_.push_back("pracovní kontejner WorkEntity je zároveň zdrojem");
    return;
  }
  if (ExportScript.empty()) notDone_.push_back("není nastaven exportní skript (ExportScript): nic se nezapíše");

  const int32_t self = Handle();
  const int32_t framesHandle = frames->Handle();
  const int32_t workHandle = work->Handle();
  const int32_t sourceHandle = source ? source->Handle() : 0;
  ProgressEnd end(this);
  StartProgress("Dělení LHC po revírech", 0, 0);
  for (int i = 0;; ++i) {
    // The export script runs between districts: everything is looked up again.
    if (ElementByHandle(self) != this) return;
    frames = EntityOf(framesHandle);
    work = EntityOf(workHandle);
    source = sourceHandle ? EntityOf(sourceHandle) : nullptr;
    if (!frames || !work || i >= frames->GetCount()) break;
    if (Brzda > 0 && i >= Brzda) break;
    TElement* element = frames->GetElement(i);
    code_.clear();
    PrepareWorkSet(work, source);
    auto* feature = element ? element->As<TGeometryElement>() : nullptr;
    auto* district = feature && feature->GetGeometry() ? feature->GetGeometry()->As<TAreaElement>() : nullptr;
    if (!district) {
      notDone_.push_back("prvek " + IntToStr(i + 1) + (element ? " (" + element->GetName() + ")" : std::string()) +
                         " vrstvy revírů není plocha");
      continue;
    }
    code_ = element->GetName();
    if (FolderNameOf(code_).empty()) {
      notDone_.push_back("revír \"" + code_ + "\": kód nelze použít jako název složky");
      continue;
    }
    if (source) GatherDistrict(source, work, district);
    if (ElementByHandle(self) != this) return;
    SetProgress(0);
    ProgressText(" Zápis rev.č. " + code_ + " na disk");
    MessagePump().ProcessMessages();
    if (ElementByHandle(self) != this) return;
    if (!ExportScript.empty() && PrepareDistrictFolder()) {
      // The district counts when the script wrote its data set, not because
      // the folder is there (an empty BlockName names the folder itself) or
      // an earlier run left a file of that name.
      const std::string written = GetFullBlockName();
      const WrittenState before = WrittenState::Of(ResolvePath(written));
      if (!RunStepScript(*this, ExportScript)) return;
      MessagePump().ProcessMessages();
      if (ElementByHandle(self) != this) return;
      const WrittenState after = WrittenState::Of(ResolvePath(written));
      if (after.Holds() && after != before) {
        exported_.push_back(code_);
      } else {
        notDone_.push_back("revír " + code_ + ": exportní skript nezapsal " + written);
      }
    }
    if (TEntity* w = EntityOf(workHandle)) w->FreeAll();
  }
}

void TLHCDivider::PrepareWorkSet(TEntity* work, TEntity* source) {
  work->FreeAll();
  if (!source) return;
  for (TElement* layer : source->Children()) {
    if (!layer || !layer->AsEntity()) continue;
    Owned<TElement> copy = CreateElementByName(layer->ClassName());
    if (!copy || !copy->AsEntity()) {
      notDone_.push_back("vrstvu " + layer->GetName() + " třídy " + layer->ClassName() + " nelze vytvořit");
      continue;
    }
    copy->SetName(layer->GetName());
    work->SetNextElement(copy.release());
  }
}

void TLHCDivider::GatherDistrict(TEntity* source, TEntity* work, TAreaElement* district) {
  const int32_t self = Handle();
  const int32_t districtHandle = district->Handle();
  const int32_t workHandle = work->Handle();
  const double minX = district->GetMinX(), minY = district->GetMinY();
  const double maxX = district->GetMaxX(), maxY = district->GetMaxY();
  Owned<TSpatialAnalysisTool> spatial(new TSpatialAnalysisTool());
  std::unordered_set<TElement*> detailAreas;
  int32_t detailTargetHandle = 0;

  std::vector<int32_t> layers;
  for (TElement* e : source->Children())
    if (e && e->AsEntity()) layers.push_back(e->Handle());
  for (int32_t layerHandle : layers) {
    TEntity* layer = EntityOf(layerHandle);
    if (!layer || layer->GetCount() == 0) continue;
    const std::string name = layer->GetName();
    if (name == "LIN_REV" || name == "ARE_REV") continue;
    TEntity* target = nullptr;
    if (TEntity* w = EntityOf(workHandle))
      if (TElement* t = w->FindElementByName(name)) target = t->AsEntity();
    if (!target) continue;
    const int32_t targetHandle = target->Handle();
    const bool isDetailAreas = name == "ARE_DET";
    if (isDetailAreas) detailTargetHandle = targetHandle;
    const bool byCode = isDetailAreas && ARE_DET_By_LS_KOD;
    const bool byDetailAreas = name == "LIN_DET" && detailTargetHandle != 0;
    ProgressText("Rev.č. " + code_ + " Vrstva " + name);
    SetProgressMax(layer->GetLastIndex());
    SetProgress(0);
    for (int i = 0;; ++i) {
      if (i > 0 && i % kPumpEvery == 0) {
        SetProgress(i);
        MessagePump().ProcessMessages();
        if (ElementByHandle(self) != this) return;
        if (ElementByHandle(districtHandle) != district) {
          notDone_.push_back("revír " + code_ + ": plocha revíru zanikla během sběru");
          return;
        }
        layer = EntityOf(layerHandle);
        if (ElementByHandle(targetHandle) != target) target = nullptr;
        if (!layer || !target) break;
      }
      if (i >= layer->GetCount()) break;
      auto* feature = layer->GetElement(i)->As<TGeometryElement>();
      if (!feature) continue;
      bool take = false;
      if (byCode) {
        take = feature->GetPropertyText("LS_KOD") == code_;
      } else {
        TGeometry* g = feature->GetGeometry();
        if (!g || !g->IntersectsRect(minX, minY, maxX, maxY)) continue;
        if (auto* area = g->As<TAreaElement>()) {
          take = AreaInDistrict(area, district);
        } else if (auto* line = g->As<TPolyLineElement>()) {
          take = byDetailAreas ? LineOfTakenArea(feature, detailAreas) : spatial->TestLineArea(line, district);
        } else if (g->As<TPointElement>() || g->As<TTextElement>()) {
          take = district->IsHit(g->GetAbsRefX(), g->GetAbsRefY(), 0);
        }
      }
      if (!take) continue;
      target->SetNextElement(feature);
      if (isDetailAreas) detailAreas.insert(feature);
    }
    if (target)
      if (auto* rect = target->As<TRectEntity>()) rect->RecalculateBounds();
  }
}

bool TLHCDivider::PrepareDistrictFolder() {
  std::string root = ExpandPath(DestinationDirectory);
  if (root.size() > 1) RemoveBackslash(root);
  const fs::path rootPath = ResolvePath(root);
  const fs::path folder = rootPath / FolderNameOf(code_);
  std::error_code ec;
  fs::create_directory(folder, ec);
  // A folder (or a link) of that name that leads elsewhere is not used.
  const fs::path real = fs::canonical(folder, ec);
  const fs::path realRoot = fs::canonical(rootPath);
  if (ec || !fs::is_directory(real) || real.parent_path() != realRoot) {
    notDone_.push_back("revír " + code_ + ": složku " + folder.string() + " nelze použít");
    return false;
  }
  return true;
}

SULKA_DEFINE_CLASS(TLHCDivider, kUnit) {
  using C = TLHCDivider;
  b.String<&C::SourceDirectory, &C::SourceDirectory>("SourceDirectory");
  b.String<&C::DestinationDirectory, &C::DestinationDirectory>("DestinationDirectory");
  b.Object<TEntity, &C::GetFrameAreas, &C::SetFrameAreas>("FrameAreas").Never();
  b.Object<TEntity, &C::GetSourceEntity, &C::SetSourceEntity>("SourceEntity").Never();
  b.Object<TEntity, &C::GetWorkEntity, &C::SetWorkEntity>("WorkEntity").Never();
  b.String<&C::ExportScript, &C::ExportScript>("ExportScript");
  b.String<&C::BlockName, &C::BlockName>("BlockName");
  b.String<&C::GetFullBlockName>("FullBlockName").Never();
  b.Integer<&C::Brzda, &C::Brzda>("Brzda");
  b.Boolean<&C::ARE_DET_By_LS_KOD, &C::ARE_DET_By_LS_KOD>("ARE_DET_By_LS_KOD");
}

void RegisterLHCDividerModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TLHCDivider::StaticClass());
}

}  // namespace sulka
