// Observation-point series: heads of a hydrostatic column, face fluxes, dry
// and two-phase cells, well rules, column lines, value rules, file handling.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "brisol/model/property_records.h"
#include "tests/brisol/output/output_test_support.h"
#include "brisol/output/obsout.h"
#include "brisol/properties/liquid_properties.h"

namespace brisol {
namespace {

namespace fs = std::filesystem;

class ObsoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        st = std::make_unique<State>();
        pt = std::make_unique<PropertyTables>();
        dir = testing::fresh_scratch_dir();
        testing::set_output_dir(*st, dir);
        st->STOFFDAT.DENS[0] = 1000.0;
        st->SCHALTER.TRANS = 'n';
        grid(1, 1, 1, 0, 1);
    }
    void TearDown() override { st->units.close_all(); }

    void grid(int nlay, int nrow, int ncol, int ncomp, int ntot) {
        auto& sc = st->STEUERCOM;
        sc.NLAY = nlay, sc.NROW = nrow, sc.NCOL = ncol, sc.NCELL = nlay * nrow * ncol;
        sc.N_ncomp = ncomp, sc.N_comptot = ntot, sc.IDUAL = 0, sc.NPhase = 0;
        const auto n = std::size_t(sc.NCELL);
        for (auto* v : {&PL, &Z, &SW, &PG, &DZ, &QLX, &QLY, &QLZ, &QGX, &QGY, &QGZ})
            v->assign(n, 0.0);
        for (auto* v : {&AX, &AY, &AZ}) v->assign(n, 1.0);
        DZ.assign(n, 1.0);
        C.assign(n * std::size_t(std::max(ntot, 1)), 0.0);
        CI.assign(n * std::size_t(std::max(ncomp, 1)), 0.0);
        IB.assign(n, 1), IROCK.assign(n, 1), flag.assign(n, 0);
        work.assign(400, 0.0), row.assign(n + 1, 0.0);
        names.clear();
        for (int c = 1; c <= ntot; ++c) names.push_back("comp" + std::to_string(c));
    }
    int cell(int k, int i, int j) const {
        return ((k - 1) * st->STEUERCOM.NROW + (i - 1)) * st->STEUERCOM.NCOL + j;
    }
    void points(const std::vector<std::array<int, 3>>& pts) {
        auto& o = st->OBSTABLE;
        st->STEUERCOM.NOBS = int(pts.size());
        for (std::size_t p = 0; p < pts.size(); ++p) {
            o.OBSCELL.insert(o.OBSCELL.end(), pts[p].begin(), pts[p].end());
            char buf[32];
            std::snprintf(buf, sizeof buf, "%3d_%3d_%3d.obs     ", pts[p][0], pts[p][1],
                          pts[p][2]);
            o.OBSNAME.push_back(buf);
            int file = int(p) + 1;
            for (std::size_t q = 0; q < p; ++q)
                if (o.OBSNAME[q] == o.OBSNAME[p]) { file = int(q) + 1; break; }
            o.OBSFILE.push_back(file);
        }
        st->units.open(st->EINHEITCOM.OBSDATUNIT, (dir / "observation.dat").string(),
                       common::OpenStatus::replace);
    }
    void call(double time = 1.0) {
        OBSOUT(*st, *pt, time, PL, C, QLX, QLY, QLZ, Z, FaceAreas{AX, AY, AZ, {}, true}, work, SW,
               QGX, QGY, QGZ, PG, IB, IROCK, CI, PHRVAL, PHRCELLS, DRN, RIV, GHB, WELL, names,
               phrnames, C, flag, -1.0, DZ, row);
    }
    std::vector<std::string> lines(const std::string& name) {
        st->units.close_all();
        auto out = testing::file_lines(dir / name);
        // observation.dat stays open for the run; the observation files are reopened by OBSOUT.
        st->units.open(st->EINHEITCOM.OBSDATUNIT, (dir / "observation.dat").string(),
                       common::OpenStatus::unknown, common::Form::formatted,
                       common::Position::append);
        return out;
    }
    static std::vector<double> numbers(const std::string& l) { return testing::line_numbers(l); }

