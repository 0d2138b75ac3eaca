// The equation of state of a pure fluid: reading the coefficient file, the
// Helmholtz energy with its derivatives, properties, the density root search
// and the saturation solver.
//
// The residual terms are evaluated on second-order jets in (tau, delta), so
// every term is written once in its natural form and its first and second
// derivatives are exact; the ideal-gas terms are differentiated by hand.
#include "tools/property_data/fluid.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

#include "tools/property_data/fluid_impl.h"

namespace property_data {

namespace {

// A value with its first and second derivatives in tau (t) and delta (d).
struct Jet {
    // The mixed derivative td is stored once, as the order of differentiation does not matter. The
    // defaults make a new Jet the constant zero, which alpha uses as the start of its sum.
    double v = 0, t = 0, d = 0, tt = 0, td = 0, dd = 0;
};

Jet constant(double v) {
    return {v, 0, 0, 0, 0, 0};
}

Jet operator+(const Jet& a, const Jet& b) {
    return {a.v + b.v, a.t + b.t, a.d + b.d, a.tt + b.tt, a.td + b.td, a.dd + b.dd};
}
Jet operator-(const Jet& a, const Jet& b) {
    return {a.v - b.v, a.t - b.t, a.d - b.d, a.tt - b.tt, a.td - b.td, a.dd - b.dd};
}
Jet operator*(double k, const Jet& a) {
    return {k * a.v, k * a.t, k * a.d, k * a.tt, k * a.td, k * a.dd};
}
Jet operator*(const Jet& a, const Jet& b) {
    // Product rule up to second order. For delta * delta at delta = 3 the value is 9, d = 1 * 3 +
    // 3 * 1 = 6 and dd = 0 + 2 * 1 * 1 + 0 = 2.
    return {a.v * b.v,
            a.t * b.v + a.v * b.t,
            a.d * b.v + a.v * b.d,
            a.tt * b.v + 2 * a.t * b.t + a.v * b.tt,
            a.td * b.v + a.t * b.d + a.d * b.t + a.v * b.td,
            a.dd * b.v + 2 * a.d * b.d + a.v * b.dd};
}
// f(x) from f, f' and f'' at x.v (chain rule).
Jet chain(const Jet& x, double f0, double f1, double f2) {
    // The second derivatives have two parts, the curvature of f times the squared slope of x and
    // the slope of f times the curvature of x; dropping the latter would be right only for a
    // linear x.
    return {f0,
            f1 * x.t,
            f1 * x.d,
            f2 * x.t * x.t + f1 * x.tt,
            f2 * x.t * x.d + f1 * x.td,
            f2 * x.d * x.d + f1 * x.dd};
}
Jet exp(const Jet& x) {
    const double e = std::exp(x.v);
    return chain(x, e, e, e);
}
Jet pow(const Jet& x, double a) {
    // The shortcuts for 0, 1 and 2 avoid the divisions by x.v further down, so they also hold at
    // x.v = 0. Other exponents need x.v different from zero, and positive if the exponent is not
    // an integer.
    if (a == 0.0) return constant(1.0);
    if (a == 1.0) return x;
    if (a == 2.0) return x * x;
    const double f = std::pow(x.v, a);
    return chain(x, f, a * f / x.v, a * (a - 1) * f / (x.v * x.v));
}
Jet inverse(const Jet& x) {
    // The derivatives of 1/x are -r^2 and 2 r^3 with r = 1/x; x.v must not be zero.
    const double r = 1.0 / x.v;
    return chain(x, r, -r * r, 2 * r * r * r);
}

double get(const nlohmann::json& j, const char* key) {
    // A missing key throws, so required coefficients cannot silently become zero.
    return j.at(key).get<double>();
}

std::vector<double> list(const nlohmann::json& j, const char* key) {
    // An absent key gives an empty list and a single number a list of one, so the loops over
    // coefficients need no special case. An empty list may only belong to a coefficient that the
    // term's type does not index.
    if (!j.contains(key)) return {};
    const auto& v = j.at(key);
    if (v.is_array()) return v.get<std::vector<double>>();
    return {v.get<double>()};
}

}  // namespace

Fluid::Fluid(const std::string& path) : impl_(std::make_unique<Impl>()) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open the fluid file " + path);
    nlohmann::json j;
    try {
        in >> j;
    } catch (const std::exception& e) {
        // The parser's message does not name the file, so it is wrapped with the path.
        throw std::runtime_error("cannot read the fluid file " + path + ": " + e.what());
    }
    Impl& m = *impl_;
    // The whole document is kept because surface_tension looks up its coefficients there at each
    // call.
    m.json = j;
    name_ = j.at("INFO").at("NAME").get<std::string>();
    const auto& eos = j.at("EOS");
    R_ = get(eos, "gas_constant");
    M_ = get(eos, "molar_mass");
    Ttriple_ = get(eos, "Ttriple");
    acentric_ = get(eos, "acentric");
    // The reducing state scales tau and delta and must be the one the coefficients were fitted
    // with. The critical state, read further down, only decides between phases and bounds the
    // density search; the two need not be equal.
    const auto& red = eos.at("STATES").at("reducing");
    Tred_ = get(red, "T");
    rhored_ = get(red, "rhomolar");
    m.p_reducing = get(red, "p");
    const auto& crit = j.at("STATES").at("critical");
    Tc_ = get(crit, "T");
    pc_ = get(crit, "p");
    // Converted to kg/m3 with M_, which has to be read first; rhored_ stays in mol/m3.
    rhoc_ = get(crit, "rhomolar") * M_;
    for (const auto& t : eos.at("alpha0")) {
        Term term;
        term.type = t.at("type").get<std::string>();
        if (term.type == "IdealGasHelmholtzLead" ||
            term.type == "IdealGasHelmholtzEnthalpyEntropyOffset") {
            // Both of these types are linear in tau: the constant goes to n[0] and the slope to
            // t[0], where alpha expects them.
            term.n = {get(t, "a1")};
            term.t = {get(t, "a2")};
        } else if (term.type == "IdealGasHelmholtzLogTau") {
            term.n = {get(t, "a")};
        } else if (term.type == "IdealGasHelmholtzPlanckEinsteinFunctionT") {
            term.n = list(t, "n");
            term.t = list(t, "v");
            // The file gives these as temperatures. Dividing by Tcrit makes them factors of tau,
            // so 740 K with Tcrit = 370 K becomes 2, and the term can be renamed to the plain
            // Planck-Einstein form and share its branch in alpha.
            for (double& v : term.t) v /= get(t, "Tcrit");
            term.type = "IdealGasHelmholtzPlanckEinstein";
        } else if (term.type == "IdealGasHelmholtzPower" ||
                   term.type == "IdealGasHelmholtzPlanckEinstein") {
            term.n = list(t, "n");
            term.t = list(t, "t");
        } else if (term.type == "IdealGasHelmholtzPlanckEinsteinGeneralized") {
            term.n = list(t, "n");
            term.t = list(t, "t");
            term.c = list(t, "c");
            term.dd = list(t, "d");
        } else {
            // Rejecting unknown names here is what lets alpha treat its last ideal branch as the
            // generalized form. A new type needs its own branch there as well as a reader here.
            throw std::runtime_error(path + ": unknown ideal-gas term " + term.type);
        }
        m.ideal.push_back(term);
    }
    for (const auto& t : eos.at("alphar")) {
        Term term;
        term.type = t.at("type").get<std::string>();
        // Each list is read for each type and stays empty where the file has none. The length of n
        // drives the loop in alpha, so the lists a type uses must be at least as long, including l
        // for the power terms.
        term.n = list(t, "n");
        term.t = list(t, "t");
        term.dd = list(t, "d");
        term.l = list(t, "l");
        term.eta = list(t, "eta");
        term.beta = list(t, "beta");
        term.gamma = list(t, "gamma");
        term.epsilon = list(t, "epsilon");
        term.A = list(t, "A");
        term.B = list(t, "B");
        term.C = list(t, "C");
        term.D = list(t, "D");
        term.a = list(t, "a");
        term.b = list(t, "b");
        // As for the ideal terms, alpha's last residual branch takes whatever is left for the
        // non-analytic type, which holds only because of this test.
        if (term.type != "ResidualHelmholtzPower" && term.type != "ResidualHelmholtzGaussian" &&
            term.type != "ResidualHelmholtzNonAnalytic" && term.type != "ResidualHelmholtzGaoB")
            throw std::runtime_error(path + ": unknown residual term " + term.type);
        m.residual.push_back(term);
    }
    const auto& anc = j.at("ANCILLARIES");
    // Some files give one saturation pressure curve (pS), others one per phase; then the liquid
    // curve serves. It supplies only start values for saturation_p, so small errors in it do not
    // reach the results.
    m.anc_p = Ancillary::from(anc.contains("pS") ? anc.at("pS") : anc.at("pL"));
    m.anc_rhoL = Ancillary::from(anc.at("rhoL"));
    m.anc_rhoV = Ancillary::from(anc.at("rhoV"));
    m.load_transport();
}

