// ZeroPageTable: a table reads as zero, its pages become resident only where
// it is written, and a fill with zero hands them back.
#include "brisol/model/zero_page_table.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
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
