// BOHRGEOM. Radii in m; the radius list is the first layer of RA, entry i the
// inner radius of the pipe of probe column i (its wall lies outside).
#include "calvex/utube/borehole_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "calvex/jobinput/dialog_console.h"
#include "calvex/jobinput/job_error_file.h"
#include "calvex/utube/materials.h"
#include "common/console.h"
#include "common/edit_format.h"
#include "common/lower_case.h"
#include "common/stop.h"

namespace calvex {

namespace {

namespace console = common::console;

// The factors and margins are single-precision literals widened to double, so k02 is about
// 0.200000003 and not 0.2. Writing them as plain double literals would shift the radii and the
// space checks in their last digits.
constexpr double k02 = double(0.2f);
constexpr double k08 = double(0.8f);
constexpr double k09 = double(0.9f);
constexpr double k095 = double(0.95f);
constexpr double kMargin2mm = double(0.002f);
constexpr double kMargin5mm = double(0.005f);
constexpr double kMarginHalfMm = double(0.0005f);
constexpr double kMargin1mm = double(0.001f);
constexpr double kStep1 = double(1e-5f);
constexpr double kStep2 = double(2e-5f);
constexpr double kDeepGradient = double(0.033f);  // K/m below the probe
// Cell type of the top layer in the columns outside the borehole; grid() sets it.
constexpr int kGroundTop = -8888;

constexpr std::string_view kSpaceWarning = "WARNUNG: Rohr-Radien (aussen) nicht möglich !";
constexpr std::string_view kSpaceWarningU =
    "WARNUNG: Rohr-Radien (aussen) nicht möglich (z.B. zu wenig Raum für Verfüllung) !";
// A2 takes both letters of ANLTYP, and the slash starts a new record, so refuse() writes two
// lines.
constexpr std::string_view kNoLayoutFormat =
    "(' FEHLER: keine Sonde für Medium und Anlagenart/Zirkulation \"',A2,'\" möglich',"
    "/,'   (Anlagenart h, k oder o; Zirkulation z, Z, r, R, g, G, u oder d) !')";
constexpr std::string_view kTooFewCells =
    " FEHLER: zu wenige radiale Zellen (ima) für Sonde und Bohrloch !";

// Type code and column count from the fluid and the two plant letters.
void probe_type(bool water, char plant, char letter, int& type, int& columns) {
    // The case of the second letter carries the sign of the type: with water, 'z' gives 2 and 'Z'
    // gives -2. The plant letter is compared as it stands, so a capital there gives type 0.
    const bool capital = letter >= 'A' && letter <= 'Z';
    const char l = common::lower_letter(letter);
    const int sign = capital ? -1 : 1;
    if (water) {
        columns = 2;
        type = l == 'z' ? 2 * sign : l == 'u' ? 25 * sign : l == 'g' ? 28 * sign : 0;
        return;
    }
    if (plant == 'h' || plant == 'o') {
        // The second letter plays no part here; case 'd' below likewise ignores its sign, so 'D'
        // also gives 4.
        type = 3;
        columns = 3;
    } else if (plant == 'k') {
        switch (l) {
            case 'd':
                type = 4;
                columns = 4;
                return;
            case 'u':
                type = 5 * sign;
                break;
            case 'z':
                type = 6 * sign;
                break;
            case 'r':
                type = 7 * sign;
                break;
            case 'g':
                type = 8 * sign;
                break;
            default:
                type = 0;
                columns = 0;
                return;
        }
        columns = 5;
    } else {
        type = 0;
    }
}

// Works through one request. largest_pipe() and set_radii() leave the largest pipe and the length
// of the radius list in members, probe_columns() writes the head records in layer 1, and grid()
// builds the cells from all of these. The lasting results go into the referenced state, job and
// arrays.
class Layout {
  public:
    Layout(State& state, JobValues& job, UTubeArrays& a, int request)
        : state_(state), e_(state.ewscom), job_(job), a_(a), request_(request) {}