// Defined here, where fluid_impl.h makes Impl complete, because unique_ptr needs the full type to
// delete it.
Fluid::~Fluid() = default;

Ancillary Ancillary::from(const nlohmann::json& j) {
    Ancillary a;
    a.n = list(j, "n");
    a.t = list(j, "t");
    a.T_r = get(j, "T_r");
    a.reducing = get(j, "reducing_value");
    a.using_tau = j.at("using_tau_r").get<bool>();
    a.noexp = j.at("type").get<std::string>() == "rhoLnoexp";
    return a;
}

double Ancillary::operator()(double T) const {
    // Valid up to T_r only: beyond it theta is negative and a fractional power gives NaN. At T =
    // T_r the sum vanishes for positive exponents and the result is the reducing value.
    const double theta = 1.0 - T / T_r;
    double sum = 0.0;
    for (std::size_t i = 0; i < n.size(); ++i) sum += n[i] * std::pow(theta, t[i]);
    // Two shapes of fit: reducing * (1 + sum) for the type without an exponential, otherwise
    // reducing * exp(sum), with the sum multiplied by T_r / T where the file asks for it.
    if (noexp) return reducing * (1.0 + sum);
    return reducing * std::exp((using_tau ? T_r / T : 1.0) * sum);
}

// The ideal part returns only its value and tau derivatives. Its one delta dependence is
// ln(delta), whose derivative 1/delta appears as the leading 1 in the pressure, enthalpy and cp
// formulas of state_Trho.
Helmholtz Fluid::alpha(double tau, double delta) const {
    Helmholtz h;
    for (const Term& term : impl_->ideal) {
        const std::string& ty = term.type;
        if (ty == "IdealGasHelmholtzLead") {
            // The only place where ln(delta) enters, so a fluid needs exactly one lead term; the
            // offset type below is the same line without it.
            h.a0 += std::log(delta) + term.n[0] + term.t[0] * tau;
            h.a0_t += term.t[0];
        } else if (ty == "IdealGasHelmholtzEnthalpyEntropyOffset") {
            h.a0 += term.n[0] + term.t[0] * tau;
            h.a0_t += term.t[0];
        } else if (ty == "IdealGasHelmholtzLogTau") {
            h.a0 += term.n[0] * std::log(tau);
            h.a0_t += term.n[0] / tau;
            h.a0_tt -= term.n[0] / (tau * tau);
        } else if (ty == "IdealGasHelmholtzPower") {
            for (std::size_t i = 0; i < term.n.size(); ++i) {
                const double n = term.n[i], t = term.t[i];
                h.a0 += n * std::pow(tau, t);
                h.a0_t += n * t * std::pow(tau, t - 1);
                h.a0_tt += n * t * (t - 1) * std::pow(tau, t - 2);
            }
        } else if (ty == "IdealGasHelmholtzPlanckEinstein") {
            for (std::size_t i = 0; i < term.n.size(); ++i) {
                const double n = term.n[i], t = term.t[i];
                const double e = std::exp(-t * tau);
                // log1p keeps the digits of ln(1 - e) when e is tiny, at low temperature, where 1
                // - e would round to 1.
                h.a0 += n * std::log1p(-e);
                h.a0_t += n * t * e / (1 - e);
                h.a0_tt -= n * t * t * e / ((1 - e) * (1 - e));
            }
        } else {  // generalized Planck-Einstein: n ln(c + d exp(t tau))
            for (std::size_t i = 0; i < term.n.size(); ++i) {
                const double n = term.n[i], t = term.t[i], c = term.c[i], d = term.dd[i];
                const double e = std::exp(t * tau);
                const double q = c + d * e;
                h.a0 += n * std::log(q);
                h.a0_t += n * d * t * e / q;
                // The quotient rule leaves c d t^2 e / q^2, as q - d e = c. With c = 1, d = -1 and
                // a negative t the whole branch turns into the Planck-Einstein form above.
                h.a0_tt += n * c * d * t * t * e / (q * q);
            }
        }
    }
    // The independent variables: tau has slope 1 in t and delta slope 1 in d, and all other
    // derivatives start at zero. From here the operators carry the derivatives along.
    const Jet T{tau, 1, 0, 0, 0, 0};
    const Jet D{delta, 0, 1, 0, 0, 0};
    Jet sum;
    for (const Term& term : impl_->residual) {
        const std::string& ty = term.type;
        for (std::size_t i = 0; i < term.n.size(); ++i) {
            const double n = term.n[i];
            if (ty == "ResidualHelmholtzPower") {
                Jet f = pow(D, term.dd[i]) * pow(T, term.t[i]);
                // Terms with l = 0 are plain polynomials. Taking the factor for them too would
                // multiply by exp(-1), since pow gives 1 for a zero exponent.
                if (term.l[i] > 0) f = f * exp(-1.0 * pow(D, term.l[i]));
                sum = sum + n * f;
            } else if (ty == "ResidualHelmholtzGaussian") {
                const Jet dd = D + constant(-term.epsilon[i]);
                const Jet dt = T + constant(-term.gamma[i]);
                // eta and beta are stored as positive widths and get their minus sign here.
                const Jet arg = -term.eta[i] * (dd * dd) + -term.beta[i] * (dt * dt);
                sum = sum + n * (pow(D, term.dd[i]) * pow(T, term.t[i]) * exp(arg));
            } else if (ty == "ResidualHelmholtzGaoB") {
                const Jet dd = D + constant(-term.epsilon[i]);
                const Jet dt = T + constant(-term.gamma[i]);
                // Here eta enters with the sign it has in the file, unlike in the Gaussian term,
                // and the tau part is the reciprocal of beta (tau - gamma)^2 + b.
                const Jet arg = term.eta[i] * (dd * dd) +
                                inverse(term.beta[i] * (dt * dt) + constant(term.b[i]));
                sum = sum + n * (pow(D, term.dd[i]) * pow(T, term.t[i]) * exp(arg));
            } else {  // non-analytic term of the critical region
                const Jet dm = D + constant(-1.0);
                const Jet x = dm * dm;
                // x = (delta - 1)^2 is raised to fractional powers; beta = 0.3 gives the exponent
                // 1 / 0.6 = 1.67. The second derivative in pow then divides by x^2, which fails at
                // delta = 1, and for that reason state_Trho steps off that point.
                const Jet theta = constant(1.0) - T + term.A[i] * pow(x, 1.0 / (2 * term.beta[i]));
                const Jet Delta = theta * theta + term.B[i] * pow(x, term.a[i]);
                const Jet tm = T + constant(-1.0);
                const Jet psi = exp(-term.C[i] * x + -term.D[i] * (tm * tm));
                sum = sum + n * (pow(Delta, term.b[i]) * D * psi);
            }
        }
    }
    h.ar = sum.v;
    h.ar_t = sum.t;
    h.ar_d = sum.d;
    h.ar_tt = sum.tt;
    h.ar_dt = sum.td;
    h.ar_dd = sum.dd;
    return h;
}

