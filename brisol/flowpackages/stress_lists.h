// Helpers of the stress-period readers of the flow packages: the look-ahead
// at the next record of a package file, the grid check of list entries, and
// the list scheme of the drain and head-dependent boundary packages.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "brisol/model/records.h"

namespace brisol {

/// True when `unit` has a further record; the file stays where it was
/// (one record is read and stepped back over). False at the end of the file.
bool next_record_exists(State& state, int IOUT, std::string_view routine, int unit);

/// Writes `message` to the listing IOUT and stops the run with it (status 1).
[[noreturn]] void stop_after_listing(State& state, int IOUT, const std::string& message);

/// Layer, row and column of a list entry must lie in the grid (absolute
/// values: the signs carry kinds). Otherwise writes " ERROR in <routine>:
/// entry n lies outside the grid (layer, row, column =...)" and " text=" with
/// the record to the listing and the console and stops with status 1.
void check_cell_in_grid(State& state, int IOUT, std::string_view routine, int entry, int layer,
                        int row, int column, std::string_view record);

/// Layer, row and column of a drain, river, head-dependent-boundary or
/// constant-head entry as read. Only a layer carries a sign, and only where
/// `signed_layer` says so (gas boundaries, pressure entries): a negative row
/// or column, or a negative layer elsewhere, writes " ERROR in <routine>:
/// entry n has a negative <row or column|layer> (layer, row, column =...)" and
/// " text=" with the record to the listing and the console and stops with
/// status 1; then the cell must lie in the grid (check_cell_in_grid).
void check_list_cell(State& state, int IOUT, std::string_view routine, int entry, int layer,
                     int row, int column, std::string_view record, bool signed_layer);

/// The highest layer (1 = top) whose boundary code (liquid block of IBOUND)
/// is positive in the vertical column at areal position p (0-based, column
/// fastest); 1 when the column has no active cell.
int highest_active_layer(const State& state, std::size_t p);

/// A layer index array read for a package (one value per vertical column)
/// must name layers 1 to NLAY; otherwise writes " ERROR in <routine>: layer
/// index n of row i, column j lies outside the grid" to the listing and the
/// console and stops with status 1.
void check_layer_indices(State& state, int IOUT, std::string_view routine,
                         std::span<const int> layers);

/// The listing texts and fields of one list package (drains or head-dependent boundaries).
struct BoundaryListTexts {
    std::string_view routine;   ///< reader named in messages
    std::string_view reuse;     ///< format of the reuse record
    std::string_view too_many;  ///< format of the "IS GREATER THAN" record (count, maximum)
    std::string_view count;     ///< format of the count record
    std::string_view header;    ///< format of the two header records
    std::string_view head_name;  ///< the second value of an entry in messages
    /// Format of the message for an entry of negative layer (a gas boundary)
    /// in a model without a gas phase (entry number); empty: the list has no
    /// signed layers and a negative layer is refused.
    std::string_view gas_entry = {};
};

/// The list scheme: at the end of the file the list stays (no message); a
/// negative count keeps the list with the reuse record; otherwise the count
/// (above `maximum`: message and stop), then `count` entries of layer, row,
/// column and two reals, each listed and stored with fields 1 to 5 and 0 in
/// field 7 (entries of N_comptot + 7 reals). With `second` (head-dependent
/// boundaries) field 6 gets the head when the layer is negative and the
/// second list gets fields 1 to 5 and 0 in field 6. An entry's cell is
/// checked by check_list_cell; a negative layer in a liquid-only model
/// (NPhase 0) writes `texts.gas_entry` to the listing and the console and
/// stops with status 1, since such a boundary acts on the gas pressure. The
/// head (or elevation) must be finite and lie in HEAD_RANGE, the conductance
/// be >= 0 and at most CONDUCTANCE_PER_SECOND times the seconds of the model
/// time unit.
void read_boundary_list(State& state, int unit, int IOUT, int& count, int maximum,
                        std::span<double> list, const BoundaryListTexts& texts,
                        std::span<double> second = {});

}  // namespace brisol
