// The work arrays of the ring-pipe driver, allocated once after the step
// counting and freed at the end of the run, and the sizes they follow.
// Arrays with an outer-region and a ring-region field hold the outer part
// (ima x kma values) first and the ring part (JMA x IRING x kma) behind it.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "calvex/model/ring_pipe_records.h"

namespace calvex::ringpipe {

inline constexpr int REFRIGERANT_TABLE_SIZE = 250000;  ///< first size of the property directory
inline constexpr int LIQUID_TABLE_SIZE = 200;          ///< second size of the property directory
inline constexpr int FLOW_SPACES_READ = 6;  ///< flow spaces the additional input addresses

struct RingPipeArrays {
    std::vector<double> refrigerant_table;  ///< property array for refrigerant tables (never filled)
    std::vector<double> STOFFR;             ///< liquid property table
    std::vector<double> LAMU, LAMF;         ///< ground conductivity unfrozen, frozen, W/(m K)
    std::vector<double> DICHTU, DICHTF;     ///< ground density unfrozen, frozen, kg/m3
    std::vector<double> SPWU, SPWF;         ///< specific heat unfrozen, frozen, J/(kg K)
    std::vector<double> RAUSS, RMITTE, DRAD;  ///< outer radius, centre radius, width of a cell, m
    std::vector<double> ZMITTE;             ///< depth array, ima x (kma + 1), m
    std::vector<double> DZ;                 ///< cell heights, m
    std::vector<double> TPEREND;            ///< end time of each period
    std::vector<double> A;                  ///< values of the sparse storage
    std::vector<int> IA;                    ///< index array of the sparse storage
    std::vector<double> X;                  ///< solution of the correction
    std::vector<double> solver_work;        ///< six work vectors of the solver
    std::vector<double> TAUS, TAUSALT, TAUSIT;  ///< temperatures (TAUS/TRING ...), °C
    std::vector<double> LKAUS;              ///< links LKAUS/LKRING
    std::vector<double> PORR;               ///< porosity
    std::vector<int> IFAUS;                 ///< cell flags IFAUS/IFRING
    std::vector<double> X0;
    std::vector<int> NBAUS;                 ///< neighbour numbers NBAUS/NBRING
    std::vector<double> FLREC;              ///< fluid column records, 26 x kma x max(iringmax, 6)
    std::vector<double> PERWERT;            ///< per period: minimum injection temperature, 2nd value
    std::vector<double> QPER;               ///< load of each period, W
    std::vector<double> QLATA;              ///< latent-heat store QLATA/QLATR
    std::vector<double> TAUSV;              ///< TAUSV/TRINGV
    std::vector<int> IBETR;                 ///< operating code of each period
    std::vector<double> WINKEL, TGEFR;      ///< per layer: angle to the vertical, freezing temperature
    std::vector<double> PHIANT;             ///< angular shares
    std::vector<double> B;                  ///< right-hand side
    std::vector<double> QABWPER;            ///< waste heat per period, W
    std::vector<double> QABWMON;            ///< twelve monthly waste-heat values
    std::vector<double> ZYKTAB;             ///< interval table, 102 x nstress
    std::vector<int> NSCHRP;                ///< steps of each period
    std::vector<int> day_factor;            ///< day factor of each period
    std::vector<int> segment_steps;         ///< steps per segment of each period
    std::vector<double> TANF;               ///< start temperatures
    std::vector<double> TSUMW;              ///< angular sums of the inner rings, ima x kma
    std::vector<double> ZEITV;              ///< times of the run, s
    std::vector<double> day_days, day_values;  ///< day series: days; three values per day
    std::vector<double> TAUSIT0;            ///< TAUSIT0/TRINGIT0
    std::vector<double> flow_temperature;   ///< heating flow temperature per period, °C
    std::vector<int> MONPER;                ///< per period: 2 x nstress, month in column 2
    std::vector<double> EWSSUM;             ///< probe-file period sums, 7 columns
    std::vector<int> NTEMP;                 ///< probe-file sample counts per layer
    std::vector<double> TEISMAX;            ///< per ring: temperature that ends surface ice state 8888, °C

