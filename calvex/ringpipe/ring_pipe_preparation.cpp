// IVORR. Depths and temperatures of <job>.inp are taken only for a job read
// from its job file; values at or below -1e10 were not given and are filled
// between given ones. The listing <job>.kon is emptied on every run.
#include "calvex/ringpipe/ring_pipe_preparation.h"

#include <algorithm>
#include <cmath>

#include "calvex/jobinput/answer_words.h"
#include "calvex/jobinput/dialog_console.h"
#include "calvex/jobinput/job_error_file.h"
#include "calvex/ringpipe/ring_pipe_restart.h"
#include "common/console.h"
#include "common/constants.h"
#include "common/edit_format.h"
#include "common/lower_case.h"
#include "common/one_based.h"
#include "common/paths.h"
#include "common/stop.h"

namespace calvex::ringpipe {
using common::at;

namespace {

namespace console = common::console;

// Turns the raw job input into the starting state of a ring-pipe run. A small helper object
// bundles the records with 1-based accessors, and its steps run in a fixed order: geometry,
// angular shares, start temperatures and latent heat, an optional restart, then working copies,
// checks, dialogs and output files. Later steps rely on earlier ones; the temperature profile, for
// instance, needs cell centres in place of layer tops. The steps talk to the user on the console,
// and input that cannot be used ends the run after a message.
constexpr int UNIT_LISTING = 35;
constexpr double kMissing = -1e10;
// Rise of the ground temperature in K per m of depth, used where no temperature was given near the
// bottom and below the probe.
constexpr double kGradient = double(0.033f);
constexpr double kLatentHeat = double(6.7e8f);  // 2 pi times J per m3 of pore water, over pi
constexpr double kLeastShareFactor = double(1.8f);

constexpr const char* kFitFormat =
    "(/,' ERROR:  r-Bohrloch, r-Ring, r-Ringrohr, r-Innen = ',4(1PE8.1,1X),' mm',/,"
    "'         STOP und harmonisiere Radien in den Dateien \"*.inp\" und \"*.dia\" !')";
constexpr const char* kAngularFormat =
    "(/,'*** ERROR: Anzahl der Winkelzellen JMA zu groß !',/,"
    "'    nrohr, jma, phi-Sondenzelle, phi-Nichtsondenzelle =',2I5,2(1PE10.3,2X),/,"
    "'    Anzahl Nichtsondenzellen wird verringert !')";
constexpr const char* kNewCellsFormat =
    "(' Neue Werte: njrohr, jma =',2I5,/,"
    "' Programmstop: verringere Anzahl Ringrohre oder ändere Programm auf neues NJROHR !')";
constexpr const char* kNoTopFormat =
    "(1X,'ERROR in IVORR: Starttemperatur (tan) der Schicht 1 fehlt in Ring i = ',I4,' !')";
constexpr const char* kNoDepthFormat =
    "(1X,'ERROR in IVORR: Tiefe (zko) der Oberkante oder der Modellunterkante fehlt in Ring i = "
    "',I4,' !')";
constexpr std::string_view kPressEnter = " Weiter mit ENTER !";
constexpr const char* kListingQuestion =
    "(1X,'*** Kontrollausgabe der Geometrie- und Bohrlochdaten ',' in File \" name.kon \"   !',/,"
    "' Ausgabe aller Daten (a), nur bei Aenderung (e)',' oder NEIN (N)  ?')";
constexpr std::string_view kListingTitle = " Inputkontrolle von Geometrie und Bohrlochdaten";
constexpr std::string_view kRockTitle = "-- Gebirge, Aenderung von z oder dz = 0 --------";
constexpr const char* kRockHeader = "(5X,'i',4X,'k',5X,'z(i,k)',5X,'dz(i,k)',3X,'dz(i-1,k)')";
constexpr std::string_view kNoRockRows = " Keine Aenderungen z oder dz=0 festgestellt     !";
constexpr const char* kRockRow = "(1X,2I5,2X,3(1PE10.3,1X))";
constexpr std::string_view kBoreholeTitle =
    "-- Bohrloch, Kontrolle der Radius-Uberschneidungen -";
constexpr const char* kBoreholeHeader =
    "(5X,'i',4X,'k',2X,'Index',1X,'Ri-innen',1X,'Ri-aussen',1X,'Rohr-aussen',1X,'Ri+1-innen',3X,"
    "'Lambda',3X,'Lambda-Rohr')";
constexpr std::string_view kNoBoreholeRows =
    " Keine Radius-Ueberschneidungen festgestellt     !";
constexpr const char* kBoreholeRow = "(1X,3I5,1X,6(1PE10.3,1X))";
constexpr const char* kCoordinateFormat =
    "(/,1X,' Input - ERROR, Bitte in File \" name.err \" ',' nachsehen   !',/,"
    "' DZ = 0 in ',I4,' und Radius-Ueberschneidungen in ',I4,' Elementen     !')";
constexpr std::string_view kCoordinateTitle =
    " Fehlerhafte Koordinaten in i (Radius) und k (z-Koord)";
constexpr const char* kHeightHeader = "(1X,'  i (Radius)      k (z-Koordinate)   Delta-Z ')";
constexpr const char* kHeightRow = "(5X,I5,5X,7X,I5,12X,1PE10.3)";
constexpr const char* kOverlapHeader =
    "(1X,'    i    k    r(i,k)   wand       r(i+1,k)  ','  D-Rad(i+1,k)    ')";
constexpr const char* kOverlapRow = "(1X,2I5,1X,4(1PE10.3,1X))";
constexpr const char* kAccuracyFormat =
    "(/,' Genauigkeit = ',1PE10.3,' Grad, neuer Vorschlag = ',1PE10.3,' Grad',/,"
    "' Vorgeschlagene (V) oder alte (a) Genauigkeit ohne Anzeige aller Iterationen oder "
    "Neueingabe (n)  ?')";
constexpr std::string_view kAccuracyInput =
    " Eingabe: Anzeige aller Iterationen (j/N), Genauigkeit in Grad ?";
constexpr const char* kHeader1 =
    "(I5,',',I4,',',4(1PD12.5,',',1X),'    nstress, kmab, Einzgsradius(m), dz1(m), Tminn, "
    "Tmaxx,  Zyk*** ?    ','! ACHTUNG: Daten sind mittlere Wärmeströme in gesamter "
    "Stressperiode')";
constexpr const char* kHeader2 = "('  Zeit/z',6X,1000(1PD12.5,2X))";
constexpr const char* kHeader3 = "('  T-E/°C',6X,1000(1PD12.5,2X))";

// A keyword counts as given when its slot holds its own number.
bool flag_set(const RingPipeRun& run, int flag) { return run.keywords[at(flag)] == flag; }

// Two radii are taken as one when they differ only by rounding.
bool same_radius(double a, double b) {
    // The tolerance is absolute for radii up to 1 and relative above that, so tiny radii do not
    // fail on rounding.
    return std::abs(a - b) <= 1e-12 * std::max({1.0, std::abs(a), std::abs(b)});
}

// Holds references only, so it must not outlive the state and run it was made from. The accessors
// take 1-based ring and layer numbers and return references, so the steps write straight into the
// shared arrays.
struct Prep {
    State& state;
    RingPipeRun& run;
    EWSCOMR& r;
    RingPipeArrays& a;
    GridIndex g;

