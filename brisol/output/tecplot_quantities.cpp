// Quantities of the flow, temperature and permeability kinds: velocities
// from face mass flows (Wx positive towards row 1, Wz upwards), gas energy,
// saturations of fixed cells from their inflowing neighbours.
#include "brisol/output/tecplot_quantities.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "brisol/model/fraction.h"
#include "common/constants.h"

namespace brisol {
using common::ATMOSPHERIC_PRESSURE;
using common::PA_PER_BAR;

namespace {

// Wy, Wx, Wz of cell m (1-based) into positions b, b+1, b+2 of its row
// (left as they are across a face without area, and beyond the layer faces
// the fields hold).
void velocities(const TecplotFields& f, std::span<const double> qr, std::span<const double> qc,
                std::span<const double> ql, double rho, int m, int b, std::span<double> row) {
    // Positions b, b+1, b+2 take the column, row and layer flow in that order. The row must be
    // cleared beforehand, as a component whose face area is not above 0 is skipped.
    const std::size_t at = static_cast<std::size_t>(m - 1);
    const auto v = static_cast<std::size_t>(b);
    const FormedFaces* const formed = f.formed;
    const double col = formed ? formed->column(at) : f.area_col[at];
    const double rw = formed ? formed->row(at) : f.area_row[at];
    // The formed faces below the last layer are 0, as held ones would be.
    const double lay = formed ? formed->layer(at) : at < f.area_lay.size() ? f.area_lay[at] : 0.0;
    // Mass flow over density over area gives a velocity per model time unit. The held flows count
    // positive towards the higher index, so the row and layer components change sign: a row flow
    // of 2000 with density 1000 and area 4 gives Wx = -0.5.
    if (col > 0.0) row[v] = qc[at] / rho / col;
    if (rw > 0.0) row[v + 1] = -qr[at] / rho / rw;
    if (lay > 0.0) row[v + 2] = -ql[at] / rho / lay;
}

// The start flow variable of cell `at` (0-based): one element holds every cell's.
double start_of(const TecplotFields& f, std::size_t at) {
    // Only the flow variable may be shared this way. Kind 4 reads the start temperature directly
    // from the second block, so it needs the full two-block array.
    return f.start.size() == 1 ? f.start[0] : f.start[at];
}

// Inflow-weighted saturation of the neighbours of a fixed cell.
double inflow_saturation(const TecplotFields& f, int m) {
    // Inverts the numbering of m. With NROW = 3 and NCOL = 4, m = 18 gives k = 17/12+1 = 2, i =
    // 5/4+1 = 2 and j = 17%4+1 = 2.
    const int plane = f.NROW * f.NCOL;
    const int k = (m - 1) / plane + 1, i = (m - 1) % plane / f.NCOL + 1, j = (m - 1) % f.NCOL + 1;
    // Liquid and gas flow through the face are summed before the sign is judged, so counterflowing
    // phases partly cancel.
    auto total = [&](std::span<const double> a, std::span<const double> b, int n) {
        return a[n - 1] + b[n - 1];
    };
    double sw = 0.0, sum = 0.0;
    auto add = [&](int n, double weight) {
        // Outflow gets weight 0, so only neighbours that feed the cell count.
        weight = std::max(weight, 0.0);
        sw += weight * f.Sw[n - 1];
        sum += weight;
    };
    // A face flow is stored at its lower-index cell. From a lower neighbour a positive value
    // enters cell m and is read at that neighbour; towards a higher neighbour the value is read at
    // m itself and inflow is negative, hence the minus signs. The index tests keep the reads
    // inside the grid.
    if (i > 1) add(m - f.NCOL, total(f.ql_row, f.qg_row, m - f.NCOL));
    if (i < f.NROW) add(m + f.NCOL, -total(f.ql_row, f.qg_row, m));
    if (j > 1) add(m - 1, total(f.ql_col, f.qg_col, m - 1));
    if (j < f.NCOL) add(m + 1, -total(f.ql_col, f.qg_col, m));
    if (k > 1) add(m - plane, total(f.ql_lay, f.qg_lay, m - plane));
    if (k < f.NLAY) add(m + plane, -total(f.ql_lay, f.qg_lay, m));
    // Without any inflow the cell's own saturation is used, which also avoids dividing by 0.
    return clamp01(sum > 0.0 ? sw / sum : f.Sw[m - 1]);
}

}  // namespace

int tecplot_quantity_count(int kind) {
    // These counts must agree with the positions filled in tecplot_cell_quantities and with the
    // number of labels per kind in tecplot_labels.
    return kind == 1 ? 6 : kind == 11 ? 5 : kind == 2 ? 12 : kind == 4 || kind == 5 ? 2 : 0;
}

void tecplot_cell_quantities(int kind, const TecplotFields& f, int m, std::span<double> row) {
    const int nvar = tecplot_quantity_count(kind);
    if (nvar == 0) return;
    const int cells = f.NROW * f.NCOL * f.NLAY;
    const int plane = f.NROW * f.NCOL;
    const std::size_t at = static_cast<std::size_t>(m - 1);
    // Clearing first gives 0 to velocity components that velocities() leaves untouched; the row
    // needs room for at least nvar values.
    std::fill_n(row.begin(), nvar, 0.0);
    auto put = [&](int b, double v) { row[static_cast<std::size_t>(b)] = v; };
    // Passive cells return before any field is read.
    if (f.codes[at] == 0) {
        for (int b = 0; b < nvar; ++b) put(b, -1e30);
        return;
    }
    switch (kind) {
        case 1:
            put(0, f.h[at]);
            // Start minus present value, so a fallen head gives a positive drawdown.
            put(1, start_of(f, at) - f.h[at]);
            put(2, f.hfresh[at]);
            velocities(f, f.ql_row, f.ql_col, f.ql_lay, f.rho_l(m), m, 3, row);
            break;
        case 11:
            put(0, f.pg[at] / PA_PER_BAR);
            put(1, (start_of(f, at) - f.pg[at]) / PA_PER_BAR);
            velocities(f, f.qg_row, f.qg_col, f.qg_lay, f.rho_g(m), m, 2, row);
            break;
        case 2: {
            put(0, f.pl[at] / PA_PER_BAR);
            put(1, (start_of(f, at) - f.pl[at]) / PA_PER_BAR);
            put(2, f.pg[at] / PA_PER_BAR);
            // A fixed cell shows the saturation of what flows into it instead of its own; the gas
            // energy below still uses its own Sw.
            put(3, f.codes[at] < 0 ? inflow_saturation(f, m) : clamp01(f.Sw[at]));
            // Gas energy with the absolute cell temperature when heat is
            // simulated, else 283 K.
            const double theta = f.T.empty() ? 283.0 : f.T[at] + 273.0;
            const double sg = clamp01(1.0 - f.Sw[at]);
            // At or below atmospheric pressure the logarithm would be zero or negative, so the
            // energy is set to 0 there. The factor 1e-6 turns J into MJ.
            put(4, f.pg[at] > ATMOSPHERIC_PRESSURE
                       ? std::log(f.pg[at] / ATMOSPHERIC_PRESSURE) * 1e-6 * f.pg[at] *
                             f.porosity[at] * sg * theta / 273.0
                       : 0.0);
            velocities(f, f.ql_row, f.ql_col, f.ql_lay, f.rho_l(m), m, 5, row);
            velocities(f, f.qg_row, f.qg_col, f.qg_lay, f.rho_g(m), m, 8, row);
            put(11, f.h[at]);
            break;
        }
        case 4:
            put(0, f.T[at]);
            // Start temperatures follow the block of start flow variables, hence the offset of one
            // whole grid.
            put(1, f.start[static_cast<std::size_t>(cells) + at] - f.T[at]);
            break;
        case 5: {
            // Distance between the cell centre and that of the cell above: thicknesses 4 and 2
            // give 3. The first layer has no cell above and takes its full thickness.
            const double d = m <= plane ? f.dz[at] : 0.5 * (f.dz[at] + f.dz[at - plane]);
            // Dividing by tu turns a value per model time unit into one per second, and 1e15
            // scales it to about millidarcy: 1e-13 with tu = 1 becomes 100.
            put(0, f.perm_h[at] * 1e15 / f.tu);
            put(1, f.leak_v[at] * 1e15 / f.tu * d);
            break;
        }
        default:
            break;
    }
}

int tecplot_quantities(int kind, const TecplotFields& f, std::span<double> work) {
    std::fill(work.begin(), work.end(), 0.0);
    const int nvar = tecplot_quantity_count(kind);
    const int cells = f.NROW * f.NCOL * f.NLAY;
    // At least one element is kept even for a kind without quantities, where the loop below does
    // not run.
    std::vector<double> row(static_cast<std::size_t>(std::max(nvar, 1)));
    for (int m = 1; m <= cells && nvar > 0; ++m) {
        tecplot_cell_quantities(kind, f, m, row);
        // Block b starts at b*cells: with 100 cells, b = 2 and m = 5 land at index 204. The buffer
        // therefore needs nvar*cells elements.
        for (int b = 0; b < nvar; ++b)
            work[static_cast<std::size_t>(b) * std::size_t(cells) + std::size_t(m - 1)] =
                row[std::size_t(b)];
    }
    return nvar;
}

std::string tecplot_labels(int kind) {
    using Labels = std::vector<std::pair<const char*, int>>;
    Labels labels;
    switch (kind) {
        case 1:
            labels = {{"Hydr-head,m", 57}, {"Drawdown,m", 77}, {"Fresh-head,m", 91},
                      {"Wy,m/time", 106}, {"Wx,m/time", 119}, {"Wz,m/time", 132}};
            break;
        case 11:
            labels = {{"Pgas,barabs", 57}, {"P-drop,bar", 72}, {"Wy,m/time", 86},
                      {"Wx,m/time", 100}, {"Wz,m/time", 113}};
            break;
        case 2:
            labels = {{"Pl,barabs", 57},   {"Pl-drop,bar", 71}, {"Pg,barabs", 85},
                      {"Sw", 100},         {"E-Gas,MJ/m3", 108}, {"Wly,m/time", 124},
                      {"Wlx,m/time", 139}, {"Wlz,m/time", 153}, {"Wgy,m/time", 167},
                      {"Wgx,m/time", 181}, {"Wgz,m/time", 195}, {"Hydr-Head,m", 209}};
            break;
        case 4:
            // The literal is split after \xB0 because C is a hexadecimal digit and would otherwise
            // be read as part of the escape.
            labels = {{"Temperature,\xB0" "C", 57}, {"Temperature drop,K", 74}};
            break;
        case 5:
            labels = {{"Horic.Perm,mD", 57}, {"vert.Transmissibility,mD/m", 74}};
            break;
        default:
            break;
    }
    std::string text(230, ' ');
    for (const auto& [name, column] : labels) {
        const std::string quoted = std::string("\"") + name + "\"";
        // Columns count from 1 and point at the opening quote. Replacing as many characters as are
        // inserted keeps later labels in place; an unknown kind leaves the text blank.
        text.replace(static_cast<std::size_t>(column - 1), quoted.size(), quoted);
    }
    text.resize(230, ' ');
    return text;
}

}  // namespace brisol
