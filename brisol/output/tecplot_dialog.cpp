// Tecplot output dialog. Positions outside the grid and names longer than
// 30 characters are asked again; from batch.con they are batch read errors
// that switch batch answering off and ask at the keyboard. A file that cannot
// be opened is named and skipped, its remaining answers read all the same.
#include "brisol/output/tecplot_dialog.h"

#include <cctype>
#include <optional>

#include "brisol/model/batch_answers.h"
#include "common/console.h"
#include "common/list_input.h"
#include "common/lower_case.h"

namespace brisol {
namespace console = common::console;
namespace {

const char* title_of(int kind) {
    switch (kind) {
        case 1: return "Hydr.Head-Drop-freshwater-Velocity";
        case 11: return "Gas-Pressure-Drop-Velocity";
        case 2: return "2Phase-pl/drop-pg-sw-sg-wl-wg-h";
        case 3: return "concentration";
        case 4: return "temperature-drop";
        default: return "permeability";
    }
}

// Tells whether the run has the data for this kind of output. Kind 4 needs a component beyond the
// chemical ones, the temperature; an unknown kind is refused, although title_of would still name
// it "permeability".
bool offered(const State& s, int kind) {
    const int NPhase = s.STEUERCOM.NPhase;
    switch (kind) {
        case 1: return NPhase == 0;
        case 11: return NPhase == 1;
        case 2: return NPhase == 2 || NPhase == 3;
        case 3: return s.SCHALTER.TRANS != 'n';
        case 4: return s.STEUERCOM.N_comptot > s.STEUERCOM.N_ncomp;
        case 5: return true;
        default: return false;
    }
}

// Clearing IBATCH is what sends the callers' loops to the keyboard on their next pass. The
// backspace puts batch.con before the record read last.
void batch_error(State& s, const std::string& what) {
    s.STEUERCOM.IBATCH = 0;
    keep_batch_copy(s);
    s.units.backspace(s.EINHEITCOM.batchunit);
    console::write_line(common::list_directed_line(
        {"ERROR in BATCH-file at " + what + " ", ", Go on in dialog mode     !"}));
}

// Reads integers from batch.con (false after a batch read error or the end).
template <class... T>
bool batch_ints(State& s, const std::string& what, T&... v) {
    // Returns false without a message when batch answering is off, so a false result alone does
    // not mean that an error was reported.
    if (s.STEUERCOM.IBATCH == 0) return false;
    if (s.units.read_list(s.EINHEITCOM.batchunit, {v...}) == common::IO_OK) return true;
    batch_error(s, what);
    return false;
}

// The name recorded in batch.con: between quotes when it holds a separator.
std::string recorded_name(const std::string& name) {
    // A list-directed read ends a value at a blank, comma or slash, so out/a.dat must be recorded
    // as 'out/a.dat' to be read back whole.
    return name.find_first_of(" ,/") == std::string::npos ? name : "'" + name + "'";
}

std::string typed_name(State& s, int period) {
    for (;;) {
        console::write_line(common::list_directed_line(
            {"Stress=", period, " Filename (default: *.dat) ? "}));
        std::string name;
        if (s.STEUERCOM.IBATCH != 0) {
            // A failed read, an empty name and one over 30 characters are treated alike: batch
            // mode ends and the loop asks again at the keyboard.
            if (s.units.read_list(s.EINHEITCOM.batchunit, {common::ReadTarget(name)}) == common::IO_OK &&
                !name.empty() && name.size() <= 30)
                return name;
            batch_error(s, "\"name of file\"");
            continue;
        }
        const std::optional<std::string> line = console::read_line();
        name = line ? *line : std::string();
        while (!name.empty() && (name.back() == ' ' || name.back() == '\r')) name.pop_back();
        if (name.find_first_not_of(' ') == std::string::npos || name.size() > 30) {
            console::write_line(" Repeat NAME input     !");
            // At the end of the input no further answer can come, so a default name is returned
            // instead of asking forever. It is not recorded.
            if (!line) return "tecplot.dat";
            console::ask_again();
            continue;
        }
        batch_record(s, {recorded_name(name), "                                ! file-name"});
        return name;
    }
}

// The path of a typed name: the output directory, then the name cut three
// characters after the first "." of its file-name part.
std::string path_of(const State& s, const std::string& name) {
    // Trailing blanks of OUTPATH are cut before joining. No separator is put in between, so
    // OUTPATH has to end with its own.
    std::string dir = s.NAMENCOM.OUTPATH;
    while (!dir.empty() && dir.back() == ' ') dir.pop_back();
    const std::size_t slash = name.find_last_of("/\\");
    // The search starts behind the last slash, so a dot in a directory name does not count:
    // run.1/heads.dataset becomes run.1/heads.dat. A name without a dot stays as it is.
    const std::size_t dot = name.find('.', slash == std::string::npos ? 0 : slash + 1);
    return dir + (dot == std::string::npos ? name : name.substr(0, dot + 4));
}

// Reads the plane or line code; false when a batch code is none of the six.
bool plane_code(State& s, std::string& code, int& capitals) {
    for (;;) {
        console::write_line("Input: XY / XZ / YZ / X / Y / Z (if capitals: without passive cells) !");
        std::string text;
        bool from_batch = false;
        if (s.STEUERCOM.IBATCH != 0) {
            if (s.units.read_list(s.EINHEITCOM.batchunit, {common::ReadTarget(text, 2)}) != common::IO_OK) {
                batch_error(s, "type");
                continue;
            }
            from_batch = true;
        } else {
            const std::optional<std::string> line = console::read_line();
            // The end of the input also gives false, as there is nobody left to correct the code.
            if (!line) return false;
            text = *line;
        }
        // Brings the text to two characters, so that "x" becomes "x " and can be compared with the
        // line codes.
        text.resize(2, ' ');
        // Must precede the change to lower case. The first letter alone decides: "Xy" leaves out
        // passive cells, "xY" does not.
        capitals = (text[0] == 'X' || text[0] == 'Y' || text[0] == 'Z') ? 1 : 0;
        common::LOWER2(text);
        // Swapped letters are put in order for typed answers only; "yx" from batch.con stays
        // unknown.
        if (!from_batch) {
            if (text == "yx") text = "xy";
            if (text == "zx") text = "xz";
            if (text == "zy") text = "yz";
        }
        const bool known = text == "xy" || text == "xz" || text == "yz" || text == "x " ||
                           text == "y " || text == "z ";
        // A batch code is handed back even when unknown, without a new question; the caller then
        // drops this file and goes on with the next.
        if (from_batch) {
            code = text;
            return known;
        }
        if (!known) {
            console::ask_again();
            continue;
        }
        code = text;
        std::string shown = text[1] == ' ' ? text.substr(0, 1) : text;
        // The recorded code gets its capitals back, because they carry the choice about passive
        // cells when batch.con is read again.
        if (capitals) for (char& c : shown) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        batch_record(s, {shown, "     ! type, (if capital: without passive cells)"});
        return true;
    }
}

// Asks for the position of the cut; values outside the grid are asked again.
void position(State& s, TecplotCut& cut) {
    const int NROW = s.STEUERCOM.NROW, NCOL = s.STEUERCOM.NCOL, NLAY = s.STEUERCOM.NLAY;
    const char c = cut.code[0], d = cut.code[1];
    // A second letter means a plane, which needs one index; a single letter means a line, which
    // needs two.
    const bool one = d != ' ';
    struct Ask { const char* question; const char* names; int lim1, lim2; };
    // The limits follow the order of the question. A line along x runs over the rows i and is
    // fixed by j and k, so its limits are NCOL and NLAY.
    const Ask ask = one ? (d == 'y' ? Ask{"Input layer-no.: k ? ", "k", NLAY, 0}
                                    : d == 'z' && c == 'x' ? Ask{"Input plane-no.: j ? ", "j", NCOL, 0}
                                                           : Ask{"Input plane-no.: i ? ", "i", NROW, 0})
                        : (c == 'x' ? Ask{"Input j, k (grid point) ? ", "j, k", NCOL, NLAY}
                                    : c == 'y' ? Ask{"Input i, k (grid point) ? ", "i, k", NROW, NLAY}
                                               : Ask{"Input i, j (grid point) ? ", "i, j", NROW, NCOL});
    int a = 0, b = 0;
    for (;;) {
        console::write_line(ask.question);
        // For a plane lim2 is 0 and b is not asked for, so the test of b must be skipped.
        const auto inside = [&] { return 1 <= a && a <= ask.lim1 && (one || (1 <= b && b <= ask.lim2)); };
        const std::string what = std::string("\"") + ask.names + "\"";
        bool ok = false;
        if (s.STEUERCOM.IBATCH != 0) {
            const bool read = one ? batch_ints(s, what, a) : batch_ints(s, what, a, b);
            // A failed read has already been reported inside batch_ints; this adds the error for
            // numbers that were read but lie outside the grid. Either way IBATCH is now 0 and the
            // next pass asks at the keyboard.
            if (read && !inside()) batch_error(s, what);
            ok = read && inside();
            if (ok) break;
            continue;
        }
        const std::optional<std::string> line = console::read_line();
        // At the end of the input the first position is taken, which lies within any grid, and
        // nothing is recorded.
        if (!line) { a = 1; b = 1; break; }
        ok = (one ? common::read_list(*line, {a}) : common::read_list(*line, {a, b})) == common::IO_OK &&
             inside();
        if (!ok) {
            console::ask_again();
            continue;
        }
        if (one) batch_record(s, {a, "                                 ! k=cross plane"});
        else batch_record(s, {a, b, std::string("                           ! ") + ask.names});
        break;
    }
    // Starts from the whole grid and narrows the fixed directions to one index. Code xz with a = 5
    // in a grid of 10 rows, 20 columns and 3 layers leaves i 1 to 10, j 5 to 5 and k 1 to 3.
    cut.i1 = 1; cut.i2 = NROW; cut.j1 = 1; cut.j2 = NCOL; cut.k1 = 1; cut.k2 = NLAY;
    if (cut.code == "xy") cut.k1 = cut.k2 = a;
    else if (cut.code == "xz") cut.j1 = cut.j2 = a;
    else if (cut.code == "yz") cut.i1 = cut.i2 = a;
    else if (c == 'x') { cut.j1 = cut.j2 = a; cut.k1 = cut.k2 = b; }
    else if (c == 'y') { cut.i1 = cut.i2 = a; cut.k1 = cut.k2 = b; }
    else { cut.i1 = cut.i2 = a; cut.j1 = cut.j2 = b; }
}

}  // namespace

// Repeats choice, file name and output until the answer is n or e, so one call can write several
// files. On return `answer` holds that letter, or a blank when the kind is not offered in this
// run.
void TECPLOTOUT(State& s, TecplotDialogInputs& in, char& answer, std::string& filename) {
    const int NROW = s.STEUERCOM.NROW, NCOL = s.STEUERCOM.NCOL, NLAY = s.STEUERCOM.NLAY;
    // x follows the row index and y the column index, which is why the row centres get YORIGIN and
    // the column centres XORIGIN. in.x needs room for NROW values, in.y for NCOL.
    for (int i = 0; i < NROW; ++i) in.x[i] = in.row_centre[i] + s.TEMPKON.YORIGIN;
    for (int j = 0; j < NCOL; ++j) in.y[j] = in.col_centre[j] + s.TEMPKON.XORIGIN;
    answer = ' ';
    if (!offered(s, in.kind)) return;
    const TecplotGrid grid{NROW, NCOL, NLAY, in.x, in.y, in.zcentre};
    const std::string labels = tecplot_labels(in.kind);
    // The quantities are formed cell by cell as each file is written.
    const int nvar = in.kind == 3 ? 0 : tecplot_quantity_count(in.kind);
    const TecplotCellValues values = [&in](int m, std::span<double> row) {
        tecplot_cell_quantities(in.kind, in.fields, m, row);
    };
    int output_number = 0;
    for (;;) {
        console::write_formatted("(1X,'PRINT of ',A40)", {std::string(title_of(in.kind))});
        console::write_formatted(
            "(' STRESS PERIOD= ',I4,', Input for T=TECPLOT-3D/ 2=TECPLOT-2D / 1=1D / n=NO / e=END  ?')",
            {in.period});
        std::string a(1, ' ');
        if (s.STEUERCOM.IBATCH != 0) {
            int type = 3, iv = 0;
            double rv = 0.0;
            char cv = ' ';
            BATCHREAD(s, type, iv, rv, cv);
            // Type -1 from BATCHREAD means no usable answer, and the question is put again.
            if (type == -1) continue;
            a[0] = cv;
        } else {
            const std::optional<std::string> line = console::read_line();
            // An empty line and the end of the input both count as "e", which ends the loop.
            a[0] = line && !line->empty() ? (*line)[0] : 'e';
        }
        common::LOWER1(a);
        // Anything but 1, 2, n and e selects the 3D output, so "3" or a blank works like "t".
        if (a != "1" && a != "2" && a != "n" && a != "e") a = "t";
        batch_record(s, {a, "                                  ! TECPLOT-3D-2D/1D"});
        answer = a[0];
        if (answer == 'e' || answer == 'n') return;

        filename = path_of(s, typed_name(s, in.period));
        // Copied after the name has been read, since an error there may just have switched batch
        // answering off.
        int batch_flag = s.STEUERCOM.IBATCH;
        if (answer == 't') {
            if (in.kind == 3)
                TECLAYCONC(s, in.unit, grid, in.columns, filename, in.period, batch_flag, in.counts, in.axis_code);
            else
                TECLAYFLOW(s, in.unit, grid, filename, in.period, batch_flag, values, nvar, labels, in.axis_code);
            console::write_formatted("(' Data of all grid points are saved (passive = -1.E30)  ! ',/)", {});
            continue;
        }
        // Counts the plane and line files of this call, including those that could not be opened;
        // 3D files do not pass here.
        ++output_number;
        // A file that cannot be opened is skipped; its plane and position are
        // still asked, so that the answers of the next files stay in step.
        const bool opened = s.units.open(in.unit, filename, common::OpenStatus::replace) == 0;
        if (!opened)
            console::write_line(" Cannot open " + filename + ": " + s.units.last_error() +
                                ", file skipped !");
        // Answers 1 and 2 lead to the same question; the code given here decides between line and
        // plane.
        console::write_line(" 2D: XY(m==k) or XZ(m==j) or YZ(m==i)-plane or 1D - X/Y/Z  ? ");
        TecplotCut cut;
        int capitals = 0;
        if (!plane_code(s, cut.code, capitals)) {
            // No position is asked after an unusable code, so the file opened above has to be
            // closed before the unit serves the next one.
            if (opened) s.units.close(in.unit);
            continue;
        }
        position(s, cut);
        if (!opened) continue;
        if (in.kind == 3)
            TECCONC(in.fields.codes, capitals, grid, in.work, cut, s.units, in.unit, in.period,
                    output_number, in.columns);
        else
            TECFLOW(in.fields.codes, capitals, nvar, grid, values, cut, s.units, in.unit, in.period,
                    output_number, in.kind);
    }
}

}  // namespace brisol
