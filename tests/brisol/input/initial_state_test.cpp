// The initial state: pressures against ρ g (h - z) + 1e5 worked out here,
// hydrostatic columns, the leakance repair and the permeability conversion,
// the component and accuracy checks, the dialog letters, cell codes,
// isotherms, mean pressure, gas fractions, latent heat, the PHREEQC species
// tail, and a run answered at the keyboard and replayed from its batch file.
#include <cmath>
#include <string>
#include <vector>

#include "brisol/input/initial_state.h"
#include "brisol/input/job_file_syntax.h"
#include "brisol/model/property_records.h"
#include "brisol/properties/gas_properties.h"
#include "input_test_support.h"

namespace brisol_test {
namespace {

using namespace brisol;

// The expected pressures are compared to a few units in the last place. With a plain 9.81 they
// would be off by about 4 parts in 100 million and fail.
const double G = 9.8100004196167;  // 9.81 as a single-precision constant

// Quantities whose storage coefficients the preparation asked for, in order.
std::vector<int> storage_calls;
// Model::arrays passes this as the compmass callback. It notes the quantity number and changes no
// array, so a test can check which quantities were asked for and in what order.
void record_storage(State&, int q, const IpvorArrays&) { storage_calls.push_back(q); }

// Every array of the initial state, owned, sized for the grid and the quantities.
struct Model {
    // n is the number of cells and nc the number of cells times quantities. Arrays with several
    // parts hold them one behind the other, each part n or nc long.
    std::size_t n = 0, nc = 0;
    std::vector<double> pliq, pliq1, pliq2, pliq3, pliq4, pgas, pgas1, pgas2, pgas3, pgas4;
    std::vector<double> swat, swat1, swat2, swat3, swat4, swatphr;
    std::vector<double> conc, conc1, conc2, conc3, conc4, conc5, conc6, conc7, concb;
    std::vector<double> concim, concim1, concim2, concim3, concim4, transfer, sp1, sp2, diffus;
    std::vector<double> aldisp, zcentre, thickness, dxcell, dycell, perm, vcont, sc1, sc2;
    std::vector<double> phitr, phiim, headin, pstart, latent, tfreeze, bulkdens, molmasse;
    std::vector<int> ibound, icbund, rpdom, suppmark;
    std::vector<std::string> names, spezi;

    // Sizes follow from the grid alone and from ncomptot, which counts heat as a quantity. Cells
    // start as cubes of 10 m, active in flow, with all values 0; a test then overwrites what it
    // needs, keeping the lengths.
    Model(int nlay, int nrow, int ncol, int ncomptot) {
        n = static_cast<std::size_t>(nlay * nrow * ncol);
        nc = n * static_cast<std::size_t>(ncomptot);
        for (auto* v : {&pliq, &pliq1, &pliq2, &pliq3, &pliq4, &pgas, &pgas1, &pgas2, &pgas3,
                        &pgas4, &swat, &swat1, &swat2, &swat3, &swat4, &swatphr, &zcentre,
                        &thickness, &dxcell, &dycell, &sc1, &phitr, &phiim, &headin, &latent,
                        &tfreeze})
            v->assign(n, 0.0);
        for (auto* v : {&conc, &conc1, &conc2, &conc3, &conc5, &conc6, &conc7, &concb, &concim,
                        &concim1, &concim2, &concim3, &concim4, &transfer, &sp1, &sp2})
            v->assign(nc, 0.0);
        // Three blocks of nc values, checked separately in the test of the start values.
        conc4.assign(3 * nc, 0.0);
        diffus.assign(nc + n, 0.0);
        for (auto* v : {&aldisp, &vcont, &sc2, &pstart}) v->assign(2 * n, 0.0);
        perm.assign(4 * n, 0.0);
        // The first n codes belong to the liquid, the second n to the gas.
        ibound.assign(2 * n, 1);
        // Only the first part starts active. The second part holds the codes of the heat cells, so
        // a test with heat has to switch them on itself.
        icbund.assign(4 * n, 0);
        std::fill_n(icbund.begin(), n, 1);
        rpdom.assign(3 * n, 0);
        // The 5 is there to be cleared; the whole preparation must leave 0.
        suppmark.assign(n, 5);
        bulkdens.assign(static_cast<std::size_t>(nlay), 0.0);
        names.assign(100, "");
        spezi.assign(300, "");
        molmasse.assign(300, 0.0);
        dxcell.assign(n, 10.0);
        dycell.assign(n, 10.0);
        thickness.assign(n, 10.0);
    }

