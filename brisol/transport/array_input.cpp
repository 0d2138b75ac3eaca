// The layer array readers RARRAY, RARRAYINI and IARRAY, the printers PRTLAYT
// and PRTLAYT2 with the integer layouts, and the uniformity test ARRCONST.
#include "brisol/transport/array_input.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "brisol/flowpackages/array_printers.h"
#include "brisol/flowpackages/package_input.h"
#include "brisol/model/listing.h"
#include "brisol/model/value_check.h"
#include "common/edit_format.h"
#include "common/paths.h"
#include "common/stop.h"

namespace brisol {

namespace {

// The real and the integer reader take the same four fields from columns 1-10, 11-20, 21-40 and
// 41-50: read code, constant, data format and print code. Only the second field differs. Under
// F10.0 a constant typed without a decimal point is a whole number, and a typed point is honoured.
constexpr std::string_view FMT_REAL_CONTROL = "(I10,F10.0,A20,I10)";
constexpr std::string_view FMT_INT_CONTROL = "(I10,I10,A20,I10)";

// The variants with a layer take K as one more argument, so each must be paired with the longer
// argument list that goes with K > 0.
constexpr std::string_view FMT_REAL_CONSTANT = "(39X,A24,' =',G15.7)";
constexpr std::string_view FMT_REAL_CONSTANT_LAYER = "(39X,A24,' =',G15.7,' FOR LAYER',I5)";
constexpr std::string_view FMT_INT_CONSTANT = "(39X,A24,' =',I15)";
constexpr std::string_view FMT_INT_CONSTANT_LAYER = "(39X,A24,' =',I15,' FOR LAYER',I5)";

// Unlike the other headings, this pair also takes the 20-character format text, after the unit, so
// it is written directly in read_array and not through write_heading.
constexpr std::string_view FMT_FORMATTED_LAYER =
    "(/21X,A24,' FOR LAYER',I5,' READ ON UNIT',I5,' USING FORMAT: ','\"',A20,'\"'/21X,77('-'))";
constexpr std::string_view FMT_FORMATTED =
    "(/27X,A24,' READ ON UNIT',I5,' USING FORMAT: ','\"',A20,'\"'/27X,77('-'))";
constexpr std::string_view FMT_BLOCK_LAYER =
    "(/29X,A24,' FOR LAYER',I5,' READ ON UNIT',I5,' USING BLOCK FORMAT'/29X,72('-'))";
constexpr std::string_view FMT_BLOCK =
    "(/35X,A24,' READ ON UNIT',I5,' USING BLOCK FORMAT'/35X,59('-'))";
constexpr std::string_view FMT_ZONAL_LAYER =
    "(/29X,A24,' FOR LAYER',I5,' READ ON UNIT',I5,' USING ZONAL FORMAT'/29X,72('-'))";
constexpr std::string_view FMT_ZONAL =
    "(/35X,A24,' READ ON UNIT',I5,' USING ZONAL FORMAT'/35X,59('-'))";
constexpr std::string_view FMT_FREE_LAYER =
    "(/29X,A24,' FOR LAYER',I5,' READ ON UNIT',I5,' USING FREE FORMAT'/29X,71('-'))";
constexpr std::string_view FMT_FREE =
    "(/35X,A24,' READ ON UNIT',I5,' USING FREE FORMAT'/35X,58('-'))";
constexpr std::string_view FMT_BINARY_LAYER =
    "(/33X,A24,' FOR LAYER',I5,' READ UNFORMATTED',' ON UNIT',I5/33X,65('-'))";
constexpr std::string_view FMT_BINARY = "(/40X,A24,' READ UNFORMATTED ON UNIT',I5/40X,52('-'))";
constexpr std::string_view FMT_INT_BINARY_LAYER =
    "(/31X,A24,' FOR LAYER',I5,' READ UNFORMATTED',' ON UNIT',I5/33X,65('-'))";
constexpr std::string_view FMT_INT_BINARY = "(/40X,A24,' READ UNFORMATTED ON UNIT',I5/38X,52('-'))";

// The transport form takes five arguments and the step form four; layer_heading picks between them
// by NTRANS and pads the name to the 16 characters of A16.
constexpr std::string_view FMT_HEAD_TRANSPORT =
    "(/21X,A16,' IN LAYER',I5,' AT END OF TRANSPORT STEP',I5,', TIME STEP',I5,"
    "', STRESS PERIOD',I5/21X,77('-'))";
constexpr std::string_view FMT_HEAD_STEP =
    "(/35X,A16,' IN LAYER',I5,' FOR TIME STEP',I5,', STRESS PERIOD',I5/35X,63('-'))";

// One print layout: the row format (wrap form), the row format of one strip,
// values per line, characters per column and leading blanks of the column line.
struct Layout {
    // In the wrap form the colon ends the output once the values run out. Otherwise the last
    // parenthesised group starts a new line indented by 5 blanks and repeats. The strip form has
    // no such group, so print_rows must not give it more than per_line values.
    std::string_view wrap;
    std::string_view strip;
    int per_line, width, lead;
};

// Real print codes 1 to 12.
constexpr std::array<Layout, 12> REAL_LAYOUTS{{
    {"(1X,I3,2X,1PG10.3,10(1X,G10.3):/(5X,11(1X,G10.3)))", "(1X,I3,2X,1PG10.3,10(1X,G10.3))", 11,
     11, 0},
    {"(1X,I3,2X,1PG13.6,8(1X,G13.6):/(5X,9(1X,G13.6)))", "(1X,I3,2X,1PG13.6,8(1X,G13.6))", 9, 14,
     0},
    {"(1X,I3,1X,15(1X,F7.1):/(5X,15(1X,F7.1)))", "(1X,I3,1X,15(1X,F7.1))", 15, 8, 3},
    {"(1X,I3,1X,15(1X,F7.2):/(5X,15(1X,F7.2)))", "(1X,I3,1X,15(1X,F7.2))", 15, 8, 3},
    {"(1X,I3,1X,15(1X,F7.3):/(5X,15(1X,F7.3)))", "(1X,I3,1X,15(1X,F7.3))", 15, 8, 3},
    {"(1X,I3,1X,15(1X,F7.4):/(5X,15(1X,F7.4)))", "(1X,I3,1X,15(1X,F7.4))", 15, 8, 3},
    {"(1X,I3,1X,20(1X,F5.0):/(5X,20(1X,F5.0)))", "(1X,I3,1X,20(1X,F5.0))", 20, 6, 3},
    {"(1X,I3,1X,20(1X,F5.1):/(5X,20(1X,F5.1)))", "(1X,I3,1X,20(1X,F5.1))", 20, 6, 3},
    {"(1X,I3,1X,20(1X,F5.2):/(5X,20(1X,F5.2)))", "(1X,I3,1X,20(1X,F5.2))", 20, 6, 3},
    {"(1X,I3,1X,20(1X,F5.3):/(5X,20(1X,F5.3)))", "(1X,I3,1X,20(1X,F5.3))", 20, 6, 3},
    {"(1X,I3,1X,20(1X,F5.4):/(5X,20(1X,F5.4)))", "(1X,I3,1X,20(1X,F5.4))", 20, 6, 3},
    {"(1X,I3,2X,1PG11.4,9(1X,G11.4):/(5X,10(1X,G11.4)))", "(1X,I3,2X,1PG11.4,9(1X,G11.4))", 10, 12,
     0},
}};

// Integer print codes 0 to 5 (wrap form only).
constexpr std::array<Layout, 6> INT_LAYOUTS{{
    {"(1X,I3,2X,I11,9(1X,I11):/(5X,10(1X,I11)))", "", 10, 12, 4},
    {"(1X,I3,1X,60(1X,I1):/(5X,60(1X,I1)))", "", 60, 2, 4},
    {"(1X,I3,1X,40(1X,I2):/(5X,40(1X,I2)))", "", 40, 3, 4},
    {"(1X,I3,1X,30(1X,I3):/(5X,30(1X,I3)))", "", 30, 4, 4},
    {"(1X,I3,1X,25(1X,I4):/(5X,25(1X,I4)))", "", 25, 5, 4},
    {"(1X,I3,1X,20(1X,I5):/(5X,20(1X,I5)))", "", 20, 6, 4},
}};

// A unit with no file attached still gets a usable text in messages, for example "unit 17".
std::string file_name(State& state, int unit) {
    const auto file = state.units.file_of(unit);
    return file ? file->string() : "unit " + std::to_string(unit);
}

// The line of `unit` that the record read last came from.
std::string line_text(State& state, int unit) {
    return std::to_string(state.units.record_number(unit));
}

// The constant has two uses in read_array: with code 0 it fills the whole array, with any other
// code it multiplies the values read. Only the member that matches the reader is filled; the other
// stays 0.
struct Control {
    int code = 0;
    double constant = 0.0;  ///< real readers
    int iconstant = 0;      ///< integer reader
    std::string format;     ///< 20 characters
    int print = 0;
    std::string text;  ///< the record as read
};

// The record is first fetched as text and then decoded from that text, because read_array later
// hands the text to the checks of the data format and the data unit.
Control read_control(State& state, int IN, int IOUT, std::string_view routine,
                     std::string_view label, bool integer) {
    Control c;
    const std::string what = "the control record of \"" + std::string(label) + "\"";
    c.text = read_transport_record(state, IOUT, routine, what, IN);
    const int status = integer
                           ? common::read_formatted(
                                 c.text, FMT_INT_CONTROL,
                                 {c.code, c.iconstant, common::ReadTarget(c.format, 20), c.print})
                           : common::read_formatted(
                                 c.text, FMT_REAL_CONTROL,
                                 {c.code, c.constant, common::ReadTarget(c.format, 20), c.print});
    // The format is padded to 20 characters below, since it is printed through an A20 field in the
    // headings.
    if (status != common::IO_OK) stop_on_transport_read(state, IOUT, routine, what, IN, status);
    c.format = common::fixed_length(c.format, 20);
    return c;
}

// The heading of a read code other than 0.
void write_heading(State& state, int IOUT, std::string_view fmt_layer, std::string_view fmt,
                   const std::string& label, int K, int unit) {
    // K of 0 or less means the array belongs to no single layer, so the heading leaves the layer
    // out.
    if (K > 0)
        state.units.write(IOUT, fmt_layer, {label, K, unit});
    else
        state.units.write(IOUT, fmt, {label, unit});
}

// All values are requested in one list-directed read, not one read per row, so line breaks in the
// input need not follow the rows of the array.
template <class T>
void read_list_values(State& state, int IOUT, std::string_view routine, const std::string& what,
                      int unit, std::span<T> values) {
    std::vector<common::ReadTarget> targets;
    targets.reserve(values.size());
    for (T& v : values) targets.emplace_back(v);
    const int status = state.units.read_list(unit, targets);
    if (status != common::IO_OK) stop_on_transport_read(state, IOUT, routine, what, unit, status);
}

// Each row is a formatted read of its own, so a row begins on a new record even if the last one
// was not used up. The targets point straight into A, column fastest. The zonal branch calls this
// with II = 1 to fill a buffer of one row.
template <class T>
void read_rows(State& state, int IOUT, std::string_view routine, const std::string& what, int unit,
               std::string_view format, std::span<T> A, int II, int JJ) {
    std::vector<common::ReadTarget> targets;
    targets.reserve(std::size_t(JJ));
    for (int i = 0; i < II; ++i) {
        targets.clear();
        for (int j = 0; j < JJ; ++j) targets.emplace_back(A[std::size_t(i) * JJ + j]);
        const int status = state.units.read(unit, format, targets);
        if (status != common::IO_OK)
            stop_on_transport_read(state, IOUT, routine, what, unit, status);
    }
}

// The name of the array in messages: its name and, for a layer, the layer.
std::string array_text(const std::string& label, int K) {
    // The label arrives padded to 24 characters, so it is trimmed before it is quoted; a layer is
    // added as in "POROSITY" of layer 3.
    std::string t = "\"" + std::string(common::trim(label)) + "\"";
    if (K > 0) t += " of layer " + std::to_string(K);
    return t;
}

// Shared body of RARRAY, RARRAYINI and IARRAY. The control record's code selects the source: 0 a
// constant, 101 blocks, 102 zones, 103 free format, negative a binary file, anything else
// formatted rows. Except for code 0, which returns early, the values then pass in this order
// through the multiplier, the range check (reals only) and the printout.
template <class T>
void read_array(State& state, std::span<T> A, std::string_view ANAME, int II, int JJ, int K, int IN,
                int IOUT, std::string_view routine, bool twin,
                const ValueRange& range = ANY_FINITE) {
    constexpr bool integer = std::is_same_v<T, int>;
    // Negative sizes are raised to 0 before the conversion; converted directly, -1 would become a
    // huge unsigned count and fail the size test below.
    const std::size_t count = std::size_t(std::max(II, 0)) * std::size_t(std::max(JJ, 0));
    VERIFY(A.size() >= count, std::string(routine) + ": array shorter than II x JJ");
    const std::string label = common::fixed_length(ANAME, 24);
    const std::string what = array_text(label, K);
    const Control c = read_control(state, IN, IOUT, routine, label, integer);
    const T constant = integer ? T(c.iconstant) : T(c.constant);
    const auto kind = integer ? common::InputKind::integer : common::InputKind::real;

    // A constant array is reported in one line and returns here, so it is neither multiplied by
    // its own constant nor printed cell by cell, whatever the print code says.
    if (c.code == 0) {
        // Only real arrays have an admissible range; for integers the range argument is not used.
        if constexpr (!integer)
            check_input_value(
                state, IOUT, {routine, IN},
                std::string(common::trim(ANAME)) + (K > 0 ? " of layer " + std::to_string(K) : ""),
                constant, range);
        std::fill_n(A.begin(), count, constant);
        const std::string_view fmt = integer
                                         ? (K > 0 ? FMT_INT_CONSTANT_LAYER : FMT_INT_CONSTANT)
                                         : (K > 0 ? FMT_REAL_CONSTANT_LAYER : FMT_REAL_CONSTANT);
        if (K > 0)
            state.units.write(IOUT, fmt, {label, common::FVal(constant), K});
        else
            state.units.write(IOUT, fmt, {label, common::FVal(constant)});
        return;
    }
    // Block input: a count, then per block the first and last row, the first and last column and a
    // value. Blocks apply in input order, so a later one overwrites an earlier one where they
    // overlap. Cells that no block covers keep what A held on entry.
    if (c.code == 101) {
        write_heading(state, IOUT, FMT_BLOCK_LAYER, FMT_BLOCK, label, K, IN);
        int nblock = 0;
        read_list_values(state, IOUT, routine, "the block count of " + what, IN,
                         std::span<int>(&nblock, 1));
        // A count of zero or less runs no pass and leaves the array as it was.
        for (int b = 1; b <= nblock; ++b) {
            int i1 = 0, i2 = 0, j1 = 0, j2 = 0;
            T value{};
            const std::string block = "block " + std::to_string(b) + " of " + what;
            const int status = state.units.read_list(IN, {i1, i2, j1, j2, value});
            if (status != common::IO_OK)
                stop_on_transport_read(state, IOUT, routine, block, IN, status);
            // This test comes before the bounds test, so a reversed block such as rows 5 to 4 is
            // skipped even when its numbers lie outside the array.
            if (i2 < i1 || j2 < j1) continue;  // an empty block changes nothing
            // Bounds are 1-based and inclusive. Checking them here keeps the loops below from
            // writing outside A.
            if (i1 < 1 || i2 > II || j1 < 1 || j2 > JJ) {
                stop_transport_input(state, IOUT,
                                     " ERROR in " + std::string(routine) + ": " + block +
                                         " (rows " + std::to_string(i1) + "-" + std::to_string(i2) +
                                         ", columns " + std::to_string(j1) + "-" +
                                         std::to_string(j2) + ") lies outside the array of " +
                                         std::to_string(II) + " rows and " + std::to_string(JJ) +
                                         " columns; file " + file_name(state, IN) + ", line " +
                                         line_text(state, IN));
            }
            // Row 2, column 3 of an array with JJ = 10 is element (2-1)*10 + 2 = 12.
            for (int i = i1; i <= i2; ++i)
                for (int j = j1; j <= j2; ++j)
                    A[std::size_t(i - 1) * JJ + std::size_t(j - 1)] = value;
        }
    } else if (c.code == 102) {
        // Zonal input comes in a fixed order: the zone count and the zone values in free format,
        // then one code per cell in the format named on the control record.
        write_heading(state, IOUT, FMT_ZONAL_LAYER, FMT_ZONAL, label, K, IN);
        int nz = 0;
        read_list_values(state, IOUT, routine, "the zone count of " + what, IN,
                         std::span<int>(&nz, 1));
        // The limit is tested before the zone table is allocated, and it differs between integer
        // and real arrays.
        if (nz > (integer ? NZMAX_INT : NZMAX_REAL)) {
            write_listing(state, IOUT, "ERROR: MAXIMUM NUMBER OF ZONES EXCEEDED");
            const std::string please = integer ? "PLEASE INCREASE [NZMAX] IN SUBROUTINE [IARRAY]"
                                               : "PLEASE INCREASE [NZMAX] IN SUBROUTINE [RARRAY]";
            write_listing(state, IOUT, please);
            common::stop_run(common::EXIT_ERROR, "ERROR: MAXIMUM NUMBER OF ZONES EXCEEDED");
        }
        // A negative count gives an empty table. No code can then pass the test against nz below;
        // with a count of 0 only code 0 passes.
        std::vector<T> zones(std::size_t(std::max(nz, 0)));
        read_list_values(state, IOUT, routine, "the zone values of " + what, IN,
                         std::span<T>(zones));
        // The rows are read with the format this check returns, not with the raw text of the
        // control record.
        const std::string format =
            check_data_format(state, IOUT, routine, label, IN, c.format, kind, c.text);
        // The codes row by row, each row checked as it is read.
        std::vector<T> codes(std::size_t(std::max(JJ, 0)));
        for (int i = 0; i < II; ++i) {
            // One row is read at a time so that the line number in the error message below belongs
            // to the row with the bad code, not to the end of the array.
            read_rows(state, IOUT, routine, "the zone codes of " + what, IN, format,
                      std::span<T>(codes), 1, JJ);
            for (std::size_t j = 0; j < codes.size(); ++j) {
                // Real codes are truncated towards zero (2.9 is zone 2).
                const double t = std::trunc(double(codes[j]));
                // Written as a negated range so that a NaN code is rejected too, as both
                // comparisons are false for it. Testing the double before the conversion to an
                // index also keeps negative or huge codes out of that conversion.
                if (!(t >= 0.0 && t <= double(nz))) {
                    // The message shows the code as it was read, not truncated, so the user can
                    // find it in the input.
                    const std::string code = integer ? std::to_string(codes[j])
                                                     : std::string(common::trim(common::format_line(
                                                           "(G15.7)", {double(codes[j])})));
                    stop_transport_input(
                        state, IOUT,
                        " ERROR in " + std::string(routine) + ": zone code " + code + " of row " +
                            std::to_string(i + 1) + ", column " + std::to_string(j + 1) + " of " +
                            what + " lies outside 0.." + std::to_string(nz) + "; file " +
                            file_name(state, IN) + ", line " + line_text(state, IN));
                }
                const std::size_t z = std::size_t(t);
                // Code 0 stands for the value zero and has no table entry, so zone 1 is zones[0].
                // With zone values 0.2 and 0.3, code 2 gives 0.3.
                A[std::size_t(i) * JJ + j] = z == 0 ? T(0) : zones[z - 1];
            }
        }
    } else if (c.code == 103) {
        write_heading(state, IOUT, FMT_FREE_LAYER, FMT_FREE, label, K, IN);
        read_list_values(state, IOUT, routine, what, IN, A.first(count));
    } else if (c.code < 0) {
        // The sign marks binary input and the magnitude is the unit: -45 reads from unit 45, while
        // the control record itself came from IN.
        const int unit = -c.code;
        check_data_unit(state, IOUT, routine, label, unit, c.text, common::Form::binary);
        if (integer)
            write_heading(state, IOUT, FMT_INT_BINARY_LAYER, FMT_INT_BINARY, label, K, unit);
        else
            write_heading(state, IOUT, FMT_BINARY_LAYER, FMT_BINARY, label, K, unit);
        // Two records are read into the same buffer. The first one precedes the array data and is
        // overwritten unused; the second holds the values. If the first read fails, its status is
        // kept and the second is not tried.
        std::vector<unsigned char> record;
        int status = read_unformatted_record(state.units, unit, record);
        if (status == common::IO_OK) status = read_unformatted_record(state.units, unit, record);
        if (status != common::IO_OK)
            stop_transport_input(state, IOUT,
                                 " ERROR in " + std::string(routine) + ": " +
                                     (status == common::IO_END ? "end of file" : "damaged record") +
                                     " reading " + what + " unformatted from file " +
                                     file_name(state, unit));
        // The record must hold at least count values of the size of T: 100 doubles need 800 bytes.
        // A longer record is accepted and its surplus ignored, but a short one would make the copy
        // below read past the buffer.
        if (record.size() < count * sizeof(T))
            stop_transport_input(state, IOUT,
                                 " ERROR in " + std::string(routine) + ": the record of " + what +
                                     " in file " + file_name(state, unit) + " holds " +
                                     std::to_string(record.size()) + " bytes, not " +
                                     std::to_string(count * sizeof(T)) + " (" +
                                     std::to_string(sizeof(T)) + "-byte values)");
        // The bytes are copied as they stand, so the file must hold values in this machine's own
        // representation. The guard avoids handing memcpy null pointers for an empty array.
        if (count > 0) std::memcpy(A.data(), record.data(), count * sizeof(T));
    } else {
        // All remaining positive codes land here. The data follow on IN, the unit of the control
        // record; the code itself is not taken as a unit number.
        const std::string format =
            check_data_format(state, IOUT, routine, label, IN, c.format, kind, c.text);
        if (K > 0)
            state.units.write(IOUT, FMT_FORMATTED_LAYER, {label, K, IN, c.format});
        else
            state.units.write(IOUT, FMT_FORMATTED, {label, IN, c.format});
        read_rows(state, IOUT, routine, what, IN, format, A, II, JJ);
    }
    // A constant of 0 means no scaling, not an array of zeros. For zonal input the factor applies
    // to the values looked up, not to the codes.
    if (constant != T(0))
        for (std::size_t n = 0; n < count; ++n) A[n] *= constant;
    // The check must stay after the multiplication: a raw value of 30 with the constant 0.01 is
    // judged as 0.3. The unit is the one the data came from, which for binary input is not IN.
    if constexpr (!integer) {
        // Every value as it will be used must be admissible; the message names the cell.
        const int unit = c.code < 0 ? -c.code : IN;
        for (int i = 1; i <= II; ++i)
            for (int j = 1; j <= JJ; ++j) {
                const double v = A[std::size_t(i - 1) * std::size_t(JJ) + std::size_t(j - 1)];
                // Testing first means the text naming the cell is built only for a value that
                // needs reporting, not for every cell of a large grid.
                if (admissible(v, range)) continue;
                check_input_value(state, IOUT, {routine, unit, 0},
                                  std::string(common::trim(ANAME)) +
                                      (K > 0 ? " of layer " + std::to_string(K) + "," : "") +
                                      " row " + std::to_string(i) + ", column " + std::to_string(j),
                                  v, range);
            }
    }
    // Only a negative print code suppresses the printout; 0 selects the default layout of the
    // printer called below.
    if (c.print < 0) return;
    if constexpr (integer) {
        // JJ is passed as the number of columns and II as the number of rows. The layer argument
        // is 0 because the heading was already written above, and layer_heading then adds none.
        print_integer_layer(state, A, label, 0, 0, 0, JJ, II, 0, c.print, IOUT);
    } else if (twin) {
        PRTLAYT2(state, A, label, 0, 0, 0, JJ, II, 0, c.print, IOUT);
    } else {
        // The print code is not negative here, so arrays echoed while reading always come out in
        // the wrap form; strips arise only from other calls of PRTLAYT.
        PRTLAYT(state, A, label, 0, 0, 0, JJ, II, 0, c.print, IOUT);
    }
}

void layer_heading(State& state, std::string_view ANAME, int NTRANS, int KSTP, int KPER, int ILAY,
                   int IOUT) {
    // A layer of 0 or less turns the heading off, which is how read_array prints below a heading
    // of its own.
    if (ILAY <= 0) return;
    const std::string name = common::fixed_length(ANAME, 16);
    if (NTRANS > 0)
        state.units.write(IOUT, FMT_HEAD_TRANSPORT, {name, ILAY, NTRANS, KSTP, KPER});
    else
        state.units.write(IOUT, FMT_HEAD_STEP, {name, ILAY, KSTP, KPER});
}

// Rows of columns first..last (1-based) of A(NCOL, NROW) in the row format.
template <class T>
void print_rows(State& state, std::span<const T> A, int NCOL, int NROW, int first, int last,
                std::string_view format, int IOUT) {
    // Room for last - first + 1 values plus the row number that leads each line.
    std::vector<common::FVal> values;
    values.reserve(std::size_t(last - first + 2));
    for (int i = 1; i <= NROW; ++i) {
        values.clear();
        // The row number must be the first value, as it fills the I3 field at the start of every
        // row format.
        values.emplace_back(i);
        for (int j = first; j <= last; ++j)
            values.emplace_back(A[std::size_t(i - 1) * NCOL + std::size_t(j - 1)]);
        state.units.write(IOUT, format, values);
    }
}

}  // namespace

// The message goes to the listing before the run is stopped, so the listing also records why it
// ended.
void stop_transport_input(State& state, int IOUT, const std::string& message) {
    write_listing(state, IOUT, message);
    common::stop_run(common::EXIT_ERROR, message);
}

// Reads one record and decodes it from memory. A missing record is reported by
// read_transport_record; any decoding failure here is reported as an unreadable record.
void read_transport_fields(State& state, int IOUT, std::string_view routine, int unit,
                           std::string_view what, std::string_view format,
                           std::initializer_list<common::ReadTarget> targets) {
    const std::string record = read_transport_record(state, IOUT, routine, what, unit);
    if (common::read_formatted(record, format, targets) != common::IO_OK)
        stop_on_transport_read(state, IOUT, routine, what, unit, common::IO_ERROR);
}

// Reads one record of logicals in fixed fields of equal width. With width 10 the third target
// takes columns 21 to 30.
void read_transport_logicals(State& state, int IOUT, std::string_view routine, int unit,
                             std::string_view what, std::span<bool* const> targets,
                             std::size_t width) {
    const std::string record = read_transport_record(state, IOUT, routine, what, unit);
    const std::string format = "(L" + std::to_string(width) + ")";
    for (std::size_t k = 0; k < targets.size(); ++k) {
        // A record may end early: substr would throw for a start beyond its end, so such a field
        // is taken as empty, and an empty or blank field gives false.
        const std::string field = k * width < record.size() ? record.substr(k * width, width) : "";
        bool value = false;
        if (!common::trim(field).empty() &&
            common::read_formatted(field, format, {value}) != common::IO_OK)
            stop_on_transport_read(state, IOUT, routine, what, unit, common::IO_ERROR);
        *targets[k] = value;
    }
}

void stop_on_transport_read(State& state, int IOUT, std::string_view routine, std::string_view what,
                            int unit, int status) {
    const long line = state.units.record_number(unit) + (status == common::IO_END ? 1 : 0);
    stop_transport_input(state, IOUT,
                         " ERROR in " + std::string(routine) + ": " +
                             (status == common::IO_END ? "end of file" : "unreadable record") +
                             " reading " + std::string(what) + "; file " + file_name(state, unit) +
                             ", line " + std::to_string(line));
}

// The unit is checked before the read, so an unopened unit is dealt with separately from an end of
// file or a damaged record.
std::string read_transport_record(State& state, int IOUT, std::string_view routine,
                                  std::string_view what, int unit) {
    require_open_unit(state, IOUT, routine, unit);
    std::string record;
    const int status = state.units.read_record(unit, record);
    if (status != common::IO_OK) stop_on_transport_read(state, IOUT, routine, what, unit, status);
    return record;
}

void RARRAY(State& state, std::span<double> A, std::string_view ANAME, int II, int JJ, int K,
            int IN, int IOUT, const ValueRange& range) {
    read_array(state, A, ANAME, II, JJ, K, IN, IOUT, "RARRAY", false, range);
}

// Differs from RARRAY only in printing through PRTLAYT2, which forwards to PRTLAYT, so reading,
// checks and printout are the same.
void RARRAYINI(State& state, std::span<double> A, std::string_view ANAME, int II, int JJ, int K,
               int IN, int IOUT, const ValueRange& range) {
    // The twin names RARRAY in its messages.
    read_array(state, A, ANAME, II, JJ, K, IN, IOUT, "RARRAY", true, range);
}

void IARRAY(State& state, std::span<int> A, std::string_view ANAME, int II, int JJ, int K, int IN,
            int IOUT) {
    read_array(state, A, ANAME, II, JJ, K, IN, IOUT, "IARRAY", false);
}

void PRTLAYT(State& state, std::span<const double> A, std::string_view ANAME, int NTRANS, int KSTP,
             int KPER, int NCOL, int NROW, int ILAY, int IPRN, int IOUT) {
    VERIFY(A.size() >= std::size_t(std::max(NCOL, 0)) * std::size_t(std::max(NROW, 0)),
           "PRTLAYT: array shorter than NCOL x NROW");
    layer_heading(state, ANAME, NTRANS, KSTP, KPER, ILAY, IOUT);
    // Clamping keeps the table index within 0 to 11: 20 becomes 12 and -20 becomes -12. Code 0 has
    // no layout of its own and takes number 12.
    int code = std::clamp(IPRN, -12, 12);
    if (code == 0) code = 12;
    const Layout& l = REAL_LAYOUTS[std::size_t(std::abs(code) - 1)];
    // A negative code asks for strips, but when all columns fit on one line there is nothing to
    // split and the wrap form serves as well.
    if (code > 0 || NCOL <= l.per_line) {
        PRTCOLNUM(state, 1, NCOL, l.lead, l.per_line, l.width, IOUT);
        print_rows(state, A, NCOL, NROW, 1, NCOL, l.wrap, IOUT);
        return;
    }
    // Rounds up: 25 columns at 11 per line give 24/11 + 1 = 3 strips, columns 1-11, 12-22 and
    // 23-25. Every strip repeats all rows under its own column numbers.
    const int strips = (NCOL - 1) / l.per_line + 1;
    for (int s = 0; s < strips; ++s) {
        const int first = s * l.per_line + 1, last = std::min(NCOL, first + l.per_line - 1);
        PRTCOLNUM(state, first, last, l.lead, l.per_line, l.width, IOUT);
        print_rows(state, A, NCOL, NROW, first, last, l.strip, IOUT);
    }
}

void PRTLAYT2(State& state, std::span<const double> A, std::string_view ANAME, int NTRANS, int KSTP,
              int KPER, int NCOL, int NROW, int ILAY, int IPRN, int IOUT) {
    PRTLAYT(state, A, ANAME, NTRANS, KSTP, KPER, NCOL, NROW, ILAY, IPRN, IOUT);
}

void print_integer_layer(State& state, std::span<const int> A, std::string_view ANAME, int NTRANS,
                         int KSTP, int KPER, int NCOL, int NROW, int ILAY, int IPRN, int IOUT) {
    VERIFY(A.size() >= std::size_t(std::max(NCOL, 0)) * std::size_t(std::max(NROW, 0)),
           "print_integer_layer: array shorter than NCOL x NROW");
    layer_heading(state, ANAME, NTRANS, KSTP, KPER, ILAY, IOUT);
    // Codes outside 0 to 5 fall back to layout 0, the widest integer field. Negative codes do not
    // select strips here, unlike in PRTLAYT.
    const Layout& l = INT_LAYOUTS[std::size_t(IPRN < 0 || IPRN > 5 ? 0 : IPRN)];
    PRTCOLNUM(state, 1, NCOL, l.lead, l.per_line, l.width, IOUT);
    print_rows(state, A, NCOL, NROW, 1, NCOL, l.wrap, IOUT);
}

// Compares every value with the first one, not with its neighbour, so a slow drift across the grid
// is noticed as well. An empty grid counts as uniform.
bool ARRCONST(std::span<const double> A, int NCOL, int NROW, int NLAY) {
    if (NCOL <= 0 || NROW <= 0 || NLAY <= 0) return true;
    const std::size_t n = std::size_t(NCOL) * std::size_t(NROW) * std::size_t(NLAY);
    VERIFY(A.size() >= n, "ARRCONST: array shorter than NCOL x NROW x NLAY");
    // The tolerance is absolute, not relative to the values, so an array of very small numbers can
    // pass as uniform. It is the single-precision 1.0e-5 widened to double, which differs slightly
    // from the double literal.
    const double tolerance = double(1.0e-5f);
    for (std::size_t k = 1; k < n; ++k)
        if (std::abs(A[k] - A[0]) > tolerance) return false;
    return true;
}

}  // namespace brisol
