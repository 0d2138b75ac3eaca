// Process CPU time and the floating-point mode of the programs.
#pragma once

namespace common {

/// CPU time used by the process so far, in seconds.
double cpu_time_seconds();

/// Switches on flush-to-zero and denormals-are-zero for this thread. Each
/// program's main calls it once before any computation.
void enable_flush_to_zero();

}  // namespace common
