// PARA and PARASLOPE. Slopes fall back to 0 at coincident positions and
// coincident upstream points lower the order, so no case divides by zero.
// The constants 0.286, 0.714, 0.6, 0.5667, 2.72 and 0.9 are single-precision
// values widened to double.
#include "brisol/transport/face_scheme.h"

#include <algorithm>
#include <cmath>

#include "common/edit_format.h"
#include "common/stop.h"

namespace brisol {
namespace {

// The quantities every scheme shares, for one face.
struct Stencil {
    double xf, x0, x1, x2, xd, c0, c1, c2, cd;
    double sd = 0.0;  // downstream slope
    double su = 0.0;  // upstream slope

    Stencil(double xf_, double x0_, double x1_, double x2_, double xd_, double c0_, double c1_,
            double c2_, double cd_)
        : xf(xf_), x0(x0_), x1(x1_), x2(x2_), xd(xd_), c0(c0_), c1(c1_), c2(c2_), cd(cd_) {
        if (xd != x0) sd = (cd - c0) / (xd - x0);
        if (x0 != x1) su = (c0 - c1) / (x0 - x1);
    }
    // Lowers mode 3 to 2 when the point behind the upstream cell is an extremum.
    void extremum_test(int& mode) const {
        if (mode == 3 && ((c1 >= c0 && c1 > c2) || (c1 <= c0 && c1 < c2))) mode = 2;
    }
    // Value of the parabola through the three upstream points at the face;
    // false (and mode 2) when it is not monotone between them and the face.
    bool parabola(int& mode, double& value) const {
        const double s02 = (c0 - c2) / (x0 - x2);
        const double a2 = (s02 - su) / (x2 - x1);
        const double a1 = s02 - (x0 + x2) * a2;
        value = c0 + a1 * (xf - x0) + a2 * (xf * xf - x0 * x0);
        const double tol = 1.0e-6 * std::max(1.0e-6, std::abs(sd));
        auto flat = [tol](double d) { return std::abs(d) < tol ? 0.0 : d; };
        const double df = flat(2.0 * a2 * xf + a1);
        const double d0 = flat((x0 + x1) * a2 + a1);
        const double d1 = flat((x2 + x1) * a2 + a1);
        const bool ok = (sd >= 0.0 && df >= 0.0 && d0 >= 0.0 && d1 >= 0.0) ||
                        (sd <= 0.0 && df <= 0.0 && d0 <= 0.0 && d1 <= 0.0);
        if (!ok) mode = 2;
        return ok;
    }
    double linear() const { return c0 + (xf - x0) * su; }
    double clamp(double v) const {
        return std::min(std::max(c0, cd), std::max(std::min(c0, cd), v));
    }
    // c0 + r/(1 + r) (cd - c0) with r from the slope ratio times `factor`.
    double limited(double factor) const {
        const double r = sd == 0.0 ? 1.0e10 : std::max(0.0, (su / sd) * factor);
        return c0 + r / (1.0 + r) * (cd - c0);
    }
};

double scheme_a(const Stencil& s, int& mode, double Pe) {
    if (mode == 1) return s.c0;
    if (mode == 3 && (s.x0 == s.x1 || s.x0 == s.x2 || s.x1 == s.x2)) mode = 2;
    s.extremum_test(mode);
    double cf = s.c0;
    if (mode == 3) {
        const double w = Pe <= 5.0 ? 0.5 * Pe / (1.0 + 0.5 * Pe)
                                   : std::min(1.0, double(0.286f) * Pe / 100.0 + double(0.714f));
        double p = 0.0;
        if (s.parabola(mode, p)) cf = s.clamp((1.0 - w) * s.c0 + w * p);
    }
    const double v = s.limited(std::min(Pe / 100.0 + double(0.6f), 10.0));
    if (mode == 2) return v;
    return v * Pe / (1.0 + Pe) + (1.0 - Pe / (1.0 + Pe)) * cf;
}

// Steps 1 to 4 of schemes B and C: the clamped predictor, or false with
// mode 1 when the face takes the upstream value.
bool predictor(const Stencil& s, int& mode, double Pe, double& q) {
    if (s.x0 == s.x1) mode = 1;
    if (mode == 1) return false;
    if (mode == 3 && (s.x1 == s.x2 || s.x0 == s.x2)) mode = 2;
    s.extremum_test(mode);
    const double w = Pe <= 1.0 ? 2.0 * Pe / (1.0 + 2.0 * Pe)
                               : std::min(1.0, Pe / 10.0 + double(0.5667f));
    double shape = 0.0;
    if (!(mode == 3 && s.parabola(mode, shape))) shape = s.linear();
    q = s.clamp((1.0 - w) * s.c0 + w * shape);
    return true;
}

double scheme_b(const Stencil& s, int& mode, double Pe) {
    double q = 0.0;
    if (!predictor(s, mode, Pe, q)) return s.c0;
    const double d = Pe > double(2.72f) ? std::log(Pe) : 1.0;
    return s.limited(d) / d + q * (1.0 - 1.0 / d);
}

double scheme_c(const Stencil& s, int& mode, double Pe) {
    double q = 0.0;
    if (!predictor(s, mode, Pe, q)) return s.c0;
    double d = 1.0, f = 1.0;
    if (Pe > double(2.72f)) {
        const double l = std::log(Pe);
        d = std::min(3.0, l);
        f = s.c0 > s.cd ? double(0.9f) * l : s.c0 < s.cd ? 2.0 * l : l;
    }
    if (s.cd > s.c0) d = 1.0;
    return s.limited(f) / d + q * (1.0 - 1.0 / d);
}

}  // namespace

void PARASLOPE(const State& /*st*/, int& mode, double xf, double x0, double x1, double x2,
               double xd, double c0, double c1, double c2, double cd, double& Pe, double& cf) {
    Pe = std::abs(Pe);
    cf = scheme_c(Stencil(xf, x0, x1, x2, xd, c0, c1, c2, cd), mode, Pe);
}

void PARA(const State& st, int& mode, double xf, double x0, double x1, double x2, double xd,
          double c0, double c1, double c2, double cd, double& Pe, double& cf) {
    const double w = st.STEUERCOM.cnoad;
    if (!(w >= 0.0 && w <= 1.0))
        common::stop_run(common::EXIT_ERROR,
                         common::list_directed_line({"Error in PARA: cnoad < 0 or  > 1 !"}));
    Pe = std::abs(Pe);
    const Stencil s(xf, x0, x1, x2, xd, c0, c1, c2, cd);
    if (w == 0.0) {
        cf = scheme_a(s, mode, Pe);
    } else if (w < 0.5) {
        const double a = scheme_a(s, mode, Pe);
        cf = 2.0 * ((0.5 - w) * a + w * scheme_b(s, mode, Pe));
    } else if (w == 0.5) {
        cf = scheme_b(s, mode, Pe);
    } else if (w < 1.0) {
        double c = 0.0;
        PARASLOPE(st, mode, xf, x0, x1, x2, xd, c0, c1, c2, cd, Pe, c);
        cf = 2.0 * ((w - 0.5) * c + (1.0 - w) * scheme_b(s, mode, Pe));
    } else {
        PARASLOPE(st, mode, xf, x0, x1, x2, xd, c0, c1, c2, cd, Pe, cf);
    }
}

}  // namespace brisol