    // The arguments of IPVOR; `nphase` chooses the call form.
    IpvorArrays arrays(int nphase) {
        // The result refers to this object's vectors and does not own them, so what the
        // preparation writes is checked in the Model afterwards. The Model has to live as long as
        // the result is used.
        IpvorArrays a;
        a.pliq = pliq, a.pliq1 = pliq1, a.pliq2 = pliq2, a.pliq3 = pliq3, a.pliq4 = pliq4;
        a.conc = conc, a.conc1 = conc1, a.conc2 = conc2, a.conc3 = conc3, a.conc4 = conc4;
        a.conc5 = conc5, a.conc6 = conc6, a.conc7 = conc7, a.concb = concb;
        a.zcentre = zcentre, a.perm = perm, a.phitr = phitr, a.ibound = ibound, a.icbund = icbund;
        a.aldisp = aldisp, a.vcont = vcont, a.thickness = thickness, a.sp1 = sp1, a.sp2 = sp2;
        a.bulkdens = bulkdens, a.names = names, a.headin = headin, a.suppmark = suppmark;
        a.phiim = phiim, a.transfer = transfer, a.rpdom = rpdom, a.molmasse = molmasse;
        a.spezi = spezi, a.swatphr = swatphr, a.sc1 = sc1, a.sc2 = sc2, a.dxcell = dxcell;
        a.dycell = dycell, a.pstart = pstart, a.latent = latent, a.tfreeze = tfreeze;
        a.diffus = diffus, a.hnoflo = -999.0;
        a.concim = concim, a.concim1 = concim1, a.concim2 = concim2, a.concim3 = concim3;
        a.concim4 = concim4;
        a.compmass = record_storage;
        // The callback list is global to the file, so it is emptied here for each new set of
        // arguments.
        storage_calls.clear();
        // Without a gas phase the gas codes are the same memory as the liquid codes; otherwise
        // they are the second half of ibound.
        a.iboundgas = std::span<int>(ibound).subspan(nphase == 0 ? 0 : n, n);
        if (nphase > 0) {
            a.pgas = pgas, a.pgas1 = pgas1, a.pgas2 = pgas2, a.pgas3 = pgas3, a.pgas4 = pgas4;
        } else {
            // Arrays of a phase that does not exist all share one element holding 4711. A test
            // that finds another number there knows that the preparation wrote to an absent phase.
            a.pgas = a.pgas1 = a.pgas2 = a.pgas3 = a.pgas4 = scratch;
        }
        // Saturations exist from two phases on. With fewer, they and the last two copies of the
        // immobile concentrations point to the shared element too.
        if (nphase >= 2) {
            a.swat = swat, a.swat1 = swat1, a.swat2 = swat2, a.swat3 = swat3, a.swat4 = swat4;
        } else {
            a.swat = a.swat1 = a.swat2 = a.swat3 = a.swat4 = scratch;
            a.concim3 = a.concim4 = scratch;
        }
        return a;
    }
    std::vector<double> scratch = std::vector<double>(1, 4711.0);
};

// Fixture that owns the arrays in m and the current arguments in a. A test calls model(), changes
// inputs in m or in the state, types answers and then runs one stage or all of IPVOR.
class InitialState : public InputTest {
  protected:
    // Grid and quantities; water 1000 kg/m3 and 0.001 Pa s; flow only unless asked.
    void model(int nlay, int nrow, int ncol, int nphase, int ncomp = 0, bool heat = false) {
        set_grid(nlay, nrow, ncol);
        auto& sc = state().STEUERCOM;
        sc.NPhase = nphase;
        sc.N_ncomp = ncomp;
        // Heat counts as one more quantity behind the components. The array sizes in Model depend
        // on this number, so it is set before the Model is built.
        sc.N_comptot = ncomp + (heat ? 1 : 0);
        sc.IHEAT = heat ? 1 : 0;
        sc.IDUAL = 0;
        sc.NCELLCOMP = sc.NCELL * sc.N_comptot;
        state().STOFFDAT.DENS[0] = 1000.0;
        state().STOFFDAT.VISC[0] = 0.001;
        state().STOFFDAT.RHOGAS0 = 1.2;  // ideal gas of 1.2 kg/m3 at 1e5 Pa and 0 °C
        state().STEUERZUS.ZCONST = 1.0;
        // Transport is off here, so a test of concentrations has to set it to y after calling
        // model().
        state().SCHALTER.TRANS = 'n';
        m = std::make_unique<Model>(nlay, nrow, ncol, sc.N_comptot);
        // The batch file is opened only if its unit is free. A second call in the same test must
        // not start the file anew, or the answers recorded for a replay would be lost.
        if (!state().units.is_open(state().EINHEITCOM.batchunit)) batch(false);
    }
    // Builds the arguments anew on each call and empties the list of storage calls. A member set
    // in a is lost at the next args(), so a test that changes one passes a itself afterwards.
    IpvorArrays& args() {
        a = m->arrays(state().STEUERCOM.NPhase);
        return a;
    }
    std::size_t at(int k, int i, int j) { return cell_index(state().STEUERCOM, k, i, j); }
    // Gives a case in a loop a clean state and clean files. The grid and the material values are
    // gone afterwards, so model() has to follow.
    void fresh() {
        TearDown();
        SetUp();
    }
    // Opens batch.con for recording (its control record first) or for replaying.
    void batch(bool replay) {
        auto& units = state().units;
        const int unit = state().EINHEITCOM.batchunit;
        if (!replay) {
            ASSERT_EQ(units.open(unit, "batch.con", common::OpenStatus::replace), 0);
            units.write_record(unit, "INACTIVE batch control");
            // With IBATCH at 0 the answers come from the keyboard and are written to the file;
            // with the unit number they are taken from the file.
            state().STEUERCOM.IBATCH = 0;
        } else {
            units.close(unit);
            ASSERT_EQ(units.open(unit, "batch.con", common::OpenStatus::old_file), 0);
            std::string control;
            // The control record is read past, as it would otherwise be taken for the first
            // answer.
            units.read_record(unit, control);
            state().STEUERCOM.IBATCH = unit;
        }
    }
    std::vector<std::string> batch_lines() {
        // The unit is still open for writing, so its records must be flushed before the file is
        // read by name. Element 0 is the control record and the questions start at 1.
        state().units.flush(state().EINHEITCOM.batchunit);
        return lines_of(read_file("batch.con"));
    }
    std::unique_ptr<Model> m;
    IpvorArrays a;
};

// ---- stage A ------------------------------------------------------------------------

TEST_F(InitialState, HeadsBecomePressuresWithTheWaterTableBand) {
    // A head close to the top of its cell is moved away from it: 29.5 goes down to 25 + 0.4 x 10 =
    // 29 and 30.8 goes up to 25 + 0.6 x 10 = 31. Heads of 100 and 31.0 are outside the band and
    // stay. The factors are single-precision constants, hence the casts.
    struct Case { double head, moved; };
    // Top cell: centre 25, thickness 10, top 30; the band is 1 m around the top.
    for (const Case& c : {Case{100.0, 100.0}, Case{29.5, 25.0 + double(0.4f) * 10.0},
                          Case{30.8, 25.0 + double(0.6f) * 10.0}, Case{31.0, 31.0}}) {
        SCOPED_TRACE(c.head);
        fresh();
        model(3, 1, 1, 0);
        m->zcentre = {25.0, 15.0, 5.0};
        m->pliq = {c.head, 40.0, 40.0};
        // The two inner leakances are positive, so no question about zero leakances comes between
        // the two answers below.
        m->vcont = {1e-5, 1e-5, 0.0, 0.0, 0.0, 0.0};
        set_answers("n\nb\n");
        ipvor_stage_a(state(), args());
        // pstart keeps the head as it was given, while headin and the pressure use the moved one.
        EXPECT_EQ(m->pstart[0], c.head);
        EXPECT_EQ(m->headin[0], c.moved);
        EXPECT_DOUBLE_EQ(m->pliq[0], 1000.0 * G * (c.moved - 25.0) + 1.0e5);
        EXPECT_DOUBLE_EQ(m->pliq[1], 1000.0 * G * (40.0 - 15.0) + 1.0e5);
        EXPECT_DOUBLE_EQ(m->pliq[2], 1000.0 * G * (40.0 - 5.0) + 1.0e5);
        EXPECT_EQ(m->scratch[0], 4711.0);
    }
}

TEST_F(InitialState, HydrostaticColumns) {
    // Four columns of a 2 x 2 x 2 grid: stacked, with a gap of 1 m, top cell
    // inactive, and a 1 x 1 x 3 column whose middle cell is inactive.
    model(2, 2, 2, 0);
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 2; ++j) {
            m->zcentre[at(1, i, j)] = 15.0;
            m->zcentre[at(2, i, j)] = 5.0;
        }
    // The upper cell ends at 15 - 5 = 10 and this one begins at 4 + 5 = 9, which leaves the gap of
    // 1 m that raises the layer question.
    m->zcentre[at(2, 1, 2)] = 4.0;
    m->ibound[at(1, 2, 1)] = 0;
    m->icbund[at(1, 2, 1)] = 0;
    for (std::size_t c = 0; c < 8; ++c) m->pliq[c] = 50.0;
    std::fill_n(m->vcont.begin(), 8, 1.0e-5);
    set_answers("y\nn\n\nb\n");  // hydrostatic; keep the discontinuous layers; pause
    ipvor_stage_a(state(), args());
    // The top cell's pressure comes from its own head of 50 over its centre at 15. The cells below
    // hang on this value and no longer on their own heads.
    const double top = 1000.0 * G * (50.0 - 15.0) + 1.0e5;
    EXPECT_DOUBLE_EQ(m->pliq[at(1, 1, 1)], top);
    // Between touching cells the step is g times half of each cell's thickness times its density.
    // Over the gap the full distance of centres counts, 15 - 4 = 11 m.
    EXPECT_DOUBLE_EQ(m->pliq[at(2, 1, 1)], top + G * (1000.0 * 10.0 + 1000.0 * 10.0) / 2.0);
    EXPECT_DOUBLE_EQ(m->pliq[at(2, 1, 2)], top + 11.0 * 1000.0 * G);
    // The cell above is inactive, so there is nothing to hang on and the pressure follows from the
    // cell's own head.
    EXPECT_DOUBLE_EQ(m->pliq[at(2, 2, 1)], 1000.0 * G * (50.0 - 5.0) + 1.0e5);
    EXPECT_TRUE(contains(output(), " Initial pressure set under hydrostatic conditions  after "
                                   "hydraulic head of top layer, in active cells only !\n"));
    EXPECT_EQ(lines_consumed(), 4);

