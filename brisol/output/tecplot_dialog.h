// The Tecplot output dialog of a print stop: for one output kind it computes
// the quantities, then asks for 3-D, 2-D or 1-D files, their names, planes or
// lines and positions (from batch.con while batch answering is on, recording
// typed answers) and calls the writers until the answer is "n" or "e".
#pragma once

#include <span>
#include <string>

#include "brisol/model/records.h"
#include "brisol/output/tecplot_files.h"
#include "brisol/output/tecplot_quantities.h"

namespace brisol {

/// What the dialog works on besides the State.
struct TecplotDialogInputs {
    int unit = 2810;                       ///< unit of the Tecplot files
    int period = 0;                        ///< stress period
    int kind = 0;                          ///< 1, 11, 2, 3, 4 or 5
    std::span<const double> row_centre;    ///< row-centre coordinates (NROW)
    std::span<const double> col_centre;    ///< column-centre coordinates (NCOL)
    std::span<const double> zcentre;       ///< cell-centre elevations
    TecplotFields fields;                  ///< fields of the quantities (codes of this kind)
    ConcentrationColumns columns;          ///< concentration columns (kind 3)
    std::span<double> work;                ///< value counts of the concentration plane files (one per cell)
    std::span<double> x, y;                ///< coordinate vectors, filled here
    std::span<double> counts;              ///< value counts of the layered concentration files
    int axis_code = 123;                   ///< axis order of the layered files
};

/// Runs the dialog for one kind; `answer` ends as "n", "e" or a blank (kind
/// not offered), `filename` holds the last path built.
void TECPLOTOUT(State& state, TecplotDialogInputs& in, char& answer, std::string& filename);

}  // namespace brisol
