// Brisol's program entry and the first half of the start-up driver.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "brisol/control/closing_start_up.h"
#include "brisol/model/records.h"

namespace brisol {

/// The program: switches on flush-to-zero, runs INITJOB once and then NEXT
/// while STEPNO is 0 or positive.
void SIMMAIN(State& state);

/// The start-up driver: presets, banner, name file and job file list, batch
/// control, all model input in its fixed order, the model arrays and the
/// thermodynamic tables; then the closing steps of the start-up.
void INITJOB(State& state);

/// Steps 1 to 7: presets, banner, name file and job file list (every model
/// file opened), the banner into the listing, batch control.
void open_job(State& state);

/// Step 8: the basic package definition (grid size into the package copies
/// of ZEITCOM, stress periods, time unit, SECPERUNIT, IUNIT); returns the
/// 128-character heading that the basic package read lists again.
std::string basic_package_definition(State& state);

/// Step 10: NCOL, NROW, NLAY from the basic package into STEUERCOM, NCELL,
/// NCELLCOMP and the layer count copy of STEUERZUS.
void grid_sizes(State& state);

/// Steps 14 and 15: the basic package options and the allocation routine of
/// every flow package whose unit is positive, each count cleared before.
void flow_package_allocation(State& state);

/// Steps 16 to 19: the common model arrays, the well package, the well and
/// boundary lists and the phase-model arrays.
void model_arrays(State& state);

/// Step 20: boundary codes and initial heads, the block-centred flow arrays
/// (when its unit is positive), the barrier list (likewise) and the grid
/// geometry, into the arrays of FELDDESK.
void flow_input(State& state, std::string_view heading);

/// Data the start-up keeps only until the thermodynamic tables are built.
struct StartupWork {
    std::vector<std::string> lines;  ///< species-line work list (200 characters each)
    int linecount = 0;               ///< line count of the species data file
    int line_cpluft = 0;             ///< line of "##cpluft" (specific heats of gases)
    int line_thermo = 0;             ///< line of "##thermo"
    int line_realga = 1;             ///< line of "##realga"
};

/// The file name of an observation point: layer, row and column right-aligned
/// in three positions each, joined by "_", then ".obs" (20 characters).
std::string observation_name(int layer, int row, int column);

/// Builds OBSNAME and OBSCELL for the NOBS points of OBSTABLE.OBSPOINTS and
/// reports repeated names; a repeated point writes to the first point's file
/// (OBSFILE), so that no point writes to a file that is not open.
void observation_names(State& state);

/// Step 13: the PHREEQC template INPATH + JOBNAME + ".phr" opened on unit
/// 580 (PHRUNIT) and reported; a missing one stops the run after a wait.
void open_phreeqc_template(State& state);

/// One pass of IPINS3 (1 first, 0 main, -1 reduced) over the arrays of FELDDESK.
void component_pass(State& state, StartupWork& work, int mode);

/// PHREEQC block and template: names and cell index, the template line
/// count and the PHREEQC arrays.
void phreeqc_block_and_template(State& state);

/// Thermodynamic tables (THERMTAB when gas components are present) and the
/// dissolved-gas work array.
void thermodynamic_tables(State& state, StartupWork& work);

}  // namespace brisol
