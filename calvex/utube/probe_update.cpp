// The probe update SONDAKT and its steps.
#include "calvex/utube/probe_update.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "calvex/utube/cell_types.h"
#include "calvex/probeheat/probe_fluid.h"
#include "calvex/utube/system_assembly.h"
#include "common/simd.h"
#include "common/stop.h"

namespace calvex {

namespace {

constexpr int kTakenOut = -99;

std::size_t cells_of(const UTubeArrays& a) {
    return static_cast<std::size_t>(a.ima) * static_cast<std::size_t>(a.kma);
}

double& rpaar(UTubeArrays& a, int col, int k) {
    return a.LEITW[2 * cells_of(a) + static_cast<std::size_t>(2 * (k - 1) + col - 1)];
}

void invert_positive(double& x) {
    if (x > 0.0) x = 1.0 / x;
}

// invert_positive over n values, in a form the compiler can take several
// values at a time.
void invert_positive(double* x, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const double v = x[i];
        const double inverse = 1.0 / v;
        x[i] = v > 0.0 ? inverse : v;
    }
}

std::span<double> rpaar_span(UTubeArrays& a) {
    return std::span<double>(a.LEITW).subspan(2 * cells_of(a));
}

int head_code(UTubeArrays& a, int c) { return static_cast<int>(a.saeule(1, 1, c)); }

void set_role(UTubeArrays& a, int role, int column) {
    if (role >= 1 && role <= static_cast<int>(a.ROLLE.size()))
        a.ROLLE[static_cast<std::size_t>(role - 1)] = column;
}

std::span<double> leitw_span(UTubeArrays& a) {
    return std::span<double>(a.LEITW).first(2 * cells_of(a));
}

// Whether the fluid columns leave TALT as it stands: a water probe without
// film columns, whose columns take the roles of the water circuit (1, 2)
// only.
bool fluid_columns_keep_talt(const EWSCOM& e, const UTubeArrays& a) {
    if (e.IMEDIUM >= 0 || e.IKM3 > 0) return false;
    const int roles = std::min(e.NROLLE, static_cast<int>(a.ROLLE.size()));
    for (int role = 3; role <= roles; ++role) {
        const int c = a.ROLLE[static_cast<std::size_t>(role - 1)];
        if (c >= 1 && c <= e.NSAEUL) return false;
    }
    return true;
}

void fluid_columns(State& state, UTubeArrays& a, const ProbeUpdateStep& s, std::span<double> T,
                   int& IAKT, int mode) {
    if (!fluid_columns_keep_talt(state.ewscom, a)) keep_last_step_temperature(a);
    SONDFLUID(state, s.DT, T, s.STOFFTAB, s.FLUESSTAB, a.SAEULE, a.DZ, a.ZELLTYP, a.R, a.DR, a.RA,
              a.ZKO, leitw_span(a), a.ROLLE, a.TALT, a.QPER, s.JSTEP, s.time, a.TEMP,
              last_step_temperature(a),
              a.WINKEL, s.KPER, a.FAKFILM, IAKT, mode, s.plant, a.TRELAX, a.EWSSUMTAB);
}

// mode 1 leaves the film factors out (the call before the fluid columns), 0 applies them.
void borehole_resistances(State& state, UTubeArrays& a, const ProbeUpdateStep& s,
                          std::span<double> T, int mode) {
    BOHRWIDER(state, a.ZELLTYP, a.WLG, a.WLF, a.RA, a.R, a.DR, a.DZ, T, a.TGEFR, leitw_span(a),
              a.SAEULE, s.STOFFTAB, mode, a.FAKFILM, a.TRELAX, rpaar_span(a));
}

// Whether the fluid columns of the water probe's full pass repeat its
// single pass, so that the single pass, whose values nothing reads before the
// full pass writes them again, can be left out: the full pass gives no column
// another role than the two water columns, and no old temperature of the
// probe columns lies where STOFFE reports it (each pass would report it).
bool full_pass_repeats_single_pass(const EWSCOM& e, UTubeArrays& a, int ns) {
    for (int c = 1; c <= ns; ++c) {
        const int h = head_code(a, c);
        if (h >= 1 && h <= 6) return false;
    }
    const auto kmai = [&](int c) {
        return c >= 1 && c <= static_cast<int>(e.kmai.size())
                   ? e.kmai[static_cast<std::size_t>(c - 1)]
                   : 0;
    };
    for (int c = 1; c <= std::max(ns, e.IEIN); ++c) {
        for (int k = 1; k <= std::min(kmai(c), e.kma); ++k) {
            const double t = a.TALT[a.cell(c, k)];
            if (t < -200.0 || t > 1e10) return false;
        }
    }
    return true;
}

}  // namespace

