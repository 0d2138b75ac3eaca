// Numbering of the unknowns and the compaction check: dense numbers and
// neighbour lists worked out by hand, the two-phase counts of NUMUNK against
// the rows VERDIL keeps, the retry messages and the compaction itself.
#include "brisol/flowsolution/unknown_numbering.h"

#include <vector>

#include "flowsolution_fixture.h"

namespace brisol::testing {
namespace {

class NumberingTest : public FlowSolutionTest {
  protected:
    int list(int d, int m) const {
        return lists[std::size_t((d - 1) * st->STEUERCOM.NCELL + m - 1)];
    }
    int list2(int d, int m) const {
        return lists[std::size_t((6 + d - 1) * st->STEUERCOM.NCELL + m - 1)];
    }

    void number(const std::vector<int>& codes, int mode, const std::vector<int>& excl = {},
                int keep = 0) {
        const auto n = std::size_t(st->STEUERCOM.NCELL);
        lists.assign(12 * n, -5);
        offsets.assign(2 * n, -5);
        table.assign(12 * n, 0);
        NUMUNK(*st, count, codes, lists, offsets, mode, excl, nggg, nggs,
               std::span<int>(lists).subspan(6 * n), table, irock, keep);
    }

    // An uncompacted two-phase (or single-phase) system whose diagonal and
    // right-hand side hold the position of each row, and no entries.
    void empty_system(int rows, std::vector<int> slots) {
        SA.assign(std::size_t(rows * 8 + 2), 0.0);
        IA.assign(SA.size(), 0);
        rhs.assign(std::size_t(rows), 0.0);
        x.assign(std::size_t(rows), 0.0);
        rhsout.assign(std::size_t(rows), 0.0);
        residual.assign(std::size_t(rows), 0.0);
        const int n = st->STEUERCOM.NCELL;
        IA[0] = rows + 2;
        for (int p = 1; p <= rows; ++p) {
            SA[std::size_t(p - 1)] = p;
            rhs[std::size_t(p - 1)] = p;
            IA[std::size_t(p)] = IA[std::size_t(p - 1)] + slots[std::size_t((p - 1) / n)];
        }
    }

    void verdil(std::span<const int> codes, std::span<int> codetable, int mode, int q = 0,
                std::vector<int> excl = {}) {
        const auto n = std::size_t(st->STEUERCOM.NCELL);
        if (excl.empty()) excl.assign(n, 0);
        translists.assign(12 * n, 0);
        VERDIL(*st, SA, IA, codes, ngg, rhs, excl, mode, x, 1, last, 0, count, nggg, nggs, irock, q,
               rhsout, lists, translists, codetable, residual);
    }

