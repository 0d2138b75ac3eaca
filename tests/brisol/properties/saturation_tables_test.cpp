// Relative permeability and capillary pressure lookups on fixture tables,
// and the start-up check and repair of the domains.
#include "brisol/properties/saturation_tables.h"

#include <gtest/gtest.h>

#include <cmath>

#include "property_fixture.h"

namespace brisol::testing {
namespace {

// The capillary pressure pc is tabulated in units of 1e5 Pa, so 0.15 comes back from pcapsw as
// 0.15E5. A value of -1.0 stands for a missing entry, which RPDOMCHECK fills.
struct Row {
    double sw, krg, krl, pc;
};

// SetUp stores two domains: domain 1 in rows 1 to 4 and domain 2 in rows 5 and 6, so a domain
// added by a test starts at row 7. Tests that name rows or indices depend on this layout.
class PropsSaturationTest : public PropertyTest {
protected:
    void SetUp() override {
        PropertyTest::SetUp();
        st->STEUERCOM.NPhase = 2;
        add_domain({{0.2, 1.0, 0.0, 0.5}, {0.4, 0.5, 0.01, 0.2}, {0.5, 0.3, 0.1, 0.1}, {0.9, 0.0, 1.0, 0.001}},
                   0.2, 0.9);
        // With zero capillary pressure in both rows, this domain lets a test use a relative
        // permeability curve that has no capillary part.
        add_domain({{0.4, 0.3, 0.0, 0.0}, {0.5, 0.2, 0.1, 0.0}}, 0.4, 0.5);
    }
    // Appends a domain's rows to SATTAB.
    void add_domain(std::initializer_list<Row> rows, double swres, double swgas) {
        SATTAB& t = pt->SATTAB;
        const int d = ++t.NDATASET;
        // Domain and row numbers count from 1 and the arrays from 0, so index d - 2 is the
        // previous domain. For d = 3 its last row is 6 and the new rows start at 7.
        const int first = d == 1 ? 1 : t.TABLAST[std::size_t(d - 2)] + 1;
        int r = first;
        for (const Row& row : rows) {
            t.TABSW[std::size_t(r - 1)] = row.sw;
            t.TABKRG[std::size_t(r - 1)] = row.krg;
            t.TABKRL[std::size_t(r - 1)] = row.krl;
            t.TABPC[std::size_t(r - 1)] = row.pc;
            ++r;
        }
        t.TABFIRST[std::size_t(d - 1)] = first;
        t.TABLAST[std::size_t(d - 1)] = r - 1;
        t.SWRES[std::size_t(d - 1)] = swres;
        // Equal values make the shift of the gas curve zero until a test sets them apart.
        t.SWGAS[std::size_t(d - 1)] = t.SWGAS0[std::size_t(d - 1)] = swgas;
        t.PCSCALE[std::size_t(d - 1)] = 1.0;
    }
    // The row counts through the whole table, not within a domain.
    double pc(int row) const { return pt->SATTAB.TABPC[std::size_t(row - 1)]; }
};

TEST_F(PropsSaturationTest, RelativePermeabilities) {
    // S = 0.45 lies halfway between two rows, so the logarithmic rule gives the geometric mean of
    // the two entries and the linear rule their average.
    struct Case {
        int d;
        double S, krl, krg;
        const char* what;
    } cases[] = {
        {1, 0.1, 0.0, 1.0, "below the first row: the first row"},
        {1, 0.95, 1.0, 0.0, "above the last row: the last row"},
        {1, 0.45, std::sqrt(0.01 * 0.1), std::sqrt(0.5 * 0.3), "both positive: logarithmic"},
        {1, 0.3, 0.005, std::sqrt(1.0 * 0.5), "a zero value: linear"},
        {2, 0.45, 0.05, std::sqrt(0.3 * 0.2), "0 and 0.1 at 0.4 and 0.5"},
        {-2, 0.45, 0.05, std::sqrt(0.3 * 0.2), "the sign of the domain is not used"},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(krl(*st, *pt, c.d, c.S), c.krl, 1e-12) << c.what;
        EXPECT_NEAR(krg(*st, *pt, c.d, c.S), c.krg, 1e-12) << c.what;
    }
    // Separates the two rules: sqrt(0.01 x 0.1) is 0.0316, while a linear average would be 0.055.
    EXPECT_NEAR(krl(*st, *pt, 1, 0.45), 0.0316, 1e-4);
    st->STEUERCOM.NPhase = 0;
    EXPECT_EQ(krl(*st, *pt, 1, 0.3), 1.0);
    st->STEUERCOM.NPhase = 1;
    EXPECT_EQ(krg(*st, *pt, 1, 0.3), 1.0);
}

TEST_F(PropsSaturationTest, GasCurveShiftedByTheScalingQuantity) {
    st->STEUERCOM.NTENSID = 1;
    st->STOFFDAT.MAXFRAC[1] = 0.5;
    pt->SATTAB.SWGAS0[0] = 0.8;
    pt->SATTAB.PCSCALE[100] = 0.25;  // the cell's value of the scaling quantity
    // S' = 0.5 - (0.9 - 0.8) / 0.5 x 0.25 = 0.45
    EXPECT_NEAR(krg(*st, *pt, 1, 0.5), std::sqrt(0.5 * 0.3), 1e-12);
    // Without a reference concentration there is no shift.
    st->STOFFDAT.MAXFRAC[1] = 0.0;
    // The unshifted saturation hits the row at 0.5 exactly, which holds 0.3.
    EXPECT_NEAR(krg(*st, *pt, 1, 0.5), 0.3, 1e-12);
}

TEST_F(PropsSaturationTest, CapillaryPressureAndItsLimit) {
    EXPECT_NEAR(pcapsw(*st, *pt, 0, 1.0E5, 1, 0.45), 0.15E5, 1e-9);
    // Above the last row its 0.001 holds, which is 100 Pa. With 0 as the third argument the
    // pressure of 50 Pa does not limit it.
    EXPECT_NEAR(pcapsw(*st, *pt, 0, 50.0, 1, 0.95), 100.0, 1e-9);
    // With 1 as the third argument the result is held at the pressure less 1 Pa, here 50 - 1 = 49.
    EXPECT_NEAR(pcapsw(*st, *pt, 1, 50.0, 1, 0.95), 49.0, 1e-9);
    EXPECT_EQ(pcapsw(*st, *pt, 0, 50.0, 0, 0.95), 0.0);   // switched off
    EXPECT_EQ(pcapsw(*st, *pt, 1, 0.5, 0, 0.95), -0.5);  // the limit applies to 0 as well
    EXPECT_NEAR(pcapsw(*st, *pt, 0, 50.0, -1, 0.95), 100.0, 1e-9);  // the sign is not used
    st->STEUERCOM.NTENSID = 1;
    pt->SATTAB.PCSCALE[0] = 2.0;
    EXPECT_NEAR(pcapsw(*st, *pt, 0, 1.0E5, 1, 0.45), 0.30E5, 1e-9);
    st->STEUERCOM.NPhase = 1;
    EXPECT_EQ(pcapsw(*st, *pt, 0, 1.0E5, 1, 0.45), 0.0);
}

TEST_F(PropsSaturationTest, CapillaryDerivative) {
    // Inside a row interval: the slope of the interval, forward step.
    EXPECT_NEAR(dpcapds(*st, *pt, 1, 0.45), -1.0E5, 1e-4);
    // At the upper limit the step goes downwards into the last interval.
    EXPECT_NEAR(dpcapds(*st, *pt, 1, 0.9), (0.001 - 0.1) / 0.4 * 1.0E5, 1e-3);
    // Outside the table the end rows hold, so the curve is flat there and the slope is zero.
    EXPECT_EQ(dpcapds(*st, *pt, 1, 0.95), 0.0);
    EXPECT_EQ(dpcapds(*st, *pt, 1, 0.1), 0.0);
    EXPECT_EQ(dpcapds(*st, *pt, 0, 0.45), 0.0);
}

// The domain and activity arrays have eight entries for four cells: two blocks of four, the second
// of which receives the codes settled for the first.
class PropsDomainCheckTest : public PropsSaturationTest {
protected:
    void SetUp() override {
        // The base set-up has to come first, because it creates the state, the tables and the
        // scratch directory used below.
        PropsSaturationTest::SetUp();
        grid(1, 4, 1, 1, false);
        open_listing();
        st->STEUERCOM.PCAPMIN = 1.0E-7;
        ibound.assign(8, 1);
        rpdom.assign(8, 1);
    }
    void check() { RPDOMCHECK(*st, *pt, rpdom, {}, ibound); }
    std::vector<int> ibound;
    std::vector<int> rpdom;
};

TEST_F(PropsDomainCheckTest, DomainCodesAreClampedAndReported) {
    // Code 0 becomes 1 and code 3 becomes 2, the highest domain. The message counts one cell, so
    // the zero is replaced without being reported.
    rpdom = {0, 3, 1, 2, 0, 0, 0, 0};
    check();
    EXPECT_EQ(std::vector<int>(rpdom.begin(), rpdom.begin() + 4), (std::vector<int>{1, 2, 1, 2}));
    EXPECT_EQ(std::vector<int>(rpdom.begin() + 4, rpdom.end()), (std::vector<int>{1, 2, 1, 2}));
    const std::string message = " ERROR in field Domains of RelPerm/Cap.Pressure !\n"
                                " Max.number of domains =  2, false domain no. in     1 cells\n\n";
    EXPECT_EQ(console(), message);
    EXPECT_EQ(listing_text(), message);
    // The two cells in domain 2 count as well, although its curve is zero, because domain 1 is in
    // use and has capillary pressure.
    EXPECT_EQ(pt->SATTAB.NCAPCELL, 4);
}

TEST_F(PropsDomainCheckTest, FlatCapillaryCurveIsRepaired) {
    add_domain({{0.3, 0.5, 0.1, 0.3}, {0.5, 0.3, 0.3, 0.3}, {0.7, 0.0, 1.0, 0.2}}, 0.3, 0.7);
    rpdom = {3, 3, 3, 3, 0, 0, 0, 0};
    // The warning waits for one typed line, which the script has to supply.
    set_input("\n");
    check();
    EXPECT_DOUBLE_EQ(pc(7), 0.3);
    // The second of two equal entries is raised by PCAPMIN, so the slope between them is no longer
    // zero.
    EXPECT_DOUBLE_EQ(pc(8), 0.3 + 1.0E-7);
    EXPECT_DOUBLE_EQ(pc(9), 0.2);
    EXPECT_NE(console().find(" *********** WARNING: RelPerm dataset   3 ***************************\n"
                             " Capillary pressure derivative after saturation = 0, Pcap is equal at "
                             "minimum in 2 following data rows !\n"),
              std::string::npos)
        << console();
    EXPECT_EQ(lines_taken(), 1);
}

TEST_F(PropsDomainCheckTest, RepairLiftsAFirstEntryOfZero) {
    // Two repairs meet here: the zero in row 7 becomes PCAPMIN, and row 9, equal to row 8, is
    // raised by the same amount.
    add_domain({{0.3, 0.5, 0.1, 0.0}, {0.4, 0.3, 0.3, 0.5}, {0.5, 0.2, 0.5, 0.5}, {0.7, 0.0, 1.0, 0.2}},
               0.3, 0.7);
    rpdom = {3, 3, 3, 3, 0, 0, 0, 0};
    set_input("\n");
    check();
    EXPECT_DOUBLE_EQ(pc(7), 1.0E-7);
    EXPECT_DOUBLE_EQ(pc(9), 0.5 + 1.0E-7);
}

TEST_F(PropsDomainCheckTest, NoCapillaryPressureInAnyUsedDomainSwitchesItOff) {
    rpdom = {2, 2, 2, 2, 0, 0, 0, 0};
    ibound[3] = 0;  // a cell not active in the liquid keeps its code
    check();
    // Switching off makes the code negative and keeps its size, so krl and krg still find the
    // curve, as they ignore the sign.
    EXPECT_EQ(rpdom, (std::vector<int>{-2, -2, -2, 2, -2, -2, -2, 2}));
    EXPECT_EQ(pt->SATTAB.NCAPCELL, 0);
    EXPECT_TRUE(console().empty());
}

TEST_F(PropsDomainCheckTest, MissingEntriesAreFilled) {
    // Domain 3: a missing first PC, a missing interior KRG followed by a
    // positive entry, a missing last KRL; domain 4: a KRG curve that ends in
    // zeros after its missing entry.
    add_domain({{0.2, 1.0, 0.0, -1.0}, {0.4, -1.0, 0.2, 0.4}, {0.6, 0.2, 0.6, 0.2}, {0.8, 0.0, -1.0, 0.1}},
               0.2, 0.8);
    // This domain fills rows 11 to 14. The gap at 0.5 becomes 0.25 on the line to the last row at
    // 0.8; towards the nearer zero at 0.6 it would be 0.125.
    add_domain({{0.2, 0.5, 0.0, 0.3}, {0.5, -1.0, 0.5, 0.2}, {0.6, 0.0, 0.8, 0.1}, {0.8, 0.0, 1.0, 0.05}},
               0.2, 0.8);
    rpdom = {3, 4, 3, 4, 0, 0, 0, 0};
    check();
    const SATTAB& t = pt->SATTAB;
    EXPECT_DOUBLE_EQ(t.TABPC[6], 0.4);                          // first: the next entry
    // The gap lies midway between 0.2 and 0.6, so it takes 0.6, the average of 1.0 and 0.2.
    EXPECT_NEAR(t.TABKRG[7], 1.0 + (0.4 - 0.2) * (0.2 - 1.0) / (0.6 - 0.2), 1e-12);
    EXPECT_DOUBLE_EQ(t.TABKRL[9], 0.6);                         // last: the entry before
    // No positive entry after it: interpolated towards the last entry.
    EXPECT_NEAR(t.TABKRG[11], 0.5 + (0.5 - 0.2) * (0.0 - 0.5) / (0.8 - 0.2), 1e-12);
}

}  // namespace
}  // namespace brisol::testing
