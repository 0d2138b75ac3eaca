// Layer printers of the listing in the MODFLOW-88 layouts.
#include "brisol/flowpackages/array_printers.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "common/edit_format.h"
#include "common/paths.h"
#include "common/stop.h"

namespace brisol {

namespace {

// One print code: the row format and the column-number parameters above it.
struct PrintLayout {
    std::string_view format;  ///< record layout of one row (row number, then the values)
    int S;                    ///< leading blanks of the column-number lines
    int P;                    ///< column numbers per line
    int D;                    ///< characters per column number
};

// Print codes 1 to 12. Without a colon before the '/', a row that exactly
// fills its first record is followed by one empty record.
constexpr std::array<PrintLayout, 12> PRINT_LAYOUTS{{
    {"('0',I3,2X,1PG10.3,10(1X,G10.3)/(5X,11(1X,G10.3)))", 0, 11, 11},
    {"('0',I3,2X,1PG13.6,8(1X,G13.6)/(5X,9(1X,G13.6)))", 0, 9, 14},
    {"('0',I3,1X,15(1X,F7.1)/(5X,15(1X,F7.1)))", 3, 15, 8},
    {"('0',I3,1X,15(1X,F7.2)/(5X,15(1X,F7.2)))", 3, 15, 8},
    {"('0',I3,1X,15(1X,F7.3)/(5X,15(1X,F7.3)))", 3, 15, 8},
    {"('0',I3,1X,15(1X,F7.4)/(5X,15(1X,F7.4)))", 3, 15, 8},
    {"('0',I3,1X,20(1X,F5.0)/(5X,20(1X,F5.0)))", 3, 20, 6},
    {"('0',I3,1X,20(1X,F5.1)/(5X,20(1X,F5.1)))", 3, 20, 6},
    {"('0',I3,1X,20(1X,F5.2)/(5X,20(1X,F5.2)))", 3, 20, 6},
    {"('0',I3,1X,20(1X,F5.3)/(5X,20(1X,F5.3)))", 3, 20, 6},
    {"('0',I3,1X,20(1X,F5.4)/(5X,20(1X,F5.4)))", 3, 20, 6},
    {"('0',I3,2X,1PG11.4,9(1X,G11.4)/(5X,10(1X,G11.4)))", 0, 10, 12},
}};

// Page header of a layer printed with its layer number.
constexpr std::string_view FMT_PAGE_HEADER =
    "('1',/2X,A16,' IN LAYER ',I3,' AT END OF TIME STEP ',I3,' IN STRESS PERIOD ',I3/2X,75('-'))";

constexpr int COLNUM_WIDTH = 130;  // positions of the column-number buffer

}  // namespace

void PRTCOLNUM(State& state, int N1, int N2, int S, int P, int D, int IOUT) {
    VERIFY(P > 0 && D >= 0 && S >= 0, "PRTCOLNUM: bad layout parameters");
    state.units.write_record(IOUT, "");
    const int N = std::min(N2 - N1 + 1, P);
    const int W = S + N * D;
    if (W <= COLNUM_WIDTH) {
        const int lines = (N2 - N1) / P + 1;
        for (int L = 1; L <= lines; ++L) {
            std::string buffer(COLNUM_WIDTH, ' ');  // position p is buffer[p - 1]
            int counter = S;
            const int last = std::min(N1 + L * P - 1, N2);
            for (int J = N1 + (L - 1) * P; J <= last; ++J) {
                counter += D;
                // Three digits at most: a thousands digit has no place in the scheme.
                const int digits[3] = {J % 10, (J / 10) % 10, (J / 100) % 10};
                const int used = J >= 100 ? 3 : J >= 10 ? 2 : 1;
                for (int d = 0; d < used; ++d) {
                    const int pos = counter - d;
                    if (pos >= 1 && pos <= COLNUM_WIDTH) buffer[pos - 1] = char('0' + digits[d]);
                }
            }
            state.units.write_record(IOUT, " " + buffer.substr(0, std::size_t(std::max(counter, 0))));
        }
    }
    state.units.write_record(IOUT, " " + std::string(std::size_t(std::min(W + 5, COLNUM_WIDTH)), '.'));
}

void PRTWRAP2D(State& state, std::span<const double> BUF, std::string_view TEXT, int KSTP,
               int KPER, int NCOL, int NROW, int ILAY, int IPRN, int IOUT) {
    VERIFY(BUF.size() >= std::size_t(NCOL) * std::size_t(std::max(NROW, 0)),
           "PRTWRAP2D: layer array shorter than NCOL x NROW");
    const int code = (IPRN < 1 || IPRN > 12) ? 12 : IPRN;
    const PrintLayout& layout = PRINT_LAYOUTS[std::size_t(code - 1)];
    if (ILAY > 0) {
        const std::string text = common::fixed_length(TEXT, 16);
        state.units.write(IOUT, FMT_PAGE_HEADER, {text, ILAY, KSTP, KPER});
    }
    PRTCOLNUM(state, 1, NCOL, layout.S, layout.P, layout.D, IOUT);
    std::vector<common::FVal> values;
    values.reserve(std::size_t(NCOL) + 1);
    for (int I = 1; I <= NROW; ++I) {
        values.clear();
        values.emplace_back(I);
        for (int J = 1; J <= NCOL; ++J) values.emplace_back(BUF[std::size_t(I - 1) * NCOL + (J - 1)]);
        state.units.write(IOUT, layout.format, values);
    }
}

void PRTWRAP2DB(State& state, std::span<const double> BUF, std::string_view TEXT, int KSTP,
                int KPER, int NCOL, int NROW, int ILAY, int IPRN, int IOUT) {
    PRTWRAP2D(state, BUF, TEXT, KSTP, KPER, NCOL, NROW, ILAY, IPRN, IOUT);
}

}  // namespace brisol
