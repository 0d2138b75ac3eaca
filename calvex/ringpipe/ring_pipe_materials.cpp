// MATDIAR. The job file is read whole, cut before its old material block (or
// kept whole with an empty record behind it), written with the new block
// beside it and moved over it, so that a failed write leaves the old file
// and no temporary behind.
#include "calvex/ringpipe/ring_pipe_materials.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "calvex/jobinput/dialog_console.h"
#include "calvex/jobinput/job_error_file.h"
#include "calvex/utube/file_replacement.h"
#include "common/console.h"
#include "common/edit_format.h"
#include "common/lower_case.h"
#include "common/one_based.h"
#include "common/paths.h"
#include "common/stop.h"

namespace calvex::ringpipe {
using common::at;

namespace {

namespace console = common::console;

// Each material row takes six values in the order number, four properties, name; choice_table must
// supply them in exactly this order for three rows.
constexpr const char* kChoiceFormat =
    "(' Material der Rohre bei Wasser-Zirkulation',/,"
    "'             Nr.  Dichte,kg/m3  sp.Waerme Leitfaehigk. Rauigkeit,m  Material',/,"
    "' Zentralrohr: ',I2,2X,4(1PE10.3,2X),3X,A15,/,"
    "' Ringrohre:   ',I2,2X,4(1PE10.3,2X),3X,A15,/,"
    "' Verfüllung:  ',I2,2X,4(1PE10.3,2X),3X,A15,/,"
    "' ACHTUNG: wenn Materialdaten geändert werden, beachte, dass Nr. auch geändert werden muss "
    "!',/)";
constexpr const char* kQuestionFormat =
    "(/,' Materialarten/Daten akzeptiert (A) oder',/,"
    "' Vorgabe anderer Materialarten (m) oder Vorgabe neuer Stoffwerte (s), (A,m,s) ?')";
constexpr const char* kListHeader =
    "(/,' Materialarten der Rohre ',/,' Nr.  Dichte,kg/m3  sp.Waerme Leitfaehigk. Rauigkeit,m')";
constexpr const char* kListRow = "(2X,I2,2X,4(1PE10.3,2X),A15)";
constexpr std::string_view kNumbersPrompt =
    " Nr. für Zentralrohr, Nr. für Ringrohre, Nr. für Verfüllung ?";
constexpr std::array<std::string_view, 3> kValuePrompts = {
    " Nr. Zentralrohr, 4 x Datenwerte nach obiger Reihenfolge ?",
    " Nr. Ringrohre, 4 x Datenwerte nach obiger Reihenfolge ?",
    " Nr. Verfüllung, 4 x Datenwerte nach obiger Reihenfolge ?"};
constexpr const char* kFinalFormat = "(/,' Endgültige Auswahl der Materialarten:')";
// Has to be the beginning of kBlockTitle. If the two drift apart, the old block is no longer found
// and each run adds another one.
constexpr std::string_view kMarker = "--- Verwendete Materialart";
constexpr std::string_view kBlockTitle =
    "--- Verwendete Materialarten der Rohre/Verfüllung -----------------";
constexpr std::string_view kBlockColumns =
    " Nr.  Dichte(kg/m3)  sp.Waerme(J/kgK) W.-Leitf.(W/mK) Rauigkeit(m)     Name             "
    "Verwendung";
constexpr std::array<const char*, 3> kBlockRows = {
    "(I2,4X,4(1PE10.3,6X),1X,A15,2X,'Zentralrohr')",
    "(I2,4X,4(1PE10.3,6X),1X,A15,2X,'Ringrohre')",
    "(I2,4X,4(1PE10.3,6X),1X,A15,2X,'Verfüllung')"};
constexpr const char* kEqualFormat =
    "(/,' ACHTUNG: Wenn man die Materialeigenschaften direkt in der Datei geändert hatte, müssen "
    "die Nr. unterschiedlich sein !',/,'          ändere Nr. oder ändere Materialarten im Dialog "
    "!, weiter mit ENTER')";
// The link code leaves out a resistance whose conductivity is not positive, so a plain 0 would act
// as no resistance at all, the opposite of an insulating pipe.
constexpr double kLeastConductivity = 1e-30;
constexpr const char* kMissingMaterial =
    "(1X,'FEHLER: Material Nr.',I3,' des Jobs ohne Stoffwerte in den Stoffdaten \"Calvex.stf\" !')";

// Numbers must pass this test before they index MATDATR or MATNAMR.
bool valid(int n) { return n >= 1 && n <= RING_MATERIALS; }

// A name as its 15-character field (a shorter text would be right-aligned).
std::string name15(const std::string& name) { return common::fixed_length(name, 15); }

std::vector<std::string> choice_table(const EWSCOMR& r, const std::array<int, 3>& M) {
    std::vector<common::FVal> values;
    std::vector<std::string> names;
    // The values are built from views into these strings. Without the reserve a growing vector
    // could move the strings and leave the earlier views dangling.
    names.reserve(3);
    for (int n : M) {
        const auto& d = r.MATDATR[at(n)];
        values.insert(values.end(), {n, d[0], d[1], d[2], d[3]});
        names.push_back(name15(r.MATNAMR[at(n)]));
        values.emplace_back(std::string_view(names.back()));
    }
    return common::format_records(kChoiceFormat, values);
}

void ask_numbers(std::array<int, 3>& M) {
    for (;;) {
        console::write_line(kNumbersPrompt);
        // Works on a fresh copy for each attempt, so M changes only when all three numbers were
        // read and are valid; a partly read record leaves no trace.
        std::array<int, 3> typed = M;
        if (read_free({typed[0], typed[1], typed[2]}) == common::IO_OK &&
            std::all_of(typed.begin(), typed.end(), valid)) {
            M = typed;
            return;
        }
        before_asking_again();
    }
}

void ask_values(EWSCOMR& r, std::array<int, 3>& M) {
    for (std::size_t u = 0; u < 3; ++u) {
        for (;;) {
            console::write_line(kValuePrompts[u]);
            int n = 0;
            std::array<double, 4> v{};
            // The tests run from left to right, so the ranges are checked only for a record that
            // was read and has a usable number. An n left at 0 fails valid().
            if (read_free({n, v[0], v[1], v[2], v[3]}) == common::IO_OK && valid(n) &&
                typed_in_range({{v[0], Range::material, "Dichte"},
                                {v[1], Range::material, "spez.Wärme"},
                                {v[2], Range::amount_not_negative, "Wärmeleitfähigkeit"},
                                {v[3], Range::length_or_zero, "Rauhigkeit"}})) {
                M[u] = n;
                // Overwrites the row of the number typed, which need not be the one in use before;
                // the name stays. If the same number is typed for two uses, the later values hold
                // for both: 4 for Zentralrohr and again for Ringrohre leaves one row 4.
                r.MATDATR[at(n)] = v;
                break;
            }
            before_asking_again();
        }
    }
}

void rewrite_job_file(State& state, const std::array<int, 3>& M) {
    common::UnitTable& units = state.units;
    EWSCOMR& r = state.ewscomr;
    const int unit = r.IUDIAR;
    std::filesystem::path path;
    // The file behind the open unit has priority over the name built from the job. The unit is
    // closed so that the file can be opened again and read from its first record.
    if (units.is_open(unit)) {
        path = units.file_of(unit).value_or(std::filesystem::path());
        units.close(unit);
    }
    if (path.empty()) {
        // LJOBR is the 1-based position where the extension starts: for the job name "test" and
        // LJOBR = 5 the first four characters are kept.
        const std::string name = state.job_name.substr(0, static_cast<std::size_t>(r.LJOBR - 1));
        path = common::resolve_path(name + ".dia");
    }
    std::vector<std::string> records;
    bool found = false;
    units.open_or_stop(unit, path.string(), common::OpenStatus::old_file);
    std::string record;
    while (units.read_record(unit, record) == common::IO_OK) {
        // Everything from the marker record on is dropped, including any text behind the old
        // block. The marker has 26 characters, so within the first 28 it may be indented by at
        // most two.
        if (record.substr(0, 28).find(kMarker) != std::string::npos) {
            found = true;
            break;
        }
        records.push_back(record);
    }
    units.close(unit);
    // The empty record separates a first block from the job data. It lies before the marker, so
    // later rewrites keep it and add no second one.
    if (!found) records.emplace_back();
    records.emplace_back(kBlockTitle);
    records.emplace_back(kBlockColumns);
    for (std::size_t u = 0; u < 3; ++u) {
        const auto& d = r.MATDATR[at(M[u])];
        // The rows carry the values as accepted, before MATDIAR raises a conductivity of 0.
        records.push_back(common::format_line(
            kBlockRows[u], {M[u], d[0], d[1], d[2], d[3], name15(r.MATNAMR[at(M[u])])}));
    }
    std::string bytes;
    for (const std::string& line : records) bytes += line + '\n';
    write_file_replacing(units, path, bytes);
}

// Every material the job uses has its values: a number that neither the
// property data nor the job file gave leaves a row of zeros. A conductivity
// of 0 (an insulating pipe) is raised to a tiny one below; the roughness
// may be 0.
void require_values(const EWSCOMR& r, const std::array<int, 3>& M) {
    for (int n : M) {
        const auto& d = r.MATDATR[at(n)];
        if (in_range(d[0], Range::material) && in_range(d[1], Range::material) &&
            in_range(d[2], Range::amount_not_negative) && in_range(d[3], Range::length_or_zero))
            continue;
        // Reached before the job file is rewritten, so a stop here leaves the file as it was.
        console::write_formatted(kMissingMaterial, {n});
        wait_for_enter();
        common::stop_run(common::EXIT_ERROR);
    }
}

}  // namespace

void MATDIAR(State& state, int& central, int& ring, int& backfill) {
    EWSCOMR& r = state.ewscomr;
    std::array<int, 3> M = {central, ring, backfill};
    // The three numbers index the material tables from here on, so the caller must pass valid ones
    // even if the user is going to change them.
    VERIFY(std::all_of(M.begin(), M.end(), valid), "material number outside 1..10");
    for (const std::string& line : choice_table(r, M))
        write_console_and_error_file(state.units, line);

    console::write_formatted(kQuestionFormat, {});
    std::string answer(1, read_letter());
    common::LOWERN(answer, 1);
    // Any letter other than m or s counts as acceptance of the materials shown.
    const char letter = answer[0] == 'm' || answer[0] == 's' ? answer[0] : 'a';
    if (letter != 'a') {
        console::write_formatted(kListHeader, {});
        for (int n = 1; n <= RING_MATERIALS; ++n) {
            const auto& d = r.MATDATR[at(n)];
            console::write_formatted(kListRow,
                                     {n, d[0], d[1], d[2], d[3], name15(r.MATNAMR[at(n)])});
        }
        if (letter == 'm') {
            ask_numbers(M);
        } else {
            ask_values(r, M);
        }
        // The final table goes to the error file only, and only after a change; accepted materials
        // were already written there above.
        write_error_file(state.units, kFinalFormat, {});
        for (const std::string& line : choice_table(r, M)) write_error_file(state.units, line);
    }
    // The order matters: values are checked first so that no incomplete block is written, and the
    // file is written before the conductivities are raised, so it keeps a 0 as entered.
    require_values(r, M);
    rewrite_job_file(state, M);
    // Equal numbers, such as 3, 5, 3, are only reported; the run goes on with them.
    if (M[0] == M[1] || M[0] == M[2] || M[1] == M[2]) {
        console::write_formatted(kEqualFormat, {});
        wait_for_enter();
    }
    // Changes the shared table itself, so whoever reads these rows later sees the raised value. A
    // material used twice is simply handled twice.
    for (int n : M) {
        double& lambda = r.MATDATR[at(n)][2];
        if (lambda <= kLeastConductivity) lambda = kLeastConductivity;
    }
    // The caller's numbers are set only here, after the checks have passed and the file is
    // written.
    central = M[0];
    ring = M[1];
    backfill = M[2];
}

}  // namespace calvex::ringpipe
