// Result tables and Tecplot zones of bhe-analytic (see result_tables.h).
//
// The blanks after each value are written as quoted text, not as X editing,
// so that they stay at the end of a line.
#include "bhe-analytic/result_tables.h"

#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "common/edit_format.h"

namespace bhe {

namespace {

constexpr std::string_view RESULTS_BANNER = " ***********  Ergebnisse ****************";

constexpr std::string_view HEADER_T = "   Zeit,d      Erdwärmeleistung,kW";
constexpr std::string_view HEADER_UK =
    "Zeit,d        Leistung,kW, Austritts-Temperatur, Sohlentemperatur°C";
constexpr std::string_view HEADER_QL = "Zeit,d           Temperaturen bei Radien";

// Rows: time in days, then the values; 500 values per line, more go on further lines.
constexpr std::string_view ROW_T = "(1P,E12.5,2X,E10.3)";
constexpr std::string_view ROW_UK = "(1P,E12.5,'  ',3(E10.3,'  '))";
constexpr std::string_view ROW_QL = "(1P,E12.5,'  ',500(E10.3,'  '))";
constexpr std::string_view RADII_Q = "('   Radien,m    ',1P,500(E10.3,'  '))";
constexpr std::string_view RADII_L = "(' Z=0., Radien,m ',1P,500(E10.3,'  '))";

// Tecplot point zone of one save time.
constexpr std::string_view TECPLOT_VARIABLES =
    "(' VARIABLES = \"Radius\"    \"Z\"     \"Temperatur,°C\"')";
constexpr std::string_view TECPLOT_ZONE = "(' ZONE T = \"',I2,' \"',' I = ',I4,' J = ',I4,' F = Point')";
constexpr std::string_view TECPLOT_POINT = "(1P,E12.5,8X,E10.3,3X,E10.3)";

// Writes the records to the table file first and then to the console.
void put(common::UnitTable& units, const std::vector<std::string>& records) {
    for (const auto& r : records) {
        units.write_record(UNIT_TABLE, r);
        common::console::write_line(r);
    }
}

}  // namespace

void ERGTABELLE(const ANAPARAM& p, common::UnitTable& units, std::span<const double> RADII,
                std::span<const double> DEPTHS, std::span<const double> RESULT,
                std::span<const double> FIELD2D) {
    const auto result = [&](int row, int column) {
        return RESULT[static_cast<std::size_t>(column - 1) * p.NT + (row - 1)];
    };
    common::console::write_line();
    common::console::write_line(RESULTS_BANNER);
    std::vector<common::FVal> values;
    values.reserve(static_cast<std::size_t>(p.NR) + 1);
    switch (p.CHOICE) {
        case 't':
            put(units, {std::string(HEADER_T)});
            for (int j = 2; j <= p.NT; ++j)
                put(units, common::format_records(ROW_T, {result(j, 1), result(j, 2)}));
            break;
        case 'u':
        case 'k':
            put(units, {std::string(HEADER_UK)});
            for (int j = 1; j <= p.NT; ++j)
                put(units, common::format_records(
                               ROW_UK, {result(j, 1), result(j, 2), result(j, 3), result(j, 4)}));
            break;
        default: {
            put(units, {std::string(HEADER_QL)});
            for (int k = 0; k < p.NR; ++k) values.emplace_back(RADII[k]);
            put(units, common::format_records(p.CHOICE == 'l' ? RADII_L : RADII_Q, values));
            for (int j = 1; j <= p.NT; ++j) {
                values.clear();
                for (int c = 1; c <= p.NR + 1; ++c) values.emplace_back(result(j, c));
                put(units, common::format_records(ROW_QL, values));
            }
            break;
        }
    }
    if (p.CHOICE != 'l') return;
    const auto field = [&](int save, int radius, int depth) {
        return FIELD2D[(save - 1) + 9 * ((static_cast<std::size_t>(radius) - 1) +
                                         static_cast<std::size_t>(p.NR) * (depth - 1))];
    };
    for (int n = 1; n <= p.NSAVE; ++n) {
        const int unit = UNIT_FIELD + n;
        units.write(unit, TECPLOT_VARIABLES, {});
        units.write(unit, TECPLOT_ZONE, {n, p.NR, p.NZ});
        // The header names the radius count I, so the radius varies fastest.
        for (int l = 1; l <= p.NZ; ++l)
            for (int k = 1; k <= p.NR; ++k)
                units.write(unit, TECPLOT_POINT, {RADII[k - 1], DEPTHS[l - 1], field(n, k, l)});
    }
}

}  // namespace bhe
