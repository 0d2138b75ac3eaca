// Block readers of the additional input file <job>.inp: each data line of a
// block assigns one value to an index range of its target.
//
// A reader takes the lines after the block's header up to the next header
// (left for the caller), the end of the file or 50000 lines; comment lines
// (c, C, *) and lines whose first ten characters are blank are passed over.
// Ranges outside the model are reported on the console and in <job>.err,
// clipped and stored, so nothing is ever written outside a target. A line
// that cannot be read is reported; it takes the values of the line before it,
// and the first line of a block that cannot be read is passed over. A value
// that is not a number, or lies outside the range the block's quantity has,
// stops the run with the reader's message naming the file and the line.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "calvex/jobinput/value_check.h"
#include "calvex/model/calvex_records.h"
#include "common/units.h"

namespace calvex {

inline constexpr int FIELD_NAME_LENGTH = 30;
inline constexpr int FIELD_LINE_LIMIT = 50000;
inline constexpr int FLOW_SPACE_VALUES = 26;  ///< values of one flow-space record
inline constexpr int FLOW_SPACES = 6;         ///< central space and annuli 1 to 5
inline constexpr int LAYER_TEMPLATE_VALUES = 25;
inline constexpr int SEQUENCE_STORE = 100;
inline constexpr int TEXT_TABLE_LINES = 10;
inline constexpr int TEXT_LINE_LENGTH = 80;

static_assert(sizeof(FieldReaderMemory::layer_template) == LAYER_TEMPLATE_VALUES * sizeof(double));
static_assert(sizeof(FieldReaderMemory::sequence) == SEQUENCE_STORE * sizeof(double));

/// The file, the model dimensions of the running technology and the kept
/// memory, as every field reader needs them.
struct FieldReaderContext {
    common::UnitTable& units;
    int unit = 0;      ///< unit of <job>.inp (1002)
    int ima = 0;       ///< radial cells
    int kma = 0;       ///< layers
    int kmab = 0;      ///< layers of the probe
    int nstress = 0;   ///< stress periods
    int iringmax = 0;  ///< radial cell index of the borehole layout
    FieldReaderMemory& memory;
};

/// The line protocol of the block readers: takes the next data line of the
/// block on `unit` into `record`, passing over comment and empty lines and
/// counting every line in lines_read; false at the end of the block (end of
/// file, a header line, which is left for the caller, or 50000 lines).
bool next_block_line(common::UnitTable& units, int unit, std::string& record, int& lines_read);

/// Stops the run, after its message and a wait for a typed line (status 1),
/// when `value` of the line read last on `unit` is not a number or lies
/// outside `range`: "Lesefehler in <reader>: Datei <file>, Zeile <n>: <what>
/// = <value> (erlaubt: ...)".
void check_block_value(common::UnitTable& units, int unit, std::string_view reader, double value,
                       Range range, std::string_view what);

/// Free-format read of the values of a data line, continued on the next
/// lines of `unit` when the line holds too few values.
int read_block_values(common::UnitTable& units, int unit, const std::string& record,
                      std::span<const common::ReadTarget> targets);

/// Lines "i1 i2 value": entries min(i1,i2)..i2 of a vector of ndim values,
/// indices clipped to 1..ndim.
void FELD1D(FieldReaderContext& ctx, std::span<double> vector, std::string_view name, int ndim,
            Range range = Range::finite);

/// FELD1D that also sets given[n - 1] for every entry n the block assigns.
void FELD1D_marked(FieldReaderContext& ctx, std::span<double> vector,
                   std::span<unsigned char> given, std::string_view name, int ndim,
                   Range range = Range::finite);

/// Lines "i1 i2 k1 k2 value": cells i1..i2 x k1..k2 of an ima x kma field
/// (first index fastest). With the keyword "tan" every cell is first set to
/// `default_value`.
void FELDIK(FieldReaderContext& ctx, std::span<double> field, double default_value,
            std::string_view name, std::string_view keyword, Range range = Range::finite);

/// Lines "k1 k2 a b c1 c2 c3 d e1 e2 e3": the records of layers k1..k2 of
/// flow space N in the flow-space table (26 values per layer and space,
/// kma layers per space) receive the record template.
void FELDSCHICHT(FieldReaderContext& ctx, int N, std::span<double> table, std::string_view name);

/// Lines "i1 i2 k1 k2 value": kind 'z' sets level k2 of columns i1..i2 of the
/// z coordinates (ima x (kma+1)), kind 'r' column i2 of layers k1..k2 of the
/// outer radii (ima x kma); then checks the outer levels or columns and fills
/// the gaps linearly (z) or geometrically (r).
void FELDKOORD(FieldReaderContext& ctx, std::span<double> z, std::span<double> r,
               std::string_view name, char kind);

/// FELD1D with integer values.
void FELD1DI(FieldReaderContext& ctx, std::span<int> vector, std::string_view name, int ndim);

/// FELDIK with integer values and no preset.
void FELDIKI(FieldReaderContext& ctx, std::span<int> field, std::string_view name);

/// Lines "i1 i2 value ivalue" into a vector pair over the same range.
void FELD1DP(FieldReaderContext& ctx, std::span<double> vector, std::span<int> ivector,
             std::string_view name, int ndim);

/// Text lines of 80 characters into a table of ten lines; count returns the
/// number stored (further lines are read and dropped).
void FELDTEXT(FieldReaderContext& ctx, std::span<std::string> table, std::string_view name,
              int& count);

/// Lines "n tend b nseq" followed by nseq values: the end time, the steps and
/// the period integer of period n, and the period's sequence scaled so that a
/// whole number v of repetitions fills the period, stored as v, nseq and the
/// values in `sequences`. Lines that would not fit or give no repetition are
/// refused with a message.
void FELDSEQ(FieldReaderContext& ctx, std::string_view name, std::span<double> end_times,
             std::span<double> sequences, std::span<int> steps, std::span<int> period_integers);

}  // namespace calvex
