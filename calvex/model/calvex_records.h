// Calvex's program-wide records of technology u and the program state.
//
// One instance of each record lives in `State`, which the main program owns
// and passes by reference. Arrays written with 1-based indices in the comments
// are stored 0-based: element n of a list is [n - 1].
#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "calvex/model/ring_pipe_records.h"
#include "common/units.h"

namespace calvex {

inline constexpr int JOB_NAME_LENGTH = 180;         ///< job-name buffer (path, name, extension)
inline constexpr int PROPERTY_RECORD_LENGTH = 250;  ///< one record of Calvex.stf
inline constexpr int TEXTTAB_LINES = 10;
inline constexpr int TEXTTAB_WIDTH = 80;
inline constexpr int ANSWER_LENGTH = 80;           ///< a typed answer or an input line (A80)
inline constexpr int MAX_STRESS_PERIODS = 100000;  ///< rows of the period table STRESSW
inline constexpr int STRESS_COLUMNS = 5;           ///< values per stress period
inline constexpr int MAX_OBSERVATION_POINTS = 20;
/// Identical probes a job may count (every power of the tables is multiplied by it).
inline constexpr int MAX_PROBE_COUNT = 10000;
inline constexpr int MATERIAL_COUNT = 10;
inline constexpr int MATERIAL_NAME_LENGTH = 15;

// Fixed unit numbers of the files of the job input.
inline constexpr int UNIT_MEASUREMENT_FILE = 201;   ///< thermal response test file <name>.mes
inline constexpr int UNIT_NAME_FILE = 1001;         ///< Calvex.nam, open for the whole run
inline constexpr int UNIT_ADDITIONAL_INPUT = 1002;  ///< <job>.inp
inline constexpr int UNIT_ERROR_FILE = 9991;        ///< <job>.err, open for the whole run
inline constexpr int UNIT_PROPERTY_FILE = 9997;     ///< Calvex.stf while it is loaded

/// The marker record that divides Calvex.stf: before it the records of
/// technology r, after it those of technology u.
inline constexpr const char* PROPERTY_MARKER = "###2D-Daten";

/// Material table of technology u: the three materials the job uses and the
/// values of the ten materials of the property data.
struct MATTAB {
    /// Material numbers (1..10) of: 1 central pipe, inner U-tube leg or evaporator pipe;
    /// 2 the other pipes; 3 the backfill.
    std::array<int, 3> numbers{};
    std::array<std::string, MATERIAL_COUNT> names{};  ///< name of material n, 15 characters
    /// Material n: density kg/m3, specific heat J/(kg K), conductivity W/(m K).
    std::array<std::array<double, 3>, MATERIAL_COUNT> rows{};
};

/// Calvex's record of technology u. Filled by the job dialog `EWinputdia` or
/// the job-file reader `LESDIA`, then by the set-up and the additional input.
/// The ethanol/glycol share `PGLYKOL` is kept in `STOFFDIR`, where the
/// property readers turn the job's percentage into a fraction.
struct EWSCOM {
    // Job name positions (set by the main program).
    int LJOB = 0;   ///< position just after path and name: where extensions are written
    int LPFAD = 0;  ///< position of the first character of the job's own name (1: no path)
    int IUDIA = 0;  ///< unit of the job file <job>.dia (the temporary copy uses IUDIA + 1)

