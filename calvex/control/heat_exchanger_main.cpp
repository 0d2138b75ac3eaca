// The main program of Calvex.
#include "calvex/control/heat_exchanger_main.h"

#include "calvex/jobinput/dialog_console.h"
#include "calvex/jobinput/property_loading.h"
#include "calvex/control/technology_drivers.h"
#include "common/console.h"
#include "common/lower_case.h"
#include "common/paths.h"
#include "common/stop.h"

namespace calvex {

namespace console = common::console;

namespace {

constexpr const char* kNameFile = "Calvex.nam";
constexpr const char* kNameFileMissing =
    " Name-Datei \"Calvex.nam\" in der Programm-Directory nicht vorhanden/leer !";
constexpr const char* kNameError = "FEHLER im Namen des Jobs, siehe file Calvex.nam !";
constexpr const char* kNameErrorFormat = "(1X,'Ende des Pfades =',I4,'  Ende des Namens =',I4)";
constexpr const char* kLengthError = "FEHLER Name des Jobs, siehe file Calvex.nam !";
constexpr const char* kLengthErrorFormat =
    "(1X,'Länge Pfadname =',I4,' Gesamt-Name =',I4,'  max. Werte 60 bzw. 76 !')";
// Both limits are compared with the positions LPFAD and LJOB themselves, which lie one beyond the
// text they delimit.
constexpr int kMaxLPFAD = 60;
constexpr int kMaxLJOB = 76;

constexpr std::string_view kBanner[] = {
    " #####  Simulation der Erdwärmegewinnung, C a l v e x, Version 1.3 (09/2015) ##### ",
    "   ZIRKULATIONS - Technologie mit Wasser, Sole, Kältegemische "
    "für U-Rohr, Doppel-U-Rohr, Koaxial- und Ringrohr-Komplettierung  und",
    "   DIREKT - VERDAMPFER - Technologie mit Propan, Kohlendioxid, Ethan, Ammoniak ",
    "",
    "    Wähle: ---  Wasserzirkulation in : U-Rohr,  Doppel-U-Rohr, Koaxial - Bauweise bzw. "
    "Direktverdampfersonde (u) oder",
    "           ---  Ringrohrsonde mit Wasserzirkulation (r) ?",
};

constexpr std::string_view kDescriptionU[] = {
    "   ZIRKULATIONS - Technologie mit Wasser, Sole oder Kältegemische "
    "für U-Rohr, Doppel-U-Rohr, Koaxial-Komplettierung oder",
    "   DIREKT - VERDAMPFER - Technologie mit Propan, Kohlendioxid, Ethan, Ammoniak ",
    "   -- Wärmestrom zur Erdwärmesonde,",
    "   -- Gefrieren und Auftauen von Porenwasser,",
    "   -- Druckabfallberechnung in Rohren",
    "   -- Thermodynamik der Systemfluide mit Phasenwechsel,",
    "   -- Kopplung mit Orvane für 3D-Sondenfeldsimulation,",
    "   -- Optimierung von Anlagen.",
};

constexpr std::string_view kDescriptionR[] = {
    "   ZIRKULATIONS - Technologie mit Wasser, Sole oder Kältegemische für Ringrohrsonden ",
    "   -- Wärmestrom zur Erdwärmesonde,",
    "   -- Gefrieren und Auftauen von Porenwasser,",
    "   -- Druckabfallberechnung in Rohren",
    "   -- Kopplung mit Orvane für 3D-Sondenfeldsimulation,",
    "   -- Optimierung von Anlagen.",
};

constexpr const char* kPowerNote =
    " ACHTUNG: Geforderte Wärmeleistung ist immer Gesamtleistung Erdwärme + Wärmepumpe !";

// Reports a failure of the start-up, waits for a typed line and stops.
[[noreturn]] void stop_after_wait() {
    // The wait keeps the message on the screen until the user has seen it, since a console window
    // may close with the program.
    wait_for_enter();
    common::stop_run(common::EXIT_ERROR);
}

}  // namespace

std::string read_name_file(State& state) {
    std::string record;
    // The status starts as an error, so a missing file, a failed open and a failed read all end in
    // the one message below.
    int status = common::IO_ERROR;
    if (common::UnitTable::exists(kNameFile) &&
        state.units.open(UNIT_NAME_FILE, kNameFile, common::OpenStatus::old_file) == 0) {
        status = state.units.read_record(UNIT_NAME_FILE, record);
    }
    if (status != common::IO_OK) {
        console::write_list({kNameFileMissing});
        stop_after_wait();
    }
    return record;
}

// The whole record is scanned, also beyond 180 characters, so that a name
// that does not fit the buffer is refused by the length check instead of
// being cut into another name.
void parse_job_name(std::string_view record, int& LJOB, int& LPFAD) {
    LJOB = 0;
    LPFAD = 1;
    bool name_end_found = false;
    // The index is tested before it is decremented, so the unsigned count ends cleanly at 0 and an
    // empty record skips the loop, leaving LJOB = 0 and LPFAD = 1.
    for (std::size_t i = record.size(); i-- > 0;) {
        const char c = record[i];
        const int position = static_cast<int>(i) + 1;
        if (!name_end_found) {
            if (c == ' ') continue;
            name_end_found = true;
            // A final dot and no dot lead to the same result: "D:\a\test." has its dot at 10 and
            // "D:\a\test" ends at 9, so LJOB is 10 for both, and LPFAD is 6.
            LJOB = c == '.' ? position : position + 1;
        }
        // Scanning backwards, the first separator met is the last one of the record, so the scan
        // can stop here. A dot inside a directory name is never taken for the end of the name.
        if (c == '\\' || c == '/') {
            LPFAD = position + 1;
            break;
        }
    }
}

void set_job_name(State& state, std::string_view record) {
    int& LJOB = state.ewscom.LJOB;
    int& LPFAD = state.ewscom.LPFAD;
    parse_job_name(record, LJOB, LPFAD);
    // LPFAD >= LJOB means that no character is left for the name itself. "D:\a\" gives 6 for both,
    // and a lone dot gives 1 for both.
    if (LJOB == 0 || LPFAD >= LJOB) {
        console::write_list({kNameError});
        console::write_formatted(kNameErrorFormat, {LPFAD - 1, LJOB - 1});
        stop_after_wait();
    }
    if (LPFAD > kMaxLPFAD || LJOB > kMaxLJOB) {
        console::write_list({kLengthError});
        console::write_formatted(kLengthErrorFormat, {LPFAD - 1, LJOB - 1});
        stop_after_wait();
    }
    std::string& name = state.job_name;
    // The name is padded with blanks first, so that the four characters from LJOB on exist and are
    // overwritten without changing the length. With LJOB = 10 the extension fills characters 10 to
    // 13. The length check above has to come first, because it keeps the extension inside the
    // fixed length.
    name = common::fixed_length(record.substr(0, LJOB - 1), JOB_NAME_LENGTH);
    name.replace(LJOB - 1, 4, ".dia");
}

char ask_technology() {
    for (;;) {
        console::write_line();
        for (std::string_view line : kBanner) console::write_line(line);
        std::string answer(1, read_letter());
        // Lowering the letter before the test lets U and R pass too. Any other answer prints the
        // whole banner again.
        common::LOWERN(answer, 1);
        if (answer[0] == 'u' || answer[0] == 'r') return answer[0];
        before_asking_again();
    }
}

void confirm_technology(const State& state, char technology) {
    if (technology == 'u') {
        for (std::string_view line : kDescriptionU) console::write_line(line);
    } else {
        for (std::string_view line : kDescriptionR) console::write_line(line);
    }
    console::write_line(" " + std::string(106, '-'));
    console::write_line();
    console::write_line(kPowerNote);
    console::write_line();
    // The cut at LJOB - 1 drops the extension and the padding, so set_job_name must have run
    // before.
    console::write_list(
        {"Job-Name : ", std::string_view(state.job_name).substr(0, state.ewscom.LJOB - 1)});
}

std::span<const std::string> records_for_technology(const PropertyLineTable& table, char technology,
                                                    int& count) {
    const std::span<const std::string> records(table.records);
    // With m = 12 and n = 30, technology u gets 18 records starting at index 12, and technology r
    // the first 11. The marker at index 11 goes to neither.
    if (technology == 'u') {
        count = table.n - table.m;
        return records.subspan(static_cast<std::size_t>(table.m));
    }
    count = table.m - 1;
    // Without a marker count is -1. It must not be converted to an unsigned size, where it would
    // become a huge length, so the view is then empty.
    return records.first(static_cast<std::size_t>(count > 0 ? count : 0));
}

void EWSMAIN(State& state) {
    state.stoffdir.IDATUM = {21, 10, 2014};
    const std::string record = read_name_file(state);
    set_job_name(state, record);
    const char technology = ask_technology();
    confirm_technology(state, technology);

    load_property_data(state);
    // The text table is filled with blank lines of full width before a driver sees it, so every
    // line exists and has the same length.
    state.TEXTTAB.assign(TEXTTAB_LINES, std::string(TEXTTAB_WIDTH, ' '));

    PropertyLineTable& table = state.property_lines;
    // Without the marker record the division into the two technologies' lines
    // is unknown: technology r would run without its pipe and liquid data.
    if (table.m == 0) {
        if (technology == 'r') {
            common::stop_run(common::EXIT_ERROR,
                             " FEHLER: Stoffdatei \"Calvex.stf\" ohne Marke \"###2D-Daten\"  !");
        }
        common::console::write_line(
            " WARNUNG: Stoffdatei \"Calvex.stf\" ohne Marke \"###2D-Daten\", alle Zeilen gelten "
            "für Technologie u  !");
    }
    int count = 0;
    // This is a view into table.records and not a copy. The table must stay unchanged until the
    // driver has returned, which is why it is emptied only at the end.
    const std::span<const std::string> records = records_for_technology(table, technology, count);
    if (technology == 'u') {
        SIMULU(state, count, records);
    } else {
        SIMULR(state, state.ewscom.LPFAD, state.ewscom.LJOB, count, records);
    }
    // clear alone keeps the reserved memory; shrink_to_fit asks for it to be given back.
    table.records.clear();
    table.records.shrink_to_fit();
}

}  // namespace calvex
