// Against the real PHREEQC 3 (named by PHREEQC, which ctest sets when the
// suite built or found it; database by PHREEQC_DATABASE or the one found with it): calcite in
// equilibrium with CO2(g) at log P -3.5 and 25 °C gives pH 8.289 and Ca 0.503 mmol/kgw; a template
// repeating SELECTED_OUTPUT per cell is caught; a small coupled job. Without the program the tests
// are skipped, with CI set they fail.
#include <gtest/gtest.h>

#include <cstdlib>

#include "brisol/flowsolution/reaction_step.h"
#include "tests/brisol/transport/phreeqc_fixture.h"

namespace brisol_test {
namespace {

using namespace brisol;

struct Real : PhreeqcJob {
    bool found = false;
    Real(const std::string& name, int cells)
        : PhreeqcJob(name, cells, {"Ca", "C"}, {0.04008, 0.012011}, {"pH"}) {
        const char* program = std::getenv("PHREEQC");
        const char* database = std::getenv("PHREEQC_DATABASE");
        if (!database || !*database) database = REAL_PHREEQC_DATABASE;
        found = program && *program && database && *database && fs::exists(program) &&
                fs::exists(database);
        if (!found) return;
        state.ZEITCOM.PHREEQCPATH = program;
        state.ZEITCOM.PHREEQCDB = database;
    }
};

#define REQUIRE_PHREEQC(job)                                                                \
    if (!(job).found) {                                                                     \
        if (std::getenv("CI")) FAIL() << "PHREEQC 3 not found (PHREEQC, PHREEQC_DATABASE)"; \
        GTEST_SKIP() << "PHREEQC 3 not found: set PHREEQC and PHREEQC_DATABASE";            \
    }

const std::vector<std::string> kHead = {"SELECTED_OUTPUT", "-file               temp.sel",
                                        "  -high_precision true", "  -totals Ca C"};
const std::vector<std::string> kCell = {
    "SOLUTION 1",           "  temp 25",      "  pH 7 charge",    "  Ca xxxx1", "  C xxxx2",
    "EQUILIBRIUM_PHASES 1", "  Calcite 0 10", "  CO2(g) -3.5 10", "END"};

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(RealPhreeqc, CalciteAndCarbonDioxide) {
    Real job("real_calcite", 1);
    REQUIRE_PHREEQC(job);
    job.set_template(joined(kHead, kCell));
    int c = 9;
    double e = 0.0;
    PHRQRUN(job.state, 1.0, c, e);
    ASSERT_EQ(c, 0) << job.out.str();
    EXPECT_NEAR(job.QP(1, 1), 8.289, 0.03);            // pH
    EXPECT_NEAR(1000.0 * job.CP(1, 1), 0.503, 0.025);  // Ca, mmol/kgw
}

TEST(RealPhreeqc, SelectedOutputRepeatedPerCellIsCaught) {
    Real job("real_repeat", 2);
    REQUIRE_PHREEQC(job);
    // SELECTED_OUTPUT in every cell's block: PHREEQC starts temp.sel anew for
    // each, so only the last cell's rows remain.
    std::vector<std::string> lines(kCell.begin(), kCell.begin() + 5);
    lines = joined(joined(lines, kHead), std::vector<std::string>(kCell.begin() + 5, kCell.end()));
    job.set_template(lines);
    int c = 0;
    double e = 0.0;
    PHRQRUN(job.state, 1.0, c, e);
    EXPECT_EQ(c, 1);
    EXPECT_NE(job.out.str().find("error in counting rows !"), std::string::npos) << job.out.str();
}

TEST(RealPhreeqc, TwoCellsOverThreeReactionSteps) {
    Real job("real_job", 2);
    REQUIRE_PHREEQC(job);
    job.set_template(joined(kHead, kCell));
    auto& f = job.state.FELDDESK;
    f.CONC = {0.0, 1.0e-5, 0.0, 0.0};  // Ca, C mass fractions of two cells
    PHRSTATEINI(job.state, 1);         // the start-up's cell list and gas flags
    job.state.STEUERCOM.PHRRESULT = 1;
    job.state.PHRQZAHL.PHRBREAK = 100;
    for (int step = 1; step <= 3; ++step) {
        reaction_step(job.state, 1.0);
        ASSERT_EQ(job.state.STEUERCOM.PHRRESULT, 2) << step << job.out.str();
    }
    // Both cells end at the calcite equilibrium: Ca 0.503 mmol/kgw.
    for (int cell = 0; cell < 2; ++cell)
        EXPECT_NEAR(f.CONC[std::size_t(cell)], 0.503e-3 * 0.04008, 0.05 * 0.503e-3 * 0.04008);
    EXPECT_EQ(job.state.STEUERCOM.PHRFAILS, 0);
    EXPECT_EQ(job.state.PHRQZAHL.PHRCALLS, 3);
}

}  // namespace
}  // namespace brisol_test
