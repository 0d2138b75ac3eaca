// Matrix field readers: cell fields from matrix files named in name.rho.
//
// A matrix file holds a cell field layer by layer: a layer header (lower-
// cased; "standard" in it means one value for the whole layer follows),
// otherwise the NROW rows of the layer, each beginning on a new line and read
// list-directed. The file lies in the input path and is opened on the matrix
// unit (9500) as an existing file and closed before the reader returns.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "brisol/input/field_readers.h"
#include "brisol/input/job_file_syntax.h"
#include "brisol/model/listing.h"
#include "brisol/model/property_records.h"
#include "brisol/model/value_check.h"
#include "common/console.h"
#include "common/edit_format.h"
#include "common/list_input.h"
#include "common/lower_case.h"
#include "common/paths.h"
#include "common/stop.h"

namespace brisol {
namespace console = common::console;

// The values go in as file name first and field title second, the order open_matrix_file passes
// them in.
inline constexpr std::string_view FMT_MATRIX_MISSING =
    "(1X,'ERROR: file not existing !',/,1X,'name = ',A80,' field=',A20)";
// Takes title, component, line of the matrix file, layer k and row i. Row 0 means that the layer
// header or the layer's standard value did not read, not a grid row.
inline constexpr std::string_view FMT_MATRIX_READ_ERROR =
    "('  ERROR during READ in real*8 field ',A20,/,' Component=',I4,', matrix-row=',I6,"
    "', Error with k=',I4,', i=',I4)";
// Unlike the format above it has no place for a file line, so its callers pass four values: title,
// component, k and i.
inline constexpr std::string_view FMT_PHREEQC_MATRIX_READ_ERROR =
    "('  ERROR during READ in real*8 field ',A20,/,' Component=',I4,', Error with k=',I4,"
    "', i=',I4)";
inline constexpr std::string_view FMT_END_OF_FILE =
    "('  ERROR after READ with END OF FILE ',A20,', row l=',I6)";
inline constexpr std::string_view FMT_END_READ_ERROR = "('  ERROR after READ, field ',A20,', row l=',I6)";
inline constexpr std::string_view FMT_NO_ENDE =
    "('  ERROR: NO \"ENDE\" in file: ',A80,'  field: ',A20,', row l=',I6)";
inline constexpr std::string_view TYPE_WRONG = "ERROR LESMATRIX,type of real is wrong !";

namespace {

// Brings a title to the fixed TITLE_LENGTH before it goes into the A20 places of the formats
// above.
std::string t20(std::string_view title) { return fixed_text(title, TITLE_LENGTH); }

// Reading of the open matrix file, counting its lines.
class MatrixFile {
  public:
    // The unit must already be open: the class neither opens nor closes it. Each object counts
    // from 0, so lines() gives the true file line only if the object is made before anything has
    // been read.
    MatrixFile(State& state, int unit) : state_(state), unit_(unit) {}

    // The next layer header, lower-cased (A100); false at its end or a read error.
    bool header(std::string& text) {
        // Any status but IO_OK counts as a failure, so the callers cannot tell the end of the file
        // from a read error.
        if (state_.units.read_record(unit_, text) != common::IO_OK) {
            ++lines_;  // the line being read
            return false;
        }
        ++lines_;
        // LOWERN works on 100 characters, so the text is brought to that length first. The word
        // that marks a standard layer therefore has to lie within the first 100 columns.
        text = fixed_text(text, 100);
        common::LOWERN(text, 100);
        return true;
    }

    // One list-directed read, which may continue over several lines.
    bool read(std::span<const common::ReadTarget> targets) {
        bool ended = false;
        // read_list asks this source for a further record as long as targets are unfilled. A row
        // of 10 values written on lines of 4, 4 and 2 thus adds 3 to the count. The next call
        // starts with a fresh record, so values left over on the last line are dropped.
        const common::RecordSource source = [&](std::string& record) {
            if (state_.units.read_record(unit_, record) != common::IO_OK) {
                ended = true;
                return false;
            }
            ++lines_;
            return true;
        };
        const bool ok = common::read_list(source, targets) == common::IO_OK;
        if (ended) ++lines_;  // names the line that is missing
        return ok;
    }

