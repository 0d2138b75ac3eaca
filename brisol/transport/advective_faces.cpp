// ADVFACES. Faces no upstream cell sets keep the marker -1e99 until the
// second pass gives them the value of their upstream cell (or, outside the
// system, the mean of two cells); the forward faces of the last cell of a
// line are 0. A face value between the upstream value c and the downstream
// value cd is c + w (cd - c): shared limiting gives several fields one w.
#include "brisol/transport/advective_faces.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "brisol/properties/cell_helpers.h"
#include "brisol/transport/face_scheme.h"
#include "common/same_bits.h"

namespace brisol {
namespace {

// The marker is tested with == and !=, which works because it is only assigned and never computed
// with.
constexpr double UNSET = -1.0e99;
// A field whose two values differ by less than this share of their size
// leaves the shared limiting alone.
constexpr double SHARE_FLOOR = 1.0e-6;

}  // namespace

// Works in two passes over the cells. The first computes flow-dependent face values from cells
// with a positive code; the second needs those results, since it fills what is still UNSET and
// then overwrites selected faces. The face between m and its next cell along a direction is stored
// at m, so a cell's back face lies at m - s.
void ADVFACES(const State& st, PropertyTables& pt, const AdvFacesArgs& a) {
    const STEUERCOM& sc = st.STEUERCOM;
    const std::size_t ncol = std::size_t(sc.NCOL), nrow = std::size_t(sc.NROW);
    const std::size_t nlay = std::size_t(sc.NLAY), n = std::size_t(sc.NCELL);
    for (std::size_t m = 0; m < n; ++m) a.fr[m] = a.fc[m] = a.fl[m] = UNSET;
    const std::size_t len[3] = {nrow, ncol, nlay};  // line lengths: rows, columns, layers
    // Distance in the cell index between neighbours along each direction. With 10 columns and 5
    // rows, the next row is 10 cells away, the next column 1 and the next layer 50.
    const std::size_t stride[3] = {ncol, 1, ncol * nrow};
    const std::span<const double> flow[3] = {a.qr, a.qc, a.ql};
    const std::span<const double> size[3] = {a.delr, a.delc, a.thick};
    const std::span<double> out[3] = {a.fr, a.fc, a.fl};
    const std::span<double> shared[3] = {a.share_r, a.share_c, a.share_l};
    // A neighbour with a negative code still counts here; only a zero code or a zero ibound cuts
    // the flow to it.
    auto usable = [&](std::size_t nb) { return a.code[nb] != 0 && a.ibound[nb] != 0; };
    // A positive fixed density bypasses the lookup, so dpres and dconc matter only without one.
    // The lookup takes cell numbers starting at 1, hence int(m) + 1.
    auto density = [&](std::size_t m) {
        return a.fixed_density > 0.0 ? a.fixed_density
                                     : a.density(st, pt, a.dpres, int(m) + 1, a.dconc);
    };
    for (std::size_t k = 0; k < nlay; ++k)
        for (std::size_t i = 0; i < nrow; ++i)
            for (std::size_t j = 0; j < ncol; ++j) {
                const std::size_t m = (k * nrow + i) * ncol + j;
                // Cells with a negative code compute nothing here; their faces come from their
                // neighbours in this pass or from the second pass.
                if (a.code[m] <= 0) continue;
                const std::size_t pos[3] = {i, j, k};
                const double rho = density(m);
                // Volumetric flows through the back (0) and front (1) face of each direction.
                double q[3][2] = {};
                // Each flow is divided by the mean density of the two cells at the face: a flow of
                // 10 between densities 1 and 3 gives 2 * 10 / 4 = 5. Faces at the grid edge or
                // next to an unusable cell keep a flow of 0.
                for (int d = 0; d < 3; ++d) {
                    const std::size_t s = stride[d];
                    if (pos[d] > 0 && usable(m - s))
                        q[d][0] = 2.0 * flow[d][m - s] / (rho + density(m - s));
                    if (pos[d] + 1 < len[d] && usable(m + s))
                        q[d][1] = 2.0 * flow[d][m] / (rho + density(m + s));
                }
                // The mean of the back and front flows divided by the cross-section the direction
                // passes through, so the cell's own size along that direction does not appear.
                const double vr = (q[0][0] + q[0][1]) / 2.0 / (a.delc[m] * a.thick[m]);
                const double vc = (q[1][0] + q[1][1]) / 2.0 / (a.delr[m] * a.thick[m]);
                const double vl = (q[2][0] + q[2][1]) / 2.0 / (a.delr[m] * a.delc[m]);
                const double vabs = vabs3(vr, vc, vl);
                const double th = a.trpt[k], tv = a.trpv[k];
                const double dmn = a.diffus[m] * a.theta[m];
                const double al = a.allong[m], at = a.altrans[m];
                // Each direction weights its own squared velocity with al and the two crosswise
                // ones with at. The crosswise share is scaled by th, except that vl in the row and
                // column directions takes tv.
                const double disp[3] = {
                    dmn + (al * vr * vr + (th * vc * vc + tv * vl * vl) * at) / vabs,
                    dmn + (al * vc * vc + (th * vr * vr + tv * vl * vl) * at) / vabs,
                    dmn + (al * vl * vl + th * (vr * vr + vc * vc) * at) / vabs};
                const double vel[3] = {vr, vc, vl};
                const double c = a.field[m];
                for (int d = 0; d < 3; ++d) {
                    // A direction one cell long has no inner faces. Its entries stay UNSET here,
                    // and the second pass gives them the cell's own value where the code is not
                    // zero.
                    if (len[d] <= 1) continue;
                    const std::size_t s = stride[d];
                    const std::span<const double> F = flow[d], dx = size[d];
                    const std::span<double> face = out[d];
                    const double delta = dx[m];
                    // Ratio of advection to dispersion over the cell: theta 0.3, velocity 2,
                    // length 10, dispersion 3 and retardation 1 give 6 / 3 = 2. The large constant
                    // replaces the quotient where the divisor would vanish or the retardation is
                    // not positive.
                    double pe = (disp[d] <= 1.0e-15 || a.retard[m] <= 0.0)
                                    ? 1.0e10
                                    : a.theta[m] * vel[d] * delta / (disp[d] * a.retard[m]);
                    const double qm = q[d][0], qp = q[d][1];
                    // These defaults stand when the flow does not run straight through the cell,
                    // that is, when it converges, diverges or is zero on one side. All neighbour
                    // values then equal c.
                    int mode = 1;
                    double xf = 0.0, x1 = 0.0, x2 = 0.0, xd = 0.0, c1 = c, c2 = c, cd = c;
                    if (qm > 0.0 && qp > 0.0) {
                        // Upstream behind the cell, downstream ahead of it.
                        const std::size_t up = m - s, dn = m + s;
                        // Positions are measured from the centre of cell m. With lengths 10 for
                        // the cell, 20 for the upstream cell and 30 for the one beyond it, xf is
                        // 5, x1 is -15 and x2 is -15 - 25 = -40. Without a cell beyond, x2 is the
                        // far edge of the upstream cell, -25.
                        xf = delta / 2.0;
                        x1 = -(delta + dx[up]) / 2.0;
                        c1 = a.field[up];
                        c2 = c1;
                        x2 = x1 - dx[up] / 2.0;
                        mode = 3;
                        if (pos[d] >= 2) {
                            const std::size_t pp = up - s;
                            // F[pp] is the flow between the second upstream cell and the first. If
                            // it runs away from the first, the second is not upstream at all, so
                            // mode 2 is chosen and c2 stays equal to c1. A second cell with code 0
                            // lends its position but not its value.
                            if (F[pp] >= 0.0) {
                                x2 = x1 - (dx[up] + dx[pp]) / 2.0;
                                if (a.code[pp] != 0) c2 = a.field[pp];
                            } else {
                                mode = 2;
                            }
                        }
                        xd = (delta + dx[dn]) / 2.0;
                        cd = a.field[dn];
                    } else if (qm < 0.0 && qp < 0.0) {
                        // The mirror image: upstream ahead of the cell.
                        const std::size_t up = m + s, dn = m - s;
                        xf = -delta / 2.0;
                        x1 = (delta + dx[up]) / 2.0;
                        c1 = a.field[up];
                        c2 = c1;
                        x2 = x1 + dx[up] / 2.0;
                        mode = 3;
                        if (pos[d] + 2 < len[d]) {
                            const std::size_t pp = up + s;
                            // The face between up and pp is stored at up here, because pp has the
                            // higher index; the signs are reversed against the forward case.
                            if (F[up] <= 0.0) {
                                x2 = x1 + (dx[up] + dx[pp]) / 2.0;
                                if (a.code[pp] != 0) c2 = a.field[pp];
                            } else {
                                mode = 2;
                            }
                        }
                        xd = -(delta + dx[dn]) / 2.0;
                        cd = a.field[dn];
                    }
                    double cf = c;
                    PARA(st, mode, xf, 0.0, x1, x2, xd, c, c1, c2, cd, pe, cf);
                    // Share 1 gathers, for each face, the smallest weight over the fields; other
                    // nonzero settings apply it. With c = 2, cd = 6 and cf = 3 the weight is 1 / 4
                    // = 0.25; if another field lowers it to 0.1, the applying call gives 2 + 0.1 *
                    // 4 = 2.4. The entries must start above 1 before gathering: an entry still
                    // above 1 then marks a face no field has limited, and the value from PARA
                    // stands.
                    if (a.share != 0 && ((qm > 0.0 && qp > 0.0) || (qm < 0.0 && qp < 0.0))) {
                        const std::span<double> sh = shared[d];
                        // The downstream face is stored at m for forward flow and at m - s for
                        // backward flow, matching where cf is written below.
                        const std::size_t f = qm > 0.0 ? m : m - s;
                        const double span = cd - c;
                        if (a.share == 1) {
                            if (std::abs(span) > a.share_floor &&
                                std::abs(span) > SHARE_FLOOR * std::max(std::abs(c), std::abs(cd)))
                                sh[f] = std::min(sh[f], std::clamp((cf - c) / span, 0.0, 1.0));
                        } else if (sh[f] <= 1.0) {
                            cf = c + sh[f] * span;
                        }
                    }
                    if (qm > 0.0 && qp > 0.0) {
                        face[m] = cf;
                    } else if (qm < 0.0 && qp < 0.0) {
                        face[m - s] = cf;
                    } else {
                        // A face the cell drains through takes cf. A face it receives through
                        // belongs to the neighbour upstream, so it gets that neighbour's plain
                        // value only while UNSET. A lower neighbour has already been visited and
                        // its result is kept; a higher one comes later and may overwrite this
                        // value.
                        if (qp > 0.0) face[m] = cf;
                        else if (qp < 0.0 && face[m] == UNSET) face[m] = a.field[m + s];
                        if (qm < 0.0) face[m - s] = cf;
                        else if (qm > 0.0 && face[m - s] == UNSET) face[m - s] = a.field[m - s];
                    }
                    // Comes after the assignments above so that it overrides whatever they stored
                    // at the end of the line.
                    if (pos[d] + 1 == len[d]) face[m] = 0.0;
                }
            }
    // Second pass: unset faces, forced upwind faces, cells outside the system.
    for (std::size_t k = 0; k < nlay; ++k)
        for (std::size_t i = 0; i < nrow; ++i)
            for (std::size_t j = 0; j < ncol; ++j) {
                const std::size_t m = (k * nrow + i) * ncol + j;
                const std::size_t pos[3] = {i, j, k};
                if (a.code[m] != 0) {
                    // An unset forward face carries the value of its upstream cell:
                    // the next cell's when the flow runs towards the lower index
                    // (the inflow from a fixed-value cell behind the face), else
                    // the cell's own.
                    for (int d = 0; d < 3; ++d) {
                        if (out[d][m] != UNSET) continue;
                        const std::size_t s = stride[d];
                        const bool from_next =
                            pos[d] + 1 < len[d] && flow[d][m] < 0.0 && a.code[m + s] != 0;
                        out[d][m] = a.field[from_next ? m + s : m];
                    }
                    // For these supp values, faces towards neighbours with a nonzero code are
                    // reset to the plain upstream value, replacing the result of PARA. A face with
                    // zero flow keeps what it has.
                    if (a.noupwind != 0 || !(a.supp[m] == 7 || a.supp[m] >= 30)) continue;
                    for (int d = 0; d < 3; ++d) {
                        const std::size_t s = stride[d];
                        const std::span<const double> F = flow[d];
                        if (pos[d] > 0 && a.code[m - s] != 0) {
                            if (F[m - s] > 0.0) out[d][m - s] = a.field[m - s];
                            else if (F[m - s] < 0.0) out[d][m - s] = a.field[m];
                        }
                        if (pos[d] + 1 < len[d] && a.code[m + s] != 0) {
                            if (F[m] < 0.0) out[d][m] = a.field[m + s];
                            else if (F[m] > 0.0) out[d][m] = a.field[m];
                        }
                    }
                } else if (a.code2[m] != 0) {
                    // Only this cell has to have code 0; the neighbour needs just a nonzero code2,
                    // so the mean can also replace a value set from a cell inside the system.
                    for (int d = 0; d < 3; ++d) {
                        const std::size_t s = stride[d];
                        if (pos[d] > 0 && a.code2[m - s] != 0)
                            out[d][m - s] = (a.field[m] + a.field[m - s]) / 2.0;
                        if (pos[d] + 1 < len[d] && a.code2[m + s] != 0)
                            out[d][m] = (a.field[m] + a.field[m + s]) / 2.0;
                    }
                }
            }
}

namespace {

// The double arrays of the cells that ADVFACES reads, in a fixed order.
constexpr int CELL_DOUBLES = 12;
// KeptFaces stores and compares the arrays in this order, so keep and recall must both go through
// this list. A further cell array read by ADVFACES has to be added here and counted in
// CELL_DOUBLES, or recall would return faces computed from different input.
std::array<std::span<const double>, CELL_DOUBLES> cell_doubles(const AdvFacesArgs& a) {
    return {a.delr,   a.delc,   a.thick, a.field,  a.qr,     a.qc,
            a.ql,     a.diffus, a.retard, a.theta, a.allong, a.altrans};
}
constexpr int CELL_INTS = 4;
std::array<std::span<const int>, CELL_INTS> cell_ints(const AdvFacesArgs& a) {
    return {a.code, a.code2, a.ibound, a.supp};
}

// Compares bytes, not numbers: 0.0 and -0.0 differ, while identical NaN patterns match. The test
// for a zero count keeps memcmp away from null pointers of empty arrays.
template <class T>
bool same_bits(std::span<const T> a, const T* kept, std::size_t count) {
    return a.size() >= count && (count == 0 || std::memcmp(a.data(), kept, count * sizeof(T)) == 0);
}
using common::same_bits;

}  // namespace

// Sets the room that keep may use later and drops a held result. For 1000 cells in 5 layers this
// is 12010 doubles of input, 4000 integers and 3000 face values.
void KeptFaces::reserve(std::size_t cells, std::size_t layers) {
    values_.reserve(CELL_DOUBLES * cells + 2 * layers);
    codes_.reserve(CELL_INTS * cells);
    faces_.reserve(3 * cells);
    held_ = false;
}

// Tells whether a call depends only on input that is stored. Shared limiting is excluded because
// it reads or writes the share arrays, and a density lookup because dpres and dconc are not kept.
// The size checks cover the reads and copies in recall and keep.
bool KeptFaces::usable(const State& st, const AdvFacesArgs& a) const {
    const STEUERCOM& sc = st.STEUERCOM;
    // Negative counts are raised to 0 first, since converting them to size_t would give huge
    // lengths.
    const std::size_t n = std::size_t(std::max(sc.NCELL, 0)), l = std::size_t(std::max(sc.NLAY, 0));
    if (a.share != 0 || !(a.fixed_density > 0.0) || a.trpt.size() < l || a.trpv.size() < l ||
        a.fr.size() < n || a.fc.size() < n || a.fl.size() < n)
        return false;
    for (const auto& v : cell_doubles(a))
        if (v.size() < n) return false;
    for (const auto& v : cell_ints(a))
        if (v.size() < n) return false;
    return true;
}

// Returns the held faces in place of a run of ADVFACES if all stored input matches bit for bit.
// The outputs are written only after the last comparison, so a false result leaves them untouched
// and the caller has to compute the faces.
bool KeptFaces::recall(const State& st, const AdvFacesArgs& a) {
    const STEUERCOM& sc = st.STEUERCOM;
    if (!held_ || !usable(st, a) || grid_[0] != sc.NCOL || grid_[1] != sc.NROW ||
        grid_[2] != sc.NLAY || grid_[3] != sc.NCELL || noupwind_ != a.noupwind ||
        !same_bits(fixed_density_, a.fixed_density) || !same_bits(cnoad_, sc.cnoad))
        return false;
    const std::size_t n = cells_, l = layers_;
    const double* v = values_.data();
    for (const auto& x : cell_doubles(a)) {
        if (!same_bits(x, v, n)) return false;
        v += n;
    }
    // After the loop v points behind the last cell array, where keep placed the trpt values
    // followed by the trpv values.
    if (!same_bits(a.trpt, v, l) || !same_bits(a.trpv, v + l, l)) return false;
    const int* c = codes_.data();
    for (const auto& x : cell_ints(a)) {
        if (!same_bits(x, c, n)) return false;
        c += n;
    }
    std::copy_n(faces_.begin(), n, a.fr.begin());
    std::copy_n(faces_.begin() + std::ptrdiff_t(n), n, a.fc.begin());
    std::copy_n(faces_.begin() + std::ptrdiff_t(2 * n), n, a.fl.begin());
    return true;
}

// To be called after ADVFACES with the same, unchanged arguments, because it pairs the present
// inputs with the present faces. Clearing held_ first means an early return leaves nothing to
// recall.
void KeptFaces::keep(const State& st, const AdvFacesArgs& a) {
    held_ = false;
    if (!usable(st, a)) return;
    const STEUERCOM& sc = st.STEUERCOM;
    const std::size_t n = std::size_t(sc.NCELL), l = std::size_t(sc.NLAY);
    // A grid larger than reserve allowed for is not kept, so the insertions below never
    // reallocate.
    if (CELL_DOUBLES * n + 2 * l > values_.capacity() || CELL_INTS * n > codes_.capacity() ||
        3 * n > faces_.capacity())
        return;
    values_.clear();
    for (const auto& x : cell_doubles(a))
        values_.insert(values_.end(), x.begin(), x.begin() + std::ptrdiff_t(n));
    values_.insert(values_.end(), a.trpt.begin(), a.trpt.begin() + std::ptrdiff_t(l));
    values_.insert(values_.end(), a.trpv.begin(), a.trpv.begin() + std::ptrdiff_t(l));
    codes_.clear();
    for (const auto& x : cell_ints(a)) codes_.insert(codes_.end(), x.begin(), x.begin() + std::ptrdiff_t(n));
    faces_.clear();
    for (const std::span<double> x : {a.fr, a.fc, a.fl})
        faces_.insert(faces_.end(), x.begin(), x.begin() + std::ptrdiff_t(n));
    cells_ = n, layers_ = l;
    grid_[0] = sc.NCOL, grid_[1] = sc.NROW, grid_[2] = sc.NLAY, grid_[3] = sc.NCELL;
    noupwind_ = a.noupwind;
    fixed_density_ = a.fixed_density, cnoad_ = sc.cnoad;
    // Set last, once the inputs, faces and grid data all belong to the same call.
    held_ = true;
}

}  // namespace brisol