    // A full request derives the type from the plant letters, then sets up columns and grid.
    // REQUEST_PROBE_ONLY relies on the KREISTYP and NSAEUL already in the state and renews only
    // the radius list and the head records of layer 1.
    void run() {
        const bool second = request_ == REQUEST_PROBE_ONLY;
        const bool water = e_.IMEDIUM < 0;
        if (!second) {
            e_.KENNWP = {double(7.935f), double(-0.0845f), 0.0};
            e_.ABWAERMEKW = e_.QABWAERME;
            e_.IFMINJOB = e_.IFMIN;
            e_.ZSTEUER = water && e_.IFMIN == 1 ? 0 : -99;
            // Converted in place, so this belongs to the full request; the probe-only request must
            // not divide again.
            e_.FILMEFF /= 100.0;
            // Must read the letters before LOWERN below, because their case decides the sign of
            // KREISTYP.
            probe_type(water, job_.ANLTYP[0], job_.ANLTYP[1], e_.KREISTYP, e_.NSAEUL);
            // Type -5 comes from plant 'k' with a capital 'U' and is refused like an unknown
            // combination.
            if (e_.KREISTYP == 0 || e_.KREISTYP == -5) refuse();
            // A weighted mean of the borehole radius and the summed outer radii of both legs, so
            // it lies between the two. With a borehole of 0.075 and two legs of 0.016 + 0.003, it
            // is 0.015 + 0.8 * 0.038 = 0.0454.
            if (water && std::abs(e_.KREISTYP) == 25)
                job_.RROHR = k02 * job_.RBOHR +
                             k08 * (job_.DWINNEN + job_.DWAUSSEN + job_.RINNEN + job_.RAUSSEN);
            common::LOWERN(job_.ANLTYP, 2);
            char& l = job_.ANLTYP[1];
            // From here the letters no longer tell z, r and g apart, nor the sign; later steps
            // must go by KREISTYP.
            if (l == 'z' || l == 'r' || l == 'g') l = 'e';
        }
        e_.iringmax = e_.NSAEUL;
        // Has to come before probe_columns(), which for type 28 rewrites RINNEN and RAUSSEN, and
        // with them which wall belongs to the largest radius.
        largest_pipe(second);
        if (!second) {
            for (int i = 1; i <= e_.NSAEUL; ++i) e_.kmai[static_cast<std::size_t>(i - 1)] = e_.kmab;
            e_.IAUS = e_.IEIN = e_.IKM1 = e_.IKM2 = e_.IKM3 = e_.IKOND = 0;
        }
        probe_columns();
        if (second) return;
        // Each layer copies the one above, which carries the head record of layer 1 down to kma.
        // This must precede grid(), whose entry at layer ITURN would otherwise be overwritten or
        // spread downwards.
        for (int c = 1; c <= e_.NSAEUL; ++c)
            for (int k = 1; k < e_.kma; ++k)
                for (int f = 1; f <= 25; ++f) a_.saeule(f, k + 1, c) = a_.saeule(f, k, c);
        grid();
        // A space warning does not stop the run: the grid is still built and the user confirms
        // afterwards. A probe-only request has returned by then, so it warns without a pause.
        if (space_warning_) pause_for_enter();
    }

  private:
    [[noreturn]] void refuse() {
        for (const std::string& line :
             common::format_records(kNoLayoutFormat, {std::string_view(job_.ANLTYP)}))
            write_console_and_error_file(state_.units, line);
        pause_for_enter();
        common::stop_run(common::EXIT_ERROR);
    }

    [[noreturn]] void too_few_cells() {
        write_console_and_error_file(state_.units, kTooFewCells);
        pause_for_enter();
        common::stop_run(common::EXIT_ERROR);
    }

    // Finds the largest inner radius and the wall that goes with it; grid() starts the backfill at
    // their sum. On equal radii the earlier pipe keeps its wall, as the comparisons are strict.
    // For type 25 RROHR is a computed ring without a wall, hence 0.
    void largest_pipe(bool second) {
        const double r1 = job_.RINNEN, r2 = job_.RAUSSEN, rE = job_.RROHR;
        const double a = std::max(r1, 0.0);
        double w = r1 > 0.0 ? job_.DWINNEN : 0.0;
        if (r2 > a) w = job_.DWAUSSEN;
        if (rE > std::max(r2, a)) w = std::abs(e_.KREISTYP) == 25 ? 0.0 : job_.DWROHR;
        rmax_ = second ? 0.0 : std::max({r1, r2, rE});
        wmax_ = second ? 0.0 : w;
    }

    // Entry i counts from 1 and is the RA value of column i in layer 1, so writing the list
    // already writes part of the grid.
    double& list(int i) { return a_.RA[static_cast<std::size_t>(i - 1)]; }