void bridge_cells(EWSCOM& e, UTubeArrays& a, std::span<double> T) {
    const int ima = e.ima;
    const int lo = std::min(e.IAUS, e.IEIN);
    std::vector<double>& T0 = a.TALT;
    auto R = [&](int i, int k) -> double& { return a.LEITW[a.cell(i, k)]; };
    auto type = [&](int i, int k) { return a.ZELLTYP[a.cell(i, k)]; };
    const int last = std::min(e.NSAEUL, ima - 1);
    for (int k = 1; k <= e.kma; ++k) {
        const int* const Z = a.ZELLTYP.data() + a.cell(1, k);  // the layer's cell types
        for (int i = 1; i <= last; ++i) {
            const int z = Z[i - 1];
            if (z != 0 && z != BRIDGED_CELL && Z[i] == BRIDGED_CELL) {
                if (e.KREISTYP == 5 && i + 1 == e.IKM1 &&
                    (e.KFILMEND == 0 || (e.KFILMEND > 0 && k <= e.KFILMEND)))
                    continue;
                int m = NACHBARAUS(i, k, a.ZELLTYP, ima);
                if (m == -99) m = ima;
                if (m <= i) {
                    R(i, k) = 0.0;
                    continue;
                }
                double S = 0.0;
                for (int j = i; j < m; ++j) S += R(j, k);
                double t = T[a.cell(i, k)], t0 = T0[a.cell(i, k)];
                if (e.KREISTYP == 5 && lo >= 1) {
                    t = 0.5 * (t + T[a.cell(lo, k)]);
                    t0 = 0.5 * (t0 + T0[a.cell(lo, k)]);
                }
                const double tm = T[a.cell(m, k)], tm0 = T0[a.cell(m, k)];
                if (m > i + 1) keep_last_step_temperature(a);  // TALT is written
                double partial = R(i, k);
                for (int j = i + 1; j < m; ++j) {
                    const double own = R(j, k);  // as it stood before this step
                    const std::size_t n = a.cell(j, k);
                    if (S > 0.0) {
                        T[n] = t + partial / S * (tm - t);
                        T0[n] = t0 + partial / S * (tm0 - t0);
                    } else {
                        T[n] = t;
                        T0[n] = t0;
                    }
                    partial += own;
                    R(j, k) = S;
                }
                R(i, k) = S;
            } else if (i == 1 && e.IKM1 == 1 && z == BRIDGED_CELL) {
                int last = 1;
                for (int j = 1; j <= ima; ++j)
                    if (type(j, k) == BRIDGED_CELL) last = j;
                if (last >= ima) continue;
                double S = 0.0;
                for (int j = 1; j <= last; ++j) S += R(j, k);
                const std::size_t src = a.cell(last + 1, k);
                for (int j = 1; j <= last; ++j) {
                    const std::size_t n = a.cell(j, k);
                    T[n] = T[src];
                    T0[n] = T0[src];
                    R(j, k) = S;
                }
            }
        }
        if (e.KREISTYP == 5 && lo >= 1 && lo + 2 <= ima) {
            const int z = type(lo, k);
            if (z != 0 && z != BRIDGED_CELL && type(lo + 2, k) == BRIDGED_CELL && e.KFILMEND > 0 &&
                k > e.KFILMEND)
                R(lo, k) = R(lo + 1, k);
        }
    }
}

double film_factor(double phi, int k, int n) {
    if (phi == 0.0 || k <= n / 10) return 1.0;
    if (phi > 4.5) return double(0.01f);
    return std::clamp(std::cos(20.0 * phi * std::numbers::pi / 180.0), 0.01, 1.0);
}

