// EWSCOMR, the job record of technology r (ring of single pipes around a
// central pipe, water circulation), and the view of the fluid column records
// FLREC. One instance of EWSCOMR lives in the program state; it holds zeros
// at program start and the ring-pipe driver presets it before the job input.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>

namespace calvex {

inline constexpr int RING_MATERIALS = 10;           ///< rows of the ring-pipe material table
inline constexpr int RING_OBSERVATION_POINTS = 20;  ///< observation points at most
inline constexpr int RING_SPACES_MAX = 100;         ///< entries of kmai
inline constexpr int FLREC_VALUES = 26;             ///< elements of one fluid column record

/// The job record of technology r. Powers in W, lengths in m and the
/// circulation rate in m3/s once the job input has converted them.
struct EWSCOMR {
    // Job, files and units.
    int LJOBR = 0;     ///< position right after the job name in the job path (+4 after the suffix)
    int IJOBANF = 0;   ///< position of the first character of the bare job name
    int IUDIAR = 0;    ///< unit of <job>.dia (the dialog uses IUDIAR + 1 for the temporary file)
    int IUEWSR = 0;    ///< unit of the probe file ews.<n>: 130 closed, 666 open
    int IURESR = 0;    ///< unit of <job>.win: 0 not open, 160 open
    int iprint = 0;    ///< print level of the result tables
    int NWARNR = 0;    ///< warnings written to <job>.err
    int NSONDE3D = 0;  ///< probe number n of ews.<n>; <= 0: no probe file

    // Model dimensions and derived sizes.
    int ima = 0;        ///< radial cells to the model edge
    int JMA = 0;        ///< angular cells in total
    int kma = 0;        ///< layers in total
    int kmab = 0;       ///< layers down to the probe bottom
    int nstress = 0;    ///< stress periods
    int NROHR = 0;      ///< single pipes in the ring
    int njrohr = 0;     ///< angular cells per ring pipe, JMA / NROHR
    int IRING = 0;      ///< inner rings with JMA angular cells, min(ima / 3, 10)
    int NKOL = 0;       ///< fluid columns (3): ring index of the outermost flow space, the borehole wall
    int iringmax = 0;   ///< ring spaces with fluid column records (at least IRING)
    std::array<int, RING_SPACES_MAX> kmai{};  ///< layers of fluid column or ring space i
    int NZELL = 0;      ///< cells of the radial-vertical grid, ima * kma
    int NCELLK = 0;     ///< cells per layer, IRING * JMA + ima - IRING
    int NVEKR = 0;      ///< length of the temperature, right-hand-side and solution vectors
    int NMAXR = 0;      ///< length of the value array of the sparse storage
    int NNBR = 0;       ///< length of the neighbour-number array
    int N = 0;          ///< unknowns of the sparse system
    int neighbours_outer = 0;  ///< neighbours of an outer-region cell (4)

    // Time control.
    int IALLEW = 0;      ///< 1: periods given value by value (mode v); 0: monthly periods
    int innstp = 0;      ///< time steps per period wanted in mode v (0: chosen by the counting)
    double BETRSTD = 0;  ///< operating hours per day (-1: not given); a day fraction after the counting
    int SCHRITTZ = 0;    ///< steps of a period (mode v) or of one segment of the daily cycle (mode m)
    int NZSMAX = 0;      ///< total time steps + 1000
    int ITMAXR = 0;      ///< iteration limit of the time step
    int ITANZ = 0;       ///< ITMAXR with a sign: negative when the iterations are not shown
    double SEKTAG = 0;   ///< seconds per day

