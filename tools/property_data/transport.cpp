// Viscosity and thermal conductivity of a fluid, assembled from the terms of
// its coefficient file: dilute gas, initial-density and higher-order terms of
// the viscosity; dilute, residual and critical-enhancement terms of the
// conductivity; the complete IAPWS 2008 and 2011 models for water.
#include <cmath>
#include <stdexcept>

#include "tools/property_data/fluid.h"
#include "tools/property_data/fluid_impl.h"

namespace property_data {

namespace {

// Each public method reads the coefficient objects stored by load_transport and picks a formula by
// the "type" string of each term, so a fluid is described by data and only a new model needs code.
// Water branches off first to its two complete models; other fluids add their terms one after
// another. Viscosity feeds conductivity, through viscosity_dilute in two dilute models and through
// the full viscosity in critical terms, so a change there moves both properties. A type without a
// branch throws instead of dropping its term.
constexpr double kAvogadro = 6.02214129e23;
constexpr double kBoltzmann = 1.3806488e-23;
// Not the only pi in use: the water conductivity and the Tufeu term read "pi" from their
// coefficients, and the latter its "k_B" too, so edits here do not reach them.
constexpr double kPi = 3.14159265358979323846;

// A missing key or a non-numeric value throws, so an incomplete coefficient file cannot pass as a
// zero coefficient.
double get(const nlohmann::json& j, const char* key) {
    return j.at(key).get<double>();
}
// A bare number becomes a one-element list, so the summing loops handle both spellings alike.
std::vector<double> list(const nlohmann::json& j, const char* key) {
    const auto& v = j.at(key);
    if (v.is_array()) return v.get<std::vector<double>>();
    return {v.get<double>()};
}
// An absent "type" or a non-object gives false, which lets the caller fall through to its next
// branch and finally to its throw.
bool is(const nlohmann::json& j, const char* type) {
    return j.is_object() && j.contains("type") && j.at("type").get<std::string>() == type;
}

// (d rho / d p)_T in molar units at (T, rho mass).
double drho_dp_molar(const Fluid& f, double T, double rho) {
    // Multiplying the mass-based dp/drho by the molar mass does not give the molar derivative but
    // its inverse's denominator: dp/d(rho/M) = M dp/drho, hence the reciprocal.
    return 1.0 / (f.state_Trho(T, rho).dpdrho * f.molar_mass());
}

}  // namespace

// Must run before any viscosity or conductivity call, since those read the two members set here.
void Fluid::Impl::load_transport() {
    const auto& tr = json.at("TRANSPORT");
    viscosity = tr.at("viscosity");
    conductivity = tr.at("conductivity");
}

// Depends on temperature alone, which is why conductivity can reuse it for its own dilute term
// without a density.
double Fluid::viscosity_dilute(double T) const {
    const auto& v = impl_->viscosity;
    const auto& dil = v.at("dilute");
    if (is(dil, "collision_integral")) {
        const double Ts = T / get(v, "epsilon_over_k");
        const std::vector<double> a = list(dil, "a"), t = list(dil, "t");
        double sum = 0.0;
        // The logarithm is negative below epsilon_over_k, so the exponents t must be whole numbers
        // or pow returns NaN. At Ts = 1 it is zero and just a term with t = 0 remains, because
        // pow(0, 0) is 1.
        for (std::size_t i = 0; i < a.size(); ++i) sum += a[i] * std::pow(std::log(Ts), t[i]);
        // The formula takes the diameter in nm and the molar mass in g/mol, while the file holds
        // SI values: 3e-10 m becomes 0.3, and 0.036 kg/mol becomes 36.
        const double sigma_nm = 1e9 * get(v, "sigma_eta");
        return get(dil, "C") * std::sqrt(1000.0 * get(dil, "molar_mass") * T) /
               (sigma_nm * sigma_nm * std::exp(sum));
    }
    if (is(dil, "Laesecke_Muzny_2017_dilute")) {
        const std::vector<double> a = list(dil, "a");
        const double t3 = std::cbrt(T);
        const double den = a[0] + a[1] * std::pow(T, 1.0 / 6.0) + a[2] * std::exp(a[3] * t3) +
                           (a[4] + a[5] * t3) * std::exp(-t3) + a[6] * std::sqrt(T);
        return get(dil, "C") * std::sqrt(T) / den;
    }
    if (is(dil, "Friend_1991_dilute")) {
        // This model scales with its own T_reducing, not with the epsilon_over_k used by the
        // collision integral.
        const double Ts = T / get(dil, "T_reducing");
        const std::vector<double> a = list(dil, "a"), t = list(dil, "t");
        double sum = 0.0;
        for (std::size_t i = 0; i < a.size(); ++i) sum += a[i] * std::pow(Ts, t[i]);
        return get(dil, "C") * std::sqrt(Ts) * sum;
    }
    throw std::runtime_error(name_ + ": unknown dilute viscosity model");
}

namespace {

// Water: IAPWS 2008 viscosity. `critical` adds the critical enhancement.
double iapws_viscosity(const Fluid& f, const nlohmann::json& v, double T, double rho) {
    const double Tb = T / get(v, "T_star"), rb = rho / get(v, "rhomass_star");
    const std::vector<double> H0 = list(v, "H0");
    double s0 = 0.0;
    for (std::size_t i = 0; i < H0.size(); ++i) s0 += H0[i] / std::pow(Tb, double(i));
    const double mu0 = 100.0 * std::sqrt(Tb) / s0;
    const auto& H1 = v.at("H1");
    const std::vector<double> I = list(H1, "i"), J = list(H1, "j"), H = list(H1, "H");
    double s1 = 0.0;
    // Both bases can be negative (T above T_star, rho below rhomass_star), so the exponents i and
    // j must be whole. At rb = 1 the j = 0 terms still count, since pow(0, 0) is 1.
    for (std::size_t k = 0; k < H.size(); ++k)
        s1 += H[k] * std::pow(1 / Tb - 1, I[k]) * std::pow(rb - 1, J[k]);
    // The density factor of the exponent makes mu1 exactly 1 at rb = 0, leaving the dilute value
    // mu0.
    const double mu1 = std::exp(rb * s1);
    const auto& c = v.at("critical");
    const double pstar = get(v, "p_star"), rstar = get(v, "rhomass_star");
    const double Rs = f.gas_constant() / f.molar_mass();
    auto zeta = [&](double TT) {
        const FluidState s = f.state_Trho(TT, rho);
        (void)Rs;
        return pstar / rstar / s.dpdrho;
    };
    const double TbR = get(c, "Tbar_R");
    // The reference temperature is Tbar_R * T_star; there TbR / Tb is 1, the two terms cancel and
    // the enhancement disappears.
    const double dchi = rb * (zeta(T) - zeta(TbR * get(v, "T_star")) * TbR / Tb);
    double xi = 0.0;
    // A negative difference raised to a fractional power would be NaN; xi stays 0 instead, which
    // gives Y = 0 and mu2 = 1.
    if (dchi > 0)
        xi = get(c, "xi0") * std::pow(dchi / get(c, "Gamma0"), get(c, "nu") / get(c, "gamma"));
    const double qC = 1 / get(c, "qC_inv"), qD = 1 / get(c, "qD_inv");
    double Y;
    // Small xi takes a series, because the closed form below divides by powers of a and would lose
    // its digits to cancellation, or divide by zero at xi = 0.
    if (xi <= get(c, "xi_switch")) {
        const double a = qC * xi, b = qD * xi;
        Y = 0.2 * a * std::pow(b, 5) * (1 - a + a * a - 765.0 / 504.0 * b * b);
    } else {
        const double a = qC * xi, b = qD * xi;
        const double psiD = std::acos(1 / std::sqrt(1 + b * b));
        const double w = std::sqrt(std::abs((a - 1) / (a + 1))) * std::tan(psiD / 2);
        // The logarithm needs w < 1, which holds for a > 1; at or below 1 the arctangent form
        // takes over.
        const double L = a > 1 ? std::log((1 + w) / (1 - w)) : 2 * std::atan(std::abs(w));
        Y = std::sin(3 * psiD) / 12 - std::sin(2 * psiD) / (4 * a) +
            (1 - 1.25 * a * a) * std::sin(psiD) / (a * a) -
            ((1 - 1.5 * a * a) * psiD - std::pow(std::abs(a * a - 1), 1.5) * L) / (a * a * a);
    }
    const double mu2 = std::exp(get(c, "x_mu") * Y);
    return get(v, "eta_star") * mu0 * mu1 * mu2;
}

double iapws_conductivity(const Fluid& f, const nlohmann::json& l, const nlohmann::json& v,
                          double T, double rho) {
    const double Tb = T / get(l, "T_star"), rb = rho / get(l, "rhomass_star");
    const std::vector<double> L0 = list(l, "L0");
    double s0 = 0.0;
    for (std::size_t k = 0; k < L0.size(); ++k) s0 += L0[k] / std::pow(Tb, double(k));
    const double l0 = std::sqrt(Tb) / s0;
    const auto& L1 = l.at("L1");
    double s1 = 0.0;
    for (std::size_t i = 0; i < L1.size(); ++i) {
        const std::vector<double> row = L1[i].get<std::vector<double>>();
        for (std::size_t j = 0; j < row.size(); ++j)
            s1 += row[j] * std::pow(1 / Tb - 1, double(i)) * std::pow(rb - 1, double(j));
    }
    const double l1 = std::exp(rb * s1);
    const auto& c = l.at("critical");
    const double pstar = get(l, "p_star"), rstar = get(l, "rhomass_star");
    auto zeta = [&](double TT) { return pstar / rstar / f.state_Trho(TT, rho).dpdrho; };
    const double TbR = get(c, "Tbar_R");
    const double dchi = rb * (zeta(T) - zeta(TbR * get(l, "T_star")) * TbR / Tb);
    double xi = 0.0;
    if (dchi > 0)
        xi = get(c, "xi0") * std::pow(dchi / get(c, "Gamma0"), get(c, "nu") / get(c, "gamma"));
    const double y = xi / get(c, "qD_inv");
    double l2 = 0.0;
    // Below y_min the term is left at zero, which also keeps y = 0 away from the divisions by y.
    if (y >= get(c, "y_min")) {
        const FluidState s = f.state_Trho(T, rho);
        const double Rs = f.gas_constant() / f.molar_mass();
        const double kappa = s.cp / s.cv;
        const double pi = get(c, "pi");
        const double Z = 2 / (pi * y) *
                         (((1 - 1 / kappa) * std::atan(y) + y / kappa) -
                          (1 - std::exp(-1 / (1 / y + y * y / (3 * rb * rb)))));
        // Converts Pa s to micro-Pa s, so 1e-3 becomes 1000. The viscosity includes its own
        // critical factor mu2.
        const double mub = iapws_viscosity(f, v, T, rho) / 1e-6;
        l2 = get(c, "LAMBDA") * rb * (s.cp / Rs) * Tb / mub * Z;
    }
    // The enhancement is added here, whereas in the water viscosity it is a factor.
    return get(l, "lambda_star") * (l0 * l1 + l2);
}

}  // namespace

double Fluid::viscosity(double T, double rho) const {
    const auto& v = impl_->viscosity;
    if (is(v, "IAPWS_2008")) return iapws_viscosity(*this, v, T, rho);
    // Callers pass mass density; most fits below want moles: 1000 kg/m3 at 0.018 kg/mol is about
    // 55556 mol/m3.
    const double rhomolar = rho / M_;
    const double eta0 = viscosity_dilute(T);
    double eta = eta0;
    if (v.contains("initial_density")) {
        const auto& in = v.at("initial_density");
        const double Ts = T / get(v, "epsilon_over_k");
        const std::vector<double> b = list(in, "b"), t = list(in, "t");
        double sum = 0.0;
        for (std::size_t i = 0; i < b.size(); ++i) sum += b[i] * std::pow(Ts, t[i]);
        const double sigma = get(v, "sigma_eta");
        // Sigma stays in metres here, unlike in viscosity_dilute: Avogadro times sigma cubed is a
        // molar volume, which cancels the unit of rhomolar.
        eta += eta0 * kAvogadro * sigma * sigma * sigma * sum * rhomolar;
    }
    const auto& ho = v.at("higher_order");
    if (is(ho, "modified_Batschinski_Hildebrand")) {
        const double tau = get(ho, "T_reduce") / T, delta = rhomolar / get(ho, "rhomolar_reduce");
        const std::vector<double> a = list(ho, "a"), d1 = list(ho, "d1"), t1 = list(ho, "t1"),
                                  g = list(ho, "gamma"), l = list(ho, "l");
        double sum = 0.0;
        for (std::size_t i = 0; i < a.size(); ++i)
            sum += a[i] * std::pow(delta, d1[i]) * std::pow(tau, t1[i]) *
                   std::exp(g[i] * std::pow(delta, l[i]));
        const std::vector<double> fk = list(ho, "f"), d2 = list(ho, "d2"), t2 = list(ho, "t2");
        double F = 0.0;
        for (std::size_t k = 0; k < fk.size(); ++k)
            F += fk[k] * std::pow(delta, d2[k]) * std::pow(tau, t2[k]);
        // With F zero, as for an empty "f" list, the keys g, h, p and q are not read at all, so
        // such a file may omit them.
        if (F != 0.0) {
            const std::vector<double> gk = list(ho, "g"), h = list(ho, "h"), pk = list(ho, "p"),
                                      q = list(ho, "q");
            double num = 0.0, den = 0.0;
            for (std::size_t k = 0; k < gk.size(); ++k) num += gk[k] * std::pow(tau, h[k]);
            for (std::size_t k = 0; k < pk.size(); ++k) den += pk[k] * std::pow(tau, q[k]);
            const double d0 = num / den;
            // The bracket is zero at zero density and grows steeply as delta nears d0: for d0 = 3
            // it is 1/6 at delta = 1 but 5/3 at delta = 2.5.
            sum += F * (1 / (d0 - delta) - 1 / d0);
        }
        eta += sum;
    } else if (is(ho, "Laesecke_Muzny_2017_residual")) {
        const double Tr = T / get(ho, "T_t"), rr = rho / get(ho, "rhomass_tL");
        eta +=
            get(ho, "eta_tL") * (get(ho, "c1") * Tr * rr * rr * rr +
                                 (rr * rr + std::pow(rr, get(ho, "gamma"))) / (Tr - get(ho, "c2")));
    } else if (is(ho, "Friend_1991_rational")) {
        const double tau = get(ho, "T_reducing") / T,
                     delta = rhomolar / get(ho, "rhomolar_reducing");
        auto series = [&](const nlohmann::json& s) {
            const std::vector<double> g = list(s, "g"), r = list(s, "r"), ss = list(s, "s");
            double sum = 0.0;
            for (std::size_t i = 0; i < g.size(); ++i)
                sum += g[i] * std::pow(delta, r[i]) * std::pow(tau, ss[i]);
            return sum;
        };
        eta += get(ho, "C") * series(ho.at("numerator")) / (1 + series(ho.at("denominator")));
    } else if (is(ho, "Muzny_2013_higher_order")) {
        const double Tr = T / get(ho, "T_reducing"), rr = rho / get(ho, "rhomass_reducing");
        const std::vector<double> c = list(ho, "c");
        eta +=
            c[0] * rr * rr *
            std::exp(c[1] * Tr + c[2] / Tr + c[3] * rr * rr / (c[4] + Tr) + c[5] * std::pow(rr, 6));
    } else {
        throw std::runtime_error(name_ + ": unknown higher-order viscosity model");
    }
    return eta;
}

double Fluid::conductivity(double T, double rho) const {
    const auto& l = impl_->conductivity;
    if (is(l, "IAPWS_2011")) return iapws_conductivity(*this, l, impl_->viscosity, T, rho);
    const double rhomolar = rho / M_;
    double lambda = 0.0;
    const auto& dil = l.at("dilute");
    if (is(dil, "ratio_of_polynomials")) {
        const double Tr = T / get(dil, "T_reducing");
        const std::vector<double> A = list(dil, "A"), n = list(dil, "n"), B = list(dil, "B"),
                                  m = list(dil, "m");
        double num = 0.0, den = 0.0;
        for (std::size_t i = 0; i < A.size(); ++i) num += A[i] * std::pow(Tr, n[i]);
        for (std::size_t j = 0; j < B.size(); ++j) den += B[j] * std::pow(Tr, m[j]);
        lambda += num / den;
    } else if (is(dil, "eta0_and_poly")) {
        const std::vector<double> A = list(dil, "A"), t = list(dil, "t");
        const double tau = Tred_ / T;
        // A[0] is no polynomial coefficient but the factor of the dilute viscosity in micro-Pa s.
        // The loop therefore starts at 1, and t needs an unused entry at index 0 to stay aligned
        // with A.
        lambda += A[0] * viscosity_dilute(T) / 1e-6;
        for (std::size_t i = 1; i < A.size(); ++i) lambda += A[i] * std::pow(tau, t[i]);
    } else if (is(dil, "Friend_1991_Eucken")) {
        const std::vector<double> fi = list(dil, "f_int");
        const double Ts = T / get(dil, "T_reducing");
        const double tau = Tred_ / T;
        // Ideal-gas heat capacity cv/R from the Helmholtz energy. Its tau derivative does not
        // depend on density, so a tiny nonzero density serves, avoiding the logarithm of zero.
        const double cv0 = -tau * tau * alpha(tau, 1e-10).a0_tt;
        const double fint = fi[0] + fi[1] / Ts;
        // For cv0 = 1.5, a gas with translation only, the fint part drops out and the factor is
        // 3.75.
        lambda += get(dil, "C") * (viscosity_dilute(T) / 1e-6) * (3.75 - fint * (1.5 - cv0));
    } else {
        throw std::runtime_error(name_ + ": unknown dilute conductivity model");
    }
    const auto& res = l.at("residual");
    if (is(res, "polynomial")) {
        // This form reduces the mass density by its own constants; the next one uses molar density
        // and the reducing point of the equation of state.
        const double tau = get(res, "T_reducing") / T, delta = rho / get(res, "rhomass_reducing");
        const std::vector<double> B = list(res, "B"), t = list(res, "t"), d = list(res, "d");
        for (std::size_t i = 0; i < B.size(); ++i)
            lambda += B[i] * std::pow(tau, t[i]) * std::pow(delta, d[i]);
    } else if (is(res, "polynomial_and_exponential")) {
        const double tau = Tred_ / T, delta = rhomolar / rhored_;
        const std::vector<double> A = list(res, "A"), t = list(res, "t"), d = list(res, "d"),
                                  g = list(res, "gamma"), ll = list(res, "l");
        // Gamma is negated here, while the Batschinski-Hildebrand viscosity sum adds it with the
        // sign in the file.
        for (std::size_t i = 0; i < A.size(); ++i)
            lambda += A[i] * std::pow(tau, t[i]) * std::pow(delta, d[i]) *
                      std::exp(-g[i] * std::pow(delta, ll[i]));
    } else {
        throw std::runtime_error(name_ + ": unknown residual conductivity model");
    }
    const auto& cr = l.at("critical");
    if (is(cr, "simplified_Olchowy_Sengers")) {
        const double Tref = cr.contains("T_ref") ? get(cr, "T_ref") : 1.5 * Tred_;
        const double rc = rhored_, pc = impl_->p_reducing;
        const double dchi =
            pc * rhomolar / (rc * rc) *
            (drho_dp_molar(*this, T, rho) - Tref / T * drho_dp_molar(*this, Tref, rho));
        // Otherwise the term is skipped whole: xi would be NaN or zero, and it is a divisor below.
        if (dchi > 0) {
            const double nu = cr.contains("nu") ? get(cr, "nu") : 0.63;
            const double xi =
                get(cr, "zeta0") * std::pow(dchi / get(cr, "GAMMA"), nu / get(cr, "gamma"));
            const double qD = get(cr, "qD");
            const FluidState s = state_Trho(T, rho);
            const double cp = s.cp * M_, cv = s.cv * M_;
            const double x = qD * xi;
            const double delta = rhomolar / rc;
            const double Omega = 2 / kPi * ((cp - cv) / cp * std::atan(x) + cv / cp * x);
            const double Omega0 =
                2 / kPi * (1 - std::exp(-1 / (1 / x + x * x / (3 * delta * delta))));
            // Takes the full viscosity at this state, so an unknown viscosity model also throws
            // from here.
            lambda += rhomolar * cp * get(cr, "R0") * kBoltzmann * T /
                      (6 * kPi * viscosity(T, rho) * xi) * (Omega - Omega0);
        }
    } else if (is(cr, "Tufeu_1984_critical")) {
        const double Tc = get(cr, "T_c"), rc = get(cr, "rhomass_c");
        const double t = std::abs(T - Tc) / Tc;
        const double nu = get(cr, "nu"), gam = get(cr, "gamma"), DEL = get(cr, "DELTA");
        const double az = get(cr, "a_zeta");
        const double xi = get(cr, "zeta0_plus") * std::pow(t, -nu) * (1 + az * std::pow(t, DEL));
        const double chi = get(cr, "GAMMA0_plus") * std::pow(t, -gam) *
                           (1 + az / get(cr, "a_chi_divisor") * std::pow(t, DEL));
        const std::vector<double> eB = list(cr, "eta_B"), dp = list(cr, "dpdT"),
                                  X = list(cr, "X_T");
        // A background viscosity linear in t from this model's own coefficients; Fluid::viscosity
        // is not called.
        const double etaB = eB[0] + eB[1] * t;
        const double dpdT = dp[0] + dp[1] * std::exp(-dp[2] * t);
        const double li = get(cr, "LAMBDA") * get(cr, "k_B") * T * T /
                          (6 * get(cr, "pi") * etaB * xi) * dpdT * dpdT * chi;
        const double lid = li * std::exp(-get(cr, "damping") * t * t);
        const double XX = X[0] * rc + X[1] * std::log(t);
        const double sw = get(cr, "rho_switch"), sh = get(cr, "rho_shift");
        // The branches meet at rho = sw * rc, where q equals rho - sh * rc and the density ratio
        // is 1. Below that, the term falls with the square of density to zero; changing one branch
        // alone makes a jump.
        if (rho >= sw * rc) {
            lambda += lid * XX * XX / (XX * XX + (rho - sh * rc) * (rho - sh * rc));
        } else {
            const double q = (sw - sh) * rc;
            lambda += lid * XX * XX / (XX * XX + q * q) * (rho / (sw * rc)) * (rho / (sw * rc));
        }
    } else {
        throw std::runtime_error(name_ + ": unknown critical conductivity model");
    }
    return lambda;
}

}  // namespace property_data