FluidState Fluid::state_Trho(double T, double rho) const {
    // Takes kg/m3; dividing by the molar mass and the molar reducing density makes it
    // dimensionless.
    double delta = rho / M_ / rhored_;
    // The critical-region terms are singular exactly at delta = 1; the limit is smooth.
    if (std::abs(delta - 1.0) < 1e-12) delta = 1.0 + 1e-12;
    const double tau = Tred_ / T;
    const Helmholtz a = alpha(tau, delta);
    FluidState s;
    s.T = T;
    s.rho = rho;
    const double rhomolar = delta * rhored_;
    s.p = rhomolar * R_ * T * (1 + delta * a.ar_d);
    // This slope at constant T is the stability test of the whole solver: it is positive for
    // stable and metastable states and negative between the spinodals. newton_density and state_Tp
    // both rely on its sign.
    const double dpdrho_molar = R_ * T * (1 + 2 * delta * a.ar_d + delta * delta * a.ar_dd);
    s.dpdrho = dpdrho_molar / M_;
    // dh_ and ds_ are the shifts from set_reference in J/kg and J/(kg K). They move only h and s;
    // pressure, heat capacities and phase equilibrium do not depend on them.
    s.h = R_ * T * (1 + tau * (a.a0_t + a.ar_t) + delta * a.ar_d) / M_ + dh_;
    s.s = R_ * (tau * (a.a0_t + a.ar_t) - a.a0 - a.ar) / M_ + ds_;
    s.cv = -R_ * tau * tau * (a.a0_tt + a.ar_tt) / M_;
    const double num = 1 + delta * a.ar_d - delta * tau * a.ar_dt;
    // The denominator is dp/drho over R T, so cp grows without bound towards the critical point.
    // For an ideal gas all residual terms vanish and this becomes cv + R / M.
    s.cp = s.cv + R_ * num * num / (1 + 2 * delta * a.ar_d + delta * delta * a.ar_dd) / M_;
    return s;
}

