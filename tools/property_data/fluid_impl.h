// Inside of Fluid: the parsed terms of the equation of state, the ancillary
// curves and the transport models, shared by the evaluator's source files.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tools/property_data/fluid.h"

namespace property_data {

/// One term group of the Helmholtz energy with its coefficient lists.
struct Term {
    std::string type;
    std::vector<double> n, t, dd, l, eta, beta, gamma, epsilon, A, B, C, D, a, b, c;
};

/// An ancillary curve of the saturation state (starting values only).
struct Ancillary {
    std::vector<double> n, t;
    double T_r = 0, reducing = 0;
    bool using_tau = false, noexp = false;
    static Ancillary from(const nlohmann::json& j);
    double operator()(double T) const;
};

struct Fluid::Impl {
    nlohmann::json json;
    std::vector<Term> ideal, residual;
    Ancillary anc_p, anc_rhoL, anc_rhoV;
    double p_reducing = 0;
    double p_triple = 0;
    nlohmann::json viscosity, conductivity;
    void load_transport();
};

}  // namespace property_data
