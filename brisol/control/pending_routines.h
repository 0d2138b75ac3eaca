// Routines of other parts of Brisol that the start-up and the time-step
// driver call, declared with their own argument lists (State& first).
//
// Each definition in pending_routines.cpp stops the run with a message that
// names the routine ("<name> is not available yet"). When a subsystem lands,
// its routines move to its own header and their definitions here are deleted.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brisol/model/records.h"
#include "brisol/model/substance_tables.h"

namespace brisol {

// ---- the control's own later steps --------------------------------------------

/// The closing steps of the start-up, after the thermodynamic tables: start
/// times, restart dialog, initial state, numbering, result files, questions.
void initjob_closing_steps(State& state);

/// The time-step driver: one time step per call, STEPNO -1 after the last.
void NEXT(State& state);

// ---- flow packages: recharge and wells ---------------------------------------

void RCH1ALLOC(State& state, int& NRCHOP, int unit, int IOUT, int& IRCHCB);
void WEL1ALLOC(State& state, int& MXWELL, int& NWELLS, int unit, int IOUT, int& ICBCFL, int NPERmod,
               int& nprobefiles, int& probeperiods, int& probelayers, int NLAY, int NROW, int NCOL,
               int& NPROBE, std::span<int> probeflags, int NINPATH, std::string_view INPATH);
void WEL1SCAN(State& state, int MXWELL, int NPERmod, int unit, int IOUT, int& MAXWELLNO);

// ---- transport input ----------------------------------------------------------

void MT3DIN(State& state, int unit);
void MT3DOPEN(State& state, int unit, const std::array<bool, 4>& switches);
void BTNDEFINE(State& state, int unit, int IOUT, std::array<bool, 4>& switches,
               std::string& timeunit, std::string& lengthunit, std::string& massunit,
               int& courantdomains, double& cno, double& cnoad, double& tstepctl, int N_ncomp,
               int N_comptot, char TRANS);
void BTNREAD(State& state, int unit, int NCOL, int NROW, int NLAY, std::span<double> DYCELL,
             std::span<double> DXCELL, std::span<double> THICK, std::span<double> porosity,
             std::span<int> icbund, std::span<double> initconc, std::span<double> CONC,
             double& cinact, std::span<double> DELC, std::span<double> DELR,
             std::span<double> ZCENTRE, std::span<double> retardation, double& rmin,
             std::span<double> geometrywork, int savelimit, int& nsave,
             std::vector<double>& savetimes, std::vector<int>& obspoints, std::span<int> IBOUND,
             std::span<int> laytypes);
void ADV1ALLOC(State& state, int unit, int IOUT, double& courant, double& courantlimit,
               int SHELLMODE);
void SSM1AL(State& state, int unit, int IOUT, int& MXSS, int& npelkolakes, int& pelkocount,
            int& nlakenodes);
void DSPREAD(State& state, int unit, int IOUT, int NCOL, int NROW, int NLAY,
             std::span<double> ALDISP, std::span<double> TRPT, std::span<double> TRPV,
             std::span<double> DIFFUS, std::span<double> work);
void RCT1ALLOC(State& state, int unit, int IOUT, int& ISOTHM, int& IREACT, int ISALT);
void RCT1READ(State& state, int unit, int IOUT, int NCOL, int NROW, int NLAY, int ISOTHM,
              int IREACT, std::span<double> BULKDENS, std::span<double> SP1, std::span<double> SP2,
              std::span<double> RC1, std::span<double> RC2, std::span<double> work);
void PHRTEMPLATE(State& state, int unit, int nlines, std::span<std::string> lines,
                 std::string_view jobdir, int njobdir, int programflag, std::string& selname,
                 std::string& inputname);

}  // namespace brisol