double Fluid::pressure(double T, double rho) const {
    const double delta = rho / M_ / rhored_;
    const Helmholtz a = alpha(Tred_ / T, delta);
    return delta * rhored_ * R_ * T * (1 + delta * a.ar_d);
}

double Fluid::ancillary_p(double T) const {
    return impl_->anc_p(T);
}
double Fluid::ancillary_rho_liquid(double T) const {
    // The fits for both phases are molar; M_ turns them into kg/m3.
    return impl_->anc_rhoL(T) * M_;
}
double Fluid::ancillary_rho_vapour(double T) const {
    return impl_->anc_rhoV(T) * M_;
}

namespace {

// Newton's method on rho for p(T, rho) = p from `rho`, keeping to roots with
// dp/drho > 0: a step that leaves them (or leaves [lo, hi]) is halved back.
// Returns 0 when no root is found.
double newton_density(const Fluid& f, double T, double p, double rho, double lo, double hi) {
    for (int it = 0; it < 200; ++it) {
        const FluidState s = f.state_Trho(T, rho);
        // Written as a negation so that NaN also counts as failure.
        if (!(s.dpdrho > 0)) return 0.0;
        const double step = (s.p - p) / s.dpdrho;
        double next = rho - step;
        int halvings = 0;
        // Each pass halves the remaining step: from 500 with a proposed 1300 and hi = 1200 the
        // next trial is 900. The slope test keeps the search on the branch it started on, so a
        // liquid start cannot end on the vapour root.
        while ((next <= lo || next >= hi || !(f.state_Trho(T, next).dpdrho > 0)) && halvings < 60) {
            next = 0.5 * (next + rho);
            ++halvings;
        }
        // Zero can serve as the failure value because an accepted density always lies above lo,
        // which callers set to 0 or more.
        if (halvings == 60) return 0.0;
        if (std::abs(next - rho) <= 1e-14 * rho) return next;
        rho = next;
    }
    return 0.0;
}

}  // namespace

