// The initial state IPVOR in its four stages. Heads become liquid pressures
// (ρ g (h - z) + 1e5 Pa), conductivities permeabilities (K η / (ρ g)), the
// start-up questions are asked or replayed in a fixed sequence (each records
// or consumes one batch record, asked or not), and every copy of the working
// arrays is filled. Cells are visited layer by layer, row by row, column fastest.
#include "brisol/input/initial_state.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "brisol/input/field_readers.h"
#include "brisol/input/job_file_syntax.h"
#include "brisol/model/batch_answers.h"
#include "brisol/model/listing.h"
#include "brisol/model/property_records.h"
#include "brisol/model/page_clearing.h"
#include "brisol/properties/gas_properties.h"
#include "brisol/properties/liquid_properties.h"
#include "brisol/properties/property_access.h"
#include "brisol/properties/saturation_tables.h"
#include "brisol/properties/thermo_tables.h"
#include "common/console.h"
#include "common/constants.h"
#include "common/edit_format.h"
#include "common/lower_case.h"
#include "common/one_based.h"
#include "common/stop.h"

namespace brisol {
namespace console = common::console;
using common::ATMOSPHERIC_PRESSURE;
using common::GRAVITY;
using common::lower_letter;
using common::PA_PER_BAR;

// ---- stage A ---------------------------------------------------------------------
inline constexpr std::string_view FMT_HYDROSTATIC_QUESTION =
    "(/,' In active cells: initial HYDROSTATIC conditions (y) or INPUT pressure (N) ?')";
inline constexpr std::string_view FMT_HYDROSTATIC_LIQUID =
    "(' Initial pressure set under hydrostatic conditions ',' after hydraulic head of top "
    "layer, in active cells only !')";
inline constexpr std::string_view FMT_HYDROSTATIC_GAS =
    "(' Initial gas pressure set under static conditions ',' after gas-pressure of top layer, "
    "in active cells only !')";
inline constexpr std::string_view FMT_HYDROSTATIC_BOTH =
    "(' Initial liquid/gas pressure set under hydrostatic conditions in active cells only ',/,"
    "' liquid pressure: after hydraulic head of top layer, gas pressure: after gas pressure of "
    "top layer !')";
// Explains the answer letter in the batch record: record() puts this text right after the letter.
inline constexpr std::string_view TXT_HYDROSTATIC =
    "             Initial HYDROSTATIC conditions (y) or NOT (N) ?";
inline constexpr std::string_view FMT_LAYER_QUESTION =
    "(/,'########  ATTENTION ###################',/,' Layering is not continuously "
    "(bottom(k)-top(k+1) > 0.) in ',I7,' cells !',/,' You can separate the layers by CV=0.(y) "
    "or continue with given CV (n) (y/n) ?')";
inline constexpr std::string_view TXT_LAYER =
    "             Discontinuous layer, separate layers (y/n) ? ";
inline constexpr std::string_view FMT_LEAKAGE_REPLACED =
    "(1X,'WARNING: All vertical leakage = 0. will be replaced',' by horicontal conductivities   "
    "!')";
inline constexpr std::string_view FMT_LAYERS_CONNECTED =
    "(1X,'All discontinuous layers are connected by vertical leakage values !')";
inline constexpr std::string_view FMT_LEAKAGE_QUESTION =
    "(/,'########  ATTENTION ###################',/,' Vertical leakage < 0. in ',I7,' cells, "
    "must be replaced automatically',/,' by horicontal conductivities of k/k+1-layers x "
    "Anisotropy (abs(leakage)) !',/,' Vertical leakage = 0. in ',I7,' cells, could be replaced "
    "',/,' by horicontal conductivities of k/k+1-layers  !',/,' TO REPLACE only in cells with "
    "leakage = 0.  ? (y/n) ')";
inline constexpr std::string_view TXT_LEAKAGE = "             Vertical leakage";
inline constexpr std::string_view FMT_NEGATIVE_LEAKAGE =
    "(1X,'WARNING: Vertical leakage < 0. (',I5,') will replaced',' by horicontal "
    "conductivities x abs(leakage) !')";
inline constexpr std::string_view FMT_CONDUCTIVITY_QUESTION =
    "(/,1X,'Conductivity-to-permeability calculation with',/,' Initial concentration (I) or "
    "Basic values \"rhow\" and \"etaw\" (b) ?')";
inline constexpr std::string_view TXT_CONDUCTIVITY = "            Conductivity calculation";
// ---- stage B ---------------------------------------------------------------------
// A component whose density or viscosity differs from water's but whose
// saturation concentration is 0 has no density or viscosity law: the liquid's
// density and viscosity are taken without it (rhol and etal leave it out).
inline constexpr std::string_view FMT_SATURATION_ZERO =
    "(1X,'WARNING: Comp. ',I2,': ',A25,', Saturation-Concentration = 0.: ',"
    "'liquid density and viscosity do not depend on it !')";
inline constexpr std::string_view FMT_CHECK_NAMES =
    "(/,1X,'ATTENTION: Check the component-names if admissible ','after CEQUAL/PHREEQC - table "
    "!')";
inline constexpr std::string_view FMT_EPS_TEMPERATURE =
    "(1X,'Comp. ',I2,': ',A25,', accuracy EPS= ',1P,E10.3,' oC')";
inline constexpr std::string_view FMT_EPS_COMPONENT =
    "(1X,'Comp. ',I2,': ',A25,', accuracy EPS= ',1P,E10.3,', Maximum Csat= ',1P,E10.3)";
inline constexpr std::string_view FMT_EPS_NO_UPWIND =
    "(1X,'Comp. ',I2,': ',A25,', accuracy EPS= ',1P,E10.3,', Maximum Csat= ',1P,E10.3,"
    "', without NEGATIVE UPWIND SUPPRESSION')";
inline constexpr std::string_view FMT_CRANK_QUESTION =
    "(/,1X,'Crank-Nicholson-factors not equal ! (cno=',1P,E10.3,'  cnoad=',1P,E10.3,')',/,1X,"
    "'SET the value cnoad = cno =',1P,E10.3,' (Y/n) ?',/,' (If \"N\" or \"Y\" as capitals:  all "
    "subtime step results in observation files !)')";
// Holds the letter's place itself through A1, so this record goes out as one formatted line and
// not through record(), which joins a letter and a text.
inline constexpr std::string_view FMT_CRANK_RECORD =
    "(A1,'  ! Crank-Nicholson factors, if N or Y==all subtime step results in observation files "
    "!')";
inline constexpr std::string_view FMT_POROSITY_QUESTION =
    "(/,' WARNING: FLOW-porosity and TRANSPORT-porosity are not equal in ',I6,' cells !',/,"
    "'          SET TRANSPORT = FLOW (f)  or  FLOW = TRANSPORT (t) or ACCEPT it (A) ?')";
inline constexpr std::string_view FMT_POROSITY_IMMOBILE =
    "(/,' Immobile porosity has to be involved in the Input-FLOW-porosity ! ')";
inline constexpr std::string_view FMT_POROSITY_RECORD =
    "(A1,'        ------ Porosity overwrite, f=FLOW, t=TRANSPORT, a=NOTHING')";
inline constexpr std::string_view FMT_POROSITY_FALSE =
    "(1X,'ERROR: porosity false in j,i,k = ',3(I3,1X),'mobile porosity = ',1P,E10.3,'  "
    "immobile p.= ',1P,E10.3)";
inline constexpr std::string_view FMT_NO_TRANSFER =
    "(1X,'WARNING conc. transfer of mobile to immobile water:',/,'  Component ',I3,' has no "
    "transfer coefficients <> ZERO !',' (Look into file \"name.LST\"!)')";
// ---- stage C ---------------------------------------------------------------------
inline constexpr std::string_view FMT_DOMINATING_QUESTION =
    "(/,1X,'Check of initial liquid-gas pressure and liquid saturation ',/,' min.-max. liquid "
    "pressure =  ',2(1P,E12.5,1X),'bar abs.',/,' min.-max. gas    pressure =  ',2(1P,E12.5,1X),"
    "'bar abs.',/,' min.-max. liquid saturation= ',2(1P,E12.5,1X),/,/,' Dominating phase "
    "WATER/LIQUID (l), GAS/OIL (g) or NO DECISION (n=default)?',/,'    If GAS/OIL: gas pressure "
    "is Unknown else liquid pressure',/,'    If capital character: UPWIND in 2-phase flow,  "
    "else FLUX LIMITER !')";
inline constexpr std::string_view TXT_DOMINATING =
    "  Dominating phase l/g/n, if capital (L/G/N): UPWIND in 2-phase flow";
inline constexpr std::string_view FMT_GAS_DOMINATES =
    "(1X,'##### GAS/OIL phase is dominating for initial/boundary conditions !',', Pwater = "
    "Pgas/oil - Pcap !')";
inline constexpr std::string_view FMT_WATER_DOMINATES =
    "(1X,'##### WATER phase is dominating for initial/boundary conditions !',', Pgas/oil = "
    "Pwater + Pcap !')";
inline constexpr std::string_view FMT_NONE_DOMINATES =
    "(1X,'##### WATER/GAS-OIL initial/boundary conditions after input,',' No consideration of "
    "capillary pressure !')";
inline constexpr std::string_view TXT_UPWIND = "       UPWIND in 2-phase flow !";
inline constexpr std::string_view FMT_ITERATION_QUESTION =
    "(/,' Iteration schemes: PICARD (P), NEWTON (N,S,D)  (default=P) ?',/,' If non-capitals "
    "(p,n,s,d): Suppression of dry/waterfilled cells cells !',' NEWTON: N-all unkwons, "
    "S-saturations only, D-pressure only !')";
inline constexpr std::string_view TXT_ITERATION =
    "    Picard/Newton-N,S,D-iteration, capital=no suppression";
inline constexpr std::string_view FMT_SUPPRESSION_WARNING =
    "(/,' WARNING: After dry/waterfilled cell suppression: Gas saturation is constant on rest "
    "gas saturation <= 0.05',/,'          The further compression of gas with decreasing gas "
    "saturation will be neglected for gas saturation <= 0.05',/,'          If necessary, STOP "
    "and choose \"NO SUPPRESSION\" !',/)";
inline constexpr std::string_view FMT_SCHEME = "(5X,A,/)";
inline constexpr std::string_view FMT_TEMPERATURE_ONLY =
    "(' ATTENTION: Flow/transport simulation is set passive - however temperature simulation "
    "active in ',I7,' cells !')";
inline constexpr std::string_view FMT_PICARD_MATRIX =
    "(' ATTENTION: JACOBI-matrix for NEWTON-iteration equal PICARD-matrix in ',I7,' cells !')";
inline constexpr std::string_view FMT_LIQUID_PRESSURE_LOW =
    "(1X,'ERROR: Liquid pressure <= 0 bar abs. in ',I5,' cells !',/)";
inline constexpr std::string_view FMT_GAS_PRESSURE_LOW =
    "(1X,'ERROR: Gas/Oil pressure <= 0 bar abs. in ',I5,' cells !',/)";
// The slots are the opening text, the cell count, the text that ends the first line, and the
// second line. index_warning fills them in this order.
inline constexpr std::string_view FMT_INDEX_WARNING = "(1X,A,I5,A,/,A)";
inline constexpr std::string_view TXT_GO_ON = "Go on with RETURN !";
// ---- stage D ---------------------------------------------------------------------
inline constexpr std::string_view FMT_SUM_ERROR = "(1X,A,I5,A,/)";
inline constexpr std::string_view FMT_ISOTHERM =
    "(/,1X,'AD/DESORPTION: Liquid concentration after initial solid concentration of ',A15,' "
    "too low after Isotherm !',/,' Set isotherm concentration for liquid ',A15,' in ',I5,' cells "
    "!',/,' Maximum concentration set is = ',1P,E10.3,' ppm',/)";
inline constexpr std::string_view FMT_NO_REAL_GAS =
    "(/,' WARNING: Component',I3,' (gas) has no real gas factor - data input !')";
inline constexpr std::string_view FMT_NO_SPECIFIC_HEAT =
    "(/,' WARNING: Component',I3,' (gas) has no specific heat - data input !')";
inline constexpr std::string_view FMT_SOLUBILITY =
    "(1X,'SOLUBILITY gas in liquid: Liquid concentration ',A15,' too low after Isotherm !',/,"
    "' Set isotherm concentration for liquid ',A15,' in ',I5,' cells !',/)";
inline constexpr std::string_view FMT_SPECIES_MISSING =
    "(1X,'ERROR: Component name: ',A10,' not found in the species data base !')";
inline constexpr std::string_view FMT_DOMAIN_LIMITS =
    "(/,' WARNING: Swmax >= 1 or Swmin <= 0 in domain ',I3,' with Pcap > 0. !',/,'          "
    "Changed values: Swmax =1-ddsw; Swmin=ddsw')";
inline constexpr std::string_view FMT_MIXED_DOMAINS =
    "(/,' ERROR: You have domains with Pcap > 0., no=',I2,', and Pcap = 0., no=',I2,/,'        "
    "Not possible, STOP and change it !')";
inline constexpr std::string_view FMT_ACCURACY =
    "(1X,'ACCURACY pressure: eps-P = ',1P,E10.3,' Pa, saturation: eps-Sw = ',1P,E10.3)";
inline constexpr std::string_view FMT_GAS_SUM =
    "(' WARNING: Sum of gas concentrations < 1. in ',I5,' cells !')";

namespace {

// A mark and not a physical value. The leakance repair finds it by exact comparison, because other
// negative leakances are input ratios whose absolute value is used. Any arithmetic on a marked
// value before that test would lose the mark.
constexpr double SEPARATED = -1.0e-99;   // leakance of a separated cell pair
constexpr double LATENT_HEAT = 335500000.0;  // latent heat of freezing water (J/m3)

std::size_t ncell(const State& s) { return static_cast<std::size_t>(s.STEUERCOM.NCELL); }
std::size_t layer_cells(const State& s) {
    return static_cast<std::size_t>(s.STEUERCOM.NROW) * static_cast<std::size_t>(s.STEUERCOM.NCOL);
}
// Position of quantity q (from 1) of cell c (from 0) in a per-quantity array.
std::size_t at(const State& s, int q, std::size_t c) {
    // With 1000 cells, quantity 3 of cell 7 is at 2 * 1000 + 7 = 2007.
    return static_cast<std::size_t>(q - 1) * ncell(s) + c;
}
using common::at;
// The property routines take cell numbers from 1, while the loops here count from 0.
int cellno(std::size_t c) {
    return static_cast<int>(c) + 1;
}

// An entry equal to the component's own number means it belongs to the phase. Negative entries
// have another use: they name the partner component in another phase, as the sorption and
// solubility steps read them. Testing for a nonzero entry would therefore be wrong.
bool in_liquid(const State& s, int q) {
    return s.KOMPLIST.LIQLIST[at(q)] == q;
}
bool in_gas(const State& s, int q) {
    return s.KOMPLIST.GASLIST[at(q)] == q;
}
bool in_solid(const State& s, int q) {
    return s.KOMPLIST.SOLIDLIST[at(q)] == q;
}
// The temperature is carried as one more quantity behind the components, so its number is
// N_comptot whenever this holds.
bool heat_on(const State& s) { return s.STEUERCOM.N_comptot > s.STEUERCOM.N_ncomp; }
bool transport(const State& s) { return s.SCHALTER.TRANS == 'y'; }

// Evaluates the density at the pressure and concentrations the working arrays hold at the moment
// of the call. The result therefore changes as the stages overwrite pliq and conc, and the order
// of calls matters.
double rho_l(State& s, IpvorArrays& a, std::size_t c) {
    return rhol(s, *s.properties, a.pliq, cellno(c), a.conc);
}
double eta_l(State& s, IpvorArrays& a, std::size_t c) {
    return etal(s, *s.properties, a.pliq, cellno(c), a.conc);
}
// Gas density of the cell; the gas density of the rho block without a gas phase.
double rho_g(State& s, IpvorArrays& a, std::size_t c) {
    if (s.STEUERCOM.NPhase == 0) return s.STOFFDAT.RHOGAS0;
    return rhog(s, *s.properties, a.pgas, cellno(c), a.conc);
}

// The heat codes are the second block of icbund, behind the NCELL transport codes.
int heatcode(const IpvorArrays& a, const State& s, std::size_t c) { return a.icbund[ncell(s) + c]; }

// Stores v at position p of each array that the run keeps at its full length
// `full`: an array of one element is a copy no routine of the run reads (the
// pressure level 3; the concentration levels and face values of a run
// without transport, whose copies CONC stands for).
void set_copies(std::initializer_list<std::span<double>*> arrays, std::size_t full,
                std::size_t p, double v) {
    for (std::span<double>* arr : arrays)
        if (arr->size() >= full) (*arr)[p] = v;
}

// The first `blocks` of the three concentration-sized blocks of the levels
// in conc4 at p (none where the run keeps one element of conc4).
void set_blocks(IpvorArrays& a, std::size_t nc, std::size_t blocks, std::size_t p, double v) {
    // Position p runs over all quantities, so block b starts at b * nc. Callers that pass 2 leave
    // the third block as it is.
    if (a.conc4.size() < 3 * nc) return;
    for (std::size_t b = 0; b < blocks; ++b) a.conc4[b * nc + p] = v;
}

// The answer letter of a question: replayed while IBATCH is not 0 (a failed
// replay goes on at the keyboard), typed when the question is shown (the
// first character of the line, blank for an empty line). A question that is
// not shown keeps `letter` unless a record is replayed. `required`: the
// question would be asked again, so the end of input stops the run.
char answer(State& s, char letter, bool shown, bool required, bool& replayed) {
    replayed = false;
    // The replay is tried before the question's visibility is looked at. A question that is not
    // shown still has a record, and skipping it would shift every later answer by one.
    if (s.STEUERCOM.IBATCH != 0) {
        int type = 3, iv = 0;
        double rv = 0.0;
        char cv = letter;
        BATCHREAD(s, type, iv, rv, cv);
        // BATCHREAD reports a failed replay by type -1. Control then falls through to the code
        // below, where a hidden question returns its preset and a visible one is typed.
        if (type != -1) {
            replayed = true;
            return cv;
        }
    }
    if (!shown) return letter;
    const std::string typed = required ? console::read_required() : console::read_answer();
    return typed.empty() ? ' ' : typed[0];
}
// For questions where an odd letter is acceptable: the end of input does not stop the run here,
// and the caller does not learn whether the letter was replayed.
char answer(State& s, char letter, bool shown) {
    bool replayed = false;
    return answer(s, letter, shown, false, replayed);
}

void record(State& s, char letter, std::string_view text) {
    batch_record(s, {std::string_view(&letter, 1), text});
}

// A y/n question repeated until the lower-cased letter is y or n (each
// repetition reads a record while replaying); preset "n".
char yes_no(State& s, bool shown, const std::vector<std::string>& question, std::string_view text) {
    // The preset is handed to answer(), so a hidden question without a replayed record leaves the
    // loop on the first pass with n.
    char letter = 'n';
    for (;;) {
        if (shown) to_listing_then_console(s, question);
        bool replayed = false;
        letter = lower_letter(answer(s, letter, shown, true, replayed));
        write_listing(s, s.STEUERCOM.LSTUNIT, common::list_directed_line({std::string_view(&letter, 1)}));
        if (letter == 'y' || letter == 'n') break;
        // A rejected record is followed silently by the next one; the reminder is meant for a
        // typed letter.
        if (!replayed) console::ask_again();
    }
    // Recorded once, after the loop, so rejected letters do not enter the batch file and a later
    // replay reads one valid letter here.
    record(s, letter, text);
    return letter;
}

// A replayed run may have nobody at the keyboard, so the pause is left out while IBATCH is not 0.
void pause_unless_replaying(State& s) {
    if (s.STEUERCOM.IBATCH == 0) wait_for_line();
}

// Waits in a replayed run as well, unlike pause_unless_replaying.
void go_on() {
    wait_for_line();
    console::write_line(common::list_directed_line({TXT_GO_ON}));
}

}  // namespace

// ---- stage A: pressures, start values, leakances, permeabilities ------------------

void ipvor_stage_a(State& s, IpvorArrays& a) {
    // Heads, conductivities and leakances are converted in place: pliq enters as head and leaves
    // as pressure, perm enters as conductivity and leaves as permeability. The stage must
    // therefore run once per input, and steps that need the old meaning must come before the
    // conversion.
    auto& sc = s.STEUERCOM;
    auto& sd = s.STOFFDAT;
    auto& kl = s.KOMPLIST;
    const std::size_t n = ncell(s), nl = layer_cells(s);
    // Entry 0 of the density and viscosity tables is water's; component q has entry q.
    const double rhow = sd.DENS[0];
    // Steps 1 to 5: coupling tolerance, dissolving pair, CO2, letters.
    if (sc.COUPLTOL > 10.0)
        sc.COUPLTOL = 1.0e10;
    else if (sc.COUPLTOL >= 1.0 && !transport(s) && sc.NPhase <= 1)
        sc.COUPLTOL = 1.0e10;
    // The sole component of a transport run is entered under its own number, so that in_liquid
    // holds for it and the liquid checks of the later stages include it.
    if (transport(s) && sc.N_ncomp == 1 && kl.LIQLIST[0] < 1) kl.LIQLIST[0] = 1;
    const auto& pairlink = s.properties->THERMO90.PAIRLINK;
    for (int i = 1; i <= sc.N_ncomp; ++i) {
        if (in_gas(s, i)) {
            // IDISSOLV enters as a switch and leaves as a component number. A valid link is at
            // least 1, so the switch stays on for the gases that follow, and the last linked gas
            // decides the pair.
            const int link = pairlink[at(i)];
            if (sd.IDISSOLV >= 1 && link >= 1 && link <= sc.N_ncomp) {
                sd.IDISSOLV = link;
                sd.ICONTROL = link;
                sd.IGASPART = i;
            }
        } else if (sd.ICO2 >= 1 && kl.LIQLIST[at(i)] == sd.ICO2 && sd.IDISSOLV == 0) {
            // Reached when no dissolving pair is set: the gas entry found for component ICO2
            // becomes the gas partner, and ICONTROL goes to 0.
            if (kl.GASLIST[at(sd.ICO2)] > 0) {
                sd.IGASPART = kl.GASLIST[at(sd.ICO2)];
                sd.ICONTROL = 0;
            }
        }
    }
    if (sd.ICO2 >= 1) {
        const std::size_t c2 = static_cast<std::size_t>(sd.ICO2);
        // With water's own density, the comparisons with DENS[0] in the later stages find no
        // density difference for this component.
        sd.DENS[c2] = rhow;
        if (sd.MAXFRAC[0] >= sd.MAXFRAC[c2]) sd.MAXFRAC[c2] = 1.0;
    }
    // A provisional letter for the steps of this stage. Stage C resets it to n and then takes it
    // from the answer.
    sc.DOMLETTER = sc.NPhase == 1 ? 'g' : 'l';
    sd.ADVVAL = a.advval;

    // Step 6: heads to pressures with the water density; the water-table band.
    for (std::size_t c = 0; c < n; ++c) {
        // pliq still holds the input head here. It is saved in headin first, because both pressure
        // passes and the hydrostatic columns start from the head after pliq has been overwritten.
        double h = a.pliq[c];
        a.headin[c] = h;
        // Keeps the input head before the shift at the cell top. With a gas phase, stage C
        // replaces it in active cells by a pressure; in a liquid-only run it stays a head.
        a.pstart[c] = h;
        if (a.ibound[c] == 0 && heatcode(a, s, c) == 0) continue;
        // A cell is on top if it lies in the first layer or has an inactive cell above. The layer
        // test comes first because c - nl would wrap around for cells of the first layer.
        const bool top = c < nl || a.ibound[c - nl] == 0;
        if (top && a.ibound[c] > 0) {
            const double z = a.zcentre[c], d = a.thickness[c], ztop = z + d / 2.0;
            // A head within a tenth of the thickness around the cell top is moved to the edge of
            // that band, so it does not sit on the top itself. With centre 95, thickness 10 and
            // top 100, a head of 99.8 becomes 99 and one of 100.5 becomes 101.
            if (std::fabs(h - ztop) < d / 10.0) {
                // The factors are single-precision values widened to double. They differ from 0.4
                // and 0.6 from the eighth or ninth decimal on, so plain double constants would
                // change the results slightly.
                h = h <= ztop ? z + double(0.4f) * d : z + double(0.6f) * d;
                a.headin[c] = h;
            }
        }
        // A head 10 m above the cell centre gives, with 1000 kg/m3 and g near 9.81, about 98100 +
        // 100000 = 198100 Pa. Cells skipped above keep their head here until the last stage writes
        // hnoflo.
        a.pliq[c] = rhow * GRAVITY * (h - a.zcentre[c]) + ATMOSPHERIC_PRESSURE;
    }
    // Step 7: again with the mixture density of transport cells; gas pressures.
    for (std::size_t c = 0; c < n; ++c) {
        const int hc = heatcode(a, s, c);
        if (a.ibound[c] == 0 && hc == 0) continue;
        // The mixture density needs a pressure, which is why the pass with water density has to be
        // complete first. The correction is made once and not iterated: density at the first
        // pressure, then the pressure from the saved head.
        const double rho = (a.icbund[c] != 0 || hc != 0) ? rho_l(s, a, c) : rhow;
        a.pliq[c] = rho * GRAVITY * (a.headin[c] - a.zcentre[c]) + ATMOSPHERIC_PRESSURE;
        // A negative gas pressure in the input asks for the liquid pressure of the same cell. This
        // must follow the final liquid pressure of the line above. An input of 0 is not replaced
        // here.
        if (sc.NPhase > 0 && (a.iboundgas[c] != 0 || hc != 0) && a.pgas[c] < 0.0)
            a.pgas[c] = a.pliq[c];
    }

    // Steps 8 to 10: the hydrostatic question and the static columns.
    console::write_formatted(FMT_HYDROSTATIC_QUESTION, {});
    // Any letter but y or Y counts as n, so the record holds one of the two.
    char hydro = lower_letter(answer(s, 'n', true));
    if (hydro != 'y') hydro = 'n';
    if (hydro == 'y') {
        for (int i = 1; i <= sc.NROW; ++i)
            for (int j = 1; j <= sc.NCOL; ++j) {
                // The last active cell above, the reference of the next one.
                std::size_t up = 0;
                // The first active cell of a column takes its liquid pressure from its own head
                // and keeps its gas pressure. The cells below it build on it, so their own heads
                // no longer count.
                bool have_up = false;
                for (int k = 1; k <= sc.NLAY; ++k) {
                    const std::size_t c = cell_index(sc, k, i, j);
                    // Inactive cells are passed over without resetting the reference, so a column
                    // continues across a gap from the last active cell above.
                    if (a.ibound[c] == 0) continue;
                    // These densities belong to the cell's pressure before this step. Those of the
                    // cell above, a few lines down, already use its new hydrostatic pressure, so
                    // the layers must be walked from top to bottom.
                    const double rl = rho_l(s, a, c), rg = rho_g(s, a, c);
                    if (!have_up) {
                        a.pliq[c] =
                            rl * GRAVITY * (a.headin[c] - a.zcentre[c]) + ATMOSPHERIC_PRESSURE;
                    } else {
                        const double rlu = rho_l(s, a, up), rgu = rho_g(s, a, up);
                        const double dz = a.zcentre[up] - a.zcentre[c];
                        const double span = a.thickness[c] + a.thickness[up];
                        const bool adjacent = up + nl == c;
                        // The weight of the fluid between the two centres, per unit area and
                        // without gravity. The mean density over the centre distance is the
                        // general form, valid across gaps and inactive layers.
                        double wl = dz * (rl + rlu) / 2.0, wg = dz * (rg + rgu) / 2.0;
                        // For touching cells half of each thickness carries its own density. With
                        // thicknesses 4 and 2 and densities 1000 and 1030 this gives (4000 + 2060)
                        // / 2 = 3030, where the plain mean would give 3 * 1015 = 3045. The
                        // tolerance absorbs rounding in the geometry.
                        if (adjacent && std::fabs(dz - span / 2.0) < 1.0e-5 * span) {
                            wl = (rlu * a.thickness[up] + rl * a.thickness[c]) / 2.0;
                            wg = (rgu * a.thickness[up] + rg * a.thickness[c]) / 2.0;
                        }
                        a.pliq[c] = wl * GRAVITY + a.pliq[up];
                        if (sc.NPhase >= 1) a.pgas[c] = wg * GRAVITY + a.pgas[up];
                    }
                    up = c;
                    have_up = true;
                }
            }
        to_console_then_listing(s,
                                sc.NPhase == 0   ? FMT_HYDROSTATIC_LIQUID
                                : sc.NPhase == 1 ? FMT_HYDROSTATIC_GAS
                                                 : FMT_HYDROSTATIC_BOTH,
                                {});
    }
    record(s, hydro, TXT_HYDROSTATIC);

    // Step 11: start values of the concentrations and their copies.
    const std::size_t nc = n * static_cast<std::size_t>(std::max(sc.N_comptot, 0));
    for (int q = 1; q <= sc.N_comptot; ++q) {
        // Its copies are filled during the pass of GASMAIN, as the remainder to 1.
        if (q == s.SCHALTER.GASSECOND) continue;
        for (std::size_t c = 0; c < n; ++c) {
            const std::size_t p = at(s, q, c);
            double v = a.conc[p];
            if (q > sc.N_ncomp) {
                if (heatcode(a, s, c) != 0) {
                    s.NAMENCOM.TBOUNDHI = std::min(s.NAMENCOM.TBOUNDHI, v);
                    s.NAMENCOM.TBOUNDLO = std::max(s.NAMENCOM.TBOUNDLO, v);
                }
            } else {
                // Components are fractions and are held in 0 to 1. The temperature takes the other
                // branch and must not be clamped.
                v = std::clamp(v, 0.0, 1.0);
            }
            set_copies({&a.conc, &a.conc1, &a.conc2, &a.conc3, &a.conc5, &a.conc6, &a.conc7}, nc,
                       p, v);
            set_blocks(a, nc, 3, p, v);
            if (q == s.SCHALTER.GASMAIN && s.SCHALTER.GASSECOND > 0) {
                const std::size_t p2 = at(s, s.SCHALTER.GASSECOND, c);
                // The two gases share the phase: a fraction of 0.3 for GASMAIN gives 0.7 for
                // GASSECOND.
                set_copies({&a.conc1, &a.conc2, &a.conc3, &a.conc5, &a.conc6, &a.conc7}, nc, p2,
                           1.0 - v);
                set_blocks(a, nc, 2, p2, 1.0 - v);
            }
            // The immobile water has its own start values. Its copies come from concim, not from
            // the mobile value v, and exist for components but not for the temperature.
            if (sc.IDUAL == 1 && q <= sc.N_ncomp)
                for (auto* arr : {&a.concim1, &a.concim2, &a.concim3, &a.concim4})
                    (*arr)[p] = a.concim[p];
        }
    }
    // Step 12: the dispersivity's second block (a run without transport keeps none).
    if (a.aldisp.size() >= 2 * n)
        std::copy_n(a.aldisp.begin(), n, a.aldisp.begin() + static_cast<std::ptrdiff_t>(n));

    // Step 13: layer continuity and leakance counts.
    sc.NVCZERO = 0;
    sc.NVCNEG = 0;
    int discontinuous = 0;
    std::vector<char> gap(n, 0);
    // The leakance of a cell belongs to the face towards the cell below, so the last layer has no
    // pair and the loop ends one layer early.
    for (std::size_t c = 0; c + nl < n; ++c) {
        const std::size_t b = c + nl;
        if (a.ibound[c] == 0 || a.ibound[b] == 0) continue;
        if (a.vcont[c] == 0.0) ++sc.NVCZERO;
        if (a.vcont[c] < 0.0) ++sc.NVCNEG;
        const double dz = a.zcentre[c] - a.zcentre[b];
        // The centres of touching cells lie half the summed thicknesses apart. With thicknesses 10
        // and 6 that is 8, and a deviation above 0.01 counts. The absolute value catches overlaps
        // as well as gaps.
        if (std::fabs(dz - (a.thickness[c] + a.thickness[b]) / 2.0) > a.thickness[c] / 1000.0) {
            ++discontinuous;
            gap[c] = 1;
        }
    }
    // Steps 14 and 15: the layer question.
    const char layers = yes_no(s, discontinuous >= 1,
                               common::format_records(FMT_LAYER_QUESTION, {discontinuous}), TXT_LAYER);
    // The question above writes its record with or without gaps, but its answer has an effect only
    // if there are some.
    if (discontinuous >= 1) {
        if (layers == 'y') {
            to_listing_then_console(s, FMT_LEAKAGE_REPLACED, {});
            for (std::size_t c = 0; c < n; ++c)
                if (gap[c]) a.vcont[c] = SEPARATED;
        } else {
            to_listing_then_console(s, FMT_LAYERS_CONNECTED, {});
        }
        pause_unless_replaying(s);
    }
    // Steps 16 and 17: the leakance question.
    const char leak = yes_no(s, sc.NVCZERO >= 1,
                             common::format_records(FMT_LEAKAGE_QUESTION, {sc.NVCNEG, sc.NVCZERO}),
                             TXT_LEAKAGE);
    // From here NVCZERO serves as a switch for the repair: above 0 means that zero leakances are
    // to be replaced. Answering n clears it, and they stay 0.
    if (leak == 'n') sc.NVCZERO = 0;
    if (sc.NVCNEG > 0) to_listing_then_console(s, FMT_NEGATIVE_LEAKAGE, {sc.NVCNEG});
    if (sc.NVCZERO > 0) {
        to_listing_then_console(s, FMT_LEAKAGE_REPLACED, {});
        pause_unless_replaying(s);
    }
    // Step 18: the conductivity question.
    to_listing_then_console(s, FMT_CONDUCTIVITY_QUESTION, {});
    char basis = answer(s, 'i', true);
    // Only b or B selects the basic water values. Everything else, an empty line included, means
    // the initial concentrations.
    if (basis == 'B') basis = 'b';
    if (basis != 'b') basis = 'i';
    record(s, basis, TXT_CONDUCTIVITY);
    write_listing(s, sc.LSTUNIT, std::string(1, basis));

    // Step 19: leakance repair from the horizontal conductivities; the ratio
    // a of a cell pair is kept in the leakance's base block where the run has
    // one (0 before this step), else for the pair alone.
    const bool ratios = a.vcont.size() >= 2 * n;
    // perm must still hold conductivities in both cells of a pair here. The conversion to
    // permeability therefore has its own loop afterwards and cannot be merged into this one.
    for (std::size_t c = 0; c + nl < n; ++c) {
        const std::size_t b = c + nl;
        double v = a.vcont[c];
        double kept = 0.0;
        // A reference, so that one code path serves both storage forms: writing it fills the base
        // block if there is one, and otherwise a local that ends with the pair.
        double& an = ratios ? a.vcont[n + c] : kept;
        // Input leakances of 0 or less are no leakances but instructions. A negative one is a
        // ratio to the horizontal value, so -0.1 means a tenth of it; zero and the separation mark
        // take ratio 1 or 0 by the switch NVCZERO.
        if (v <= 0.0) {
            if (v == 0.0 || v == SEPARATED)
                an = sc.NVCZERO > 0 ? 1.0 : 0.0;
            else
                an = std::fabs(v);
        }
        const double k1 = a.perm[c], k2 = a.perm[b];
        if (k1 > 0.0 && k2 > 0.0) {
            // The two half cells lie in series. Thicknesses of 10 with conductivities 1e-4 and
            // 1e-5 give (1e5 + 1e6) / 2 = 5.5e5, so kh is about 1.82e-6, and a leakance of -0.1
            // becomes about 1.82e-7.
            const double sum = (a.thickness[c] / k1 + a.thickness[b] / k2) / 2.0;
            if (sum > 0.0) {
                const double kh = 1.0 / sum;
                // A given positive leakance is kept and its ratio to the horizontal value derived;
                // otherwise the ratio is known and the leakance follows from it.
                if (v > 0.0)
                    an = v / kh;
                else
                    v = an * kh;
            } else {
                an = 1.0;
                if (v <= 0.0) v = sum;
            }
        } else {
            // A pair with an impermeable cell has no flow between its cells. For a positive
            // leakance the ratio is still 0 at this point, so the product is 0 too.
            v = v > 0.0 ? an * v : 0.0;
        }
        a.vcont[c] = v;
    }
    // Step 20: conductivity to permeability, leakance to permeability per length.
    // The last layer has no face below: its leakance stays 0, unread and
    // unwritten (its pages take no memory).
    const double etaw = sd.VISC[0];
    for (std::size_t c = 0; c < n; ++c) {
        // Both fluids start as plain water, which is the complete answer for basis b. With basis i
        // the cell's own mixture replaces them.
        double ra = rhow, ea = etaw, rb = rhow, eb = etaw;
        if (basis == 'i') {
            ra = rho_l(s, a, c);
            ea = eta_l(s, a, c);
            rb = ra;
            eb = ea;
            // The cell below contributes its own fluid if it is a transport cell; otherwise the
            // values of the upper cell stand for both sides. The range test comes first because
            // the last layer has nothing below.
            if (c + nl < n && a.icbund[c + nl] != 0) {
                rb = rho_l(s, a, c + nl);
                eb = eta_l(s, a, c + nl);
            }
        }
        if (c + nl < n) {
            double v = a.vcont[c];
            if (v == SEPARATED) v = 0.0;
            // Mean viscosity over mean density of the two cells; the halves of both means cancel.
            a.vcont[c] = ((eb + ea) / (rb + ra)) / GRAVITY * v;
        }
        // A conductivity of 1e-4 m/s with 1e-3 Pa s and 1000 kg/m3 gives about 1.02e-11 m2.
        a.perm[c] = (ea / ra) / GRAVITY * a.perm[c];
    }
}

// ---- stage B: names, accuracies, Crank-Nicholson factors, porosities --------------

void ipvor_stage_b(State& s, IpvorArrays& a) {
    // Accuracies are rescaled in place in this stage, and the sign of EPS is used up as a switch.
    // A second run would scale twice and find the signs gone.
    auto& sc = s.STEUERCOM;
    auto& sd = s.STOFFDAT;
    const std::size_t n = ncell(s);
    const bool trans = transport(s);
    if (trans) {
        for (int q = 1; q <= sc.N_ncomp; ++q) {
            std::string& name = a.names[at(q)];
            // A blank name of component 2 becomes "comp.2", so that the messages and the listing
            // have something to show.
            if (name.find_first_not_of(' ') == std::string::npos) name = "comp." + std::to_string(q);
            if (in_liquid(s, q) &&
                (sd.DENS[at(q) + 1] != sd.DENS[0] || sd.VISC[at(q) + 1] != sd.VISC[0]) &&
                sd.MAXFRAC[at(q) + 1] <= 0.0) {
                to_listing_then_console(s, FMT_SATURATION_ZERO, {q, fixed_text(name, 25)});
                wait_for_line();
            }
        }
    }
    // The input accuracy is in bar, while the pressures have been in Pa since stage A.
    sd.eps_P *= PA_PER_BAR;
    // Entry 0 belongs to the pressure, entry q to quantity q. An accuracy of 0.001 bar is 100 Pa
    // and gives 9 here; a COUPLTOL of 0.5 lowers that to 4.5.
    sd.EPSTHR[0] = 0.09 * sd.eps_P;
    if (sc.COUPLTOL < 1.0) sd.EPSTHR[0] *= sc.COUPLTOL;
    if (sc.N_comptot > 1) console::write_formatted(FMT_CHECK_NAMES, {});
    // Suppression flags: with PHREEQC all components alike.
    for (int q = 1; q <= sc.N_ncomp; ++q) sd.NOUPWIND[at(q)] = sd.EPS[at(q)] < 0.0 ? 1 : 0;
    // The temperature runs without suppression, whatever the sign of its accuracy.
    if (sc.N_comptot > sc.N_ncomp) sd.NOUPWIND[at(sc.N_comptot)] = 1;
    sd.ALLNOUPWIND = 1;
    if (s.SCHALTER.PHREEQCSW == 'y' && sc.N_ncomp > 0) {
        // One component with suppression is enough to give it to all of them, so the flags do not
        // differ within a PHREEQC run. ALLNOUPWIND goes to 0 in this case alone.
        bool all = true;
        for (int q = 1; q <= sc.N_ncomp; ++q) all = all && sd.NOUPWIND[at(q)] == 1;
        if (!all) {
            for (int q = 1; q <= sc.N_ncomp; ++q) sd.NOUPWIND[at(q)] = 0;
            sd.ALLNOUPWIND = 0;
        }
    }
    // The bounds list of the transport: a quantity without suppression skips the range check.
    for (int q = 1; q <= sc.N_comptot; ++q) s.KOMPLIST.BOUNDLIST[at(q)] = sd.NOUPWIND[at(q)];
    s.KOMPLIST.BOUNDSTARTSW = sd.ALLNOUPWIND;  // 0: one range pass over all components
    // Lowered by the components alone; the temperature's accuracy has another unit and stays out.
    // Without components the start value remains.
    sd.EPSMIN = 1.0e30;
    for (int q = 1; q <= sc.N_comptot; ++q) {
        double e = std::fabs(sd.EPS[at(q)]);
        const std::string name = fixed_text(a.names[at(q)], 25);
        if (q > sc.N_ncomp) {
            sd.EPS[at(q)] = e;
            to_listing_then_console(s, FMT_EPS_TEMPERATURE, {q, name, e});
        } else {
            // CONCFACT takes the input unit of concentrations to the fraction used in conc. The
            // temperature in the other branch is not scaled.
            e *= sc.CONCFACT;
            sd.EPSMIN = std::min(sd.EPSMIN, e);
            sd.EPS[at(q)] = e;
            to_listing_then_console(s,
                                    sd.NOUPWIND[at(q)] == 0 ? FMT_EPS_COMPONENT : FMT_EPS_NO_UPWIND,
                                    {q, name, e, sd.MAXFRAC[at(q) + 1]});
        }
        sd.EPSTHR[static_cast<std::size_t>(q)] = 0.01 * e;
        // The reference value is the mean over transport cells with a positive value. Zeros are
        // left out, so a small plume in clean water is not averaged away.
        double sum = 0.0;
        int count = 0;
        for (std::size_t c = 0; c < n; ++c)
            if (a.icbund[c] != 0 && a.conc[at(s, q, c)] > 0.0) {
                sum += a.conc[at(s, q, c)];
                ++count;
            }
        const double mean = count > 0 ? sum / count : 0.0;
        // The floor keeps the reference value above 0 where the quantity is absent at the start,
        // provided its accuracy is above 0. An accuracy of 1e-6 gives a floor of 1e-11.
        sd.REFCONC[at(q)] = std::max(mean, e * 0.01 * 0.001);
        // Overwritten in each pass, so it ends with the value of the last quantity.
        a.refout = sd.REFCONC[at(q)];
    }
    // Crank-Nicholson factors.
    const bool differ = sc.cno != sc.cnoad;
    if (differ) to_listing_then_console(s, FMT_CRANK_QUESTION, {sc.cno, sc.cnoad, sc.cno});
    // The case of the letter carries a second answer: a capital N or Y also asks for every subtime
    // step in the observation files. It must be tested and recorded before the letter is lowered.
    char cn = answer(s, 'n', differ);
    sc.OBSALLSTEPS = (cn == 'N' || cn == 'Y') ? 1 : 0;
    batch_record_formatted(s, FMT_CRANK_RECORD, {std::string_view(&cn, 1)});
    // Everything but n or N accepts the change, an empty line included. With equal factors the
    // preset n leaves them as they are.
    if (lower_letter(cn) != 'n') sc.cnoad = sc.cno;
    // Porosity comparison.
    int mismatch = 0;
    if (trans)
        for (std::size_t c = 0; c < n; ++c) {
            // sc2 holds the flow porosity times the cell area, so dividing by the area makes it
            // comparable with phitr. With 0.2 a difference above 0.0002 counts as a mismatch.
            const double flow = a.sc2[c] / (a.dxcell[c] * a.dycell[c]);
            if (std::fabs(flow - a.phitr[c]) > 0.001 * flow) ++mismatch;
        }
    if (mismatch >= 1) {
        to_console_then_listing(s, FMT_POROSITY_QUESTION, {mismatch});
        if (sc.IDUAL > 0) to_console_then_listing(s, FMT_POROSITY_IMMOBILE, {});
    }
    bool replayed = false;
    char por = answer(s, 'a', mismatch >= 1, false, replayed);
    // Typed letters are reduced to f, t or a. A record written by this stage already holds one of
    // these, so a replayed letter is used as it stands.
    if (!replayed) {
        por = lower_letter(por);
        if (por != 'f' && por != 't') por = 'a';
    }
    batch_record_formatted(s, FMT_POROSITY_RECORD, {std::string_view(&por, 1)});
    if (trans) {
        for (std::size_t c = 0; c < n; ++c) {
            const double area = a.dxcell[c] * a.dycell[c];
            // One array is overwritten from the other in all cells, not just in those that differ.
            // With a both stay, and the run goes on with two porosities.
            if (por == 'f') a.phitr[c] = a.sc2[c] / area;
            if (por == 't') a.sc2[c] = a.phitr[c] * area;
        }
    }
    // Double porosity.
    if (sc.IDUAL == 1) {
        int errors = 0;
        for (int k = 1; k <= sc.NLAY; ++k)
            for (int i = 1; i <= sc.NROW; ++i)
                for (int j = 1; j <= sc.NCOL; ++j) {
                    const std::size_t c = cell_index(sc, k, i, j);
                    const double sum = a.phitr[c] + a.phiim[c];
                    // Mobile and immobile water share the same volume: 0.7 and 0.4 add up to 1.1
                    // and are reported. Such a cell causes a pause at the end, not a stop.
                    if (sum > 1.0 || sum < 0.0) {
                        to_console_then_listing(s, FMT_POROSITY_FALSE,
                                                {j, i, k, a.phitr[c], a.phiim[c]});
                        ++errors;
                    }
                }
        for (int q = 1; q <= sc.N_ncomp; ++q) {
            if (!in_liquid(s, q)) continue;
            // The search ends at the first active cell with a nonzero coefficient. A component
            // without one does not pass between mobile and immobile water, which is worth a
            // warning but no pause.
            bool any = false;
            for (std::size_t c = 0; c < n && !any; ++c)
                any = a.icbund[c] > 0 && a.transfer[at(s, q, c)] != 0.0;
            if (!any) to_console_then_listing(s, FMT_NO_TRANSFER, {q});
        }
        if (errors > 0) wait_for_line();
    }
}

// ---- stage C: phase start values, solver choices, cell codes, capillary pressure --

void ipvor_stage_c(State& s, IpvorArrays& a) {
    auto& sc = s.STEUERCOM;
    auto& st = s.properties->SATTAB;
    const std::size_t n = ncell(s);
    const int np = sc.NPhase;
    double plmin = 1e20, plmax = -1e20, pgmin = 1e20, pgmax = -1e20, swmin = 1e20, swmax = -1e20;
    for (std::size_t c = 0; c < n; ++c) {
        // The heads have served their purpose in stage A and are not read again by the later
        // stages.
        a.headin[c] = 0.0;
        if (np == 0) {
            set_copies({&a.pliq4, &a.pliq1, &a.pliq2, &a.pliq3}, n, c, a.pliq[c]);
        } else if (np == 1) {
            double x = a.pgas[c];
            // An active cell of a gas-only run must start above 0, so pressures of 0 or less are
            // lifted to 1 Pa before the copies are made.
            if (a.ibound[c] != 0 && x <= 0.0) {
                x = 1.0;
                a.pgas[c] = 1.0;
            }
            for (auto* arr : {&a.pgas1, &a.pgas2, &a.pgas3, &a.pstart, &a.pgas4}) (*arr)[c] = x;
            // The liquid pressure's copies too, so that every copy equals its working value.
            set_copies({&a.pliq4, &a.pliq1, &a.pliq2, &a.pliq3}, n, c, a.pliq[c]);
        } else {
            // Two-phase cells are merely surveyed here for the question below. Their copies have
            // to wait until the capillary adjustment has settled the pressures.
            if (a.iboundgas[c] != 0) {
                pgmin = std::min(pgmin, a.pgas[c]);
                pgmax = std::max(pgmax, a.pgas[c]);
                swmin = std::min(swmin, a.swat[c]);
                swmax = std::max(swmax, a.swat[c]);
            }
            if (a.ibound[c] != 0) {
                plmin = std::min(plmin, a.pliq[c]);
                plmax = std::max(plmax, a.pliq[c]);
            }
        }
    }
    if (np < 2) {
        // Below two phases there are no capillary domains to choose from, so every cell gets
        // domain 1.
        st.NDATASET = 1;
        std::fill_n(a.rpdom.begin(), std::min(3 * n, a.rpdom.size()), 1);
        st.SWRES[0] = st.SWGAS[0] = np == 1 ? 0.0 : 1.0;
    }
    // Dominating phase.
    sc.DOMLETTER = 'n';
    sc.UPWIND2PH = 0;
    if (np >= 2)
        to_listing_then_console(s, FMT_DOMINATING_QUESTION,
                                {plmin / PA_PER_BAR, plmax / PA_PER_BAR, pgmin / PA_PER_BAR,
                                 pgmax / PA_PER_BAR, swmin, swmax});
    bool replayed = false;
    char dom = answer(s, 'n', np >= 2, false, replayed);
    // A typed capital other than L and G becomes N, so the choice of upwind survives although no
    // phase is named. Other lower-case letters stay as typed and act like n in the later
    // comparisons.
    if (!replayed) {
        if (dom == ' ')
            dom = 'n';
        else if (dom >= 'A' && dom <= 'Z' && dom != 'L' && dom != 'G')
            dom = 'N';
    }
    if (dom == 'L' || dom == 'G' || dom == 'N') sc.UPWIND2PH = -1;
    // Recorded in its original case, because a replay has to recover the upwind choice from the
    // capital. The lowered letter in DOMLETTER holds the phase alone.
    record(s, dom, TXT_DOMINATING);
    sc.DOMLETTER = lower_letter(dom);
    if (np >= 2) {
        to_console_then_listing(s,
                                sc.DOMLETTER == 'g'   ? FMT_GAS_DOMINATES
                                : sc.DOMLETTER == 'l' ? FMT_WATER_DOMINATES
                                                      : FMT_NONE_DOMINATES,
                                {});
        if (sc.UPWIND2PH == -1) to_console_then_listing(s, common::list_directed_line({TXT_UPWIND}));
    }
    // Iteration scheme.
    if (np >= 2) console::write_formatted(FMT_ITERATION_QUESTION, {});
    char it = answer(s, 'P', np >= 2);
    if (it == ' ') it = 'P';
    record(s, it, TXT_ITERATION);
    // Capitals mean no suppression. A hidden question has the preset P and thus switches it off
    // for runs below two phases. The test needs the letter before it is lowered in the next line.
    if (it == 'P' || it == 'N' || it == 'S' || it == 'D') sc.SUPPRESS = -1;
    it = lower_letter(it);
    if (sc.SUPPRESS >= 0 && st.SWKRG0 < double(0.95f)) {
        to_console_then_listing(s, FMT_SUPPRESSION_WARNING, {});
        wait_for_line();
    }
    // Picard is the fallback: p, and letters missing from the table below, keep scheme 1.
    sc.ITERSCHEME = 1;
    if (np >= 2) {
        struct Scheme { char letter; int scheme; std::string_view name; };
        static constexpr Scheme schemes[] = {{'n', 2, "NEWTON-ALL UNKNOWNS - iteration"},
                                             {'s', 4, "NEWTON-SATURATION ONLY - iteration"},
                                             {'d', 3, "NEWTON-PRESSURE ONLY - iteration"}};
        std::string_view name = "PICARD iteration";
        for (const Scheme& sch : schemes)
            if (sch.letter == it) {
                sc.ITERSCHEME = sch.scheme;
                name = sch.name;
            }
        const std::string text = "Selected:  " + std::string(name) +
                                 (sc.SUPPRESS < 1 ? " without" : " with") +
                                 " dry/waterfilled cell suppression !";
        to_console_then_listing(s, FMT_SCHEME, {text});
    }
    // Keeps the chosen scheme beside the working value ITERSCHEME.
    sc.ITERSCHEME0 = sc.ITERSCHEME;
    // Cell codes: Picard-matrix flags, temperature-only cells, initial temperature.
    int picard = 0, temponly = 0;
    // A model of fewer than two phases holds the domain codes alone: its
    // Picard flags would all be cleared.
    const bool flags = a.rpdom.size() >= 3 * n;
    for (std::size_t c = 0; c < n; ++c) {
        if (flags) {
            // The third block of rpdom marks cells that use the Picard matrix within a Newton
            // iteration. Under Picard itself the marks have no meaning and are cleared.
            int& flag = a.rpdom[2 * n + c];
            if (sc.ITERSCHEME < 2)
                flag = 0;
            else if (flag > 0)
                ++picard;
        }
        int& hc = a.icbund[n + c];
        if (hc == TCELL_CODE) {
            // A temperature-only cell takes over its transport code as heat code and then loses
            // its transport, flow and gas codes. The copy and the activity test must come before
            // the zeros are written, since both read the old codes.
            hc = a.icbund[c];
            const bool active = transport(s) ? (a.icbund[c] != 0 || a.ibound[c] != 0) : a.ibound[c] != 0;
            if (active) ++temponly;
            a.icbund[c] = 0;
            a.ibound[c] = 0;
            if (np > 0) a.iboundgas[c] = 0;
        }
        // The start temperature goes behind the NCELL pressures of pstart, as its second block.
        if (transport(s) && heat_on(s)) a.pstart[n + c] = a.conc[at(s, sc.N_comptot, c)];
    }
    sc.NTEMPONLY = temponly;
    if (temponly > 0) to_console_then_listing(s, FMT_TEMPERATURE_ONLY, {temponly});
    if (picard > 0) to_console_then_listing(s, FMT_PICARD_MATRIX, {picard});
    // Two-phase consistency and capillary adjustment.
    int ca = 0, cb = 0, cc = 0, cd = 0, ce = 0, lowl = 0, lowg = 0;
    // Every saturation mark starts at 0 (no other cell's mark is read here);
    // the pages of a model without suppression stay unwritten.
    clear_without_pages(a.suppmark);
    for (int k = 1; k <= sc.NLAY; ++k)
        for (int i = 1; i <= sc.NROW; ++i)
            for (int j = 1; j <= sc.NCOL; ++j) {
                const std::size_t c = cell_index(sc, k, i, j);
                if (np < 2) continue;
                // References, so that the reconciled codes are written back and the capillary
                // branches below already see them.
                int& L = a.ibound[c];
                int& Gc = a.iboundgas[c];
                if (L != Gc) {
                    // A phase that is passive makes the whole cell passive, whichever phase
                    // dominates. If both codes are nonzero but differ, the dominating phase passes
                    // its code to the other one.
                    if (L == 0) {
                        Gc = 0;
                        ++ca;
                    } else if (Gc == 0) {
                        L = 0;
                        ++cb;
                    } else if (sc.DOMLETTER == 'l') {
                        Gc = L;
                        ++cc;
                    } else if (sc.DOMLETTER == 'g') {
                        L = Gc;
                        ++cd;
                    } else {
                        ++ce;  // both codes stay, as the warning announces
                    }
                }
                // Set for the current cell before pcapsw is called, since that routine receives
                // the state and not the cell. It is 0 without a surfactant component.
                sc.SURFCONC = sc.NTENSID >= 1 ? a.conc[at(s, sc.NTENSID, c)] : 0.0;
                const int d = a.rpdom[c];
                // Saturations of the six neighbours whose code (liquid or gas) is positive.
                const auto neighbours = [&](std::span<const int> code, bool mean) {
                    double smin = 1.0, sum = 0.0;
                    int count = 0;
                    // Offsets in the order layer, row, column.
                    const int nb[6][3] = {{0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}};
                    for (const auto& o : nb) {
                        const int kk = k + o[0], ii = i + o[1], jj = j + o[2];
                        // Neighbours outside the grid must be dropped before cell_index turns them
                        // into a position, which would otherwise belong to another cell or lie
                        // outside the arrays.
                        if (kk < 1 || kk > sc.NLAY || ii < 1 || ii > sc.NROW || jj < 1 || jj > sc.NCOL)
                            continue;
                        const std::size_t q = cell_index(sc, kk, ii, jj);
                        if (code[q] <= 0) continue;
                        smin = std::min(smin, a.swat[q]);
                        sum += a.swat[q];
                        ++count;
                    }
                    // Without a positive neighbour the cell falls back on its own saturation.
                    if (count == 0) return a.swat[c];
                    return mean ? sum / count : smin;
                };
                const auto& pt = *s.properties;
                // The dominating phase keeps its pressure and the other one follows through the
                // capillary pressure of the cell's domain. Under n neither branch applies, and
                // both input pressures stay.
                if (sc.DOMLETTER == 'l' && Gc > 0) {
                    const double pc = pcapsw(s, pt, 0, 1.0, d, a.swat[c]);
                    // Cells with a positive code are floored just above 0 and so do not appear in
                    // the count of low pressures. Cells with a negative code are not floored and
                    // are counted instead.
                    a.pgas[c] = std::max(a.pliq[c] + pc, 1e-10);
                } else if (sc.DOMLETTER == 'l' && Gc < 0) {
                    // A cell with a negative code uses at least the smallest saturation next to
                    // it. With 0.2 of its own and neighbours of 0.5 and 0.7, this branch takes
                    // 0.5; the gas branch below takes their mean, 0.6.
                    const double sat = std::max(neighbours(a.iboundgas, false), a.swat[c]);
                    a.pgas[c] = a.pliq[c] + pcapsw(s, pt, 0, 1.0, d, sat);
                    if (a.pgas[c] <= 0.0) ++lowg;
                } else if (sc.DOMLETTER == 'g' && L >= 1) {
                    const double pc = pcapsw(s, pt, 1, a.pgas[c], d, a.swat[c]);
                    a.pliq[c] = std::max(a.pgas[c] - pc, 1e-10);
                } else if (sc.DOMLETTER == 'g' && L < 0) {
                    const double sat = std::max(neighbours(a.ibound, true), a.swat[c]);
                    a.pliq[c] = a.pgas[c] - pcapsw(s, pt, 1, a.pgas[c], d, sat);
                    if (a.pliq[c] <= 0.0) ++lowl;
                }
                // The copies are made after the adjustment above; made earlier, they would hold
                // pressures that no longer match the working arrays.
                for (auto* arr : {&a.swat1, &a.swat2, &a.swat3, &a.swat4}) (*arr)[c] = a.swat[c];
                if (s.SCHALTER.PHREEQCSW == 'y' && sc.n_phreeq > 0) a.swatphr[c] = a.swat[c];
                set_copies({&a.pstart, &a.pliq1, &a.pliq4, &a.pliq2, &a.pliq3}, n, c, a.pliq[c]);
                for (auto* arr : {&a.pgas1, &a.pgas2, &a.pgas3, &a.pgas4}) (*arr)[c] = a.pgas[c];
            }
    if (lowl > 0) to_console_then_listing(s, FMT_LIQUID_PRESSURE_LOW, {lowl});
    if (lowg > 0) to_console_then_listing(s, FMT_GAS_PRESSURE_LOW, {lowg});
    const auto index_warning = [&](int count, std::string_view first, std::string_view third) {
        if (count > 0)
            to_console_then_listing(s, FMT_INDEX_WARNING, {first, count, " cells !", third});
    };
    index_warning(cc, "WARNING: Cell index \"LIQUID\" not equal cell index \"GAS/OIL\" in ",
                  " Liquid is dominant phase, therefore set:  GAS = LIQUID !");
    index_warning(cd, "WARNING: Cell index \"GAS/OIL\" not equal cell index \"LIQUID\" in ",
                  " Gas/oil is dominant phase, therefore set:  LIQUID = GAS !");
    index_warning(ce, "WARNING: Cell index \"LIQUID\" not equal cell index \"GAS/OIL\" in ",
                  " No dominant phase, therefore no change. Please check the index !");
    // One pause covers all findings of the loop. Pressures of 0 or less are reported here, but the
    // run may go on.
    if (ca + cb + cc + cd + ce + lowl + lowg > 0) go_on();
    index_warning(ca, "WARNING: Cell index \"LIQUID\" is passive, \"GAS/OIL\" is active/boundary in ",
                  " Set all these cells passive !");
    index_warning(cb, "WARNING: Cell index \"GAS/OIL\" is passive, \"LIQUID\" is active/boundary in ",
                  " Set all these cells passive !");
}

// ---- stage D, steps 1 to 3: phase sums, isotherms, gas data, initial masses -------

void ipvor_transport_checks(State& s, IpvorArrays& a) {
    auto& sc = s.STEUERCOM;
    // Without transport there are no concentrations to check, and the initial masses are not
    // computed either.
    if (!transport(s)) return;
    const std::size_t n = ncell(s);
    // Phase sums.
    int bad[3] = {0, 0, 0};
    for (std::size_t c = 0; c < n; ++c) {
        if (a.icbund[c] == 0) continue;
        // A component is counted in each phase whose list names it, so the three sums are
        // independent of each other.
        double sum[3] = {0.0, 0.0, 0.0};
        for (int q = 1; q <= sc.N_ncomp; ++q) {
            double& v = a.conc[at(s, q, c)];
            v = std::clamp(v, 0.0, 1.0);
            if (in_liquid(s, q)) sum[0] += v;
            if (in_gas(s, q)) sum[1] += v;
            if (in_solid(s, q)) sum[2] += v;
        }
        // Deviations up to 1e-7 pass as rounding: 1.00000005 is accepted, 1.000001 is counted.
        for (int p = 0; p < 3; ++p)
            if (sum[p] < -1.0e-7 || sum[p] > 1.0000001) ++bad[p];
    }
    static constexpr std::string_view sums[3] = {
        "ERROR: Sum of concentrations in LIQUID < 0 or > 1 in ",
        "ERROR: Sum of concentrations in GAS/Oil   < 0 or > 1 in ",
        "ERROR: Sum of concentrations in SOLID  < 0 or > 1 in "};
    for (int p = 0; p < 3; ++p)
        if (bad[p] > 0) to_console_then_listing(s, FMT_SUM_ERROR, {sums[p], bad[p], " cells !"});
    if (bad[0] + bad[1] + bad[2] > 0) go_on();
    // Sorption isotherms: the liquid start value at least what the sorbed one needs.
    if (a.isotherm >= 1 && a.isotherm <= 3 && sc.N_ncomp > 0) {
        int messages = 0;
        for (int q = 1; q <= sc.N_ncomp; ++q) {
            // A negative entry names the sorbed partner of a dissolved component: -3 means that
            // component 3 is its solid form. Entries of 0 or more need no adjustment here.
            const int sl = s.KOMPLIST.SOLIDLIST[at(q)];
            if (!in_liquid(s, q) || sl >= 0) continue;
            const int sorbed = -sl;
            int count = 0;
            double largest = 0.0;
            for (std::size_t c = 0; c < n; ++c) {
                if (a.icbund[c] <= 0) continue;
                const double rho = rho_l(s, a, c);
                const double cs = a.conc2[at(s, sorbed, c)];
                const double p1 = a.sp1[at(s, q, c)], p2 = a.sp2[at(s, q, c)];
                double cl = 0.0;
                bool value = false;
                if (a.isotherm == 1 && p1 > 0.0) {
                    // Linear isotherm, solved for the liquid. A sorbed value of 0.001 with 1000
                    // kg/m3 and p1 = 0.002 needs 0.001 / 2 = 0.0005.
                    cl = cs / (rho * p1);
                    value = true;
                } else if (a.isotherm == 2 && p1 > 0.0 && p2 > 0.0) {
                    // Inverse of the Freundlich form cs = p1 * (rho * cl)^p2. Both parameters must
                    // be above 0 for the division and the root.
                    cl = std::pow(cs / p1, 1.0 / p2) / rho;
                    value = true;
                } else if (a.isotherm == 3 && p2 * cs < p1) {
                    // Inverse of the Langmuir form cs = p1 * rho * cl / (1 + p2 * rho * cl). The
                    // condition above keeps the denominator positive: at p2 * cs = p1 the sorbent
                    // is full and no finite liquid value exists.
                    cl = cs / (rho * (p1 - p2 * cs));
                    value = true;
                }
                if (!value) continue;
                largest = std::max(largest, cl);
                const std::size_t p = at(s, q, c);
                // The liquid value is raised and not lowered, so an input above equilibrium stays.
                // The working value and its copies change together, because later steps read
                // different ones.
                if (cl > a.conc2[p]) {
                    for (auto* arr : {&a.conc, &a.conc3, &a.conc2, &a.conc1}) (*arr)[p] = cl;
                    a.conc4[p] = cl;
                    ++count;
                }
                // The immobile water is held to the same equilibrium value, independently of
                // whether the mobile one had to be raised.
                if (sc.IDUAL == 1 && cl > a.concim1[p]) {
                    for (auto* arr : {&a.concim1, &a.concim, &a.concim4, &a.concim3, &a.concim2})
                        (*arr)[p] = cl;
                    ++count;
                }
            }
            if (count > 0) {
                to_listing_then_console(
                    s, FMT_ISOTHERM,
                    {fixed_text(a.names[at(sorbed)], 15), fixed_text(a.names[at(q)], 15), count,
                     largest / sc.CONCFACT});
                // Pauses after every sixth message so that they do not scroll away; a replayed run
                // goes on.
                if (++messages % 6 == 0 && sc.IBATCH == 0) {
                    console::write_line(common::list_directed_line({TXT_GO_ON}));
                    wait_for_line();
                }
            }
        }
    }
    // Gas data of the species file, then the initial masses.
    const auto& sp = s.properties->SPECIES;
    int warnings = 0;
    for (int q = 1; q <= sc.N_comptot; ++q) {
        // The link table covers MAXCOMP quantities, and the temperature's number may lie beyond
        // it. The range test must precede the access.
        const int link = q <= MAXCOMP ? s.properties->THERMO90.PAIRLINK[at(q)] : 0;
        if (q <= sc.N_ncomp && in_liquid(s, q)) {
            if (s.STOFFDAT.IDISSOLV > 0 && link > 0)
                (void)STOFFA(s, *s.properties, 6, s.TEMPKON.TCONST, ATMOSPHERIC_PRESSURE, link);
        } else if (q <= sc.N_ncomp && in_gas(s, q) && sc.IREALGAS != 0) {
            const auto& ix = sp.GASTABIDX[at(q)];
            // A table needs at least two rows: a first index below 1 means there is none, and
            // equal indices mean a single row.
            if (ix[ZG_FIRST] < 1 || ix[ZG_FIRST] >= ix[ZG_LAST]) {
                to_console_then_listing(s, FMT_NO_REAL_GAS, {q});
                ++warnings;
            }
            if (ix[CP_FIRST] < 1 || ix[CP_FIRST] >= ix[CP_LAST]) {
                to_console_then_listing(s, FMT_NO_SPECIFIC_HEAT, {q});
                ++warnings;
            }
        }
        // The masses come from a routine supplied by the caller through the arrays, so a missing
        // one is caught before the call.
        VERIFY(a.compmass != nullptr, "IPVOR needs the storage-coefficient routine");
        // Called behind the isotherm step, so that the masses include the raised liquid
        // concentrations. The temperature is passed as well.
        a.compmass(s, q, a);
    }
    if (props::NGASCOMP(s) > 0 && warnings > 0) wait_for_line();
}

// ---- stage D, steps 4 to 20 ----------------------------------------------------------

void ipvor_final_arrays(State& s, IpvorArrays& a) {
    auto& sc = s.STEUERCOM;
    auto& sd = s.STOFFDAT;
    auto& st = s.properties->SATTAB;
    auto& sp = s.properties->SPECIES;
    const std::size_t n = ncell(s);
    const std::size_t nc = n * static_cast<std::size_t>(std::max(sc.N_comptot, 0));
    const int np = sc.NPhase;
    if (transport(s)) {
        bool pause = false, species_missing = false;
        const bool phreeqc = s.SCHALTER.PHREEQCSW == 'y' || s.SCHALTER.PHREEQCSW == 'Y';
        for (int q = 1; q <= sc.N_ncomp; ++q) {
            // Solubility of a gas in its dissolved liquid component.
            const int ll = s.KOMPLIST.LIQLIST[at(q)];
            // A negative liquid entry of a gas names its dissolved form: -2 means that component 2
            // is this gas in the liquid.
            if (in_gas(s, q) && ll < 0) {
                const int l = -ll;
                int count = 0;
                for (std::size_t c = 0; c < n; ++c) {
                    if (a.icbund[c] <= 0 || a.sp1[at(s, q, c)] <= 0.0) continue;
                    const double rl = rho_l(s, a, c), rg = rho_g(s, a, c);
                    // The gas fraction is converted to a partial density, divided by sp1 and
                    // related to the liquid density. A fraction of 1 with 1.2 and 1000 kg/m3 and
                    // sp1 = 2 gives 0.0006. The saturation value of the dissolved component is the
                    // upper limit.
                    const double cg = std::min(a.conc2[at(s, q, c)] / (rl * a.sp1[at(s, q, c)]) * rg,
                                               sd.MAXFRAC[static_cast<std::size_t>(l)]);
                    const double sol = std::max(0.0, cg);
                    const std::size_t p = at(s, l, c);
                    if (sol > a.conc2[p]) {
                        for (auto* arr : {&a.conc2, &a.conc3, &a.conc, &a.conc1}) (*arr)[p] = sol;
                        a.conc4[p] = sol;
                        ++count;
                    }
                }
                if (count > 0) {
                    to_listing_then_console(
                        s, FMT_SOLUBILITY,
                        {fixed_text(a.names[at(l)], 15), fixed_text(a.names[at(q)], 15), count});
                    pause = true;
                }
            }
            // The component among the PHREEQC species.
            if (phreeqc && (in_liquid(s, q) || in_gas(s, q))) {
                // Names are compared in lower case over ten characters, so names that agree that
                // far count as equal. The first match ends the search.
                std::string name = fixed_text(a.names[at(q)], 10);
                common::LOWERN(name, 10);
                bool found = false;
                for (int i = 1; i <= sp.NSPECIES && !found; ++i) {
                    std::string species = fixed_text(a.spezi[at(i)], 10);
                    common::LOWERN(species, 10);
                    if (species != name) continue;
                    // The component's data go behind the species list: with 50 species, component
                    // 2 gets entry 52. Both arrays must have room for NSPECIES + N_ncomp entries.
                    const std::size_t tail = at(sp.NSPECIES + q);
                    a.molmasse[tail] = a.molmasse[at(i)] * 0.001;
                    a.spezi[tail] = species.substr(0, species.find_last_not_of(' ') + 1);
                    found = true;
                }
                if (!found) {
                    console::write_formatted(FMT_SPECIES_MISSING, {name});
                    species_missing = true;
                }
            }
        }
        if (pause || species_missing) {
            console::write_line(common::list_directed_line({TXT_GO_ON}));
            wait_for_line();
        }
        if (species_missing) common::stop_run(common::EXIT_ERROR);  // its molar mass would be 0
    }
    // Specific storage, varying properties, suppression.
    if (sc.SHELLMODE == 0)
        for (std::size_t c = 0; c < n; ++c)
            if (a.thickness[c] > 0.0) a.sc1[c] /= a.thickness[c];
    sc.VARPROP = 'n';
    if (transport(s)) {
        const auto& L = s.STOFFDAT.LAWS;
        // Any gas phase makes the properties vary. Without one, a law counts if its range has
        // different ends and the density or viscosity differs between them, and a component counts
        // if it is a gas or differs from water.
        bool vary = np > 0;
        vary = vary || (heat_on(s) && L.RHT_T0 != L.RHT_TMAX &&
                        (L.RHT_RHO0 != L.RHT_RHOMAX || L.RHT_ETA0 != L.RHT_ETAMAX));
        vary = vary || (L.RHP_P0 != L.RHP_PMAX &&
                        (L.RHP_RHO0 != L.RHP_RHOMAX || L.RHP_ETA0 != L.RHP_ETAMAX));
        for (int q = 1; q <= sc.N_ncomp; ++q) {
            const std::size_t k = static_cast<std::size_t>(q);
            if (in_liquid(s, q) && (sd.DENS[k] != sd.DENS[0] || sd.VISC[k] != sd.VISC[0])) vary = true;
            if (in_gas(s, q)) vary = true;
        }
        if (vary) sc.VARPROP = 'y';
    }
    // Keeps the choice made in stage C beside the working value.
    sc.SUPPRESS0 = sc.SUPPRESS;
    // Reference copies (the base blocks of porosity, permeability and leakance
    // and the pressure multiplier only where the per-cell property update keeps them).
    const bool base = a.perm.size() >= 4 * n && a.sc2.size() >= 2 * n && a.vcont.size() >= 2 * n;
    for (std::size_t c = 0; base && c < n; ++c) {
        // The leakance ratios that stage A left in the second block of vcont are replaced here by
        // the final leakances. The pressure multiplier in the third block of perm starts at 1,
        // which means unchanged permeability.
        a.sc2[n + c] = a.sc2[c];
        a.perm[2 * n + c] = 1.0;
        a.perm[n + c] = a.perm[c];
        a.vcont[n + c] = a.vcont[c];
    }
    // Saturation limits of the domains in use; positive and negative domains do not mix.
    if (np >= 2) {
        int changed = 0, last = 0, lastpos = 0, lastneg = 0;
        for (std::size_t c = 0; c < n; ++c) {
            if (a.ibound[c] <= 0) continue;
            const int dn = a.rpdom[c];
            // The sign of a domain code separates the two kinds: positive domains have capillary
            // pressure, negative ones have none. One example of each is enough for the message and
            // the stop below.
            if (dn > 0) lastpos = dn;
            if (dn < 0) lastneg = dn;
            const int d = std::abs(dn);
            if (d < 1 || d > MAXDOMAINS) continue;
            // The limits are moved inside 0 and 1 by SATMARGIN; with a margin of 0.001 they become
            // 0.999 and 0.001. The next cell of the domain finds them already moved, so the
            // counter serves as a flag and not as a cell count.
            if (st.SWGAS[at(d)] >= 1.0) {
                st.SWGAS[at(d)] = 1.0 - st.SATMARGIN;
                ++changed;
            }
            if (st.SWRES[at(d)] <= 0.0) {
                st.SWRES[at(d)] = st.SATMARGIN;
                ++changed;
            }
            last = d;
        }
        if (changed > 0) {
            to_console_then_listing(s, FMT_DOMAIN_LIMITS, {last});
            wait_for_line();
        }
        if (lastpos != 0 && lastneg != 0) {
            to_console_then_listing(s, FMT_MIXED_DOMAINS, {lastpos, lastneg});
            wait_for_line();
            common::stop_run(common::EXIT_ERROR);
        }
    }
    // No-flow cells and the mean pressure.
    double sum = 0.0;
    int count = 0;
    for (std::size_t c = 0; c < n; ++c) {
        // The temperature's diffusion is copied to the block behind those of all N_comptot
        // quantities.
        if (sc.IHEAT >= 1 && heat_on(s)) a.diffus[nc + c] = a.diffus[at(s, sc.N_comptot, c)];
        const int hc = heatcode(a, s, c);
        // Flow and heat must both be off: a cell with heat alone keeps its pressure, although its
        // flow code is 0.
        if (a.ibound[c] == 0 && hc == 0) {
            set_copies({&a.pliq, &a.pliq1, &a.pliq2, &a.pliq3, &a.pliq4, &a.pstart}, n, c,
                       a.hnoflo);
        }
        if (np > 0 && a.iboundgas[c] == 0 && hc == 0) {
            for (auto* arr : {&a.pgas, &a.pgas1, &a.pgas2, &a.pgas3, &a.pgas4}) (*arr)[c] = a.hnoflo;
            if (np > 1 && a.ibound[c] == 0)
                for (auto* arr : {&a.swat, &a.swat1, &a.swat2, &a.swat3, &a.swat4})
                    (*arr)[c] = a.hnoflo;
        }
        if (a.ibound[c] != 0) {
            // The carrier pressure of the cell: gas in a gas-only run, liquid otherwise. With two
            // phases the gas pressure below enters as a second value of its own. The hnoflo marks
            // stay out, because those cells have code 0.
            sum += np == 1 ? a.pgas[c] : a.pliq[c];
            ++count;
        }
        if (np > 1 && a.iboundgas[c] != 0) {
            sum += a.pgas[c];
            ++count;
        }
    }
    sd.PMEAN = count > 0 ? sum / count : 0.0;
    // Covers a grid without active cells as well, and keeps the reciprocal below finite.
    if (sd.PMEAN <= 0.0) sd.PMEAN = ATMOSPHERIC_PRESSURE;
    a.pmeanout = sd.PMEAN;
    // Accuracy scaling.
    const double x = 1.0 / sd.PMEAN;
    // Ends as the smallest power of ten above 1 / PMEAN, within 1e-12 to 1e-5. A mean of 2e6 Pa
    // gives 5e-7 and therefore 1e-6. At 2e5 Pa the reciprocal is 5e-6, no entry is large enough,
    // and 1e-5 stays.
    sd.PSCALE = 1.0e-5;
    for (const double scale : {1e-12, 1e-11, 1e-10, 1e-9, 1e-8, 1e-7, 1e-6})
        if (scale > x) {
            sd.PSCALE = scale;
            break;
        }
    // Turns the pressure accuracy into one for the saturation, capped at 1e-4: 10 Pa with a scale
    // of 1e-6 gives 1e-5.
    sd.eps_Sw = std::min(1.0e-4, sd.PSCALE * sd.eps_P);
    to_console_then_listing(s, FMT_ACCURACY, {sd.eps_P, sd.eps_Sw});
    // Inactive transport cells.
    for (int q = 1; q <= sc.N_comptot; ++q)
        for (std::size_t c = 0; c < n; ++c) {
            const bool temperature = q > sc.N_ncomp;
            const int hc = heatcode(a, s, c);
            double v = a.inactconc;
            bool set = false;
            if (!heat_on(s)) {
                set = a.icbund[c] == 0;
            } else if (temperature) {
                set = hc == 0;
                // The mark is taken back to the input unit, since the temperature does not carry
                // CONCFACT.
                v = a.inactconc / sc.CONCFACT;
            } else {
                // With heat simulation a component is marked only where neither transport nor heat
                // is active.
                set = a.icbund[c] == 0 && hc == 0;
            }
            if (!set) continue;
            const std::size_t p = at(s, q, c);
            set_copies({&a.conc, &a.conc2, &a.conc3, &a.conc1}, nc, p, v);
            set_blocks(a, nc, 2, p, v);
            // These arrays get 0 and not the mark.
            set_copies({&a.conc5, &a.conc6, &a.conc7}, nc, p, 0.0);
            if (sc.IDUAL == 1 && !temperature)
                for (auto* arr : {&a.concim, &a.concim1, &a.concim2, &a.concim3, &a.concim4})
                    (*arr)[p] = v;
        }
    sc.ORDERCODE = grid_order_code(sc.NCOL, sc.NROW, sc.NLAY);
    if (transport(s) && s.SCHALTER.GASMAIN > 0 && s.SCHALTER.GASSECOND > 0 && sd.IGASPART > 0) {
        // Quantities are numbered from 1, so -1 matches none of them. Stage A has already used the
        // pair to fill the start values.
        s.SCHALTER.GASMAIN = -1;
        s.SCHALTER.GASSECOND = -1;
    }
    // Gas compositions of cells below full water saturation.
    if (props::NGASCOMP(s) > 0 && np == 2) {
        int normalised = 0;
        const int ngas = props::NGASCOMP(s);
        for (std::size_t c = 0; c < n; ++c) {
            // Nearly water-filled cells are passed over, as their gas composition has no weight.
            if (a.icbund[c] <= 0 || a.swat[c] > 0.999999) continue;
            double gsum = 0.0;
            for (int q = 1; q <= sc.N_ncomp; ++q)
                if (in_gas(s, q)) gsum += a.conc[at(s, q, c)];
            if (gsum >= 0.999999) continue;
            for (int q = 1; q <= sc.N_ncomp; ++q) {
                if (!in_gas(s, q)) continue;
                double& v = a.conc[at(s, q, c)];
                // A single gas fills the phase. Several are scaled by their sum, so 0.2 and 0.3
                // become 0.4 and 0.6. A sum below 1e-6 is set to 0 throughout, because dividing by
                // it would blow up rounding errors.
                v = ngas == 1 ? 1.0 : (gsum < 1.0e-6 ? 0.0 : v / gsum);
            }
            // The warning concerns mixtures; a single gas is set to 1 without a message.
            if (ngas > 1) ++normalised;
        }
        if (normalised > 0) {
            to_console_then_listing(s, FMT_GAS_SUM, {normalised});
            wait_for_line();
        }
    }
    // Working copies.
    for (std::span<double>* copy : {&a.conc2, &a.conc3})
        if (copy->size() >= nc) std::copy_n(a.conc.begin(), nc, copy->begin());
    // Refreshed at the end because the gas normalisation changes conc alone; without this the
    // levels would start from the old composition.
    if (a.conc4.size() >= 3 * nc) {
        std::copy_n(a.conc.begin(), nc, a.conc4.begin());
        std::copy_n(a.conc.begin(), nc, a.conc4.begin() + static_cast<std::ptrdiff_t>(nc));
    }
    // Latent heat of cells below their freezing temperature (J, negative).
    if (sc.IHEAT == 1) {
        for (std::size_t c = 0; c < n; ++c) {
            a.latent[c] = 0.0;
            // Cells without heat simulation and cells at or above their freezing temperature keep
            // 0.
            if (heatcode(a, s, c) < 1 || a.conc[at(s, sc.N_comptot, c)] >= a.tfreeze[c]) continue;
            // The water content per volume: none in a gas-only run, the porosity in a liquid-only
            // run, and porosity times saturation with two phases. Immobile water is added in full.
            // For 10 x 10 x 2 m and 0.2 the result is about -1.34e10 J.
            double w = np == 1 ? 0.0 : np == 0 ? a.phitr[c] : a.phitr[c] * a.swat[c];
            if (sc.IDUAL > 0) w += a.phiim[c];
            a.latent[c] = -(a.dxcell[c] * LATENT_HEAT * a.dycell[c] * a.thickness[c]) * w;
        }
    }
}

// The three digits are the ranks of the layer, row and column counts, from the smallest (1) to the
// largest (3). A grid of 5 layers, 50 rows and 100 columns gives 123; 5 layers, 100 rows and 50
// columns give 132. Ties rank layers before rows before columns.
int grid_order_code(int ncol, int nrow, int nlay) {
    if (nlay <= ncol && nlay <= nrow) return ncol < nrow ? 132 : 123;
    if (nrow <= nlay && nrow <= ncol) return ncol < nlay ? 312 : 213;
    return nrow < nlay ? 321 : 231;
}

// The order is binding. Stage A supplies the pressures that B and C build on, B settles the
// porosities before the masses are computed, and C settles the cell codes that the last two
// routines test. The batch records also follow the order of the questions, so moving a question
// would break the replay of existing batch files.
void IPVOR(State& state, IpvorArrays& a) {
    ipvor_stage_a(state, a);
    ipvor_stage_b(state, a);
    ipvor_stage_c(state, a);
    ipvor_transport_checks(state, a);
    ipvor_final_arrays(state, a);
}

}  // namespace brisol
