// Gas densities and viscosity: ideal and real gases, contents, the oil model.
#include "brisol/properties/gas_properties.h"

#include <gtest/gtest.h>

#include <cmath>

#include "brisol/properties/real_gas.h"
#include "property_fixture.h"

namespace brisol::testing {
namespace {

class PropsGasTest : public PropertyTest {
protected:
    void SetUp() override {
        PropertyTest::SetUp();
        grid(1, 1, 1, 2, false);
        STOFFDAT& sd = st->STOFFDAT;
        sd.RHOGAS0 = 1.276;
        sd.ETASATX = 1.8E-5;
        sd.CSATX = 0.0;
        sd.DENS[1] = 1.95;
        sd.DENS[2] = 1.25;
        sd.VISC[1] = 1.5E-5;
        sd.VISC[2] = 1.76E-5;
        sd.MAXFRAC[1] = 1.0;
        sd.MAXFRAC[2] = 1.0;
        st->KOMPLIST.GASLIST[0] = 1;
        st->KOMPLIST.GASLIST[1] = 2;
        st->KOMPLIST.NGASCOMP = 2;
        st->SCHALTER.TRANS = 'y';
        st->STEUERCOM.NPhase = 2;
        st->STEUERCOM.IREALGAS = 0;
        st->STEUERZUS.ZCONST = 1.0;
        st->TEMPKON.TCONST = 15.0;
        pt->SPECIES.GASDATA[1] = {44.0095, 7.3773E6, 304.1282, 0.22394, 1.951, 844.0, 2.0};
        pt->SPECIES.GASDATA[2] = {28.0134, 3.3958E6, 126.192, 0.0372, 1.234, 1040.0, 3.0};
    }
    std::vector<double> P = {2.0E5};
    std::vector<double> C = {0.0, 0.0};
    const double TK = 15.0 + 273.16;
};

TEST_F(PropsGasTest, IdealDefaultGas) {
    st->SCHALTER.TRANS = 'n';
    st->STEUERCOM.NPhase = 1;
    st->STEUERZUS.ZCONST = 0.95;
    EXPECT_NEAR(rhog(*st, *pt, P, 1, C), 1.276 * 2.0 * 273.16 / TK / 0.95, 1e-12);
    // A gas pressure of 0 is taken as 1.0E4 Pa.
    std::vector<double> zero = {0.0};
    EXPECT_NEAR(rhog(*st, *pt, zero, 1, C), 1.276 * 0.1 * 273.16 / TK / 0.95, 1e-12);
    EXPECT_NEAR(rhogk(*st, *pt, P, 1, C, 1), 1.276 * 2.0 * 273.16 / TK / 0.95, 1e-12);
    EXPECT_DOUBLE_EQ(rhogn(*st, *pt, 1, C), 1.276);
    EXPECT_DOUBLE_EQ(etag(*st, *pt, P, 1, C), 1.8E-5);
}

TEST_F(PropsGasTest, SingleGasComponentHasContentOne) {
    st->KOMPLIST.GASLIST[1] = 0;
    st->KOMPLIST.NGASCOMP = 1;
    for (double c : {0.0, 0.3, 1.0}) {
        C[0] = c;
        EXPECT_NEAR(rhog(*st, *pt, P, 1, C), 1.95 * 2.0 * 273.16 / TK, 1e-12) << c;
        EXPECT_NEAR(rhogn(*st, *pt, 1, C), 1.95, 1e-12) << c;
    }
    EXPECT_EQ(pt->NGASEMPTY, 0);
}

TEST_F(PropsGasTest, EmptyGasMixtureIsTheDefaultGasAndIsCounted) {
    EXPECT_NEAR(rhog(*st, *pt, P, 1, C), 1.276 * 2.0 * 273.16 / TK, 1e-12);
    EXPECT_EQ(pt->NGASEMPTY, 1);
    C = {1.0E-21, 0.0};  // below 1.0E-20 counts as empty
    rhog(*st, *pt, P, 1, C);
    EXPECT_EQ(pt->NGASEMPTY, 2);
    // The point form does not count.
    const double vec[2] = {0.0, 0.0};
    EXPECT_NEAR(rhogp(*st, *pt, 2.0E5, vec), 1.276 * 2.0 * 273.16 / TK, 1e-12);
    EXPECT_EQ(pt->NGASEMPTY, 2);
}

TEST_F(PropsGasTest, MixtureByVolumeAndPointFormAgree) {
    C = {0.25, 0.75};
    const double inv = 0.25 / 1.95 + 0.75 / 1.25;
    EXPECT_NEAR(rhog(*st, *pt, P, 1, C), 2.0 * 273.16 / TK / inv, 1e-12);
    EXPECT_DOUBLE_EQ(rhogp(*st, *pt, 2.0E5, C), rhog(*st, *pt, P, 1, C));
    EXPECT_NEAR(rhogn(*st, *pt, 1, C), 1.0 / inv, 1e-12);
    EXPECT_DOUBLE_EQ(rhognp(*st, *pt, C), rhogn(*st, *pt, 1, C));
}

TEST_F(PropsGasTest, ViscosityByHerningZipperer) {
    st->STEUERCOM.IREALGAS = 2;
    // Without gas content: the viscosity of the last gas component.
    EXPECT_DOUBLE_EQ(etag(*st, *pt, P, 1, C), 1.76E-5);
    C = {0.5, 0.5};
    const double a = std::sqrt(1.95), b = std::sqrt(1.25);
    EXPECT_NEAR(etag(*st, *pt, P, 1, C), (a * 1.5E-5 + b * 1.76E-5) / (a + b), 1e-18);
    EXPECT_DOUBLE_EQ(etagp(*st, *pt, 2.0E5, C), etag(*st, *pt, P, 1, C));
    // Half a gas content mixes with the default gas.
    C = {0.25, 0.25};
    const double r = std::sqrt(1.276);
    EXPECT_NEAR(etag(*st, *pt, P, 1, C),
                ((a * 1.5E-5 + b * 1.76E-5) / 2.0 * 0.5 + 1.8E-5 * 0.5 * r) / ((a + b) / 2.0 * 0.5 + 0.5 * r),
                1e-18);
    // Pure gas of components without a standard density (no density block):
    // the default gas viscosity, never 0 / 0.
    C = {0.5, 0.5};
    st->STOFFDAT.DENS[1] = st->STOFFDAT.DENS[2] = 0.0;
    EXPECT_DOUBLE_EQ(etag(*st, *pt, P, 1, C), 1.8E-5);
}

TEST_F(PropsGasTest, RealGasComponentFollowsItsFactor) {
    st->STEUERCOM.IREALGAS = 1;
    st->KOMPLIST.GASLIST[1] = 0;  // one gas component: content 1
    st->KOMPLIST.NGASCOMP = 1;
    P = {8.0E6};
    const double Z = ZGTAB(*st, *pt, 1, 8.0E6, TK, pt->SPECIES.GASDATA[1]);
    EXPECT_LT(Z, 0.8);
    const double expected = 80.0 * 273.16 * 1.951 / (Z * TK);
    EXPECT_NEAR(rhog(*st, *pt, P, 1, C), expected, 1e-9 * expected);
    EXPECT_NEAR(rhogk(*st, *pt, P, 1, C, 1), expected, 1e-9 * expected);
    EXPECT_NEAR(rhogn(*st, *pt, 1, C), 1.951, 1e-12);
    // The default gas in a real-gas job: the mixture factor of the gas components.
    // (Its factor is taken at T + 273.16 in single precision, a relative 1e-8 apart.)
    EXPECT_NEAR(rhogk(*st, *pt, P, 1, C, 2), 1.276 * 80.0 * 273.16 / TK / Z, 1e-4);
}

TEST_F(PropsGasTest, OilModelFollowsItsLaws) {
    st->STEUERCOM.NPhase = 3;
    st->SCHALTER.TRANS = 'n';
    st->STOFFDAT.RHOGAS0 = 850.0;
    st->STOFFDAT.ETASATX = 5.0E-3;
    grid(1, 1, 1, 2, true);
    C = {0.0, 0.0, 60.0};
    DensityLaws& L = st->STOFFDAT.LAWS;
    L.RHT_T0 = L.RHT_TMAX = 20.0;
    L.RHP_P0 = L.RHP_PMAX = 1.0E5;
    L.RHT_OILRHO0 = 850.0;
    L.RHT_OILRHOMAX = 800.0;
    L.RHP_OILRHO0 = 850.0;
    L.RHP_OILRHOMAX = 860.0;
    EXPECT_DOUBLE_EQ(rhog(*st, *pt, P, 1, C), 850.0);  // equal reference points: no law
    L.RHT_TMAX = 100.0;
    L.RHP_PMAX = 1.0E7;
    L.RHT_OILETA0 = 5.0E-3;
    L.RHT_OILETAMAX = 2.0E-3;
    // (1 - 50/850/80 * 40) (1 + 10/850/9.9e6 * 1e5)
    EXPECT_NEAR(rhog(*st, *pt, P, 1, C),
                850.0 * (1.0 - 50.0 / 850.0 / 80.0 * 40.0) * (1.0 + 10.0 / 850.0 / 9.9E6 * 1.0E5), 1e-9);
    EXPECT_NEAR(etag(*st, *pt, P, 1, C), 5.0E-3 * (1.0 - 3.0 / 5.0 / 80.0 * 40.0), 1e-15);
}

}  // namespace
}  // namespace brisol::testing