FluidState Fluid::state_Tp(double T, double p, Phase phase) const {
    const double rho_max = 6.0 * rhoc_;
    const bool subcritical = T < Tc_ && p < pc_;
    if (phase == Phase::stable) {
        // Below the critical point the saturation temperature at p decides, and T equal to it
        // counts as vapour. Below the triple-point pressure there is no such temperature,
        // saturation_p would throw, and the fluid is taken as vapour. Solid phases are not
        // considered.
        if (subcritical && p >= p_triple()) {
            phase = T < saturation_p(p).T ? Phase::liquid : Phase::vapour;
        } else if (subcritical) {
            phase = Phase::vapour;
        }
    }
    double rho = 0.0;
    if (phase == Phase::vapour) {
        // On the vapour branch p(rho) is concave: Newton from the ideal-gas
        // density approaches the root from below.
        rho = newton_density(*this, T, p, p * M_ / (R_ * T), 0.0, T < Tc_ ? rhoc_ : rho_max);
    } else if (phase == Phase::liquid || T < Tc_) {
        // Starts from the saturated liquid density. Below the triple point the fit is read at
        // Ttriple_, and the start is never less than the critical density. Besides an explicit
        // liquid request this also serves T < Tc at pressures from pc upward, where the phase is
        // still undecided.
        const double start =
            T < Tc_ ? std::max(ancillary_rho_liquid(std::max(T, Ttriple_)), rhoc_) : rhoc_;
        rho = newton_density(*this, T, p, start, 0.98 * rhoc_, rho_max);
    }
    // Also reached when the branch search above found no root, not only for supercritical states.
    if (rho == 0.0) {
        // Supercritical (monotone p): bisection on a bracket, then Newton.
        double lo = 0.0, hi = 2.0 * rhoc_;
        while (pressure(T, hi) < p && hi < rho_max) hi *= 1.25;
        double mid = p * M_ / (R_ * T);
        for (int it = 0; it < 200; ++it) {
            mid = 0.5 * (lo + hi);
            const double pm = pressure(T, mid);
            if (pm < p)
                lo = mid;
            else
                hi = mid;
            // One part in a million is close enough to start Newton, which finishes to full
            // precision. If Newton fails, the midpoint itself is used and has to pass the test at
            // the end.
            if (hi - lo < 1e-6 * hi) break;
        }
        rho = newton_density(*this, T, p, mid, 0.0, rho_max);
        if (rho == 0.0) rho = mid;
    }
    FluidState s = state_Trho(T, rho);
    // Returns the requested pressure exactly instead of the value recomputed from the density,
    // which differs by round-off.
    s.p = p;
    if (!(s.dpdrho > 0) || !std::isfinite(s.h))
        throw std::runtime_error(name_ + ": no stable density at T = " + std::to_string(T) +
                                 " K, p = " + std::to_string(p) + " Pa");
    return s;
}

