// AUSGDIAR, the field output dialog of technology r, and AUSGRZR, its text tables of the field output of technology r: a window of
// the radial-vertical grid (with scale factors for a very flat or very deep
// window) or of the ring-space records FLREC, for spreadsheet and contouring
// programs. The field output dialog opens the unit; this routine closes it.
#pragma once

#include <span>
#include <string_view>

#include "calvex/model/calvex_records.h"
#include "calvex/ringpipe/ring_pipe_run.h"

namespace calvex::ringpipe {

/// Kinds 6 and 9: rings i1..i2, layers k1..k2 of `field`; kind 9 sets the
/// radius and depth scales c and d from the window's aspect ratio (a window
/// of one layer keeps them). Kind 7: ring spaces i1..i2, record values
/// k1..k2 of FLREC (kma layers per space).
void AUSGRZR(State& state, std::span<const double> field, std::span<const double> RMITTE,
             std::span<const double> ZMITTE, int i1, int i2, int k1, int k2, int kind,
             std::span<const double> FLREC, int unit, double& c, double& d,
             std::span<const double> RAUSS);

/// The field output dialog of one kind (6 temperature change, 9
/// temperature, 7 ring-space records) after period KPER: form a, t or n,
/// file name and window, then the file; asks again until n.
void AUSGDIAR(State& state, int KPER, std::span<double> field, std::span<const double> RAUSS,
              std::span<const double> RMITTE, std::span<const double> ZMITTE,
              std::span<const double> FLREC, std::span<const int> IFAUS,
              std::span<const int> IFRING, int kind, std::string_view job_path);

/// The driver's call: kind 6 shows the difference field in A, the others TAUS.
void AUSGDIAR(State& state, RingPipeRun& run, int kind);

}  // namespace calvex::ringpipe
