// The dialog on a 2 x 3 x 2 grid: typed answers recorded in batch.con and
// replayed with no keyboard give the same files.
#include "brisol/output/tecplot_dialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/console.h"
#include "common/stop.h"

namespace brisol {
namespace {

namespace fs = std::filesystem;
constexpr int CELLS = 12;

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct DialogFixture {
    fs::path dir = fs::temp_directory_path() / ("tecplot_dialog_" + std::to_string(::getpid()));
    State state;
    std::vector<double> rows{20.0, 10.0}, cols{5.0, 15.0, 25.0}, z, x = std::vector<double>(2),
                        y = std::vector<double>(3);
    std::vector<int> codes = std::vector<int>(CELLS, 1);
    std::vector<double> zero = std::vector<double>(CELLS, 0.0), T, start;
    std::vector<double> work = std::vector<double>(12 * CELLS), counts = std::vector<double>(CELLS);
    TecplotDialogInputs in;
    std::istringstream keys;
    std::ostringstream console;
    DialogFixture(const std::string& typed, bool terminal = true) : keys(typed) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        preset_records(state);
        state.STEUERCOM.NROW = 2;
        state.STEUERCOM.NCOL = 3;
        state.STEUERCOM.NLAY = 2;
        state.STEUERCOM.N_ncomp = 1;
        state.STEUERCOM.N_comptot = 2;
        state.NAMENCOM.OUTPATH = dir.string() + "/";
        state.TEMPKON.YORIGIN = 100.0;
        state.units.open(state.EINHEITCOM.batchunit, (dir / "batch.con").string());
        state.STEUERCOM.IBATCH = 0;
        for (int m = 1; m <= CELLS; ++m) {
            z.push_back(100.0 - 20.0 * ((m - 1) / 6 + 1));
            T.push_back(10.0 + m);
        }
        start = std::vector<double>(2 * CELLS, 30.0);
        codes[4] = 0;
        in.period = 2;
        in.kind = 4;
        in.row_centre = rows;
        in.col_centre = cols;
        in.zcentre = z;
        in.fields.NROW = 2;
        in.fields.NCOL = 3;
        in.fields.NLAY = 2;
        in.fields.codes = codes;
        in.fields.T = T;
        in.fields.start = start;
        in.work = work;
        in.x = x;
        in.y = y;
        in.counts = counts;
        common::console::redirect_for_tests(&keys, &console, terminal);
    }
    ~DialogFixture() {
        state.units.close_all();
        common::console::redirect_for_tests(nullptr, nullptr);
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    // Replays `answers` as an active batch.con.
    void replay(const std::string& answers) {
        { std::ofstream(dir / "replay.con", std::ios::binary) << answers; }
        state.units.open(state.EINHEITCOM.batchunit, (dir / "replay.con").string());
        state.STEUERCOM.IBATCH = 1;
    }
    std::string batch() {
        state.units.flush(state.EINHEITCOM.batchunit);
        return slurp(dir / "batch.con");
    }
};

TEST(TecplotDialogTest, TypedAnswersAreRecordedAndTheirReplayWritesTheSameBytes) {
    std::string recorded, typed_file;
    {
        DialogFixture f("2\nt1\nYX\n5\n1\n1\nsub.v/t2.dat\nz\n3 1\n2 2\nn\n");
        fs::create_directories(f.dir / "sub.v");
        char answer = '?';
        std::string path;
        TECPLOTOUT(f.state, f.in, answer, path);
        EXPECT_EQ(answer, 'n');
        EXPECT_EQ(path, (f.dir / "sub.v/t2.dat").string());
        recorded = f.batch();
        typed_file = slurp(f.dir / "t1");
        // Row coordinates carry the origin offset; the passive cell is left out.
        EXPECT_NE(typed_file.find(" ZONE T = \"   2/1\"  I =    5 F = Point"), std::string::npos);
        EXPECT_NE(typed_file.find("1.20000000E+02"), std::string::npos);
        EXPECT_NE(f.console.str().find("Input layer-no.: k ? "), std::string::npos);
    }
    EXPECT_EQ(recorded,
              " 2                                  ! TECPLOT-3D-2D/1D\n"
              " t1                                ! file-name\n"
              " XY     ! type, (if capital: without passive cells)\n"
              "           1                                  ! k=cross plane\n"
              " 1                                  ! TECPLOT-3D-2D/1D\n"
              " 'sub.v/t2.dat'                                ! file-name\n"
              " z     ! type, (if capital: without passive cells)\n"
              "           2           2                            ! i, j\n"
              " n                                  ! TECPLOT-3D-2D/1D\n");
    {
        DialogFixture f("");
        fs::create_directories(f.dir / "sub.v");
        f.replay(recorded);
        char answer = '?';
        std::string path;
        TECPLOTOUT(f.state, f.in, answer, path);
        EXPECT_EQ(answer, 'n');
        EXPECT_EQ(slurp(f.dir / "t1"), typed_file);
        EXPECT_EQ(f.state.STEUERCOM.IBATCH, 1);
    }
}

// A file that cannot be opened is named and skipped; its plane and position
// are still read, so the next file takes its own answers, typed or replayed.
TEST(TecplotDialogTest, AnUnopenablePathIsSkippedAndTheNextFileWritten) {
    const std::string typed = "2\nmissing/x.dat\nxy\n2\n1\nok.dat\ny\n1 1\nn\n";
    const std::string replayed =
        " 2 ! TECPLOT\n 'missing/x.dat' ! file-name\n xy ! type\n 2 ! k\n"
        " 1 ! TECPLOT\n ok.dat ! file-name\n y ! type\n 1 1 ! i, k\n n ! TECPLOT\n";
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "replayed" : "typed");
        DialogFixture f(batch ? "" : typed);
        if (batch) f.replay(replayed);
        char answer = '?';
        std::string path;
        TECPLOTOUT(f.state, f.in, answer, path);
        EXPECT_EQ(answer, 'n');
        EXPECT_NE(f.console.str().find(" Cannot open " + (f.dir / "missing/x.dat").string()),
                  std::string::npos);
        EXPECT_NE(f.console.str().find("file skipped !"), std::string::npos);
        EXPECT_FALSE(fs::exists(f.dir / "missing"));
        // The line along the columns of row 1, layer 1, under output number 2.
        const std::string ok = slurp(f.dir / "ok.dat");
        EXPECT_NE(ok.find(" ZONE T = \"   2/2\"  I =    3 F = Point"), std::string::npos) << ok;
        if (batch) {
            EXPECT_EQ(f.state.STEUERCOM.IBATCH, 1);
        }
    }
}