Saturation Fluid::saturation_T(double T) const {
    // The critical temperature is excluded because both phases coincide there and the equations
    // become singular. The small margin lets Ttriple_ itself pass after rounding.
    if (!(T >= Ttriple_ - 1e-9 && T < Tc_))
        throw std::runtime_error(name_ + ": no saturation state at T = " + std::to_string(T));
    const double tau = Tred_ / T;
    double dL = ancillary_rho_liquid(T) / M_ / rhored_;
    double dV = ancillary_rho_vapour(T) / M_ / rhored_;
    // Equal pressure J and equal Gibbs energy K of the two phases: Newton on
    // both densities (J = delta (1 + delta ar_d), K = delta ar_d + ar + ln delta).
    auto JK = [&](double d, double& J, double& K, double& Jd, double& Kd) {
        const Helmholtz a = alpha(tau, d);
        // J is the pressure divided by R T rhored_, and K the part of the Gibbs energy that
        // depends on density. The ideal tau terms are equal in both phases and cancel, so they are
        // left out. Jd and Kd are the derivatives in delta.
        J = d * (1 + d * a.ar_d);
        K = d * a.ar_d + a.ar + std::log(d);
        Jd = 1 + 2 * d * a.ar_d + d * d * a.ar_dd;
        Kd = 2 * a.ar_d + d * a.ar_dd + 1 / d;
    };
    bool converged = false;
    for (int it = 0; it < 200 && !converged; ++it) {
        double JL, KL, JdL, KdL, JV, KV, JdV, KdV;
        JK(dL, JL, KL, JdL, KdL);
        JK(dV, JV, KV, JdV, KdV);
        const double F1 = JV - JL, F2 = KV - KL;
        // [-JdL JdV; -KdL KdV] (ddL, ddV) = -(F1, F2)
        const double det = -JdL * KdV + JdV * KdL;
        double ddL = (-F1 * KdV + JdV * F2) / det;
        double ddV = (-JdL * -F2 - -KdL * -F1) / det;
        double lambda = 1.0;
        // The step is halved while it would make the liquid no denser than the vapour or the
        // vapour density non-positive. Equal densities solve both equations trivially, and without
        // this the iteration could settle there.
        while ((dL + lambda * ddL <= dV + lambda * ddV || dV + lambda * ddV <= 0) && lambda > 1e-6)
            lambda *= 0.5;
        dL += lambda * ddL;
        dV += lambda * ddV;
        // Measured on the full Newton step and not the damped one, so a heavily shortened step
        // does not pass for convergence.
        const double step = std::max(std::abs(ddL) / dL, std::abs(ddV) / dV);
        // Near the critical point round-off limits the last digits.
        converged = step < 1e-12 || (it > 30 && step < 1e-9);
    }
    if (!converged || !(dL > dV))
        throw std::runtime_error(name_ +
                                 ": saturation does not converge at T = " + std::to_string(T));
    Saturation sat;
    sat.T = T;
    sat.liquid = state_Trho(T, dL * rhored_ * M_);
    sat.vapour = state_Trho(T, dV * rhored_ * M_);
    // Taken from the vapour, since liquid pressure reacts so strongly to density that the last
    // digits of dL would show up in it. The liquid then gets the same value, so both phases agree
    // exactly.
    sat.p = sat.vapour.p;
    sat.liquid.p = sat.p;
    return sat;
}

