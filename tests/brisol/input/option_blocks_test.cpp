// IPINS2 on small name.rho files: the option blocks, their corrections and
// the defaults of missing blocks, the pat table over stress periods, the
// suppression fields and the budget zones.
#include "brisol/input/option_blocks.h"

#include <string>
#include <vector>

#include "brisol/input/job_file_syntax.h"
#include "common/paths.h"
#include "input_test_support.h"

namespace brisol_test {
namespace {

using namespace brisol;

// Runs IPINS2 on short option files and compares the records and arrays it fills, its console and
// listing text and the number of console lines it takes with values worked out by hand. A test
// gives the file text with use_rho() or use_fixture(), queues answers with set_answers(), calls
// ipins2() and then looks at state() and the result arrays. The state lasts for the whole test, so
// loops over cases close RHO before the next text, and two of them also call configure() to get
// the starting job back. ipins2() refills the result arrays by itself.
class OptionBlocks : public InputTest {
  protected:
    // configure() stands apart from SetUp() so that a loop can put the job back between cases
    // without building the whole fixture again.
    void SetUp() override {
        InputTest::SetUp();
        configure();
    }
    // A job of two components with heat, liquid, transport on, two budget zones.
    void configure() {
        // The presets go first, because the job's own values below have to lie over them.
        brisol::preset_records(state());
        state().STEUERCOM.LSTUNIT = LISTING;
        set_grid(2, 10, 10);
        pending = PendingRecordFields{};
        auto& sc = state().STEUERCOM;
        sc.N_ncomp = 2;
        sc.IHEAT = 1;
        sc.N_comptot = 3;
        sc.IDUAL = 0;
        sc.NPhase = 0;
        sc.MAXBUDGET = 2;
        state().SCHALTER.TRANS = 'y';
        // Without an rht block this temperature comes back as both RHT_T0 and RHT_TMAX, which
        // DefaultsWhenBlocksAreMissing relies on.
        state().TEMPKON.TCONST = 12.0;
    }
    // Fills the arrays with marks (5 and -1) before the call, so that a cell IPINS2 sets to 0 can
    // be told from one it left alone. The 200 cells are the 2 x 10 x 10 grid of configure().
    // Returns -1 when IPINS2 came back and the exit status when it stopped the run.
    int ipins2(int reacttype = 0, int nper = 6) {
        icellwk.assign(200, 5);
        zones.assign(200, 5);
        // Sized from MAXBUDGET at the time of the call, so a test has to change MAXBUDGET before
        // it calls ipins2().
        zonetypes.assign(static_cast<std::size_t>(state().STEUERCOM.MAXBUDGET) + 1, 5);
        pattable.assign(static_cast<std::size_t>(4 * nper), -1.0);
        return run([&] {
            IPINS2(state(), pending, a1, a2, icellwk, ibound, reacttype, lmphreeq, "job.rho",
                   pattable, nper, zones, zonetypes);
        });
    }
    std::size_t at(int k, int i, int j) { return cell_index(state().STEUERCOM, k, i, j); }
    // Value of column c (1 to 4) in stress period n (from 1). The table stores one column after
    // the other: with 6 periods, pat(2, 3) is element (2 - 1) * 6 + 3 - 1 = 8. nper must be the
    // number given to ipins2(), or the wrong column is read.
    double pat(int c, int n, int nper = 6) {
        return pattable[static_cast<std::size_t>((c - 1) * nper + n - 1)];
    }