TEST(TecplotDialogTest, AKindNotOfferedReturnsABlank) {
    DialogFixture f("");
    f.in.kind = 1;
    f.state.STEUERCOM.NPhase = 2;
    char answer = '?';
    std::string path;
    TECPLOTOUT(f.state, f.in, answer, path);
    EXPECT_EQ(answer, ' ');
}


// A "." in the output directory is never taken for the name's extension: the
// typed name is cut three characters after its own first ".", a name without
// one is used as typed and its layer files append "_lay<k>.dat".
TEST(TecplotDialogTest, ADotInTheOutputDirectoryIsLeftAlone) {
    DialogFixture f("2\nres.data\nxy\n1\nt\nblk\n\nn\n");
    const fs::path out = f.dir / "out.v1";
    fs::create_directories(out);
    f.state.NAMENCOM.OUTPATH = out.string() + "/";
    char answer = '?';
    std::string path;
    TECPLOTOUT(f.state, f.in, answer, path);
    EXPECT_EQ(answer, 'n');
    EXPECT_EQ(path, (out / "blk").string());
    for (const char* name : {"res.dat", "blk", "blk_lay1.dat", "blk_lay2.dat"})
        EXPECT_TRUE(fs::exists(out / name)) << name;
    EXPECT_FALSE(fs::exists(f.dir / "out.dat"));
    EXPECT_FALSE(fs::exists(f.dir / "out_lay1.dat"));
}


// A position outside the grid in batch.con, and the end of batch.con at the
// name, are batch read errors: the message, batch answering off, the same
// question at the keyboard.
TEST(TecplotDialogTest, BatchReadErrorsAndTheEndOfBatchConGoOnAtTheKeyboard) {
    struct Case { std::string batch, typed, what, file; };
    const std::vector<Case> cases = {
        {" 2\n t3\n xy\n 7\n", "1\nn\n", "\"k\"", "t3"},
        {" 2\n", "t4\nxy\n1\nn\n", "\"name of file\"", "t4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogFixture f(c.typed);
        f.replay(c.batch);
        char answer = '?';
        std::string path;
        TECPLOTOUT(f.state, f.in, answer, path);
        EXPECT_EQ(answer, 'n');
        EXPECT_EQ(f.state.STEUERCOM.IBATCH, 0);
        EXPECT_NE(f.console.str().find("ERROR in BATCH-file at " + c.what), std::string::npos) << f.console.str();
        EXPECT_NE(slurp(f.dir / c.file).find(" ZONE T = \"   2/1\"  I =    3 J =    2 F = Point"),
                  std::string::npos);
    }
}

// Typed answers from a file: a plane code, a position outside the grid and a
// blank file name, each asked again at a terminal, stop the run (status 2)
// with the refused line, instead of taking the next line as a new try.
TEST(TecplotDialogTest, ARefusedAnswerFromAFileStops) {
    struct Case {
        std::string typed, refused;
    };
    const std::vector<Case> cases = {
        {"2\nt5\nqq\nxy\n1\nn\n", "qq"},
        {"2\nt6\nxy\n9\n1\nn\n", "9"},
        {"2\n \nt7\nxy\n1\nn\n", " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        DialogFixture f(c.typed, false);
        char answer = '?';
        std::string path;
        try {
            TECPLOTOUT(f.state, f.in, answer, path);
            ADD_FAILURE() << "the dialog went on";
        } catch (const common::Stop& stop) {
            EXPECT_EQ(stop.status, common::EXIT_INPUT_ENDED);
            EXPECT_EQ(stop.message, "console input refused: \"" + c.refused +
                                        "\" (answers from a file or a pipe are not asked again)");
        }
    }
}

}  // namespace
}  // namespace brisol
