// The property lines of technology u: a walk over keyword blocks (tables,
// the date and the materials) that fills the slots of STOFFTAB, the liquid
// table of FLUIDTAB and the material table.
//
// Block forms, with k the index of the keyword line: a table has its row and
// column counts on line k+1, its rows on the next R lines and a closing line
// that is passed over; the date has one line and a closing line; the
// material block has ten records and no closing line.
#include "calvex/jobinput/property_data_file.h"

#include <algorithm>

#include "calvex/jobinput/dialog_console.h"
#include "calvex/jobinput/fluid_properties.h"
#include "calvex/jobinput/value_check.h"
#include "common/console.h"
#include "common/constants.h"
#include "common/list_input.h"
#include "common/paths.h"
#include "common/stop.h"

namespace calvex {
using common::PA_PER_BAR;

namespace console = common::console;

namespace {

constexpr std::size_t kLineLength = PROPERTY_RECORD_LENGTH;
constexpr std::size_t kTitleLength = 30;

constexpr std::string_view kOutdatedData =
    " ERROR: veraltete thermodynamische Daten in \"Calvex.stf\" !";
constexpr std::string_view kRowReadError = "Error during READ in REAL*4 field ";

// Faults in the property data; each stops the run after a typed line.
constexpr std::string_view kReadErrorFormat =
    "(1X,'FEHLER beim Lesen der Stoffdaten \"Calvex.stf\", Block #',A3,', Zeile',I6,' !')";
constexpr std::string_view kPastEndFormat =
    "(1X,'FEHLER: Block #',A3,' der Stoffdaten \"Calvex.stf\" endet nach der letzten Zeile !')";
constexpr std::string_view kSizeFormat =
    "(1X,'FEHLER: Block #',A3,' der Stoffdaten \"Calvex.stf\" mit',I7,' Zeilen und',I4,"
    "' Spalten unzulässig !')";
constexpr std::string_view kRoomFormat =
    "(1X,'FEHLER: Block #',A3,' der Stoffdaten \"Calvex.stf\" passt nicht in die Tabelle von',"
    "I7,' Werten !')";
constexpr std::string_view kWaterWithoutEta =
    " FEHLER: Block #was der Stoffdaten \"Calvex.stf\" ohne passenden Block #eta davor !";
constexpr std::string_view kValueFormat =
    "(1X,'FEHLER in den Stoffdaten \"Calvex.stf\", Block ',A,', Zeile',I6,': ',A,' !')";
constexpr std::string_view kMissingFormat =
    "(1X,'FEHLER: Stoffdaten \"Calvex.stf\" ohne vollständigen Block #',A3,"
    "' für das gewählte Medium !')";

constexpr int kBlockRows = 20;

// Block titles of the readers that report a row they cannot read.
constexpr std::string_view kTitlePst = "Propan-Siedelinie";
constexpr std::string_view kTitleHpr = "Propan-Enthalpie-Gas";
constexpr std::string_view kTitlePz0 = "Propan/Ethan Z0";
constexpr std::string_view kTitlePz1 = "Propan/Ethan-Z1";
constexpr std::string_view kTitleEst = "Propan/Ethan-Siedelinie";
constexpr std::string_view kTitleCst = "CO2-Siedelinie";
constexpr std::string_view kTitleCwe = "CO2-Stoffwerte";

// Reduced-coordinate constants of the boiling lines and Z grids.
constexpr double kPropaneTc1 = 369.8;  ///< K, "pst" of the ammonia reader and the Z grids
constexpr double kPropaneTc2 = 369.9;  ///< K, "pst" of the second reader
constexpr double kPropanePc = 42.4;    ///< bar
constexpr double kEthaneTc = 305.89;   ///< K
constexpr double kEthanePc = 50.102;   ///< bar
constexpr double kCo2Tc = 304.21;      ///< K
constexpr double kCo2Pc = 73.834;      ///< bar

[[noreturn]] void stop_after_message(std::string_view record) {
    console::write_line(record);
    wait_for_enter();
    common::stop_run(common::EXIT_ERROR);
}

[[noreturn]] void stop_read_error(std::string_view keyword, int line) {
    stop_after_message(common::format_line(kReadErrorFormat, {keyword, line}));
}

// The ranges of a table's values as the file gives them, by row and column
// (both from 1).
using ValueRanges = Range (*)(int r, int c);

Range any_number(int, int) {
    return Range::finite;
}

// Liquid tables: temperature, then density, specific heat, conductivity and
// viscosity.
Range liquid_columns(int, int c) {
    return c >= 2 && c <= 5 ? Range::positive : Range::finite;
}

// Ammonia boiling and dew lines: pressure, density, specific heat,
// conductivity and viscosity are positive.
Range ammonia_line_columns(int, int c) {
    return c == 2 || c == 3 || c == 6 || c == 8 || c == 9 ? Range::positive : Range::finite;
}

// Reduced boiling lines: T/Tc and p/pc.
Range reduced_line_columns(int, int c) {
    return c <= 2 ? Range::positive : Range::finite;
}

// p-T grids of densities, heat capacities, conductivities and viscosities:
// row 1 temperatures, column 1 pressures, positive values.
Range positive_grid(int r, int) {
    return r == 1 ? Range::finite : Range::positive;
}

[[noreturn]] void stop_value(std::string_view title, int line, std::string_view reason) {
    stop_after_message(common::format_line(kValueFormat, {title, line, reason}));
}

double& element(std::span<double> block, int R, int r, int c) {
    return block[static_cast<std::size_t>(c - 1) * static_cast<std::size_t>(R) +
                 static_cast<std::size_t>(r - 1)];
}

// Words 1..C of a property line as numbers; false when one is not a number.
bool read_row(std::string_view line, int C, std::array<double, LINE_WORDS>& row) {
    std::string copy = common::fixed_length(line, kLineLength);
    LineWords words;
    LESZEILE250(copy, words);
    for (int c = 0; c < C; ++c) {
        double x = 0.0;
        if (common::read_list(common::trim(words[static_cast<std::size_t>(c)]), {x}) !=
            common::IO_OK)
            return false;
        row[static_cast<std::size_t>(c)] = x;
    }
    return true;
}

// Reads R rows from line i on, stored column by column. A row that does not
// read stops the run (stop_on_error) or is reported and passed over; the rows
// stored then lie together as a table of fewer rows, and the values left over
// at the end of the block are set to 0. Returns the number of rows stored.
int read_rows(std::span<double> block, std::string_view title, int& i,
              std::span<const std::string> lines, int R, int C, bool stop_on_error,
              ValueRanges ranges) {
    VERIFY(C >= 1 && C <= LINE_WORDS && R >= 0, "property table of an unchecked size");
    VERIFY(static_cast<std::size_t>(i - 1 + R) <= lines.size(),
           "property table beyond the last line");
    VERIFY(static_cast<std::size_t>(R) * static_cast<std::size_t>(C) <= block.size(),
           "property table beyond its array");
    std::array<double, LINE_WORDS> row{};
    int stored = 0;
    for (int r = 1; r <= R; ++r) {
        const int at = i++;
        if (!read_row(lines[static_cast<std::size_t>(at - 1)], C, row)) {
            if (stop_on_error) stop_read_error(title, at);
            console::write_list({kRowReadError, common::fixed_length(title, kTitleLength)});
            wait_for_enter();
            continue;
        }
        for (int c = 1; c <= C; ++c) {
            const double x = row[static_cast<std::size_t>(c - 1)];
            const Range range = ranges(r, c);
            if (!in_range(x, range))
                stop_value(title, at, out_of_range("Spalte " + std::to_string(c), x, range));
        }
        ++stored;
        for (int c = 1; c <= C; ++c)
            element(block, R, stored, c) = row[static_cast<std::size_t>(c - 1)];
    }
    if (stored < R) {
        for (int c = 1; c <= C; ++c) {
            for (int r = 1; r <= stored; ++r)
                element(block, stored, r, c) = element(block, R, r, c);
        }
        std::fill(block.begin() + static_cast<std::ptrdiff_t>(stored) * C,
                  block.begin() + static_cast<std::ptrdiff_t>(R) * C, 0.0);
    }
    return stored;
}

void scale_column(std::span<double> block, int R, int c, double factor) {
    for (int r = 1; r <= R; ++r) element(block, R, r, c) *= factor;
}

// Liquid table: specific heat kJ/(kg K) to J/(kg K), viscosity mPa s to Pa s.
void convert_liquid(std::span<double> block, int R) {
    scale_column(block, R, 3, 1000.0);
    scale_column(block, R, 5, double(0.001f));
}

// The walk over the property lines, shared by both readers.
class PropertyWalk {
  public:
    PropertyWalk(State& state, std::span<double> STOFFTAB, std::span<double> FLUIDTAB, int medium,
                 std::span<const std::string> lines, MATTAB& mattab, int count, bool ammonia)
        : dir_(state.stoffdir),
          stofftab_(STOFFTAB),
          fluidtab_(FLUIDTAB),
          medium_(medium),
          lines_(lines.first(
              static_cast<std::size_t>(std::clamp<int>(count, 0, static_cast<int>(lines.size()))))),
          mattab_(mattab),
          ammonia_(ammonia) {
        VERIFY(STOFFTAB.size() >= static_cast<std::size_t>(std::max(0, dir_.NPROP)) &&
                   FLUIDTAB.size() >= static_cast<std::size_t>(std::max(0, dir_.NLIQ)),
               "the property arrays are smaller than STOFFDIR says");
    }