    fresh();
    model(3, 1, 1, 0);
    m->zcentre = {25.0, 15.0, 5.0};
    m->pliq = {50.0, 50.0, 50.0};
    // The middle cell is inactive, so the bottom cell is tied to the top cell over the whole 20 m
    // between their centres.
    m->ibound[1] = 0;
    m->icbund[1] = 0;
    set_answers("Y\nb\n");
    ipvor_stage_a(state(), args());
    EXPECT_DOUBLE_EQ(m->pliq[2], 1000.0 * G * (50.0 - 25.0) + 1.0e5 + 1000.0 * 20.0 * G);
}

TEST_F(InitialState, GasPressureFollowsTheStaticGasColumn) {
    model(2, 1, 1, 1);
    m->zcentre = {15.0, 5.0};
    m->pliq = {50.0, 50.0};
    // The negative pressure means that none was given. Cell 2 first takes its liquid pressure,
    // about 5.41e5 Pa, which gives a gas density near 6.5 kg/m3. The static step is then 9.81 x
    // (24 + 65) / 2, about 436 Pa above cell 1.
    m->pgas = {2.0e5, -1.0};
    m->vcont[0] = 1.0e-5;
    state().STOFFDAT.RHOGAS0 = 1.2;
    set_answers("y\nb\n");
    ipvor_stage_a(state(), args());
    // Cell 2 took its liquid pressure as its gas pressure, then the static column
    // with the ideal-gas densities 1.2 kg/m3 x P / 1e5 Pa at those pressures.
    const double rg1 = 1.2 * 2.0, rg2 = 1.2 * (1000.0 * G * (50.0 - 5.0) + 1.0e5) / 1.0e5;
    EXPECT_DOUBLE_EQ(m->pgas[1], 2.0e5 + G * (rg1 * 10.0 + rg2 * 10.0) / 2.0);
    EXPECT_EQ(m->pgas[0], 2.0e5);
    EXPECT_TRUE(contains(output(), " Initial gas pressure set under static conditions "));
}

// A fraction of 1.5 is cut to 1.0. In the copies the second gas becomes the rest to 1, so 0.7 and
// 0.7 turn into 1 - 1 = 0 and 1 - 0.25 = 0.75, while the working array keeps the 0.7. Temperatures
// are not limited.
TEST_F(InitialState, StartValuesOfTheConcentrationsAndTheirCopies) {
    model(1, 1, 2, 0, 2, true);
    state().SCHALTER.TRANS = 'y';
    state().SCHALTER.GASMAIN = 1;
    state().SCHALTER.GASSECOND = 2;
    m->icbund[2] = 1;  // HEATCODE of cell 1; cell 2 has none
    m->conc = {1.5, 0.25, 0.7, 0.7, 12.0, 40.0};
    set_answers("n\nb\n");
    ipvor_stage_a(state(), args());
    EXPECT_EQ(m->conc, (std::vector<double>{1.0, 0.25, 0.7, 0.7, 12.0, 40.0}));
    EXPECT_EQ(m->conc1, (std::vector<double>{1.0, 0.25, 0.0, 0.75, 12.0, 40.0}));
    EXPECT_EQ(m->conc7, m->conc1);
    EXPECT_EQ(std::vector<double>(m->conc4.begin(), m->conc4.begin() + 6), m->conc1);
    EXPECT_EQ(std::vector<double>(m->conc4.begin() + 12, m->conc4.end()),
              (std::vector<double>{1.0, 0.25, 0.0, 0.0, 12.0, 40.0}));  // block 3: no second gas
    // The 40.0 belongs to a cell without a heat code and is left out, so both limits end at 12.
    EXPECT_EQ(state().NAMENCOM.TBOUNDHI, 12.0);  // running minimum over heat cells
    EXPECT_EQ(state().NAMENCOM.TBOUNDLO, 12.0);  // running maximum
}

TEST_F(InitialState, LeakanceRepair) {
    // 1 x 1 x 3 column, cells 10 m thick, K 1e-4 m/s; pair 1-2 and pair 2-3.
    struct Case {
        // v12 and v23 are the leakances given, k3 is the conductivity of the bottom cell, and
        // gap12 lowers the two lower cells by 1 m. A computed leakance is conductivity over
        // distance, 1e-4 / 10 = 1e-5, and the factor -0.1 makes it 1e-6.
        const char* name;
        double v12, v23, k3;
        bool gap12;
        std::string answers;
        double r12, r23;  // repaired leakances before the conversion
    };
    const std::vector<Case> cases{
        {"negative is an anisotropy factor", -0.1, 2.0e-5, 1e-4, false, "n\nb\n", 1.0e-6, 2.0e-5},
        {"zero replaced", 0.0, 2.0e-5, 1e-4, false, "n\ny\n\nb\n", 1.0e-5, 2.0e-5},
        {"zero kept", 0.0, 2.0e-5, 1e-4, false, "n\nn\nb\n", 0.0, 2.0e-5},
        {"separated and replaced", 3.0e-5, 0.0, 1e-4, true, "n\ny\n\ny\n\nb\n", 1.0e-5, 1.0e-5},
        {"separated, not replaced", 3.0e-5, 0.0, 1e-4, true, "n\ny\n\nn\nb\n", 0.0, 0.0},
        {"conductivity 0", 3.0e-5, 2.0e-5, 0.0, false, "n\nb\n", 3.0e-5, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        model(3, 1, 1, 0);
        // With the gap the top cell ends at 20 and the second begins at 19, while cells 2 and 3
        // still touch.
        m->zcentre = {25.0, c.gap12 ? 14.0 : 15.0, c.gap12 ? 4.0 : 5.0};
        m->pliq = {40.0, 40.0, 40.0};
        m->perm = std::vector<double>(12, 0.0);
        m->perm[0] = m->perm[1] = 1.0e-4;
        m->perm[2] = c.k3;
        m->vcont[0] = c.v12;
        m->vcont[1] = c.v23;
        set_answers(c.answers);
        ipvor_stage_a(state(), args());
        const double f = 1.0e-6 / G;  // (η/ρ)/g with water
        // The tolerance is relative to the expected value; the tiny addition keeps the bound above
        // zero where a leakance of 0 is expected.
        EXPECT_NEAR(m->vcont[0], c.r12 * f, 1e-12 * c.r12 * f + 1e-300);
        EXPECT_NEAR(m->vcont[1], c.r23 * f, 1e-12 * c.r23 * f + 1e-300);
        // One line is used for each line end in the answers, so no question or pause is missing
        // and none is asked twice.
        EXPECT_EQ(lines_consumed(), static_cast<int>(std::count(c.answers.begin(), c.answers.end(), '\n')));
    }
    // The last case: the anisotropy factor of the positive leakance is v / Kh.
    EXPECT_DOUBLE_EQ(m->vcont[3], 3.0e-5 / 1.0e-5);
}

// Conductivity is multiplied by viscosity over density and g: 1e-4 x 1e-6 / 9.81 = 1.019e-11. With
// water alone the choice of basis makes no difference, so all four answers, the empty one
// included, lead to the same number.
TEST_F(InitialState, ConductivityBecomesPermeability) {
    for (const char* answer : {"b", "i", "B", ""}) {
        SCOPED_TRACE(answer);
        fresh();
        model(1, 1, 2, 0);
        m->pliq = {40.0, 40.0};
        m->perm[0] = 1.0e-4;
        set_answers(std::string("n\n") + answer + "\n");
        ipvor_stage_a(state(), args());
        EXPECT_NEAR(m->perm[0], 1.0193679e-11, 1e-18);
    }
}

// With one layer there is nothing to ask about gaps or leakances, yet both questions leave a
// record answered n. The batch file therefore keeps its order for any number of layers.
TEST_F(InitialState, SingleLayerModelConsumesLayerAndLeakanceRecords) {
    model(1, 1, 2, 0);
    m->pliq = {40.0, 40.0};
    m->perm[0] = m->perm[1] = 1.0e-4;
    batch(false);
    set_answers("n\nb\n");
    ipvor_stage_a(state(), args());
    const std::vector<std::string> lines = batch_lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], " n             Initial HYDROSTATIC conditions (y) or NOT (N) ?");
    EXPECT_EQ(lines[2], " n             Discontinuous layer, separate layers (y/n) ? ");
    EXPECT_EQ(lines[3], " n             Vertical leakage");
    EXPECT_EQ(lines[4], " b            Conductivity calculation");
    const std::vector<double> perm = m->perm;
    // Replayed: no typed line, the same conversion.
    batch(true);
    set_answers("");
    // The first run turned heads into pressures and conductivities into permeabilities in place,
    // so the inputs are set again before the replay.
    m->pliq = {40.0, 40.0};
    m->perm[0] = m->perm[1] = 1.0e-4;
    ipvor_stage_a(state(), args());
    EXPECT_EQ(state().STEUERCOM.IBATCH, state().EINHEITCOM.batchunit);
    EXPECT_EQ(m->perm, perm);
    std::string rest;
    // All four records have been used up, which shows that the replay reads the unasked questions
    // too and stays in step.
    EXPECT_NE(state().units.read_record(state().EINHEITCOM.batchunit, rest), common::IO_OK);
}

