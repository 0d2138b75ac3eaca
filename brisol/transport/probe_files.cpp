// q3d_lesen. Each file is rewound and read from its header; a file with its
// repetition on takes its own period ((kper - 1) mod nstress) + 1. An end of
// file anywhere is a read error. A value that is not a finite number (or a
// radius of influence that is not positive) stops the run with the message
// naming the file, the record and the value. Probe heat that no model layer
// takes is reported once per file and period.
#include "brisol/transport/probe_files.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "brisol/input/word_splitters.h"
#include "brisol/model/listing.h"
#include "brisol/model/value_check.h"
#include "brisol/model/well_record.h"
#include "common/console.h"
#include "common/edit_format.h"
#include "common/lower_case.h"
#include "common/stop.h"

namespace brisol::probes {
namespace {

// Loads the probe data of one stress period into two tables: PROBEDATA, with a block per probe
// well, and PROBEPER, with totals per period. For each well linked to a probe, its file is read
// from the top, earlier periods are skipped, and the flows are spread over the model layers of the
// well's column. The read helpers throw this type on failure, and the single handler at the end of
// q3d_lesen reports the file and the last time read, then stops the run.
struct ReadFail {};

// Reads one record of unit u; an end of file or an error is a read failure.
std::string next(State& st, int u) {
    std::string r;
    if (st.units.read_record(u, r) != common::IO_OK) throw ReadFail{};
    return r;
}

// Reads `count` values of the record with `format` into v (blank fields 0).
void values(const std::string& rec, std::string_view format, std::vector<double>& v,
            std::size_t count) {
    v.assign(count, 0.0);
    // The targets refer to the elements of v, so v gets its full size first and must not be
    // resized before the read.
    std::vector<common::ReadTarget> t;
    for (double& x : v) t.emplace_back(x);
    if (common::read_formatted(rec, format, t) == common::IO_ERROR) throw ReadFail{};
}

// The sizes of a probe file's values that a real probe (or probe field)
// keeps to: coordinates within +-1E5 m, heat flows and period totals within
// +-1E9 W, at most 1000 probe layers (the values of one record), a radius
// of influence of at most 1E5 m, times within a million years.
constexpr ValueRange COORDINATE_RANGE{-1.0e5, 1.0e5, true, true, "within -1E5..1E5", {}, "finite"};
constexpr ValueRange FLOW_RANGE{-1.0e9, 1.0e9, true, true, "within -1E9..1E9", {}, "finite"};
constexpr ValueRange LAYER_COUNT{1.0, 1000.0, true, true, "in 1..1000"};
constexpr ValueRange RADIUS_RANGE{0.0, 1.0e5, false, true, "> 0", "at most 1E5"};
constexpr ValueRange TIME_RANGE{0.0,   LONGEST_TIME_SECONDS, true, true, ">= 0",
                                "at most 3.1536E+13 (a million years)", "finite"};

// The values of the record just read on unit u must be finite numbers in `range`.
void check_values(State& st, int IOUT, int u, std::string_view what, const std::vector<double>& v,
                  const ValueRange& range) {
    for (std::size_t i = 0; i < v.size(); ++i)
        check_input_value(st, IOUT, {"q3d_lesen", u},
                          std::string(what) + " " + std::to_string(i + 1), v[i], range);
}

}  // namespace

void q3d_lesen(State& st, int IOUT, int NPERmod, int KPER, double PERLEN) {
    const STEUERCOM& sc = st.STEUERCOM;
    FELDDESK& fd = st.FELDDESK;
    const int NT = sc.N_comptot;
    const WellFields wf{NT};
    const int W = st.STEUERZUS.NPROBE;
    const std::size_t block =
        std::size_t(probe_block_length(sc.NLAY, st.STEUERZUS.NLAYCOPY));
    const double su = sc.SECPERUNIT;
    // Clears the blocks of the previous period, which may have had more probe wells.
    std::fill(fd.PROBEDATA.begin(), fd.PROBEDATA.end(), 0.0);
    auto per = [&](int slot, int entry) -> double& {
        // Each period owns 2W + 2 slots of 10 entries: slots 1..W for the wells, W + 1 for their
        // sum, and W + 1 + e for a second value of well e. With W = 3, period 2, slot 4, entry 8
        // lies at (8 + 3) * 10 + 7 = 117.
        const std::size_t i =
            (std::size_t(KPER - 1) * std::size_t(2 * W + 2) + std::size_t(slot - 1)) * 10 +
            std::size_t(entry - 1);
        VERIFY(i < fd.PROBEPER.size(), "probe period table too small");
        return fd.PROBEPER[i];
    };
    const std::size_t nrow = std::size_t(sc.NROW), ncol = std::size_t(sc.NCOL);
    int e = 0, repeats = 0, nstress = 0;
    double tlast = 0.0;
    std::string name;
    try {
        for (int w = 1; w <= sc.NWELLS; ++w) {
            const int pn = int(wf.at(fd.WELLLIST, w, wf.WLINK()));
            if (pn <= 0) continue;
            // Counts probe wells only, so blocks and slots follow each other without gaps for
            // ordinary wells.
            ++e;
            // Checked before the span is formed, as it would otherwise reach past the table.
            VERIFY(e <= W && std::size_t(e) * block <= fd.PROBEDATA.size(),
                   "more probe wells in the period than the probe table holds");
            const std::span<double> pb(fd.PROBEDATA.data() + std::size_t(e - 1) * block, block);
            name = "ews." + std::to_string(pn);
            // The message format prints the name with A6, so "ews.3" is filled up to six
            // characters.
            if (name.size() < 6) name.resize(6, ' ');
            const int u = 7000 + pn;
            st.units.rewind(u);
            // Header.
            std::string head = common::lower_copy(next(st, u));
            head.resize(ZEILE_LINE, ' ');
            bool cycle = head.find("zyklus") != std::string::npos ||
                         head.find("cycle") != std::string::npos;
            ZeileWords words;
            ZEILE(head, words, 5);
            int kmab = 0;
            double radius = 0.0, dz1 = 0.0, tminp = -10.0, tmaxp = 12.0;
            if (common::read_formatted(words[0], "(I70)", {nstress}) != common::IO_OK ||
                common::read_formatted(words[1], "(I70)", {kmab}) != common::IO_OK ||
                common::read_formatted(words[2], "(F70.0)", {radius}) != common::IO_OK ||
                common::read_formatted(words[3], "(F70.0)", {dz1}) != common::IO_OK)
                throw ReadFail{};
            // An older or newer header is told apart by its fifth word: if that is the label
            // "nstress", no temperature limits are given and -10 and 12 stay. Otherwise the line
            // is split again into six words to reach both limits.
            if (words[4].find("nstress") == std::string::npos) {
                ZEILE(head, words, 6);
                if (common::read_formatted(words[4], "(F70.0)", {tminp}) != common::IO_OK ||
                    common::read_formatted(words[5], "(F70.0)", {tmaxp}) != common::IO_OK)
                    throw ReadFail{};
            }
            if (kmab < 1) throw ReadFail{};
            const InputPlace head_place{"q3d_lesen", u};
            // Has to come before the count is used to size the value arrays.
            check_input_value(st, IOUT, head_place, "number of probe layers", kmab, LAYER_COUNT);
            check_input_value(st, IOUT, head_place, "radius of influence", radius, RADIUS_RANGE);
            check_input_value(st, IOUT, head_place, "lowest temperature", tminp,
                              TEMPERATURE_RANGE);
            check_input_value(st, IOUT, head_place, "highest temperature", tmaxp,
                              TEMPERATURE_RANGE);
            // Despite the names, TBOUNDHI collects the smallest lower limit and TBOUNDLO the
            // largest upper limit, so the range only widens from file to file.
            st.NAMENCOM.TBOUNDHI = std::min(st.NAMENCOM.TBOUNDHI, tminp);
            st.NAMENCOM.TBOUNDLO = std::max(st.NAMENCOM.TBOUNDLO, tmaxp);
            // Too few periods.
            if (nstress < NPERmod && !cycle) {
                // The highest confirmed probe number is kept, so a file accepted once is not asked
                // about again in later periods.
                if (pn <= st.STEUERZUS.PROBECONFIRMED) {
                    cycle = true;
                } else {
                    common::console::write_formatted(FMT_Q3D_FEW, {name});
                    std::string ans = common::lower_copy(common::console::read_answer());
                    // An empty answer counts as no and ends the run.
                    if (!ans.empty() && ans[0] == 'y') {
                        cycle = true;
                        st.STEUERZUS.PROBECONFIRMED = pn;
                    } else {
                        common::console::write_formatted(FMT_Q3D_FATAL, {name});
                        common::console::pause("");
                        common::stop_run(1);
                    }
                }
            }
            // A block has six places per layer, and the layer loop below leaves the first of them
            // free. The header values use that place in the first five groups, so the block needs
            // at least five groups even for a thin model.
            pb[0] = KPER, pb[6] = kmab, pb[12] = radius, pb[18] = tminp, pb[24] = tmaxp;
            std::vector<double> z, te, a, tb, c, tot;
            values(next(st, u), FMT_Q3D_VALUES, z, std::size_t(kmab));
            check_values(st, IOUT, u, "layer coordinate", z, COORDINATE_RANGE);
            values(next(st, u), FMT_Q3D_VALUES, te, std::size_t(kmab));
            check_values(st, IOUT, u, "ground temperature", te, TEMPERATURE_RANGE);
            // This file's own period.
            const int kp = KPER <= nstress || !cycle ? KPER : ((KPER - 1) % nstress) + 1;
            // A period takes four records: heating flows, borehole temperatures, cooling flows and
            // totals. For kp = 3, eight records are passed over.
            for (int s = 0; s < (kp - 1) * 4; ++s) next(st, u);
            const int L = sc.NLAY;
            pb[std::size_t(6 * L + 2)] = pb[std::size_t(6 * L + 4)] = 0.0;
            // The time stands before the layer values, hence one value more; it is removed below
            // so that a, c and z share one index.
            values(next(st, u), FMT_Q3D_LINE_A, a, std::size_t(kmab) + 1);
            check_input_value(st, IOUT, {"q3d_lesen", u}, "time", a[0], TIME_RANGE);
            tlast = a[0];
            a.erase(a.begin());
            check_values(st, IOUT, u, "heating flow", a, FLOW_RANGE);
            values(next(st, u), FMT_Q3D_VALUES, tb, std::size_t(kmab));
            check_values(st, IOUT, u, "borehole temperature", tb, TEMPERATURE_RANGE);
            values(next(st, u), FMT_Q3D_VALUES, c, std::size_t(kmab));
            check_values(st, IOUT, u, "cooling flow", c, FLOW_RANGE);
            std::string dline = next(st, u);
            dline.resize(ZEILE_LINE, ' ');
            ZeileWords dw;
            ZEILE(dline, dw, 10);
            auto blank = [](const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; };
            // The totals line comes in three lengths: a blank ninth word means 7 values, a blank
            // tenth 8, otherwise 10. The resize below sets the absent ones to 0.
            const std::size_t ntot = blank(dw[8]) ? 7 : blank(dw[9]) ? 8 : 10;
            values(dline, FMT_Q3D_VALUES, tot, ntot);
            check_values(st, IOUT, u, "period total", tot, FLOW_RANGE);
            tot.resize(10, 0.0);
            // Period totals.
            const double d = PERLEN * su;
            // Turns W into J over the period and reverses the sign of the first two: 2000 W over
            // 30 days gives -2000 * 2592000 = -5.184E9 J. Entries 7, 9 and 10 are not multiplied
            // by time.
            const double entry[10] = {-tot[0] * d, -tot[1] * d, tot[2] * d, tot[3] * d, tot[4] * d,
                                      tot[5] * d, tot[6],       tot[7] * d, tot[8],     tot[9]};
            for (int k = 1; k <= 10; ++k) per(e, k) = entry[k - 1];
            per(W + 1 + e, 8) = entry[7];
            // Entries 7, 9 and 10 are left out of the sum over wells. The slot is added to without
            // being cleared here, so reading a period twice would count it twice.
            for (int k : {1, 2, 3, 4, 5, 6, 8}) per(W + 1, k) += entry[k - 1];
            // Layer mapping onto the well's column.
            const int row = int(wf.at(fd.WELLLIST, w, WellFields::WROW));
            // The stored column may carry a minus sign, which must not enter the index below.
            const int col = std::abs(int(wf.at(fd.WELLLIST, w, WellFields::WCOL)));
            std::vector<char> taken(std::size_t(kmab), 0);
            for (int k = 1; k <= L; ++k) {
                // Columns run fastest, then rows, then layers: with 10 rows and 20 columns, layer
                // 2, row 3, column 4 gives (10 + 2) * 20 + 3 = 243.
                const std::size_t m = (std::size_t(k - 1) * nrow + std::size_t(row - 1)) * ncol +
                                      std::size_t(col - 1);
                const double zc = fd.ZCENTRE[m], h = fd.THICK[m] / 2.0;
                double QH = 0, QC = 0, sTE = 0, sTB = 0;
                int cnt = 0;
                for (int i = 0; i < kmab; ++i) {
                    const std::size_t ii = std::size_t(i);
                    // The lower face is excluded and the upper included, so a probe point on the
                    // face between two layers is taken once, by the lower one. A layer 10 thick
                    // centred at -15 takes -20 < z <= -10.
                    if (!(zc - h < z[ii] && z[ii] <= zc + h)) continue;
                    taken[ii] = 1;
                    // Flows change sign and go from W to J per time unit: 50 W with days as the
                    // unit becomes -4.32E6.
                    QH -= su * a[ii], QC -= su * c[ii];
                    // Probe layers with practically no flow are left out of the mean temperatures,
                    // though their flow is still summed.
                    if (std::abs(a[ii]) > 1e-5 || std::abs(c[ii]) > 1e-5) sTE += te[ii], sTB += tb[ii], ++cnt;
                }
                const std::size_t b = std::size_t(6 * (k - 1));
                pb[b + 1] = cnt > 0 ? sTE / cnt : 0.0;
                pb[b + 2] = QH;
                pb[b + 3] = cnt > 0 ? sTB / cnt : 0.0;
                pb[b + 4] = QC;
                // The group after the last model layer holds the column sums of heating and
                // cooling.
                pb[std::size_t(6 * L + 2)] += QH, pb[std::size_t(6 * L + 4)] += QC;
            }
            double left = 0.0;
            for (int i = 0; i < kmab; ++i)
                if (!taken[std::size_t(i)]) left += a[std::size_t(i)] + c[std::size_t(i)];
            if (left != 0.0)
                to_console_then_listing(
                    st, IOUT,
                    common::format_line("(' WARNING in q3d_lesen, file = ',A6,', heat flow outside "
                                        "the model (W) = ',1PE12.5)",
                                        {name, left}));
            // Counted in the first period only, so the notice about repetition does not return in
            // later ones.
            if (nstress < NPERmod && KPER == 1) ++repeats;
        }
    } catch (const ReadFail&) {
        // Times in the file are in seconds; the message gives the model's time unit.
        const std::string text = common::format_line(FMT_Q3D_ERROR, {name, tlast / su});
        to_console_then_listing(st, IOUT, text);
        common::console::pause("");
        common::stop_run(1);
    }
    if (repeats > 0 && nstress < NPERmod && KPER == 1)
        to_console_then_listing(st, IOUT, common::format_line(FMT_Q3D_REPEAT, {}));
}

}  // namespace brisol::probes