    // Plant and operation.
    int IANLSW = 0;     ///< installation switch: 0, or 1, 6, 14 for the installation named marbekon
    int IANTRIEB = 0;   ///< heat-pump drive: 0 electric, 1 gas or diesel engine
    int NSONDEN = 0;    ///< number of identical probes (at least 1)
    double DTKOPF = 0;  ///< temperature loss in the head heat exchanger, K
    int NSONDE3D = 0;   ///< number of this probe in the 3D model (0: no probe file)
    double REINZUG = 0;  ///< capture radius, m
    int IMODUS = 0;      ///< period mode: 0 monthly (m), 1 values given (v), -1 response test (t)
    int ITSY = 0;        ///< 1 head (system) temperature given, 0 head pressure given
    double BETRSTD = 0;  ///< operating hours per day; -1 load by the annual curve
    int NZSCHRITT = 0;   ///< time steps per stress period wanted (0: chosen by the program)
    int IMEDIUM = 0;     ///< fluid: -1 water/brine, 0 ammonia, 1 propane, 2 ethane, 3 CO2
    double FUELLMASSE = 0;  ///< refrigerant fill mass, kg; for water the ethanol/glycol percentage
    double ZINJ = 0;        ///< injection depth of the water, m (0: from the surface)
    int ITURN = 0;          ///< layer at which the circulation enters IEIN (the job input presets 1)
    double QHEIZ = 0;       ///< heat power of the plant, kW
    double QKAELTE = 0;     ///< heat power in cooling operation, kW
    double QABWAERME = 0;   ///< waste heat fed in, kW
    double TVMIN = 0;    ///< lowest evaporation (injection) temperature in force, °C (the job value; the flood-point handling lowers it)
    double TVMAX = 0;    ///< maximum evaporation temperature, °C
    double TKLIMAX = 0;     ///< maximum temperature of the air conditioning, °C
    double TVORLMAX = 0;    ///< heating flow temperature, maximum, °C
    double TVORLMIN = 0;    ///< heating flow temperature, minimum or in cooling gain, °C
    double ZIRKRATE = 0;    ///< circulation rate of the water loop, m3/s
    double Tmaxx = 0;       ///< highest allowed temperature of the field, °C (preset -1e20)
    double Tminn = 0;       ///< lowest allowed temperature of the field, °C (preset 1e20)
    int IANTSTEU = 0;       ///< 1 operation controlled by power, 0 by the system temperature
    double FILMEFF = 0;     ///< film efficiency, %

    // Model dimensions.
    int nstress = 0;  ///< number of stress periods
    int ima = 0;      ///< radial cells
    int kmab = 0;     ///< vertical cells down to the probe bottom
    int kma = 0;      ///< vertical cells in total

    // Observation points.
    int NOBS = 0;  ///< number of observation points (at most 20)
    /// Point i: radius r and depth z (signed), m.
    std::array<std::array<double, 2>, MAX_OBSERVATION_POINTS> OBSPKT{};
    double QOBERFL = 0;  ///< heat flow the surface cells passed to the ground in the step, W
    double AOBERFL = 0;  ///< summed area of those surface cells, m2

    MATTAB mattab;  ///< materials of the pipes and the backfill (read from the job file's material
                    ///< block)

    int NWARN = 0;  ///< number of warnings written to <job>.err

    // Filled by the set-up and the additional input file <job>.inp.
    int ITMAX = 0;      ///< iterations of a time step at most
    double GENAU = 0;   ///< temperature change that ends the iteration, K
    int ITMAXA = 0;     ///< iteration setting of IVOR: |ITMAXA| restores ITMAX; >= 1 prints all
    int iprint = 0;     ///< layout of the result tables: 1, 2 (water circuit), 4 (response test)
    double FKERN = 0;   ///< load factor of the film heat transfer (block ite, third value)
    double THETA0 = 0;  ///< start value of the load factor, copied at each stress period start
    std::array<double, 12> TLUFTMON{};  ///< monthly air temperatures, °C
    double TLUFT = 0;    ///< air temperature of the air heat exchanger, °C (<= -1e9: none)
    double WTLKAP = 0;   ///< air heat exchanger capacity, W/K
    double WTLTEMP = 0;  ///< lowest plant temperature the air heat exchanger uses, °C
    double Tkenn = 0;    ///< characteristic temperature of the heat-pump curve, °C
    std::array<double, 3> KENNWP{};             ///< coefficients of the heat-pump COP curve
    std::array<double, 12> AuslastungWaerme{};  ///< monthly daily full load, heating, day fraction
    std::array<double, 12> AuslastungKaelte{};  ///< monthly daily full load, cooling, day fraction
    int iringmax = 0;  ///< radial cell index of the borehole layout (NSAEUL)

