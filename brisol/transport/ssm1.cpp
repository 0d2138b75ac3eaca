// SSM1RP: the per-period records of the sink and source mixing file.
#include "brisol/transport/ssm1.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "brisol/flowpackages/package_input.h"
#include "brisol/model/listing.h"
#include "brisol/model/value_check.h"
#include "brisol/transport/array_input.h"
#include "brisol/transport/btn.h"
#include "common/edit_format.h"
#include "common/stop.h"

namespace brisol {

namespace {

// Loads a stress period's source concentrations from the mixing file and spreads them over the
// arrays of the flow packages and the cell arrays. SSM1RP reads strictly in file order: recharge
// flag and array, evapotranspiration flag and array, point count, point lines, lake record. A
// negative flag or count keeps the previous period's data. Point lines are paired with flow
// records through List, whose marks live for one call, so the flow package records and their
// counts must already be in place. Values are checked in file units and scaled afterwards.
constexpr std::string_view ROUTINE = "SSM1RP";
constexpr std::string_view FMT_REUSED = "(/1X,A,' REUSED FROM LAST STRESS PERIOD')";
constexpr std::string_view FMT_READ_IN = "(/1X,A,' WILL BE READ IN STRESS PERIOD',I5)";
constexpr std::string_view FMT_NO_POINTS =
    "(/1X,'NO. OF POINT SINKS/SOURCES OF SPECIFIED',' CONCENTRATIONS =',I5,' IN STRESS PERIOD',I5)";
constexpr std::string_view FMT_POINT_HEAD =
    "(/5X,'  NO    LAYER   ROW   COLUMN   CONCENTRATION','       TYPE')";
constexpr std::string_view FMT_POINT = "(3X,I5,3X,I5,3X,I5,3X,I5,3X,1X,G15.7,5X,A15)";
constexpr std::string_view FMT_PASSIVE =
    "(1X/1X,'ERROR in SSM1RP: constant head ',' boundary at the passive cell:'/'  layer k =',I4,"
    "'  row i =',I4,'  column j =',I4)";
constexpr std::string_view FMT_OUTSIDE =
    "(1X/1X,'ERROR in SSM1RP: constant head ',' line outside the grid, not applied:'/'  layer k =',"
    "I4,'  row i =',I4,'  column j =',I4)";
constexpr std::string_view FMT_NO_WELL =
    "(1X/1X,'ERROR in SSM1RP: difference in flow-WELL',' and transport-WELL, nwells =',I5/"
    "' layer k =',I4,'  row i =',I4,'  column j =',I4)";
constexpr std::string_view FMT_NO_RIVER =
    "(1X/1X,'ERROR in SSM1RP: difference in flow-RIVER',' and transport-RIVER, nriver =',I5/"
    "' layer k =',I4,'  row i =',I4,'  column j =',I4)";
constexpr std::string_view FMT_NO_GHB =
    "(1X/1X,'ERROR in SSM1RP: difference in flow-GHB',' and transport-GHB, nbound =',I5/"
    "' layer k =',I4,'  row i =',I4,'  column j =',I4)";
constexpr std::string_view FMT_WARNING =
    "('***** WARNING: In file name.ss3 / name.ssm less sources/sinks than in flow-data !'/"
    "'     Wells    - flow: ',I4,',  transport: ',I4/'     GHB      - flow: ',I4,',  transport: "
    "',I4/"
    "'     River    - flow: ',I4,',  transport: ',I4/'     Drain    - flow: ',I4,',  transport: "
    "',I4/"
    "' CHECK it at minimum for the first stress period  or go on !')";

// The names are padded to 15 characters to fill the A15 field of FMT_POINT. An unlisted type
// prints as blanks and is not rejected here.
std::string_view type_name(int t) {
    switch (t) {
        case 1:
            return "CONSTANT HEAD  ";
        case 2:
            return "WELL           ";
        case 3:
            return "DRAIN          ";
        case 4:
            return "RIVER          ";
        case 5:
            return "HEAD DEP BOUND ";
        case 10:
            return "LAKE           ";
        default:
            return "               ";
    }
}

int read_flag(State& state, int IOUT, int unit, std::string_view what) {
    int value = 0;
    read_transport_fields(state, IOUT, ROUTINE, unit, what, "(I10)", {value});
    return value;
}

// One list of the flow packages: records of `length` doubles, `count` of them,
// with the marks of the records that received a line in this period.
struct List {
    std::span<double> records;
    std::size_t length;
    int count;
    std::vector<char> used;

    List(std::span<double> r, std::size_t len, int n)
        : records(r), length(len), count(std::max(n, 0)), used(std::size_t(count), 0) {
        VERIFY(records.size() >= length * std::size_t(count),
               "SSM1RP: list shorter than its count");
    }