    void warn(std::string_view first, std::string_view format,
              std::initializer_list<common::FVal> v) {
        write_console_and_error_file(state_.units, first);
        write_console_and_error_file(state_.units, common::format_line(format, v));
        space_warning_ = true;
    }

    // Demands fewer radii than ima, so at least one column remains for the ground: three radii
    // with ima = 3 stop the run. The order given is the column order and need not ascend.
    void set_radii(std::initializer_list<double> radii) {
        if (static_cast<int>(radii.size()) >= e_.ima) too_few_cells();
        int i = 0;
        for (double r : radii) list(++i) = r;
        entries_ = i;
    }

    // Material numbers count from 1, hence n - 1 for the row. The number itself is kept in field
    // 24 beside the three properties.
    void material(int column, int n) {
        const auto& row = e_.mattab.rows[static_cast<std::size_t>(n - 1)];
        a_.saeule(15, 1, column) = row[0];
        a_.saeule(16, 1, column) = row[1];
        a_.saeule(17, 1, column) = row[2];
        a_.saeule(24, 1, column) = n;
    }

    void flow(int column, double m) {
        a_.saeule(6, 1, column) = m;
        a_.saeule(18, 1, column) = m;
        a_.saeule(21, 1, column) = m;
    }

    // One invalid number replaces all three: {3, 0, 9} with defaults {2, 1} becomes {2, 1, 9}, so
    // the valid 3 is lost too.
    void call_matdia(const std::array<int, 2>& defaults) {
        auto& M = e_.mattab.numbers;
        // A number outside the ten materials (a job file edited by hand) takes
        // the defaults, as an unset one does.
        if (std::any_of(M.begin(), M.end(), [](int n) { return n < 1 || n > MATERIAL_COUNT; }))
            M = {defaults[0], defaults[1], 9};
        MATDIA(state_, M);
    }

    // Radius list and space check of each probe type.
    void radii_and_space(int t) {
        const double rB = job_.RBOHR, rE = job_.RROHR, wE = job_.DWROHR;
        double r1 = job_.RINNEN, w1 = job_.DWINNEN, r2 = job_.RAUSSEN, w2 = job_.DWAUSSEN;
        // 1.5 r1 held between 0.8 rE and 0.9 rE, and below it 2 r1 held between 0.9 rE and 0.95
        // rE, so r3 <= r4 < rE whatever r1 is. For rE = 0.05 and r1 = 0.028 they are 0.042 and
        // 0.0475.
        const double ri3 = std::min(k09 * rE, std::max(k08 * rE, 1.5 * r1));
        const double ri4 = std::min(k095 * rE, std::max(k09 * rE, 2.0 * r1));
        switch (t) {
            case 2:
                if (rB < rE + wE || rE < r1 + w1)
                    warn(kSpaceWarning,
                         "(' Bohrloch=',1P,E10.3,', Verrohrung=',E10.3,', U-Rohr=',E10.3,' m')",
                         {rB, rE + wE, r1 + w1});
                set_radii({r1, rE});
                break;
            case 25:
                // With RROHR as run() computes it, this margin of 2 mm means that the legs leave
                // less than 2.5 mm of the borehole radius, since rB - rE is 0.8 of that room.
                if (rE > rB - kMargin2mm)
                    warn(kSpaceWarningU,
                         "(' Bohrloch=',1P,E10.3,', innerer/äußerer U-Rohrschenkel=',E10.3,E10.3,"
                         "' m')",
                         {rB, r1 + w1, r2 + w2});
                // The borehole radius is already the last entry, which is why grid() adds no
                // backfill rings for type 25.
                set_radii({r1, r2, rE, rB});
                break;
            case 28:
                // Makes column 2 the larger pipe and stores the radii back in the job. The check
                // then adds both outer radii, because the pipes lie side by side.
                r2 = std::max(rE, r2);
                r1 = std::min(r1, r2);
                job_.RINNEN = r1;
                job_.RAUSSEN = r2;
                if (rB < r1 + w1 + r2 + w2)
                    warn(kSpaceWarning,
                         "(' Bohrloch=',1P,E10.3,', Verrohrung=',E10.3,', Rohr im Zement=',E10.3,"
                         "' m')",
                         {rB, r2 + w2, r1 + w1});
                set_radii({r1, r2});
                break;
            case 3:
                if (rE + wE > rB - kMargin5mm)
                    warn(kSpaceWarning, "(' Bohrloch=',1P,E10.3,', Verrohrung=',E10.3,' m')",
                         {rB, rE + wE});
                set_radii({k08 * rE, k09 * rE, rE});
                break;
            case 4:
                // The tiny steps keep the two inner rings beyond r1 when the pipe is wide, up to
                // their caps. For rE = 0.05 and r1 = 0.042 the rings are 0.04201 and 0.045.
                set_radii({r1, std::min(k09 * rE, std::max(k08 * rE, r1 + kStep1)),
                           std::min(k095 * rE, std::max(k09 * rE, r1 + kStep2)), rE});
                break;
            case 5:
                // The factor 2 stands for two inner pipes of the same size side by side, entered
                // below as two columns of radius r1.
                if (rE + wE > rB - kMargin5mm || k09 * rE < 2.0 * (r1 + w1))
                    warn(kSpaceWarning,
                         "(' Bohrloch=',1P,E10.3,', Verdampfer=',E10.3,', Innen=',E10.3,' m')",
                         {rB, rE + wE, r1 + w1});
                set_radii({r1, r1, ri3, ri4, rE});
                break;
            case 6:
                if (r2 + w2 > rB - kMarginHalfMm || rE + wE > r2 - kMargin1mm || k09 * rE < r1 + w1)
                    warn(kSpaceWarning,
                         "(' Bohrloch=',1P,E10.3,', Verrohrung=',E10.3,', Verdampfer=',E10.3,"
                         "', Innen=',E10.3,' m')",
                         {rB, r2 + w2, rE + wE, r1 + w1});
                set_radii({r1, ri3, ri4, rE, r2});
                break;
            default:  // 7 and 8
                if (r2 + w2 + r1 + w1 > rB - kMargin5mm || r2 - kMargin1mm < rE + wE)
                    warn(kSpaceWarning,
                         "(' Bohrloch=',1P,E10.3,', Verrohrung=',E10.3,', Verdampfer=',E10.3,"
                         "', Rohr im Zement=',E10.3,' m')",
                         {rB, r2 + w2, rE + wE, r1 + w1});
                // The pipe in the cement comes last although its radius may be smaller than r2;
                // grid() therefore restarts the inner radius at this column and again after it.
                set_radii({k08 * rE, k09 * rE, rE, r2, r1});
                break;
        }
    }

