// Brisol's program entry and the start-up driver up to the thermodynamic tables.
//
// INITJOB reads all model input in a fixed order: each step names the routine
// that does the work; the steps it performs itself (grid sizes, PHREEQC
// template, observation names, thermodynamic tables) are written out here.
#include "brisol/control/start_up.h"

#include <algorithm>
#include <cmath>

#include "brisol/model/array_allocation.h"
#include "brisol/control/batch_control.h"
#include "brisol/control/name_file.h"
#include "brisol/control/time_step_driver.h"
#include "brisol/flowpackages/bas1.h"
#include "brisol/flowpackages/bcf2.h"
#include "brisol/flowpackages/cal1.h"
#include "brisol/flowpackages/chd1.h"
#include "brisol/flowpackages/drn1.h"
#include "brisol/flowpackages/evt1.h"
#include "brisol/flowpackages/ghb1.h"
#include "brisol/flowpackages/grid_geometry.h"
#include "brisol/flowpackages/hfb1.h"
#include "brisol/flowpackages/lak1.h"
#include "brisol/flowpackages/rch1.h"
#include "brisol/flowpackages/riv1.h"
#include "brisol/flowpackages/wel1.h"
#include "brisol/input/component_data_reader.h"
#include "brisol/input/job_control_blocks.h"
#include "brisol/input/option_blocks.h"
#include "brisol/input/two_phase_blocks.h"
#include "brisol/model/property_records.h"
#include "brisol/properties/substance_data.h"
#include "brisol/properties/thermo_tables.h"
#include "brisol/transport/btn.h"
#include "brisol/transport/package_files.h"
#include "brisol/transport/phreeqc_template.h"
#include "brisol/transport/transport_packages.h"
#include "common/clock.h"
#include "common/console.h"
#include "common/edit_format.h"
#include "common/list_input.h"
#include "common/paths.h"
#include "common/stop.h"

