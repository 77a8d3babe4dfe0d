#pragma once
// The working sets a layer tool keeps as its named children while it runs:
// each run makes them afresh, so nothing of an earlier run is left in them.

#include "core/elements/element.h"

namespace sulka {

// Frees the tool's child of that name, if any, and makes the element its
// child under that name.
template <class T>
T* FreshChild(TEntity* tool, T* fresh, const char* name) {
  if (TElement* old = tool->FindElementByName(name)) tool->FreeElement(old);
  fresh->SetName(name);
  tool->SetNextElement(fresh);
  return fresh;
}

inline void FreeChild(TEntity* tool, const char* name) {
  if (TElement* old = tool->FindElementByName(name)) tool->FreeElement(old);
}

}  // namespace sulka