    // Roles, materials and head records of the probe columns of a type.
    struct Design {
        int type;                     ///< |KREISTYP|
        // The sign of the type swaps the two columns: type 2 takes IAUS 1 and IEIN 2, type -2
        // takes 2 and 1.
        std::array<int, 4> water;     ///< IAUS, IEIN of the positive, then of the negative type
        std::array<int, 3> km;        ///< IKM1, IKM2, IKM3
        std::array<int, 2> defaults;  ///< material defaults of MATDIA (the backfill takes 9)
        std::array<int, 5> codes;     ///< codes of the refrigerant-side columns (0: none)
        std::string_view walls;       ///< per column: i w1, o w2, e wE, . none
        std::string_view materials;   ///< per column: 1 M1, 2 M2, . none
        char flows;                   ///< w water circuit, z with field 20 cleared, r with TKLIMAX
    };
    // Each walls and materials string needs one character per column, as many as probe_type()
    // returns for the type, because the length of walls drives the loop in probe_columns().
    static constexpr Design kDesigns[] = {
        {2, {1, 2, 2, 1}, {0, 0, 0}, {2, 1}, {0, 0, 0, 0, 0}, "ie", "12", 'z'},
        {25, {2, 1, 2, 1}, {0, 0, 0}, {2, 2}, {0, 0, 0, 0, 0}, "io", "12", 'w'},
        {28, {2, 1, 1, 2}, {0, 0, 0}, {1, 2}, {0, 0, 0, 0, 0}, "io", "12", 'w'},
        {3, {0, 0, 0, 0}, {1, 2, 3}, {1, 1}, {2, 3, 1, 0, 0}, "..e", "..1", ' '},
        {4, {0, 0, 0, 0}, {2, 3, 4}, {1, 2}, {6, 2, 3, 1, 0}, "i..e", "2..1", ' '},
        {5, {1, 2, 1, 2}, {3, 4, 5}, {1, 2}, {0, 0, 2, 3, 1}, "ii..e", "22..1", 'r'},
        {6, {1, 5, 5, 1}, {2, 3, 4}, {1, 2}, {0, 2, 3, 1, 0}, "i..eo", "2..11", 'r'},
        {7, {5, 4, 4, 5}, {1, 2, 3}, {1, 2}, {2, 3, 1, 0, 0}, "..eoi", "..112", 'r'},
        {8, {5, 4, 4, 5}, {1, 2, 3}, {1, 2}, {2, 3, 1, 0, 0}, "..eoi", "..112", 'r'},
    };

