// The well list WELL: one record of N_comptot + 23 reals per well row of the
// current stress period, shared by the well package, the job-file well data,
// the well model, the flow rows, the transport source terms and the budgets.
// The kind of a well is carried in signs: negative layer = gas well, negative
// row = heat well, negative column = probe well ("ews." name code).
#pragma once

#include <cstddef>
#include <span>

namespace brisol {

/// 1-based field numbers of a well record for nc = N_comptot quantities.
struct WellFields {
    int nc = 0;  ///< N_comptot

    static constexpr int WLAY = 1;   ///< layer; negative for a gas well
    static constexpr int WROW = 2;   ///< row; negative for a heat well
    static constexpr int WCOL = 3;   ///< column; negative for a probe well
    static constexpr int WQIN = 4;   ///< rate of the period as read (negative = production)
    static constexpr int WQLIQ = 5;  ///< liquid (heat) rate of the current evaluation
    /// Composition of the well fluid, quantity c = 1..N_comptot (temperature last).
    constexpr int WCOMP(int c) const { return 5 + c; }
    constexpr int WQGAS() const { return nc + 6; }     ///< gas rate (standard-density volume)
    constexpr int WLIMIT() const { return nc + 7; }    ///< limit of the well bottom; <= -1e20 none
    constexpr int WSKIN() const { return nc + 8; }     ///< skin factor
    constexpr int WRADIUS() const { return nc + 9; }   ///< borehole radius (m)
    constexpr int WBOTTOM() const { return nc + 10; }  ///< well-bottom value; -1e30 not evaluated
    constexpr int WPHASECHG() const { return nc + 11; }  ///< phase-change counter
    constexpr int WCONDL() const { return nc + 12; }     ///< liquid (heat) conductance
    constexpr int WTOTNO() const { return nc + 13; }     ///< total-well number ("totno="), 0 none
    constexpr int WLINK() const { return nc + 14; }      ///< doublet partner or probe number
    constexpr int WHORI() const { return nc + 19; }      ///< horizontal length (m); <= 0 vertical
    constexpr int WCONDG() const { return nc + 20; }     ///< gas conductance
    constexpr int WKEEP() const { return nc + 21; }      ///< > 0: keep WCONDL and WCONDG
    constexpr int WTSTOP() const { return nc + 22; }     ///< well temperature of the job file (°C)
    constexpr int length() const { return nc + 23; }     ///< reals per record

    /// Field `field` (1-based) of well record n (1-based).
    double& at(std::span<double> WELL, int n, int field) const {
        return WELL[std::size_t(n - 1) * std::size_t(length()) + std::size_t(field - 1)];
    }
};

}  // namespace brisol
