// The stress periods of technology u one after the other: the operating
// point at each period start, then per time step the probe-and-ground step,
// the observation line and the result rows; at each period end the warnings,
// the restart save, the probe-file block and the output stops.
#include "calvex/utube/stress_period_loop.h"

#include <algorithm>
#include <cmath>

#include "calvex/jobinput/answer_words.h"
#include "calvex/jobinput/dialog_console.h"
#include "calvex/jobinput/job_error_file.h"
#include "calvex/utube/field_output.h"
#include "calvex/utube/observation_file.h"
#include "calvex/utube/operating_point.h"
#include "calvex/utube/probe_coupling_file.h"
#include "calvex/utube/restart_file.h"
#include "calvex/utube/step_check.h"
#include "calvex/utube/step_results.h"
#include "calvex/utube/time_step.h"
#include "calvex/utube/utube_arrays.h"
#include "common/console.h"
#include "common/edit_format.h"
#include "common/one_based.h"
#include "common/paths.h"

namespace calvex {
using common::at;

namespace {

namespace console = common::console;

// The arguments follow the order of the edit descriptors: the flow temperature first, then the
// period number. A changed order here needs the same change in end_of_period.
constexpr std::string_view kHeatPumpFormat =
    "(/,' **** WARNUNG Wärmepumpe: Heizungsvorlauf ',1P,E8.1,' °C nicht erreichbar ',"
    "'in Stressperiode = ',I4,/)";
constexpr std::string_view kFillMassFormat =
    "(/,' WARNUNG: Gesamtfüllmasse bei Stressende kleiner als für Umlauf notwendig !',/,"
    "'          Gesamt =',1P,E10.3,' kg, in Umlauf =',1P,E10.3,' kg',/,"
    "'          Verdampfungsvorgang wird aber immer mit der notwendigen Umlaufmenge ermittelt,',/,"
    "'          so dass lediglich in der Simulation kein Sumpf entstehen kann !',/)";
// The scale factor 1P stays in force for the descriptors after it, so 0P has to stand before F5.1;
// without it a share of 3.0 % would print as 30.0 %.
constexpr std::string_view kInletFloorFormat =
    "(/,' **** WARNUNG Wärmepumpe: Injektionstemperatur auf ',1P,E9.2,' °C begrenzt ',"
    "'in Stressperiode = ',I4,', ',0P,F5.1,' % der Wärmeleistung nicht erreicht',/)";
constexpr std::string_view kOutputStopFormat =
    "(1X,'Ausgabe nach Stressperiode ',I3,'  Zeit= ',1P,E10.3,' Tagen ')";

// Runs the periods in order on state shared with the rest of the program. ISTEP_ and TVOR_ run on
// through the whole run, while the phase and window counters start afresh in each period. r_ lives
// as long as the loop, so the sums OUTPUT1 keeps there carry over from period to period.
class Loop {
  public:
    Loop(State& state, UTubeRun& run, UTubeArrays& a)
        : state_(state), e(state.ewscom), run_(run), a_(a) {}

    void run() {
        before_first_period();
        for (KPER_ = 1; KPER_ <= e.nstress; ++KPER_) {
            run_.KPER = KPER_;
            period();
            end_of_period();
        }
    }

  private:
    State& state_;
    EWSCOM& e;
    UTubeRun& run_;
    UTubeArrays& a_;
    ResultState r_;
    int KPER_ = 1, ISTEP_ = 1, IPHASE_ = 1, NPHSCHRITT_ = 0, NTAGSCHRITT_ = 0, NREST_ = 0;
    int IMONAT_ = -1;
    double TVOR_ = 0.0, TPERVOR_ = 0.0;
    double floor_asked_ = 0.0, floor_given_ = 0.0;  ///< J of the period's operating steps
    bool floor_held_ = false;  ///< the inlet stood at its lowest temperature in the period

