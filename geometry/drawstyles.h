#pragma once
// The platform's drawing attribute types as element properties see them:
// window colour values, pen and brush styles, font styles and character
// sets. The ordinals are those of the platform and go into object files.

#include <cstdint>

#include "core/elements/classinfo.h"

namespace sulka {

// A window colour value, red in the low byte.
using TColor = int32_t;
using TFontCharset = uint8_t;

enum class TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum class TBrushStyle : uint8_t {
  bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross
};
enum class TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
// How pen and brush meet the picture: copied, or exclusive-or (drawing the
// same twice gives the picture back).
enum class TPenMode : uint8_t { pmCopy, pmXor };
// A set of TFontStyle as a bit mask of the ordinals.
using TFontStyles = uint32_t;

const EnumType& PenStyleType();
const EnumType& BrushStyleType();
const EnumType& FontStyleType();

}  // namespace sulka
