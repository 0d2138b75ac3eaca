// WEL1, the well package: the start-up scan of the well file (maximum number
// of wells, probe wells "ews.<n>" with their probe files opened on 7000 + n,
// the largest total-well group of "no="), and the well list of a stress
// period with the kinds of the wells encoded in the signs (brisol/model/well_record.h).
#pragma once

#include <span>
#include <string_view>

#include "brisol/model/cell_widths.h"
#include "brisol/model/records.h"

namespace brisol {

/// Reads MXWELL and ICBCFL, scans the well lists of all periods for probe
/// wells, opens each probe file once (working directory, then INPATH) and
/// checks its header; returns the number of probe files, the probe period
/// bound (at least NPERmod), the probe layer bound (at least NLAY; at least 7
/// once a probe file is open) and the largest number of probe wells in one
/// period. Faulty probe names or files are all listed, then the run stops.
/// The well file is left behind its first record.
void WEL1ALLOC(State& state, int& MXWELL, int& NWELLS, int unit, int IOUT, int& ICBCFL, int NPERmod,
               int& nprobefiles, int& probeperiods, int& probelayers, int NLAY, int NROW, int NCOL,
               int& NPROBE, std::span<int> probeflags, int NINPATH, std::string_view INPATH);

/// The largest absolute number after "no=" (or "NO=") in any well record
/// (0 when none); a period with more wells than MXWELL is reported. The well
/// file is left behind its first record.
void WEL1SCAN(State& state, int MXWELL, int NPERmod, int unit, int IOUT, int& MAXWELLNO);

/// Reads the well list of a stress period into WELL: kinds in the signs
/// (gas: layer, heat: row, probe: column), doublet and probe numbers in WLINK,
/// "totno=" and "hori=" options; in the first period writes the headers of
/// the probe result files on PROBEUNIT and PROBEUNIT + 1. `widths` are
/// the cell widths along columns and along rows (DXCELL, DYCELL).
void WEL1STRESS(State& state, std::span<double> WELL, int& NWELLS, int MXWELL, int unit, int IOUT,
                int NCOMPTOT, int KPER, char TRANS, int NPhase, int IHEAT, int& NTOTWELL,
                int PROBEUNIT, int& NPROBEPER, int NPROBEMAX, int NROW, int NCOL, int NLAY,
                const CellWidths& widths);

}  // namespace brisol
