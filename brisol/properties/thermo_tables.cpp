// Building the thermodynamic tables and the lookups INTPOL, TSAT and STOFFA.
#include "brisol/properties/thermo_tables.h"

#include <algorithm>
#include <cmath>

#include "brisol/model/listing.h"
#include "brisol/properties/property_access.h"
#include "brisol/properties/real_gas.h"
#include "common/console.h"
#include "common/constants.h"
#include "common/edit_format.h"
#include "common/list_input.h"
#include "common/lower_case.h"
#include "common/paths.h"
#include "common/stop.h"

namespace brisol {
using common::KELVIN_OFFSET;
using common::PA_PER_BAR;

namespace {

constexpr std::string_view FMT_DIMENSION =
    "(1X,'ERROR: Dimension IZSAT1 or IZGAS1 in \"THERMO90\" too small, sat 1+2, gas 1+2 =',4I6)";
constexpr std::string_view FMT_VAPORABLE =
    "(/,' ***** ERROR: more than 1 vaporable component !',/,"
    "' STOP and check the component names in *.rho !')";
constexpr std::string_view FMT_READ_COUNT =
    "(/,'****  ERROR during READ in file \"gas.dat\", row = ',I5)";
constexpr std::string_view FMT_READ_FILL =
    "(/,'****  ERROR during READ in file \"ChemischeSpezies.dat\", row = ',I5)";
constexpr std::string_view FMT_MISMATCH =
    "(/,'****  ERROR in Dimension, \"ChemischeSpezies.dat\", sati-sat, gasi-gas = ',4(I7,1X))";
constexpr std::string_view FMT_ZG_OVERFLOW =
    "(' ERROR: Not enough memory space for real gas factors, maximum=20000, needed= ',I6,/,"
    "' Correct the program in \"eingabe90\", zgtab !')";
constexpr std::string_view FMT_SUCCESS =
    "(' Thermodynamical data have been red successfully in ',I6,' rows !')";
constexpr std::string_view FMT_INTPOL =
    "(' ERROR in subroutine INTPOL, component = ',I3,' i1, j1, T, p = ',2I5,2(1P,E10.3,1X))";
constexpr std::string_view TXT_INTPOL_ORDER = "ERROR in INTPOL, p1>p2 oder T1>T2  !";
constexpr std::string_view FMT_STOFFA =
    "(1X,'ERROR in STOFFA: component ',I3,' no data existing !')";

constexpr int MAXSCAN = 100000;  // lines scanned per component in the real-gas section

char column(std::string_view line, std::size_t col) {
    return col >= 1 && col <= line.size() ? line[col - 1] : ' ';
}

std::string columns(std::string_view line, std::size_t a, std::size_t b) {
    std::string out;
    for (std::size_t c = a; c <= b; ++c) out += column(line, c);
    return out;
}

// The saturation pressure of component c at T (°C) from its curve, linear
// between the points and held at the end points; 0 without a curve.
double saturation_pressure(const PropertyTables& pt, int c, double T) {
    // Serves INTPOL and STOFFA. A result of 0 for a component without a curve puts any positive
    // pressure above saturation in their comparisons.
    if (c < 1 || c > MAXCOMP) return 0.0;
    const THERMO90& th = pt.THERMO90;
    const int n = th.SATN[std::size_t(c - 1)];
    const int first = th.SATFIRST[std::size_t(c - 1)];
    if (n < 1 || first < 1) return 0.0;
    const double* t = th.SATTHERM.data() + (first - 1);
    // A curve is stored as n temperatures followed by its n pressures.
    const double* p = t + n;
    if (T <= t[0]) return p[0];
    for (int k = 0; k + 1 < n; ++k) {
        if (T > t[k] && T <= t[k + 1]) {
            const double dt = t[k + 1] - t[k];
            // Two points at the same temperature would divide by zero, so the lower-numbered one
            // is used.
            return dt > 0.0 ? p[k] + (p[k + 1] - p[k]) * (T - t[k]) / dt : p[k];
        }
    }
    return p[n - 1];
}

double critical_temperature(const PropertyTables& pt, int c) {
    // The marker is also what fill_tables leaves for a component whose critical point was not
    // read, so both cases look the same to the caller.
    if (c < 1 || c > MAXCOMP) return TABLE_MARKER;
    return pt.THERMO90.CRITTP[std::size_t(c - 1)][0];
}

// The value INTPOL gives for a missing table entry of kind k.
double missing_value(const State& st, int k, double r, double T, double P, int c) {
    const STOFFDAT& sd = st.STOFFDAT;
    // Both numbers index VISC and DENS below, so they are brought into range first.
    const int ivapliq = std::clamp(sd.ICONTROL, 0, MAXCOMP);
    const int cc = std::clamp(c, 0, MAXCOMP);
    switch (k) {
    case 1:
    case 2:
    case 3:
        return 0.0;
    case 4:
        // For the component IGASPART the value comes from the entry that ICONTROL names, for other
        // components from entry 0. Kind 6 makes the same choice for the density.
        return c == sd.IGASPART ? sd.VISC[std::size_t(ivapliq)] : sd.VISC[0];
    case 5:
        return sd.VISC[std::size_t(cc)];
    case 6:
        return c == sd.IGASPART ? sd.DENS[std::size_t(ivapliq)] : sd.DENS[0];
    case 7:
        // DENS is taken as the density at 1.0E5 Pa and 273.16 K and scaled as an ideal gas:
        // doubling the pressure at the same temperature doubles the result.
        return P * sd.DENS[std::size_t(cc)] / 1.0E5 * 273.16 / (T + KELVIN_OFFSET);
    default:
        return r;
    }
}

// The gas components of the job, in component order.
std::vector<int> gas_components(const State& st) {
    std::vector<int> list;
    for (int k = 1; k <= st.STEUERCOM.N_ncomp; ++k)
        if (props::in_gas_list(st, k)) list.push_back(k);
    return list;
}

// The job's component names, blank-padded to 70 characters and lower-cased.
std::vector<std::string> lowered_names(std::span<const std::string> names) {
    std::vector<std::string> out;
    out.reserve(std::size_t(MAXCOMP) + 1);
    // The placeholder lets names be indexed by component number, as the callers do.
    out.emplace_back();  // index 0 unused
    for (int k = 1; k <= MAXCOMP; ++k) {
        std::string name = std::size_t(k) <= names.size() ? names[std::size_t(k - 1)] : std::string();
        name = common::fixed_length(name, 70);
        common::LOWERN(name, 70);
        out.push_back(std::move(name));
    }
    return out;
}

// A match anywhere in the name is enough, so "co2" is also found in "co2(s)"; code that tells the
// two apart has to test the longer text.
bool holds(const std::string& name, std::string_view part) {
    return name.find(part) != std::string::npos;
}

// Count pass: places of the saturation curves and tables, and the linking of
// the carbon dioxide components.
void count_tables(State& st, PropertyTables& pt, std::span<const std::string> COMPNAMES,
                  int listing_unit, const std::vector<std::string>& lines, int LTHERMO,
                  int LREALGA) {
    THERMO90& th = pt.THERMO90;
    // This pass measures and links but stores no table values. The totals it leaves in NSATCOUNT
    // and NGASCOUNT are what fill_tables compares its own places with.
    th.SATFIRST.fill(0);
    th.SATN.fill(0);
    th.GASFIRST.fill(0);
    th.GASI.fill(0);
    th.GASJ.fill(0);
    // The value -1 remains if the "##thermo" line is never met, which differs from a section
    // without curves, where it becomes 0.
    int sat = -1;
    int gas = 0;
    const std::vector<int> gascomp = gas_components(st);
    const std::vector<std::string> names = lowered_names(COMPNAMES);
    const int last = std::min(LREALGA, int(lines.size()));
    bool seen = false;
    for (int i = std::max(LTHERMO, 1); i <= last; ++i) {
        // Padding to ten columns makes the fixed positions below valid on short lines.
        const std::string head = columns(lines[std::size_t(i - 1)], 1, 10);
        if (!seen) {
            if (head.compare(0, 8, "##thermo") == 0) {
                seen = true;
                sat = 0;
                gas = 0;
            }
            continue;
        }
        if (head[0] != '#') continue;
        const std::string key = head.substr(1, 3);
        if (key == "eof") break;
        // A table header is matched by the two characters after '#', while a saturation header,
        // with 's' in column 2, names its component in columns 6 to 8.
        const std::string cols23 = head.substr(1, 2);
        const std::string cols68 = head.substr(5, 3);
        bool failed = false;
        int owner = 0;
        for (int c : gascomp) {
            if (!holds(names[std::size_t(c)], cols23)) continue;
            if (owner == 0) owner = c;
            int unused = 0, I = 0, J = 0;
            // The line number i counts from 1, so index i is the line after the header. The counts
            // are read from there.
            if (i + 1 > last ||
                common::read_list(lines[std::size_t(i)], {unused, I, J}) != common::IO_OK) {
                failed = true;
                break;
            }
            gas += 7 * I * J;
        }
        if (!failed && head[1] == 's') {
            for (int c : gascomp) {
                if (!holds(names[std::size_t(c)], cols68)) continue;
                int n = 0;
                if (i + 1 > last || common::read_list(lines[std::size_t(i)], {n}) != common::IO_OK) {
                    failed = true;
                    break;
                }
                sat += 2 * n;
            }
        }
        // A bad count line ends the scan, and the totals found so far are still passed on below.
        if (failed) {
            to_console_then_listing(st, listing_unit, FMT_READ_COUNT, {i + 1});
            wait_for_line();
            break;
        }
        // Liquid components with "co2" in their name are tied to the gas component that owns this
        // table. "co2(s)" becomes ICO2 and gets its gas partner in GASLIST; another one is linked
        // in both directions through PAIRLINK. The two counters go up from the values they have on
        // entry.
        if (key == "co2" && owner > 0) {
            for (int l = 1; l <= st.STEUERCOM.N_ncomp; ++l) {
                if (!props::in_liquid_list(st, l) || !holds(names[std::size_t(l)], "co2")) continue;
                if (holds(names[std::size_t(l)], "co2(s)")) {
                    st.STOFFDAT.ICO2 = l;
                    st.KOMPLIST.GASLIST[std::size_t(l - 1)] = owner;
                } else if (l != st.STOFFDAT.ICO2) {
                    ++st.STEUERCOM.ICOMPBOTH;
                    ++st.STOFFDAT.IDISSOLV;  // the linked pairs, which the initial state reads
                    th.PAIRLINK[std::size_t(l - 1)] = owner;
                    th.PAIRLINK[std::size_t(owner - 1)] = l;
                }
            }
        }
    }
    th.NSATCOUNT = sat;
    th.NGASCOUNT = gas;
    // At least 1, so that the places needed are never given as zero or -1.
    st.STEUERCOM.NTHSAT = std::max(sat, 1);
    st.STEUERCOM.NTHGAS = std::max(gas, 1);
    // This reports the shortage and goes on; fill_tables tests the room again before it stores
    // each table.
    if (st.STEUERCOM.NTHSAT > IZSAT1 || st.STEUERCOM.NTHGAS > IZGAS1) {
        to_console_then_listing(st, listing_unit, FMT_DIMENSION,
                                {st.STEUERCOM.NTHSAT, IZSAT1, st.STEUERCOM.NTHGAS, IZGAS1});
    }
    if (st.STEUERCOM.ICOMPBOTH > 1) {
        to_console_then_listing(st, listing_unit, FMT_VAPORABLE, {});
        wait_for_line();
        common::stop_run(common::EXIT_ERROR);
    }
}

// Stores one data line of a pressure-temperature table: temperature number
// it, pressure number ip (both from 0), into the seven matrices from `base`.
void store_table_line(THERMO90& th, int base, int I, int J, int it, int ip, const double v[9],
                      double tcrit, double pcrit) {
    const double T = v[0];
    const double P = v[1] * PA_PER_BAR;
    double kind[7];
    // Negative input is raised to 0, and from the critical temperature upwards the value is 0
    // whatever the file gives.
    kind[0] = std::max(0.0, 1000.0 * v[2]);
    if (T >= tcrit) kind[0] = 0.0;
    kind[1] = 1000.0 * v[3];
    kind[2] = 1000.0 * v[4];
    kind[3] = v[5];
    kind[4] = v[6];
    // Volumes become densities: 1.25 in this column gives 800, and 0.5 in the next one gives 2.
    // Zero or negative input is passed on unchanged, so that INTPOL still sees a negative entry as
    // missing.
    kind[5] = v[7] > 0.0 ? 1000.0 / v[7] : v[7];
    kind[6] = v[8] > 0.0 ? 1.0 / v[8] : v[8];
    // Above the critical pressure but below the critical temperature, kinds 2, 4 and 6 take the
    // values of kinds 3, 5 and 7, so both members of a pair agree there.
    if (P > pcrit && T < tcrit) {
        kind[1] = 1000.0 * v[4];
        kind[3] = v[6];
        kind[5] = kind[6];
    }
    for (int m = 0; m < 7; ++m) {
        // The axes are repeated in each of the seven matrices, so each can be handed to INTPOL
        // alone. With I = 5, temperature number 2 and pressure number 1 go to offset 2 * 5 + 3 =
        // 13.
        double* matrix = th.GASTHERM.data() + base + m * I * J;
        matrix[it + 1] = T;
        matrix[(ip + 1) * I] = P;
        matrix[(ip + 1) * I + it + 1] = kind[m];
    }
}

// Fill pass over the thermodynamic section; false after a read error.
bool fill_tables(State& st, PropertyTables& pt, std::span<const std::string> COMPNAMES,
                 int listing_unit, const std::vector<std::string>& lines, int LTHERMO,
                 int LREALGA) {
    THERMO90& th = pt.THERMO90;
    // Places that no data line reaches keep the marker.
    th.GASTHERM.fill(TABLE_MARKER);
    th.SATTHERM.fill(TABLE_MARKER);
    for (auto& entry : th.CRITTP) entry.fill(TABLE_MARKER);
    th.SATFIRST.fill(0);
    th.SATN.fill(0);
    th.GASFIRST.fill(0);
    th.GASI.fill(0);
    th.GASJ.fill(0);
    int satplaces = 0;
    int gasplaces = 0;
    bool satfound = false;
    const std::vector<int> gascomp = gas_components(st);
    const std::vector<std::string> names = lowered_names(COMPNAMES);
    const int last = std::min(LREALGA, int(lines.size()));
    auto line = [&](int i) -> const std::string& { return lines[std::size_t(i - 1)]; };
    // The places of the tables finished so far are recorded before giving up, because STOFFA
    // checks its range against NGASPLACES.
    auto fail = [&](int row) {
        to_console_then_listing(st, listing_unit, FMT_READ_FILL, {row});
        wait_for_line();
        th.NSATPLACES = satplaces;
        th.NGASPLACES = gasplaces;
        return false;
    };
    bool seen = false;
    for (int i = std::max(LTHERMO, 1); i <= last; ++i) {
        const std::string head = columns(line(i), 1, 10);
        if (!seen) {
            seen = head.compare(0, 8, "##thermo") == 0;
            continue;
        }
        if (head[0] != '#') continue;
        const std::string key = head.substr(1, 3);
        if (key == "eof") break;
        // Six rows of six coefficients, read when the count pass has found a "co2(s)" component,
        // so that pass must have run before.
        if (key == "loe" && st.STOFFDAT.ICO2 > 0) {
            for (int r = 0; r < 6; ++r) {
                if (i + 1 + r > last) return fail(i + 1 + r);
                auto& row = th.SOLCOEF[std::size_t(r)];
                if (common::read_list(line(i + 1 + r), {row[0], row[1], row[2], row[3], row[4],
                                                        row[5]}) != common::IO_OK)
                    return fail(i + 1 + r);
            }
            continue;
        }
        const std::string cols23 = head.substr(1, 2);
        const std::string cols68 = head.substr(5, 3);
        for (int c : gascomp) {
            const std::string& name = names[std::size_t(c)];
            const std::size_t s = std::size_t(c - 1);
            if (holds(name, cols23)) {
                int unused = 0, I = 0, J = 0;
                double tcrit = 0.0, pcrit = 0.0;
                if (i + 1 > last ||
                    common::read_list(line(i + 1), {unused, I, J, tcrit, pcrit}) != common::IO_OK)
                    return fail(i + 1);
                // Converted before use because store_table_line compares it with pressures in Pa.
                pcrit *= PA_PER_BAR;
                th.CRITTP[s] = {tcrit, pcrit};
                // The critical point above is kept even when the table is skipped here for being
                // too small or not fitting. GASFIRST then stays 0, and STOFFA treats the component
                // as having no data.
                if (I < 2 || J < 2 || gasplaces + 7 * I * J > IZGAS1) continue;
                const int base = gasplaces;  // 0-based start of the first matrix
                // The first row and column are axes, so I = 11 and J = 6 need 50 data lines.
                // Pressure runs fastest: l = 7 is the second temperature and the third pressure.
                const int ndata = (I - 1) * (J - 1);
                for (int l = 0; l < ndata; ++l) {
                    const int row = i + 2 + l;
                    if (row > last) return fail(row);
                    // A line starting with '*' still uses up its grid point, so the following
                    // lines keep their positions.
                    if (column(line(row), 1) == '*') continue;
                    double v[9] = {};
                    if (common::read_list(line(row), {v[0], v[1], v[2], v[3], v[4], v[5], v[6],
                                                      v[7], v[8]}) != common::IO_OK)
                        return fail(row);
                    store_table_line(th, base, I, J, l / (J - 1), l % (J - 1), v, tcrit, pcrit);
                }
                // Entered after the last data line, so a table broken off by a read error is not
                // visible to the lookups.
                th.GASFIRST[s] = base + 1;
                th.GASI[s] = I;
                th.GASJ[s] = J;
                gasplaces += 7 * I * J;
            } else if (head[1] == 's' && holds(name, cols68)) {
                int n = 0;
                if (i + 1 > last || common::read_list(line(i + 1), {n}) != common::IO_OK)
                    return fail(i + 1);
                satfound = true;
                // Tested against the whole size, n temperatures and n pressures, before anything
                // is written.
                if (n < 1 || satplaces + 2 * n > IZSAT1) continue;
                const int base = satplaces;
                for (int l = 0; l < n; ++l) {
                    const int row = i + 2 + l;
                    if (row > last) return fail(row);
                    if (column(line(row), 1) == '*') continue;
                    double t = 0.0, p = 0.0;
                    if (common::read_list(line(row), {t, p}) != common::IO_OK) return fail(row);
                    th.SATTHERM[std::size_t(base + l)] = t;
                    th.SATTHERM[std::size_t(base + n + l)] = p * PA_PER_BAR;
                }
                th.SATFIRST[s] = base + 1;
                th.SATN[s] = n;
                satplaces += 2 * n;
            }
        }
    }
    th.NSATPLACES = satplaces;
    th.NGASPLACES = gasplaces;
    // The two passes must agree on the places. A table that was counted but skipped for lack of
    // room shows up here. The curve total is compared only if a curve header was met.
    if ((satfound && satplaces != th.NSATCOUNT) || gasplaces != th.NGASCOUNT) {
        to_console_then_listing(st, listing_unit, FMT_MISMATCH,
                                {satplaces, th.NSATCOUNT, gasplaces, th.NGASCOUNT});
        wait_for_line();
    }
    return true;
}

// Reads the real-gas factor tables of the gas components from the file.
bool read_realgas_tables(State& st, PropertyTables& pt, int listing_unit, int unit) {
    SpeciesData& sp = pt.SPECIES;
    ZGTABFELD& zg = pt.ZGTABFELD;
    // These tables are read from the file itself, because the line store ends before "##realga".
    zg.NZGPLACES = 0;
    int counter = 0;
    const std::vector<int> gascomp = gas_components(st);
    std::string record;
    std::vector<common::ReadTarget> targets;
    int lineno = 0;
    auto fail = [&]() {
        to_console_then_listing(st, listing_unit, FMT_READ_FILL, {lineno});
        wait_for_line();
        return false;
    };
    for (int c : gascomp) {
        if (c > NGASTABIDX) continue;
        auto& idx = sp.GASTABIDX[std::size_t(c - 1)];
        // Cleared first, so a component whose block is not found is left with zeros.
        idx[ZG_FIRST] = idx[ZG_LAST] = idx[ZG_COLS] = 0;
        if (!st.units.is_open(unit)) continue;
        const double code = sp.GASDATA[std::size_t(c)][GAS_TABCODE];
        // Each component searches from the top of the file, so the blocks need not follow the
        // order of the components.
        st.units.rewind(unit);
        lineno = 0;
        bool found = false;
        while (st.units.read_record(unit, record) == common::IO_OK) {
            ++lineno;
            std::string head = record.substr(0, 8);
            // The records come straight from the file and have not been lower-cased like the
            // stored lines.
            common::LOWERN(head, 8);
            if (head == "##realga") {
                found = true;
                break;
            }
        }
        if (!found) continue;
        for (int scanned = 0; scanned < MAXSCAN; ++scanned) {
            if (st.units.read_record(unit, record) != common::IO_OK) break;
            ++lineno;
            if (record.empty() || record[0] != '#') continue;
            std::string head = record.substr(0, 4);
            common::LOWERN(head, 4);
            if (head == "#eof") break;
            int S = 0;
            // Inside this section a line starting with '#' must have a number next, or be "#eof";
            // other text ends the reading with an error.
            if (common::read_list(std::string_view(record).substr(1), {S}) != common::IO_OK)
                return fail();
            // Blocks here are numbered 100 above the table code: a component with code 101 looks
            // for "#201".
            if (double(S) != code + 100.0) continue;
            int J = 0, I = 0;
            ++lineno;
            // The number of rows comes first, then the number of columns.
            if (st.units.read_list(unit, {J, I}) != common::IO_OK) return fail();
            if (I < 1 || J < 1) continue;
            const int first = counter + 1;
            // A block that does not fit is reported and its index is cleared, while the scan goes
            // on with the next header.
            if (counter + I * J > ZGTABSIZE - 1) {
                to_console_then_listing(st, listing_unit, FMT_ZG_OVERFLOW, {counter + I * J});
                wait_for_line();
                idx[ZG_FIRST] = idx[ZG_LAST] = idx[ZG_COLS] = 0;
                continue;
            }
            counter += I * J;
            targets.clear();
            for (int r = 0; r < J; ++r) {
                // The targets are rebuilt for each row so that the values land directly in their
                // places in ZGVALUES.
                targets.clear();
                for (int col = 0; col < I; ++col)
                    targets.emplace_back(zg.ZGVALUES[std::size_t(first - 1 + r * I + col)]);
                ++lineno;
                if (st.units.read_list(unit, targets) != common::IO_OK) return fail();
                // From the second row on, the first column is a pressure and is converted from bar
                // to Pa; the first row holds the other axis and is left as read.
                if (r >= 1) zg.ZGVALUES[std::size_t(first - 1 + r * I)] *= PA_PER_BAR;
            }
            idx[ZG_FIRST] = first;
            idx[ZG_LAST] = first + I * J - 1;
            idx[ZG_COLS] = I;
        }
    }
    zg.NZGPLACES = counter;
    return true;
}

}  // namespace

void THERMTAB(State& st, PropertyTables& pt, int pass, std::span<const std::string> COMPNAMES,
              int listing_unit, int nlines, const std::vector<std::string>& lines, int LCPLUFT,
              int LTHERMO, int LREALGA, int unit) {
    (void)nlines;
    (void)LCPLUFT;
    // Pass 0 must come before the filling pass, which needs its totals and ICO2. The real-gas
    // tables are read only after the stored lines were filled without an error, and they need the
    // species file still open on the unit.
    if (pass == 0) {
        count_tables(st, pt, COMPNAMES, listing_unit, lines, LTHERMO, LREALGA);
        return;
    }
    if (fill_tables(st, pt, COMPNAMES, listing_unit, lines, LTHERMO, LREALGA))
        read_realgas_tables(st, pt, listing_unit, unit);
    to_listing_then_console(st, listing_unit, FMT_SUCCESS, {LREALGA});
}

void INTPOL(const State& st, PropertyTables& pt, double& R, int k, double T, double P,
            std::span<const double> table, int I, int J, int c) {
    // Temperatures are in row 1 from column 2 and pressures in column 1 from row 2, so valid data
    // indices start at 2.
    auto M = [&](int r, int col) { return table[std::size_t(r - 1) * std::size_t(I) + std::size_t(col - 1)]; };
    int r1 = 0, r2 = 0, c1 = 0, c2 = 0;
    if (I >= 2 && J >= 2) {
        for (int r = 2; r < J; ++r) {
            if (M(r, 1) <= P && P <= M(r + 1, 1)) {
                r1 = r;
                r2 = r + 1;
                break;
            }
        }
        if (r1 == 0) {
            // Outside the axis both indices are set to the edge row, so the pressure difference is
            // 0 and the edge value is held. The temperature axis is treated in the same way.
            if (P <= M(2, 1)) {
                r1 = r2 = 2;
            } else if (P >= M(J, 1)) {
                r1 = r2 = J;
            }
        }
        for (int col = 2; col < I; ++col) {
            if (M(1, col) <= T && T <= M(1, col + 1)) {
                c1 = col;
                c2 = col + 1;
                break;
            }
        }
        if (c1 == 0) {
            if (T <= M(1, 2)) {
                c1 = c2 = 2;
            } else if (T >= M(1, I)) {
                c1 = c2 = I;
            }
        }
    }
    // Neither a bracket nor an edge was found, or the table has no data row or column. The caller
    // gets -1 after the message.
    if (r1 == 0 || c1 == 0) {
        R = -1.0;
        common::console::write_formatted(FMT_INTPOL, {c, c1, r1, T, P / PA_PER_BAR});
        wait_for_line();
        return;
    }
    const double p1 = M(r1, 1), p2 = M(r2, 1);
    const double t1 = M(1, c1), t2 = M(1, c2);
    if (p2 < p1 || t2 < t1) {
        R = -1.0;
        common::console::write_list({TXT_INTPOL_ORDER});
        wait_for_line();
    }
    const double dP = p2 - p1;
    const double dT = t2 - t1;
    const double A = M(r1, c1), B = M(r1, c2), C = M(r2, c1), D = M(r2, c2);
    double x = A, y = B;
    if (dP > 0.0) {
        const double s = std::max(0.0, std::min(dP, P - p1));
        // Interpolating with a missing corner would mix the marker into the result, so the whole
        // temperature side is made negative and sorted out below.
        x = (A < 0.0 || C < 0.0) ? -1.0E10 : A + (C - A) / dP * s;
        y = (B < 0.0 || D < 0.0) ? -1.0E10 : B + (D - B) / dP * s;
    }
    // The lower temperature side is preferred, then the upper one. If both are missing, r stays
    // negative and missing_value supplies the result at the end.
    double r = x >= 0.0 ? x : (y >= 0.0 ? y : A);
    if (dT > 0.0 && x >= 0.0 && y >= 0.0)
        r = x + std::max(0.0, std::min(dT, T - t1)) * (y - x) / dT;

    if ((k == 6 || k == 7) && r > 0.0) {
        const double ps = saturation_pressure(pt, c, T);
        const double tcrit = critical_temperature(pt, c);
        // Kind 6 is corrected on the liquid side of the saturation curve, kind 7 on the vapour
        // side or from the critical temperature upwards.
        const bool applies = k == 6 ? (P > ps && T < tcrit) : (P < ps || T >= tcrit);
        if (applies) {
            // Inside the cell the clamped point equals the requested one and no correction is
            // made.
            const double Pc = std::clamp(P, std::min(p1, p2), std::max(p1, p2));
            const double Tc = std::clamp(T, std::min(t1, t2), std::max(t1, t2));
            if (Pc != P || Tc != T) {
                const auto& gas = pt.SPECIES.GASDATA[std::size_t(std::clamp(c, 0, NGASSLOTS))];
                // The held edge density is carried on with the real-gas law. At twice the highest
                // table pressure, the same temperature and equal real-gas factors, the density
                // doubles.
                r = r * (P / Pc) * ((Tc + KELVIN_OFFSET) / (T + KELVIN_OFFSET)) *
                    ZGTAB(st, pt, c, Pc, Tc + KELVIN_OFFSET, gas) /
                    ZGTAB(st, pt, c, P, T + KELVIN_OFFSET, gas);
            }
        }
    }
    if (r < 0.0) r = missing_value(st, k, r, T, P, c);
    R = r;
}

double TSAT(const State& st, const PropertyTables& pt, int c, double P) {
    (void)st;
    // Pressures below 1000 Pa are treated as 1000 Pa.
    P = std::max(P, 1000.0);
    if (c < 1 || c > MAXCOMP) return -KELVIN_OFFSET;
    const THERMO90& th = pt.THERMO90;
    const int n = th.SATN[std::size_t(c - 1)];
    const int first = th.SATFIRST[std::size_t(c - 1)];
    // The result is absolute zero in °C, so real temperatures lie above it and STOFFA returns no
    // heat of vaporisation for such a component.
    if (n < 1 || first < 1) return -KELVIN_OFFSET;  // no curve: the component does not condense
    const double* t = th.SATTHERM.data() + (first - 1);
    const double* p = t + n;
    for (int k = 0; k + 1 < n; ++k) {
        if (p[k] < P && P <= p[k + 1]) {
            const double dp = p[k + 1] - p[k];
            return dp > 0.0 ? t[k] + (t[k + 1] - t[k]) * std::max(0.0, P - p[k]) / dp : t[k];
        }
    }
    // Outside the curve the end temperature is held. The search expects pressures that rise along
    // the curve.
    return P <= p[0] ? t[0] : t[n - 1];
}

double specific_heat_of_gas(const State& st, PropertyTables& pt, int c, double T, double P) {
    const SpeciesData& sp = pt.SPECIES;
    if (c < 1 || c > NGASTABIDX) return 1000.0;
    const auto& idx = sp.GASTABIDX[std::size_t(c - 1)];
    const int rows = idx[CP_ROWS];
    const int first = idx[CP_FIRST];
    // Without a table the gas record's constant is used, and 1000 if that is not positive.
    if (rows <= 0 || first <= 0) {
        const double cp = sp.GASDATA[std::size_t(c)][GAS_CP];
        return cp > 0.0 ? cp : 1000.0;
    }
    // The column count is not stored: 20 places in 5 rows give 4 columns.
    const int cols = (idx[CP_LAST] - first + 1) / rows;
    double R = 0.0;
    INTPOL(st, pt, R, KIND_GAS_HEAT, T, P,
           std::span<const double>(sp.CPTAB).subspan(std::size_t(first - 1),
                                                     std::size_t(rows * cols)),
           cols, rows, c);
    return R;
}

double STOFFA(const State& st, PropertyTables& pt, int k, double T, double P, int c) {
    VERIFY(k >= 1 && k <= 7, "STOFFA: property kind outside 1 to 7");
    // The gas heat capacity comes from the tables in CPTAB, so it does not need a thermodynamic
    // table for the component.
    if (k == KIND_GAS_HEAT) return specific_heat_of_gas(st, pt, c, T, P);
    const double Ts = TSAT(st, pt, c, P);
    if (k == KIND_VAPORISATION && T > Ts + 5.0) return 0.0;
    double Tl = T;
    // From 5 K below boiling upwards the even kinds are read 5 K lower: with boiling at 100 and T
    // = 97 the table is read at 92. The other kinds keep T.
    if ((k == 2 || k == 4 || k == 6) && T > Ts - 5.0) Tl = T - 5.0;
    const THERMO90& th = pt.THERMO90;
    const bool valid = c >= 1 && c <= MAXCOMP;
    const std::size_t s = valid ? std::size_t(c - 1) : 0;
    const int first = valid ? th.GASFIRST[s] : 0;
    const int I = valid ? th.GASI[s] : 0;
    const int J = valid ? th.GASJ[s] : 0;
    // The seven matrices follow each other in order of kind. With first = 1, I = 11 and J = 6,
    // kind 3 starts at place 133.
    const int start = first + (k - 1) * I * J;
    // Covers a component without a table as well as one reaching past the filled places; the
    // constant data of the job are used in its stead.
    if (first <= 0 || start + I * J - 1 > th.NGASPLACES) {
        common::console::write_formatted(FMT_STOFFA, {c});
        wait_for_line();
        return missing_value(st, k, -1.0, T, P, c);
    }
    double R = 0.0;
    INTPOL(st, pt, R, k, Tl, P,
           std::span<const double>(th.GASTHERM).subspan(std::size_t(start - 1), std::size_t(I * J)),
           I, J, c);
    if (k == KIND_VAPORISATION) {
        // The value fades out linearly over 5 K above boiling, 2 K above leaving 0.6 of it, and
        // meets the 0 returned early for higher temperatures.
        if (T > Ts) R *= 1.0 - std::min(1.0, (T - Ts) / 5.0);
        const double ps = saturation_pressure(pt, c, T);
        // Above the saturation pressure the value is reduced further: at twice that pressure the
        // factor is 0.25. A component without a saturation pressure gets 0.
        if (P > ps) R = R * ps / P * 0.5;
    }
    return R;
}

}  // namespace brisol
