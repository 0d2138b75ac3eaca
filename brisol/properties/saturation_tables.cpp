// Relative permeability and capillary pressure lookups and the domain check.
#include "brisol/properties/saturation_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "brisol/model/listing.h"
#include "brisol/properties/property_access.h"
#include "common/constants.h"
#include "common/edit_format.h"
#include "common/stop.h"

namespace brisol {

namespace {

using Column = std::array<double, MAXSATROWS>;

// The edit list takes its values in order: the number of domains allowed, then the count of cells
// whose code was above it.
constexpr std::string_view FMT_DOMAIN_ERROR =
    "(1X,'ERROR in field Domains of RelPerm/Cap.Pressure !',/,' Max.number of domains =',I3,"
    "', false domain no. in ',I5,' cells',/)";
constexpr std::string_view FMT_FLAT_CURVE =
    "(' *********** WARNING: RelPerm dataset ',I3,' ***************************',/,"
    "' Capillary pressure derivative after saturation = 0, Pcap is equal at minimum in 2 "
    "following data rows !',/,"
    "' Simulation only possible with derivative <> 0. Check the problem or ',/,"
    "' Go on with RETURN and automatic set of very small derivatives !')";

// Interpolates column y of domain d at saturation S over the rows of the
// domain; `logarithmic` interpolates in the logarithm when both values are positive.
double lookup(const SATTAB& t, const Column& y, int d, double S, bool logarithmic) {
    // Domains and rows are numbered from 1 while the arrays start at 0, so both checks must pass
    // before a row is indexed; domain 0 would otherwise index far outside TABFIRST.
    VERIFY(d >= 1 && d <= MAXDOMAINS, "saturation table lookup: domain outside 1 to 100");
    const int first = t.TABFIRST[std::size_t(d - 1)];
    const int last = t.TABLAST[std::size_t(d - 1)];
    VERIFY(first >= 1 && last >= first && last <= MAXSATROWS,
           "saturation table lookup: domain without table rows");
    auto X = [&](int r) { return t.TABSW[std::size_t(r - 1)]; };
    auto Y = [&](int r) { return y[std::size_t(r - 1)]; };
    for (int k = first; k < last; ++k) {
        // The second half accepts segments whose saturation falls from row to row. On a row shared
        // by two segments the earlier segment answers.
        if ((X(k) <= S && S <= X(k + 1)) || (X(k) >= S && S >= X(k + 1))) {
            const double dx = X(k + 1) - X(k);
            // Two rows with the same saturation form a step; the lower-numbered row's value is
            // returned, which also avoids dividing by zero.
            if (dx == 0.0) return Y(k);
            // Halfway between 0.01 and 1 the logarithmic form gives 0.1, where the linear one
            // would give 0.505. A segment with a zero or negative end has no logarithm there and
            // falls through to the linear form.
            if (logarithmic && Y(k) > 0.0 && Y(k + 1) > 0.0)
                return std::exp(std::log(Y(k)) +
                                (S - X(k)) * (std::log(Y(k + 1)) - std::log(Y(k))) / dx);
            return Y(k) + (S - X(k)) * (Y(k + 1) - Y(k)) / dx;
        }
    }
    if (S < X(first)) return Y(first);
    if (S > X(last)) return Y(last);
    // A table that is not monotonic: the end rows in the table's direction.
    const bool rising = first == last || X(first + 1) >= X(first);
    // A domain with a single row has no segment for the loop, and a saturation equal to that row's
    // passes both comparisons above; it gets the row's value here.
    double r = 0.0;
    if (rising ? S <= X(first) : S >= X(first)) r = Y(first);
    if (rising ? S >= X(last) : S <= X(last)) r = Y(last);
    return r;
}

// Shared switch of krg, pcapsw and dpcapds. In krg the same NTENSID also selects the reference
// concentration, so a positive value doubles as an index into MAXFRAC.
bool scaled(const State& st) { return st.STEUERCOM.NTENSID > 0; }

// Missing (negative) entries of one column of a domain: the ends take the
// nearest entry, an interior entry is interpolated towards the next positive one.
void fill_missing(Column& y, const Column& X, int first, int last) {
    auto at = [&](Column& c, int r) -> double& { return c[std::size_t(r - 1)]; };
    auto x = [&](int r) { return X[std::size_t(r - 1)]; };
    // The ends are filled before the interior so that each gap has a row to lean on at both sides.
    // A column without any non-negative entry keeps its negative ends.
    if (at(y, first) < 0.0) {
        for (int j = first + 1; j <= last; ++j) {
            if (at(y, j) >= 0.0) {
                at(y, first) = at(y, j);
                break;
            }
        }
    }
    if (at(y, last) < 0.0) {
        for (int j = last - 1; j >= first; --j) {
            if (at(y, j) >= 0.0) {
                at(y, last) = at(y, j);
                break;
            }
        }
    }
    // The order must be ascending, because row b reads row b - 1 after that row has been filled.
    // With saturations 0.1, 0.2, 0.3, 0.4 and values 4, -1, -1, 1, row 2 becomes 3 and row 3 then
    // becomes 2.
    for (int b = first + 1; b < last; ++b) {
        if (at(y, b) >= 0.0) continue;
        int j = last;  // without a positive entry after b, the last entry
        for (int r = b + 1; r <= last; ++r) {
            // A zero counts as a given entry in the test above and is kept, but it is not a target
            // for interpolation.
            if (at(y, r) > 0.0) {
                j = r;
                break;
            }
        }
        const double prev = at(y, b - 1);
        // The midpoint stands when both neighbouring rows have the same saturation, where the
        // slope below would divide by zero.
        double value = 0.5 * (prev + at(y, j));
        if (x(j) != x(b - 1)) value = prev + (x(b) - x(b - 1)) * (at(y, j) - prev) / (x(j) - x(b - 1));
        at(y, b) = value;
    }
}

}  // namespace

// The sign of d is dropped because RPDOMCHECK negates the codes of cells whose capillary pressure
// is switched off, and these cells still need their permeability curve.
double krl(const State& st, const PropertyTables& pt, int d, double S) {
    if (st.STEUERCOM.NPhase == 0) return 1.0;
    return lookup(pt.SATTAB, pt.SATTAB.TABKRL, std::abs(d), S, true);
}

double krg(const State& st, const PropertyTables& pt, int d, double S) {
    if (st.STEUERCOM.NPhase == 1) return 1.0;
    const SATTAB& t = pt.SATTAB;
    d = std::abs(d);
    // Checked here as well as in lookup, since SWGAS and SWGAS0 are indexed first.
    VERIFY(d >= 1 && d <= MAXDOMAINS, "krg: domain outside 1 to 100");
    double Ss = S;
    if (scaled(st)) {
        // The curve is shifted along the saturation axis. With SWGAS 0.9, SWGAS0 0.8, a reference
        // of 0.5 and a factor of 2, the lookup is made at S - 0.4. The factor sits in the slot
        // behind the per-domain entries of PCSCALE.
        const double ck = st.STOFFDAT.MAXFRAC[std::size_t(st.STEUERCOM.NTENSID)];
        // Without a reference concentration there is nothing to scale by.
        if (ck != 0.0)
            Ss = S - (t.SWGAS[std::size_t(d - 1)] - t.SWGAS0[std::size_t(d - 1)]) / ck *
                         t.PCSCALE[MAXDOMAINS];
    }
    return lookup(t, t.TABKRG, d, Ss, true);
}

double table_pc(const SATTAB& t, int d, double S) {
    return lookup(t, t.TABPC, d, S, false);
}

double pcapsw(const State& st, const PropertyTables& pt, int limit, double P, int d, double S) {
    double pc = 0.0;
    d = std::abs(d);  // a suppressed saturation keeps its domain's curve
    // After the sign is dropped, a code of 0 is the one left without a curve, and it gives a
    // capillary pressure of 0.
    if (st.STEUERCOM.NPhase >= 2 && d >= 1) {
        pc = lookup(pt.SATTAB, pt.SATTAB.TABPC, d, S, false);
        if (scaled(st)) pc *= pt.SATTAB.PCSCALE[std::size_t(d - 1)];
    }
    pc *= common::PA_PER_BAR;
    // With P = 100000 Pa and a table value of 1.2 bar, pc would be 120000 Pa; it is cut to 99999
    // Pa so that P - pc stays at 1 Pa.
    if (limit != 0 && P - pc < 1.0) pc = P - 1.0;
    return pc;
}

double dpcapds(const State& st, const PropertyTables& pt, int d, double S) {
    // The code is used with its sign here: 0 and the negative codes written by RPDOMCHECK give a
    // slope of 0.
    if (st.STEUERCOM.NPhase <= 1 || d <= 0) return 0.0;
    const SATTAB& t = pt.SATTAB;
    VERIFY(d <= MAXDOMAINS, "dpcapds: domain above 100");
    const double slres = t.SWRES[std::size_t(d - 1)];
    const double slmax = t.SWGAS[std::size_t(d - 1)];
    if (S < slres || S > slmax) return 0.0;
    // One-sided difference, taken backwards near SWGAS so that the second point does not pass the
    // end of the range. With SWGAS 0.9 and S 0.89995 the second point is 0.89985; dividing by the
    // signed step keeps the sign of the slope.
    const double e = slmax < S + 1.0E-4 ? -1.0E-4 : 1.0E-4;
    double pc1 = lookup(t, t.TABPC, d, S, false);
    double pc2 = lookup(t, t.TABPC, d, S + e, false);
    if (scaled(st)) {
        pc1 *= t.PCSCALE[std::size_t(d - 1)];
        pc2 *= t.PCSCALE[std::size_t(d - 1)];
    }
    return (pc2 - pc1) * common::PA_PER_BAR / e;
}

void RPDOMCHECK(State& st, PropertyTables& pt, std::span<int> RPDOM, std::span<const double> unused,
                std::span<const int> IBOUND) {
    (void)unused;
    SATTAB& t = pt.SATTAB;
    const int N = st.STEUERCOM.NCELL;
    VERIFY(RPDOM.size() >= std::size_t(2 * N) && IBOUND.size() >= std::size_t(2 * N),
           "RPDOMCHECK: domain or flow code field shorter than two slices");
    const int ndomain = std::min(t.NDATASET, MAXDOMAINS);
    auto liquid = [&](int m) { return IBOUND[std::size_t(m)] >= 1; };
    auto both = [&](int m) { return liquid(m) && IBOUND[std::size_t(N + m)] >= 1; };

    int wrong = 0;
    int dmax = 0;
    for (int m = 0; m < N; ++m) {
        int& code = RPDOM[std::size_t(m)];
        // Codes below 1 become domain 1 without being reported, while codes above the domain count
        // are clamped and counted for the message.
        if (code < 1) code = 1;
        if (code > ndomain) {
            code = ndomain;
            ++wrong;
        }
        if (both(m)) dmax = std::max(dmax, code);
    }
    if (wrong > 0) to_console_then_listing(st, FMT_DOMAIN_ERROR, {ndomain, wrong});

    // Filling comes before the curve test below, where two neighbouring missing entries with the
    // same negative marker would count as a flat piece.
    for (int d = 1; d <= dmax; ++d) {
        const int first = t.TABFIRST[std::size_t(d - 1)];
        const int last = t.TABLAST[std::size_t(d - 1)];
        if (first < 1 || last < first || last > MAXSATROWS) continue;
        fill_missing(t.TABPC, t.TABSW, first, last);
        fill_missing(t.TABKRL, t.TABSW, first, last);
        fill_missing(t.TABKRG, t.TABSW, first, last);
    }

    const double pcmin = st.STEUERCOM.PCAPMIN;
    int nused = 0;
    int nwithout = 0;
    for (int d = 1; d <= dmax; ++d) {
        bool used = false;
        for (int m = 0; m < N && !used; ++m) used = liquid(m) && RPDOM[std::size_t(m)] == d;
        if (!used) continue;
        ++nused;
        const int first = t.TABFIRST[std::size_t(d - 1)];
        const int last = t.TABLAST[std::size_t(d - 1)];
        if (first < 1 || last < first || last > MAXSATROWS) continue;
        auto pc = [&](int r) -> double& { return t.TABPC[std::size_t(r - 1)]; };
        double pmax = 0.0;
        int nflat = 0;
        // The end rows do not enter pmax. With fewer than three rows the loop is empty and pmax
        // stays 0.
        for (int r = first + 1; r <= last - 1; ++r) {
            pmax = std::max(pmax, pc(r));
            if (std::abs(pc(r) - pc(r - 1)) < 1.0E-10) ++nflat;
        }
        if (pmax <= pcmin) {
            ++nwithout;
        } else if (nflat >= 1) {
            to_console_then_listing(st, FMT_FLAT_CURVE, {d});
            wait_for_line();
            double p = 0.0, q = 0.0;
            for (int r = first; r <= last; ++r) {
                // Values 0.5, 0.3, 0.3, 0.1 with PCAPMIN 0.001 become 0.5, 0.3, 0.299, 0.1: the
                // shift follows the direction of the two rows before. Since p starts at 0, a first
                // row of 0 is raised to PCAPMIN.
                if (std::abs(pc(r) - p) < 1.0E-10) pc(r) = p >= q ? p + pcmin : p - pcmin;
                q = p;
                p = pc(r);
            }
        }
    }

    // This also holds when no domain was counted, as 0 equals 0.
    const bool all_off = nwithout == nused;
    int ncap = 0;
    for (int m = 0; m < N; ++m) {
        int& code = RPDOM[std::size_t(m)];
        // The negative code keeps the domain number readable; the gas slice is copied afterwards
        // so that both slices carry the same sign.
        if (all_off && liquid(m)) code = -std::abs(code);
        RPDOM[std::size_t(N + m)] = code;
        if (both(m) && code > 0) ++ncap;
    }
    t.NCAPCELL = nused > 0 ? ncap : 0;
}

}  // namespace brisol
