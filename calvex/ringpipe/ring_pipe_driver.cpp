// SIMULR: the set-up of a ring-pipe job, its stress periods and time steps,
// and the end of the run.
#include "calvex/ringpipe/ring_pipe_driver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "calvex/jobinput/additional_input_r.h"
#include "calvex/jobinput/answer_words.h"
#include "calvex/jobinput/dialog_console.h"
#include "calvex/jobinput/finite_check.h"
#include "calvex/jobinput/fluid_properties.h"
#include "calvex/jobinput/job_error_file.h"
#include "calvex/jobinput/load_profile.h"
#include "calvex/jobinput/value_check.h"
#include "calvex/ringpipe/ring_pipe_arrays.h"
#include "calvex/ringpipe/ring_pipe_dialog.h"
#include "calvex/ringpipe/ring_pipe_field_tables.h"
#include "calvex/ringpipe/ring_pipe_geometry.h"
#include "calvex/ringpipe/ring_pipe_job_file.h"
#include "calvex/ringpipe/ring_pipe_observation.h"
#include "calvex/ringpipe/ring_pipe_preparation.h"
#include "calvex/ringpipe/ring_pipe_probe_sums.h"
#include "calvex/ringpipe/ring_pipe_properties.h"
#include "calvex/ringpipe/ring_pipe_restart.h"
#include "calvex/ringpipe/ring_pipe_step_results.h"
#include "calvex/ringpipe/ring_pipe_time_regime.h"
#include "calvex/ringpipe/ring_pipe_time_step.h"
#include "calvex/utube/materials.h"
#include "calvex/utube/plant_curves.h"
#include "calvex/utube/time_regime.h"
#include "calvex/utube/utube_driver.h"
#include "common/console.h"
#include "common/constants.h"
#include "common/edit_format.h"
#include "common/one_based.h"
#include "common/paths.h"
#include "common/stop.h"

