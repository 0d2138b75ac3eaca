// SIMULU from its entry to the preparation, and the steps after it.
#include "calvex/utube/utube_driver.h"

#include <algorithm>
#include <array>
#include <vector>

#include "calvex/jobinput/additional_input_u.h"
#include "calvex/jobinput/answer_words.h"
#include "calvex/jobinput/dialog_console.h"
#include "calvex/jobinput/job_dialog.h"
#include "calvex/jobinput/job_error_file.h"
#include "calvex/jobinput/job_file_reader.h"
#include "calvex/jobinput/load_profile.h"
#include "calvex/jobinput/property_data_file.h"
#include "calvex/utube/borehole_layout.h"
#include "calvex/utube/materials.h"
#include "calvex/utube/preparation.h"
#include "calvex/utube/stress_period_loop.h"
#include "calvex/utube/time_regime.h"
#include "calvex/utube/utube_arrays.h"
#include "calvex/utube/utube_run.h"
#include "common/console.h"
#include "common/constants.h"
#include "common/edit_format.h"
#include "common/lower_case.h"
#include "common/paths.h"
#include "common/stop.h"

namespace calvex {

namespace {

namespace console = common::console;

// Entry counts of STOFFTAB and FLUESSTAB. preset_utube also stores them as NPROP and NLIQ, and
// memory_demand adds them up, so a change here reaches all three places.
constexpr int NSTOFF = 40000;
constexpr int NSTOFF2 = 200;
constexpr int UNIT_TAG_RES = 152;
constexpr int UNIT_ALLE_RES = 200;
constexpr int UNIT_DAT = 150;
constexpr int UNIT_KUM = 151;
constexpr int UNIT_WIN = 160;
// Block number that asks for a second layout pass. SIMULU looks for it in slot 34 (index 33) of
// the keyword list and hands the same number to BOHRGEOM as its mode.
constexpr int KEYWORD_REDO_LAYOUT = 34;

constexpr std::string_view kSourceQuestion =
    " Input der Default = Standard-Eingabedaten im Dialog (D) oder";
constexpr std::string_view kFromFile = " von File (f): ";
constexpr std::string_view kLoadNotice =
    " Auslastung aus zusaetzlicher Inputdatei \"name.INP\" wurde eingelesen !";
constexpr std::string_view kInputNotice =
    " Daten aus zusaetzlicher Inputdatei \"name.INP\" werden eingelesen !";
constexpr std::string_view kMaterialFormat = "(A15,I4,1X,A15,1X,3(1P,E10.3,2X))";
constexpr std::string_view kMemoryFormat = "('***** Hauptspeicherbedarf: ',F8.2,' MBytes')";
constexpr std::string_view kRestartQuestion =
    " Lesen/Schreiben der Temperaturverteilung, Schreiben (s), Lesen (l), Nein (N) ?";
constexpr std::string_view kRestartMissing = " Datei mit geretteten Temperaturen existiert nicht !";
constexpr std::string_view kFloodNotAllowed =
    " Leistungsverminderung bei Flutpunktüberschreitung NICHT zugelassen !";
constexpr std::string_view kFloodAllowed =
    " Leistungsverminderung bei Flutpunktüberschreitung ist zugelassen !";
constexpr std::string_view kFloodQuestion =
    " Soll eine Leistungsverminderung bei Flutpunktüberschreitung prinzipiell zugelassen "
    "werden (J/n) ?";
constexpr std::string_view kCheckErrorFile =
    "**** Informationen / Fehler in Datei \"name.err\", bitte prüfen !";

// The suffix goes into the result file names and must stay four characters long, because
// open_result_files moves LJOB on by exactly 4.
struct Fluid {
    std::string_view suffix;
    std::string_view notice;
};

// The order is fixed by the medium number plus one: -1 picks "_h2o", 0 picks "_amo" and 3 picks
// "_co2". A new entry also needs the range check in fluid_of widened.
constexpr std::array<Fluid, 5> kFluids = {{
    {"_h2o", "     Job wird mit Flüssigkeit (Wasser+Ethanol/Glykol+...) berechnet !"},
    {"_amo", "     Job wird mit AMMONIAK berechnet !"},
    {"_pro", "     Job wird mit PROPAN berechnet !"},
    {"_eth", "     Job wird mit Ethan berechnet !"},
    {"_co2", "     Job wird mit Co2 berechnet !"},
}};

// Returns nullptr for a medium outside -1 to 3, so callers must test the result before they use
// the suffix or the notice.
const Fluid* fluid_of(int medium) {
    if (medium < -1 || medium > 3) return nullptr;
    return &kFluids[static_cast<std::size_t>(medium + 1)];
}

// Folds only the capital F. Callers compare with 'f' alone, so every other letter counts as "not
// from file".
char file_letter() {
    char c = read_letter();
    return c == 'F' ? 'f' : c;
}

// Writes one line per flow space to the console and the error file, taking the data from SAEULE:
// row 1 holds a code that is zero for an unused column, row 24 the material number.
void material_listing(State& state, UTubeArrays& a) {
    EWSCOM& e = state.ewscom;
    static constexpr std::array<std::string_view, 5> kLabels = {
        "Zentralrohr:", "Ringraum_1:", "Ringraum_2:", "Ringraum_3:", "Ringraum_4:"};
    write_console_and_error_file(state.units, "Info:  Materialart der Fließräume ");
    write_console_and_error_file(
        state.units, "     Raum        Nr.       Name    , rho(kg/m3), c (J/kg/K), lambda(W/mK) ");
    // The upper bound also protects the index into kLabels, so MAX_PROBE_COLUMNS must not grow
    // past the five labels.
    for (int c = 1; c <= std::min(e.NSAEUL, MAX_PROBE_COLUMNS); ++c) {
        const int code = static_cast<int>(a.saeule(1, 1, c));
        const int n = static_cast<int>(a.saeule(24, 1, c));
        // Material numbers count from 1 while the table rows count from 0, so number 3 is read
        // from row 2. Numbers outside the table are skipped before they can be used as an index.
        if (code == 0 || n < 1 || n > MATERIAL_COUNT) continue;
        const auto& row = e.mattab.rows[static_cast<std::size_t>(n - 1)];
        write_console_and_error_file(
            state.units,
            common::format_line(kMaterialFormat, {kLabels[static_cast<std::size_t>(c - 1)], n,
                                                  e.mattab.names[static_cast<std::size_t>(n - 1)],
                                                  row[0], row[1], row[2]}));
        // Each listed material raises NWARN, so even a run without problems ends with the hint to
        // look at the error file.
        ++e.NWARN;
    }
    write_console_and_error_file(state.units, "");
}

}  // namespace

// Overwrites the name in place from a 1-based position and returns it cut off after the extension.
// With "job", position 4 and ".dia", the name grows to seven characters and becomes "job.dia".
// Characters behind the extension stay in the caller's string but not in the result. The position
// must be at least 1, since the offset is unsigned.
std::string put_extension(std::string& name, int position, std::string_view extension) {
    const std::size_t at = static_cast<std::size_t>(position - 1);
    if (name.size() < at + extension.size()) name.resize(at + extension.size(), ' ');
    name.replace(at, extension.size(), extension);
    return name.substr(0, at + extension.size());
}

// Puts the fluid suffix into the job name, moves LJOB behind it and opens the result files,
// replacing old ones. Call it once per run: a second call would move LJOB by another 4. The return
// value is the name of the "_alle.res" file.
std::string open_result_files(State& state) {
    EWSCOM& e = state.ewscom;
    common::UnitTable& units = state.units;
    e.IURES = 0;
    std::string& name = state.job_name;
    const Fluid* fluid = fluid_of(e.IMEDIUM);
    if (fluid != nullptr) put_extension(name, e.LJOB, fluid->suffix);
    std::string results = name;
    // Example: LJOB 4 and "job.inp" give "job_h2o" with LJOB 8, so the extensions below start
    // right behind the suffix. From here on, every name built with LJOB carries the fluid suffix.
    e.LJOB += 4;
    units.open_or_stop(UNIT_TAG_RES, put_extension(results, e.LJOB, "_tag.res"),
                       common::OpenStatus::replace);
    // Written over "_tag.res" in the same string. It is one character longer, so nothing of the
    // shorter ending is left in the returned name.
    units.open_or_stop(UNIT_ALLE_RES, put_extension(results, e.LJOB, "_alle.res"),
                       common::OpenStatus::replace);
    units.open_or_stop(UNIT_DAT, put_extension(name, e.LJOB, ".dat"), common::OpenStatus::replace);
    units.open_or_stop(UNIT_KUM, put_extension(name, e.LJOB, ".kum"), common::OpenStatus::replace);
    // IURES stays 0 unless IMODUS is 0; only then is the ".win" file opened and its unit number
    // stored.
    if (e.IMODUS == 0) {
        e.IURES = UNIT_WIN;
        units.open_or_stop(UNIT_WIN, put_extension(name, e.LJOB, ".win"),
                           common::OpenStatus::replace);
    }
    return results;
}

namespace {

// The keywords are a mutable view of the caller's list, the same list in which SIMULU checks slot
// 34 once LESINP has returned.
AdditionalInputArrays additional_input_arrays(UTubeArrays& a, std::vector<int>& ethanol,
                                              std::span<const double> STOFFTAB,
                                              std::span<int> keywords, int start_month) {
    AdditionalInputArrays x;
    x.cell_types = a.ZELLTYP;
    x.conductivity = a.WLG;
    x.conductivity_frozen = a.WLF;
    x.density = a.ROG;
    x.density_frozen = a.ROF;
    x.specific_heat = a.CGW;
    x.specific_heat_frozen = a.CGF;
    x.initial_temperature = a.TEMP;
    x.z = a.ZKO;
    x.radii = a.RA;
    x.porosity = a.POR;
    x.flow_spaces = a.SAEULE;
    x.system_temperature = a.TKOPF;
    x.evaporator_power = a.QPER;
    x.ethanol_index = ethanol;
    x.angle = a.WINKEL;
    x.freezing_temperature = a.TGEFR;
    x.STOFFTAB = STOFFTAB;
    x.block_codes = keywords;
    x.start_month = start_month;
    x.unit = UNIT_ADDITIONAL_INPUT;
    x.waste_heat = a.ABWAERME;
    return x;
}

}  // namespace

// Must run before the job is read, because it overwrites its fields without looking at them and
// would wipe out input values if called later.
void preset_utube(State& state) {
    EWSCOM& e = state.ewscom;
    e.IUEWS = 130;
    // The float literal is widened on purpose of keeping its rounded value, about 3.14159012. A
    // double literal here, or for ETAGAS and ETAEL below, would shift the computed results
    // slightly.
    e.PI = double(3.14159f);
    e.NBAND = 6;
    e.NROLLE = 7;
    // The extremes start reversed, so the first real temperature compared with them replaces both.
    e.Tmaxx = -1e20;
    e.Tminn = 1e20;
    e.IANLSW = 0;
    e.NFLUT = 0;
    // A blank means the question is still open; flood_point_question asks only in that state and
    // then stores 'j' or 'n'.
    e.FLUTANTWORT = ' ';
    e.NVERT = -1;
    e.SEKTAG = common::SECONDS_PER_DAY;
    e.NWARN = 0;
    e.mattab.numbers = {0, 0, 0};
    e.TLUFTMON.fill(0.0);
    e.SIGMA = {0.02, 0.02, 0.02, 0.00434};
    e.ETAGAS = double(0.35f);
    e.ETAEL = double(0.4f);
    e.XANTRIEB = 1.0;
    e.SAEND = 1.0;
    e.ZSTEUER = -99;
    e.IFILM = 0;
    state.stoffdir.IDATUM = {21, 10, 2014};
    state.stoffdir.NPROP = NSTOFF;
    state.stoffdir.NLIQ = NSTOFF2;
}

// Right-aligns the name in the narrowest field of 10, 20 and so on up to 80 characters that holds
// a four-character extension starting at LJOB, which ends at LJOB + 3. LJOB 7 still fits width 10,
// LJOB 8 needs 20. "job.dia" with LJOB 4 gets three leading blanks; a name as long as the field or
// longer is cut to the field width.
std::string file_question_name(std::string_view name, int LJOB) {
    int width = 80;
    for (int w = 10; w <= 70; w += 10) {
        if (LJOB <= w - 3) {
            width = w;
            break;
        }
    }
    const std::size_t W = static_cast<std::size_t>(width);
    if (name.size() >= W) return std::string(name.substr(0, W));
    return std::string(W - name.size(), ' ') + std::string(name);
}

// Estimates megabytes of 10^6 bytes at 8 bytes per value. The constant terms alone make 590200
// values, or about 4.72 MB. With the preset NBAND of 6, each cell adds 48 values here and one more
// in the return line.
double memory_demand(const EWSCOM& e, int property_count) {
    // The sum is kept in single precision and rounded after each term, so reordering the terms or
    // switching to double can change the last digits.
    float sum = float(2 * e.MAXSTEP);
    for (const long long term :
         {540000LL, static_cast<long long>(NSTOFF), static_cast<long long>(NSTOFF2),
          250LL * property_count, 160LL * e.kma, 6LL * e.nstress, (2LL * e.NBAND + 36) * e.NZELLEN})
        sum += float(term);
    return (double(sum) + 10000.0 + e.NZELLEN) * 8.0 / 1000000.0;
}

// Returns 's' to save, 'l' to load, and 'n' for any other letter. Loading needs an existing file:
// if it is missing, the name is shown and the run stops with the error code after Enter.
char restart_question(const std::string& restart_file) {
    console::write_line();
    console::write_line(kRestartQuestion);
    std::string answer(1, read_letter());
    common::LOWERN(answer, 1);
    if (answer[0] == 's') return 's';
    if (answer[0] == 'l') {
        if (common::UnitTable::exists(common::trim_right(restart_file))) return 'l';
        console::write_line(kRestartMissing);
        console::write_line(" filename: " + common::fixed_length(restart_file, 80));
        wait_for_enter();
        common::stop_run(common::EXIT_ERROR);
    }
    return 'n';
}

// Applies only to media from 0 upwards with a positive IKM1. A decision already made is just
// logged, and a new answer is stored so that a later call does not ask again.
void flood_point_question(State& state) {
    EWSCOM& e = state.ewscom;
    if (e.IMEDIUM < 0 || e.IKM1 <= 0) return;
    // Test NFLUT before FLUTANTWORT: a "no" sets both, and the other order would log a refused
    // reduction as allowed.
    if (e.NFLUT < 0) {
        write_error_file(state.units, kFloodNotAllowed);
    } else if (e.FLUTANTWORT != ' ') {
        write_error_file(state.units, kFloodAllowed);
    } else {
        console::write_line();
        console::write_line(kFloodQuestion);
        const char c = read_letter();
        if (c == 'N' || c == 'n') {
            e.FLUTANTWORT = 'n';
            e.NFLUT = -1;
            write_error_file(state.units, kFloodNotAllowed);
        } else {
            e.FLUTANTWORT = 'j';
            write_error_file(state.units, kFloodAllowed);
        }
    }
}

// The flood question is passed as a callback, so ask_print_stop determines when it is put to the
// user.
int print_stop_question(State& state) {
    return ask_print_stop(state.ewscom.nstress, 0, [&] { flood_point_question(state); });
}

void end_utube_run(State& state) {
    EWSCOM& e = state.ewscom;
    common::UnitTable& units = state.units;
    if (units.is_open(UNIT_ALLE_RES)) units.close(UNIT_ALLE_RES);
    if (units.is_open(UNIT_ERROR_FILE)) units.close(UNIT_ERROR_FILE);
    if (e.NSONDE3D > 0 && units.is_open(e.IUEWS)) units.close(e.IUEWS);
    // NWARN has been counted up since preset_utube, among others by the material listing and the
    // load profile notice.
    if (e.NWARN > 0) {
        console::write_line();
        console::write_line(kCheckErrorFile);
    }
}

// Runs a whole job in a fixed order: presets, job input, property tables, time steps, arrays,
// additional input, result files, then the calculation. The count is the number of properties,
// passed both to the table readers and to the memory estimate.
void SIMULU(State& state, int count, std::span<const std::string> records) {
    EWSCOM& e = state.ewscom;
    UTubeRun run;
    JobValues& job = run.job;
    preset_utube(state);
    job.STRESSW.assign(static_cast<std::size_t>(MAX_STRESS_PERIODS) * STRESS_COLUMNS, 0.0);

    // The job from the dialog or the job file.
    const std::string dia = put_extension(state.job_name, e.LJOB, ".dia");
    console::write_line();
    console::write_line(kSourceQuestion);
    console::write_line(std::string(kFromFile) + file_question_name(dia, e.LJOB) + " ?");
    run.input_mode = file_letter();
    if (run.input_mode == 'f') {
        LESDIA(state, job);
    } else {
        EWinputdia(state, job);
    }
    write_error_file(state.units, state.TEXTTAB.empty() ? "" : state.TEXTTAB[0]);

    // Both tables get their full size before LESSTF1 or LESSTF2 receives them.
    run.STOFFTAB.assign(NSTOFF, 0.0);
    run.FLUESSTAB.assign(NSTOFF2, 0.0);
    if (e.IMEDIUM == 0) {
        LESSTF1(state, run.STOFFTAB, run.FLUESSTAB, e.IMEDIUM, records, e.mattab, count);
    } else {
        LESSTF2(state, run.STOFFTAB, run.FLUESSTAB, e.IMEDIUM, records, e.mattab, count);
    }
    e.NSTARTVERT = -1;
    console::write_line(std::string(51, '-'));
    console::write_line();
    if (const Fluid* fluid = fluid_of(e.IMEDIUM)) console::write_line(fluid->notice);

    ZEITZAEHL(job.TAG, job.MONAT, job.TLAUF, e.nstress, e.MAXSTEP, run.d, run.phases, e.IMODUS,
              e.BETRSTD, job.ANLTYP, job.MODBUCH, e.NZSCHRITT);
    long_run_notice(state.units, static_cast<long long>(e.MAXSTEP) - 1000,
                    static_cast<long long>(e.ima) * e.kma);
    // Set ahead of the allocation and the memory estimate, which reads it. With ima 50 and kma 40
    // there are 2000 cells.
    e.NZELLEN = e.ima * e.kma;
    UTubeArrays a;
    allocate_utube_arrays(e, a);
    state.water_cells.kma = e.kma;
    // A negative kma is raised to 0, since converting it to an unsigned size would request an
    // enormous block.
    state.water_cells.cells.assign(
        static_cast<std::size_t>(SAEULE_COLUMNS) * static_cast<std::size_t>(std::max(e.kma, 0)), {});
    state.borehole_logs.kma = e.kma;
    state.borehole_logs.entries.assign(
        4 * static_cast<std::size_t>(SAEULE_COLUMNS) * static_cast<std::size_t>(std::max(e.kma, 0)), {});
    std::vector<int> ethanol(static_cast<std::size_t>(std::max(e.nstress, 0)), 0);

    // The additional input file and its load profile.
    const std::string inp = put_extension(state.job_name, e.LJOB, ".inp");
    console::write_line(std::string(kFromFile) + file_question_name(inp, e.LJOB) + " ?");
    run.inp_letter = file_letter();
    if (run.inp_letter == 'f') {
        int profiles = 0;
        LESAUSL(state, run.keywords, profiles, UNIT_ADDITIONAL_INPUT);
        if (profiles > 0) {
            write_error_file(state.units, kLoadNotice);
            ++e.NWARN;
        }
    }

    e.TSPITZE = 0.0;
    TimeRegimeLists lists{a.NSTEP,       a.TPEND,  a.QPER,   a.TKOPF,    a.TSTEP,     a.IPERART,
                          a.PHASENLISTE, a.NPHASE, a.NPSTEP, a.TVORLAUF, a.JAHRMONAT, 0};
    ZEITREGIME(state, job, run.d, run.phases, lists, run.STOFFTAB, run.FLUESSTAB, run.keywords);
    // Keeps the extremes as they stand after the time regime, before the additional input and the
    // preparation run.
    run.Tmaxx_kept = e.Tmaxx;
    run.Tminn_kept = e.Tminn;

    // The layout is built first with mode 0 so that LESINP works on filled arrays. Only if slot 34
    // of the keywords then holds 34 is it built again in that mode.
    BOHRGEOM(state, job, a, 0);
    e.TLUFT = -1e10;
    if (run.inp_letter == 'f') {
        write_error_file(state.units, kInputNotice);
        AdditionalInputArrays x =
            additional_input_arrays(a, ethanol, run.STOFFTAB, run.keywords, job.MONAT);
        LESINP(state, x, state.field_reader_memory);
        if (run.keywords[KEYWORD_REDO_LAYOUT - 1] == KEYWORD_REDO_LAYOUT)
            BOHRGEOM(state, job, a, KEYWORD_REDO_LAYOUT);
    }
    // Comes after LESINP, which is handed the same five arrays, so that values from the additional
    // input enter the heat capacities.
    WAERMEKAP(a.CGW, a.CGF, a.POR, a.ROG, a.ROF);

    material_listing(state, a);
    run.result_name = open_result_files(state);

    console::write_line();
    console::write_formatted(kMemoryFormat, {memory_demand(e, count)});

    // Built from a copy, so the job name keeps its own ending. LJOB already lies behind the fluid
    // suffix, which gives "job_h2o.sav" and keeps the saved temperatures of different fluids
    // apart.
    run.restart_file = state.job_name;
    run.restart_file = put_extension(run.restart_file, e.LJOB, ".sav");
    run.restart = restart_question(run.restart_file);

    IVOR(state, run, a);
    run.print_stop = print_stop_question(state);
    run_stress_periods(state, run, a);
    end_utube_run(state);
}

}  // namespace calvex