// A q is neither yes nor no, so the next record is taken as the answer to the same question. If
// the bad record were used or the rest not shifted, the leakance and conductivity answers would
// come from the wrong lines.
TEST_F(InitialState, ReplayedLayerAnswerRepeatsUntilYesOrNo) {
    model(2, 1, 1, 0);
    m->zcentre = {15.0, 4.0};  // a gap of 1 m between the layers
    m->pliq = {50.0, 50.0};
    m->vcont[0] = 1.0e-5;
    m->perm = std::vector<double>(8, 1.0e-4);
    // model() has already opened the file for recording; it must be closed before its text can be
    // replaced by hand.
    state().units.close(state().EINHEITCOM.batchunit);
    write_file("batch.con", "ACTIVE batch\nn  hydrostatic\nq  layer\nY  layer\nn  leakage\nb  basis\n");
    batch(true);
    set_answers("");
    ipvor_stage_a(state(), args());
    // Pauses are not waited for either when the answers come from the file.
    EXPECT_EQ(lines_consumed(), 0);
    EXPECT_EQ(m->vcont[0], 0.0);  // separated, and separated pairs are not replaced
    EXPECT_TRUE(contains(listing(), " q\n"));
    EXPECT_TRUE(contains(output(), " Layering is not continuously (bottom(k)-top(k+1) > 0.) in       1 cells !"));
    std::string rest;
    EXPECT_NE(state().units.read_record(state().EINHEITCOM.batchunit, rest), common::IO_OK);
}

// ---- stage B ------------------------------------------------------------------------

TEST_F(InitialState, ComponentNamesAndAccuracies) {
    model(1, 1, 1, 0, 12);
    state().SCHALTER.TRANS = 'y';
    for (int q = 1; q <= 12; ++q) {
        m->names[q - 1] = "c" + std::to_string(q);
        state().KOMPLIST.LIQLIST[q - 1] = q;
        state().STOFFDAT.EPS[q - 1] = 10.0;
    }
    // An empty and an all-blank name both get comp. and the component's number; number 12 checks
    // that two digits work.
    m->names[2] = "";
    m->names[11] = "   ";
    // The sign of an accuracy is a switch. A negative one turns the upwind suppression off for
    // that component, and its amount is used like a positive one.
    state().STOFFDAT.EPS[0] = -10.0;
    state().STOFFDAT.eps_P = 0.01;
    state().STEUERCOM.COUPLTOL = 0.5;
    ipvor_stage_b(state(), args());
    EXPECT_EQ(m->names[2], "comp.3");
    EXPECT_EQ(m->names[11], "comp.12");
    const auto& sd = state().STOFFDAT;
    // Accuracies are given in millionths, so 10 becomes 1e-5. The factor is a single-precision
    // constant, and a plain 1e-6 would miss the exact comparison.
    EXPECT_EQ(sd.EPS[0], 10.0 * double(1.0E-6f));
    EXPECT_EQ(sd.NOUPWIND[0], 1);
    EXPECT_EQ(sd.NOUPWIND[1], 0);
    EXPECT_EQ(sd.ALLNOUPWIND, 1);
    // The transport's bounds list follows the flags.
    EXPECT_EQ(state().KOMPLIST.BOUNDLIST[0], 1);
    EXPECT_EQ(state().KOMPLIST.BOUNDLIST[1], 0);
    EXPECT_EQ(state().KOMPLIST.BOUNDSTARTSW, 1);
    // The pressure accuracy is scaled by 1e5, from 0.01 to 1000. The first threshold is then 0.09
    // x 1000 x 0.5 = 45 and uses the coupling tolerance; that of a component is a hundredth of its
    // accuracy, 1e-7.
    EXPECT_DOUBLE_EQ(sd.eps_P, 1000.0);
    EXPECT_DOUBLE_EQ(sd.EPSTHR[0], 0.09 * 1000.0 * 0.5);
    EXPECT_DOUBLE_EQ(sd.EPSTHR[1], 0.01 * 10.0 * double(1.0E-6f));
    EXPECT_DOUBLE_EQ(sd.EPSMIN, 10.0 * double(1.0E-6f));
    EXPECT_DOUBLE_EQ(sd.REFCONC[0], 10.0 * double(1.0E-6f) * 1.0e-5);  // all start values 0
    EXPECT_TRUE(contains(listing(), " Comp.  1: c1                       , accuracy EPS=  1.000E-05, "
                                    "Maximum Csat=  0.000E+00, without NEGATIVE UPWIND SUPPRESSION\n"));
    // With PHREEQC the components are all with or all without suppression.
    fresh();
    model(1, 1, 1, 0, 2);
    state().SCHALTER.TRANS = 'y';
    state().SCHALTER.PHREEQCSW = 'y';
    // One component asks to go without suppression and the other does not. The mix is settled for
    // suppression, so both flags and the bounds list end at 0.
    state().STOFFDAT.EPS[0] = -10.0;
    state().STOFFDAT.EPS[1] = 10.0;
    ipvor_stage_b(state(), args());
    EXPECT_EQ(state().STOFFDAT.NOUPWIND[0], 0);
    EXPECT_EQ(state().STOFFDAT.NOUPWIND[1], 0);
    EXPECT_EQ(state().STOFFDAT.ALLNOUPWIND, 0);
    EXPECT_EQ(state().KOMPLIST.BOUNDLIST[0], 0);
    EXPECT_EQ(state().KOMPLIST.BOUNDSTARTSW, 0);
}

TEST_F(InitialState, CrankNicholsonAnswers) {
    // One letter carries two settings. Yes or an empty line sets cnoad to cno and no keeps it,
    // while a capital letter of either kind also switches OBSALLSTEPS on.
    struct Case { const char* typed; double cnoad; int obs; };
    for (const Case& c : {Case{"", 0.5, 0}, Case{"n", 1.0, 0}, Case{"Y", 0.5, 1}, Case{"N", 1.0, 1}}) {
        SCOPED_TRACE(c.typed);
        fresh();
        model(1, 1, 1, 0);
        state().STEUERCOM.cno = 0.5;
        state().STEUERCOM.cnoad = 1.0;
        set_answers(std::string(c.typed) + "\n");
        ipvor_stage_b(state(), args());
        EXPECT_EQ(state().STEUERCOM.cnoad, c.cnoad);
        EXPECT_EQ(state().STEUERCOM.OBSALLSTEPS, c.obs);
        EXPECT_TRUE(contains(output(), " SET the value cnoad = cno = 5.000E-01 (Y/n) ?\n"));
    }
}

TEST_F(InitialState, PorosityComparison) {
    // The flow porosity is the storage value over the cell area, 25 / 100 = 0.25. A difference of
    // 0.0002 passes and 0.0003 raises the question. F copies the flow value to the transport, T
    // the transport value to the flow, 0.2503 x 100 = 25.03, and any other letter leaves both as
    // they are.
    struct Case { double phitr; bool asked; std::string typed; double phitr_after, sc2_after; };
    for (const Case& c : {Case{0.2502, false, "", 0.2502, 25.0}, Case{0.2503, true, "f", 0.25, 25.0},
                          Case{0.2503, true, "T", 0.2503, 25.03}, Case{0.2503, true, "x", 0.2503, 25.0}}) {
        SCOPED_TRACE(c.typed);
        fresh();
        model(1, 1, 1, 0);
        state().SCHALTER.TRANS = 'y';
        m->sc2[0] = 0.25 * 100.0;  // flow porosity 0.25 in a 10 m x 10 m cell
        m->phitr[0] = c.phitr;
        set_answers(c.typed + "\n");
        ipvor_stage_b(state(), args());
        EXPECT_EQ(contains(output(), "FLOW-porosity and TRANSPORT-porosity are not equal in      1 cells !"),
                  c.asked);
        EXPECT_DOUBLE_EQ(m->phitr[0], c.phitr_after);
        EXPECT_DOUBLE_EQ(m->sc2[0], c.sc2_after);
    }
}