void radial_conductances(EWSCOM& e, UTubeArrays& a) {
    const int lo = std::min(e.IAUS, e.IEIN);
    if (e.IKM3 < 1) {
        // No film column: every face is inverted as it stands.
        for (int k = 1; k <= e.kma; ++k)
            for (int c = 1; c <= std::min(e.ima, 2); ++c) invert_positive(rpaar(a, c, k));
        invert_positive(a.LEITW.data(), cells_of(a));
        return;
    }
    for (int k = 1; k <= e.kma; ++k) {
        for (int c = 1; c <= std::min(e.ima, 2); ++c) invert_positive(rpaar(a, c, k));
        for (int i = 1; i <= e.ima; ++i) {
            double& R = a.LEITW[a.cell(i, k)];
            const int d = i <= e.NSAEUL ? e.kmai[static_cast<std::size_t>(i - 1)] : e.kmab;
            const bool film_column = e.IKM3 >= 1 && (i == e.IKM3 || (i == lo && e.IKM3 == i + 3));
            if (k <= d && film_column) {
                const int n = e.kmai[static_cast<std::size_t>(e.IKM3 - 1)];
                const double c = film_factor(a.WINKEL[static_cast<std::size_t>(k - 1)], k,
                                             i <= e.NSAEUL ? d : n);
                if (a.ZELLTYP[a.cell(e.IKM3, k)] == kTakenOut && (e.KFILM < 1 || k < e.KFILM))
                    R = R / (c * e.FILMEFF);
            }
            invert_positive(R);
        }
    }
}

void SONDAKT(State& state, UTubeArrays& a, const ProbeUpdateStep& s, std::span<double> T,
             int& IAKT) {
    probe_update(state, a, s, T, IAKT);
    SYSTEMAUFBAU(state, a, s.DT, s.STOFFTAB, s.FLUESSTAB, s.KPER, T);
}

namespace {

// A water probe with probe columns (no film column) reads no radial face and
// no leg resistance before the second pass of the borehole resistances and
// the ground faces have written every one of them: the resistances of step 2
// and the first pass are not formed.
bool faces_written_over(const EWSCOM& e) {
    return e.IMEDIUM < 0 && e.NSAEUL >= 1 && e.IKM3 < 1;
}

}  // namespace

void probe_fluid_side(State& state, UTubeArrays& a, const ProbeUpdateStep& s,
                      std::span<double> T, int& IAKT) {
    EWSCOM& e = state.ewscom;
    const bool written_over = faces_written_over(e);
    // Step 2: the fluid side, on resistances.
    if (!written_over) {
        invert_positive(a.LEITW.data(), cells_of(a));
        for (int k = 1; k <= e.kma; ++k)
            for (int c = 1; c <= std::min(e.ima, 2); ++c) invert_positive(rpaar(a, c, k));
    }
    std::fill(a.ROLLE.begin(), a.ROLLE.end(), 0);
    const int ns = std::min(e.NSAEUL, SAEULE_COLUMNS);
    if (e.IAUS > 0 && e.IEIN > 0 && s.iteration == 1 &&
        !(written_over && full_pass_repeats_single_pass(e, a, ns))) {
        for (int c = 1; c <= ns; ++c) {
            if (head_code(a, c) < -1) set_role(a, 1, c);
            if (head_code(a, c) == -1) set_role(a, 2, c);
        }
        fluid_columns(state, a, s, T, IAKT, -1);
    }
    if (!written_over) borehole_resistances(state, a, s, T, 1);
    if (e.NSAEUL >= 1) {
        std::fill(a.ROLLE.begin(), a.ROLLE.end(), 0);
        const bool water_roles = e.NSAEUL == 5 || e.IMEDIUM < 0;
        for (int c = 1; c <= ns; ++c) {
            const int h = head_code(a, c);
            if (water_roles && h < -1) set_role(a, 1, c);
            if (water_roles && h == -1) set_role(a, 2, c);
            if (h == 1 || h == 5) set_role(a, 4, c);
            if (h == 3) set_role(a, 5, c);
            if (h == 6) set_role(a, 6, c);
            if (h == 2 || h == 4) set_role(a, 7, c);
        }
        // The film factors start from 0 (the assembly writes all of SA).
        // Only the borehole resistances of a refrigerant probe read them
        // (the film sets its own first): a water probe leaves them.
        if (e.IMEDIUM >= 0) std::fill(a.FAKFILM.begin(), a.FAKFILM.end(), 0.0);
        fluid_columns(state, a, s, T, IAKT, 0);
    }
}

