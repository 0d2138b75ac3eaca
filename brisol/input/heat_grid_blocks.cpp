// The heat and grid blocks of name.rho read by IPINS3: specific heats of water
// and matrix (shw, shm), start temperature (tem), heat conductivity (hco,
// W/(m K) converted to the model time unit), bulk density per layer (bul),
// freezing temperature (fro), temperature cell codes (tce) and the cell
// increments of the transport grid (dx, dy), which the flow grid then takes.
// The heat quantities live in the temperature slice (N-comptot) of the
// per-component arrays.
#include <algorithm>
#include <cmath>
#include <string>

#include "brisol/model/listing.h"
#include "brisol/input/component_pass.h"
#include "brisol/input/field_readers.h"
#include "brisol/input/job_file_syntax.h"
#include "common/edit_format.h"
#include "common/lower_case.h"
#include "common/stop.h"

namespace brisol {

inline constexpr std::string_view FMT_INCREMENT_LINE_ERROR =
    "(' ERROR during READ in real*8 field ',A80,/,' Component=',I4,', row l=',I6,"
    "', Component number < 2 !')";

inline constexpr double DEFAULT_BULK_DENSITY = 2200.0;  ///< kg/m3, every layer
inline constexpr double NO_FREEZING = -1.0E20;          ///< freezing temperature of no freezing
inline constexpr int TEM_FOLLOWING_LINES = 100;         ///< lines examined after a tem profile

namespace {

std::string_view title_of(Ipins3Block b) {
    switch (b) {
        case BLK_SHW:
            return "spec.heat of water, ";
        case BLK_SHM:
            return "spec.heat of matrix,";
        case BLK_TEM:
            return "Start Temperature, K";
        case BLK_HCO:
            return "Heat conductivity, W";
        case BLK_FRO:
            return "Freezing temperature";
        case BLK_DX:
            return "dx - cell increment ";
        case BLK_DY:
            return "dy - cell increment ";
        case BLK_BUL:
            return "Bulk density, kg/m3 ";
        case BLK_TCE:
            return "Tcell-index,ONLY-Tem";
        default:
            return "";
    }
}

// The sizes of the heat and increment values a real job keeps to: specific
// heats (J/kg/K) and cell increments (m) above 0 and at most 1E5, heat
// conductivities (W/m/K) above 0 and at most 1E4, temperatures and freezing
// temperatures (°C) within -273.15..1000.
constexpr ValueRange SPECIFIC_HEAT_RANGE{0.0, 1.0e5, false, true, "> 0", "at most 1E5"};
constexpr ValueRange CONDUCTIVITY_RANGE{0.0, 1.0e4, false, true, "> 0", "at most 1E4"};
constexpr ValueRange INCREMENT_RANGE{0.0, 1.0e5, false, true, "> 0", "at most 1E5"};
constexpr ValueRange BULK_DENSITY_RANGE{0.0, 1.0e5, false, true, "> 0", "at most 1E5"};

const ValueRange& range_of(Ipins3Block b) {
    switch (b) {
        case BLK_SHW:
        case BLK_SHM:
            return SPECIFIC_HEAT_RANGE;
        case BLK_HCO:
            return CONDUCTIVITY_RANGE;
        case BLK_DX:
        case BLK_DY:
            return INCREMENT_RANGE;
        case BLK_TEM:
        case BLK_FRO:
            return TEMPERATURE_RANGE;
        default:
            return ANY_FINITE;
    }
}

std::span<double> target_of(Ipins3Pass& p, Ipins3Block b) {
    const int t = p.state.STEUERCOM.N_comptot;
    const std::size_t n = p.ncell();
    switch (b) {
        case BLK_SHW:
            return quantity_slice(p, p.sorp1, t);
        case BLK_SHM:
            return quantity_slice(p, p.sorp2, t);
        case BLK_TEM:
            return quantity_slice(p, p.conc, t);
        case BLK_HCO:
            return quantity_slice(p, p.diffus, t);
        case BLK_FRO:
            return p.tfreeze.first(n);
        case BLK_DX:
            return p.work.first(n);
        case BLK_DY:
            return p.work.subspan(n, n);
        default:
            return {};
    }
}

// tem in profile form: up to 100 further lines may carry block lines that
// override the profile ("ende" or a header ends the block).
void tem_block_lines(Ipins3Pass& p, std::span<double> field) {
    std::string line;
    int row = 0;
    for (int i = 0; i < TEM_FOLLOWING_LINES; ++i) {
        if (read_rho_line(p.state, p.unit, line, row) != common::IO_OK) {
            p.end_of_file = true;
            return;
        }
        common::LOWERN(line, static_cast<int>(RHO_LINE));
        if (column_of(line, 1) == 'c' || is_blank_line(line)) continue;
        if (is_header_line(line)) {
            step_back_rho(p.state, p.unit);
            return;
        }
        if (line.compare(0, 4, "ende") == 0) return;
        step_back_rho(p.state, p.unit);
        FELDIN8A(p.state, field, 0.0, title_of(BLK_TEM), 1, p.unit, p.state.STEUERCOM.N_comptot,
                 1.0, TEMPERATURE_RANGE);
        return;
    }
}

// Reads one heat or increment field by its form letter; false after a form error.
bool read_field(Ipins3Pass& p, Ipins3Block b, std::span<double> field, char form, int row) {
    auto& st = p.state;
    const std::string_view title = title_of(b);
    const bool increment = b == BLK_DX || b == BLK_DY;
    const int component = increment ? 0 : st.STEUERCOM.N_comptot;
    const int matrixunit = st.EINHEITCOM.MATRIXUNIT;
    const double dflt = b == BLK_FRO ? NO_FREEZING : 0.0;
    const bool real_matrix = increment || b == BLK_TEM;  // type 8; the others type 4
    double standard = 0.0;
    switch (form) {
        case 'b':
        case 'B':
            if (increment)
                FELDIN8A(st, field, dflt, title, 1, p.unit, component, 1.0, range_of(b));
            else if (b == BLK_TEM)
                FELDIN8A(st, field, dflt, title, 0, p.unit, component, 1.0, range_of(b));
            else
                FELDIN8B(st, field, dflt, title, 0, p.unit, component, range_of(b));
            return true;
        case 'm':
        case 'M':
            if (real_matrix)
                LESMATRIX(st, 8, matrixunit, {}, field, standard, title, p.unit, component, 1.0,
                          {});
            else
                LESMATRIX(st, 4, matrixunit, field, {}, standard, title, p.unit, component, 1.0,
                          {});
            return true;
        case 'f':
        case 'F':
            if (b != BLK_TEM) break;
            FELDIN8W(st, 0, field, st.TEMPKON.TCONST, title, 0, p.unit, component, 1.0, p.zcentre,
                     p.thick);
            tem_block_lines(p, field);
            return true;
        default:
            break;
    }
    report_form_error(p, component, row, form);
    return false;
}

}  // namespace

void read_heat_block(Ipins3Pass& p, Ipins3Block b) {
    p.block_status(b) = STATUS_MET;
    std::string line;
    int row = 0;
    if (!next_block_line(p, line, row)) return;
    const BeginLine bl = read_begin_line(line);
    if (!bl.begins) return;
    const auto field = target_of(p, b);
    if (!read_field(p, b, field, bl.form, row)) return;
    if (b == BLK_HCO)
        for (double& v : field) v *= p.state.STEUERCOM.SECPERUNIT;
}

void read_increment_block(Ipins3Pass& p, Ipins3Block b) {
    auto& st = p.state;
    p.block_status(b) = STATUS_MET;
    p.dxdy_met = true;
    const std::size_t n = p.ncell();
    VERIFY(p.work.size() >= 2 * n && p.dxcell.size() >= n && p.dycell.size() >= n,
           "cell increment arrays shorter than the grid");
    if (p.state.STEUERCOM.NINCREMENT == 0) {
        std::copy_n(p.dxcell.begin(), n, p.work.begin());
        std::copy_n(p.dycell.begin(), n, p.work.begin() + static_cast<std::ptrdiff_t>(n));
    }
    std::string line;
    int row = 0;
    if (!next_block_line(p, line, row)) return;
    const BeginLine bl = read_begin_line(line);
    if (!bl.begins) {
        to_console_then_listing(
            st, common::format_records(FMT_INCREMENT_LINE_ERROR,
                                       {fixed_text(p.rhoname, NAME_LENGTH), 0, row}));
        wait_for_line();
        return;
    }
    if (read_field(p, b, target_of(p, b), bl.form, row)) ++p.state.STEUERCOM.NINCREMENT;
}

void read_bul_block(Ipins3Pass& p) {
    p.block_status(BLK_BUL) = STATUS_MET;
    if (p.isothm != 0) return;
    std::string line;
    int row = 0;
    if (!next_block_line(p, line, row)) return;
    const BeginLine bl = read_begin_line(line);
    if (!bl.begins) return;
    double value = DEFAULT_BULK_DENSITY;
    FELDVEK(p.state, p.bulkdens, p.state.STEUERCOM.NLAY, title_of(BLK_BUL), p.unit, value,
            BULK_DENSITY_RANGE);
}

void read_tce_block(Ipins3Pass& p) {
    p.block_status(BLK_TCE) = STATUS_MET;
    const std::size_t n = p.ncell();
    VERIFY(p.cellcodes.size() >= 2 * n, "cell codes shorter than two blocks");
    FELDIN4T(p.state, p.cellcodes.subspan(n, n), title_of(BLK_TCE), p.unit, p.cellcodes.first(n),
             p.tcemarker);
}

void update_flow_grid(Ipins3Pass& p) {
    const std::size_t n = p.ncell();
    VERIFY(p.sc1.size() >= n && p.sc2.size() >= n, "storage arrays shorter than the grid");
    const auto newdx = p.work.first(n);
    const auto newdy = p.work.subspan(n, n);
    for (std::size_t c = 0; c < n; ++c) {
        const double a = p.dxcell[c] * p.dycell[c];
        if (std::abs(a) > 0.0) {
            p.sc1[c] = std::abs(p.sc1[c] / a * newdy[c] * newdx[c]);
            p.sc2[c] = std::abs(p.sc2[c] / a * newdy[c] * newdx[c]);
        }
        p.dxcell[c] = newdx[c];
    }
    for (std::size_t c = 0; c < n; ++c) p.dycell[c] = newdy[c];
}

}  // namespace brisol
