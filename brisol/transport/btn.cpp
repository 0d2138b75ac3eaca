// The basic transport package: definition (records 1 to 5) and data (records
// 6 to 19), echoed in the wording of MT3D 1.8.
#include "brisol/transport/btn.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "brisol/flowpackages/package_input.h"
#include "brisol/model/listing.h"
#include "brisol/model/value_check.h"
#include "brisol/transport/array_input.h"
#include "brisol/transport/package_files.h"
#include "common/console.h"
#include "common/edit_format.h"
#include "common/list_input.h"
#include "common/paths.h"
#include "common/stop.h"

namespace brisol {

namespace {

// Reads the transport input in record order from one unit, checks it and echoes it to the listing.
// BTNDEFINE has to run first, because BTNREAD goes on with the record after the package switches.
// The reads consume records as they go, so one that is left out, added or moved shifts all that
// follow. BTNREAD then reconciles the boundary codes with cell thickness, the flow boundary and
// porosity, and fills the start concentrations. A failed read or a value outside its limits stops
// the run. The texts below are Fortran formats for the echo and the messages.
constexpr std::string_view FMT_UNITS =
    "(1X,'UNIT FOR TIME IS ',A4,';',2X,'UNIT FOR LENGTH IS ',A4,';',2X,'UNIT FOR MASS IS ',A4)";
constexpr std::string_view FMT_COURANT_DOMAINS =
    "(1X,' Input COURANT suppression in ',I3,' domains')";
constexpr std::string_view FMT_WEIGHTINGS =
    "(1X,'Weightings for dispersion: ',E10.3,' advection: ',E10.3,' Time step controller: ',E10.3)";
constexpr std::string_view FMT_WATER =
    "(/1X,'Density-water: ',E10.3,' Viscosity-water: ',E10.3,' k-exp: ',E10.3,' salt-density: ',"
    "E10.3)";
constexpr std::string_view FMT_COMPONENT_HEAD =
    "(/1X,'       Component data '/1X,'   no.  sat.conc.   rho-sat.    eta-sat.      epsc')";
constexpr std::string_view FMT_COMPONENT = "(1X,I4,2X,4(E10.3,2X))";
constexpr std::string_view FMT_PRESSURE =
    "(1X,'         Pressure data'/1X,'p0=',E10.3,2X,'p-max=',E10.3/1X,'rho-0=',E10.3,2X,"
    "'rho-max=',E10.3,2X,'eta-0=',E10.3,2X,'eta-max=',E10.3/)";
constexpr std::string_view FMT_HEAT =
    "(1X,'         Heat data'/1X,'T0=',E10.3,2X,'T-max=',E10.3/1X,'rho-0=',E10.3,2X,"
    "'rho-max=',E10.3,2X,'eta-0=',E10.3,2X,'eta-max=',E10.3/)";
constexpr std::string_view FMT_NUMBERED = "(1X,I2,2X,A)";

constexpr std::string_view FMT_THIN =
    "(1X,'Input ERROR: dz= 0.  & ! Set icbund = passive in','  k,i,j=',3I4)";
constexpr std::string_view FMT_NOFLOW =
    "(1X,'Input ERROR: ibound= 0  & ! Set icbund = passive in','  k,i,j=',3I4)";
constexpr std::string_view FMT_THIN_COUNT =
    "(1X,'Transport: Number of cells with dz <= 0 : ',I5/' Go on with these cells SET passive ?'/)";
constexpr std::string_view FMT_NOFLOW_COUNT =
    "(1X,'Transport: Number of cells with IBOUND = 0 : ',I5/' Go on with these cells SET passive "
    "?'/)";
constexpr std::string_view FMT_CINACT =
    "(/1X,'VALUE INDICATING INACTIVE CONCENTRATION',' CELLS =',G15.7)";
constexpr std::string_view FMT_OUTPUT_HEAD = "(//1X,'OUTPUT CONTROL OPTIONS'/1X,22('-')/)";
constexpr std::string_view FMT_SAVE_EVERY =
    "(/1X,'SIMULATION RESULTS ARE SAVED EVERY ',I5,' TRANSPORT STEP(S)')";
constexpr std::string_view FMT_SAVE_COUNT =
    "(/1X,'NUMBER OF TIMES AT WHICH SIMULATION RESULTS',' ARE SAVED =',I5)";
constexpr std::string_view FMT_SAVE_LIMIT =
    "(/1X,'ERROR: MAXIMUM NUMBER OF TIMES AT WHICH',' SIMULATION RESULTS CAN BE SAVED IS',I5/1X,"
    "'PLEASE INCREASE [MXPRS] IN THE MAIN PROGRAM')";
constexpr std::string_view FMT_SAVE_HEAD =
    "(1X,'TOTAL ELAPSED TIMES AT WHICH SIMULATION RESULTS ','ARE SAVED: ')";
// Eight values fill a line; with more save times the format starts again on a new line, so 20
// times take three lines.
constexpr std::string_view FMT_SAVE_TIMES = "(1X,8G13.5)";
constexpr std::string_view FMT_MASS_ON =
    "(/1X,'A ONE-LINE SUMMRY OF MASS BALANCE FOR EACH',' STEP SAVED IN FILE [name.MAS] ON "
    "UNIT',I5)";
constexpr std::string_view FMT_MASS_OFF =
    "(/1X,'A ONE-LINE SUMMARY OF MASS BALANCE FOR EACH',' STEP WILL NOT BE SAVED')";
constexpr std::string_view FMT_MASS_HEAD =
    "(1X,'     TIME          NET IN          NET OUT  ','     NET (IN-OUT)   DISCREPANCY (%)')";
constexpr std::string_view FMT_LENGTHS =
    "(/1X,'MAXIMUM LENGTH ALONG THE X (J) AXIS =',G15.7/1X,'MAXIMUM LENGTH ALONG THE Y (I) AXIS =',"
    "G15.7/1X,'MAXIMUM LENGTH ALONG THE Z (K) AXIS =',G15.7)";

// These names go into the stop messages, so the reader of the listing can tell which of the two
// routines met the bad record.
constexpr std::string_view ROUTINE_DEFINE = "BTNDEFINE";
constexpr std::string_view ROUTINE_READ = "BTNREAD";

}  // namespace

// Only builds the name; BTNREAD opens the file. Outside the shell layout the result depends on
// FILEBUF still holding the package file, so a file name stored there in between would change it.
std::string mass_summary_name(const State& state) {
    if (state.STEUERCOM.SHELLMODE == 1)
        return transport_input_path(state) + state.SCHALTER.JOBNAME + ".MAS";
    const std::string& name = state.NAMENCOM.FILEBUF;
    // Both separators count, and the search for the dot starts after the last one, so a dot in a
    // directory name is not taken for an extension.
    const std::size_t sep = name.find_last_of("\\/");
    const std::size_t base = sep == std::string::npos ? 0 : sep + 1;
    // This finds the first dot of the file-name part, not the last: "job.v2/run.a.btn" gives
    // "job.v2/run.MAS". The directory is kept.
    const std::size_t dot = name.find('.', base);
    return (dot == std::string::npos ? name : name.substr(0, dot)) + ".MAS";
}

// Apart from the units and the switches, which are read here, the values printed come from the
// caller or from STOFFDAT. The arguments courantdomains, cno, cnoad and tstepctl are references
// but are only echoed, not changed.
void BTNDEFINE(State& state, int unit, int IOUT, std::array<bool, 4>& switches,
               std::string& timeunit, std::string& lengthunit, std::string& massunit,
               int& courantdomains, double& cno, double& cnoad, double& tstepctl, int N_ncomp,
               int N_comptot, char TRANS) {
    auto& units = state.units;
    const std::string h1 =
        read_transport_record(state, IOUT, ROUTINE_DEFINE, "heading line 1 (record 1)", unit);
    const std::string h2 =
        read_transport_record(state, IOUT, ROUTINE_DEFINE, "heading line 2 (record 2)", unit);
    units.write_record(IOUT, " ----");
    units.write_record(IOUT, " ");
    units.write_record(IOUT, "| M T | " + common::fixed_length(h1, 80));
    units.write_record(IOUT, " | 3 D | " + common::fixed_length(h2, 80));
    units.write_record(IOUT, " ----");

    (void)read_transport_record(state, IOUT, ROUTINE_DEFINE, "the grid record (record 3)", unit);
    std::string words[3];
    // With TRANS 'n' the third word is not asked for, since the record does not hold it and list
    // input could look for it in the following record.
    const int nwords = TRANS == 'n' ? 2 : 3;
    {
        std::vector<common::ReadTarget> targets;
        for (int w = 0; w < nwords; ++w) targets.emplace_back(words[w]);
        const int status = units.read_list(unit, targets);
        if (status != common::IO_OK)
            stop_on_transport_read(state, IOUT, ROUTINE_DEFINE, "the units (record 4)", unit,
                                   status);
    }
    // The unit names are brought to four characters, the width of the A4 fields that print them;
    // the fixed "  kg" below is padded to the same width.
    timeunit = common::fixed_length(words[0], 4);
    lengthunit = common::fixed_length(words[1], 4);
    massunit = nwords == 3 ? common::fixed_length(words[2], 4) : "  kg";
    units.write(IOUT, FMT_UNITS, {timeunit, lengthunit, massunit});

    if (courantdomains != 0) units.write(IOUT, FMT_COURANT_DOMAINS, {courantdomains});
    units.write(IOUT, FMT_WEIGHTINGS, {cno, cnoad, tstepctl});
    const auto& sd = state.STOFFDAT;
    // Slot 0 of DENS and VISC is water; the components start at slot 1.
    units.write(IOUT, FMT_WATER, {sd.DENS[0], sd.VISC[0], sd.KEXP, sd.SALTDENS});
    write_text(state, IOUT, FMT_COMPONENT_HEAD);
    // EPS has no slot for water, so its index is one lower: component 1 prints MAXFRAC[1], DENS[1]
    // and VISC[1] but EPS[0]. The limit MAXCOMP keeps the loop inside the tables when N_ncomp is
    // larger.
    for (int i = 1; i <= std::min(N_ncomp, MAXCOMP); ++i)
        units.write(IOUT, FMT_COMPONENT,
                    {i, sd.MAXFRAC[std::size_t(i)], sd.DENS[std::size_t(i)],
                     sd.VISC[std::size_t(i)], sd.EPS[std::size_t(i - 1)]});
    units.write_record(IOUT, "");
    const DensityLaws& L = sd.LAWS;
    units.write(IOUT, FMT_PRESSURE,
                {L.RHP_P0, L.RHP_PMAX, L.RHP_RHO0, L.RHP_RHOMAX, L.RHP_ETA0, L.RHP_ETAMAX});
    // The heat block is printed only when there are more components in total than N_ncomp counts;
    // with equal counts it is left out.
    if (N_ncomp < N_comptot)
        units.write(IOUT, FMT_HEAT,
                    {L.RHT_T0, L.RHT_TMAX, L.RHT_RHO0, L.RHT_RHOMAX, L.RHT_ETA0, L.RHT_ETAMAX});
    units.write_record(IOUT, "");

    // The order of the pointers is the order of the fields in the record and of the names printed
    // below. Each field is 2 columns wide, so the second switch stands in columns 3 and 4.
    bool* const targets[4] = {&switches[0], &switches[1], &switches[2], &switches[3]};
    read_transport_logicals(state, IOUT, ROUTINE_DEFINE, unit, "the package switches (record 5)",
                            targets, 2);
    units.write_record(IOUT, " MAJOR TRANSPORT COMPONENTS TO BE SIMULATED:");
    static constexpr std::string_view names[4] = {
        "ADVECTION", "DISPERSION", "SINK AND SOURCE MIXING",
        "CHEMICAL REACTIONS (DECAY AND/OR SORPTION and/or salt dissolution)"};
    // The number counts the packages that are switched on, not their position: with the first and
    // third on, the list reads 1 ADVECTION, 2 SINK AND SOURCE MIXING.
    int number = 0;
    for (int p = 0; p < 4; ++p)
        if (switches[std::size_t(p)]) units.write(IOUT, FMT_NUMBERED, {++number, names[p]});
    units.write_record(IOUT, " ");
}

// Works through the records strictly in file order and changes the arrays on the way. The flow
// grid in DELRW, DELCW, DZ, XCOL, YROW and ZCENTRE is the one used for checks and lengths, not the
// geometry in the file. CONC is input as well as output: with TRANS 'n' its values on entry become
// the initial concentrations.
void BTNREAD(State& state, int unit, int NCOL, int NROW, int NLAY, std::span<const double> DELRW,
             std::span<const double> DELCW, std::span<const double> DZ, std::span<double> porosity,
             std::span<int> icbund, std::span<double> initconc, std::span<double> CONC,
             double& cinact, std::span<const double> YROW, std::span<const double> XCOL,
             std::span<const double> ZCENTRE, std::span<double> retardation, double& rmin,
             std::span<double> geometrywork, int savelimit, int& nsave,
             std::vector<double>& savetimes, std::vector<int>& obspoints,
             std::span<const int> IBOUND, std::span<int> laytypes) {
    auto& units = state.units;
    auto& zc = state.ZEITCOM;
    const int IOUT = state.PAKETCOM.IOUT;
    const bool shell = state.STEUERCOM.SHELLMODE == 1;
    const char TRANS = state.SCHALTER.TRANS;
    // Negative dimensions are raised to 0 before the conversion, because a negative int would turn
    // into a huge unsigned size.
    const std::size_t layer = std::size_t(std::max(NCOL, 0)) * std::size_t(std::max(NROW, 0));
    const std::size_t ncell = layer * std::size_t(std::max(NLAY, 0));
    // The loops below index these arrays without further checks, so their lengths are settled once
    // here. Longer arrays are accepted; only the first ncell values are used.
    for (std::size_t size :
         {DELRW.size(), DELCW.size(), DZ.size(), porosity.size(), icbund.size(), initconc.size(),
          CONC.size(), ZCENTRE.size(), retardation.size(), IBOUND.size()})
        VERIFY(size >= ncell, "BTNREAD: cell arrays shorter than the grid");
    VERIFY(laytypes.size() >= std::size_t(std::max(NLAY, 0)) &&
               geometrywork.size() >= std::max({layer, std::size_t(NCOL), std::size_t(NROW)}) &&
               XCOL.size() >= std::size_t(NCOL) && YROW.size() >= std::size_t(NROW),
           "BTNREAD: work or coordinate arrays too short");
    // Gives the part of a cell array that belongs to layer k, counted from 1. With 200 cells per
    // layer, layer 3 starts at index 400. A k of 0 would wrap around in the unsigned index.
    const auto slice = [&](auto span, int k) {
        return span.subspan(std::size_t(k - 1) * layer, layer);
    };

    // Record 6: layer types, 40 per record (and record 6a after exactly 40 in the mt3d.in layout).
    {
        std::vector<common::ReadTarget> targets;
        // The targets refer to the elements of laytypes, so the read below stores straight into
        // that array.
        for (int k = 0; k < NLAY; ++k) targets.emplace_back(laytypes[std::size_t(k)]);
        const int status = units.read(unit, "(40I2)", targets);
        if (status != common::IO_OK)
            stop_on_transport_read(state, IOUT, ROUTINE_READ, "the layer types (record 6)", unit,
                                   status);
    }
    units.write_record(IOUT, " LAYER NUMBER  AQUIFER TYPE");
    units.write_record(IOUT, " ------------  ------------");
    if (!shell && NLAY == 40)
        (void)read_transport_record(state, IOUT, ROUTINE_READ, "the record after 40 layer types",
                                    unit);

    // Records 7 to 9: geometry, read and not used.
    RARRAY(state, geometrywork, "WIDTH ALONG ROWS (DELR) ", 1, NCOL, 0, unit, IOUT);
    RARRAY(state, geometrywork, "WIDTH ALONG COLS (DELC) ", 1, NROW, 0, unit, IOUT);
    // The two layouts hold different records here: one top and then a thickness per layer, or a
    // top and a bottom for each layer. With 3 layers that is 4 arrays against 6. Each call
    // overwrites geometrywork; the calls matter because they move the unit on to the porosity.
    if (!shell) {
        RARRAY(state, geometrywork, "TOP ELEV. OF 1ST LAYER  ", NROW, NCOL, 0, unit, IOUT);
        for (int k = 1; k <= NLAY; ++k)
            RARRAY(state, geometrywork, "CELL THICKNESS (DZ)     ", NROW, NCOL, k, unit, IOUT);
    } else {
        for (int k = 1; k <= NLAY; ++k) {
            RARRAY(state, geometrywork, "TOP ELEV. OF kst LAYER  ", NROW, NCOL, 0, unit, IOUT);
            RARRAY(state, geometrywork, "Bottom Elev.of kst layer", NROW, NCOL, k, unit, IOUT);
        }
    }

    // Records 10 and 11: porosity, boundary codes made consistent with the flow model.
    for (int k = 1; k <= NLAY; ++k)
        RARRAY(state, slice(porosity, k), "EFFECTIVE POROSITY      ", NROW, NCOL, k, unit, IOUT,
               FRACTION);
    // Counts the cells switched off for each of the two reasons. They feed the messages after the
    // loop, which appear for any TRANS, while the line per cell is written only with TRANS 'y'.
    int thin = 0, noflow = 0;
    for (int k = 1; k <= NLAY; ++k) {
        IARRAY(state, slice(icbund, k), "CONCN. BOUNDARY ARRAY   ", NROW, NCOL, k, unit, IOUT);
        for (int i = 1; i <= NROW; ++i)
            for (int j = 1; j <= NCOL; ++j) {
                const std::size_t n = cell_index(NCOL, NROW, k, i, j);
                // Thickness is tested first and clears the code, so a cell that is both without
                // thickness and outside the flow model is counted once, as thin. Cells whose code
                // is already 0 are not reported. Negative codes are cleared like positive ones.
                if (DZ[n] <= 0.0 && icbund[n] != 0) {
                    ++thin;
                    icbund[n] = 0;
                    if (TRANS == 'y') units.write(IOUT, FMT_THIN, {k, i, j});
                }
                if (IBOUND[n] == 0 && icbund[n] != 0) {
                    ++noflow;
                    icbund[n] = 0;
                    if (TRANS == 'y') units.write(IOUT, FMT_NOFLOW, {k, i, j});
                }
            }
    }
    if (thin > 0) to_listing_then_console(state, IOUT, FMT_THIN_COUNT, {thin});
    if (noflow > 0) to_listing_then_console(state, IOUT, FMT_NOFLOW_COUNT, {noflow});

    // Record 12: initial concentrations in mass fractions (g/kg x 0.001 in the
    // mt3d.in layout, mg/kg x the input factor in the shell layout).
    const double factor = shell ? state.STEUERCOM.CONCFACT : double(0.001f);
    // The factor 0.001f is a single-precision number widened to double, about 0.001000000047, so
    // 35 g/kg becomes about 0.0350000017. Replacing it by the double 0.001 would change results in
    // the last digits. The reader checks the values before they are multiplied, so the limits have
    // to be built from the factor.
    const ScaledRange concentrations = mass_fraction_range(factor);
    for (int k = 1; k <= NLAY; ++k) {
        const std::span<double> c = slice(initconc, k);
        RARRAYINI(state, c, "INITIAL CONCENTRATION   ", NROW, NCOL, k, unit, IOUT,
                  concentrations);
        // CONC still holds the caller's values here; it is overwritten only near the end of the
        // routine. That is what lets it serve as the source for TRANS 'n'.
        const std::span<const double> first = slice(std::span<const double>(CONC), k);
        // With TRANS 'n' the array just read is dropped and the caller's values are taken without
        // the factor. The read is still needed to move past record 12.
        for (std::size_t n = 0; n < layer; ++n) c[n] = TRANS == 'n' ? first[n] : c[n] * factor;
    }

    // Records 13 and 14: inactive value and output control.
    read_transport_fields(state, IOUT, ROUTINE_READ, unit, "the inactive concentration (record 13)",
                          "(F10.0)", {cinact});
    // The check comes before CONCFACT is applied, so it judges the number as it stands in the
    // file.
    check_input_value(state, IOUT, {ROUTINE_READ, unit}, "inactive concentration CINACT", cinact,
                      MARK_RANGE);
    units.write(IOUT, FMT_CINACT, {cinact});
    read_transport_fields(state, IOUT, ROUTINE_READ, unit, "the output control (record 14)",
                          "(4I10)", {zc.IFMTCN, zc.IFMTNP, zc.IFMTRF, zc.IFMTDP});
    zc.SAVUCN = false;
    write_text(state, IOUT, FMT_OUTPUT_HEAD);
    // Writes the chosen format code, or the "do not print" text when the code is 0. A negative
    // code counts as a print request too.
    const auto code_line = [&](int code, std::string_view print, std::string_view no) {
        if (code != 0)
            units.write_record(IOUT, common::format_line("(1X,A,I5)", {print, code}));
        else
            units.write_record(IOUT, " " + std::string(no));
    };
    code_line(zc.IFMTCN,
              "PRINT CELL CONCENTRATION USING FORMAT CODE:", "DO NOT PRINT CELL CONCENTRATION");
    code_line(zc.IFMTNP, "PRINT PARTICLE NUMBER IN EACH CELL USING FORMAT CODE:",
              "DO NOT PRINT PARTICLE NUMBER IN EACH CELL");
    code_line(zc.IFMTRF,
              "PRINT RETARDATION FACTOR USING FORMAT CODE:", "DO NOT PRINT RETARDATION FACTOR");
    code_line(zc.IFMTDP, "PRINT DISPERSION COEFFICIENT USING FORMAT CODE:",
              "DO NOT PRINT DISPERSION COEFFICIENT");
    units.write_record(IOUT, " DO NOT SAVE CONCENTRATION IN UNFORMATTED FILE");

    // Records 15 and 16: save times, sorted ascending.
    int N = 0;
    read_transport_fields(state, IOUT, ROUTINE_READ, unit, "the number of save times (record 15)",
                          "(I10)", {N});
    // The sign is passed on to the caller: a negative nsave stands for saving every -N steps and
    // leaves savetimes empty. A record with -5 gives nsave = -5 and the text "EVERY 5". Zero also
    // leaves the list empty.
    nsave = N;
    savetimes.clear();
    if (N < 0) {
        units.write(IOUT, FMT_SAVE_EVERY, {-N});
    } else {
        units.write(IOUT, FMT_SAVE_COUNT, {N});
        // The limit is tested before the vector is sized and the times are read, so a count that
        // is too large stops the run before record 16.
        if (N > savelimit) {
            units.write(IOUT, FMT_SAVE_LIMIT, {savelimit});
            common::stop_run(common::EXIT_ERROR,
                             "ERROR: MAXIMUM NUMBER OF TIMES AT WHICH SIMULATION "
                             "RESULTS CAN BE SAVED IS " +
                                 std::to_string(savelimit));
        }
    }
    if (N > 0) {
        savetimes.assign(std::size_t(N), 0.0);
        // The targets refer to the elements of savetimes, so the vector must not be resized
        // between here and the read, or they would point to freed memory.
        std::vector<common::ReadTarget> targets(savetimes.begin(), savetimes.end());
        const int status = units.read(unit, "(8F10.0)", targets);
        if (status != common::IO_OK)
            stop_on_transport_read(state, IOUT, ROUTINE_READ, "the save times (record 16)", unit,
                                   status);
        // An exchange sort in place: 30, 10, 20 becomes 10, 30, 20 in the first round and 10, 20,
        // 30 in the second. Equal times are kept, so the list may hold duplicates. The bound i + 1
        // avoids a subtraction from an unsigned size.
        for (std::size_t i = 0; i + 1 < savetimes.size(); ++i)
            for (std::size_t j = i + 1; j < savetimes.size(); ++j)
                if (savetimes[j] < savetimes[i]) std::swap(savetimes[i], savetimes[j]);
        write_text(state, IOUT, FMT_SAVE_HEAD);
        std::vector<common::FVal> values(savetimes.begin(), savetimes.end());
        units.write(IOUT, FMT_SAVE_TIMES, values);
    }

    // Records 17 and 18: observation points.
    int nobs = 0;
    read_transport_fields(state, IOUT, ROUTINE_READ, unit,
                          "the number of observation points (record 17)", "(I10)", {nobs});
    // The count is checked before it sizes obspoints; a negative one would become a huge size
    // there. Zero is allowed and leaves the list empty.
    if (nobs > MAXOBS || nobs < 0)
        stop_transport_input(
            state, IOUT,
            " ERROR in BTNREAD: " + std::to_string(nobs) +
                " observation points in record 17 of the basic transport file (line " +
                std::to_string(units.record_number(unit)) + "); 0 to " + std::to_string(MAXOBS) +
                " are allowed");
    // Each point takes three neighbouring entries in the order layer, row, column, all counted
    // from 1. Point 2 stands at indices 3 to 5.
    obspoints.assign(3 * std::size_t(nobs), 0);
    for (int p = 0; p < nobs; ++p) {
        int k = 0, i = 0, j = 0;
        read_transport_fields(state, IOUT, ROUTINE_READ, unit, "an observation point (record 18)",
                              "(3I10)", {k, i, j});
        // All three indices are tested against the grid before they are stored, so users of
        // obspoints get positions inside it. The record number is taken after the read.
        if (k < 1 || k > NLAY || i < 1 || i > NROW || j < 1 || j > NCOL)
            stop_transport_input(
                state, IOUT,
                " ERROR in BTNREAD: observation point " + std::to_string(p + 1) + " (layer " +
                    std::to_string(k) + ", row " + std::to_string(i) + ", column " +
                    std::to_string(j) + ") in record 18 of the basic transport file (line " +
                    std::to_string(units.record_number(unit)) + ") lies outside the grid");
        obspoints[3 * std::size_t(p)] = k;
        obspoints[3 * std::size_t(p) + 1] = i;
        obspoints[3 * std::size_t(p) + 2] = j;
    }

    // Record 19: the mass-balance summary switch.
    {
        bool* const target[1] = {&zc.CHKMAS};
        read_transport_logicals(state, IOUT, ROUTINE_READ, unit,
                                "the mass-balance switch (record 19)", target, 10);
    }
    if (zc.CHKMAS) {
        // The unit number comes from EINHEITCOM; only the file name is worked out here.
        const int masunit = state.EINHEITCOM.MASUNIT;
        units.write(IOUT, FMT_MASS_ON, {masunit});
        const std::string name = mass_summary_name(state);
        // Opening with replace would destroy a file that is still in use. This can happen when the
        // package file itself ends in ".MAS", since the name built from it is then its own.
        if (units.unit_of(name))
            stop_transport_input(state, IOUT,
                                 " ERROR in BTNREAD: the mass summary file " + name +
                                     " is an open input file of the job");
        units.open_or_stop(masunit, name, common::OpenStatus::replace);
        write_text(state, masunit, FMT_MASS_HEAD);
    } else {
        write_text(state, IOUT, FMT_MASS_OFF);
    }

    // Inactive cells, the first component, porosity and boundary codes.
    for (std::size_t n = 0; n < ncell; ++n) {
        // Runs after the layer checks against the flow model, so cells switched off there get the
        // inactive value as well. CONC receives the finished field in the same pass.
        if (icbund[n] == 0) initconc[n] = cinact;
        CONC[n] = initconc[n];
    }
    // The scaling comes after the loop above: the inactive cells hold the number as read, and the
    // caller gets it multiplied by CONCFACT.
    cinact *= state.STEUERCOM.CONCFACT;
    // Makes porosity and code agree in both directions: afterwards a cell has code 0 exactly when
    // its porosity is 0. A cell switched off here for zero porosity has already passed the loop
    // above and keeps its initial concentration.
    for (std::size_t n = 0; n < ncell; ++n) {
        if (icbund[n] == 0)
            porosity[n] = 0.0;
        else if (porosity[n] == 0.0)
            icbund[n] = 0;
    }

    // Lengths of the model along the three axes.
    if (ncell > 0) {
        // Takes the centre of the last column plus half its width, which is the full length when
        // the X axis starts at the outer edge of column 1.
        const double xlength =
            XCOL[std::size_t(NCOL - 1)] + DELRW[cell_index(NCOL, NROW, 1, 1, NCOL)] / 2;
        // The absolute difference makes the result the same whether the row centres rise or fall.
        // Centres 5 and 25 with widths of 10 give 20 + 10 = 30.
        const double ylength = std::abs(YROW[0] - YROW[std::size_t(NROW - 1)]) +
                               (DELCW[0] + DELCW[cell_index(NCOL, NROW, 1, NROW, 1)]) / 2;
        // The start values lie far outside real elevations, so the first cell replaces both.
        // Inactive cells count too; the length is the distance between the highest top and the
        // lowest bottom in the whole grid.
        double zmax = -1.0e10, zmin = 1.0e10;
        for (std::size_t n = 0; n < ncell; ++n) {
            zmax = std::max(zmax, ZCENTRE[n] + DZ[n] / 2);
            zmin = std::min(zmin, ZCENTRE[n] - DZ[n] / 2);
        }
        units.write(IOUT, FMT_LENGTHS, {xlength, ylength, zmax - zmin});
    }
    // A factor of 1 means no retardation, and rmin, the smallest factor, starts to match.
    std::fill_n(retardation.begin(), ncell, 1.0);
    rmin = 1.0;
}

}  // namespace brisol