    void probe_columns() {
        const int type = e_.KREISTYP;
        const int t = std::abs(type);
        const Design* design = nullptr;
        for (const Design& d : kDesigns)
            if (d.type == t) design = &d;
        if (design == nullptr) return;
        radii_and_space(t);
        const Design& d = *design;
        e_.IAUS = d.water[type > 0 ? 0 : 2];
        e_.IEIN = d.water[type > 0 ? 1 : 3];
        e_.IKM1 = d.km[0];
        e_.IKM2 = d.km[1];
        e_.IKM3 = d.km[2];
        e_.IKOND = t == 4 ? 1 : 0;
        // The material numbers must be settled here, before material() uses them to index the
        // table.
        call_matdia(d.defaults);
        const auto& M = e_.mattab.numbers;
        for (int c = 1; c <= static_cast<int>(d.walls.size()); ++c) {
            const std::size_t j = static_cast<std::size_t>(c - 1);
            // A code of 0 leaves field 1 alone; for the water columns it is set further down.
            if (d.codes[j] != 0) a_.saeule(1, 1, c) = d.codes[j];
            const char wall = d.walls[j];
            if (wall != '.')
                a_.saeule(2, 1, c) = wall == 'i'   ? job_.DWINNEN
                                     : wall == 'o' ? job_.DWAUSSEN
                                                   : job_.DWROHR;
            if (d.materials[j] != '.') material(c, M[d.materials[j] == '1' ? 0 : 1]);
        }
        if (d.flows == ' ') return;
        const double m = e_.ZIRKRATE;
        a_.saeule(1, 1, e_.IAUS) = a_.IPERART.empty() ? 0.0 : a_.IPERART[0];
        a_.saeule(1, 1, e_.IEIN) = -1.0;
        // The same rate enters with opposite signs: a ZIRKRATE of 0.4 gives -0.4 in column IAUS
        // and 0.4 in column IEIN.
        flow(e_.IAUS, -m);
        flow(e_.IEIN, m);
        if (d.flows == 'z') a_.saeule(20, 1, e_.IAUS) = 0.0;
        if (d.flows == 'r') a_.saeule(19, 1, e_.IEIN) = e_.TKLIMAX;
    }

    void grid();

