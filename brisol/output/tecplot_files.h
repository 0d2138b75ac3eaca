// Tecplot point files of a plane or line of the grid at a print stop:
// concentrations (TECCONC) and flow, heat or rock quantities (TECFLOW).
// Cells are numbered m = ((k-1)*NROW + (i-1))*NCOL + j, arrays hold one
// slice of all cells per quantity. Both writers write to an open unit and close it.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "brisol/model/records.h"
#include "common/units.h"

namespace brisol {

/// Grid sizes and coordinates of the point files.
struct TecplotGrid {
    int NROW = 0, NCOL = 0, NLAY = 0;
    std::span<const double> x;  ///< row coordinates, one per row (m, offset included)
    std::span<const double> y;  ///< column coordinates, one per column (m, offset included)
    std::span<const double> z;  ///< cell-centre elevations, one per cell (m)
    int cells() const { return NROW * NCOL * NLAY; }
};

/// The cut written: plane or line code in lower case ("xy", "xz", "yz",
/// "x", "y", "z") and the 1-based row, column and layer ranges.
struct TecplotCut {
    std::string code;
    int i1 = 1, i2 = 1, j1 = 1, j2 = 1, k1 = 1, k2 = 1;
    bool plane() const { return code.size() == 2 && code[1] != ' '; }
};

/// What the concentration columns are made of.
struct ConcentrationColumns {
    int ncomp = 0;                               ///< transported components
    int Ncomptot = 0;                            ///< ncomp + 1 with heat (temperature last)
    int immobile = 0;                            ///< immobile-region switch (0 or 1)
    bool phreeqc = false;                        ///< PHREEQC coupled
    const KOMPLIST* lists = nullptr;             ///< component phase lists
    double F = double(1.0E-6f);                  ///< concentration unit factor
    double Fs = double(1.0E-6f);                 ///< unit factor of solid components
    std::span<const std::string> COMPNAMES;      ///< Ncomptot names
    std::span<const std::string> phreeqc_names;  ///< M PHREEQC result column names
    std::span<const int> phreeqc_cells;          ///< NP PHREEQC cell numbers
    std::span<const double> C;                   ///< mobile values, cells x Ncomptot
    std::span<const double> Cim;                 ///< immobile values, cells x ncomp
    std::span<const double> R;                   ///< PHREEQC values, NP x M
};

/// A value as the files hold it: magnitudes below 1e-99, whose exponent
/// form would lose its letter, are written as 0.
double tecplot_value(double v);

/// Writes a value row: the coordinates (planes two, lines one) and values.
void write_tecplot_row(common::UnitTable& units, int unit, bool plane, double c1, double c2,
                       std::span<const double> values);

/// Concentration file of a plane or line. `codes` are the transport cell
/// codes, `capitals` leaves cells of code 0 out; `work` receives the value
/// count of each cell in its first cells elements.
void TECCONC(std::span<const int> codes, int capitals, const TecplotGrid& grid,
             std::span<double> work, const TecplotCut& cut, common::UnitTable& units, int unit, int period,
             int output_number, const ConcentrationColumns& cols);

/// Flow, heat or rock file of a plane or line: `nvar` values per cell from
/// `work` (value v of cell m at (v-1)*cells + m), labels by output `kind`
/// (1, 11, 2, 4, 5).
void TECFLOW(std::span<const int> codes, int capitals, int nvar, const TecplotGrid& grid,
             std::span<const double> work, const TecplotCut& cut, common::UnitTable& units, int unit,
             int period, int output_number, int kind);

/// The `nvar` values of cell m (1-based) into row[0 .. nvar).
using TecplotCellValues = std::function<void(int m, std::span<double> row)>;

/// TECFLOW with the values formed cell by cell as the file is written.
void TECFLOW(std::span<const int> codes, int capitals, int nvar, const TecplotGrid& grid,
             const TecplotCellValues& values, const TecplotCut& cut, common::UnitTable& units,
             int unit, int period, int output_number, int kind);

/// The label text of a flow file: names of `kind` with their blank counts,
/// the first at column 39 (planes) or 21 (lines), blank to 230 characters.
std::string tecflow_labels(int kind, std::string_view code);

}  // namespace brisol

namespace brisol {

/// Layer range of the layered files: layers k1..k2 and whether the
/// per-layer files are written.
struct LayerRange {
    int k1 = 1;
    int k2 = 1;
    bool layer_files = true;
};

/// Asks for the layer range (replayed from batch.con while `batch_flag` is
/// set) and records a typed answer. Only 1 <= |k1| <= k2 <= NLAY is taken:
/// other answers are asked again, from batch.con they are a batch read error
/// (both flags cleared, the question at the keyboard). A one-layer model
/// takes -1 1 without asking; the end of batch.con keeps the defaults.
LayerRange tecplot_layer_range(State& state, int NLAY, int& batch_flag);

/// The file of layer k: "_lay<k>.dat" in place of the extension at the first
/// "." of the file-name part, appended when that part has no ".".
std::string layer_file_name(std::string_view path, int k);

/// Block file of layers k1..k2 ordered by `axis_code` (123, 132, 213, 231,
/// 312, 321) and, unless declined, one file per layer, of the concentrations.
void TECLAYCONC(State& state, int unit, const TecplotGrid& grid, const ConcentrationColumns& cols,
                const std::string& path, int period, int& batch_flag, std::span<double> work,
                int axis_code);

/// The same for `nvar` flow, heat or rock quantities of `work`, labelled by
/// the dialog's 230-character label text (labels from position 57 on).
void TECLAYFLOW(State& state, int unit, const TecplotGrid& grid, const std::string& path,
                int period, int& batch_flag, std::span<const double> work, int nvar,
                std::string_view labels, int axis_code);

/// TECLAYFLOW with the values formed cell by cell as the files are written.
void TECLAYFLOW(State& state, int unit, const TecplotGrid& grid, const std::string& path,
                int period, int& batch_flag, const TecplotCellValues& values, int nvar,
                std::string_view labels, int axis_code);

}  // namespace brisol
