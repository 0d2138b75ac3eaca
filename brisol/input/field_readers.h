// Field readers: turn the field input of name.rho into cell fields.
//
// A block reader meets a field and calls one of these with the target, a
// default, a 20-character title for messages, a read flag and the unit of
// name.rho (600). Block-line readers read lines "k1 k2 i1 i2 j1 j2 [value]"
// (list-directed, continuing on the next line when a line holds too few
// values) up to their end line or the next header, apply the range rules
// (job_file_syntax.h) and set the cells; matrix readers read a named matrix
// file layer by layer ("standard" in a layer header: one value for the layer).
// Every problem is reported by the reader itself, which then goes on or waits
// for a typed line; nothing is returned but the filled arrays.
//
// A block line whose values fail to read is reported and passed over (no
// value of it is applied); the end of name.rho within a line's values ends
// the field. A value read that is not finite, or outside the range a reader
// is given, stops the run with the message naming name.rho, the row and the
// field (check_input_value). Cell fields hold NCELL values in cell order (job_file_syntax.h);
// a PHREEQC vector holds n_phreeq values, one per cell whose lmphreeq value is
// above 0. Nothing is ever stored beyond a vector's n_phreeq values.
#pragma once

#include <span>
#include <string_view>

#include "brisol/model/pending_record_fields.h"
#include "brisol/model/records.h"
#include "brisol/model/value_check.h"