    // Constants and controls of technology u, preset by the driver SIMULU.
    int IUEWS = 0;           ///< unit of the probe coupling file ews.<n> (130 until it is opened)
    double PI = 0;           ///< pi as single-precision 3.14159
    int NBAND = 0;           ///< entries per row of the sparse ground-field matrix (6)
    int NROLLE = 0;          ///< length of the role list of the probe columns (7)
    int NFLUT = 0;           ///< flood-point limitation counter; -1: power reduction not allowed
    char FLUTANTWORT = ' ';  ///< answer of the flood-point question (blank: not asked yet)
    int NVERT = 0;           ///< state of the minimum vertical conductance (-1 at the start)
    double LVERT = 0;        ///< equivalent vertical conductance of the refrigerant column, W/K
    int ngg = 0;             ///< active cells: unknowns of the ground-field system
    double QKLIMA = 0;       ///< heat of the water circuit's inflow condition, W (0 at each assembly)
    double cooled_inflow = 0;  ///< inflow temperature the air conditioning gives the circuit, °C (last assembly)
    double CWKREIS = 0;      ///< specific heat the water circuit carries heat with in the step, J/(kg K) (0: per cell)
    double WBOHRLOCH = 0;    ///< heat the borehole's own fill, pipes and fluid gave up in the step, J
    double SEKTAG = 0;       ///< seconds per day
    std::array<double, 4> SIGMA{};  ///< surface tension of ammonia, propane, ethane, CO2, N/m
    double ETAGAS = 0;       ///< efficiency of a gas or diesel drive
    double ETAEL = 0;        ///< efficiency of an electric drive
    double XANTRIEB = 0;     ///< driving-energy factor X of the heat-pump balance P (COP - X) / COP
    double SAEND = 0;        ///< value stored behind the last matrix row
    int ZSTEUER = 0;         ///< circulation control request of the water circuit (-99: blocked)
    int IFILM = 0;           ///< film column
    int IFMIN = 0;           ///< 1: evaporation held at TVMIN, the mass flow iterates

    // Fluid side of the probe in a time step (SONDFLUID, the film, the evaporation iteration).
    double MWASSER = 0;  ///< mass flow of the water circuit in the period, kg/s
    double MKREIS = 0;   ///< mass flow of the water circuit in the step, kg/s
    double MKM = 0;      ///< refrigerant mass flow of the step, kg/s (0: refrigerant side off)
    double QSOND = 0;    ///< heat flow demanded from the probe, W (> 0 extraction, < 0 injection)
    std::array<double, 4> TGRENZ{};  ///< limit of the evaporation bracket per refrigerant, °C
    int ITERV = 0;       ///< passes of the evaporation iteration in the step
    int IKONV = 0;       ///< 1: the evaporation iteration converged
    double TMAXS = 0;    ///< highest temperature around the probe at the start of a pass, °C
    double TVLAST = 0;   ///< evaporation temperature of the last pass below ITMAX, °C
    double MVERD = 0;    ///< refrigerant mass flow of the evaporation iteration, kg/s
    double MFLUT = 0;    ///< flood-point limit of the injected refrigerant flow, kg/s
    double QFLUT = 0;    ///< heat flow at the flooding limit of the inner vapour column, W
    double MFUELL = 0;   ///< refrigerant inventory of the three refrigerant columns, kg
    double QUEBERH = 0;  ///< superheat heat flow of the vapour leaving the probe head, W (kW after OUTPUT1)
    int KSPIEGEL = 0;    ///< layer of the liquid level in the outer refrigerant column
    int KFILM0 = 0;      ///< film start: the film begins in layer KFILM0 + 1
    int KFILMPOT = 0;    ///< refrigerant-level layer: the film zone reaches down to KFILMPOT - 1
    int KFILM = 0;       ///< first layer of the liquid pool (film zone 1 .. KFILM - 1)
    int KFILMEND = 0;    ///< layer in which the film ends (0: none)
    double ZFILMEND = 0;  ///< elevation of the film end, m (-1e10: none)
    double ZKOPF = 0;     ///< elevation of the top of the film column, m
    double LFILMPOT = 0;  ///< potential film length, m
    double LFILM = 0;     ///< film length reached, m
    double LFILMREQ = 0;  ///< film length that would evaporate the whole injected liquid, m
    double MREST = 0;     ///< liquid mass flow left at the end of the film, kg/s
    double QIST = 0;      ///< heat flow taken up by evaporation (or given off by condensation), W
    double QFILM = 0;     ///< potential ground heat flow into the film column at TVMIN, W
    double QWAND = 0;     ///< heat flow into the film column at the saturation temperature, W
    int NSTARTVERT = 0;      ///< probe-step flag (-1 before the first step)
    int NZELLEN = 0;         ///< cells of the ground grid, ima * kma
    int MAXSTEP = 0;         ///< time steps of the run + 1000 (length of the time vector)
    int IURES = 0;           ///< unit of <job>.win (160 in the monthly mode, else 0)
    double THETA = 0;        ///< time weight of the ground-field balance (1: implicit)
    double LASTSUMME = 0;   ///< load sum of the per-step results (mean: LASTSUMME / LASTZAHL)
    int LASTZAHL = 0;        ///< load count of LASTSUMME
    double B = 0;            ///< bound of the limiter BEGRENZ, kept by the operating computations
    double D = 0;            ///< quantity BEGRENZ reduces by (the power optimisation sets it to 0)