    void run() {
        const int n = count();
        std::string current = "   ";
        int i = 1;
        for (int step = 0; step < n && i <= n; ++step) {
            const std::string_view line = lines_[static_cast<std::size_t>(i - 1)];
            const char first = line.empty() ? ' ' : line[0];
            if (first == '#') {
                current = common::fixed_length(line.substr(1), 3);
            } else if (first == 'c' || first == 'C' || first == '*' || current == "   ") {
                ++i;
                continue;
            }
            const int next = dispatch(current, i);
            if (next <= 0) return;
            i = next;
        }
    }

    void check_tables() const {
        if (ammonia_) {
            require_line(1, 1, "ams");
            require_line(2, 1, "amt");
            if (dir_.NZEIL[1] != dir_.NZEIL[0]) missing("amt");
            static constexpr const char* kGrids[] = {"amr", "amz", "amc", "amw", "amv"};
            for (int slot = 3; slot <= 7; ++slot) {
                const std::size_t s = static_cast<std::size_t>(slot - 1);
                if (dir_.NZEIL[s] < 2 || dir_.NSPALT[s] < 2) missing(kGrids[slot - 3]);
            }
            require_liquid_table();
            return;
        }
        switch (medium_) {
            case MEDIUM_PROPANE:
                require_blocks(1, "pst");
                break;
            case MEDIUM_ETHANE:
                require_blocks(1, "est");
                break;
            case MEDIUM_CO2:
                require_line(1, 1, "cst");
                require_blocks(6, "cwe");
                break;
            default:
                break;
        }
        require_liquid_table();
    }

