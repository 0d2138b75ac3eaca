// The console dialog of bhe-analytic (see input_dialog.h).
//
// Every question shows its defaults; a blank answer (and, for most questions,
// an answer with fewer words than asked for) takes them. A word that is no
// number, and a value the solutions cannot take, asks the same question
// again at a terminal; answers from a file or a pipe stop the run there
// (status 2). At the end of console input every answer reads as blank, so
// the dialog runs on with its defaults; a question that would refuse them
// stops the run ("console input ended") instead of asking for ever.
#include "bhe-analytic/input_dialog.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "common/console.h"
#include "common/edit_format.h"
#include "common/list_input.h"
#include "common/lower_case.h"
#include "common/paths.h"
#include "common/stop.h"

namespace bhe {

namespace console = common::console;

namespace {

constexpr std::size_t LINE_LENGTH = 100;
constexpr std::size_t WORD_LENGTH = 20;
// The same limit caps the points of the R-Z field in ask_depths.
constexpr int GRID_LIMIT = 100000;  ///< steps a grid may have (the grid count stops there)

// The range of a material value the solutions can take, in the unit the
// question asks it: every solution divides by conductivities and heat
// capacities, so they must be positive, and a value beyond any material
// (below aerogel or above copper, lighter than a liquid or heavier than
// osmium) is a typing error that gives no usable result.
struct Admitted {
    std::string_view name;
    std::string_view unit;
    double lo, hi;
    bool below_hi = false;  ///< hi itself lies outside
};
constexpr Admitted CONDUCTIVITY{"Wärmeleitfähigkeit", "W/(mK)", 0.01, 1000};
constexpr Admitted CEMENT_CONDUCTIVITY{"Zement-Wärmeleitfähigkeit", "W/(mK)", 0.01, 1000};
constexpr Admitted PIPE_CONDUCTIVITY{"Rohr-Wärmeleitfähigkeit", "W/(mK)", 0.01, 1000};
constexpr Admitted DENSITY{"Dichte", "g/cm3", 0.1, 25};
constexpr Admitted HEAT_CAPACITY{"spez.Wärme", "kJ/(kg K)", 0.1, 20};
constexpr Admitted POROSITY{"Porosität", "-", 0, 1, true};
// Temperatures, lengths and times of the probes and the ground: no job comes
// near these bounds, and values within them keep every solution finite.
constexpr Admitted SURFACE_TEMPERATURE{"Temperatur an der Erdoberfläche T0", "°C", -273.15, 500};
constexpr Admitted BOREHOLE_TEMPERATURE{"Bohrloch-/Injektionstemperatur TB", "°C", -273.15, 500};
// This one is not typed but derived from three answers, so it can be tested only when both the
// temperatures and the length are known.
constexpr Admitted MEAN_TEMPERATURE{"mittlere Gebirgstemperatur T0 + Gradient x Länge/2", "°C",
                                    -273.15, 500};
constexpr Admitted GRADIENT{"geothermischer Gradient", "K/m", -1, 1};
// The lower bound 0 is itself admitted here. Where a zero would end up as a divisor, the question
// makes its own "greater than 0" test before this range is applied.
constexpr Admitted PROBE_LENGTH{"Gesamtlänge", "m", 0, 10000};
constexpr Admitted BOREHOLE_DIAMETER{"Bohrlochdurchmesser", "mm", 0, 10000};
constexpr Admitted CEMENT_THICKNESS{"Zementdicke", "mm", 0, 10000};
constexpr Admitted END_TIME{"Ende", "Tage", 0, 100000};
constexpr Admitted POWER_KW{"Leistung", "kW", -100000, 100000};
// The circulation of a probe (typed in l/s, checked after "greater than 0").
constexpr Admitted CIRCULATION_RATE{"Zirkulationsrate", "l/s", 0, 1000};
constexpr Admitted LARGEST_RADIUS{"max. Radius", "m", 0, 10000};
constexpr Admitted LAYER_THICKNESS{"Mächtigkeit M", "m", 0, 10000};
constexpr Admitted DEPTH_COORDINATE{"Vertikale Koordinate z", "m", -10000, 10000};
/// Values of the result table of one run (times x radii).
constexpr long long TABLE_LIMIT = 10000000;

// %g keeps six significant digits, so 100000 prints in full while 10000000 would print as 1e+07.
// The text serves messages only.
std::string number_text(double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", x);
    return text;
}

// True when `value` lies in the range of `a`; otherwise the refusal is
// printed and the question is to be asked again.
bool admitted(const Admitted& a, double value) {
    // The comparison is written as the condition for acceptance, so a NaN fails it and is refused
    // like a value out of range.
    if (value >= a.lo && (a.below_hi ? value < a.hi : value <= a.hi)) return true;
    console::write_line(" FEHLER: " + std::string(a.name) + " = " + number_text(value) + " " +
                        std::string(a.unit) + " liegt nicht im Bereich " + number_text(a.lo) +
                        (a.below_hi ? " bis unter " : " bis ") + number_text(a.hi) +
                        ", bitte neu eingeben  !");
    return false;
}

// True when the grid from first to last in steps of `step` has at most
// GRID_LIMIT steps (a step of 0 or less gives one point); otherwise the
// refusal naming the grid is printed.
bool grid_admitted(std::string_view grid, double first, double step, double last) {
    // The step count is compared as a double, so a tiny step cannot overflow an integer. A grid of
    // exactly GRID_LIMIT steps passes, such as 0 to 100000 in steps of 1.
    if (!(step > 0) || (last - first) / step <= GRID_LIMIT) return true;
    console::write_line(" FEHLER: mehr als " + std::to_string(GRID_LIMIT) + " " +
                        std::string(grid) + ", bitte neu eingeben  !");
    return false;
}

// Echo lines of the questions that offer a change of the input.
constexpr std::string_view TIME_ECHO =
    "(' t_min =',F7.2,', t_max =',F7.2,', schritt =',F7.2,' Input ändern (j/N) ?  (RETURN = N)')";
constexpr std::string_view SAVE_TIME_ECHO = "(' Speicherzeit, Tage =',F9.4)";
constexpr std::string_view COAXIAL_DEFAULTS =
    "('  Standardwerte: 1.0 / ',F7.2,' / 3.5 / 52 (Stahl) / 42 / 3.6 / 0.42 (PE)')";
constexpr std::string_view POWER_ECHO =
    "(' Leistung =',F7.2,' Rmin =',F7.2,', Rmax =',F7.2,', Schritt =',F7.2,"
    "', Input ändern (j/N) ?  (RETURN = N)')";
constexpr std::string_view DEPTH_ECHO =
    "(' M =',F7.2,' Zmin =',F7.2,', Zmax =',F7.2,', Schritt =',F7.2,"
    "', Input ändern (j/N) ?  (RETURN = N)')";

// Header lines of the depth-profile file.
constexpr std::string_view PROFILE_HEADER_U =
    "   z,m         T-inj.,°C     T-aus,°C,   U-Rohrsonde, letzte berechnete Zeit";
constexpr std::string_view PROFILE_HEADER_K =
    "   z,m         T-inj.,°C     T-aus,°C,   Koaxialsonde, letzte berechnete Zeit";

struct SolutionName {
    char letter;
    std::string_view confirmation;
    std::string_view stem;
};
// Every letter choose_solution can settle on has an entry here, which is what guarantees that the
// stem and its length get set. A new solution needs an entry as well as a place in the letter
// test.
constexpr SolutionName SOLUTIONS[] = {
    {'t', " Tschekaljuk-Lösung für EWS, nach Formel 4.4, Erdwärmeleistung als Funktion der Zeit  !",
     "EWS-Leistung"},
    {'q', " Linienquellen-Lösung für EWS, nach Formel 4.8, Temperatur als Funktion von Ort/Zeit  !",
     "EWS-Temperaturen"},
    {'l',
     " Lauwerier-Lösung für Wärmespeicherung, nach Formel 4.10/11, Temperatur als Funktion von "
     "Ort/Zeit  !",
     "EWS-R-Z-Temperaturen"},
    {'u', " EWS-U-Rohr, Leistung + Austrittstemperatur nach Formeln 4.?? ff  !",
     "EWS-U-Rohr,Leistung-Temp"},
    {'k', " EWS-Koaxial-Rohre, Leistung + Austrittstemperatur nach Formeln 4.?? ff  !",
     "EWS-Koaxial_p_T"},
};

// One typed answer line as 100 characters.
std::string read_answer_line() { return common::fixed_length(console::read_answer(), LINE_LENGTH); }

// Only blanks count as blank. A line holding a lone comma is not blank, although LESZEILE100 finds
// no word in it.
bool is_blank(const std::string& line) { return line.find_first_not_of(' ') == std::string::npos; }

// The answer to "Input ändern (j/N) ?": true for j or J (one character read).
bool wants_change() {
    const std::string answer = console::read_answer();
    return !answer.empty() && (answer[0] == 'j' || answer[0] == 'J');
}

// LESZEILE100 leaves the words untouched on a blank line, so they are given a defined content
// first. A blank word is refused by read_number.
void blank_words(Words& words) {
    for (auto& w : words) w = std::string(WORD_LENGTH, ' ');
}

// Reads words 1..count into the targets; false when one holds no number.
bool read_words(const Words& words, std::initializer_list<double*> targets) {
    // Targets are written one by one, so those before a bad word are already changed when this
    // returns false. Callers must therefore ask again and not go on with the mixture.
    std::size_t i = 0;
    for (double* t : targets)
        if (!read_number(words[i++], *t)) return false;
    return true;
}

// The values set here first are those that some solutions never ask for: t and l keep a cement
// thickness of 0, and t, u and k keep zero save times. Later questions overwrite them where they
// apply.
void choose_solution(ANAPARAM& p, int& length) {
    p.STEM = std::string(LINE_LENGTH, ' ');
    p.NSAVE = 0;
    p.NR = 1;
    p.DCEM = 0;
    p.LAMCEM = double(0.8f);
    p.WALL1 = 0;
    console::write_line();
    console::write_line(" ");
    console::write_line(" Auswahl aus folgenden Lösungen :  ");
    console::write_line("-------  Leistung nach Tschekaljuk (t)");
    console::write_line("-------  Leistung + Austrittstemperatur U-Rohr (U)");
    console::write_line("-------  Leistung + Austrittstemperatur Koaxial-Rohre (k)");
    console::write_line("-------  Temperatur nach Linienquellenlösung (q)");
    console::write_line("-------  Temperatur-2D, Lauwerier (L) ?");
    std::string answer = console::read_answer();
    // An empty answer becomes a blank so that the first character can be read; the blank then
    // falls through to u.
    answer = answer.empty() ? std::string(" ") : answer.substr(0, 1);
    common::LOWER1(answer);
    char c = answer[0];
    // Anything but the four other letters selects u, so this question never has to be repeated.
    if (c != 'k' && c != 'l' && c != 'q' && c != 't') c = 'u';
    p.CHOICE = c;
    for (const auto& s : SOLUTIONS) {
        if (s.letter != c) continue;
        console::write_line(s.confirmation);
        p.STEM = common::fixed_length(s.stem, LINE_LENGTH);
        // The length counts bytes, which equal characters here because the stems are plain ASCII.
        // ANAEINGABE uses it to cut the padding off STEM again.
        length = static_cast<int>(s.stem.size());
    }
}

void ask_times(ANAPARAM& p) {
    Words words;
    blank_words(words);
    for (;;) {
        console::write_line(" Zeit in Tagen:  Ende, Zeitschritt ?  ");
        std::string line = read_answer_line();
        p.TMIN = 0;
        int n = 2;
        // n goes in as the number of words wanted and comes back as the number found.
        LESZEILE100(n, line, words);
        // One missing word replaces both values: the answer "30" gives 365 days in steps of 1, not
        // 30 days.
        if (n < 2) {
            p.TMAX = 365;
            p.DT = 1;
        } else if (!read_words(words, {&p.TMAX, &p.DT})) {
            console::ask_again();
            continue;
        }
        // The time grid advances by the step and ends at the end time.
        if (!(p.DT > 0)) {
            console::write_line(" FEHLER: Zeitschritt muss größer als 0 sein, bitte neu eingeben  !");
            console::ask_again();
            continue;
        }
        if (!(p.TMAX >= 0)) {
            console::write_line(" FEHLER: Ende darf nicht negativ sein, bitte neu eingeben  !");
            console::ask_again();
            continue;
        }
        // The grid test comes first, so with too small a step the message is about the number of
        // steps even if the end time is also out of range.
        if (!grid_admitted("Zeitschritte", p.TMIN, p.DT, p.TMAX) || !admitted(END_TIME, p.TMAX)) {
            console::ask_again();
            continue;
        }
        console::write_line(common::format_line(TIME_ECHO, {p.TMIN, p.TMAX, p.DT}));
        if (!wants_change()) break;
    }
    // The conversion waits until the loop is left, because the echo and the END_TIME range work in
    // days. From here on the times are seconds, 365 days becoming 31536000.
    p.TMIN *= SECONDS_PER_DAY;
    p.TMAX *= SECONDS_PER_DAY;
    p.DT *= SECONDS_PER_DAY;
}

// This must run after ask_times, since it reads TMAX in seconds and turns it back into days. The
// save times themselves stay in days.
void ask_save_times(ANAPARAM& p) {
    Words words;
    blank_words(words);
    for (;;) {
        console::write_line(
            " Speicher-Zeiten für 2D-Tecplot-Bilder, in Tagen (durch Komma getrennt, max. 9)  ?   ");
        std::string line = read_answer_line();
        p.SAVETIME.fill(0.0);
        // The test is made before LESZEILE100 because n = 0 alone does not tell a blank line from
        // a line of commas. Blank takes the two defaults; a lone comma gives no save times and
        // thus no 2D fields.
        const bool blank = is_blank(line);
        int n = 9;
        LESZEILE100(n, line, words);
        int count = 0;
        if (blank) {
            // With an end time of 365 days the defaults are 182.5 and 365.
            p.SAVETIME[0] = p.TMAX / SECONDS_PER_DAY / 2;
            p.SAVETIME[1] = p.TMAX / SECONDS_PER_DAY;
            count = 2;
        } else {
            bool ok = true;
            // Unlike most questions, any number of words up to nine is accepted. All nine slots
            // were zeroed above, so unused ones keep 0 and no value survives from a repeated
            // question.
            for (int i = 0; i < n && i < 9 && ok; ++i) ok = read_number(words[i], p.SAVETIME[i]);
            if (!ok) {
                console::ask_again();
                continue;
            }
            count = std::min(n, 9);
        }
        p.NSAVE = count;
        for (int i = 0; i < p.NSAVE; ++i)
            console::write_line(common::format_line(SAVE_TIME_ECHO, {p.SAVETIME[i]}));
        // A save time that no step reaches leaves its field at 0 °C.
        const double last = p.TMAX / SECONDS_PER_DAY;
        // One warning is enough, so the loop ends at the first save time out of reach. The value
        // is not refused; the user can still change it at the question below.
        for (int i = 0; i < p.NSAVE; ++i) {
            if (p.SAVETIME[i] > 0 && p.SAVETIME[i] <= last) continue;
            console::write_line(
                " WARNUNG: Speicherzeit " + number_text(p.SAVETIME[i]) +
                " Tage liegt nicht in (0, " + number_text(last) +
                "], dem letzten Zeitschritt: ihr Tecplot-Bild bleibt bei 0 °C !");
            break;
        }
        console::write_line();
        console::write_line("    Input ändern (j/N) ?  (RETURN = N)");
        if (!wants_change()) break;
    }
}

// All four values are typed or all four are defaults. They stay in the units of the question until
// the loop ends, because the admitted ranges are given in those units.
void ask_ground(ANAPARAM& p) {
    Words words;
    for (;;) {
        console::write_line(" Erdreich-Eigenschaften:");
        console::write_line(
            "    Wärmeleitfähigkeit (W/(mK), Dichte (g/(cm3), Porosität (-), spez.Wärme (kJ/(kg K)  "
            "? (Standardwerte: 2.1/2.6/0./0.85)");
        std::string line = read_answer_line();
        LOWER100(line);
        int n = 4;
        LESZEILE100(n, line, words);
        if (n < 4) {
            p.LAMBDA = double(2.1f);
            p.RHOG = double(2.6f);
            p.PORG = 0;
            p.CG = double(0.85f);
        } else if (!read_words(words, {&p.LAMBDA, &p.RHOG, &p.PORG, &p.CG})) {
            console::ask_again();
            continue;
        }
        // The && chain stops at the first value refused, so one message is printed per round.
        if (!(admitted(CONDUCTIVITY, p.LAMBDA) && admitted(DENSITY, p.RHOG) &&
              admitted(POROSITY, p.PORG) && admitted(HEAT_CAPACITY, p.CG))) {
            console::ask_again();
            continue;
        }
        break;
    }
    // From g/cm3 to kg/m3 and from kJ to J: 2.6 becomes 2600 and 0.85 becomes 850. Inside the
    // loop, the range test would see the wrong unit.
    p.RHOG *= 1000;
    p.CG *= 1000;
}

// The layer has its own density, porosity and specific heat but no conductivity of its own;
// lauwerier uses the ground's LAMBDA.
void ask_layer(ANAPARAM& p) {
    Words words;
    for (;;) {
        console::write_line(" Erdreich-Eigenschaften der Injektionsschicht 1:");
        console::write_line(
            "    Dichte (g/(cm3), Porosität (-), spez.Wärme (kJ/(kg K)  ? (Standardwerte: "
            "2.6/0.2/0.85)");
        std::string line = read_answer_line();
        LOWER100(line);
        int n = 3;
        LESZEILE100(n, line, words);
        if (n < 3) {
            // The values the question shows.
            p.RHOL = double(2.6f);
            p.PORL = double(0.2f);
            p.CL = double(0.85f);
        } else if (!read_words(words, {&p.RHOL, &p.PORL, &p.CL})) {
            console::ask_again();
            continue;
        }
        if (!(admitted(DENSITY, p.RHOL) && admitted(POROSITY, p.PORL) &&
              admitted(HEAT_CAPACITY, p.CL))) {
            console::ask_again();
            continue;
        }
        break;
    }
    // As for the ground, the change to SI units follows the range test: a specific heat of 0.85
    // becomes 850.
    p.RHOL *= 1000;
    p.CL *= 1000;
}

// Asked for l, u and k only; for t and q ANAEINGABE sets the fluid itself.
void ask_fluid(ANAPARAM& p) {
    Words words;
    for (;;) {
        console::write_line(" Fluid-Eigenschaften:");
        console::write_line("    Dichte (g/cm3), spez.Wärme (kJ/kg K)  ? (Standardwerte: 1./4.28)");
        std::string line = read_answer_line();
        LOWER100(line);
        int n = 2;
        LESZEILE100(n, line, words);
        if (n < 2) {
            p.RHOF = 1;
            p.CF = double(4.28f);
        } else if (!read_words(words, {&p.RHOF, &p.CF})) {
            console::ask_again();
            continue;
        }
        // The circulating probes divide by the capacity flow of the water.
        if (!(admitted(DENSITY, p.RHOF) && admitted(HEAT_CAPACITY, p.CF))) {
            console::ask_again();
            continue;
        }
        break;
    }
    // In SI units the defaults give a capacity flow of 1000 * 0.001 * 4280 = 4280 W/K at a
    // circulation of 1 l/s.
    p.RHOF *= 1000;
    p.CF *= 1000;
}

void ask_temperatures(ANAPARAM& p) {
    Words words;
    for (;;) {
        console::write_line(" Temperaturen:");
        console::write_line(
            "    Initiale geothermische Temperatur an der Erdoberfläche T0 (°C) und geothermischer "
            "Gradient (K/m) und ");
        console::write_line(
            "    Bohrloch-/Injektionstemperatur TB (°C) ? (Standardwerte: 10 / 0.03 / 0)");
        std::string line = read_answer_line();
        LOWER100(line);
        // Here only a blank line takes the defaults. For a shorter answer the missing words hold
        // the "0" that LESZEILE100 put there, so "12" means T0 = 12, gradient 0 and TB = 0.
        const bool blank = is_blank(line);
        int n = 3;
        LESZEILE100(n, line, words);
        if (blank) {
            p.T0 = 10;
            p.GRAD = double(0.03f);
            p.TB = 0;
        } else if (!read_words(words, {&p.T0, &p.GRAD, &p.TB})) {
            console::ask_again();
            continue;
        }
        if (!(admitted(SURFACE_TEMPERATURE, p.T0) && admitted(GRADIENT, p.GRAD) &&
              admitted(BOREHOLE_TEMPERATURE, p.TB))) {
            console::ask_again();
            continue;
        }
        break;
    }
}

void ask_probe(ANAPARAM& p) {
    Words words;
    double diameter = 0, thickness = 0;
    for (;;) {
        // Solutions t and l are asked for length and diameter only and keep the cement thickness
        // at 0, so their effective radius is the borehole radius.
        const bool cemented = p.CHOICE == 'q' || p.CHOICE == 'u' || p.CHOICE == 'k';
        console::write_line(" Sondenbedingungen:");
        if (!cemented) {
            console::write_line(
                "  Gesamtlänge(Tiefe) (m), Bohrlochdurchmesser (mm) ?  (Standardwerte: 100 / 150 )");
            std::string line = read_answer_line();
            LOWER100(line);
            p.NR = 1;
            const bool blank = is_blank(line);
            int n = 2;
            LESZEILE100(n, line, words);
            // A lone length is not completed from the defaults: "200" leaves the diameter word at
            // "0", and the test for values above 0 then refuses it.
            if (blank) {
                p.LPROBE = 100;
                diameter = 150;
            } else if (!read_words(words, {&p.LPROBE, &diameter})) {
                console::ask_again();
                continue;
            }
            thickness = 0;
        } else {
            console::write_line(
                "  Gesamtlänge(Tiefe) (m), Bohrlochdurchmesser (mm), Zementdicke (mm), "
                "Zement-Wärmeleitf.(W/(mK) ? ");
            console::write_line("   (Standardwerte: 100 / 160 / 30 / 2.1)");
            std::string line = read_answer_line();
            LOWER100(line);
            int n = 4;
            LESZEILE100(n, line, words);
            // In this form fewer than four words replace all four values, unlike the two-word form
            // above.
            if (n < 4) {
                p.LPROBE = 100;
                diameter = 160;
                thickness = 30;
                p.LAMCEM = double(2.1f);
            } else if (!read_words(words, {&p.LPROBE, &diameter, &thickness, &p.LAMCEM})) {
                console::ask_again();
                continue;
            }
        }
        // A diameter in mm becomes a radius in m in one step: 160 / 2000 = 0.08. The thickness 30
        // becomes 0.03.
        p.RB = diameter / 2000;
        p.DCEM = thickness / 1000;
        // Length and radius enter every solution as divisors; the cement ring
        // must lie inside the borehole, and the U-tube divides by its conductivity.
        if (!(p.LPROBE > 0 && p.RB > 0)) {
            console::write_line(
                " FEHLER: Gesamtlänge und Bohrlochdurchmesser müssen größer als 0 sein, bitte neu "
                "eingeben  !");
            console::ask_again();
            continue;
        }
        // The ranges are in the units typed, so length is tested in m, but diameter and thickness
        // in mm. The lower bound of the thickness also keeps out a negative ring.
        if (!(admitted(PROBE_LENGTH, p.LPROBE) && admitted(BOREHOLE_DIAMETER, diameter) &&
              (!cemented || admitted(CEMENT_THICKNESS, thickness)))) {
            console::ask_again();
            continue;
        }
        // ground_quantities divides by RB - DCEM and raises the quotient to a power, so the
        // difference must stay positive.
        if (cemented && !(p.DCEM < p.RB)) {
            console::write_line(
                " FEHLER: Zementdicke muss kleiner als der Bohrlochradius sein, bitte neu eingeben  !");
            console::ask_again();
            continue;
        }
        // The U-tube divides by the cement conductivity; the others use it
        // where there is cement.
        if ((p.CHOICE == 'u' || (cemented && p.DCEM > 0)) &&
            !admitted(CEMENT_CONDUCTIVITY, p.LAMCEM)) {
            console::ask_again();
            continue;
        }
        break;
    }
    // A diameter below 1 mm is most likely one typed in metres.
    if (diameter < 1)
        console::write_line(" WARNUNG: Bohrlochdurchmesser = " + number_text(diameter) +
                            " mm, kleiner als 1 mm (Eingabe in mm, nicht in m) !");
    // The mean is the temperature at half the probe length, as the gradient is linear: 10 + 0.5 *
    // 0.03 * 100 = 11.5 °C. It relies on T0 and GRAD from ask_temperatures, which must run first.
    p.TMITTEL = 0.5 * p.GRAD * p.LPROBE + p.T0;
}

void ask_coaxial(ANAPARAM& p) {
    Words words;
    for (;;) {
        blank_words(words);
        // The outer pipe is proposed to fill the hole inside the cement: (0.08 - 0.03) * 2000 =
        // 100 mm. Hence RB and DCEM must be set before this question.
        const double outer_default = (p.RB - p.DCEM) * 2000;
        console::write_line(
            " Zirkulationsrate Wasser (l(s), Aussendurchmesser-Aussenrohr, Wanddicke, "
            "Wärmeleitfähigkeit  (W/mK)");
        console::write_line(
            "                                Aussendurchmesser- Innenrohr, Wanddicke, "
            "Wärmeleitfähigkeit  (W/mK)");
        console::write_line(common::format_line(COAXIAL_DEFAULTS, {outer_default}));
        std::string line = read_answer_line();
        LOWER100(line);
        int n = 7;
        LESZEILE100(n, line, words);
        if (n < 7) {
            // The values the question shows (outer wall 3.5 mm of steel, 52 W/(m K)).
            p.VFLOW = 1;
            // These values are in the units of the question, mm and l/s, because the conversion
            // below applies to typed and default values alike.
            p.RO1 = outer_default;
            p.WALL1 = 3.5;
            p.LAMP1 = 52;
            p.RO2 = 42;
            p.WALL2 = double(3.6f);
            p.LAMP2 = double(0.42f);
        } else if (!read_words(words,
                               {&p.VFLOW, &p.RO1, &p.WALL1, &p.LAMP1, &p.RO2, &p.WALL2, &p.LAMP2})) {
            console::ask_again();
            continue;
        }
        // The rate is kept as typed, since the admitted range is in l/s while VFLOW is about to
        // become m3/s.
        const double rate = p.VFLOW;
        // Converting inside the loop does no harm: each round that gets this far has assigned all
        // seven values anew, so nothing is divided twice.
        p.VFLOW /= 1000;
        p.RO1 /= 2000;
        p.RO2 /= 2000;
        p.WALL1 /= 1000;
        p.WALL2 /= 1000;
        // A flow of zero divides by zero; the pipes must fit into each other.
        const double annulus_outer = p.RB - p.DCEM - p.WALL1;
        // Zero lies within the range of CIRCULATION_RATE, so this test is the one that keeps it
        // out.
        if (!(p.VFLOW > 0)) {
            console::write_line(
                " FEHLER: Zirkulationsrate muss größer als 0 sein, bitte neu eingeben  !");
            console::ask_again();
            continue;
        }
        if (!(admitted(CIRCULATION_RATE, rate) && admitted(PIPE_CONDUCTIVITY, p.LAMP1) &&
              admitted(PIPE_CONDUCTIVITY, p.LAMP2))) {
            console::ask_again();
            continue;
        }
        // These relations keep the formulae of probe_pass defined: a wall thinner than its pipe's
        // radius gives finite logarithms, and an inner pipe smaller than annulus_outer leaves a
        // positive annulus area. With the defaults, annulus_outer is 0.08 - 0.03 - 0.0035 = 0.0465
        // and RO2 is 0.021.
        if (!(p.WALL1 >= 0 && p.WALL1 < p.RO1 && p.RO1 <= p.RB && p.WALL2 >= 0 &&
              p.WALL2 < p.RO2 && p.RO2 < annulus_outer && p.LAMP1 > 0 && p.LAMP2 > 0)) {
            console::write_line(
                " FEHLER: Rohrdaten passen nicht (Wanddicke, Innenrohr im Aussenrohr, "
                "Wärmeleitfähigkeit > 0), bitte neu eingeben  !");
            console::ask_again();
            continue;
        }
        break;
    }
}

void ask_u_tube(ANAPARAM& p) {
    Words words;
    for (;;) {
        blank_words(words);
        console::write_line(
            " Zirkulationsrate Wasser (l(s), Aussendurchmesser-U-Rohr, Wanddicke (alles in mm)"
            "  Wärmeleitf. U-Rohr (W/mK)");
        console::write_line("  Standardwerte: 1.0 / 32 / 2.6 / 0.42(für PE)");
        std::string line = read_answer_line();
        LOWER100(line);
        int n = 4;
        LESZEILE100(n, line, words);
        // The pipe data are held in mm in locals, because the fit test and its message below still
        // need the diameter as typed.
        double diameter = 0, wall = 0, conductivity = 0;
        if (n < 4) {
            p.VFLOW = 1;
            diameter = 32;
            wall = double(2.6f);
            conductivity = double(0.42f);
        } else if (!read_words(words, {&p.VFLOW, &diameter, &wall, &conductivity})) {
            console::ask_again();
            continue;
        }
        const double rate = p.VFLOW;
        p.VFLOW /= 1000;
        // One U pipe fills both pipe slots; probe_pass reads the second one for this solution.
        p.RO1 = p.RO2 = diameter / 2000;
        p.WALL1 = p.WALL2 = wall / 1000;
        p.LAMP1 = p.LAMP2 = conductivity;
        if (!(p.VFLOW > 0)) {
            console::write_line(
                " FEHLER: Zirkulationsrate muss größer als 0 sein, bitte neu eingeben  !");
            console::ask_again();
            continue;
        }
        if (!(admitted(CIRCULATION_RATE, rate) && admitted(PIPE_CONDUCTIVITY, p.LAMP2))) {
            console::ask_again();
            continue;
        }
        // A wall as thick as the radius would leave an inner radius of 0, by which the film
        // resistance and the pipe's logarithm divide.
        if (!(p.WALL2 >= 0 && p.WALL2 < p.RO2 && p.LAMP2 > 0)) {
            console::write_line(
                " FEHLER: Rohrdaten passen nicht (Wanddicke < Radius, Wärmeleitfähigkeit > 0), "
                "bitte neu eingeben  !");
            console::ask_again();
            continue;
        }
        // Both legs side by side, with room between them, within the borehole.
        if (!(2 * diameter < 2000 * p.RB)) {
            // Both sides are compared in mm: two legs of 32 mm need 64, which must stay below the
            // borehole diameter, for example 160. Two legs that exactly fill the diameter are
            // refused too.
            console::write_line(" FEHLER: U-Rohr passt nicht ins Bohrloch (2 x " + number_text(diameter) +
                                " mm nicht kleiner als " + number_text(2000 * p.RB) +
                                " mm), bitte neu eingeben  !");
            console::ask_again();
            continue;
        }
        break;
    }
}

void ask_power(ANAPARAM& p) {
    Words words;
    // Declared outside the loop so that it outlasts a repeated question.
    bool power_given = false;
    for (;;) {
        blank_words(words);
        console::write_line(" Leistung und Bohrlochdaten:");
        console::write_line(
            " Leistung (kW), min. Radius, max. Radius, Schrittweite (m) ? (bei Kälteleistung: "
            "negative Zahl) ");
        std::string line = read_answer_line();
        LOWER100(line);
        int n = 4;
        LESZEILE100(n, line, words);
        if (n < 4) {
            // The power has no default: only one typed before stays.
            if (!power_given) {
                console::write_line(
                    " FEHLER: Leistung fehlt (Leistung, min. Radius, max. Radius, Schrittweite), "
                    "bitte neu eingeben  !");
                console::ask_again();
                continue;
            }
            // The default first radius is usually too small for the borehole and is then raised to
            // RB below.
            p.RMIN = double(0.01f);
            p.RMAX = 10;
            p.DR = 1;
        } else if (!read_words(words, {&p.POWER, &p.RMIN, &p.RMAX, &p.DR})) {
            console::ask_again();
            continue;
        }
        // The test also covers a power kept from an earlier round, so a value that was refused
        // before cannot slip through with a short answer.
        if (!admitted(POWER_KW, p.POWER)) {
            console::ask_again();
            continue;
        }
        // Set before the radii are checked, so a good power survives a bad radius: after "5 1 0.5
        // 1" is refused, a blank answer keeps 5 kW and takes the default radii.
        power_given = true;
        // No radius inside the borehole is computed. A first radius equal to RB is also what makes
        // line_source use the effective radius there.
        if (p.RMIN < p.RB) p.RMIN = p.RB;
        if (p.DR < 0) {
            console::write_line(" FEHLER: Schrittweite = " + number_text(p.DR) +
                                " m negativ, bitte neu eingeben  !");
            console::ask_again();
            continue;
        }
        // A step of 0 never reaches Rmax: the table would repeat Rmin.
        if (p.DR == 0) {
            console::write_line(" FEHLER: Schrittweite = 0 m, die Radien kommen nicht bis Rmax, "
                                "bitte neu eingeben  !");
            console::ask_again();
            continue;
        }
        // Tested after RMIN has been raised, because a maximum above the typed minimum can still
        // lie inside the borehole.
        if (p.RMIN > p.RMAX) {
            console::write_line(" FEHLER: Rmin = " + number_text(p.RMIN) + " m (mindestens der Bohrlochradius) "
                                "größer als Rmax = " + number_text(p.RMAX) + " m, bitte neu eingeben  !");
            console::ask_again();
            continue;
        }
        if (!grid_admitted("Radius-Schritte", p.RMIN, p.DR, p.RMAX) ||
            !admitted(LARGEST_RADIUS, p.RMAX)) {
            console::ask_again();
            continue;
        }
        // The result table holds every time at every radius.
        if (static_cast<long long>(grid_count(p.TMIN, p.DT, p.TMAX)) *
                grid_count(p.RMIN, p.DR, p.RMAX) >
            TABLE_LIMIT) {
            // The product is formed as long long because two grids near their limit give about
            // 10^10 values, more than a 32-bit int holds. A year of daily steps with radii 0.08 to
            // 10 in steps of 1 needs only 366 * 11 = 4026.
            console::write_line(" FEHLER: mehr als " + std::to_string(TABLE_LIMIT) +
                                " Werte in der Ergebnistabelle (Zeiten x Radien), bitte neu eingeben  !");
            console::ask_again();
            continue;
        }
        console::write_line(common::format_line(POWER_ECHO, {p.POWER, p.RMIN, p.RMAX, p.DR}));
        if (!wants_change()) break;
    }
    // The change to watts must wait for the end of the loop: a power kept from an earlier round
    // would otherwise be multiplied by 1000 again.
    p.POWER *= 1000;
}

void ask_depths(ANAPARAM& p) {
    Words words;
    for (;;) {
        blank_words(words);
        console::write_line(
            " Mächtigkeit M, Vertikale Koordinate z (m):  min. Z, max. Z, Schrittweite ?  "
            "(Standard: 1/0/10/1");
        std::string line = read_answer_line();
        LOWER100(line);
        int n = 4;
        LESZEILE100(n, line, words);
        if (n < 4) {
            // The step the question shows.
            p.MLAYER = 1;
            p.ZMIN = 0;
            p.ZMAX = 10;
            p.DZ = 1;
        } else if (!read_words(words, {&p.MLAYER, &p.ZMIN, &p.ZMAX, &p.DZ})) {
            console::ask_again();
            continue;
        }
        if (!(admitted(LAYER_THICKNESS, p.MLAYER) && admitted(DEPTH_COORDINATE, p.ZMIN) &&
              admitted(DEPTH_COORDINATE, p.ZMAX))) {
            console::ask_again();
            continue;
        }
        // A thickness of 0 passes the range test but is a divisor in lauwerier, so 1 cm is the
        // least one used. The echo below shows the raised value.
        if (p.MLAYER < 0.01) p.MLAYER = 0.01;
        // The temperature field of every save time holds radii x depths points.
        if (!grid_admitted("Tiefen-Schritte", p.ZMIN, p.DZ, p.ZMAX)) {
            console::ask_again();
            continue;
        }
        // The radius grid comes from ask_power, which must have run before. Radii 0.08 to 10 and
        // depths 0 to 10, both in steps of 1, give 11 * 11 = 121 points.
        if (static_cast<long long>(grid_count(p.RMIN, p.DR, p.RMAX)) *
                grid_count(p.ZMIN, p.DZ, p.ZMAX) >
            GRID_LIMIT) {
            console::write_line(" FEHLER: mehr als " + std::to_string(GRID_LIMIT) +
                                " Punkte im R-Z-Feld (Radien x Tiefen), bitte neu eingeben  !");
            console::ask_again();
            continue;
        }
        console::write_line(common::format_line(DEPTH_ECHO, {p.MLAYER, p.ZMIN, p.ZMAX, p.DZ}));
        if (!wants_change()) break;
    }
}

// Creates (or empties) the result file `name` on `unit`; a failure is reported and stops the run.
void open_result_file(common::UnitTable& units, int unit, const std::string& name) {
    // A nonzero result means failure. Stopping here, before anything is computed, saves a run
    // whose results could not be written.
    if (units.open(unit, name, common::OpenStatus::replace) != 0)
        common::stop_run(common::EXIT_ERROR, " FEHLER: Datei " + name +
                                                 " kann nicht geöffnet werden: " + units.last_error() +
                                                 "  !");
}

}  // namespace

void LOWER100(std::string& line) { common::LOWERN(line, static_cast<int>(LINE_LENGTH)); }

// On entry n is the number of words wanted, on return the number found. The line is changed as
// well: it is padded or cut to 100 characters and loses its leading separators. Blanks and commas
// separate alike and runs of them count as one, so "1,,2" holds two words and a value cannot be
// skipped by an empty place.
void LESZEILE100(int& n, std::string& line, Words& words) {
    line = common::fixed_length(line, LINE_LENGTH);
    const int wanted = std::min(n, 10);
    if (is_blank(line)) {
        // The words are left as they were, so callers must look at n or at their own blank test
        // before reading them.
        n = 0;
        return;
    }
    // Places without a word read as the number 0. Questions that accept short answers depend on
    // this.
    for (auto& w : words) w = common::fixed_length("0", WORD_LENGTH);
    // The limit on the shifts ends the loop for a line that holds nothing but separators, since
    // blanks keep moving in from the right.
    for (std::size_t shifts = 0; shifts < LINE_LENGTH && (line[0] == ' ' || line[0] == ','); ++shifts)
        line = line.substr(1) + ' ';
    const auto separator = [&](std::size_t i) { return line[i] == ' ' || line[i] == ','; };
    int count = 0;
    std::size_t pos = 0;  // 0-based; the last position of the line is 99
    // For "365, 1" the first round collects "365" and stops at the comma, the second skips comma
    // and blank and collects "1", and n becomes 2.
    while (count < wanted) {
        while (separator(pos)) {
            if (++pos >= LINE_LENGTH - 1) {  // no word starts at the last position
                n = count;
                return;
            }
        }
        ++count;
        std::string word;
        while (pos < LINE_LENGTH && !separator(pos)) {
            // Reached when a 21st character follows. The first 20 are kept as the word, and the
            // rest of the line is given up, so the count can fall short of what the question wants
            // and lead to its defaults.
            if (word.size() == WORD_LENGTH) {
                words[count - 1] = word;
                console::write_line("  ERROR in LESZEILE100, Wordlength > 20, shorten it");
                console::pause("  Full row: " + line);
                n = count;
                return;
            }
            word += line[pos++];
        }
        words[count - 1] = common::fixed_length(word, WORD_LENGTH);
        // Without this break the next round would look for a separator beyond the end of the line.
        if (pos >= LINE_LENGTH - 1) break;  // the scan has passed position 99
    }
    n = count;
}

// The target is written only after the whole text has been parsed, so on failure the caller's
// value is untouched.
bool read_number(const std::string& word, double& value) {
    const std::string_view text = common::trim(word);
    if (text.empty()) return false;
    double v = 0;
    if (!common::parse_answer_real(text, v)) return false;
    value = v;
    return true;
}

// Counts the points from first up to last and adds one for last itself if the steps do not land on
// it: 0 to 10 in steps of 3 gives 0, 3, 6, 9 and 10, hence 5.
int grid_count(double first, double step, double last) {
    int n = 1;
    if (step > 0) {
        double v = first + step;
        while (v <= last) {
            ++n;
            // Ends the count just past the limit, which bounds the loop for a tiny step.
            if (n > GRID_LIMIT) break;
            v += step;
        }
    }
    // The margin also absorbs rounding. For 0 to 0.3 in steps of 0.1 the running sum slightly
    // exceeds 0.3 and the loop stops at 3; 0.3 - 1e-5 lies above 0.2, so the end point is added
    // and the result is 4. Where the steps do reach last, the margin prevents a second point
    // there.
    return last - 1e-5 > first + step * (n - 1) ? n + 1 : n;
}

// The order of the questions is fixed by what they share: the save times need the end time, the
// pipe and power questions need the borehole radius, and the depths need the radius grid. Grid
// sizes and files come last, when no answer can change any more.
void ANAEINGABE(ProgramState& state, int& length) {
    ANAPARAM& p = state.anaparam;
    choose_solution(p, length);
    ask_times(p);
    if (p.CHOICE == 'l') ask_save_times(p);
    ask_ground(p);
    if (p.CHOICE == 'l') ask_layer(p);
    if (p.CHOICE == 'l' || p.CHOICE == 'u' || p.CHOICE == 'k') {
        ask_fluid(p);
    } else {
        // The pores of the ground are filled with water: its heat capacity
        // belongs to the ground's in every solution.
        p.RHOF = 1000;
        // Already in SI units, 4280 J/(kg K), because ask_fluid with its conversion is skipped
        // here.
        p.CF = double(4.28f) * 1000;
    }
    // Both questions are repeated together, as the mean temperature combines the surface
    // temperature and gradient of the first with the length of the second.
    for (;;) {
        ask_temperatures(p);
        ask_probe(p);
        if (!admitted(MEAN_TEMPERATURE, p.TMITTEL)) {
            console::ask_again();
            continue;
        }
        // Lauwerier's solution divides by the difference of the two temperatures.
        if (p.CHOICE == 'l' && p.TB == p.TMITTEL) {
            // The comparison is exact, so only equal values are refused: T0 = 10, a gradient of 0
            // and TB = 10 would make dT zero.
            console::write_line(
                " FEHLER: Injektionstemperatur TB gleich mittlerer Gebirgstemperatur, bitte neu "
                "eingeben  !");
            console::ask_again();
            continue;
        }
        break;
    }
    switch (p.CHOICE) {
        case 'k': ask_coaxial(p); break;
        case 'u': ask_u_tube(p); break;
        case 'q':
        case 'l': ask_power(p); break;
        // Solution t has all its data by now.
        default: break;
    }
    if (p.CHOICE == 'l') ask_depths(p);

    // Counted in seconds, since the times were converted by ask_times. Time 0 is a point of its
    // own, so 365 daily steps give 366 rows.
    p.NT = grid_count(p.TMIN, p.DT, p.TMAX);
    // Three values per time, plus the time column, make the four columns that
    // circulating_water_solution uses: power, outlet and bottom temperature follow the time.
    if (p.CHOICE == 'u' || p.CHOICE == 'k') p.NR = 3;
    if (p.CHOICE == 'q' || p.CHOICE == 'l') p.NR = grid_count(p.RMIN, p.DR, p.RMAX);
    if (p.CHOICE == 'l') p.NZ = grid_count(p.ZMIN, p.DZ, p.ZMAX);

    // STEM is padded to 100 characters; without the cut the blanks would become part of the file
    // names.
    const std::string stem = p.STEM.substr(0, static_cast<std::size_t>(length));
    // The 2D fields take units 11 to 19, and unit 11 is also the profile's. They cannot collide,
    // because fields belong to l and the profile to u and k.
    open_result_file(state.units, UNIT_TABLE, stem + ".dat");
    if (p.CHOICE == 'l')
        for (int n = 1; n <= p.NSAVE; ++n)
            open_result_file(state.units, UNIT_FIELD + n, stem + "_2D_" + std::to_string(n) + ".dat");
    if (p.CHOICE == 'u' || p.CHOICE == 'k') {
        // A unit of 1 or more is what makes circulating_water_solution write the profile at all.
        p.UNITTEMP = UNIT_PROFILE;
        open_result_file(state.units, UNIT_PROFILE, stem + ".temp");
        // The header must be the first record. Every pass rewinds the file, reads this one line
        // and writes its profile after it, so the header stays while the profile is replaced.
        state.units.write_record(UNIT_PROFILE, p.CHOICE == 'u' ? PROFILE_HEADER_U : PROFILE_HEADER_K);
    }
}

}  // namespace bhe
