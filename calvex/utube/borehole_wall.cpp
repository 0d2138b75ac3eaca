// Heat content of the borehole inside its wall.
#include "calvex/utube/borehole_wall.h"

#include <algorithm>

#include "calvex/utube/freezing.h"

namespace calvex {

namespace {

// Sums heat terms cell by cell over the columns inside the borehole wall and the layers down to
// kmab, cut to the grid's depth. The sensible rise and the latent heat share this loop and hand it
// their cell term, while the update rise walks a narrower range of its own. Each of the three
// returns zero when the array it needs is shorter than TEMP.
template <class F>
double over_borehole(const EWSCOM& e, const UTubeArrays& a, F cell_value) {
    const BoreholeWall wall = borehole_wall(e);
    if (wall.inside < 1 || wall.ground > e.ima) return 0.0;
    double sum = 0.0;
    for (int k = 1; k <= std::min(e.kmab, e.kma); ++k)
        for (int i = 1; i <= wall.inside; ++i) sum += cell_value(a.cell(i, k));
    return sum;
}

}  // namespace

double borehole_sensible_rise(const EWSCOM& e, const UTubeArrays& a) {
    if (a.storage_capacity.size() < a.TEMP.size()) return 0.0;
    return over_borehole(e, a, [&](std::size_t m) {
        return a.ZELLTYP[m] > 0 ? a.storage_capacity[m] * (a.TEMP[m] - a.TALT[m]) : 0.0;
    });
}

double borehole_update_rise(const EWSCOM& e, const UTubeArrays& a, int layers) {
    const BoreholeWall wall = borehole_wall(e);
    if (a.solved_temperature.size() < a.TEMP.size()) return 0.0;
    double sum = 0.0;
    // Where the wall lies at NSAEUL the column range is empty and the sum is zero; type 7 with
    // NSAEUL 2 takes columns 3 and 4.
    for (int k = 1; k <= std::min({e.kmab, e.kma, layers}); ++k)
        for (int i = std::max(e.NSAEUL + 1, 1); i <= std::min(wall.inside, e.ima); ++i) {
            const std::size_t m = a.cell(i, k);
            const int code = a.ZELLTYP[m];
            if ((code <= 0 && code != FREEZING && code != THAWING) || code == SURFACE_FREE)
                continue;
            const double T = a.solved_temperature[m];
            if (a.TEMP[m] != T) sum += freezing_capacity(e, a, m, i, T) * (a.TEMP[m] - T);
        }
    return sum;
}

double borehole_latent_heat(const EWSCOM& e, const UTubeArrays& a) {
    if (a.EISDAT.size() < a.TEMP.size()) return 0.0;
    return over_borehole(e, a, [&](std::size_t m) { return a.EISDAT[m]; });
}

}  // namespace calvex
