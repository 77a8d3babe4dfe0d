#pragma once
// Frees a record pxlib retrieved (PX_retrieve_record): its texts, its
// values and the array, as pxlib leaves that to the caller.

extern "C" {
#include <paradox.h>
}

inline void FreePxRecord(pxdoc_t* doc, pxval_t** v, int fields) {
  for (int i = 0; i < fields; ++i) {
    if (v[i]->type == pxfAlpha && v[i]->value.str.val) doc->free(doc, v[i]->value.str.val);
    doc->free(doc, v[i]);
  }
  doc->free(doc, v);
}
