#pragma once
// Script tools over the layers a block import made: collecting one block's
// layers by block name and type, and grouping layers into one spatial
// container per block and type (rasters into one of their own). An imported
// layer names its block file in "BlockName" and its kind in "TYPE"; its
// block name is that file's name up to the first ".". Interpret layers are
// looked into one level deep.

#include <string>
#include <string_view>

#include "core/tools/tool.h"

namespace sulka {

// The block name of a "BlockName" path ("C:\DATA\DET.LIN" gives "DET");
// "\" and "/" both separate folders.
std::string BlockNameOf(std::string_view blockFile);

// Appends to the Output container every imported layer of Input whose block
// name is LayerName (any case; every block when empty) and whose "TYPE" is
// LayerType (any case; every type when empty).
class TFindBlockLayer : public TTool {
  SULKA_CLASS(TFindBlockLayer, TTool)
 public:
  TFindBlockLayer() = default;
  std::string LayerType;
  std::string LayerName;
  void DoIt() override;
};

// Groups the layers of Input into the Output container: each layer into the
// spatial container "TYPE_block", each raster into "RAS_RAK", found or made
// there; the groups' boxes, and Output's when it is spatial, grow with them.
class TBlockLayersTool : public TTool {
  SULKA_CLASS(TBlockLayersTool, TTool)
 public:
  TBlockLayersTool() = default;
  void DoIt() override;
};

void RegisterBlockLayersModule();

}  // namespace sulka