    // Plant and operation.
    int IANTRIEB = 0;     ///< heat-pump drive: 0 electric, 1 gas/diesel
    int NSONDEN = 0;      ///< identical probes (>= 1)
    double TVERLUST = 0;  ///< temperature loss of the head heat exchanger, K
    double REINZUG = 0;   ///< capture radius, m (<= 0: computed)
    double QHEIZ = 0;     ///< heat power of the plant, W (kW as entered)
    double QKUEHL = 0;    ///< cooling power, W (kW as entered, <= 0)
    double TINJMIN = 0;   ///< minimum injection temperature, °C
    double TKLIMAX = 0;   ///< maximum temperature of the air conditioning, °C
    double TKLIMAX2 = 0;  ///< copy of TKLIMAX
    double QABW = 0;      ///< waste heat input, W (kW as entered)
    double QABW0 = 0;     ///< waste heat of the current stress period, W
    double ZIRKRATE = 0;  ///< circulation rate: l/s entered, m3/s after the input, kg/s after the time regime
    double TVORLMAX = 0;  ///< heating flow temperature, maximum, °C
    double TVORLKG = 0;   ///< heating flow temperature during cooling gain, °C
    double PROZGLY = 0;   ///< ethanol/glycol share of the circulating water, percent
    int ITSY = 0;         ///< 1 system temperature given, 0 system pressure given
    int ISTLEIST = 0;     ///< 1 control by power, 0 by head temperature
    int ISTLEIST0 = 0;    ///< copy of ISTLEIST made by the geometry set-up
    int KSTEUER = 0;      ///< control code: 0 with ISTLEIST 1, else -99
    double TMAXR = 0;     ///< highest temperature named in the job input, °C
    double TMINR = 0;     ///< lowest temperature named in the job input, °C
    double FWP = 0;       ///< drive-heat factor
    double ETAM = 0;      ///< engine efficiency of the gas drive
    double ETAKW = 0;     ///< efficiency for the primary-energy factor of the electric drive
    double QMOTOR = 0;    ///< usable engine heat of the gas drive

    // Flow arrangement and ring geometry.
    int ISTROEM = 0;  ///< -25 injection into the ring pipes (i), 25 into the central pipe (z)
    int IKOLM = 0;    ///< return column (upward flow)
    int IKOLP = 0;    ///< injection column (downward flow)
    int IKOLM0 = 0;   ///< copy of IKOLM made by the geometry set-up
    int IKOLP0 = 0;   ///< copy of IKOLP made by the geometry set-up
    int IRROHR = 0;   ///< ring index of the ring pipes
    int IZROHR = 0;   ///< ring index of the central pipe (1)
    int IHEISS = 0;   ///< hot-gas ring space of the refrigerant arrangement (unused, cleared)
    int IVERD = 0;    ///< evaporator ring space of the refrigerant arrangement (unused, cleared)
    double RRING = 0; ///< radius of the circle through the ring-pipe centres, m
    double PI = 0;    ///< the circle constant as stored, 3.14159 in single precision

    // Fluid, materials and heat pump.
    int IMEDIUMR = 0;                ///< fluid selector, always -1 (water with ethanol or glycol)
    std::array<int, 3> MATNRR{};     ///< material numbers of central pipe, ring pipes, backfill
    /// Material n: density kg/m3, specific heat J/(kg K), conductivity W/(m K), roughness m.
    std::array<std::array<double, 4>, RING_MATERIALS> MATDATR{};
    std::array<std::string, RING_MATERIALS> MATNAMR{};  ///< material names, 15 characters
    std::array<double, 3> KENNWPR{};  ///< coefficients c1, c2, c3 of the heat-pump COP curve
    double Tkenn = 0;                 ///< characteristic temperature of the heat-pump curve, °C

    // Iteration control.
    double SCHRITTF = 0;  ///< step factor of the sparse solver
    double GENAU = 0;     ///< accuracy of the time-step iteration, K
    double FIMPL = 0;     ///< implicitness factor of the time weighting (1: fully implicit)

    // Observation points.
    int NOBS = 0;  ///< observation points, 0 to 20
    /// Point i: radius m, depth m (negative downwards), angular cell.
    std::array<std::array<double, 3>, RING_OBSERVATION_POINTS> OBSPUNKTR{};

