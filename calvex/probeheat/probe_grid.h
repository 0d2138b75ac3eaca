// Index views of the technology-u arrays that the probe fluid side works on:
// cell fields (ima, kma) stored layer by layer, the face table LEITW with its
// two slices, the leg table RPAAR (2, kma) and the column state SAEULE
// (26, kma, columns). Indices are 1-based as the routines are written.
#pragma once

#include <cmath>
#include <cstddef>
#include <span>

namespace calvex {

inline constexpr int SAEULE_RECORD = 26;  ///< values per layer of a probe column record

/// Cosine of an inclination given in degrees.
inline double cos_degrees(double angle) {
    return std::cos(angle * 3.14159265358979323846 / 180.0);
}

/// Cell (i, k) of a field of `ima` columns.
template <class T>
struct CellField {
    std::span<T> v;
    int ima = 0;
    T& operator()(int i, int k) const {
        return v[static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(ima) +
                 static_cast<std::size_t>(i - 1)];
    }
};

/// Slice s (1 radial resistance, 2 vertical conductance) of LEITW (ima, kma, 2).
struct FaceTable {
    std::span<double> v;
    int ima = 0;
    int kma = 0;
    double& operator()(int i, int k, int s) const {
        return v[static_cast<std::size_t>(s - 1) * static_cast<std::size_t>(ima) *
                     static_cast<std::size_t>(kma) +
                 static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(ima) +
                 static_cast<std::size_t>(i - 1)];
    }
};

/// Field f (1..26) of layer k of probe column c in SAEULE (26, kma, columns).
template <class T>
struct ColumnState {
    std::span<T> v;
    int kma = 0;
    T& operator()(int f, int k, int c) const {
        return v[static_cast<std::size_t>(f - 1) +
                 SAEULE_RECORD * (static_cast<std::size_t>(k - 1) +
                                  static_cast<std::size_t>(kma) * static_cast<std::size_t>(c - 1))];
    }
};

}  // namespace calvex
