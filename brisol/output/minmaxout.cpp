// Minimum files and the temperature range check. The density is evaluated
// only for the cells that set a minimum or a maximum, where a Courant number
// is formed; a cell number of 0 never indexes the lmcc array.
#include "brisol/output/minmaxout.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "brisol/model/listing.h"
#include "brisol/properties/liquid_properties.h"
#include "common/console.h"
#include "common/edit_format.h"
#include "common/one_based.h"

namespace brisol {
using common::at;

namespace {

constexpr const char* FMT_HEAD =
    "(9X,'Zeit',8X,'C-min','  Mi0',6X,'COURANT','   j   i   k   lmcc',9X,'C-max      "
    "COURANT','    j   i   k   lmcc')";
// Takes 14 values in the order of the heading: time, then minimum, count, Courant number, j, i, k
// and lmcc, then the same for the maximum without a count. The argument list in MINMAXOUT must
// keep this order.
constexpr const char* FMT_ROW =
    "(1X,2(1P,E12.5,1X),I4,1X,1P,E12.5,3I4,1X,I6,2X,2(1P,E12.5,1X),3I4,1X,I6)";
// The degree sign is the byte 0xB0 of the listing's code page.
constexpr const char* FMT_WARN =
    "(/,/,' WARNING: Heat flow has produced under/overflow of temperature at stress period = "
    "',I5,' in',I6,' cells ',/,'   or it did not fulfill HEAT-COURANT condition in EWS-wells "
    "!',/,'   Tmin=',1P,E10.3,', Tmin-admissible=',1P,E10.3,',  Tmax=',1P,E10.3,', "
    "Tmax-admissible=',1P,E10.3,' \xB0\x43',/,'   Courant number = ',1P,E10.3,', necessary "
    "timestep-increase factor in this period = ',1P,E10.3,', total factor = ',1P,E10.3,/,'   "
    "Increase number of time steps in file \"name.BAS\",  go on with RETURN or STOP and "
    "correct it !',/,/)";

// The single-precision 0.1 is slightly above the double 0.1, which matters for temperatures right
// at the edge of the band.
const double BAND = double(0.1f);

// Entry e counts from 0 but field f from 1: stride 10, e = 2 and f = 4 read index 23.
double field(std::span<const double> list, int stride, int e, int f) {
    return list[std::size_t(e) * std::size_t(stride) + std::size_t(f - 1)];
}

// A member n stands at its own position n - 1, so one comparison is enough; the range test must
// come first to keep the index valid.
bool in_list(const std::array<int, MAXCOMP>& list, int n) {
    return n >= 1 && n <= MAXCOMP && list[std::size_t(n - 1)] == n;
}

}  // namespace

// Sums the volume flows into and out of cell m, with in positive and out negative, and relates the
// larger one to the cell's storage volume for component n.
double local_courant(const State& state, int m, int n, double rho, double dt,
                     std::span<const double> QX, std::span<const double> QY,
                     std::span<const double> QZ, std::span<const double> DX,
                     std::span<const double> DY, std::span<const double> B,
                     std::span<const double> R, std::span<const double> RECH,
                     std::span<const int> IRCH, std::span<const double> WELLLIST,
                     std::span<const double> DRNLIST, std::span<const double> RIVLIST,
                     std::span<const double> GHBLIST) {
    const auto& sc = state.STEUERCOM;
    const auto& pk = state.PAKETCOM;
    const int nrow = sc.NROW, ncol = sc.NCOL, ntot = sc.N_comptot;
    const int per_layer = nrow * ncol;
    // Cells count from 1 by column, then row, then layer: with 3 rows and 4 columns, m = 18 is
    // layer 2, row 2, column 2, and the lambda cell turns that back into 18.
    const int k = (m - 1) / per_layer + 1;
    const int i = ((m - 1) % per_layer) / ncol + 1;
    const int j = (m - 1) % ncol + 1;
    const auto cell = [&](int kk, int ii, int jj) { return ((kk - 1) * nrow + (ii - 1)) * ncol + jj; };
    double in = 0.0, out = 0.0;
    const auto add = [&](double v) { (v > 0.0 ? in : out) += v; };
    if (pk.RCHON) {
        const int col = (i - 1) * ncol + j;
        // A single-layer model never reads IRCH; otherwise recharge counts only in the layer that
        // IRCH names for this column.
        const int layer = sc.NLAY == 1 ? 1 : IRCH[std::size_t(col - 1)];
        if (layer == k) {
            const double r = RECH[std::size_t(col - 1)];
            if (r > 0.0) in += r; else out += r;
        }
    }
    // Each array holds the flow through a cell's far face, so the near face is read from the
    // neighbour before it. Division by rho turns mass into volume flow: near 2000, own 500 and rho
    // 1000 give in 2 and out -0.5.
    const auto faces = [&](std::span<const double> q, bool has_near, int near) {
        const double fn = has_near ? q[std::size_t(near - 1)] / rho : 0.0;
        if (fn > 0.0) in += fn; else out += fn;
        const double ff = q[std::size_t(m - 1)] / rho;
        if (ff < 0.0) in += -ff; else out -= ff;
    };
    // QX is paired with the row neighbour and QY with the column neighbour. In the first row,
    // column or layer the index passed is 0 and is not read.
    faces(QX, i > 1, i > 1 ? cell(k, i - 1, j) : 0);
    faces(QY, j > 1, j > 1 ? cell(k, i, j - 1) : 0);
    faces(QZ, k > 1, k > 1 ? cell(k - 1, i, j) : 0);
    // The lists store layer, row and column as doubles in fields 1 to 3, hence the casts.
    const auto matches = [&](std::span<const double> list, int stride, int e) {
        return static_cast<int>(field(list, stride, e, 1)) == k &&
               static_cast<int>(field(list, stride, e, 2)) == i &&
               static_cast<int>(field(list, stride, e, 3)) == j;
    };
    // Field 4 decides the side and field 5 is added with its own sign; a sense of 0 adds nothing.
    if (pk.WELLON)
        for (int e = 0; e < sc.NWELLS; ++e) {
            if (!matches(WELLLIST, 23 + ntot, e)) continue;
            const double sense = field(WELLLIST, 23 + ntot, e, 4);
            const double v = field(WELLLIST, 23 + ntot, e, 5);
            if (sense > 0.0) in += v; else if (sense < 0.0) out += v;
        }
    // Drains can only take water out, so values of 0 or above are ignored, while rivers and
    // general heads below may go either way.
    if (pk.DRAINON)
        for (int e = 0; e < sc.NDRAIN; ++e)
            if (matches(DRNLIST, 7 + ntot, e) && field(DRNLIST, 7 + ntot, e, 6) < 0.0)
                out += field(DRNLIST, 7 + ntot, e, 6);
    if (pk.RIVERON)
        for (int e = 0; e < sc.NRIVER; ++e)
            if (matches(RIVLIST, 7 + ntot, e)) add(field(RIVLIST, 7 + ntot, e, 7));
    if (pk.GHBON)
        for (int e = 0; e < sc.NBOUND; ++e)
            if (matches(GHBLIST, 7 + ntot, e)) add(field(GHBLIST, 7 + ntot, e, 6));
    const std::size_t c = std::size_t(m - 1);
    const double divisor = DX[c] * DY[c] * B[c] *
                           R[std::size_t(n - 1) * std::size_t(sc.NCELL) + c];
    // The negated test also catches NaN. With in = 2, out = -3, dt = 10 and a divisor of 10 * 10 *
    // 5 * 0.3 = 150 the result is 30 / 150 = 0.2.
    if (!(divisor > 0.0)) return 0.0;
    return std::max(in, std::abs(out)) * dt / divisor;
}

void MINMAXOUT(State& state, PropertyTables& pt, double time, double dt,
               std::span<const double> C, std::span<const double> PL,
               std::span<const double> QX, std::span<const double> QY,
               std::span<const double> QZ, std::span<const double> DX,
               std::span<const double> DY, std::span<const double> B,
               std::span<const double> R, std::span<const int> CODES,
               std::span<const int> lmcc, std::span<const double> RECH,
               std::span<const int> IRCH, std::span<const double> WELLLIST,
               std::span<const double> DRNLIST, std::span<const double> RIVLIST,
               std::span<const double> GHBLIST, int nunkc, int nunkt, int kper, int kstp) {
    auto& sc = state.STEUERCOM;
    const auto& nm = state.NAMENCOM;
    const int cells = sc.NCELL, ncomp = sc.N_ncomp, ntot = sc.N_comptot;
    const int unit0 = state.EINHEITCOM.MINUNIT0;
    // The files are opened and headed on the first call only and stay open for later rows. An
    // OUTPATH of "out/" with NOUTPATH = 5 and the job name demo give out/demo_1.min for component
    // 1.
    if (sc.MINFIRST == 0) {
        const std::string base =
            nm.OUTPATH.substr(0, std::min(nm.OUTPATH.size(), std::size_t(std::max(sc.NOUTPATH - 1, 0)))) +
            state.SCHALTER.JOBNAME.substr(0, std::size_t(std::max(sc.LJOBNAME, 0))) + "_";
        for (int k = 1; k <= ntot; ++k) {
            state.units.open_or_stop(unit0 + k, base + std::to_string(k) + ".min");
            state.units.write(unit0 + k, FMT_HEAD, {});
        }
        sc.MINFIRST = 1;
    }

    const double tmin_adm = nm.TBOUNDHI, tmax_adm = nm.TBOUNDLO;  // lower, upper bound
    // The range test is off as soon as one bound still holds its marker value.
    const bool range_set = tmin_adm != 99990.0 && tmax_adm != -99990.0;
    int nt = 0;
    double tlow = 1.0e10, thigh = -1.0e10;
    for (int n = 1; n <= ntot; ++n) {
        // A component group without unknowns gets no row in this call.
        if ((n <= ncomp ? nunkc : nunkt) <= 0) continue;
        const std::span<const double> v = C.subspan(std::size_t(n - 1) * std::size_t(cells), std::size_t(cells));
        double cmin = 1.0e10, cmax = -1.0e10;
        int mi0 = 0, mmin = 0, mmax = 0;
        double courmin = 0.0, courmax = 0.0;
        for (int m = 1; m <= cells; ++m) {
            const double x = v[at(m)];
            // This check comes before the skip on the mass code, so a cell active only for
            // temperature is still tested. Only offending values enter tlow and thigh.
            if (n > ncomp && range_set && CODES[std::size_t(cells) + at(m)] > 0) {
                if (x < tmin_adm - BAND) {
                    ++nt;
                    tlow = std::min(tlow, x);
                } else if (x > tmax_adm + BAND) {
                    ++nt;
                    thigh = std::max(thigh, x);
                }
            }
            if (CODES[at(m)] <= 0) continue;
            bool sets_min = false, sets_max = false;
            // The strict comparison keeps the first of equal cells. mi0 grows only when a negative
            // value sets a new minimum: 0.5, -1, -0.5, -2 count 2, not 3.
            if (x < cmin) {
                cmin = x, mmin = m, sets_min = true;
                if (x < 0.0) ++mi0;
            }
            if (x > cmax) cmax = x, mmax = m, sets_max = true;
            if (!sets_min && !sets_max) continue;
            // One Courant number serves both extremes when a cell sets both, as the first active
            // cell normally does. Later extremes overwrite it, so the last one belongs to mmin or
            // mmax.
            const double rho = rhol(state, pt, PL, m, C);
            const double cour = local_courant(state, m, n, rho, dt, QX, QY, QZ, DX, DY, B, R,
                                              RECH, IRCH, WELLLIST, DRNLIST, RIVLIST, GHBLIST);
            if (sets_min) courmin = cour;
            if (sets_max) courmax = cour;
        }
        // Liquid and gas membership wins over solid; temperatures and unlisted components print
        // undivided.
        double u = 1.0;
        if (n <= ncomp) {
            if (in_list(state.KOMPLIST.LIQLIST, n) || in_list(state.KOMPLIST.GASLIST, n))
                u = sc.CONCFACT;
            else if (in_list(state.KOMPLIST.SOLIDLIST, n))
                u = sc.CLIMIT2;
        }
        // Part 0 gives the column, 1 the row and 2 the layer. With no active cell the position
        // prints as zeros beside the start values of cmin and cmax.
        const auto pos = [&](int m, int part) {
            if (m == 0) return 0;
            const int per_layer = sc.NROW * sc.NCOL;
            if (part == 0) return (m - 1) % sc.NCOL + 1;
            if (part == 1) return ((m - 1) % per_layer) / sc.NCOL + 1;
            return (m - 1) / per_layer + 1;
        };
        const bool both = mmin != 0 && mmax != 0;
        const int lmin = both ? lmcc[at(mmin)] : 0, lmax = both ? lmcc[at(mmax)] : 0;
        state.units.write(unit0 + n, FMT_ROW,
                          {time, cmin / u, mi0, courmin, pos(mmin, 0), pos(mmin, 1), pos(mmin, 2),
                           lmin, cmax / u, courmax, pos(mmax, 0), pos(mmax, 1), pos(mmax, 2),
                           lmax});
    }

    if (nt > 0 && state.STEUERZUS.EWSBREAK < 0) {
        // If only one bound was broken, the other extreme still holds its start value and prints
        // as 0.
        if (tlow == 1.0e10) tlow = 0.0;
        if (thigh == -1.0e10) thigh = 0.0;
        const auto records = common::format_records(
            FMT_WARN, {kper, nt, tlow, tmin_adm, thigh, tmax_adm, state.ZEITCOM.COURANTADV,
                       nm.HEATTIME1, nm.HEATTIME2});
        // The console needs UTF-8, whereas the listing receives the records with their original
        // bytes.
        for (const auto& r : records) common::console::write_line(common::console::cp1252_to_utf8(r));
        // The listing gets the warning only in the first time step of a period; the console shows
        // it on each call that finds such cells.
        if (kstp == 1)
            for (const auto& r : records) write_listing(state, sc.LSTUNIT, r);
        wait_for_line();
    }
}

}  // namespace brisol