namespace {

// Whether SONDFLUID_repeated writes the repeated fluid side of the probe: a
// water probe without film column whose probe columns carry no code above 0,
// whose last rising column (code below -1) is IAUS and last falling column
// (-1) IEIN, the roles the full pass gives them, with the inflow at the head,
// and whose old temperatures in the two columns lie where the property
// lookup reports nothing (the full pass would report again).
bool usual_water_columns(const EWSCOM& e, UTubeArrays& a) {
    const int ns = e.NSAEUL;
    if (!(e.IMEDIUM < 0 && e.IKM3 < 1 && ns >= 1 && ns <= SAEULE_COLUMNS &&
          ns <= static_cast<int>(e.kmai.size()) && e.IAUS >= 1 && e.IEIN >= 1 &&
          e.IAUS != e.IEIN && e.IAUS <= ns && e.IEIN <= ns && e.ITURN <= 1 && e.NROLLE >= 2 &&
          a.ROLLE.size() >= 2))
        return false;
    int rising = 0, falling = 0;
    for (int c = 1; c <= ns; ++c) {
        const int h = head_code(a, c);
        if (h > 0) return false;
        if (h < -1) rising = c;
        if (h == -1) falling = c;
    }
    if (rising != e.IAUS || falling != e.IEIN) return false;
    for (int c : {e.IAUS, e.IEIN}) {
        const int n = e.kmai[static_cast<std::size_t>(c - 1)];
        if (n > e.kma) return false;
        for (int k = 1; k <= n; ++k) {
            const double t = a.TALT[a.cell(c, k)];
            if (!(t >= -200.0 && t <= 1e10)) return false;
        }
    }
    return true;
}

}  // namespace

bool repeat_fluid_side(State& state, UTubeArrays& a, const ProbeUpdateStep& s,
                       std::span<double> T, int& IAKT) {
    EWSCOM& e = state.ewscom;
    if (!usual_water_columns(e, a)) return false;
    SONDFLUID_repeated(state, T, a.SAEULE, a.ZELLTYP, a.TALT, a.TEMP);
    if (common::simd::verify_caches()) {
        FirstIteration& f = a.first_iteration;
        std::copy(a.SAEULE.begin(), a.SAEULE.end(), f.SAEULE.begin());
        std::copy(a.ROLLE.begin(), a.ROLLE.end(), f.ROLLE.begin());
        const double tmaxs = e.TMAXS;
        const int iterv = e.ITERV;
        probe_fluid_side(state, a, s, T, IAKT);
        VERIFY(std::memcmp(a.SAEULE.data(), f.SAEULE.data(), a.SAEULE.size() * sizeof(double)) ==
                       0 &&
                   std::equal(a.ROLLE.begin(), a.ROLLE.end(), f.ROLLE.begin()) &&
                   std::bit_cast<std::uint64_t>(e.TMAXS) == std::bit_cast<std::uint64_t>(tmaxs) &&
                   e.ITERV == iterv,
               "repeat_fluid_side: the copies differ from the full fluid side");
    }
    return true;
}

void probe_faces(State& state, UTubeArrays& a, const ProbeUpdateStep& s, std::span<double> T) {
    EWSCOM& e = state.ewscom;
    const bool written_over = faces_written_over(e);
    bool inverted = false;  // the ground faces went in as conductances
    if (e.NSAEUL >= 1) {
        borehole_resistances(state, a, s, T, 0);
        // Steps 3 to 5: ground faces, bridged cells, vertical minimum. The
        // water probe reads no ground face before step 6: the faces kept
        // as conductances go in as such.
        if (written_over) {
            inverted = update_ground_conductances(e, a, T);
        } else {
            update_ground_faces(e, a, T);
        }
        bridge_cells(e, a, T);
        if (e.IMEDIUM >= 0 && e.NVERT == 0 && e.IKM3 > 0 && e.IKM3 == e.NSAEUL) VERTLEIT(e, a);
    }
    if (inverted) {
        // Step 6 for the probe columns and the legs (both legs of every
        // layer at once where the grid has two columns).
        const std::size_t probe_columns = static_cast<std::size_t>(std::clamp(e.NSAEUL, 0, e.ima));
        if (e.ima >= 2) invert_positive(rpaar_span(a).data(), 2 * static_cast<std::size_t>(e.kma));
        for (int k = 1; k <= e.kma; ++k) {
            if (e.ima < 2) invert_positive(rpaar(a, 1, k));
            invert_positive(a.LEITW.data() + a.cell(1, k), probe_columns);
        }
    } else {
        radial_conductances(e, a);
    }
    update_neighbour_tables(e, a);
}

void probe_update(State& state, UTubeArrays& a, const ProbeUpdateStep& s, std::span<double> T,
                  int& IAKT) {
    if (IAKT != 0 && s.iteration > state.ewscom.ITMAX - 2) return;
    probe_fluid_side(state, a, s, T, IAKT);
    probe_faces(state, a, s, T);
}

}  // namespace calvex
