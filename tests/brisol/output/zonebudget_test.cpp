// Budget-zone series: headings by zone kind, rows of inventory and
// boundary-budget zones, the whole model, the boundary heat flow, clearing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/brisol/output/output_test_support.h"
#include "brisol/output/zonebudget.h"

namespace brisol {
namespace {

namespace fs = std::filesystem;

class ZonebudgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        st = std::make_unique<State>();
        dir = testing::fresh_scratch_dir();
        auto& sc = st->STEUERCOM;
        sc.NLAY = 1, sc.NROW = 1, sc.NCOL = 3, sc.NCELL = 3;
        sc.N_ncomp = 1, sc.N_comptot = 2, sc.NPhase = 0, sc.SECPERUNIT = 10.0;
        st->SCHALTER.TRANS = 'y';
        names = {"Tracer", "Temperature"};
        zone = {1, 1, 0};
        T1 = {10.0, 20.0, 40.0}, T2 = {10.0, 20.0, 60.0};
        KT = {0.0, 0.0, 0.0, 2.0, 3.0, 4.0, 0.0, 0.0, 0.0};  // row, column, layer blocks
        TC = {1, 1, 1};
    }
    void TearDown() override { st->units.close_all(); }

    void zones(int nz, std::vector<int> f) {
        st->STEUERCOM.MAXBUDGET = nz;
        flags = std::move(f);
        flags.push_back(nz + 1);
        budtab.assign(std::size_t(nz + 1) * len(), 0.0);
        for (int n = 0; n <= nz; ++n)
            st->units.open(8600 + n, (dir / ("budget_" + std::to_string(n) + ".dat")).string(),
                           common::OpenStatus::replace);
    }
    std::size_t len() const { return std::size_t(12 + 3 * st->STEUERCOM.N_comptot); }
    double& rec(int z, int v) { return budtab[std::size_t(z - 1) * len() + std::size_t(v - 1)]; }
    void call(double time) {
        ZONEBUDGET(*st, time, budtab, 0, 0, 8600, zone, flags, names, T1, T2, KT, TC, 0.75);
    }
    std::vector<std::string> lines(int n) {
        st->units.flush_all();
        return testing::file_lines(dir / ("budget_" + std::to_string(n) + ".dat"));
    }
    static std::vector<double> numbers(const std::string& l) { return testing::line_numbers(l); }

    std::unique_ptr<State> st;
    fs::path dir;
    std::vector<std::string> names;
    std::vector<int> zone, flags, TC;
    std::vector<double> T1, T2, KT, budtab;
};

// Two cells of zone 1: mean temperatures 10, 20, 50 and column-face
// coefficients 2, 3: (20-10)*2 + (10-20)*2 + (50-20)*3 = 90; /10 s /1000 = 0.009 kW.
TEST_F(ZonebudgetTest, BoundaryHeatOfTwoCellsByHand) {
    EXPECT_DOUBLE_EQ(zone_boundary_heat(*st, zone, T1, T2, KT, TC), 0.009);
    TC[2] = 0;  // a neighbour with temperature code 0 adds nothing
    EXPECT_DOUBLE_EQ(zone_boundary_heat(*st, zone, T1, T2, KT, TC), 0.0);
}

// NZ = 0: only budget_0.dat; its rows carry Q; values below 1e-20 are 0;
// headings once per run; the record is cleared after writing.
TEST_F(ZonebudgetTest, WholeModelOnlyCarriesQ) {
    zones(0, {});
    for (int v = 1; v <= 10; ++v) rec(1, v) = v;
    rec(1, 4) = 9.0e-21;
    call(0.5);
    EXPECT_EQ(budtab, std::vector<double>(len(), 0.0));
    rec(1, 1) = 7.0;
    call(1.5);
    const auto f = lines(0);
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(f[0], " ** BUDGET 0: TOTAL MASS OF FLUIDS, COMPONENTS AND HEAT (kg or MJ), Budget_0 = "
                    "Total Model ****");
    EXPECT_EQ(f[1], "       Time       MobileLiquid    Immob.Liquid        Gas          Mob.Comp."
                    "        Immob.Comp.     Adsorbed      MobileGas       DissolvedGas    "
                    "LiquifiedGas        Heat   Q-Boundary-source/sink,kW");
    EXPECT_EQ(f[2].substr(0, 32), " 5.00000000E-01  1.00000000E+00 ");
    const std::vector<double> want{0.5, 1, 2, 3, 0, 5, 6, 7, 8, 9, 10, 0.009};
    EXPECT_EQ(numbers(f[2]), want);
    EXPECT_EQ(numbers(f[3])[1], 7.0);
    EXPECT_EQ(st->BILANZCOM.ZONEBUDSTATE, 1);
}