    // Every job reads the liquid density (time regime, result tables), so
    // the liquid table is required whatever the fluid.
    void require_liquid_table() const {
        if (dir_.NZEILFL < 1 || dir_.NSPALTFL < 5) missing("eta");
    }

  private:
    int count() const { return static_cast<int>(lines_.size()); }

    static bool is(std::string_view key, std::string_view keyword) {
        if (key == keyword) return true;
        if (key.size() != keyword.size()) return false;
        for (std::size_t c = 0; c < key.size(); ++c) {
            const char k = keyword[c];
            const char upper = (k >= 'a' && k <= 'z') ? char(k - 'a' + 'A') : k;
            if (key[c] != upper) return false;
        }
        return true;
    }

    // Reads the block of `key` whose keyword line is k; the next line to
    // examine, 0 at "eof".
    int dispatch(std::string_view key, int k) {
        if (is(key, "eof")) return 0;
        if (is(key, "dat")) return read_date(k);
        if (is(key, "mat")) return read_materials(k);
        if (is(key, "eta")) return read_eta(key, k);
        if (is(key, "was")) return read_water(key, k);
        if (is(key, "hpr"))
            return read_slot(k, "hpr", 3, {8}, [&](std::span<double> b, int& i, int R, int C) {
                return LESHPR(b, kTitleHpr, i, lines_, R, C);
            });
        if (ammonia_) return dispatch_ammonia(key, k);
        return dispatch_other(key, k);
    }

