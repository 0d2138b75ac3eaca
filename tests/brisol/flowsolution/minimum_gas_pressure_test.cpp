// PGASMIN: the vapour-pressure minimum of the gas pressure, the gas-mass
// preserving saturation, the liquid pressure from the capillary pressure and
// the missing vapour-pressure table.
#include "brisol/flowsolution/minimum_gas_pressure.h"

#include <vector>

#include "flowsolution_fixture.h"

namespace brisol::testing {
namespace {

// Runs PGASMIN on a one-cell grid and compares gas pressure, saturation and liquid pressure,
// together with their copies, with values worked out by hand. SetUp loads the capillary and
// vapour-pressure tables and opens the listing; each test then overwrites the member vectors,
// which run() hands over and PGASMIN changes in place. Inputs must therefore be set again before a
// further run.
class MinimumGasPressureTest : public FlowSolutionTest {
  public:
    void SetUp() override {
        FlowSolutionTest::SetUp();
        grid(1, 1, 1, 2);
        st->STOFFDAT.RHOGAS0 = 1.25;
        st->STEUERZUS.ZCONST = 1.0;
        // Pc 1 bar at S = 0.1, 0.5 bar at 0.5, 0.1 bar at 1.
        domain({{0.1, 1.0, 0.0, 1.0}, {0.5, 0.4, 0.2, 0.5}, {1.0, 0.0, 1.0, 0.1}}, 0.1, 0.95);
        water({{0.0, 50.0}, {20.0, 2339.0}, {100.0, 101325.0}});
        open_listing();
    }
    // Rows are temperature in °C and pressure in Pa. The count restarts at 0, so a call replaces
    // the table and an empty list leaves it without rows.
    void water(std::initializer_list<std::array<double, 2>> rows) {
        SpeciesData& sp = pt->SPECIES;
        sp.NWAT = 0;
        for (const auto& r : rows) sp.WATPSAT[std::size_t(sp.NWAT++)] = r;
    }
    void run() { PGASMIN(*st, *pt, pl, pg, sw, conc, irock, plc, pgc, swc, code, tflag); }
    std::vector<double> pl{1.0E5}, pg{1.0E5}, sw{0.5}, conc{0.0, 0.0}, plc{-1.0}, pgc{-1.0},
        swc{-1.0};
    std::vector<int> irock{1}, code{1}, tflag{0};
};

TEST_F(MinimumGasPressureTest, Cases) {
    struct Case {
        const char* what;
        double T;
        int code;
        double pg, s;
        double pg_after, s_after, pl_after;  // pl_after < 0: untouched
    };
    // Raised from 0.5 to 1.01325 bar at 100 °C: S' = 1 - 0.5 rho_old / rho_new.
    const double s100 = 1.0 - 0.5 * 0.5E5 / 101325.0;
    // Linear between the rows at S = 0.5 and S = 1: s100 is about 0.7533, so Pc is about 0.297 bar
    // and the liquid pressure ends near 71587 Pa.
    const double pc100 = (0.5 + (s100 - 0.5) * (0.1 - 0.5) / 0.5) * 1.0E5;
    // At 0.1 °C the table gives 50 + 0.1 * 2289 / 20 = 61.4 Pa, hence the 100 Pa floor; at 1 °C it
    // gives 164.45 Pa. Pc at S = 0.5 is 50000 Pa, far above these gas pressures, so the liquid
    // pressure ends at 1 Pa.
    const Case cases[] = {
        {"at its minimum: untouched", 20.0, 1, 2339.0, 0.5, 2339.0, 0.5, -1.0},
        {"just below: raised; Pc above it gives 1 Pa", 20.0, 1, 2338.0, 0.5, 2339.0, 0.5, 1.0},
        {"below the first row: the first row, not floored", -5.0, 1, 40.0, 0.5, 50.0, 0.5, 1.0},
        {"inside the table: floored at 100 Pa", 0.1, 1, 40.0, 0.5, 100.0, 0.5, 1.0},
        {"inside the table: interpolated", 1.0, 1, 40.0, 0.5, 50.0 + 2289.0 / 20.0, 0.5, 1.0},
        {"gas compressed into a smaller share", 100.0, 1, 0.5E5, 0.5, 101325.0, s100,
         101325.0 - pc100},
        {"fully saturated stays saturated", 100.0, 1, 0.5E5, 1.0, 101325.0, 1.0,
         101325.0 - 0.1 * 1.0E5},
        {"an inactive cell is never changed", 100.0, 0, 0.5E5, 0.5, 0.5E5, 0.5, -1.0},
        {"a fixed cell is never changed", 100.0, -1, 0.5E5, 0.5, 0.5E5, 0.5, -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        st->TEMPKON.TCONST = c.T;
        code = {c.code};
        pg = {c.pg};
        sw = {c.s};
        pl = {1.0E5};
        // No result can be -1, so a copy still holding it was not written.
        plc = pgc = swc = {-1.0};
        run();
        EXPECT_NEAR(pg[0], c.pg_after, 1e-9);
        EXPECT_NEAR(sw[0], c.s_after, 1e-12);
        if (c.pl_after < 0.0) {
            EXPECT_EQ(pl[0], 1.0E5);
            EXPECT_EQ(pgc[0], -1.0);
        } else {
            EXPECT_NEAR(pl[0], c.pl_after, 1e-6);
            EXPECT_EQ(plc[0], pl[0]);
            EXPECT_EQ(pgc[0], pg[0]);
            EXPECT_EQ(swc[0], sw[0]);
        }
    }
    EXPECT_EQ(console(), "");
}

TEST_F(MinimumGasPressureTest, OwnTemperatureOfTheCell) {
    // The base grid is called directly because the fixture's own grid switches heat off; NPhase
    // must then be set by hand.
    PropertyTest::grid(1, 1, 1, 1, true);
    st->STEUERCOM.NPhase = 2;
    st->SCHALTER.TRANS = 'y';
    st->TEMPKON.TCONST = 20.0;
    conc = {0.0, 100.0};  // the temperature slice last
    pg = {0.5E5};
    tflag = {1};
    run();
    EXPECT_EQ(pg[0], 101325.0);
    // Without its flag the cell takes the job's constant temperature.
    pg = {2000.0};
    tflag = {0};
    run();
    EXPECT_EQ(pg[0], 2339.0);
}

TEST_F(MinimumGasPressureTest, WithoutVapourPressureTableTheFloorIsReportedOnce) {
    water({});
    pg = {40.0};
    run();
    EXPECT_EQ(pg[0], 100.0);
    // Lowered again so that the second run has to raise it too, yet the warning may appear only
    // once.
    pg = {40.0};
    run();
    const std::string text =
        " WARNING: no vapour pressure table (wat) in ChemischeSpezies.dat, minimum gas pressure = "
        "100 Pa !\n";
    EXPECT_EQ(console(), text);
    EXPECT_EQ(listing_text(), text);
}

}  // namespace
}  // namespace brisol::testing