    std::unique_ptr<State> st;
    std::unique_ptr<PropertyTables> pt;
    fs::path dir;
    std::vector<double> PL, Z, SW, PG, DZ, QLX, QLY, QLZ, QGX, QGY, QGZ, AX, AY, AZ, C, CI, work,
        row, PHRVAL, DRN, RIV, GHB, WELL;
    std::vector<int> IB, IROCK, flag, PHRCELLS;
    std::vector<std::string> names, phrnames;
};

// A hydrostatic column gives one head in every layer: z = -10 m, p = 2e5 Pa,
// rho = 1000 kg/m3, g = 9.81 in single precision: h = -10 + 1e5/1000/g.
TEST_F(ObsoutTest, HydrostaticColumnGivesOneHeadInEveryLayer) {
    grid(3, 1, 1, 0, 1);
    const double g = double(9.81f);
    for (int k = 1; k <= 3; ++k) {
        Z[k - 1] = -10.0 - 5.0 * (k - 1);
        PL[k - 1] = 2.0e5 + 1000.0 * g * 5.0 * (k - 1);
    }
    points({{1, 1, 1}, {2, 1, 1}, {3, 1, 1}});
    call(2.5);
    for (int p = 1; p <= 3; ++p) EXPECT_NEAR(row[p], 0.19367948, 1e-8) << p;
    const auto dat = lines("observation.dat");
    ASSERT_EQ(dat.size(), 1u);
    EXPECT_EQ(dat[0], " 2.50000E+00    1.9368E-01  1.9368E-01  1.9368E-01");
    const auto f = lines("  1_  1_  1.obs");
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0], "Observation point   1, coordinates  layer:   1;  i:   1;  j:   1, qx-/+ == "
                    "q(i-1/2)/q(i+1/2),2Ph:q(i+1/2),[kg/(m2*time)], q==[kg/time], Q == "
                    "sinks/sources)");
    const auto v = numbers(f[2]);
    ASSERT_EQ(v.size(), 13u);
    EXPECT_DOUBLE_EQ(v[1], 1.937e-01);
    EXPECT_DOUBLE_EQ(v[2], 1.937e-01);  // -10 + 1e5/9810 = 0.19368
    EXPECT_EQ(st->STEUERCOM.OBSOUTZERO, 1);
}

// Six face fluxes and q from given face flows; border faces give 0.
TEST_F(ObsoutTest, FaceFluxesAndNetInflow) {
    grid(3, 3, 3, 0, 1);
    const int m = cell(2, 2, 2);
    QLX[cell(2, 1, 2) - 1] = 4.0, QLX[m - 1] = 3.0;
    QLY[cell(2, 2, 1) - 1] = 2.0, QLY[m - 1] = 1.0;
    QLZ[cell(1, 2, 2) - 1] = 8.0, QLZ[m - 1] = 6.0;
    AX.assign(AX.size(), 2.0);
    AZ[m - 1] = 0.0;  // closed face: flux 0, q unchanged
    QLX[0] = 5.0, QLY[0] = 5.0, QLZ[0] = 5.0;
    for (auto& p : PL) p = 2.0e5;
    points({{2, 2, 2}, {1, 1, 1}});
    call();
    auto v = numbers(lines("  2_  2_  2.obs")[2]);
    // qx- = -4/2, qx+ = -3/2, qy- = 2, qy+ = 1, qz- = -8, qz+ = 0, q = 4-3+2-1+8
    const std::vector<double> want{-2.0, -1.5, 2.0, 1.0, -8.0, 0.0, 10.0};
    for (std::size_t n = 0; n < want.size(); ++n) EXPECT_DOUBLE_EQ(v[3 + n], want[n]) << n;
    v = numbers(lines("  1_  1_  1.obs")[2]);
    // Corner cell: only its own faces count: qx+ = -5/2, qy+ = 5, qz+ = -5, q = -15.
    const std::vector<double> corner{0.0, -2.5, 0.0, 5.0, 0.0, -5.0, -15.0};
    for (std::size_t n = 0; n < corner.size(); ++n) EXPECT_DOUBLE_EQ(v[3 + n], corner[n]) << n;
}