    // Time regime (ZEITREGIME).
    int IPHLISTE = 0;    ///< 1 after a monthly build (PHASENLISTE holds day patterns), else 0
    double TSPITZE = 0;  ///< peak-load time within the year, s (monthly mode; else 0)
    std::array<double, 12> KUEHLMON{};  ///< cooling power in heating months, W (1e20: cooling month)
    std::array<double, 4> TKRIT{};  ///< critical temperature of ammonia, propane, ethane, CO2, °C
    std::array<double, 4> PKRIT{};  ///< critical pressure of ammonia, propane, ethane, CO2, Pa

    // Borehole layout (BOHRGEOM).
    int KREISTYP = 0;           ///< probe type code (0: none)
    int NSAEUL = 0;             ///< probe columns (at most 5)
    std::array<int, 5> kmai{};  ///< cells of probe column i, from the top
    int IEIN = 0;               ///< water column the circulation flows into (0: no water circuit)
    int IAUS = 0;               ///< water column in which the circulation rises to the head
    int IKM1 = 0;               ///< inner refrigerant column (0: none)
    int IKM2 = 0;               ///< middle refrigerant column
    int IKM3 = 0;               ///< outer refrigerant column
    int IKOND = 0;              ///< direct-condensation column (1 for probe type 4, else 0)
    int IFMINJOB = 0;           ///< copy of IFMIN made by the layout (film control of the job)
    double ABWAERMEKW = 0;      ///< copy of the waste heat input QABWAERME, kW
    char MATANTWORT = ' ';      ///< last answer of the material dialog: a, m or s
    int IKMZ = 0;               ///< column receiving the injected refrigerant in layer 1 (0: none)
    int hot_gas_end_layer = 0;  ///< last layer of the hot-gas pipe in IKM1 (0: no pipe end)
    int injection_end_layer = 0;  ///< last layer of the liquid injection pipe in IKMZ

    // Preparation before the time loop (IVOR).
    double zkopf_start = 0;  ///< copy of ZKOPF made by the preparation, m
    int circulation_mode = 0;     ///< 1 to 4: kind of circulation of the layout
    double evaporation_volume = 0;  ///< volume of the evaporation space, m3
    double energy_last_monthly_row = 0;  ///< ENERGSUM at the last monthly result row, J

    // State of the probe-and-ground time step (Feldout and its parts).
    double QNENN = 0;     ///< heat power of the plant in the period before the heat pump, W
    double QMOTOR = 0;    ///< engine waste heat of the step, W
    double QLUFT = 0;     ///< heat of the air heat exchanger (-1e-20 in a rest step)
    double MNOM = 0;      ///< nominal circulation mass flow of the period, kg/s
    double TEIN = 0;      ///< inlet temperature of the water circuit, °C
    double TVPER = 0;     ///< the period's own evaporation temperature, °C
    double monthly_value = 0;  ///< the period's monthly value of KUEHLMON (operating point)
    int KOPFCODE = 0;     ///< head condition code of the period
    int NTIEF = 0;        ///< steps of the period with the head outflow colder than the inlet
    int NEINSCHALT = 0;   ///< switch-on count of the monthly mode
    int NKLEINDT = 0;     ///< small-step message given in this period
    int NFLUTMELD = 0;    ///< flood-point message counter
    int IPHPOS = 0;       ///< position in the phase-pattern list

