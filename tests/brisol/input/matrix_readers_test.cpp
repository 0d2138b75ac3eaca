// The matrix readers: matrix files in the input path with "standard" and full
// layers, the end line in name.rho, missing files, read errors, values that
// are not numbers, a relative-permeability file without datasets and the
// PHREEQC-cell count.
#include <string>
#include <vector>

#include "brisol/input/field_readers.h"
#include "brisol/input/job_file_syntax.h"
#include "brisol/model/property_records.h"
#include "input_test_support.h"

namespace brisol_test {
namespace {

using namespace brisol;

// The tests write a matrix file below jobs/, name it in job.rho and call a reader. The reader
// takes the name from unit 600, reads the layers through unit 9500 and then looks for the end line
// in job.rho.
class MatrixReaders : public InputTest {
  protected:
    // The unit is handed to the reader, which opens it and must have closed it again when it
    // returns normally.
    static constexpr int MATRIX = 9500;
    void SetUp() override {
        InputTest::SetUp();
        // The grid has 2 x 10 x 10 = 200 cells, the length of the field vectors in the tests.
        set_grid(2, 10, 10);
        state().NAMENCOM.INPATH = "jobs/";
        // "jobs/" has 5 characters and the value is one above that.
        state().STEUERCOM.NINPATH = 6;
    }
    // Turns layer, row and column, counted from 1, into the position in the flat field vector.
    std::size_t at(int k, int i, int j) { return cell_index(state().STEUERCOM, k, i, j); }

