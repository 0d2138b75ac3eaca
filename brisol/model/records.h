// Brisol's program-wide control records and their start-up presets.
//
// What lives where (brisol/model/ is the ground floor: it depends on common/ only):
//   brisol/model/records.h          the control records below and brisol::State,
//                                   the one object that holds them (passed by reference)
//   brisol/model/model_arrays.h     FELDDESK, the table of model arrays (cell and list arrays)
//   brisol/model/property_records.h the property library's tables (ZGTABFELD, THERMO90,
//                                   SATTAB, ...); State owns their one instance
//   the drivers (control folder)    call every other folder; nothing below them includes them
//
// Calling convention of Brisol's routines: `State& state` first (records and
// unit table), then the routine's own arguments in their specified order;
// model arrays as std::span, scalars that a routine sets as references.
//
// Field names are those the whole program uses. A '-' in a name is written '_'
// (N-ncomp -> N_ncomp, N-comptot -> N_comptot, eps-P -> eps_P). Fortran arrays
// indexed 1..n are std::array of n elements: element [i - 1] holds index i.
// Texts are std::string without their trailing blanks; a position such as
// NINPATH is the text's length + 1. The default member initialisers are the
// presets of start-up step 1; a field without a preset starts at 0 or blank.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "brisol/model/model_arrays.h"
#include "brisol/model/pending_record_fields.h"
#include "common/units.h"