// A dry cell takes the heads of the first wet cell below; without one -1000000.
TEST_F(ObsoutTest, DryCellTakesHeadsOfFirstWetCellBelow) {
    grid(3, 1, 1, 0, 1);
    Z = {-1.0, -2.0, -3.0};
    PL = {0.5e5, 1.2e5, 2.0e5};  // layer 1 dry, layer 2 wet
    points({{1, 1, 1}});
    call();
    EXPECT_NEAR(row[1], -2.0 + 0.2e5 / 1000.0 / double(9.81f), 1e-12);
    PL = {0.5e5, 0.5e5, 2.0e5};
    IB[2] = 0;  // the wet cell lies below an inactive one: not reached
    call();
    EXPECT_EQ(row[1], -1000000.0);
    const auto f = lines("  1_  1_  1.obs");
    EXPECT_DOUBLE_EQ(numbers(f[3])[2], -1.0e6);
}

// Two-phase h-o: a cell below its residual saturation takes the first wet
// enough active cell counted from layer 1; without any -1e30.
TEST_F(ObsoutTest, TwoPhaseHeadScansColumnFromTop) {
    grid(3, 1, 1, 0, 1);
    st->STEUERCOM.NPhase = 2;
    pt->SATTAB.SWRES[0] = 0.2;
    Z = {-1.0, -2.0, -3.0};
    PL = {1.1e5, 1.2e5, 1.3e5};
    SW = {0.5, 0.5, 0.1};
    points({{3, 1, 1}});
    const double rho = rhol(*st, *pt, PL, 1, C);
    call();
    EXPECT_NEAR(row[1], -1.0 + 0.1e5 / double(9.81f) / rho, 1e-9);
    SW = {0.1, 0.1, 1e-9};
    call();
    EXPECT_EQ(row[1], -1.0e30);
    const auto v = numbers(lines("  3_  1_  1.obs")[3]);
    EXPECT_EQ(v[4], 0.0);  // Sw of magnitude at most 1e-8 shows 0
}

// Wells: the first entry on the cell with a positive column; a negative layer
// selects the "pB,barabs" column line; drains add their value 6.
TEST_F(ObsoutTest, WellRulesAndBoreholeColumnLine) {
    grid(1, 1, 2, 0, 1);
    const int stride = 23 + 1;
    WELL.assign(3 * stride, 0.0);
    auto set = [&](int e, double k, double i, double j, double q, double qg, double pb) {
        WELL[e * stride + 0] = k, WELL[e * stride + 1] = i, WELL[e * stride + 2] = j;
        WELL[e * stride + 4] = q, WELL[e * stride + 6] = qg, WELL[e * stride + 10] = pb;
    };
    set(0, 1, 1, -2, 9.0, 9.0, 9.0);     // negative column: ignored
    set(1, -1, 1, 2, 3.0, 4.0, -2e21);   // selected; pB below -1e20 -> -1e30
    set(2, 1, 1, 2, 7.0, 7.0, 7.0);      // later entry: not used
    st->PAKETCOM.WELLON = true, st->STEUERCOM.NWELLS = 3;
    DRN.assign(8, 0.0);
    DRN[0] = 1, DRN[1] = 1, DRN[2] = 2, DRN[5] = 0.5;
    st->PAKETCOM.DRAINON = true, st->STEUERCOM.NDRAIN = 1;
    points({{1, 1, 2}, {1, 1, 1}});
    call();
    auto f = lines("  1_  1_  2.obs");
    EXPECT_TRUE(f[1].ends_with("Q_l,m3N/t  Q_g,m3N/t    pB,barabs")) << f[1];
    auto v = numbers(f[2]);
    EXPECT_DOUBLE_EQ(v[10], 3.5);
    EXPECT_DOUBLE_EQ(v[11], 4.0);
    EXPECT_DOUBLE_EQ(v[12], -1.0e30);
    f = lines("  1_  1_  1.obs");
    EXPECT_TRUE(f[1].ends_with("Q_l,m3N/t  Q_g,m3N/t     hB,m")) << f[1];
}

