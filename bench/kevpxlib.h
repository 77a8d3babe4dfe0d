#pragma once
// Every row of Kev table files through pxlib alone: the floor the table
// engine's reads are measured against. Texts count their length into sum.

extern "C" {
#include <paradox.h>
}

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "forestdata/inventory/kev98/kevtables.h"
#include "forestdata/inventory/kev98/schema.h"

inline double PlainPxlibSeconds(const std::string& folder, const std::vector<const sulka::KevTable*>& tables,
                                double& sum) {
  const auto start = std::chrono::steady_clock::now();
  for (const sulka::KevTable* t : tables) {
    FILE* fp = std::fopen(sulka::KevTablePath(folder, t->File).c_str(), "rb");
    if (!fp) continue;
    pxdoc_t* doc = PX_new();
    if (PX_open_fp(doc, fp) < 0) {
      PX_delete(doc);
      std::fclose(fp);
      continue;
    }
    const int n = PX_get_num_records(doc);
    const int nf = PX_get_num_fields(doc);
    for (int r = 0; r < n; ++r) {
      pxval_t** v = PX_retrieve_record(doc, r);
      if (!v) continue;
      for (int i = 0; i < nf; ++i) {
        if (v[i]->type == pxfAlpha && v[i]->value.str.val) {
          sum += double(v[i]->value.str.len);
          doc->free(doc, v[i]->value.str.val);
        }
        doc->free(doc, v[i]);
      }
      doc->free(doc, v);
    }
    PX_close(doc);
    PX_delete(doc);
    std::fclose(fp);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