namespace brisol {

/// Number of component slots of the component-indexed lists (at most 100 quantities).
inline constexpr int MAXCOMP = 100;

/// Capacity of the layer-type table LAYCON (the block-centred flow package
/// accepts at most this many layers).
inline constexpr int MAXLAYCON = 200;

/// Capacity of the table of flow barriers per layer NBARLAY.
inline constexpr int MAXBARRIERLAYERS = 200;

/// Main control record: grid, phase model, switches, counts of the packages.
struct STEUERCOM {
    int NROW = 0;       ///< rows of the grid (copied from the basic package)
    int NCOL = 0;       ///< columns of the grid
    int NLAY = 0;       ///< layers of the grid
    int NCELL = 0;      ///< NCOL x NROW x NLAY; cells in layer, row, column order
    int NCELLCOMP = 0;  ///< NCELL x N_comptot: length of the concentration arrays
    int N_ncomp = 0;    ///< number of chemical components
    int IHEAT = 1;      ///< 1 = heat is simulated
    int N_comptot = 2;  ///< transported quantities: N_ncomp (+1 temperature, last slice)
    int IDUAL = 1;      ///< 1 = mobile and immobile (double porosity) region
    int NPhase = 4;     ///< 0 liquid, 1 gas, 2 liquid-gas, 3 liquid-oil; 4 = not yet read
    int IREALGAS = 0;   ///< real-gas option; negative: gas components unknown
    int ISALT = 34;  ///< salt-dissolution switch (1 with, -1 without permeability change, 0 none)
    int MAXBUDGET = 0;   ///< highest budget zone number (0 to 9)
    int JOBCTL = 0;      ///< job-control value; 99 = per-cell property update before each step
    int NTENSID = 0;     ///< index of the surfactant component; 0 = none
    int ICOMPBOTH = 0;   ///< component carried in both the liquid and the gas phase; 0 = none
    int NTHSAT = 0;      ///< size of the thermodynamic saturation table
    int NTHGAS = 0;      ///< size of the thermodynamic gas table
    int LSTUNIT = 0;     ///< listing unit: every listing message is written here
    int IBATCH = 0;      ///< batch replay flag: the batch unit while replaying, 0 while recording
    int NINPATH = 1;     ///< position after the input path (its length + 1)
    int NOUTPATH = 1;    ///< position after the output path (its length + 1)
    int LJOBNAME = 0;    ///< length of the job name
    int SHELLMODE = 0;   ///< 1 = job file of the outside MODFLOW shell (.mcd)
    int LROW = 1;        ///< row counter of the name.rho readers ("row l =")
    int ICODEFLAG = -1;  ///< field-code flag: -1 at start-up, 1 when sup or vel mark cells
    int MXWELL = 0;      ///< maximum number of wells
    int NWELLS = 0;      ///< current number of wells
    int NTOTWELL = 0;    ///< highest total-well number ("totno=") of the current well list
    int MXBND = 0;       ///< maximum number of general-head boundary cells
    int NBOUND = 0;      ///< current number of general-head boundary cells
    int MXDRN = 0;       ///< maximum number of drain cells
    int NDRAIN = 0;      ///< current number of drain cells
    int MXRIVR = 0;      ///< maximum number of river cells
    int NRIVER = 0;      ///< current number of river cells
    int MXCHD = 0;       ///< maximum number of constant-head cells
    int NCHDS = 0;       ///< current number of constant-head cells
    int MXLAKE = 0;      ///< maximum number of lake cells
    int NLAKE = 0;       ///< current number of lake cells
    int NBARRIER = 0;    ///< number of flow barriers (NHFB of the barrier package)
    /// Flow barriers in each layer as the barrier list gives them; [k - 1] is layer k.
    std::array<int, MAXBARRIERLAYERS> NBARLAY{};
    int NCALPT = 0;      ///< number of calibration points
    int NCAL2 = 0;       ///< second value of the calibration record (stored, not used)
    int NCAL3 = 0;       ///< third value of the calibration record (stored, not used)
    int ITMUNI = 0;      ///< time unit code: 1 s, 2 min, 3 h, 4 d, 5 a, 0 undefined
    double SECPERUNIT = 1.0;  ///< seconds per model time unit (s)
    int NMAT = 0;             ///< capacity of the sparse matrix storage (values and column indices)
    int NUNK = 0;             ///< number of unknowns of the flow system
    int NAUX = 0;             ///< length of the flow system's auxiliary vector
    int NFLOWCELL = 0;        ///< number of cells of the flow system (sizes IFACE6)
    int ISYSMODE = 0;         ///< value of the coupled step, 0 for every phase model
    int MINFIRST = 0;         ///< 0 until the first minimum files have been written
    int n_phreeq = 0;         ///< number of PHREEQC cells
    int NPHRLINE = 0;         ///< number of records of the PHREEQC template
    int NOBS = 0;             ///< number of observation points (basic transport file)
    int NOBSDUP = 0;          ///< observation points whose file name repeats an earlier one
    int PRINTSTOP = 0;        ///< stress period after which the print-stop dialog runs
    int PHRFAILS = 0;         ///< number of failed PHREEQC runs
    int PHRRESULT = 0;   ///< initial PHREEQC run: 1 failed or large ion-balance error, 2 accepted
    int MAXITER = 0;     ///< iteration limit of the coupled step (ite block)
    double cno = 0.0;    ///< implicit-explicit weighting of dispersion (ite block)
    double cnoad = 0.0;  ///< weighting of advection (ite block)
    double TSTEPCTL = 0.0;    ///< time step controller in [-1, 1]; negative = zero-suppression
    int MAXSUBSTEP = 0;       ///< highest number of part time steps of a time step
    double COUPLTOL = 0.0;    ///< coupling tolerance of the flow-transport iteration (eps block)
    double EPSW3 = 0.0;       ///< further tolerance of the coupled step (eps block, word 3)
    double EPSW4 = 0.0;       ///< further tolerance of the coupled step (eps block, word 4)
    int SUPPRESS = 1;         ///< 1 suppression of dry and water-filled cells, -1 none
    int NSUPCHG = 0;  ///< suppression changes of the saturation suppression (> 0: renumber)
    int NLIQACT = 0;  ///< active liquid cells counted by the saturation suppression
    int NGASACT = 0;  ///< active gas cells counted by the saturation suppression
    double SWLIM = 1.0;       ///< saturation limit of the transport phase rules and phase change
    // Solver choices and counts of the initial-state preparation.
    int SUPPRESS0 = 0;        ///< SUPPRESS as the initial state left it
    char DOMLETTER = ' ';     ///< dominating phase: 'l' liquid, 'g' gas/oil, other = no decision
    int UPWIND2PH = 0;        ///< -1 upwind weighting in two-phase flow, 0 flux limiter
    int ITERSCHEME = 1;       ///< 1 Picard, 2 Newton all unknowns, 3 pressures only, 4 saturations only
    int ITERSCHEME0 = 1;      ///< the iteration scheme chosen at start-up
    /// Outer P/C iteration counter of the coupled step; counts only while not
    /// negative (preset -10000; 0 after a capital eps letter with transport).
    int NPCIT = -10000;
    int NVCZERO = 0;          ///< active cell pairs with vertical leakance 0 (0 when not replaced)
    int NVCNEG = 0;           ///< active cell pairs with negative vertical leakance
    int NTEMPONLY = 0;        ///< cells made temperature-only (passive for flow and transport)
    int ORDERCODE = 123;      ///< order of the grid directions by size (123 .. 321)
    int OBSALLSTEPS = 0;      ///< 1 = every part time step goes to the observation files
    char VARPROP = 'n';       ///< 'y' when fluid properties vary in space or time
    double SURFCONC = 0.0;    ///< surfactant concentration of the cell being evaluated
    int ISS = 0;              ///< 0 = transient, other = steady state (block-centred flow)
    /// Layer type of each layer (block-centred flow; 3 after its check); [k - 1] is layer k.
    std::array<int, MAXLAYCON> LAYCON{};
    double HNOFLO = 0.0;      ///< head given to no-flow cells (basic package)
    double PCAPMIN = 1.0E-7;  ///< capillary-pressure threshold (bar)
    double TWFACTOR = 1.0;    ///< time-weighting factor of the coupled step
    double CONCFACT = double(1.0E-6f);  ///< ppm (mg/kg) input times CONCFACT gives mass fractions
    double CLIMIT2 = double(1.0E-6f);   ///< unit factor Fs of solid components in the result writers
    double RLIMIT = 1.0;    ///< limit of the transport scatter and the dissolved-gas partitioning
    double STEPVAL1 = 0.0;  ///< value of the coupled step
    double STEPVAL2 = 0.0;  ///< value of the coupled step
    double ASSEMBLYTOL = 1.0E-12;  ///< assembly tolerance of the coupled step
    int STEPZERO1 = 0;             ///< first zero counter of the coupled step
    int STEPZERO2 = 0;             ///< second zero counter of the coupled step
    int STEPCONTROL = 1;  ///< control value of the coupled step and its helpers
    int CONTROLVAL1 = 1;  ///< control value of the initial state, the coupled step, transport
    int CONTROLVAL2 = 1;  ///< second such control value
    int OBSOUTZERO = 0;   ///< zero of the observation output
    int PERREADZERO = 0;  ///< zero of the stress-period reader
    int SSMREADZERO = 0;  ///< zero of the source/sink reader
    int PHRCOUPLZERO = 0; ///< zero of the PHREEQC coupling
    /// Path-dependent dispersivity of the current stress period: source point
    /// x0, y0, z0 (m) and maximum path length L (m); 0 without a pat block.
    std::array<double, 4> PATCURRENT{};
    // Coupled-step control values of the flow iteration and the numbering of the unknowns.
    int IRETRYFLOW = 0;    ///< consecutive renumberings of the flow system (0 after a consistent check)
    int IRETRYTRANS = 0;   ///< consecutive renumberings of a transport system
    double EXPENSEP = 0.0;  ///< pressure expense total (unknowns x solver iterations + assemblies)
    double EXPENSEC = 0.0;  ///< transport expense total
    int NINCREMENT = 0;  ///< cell-increment count: dx and dy fields read (0 = flow grid kept)
};

/// Stress periods, time steps, transport options and the names LESNAM returns.
struct ZEITCOM {
    int NPERmod = 0;           ///< number of stress periods
    int PERIODNO = 0;          ///< stress-period counter (0 before the first period)
    int NSTEPS = 0;            ///< time steps of the current stress period
    double PERLENGTH = 0.0;    ///< length of the current stress period (model time units)
    double STEPMULT = 1.0;     ///< step-length multiplier of the current stress period
    double STEPLEN = 0.0;      ///< current time-step length (model time units)
    double PERTIM = 0.0;       ///< time elapsed in the current stress period (model time units)
    int INRECH = 0;            ///< recharge code of the period (99 or -99: cyclic recharge)
    double YEARPOS = 0.0;      ///< position within the year of the cyclic recharge (0 to 1)
    /// Block 2 of RECH holds the base recharge of the period: written from the
    /// first period whose recharge is cyclic on; until then block 1 holds it.
    bool rech_base_kept = false;
    double SIMTIME = 0.0;      ///< simulated time (model time units)
    int STEPCOUNT = 0;         ///< time steps computed so far in this run
    double CPUSTART = 0.0;     ///< process CPU time at the end of the start-up (s)
    double CPUSTEP = 0.0;      ///< CPU reference of the step CPU times (s)
    double RESTARTTIME = 0.0;  ///< start time of a job continued from saved data
    int PORCOUNT = -1;         ///< porosity-change state (-1 = active)
    int ISTRT = 0;             ///< 1 = start heads are kept
    double HDRY = 0.0;         ///< head given to dry cells (block-centred flow option record)
    int NCOL_BAS = 0;          ///< columns as read by the basic package
    int NROW_BAS = 0;          ///< rows as read by the basic package
    int NLAY_BAS = 0;          ///< layers as read by the basic package
    bool ADVON = false;        ///< transport option: advection
    bool DSPON = false;        ///< transport option: dispersion
    bool SSMON = false;        ///< transport option: source/sink mixing
    bool RCTON = false;        ///< transport option: reactions
    bool PHREEQCEXE = false;   ///< phreeqc.exe and phreeqc.dat exist
    std::string PHREEQCPATH;   ///< the PHREEQC program announced at input (absolute path)
    std::string PHREEQCDB;     ///< absolute path of phreeqc.dat in the working directory
    std::string jobfile;       ///< job file (path and name) from the name file, lower-cased
    std::string outpath;       ///< output path as returned by LESNAM (copy of NAMENCOM::OUTPATH)
    std::string rhoname;       ///< name of name.rho: INPATH + JOBNAME + ".rho"
    int NUNKL = 0;             ///< number of liquid unknowns (numbering of the unknowns)
    int NUNKG = 0;             ///< number of gas unknowns
    int NUNKS = 0;             ///< number of saturation unknowns
    int NUNKH = 0;             ///< number of heat unknowns
    char GROUNDHEAT = ' ';     ///< ground-surface heat exchange 'y'/'n'; blank until asked
    int CONVFLAG = 0;          ///< convergence indicator (never set, stays 0)
    int CELLNO = 0;            ///< cell being updated by the per-cell property update
    int LAKEON = 0;            ///< lake switch: set when the lake package has lake cells
    double TRANSVAL1 = 0.0;    ///< first transport value handed to the option block reader
    double TRANSVAL2 = 0.0;    ///< second transport value (also to the basic transport reader)
    double COURANTADV = 0.0;   ///< Courant number allowed for advection (advection package)
    int NCOURDOM = 0;          ///< number of Courant suppression domains
    double CINACT = 0.0;       ///< concentration of inactive transport cells
    /// Budget table of the step: name of each term (16 characters).
    std::array<std::string, 20> BILNAM{};
    /// Per term: cumulative mass in, out (kg); rate in, out of the step (kg per model time unit).
    std::array<std::array<double, 4>, 20> BILVAL{};
    int NBIL = 1;  ///< next free term of the budget table
    int NSAVETIMES = 0;        ///< number of transport save times
    std::vector<double> SAVETIMES;    ///< transport save times (at most 200)
    std::string TUNIT, LUNIT, MUNIT;  ///< time, length and mass unit words of the transport
    int MXSS = 0;                     ///< maximum number of point sinks and sources
    int NSS = 0;                      ///< point sinks and sources of the current stress period
    int ISOTHM = 0;   ///< sorption type: 1 linear, 2 Freundlich, 3 Langmuir, other none
    int IREACT = 0;   ///< first-order reaction switch (positive: simulated)
    int IFMTCN = 0;   ///< print code of the concentrations (0 = no print)
    int IFMTNP = 0;   ///< print code of the particle numbers (0 = no print)
    int IFMTRF = 0;   ///< print code of the retardation factors (0 = no print)
    int IFMTDP = 0;   ///< print code of the dispersion coefficients (0 = no print)
    bool SAVUCN = false;  ///< save concentrations unformatted (always off)
    bool CHKMAS = false;  ///< mass-balance summary file name.MAS is written
    double RMIN = 1.0;    ///< minimum retardation factor
    int ICALSW = 0;  ///< calibration switch: 1 when the calibration package is read
};

/// Package switches and package units.
struct PAKETCOM {
    bool WELLON = false;     ///< the flow model has wells
    bool DRAINON = false;    ///< the flow model has drains
    bool RCHON = false;      ///< the flow model has recharge
    bool EVTON = false;      ///< the flow model has evapotranspiration
    bool RIVERON = false;    ///< the flow model has rivers
    bool GHBON = false;      ///< the flow model has general-head boundaries
    bool SOURCE7ON = false;  ///< Pelko-lake switch (cleared by the mixing package, set by no input)
    bool SOURCE8ON = false;  ///< salt-dissolution switch (set by the reaction package)
    int IOUT = 0;            ///< listing unit handed to the packages
    int INBAS = 0;           ///< basic package unit
    /// Package units: (1) block-centred flow, (2) wells, (3) drains, (4) rivers,
    /// (5) evapotranspiration, (7) general-head boundaries, (8) recharge,
    /// (12) output control, (16) flow barriers, (20) constant heads,
    /// (22) calibration points; 0 = package absent. Element [k - 1] is IUNIT(k).
    std::array<int, 24> IUNIT{};
    int BTNUNIT = 0;    ///< basic transport unit (2025 in shell mode)
    int ADVUNIT = 0;    ///< advection unit (2026 in shell mode)
    int DSPUNIT = 0;    ///< dispersion unit (2027 in shell mode)
    int RCTUNIT = 0;    ///< reaction unit (2028 in shell mode)
    int SSMUNIT = 0;    ///< source/sink mixing unit (2029 in shell mode)
    int PHRUNIT = 0;    ///< PHREEQC template unit: 580 when it is open, else 0
    int LAKEUNIT = 0;   ///< lake package unit (590 or 0)
    int RHOUNIT = 600;  ///< unit of name.rho
    int NRCHOP = 0;     ///< recharge option (1 to 3)
    int NEVTOP = 0;     ///< evapotranspiration option (1 or 2)
    int IBCFCB = 0;     ///< cell-by-cell flag of the block-centred flow package
    int IWDFLG = 0;     ///< wetting flag of the block-centred flow package
    int IWELCB = 0;     ///< cell-by-cell flag of the well package
    int IDRNCB = 0;     ///< cell-by-cell flag of the drain package
    int IRCHCB = 0;     ///< cell-by-cell flag of the recharge package
    int IEVTCB = 0;     ///< cell-by-cell flag of the evapotranspiration package
    int IGHBCB = 0;     ///< cell-by-cell flag of the general-head boundary package
    int IRIVCB = 0;     ///< cell-by-cell flag of the river package
    int IHEDUN = 0;     ///< head save unit (output control record)
    int IDDNUN = 0;     ///< drawdown save unit (output control record)
    /// Printout units that only the listing shows and no input sets: concentration,
    /// density, pressure, potential, porosity term, permeability, solubility, salt
    /// volume, velocity.
    std::array<int, 9> PRINTUNITS{};
    /// Units of the per-component mass inventory output (option block), element
    /// [i - 1] for quantity i; the second 100 hold the immobile-region units.
    std::array<int, 2 * MAXCOMP> COMPUNIT{};
};

/// Fixed unit numbers of the program's own files.
struct EINHEITCOM {
    static constexpr int NAMEUNIT = 10;  ///< name file orvane.nam (fixed)
    int JOBUNIT = 99;                    ///< job file list; also mt3d.in
    int PHRTEMPUNIT = 580;               ///< PHREEQC template (JOBNAME + ".phr") when it exists
    int LAKEFIXUNIT = 590;               ///< lake package unit read by the lake package
    int TRANSOUTUNIT = 1009;   ///< unit handed with the mass summary unit to the transport output
    int OBSUNIT0 = 1010;       ///< observation point i writes on OBSUNIT0 + i
    int OBSOUTUNIT = 1888;     ///< unit of the observation output
    int TECUNIT = 2810;        ///< Tecplot files of a print stop
    int batchunit = 5005;      ///< batch control file batch.con
    int MINUNIT0 = 5100;       ///< minimum files: component k on MINUNIT0 + k
    int OUTTESTUNIT = 5101;    ///< output-path test file
    int RESTARTUNIT = 5205;    ///< restart file (5206 the per-step file)
    int TOTALWELLUNIT = 7560;  ///< totalwell.dat
    int PHRSCRUNIT = 8001;     ///< PHREEQC scratch file
    int PHRINUNIT = 8002;      ///< temp.phrq
    int PHRSELUNIT = 8003;     ///< temp.sel
    int SPECUNIT = 8500;       ///< species data file ChemischeSpezies.dat
    int BUDZONEUNIT0 = 8600;   ///< budget_N.dat on BUDZONEUNIT0 + N
    int MATRIXUNIT = 9500;     ///< matrix files and the relative-permeability file
    int RHOCOPYUNIT = 9801;    ///< numbered copy name_error.rho
    int OBSDATUNIT = 10099;    ///< observation.dat
    int COMPUNIT0 = 27018;     ///< first per-component unit: component k on COMPUNIT0 + k - 1
    int MASUNIT = 32019;       ///< transport mass summary file (.MAS)
    int TRANSOPENUNIT =
        32020;  ///< unit handed to the transport file opening and the basic transport reader
};

/// Names and run state.
struct NAMENCOM {
    std::string INPATH;  ///< input directory with its trailing separator; blank = working directory
    std::string
        OUTPATH;  ///< output directory with its trailing separator; blank = working directory
    std::string RESTARTNAME;         ///< restart file: INPATH + JOBNAME + ".sav"
    std::string RESTARTSW = "nnnn";  ///< four restart letters (write/read switches)
    std::string RESTARTREAD;  ///< restart file this run read, until it is kept as <name>.sav.bak
    std::string ITERLETTERS;         ///< iteration-type letters (11 characters)
    int STEPNO = 0;  ///< time-step counter; 0 = a new stress period starts, -1 = run finished
    double TBOUNDHI = 99990.0;   ///< run minimum of the source and boundary temperatures (°C)
    double TBOUNDLO = -99990.0;  ///< run maximum of the source and boundary temperatures (°C)
    double HEATTIME1 = 1.0;      ///< first heat-step time
    double HEATTIME2 = 1.0;      ///< second heat-step time
    int PROBECAPPERIOD = -1;     ///< stress period whose probe-well cap cuts were reported
    double NAMENREAL = 0.0;      ///< further value preset 0
    /// Frost sums (MJ): latent energy of the ice, energy below and energy above
    /// the freezing temperature.
    std::array<double, 3> FROSTSUM{};
    /// File-name buffer: the transport package file opened last (input path and
    /// name, mt3d.in layout); the mass summary file name.MAS is named after it.
    std::string FILEBUF;
};

/// One-letter switches and names.
struct SCHALTER {
    char TRANS = ' ';             ///< transport 'y'/'n'
    char PHREEQCSW = 'n';         ///< PHREEQC coupling 'y'/'n'
    char FLOWALL = ' ';           ///< flow at all part time steps ('t' after IPINS1)
    /// Flow-mode (step-control) letter of the coupled step: 'c' or 'u' from the
    /// job control, 's' after the block-centred flow package finds a steady state.
    char STEPMODE = ' ';
    char TWEIGHT = ' ';           ///< time-weighting letter ('m' 0.3, 's' 0, other 1)
    char DISPLETTER = ' ';        ///< dispersion letter 'i' or 'n'
    std::string JOBNAME;          ///< the job's base name (no path, no extension)
    std::string SOLVER = "lbcg";  ///< solver name (4 characters)
    int GASMAIN = 0;    ///< first (main) gas component of the component pass (-1 unless exactly two)
    int GASSECOND = 0;  ///< second gas component (its fraction is 1 minus the main one's)
};

/// Temperatures and coordinate offsets of the job control block.
struct TEMPKON {
    double YORIGIN = 0.0;    ///< offset added to row coordinates in Tecplot files (m)
    double XORIGIN = 0.0;    ///< offset added to column coordinates in Tecplot files (m)
    double TCONST = 0.0;     ///< constant temperature when heat is not simulated (°C)
    double TWELLBASE = 0.0;  ///< base temperature in wells for the heat budgets (°C)
    double TREF = 0.0;       ///< reference temperature subtracted in the heat terms (°C)
    double STEPLENT = 0.0;   ///< copy of the current step length (model time units)
};

/// Further control values.
struct STEUERZUS {
    int NPROBE = 0;     ///< number of probe wells "ews.<n>"
    int NPROBEPER = 0;  ///< probe wells of the current stress period
    int MAXWELLNO = 0;  ///< largest well-group number after "no=" in the well records
    int NFACE = 0;      ///< length of the face array FACE1
    int NFACE2 = 0;     ///< length of the face array FACE2
    int NWELLCNT = 0;   ///< well count handed to the well package
    int NLAYCOPY = 0;   ///< copy of NLAY
    int PROBECONFIRMED = 0;  ///< highest probe number whose repetition was confirmed
    /// Parameters of the permeability change: P1..P6, T1..T4, K1, K2, P7 (ptf lines).
    std::array<double, 13> PTFVALUE{};
    std::string PTFOPTIONS = "     ";  ///< active option letters of the stress blocks (5)
    double PTFEXTRA1 = 0.0;             ///< first value after PTFVALUE
    double PTFEXTRA2 = 0.0;             ///< second value after PTFVALUE
    double ZCONST = 0.0;                ///< constant real-gas factor (con line)
    int SWITCHCOUNT = 0;                ///< cell activity switches of the current step
    /// Saturations (start, end) of the last constant-head line read; a
    /// two-phase line without saturations keeps them.
    std::array<double, 2> CHDSATKEPT{};
    int EVAPSWITCH = 0;  ///< minimum-gas-pressure and per-cell evaporation steps switch
    int EWSBREAK = 0;    ///< -1 interrupt after a temperature fault, 1 do not
    int NSATSUPP = 0;  ///< two-phase cells without a saturation row (negative IROCK), last numbering
    int NOWATWARN = 0;  ///< 1 once the missing vapour-pressure table has been reported
    /// The liquid dry-cell check has marked a cell (-2 in block 1 of FELD128)
    /// in this run: until it has, the marks are all 0 and it reads none.
    bool dry_cells_marked = false;
};

/// Component-by-phase lists: entry [i - 1] is i when quantity i belongs to the
/// phase, minus a linked quantity's number when linked, 0 otherwise.
struct KOMPLIST {
    std::array<int, MAXCOMP> LIQLIST{};    ///< liquid column (the temperature is entered as liquid)
    std::array<int, MAXCOMP> GASLIST{};    ///< gas column
    std::array<int, MAXCOMP> SOLIDLIST{};  ///< solid column
    int NLIQCOMP = 1;                      ///< number of components carried in the liquid phase
    int NGASCOMP = 0;                      ///< number of components carried in the gas phase
    std::array<int, MAXCOMP> BOUNDLIST{};  ///< per-component bounds list (0: bounds checked)
    int BOUNDSTARTSW = 0;                  ///< start-up switch of the bounds list
};

/// PHREEQC counters.
struct PHRQZAHL {
    int NPHREEQ = 7571;     ///< number of PHREEQC names
    int MXSELCOL = 1000;    ///< capacity of the PHREEQC selected-output lists
    int PHRSTATES = 100;    ///< PHREEQC state count
    int PHRBREAK = 0;       ///< PHREEQC calls left until the next pause
    int PHRCALLS = 0;       ///< PHREEQC calls so far
    int PHRSTEPS = 0;       ///< reaction steps of the time steps so far
    int PHRSTEPSOK = 0;     ///< of these, the steps whose PHREEQC results were taken
    double IONLIMIT = 5.0;  ///< ion-balance limit of the PHREEQC results
    int PHRMODE = 1;        ///< mode of the next PHREEQC run: 1 rebuild and check, 2 ordinary
    int GASMODE = -1;       ///< PHREEQC gas phase: 1 fixed pressure, 2 fixed volume, -1 none
    int PCTERCOL = 0;       ///< column of pct_err in temp.sel; 0 until found
    int PRESSCOL = 0;       ///< column of the gas pressure in temp.sel; 0 none
    int SELHEADER = 0;      ///< 0: the selected-output reader reads the header line first
    int SELNCOL = 0;        ///< columns found in the header of temp.sel
    std::string PHRDIR;     ///< exchange folder of temp.phrq, temp.sel and temp.out
};

/// Pressure and temperature correction ranges of the liquid and the second
/// phase (blocks "rhp" and "rht" of name.rho), part of STOFFDAT. With both
/// reference points equal every correction factor is 1.
struct DensityLaws {
    double RHP_P0 = 0.0;         ///< first reference pressure (Pa)
    double RHP_PMAX = 0.0;       ///< second reference pressure (Pa)
    double RHP_RHO0 = 0.0;       ///< liquid density at RHP_P0 (kg/m3)
    double RHP_RHOMAX = 0.0;     ///< liquid density at RHP_PMAX (kg/m3)
    double RHP_ETA0 = 0.0;       ///< liquid viscosity at RHP_P0
    double RHP_ETAMAX = 0.0;     ///< liquid viscosity at RHP_PMAX
    double RHP_OILRHO0 = 0.0;    ///< second-phase (oil) density at RHP_P0 (kg/m3)
    double RHP_OILRHOMAX = 0.0;  ///< second-phase density at RHP_PMAX (kg/m3)
    double RHP_OILETA0 = 0.0;    ///< second-phase viscosity at RHP_P0
    double RHP_OILETAMAX = 0.0;  ///< second-phase viscosity at RHP_PMAX
    double RHT_T0 = 0.0;         ///< first reference temperature (°C)
    double RHT_TMAX = 0.0;       ///< second reference temperature (°C)
    double RHT_RHO0 = 0.0;       ///< liquid density at RHT_T0 (kg/m3)
    double RHT_RHOMAX = 0.0;     ///< liquid density at RHT_TMAX (kg/m3)
    double RHT_ETA0 = 0.0;       ///< liquid viscosity at RHT_T0
    double RHT_ETAMAX = 0.0;     ///< liquid viscosity at RHT_TMAX
    double RHT_OILRHO0 = 0.0;    ///< second-phase density at RHT_T0 (kg/m3)
    double RHT_OILRHOMAX = 0.0;  ///< second-phase density at RHT_TMAX (kg/m3)
    double RHT_OILETA0 = 0.0;    ///< second-phase viscosity at RHT_T0
    double RHT_OILETAMAX = 0.0;  ///< second-phase viscosity at RHT_TMAX
};

/// Substance data of the job control and option blocks.
struct STOFFDAT {
    int ICONTROL = 0;          ///< index of the controlling component
    int IGASPART = 0;          ///< index of the paired gas component (IVAPGAS, the vapour side)
    int ICO2 = 0;              ///< index of the CO2 component
    int IDISSOLV = 0;          ///< dissolving gas pair: linked pairs, then the liquid member
    double ADVVAL = 0.0;       ///< value of the advection package
    double TRANSSTART = -1.0;  ///< transport start time; not positive = none given
    double COURANT = 0.0;      ///< Courant limit of the coupled step's transport sub-steps
    double eps_P = 0.0;        ///< accuracy of the pressure iteration (bar, Pa after the checks)
    double eps_Sw = 0.0;       ///< accuracy of the saturation iteration
    double PMEAN = 0.0;        ///< mean initial pressure (Pa)
    double PSCALE = 1.0E-5;    ///< scale of the saturation unknowns (1e-12 .. 1e-5)
    std::array<double, MAXCOMP> EPS{};          ///< accuracy of each transported quantity
    std::array<double, MAXCOMP + 1> EPSTHR{};   ///< thresholds: [0] 0.09 eps_P, [n] 0.01 EPS(n)
    double EPSMIN = 0.0;                        ///< smallest EPS of the components
    std::array<int, MAXCOMP> NOUPWIND{};        ///< 1 = quantity without negative-upwind suppression
    int ALLNOUPWIND = 0;                        ///< 1 = every component without suppression
    std::array<double, MAXCOMP> REFCONC{};      ///< reference value of each quantity
    std::array<double, MAXCOMP> CREF{};  ///< characteristic (mean source) value of each quantity
    std::array<double, MAXCOMP + 1> MAXFRAC{};  ///< maximum mass fraction; [0] water
    std::array<double, MAXCOMP + 1> DENS{};     ///< saturation density (kg/m3); [0] water
    std::array<double, MAXCOMP + 1> VISC{};     ///< saturation viscosity (Pa s); [0] water
    double CSATX = 0.0;                         ///< second value of the sat.conc. record
    double RHOGAS0 = 0.0;                       ///< gas density of the rho-sat. record (kg/m3)
    double CPGASBOUND = 0.0;  ///< heat capacity of the boundary gas (J per m3 and K)
    std::array<double, MAXCOMP> STORIN{};   ///< storage change of each quantity in the step, in
    std::array<double, MAXCOMP> STOROUT{};  ///< storage change of each quantity in the step, out
    double ETASATX = 0.0;                       ///< second value of the eta-sat. record
    std::array<double, 3> STOFFVAL{};  ///< values 0.001, 1e-6, 1e-6 set at the end of start-up
    DensityLaws LAWS;       ///< pressure and temperature correction ranges (rhp, rht blocks)
    double KEXP = 0.0;      ///< exponent of the permeability function of salt (per block)
    double SALTDENS = 0.0;  ///< salt density (kg/m3; default 2200; per block)
};

/// Budget accumulators and result-file units.
struct BILANZCOM {
    int FLOWRATEUNIT = 7555;   ///< flowrate.dat
    int MASSFLUXUNIT = 7556;   ///< massflux.dat
    int HEATFLUXUNIT = 7557;   ///< heatflux.dat
    int WELLFLUXUNIT = 7558;   ///< wellflux.dat
    int BOUNDFLUXUNIT = 7559;  ///< boundflux.dat
    int PROBEUNIT = 0;     ///< ews_total.dat (ews_alle.dat on +1): 3001 with heat and probe wells
    int BUDFLAG = 0;       ///< print the budgets of the step
    int HDFLAG = 0;        ///< print or save heads and drawdown
    int CBCFLAG = 0;       ///< save cell-by-cell budget terms
    int MASSBUDSTATE = 0;  ///< state flag of the transport budget output
    int ZONEBUDSTATE = 0;  ///< state flag of the zone budget output
    double SWMEAN = 0.0;   ///< mean water saturation after the last accepted two-phase solution
    int IHEDFM = 0;        ///< head print format code (output control record)
    int IDDNFM = 0;        ///< drawdown print format code (output control record)
    /// Transport budget records, 22 terms each, by kind: [0] component in,
    /// [1] component out, [4] heat in, [5] heat out ([2], [3] further kinds).
    std::array<std::array<double, 22>, 6> TRANSBIL{};
    /// Transport budget table, columns 1 to 4 by term: cumulative mass IN, OUT
    /// (kg), cumulative heat IN, OUT (MJ); TRANSBIL holds columns 5 to 10.
    std::array<std::array<double, 22>, 4> TRANSCUM{};
    /// Transport budget table, columns 11 and 12 by term: heat rates IN, OUT
    /// of the previous step (J per model time unit).
    std::array<std::array<double, 22>, 2> TRANSHEATPREV{};
    double LATENTPREV = 0.0;  ///< latent heat content of the pore water at the last inventory (J)
    std::array<double, MAXCOMP> QFIXIN{};   ///< exchange with fixed cells in the step, in
    std::array<double, MAXCOMP> QFIXOUT{};  ///< exchange with fixed cells in the step, out
    std::array<double, MAXCOMP> EFIXIN{};   ///< the same, cumulative, in
    std::array<double, MAXCOMP> EFIXOUT{};  ///< the same, cumulative, out
    /// Net amount the cross-dispersion terms of a quantity's last solve put into
    /// its rows, as those rows take it (positive: a sink); per model time unit.
    std::array<double, MAXCOMP> QCROSS{};
    /// Mass the clipping into the admissible range gave a quantity in its
    /// last transport pass (kg; negative: taken away).
    std::array<double, MAXCOMP> QCLIP{};
    std::array<double, MAXCOMP> QWIN{};     ///< well rates of the step, in
    std::array<double, MAXCOMP> QWOUT{};    ///< well rates of the step, out
    std::array<double, MAXCOMP> EWIN{};     ///< well amounts, cumulative, in
    std::array<double, MAXCOMP> EWOUT{};    ///< well amounts, cumulative, out
    double HPQ = 0.0;     ///< heat-pump output of the step (MW)
    double HPPEL = 0.0;   ///< heat-pump electrical power of the step (MW)
    double HPCOP = 0.0;   ///< mean heat-pump COP of the step
    double HPE = 0.0;     ///< heat-pump output, cumulative (MWh)
    double HPEEL = 0.0;   ///< heat-pump electrical energy, cumulative (MWh)
    double HPCOPT = 0.0;  ///< heat-pump COP over the run
    int NHPWELL = 0;      ///< heat-pump wells counted in the step
    std::array<double, MAXCOMP> CLOW{};     ///< smallest value seen per quantity
    std::array<double, MAXCOMP> CHIGH{};    ///< largest value seen per quantity
};

/// Observation points of the basic transport file and their files.
struct OBSTABLE {
    std::vector<int> OBSPOINTS;  ///< layer, row, column of each point as read (3 per point)
    std::vector<std::string>
        OBSNAME;               ///< file name of each point ("  1_ 12_  5.obs", 20 characters)
    std::vector<int> OBSCELL;  ///< layer, row, column of each point (3 per point)
    /// Point whose file point i writes: i itself, or the first earlier point
    /// with the same name (such a point shares that file on OBSUNIT0 + OBSFILE).
    std::vector<int> OBSFILE;
};

/// Clears every budget accumulator of BILANZCOM (units and flags stay).
void clear_budget_accumulators(BILANZCOM& bilanz);

struct PropertyTables;
struct ComponentPassFields;

/// Change record of what the liquid rows' face terms are formed from: the
/// grid extents, thickness, centre elevations, permeabilities, face
/// multipliers and areas, storage arrays and neighbour lists. Every writer of
/// one of them after the start-up (stress-period input, cell property
/// update, restart input, renumbering) moves `generation` on, so that rows
/// kept from an earlier assembly name the inputs they were formed from.
struct FlowInputChanges {
    unsigned long long generation = 1;  ///< moved on by every change (0 is never current)
};

/// Brisol's program state: one instance of every control record, the unit
/// table, the model arrays and the property tables. Created once in main and
/// passed by reference.
struct State {
    State();
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    common::UnitTable units;  ///< every file, by unit number (negative: binary)
    ::brisol::STEUERCOM STEUERCOM;
    ::brisol::ZEITCOM ZEITCOM;
    ::brisol::PAKETCOM PAKETCOM;
    ::brisol::EINHEITCOM EINHEITCOM;
    ::brisol::NAMENCOM NAMENCOM;
    ::brisol::SCHALTER SCHALTER;
    ::brisol::TEMPKON TEMPKON;
    ::brisol::STEUERZUS STEUERZUS;
    ::brisol::KOMPLIST KOMPLIST;
    ::brisol::PHRQZAHL PHRQZAHL;
    ::brisol::STOFFDAT STOFFDAT;
    ::brisol::BILANZCOM BILANZCOM;
    ::brisol::OBSTABLE OBSTABLE;  ///< observation points (set up at start-up)
    ::brisol::FELDDESK FELDDESK;  ///< model arrays
    /// The property library's records (species data, thermodynamic, real-gas
    /// and saturation tables); large, so allocated once on the heap.
    std::unique_ptr<PropertyTables> properties;
    /// Values of the name.rho readers that the records above do not carry yet.
    PendingRecordFields pending_fields;
    /// Program-wide values of the component pass of name.rho (likewise).
    std::unique_ptr<ComponentPassFields> component_pass;
    FlowInputChanges flow_inputs;  ///< change record of the face terms' inputs
};

/// Moves the change record of the face terms' inputs on (FlowInputChanges).
inline void flow_inputs_changed(State& state) { ++state.flow_inputs.generation; }

/// Sets every record to its start-up presets (the model arrays stay as they are).
void preset_records(State& state);

}  // namespace brisol
