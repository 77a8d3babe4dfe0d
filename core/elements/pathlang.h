#pragma once
// The dotted path language: "Layers.FINDELEMENTBYNAME(a).Name" walks from an
// element through published properties, children and the built-in functions
// to a text, a list of texts (one per element of a container) or an element.
// Failures raise Exception with the Czech text and the 1-based position.

#include <string>
#include <string_view>
#include <vector>

#include "core/elements/forward.h"

namespace sulka {

std::string GetTextByPath(TElement* from, std::string_view path);
std::vector<std::string> GetTextListByPath(TElement* from, std::string_view path);
TElement* GetElementByPath(TElement* from, std::string_view path);

}  // namespace sulka