// Two inventory zones and the whole model after them; a zone flagged 0 gets
// rows without headings; transport off writes the fluid masses only.
TEST_F(ZonebudgetTest, ZoneRecordsAndWholeModel) {
    st->SCHALTER.TRANS = 'n';
    st->STEUERCOM.NPhase = 2;
    zones(2, {1, 0});
    for (int v = 1; v <= 3; ++v) rec(1, v) = v, rec(2, v) = 10 * v, rec(3, v) = 11 * v;
    call(2.0);
    const auto z1 = lines(1), z2 = lines(2), all = lines(0);
    ASSERT_EQ(z1.size(), 3u);
    EXPECT_EQ(z1[1], "       Time       MobileLiquid    Immob.Liquid        Gas         Sw-mean");
    EXPECT_EQ(numbers(z1[2]), (std::vector<double>{2, 1, 2, 3}));
    ASSERT_EQ(z2.size(), 1u);
    EXPECT_EQ(numbers(z2[0]), (std::vector<double>{2, 10, 20, 30}));
    ASSERT_EQ(all.size(), 3u);
    EXPECT_TRUE(all[0].starts_with(" ** BUDGET 0:"));
    EXPECT_EQ(numbers(all[2]), (std::vector<double>{2, 11, 22, 33, 0.75}));
}

// A boundary-budget zone: rates restart each step, cumulative values 7 to 12
// carry on; the column line names three directions per quantity.
TEST_F(ZonebudgetTest, BoundaryBudgetZoneOverTwoSteps) {
    zones(1, {-1});
    for (int v = 1; v <= 6; ++v) rec(1, v) = v, rec(1, v + 6) = 10 * v;
    for (int v = 13; v <= 18; ++v) rec(1, v) = 0.5;
    call(1.0);
    for (int v = 1; v <= 12; ++v) EXPECT_EQ(rec(1, v), v <= 6 ? 0.0 : 10.0 * (v - 6)) << v;
    EXPECT_EQ(rec(1, 13), 0.0);
    for (int v = 1; v <= 6; ++v) rec(1, v) = 2 * v, rec(1, v + 6) += 20 * v;
    call(2.0);
    const auto f = lines(1);
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(f[0], " ** BOUNDARY-BUDGET  -1: MASS RATE (kg/time) AND MASS (kg) OF FLUIDS ACROSS "
                    "CELL BOUNDARIES (i+1/2, j+1/2, k+1/2), MEAN CONCENTRATIONS/TEMPERATURE "
                    "(Cy,Cx,Cz) ****");
    EXPECT_EQ(f[1].size(), 300u);
    EXPECT_EQ(f[1].substr(160, 127),
              "    cum.Qy-gas      cum.Qx-gas   cum.Qz-gas, C/T:y_Tracer     x_Tracer     z_Tracer"
              "     y_Temperatur x_Temperatur z_Temperatur ");
    auto v = numbers(f[2]);
    ASSERT_EQ(v.size(), 19u);
    EXPECT_EQ(v[1], 1.0);
    EXPECT_EQ(v[12], 60.0);
    EXPECT_EQ(v[18], 0.5);
    v = numbers(f[3]);
    EXPECT_EQ(v[1], 2.0);
    EXPECT_EQ(v[7], 30.0);
    EXPECT_EQ(v[18], 0.0);
}

}  // namespace
}  // namespace brisol
