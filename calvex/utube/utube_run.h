// The run state of technology u that the driver owns besides EWSCOM and its
// arrays, handed to the preparation, the stress-period loop and their steps.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "calvex/model/calvex_records.h"

namespace calvex {

/// What the driver keeps for the whole run besides EWSCOM and its arrays and
/// hands to the preparation and the stress-period loop.
struct UTubeRun {
    JobValues job;                   ///< the job values of the dialog or the job file
    std::array<int, 40> keywords{};  ///< keyword table of <job>.inp: entry j is j when read
    char input_mode = ' ';           ///< f: the job came from the job file
    char inp_letter = ' ';           ///< f: <job>.inp is read
    char restart = 'n';              ///< s, l or n
    std::string restart_file;        ///< <job><suffix>.sav
    int KPER = 0;                    ///< current stress period (a restart save writes it)
    std::string result_name;         ///< job path with the fluid suffix (result tables)
    int d = 0;                       ///< steps per phase
    int phases = 0;                  ///< phases per day
    double Tmaxx_kept = 0;         ///< Tmaxx after the time regime (restored before a restart load)
    double Tminn_kept = 0;         ///< Tminn after the time regime
    double ENERGSUM = 0;           ///< running energy total, stored in the restart file
    double top_mass_flow = 0;      ///< mass flow into the water circuit at the head, kg/s
    int print_stop = 0;            ///< first print-stop period
    std::vector<double> STOFFTAB;  ///< refrigerant property tables
    std::vector<double> FLUESSTAB;  ///< liquid property table
};

}  // namespace calvex
