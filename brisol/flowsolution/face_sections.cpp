// TRANSPART: the horizontal faces of a partly saturated cell shrink with its
// saturated thickness h = clamp((p - 1e5) / (rho g) + dz / 2, 0, dz), mixed
// over the two time levels with the time weighting; the vertical faces keep
// the horizontal cell areas. Faces are arithmetic means of the two
// cross-sections unless cell increments make them differ by more than 10 %.
#include "brisol/flowsolution/face_sections.h"

#include <algorithm>
#include <cmath>

#include "brisol/flowsolution/cell_grid.h"
#include "brisol/properties/liquid_properties.h"
#include "brisol/properties/liquid_storage.h"
#include "brisol/properties/saturation_tables.h"
#include "common/stop.h"

namespace brisol {

namespace {

// Mean of the cross-sections a, a' of a face; d, d' the distances over the
// conductivities of the two cells, w the weight of the cell's own section.
inline double face_mean(double a, double an, double w, double d, double dn, bool harmonic) {
    if (harmonic && std::abs(a - an) > 0.1 * std::max(a, an)) {
        const double denominator = (a > 0.0 ? d / a : 0.0) + (an > 0.0 ? dn / an : 0.0);
        return denominator > 0.0 ? (d + dn) / denominator : 0.0;
    }
    return w * a + (1.0 - w) * an;
}

double distance_over_k(double extent, double k) {
    return k > 0.0 ? extent / k : 0.0;
}

double weight(double own, double other) {
    const double sum = own + other;
    return sum > 0.0 ? own / sum : 1.0;
}

}  // namespace

void TRANSPART(const State& st, PropertyTables& pt, std::span<const double> rowext,
               std::span<const double> colext, std::span<const double> dz,
               std::span<const double> A, std::span<const double> P, std::span<double> arow,
               std::span<double> acol, std::span<double> alay, std::span<const int> densflag,
               std::span<const int> IBOUND, std::span<double> heff, std::span<const double> Pold,
               std::span<const double> B, int switch_, std::span<const double> SW,
               std::span<const int> IROCK, std::span<const double> K, int nincrement) {
    const CellGrid g(st.STEUERCOM);
    const auto n = std::size_t(g.ncell);
    VERIFY(rowext.size() >= n && colext.size() >= n && dz.size() >= n && P.size() >= n &&
               Pold.size() >= n && arow.size() >= n && acol.size() >= n && alay.size() >= n &&
               heff.size() >= n && densflag.size() >= n && IBOUND.size() >= n && K.size() >= n,
           "TRANSPART: cell arrays shorter than the grid");
    const double theta = switch_ < 0 ? 1.0 : st.STEUERCOM.TWFACTOR;
    const bool full = !(st.SCHALTER.STEPMODE == 'u' && switch_ == 0);
    const bool harmonic = nincrement >= 1;
    const double rho0 = st.STOFFDAT.DENS[0];
    const bool twoph = st.STEUERCOM.NPhase >= 2;

    auto at = [](std::span<const double> v, int m) { return v[std::size_t(m - 1)]; };
    const FixedLiquid fixed = full ? FixedLiquid{} : fixed_liquid(st, pt, P, A);
    auto saturated = [&](int m) __attribute__((always_inline)) {
        if (full) return at(dz, m);
        const bool own = densflag[std::size_t(m - 1)] != 0;
        const double rhoa = !own ? rho0 : fixed.fixed ? fixed.rho : rhol(st, pt, P, m, A);
        const double rhob = !own ? rho0 : fixed.fixed ? fixed.rho : rhol(st, pt, P, m, B);
        return theta * liquid_saturated_thickness(at(dz, m), at(P, m), rhoa) +
               (1.0 - theta) * liquid_saturated_thickness(at(dz, m), at(Pold, m), rhob);
    };
    auto code = [&](int m) { return IBOUND[std::size_t(m - 1)]; };

    // Cells in cell order, the position in the grid counted along.
    int m = 0;
    for (int k = 1; k <= g.nlay; ++k)
    for (int r = 1; r <= g.nrow; ++r)
    for (int c = 1; c <= g.ncol; ++c) {
        ++m;
        const auto i = std::size_t(m - 1);
        arow[i] = acol[i] = alay[i] = heff[i] = 0.0;
        if (code(m) == 0) continue;
        const double h = saturated(m);
        int s = full ? 1 : (h < at(dz, m) ? -1 : 0);

        // One horizontal face toward neighbour nb: `across` is the extent that
        // makes the cross-section, `along` the distance weight.
        auto horizontal = [&](int nb, std::span<const double> across,
                              std::span<const double> along) __attribute__((always_inline)) {
            double hn = at(dz, nb);
            if (s < 1) {
                hn = saturated(nb);
                if (hn < at(dz, nb)) --s;
            }
            const double a = h * at(across, m);
            const double an = hn * at(across, nb);
            double w = weight(at(along, m), at(along, nb));
            if (s < 0) w = 1.0 - w;
            double F = harmonic ? face_mean(a, an, w, distance_over_k(at(along, m), at(K, m)),
                                            distance_over_k(at(along, nb), at(K, nb)), true)
                                : w * a + (1.0 - w) * an;
            if (s == -2) s = -1;
            if (switch_ < 1 && code(nb) == 0) F = 0.0;
            return std::max(F, 0.0);
        };
        if (r < g.nrow) arow[i] = horizontal(m + g.ncol, colext, rowext);
        if (c < g.ncol) acol[i] = horizontal(m + 1, rowext, colext);
        if (k < g.nlay) {
            const int nb = m + g.ncol * g.nrow;
            const double a = at(rowext, m) * at(colext, m);
            const double an = at(rowext, nb) * at(colext, nb);
            const double w = weight(at(dz, m), at(dz, nb));
            double F = harmonic ? face_mean(a, an, w, distance_over_k(at(dz, m), at(K, m)),
                                            distance_over_k(at(dz, nb), at(K, nb)), true)
                                : w * a + (1.0 - w) * an;
            if (switch_ < 1 && code(nb) == 0) F = 0.0;
            alay[i] = std::max(F, 0.0);
        }
        if (twoph)
            heff[i] = krl(st, pt, std::abs(IROCK[i]), SW[i]) * at(dz, m);
        else
            heff[i] = std::max(h, 0.0);
    }
}

}  // namespace brisol
