// The transport budget output over a run of ten one-day steps, called as the
// time-step driver calls it: a well injects 1 m3/d at 100 mg/kg (0.1 kg/d)
// into a cell whose concentration rises by what it receives. After ten days
// massflux.dat and name.MAS show 1.0 kg well IN, budget_0.dat 1.0 kg of
// mobile component, and the budget closes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "brisol/flowpackages/bcf2_budget.h"
#include "brisol/output/mass_budget.h"
#include "brisol/output/mass_inventory.h"
#include "brisol/output/zonebudget.h"
#include "tests/brisol/output/output_test_support.h"

namespace brisol {
namespace {

namespace fs = std::filesystem;

TEST(BudgetChainTest, WellInjectionOverTenDays) {
    auto st = std::make_unique<State>();
    const fs::path dir = testing::fresh_scratch_dir();
    auto& sc = st->STEUERCOM;
    sc.NLAY = sc.NROW = sc.NCOL = sc.NCELL = sc.NCELLCOMP = 1;
    sc.N_ncomp = sc.N_comptot = 1, sc.IHEAT = 0, sc.NPhase = 0, sc.IDUAL = 0;
    sc.MAXBUDGET = 0, sc.SECPERUNIT = 86400.0, sc.cno = sc.cnoad = 0.5;
    st->SCHALTER.TRANS = 'y';
    st->PAKETCOM.WELLON = true;
    st->ZEITCOM.CHKMAS = true;
    st->ZEITCOM.TUNIT = "DAY ", st->ZEITCOM.MUNIT = "  kg";
    st->STOFFDAT.DENS[0] = st->STOFFDAT.DENS[1] = 1000.0;
    st->STOFFDAT.VISC[0] = st->STOFFDAT.VISC[1] = 1.0E-3;
    st->STOFFDAT.MAXFRAC[1] = 1.0;
    st->KOMPLIST.LIQLIST[0] = 1;
    auto& b = st->BILANZCOM;
    auto open = [&](int unit, const char* name) {
        ASSERT_EQ(st->units.open(unit, (dir / name).string(), common::OpenStatus::replace), 0);
    };
    open(16, "run.lst");
    open(32019, "run.MAS");
    open(b.MASSFLUXUNIT, "massflux.dat");
    open(b.HEATFLUXUNIT, "heatflux.dat");
    open(b.WELLFLUXUNIT, "wellflux.dat");
    open(b.BOUNDFLUXUNIT, "boundflux.dat");
    open(8600, "budget_0.dat");

    // 100 m3 of porosity 0.25: 25000 kg of water; 0.1 kg a day raises C by 4e-6.
    std::vector<double> dx{10.0}, dy{10.0}, dz{1.0}, poro{0.25}, zero{0.0}, one{1.0}, p{2.0E5};
    std::vector<double> Cn{0.0}, Co{0.0}, R{0.25}, bulk{2000.0}, budtab(15, 0.0);
    std::vector<int> codes{1, 1}, zonecode{0}, flags{1};
    const std::vector<std::string> names{"Tracer"};
    auto arrays = [&] {
        return MassInventArrays{dx,   dy,   dz,   poro,  zero,     one,   one,    one, p,
                                p,    p,    p,    Cn,    Co,       zero,  zero,   R,   zero,
                                bulk, zero, zero, codes, zonecode, flags, budtab, {},  {}, {}};
    };
    auto zonebudget = [&](double time) {
        ZONEBUDGET(*st, time, budtab, 16, 0, 8600, zonecode, flags, names, zero, zero, zero, codes,
                   1.0);
    };
    MassTotals totals;
    MASSINVENT(*st, *st->properties, 1, arrays(), 0, 0, 0, 1.0, totals);
    zonebudget(0.0);
    for (int c = 0; c < 4; ++c) b.TRANSCUM[std::size_t(c)].fill(0.0);
    for (int k = 1; k <= 10; ++k) {
        Co = Cn;
        Cn[0] += 0.1 / 25000.0;
        for (int kind : {0, 1, 4, 5}) b.TRANSBIL[std::size_t(kind)].fill(0.0);
        transport_budget(b, 2, 5) += 0.1;  // the well's rate of the step (kg/day)
        MASSINVENT(*st, *st->properties, 0, arrays(), 0, 0, k == 1 ? 0 : k, 1.0, totals);
        MASSBUDGET(*st, 1, k, k, 16, 32019, double(k), totals, names);
        zonebudget(double(k));
    }
    st->units.flush_all();

    const auto mf = testing::file_lines(dir / "massflux.dat");
    ASSERT_EQ(mf.size(), 12u);  // headings once, ten rows
    // Rate columns: constant concentration, constant head, liquid wells, gas
    // wells, solute storage; then the same cumulative.
    const auto last = testing::line_numbers(mf.back());
    ASSERT_EQ(last.size(), 21u);
    EXPECT_NEAR(last[5], 0.1, 1e-6);    // liquid-wells IN
    EXPECT_NEAR(last[15], 1.0, 1e-5);   // LIQUID-WELLS IN, cumulative
    EXPECT_NEAR(last[20], -1.0, 1e-5);  // MASS STORAGE(SOLUTE) OUT, cumulative

    const auto mas = testing::file_lines(dir / "run.MAS");
    ASSERT_EQ(mas.size(), 10u);
    const auto sum = testing::line_numbers(mas.back());
    EXPECT_NEAR(sum[1], 1.0, 1e-5);
    EXPECT_NEAR(sum[2], -1.0, 1e-5);
    EXPECT_LT(std::abs(totals.CUMDISC), 0.01);
    EXPECT_LT(std::abs(totals.RATEDISC), 0.01);

    const auto b0 = testing::file_lines(dir / "budget_0.dat");
    ASSERT_EQ(b0.size(), 13u);  // two heading records, the initial row and ten steps
    EXPECT_EQ(testing::line_numbers(b0[2])[4], 0.0);
    EXPECT_NEAR(testing::line_numbers(b0.back())[4], 1.0, 1e-7);  // Mob.Comp. (kg)
    st->units.close_all();
}

// Two inventory zones of one cell each, filled by the flow budget and the
// mass inventory as the driver's initial budgets fill them: the whole-model
// row of budget_0.dat is the sum of the rows of budget_1.dat and budget_2.dat.
TEST(BudgetChainTest, WholeModelRowIsTheSumOfTheZoneRows) {
    auto st = std::make_unique<State>();
    const fs::path dir = testing::fresh_scratch_dir();
    auto& sc = st->STEUERCOM;
    sc.NLAY = sc.NROW = 1, sc.NCOL = sc.NCELL = sc.NCELLCOMP = 2;
    sc.N_ncomp = sc.N_comptot = 1, sc.IHEAT = 0, sc.NPhase = 0, sc.IDUAL = 0;
    sc.MAXBUDGET = 2;
    st->SCHALTER.TRANS = 'y';
    st->STOFFDAT.DENS[0] = st->STOFFDAT.DENS[1] = 1000.0;
    st->STOFFDAT.VISC[0] = st->STOFFDAT.VISC[1] = 1.0E-3;
    st->STOFFDAT.MAXFRAC[1] = 1.0;
    st->KOMPLIST.LIQLIST[0] = 1;
    for (int z = 0; z <= 2; ++z)
        ASSERT_EQ(
            st->units.open(8600 + z, (dir / ("budget_" + std::to_string(z) + ".dat")).string(),
                           common::OpenStatus::replace),
            0);
    std::vector<double> dx{10.0, 10.0}, dy{10.0, 10.0}, dz{1.0, 2.0}, poro{0.25, 0.25};
    std::vector<double> zero{0.0, 0.0}, one{1.0, 1.0}, p{2.0E5, 2.0E5}, sc1{0.0, 0.0};
    std::vector<double> sc2{25.0, 25.0}, hsat{1.0, 2.0}, C{1.0E-3, 4.0E-3}, R{0.25, 0.25};
    std::vector<double> bulk{2000.0}, budtab(3 * 15, 0.0), bsum(54, 0.0), csum(27, 0.0);
    std::vector<int> codes{1, 1, 1, 1}, zonecode{1, 2}, flags{1, 1, 3}, dens{0, 0};
    const std::vector<std::string> names{"Tracer"};
    BCF2BudgetArrays fa{codes, {},   p,    p,    one,  one,      one,   CellWidths{dy, dx}, dz,
                        sc1,   sc2,  hsat, dens, C,    C,        zero,  zero,   codes, zero,
                        zero,  zero, zero, zero, zero, zonecode, flags, budtab, bsum,  csum};
    std::array<std::string, 20> bilnam{};
    std::array<std::array<double, 4>, 20> bilval{};
    int nbil = 1;
    BCF2BUDGET(*st, *st->properties, 1, 'l', {bilnam, bilval, nbil}, fa, 1.0, 1, 1);
    MassTotals totals;
    MASSINVENT(*st, *st->properties, 1,
               MassInventArrays{dx,   dy,   dz,   poro,  zero,     one,   one,    one, p,
                                p,    p,    p,    C,     C,        zero,  zero,   R,   zero,
                                bulk, zero, zero, codes, zonecode, flags, budtab, {},  {}, {}},
               0, 0, 0, 1.0, totals);
    ZONEBUDGET(*st, 0.0, budtab, 16, 0, 8600, zonecode, flags, names, zero, zero, zero, codes, 1.0);
    st->units.flush_all();
    auto row = [&](int z) {
        const auto l = testing::file_lines(dir / ("budget_" + std::to_string(z) + ".dat"));
        EXPECT_EQ(l.size(), 3u);
        return testing::line_numbers(l.back());
    };
    const auto whole = row(0), z1 = row(1), z2 = row(2);
    // Mobile liquid 1000 x 25 x 1 and 1000 x 25 x 2 kg; mobile component
    // 0.25 x 100 x 1000 x 1e-3 and 0.25 x 200 x 1000 x 4e-3 kg.
    EXPECT_NEAR(z1[1], 25000.0, 1e-6);
    EXPECT_NEAR(z2[1], 50000.0, 1e-6);
    EXPECT_NEAR(z1[4], 25.0, 1e-9);
    EXPECT_NEAR(z2[4], 200.0, 1e-9);
    for (std::size_t v = 1; v <= 10; ++v)
        EXPECT_NEAR(whole[v], z1[v] + z2[v], 1e-9 * (1.0 + whole[v])) << v;
    st->units.close_all();
}

}  // namespace
}  // namespace brisol
