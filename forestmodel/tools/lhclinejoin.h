#pragma once
// Closing the gaps between the line layers of neighbouring forest units:
// line ends near a master line are extended onto it by a new end vertex,
// first the master lines' own ends, then those of the slave layer. No
// existing vertex moves.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/tools/tool.h"

namespace sulka {

class TRectEntityQTree;

// A new rectangle-entity quadtree of the name holding every child of the
// layer that has a box, sized once for all of them.
TRectEntityQTree* NewTreeOverLayer(TEntity* layer, std::string_view name);

class TJoinLHCLines : public TTool {
  SULKA_CLASS(TJoinLHCLines, TTool)
 public:
  TJoinLHCLines() = default;

  TEntity* GetMasterLines() const { return master_.get(); }
  void SetMasterLines(TEntity* e) { master_ = e; }
  TEntity* GetSlaveLines() const { return slave_.get(); }
  void SetSlaveLines(TEntity* e) { slave_ = e; }
  double MasterSnapDistance = 0;
  double SlaveSnapDistance = 0;
  std::string Comment;
  // Kept for the scripts that set it: the master lines are always joined.
  bool JoinMasterLines = true;

  void DoIt() override;

  // What the last run did: lines extended and line ends moved onto a
  // master line, per layer, and features passed over for want of a line.
  struct Counts {
    int32_t masterLines = 0;
    int32_t masterEnds = 0;
    int32_t slaveLines = 0;
    int32_t slaveEnds = 0;
    int32_t withoutLine = 0;
  };
  const Counts& LastCounts() const { return counts_; }
  // The numbers (GetSpaceID) of the features passed over, in layer order.
  const std::vector<int32_t>& PassedOver() const { return passedOver_; }

 private:
  // Extends the layer's lines onto the tree's; false when the layer went
  // away while pending messages ran.
  bool JoinLayer(TEntity* layer, TRectEntityQTree* tree, bool master, int32_t& lines, int32_t& ends);

  ElementRef<TEntity> master_;
  ElementRef<TEntity> slave_;
  Counts counts_;
  std::vector<int32_t> passedOver_;
};

void RegisterLHCLineJoinModule();

}  // namespace sulka