namespace brisol {

namespace console = common::console;

namespace {

constexpr int kTemplateUnit = 580;

// Messages of the start-up steps.
constexpr std::string_view FMT_MISSING_NAME = "(' name = ',A80)";
constexpr std::string_view FMT_OBS_ROW = "(' Name:',A20,', obs-no.=',5I4)";

// A number right-aligned in three positions, "***" when it does not fit.
std::string three_positions(int value) {
    std::string text = std::to_string(value);
    if (text.size() > 3) return "***";
    return std::string(3 - text.size(), ' ') + text;
}

// Number of components 1..N_ncomp carried in the gas phase.
int gas_component_count(const State& state) {
    int count = 0;
    for (int i = 1; i <= state.STEUERCOM.N_ncomp && i <= MAXCOMP; ++i)
        if (state.KOMPLIST.GASLIST[i - 1] == i) ++count;
    return count;
}

}  // namespace

std::string observation_name(int layer, int row, int column) {
    return common::fixed_length(three_positions(layer) + "_" + three_positions(row) + "_" +
                                    three_positions(column) + ".obs",
                                20);
}

void open_phreeqc_template(State& state) {
    const auto& sc = state.STEUERCOM;
    const std::string name =
        state.NAMENCOM.INPATH.substr(0, static_cast<std::size_t>(sc.NINPATH - 1)) +
        state.SCHALTER.JOBNAME.substr(0, static_cast<std::size_t>(sc.LJOBNAME)) + ".phr";
    if (!common::UnitTable::exists(name)) {
        to_console_then_listing(state, "  ERROR: Input file not existing  ! ");
        to_console_then_listing(
            state, common::format_line(FMT_MISSING_NAME, {common::fixed_length(name, 80)}));
        wait_for_line();
        common::stop_run(common::EXIT_ERROR);
    }
    state.PAKETCOM.PHRUNIT = kTemplateUnit;
    OPENINFO(state, state.PAKETCOM.IOUT, kTemplateUnit, name);
    state.units.open_or_stop(kTemplateUnit, name, common::OpenStatus::old_file);
}

void observation_names(State& state) {
    auto& obs = state.OBSTABLE;
    const int nobs = state.STEUERCOM.NOBS;
    const std::size_t n = static_cast<std::size_t>(std::max(nobs, 0));
    obs.OBSNAME.assign(n, std::string(20, ' '));
    obs.OBSCELL.assign(3 * n, 0);
    obs.OBSFILE.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const int k = obs.OBSPOINTS[3 * i], r = obs.OBSPOINTS[3 * i + 1],
                  c = obs.OBSPOINTS[3 * i + 2];
        obs.OBSNAME[i] = observation_name(k, r, c);
        obs.OBSCELL[3 * i] = k;
        obs.OBSCELL[3 * i + 1] = r;
        obs.OBSCELL[3 * i + 2] = c;
    }
    // Duplicate check: row i lists the later points j with the same name
    // (columns 2, 3, then 4 for every further one); such a row j turns negative.
    std::vector<std::array<int, 5>> table(n, std::array<int, 5>{});
    for (std::size_t i = 0; i < n; ++i) table[i][0] = static_cast<int>(i + 1);
    bool duplicates = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (table[i][0] <= 0) continue;
        int found = 0;
        for (std::size_t j = 0; j < n; ++j) {
            if (j == i || table[j][0] <= 0 || obs.OBSNAME[j] != obs.OBSNAME[i]) continue;
            ++found;
            table[i][std::min(found, 3)] = static_cast<int>(j + 1);
            table[j][0] = -table[j][0];
            duplicates = true;
        }
    }
    // Each point writes its own file, a repeated one the file of its first point.
    for (std::size_t i = 0; i < n; ++i) {
        obs.OBSFILE[i] = static_cast<int>(i + 1);
        for (std::size_t j = 0; j < i; ++j) {
            if (obs.OBSNAME[j] == obs.OBSNAME[i]) {
                obs.OBSFILE[i] = static_cast<int>(j + 1);
                break;
            }
        }
    }
    if (!duplicates) return;
    to_console_then_listing(state, "");
    to_console_then_listing(state, " ****   Error in observation points, Dubbling of names !");
    for (std::size_t i = 0; i < n; ++i) {
        if (table[i][0] > 0 && table[i][1] > 0) {
            to_console_then_listing(
                state, common::format_line(FMT_OBS_ROW, {obs.OBSNAME[i], table[i][0], table[i][1],
                                                         table[i][2], table[i][3], table[i][4]}));
        }
    }
    to_console_then_listing(state, " STOP and correct observation points in file  \"*.bt3\"  !");
    wait_for_line();
}

void phreeqc_block_and_template(State& state) {
    auto& sc = state.STEUERCOM;
    auto& f = state.FELDDESK;
    sc.n_phreeq = 0;
    state.KOMPLIST.NLIQCOMP = 1;
    allocate_phreeqc_names(state);
    if (state.SCHALTER.PHREEQCSW == 'y' && sc.N_ncomp > 1) {
        IPINS3_0(state, state.pending_fields, state.ZEITCOM.rhoname, f.lmphreeq, f.namephreeq);
        if (sc.n_phreeq > 0 && state.PAKETCOM.PHRUNIT > 0) {
            PHRLINES(state, state.PAKETCOM.PHRUNIT, sc.NPHRLINE);
            allocate_phreeqc_arrays(state);
            if (sc.NPHRLINE > 0) {
                std::string selname, inputname;
                PHRTEMPLATE(state, state.PAKETCOM.PHRUNIT, sc.NPHRLINE, f.PHRLINES, selname,
                            inputname);
            }
            require_solution_block(
                std::span<const std::string>(f.PHRLINES).first(std::size_t(sc.NPHRLINE)));
            return;
        }
    }
    allocate_phreeqc_arrays(state);
}