double Fluid::p_triple() const {
    // Solved on first use and kept; 0 means not yet computed. It goes through saturation_T, so
    // saturation_p can call it without recursion.
    if (impl_->p_triple == 0.0) impl_->p_triple = saturation_T(Ttriple_).p;
    return impl_->p_triple;
}

Saturation Fluid::saturation_p(double p) const {
    // The key is the exact double, so only an identical pressure finds its entry. Tables that
    // repeat the same list of pressures for many temperatures solve each of them once.
    const auto found = sat_p_cache_.find(p);
    if (found != sat_p_cache_.end()) return found->second;
    if (!(p >= p_triple() * (1 - 1e-12) && p < pc_))
        throw std::runtime_error(name_ + ": no saturation state at p = " + std::to_string(p));
    // Start from the ancillary curve, then Newton on ln p with Clausius-Clapeyron.
    double lo = Ttriple_, hi = Tc_;
    // Inverts the ancillary curve by bisection, which relies on it rising with T.
    for (int it = 0; it < 100; ++it) {
        const double mid = 0.5 * (lo + hi);
        if (ancillary_p(mid) < p)
            lo = mid;
        else
            hi = mid;
    }
    // Kept just below Tc_, because saturation_T rejects the critical temperature itself.
    double T = std::min(0.5 * (lo + hi), Tc_ - 1e-6);
    T = std::max(T, Ttriple_);
    Saturation sat;
    for (int it = 0; it < 100; ++it) {
        sat = saturation_T(T);
        // Clausius-Clapeyron gives the slope of ln p as hvap / (T dv p). For water at 373 K this
        // is about 0.036 per K, so a pressure 1 % too high moves T down by about 0.28 K. In ln p
        // the curve is nearly straight and few steps are needed.
        const double dlnp = sat.hvap() / (T * (1 / sat.vapour.rho - 1 / sat.liquid.rho) * sat.p);
        double step = std::log(sat.p / p) / dlnp;
        double next = T - step;
        next = std::clamp(next, Ttriple_, Tc_ - 1e-7);
        if (std::abs(next - T) < 1e-11 * T) break;
        T = next;
    }
    sat_p_cache_.emplace(p, sat);
    return sat;
}

