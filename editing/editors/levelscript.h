#pragma once
// Editors and selectors find their layers by script lines held in their
// level-name properties: the line runs in a command interpreter of its own
// and its result is the handle of the layer.

#include <string>
#include <string_view>

namespace sulka {

class TElement;
class TEntity;

// The text that stands for "$USR" in level names. Nothing in the program
// sets it; a plug-in may, so it is empty otherwise.
std::string& UserFolderText();

// The entity the line names, after every "$USR" (in any letter case) was
// replaced by the user-folder text; nil when the line names nothing, names
// no entity, or fails.
TEntity* RunLevelScript(std::string_view line);
// The same with the element as the line's input and without the
// replacement.
TEntity* RunElementScript(TElement* input, std::string_view line);

}  // namespace sulka
