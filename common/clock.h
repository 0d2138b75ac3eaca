// Process CPU time and the floating-point mode of the programs.
#pragma once

namespace common {

/// CPU time used by the process so far, in seconds.
double cpu_time_seconds();

/// Switches on flush-to-zero and denormals-are-zero for this thread. Each
/// program's main calls it once before any computation.
void enable_flush_to_zero();

/// While it lives (and `active`), this thread computes with subnormal values
/// as they are (flush-to-zero and denormals-are-zero off); the previous mode
/// comes back at its end. For code that must see a subnormal value, such as
/// the writer of edit formats, whose digit conversion would read it as zero.
class GradualUnderflow {
public:
    explicit GradualUnderflow(bool active = true);
    ~GradualUnderflow();
    GradualUnderflow(const GradualUnderflow&) = delete;
    GradualUnderflow& operator=(const GradualUnderflow&) = delete;

private:
    bool active_;
    unsigned long saved_ = 0;
};

}  // namespace common