    FlrecView flrec(int kma) { return FlrecView{FLREC, kma}; }
};

/// 0-based positions in the arrays of the grid: cell (i, k) of the outer
/// grid, i fastest; angular cell (j, i, k) of the ring region behind the
/// ima x kma outer cells, j fastest; slice s (1, 2) of the latent-heat
/// stores QLATA (outer slices first) and QLATR (behind both outer slices).
struct GridIndex {
    int ima = 0, kma = 0, JMA = 0, IRING = 0;

    explicit GridIndex(const EWSCOMR& r) : ima(r.ima), kma(r.kma), JMA(r.JMA), IRING(r.IRING) {}
    std::size_t cells() const { return static_cast<std::size_t>(ima) * static_cast<std::size_t>(kma); }
    std::size_t ring_cells() const {
        return static_cast<std::size_t>(JMA) * static_cast<std::size_t>(IRING) *
               static_cast<std::size_t>(kma);
    }
    std::size_t cell(int i, int k) const {
        return static_cast<std::size_t>(i - 1) +
               static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(ima);
    }
    /// ZMITTE holds kma + 1 depths per ring.
    std::size_t depth(int i, int k) const { return cell(i, k); }
    std::size_t ring(int j, int i, int k) const {
        return cells() + static_cast<std::size_t>(j - 1) +
               static_cast<std::size_t>(JMA) *
                   (static_cast<std::size_t>(i - 1) +
                    static_cast<std::size_t>(IRING) * static_cast<std::size_t>(k - 1));
    }
    std::size_t latent_outer(int i, int k, int s) const {
        return cell(i, k) + static_cast<std::size_t>(s - 1) * cells();
    }
    std::size_t latent_ring(int j, int i, int k, int s) const {
        return 2 * cells() + (ring(j, i, k) - cells()) + static_cast<std::size_t>(s - 1) * ring_cells();
    }
};

/// Off-diagonal positions the u-turn adds to a row of the centre column in
/// the lowest fluid layer and in the top layer (the closed loop's return).
int u_turn_positions(const EWSCOMR& r);

/// The sizes of the grid of ima x kma cells with JMA angular cells and NROHR
/// ring pipes, counted without overflow: NMAXR holds every position the
/// assembly lays out (the u-turns of each angular cell of the centre column
/// included), `megabytes` what the grid's arrays take, and `fits` says
/// whether the positions stay within the index range of the storage.
struct RingGridSizes {
    long long IRING = 0, NCELLK = 0, NVEKR = 0, NMAXR = 0, NNBR = 0;
    double megabytes = 0.0;
    bool fits = true;
};
RingGridSizes ring_grid_sizes(long long ima, long long kma, long long JMA, long long NROHR);

/// The grid as a message names it: "Gitter ima = .., kma = .., Winkelzellen JMA = ..".
std::string ring_grid_text(const EWSCOMR& r);

/// IRING, NZELL, NCELLK, NVEKR, NMAXR and NNBR from the grid (of sizes that
/// fit); iringmax is raised to IRING.
void derive_sizes(EWSCOMR& r);

/// Rows per column of EWSSUM: kmab + 1, but at least the ten period totals.
int ewssum_rows(const EWSCOMR& r);

/// Ring spaces of FLREC: iringmax, but at least the six flow spaces of the
/// additional input.
int flrec_spaces(const EWSCOMR& r);

/// Allocates rows 4 to 52 once (a negative size counts as 0), cleared, and
/// fills the waste heat of every period with QABW.
void allocate_ring_pipe_arrays(const EWSCOMR& r, RingPipeArrays& a);

/// Frees every array.
void free_ring_pipe_arrays(RingPipeArrays& a);

/// Memory demand of the run in MBytes for `lines` property records before
/// the marker.
double memory_demand(const EWSCOMR& r, int lines);

}  // namespace calvex::ringpipe
