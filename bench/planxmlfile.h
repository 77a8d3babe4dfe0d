/*
 * Generates a synthetic forest plan as XML text and hands out its path. PlanFile does the work on
 * its first call, inside the initializer of a static, and later calls return the same path. It
 * writes the nested units first, then the parcels and map lines, with Ring appending each outline
 * to a string that goes to the stream. All values come from loop counters, so each run produces
 * the same content.
 */
#pragma once
// The forest-plan XML file of 50,000 stand groups that the XML benchmarks
// read and export: written once per program into the benchmark folder
// (1,000,000 outline vertices, 100,000 storeys, 300,000 species rows,
// 10,000 parcel parts, 20,000 lines of the map).

#include <cmath>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "benchfolder.h"

namespace sulka::bench {

// A ring of n vertices around (y, x), file coordinates.
inline void Ring(std::string& out, double y, double x, int n) {
  out += "<L>";
  for (int i = 0; i < n; ++i) {
    // Dividing by n - 1 makes the last vertex repeat the first, which closes the ring: n = 5 gives
    // 0, 90, 180, 270 and 360 degrees, a square. n must be at least 2.
    const double a = 6.283185307179586 * i / (n - 1);
    out += fmt::format("<B S=\"{:.2f}${:.2f}\"/>", y + 40 * std::sin(a), x + 40 * std::cos(a));
  }
  out += "</L>\r\n";
}

inline const std::string& PlanFile() {
  static const std::string path = [] {
    const std::string p = BenchFolder("xmlbench") + "/plan.xml";
    // Binary mode keeps the written \r\n and the Windows-1250 bytes unchanged on every platform.
    std::ofstream f(p, std::ios::binary);
    // The letters after \x9a are escaped too, because a hex escape swallows all hex digits that
    // follow, and "e" and "b" are such digits.
    f << "<?xml version=\"1.0\" encoding=\"Windows-1250\"?>\r\n<DATAISLH>\r\n"
         "<LHC LHC_KOD=\"611001\" LHC_NAZ=\"Zku\x9a\x65\x62n\xed celek\" LHP_OD=\"2020\" LHP_DO=\"2029\">\r\n";
    std::string s;
    int group = 0;
    for (int odd = 1; odd <= 50; ++odd) {
      f << fmt::format("<ODD ODD=\"{}\" LES_OBL=\"31\" ODD_PLOCHA=\"150.5\">\r\n", odd);
      for (int dil = 0; dil < 10; ++dil) {
        // Without the cast to char the sum is an int and would be printed as 65 instead of A.
        f << fmt::format("<DIL DIL=\"{}\">\r\n", char('A' + dil));
        for (int por = 0; por < 10; ++por) {
          f << fmt::format("<POR POR=\"{}\" POR_TEXT=\"porost\">\r\n", char('a' + por));
          for (int psk = 1; psk <= 10; ++psk, ++group) {
            s.clear();
            // group runs on through the whole file while psk restarts, so each group has its own
            // place on a grid of 250 by 200. Group 251 lies at y 1000100, x 500100; with radius 40
            // and step 100 the outlines stay 20 apart.
            const double y = 1000000 + (group % 250) * 100.0, x = 500000 + (group / 250) * 100.0;
            s += fmt::format("<PSK PSK=\"{}\" PSK_P0=\"1.25\" PSK_V=\"1.30\" KVAL_P=\"1\" PSK_TEXT=\"skupina\">\r\n<P>",
                             psk);
            Ring(s, y, x, 20);
            s += "</P>\r\n";
            for (int etz = 1; etz <= 2; ++etz) {
              // Age varies within 20 to 149 and ZAKM within 3 to 10: group 100, storey 1 gets 20 +
              // 731 % 130 = 101 and 3 + 101 % 8 = 8.
              s += fmt::format("<ETZ ETAZ=\"{}\" VEK=\"{}\" ZAKM=\"{}\" HS=\"8\" ETAZ_PS=\"50\" ETAZ_PP=\"0.6\" "
                               "TV_POC=\"0\" TO_ZPUSOB=\"\">\r\n",
                               etz, 20 + (group * 7 + etz * 31) % 130, 3 + (group + etz) % 8);
              // The three shares, 60, 20 and 20, add up to 100.
              for (int drv = 0; drv < 3; ++drv)
                s += fmt::format("<DRV DR_ZKR=\"{}\" DR_PODIL=\"{}\" DR_BON_A=\"28\" DR_BON_R=\"2\" DR_TLOUSTKA=\"32\" "
                                 "DR_VYSKA=\"26\" DR_ZAS_TAB=\"320\" DR_ZAS_HA=\"350\" DR_PROC_TV=\"10\" "
                                 "DR_POSKOZ=\"\" DR_KOD=\"{}\"/>\r\n",
                                 drv == 0 ? "SM" : drv == 1 ? "BK" : "MD", drv == 0 ? 60 : 20, 10 + drv);
              s += "</ETZ>\r\n";
            }
            s += "</PSK>\r\n";
            f << s;
          }
          f << "</POR>\r\n";
        }
        f << "</DIL>\r\n";
      }
      f << "</ODD>\r\n";
    }
    f << "</LHC>\r\n";
    for (int i = 0; i < 10000; ++i) {
      s = fmt::format("<P_KN_LHP KATUZE_KOD=\"{}\" NAZEV=\"Lhota\" PARCIS=\"{}\" PARPOD=\"0\" DRUH=\"2\" "
                      "VYMERA=\"1200\" DRUPOZ_KOD=\"10\" LV=\"7\"><P>",
                      600000 + i / 1000, i + 1);
      // Same origin and step as the stand groups, so the parcel outlines lie over them.
      Ring(s, 1000000 + (i % 100) * 100.0, 500000 + (i / 100) * 100.0, 5);
      f << s << "</P></P_KN_LHP>\r\n";
    }
    for (int i = 0; i < 20000; ++i) {
      s = fmt::format("<KLO LIN_DRUH=\"{}\" LIN_BARVA=\"3\" LIN_ZNACKA=\"1100\" L_=\"LIN_SLU\">", 20 + i % 5);
      // Step 50 is less than the ring's width of 80, so neighbouring lines cross.
      Ring(s, 1000000 + (i % 200) * 50.0, 500000 + (i / 200) * 50.0, 5);
      f << s << "</KLO>\r\n";
    }
    f << "</DATAISLH>\r\n";
    return p;
  }();
  return path;
}

}  // namespace sulka::bench