// The twelve column lines: phase model, borehole flag, transport switch.
TEST_F(ObsoutTest, TwelveColumnLines) {
    struct Case { int nphase; bool borehole; char trans; const char* start; const char* end; };
    const Case cases[] = {
        {0, false, 'n', "       time       h,m       h-fresh,m    qx- ", "Q_g,m3N/t     hB,m"},
        {0, false, 'y', "       time       h,m", "Q_g,m3N/t     hB,m, MOBIL-C:_comp1      "},
        {0, true, 'n', "       time       h,m", "Q_g,m3N/t    pB,barabs"},
        {0, true, 'y', "       time       h,m", "Q_g,m3N/t  pB,barabs, MOBIL-C:_comp1      "},
        {1, false, 'n', "       time       p,bara    p-gas,bara    qx-", "Q_g,m3N/t     pB,bara"},
        {1, false, 'y', "       time       p,bara", "Q_g,m3N/t     pB,bara MOBIL-C:_comp1      "},
        {1, true, 'n', "       time       p,bara", "Q_g,m3N/t    pB,barabs"},
        {1, true, 'y', "       time       p,bara", "Q_g,m3N/t  pB,barabs, MOBIL-C:_comp1      "},
        {2, false, 'n', "       time       h-o,m     Pl,bar_abs   Pg,bar_abs    Sw ",
         "Q_g,m3N/t    pB,barabs"},
        {2, false, 'y', "   time       h-o,m     Pl,bar_abs", "pB,barabs, MOBIL-C:_comp1      "},
        {3, true, 'n', "       time       h-o,m     Pl,barabs   Pg,barabs    Sw ",
         "Q_g,m3N/t  pB,barabs"},
        {3, true, 'y', "       time       h-o,m     Pl,barabs", "pB,barabs, MOBIL-C:_comp1      "},
    };
    for (const auto& c : cases) {
        SetUp();
        grid(1, 1, 1, 1, 1);
        st->STEUERCOM.NPhase = c.nphase;
        st->SCHALTER.TRANS = c.trans;
        st->KOMPLIST.LIQLIST[0] = 1;
        SW[0] = 1.0, PL[0] = 2e5, PG[0] = 2e5, C[0] = 5e-6;
        WELL.assign(24, 0.0);
        WELL[0] = c.borehole ? -1 : 1, WELL[1] = 1, WELL[2] = 1;
        st->PAKETCOM.WELLON = true, st->STEUERCOM.NWELLS = 1;
        points({{1, 1, 1}});
        call();
        const auto f = lines("  1_  1_  1.obs");
        ASSERT_EQ(f.size(), 3u);
        EXPECT_TRUE(f[1].starts_with(c.start)) << c.nphase << c.borehole << c.trans << f[1];
        EXPECT_TRUE(f[1].ends_with(c.end)) << c.nphase << c.borehole << c.trans << f[1];
        if (c.trans == 'y') {
            EXPECT_DOUBLE_EQ(numbers(f[2]).back(), 5.0);
        }
        st->units.close_all();
    }
}

