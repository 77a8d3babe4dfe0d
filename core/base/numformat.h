#pragma once
// Numbers by a picture, the way user settings and dialogs describe a
// number's look ("0.000", "#,##0.00 m", "0.000;;Neni co měřit").
//
// A picture has up to three sections separated by ";": for positive,
// negative and zero values. A missing or empty section falls back to the
// positive one; the negative section shows the value without its minus
// sign (the section says how a negative value looks), the positive one
// used for a negative value puts "-" in front of the first digit. A value
// is zero for the zero section only when it is exactly 0.
//
// Within a section: "0" is a digit always shown, "#" a digit shown only
// when it is significant; the first "." marks the decimal point and shows
// as the program's decimal separator (only when fraction digits follow);
// a "," anywhere groups the integer digits by three; text in '...' or "..."
// is copied as it stands, as is every other character. Integer digits
// beyond the placeholders go to the first one; fraction digits are rounded
// to the placeholders after the point.
//
// An empty picture gives the general format (FloatToStr); so does a value
// that is not finite.

#include <string>
#include <string_view>

namespace sulka {

std::string FormatFloatPicture(std::string_view picture, double value);

// The character that groups thousands: a space where the decimal separator
// is a comma, else a comma.
char ThousandSeparator();

}  // namespace sulka
