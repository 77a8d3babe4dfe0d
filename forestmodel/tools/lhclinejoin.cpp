#include "forestmodel/tools/lhclinejoin.h"

#include <algorithm>
#include <vector>

#include "core/base/numtext.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/qtree.h"
#include "geometry/spatial/snapping.h"
#include "platform/ui.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "T_LHCLineJoin";
constexpr int kLineJoinPumpStep = 50;
constexpr const char* kLineJoinCrLf = "\r\n";
constexpr size_t kListed = 20;

TPolyLineElement* LineOfFeature(TElement* e) {
  auto* feature = e ? e->As<TGeometryElement>() : nullptr;
  TGeometry* g = feature ? feature->GetGeometry() : nullptr;
  return g ? g->As<TPolyLineElement>() : nullptr;
}

}  // namespace

TRectEntityQTree* NewTreeOverLayer(TEntity* layer, std::string_view name) {
  auto* tree = new TRectEntityQTree();
  tree->SetName(name);
  if (!layer) return tree;
  tree->Fill(layer->Children());
  return tree;
}

bool TJoinLHCLines::JoinLayer(TEntity* layer, TRectEntityQTree* tree, bool master, int32_t& lines, int32_t& ends) {
  TLineSnapper snapper(tree);
  snapper.options.distance = master ? MasterSnapDistance : SlaveSnapDistance;
  snapper.options.toVertices = true;
  snapper.options.toBody = true;
  const ElementRef<TEntity> layerRef(layer);
  auto* boxLayer = master ? nullptr : layer->As<TRectEntity>();
  for (int i = 0;; ++i) {
    if (i % kLineJoinPumpStep == 0) {
      SetProgress(i);
      MessagePump().ProcessMessages();
    }
    layer = layerRef.get();
    if (!layer) return false;
    if (i >= layer->GetCount()) return true;
    TElement* feature = layer->Children()[static_cast<size_t>(i)];
    TPolyLineElement* line = LineOfFeature(feature);
    if (!line || line->GetCoordsCount() == 0) {
      if (auto* g = feature ? feature->As<TGeometryElement>() : nullptr) {
        ++counts_.withoutLine;
        passedOver_.push_back(g->GetSpaceID());
      }
      continue;
    }
    // A master line must not catch itself; a slave line is not in the tree.
    snapper.SetTabu(master ? feature : nullptr);
    int moved = 0;
    const double x0 = line->GetCoordX(0), y0 = line->GetCoordY(0);
    const LineSnap first = snapper.Snap(x0, y0);
    if (first.snapped && (first.x != x0 || first.y != y0)) {
      line->InsertXY(0, first.x, first.y);
      ++moved;
    }
    const int last = line->GetCoordsCount() - 1;
    const double x1 = line->GetCoordX(last), y1 = line->GetCoordY(last);
    const LineSnap end = snapper.Snap(x1, y1);
    if (end.snapped && (end.x != x1 || end.y != y1)) {
      line->AddXY(end.x, end.y);
      ++moved;
    }
    if (moved == 0) continue;
    // The line's box (and its feature's) takes the new end; the tree keeps
    // the boxes it was built with.
    line->RecalculateBoundsFromCoords();
    if (boxLayer) boxLayer->UpdateByElement(feature);
    ++lines;
    ends += moved;
  }
}

void TJoinLHCLines::DoIt() {
  counts_ = {};
  passedOver_.clear();
  Error = 1;
  TEntity* master = GetMasterLines();
  if (!master) {
    Report("JoinLHCLines - MasterLines not found !!!!");
    return;
  }
  StartProgress(Comment, 0, 0);
  ProgressText("Příprava vrstev...");
  MessagePump().ProcessMessages();
  // The messages that ran may have freed the layers.
  master = GetMasterLines();
  bool whole = master != nullptr;
  Owned<TRectEntityQTree> tree(NewTreeOverLayer(master, "Master QT"));
  if (whole) {
    ProgressText("Připojování Master Lines");
    SetProgressMax(master->GetLastIndex());
    SetProgress(0);
    whole = JoinLayer(master, tree.get(), true, counts_.masterLines, counts_.masterEnds);
  }
  TEntity* slave = GetSlaveLines();
  if (whole && slave) {
    ProgressText("Připojování Slave Lines");
    SetProgressMax(slave->GetLastIndex());
    SetProgress(0);
    whole = JoinLayer(slave, tree.get(), false, counts_.slaveLines, counts_.slaveEnds);
  }
  tree.reset();
  EndProgress();

  std::string text = "Připojení linií: prodlouženo hlavních linií " + IntToStr(counts_.masterLines) + " (konců " +
                     IntToStr(counts_.masterEnds) + ")";
  if (slave)
    text += std::string(kLineJoinCrLf) + "prodlouženo vedlejších linií " + IntToStr(counts_.slaveLines) + " (konců " +
            IntToStr(counts_.slaveEnds) + ")";
  if (counts_.withoutLine > 0) {
    text += std::string(kLineJoinCrLf) + "prvků bez liniové geometrie vynecháno: " + IntToStr(counts_.withoutLine);
    for (size_t i = 0; i < passedOver_.size() && i < kListed; ++i)
      text += std::string(kLineJoinCrLf) + "  č. " + IntToStr(passedOver_[i]);
    if (passedOver_.size() > kListed)
      text += std::string(kLineJoinCrLf) + "  ... a další " + IntToStr(static_cast<int32_t>(passedOver_.size() - kListed));
  }
  if (!whole) text += std::string(kLineJoinCrLf) + "přerušeno: vrstva linií byla během běhu uvolněna";
  Report(text, whole ? MsgKind::Information : MsgKind::Warning);
  if (whole) Error = 0;
}

SULKA_DEFINE_CLASS(TJoinLHCLines, kUnit) {
  using C = TJoinLHCLines;
  b.Object<TEntity, &C::GetMasterLines, &C::SetMasterLines>("MasterLines").Never();
  b.Object<TEntity, &C::GetSlaveLines, &C::SetSlaveLines>("SlaveLines").Never();
  b.Float<&C::MasterSnapDistance, &C::MasterSnapDistance>("MasterSnapDistance");
  b.Float<&C::SlaveSnapDistance, &C::SlaveSnapDistance>("SlaveSnapDistance");
  b.String<&C::Comment, &C::Comment>("Comment");
  b.Boolean<&C::JoinMasterLines, &C::JoinMasterLines>("JoinMasterLines");
}

void RegisterLHCLineJoinModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TJoinLHCLines::StaticClass());
}

}  // namespace sulka