    // Uses its own index because a column has kma + 1 entries here: until depths() has run on file
    // input these are layer tops plus the bottom edge, afterwards the first kma are cell centres.
    double& Z(int i, int k) { return a.ZMITTE[g.depth(i, k)]; }
    double& DZ(int i, int k) { return a.DZ[g.cell(i, k)]; }
    double& RA(int i, int k) { return a.RAUSS[g.cell(i, k)]; }
    double& RM(int i, int k) { return a.RMITTE[g.cell(i, k)]; }
    double& DR(int i, int k) { return a.DRAD[g.cell(i, k)]; }
    double& T(int i, int k) { return a.TAUS[g.cell(i, k)]; }
    // Stretches the temperature range of the run, from which accuracy() derives its proposal.
    void widen(double t) {
        r.TMINR = std::min(r.TMINR, t);
        r.TMAXR = std::max(r.TMAXR, t);
    }
    // Reports the ring on the console and in the error file, waits for Enter and ends the run;
    // callers can rely on it not returning.
    [[noreturn]] void refuse(const char* format, int ring) {
        write_console_and_error_file(state.units, format, {ring});
        wait_for_enter();
        common::stop_run(common::EXIT_ERROR);
    }

    void depths();
    void radii();
    void angular_shares();
    void start_temperatures();
    void frozen_start();
    void working_copies();
    void listing();
    void coordinate_check();
    void accuracy();
    void observation_cells();
    void probe_file();
};

// Step 1: layer tops of <job>.inp, runs of missing depths filled in k.
void Prep::depths() {
    for (int i = 1; i <= r.ima; ++i) {
        // Both ends of the column have to be given, since the filling below only works between two
        // known depths.
        if (Z(i, 1) <= kMissing || Z(i, r.kma + 1) <= kMissing) refuse(kNoDepthFormat, i);
        int given = 1;
        for (int k = 2; k <= r.kma + 1; ++k) {
            if (Z(i, k) <= kMissing) continue;
            // Equal steps between the given depths: with 0 at k = 1 and -30 at k = 4, layers 2 and
            // 3 get -10 and -20.
            for (int m = given + 1; m < k; ++m)
                Z(i, m) = Z(i, given) + (Z(i, k) - Z(i, given)) * (m - given) / (k - given);
            given = k;
        }
        for (int k = 1; k <= r.kma; ++k) {
            // Heights are positive because z falls with k. The loop has to run upwards in k: Z(i,
            // k + 1) must still be a layer top when it is read, and only then is Z(i, k) moved to
            // the centre. Tops 0 and -10 give a height of 10 and a centre of -5.
            DZ(i, k) = Z(i, k) - Z(i, k + 1);
            Z(i, k) = Z(i, k) - DZ(i, k) / 2.0;
        }
    }
}

// Step 2: outer radii of <job>.inp; the ring pipes must fit into ring NKOL.
void Prep::radii() {
    const RingPipeJob& job = run.job;
    int misfits = 0, last = 0;
    for (int k = 1; k <= r.kma; ++k) {
        // Ring 1 starts at the axis, so its width equals its outer radius.
        DR(1, k) = RA(1, k);
        RM(1, k) = RA(1, k) / 2.0;
        for (int i = 2; i <= r.ima; ++i) {
            DR(i, k) = RA(i, k) - RA(i - 1, k);
            RM(i, k) = RA(i, k) - DR(i, k) / 2.0;
        }
        // The pipes cover the radii from (DRING - DAEINZ) / 2 to (DRING + DAEINZ) / 2, and both
        // must lie inside ring NKOL. With DRING = 0.10 and DAEINZ = 0.02 that is 0.04 to 0.06 m.
        if (RA(r.NKOL - 1, k) > (job.DRING - job.DAEINZ) / 2.0 ||
            (job.DRING + job.DAEINZ) / 2.0 > RA(r.NKOL, k)) {
            ++misfits;
            last = k;
        }
    }
    // One message covers all misfitting layers and shows the radii of the last one in mm. The run
    // goes on after Enter.
    if (misfits > 0) {
        write_console_and_error_file(state.units, kFitFormat,
                                     {1000.0 * RA(r.NKOL, last), 1000.0 * job.DRING / 2.0,
                                      1000.0 * job.DAEINZ / 2.0, 1000.0 * RA(r.NKOL - 1, last)});
        wait_for_enter();
    }
}

// Step 3: every njrohr-th angular cell holds a ring pipe.
void Prep::angular_shares() {
    FlrecView f = a.flrec(r.kma);
    // The largest share over the layers down to kmab is used, so one set of angles serves the
    // whole depth.
    double phiS = 0.0;
    for (int k = 1; k <= r.kmab; ++k)
        phiS = std::max(phiS, f(7, k, r.NKOL) / (2.0 * r.PI * RM(r.NKOL, k)));
    const auto ground_share = [&] {
        // What the pipes leave of the full circle is split evenly among the ground cells. With 4
        // pipes of share 0.05 and njrohr = 3 this is 0.8 / 8 = 0.1. With njrohr = 1 there are no
        // ground cells, and the test avoids a division by 0.
        return r.njrohr > 1 ? (1.0 - r.NROHR * phiS) / ((r.njrohr - 1) * r.NROHR) : 0.0;
    };
    double phiN = ground_share();
    // Refused are ground cells narrower than a hundredth of a pipe cell or, without ground cells,
    // pipes that together exceed the full circle.
    const bool too_many = r.njrohr > 1 ? phiN < phiS / 100.0 : r.NROHR * phiS > 1.0;
    if (too_many) {
        write_console_and_error_file(state.units, kAngularFormat, {r.NROHR, r.JMA, phiS, phiN});
        // Solves the share formula for the njrohr at which a ground cell is a tenth of a pipe
        // cell. With 4 pipes of share 0.2, x = 50 * 0.2 / 4 + 1 = 3.5, so 3 is proposed. The value
        // only feeds the message, as the run stops below.
        const double x = 10.0 / phiS * (1.0 - r.NROHR * phiS) / r.NROHR + 1.0;
        r.njrohr = x >= kLeastShareFactor ? std::max(1, static_cast<int>(x)) : 1;
        phiN = ground_share();
        write_console_and_error_file(state.units, kNewCellsFormat, {r.njrohr, r.NROHR * r.njrohr});
        wait_for_enter();
        common::stop_run(common::EXIT_ERROR);
    }
    std::fill(a.PHIANT.begin(), a.PHIANT.end(), phiN);
    // Needs njrohr of at least 1, or the loop would not advance. With njrohr = 1 it overwrites the
    // whole fill above.
    for (int j = r.njrohr; j <= r.JMA; j += r.njrohr) a.PHIANT[at(j)] = phiS;
}

// Step 4: start temperatures of <job>.inp, or a profile over the given depths.
void Prep::start_temperatures() {
    const RingPipeJob& job = run.job;
    if (flag_set(run, FLAG_TAN)) {
        // The range restarts from its preset limits, so only the temperatures used here widen it.
        r.TMAXR = r.TMAXR0;
        r.TMINR = r.TMINR0;
        for (int i = 1; i <= r.ima; ++i) {
            if (T(i, 1) <= kMissing) refuse(kNoTopFormat, i);
            // A missing bottom temperature is continued from the deepest given one by the
            // gradient: 10 degrees at -50 m gives 13.3 at -150 m. This has to come before the
            // filling, which needs a known value at the lower end.
            if (T(i, r.kma) <= kMissing) {
                int g0 = 1;
                for (int k = 1; k < r.kma; ++k)
                    if (T(i, k) > kMissing) g0 = k;
                T(i, r.kma) = T(i, g0) + kGradient * (Z(i, g0) - Z(i, r.kma));
            }
            int given = 1;
            for (int k = 2; k <= r.kma; ++k) {
                if (T(i, k) <= kMissing) continue;
                // Filled by depth, not by layer number, because layers differ in height. With 10
                // degrees at -5 m and 13 at -35 m, a layer at -15 m gets 11.
                for (int m = given + 1; m < k; ++m)
                    T(i, m) = T(i, given) + (Z(i, given) - Z(i, m)) * (T(i, k) - T(i, given)) /
                                                (Z(i, given) - Z(i, k));
                given = k;
            }
            for (int k = 1; k <= r.kma; ++k) widen(T(i, k));
        }
    } else if (flag_set(run, FLAG_ZKO)) {
        r.TMAXR = r.TMAXR0;
        r.TMINR = r.TMINR0;
        const double D = job.SONDL, Ts = job.TOBER, Tb = job.TSOHLE;
        for (int i = 1; i <= r.ima; ++i) {
            // Z holds cell centres by now, so half a height leads back to the upper edge of the
            // model.
            const double top = Z(i, 1) + DZ(i, 1) / 2.0;
            // Straight line from TOBER at the top to TSOHLE at depth SONDL. With 10 and 14 degrees
            // over 100 m, a centre 25 m down gets 11. Layers below kmab are filled too, but
            // overwritten by the next loop.
            for (int k = 1; k <= r.kma; ++k) T(i, k) = Ts + (Tb - Ts) / D * (top - Z(i, k));
            const double bottom = Z(i, r.kmab) - DZ(i, r.kmab) / 2.0;
            for (int k = r.kmab + 1; k <= r.kma; ++k) {
                T(i, k) = Tb + kGradient * (bottom - Z(i, k));
                widen(T(i, k));
            }
        }
    }
}

// Steps 5 and 6: the start temperatures kept for the run and the latent heat
// of ground that starts below its freezing temperature.
void Prep::frozen_start() {
    // The start temperatures exist per ring and layer; here each angular cell of the inner rings
    // receives a copy. It has to happen before TANF is taken, so that both parts of the array are
    // kept.
    for (int k = 1; k <= r.kma; ++k)
        for (int i = 1; i <= r.IRING; ++i)
            for (int j = 1; j <= r.JMA; ++j) a.TAUS[g.ring(j, i, k)] = T(i, k);
    std::copy(a.TAUS.begin(), a.TAUS.end(), a.TANF.begin());

    const double latent = kLatentHeat * r.PI;
    for (int k = 1; k <= r.kma; ++k) {
        const double freezing = a.TGEFR[at(k)];
        for (int i = r.iringmax + 1; i <= r.ima; ++i) {
            // A store of 0 means thawed. Ground that starts below freezing gets the full negative
            // amount, the same limit the phase change later uses, so that thawing it costs its
            // latent heat.
            a.QLATA[g.latent_outer(i, k, 1)] = a.QLATA[g.latent_outer(i, k, 2)] = 0.0;
            if (a.IFAUS[g.cell(i, k)] > 0 && T(i, k) < freezing)
                a.QLATA[g.latent_outer(i, k, 1)] =
                    -latent * a.PORR[g.cell(i, k)] * RM(i, k) * DR(i, k) * DZ(i, k);
        }
        for (int i = 1; i <= r.IRING; ++i) {
            for (int j = 1; j <= r.JMA; ++j) {
                a.QLATA[g.latent_ring(j, i, k, 1)] = a.QLATA[g.latent_ring(j, i, k, 2)] = 0.0;
                // Same rule for an angular cell, with the ring's amount reduced to the cell's
                // share of the circle.
                if (a.IFAUS[g.ring(j, i, k)] > 0 && a.TAUS[g.ring(j, i, k)] < freezing)
                    a.QLATA[g.latent_ring(j, i, k, 1)] = -latent * a.PORR[g.cell(i, k)] *
                                                          RM(i, k) * DR(i, k) * DZ(i, k) *
                                                          a.PHIANT[at(j)];
            }
        }
    }
}

// Step 8: the working temperatures of the time step and the fluid records
// with their pressures in Pa.
void Prep::working_copies() {
    // The temperature arrays of the time step all start equal to TAUS, which is why a restart has
    // to be read before this step.
    for (auto* v : {&a.TAUSIT, &a.TAUSALT, &a.TAUSV, &a.TAUSIT0})
        std::copy(a.TAUS.begin(), a.TAUS.end(), v->begin());
    FlrecView f = a.flrec(r.kma);
    for (int c = 1; c <= r.iringmax; ++c) {
        // The kind found in layer 1 is spread over the whole column.
        const double kind = f(1, 1, c);
        for (int k = 1; k <= r.kma; ++k) {
            f(1, k, c) = kind;
            // Multiplies in place, so this step may run only once per start; a second call would
            // scale the pressures again.
            for (int e : {4, 20, 23}) f(e, k, c) *= common::PA_PER_BAR;
            if (kind == 0.0) {
                // A column of kind 0 has entries 6, 18 and 21 cleared in all layers; for kind -1
                // entry 6 is taken from entry 18.
                for (int e : {6, 18, 21}) f(e, k, c) = 0.0;
            } else if (kind == -1.0) {
                f(6, k, c) = f(18, k, c);
            }
        }
    }
    console::write_line();
}

}  // namespace

// Chooses what the control listing shows: 'a' takes the layers and borehole rings that exist, 'e'
// only those with something to notice, and other answers give an empty selection. Expects a
// lower-case letter and changes no data.
ListingSelection listing_selection(const EWSCOMR& r, RingPipeArrays& a, char answer) {
    const GridIndex g(r);
    ListingSelection s;
    if (answer != 'a' && answer != 'e') return s;
    FlrecView f = a.flrec(r.kma);
    const auto Z = [&](int i, int k) { return a.ZMITTE[g.depth(i, k)]; };
    const auto DZ = [&](int i, int k) { return a.DZ[g.cell(i, k)]; };
    // Comparing neighbours takes at least two rings beyond iringmax; with fewer, no layer is
    // listed, even for 'a'.
    if (r.ima >= r.iringmax + 2) {
        for (int k = 1; k <= r.kma; ++k) {
            bool listed = answer == 'a';
            for (int i = r.iringmax + 1; i <= r.ima - 1 && !listed; ++i) {
                // A layer is noticed when its centre depth changes from one ring to the next or a
                // height is 0 or below. The scan ends at the first hit.
                listed = Z(i, k) != Z(i + 1, k) || DZ(i + 1, k) <= 0.0 ||
                         (i > r.iringmax + 1 && DZ(i, k) <= 0.0);
            }
            if (listed) s.layers.push_back(k);
        }
    }
    for (int i = 1; i <= r.iringmax; ++i) {
        // Rings without any layer count in kmai are left out for both answers.
        if (r.kmai[at(i)] <= 0) continue;
        bool listed = answer == 'a';
        // Ring 1 has no inner neighbour to compare with, so 'e' does not list it.
        for (int k = 1; k <= r.kma && !listed && i > 1; ++k) {
            const double inner = a.RAUSS[g.cell(i, k)] - a.DRAD[g.cell(i, k)];
            // The ring should begin where its inner neighbour ends, wall included: an outer radius
            // of 0.050 and a wall of 0.002 call for 0.052. Gaps are listed as well as overlaps.
            listed = !same_radius(inner, a.RAUSS[g.cell(i - 1, k)] + f(2, k, i - 1));
        }
        if (listed) s.rings.push_back(i);
    }
    return s;
}

// Builds the name without padding, so 7 gives ews.7; numbers outside 1 to 99 fail the check.
std::string probe_file_name(int n) {
    VERIFY(n >= 1 && n <= 99, "probe number outside 1..99");
    return "ews." + std::to_string(n);
}

namespace {

// Step 9.
void Prep::listing() {
    common::UnitTable& units = state.units;
    const std::string name =
        common::fixed_length(run.result_name, static_cast<std::size_t>(r.LJOBR - 1)) + ".kon";
    // Replacing the file with one blank record before the question means that a refusal leaves no
    // rows of an earlier run behind.
    units.open_or_stop(UNIT_LISTING, name, common::OpenStatus::replace);
    units.write_record(UNIT_LISTING, "");
    units.close(UNIT_LISTING);
    console::write_formatted(kListingQuestion, {});
    char answer = read_letter();
    if (answer == 'A') answer = 'a';
    if (answer == 'E') answer = 'e';
    if (answer != 'a' && answer != 'e') return;

    const ListingSelection s = listing_selection(r, a, answer);
    units.open_or_stop(UNIT_LISTING, name, common::OpenStatus::replace);
    units.write_record(UNIT_LISTING, kListingTitle);
    units.write_record(UNIT_LISTING, "");
    units.write_record(UNIT_LISTING, kRockTitle);
    units.write_record(UNIT_LISTING, "");
    if (s.layers.empty()) {
        units.write_record(UNIT_LISTING, kNoRockRows);
    } else {
        units.write(UNIT_LISTING, kRockHeader, {});
        for (int k : s.layers)
            for (int i = r.iringmax + 1; i <= r.ima; ++i)
                units.write(UNIT_LISTING, kRockRow, {i, k, Z(i, k), DZ(i, k), DZ(i - 1, k)});
    }
    if (r.iringmax > 0) {
        units.write_record(UNIT_LISTING, "");
        units.write_record(UNIT_LISTING, kBoreholeTitle);
        units.write_record(UNIT_LISTING, "");
        if (s.rings.empty()) {
            units.write_record(UNIT_LISTING, kNoBoreholeRows);
        } else {
            units.write(UNIT_LISTING, kBoreholeHeader, {});
            FlrecView f = a.flrec(r.kma);
            for (int i : s.rings) {
                // Rows stop at the ring's own layer count, capped by the grid.
                for (int k = 1; k <= std::min(r.kmai[at(i)], r.kma); ++k) {
                    const double next = i < r.ima ? RA(i + 1, k) - DR(i + 1, k) : 0.0;
                    units.write(UNIT_LISTING, kBoreholeRow,
                                {i, k, static_cast<int>(f(1, k, i)), RA(i, k) - DR(i, k), RA(i, k),
                                 RA(i, k) + f(2, k, i), next, f(3, k, i), f(17, k, i)});
                }
            }
        }
    }
    units.close(UNIT_LISTING);
}

// Step 10: heights of 0 or below and radii that do not grow stop the run.
void Prep::coordinate_check() {
    // Faults are collected over the whole grid before anything is reported, so one run shows them
    // all.
    std::vector<std::pair<int, int>> flat, overlaps;
    for (int k = 1; k <= r.kma; ++k) {
        for (int i = 1; i <= r.ima; ++i) {
            if (DZ(i, k) <= 0.0) flat.emplace_back(i, k);
            // Equal outer radii count as an overlap too, since the outer ring would have no width.
            if (i < r.ima && RA(i + 1, k) <= RA(i, k)) overlaps.emplace_back(i, k);
        }
    }
    // Clean coordinates leave without output; past this point the run ends.
    if (flat.empty() && overlaps.empty()) return;
    common::UnitTable& units = state.units;
    console::write_formatted(kCoordinateFormat,
                             {static_cast<int>(flat.size()), static_cast<int>(overlaps.size())});
    write_error_file(units, kCoordinateTitle);
    write_error_file(units, "");
    ++r.NWARNR;
    if (!flat.empty()) {
        write_error_file(units, common::format_line(kHeightHeader, {}));
        ++r.NWARNR;
        for (auto [i, k] : flat)
            write_error_file(units, common::format_line(kHeightRow, {i, k, DZ(i, k)}));
    }
    if (!overlaps.empty()) {
        write_error_file(units, "");
        write_error_file(units, common::format_line(kOverlapHeader, {}));
        ++r.NWARNR;
        for (auto [i, k] : overlaps)
            write_error_file(units, common::format_line(
                                        kOverlapRow, {i, k, RA(i, k), 0.0, RA(i + 1, k), DR(i + 1, k)}));
    }
    wait_for_enter();
    common::stop_run(common::EXIT_ERROR);
}

// Steps 11 and 12: print level, iteration limit and the accuracy dialog.
void Prep::accuracy() {
    FlrecView f = a.flrec(r.kma);
    r.iprint = r.IKOLM < 1 || r.IKOLP < 1 ? 1 : 2;
    // Reads the record after working_copies() has adjusted it, so a column of kind 0 gives 0.
    if (r.IKOLP >= 1) r.ZIRKRATE = f(18, 1, r.IKOLP);
    if (r.ITMAXR < 3) r.ITMAXR = 10;
    // The sign carries the choice of display: negative keeps the iterations quiet, and the answer
    // j below makes it positive.
    r.ITANZ = -r.ITMAXR;
    // One degree of margin on both sides; probe_file() takes it off again for its header.
    r.TMAXR += 1.0;
    r.TMINR -= 1.0;
    // A hundred-thousandth of the temperature range, but not coarser than the present accuracy and
    // not below 1e-6. A range of 3 to 15 gives 1.2e-4 if GENAU is 1e-3.
    const double proposal = std::max(1e-6, std::min(r.GENAU, (r.TMAXR - r.TMINR) / 100000.0));
    console::write_formatted(kAccuracyFormat, {r.GENAU, proposal});
    std::string answer(1, read_letter());
    common::LOWERN(answer, 1);
    if (answer[0] == 'a') return;
    // Any letter other than a and n accepts the proposal.
    if (answer[0] != 'n') {
        r.GENAU = proposal;
        return;
    }
    // Asks until the second word is blank or a readable number. Blank, zero and negative values
    // all lead to the proposal.
    for (;;) {
        console::write_line(kAccuracyInput);
        std::string line = read_answer80();
        common::LOWER80(line);
        Words w;
        LESWORT80(line, w);
        if (common::trim(w[0]) == "j") r.ITANZ = r.ITMAXR;
        double value = 0.0;
        if (word_is_blank(w[1])) {
            r.GENAU = proposal;
            return;
        }
        if (read_word(w[1], value)) {
            r.GENAU = value <= 0.0 ? proposal : value;
            return;
        }
        before_asking_again();
    }
}

// Step 13: observation points onto ring, layer and angular cell.
void Prep::observation_cells() {
    // Replaces the radius and depth of each point by the numbers of the nearest ring and layer, in
    // the same fields. It therefore needs the finished geometry and must not run twice, as the
    // numbers would be taken for metres.
    for (int n = 1; n <= std::min(r.NOBS, RING_OBSERVATION_POINTS); ++n) {
        auto& p = r.OBSPUNKTR[at(n)];
        int ring = 0, layer = 0;
        double nearest_ring = 0.0, nearest_layer = 0.0;
        for (int i = 1; i <= r.ima; ++i) {
            // Radii are compared in layer 1 and depths, further down, in ring 1. On a tie the
            // lower number stays. With centres 0.05, 0.2 and 1.0, a point at 0.5 goes to ring 2.
            const double d = std::abs(RM(i, 1) - p[0]);
            if (ring == 0 || d < nearest_ring) {
                ring = i;
                nearest_ring = d;
            }
        }
        for (int k = 1; k <= r.kma; ++k) {
            const double d = std::abs(Z(1, k) - p[1]);
            if (layer == 0 || d < nearest_layer) {
                layer = k;
                nearest_layer = d;
            }
        }
        p[0] = ring;
        p[1] = layer;
        // Beyond IRING there is no angle, marked by -1, while ring 1 has a single cell, number 1.
        // Points in the rings between keep the angular number they came with.
        if (ring > r.IRING) p[2] = -1.0;
        if (ring == 1) p[2] = 1.0;
    }
}

// Step 14: ews.<n> on unit 666 with its three header lines.
void Prep::probe_file() {
    // Without a probe number no file is opened and IUEWSR stays as it was.
    if (r.NSONDE3D <= 0) return;
    common::UnitTable& units = state.units;
    r.IUEWSR = UNIT_PROBE_FILE;
    units.open_or_stop(UNIT_PROBE_FILE, probe_file_name(r.NSONDE3D), common::OpenStatus::replace);
    const int c = r.iringmax + 1;
    // Adding and subtracting 1 undoes the margin of accuracy(), so this step has to follow it: a
    // widened range of 3 to 15 is written as 4 to 14.
    units.write(UNIT_PROBE_FILE, kHeader1,
                {r.nstress, r.kmab, r.REINZUG, DZ(c, 1), r.TMINR + 1.0, r.TMAXR - 1.0});
    std::vector<common::FVal> depths, temperatures;
    for (int k = 1; k <= r.kmab; ++k) {
        depths.emplace_back(Z(c, k));
        // Depths come from the first ring beyond iringmax, temperatures from the outermost ring.
        temperatures.emplace_back(T(r.ima, k));
    }
    units.write(UNIT_PROBE_FILE, kHeader2, depths);
    units.write(UNIT_PROBE_FILE, kHeader3, temperatures);
}

}  // namespace

// Runs the steps in an order that must be kept: radii() supplies the centre radii for the angular
// shares, depths() the centres for the temperature profile, and the latent heat needs both shares
// and temperatures. The checks at the top guarantee a ring NKOL inside the borehole region and at
// least one ring beyond it.
void IVORR(State& state, RingPipeRun& run) {
    EWSCOMR& r = state.ewscomr;
    VERIFY(r.ima >= r.NKOL + 1 && r.iringmax >= r.NKOL && r.iringmax < r.ima &&
               r.NSONDE3D <= 99,
           "IVORR: grid outside the ring-pipe layout");
    Prep p{state, run, r, run.a, GridIndex(r)};
    const bool from_file = run.input_source == 'f';
    if (from_file && flag_set(run, FLAG_ZKO)) p.depths();
    if (from_file && flag_set(run, FLAG_RAD)) p.radii();
    // Runs for every input source, unlike the three steps that depend on values read from the job
    // file.
    p.angular_shares();
    if (from_file) p.start_temperatures();
    p.frozen_start();
    // The restart comes after the fresh start state is complete and before the working copies,
    // which then take whatever TAUS holds. The heat sum it hands back is also noted in WMONVOR.
    if (run.restart == 'l') {
        r.TMAXR = r.TMAXR0;
        r.TMINR = r.TMINR0;
        int period = 0;
        SAVTEMPR(state, run, period, run.restart, run.loop.QEISSUM);
        r.WMONVOR[2] = run.loop.QEISSUM;
        console::pause(kPressEnter);
    }
    p.working_copies();
    p.listing();
    p.coordinate_check();
    p.accuracy();
    p.observation_cells();
    p.probe_file();
}

}  // namespace calvex::ringpipe
