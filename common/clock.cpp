// Process CPU time and the floating-point mode of the programs.
#include "common/clock.h"

#include <time.h>

#if defined(__x86_64__) || defined(__i386__) || defined(__SSE__)
#include <pmmintrin.h>
#include <xmmintrin.h>
#endif

namespace common {

double cpu_time_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Results that would be denormal become zero (FTZ) and denormal operands are
// read as zero (DAZ). The mode belongs to the calling thread; threads started
// afterwards inherit it.
void enable_flush_to_zero() {
#if defined(__x86_64__) || defined(__i386__) || defined(__SSE__)
    _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
    _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
#elif defined(__aarch64__)
    unsigned long fpcr = 0;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(fpcr));
    fpcr |= 1UL << 24;  // FZ: flush denormal inputs and results to zero
    __asm__ __volatile__("msr fpcr, %0" : : "r"(fpcr));
#endif
}

GradualUnderflow::GradualUnderflow(bool active) : active_(active) {
    if (!active_) return;
#if defined(__x86_64__) || defined(__i386__) || defined(__SSE__)
    saved_ = _mm_getcsr();
    _mm_setcsr(static_cast<unsigned>(saved_) & ~(_MM_FLUSH_ZERO_ON | _MM_DENORMALS_ZERO_ON));
#elif defined(__aarch64__)
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(saved_));
    const unsigned long cleared = saved_ & ~(1UL << 24);
    __asm__ __volatile__("msr fpcr, %0" : : "r"(cleared));
#endif
}

GradualUnderflow::~GradualUnderflow() {
    if (!active_) return;
#if defined(__x86_64__) || defined(__i386__) || defined(__SSE__)
    _mm_setcsr(static_cast<unsigned>(saved_));
#elif defined(__aarch64__)
    __asm__ __volatile__("msr fpcr, %0" : : "r"(saved_));
#endif
}

}  // namespace common
