// The closing steps of Brisol's start-up, after the thermodynamic tables:
// the transport start time and restart questions, the initial state (IPVOR,
// the face sections), the numbering of the unknowns, the print-stop question,
// the initial PHREEQC equilibration, the observation and result files, the
// counters with which the time-step driver starts, and the ground-heat and
// interruption questions. Every answer is recorded in or replayed from batch.con.
#include "brisol/control/closing_start_up.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "brisol/control/time_step_driver.h"
#include "brisol/flowsolution/face_sections.h"
#include "brisol/flowsolution/saturation_suppression.h"
#include "brisol/flowsolution/unknown_numbering.h"
#include "brisol/input/initial_state.h"
#include "brisol/model/array_allocation.h"
#include "brisol/model/cell_widths.h"
#include "brisol/model/batch_answers.h"
#include "brisol/model/listing.h"
#include "brisol/model/model_arrays.h"
#include "brisol/model/property_records.h"
#include "brisol/properties/saturation_tables.h"
#include "brisol/transport/phreeqc_coupling.h"
#include "brisol/transport/phreeqc_template.h"
#include "brisol/transport/storage_coefficient.h"
#include "common/clock.h"
#include "common/console.h"
#include "common/edit_format.h"
#include "common/list_input.h"
#include "common/lower_case.h"
#include "common/stop.h"