    // Operating point of the period and per-step results (BETRIEBSPKT, OUTPUT1).
    double QSOND0 = 0;    ///< heat demanded from the probe before the air cap, W
    double COPBETR = 0;   ///< COP of the running operation (with the engine heat)
    double COPWP = 0;     ///< COP of the heat pump alone
    double DTHUB = 0;     ///< temperature lift of the step, K
    double TLUFTSTART = -1e10;  ///< start temperature of the air heat exchanger (-1e10: inactive), °C
    double PSATPER = 0;   ///< saturation pressure of the period's evaporation temperature, Pa
};

/// Directory of the property tables of technology u (fields in declared order).
struct STOFFDIR {
    int NPROP = 0;                ///< number of values of STOFFTAB (the driver sets 40000)
    int NLIQ = 0;                 ///< number of values of FLUIDTAB (the driver sets 200)
    std::array<int, 9> NZEIL{};   ///< row count of the table in slot 1..9 (0: empty slot)
    std::array<int, 9> NSPALT{};  ///< column count of the table in slot 1..9
    double PGLYKOL = 0;  ///< ethanol/glycol share: percent from the job input, fraction 0..1 after
                         ///< the property reader
    std::array<int, 9> NANF{};    ///< start index in STOFFTAB of slot 1, 9, 2, 3, 4, 5, 6, 7, 8
    int NZEILFL = 0;              ///< row count of the liquid table
    int NSPALTFL = 0;             ///< column count of the liquid table
    std::array<int, 3> IDATUM{};  ///< expected date of the property data: day, month, year
};

/// The records of the property data file Calvex.stf, loaded at start-up.
struct PropertyLineTable {
    std::vector<std::string> records;  ///< record i (1..n) at [i - 1], 250 characters each
    int n = 0;                         ///< number of records the file's header gives
    int m = 0;                         ///< index of the last marker record "###2D-Daten" (0: none)
};

/// The job values of the technology-u driver that the job input fills (the
/// driver `SIMULU` holds them; the `EWSCOM` ones are in the record).
struct JobValues {
    std::string ANLTYP = "  ";  ///< 1: plant letter h, k, o or w; 2: circulation letter n, d, z, Z,
                                ///< r, R, g, G, u or U
    double BSTDHK = 0;          ///< annual full-load hours of plants h, k and w
    double BSTDKUEHL = 0;       ///< cooling reference hours (1918)
    double BSTDO = 0;           ///< annual full-load hours of plant o
    char MODBUCH =
        ' ';  ///< period mode letter: m monthly, v all values given, t thermal response test
    char MEDBUCH = ' ';   ///< medium letter: p propane, e ethane, c CO2, a ammonia, w water
    int TAG = 0;          ///< start of operation: day
    int MONAT = 0;        ///< start of operation: month
    int JAHR = 0;         ///< start of operation: year
    double TLAUF = 0;     ///< total run time, days
    char SPSCHALT = ' ';  ///< period switch letter (the dialog sets n)
    /// Months M1, M2 of dominant cooling; M3, M4 of heating at night; M5, M6 of heating only.
    std::array<int, 6> MONATE{};
    double LSONDE = 0;    ///< evaporator length (depth) of the probe, m
    double TOBEN = 0;     ///< ground temperature at about 2 m depth, °C
    double TUNTEN = 0;    ///< ground temperature at the probe bottom, °C
    double RBOHR = 0;     ///< borehole radius, m
    double RROHR = 0;     ///< inner radius of the cemented pipe or evaporator pipe, m
    double DWROHR = 0;    ///< wall of the cemented pipe or evaporator pipe, m
    double RINNEN = 0;    ///< inner radius of the inner water pipe, m
    double DWINNEN = 0;   ///< wall of the inner water pipe, m
    double RAUSSEN = 0;   ///< inner radius of the outer water pipe, m
    double DWAUSSEN = 0;  ///< wall of the outer water pipe, m
    double GPOROS = 0;    ///< porosity of the unfrozen rock, fraction
    double GDICHTE = 0;   ///< density of the water-saturated unfrozen rock, kg/m3
    double GCP = 0;       ///< specific heat of the unfrozen rock, J/(kg K)
    double GLAMBDA = 0;   ///< conductivity of the unfrozen rock, W/(m K)
    double GDICHTEF = 0;  ///< density of the frozen rock, kg/m3
    double GCPF = 0;      ///< specific heat of the frozen rock, J/(kg K)
    double GLAMBDAF = 0;  ///< conductivity of the frozen rock, W/(m K)
    /// Period table, 5 x 100000 values allocated by the driver; the five values
    /// of period i (end time, power, head temperature or pressure, maximum
    /// air-conditioning temperature or output temperature, circulation rate)
    /// lie together.
    std::vector<double> STRESSW;