// Value rules: inactive value, 1e-10, saturation tests, Fs for solids, the
// temperature; labels follow the gathered values (immobile labels L1 and L2).
TEST_F(ObsoutTest, ConcentrationValueRulesAndLabels) {
    grid(1, 1, 1, 4, 5);
    auto& kl = st->KOMPLIST;
    kl.LIQLIST[0] = 1, kl.GASLIST[1] = 2, kl.SOLIDLIST[2] = 3;  // component 4 in no list
    st->SCHALTER.TRANS = 'y';
    st->STEUERCOM.NPhase = 2, st->STEUERCOM.IDUAL = 1;
    st->STEUERCOM.CLIMIT2 = 1e-3;
    SW[0] = 0.999999, PL[0] = 2e5, PG[0] = 2e5;
    C = {2e-6, 3e-6, 4e-3, 7e-6, 12.5};
    CI = {5e-17, 0.0, 0.0, 0.0};  // 5e-11 after scaling: shown as 0
    points({{1, 1, 1}});
    call();
    auto f = lines("  1_  1_  1.obs");
    auto v = numbers(f[2]);
    // liquid 2, gas 0 (Sw above 0.99999), solid 4e-3/1e-3, temperature, immobile 0
    const std::vector<double> want{2.0, 0.0, 4.0, 12.5, 0.0};
    ASSERT_EQ(v.size(), 14u + want.size());
    for (std::size_t n = 0; n < want.size(); ++n) EXPECT_DOUBLE_EQ(v[14 + n], want[n]) << n;
    EXPECT_TRUE(f[1].ends_with(" MOBIL-C:_comp1       comp2       comp3       comp5 ,IMMO "
                               "C: comp1   "))
        << f[1];
    // Concentrations at or below the inactive value (a mass fraction, the
    // value as typed times the input factor 1e-6) show 0; the temperature is
    // held against the value as typed: -1 °C is written, -2e6 °C shows 0.
    C = {-1.0, -1.0, -1.0, -1.0, -1.0};
    SW[0] = 0.5;
    st->STEUERCOM.NPhase = 0;
    call();
    v = numbers(lines("  1_  1_  1.obs")[3]);
    ASSERT_EQ(v.size(), 13u + want.size());
    for (std::size_t n = 13; n < v.size(); ++n) EXPECT_EQ(v[n], n == 16 ? -1.0 : 0.0) << n;
    C[4] = -2.0e6;
    call();
    v = numbers(lines("  1_  1_  1.obs")[4]);
    ASSERT_EQ(v.size(), 13u + want.size());
    EXPECT_EQ(v[16], 0.0);
}

// Gas-only runs: both pressure columns hold p_g, observation.dat gets no row.
TEST_F(ObsoutTest, GasOnlyRunWritesNoObservationRow) {
    st->STEUERCOM.NPhase = 1;
    PG[0] = 3.0e5;
    points({{1, 1, 1}});
    call();
    const auto v = numbers(lines("  1_  1_  1.obs")[2]);
    EXPECT_DOUBLE_EQ(v[1], 3.0);
    EXPECT_DOUBLE_EQ(v[2], 3.0);
    EXPECT_TRUE(lines("observation.dat").empty());
}

// File name layout; a closed unit is reopened at the end of its file, the
// headings are written once; a duplicate point appends to the first's file.
TEST_F(ObsoutTest, ReopenedUnitAndDuplicatePointLoseNoRow) {
    grid(12, 5, 12, 0, 1);
    for (auto& p : PL) p = 2e5;
    points({{1, 5, 12}, {1, 5, 12}});
    EXPECT_EQ(st->OBSTABLE.OBSNAME[0], "  1_  5_ 12.obs     ");
    call(1.0);
    st->units.close(st->EINHEITCOM.OBSUNIT0 + 1);  // found closed on the next call
    call(2.0);
    const auto f = lines("  1_  5_ 12.obs");
    ASSERT_EQ(f.size(), 8u);
    EXPECT_TRUE(f[0].starts_with("Observation point   1"));
    EXPECT_TRUE(f[2].starts_with(" 1.00000E+00"));
    EXPECT_TRUE(f[3].starts_with("Observation point   2"));
    EXPECT_TRUE(f[5].starts_with(" 1.00000E+00"));
    EXPECT_TRUE(f[6].starts_with(" 2.00000E+00"));
    EXPECT_TRUE(f[7].starts_with(" 2.00000E+00"));
}

// No observation points: nothing written, the headings flag is still set.
TEST_F(ObsoutTest, NoPointsStillSetsHeadingsFlag) {
    call();
    EXPECT_EQ(st->STEUERCOM.OBSOUTZERO, 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 0);
}

}  // namespace
}  // namespace brisol
