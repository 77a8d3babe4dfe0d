#pragma once
// Editors and selectors find their layers by script lines held in their
// level-name properties: the line runs in a command interpreter of its own
// and its result is the handle of the layer.

#include <optional>
#include <string>
#include <string_view>

namespace sulka {

class TElement;
class TEntity;
class TTool;

// The text that stands for "$USR" in level names. Nothing in the program
// sets it; a plug-in may, so it is empty otherwise.
std::string& UserFolderText();

// The text as a literal of the command language: between double quotes,
// or between apostrophes when it holds a double quote (an apostrophe
// literal is trimmed, so only for a text without blanks at its ends).
// Nothing when no literal can carry it: the language has no escapes, and
// the line reader splits at "=" and argument lists at ",", "(" and ")"
// before it looks at quotes.
std::optional<std::string> ScriptLiteral(std::string_view text);

// The entity the line names; nil when the line names nothing, names no
// entity, or fails. Every "$USR" (in any letter case) is replaced by the
// user-folder text as a literal, so the text is a value of the line and
// never its code; a user-folder text no literal can carry makes the line
// name nothing. "$USR" therefore stands where the line takes a value (the
// argument of a tool, a value after "=").
TEntity* RunLevelScript(std::string_view line);
// The same with the element as the line's input and without the
// replacement.
TEntity* RunElementScript(TElement* input, std::string_view line);

// Tells the user that the level line named no layer.
void ReportMissingLevel(std::string_view line);
// The layer the line names. Without one the tool's Error becomes 1 and the
// user is told, unless `reported` is set already; the caller clears it
// when it is activated, so each activation tells once.
TEntity* FindLevel(TTool* tool, std::string_view line, bool& reported);

}  // namespace sulka