    /// Value c (1..5) of period i (1..100000).
    double& stress(int i, int c) {
        return STRESSW[static_cast<std::size_t>(i - 1) * STRESS_COLUMNS +
                       static_cast<std::size_t>(c - 1)];
    }
    double stress(int i, int c) const {
        return STRESSW[static_cast<std::size_t>(i - 1) * STRESS_COLUMNS +
                       static_cast<std::size_t>(c - 1)];
    }
};

/// What the field readers of <job>.inp keep from one call to the next (zero
/// at program start).
struct FieldReaderMemory {
    std::array<double, 25> layer_template{};  ///< FELDSCHICHT record template, positions 1..25
    std::array<double, 100> sequence{};       ///< FELDSEQ sequence store
};

/// What STOFFE keeps between look-ups: the row pair it last found and
/// whether the temperature column of that liquid table rises row by row.
struct LiquidLookup {
    const double* column = nullptr;  ///< the temperature column of the table
    int rows = 0;
    double first = 0, last = 0;  ///< the column's end values
    bool ascending = false;      ///< no row below the one before it
    int row = 1;                 ///< m of the last pair (m, m + 1)
};

/// The first temperature of the circulating liquid that STOFFE found outside
/// its range (below -200 °C or above 1e10): the step that met it stops the run.
struct LiquidRangeRecord {
    bool met = false;
    double T = 0.0;  ///< °C
};

/// The factors of the liquid Nusselt number that depend on the geometry
/// alone: the diameter ratio d/L, and in an annulus the radius ratio a.
struct NusseltShape {
    double d_over_L = 0.0;
    bool annulus = false;
    double length_factor = 1.0;   ///< 1 + (d/L)^0.667 of the turbulent forms
    double annulus_factor = 1.0;  ///< the turbulent annulus factor of a
    double laminar_factor = 1.0;  ///< 1 + 0.14 a^0.1 of the annulus' developing flow
    double laminar_cube = 0.0;    ///< the annulus' N1^3 of the developing flow
};

/// The values of a property table that kept results were evaluated with,
/// and their stamp: raised whenever a table of other values comes (compared
/// bit for bit), so that a kept value keyed by the stamp belongs to the
/// values, not to the address the table lies at.
struct TableStamp {
    std::vector<double> values;
    long stamp = 1;
    void use(std::span<const double> t) {
        if (t.size() == values.size() &&
            (t.empty() || std::memcmp(t.data(), values.data(), t.size() * sizeof(double)) == 0))
            return;
        values.assign(t.begin(), t.end());
        ++stamp;
    }
};

/// What WUEFLUID keeps of each water cell's last evaluation: the cell's
/// shape with what depends on it alone, and the inputs of its properties,
/// friction and heat transfer with what they gave. The old temperatures of a
/// step are the same in every iteration of it, so the iterations after the
/// first find their cells here; the shape stands from step to step. Inputs
/// are compared bit for bit. Sized once per grid (column c, layer k at
/// (c - 1) kma + k - 1); empty, nothing is kept.
struct WaterCellMemo {
    struct Entry {
        bool shaped = false;  ///< the shape values below belong to the shape inputs
        bool annulus = false;
        double R = 0, DR = 0, RA = 0, DZ = 0, angle = 0, L = 0, PI = 0;  ///< shape inputs
        double A = 0, d = 0, a = 0;  ///< flow area m2, hydraulic diameter m, radius ratio
        double gravity = 0;          ///< hydrostatic pressure step of half the cell per density
        NusseltShape nusselt;
        bool valid = false;  ///< the flow values below belong to the flow inputs and the shape
        long table = 0;  ///< the stamp of the properties' table (TableStamp::stamp)
        bool down = false;
        double T = 0, m = 0;
        double v = 0, dp = 0, S3 = 0, S9 = 0, S10 = 0;  ///< velocity, half-cell pressure step, fields
        double rho = 0, cp = 0;  ///< the liquid's density and heat capacity at T
    };
    int kma = 0;
    std::vector<Entry> cells;
    TableStamp table;  ///< the liquid table the entries were evaluated with
};

/// Logarithms of the borehole cross-section kept with the two operands of
/// their ratio by BOHRWIDER, four places a cell of the probe columns: the
/// geometry changes rarely, so the same operands come back step after step.
struct LogMemo {
    struct Entry {
        bool valid = false;
        double num = 0, den = 0, log_x = 0;  ///< log(num / den)
    };
    int kma = 0;
    std::vector<Entry> entries;
};

/// Everything Calvex keeps for the whole run.
struct State {
    common::UnitTable units;  ///< every file of the run, by unit number
    EWSCOM ewscom;
    EWSCOMR ewscomr;  ///< the job record of technology r
    STOFFDIR stoffdir;
    std::string job_name;  ///< 180 characters: path and name, the current extension at LJOB, blanks
    PropertyLineTable property_lines;
    std::vector<std::string> TEXTTAB;  ///< ten lines of 80 characters; line 1 the plant name
    FieldReaderMemory field_reader_memory;  ///< kept by the readers of <job>.inp
    LiquidLookup liquid_lookup;             ///< kept by STOFFE
    LiquidRangeRecord liquid_range;         ///< set by STOFFE, cleared by the step check
    WaterCellMemo water_cells;              ///< kept by WUEFLUID
    LogMemo borehole_logs;                  ///< kept by BOHRWIDER
};

}  // namespace calvex
