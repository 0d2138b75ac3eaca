// The two-dimensional array readers and the vector reader of the flow packages.
#include "brisol/flowpackages/array_readers.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "brisol/flowpackages/array_printers.h"
#include "brisol/flowpackages/package_input.h"
#include "common/console.h"
#include "common/edit_format.h"
#include "common/paths.h"
#include "common/stop.h"

namespace brisol {

namespace {

// Reads model arrays, either one layer of rows or one vector, from package input and echoes them
// to the listing. A control record comes first and decides the path: the array is filled with a
// constant, or values are read from the unit it names, then multiplied, and for reals checked. The
// public readers differ mainly in the routine name used in messages and in whether the layer
// number is named; the layer readers share one integer and one real routine. Values are stored row
// after row in the caller's array, which must already be large enough. The data units keep their
// position between calls, so the order of calls must follow the order of the input.
constexpr std::string_view FMT_REAL_CONTROL = "(I10,F10.0,A20,I10)";
constexpr std::string_view FMT_INT_CONTROL = "(I10,I10,A20,I10)";

// The arguments of each write must follow the descriptors of its format in number and order. The
// layer variants add I3 for the layer number, after the value here but before the unit in the
// formats that announce a read.
constexpr std::string_view FMT_REAL_CONSTANT_LAYER = "('0',52X,A24,' =',G15.7,' FOR LAYER',I3)";
constexpr std::string_view FMT_REAL_CONSTANT = "('0',52X,A24,' =',G15.7)";
constexpr std::string_view FMT_INT_CONSTANT_LAYER = "('0',52X,A24,' =',I15,' FOR LAYER',I3)";
constexpr std::string_view FMT_INT_CONSTANT = "('0',52X,A24,' =',I15)";
constexpr std::string_view FMT_FORMATTED_LAYER =
    "('0',///30X,A24,' FOR LAYER',I3,' WILL BE READ ON UNIT',I3,' USING FORMAT: ',A20/30X,"
    "96('-'))";
constexpr std::string_view FMT_FORMATTED =
    "('0',///30X,A24,' WILL BE READ ON UNIT',I3,' USING FORMAT: ',A20/30X,83('-'))";
constexpr std::string_view FMT_UNFORMATTED_LAYER =
    "('0',///30X,A24,', LAYER',I3,' WILL BE READ UNFORMATTED ON UNIT',I3/30X,73('-'))";
constexpr std::string_view FMT_INT_UNFORMATTED =
    "('0',///30X,A24,' WILL BE READ UNFORMATTED ON UNIT',I3/30X,60('-'))";
// Unlike its integer counterpart this text has no A24 field, so it is written with the unit alone
// and the label does not appear.
constexpr std::string_view FMT_REAL_UNFORMATTED =
    "('0',///30X,' WILL BE READ UNFORMATTED ON UNIT',I3/30X,60('-'))";
constexpr std::string_view FMT_VECTOR_FORMATTED =
    "('0',///30X,A24,' WILL BE READ ON UNIT',I3,' USING FORMAT: ',A20/30X,79('-')/)";
// Ten values per line; the outer group repeats for longer vectors.
constexpr std::string_view FMT_VECTOR_PRINT = "((1X,1PG12.5,9(1X,G12.5)))";

// Integer print codes 0 to 5: row layout and the column-number parameters.
struct IntLayout {
    std::string_view format;
    int S, P, D;
};
// The colon before the '/' ends the output once the values run out, so a row that exactly fills
// its line leaves no empty record behind. S and D put column numbers over the last digit of their
// values: in code 1 column 1 ends at 4 + 2 = 6, position 7 behind the leading blank, and the row
// has 1 + 3 + 1 + 1 + 1 = 7 characters up to its first value.
constexpr std::array<IntLayout, 6> INT_LAYOUTS{{
    {"('0',I3,2X,I11,9(1X,I11):/(5X,10(1X,I11)))", 0, 10, 12},
    {"('0',I3,1X,60(1X,I1):/(5X,60(1X,I1)))", 4, 60, 2},
    {"('0',I3,1X,40(1X,I2):/(5X,40(1X,I2)))", 4, 40, 3},
    {"('0',I3,1X,30(1X,I3):/(5X,30(1X,I3)))", 4, 30, 4},
    {"('0',I3,1X,25(1X,I4):/(5X,25(1X,I4)))", 4, 25, 5},
    {"('0',I3,1X,20(1X,I5):/(5X,20(1X,I5)))", 4, 20, 6},
}};

struct ControlRecord {
    // The source of the values: 0 takes the constant, a positive number is a unit read with FMTIN,
    // and a negative one is an unformatted unit under its absolute value. The vector reader treats
    // negative numbers like 0.
    int LOCAT = 0;
    // The value of every element when the array is constant, otherwise a multiplier for the values
    // read, where 0 means no multiplication.
    double CNSTNT = 0.0;  ///< real readers
    int ICONST = 0;       ///< integer readers
    std::string FMTIN;    ///< 20 characters
    // Negative suppresses the print of the values read; from 0 up it is the print code of a layer.
    // Constant arrays are not printed whatever it says.
    int IPRN = 0;
    std::string text;     ///< the record as read, for messages
};

// Takes one record as text and decodes it by column: 1 to 10 LOCAT, 11 to 20 the constant, 21 to
// 40 the format, 41 to 50 the print code. Just one of CNSTNT and ICONST is filled, depending on
// `integer`; the other stays 0.
ControlRecord read_control(State& state, int IN, int IOUT, std::string_view routine,
                           bool integer) {
    ControlRecord c;
    c.text = read_package_record(state, IOUT, routine, IN);
    const int status =
        integer ? common::read_formatted(c.text, FMT_INT_CONTROL,
                                         {c.LOCAT, c.ICONST, common::ReadTarget(c.FMTIN, 20), c.IPRN})
                : common::read_formatted(c.text, FMT_REAL_CONTROL,
                                         {c.LOCAT, c.CNSTNT, common::ReadTarget(c.FMTIN, 20), c.IPRN});
    if (status != common::IO_OK) stop_on_read_error(state, IOUT, routine, IN, status);
    // Brings the format text to exactly 20 characters, the width of the A20 field that echoes it.
    c.FMTIN = common::fixed_length(c.FMTIN, 20);
    return c;
}

// The format text of a formatted layer, checked for the array's values.
std::string data_format(State& state, int IOUT, std::string_view routine, std::string_view label,
                        int unit, const ControlRecord& c, common::InputKind kind) {
    // The whole control record goes along so that a message can quote the line the format came
    // from.
    return check_data_format(state, IOUT, routine, label, unit, c.FMTIN, kind, c.text);
}

// Reads NROW rows of NCOL values from unit `unit`, one read of the format per
// row; `records`, when given, receives the number of the last record of each row.
template <class T>
void read_formatted_rows(State& state, std::span<T> A, int NROW, int NCOL, int unit,
                         std::string_view format, int IOUT, std::string_view routine,
                         std::vector<long>* records = nullptr) {
    // The targets refer to elements of A, so the read stores straight into the array and the list
    // is rebuilt for each row.
    std::vector<common::ReadTarget> targets;
    targets.reserve(std::size_t(NCOL));
    for (int I = 1; I <= NROW; ++I) {
        targets.clear();
        for (int J = 1; J <= NCOL; ++J) targets.emplace_back(A[std::size_t(I - 1) * NCOL + (J - 1)]);
        // Each row is a read of its own and starts on a new record, even if the previous row left
        // values unread on its last one.
        read_package_values(state, IOUT, routine, unit, format, targets);
        // Taken after the read, so a row that spans several records is known by its last.
        if (records) records->push_back(state.units.record_number(unit));
    }
}

// The values of a real layer (or vector, NROW 1) as they will be used: each
// must be admissible. `records` holds the record of each row (empty: none,
// as for an unformatted layer); `K` < 1 names no layer.
void check_real_values(State& state, int IOUT, std::string_view routine, std::string_view ANAME,
                       std::span<const double> A, int NROW, int NCOL, int K, int unit,
                       const std::vector<long>& records, const ValueRange& range, bool vector,
                       const ValueRange& bound = ANY_FINITE, std::span<const int> codes = {}) {
    const std::string label(common::trim(ANAME));
    for (int I = 1; I <= NROW; ++I)
        for (int J = 1; J <= NCOL; ++J) {
            const std::size_t p = std::size_t(I - 1) * std::size_t(NCOL) + std::size_t(J - 1);
            const double v = A[p];
            // A cell with code 0 is exempt from `bound` only; `range` applies to it as well.
            const bool unused = !codes.empty() && codes[p] == 0;
            const bool in_range = admissible(v, range);
            if (in_range && (unused || admissible(v, bound))) continue;
            std::string what = label;
            if (vector)
                what += "(" + std::to_string(J) + ")";
            else
                what += " of" + (K >= 1 ? " layer " + std::to_string(K) + "," : std::string()) +
                        " row " + std::to_string(I) + ", column " + std::to_string(J);
            const long record = records.empty() ? 0 : records[std::size_t(I - 1)];
            // Passes on the limit that failed, `range` before `bound`, so the message fits the
            // violation.
            check_input_value(state, IOUT, {routine, unit, record}, what, v,
                              in_range ? bound : range);
        }
}

// Skips the header record of the layer on the binary unit and reads the layer
// from the next record.
template <class T>
void read_unformatted_layer(State& state, std::span<T> A, std::size_t count, int unit, int IOUT,
                            std::string_view routine) {
    // Both reads use the same buffer: the header's bytes are dropped when the layer's record
    // replaces them.
    std::vector<unsigned char> record;
    int status = read_unformatted_record(state.units, unit, record);
    if (status == common::IO_OK) status = read_unformatted_record(state.units, unit, record);
    // A record that is too short counts as a read error, since the copy would run past its end. A
    // longer one is accepted and its tail ignored. A real layer of 10 x 20 needs 200 x 8 = 1600
    // bytes.
    if (status == common::IO_OK && record.size() < count * sizeof(T)) status = common::IO_ERROR;
    if (status != common::IO_OK) stop_on_read_error(state, IOUT, routine, unit, status);
    // The bytes are taken as they stand, so the file must hold values of the size and byte order
    // of T in memory. Empty layers skip the copy because their data pointers may be null.
    if (count > 0) std::memcpy(A.data(), record.data(), count * sizeof(T));
}

// The 16 characters of a 24-character label that a layer printer names.
std::string printer_label(std::string_view ANAME) {
    // Keeps characters 9 to 24, so a label must be right-aligned in its 24 characters to keep its
    // end here; a short one at the left loses its first 8.
    const std::string label = common::fixed_length(ANAME, 24);
    return label.substr(8, 16);
}

void print_int_layer(State& state, std::span<const int> IA, int NROW, int NCOL, int IPRN,
                     int IOUT) {
    // Codes above 5 fall back to layout 0. A negative code would index outside the table, so the
    // caller must filter it out first.
    const IntLayout& layout = INT_LAYOUTS[std::size_t(IPRN > 5 ? 0 : IPRN)];
    PRTCOLNUM(state, 1, NCOL, layout.S, layout.P, layout.D, IOUT);
    std::vector<common::FVal> values;
    values.reserve(std::size_t(NCOL) + 1);
    for (int I = 1; I <= NROW; ++I) {
        values.clear();
        values.emplace_back(I);
        for (int J = 1; J <= NCOL; ++J) values.emplace_back(IA[std::size_t(I - 1) * NCOL + (J - 1)]);
        state.units.write(IOUT, layout.format, values);
    }
}

// Reads one integer layer; `with_layer` only selects the listing texts that name K. Integers are
// checked against no range, unlike the real layers.
void read_int_layer(State& state, std::span<int> IA, std::string_view ANAME, int NROW, int NCOL,
                    int K, int IN, int IOUT, bool with_layer, std::string_view routine) {
    // Negative sizes become 0 before the conversion, which would otherwise turn them into huge
    // unsigned counts.
    const std::size_t count = std::size_t(std::max(NROW, 0)) * std::size_t(std::max(NCOL, 0));
    VERIFY(IA.size() >= count, std::string(routine) + ": layer array shorter than NROW x NCOL");
    const std::string label = common::fixed_length(ANAME, 24);
    const ControlRecord c = read_control(state, IN, IOUT, routine, true);
    if (c.LOCAT == 0) {
        std::fill_n(IA.begin(), count, c.ICONST);
        if (with_layer)
            state.units.write(IOUT, FMT_INT_CONSTANT_LAYER, {label, c.ICONST, K});
        else
            state.units.write(IOUT, FMT_INT_CONSTANT, {label, c.ICONST});
        // A constant is echoed in one line, so neither the multiplier nor the print below applies
        // to it.
        return;
    }
    const int unit = c.LOCAT > 0 ? c.LOCAT : -c.LOCAT;
    // The sign of LOCAT also fixes the form expected of the unit, and this is checked before
    // anything is read from it.
    check_data_unit(state, IOUT, routine, label, unit, c.text,
                    c.LOCAT > 0 ? common::Form::formatted : common::Form::binary);
    if (c.LOCAT > 0) {
        const std::string format =
            data_format(state, IOUT, routine, label, unit, c, common::InputKind::integer);
        if (with_layer)
            state.units.write(IOUT, FMT_FORMATTED_LAYER, {label, K, unit, c.FMTIN});
        else
            state.units.write(IOUT, FMT_FORMATTED, {label, unit, c.FMTIN});
        read_formatted_rows(state, IA, NROW, NCOL, unit, format, IOUT, routine);
    } else {
        if (with_layer)
            state.units.write(IOUT, FMT_UNFORMATTED_LAYER, {label, K, unit});
        else
            state.units.write(IOUT, FMT_INT_UNFORMATTED, {label, unit});
        read_unformatted_layer(state, IA, count, unit, IOUT, routine);
    }
    // With ICONST 10 a value of 3 is stored as 30; 0 leaves the values as read instead of erasing
    // them.
    if (c.ICONST != 0)
        for (std::size_t n = 0; n < count; ++n) IA[n] *= c.ICONST;
    if (c.IPRN >= 0) print_int_layer(state, IA, NROW, NCOL, c.IPRN, IOUT);
}

}  // namespace

// Reads one real layer under two limits: `range` holds for every cell, `bound` only for cells
// whose entry in `codes` is not 0, or for all cells when `codes` is empty. The printer is passed
// in, so callers can choose how the layer appears in the listing.
void read_real_layer(State& state, std::span<double> A, std::string_view ANAME, int NROW, int NCOL,
                     int K, int IN, int IOUT, bool with_layer, std::string_view routine,
                     RealLayerPrinter print, const ValueRange& range, const ValueRange& bound,
                     std::span<const int> codes) {
    const std::size_t count = std::size_t(std::max(NROW, 0)) * std::size_t(std::max(NCOL, 0));
    VERIFY(A.size() >= count, std::string(routine) + ": layer array shorter than NROW x NCOL");
    VERIFY(codes.empty() || codes.size() >= count,
           std::string(routine) + ": code layer shorter than NROW x NCOL");
    // A constant is checked against the bound when any cell of the layer uses it.
    const bool any_used =
        codes.empty() || std::any_of(codes.begin(), codes.begin() + std::ptrdiff_t(count),
                                     [](int code) { return code != 0; });
    const std::string label = common::fixed_length(ANAME, 24);
    const ControlRecord c = read_control(state, IN, IOUT, routine, false);
    if (c.LOCAT == 0) {
        const std::string what =
            std::string(common::trim(ANAME)) +
            (with_layer ? " of layer " + std::to_string(K) : std::string());
        // The constant is checked once for the whole layer, before the array is touched.
        check_input_value(state, IOUT, {routine, IN}, what, c.CNSTNT, range);
        if (any_used) check_input_value(state, IOUT, {routine, IN}, what, c.CNSTNT, bound);
        std::fill_n(A.begin(), count, c.CNSTNT);
        if (with_layer)
            state.units.write(IOUT, FMT_REAL_CONSTANT_LAYER, {label, c.CNSTNT, K});
        else
            state.units.write(IOUT, FMT_REAL_CONSTANT, {label, c.CNSTNT});
        return;
    }
    const int unit = c.LOCAT > 0 ? c.LOCAT : -c.LOCAT;
    check_data_unit(state, IOUT, routine, label, unit, c.text,
                    c.LOCAT > 0 ? common::Form::formatted : common::Form::binary);
    // Stays empty for an unformatted layer, which tells the check that there are no record numbers
    // to name.
    std::vector<long> records;
    if (c.LOCAT > 0) {
        const std::string format =
            data_format(state, IOUT, routine, label, unit, c, common::InputKind::real);
        if (with_layer)
            state.units.write(IOUT, FMT_FORMATTED_LAYER, {label, K, unit, c.FMTIN});
        else
            state.units.write(IOUT, FMT_FORMATTED, {label, unit, c.FMTIN});
        read_formatted_rows(state, A, NROW, NCOL, unit, format, IOUT, routine, &records);
    } else {
        if (with_layer)
            state.units.write(IOUT, FMT_UNFORMATTED_LAYER, {label, K, unit});
        else
            state.units.write(IOUT, FMT_REAL_UNFORMATTED, {unit});
        read_unformatted_layer(state, A, count, unit, IOUT, routine);
    }
    if (c.CNSTNT != 0.0)
        for (std::size_t n = 0; n < count; ++n) A[n] *= c.CNSTNT;
    // The check comes after the multiplication because the limits concern the values the model
    // uses: 50 with a multiplier of 0.01 is tested as 0.5.
    check_real_values(state, IOUT, routine, ANAME, A, NROW, NCOL, with_layer ? K : 0, unit, records,
                      range, false, bound, codes);
    // The layer number is passed as 0, so PRTWRAP2D writes no page header; the heading written
    // before the read already names the array. Code 0 is outside 1 to 12 and prints there as code
    // 12.
    if (c.IPRN >= 0) print(state, A, printer_label(ANAME), 0, 0, NCOL, NROW, 0, c.IPRN, IOUT);
}

// A K below 1 marks an array that belongs to no layer, and the listing and messages then leave the
// layer out.
void LESREAL2D(State& state, std::span<double> A, std::string_view ANAME, int NROW, int NCOL, int K,
               int IN, int IOUT, const ValueRange& range, const ValueRange& bound) {
    read_real_layer(state, A, ANAME, NROW, NCOL, K, IN, IOUT, K >= 1, "LESREAL2D", PRTWRAP2D,
                    range, bound);
}

void LESREAL2DC(State& state, std::span<double> A, std::string_view ANAME, int NROW, int NCOL,
                int K, int IN, int IOUT, const ValueRange& range, const ValueRange& bound) {
    read_real_layer(state, A, ANAME, NROW, NCOL, K, IN, IOUT, K >= 1, "LESREAL2DC", PRTWRAP2D,
                    range, bound);
}

// Leaves the layer number out of listing and messages whatever K is.
void LESREAL2DR(State& state, std::span<double> A, std::string_view ANAME, int NROW, int NCOL,
                int K, int IN, int IOUT, const ValueRange& range, const ValueRange& bound) {
    read_real_layer(state, A, ANAME, NROW, NCOL, K, IN, IOUT, false, "LESREAL2DR", PRTWRAP2D,
                    range, bound);
}

void LESINT2D(State& state, std::span<int> IA, std::string_view ANAME, int NROW, int NCOL, int K,
              int IN, int IOUT) {
    read_int_layer(state, IA, ANAME, NROW, NCOL, K, IN, IOUT, K >= 1, "LESINT2D");
}

// Reads integers despite its name, exactly as LESINT2D does; only the routine name given to
// messages differs.
void LESREAL2DB(State& state, std::span<int> IA, std::string_view ANAME, int NROW, int NCOL,
                int K, int IN, int IOUT) {
    read_int_layer(state, IA, ANAME, NROW, NCOL, K, IN, IOUT, K >= 1, "LESREAL2DB");
}

void LESINT2DR(State& state, std::span<int> IA, std::string_view ANAME, int NROW, int NCOL, int K,
               int IN, int IOUT) {
    read_int_layer(state, IA, ANAME, NROW, NCOL, K, IN, IOUT, false, "LESINT2DR");
}

// Reads a vector with a single read of the format, not one per row, and has no unformatted path: a
// LOCAT of 0 or below gives a constant vector.
void LESREAL1D(State& state, std::span<double> A, std::string_view ANAME, int N, int IN, int IOUT,
               const ValueRange& range, const ValueRange& bound) {
    constexpr std::string_view routine = "LESREAL1D";
    const std::size_t count = std::size_t(std::max(N, 0));
    VERIFY(A.size() >= count, "LESREAL1D: vector shorter than N");
    const std::string label = common::fixed_length(ANAME, 24);
    const ControlRecord c = read_control(state, IN, IOUT, routine, false);
    if (c.LOCAT <= 0) {
        check_input_value(state, IOUT, {routine, IN}, common::trim(ANAME), c.CNSTNT, range);
        check_input_value(state, IOUT, {routine, IN}, common::trim(ANAME), c.CNSTNT, bound);
        std::fill_n(A.begin(), count, c.CNSTNT);
        state.units.write(IOUT, FMT_REAL_CONSTANT, {label, c.CNSTNT});
        return;
    }
    check_data_unit(state, IOUT, routine, label, c.LOCAT, c.text);
    const std::string format =
        data_format(state, IOUT, routine, label, c.LOCAT, c, common::InputKind::real);
    state.units.write(IOUT, FMT_VECTOR_FORMATTED, {label, c.LOCAT, c.FMTIN});
    std::vector<common::ReadTarget> targets;
    targets.reserve(count);
    for (std::size_t n = 0; n < count; ++n) targets.emplace_back(A[n]);
    // One read fills all N elements, so the values may run on over as many records as the format
    // needs.
    read_package_values(state, IOUT, routine, c.LOCAT, format, targets);
    if (c.CNSTNT != 0.0)
        for (std::size_t n = 0; n < count; ++n) A[n] *= c.CNSTNT;
    // The vector is checked as a single row, so one record number, that of the last record read,
    // serves all its elements.
    check_real_values(state, IOUT, routine, ANAME, A, 1, N, 0, c.LOCAT,
                      {state.units.record_number(c.LOCAT)}, range, true, bound);
    // Only the sign of the print code matters here, as vectors have one fixed layout.
    if (c.IPRN >= 0) {
        std::vector<common::FVal> values(A.begin(), A.begin() + std::ptrdiff_t(count));
        state.units.write(IOUT, FMT_VECTOR_PRINT, values);
    }
}

}  // namespace brisol