namespace calvex::ringpipe {
using common::at;

namespace console = common::console;

namespace {

// The unit numbers are fixed, so two files open at the same time must not share one; the error
// file and the additional input use units with constants of their own.
constexpr int UNIT_TAG_RES = 152;
constexpr int UNIT_ALLE_RES = 200;
constexpr int UNIT_DAT = 150;
constexpr int UNIT_KUM = 151;
constexpr int UNIT_WIN = 160;
constexpr int UNIT_PROBE_CLOSED = 130;
// Block n of the additional input counts as present when slot n of run.keywords holds n itself, so
// these numbers serve both as index and as expected value.
constexpr int FLAG_LAW = 28, FLAG_LAK = 29;

constexpr std::string_view kSourceQuestion =
    " Input der Default = Standard-Eingabedaten im Dialog (D) oder";
constexpr std::string_view kFromFile = " von File (f): ";
constexpr std::string_view kInpQuestion = " KEIN Input zusätzlicher Daten/Felder (K) oder Input";
constexpr std::string_view kFluid =
    "     Job wird mit Flüssigkeit (Wasser+Ethanol/Glykol+...) berechnet !";
constexpr std::string_view kSuffix = "_h2o";
constexpr std::string_view kCoolingNotice =
    " ACHTUNG: bei Kältegewinnung wird Fließrichtung umgekehrt !!";
constexpr std::string_view kLoadNotice =
    " Auslastung aus zusaetzlicher Inputdatei \"name.INP\" wurde eingelesen !";
constexpr std::string_view kInputNotice =
    " Daten aus zusaetzlicher Inputdatei \"name.INP\" werden eingelesen !";
constexpr const char* kMemoryFormat = "('***** Speicher - Bedarf: ',F8.2,' MBytes')";
constexpr const char* kHeatPumpFormat =
    "(' **** WARNUNG Wärmepumpe: Heizungsvorlauf ',1PE8.1,' °C nicht erreichbar ',"
    "'in Stressperiode = ',I4)";
constexpr const char* kWasteHeatCapFormat =
    "(' **** WARNUNG Abwärme: Kreislaufwasser auf ',1PE9.2,' °C begrenzt in Stressperiode = ',I4,"
    "', ',0PF5.1,' % der Abwärme nicht eingekoppelt')";
constexpr const char* kFieldOutputFormat =
    "(' Ausgabe nach Stressperiode ',I3,'  Zeit= ',1PE10.3,' Tagen ')";
constexpr std::string_view kCheckErrorFile =
    "**** Informationen / Fehler in Datei \"name.err\", bitte prüfen !";

// The float literal is widened, so the bound is the float nearest to 0.999; writing 0.999 as a
// double would move the comparison with BETRSTD slightly.
constexpr double kFullDayShare = double(0.999f);

// Writes `extension` at `position` (1-based) of the name and returns the
// name up to its end.
std::string put_extension(std::string& name, int position, std::string_view extension) {
    // The name is changed in place as well as returned. With "job", position 4 and ".dia" both
    // become "job.dia"; a name too short is filled with blanks, and text behind a shorter
    // extension stays in the name but is cut from the returned copy.
    const std::size_t at = static_cast<std::size_t>(position - 1);
    if (name.size() < at + extension.size()) name.resize(at + extension.size(), ' ');
    name.replace(at, extension.size(), extension);
    return name.substr(0, at + extension.size());
}

// Only the capital F is folded to 'f', the letter the callers compare with; other answers come
// back as read_letter gives them.
char file_letter() {
    const char c = read_letter();
    return c == 'F' ? 'f' : c;
}

// The position is 1-based and grows from period to period by table entries, so it is checked at
// each read rather than when it is advanced.
double zyktab(const RingPipeRun& run, int position) {
    VERIFY(position >= 1 && at(position) < run.a.ZYKTAB.size(), "cycle position outside ZYKTAB");
    return run.a.ZYKTAB[at(position)];
}

// Steps of the current day: the period's steps per segment, times its day
// factor when the daily cycle has more than one repetition.
int day_steps(const EWSCOMR& r, const RingPipeRun& run) {
    // With 24 steps per segment and a day factor of 2 a day has 48 steps when the cycle entry at
    // IZYKPOS is above 1, otherwise 24. IZYKPOS must already point at the entry of period KPER.
    const std::size_t k = at(run.loop.KPER);
    const int steps = run.a.segment_steps[k];
    if (r.IZYKL != 0 && zyktab(run, r.IZYKPOS) > 1.0) return steps * run.a.day_factor[k];
    return steps;
}

void end_period(State& state, RingPipeRun& run);

}  // namespace

// Assigning a fresh EWSCOMR wipes the whole record, so this has to run before the dialog or the
// job file fills it.
void preset_ring_pipe(State& state, int LPFAD, int LJOB) {
    EWSCOMR& r = state.ewscomr;
    r = EWSCOMR{};
    r.LJOBR = LJOB;
    r.IJOBANF = LPFAD;
    r.IUEWSR = UNIT_PROBE_CLOSED;
    // The extremes start the wrong way round, so that the first real temperature compared with
    // them replaces both.
    r.TMINR = 1e20;
    r.TMAXR = -1e20;
    // The value is the float 3.14159 widened to double. Results computed with r.PI depend on this
    // rounding, so a more exact constant would shift them.
    r.PI = double(3.14159f);
    r.SEKTAG = common::SECONDS_PER_DAY;
    r.SCHRITTF = 1.0;
    r.FWP = 1.0;
    r.ETAM = double(0.35f);
    r.ETAKW = double(0.4f);
    r.KSTEUER = -99;
    r.NKOL = 3;
    r.neighbours_outer = 4;
    state.stoffdir.IDATUM = {21, 10, 2014};
    state.stoffdir.NPROP = REFRIGERANT_TABLE_SIZE;
    state.stoffdir.NLIQ = LIQUID_TABLE_SIZE;
}

int print_stop_question(int nstress, int after) { return ask_print_stop(nstress, after); }

void open_result_files(State& state, RingPipeRun& run) {
    EWSCOMR& r = state.ewscomr;
    common::UnitTable& units = state.units;
    // The 4 is the length of "_h2o". For "job" LJOBR goes from 4 to 8, and the extensions then
    // land behind "job_h2o". A second call would move the position again, so the routine runs once
    // per job.
    r.LJOBR += 4;
    // Works on a copy, because every put_extension overwrites the one before; run.result_name must
    // stay bare for the restart file name.
    std::string name = run.result_name;
    units.open_or_stop(UNIT_TAG_RES, put_extension(name, r.LJOBR, "_tag.res"),
                       common::OpenStatus::replace);
    units.open_or_stop(UNIT_ALLE_RES, put_extension(name, r.LJOBR, "_alle.res"),
                       common::OpenStatus::replace);
    units.open_or_stop(UNIT_DAT, put_extension(name, r.LJOBR, ".dat"),
                       common::OpenStatus::replace);
    units.open_or_stop(UNIT_KUM, put_extension(name, r.LJOBR, ".kum"),
                       common::OpenStatus::replace);
    r.IURESR = 0;
    if (r.IALLEW == 0) {
        r.IURESR = UNIT_WIN;
        units.open_or_stop(UNIT_WIN, put_extension(name, r.LJOBR, ".win"),
                           common::OpenStatus::replace);
    }
    console::write_formatted(kMemoryFormat, {run.memory});
}

AdditionalInputArrays additional_input_view(State& state, RingPipeRun& run) {
    const EWSCOMR& r = state.ewscomr;
    RingPipeArrays& a = run.a;
    // The spans below point into the arrays of run.a, so the arrays must be allocated with at
    // least NZELL cells and nstress periods before the call, and must not be resized while the
    // view is in use. Negative counts give empty spans.
    const std::size_t cells = static_cast<std::size_t>(std::max(r.NZELL, 0));
    const std::size_t periods = static_cast<std::size_t>(std::max(r.nstress, 0));
    AdditionalInputArrays x;
    x.cell_types = std::span<int>(a.IFAUS).first(cells);
    x.conductivity = a.LAMU;
    x.conductivity_frozen = a.LAMF;
    x.density = a.DICHTU;
    x.density_frozen = a.DICHTF;
    x.specific_heat = a.SPWU;
    x.specific_heat_frozen = a.SPWF;
    x.initial_temperature = std::span<double>(a.TAUS).first(cells);
    x.z = a.ZMITTE;
    x.radii = a.RAUSS;
    x.porosity = a.PORR;
    x.flow_spaces = a.FLREC;
    x.system_temperature = std::span<double>(a.PERWERT).first(periods);
    x.evaporator_power = a.QPER;
    x.ethanol_index = a.IBETR;
    x.angle = a.WINKEL;
    x.freezing_temperature = a.TGEFR;
    x.STOFFTAB = a.refrigerant_table;
    x.block_codes = run.keywords;
    x.start_month = run.job.IMON0;
    x.unit = UNIT_ADDITIONAL_INPUT;
    x.waste_heat = a.QABWMON;
    return x;
}

void SIMULR(State& state, int LPFAD, int LJOB, int count, std::span<const std::string> records) {
    EWSCOMR& r = state.ewscomr;
    RingPipeRun run;
    RingPipeJob& job = run.job;
    run.property_lines = count;
    run.property_records = records;
    preset_ring_pipe(state, LPFAD, LJOB);
    // The number of periods is not known before the job is read, so the table gets its full fixed
    // size, filled with zeros.
    job.SPDATR.assign(static_cast<std::size_t>(SPDATR_PERIODS) * SPDATR_COLUMNS, 0.0);

    // The job from the dialog or the job file.
    const std::string dia = put_extension(state.job_name, r.LJOBR, ".dia");
    console::write_line();
    console::write_line(kSourceQuestion);
    console::write_line(std::string(kFromFile) + file_question_name(dia, r.LJOBR) + " ?");
    run.input_source = file_letter();
    r.MATNRR = {0, 0, 0};
    if (run.input_source == 'f') {
        LESDIAR(state, job);
    } else {
        EWinputdiaR(state, run);
    }
    // Integer division with a ceiling of 10: ima = 20 gives 6 rings, ima = 45 gives 10.
    r.IRING = std::min(r.ima / 3, 10);
    r.NKOL = 3;
    write_error_file(state.units, common::fixed_length(state.TEXTTAB[0], TEXTTAB_WIDTH));

    run.a.refrigerant_table.assign(REFRIGERANT_TABLE_SIZE, 0.0);
    run.a.STOFFR.assign(LIQUID_TABLE_SIZE, 0.0);
    LESSTFR(state, run.property_records, run.property_lines, run.a.STOFFR, r.MATDATR, r.MATNAMR,
            r.MATNRR[0], r.MATNRR[1], r.MATNRR[2]);
    console::write_line(std::string(51, '-'));
    console::write_line();
    console::write_line(kFluid);

    // A grid whose arrays this machine cannot hold stops the run before any
    // is allocated (the job-file reader refuses it at its line already).
    if (const RingGridSizes z = ring_grid_sizes(r.ima, r.kma, r.JMA, r.NROHR);
        !z.fits || z.megabytes > machine_megabytes()) {
        write_console_and_error_file(state.units,
                                     " FEHLER: " + grid_too_large(ring_grid_text(r), z.megabytes) + " !");
        common::stop_run(common::EXIT_ERROR);
    }
    ZEITZAEHL(job.ITAG0, job.IMON0, job.TLAUF, r.nstress, r.NZSMAX, r.SCHRITTZ, run.loop.NZYK,
              r.IALLEW, r.BETRSTD, job.ANLTYP, job.MODBUCH, r.innstp);
    derive_sizes(r);
    // The cast comes before the subtraction, so the difference is formed in the wider type.
    long_run_notice(state.units, static_cast<long long>(r.NZSMAX) - 1000, r.NVEKR,
                    RING_LONG_RUN_WORK);
    allocate_ring_pipe_arrays(r, run.a);
    run.memory = memory_demand(r, count);

    // put_extension also changes state.job_name, which reads "job_h2o" for a moment. LJOBR has not
    // grown yet, so the ".inp" below overwrites the suffix at the same position, while result_name
    // keeps its own copy.
    run.result_name = put_extension(state.job_name, r.LJOBR, kSuffix);
    if (job.MODBUCH == 'v' && job.ANLTYP[0] == 'k') {
        write_console_and_error_file(state.units, "");
        write_console_and_error_file(state.units, kCoolingNotice);
        write_console_and_error_file(state.units, "");
    }

    // The additional input file and its load profile.
    const std::string inp = put_extension(state.job_name, r.LJOBR, ".inp");
    console::write_line();
    console::write_line(kInpQuestion);
    console::write_line(std::string(kFromFile) + file_question_name(inp, r.LJOBR) + " ?");
    run.inp_letter = file_letter();
    if (run.inp_letter == 'f') {
        int blocks = 0;
        LESAUSL(state, run.keywords, blocks, UNIT_ADDITIONAL_INPUT);
        // A load table replaces the one of the job only if its block was found; otherwise MONTAB1
        // and MONTAB2 keep what they hold. Both must be settled before ZEITREGIMER runs.
        if (run.keywords[at(FLAG_LAW)] == FLAG_LAW) r.MONTAB1 = state.ewscom.AuslastungWaerme;
        if (run.keywords[at(FLAG_LAK)] == FLAG_LAK) r.MONTAB2 = state.ewscom.AuslastungKaelte;
        if (blocks > 0) {
            write_error_file(state.units, kLoadNotice);
            ++r.NWARNR;
        }
    }

    ZEITREGIMER(state, run);
    // Keeps the temperature limits as they stand before the additional input is read.
    r.TMINR0 = r.TMINR;
    r.TMAXR0 = r.TMAXR;
    // The flags of the load-profile pass are cleared, so that the tests after LESINPR see only
    // blocks found in that second pass.
    run.keywords.fill(0);
    BOHRGEOMR(state, run);
    // -1e10 marks that there is no air temperature; later code tests against -1e9. It is set
    // before LESINPR so that it cannot overwrite a value read there.
    r.TLUFT = -1e10;
    if (run.inp_letter == 'f') {
        write_error_file(state.units, kInputNotice);
        AdditionalInputArrays view = additional_input_view(state, run);
        LESINPR(state, view, state.field_reader_memory);
        // These two blocks call for the borehole geometry a second time, now with the values from
        // the additional input in place.
        if (run.keywords[at(FLAG_MAT)] == FLAG_MAT || run.keywords[at(FLAG_ABW)] == FLAG_ABW)
            BOHRGEOMR(state, run);
    }
    // This default serves the set-up only; start_period sets ITMAXR to the magnitude of ITANZ for
    // every period.
    if (r.ITMAXR <= 0) r.ITMAXR = 10;
    // Has to follow the additional input, because LESINPR can still write the heat, density and
    // porosity arrays handed over here.
    WAERMEKAP(run.a.SPWU, run.a.SPWF, run.a.PORR, run.a.DICHTU, run.a.DICHTF);

    open_result_files(state, run);
    // Must come after open_result_files: only with the grown LJOBR does the name become
    // "job_h2o.sav"; with the old position ".sav" would overwrite the suffix.
    run.restart_file = run.result_name;
    run.restart_file = put_extension(run.restart_file, r.LJOBR, ".sav");
    run.restart = restart_question(run.restart_file);
    IVORR(state, run);
    run.loop.print_stop = print_stop_question(r.nstress, 0);
    run_periods(state, run);
}

// Puts the loop state at its starting values once per run. Values that a period may change, such
// as ISTLEIST, are copied here so that start_period can restore them.
void before_first_period(State& state, RingPipeRun& run) {
    EWSCOMR& r = state.ewscomr;
    RingPipeLoop& L = run.loop;
    L.ITZEIT = 1;
    L.previous_time = 0.0;
    L.previous_period_end = 0.0;
    std::fill(run.a.X.begin(), run.a.X.end(), 0.0);
    L.accumulators.fill(0.0);
    L.results = RingResults{};
    // The first cycle entry sits at position 2 of ZYKTAB; 0 means the job has no cycle table.
    r.IZYKPOS = r.IZYKL != 0 ? 2 : 0;
    r.ISTLEIST0 = r.ISTLEIST;
    L.day_series_count = 2;
    // A start month outside 1 to 12 counts as January. Without an air temperature the month index
    // stays at -1 and is never advanced.
    const int month = run.job.IMON0 >= 1 && run.job.IMON0 <= 12 ? run.job.IMON0 : 1;
    L.month_index = r.TLUFT > -1e9 ? month : -1;
    L.inlet_limit = r.TWTLMIN;
    L.TKOPF = run.a.TAUS.empty() ? 0.0 : run.a.TAUS[0];
    r.QGEOVOR = -1e20;
}

// Turns the building load of period KPER into the load on the ground, then sets fluid columns,
// flow direction, inflow temperature and counters. The order matters: the direction and the inflow
// depend on QSTRESS after the heat pump and the air heat exchanger have been taken off.
void start_period(State& state, RingPipeRun& run) {
    EWSCOMR& r = state.ewscomr;
    RingPipeArrays& a = run.a;
    RingPipeLoop& L = run.loop;
    const int K = L.KPER;
    const std::size_t k = at(K);
    FlrecView f = a.flrec(r.kma);

    std::fill(a.EWSSUM.begin(), a.EWSSUM.end(), 0.0);
    // waste_heat_warning compares these two sums at the period end, so they have to start from
    // zero in each period.
    L.waste_heat_asked = L.waste_heat_given = 0.0;
    r.ITMAXR = std::abs(r.ITANZ);
    r.ISTLEIST = r.ISTLEIST0;
    r.TVORLP = a.flow_temperature[k];
    r.IKLEIN = 0;
    if (r.IALLEW != 0 && r.IKOLP > 0) {
        // The period's row of the job table gives the inflow temperature, column 4 for a negative
        // load and column 3 otherwise, and in column 5 the circulation rate, entered with opposite
        // signs in the two columns because the water goes down one and up the other.
        const RingPipeJob& job = run.job;
        r.TKLIMAX = r.TKLIMAX2 = job.spdatr(4, K);
        f(19, 1, r.IKOLP) = a.QPER[k] < 0.0 ? job.spdatr(4, K) : job.spdatr(3, K);
        f(18, 1, r.IKOLP) = job.spdatr(5, K);
        f(18, 1, r.IKOLM) = -job.spdatr(5, K);
        r.ZIRKRATE = job.spdatr(5, K);
    }
    r.TINJMIN = a.PERWERT[k];
    r.QSTRESS = r.QSTRESS0 = a.QPER[k];
    r.QABW0 = a.QABWPER[k];

    // The ground-side load follows the largest building load met so far; a
    // lift of 0 or below (COP equal to FWP) leaves it as it is.
    if (r.QSTRESS > 0.0) {
        const double dT = r.TVORLP - 0.5 * (r.TKLIMAX + L.TKOPF);
        const double cop = COPKENN(r.KENNWPR, dT);
        if (dT > 0.0 && cop != r.FWP) {
            // With FWP = 1, COP 4, a load of 8000 and QVERD = 0, P is 8000 and QVERD becomes
            // -6000. A later load of 4000 at the same COP finds P = 6000 * 4 / 3 = 8000 again, so
            // QVERD does not shrink.
            const double P = std::max(r.QSTRESS, std::abs(r.QVERD * cop / (cop - r.FWP)));
            r.QVERD = -(cop - r.FWP) * P / cop;
        }
    }
    // The temperature loss of the connection raises the lift of the operating point.
    const double cop2 = COPKENN(r.KENNWPR, r.TVORLP - r.TINJMIN + r.TVERLUST);
    if (r.QSTRESS > 0.0) {
        if (r.IANTRIEB == 0) {
            // Only the part not supplied by the drive comes from the ground: with COP 4, FWP = 1
            // and a load of 8000 that is 6000, less QLUFT.
            r.QSTRESS = (cop2 - r.FWP) * r.QSTRESS / cop2 - r.QLUFT;
        } else {
            // x lowers the ground share when the drive is not the IANTRIEB = 0 case. With ETAM =
            // 0.35 and a flow temperature of 55, x is about 1.58; COP 4 and FWP = 1 then leave
            // about 54 % of the load instead of 75 %.
            const double x = (1.0 / r.ETAM - 1.0) * (395.0 - r.TVORLP) / 400.0;
            r.QSTRESS = (1.0 - (r.FWP + x) / (cop2 + x)) * r.QSTRESS - r.QLUFT;
        }
    }
    // Keeps the demand before the air heat exchanger can set QSTRESS to zero.
    r.QBEDARF = r.QSTRESS;

    // Air heat exchanger.
    const double limit = std::max(r.TWTLMIN, r.TINJMIN);
    L.inlet_limit = limit;
    // -1e10 means the air heat exchanger is off in this period; it is replaced by the limit only
    // if it delivers something.
    r.TWTL = -1e10;
    if (r.QSTRESS > 0.0 && r.TLUFT > limit && r.CWTL > 0.0) {
        // With TLUFT = 10, a limit of 5 and CWTL = 1000 the air can give 5000. A load of 4000 is
        // fully covered, and QSTRESS and the stored period load become 0; a load of 6000 is left
        // unreduced here and only TWTL is set.
        const double Qa = std::min(r.QSTRESS, (r.TLUFT - limit) * r.CWTL);
        if (Qa > 0.0) r.TWTL = limit;
        if (Qa >= r.QSTRESS) {
            r.QSTRESS = 0.0;
            a.QPER[k] = 0.0;
        }
    }

    // Fluid columns, in ascending order (see the note on IKOLP < IKOLM).
    VERIFY(r.IKOLP >= 1 && r.IKOLM >= 1 && r.IKOLP <= flrec_spaces(r) &&
               r.IKOLM <= flrec_spaces(r),
           "fluid columns outside FLREC");
    // Layers 2 and below copy the code of layer 1 when their column is reached. What the IKOLM
    // branch writes to the top of IKOLP therefore gets to the lower layers in this loop only if
    // IKOLP is the larger column number.
    const int code = a.IBETR[k];
    for (int i = 1; i <= r.iringmax; ++i) {
        if (f(1, 1, i) <= 0.0 && i == r.IKOLM) {
            f(1, 1, r.IKOLM) = code;
            f(18, 1, r.IKOLM) = -r.ZIRKRATE;
            f(18, 1, r.IKOLP) = r.ZIRKRATE;
            f(6, 1, r.IKOLM) = -r.ZIRKRATE;
            // Code 0 stops the circulation, so both rates written just above are taken back and
            // the value at the bottom of IKOLM is cleared.
            if (code == 0) {
                f(1, 1, r.IKOLP) = 0.0;
                f(18, 1, r.IKOLP) = 0.0;
                f(18, 1, r.IKOLM) = 0.0;
                const int bottom = std::min(r.kmai[at(r.IKOLM)], r.kma);
                if (bottom >= 1) f(21, bottom, r.IKOLM) = 0.0;
            } else if (code == -4 || code == -2) {
                f(1, 1, r.IKOLP) = -1.0;
                if (code == -4) f(19, 1, r.IKOLP) = r.TKLIMAX;
            } else if (code == -3) {
                f(1, 1, r.IKOLP) = -1.0;
                f(19, 1, r.IKOLP) = a.TAUSALT[at(r.IKOLM)];
            }
        }
        const int layers = std::min(r.kmai[at(i)], r.kma);
        for (int layer = 2; layer <= layers; ++layer) f(1, layer, i) = f(1, 1, i);
    }

    // Circulation and flow direction.
    if (r.IALLEW != 0 || r.QSTRESS != 0.0) {
        // Without load the circulation rests, except in a job with IALLEW set, where the rate of
        // the job table holds even at zero load.
        r.MZIRK0 = r.ZIRKRATE;
        r.ISTATR = code;
    } else {
        r.MZIRK0 = 0.0;
        r.ISTATR = 0;
    }
    if (r.IALLEW != 0) {
        const char inlet = run.job.ANLTYP[1];
        const bool heating = r.QSTRESS >= 0.0;
        // The columns are chosen from the saved pair IKOLP0 and IKOLM0, not swapped in place, so a
        // run of cooling periods does not flip them back. With inlet letter 'z' a heating period
        // gives ISTROEM = 25 and a cooling period -25.
        r.IKOLP = heating ? r.IKOLP0 : r.IKOLM0;
        r.IKOLM = heating ? r.IKOLM0 : r.IKOLP0;
        const char central = heating ? 'z' : 'i';
        const char ring = heating ? 'i' : 'z';
        if (inlet == central) r.ISTROEM = 25;
        if (inlet == ring) r.ISTROEM = -25;
    }
    // Comes after the choice of columns, so the temperature goes to the column that is the inlet
    // in this period. Zero load counts as heating for the direction but takes TKLIMAX as inflow,
    // like cooling.
    f(19, 1, r.IKOLP) = r.TINJMIN;
    if (r.QSTRESS <= 0.0) {
        f(19, 1, r.IKOLP) = r.TKLIMAX;
        r.TINJ0 = r.TKLIMAX2 = r.TINJ = r.TKLIMAX;
    } else {
        r.TINJ0 = r.TINJ = r.TINJMIN;
    }

    if (r.IALLEW == 0) {
        // The calendar months lie behind the first nstress entries of MONPER: with 12 periods,
        // period 3 reads index 14.
        const int month = a.MONPER[static_cast<std::size_t>(r.nstress) + k];
        VERIFY(month >= 1 && month <= 12, "calendar month of the period outside 1..12");
        r.WMON = r.WMONAT[at(month)];
    } else {
        r.WMON = 0.0;
    }
    r.NRUECK = 0;
    L.NZSCHR = 0;
    L.day_counter = day_steps(r, run);
    L.day_start = true;
    L.KSCHR = 1;
    L.NSCHRZ = 0;
}

void begin_step(State& state, RingPipeRun& run) {
    RingPipeLoop& L = run.loop;
    // Counting down before the step leaves 0 during the last step of a day: for three steps the
    // counter reads 2, 1, 0, and end_step then starts the next day.
    --L.day_counter;
    ++L.NSCHRZ;
    if (L.NZSCHR >= run.a.segment_steps[at(L.KPER)]) L.NZSCHR = 0;
    (void)state;
}

bool step_is_reported(const EWSCOMR& r, double DT, int ITZEIT) {
    if (DT <= 1e-5) return false;
    // For nearly full-day operation very short steps are left out, except the first of the run.
    // With BETRSTD = 0.9995 and 24 steps the bound is 0.0005 * 172800 / 24 = 3.6, so a step of 3
    // is not reported; at exactly 1 the bound is 0. SCHRITTZ is tested first because it is the
    // divisor.
    if (r.BETRSTD > kFullDayShare && ITZEIT != 1 && r.SCHRITTZ > 0 &&
        (1.0 - r.BETRSTD) * 172800.0 / r.SCHRITTZ > DT)
        return false;
    return true;
}

void end_step(State& state, RingPipeRun& run) {
    const EWSCOMR& r = state.ewscomr;
    RingPipeLoop& L = run.loop;
    VERIFY(L.ITZEIT >= 1 && at(L.ITZEIT) < run.a.ZEITV.size(), "step beyond ZEITV");
    // The time must be read before ITZEIT moves on, since ZEITV is indexed by the step just
    // finished.
    L.previous_time = run.a.ZEITV[at(L.ITZEIT)];
    ++L.ITZEIT;
    L.day_start = L.day_counter <= 0;
    if (L.day_start) L.day_counter = day_steps(r, run);
    if (L.NSCHRZ >= r.SCHRITTZ * L.NZYK) L.NSCHRZ = 0;
}

void heat_pump_warning(State& state, RingPipeRun& run) {
    RingPipeLoop& L = run.loop;
    if (L.heat_pump_flag <= 0) return;
    write_console_and_error_file(state.units, "");
    write_console_and_error_file(
        state.units,
        common::format_line(kHeatPumpFormat, {run.a.flow_temperature[at(L.KPER)], L.KPER}));
    write_console_and_error_file(state.units, "");
    // Clearing the flag limits the message to one per affected period.
    L.heat_pump_flag = 0;
    ++state.ewscomr.NWARNR;
}

void waste_heat_warning(State& state, RingPipeRun& run) {
    RingPipeLoop& L = run.loop;
    const double asked = L.waste_heat_asked, given = L.waste_heat_given;
    // The tolerance is relative, so rounding in the sums gives no warning. The test for zero also
    // protects the division below: 1000 asked and 750 given print 25 %. Both sums are negative for
    // heat withdrawn, and the bound is then TMINR.
    if (asked == 0.0 || std::abs(asked - given) <= 1e-6 * std::abs(asked)) return;
    const double bound = asked > 0.0 ? state.ewscomr.TMAXR : state.ewscomr.TMINR;
    write_console_and_error_file(state.units, "");
    write_console_and_error_file(
        state.units,
        common::format_line(kWasteHeatCapFormat, {bound, L.KPER, 100.0 * (1.0 - given / asked)}));
    write_console_and_error_file(state.units, "");
    ++state.ewscomr.NWARNR;
}

void advance_cycle_and_month(State& state, RingPipeRun& run) {
    EWSCOMR& r = state.ewscomr;
    RingPipeLoop& L = run.loop;
    if (r.IZYKL != 0) {
        L.NZYK = static_cast<int>(zyktab(run, r.IZYKPOS));
        // Each entry takes its repetition count plus two places: a count of 3 at position 2 puts
        // the next entry at position 7. After the last period the new position is not read any
        // more.
        r.IZYKPOS += L.NZYK + 2;
    }
    if (r.TLUFT > -1e9) {
        // December and any index outside the year lead to January.
        L.month_index = L.month_index >= 1 && L.month_index < 12 ? L.month_index + 1 : 1;
        r.TLUFT = r.Lufttemperatur[at(L.month_index)];
    }
}

namespace {

// The field output at the print-stop period and after the last period.
void field_output(State& state, RingPipeRun& run) {
    EWSCOMR& r = state.ewscomr;
    RingPipeArrays& a = run.a;
    RingPipeLoop& L = run.loop;
    put_extension(state.job_name, r.LJOBR, "    ");
    const std::size_t cells = static_cast<std::size_t>(std::max(r.NZELL, 0));
    // Array A is overwritten as a work field with the change since the start, positive where the
    // ground is now colder than TANF.
    for (std::size_t c = 0; c < cells && c < a.A.size(); ++c) a.A[c] = a.TANF[c] - a.TAUS[c];
    AUSGDIAR(state, run, 6);
    AUSGDIAR(state, run, 9);
    if (r.iringmax > 0) {
        console::write_line();
        console::write_formatted(kFieldOutputFormat, {L.KPER, L.previous_time / r.SEKTAG});
        console::write_line();
        AUSGDIAR(state, run, 7);
    }
    if (L.KPER < r.nstress) L.print_stop = print_stop_question(r.nstress, L.KPER);
}

// The cycle and the month move on last, because the warnings, the saved state and the output all
// belong to the period that has just ended.
void end_period(State& state, RingPipeRun& run) {
    const EWSCOMR& r = state.ewscomr;
    heat_pump_warning(state, run);
    waste_heat_warning(state, run);
    if (run.restart == 's')
        SAVTEMPR(state, run, run.loop.KPER, run.restart, run.loop.QEISSUM);
    check_table(state.units, run.a.EWSSUM, "Wärmesumme der Sondendatei EWSSUM",
                static_cast<int>(run.a.EWSSUM.size() / 7), run.loop.KPER,
                run.a.NSCHRP[at(run.loop.KPER)]);
    EWSAUSGABER(state, run);
    if (run.loop.KPER == run.loop.print_stop || run.loop.KPER == r.nstress)
        field_output(state, run);
    advance_cycle_and_month(state, run);
}

}  // namespace

// Runs between the solve and the output of a step, so a NaN stops the run before it is written to
// the result tables or carried into the next step.
void check_step_field(State& state, RingPipeRun& run) {
    const EWSCOMR& r = state.ewscomr;
    const RingPipeLoop& L = run.loop;
    const std::array<StepValue, 2> scalars = {{{"Injektionstemperatur TINJ", r.TINJ},
                                               {"Erdwärmeleistung QGEOR (W)", r.QGEOR}}};
    check_step_values(state.units, scalars, L.KPER, L.KSCHR);
    const std::size_t n =
        std::min(run.a.TAUS.size(), static_cast<std::size_t>(std::max(r.NVEKR, 0)));
    check_field(state.units, std::span<const double>(run.a.TAUS).first(n),
                "Erdreichtemperatur TAUS", r.ima, r.kma, r.JMA, r.IRING, L.KPER, L.KSCHR);
    check_columns(state.units, run.a.FLREC, "Sondenwert FLREC", FLREC_VALUES, r.kma, L.KPER,
                  L.KSCHR);
    check_liquid_range(state, L.KPER, L.KSCHR);
}

void run_periods(State& state, RingPipeRun& run) {
    const EWSCOMR& r = state.ewscomr;
    RingPipeLoop& L = run.loop;
    before_first_period(state, run);
    if (r.NOBS > 0) OBSAUSR(state, run, 0);
    // KPER and KSCHR live in run.loop because the called routines read them from there. After the
    // loop KPER is nstress + 1 and no longer a valid period index.
    for (L.KPER = 1; L.KPER <= r.nstress; ++L.KPER) {
        start_period(state, run);
        const int steps = run.a.NSCHRP[at(L.KPER)];
        for (L.KSCHR = 1; L.KSCHR <= steps; ++L.KSCHR) {
            begin_step(state, run);
            FeldoutR(state, run);
            check_step_field(state, run);
            if (step_is_reported(r, L.DT, L.ITZEIT)) {
                if (r.NOBS > 0) OBSAUSR(state, run, 1);
                OUTPUT1R(state, run);
            }
            // Runs for unreported steps too, as the time and the day counter must advance with
            // every step.
            end_step(state, run);
        }
        end_period(state, run);
    }
    end_ring_pipe_run(state, run);
}

void end_ring_pipe_run(State& state, RingPipeRun& run) {
    const EWSCOMR& r = state.ewscomr;
    common::UnitTable& units = state.units;
    if (units.is_open(UNIT_ALLE_RES)) units.close(UNIT_ALLE_RES);
    if (units.is_open(UNIT_ERROR_FILE)) units.close(UNIT_ERROR_FILE);
    // IUEWSR holds a unit number from the presets on, so the probe count decides whether there is
    // a probe file to close.
    if (r.NSONDE3D > 0 && units.is_open(r.IUEWSR)) units.close(r.IUEWSR);
    if (r.NWARNR > 0) {
        console::write_line();
        console::write_line(kCheckErrorFile);
    }
    // Comes last, since nothing may use the arrays afterwards. clear alone would keep the memory
    // of SPDATR, hence the request to shrink.
    free_ring_pipe_arrays(run.a);
    run.job.SPDATR.clear();
    run.job.SPDATR.shrink_to_fit();
}

}  // namespace calvex::ringpipe
