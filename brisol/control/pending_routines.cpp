// Placeholders for routines that other parts of Brisol provide: each stops the
// run with a message naming the routine, so that nothing pretends to work.
#include "brisol/control/pending_routines.h"

#include <string>

#include "common/stop.h"

namespace brisol {
namespace {

[[noreturn]] void pending(const char* name) {
    common::stop_run(common::EXIT_ERROR, std::string(name) + " is not available yet");
}

}  // namespace

void initjob_closing_steps(State& /*state*/) {
    common::stop_run(common::EXIT_ERROR,
                     "The closing steps of the start-up (start times, restart, initial state, "
                     "result files) are not available yet");
}

void NEXT(State& /*state*/) {
    pending("NEXT");
}

void RCH1ALLOC(State& /*state*/, int& /*NRCHOP*/, int /*unit*/, int /*IOUT*/, int& /*IRCHCB*/) {
    pending("RCH1ALLOC");
}

void WEL1ALLOC(State& /*state*/, int& /*MXWELL*/, int& /*NWELLS*/, int /*unit*/, int /*IOUT*/,
               int& /*ICBCFL*/, int /*NPERmod*/, int& /*nprobefiles*/, int& /*probeperiods*/,
               int& /*probelayers*/, int /*NLAY*/, int /*NROW*/, int /*NCOL*/, int& /*NPROBE*/,
               std::span<int> /*probeflags*/, int /*NINPATH*/, std::string_view /*INPATH*/) {
    pending("WEL1ALLOC");
}

void WEL1SCAN(State& /*state*/, int /*MXWELL*/, int /*NPERmod*/, int /*unit*/, int /*IOUT*/,
              int& /*MAXWELLNO*/) {
    pending("WEL1SCAN");
}

void MT3DIN(State& /*state*/, int /*unit*/) {
    pending("MT3DIN");
}

void MT3DOPEN(State& /*state*/, int /*unit*/, const std::array<bool, 4>& /*switches*/) {
    pending("MT3DOPEN");
}

void BTNDEFINE(State& /*state*/, int /*unit*/, int /*IOUT*/, std::array<bool, 4>& /*switches*/,
               std::string& /*timeunit*/, std::string& /*lengthunit*/, std::string& /*massunit*/,
               int& /*courantdomains*/, double& /*cno*/, double& /*cnoad*/, double& /*tstepctl*/,
               int /*N_ncomp*/, int /*N_comptot*/, char /*TRANS*/) {
    pending("BTNDEFINE");
}

void BTNREAD(State& /*state*/, int /*unit*/, int /*NCOL*/, int /*NROW*/, int /*NLAY*/,
             std::span<double> /*DYCELL*/, std::span<double> /*DXCELL*/,
             std::span<double> /*THICK*/, std::span<double> /*porosity*/, std::span<int> /*icbund*/,
             std::span<double> /*initconc*/, std::span<double> /*CONC*/, double& /*cinact*/,
             std::span<double> /*DELC*/, std::span<double> /*DELR*/, std::span<double> /*ZCENTRE*/,
             std::span<double> /*retardation*/, double& /*rmin*/,
             std::span<double> /*geometrywork*/, int /*savelimit*/, int& /*nsave*/,
             std::vector<double>& /*savetimes*/, std::vector<int>& /*obspoints*/,
             std::span<int> /*IBOUND*/, std::span<int> /*laytypes*/) {
    pending("BTNREAD");
}

void ADV1ALLOC(State& /*state*/, int /*unit*/, int /*IOUT*/, double& /*courant*/,
               double& /*courantlimit*/, int /*SHELLMODE*/) {
    pending("ADV1ALLOC");
}

void SSM1AL(State& /*state*/, int /*unit*/, int /*IOUT*/, int& /*MXSS*/, int& /*npelkolakes*/,
            int& /*pelkocount*/, int& /*nlakenodes*/) {
    pending("SSM1AL");
}

void DSPREAD(State& /*state*/, int /*unit*/, int /*IOUT*/, int /*NCOL*/, int /*NROW*/, int /*NLAY*/,
             std::span<double> /*ALDISP*/, std::span<double> /*TRPT*/, std::span<double> /*TRPV*/,
             std::span<double> /*DIFFUS*/, std::span<double> /*work*/) {
    pending("DSPREAD");
}

void RCT1ALLOC(State& /*state*/, int /*unit*/, int /*IOUT*/, int& /*ISOTHM*/, int& /*IREACT*/,
               int /*ISALT*/) {
    pending("RCT1ALLOC");
}

void RCT1READ(State& /*state*/, int /*unit*/, int /*IOUT*/, int /*NCOL*/, int /*NROW*/,
              int /*NLAY*/, int /*ISOTHM*/, int /*IREACT*/, std::span<double> /*BULKDENS*/,
              std::span<double> /*SP1*/, std::span<double> /*SP2*/, std::span<double> /*RC1*/,
              std::span<double> /*RC2*/, std::span<double> /*work*/) {
    pending("RCT1READ");
}

void PHRTEMPLATE(State& /*state*/, int /*unit*/, int /*nlines*/, std::span<std::string> /*lines*/,
                 std::string_view /*jobdir*/, int /*njobdir*/, int /*programflag*/,
                 std::string& /*selname*/, std::string& /*inputname*/) {
    pending("PHRTEMPLATE");
}

}  // namespace brisol