void Fluid::set_reference(double T_ref, double h_ref, double s_ref) {
    // The old shift must be cleared first: state_Trho adds it, and the new one has to be measured
    // from the raw values. A raw liquid enthalpy of 150 kJ/kg with h_ref = 200e3 then gives dh_ =
    // 50e3 J/kg, however often this is called.
    dh_ = 0.0;
    ds_ = 0.0;
    const Saturation sat = saturation_T(T_ref);
    dh_ = h_ref - sat.liquid.h;
    ds_ = s_ref - sat.liquid.s;
    // Cached states carry enthalpies and entropies with the old shift. The stored triple-point
    // pressure may stay, as it does not depend on the reference.
    sat_p_cache_.clear();
}

double Fluid::surface_tension(double T) const {
    const auto& anc = impl_->json.at("ANCILLARIES");
    // Zero here means that the file has no correlation, not that the tension vanishes.
    if (!anc.contains("surface_tension")) return 0.0;
    const auto& st = anc.at("surface_tension");
    const double Tc = get(st, "Tc");
    const std::vector<double> a = list(st, "a"), n = list(st, "n");
    double sigma = 0.0;
    // Uses the critical temperature of the correlation itself; above it the base is negative and a
    // fractional power gives NaN.
    for (std::size_t i = 0; i < a.size(); ++i) sigma += a[i] * std::pow(1 - T / Tc, n[i]);
    return sigma;
}

FluidState phase_state(const Fluid& f, double T, double p, Phase phase) {
    // There is no boiling line at or above the critical pressure, so both phases get the same
    // state.
    if (p >= f.p_critical()) return f.state_Tp(T, p);
    if (p < f.p_triple()) {
        // The curve ends at the triple point, so its liquid stands in; the returned p and T are
        // those of the triple point and not the arguments.
        if (phase == Phase::liquid) return f.saturation_T(f.T_triple()).liquid;
        return f.state_Tp(T, p);
    }
    const Saturation sat = f.saturation_p(p);
    // On its own side of the boiling line a phase gets the real state at T, on the other side the
    // saturated one, whose T differs from the argument. Callers that need matching values must
    // read T from the result.
    if (phase == Phase::liquid) return T < sat.T ? f.state_Tp(T, p, Phase::liquid) : sat.liquid;
    return T > sat.T ? f.state_Tp(T, p, Phase::vapour) : sat.vapour;
}

}  // namespace property_data
