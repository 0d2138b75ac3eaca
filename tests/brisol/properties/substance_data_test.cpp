// Reading the species data file: finding, counting, storing and parsing it,
// and the gas specific-heat section.
#include "brisol/properties/substance_data.h"

#include <gtest/gtest.h>

#include "brisol/properties/thermo_tables.h"
#include "common/paths.h"
#include "common/stop.h"
#include "property_fixture.h"

namespace brisol::testing {
namespace {

// Lines are numbered in the comments: the section lines are counted by the reader.
const char* const kFixture =
    "* fixture species file\n"                                          // 1
    "#DAT\n"                                                            // 2
    "7 2 2015\n"                                                        // 3
    "#Mol  species\n"                                                   // 4
    "H2O 18.015\n"                                                      // 5
    "* a comment\n"                                                     // 6
    "           blank first ten columns\n"                              // 7
    "Na,22.99\n"                                                        // 8
    "#gas\n"                                                            // 9
    "luft 28.96 3.786e6 132.53 0.0335 1.2761 1.005 1\n"                 // 10
    "co2 44.01 7.3773e6 304.13 0.224 1.951 0.846 5\n"                   // 11
    "ch4 16.04 4.599e6 190.56 0.011 0.717 2.22 9\n"                     // 12
    "#WAT\n"                                                            // 13
    "2\n"                                                               // 14
    "20 0.0234\n"                                                       // 15
    "100 0.5\n"                                                         // 16
    "#END\n"                                                            // 17
    "##CPLUFT\n"                                                        // 18
    "#5\n"                                                              // 19
    "2 1\n"                                                             // 20
    "0 1 0.111\n"                                                       // 21
    "100 1 0.222\n"                                                     // 22
    "#  5\n"                                                            // 23
    "6 3\n"                                                             // 24
    "0 1 0.80\n"                                                        // 25
    "0 10 0.81\n"                                                       // 26
    "0 100 0.82\n"                                                      // 27
    "100 1 0.90\n"                                                      // 28
    "100 10 0.91\n"                                                     // 29
    "100 100 0.92\n"                                                    // 30
    "##thermo\n"                                                        // 31
    "* spare line\n"                                                    // 32
    "##realga\n"                                                        // 33
    "#eof\n";                                                           // 34

// Keeps the stored text lines and the section line numbers between calls, because chemspec fills
// them and read_gas_specific_heats needs them afterwards. A gas test therefore calls read_species
// first, then sets up its components, then reads the specific heats.
class PropsSpeciesDataTest : public PropertyTest {
protected:
    // Runs both passes of chemspec with the built-in date.
    void read_species() {
        // The arrays inside SPECIES are handed over separately although pt is passed too, so both
        // passes must be given the same ones.
        SpeciesData& sp = pt->SPECIES;
        chemspec(*st, *pt, 0, MAXCOMP0, sp.molmasse, sp.spezi, lines, nlines, lcp, lth, lrg, 8500,
                 6, 2, 2015);
        // The store pass writes into existing strings, so the vector is sized between the passes
        // from the line number of "##realga". The fixture file gives 33 + 10 = 43 strings; a
        // missing file gives lrg = 0 and still 11.
        lines.assign(std::size_t(std::max(lrg, 1) + 10), std::string());
        chemspec(*st, *pt, 1, MAXCOMP0, sp.molmasse, sp.spezi, lines, nlines, lcp, lth, lrg, 8500,
                 6, 2, 2015);
    }

    // Gas components 1..n of the job take the gas records of the given slots.
    void gas_components(std::initializer_list<int> slots) {
        // The fourth argument is the number of components, one for each slot given. All of them
        // become gases.
        grid(1, 1, 1, int(slots.size()), false);
        st->SCHALTER.TRANS = 'y';
        st->STEUERCOM.NPhase = 2;
        int k = 1;
        for (int slot : slots) {
            // GASLIST is indexed from 0 but holds component numbers from 1, while GASDATA is
            // indexed by the component number itself.
            st->KOMPLIST.GASLIST[std::size_t(k - 1)] = k;
            // The file's gases sit in slots 101 and up, so copying to 1..n overwrites no source.
            // Slot 0 copies nothing, which stands for a component the data file does not know.
            if (slot > 0) pt->SPECIES.GASDATA[std::size_t(k)] = pt->SPECIES.GASDATA[std::size_t(slot)];
            ++k;
        }
    }

