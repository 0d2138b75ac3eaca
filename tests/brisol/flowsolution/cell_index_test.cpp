// Linear cell numbers back to layer, row and column in a grid of 3 rows,
// 4 columns and 2 layers; numbers outside the grid stop the run.
#include "brisol/flowsolution/cell_index.h"

#include "flowsolution_fixture.h"

namespace brisol::testing {
namespace {

using CellTest = FlowSolutionTest;

TEST_F(CellTest, Conversions) {
    struct Case {
        int m, k, i, j;
    };
    for (const Case& c : {Case{1, 1, 1, 1}, Case{24, 2, 3, 4}, Case{4, 1, 1, 4}, Case{5, 1, 2, 1},
                          Case{12, 1, 3, 4}, Case{13, 2, 1, 1}, Case{-18, 2, 2, 2}}) {
        int i = 0, j = 0, k = 0;
        CELL(c.m, i, j, k, 3, 4, 2);
        EXPECT_EQ(k, c.k) << c.m;
        EXPECT_EQ(i, c.i) << c.m;
        EXPECT_EQ(j, c.j) << c.m;
    }
    EXPECT_EQ(console(), "");
}

TEST_F(CellTest, NumbersOutsideTheGridStop) {
    struct Case {
        int m;
        const char* message;
    };
    for (const Case& c :
         {Case{0,
               " ERROR in subroutine CELL: m, kmax, imax, jmax =     0     2     3     4\n"
               "                              k,    i,    j    =     0     3     4\n"},
          Case{25,
               " ERROR in subroutine CELL: m, kmax, imax, jmax =    25     2     3     4\n"
               "                              k,    i,    j    =     3     1     1\n"}}) {
        set_input("\n");
        int i = 0, j = 0, k = 0;
        EXPECT_EQ(expect_stop([&] { CELL(c.m, i, j, k, 3, 4, 2); }), c.message);
        EXPECT_EQ(input.peek(), EOF);  // the typed line was taken
    }
}

}  // namespace
}  // namespace brisol::testing