    std::string plant() const { return run_.job.ANLTYP; }
    // Gives 0 without a phase list and for a position outside it, so callers need no range check
    // of their own. IPHPOS counts from 1.
    double phase_entry() const {
        if (e.IPHLISTE == 0 || e.IPHPOS < 1 || e.IPHPOS > static_cast<int>(a_.PHASENLISTE.size()))
            return 0.0;
        return a_.PHASENLISTE[at(e.IPHPOS)];
    }
    // Length of the print countdown. With NPHASE 2 and NPSTEP 5, a list entry of 3 gives 10 steps,
    // while an entry of 1 or no list gives 2.
    int refill() const {
        const int n = a_.NPHASE[at(KPER_)];
        return e.IPHLISTE != 0 && phase_entry() > 1.0 ? n * a_.NPSTEP[at(KPER_)] : n;
    }

    void before_first_period() {
        std::fill(a_.DXVEK.begin(), a_.DXVEK.end(), 0.0);
        e.QIST = 0.0;
        e.QLUFT = 0.0;
        e.IPHPOS = e.IPHLISTE != 0 ? 2 : 0;
        e.IFMINJOB = e.IFMIN;
        e.TVPER = e.TVMIN;
        r_.next_year_mark = e.TSPITZE;
        if (e.NOBS > 0) OBSAUS(state_, 0, a_.TEMP, 0.0, run_.restart_file, a_.R, a_.ZKO);
        // A TLUFT of -1e9 or less means that no air temperature is given; the month then stays at
        // -1 and end_of_period leaves both alone.
        IMONAT_ = e.TLUFT > -1e9 ? run_.job.MONAT : -1;
        KPER_ = 1;
        ISTEP_ = 1;
        TVOR_ = 0.0;
    }

    void period() {
        // The table collects one period's sums, which end_of_period checks and writes, so it is
        // cleared before the first step and not after the last.
        std::fill(a_.EWSSUMTAB.begin(), a_.EWSSUMTAB.end(), 0.0);
        e.ITMAX = std::abs(e.ITMAXA);
        const double lift_base = e.DTKOPF > 0.0 ? a_.TKOPF[at(KPER_)] : 0.0;
        // Comes before the time steps because each of them needs the outlet flow found here. Floor
        // and flow are also kept in r_, where the result rows can read them.
        const OperatingPoint op = BETRIEBSPKT(state_, run_, a_, KPER_, plant(), lift_base);
        r_.floor = op.floor;
        r_.period_flow = op.outlet_flow;
        e.TVPER = e.TVMIN;
        NPHSCHRITT_ = 0;
        IPHASE_ = 1;
        NREST_ = refill();
        NTAGSCHRITT_ = 0;
        const int steps = a_.NSTEP[at(KPER_)];
        for (int JSTEP = 1; JSTEP <= steps; ++JSTEP) {
            // Counted down before the step is computed: a countdown of 3 shows the steps 2, 1 and
            // 0, and the refill after the step starts the next round.
            --NREST_;
            ++NTAGSCHRITT_;
            if (e.IMODUS == 0 && a_.NPSTEP[at(KPER_)] <= NPHSCHRITT_) {
                ++IPHASE_;
                NPHSCHRITT_ = 0;
            }
            // TSTEP holds end times counted from the start of the run, so the step length is the
            // difference to the previous end: 7200 s after 3600 s gives 3600 s.
            const double end = a_.TSTEP[at(ISTEP_)];
            TimeStep s;
            s.KPER = KPER_;
            s.JSTEP = JSTEP;
            s.ISTEP = ISTEP_;
            s.DT = end - TVOR_;
            s.period_flow = op.outlet_flow;
            s.NTAGSCHRITT = NTAGSCHRITT_;
            s.phases = run_.phases;
            s.steps_per_phase = run_.d;
            s.plant = plant();
            s.results = &r_;
            int iteration = 1;
            Feldout(state_, run_, a_, s, iteration, NPHSCHRITT_);
            check_step_field(state_, a_, KPER_, JSTEP);
            // A step without output has still changed the temperature field and still advances the
            // time below. It adds nothing to the floor sums either, because those read r_.step,
            // which OUTPUT1 fills.
            if (step_gives_output(e.NSAEUL, s.DT, e.BETRSTD, ISTEP_, run_.d)) {
                if (e.NOBS > 0)
                    OBSAUS(state_, 1, a_.TEMP, end / e.SEKTAG, run_.restart_file, a_.R, a_.ZKO);
                StepPlace place;
                place.ISTEP = ISTEP_;
                place.JSTEP = JSTEP;
                place.KPER = KPER_;
                place.period_steps = steps;
                place.time = end;
                place.DT = s.DT;
                place.NREST = NREST_;
                place.NTAGSCHRITT = NTAGSCHRITT_;
                place.phases = run_.phases;
                place.steps_per_period = run_.d;
                // place.plant is a view, so the string needs a name that outlives the call of
                // OUTPUT1; a view of the temporary from plant() would dangle.
                const std::string letters = plant();
                place.plant = letters;
                OUTPUT1(state_, run_, a_, r_, place);
                inlet_floor_sums(s.DT);
            }
            TVOR_ = end;
            ++ISTEP_;
            if (NREST_ < 1) NREST_ = refill();
            // The averaging window spans all phases: with 4 steps per phase and 2 phases the index
            // runs from 1 to 8 and then starts again at 1.
            if (NTAGSCHRITT_ >= run_.d * run_.phases) NTAGSCHRITT_ = 0;
            if (IPHASE_ > run_.phases) IPHASE_ = 0;
        }
    }