    int dispatch_ammonia(std::string_view key, int k) {
        if (is(key, "ams")) return read_grid_or_line(k, "ams", 1, 11, 1.0, -1);
        if (is(key, "amt")) return read_grid_or_line(k, "amt", 2, 11, 1.0, -1);
        if (is(key, "amr")) return read_grid_or_line(k, "amr", 3, 1, 1.0, 0);
        if (is(key, "amz")) return read_grid_or_line(k, "amz", 4, 1, 1000.0, 0);
        if (is(key, "amc")) return read_grid_or_line(k, "amc", 5, 1, 1000.0, 0);
        if (is(key, "amw")) return read_grid_or_line(k, "amw", 6, 1, 0.001, 0);
        if (is(key, "amv")) return read_grid_or_line(k, "amv", 7, 1, 1e-6, 0);
        if (is(key, "pst"))
            return read_reduced(k, "pst", kTitlePst, {9}, 7, -1, kPropaneTc1, kPropanePc);
        return k + 1;
    }

    int dispatch_other(std::string_view key, int k) {
        if (is(key, "pst")) {
            if (medium_ == MEDIUM_PROPANE)
                return read_reduced(k, "pst", kTitlePst, {9, 1}, 7, -1, kPropaneTc2, kPropanePc);
            return read_reduced(k, "pst", kTitlePst, {9}, 7, -1, kPropaneTc2, kPropanePc);
        }
        const bool z_grids =
            medium_ == MEDIUM_WATER || medium_ == MEDIUM_PROPANE || medium_ == MEDIUM_ETHANE;
        const double Tc = medium_ == MEDIUM_ETHANE ? kEthaneTc : kPropaneTc1;
        const double pc = medium_ == MEDIUM_ETHANE ? kEthanePc : kPropanePc;
        if (z_grids && is(key, "pz0")) return read_reduced(k, "pz0", kTitlePz0, {2}, 1, 0, Tc, pc);
        if (z_grids && is(key, "pz1")) return read_reduced(k, "pz1", kTitlePz1, {3}, 1, 0, Tc, pc);
        if (medium_ == MEDIUM_ETHANE && is(key, "est"))
            return read_reduced(k, "est", kTitleEst, {1}, 7, -1, kEthaneTc, kEthanePc);
        if (medium_ == MEDIUM_CO2 && is(key, "cst"))
            return read_reduced(k, "cst", kTitleCst, {1}, 7, -1, kCo2Tc, kCo2Pc);
        if (medium_ == MEDIUM_CO2 && is(key, "cwe")) {
            return read_slot(k, "cwe", 11, {6}, [&](std::span<double> b, int& i, int R, int C) {
                const int rows = read_rows(b, kTitleCwe, i, lines_, R, C, false, any_number);
                scale_column(b, rows, 2, PA_PER_BAR);
                for (int c = 5; c <= 7; ++c) scale_column(b, rows, c, 1000.0);
                return rows;
            });
        }
        return k + 1;
    }

    // The count line of the table at keyword line k, checked: at least
    // min_columns and at most 25 columns, rows that exist among the lines.
    void read_size(std::string_view keyword, int k, int min_columns, int& R, int& C) const {
        if (k + 1 > count()) stop_after_message(common::format_line(kPastEndFormat, {keyword}));
        R = 0;
        C = 0;
        if (common::read_list(lines_[static_cast<std::size_t>(k)], {R, C}) != common::IO_OK)
            stop_read_error(keyword, k + 1);
        if (R < 0 || C < min_columns || C > LINE_WORDS)
            stop_after_message(common::format_line(kSizeFormat, {keyword, R, C}));
        if (static_cast<long long>(k) + 1 + R > count())
            stop_after_message(common::format_line(kPastEndFormat, {keyword}));
    }

    // The room for R x C values from the running index of an array of `size`.
    std::span<double> room(std::string_view keyword, std::span<double> array, int size, int start,
                           int R, int C) const {
        const long long values = static_cast<long long>(R) * C;
        if (start - 1 + values > size)
            stop_after_message(common::format_line(kRoomFormat, {keyword, size}));
        return array.subspan(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(values));
    }