    // Line n of the file is kept at index n - 1.
    std::vector<std::string> lines;
    // lcp, lth and lrg are the numbers, counted from 1, of the lines "##cpluft", "##thermo" and
    // "##realga". They stay 0 when no file is found.
    int nlines = 0, lcp = 0, lth = 0, lrg = 0;
};

// Runs the count pass alone. The fixture writes "##CPLUFT" in capitals and the other two section
// names in small letters, and all three must be found.
TEST_F(PropsSpeciesDataTest, CountsLinesAndFindsTheSectionsInAnyCase) {
    write_file(dir / "data" / "ChemischeSpezies.dat", kFixture);
    ScopedEnv env("BRISOL_DATA", (dir / "data").string());
    SpeciesData& sp = pt->SPECIES;
    chemspec(*st, *pt, 0, MAXCOMP0, sp.molmasse, sp.spezi, lines, nlines, lcp, lth, lrg, 8500, 6, 2,
             2015);
    EXPECT_EQ(lcp, 18);
    EXPECT_EQ(lth, 31);
    EXPECT_EQ(lrg, 33);
    // The "#eof" line is included in the count.
    EXPECT_EQ(nlines, 34);
    // The unit stays open after the pass. A test that makes chemspec search for the file again has
    // to close 8500 first.
    EXPECT_TRUE(st->units.is_open(8500));
}

TEST_F(PropsSpeciesDataTest, StorePassParsesDateSpeciesGasesAndVapourCurve) {
    write_file(dir / "data" / "ChemischeSpezies.dat", kFixture);
    ScopedEnv env("BRISOL_DATA", (dir / "data").string());
    open_listing();
    // Each empty line answers one "go on with RETURN" wait. More are supplied than needed, and
    // lines_taken shows how many were really used.
    set_input("\n\n\n");
    read_species();
    const SpeciesData& sp = pt->SPECIES;

    // The date 7.2.2015 differs from the built-in 6.2.2015: message and one wait.
    const std::string file = (dir / "data" / "ChemischeSpezies.dat").string();
    // The path goes through fixed_length with 80 columns as in the message, so the comparison does
    // not depend on how long the temporary directory's name is.
    const std::string date_message = "\n File: " + common::fixed_length(file, 80) +
                                     "\n has the actual date:  7. 2.2015, Is that OK ? \n"
                                     " If YES: Go on with RETURN, if NOT: STOP and correct the file !\n";
    EXPECT_NE(console().find(date_message), std::string::npos) << console();
    EXPECT_NE(listing_text().find(date_message), std::string::npos);
    // Both passes have run by now, yet the date is asked about once.
    EXPECT_EQ(lines_taken(), 1);

    // Lines are stored lower-cased, up to the line before the spare one.
    EXPECT_EQ(lines[3], "#mol  species");
    EXPECT_EQ(lines[30], "##thermo");

    // "mol": comments and lines with blank first columns are skipped.
    EXPECT_EQ(sp.NSPECIES, 2);
    EXPECT_EQ(sp.spezi[0], "h2o");
    EXPECT_DOUBLE_EQ(sp.molmasse[0], 18.015);
    // The file has "Na,22.99": a comma separates words just as a blank does, and the name is
    // stored in small letters.
    EXPECT_EQ(sp.spezi[1], "na");
    EXPECT_DOUBLE_EQ(sp.molmasse[1], 22.99);

    // "gas": slots 101, 102, ...; the specific heat in J/(kg K).
    EXPECT_EQ(sp.GASNAME[101], "luft");
    EXPECT_EQ(sp.GASNAME[102], "co2");
    EXPECT_EQ(sp.GASNAME[103], "ch4");
    // The file gives 1.005 kJ/(kg K), stored times 1000. The critical pressure, critical
    // temperature and standard density below are stored as they are written.
    EXPECT_DOUBLE_EQ(sp.GASDATA[101][GAS_CP], 1005.0);
    EXPECT_DOUBLE_EQ(sp.GASDATA[102][GAS_PCRIT], 7.3773e6);
    EXPECT_DOUBLE_EQ(sp.GASDATA[102][GAS_TCRIT], 304.13);
    EXPECT_DOUBLE_EQ(sp.GASDATA[102][GAS_RHONORM], 1.951);
    // The last column is the code that links a gas to its specific-heat block, here the one headed
    // "#  5".
    EXPECT_DOUBLE_EQ(sp.GASDATA[102][GAS_TABCODE], 5.0);

    // "wat": the vapour pressure in Pa.
    ASSERT_EQ(sp.NWAT, 2);
    EXPECT_DOUBLE_EQ(sp.WATPSAT[0][0], 20.0);
    // The file gives the pressure in bar: 0.0234 * 1e5 = 2340 Pa. Column 0 is the temperature,
    // column 1 the pressure.
    EXPECT_DOUBLE_EQ(sp.WATPSAT[0][1], 2340.0);
    EXPECT_DOUBLE_EQ(sp.WATPSAT[1][1], 5.0E4);

    // The number printed is 18, the same as the line number of "##cpluft", and not the 34 lines of
    // the whole file.
    EXPECT_NE(console().find(" Chemical data have been red successfully in     18 rows !\n\n"),
              std::string::npos);
}

TEST_F(PropsSpeciesDataTest, MatchingDateGivesNoQuestion) {
    std::string text = kFixture;
    // Puts in the date that read_species passes as the built-in one, so the two agree.
    text.replace(text.find("7 2 2015"), 8, "6 2 2015");
    write_file(dir / "data" / "ChemischeSpezies.dat", text);
    ScopedEnv env("BRISOL_DATA", (dir / "data").string());
    set_input("\n\n");
    read_species();
    EXPECT_EQ(console().find("has the actual date"), std::string::npos);
    EXPECT_EQ(lines_taken(), 0);
}

TEST_F(PropsSpeciesDataTest, UnreadableWordsAreReportedAndTheParseGoesOn) {
    std::string text = kFixture;
    // A species whose molar mass is no number.
    text.replace(text.find("Na,22.99"), 8, "Na,abc");
    // The month is no number, so the date line itself cannot be read.
    text.replace(text.find("7 2 2015"), 8, "7 x 2015");
    write_file(dir / "data" / "ChemischeSpezies.dat", text);
    ScopedEnv env("BRISOL_DATA", (dir / "data").string());
    set_input("\n\n\n");
    read_species();
    // The date line is the third line examined at block level, the species
    // line is reported with the same counter (lines inside blocks are not counted).
    EXPECT_NE(console().find(" ******** ERROR in \"ChemischeSpezies.dat\", row=     3, #Datum is false !\n"),
              std::string::npos)
        << console();
    EXPECT_NE(console().find(" ******** ERROR in \"ChemischeSpezies.dat\" , row=     4, #Dataword is false !\n"),
              std::string::npos);
    // One wait for each of the two reports; the unreadable date does not lead to the date question
    // as well.
    EXPECT_EQ(lines_taken(), 2);
    EXPECT_EQ(pt->SPECIES.GASNAME[103], "ch4");  // later blocks are still read
    EXPECT_EQ(pt->SPECIES.NWAT, 2);
}

TEST_F(PropsSpeciesDataTest, MissingFileIsReportedAndTheRunGoesOnWithoutData) {
    fs::create_directories(dir / "empty");
    ScopedEnv env("BRISOL_DATA", (dir / "empty").string());
    // The job directory points at the same empty folder, so neither it nor the data folder can
    // supply the file. The path ends with a slash because the file name is appended to it.
    st->NAMENCOM.INPATH = (dir / "empty").string() + "/";
    open_listing();
    set_input("\n\n");
    read_species();
    // The folder named in the message is the one from BRISOL_DATA.
    const std::string message = "\n Data File \"ChemischeSpezies.dat\" not existing !\n"
                                " STOP and copy it in " + (dir / "empty").string() +
                                " or in the actual directory !\n";
    EXPECT_NE(console().find(message), std::string::npos) << console();
    EXPECT_NE(listing_text().find(message), std::string::npos);
    // Two passes were run, but the missing file costs one wait only.
    EXPECT_EQ(lines_taken(), 1);
    // A caller can tell from the 0 that there is no file. read_species relies on it too when it
    // sizes the lines.
    EXPECT_EQ(lrg, 0);
    EXPECT_EQ(pt->SPECIES.NSPECIES, 0);
    EXPECT_FALSE(st->units.is_open(8500));
    // The closing line is printed even now, with 0 rows, so it does not prove that a file was
    // read.
    EXPECT_NE(console().find(" Chemical data have been red successfully in      0 rows !"),
              std::string::npos);
}

// Three files exist at once, and the better places are taken away one after the other to see which
// file is used next.
TEST_F(PropsSpeciesDataTest, DataFolderComesBeforeWorkingDirectoryAndJobDirectory) {
    // With the built-in date no question is asked, so this test needs no input lines.
    std::string dated = kFixture;
    dated.replace(dated.find("7 2 2015"), 8, "6 2 2015");
    std::string other = dated;
    // The first species tells the files apart: "h2o" comes from the data folder, "co2" from one of
    // the other two.
    other.replace(other.find("H2O 18.015"), 10, "CO2 44.010");
    write_file(dir / "data" / "ChemischeSpezies.dat", dated);
    write_file(dir / "work" / "chemischespezies.DAT", other);  // found regardless of case
    write_file(dir / "job" / "ChemischeSpezies.dat", other);
    // The working directory belongs to the whole process, so it is saved here and put back at the
    // end for the tests that follow.
    const fs::path saved = fs::current_path();
    fs::current_path(dir / "work");
    {
        ScopedEnv env("BRISOL_DATA", (dir / "data").string());
        read_species();
        EXPECT_EQ(pt->SPECIES.spezi[0], "h2o");
    }
    // chemspec leaves the unit open. It is closed so that the next call has to search again.
    st->units.close(8500);
    {
        // This folder is never created, so the search moves on to the working directory.
        ScopedEnv env("BRISOL_DATA", (dir / "nowhere").string());
        read_species();
        EXPECT_EQ(pt->SPECIES.spezi[0], "co2");
        // The files in "work" and "job" have the same content, so the path of the open unit has to
        // show which one was taken.
        EXPECT_NE(st->units.file_of(8500)->string().find("work"), std::string::npos);
    }
    st->units.close(8500);
    // Leaves "work"; the file there would otherwise be found before the one in the job directory.
    fs::current_path(dir);
    {
        ScopedEnv env("BRISOL_DATA", (dir / "nowhere").string());
        st->NAMENCOM.INPATH = (dir / "job").string() + "/";
        read_species();
        EXPECT_EQ(pt->SPECIES.spezi[0], "co2");
        EXPECT_NE(st->units.file_of(8500)->string().find("job"), std::string::npos);
    }
    fs::current_path(saved);
}

// With the variable unset, the folder fixed at build time is returned.
TEST_F(PropsSpeciesDataTest, DefaultDataFolderFromTheBuildTreeIsTheSourceData) {
    ::unsetenv("BRISOL_DATA");
    // Compared as paths and not as strings, so a doubled separator makes no difference.
    EXPECT_EQ(fs::path(substance_data_folder()), fs::path(SUITE_SOURCE_DIR) / "data");
}

// Codes are compared as text of three characters with the number at the right: code 5 is "  5" and
// matches "#  5", while "#5" is a different heading. The fixture holds both, with different
// values.
TEST_F(PropsSpeciesDataTest, SpecificHeatBlocksAreFoundByTheirRightAlignedCode) {
    write_file(dir / "data" / "ChemischeSpezies.dat", kFixture);
    ScopedEnv env("BRISOL_DATA", (dir / "data").string());
    open_listing();
    set_input("\n\n\n\n");
    read_species();
    // Component 1: co2 (code 5), 2: ch4 (code 9, no block), 3: a gas without a code.
    gas_components({102, 103, 0});
    // Needs the lines stored by the second chemspec pass and the limits lcp and lth, between which
    // the blocks stand.
    read_gas_specific_heats(*st, *pt, lines, lcp, lth);
    const SpeciesData& sp = pt->SPECIES;

    // CPCODE and GASTABIDX are indexed from 0, so component 1 is at 0, unlike in GASDATA.
    EXPECT_EQ(sp.CPCODE[0], "  5");
    // "#  5" holds 6 lines of 3 pressures: 4 rows of 3 columns; "#5" is not it.
    const auto& co2 = sp.GASTABIDX[0];
    // One row for the temperatures plus one for each of the 3 pressures. The block heading "6 3"
    // means 6 data lines at 3 pressures, hence 6 / 3 = 2 temperatures, and with the pressure
    // column 3 columns.
    ASSERT_EQ(co2[CP_ROWS], 4);
    // First and last place are both inclusive.
    EXPECT_EQ(co2[CP_LAST] - co2[CP_FIRST] + 1, 12);
    // CP_FIRST counts from 1, hence the - 1 for the index.
    const double* t = sp.CPTAB.data() + co2[CP_FIRST] - 1;
    // The table is stored row by row: an unused corner and the temperatures, then in each row the
    // pressure in Pa and the heats. Line "100 10 0.91" becomes 910 in the row of 1.0E6 Pa, under
    // 100 °C.
    const double expected[12] = {0.0, 0.0, 100.0, 1.0E5, 800.0, 900.0,
                                 1.0E6, 810.0, 910.0, 1.0E7, 820.0, 920.0};
    // Starts at 1 to skip the corner place. The tolerance is relative, so the 0.0 for the first
    // temperature must be met exactly.
    for (int i = 1; i < 12; ++i) EXPECT_NEAR(t[i], expected[i], 1e-9 * expected[i]) << i;

    // A code without a block leaves no table and writes nothing.
    EXPECT_EQ(sp.GASTABIDX[1][CP_ROWS], 0);

    // No code: warning, the air record and a constant table of its specific heat.
    EXPECT_NE(console().find("\n WARNING: Gas component no.  3 is not in \"ChemischeSpezies.dat\" "
                             "included, air-data are set for this component !\n"),
              std::string::npos)
        << console();
    // Index 2 is component 3, the one without a code.
    const auto& air = sp.GASTABIDX[2];
    ASSERT_EQ(air[CP_ROWS], 3);
    const double* a = sp.CPTAB.data() + air[CP_FIRST] - 1;
    // Two temperatures and two pressures with the same value in all four cells, so the table gives
    // 1005 wherever it is read.
    const double air_table[9] = {0.0, -30.0, 300.0, 1.0E5, 1005.0, 1005.0, 5.0E7, 1005.0, 1005.0};
    for (int i = 1; i < 9; ++i) EXPECT_DOUBLE_EQ(a[i], air_table[i]) << i;
    // The whole air record is taken over, not just its specific heat.
    EXPECT_DOUBLE_EQ(sp.GASDATA[3][GAS_MOLMASS], 28.96);

    // The success line counts the lines from "##cpluft" to "##thermo".
    EXPECT_NE(listing_text().find(" Specific heat of gases have been red successfully in   13 rows !\n"),
              std::string::npos);

    // The lookups read these tables (J/(kg K)): bilinear inside, held outside.
    EXPECT_NEAR(STOFFA(*st, *pt, KIND_GAS_HEAT, 50.0, 1.0E5, 1), 850.0, 1e-9);
    // 150 °C lies beyond the last column, so the values at 100 °C are held: 900 at 1e5 Pa and 910
    // at 1e6 Pa. The pressure is halfway between, which gives 905.
    EXPECT_NEAR(STOFFA(*st, *pt, KIND_GAS_HEAT, 150.0, 5.5E5, 1), 905.0, 1e-9);
    EXPECT_NEAR(STOFFA(*st, *pt, KIND_GAS_HEAT, 0.0, 1.0E3, 3), 1005.0, 1e-9);
}

// The stores' limits: 200 species, 100 gas slots (101 to 200) and 500 rows of
// the water vapour curve. One more of each is reported once and not stored,
// and the parse goes on with the next block.
TEST_F(PropsSpeciesDataTest, SpeciesGasesAndVapourRowsBeyondTheStoresAreNotStored) {
    // Carries the built-in date, so any wait counted below comes from a full store.
    std::string text = "#dat\n6 2 2015\n#mol\n";
    // Name and molar mass both carry the running number, so the last stored entry shows exactly
    // where the store ended.
    for (int k = 1; k <= 201; ++k) text += "s" + std::to_string(k) + " " + std::to_string(k) + "\n";
    text += "#gas\n";
    for (int k = 1; k <= 101; ++k)
        text += "g" + std::to_string(k) + " 28 3e6 130 0.03 1.2 1.0 " + std::to_string(k) + "\n";
    text += "#wat\n501\n";
    for (int r = 1; r <= 501; ++r) text += std::to_string(r) + " " + std::to_string(r) + "\n";
    text += "#end\n##cpluft\n##thermo\n##realga\n#eof\n";
    write_file(dir / "data" / "ChemischeSpezies.dat", text);
    ScopedEnv env("BRISOL_DATA", (dir / "data").string());
    set_input("\n\n\n");
    read_species();
    const SpeciesData& sp = pt->SPECIES;
    EXPECT_EQ(sp.NSPECIES, 200);
    // Index 199 is the last place: s200 is stored and s201 is dropped.
    EXPECT_EQ(sp.spezi[199], "s200");
    EXPECT_DOUBLE_EQ(sp.molmasse[199], 200.0);
    EXPECT_EQ(sp.NGASLINES, 100);
    // The hundredth gas takes the last slot, 100 + 100 = 200.
    EXPECT_EQ(sp.GASNAME[200], "g100");
    EXPECT_DOUBLE_EQ(sp.GASDATA[200][GAS_TABCODE], 100.0);
    EXPECT_EQ(sp.NWAT, 500);
    EXPECT_DOUBLE_EQ(sp.WATPSAT[499][0], 500.0);
    // Row 500 is the last one stored, with 500 bar in Pa.
    EXPECT_DOUBLE_EQ(sp.WATPSAT[499][1], 500.0E5);
    const std::string out = console();
    // Counts how often a text occurs, since finding it once would not show that it was written a
    // single time.
    const auto count = [&](const std::string& part) {
        int n = 0;
        for (auto p = out.find(part); p != std::string::npos; p = out.find(part, p + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count(" ERROR in subroutine \"chemspec\": more than MAXCOMP0 species !\n"), 1) << out;
    EXPECT_EQ(count(" ERROR in ChemischeSpecies.dat - Gas, zu viele Zeilen !\n"), 1) << out;
    // Two waits in all, although three stores were exceeded.
    EXPECT_EQ(lines_taken(), 2);
}

// A specific-heat block larger than the store (20000 places) stops the run
// with its message before anything is stored.
TEST_F(PropsSpeciesDataTest, SpecificHeatStoreFullStops) {
    std::string text = kFixture;
    // 60000 lines at 3 pressures mean 20000 temperatures, so 4 rows of 20001 columns: 80004
    // places, far above 20000. The block's few data lines do not matter, because the size follows
    // from the heading.
    text.replace(text.find("6 3\n"), 4, "60000 3\n");
    write_file(dir / "data" / "ChemischeSpezies.dat", text);
    ScopedEnv env("BRISOL_DATA", (dir / "data").string());
    open_listing();
    set_input("\n\n\n");
    read_species();
    gas_components({102});
    // The stop arrives as an exception. A normal return would be a failure, hence the FAIL behind
    // the call.
    try {
        read_gas_specific_heats(*st, *pt, lines, lcp, lth);
        FAIL() << "no stop";
    } catch (const common::Stop& stop) {
        EXPECT_EQ(stop.status, common::EXIT_ERROR);
    }
    const std::string message =
        " ERROR: Not enough memory space for specific heats in \"ChemischeSpezies.dat\", "
        "maximum=20000 !\n";
    EXPECT_NE(console().find(message), std::string::npos) << console();
    EXPECT_NE(listing_text().find(message), std::string::npos);
    // No place is marked as used.
    EXPECT_EQ(pt->SPECIES.NCPPLACES, 0);
}

TEST_F(PropsSpeciesDataTest, GasComponentAbove20GetsItsSpecificHeatTable) {
    write_file(dir / "data" / "ChemischeSpezies.dat", kFixture);
    ScopedEnv env("BRISOL_DATA", (dir / "data").string());
    set_input("\n\n\n\n");
    read_species();
    // gas_components would make all components gases, so the grid and the switches are set by hand
    // here.
    grid(1, 1, 1, 25, false);
    st->SCHALTER.TRANS = 'y';
    st->STEUERCOM.NPhase = 2;
    st->KOMPLIST.GASLIST[24] = 25;  // only component 25 is a gas: co2 (code 5)
    // The record goes to index 25, the component number, while the code and the table are looked
    // up at index 24.
    pt->SPECIES.GASDATA[25] = pt->SPECIES.GASDATA[102];
    read_gas_specific_heats(*st, *pt, lines, lcp, lth);
    EXPECT_EQ(pt->SPECIES.CPCODE[24], "  5");
    EXPECT_EQ(pt->SPECIES.GASTABIDX[24][CP_ROWS], 4);
}

TEST_F(PropsSpeciesDataTest, AirTableWithoutAirRecordTakes1000) {
    std::string text = kFixture;
    // Renames the gas "luft", so no air record can be found for the fallback.
    text.replace(text.find("luft"), 4, "argo");
    write_file(dir / "data" / "ChemischeSpezies.dat", text);
    ScopedEnv env("BRISOL_DATA", (dir / "data").string());
    set_input("\n\n\n");
    read_species();
    // One component without a record, which asks for the air table.
    gas_components({0});
    read_gas_specific_heats(*st, *pt, lines, lcp, lth);
    const auto& air = pt->SPECIES.GASTABIDX[0];
    ASSERT_EQ(air[CP_ROWS], 3);
    // CP_FIRST counts from 1, so CP_FIRST + 3 is the fifth place of the table: the first specific
    // heat, after the three places of the temperature row and the pressure of row 2.
    EXPECT_DOUBLE_EQ(pt->SPECIES.CPTAB[std::size_t(air[CP_FIRST] + 3)], 1000.0);
}

TEST_F(PropsSpeciesDataTest, GasPhaseWithoutGasComponentsReadsCode101ForComponentOne) {
    std::string text = kFixture;
    // Both headings are 5 characters long. A code of three digits fills the field, so no blanks
    // stand before it.
    text.replace(text.find("#  5\n"), 5, "#101\n");
    write_file(dir / "data" / "ChemischeSpezies.dat", text);
    ScopedEnv env("BRISOL_DATA", (dir / "data").string());
    set_input("\n\n\n");
    read_species();
    grid(1, 1, 1, 1, false);
    // No gas component is entered, and the switches differ from those in gas_components. Component
    // 1 still gets a table, with code 101.
    st->SCHALTER.TRANS = 'n';
    st->STEUERCOM.NPhase = 1;
    read_gas_specific_heats(*st, *pt, lines, lcp, lth);
    EXPECT_EQ(pt->SPECIES.CPCODE[0], "101");
    EXPECT_EQ(pt->SPECIES.GASTABIDX[0][CP_ROWS], 4);
}

TEST_F(PropsSpeciesDataTest, SplitterTakesBlanksAndCommasAndFillsZeros) {
    // Leading, doubled and mixed separators produce no empty words.
    const auto w = split_species_line("  ,co2,, 44.01  7 ");
    EXPECT_EQ(w[0], "co2");
    EXPECT_EQ(w[1], "44.01");
    EXPECT_EQ(w[2], "7");
    EXPECT_EQ(w[3], "0");
    // Words not present in the line are filled with "0", so numeric columns left out at the end of
    // a line read as zero.
    EXPECT_EQ(w[19], "0");
    const auto l = split_species_line("abcdefghijklmnopqrstuvw 5");
    // The first word has 23 letters and is cut to 20, "a" to "t". The "5" after it is not read.
    EXPECT_EQ(l[0], "abcdefghijklmnopqrst");
    EXPECT_EQ(l[1], "0");  // the split ends at a long word
}

// The data file the program ships: read without messages, all its gases and
// their specific-heat tables found.
TEST_F(PropsSpeciesDataTest, ShippedDataFileIsComplete) {
    ScopedEnv env("BRISOL_DATA", std::string(SUITE_SOURCE_DIR) + "/data");
    set_input("\n\n\n");
    read_species();
    // No wait means that the file's date equals the built-in date and that no line was reported.
    EXPECT_EQ(lines_taken(), 0) << console();
    const SpeciesData& sp = pt->SPECIES;
    EXPECT_GE(sp.NSPECIES, 6);
    // The order matters: the place in the file decides the slot, and the table code must follow
    // the same order.
    const char* gases[] = {"luft", "co2", "n2", "ch4", "o2", "h2", "h2o"};
    for (int i = 0; i < 7; ++i) {
        const int slot = 101 + i;
        EXPECT_EQ(sp.GASNAME[slot], gases[i]);
        EXPECT_GT(sp.GASDATA[slot][GAS_MOLMASS], 1.0);
        // These lower limits also catch a wrong unit: a critical pressure in bar or a specific
        // heat in kJ/(kg K) would fall far below them. Hydrogen, with about 33 K and 1.3e6 Pa,
        // sets how low the critical limits must be.
        EXPECT_GT(sp.GASDATA[slot][GAS_PCRIT], 1.0E6);
        EXPECT_GT(sp.GASDATA[slot][GAS_TCRIT], 30.0);
        EXPECT_GT(sp.GASDATA[slot][GAS_RHONORM], 0.08);
        EXPECT_GT(sp.GASDATA[slot][GAS_CP], 800.0);
        // Codes run from 1 for "luft" to 7 for "h2o".
        EXPECT_EQ(sp.GASDATA[slot][GAS_TABCODE], double(i + 1));
    }
    // The ideal-gas density of air at the standard state is close to its standard density.
    EXPECT_NEAR(sp.GASDATA[101][GAS_RHONORM], 1.0E5 * 0.0289586 / (8.314462618 * 273.16), 0.005);
    // IAPWS-IF97: 101418 Pa at 100 °C.
    ASSERT_GE(sp.NWAT, 11);
    // The eleventh row must be the one for 100 °C, so that the next check compares the right
    // pressure.
    EXPECT_DOUBLE_EQ(sp.WATPSAT[10][0], 100.0);
    EXPECT_NEAR(sp.WATPSAT[10][1], 101418.0, 1.0);

    gas_components({101, 102, 103, 104, 105, 106, 107});
    read_gas_specific_heats(*st, *pt, lines, lcp, lth);
    EXPECT_EQ(lines_taken(), 0) << console();
    // Two rows are the temperature row and a single pressure, so these heats do not depend on
    // pressure.
    for (int k = 1; k <= 7; ++k) EXPECT_EQ(pt->SPECIES.GASTABIDX[std::size_t(k - 1)][CP_ROWS], 2) << k;
    // NIST-JANAF: cp of CO2 at 298.15 K is 37.12 J/(mol K).
    EXPECT_NEAR(STOFFA(*st, *pt, KIND_GAS_HEAT, 25.0, 1.0E5, 2), 37.12 / 44.0095 * 1000.0, 1.0);
}

}  // namespace
}  // namespace brisol::testing