    // A matrix file: layer 1 "standard", layer 2 full; row i of layer 2 holds
    // the values 100 i + j, row 3 spread over two lines.
    static std::string two_layers() {
        // A layer starts with a title line. When the title begins with "standard", one value
        // stands for the whole layer; otherwise a value for each cell follows.
        std::string text = "Standard layer 1 (one value)\n2.5\nlayer 2\n";
        for (int i = 1; i <= 10; ++i) {
            for (int j = 1; j <= 10; ++j) {
                // Row 3 breaks after 305, so the reader must go on to the next line until it has
                // 10 values.
                text += std::to_string(100 * i + j) + (j == 5 && i == 3 ? "\n" : " ");
            }
            text += "\n";
        }
        return text;
    }
};

// Type 8 fills the real field passed behind the unused target. The factor 1.0E5 applies to
// standard and full layers alike, so 2.5 becomes 2.5E5 in the cells.
TEST_F(MatrixReaders, RealFieldWithAStandardLayerAndAFullLayer) {
    write_file("jobs/perm.dat", two_layers());
    use_rho("perm.datxyz\nende\n#next\n");
    // The fill of -1 exposes cells that the reader leaves out, as the file holds no negative
    // value.
    std::vector<double> field(200, -1.0), unused;
    std::vector<int> none;
    double standard = 0.0;
    LESMATRIX(state(), 8, MATRIX, unused, field, standard, "Permeability", RHO, 0, 1.0E5, none);
    // The standard value comes back as written in the file, without the factor.
    EXPECT_EQ(standard, 2.5);
    for (int i = 1; i <= 10; ++i)
        for (int j = 1; j <= 10; ++j) {
            EXPECT_DOUBLE_EQ(field[at(1, i, j)], 2.5E5);
            EXPECT_DOUBLE_EQ(field[at(2, i, j)], (100 * i + j) * 1.0E5);
        }
    EXPECT_EQ(output(), "");
    EXPECT_FALSE(state().units.is_open(MATRIX));
    // The name and the end line are two rows, so the next block starts at row 3.
    EXPECT_EQ(state().STEUERCOM.LROW, 3);
}

// The type number selects both the layers read and the vector that receives them; the blocks below
// use a separate job.rho for each type.
TEST_F(MatrixReaders, TypesOfMatrixInput) {
    write_file("jobs/m.dat", two_layers());
    std::vector<int> none;
    {
        SCOPED_TRACE("type -1: layer 1 only, into the target");
        use_rho("m.dat\nENDE\n");
        std::vector<double> target(200, -1.0), unused;
        double standard = 0.0;
        LESMATRIX(state(), -1, MATRIX, target, unused, standard, "Conc", RHO, 1, 2.0, none);
        // 2.5 times the factor 2 gives 5; layer 2 keeps its -1 because type -1 ends after the
        // first layer.
        EXPECT_EQ(target[at(1, 4, 4)], 5.0);
        EXPECT_EQ(target[at(2, 4, 4)], -1.0);
        state().units.close(RHO);
    }
    {
        SCOPED_TRACE("type 4: all layers, into the target");
        use_rho("m.dat\nEnde\n");
        std::vector<double> target(200, -1.0), unused;
        double standard = 0.0;
        LESMATRIX(state(), 4, MATRIX, target, unused, standard, "Conc", RHO, 1, 1.0, none);
        // The last cell of the full layer is 100 x 10 + 10 = 1010, which shows that reading
        // reached the end of the file.
        EXPECT_EQ(target[at(2, 10, 10)], 1010.0);
        state().units.close(RHO);
    }
    {
        SCOPED_TRACE("type 1: integer field, cleared first, no factor");
        std::string text = "layer 1\n";
        for (int i = 1; i <= 10; ++i) text += "1 2 3 4 5 6 7 8 9 10\n";
        text += "standard\n-3\n";
        write_file("jobs/codes.dat", text);
        use_rho("codes.dat\nende\n");
        // The fill of 99 must vanish, whether from clearing or from the values read.
        std::vector<int> codes(200, 99);
        std::vector<double> unused;
        double standard = 7.0;
        LESMATRIX(state(), 1, MATRIX, unused, unused, standard, "Codes", RHO, 0, 10.0, codes);
        // The factor 10 is passed but column 7 still holds 7, as integer codes are not scaled. The
        // standard of layer 2 goes to the cells, and the argument standard keeps its 7.
        EXPECT_EQ(codes[at(1, 6, 7)], 7);
        EXPECT_EQ(codes[at(2, 6, 7)], -3);
        EXPECT_EQ(standard, 7.0);
        state().units.close(RHO);
    }
    {
        SCOPED_TRACE("another type");
        use_rho("m.dat\nende\n");
        set_answers("\n");
        std::vector<double> unused;
        double standard = 0.0;
        // Called without run(), so a stop would fail the test: an unknown type is reported and one
        // typed line taken, then the reader returns.
        LESMATRIX(state(), 5, MATRIX, unused, unused, standard, "Conc", RHO, 1, 1.0, none);
        EXPECT_EQ(output(), " ERROR LESMATRIX,type of real is wrong !\n");
        EXPECT_EQ(lines_consumed(), 1);
    }
}

// "end" is not an end line, and neither is the end of the file. Both are reported for row 2, after
// the matrix itself has been read, and the reader returns without stopping.
TEST_F(MatrixReaders, MissingEndLineAndEndOfFile) {
    write_file("jobs/m.dat", two_layers());
    std::vector<double> field(200), unused;
    std::vector<int> none;
    double standard = 0.0;
    use_rho("m.dat\nend\n");
    set_answers("\n");
    LESMATRIX(state(), 8, MATRIX, unused, field, standard, "Conc", RHO, 0, 1.0, none);
    const std::string no_ende = "  ERROR: NO \"ENDE\" in file: " + fixed_text("jobs/m.dat", 80) +
                                "  field: Conc                , row l=     2\n";
    EXPECT_EQ(output(), no_ende);
    EXPECT_TRUE(contains(listing(), no_ende));
    EXPECT_EQ(lines_consumed(), 1);

    state().units.close(RHO);
    use_rho("m.dat\n");
    set_answers("\n");
    LESMATRIX(state(), 8, MATRIX, unused, field, standard, "Conc", RHO, 0, 1.0, none);
    EXPECT_EQ(output(), "  ERROR after READ with END OF FILE Conc                , row l=     2\n");
}

// Unlike a missing end line, a missing matrix file ends the run, so the call goes through run() to
// catch the stop. The message gives the full name with the input path in front.
TEST_F(MatrixReaders, MissingFileIsReportedAndStopsTheRun) {
    use_rho("absent.dat\nende\n");
    set_answers("\n");
    std::vector<double> field(200), unused;
    std::vector<int> none;
    double standard = 0.0;
    const int status = run([&] {
        LESMATRIX(state(), 8, MATRIX, unused, field, standard, "Conc", RHO, 0, 1.0, none);
    });
    EXPECT_EQ(status, 1);
    const std::string missing = " ERROR: file not existing !\n name = " +
                                fixed_text("jobs/absent.dat", 80) + " field=Conc                \n";
    EXPECT_TRUE(contains(output(), missing)) << output();
    EXPECT_TRUE(contains(listing(), missing));
    EXPECT_EQ(lines_consumed(), 1);
}

TEST_F(MatrixReaders, ReadErrorInTheFileNamesLineLayerAndRow) {
    std::string text = "layer 1\n";
    for (int i = 1; i <= 10; ++i) text += i == 4 ? "1 2 x\n" : "1 2 3 4 5 6 7 8 9 10\n";
    write_file("jobs/bad.dat", text);
    use_rho("bad.dat\nende\n");
    set_answers("\n");
    std::vector<double> field(200, -1.0), unused;
    std::vector<int> none;
    double standard = 0.0;
    LESMATRIX(state(), 8, MATRIX, unused, field, standard, "Conc", RHO, 2, 1.0, none);
    EXPECT_EQ(output(),
              "  ERROR during READ in real*8 field Conc                \n"
              " Component=   2, matrix-row=     5, Error with k=   1, i=   4\n");
    // Rows read before the error keep their values.
    EXPECT_EQ(field[at(1, 3, 10)], 10.0);
    EXPECT_EQ(field[at(2, 1, 1)], -1.0);  // the rest of the file is not read
    EXPECT_EQ(lines_consumed(), 1);
    EXPECT_EQ(state().STEUERCOM.LROW, 3);  // the end line was still checked
}

// A value of a matrix file that is not a finite number stops the run with
// the message naming the file, its line, the field and the cell.
TEST_F(MatrixReaders, ValuesThatAreNotNumbersStop) {
    // NaN and Inf can be read as numbers, so they pass the reading step that rejects "x" and need
    // a check of their own. That check stops the run, whereas a read error lets it continue.
    struct Case {
        std::string file;
        std::string message;
    };
    std::string rows = "layer 1\n";
    for (int i = 1; i <= 10; ++i)
        rows += i == 4 ? "1 2 NaN 4 5 6 7 8 9 10\n" : "1 2 3 4 5 6 7 8 9 10\n";
    const Case cases[] = {
        {rows,
         " ERROR in LESMATRIX: file jobs/bad.dat, record 5: Conc of layer 1, row 4, column 3 "
         "= NaN is not finite !\n"},
        {"standard\n-Inf\n",
         " ERROR in LESMATRIX: file jobs/bad.dat, record 2: Conc, standard "
         "value of layer 1 = -Infinity is not finite !\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        write_file("jobs/bad.dat", c.file);
        use_rho("bad.dat\nende\n");
        std::vector<double> field(200, -1.0), unused;
        std::vector<int> none;
        double standard = 0.0;
        const int status = run([&] {
            LESMATRIX(state(), 8, MATRIX, unused, field, standard, "Conc", RHO, 2, 1.0, none);
        });
        EXPECT_EQ(status, common::EXIT_ERROR);
        EXPECT_TRUE(contains(output(), c.message)) << output();
        // A stop may leave units open, so they are closed before the next case reuses them. This
        // closes the listing as well, which is why the messages are checked on the console.
        state().units.close_all();
    }
}

// A relative-permeability file without any dataset leaves a two-phase model
// without curves: the run stops with the reader's message naming the file.
TEST_F(MatrixReaders, RelativePermeabilityFileWithoutDatasetStops) {
    // The dataset line stands behind the end line and does not count, so the file holds a comment,
    // a blank line and nothing to use.
    write_file("jobs/rp.inp", "c only a comment\n\nende\ndataset 1 brooks\n");
    use_rho("rp.inp\nende\n");
    std::vector<double> unused;
    std::vector<int> none;
    double standard = 0.0;
    const int status = run([&] {
        // Type 3 reads curve tables instead of cell values; they would go to SATTAB, passed as the
        // last argument.
        LESMATRIX(state(), 3, MATRIX, unused, unused, standard, "Pcap/RelPerm W-G", RHO, 0, 1.0,
                  none, &state().properties->SATTAB);
    });
    EXPECT_EQ(status, common::EXIT_ERROR);
    const std::string message =
        " ERROR in FELDTAB: file jobs/rp.inp holds no dataset of relative "
        "permeabilities (Pcap/RelPerm W-G) !\n";
    EXPECT_EQ(output(), message);
    EXPECT_TRUE(contains(listing(), message));
}

// The vector has one entry per marked cell, in the order of layers, rows and columns, and not one
// per grid cell. Five cells are marked for four entries, so the surplus must be reported without
// writing past the end.
TEST_F(MatrixReaders, PhreeqcVectorCountsItsCells) {
    state().STEUERCOM.n_phreeq = 4;
    std::vector<int> lm(200, 0);
    for (int j : {2, 5, 9}) lm[at(1, 3, j)] = 1;
    lm[at(2, 1, 1)] = 1;
    lm[at(2, 10, 10)] = 1;
    write_file("jobs/phr.dat", two_layers());
    use_rho("phr.dat\nende\n");
    set_answers("\n");
    std::vector<double> vec(4, -1.0), work(10), unused;
    std::vector<int> unused_int;
    double standard = 0.0;
    FELDIJK8P(state(), 0, MATRIX, unused, vec, standard, "Phreeq", RHO, 1, 2.0, unused_int, lm,
              work);
    // The three marked cells of layer 1 get 2.5 x 2 = 5 and cell (1, 1) of layer 2 gets 101 x 2 =
    // 202. The fifth, (10, 10), has no entry left.
    EXPECT_EQ(vec, (std::vector<double>{5.0, 5.0, 5.0, 202.0}));
    EXPECT_EQ(standard, 2.5);
    EXPECT_EQ(output(),
              "  ERROR in FELDIJK8P: lmphreeq has more than n_phreeq NONZERO-cells !\n"
              "  ERROR in FElDIJK8P: LMPHREEQ has not n_phreeq NONZERO-cells !\n"
              "  LMPHREEQ:            5 , n_phreeq =            4\n");
    EXPECT_EQ(lines_consumed(), 1);

    // The type-checking twin reads the layers only for type 8.
    state().units.close(RHO);
    use_rho("phr.dat\nende\n");
    set_answers("\n");
    std::vector<double> vec2(4, -1.0);
    FELDIJK8T(state(), 4, MATRIX, unused, vec2, standard, "Phreeq", RHO, 1, 1.0, unused_int, lm,
              work);
    // Type 4 is refused here although LESMATRIX accepts it, so the entries keep their -1 and the
    // message about the type is the whole output.
    EXPECT_EQ(vec2[0], -1.0);
    EXPECT_EQ(output(), " ERROR LESMATRIX,type of real is wrong !\n");
}

}  // namespace
}  // namespace brisol_test