    PendingRecordFields pending;
    double a1 = 0, a2 = 0;
    std::vector<int> icellwk, ibound, lmphreeq, zones, zonetypes;
    std::vector<double> pattable;
};

TEST_F(OptionBlocks, FixtureReadsEveryBlockUpToTheEndHeader) {
    use_fixture("options.rho");
    set_answers("\n\n\n");
    ASSERT_EQ(ipins2(), -1) << stop_message();
    const auto& sc = state().STEUERCOM;
    const auto& sd = state().STOFFDAT;
    EXPECT_EQ(sc.MAXITER, 30);  // the ite block after #eof is not read
    EXPECT_EQ(sc.cno, 1.0);
    EXPECT_EQ(sc.cnoad, 0.5);
    EXPECT_EQ(sc.TSTEPCTL, 1.0);  // 1.7 limited
    EXPECT_EQ(sc.MAXSUBSTEP, 50);
    EXPECT_EQ(sd.eps_P, 0.05);
    EXPECT_EQ(sc.COUPLTOL, 1.5);
    EXPECT_EQ(sc.EPSW3, 1e-4);
    EXPECT_EQ(sc.EPSW4, 2e-4);
    EXPECT_EQ(state().SCHALTER.DISPLETTER, 'n');
    EXPECT_EQ(state().STEUERCOM.NPCIT, 0);
    EXPECT_EQ(sd.EPS[0], 1e-3);
    EXPECT_EQ(sd.EPS[2], 0.01);  // continued on the next line
    // The maximum fractions are stored multiplied by CONCFACT. Taking the factor from the state
    // keeps these checks right whatever its value is.
    const double cf = sc.CONCFACT;
    EXPECT_EQ(sd.MAXFRAC[0], 10 * cf);
    // The second value of a rho row belongs to the gas and goes to a field of its own (CSATX,
    // RHOGAS0, ETASATX). The arrays hold water at index 0 and the components from index 1.
    EXPECT_EQ(sd.CSATX, 20 * cf);
    EXPECT_EQ(sd.MAXFRAC[2], 2000 * cf);
    EXPECT_EQ(sd.DENS[0], 1000.0);
    EXPECT_EQ(sd.RHOGAS0, 1.2);
    EXPECT_EQ(sd.DENS[2], 1200.0);
    EXPECT_EQ(sd.VISC[0], 0.001);
    EXPECT_EQ(sd.ETASATX, 1.8e-5);
    EXPECT_EQ(sd.VISC[1], 0.0011);
    EXPECT_EQ(state().STOFFDAT.LAWS.RHP_P0, 1.0E5);
    EXPECT_EQ(state().STOFFDAT.LAWS.RHP_PMAX, 101.0E5);
    EXPECT_EQ(state().STOFFDAT.LAWS.RHP_RHOMAX, 1003.0);
    EXPECT_EQ(state().STOFFDAT.LAWS.RHP_ETA0, 0.00089);
    EXPECT_EQ(state().STOFFDAT.LAWS.RHT_T0, 10.0);  // #Rht: any case
    EXPECT_EQ(state().STOFFDAT.LAWS.RHT_TMAX, 90.0);
    EXPECT_EQ(state().STOFFDAT.LAWS.RHT_RHOMAX, 965.3);
    EXPECT_EQ(state().STOFFDAT.LAWS.RHT_ETAMAX, 0.00031);
    EXPECT_EQ(state().STOFFDAT.KEXP, 2.5);
    EXPECT_EQ(state().STOFFDAT.SALTDENS, 2200.0);  // -1 corrected
    // Periods 1 to 4 hold 1, 2, 3, 4 across the columns, and periods 5 and 6 hold 9 in all four.
    for (int n = 1; n <= 6; ++n)
        for (int c = 1; c <= 4; ++c) EXPECT_EQ(pat(c, n), n <= 4 ? c : 9) << n << " " << c;
    EXPECT_EQ(icellwk[at(1, 1, 1)], 7);
    EXPECT_EQ(icellwk[at(1, 2, 2)], 7);   // marked by sup, kept by vel
    EXPECT_EQ(icellwk[at(1, 3, 3)], 17);
    // ipins2() put 5 here, so the 0 shows that cells outside the suppression fields are cleared.
    EXPECT_EQ(icellwk[at(2, 1, 1)], 0);
    EXPECT_EQ(sc.ICODEFLAG, 1);
    EXPECT_EQ(zones[at(1, 1, 1)], 1);
    EXPECT_EQ(zones[at(1, 3, 3)], 1);
    EXPECT_EQ(zones[at(1, 4, 4)], 0);
    // The last entry comes out as 3 with MAXBUDGET 2 and as 1 with MAXBUDGET 0, as the end of
    // BudgetZones shows.
    EXPECT_EQ(zonetypes, (std::vector<int>{1, 0, 3}));
    const std::string types = " WARNING: Budgets -1 and  1 have  different types !\n";
    const std::string overlap =
        " WARNING in budgets:     1 cells are in more than 1 budget,\n"
        "        Last input budget is stored !\n";
    // The console text is compared whole, so one more message would fail here. The listing may
    // hold other text and is only searched.
    EXPECT_EQ(output(), types + overlap);
    EXPECT_TRUE(contains(listing(), types + overlap));
    // Three empty lines were queued and two are taken, so a pause added to or lost from IPINS2
    // shows up as another count.
    EXPECT_EQ(lines_consumed(), 2);
    EXPECT_EQ(state().PAKETCOM.COMPUNIT[0], 27018);
    EXPECT_EQ(state().PAKETCOM.COMPUNIT[2], 27020);
    EXPECT_EQ(state().PAKETCOM.COMPUNIT[100], 0);
}

constexpr std::string_view NO_RHT =
    "WARNING: Heat transport without block rht in file job.rho: density and viscosity of the "
    "water do not change with temperature !";

// A heat job without an rht block is warned once, on the console and in the
// listing, that its water properties keep one value; with the block, or with
// heat off, it is not.
TEST_F(OptionBlocks, HeatJobWithoutTemperatureLawIsWarnedOnce) {
    struct Case {
        const char* what;
        int heat;
        std::string rho;
        int warnings;
    } cases[] = {
        {"heat without rht", 1, "#ite\n30 1 0.5 0.1 1\n", 1},
        {"heat with rht", 1, "#ite\n30 1 0.5 0.1 1\n#rht\n10 80\n999.7 971.8 1 1\n1.306e-3 3.54e-4 1 1\n", 0},
        {"heat off without rht", 0, "#ite\n30 1 0.5 0.1 1\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before has left its IHEAT and rht values in the state. IHEAT is set after this
        // call because configure() turns heat on.
        configure();
        state().units.close(RHO);
        state().STEUERCOM.IHEAT = c.heat;
        use_rho(c.rho + "#eof\n#bud\n");
        set_answers("\n\n");
        // The listing grows from case to case, so only the part written after this point may be
        // searched for the warning.
        const std::size_t before = listing().size();
        ASSERT_EQ(ipins2(), -1) << stop_message();
        for (const std::string& text : {output(), listing().substr(before)}) {
            int found = 0;
            // Counts the occurrences, since a plain search would also pass if the warning were
            // printed twice.
            for (std::size_t at = text.find(NO_RHT); at != std::string::npos;
                 at = text.find(NO_RHT, at + 1))
                ++found;
            EXPECT_EQ(found, c.warnings) << text;
        }
        // Picks out the case with an rht block: its first row "10 80" must have arrived as the two
        // temperatures, which shows that the block was read and not just noticed.
        if (c.heat == 1 && c.warnings == 0) {
            EXPECT_EQ(state().STOFFDAT.LAWS.RHT_T0, 10.0);
            EXPECT_EQ(state().STOFFDAT.LAWS.RHT_TMAX, 80.0);
        }
    }
}

TEST_F(OptionBlocks, DefaultsWhenBlocksAreMissing) {
    use_rho("c nothing but a comment\n#con\nn s c y m\n");
    // The empty line answers the pause after the notices, and the Y answers the question that
    // comes last.
    set_answers("\nY\n");
    ASSERT_EQ(ipins2(), -1);
    const auto& sc = state().STEUERCOM;
    const auto& sd = state().STOFFDAT;
    EXPECT_EQ(sc.MAXITER, 20);
    EXPECT_EQ(sc.cno, 0.5);
    EXPECT_EQ(sc.cnoad, 0.5);
    EXPECT_EQ(sc.MAXSUBSTEP, 50);
    // The default is a single-precision constant widened to double. A plain -0.99999 differs from
    // it in the later digits and would fail the exact comparison; the other float casts below have
    // the same reason.
    EXPECT_EQ(sc.TSTEPCTL, double(-0.99999f));  // the zero-suppression question, answered Y
    EXPECT_EQ(sc.COUPLTOL, 100.0);
    EXPECT_EQ(sd.EPS[0], 1.0);
    EXPECT_EQ(sd.EPS[1], 1.0);
    EXPECT_EQ(sd.EPS[2], 0.0);
    EXPECT_EQ(sd.eps_P, 0.0);
    EXPECT_EQ(sd.DENS[0], 1000.0);
    EXPECT_EQ(sd.VISC[0], 0.001);
    EXPECT_EQ(sd.RHOGAS0, 1.275);  // air at 1 bar and 0 °C
    EXPECT_EQ(sd.ETASATX, 1.72e-5);
    EXPECT_EQ(state().STOFFDAT.LAWS.RHP_P0, 1.0);
    EXPECT_EQ(state().STOFFDAT.LAWS.RHP_PMAX, 1.0);
    // This is the single-precision number nearest to 997.06, written out as a double.
    EXPECT_EQ(state().STOFFDAT.LAWS.RHP_RHO0, 997.0599975585938);
    EXPECT_EQ(state().STOFFDAT.LAWS.RHP_RHOMAX, double(1001.5f));
    EXPECT_EQ(state().STOFFDAT.LAWS.RHP_ETA0, double(0.0008904f));
    EXPECT_EQ(state().STOFFDAT.LAWS.RHP_OILRHOMAX, 1000.0);
    EXPECT_EQ(state().STOFFDAT.LAWS.RHP_OILETAMAX, 0.001);
    // Both ends of the temperature range take TCONST, so the range has no width.
    EXPECT_EQ(state().STOFFDAT.LAWS.RHT_T0, 12.0);
    EXPECT_EQ(state().STOFFDAT.LAWS.RHT_TMAX, 12.0);
    EXPECT_EQ(state().STOFFDAT.LAWS.RHT_RHO0, double(999.83f));
    EXPECT_EQ(state().STOFFDAT.LAWS.RHT_ETAMAX, double(0.0005471f));
    EXPECT_EQ(state().STOFFDAT.SALTDENS, 2200.0);
    EXPECT_EQ(state().STEUERCOM.PATCURRENT, (std::array<double, 4>{}));
    EXPECT_EQ(pattable[0], -1.0);  // the table is not touched without a pat block
    EXPECT_EQ(icellwk[0], 0);
    EXPECT_EQ(zonetypes, (std::vector<int>{0, 0, 3}));
    // The whole text is compared, which also fixes the order: missing blocks, missing end header,
    // heat warning, then the question without a line end. The file name is padded to 80
    // characters.
    EXPECT_EQ(output(),
              " DATA NOT EXISTING in block iteration, implicit-explicit    SET default !\n"
              " DATA NOT EXISTING in block rho-density, viscosity    SET default !\n"
              " \"EOF\"  not existing in file " + common::fixed_length("job.rho", 80) + "\n"
              " " + std::string(NO_RHT) + "\n"
              " Did you forget ZERO-suppression (y/N) ? ");
    EXPECT_TRUE(contains(listing(), " DATA NOT EXISTING in block iteration"));
    EXPECT_EQ(lines_consumed(), 2);  // one pause, one answer

    // Replaying the batch file: no pause; the question is still asked.
    state().units.close(RHO);
    use_rho("#con\n");
    state().STEUERCOM.IBATCH = 5005;
    // With a single line queued, a pause before the question would take the "n" and leave the
    // question without its answer.
    set_answers("n\n");
    ASSERT_EQ(ipins2(), -1);
    EXPECT_EQ(state().STEUERCOM.TSTEPCTL, 0.0);
    EXPECT_EQ(lines_consumed(), 1);
}

// Each case gives one file text, and its check() reads the state after the run. In an ite row the
// first value is MAXITER, the fourth TSTEPCTL and the fifth MAXSUBSTEP, so "30 1 0.5 -3 7" must
// give 30, -1 and 7.
TEST_F(OptionBlocks, CorrectionsOfTheValuesRead) {
    struct Case {
        const char* what;
        std::string rho;
        int reacttype;
        char trans;
        std::function<void()> check;
        std::string message;
    };
    // Bound once and read by the checks after later calls of configure(), so the record has to
    // stay in place while it is preset again.
    const auto& sc = state().STEUERCOM;
    const std::vector<Case> cases = {
        {"TSTEPCTL -3 limited to -1", "#ite\n30 1 0.5 -3 7\n", 0, 'y',
         [&] {
             EXPECT_EQ(sc.TSTEPCTL, -1.0);
             EXPECT_EQ(sc.MAXSUBSTEP, 7);
         },
         ""},
        {"reaction type 1 makes TSTEPCTL positive", "#ite\n0 1 0.5 -0.5 1\n", 1, 'y',
         [&] {
             // The sign is dropped and the size kept: -0.5 becomes 0.5. The MAXITER of 0 in the
             // same row becomes 20, the value used when the block is missing.
             EXPECT_EQ(sc.TSTEPCTL, 0.5);
             EXPECT_EQ(sc.MAXITER, 20);
         },
         "\n ATTENTION: ZERO-suppression not possible due to chemical reaction !\n"},
        {"COUPLTOL 2 becomes 100; eps-P below 0 becomes 0.01; letter x becomes i; a "
         "component's accuracy 0 becomes 1",
         "#ite\n30 1 0.5 0.1 1\n#eps\n-1 2 0 0\nx 0 5 0.1\n", 0, 'y',
         [&] {
             // In the first eps row the first value is eps_P and the second COUPLTOL. A COUPLTOL
             // of 2 is replaced by 100, whereas the 1.5 of the fixture file is kept.
             EXPECT_EQ(sc.COUPLTOL, 100.0);
             EXPECT_EQ(state().STOFFDAT.eps_P, double(0.01f));
             EXPECT_EQ(state().SCHALTER.DISPLETTER, 'i');
             EXPECT_EQ(state().STEUERCOM.NPCIT, -10000);
             // The second eps row is the letter followed by the accuracies: the 0 for the first
             // entry becomes 1 and the 5 for the next one stays.
             EXPECT_EQ(state().STOFFDAT.EPS[0], 1.0);
             EXPECT_EQ(state().STOFFDAT.EPS[1], 5.0);
         },
         ""},
        {"capital I without transport keeps the step counter",
         "#ite\n30 1 0.5 0.1 1\n#eps\n0.1 1 0 0\nI 1 1 1\n", 0, 'n',
         [&] {
             // The capital letter is stored as a small one, and NPCIT has the same value as in the
             // case with transport.
             EXPECT_EQ(state().SCHALTER.DISPLETTER, 'i');
             EXPECT_EQ(state().STEUERCOM.NPCIT, -10000);
         },
         ""},
        {"rht with heat off is passed over up to the next header",
         "#rht\n10 90\nx y\nz w\n#ite\n31 1 0.5 0.1 1\n", 0, 'y',
         [&] {
             // The words "x y" and "z w" could not be read as numbers, so reaching the ite block
             // after them shows that the rht rows were never converted. RHT_T0 stays 0 and does
             // not take TCONST either.
             EXPECT_EQ(sc.MAXITER, 31);
             EXPECT_EQ(state().STOFFDAT.LAWS.RHT_T0, 0.0);
         },
         ""},
        {"rhp with oil", "#ite\n30 1 0.5 0.1 1\n#RHP\n1 2\n998 1000 800 810\n1e-3 2e-3 5e-3 6e-3\n",
         0, 'y',
         [&] {
             // The pressures of the rhp block are multiplied by 1E5, so the 2 in the row "1 2" is
             // stored as 2.0E5. The oil values are the third and fourth of the next two rows.
             EXPECT_EQ(state().STOFFDAT.LAWS.RHP_PMAX, 2.0E5);
             EXPECT_EQ(state().STOFFDAT.LAWS.RHP_OILRHO0, 800.0);
             EXPECT_EQ(state().STOFFDAT.LAWS.RHP_OILETAMAX, 6e-3);
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        configure();
        state().SCHALTER.TRANS = c.trans;
        // Has to follow configure(), which sets NPhase to 0. It holds for all the cases, although
        // just the last one looks at oil values.
        state().STEUERCOM.NPhase = 3;
        state().units.close(RHO);
        // Heat is switched by the text of the case name: a name containing "heat off" runs with
        // IHEAT 0, so rewording a name can change what its case tests.
        state().STEUERCOM.IHEAT = std::string(c.what).find("heat off") != std::string::npos ? 0 : 1;
        use_rho(c.rho + "#eof\n#bud\n");
        set_answers("\n\n");
        ASSERT_EQ(ipins2(c.reacttype), -1) << stop_message();
        c.check();
        // An empty message means that the output is not looked at, not that it has to be empty.
        if (!c.message.empty()) {
            EXPECT_TRUE(contains(output(), c.message)) << output();
        }
    }
}

TEST_F(OptionBlocks, PatTableOverStressPeriods) {
    struct Case {
        std::string lines;
        int nper;
        std::vector<double> column1;  // rows 1 to nper of the first column
    };
    // The first number of a line is the period from which its four values hold, up to the next
    // line. Periods before the first line take that line's values: "3 1 ..." and "5 9 ..." give 1
    // for periods 1 to 4 and 9 for 5 and 6. Comments, star lines and blank lines are passed over,
    // and a comma separates like a blank.
    const std::vector<Case> cases = {
        {"3 1 2 3 4\n5 9 9 9 9\n", 6, {1, 1, 1, 1, 9, 9}},
        {"9 5 5 5 5\n", 6, {5, 5, 5, 5, 5, 5}},       // beyond the periods: the last one
        {"0 4 0 0 0\n2 6 0 0 0\n", 3, {4, 6, 6}},     // below 1 counts as 1
        {"c comment\n* star\n\n2,3 ,,0 0 0\n4 x 1 1 1\n", 4, {3, 3, 3, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        state().units.close(RHO);
        use_rho("#pat-transv.Disp.source\n" + c.lines + "#eof\n");
        set_answers("\n\n");
        ASSERT_EQ(ipins2(0, c.nper), -1);
        for (int n = 1; n <= c.nper; ++n)
            EXPECT_EQ(pat(1, n, c.nper), c.column1[static_cast<std::size_t>(n - 1)]) << n;
    }
    // The line that fails to read is reported and changes nothing.
    EXPECT_TRUE(contains(output(), " Error during READ in real*8 field transv.Disp.source  , row l=           6\n"))
        << output();
}

TEST_F(OptionBlocks, BudgetZones) {
    struct Case {
        const char* what;
        std::string lines;
        std::string message;
        int zone_at_111;
        int waits;
    };
    // A budget line holds first and last layer, row and column, then the zone. In the first case
    // zone 3 exceeds MAXBUDGET 2, and the good line after it is lost as well because the budgets
    // are dropped as a whole.
    const std::vector<Case> cases = {
        {"zone above MAXBUDGET", "1 1 1 5 1 5 3\n1 1 6 6 6 6 1\n",
         " ERROR: Max.budget index =    3, max.budget number (#bud,...) =    2        Budgets will "
         "be ignored !\n",
         0, 1},
        {"unreadable line skipped", "1 1 1 1 1 1 2\n1 1 1 x 1 1 1\n* not a comment here\n",
         " Error during READ in INTEGER*4 field Budgets             , row l=          12\n"
         " Error during READ in INTEGER*4 field Budgets             , row l=          13\n",
         2, 0},
        {"range beyond the grid", "1 1 1 1 1 99 2\n", " WARNING during READ in field Budgets", 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        state().units.close(RHO);
        // Complete ite, eps and rho blocks keep the missing-block pause away, so the lines
        // consumed come from the budget block alone. They also put its first line at row 11, hence
        // rows 12 and 13 in the messages. The star line is read as data here, unlike in the pat
        // block.
        use_rho("#ite\n30 1 0.5 0.1 1\n#eps\n0.1 1 0 0\ni 1 1 1\n#rho\n0 0 0 0\n1000 0 0 0\n"
                "0.001 0 0 0\n#BUD-zones\n" + c.lines + "#eof\n");
        set_answers("\n\n\n");
        ASSERT_EQ(ipins2(), -1);
        EXPECT_EQ(zones[at(1, 1, 1)], c.zone_at_111);
        EXPECT_TRUE(contains(output(), c.message)) << output();
        EXPECT_EQ(lines_consumed(), c.waits);
    }
    // Uses the zones of the last case: columns 1 to 99 are cut to the grid, and column 10, the
    // last one, still gets its zone.
    EXPECT_EQ(zones[at(1, 1, 10)], 2);
    // With MAXBUDGET 0 the block is passed over.
    state().STEUERCOM.MAXBUDGET = 0;
    state().units.close(RHO);
    use_rho("#bud\n1 1 1 1 1 1 1\n#eof\n");
    set_answers("\n\n");
    ASSERT_EQ(ipins2(), -1);
    // The line in the block would have given this cell zone 1.
    EXPECT_EQ(zones[0], 0);
    EXPECT_EQ(zonetypes, (std::vector<int>{1}));
}

TEST_F(OptionBlocks, ReadErrorsOfTheScan) {
    // The rows count from the header "#ite": "abc" stands in row 2. The second eps row is missing,
    // so "#eof" in row 7 is read in its place and gives the second error.
    use_rho("#ite\nabc 1 0.5 0.8 0\n#per\n1.5 1000\n#eps\n0.1 1 0 0\n#eof\n");
    set_answers("\n\n\n\n\n");
    ASSERT_EQ(ipins2(), -1);
    EXPECT_EQ(state().STOFFDAT.KEXP, 1.5);  // the scan went on after the error
    const std::string ite_error =
        " #### Fatal error during Input from file " + common::fixed_length("job.rho", 80) +
        "\n  Read-error in IPINS2, row l =           2\n";
    EXPECT_TRUE(contains(output(), ite_error)) << output();
    EXPECT_TRUE(contains(listing(), ite_error));
    // The second eps row is missing: the notice, a pause, the read error and a second pause.
    EXPECT_TRUE(contains(output(), "  *** ATTENTION: Second row under #eps forgotten ?\n #### Fatal"))
        << output();
    EXPECT_TRUE(contains(output(), "  Read-error in IPINS2, row l =           7\n"));
    EXPECT_EQ(lines_consumed(), 5);  // ite error, eps notice, eps error, missing blocks, question
}

// The water's density and viscosity in the rho block are positive, every
// other value not negative: any other stops the run naming the row and the value.
TEST_F(OptionBlocks, DensitiesAndViscositiesThatAreNotPositiveStop) {
    // The header is record 1, so the maximum fractions are record 2, the densities record 3 and
    // the viscosities record 4. Within a record the order is water, gas, component 1, component 2.
    // NaN is refused because a comparison such as NaN >= 0 is false.
    const struct {
        const char* rho;
        std::string message;
    } cases[] = {
        {"1.E6 1.E6 1.E6 1.E6\n-1000. 1.2 1100. 1200.\n0.001 1.8e-5 0.0011 0.0012\n",
         "record 3: density of water = -1000 is not > 0 !"},
        {"1.E6 1.E6 1.E6 1.E6\n1000. 1.2 1100. -1.\n0.001 1.8e-5 0.0011 0.0012\n",
         "record 3: density of component 2 = -1 is not >= 0 !"},
        {"1.E6 1.E6 1.E6 1.E6\n1000. 1.2 1100. 1200.\n0. 1.8e-5 0.0011 0.0012\n",
         "record 4: viscosity of water = 0 is not > 0 !"},
        {"1.E6 NaN 1.E6 1.E6\n1000. 1.2 1100. 1200.\n0.001 1.8e-5 0.0011 0.0012\n",
         "record 2: maximum fraction of gas = NaN is not >= 0 !"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        state().units.close(RHO);
        use_rho(std::string("#rho\n") + c.rho + "#eof\n");
        EXPECT_EQ(ipins2(), common::EXIT_ERROR);
        EXPECT_TRUE(contains(output(), " ERROR in IPINS2: file job.rho, " + c.message + "\n"))
            << output();
    }
}

TEST_F(OptionBlocks, UnreadableWordOfTheDensityLawEndsTheRun) {
    use_rho("#rhp\n1 2\n998 abc\n#eof\n");
    // Unlike the bad word in the ite block above, which is reported and passed over, this one
    // stops the run with status 1.
    EXPECT_EQ(ipins2(), 1);
    EXPECT_TRUE(contains(stop_message(), "Input conversion error in IPINS2, row l = 3: \"abc"))
        << stop_message();
}

}  // namespace
}  // namespace brisol_test