    int lines() const { return lines_; }
    int unit() const { return unit_; }

  private:
    State& state_;
    int unit_;
    // Lines read so far, including the one a failed read was looking for, so it can be printed
    // directly as the line number of an error.
    int lines_ = 0;
};

// A value of a matrix file must be finite (row 0: the layer's standard value).
void check_matrix_value(State& state, const MatrixFile& file, std::string_view title, int k, int i,
                        int j, double value) {
    if (std::isfinite(value)) return;
    // Builds the place for the message. Layer 2, row 3, column 5 gives the title followed by "of
    // layer 2, row 3, column 5"; with row 0 it gives "standard value of layer 2" and the column is
    // not used.
    std::string what(common::trim(title));
    what += i == 0 ? ", standard value of layer " + std::to_string(k)
                   : " of layer " + std::to_string(k) + ", row " + std::to_string(i) + ", column " +
                         std::to_string(j);
    check_input_value(state, state.STEUERCOM.LSTUNIT, {"LESMATRIX", file.unit(), file.lines()},
                      what, value);
}

// Finds the word anywhere in the header, but only in lower case, so the text has to come from
// MatrixFile::header.
bool is_standard(const std::string& header) { return header.find("standard") != std::string::npos; }

// Reads layers first..last of a cell field, real (x factor) or integer.
// A read error is reported with the layer and row, waits and ends the reading.
template <class T>
bool read_layers(State& state, MatrixFile& file, int first, int last, std::span<T> field,
                 double factor, double* standard, std::string_view title, int component) {
    // Works layer by layer on the cells in place. The field must cover all NCELL cells even if
    // only one layer is read, because cells are addressed by their index in the whole grid. Layers
    // finished before an error keep their values.
    const auto& sc = state.STEUERCOM;
    VERIFY(field.size() >= static_cast<std::size_t>(sc.NCELL), "matrix field shorter than NCELL");
    const std::size_t ncol = static_cast<std::size_t>(sc.NCOL);
    std::vector<common::ReadTarget> targets;
    std::string header;
    // Returns false so that a failing read can report and leave in one statement. The line count
    // is taken at the moment of the failure and names the line in question.
    const auto fail = [&](int k, int i) {
        console::write_formatted(FMT_MATRIX_READ_ERROR,
                                 {t20(title), component, file.lines(), k, i});
        wait_for_line();
        return false;
    };
    for (int k = first; k <= last; ++k) {
        if (!file.header(header)) return fail(k, 0);
        // Filling a layer with one run of NCOL x NROW values relies on cell_index numbering the
        // cells of a layer without gaps, columns running fastest.
        const std::size_t layer = cell_index(sc, k, 1, 1);
        const std::size_t layer_cells = ncol * static_cast<std::size_t>(sc.NROW);
        if (is_standard(header)) {
            T value{};
            if (!file.read(std::array<common::ReadTarget, 1>{common::ReadTarget(value)}))
                return fail(k, 0);
            // Only real fields are checked and scaled; for an integer field the factor has no
            // effect and no standard value is handed back.
            if constexpr (std::is_same_v<T, double>) {
                check_matrix_value(state, file, title, k, 0, 0, value);
                // The caller gets the value as it stands in the file, the cells get it times the
                // factor: 0.2 with factor 1000 returns 0.2 and fills the layer with 200. With
                // several standard layers the last one read remains in standard.
                if (standard) *standard = value;
                value *= factor;
            }
            std::fill_n(field.begin() + static_cast<std::ptrdiff_t>(layer), layer_cells, value);
            continue;
        }
        for (int i = 1; i <= sc.NROW; ++i) {
            const std::size_t start = cell_index(sc, k, i, 1);
            targets.clear();
            // The targets point straight into the field, so a row needs no buffer. They must be
            // rebuilt for each row because the cells differ.
            for (std::size_t j = 0; j < ncol; ++j) targets.emplace_back(field[start + j]);
            if (!file.read(targets)) return fail(k, i);
            if constexpr (std::is_same_v<T, double>)
                for (std::size_t j = 0; j < ncol; ++j) {
                    // The check comes before the scaling, so a message shows the number as written
                    // in the file.
                    check_matrix_value(state, file, title, k, i, int(j) + 1, field[start + j]);
                    field[start + j] *= factor;
                }
        }
    }
    return true;
}

// Steps 1 to 4 of the matrix readers: the file name from name.rho, the test
// that the file exists and its opening. Returns the name, or nothing when
// name.rho ended before it (reported).
std::optional<std::string> open_matrix_file(State& state, int matrixunit, std::string_view title,
                                            int rhounit) {
    std::string item;
    int row = 0;
    // Every status other than IO_OK takes this way out. Nothing has been opened yet, so a caller
    // that gets no name returns without closing the unit.
    if (read_rho_list(state, rhounit, {common::ReadTarget(item, NAME_LENGTH)}, row) !=
        common::IO_OK) {
        console::write_formatted(FMT_END_OF_FILE, {t20(title), row});
        wait_for_line();
        return std::nullopt;
    }
    const std::string name = matrix_file_name(state, item);
    // The test only adds a message and a pause. The opening below is still carried out and asks
    // for an existing file.
    if (!common::UnitTable::exists(name)) {
        to_console_then_listing(state, common::format_records(
                                           FMT_MATRIX_MISSING,
                                           {fixed_text(name, NAME_LENGTH), t20(title)}));
        wait_for_line();
    }
    state.units.open_or_stop(matrixunit, name, common::OpenStatus::old_file);
    return name;
}

// Steps 6 and 7: close the matrix file and check the end line of name.rho.
void close_and_check_end(State& state, int matrixunit, const std::string& name,
                         std::string_view title, int rhounit) {
    // Runs after the field has been read, whether or not that succeeded, so the unit is free for
    // the next matrix file.
    state.units.close(matrixunit);
    std::string line;
    int row = state.STEUERCOM.LROW;
    // Takes the line after the file name from name.rho, which should be the end line. Reading it
    // here also moves name.rho past this field's entry for the next reader.
    const int status = read_rho_line(state, rhounit, line, row);
    if (status == common::IO_END) {
        console::write_formatted(FMT_END_OF_FILE, {t20(title), state.STEUERCOM.LROW});
        wait_for_line();
    } else if (status != common::IO_OK) {
        console::write_formatted(FMT_END_READ_ERROR, {t20(title), state.STEUERCOM.LROW});
        wait_for_line();
    } else if (!is_end_line(line)) {
        // A line that is not the end line is reported but not given back, and the field values
        // already read stay in use.
        to_console_then_listing(state, FMT_NO_ENDE,
                                {fixed_text(name, NAME_LENGTH), t20(title), row});
        wait_for_line();
    }
}

// Reports and returns, so the callers still go on to close the file and read the end line.
void type_wrong() {
    console::write_line(common::list_directed_line({TYPE_WRONG}));
    wait_for_line();
}

}  // namespace

void LESMATRIX(State& state, int type, int matrixunit, std::span<double> target,
               std::span<double> realfield, double& standard, std::string_view title,
               int rhounit, int component, double factor, std::span<int> intfield,
               SATTAB* tables) {
    // Opens the file, lets the type choose the reader and the array that is filled, then closes
    // it. The results of the layer readers are not looked at: after a read error, already reported
    // there, the closing and the end line still follow, which keeps name.rho in step.
    const auto name = open_matrix_file(state, matrixunit, title, rhounit);
    if (!name) return;
    const int nlay = state.STEUERCOM.NLAY;
    // Used by types 1 and 8 only. Types 4 and -1 count lines with an object of their own in
    // LESMATKOMP, and type 3 leaves the reading to FELDTAB.
    MatrixFile file(state, matrixunit);
    int linecount = 0;
    switch (type) {
        case 1: {
            const std::size_t n = static_cast<std::size_t>(state.STEUERCOM.NCELL);
            VERIFY(intfield.size() >= n, "integer matrix field shorter than NCELL");
            // Cleared first, so layers that are not reached after a read error hold 0. The real
            // fields are not cleared and keep their earlier values there.
            std::fill_n(intfield.begin(), n, 0);
            read_layers(state, file, 1, nlay, intfield, 1.0, nullptr, title, 0);
            break;
        }
        case 8:
            read_layers(state, file, 1, nlay, realfield, factor, &standard, title, component);
            break;
        case 4:
            // Reads all layers into target, whereas type 8 fills realfield.
            LESMATKOMP(state, 1, nlay, target, standard, title, matrixunit, component, factor,
                       linecount);
            break;
        case -1:
            // The same reader limited to layer 1, for a field that the file gives for one layer
            // only.
            LESMATKOMP(state, 1, 1, target, standard, title, matrixunit, component, factor,
                       linecount);
            break;
        case 3:
            // The tables are a pointer because only this type uses them; other types may pass
            // null.
            VERIFY(tables != nullptr, "LESMATRIX type 3 needs the relative-permeability tables");
            FELDTAB(state, *tables, title, matrixunit, linecount);
            if (tables->NDATASET == 0) {
                // A two-phase model needs the curves of at least one rock type.
                const std::string text = " ERROR in FELDTAB: file " +
                                         input_file_name(state, matrixunit) +
                                         " holds no dataset of relative permeabilities (" +
                                         std::string(common::trim(title)) + ") !";
                to_console_then_listing(state, std::string_view(text));
                common::stop_run(common::EXIT_ERROR);
            }
            break;
        default:
            type_wrong();
            break;
    }
    // Reached for every type, an unknown one included, since the file was opened before the type
    // was looked at.
    close_and_check_end(state, matrixunit, *name, title, rhounit);
}

void LESMATKOMP(State& state, int first, int last, std::span<double> field, double& standard,
                std::string_view title, int matrixunit, int component, double factor,
                int& linecount) {
    // Expects the file open on matrixunit and leaves it open for the caller to close. linecount is
    // overwritten, not added to, and is set after a read error too.
    MatrixFile file(state, matrixunit);
    read_layers(state, file, first, last, field, factor, &standard, title, component);
    linecount = file.lines();
}

namespace {

// The layers of a matrix file into the PHREEQC vector (FELDIJK8P).
void read_phreeq_layers(State& state, MatrixFile& file, std::span<double> vector,
                        double& standard, std::string_view title, int component, double factor,
                        std::span<const int> lmphreeq, std::span<double> workrow) {
    // Packs the cells with a positive lmphreeq into a dense vector, in the order layer, row,
    // column. The whole file is read, and values of other cells are dropped.
    const auto& sc = state.STEUERCOM;
    const std::size_t nphreeq = static_cast<std::size_t>(std::max(sc.n_phreeq, 0));
    const std::size_t ncol = static_cast<std::size_t>(sc.NCOL);
    VERIFY(vector.size() >= nphreeq, "PHREEQC vector shorter than n_phreeq");
    VERIFY(lmphreeq.size() >= static_cast<std::size_t>(sc.NCELL), "lmphreeq shorter than NCELL");
    VERIFY(workrow.size() >= ncol, "work row shorter than NCOL");
    // Number of positive cells met so far, and so also the next free place in the vector.
    std::size_t count = 0;
    // Only the sign of lmphreeq matters, not its size. Cell values 5, 6, 7 with lmphreeq 1, 0, 2
    // and factor 10 give the vector 50, 70.
    const auto store = [&](std::size_t cell, double value) {
        if (lmphreeq[cell] <= 0) return;
        // Counting goes on beyond n_phreeq without storing, which protects the vector's end and
        // lets the closing test print the full number of positive cells.
        if (++count <= nphreeq)
            vector[count - 1] = value * factor;
        else
            console::write_line(common::list_directed_line(
                {" ERROR in FELDIJK8P: lmphreeq has more than n_phreeq NONZERO-cells !"}));
    };
    // After a read error the function ends at once, so the count test at its end is not made on a
    // partly read file.
    const auto fail = [&](int k, int i) {
        console::write_formatted(FMT_PHREEQC_MATRIX_READ_ERROR, {t20(title), component, k, i});
        wait_for_line();
    };
    std::vector<common::ReadTarget> targets;
    // All rows are read into the same work row, so the targets are set up once and reused for
    // every layer.
    for (std::size_t j = 0; j < ncol; ++j) targets.emplace_back(workrow[j]);
    std::string header;
    for (int k = 1; k <= sc.NLAY; ++k) {
        if (!file.header(header)) return fail(k, 0);
        if (is_standard(header)) {
            double value = 0;
            if (!file.read(std::array<common::ReadTarget, 1>{common::ReadTarget(value)}))
                return fail(k, 0);
            // Handed back without the factor, while store applies it to the cells.
            standard = value;
            for (int i = 1; i <= sc.NROW; ++i)
                for (int j = 1; j <= sc.NCOL; ++j) store(cell_index(sc, k, i, j), value);
            continue;
        }
        for (int i = 1; i <= sc.NROW; ++i) {
            if (!file.read(targets)) return fail(k, i);
            for (int j = 1; j <= sc.NCOL; ++j)
                store(cell_index(sc, k, i, j), workrow[static_cast<std::size_t>(j - 1)]);
        }
    }
    // Also catches too few cells: with n_phreeq 4 and three positive cells, the fourth element of
    // the vector still holds what it had before the call.
    if (count != nphreeq) {
        console::write_line(common::list_directed_line(
            {" ERROR in FElDIJK8P: LMPHREEQ has not n_phreeq NONZERO-cells !"}));
        console::write_line(common::list_directed_line(
            {" LMPHREEQ: ", static_cast<int>(count), ", n_phreeq = ", sc.n_phreeq}));
        wait_for_line();
    }
}

void phreeq_matrix(State& state, bool check_type, int type, int matrixunit,
                   std::span<double> vector, double& standard, std::string_view title,
                   int rhounit, int component, double factor, std::span<const int> lmphreeq,
                   std::span<double> workrow) {
    // Shared body of the two readers below, which differ only in check_type.
    const auto name = open_matrix_file(state, matrixunit, title, rhounit);
    if (!name) return;
    MatrixFile file(state, matrixunit);
    // A wrong type skips the layers but not the closing, since the file is already open.
    if (check_type && type != 8)
        type_wrong();
    else
        read_phreeq_layers(state, file, vector, standard, title, component, factor, lmphreeq,
                           workrow);
    close_and_check_end(state, matrixunit, *name, title, rhounit);
}

}  // namespace

void FELDIJK8P(State& state, int type, int matrixunit, std::span<double> /*unused1*/,
               std::span<double> vector, double& standard, std::string_view title, int rhounit,
               int component, double factor, std::span<int> /*unused2*/,
               std::span<const int> lmphreeq, std::span<double> workrow) {
    // The type is passed on but, with check_type false, has no influence.
    phreeq_matrix(state, false, type, matrixunit, vector, standard, title, rhounit, component,
                  factor, lmphreeq, workrow);
}

void FELDIJK8T(State& state, int type, int matrixunit, std::span<double> /*unused1*/,
               std::span<double> vector, double& standard, std::string_view title, int rhounit,
               int component, double factor, std::span<int> /*unused2*/,
               std::span<const int> lmphreeq, std::span<double> workrow) {
    // With check_type true only type 8 is read; another type is reported and leaves the vector
    // unchanged.
    phreeq_matrix(state, true, type, matrixunit, vector, standard, title, rhounit, component,
                  factor, lmphreeq, workrow);
}

}  // namespace brisol
