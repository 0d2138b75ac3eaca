// MATDIA and WAERMEKAP.
#include "calvex/utube/materials.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "calvex/jobinput/dialog_console.h"
#include "calvex/jobinput/job_error_file.h"
#include "calvex/utube/file_replacement.h"
#include "common/console.h"
#include "common/edit_format.h"
#include "common/lower_case.h"
#include "common/paths.h"
#include "common/stop.h"

namespace calvex {

namespace {

namespace console = common::console;

// Runs the dialog for the three materials of a probe and, separately from it, corrects the
// specific heat of cells for water or ice in their pores. The dialog works in place on the
// caller's three numbers and on the material table inside the state: they are shown, changed if
// the user asks for it, checked, written into the job file and only then adjusted for the
// calculation. WAERMEKAP shares nothing with the dialog and touches only the arrays it is given.
constexpr std::string_view kColumnLine =
    "             Raum Nr.  Dichte,kg/m3  sp.Waerme Leitfaehigk. Material";
constexpr std::string_view kRowFormat = "(A,I2,2X,I2,2X,3(1P,E10.3,2X),3X,A15)";
constexpr std::string_view kChangeNote =
    " ACHTUNG: wenn Materialdaten geändert werden, beachte, dass Nr. auch geändert werden muss !";
constexpr std::string_view kListFormat = "(2X,I2,2X,3(1P,E10.3,2X),A15)";
// Has to stay a prefix of kBlockTitle: rewrite_job_file finds the block of an earlier run by this
// text, and without the match it would append a second block.
constexpr std::string_view kBlockMarker = "--- Verwendete Materialarten";
constexpr std::string_view kBlockTitle =
    "--- Verwendete Materialarten der Rohre/Verfüllung -----------------";
constexpr std::string_view kBlockColumns =
    "Raum Nr.  Dichte(kg/m3)  sp.Waerme(J/kgK) W.-Leitf.(W/mK)   Name       Verwendung";
constexpr std::string_view kBlockRowFormat = "(I2,2X,I2,4X,3(1P,E10.3,6X),1X,A15,2X,A)";
constexpr std::string_view kMissingMaterial =
    "(1X,'FEHLER: Material Nr.',I3,' des Jobs ohne Stoffwerte in den Stoffdaten \"Calvex.stf\" !')";
constexpr double kWaterHeat = 4190000.0;  // J/(m3 K)
constexpr double kIceHeat = 1930000.0;    // J/(m3 K)

// Wording for one kind of probe. Entry j of each array belongs to M[j], so the order of the
// materials has to be the same in all of them.
struct Texts {
    std::string_view heading;
    std::array<std::string_view, 3> labels;
    std::string_view numbers_prompt;
    std::array<std::string_view, 3> value_prompts;
    // First column of the block in the job file, 1 to 3 for water and 3 to 5 for direct
    // evaporation, whereas the dialog table counts 1 to 3 in both cases.
    std::array<int, 3> spaces;
    std::array<std::string_view, 3> uses;
};

const Texts kWater = {" Material der Rohre bei Wasser-Zirkulation",
                      {" Zentralrohr: ", " Aussenrohre: ", " Verfüllung:  "},
                      " Nr. für Zentralrohr, Nr. für andere Rohre, Nr. für Verfüllung ?",
                      {" Nr. Zentralrohr, 3 x Datenwerte nach obiger Reihenfolge ?",
                       " Nr. andere Rohre, 3 x Datenwerte nach obiger Reihenfolge ?",
                       " Nr. Verfüllung, 3 x Datenwerte nach obiger Reihenfolge ?"},
                      {1, 2, 3},
                      {"Zentralrohr oder \"innerer\" U-Schenkel", "Andere Rohre", "Verfüllung"}};
const Texts kRefrigerant = {" Material der Rohre bei Direktverdampfung",
                            {" Verdampferrohr: ", " Heissgasrohr:   ", " Verfüllung:     "},
                            " Nr. für Verdampfer, Nr. für Rohre, Nr. für Verfüllung ?",
                            {" Nr. Verdampfer, 3 x Datenwerte nach obiger Reihenfolge ?",
                             " Nr. Rohre, 3 x Datenwerte nach obiger Reihenfolge ?",
                             " Nr. Verfüllung, 3 x Datenwerte nach obiger Reihenfolge ?"},
                            {3, 4, 5},
                            {"Verdampferrohr", "Andere Rohre", "Verfüllung"}};

// Guards row_of and the name lookups, which subtract 1 and index without a check of their own.
bool valid(int n) {
    return n >= 1 && n <= MATERIAL_COUNT;
}

const std::array<double, 3>& row_of(const MATTAB& t, int n) {
    return t.rows[static_cast<std::size_t>(n - 1)];
}

// Returns the lines instead of writing them, because MATDIA sends the first table to console and
// error file but the final one to the error file alone.
std::vector<std::string> selection_table(const MATTAB& t, const Texts& x,
                                         const std::array<int, 3>& M) {
    std::vector<std::string> lines = {std::string(x.heading), std::string(kColumnLine)};
    for (int j = 0; j < 3; ++j) {
        const auto& r = row_of(t, M[static_cast<std::size_t>(j)]);
        lines.push_back(common::format_line(
            kRowFormat,
            {x.labels[static_cast<std::size_t>(j)], j + 1, M[static_cast<std::size_t>(j)], r[0],
             r[1], r[2], t.names[static_cast<std::size_t>(M[static_cast<std::size_t>(j)] - 1)]}));
    }
    return lines;
}

// Reads three material numbers until all lie in 1..10.
void ask_numbers(const Texts& x, std::array<int, 3>& M) {
    for (;;) {
        console::write_line(x.numbers_prompt);
        // Reading goes into a copy, so a failed read or a number outside the range leaves M as it
        // was.
        std::array<int, 3> typed = M;
        if (read_free({typed[0], typed[1], typed[2]}) == common::IO_OK &&
            std::all_of(typed.begin(), typed.end(), valid)) {
            M = typed;
            return;
        }
        before_asking_again();
    }
}

// Reads a number and its three values for each material until they read and
// the number lies in 1..10.
void ask_values(MATTAB& t, const Texts& x, std::array<int, 3>& M) {
    for (std::size_t j = 0; j < 3; ++j) {
        for (;;) {
            console::write_line(x.value_prompts[j]);
            int n = 0;
            std::array<double, 3> v{};
            if (read_free({n, v[0], v[1], v[2]}) == common::IO_OK && valid(n) &&
                typed_in_range({{v[0], Range::material, "Dichte"},
                                {v[1], Range::material, "spez.Wärme"},
                                {v[2], Range::amount_not_negative, "Wärmeleitfähigkeit"}})) {
                // Number and values are taken over together, once all checks have passed, and the
                // name stays with the number. If one number is typed for two materials, the later
                // values replace the earlier ones and both materials use them.
                M[j] = n;
                t.rows[static_cast<std::size_t>(n - 1)] = v;
                break;
            }
            before_asking_again();
        }
    }
}

// The job file with its material block replaced (or appended after one
// empty record when it has none), written beside it and moved over it.
void rewrite_job_file(State& state, const MATTAB& t, const Texts& x, const std::array<int, 3>& M) {
    common::UnitTable& units = state.units;
    const int unit = state.ewscom.IUDIA;
    std::filesystem::path path;
    if (units.is_open(unit)) {
        path = units.file_of(unit).value_or(std::filesystem::path());
        units.close(unit);
    }
    if (path.empty()) {
        std::string name =
            state.job_name.substr(0, static_cast<std::size_t>(state.ewscom.LJOB - 1));
        path = common::resolve_path(name + ".dia");
    }
    std::vector<std::string> records;
    bool found = false;
    units.open_or_stop(unit, path.string(), common::OpenStatus::old_file);
    std::string record;
    // Copying ends at the marker and everything after it is dropped, so the material block has to
    // be the last part of the job file.
    while (units.read_record(unit, record) == common::IO_OK) {
        if (record.rfind(kBlockMarker, 0) == 0) {
            found = true;
            break;
        }
        records.push_back(record);
    }
    units.close(unit);
    // Later runs copy this blank record along with the others before the marker, so it is not
    // added again and the file does not grow from run to run.
    if (!found) records.emplace_back();
    records.emplace_back(kBlockTitle);
    records.emplace_back(kBlockColumns);
    for (std::size_t j = 0; j < 3; ++j) {
        const auto& r = row_of(t, M[j]);
        records.push_back(common::format_line(
            kBlockRowFormat, {x.spaces[j], M[j], r[0], r[1], r[2],
                              t.names[static_cast<std::size_t>(M[j] - 1)], x.uses[j]}));
    }
    std::string bytes;
    for (const std::string& r : records) bytes += r + '\n';
    write_file_replacing(units, path, bytes);
}

// Every material the job uses has its values: a number that neither the
// property data nor the job file gave leaves a row of zeros. A conductivity
// of 0 (an insulating pipe) is raised to a tiny one below.
void require_values(const MATTAB& t, const std::array<int, 3>& M) {
    for (int n : M) {
        const auto& r = row_of(t, n);
        if (in_range(r[0], Range::material) && in_range(r[1], Range::material) &&
            in_range(r[2], Range::amount_not_negative))
            continue;
        console::write_formatted(kMissingMaterial, {n});
        wait_for_enter();
        common::stop_run(common::EXIT_ERROR);
    }
}

}  // namespace

void MATDIA(State& state, std::array<int, 3>& M) {
    EWSCOM& e = state.ewscom;
    MATTAB& t = e.mattab;
    const Texts& x = e.IMEDIUM < 0 ? kWater : kRefrigerant;
    VERIFY(std::all_of(M.begin(), M.end(), valid), "material number outside 1..10");

    for (const std::string& line : selection_table(t, x, M))
        write_console_and_error_file(state.units, line);
    write_console_and_error_file(state.units, kChangeNote);
    write_console_and_error_file(state.units, "");

    console::write_line();
    console::write_line(" Materialarten/Daten akzeptiert (A) oder");
    console::write_line(
        " Vorgabe anderer Materialarten (m) oder Vorgabe neuer Stoffwerte (s), (A,m,s) ?");
    std::string answer(1, read_letter());
    common::LOWERN(answer, 1);
    // An answer other than m or s counts as acceptance, so a slip of the key changes no material.
    e.MATANTWORT = answer[0] == 'm' || answer[0] == 's' ? answer[0] : 'a';

    if (e.MATANTWORT != 'a') {
        console::write_line();
        console::write_line(" Materialarten der Rohre ");
        console::write_line(" Nr.  Dichte,kg/m3  sp.Waerme Leitfaehigk. ");
        for (int n = 1; n <= MATERIAL_COUNT; ++n) {
            const auto& r = row_of(t, n);
            console::write_formatted(
                kListFormat, {n, r[0], r[1], r[2], t.names[static_cast<std::size_t>(n - 1)]});
        }
        if (e.MATANTWORT == 'm') {
            ask_numbers(x, M);
        } else {
            ask_values(t, x, M);
        }
        write_error_file(state.units, "");
        write_error_file(state.units, " Endgültige Auswahl der Materialarten:");
        for (const std::string& line : selection_table(t, x, M))
            write_error_file(state.units, line);
    }

    // Runs before the file is written, so a job whose material lacks values stops with its old
    // material block still in place.
    require_values(t, M);
    rewrite_job_file(state, t, x, M);

    // Equal numbers share one row, so the materials concerned cannot differ in their values. This
    // only warns: after RETURN the run goes on with the shared row.
    if (M[0] == M[1] || M[0] == M[2] || M[1] == M[2]) {
        console::write_line();
        console::write_line(
            " ACHTUNG: Wenn man die Materialeigenschaften direkt in der Datei geändert hatte, "
            "müssen die Nr. unterschiedlich sein !");
        console::write_line(
            "          ändere Nr. oder ändere Materialarten im Dialog !, weiter mit RETURN");
        wait_for_enter();
    }

    // Comes after the rewrite, so the job file keeps a conductivity of 0 while the table holds
    // 1e-30. With equal numbers the same row is visited twice, which changes nothing more.
    for (int n : M) {
        double& conductivity = t.rows[static_cast<std::size_t>(n - 1)][2];
        conductivity = std::max(conductivity, 1e-30);
    }
}

// Overwrites the heats in place, so a second call on the same arrays would count the pore filling
// twice. POR sets the number of cells, and the other arrays need to be at least as long.
void WAERMEKAP(std::span<double> CGW, std::span<double> CGF, std::span<const double> POR,
               std::span<const double> ROG, std::span<const double> ROF) {
    for (std::size_t n = 0; n < POR.size(); ++n) {
        const double phi = POR[n];
        if (phi <= 0.0 || phi > 1.0) continue;
        // Because of the division by ROG, the result times ROG is the heat per volume of the
        // saturated cell. For 800 J/(kg K), 2000 kg/m3 and a porosity of 0.25 it is (800 * 2000 *
        // 0.75 + 4190000 * 0.25) / 2000 = 1123.75.
        if (ROG[n] > 0.0) CGW[n] = (CGW[n] * ROG[n] * (1.0 - phi) + kWaterHeat * phi) / ROG[n];
        if (ROF[n] > 0.0) CGF[n] = (CGF[n] * ROF[n] * (1.0 - phi) + kIceHeat * phi) / ROF[n];
    }
}

}  // namespace calvex