void component_pass(State& state, StartupWork& /*work*/, int mode) {
    auto& f = state.FELDDESK;
    const std::span<int> rpdom3 = std::span<int>(f.RPDOM).subspan(
        std::min(f.RPDOM.size(), 2 * std::size_t(std::max(state.STEUERCOM.NCELL, 0))));
    IPINS3(state, state.pending_fields, *state.component_pass, species_tables(state), mode,
           f.COMPNAMES, f.CONC, f.DIFFUS, f.SORP1, f.SORP2, f.RATE1, f.RATE2, state.ZEITCOM.ISOTHM,
           state.ZEITCOM.IREACT, state.ZEITCOM.rhoname, f.BULKDENS, f.PORIMM, f.CIMM, f.DIMTRANS,
           f.lmphreeq, f.PHRVALUES, f.SVALUES, f.namephreeq, f.ZCENTRE, f.THICK, f.CELLCODES,
           f.DXCELL, f.DYCELL, f.SC1, f.SC2, rpdom3, f.TFREEZE);
}

void thermodynamic_tables(State& state, StartupWork& work) {
    auto& sc = state.STEUERCOM;
    sc.ICOMPBOTH = 0;
    int gas_count = 0;
    if (state.SCHALTER.TRANS == 'y' && (sc.NPhase == 1 || sc.NPhase == 2))
        gas_count = gas_component_count(state);
    PropertyTables& pt = *state.properties;
    if (gas_count > 0) {
        if (sc.IREALGAS > 0) {
            THERMTAB(state, pt, 0, state.FELDDESK.COMPNAMES, state.PAKETCOM.IOUT, work.linecount,
                     work.lines, work.line_cpluft, work.line_thermo, work.line_realga,
                     state.EINHEITCOM.SPECUNIT);
        }
        allocate_dissolved_gas(state, sc.ICOMPBOTH > 0);
        if (sc.IREALGAS > 0) {
            THERMTAB(state, pt, 1, state.FELDDESK.COMPNAMES, state.PAKETCOM.IOUT, work.linecount,
                     work.lines, work.line_cpluft, work.line_thermo, work.line_realga,
                     state.EINHEITCOM.SPECUNIT);
        }
    }
    if (sc.ICOMPBOTH == 0 && gas_count == 0) {
        allocate_dissolved_gas(state, false);
        sc.NTHSAT = 1;
        sc.NTHGAS = 1;
        auto& th = pt.THERMO90;
        for (auto* list : {&th.SATFIRST, &th.SATN, &th.GASFIRST, &th.GASI, &th.GASJ, &th.PAIRLINK})
            list->fill(0);
    }
    work.lines.clear();
    work.lines.shrink_to_fit();
}

void open_job(State& state) {
    auto& sc = state.STEUERCOM;
    auto& zc = state.ZEITCOM;
    auto& pk = state.PAKETCOM;
    auto& names = state.NAMENCOM;
    preset_records(state);
    BANNER(state, 0, "", "");
    LESNAM(state, state.EINHEITCOM.JOBUNIT, pk.INBAS, pk.IOUT, EINHEITCOM::NAMEUNIT, zc.rhoname,
           zc.jobfile, zc.outpath, pk, 0);
    sc.MINFIRST = 0;
    BANNER(state, -1, zc.jobfile, names.OUTPATH);
    LESNAM(state, state.EINHEITCOM.JOBUNIT, pk.INBAS, pk.IOUT, EINHEITCOM::NAMEUNIT, zc.rhoname,
           zc.jobfile, zc.outpath, pk, 1);
    BANNER(state, pk.IOUT, zc.jobfile, names.OUTPATH);
    state.EINHEITCOM.batchunit = 5005;
    BATCHINIT(state, state.EINHEITCOM.batchunit);
    sc.ICODEFLAG = -1;
}

std::string basic_package_definition(State& state) {
    auto& zc = state.ZEITCOM;
    auto& sc = state.STEUERCOM;
    auto& pk = state.PAKETCOM;
    std::string heading;
    int nodes = 0;
    BAS1DEF(state, heading, zc.NPERmod, sc.ITMUNI, zc.SIMTIME, zc.NCOL_BAS, zc.NROW_BAS,
            zc.NLAY_BAS, nodes, pk.INBAS, pk.IOUT, pk.IUNIT, sc.SECPERUNIT);
    return heading;
}

