// BAS1, the basic package: heading, grid size, stress periods, time unit and
// the package unit table (definition), the start-head option (allocation),
// and the boundary codes, no-flow head, initial heads and output control (read).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "brisol/model/records.h"

namespace brisol {

/// Reads the heading (128 characters, returned blank-padded), NLAY, NROW, NCOL,
/// the number of stress periods, the time-unit code (outside 0..5 becomes 0) and
/// the 24 elements of IUNIT from INBAS and lists them on IOUT; the time-unit line
/// also goes to the console. Sets SECPERUNIT (s per model time unit), TOTIM = 0
/// and NODES = NCOL x NROW x NLAY.
void BAS1DEF(State& state, std::string& HEADNG, int& NPERmod, int& ITMUNI, double& TOTIM,
             int& NCOL, int& NROW, int& NLAY, int& NODES, int INBAS, int IOUT,
             std::span<int> IUNIT, double& SECPERUNIT);

/// Writes the banner and reads the allocation option and ISTRT (non-zero: the
/// start heads are kept).
void BAS1ALLOC(State& state, int INBAS, int& ISTRT, int IOUT);

/// Output-control values that BAS1READ reads or defaults (fields of the
/// program-wide records: print formats, save units, and the nine further
/// printout units that only the listing shows).
struct OutputControlValues {
    int& IHEDFM;                      ///< head print format code
    int& IDDNFM;                      ///< drawdown print format code
    int& IHEDUN;                      ///< head save unit
    int& IDDNUN;                      ///< drawdown save unit
    std::span<const int> PRINTUNITS;  ///< concentration ... velocity printout units (9)
};

/// Reads the boundary codes layer by layer, the no-flow head HNOFLO and the
/// initial heads into HOLD; sets HNEW (HNOFLO at no-flow cells), keeps the start
/// heads in STRT when ISTRT is not 0, copies the codes into the second-phase block
/// IBOUND2 when NPhase is 2 or 3, and reads or defaults the output control.
/// IOFLG holds NLAY rows x 13 columns, row fastest: flag c of layer K is
/// IOFLG[(c - 1) x NLAY + K - 1].
void BAS1READ(State& state, std::span<int> IBOUND, std::span<double> HNEW,
              std::span<double> STRT, std::span<double> HOLD, int ISTRT, int INBAS,
              std::string_view HEADNG, int NCOL, int NROW, int NLAY, int NODES,
              std::span<int> IOFLG, int IUNIT12, int IOUT, double& HNOFLO,
              std::span<int> IBOUND2, int NPhase, const OutputControlValues& output_control);

}  // namespace brisol
