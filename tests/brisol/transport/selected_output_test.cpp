// Austauschsel on hand-written selected-output tables in PHREEQC 3's layout:
// header parsing, the column map, gas values and the walk over solutions.
// Component names come lower-cased, as name.rho's reader stores them.
#include "brisol/transport/selected_output.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/brisol/transport/phreeqc_fixture.h"

namespace brisol_test {
namespace {

using namespace brisol;

// One table line: each field right-aligned in 12 columns and a tab.
std::string row(const std::vector<std::string>& fields) {
    std::string line;
    char buf[64];
    for (const auto& f : fields) {
        std::snprintf(buf, sizeof buf, "%12s\t", f.c_str());
        line += buf;
    }
    return line + "\n";
}

struct SelJob : PhreeqcJob {
    SelReadState rs;
    SelGasValues gas;
    SelJob(const std::string& name, const std::string& table, int cells = 2)
        : PhreeqcJob(name, cells, {"ca", "co2(g)"}, {0.04, 0.044},
                     {"CALCITE", "dolomite", "Gypsum"}) {
        test_files::write_file(dir / "temp.sel", table);
        state.units.open_or_stop(8003, (dir / "temp.sel").string(), common::OpenStatus::old_file);
    }
    // The value of `code` (preset `start`), reading a new group when `next`.
    double get(int code, bool next, int& c, int nsol = 2, int expected = 0, double start = -1.0) {
        double v = start;
        rs.keep = next ? 0 : 1;
        Austauschsel(state, v, code, rs, gas, c, nsol, expected);
        rs.mode = 2;
        return v;
    }
};

const std::vector<std::string> kHead = {"sim",     "state",     "soln",       "dist_x",  "time",
                                        "step",    "pH",        "pe",         "pct_err", "Ca",
                                        "Calcite", "d_Calcite", "pressure",   "total",   "mol",
                                        "volume",  "g_CO2(g)",  "k_Dolomite", "m_Gyp"};

std::vector<std::string> values(const std::string& state, int soln, double base) {
    std::vector<std::string> v = {"1", state, std::to_string(soln), "-99", "0", "1"};
    for (int k = 0; k < 12; ++k) v.push_back(std::to_string(base + k));
    return v;
}

TEST(SelectedOutput, HeaderAndColumnMap) {
    SelJob job("header", row(kHead) + row(values("i_soln", 1, 0)) + row(values("react", 1, 100)) +
                             row(values("react", 2, 200)));
    int c = 9;
    // Names meet PHREEQC's headings without regard to case: ca takes "Ca".
    EXPECT_DOUBLE_EQ(job.get(1, true, c), 103.0);
    EXPECT_EQ(c, 0);
    const auto& f = job.state.FELDDESK;
    const auto& z = job.state.PHRQZAHL;
    EXPECT_EQ(z.SELNCOL, 18);  // "total" and "mol" are one column
    EXPECT_EQ(f.SELNAME[13].substr(0, 4), "mol ");
    EXPECT_EQ(f.SELNAME[15].substr(0, 6), "CO2(g)");  // g_ dropped
    EXPECT_EQ(z.PRESSCOL, 13);
    EXPECT_EQ(z.PCTERCOL, 9);
    EXPECT_DOUBLE_EQ(job.gas.pressure, 106.0);
    EXPECT_DOUBLE_EQ(job.gas.moles, 107.0);
    EXPECT_DOUBLE_EQ(job.gas.volume, 108.0);
    EXPECT_DOUBLE_EQ(job.get(2, false, c), 109.0);   // co2(g) from g_CO2(g)
    EXPECT_DOUBLE_EQ(job.get(-1, false, c), 104.0);  // CALCITE from Calcite
    EXPECT_DOUBLE_EQ(job.get(-2, false, c), 110.0);  // dolomite from k_Dolomite
    EXPECT_DOUBLE_EQ(job.get(-3, false, c), 111.0);  // Gypsum from m_Gyp
    // A code without a column leaves the value as handed.
    EXPECT_DOUBLE_EQ(job.get(3, false, c, 2, 0, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(job.get(1, true, c), 203.0);  // solution 2
    EXPECT_DOUBLE_EQ(job.get(1, true, c), 203.0);  // after the last: the last again
    EXPECT_EQ(c, 0);
    EXPECT_EQ(job.out.str().find("Komponente"), std::string::npos) << job.out.str();
}

// A component or quantity without its column (renamed, missing, or a name
// that only shares a prefix shorter than six characters) is reported, and
// the result is not taken: c = 1 as for an unreadable row.
TEST(SelectedOutput, ANameWithoutItsColumnFailsTheRead) {
    struct Case {
        const char* what;
        std::string from, to;  // heading replaced in the header
        const char* message;
    };
    const std::vector<Case> cases = {
        {"component column renamed", "Ca", "Cx", "Komponente ca"},
        {"quantity column missing", "k_Dolomite", "rate", "Komponente dolomite"},
        {"gas column renamed", "g_CO2(g)", "g_CH4(g)", "Komponente co2(g)"},
        {"only five characters shared", "Calcite", "Calci", "Komponente CALCITE"},
    };
    for (const auto& k : cases) {
        std::vector<std::string> head = kHead;
        for (auto& h : head)
            if (h == k.from) h = k.to;
        SelJob job("missing", row(head) + row(values("react", 1, 0)) + row(values("react", 2, 0)));
        int c = 0;
        job.get(1, true, c);
        EXPECT_EQ(c, 1) << k.what;
        EXPECT_NE(job.out.str().find(k.message), std::string::npos) << k.what << job.out.str();
        EXPECT_NE(job.out.str().find("vorhanden."), std::string::npos) << k.what;
    }
}

// A row with field `at` (from 0) replaced by `text`.
std::vector<std::string> with_value(std::vector<std::string> fields, std::size_t at,
                                    const std::string& text) {
    fields[at] = text;
    return fields;
}

TEST(SelectedOutput, FailuresOfTheRowWalk) {
    struct Case {
        const char* what;
        std::string table;
        int cells, nsol, expected, requests, c;
        const char* message;
    };
    const std::string head = row(kHead);
    const std::vector<Case> cases = {
        {"empty mark", " empty\n", 2, 2, 0, 1, -1, "File \"temp.sel\" is empty !"},
        {"no header", "", 2, 2, 0, 1, -1, ""},
        {"early end", head + row(values("react", 1, 0)), 2, 2, 0, 1, -1,
         "soln =    1, early End of \"temp.sel\" !"},
        {"solution out of range", head + row(values("react", 3, 0)), 2, 2, 0, 1, 1,
         "soln =    3, error in counting rows !"},
        {"group of the wrong solution",
         head + row(values("react", 2, 0)) + row(values("react", 1, 0)), 2, 2, 1, 1, 1,
         "soln =    2, error in counting rows !"},
        {"a value that does not read", head + row({"1", "react", "1", "-99", "0", "1", "x"}), 1, 1,
         0, 1, 1, ""},
        // Damage: a row whose solution number does not read is no end of the
        // file (the last group would be taken again for the next solution),
        // and a column the job takes must hold a result.
        {"a damaged solution number",
         head + row(values("react", 1, 0)) + row({"1", "react", "1e300", "-99", "0", "1"}), 2, 2,
         0, 2, 1, "unreadable row of \"temp.sel\" !"},
        {"a result beyond any PHREEQC result",
         head + row(with_value(values("react", 1, 0), 9, "2147483648")), 1, 1, 0, 1, 1, " ERROR in \"temp.sel\": value  2.14748E+09 of Ca in solution 1 is no result, "
            "PHREEQC-call failed !"},
    };
    for (const auto& k : cases) {
        SelJob job("walk", k.table, k.cells);
        int c = 0;
        job.get(1, true, c, k.nsol, k.expected);
        EXPECT_EQ(c, k.c) << k.what;
        EXPECT_NE(job.out.str().find(k.message), std::string::npos) << k.what << job.out.str();
    }
}

TEST(SelectedOutput, ImmobileRegionSolutionsUpToTwoN) {
    // IMMOBIL solutions 1..N, then MOBIL solutions N + 1..2N.
    std::string table = row(kHead);
    for (int s = 1; s <= 4; ++s) table += row(values("react", s, 100.0 * s));
    SelJob job("immobile", table);
    int c = 0;
    for (int s = 1; s <= 4; ++s) {
        EXPECT_DOUBLE_EQ(job.get(1, true, c, 4, s), 100.0 * s + 3) << s;
        EXPECT_EQ(c, 0);
    }
}

TEST(SelectedOutput, HeaderOfMoreThan1000ColumnsStops) {
    std::string header;
    for (int k = 0; k < 1001; ++k) header += "c" + std::to_string(k) + "\t";
    SelJob job("wide", header + "\n");
    int c = 0;
    EXPECT_EQ(job.stops([&] { job.get(1, true, c); }), common::EXIT_ERROR);
    EXPECT_NE(job.out.str().find("columns in the header of \"temp.sel\""), std::string::npos);
}

}  // namespace
}  // namespace brisol_test
