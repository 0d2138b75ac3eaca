// The test layer of the golden print records (golden/make_golden.f90):
// 3 rows of 25 columns, values that cover fixed and exponent forms, signs,
// zero and fields too narrow for the value.
#pragma once

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace flowtest {

inline constexpr int GOLDEN_NROW = 3;
inline constexpr int GOLDEN_NCOL = 25;

inline double golden_value(int i, int j) {
    switch (i) {
        case 1: return 0.5 * j - 3.0;
        case 2: return (13 - j) * 1234.5678 * std::pow(10.0, j / 5 - 2);
        default: return -(j * 1.0e-3) + 0.04;
    }
}

/// The real test layer, row after row.
inline std::vector<double> golden_real_layer() {
    std::vector<double> a;
    for (int i = 1; i <= GOLDEN_NROW; ++i)
        for (int j = 1; j <= GOLDEN_NCOL; ++j) a.push_back(golden_value(i, j));
    return a;
}

/// The integer test layer, row after row: (j - 13) x 7^(i - 1).
inline std::vector<int> golden_int_layer() {
    std::vector<int> a;
    for (int i = 1, f = 1; i <= GOLDEN_NROW; ++i, f *= 7)
        for (int j = 1; j <= GOLDEN_NCOL; ++j) a.push_back((j - 13) * f);
    return a;
}

inline std::filesystem::path golden_file(const std::string& name) {
    return std::filesystem::path(TEST_SOURCE_DIR) / "golden" / name;
}

}  // namespace flowtest
