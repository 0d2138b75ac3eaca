// MASSBUDGET. OUT values are stored negative and printed positive; the
// series files take the values as stored. The title and value buffers of
// the series are fixed arrays, rebuilt at every call.
#include "brisol/output/mass_budget.h"

#include <algorithm>
#include <array>
#include <vector>

namespace brisol {

namespace {

// Prints the mass budget of a transport step, and the heat budget when there are more quantities
// than N_ncomp, to the listing and appends one row to each series file. Two constant tables drive
// it: table_rows walks one, prints the rows whose package is on, and collects the titled ones in a
// Series. Each table is walked twice into the same Series, rates first and cumulative values
// second, so titles and rows can be written only after both passes. MASSBUDSTATE in BILANZCOM
// decides whether the headings are still due, and it is set to 1 at the end of each call.
enum class Show { always, wells, drains, rivers, ghb, recharge, evt, reaction, sorption };

// One row of a listing table and, when rate_title is set, its columns in the series file.
// rate_title alone decides this for both passes, so a row that has it needs cum_title too. The
// label width counts: 23 characters and the ": " of FMT_ROW fill the same 25 columns as the
// "[TOTAL]: " text of the total formats, which keeps the numbers in line.
struct BudgetRow {
    const char* label;       ///< 23 characters
    int term;                ///< term of the listing row
    Show show;               ///< when the row is printed
    const char* rate_title;  ///< series title of the rate column (none: no column)
    const char* cum_title;   ///< series title of the cumulative column
    // May differ from `term`: the WELLS row of HEAT_ROWS lists term 2 but gives term 21 to the
    // series.
    int series_term;         ///< term of the series columns
};

// The row order is both the listing order and the column order of the series file. Twelve rows
// have titles, so the two passes give at most 24 columns.
constexpr BudgetRow MASS_ROWS[] = {
    {" CONSTANT CONCENTRATION", 6, Show::always, "  constant concentration    ",
     "  CONSTANT CONCENTRATION    ", 6},
    {"          CONSTANT HEAD", 1, Show::always, "       constant head        ",
     "       CONSTANT HEAD        ", 1},
    {"           LIQUID-WELLS", 2, Show::wells, "          liquid-wells      ",
     "      LIQUID-WELLS          ", 2},
    {"              GAS-WELLS", 22, Show::wells, "             gas-wells      ",
     "         GAS-WELLS          ", 22},
    {"                 DRAINS", 3, Show::drains, "               drains       ",
     "           DRAINS           ", 3},
    {"                 RIVERS", 4, Show::rivers, "             rivers         ",
     "          RIVERS            ", 4},
    {"HEAD-DEPENDENT BOUNDARY", 5, Show::ghb, "  head dependent boundarys  ",
     "  HEAD DEPENDENT BOUNDARYS  ", 5},
    {"               RECHARGE", 7, Show::recharge, "            recharge        ",
     "         RECHARGE           ", 7},
    {"     EVAPOTRANSPIRATION", 8, Show::evt, "    evapo-transpiration     ",
     "   EVAPO-TRANSPIRATION      ", 8},
    {"DECAY OR BIODEGRADATION", 9, Show::reaction, "          decay             ",
     "            DECAY           ", 9},
    {"       SALT DISSOLUTION", 10, Show::always, nullptr, nullptr, 10},
    {"                  LAKES", 11, Show::always, nullptr, nullptr, 11},
    {"  MASS STORAGE (SOLUTE)", 19, Show::always, "    mass-storage(solute)    ",
     "    MASS STORAGE(SOLUTE)    ", 19},
    {"MASS STORAGE (ADSORBED)", 20, Show::sorption, "  mass storage(adsorbed)    ",
     "  MASS STORAGE(ADSORBED)    ", 20},
};
// Walked like MASS_ROWS but with the heat columns of the budget terms. Eleven titled rows give at
// most 22 columns. The matrix storage is listed in every heat budget, whereas the adsorbed mass
// needs a sorption isotherm.
constexpr BudgetRow HEAT_ROWS[] = {
    {"   CONSTANT TEMPERATURE", 6, Show::always, "    constant temperature    ",
     "   CONSTANT TEMPERATURE     ", 6},
    {"          CONSTANT HEAD", 1, Show::always, "        constant head       ",
     "     CONSTANT HEAD          ", 1},
    {"                  WELLS", 2, Show::wells, "           wells            ",
     "         WELLS              ", 21},
    {"                 DRAINS", 3, Show::drains, "           drains           ",
     "         DRAINS             ", 3},
    {"                 RIVERS", 4, Show::rivers, "         rivers             ",
     "       RIVERS               ", 4},
    {"HEAD-DEPENDENT BOUNDARY", 5, Show::ghb, "   head dependent boundarys ",
     "  HEAD DEPENDENT BOUNDARYS  ", 5},
    {"               RECHARGE", 7, Show::recharge, "         recharge           ",
     "       RECHARGE             ", 7},
    {"     EVAPOTRANSPIRATION", 8, Show::evt, "   evapo-transpiration      ",
     "   EVAPO-TRANSPIRATION      ", 8},
    {"                  DECAY", 9, Show::reaction, "          decay             ",
     "        DECAY               ", 9},
    {"       SALT DISSOLUTION", 10, Show::always, nullptr, nullptr, 10},
    {"                  LAKES", 11, Show::always, nullptr, nullptr, 11},
    {"   HEAT STORAGE (FLUID)", 19, Show::always, "    heat storage(fluid)     ",
     "     HEAT STORAGE(fluid)    ", 19},
    {"  HEAT STORAGE (MATRIX)", 20, Show::always, "    heat storage(matrix)    ",
     "     HEAT STORAGE(matrix)   ", 20},
};

constexpr const char* FMT_MAS = "(1X,1P,4(G13.6,3X),5X,G10.3)";
constexpr const char* FMT_BANNER =
    "(/,/,44X,43('-'),/,54X,'TRANSPORT STEP NO.',I8,/,41X,43('-'),/,/,1X,'TOTAL ELAPSED TIME "
    "SINCE BEGINNING OF SIMULATION =',G15.7,A4,/,1X,69('.'))";
constexpr const char* FMT_MASS_RATE_HEAD =
    "(/,21X,'TIME STEP MASS RATE budget after ',' TRANSPORT STEP',I8,', TIME STEP',I5,', STRESS "
    "PERIOD',I5,/,21X,77('-'))";
constexpr const char* FMT_MASS_RATE_COLS =
    "(/,30X,24X,4X,'IN [kg/time]',1X,13X,3X,'OUT [kg/time]',/,30X,24X,16('-'),13X,16('-'))";
constexpr const char* FMT_ROW = "(30X,A,': ',1P,E15.7,13X,1P,E15.7)";
// The 1X,12X between the totals equals the 13X of FMT_ROW, so the totals stand under their
// columns.
constexpr const char* FMT_RATE_TOTAL =
    "(28X,75('-'),/,30X,'                [TOTAL]: ',1P,E15.7,1X,12X,1P,E15.7,5X,/,/,40X,'       "
    "           NET (IN - OUT): ',1P,E15.7,/,40X,'           DISCREPANCY (PERCENT): ',G11.3)";
constexpr const char* FMT_MASS_CUM_HEAD =
    "(/,21X,'TOTAL MASS BUDGET after TRANSPORT STEP',I8,', TIME STEP',I5,', STRESS PERIOD',I5,/,"
    "21X,77('-'))";
constexpr const char* FMT_MASS_CUM_COLS =
    "(/,30X,24X,2X,'IN [kg]',5X,13X,6X,'OUT [kg]',/,30X,24X,16('-'),13X,16('-'))";
// The unit text takes its place out of the gap between the columns: 1X, A4 and 8X again make the
// 13 columns of FMT_ROW.
constexpr const char* FMT_CUM_TOTAL =
    "(28X,75('-'),/,30X,'                [TOTAL]: ',1P,E15.7,1X,A4,8X,1P,E15.7,1X,A4,/,/,40X,'  "
    "                NET (IN - OUT): ',1P,E15.7,/,40X,'           DISCREPANCY (PERCENT): ',G11.3)";
// The time, then up to 80 values, which is two for each of MAXCOLUMNS titles. A pair takes 2 x 14
// = 28 characters, the width of one A28 title in FMT_TITLES.
constexpr const char* FMT_SERIES_ROW = "(1P,E12.5,2X,80(1P,E12.5,2X))";
// A pair takes 12 + 1 + 12 + 2 = 27 characters, the width of one cell from quantity_cell.
constexpr const char* FMT_WELL_ROW = "(1P,E12.5,2X,200(1P,E12.5,1X,1P,E12.5,2X))";
constexpr const char* FMT_HEAT_RATE_HEAD =
    "(/,21X,'TIME STEP HEAT FLOW budget after ',' TRANSPORT STEP',I8,', TIME STEP',I5,', STRESS "
    "PERIOD',I5,/,21X,77('-'))";
// The text about the base temperature fills the 30 columns that are blank (30X) in the mass
// heading, so the column heads keep their place.
constexpr const char* FMT_HEAT_RATE_COLS =
    "(/,'        Base temperature = 0°C',24X,4X,'IN [MW]',6X,13X,6X,'OUT [MW]',/,30X,24X,16('-'),"
    "13X,16('-'))";
constexpr const char* FMT_HEAT_CUM_HEAD =
    "(/,21X,'TOTAL HEAT budget after TRANSPORT STEP',I8,', TIME STEP',I5,', STRESS PERIOD',I5,/,"
    "21X,77('-'))";
constexpr const char* FMT_HEAT_CUM_COLS =
    "(/,'        Base temperature = 0°C',24X,5X,'IN [MJ]',5X,13X,6X,'OUT [MJ]',/,30X,24X,16('-'),"
    "13X,16('-'))";
constexpr const char* FMT_FROST =
    "(/,' Total Frost Budget: latent energy (ice), energy below freezing-, energy above freezing "
    "temperature, MJ',/,23X,1P,E12.5,10X,1P,E12.5,11X,1P,E12.5,/,'-----------------------------"
    "---------------------------------------------',/)";
constexpr const char* FMT_TITLES = "(6X,'Time',4X,40(A28))";
constexpr const char* FMT_BOUND_HEAD =
    "(1X,'** BOUNDARIES: inflowed/outflowed mass per component(kg/time) and heat(MW) (in-out),   "
    "****  CUMULATIVE VALUES (kg and MJ) ')";
constexpr const char* FMT_A120 = "(1X,A120)";
constexpr const char* FMT_CELLS = "(6X,'Time',5X,3000(A1))";
constexpr const char* FMT_HEAT_SERIES_HEAD =
    "(' heat rate(MW):  in  - out,  CUMULATIVE HEAT(MJ): IN  - OUT, base temperature in wells = "
    "',1P,E9.2,'°C')";
constexpr const char* MASS_SERIES_HEAD =
    " mass-rate(kg/time):  in   -  out  ********  CUMULATIVE MASS(kg):  IN  - OUT";
constexpr const char* WELLS_HEAT_TITLE =
    "** WELLS: injected/produced mass per component(kg/time)/heat(MW)";
constexpr const char* WELLS_HEAT_CUM_TITLE = "*** CUMULATIVE VALUES (kg/MWh) after first COP";
constexpr const char* WELLS_TITLE =
    "** WELLS: injected/produced mass per component(kg/time),    *** CUMULATIVE VALUES (kg) after "
    "last component -OUT";
// 40 characters, the width that the three heat pump values take in FMT_WELL_ROW when they follow
// complete pairs: 27 + 12 + 1.
constexpr const char* HEATPUMP_TITLE = "heatpump-OUT   el.power       COP       ";
constexpr const char* HEAT_CELL = "  heat(IN)_-_heat(OUT)(MJ) ";
constexpr const char* SEPARATOR_46 = " ----------------------------------------------";
constexpr const char* SEPARATOR_58 = "----------------------------------------------------------";
constexpr const char* SEPARATOR_33 = "---------------------------------";

// Tied to the repeat counts of the formats: 40 in FMT_TITLES and 80 in FMT_SERIES_ROW. Change all
// three together.
constexpr int MAXCOLUMNS = 40;

// Column titles and value pairs of a series file.
struct Series {
    // Only the pointers are kept, so a title must outlive the Series; the string literals of the
    // tables do.
    std::array<const char*, MAXCOLUMNS> titles{};
    std::array<double, 2 * MAXCOLUMNS> values{};
    int n = 0;
    void add(const char* title, double in, double out) {
        // A column beyond the limit is dropped without a message, title and values together, so
        // the remaining ones still match.
        if (n >= MAXCOLUMNS) return;
        titles[std::size_t(n)] = title;
        values[std::size_t(2 * n)] = in;
        values[std::size_t(2 * n + 1)] = out;
        ++n;
    }
};

// Tells whether the package or process behind a row is active. Hidden rows leave no gap in the
// series file, so the columns after them move up. As the titles are written only while
// MASSBUDSTATE is not positive, later rows match them only as long as the answers here stay the
// same.
bool shown(const State& st, Show s) {
    const PAKETCOM& p = st.PAKETCOM;
    switch (s) {
        case Show::always:
            return true;
        case Show::wells:
            return p.WELLON;
        case Show::drains:
            return p.DRAINON;
        case Show::rivers:
            return p.RIVERON;
        case Show::ghb:
            return p.GHBON;
        case Show::recharge:
            return p.RCHON;
        case Show::evt:
            return p.EVTON;
        case Show::reaction:
            return st.ZEITCOM.RCTON;
        case Show::sorption:
            // Adsorbed mass needs both the reaction package and a chosen isotherm; ISOTHM alone is
            // not enough.
            return st.ZEITCOM.RCTON && st.ZEITCOM.ISOTHM > 0;
    }
    // Reached only by a value outside the enumeration, which hides its row.
    return false;
}

// The rows of one listing table, IN from column cin and OUT (printed
// positive) from column cout, divided by div; the shown rows with a title
// append their series column.
template <std::size_t R>
void table_rows(State& st, int IOUT, const BudgetRow (&rows)[R], int cin, int cout, double div,
                bool cumulative, Series& series) {
    BILANZCOM& b = st.BILANZCOM;
    for (const BudgetRow& r : rows) {
        if (!shown(st, r.show)) continue;
        // The column pairs that MASSBUDGET passes are 1, 2 for cumulative mass, 3, 4 for
        // cumulative heat, 5, 6 for mass rates and 9, 10 for heat rates.
        const double in = transport_budget(b, r.term, cin) / div;
        const double out = transport_budget(b, r.term, cout) / div;
        // Subtracting from 0.0 rather than negating turns an OUT of zero into +0 instead of -0. A
        // stored -12.5 is printed as 12.5.
        st.units.write(IOUT, FMT_ROW, {r.label, in, 0.0 - out});
        if (r.rate_title == nullptr) continue;
        series.add(cumulative ? r.cum_title : r.rate_title,
                   transport_budget(b, r.series_term, cin) / div,
                   transport_budget(b, r.series_term, cout) / div);
    }
}

// Writes the time and then the IN and OUT value of each column in the order they were added, the
// same order in which series_titles writes the titles.
void series_row(State& st, int unit, double TOTIM, const Series& s) {
    std::vector<common::FVal> v{common::FVal(TOTIM)};
    for (int i = 0; i < 2 * s.n; ++i) v.emplace_back(s.values[std::size_t(i)]);
    st.units.write(unit, FMT_SERIES_ROW, v);
}

void series_titles(State& st, int unit, const Series& s) {
    std::vector<common::FVal> v;
    for (int i = 0; i < s.n; ++i) v.emplace_back(s.titles[std::size_t(i)]);
    st.units.write(unit, FMT_TITLES, v);
}

// The 27-character heading cell of quantity q: its name up to the first
// blank (1 to 7 characters) with "-IN" from position 1 and "-OUT" from 15.
std::string quantity_cell(const State& st, int q, std::span<const std::string> names) {
    // Quantities above N_ncomp have no species name and get the fixed heat cell, which is 27
    // characters wide as well. q counts from 1.
    if (q > st.STEUERCOM.N_ncomp) return HEAT_CELL;
    const std::string name = q <= int(names.size()) ? names[std::size_t(q - 1)] : std::string();
    // Without a blank, find returns npos, so the minimum falls to 7 and then to the length of the
    // name: "Chloride" is cut to "Chlorid", "Na" stays whole.
    std::size_t len = std::min<std::size_t>(name.find(' '), 7);
    len = std::min(len, name.size());
    // An empty or missing name, or one that starts with a blank, is shown as a single blank, so
    // the cell begins " -IN".
    if (len == 0) len = 1;
    const std::string n = (name + " ").substr(0, len);
    std::string cell(27, ' ');
    // Both replacements put in as many characters as they take out, so the cell stays 27 wide. The
    // longest name ends "-IN" at position 10 and "-OUT" at position 25.
    cell.replace(0, n.size() + 3, n + "-IN");
    cell.replace(14, n.size() + 4, n + "-OUT");
    return cell.substr(0, 27);
}

// "(6X,'Time',5X,3000(A1))" with the characters of `line`, twice.
void cell_line(State& st, int unit, const std::string& line) {
    std::vector<common::FVal> v;
    // The line is repeated because a data row holds the block of rates and then a block of
    // cumulative values with the same layout.
    for (int k = 0; k < 2; ++k)
        for (std::size_t i = 0; i < line.size(); ++i)
            v.emplace_back(std::string_view(line).substr(i, 1));
    st.units.write(unit, FMT_CELLS, v);
}

// Writes the headings of the mass, well and boundary series. `mass` must already hold the columns
// of both passes. The headings of the heat series are not written here but in MASSBUDGET, once its
// heat tables are done.
void mass_headings(State& st, std::span<const std::string> names, const Series& mass) {
    BILANZCOM& b = st.BILANZCOM;
    const STEUERCOM& sc = st.STEUERCOM;
    const bool heat = sc.N_comptot > sc.N_ncomp;
    st.units.write_list(b.MASSFLUXUNIT, {MASS_SERIES_HEAD});
    series_titles(st, b.MASSFLUXUNIT, mass);
    st.units.write_record(b.WELLFLUXUNIT, " ");
    st.units.write(b.BOUNDFLUXUNIT, FMT_BOUND_HEAD, {});
    std::string title;
    if (heat) {
        title.assign(120, ' ');
        // The first title is 64 characters long and the second starts at offset 67 and ends at
        // 113, so they do not overlap and the line stays at 120.
        title.replace(0, std::string_view(WELLS_HEAT_TITLE).size(), WELLS_HEAT_TITLE);
        title.replace(67, std::string_view(WELLS_HEAT_CUM_TITLE).size(), WELLS_HEAT_CUM_TITLE);
    } else {
        title = WELLS_TITLE;
        title.resize(120, ' ');
    }
    st.units.write(b.WELLFLUXUNIT, FMT_A120, {title});
    std::string wells, bounds;
    // With 36 quantities the line has 36 x 27 + 40 = 1012 characters, and 2024 when written twice,
    // within the 3000 places of FMT_CELLS.
    const int nw = std::min(heat ? sc.N_comptot : sc.N_ncomp, 36);
    for (int q = 1; q <= nw; ++q) wells += quantity_cell(st, q, names);
    if (heat) wells += HEATPUMP_TITLE;
    for (int q = 1; q <= sc.N_comptot; ++q) bounds += quantity_cell(st, q, names);
    cell_line(st, b.WELLFLUXUNIT, wells);
    cell_line(st, b.BOUNDFLUXUNIT, bounds);
    // Stays below 1 so that MASSBUDGET, later in the same call, still finds the heat headings due.
    b.MASSBUDSTATE = -1;
}

// Writes one row each to the well and boundary files: the time, the rate pairs, then the
// cumulative pairs. With N_ncomp 2 and N_comptot 3 the well row has 1 + 6 + 3 + 6 + 3 = 19 values
// and the boundary row 1 + 6 + 6 = 13. The order must follow the cells built in mass_headings.
void well_and_boundary_rows(State& st, double TOTIM) {
    BILANZCOM& b = st.BILANZCOM;
    const STEUERCOM& sc = st.STEUERCOM;
    const bool heat = sc.N_comptot > sc.N_ncomp;
    const int nq = heat ? sc.N_comptot : sc.N_ncomp;
    std::vector<common::FVal> v{common::FVal(TOTIM)};
    auto pairs = [&](const std::array<double, MAXCOMP>& in, const std::array<double, MAXCOMP>& out,
                     int count) {
        // `count` must not exceed MAXCOMP, the length of the arrays.
        for (int q = 0; q < count; ++q) {
            v.emplace_back(in[std::size_t(q)]);
            v.emplace_back(out[std::size_t(q)]);
        }
    };
    pairs(b.QWIN, b.QWOUT, nq);
    // The three heat pump values close each block, where HEATPUMP_TITLE stands in the heading.
    // Being an odd number, they shift the pairs after them by half a format group, but a pair
    // still takes 27 characters.
    if (heat) v.insert(v.end(), {b.HPQ, b.HPPEL, b.HPCOP});
    pairs(b.EWIN, b.EWOUT, nq);
    if (heat) v.insert(v.end(), {b.HPE, b.HPEEL, b.HPCOPT});
    st.units.write(b.WELLFLUXUNIT, FMT_WELL_ROW, v);
    // Cuts the row back to the time for reuse. The second argument is never inserted, as the
    // vector already has at least one element.
    v.resize(1, common::FVal(TOTIM));
    pairs(b.QFIXIN, b.QFIXOUT, sc.N_comptot);
    pairs(b.EFIXIN, b.EFIXOUT, sc.N_comptot);
    st.units.write(b.BOUNDFLUXUNIT, FMT_WELL_ROW, v);
}

}  // namespace

// The totals in `t` come from the caller and are not summed from the printed rows, so adding or
// hiding a table row leaves them unchanged. OUT totals are negative like the terms, hence IN + OUT
// is the net: 100 and -98 give 2.
void MASSBUDGET(State& st, int KPER, int KSTP, int NTRANS, int IOUT, int MASUNIT, double TOTIM,
                const MassTotals& t, std::span<const std::string> names) {
    const STEUERCOM& sc = st.STEUERCOM;
    BILANZCOM& b = st.BILANZCOM;
    const ZEITCOM& z = st.ZEITCOM;
    const bool heat = sc.N_comptot > sc.N_ncomp;
    const double spu = sc.SECPERUNIT;
    if (z.CHKMAS) {
        st.units.write(MASUNIT, FMT_MAS, {TOTIM, t.CUMIN, t.CUMOUT, t.CUMIN + t.CUMOUT, t.CUMDISC});
        // With heat, each mass line is followed by a line of heat rates as stored, not divided by
        // SECPERUNIT, so the lines come in pairs.
        if (heat)
            st.units.write(MASUNIT, FMT_MAS,
                           {TOTIM, t.HRATEIN, t.HRATEOUT, t.HRATEIN + t.HRATEOUT, t.HRATEDISC});
    }
    st.units.write(IOUT, FMT_BANNER, {NTRANS, TOTIM, z.TUNIT});

    Series mass;
    st.units.write(IOUT, FMT_MASS_RATE_HEAD, {NTRANS, KSTP, KPER});
    st.units.write(IOUT, FMT_MASS_RATE_COLS, {});
    table_rows(st, IOUT, MASS_ROWS, 5, 6, 1.0, false, mass);
    st.units.write(IOUT, FMT_RATE_TOTAL,
                   {t.RATEIN, 0.0 - t.RATEOUT, t.RATEIN + t.RATEOUT, t.RATEDISC});
    st.units.write_list(IOUT, {SEPARATOR_46, SEPARATOR_58});

    st.units.write(IOUT, FMT_MASS_CUM_HEAD, {NTRANS, KSTP, KPER});
    st.units.write(IOUT, FMT_MASS_CUM_COLS, {});
    table_rows(st, IOUT, MASS_ROWS, 1, 2, 1.0, true, mass);
    st.units.write(IOUT, FMT_CUM_TOTAL,
                   {t.CUMIN, z.MUNIT, 0.0 - t.CUMOUT, z.MUNIT, t.CUMIN + t.CUMOUT, t.CUMDISC});

    // Must follow both calls of table_rows, since the titles are taken from the filled Series.
    if (b.MASSBUDSTATE <= 0) mass_headings(st, names, mass);
    series_row(st, b.MASSFLUXUNIT, TOTIM, mass);
    well_and_boundary_rows(st, TOTIM);

    if (heat) {
        Series hs;
        st.units.write_list(IOUT, {SEPARATOR_46, SEPARATOR_33});
        st.units.write(IOUT, FMT_HEAT_RATE_HEAD, {NTRANS, KSTP, KPER});
        st.units.write(IOUT, FMT_HEAT_RATE_COLS, {});
        // Dividing by the seconds of the time unit turns heat per model time unit into a flow per
        // second: 172800 MJ a day with 86400 seconds is 2 MW. SECPERUNIT must not be zero. The
        // discrepancy below is a percentage and is not divided.
        table_rows(st, IOUT, HEAT_ROWS, 9, 10, spu, false, hs);
        st.units.write(
            IOUT, FMT_RATE_TOTAL,
            {t.HRATEIN / spu, 0.0 - t.HRATEOUT / spu, (t.HRATEIN + t.HRATEOUT) / spu, t.HRATEDISC});
        st.units.write_list(IOUT, {SEPARATOR_46, SEPARATOR_58});
        st.units.write(IOUT, FMT_HEAT_CUM_HEAD, {NTRANS, KSTP, KPER});
        st.units.write(IOUT, FMT_HEAT_CUM_COLS, {});
        // Cumulative heat is an amount, not a rate, so it is not divided by the time unit.
        table_rows(st, IOUT, HEAT_ROWS, 3, 4, 1.0, true, hs);
        st.units.write(
            IOUT, FMT_CUM_TOTAL,
            {t.HCUMIN, z.MUNIT, 0.0 - t.HCUMOUT, z.MUNIT, t.HCUMIN + t.HCUMOUT, t.HCUMDISC});
        const auto& f = st.NAMENCOM.FROSTSUM;
        st.units.write(IOUT, FMT_FROST, {f[0], f[1], f[2]});
        // Still true after mass_headings has run in this call, because that leaves -1.
        if (b.MASSBUDSTATE <= 0) {
            st.units.write(b.HEATFLUXUNIT, FMT_HEAT_SERIES_HEAD, {st.TEMPKON.TWELLBASE});
            series_titles(st, b.HEATFLUXUNIT, hs);
        }
        series_row(st, b.HEATFLUXUNIT, TOTIM, hs);
    }
    // Set only after the heat part; setting it earlier would suppress the headings of the heat
    // series.
    b.MASSBUDSTATE = 1;
}

}  // namespace brisol
