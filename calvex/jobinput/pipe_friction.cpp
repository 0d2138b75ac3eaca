// REIBZAHL and BEGRENZ. The constants of the friction laws are single-precision
// literals of the original computation, widened to double.
#include "calvex/jobinput/pipe_friction.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "common/console.h"

namespace calvex {

namespace {

constexpr std::string_view kNotConverged = "Reibungszahl nicht konvergent !";
constexpr int kMaxSteps = 1000;

// Iterates lambda = next(lambda) from 0.01 until two values differ by less
// than 0.1 %; `damped` averages the old and the new value between steps.
template <class Next>
double iterate(Next next, bool damped) {
    double lambda = 0.01;
    double lambda_new = lambda;
    for (int step = 1; step <= kMaxSteps; ++step) {
        lambda_new = next(lambda);
        if (std::abs(lambda_new - lambda) < 0.001 * lambda_new) {
            // A value that settles only in step 1000 still leaves the loop here, so it is returned
            // but reported as not converged.
            if (step == kMaxSteps) break;
            return lambda_new;
        }
        lambda = damped ? (lambda + lambda_new) / 2.0 : lambda_new;
    }
    common::console::write_list({kNotConverged});
    return lambda_new;
}

double smooth_pipe(double Re) {
    return iterate(
        [Re](double lambda) {
            // 1/sqrt(lambda) = 2 log10(Re sqrt(lambda)) - 0.8, with the factor 2 drawn into the
            // logarithm, so no root is needed.
            const double x = std::log10(Re * Re * lambda) - double(0.8f);
            return 1.0 / (x * x);
        },
        false);
}

double colebrook(double Re, double k, double d) {
    return iterate(
        [Re, k, d](double lambda) {
            const double x = -2.0 * std::log10(double(2.51f) / (Re * std::sqrt(lambda)) +
                                               double(0.269f) * k / d);
            return 1.0 / (x * x);
        },
        true);
}

}  // namespace

double REIBZAHL(int smooth, double Re, double k, double d) {
    if (Re <= 0.0) return 0.0;
    if (Re <= 2300.0) return 64.0 / Re;
    if (smooth != 0) return smooth_pipe(Re);
    // Roughness Reynolds number, which selects the law: Re = 100000, k = 0.05 and d = 50 give 100,
    // hence Colebrook. k = 0 gives 0 and so never reaches the division by k below.
    const double s = Re * k / d;
    if (s < 65.0) return Re <= 100000.0 ? double(0.3164f) / std::pow(Re, 0.25) : smooth_pipe(Re);
    if (s <= 1300.0) return colebrook(Re, k, d);
    // Colebrook's law without its Re term, which fades at high Re, so lambda follows without
    // iteration.
    const double x = 2.0 * std::log10(double(3.715f) * d / k);
    return 1.0 / (x * x);
}

void BEGRENZ(const EWSCOM& ewscom, int& flag, double& t1, double& value, double& t2,
             double& t3) {
    t1 = t2 = t3 = ewscom.TVMIN;
    const double B = ewscom.B;
    const double D = ewscom.D;
    double c = value;
    if (std::abs(B) < 1e-10 || 0.01 * c >= std::abs(D) || B <= 0.0) {
        flag = 1;
    } else {
        // A negative D raises the value: B = 10, D = -2 and value 9 give 10, at least 0.99 B, so
        // flag becomes 1.
        c -= 0.5 * D;
        flag = -1;
        if (D <= 0.0 && c >= double(0.99f) * B) {
            c = B;
            flag = 1;
        }
    }
    // The lower limit is applied last, so a negative B gives 0, not B.
    value = std::max(0.0, std::min(B, c));
}

}  // namespace calvex