namespace brisol {

struct SATTAB;  // relative-permeability and capillary-pressure tables (property library)

/// Tcell code written for a fixed-temperature cell of the tce block.
inline constexpr int TCELL_CODE = -98765;

/// Upper bounds of the number of lines a field reader reads.
inline constexpr int REAL_FIELD_LINES = 500000;
inline constexpr int INTEGER_FIELD_LINES = 50000;

// ---- block-line readers ---------------------------------------------------------

/// Real field: fills every cell with `dflt` (when the grid is set), then,
/// unless `readflag` < 0, reads block lines up to the end line.
void FELDIN8B(State& state, std::span<double> field, double dflt, std::string_view title,
              int readflag, int unit, int component, const ValueRange& range = ANY_FINITE);

/// Real field with a factor: readflag 0 fills and reads, > 0 reads without
/// filling, < 0 returns at once; every value read is multiplied by `factor`.
void FELDIN8A(State& state, std::span<double> field, double dflt, std::string_view title,
              int readflag, int unit, int component, double factor,
              const ValueRange& range = ANY_FINITE);

/// Profile form: fills, then (unless readflag < 0) reads lines of ten words
/// k1 k2 i1 i2 j1 j2 z0 c0 a b; a cell of the range gets
/// (b d + a) d factor + c0 factor with d = z0 - zref(cell). mode > 0: cells
/// with d <= 0 keep c0 factor and results are limited to 0..1; mode 0: every
/// d; mode < 0: as > 0 without the limit. A line with fewer than ten words is
/// an error line. `thickness` is accepted as the callers pass it and not used.
void FELDIN8W(State& state, int mode, std::span<double> field, double dflt,
              std::string_view title, int readflag, int unit, int component, double factor,
              std::span<const double> zref, std::span<const double> thickness = {});

/// PHREEQC vector: fills its n_phreeq values with `dflt` and reads block lines
/// (always; readflag and factor are not used); the n-th PHREEQC cell visited
/// (rows outermost, then columns, then layers) takes entry n.
void FELDIN8P(State& state, std::span<double> vector, double dflt, std::string_view title,
              int readflag, int unit, int component, double factor,
              std::span<const int> lmphreeq);

/// Real field ended by the next header line: fills always, reads unless
/// readflag < 0, writes value x factor. No block reader calls it.
void FELDIN8H(State& state, std::span<double> field, double dflt, std::string_view title,
              int readflag, int unit, int component, double factor);

/// Integer field: readflag > 0 reads without filling, 0 fills and reads,
/// < 0 fills only. With "Frac-Perm" in the title a cell takes the fracture
/// code built from the line's value and the letters of STEUERZUS.PTFOPTIONS.
void FELDIN4F(State& state, std::span<int> field, int dflt, std::string_view title, int readflag,
              int unit);

/// Marker field of the sup and vel blocks (lines without a value, ended by
/// the next header). Fill with `dflt`: mode 0 every cell not holding 17, mode
/// < 0 every cell not holding 7, mode > 0 every cell. Marked cells: mode 0
/// get 7, mode < 0 get 17 (a 7 stays), mode > 0 get 0; mode <= 0 sets
/// ICODEFLAG to 1. Each data line read adds 1 to `linecount`.
void FELDIN4(State& state, std::span<int> field, int dflt, std::string_view title, int readflag,
             int unit, int& linecount, int mode);

/// Tcell codes of the tce block (lines k1 k2 i1 i2 j1 j2 v, ended by the next
/// header): v >= 1 sets the code TCELL_CODE, v = 0 the code of `copysource`
/// and marker 0, v < 0 marker 1 in a two-phase model (nothing otherwise).
void FELDIN4T(State& state, std::span<int> cellcodes, std::string_view title, int unit,
              std::span<const int> copysource, std::span<int> markers);

/// Per-layer vector: fills vector[0..n-1] with `value`, then reads lines
/// "from to value" up to the end line; `value` returns the last value read.
void FELDVEK(State& state, std::span<double> vector, int n, std::string_view title, int unit,
             double& value, const ValueRange& range = ANY_FINITE);

// ---- matrix readers -------------------------------------------------------------

/// Matrix input: the file name from the next line of name.rho, INPATH + name
/// opened on `matrixunit` (missing: reported, then the run stops), read by
/// type, closed, then the end line checked. Types: 1 `intfield` (cleared
/// first), 8 `realfield` x factor, 4 `target` x factor, -1 `target` layer 1
/// only, 3 `tables` (FELDTAB). `standard`: the last "standard" value read.
void LESMATRIX(State& state, int type, int matrixunit, std::span<double> target,
               std::span<double> realfield, double& standard, std::string_view title,
               int rhounit, int component, double factor, std::span<int> intfield,
               SATTAB* tables = nullptr);

/// Reads layers first..last of the open matrix file on `matrixunit` into
/// `field`, each value x factor; `linecount` returns the number of the last
/// line read from the file. A read error is reported and ends the reading.
void LESMATKOMP(State& state, int first, int last, std::span<double> field, double& standard,
                std::string_view title, int matrixunit, int component, double factor,
                int& linecount);

/// Matrix input into the PHREEQC vector: as LESMATRIX (type and the two
/// positions marked unused are not read); cell values x factor go, in cell
/// order, to the entries of the cells whose lmphreeq value is above 0.
/// `workrow` holds at least NCOL values. A count other than n_phreeq is reported.
void FELDIJK8P(State& state, int type, int matrixunit, std::span<double> unused1,
               std::span<double> vector, double& standard, std::string_view title, int rhounit,
               int component, double factor, std::span<int> unused2,
               std::span<const int> lmphreeq, std::span<double> workrow);

/// FELDIJK8P that reads the layers only for type 8 (otherwise the type
/// message and a wait). No block reader calls it.
void FELDIJK8T(State& state, int type, int matrixunit, std::span<double> unused1,
               std::span<double> vector, double& standard, std::string_view title, int rhounit,
               int component, double factor, std::span<int> unused2,
               std::span<const int> lmphreeq, std::span<double> workrow);

/// Relative-permeability and capillary-pressure file reader (type 3 of
/// LESMATRIX): reads the open file on `inpunit` into `tables`.
void FELDTAB(State& state, SATTAB& tables, std::string_view fieldname, int inpunit,
             int& linecount);

}  // namespace brisol