    // A table for the slots `slots` (same directory values) at the running
    // index of STOFFTAB; `read` stores it and returns the rows it stored.
    template <class Read>
    int read_slot(int k, std::string_view keyword, int min_columns,
                  std::initializer_list<int> slots, Read read) {
        int R = 0;
        int C = 0;
        read_size(keyword, k, min_columns, R, C);
        std::span<double> block = room(keyword, stofftab_, dir_.NPROP, stoff_index_, R, C);
        int i = k + 2;
        const int rows = read(block, i, R, C);
        for (int slot : slots) {
            dir_.NZEIL[static_cast<std::size_t>(slot - 1)] = rows;
            dir_.NSPALT[static_cast<std::size_t>(slot - 1)] = C;
            slot_start(dir_, slot) = stoff_index_;
        }
        stoff_index_ += R * C;
        return k + 3 + R;
    }

    int read_grid_or_line(int k, std::string_view keyword, int slot, int min_columns, double scale,
                          int mode) {
        return read_slot(k, keyword, min_columns, {slot},
                         [&](std::span<double> b, int& i, int R, int C) {
                             LESTAB(b, keyword, i, lines_, R, C, scale, mode);
                             return R;
                         });
    }

    int read_reduced(int k, std::string_view keyword, std::string_view title,
                     std::initializer_list<int> slots, int min_columns, int mode, double Tc,
                     double pc) {
        return read_slot(k, keyword, min_columns, slots,
                         [&](std::span<double> b, int& i, int R, int C) {
                             return LESSIED(b, title, i, lines_, R, C, mode, Tc, pc);
                         });
    }

    int read_eta(std::string_view keyword, int k) {
        int R = 0;
        int C = 0;
        read_size(keyword, k, 5, R, C);
        std::span<double> block = room(keyword, fluidtab_, dir_.NLIQ, fluid_index_, R, C);
        int i = k + 2;
        LESTAB(block, keyword, i, lines_, R, C, 1.0, 1);
        dir_.NZEILFL = R;
        dir_.NSPALTFL = C;
        eta_start_ = fluid_index_;
        eta_rows_ = R;
        eta_columns_ = C;
        fluid_index_ += R * C;
        return k + 3 + R;
    }

    // The water table goes behind the "eta" table, which must have been read
    // just before it with the same rows and columns.
    int read_water(std::string_view keyword, int k) {
        int R = 0;
        int C = 0;
        read_size(keyword, k, 5, R, C);
        if (eta_start_ < 1 || R != eta_rows_ || C != eta_columns_ ||
            eta_start_ + R * C != fluid_index_)
            stop_after_message(kWaterWithoutEta);
        std::span<double> water = room(keyword, fluidtab_, dir_.NLIQ, fluid_index_, R, C);
        std::span<double> eta = fluidtab_.subspan(static_cast<std::size_t>(eta_start_ - 1),
                                                  static_cast<std::size_t>(R * C));
        int i = k + 2;
        if (ammonia_) {
            LESWAS1(dir_.PGLYKOL, eta, water, keyword, i, lines_, R, C);
        } else {
            LESWAS2(dir_.PGLYKOL, eta, water, keyword, i, lines_, R, C, 1.0, 1);
        }
        dir_.NZEILFL = R;
        dir_.NSPALTFL = C;
        return k + 3 + R;
    }

    int read_date(int k) {
        if (k + 1 > count()) stop_after_message(common::format_line(kPastEndFormat, {"dat"}));
        int day = 0;
        int month = 0;
        int year = 0;
        if (common::read_list(lines_[static_cast<std::size_t>(k)], {day, month, year}) !=
            common::IO_OK)
            stop_read_error("dat", k + 1);
        if (day != dir_.IDATUM[0] || month != dir_.IDATUM[1] || year != dir_.IDATUM[2]) {
            console::write_line();
            console::write_line(kOutdatedData);
            console::write_line();
            wait_for_enter();
        }
        return k + 3;
    }

