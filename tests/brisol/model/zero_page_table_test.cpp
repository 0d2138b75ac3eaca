// ZeroPageTable: a table reads as zero, its pages become resident only where
// it is written, and a fill with zero hands them back.
#include "brisol/model/zero_page_table.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

using brisol::ZeroPageTable;
using Table = ZeroPageTable<double, 20000>;  // the size of the specific-heat store

// Resident pages of the table, as the system reports them.
std::size_t resident_pages(Table& t) {
    const std::size_t page = std::size_t(::sysconf(_SC_PAGE_SIZE));
    const std::size_t pages = (t.size() * sizeof(double) + page - 1) / page;
    std::vector<unsigned char> in(pages);
    if (::mincore(t.data(), t.size() * sizeof(double), in.data()) != 0) return pages + 1;
    return std::size_t(std::count_if(in.begin(), in.end(), [](unsigned char c) { return c & 1; }));
}

TEST(ZeroPageTable, OnlyWrittenPagesAreResidentAndZeroFillReleasesThem) {
    Table t;
    EXPECT_EQ(resident_pages(t), 0u);
    t[5] = 2.5;
    t[t.size() - 1] = -1.0;
    EXPECT_EQ(resident_pages(t), 2u);
    t.fill(0.0);
    EXPECT_EQ(resident_pages(t), 0u);
    // (Reading maps the system's shared zero page, which mincore counts.)
    EXPECT_TRUE(std::all_of(t.begin(), t.end(), [](double v) { return v == 0.0; }));
}

// A fill with any other value writes every place (negative zero included,
// whose bytes are not zero).
TEST(ZeroPageTable, FillWithOtherValuesWritesEveryPlace) {
    for (double v : {-999.0, -0.0, 1.0E-300}) {
        SCOPED_TRACE(v);
        Table t;
        t.fill(v);
        EXPECT_TRUE(std::all_of(t.begin(), t.end(), [v](double x) {
            return x == v && std::signbit(x) == std::signbit(v);
        }));
    }
}

}  // namespace

// The store that keeps pages of zeros: zeros into a table of zeros leave
// every page unwritten; any other pair of bytes ends with the value stored.
TEST(ZeroPageTable, StoresKeepingZeroPagesWriteOnlyWhereBytesDiffer) {
    // The table is made read-only while zeros are stored into its zeros: a
    // write would end the test with a protection fault. (Whether a page only
    // read takes memory depends on the system, so residency is not measured.)
    ZeroPageTable<double, (1u << 20)> t;
    const std::size_t bytes = t.size() * sizeof(double);
    ASSERT_EQ(::mprotect(t.data(), bytes, PROT_READ), 0);
    for (std::size_t i = 0; i < t.size(); ++i) brisol::store_keeping_zero_pages(t[i], 0.0);
    ASSERT_EQ(::mprotect(t.data(), bytes, PROT_READ | PROT_WRITE), 0);
    for (std::size_t i = 0; i < t.size(); ++i) brisol::store_keeping_zero_pages(t[i], 1.0);
    EXPECT_TRUE(std::all_of(t.begin(), t.end(), [](double v) { return v == 1.0; }));
    struct Case {
        double slot, value;
    };
    const Case cases[] = {{0.0, 0.0}, {5.0, 0.0}, {0.0, -0.0}, {-0.0, 0.0}, {0.0, 3.5}, {2.0, 7.0}};
    for (const Case& c : cases) {
        double slot = c.slot;
        brisol::store_keeping_zero_pages(slot, c.value);
        EXPECT_EQ(std::signbit(slot), std::signbit(c.value)) << c.slot << " <- " << c.value;
        EXPECT_EQ(slot, c.value) << c.slot << " <- " << c.value;
    }
    for (const auto& [slot, value] : {std::pair{0, 0}, {4, 0}, {0, -2}, {3, 3}}) {
        int s = slot;
        brisol::store_keeping_zero_pages(s, value);
        EXPECT_EQ(s, value);
    }
}
