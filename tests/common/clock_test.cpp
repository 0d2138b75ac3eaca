// Process CPU time and the flush-to-zero mode.
#include "common/clock.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <thread>

namespace {

// 2^-1074 * 0x12688B70E62B, a denormal (about 1e-310).
const double kDenormal = std::bit_cast<double>(std::uint64_t{0x000012688B70E62B});

// Runs in a thread of its own, which starts in the default mode, so that the
// test sees the switch itself and leaves the test process's mode alone.
TEST(FlushToZero, DenormalResultsAndOperandsBecomeZero) {
    std::thread([] {
        volatile double tiny = 1e-300, scale = 1e-10, denormal = kDenormal, one = 1.0;
        ASSERT_NE(tiny * scale, 0.0) << "denormals are already flushed before the switch";
        ASSERT_EQ(denormal * one, kDenormal);

        common::enable_flush_to_zero();
        EXPECT_EQ(tiny * scale, 0.0);    // a denormal result is flushed (FTZ)
        EXPECT_EQ(denormal * one, 0.0);  // a denormal operand reads as zero (DAZ)
        EXPECT_EQ(denormal + 1e-308, 1e-308);
        volatile double small = 0x1p-1000;
        EXPECT_EQ(small * 0x1p-10, 0x1p-1010);  // normal numbers are untouched
    }).join();
}

TEST(CpuTime, GrowsWithWorkAndNeverGoesBack) {
    double start = common::cpu_time_seconds();
    EXPECT_GE(start, 0.0);
    double previous = start, now = start;
    volatile double sink = 0;
    for (long i = 0; i < 200000000L && now - start < 0.02; ++i) {
        sink = sink + 1e-9 * double(i);
        if (i % 1000 == 0) {
            now = common::cpu_time_seconds();
            ASSERT_GE(now, previous);
            previous = now;
        }
    }
    EXPECT_GE(now - start, 0.02);
    EXPECT_LT(now - start, 60.0);
}

}  // namespace
