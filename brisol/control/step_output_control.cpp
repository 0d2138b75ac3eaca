// OCDEFAULT: Brisol has no output-control input; the flags of every step are
// fixed here.
#include "brisol/control/step_output_control.h"

namespace brisol {

void OCDEFAULT(int& nsteps, int& stepno, int& convflag, std::span<int> /*outflags*/,
               int& /*nlay*/, int& budflag, int& cbcflag, int& hdflag, int& ocunit,
               int& /*iout*/) {
    ocunit = 0;
    hdflag = 0;
    cbcflag = 0;
    budflag = (convflag == 0 || stepno == nsteps) ? 1 : 0;
}

}  // namespace brisol
