// Write-back of the solution per phase model and the restore of the old level.
#include "brisol/flowsolution/write_back.h"

#include <vector>

#include "flowsolution_fixture.h"

namespace brisol::testing {
namespace {

// Drives feldoutps and STATECOPY on grids of two to four cells and checks results worked out by
// hand. A test sets the grid, sizes the arrays with fields, fills flags, base values x0 and
// increments x, then calls write, which passes the fixture's shared vectors on and leaves changes
// and low to be inspected. The order matters because fields overwrites the pressure, saturation
// and iterate arrays.
class WriteBackTest : public FlowSolutionTest {
  public:
    void fields(int n) {
        // The -1.0 marks a cell that was not written, since no expected result in these tests
        // equals it.
        pl.assign(std::size_t(n), -1.0);
        pg.assign(std::size_t(n), -1.0);
        sw.assign(std::size_t(n), -1.0);
        plit.assign(std::size_t(n), 0.0);
        pgit.assign(std::size_t(n), 0.0);
        swit.assign(std::size_t(n), 0.0);
    }
    void write(int nL, int nG, int nS) {
        feldoutps(*st, 0, nL, nG, nS, x, pl, pg, sw, ibound, plit, pgit, swit, x0, irock, acc,
                  changes, low);
    }
    std::vector<double> x, x0, acc, pl, pg, sw, plit, pgit, swit;
    std::vector<int> ibound, irock;
    FlowChanges changes;
    LowPressureRecord low;
};

// Only cell 1 has a positive flag, so there is one unknown, and cells 2 (flag 0) and 3 (flag -1)
// must keep their marker. The new pressure is 100000 - 3 = 99997; against the iterate 100001 that
// is a change of -4, reported as magnitude 4 and signed value -4.
TEST_F(WriteBackTest, LiquidModel) {
    grid(1, 3, 1, 0);
    fields(3);
    ibound = {1, 0, -1};
    irock = {1, 1, 1};
    x = {-3.0};
    x0 = {1.0E5};
    plit = {1.0E5 + 1.0, 0.0, 0.0};
    write(1, 0, 0);
    EXPECT_EQ(pl, (std::vector<double>{1.0E5 - 3.0, -1.0, -1.0}));
    EXPECT_EQ(changes.dPL, 4.0);
    EXPECT_EQ(changes.signedPL, -4.0);
    EXPECT_EQ(changes.dPG, 0.0);
    EXPECT_EQ(pg, std::vector<double>(3, -1.0));
}

// Without a base copy the liquid's changes are measured against the iterate
// the pressures held before the write-back.
TEST_F(WriteBackTest, LiquidModelWithoutBaseCopyMeasuresAgainstTheIterate) {
    grid(1, 3, 1, 0);
    fields(3);
    ibound = {1, 1, -1};
    irock = {1, 1, 1};
    pl = {1.0E5 + 5.0, 1.0E5 - 2.0, 7.0};
    x = {-3.0, 1.0};
    x0 = {1.0E5, 1.0E5};
    plit.clear();
    write(2, 0, 0);
    EXPECT_EQ(pl, (std::vector<double>{1.0E5 - 3.0, 1.0E5 + 1.0, 7.0}));
    // Cell 1 goes from 100005 to 99997 (-8) and cell 2 from 99998 to 100001 (+3); the larger
    // magnitude wins and keeps its sign.
    EXPECT_EQ(changes.dPL, 8.0);
    EXPECT_EQ(changes.signedPL, -8.0);
}

// Unknowns number the active cells only, so cell 3 is unknown 2. Cell numbers run through the
// layers first: with two layers, cell 3 is layer 1 of row 2. The 20 Pa of cell 1 does not count as
// low.
TEST_F(WriteBackTest, GasModelRecordsTheFirstLowPressure) {
    grid(2, 2, 1, 1);
    fields(4);
    ibound = {1, 0, 1, 1, 0, 0, 0, 0};
    irock = {1, 1, 1, 1};
    x = {20.0, 3.0, 4.0};
    x0 = {0.0, 0.0, 5.0};
    pgit = {18.0, 0.0, 6.0, 0.0};
    write(3, 0, 0);
    EXPECT_EQ(pg, (std::vector<double>{20.0, -1.0, 3.0, 9.0}));
    EXPECT_EQ(low.count, 2);  // cells 3 (3 Pa) and 4 (9 Pa)
    EXPECT_EQ(low.layer, 1);
    EXPECT_EQ(low.row, 2);
    EXPECT_EQ(low.column, 1);
    EXPECT_EQ(low.cell, 3);
    EXPECT_EQ(low.unknown, 2);
    // The changes are 20 - 18 = 2, 3 - 6 = -3 and 9 - 0 = 9.
    EXPECT_EQ(changes.dPG, 9.0);
    EXPECT_EQ(changes.signedPG, 9.0);
    EXPECT_EQ(changes.dPL, 0.0);
}

// Cells: 1 full two-phase, 2 gas suppressed (-999), 3 water suppressed
// (-999), 4 two-phase with a suppressed saturation (negative domain).
TEST_F(WriteBackTest, TwoPhaseModelsPicardAndNewton) {
    grid(1, 4, 1, 2);
    st->STOFFDAT.PSCALE = 1.0E-5;
    // The first four flags belong to the liquid, the next four to the gas.
    ibound = {1, 1, -999, 1, 1, -999, 1, 1};
    irock = {2, 1, 1, -3};
    for (int scheme : {1, 2}) {
        SCOPED_TRACE(scheme);
        st->STEUERCOM.ITERSCHEME = scheme;
        fields(4);
        swit = {0.5, 0.0, 0.0, 0.4};
        // Unknowns: liquid 1, 2, 4; gas 1, 3, 4 (saturation of cell 4); saturation 1.
        x0 = {2.0E5, 2.1E5, 2.2E5, 2.05E5, 1.9E5, 0.4E5, 0.5E5};
        x = {10.0, 20.0, 30.0, 40.0, 50.0, 0.3E5, -0.1E5};
        // Refilled for each scheme, because Newton adds the increment to it: 1 + 10 = 11 for the
        // first unknown, while Picard leaves it alone.
        acc.assign(7, 1.0);
        // Cell 4's unknown sits among the gas unknowns but counts as a saturation, hence 3 + 2 + 2
        // = 7.
        write(3, 2, 2);
        const double a = scheme == 2 ? 1.0 : 0.0;  // the accumulator before this increment
        EXPECT_EQ(pl[0], 2.0E5 + 10.0 + a);
        EXPECT_EQ(pg[0], 2.05E5 + 40.0 + a);
        EXPECT_EQ(pl[1], 2.1E5 + 20.0 + a);
        EXPECT_EQ(pg[1], pl[1]);  // -999 gas: the water pressure
        EXPECT_EQ(pg[2], 1.9E5 + 50.0 + a);
        EXPECT_EQ(pl[2], pg[2]);  // -999 water: the gas pressure
        EXPECT_EQ(pl[3], 2.2E5 + 30.0 + a);
        EXPECT_EQ(pg[3], pl[3]);  // kept from the liquid pass
        // Saturation unknowns are scaled like pressures, and PSCALE turns them back: 70000 *
        // 1.0E-5 = 0.7 under Picard.
        EXPECT_DOUBLE_EQ(sw[3], (0.4E5 + 0.3E5 + a) * 1.0E-5);
        EXPECT_DOUBLE_EQ(sw[0], (0.5E5 - 0.1E5 + a) * 1.0E-5);
        // Cell 4 rises by about 0.3 and outweighs the fall of 0.1 in cell 1.
        EXPECT_DOUBLE_EQ(changes.dS, sw[3] - 0.4);
        EXPECT_DOUBLE_EQ(changes.signedS, sw[3] - 0.4);
        if (scheme == 2)
            EXPECT_EQ(acc[0], 11.0);
        else
            EXPECT_EQ(acc[0], 1.0);
        EXPECT_EQ(low.count, 0);
    }
}

// Three active cells give three unknowns, but the call announces four. Both vectors hold four
// entries to match the announced count.
TEST_F(WriteBackTest, CountOtherThanTheSystemStops) {
    grid(1, 3, 1, 0);
    fields(3);
    ibound = {1, 1, 1};
    irock = {1, 1, 1};
    x.assign(4, 0.0);
    x0.assign(4, 0.0);
    set_input("\n");
    EXPECT_EQ(expect_stop([&] { write(4, 0, 0); }),
              " Zaehl-Fehler in feldoutps \n  ngg=       4  m=       3\n");
    // The stop has consumed the single newline supplied as input.
    EXPECT_EQ(input.peek(), EOF);
}

TEST_F(WriteBackTest, StateCopyPerPhaseModel) {
    for (int nphase : {0, 1, 2}) {
        SCOPED_TRACE(nphase);
        grid(1, 2, 1, nphase);
        st->STEUERCOM.ITERSCHEME = 2;
        st->SCHALTER.TRANS = nphase == 2 ? 'y' : 'n';
        const std::vector<double> plold = {1.0, 2.0}, pgold = {3.0, 4.0}, swold = {0.5, 0.6},
                                  cold = {0.1, 0.2};
        // These locals hide the fixture's vectors of the same names; the 9.0 differs from every
        // old value and from zero, so a copy or a reset shows.
        std::vector<double> plit(2, 9.0), pgit(2, 9.0), swit(2, 9.0), pl(2, 9.0), pg(2, 9.0),
            sw(2, 9.0), c(2, 9.0), c2(2, 9.0), xs(6, 9.0), acc(6, 9.0);
        STATECOPY(*st, plit, pgit, swit, plold, pgold, swold, xs, acc, c2, cold, pl, pg, sw, c);
        EXPECT_EQ(plit, plold);
        EXPECT_EQ(pl, plold);
        // Comparing two booleans checks both directions: the gas pressure must be restored with a
        // gas phase and must not be without one.
        EXPECT_EQ(pg == pgold, nphase > 0);
        EXPECT_EQ(pgit == pgold, nphase > 0);
        EXPECT_EQ(sw == swold, nphase > 1);
        EXPECT_EQ(swit == swold, nphase > 1);
        EXPECT_EQ(xs == std::vector<double>(6, 0.0), nphase > 1);
        EXPECT_EQ(acc == std::vector<double>(6, 0.0), nphase > 1);
        EXPECT_EQ(c == cold && c2 == cold, nphase == 2);
    }
}

}  // namespace
}  // namespace brisol::testing