// In cell 1 the mobile 0.3 and immobile 0.8 add up to 1.1, more than the cell holds, while cell 2
// has 0.4 and is not listed. A transfer coefficient in one cell is enough for a component to pass.
TEST_F(InitialState, DoublePorosityChecks) {
    model(1, 1, 2, 0, 2);
    state().SCHALTER.TRANS = 'y';
    state().STEUERCOM.IDUAL = 1;
    state().KOMPLIST.LIQLIST = {1, 2};
    m->sc2 = {30.0, 30.0, 0.0, 0.0};
    m->phitr = {0.3, 0.3};
    m->phiim = {0.8, 0.1};
    m->transfer = {0.0, 0.0, 0.0, 1.0e-3};  // component 2 has a coefficient in cell 2
    set_answers("\n");
    ipvor_stage_b(state(), args());
    EXPECT_TRUE(contains(output(), " ERROR: porosity false in j,i,k =   1   1   1 mobile porosity =  "
                                   "3.000E-01  immobile p.=  8.000E-01\n"));
    EXPECT_FALSE(contains(output(), "j,i,k =   2"));
    EXPECT_TRUE(contains(output(), "  Component   1 has no transfer coefficients <> ZERO !"));
    EXPECT_FALSE(contains(output(), "  Component   2 has no transfer"));
    // The porosity error and the transfer message share one pause.
    EXPECT_EQ(lines_consumed(), 1);
}

// ---- stage C ------------------------------------------------------------------------

TEST_F(InitialState, DominatingPhaseAndIterationLetters) {
    // The dominating letter also sets the upwind choice, -1 for a capital and 0 otherwise; a
    // capital X is stored as n. The iteration letter selects the scheme, and its case selects
    // suppression, 1 for small and -1 for capital. An empty line means scheme 1 without
    // suppression.
    struct Case { const char* dom; char letter; int upwind; const char* iter; int scheme, suppress; };
    const std::vector<Case> cases{
        {"G", 'g', -1, "n", 2, 1}, {"X", 'n', -1, "N", 2, -1}, {"x", 'x', 0, "P", 1, -1},
        {"", 'n', 0, "p", 1, 1},   {"l", 'l', 0, "s", 4, 1},   {"L", 'l', -1, "d", 3, 1},
        {"g", 'g', 0, "", 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dom) + "/" + c.iter);
        fresh();
        model(1, 1, 2, 2);
        m->pliq = {2.0e5, 3.0e5};
        m->pgas = {2.5e5, 3.5e5};
        m->swat = {0.5, 0.5};
        set_answers(std::string(c.dom) + "\n" + c.iter + "\n");
        ipvor_stage_c(state(), args());
        const auto& sc = state().STEUERCOM;
        EXPECT_EQ(sc.DOMLETTER, c.letter);
        EXPECT_EQ(sc.UPWIND2PH, c.upwind);
        EXPECT_EQ(sc.ITERSCHEME, c.scheme);
        EXPECT_EQ(sc.ITERSCHEME0, c.scheme);
        EXPECT_EQ(sc.SUPPRESS, c.suppress);
        // Without capillary pressure (domain 0) the dominating phase sets the other's pressure.
        if (c.letter == 'g') {
            EXPECT_EQ(m->pliq, m->pgas);
        } else if (c.letter == 'l') {
            EXPECT_EQ(m->pgas, m->pliq);
        } else {
            EXPECT_EQ(m->pgas, (std::vector<double>{2.5e5, 3.5e5}));
        }
        // The copies are compared after the dominating phase has overwritten the other pressure,
        // so they must be made behind that step.
        EXPECT_EQ(m->pliq1, m->pliq);
        EXPECT_EQ(m->pgas4, m->pgas);
        EXPECT_EQ(m->swat3, m->swat);
    }
    // The output still belongs to the last case, where the empty answer chose the iteration.
    EXPECT_TRUE(contains(output(), "     Selected:  PICARD iteration without dry/waterfilled cell suppression !\n"));
}

