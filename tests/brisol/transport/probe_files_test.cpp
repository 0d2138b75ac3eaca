// q3d_lesen on probe files written here in the probe file's formats: a cyclic
// file reading its own period, the layer mapping at the layer bounds, the
// totals and PROBEPER entries, heat outside the model, the four-value header,
// the question for a short file, a truncated file and values that are not
// finite numbers.
#include "brisol/transport/probe_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#include "brisol/model/value_check.h"
#include "brisol/model/well_record.h"
#include "common/console.h"
#include "common/edit_format.h"
#include "common/stop.h"

namespace {

namespace fs = std::filesystem;
using brisol::probes::FMT_Q3D_LINE_A;
using brisol::probes::FMT_Q3D_VALUES;

std::string row(std::string_view f, const std::vector<double>& v) {
    std::vector<common::FVal> x(v.begin(), v.end());
    return common::format_line(f, x);
}

// A probe file of `periods` blocks; block k carries heating flows -k W and
// totals of `ntot` values k, 2k, ...
std::string probe_file(const std::string& header, int periods, int ntot, bool cut = false) {
    std::ostringstream o;
    o << header << "\n";
    o << row(FMT_Q3D_VALUES, {-0.5, -1.0, -2.5, -10.0}) << "\n";
    o << row(FMT_Q3D_VALUES, {11.0, 12.0, 13.0, 14.0}) << "\n";
    for (int k = 1; k <= periods; ++k) {
        const double q = -double(k);
        o << row(FMT_Q3D_LINE_A, {86400.0 * k, q, q, q, q}) << "\n";
        o << row(FMT_Q3D_VALUES, {5.0, 6.0, 7.0, 8.0}) << "\n";
        if (cut && k == periods) return o.str();
        o << row(FMT_Q3D_VALUES, {0.0, 0.0, 0.0, 0.0}) << "\n";
        std::vector<double> t;
        for (int i = 1; i <= ntot; ++i) t.push_back(double(i * k));
        o << " totals" << row(FMT_Q3D_VALUES, t).substr(7) << "\n";  // labelled in columns 1-14
    }
    return o.str();
}

struct ProbeBox {
    brisol::State st;
    brisol::WellFields wf{1};
    fs::path dir = fs::temp_directory_path() / ("q3d_" + std::to_string(::getpid()));
    std::istringstream keys;
    std::ostringstream console;
    ProbeBox(int nprobes) {
        brisol::preset_records(st);
        auto& sc = st.STEUERCOM;
        sc.NLAY = 3, sc.NROW = 1, sc.NCOL = 1, sc.NCELL = 3, sc.N_comptot = 1;
        sc.NWELLS = nprobes, sc.SECPERUNIT = 1.0;
        st.STEUERZUS.NPROBE = nprobes, st.STEUERZUS.NLAYCOPY = 12;
        auto& fd = st.FELDDESK;
        fd.ZCENTRE = {-0.5, -1.5, -2.5}, fd.THICK = {1.0, 1.0, 1.0};
        fd.WELLLIST.assign(std::size_t(nprobes * wf.length()), 0.0);
        for (int w = 1; w <= nprobes; ++w) {
            wf.at(fd.WELLLIST, w, 1) = 1, wf.at(fd.WELLLIST, w, 2) = 1, wf.at(fd.WELLLIST, w, 3) = -1;
            wf.at(fd.WELLLIST, w, wf.WLINK()) = w;
        }
        fd.PROBEDATA.assign(std::size_t(nprobes * 6 * 13), 0.0);
        fd.PROBEPER.assign(std::size_t(20 * 12 * (nprobes + 1)), 0.0);
        fs::create_directories(dir);
    }
    ~ProbeBox() {
        common::console::redirect_for_tests(nullptr, nullptr);
        fs::remove_all(dir);
    }
    void file(int n, const std::string& text) {
        const fs::path p = dir / ("ews." + std::to_string(n));
        std::ofstream(p, std::ios::binary) << text;
        ASSERT_EQ(st.units.open(7000 + n, p.string()), 0);
    }
    void read(int kper, int nper, const std::string& answers = "") {
        keys.str(answers);
        common::console::redirect_for_tests(&keys, &console);
        brisol::probes::q3d_lesen(st, 0, nper, kper, 2.0);
    }
    double per(int kper, int slot, int entry) {
        const int W = st.STEUERZUS.NPROBE;
        return st.FELDDESK.PROBEPER[(std::size_t(kper - 1) * std::size_t(2 * W + 2) + std::size_t(slot - 1)) * 10 +
                                    std::size_t(entry - 1)];
    }
    double pd(int e, int pos) { return st.FELDDESK.PROBEDATA[std::size_t((e - 1) * 78 + pos)]; }
};

const char* HEAD6 = "    4    4  1.50000E+00  1.00000E+01  -5.0  20.0  ZYKLUS";

TEST(ProbeFiles, CyclicFilesReadTheirOwnPeriodAndMapLayers) {
    ProbeBox b(2);
    b.file(1, probe_file(HEAD6, 4, 7));
    b.file(2, probe_file("    6    4  1.5  10.0  -5.0  20.0  Cycle", 6, 8));
    b.read(6, 8);
    // File 1 (4 periods): period 6 reads block 2; file 2 (6 periods) block 6.
    EXPECT_EQ(b.pd(1, 2), 2.0);       // QH of layer 1: -(-2) W
    EXPECT_EQ(b.pd(2, 2), 6.0);
    // z = -1.0 is z + dz/2 of layer 2 and z - dz/2 of layer 1: it is layer 2's.
    EXPECT_EQ(b.pd(1, 6 + 2), 2.0);
    EXPECT_EQ(b.pd(1, 6 + 1), 12.0);  // TE of layer 2
    EXPECT_EQ(b.pd(1, 6 + 3), 6.0);   // TB of layer 2
    EXPECT_EQ(b.pd(1, 18), -5.0);
    EXPECT_EQ(b.pd(1, 20), 6.0);      // sum of QH over the layers
    EXPECT_EQ(b.st.NAMENCOM.TBOUNDHI, -5.0);
    // Totals of block 2 of file 1 (7 values: 2, 4, ..., 14), d = 2 s.
    EXPECT_EQ(b.per(6, 1, 1), -4.0);
    EXPECT_EQ(b.per(6, 1, 3), 12.0);
    EXPECT_EQ(b.per(6, 1, 7), 14.0);
    EXPECT_EQ(b.per(6, 1, 8), 0.0);
    EXPECT_EQ(b.per(6, 2, 8), 2.0 * 48.0);          // file 2, block 6, total 8
    EXPECT_EQ(b.per(6, 3 + 2, 8), 2.0 * 48.0);      // model copy, slot W + 1 + e
    EXPECT_EQ(b.per(6, 3, 1), -4.0 - 12.0);  // field total
    // The probe layer at -10 m lies below the model.
    EXPECT_NE(b.console.str().find("heat flow outside the model"), std::string::npos);
}

TEST(ProbeFiles, FourValueHeaderAndTheShortFileQuestion) {
    for (const char* answer : {"y\n", "Y\n"}) {
        ProbeBox b(1);
        b.file(1, probe_file("    2    4  1.5  10.0  nstress kmab radius dz", 2, 10));
        b.read(1, 3, answer);
        EXPECT_EQ(b.pd(1, 18), -10.0);
        EXPECT_EQ(b.pd(1, 24), 12.0);
        EXPECT_EQ(b.per(1, 1, 10), 10.0);
        EXPECT_NE(b.console.str().find("If you want REPEATING the file"), std::string::npos);
        EXPECT_EQ(b.st.STEUERZUS.PROBECONFIRMED, 1);
    }
    ProbeBox b(1);
    b.file(1, probe_file("    2    4  1.5  10.0  nstress", 2, 7));
    try {
        b.read(1, 3, "\n");
        FAIL() << "no stop";
    } catch (const common::Stop& s) {
        EXPECT_EQ(s.status, 1);
    }
    EXPECT_NE(b.console.str().find("FATALE ERROR in file ews.1 , NOT enough stress periods"),
              std::string::npos);
}

TEST(ProbeFiles, TruncatedFileStops) {
    ProbeBox b(1);
    b.file(1, probe_file(HEAD6, 2, 7, true));
    try {
        b.read(2, 2);
        FAIL() << "no stop";
    } catch (const common::Stop& s) {
        EXPECT_EQ(s.status, 1);
    }
    EXPECT_NE(b.console.str().find(" ERROR in q3d_lesen, file = ews.1 , time =  1.72800E+05"),
              std::string::npos);
}

// The records of a text with record `n` (from 1) replaced.
std::string with_record(const std::string& text, int n, const std::string& record) {
    std::istringstream in(text);
    std::string out, line;
    for (int k = 1; std::getline(in, line); ++k) out += (k == n ? record : line) + "\n";
    return out;
}

// A value of a probe file that is not a finite number, or a radius of
// influence that is not positive, stops the run with the message naming the
// file, the record and the value.
TEST(ProbeFiles, ValuesThatAreNotNumbersStop) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        int record;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {1, "    2    4  NaN  1.00000E+01  -5.0  20.0",
         "record 1: radius of influence = NaN is not > 0 !"},
        {1, "    2    4  0.0  1.00000E+01  -5.0  20.0",
         "record 1: radius of influence = 0 is not > 0 !"},
        {1, "    2    4  1.5  1.00000E+01  -Inf  20.0",
         "record 1: lowest temperature = -Infinity is not finite !"},
        {2, row(FMT_Q3D_VALUES, {-0.5, nan, -2.5, -10.0}),
         "record 2: layer coordinate 2 = NaN is not finite !"},
        {3, row(FMT_Q3D_VALUES, {11.0, 12.0, 13.0, inf}),
         "record 3: ground temperature 4 = Infinity is not finite !"},
        {4, row(FMT_Q3D_LINE_A, {nan, -1.0, -1.0, -1.0, -1.0}),
         "record 4: time = NaN is not finite !"},
        {4, row(FMT_Q3D_LINE_A, {86400.0, -1.0, nan, -1.0, -1.0}),
         "record 4: heating flow 2 = NaN is not finite !"},
        {5, row(FMT_Q3D_VALUES, {5.0, 6.0, 7.0, -inf}),
         "record 5: borehole temperature 4 = -Infinity is not finite !"},
        {6, row(FMT_Q3D_VALUES, {0.0, inf, 0.0, 0.0}),
         "record 6: cooling flow 2 = Infinity is not finite !"},
        {7, " totals" + row(FMT_Q3D_VALUES, {1, 2, 3, 4, 5, 6, nan}).substr(7),
         "record 7: period total 7 = NaN is not finite !"},
        // Finite values beyond what a probe (or a probe field) has.
        {1, "    2 2000  1.5  1.00000E+01  -5.0  20.0",
         "record 1: number of probe layers = 2000 is not in 1..1000 !"},
        {1, "    2    4  1e300  1.00000E+01  -5.0  20.0",
         "record 1: radius of influence = 1.000000+300 is not at most 1E5 !"},
        {1, "    2    4  1.5  1.00000E+01  -5.0  99999",
         "record 1: highest temperature = 99999 is not within -273.15..1000 !"},
        {2, row(FMT_Q3D_VALUES, {-0.5, 1.0e300, -2.5, -10.0}),
         "record 2: layer coordinate 2 = 1.000000+300 is not within -1E5..1E5 !"},
        {3, row(FMT_Q3D_VALUES, {11.0, 12.0, 13.0, -300.0}),
         "record 3: ground temperature 4 = -300 is not within -273.15..1000 !"},
        {4, row(FMT_Q3D_LINE_A, {-86400.0, -1.0, -1.0, -1.0, -1.0}),
         "record 4: time = -86400 is not >= 0 !"},
        {4, row(FMT_Q3D_LINE_A, {86400.0, -1.0, 2.0e12, -1.0, -1.0}),
         "record 4: heating flow 2 = 2000000000000 is not within -1E9..1E9 !"},
        {7, " totals" + row(FMT_Q3D_VALUES, {1, 2, 3, 4, 5, 6, 1.0e300}).substr(7),
         "record 7: period total 7 = 1.000000+300 is not within -1E9..1E9 !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ProbeBox b(1);
        b.file(1, with_record(probe_file(HEAD6, 2, 7), c.record, c.text));
        try {
            b.read(1, 2);
            FAIL() << "no stop";
        } catch (const common::Stop& s) {
            EXPECT_EQ(s.status, 1);
        }
        EXPECT_NE(
            b.console.str().find(" ERROR in q3d_lesen: file " +
                                 brisol::input_file_name(b.st, 7001) + ", " + c.message + "\n"),
            std::string::npos)
            << b.console.str();
    }
}

}  // namespace
