// Tests of the frame of IPINS3: passes, component list, gas look-up, end
// checks with their defaults, and the three passes of a whole job.
#include <gtest/gtest.h>

#include "brisol/input/job_control_blocks.h"
#include "component_test_support.h"

namespace brisol_test {
namespace {

// 100 mg/kg with the single-precision 1.0E-6 widened to double.
constexpr double CONCFACT = 9.999999974752427E-7;

TEST_F(ComponentTest, NamBlockSetsListsNamesAndStartValues) {
    configure(1, 2, 2, 3, false);
    state().STEUERCOM.NPhase = 2;
    use_rho(
        "#nam-Names of Components\n"
        "1 Water l 1 2 0 0\n"
        "c a comment line\n"
        "\n"
        "2 co2 g 1 2 0 100.0\n"
        "3 Calcite s 0 0 3 5.0\n"
        "#ccw\n#cmd\n#eof\n");
    set_answers("\n\n\n");
    pass(0);
    const auto& kl = state().KOMPLIST;
    EXPECT_EQ(kl.LIQLIST[0], 1);
    EXPECT_EQ(kl.GASLIST[0], -2);  // water linked to the gas component 2
    EXPECT_EQ(kl.GASLIST[1], 2);
    EXPECT_EQ(kl.LIQLIST[1], -1);  // co2 linked to the liquid component 1
    EXPECT_EQ(kl.SOLIDLIST[2], 3);
    EXPECT_EQ(names[0], fixed("water", 70));
    EXPECT_EQ(names[2], fixed("calcite", 70));
    EXPECT_EQ(fields.NLIQ, 1);
    EXPECT_EQ(kl.NGASCOMP, 1);
    EXPECT_EQ(fields.NSOLID, 1);
    EXPECT_EQ(kl.NLIQCOMP, 1);
    EXPECT_EQ(fields.CSTART[1], 100.0 * CONCFACT);
    EXPECT_EQ(fields.CSTART[2], 5.0 * CONCFACT);
    EXPECT_EQ(state().SCHALTER.GASMAIN, -1);  // one gas component only
    EXPECT_FALSE(contains(output(), "ERROR"));
}

TEST_F(ComponentTest, NamLineWithoutListNumbersDoesNotReuseThoseOfTheLineBefore) {
    // Line 2 has no solid-list number: it reads as 0, so co2 gets no solid link.
    configure(1, 1, 1, 3, false);
    state().STEUERCOM.NPhase = 2;
    use_rho("#nam\n1 water l 1 0 3\n2 co2 g 0 2\n3 calcite s 0 0 3\n#ccw\n#cmd\n");
    set_answers("\n\n");
    pass(0);
    EXPECT_EQ(state().KOMPLIST.SOLIDLIST[1], 0);
    EXPECT_EQ(state().KOMPLIST.SOLIDLIST[0], -3);
    EXPECT_EQ(state().KOMPLIST.GASLIST[1], 2);
    EXPECT_EQ(fields.CSTART[1], 0.0);
}

TEST_F(ComponentTest, ComponentNumbersOutsideTheJobAreIgnored) {
    // Component 3 of a two-component job keeps its name and lists; the counts include it.
    configure(1, 1, 1, 2, false);
    names[1] = fixed("kept", 70);
    state().KOMPLIST.LIQLIST[1] = 2;
    use_rho("#nam\n1 water l 1 0 0\n3 other l 3 0 0\n0 none l 0 0 0\n#ccw\n#cmd\n");
    pass(0);
    EXPECT_EQ(names[1], fixed("kept", 70));
    EXPECT_EQ(state().KOMPLIST.LIQLIST[2], 0);
    EXPECT_EQ(fields.NLIQ, 2);
    EXPECT_FALSE(contains(output(), "ERROR"));
}

struct NamErrorCase {
    std::string what;
    std::string nam;
    int nphase;
    std::string expected;
    int waits;
};

class NamErrors : public ComponentTest, public ::testing::WithParamInterface<NamErrorCase> {};

TEST_P(NamErrors, WritesTheMessage) {
    const auto& c = GetParam();
    configure(1, 1, 1, 2, false);
    state().STEUERCOM.NPhase = c.nphase;
    names[1] = fixed("co2", 70);  // gas names come from the job control pass
    use_rho("#nam\n" + c.nam + "#ccw\n#cmd\n#eof\n");
    set_answers("\n\n\n\n");
    pass(0);
    EXPECT_TRUE(contains(output(), c.expected)) << output();
    EXPECT_TRUE(contains(listing(), c.expected));
    EXPECT_EQ(lines_consumed(), c.waits);
}

INSTANTIATE_TEST_SUITE_P(
    Ipins3, NamErrors,
    ::testing::Values(
        // A gas component without species data also gives the ideal-gas remark and its wait.
        NamErrorCase{"liquid in gas flow", "1 water l 1 0 0\n2 co2 g 0 2 0\n", 1,
                     " ERROR in component   1, name = water" + std::string(65, ' ') +
                         "\n Gas/Oil flow only, liquid component not allowed !",
                     2},
        NamErrorCase{"gas in liquid flow", "1 water l 1 0 0\n2 co2 g 0 2 0\n", 0,
                     " ERROR in component   2, name = co2" + std::string(67, ' ') +
                         "\n Liquid flow only, gas component not allowed !",
                     2},
        NamErrorCase{
            "list number mismatch", "1 water l 2 0 0\n2 salt l 2 0 0\n", 2,
            " ERROR in Liquid component:, main-no., no., max.number of comp.=  1   2   2\n", 0},
        NamErrorCase{"liquid before solid", "1 water l 1 0 0\n2 salt l 2 0 1\n", 2,
                     " ERROR: liquid component salt", 0},
        NamErrorCase{"other phase letter", "1 water l 1 0 0\n2 salt x 2 0 0\n", 2,
                     " ERROR during Input, i=    2, Phase = x", 1},
        NamErrorCase{
            "count mismatch", "1 water l 1 0 0\n", 2,
            " ERROR: Number of components (l+T,g,m) =  1   0   0 , Total Input-number =  2", 0}),
    [](const auto& info) {
        std::string n = info.param.what;
        for (char& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

TEST_F(ComponentTest, LiquidAndGasEntryOfOneQuantityIsReported) {
    configure(1, 1, 1, 1, false);
    state().STEUERCOM.NPhase = 2;
    state().KOMPLIST.GASLIST[0] = 1;  // set by the job control pass
    use_rho("#nam\n1 water l 1 0 0\n#ccw\n#cmd\n");
    pass(0);
    EXPECT_TRUE(contains(output(), " ERROR: Component  1, water           is liquid AND gas !"));
}

TEST_F(ComponentTest, SurfactantOfTheLiquidOilModel) {
    configure(1, 1, 1, 2, false);
    state().STEUERCOM.NPhase = 3;
    use_rho("#nam\n1 water l 1 0 0\n2 Tensid1 l 2 0 0\n#ccw\n#cmd\n");
    pass(1);
    EXPECT_EQ(state().STEUERCOM.NTENSID, 2);
}

TEST_F(ComponentTest, GasComponentsAreLookedUpInTheSpeciesData) {
    configure(1, 1, 1, 4, false);
    state().STEUERCOM.NPhase = 2;
    species_gas(101, "luft", 1.29);
    species_gas(102, "co2", 1.98);
    component(1, "water", 'l');
    component(2, "co2(g)", 'g');
    component(3, "co2", 'g');
    component(4, "h2s(g)", 'g');
    use_rho("#nam\n1 water l 1 0 0\n2 x g 0 2 0\n3 x g 0 3 0\n4 x g 0 4 0\n#ccw\n#cmd\n");
    set_answers("\n\n\n");
    pass(0);
    // co2(g): the first 6 characters "co2   " match species "co2".
    EXPECT_EQ(gasname[2], "co2");
    for (int f = 0; f < 7; ++f) EXPECT_EQ(gasdata[7 * 2 + f], gasdata[7 * 102 + f]);
    EXPECT_EQ(gasdata[7 * 3], 0.0);            // "co2" has no suffix: not looked up
    EXPECT_EQ(names[1], fixed("co2(g)", 70));  // the name stays as written
    EXPECT_TRUE(
        contains(output(), " WARNING: gas component h2s       , not in thermodynamic data bank !"));
    EXPECT_FALSE(contains(output(), "gas component co2"));
    // One of three gases has data: reported at the end, then all gases are ideal.
    EXPECT_TRUE(
        contains(output(),
                 " Thermodynamics of gaseous components in \"ChemischeSpecies.dat\" are not "
                 "complete !"));
    EXPECT_TRUE(contains(output(), "   2 gaseous components not available. Continue with ideal"));
    EXPECT_EQ(state().STEUERCOM.IREALGAS, 0);
    EXPECT_EQ(lines_consumed(), 2);  // after the nam block and at the end
}

TEST_F(ComponentTest, OneGasWithDataWaitsWithoutAMessage) {
    configure(1, 1, 1, 2, false);
    state().STEUERCOM.NPhase = 2;
    species_gas(101, "co2", 1.98);
    component(2, "co2(g)", 'g');
    use_rho("#nam\n1 water l 1 0 0\n2 x g 0 2 0\n#ccw\n#cmd\n#eof\n");
    set_answers("\n\n\n");
    pass(0);
    EXPECT_EQ(state().STEUERCOM.IREALGAS, 1);
    EXPECT_EQ(lines_consumed(), 1);
    EXPECT_EQ(output(), "");
}

TEST_F(ComponentTest, IdealGasesWithoutSpeciesData) {
    configure(1, 1, 1, 2, false);
    state().STEUERCOM.NPhase = 2;
    state().STEUERCOM.IREALGAS = -101;  // the job control pass found an unknown gas
    component(2, "co2(g)", 'g');
    use_rho("#nam\n1 water l 1 0 0\n2 x g 0 2 0\n#ccw\n#cmd\n");
    set_answers("\n\n");
    pass(0);
    EXPECT_TRUE(contains(
        output(), " No thermodynamic data of gas components available, use as ideal gases !"));
    EXPECT_EQ(gasname[2], "");  // not looked up with a negative real-gas count
    EXPECT_EQ(state().STEUERCOM.IREALGAS, 0);
    EXPECT_EQ(lines_consumed(), 1);
}

TEST_F(ComponentTest, TwoGasesNameTheMainGaseousComponent) {
    configure(1, 1, 1, 2, false);
    state().STEUERCOM.NPhase = 1;
    species_gas(101, "co2", 1.98);
    species_gas(102, "ch4", 0.72);
    component(1, "co2(g)", 'g');
    component(2, "ch4(g)", 'g');
    use_rho("#nam\n1 x g 0 1 0\n2 x g 0 2 0\n#ccw\n#cmd\n");
    set_answers("\n\n");
    pass(0);
    EXPECT_TRUE(
        contains(output(), " REMARK: Gas component co2(g)     is the main gaseous component !"));
    EXPECT_EQ(state().SCHALTER.GASMAIN, 1);
    EXPECT_EQ(state().SCHALTER.GASSECOND, 2);
}

TEST_F(ComponentTest, LargeDensityDifferencesOfThreeGases) {
    // Densities 1.2, 1.8, 0.7: largest difference 1.1 (gases 3 and 2), reference 0.7.
    configure(1, 1, 1, 3, false);
    state().STEUERCOM.NPhase = 1;
    species_gas(101, "aa", 1.2);
    species_gas(102, "bb", 1.8);
    species_gas(103, "cc", 0.7);
    component(1, "aa(g)", 'g');
    component(2, "bb(g)", 'g');
    component(3, "cc(g)", 'g');
    use_rho("#nam\n1 x g 0 1 0\n2 x g 0 2 0\n3 x g 0 3 0\n#ccw\n#cmd\n");
    set_answers("\n\n");
    pass(0);
    EXPECT_TRUE(contains(output(),
                         " WARNING: Gas components have large density differences, max=  1.100E+00 "
                         "kg/m3  !"));
    EXPECT_TRUE(contains(output(),
                         "          Problem is difficult to solve with more than 2 gaseous "
                         "components !"));
    EXPECT_EQ(state().SCHALTER.GASMAIN, 0);
    EXPECT_EQ(state().SCHALTER.GASSECOND, 0);
    EXPECT_EQ(lines_consumed(), 1);
}

TEST_F(ComponentTest, MissingHeatBlocksGetTheirDefaultsInTheModelTimeUnit) {
    configure(1, 2, 2, 1, true);
    use_rho(
        "#nam\n1 water l 1 0 0\n"
        "#ccw\nbeginn 1 b\n1 1 1 2 1 2 10.\nende\n"
        "#cmd\n#tem\nbeginn 2 b\n1 1 1 2 1 2 12.\nende\n"
        "#bul\n#tce\n#eof\n");
    set_answers("\n\n\n");
    pass(0);
    EXPECT_EQ(count_of(output(), "DATA NOT EXISTING"), 4);
    EXPECT_EQ(count_of(listing(), "DATA NOT EXISTING"), 4);
    EXPECT_TRUE(contains(output(), " File: job.rho"));
    for (const char* block : {"shw-specific ", "shm-specific ", "hco-heat cond", "fro-FREEZING "})
        EXPECT_TRUE(contains(output(), std::string(" DATA NOT EXISTING in block ") + block +
                                           "  SET default values !"))
            << block;
    EXPECT_EQ(lines_consumed(), 1);
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(slice(sorp1, 2)[c], 4200.0);
        EXPECT_EQ(slice(sorp2, 2)[c], 800.0);
        EXPECT_DOUBLE_EQ(slice(diffus, 2)[c], 2.1 * 86400.0);
        EXPECT_EQ(tfreeze[c], 0.0);
        EXPECT_EQ(slice(conc, 2)[c], 12.0);
    }
}

TEST_F(ComponentTest, HeaderWithoutHashIsNotABlock) {
    configure(1, 1, 1, 1, false);
    use_rho(
        "ccw-Component concentration\nbeginn 1 b\n1 1 1 1 1 1 5.\nende\n"
        "#nam\n1 water l 1 0 0\n#cmd\n");
    set_answers("\n");
    pass(0);
    EXPECT_TRUE(contains(output(), " DATA NOT EXISTING in block ccw-Component  SET"));
    EXPECT_EQ(conc[0], 0.0);
}

TEST_F(ComponentTest, NoLiquidAndNoGasComponentNeedsNoFieldBlocks) {
    configure(1, 1, 1, 1, false);
    use_rho("#nam\n1 calcite s 0 0 1\n");
    pass(0);
    EXPECT_FALSE(contains(output(), "DATA NOT EXISTING"));
    EXPECT_EQ(lines_consumed(), 0);
}

TEST_F(ComponentTest, FirstPassWithoutTransportFillsTheStartValue) {
    configure(1, 2, 1, 1, false);
    state().SCHALTER.TRANS = 'n';
    use_rho("#nam\n1 water l 1 0 0 250.\n#ccw\nbeginn 1 b\n1 1 1 1 1 1 5.\nende\n");
    pass(1);
    EXPECT_EQ(conc[0], 250.0 * CONCFACT);
    EXPECT_EQ(conc[1], 250.0 * CONCFACT);
    EXPECT_EQ(output(), "");  // nothing is expected in the first pass
}

TEST_F(ComponentTest, UnreadableNamLineIsReportedAndPassedOver) {
    configure(1, 1, 1, 2, false);
    use_rho("#nam\n1 water l one 0 0\n2 salt l 2 0 0\n#ccw\n#cmd\n");
    set_answers("\n\n");
    pass(0);
    EXPECT_TRUE(contains(output(),
                         "ERROR while reading \"name of components\" ! row l=           2  "
                         "file: job.rho"))
        << output();
    EXPECT_FALSE(contains(listing(), "name of components"));  // console only
    EXPECT_EQ(names[0], std::string(70, ' '));
    EXPECT_EQ(names[1], fixed("salt", 70));
    EXPECT_EQ(lines_consumed(), 1);
}

TEST_F(ComponentTest, ReducedPassReadsOnlyTheTemperatureCellCodes) {
    configure(1, 1, 2, 1, false);
    names[0] = fixed("water", 70);
    fields.NLIQ = 1;  // from the first pass
    cellcodes = {1, 1, 5, 5, 0, 0, 0, 0};
    use_rho(
        "#nam\n1 other l 1 0 0 300.\n"
        "#ccw\nbeginn 1 b\n1 1 1 1 1 2 5.\nende\n"
        "#tce\n1 1 1 1 1 1 1\n#cmd\n#eof\n");
    set_answers("\n\n");
    pass(-1);
    EXPECT_EQ(names[0], fixed("water", 70));
    EXPECT_EQ(conc[0], 0.0);
    EXPECT_EQ(fields.CSTART[0], 0.0);
    EXPECT_EQ(cellcodes[2], -98765);
    EXPECT_EQ(cellcodes[3], 5);
    // ccw and cmd are not read by this pass, so they are reported.
    EXPECT_EQ(count_of(output(), "DATA NOT EXISTING"), 2);
    EXPECT_EQ(lines_consumed(), 1);
}

// The quantities whose entry in a component-by-phase list is their own number.
std::vector<int> members(const std::array<int, brisol::MAXCOMP>& list) {
    std::vector<int> m;
    for (int i = 1; i <= brisol::MAXCOMP; ++i)
        if (list[static_cast<std::size_t>(i - 1)] == i) m.push_back(i);
    return m;
}

// A whole job: the job control pass, the first pass and the main pass agree
// on the component list (links to other lists are completed by the main pass).
TEST_F(ComponentTest, FirstAndMainPassOfAJobAgreeOnTheComponentList) {
    configure(1, 2, 2, 3, true);
    species_gas(101, "co2", 1.98);
    use_fixture("component_job.rho");
    set_answers(std::string(20, '\n'));
    brisol::IPINS1(state(), "job.rho", names);
    ASSERT_EQ(state().STEUERCOM.N_ncomp, 3);
    ASSERT_EQ(state().STEUERCOM.N_comptot, 4);
    ASSERT_EQ(state().STEUERCOM.NPhase, 2);
    set_answers(std::string(20, '\n'));
    pass(1);
    const auto first = state().KOMPLIST;
    const auto firstnames = names;
    const auto firstfields = fields;
    const int firstngas = state().KOMPLIST.NGASCOMP;
    EXPECT_EQ(output().find("DATA NOT EXISTING"), std::string::npos);
    EXPECT_TRUE(contains(output(), " REMARK: Cell increments DX or DY are changed"));
    EXPECT_EQ(dxcell[0], 5.0);
    EXPECT_EQ(conc[0], 0.0);  // fields are read by the main pass only

    set_answers(std::string(20, '\n'));
    pass(0);
    const auto& kl = state().KOMPLIST;
    EXPECT_EQ(members(kl.LIQLIST), members(first.LIQLIST));
    EXPECT_EQ(members(kl.GASLIST), members(first.GASLIST));
    EXPECT_EQ(members(kl.SOLIDLIST), members(first.SOLIDLIST));
    EXPECT_EQ(members(kl.LIQLIST), (std::vector<int>{1, 4}));
    EXPECT_EQ(members(kl.GASLIST), (std::vector<int>{2}));
    EXPECT_EQ(members(kl.SOLIDLIST), (std::vector<int>{3}));
    EXPECT_EQ(kl.GASLIST[0], -2);
    EXPECT_EQ(kl.LIQLIST[1], -1);  // the gas-list step of the main pass
    EXPECT_EQ(names, firstnames);
    EXPECT_EQ(names[3], fixed("heat", 70));
    EXPECT_EQ(fields.NLIQ, firstfields.NLIQ);
    EXPECT_EQ(kl.NGASCOMP, firstngas);
    EXPECT_EQ(fields.NSOLID, firstfields.NSOLID);
    EXPECT_EQ(fields.CSTART, firstfields.CSTART);
    EXPECT_EQ(kl.NLIQCOMP, 2);  // water and the temperature
    EXPECT_EQ(state().STEUERCOM.IREALGAS, 1);
    EXPECT_EQ(gasname[2], "co2");
    EXPECT_FALSE(contains(output(), "DATA NOT EXISTING"));
    EXPECT_FALSE(contains(output(), "ERROR"));
    EXPECT_EQ(lines_consumed(), 1);  // the wait after the gas check of the nam block
    // The fields of the main pass, in model units (days); nothing after #eof.
    EXPECT_EQ(slice(conc, 2)[3], 100.0 * CONCFACT);
    EXPECT_DOUBLE_EQ(slice(diffus, 1)[0], 1.0e-9 * 86400.0);
    EXPECT_EQ(slice(sorp1, 4)[0], 4190.0);
    EXPECT_EQ(slice(sorp2, 4)[0], 850.0);
    EXPECT_EQ(slice(conc, 4)[2], 11.5);
    EXPECT_DOUBLE_EQ(slice(diffus, 4)[1], 2.5 * 86400.0);
    EXPECT_EQ(bulkdens[0], 2100.0);
    EXPECT_EQ(tfreeze[0], -0.5);
    EXPECT_EQ(tfreeze[1], -1.0E20);
    EXPECT_EQ(cellcodes[4 + 3], -98765);
    EXPECT_EQ(cellcodes[4 + 0], 1);  // copied from the flow and transport codes
}

// A one-component job without heat: the first pass reads nam and dy, the
// reduced pass only the temperature cell codes.
TEST_F(ComponentTest, FirstAndReducedPassOfAJob) {
    configure(1, 2, 2, 1, false);
    use_fixture("component_reduced_job.rho");
    write_file("dy.mat", read_file(fs::path(TEST_SOURCE_DIR) / "fixtures" / "component_dy.mat"));
    sc1.assign(4, 100.0);
    sc2.assign(8, 0.25 * 100.0);
    brisol::IPINS1(state(), "job.rho", names);
    ASSERT_EQ(state().STEUERCOM.N_comptot, 1);
    set_answers(std::string(5, '\n'));
    pass(1);
    EXPECT_EQ(names[0], fixed("tracer", 70));
    EXPECT_EQ(fields.CSTART[0], 20.0 * CONCFACT);
    EXPECT_EQ(state().STEUERCOM.NINCREMENT, 1);
    EXPECT_EQ(dycell, (std::vector<double>{10.0, 20.0, 30.0, 40.0}));
    EXPECT_EQ(dxcell, (std::vector<double>(4, 10.0)));
    // Storage scales with the new cell area: 100 / (10 x 10) x (10 x dy).
    EXPECT_EQ(sc1, (std::vector<double>{100.0, 200.0, 300.0, 400.0}));
    EXPECT_EQ(sc2[3], 0.25 * 400.0);
    EXPECT_EQ(sc2[4], 25.0);         // beyond the first block: unchanged
    EXPECT_EQ(lines_consumed(), 1);  // the wait after the remark

    const auto first = state().KOMPLIST;
    set_answers(std::string(5, '\n'));
    pass(-1);
    EXPECT_EQ(state().KOMPLIST.LIQLIST, first.LIQLIST);
    EXPECT_EQ(names[0], fixed("tracer", 70));
    EXPECT_EQ(conc[0], 0.0);
    EXPECT_EQ(dycell[3], 40.0);
    EXPECT_EQ(cellcodes[4], -98765);
    EXPECT_EQ(cellcodes[5], -98765);
    EXPECT_EQ(cellcodes[6], 1);
    // ccw and cmd are in the file but belong to the main pass.
    EXPECT_EQ(count_of(output(), "DATA NOT EXISTING"), 2);
}

}  // namespace
}  // namespace brisol_test