    // The first unused record of cell (k, i, j); `absolute` says which of
    // layer, row and column are compared by absolute value.
    double* match(int k, int i, int j, bool abs_layer, bool abs_row, bool abs_column) {
        for (int r = 0; r < count; ++r) {
            if (used[std::size_t(r)]) continue;
            double* rec = &records[std::size_t(r) * length];
            const int lk = int(rec[0]), li = int(rec[1]), lj = int(rec[2]);
            if ((abs_layer ? std::abs(lk) : lk) == k && (abs_row ? std::abs(li) : li) == i &&
                (abs_column ? std::abs(lj) : lj) == j) {
                used[std::size_t(r)] = 1;
                return rec;
            }
        }
        return nullptr;
    }
};

void listing_and_console(State& state, int IOUT, std::string_view format,
                         std::initializer_list<common::FVal> values) {
    to_listing_then_console(state, IOUT, format, values);
}

}  // namespace

void SSM1RP(State& state, int unit, int IOUT, int KPER, std::span<double> CRCH,
            std::span<double> CEVT, std::span<double> WELLS, std::span<double> BNDS,
            std::span<double> DRAI, std::span<double> RIVR, std::span<const double> /*unused10*/,
            std::span<int> ICBUND, std::span<double> CNEW, std::span<double> COLD,
            std::span<const double> /*unused14*/, std::span<const double> /*unused15*/,
            std::span<const double> /*unused16*/, std::span<const double> /*unused17*/,
            std::span<const double> /*unused18*/) {
    auto& units = state.units;
    const auto& sc = state.STEUERCOM;
    const auto& pk = state.PAKETCOM;
    const int NCOL = sc.NCOL, NROW = sc.NROW, NLAY = sc.NLAY;
    // Negative dimensions are clamped before the conversion, since they would otherwise turn into
    // huge unsigned sizes.
    const std::size_t layer = std::size_t(std::max(NCOL, 0)) * std::size_t(std::max(NROW, 0));
    const std::size_t ncell = layer * std::size_t(std::max(NLAY, 0));
    VERIFY(ICBUND.size() >= ncell && CNEW.size() >= ncell && COLD.size() >= ncell,
           "SSM1RP: cell arrays shorter than the grid");
    const bool shell = sc.SHELLMODE == 1;

    // Nothing more in the file: the period keeps the values of the last one.
    {
        std::string record;
        // Tries one record to detect the end of the file and then puts it back. Returning here
        // leaves NSS, the concentrations and the constant marks in ICBUND as the last period set
        // them.
        if (units.read_record(unit, record) != common::IO_OK) return;
        units.backspace(unit);
    }

    const double array_factor = shell ? sc.CONCFACT : 0.001;
    // The range is derived from the same factor that is applied after reading, so the limits hold
    // for the numbers as they stand in the file.
    const ScaledRange fluxes = mass_fraction_range(array_factor);
    const auto flux_array = [&](bool on, std::span<double> target, std::string_view title,
                                std::string_view name, std::string_view what) {
        if (!on) return;
        VERIFY(target.size() >= layer, "SSM1RP: flux concentration array shorter than a layer");
        // A flag of zero or more announces a new array. The early return also skips the scaling
        // below, because the kept array was already multiplied when it was read.
        if (read_flag(state, IOUT, unit, what) < 0) {
            units.write(IOUT, FMT_REUSED, {title});
            return;
        }
        units.write(IOUT, FMT_READ_IN, {title, KPER});
        RARRAY(state, target, name, NROW, NCOL, 0, unit, IOUT, fluxes);
        for (std::size_t n = 0; n < layer; ++n) target[n] *= array_factor;
    };
    flux_array(pk.RCHON, CRCH, "CONCENTRATION OF RECHARGE FLUXES", "CONC. OF RECH. FLUX",
               "the recharge flag");
    flux_array(pk.EVTON, CEVT, "CONCENTRATION OF E. T. FLUXES", "CONC. OF E. T. FLUX",
               "the evapotranspiration flag");

    // Three cases follow: a negative count keeps the old points and skips the line loop, zero ends
    // the old constant cells without setting new ones, and a positive count replaces them.
    const int n = read_flag(state, IOUT, unit, "the number of point sinks and sources");
    if (n < 0) {
        units.write(IOUT, FMT_REUSED, {"POINT SINKS/SOURCES OF SPECIFIED CONCENTRATION"});
    } else {
        state.ZEITCOM.NSS = n;
        if (n == 0)
            units.write(IOUT, FMT_NO_POINTS, {0, KPER});
        else
            write_text(state, IOUT, FMT_POINT_HEAD);
        // The constant concentrations of the last period end.
        for (std::size_t c = 0; c < ncell; ++c)
            if (ICBUND[c] == ICBUND_CONSTANT) ICBUND[c] = 1;
    }
    const std::size_t T = std::size_t(std::max(sc.N_comptot, 0));
    // Record lengths grow with the number of transported quantities: with T = 3 a well record
    // spans 26 doubles, the others 10. They must agree with the layout the flow packages use, or
    // match would read cell numbers from the middle of a record.
    List wells(WELLS, T + 23, sc.NWELLS), bounds(BNDS, T + 7, sc.NBOUND),
        drains(DRAI, T + 7, sc.NDRAIN), rivers(RIVR, T + 7, sc.NRIVER);
    int nwel = 0, nbnd = 0, nriv = 0, ndrn = 0;
    // Outside shell mode this is the single-precision 0.001 widened to double, about
    // 0.00100000005. A point value of 35 thus becomes about 0.0350000017, so replacing it by the
    // array factor would change results in the eighth digit.
    const double point_factor = shell ? sc.CONCFACT : double(0.001f);
    const ScaledRange points = mass_fraction_range(point_factor);
    for (int q = 1; q <= n; ++q) {
        int k = 0, i = 0, j = 0, t = 0;
        double c = 0.0;
        const std::string what = "point line " + std::to_string(q);
        read_transport_fields(state, IOUT, ROUTINE, unit, what, "(3I10,F10.0,I10)",
                              {k, i, j, c, t});
        // The check has to precede the scaling, because `points` is given in file units.
        check_input_value(state, IOUT, {ROUTINE, unit}, "concentration", c, points);
        c *= point_factor;
        units.write(IOUT, FMT_POINT, {q, k, i, j, c, type_name(t)});
        switch (t) {
            case 1: {
                // The bounds test must come before cell_index, since its result is used directly
                // as a subscript. A line outside the grid is reported and reading continues with
                // the next one.
                if (k < 1 || k > NLAY || i < 1 || i > NROW || j < 1 || j > NCOL) {
                    listing_and_console(state, IOUT, FMT_OUTSIDE, {k, i, j});
                    break;
                }
                const std::size_t cell = cell_index(NCOL, NROW, k, i, j);
                // An active cell gets both time levels set and the constant mark. A cell that is
                // already negative takes the concentration but keeps its code, so the reset at the
                // next period leaves that code alone. An inactive cell is only reported.
                if (ICBUND[cell] > 0) {
                    CNEW[cell] = COLD[cell] = c;
                    ICBUND[cell] = ICBUND_CONSTANT;
                } else if (ICBUND[cell] < 0) {
                    CNEW[cell] = COLD[cell] = c;
                } else {
                    listing_and_console(state, IOUT, FMT_PASSIVE, {k, i, j});
                }
                break;
            }
            case 2:
                // Wells match on absolute layer, row and column, so a negative number in the
                // record does not hide it. Drains and rivers compare with sign, and head-dependent
                // boundaries ignore it for layer and row but not for column.
                if (double* r = wells.match(k, i, j, true, true, true)) {
                    r[5] = c;
                    ++nwel;
                } else if (c != 0.0) {
                    listing_and_console(state, IOUT, FMT_NO_WELL, {sc.NWELLS, k, i, j});
                }
                break;
            case 3:
                if (double* r = drains.match(k, i, j, false, false, false)) {
                    r[6] = c;
                    ++ndrn;
                }
                break;
            case 4:
                if (double* r = rivers.match(k, i, j, false, false, false)) {
                    r[7] = c;
                    ++nriv;
                } else if (c != 0.0) {
                    listing_and_console(state, IOUT, FMT_NO_RIVER, {sc.NRIVER, k, i, j});
                }
                break;
            case 5:
                if (double* r = bounds.match(k, i, j, true, true, false)) {
                    r[6] = c;
                    ++nbnd;
                } else if (c != 0.0) {
                    listing_and_console(state, IOUT, FMT_NO_GHB, {sc.NBOUND, k, i, j});
                }
                break;
            default:
                break;
        }
    }
    // The counters hold matched lines, not lines read. A negative point count in period 1 leaves
    // them at 0 and so triggers the message whenever the flow data has any such record.
    if (KPER == 1 && state.SCHALTER.TRANS == 'y' &&
        (nbnd != sc.NBOUND || nwel != sc.NWELLS || nriv != sc.NRIVER || ndrn != sc.NDRAIN)) {
        to_listing_then_console(
            state, IOUT, FMT_WARNING,
            {sc.NWELLS, nwel, sc.NBOUND, nbnd, sc.NRIVER, nriv, sc.NDRAIN, ndrn});
        wait_for_line();
    }
    // The value is discarded, but the record must be consumed so that the next period starts at
    // its own first flag.
    if (pk.SOURCE7ON) (void)read_flag(state, IOUT, unit, "the Pelko-lake record");
}

}  // namespace brisol
