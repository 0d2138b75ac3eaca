// The recharge package: allocation, stress-period input and cyclic recharge.
#include "brisol/flowpackages/rch1.h"

#include <cmath>

#include "brisol/flowpackages/array_readers.h"
#include "brisol/flowpackages/package_input.h"
#include "brisol/flowpackages/stress_lists.h"
#include "brisol/model/cell_widths.h"
#include "brisol/model/value_check.h"
#include "common/stop.h"

namespace brisol {

namespace {
constexpr std::string_view FMT_BANNER =
    "('0','RCH1 -- RECHARGE PACKAGE, VERSION 1, 9/1/87',' INPUT READ FROM UNIT',I3)";
constexpr std::string_view FMT_RECORD = "(2I10)";
constexpr std::string_view FMT_ILLEGAL = "(1X,'ILLEGAL OPTION CODE. SIMULATION ABORTING')";
constexpr std::string_view FMT_OPTION1 = "(1X,'OPTION 1 -- RECHARGE TO TOP LAYER')";
constexpr std::string_view FMT_OPTION2 =
    "(1X,'OPTION 2 -- RECHARGE TO ONE SPECIFIED NODE IN EACH',' VERTICAL COLUMN')";
constexpr std::string_view FMT_OPTION3 =
    "(1X,'OPTION 3 -- RECHARGE TO HIGHEST ACTIVE NODE IN EACH',' VERTICAL COLUMN')";
constexpr std::string_view FMT_CBC = "(1X,'CELL-BY-CELL FLOW TERMS WILL BE RECORDED ON UNIT',I3)";
constexpr std::string_view FMT_REUSE_RECH = "('0','REUSING RECH FROM LAST STRESS PERIOD')";
constexpr std::string_view FMT_CYCLIC =
    "(' Cyclic recharge, half a year: 2*rech, half a year: rech=0.  !')";
constexpr std::string_view FMT_REUSE_IRCH = "('0','REUSING IRCH FROM LAST STRESS PERIOD')";
constexpr std::string_view LABEL_RECH = "                RECHARGE";
constexpr std::string_view LABEL_IRCH = "    RECHARGE LAYER INDEX";

constexpr double SECONDS_PER_YEAR = 31536000.0;
/// Upper end of the second half-year test: 1.0000001 in single precision.
constexpr double YEAR_END = 1.0000009536743164;
}  // namespace

void RCH1ALLOC(State& state, int& NRCHOP, int IN, int IOUT, int& IRCHCB) {
    state.units.write(IOUT, FMT_BANNER, {IN});
    read_package_values(state, IOUT, "RCH1ALLOC", IN, FMT_RECORD, {NRCHOP, IRCHCB});
    switch (NRCHOP) {
        case 1:
            write_text(state, IOUT, FMT_OPTION1);
            break;
        case 2:
            write_text(state, IOUT, FMT_OPTION2);
            break;
        case 3:
            write_text(state, IOUT, FMT_OPTION3);
            break;
        default: {
            stop_after_listing(state, IOUT, common::format_line(FMT_ILLEGAL, {}));
        }
    }
    if (IRCHCB > 0) state.units.write(IOUT, FMT_CBC, {IRCHCB});
}

void RCH1CYCLIC(std::span<double> RECH, int NROW, int NCOL, std::span<const double> BASE,
                double& YEARPOS, double SECPERUNIT, double DELT, double TOTIM) {
    const double y = TOTIM * SECPERUNIT / SECONDS_PER_YEAR;
    const double d = DELT * SECPERUNIT / SECONDS_PER_YEAR;
    const double tolerance = 0.0001 * d;
    const double g = std::round(y) - y;
    double f = 0.0;
    if (g > 1.0E-8)
        f = 1.0 - g;
    else if (g < 0.0)
        f = -g;
    const std::size_t n = std::size_t(NROW) * std::size_t(NCOL);
    const bool second_half = f > 0.5 - tolerance;
    for (std::size_t p = 0; p < n; ++p) RECH[p] = second_half ? 0.0 : 2.0 * BASE[p];
    YEARPOS = f;
}

void recharge_stress_step(State& state) {
    const auto& sc = state.STEUERCOM;
    auto& zc = state.ZEITCOM;
    auto& f = state.FELDDESK;
    const int unit = state.PAKETCOM.IUNIT[7];
    const int IOUT = state.PAKETCOM.IOUT;
    const int option = state.PAKETCOM.NRCHOP;
    const std::size_t area = std::size_t(sc.NROW) * std::size_t(sc.NCOL);
    const std::span<double> rech1 = std::span<double>(f.RECH).first(area);
    const std::span<double> rech2 = std::span<double>(f.RECH).subspan(area, area);
    const std::span<int> irch1 = std::span<int>(f.IRCH).first(area);
    const std::span<int> irch2 = std::span<int>(f.IRCH).subspan(area, area);

    int inrech = -1, inirch = -1;
    if (next_record_exists(state, IOUT, "RCH1STRESS", unit))
        read_package_values(state, IOUT, "RCH1STRESS", unit, FMT_RECORD, {inrech, inirch});
    zc.INRECH = inrech;
    // Only a cyclic recharge changes block 1 from the base: block 2 keeps the
    // base from the first cyclic period on (rech_base_kept); before that block
    // 1 holds it and block 2 is neither written nor read.
    const bool cyclic = inrech == 99 || inrech == -99;
    if (inrech < 0) {
        write_text(state, IOUT, FMT_REUSE_RECH);
        if (inrech == -99) write_text(state, IOUT, FMT_CYCLIC);
        if (zc.rech_base_kept)
            for (std::size_t p = 0; p < area; ++p) rech1[p] = rech2[p];
        else if (cyclic)
            for (std::size_t p = 0; p < area; ++p) rech2[p] = rech1[p];
    } else {
        LESREAL2DR(state, rech1, LABEL_RECH, sc.NROW, sc.NCOL, 0, unit, IOUT, ANY_FINITE,
                   per_time_unit(FLUX_PER_SECOND, sc.SECPERUNIT, true, "m"));
        if (inrech == 99) write_text(state, IOUT, FMT_CYCLIC);
        const CellWidths widths = CellWidths::of(f, sc);
        // Cell area of the column in layer 1: width along the row times width along the column.
        for (std::size_t p = 0; p < area; ++p) rech1[p] *= widths.dy(p) * widths.dx(p);
        if (zc.rech_base_kept || cyclic)
            for (std::size_t p = 0; p < area; ++p) rech2[p] = rech1[p];
        if (inrech == 99) {
            if (zc.YEARPOS >= 0.5 && zc.YEARPOS < YEAR_END) {
                for (std::size_t p = 0; p < area; ++p) rech1[p] = 0.0;
            } else if (zc.YEARPOS >= 1.0) {
                zc.YEARPOS = 0.0;
            }
        }
    }
    zc.rech_base_kept = zc.rech_base_kept || cyclic;
    if (option == 2) {
        if (inirch < 0)
            write_text(state, IOUT, FMT_REUSE_IRCH);
        else {
            LESINT2DR(state, irch1, LABEL_IRCH, sc.NROW, sc.NCOL, 0, unit, IOUT);
            check_layer_indices(state, IOUT, "RCH1STRESS", irch1);
        }
        // The layers read stay in block 1; block 2 keeps them as the input
        // numbers from which the dry-cell check resets block 1.
        for (std::size_t p = 0; p < area; ++p) irch2[p] = irch1[p];
        return;
    }
    // Option 1 finds layer 1 in every column: block 2 is not written (the
    // dry-cell check resets block 1 to 1 itself) and its pages stay with
    // the system.
    if (option != 1)
        for (std::size_t p = 0; p < area; ++p) irch2[p] = highest_active_layer(state, p);
    if (zc.PERIODNO == 1)
        for (std::size_t p = 0; p < area; ++p) irch1[p] = option == 1 ? 1 : irch2[p];
}

}  // namespace brisol