    // The heat a water plant delivers in its operating steps against its
    // heat power, and whether the heat pump's inlet stood at the period's
    // lowest inlet temperature (the plant's limit that cuts the load).
    void inlet_floor_sums(double DT) {
        // Leaves out refrigerant plants (IMEDIUM of 0 or more), periods without heat demand and
        // steps without circulation, since a pause would otherwise count as heat not delivered.
        if (e.IMEDIUM >= 0 || e.IMODUS < 0 || e.QNENN <= 0.0 || e.MKREIS <= 0.0) return;
        if (r_.step.Ptotal <= 0.0) return;
        floor_asked_ += e.QNENN * DT;
        // Ptotal is in kW and QNENN in W, so the factor 1000 brings both sums to J.
        floor_given_ += 1000.0 * r_.step.Ptotal * DT;
        if (e.KOPFCODE == -2 && e.TEIN <= e.TVMIN) floor_held_ = true;
    }

    // The warning of a period whose load the lowest inlet temperature cut
    // by more than 1 %: the limit, the period and the share not delivered.
    void inlet_floor_warning() {
        // The sums are copied and cleared before the early return, so the next period starts from
        // zero whether or not this one gives a warning.
        const double asked = floor_asked_, given = floor_given_;
        const bool held = floor_held_;
        floor_asked_ = floor_given_ = 0.0;
        floor_held_ = false;
        // Asked 100 MJ and given 97 MJ prints 3.0 %; given 99.5 MJ stays silent. Without held
        // there is no warning, whatever the shortfall, as its cause is then not the inlet limit.
        if (!held || asked <= 0.0 || given >= double(0.99f) * asked) return;
        write_console_and_error_file(state_.units, kInletFloorFormat,
                                     {e.TVMIN, KPER_, 100.0 * (1.0 - given / asked)});
        ++e.NWARN;
    }