    // Step results and daily sums.
    double QGEOR = 0;     ///< ground power per probe: W while computed, kW after the step results
    double QGEOVOR = 0;   ///< ground power of the previous step, W (-1e20: first step)
    double QBEDARF = 0;   ///< heat demand of the step, W
    double QKAELTER = 0;  ///< cooling power of the step, W
    double QLUFT = 0;     ///< power of the air heat exchanger, W
    double CWTL = 0;      ///< conductance of the air heat exchanger, W/K
    double TWTLMIN = 0;   ///< lowest inlet temperature of the air heat exchanger, °C
    double TLUFT = 0;     ///< air temperature of the month, °C (-1e10: none)
    std::array<double, 12> Lufttemperatur{};  ///< monthly air temperatures, °C
    double TWTL = 0;      ///< inlet temperature of the air heat exchanger in the step (-1e10: off)
    double PROBEMAX = 0;  ///< printed in the day line of the .dat table, never written
    double SUMPGEO = 0, SUMTKOPF = 0, SUMPWP = 0, SUMPTOT = 0, SUMTVORL = 0;  ///< daily sums
    double SUMPKAELT = 0, SUMTKOPF2 = 0;  ///< daily sums of cooling operation
    double SUMQSPUEL = 0;                 ///< daily sum of the circulation rate, l/s
    int NTAG1 = 0, NTAG2 = 0, NTAG3 = 0;  ///< counts of the three groups of daily sums

    // Period and interval control of the time step.
    double QSTRESS = 0;   ///< load of the current period, W (> 0 heating, < 0 cooling)
    double QSTRESS0 = 0;  ///< copy of QSTRESS made at the period start
    double QVERD = 0;     ///< source-side load of the period, W
    double TVORLP = 0;    ///< heating flow temperature of the current period, °C
    double MZIRK0 = 0;    ///< circulation rate of the current period (0: none)
    double MZIRK = 0;     ///< circulation rate of the current step, kg/s
    double TINJ0 = 0;     ///< injection temperature set at the period start, °C
    double TINJ = 0;      ///< injection temperature of the step, °C
    int IMODUS = 0;       ///< 1 heating within a cooling period, -1 cooling delivery, 0 neither
    double QERD = 0;      ///< ground load of the interval from the heat-pump characteristic, W
    double QERDALT = 0;   ///< ground load of the previous cooling correction, W
    double PANTR = 0;     ///< drive power of the heat pump, W
    int IZYKL = 0;        ///< interval switch of the daily profile
    int IZYKPOS = 0;      ///< position of the current period's entry in the interval table
    int ISTATR = 0;       ///< state code of the period
    int IHEIZN = 0;       ///< 1 when the heat-pump control of a cooling period changed TINJ
    int NRUECK = 0;       ///< value-mode steps with an outflow colder than TINJ - 0.1 K
    int IKLEIN = 0;       ///< 1 after the message that the step became very small
    double WMON = 0;      ///< value of the current month
    std::array<double, 12> WMONAT{};   ///< one value per month
    std::array<double, 12> MONTAB1{};  ///< monthly values of the heating load diagram
    std::array<double, 12> MONTAB2{};  ///< monthly values of the cooling load diagram
    double QEISP = 0;     ///< heat flow into the surface cells of the step, W
    double AEIS = 0;      ///< area of the active surface cells, m2
    double TMAXR0 = 0;    ///< TMAXR after the time regime
    double TMINR0 = 0;    ///< TMINR after the time regime
    double TWINR = 0;     ///< time of the next line of the .win table, s
    std::array<double, 4> WMONVOR{};  ///< cumulative heat, ground, cold and drive energy of the last monthly line
    double TMONVOR = 0;   ///< time of the last monthly line, days
};

/// The fluid column records FLREC(26, kma, spaces): element e (1..26) of
/// layer k (1..kma) and ring space c (1..spaces), element index fastest.
struct FlrecView {
    std::span<double> values;
    int kma = 0;

    double& operator()(int e, int k, int c) const {
        return values[(static_cast<std::size_t>(c - 1) * static_cast<std::size_t>(kma) +
                       static_cast<std::size_t>(k - 1)) *
                          FLREC_VALUES +
                      static_cast<std::size_t>(e - 1)];
    }
};

}  // namespace calvex
