// Observation-point series: gathers the values of each point's cell and
// writes them in the layout of the phase model, the borehole flag and the
// transport switch. Headings are written once per run; a point sharing the
// file of an earlier point (same cell) appends below it on that file's unit.
#include "brisol/output/obsout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "brisol/properties/liquid_properties.h"
#include "common/constants.h"
#include "common/edit_format.h"
#include "common/one_based.h"
#include "common/paths.h"
#include "common/stop.h"
#include "common/utility_routines.h"

namespace brisol {
using common::at;
using common::ATMOSPHERIC_PRESSURE;
using common::GRAVITY;
using common::PA_PER_BAR;

namespace {

// The four edit fields I3 take p, k, i and j in this order, so the argument list of the write must
// keep it.
constexpr const char* FMT_HEAD1 =
    "('Observation point ',I3,', coordinates  layer: ',I3,';  i: ',I3,';  j: ',I3,', qx-/+ == "
    "q(i-1/2)/q(i+1/2),2Ph:q(i+1/2),[kg/(m2*time)], q==[kg/time], Q == sinks/sources)')";

// A macro because the compiler joins only adjacent string literals, so a constant could not be
// pasted into the table below. The text ends with a comma, and the literal after it must go on
// with the next edit item.
#define OBS_HEAD_SP                                                                        \
    "9X,'qx+',9X,'qy-',9X,'qy+',9X,'qz-',9X,'qz+',10X,'q',9X,'Q_l,m3N/t',2X,'Q_g,m3N/t',"
#define OBS_HEAD_TP                                                                        \
    "4X,'Sw ',10X,'wxl',9X,'wyl',9X,'wzl',9X,'wxg',9X,'wyg',9X,'wzg',9X,'Q_l,m3N/t',2X,'Q_g,m3N/t',"

// Column lines: [layout][fl == 1][transport on]; layout 0 head, 1 pressure, 2 two-phase.
constexpr const char* FMT_COLUMNS[3][2][2] = {
    {{"(7X,'time',3X,4X,'h,m',5X,2X,'h-fresh,m',4X,'qx-'," OBS_HEAD_SP "5X,'hB,m')",
      "(7X,'time',3X,4X,'h,m',5X,2X,'h-fresh,m',4X,'qx-'," OBS_HEAD_SP
      "5X,'hB,m,',' MOBIL-C:_',199(A11,1X))"},
     {"(7X,'time',3X,4X,'h,m',5X,2X,'h-fresh,m',4X,'qx-'," OBS_HEAD_SP "4X,'pB,barabs')",
      "(7X,'time',3X,4X,'h,m',5X,2X,'h-fresh,m',4X,'qx-'," OBS_HEAD_SP
      "2X,'pB,barabs,',' MOBIL-C:_',199(A11,1X))"}},
    {{"(7X,'time',3X,4X,'p,bara',2X,2X,'p-gas,bara',4X,'qx-'," OBS_HEAD_SP "5X,'pB,bara')",
      "(7X,'time',3X,4X,'p,bara',2X,2X,'p-gas,bara',4X,'qx-'," OBS_HEAD_SP
      "5X,'pB,bara',' MOBIL-C:_',199(A11,1X))"},
     {"(7X,'time',3X,4X,'p,bara',2X,2X,'p-gas,bara',4X,'qx-'," OBS_HEAD_SP "4X,'pB,barabs')",
      "(7X,'time',3X,4X,'p,bara',2X,2X,'p-gas,bara',4X,'qx-'," OBS_HEAD_SP
      "2X,'pB,barabs,',' MOBIL-C:_',199(A11,1X))"}},
    {{"(7X,'time',3X,4X,'h-o,m',3X,2X,'Pl,bar_abs',3X,'Pg,bar_abs'," OBS_HEAD_TP
      "4X,'pB,barabs')",
      "(3X,'time',3X,4X,'h-o,m',3X,2X,'Pl,bar_abs',3X,'Pg,bar_abs'," OBS_HEAD_TP
      "2X,'pB,barabs, MOBIL-C:_',199(A11,1X))"},
     {"(7X,'time',3X,4X,'h-o,m',3X,2X,'Pl,barabs',3X,'Pg,barabs'," OBS_HEAD_TP
      "2X,'pB,barabs')",
      "(7X,'time',3X,4X,'h-o,m',3X,2X,'Pl,barabs',3X,'Pg,barabs'," OBS_HEAD_TP
      "2X,'pB,barabs, MOBIL-C:_',199(A11,1X))"}}};

#undef OBS_HEAD_SP
#undef OBS_HEAD_TP

// The row starts with time and eleven values (two heads or pressures, six face fluxes, q, Ql, Qg).
// The well pressure pB is the 13th value and so takes the first of the 200 E11.4 fields, which
// leaves 199 for concentrations, the repeat count used in the column headings.
constexpr const char* FMT_ROW_SP = "(1P,E12.5,2X,11(1P,E10.3,2X),4X,200(1P,E11.4,1X))";
// One E10.3 field more than the single-phase row: head, two pressures, saturation, six fluxes and
// two rates make twelve. pB again falls into the first E11.4 field.
constexpr const char* FMT_ROW_TP = "(1P,E12.5,2X,12(1P,E10.3,2X),4X,200(1P,E11.4,1X))";
constexpr const char* FMT_OBSDAT = "(1P,E12.5,3X,200(1P,E11.4,1X))";

struct Grid {
    int nrow, ncol, nlay;
    // Columns run fastest, then rows, then layers, and the result is 1-based. With nrow = 3 and
    // ncol = 4, layer 2, row 3, column 1 gives ((1 * 3) + 2) * 4 + 1 = 21. The indices are not
    // checked against the grid.
    int cell(int k, int i, int j) const { return ((k - 1) * nrow + (i - 1)) * ncol + j; }
};

// Value of a list entry: field f (1-based) of entry e (0-based) of `stride` values.
double field(std::span<const double> list, int stride, int e, int f) {
    // With stride 10, field 3 of the second entry (e = 1) is element 1 * 10 + 2 = 12.
    return list[std::size_t(e) * std::size_t(stride) + std::size_t(f - 1)];
}

// The lists store cell indices as doubles. The cast cuts toward zero and keeps the sign, which
// some entries use as a flag.
int trunc_int(double v) { return static_cast<int>(v); }

// Concentration value as written: the inactive value or less gives 0, else
// v / factor, a magnitude below 1e-10 then 0.
double scaled(double v, double cinact, double factor) {
    // The comparison comes before the division, so cinact has to be in the same stored unit as v,
    // not in the output unit.
    if (v <= cinact) return 0.0;
    const double r = v / factor;
    return std::abs(r) < 1.0e-10 ? 0.0 : r;
}

std::string padded(const std::string& s, std::size_t n) { return common::fixed_length(s, n); }

}  // namespace

// Per point the order is: rates from the lists, face fluxes, concentrations into `work` with their
// labels, then the head or pressure part of the row, and last the file output. Labels and values
// must be gathered in step, because the headings are written from the labels and the row from the
// first nc elements of `work`.
void OBSOUT(State& state, PropertyTables& pt, double time, std::span<const double> PL,
            std::span<const double> CREP, std::span<const double> QLX,
            std::span<const double> QLY, std::span<const double> QLZ,
            std::span<const double> Z, const FaceAreas& areas, std::span<double> work,
            std::span<const double> SW,
            std::span<const double> QGX, std::span<const double> QGY,
            std::span<const double> QGZ, std::span<const double> PG,
            std::span<const int> IBOUND, std::span<const int> IROCK,
            std::span<const double> CIMM, std::span<const double> PHRVAL,
            std::span<const int> PHRCELLS, std::span<const double> DRNLIST,
            std::span<const double> RIVLIST, std::span<const double> GHBLIST,
            std::span<const double> WELLLIST, std::span<const std::string> names,
            std::span<const std::string> phrnames, std::span<const double> CMOB,
            std::span<const int> rhoflag, double cinact, std::span<const double> DZ,
            std::span<double> obsrow) {
    auto& sc = state.STEUERCOM;
    const auto& pk = state.PAKETCOM;
    const auto& kl = state.KOMPLIST;
    const auto& obs = state.OBSTABLE;
    const Grid g{sc.NROW, sc.NCOL, sc.NLAY};
    // The sections of cell m's (1-based) faces toward the next row (AX), the
    // next column (AY) and the layer below (AZ).
    const auto AX = [&](int m) { return areas.row(common::at(m)); };
    const auto AY = [&](int m) { return areas.column(common::at(m)); };
    const auto AZ = [&](int m) { return areas.layer(common::at(m)); };
    const int cells = sc.NCELL;
    const int ncomp = sc.N_ncomp, ntot = sc.N_comptot;
    const int nphase = sc.NPhase;
    const bool trans = state.SCHALTER.TRANS != 'n';
    // Heat is carried as one more component behind the ncomp chemical ones, so the temperature is
    // slice ntot of CMOB and its name is entry ntot of `names`.
    const bool heat = ntot > ncomp;
    const bool immobile = sc.IDUAL == 1;
    const int M = static_cast<int>(phrnames.size());
    const bool phreeqc = state.SCHALTER.PHREEQCSW == 'y' && M > 0 && sc.n_phreeq > 0;
    // The sizes are tested only when PHREEQC results will be read, so a run without them may pass
    // empty spans.
    VERIFY(!phreeqc || (PHRVAL.size() >= std::size_t(M) * std::size_t(sc.n_phreeq) &&
                        PHRCELLS.size() >= std::size_t(sc.n_phreeq)),
           "OBSOUT: fewer PHREEQC values or cells than names times cells");
    const double F = sc.CONCFACT;
    const double Fs = sc.CLIMIT2;  // unit factor of solid components
    const double rho_ref = state.STOFFDAT.DENS[0];
    const int nobs = std::min<int>(sc.NOBS, static_cast<int>(obs.OBSFILE.size()));
    // Taken before the loop, so that the points of the first call get their headings together; the
    // flag itself changes only at the end of the routine.
    const bool headings = sc.OBSOUTZERO == 0;

    // Element 0 is the time and element p the head of point p. Values left from the previous call
    // are cleared first.
    std::fill(obsrow.begin(), obsrow.end(), 0.0);
    if (!obsrow.empty()) obsrow[0] = time;

    // Cells without a rhoflag use the constant reference density; the others get it from their
    // pressure and composition.
    const auto density = [&](int m) {
        return rhoflag[std::size_t(m - 1)] != 0 ? rhol(state, pt, PL, m, CREP) : rho_ref;
    };
    // The domain number may be negative, hence the absolute value. A number outside 1 to
    // MAXDOMAINS gives residual 0, so every saturation from 0 upward then counts as sufficient.
    const auto residual = [&](int m) {
        const int d = std::abs(IROCK[std::size_t(m - 1)]);
        return (d >= 1 && d <= MAXDOMAINS) ? pt.SATTAB.SWRES[std::size_t(d - 1)] : 0.0;
    };
    // A component belongs to a list when the slot of its own number holds that number: component 3
    // is a member if list[2] == 3. The range test must come first, as it guards the index.
    const auto in_list = [](const std::array<int, MAXCOMP>& list, int c) {
        return c >= 1 && c <= MAXCOMP && list[std::size_t(c - 1)] == c;
    };
    const auto name = [&](int c) {
        return c >= 1 && std::size_t(c) <= names.size() ? padded(names[std::size_t(c - 1)], 70)
                                                         : std::string(70, ' ');
    };

    // Indexed by file number, not by point number. Points sharing a file find it already rewound,
    // so their headings go below the earlier ones instead of over them.
    std::vector<bool> rewound(std::size_t(nobs) + 1, false);
    for (int p = 1; p <= nobs; ++p) {
        const int k = obs.OBSCELL[std::size_t(3 * (p - 1))];
        const int i = obs.OBSCELL[std::size_t(3 * (p - 1) + 1)];
        const int j = obs.OBSCELL[std::size_t(3 * (p - 1) + 2)];
        const int m = g.cell(k, i, j);
        // Number of the point whose file is used. If point 4 shares the file of point 1, both
        // write to OBSUNIT0 + 1 under OBSNAME[0].
        const int filepoint = obs.OBSFILE[std::size_t(p - 1)];
        const int unit = state.EINHEITCOM.OBSUNIT0 + filepoint;

        // Source and sink rates of the cell.
        double Ql = 0.0, Qg = 0.0, pB = 0.0;
        // -1 means no well list was searched, 0 no well with a negative layer, 1 a matching well
        // whose layer is negative. Only 1 selects the other heading variant.
        int fl = -1;
        if (pk.WELLON && sc.NWELLS > 0) {
            fl = 0;
            // The ntot component values stand between field 5 and the later fields, which shift
            // accordingly. With ntot = 4 an entry has 27 values, Qg is field 10 and pB field 14.
            const int stride = 23 + ntot;
            for (int e = 0; e < sc.NWELLS; ++e) {
                const double lay = field(WELLLIST, stride, e, 1);
                const int wm = g.cell(std::abs(trunc_int(lay)),
                                      std::abs(trunc_int(field(WELLLIST, stride, e, 2))),
                                      std::abs(trunc_int(field(WELLLIST, stride, e, 3))));
                // The cell is compared without signs, but an entry whose column is zero or
                // negative is passed over and the search goes on to the next one.
                if (wm != m || field(WELLLIST, stride, e, 3) <= 0.0) continue;
                Ql = field(WELLLIST, stride, e, 5);
                Qg = field(WELLLIST, stride, e, 6 + ntot);
                pB = field(WELLLIST, stride, e, 10 + ntot);
                if (nphase != 0) pB /= PA_PER_BAR;
                // Has to follow the conversion to bar: a marker of -1e30 Pa has become -1e25 by
                // then, is still below the limit and is set back to -1e30.
                if (pB < -1.0e20) pB = -1.0e30;
                fl = lay < 0.0 ? 1 : 0;
                break;
            }
        }
        // Adds the rate of the first entry lying in the cell on top of the well rate; further
        // entries of the same list in that cell do not count. `value` is the field holding the
        // rate, which differs between the lists.
        const auto add_first = [&](bool on, int count, std::span<const double> list,
                                   int value, bool abs_layer) {
            if (!on || count <= 0) return;
            const int stride = 7 + ntot;
            for (int e = 0; e < count; ++e) {
                int lay = trunc_int(field(list, stride, e, 1));
                // Without the absolute value a negative layer gives a cell number below 1, so such
                // an entry never matches. Only the GHBLIST call removes the sign.
                if (abs_layer) lay = std::abs(lay);
                if (g.cell(lay, trunc_int(field(list, stride, e, 2)),
                           trunc_int(field(list, stride, e, 3))) == m) {
                    Ql += field(list, stride, e, value);
                    return;
                }
            }
        };
        add_first(pk.DRAINON, sc.NDRAIN, DRNLIST, 6, false);
        add_first(pk.RIVERON, sc.NRIVER, RIVLIST, 7, false);
        add_first(pk.GHBON, sc.NBOUND, GHBLIST, 6, true);

        // Single-phase face fluxes.
        double qxm = 0, qxp = 0, qym = 0, qyp = 0, qzm = 0, qzp = 0, q = 0;
        // Layout 2 forms its own face values further down, so these stay zero and unused there. A
        // gas-only run takes the gas fluxes through the same code.
        if (nphase == 0 || nphase == 1) {
            const auto fx = nphase == 0 ? QLX : QGX;
            const auto fy = nphase == 0 ? QLY : QGY;
            const auto fz = nphase == 0 ? QLZ : QGZ;
            // A face flow is stored with the cell on its lower-index side, so the minus face of m
            // is read from the neighbour before it. In the first row there is none and qxm stays
            // 0.
            if (i >= 2) {
                const int n = g.cell(k, i - 1, j);
                // q sums inflow minus outflow: 5 stored at the neighbour and 3 at m leave q = 2.
                // The fluxes per area change sign in x and z but not in y. With area 2 the 5 is
                // written as qxm = -2.5. A face without area adds nothing.
                if (AX(n) > 0.0) { qxm = -at(fx, n) / AX(n); q += at(fx, n); }
            }
            if (AX(m) > 0.0) { qxp = -at(fx, m) / AX(m); q -= at(fx, m); }
            if (j >= 2) {
                const int n = g.cell(k, i, j - 1);
                if (AY(n) > 0.0) { qym = at(fy, n) / AY(n); q += at(fy, n); }
            }
            if (AY(m) > 0.0) { qyp = at(fy, m) / AY(m); q -= at(fy, m); }
            if (k >= 2) {
                const int n = g.cell(k - 1, i, j);
                if (AZ(n) > 0.0) { qzm = -at(fz, n) / AZ(n); q += at(fz, n); }
            }
            if (AZ(m) > 0.0) { qzp = -at(fz, m) / AZ(m); q -= at(fz, m); }
        }

        // Concentration values and their labels (one label per gathered value).
        int nc = 0;
        // Every append to `work` below is paired with one label; a path that skips one must skip
        // the other, or the columns lose their headings.
        std::vector<std::string> labels;
        if (trans) {
            // The saturation is one value unless the run has two phases.
            const double sw = nphase >= 2 ? at(SW, m) : 1.0;
            const auto append = [&](double v) { work[std::size_t(nc++)] = v; };
            for (int c = 1; c <= ncomp; ++c) {
                const bool liq = in_list(kl.LIQLIST, c), gas = in_list(kl.GASLIST, c);
                const double v0 = CREP[std::size_t(c - 1) * std::size_t(cells) + std::size_t(m - 1)];
                if (liq || gas) {
                    double v = scaled(v0, cinact, F);
                    // A liquid component has no meaning in a practically dry cell, nor a gas
                    // component in a fully saturated one. A component in both lists passes through
                    // both tests and is zeroed at either end.
                    if (nphase >= 2 && liq && sw < 1.0e-5) v = 0.0;
                    if (nphase >= 2 && gas && sw > 0.99999) v = 0.0;
                    append(v);
                } else if (in_list(kl.SOLIDLIST, c)) {
                    append(scaled(v0, cinact, Fs));
                } else {
                    // A component in none of the three lists gets neither a value nor a label, so
                    // column numbers need not equal component numbers.
                    continue;
                }
                labels.push_back(name(c));
            }
            if (heat) {
                // The inactive value is stored as a mass fraction (times the
                // input factor); a temperature is compared with it as typed, so
                // that temperatures below 0 °C are written.
                const double t =
                    CMOB[std::size_t(ntot - 1) * std::size_t(cells) + std::size_t(m - 1)];
                // With F = 0.001 and a typed inactive value of -999, cinact is -0.999. Dividing
                // gives back -999, so -5 °C is written, whereas a test against -0.999 would turn
                // it into 0.
                append(t > cinact / F ? t : 0.0);
                labels.push_back(name(ntot));
            }
            const std::size_t mobile = labels.size();
            if (immobile) {
                for (int c = 1; c <= ncomp; ++c) {
                    if (!in_list(kl.LIQLIST, c)) continue;
                    append(scaled(
                        CIMM[std::size_t(c - 1) * std::size_t(cells) + std::size_t(m - 1)],
                        cinact, F));
                    labels.push_back(name(c));
                }
                // The headings have no line of their own for the immobile part, so two labels
                // carry the change: the last mobile one becomes six characters plus ",IMMO", the
                // first immobile one "C: " plus eight. Both are 11 characters and fit the A11
                // field.
                if (mobile > 0) labels[mobile - 1] = labels[mobile - 1].substr(0, 6) + ",IMMO";
                if (labels.size() > mobile)
                    labels[mobile] = "C: " + labels[mobile].substr(0, 8);
            }
            if (phreeqc) {
                int r = 0;
                // Finds the position of the cell among the PHREEQC cells. r stays 0 when it is not
                // there, and the point then gets no PHREEQC columns.
                for (int e = 1; e <= sc.n_phreeq && r == 0; ++e)
                    if (PHRCELLS[std::size_t(e - 1)] == m) r = e;
                if (r > 0) {
                    for (int qq = 1; qq <= M; ++qq) {
                        // The values lie name by name, n_phreeq cells for each: with 5 cells, name
                        // 2 at cell position 3 is element 7.
                        const double v = PHRVAL[std::size_t(qq - 1) * std::size_t(sc.n_phreeq) +
                                                std::size_t(r - 1)];
                        append(v <= -1.0e20 ? 0.0 : v / F);
                        labels.push_back(padded(phrnames[std::size_t(qq - 1)], 11));
                    }
                }
            }
        }

        // Heads, pressures or two-phase values.
        std::vector<common::FVal> row;
        int layout = 0;
        std::string format = FMT_ROW_SP;
        if (nphase == 0) {
            double h = -1000000.0, hf = -1000000.0;
            // Looks downward for the first cell the water table reaches. With DZ = 2 a pressure
            // head of -1.5 m gives 1 - 1.5 < 0, so the next layer is tried; -0.5 m gives 0.5 and
            // the head Z - 0.5. If no cell qualifies, -1000000 remains.
            for (int kk = k; kk <= g.nlay; ++kk) {
                const int n = g.cell(kk, i, j);
                // An inactive cell below ends the search, since water beneath it is not connected
                // to the point. The point's own cell is not tested.
                if (kk > k && IBOUND[std::size_t(n - 1)] == 0) break;
                const double rho = density(n);
                const double dp = at(PL, n) - ATMOSPHERIC_PRESSURE;
                if (0.5 * at(DZ, n) + dp / rho / GRAVITY <= 0.0) continue;
                h = at(Z, n) + dp / rho / GRAVITY;
                hf = at(Z, n) + dp / common::FRESH_WATER_WEIGHT;
                break;
            }
            if (std::size_t(p) < obsrow.size()) obsrow[std::size_t(p)] = h;
            row = {time, h, hf, qxm, qxp, qym, qyp, qzm, qzp, q, Ql, Qg, pB};
        } else if (nphase == 1) {
            layout = 1;
            const double pg = at(PG, m) / PA_PER_BAR;
            // The gas pressure is given twice to fill both pressure columns of layout 1. `obsrow`
            // stays untouched here, as observation.dat is not written in gas-only runs.
            row = {time, pg, pg, qxm, qxp, qym, qyp, qzm, qzp, q, Ql, Qg, pB};
        } else {
            layout = 2;
            format = FMT_ROW_TP;
            const auto head_o = [&](int n) {
                return at(Z, n) +
                       (at(PL, n) - ATMOSPHERIC_PRESSURE) / GRAVITY / rhol(state, pt, PL, n, CREP);
            };
            double ho = -1.0e30;
            // The head of the own cell counts while its saturation reaches the residual value.
            // Otherwise an active point takes the uppermost active cell of the column that does,
            // searched from layer 1 and passing over inactive cells; without one, -1e30 is
            // written.
            if (at(SW, m) >= residual(m)) {
                ho = head_o(m);
            } else if (IBOUND[std::size_t(m - 1)] > 0) {
                for (int kk = 1; kk <= g.nlay; ++kk) {
                    const int n = g.cell(kk, i, j);
                    if (IBOUND[std::size_t(n - 1)] > 0 && at(SW, n) >= residual(n)) {
                        ho = head_o(n);
                        break;
                    }
                }
            }
            if (std::size_t(p) < obsrow.size()) obsrow[std::size_t(p)] = ho;
            // Where the section is zero the undivided flow is returned, unlike the single-phase
            // branch, which leaves 0. The signs are the same in both.
            const auto face = [](double f, double a, double sign) {
                return a > 0.0 ? sign * f / a : sign * f;
            };
            const double sw = std::abs(at(SW, m)) <= 1.0e-8 ? 0.0 : at(SW, m);
            row = {time,
                   ho,
                   at(PL, m) / PA_PER_BAR,
                   at(PG, m) / PA_PER_BAR,
                   sw,
                   face(at(QLX, m), AX(m), -1.0),
                   face(at(QLY, m), AY(m), 1.0),
                   face(at(QLZ, m), AZ(m), -1.0),
                   face(at(QGX, m), AX(m), -1.0),
                   face(at(QGY, m), AY(m), 1.0),
                   face(at(QGZ, m), AZ(m), -1.0),
                   Ql,
                   Qg,
                   pB};
        }

        // A unit found closed is reopened at the end of its file.
        if (!state.units.is_open(unit))
            common::OPENAPPEND(state.units, unit, obs.OBSNAME[std::size_t(filepoint - 1)],
                               state.NAMENCOM.OUTPATH, sc.NOUTPATH);
        if (headings) {
            // Rewinding lets the first call of a run write from the start of the file. It may
            // happen once per file only, or a later point would overwrite the headings and row of
            // an earlier one.
            if (!rewound[std::size_t(filepoint)]) {
                state.units.rewind(unit);
                rewound[std::size_t(filepoint)] = true;
            }
            state.units.write(unit, FMT_HEAD1, {p, k, i, j});
            std::vector<common::FVal> items(labels.begin(), labels.end());
            state.units.write(unit, FMT_COLUMNS[layout][fl == 1 ? 1 : 0][trans ? 1 : 0], items);
        }
        // A transport run writes no row for a point without any gathered value. Its headings are
        // already out and its head is already in `obsrow`, so observation.dat still shows it.
        if (trans && nc == 0) continue;
        for (int v = 0; v < nc; ++v) row.emplace_back(work[std::size_t(v)]);
        state.units.write(unit, format, row);
    }
    // One time and nobs heads are written, or fewer when `obsrow` is shorter.
    if (nobs > 0 && nphase != 1) {
        std::vector<common::FVal> items;
        for (int p = 0; p <= nobs && std::size_t(p) < obsrow.size(); ++p)
            items.emplace_back(obsrow[std::size_t(p)]);
        state.units.write(state.EINHEITCOM.OBSDATUNIT, FMT_OBSDAT, items);
    }
    // Set after the loop, because every point of the first call needs its headings; from the next
    // call on only rows are appended.
    sc.OBSOUTZERO = 1;
}

}  // namespace brisol
