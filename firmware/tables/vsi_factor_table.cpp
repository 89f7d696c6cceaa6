#include "tables/vsi_tables.h"

#include <iterator>

// Bounds are the pressure counts of 1000, 2000 ... 39000 ft of pressure altitude (within 35 ft);
// the factor is 66 times the ft/min one VSI count stands for in that band, growing with height as
// the air thins.
constexpr VsiFactorTable vsi_factor_table = {
    {3213, 3084, 2958, 2837, 2719, 2604, 2493, 2385, 2281, 2180,
     2082, 1986, 1894, 1805, 1719, 1635, 1555, 1476, 1401, 1328,
     1257, 1189, 1123, 1059, 997,  938,  880,  825,  772,  720,
     671,  623,  577,  533,  490,  449,  410,  372,  336},
    {751,  775,  793,  826,  847,  869,  900,  925,  961,  990,
     1020, 1052, 1086, 1111, 1162, 1204, 1234, 1282, 1315, 1369,
     1408, 1470, 1515, 1562, 1612, 1694, 1754, 1785, 1886, 1923,
     2040, 2083, 2173, 2272, 2325, 2439, 2564, 2631, 2857, 2941},
};

namespace {

constexpr bool bounds_descend()
{
    for (std::size_t i = 1; i < std::size(vsi_factor_table.bounds); ++i) {
        if (vsi_factor_table.bounds[i] >= vsi_factor_table.bounds[i - 1]) {
            return false;
        }
    }
    return true;
}

constexpr bool factors_ascend()
{
    for (std::size_t i = 1; i < std::size(vsi_factor_table.factors); ++i) {
        if (vsi_factor_table.factors[i] <= vsi_factor_table.factors[i - 1]) {
            return false;
        }
    }
    return true;
}

}  // namespace

// The row search counts bounds greater than n, which only works on a strictly descending list.
static_assert(bounds_descend(), "vsi factor bounds must descend");
static_assert(factors_ascend(), "vsi factors must grow with altitude");
// One more factor than bounds: the last row has no lower bound.
static_assert(std::size(vsi_factor_table.factors) == std::size(vsi_factor_table.bounds) + 1);
static_assert(vsi_factor_table.bounds[0] == 3213 && vsi_factor_table.bounds[38] == 336);
static_assert(vsi_factor_table.factors[0] == 751 && vsi_factor_table.factors[39] == 2941);
