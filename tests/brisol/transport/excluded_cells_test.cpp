// SUPPFILL on a row of three cells whose middle cell has a fixed head and a
// fixed value: flow-weighted means worked out by hand, the mode-0
// thresholds, feeding cells, unusable neighbours and the two-phase mode 1.
#include "brisol/transport/excluded_cells.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace brisol_test {
namespace {

using namespace brisol;

struct Row {
    State st;
    // Column faces: entry j is the face between cells j and j + 1 (0-based).
    std::vector<double> field{1.0, 0.5, 0.0}, fc{1.0, 0.0, 0.0}, none{0.0, 0.0, 0.0},
        qc{1.0, -3.0, 0.0}, gqc{0.0, 0.0, 0.0};
    std::vector<int> ibound{1, -1, 1}, code{1, -1, 1};
    Row() {
        preset_records(st);
        auto& sc = st.STEUERCOM;
        sc.NLAY = sc.NROW = 1;
        sc.NCOL = sc.NCELL = 3;
        sc.NPhase = 0;
    }
    double run(int mode) {
        SUPPFILL(st, field, none, fc, none, none, qc, none, ibound, 1, mode, code, none, gqc, none);
        return field[1];
    }
};

TEST(ExcludedCells, Table) {
    struct Case {
        const char* what;
        int mode;
        std::function<void(Row&)> setup;
        double expected;
    };
    const std::vector<Case> cases = {
        {"1 kg/s at 1 and 3 kg/s at 0", 0, [](Row&) {}, 0.25},
        {"mode 1 takes the neighbours' values", 1, [](Row& r) { r.field = {0.0, 0.5, 1.0}; },
         0.75},
        {"a cell that only feeds the model", 0, [](Row& r) { r.qc = {-1.0, 3.0, 0.0}; }, 0.5},
        {"the same in mode 1", 1, [](Row& r) { r.qc = {-1.0, 3.0, 0.0}; }, 0.5},
        {"inflow above a tenth of half the throughflow", 0, [](Row& r) { r.qc = {1.0, 15.0, 0}; },
         1.0},
        {"inflow below a tenth of half the throughflow", 0, [](Row& r) { r.qc = {1.0, 25.0, 0}; },
         0.5},
        {"inflow of 1e-10 or less", 0, [](Row& r) { r.qc = {1.0e-10, 0.0, 0.0}; }, 0.5},
        {"a neighbour with code 0 never contributes", 0, [](Row& r) { r.code[2] = 0; }, 1.0},
        {"a fixed neighbour never contributes", 1,
         [](Row& r) { r.code[0] = -1, r.field = {0.0, 0.5, 1.0}; }, 1.0},
        {"a cell with a free head is not filled", 0, [](Row& r) { r.ibound[1] = 1; }, 0.5},
        {"a cell in the system is not filled", 0, [](Row& r) { r.code[1] = 1; }, 0.5},
        {"mode 1 of two phases adds the gas flows", 1,
         [](Row& r) {
             r.st.STEUERCOM.NPhase = 2;
             r.qc = {1.0, 0.0, 0.0}, r.gqc = {0.0, -3.0, 0.0};
         },
         0.25},
        {"mode 0 of two phases takes the flows passed", 0,
         [](Row& r) {
             r.st.STEUERCOM.NPhase = 2;
             r.qc = {1.0, 0.0, 0.0}, r.gqc = {0.0, -3.0, 0.0};
         },
         1.0},
        {"mode 1 of one phase leaves the gas out", 1,
         [](Row& r) { r.qc = {1.0, 0.0, 0.0}, r.gqc = {0.0, -3.0, 0.0}; }, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Row r;
        c.setup(r);
        EXPECT_DOUBLE_EQ(r.run(c.mode), c.expected);
    }
}

// Two fixed cells side by side: the first takes its inflow's value, and it
// does not feed the second, whose code marks it as no usable neighbour.
TEST(ExcludedCells, FilledCellsDoNotFeedEachOther) {
    Row r;
    r.st.STEUERCOM.NCOL = r.st.STEUERCOM.NCELL = 3;
    r.field = {1.0, 0.0, 0.0};
    r.code = {1, -1, -1};
    r.ibound = {1, -1, -1};
    r.qc = {2.0, 2.0, 0.0};
    SUPPFILL(r.st, r.field, r.none, r.fc, r.none, r.none, r.qc, r.none, r.ibound, 1, 1, r.code,
             r.none, r.gqc, r.none);
    EXPECT_EQ(r.field[1], 1.0);
    EXPECT_EQ(r.field[2], 0.0);  // its neighbour is not usable (code -1)
}

}  // namespace
}  // namespace brisol_test