    // The order matters: the warnings, the restart save and the output all use the finished
    // period's values, and the phase position and the air temperature move on to the next period
    // last.
    void end_of_period() {
        inlet_floor_warning();
        if (r_.IWPWARN > 0) {
            write_console_and_error_file(state_.units, kHeatPumpFormat,
                                         {a_.TVORLAUF[at(KPER_)], KPER_});
            r_.IWPWARN = 0;
            ++e.NWARN;
        }
        if (run_.restart == 's') save_restart_file(state_, run_, a_, KPER_);
        if (e.IMEDIUM >= 0 && e.IKM3 > 0 && e.QIST > 0.0 && e.FUELLMASSE > 0.0 &&
            e.FUELLMASSE < fill_mass_in_circulation()) {
            write_console_and_error_file(state_.units, kFillMassFormat,
                                         {e.FUELLMASSE, fill_mass_in_circulation()});
            ++e.NWARN;
        }
        check_period_sums(state_, a_, KPER_, a_.NSTEP[at(KPER_)]);
        EWSAUSGABE(state_, TVOR_, TPERVOR_, a_.EWSSUMTAB, a_.JAHRMONAT, KPER_);
        if (KPER_ == run_.print_stop || KPER_ == e.nstress) output_stop();
        // Steps over the current entry's values to the next entry: from position 2 with an entry
        // of 3 to position 7. The entry is read before the position changes.
        if (e.IPHLISTE != 0) e.IPHPOS += 2 + static_cast<int>(phase_entry());
        if (e.TLUFT > -1e9) {
            IMONAT_ = IMONAT_ >= 12 ? 1 : IMONAT_ + 1;
            e.TLUFT = e.TLUFTMON[at(IMONAT_)];
        }
    }

    // The refrigerant inventory in circulation that the probe's fluid side
    // summed in the last step.
    double fill_mass_in_circulation() const { return e.MFUELL; }

    void output_stop() {
        std::string& job = state_.job_name;
        const std::size_t pos = static_cast<std::size_t>(e.LJOB - 1);
        // LJOB counts from 1. The name is lengthened first because replace throws when its start
        // lies beyond the end of the string.
        if (job.size() < pos + 4) job.resize(pos + 4, ' ');
        job.replace(pos, 4, "    ");
        const std::size_t n = static_cast<std::size_t>(e.NZELLEN);
        // The matrix storage SA serves as scratch space for the difference, positive where the
        // ground has cooled (10 °C down to 7 °C gives 3). This loses nothing, as SYSTEMAUFBAU
        // writes every position of SA anew.
        for (std::size_t i = 0; i < n; ++i) a_.SA[i] = a_.TEMP0[i] - a_.TEMP[i];
        std::span<double> drawdown(a_.SA.data(), n);
        AUSGDIA(state_, KPER_, drawdown, a_.ZELLTYP, a_.RA, a_.R, a_.ZKO, FIELD_DRAWDOWN, a_.DR,
                a_.DZ, a_.SAEULE, job);
        AUSGDIA(state_, KPER_, a_.TEMP, a_.ZELLTYP, a_.RA, a_.R, a_.ZKO, FIELD_TEMPERATURE, a_.DR,
                a_.DZ, a_.SAEULE, job);
        if (e.NSAEUL > 0) {
            console::write_line();
            // ISTEP_ already points to the next step here, so the time of the last computed step
            // is one entry back.
            console::write_formatted(kOutputStopFormat,
                                     {KPER_, a_.TSTEP[at(ISTEP_ - 1)] / e.SEKTAG});
            console::write_line();
            AUSGDIA(state_, KPER_, a_.TEMP, a_.ZELLTYP, a_.RA, a_.R, a_.ZKO, FIELD_PROBE_RECORDS,
                    a_.DR, a_.DZ, a_.SAEULE, job);
        }
        if (KPER_ < e.nstress) run_.print_stop = next_print_stop();
    }

    int next_print_stop() const { return ask_print_stop(e.nstress, KPER_); }
};

}  // namespace

// The limit shrinks as the share nears 1. With a share of 0.9995 and 4 steps per phase it is
// 0.0005 * 172800 / 4 = 21.6 s, so a step of 20 s gives no rows and one of 30 s does; a share of 1
// suppresses nothing.
bool step_gives_output(int NSAEUL, double DT, double share, int ISTEP, int steps_per_phase) {
    if (NSAEUL <= 0 || DT <= 1e-5) return false;
    return !(share > 0.999 && ISTEP > 1 && steps_per_phase > 0 &&
             (1.0 - share) * 172800.0 / steps_per_phase > DT);
}

void run_stress_periods(State& state, UTubeRun& run, UTubeArrays& a) {
    Loop loop(state, run, a);
    loop.run();
}

}  // namespace calvex