    int count = -1, nggg = -1, nggs = -1, ngg = 0, last = 0;
    std::vector<int> lists, offsets, table, translists, irock, IA;
    std::vector<double> SA, rhs, x, rhsout, residual;
};

TEST_F(NumberingTest, SingleBlockGridWithOneInactiveCell) {
    grid(2, 2, 1);
    number({1, 0, 1, 1}, 1);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(offsets[0], 0);
    EXPECT_EQ(offsets[1], 1);
    EXPECT_EQ(offsets[2], 1);
    EXPECT_EQ(offsets[3], 1);
    // Cell 1: next row is cell 3 (number 2), next column inactive; borders 0.
    EXPECT_EQ(
        std::vector<int>({list(1, 1), list(2, 1), list(3, 1), list(4, 1), list(5, 1), list(6, 1)}),
        std::vector<int>({0, 2, 0, 0, 0, 0}));
    EXPECT_EQ(std::vector<int>({list(1, 3), list(2, 3), list(3, 3), list(4, 3)}),
              std::vector<int>({1, 0, 0, 3}));
    EXPECT_EQ(std::vector<int>({list(1, 4), list(2, 4), list(3, 4), list(4, 4)}),
              std::vector<int>({0, 0, 2, 0}));
    EXPECT_EQ(nggg, 0);
    EXPECT_EQ(nggs, 0);

    count = 7;
    number({0, 0, 0, 0}, 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(std::vector<int>(offsets.begin(), offsets.begin() + 4),
              std::vector<int>({1, 2, 3, 4}));
    for (int d = 1; d <= 6; ++d) EXPECT_EQ(list(d, 2), 0);

    count = 7;
    number({1, 1, 1, 1}, -1);  // negative mode: nothing
    EXPECT_EQ(count, 7);
}

TEST_F(NumberingTest, TransportExclusionAndTheKeepFlag) {
    grid(2, 2, 1);
    const std::vector<int> excl = {0, 0, -1, 0};
    number({1, 1, 1, 1}, 0, excl, 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(list(2, 1), 0);  // the excluded cell 3 is nobody's neighbour
    EXPECT_EQ(list(3, 4), 0);
    EXPECT_EQ(list(1, 4), 2);  // cell 2 keeps number 2; cell 4 becomes 3
    EXPECT_EQ(list(2, 2), 3);
    number({1, 1, 1, 1}, 0, excl, 1);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(list(2, 1), 3);
    EXPECT_EQ(list(3, 4), 3);
    // The flow numbering ignores the exclusion flags.
    number({1, 1, 1, 1}, 1, excl, 0);
    EXPECT_EQ(count, 4);
}

// The middle cell of a 1 x 3 grid takes every combination of codes and
// domain sign; its neighbours are full two-phase cells (the right one with
// a suppressed saturation). NUMUNK's count must be what VERDIL keeps on its
// first call, and row r of the table must be row r of the compacted system.
TEST_F(NumberingTest, TwoPhaseCountsAgreeWithTheCompaction) {
    grid(1, 3, 1, 2);
    const int n = 3, bs = 9;
    for (int liq : {-999, -1, 0, 1}) {
        for (int gas : {-999, -1, 0, 1}) {
            for (int sign : {1, -1}) {
                SCOPED_TRACE(::testing::Message() << liq << " " << gas << " " << sign);
                std::vector<int> ib(5 * std::size_t(bs), 0);
                ib[0] = ib[2] = 1;
                ib[std::size_t(n)] = ib[std::size_t(n + 2)] = 1;
                ib[1] = liq;
                ib[std::size_t(n + 1)] = gas;
                irock = {2, 3 * sign, -1};
                const std::span<int> codes(ib.data(), std::size_t(bs));
                lists.assign(12 * n, 0);
                offsets.assign(2 * n, 0);
                NUMUNK(*st, count, codes, lists, offsets, 1, {}, nggg, nggs,
                       std::span<int>(lists).subspan(6 * n), std::span<int>(ib).subspan(bs), irock,
                       0);
                const std::vector<int> codes_copy(ib.begin(), ib.begin() + bs);
                ngg = count + nggg + nggs;
                const std::vector<int> positions(ib.begin() + bs, ib.begin() + bs + ngg);
                empty_system(bs, {7, 7, 2});
                st->STEUERCOM.IRETRYFLOW = 0;
                set_input("");
                verdil(codes_copy, ib, 1);
                ASSERT_EQ(st->STEUERCOM.IRETRYFLOW, 0) << console();
                for (int r = 1; r <= ngg; ++r)
                    EXPECT_EQ(SA[std::size_t(r - 1)], positions[std::size_t(r - 1)]) << r;
                // Expected count by the rule: liquid rows, gas rows, saturation rows.
                const int expected = (liq > 0) + (gas > 0) + (liq > 0 && gas > 0 && sign > 0) + 5;
                EXPECT_EQ(ngg, expected);
            }
        }
    }
}

TEST_F(NumberingTest, SuppressedSaturationCellIsReachedThroughItsLiquidNumber) {
    grid(1, 3, 1, 2);
    irock = {1, -1, 2};
    std::vector<int> ib(45, 0);
    for (int i = 0; i < 6; ++i) ib[std::size_t(i)] = 1;
    lists.assign(36, 0);
    offsets.assign(6, 0);
    NUMUNK(*st, count, ib, lists, offsets, 1, {}, nggg, nggs, std::span<int>(lists).subspan(18),
           std::span<int>(ib).subspan(9), irock, 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(nggg, 2);
    EXPECT_EQ(nggs, 3);  // the suppressed gas row and the two saturation rows
    EXPECT_EQ(st->STEUERZUS.NSATSUPP, 1);
    // Gas unknowns 4, 5, 6; the neighbours' gas lists point to liquid number 2.
    EXPECT_EQ(list2(4, 1), 2);
    EXPECT_EQ(list2(3, 3), 2);
    EXPECT_EQ(list2(4, 2), 6);
    EXPECT_EQ(list2(3, 2), 4);
    EXPECT_EQ(list(4, 1), 2);
    // Row table: positions, then columns, rows and layers of the eight rows.
    const std::vector<int> positions(ib.begin() + 9, ib.begin() + 17);
    EXPECT_EQ(positions, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 9}));
    const std::vector<int> columns(ib.begin() + 18, ib.begin() + 26);
    EXPECT_EQ(columns, (std::vector<int>{1, 2, 3, 1, 2, 3, 1, 3}));
}

// The solver's marks: the gas unknown of a suppressed cell (2) is its
// saturation; a capillary row's saturation (cell 1) is not marked, nor the
// gas pressure of a cell without a liquid unknown (3, negative domain too).
TEST_F(NumberingTest, SaturationsOfSuppressedCellsAreMarked) {
    grid(1, 3, 1, 2);
    FELDDESK& f = st->FELDDESK;
    f.IBOUND.assign(15 * 3, 0);
    const std::vector<int> codes = {1, 1, 0, 1, 1, 1};
    std::copy(codes.begin(), codes.end(), f.IBOUND.begin());
    f.ICELL12.assign(36, 0);
    f.ICOLIDX.assign(61, 0);
    f.RPDOM = {1, -1, -1};
    int nggl = 0, gg = 0, gs = 0;
    number_flow_unknowns(*st, nggl, gg, gs);
    const int ngg = nggl + gg + gs;
    ASSERT_EQ(ngg, 6);  // liquid 1, 2; gas 1, 2 (its saturation), 3; saturation of 1
    std::vector<unsigned char> marks(std::size_t(ngg), 9);
    EXPECT_EQ(mark_saturation_unknowns(*st, ngg, marks), 1);
    EXPECT_EQ(marks, (std::vector<unsigned char>{0, 0, 0, 1, 0, 0}));
}

TEST_F(NumberingTest, MismatchIsReportedRenumberedAndStopsAtTheEleventh) {
    open_listing();
    grid(1, 2, 1);
    std::vector<int> codes = {1, 1};
    const std::string expected =
        " WARNING in VERDIL-FLOW: variable numbers not consistent after 0 times !\n"
        "       ngg       m1     nggl       m0     nggg       m2     nggs       m3\n"
        "         3        2        3        2        0        0        0        0\n";
    for (int call = 1; call <= 10; ++call) {
        empty_system(2, {6});
        const std::vector<double> before = SA;
        lists.assign(12, -3);
        count = 3;
        nggg = nggs = 0;
        ngg = 3;  // one too large
        verdil(codes, codes, 1);
        EXPECT_EQ(st->STEUERCOM.IRETRYFLOW, call);
        EXPECT_EQ(SA, before);
        EXPECT_EQ(count, 2);  // renumbered
        EXPECT_EQ(list(4, 1), 2);
        if (call == 1) {
            EXPECT_EQ(console(), expected);
        }
    }
    EXPECT_EQ(input.peek(), EOF);
    set_input("\n");
    empty_system(2, {6});
    ngg = 3;
    const std::string text = expect_stop([&] { verdil(codes, codes, 1); });
    EXPECT_NE(text.find("not consistent after10 times !"), std::string::npos) << text;
    EXPECT_EQ(input.peek(), EOF);  // waited for the line
    EXPECT_EQ(count_of(listing_text(), "WARNING in VERDIL-FLOW"), 11);

    // Transport: its own counter and message.
    set_input("");
    st->STEUERCOM.IRETRYTRANS = 0;
    empty_system(2, {6});
    ngg = 1;
    verdil(codes, codes, 0, 1);
    EXPECT_EQ(st->STEUERCOM.IRETRYTRANS, 1);
    EXPECT_EQ(ngg, 2);
    EXPECT_EQ(console().find(" ERROR in VERDIL-Transport (  1): variable numbers not "
                             "consistent after 0 times !\n"),
              0u)
        << console();
}

// Transport: the immobile rows of the dual-domain model follow the mobile
// ones; the temperature is numbered by the second slice of the codes.
TEST_F(NumberingTest, TransportRowsOfTheImmobileRegionAndTheTemperature) {
    grid(1, 2, 1);
    st->STEUERCOM.IDUAL = 1;
    st->STEUERCOM.IHEAT = 1;
    st->STEUERCOM.N_comptot = 2;
    st->KOMPLIST.LIQLIST[0] = 1;
    const std::vector<int> codes = {1, 1, 0, 1};  // components, then the temperature
    lists.assign(12, 0);
    // Component 1: cell 2 excluded; mobile row of cell 1, immobile row of cell 1.
    empty_system(4, {7, 1});
    ngg = 2;
    verdil(codes, std::span<int>(), 0, 1, {0, -1});
    ASSERT_EQ(st->STEUERCOM.IRETRYTRANS, 0) << console();
    EXPECT_EQ(SA[0], 1.0);
    EXPECT_EQ(SA[1], 3.0);
    // The temperature (quantity 2): only cell 2 has a code in slice 2.
    empty_system(4, {7, 1});
    ngg = 1;
    verdil(codes, std::span<int>(), 0, 2, {0, 0});
    ASSERT_EQ(st->STEUERCOM.IRETRYTRANS, 0) << console();
    EXPECT_EQ(SA[0], 2.0);
}

TEST_F(NumberingTest, CompactionAndResidual) {
    grid(1, 3, 1);
    std::vector<int> codes = {1, 0, 1};
    lists.assign(18, 0);
    for (int scheme : {1, 2}) {
        SCOPED_TRACE(scheme);
        st->STEUERCOM.ITERSCHEME = scheme;
        empty_system(3, {6});
        // Row 1 (position 1): a zero entry toward cell 3 and an empty slot;
        // row 3 (position 3): 0.5 toward cell 1, and an entry without column.
        SA[0] = 4.0;
        SA[2] = 5.0;
        rhs = {10.0, 99.0, 20.0};
        x = {1.0, 77.0, 2.0};
        SA[std::size_t(IA[0] + 3 - 1)] = 0.0;
        IA[std::size_t(IA[0] + 3 - 1)] = 2;
        SA[std::size_t(IA[2] + 2 - 1)] = 0.5;
        IA[std::size_t(IA[2] + 2 - 1)] = 1;
        SA[std::size_t(IA[2] + 4 - 1)] = 9.0;
        IA[std::size_t(IA[2] + 4 - 1)] = 0;
        count = 2;
        ngg = 2;
        nggg = nggs = 0;
        const double expense = st->STEUERCOM.EXPENSEP;
        verdil(codes, codes, 1);
        ASSERT_EQ(st->STEUERCOM.IRETRYFLOW, 0);
        EXPECT_EQ(SA[0], 4.0);
        EXPECT_EQ(SA[1], 5.0);
        EXPECT_EQ(IA[0], 4);
        if (scheme == 2) {
            // Newton keeps the zero entry of row 1.
            EXPECT_EQ(IA[1], 5);
            EXPECT_EQ(IA[3], 2);
            EXPECT_EQ(IA[4], 1);
            EXPECT_EQ(IA[2], 6);
            EXPECT_EQ(last, 5);
        } else {
            EXPECT_EQ(IA[1], 4);  // all entries of row 1 dropped
            EXPECT_EQ(IA[3], 1);
            EXPECT_EQ(SA[3], 0.5);
            EXPECT_EQ(IA[2], 5);
            EXPECT_EQ(last, 4);
        }
        // Residuals: 10 - 4 x 1 = 6; 20 - 5 x 2 - 0.5 x 1 = 9.5.
        EXPECT_EQ(residual[0], 6.0);
        EXPECT_EQ(residual[1], 9.5);
        EXPECT_EQ(rhsout[0], scheme == 1 ? 6.0 : 10.0);
        EXPECT_EQ(rhsout[1], scheme == 1 ? 9.5 : 20.0);
        EXPECT_EQ(st->STEUERCOM.EXPENSEP - expense, 3.0);
    }
}

// The model arrays take the flow numbering where the rows read it: two-phase
// lists in ICELL12 (liquid, then gas), the row table one block size into
// IBOUND; the gas model's six lists and the liquid model's row of each cell
// (0 where it has none) in IFACE6.
TEST_F(NumberingTest, FlowNumberingOfTheModelArrays) {
    grid(1, 3, 1, 2);
    const std::size_t n = 3;
    irock = {1, -1, 1};
    const std::vector<int> codes = {1, 1, 0, 1, 1, 1, 0, 0, 0};
    number(codes, 1);
    FELDDESK& f = st->FELDDESK;
    f.IBOUND.assign(15 * n, 0);
    std::copy(codes.begin(), codes.end(), f.IBOUND.begin());
    f.ICELL12.assign(12 * n, -5);
    f.ICOLIDX.assign(20 * n + 1, 0);
    f.RPDOM = irock;
    int nggl = 0, gg = 0, gs = 0;
    number_flow_unknowns(*st, nggl, gg, gs);
    EXPECT_EQ(nggl, count);
    EXPECT_EQ(gg, nggg);
    EXPECT_EQ(gs, nggs);
    EXPECT_EQ(f.ICELL12, lists);
    EXPECT_EQ(std::vector<int>(f.IBOUND.begin() + 3 * n, f.IBOUND.end()), table);
    grid(1, 3, 1, 1);
    f.IBOUND = {1, 0, 1, 1, 0, 1};
    f.IFACE6.assign(6 * n, -5);
    f.ICELLWK.assign(n, 0);
    number_flow_unknowns(*st, nggl, gg, gs);
    EXPECT_EQ(nggl, 2);
    EXPECT_EQ(std::vector<int>(f.IFACE6.begin() + 3 * n, f.IFACE6.begin() + 4 * n),
              (std::vector<int>{0, 0, 0}));  // no next-column neighbour across the gap
    grid(1, 3, 1, 0);
    f.IBOUND = {1, 0, -1};
    f.IFACE6.assign(n, -5);
    number_flow_unknowns(*st, nggl, gg, gs);
    EXPECT_EQ(nggl, 1);
    EXPECT_EQ(f.IFACE6, (std::vector<int>{1, 0, 0}));
    f.IBOUND = {0, 2, 1};
    number_flow_unknowns(*st, nggl, gg, gs);
    EXPECT_EQ(nggl, 2);
    EXPECT_EQ(f.IFACE6, (std::vector<int>{0, 1, 2}));
}

}  // namespace
}  // namespace brisol::testing