    State& state_;
    EWSCOM& e_;
    JobValues& job_;
    UTubeArrays& a_;
    int request_;
    double rmax_ = 0.0;
    double wmax_ = 0.0;
    // Radii set by set_radii(); grid() appends the backfill rings after them.
    int entries_ = 0;
    bool space_warning_ = false;
};

// Extends the radius list to ima columns, lays out the layers, then fills cell sizes, types,
// properties and temperatures. It needs the list and the walls in field 2 from probe_columns().
void Layout::grid() {
    const int ima = e_.ima;
    const int kma = e_.kma;
    const int kmab = e_.kmab;
    const int type = e_.KREISTYP;
    const int t = std::abs(type);
    std::fill(a_.WINKEL.begin(), a_.WINKEL.end(), 0.0);
    std::fill(a_.TGEFR.begin(), a_.TGEFR.end(), 0.0);

    // Backfill rings of equal area between the largest pipe and the borehole.
    const double rB = job_.RBOHR;
    int V = entries_;
    if (t != 25) {
        const double ro = rmax_ + wmax_;
        const double D = rB * rB - ro * ro;
        const int N = ima <= 21 ? 2 : ima <= 51 ? 3 : 4;
        std::vector<double> rings;
        // Radii follow from equal shares of D, the difference of squared radii. For rB = 0.1, ro =
        // 0.04 and N = 3, D is 0.0084 and the rings end at 0.0663, 0.0849 and 0.1. A pipe wider
        // than half the borehole gets one single ring.
        if (rmax_ <= 0.5 * rB)
            for (int j = 1; j <= N - 1; ++j) rings.push_back(std::sqrt(ro * ro + j * D / N));
        rings.push_back(rB);
        if (V + static_cast<int>(rings.size()) >= ima) too_few_cells();
        for (double r : rings) list(++V) = r;
    }
    // Near field up to column h, far field out to Rmax. A near field that the
    // borehole columns already fill starts the far field behind them.
    const int h = std::max(ima / 2, V);
    if (V < h) {
        // The root spreads the ratio of borehole to first radius over h - V + 1 steps. With rB =
        // 0.1, list(1) = 0.0125, V = 4 and h = 6, q1 is 2 and the next radii are 0.2 and 0.4.
        const double q1 = std::pow(rB / list(1), 1.0 / (h - V + 1));
        for (int i = V + 1; i <= h; ++i) list(i) = list(i - 1) * q1;
    }
    const double t_end =
        a_.TPEND.empty() ? 0.0 : a_.TPEND[static_cast<std::size_t>(e_.nstress - 1)];
    // Three times the diffusion length at the end of the simulated time, but at least three times
    // the near field. A diffusivity of 1e-6 and t_end = 1e8 give 3 * 10 = 30. Without TPEND the
    // near field decides.
    const double Rmax =
        std::max(3.0 * list(h), 3.0 * std::sqrt(job_.GLAMBDA / (job_.GDICHTE * job_.GCP) * t_end));
    if (ima > h) {
        // The exponent makes column ima land on Rmax.
        const double q2 = std::pow(Rmax / list(h), 1.0 / (ima - h));
        for (int i = h + 1; i <= ima; ++i) list(i) = list(i - 1) * q2;
    }

    // Layers: probe layers of equal height, then half of the deep layers
    // alike, then growing by 1.5 down to 3 L - dz / 2.
    const double L = job_.LSONDE;
    const double Ts = job_.TOBEN;
    const double Tb = job_.TUNTEN;
    double dz = L / kmab;
    double top = 0.0;
    const double probe_bottom_node = L - 0.5 * dz;
    // Reads `top` by reference as the upper edge of the layer, so callers must advance it after
    // the call, not before.
    auto layer = [&](int k, double height, double temperature) {
        for (int i = 1; i <= ima; ++i) {
            const std::size_t n = a_.cell(i, k);
            a_.DZ[n] = height;
            a_.ZKO[n] = -(top + 0.5 * height);
            a_.TEMP[n] = temperature;
        }
    };
    for (int k = 1; k <= std::min(kmab, kma); ++k) {
        // Taken at the layer's upper edge, so layer 1 has exactly Ts.
        layer(k, dz, Ts + (Tb - Ts) / L * top);
        top += dz;
    }
    const int even = (kma - kmab) / 2;
    bool growing = false;
    for (int k = kmab + 1; k <= kma; ++k) {
        if (k > kmab + even) {
            if (growing) {
                dz *= 1.5;
            } else {
                const int n = kma - k + 1;
                // First height of a series growing by 1.5 whose n layers fill the remaining depth.
                // With L = 100, kmab = 10 and kma = 20, top is 150 at layer 16, 145 remain, and
                // 145 * 0.5 / (1.5^5 - 1) gives 11.0.
                const double dz_new =
                    (3.0 * L - top - 0.5 * dz) * 0.5 / (double(std::pow(1.5f, float(n))) - 1.0);
                // Growth starts only if it does not shrink the layer; otherwise the old height
                // stays and the next layer tries again with one layer fewer.
                if (dz_new >= dz) {
                    dz = dz_new;
                    growing = true;
                }
            }
        }
        // The gradient counts from the centre of the lowest probe layer: with layers of 10 the
        // first deep one lies 10 lower and gets Tb + 0.33.
        layer(k, dz, Tb + kDeepGradient * (top + 0.5 * dz - probe_bottom_node));
        top += dz;
    }

    // Columns: face radii in every layer, widths, centres and cell types.
    double inner = 0.0;
    const int ns = e_.NSAEUL;
    for (int i = 1; i <= ima; ++i) {
        const double ra = list(i);
        if (i <= V) {
            // These columns do not enclose the one before: a second pipe lies beside the first,
            // and the ring after it is measured from its own axis.
            if ((t == 5 || t == 25) && (i == 2 || i == 3)) inner = 0.0;
            if (t >= 7 && i == ns) inner = 0.0;
            // Behind the pipe in the cement the rings continue around the casing, so the inner
            // radius returns to the outer face of column ns - 1.
            if ((t == 7 || t == 8) && i == ns + 1) inner = list(ns - 1) + a_.saeule(2, 1, ns - 1);
        } else {
            inner = list(i - 1);
        }
        for (int k = 1; k <= kma; ++k) {
            const std::size_t n = a_.cell(i, k);
            a_.RA[n] = ra;
            a_.DR[n] = ra - inner;
            a_.R[n] = ra - 0.5 * a_.DR[n];
            if (i <= V) {
                a_.ZELLTYP[n] = k <= kmab ? 1 : 0;
            } else {
                a_.ZELLTYP[n] = k == 1 ? kGroundTop : 1;
            }
        }
        // The next column starts outside this one's wall; rings after the probe columns have none.
        if (i <= V) inner = ra + (i <= ns ? a_.saeule(2, 1, i) : 0.0);
    }

    // Rock everywhere, backfill inside the borehole above the probe bottom.
    std::fill(a_.POR.begin(), a_.POR.end(), job_.GPOROS);
    std::fill(a_.ROG.begin(), a_.ROG.end(), job_.GDICHTE);
    std::fill(a_.CGW.begin(), a_.CGW.end(), job_.GCP);
    std::fill(a_.WLG.begin(), a_.WLG.end(), job_.GLAMBDA);
    std::fill(a_.ROF.begin(), a_.ROF.end(), job_.GDICHTEF);
    std::fill(a_.CGF.begin(), a_.CGF.end(), job_.GCPF);
    std::fill(a_.WLF.begin(), a_.WLF.end(), job_.GLAMBDAF);
    const int backfill = e_.mattab.numbers[2];
    const auto& fill = e_.mattab.rows[static_cast<std::size_t>(backfill - 1)];
    for (int k = 1; k <= std::min(kmab, kma); ++k) {
        for (int i = 1; i <= V; ++i) {
            const std::size_t n = a_.cell(i, k);
            // Solid and fluid properties get the same value, so a mean weighted by the porosity,
            // which stays that of the rock, still yields the backfill.
            a_.ROG[n] = a_.ROF[n] = fill[0];
            a_.CGW[n] = a_.CGF[n] = fill[1];
            a_.WLG[n] = a_.WLF[n] = fill[2];
        }
    }
    if (ns >= 1 && a_.saeule(24, 1, ns) <= 0.0)
        for (int k = 1; k <= kma; ++k) a_.saeule(24, k, ns) = backfill;

    // Temperature range of the field.
    const auto [lo, hi] = std::minmax_element(a_.TEMP.begin(), a_.TEMP.end());
    // Starts from the range already held, so it can widen but not narrow here.
    double tmin = std::min({e_.Tminn, *lo, e_.TVMIN, e_.TVMAX});
    double tmax = std::max({e_.Tmaxx, *hi, e_.TVMIN, e_.TVMAX});
    const bool circuit = e_.IAUS >= 1 && e_.IEIN >= 1;
    if (circuit) {
        tmin = std::min(tmin, e_.TKLIMAX);
        tmax = std::max(tmax, e_.TKLIMAX);
    }
    if (e_.IKM3 > 0) tmin -= 3.0;
    e_.Tminn = tmin;
    e_.Tmaxx = tmax;
    const int T1 = a_.IPERART.empty() ? 0 : a_.IPERART[0];
    // The bounds on ITURN protect the cell index. Setting type 1 matters when ITURN lies below
    // kmab, where borehole cells were given type 0.
    if (circuit && T1 == -4 && e_.ZIRKRATE > 0.0 && e_.ITURN >= 1 && e_.ITURN <= kma) {
        const std::size_t n = a_.cell(e_.IEIN, e_.ITURN);
        a_.ZELLTYP[n] = 1;
        a_.TEMP[n] = e_.TKLIMAX;
        a_.saeule(19, e_.ITURN, e_.IEIN) = e_.TKLIMAX;
    }

    // Set without a condition at the end of each full request, replacing earlier values; a
    // probe-only request does not reach this.
    e_.ITMAX = 10;
    e_.THETA = 1.0;
    e_.GENAU = 0.1;
    e_.THETA0 = 0.5;
    e_.LASTSUMME = 0.5;
    e_.LASTZAHL = 1;
    e_.FKERN = 0.5;
}

}  // namespace

// A new Layout for each call, so the warning flag and the list length do not carry over between
// requests.
void BOHRGEOM(State& state, JobValues& job, UTubeArrays& a, int request) {
    Layout(state, job, a, request).run();
}

}  // namespace calvex