namespace brisol {
using common::lower_letter;

namespace console = common::console;

namespace {

// The prompt and record texts are Fortran-style edit descriptors handled by common/edit_format.h.
// The values passed at each call must match the descriptors in number, order and kind, so a change
// to a descriptor needs the same change at its call.
constexpr std::string_view FMT_START_PROMPT =
    "(' Start time of transport simulation ',' (default = 0.) in ',A4,' ?  ',/,"
    "' (start timestep for transport simulation is the first timestep with t > start time !)')";
constexpr std::string_view FMT_RESTART_PROMPT =
    "(1X,'Write/Read pressure/velocity/permeability/concentration/temperature for future ',"
    "'simulations,',/,'  If READ: permeability/vertical leakage only with capital R !',/,"
    "'  Write (W), Read (r or R), NO (n) ?')";
// The three restart records are laid out as restart_dialog reads them back: one letter, one
// letter, then two letters together in an A2 field. Changing the order or the leading width here
// breaks the replay of a recorded run.
constexpr std::string_view FMT_RESTART_REC1 =
    "(A1,'  ! Write/Read pressure,velocity,saturation, if CAPITAL: perm/leakage too, if not: use "
    "input perm/leakage')";
constexpr std::string_view FMT_RESTART_REC2 = "(A1,'  ! Write/Read concentrations,temperature')";
constexpr std::string_view FMT_RESTART_REC3 =
    "(A2,'  ! 1.character: Write/Read gas pressure, water saturation, gas velocity, 2.char: save "
    "all stress')";
constexpr std::string_view FMT_NO_SAVE =
    "(1X,'SAVE file  not existing !',/,' file name = ',A80)";
constexpr std::string_view FMT_OVERWRITE =
    "(' WARNING: Previous output files will be overwritten !',/,"
    "'  if not: change the Output-directory in \"Orvane.nam\" !')";
constexpr std::string_view FMT_MULTI_SUPP =
    "(1X,'WARNING: Multiple suppression of saturation due to initial saturation ',"
    "'+ dominating phase !',/,' cell numbers: total, liquid, gas, saturation=',4(I5,1X))";
constexpr std::string_view FMT_ALL_SUPP =
    "(1X,'ERROR: all cells suppressed, initial saturation and dominating phase are ',"
    "'incompatible !',A1,'STOP !!')";
constexpr std::string_view FMT_PRINTSTOP_PROMPT =
    "(1X,'Maximum stress periods = ',I4,/,"
    "' INTERRUPT after stress period-no. ? ( < 0 == STOP at last stress period) ')";
constexpr std::string_view FMT_CHECK_STOP = "(1X,'Check of PRINT-STOP at stress-period = ',I4)";
constexpr std::string_view FMT_CHECK_STOP_REPLAY =
    "(1X,'Check of PRINT-STOP at stress-period = ',I4,' ?',/,"
    "' If not OK, CANCEL and change in BATCH.CON-file !')";
constexpr std::string_view FMT_OBS_TWICE =
    "(' Observation file name: ',A20,' more than once, correct it !')";
// Each observation point takes 5 + 3 + 4 = 12 columns, and the repeat count covers 200 points on
// one line.
constexpr std::string_view FMT_OBS_HEADER = "(' Zeit,___Observ',200(5X,I3,4X))";
// Each well takes 4 + 68 = 72 columns here, the width of the A72 field in the second header line,
// so the well numbers and the column labels advance at the same pace.
constexpr std::string_view FMT_WELL_HEADER1 =
    "('***  Flux (standard-m3) in TOTAL wells (> 0: IN, < 0: OUT), time unit after input',/,"
    "' Well_number:   ',100(I4,68X))";
constexpr std::string_view FMT_WELL_HEADER2 = "('     time      ',100(A72))";
// The label is exactly 72 characters long, trailing blanks included, to fill one A72 field. A
// shorter or longer text would shift or cut the columns of the wells.
constexpr std::string_view WELL_LABEL =
    "Liqu.-rate  Gas-rate    cum.Liquid  cum.Gas    pressure(bara) cells     ";
constexpr std::string_view FMT_CELL_ERROR =
    "(' ERROR in subroutine CELL: m, kmax, imax, jmax =',4(I6,1X),/,"
    "'                              k,    i,    j    =',3(I6,1X))";
constexpr std::string_view FMT_PHR_FAIL_READ =
    "(' WARNING: PHREEQC not convergent during initialization (INIT) ',/,"
    "' in cell k,i,j,m =',3(I4,1X),I6,' and (maybe) in following cells with higher \"m\" !',/,"
    "' (ERROR during READ Selected Output of PHREEQC !)')";
constexpr std::string_view FMT_PHR_FAIL_END =
    "(' WARNING: PHREEQC not convergent during initialization (INIT) ',/,"
    "' in cell k,i,j,m =',3(I4,1X),I6,' and (maybe) in following cells with higher \"m\" !',/,"
    "' (ERROR: END/Error of Selected Output of PHREEQC )')";
// The scale factor 1P puts one digit before the decimal point: an error of 12.5 prints as
// 1.250E+01.
constexpr std::string_view FMT_PHR_ION =
    "(' WARNING: PHREEQC has large ion balance error during initialization (INIT) ',"
    "' max. error = ',1P,E10.3)";
constexpr std::string_view FMT_GROUND_PROMPT =
    "(/,' Heat exchange with atmosphere at z = 0.(ground)   (y/n) ?')";
constexpr std::string_view FMT_GROUND_REPLAY =
    "(/,' Heat exchange with atmosphere at z = 0.(ground)  = ',A1)";
constexpr std::string_view FMT_EWS_PROMPT =
    "('  Interrupt computation after each temperature- under/overflow/courant-overflow (y,N) ')";
constexpr std::string_view FMT_EWS_REPLAY =
    "(/,' EWS-interruption if under/overflow of temperature = ',A1)";

// One replayed letter (BATCHREAD type 3); false when the replay failed.
bool replay_letter(State& s, char& letter) {
    // IBATCH holds the unit of the answer file and is 0 in dialog mode, so without a replay the
    // caller goes straight to its question. On either failing path the caller's letter keeps its
    // old value, because the result goes into cv first.
    if (s.STEUERCOM.IBATCH == 0) return false;
    int type = 3, iv = 0;
    double rv = 0.0;
    char cv = letter;
    BATCHREAD(s, type, iv, rv, cv);
    if (type == -1) return false;
    letter = cv;
    return true;
}

// The first character of a typed line, blank for an empty one.
char typed_letter() {
    const std::string t = console::read_answer();
    return t.empty() ? ' ' : t[0];
}

// An empty text counts as blank too, since the search then finds no character other than a space.
bool blank(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace

// Step 1: the four-character word of the model time unit.
std::string time_unit_word(int itmuni) {
    // Each word is padded to four characters because the start-time prompt prints it in an A4
    // field. A code outside 2 to 5 falls back to seconds.
    switch (itmuni) {
        case 2: return "min.";
        case 3: return "hour";
        case 4: return "day ";
        case 5: return "year";
        default: return "sec.";
    }
}

// Step 2: the transport start time.
void transport_start_time(State& s, const std::string& word) {
    // The answer goes through two variables: field is the text written to the batch record, start
    // the number kept in TRANSSTART. When nothing is asked or replayed they differ on purpose of
    // the defaults: the record shows 0. while TRANSSTART stays at -1.
    const bool asked = s.SCHALTER.TRANS == 'y';
    std::string field = "0." + std::string(18, ' ');
    double start = -1.0;
    for (;;) {
        if (asked) {
            console::write_line();
            console::write_formatted(FMT_START_PROMPT, {word});
        }
        // The replayed line is consumed even when transport is off, because the record below is
        // written in that case too; skipping it would leave the following replayed answers one
        // line behind.
        if (s.STEUERCOM.IBATCH != 0) {
            std::string answer;
            const int unit = s.STEUERCOM.IBATCH;
            // The answer is read as text first and converted afterwards, so the record repeats the
            // characters as they were given. Infinity and NaN convert without an error, hence the
            // separate finite test.
            const int st = s.units.read_list(unit, {common::ReadTarget(answer, 20)});
            double value = 0.0;
            if (st == 0 && common::read_answer_list(answer, {common::ReadTarget(value)}) == 0 &&
                std::isfinite(value)) {
                field = answer;
                start = value;
                break;
            }
            // A failed replay ends the replay for the rest of the start-up: IBATCH becomes 0 after
            // keep_batch_copy has run. The loop then asks the question in the dialog, or leaves
            // with the defaults if transport is off.
            console::write_list({"ERROR in BATCH-file at \"Start time\", Go on in dialog mode !"});
            keep_batch_copy(s);
            s.STEUERCOM.IBATCH = 0;
            if (!asked) break;
            continue;
        }
        if (!asked) break;
        std::string answer = console::read_required();
        // The text is held to the 20 characters that the replay reads back. A blank answer becomes
        // 18 blanks and "0.", which is again 20 characters and gives a start time of 0.
        if (answer.size() > 20) answer.resize(20);
        if (blank(answer)) answer = std::string(18, ' ') + "0.";
        double value = 0.0;
        // A time that is not a number is asked again.
        if (common::read_answer_list(answer, {common::ReadTarget(value)}) != 0 ||
            !std::isfinite(value)) {
            console::ask_again();
            continue;
        }
        field = answer;
        start = value;
        break;
    }
    s.STOFFDAT.TRANSSTART = start;
    batch_record(s, {field, "                  ! Start time in ", word});
    if (asked) {
        const std::string line = common::list_directed_line(
            {" Start time of transport simulation", " = ", s.STOFFDAT.TRANSSTART});
        to_listing_then_console(s, s.PAKETCOM.IOUT, line);
    }
}

// Step 3: the restart letters (write/read switches) and their three records.
void restart_dialog(State& s) {
    // The four letters are, in order: the main switch for reading or writing, concentrations, gas
    // values, and saving after each stress period. They start as n, so a question that is not
    // asked leaves its letter at no.
    std::string& sw = s.NAMENCOM.RESTARTSW;
    sw = "nnnn";
    console::write_line();
    console::write_formatted(FMT_RESTART_PROMPT, {});
    bool replayed = false;
    if (s.STEUERCOM.IBATCH != 0) {
        char a = sw[0], b = sw[1];
        // The replay counts only when all three records were read. If one fails, the prompt is
        // repeated and the dialog below asks for the letters again.
        if (replay_letter(s, a)) {
            sw[0] = a;
            if (replay_letter(s, b)) {
                sw[1] = b;
                std::string two;
                if (s.units.read(s.STEUERCOM.IBATCH, "(A2)", {common::ReadTarget(two, 2)}) == 0) {
                    // Padding to two characters keeps the access to two[1] valid when the record
                    // is shorter.
                    two.resize(2, ' ');
                    sw[2] = two[0];
                    sw[3] = two[1];
                    replayed = true;
                } else {
                    keep_batch_copy(s);
                    s.STEUERCOM.IBATCH = 0;
                }
            }
        }
        if (!replayed) console::write_formatted(FMT_RESTART_PROMPT, {});
    }
    while (!replayed) {
        const char first = typed_letter();
        // The first letter keeps its case, because a capital R also restores permeability and
        // leakance. The letters for concentrations and gas values have no such second meaning and
        // are folded to lower case.
        if (first == 'r' || first == 'R') {
            sw[0] = first;
            if (s.SCHALTER.TRANS == 'y') {
                console::write_formatted("(1X,'Read concentrations (r=read,N=No) ?')", {});
                const char c = typed_letter();
                sw[1] = c == 'R' ? 'r' : c;
            }
            if (s.STEUERCOM.NPhase >= 2) {
                console::write_formatted(
                    "(1X,'Read gas pressure, saturation, gas velocities (r=read,N=No) ?')", {});
                const char c = typed_letter();
                sw[2] = c == 'R' ? 'r' : c;
            }
        } else if (first != 'n') {
            sw[0] = 'w';
        } else {
            sw[0] = 'n';
        }
        console::write_formatted("(' Save results after each stress period (y,N) ?')", {});
        // The end of input is told apart from an empty line: an empty line means no saving, while
        // the end of input goes to read_required, which stops the run instead of repeating the
        // dialog forever.
        const auto line = console::read_line();
        if (!line) {
            console::write_formatted(FMT_RESTART_PROMPT, {});
            console::read_required();  // the end of input stops the run
            continue;
        }
        const char save = line->empty() ? ' ' : (*line)[0];
        sw[3] = (save == 'y' || save == 'Y') ? save : 'n';
        break;
    }
    batch_record_formatted(s, FMT_RESTART_REC1, {sw.substr(0, 1)});
    batch_record_formatted(s, FMT_RESTART_REC2, {sw.substr(1, 1)});
    batch_record_formatted(s, FMT_RESTART_REC3, {sw.substr(2, 2)});
    if (sw[0] == 'r' || sw[0] == 'R') {
        // The restart file is checked here, before later steps open the result files, so a missing
        // file ends the run with those files untouched. When writing is selected the file need not
        // exist.
        if (!common::UnitTable::exists(s.NAMENCOM.RESTARTNAME)) {
            std::string name = s.NAMENCOM.RESTARTNAME;  // a CHARACTER*80 field
            name.resize(80, ' ');
            console::write_formatted(FMT_NO_SAVE, {name});
            wait_for_line();
            common::stop_run(common::EXIT_ERROR);
        }
        console::write_formatted(FMT_OVERWRITE, {});
        wait_for_line();
    }
}

// The initial storage coefficients of quantity q, over the code block of a
// component (block 1) or of the temperature (block 2).
static void initial_storage(State& s, int q, const IpvorArrays& a) {
    // CELLCODES holds two blocks of NCELL codes. With NCELL = 1000 and N_ncomp = 3, quantity 3
    // takes codes 0 to 999 and quantity 4, the temperature, takes codes 1000 to 1999. This
    // function is handed to IPVOR as a callback.
    const std::size_t n = std::size_t(s.STEUERCOM.NCELL);
    const std::span<const int> codes = a.icbund.subspan(q > s.STEUERCOM.N_ncomp ? n : 0, n);
    COMPMASS(s, *s.properties, q, a.phitr, a.conc, codes, a.isotherm, a.sp1, a.sp2, a.swat,
             a.phiim, a.pliq, a.pgas, a.bulkdens, a.transfer, a.rpdom, a.concb);
}

// Step 5: IPVOR with the arrays of the phase model (a scratch value for the
// arrays of a phase the model does not have).
static void initial_state(State& s, std::vector<double>& scratch) {
    FELDDESK& f = s.FELDDESK;
    // This step needs the leakance cell by cell, so it has to run before compact_leakance in
    // initjob_closing_steps.
    VERIFY(!f.leakance_per_layer, "initial state: the leakance is held one value a layer");
    const STEUERCOM& sc = s.STEUERCOM;
    const std::size_t n = std::size_t(sc.NCELL);
    IpvorArrays a;
    a.pliq = f.HNEW, a.pliq1 = f.HOLD, a.pliq2 = f.FELD049, a.pliq3 = f.FELD048,
    a.pliq4 = f.FELD050;
    a.conc = f.CONC, a.conc1 = f.FELD045, a.conc2 = f.FELD062, a.conc3 = f.FELD065,
    a.conc4 = f.FELD064;
    a.conc5 = f.PHASECONC1, a.conc6 = f.PHASECONC2, a.conc7 = f.PHASECONC3, a.concb = f.CONC2;
    a.concim = f.CIMM, a.concim1 = f.FELD019, a.concim2 = f.FELD018, a.concim3 = f.FELD016,
    a.concim4 = f.FELD017;
    a.transfer = f.DIMTRANS, a.sp1 = f.SORP1, a.sp2 = f.SORP2, a.diffus = f.DIFFUS;
    a.aldisp = f.ALDISP, a.zcentre = f.ZCENTRE, a.thickness = f.THICK, a.dxcell = f.DXCELL,
    a.dycell = f.DYCELL;
    a.perm = f.PERM, a.vcont = f.VCONT, a.sc1 = f.SC1, a.sc2 = f.SC2, a.phitr = f.FELD106,
    a.phiim = f.PORIMM;
    a.headin = f.HINPUT, a.pstart = f.STRT, a.ibound = f.IBOUND, a.icbund = f.CELLCODES,
    a.rpdom = f.RPDOM;
    // FELD128 may be shorter than the cell count, so the length is limited to what it holds.
    a.suppmark = std::span<int>(f.FELD128).subspan(0, std::min(n, f.FELD128.size()));
    a.latent = f.HEATWK, a.tfreeze = f.TFREEZE, a.names = f.COMPNAMES, a.bulkdens = f.BULKDENS;
    a.molmasse = s.properties->SPECIES.molmasse, a.spezi = s.properties->SPECIES.spezi;
    a.hnoflo = s.STEUERCOM.HNOFLO;
    a.advval = s.ZEITCOM.COURANTADV;
    a.inactconc = s.ZEITCOM.CINACT;
    a.isotherm = s.ZEITCOM.ISOTHM;
    // Without a gas phase the gas codes fall back to the first block of IBOUND. From NPhase = 1 on
    // they are replaced below by the second block, which starts at element NCELL.
    a.iboundgas = std::span<int>(f.IBOUND).subspan(0, n);
    // All of these names share the one-element scratch array, so they only stand in for absent
    // phases and cannot hold a value per cell. The assignments for NPhase >= 1 and >= 2 must
    // follow, or the real arrays would be lost again.
    a.pgas = a.pgas1 = a.pgas2 = a.pgas3 = a.pgas4 = scratch;
    a.swat = a.swat1 = a.swat2 = a.swat3 = a.swat4 = a.swatphr = scratch;
    if (sc.NPhase >= 1) {
        a.pgas = f.PGAS, a.pgas1 = f.FELD032, a.pgas2 = f.FELD031, a.pgas3 = f.FELD030,
        a.pgas4 = f.FELD029;
        a.iboundgas = std::span<int>(f.IBOUND).subspan(n, n);
    }
    if (sc.NPhase == 1) a.concim3 = a.concim4 = scratch;
    if (sc.NPhase >= 2) {
        a.swat = f.SWAT, a.swat1 = f.FELD027, a.swat2 = f.FELD026, a.swat3 = f.FELD025,
        a.swat4 = f.FELD024, a.swatphr = f.PHRCELLWK;
        // The check comes before IPVOR, so IPVOR works with RPDOM and SWAT as the check leaves
        // them.
        RPDOMCHECK(s, *s.properties, f.RPDOM, f.SWAT, f.IBOUND);
    }
    a.compmass = initial_storage;
    IPVOR(s, a);
}

// Step 8: the numbering of the unknowns with its suppression warnings.
void number_unknowns(State& s) {
    FELDDESK& f = s.FELDDESK;
    STEUERCOM& sc = s.STEUERCOM;
    ZEITCOM& zc = s.ZEITCOM;
    const std::size_t n = std::size_t(sc.NCELL);
    // The counter is cleared before the suppression and numbering so that the warning below reacts
    // only to changes from this call, and cleared again afterwards so that the time steps do not
    // start with them.
    sc.NSUPCHG = 0;
    int count = 0, nggg = 0, nggs = 0;
    if (sc.NPhase >= 2) {
        sc.NLIQACT = 0;
        sc.NGASACT = 0;
        if (sc.SUPPRESS > 0) SATSUPPRESS(s, *s.properties, sc.SUPPRESS);
    }
    // The three counts returned are the liquid, gas and saturation unknowns. Their sum decides
    // what follows: with 1000 cells, a sum of 900 after a suppression change only warns, while a
    // sum of 0 also stops the run.
    number_flow_unknowns(s, count, nggg, nggs);
    zc.NUNKL = count;
    zc.NUNKG = nggg;
    zc.NUNKS = nggs;
    const int sum = zc.NUNKL + zc.NUNKG + zc.NUNKS;
    // A sum of zero is not an error in itself, for instance when no suppression took place. The
    // run then goes on with FLOWALL set to t.
    if (sum == 0) s.SCHALTER.FLOWALL = 't';
    if (sc.NSUPCHG > 0 && sc.NPhase >= 2 && sum < sc.NCELL) {
        console::write_formatted(FMT_MULTI_SUPP, {sc.NCELL, zc.NUNKL, zc.NUNKG, zc.NUNKS});
        if (sum <= 0) {
            console::write_formatted(FMT_ALL_SUPP, {"\t"});
            wait_for_line();
            common::stop_run(common::EXIT_ERROR);
        }
    }
    sc.NSUPCHG = 0;
    if (s.SCHALTER.TRANS == 'y' && sc.IHEAT > 0) {
        int heat = 0, g2 = 0, s2 = 0;
        // The temperature codes are the second block of CELLCODES, the same block that
        // initial_storage uses for the temperature.
        const auto heatcode = std::span<const int>(f.CELLCODES).subspan(n, n);
        // Counted on lists of its own: the flow numbering in IFACE6 and
        // ICELLWK is what the first flow rows of the run take.
        std::vector<int> lists(6 * n, 0), offsets(n, 0);
        NUMUNK(s, heat, heatcode, lists, offsets, 0,
               std::span<const int>(f.FELD128).subspan(0, n), g2, s2, {}, {}, {}, 0);
        zc.NUNKH = heat;
    }
}

// Step 9: the period after which the print-stop dialog of the time-step driver runs.
int ask_period_number(State& s, const std::function<void()>& prompt, bool required) {
    int value = 0;
    for (;;) {
        console::write_line();
        prompt();
        if (s.STEUERCOM.IBATCH != 0) {
            int type = 1, iv = 0;
            double rv = 0.0;
            char cv = ' ';
            BATCHREAD(s, type, iv, rv, cv);
            // A failed replay goes round the loop again. The prompt is repeated, and the current
            // value of IBATCH decides once more between the answer file and the keyboard.
            if (type == -1) continue;
            return iv;
        }
        std::string answer = required ? console::read_required() : console::read_answer();
        // Only the first ten characters count, and a blank answer becomes 0. The meaning of 0 is
        // left to the caller; print_stop takes it as the last period.
        if (answer.size() > 10) answer.resize(10);
        if (blank(answer)) answer = "0";
        if (common::read_answer_list(answer, {common::ReadTarget(value)}) != 0) {
            console::ask_again();
            continue;
        }
        return value;
    }
}

// The answer is limited before it is stored or recorded. With 12 stress periods, 0 and 20 both
// become 12, 5 stays 5, and -1 stays negative, which is reported as no print-stop.
void print_stop(State& s) {
    STEUERCOM& sc = s.STEUERCOM;
    const int nper = s.ZEITCOM.NPERmod;
    // Whether a replay was under way is noted before the question, because IBATCH may be 0
    // afterwards. If so, the answer came from the keyboard and is recorded like any dialog answer;
    // a replayed one is shown for checking and waits for a line instead.
    const bool replaying = sc.IBATCH != 0;
    int value = ask_period_number(
        s, [&] { console::write_formatted(FMT_PRINTSTOP_PROMPT, {nper}); }, true);
    if (value == 0 || value > nper) value = nper;
    sc.PRINTSTOP = value;
    if (!replaying || sc.IBATCH == 0) {
        batch_record(s, {value, "               Next Stop after stress period ?"});
        if (value <= 0)
            console::write_formatted("(1X,'No PRINT-STOP !')", {});
        else
            console::write_formatted(FMT_CHECK_STOP, {value});
    } else {
        if (value <= 0)
            console::write_formatted("(1X,'No PRINT-STOP !')", {});
        else {
            console::write_formatted(FMT_CHECK_STOP_REPLAY, {value});
            console::write_list({"Go on with RETURN !"});
        }
        wait_for_line();
    }
}

// Step 10, up to the PHREEQC run itself: presets, inactive PHREEQC cells,
// the reset of temp.sel and the copies for the reaction step.
void initial_phreeqc(State& s, const PhreeqcRoutines& routines) {
    FELDDESK& f = s.FELDDESK;
    const STEUERCOM& sc = s.STEUERCOM;
    s.PHRQZAHL.PHRBREAK = 1;
    s.PHRQZAHL.PHRCALLS = 0;
    s.PHRQZAHL.IONLIMIT = 5.0;
    const std::size_t n = std::size_t(sc.NCELL);
    // Cells without transport leave the PHREEQC cells; their start values
    // leave the PHREEQC values, which hold one slice of n_phreeq per name.
    const std::size_t np_old = std::size_t(std::max(0, sc.n_phreeq));
    // One entry for each former PHREEQC cell, in cell order, which is also the order of the values
    // within a slice of PHRVALUES. This lets the loop below pick out the slices' surviving values
    // by position.
    std::vector<char> kept;
    for (std::size_t m = 0; m < n && m < f.lmphreeq.size(); ++m) {
        if (f.lmphreeq[m] <= 0) continue;
        const bool keep = !(m < f.CELLCODES.size() && f.CELLCODES[m] == 0);
        if (!keep) f.lmphreeq[m] = 0;
        kept.push_back(keep);
    }
    const std::size_t np_new = std::size_t(std::count(kept.begin(), kept.end(), 1));
    // The values move only if the marked cells agree with n_phreeq and the array holds both
    // halves; otherwise the slice positions would not be known.
    if (kept.size() == np_old && np_new < np_old && s.PHRQZAHL.NPHREEQ > 0 &&
        f.PHRVALUES.size() >= 2 * np_old * std::size_t(s.PHRQZAHL.NPHREEQ)) {
        std::vector<double> values(f.PHRVALUES.size(), 0.0);
        std::size_t to = 0;
        // The kept values are packed slice after slice. With one name, three cells of which the
        // second leaves, and halves a b c and d e f, the result is a c d f 0 0: the second half
        // now starts at element 2, and the array keeps its length.
        for (std::size_t slice = 0; slice < 2 * std::size_t(s.PHRQZAHL.NPHREEQ); ++slice)
            for (std::size_t c = 0; c < np_old; ++c)
                if (kept[c]) values[to++] = f.PHRVALUES[slice * np_old + c];
        f.PHRVALUES = std::move(values);
    }
    make_exchange_folder(s);  // made with the template; here also for an empty one
    // The initial run's temp.sel is marked empty, so that a run that leaves
    // none is read as an empty result.
    const std::string sel = (std::filesystem::path(s.PHRQZAHL.PHRDIR) / "temp.sel").string();
    std::error_code ec;
    // symlink_status looks at the entry itself, so a symbolic link is not a regular file here and
    // stops the run rather than having its target overwritten.
    const auto st = std::filesystem::symlink_status(sel, ec);
    if (!ec && std::filesystem::exists(st)) {
        if (!std::filesystem::is_regular_file(st))
            common::stop_run(common::EXIT_ERROR,
                             " ERROR: " + sel + " is not a regular file, STOP !");
        const int unit = s.EINHEITCOM.PHRSELUNIT;
        s.units.open_or_stop(unit, sel);
        s.units.write_list(unit, {"empty"});
        s.units.rewind(unit);
        s.units.close(unit);
    }
    // This follows the clearing of lmphreeq above, so that the cells without transport are already
    // gone when the list is rebuilt.
    rebuild_phreeqc_cells(s);
    // A copy whose source or target holds only its placeholder element is skipped.
    auto copy = [](const std::vector<double>& from, std::vector<double>& to) {
        if (from.size() <= 1 || to.size() <= 1) return;
        std::copy_n(from.begin(), std::min(from.size(), to.size()), to.begin());
    };
    copy(f.FELD045, f.FELD062);
    if (sc.NPhase > 0) copy(f.FELD029, f.FELD032);
    if (sc.IDUAL == 1) copy(f.FELD018, f.FELD019);
    // The product is formed only after the rebuild. The packed second half begins at NPHREEQ times
    // the number of cells kept, so n_phreeq must be that number by now, or the two halves would be
    // split at the wrong element.
    const std::size_t p = std::size_t(std::max(0, s.PHRQZAHL.NPHREEQ * sc.n_phreeq));
    // The second half receives a copy of the start values before the run. It is the source from
    // which halves(true) refills the first half when the result is rejected.
    if (p > 0 && f.PHRVALUES.size() >= 2 * p)
        std::copy_n(f.PHRVALUES.begin(), p, f.PHRVALUES.begin() + std::ptrdiff_t(p));
    if (sc.NPhase >= 2) copy(f.SWAT, f.PHRCELLWK);
    routines.stateini(s, 1);
    s.STEUERCOM.PHRFAILS = 0;
    int status = 0;
    double maxerror = 0.0;
    s.PHRQZAHL.PHRMODE = 1;
    routines.run(s, 1.0 / s.STEUERCOM.SECPERUNIT, status, maxerror);
    auto halves = [&](bool to_first) {
        if (p == 0 || f.PHRVALUES.size() < 2 * p) return;
        const auto first = f.PHRVALUES.begin(), second = first + std::ptrdiff_t(p);
        if (to_first)
            std::copy_n(second, p, first);
        else
            std::copy_n(first, p, second);
    };
    // The status has three meanings: 0 is a normal end, a positive value or one down to -NCELL
    // names the cell at which the run failed, and a value below -NCELL reports a large ion balance
    // error, which is handled in the other branch.
    if (status != 0 && status >= -sc.NCELL) {
        ++s.STEUERCOM.PHRFAILS;
        s.STEUERCOM.PHRRESULT = 1;
        const int m = std::abs(status);
        int k = 0, i = 0, j = 0;  // a cell above NCELL is shown as 0, 0, 0
        if (m <= sc.NCELL) {
            // Cells are numbered from 1 along columns, then rows, then layers. With 10 rows and 20
            // columns, cell 425 gives k = 424 / 200 + 1 = 3, i = 24 / 20 + 1 = 2 and j = 424 % 20
            // + 1 = 5.
            const int layer = sc.NROW * sc.NCOL;
            k = (m - 1) / layer + 1;
            i = ((m - 1) % layer) / sc.NCOL + 1;
            j = (m - 1) % sc.NCOL + 1;
            if (k < 1 || k > sc.NLAY || i < 1 || i > sc.NROW || j < 1 || j > sc.NCOL) {
                console::write_formatted(FMT_CELL_ERROR, {m, sc.NLAY, sc.NROW, sc.NCOL, k, i, j});
                wait_for_line();
            }
        }
        to_console_then_listing(s, status > 0 ? FMT_PHR_FAIL_READ : FMT_PHR_FAIL_END, {k, i, j, m});
        console::write_list({"Go on without PHREEQC - calculation or STOP !"});
        wait_for_line();
        // The failed run's values are dropped by copying the second half back over the first. The
        // concentrations and pressures are not spread in this branch, so the arrays from IPVOR
        // remain the start of the run.
        halves(true);
    } else {
        s.STEUERCOM.PHRRESULT = 2;
        routines.stateini(s, 0);
        // The limit is 10 * 5.0 = 50. An error of 30 reported with a status below -NCELL gives the
        // warning but keeps the new values and copies them to the second half. An error of 80
        // skips that copy, and the second half is restored over the first.
        const double limit = 10.0 * s.PHRQZAHL.IONLIMIT;
        if (std::abs(maxerror) <= limit) halves(false);
        if (status < -sc.NCELL) {
            s.STEUERCOM.PHRRESULT = 1;
            to_console_then_listing(s, FMT_PHR_ION, {maxerror});
            if (std::abs(maxerror) > limit) halves(true);
        }
        const std::size_t nc = std::size_t(sc.NCELLCOMP);
        auto spread = [](const std::vector<double>& from, std::size_t count,
                         std::initializer_list<std::vector<double>*> to) {
            for (auto* t : to)
                if (from.size() > 1 && t->size() > 1)
                    std::copy_n(from.begin(), std::min({count, from.size(), t->size()}),
                                t->begin());
        };
        // The reaction results are written to the current array and to the stored earlier states
        // alike, so the first time step starts without a jump between them. The temperature is
        // part of this only as far as NCELLCOMP reaches.
        spread(f.FELD045, nc, {&f.CONC, &f.FELD062, &f.FELD065, &f.FELD064});
        // The second slice is the state a phase-changing run adopts at its first part step.
        if (f.FELD045.size() >= nc && f.FELD064.size() >= 2 * nc)
            std::copy_n(f.FELD045.begin(), nc, f.FELD064.begin() + std::ptrdiff_t(nc));
        if (sc.NPhase > 0) spread(f.FELD029, n, {&f.PGAS, &f.FELD032, &f.FELD031, &f.FELD030});
        if (sc.NPhase >= 2) spread(f.FELD024, n, {&f.SWAT, &f.FELD027, &f.FELD026, &f.FELD025});
        if (sc.IDUAL == 1) spread(f.FELD018, nc, {&f.CIMM, &f.FELD019, &f.FELD017, &f.FELD016});
    }
    phreeqc_pause(s);
}

// Step 11: one file per observation point, a repeated name opening none.
void observation_files(State& s) {
    STEUERCOM& sc = s.STEUERCOM;
    const std::string path = s.NAMENCOM.OUTPATH.substr(
        0, std::size_t(std::max(0, sc.NOUTPATH - 1)));
    if (sc.NOBS > 0) {
        sc.NOBSDUP = 0;
        for (int i = 1; i <= sc.NOBS; ++i) {
            // The file name ends three characters after the first dot, which drops whatever
            // follows in the name field: "well_3.dat" followed by blanks gives "well_3.dat". A
            // name without a dot is taken whole.
            const std::string& name = s.OBSTABLE.OBSNAME[std::size_t(i - 1)];
            const std::size_t dot = name.find('.');
            const std::string file =
                path + name.substr(0, dot == std::string::npos ? name.size() : dot + 4);
            // A file that already has a unit was named by an earlier point. The later point's own
            // unit, OBSUNIT0 + i, then stays unopened, and the message pause comes once after the
            // loop for all repeated names.
            if (s.units.unit_of(file)) {
                to_console_then_listing(s, FMT_OBS_TWICE, {name});
                ++sc.NOBSDUP;
                continue;
            }
            s.units.open_or_stop(s.EINHEITCOM.OBSUNIT0 + i, file);
        }
        if (sc.NOBSDUP > 0) wait_for_line();
    }
    sc.NOBSDUP = 0;
    s.BILANZCOM.MASSBUDSTATE = 0;
    s.BILANZCOM.ZONEBUDSTATE = 0;
}

// Step 12: the result files, open to the end of the run.
void result_files(State& s) {
    STEUERCOM& sc = s.STEUERCOM;
    const BILANZCOM& b = s.BILANZCOM;
    const EINHEITCOM& e = s.EINHEITCOM;
    const std::string path = s.NAMENCOM.OUTPATH.substr(
        0, std::size_t(std::max(0, sc.NOUTPATH - 1)));
    auto open = [&](int unit, std::string_view name) {
        s.units.open_or_stop(unit, path + std::string(name));
    };
    open(b.FLOWRATEUNIT, "flowrate.dat");
    auto& idx = s.FELDDESK.ICOLIDX;
    auto numbers = [&](int count) {
        std::vector<common::FVal> v;
        for (int i = 1; i <= count; ++i) {
            // Besides building the header values, this fills ICOLIDX with 1, 2, 3 and so on. The
            // array is filled only as far as it reaches, while the returned list has the full
            // count. The second call for the wells writes the same numbers again.
            if (std::size_t(i) <= idx.size()) idx[std::size_t(i - 1)] = i;
            v.emplace_back(i);
        }
        return v;
    };
    if (sc.NOBS > 0) {
        open(e.OBSDATUNIT, "observation.dat");
        const auto v = numbers(sc.NOBS);
        s.units.write(e.OBSDATUNIT, FMT_OBS_HEADER, std::span<const common::FVal>(v));
    }
    for (int i = 1; i <= sc.MAXBUDGET + 1; ++i) {
        // The extra last pass opens the file of zone 0: with MAXBUDGET = 2 the files are
        // budget_1.dat, budget_2.dat and budget_0.dat. Even with MAXBUDGET = 0 budget_0.dat is
        // opened.
        const int nz = i <= sc.MAXBUDGET ? i : 0;
        open(e.BUDZONEUNIT0 + nz, "budget_" + std::to_string(nz) + ".dat");
    }
    // A transport start time switches transport on later in the run: its
    // series files are open from the start, so the late start writes into them.
    if (run_transports(s)) {
        open(b.MASSFLUXUNIT, "massflux.dat");
        open(b.WELLFLUXUNIT, "wellflux.dat");
        if (sc.IHEAT > 0) {
            open(b.HEATFLUXUNIT, "heatflux.dat");
            // The two probe files use neighbouring units, PROBEUNIT and PROBEUNIT + 1, so both
            // numbers must be free.
            if (b.PROBEUNIT > 0) {
                open(b.PROBEUNIT + 1, "ews_alle.dat");
                open(b.PROBEUNIT, "ews_total.dat");
            }
        }
        open(b.BOUNDFLUXUNIT, "boundflux.dat");
    }
    const int wells = s.STEUERZUS.MAXWELLNO;
    if (wells > 0) {
        open(e.TOTALWELLUNIT, "totalwell.dat");
        const auto v = numbers(wells);
        s.units.write(e.TOTALWELLUNIT, FMT_WELL_HEADER1, std::span<const common::FVal>(v));
        std::vector<common::FVal> labels(std::size_t(wells), common::FVal{WELL_LABEL});
        s.units.write(e.TOTALWELLUNIT, FMT_WELL_HEADER2, std::span<const common::FVal>(labels));
    }
}

// Step 13: the counters the time-step driver starts from.
static void counters(State& s) {
    ZEITCOM& zc = s.ZEITCOM;
    STEUERCOM& sc = s.STEUERCOM;
    zc.STEPCOUNT = 0;
    zc.SIMTIME = 0.0;
    zc.STEPLEN = 0.0;
    const PAKETCOM& pk = s.PAKETCOM;
    // STEPCONTROL becomes 1 only if all four conditions hold: NPhase is 0, STEPMODE is not u, and
    // neither SOURCE7ON nor SOURCE8ON is set. Otherwise it takes MAXITER.
    if (sc.NPhase == 0 && s.SCHALTER.STEPMODE != 'u' && !pk.SOURCE7ON && !pk.SOURCE8ON)
        sc.STEPCONTROL = 1;
    else
        sc.STEPCONTROL = sc.MAXITER;
    sc.STEPZERO1 = 0;
    sc.STEPZERO2 = 0;
    s.NAMENCOM.STEPNO = 0;
    zc.PERIODNO = 0;
}

// Step 14: heat exchange with the atmosphere at the ground surface.
void ground_heat(State& s) {
    const STEUERCOM& sc = s.STEUERCOM;
    char& g = s.ZEITCOM.GROUNDHEAT;
    char letter = g;
    // The replay comes before the test of IHEAT, because the dialog path records a letter even in
    // a run without heat; the replay therefore has to take that line in every run.
    if (replay_letter(s, letter)) {
        g = letter;
        to_console_then_listing(s, FMT_GROUND_REPLAY, {std::string(1, g)});
        if (s.STEUERZUS.NPROBE <= 0 && sc.IHEAT > 0 && sc.NLAY > 1) wait_for_line();
        return;
    }
    if (sc.IHEAT > 0) {
        // With a single layer the exchange is set to n without a question. In other heat runs the
        // question appears only while the letter is still blank, so a letter set earlier is kept
        // and merely recorded.
        if (sc.NLAY == 1) g = 'n';
        if (g == ' ') {
            to_console_then_listing(s, FMT_GROUND_PROMPT, {});
            std::string answer;
            const std::string t = console::read_answer();
            common::read_answer_list(t, {common::ReadTarget(answer, 1)});
            const char c = answer.empty() ? ' ' : lower_letter(answer[0]);
            g = c == 'y' ? 'y' : 'n';
            write_listing(s, sc.LSTUNIT, common::list_directed_line({std::string(1, g)}));
        }
    }
    batch_record(s, {std::string(1, g), "                  ! Heat exchange at ground"});
}

// Step 15: interrupting the run after a temperature or Courant fault.
void ews_interruption(State& s) {
    STEUERZUS& z = s.STEUERZUS;
    char letter = 'n';
    if (replay_letter(s, letter)) {
        // EWSBREAK is -1 for an interruption and 1 for none. Only a lower-case y counts in a
        // replay, which fits the dialog, where the typed letter is folded to lower case before it
        // is recorded.
        z.EWSBREAK = letter == 'y' ? -1 : 1;
        to_console_then_listing(s, FMT_EWS_REPLAY, {std::string(1, letter)});
        if (z.NPROBE > 0) wait_for_line();
        return;
    }
    // A positive EWSBREAK suppresses the question, as does a run without probes. The letter n is
    // then recorded, so the batch record has this line in every dialog run.
    if (z.NPROBE > 0 && z.EWSBREAK <= 0) {
        console::write_formatted(FMT_EWS_PROMPT, {});
        letter = lower_letter(typed_letter());
        if (letter == 'y') {
            z.EWSBREAK = -1;
        } else {
            letter = 'n';
            z.EWSBREAK = 1;
        }
    }
    batch_record(s, {std::string(1, letter),
                     "                  ! EWS-interruption if under/overflow of temperature"});
}

// The face sections of the initial state at full thickness, in every run:
// the first well evaluation of a flow-only run needs the thickness too.
void initial_face_sections(State& state) {
    FELDDESK& f = state.FELDDESK;
    const std::size_t n = std::size_t(state.STEUERCOM.NCELL);
    // The face arrays are handed over as views of their first NCELL elements, so each must be at
    // least that long.
    auto faces = [n](std::vector<double>& v) { return std::span<double>(v).first(n); };
    TRANSPART(state, *state.properties, CellWidths::of(f, state.STEUERCOM), f.THICK, f.CONC,
              f.HNEW, faces(f.COND1), faces(f.COND2), faces(f.COND3),
              std::span<const int>(f.CELLCODES).subspan(0, n), f.IBOUND, f.HINPUT, f.HOLD,
              f.CONC, -1, f.SWAT, f.RPDOM, f.PERM, state.STEUERCOM.NINCREMENT);
}

// The order of the questions is also the order of the lines in batch.con, so moving a step that
// asks or replays an answer makes existing answer files unreadable at that point.
void initjob_closing_steps(State& state) {
    STEUERCOM& sc = state.STEUERCOM;
    const std::string word = time_unit_word(sc.ITMUNI);
    // The transport start time is set before the late transport arrays are sized, and the restart
    // letters are known before the deferred step arrays are decided on.
    transport_start_time(state, word);
    size_late_transport_arrays(state);
    restart_dialog(state);
    // The time steps' arrays held back at the allocation: a run that turned
    // out to transport or that saves or restores its arrays (a restart file)
    // takes them now.
    if (!step_arrays_deferred(state)) populate_step_arrays(state);

    if (sc.IREALGAS < 0) sc.IREALGAS = 0;
    state.STOFFDAT.STOFFVAL = {0.001, 1.0E-6, 1.0E-6};
    state.ZEITCOM.CPUSTART = common::cpu_time_seconds();
    state.ZEITCOM.CPUSTEP = state.ZEITCOM.CPUSTART;

    // One element is enough because the array only stands in for phases the model lacks. It
    // belongs to this function so that it outlives the whole of IPVOR.
    std::vector<double> scratch(1, 0.0);
    initial_state(state, scratch);
    // The initial state is the start-up's last reader of the retardation
    // factors, of the start values, of the cell widths and of the leakance
    // per cell, and the last writer of the storage arrays, the porosity and
    // the leakance: they take
    // their kept forms before the face sections, the numbering and the time
    // steps' arrays add their pages. The saturated thickness follows once the
    // face sections have written it.
    release_retardation_factors(state);
    compact_cell_widths(state);
    compact_layer_values(state);
    compact_leakance(state);
    release_uniform_start_values(state);

    initial_face_sections(state);
    // This must stay behind initial_face_sections, which receives the full THICK array.
    release_full_thickness(state);
    memory_demand_message(state);
    number_unknowns(state);
    print_stop(state);
    // The equilibration starts from the state that IPVOR left and may replace the concentrations,
    // pressures and saturation, so it runs after the initial state and ahead of the first time
    // step.
    if (state.SCHALTER.PHREEQCSW != 'n' && sc.n_phreeq > 0) initial_phreeqc(state);
    observation_files(state);
    result_files(state);
    counters(state);
    ground_heat(state);
    ews_interruption(state);
}

}  // namespace brisol
