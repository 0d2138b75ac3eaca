// The keyword scan of <job>.inp shared by both technologies' readers (LESINP,
// LESINPR) and the file handling shared with the load profile (LESAUSL).
#pragma once

#include <array>
#include <string>

#include "calvex/jobinput/additional_input_arrays.h"
#include "calvex/model/calvex_records.h"
#include "calvex/jobinput/input_field_readers.h"

namespace calvex::additional_input {

inline constexpr int SCAN_PASSES = 10000;
inline constexpr int BLOCK_KEYWORDS = 37;  ///< highest block code

enum class Technology { u, r };

/// The record values the blocks write, copied from and back into EWSCOM or
/// EWSCOMR around the scan.
struct Values {
    int ITMAX = 0;
    double GENAU = 0;
    double FKERN = 0;
    double THETA0 = 0;
    double FIMPL = 0;  ///< technology r only: implicitness factor
    std::array<double, 12> TLUFTMON{};
    double TLUFT = 0;
    double WTLKAP = 0;
    double WTLTEMP = 0;
    double Tkenn = 0;
    std::array<double, 3> KENNWP{};
    int NWARN = 0;
};

/// What differs between the technologies.
struct Job {
    Technology technology = Technology::u;
    int medium = 0;              ///< fluid selector (IMEDIUM or IMEDIUMR)
    int ljob = 0;                ///< position of the extension in the job name
    MATTAB* mattab = nullptr;    ///< technology u
    /// Technology r: the material values and names of EWSCOMR.
    std::array<std::array<double, 4>, RING_MATERIALS>* MATDATR = nullptr;
    std::array<std::string, RING_MATERIALS>* MATNAMR = nullptr;
    int wall_cell = 3;  ///< technology r: borehole-wall cell index
};

/// Writes ".inp" at position ljob of the job name and opens the file on
/// `unit`; a missing file is reported, and the run stops after a typed line.
void open_file(State& state, int ljob, int unit);

/// The fatal read error of the scan in pass l: its two lines, a typed line,
/// a stop.
[[noreturn]] void fatal_read_error(int l);

/// Scans the open file, runs the blocks, then the end processing (notices,
/// frozen take-over, air heat exchanger checks, iteration defaults); closes
/// the file.
void scan(State& state, const Job& job, FieldReaderContext& ctx, Values& values,
          AdditionalInputArrays& arrays);

}  // namespace calvex::additional_input
