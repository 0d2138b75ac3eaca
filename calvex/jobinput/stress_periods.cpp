// STRESSEIN and STRESSDIA. Period table columns: 1 end time (days; mode t
// with water: time of the measured point, s), 2 power kW (> 0 heat taken
// from the ground), 3 head temperature °C or head pressure bar above
// atmospheric (mode t: input temperature), 4 maximum air-conditioning
// temperature (mode t: output temperature), 5 circulation rate l/s.
#include "calvex/jobinput/stress_periods.h"

#include <algorithm>
#include <array>

#include "calvex/jobinput/answer_words.h"
#include "calvex/jobinput/dialog_console.h"
#include "calvex/jobinput/value_check.h"
#include "common/console.h"
#include "common/lower_case.h"
#include "common/paths.h"
#include "common/stop.h"

namespace calvex {

namespace console = common::console;

namespace {

constexpr const char* kHeadQuestion = "(/,' Eingabe von Kopftemperatur (T) oder Kopfdruck (p) ?')";
constexpr const char* kHeaderWater = "(1X,'Stressperiode = ',I4,', Medium = ',A1,', Typ = ',A1)";
constexpr const char* kHeaderRefrigerant =
    "(1X,'Stressperiode = ',I4,', Medium = ',A1,', Typ = ',A1,', Kopfbedingung = ',A1)";

// The period forms: which prompt, how many words, and whether the head
// temperature widens the temperature range.
struct PeriodForm {
    const char* prompt;
    int words;
    bool temperature;
};
constexpr PeriodForm kFormD = {
    "(1X,' Endzeit (Tage), WÄRME-/KÄLTEleistung, (kW, >0:Wärme, <0:Kälte), "
    "min.Injektionstemperatur "
    "(°C)',/,'  Max.Temp. der Klimaanlage (°C), Zirkulationsrate Wasser (l/s) ?')",
    5, true};
constexpr PeriodForm kFormF = {
    "(1X,' Endzeit (Tage), WÄRME-/KÄLTEleistung, (kW, >0:Wärme, <0:Kälte), Kopftemperatur (°C)',/,"
    "'  Max.Temp. der Klimaanlage (°C), Zirkulationsrate Wasser (l/s) ?')",
    5, true};
constexpr PeriodForm kFormG = {
    "(1X,' Endzeit (Tage), WÄRME-/KÄLTEleistung (kW, >0:Wärme, <0:Kälte), Kopftemperatur (°C) ?')",
    4, true};
constexpr PeriodForm kFormH = {
    "(1X,' Endzeit (Tage), WÄRME-/KÄLTEleistung (kW, >0:Wärme, <0:Kälte), Kopfdruck (bar "
    "Überdruck)',/,"
    "'  Max.Temp. der Klimaanlage (°C), Zirkulationsrate Wasser (l/s) ?')",
    5, false};
constexpr PeriodForm kFormI = {
    "(1X,' Endzeit (Tage), WÄRME-/KÄLTEleistung (kW, >0:Wärme, <0:Kälte), Kopfdruck (bar "
    "Überdruck) ?')",
    3, false};

constexpr const char* kFileMissing = "(1X,'ERROR: File existiert nicht: ',A80)";
constexpr const char* kMeasurementHeader =
    "(1X,' Zeit (sec), T-input,  T-output (°C), Zirkulationsrate (l/s)   aus Mess-Datei lesen !')";
constexpr const char* kEveryNth = "Jeder wievielter Messwert soll eingelesen werden (1,2,3...) ?";
constexpr const char* kTooManyPoints = "ERROR: Mehr als 100 000 Messwerte, nicht zulässig !";
constexpr const char* kReadError = "ERROR beim Einlesen Mess-Datei in Zeile ";
constexpr const char* kPreviousLine = " Vorletzte Zeile = ";
constexpr const char* kValueErrorFormat =
    "(1X,'Lesefehler in STRESSDIA: Datei ',A,', Zeile ',I8,': ',A)";
constexpr const char* kTimeNotRising = "Zeit nicht grösser als die des Messwerts davor";
constexpr const char* kFewerPoints =
    "(1X,'Es wurden nur ',I6,' Messzeitpunkte von gewünschten ',I6,' gefunden !')";
constexpr int kMaxMeasurementLines = 1000000;
constexpr int kMaxMeasurementPoints = 100000;
constexpr double kTinyPower = double(1.0e-5f);
constexpr double kDirectionOnly = 2e-5;  // kW: at most the tiny power of a circulation without load
constexpr std::string_view kCoolingNotPossible =
    " FEHLER: Kälteleistung (< 0) nur bei Klimatisierung (k) möglich, Eingabe wiederholen !";
constexpr std::string_view kEndNotRising =
    " FEHLER: Endzeit nicht grösser als die der Periode davor, Eingabe wiederholen !";

// The medium letter and circulation letter choose the form of a period.
struct Periods {
    char medium;
    char plant;
    char circulation;
    char head;  // t head temperature, p head pressure (refrigerant only)

