/*
 * Answers forestry table lookups from constants compiled into the program: stock and basal area
 * for a species code, height and diameter, regeneration felling percentages, minimum shares of
 * species by forest type, thinning values, and the sorting of land codes into three kinds. A stock
 * query goes from the code to a group number, which picks both a volume formula and a stock
 * polynomial, and the basal area is derived from that same result. The other lookups are
 * independent of it and mostly answer 0, false or an empty result for input outside their tables.
 * Only the land-code limits are changeable state: they come from an INI file on first use, are
 * shared by all threads, and can be reloaded or forgotten.
 */
#include "forestdata/codelists/tables/yieldtables.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "core/base/numtext.h"
#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/files/inifile.h"
#include "forestdata/codelists/tables/skupinydrevin.h"
#include "forestdata/codelists/util/routines.h"

namespace sulka {

namespace {

// --- Yield tables -------------------------------------------------------------------------

// The stock-over-height polynomial of each group (H^5 down to the constant),
// with the height it is capped at and the stock each metre above adds.
struct StockPolynomial {
  double C[6];
  // Height from which the polynomial is no longer followed and growth becomes linear; kNoCap
  // switches this off, and PerMetre is then not used.
  double Cap;
  double PerMetre;
};

// Compared for exact equality, so a real cap can't be 0.
constexpr double kNoCap = 0;

// The position of a row is the group number that GetDrevinaSkupina returns and that TreeVolumes
// switches on. Moving a row without moving its case there would pair the stock of one group with
// the tree volumes of another.
constexpr StockPolynomial kStock[kSiteClassGroupCount] = {
    {{-3.337858e-06, 0.0002611765, -0.007342272, 0.4725315, 11.43678, -9.9649}, 45, 38},
    {{-6.23041e-06, 0.0006255685, -0.02900866, 0.9274968, 5.29123, -3.323526}, 40, 23},
    {{-8.223272e-06, 0.000770277, -0.03002448, 0.8720092, 7.304262, -5.010821}, kNoCap, 0},
    {{-7.245857e-06, 0.001006349, -0.05159644, 1.436948, 6.483743, -4.664736}, kNoCap, 0},
    {{4.280925e-06, -0.0007935021, 0.04154725, -0.5505593, 14.23112, -13.42907}, 40, 23},
    {{-1.764446e-05, 0.001914963, -0.07104336, 1.314453, 3.622401, 0.6558711}, 40, 32},
    {{-9.034502e-06, 0.0008566892, -0.03115062, 0.6900244, 4.16648, -4.790424}, kNoCap, 0},
    {{-7.095541e-07, 0.0002476178, -0.01391729, 0.5784896, 3.660323, -1.603128}, kNoCap, 0},
    {{3.148896e-05, -0.002171724, 0.03740009, 0.3607632, 1.149221, 0.1822508}, kNoCap, 0},
    {{-7.142145e-06, 0.0003077536, 0.004553574, 0.2697607, 1.128143, 0.7945997}, kNoCap, 0},
    {{-1.669336e-05, 0.001945142, -0.06856329, 1.239956, 1.17912, -1.810632}, kNoCap, 0},
    {{-9.559409e-06, 0.0005978408, -0.009466462, 0.3806145, 3.173368, 4.506102}, kNoCap, 0},
    {{-6.289606e-07, -5.065974e-05, 0.004575053, 0.1702549, 13.8955, 0.4598147}, kNoCap, 0},
};

double P(double x, double y) { return PowerFast(x, y); }

// For group 0 at 10 m the terms add up to about 146.6. At 47 m the polynomial is taken at its cap
// of 45 m and 2 * 38 = 76 is added. The group isn't checked here; the caller must have compared it
// with kSiteClassGroupCount.
double StockPerHectare(int group, double h) {
  const StockPolynomial& s = kStock[group];
  const double top = s.Cap != kNoCap && h > s.Cap ? s.Cap : h;
  double v = s.C[0] * P(top, 5) + s.C[1] * P(top, 4) + s.C[2] * P(top, 3) + s.C[3] * P(top, 2) + s.C[4] * top + s.C[5];
  // Without a cap top equals h, so this step is reached only by capped groups above their cap.
  if (top < h) v += s.PerMetre * (h - s.Cap);
  return v;
}

// Multiplied by the square of a diameter in centimetres this gives the area of the circle in
// square metres: 20 cm gives 400 * 3.1415926 / 40000, about 0.0314.
constexpr double kPi4 = 3.1415926 / 40000;

// The mean-tree volumes V1 (net) and V2 (gross) of a group.
void TreeVolumes(int group, double h, double d, double& v1, double& v2) {
  // Some formulas below take the diameter as given and others take it plus 1, and group 2 uses
  // both. The coefficients belong to the one written beside them, so d and D can't be swapped.
  const double D = d + 1;
  switch (group) {
    case 0:
      v2 = 4.01384e-05 * P(D, 1.821816) * P(h, 1.132062);
      v1 = v2 - 0.00928540767 * P(D, -1.02037409) * P(h, 0.896100664);
      return;
    case 1:
      // The exponent itself falls with the diameter and uses the base-10 logarithm, whereas groups
      // 8 and 9 use the natural one.
      v2 = 3.034274e-05 * P(D, 2.0752378 - 0.0124923 * std::log10(D)) * P(h, 0.9610277);
      v1 = v2 - 0.071975247126 * P(D, -2.12448503) * P(h, 1.37259082);
      return;
    case 2:
      v2 = (5.219852e-05 * P(d, 1.734207) + 0.000297247) * P(h, 1.159614);
      v1 = v2 - 0.01667506 * P(h, 1.083725) * P(D, -1.440381);
      return;
    case 3:
    // Groups 3 and 12 share these tree volumes but have separate rows in kStock, so their stock
    // per hectare still differs.
    case 12:
      v2 = 4.48581e-05 * P(D, 1.8401) * P(h, 1.10613);
      v1 = v2 - 0.0299553985 * P(D, -1.30154794) * P(h, 0.739959);
      return;
    // Both volumes are a cylinder of diameter d and height h times a factor: f4 for the gross
    // volume, a4 + b4 for the net one. The factors divide by d and h, so neither may be 0; the
    // size test in ComputeTabulkovaZasoba sees to that.
    case 4: {
      const double f4 = 0.462072828 + 0.431461468 / d + 0.74623908 / P(d, 2) - 0.906163094 / P(d, 3) +
                        0.000995857017 * h - 6.72924823e-06 * d * h - 9.81844892e-07 * P(d, 2) * h +
                        7.7539933e-09 * P(d, 3) * h;
      const double a4 = 0.446734203 + 5.98292446 / h - 2.08602528 / P(h, 2) - 14.9126481 / d +
                        0.0869829035 * h / d + 0.00105976318 * P(h, 2) / d;
      const double b4 = -26.8673666 / P(d, 2) + 16.7799101 * h / P(d, 2) - 0.221473958 * P(h, 2) / P(d, 2) +
                        223.051911 / P(d, 3) - 53.892038 * h / P(d, 3) - 1.01188892 * P(h, 2) / P(d, 3);
      v2 = kPi4 * P(d, 2) * h * f4;
      v1 = kPi4 * P(d, 2) * h * (a4 + b4);
      return;
    }
    // Same scheme as group 4, with f5 as the gross factor and g5 as the net one.
    case 5: {
      const double f5 = 0.676631311 - 0.0142524815 * d + 0.000291806808 * P(d, 2) - 2.11296852e-06 * P(d, 3) -
                        0.00312671449 * h + 0.000266625592 * d * h - 5.91398197e-06 * P(d, 2) * h +
                        4.18813634e-08 * P(d, 3) * h;
      const double g5 = 0.564707688 - 2.32565273 / d + 39.259493 / P(d, 2) - 233.762065 / P(d, 3) -
                        0.00141540405 * h - 1.82856747e-06 * d * h + 6.20653033e-07 * P(d, 2) * h -
                        4.76942633e-09 * P(d, 3) * h;
      v2 = kPi4 * P(d, 2) * h * f5;
      v1 = kPi4 * P(d, 2) * h * g5;
      return;
    }
    case 6: {
      const double e = d + 0.8;
      v2 = 3.09165768e-05 * P(e, 2) * h + 2.3670006e-07 * P(e, 2) * P(h, 2) - 1.70369517e-07 * P(e, 3) * h;
      // The floor keeps the gross volume above 0, because the caller divides by it and treats 0 or
      // less as having no table stock.
      if (v2 <= 0) v2 = 0.00001;
      // The net volume is fitted on a reduced diameter and height. The caller lets through only d
      // of at least 6 and h of at least 4, so f is at least 5 and g at least 2.
      const double f = d - 1;
      const double g = h - 2;
      v1 = 4.54715242e-05 * P(f, 2) * g - 0.0002 - 3.93837738e-08 * P(f, 2) * P(g, 2) -
           7.78230466e-08 * P(f, 3) * g;
      return;
    }
    case 7:
      v2 = P(h, 1.315372) * (64.34456 * std::exp(-20.41107 * P(d + 8, -0.2318491)) - 0.00023);
      // Below 4.5 m the curve has no value: no net volume.
      v1 = h > 4.5 ? P(h - 4.5, 1.08471) * (31152.38 * std::exp(-23.18602 * P(d + 5.5, -0.1425706)) - 0.00115) : 0;
      return;
    case 8:
      v2 = 2.9878649e-05 * P(D, 2.25569529 - 0.064301769 * std::log(D)) *
           P(h, 0.771934004 + 0.063258505 * std::log(h));
      // Under 0.011 the difference would be negative, and a negative base has no real value under
      // a fractional exponent. Such small stems get no net volume: a gross volume of 0.008 gives
      // 0. Group 9 does the same with 0.01.
      v1 = v2 < 0.011 ? 0 : 1.00849912 * P(v2 - 0.011, 0.9928);
      return;
    case 9:
      v2 = 2.3284e-05 * P(D, 1.8703 - 0.0068 * std::log(D)) * P(h, 1.1769 + 0.0346 * std::log(h));
      v1 = v2 < 0.01 ? 0 : 1.066333 * P(v2 - 0.01, 1.027266);
      return;
    case 10:
    case 11: {
      // Groups 10 and 11 share one curve, which group 10 enters with its diameter enlarged by a
      // third: 15 cm is read as 20.
      const double q = group == 10 ? d / 3 * 4 : d;
      v2 = P(h, 1.229) * (0.691360261 * std::exp(-39.274379004076738 * P(q + 12, -0.62254676)) - 0.0002);
      // The factor h - 3 is positive for the heights the caller lets through, which start at 4 m.
      v1 = (h - 3) * (1948936330 * std::exp(-34.444916539252052 * P(q + 6, -0.09480205)) - 0.0025);
      return;
    }
    default:
      v1 = v2 = 0;
      return;
  }
}

// --- Regeneration fellings ---------------------------------------------------------------

constexpr uint8_t kProcentoTO[kProcentoTORows][kProcentoTOColumns] = {
    {0, 0, 0, 0, 0, 0},          {0, 0, 0, 0, 2, 8},          {0, 0, 4, 12, 18, 18},
    {12, 25, 30, 29, 25, 22},    {86, 67, 50, 40, 33, 29},    {100, 100, 88, 67, 50, 40},
    {100, 100, 100, 100, 88, 67}, {100, 100, 100, 100, 100, 100},
};

// --- Minimum shares ------------------------------------------------------------------------

struct MzdData {
  int32_t HS;
  // Types of three characters and groups of two, separated by commas. The comma after a group
  // matters: FindMzdForHs looks for "4N," so that the group isn't found inside the type "4N4,".
  std::string_view LesniTypy;
  // Empty marks a general row, used when no row of the same kind names the stand's main species.
  std::string_view HlavniDrevina;
  int32_t MinPodil;
  // Has a comma at both ends as well as between codes, so that a code searched with its commas
  // matches whole codes only: ",DB," isn't found in ",DBZ,".
  std::string_view Dreviny;
};

// The order of rows is part of the data. Callers receive the row number counted from 1, and within
// a class of match the later row replaces the earlier one. "4K" with no main species is found in
// row 27 as part of "4K9" and then in row 32 as "4K,", and row 32 is the answer.
constexpr MzdData kMzd[kMzdRowCount] = {
    {13, "0M,0K,0C,0Q,0P,0O,", "", 5, ",BK,DB,DBZ,JR,JD,DBC,BR,"},  // 1
    {13, "1M,", "", 15, ",DB,DBZ,BR,HB,LP,LPV,JD,DBC,"},  // 2
    {13, "0N,", "", 10, ",BK,BR,DB,DBZ,JD,"},  // 3
    {19, "1L,2L,", "", 15, ",LP,LPV,JV,KL,JL,JLV,JLH,HB,BB,BRK,DB,DBZ,VL,ORC,"},  // 4
    {19, "1U,", "", 15, ",JL,JLV,JLH,LP,LPV,OL,VR,OS,DB,DBZ,VL,"},  // 5
    {19, "3U,", "", 15, ",BK,JV,KL,JL,JLV,JLH,LP,LPV,JD,OL,DB,DBZ,JS,"},  // 6
    {21, "1N,2N,1C,2C,3N4,4N4,2M9,2K9,3M9,4M9,", "", 30, ",BK,DB,DBZ,LP,LPV,HB,JD,BR,"},  // 7
    {21, "1N,2N,1C,2C,3N4,4N4,2M9,2K9,3M9,4M9,", "DB", 30, ",BK,LP,LPV,HB,BR,JD,DB,DBZ,"},  // 8
    {21, "1A,2A,2S9,2B9,2D9,", "", 30, ",BK,DB,DBZ,LP,LPV,JV,KL,HB,JS,JD,BRK,BB,TS,"},  // 9
    {21, "1A,2A,2S9,2B9,2D9,", "DB", 30, ",BK,LP,LPV,JV,KL,HB,JS,JL,JLV,JLH,JD,BRK,BB,TS,DB,DBZ,"},  // 10
    {23, "1K,2K,1I,2I,2M,3M,4M,1S0,1S1,1S6,2S6,1S7,2S7,2S0,3K0,3K5,3I5,", "", 25, ",BK,DB,DBZ,LP,LPV,HB,JD,BR,DG,"},  // 11
    {23, "1K,2K,1I,2I,2M,3M,4M,1S0,1S1,1S6,2S6,1S7,2S7,2S0,3K0,3K5,3I5,", "DB", 25, ",BK,LP,LPV,HB,JD,DB,DBZ,"},  // 12
    {25, "1H,2H,1B,2B,1D,2D,1W,2W,1V,2V,1O,2O,1S,2S,", "", 20, ",BK,LP,LPV,HB,JV,KL,JS,JL,JLV,JLH,JD,JDO,TR,BRK,BB,DB,DBZ,"},  // 13
    {27, "1P,2P,1Q,2Q,3Q,4Q,3P,5Q,", "", 20, ",BK,DB,DBZ,BR,JD,OS,"},  // 14
    {27, "1P,2P,1Q,2Q,3Q,4Q,3P,5Q,", "DB", 20, ",BK,DB,DBZ,BR,JD,OS,"},  // 15
    {29, "1T9,", "", 65, ",DB,DBZ,BR,OL,"},  // 16
    {29, "1T,", "", 75, ",DB,DBZ,BR,OL,"},  // 17
    {29, "1G,", "", 90, ",OL,VR,"},  // 18
    {29, "3L,5L,", "", 70, ",JV,KL,OL,"},  // 19
    {31, "3C,4C,5C,", "", 30, ",BK,DB,DBZ,LP,LPV,JD,HB,JV,KL,BRK,TR,"},  // 20
    {31, "3C,4C,5C,", "BO", 30, ",BK,DB,DBZ,LP,LPV,JD,HB,"},  // 21
    {31, "3A3,3A9,4A9,5A9,3W9,3W4,4W4,4W9,", "", 30, ",BK,DB,DBZ,LP,LPV,JV,KL,JS,JL,JLV,JLH,JD,HB,BRK,TR,"},  // 22
    {35, "3W,4W,5W,", "", 70, ",BK,DB,DBZ,JV,KL,JS,LP,LPV,JD,JL,JLV,JLH,HB,BRK,TR,"},  // 23
    {39, "0T,0G,", "", 5, ",DB,DBZ,JD,BR,OS,"},  // 24
    {39, "2T,3T,5T,", "", 10, ",DB,DBZ,JD,BR,OS,"},  // 25
    {39, "3R,5R,", "", 5, ",BR,"},  // 26
    {41, "3N,4N,3K9,4K9,", "", 30, ",BK,JD,LP,LPV,DB,DBZ,DG,"},  // 27
    {41, "3N,4N,3K9,4K9,", "BO", 30, ",BK,DB,DBZ,LP,LPV,JD,"},  // 28
    {41, "3N,4N,3K9,4K9,", "BK", 30, ",BK,DB,DBZ,JD,LP,LPV,"},  // 29
    {41, "3F,4F,3A,4A,3S9,4S9,3B6,3B9,4B9,3D6,3D9,4D9,", "", 30, ",BK,JD,JV,KL,JS,JL,JLV,JLH,LP,LPV,HB,DG,"},  // 30
    {41, "3F,4F,3A,4A,3S9,4S9,3B6,3B9,4B9,3D6,3D9,4D9,", "BK", 30, ",BK,JD,JV,KL,JS,JL,JLV,JLH,LP,LPV,HB,"},  // 31
    {43, "3K,4K,3I,4I,5M1,5M2,5M3,5M5,5K5,5K6,5I4,", "", 25, ",BK,DB,DBZ,LP,LPV,HB,JD,DG,"},  // 32
    {43, "3K,4K,3I,4I,5M1,5M2,5M3,5M5,5K5,5K6,5I4,", "BO", 25, ",BK,DB,DBZ,LP,LPV,HB,JD,"},  // 33
    {43, "3K,4K,3I,4I,5M1,5M2,5M3,5M5,5K5,5K6,5I4,", "BK", 25, ",BK,DB,DBZ,LP,LPV,HB,JD,"},  // 34
    {45, "3S,4S,3B,4B,3D,4D,3H,4H,", "", 25, ",BK,JD,LP,LPV,JV,KL,JS,JL,JLV,JLH,DB,DBZ,JDO,HB,TR,"},  // 35
    {45, "3S,4S,3B,4B,3D,4D,3H,4H,", "BK", 25, ",BK,DB,DBZ,JD,LP,LPV,JV,KL,JS,JL,JLV,JLH,HB,TR,JDO,"},  // 36
    {45, "3S,4S,3B,4B,3D,4D,3H,4H,", "DB", 25, ",BK,LP,LPV,JD,JV,KL,JS,JL,JLV,JLH,HB,TR,JDO,DB,DBZ,"},  // 37
    {47, "3V,4V,3O,", "", 25, ",BK,JD,DB,DBZ,LP,LPV,JV,KL,JS,JL,JLV,JLH,JDO,HB,"},  // 38
    {47, "3V,4V,3O,", "DB", 25, ",BK,LP,LPV,HB,JV,KL,JS,JL,JLV,JLH,JD,DB,DBZ,"},  // 39
    {47, "3V,4V,3O,", "BK", 25, ",BK,DB,DBZ,JD,LP,LPV,JV,KL,JS,JL,JLV,JLH,HB,"},  // 40
    {47, "4O,4P,", "", 25, ",BK,JD,DB,DBZ,LP,LPV,OS,JDO,"},  // 41
    {47, "4O,4P,", "BO", 25, ",BK,DB,DBZ,JD,LP,LPV,BR,OS,"},  // 42
    {47, "4O,4P,", "DB", 25, ",BK,JD,LP,LPV,"},  // 43
    {51, "5N,6N,5M9,5K9,6K9,", "", 30, ",BK,JD,JV,KL,LP,LPV,DG,"},  // 44
    {51, "5N,6N,5M9,5K9,6K9,", "BK", 30, ",BK,JD,JV,KL,LP,LPV,DG,"},  // 45
    {51, "5S9,6S9,5B9,6B9,6B6,5D9,5F,6F,5A,6A,", "", 30, ",BK,JD,JV,KL,JS,JL,JLV,JLH,LP,LPV,DG,"},  // 46
    {51, "5S9,6S9,5B9,6B9,6B6,5D9,5F,6F,5A,6A,", "BK", 30, ",BK,JD,JV,KL,JS,JL,JLV,JLH,LP,LPV,"},  // 47
    {51, "5U,", "", 30, ",BK,JL,JLV,JLH,LP,LPV,JD,JV,KL,JS,"},  // 48
    {53, "5K,6K,5I,6I,6M,", "", 25, ",BK,JD,LP,LPV,DG,"},  // 49
    {55, "5S,6S,5B,6B,5D,6D,5H,6H,", "", 25, ",BK,JD,JV,KL,JL,JLV,JLH,LP,LPV,JS,JDO,TR,"},  // 50
    {55, "5S,6S,5B,6B,5D,6D,5H,6H,", "BK", 25, ",BK,JD,JV,KL,JL,JLV,JLH,LP,LPV,JS,JDO,"},  // 51
    {57, "5V,6V,", "", 25, ",BK,JD,JV,KL,JL,JLV,JLH,LP,LPV,JS,JDO,"},  // 52
    {57, "5O,6O,5P,6P,6Q,", "", 25, ",BK,JD,JDO,BR,OS,"},  // 53
    {59, "2G,3G,4G,3V9,3V8,4V9,4V8,", "", 20, ",BK,JD,DB,DBZ,JV,KL,LP,LPV,OL,OS,"},  // 54
    {59, "2G,3G,4G,3V9,3V8,4V9,4V8,", "DB", 20, ",BK,JD,JV,KL,LP,LPV,DB,DBZ,"},  // 55
    {59, "5G,6G,", "", 15, ",BK,JD,JV,KL,OL,OS,"},  // 56
    {59, "5V9,6V9,5V7,6V7,6V8,", "", 20, ",BK,JD,JV,KL,OL,OS,"},  // 57
    {59, "0G9,0G8,", "", 5, ",JD,DB,DBZ,BR,OL,OS,"},  // 58
    {59, "4R,", "", 5, ",BR,JD,"},  // 59
    {71, "7M9,7K9,7S9,7N,7F,7A,", "", 15, ",BK,JD,JV,KL,JR,"},  // 60
    {73, "7M,7K,", "", 15, ",BK,JD,JR,"},  // 61
    {75, "7S,7B,", "", 15, ",BK,JD,JR,JV,KL,"},  // 62
    {77, "7V,7O,7P,7Q,", "", 10, ",BK,JD,JR,JV,KL,BR,"},  // 63
    {77, "8V,8O,8P,", "", 5, ",JD,JR,"},  // 64
    {79, "6T,7T,7G,7V9,8V9,", "", 5, ",JD,JR,"},  // 65
    {79, "8Q,8T,8G,7R,6R,", "", 5, ",BR,JD,JR,"},  // 66
    {1, "0X,", "", 10, ",BK,DB,DBZ,HB,LP,LPV,DBP,BRK,MK,BB,"},  // 67
    {1, "0Z,", "", 5, ",BK,BR,DB,DBZ,JD,"},  // 68
    {1, "0Y,", "", 5, ",BK,BR,DB,DBZ,JD,"},  // 69
    {1, "1X,", "", 90, ",DB,DBZ,DBP,HB,LP,LPV,BB,BRK,MK,BR,JV,KL,JS,JL,JLV,JLH,"},  // 70
    {1, "2X,", "", 90, ",BK,DB,DBZ,HB,LP,LPV,JV,KL,JS,JL,JLV,JLH,BRK,MK,BB,TS,"},  // 71
    {1, "3X,4X,", "", 80, ",BK,DB,DBZ,LP,LPV,HB,JV,KL,JS,JL,JLV,JLH,JD,BRK,MK,BB,TS,"},  // 72
    {1, "1Z,", "", 70, ",DB,DBZ,HB,LP,LPV,BR,BRK,MK,"},  // 73
    {1, "2Z,2Y,", "", 60, ",BK,DB,DBZ,LP,LPV,BR,HP,"},  // 74
    {1, "3Z,4Z,3Y,4Y,", "", 30, ",BK,DB,DBZ,JD,BR,"},  // 75
    {1, "5Z,6Z,5Y,6Y,", "", 30, ",BK,JD,BR,JR,JV,KL,"},  // 76
    {1, "7Y,7Z,", "", 10, ",BK,JD,BR,JR,"},  // 77
    {1, "8Y,", "", 5, ",BR,JR,"},  // 78
    {1, "1J,", "", 95, ",DB,DBZ,JV,KL,HB,LP,LPV,JL,JLV,JLH,BRK,MK,BB,TS,TR,JS,"},  // 79
    {1, "3J,", "", 90, ",BK,JV,KL,LP,LPV,DB,DBZ,HB,JS,JL,JLV,JLH,BRK,MK,TS,JD,"},  // 80
    {1, "5J,", "", 60, ",BK,JV,KL,JD,JL,JLV,JLH,LP,LPV,JS,"},  // 81
    {1, "6L,", "", 70, ",BK,OLS,JV,KL,JS,OL,JD,"},  // 82
    {1, "0R,", "", 5, ",BRP,BL,"},  // 83
    {1, "0R5,0R6", "", 1, ",BRP,KOS,"},  // 84
    {1, "8R,", "", 1, ",BRP,KOS,JR,"},  // 85
    {1, "9R,", "", 0, ",BRP,JR,"},  // 86
    {2, "8Z,8N,8F,8A,8M,8K,8S,", "", 0, ",BK,JR,BR,JV,KL,"},  // 87
    {3, "9K,9Z,9Y,", "", 0, ",JR,"},  // 88
};

// --- Thinning ------------------------------------------------------------------------------

// [species class 1..5][stocking 7..10][age decade 1..9]
constexpr int8_t kProbirky[5][4][9] = {
    {{0, 1, 2, 2, 2, 2, 2, 2, 2}, {0, 2, 3, 3, 2, 2, 2, 2, 2}, {0, 7, 4, 3, 3, 3, 3, 2, 2},
     {0, 14, 12, 11, 9, 8, 7, 6, 6}},
    {{10, 4, 4, 4, 3, 2, 2, 2, 2}, {29, 4, 4, 4, 4, 3, 3, 3, 2}, {38, 16, 7, 5, 4, 4, 3, 3, 3},
     {47, 24, 17, 12, 10, 8, 7, 6, 6}},
    {{4, 4, 5, 5, 4, 3, 3, 3, 2}, {6, 4, 6, 6, 5, 4, 3, 3, 3}, {14, 7, 7, 6, 6, 5, 4, 3, 3},
     {19, 15, 14, 12, 11, 10, 9, 8, 8}},
    {{0, 2, 1, 2, 2, 2, 1, 1, 1}, {0, 10, 4, 2, 2, 2, 2, 1, 1}, {0, 16, 13, 10, 6, 4, 2, 1, 1},
     {0, 21, 21, 18, 16, 13, 11, 10, 9}},
    {{0, 3, 3, 3, 3, 2, 2, 2, 2}, {0, 8, 3, 4, 3, 3, 2, 2, 2}, {0, 17, 9, 3, 3, 3, 2, 2, 2},
     {0, 26, 17, 12, 10, 8, 7, 6, 6}},
};

// --- Land-kind limits -------------------------------------------------------------------------

constexpr SpodniMeze kDefaultMeze{100, 500, 900};

// Read once before the first use: the codes of non-stand land must never
// be sorted by limits that were never read.
struct MezeState {
  std::mutex Mutex;
  // Set last and with release order, so a thread that reads true with acquire order also sees the
  // limits stored before it.
  std::atomic<bool> Loaded{false};
  std::atomic<int32_t> Bezlesi{0}, Jine{0}, Ostatni{0};
};

// A local static is built on the first call, and the language guards that against several threads
// arriving at once. It also makes the state usable from initialisers of other globals.
MezeState& Meze() {
  static MezeState state;
  return state;
}

// The file in the Windows folder is preferred, and the one in the program folder is opened only
// when the first doesn't exist. The two are never merged: a key absent from the chosen file gets
// its default, even if the other file has it.
SpodniMeze ReadMeze() {
  std::string path = GetWindowsDir();
  AddBackslash(path);
  path += kSpodniMezeIniFile;
  IniFile ini(path);
  if (!ini.FileExists()) ini = IniFile(GetProgramDir() + std::string(kSpodniMezeIniFile));
  auto read = [&ini](std::string_view key, int32_t def) {
    std::string value;
    // A value that isn't a number counts like a missing key, each limit falling back on its own.
    return ini.ReadValue("Global", key, value) ? StrToIntDef(value, def) : def;
  };
  return {read("SpodniMezBezlesi", kDefaultMeze.Bezlesi), read("SpodniMezJine", kDefaultMeze.Jine),
          read("SpodniMezOstatni", kDefaultMeze.Ostatni)};
}

// Once the limits are loaded, callers pass without taking the lock. If reading raises an exception
// the flag stays false, so the next call tries again.
SpodniMeze CurrentMeze() {
  MezeState& s = Meze();
  if (!s.Loaded.load(std::memory_order_acquire)) {
    std::lock_guard lock(s.Mutex);
    // Tested again under the lock, since another thread may have read the file while this one
    // waited. Relaxed order is enough here because the mutex already orders the two threads.
    if (!s.Loaded.load(std::memory_order_relaxed)) {
      const SpodniMeze m = ReadMeze();
      s.Bezlesi = m.Bezlesi;
      s.Jine = m.Jine;
      s.Ostatni = m.Ostatni;
      s.Loaded.store(true, std::memory_order_release);
    }
  }
  return {s.Bezlesi.load(), s.Jine.load(), s.Ostatni.load()};
}

// The number of a code that is a whole number: digits only once trimmed,
// blanks allowed before them but nothing after.
bool CodeNumber(std::string_view code, int32_t& n) {
  const std::string trimmed = TrimSpaces(code);
  if (trimmed.empty()) return false;
  for (char c : trimmed)
    if (c < '0' || c > '9') return false;
  // Converts the text as given and not the trimmed copy, because the trimmed one would let blanks
  // after the number through.
  return TryStrToInt(code, n);
}

}  // namespace

// --- Yield tables ---------------------------------------------------------------------------

TabulkovaZasoba ComputeTabulkovaZasoba(std::string_view code, double h, double d) {
  TabulkovaZasoba z;
  const int group = GetDrevinaSkupina(code.substr(0, 3));
  // Trees of 6 cm and 6 m qualify, and so do lower ones from 4 m if they have at least 10 cm: 10
  // cm with 5 m passes, 8 cm with 5 m doesn't. The formulas aren't evaluated below these sizes,
  // where several would divide by values near 0.
  if (!((d >= 6 && h >= 6) || (d >= 10 && h >= 4))) return z;
  // Must stay ahead of the calls below, as StockPerHectare uses the group as an array index.
  if (group >= kSiteClassGroupCount) return z;
  TreeVolumes(group, h, d, z.V1, z.V2);
  z.V3 = StockPerHectare(group, h);
  // A gross volume of 0 or below leaves the table stock undefined: none.
  z.V4 = z.V2 > 0 ? z.V3 * z.V1 / z.V2 : 0;
  // Group 0 alone drops small stocks: 4.9 becomes 0 here but stays 4.9 in the other groups.
  if (group == 0 && z.V4 < 5) z.V4 = 0;
  // The net formulas subtract a term from the gross volume and can fall below 0 for thin trees;
  // negative results are reported as 0.
  if (z.V1 < 0) z.V1 = 0;
  if (z.V4 < 0) z.V4 = 0;
  return z;
}

// V3 / V2 is the number of mean trees on a hectare, and the rest is the cross-section of one. With
// V3 of 300, V2 of 0.5 and d of 20 that is 600 * 0.0314159, about 18.85 square metres.
double ComputeTabulkovaZakladna(std::string_view code, double h, double d) {
  const TabulkovaZasoba z = ComputeTabulkovaZasoba(code, h, d);
  // A stem with practically no net volume counts as having no basal area, even where its stock V3
  // is positive.
  if (z.V1 <= 0.0001) return 0;
  return z.V3 / z.V2 * (PowerFast(d, 2) / 40000) * 3.14159;
}

// --- Regeneration fellings -----------------------------------------------------------------

int ProcentoTOTable(int row, int column) {
  if (row < 0 || row >= kProcentoTORows || column < 1 || column > kProcentoTOColumns) return 0;
  return kProcentoTO[row][column - 1];
}

int32_t LookupProcentoTO(int32_t age, int32_t rotation, int32_t regenerationPeriod) {
  // Halves go to the even number: a period of 25 years gives column 2 and one of 35 gives column
  // 4. A period of 5 gives 0, which is no column, so the answer is 0.
  const int64_t column = RoundHalfEven(regenerationPeriod / 10.0);
  if (column < 1 || column > kProcentoTOColumns) return 0;
  // Rows are ten-year steps of age relative to rotation. At age 100 and rotation 100 this is 49 /
  // 10 = row 4, and with a period of 30 the result is 50; at age 80 it is 29 / 10 = row 2. Ages
  // far off either end use the first or last row, unlike the column, which isn't clamped. The
  // 64-bit sum can't overflow.
  const int64_t row = std::clamp<int64_t>((int64_t{age} - rotation + 49) / 10, 0, kProcentoTORows - 1);
  return kProcentoTO[row][column - 1];
}

// --- Minimum shares --------------------------------------------------------------------------

strlt_MZD GetMzdRow(int i) {
  strlt_MZD row;
  if (i < 1 || i > kMzdRowCount) {
    // Tells a missing row from a real minimum of 0, which rows 86 to 88 have.
    row.MinPodil = -1;
    return row;
  }
  const MzdData& m = kMzd[i - 1];
  row.HS = m.HS;
  row.LesniTypy = m.LesniTypy;
  row.HlavniDrevina = m.HlavniDrevina;
  row.MinPodil = m.MinPodil;
  row.Dreviny = m.Dreviny;
  return row;
}

// Type "4N4" with main species "DB" gives row 8. With "BK" it gives row 7, the general row for the
// type, although row 29 names "BK" for the group "4N": a match on the full type goes before one on
// its group. Type and main species are compared with their case as given.
MzdNalez FindMzdForHs(std::string_view lesniTyp, std::string_view hlavniDrevina) {
  const std::string typ = RemoveBlanks(lesniTyp);
  // Only a three-character type has a group to fall back on. "xx" stands in no row, so the group
  // search then finds nothing.
  const std::string skupina = typ.size() == 3 ? typ.substr(0, 2) + "," : "xx";
  auto contains = [](std::string_view text, std::string_view part) {
    // An empty part is in no text.
    return !part.empty() && text.find(part) != std::string_view::npos;
  };
  // exact, general, group-exact, group-general; the last row of a class wins.
  int found[4] = {0, 0, 0, 0};
  for (int i = 0; i < kMzdRowCount; ++i) {
    const MzdData& m = kMzd[i];
    const bool exact = contains(m.HlavniDrevina, hlavniDrevina);
    const bool general = RemoveBlanks(m.HlavniDrevina).empty();
    if (contains(m.LesniTypy, typ)) {
      if (exact)
        found[0] = i + 1;
      else if (general)
        found[1] = i + 1;
    }
    if (contains(m.LesniTypy, skupina)) {
      if (exact)
        found[2] = i + 1;
      else if (general)
        found[3] = i + 1;
    }
  }
  // The order of the array is the order of preference, and the first class with a row decides.
  for (int row : found)
    if (row != 0) return {std::string(kMzd[row - 1].Dreviny), kMzd[row - 1].MinPodil, row};
  return {};
}

// The species is upper-cased and put between commas before the search, so "db" finds "DB" but not
// "DBZ". When no row fits, the list is empty and the answer is false.
bool IsMelioracniDrevina(std::string_view drevina, std::string_view lesniTyp, std::string_view hlavniDrevina) {
  const std::string key = "," + AsciiUpperCase(RemoveBlanks(drevina)) + ",";
  return FindMzdForHs(lesniTyp, hlavniDrevina).Dreviny.find(key) != std::string::npos;
}

// --- Thinning ------------------------------------------------------------------------------------

int32_t LookupTable3D(int32_t a, int32_t b, int32_t c) {
  if (c > 9) c = 9;
  if (b < 7) return 0;
  if (a < 1 || a > 5 || b > 10 || c < 1) return 0;
  return kProbirky[a - 1][b - 7][c - 1];
}

// --- Land-kind limits -----------------------------------------------------------------------

void LoadSpodniMeze() {
  MezeState& s = Meze();
  std::lock_guard lock(s.Mutex);
  const SpodniMeze m = ReadMeze();
  s.Bezlesi = m.Bezlesi;
  s.Jine = m.Jine;
  s.Ostatni = m.Ostatni;
  s.Loaded.store(true, std::memory_order_release);
}

SpodniMeze GetSpodniMeze() { return CurrentMeze(); }

// Only the flag is cleared; the old numbers stay until the next query reads the file again.
void ForgetSpodniMeze() {
  MezeState& s = Meze();
  std::lock_guard lock(s.Mutex);
  s.Loaded.store(false, std::memory_order_release);
}

// Each kind starts at its own limit and ends just before the next one. With the default limits,
// 100 to 499 belong here, 500 to 899 to IsKodJinePlochy, and 900 upwards to IsKodOstatniPlochy;
// "99" belongs to none. The kinds exclude each other only while the limits ascend, which nothing
// here enforces.
bool IsKodBezlesi(std::string_view code) {
  int32_t n;
  if (!CodeNumber(code, n)) return false;
  const SpodniMeze m = CurrentMeze();
  return m.Bezlesi <= n && n < m.Jine;
}

bool IsKodJinePlochy(std::string_view code) {
  int32_t n;
  if (!CodeNumber(code, n)) return false;
  const SpodniMeze m = CurrentMeze();
  return m.Jine <= n && n < m.Ostatni;
}

bool IsKodOstatniPlochy(std::string_view code) {
  int32_t n;
  if (!CodeNumber(code, n)) return false;
  // The last kind has no upper end.
  return n >= CurrentMeze().Ostatni;
}

}  // namespace sulka
