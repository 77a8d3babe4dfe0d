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
// How pen and brush meet the picture: copied, exclusive-or, or the
// exclusive-or of the inverted colour (not-XOR). Drawing the same twice in
// either exclusive mode gives the picture back; a black pen shows nothing
// in XOR and inverts the picture in not-XOR.
enum class TPenMode : uint8_t { pmCopy, pmXor, pmNotXor };
// A set of TFontStyle as a bit mask of the ordinals.
using TFontStyles = uint32_t;

const EnumType& PenStyleType();
const EnumType& BrushStyleType();
const EnumType& FontStyleType();

}  // namespace sulka