    // Ten records: number, density, specific heat, conductivity, name. A
    // record is taken unless its number is below 1 or one the job has chosen;
    // the ammonia reader first clears the values of the materials the job has
    // not chosen, so the chosen pipe and backfill values stay.
    int read_materials(int k) {
        if (k + MATERIAL_COUNT > count())
            stop_after_message(common::format_line(kPastEndFormat, {"mat"}));
        const auto chosen = [&](int n) {
            return std::find(mattab_.numbers.begin(), mattab_.numbers.end(), n) !=
                   mattab_.numbers.end();
        };
        if (ammonia_) {
            for (int n = 1; n <= MATERIAL_COUNT; ++n) {
                if (!chosen(n)) mattab_.rows[static_cast<std::size_t>(n - 1)] = {0.0, 0.0, 0.0};
            }
        }
        for (int record = 1; record <= MATERIAL_COUNT; ++record) {
            const int at = k + record;
            int n = 0;
            double density = 0.0;
            double heat = 0.0;
            double conductivity = 0.0;
            std::string name;
            if (common::read_list(lines_[static_cast<std::size_t>(at - 1)],
                                  {n, density, heat, conductivity,
                                   common::ReadTarget(name, MATERIAL_NAME_LENGTH)}) !=
                    common::IO_OK ||
                n > MATERIAL_COUNT)
                stop_read_error("mat", at);
            if (n < 1 || chosen(n)) continue;
            const struct {
                double value;
                const char* what;
            } values[] = {
                {density, "Dichte"}, {heat, "spez.Wärme"}, {conductivity, "Wärmeleitfähigkeit"}};
            for (const auto& v : values)
                if (!in_range(v.value, Range::positive))
                    stop_value("mat", at, out_of_range(v.what, v.value, Range::positive));
            mattab_.rows[static_cast<std::size_t>(n - 1)] = {density, heat, conductivity};
            mattab_.names[static_cast<std::size_t>(n - 1)] = name;
        }
        return k + MATERIAL_COUNT + 1;
    }

    [[noreturn]] static void missing(std::string_view keyword) {
        stop_after_message(common::format_line(kMissingFormat, {keyword}));
    }

    void require_line(int slot, int min_rows, std::string_view keyword) const {
        if (dir_.NZEIL[static_cast<std::size_t>(slot - 1)] < min_rows) missing(keyword);
    }

    // A table of 20-row blocks: at least one block, whole blocks only.
    void require_blocks(int slot, std::string_view keyword) const {
        const int rows = dir_.NZEIL[static_cast<std::size_t>(slot - 1)];
        if (rows < kBlockRows || rows % kBlockRows != 0) missing(keyword);
    }

