// FELDDESK: lengths by phase model and switches, start values, the clearing
// routines and the memory-demand tally, against the table of array lengths.
#include "brisol/model/model_arrays.h"

#include <sys/mman.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "brisol/model/array_allocation.h"
#include "brisol/model/cell_widths.h"
#include "brisol/model/face_areas.h"
#include "brisol/model/layer_values.h"
#include "control_test_support.h"

namespace {

using brisol_test::ControlTest;

// A grid of 3 columns, 2 rows and 1 layer: N = 6 cells, NROW x NCOL = 6.
void set_grid(brisol::State& s, int nphase, int ncomp, int iheat, int idual) {
    auto& sc = s.STEUERCOM;
    sc.NCOL = 3;
    sc.NROW = 2;
    sc.NLAY = 1;
    sc.NCELL = 6;
    sc.NPhase = nphase;
    sc.N_ncomp = ncomp;
    sc.IHEAT = iheat;
    sc.IDUAL = idual;
    sc.N_comptot = ncomp + iheat;
    sc.NCELLCOMP = sc.NCELL * sc.N_comptot;
    s.ZEITCOM.NPERmod = 2;
}

void allocate_all(brisol::State& s) {
    brisol::allocate_component_names(s);
    brisol::allocate_common_arrays(s);
    brisol::allocate_well_arrays(s, 0);
    brisol::allocate_boundary_lists(s);
    brisol::allocate_phase_arrays(s);
    brisol::allocate_phreeqc_arrays(s);
    brisol::allocate_dissolved_gas(s, s.STEUERCOM.ICOMPBOTH > 0);
}

struct PhaseCase {
    const char* name;
    int nphase, ncomp, iheat, idual;
    // Expected sizes (N = 6, NC = 6 x N_comptot).
    int NMAT, NUNK, NAUX, NFLOWCELL, NFACE;
    std::size_t IBOUND, PGAS, SWAT, FELD025, SYSAUX, SYSVEC6, IFACE6, PHASECONC;
    std::size_t FELD035;  ///< one element: no routine reads it
    std::size_t HEATWK, CIMM;
};

const PhaseCase kPhaseCases[] = {
    // liquid, heat and immobile region: T = 3, NC = 18, NUNK = (IDUAL + 1) N;
    // IFACE6 the row of each cell (N)
    {"LiquidHeatImmobile", 0, 2, 1, 1, 67, 12, 13, 6, 18, 6, 1, 1, 1, 13, 24, 6, 18, 1, 6, 18},
    // liquid without heat or immobile region: T = 1, NC = 6
    {"LiquidPlain", 0, 1, 0, 0, 49, 6, 7, 6, 18, 6, 1, 1, 1, 7, 12, 6, 6, 1, 1, 1},
    // gas: IBOUND 2 N, SWAT one element, phase concentrations NC + N, IFACE6 six lists
    {"Gas", 1, 2, 0, 0, 49, 6, 7, 6, 18, 12, 6, 1, 1, 7, 12, 36, 18, 1, 1, 1},
    {"GasHeat", 1, 2, 1, 1, 49, 6, 7, 6, 18, 12, 6, 1, 1, 7, 12, 36, 24, 1, 6, 18},
    // liquid-gas: IBOUND 5 NUNK = 15 N, SYSAUX 2 NUNK = 6 N, IFACE6 one element
    // (the numbering lives in ICELL12)
    {"TwoPhaseHeatImmobile", 2, 2, 1, 1, 121, 18, 30, 12, 36, 90, 6, 6, 12, 36, 36, 1, 24, 1, 6, 18},
    {"LiquidOil", 3, 2, 0, 0, 121, 18, 30, 12, 36, 90, 6, 6, 12, 36, 36, 1, 18, 1, 1, 1},
};

void PrintTo(const PhaseCase& c, std::ostream* os) {
    *os << c.name;
}

class PhaseSizeTest : public ControlTest, public ::testing::WithParamInterface<PhaseCase> {};

TEST_P(PhaseSizeTest, SizesFollowThePhaseModelAndSwitches) {
    const auto& c = GetParam();
    auto& s = state();
    set_grid(s, c.nphase, c.ncomp, c.iheat, c.idual);
    allocate_all(s);
    const auto& sc = s.STEUERCOM;
    const auto& f = s.FELDDESK;
    EXPECT_EQ(sc.NMAT, c.NMAT);
    EXPECT_EQ(sc.NUNK, c.NUNK);
    EXPECT_EQ(sc.NAUX, c.NAUX);
    EXPECT_EQ(sc.NFLOWCELL, c.NFLOWCELL);
    EXPECT_EQ(s.STEUERZUS.NFACE, c.NFACE);
    EXPECT_EQ(s.STEUERZUS.NFACE2, c.NFACE);
    EXPECT_EQ(sc.ISYSMODE, 0);
    EXPECT_EQ(f.IBOUND.size(), c.IBOUND);
    EXPECT_EQ(f.PGAS.size(), c.PGAS);
    EXPECT_EQ(f.VZG.size(), c.PGAS);
    EXPECT_EQ(f.FELD029.size(), c.PGAS);
    EXPECT_EQ(f.SWAT.size(), c.SWAT);
    EXPECT_EQ(f.FELD024.size(), c.SWAT);
    EXPECT_EQ(f.FELD025.size(), c.FELD025);
    EXPECT_EQ(f.SYSAUX.size(), c.SYSAUX);
    EXPECT_EQ(f.SYSVEC6.size(), c.SYSVEC6);
    EXPECT_EQ(f.SYSVEC1.size(), std::size_t(c.NUNK));
    EXPECT_EQ(f.SVALUES.size(), std::size_t(c.NMAT));
    EXPECT_EQ(f.ICOLIDX.size(), std::size_t(c.NMAT));
    EXPECT_EQ(f.FACE1.size(), std::size_t(c.NFACE));
    EXPECT_EQ(f.IFACE6.size(), c.IFACE6);
    EXPECT_EQ(f.PHASECONC1.size(), c.PHASECONC);
    EXPECT_EQ(f.PHASECONC3.size(), c.PHASECONC);
    EXPECT_EQ(f.FELD035.size(), c.FELD035);
    EXPECT_EQ(f.HEATWK.size(), c.HEATWK);
    EXPECT_EQ(f.TFREEZE.size(), c.HEATWK);
    for (double t : f.TFREEZE) EXPECT_EQ(t, -1.0E20);
    EXPECT_EQ(f.CIMM.size(), c.CIMM);
    EXPECT_EQ(f.DIMTRANS.size(), c.CIMM);
    EXPECT_EQ(f.FELD016.size(), c.CIMM);
    // Arrays of the common set.
    const std::size_t N = 6, NC = 6 * std::size_t(sc.N_comptot), T = std::size_t(sc.N_comptot);
    EXPECT_EQ(f.CONC.size(), NC);
    EXPECT_EQ(f.DIFFUS.size(), NC + N);
    EXPECT_EQ(f.FELD064.size(), 3 * NC);
    EXPECT_EQ(f.FELD116.size(), 6 * T);
    EXPECT_EQ(f.FELD090.size(), N + 4 * 2);
    EXPECT_EQ(f.PERM.size(), N);  // its base and update blocks only for JOBCTL 99
    EXPECT_EQ(f.SC2.size(), N);
    // The fracture codes and the saved flow codes only for JOBCTL 99.
    EXPECT_EQ(f.CELLCODES.size(), 2 * N);
    // The two-phase neighbour lists only where two phases flow; entries 37
    // and 36, which no routine uses, with one element.
    EXPECT_EQ(f.ICELL12.size(), sc.NPhase >= 2 ? 12 * N : 1u);
    EXPECT_EQ(f.FELD037.size(), 1u);
    EXPECT_EQ(f.FELD036.size(), 1u);
    // The saved domain codes and the Picard flags only where a gas phase flows.
    EXPECT_EQ(f.RPDOM.size(), (sc.NPhase == 0 ? 1 : 3) * N);
    EXPECT_EQ(f.LAYINFO.size(), 13u);
    EXPECT_EQ(f.DELR.size(), 3u);
    EXPECT_EQ(f.DELC.size(), 2u);
    EXPECT_EQ(f.BUDTAB.size(), (3 * T + 12) * 1);
    EXPECT_EQ(f.BUDZONEIDX.size(), 1u);
    EXPECT_EQ(f.FELD013.size(), 54u);
    EXPECT_EQ(f.FELD105.size(), 13u);
    EXPECT_EQ(f.COMPNAMES.size(), 100u);
    EXPECT_EQ(f.COMPNAMES[99], std::string(70, ' '));
    // IRCH: ones in its first block only; IAREA2, the evapotranspiration
    // layers, one element without the package.
    ASSERT_EQ(f.IRCH.size(), 12u);
    for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(f.IRCH[i], i < 6 ? 1 : 0);
    EXPECT_EQ(f.IAREA2.size(), 1u);
    // An unused job feature leaves one element.
    for (const auto* a : {&f.WELLLIST, &f.PROBEDATA, &f.PROBEPER, &f.GHBLIST, &f.GHBLIST2,
                          &f.CHDLIST, &f.DRNLIST, &f.RIVLIST, &f.CALLIST, &f.BARRIERS, &f.WELLWORK,
                          &f.PHRCMOB, &f.PHRVALUES, &f.SELVALUE, &f.PHRCIMM, &f.DISSGAS})
        EXPECT_EQ(a->size(), 1u);
    EXPECT_EQ(f.PHRLINES.size(), 1u);
    EXPECT_EQ(f.namephreeq.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(PhaseModels, PhaseSizeTest, ::testing::ValuesIn(kPhaseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With the evapotranspiration package the rate, depth and surface arrays and
// the layer of each column (1 until the package reads it) have full length.
TEST_F(ControlTest, EvapotranspirationPackageArraysAtFullLength) {
    auto& s = state();
    set_grid(s, 0, 1, 0, 0);
    s.PAKETCOM.IUNIT[4] = 14;
    allocate_all(s);
    const auto& f = s.FELDDESK;
    for (const auto* a : {&f.FELD110, &f.FELD109, &f.FELD091}) EXPECT_EQ(a->size(), 6u);
    EXPECT_EQ(f.IAREA2, std::vector<int>(6, 1));
}

TEST_F(ControlTest, NegativePhaseModelAllocatesNoPhaseSet) {
    auto& s = state();
    set_grid(s, -1, 1, 0, 0);
    allocate_all(s);
    EXPECT_TRUE(s.FELDDESK.IBOUND.empty());
    EXPECT_TRUE(s.FELDDESK.SWAT.empty());
    EXPECT_EQ(s.STEUERCOM.NMAT, 0);
    EXPECT_EQ(s.FELDDESK.IRCH.size(), 12u);
}

TEST_F(ControlTest, PhreeqcArraysAtFullLength) {
    for (int idual : {1, 0}) {
        state_ = std::make_unique<brisol::State>();  // fresh arrays
        auto& s = state();
        brisol::preset_records(s);
        set_grid(s, 0, 2, 1, idual);
        s.SCHALTER.PHREEQCSW = 'y';
        s.STEUERCOM.n_phreeq = 4;
        s.PHRQZAHL.NPHREEQ = 3;
        s.PHRQZAHL.MXSELCOL = 10;
        s.PAKETCOM.PHRUNIT = 580;
        s.STEUERCOM.NPHRLINE = 5;
        allocate_all(s);
        brisol::allocate_phreeqc_names(s);
        const auto& f = s.FELDDESK;
        const std::size_t T = 3, NP = 4;
        EXPECT_EQ(f.namephreeq.size(), 3u);
        EXPECT_EQ(f.namephreeq[2], std::string(100, ' '));
        EXPECT_EQ(f.PHRCMOB.size(), T * NP);
        EXPECT_EQ(f.PHRCMOB2.size(), T * NP);
        EXPECT_EQ(f.PHRCELLWK.size(), 6u);
        EXPECT_EQ(f.PHRLINES.size(), 10u);
        EXPECT_EQ(f.PHRLINES[9], std::string(100, ' '));
        EXPECT_EQ(f.SELVALUE.size(), 10u);
        EXPECT_EQ(f.SELNAME.size(), 10u);
        EXPECT_EQ(f.SELNAME[0], std::string(20, ' '));
        EXPECT_EQ(f.PHRCELLS.size(), 2 * NP);
        EXPECT_EQ(f.SELINDEX.size(), 10u);
        EXPECT_EQ(f.PHRVALUES.size(), 2 * 3 * NP);
        EXPECT_EQ(f.PHRCIMM.size(), idual == 1 ? T * NP : 1u);
        EXPECT_EQ(f.PHRCIMM2.size(), idual == 1 ? T * NP : 1u);
        EXPECT_EQ(f.SELVALIMM.size(), idual == 1 ? 10u : 1u);
    }
}

// A liquid run of one component without transport, heat, immobile region and
// PHREEQC keeps one element of each transport array; a transport package
// that fills some of them gives those their full length before it reads, a
// transport start time all of them, and values already read stay. The case
// of transport on keeps every array at full length from the start. The
// evapotranspiration arrays follow the package or the source/sink switch
// that turns evapotranspiration on.
TEST_F(ControlTest, TransportArraysOfARunWithoutTransport) {
    enum Group { DISPERSION = 1, REACTION = 2, MIXING = 4, ALL = 7, ET = 8 };
    struct Case {
        const char* name;
        char trans;
        bool dsp, rct, ssm, evt;
        double start;
        int full;  // the groups at full length after the start-up's sizing
    };
    const Case cases[] = {
        {"flow only", 'n', false, false, false, false, -1.0, 0},
        {"transport", 'y', false, false, false, false, 0.0, ALL},
        {"dispersion package", 'n', true, false, false, false, -1.0, DISPERSION},
        {"reaction package", 'n', false, true, false, false, -1.0, REACTION},
        {"mixing package", 'n', false, false, true, false, -1.0, MIXING},
        {"mixing with evapotranspiration", 'n', false, false, true, true, -1.0, MIXING | ET},
        {"transport from a start time", 'n', true, false, false, false, 5.0, ALL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state_ = std::make_unique<brisol::State>();
        auto& s = state();
        brisol::preset_records(s);
        set_grid(s, 0, 1, 0, 0);
        s.SCHALTER.TRANS = c.trans;
        auto& zc = s.ZEITCOM;
        zc.DSPON = c.dsp, zc.RCTON = c.rct, zc.SSMON = c.ssm;
        s.PAKETCOM.DSPUNIT = s.PAKETCOM.RCTUNIT = s.PAKETCOM.SSMUNIT = 20;
        allocate_all(s);
        auto& f = s.FELDDESK;
        s.PAKETCOM.EVTON = c.evt;  // as the source/sink switches set it
        brisol::size_transport_package_arrays(s);
        if (c.dsp) f.ALDISP[7] = 3.0;  // read by the dispersion package
        s.STOFFDAT.TRANSSTART = c.start;
        brisol::size_late_transport_arrays(s);
        const std::size_t N = 6, NC = 6;
        const auto expect = [&](int group, std::initializer_list<const std::vector<double>*> arrays,
                                std::size_t length) {
            for (const auto* a : arrays)
                EXPECT_EQ(a->size(), (c.full & group) == group ? length : 1u);
        };
        expect(DISPERSION, {&f.ALDISP}, 2 * N);
        expect(DISPERSION, {&f.DIFFUS}, NC + N);
        expect(REACTION, {&f.SORP1, &f.SORP2, &f.RATE1, &f.RATE2}, NC);
        expect(MIXING, {&f.FELD045, &f.FELD062, &f.FELD065}, NC);
        expect(MIXING, {&f.FELD064}, 3 * NC);
        expect(MIXING, {&f.FELD116, &f.CRCH}, 6);
        expect(ALL, {&f.PORIMM}, N);
        expect(ALL, {&f.PHASECONC1, &f.PHASECONC2, &f.PHASECONC3}, NC);
        EXPECT_EQ(f.lmphreeq.size(), c.full == ALL ? 2 * N : 1u);
        expect(ET, {&f.FELD110, &f.FELD109, &f.FELD091}, 6);
        // The layer of each column, 1 until the package reads it.
        EXPECT_EQ(f.IAREA2, std::vector<int>((c.full & ET) == ET ? 6 : 1, (c.full & ET) == ET));
        if (c.dsp) {
            EXPECT_EQ(f.ALDISP[7], 3.0);
        }
        // Arrays of flow and of heat alone keep their lengths in every case.
        EXPECT_EQ(f.CONC.size(), NC);
        EXPECT_EQ(f.CONC2.size(), NC);
        EXPECT_EQ(f.STRT.size(), N);  // the start temperatures only with heat
        EXPECT_EQ(f.FELD048.size(), 1u);
        // A liquid run that never transports shares its solver vectors; the
        // allocation, before the start time is known, keeps one element of
        // those that live elsewhere wherever transport is off.
        EXPECT_EQ(brisol::shared_solver_vectors(s), c.trans == 'n' && c.start <= 0.0);
        const bool elsewhere = c.trans == 'n';
        for (const auto* a : {&f.SYSVEC1, &f.SYSVEC4, &f.SYSVEC7})
            EXPECT_EQ(a->size(), elsewhere ? 1u : N);
        EXPECT_EQ(f.SYSVEC6.size(), elsewhere ? 1u : 2 * N);  // with the shadow direction
        EXPECT_EQ(f.SYSAUX.size(), elsewhere ? 1u : N + 1);
        // The time steps' arrays take their lengths before the first step.
        brisol::populate_step_arrays(s);
        for (const auto* a : {&f.SYSVEC2, &f.SYSVEC3, &f.SYSVEC5, &f.SYSVEC8})
            EXPECT_EQ(a->size(), N);
        // Rows that go to the solver's banded arrays leave the diagonals
        // alone; rows stored for transport take the full storage.
        const bool banded = brisol::banded_liquid_rows(s);
        EXPECT_EQ(banded, c.trans == 'n' && c.start <= 0.0);
        EXPECT_EQ(f.SVALUES.size(), banded ? N : std::size_t(s.STEUERCOM.NMAT));
        EXPECT_EQ(f.ICOLIDX.size(), banded ? 1u : std::size_t(s.STEUERCOM.NMAT));
    }
}

// The per-cell property update (JOBCTL 99) keeps the base permeability, the
// pressure and thermal terms, the base porosity, the base leakance, the
// fracture codes and the saved flow codes; no other run does.
TEST_F(ControlTest, BaseBlocksOnlyForThePropertyUpdate) {
    for (const int jobctl : {0, 99}) {
        state_ = std::make_unique<brisol::State>();
        auto& s = state();
        set_grid(s, 0, 1, 0, 0);
        s.STEUERCOM.JOBCTL = jobctl;
        allocate_all(s);
        const std::size_t blocks = jobctl == 99 ? 4 : 1;
        EXPECT_EQ(s.FELDDESK.PERM.size(), blocks * 6);
        EXPECT_EQ(s.FELDDESK.SC2.size(), (jobctl == 99 ? 2u : 1u) * 6);
        EXPECT_EQ(s.FELDDESK.VCONT.size(), (jobctl == 99 ? 2u : 1u) * 6);
        EXPECT_EQ(s.FELDDESK.CELLCODES.size(), (jobctl == 99 ? 4u : 2u) * 6);
    }
}

// With one component the PHREEQC cell arrays stay small, but the component
// pass still reads the names of the phr block: the name list has NPHREEQ entries.
TEST_F(ControlTest, PhreeqcWithOneComponentStaysSmall) {
    auto& s = state();
    set_grid(s, 0, 1, 0, 0);
    s.SCHALTER.PHREEQCSW = 'y';
    s.STEUERCOM.n_phreeq = 4;
    s.PHRQZAHL.NPHREEQ = 3;
    allocate_all(s);
    brisol::allocate_phreeqc_names(s);
    EXPECT_EQ(s.FELDDESK.PHRCMOB.size(), 1u);
    EXPECT_EQ(s.FELDDESK.namephreeq.size(), 3u);
    s.SCHALTER.PHREEQCSW = 'n';
    allocate_all(s);
    brisol::allocate_phreeqc_names(s);
    EXPECT_EQ(s.FELDDESK.namephreeq.size(), 1u);
}

TEST_F(ControlTest, WellListsProbeTablesAndWellWork) {
    auto& s = state();
    set_grid(s, 0, 2, 1, 0);  // T = 3
    s.PAKETCOM.IUNIT[1] = 12;
    s.STEUERCOM.MXWELL = 4;
    s.STEUERZUS.NPROBE = 2;
    s.STEUERZUS.MAXWELLNO = 3;
    s.STEUERCOM.MXBND = 2;
    s.STEUERCOM.MXCHD = 3;
    s.STEUERCOM.MXDRN = 1;
    s.STEUERCOM.MXRIVR = 5;
    s.STEUERCOM.NCALPT = 2;
    s.STEUERCOM.NBARRIER = 7;
    allocate_all(s);
    const auto& f = s.FELDDESK;
    EXPECT_EQ(f.WELLWORK.size(), 27u);
    EXPECT_EQ(f.WELLLIST.size(), (3u + 23u) * 4u);
    EXPECT_EQ(f.PROBEDATA.size(), (6u * 4u + 6u) * 2u) << "one layer: still room for positions 0 to 24";
    EXPECT_EQ(f.PROBEPER.size(), 20u * 2u * 3u);
    EXPECT_EQ(s.BILANZCOM.PROBEUNIT, 3001);
    EXPECT_EQ(f.GHBLIST.size(), 20u);
    EXPECT_EQ(f.GHBLIST2.size(), 20u);
    EXPECT_EQ(f.CHDLIST.size(), 45u);
    EXPECT_EQ(f.DRNLIST.size(), 10u);
    EXPECT_EQ(f.RIVLIST.size(), 50u);
    EXPECT_EQ(f.CALLIST.size(), 6u);
    EXPECT_EQ(f.BARRIERS.size(), 35u);
}

TEST_F(ControlTest, ProbeTablesNeedHeat) {
    auto& s = state();
    set_grid(s, 0, 1, 0, 0);
    s.PAKETCOM.IUNIT[1] = 12;
    s.STEUERCOM.MXWELL = 4;
    s.STEUERZUS.NPROBE = 2;
    allocate_all(s);
    EXPECT_EQ(s.FELDDESK.PROBEDATA.size(), 1u);
    EXPECT_EQ(s.BILANZCOM.PROBEUNIT, 0);
}

// Worked by hand for 20 x 10 x 5 = 1000 cells, two components and heat
// (T = 3, NC = 3000), immobile region, MAXBUDGET 2, three stress periods,
// four wells (no probes) and two drains, liquid model:
//   common:  S1 = 200 x 13 + 40 x 1000 + 5 x 3000 = 57600
//            S2 = 20 + 10 + 19 x 1000 + 14 x 3000 + 2 x 1000 = 63030
//   wells:   S1 += 26 x 4 + 40 x 3 x 1 = 224;   drains: S1 += 10 x 2 = 20
//   liquid:  NMAT = 11001, NUNK = 2000, NAUX = 2001, NFLOWCELL = 1000
//            S1 += 6000 + 11001 + 1000 = 18001
//            S2 += 18000 + 2001 + 9000 + 11001 + 9000 = 49002
//   S1 = 75845, S2 = 112032: (187877 x 8) / 1.0E6 + 2 = 3.503016 MB.
TEST_F(ControlTest, MemoryDemandWorkedByHand) {
    auto& s = state();
    auto& sc = s.STEUERCOM;
    sc.NCOL = 20;
    sc.NROW = 10;
    sc.NLAY = 5;
    sc.NCELL = 1000;
    sc.NPhase = 0;
    sc.N_ncomp = 2;
    sc.IHEAT = 1;
    sc.IDUAL = 1;
    sc.N_comptot = 3;
    sc.NCELLCOMP = 3000;
    sc.MAXBUDGET = 2;
    s.ZEITCOM.NPERmod = 3;
    s.PAKETCOM.IUNIT[1] = 12;
    sc.MXWELL = 4;
    sc.MXDRN = 2;
    allocate_all(s);
    EXPECT_EQ(s.FELDDESK.MEMSUM1, 75845.0);
    EXPECT_EQ(s.FELDDESK.MEMSUM2, 112032.0);
    EXPECT_DOUBLE_EQ(brisol::memory_demand_mb(s.FELDDESK), 3.503016);
    EXPECT_EQ(s.FELDDESK.BUDTAB.size(), 21u * 3u);
    brisol::memory_demand_message(s);
    EXPECT_EQ(output(), "\n***** A C T U A L   M E M O R Y  demand:    3.5 MBytes\n");
}

TEST_F(ControlTest, SmallestJobCountsOnlyCommonAndPhaseSets) {
    auto& s = state();
    set_grid(s, 0, 1, 0, 0);  // N = 6, T = 1, NC = 6
    allocate_all(s);
    // S1 = 6 x 9 + 240 + 30 + (36 + 49 + 6); S2 = 10 + 114 + 84 + (54 + 7 + 18 + 49 + 54)
    EXPECT_EQ(s.FELDDESK.MEMSUM1, 415.0);
    EXPECT_EQ(s.FELDDESK.MEMSUM2, 390.0);
}

TEST_F(ControlTest, ClearingRoutinesZeroTheirArrays) {
    auto& s = state();
    set_grid(s, 2, 1, 0, 0);
    allocate_all(s);
    auto& f = s.FELDDESK;
    for (auto* a : {&f.PGAS, &f.SWAT, &f.SVALUES, &f.SYSVEC6, &f.FELD029})
        std::fill(a->begin(), a->end(), 3.0);
    std::fill(f.IBOUND.begin(), f.IBOUND.end(), 4);
    brisol::ZEROTWOPH(6, f.PGAS, f.FELD032, f.FELD031, f.FELD030, f.SWAT, f.FELD027, f.FELD026,
                      f.FELD025, f.FELD024, f.VXG, f.VYG, f.VZG, f.SYSVEC7, f.SYSVEC8, f.SYSAUX,
                      f.IBOUND, 18, 30, 121, f.SVALUES, f.ICOLIDX, f.FACE1, f.FACE2, f.SYSVEC1,
                      f.SYSVEC2, f.SYSVEC3, f.SYSVEC4, f.SYSVEC5, f.SYSVEC6, f.IFACE6, f.FELD029);
    for (const auto* a : {&f.PGAS, &f.SWAT, &f.SVALUES, &f.SYSVEC6, &f.FELD029})
        for (double v : *a) EXPECT_EQ(v, 0.0);
    for (int v : f.IBOUND) EXPECT_EQ(v, 0);
}

// Whether the page holding `p` is resident.
bool resident(const void* p) {
    const auto page = reinterpret_cast<std::uintptr_t>(p) & ~std::uintptr_t(4095);
    unsigned char in = 0;
    EXPECT_EQ(::mincore(reinterpret_cast<void*>(page), 4096, &in), 0);
    return (in & 1) != 0;
}

// The arrays of a liquid model of 8 x 128 x 2 cells: a block of N doubles
// spans four pages or five, one of N ints two or three.
void allocate_paged_model(brisol::State& s) {
    set_grid(s, 0, 1, 0, 0);
    s.STEUERCOM.NCOL = 8, s.STEUERCOM.NROW = 128, s.STEUERCOM.NLAY = 2;
    s.STEUERCOM.NCELL = 2048, s.STEUERCOM.NCELLCOMP = 2048;
    allocate_all(s);
}

TEST_F(ControlTest, PagesOfZerosAreHandedBackAndEveryValueStays) {
    auto& s = state();
    allocate_paged_model(s);
    auto& f = s.FELDDESK;
    // CONC: zeros alone; VCONT: the first layer set, one -0.0 in the second;
    // CELLCODES: codes in the first block, the second block zero.
    for (std::size_t c = 0; c < 1024; ++c) f.VCONT[c] = 1.0 + double(c);
    f.VCONT[1800] = -0.0;
    for (std::size_t c = 0; c < 2048; ++c) f.CELLCODES[c] = int(c % 3);
    const std::vector<double> vcont = f.VCONT;
    const std::vector<int> codes = f.CELLCODES;
    brisol::release_unwritten_pages(s);
    // Before any read: a page whole inside CONC and one whole inside the
    // zero block of the codes go; the pages of the -0.0 and of the set values stay.
    EXPECT_FALSE(resident(f.CONC.data() + 1024));
    EXPECT_FALSE(resident(f.CELLCODES.data() + 2048 + 1024));
    EXPECT_TRUE(resident(&f.VCONT[1800]));
    EXPECT_TRUE(resident(&f.VCONT[100]));
    EXPECT_TRUE(resident(f.CELLCODES.data() + 1024));
    // Every value reads as before (a page handed back reads as zeros).
    for (std::size_t c = 0; c < vcont.size(); ++c)
        EXPECT_EQ(std::bit_cast<std::uint64_t>(f.VCONT[c]), std::bit_cast<std::uint64_t>(vcont[c]))
            << c;
    EXPECT_EQ(f.CELLCODES, codes);
    for (double v : f.CONC) EXPECT_EQ(std::bit_cast<std::uint64_t>(v), 0u);
}

// Arrays whose start-up writers fill some pages alone (the rest stay zero)
// take no memory before they are written, and handing back their zero pages
// reads no page that is not resident (a read would make it resident).
TEST_F(ControlTest, PartlyFilledArraysTakeMemoryOnlyWhereWritten) {
    auto& s = state();
    allocate_paged_model(s);
    auto& f = s.FELDDESK;
    // The start-up scratch is cleared by the well arrays.
    for (const double* a : {f.CONC.data(), f.VZL.data(), f.FACE1.data(), f.COND3.data()})
        EXPECT_FALSE(resident(a + 1024));
    EXPECT_FALSE(resident(f.FELD128.data() + 2048 + 1024));
    EXPECT_FALSE(resident(f.ICELLWK.data() + 1024));
    f.VZL[1024] = 2.0;
    brisol::release_unwritten_pages(s);
    EXPECT_TRUE(resident(&f.VZL[1024]));
    EXPECT_FALSE(resident(f.VZL.data() + 1536));
    EXPECT_FALSE(resident(f.FACE1.data() + 1024));
    for (std::size_t c = 0; c < f.VZL.size(); ++c) EXPECT_EQ(f.VZL[c], c == 1024 ? 2.0 : 0.0) << c;
}

// The velocities and the solver's rows and vectors, which the time steps
// alone write, each step in full: a liquid run holds them back at the
// allocation, a run that transports or has heat does not; once the restart
// letters are known, a run with a restart file takes them at once (the closing
// steps of the start-up), any other before its first step. They then have
// their lengths, present and cleared.
TEST_F(ControlTest, TimeStepArraysAreAllocatedBeforeTheFirstStep) {
    struct Case {
        const char* what;
        int iheat;
        char trans;
        const char* restart;
        bool held;      // held back at the allocation
        bool deferred;  // still, once the restart letters are known
    };
    const Case cases[] = {
        {"liquid flow", 0, 'n', "n", true, true},
        {"restart file read", 0, 'n', "r", true, false},
        {"restart file written", 0, 'n', "w", true, false},
        {"transport", 0, 'y', "n", false, false},
        {"heat", 1, 'n', "n", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        brisol::State s;
        set_grid(s, 0, 1, c.iheat, 0);
        s.STEUERCOM.NCOL = 8, s.STEUERCOM.NROW = 128, s.STEUERCOM.NLAY = 2;
        s.STEUERCOM.NCELL = 2048, s.STEUERCOM.NCELLCOMP = 2048;
        s.SCHALTER.TRANS = c.trans;
        allocate_all(s);
        // The restart letters are answered after the allocation.
        s.NAMENCOM.RESTARTSW = c.restart;
        auto& f = s.FELDDESK;
        const std::vector<double>* arrays[] = {&f.VXL,     &f.VYL,     &f.SVALUES, &f.SYSVEC8,
                                               &f.SYSVEC2, &f.SYSVEC3, &f.SYSVEC5};
        EXPECT_EQ(f.step_arrays_deferred, c.held);
        EXPECT_EQ(brisol::step_arrays_deferred(s), c.deferred);
        if (c.held) {
            for (const auto* a : arrays) EXPECT_EQ(a->size(), 1u);
        }
        brisol::populate_step_arrays(s);
        EXPECT_FALSE(f.step_arrays_deferred);
        for (const auto* a : arrays) {
            ASSERT_GE(a->size(), 2048u);
            EXPECT_TRUE(resident(a->data() + 1024));
            for (double v : *a) EXPECT_EQ(std::bit_cast<std::uint64_t>(v), 0u);
        }
        const std::size_t lengths[] = {f.VXL.size(), f.SVALUES.size(), f.SYSVEC5.size()};
        brisol::populate_step_arrays(s);  // a second call changes nothing
        EXPECT_EQ(f.VXL.size(), lengths[0]);
        EXPECT_EQ(f.SVALUES.size(), lengths[1]);
        EXPECT_EQ(f.SYSVEC5.size(), lengths[2]);
    }
}

TEST_F(ControlTest, StartUpScratchIsClearedAndHandedBack) {
    auto& s = state();
    allocate_paged_model(s);
    auto& f = s.FELDDESK;
    ASSERT_EQ(f.ICELLWK.size(), 2048u);
    for (std::size_t c = 0; c < 2048; ++c) f.ICELLWK[c] = int(c % 5) + 1;
    brisol::release_start_up_scratch(s);
    EXPECT_FALSE(resident(f.ICELLWK.data() + 1024));
    EXPECT_EQ(f.ICELLWK, std::vector<int>(2048, 0));
}

// Clearing the codes and the start-up scratch sets every element to zero, the
// first and last partial pages too, and leaves their whole pages unwritten.
TEST_F(ControlTest, CodesAndScratchAreClearedWithoutTheirPages) {
    auto& s = state();
    allocate_paged_model(s);
    auto& f = s.FELDDESK;
    for (std::size_t c = 0; c < f.CELLCODES.size(); ++c) f.CELLCODES[c] = int(c % 7) - 3;
    brisol::clear_cell_codes(s);
    // Residency before any read (a read would make a page resident).
    EXPECT_FALSE(resident(f.CELLCODES.data() + 1024));
    EXPECT_EQ(f.CELLCODES, std::vector<int>(f.CELLCODES.size(), 0));
    for (std::size_t c = 0; c < f.ICELLWK.size(); ++c) f.ICELLWK[c] = int(c) + 1;
    brisol::allocate_well_arrays(s, 0);
    EXPECT_FALSE(resident(f.ICELLWK.data() + 1024));
    EXPECT_EQ(f.ICELLWK, std::vector<int>(f.ICELLWK.size(), 0));
}

// The cell widths of a liquid run that never transports are held one a row
// and one a column where every cell has its row's and its column's width, bit
// for bit; CellWidths reads every cell's widths as before. A cell of another
// width (cell-increment blocks), a run that transports, heat, a gas model or
// the per-cell property update keep them per cell.
TEST_F(ControlTest, CellWidthsOfRowsAndColumnsAreKeptOnceEach) {
    struct Case {
        const char* what;
        int nphase, iheat, jobctl;
        char trans;
        double start;
        std::size_t odd;  // a cell whose width differs from its row's (6: none)
        double odd_width;
        bool compact;
    };
    const Case cases[] = {
        {"liquid flow", 0, 0, 0, 'n', 0.0, 6, 0.0, true},
        {"one cell of another width", 0, 0, 0, 'n', 0.0, 4, 7.5, false},
        {"a negative zero is another width", 0, 0, 0, 'n', 0.0, 5, -0.0, false},
        {"transport", 0, 0, 0, 'y', 0.0, 6, 0.0, false},
        {"transport from a later time", 0, 0, 0, 'n', 10.0, 6, 0.0, false},
        {"heat", 0, 1, 0, 'n', 0.0, 6, 0.0, false},
        {"gas", 1, 0, 0, 'n', 0.0, 6, 0.0, false},
        {"per-cell property update", 0, 0, 99, 'n', 0.0, 6, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        brisol::State s;
        set_grid(s, c.nphase, 1, c.iheat, 0);
        s.SCHALTER.TRANS = c.trans;
        s.STOFFDAT.TRANSSTART = c.start;
        s.STEUERCOM.JOBCTL = c.jobctl;
        allocate_all(s);
        auto& f = s.FELDDESK;
        // Three columns of 5, 10 and 20 m, two rows of 2 and 0 m (+0).
        for (std::size_t m = 0; m < 6; ++m) {
            f.DYCELL[m] = 5.0 * double(1 << (m % 3));
            f.DXCELL[m] = m < 3 ? 2.0 : 0.0;
        }
        if (c.odd < 6) f.DXCELL[c.odd] = c.odd_width;
        const std::vector<double> dx = f.DXCELL, dy = f.DYCELL;
        brisol::compact_cell_widths(s);
        EXPECT_EQ(f.widths_per_cell, !c.compact);
        EXPECT_EQ(f.DXCELL.size(), c.compact ? 2u : 6u);
        EXPECT_EQ(f.DYCELL.size(), c.compact ? 3u : 6u);
        const brisol::CellWidths w = brisol::CellWidths::of(f, s.STEUERCOM);
        const auto bits = [](double x) { return std::bit_cast<std::uint64_t>(x); };
        for (std::size_t m = 0; m < 6; ++m) {
            EXPECT_EQ(bits(w.dx(m)), bits(dx[m])) << m;
            EXPECT_EQ(bits(w.dy(m)), bits(dy[m])) << m;
            const int i = int(m / 3) + 1, j = int(m % 3) + 1;
            EXPECT_EQ(w.DXCELL[w.row_index(m, i)], dx[m]) << m;
            EXPECT_EQ(w.DYCELL[w.column_index(m, j)], dy[m]) << m;
        }
        brisol::compact_cell_widths(s);  // a second call changes nothing
        EXPECT_EQ(f.DXCELL.size(), c.compact ? 2u : 6u);
    }
}

// The leakance of a grid of 3 x 2 cells a layer in 3 layers (the last layer's
// left at the allocation's zeros): where each layer above the last holds one
// value in every cell, bit for bit, it keeps one value a layer unless the
// property update or a restart file reads it per cell; every cell reads the
// value it held, bit for bit, in either form.
TEST_F(ControlTest, LeakanceOfUniformLayersKeepsOneValueALayer) {
    struct Case {
        const char* what;
        int jobctl;
        const char* restart;
        std::size_t odd;  // a cell of another value (18: none)
        double odd_value;
        bool compact;
    };
    const Case cases[] = {
        {"uniform layers", 0, "n", 18, 0.0, true},
        {"one cell of another value", 0, "n", 9, 3.5, false},
        {"a negative zero beside zeros", 0, "n", 7, -0.0, false},
        {"per-cell property update", 99, "n", 18, 0.0, false},
        {"restart file written", 0, "w", 18, 0.0, false},
        {"restart file read", 0, "r", 18, 0.0, false},
    };
    const auto bits = [](double x) { return std::bit_cast<std::uint64_t>(x); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        brisol::State s;
        set_grid(s, 0, 1, 0, 0);
        auto& sc = s.STEUERCOM;
        sc.NLAY = 3, sc.NCELL = 18, sc.NCELLCOMP = 18;
        sc.JOBCTL = c.jobctl;
        s.NAMENCOM.RESTARTSW = c.restart;
        allocate_all(s);
        auto& f = s.FELDDESK;
        // Layer 1: 2.5E-9; layer 2: +0 (written, as a closed layer's is).
        for (std::size_t m = 0; m < 12; ++m) f.VCONT[m] = m < 6 ? 2.5E-9 : 0.0;
        if (c.odd < 18) f.VCONT[c.odd] = c.odd_value;
        const std::vector<double> before(f.VCONT.begin(), f.VCONT.begin() + 18);
        brisol::compact_leakance(s);
        EXPECT_EQ(f.leakance_per_layer, c.compact);
        EXPECT_EQ(f.VCONT.size(), c.compact ? 3u : before.size() * (c.jobctl == 99 ? 2 : 1));
        const brisol::LayerValues v = brisol::vertical_leakance(f, sc);
        for (std::size_t m = 0; m < 18; ++m) {
            EXPECT_EQ(bits(v[m]), bits(before[m])) << m;
            EXPECT_EQ(bits(v.values[v.index(m, int(m / 6) + 1)]), bits(before[m])) << m;
        }
        brisol::compact_leakance(s);  // a second call changes nothing
        EXPECT_EQ(f.VCONT.size(), c.compact ? 3u : before.size() * (c.jobctl == 99 ? 2 : 1));
    }
}

// The storage arrays and the porosity of a liquid run that never transports,
// on two layers of three cells: each array whose every cell holds its layer's
// value, bit for bit, keeps one value a layer, and LayerValues reads every
// cell's value as before; an array with a cell of other bits (a negative zero
// beside +0) stays per cell. Transport, heat, a gas model, the per-cell
// property update and a restart file keep all three per cell.
TEST_F(ControlTest, StorageAndPorosityOfUniformLayersAreKeptOnceALayer) {
    struct Case {
        const char* what;
        int nphase, iheat, jobctl;
        char trans;
        const char* restart;
        int odd_array;  // 0 SC1, 1 SC2, 2 FELD106 holds one odd cell; -1 none
        std::size_t odd;
        double odd_value;
        bool compact;  // the arrays without the odd cell take one value a layer
    };
    const Case cases[] = {
        {"liquid flow", 0, 0, 0, 'n', "n", -1, 0, 0.0, true},
        {"a cell of other primary storage", 0, 0, 0, 'n', "n", 0, 4, 2.5E-4, true},
        {"a negative zero in the pore storage", 0, 0, 0, 'n', "n", 1, 2, -0.0, true},
        {"a cell of other porosity", 0, 0, 0, 'n', "n", 2, 3, 0.3, true},
        {"transport", 0, 0, 0, 'y', "n", -1, 0, 0.0, false},
        {"heat", 0, 1, 0, 'n', "n", -1, 0, 0.0, false},
        {"gas", 1, 0, 0, 'n', "n", -1, 0, 0.0, false},
        {"per-cell property update", 0, 0, 99, 'n', "n", -1, 0, 0.0, false},
        {"restart file written", 0, 0, 0, 'n', "w", -1, 0, 0.0, false},
        {"restart file read", 0, 0, 0, 'n', "R", -1, 0, 0.0, false},
    };
    const auto bits = [](double x) { return std::bit_cast<std::uint64_t>(x); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        brisol::State s;
        set_grid(s, c.nphase, 1, c.iheat, 0);
        s.STEUERCOM.NROW = 1, s.STEUERCOM.NLAY = 2;  // two layers of three cells
        s.SCHALTER.TRANS = c.trans;
        s.STEUERCOM.JOBCTL = c.jobctl;
        s.NAMENCOM.RESTARTSW = c.restart;
        allocate_all(s);
        auto& f = s.FELDDESK;
        std::vector<double>* arrays[] = {&f.SC1, &f.SC2, &f.FELD106};
        bool* switches[] = {&f.sc1_per_cell, &f.sc2_per_cell, &f.porosity_per_cell};
        // Layer 1 and layer 2 of each array; the pore storage of layer 1 is +0.
        const double layers[3][2] = {{1.0E-4, 2.0E-4}, {0.0, 40.0}, {0.1, 0.2}};
        for (std::size_t a = 0; a < 3; ++a)
            for (std::size_t m = 0; m < 6; ++m) (*arrays[a])[m] = layers[a][m / 3];
        if (c.odd_array >= 0) (*arrays[c.odd_array])[c.odd] = c.odd_value;
        std::vector<double> before[3];
        std::size_t lengths[3];  // SC2 holds its base block with the property update
        for (std::size_t a = 0; a < 3; ++a) {
            before[a] = std::vector<double>(arrays[a]->begin(), arrays[a]->begin() + 6);
            lengths[a] = arrays[a]->size();
        }
        brisol::compact_layer_values(s);
        brisol::compact_layer_values(s);  // a second call changes nothing
        const brisol::LayerValues read[3] = {brisol::primary_storage(f, s.STEUERCOM),
                                             brisol::pore_storage(f, s.STEUERCOM),
                                             brisol::transport_porosity(f, s.STEUERCOM)};
        for (std::size_t a = 0; a < 3; ++a) {
            const bool compact = c.compact && int(a) != c.odd_array;
            EXPECT_EQ(*switches[a], !compact) << a;
            EXPECT_EQ(arrays[a]->size(), compact ? 2u : lengths[a]) << a;
            EXPECT_EQ(read[a].per_cell, !compact) << a;
            for (std::size_t m = 0; m < 6; ++m) {
                EXPECT_EQ(bits(read[a][m]), bits(before[a][m])) << a << " " << m;
                EXPECT_EQ(bits(read[a].at_layer(m, int(m / 3) + 1)), bits(before[a][m]))
                    << a << " " << m;
            }
        }
        allocate_all(s);  // a new allocation holds them per cell again
        EXPECT_TRUE(f.sc1_per_cell && f.sc2_per_cell && f.porosity_per_cell);
        EXPECT_EQ(f.FELD106.size(), 6u);
    }
}

// Start values of the six cells after the start-up: uniform ones keep one
// element unless the heat equation or the per-cell property update reads
// them per cell; values of other bits (-0.0 beside 0.0) stay as they are.
TEST_F(ControlTest, UniformStartValuesKeepOneElement) {
    struct Case {
        const char* name;
        int iheat, jobctl;
        double first, others;
        std::size_t length;  ///< STRT after the release
    };
    const Case cases[] = {
        {"uniform", 0, 0, 50.0, 50.0, 1},     {"one differs", 0, 0, 49.0, 50.0, 6},
        {"signed zeros", 0, 0, -0.0, 0.0, 6}, {"heat", 1, 0, 50.0, 50.0, 12},
        {"property update", 0, 99, 50.0, 50.0, 6},
    };
    for (const Case& c : cases) {
        brisol::State s;
        set_grid(s, 0, 1, c.iheat, 0);
        s.STEUERCOM.JOBCTL = c.jobctl;
        allocate_all(s);
        auto& strt = s.FELDDESK.STRT;
        std::fill(strt.begin(), strt.end(), c.others);
        strt[0] = c.first;
        const std::vector<double> before = strt;
        brisol::release_uniform_start_values(s);
        ASSERT_EQ(strt.size(), c.length) << c.name;
        if (c.length == 1) {
            EXPECT_EQ(strt[0], c.first) << c.name;
        } else {
            for (std::size_t i = 0; i < strt.size(); ++i)
                EXPECT_EQ(std::bit_cast<std::uint64_t>(strt[i]), std::bit_cast<std::uint64_t>(before[i]))
                    << c.name << " " << i;
        }
    }
}

// The six cells of the start-up tests, allocated for a run of nphase, JOBCTL
// jobctl, the flow-mode letter and the restart letters given, without
// transport: thicknesses 2 to 7 m, cell 4 inactive and cell 2 of fixed head,
// HINPUT the thickness where the code is not 0.
brisol::FELDDESK& six_cells(brisol::State& s, int nphase, int jobctl, char stepmode,
                             const char* restart) {
    set_grid(s, nphase, 1, 0, 0);
    s.STEUERCOM.JOBCTL = jobctl;
    s.SCHALTER.STEPMODE = stepmode;
    s.NAMENCOM.RESTARTSW = restart;
    s.SCHALTER.TRANS = 'n';
    allocate_all(s);
    auto& f = s.FELDDESK;
    for (std::size_t m = 0; m < 6; ++m) {
        f.THICK[m] = 2.0 + double(m);
        f.IBOUND[m] = m == 4 ? 0 : m == 2 ? -1 : 1;
        f.HINPUT[m] = f.IBOUND[m] != 0 ? f.THICK[m] : 0.0;
    }
    return f;
}

// The saturated thickness of a liquid run at full thickness: where HINPUT
// holds THICK for every cell of code != 0 and 0 elsewhere, bit for bit, it
// keeps one element and the codes give it; other runs and other values keep
// it per cell. A new allocation holds it per cell again.
TEST_F(ControlTest, FullThicknessComesFromTheCodes) {
    struct Case {
        const char* what;
        int nphase, jobctl;
        char stepmode;
        const char* restart;
        std::size_t odd;  // a cell whose HINPUT differs from the code form (6: none)
        double odd_value;
        bool released;
    };
    const Case cases[] = {
        {"liquid at full thickness", 0, 0, 'c', "n", 6, 0.0, true},
        {"flow-mode letter u", 0, 0, 'u', "n", 6, 0.0, false},
        {"restart file written", 0, 0, 'c', "w", 6, 0.0, false},
        {"restart file read", 0, 0, 'c', "R", 6, 0.0, false},
        {"gas", 1, 0, 'c', "n", 6, 0.0, false},
        {"per-cell property update", 0, 99, 'c', "n", 6, 0.0, false},
        {"an active cell partly full", 0, 0, 'c', "n", 1, 4.0, false},
        {"an inactive cell holding a negative zero", 0, 0, 'c', "n", 4, -0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        brisol::State s;
        auto& f = six_cells(s, c.nphase, c.jobctl, c.stepmode, c.restart);
        if (c.odd < 6) f.HINPUT[c.odd] = c.odd_value;
        const std::vector<double> before = f.HINPUT;
        brisol::release_full_thickness(s);
        EXPECT_EQ(f.thickness_from_codes, c.released);
        EXPECT_EQ(f.HINPUT.size(), c.released ? 1u : 6u);
        EXPECT_EQ(brisol::saturated_thickness(f).size(), c.released ? 0u : 6u);
        if (!c.released) {
            for (std::size_t m = 0; m < 6; ++m)
                EXPECT_EQ(std::bit_cast<std::uint64_t>(f.HINPUT[m]),
                          std::bit_cast<std::uint64_t>(before[m])) << m;
        }
        allocate_all(s);
        EXPECT_FALSE(f.thickness_from_codes);
        EXPECT_EQ(f.HINPUT.size(), 6u);
    }
}

// The face sections of a run of the flow-mode letter 'u' at the start-up:
// where COND1..3 hold the sections formed at the thicknesses HINPUT (THICK
// where the code is not 0) with no cell thin, bit for bit, they keep one
// element and the thin cells' bits are held, all clear; a section one unit
// in the last place off, a restart file or a thickness taken from the codes
// in such a run keep them. A new allocation holds them again.
TEST_F(ControlTest, SaturatedFaceSectionsAreFormedWhereRead) {
    struct Case {
        const char* what;
        const char* restart;
        int odd;  // the face to the next column of this cell is one unit off (-1: none)
        bool from_codes;
        bool released;
    };
    const Case cases[] = {
        {"sections as formed", "n", -1, false, true},
        {"a section one unit off", "n", 1, false, false},
        {"restart file written", "w", -1, false, false},
        {"thickness taken from the codes", "n", -1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        brisol::State s;
        auto& f = six_cells(s, 0, 0, 'u', c.restart);
        for (std::size_t m = 0; m < 6; ++m) {
            f.PERM[m] = 1.0E-12;
            f.DXCELL[m] = 4.0 + double(m % 2);
            f.DYCELL[m] = 5.0;
        }
        const brisol::FormedFaces full = brisol::FormedFaces::of(f, s.STEUERCOM);
        for (std::size_t m = 0; m < 6; ++m) {
            f.COND1[m] = full.row(m), f.COND2[m] = full.column(m), f.COND3[m] = full.layer(m);
        }
        if (c.odd >= 0) f.COND2[std::size_t(c.odd)] = std::nextafter(f.COND2[std::size_t(c.odd)], 1e9);
        f.thickness_from_codes = c.from_codes;
        brisol::release_face_areas(s);
        EXPECT_EQ(f.faces_from_geometry, c.released);
        EXPECT_EQ(f.COND1.size(), c.released ? 1u : 6u);
        EXPECT_EQ(f.thin_cells, c.released ? std::vector<std::uint64_t>(1, 0) : std::vector<std::uint64_t>());
        allocate_all(s);
        EXPECT_FALSE(f.faces_from_geometry);
        EXPECT_TRUE(f.thin_cells.empty());
    }
}

// The start-of-step liquid pressure of a liquid run that shares its solver
// vectors: where HOLD and FELD050 hold the same bits, HOLD holds it and FELD050
// keeps its length unwritten; a part step that ends before the step's end
// hands it to FELD050, or, in the first step of a run whose start level the
// start heads give, nowhere until it is formed into BUFF after the coupled
// step. Runs whose stress input or property update set HOLD and FELD050
// apart, and other bits, keep FELD050; a restart file does not.
TEST_F(ControlTest, StartOfStepLevelLiesInHold) {
    struct Case {
        const char* what;
        int nphase, jobctl, chd;
        char trans;
        const char* restart;
        std::size_t odd;  // a cell whose FELD050 differs from HOLD (6: none)
        double odd_value;
        bool per_cell;     // STRT per cell, else one value
        bool off_heads;    // HOLD off the start heads at cell 1
        bool in_hold, from_heads;
    };
    const Case cases[] = {
        {"liquid flow", 0, 0, 0, 'n', "n", 6, 0.0, false, false, true, true},
        {"start heads per cell", 0, 0, 0, 'n', "n", 6, 0.0, true, false, true, true},
        {"a start level off the start heads", 0, 0, 0, 'n', "n", 6, 0.0, false, true, true, false},
        {"transport", 0, 0, 0, 'y', "n", 6, 0.0, false, false, false, false},
        {"gas", 1, 0, 0, 'n', "n", 6, 0.0, false, false, false, false},
        {"per-cell property update", 0, 99, 0, 'n', "n", 6, 0.0, false, false, false, false},
        {"constant-head package", 0, 0, 20, 'n', "n", 6, 0.0, false, false, false, false},
        {"restart file written", 0, 0, 0, 'n', "w", 6, 0.0, false, false, true, true},
        {"restart file read", 0, 0, 0, 'n', "R", 6, 0.0, false, false, true, true},
        {"one cell differs", 0, 0, 0, 'n', "n", 3, 1.5E5, false, false, false, false},
        {"a negative zero differs", 0, 0, 0, 'n', "n", 5, -0.0, false, false, false, false},
    };
    using Start = brisol::FELDDESK::StepStart;
    const auto bits = [](double x) { return std::bit_cast<std::uint64_t>(x); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        brisol::State s;
        set_grid(s, c.nphase, 1, 0, 0);
        s.STEUERCOM.JOBCTL = c.jobctl;
        s.STEUERCOM.HNOFLO = -999.0;
        s.PAKETCOM.IUNIT[19] = c.chd;
        s.SCHALTER.TRANS = c.trans;
        s.NAMENCOM.RESTARTSW = c.restart;
        s.STOFFDAT.DENS[0] = 998.2;
        allocate_all(s);
        auto& f = s.FELDDESK;
        // Heads of 12 m (per cell 12 + m), cell 5 no-flow, centres 0.5 m apart.
        if (!c.per_cell) f.STRT.assign(1, 12.0);
        for (std::size_t m = 0; m < 6; ++m) {
            f.IBOUND[m] = m == 5 ? 0 : 1;
            f.ZCENTRE[m] = 0.5 * double(m);
            if (c.per_cell) f.STRT[m] = 12.0 + double(m);
            // rho_w g (h - z) + p_atm, by hand.
            const double h = c.per_cell ? 12.0 + double(m) : 12.0;
            f.HOLD[m] = m == 5 ? -999.0 : 998.2 * double(9.81f) * (h - 0.5 * double(m)) + 1.0E5;
        }
        if (c.off_heads) f.HOLD[1] += 1.0;
        f.FELD050 = f.HOLD;
        if (c.odd < 6) f.FELD050[c.odd] = c.odd_value;
        const std::vector<double> before = f.FELD050;
        brisol::release_step_start_level(s);
        EXPECT_EQ(f.hold_keeps_step_start, c.in_hold);
        EXPECT_EQ(f.start_from_heads, c.from_heads);
        EXPECT_EQ(f.FELD050.size(), 6u);
        EXPECT_EQ(brisol::liquid_step_start(f).data(), c.in_hold ? f.HOLD.data() : f.FELD050.data());
        if (!c.in_hold) {
            EXPECT_EQ(f.step_start, Start::FELD050);
            for (std::size_t m = 0; m < 6; ++m) EXPECT_EQ(bits(f.FELD050[m]), bits(before[m])) << m;
            continue;
        }
        // A part step before the step's end hands the start level on once; a
        // second part step leaves it where it went.
        const std::vector<double> start = f.HOLD;
        brisol::keep_step_start_level(f, 6);
        std::fill(f.HOLD.begin(), f.HOLD.end(), 7.0);
        brisol::keep_step_start_level(f, 6);
        EXPECT_EQ(f.step_start, c.from_heads ? Start::HEADS : Start::FELD050);
        if (c.from_heads) {
            EXPECT_TRUE(brisol::liquid_step_start(f).empty());
            std::fill(f.BUFF.begin(), f.BUFF.end(), 3.0);
            brisol::form_step_start_level(s);
            EXPECT_EQ(f.step_start, Start::BUFF);
        }
        const std::span<double> level = brisol::liquid_step_start(f);
        ASSERT_EQ(level.data(), c.from_heads ? f.BUFF.data() : f.FELD050.data());
        for (std::size_t m = 0; m < 6; ++m) EXPECT_EQ(bits(level[m]), bits(start[m])) << m;
        // The step's end: HOLD takes the new level and holds the next step's start.
        std::fill(f.HNEW.begin(), f.HNEW.end(), 2.0E5);
        brisol::hold_next_step_start(f);
        EXPECT_EQ(f.step_start, Start::HOLD);
        EXPECT_FALSE(f.start_from_heads);
        EXPECT_EQ(f.HOLD[0], 2.0E5);
        brisol::keep_step_start_level(f, 6);  // a later step goes to FELD050
        EXPECT_EQ(f.step_start, Start::FELD050);
        EXPECT_EQ(f.FELD050[0], 2.0E5);
        allocate_all(s);
        EXPECT_FALSE(f.hold_keeps_step_start);
        EXPECT_EQ(f.step_start, Start::FELD050);
    }
}

// The rock-type domains of a liquid run without transport: where every cell
// lies in domain 1 they keep that one element; a cell of another domain, a
// gas model, transport or the per-cell property update keep them per cell.
TEST_F(ControlTest, RockDomainsOfALiquidRunKeepOneElement) {
    struct Case {
        const char* what;
        int nphase, jobctl;
        char trans;
        int odd;  // the domain of cell 3 (1: as every other cell)
        bool released;
    };
    const Case cases[] = {
        {"liquid without transport", 0, 0, 'n', 1, true},
        {"a cell of domain 2", 0, 0, 'n', 2, false},
        {"a cell of a negative domain", 0, 0, 'n', -1, false},
        {"transport", 0, 0, 'y', 1, false},
        {"gas", 1, 0, 'n', 1, false},
        {"per-cell property update", 0, 99, 'n', 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        brisol::State s;
        set_grid(s, c.nphase, 1, 0, 0);
        s.STEUERCOM.JOBCTL = c.jobctl;
        s.SCHALTER.TRANS = c.trans;
        allocate_all(s);
        auto& rpdom = s.FELDDESK.RPDOM;
        std::fill(rpdom.begin(), rpdom.end(), 1);
        rpdom[3] = c.odd;
        const std::vector<int> before = rpdom;
        brisol::release_rock_domains(s);
        if (c.released) {
            EXPECT_EQ(rpdom, std::vector<int>{1});
        } else {
            EXPECT_EQ(rpdom, before);
        }
    }
}

}  // namespace