    bool water() const { return medium == 'w'; }
    const PeriodForm& form() const {
        if (water()) return kFormD;
        const bool no_circulation = circulation == 'n' || circulation == 'd';
        if (head == 'p') return no_circulation ? kFormI : kFormH;
        return no_circulation ? kFormG : kFormF;
    }
    void header(int i) const {
        const std::string_view m(&medium, 1), p(&plant, 1), h(&head, 1);
        if (water()) {
            console::write_formatted(kHeaderWater, {i, m, p});
        } else {
            console::write_formatted(kHeaderRefrigerant, {i, m, p, h});
        }
    }
};

// The common start: clears rows 1 to nstress, sets ITSY = 1 and, for a
// refrigerant, asks whether the head temperature or the head pressure is given.
Periods start_periods(State& state, JobValues& job) {
    EWSCOM& e = state.ewscom;
    VERIFY(e.nstress <= MAX_STRESS_PERIODS, "more stress periods than the period table holds");
    for (int i = 1; i <= e.nstress; ++i) {
        for (int c = 1; c <= STRESS_COLUMNS; ++c) job.stress(i, c) = 0.0;
    }
    Periods periods{job.MEDBUCH, job.ANLTYP[0], job.ANLTYP[1], 't'};
    e.ITSY = 1;
    if (!periods.water()) {
        console::write_formatted(kHeadQuestion, {});
        std::string answer(1, read_letter());
        common::LOWER1(answer);
        if (answer[0] == 'p') {
            e.ITSY = 0;
            periods.head = 'p';
        }
    }
    return periods;
}

// Asks period i until every word of the form reads as a number within its
// range and the period ends after `previous_end`; returns the values of
// columns 1 to 5 (those the form does not ask stay 0).
std::array<double, STRESS_COLUMNS> ask_period(const Periods& periods, int i, int words_wanted,
                                              double previous_end) {
    const Range head = periods.head == 'p' ? Range::amount : Range::celsius;
    for (;;) {
        periods.header(i);
        console::write_formatted(periods.form().prompt, {});
        std::string line = read_answer80();
        Words words;
        LESWORT80(line, words);
        std::array<double, STRESS_COLUMNS> row{};
        bool readable = true;
        for (int k = 0; k < words_wanted && readable; ++k) readable = read_word(words[k], row[k]);
        if (readable && typed_in_range({{row[0], Range::days, "Endzeit"},
                                        {row[1], Range::amount, "Leistung"},
                                        {row[2], head, "Kopftemperatur/-druck"},
                                        {row[3], Range::celsius, "Max.Temp. der Klimaanlage"},
                                        {row[4], Range::amount_not_negative, "Zirkulationsrate"}})) {
            if (row[0] > previous_end) return row;
            console::write_line(kEndNotRising);
        }
        before_asking_again();
    }
}

// A measured point outside its plausible range stops the run with the
// reader's message naming the file, the line and the value: the time (s)
// after the point before, the temperatures in °C, the circulation rate l/s.
void measured_in_range(const std::string& name, int line, const std::array<double, 4>& v,
                       double previous_time) {
    struct Value {
        double value;
        Range range;
        const char* what;
    };
    const std::array<Value, 4> values = {{{v[0], Range::seconds, "Zeit"},
                                          {v[1], Range::celsius, "T-input"},
                                          {v[2], Range::celsius, "T-output"},
                                          {v[3], Range::amount_not_negative, "Zirkulationsrate"}}};
    std::string reason;
    for (const Value& x : values) {
        if (!in_range(x.value, x.range)) {
            reason = out_of_range(x.what, x.value, x.range);
            break;
        }
    }
    if (reason.empty() && v[0] <= previous_time) reason = std::string(kTimeNotRising) + ": Zeit = " + value_text(v[0]);
    if (reason.empty()) return;
    console::write_formatted(kValueErrorFormat, {std::string_view(name), line, reason});
    wait_for_enter();
    common::stop_run(common::EXIT_ERROR);
}

void widen_range(EWSCOM& e, double value) {
    e.Tminn = std::min(e.Tminn, value);
    e.Tmaxx = std::max(e.Tmaxx, value);
}

}  // namespace

bool cooling_without_meaning(char plant, double kw) {
    return kw < -kDirectionOnly && plant != 'k' && plant != 'K';
}

void STRESSEIN(State& state, JobValues& job) {
    EWSCOM& e = state.ewscom;
    const Periods periods = start_periods(state, job);
    const PeriodForm& form = periods.form();
    for (int i = 1; i <= e.nstress; ++i) {
        const double previous_end = i > 1 ? job.stress(i - 1, 1) : 0.0;
        auto row = ask_period(periods, i, form.words, previous_end);
        while (cooling_without_meaning(periods.plant, row[1])) {
            console::write_line(kCoolingNotPossible);
            before_asking_again();
            row = ask_period(periods, i, form.words, previous_end);
        }
        for (int c = 1; c <= STRESS_COLUMNS; ++c) job.stress(i, c) = row[c - 1];
        if (form.temperature) {
            widen_range(e, row[2]);
            if (row[3] < 0.0) e.Tmaxx = std::max(e.Tmaxx, row[3]);
        }
        // A zero power with circulation gets a tiny power that gives the
        // direction of the heat flow (equal temperatures give cooling).
        if (row[1] == 0.0 && row[4] != 0.0) {
            if (row[2] >= row[3]) job.stress(i, 2) = kTinyPower;
            if (row[3] >= row[2]) job.stress(i, 2) = -kTinyPower;
        }
    }
}

void STRESSDIA(State& state, JobValues& job, const std::string& name) {
    EWSCOM& e = state.ewscom;
    common::UnitTable& units = state.units;
    if (!common::UnitTable::exists(name)) {
        const std::string buffer =
            common::fixed_length(name, 80);  // the name as its 80-character buffer
        console::write_formatted(kFileMissing, {buffer});
        wait_for_enter();
        common::stop_run(common::EXIT_ERROR);
    }
    units.open_or_stop(UNIT_MEASUREMENT_FILE, name, common::OpenStatus::old_file);
    const Periods periods = start_periods(state, job);

    if (!periods.water()) {
        const PeriodForm& form = periods.form();
        const int words = form.words == 5 ? 5 : 3;
        for (int i = 1; i <= e.nstress; ++i) {
            const auto row = ask_period(periods, i, words, i > 1 ? job.stress(i - 1, 1) : 0.0);
            for (int c = 1; c <= STRESS_COLUMNS; ++c) job.stress(i, c) = row[c - 1];
            if (form.temperature) widen_range(e, row[2]);
        }
        units.close(UNIT_MEASUREMENT_FILE);
        return;
    }

    console::write_formatted(kMeasurementHeader, {});
    int n = 0;
    for (;;) {
        console::write_list({kEveryNth});
        if (read_free({n}) == common::IO_OK) break;
        before_asking_again();
    }

    int counter = 1 - n;
    int stored = 0;
    std::string record;
    std::string previous = std::string(80, ' ');
    for (int line_number = 1; line_number <= kMaxMeasurementLines; ++line_number) {
        const int status = units.read_record(UNIT_MEASUREMENT_FILE, record);
        if (status == common::IO_END) break;
        std::string line = common::fixed_length(record, 80);
        common::LOWER80(line);
        bool readable = status == common::IO_OK;
        if (readable && (line[0] == 'c' || line[0] == '!')) {
            previous = line;
            continue;
        }
        if (readable && stored >= kMaxMeasurementPoints) {
            console::pause(kTooManyPoints);
        } else if (readable && counter == 0 && stored < e.nstress) {
            // A data word that is not a number makes the line unreadable.
            Words words;
            std::string split = line;
            LESWORT80(split, words);
            std::array<double, 4> v{};
            for (int k = 0; k < 4 && readable; ++k) readable = read_word(words[k], v[k]);
            if (readable) {
                measured_in_range(name, line_number, v, stored > 0 ? job.stress(stored, 1) : 0.0);
                ++stored;
                job.stress(stored, 1) = v[0];
                job.stress(stored, 3) = v[1];
                job.stress(stored, 4) = v[2];
                job.stress(stored, 5) = v[3];
                // Direction of the heat flow: the input temperature of the
                // point before (of this point for the first) against the
                // output temperature of this point.
                const double input = stored == 1 ? v[1] : job.stress(stored - 1, 3);
                job.stress(stored, 2) = input > v[2] ? -100.0 : 100.0;
            }
        }
        if (!readable) {
            // The periods end with the rows read so far, so that neither the
            // job file nor the run time takes rows the file did not give.
            console::write_list({kReadError, line_number});
            console::write_list({kPreviousLine, std::string_view(common::trim_right(previous))});
            wait_for_enter();
            e.nstress = std::min(e.nstress, stored);
            units.close(UNIT_MEASUREMENT_FILE);
            return;
        }
        if (++counter == n) counter = 0;
        previous = line;
    }
    if (stored < e.nstress) {
        console::write_formatted(kFewerPoints, {stored, e.nstress});
        e.nstress = stored;
    }
    units.close(UNIT_MEASUREMENT_FILE);
}

}  // namespace calvex