void grid_sizes(State& state) {
    auto& sc = state.STEUERCOM;
    const auto& zc = state.ZEITCOM;
    sc.NCOL = zc.NCOL_BAS;
    sc.NROW = zc.NROW_BAS;
    sc.NLAY = zc.NLAY_BAS;
    // Counted in 64 bits; a model too large for the machine or for INTEGER
    // lengths stops here, before any cell array is allocated.
    const long long ncell = 1LL * sc.NCOL * sc.NROW * sc.NLAY;
    const long long ncellcomp = ncell * sc.N_comptot;
    check_grid_and_memory(state, ncell, ncellcomp);
    sc.NCELL = static_cast<int>(ncell);
    sc.NCELLCOMP = static_cast<int>(ncellcomp);
    state.STEUERZUS.NLAYCOPY = sc.NLAY;
}

void flow_package_allocation(State& state) {
    auto& sc = state.STEUERCOM;
    auto& zc = state.ZEITCOM;
    auto& pk = state.PAKETCOM;
    auto& iu = pk.IUNIT;  // iu[k - 1] is IUNIT(k)

    sc.STEPVAL1 = 0.0;
    sc.STEPVAL2 = 0.0;
    sc.CONCFACT = double(1.0E-6f);
    sc.CLIMIT2 = double(1.0E-6f);
    zc.ISTRT = 0;
    BAS1ALLOC(state, pk.INBAS, zc.ISTRT, pk.IOUT);
    // Layers of type 1 or 3 and of type 2 or 3; both equal NLAY after the check,
    // and the cell arrays are sized from NCELL.
    int nlay13 = 0, nlay23 = 0;
    if (iu[0] > 0)
        BCF2ALLOC(state, iu[0], sc.ISS, pk.IOUT, pk.IBCFCB, pk.IWDFLG, sc.NLAY, nlay13, nlay23,
                  zc.HDRY, state.SCHALTER.FLOWALL, sc.SHELLMODE, sc.LAYCON);
    sc.NDRAIN = 0;
    if (iu[2] > 0) DRN1ALLOC(state, sc.NDRAIN, sc.MXDRN, iu[2], pk.IOUT, pk.IDRNCB);
    if (iu[7] > 0) RCH1ALLOC(state, pk.NRCHOP, iu[7], pk.IOUT, pk.IRCHCB);
    pk.NEVTOP = 0;
    if (iu[4] > 0) EVT1ALLOC(state, pk.NEVTOP, iu[4], pk.IOUT, pk.IEVTCB);
    sc.NLAKE = 0;
    if (pk.LAKEUNIT > 0) LAK1ALLOC(state, sc.MXLAKE, sc.NLAKE, pk.LAKEUNIT, pk.IOUT, zc.LAKEON);
    sc.MXRIVR = 0;
    if (iu[3] > 0) RIV1ALLOC(state, sc.MXRIVR, sc.NRIVER, iu[3], pk.IOUT, pk.IRIVCB);
    sc.NBOUND = 0;
    if (iu[6] > 0) GHB1ALLOC(state, sc.NBOUND, sc.MXBND, iu[6], pk.IOUT, pk.IGHBCB);
    sc.NBARRIER = 0;
    if (iu[15] > 0) HFB1ALLOC(state, sc.NBARRIER, iu[15], pk.IOUT);
    sc.NCHDS = 0;
    if (iu[19] > 0) CHD1ALLOC(state, sc.NCHDS, sc.MXCHD, iu[19], pk.IOUT);
    sc.NCALPT = 0;
    if (iu[21] > 0)
        CAL1ALLOC(state, sc.NCALPT, iu[21], pk.IOUT, sc.NCAL2, sc.NCAL3, zc.ICALSW);
}

