// fixed_storage: the storage terms of a fixed liquid's cells in vector lanes.
#include "brisol/properties/liquid_storage.h"

#include "common/constants.h"
#include "common/simd.h"

namespace brisol {

namespace {

constexpr double G = common::GRAVITY;
constexpr double WS_TABLE = 0.949999988079071;  // single-precision 0.95
using common::ATMOSPHERIC_PRESSURE;

// The body of fixed_storage over the vector types; the cells past the last
// whole block of four take liquid_storage_terms.
[[gnu::always_inline]] inline int fixed_storage_body(const FixedStorageIn& in, int count,
                                                     double* diag, double* rhs, double* ws) {
    using common::simd::broadcast4;
    using common::simd::load4;
    using common::simd::Quad;
    using common::simd::store4;
    constexpr double WS_BLEND = 0.050000011920928955;  // 1 - WS_TABLE in single precision
    constexpr double W_FULL = (1.0 - WS_TABLE) / WS_BLEND;
    const Quad zero = broadcast4(0.0), one = broadcast4(1.0);
    const Quad rho_g = broadcast4(in.rho * G);
    const Quad rho0_g = broadcast4(in.rho0 * G), dt = broadcast4(in.dt);
    const Quad table_div = broadcast4(G * in.dt), rsum = broadcast4(in.rho + in.rho);
    const Quad p0 = broadcast4(ATMOSPHERIC_PRESSURE);
    auto sel = [](auto m, const Quad& a, const Quad& b) { return m ? a : b; };
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const Quad dz = load4(in.dz + i), p_old = load4(in.p_old + i);
        const Quad S2 = load4(in.S2 + i), btw = load4(in.btw + i);
        const auto full = (dz > zero) & ((p_old - p0) > dz / 2.0 * rho_g * (1.0 + 1.0E-12));
        // std::clamp(v, lo, hi) lane by lane: v < lo ? lo : hi < v ? hi : v.
        const Quad level = dz / 2.0 + (p_old - p0) / rho_g;
        const Quad b = sel(full, dz, sel(level < zero, zero, sel(dz < level, dz, level)));
        const Quad f = b / dz;
        const Quad fr = sel(dz > zero, sel(f < zero, zero, sel(one < f, one, f)), zero);
        const Quad s = sel(full, one, fr);
        const Quad table = S2 / table_div;
        const Quad w = sel(s == one, broadcast4(W_FULL), (s - WS_TABLE) / WS_BLEND);
        const Quad E = load4(in.S1 + i) / (rho0_g * load4(in.delc + i) * load4(in.delr + i)) *
                           rsum / 2.0 +
                       0.0;
        const auto elastic = s > WS_TABLE;
        store4(diag + i, sel(elastic, -btw * S2 * w * E / dt - (1.0 - w) * table, -table));
        store4(rhs + i, sel(elastic, -p_old * S2 * b * w * E / dt - (1.0 - w) * p_old * table,
                            -table * p_old));
        store4(ws + i, s);
    }
    for (; i < count; ++i) {
        double w;
        liquid_storage_terms(in.S1[i], in.S2[i], in.rho0, in.delc[i], in.delr[i], in.rho, in.rho,
                             0.0, in.dz[i], in.p_old[i], in.btw[i], in.dt, diag[i], rhs[i], ws[i],
                             w);
    }
    return count;
}
}  // namespace

COMMON_SIMD_KERNEL(int, fixed_storage,
                   (const FixedStorageIn& in, int count, double* diag, double* rhs, double* ws),
                   (in, count, diag, rhs, ws), fixed_storage_body(in, count, diag, rhs, ws))

}  // namespace brisol
