// Storage of a liquid cell: its saturated thickness at a pressure and the
// storage terms of its row, shared by the flow rows, the face sections and
// the fluid budget (inline: they call them per cell). Water-table storage
// below a saturated fraction of 0.95 of the old level, blended linearly into
// elastic storage up to full saturation; a level that crosses the top within
// the step stores each part in its own form (liquid_storage_at).
#pragma once

#include <algorithm>

#include "common/constants.h"
#include "common/kernels.h"

namespace brisol {

/// Saturated thickness (m) of a cell of thickness dz at pressure p (Pa) and
/// liquid density rho: the water level above mid-cell, held within the cell.
inline double liquid_saturated_thickness(double dz, double p, double rho) {
    return std::clamp(dz / 2.0 + (p - common::ATMOSPHERIC_PRESSURE) / (rho * common::GRAVITY), 0.0,
                      dz);
}

/// Form of a cell's storage over a step from p_old to the pressure p of the
/// iterate (liquid density rho_old of the old level).
enum class StorageForm : unsigned char {
    OLD_LEVEL = 0,  ///< the form of the old level over the whole step
    FALL = 1,       ///< the old level's storage down to the split level, water table below
    RISE = 2,       ///< water table up to the top, elastic storage of the full cell above
};

/// Storage terms of one liquid cell in row form (diagonal in kg/(s Pa), right-hand side in kg/s).
struct LiquidStorage {
    double diag = 0.0;
    double rhs = 0.0;
    double ws = 0.0;  ///< saturated fraction of the old level
    double w = 0.0;   ///< weight of the elastic storage (0 below 0.95 saturated)
    StorageForm form = StorageForm::OLD_LEVEL;  ///< form over the step (see storage_form)
};

/// The terms of liquid_storage in scalars (diagonal, right-hand side,
/// saturated fraction, elastic weight), so that the callers inlined per cell
/// keep them in registers.
[[gnu::always_inline]] inline void liquid_storage_terms(double S1, double S2, double rho0,
                                                        double delc, double delr, double rho,
                                                        double rho_old, double drho_dp, double dz,
                                                        double p_old, double btw, double dt,
                                                        double& diag, double& rhs, double& ws,
                                                        double& w) {
    constexpr double G = common::GRAVITY;
    constexpr double WS_TABLE = 0.949999988079071;     // single-precision 0.95
    constexpr double WS_BLEND = 0.050000011920928955;  // 1 - WS_TABLE in single precision
    constexpr double W_FULL = (1.0 - WS_TABLE) / WS_BLEND;  // the weight of a full cell
    // An old level that stands above the top by more than the rounding of
    // the level's quotient fills the cell: b = dz and ws = 1, as the
    // quotients give them, without forming them.
    double b = dz;
    ws = 1.0;
    const bool full = dz > 0.0 && p_old - common::ATMOSPHERIC_PRESSURE >
                                      dz / 2.0 * (rho_old * common::GRAVITY) * (1.0 + 1.0E-12);
    if (!full) {
        b = liquid_saturated_thickness(dz, p_old, rho_old);
        ws = dz > 0.0 ? std::clamp(b / dz, 0.0, 1.0) : 0.0;
    }
    const double table = S2 / (G * dt);
    w = 0.0;
    if (ws <= WS_TABLE) {
        diag = -table;
        rhs = -table * p_old;
    } else {
        w = ws == 1.0 ? W_FULL : (ws - WS_TABLE) / WS_BLEND;
        const double E = S1 / (rho0 * G * delc * delr) * (rho + rho_old) / 2.0 + drho_dp;
        diag = -btw * S2 * w * E / dt - (1.0 - w) * table;
        rhs = -p_old * S2 * b * w * E / dt - (1.0 - w) * p_old * table;
    }
}

/// Inputs of fixed_storage: cell arrays and the one density rho (kg/m3) of
/// a fixed liquid at both levels, which has no pressure derivative.
using FixedStorageIn = common::simd::StorageTermsIn;

/// liquid_storage_terms of cells i < count of a fixed liquid: the
/// diagonal, right-hand side and saturated fraction of the old level, four
/// cells at a time in the numerics layer's vector lanes (each lane the same
/// operations in their order, so the values are the cell routine's), the
/// cells past the last whole block by the cell routine. Returns count.
int fixed_storage(const FixedStorageIn& in, int count, double* diag, double* rhs, double* ws);

/// Storage of one liquid cell: water-table storage S2 / g below a saturated
/// fraction of 0.95, blended into elastic storage above. S1 is a specific
/// storage (1/m) times the cell area: a confined cell stores b S1 S2 / (g A)
/// per Pa. b follows from the old level; btw is the time-weighted thickness.
/// Inline: the flow rows and the fluid budget call it per cell.
[[gnu::always_inline]] inline LiquidStorage liquid_storage(double S1, double S2, double rho0,
                                                           double delc, double delr, double rho,
                                                           double rho_old, double drho_dp,
                                                           double dz, double p_old, double btw,
                                                           double dt) {
    double diag, rhs, ws, w;
    liquid_storage_terms(S1, S2, rho0, delc, delr, rho, rho_old, drho_dp, dz, p_old, btw, dt, diag,
                         rhs, ws, w);
    return LiquidStorage{diag, rhs, ws, w, StorageForm::OLD_LEVEL};
}

/// Pressure (Pa) at which the level of a cell of thickness dz and liquid
/// density rho stands at its top (the saturated thickness reaches dz).
inline double top_pressure(double dz, double rho) {
    constexpr double G = common::GRAVITY;
    return common::ATMOSPHERIC_PRESSURE + rho * G * dz / 2.0;
}

/// The split level of a falling step (Pa): the top, or the old level where
/// that lies below the top.
inline double fall_split_pressure(double dz, double p_old, double rho_old) {
    return std::min(p_old, top_pressure(dz, rho_old));
}

/// Storage form of a cell on the iterate p: an old level in the elastic range
/// (saturated fraction above 0.95) that falls below the split level stores
/// as a water table below it; an old level in the water-table range that
/// rises above the top stores elastically above it.
inline StorageForm storage_form(double dz, double p_old, double rho_old, double p) {
    constexpr double WS_TABLE = 0.949999988079071;  // single-precision 0.95
    if (!(dz > 0.0)) return StorageForm::OLD_LEVEL;
    const double ws = std::clamp(liquid_saturated_thickness(dz, p_old, rho_old) / dz, 0.0, 1.0);
    if (ws > WS_TABLE) {
        return p < fall_split_pressure(dz, p_old, rho_old) ? StorageForm::FALL
                                                           : StorageForm::OLD_LEVEL;
    }
    return p > top_pressure(dz, rho_old) ? StorageForm::RISE : StorageForm::OLD_LEVEL;
}

/// storage_form where the range of the old level is known: `elastic` when its
/// saturated fraction lies above 0.95 (as liquid_storage forms it), so that
/// only the thresholds at the iterate p are formed.
inline StorageForm storage_form_in_range(bool elastic, double dz, double p_old, double rho_old,
                                         double p) {
    if (!(dz > 0.0)) return StorageForm::OLD_LEVEL;
    if (elastic)
        return p < fall_split_pressure(dz, p_old, rho_old) ? StorageForm::FALL
                                                           : StorageForm::OLD_LEVEL;
    return p > top_pressure(dz, rho_old) ? StorageForm::RISE : StorageForm::OLD_LEVEL;
}

/// Storage of one liquid cell over a step from p_old to the pressure p of the
/// iterate, in the form storage_form chooses there. Each split form joins
/// its two parts at the split level, so the stored mass is a continuous,
/// increasing function of p (the rows and the budget take it at the same
/// pressure once the form holds). Otherwise as liquid_storage.
[[gnu::always_inline]] inline LiquidStorage liquid_storage_at(double p, double S1, double S2,
                                                              double rho0, double delc, double delr,
                                                              double rho, double rho_old,
                                                              double drho_dp, double dz,
                                                              double p_old, double btw, double dt) {
    constexpr double G = common::GRAVITY;
    constexpr double WS_TABLE = 0.949999988079071;  // single-precision 0.95
    double diag, rhs, ws, w;
    liquid_storage_terms(S1, S2, rho0, delc, delr, rho, rho_old, drho_dp, dz, p_old, btw, dt, diag,
                         rhs, ws, w);
    // The form as storage_form chooses it, from the saturated fraction of the
    // old level that liquid_storage formed (the same value).
    StorageForm form = StorageForm::OLD_LEVEL;
    if (dz > 0.0) {
        if (ws > WS_TABLE) {
            if (p < fall_split_pressure(dz, p_old, rho_old)) form = StorageForm::FALL;
        } else if (p > top_pressure(dz, rho_old)) {
            form = StorageForm::RISE;
        }
    }
    if (form == StorageForm::FALL) {
        const double table = S2 / (G * dt);
        const double px = fall_split_pressure(dz, p_old, rho_old);
        const double released = rhs - diag * px;  // the old form's stored rate at px
        diag = -table;
        rhs = released - table * px;
        w = 0.0;
    } else if (form == StorageForm::RISE) {
        const double table = S2 / (G * dt);
        const double pt = top_pressure(dz, rho_old);
        const double E = S1 / (rho0 * G * delc * delr) * (rho + rho_old) / 2.0;
        const double elastic = S2 * dz * E / dt;
        w = 1.0;
        diag = -elastic;
        rhs = table * (pt - p_old) - elastic * pt;  // stored: table (pt - p_old) + elastic (p - pt)
    }
    return LiquidStorage{diag, rhs, ws, w, form};
}

}  // namespace brisol
