// Reading PHREEQC's selected output: header parsing and the row walk.
// A row group is the run of rows with one solution number; its last row is
// the state PHREEQC ended with (after an i_soln row come the react rows).
#include "brisol/transport/selected_output.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "brisol/model/listing.h"
#include "brisol/transport/phreeqc_text.h"
#include "common/console.h"
#include "common/edit_format.h"
#include "common/list_input.h"
#include "common/paths.h"
#include "common/stop.h"

namespace brisol {

namespace console = common::console;
using phreeqc_text::equal_ignoring_case;
using phreeqc_text::padded;

namespace {

// Walks the table PHREEQC wrote one solution at a time and returns the number under a requested
// column code. parse_selected_header turns the heading line into codes in SELINDEX. Austauschsel
// then finds a solution's rows with read_short and takes the numbers of the last one with
// read_full. Those numbers stay in FELDDESK.SELVALUE, so a later call with non-zero keep is served
// without touching the file. The column map must therefore be built by a mode 1 call, and a row
// read with keep 0, before a lookup can deliver anything.
constexpr std::string_view FMT_COUNTING =
    "(/,1X,'*** ERROR in \"Austauschsel\", sim =',I5,', state = ',A10,', soln =',I5,"
    "', error in counting rows !')";
constexpr std::string_view FMT_EARLY_END =
    "(/,1X,'*** ERROR in \"Austauschsel\", sim =',I5,', state = ',A10,', soln =',I5,"
    "', early End of \"temp.sel\" !')";
constexpr int MAXROWS = 1000;
constexpr double MAX_RESULT = 1.0e6;  ///< largest magnitude of a result column

// The first six characters of a name, blank-padded.
std::string six(std::string_view name) {
    return padded(name, 6);
}

// Pauses for a line from the operator and then returns, so the header parse goes on and reports
// further missing names in the same pass.
void missing(const std::string& name, std::string_view tail) {
    console::write_list({"Komponente ", name, tail});
    console::write_list({"Überprüfe Schreibweise in *.rho und *.phr (SELECT OUTPUT)"});
    wait_for_line();
}

struct ShortRow {
    int sim = 0, soln = 0;
    std::string state;
};

// Asks for the three leading columns alone, which is enough to delimit a group. The remaining
// columns are examined later by read_full, and just for the row that ends the group.
bool read_short(std::string_view record, ShortRow& row) {
    row = ShortRow{};
    return common::read_list(record,
                             {common::ReadTarget(row.sim), common::ReadTarget(row.state, 10),
                              common::ReadTarget(row.soln)}) == common::IO_OK;
}

// The full row into SELVALUE (all columns, so a lookup sees every value).
bool read_full(State& state, std::string_view record, ShortRow& row) {
    auto& f = state.FELDDESK;
    const int ncol = state.PHRQZAHL.SELNCOL;
    double dist = 0, time = 0, step = 0;
    std::vector<common::ReadTarget> targets{
        common::ReadTarget(row.sim),  common::ReadTarget(row.state, 10),
        common::ReadTarget(row.soln), common::ReadTarget(dist),
        common::ReadTarget(time),     common::ReadTarget(step)};
    // Target order is column order: column 7 is the seventh target and goes straight into
    // SELVALUE[6]. The six targets before it are locals, which keeps text and counters out of the
    // value table.
    for (int k = 7; k <= ncol; ++k) targets.emplace_back(f.SELVALUE[std::size_t(k - 1)]);
    if (common::read_list(record, targets) != common::IO_OK) {
        console::write_line(" *** ERROR in \"Austauschsel\": unreadable row of \"temp.sel\" !");
        return false;
    }
    // Columns 4 to 6 are copied by hand because they were read into locals. Columns 1 to 3 go back
    // through `row`, so SELVALUE[0] to SELVALUE[2] are not set here.
    if (ncol >= 4) f.SELVALUE[3] = dist;
    if (ncol >= 5) f.SELVALUE[4] = time;
    if (ncol >= 6) f.SELVALUE[5] = step;
    // A column the job takes must hold a result: a finite value of a size
    // PHREEQC gives (totals in mol/kgw, amounts, pH, pe, indices).
    for (int k = 7; k <= ncol; ++k) {
        const double v = f.SELVALUE[std::size_t(k - 1)];
        // Columns with code 0 may hold anything, since no lookup asks for them. In a coded column
        // -999.0 passes, while 2.0e6 or a NaN rejects the row.
        if (f.SELINDEX[std::size_t(k - 1)] == 0 || (std::isfinite(v) && std::abs(v) <= MAX_RESULT))
            continue;
        console::write_line(" ERROR in \"temp.sel\": value " +
                            common::format_line("(1P,E12.5)", {v}) + " of " +
                            std::string(common::trim(f.SELNAME[std::size_t(k - 1)])) +
                            " in solution " + std::to_string(row.soln) +
                            " is no result, PHREEQC-call failed !");
        return false;
    }
    return true;
}

}  // namespace

int parse_selected_header(State& state, std::string_view header) {
    auto& f = state.FELDDESK;
    auto& z = state.PHRQZAHL;
    // The smaller of the configured limit and the real array size, so a large MXSELCOL cannot push
    // a name past the end of SELNAME.
    const int maxcol = std::min<int>(z.MXSELCOL, int(f.SELNAME.size()));
    z.PRESSCOL = 0;
    std::fill(f.SELINDEX.begin(), f.SELINDEX.end(), 0);
    int ncol = 0;
    std::size_t pos = 0;
    // The last visible character bounds the scan, so trailing blanks or a carriage return make no
    // column. For a blank line this is npos and the loop is not entered.
    const std::size_t end = header.find_last_not_of(" \t\r");
    while (end != std::string_view::npos && pos <= end) {
        pos = header.find_first_not_of(" \t\r", pos);
        if (pos == std::string_view::npos || pos > end) break;
        std::size_t stop = header.find_first_of(" \t\r", pos);
        if (stop == std::string_view::npos) stop = header.size();
        std::string token(header.substr(pos, stop - pos));
        pos = stop;
        // PHREEQC's heading "total mol" is one column.
        if (token == "mol") {
            if (ncol > 0) f.SELNAME[std::size_t(ncol - 1)] = padded(token, 20);
            continue;
        }
        if (ncol >= maxcol) {
            console::write_line(" ERROR: more than " + std::to_string(maxcol) +
                                " columns in the header of \"temp.sel\" !");
            wait_for_line();
            common::stop_run(common::EXIT_ERROR);
        }
        ++ncol;
        f.SELNAME[std::size_t(ncol - 1)] = padded(token, 20);
    }
    z.SELNCOL = ncol;
    for (int k = 1; k <= ncol; ++k) {
        std::string& h = f.SELNAME[std::size_t(k - 1)];
        // Drops the two leading characters of a gas heading, so "g_CO2(g)" becomes "CO2(g)" and
        // can match a name given without prefix. This has to happen before the name searches
        // below.
        if (h.find("(g)") != std::string::npos) h = padded(h.substr(2), 20);
        if (h.find("press") != std::string::npos) z.PRESSCOL = k;
    }
    // The first matching heading wins here because of the break, whereas the pressure search above
    // keeps the last one.
    for (int k = 1; k <= ncol; ++k)
        if (f.SELNAME[std::size_t(k - 1)].compare(0, 6, "pct_er") == 0) {
            z.PCTERCOL = k;
            break;
        }
    int absent = 0;
    for (int m = 1; m <= state.STEUERCOM.N_ncomp; ++m) {
        const std::string name = f.COMPNAMES[std::size_t(m - 1)];
        int found = 0;
        // The comparison covers six padded characters: "Alkalinity" matches "ALKALI", but "Ca" is
        // compared as "Ca" plus four blanks and so does not match "Calcite".
        for (int k = 1; k <= ncol && !found; ++k)
            if (equal_ignoring_case(six(f.SELNAME[std::size_t(k - 1)]), six(name))) found = k;
        if (found) {
            f.SELINDEX[std::size_t(found - 1)] = m;
        } else {
            missing(name, "nicht in der Datei *.sel vorhanden.");
            ++absent;
        }
    }
    for (int w = 1; w <= std::min<int>(z.NPHREEQ, int(f.namephreeq.size())); ++w) {
        const std::string name = f.namephreeq[std::size_t(w - 1)];
        int found = 0;
        for (int k = 1; k <= ncol && !found; ++k)
            if (equal_ignoring_case(six(f.SELNAME[std::size_t(k - 1)]), six(name))) found = k;
        // Second attempt for headings with a two-character prefix: "k_Calcite" gives "Cal" from
        // offset 2, which matches the quantity "Calcite". Three characters decide, so quantities
        // sharing them resolve to the same first column.
        for (int k = 1; k <= ncol && !found; ++k) {
            const std::string& h = f.SELNAME[std::size_t(k - 1)];
            if ((h[0] == 'm' || h[0] == 'k') &&
                equal_ignoring_case(std::string_view(h).substr(2, 3), padded(name, 3)))
                found = k;
        }
        if (found) {
            // The sign separates the two kinds of code: 3 is component 3, -3 is additional
            // quantity 3, and 0 remains for columns nobody asked for.
            f.SELINDEX[std::size_t(found - 1)] = -w;
        } else {
            missing(name, " ist nicht in der Datei *.sel vorhanden.");
            ++absent;
        }
    }
    return absent;
}

void Austauschsel(State& state, double& value, int code, SelReadState& rs, SelGasValues& gas,
                  int& c, int nsolutions, int expected, bool skip_lower) {
    auto& units = state.units;
    auto& z = state.PHRQZAHL;
    auto& f = state.FELDDESK;
    const int unit = state.EINHEITCOM.PHRSELUNIT;
    c = 0;
    std::string record;
    if (z.SELHEADER == 0) {
        if (units.read_record(unit, record) != common::IO_OK) {
            c = -1;
            return;
        }
        if (record.compare(0, 6, " empty") == 0) {
            console::write_list({"File \"temp.sel\" is empty !"});
            c = -1;
            return;
        }
        // Marks the heading as consumed, so later calls go straight to the rows. A new temp.sel
        // needs the flag back at 0, otherwise its heading would be taken for a data row.
        z.SELHEADER = -1;
        // The whole header line: PHREEQC's 13-character fields would lose every
        // column after the 153rd to a cut at 2000 characters.
        if (rs.mode == 1 && parse_selected_header(state, record) > 0) {
            c = 1;
            return;
        }
    }
    if (rs.keep == 0) {
        for (;;) {
            ShortRow first, row;
            std::string last;
            int rows = 0;
            bool ended = false;
            for (;;) {
                const int status = units.read_record(unit, record);
                // A blank record counts as the end, just like a failed read. The group collected
                // so far is still used if it has rows.
                if (status != common::IO_OK || common::trim(record).empty()) {
                    ended = true;
                    break;
                }
                // A row whose numbers do not read is damage, not the file's end.
                if (!read_short(record, row)) {
                    console::write_line(
                        " *** ERROR in \"Austauschsel\": unreadable row of \"temp.sel\" !");
                    c = 1;
                    return;
                }
                if (row.soln < 1 || row.soln > nsolutions) {
                    console::write_formatted(FMT_COUNTING,
                                             {row.sim, padded(row.state, 10), row.soln});
                    c = 1;
                    return;
                }
                // A group's end shows only when the next group's first row has been read, so that
                // row is put back. Without the backspace the next solution would lose its first
                // row, or vanish if it has just one.
                if (rows > 0 && row.soln != first.soln) {
                    units.backspace(unit);  // the next group starts with this row
                    break;
                }
                if (rows == 0) first = row;
                last = record;
                if (++rows > MAXROWS) break;
            }
            // Lets a caller ask again after the final solution: the stored row is parsed anew and
            // passes as that solution. An empty last_row means no group was ever read.
            if (ended && rows == 0) {
                // Behind the last group: its last row again.
                last = rs.last_row;
                if (last.empty()) {
                    console::write_list({"File \"temp.sel\" is empty !"});
                    c = -1;
                    return;
                }
                read_short(last, first);
            }
            rs.last_row = last;
            ShortRow full;
            if (rows <= MAXROWS && !read_full(state, last, full)) {
                c = 1;
                return;
            }
            // Reaching the end is normal only in the last solution's group. With 10 solutions, a
            // file that stops after solution 7 gives c = -1, although its row was readable.
            if (ended && full.soln != nsolutions) {
                console::write_formatted(FMT_EARLY_END,
                                         {full.sim, padded(full.state, 10), full.soln});
                c = -1;
                return;
            }
            if (expected > 0 && first.soln != expected) {
                // Without the test on `ended`, an `expected` above the last solution number would
                // repeat the stored last row forever.
                if (skip_lower && first.soln < expected && !ended) continue;
                console::write_formatted(FMT_COUNTING,
                                         {first.sim, padded(first.state, 10), first.soln});
                c = 1;
                return;
            }
            break;
        }
    }
    const int ncol = z.SELNCOL;
    // Code 0 is excluded because it marks unassigned columns and would otherwise match the first
    // of them.
    if (ncol > 0 && code != 0) {
        for (int k = 1; k <= ncol; ++k)
            if (f.SELINDEX[std::size_t(k - 1)] == code) {
                value = f.SELVALUE[std::size_t(k - 1)];
                break;
            }
    }
    const int p = z.PRESSCOL;
    // Moles and volume are taken from the two columns right after the pressure. If the header ends
    // sooner, `gas` keeps what the caller had in it.
    if (p > 0 && p + 2 <= ncol) {
        gas.pressure = f.SELVALUE[std::size_t(p - 1)];
        gas.moles = f.SELVALUE[std::size_t(p)];
        gas.volume = f.SELVALUE[std::size_t(p + 1)];
    }
}

}  // namespace brisol