void model_arrays(State& state) {
    auto& sc = state.STEUERCOM;
    auto& sz = state.STEUERZUS;
    auto& pk = state.PAKETCOM;
    allocate_common_arrays(state);
    sc.MXWELL = 0;
    sz.NWELLCNT = 0;
    sz.NPROBE = 0;
    int probeperiods = 0;
    if (pk.IUNIT[1] > 0) {
        WEL1ALLOC(state, sc.MXWELL, sc.NWELLS, pk.IUNIT[1], pk.IOUT, pk.IWELCB,
                  state.ZEITCOM.NPERmod, sz.NWELLCNT, probeperiods, sz.NLAYCOPY, sc.NLAY, sc.NROW,
                  sc.NCOL, sz.NPROBE, state.FELDDESK.ICELLWK, sc.NINPATH, state.NAMENCOM.INPATH);
        WEL1SCAN(state, sc.MXWELL, state.ZEITCOM.NPERmod, pk.IUNIT[1], pk.IOUT, sz.MAXWELLNO);
    }
    allocate_well_arrays(state, probeperiods);
    allocate_boundary_lists(state);
    allocate_phase_arrays(state);
}

void flow_input(State& state, std::string_view heading) {
    auto& sc = state.STEUERCOM;
    auto& zc = state.ZEITCOM;
    auto& pk = state.PAKETCOM;
    auto& f = state.FELDDESK;
    const auto& iu = pk.IUNIT;
    const std::size_t ncell = static_cast<std::size_t>(std::max(sc.NCELL, 0));
    VERIFY(f.IBOUND.size() >= ncell,
           "flow input: the boundary codes are not allocated for the phase model");

    // Second-phase boundary codes: the gas block from element NCELL + 1 in
    // two-phase models, the liquid block itself otherwise.
    const std::span<int> ibound(f.IBOUND);
    const std::span<int> ibound2 = sc.NPhase >= 2 && ibound.size() >= 2 * ncell
                                       ? ibound.subspan(ncell)
                                       : ibound;
    BAS1READ(state, f.IBOUND, f.HNEW, f.STRT, f.HOLD, zc.ISTRT, pk.INBAS, heading, sc.NCOL,
             sc.NROW, sc.NLAY, sc.NCELL, f.LAYINFO, iu[11], pk.IOUT, sc.HNOFLO, ibound2, sc.NPhase,
             {state.BILANZCOM.IHEDFM, state.BILANZCOM.IDDNFM, pk.IHEDUN, pk.IDDNUN,
              pk.PRINTUNITS});
    // Cell widths along rows go to DYCELL, along columns to DXCELL; the bottom
    // and top elevations to THICK and ZCENTRE, which DZCHECK turns into the
    // thickness and the cell-centre elevation.
    if (iu[0] > 0)
        BCF2READ(state, f.IBOUND, f.HNEW, f.SC1, f.PERM, f.BUFF, f.VCONT, f.DYCELL, f.DXCELL,
                 f.THICK, f.ZCENTRE, f.SC2, f.TRPY, iu[0], sc.ISS, sc.NCOL, sc.NROW, sc.NLAY,
                 pk.IOUT, pk.IWDFLG, sc.LAYCON);
    if (iu[15] > 0)
        HFB1READ(state, f.BARRIERS, iu[15], sc.NLAY, pk.IOUT, sc.NBARRIER, sc.LAYCON, sc.NBARLAY);
    // Row and column centres into DELC and DELR; the connection factors to the
    // next row into FELD090 (its first NCELL elements) and to the next column
    // into FELD089, one value a layer on a grid without barriers
    // (connection_factors_per_layer).
    DZCHECK(state, f.DELC, f.DELR, f.DXCELL, f.DYCELL, f.PERM, f.FELD090, f.FELD089, f.TRPY,
            f.ZCENTRE, f.THICK, f.BARRIERS, sc.NBARRIER, pk.IOUT, f.IBOUND, sc.NBARLAY);
    // The gas block takes the liquid codes once BCF2READ has eliminated and
    // DZCHECK deactivated cells, so that such a cell is inactive in both phases.
    if (sc.NPhase == 2 || sc.NPhase == 3)
        std::copy_n(ibound.begin(), ncell, ibound2.begin());
}

