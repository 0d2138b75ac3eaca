// SAVFILE: file lengths and header offsets by phase model, round trips
// (write, read, write again: the same bytes), the 'r'/'R' permeability rule,
// the step file, the per-period copy, damaged and foreign files and values
// outside their ranges refused before their values are used, and the copy a
// continued run keeps of the file it read (a failed copy stops the run).
#include "brisol/model/restart_file.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "brisol/model/array_allocation.h"
#include "control_test_support.h"

namespace {

using brisol_test::ControlTest;
namespace fs = std::filesystem;

struct Case {
    const char* name;
    int nphase, ncomp, iheat, idual, nphreeq, ncellphr;
};

class RestartFileTest : public ControlTest {
  protected:
    // A grid of 3 columns, 2 rows, 1 layer (N = 6), every array allocated and
    // filled with distinct values.
    void set_up(const Case& c) {
        auto& s = state();
        auto& sc = s.STEUERCOM;
        sc.NCOL = 3, sc.NROW = 2, sc.NLAY = 1, sc.NCELL = 6;
        sc.NPhase = c.nphase, sc.N_ncomp = c.ncomp, sc.IHEAT = c.iheat, sc.IDUAL = c.idual;
        sc.N_comptot = c.ncomp + c.iheat;
        sc.NCELLCOMP = sc.NCELL * sc.N_comptot;
        sc.n_phreeq = c.ncellphr;
        s.PHRQZAHL.NPHREEQ = c.nphreeq;
        s.SCHALTER.TRANS = 'y';
        s.SCHALTER.PHREEQCSW = c.ncellphr > 0 ? 'y' : 'n';
        s.ZEITCOM.NPERmod = 2;
        brisol::allocate_component_names(s);
        brisol::allocate_common_arrays(s);
        brisol::allocate_well_arrays(s, 0);
        brisol::allocate_boundary_lists(s);
        brisol::allocate_phase_arrays(s);
        brisol::allocate_phreeqc_arrays(s);
        auto& f = s.FELDDESK;
        if (f.PHRVALUES.size() < std::size_t(2 * c.nphreeq * c.ncellphr))
            f.PHRVALUES.resize(std::size_t(2 * c.nphreeq * c.ncellphr));
        double v = 1.0;
        for (auto* a : {&f.HNEW, &f.VXL, &f.VYL, &f.VZL, &f.HINPUT, &f.COND1, &f.COND2, &f.COND3,
                        &f.PERM, &f.VCONT, &f.PGAS, &f.VXG, &f.VYG, &f.VZG, &f.SWAT, &f.CONC,
                        &f.CONC2, &f.CIMM, &f.PHRVALUES})
            for (double& x : *a) x = (v += 0.25);
        s.NAMENCOM.RESTARTNAME = "job.sav";
        sc.NINPATH = 1;
        sc.LJOBNAME = 3;
    }
    std::size_t expected_length(const Case& c) const {
        const std::size_t n = 6, cc = n * std::size_t(c.ncomp + c.iheat);
        return 29 + 160 * n + 24 * cc + 8 * std::size_t(c.nphreeq * c.ncellphr);
    }
    void save(int unit, int period = 1) {
        double time = 2.5;
        state().NAMENCOM.RESTARTSW.replace(0, 1, "w");
        brisol::SAVFILE(state(), unit, period, time, 7);
    }
    int load(const std::string& letters, double& time) {
        state().NAMENCOM.RESTARTSW = letters;
        return run([&] {
            int unit = 5205;
            brisol::SAVFILE(state(), unit, 1, time, 0);
        });
    }
    /// A fresh job directory and state for the next case of a table.
    void fresh() {
        TearDown();
        SetUp();
    }
    void clear_state() {
        auto& f = state().FELDDESK;
        for (auto* a : {&f.HNEW, &f.VXL, &f.VYL, &f.VZL, &f.HINPUT, &f.COND1, &f.COND2, &f.COND3,
                        &f.PERM, &f.VCONT, &f.PGAS, &f.VXG, &f.VYG, &f.VZG, &f.SWAT, &f.CONC,
                        &f.CONC2, &f.CIMM, &f.PHRVALUES, &f.HOLD, &f.FELD050})
            std::fill(a->begin(), a->end(), 0.0);
    }
};

class RestartLayout : public RestartFileTest, public ::testing::WithParamInterface<Case> {};

TEST_P(RestartLayout, LengthHeaderAndRoundTrip) {
    const Case c = GetParam();
    set_up(c);
    state().NAMENCOM.RESTARTSW = "wnnn";
    save(5205, 3);
    const std::string first = read_file("job.sav");
    ASSERT_EQ(first.size(), expected_length(c));
    std::int32_t i4[2];
    double t;
    std::memcpy(i4, first.data(), 8);
    std::memcpy(&t, first.data() + 8, 8);
    EXPECT_EQ(i4[0], 3);
    EXPECT_EQ(i4[1], 7);
    EXPECT_EQ(t, 2.5);
    EXPECT_EQ(first[16], 'y');
    std::int32_t tail[3];
    std::memcpy(tail, first.data() + 17, 12);
    EXPECT_EQ(tail[0], c.nphase);
    EXPECT_EQ(tail[1], c.ncomp);
    EXPECT_EQ(tail[2], c.ncomp + c.iheat);
    EXPECT_EQ(state().NAMENCOM.RESTARTSW, "wwwn");
    // The liquid model writes zeros for gas and saturation: the second cell's
    // gas pressure lies at 29 + 120 N + 32.
    double pgas2;
    std::memcpy(&pgas2, first.data() + 29 + 120 * 6 + 32, 8);
    EXPECT_EQ(pgas2, c.nphase == 0 ? 0.0 : state().FELDDESK.PGAS[1]);

    clear_state();
    double time = 0.0;
    set_answers("\n\n");
    EXPECT_EQ(load(c.nphase >= 1 ? "Rrrn" : "Rrnn", time), -1);
    EXPECT_EQ(time, 2.5);
    EXPECT_EQ(state().FELDDESK.HOLD[4], state().FELDDESK.HNEW[4]);
    EXPECT_TRUE(output_has("ATTENTION: Initial WATER pressure,velocity red"));
    EXPECT_TRUE(output_has("saved values are using !"));
    save(5205, 3);
    EXPECT_EQ(read_file("job.sav"), first);
}

INSTANTIATE_TEST_SUITE_P(
    Models, RestartLayout,
    ::testing::Values(Case{"liquid", 0, 1, 0, 0, 0, 0}, Case{"gas", 1, 1, 1, 0, 0, 0},
                      Case{"twophase_dual", 2, 2, 1, 1, 0, 0},
                      Case{"liquid_phreeqc", 0, 2, 1, 1, 3, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RestartFileTest, SmallRKeepsPermeabilityAndLeakance) {
    set_up({"l", 0, 1, 0, 0, 0, 0});
    save(5205);
    const double perm = 111.0, vcont = 222.0;
    state().FELDDESK.PERM[2] = perm;
    state().FELDDESK.VCONT[4] = vcont;
    state().FELDDESK.HNEW[0] = -1.0;
    double time = 0.0;
    EXPECT_EQ(load("rnnn", time), -1);
    EXPECT_EQ(state().FELDDESK.PERM[2], perm);
    EXPECT_EQ(state().FELDDESK.VCONT[4], vcont);
    EXPECT_NE(state().FELDDESK.HNEW[0], -1.0);
    EXPECT_TRUE(output_has("saved values are NOT using !"));
}

TEST_F(RestartFileTest, PositionTwoNotRStillReadsThePhreeqcBlock) {
    set_up({"p", 0, 2, 1, 1, 3, 2});
    save(5205);
    const double conc0 = state().FELDDESK.CONC[0];
    const double phr0 = state().FELDDESK.PHRVALUES[0];
    state().FELDDESK.CONC[0] = -5.0;
    state().FELDDESK.PHRVALUES[0] = -6.0;
    double time = 0.0;
    EXPECT_EQ(load("rnnn", time), -1);
    EXPECT_EQ(state().FELDDESK.CONC[0], -5.0);
    EXPECT_EQ(state().FELDDESK.PHRVALUES[0], phr0);
    EXPECT_NE(conc0, -5.0);
}

TEST_F(RestartFileTest, FewerSavedComponentsKeepTheInputConcentrations) {
    set_up({"c", 0, 1, 1, 1, 0, 0});
    save(5205);
    state().STEUERCOM.N_ncomp = 2;
    state().STEUERCOM.N_comptot = 3;
    brisol::allocate_common_arrays(state());
    std::fill(state().FELDDESK.CONC.begin(), state().FELDDESK.CONC.end(), 9.0);
    double time = 0.0;
    EXPECT_EQ(load("rrnn", time), -1);
    EXPECT_FALSE(output_has("Saved data have different structure as current job !"));
    EXPECT_TRUE(output_has("ERROR: Initial CONCENTRATION/TEMPERATURE NOT red"));
    EXPECT_EQ(state().FELDDESK.CONC[0], 9.0);
    EXPECT_EQ(time, 2.5);
}

TEST_F(RestartFileTest, ChangedPhaseModelStops) {
    set_up({"g", 1, 1, 1, 0, 0, 0});
    save(5205);
    state().STEUERCOM.NPhase = 0;
    set_answers("\n");
    double time = 0.0;
    EXPECT_EQ(load("rnrn", time), common::EXIT_ERROR);
    EXPECT_TRUE(output_has("NPhase has changed"));
}

// A file that is not one of this job stops the run with its message on the
// console and in the listing, before any value is used, and is left as it
// is: a header shorter than 29 bytes or with impossible sizes, another
// transport set-up, a length other than the header and the grid give, a
// value that is not a finite number.
TEST_F(RestartFileTest, DamagedOrForeignFileIsRefusedAndKept) {
    struct Damage {
        const char* name;
        std::function<void(std::string&, brisol::State&)> apply;
        std::string message;
    };
    auto put_int = [](std::string& f, std::size_t at, std::int32_t v) {
        std::memcpy(f.data() + at, &v, sizeof v);
    };
    auto put_real = [](std::string& f, std::size_t at, double v) {
        std::memcpy(f.data() + at, &v, sizeof v);
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Damage> damages{
        {"header of 28 bytes", [](std::string& f, brisol::State&) { f.resize(28); },
         " ERROR during READ of first row of sav-file !"},
        {"truncated", [](std::string& f, brisol::State&) { f.resize(29 + 120 * 3); },
         " ERROR: sav-file job.sav holds 389 bytes; its header and the current grid of 6 cells "
         "need 1277 !"},
        {"one value more", [](std::string& f, brisol::State&) { f.append(8, '\0'); },
         " ERROR: sav-file job.sav holds 1285 bytes; its header and the current grid of 6 cells "
         "need 1277 !"},
        {"another grid",
         [](std::string&, brisol::State& s) {
             s.STEUERCOM.NCOL = 2, s.STEUERCOM.NCELL = 4, s.STEUERCOM.NCELLCOMP = 8;
         },
         " ERROR: sav-file job.sav holds 1277 bytes; its header and the current grid of 4 cells "
         "need 861 !"},
        {"component count of a damaged header",
         [&](std::string& f, brisol::State&) { put_int(f, 25, 1000000000); },
         " ERROR during READ of first row of sav-file !"},
        {"saved without transport", [](std::string& f, brisol::State&) { f[16] = 'n'; },
         " ****  Saved data have different structure as current job !"},
        {"more saved components",
         [&](std::string& f, brisol::State&) { put_int(f, 21, 2), put_int(f, 25, 3); },
         "         - current component number < saved number,"},
        {"time not a number", [&](std::string& f, brisol::State&) { put_real(f, 8, nan); },
         " ERROR during READ of first row of sav-file !"},
        {"water pressure not a number",
         [&](std::string& f, brisol::State&) { put_real(f, 29 + 120 * 2, nan); },
         " ERROR in SAVFILE: file job.sav: water block, value 31 = NaN is not finite !"},
        {"concentration infinite",
         [&](std::string& f, brisol::State&) { put_real(f, 29 + 160 * 6 + 8, -inf); },
         " ERROR in SAVFILE: file job.sav: mobile concentration block, value 2 = -Infinity is not "
         "finite !"},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        fresh();
        set_up({"l", 0, 1, 1, 0, 0, 0});
        ASSERT_EQ(state().units.open(6, "job.lst", common::OpenStatus::replace), 0);
        state().STEUERCOM.LSTUNIT = 6;
        save(5205);
        std::string file = read_file("job.sav");
        ASSERT_EQ(file.size(), 1277u);
        d.apply(file, state());
        write_file("job.sav", file);
        state().FELDDESK.HNEW[0] = -3.0;
        double time = 0.0;
        EXPECT_EQ(load("rrnn", time), common::EXIT_ERROR);
        EXPECT_TRUE(output_has(d.message + "\n")) << output();
        state().units.close_all();
        EXPECT_TRUE(read_file("job.lst").find(d.message + "\n") != std::string::npos);
        EXPECT_EQ(read_file("job.sav"), file);
        EXPECT_FALSE(fs::exists("job.sav.bak"));
        EXPECT_EQ(time, 0.0);
        EXPECT_EQ(state().FELDDESK.HNEW[0], -3.0);
    }
}

TEST_F(RestartFileTest, StepFileAndPerPeriodCopy) {
    set_up({"l", 0, 1, 0, 0, 0, 0});
    state().NAMENCOM.RESTARTSW = "wnny";
    int unit = -5206;
    double time = 1.0;
    brisol::SAVFILE(state(), unit, 12, time, 3);
    EXPECT_EQ(unit, 5206);
    EXPECT_TRUE(fs::exists("job_step.sav"));
    EXPECT_FALSE(fs::exists("job.sav12"));
    unit = 5205;
    brisol::SAVFILE(state(), unit, 12, time, 3);
    EXPECT_EQ(read_file("job.sav12"), read_file("job.sav"));
    EXPECT_EQ(state().NAMENCOM.RESTARTSW, "wwwy");
}

TEST_F(RestartFileTest, ContinuedRunKeepsTheFileItRead) {
    set_up({"l", 0, 1, 0, 0, 0, 0});
    save(5205);
    const std::string read_state = read_file("job.sav");
    double time = 0.0;
    EXPECT_EQ(load("rnnn", time), -1);
    state().FELDDESK.HNEW[0] = 77.0;
    save(5205);
    EXPECT_EQ(read_file("job.sav.bak"), read_state);
    EXPECT_NE(read_file("job.sav"), read_state);
    state().FELDDESK.HNEW[0] = 78.0;
    save(5205);
    EXPECT_EQ(read_file("job.sav.bak"), read_state);
}

// Header values that pass the size checks but no Brisol run writes, and
// saved values outside the range of their quantity in the cells of the
// model: each stops the run with the value named, before any value is used,
// and the file stays as it is.
TEST_F(RestartFileTest, ValueOutsideItsRangeIsRefusedAndKept) {
    struct Damage {
        const char* name;
        std::size_t at;  ///< byte offset in the file
        bool integer;
        double value;
        std::string message;
    };
    // N = 6 cells, one component and the temperature: block 2 at 29, block 3
    // at 29 + 120 N, block 4 at 29 + 152 N, block 5 at 29 + 160 N (the
    // temperature slice after the N component values), the immobile block at
    // 29 + 192 N.
    const std::size_t water = 29, gas = 29 + 120 * 6, saturation = 29 + 152 * 6,
                      mobile = 29 + 160 * 6, immobile = 29 + 192 * 6;
    const std::vector<Damage> damages{
        {"saved time 1e300", 8, false, 1e300,
         " ERROR in SAVFILE: file job.sav: saved time = 1.000000+300 is not in 0..31536000000000 "
         "(a million years) !"},
        {"saved time -1", 8, false, -1.0,
         " ERROR in SAVFILE: file job.sav: saved time = -1 is not in 0..31536000000000 (a "
         "million years) !"},
        {"stress period 0", 0, true, 0,
         " ERROR in SAVFILE: file job.sav: saved stress period = 0 is not >= 1 !"},
        {"time step -1", 4, true, -1,
         " ERROR in SAVFILE: file job.sav: saved time step = -1 is not >= 1 !"},
        {"no component", 21, true, 0,
         " ERROR in SAVFILE: file job.sav: saved N-ncomp = 0 is not in 1..100 for this job !"},
        {"pressure 1e300", water, false, 1e300,
         " ERROR in SAVFILE: file job.sav: water block, value 1 = 1.000000+300 is not within "
         "-1E9..1E9 (Pa) !"},
        {"velocity 1e300", water + 8, false, 1e300,
         " ERROR in SAVFILE: file job.sav: water block, value 2 = 1.000000+300 is not within "
         "-1E35..1E35 !"},
        {"gas pressure 2147483648e10", gas + 8 * 4, false, 2147483648e10,
         " ERROR in SAVFILE: file job.sav: gas block, value 5 = 2.147484E+19 is not within "
         "-1E9..1E9 (Pa) !"},
        {"saturation above one", saturation + 8, false, 1.5,
         " ERROR in SAVFILE: file job.sav: saturation block, value 2 = 1.500000E+00 is not in "
         "0..1 !"},
        {"temperature below absolute zero", mobile + 8 * 7, false, -300.0,
         " ERROR in SAVFILE: file job.sav: mobile concentration block, value 8 = -300 is not "
         "within -273.15..1000 !"},
        // Concentrations are mass fractions: 2.1e9 once ran on to results of 1e15.
        {"tracer concentration 2147483648", mobile, false, 2147483648.0,
         " ERROR in SAVFILE: file job.sav: mobile concentration block, value 1 = 2147483648 is not "
         "within -1..1 (a mass fraction) !"},
        {"tracer concentration -1.5", mobile + 8 * 5, false, -1.5,
         " ERROR in SAVFILE: file job.sav: mobile concentration block, value 6 = -1.500000E+00 is "
         "not within -1..1 (a mass fraction) !"},
        // Without the immobile region the block holds zeros, checked alike.
        {"immobile concentration 99999", immobile + 8 * 2, false, 99999.0,
         " ERROR in SAVFILE: file job.sav: immobile concentration block, value 3 = 99999 is not "
         "within -1..1 (a mass fraction) !"},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        fresh();
        set_up({"w", 2, 1, 1, 0, 0, 0});
        auto& f = state().FELDDESK;
        std::fill(f.IBOUND.begin(), f.IBOUND.end(), 1);
        std::fill(f.CELLCODES.begin(), f.CELLCODES.end(), 1);
        for (std::size_t m = 0; m < 6; ++m) {
            f.SWAT[m] = 0.5, f.HNEW[m] = 2.0e5, f.PGAS[m] = 2.1e5;
            f.CONC[m] = 1.0e-4;
            f.CONC[6 + m] = 12.0;
        }
        ASSERT_EQ(state().units.open(6, "job.lst", common::OpenStatus::replace), 0);
        state().STEUERCOM.LSTUNIT = 6;
        save(5205);
        std::string file = read_file("job.sav");
        if (d.integer) {
            const std::int32_t v = std::int32_t(d.value);
            std::memcpy(file.data() + d.at, &v, sizeof v);
        } else {
            std::memcpy(file.data() + d.at, &d.value, sizeof d.value);
        }
        write_file("job.sav", file);
        f.HNEW[0] = -3.0;
        double time = 0.0;
        EXPECT_EQ(load("rrrn", time), common::EXIT_ERROR);
        EXPECT_TRUE(output_has(d.message + "\n")) << output();
        state().units.close_all();
        EXPECT_NE(read_file("job.lst").find(d.message + "\n"), std::string::npos);
        EXPECT_EQ(read_file("job.sav"), file);
        EXPECT_EQ(time, 0.0);
        EXPECT_EQ(f.HNEW[0], -3.0);
    }
}

// The same file within its ranges loads: the check refuses only what no run writes.
TEST_F(RestartFileTest, ValuesWithinTheirRangesLoad) {
    set_up({"w", 2, 1, 1, 0, 0, 0});
    auto& f = state().FELDDESK;
    std::fill(f.IBOUND.begin(), f.IBOUND.end(), 1);
    std::fill(f.CELLCODES.begin(), f.CELLCODES.end(), 1);
    for (std::size_t m = 0; m < 6; ++m) {
        f.SWAT[m] = m == 0 ? 0.0 : 1.0, f.HNEW[m] = 2.0e5, f.PGAS[m] = 2.1e5;
        f.CONC[6 + m] = m == 0 ? -273.15 : 1000.0;
        f.CONC[m] = m == 0 ? -1.0e-9 : 1.0;  // a solve's overshoot, a full fraction
    }
    f.VXL[0] = -1.0e30;  // the mark of a missing value
    // A cell that takes no part in the transport keeps the inactive concentration.
    f.CELLCODES[5] = 0;
    f.CONC[5] = -999.99;
    save(5205);
    clear_state();
    double time = 0.0;
    set_answers("n\n");
    EXPECT_EQ(load("rrrn", time), -1) << output();
    EXPECT_EQ(time, 2.5);
    EXPECT_EQ(f.SWAT[1], 1.0);
    EXPECT_EQ(f.CONC[6], -273.15);
    EXPECT_EQ(f.CONC[0], -1.0e-9);
    EXPECT_EQ(f.CONC[5], -999.99);
    EXPECT_EQ(f.VXL[0], -1.0e30);
}

// A continued run whose backup of the file it started from cannot be written
// (here a folder stands in the backup's place) stops before its first write
// over that file, naming both, and leaves the file as it was read.
TEST_F(RestartFileTest, FailedBackupStopsBeforeTheFirstWrite) {
    set_up({"l", 0, 1, 0, 0, 0, 0});
    ASSERT_EQ(state().units.open(6, "job.lst", common::OpenStatus::replace), 0);
    state().STEUERCOM.LSTUNIT = 6;
    save(5205);
    const std::string read_state = read_file("job.sav");
    double time = 0.0;
    EXPECT_EQ(load("rnnn", time), -1);
    fs::create_directory("job.sav.bak");
    fs::create_directory("job.sav.bak/kept");
    state().FELDDESK.HNEW[0] = 77.0;
    EXPECT_EQ(run([&] { save(5205); }), common::EXIT_ERROR);
    const std::string message =
        " ERROR: the restart file job.sav this run started from cannot be kept as job.sav.bak (";
    EXPECT_TRUE(output_has(message)) << output();
    EXPECT_TRUE(output_has(" The file is not overwritten: free the name job.sav.bak and start "
                           "again !\n"));
    state().units.close_all();
    EXPECT_NE(read_file("job.lst").find(message), std::string::npos);
    EXPECT_EQ(read_file("job.sav"), read_state);
    EXPECT_TRUE(fs::is_directory("job.sav.bak/kept"));
}

}  // namespace
