// The heat-pump characteristic applied to a load: the COP is evaluated at the
// lift until it changes by less than 1 %.
#include "calvex/ringpipe/ring_pipe_heat_pump.h"

#include <algorithm>
#include <cmath>

#include "calvex/utube/plant_curves.h"

namespace calvex::ringpipe {

void LASTCOP(const EWSCOMR& r, double& PANTR, double QB, double TV, double TS, double CP,
             double M, double& QERD) {
    PANTR = 0.0;
    const double a = r.IMODUS <= 0 ? (TS - r.TKLIMAX) * r.MZIRK * CP : 0.0;
    if (a > 0.0) {
        QERD = 0.0;
        return;
    }
    QERD = QB - a;
    double dT = r.TVERLUST + TV - TS;
    if (dT <= 0.0) return;
    // The drive's heat factor: FWP for an electric drive, 1 for gas or diesel.
    const double factor = r.IANTRIEB == 0 ? r.FWP : 1.0;
    double previous = 0.0;
    for (int n = 1;; ++n) {
        const double cop = COPKENN(r.KENNWPR, dT);
        // A COP not above the drive factor gives no drive power (and no
        // division by zero).
        PANTR = cop - factor > 0.0 ? QERD / (factor - cop) : 0.0;
        if (cop / 100.0 > std::abs(cop - previous)) return;
        previous = cop;
        QERD = std::min(QERD, 0.0);
        const double cooling = CP * M > 0.0 ? QERD / CP / M : 0.0;
        // The connection's temperature loss raises every lift.
        dT = TV + r.TVERLUST - TS - cooling;
        if (n + 1 > 10000) return;
    }
}

}  // namespace calvex::ringpipe
