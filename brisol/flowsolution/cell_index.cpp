// CELL: layer and row by the quotients of |m|, each reduced by one when the
// quotient is exact, so the last cell of a row or layer stays in it.
#include "brisol/flowsolution/cell_index.h"

#include <cmath>

#include "brisol/model/listing.h"
#include "common/console.h"
#include "common/edit_format.h"
#include "common/stop.h"

namespace brisol {

void CELL(int m, int& i, int& j, int& k, int imax, int jmax, int kmax) {
    const double a = std::abs(double(m));
    const double x = a / imax / jmax + 1.0;
    k = int(x);
    if (x == std::floor(x)) --k;
    const double y = 1.0 + (a - double(k - 1) * imax * jmax) / jmax;
    i = int(y);
    if (y == std::floor(y)) --i;
    j = int(a) - ((k - 1) * imax + (i - 1)) * jmax;
    if (i >= 1 && i <= imax && j >= 1 && j <= jmax && k >= 1 && k <= kmax) return;
    common::console::write_line(common::format_line(
        "(A,4I6)", {" ERROR in subroutine CELL: m, kmax, imax, jmax =", int(a), kmax, imax, jmax}));
    common::console::write_line(common::format_line(
        "(A,3I6)", {"                              k,    i,    j    =", k, i, j}));
    wait_for_line();
    common::stop_run(common::EXIT_ERROR);
}

}  // namespace brisol
