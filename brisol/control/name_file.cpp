// The name file orvane.nam, the job file list and the version banner.
//
// Names are kept as std::string without trailing blanks; a directory part
// ends at its last '\' or '/'. Where the original 80-character buffers would
// cut a name into another file's name, the name is refused instead.
#include "brisol/control/name_file.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "common/console.h"
#include "common/edit_format.h"
#include "common/lower_case.h"
#include "common/paths.h"
#include "common/stop.h"

namespace brisol {

namespace console = common::console;

namespace {

constexpr std::size_t kNameLength = 80;  // CHARACTER*80 of the names

// Formats of the job file list and the reports.
constexpr std::string_view FMT_OPENINFO = "(1X,A,' has been opened on unit',I5)";
constexpr std::string_view FMT_OPENINFO_BIN = "(1X,A,' has been opened unformatted on unit',I3)";
constexpr std::string_view FMT_LISTUNIT = "(1X,'The listing file output unit is',I5)";
constexpr std::string_view FMT_BASUNIT = "(' The Basic Package input unit is',I5)";
constexpr std::string_view FMT_NOTEXIST = "(' ERROR: file not existing: ',A80)";
constexpr std::string_view FMT_LISTROW =
    "(' ERROR in file \"modflow.in\" or \"name.mcd\" during READ FILE NAME in row = ',I5)";
constexpr std::string_view FMT_JOBOPEN = "(' ERROR: during OPEN  file ',A80)";
constexpr std::string_view FMT_RHONAME = "(' name = ',A80)";
constexpr std::string_view FMT_LISTRECORD = "('   row',I5,':',I7,1X,A)";
constexpr std::string_view FMT_BINARY_TEXT =
    "(' ERROR in the job file list: a text file on a negative (unformatted) unit',I7,' !')";
constexpr std::string_view FMT_UNIT_TWICE =
    "(' ERROR in the job file list: two records open unit',I7,' !')";
constexpr std::string_view NO_LISTING_RECORD =
    " ERROR in the job file list: no listing file (.lst) record, the listing file is missing !";
constexpr std::string_view FMT_MINTEST = "(A,A,'_',I1,'.min')";
constexpr std::string_view FMT_PATHLINE_IN = "('    Path/Name of Input-data files: ',A80)";
constexpr std::string_view FMT_PATHLINE_OUT = "('    Output path                  : ',A80)";

constexpr std::string_view TITLE = " #####  O r v a n e, version 3.2 (09/2015) ###";

// Shared by the console and the listing branch of BANNER, so a change here shows in both.
constexpr std::string_view DESCRIPTION[] = {
    " Orvane (3.2) for the shell of VISUAL MODFLOW (2.00) or Tarnvik ",
    " \"1-phase flow (liquid or gas) or 2-phase flow (liquid-gas, liquid-oil)",
    "                 and of Multi-Species Mass and Heat transport",
    "                  **  groundwater, density dependent liquids or gas flow     **",
    "                  **  two-phase water-gas or water-oil flow                  **",
    "                  **  multi-component reactive transport (PhreeqC)           **",
    "                  **  heat transport (temperature simulation)                **",
    "                  **  thermodynamics with phase exchange (e.g.CO2)           **",
    "                  **  double porosity (mobile + immobile)                    **",
    "                  **  time step optimization and FRONT LIMITATION algorithm  **",
    "                  **  geothermal heat/cold with Calvex - geothermal wells (ews.*) **",
    "                  **  block-centred finite differences, stress periods       **",
    "                  **  listing, budgets, observations and Tecplot files       **",
};

constexpr std::string_view SEPARATOR =
    " -----------------------------------------------------------------------";

constexpr std::string_view DATA_UNITS[] = {
    " ************  D a t a  U n i t s  f o r  I n  -  O u p u t  ***************",
    " Pressure unit: BAR ABSOLUTE (Gas) or METER (hydraulic head for Liquids)",
    " Concentration = mass of component / total mass of liquid or gas phase",
    " Concentration Unit: mg/kg (mg/l) for VISUAL MODFLOW, ppm = mg/kg for Tarnvik",
    " Temperature: degree Celsius (°C), Rate of sources/sinks: m3/time (standard conditions)",
    " **** Units for Screen-Output during computing: ****",
    " Pressure = Pa absolute, concentration = kg/kg, temperature = °C",
    "",
};

// A name as the 80-character buffer holds it (A80 writes all 80 characters).
std::string a80(std::string_view name) {
    return common::fixed_length(name, kNameLength);
}

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

// Position after the last directory separator among the first `limit`
// characters (1-based, Fortran style): 1 when there is none.
int position_after_last_separator(std::string_view text, std::size_t limit) {
    // The result is one more than the length of the directory part. For "in/run/job.mcd" the last
    // separator is character 7 and the result is 8; callers subtract 1 to get the path length or
    // the zero-based start of the name.
    const std::size_t n = std::min(text.size(), limit);
    for (std::size_t i = n; i > 0; --i) {
        if (is_separator(text[i - 1])) return static_cast<int>(i) + 1;
    }
    return 1;
}

// The wait keeps the message on the screen until the user answers; the run then ends with the
// error status.
[[noreturn]] void stop_after_pause() {
    wait_for_line();
    common::stop_run(common::EXIT_ERROR);
}

// The four characters starting at the first dot, lower-cased ("" without a dot).
std::string extension_at_first_dot(std::string_view name, std::size_t from = 0) {
    // The dot counts as one of the four characters, so "job.name.bas" gives ".nam" and "job.oc"
    // gives ".oc". A caller with a directory in the name passes its length as `from`, otherwise a
    // dot in the directory would be taken.
    const std::size_t dot = name.find('.', from);
    if (dot == std::string_view::npos) return {};
    return common::lower_copy(name.substr(dot, 4));
}

// Record 1 of the name file: the job file name (cut at the first double blank
// after its directory part), the input path and NINPATH.
void split_job_record(std::string record, std::string& jobfile, std::string& inpath, int& ninpath) {
    // The uncut record is kept because the length check below needs the characters beyond the
    // 80th, which the next line drops.
    const std::string full = record;
    if (record.size() > kNameLength) record.resize(kNameLength);
    common::LOWERN(record, static_cast<int>(kNameLength));
    ninpath = position_after_last_separator(record, kNameLength);
    jobfile = record;
    // Starting the search behind the directory part keeps a double blank inside a directory name
    // from ending the job file name. For "c:/run/job.mcd  note" ninpath is 8, the search starts at
    // 7 and the cut falls at 14, leaving "c:/run/job.mcd". A single blank stays part of the name.
    const std::size_t from = static_cast<std::size_t>(ninpath - 1);
    const std::size_t cut = jobfile.find("  ", from);
    if (cut != std::string::npos) jobfile.resize(cut);
    jobfile = std::string(common::trim_right(jobfile));
    // A name that runs on past the 80 characters would be cut into another name.
    if (cut == std::string::npos && full.size() > kNameLength && full[kNameLength] != ' ') {
        const std::size_t end = full.find("  ", from);
        common::check_name_length(common::trim_right(full.substr(0, end)), kNameLength,
                                  "job file in orvane.nam");
    }
    // The path keeps its closing separator, so a file name can be appended directly; it is empty
    // when the record has no separator.
    inpath = record.substr(0, from);
}

// Reads both records of the name file and opens the job file (both passes).
void read_name_file(State& state, int jobunit, int nameunit, std::string& jobfile,
                    std::string& outpath, int pass) {
    auto& units = state.units;
    auto& sc = state.STEUERCOM;
    auto& names = state.NAMENCOM;
    if (units.open(nameunit, "orvane.nam", common::OpenStatus::old_file) != 0) {
        console::write_line(
            common::list_directed_line({"ERROR during OPEN of name-file \"Orvane.NAM\"     !"}));
        stop_after_pause();
    }
    std::string record;
    if (units.read_record(nameunit, record) != common::IO_OK) {
        console::write_line(
            common::list_directed_line({"ERROR during READ of the input path/name     !"}));
        stop_after_pause();
    }
    split_job_record(record, jobfile, names.INPATH, sc.NINPATH);

    // A missing second record does not end the run, unlike the first: after a RETURN the output
    // goes to the input path. OUTPATH and NOUTPATH are set together because one gives the length
    // of the other.
    if (units.read_record(nameunit, record) != common::IO_OK) {
        console::write_line(
            " ERROR or NO output path/name, SET input path/name for output too  ! ");
        console::write_line(" GO ON with RETURN     !");
        wait_for_line();
        names.OUTPATH = names.INPATH;
        sc.NOUTPATH = sc.NINPATH;
    } else {
        // The position is one past the separator, so a value above 81 means the last separator
        // lies beyond character 80. A path of exactly 80 characters gives 81 and passes.
        if (position_after_last_separator(record, record.size()) >
            static_cast<int>(kNameLength) + 1) {
            common::check_name_length(common::trim_right(record), kNameLength,
                                      "output path in orvane.nam");
        }
        if (record.size() > kNameLength) record.resize(kNameLength);
        common::LOWERN(record, static_cast<int>(kNameLength));
        sc.NOUTPATH = position_after_last_separator(record, kNameLength);
        // Text behind the last separator is dropped: "out/run1" gives "out/", so a directory must
        // be written with its closing separator to count.
        names.OUTPATH = record.substr(0, static_cast<std::size_t>(sc.NOUTPATH - 1));
    }
    units.close(nameunit);

    // The extension is taken after the last separator, so that a dot in a
    // directory name (".\\job.mcd", "../run/job.mcd") does not hide it.
    const std::size_t jobbase =
        static_cast<std::size_t>(position_after_last_separator(jobfile, jobfile.size()) - 1);
    sc.SHELLMODE = extension_at_first_dot(jobfile, jobbase) == ".mcd" ? 1 : 0;
    // The name file is read in both passes; the message is limited to pass 1 so that it appears
    // once.
    if (pass == 1) {
        console::write_line(sc.SHELLMODE == 1
                                ? "*** In/Output with Pelko-Tarnvik, Go on     ! ***"
                                : "*** In/Output with VISUAL MODFLOW - shell, Go on   ! ***");
        console::write_line();
    }
    if (units.open(jobunit, jobfile, common::OpenStatus::old_file) != 0) {
        console::write_line(common::format_line(FMT_JOBOPEN, {a80(jobfile)}));
        stop_after_pause();
    }
    // The caller's outpath is a second copy of OUTPATH; whoever changes one later must change the
    // other too, as LESNAM does in its fallback.
    outpath = names.OUTPATH;
}

// Opens a listed input file that must exist: a missing one is reported
// (" ERROR: file not existing: ") and stops the run after a pause.
void open_listed_input(State& state, int unit, const std::string& fullname) {
    // Testing first lets a missing file be reported by its full name, with a pause, instead of
    // being left to open_or_stop.
    if (!common::UnitTable::exists(fullname)) {
        to_console_then_listing(state, state.PAKETCOM.IOUT,
                                common::format_line(FMT_NOTEXIST, {a80(fullname)}));
        stop_after_pause();
    }
    state.units.open_or_stop(unit, fullname, common::OpenStatus::old_file);
}

// The output-path test: OUTPATH + JOBNAME + "_1.min" must be creatable.
bool output_path_writable(State& state) {
    const auto& names = state.NAMENCOM;
    // JOBNAME must be set before the call. The name is built from the current OUTPATH, so a second
    // call after the fallback tests the input path.
    const std::string test =
        common::format_line(FMT_MINTEST, {names.OUTPATH, state.SCHALTER.JOBNAME, 1});
    const int unit = state.EINHEITCOM.OUTTESTUNIT;
    if (state.units.open(unit, test, common::OpenStatus::unknown) != 0) return false;
    state.units.close(unit);
    return true;
}

// Extensions of the files that a package reads or writes as text: such a
// file on a negative (binary) unit would be read as bytes.
bool is_text_package(std::string_view ext) {
    // Entries must be lower case and at most four characters with the dot, because they are
    // compared with the result of extension_at_first_dot.
    static constexpr std::string_view kText[] = {
        ".lst", ".bas", ".bpi", ".bcf", ".wel", ".drn", ".riv", ".evt", ".ghb", ".rch", ".hfb",
        ".chd", ".cal", ".lak", ".oc",  ".btn", ".adv", ".dsp", ".rc3", ".ss3", ".rct", ".ssm"};
    return std::find(std::begin(kText), std::end(kText), ext) != std::end(kText);
}

// The transport file kind of a shell-mode extension (.btn, .adv, .dsp, .rc3,
// .ss3: 0 to 4), -1 for any other.
int transport_kind(std::string_view ext) {
    // The position in this list is the transport kind: it selects unit 2025 + kind and the entry
    // of `targets` in LESNAM. A new or moved extension has to be changed in both places.
    static constexpr std::string_view kinds[] = {".btn", ".adv", ".dsp", ".rc3", ".ss3"};
    for (int k = 0; k < 5; ++k)
        if (ext == kinds[k]) return k;
    return -1;
}

// A record of the job file list as a fault report names it.
std::string list_record(int row, int unit, std::string_view name) {
    return common::format_line(FMT_LISTRECORD, {row, unit, std::string(name)});
}

// Reports a faulty job file list to the console and the listing; pause, stop.
[[noreturn]] void stop_on_list(State& state, int listunit, std::initializer_list<std::string> lines) {
    // Until a .lst record has been handled, listunit is still the value the caller of LESNAM
    // passed in.
    to_console_then_listing(state, listunit,
                            std::span<const std::string>(lines.begin(), lines.size()));
    stop_after_pause();
}

// Only reports; the caller decides what follows. LESNAM goes on with the input path after the
// first report and stops after the second.
void write_output_path_error(State& state) {
    const int iout = state.PAKETCOM.IOUT;
    to_console_then_listing(state, iout, "");
    to_console_then_listing(state, iout, " *** ERROR in Output-path: see file \"Brisol.nam\" !");
    to_console_then_listing(state, iout,
                            " (Path not existing or empty(=Leerstellen) in the path !)");
    to_console_then_listing(state, iout,
                            " Go on with RETURN with Output path = Input path  or STOP !");
}

}  // namespace

// A negative unit marks an unformatted file; it is shown by its absolute value, so -40 reads as
// unformatted on unit 40. An empty name is shown as one blank.
void OPENINFO(State& state, int listunit, int unit, std::string_view name) {
    std::string shown(common::trim_right(name));
    if (shown.empty()) shown.assign(1, ' ');
    const std::string line = unit < 0
                                 ? common::format_line(FMT_OPENINFO_BIN, {shown, std::abs(unit)})
                                 : common::format_line(FMT_OPENINFO, {shown, unit});
    to_console_then_listing(state, listunit, line);
}

// Works in stages that depend on each other: the name file gives the paths, the list then gives
// the units and the job name, and the job name gives the .rho and .sav names and the output test.
// The listing record should stand early in the list, since messages go to the old listunit until
// it is reached.
void LESNAM(State& state, int jobunit, int& basunit, int& listunit, int nameunit,
            std::string& rhoname, std::string& jobfile, std::string& outpath, PAKETCOM& unittable,
            int pass) {
    auto& units = state.units;
    auto& sc = state.STEUERCOM;
    auto& names = state.NAMENCOM;
    read_name_file(state, jobunit, nameunit, jobfile, outpath, pass);
    // Pass 0 needs only the paths and SHELLMODE; it returns with the job file open on jobunit and
    // the list unread.
    if (pass == 0) return;

    const std::string& inpath = names.INPATH;
    const std::size_t ninpath = static_cast<std::size_t>(sc.NINPATH);
    bool own_paths = false;
    bool lake_exists = false;
    std::string jobname;  // text from NINPATH up to three characters after the first dot
    struct Opened {
        int row, unit;
        std::string name;
    };
    std::map<int, Opened> opened;  // records by the unit they open
    bool listing_record = false;

    // Row 100 may only meet the end of the file: 99 records are accepted, a hundredth stops the
    // run even if it reads well.
    for (int row = 1; row <= 100; ++row) {
        int unit = 0;
        std::string name;
        const int status = units.read_list(jobunit, {unit, common::ReadTarget(name)});
        if (status == common::IO_END) break;
        if (status != common::IO_OK || row == 100) {
            console::write_line(common::format_line(FMT_LISTROW, {row}));
            stop_after_pause();
        }
        // A record with unit 0 is skipped before its name is looked at, but it still counts as a
        // row. If it is row 1, own_paths stays false for the whole list.
        if (unit == 0) continue;
        name = std::string(common::trim_right(name));
        common::check_name_length(name, kNameLength, "job file list");
        const std::size_t dot = name.find('.');
        // One-based position of the first dot, 0 without one. It sets the length limit below:
        // "job.bas" has f = 4 and may have up to 11 characters, a name without a dot up to 7.
        const std::size_t f = dot == std::string::npos ? 0 : dot + 1;
        // The first row alone decides for the whole list whether names carry their own paths; a
        // later name with a separator is still put behind the input path.
        if (row == 1 && name.find_first_of(":\\/") != std::string::npos) own_paths = true;

        std::string fullname;
        if (own_paths) {
            fullname = name;
        } else {
            // The original keeps f + 7 characters of the name; a longer name
            // would open another file, so it is refused rather than cut.
            common::check_name_length(name, f + 7, "job file list (name after its first dot)");
            fullname = inpath + name;
            common::check_name_length(fullname, kNameLength, "job file list (path and name)");
        }

        // Job name: from NINPATH up to three characters after the first dot
        // (the last record processed names the job); extension: the four
        // characters at the first dot of the file's own name.
        const std::string tail = fullname.size() >= ninpath - 1 ? fullname.substr(ninpath - 1) : "";
        const std::size_t tail_dot = tail.find('.');
        jobname = tail_dot == std::string::npos ? tail : tail.substr(0, tail_dot + 4);
        const std::size_t base =
            static_cast<std::size_t>(position_after_last_separator(fullname, fullname.size()) - 1);
        const std::string ext = extension_at_first_dot(fullname, base);

        // Tested before any file is opened, so the sections for .lst, .bas and .bpi below see only
        // positive units.
        if (unit < 0 && is_text_package(ext)) {
            stop_on_list(state, listunit,
                         {common::format_line(FMT_BINARY_TEXT, {unit}), list_record(row, unit, name)});
        }
        // The unit that will really be opened, not the listed one, is compared. Units -40 and 40
        // collide because the binary file is opened on 40, and in shell mode a .btn file listed on
        // 31 takes 2025 and leaves 31 free for another record.
        int target = std::abs(unit);
        if (sc.SHELLMODE == 1 && unit > 0) {
            const int kind = transport_kind(ext);
            if (kind >= 0) target = 2025 + kind;
        }
        if (const auto it = opened.find(target); it != opened.end()) {
            stop_on_list(state, listunit,
                         {common::format_line(FMT_UNIT_TWICE, {target}),
                          list_record(it->second.row, it->second.unit, it->second.name),
                          list_record(row, unit, name)});
        }
        // The record is entered before its file is opened, so a lake record whose file is missing
        // still occupies its unit in the duplicate test.
        opened.emplace(target, Opened{row, unit, name});

        if (ext == ".lst") {
            listing_record = true;
            listunit = unit;
            sc.LSTUNIT = unit;
            // The listing is opened before the first write to it, and an earlier listing of the
            // same name is replaced.
            units.open_or_stop(unit, fullname, common::OpenStatus::replace);
            to_console_then_listing(state, listunit, common::format_line(FMT_LISTUNIT, {unit}));
            OPENINFO(state, listunit, unit, fullname);
            continue;
        }
        if (ext == ".bas" || ext == ".bpi") {
            basunit = unit;
            open_listed_input(state, unit, fullname);
            to_console_then_listing(state, listunit, common::format_line(FMT_BASUNIT, {unit}));
            OPENINFO(state, listunit, unit, fullname);
            continue;
        }
        if (unit < 0) {
            // The unit table gets the positive number while OPENINFO gets the negative one, which
            // makes it report the file as unformatted. With status unknown the file need not exist
            // beforehand.
            units.open_or_stop(-unit, fullname, common::OpenStatus::unknown, common::Form::binary);
            OPENINFO(state, listunit, unit, fullname);
            continue;
        }
        // open_listed_input would also catch a missing file, but it writes to IOUT; here the
        // message goes to the listing unit of this list.
        if (ext == ".bcf" && !common::UnitTable::exists(fullname)) {
            to_console_then_listing(state, listunit,
                                    common::format_line(FMT_NOTEXIST, {a80(fullname)}));
            stop_after_pause();
        }
        // Unlike the other text inputs, a missing lake file does not stop the run. An existing one
        // falls through and is opened on its listed unit below.
        if (ext == ".lak") {
            lake_exists = common::UnitTable::exists(fullname);
            if (!lake_exists) {  // lake package off; the missing file is not created
                to_console_then_listing(state, listunit,
                                        common::format_line(FMT_NOTEXIST, {a80(fullname)}));
                continue;
            }
        }
        if (sc.SHELLMODE == 1) {
            // Same order as the extensions in transport_kind: kind 3 (.rc3) sets RCTUNIT to 2028,
            // kind 4 (.ss3) sets SSMUNIT to 2029. Outside shell mode these fields are left as the
            // caller set them.
            int* const targets[] = {&unittable.BTNUNIT, &unittable.ADVUNIT, &unittable.DSPUNIT,
                                    &unittable.RCTUNIT, &unittable.SSMUNIT};
            const int kind = transport_kind(ext);
            if (kind >= 0) {
                unit = 2025 + kind;
                *targets[kind] = unit;
            }
        }
        open_listed_input(state, unit, fullname);
        OPENINFO(state, listunit, unit, fullname);
    }
    units.close(jobunit);
    // Can only be tested after the whole list is read, because the listing record may stand in any
    // row.
    if (!listing_record) stop_on_list(state, listunit, {std::string(NO_LISTING_RECORD)});

    auto& sw = state.SCHALTER;
    // jobname still carries the extension here: "job.bas" becomes "job" and LJOBNAME 3. This must
    // come before the .rho and .sav names and the output test, which are built from JOBNAME.
    const std::size_t jobdot = jobname.find('.');
    if (jobdot != std::string::npos) jobname.resize(jobdot);
    sw.JOBNAME = jobname;
    sc.LJOBNAME = static_cast<int>(jobname.size());
    rhoname = inpath + sw.JOBNAME + ".rho";
    names.RESTARTNAME = inpath + sw.JOBNAME + ".sav";
    common::check_name_length(rhoname, kNameLength, "name of the transport job file");
    common::check_name_length(names.RESTARTNAME, kNameLength, "name of the restart file");

    // A RHOUNIT of zero or less is treated like a missing file, so the caller has to set a
    // positive unit before the call.
    if (!common::UnitTable::exists(rhoname) || unittable.RHOUNIT <= 0) {
        to_console_then_listing(state, sc.LSTUNIT, "  ERROR: Input file not existing  ! ");
        to_console_then_listing(state, sc.LSTUNIT,
                                common::format_line(FMT_RHONAME, {a80(rhoname)}));
        stop_after_pause();
    }
    OPENINFO(state, listunit, unittable.RHOUNIT, rhoname);
    units.open_or_stop(unittable.RHOUNIT, rhoname, common::OpenStatus::old_file);

    // The first failure switches OUTPATH, NOUTPATH and the caller's outpath to the input path
    // together and waits for a RETURN; the input path is then tested the same way, and a second
    // failure ends the run.
    if (!output_path_writable(state)) {
        write_output_path_error(state);
        names.OUTPATH = names.INPATH;
        sc.NOUTPATH = sc.NINPATH;
        outpath = names.OUTPATH;
        wait_for_line();
        if (!output_path_writable(state)) {
            write_output_path_error(state);
            wait_for_line();
            wait_for_line();
            common::stop_run(common::EXIT_ERROR);
        }
    }
    unittable.PHRUNIT = 0;
    // LAKEUNIT is nonzero only if a lake record was listed and its file was found; without a .lak
    // record lake_exists keeps its initial false.
    unittable.LAKEUNIT = lake_exists ? state.EINHEITCOM.LAKEFIXUNIT : 0;
}

// The sign of mode selects the target: 0 writes only the title to the console and ignores both
// paths, a negative value writes the full text to the console, and a positive value is itself the
// listing unit written to.
void BANNER(State& state, int mode, std::string_view inpath, std::string_view outpath) {
    if (mode == 0) {
        console::write_line();
        console::write_line();
        console::write_line(TITLE);
        console::write_line();
        return;
    }
    const std::string inline_ = common::format_line(FMT_PATHLINE_IN, {a80(inpath)});
    const std::string outline = common::format_line(FMT_PATHLINE_OUT, {a80(outpath)});
    if (mode < 0) {
        for (auto line : DESCRIPTION) console::write_line(line);
        console::write_line(SEPARATOR);
        console::write_line(" ***   It must exist the name-file \"Orvane.nam\"  !  ***");
        console::write_line(inline_);
        console::write_line(outline);
        // Splits the long console text so that the paths can be read before the units follow.
        wait_for_line();
        for (auto line : DATA_UNITS) console::write_line(line);
        return;
    }
    write_listing(state, mode, "");
    for (auto line : DESCRIPTION) write_listing(state, mode, line);
    write_listing(state, mode, SEPARATOR);
    write_listing(state, mode, inline_);
    write_listing(state, mode, outline);
    for (auto line : DATA_UNITS) write_listing(state, mode, line);
    // The question goes to the console although the text went to the listing, so the run waits
    // here for the user.
    console::pause(" Check units and path,  GO on with RETURN !");
}

}  // namespace brisol