    STOFFDIR& dir_;
    std::span<double> stofftab_;
    std::span<double> fluidtab_;
    int medium_;
    std::span<const std::string> lines_;
    MATTAB& mattab_;
    bool ammonia_;
    int stoff_index_ = 1;
    int fluid_index_ = 1;
    int eta_start_ = 0;
    int eta_rows_ = 0;
    int eta_columns_ = 0;
};

void read_water_table(double& share, std::span<double> etaTable, std::span<double> waterTable,
                      std::string_view title, int& i, std::span<const std::string> lines, int R,
                      int C, double scale, int mode) {
    const double f = std::clamp(share / 100.0, 0.0, 1.0);
    share = f;
    LESTAB(waterTable, title, i, lines, R, C, scale, mode);
    const std::size_t values = static_cast<std::size_t>(R) * static_cast<std::size_t>(C);
    for (std::size_t v = 0; v < values; ++v)
        etaTable[v] = f * etaTable[v] + (1.0 - f) * waterTable[v];
}

}  // namespace

void LESSTF1(State& state, std::span<double> STOFFTAB, std::span<double> FLUIDTAB, int IMEDIUM,
             std::span<const std::string> lines, MATTAB& mattab, int count) {
    PropertyWalk walk(state, STOFFTAB, FLUIDTAB, IMEDIUM, lines, mattab, count, true);
    walk.run();
    walk.check_tables();
}

void LESSTF2(State& state, std::span<double> STOFFTAB, std::span<double> FLUIDTAB, int IMEDIUM,
             std::span<const std::string> lines, MATTAB& mattab, int count) {
    PropertyWalk walk(state, STOFFTAB, FLUIDTAB, IMEDIUM, lines, mattab, count, false);
    walk.run();
    walk.check_tables();
}

// The liquid tables and the ammonia lines and grids carry positive
// properties; the enthalpy grid "amz" may hold any number.
void LESTAB(std::span<double> block, std::string_view title, int& i,
            std::span<const std::string> lines, int R, int C, double scale, int mode) {
    const ValueRanges ranges = mode == 1    ? liquid_columns
                               : mode == -1 ? ammonia_line_columns
                               : mode == 0 && title != "amz" && title != "AMZ" ? positive_grid
                                                                               : any_number;
    read_rows(block, title, i, lines, R, C, true, ranges);
    for (int c = 2; c <= C; ++c) {
        for (int r = 2; r <= R; ++r) element(block, R, r, c) *= scale;
    }
    switch (mode) {
        case 0:
            scale_column(block, R, 1, PA_PER_BAR);
            break;
        case 1:
            convert_liquid(block, R);
            break;
        case -1:
            scale_column(block, R, 2, PA_PER_BAR);
            for (int c = 4; c <= 6; ++c) scale_column(block, R, c, 1000.0);
            scale_column(block, R, 7, double(0.001f));
            scale_column(block, R, 8, double(0.001f));
            scale_column(block, R, 9, double(1e-6f));
            scale_column(block, R, 10, double(1e-7f));
            scale_column(block, R, 11, double(1e-7f));
            break;
        default:
            break;
    }
}

int LESSIED(std::span<double> block, std::string_view title, int& i,
            std::span<const std::string> lines, int R, int C, int mode, double Tc, double pc) {
    const int rows = read_rows(block, title, i, lines, R, C, false,
                               mode == -1 ? reduced_line_columns : any_number);
    if (mode == -1) {
        for (int r = 1; r <= rows; ++r) {
            element(block, rows, r, 1) =
                element(block, rows, r, 1) * Tc - common::KELVIN_OFFSET_SINGLE;
            element(block, rows, r, 2) = element(block, rows, r, 2) * pc * PA_PER_BAR;
        }
        scale_column(block, rows, 7, 1000.0);
    } else if (mode == 0 && rows >= 1) {
        for (int c = 1; c <= C; ++c)
            element(block, rows, 1, c) = element(block, rows, 1, c) * pc * PA_PER_BAR;
        for (int r = 1; r <= rows; ++r)
            element(block, rows, r, 1) =
                element(block, rows, r, 1) * Tc - common::KELVIN_OFFSET_SINGLE;
    }
    return rows;
}

int LESHPR(std::span<double> block, std::string_view title, int& i,
           std::span<const std::string> lines, int R, int C) {
    const int rows = read_rows(block, title, i, lines, R, C, false, any_number);
    scale_column(block, rows, 2, PA_PER_BAR);
    scale_column(block, rows, 3, 1000.0);
    return rows;
}

void LESWAS1(double& share, std::span<double> etaTable, std::span<double> waterTable,
             std::string_view title, int& i, std::span<const std::string> lines, int R, int C) {
    read_water_table(share, etaTable, waterTable, title, i, lines, R, C, 1.0, 1);
}

void LESWAS2(double& share, std::span<double> etaTable, std::span<double> waterTable,
             std::string_view title, int& i, std::span<const std::string> lines, int R, int C,
             double scale, int mode) {
    read_water_table(share, etaTable, waterTable, title, i, lines, R, C, scale, mode);
}

void LESZEILE250(std::string& line, LineWords& words) {
    for (std::string& word : words) word.assign(1, '0');
    line = common::fixed_length(line, kLineLength);
    const auto separator = [](char c) { return c == ' ' || c == ','; };
    for (std::size_t shift = 0; shift < kLineLength && separator(line[0]); ++shift) {
        line.erase(0, 1);
        line.push_back(' ');
    }
    std::size_t count = 0;
    std::size_t pos = 0;
    while (pos < kLineLength - 1 && count < words.size()) {
        if (separator(line[pos])) {
            ++pos;
            continue;
        }
        std::size_t end = pos;
        while (end < kLineLength && !separator(line[end])) ++end;
        words[count++] = line.substr(pos, end - pos);
        pos = end;
    }
}

}  // namespace calvex
