// The per-component field blocks of name.rho read by the main pass of IPINS3:
// concentrations (ccw), immobile concentrations (cic), molecular diffusion
// (cmd), sorption (sp1, sp2), reaction rates (rc1, rc2), mobile-immobile
// transfer (dim) and the immobile porosity (pim). Concentrations are given in
// mg/kg (times CONCFACT: kg/kg); rates per second are converted to the model
// time unit (times SECPERUNIT).
#include <algorithm>
#include <string>

#include "brisol/input/component_pass.h"
#include "brisol/input/field_readers.h"
#include "brisol/input/job_file_syntax.h"
#include "brisol/model/listing.h"
#include "brisol/model/value_check.h"
#include "common/console.h"
#include "common/edit_format.h"
#include "common/one_based.h"
#include "common/stop.h"

namespace brisol {
using common::at;

inline constexpr std::string_view FMT_WATER_OVERWRITTEN =
    "(1X,'WARNING: Water component 1 is overwritten from file \"name.rho\" !')";

namespace {

/// Field title of each block (20 characters).
std::string_view title_of(Ipins3Block b) {
    switch (b) {
        case BLK_CCW:
            return "Concentration,Comp.-";
        case BLK_CIC:
            return "Immobile Conc.,Comp.";
        case BLK_CMD:
            return "Diffusion, Comp.-   ";
        case BLK_SP1:
            return "1. Sorption, Comp.- ";
        case BLK_SP2:
            return "2. Sorption, Comp.- ";
        case BLK_RC1:
            return "1. Reaction, Comp.- ";
        case BLK_RC2:
            return "2. Reaction, Comp.- ";
        case BLK_DIM:
            return "Transfer Mobil-Immob";
        case BLK_PIM:
            return "Im.part porosity    ";
        default:
            return "";
    }
}

std::span<double> target_of(Ipins3Pass& p, Ipins3Block b) {
    switch (b) {
        case BLK_CCW:
            return p.conc;
        case BLK_CIC:
            return p.cimm;
        case BLK_CMD:
            return p.diffus;
        case BLK_SP1:
            return p.sorp1;
        case BLK_SP2:
            return p.sorp2;
        case BLK_RC1:
            return p.rate1;
        case BLK_RC2:
            return p.rate2;
        case BLK_DIM:
            return p.dimtrans;
        default:
            return {};
    }
}

// The sizes a real job keeps to: diffusion coefficients (m2/s), the rates
// and transfer coefficients read per second in 0..1, sorption constants in
// 0..1E6, the second rate constant within +-1E6, the immobile part of the
// porosity a fraction. Concentrations stay within a mass fraction of 1.
constexpr ValueRange PER_SECOND_RANGE{0.0, 1.0, true, true, ">= 0", "at most 1"};
constexpr ValueRange SORPTION_RANGE{0.0, 1.0e6, true, true, ">= 0", "at most 1E6"};
constexpr ValueRange SECOND_RATE_RANGE{-1.0e6, 1.0e6, true, true, "within -1E6..1E6", {}, "finite"};

const ValueRange& range_of(Ipins3Block b) {
    switch (b) {
        case BLK_CMD:
        case BLK_RC1:
        case BLK_DIM:
            return PER_SECOND_RANGE;
        case BLK_SP1:
        case BLK_SP2:
            return SORPTION_RANGE;
        case BLK_RC2:
            return SECOND_RATE_RANGE;
        default:
            return ANY_FINITE;
    }
}

bool converted_per_second(Ipins3Block b) {
    return b == BLK_CMD || b == BLK_RC1 || b == BLK_DIM;
}

// Reads one field into `slice` by its form letter: block lines (b), a matrix
// file (m) or, for concentrations, profile lines (f). False after a form error.
bool read_field(Ipins3Pass& p, Ipins3Block b, std::span<double> slice, int n, char form, int row) {
    auto& st = p.state;
    const std::string_view title = title_of(b);
    const bool concentration = b == BLK_CCW || b == BLK_CIC;
    const double factor = concentration ? st.STEUERCOM.CONCFACT : 1.0;
    const int matrixunit = st.EINHEITCOM.MATRIXUNIT;
    double standard = 0.0;
    switch (form) {
        case 'b':
        case 'B':
            if (concentration)
                FELDIN8A(st, slice, 0.0, title, 0, p.unit, n, factor,
                         mass_fraction_range(factor));
            else
                FELDIN8B(st, slice, 0.0, title, 0, p.unit, n, range_of(b));
            return true;
        case 'm':
        case 'M':
            if (concentration)
                LESMATRIX(st, 8, matrixunit, {}, slice, standard, title, p.unit, n, factor, {});
            else
                LESMATRIX(st, 4, matrixunit, slice, {}, standard, title, p.unit, n, factor, {});
            return true;
        case 'f':
        case 'F':
            if (!concentration) break;
            FELDIN8W(st, 1, slice, 0.0, title, 0, p.unit, n, factor, p.zcentre, p.thick);
            return true;
        default:
            break;
    }
    report_form_error(p, n, row, form);
    return false;
}

// Transfer coefficients of the components without a dim line of their own:
// a copy of the first component with its own line whose first cell is not 0.
void dim_copy_rule(Ipins3Pass& p) {
    const int ncomp = p.state.STEUERCOM.N_ncomp;
    int source = 0;
    for (int k = 1; k <= ncomp && source == 0; ++k)
        if (p.dimmarker[at(k)] != 0 && quantity_slice(p, p.dimtrans, k)[0] != 0.0) source = k;
    if (source == 0) return;
    const auto from = quantity_slice(p, p.dimtrans, source);
    for (int m = 1; m <= ncomp; ++m) {
        if (p.dimmarker[at(m)] != 0) continue;
        const auto to = quantity_slice(p, p.dimtrans, m);
        std::copy(from.begin(), from.end(), to.begin());
    }
}

}  // namespace

void read_component_block(Ipins3Pass& p, Ipins3Block b) {
    auto& st = p.state;
    const int ncomp = st.STEUERCOM.N_ncomp;
    p.block_status(b) = STATUS_MET;
    if (ncomp <= 0) return;
    const bool ends_at_header_word = b != BLK_CCW && b != BLK_CIC;
    std::string line;
    int row = 0;
    for (int j = 1; j <= ncomp;) {
        if (!next_block_line(p, line, row)) break;
        const BeginLine bl = read_begin_line(line);
        const int n = bl.number;
        if (bl.number_read && (n < 1 || n > ncomp)) {
            ++j;
            continue;
        }
        if (!bl.begins) {
            if (ends_at_header_word && bl.words[0][0] == '#') {
                step_back_rho(st, p.unit);
                break;
            }
            ++j;
            continue;
        }
        ++j;
        if (!bl.number_read) {
            report_form_error(p, 0, row, bl.form);
            continue;
        }
        if (b == BLK_CCW && n == 1) to_console_then_listing(st, FMT_WATER_OVERWRITTEN, {});
        const auto slice = quantity_slice(p, target_of(p, b), n);
        if (!read_field(p, b, slice, n, bl.form, row)) continue;
        if (converted_per_second(b))
            for (double& v : slice) v *= st.STEUERCOM.SECPERUNIT;
        if (b == BLK_DIM) p.dimmarker[at(n)] = n;
    }
    if (b == BLK_DIM) dim_copy_rule(p);
}

void read_pim_block(Ipins3Pass& p) {
    p.block_status(BLK_PIM) = STATUS_MET;
    std::string line;
    int row = 0;
    if (!next_block_line(p, line, row)) return;
    const BeginLine bl = read_begin_line(line);
    if (!bl.begins) return;
    const auto field = p.porimm.first(p.ncell());
    double standard = 0.0;
    switch (bl.form) {
        case 'b':
        case 'B':
            FELDIN8B(p.state, field, 0.0, title_of(BLK_PIM), 0, p.unit, 0, FRACTION);
            break;
        case 'm':
        case 'M':
            LESMATRIX(p.state, 4, p.state.EINHEITCOM.MATRIXUNIT, field, {}, standard,
                      title_of(BLK_PIM), p.unit, 0, 1.0, {});
            break;
        default:
            report_form_error(p, 0, row, bl.form);
    }
}

}  // namespace brisol