TEST_F(InitialState, CellCodesOfTemperatureOnlyAndTwoPhaseCells) {
    // Cells (L, G): A (0, 1), B (1, 0), C/D/E (1, -1) by the dominating letter, equal (1, 1).
    struct Case { const char* dom; int L, G, L_after, G_after; const char* warning; };
    const std::vector<Case> cases{
        {"n", 0, 1, 0, 0, "\"LIQUID\" is passive, \"GAS/OIL\" is active/boundary in     1 cells !"},
        {"n", 1, 0, 0, 0, "\"GAS/OIL\" is passive, \"LIQUID\" is active/boundary in     1 cells !"},
        {"l", 1, -1, 1, 1, "Liquid is dominant phase, therefore set:  GAS = LIQUID !"},
        {"g", 1, -1, -1, -1, "Gas/oil is dominant phase, therefore set:  LIQUID = GAS !"},
        {"x", 1, -1, 1, -1, "No dominant phase, therefore no change. Please check the index !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning);
        fresh();
        model(1, 1, 2, 2);
        m->pliq = {2.0e5, 2.0e5};
        m->pgas = {2.0e5, 2.0e5};
        // The first cell has the pair of codes under test, liquid in element 0 and gas in element
        // 2. The second cell is active in both phases, so the model does not become empty and the
        // count in the message stays at 1.
        m->ibound = {c.L, 1, c.G, 1};
        set_answers(std::string(c.dom) + "\np\n\n");
        ipvor_stage_c(state(), args());
        EXPECT_EQ(m->ibound[0], c.L_after);
        EXPECT_EQ(m->ibound[2], c.G_after);
        EXPECT_TRUE(contains(output(), c.warning));
        EXPECT_EQ(lines_consumed(), 3);  // two answers and the pause
    }
    // A temperature-only cell becomes passive and keeps its temperature.
    fresh();
    model(1, 1, 2, 0, 0, true);
    state().SCHALTER.TRANS = 'y';
    // The heat codes stand in the second part of icbund, so with two cells this is the heat code
    // of cell 1. The value is the one for a cell that is simulated for temperature alone.
    m->icbund[2] = -98765;
    m->conc = {12.0, 14.0};
    ipvor_stage_c(state(), args());
    EXPECT_EQ(m->icbund[0], 0);
    EXPECT_EQ(m->icbund[2], 1);
    EXPECT_EQ(m->ibound[0], 0);
    EXPECT_EQ(state().STEUERCOM.NTEMPONLY, 1);
    // The temperatures are kept in the second half of pstart, for the passive cell as well.
    EXPECT_EQ(m->pstart[2], 12.0);
    EXPECT_EQ(m->pstart[3], 14.0);
    EXPECT_TRUE(contains(output(), " ATTENTION: Flow/transport simulation is set passive - however "
                                   "temperature simulation active in       1 cells !"));
}

// ---- stage D ------------------------------------------------------------------------

TEST_F(InitialState, PhaseSumsAndTheInitialMasses) {
    model(1, 1, 2, 0, 2);
    state().SCHALTER.TRANS = 'y';
    state().KOMPLIST.LIQLIST[0] = 1;
    state().KOMPLIST.LIQLIST[1] = 2;
    // The first two numbers are component 1 and the last two component 2. Cell 1 adds up to
    // 1.00000005, which is within the tolerance, and cell 2 to 1.0000002, which is counted.
    m->conc = {0.5, 0.5, 0.50000005, 0.5000002};
    set_answers("\n");
    EXPECT_EQ(run([&] { ipvor_transport_checks(state(), args()); }), -1);  // returns
    // The initial masses are requested for both components, although the sum in one cell is wrong;
    // the message does not end the run.
    EXPECT_EQ(storage_calls, (std::vector<int>{1, 2}));
    EXPECT_TRUE(contains(output(), " ERROR: Sum of concentrations in LIQUID < 0 or > 1 in     1 cells !\n"));
    EXPECT_FALSE(contains(output(), "GAS/Oil"));
    EXPECT_EQ(lines_consumed(), 1);
}

TEST_F(InitialState, GasComponentWithoutRealGasData) {
    model(1, 1, 1, 2, 2);
    state().SCHALTER.TRANS = 'y';
    state().STEUERCOM.IREALGAS = 1;
    state().KOMPLIST.GASLIST = {1, 2};
    state().KOMPLIST.NGASCOMP = 2;
    auto& ix = state().properties->SPECIES.GASTABIDX;
    // Component 2 gets a range for its gas factors and one for its specific heats. Component 1 has
    // neither, so both warnings must name it alone.
    ix[1][ZG_FIRST] = 1, ix[1][ZG_LAST] = 20, ix[1][CP_FIRST] = 1, ix[1][CP_LAST] = 12;
    m->conc = {0.5, 0.5};
    set_answers("\n");
    EXPECT_EQ(run([&] { ipvor_transport_checks(state(), args()); }), -1);  // returns
    // Component 1 has no tables: both warnings, the initial masses of both, the pause.
    EXPECT_EQ(output(), "\n WARNING: Component  1 (gas) has no real gas factor - data input !\n"
                        "\n WARNING: Component  1 (gas) has no specific heat - data input !\n");
    EXPECT_EQ(storage_calls, (std::vector<int>{1, 2}));
    EXPECT_EQ(lines_consumed(), 1);
}

TEST_F(InitialState, IsothermsRaiseTheLiquidStartValue) {
    // With sorbed amount s = 1e-4 and C = 1000 c, type 1 solves s = p1 C, giving c = 5e-4. Type 2
    // solves s = p1 C^p2: (1e-4 / 0.1)^2 = 1e-6, so c = 1e-9. Type 3 solves s = p1 C / (1 + p2 C):
    // 1e-4 / (0.2 - 0.1) = 1e-3, so c = 1e-6. The result replaces the start value only if it is
    // larger.
    struct Case { int isotherm; double p1, p2, start, expected; };
    const std::vector<Case> cases{
        {1, 2.0e-4, 0.0, 1.0e-4, 5.0e-4},  {1, 2.0e-4, 0.0, 9.0e-4, 9.0e-4},
        {2, 0.1, 0.5, 0.0, 1.0e-9},        {3, 0.2, 1000.0, 0.0, 1.0e-6},
        {1, 0.0, 0.0, 3.0e-4, 3.0e-4},     {3, 0.1, 1000.0, 3.0e-4, 3.0e-4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.isotherm);
        fresh();
        model(1, 1, 1, 0, 2);
        state().SCHALTER.TRANS = 'y';
        state().KOMPLIST.LIQLIST[0] = 1;
        state().KOMPLIST.SOLIDLIST[0] = -2;  // component 2 is the sorbed form of 1
        state().KOMPLIST.SOLIDLIST[1] = 2;
        m->names[0] = "Dissolved";
        m->names[1] = "Sorbed";
        m->conc = {c.start, 1.0e-4};
        m->conc2 = {c.start, 1.0e-4};
        m->sp1[0] = c.p1;
        m->sp2[0] = c.p2;
        // This sets the isotherm in a, and the next line passes a directly; another args() would
        // build the arguments again without it.
        args().isotherm = c.isotherm;
        run([&] { ipvor_transport_checks(state(), a); });
        EXPECT_NEAR(m->conc[0], c.expected, 1e-15 * c.expected);
        // The message appears only when the start value was raised. Parameters of 0, and a type 3
        // amount at its limit p1 / p2 = 1e-4, have no solution and leave the start value alone.
        EXPECT_EQ(contains(output(), "AD/DESORPTION"), c.expected != c.start);
        if (c.expected != c.start) {
            EXPECT_EQ(m->conc1[0], m->conc[0]);
            EXPECT_EQ(m->conc3[0], m->conc[0]);
        }
    }
}

TEST_F(InitialState, MeanPressureAndAccuracy) {
    // The mean is taken over active cells; without any it is set to 1e5 Pa. The scale becomes a
    // power of ten, 1e-5 for 2e5 Pa and 1e-6 for 5e6 Pa.
    struct Case { double p; int active; double pmean, pscale; };
    for (const Case& c : {Case{2.0e5, 1, 2.0e5, 1.0e-5}, Case{5.0e6, 1, 5.0e6, 1.0e-6},
                          Case{2.0e5, 0, 1.0e5, 1.0e-5}}) {
        SCOPED_TRACE(c.p);
        fresh();
        model(1, 1, 2, 0);
        m->pliq = {c.p, c.p};
        m->ibound = {c.active, c.active, 0, 0};
        state().STOFFDAT.eps_P = 100.0;
        ipvor_final_arrays(state(), args());
        EXPECT_EQ(state().STOFFDAT.PMEAN, c.pmean);
        EXPECT_EQ(a.pmeanout, c.pmean);
        EXPECT_EQ(state().STOFFDAT.PSCALE, c.pscale);
        // The saturation accuracy follows the scaled pressure accuracy but is limited to 1e-4:
        // with 1e-5 x 100 = 1e-3 the limit applies.
        EXPECT_EQ(state().STOFFDAT.eps_Sw, std::min(1.0e-4, c.pscale * 100.0));
        if (!c.active) {
            // Inactive cells end with the no-flow value that Model::arrays passes as hnoflo.
            EXPECT_EQ(m->pliq, (std::vector<double>{-999.0, -999.0}));
        }
    }
}

TEST_F(InitialState, OrderCodeOfTheGrid) {
    struct Case { int ncol, nrow, nlay, code; };
    for (const Case& c : {Case{50, 40, 3, 123}, Case{40, 50, 3, 132}, Case{3, 50, 40, 231},
                          Case{3, 40, 50, 321}, Case{50, 3, 40, 213}, Case{40, 3, 50, 312}})
        EXPECT_EQ(grid_order_code(c.ncol, c.nrow, c.nlay), c.code) << c.ncol << "/" << c.nrow;
}

TEST_F(InitialState, GasFractionsAreNormalised) {
    model(1, 1, 2, 2, 2);
    state().SCHALTER.TRANS = 'y';
    state().KOMPLIST.GASLIST[0] = 1;
    state().KOMPLIST.GASLIST[1] = 2;
    state().KOMPLIST.NGASCOMP = 2;
    m->swat = {0.5, 1.0};
    // In cell 1 the two gases add up to 0.5 and are divided by that sum, 0.3 to 0.6 and 0.2 to
    // 0.4. Cell 2 is full of water and has no gas to normalise, so it is not counted either.
    m->conc = {0.3, 0.3, 0.2, 0.2};
    m->pgas = {1e5, 1e5};
    set_answers("\n");
    ipvor_final_arrays(state(), args());
    EXPECT_DOUBLE_EQ(m->conc[0], 0.6);
    EXPECT_DOUBLE_EQ(m->conc[2], 0.4);
    EXPECT_EQ(m->conc[1], 0.3);  // full water saturation: kept
    EXPECT_EQ(m->conc2, m->conc);
    EXPECT_TRUE(contains(output(), " WARNING: Sum of gas concentrations < 1. in     1 cells !"));
    EXPECT_EQ(lines_consumed(), 1);
    // One gas component becomes 1 and is not counted.
    fresh();
    model(1, 1, 1, 2, 1);
    state().SCHALTER.TRANS = 'y';
    state().KOMPLIST.GASLIST[0] = 1;
    state().KOMPLIST.NGASCOMP = 1;
    m->swat = {0.5};
    m->conc = {0.3};
    ipvor_final_arrays(state(), args());
    EXPECT_EQ(m->conc[0], 1.0);
    EXPECT_FALSE(contains(output(), "Sum of gas"));
}

TEST_F(InitialState, LatentHeatOfAFrozenCell) {
    model(1, 1, 2, 0, 0, true);
    m->thickness = {2.0, 2.0};
    m->phitr = {0.3, 0.3};
    m->icbund[2] = m->icbund[3] = 1;
    m->conc = {-1.0, 1.0};
    m->tfreeze = {0.0, 0.0};
    ipvor_final_arrays(state(), args());
    // Volume times the latent heat factor times porosity, with a volume of 10 x 10 x 2 = 200,
    // negative because the heat has already left the water. Cell 2 is above its freezing
    // temperature and gets 0.
    EXPECT_DOUBLE_EQ(m->latent[0], -200.0 * 335500000.0 * 0.3);
    EXPECT_EQ(m->latent[1], 0.0);
}

// The species used by the components are copied behind the 200 read, in the order of the
// components. The match ignores case, the copies are in small letters and the mass is multiplied
// by 0.001. The entries in front stay as they were, so the arrays need room for both.
TEST_F(InitialState, PhreeqcSpeciesTailBehindTheSpecies) {
    model(1, 1, 1, 0, 2);
    state().SCHALTER.TRANS = 'y';
    state().SCHALTER.PHREEQCSW = 'y';
    state().KOMPLIST.LIQLIST = {1, 2};
    auto& sp = state().properties->SPECIES;
    sp.NSPECIES = 200;
    for (int i = 0; i < 200; ++i) {
        m->spezi[static_cast<std::size_t>(i)] = "Sp" + std::to_string(i + 1);
        m->molmasse[static_cast<std::size_t>(i)] = i + 1.0;
    }
    m->names[0] = "SP200";
    m->names[1] = "Sp7";
    ipvor_final_arrays(state(), args());
    EXPECT_EQ(m->spezi[200], "sp200");
    EXPECT_EQ(m->molmasse[200], 200.0 * 0.001);
    EXPECT_EQ(m->spezi[201], "sp7");
    EXPECT_EQ(m->molmasse[201], 7.0 * 0.001);
    EXPECT_EQ(m->spezi[199], "Sp200");
}

// A component that is not among the species ends the run with PHREEQC. The names must agree as a
// whole, Ca does not do for Calcium. The message waits for one line before the stop.
TEST_F(InitialState, ComponentWithoutSpeciesStops) {
    model(1, 1, 1, 0, 1);
    state().SCHALTER.TRANS = 'y';
    state().SCHALTER.PHREEQCSW = 'y';
    state().KOMPLIST.LIQLIST[0] = 1;
    state().properties->SPECIES.NSPECIES = 1;
    m->spezi[0] = "Ca";
    m->names[0] = "Calcium";
    set_answers("\n");
    EXPECT_EQ(run([&] { ipvor_final_arrays(state(), args()); }), common::EXIT_ERROR);
    EXPECT_TRUE(contains(output(), " ERROR: Component name: calcium    not found in the species data base !\n"
                                   " Go on with RETURN !\n"));
    EXPECT_EQ(lines_consumed(), 1);
}

TEST_F(InitialState, SolubilityRaisesTheDissolvedComponent) {
    model(1, 1, 3, 2, 2);
    state().SCHALTER.TRANS = 'y';
    auto& sd = state().STOFFDAT;
    sd.DENS[1] = 1000.0;
    sd.VISC[1] = 0.001;
    sd.MAXFRAC[0] = 0.3;  // the water's value plays no part
    sd.MAXFRAC[1] = 0.1;
    sd.DENS[2] = 1.8;
    state().KOMPLIST.LIQLIST = {1, -1};  // gas component 2 dissolves as liquid component 1
    state().KOMPLIST.GASLIST = {0, 2};
    m->names[0] = "CO2(aq)";
    m->names[1] = "CO2(g)";
    // Full water saturation keeps the gas fractions of 0.5 from being normalised, so the expected
    // value can be worked out from them.
    m->swat = {1.0, 1.0, 1.0};
    m->pgas = {1e5, 1e5, 1e5};
    m->conc2 = {0.001, 0.001, 0.2, 0.5, 0.5, 0.5};
    m->conc = m->conc2;
    // The solubility parameter belongs to the gas component, so it stands in the second group of
    // three. Cell 2 has none.
    m->sp1 = {0.0, 0.0, 0.0, 0.05, 0.0, 0.05};
    set_answers("\n");
    ipvor_final_arrays(state(), args());
    const double rg = rhog(state(), *state().properties, m->pgas, 1, m->conc);
    // Gas fraction over water density times parameter, times the gas density: 0.5 / (1000 x 0.05)
    // = 0.01 times rg. A cell is changed only if its start value lies below this.
    EXPECT_DOUBLE_EQ(m->conc[0], 0.5 / (1000.0 * 0.05) * rg);
    EXPECT_EQ(m->conc[1], 0.001);  // no solubility parameter: unchanged
    EXPECT_EQ(m->conc[2], 0.2);    // already above its solubility
    EXPECT_EQ(m->conc2[0], m->conc[0]);
    EXPECT_TRUE(contains(output(), " SOLUBILITY gas in liquid: Liquid concentration CO2(aq)        "
                                   " too low after Isotherm !\n Set isotherm concentration for liquid "
                                   "CO2(g)          in     1 cells !\n"));
    EXPECT_EQ(lines_consumed(), 1);
}

TEST_F(InitialState, DomainLimitsAndMixedDomains) {
    model(1, 1, 2, 2);
    auto& t = state().properties->SATTAB;
    // Limits of exactly 1 and 0 are moved inwards to 0.99 and 0.01 for a domain with capillary
    // pressure, with a warning, and the run goes on.
    t.SWGAS[0] = 1.0;
    t.SWRES[0] = 0.0;
    m->rpdom = {1, 1, 0, 0, 0, 0};
    set_answers("\n");
    ipvor_final_arrays(state(), args());
    EXPECT_DOUBLE_EQ(t.SWGAS[0], 0.99);
    EXPECT_DOUBLE_EQ(t.SWRES[0], 0.01);
    EXPECT_TRUE(contains(output(), " WARNING: Swmax >= 1 or Swmin <= 0 in domain   1 with Pcap > 0. !\n"));
    // Active cells with and without capillary pressure cannot be mixed.
    fresh();
    model(1, 1, 2, 2);
    // These limits are within range, so the mixed domains are the only thing to complain about.
    state().properties->SATTAB.SWGAS[0] = 0.9;
    state().properties->SATTAB.SWRES[0] = 0.1;
    // A positive domain number has capillary pressure and a negative one has none. Both cells are
    // active, which is the combination that ends the run.
    m->rpdom = {1, -1, 0, 0, 0, 0};
    set_answers("\n");
    EXPECT_EQ(run([&] { ipvor_final_arrays(state(), args()); }), common::EXIT_ERROR);
    EXPECT_TRUE(contains(output(), " ERROR: You have domains with Pcap > 0., no= 1, and Pcap = 0., no=-1\n"
                                   "        Not possible, STOP and change it !\n"));
    EXPECT_EQ(lines_consumed(), 1);
}

TEST_F(InitialState, DissolvingPairAndCarbonDioxide) {
    model(1, 1, 1, 2, 3);
    state().SCHALTER.TRANS = 'y';
    auto& sd = state().STOFFDAT;
    state().KOMPLIST.LIQLIST = {1, 0, 3};
    state().KOMPLIST.GASLIST = {0, 2, 0};
    // Components 1 and 2 point at each other as the dissolved and the gas form of one substance;
    // component 3 has no partner.
    state().properties->THERMO90.PAIRLINK = {2, 1, 0};
    sd.IDISSOLV = 1;
    sd.ICO2 = 3;
    sd.DENS[3] = 1800.0;
    sd.MAXFRAC[0] = 0.2;
    sd.MAXFRAC[3] = 0.1;
    m->vcont[0] = 1.0;
    set_answers("n\nb\n");
    ipvor_stage_a(state(), args());
    EXPECT_EQ(sd.IDISSOLV, 1);
    EXPECT_EQ(sd.ICONTROL, 1);
    EXPECT_EQ(sd.IGASPART, 2);
    // Element 0 of these lists is water, so element 3 is component 3, the one named by ICO2. Its
    // density is set to the water's 1000 and its largest fraction to 1, whatever was given before.
    EXPECT_EQ(sd.DENS[3], 1000.0);
    EXPECT_EQ(sd.MAXFRAC[3], 1.0);
    EXPECT_EQ(state().STEUERCOM.DOMLETTER, 'l');
}

// ---- the whole preparation ------------------------------------------------------------

TEST_F(InitialState, ThreeCallFormsFillEveryCopy) {
    for (const int np : {0, 1, 2}) {
        SCOPED_TRACE(np);
        fresh();
        model(2, 1, 1, np);
        m->zcentre = {15.0, 5.0};
        m->pliq = {50.0, 50.0};
        m->pgas = {2.0e5, 2.5e5};
        m->swat = {0.5, 0.7};
        m->vcont[0] = 1.0e-5;
        m->perm = std::vector<double>(8, 1.0e-4);
        // Two phases add the questions for the dominating phase and the iteration. With fewer
        // phases they are not asked, but their records are written all the same.
        set_answers(np == 2 ? "n\nb\nn\nP\n" : "n\nb\n");
        IPVOR(state(), args());
        EXPECT_EQ(m->scratch[0], 4711.0);
        EXPECT_EQ(m->pliq1, m->pliq);
        EXPECT_EQ(m->pliq4, m->pliq);
        const double head_pressure = 1000.0 * G * (50.0 - 15.0) + 1.0e5;
        EXPECT_DOUBLE_EQ(m->pliq[0], head_pressure);
        // What pstart keeps depends on the form: the head as given without gas, the gas pressure
        // with one phase number, and the converted liquid pressure with two.
        EXPECT_EQ(m->pstart[0], np == 0 ? 50.0 : np == 1 ? 2.0e5 : head_pressure);
        if (np > 0) {
            EXPECT_EQ(m->pgas2, m->pgas);
            EXPECT_EQ(m->pgas4, m->pgas);
        }
        if (np == 2) {
            EXPECT_EQ(m->swat1, m->swat);
            EXPECT_EQ(m->swat4, m->swat);
        }
        // The heads kept by the first stage are cleared again by the end of the run.
        EXPECT_EQ(m->headin, std::vector<double>(2, 0.0));
        EXPECT_EQ(std::vector<int>(m->rpdom.begin(), m->rpdom.begin() + 2),
                  std::vector<int>(2, np < 2 ? 1 : 0));
        EXPECT_EQ(lines_consumed(), np == 2 ? 4 : 2);
        const std::vector<std::string> lines = batch_lines();
        ASSERT_EQ(lines.size(), 9u);  // one record per question, asked or not, in this order
        const std::vector<std::string> texts{
            "Initial HYDROSTATIC", "Discontinuous layer", "Vertical leakage",
            "Conductivity calculation", "Crank-Nicholson factors", "Porosity overwrite",
            "Dominating phase", "Picard/Newton"};
        // The control record is element 0, so question r is found at r + 1.
        for (std::size_t r = 0; r < texts.size(); ++r) EXPECT_TRUE(contains(lines[r + 1], texts[r])) << r;
    }
}


TEST_F(InitialState, KeyboardRunAndItsReplayGiveIdenticalArrays) {
    // Sets all inputs again, since IPVOR converts them in place. Both runs have to begin with the
    // same numbers, or the comparison would say nothing about the answers.
    const auto prepare = [&] {
        model(2, 1, 2, 2);
        m->zcentre = {15.0, 15.0, 4.0, 5.0};  // a gap under column 1
        m->pliq = {50.0, 50.0, 50.0, 50.0};
        m->pgas = {-1.0, 3.0e5, -1.0, -1.0};
        m->swat = {0.5, 0.6, 0.7, 0.8};
        m->perm = std::vector<double>(16, 1.0e-4);
        m->vcont = {0.0, 2.0e-5, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
        m->sc1 = {1.0, 1.0, 1.0, 1.0};
        state().STOFFDAT.eps_P = 0.01;
        state().STEUERCOM.cno = 0.5;
        state().STEUERCOM.cnoad = 1.0;
    };
    prepare();
    // Hydrostatic, separate the layers (pause), replace zero leakances (pause),
    // conductivity with the mixture, Crank-Nicholson, dominating gas, Newton.
    set_answers("y\ny\n\ny\n\ni\nY\nG\nn\n");
    IPVOR(state(), args());
    // A full copy of the first run's arrays, taken before prepare() replaces the Model.
    const Model keyboard = *m;
    const int typed = lines_consumed();
    const std::vector<std::string> recorded = batch_lines();
    EXPECT_EQ(recorded.size(), 1u + 8u);  // one record per question
    // Seven answers and two pauses make 9 typed lines. The 8 records are the seven answers and the
    // porosity question, which is not asked here; pauses leave no record.
    EXPECT_EQ(typed, 9);
    // The state is reset without closing the files, so the batch unit stays open and prepare()
    // does not start the file anew. The listing unit is part of the state and has to be given
    // again.
    preset_records(state());
    state().STEUERCOM.LSTUNIT = LISTING;
    prepare();
    batch(true);
    set_answers("");
    IPVOR(state(), args());
    EXPECT_EQ(lines_consumed(), 0);
    // Exact equality is asked for, as the same answers must lead through the same arithmetic.
    for (const auto& [mine, theirs] :
         std::vector<std::pair<const std::vector<double>*, const std::vector<double>*>>{
             {&m->pliq, &keyboard.pliq}, {&m->pgas, &keyboard.pgas}, {&m->perm, &keyboard.perm},
             {&m->vcont, &keyboard.vcont}, {&m->pstart, &keyboard.pstart}, {&m->swat, &keyboard.swat}})
        EXPECT_EQ(*mine, *theirs);
    EXPECT_EQ(m->ibound, keyboard.ibound);
    // Every copy equals its working value.
    EXPECT_EQ(m->pliq1, m->pliq);
    EXPECT_EQ(m->pliq2, m->pliq);
    EXPECT_EQ(m->pliq3, m->pliq);
    EXPECT_EQ(m->pliq4, m->pliq);
    EXPECT_EQ(m->pgas1, m->pgas);
    EXPECT_EQ(m->pgas3, m->pgas);
    EXPECT_EQ(m->swat4, m->swat);
    // The second part of perm repeats the permeabilities after their conversion and the third is a
    // factor of 1 in each cell.
    EXPECT_EQ(std::vector<double>(m->perm.begin() + 4, m->perm.begin() + 8),
              std::vector<double>(m->perm.begin(), m->perm.begin() + 4));
    EXPECT_EQ(std::vector<double>(m->perm.begin() + 8, m->perm.begin() + 12), std::vector<double>(4, 1.0));
    EXPECT_EQ(std::vector<double>(m->vcont.begin() + 4, m->vcont.end()),
              std::vector<double>(m->vcont.begin(), m->vcont.begin() + 4));
    EXPECT_EQ(m->suppmark, std::vector<int>(4, 0));
    EXPECT_EQ(state().STEUERCOM.DOMLETTER, 'g');
    EXPECT_EQ(state().STEUERCOM.ITERSCHEME, 2);
    EXPECT_EQ(state().STEUERCOM.cnoad, 0.5);
}

}  // namespace
}  // namespace brisol_test
