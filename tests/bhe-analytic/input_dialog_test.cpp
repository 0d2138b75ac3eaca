// The console dialog: word splitting, grid counts, defaults, bad answers and
// the end of console input.
#include "bhe-analytic/input_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/paths.h"
#include "common/stop.h"
#include "test_support.h"

namespace {

using bhe::ANAPARAM;
using bhe_test::count_of;

// Brings an expected word to the 20 characters at which LESZEILE100 keeps its words, so the
// comparisons below cover the padding as well.
std::string word(const std::string& w) { return common::fixed_length(w, 20); }

struct SplitCase {
    std::string line;
    // Goes into LESZEILE100 as n: the number of words asked for, at which the splitting ends.
    int wanted;
    // Comes back in the same n: the number of words really read, at most wanted.
    int found;
    std::vector<std::string> words;  // the first words after the call
};

// A run of blanks and commas counts as one separator, so " ,1 ,  , 2," gives two words and ",,,,"
// none. Words that were asked for but not typed come back as "0", and so does the word behind the
// last one wanted: "1 2 3" with two wanted leaves "0", not "3", in the third place.
TEST(Leszeile100, SplitsAtBlanksAndCommas) {
    const std::vector<SplitCase> cases = {
        {"1,2", 2, 2, {"1", "2", "0"}},
        {"1 2", 2, 2, {"1", "2", "0"}},
        {" ,1 ,  , 2,", 2, 2, {"1", "2", "0"}},
        {",,,,", 4, 0, {"0", "0"}},
        {"1 2 3", 2, 2, {"1", "2", "0"}},
        {"5", 3, 1, {"5", "0", "0"}},
        {"1 2 3 4 5 6 7 8 9 10", 9, 9, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"}},
        {"a b c d e f g h i j k l", 10, 10, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}},
        // No word starts at the last position of the line.
        {"1" + std::string(98, ' ') + "7", 2, 1, {"1", "0"}},
        {"12345678901234567890 x", 2, 2, {"12345678901234567890", "x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        bhe_test::ScriptedConsole console("");
        bhe::Words words;
        // The old content makes a word that was reset to "0" distinguishable from one that was
        // never touched.
        words.fill(word("old"));
        std::string line = c.line;
        // n is both input and result of the call, so each case needs a fresh copy.
        int n = c.wanted;
        bhe::LESZEILE100(n, line, words);
        EXPECT_EQ(n, c.found);
        // Only the words listed in the case are compared; a shorter list says nothing about the
        // places behind it.
        for (std::size_t i = 0; i < c.words.size(); ++i) EXPECT_EQ(words[i], word(c.words[i])) << i;
        // Ordinary splitting is silent; the over-long word tested below is what gets reported on
        // the console.
        EXPECT_EQ(console.output(), "");
    }
}

// Unlike a line with too few words, a blank line resets nothing: the words of an earlier call
// stay. A caller therefore has to look at n, here 0, before it uses the words.
TEST(Leszeile100, BlankLineLeavesTheWords) {
    bhe_test::ScriptedConsole console("");
    bhe::Words words;
    words.fill(word("old"));
    std::string line(100, ' ');
    int n = 3;
    bhe::LESZEILE100(n, line, words);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(words[0], word("old"));
}

// The second word has 24 characters. Its first 20 are kept and it still counts, so n is 2; the "3"
// behind it is not read and its place holds "0". The message repeats the row brought to 100
// characters.
TEST(Leszeile100, OverLongWordIsReportedAndEndsTheSplitting) {
    bhe_test::ScriptedConsole console("\n");
    bhe::Words words;
    std::string line = "1 123456789012345678901234 3";
    int n = 3;
    bhe::LESZEILE100(n, line, words);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(words[1], "12345678901234567890");
    EXPECT_EQ(words[2], word("0"));
    EXPECT_EQ(console.output(), "  ERROR in LESZEILE100, Wordlength > 20, shorten it\n  Full row: " +
                                    common::fixed_length(line, 100) + "\n");
}

TEST(ReadNumber, FreeFormNumbers) {
    // A start value that no call below should produce, so a call that succeeds without storing its
    // number would show.
    double v = -1;
    EXPECT_TRUE(bhe::read_number(word("2.5"), v));
    EXPECT_EQ(v, 2.5);
    // The Fortran exponent letter d is accepted: 1d3 is 1 * 10^3.
    EXPECT_TRUE(bhe::read_number(word("1d3"), v));
    EXPECT_EQ(v, 1000);
    EXPECT_TRUE(bhe::read_number(word("0"), v));
    EXPECT_EQ(v, 0);
    EXPECT_FALSE(bhe::read_number(word("abc"), v));
    // The whole word has to be a number; the leading 1.5 is not taken from "1.5x". The 0 read
    // before the two refused words is still in v afterwards.
    EXPECT_FALSE(bhe::read_number(word("1.5x"), v));
    EXPECT_EQ(v, 0);
}

// The count covers the values of the grid, both ends included, so it is one more than the number
// of steps. A step of 0 or below gives just the first and the last value, hence 2, and a grid
// whose ends coincide has a single value.
TEST(GridCount, EndsExactlyAtTheLastValue) {
    struct Case {
        double first, step, last;
        int count;
    };
    // 365 days in steps of one day give 365 + 1 = 366 values. From 0 to 10.5 by 1 there are the
    // eleven values 0 to 10 and then 10.5, so 12; from 0.08 to 10 the ten values 0.08 to 9.08 and
    // then 10, so 11. The last case is cut off at 100002, one value more than the 100001 of a grid
    // with 100000 steps, the largest number of time steps the dialog accepts.
    for (Case c : std::vector<Case>{{0, 86400, 365 * 86400.0, 366},
                                    {0, 1, 10.5, 12},  // a shorter last step
                                    {0, 1, 0, 1},
                                    {0, 0, 5, 2},
                                    {0, -1, 5, 2},
                                    {0.08, 1, 10, 11},
                                    {0, 1, 1e9, 100002}}) {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.step << " " << c.last);
        EXPECT_EQ(bhe::grid_count(c.first, c.step, c.last), c.count);
    }
}

// Runs the dialog on the typed answers in a scratch directory.
struct DialogRun {
    // Declared first, so it is set up before the console and the dialog run and is destroyed after
    // them. The tests look up the result files by bare name, which works as long as the DialogRun
    // object lives.
    bhe_test::ScratchDirectory dir;
    // Hands the dialog one typed line per question; once the lines are used up the dialog meets
    // the end of input and goes on with defaults. An answer string therefore only has to reach the
    // last question of interest.
    bhe_test::ScriptedConsole console;
    bhe::ProgramState state;
    // Set by ANAEINGABE to the length of the file stem without its padding, such as 24 for
    // "EWS-U-Rohr,Leistung-Temp".
    int length = 0;
    DialogRun(const std::string& name, const std::string& answers) : dir(name), console(answers) {
        bhe::ANAEINGABE(state, length);
        // Closes the files the dialog opened, so that their content can be read back by the tests.
        state.units.close_all();
    }
    const ANAPARAM& p() const { return state.anaparam; }
    std::string output() const { return console.output(); }
};

TEST(Dialog, EndOfInputTakesEveryDefault) {
    DialogRun run("dialog_eof", "");
    const ANAPARAM& p = run.p();
    EXPECT_EQ(p.CHOICE, 'u');
    EXPECT_EQ(run.length, 24);
    EXPECT_EQ(common::trim_right(p.STEM), "EWS-U-Rohr,Leistung-Temp");
    // Times are typed in days and kept in seconds.
    EXPECT_EQ(p.TMAX, 365 * 86400.0);
    EXPECT_EQ(p.DT, 86400.0);
    EXPECT_EQ(p.NT, 366);
    // The probe solutions have no grid of radii; NR is the number of result columns beside the
    // time.
    EXPECT_EQ(p.NR, 3);
    // Defaults such as 2.1 are single-precision constants widened to double, about 2.0999999, so
    // an exact comparison with 2.1 would fail. Typed numbers are read in double precision and
    // compare with plain literals.
    EXPECT_EQ(p.LAMBDA, double(2.1f));
    EXPECT_EQ(p.RHOG, double(2.6f) * 1000);
    EXPECT_EQ(p.CG, double(0.85f) * 1000);
    EXPECT_EQ(p.RHOF, 1000);
    EXPECT_EQ(p.CF, double(4.28f) * 1000);
    EXPECT_EQ(p.T0, 10);
    EXPECT_EQ(p.GRAD, double(0.03f));
    EXPECT_EQ(p.TB, 0);
    EXPECT_EQ(p.LPROBE, 100);
    EXPECT_EQ(p.RB, 0.08);
    EXPECT_EQ(p.DCEM, 0.03);
    EXPECT_EQ(p.LAMCEM, double(2.1f));
    // The undisturbed ground temperature at half the probe length: 10 + 0.03 * 50 = 11.5 °C.
    EXPECT_EQ(p.TMITTEL, 0.5 * double(0.03f) * 100 + 10);
    EXPECT_EQ(p.VFLOW, 1e-3);
    // Pipe and borehole sizes are typed as diameters in mm and kept as radii in m: 32 / 2000 =
    // 0.016.
    EXPECT_EQ(p.RO1, 0.016);
    EXPECT_EQ(p.RO2, 0.016);
    EXPECT_EQ(p.WALL2, double(2.6f) / 1000);
    EXPECT_EQ(p.LAMP2, double(0.42f));
    EXPECT_EQ(p.UNITTEMP, 11);
    EXPECT_NE(run.output().find(" EWS-U-Rohr, Leistung + Austrittstemperatur nach Formeln 4.?? ff  !"),
              std::string::npos);
    // After the dialog the profile file holds its heading only; the rows come from the later
    // calculation. The literal is split behind \xB0 because a hexadecimal escape takes in all hex
    // digits that follow, and the C would become part of it.
    EXPECT_EQ(bhe_test::read_lines("EWS-U-Rohr,Leistung-Temp.temp"),
              std::vector<std::string>{
                  "   z,m         T-inj.,\xB0" "C     T-aus,\xB0" "C,   U-Rohrsonde, letzte berechnete Zeit"});
    EXPECT_TRUE(std::filesystem::exists("EWS-U-Rohr,Leistung-Temp.dat"));
}

TEST(Dialog, CapitalLettersChooseTheSolution) {
    struct Case {
        std::string answer;
        char choice;
        std::string stem;
    };
    // The last case shows that a letter that names no solution falls back to the U-tube.
    for (const Case& c : std::vector<Case>{{"T", 't', "EWS-Leistung"},
                                           {"Q", 'q', "EWS-Temperaturen"},
                                           {"L", 'l', "EWS-R-Z-Temperaturen"},
                                           {"K", 'k', "EWS-Koaxial_p_T"},
                                           {"x", 'u', "EWS-U-Rohr,Leistung-Temp"}}) {
        SCOPED_TRACE(c.answer);
        // The line source and Lauwerier need a power: it has no default.
        const std::string power = c.choice == 'q'   ? "\n\n\n\n\n5 0.01 10 1\n"
                                  : c.choice == 'l' ? "\n\n\n\n\n\n\n\n\n5 0.01 10 1\n"
                                                    : "";
        // The blank lines answer the questions before the power with their defaults: five for the
        // line source, nine for Lauwerier, which also asks for save times, fluid and layer. A new
        // question in the dialog shifts these counts.
        DialogRun run("dialog_choice", c.answer + "\n" + power);
        EXPECT_EQ(run.p().CHOICE, c.choice);
        EXPECT_EQ(common::trim_right(run.p().STEM), c.stem);
        EXPECT_EQ(run.length, static_cast<int>(c.stem.size()));
        EXPECT_TRUE(std::filesystem::exists(c.stem + ".dat"));
    }
}

// After the time question the dialog shows what it understood and offers a change. The "j" brings
// the question back, and the blank line after "20,0.5" accepts the second answer.
TEST(Dialog, ChekalyukAnswers) {
    // Time with a change of input, ground, temperatures (one number), probe.
    DialogRun run("dialog_t", "t\n10 2\nj\n20,0.5\n\n1.8 2.2 0.1 0.9\n12\n50 120\n");
    const ANAPARAM& p = run.p();
    EXPECT_EQ(p.TMAX, 20 * 86400.0);
    EXPECT_EQ(p.DT, 0.5 * 86400);
    // 20 days in steps of half a day are 40 steps, so 41 values.
    EXPECT_EQ(p.NT, 41);
    EXPECT_EQ(p.LAMBDA, 1.8);
    EXPECT_EQ(p.RHOG, 2200);
    EXPECT_EQ(p.PORG, 0.1);
    EXPECT_EQ(p.CG, 900);
    EXPECT_EQ(p.T0, 12);  // a single number: T0, GRAD and TB read as 0
    EXPECT_EQ(p.GRAD, 0);
    EXPECT_EQ(p.TB, 0);
    EXPECT_EQ(p.LPROBE, 50);
    EXPECT_EQ(p.RB, 0.06);
    EXPECT_EQ(p.DCEM, 0);
    EXPECT_EQ(p.RHOF, 1000);  // the pores hold water, whose heat capacity the ground's includes
    EXPECT_EQ(p.CF, double(4.28f) * 1000);
    const std::string out = run.output();
    EXPECT_EQ(count_of(out, " Zeit in Tagen:  Ende, Zeitschritt ?  "), 2);
    EXPECT_NE(out.find(" t_min =   0.00, t_max =  10.00, schritt =   2.00 Input \xE4ndern (j/N) ?  (RETURN = N)"),
              std::string::npos);
    EXPECT_NE(out.find(" t_min =   0.00, t_max =  20.00, schritt =   0.50 Input"), std::string::npos);
}

// A word that cannot be read brings the question back instead of giving the default. The blank
// line at the end of the answers accepts "30 1".
TEST(Dialog, WordThatIsNoNumberAsksAgain) {
    DialogRun run("dialog_bad", "t\nzehn 1\n30 1\n\n");
    EXPECT_EQ(run.p().TMAX, 30 * 86400.0);
    EXPECT_EQ(count_of(run.output(), " Zeit in Tagen:  Ende, Zeitschritt ?  "), 2);
}

// Spellings of NaN and infinity count as unreadable, and so does 1e999, which overflows a double.
// The last answer has its bad word in second place, so both words are shown to be checked.
TEST(Dialog, NonFiniteNumberAsksAgain) {
    for (const char* answer : {"nan 1", "-Inf 1", "1e999 1", "30 NaN"}) {
        SCOPED_TRACE(answer);
        DialogRun run("dialog_nan", std::string("t\n") + answer + "\n30 1\n\n");
        EXPECT_EQ(run.p().TMAX, 30 * 86400.0);
        EXPECT_EQ(run.p().DT, 86400.0);
        EXPECT_EQ(count_of(run.output(), " Zeit in Tagen:  Ende, Zeitschritt ?  "), 2);
    }
}

// grid_count turns a step of 0 or below into a grid of two values, so without this refusal a
// mistyped step would pass unnoticed. The question comes three times, once for each refused step
// and once for the accepted one; 10 days by 2 then give 6 values.
TEST(Dialog, TimeStepMustBePositive) {
    DialogRun run("dialog_step", "t\n10 0\n10 -1\n10 2\n\n");
    EXPECT_EQ(run.p().TMAX, 10 * 86400.0);
    EXPECT_EQ(run.p().DT, 2 * 86400.0);
    EXPECT_EQ(run.p().NT, 6);
    EXPECT_EQ(count_of(run.output(), " Zeit in Tagen:  Ende, Zeitschritt ?  "), 3);
    EXPECT_EQ(count_of(run.output(),
                       " FEHLER: Zeitschritt muss gr\xF6\xDF" "er als 0 sein, bitte neu eingeben  !"),
              2);
    EXPECT_EQ(count_of(run.output(), " t_min ="), 1);  // no echo of a refused step
}

TEST(Dialog, OverLongWordIsReportedAndTheQuestionGoesOn) {
    // The long word counts as the only word: fewer than two give the defaults.
    DialogRun run("dialog_long", "t\n1234567890123456789012345 3\n\n");
    EXPECT_NE(run.output().find("  ERROR in LESZEILE100, Wordlength > 20, shorten it\n  Full row: "),
              std::string::npos);
    // The 20 digits that were kept are not used as an end time either.
    EXPECT_EQ(run.p().TMAX, 365 * 86400.0);
    EXPECT_EQ(run.p().DT, 86400.0);
}

// End and step are taken together or not at all: the 100 is dropped and the end is 365 days. The
// temperature question differs, as there a single number is kept and the others read as 0.
TEST(Dialog, SingleTimeWordGivesTheDefaults) {
    DialogRun run("dialog_one", "t\n100\n");
    EXPECT_EQ(run.p().TMAX, 365 * 86400.0);
}

TEST(Dialog, ZeroLengthOrDiameterIsRefused) {
    // Only the length typed: the diameter reads as 0 and is refused.
    DialogRun run("dialog_probe", "t\n\n\n\n\n100\n80 150\n");
    EXPECT_NE(run.output().find(" FEHLER: Gesamtl\xE4nge und Bohrlochdurchmesser m\xFCssen gr\xF6\xDF"
                                "er als 0 sein, bitte neu eingeben  !"),
              std::string::npos);
    EXPECT_EQ(count_of(run.output(), " Sondenbedingungen:"), 2);
    EXPECT_EQ(run.p().LPROBE, 80);
    // 150 mm as a diameter, 150 / 2000 m as a radius.
    EXPECT_EQ(run.p().RB, 0.075);
}

// The second, blank answer takes the default conductivity; the refused 0 is not carried over.
TEST(Dialog, ZeroGroundConductivityIsRefused) {
    DialogRun run("dialog_lambda", "t\n\n\n0 2.6 0 0.85\n\n");
    EXPECT_EQ(count_of(run.output(), " Erdreich-Eigenschaften:"), 2);
    EXPECT_EQ(run.p().LAMBDA, double(2.1f));
}

TEST(Dialog, LineSourceWithBlankPowerKeepsZeroAndRaisesRmin) {
    DialogRun run("dialog_q", "q\n\n\n\n\n\n0 0.5 5 0.5\nj\n\n");
    const ANAPARAM& p = run.p();
    EXPECT_EQ(p.POWER, 0);
    EXPECT_EQ(p.RMIN, 0.08);  // raised to the borehole radius
    // The typed radii 0.5, 5 and 0.5 were given up with the "j"; the blank answer brings the
    // defaults, not the earlier values.
    EXPECT_EQ(p.RMAX, 10);
    EXPECT_EQ(p.DR, 1);
    // The grid starts at the raised RMIN: 0.08, 1.08 and so on to 9.08, then 10, which makes 11
    // values.
    EXPECT_EQ(p.NR, 11);
    EXPECT_EQ(p.RHOF, 1000);
    EXPECT_NE(run.output().find(" Leistung =   0.00 Rmin =   0.50, Rmax =   5.00, Schritt =   0.50, Input"),
              std::string::npos);
}

TEST(Dialog, LauwerierDefaultsAreTheValuesTheQuestionsShow) {
    DialogRun run("dialog_l", "l\n\n\n\n\n\n\n\n\n\n5 0.01 10 1\n");
    const ANAPARAM& p = run.p();
    EXPECT_EQ(p.NSAVE, 2);
    // Save times stay in days, unlike TMAX and DT; the defaults are half and all of the 365 days.
    EXPECT_EQ(p.SAVETIME[0], 182.5);
    EXPECT_EQ(p.SAVETIME[1], 365);
    EXPECT_EQ(p.RHOL, double(2.6f) * 1000);
    EXPECT_EQ(p.PORL, double(0.2f));
    EXPECT_EQ(p.CL, double(0.85f) * 1000);
    EXPECT_EQ(p.MLAYER, 1);
    EXPECT_EQ(p.ZMIN, 0);
    EXPECT_EQ(p.ZMAX, 10);
    EXPECT_EQ(p.DZ, 1);
    EXPECT_EQ(p.NZ, 11);
    EXPECT_EQ(p.RB, 0.075);
    // Each save time has its own result file, numbered from 1, so NSAVE fixes how many are opened.
    for (int n = 1; n <= 2; ++n)
        EXPECT_TRUE(std::filesystem::exists("EWS-R-Z-Temperaturen_2D_" + std::to_string(n) + ".dat"));
    EXPECT_NE(run.output().find(" Speicherzeit, Tage = 182.5000\n Speicherzeit, Tage = 365.0000\n\n    Input"),
              std::string::npos);
}

TEST(Dialog, LauwerierSaveTimesAndThinLayer) {
    // Ten save times: nine are read. A layer thinner than 0.01 m is raised to it.
    DialogRun run("dialog_l2", "l\n\n\n1,2,3,4,5,6,7,8,9,10\n\n\n\n\n\n\n5 0 20 1\n\n0.001 -2 2 1\n\n");
    const ANAPARAM& p = run.p();
    EXPECT_EQ(p.NSAVE, 9);
    EXPECT_EQ(p.SAVETIME[8], 9);
    EXPECT_EQ(p.MLAYER, 0.01);
    // -2, -1, 0, 1 and 2: both ends of the vertical range count.
    EXPECT_EQ(p.NZ, 5);
}

// The check needs TMITTEL = T0 + GRAD * LPROBE / 2, so it can only follow the probe question,
// although the wrong value belongs to the temperatures. The blank lines after "10 0 10" answer the
// probe, then both questions a second time.
TEST(Dialog, LauwerierRefusesInjectionAtTheGroundTemperature) {
    // T0 = 10, GRAD = 0, TB = 10 gives TB = TMITTEL: both questions come again.
    DialogRun run("dialog_l3", "l\n\n\n\n\n\n\n\n10 0 10\n\n\n\n5 0.01 10 1\n");
    EXPECT_EQ(count_of(run.output(), " Temperaturen:"), 2);
    EXPECT_EQ(run.p().TB, 0);
}

TEST(Dialog, CoaxialDefaultsAreTheValuesTheQuestionShows) {
    DialogRun run("dialog_k", "k\n");
    const ANAPARAM& p = run.p();
    EXPECT_EQ(p.VFLOW, 1e-3);
    EXPECT_DOUBLE_EQ(p.RO1, 0.08 - 0.03);  // (RB - DCEM) * 2000 mm, as a radius
    // 3.5 has an exact single-precision form, so the plain literal matches; 3.6 for the inner pipe
    // has none and needs the cast.
    EXPECT_EQ(p.WALL1, 3.5 / 1000);
    EXPECT_EQ(p.LAMP1, 52);
    EXPECT_EQ(p.RO2, 0.021);
    EXPECT_EQ(p.WALL2, double(3.6f) / 1000);
    EXPECT_EQ(p.LAMP2, double(0.42f));
    // The 100.00 is not a constant but the outer diameter that follows from the borehole radius
    // and the cement thickness, (0.08 - 0.03) * 2000 mm.
    EXPECT_NE(run.output().find("  Standardwerte: 1.0 /  100.00 / 3.5 / 52 (Stahl) / 42 / 3.6 / 0.42 (PE)"),
              std::string::npos);
    EXPECT_EQ(bhe_test::read_lines("EWS-Koaxial_p_T.temp").at(0),
              "   z,m         T-inj.,\xB0" "C     T-aus,\xB0" "C,   Koaxialsonde, letzte berechnete Zeit");
}

// Each refusal repeats its own question only. The blank line after the cement conductivity of 0
// takes the probe defaults, and the dialog then goes on to the pipes, where the flow of 0 is
// refused in turn.
TEST(Dialog, ZeroFlowAndZeroCementConductivityAreRefused) {
    DialogRun run("dialog_u", "u\n\n\n\n\n\n100 160 30 0\n\n0 32 2.6 0.42\n0.5 40 3 0.4\n");
    const std::string out = run.output();
    EXPECT_NE(out.find(" FEHLER: Zement-W\xE4rmeleitf\xE4higkeit = 0 W/(mK) liegt nicht im Bereich "
                       "0.01 bis 1000"),
              std::string::npos);
    EXPECT_NE(out.find(" FEHLER: Zirkulationsrate muss gr\xF6\xDF" "er als 0 sein"), std::string::npos);
    const ANAPARAM& p = run.p();
    EXPECT_EQ(p.LAMCEM, double(2.1f));
    EXPECT_EQ(p.VFLOW, 0.5 / 1000);
    // One pipe answer serves both legs of the U-tube: 40 mm gives the radius 0.02 here, and the
    // same line sets WALL1 and LAMP1.
    EXPECT_EQ(p.RO2, 0.02);
    EXPECT_EQ(p.WALL1, 0.003);
    EXPECT_EQ(p.LAMP1, 0.4);
}

// At a terminal a value outside its range is refused with its range and
// asked again; the edges of the ranges are taken.
TEST(Dialog, ValuesOutsideTheirRangeAreAskedAgainAtATerminal) {
    struct Case {
        const char* what;
        // The answers hold the refused line and directly after it one that is accepted; refusal is
        // the message, in some cases only its beginning.
        std::string answers, refusal;
        // Pointer to the member the accepted line must set, so that one loop can check a different
        // field in each case.
        double ANAPARAM::*field;
        double taken;
    };
    // The accepted values are in stored units: 25 g/cm3 becomes 25000 kg/m3, 0.1 kJ/(kg K) becomes
    // 100 J/(kg K), and a power of 5 becomes 5000. The step of 0.0001 days is 8.64 s and divides
    // 10 days into exactly 100000 steps, the limit. Two pipes of 90 mm need 180 mm and do not fit
    // into 160 mm, while two of 40 mm do.
    const Case cases[] = {
        {"conductivity 1e-300", "t\n\n\n1e-300 2.6 0 0.85\n0.01 2.6 0 0.85\n",
         " FEHLER: W\xE4rmeleitf\xE4higkeit = 1e-300 W/(mK) liegt nicht im Bereich 0.01 bis 1000, "
         "bitte "
         "neu eingeben  !",
         &ANAPARAM::LAMBDA, 0.01},
        {"ground density 0", "t\n\n\n2 0 0 0.85\n2 25 0 0.85\n",
         " FEHLER: Dichte = 0 g/cm3 liegt nicht im Bereich 0.1 bis 25", &ANAPARAM::RHOG, 25000},
        {"porosity 1", "t\n\n\n2 2.6 1 0.85\n2 2.6 0.999 0.85\n",
         " FEHLER: Porosit\xE4t = 1 - liegt nicht im Bereich 0 bis unter 1", &ANAPARAM::PORG,
         0.999},
        {"fluid heat capacity 0", "u\n\n\n\n1 0\n1 0.1\n",
         " FEHLER: spez.W\xE4rme = 0 kJ/(kg K) liegt nicht im Bereich 0.1 bis 20", &ANAPARAM::CF,
         100},
        {"time step 1e-300", "t\n10 1e-300\n10 0.0001\n",
         " FEHLER: mehr als 100000 Zeitschritte, bitte neu eingeben  !", &ANAPARAM::DT, 8.64},
        {"borehole temperature 2.1e9", "t\n\n\n\n10 0.03 2.1e9\n10 0.03 5\n",
         " FEHLER: Bohrloch-/Injektionstemperatur TB = 2.1e+09 \xB0" "C liegt nicht im Bereich "
         "-273.15 bis 500, bitte neu eingeben  !",
         &ANAPARAM::TB, 5},
        {"cement thickness -1 mm", "q\n\n\n\n\n100 160 -1 2.1\n100 160 20 2.1\n5 0.08 3 1\n",
         " FEHLER: Zementdicke = -1 mm liegt nicht im Bereich 0 bis 10000, bitte neu eingeben  !",
         &ANAPARAM::DCEM, 0.02},
        {"U pipes wider than the borehole", "u\n\n\n\n\n\n\n1 90 2.6 0.42\n1 40 2.6 0.42\n",
         " FEHLER: U-Rohr passt nicht ins Bohrloch (2 x 90 mm nicht kleiner als 160 mm), bitte neu "
         "eingeben  !",
         &ANAPARAM::RO2, 0.02},
        {"power missing", "q\n\n\n\n\n\n\n5 0.08 3 1\n",
         " FEHLER: Leistung fehlt (Leistung, min. Radius, max. Radius, Schrittweite), bitte neu "
         "eingeben  !",
         &ANAPARAM::POWER, 5000},
        {"Rmin above Rmax", "q\n\n\n\n\n\n5 3 1 1\n5 0.5 3 1\n",
         " FEHLER: Rmin = 3 m (mindestens der Bohrlochradius) gr\xF6\xDF" "er als Rmax = 1 m, bitte neu "
         "eingeben  !",
         &ANAPARAM::RMIN, 0.5},
        {"negative radius step", "q\n\n\n\n\n\n5 0.5 3 -1\n5 0.5 3 0.5\n",
         " FEHLER: Schrittweite = -1 m negativ, bitte neu eingeben  !", &ANAPARAM::DR, 0.5},
        {"layer thickness 1e300", "l\n\n\n\n\n\n\n\n\n\n5 0.01 10 1\n\n1e300 -4 4 0.5\n2 -4 4 0.5\n",
         " FEHLER: M\xE4" "chtigkeit M = 1e+300 m liegt nicht im Bereich 0 bis 10000, bitte neu "
         "eingeben  !",
         &ANAPARAM::MLAYER, 2},
        {"depth coordinate 2147483648",
         "l\n\n\n\n\n\n\n\n\n\n5 0.01 10 1\n\n2 -2147483648 4 0.5\n2 -4 4 0.5\n",
         " FEHLER: Vertikale Koordinate z = -2.14748e+09 m liegt nicht im Bereich -10000 bis 10000",
         &ANAPARAM::ZMIN, -4},
    };
    for (const Case& c : cases) {
        DialogRun run(std::string("dialog_range"), c.answers);
        EXPECT_NE(run.output().find(c.refusal), std::string::npos) << c.what << "\n"
                                                                   << run.output();
        // Compared with a tolerance of a few units in the last place, as the conversion of units
        // may round.
        EXPECT_DOUBLE_EQ(run.p().*c.field, c.taken) << c.what;
    }
}

// Values that are possible but most likely typing errors are taken with a
// warning: a borehole diameter below 1 mm (typed in metres), and a save time
// that no step of the time grid reaches (its Tecplot file stays at 0 °C).
TEST(Dialog, WarningsForADiameterInMetresAndASaveTimeNoStepReaches) {
    {
        DialogRun run("dialog_metres", "t\n\n\n\n\n100 0.15\n");
        // The value is kept as typed, in mm; the warning does not turn 0.15 into metres.
        EXPECT_EQ(run.p().RB, 0.15 / 2000);
        EXPECT_EQ(count_of(run.output(), " WARNUNG: Bohrlochdurchmesser = 0.15 mm, kleiner als 1 mm "
                                         "(Eingabe in mm, nicht in m) !"),
                  1);
    }
    const std::string warning = " WARNUNG: Speicherzeit 20 Tage liegt nicht in (0, 10], dem letzten "
                                "Zeitschritt: ihr Tecplot-Bild bleibt bei 0 \xB0" "C !";
    // The grid ends at 10 days. Of 5, 20 and 30 two lie beyond it, yet a single warning comes, and
    // it names 20. A save time equal to the last step, 10, is still reached and gives none.
    for (const auto& [times, warned] :
         {std::pair<std::string, int>{"5,20,30", 1}, {"5,10", 0}}) {
        SCOPED_TRACE(times);
        DialogRun run("dialog_save_times",
                      "l\n10 1\n\n" + times + "\n\n\n\n\n\n\n5 0.075 1 0.5\n");
        EXPECT_EQ(count_of(run.output(), " WARNUNG: Speicherzeit"), warned);
        if (warned) {
            EXPECT_EQ(count_of(run.output(), warning), 1);
        }
        EXPECT_EQ(count_of(run.output(), "Bohrlochdurchmesser = "), 0);
    }
}

TEST(Dialog, ResultFileThatCannotBeOpenedStopsTheRun) {
    // The pieces of DialogRun are set up by hand here, because its constructor would let the Stop
    // escape before the test could look at it.
    bhe_test::ScratchDirectory dir("dialog_open");
    // A directory with the name of the result file makes opening it for writing fail.
    std::filesystem::create_directory("EWS-Leistung.dat");  // a directory in the file's place
    bhe_test::ScriptedConsole console("t\n");
    bhe::ProgramState state;
    int length = 0;
    try {
        bhe::ANAEINGABE(state, length);
        // Reached only if ANAEINGABE returns, so a dialog that carries on without its result file
        // fails the test.
        FAIL() << "no stop";
    } catch (const common::Stop& stop) {
        EXPECT_EQ(stop.status, common::EXIT_ERROR);
        // rfind with start position 0 finds the text only at the very beginning, so this checks a
        // prefix and leaves the rest of the message open.
        EXPECT_EQ(stop.message.rfind(" FEHLER: Datei EWS-Leistung.dat kann nicht ge\xF6" "ffnet werden", 0), 0u)
            << stop.message;
    }
}

}  // namespace