void INITJOB(State& state) {
    auto& sc = state.STEUERCOM;
    auto& zc = state.ZEITCOM;
    auto& pk = state.PAKETCOM;
    auto& sw = state.SCHALTER;
    auto& f = state.FELDDESK;
    PropertyTables& pt = *state.properties;
    StartupWork work;

    // Steps 1 to 7: presets, banner, name file and job file list, batch control.
    open_job(state);

    // Steps 8 to 10: basic package definition, job control block, grid sizes.
    const std::string heading = basic_package_definition(state);
    allocate_component_names(state);
    IPINS1(state, zc.rhoname, f.COMPNAMES);
    grid_sizes(state);

    // Steps 11 and 12: the species data file, counted, then stored.
    work.line_realga = 1;
    work.lines.assign(static_cast<std::size_t>(work.line_realga + 10), std::string(200, ' '));
    if (sc.IREALGAS >= 0) {
        chemspec(state, pt, 0, 200, pt.SPECIES.molmasse, pt.SPECIES.spezi, work.lines,
                 work.linecount, work.line_cpluft, work.line_thermo, work.line_realga,
                 state.EINHEITCOM.SPECUNIT, DATADATE_DAY, DATADATE_MONTH, DATADATE_YEAR);
    }
    work.lines.clear();
    if (work.line_realga > 0)
        work.lines.assign(static_cast<std::size_t>(work.line_realga + 10), std::string(200, ' '));
    if (sc.IREALGAS >= 0) {
        chemspec(state, pt, 1, 200, pt.SPECIES.molmasse, pt.SPECIES.spezi, work.lines,
                 work.linecount, work.line_cpluft, work.line_thermo, work.line_realga,
                 state.EINHEITCOM.SPECUNIT, DATADATE_DAY, DATADATE_MONTH, DATADATE_YEAR);
    }

    // Step 13: PHREEQC template.
    if (sw.PHREEQCSW == 'y') open_phreeqc_template(state);

    // Steps 14 to 20: flow package allocation, model arrays, flow input.
    flow_package_allocation(state);
    model_arrays(state);
    flow_input(state, heading);

    // Steps 21 to 24: first component pass, two-phase data, transport files, options.
    const auto ipins3 = [&](int mode) { component_pass(state, work, mode); };
    ipins3(1);
    if (sc.NPhase > 0)
        IPINS2PHASE(state, zc.rhoname, f.PGAS, f.SWAT, f.IBOUND, sc.HNOFLO, f.RPDOM, f.ZCENTRE,
                    f.THICK);
    if (sc.SHELLMODE == 0) MT3DIN(state, state.EINHEITCOM.JOBUNIT);
    const std::size_t ncell = static_cast<std::size_t>(sc.NCELL);
    IPINS2(state, state.pending_fields, zc.TRANSVAL1, zc.TRANSVAL2, f.ICELLWK, f.IBOUND, zc.IREACT, f.lmphreeq,
           zc.rhoname, std::span<double>(f.FELD090).subspan(std::min(ncell, f.FELD090.size())),
           zc.NPERmod, std::span<int>(f.FELD128).subspan(std::min(ncell, f.FELD128.size())),
           f.BUDZONEIDX);
    // The option blocks are the start-up's last users of the scratch before
    // the numbering; the zone codes they wrote hold zeros in a job without
    // zones: those pages go back before the transport input adds its own.
    release_start_up_scratch(state);
    release_unwritten_pages(state);

    // Steps 25 and 26: basic transport definition and the transport packages.
    if (sc.SHELLMODE == 1) require_shell_btn(state);
    std::array<bool, 4> switches{zc.ADVON, zc.DSPON, zc.SSMON, zc.RCTON};
    BTNDEFINE(state, pk.BTNUNIT, pk.IOUT, switches, zc.TUNIT, zc.LUNIT, zc.MUNIT, zc.NCOURDOM,
              sc.cno, sc.cnoad, sc.TSTEPCTL, sc.N_ncomp, sc.N_comptot, sw.TRANS);
    zc.ADVON = switches[0];
    zc.DSPON = switches[1];
    zc.SSMON = switches[2];
    zc.RCTON = switches[3];
    if (sc.SHELLMODE == 0) MT3DOPEN(state, state.EINHEITCOM.JOBUNIT, switches);
    advection_definition(state);
    sink_source_definition(state);
    if (zc.RCTON && pk.RCTUNIT > 0)
        RCT1ALLOC(state, pk.RCTUNIT, pk.IOUT, zc.ISOTHM, zc.IREACT, sc.ISALT);
    size_transport_package_arrays(state);

    // Steps 27 and 28: basic transport file, observation names, dispersion, reactions.
    clear_budget_accumulators(state.BILANZCOM);
    clear_cell_codes(state);
    // Work arrays of their own: the layer types, the ignored geometry records
    // and the per-layer values of the dispersion and reaction packages.
    const std::size_t layer = std::size_t(sc.NCOL) * std::size_t(sc.NROW);
    std::vector<int> laytypes(std::size_t(sc.NLAY));
    std::vector<double> geometry(std::max({layer, std::size_t(sc.NCOL), std::size_t(sc.NROW)}));
    std::vector<double> layerwork(4 * std::size_t(sc.NLAY));
    // A run that keeps one element of the concentration levels reads the
    // initial concentrations through the scratch buffer: the initial state
    // sets every level from CONC.
    const std::span<double> initconc =
        f.FELD062.size() >= std::size_t(sc.NCELLCOMP) ? std::span<double>(f.FELD062) : f.BUFF;
    BTNREAD(state, pk.BTNUNIT, sc.NCOL, sc.NROW, sc.NLAY, f.DYCELL, f.DXCELL, f.THICK, f.FELD106,
            f.CELLCODES, initconc, f.CONC, zc.CINACT, f.DELC, f.DELR, f.ZCENTRE, f.CONC2, zc.RMIN,
            geometry, MXPRS, zc.NSAVETIMES, zc.SAVETIMES, state.OBSTABLE.OBSPOINTS, f.IBOUND,
            laytypes);
    sc.NOBS = static_cast<int>(state.OBSTABLE.OBSPOINTS.size() / 3);
    std::fill(f.ICOLIDX.begin(), f.ICOLIDX.end(), 0);
    observation_names(state);
    if (zc.DSPON && pk.DSPUNIT > 0)
        DSPREAD(state, pk.DSPUNIT, pk.IOUT, sc.NCOL, sc.NROW, sc.NLAY, f.ALDISP, f.TRPT, f.TRPV,
                f.DIFFUS, layerwork);
    if (zc.RCTON && pk.RCTUNIT > 0)
        RCT1READ(state, pk.RCTUNIT, pk.IOUT, sc.NCOL, sc.NROW, sc.NLAY, zc.ISOTHM, zc.IREACT,
                 f.BULKDENS, f.SORP1, f.SORP2, f.RATE1, f.RATE2, layerwork);

    // Step 29: PHREEQC block and template, main component pass, gas heat capacities.
    phreeqc_block_and_template(state);
    if (sc.IHEAT <= 0 && sc.N_ncomp <= 1 && sc.IDUAL != 1 && sw.PHREEQCSW != 'y') {
        ipins3(-1);
        auto& kl = state.KOMPLIST;
        kl.LIQLIST.fill(0);
        kl.GASLIST.fill(0);
        kl.SOLIDLIST.fill(0);
        kl.LIQLIST[0] = 1;
    } else {
        ipins3(0);
        read_gas_specific_heats(state, pt, work.lines, work.line_cpluft, work.line_thermo);
    }

    // Step 30: thermodynamic tables; then the closing steps of the start-up.
    thermodynamic_tables(state, work);
    initjob_closing_steps(state);
}

void SIMMAIN(State& state) {
    common::enable_flush_to_zero();
    INITJOB(state);
    TimeStepDriver driver(state);
    while (state.NAMENCOM.STEPNO >= 0) NEXT(state, driver);
    // The run goes on without PHREEQC results when a reaction step fails; when
    // none succeeded, the run's results hold no chemistry and its end says so.
    const PHRQZAHL& z = state.PHRQZAHL;
    if (z.PHRSTEPS > 0 && z.PHRSTEPSOK == 0)
        common::stop_run(common::EXIT_ERROR,
                         " ***** ERROR: PHREEQC failed in all " + std::to_string(z.PHRSTEPS) +
                             " reaction steps, no reaction result was taken: exit status 1 !");
}

}  // namespace brisol
