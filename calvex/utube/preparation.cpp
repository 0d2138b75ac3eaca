// IVOR: the sixteen steps of the preparation before the time loop.
#include "calvex/utube/preparation.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "calvex/jobinput/answer_words.h"
#include "calvex/jobinput/dialog_console.h"
#include "calvex/jobinput/fluid_properties.h"
#include "calvex/jobinput/job_dialog.h"
#include "calvex/jobinput/job_error_file.h"
#include "calvex/jobinput/refrigerant_properties.h"
#include "calvex/utube/probe_coupling_file.h"
#include "calvex/utube/restart_file.h"
#include "common/console.h"
#include "common/constants.h"
#include "common/edit_format.h"
#include "common/lower_case.h"
#include "common/paths.h"
#include "common/stop.h"

namespace calvex {

namespace {

namespace console = common::console;

// Each value serves twice: key - 1 is the slot in run.keywords, and the slot must hold the key
// itself for block_read to report the block as read.
constexpr int KEY_TAN = 10;
constexpr int KEY_ZKO = 11;
constexpr int KEY_RAD = 12;
constexpr int KEY_FRO = 27;
constexpr double kMissing = -1e10;  ///< the additional input marks a value it did not give so
// Widened from a single-precision literal, so it differs slightly from the double 0.033. Writing
// the plain double here, or for the root below, would shift computed results in the late digits.
const double kDeepGradient = double(0.033f);
const double kSqrt2 = double(1.41421f);

// The texts ending in Format, Heading or Line are Fortran-style formats, so the values at the call
// must match the edit descriptors in number, order and type. Under 1P,E10.3 a value of 12.5 prints
// as 1.250E+01.
constexpr std::string_view kInjectionWarningFormat =
    "(1X,'WARNUNG: Injektion bei z = ',1P,E10.3,' m nicht möglich oder in keiner Schicht, ',"
    "'Injektion ab Schicht 1 !')";
constexpr std::string_view kFilmLengthZero = " ERROR in IVOR, pot.Filmlaenge = 0.     !";
constexpr std::string_view kFilmWarningFormat =
    "(1X,'WARNUNG: potentielle Verdampferlänge zu grob ','diskretisiert, Wähle mehr als ',I3,"
    "' Schichten    !','(min.=10)')";
constexpr std::string_view kListingQuestionFormat =
    "(1X,'*** Kontrollausgabe der Geometrie- und Bohrlochdaten ',' in File \" name.kon \"   !',/,"
    "' Ausgabe aller Daten (a), nur bei Aenderung (e)',' oder NEIN (N)  ?')";
constexpr std::string_view kListingTitle = " Inputkontrolle von Geometrie und Bohrlochdaten";
constexpr std::string_view kLayerTitle = "-- Gebirge, Aenderung von z oder dz = 0 --------";
constexpr std::string_view kLayerHeading =
    "(5X,'i',4X,'k',5X,'z(i,k)',5X,'dz(i,k)',3X,'dz(i-1,k)')";
constexpr std::string_view kLayerLine = "(1X,2I5,2X,3(1P,E10.3,1X))";
constexpr std::string_view kNoLayerChange = " Keine Aenderungen z oder dz=0 festgestellt     !";
constexpr std::string_view kRadiusTitle = "-- Bohrloch, Kontrolle der Radius-Uberschneidungen -";
constexpr std::string_view kRadiusHeading =
    "(5X,'i',4X,'k',2X,'Index',1X,'Ri-innen',1X,'Ri-aussen',1X,'Rohr-aussen',1X,'Ri+1-innen',3X,"
    "'Lambda',3X,'Lambda-Rohr')";
constexpr std::string_view kRadiusLine = "(1X,3I5,1X,6(1P,E10.3,1X))";
constexpr std::string_view kNoOverlap = " Keine Radius-Ueberschneidungen festgestellt     !";
constexpr std::string_view kInputErrorFormat =
    "(/,1X,' Input - ERROR, Bitte in File \" name.err \" ',' nachsehen   !',/,' DZ = 0 in ',I4,"
    "' und Radius-Ueberschneidungen in ',I4,' Elementen     !')";
constexpr std::string_view kBadCoordinates =
    " Fehlerhafte Koordinaten in i (Radius) und k (z-Koord)";
constexpr std::string_view kDzHeading = "(1X,'  i (Radius)      k (z-Koordinate)   Delta-Z ')";
constexpr std::string_view kDzLine = "(5X,I5,5X,7X,I5,12X,1P,E10.3)";
constexpr std::string_view kOverlapHeading =
    "(1X,'    i    k    r(i,k)   wand       r(i+1,k)  ','  D-Rad(i+1,k)    ')";
constexpr std::string_view kOverlapLine = "(1X,2I5,1X,4(1P,E10.3,1X))";
constexpr std::string_view kItmaxWarningFormat =
    "(1X,'WARNUNG: Iterationsanzahl ',I6,' zu gross, begrenzt auf ',I4,' !')";
constexpr std::string_view kAccuracyQuestionFormat =
    "(/,' Genauigkeit = ',1P,E10.3,' Grad, neuer Vorschlag = ',1P,E10.3,' Grad',/,"
    "' Vorgeschlagene (V) oder alte (a) Genauigkeit ohne Anzeige aller Iterationen oder "
    "Neueingabe (n)  ?')";
constexpr std::string_view kAccuracyEntry =
    " Eingabe: Anzeige aller Iterationen (j/N), Genauigkeit in Grad ?";
constexpr std::string_view kLevelNoticeFormat =
    "(1X,'*** ACHTUNG: Kältemittel-Spiegel steht maximal bei Tiefe z = ',1P,E10.3,' m !')";
constexpr std::string_view kNoFillMass =
    " ACHTUNG: Gesamtfüllmasse nicht vorgegeben, keine Kontrolle der Masse möglich !";
constexpr std::string_view kFillMassFormat =
    "(' ERROR: Gesamtfüllmasse Kältemittel zu gross !',/,' Eingabe-Masse= ',1P,E10.3,"
    "', berechnet= ',1P,E10.3,', Stand bei z = ',1P,E8.1,/,"
    "' Gesamtfüllmasse = Verdampfungsraum * Dichte gesetzt !')";

// Tests with <= rather than for equality, so anything at or below the mark counts as not given. A
// NaN compares false and passes as given.
bool missing(double x) { return x <= kMissing; }

// Wall thickness of probe column c (record value 2 of its head record, as
// the borehole layout keeps it); 0 outside the probe columns.
double wall(const EWSCOM& e, const UTubeArrays& a, int c) {
    // Reads the record of layer 1 for every caller, so a column has one wall thickness over its
    // whole depth.
    return c >= 1 && c <= e.NSAEUL ? a.saeule(2, 1, c) : 0.0;
}

// Fills the missing entries of v (1-based positions 1..n, read through at)
// between given ones linearly in the coordinate x.
template <class At, class X>
void interpolate_gaps(int n, At at, X x) {
    // 0 means that no given entry has been met yet. Entries before the first given one and after
    // the last one therefore stay missing, and the callers must deal with them.
    int last = 0;
    for (int k = 1; k <= n; ++k) {
        if (missing(at(k))) continue;
        if (last > 0 && k > last + 1) {
            // With x = k, 0 at position 1 and -30 at position 4, positions 2 and 3 become -10 and
            // -20. The coordinate must differ between the two given ends, since their distance is
            // the divisor.
            for (int j = last + 1; j < k; ++j)
                at(j) = at(last) + (at(k) - at(last)) * (x(j) - x(last)) / (x(k) - x(last));
        }
        last = k;
    }
}


bool block_read(const UTubeRun& run, int key) {
    return run.keywords[static_cast<std::size_t>(key - 1)] == key;
}

void follow_limits(EWSCOM& e, double t) {
    e.Tminn = std::min(e.Tminn, t);
    e.Tmaxx = std::max(e.Tmaxx, t);
}

// zko block: layer boundaries completed, cell heights, nodes; the freezing
// temperatures from the depth when no fro block was read.
void complete_z(EWSCOM& e, const UTubeRun& run, UTubeArrays& a) {
    const int ima = e.ima, kma = e.kma;
    // Upper edge of layer 1, taken before the loop below turns ZKO from boundaries into nodes.
    // Read afterwards it would be half a layer too deep.
    const double z0 = a.ZKO[a.cell(1, 1)];
    for (int i = 1; i <= ima; ++i) {
        // ZKO arrives with kma + 1 boundaries per column. The index serves as the coordinate, so
        // missing boundaries are spaced evenly between the given ones.
        interpolate_gaps(
            kma + 1, [&](int k) -> double& { return a.ZKO[a.cell(i, k)]; },
            [](int k) { return double(k); });
        for (int k = 1; k <= kma; ++k) {
            const std::size_t n = a.cell(i, k);
            // The height needs both boundaries still unshifted, so k runs downwards and ZKO(k)
            // moves to the node only after its own DZ is known. Boundaries 0, -10 and -30 give
            // heights 10 and 20 and nodes -5 and -20.
            a.DZ[n] = a.ZKO[n] - a.ZKO[a.cell(i, k + 1)];
            a.ZKO[n] -= 0.5 * a.DZ[n];
        }
    }
    if (block_read(run, KEY_FRO)) return;
    for (int k = 1; k <= kma; ++k) {
        const double z = a.ZKO[a.cell(1, k)];
        // Nodes more than 200 m below the upper edge get a lowered freezing temperature, the
        // others 0. With z0 = 0 a node at -250 gives -2.5, while one at exactly -200 still gives
        // 0.
        a.TGEFR[static_cast<std::size_t>(k - 1)] = z - z0 < -200.0 ? (z + z0) / 100.0 : 0.0;
    }
}

// rad block: widths and centres from the outer face radii.
void complete_radii(EWSCOM& e, const UTubeRun& run, UTubeArrays& a) {
    const int t = std::abs(e.KREISTYP), ns = e.NSAEUL;
    const double w1 = run.job.DWINNEN;
    for (int k = 1; k <= e.kma; ++k) {
        for (int i = 1; i <= e.ima; ++i) {
            double inner = 0.0;
            // The usual case: a column starts where its inner neighbour ends, pipe wall included.
            // The branches below replace this for columns that do not enclose their neighbour.
            if (i > 1) inner = a.RA[a.cell(i - 1, k)] + wall(e, a, i - 1);
            // The sign of KREISTYP counts here, unlike in the test on t below. Columns 1 and 2
            // both start at the centre, as two pipes side by side.
            if (e.KREISTYP == 25 || e.KREISTYP == 5) {
                if (i <= 2) inner = 0.0;
                // A circle of radius r times the root of 2 has the area of two circles of radius
                // r, so column 3 begins outside the combined area of both pipes. RA 0.013 with
                // wall 0.003 gives 0.016 and a start at about 0.0226. Layer 1 supplies the radius
                // for all layers.
                if (i == 3) inner = (a.RA[a.cell(2, 1)] + w1) * kSqrt2;
            }
            // Column ns starts at the centre too, so the column after it has to continue from ns -
            // 1. This block runs last and therefore wins for type 25 where both blocks name the
            // same column.
            if (t >= 7) {
                if (i == ns) inner = 0.0;
                if (i == ns + 1 && ns >= 2) inner = a.RA[a.cell(ns - 1, k)] + wall(e, a, ns - 1);
            }
            const std::size_t n = a.cell(i, k);
            a.DR[n] = a.RA[n] - inner;
            // Needs DR from the line above; the result lies midway between the inner and the outer
            // face.
            a.R[n] = a.RA[n] - 0.5 * a.DR[n];
        }
    }
}

// tan block: missing temperatures of a column interpolated in ZKO; a missing
// bottom layer continues the last given one by 0.033 K per metre, missing
// top layers take the first given one.
void complete_temperatures(EWSCOM& e, UTubeArrays& a) {
    const int kma = e.kma;
    for (int i = 1; i <= e.ima; ++i) {
        auto T = [&](int k) -> double& { return a.TEMP[a.cell(i, k)]; };
        auto z = [&](int k) { return a.ZKO[a.cell(i, k)]; };
        int first = 0, last = 0;
        for (int k = 1; k <= kma; ++k) {
            if (missing(T(k))) continue;
            if (first == 0) first = k;
            last = k;
        }
        // A column without a single given temperature has nothing to start from and stays as it
        // is, marks included.
        if (first == 0) continue;
        // The marks vanish as the gaps are filled, so they are noted first. Afterwards only the
        // filled-in temperatures widen Tminn and Tmaxx.
        std::vector<bool> was_missing(static_cast<std::size_t>(kma) + 1, false);
        for (int k = 1; k <= kma; ++k) was_missing[static_cast<std::size_t>(k)] = missing(T(k));
        // Has to precede the gap filling: with the bottom layer set, the layers between it and the
        // last given one are ordinary gaps and follow the same gradient. 12 °C at -50 m gives
        // about 15.3 °C at -150 m.
        if (last < kma) T(kma) = T(last) + kDeepGradient * (z(last) - z(kma));
        for (int k = 1; k < first; ++k) T(k) = T(first);
        interpolate_gaps(kma, T, z);
        for (int k = 1; k <= kma; ++k)
            if (was_missing[static_cast<std::size_t>(k)]) follow_limits(e, T(k));
    }
}

// zko block without tan block: the initial profile over the new layers.
void profile_over_new_layers(EWSCOM& e, const UTubeRun& run, UTubeArrays& a) {
    // The profile replaces the whole temperature field, so the limits go back to the kept values
    // before the new temperatures below the probe are counted in.
    e.Tminn = run.Tminn_kept;
    e.Tmaxx = run.Tmaxx_kept;
    const double Ts = run.job.TOBEN, Tb = run.job.TUNTEN, L = run.job.LSONDE;
    // The new grid may have fewer layers than kmab, hence the clipping before kmab is used as an
    // index.
    const int kmab = std::min(e.kmab, e.kma);
    for (int i = 1; i <= e.ima; ++i) {
        const double top = a.ZKO[a.cell(i, 1)] + 0.5 * a.DZ[a.cell(i, 1)];
        // Lower edge of layer kmab, from which the deep gradient starts. Without such a layer it
        // falls back to the top edge, and the whole column follows the gradient.
        const double bottom =
            kmab >= 1 ? a.ZKO[a.cell(i, kmab)] - 0.5 * a.DZ[a.cell(i, kmab)] : top;
        for (int k = 1; k <= e.kma; ++k) {
            const std::size_t n = a.cell(i, k);
            if (k <= kmab) {
                // Linear from Ts at the top edge to Tb at the depth LSONDE. With Ts = 10, Tb = 12
                // and L = 100 a node 50 m down gets 11; a node 20 m below the bottom edge gets
                // about 12.66 from the other branch.
                a.TEMP[n] = Ts + (Tb - Ts) / L * (top - a.ZKO[n]);
            } else {
                a.TEMP[n] = Tb + kDeepGradient * (bottom - a.ZKO[n]);
                follow_limits(e, a.TEMP[n]);
            }
        }
    }
}

void write_kon(State& state, std::string_view format, std::initializer_list<common::FVal> v) {
    state.units.write(UNIT_CONTROL_LISTING, format, v);
}

// The layers of the ground columns (listing part 2).
void list_layers(State& state, const UTubeArrays& a, bool all) {
    const EWSCOM& e = state.ewscom;
    common::UnitTable& units = state.units;
    units.write_record(UNIT_CONTROL_LISTING, kListingTitle);
    units.write_record(UNIT_CONTROL_LISTING, "");
    units.write_record(UNIT_CONTROL_LISTING, kLayerTitle);
    units.write_record(UNIT_CONTROL_LISTING, "");
    write_kon(state, kLayerHeading, {});
    const int g = e.NSAEUL + 1;
    bool listed_any = false;
    for (int k = 1; k <= e.kma; ++k) {
        auto dz = [&](int i) { return a.DZ[a.cell(i, k)]; };
        bool list = false;
        double seen = 0.0;
        for (int l = g; l + 1 <= e.ima; ++l) {
            seen = l == g ? dz(g + 1) : dz(l);
            // A layer counts as changed when two neighbouring ground columns have different node
            // depths or one of them has a height that is not positive. The first such pair
            // decides, and then the layer is written for all ground columns.
            if (a.ZKO[a.cell(l, k)] != a.ZKO[a.cell(l + 1, k)] || dz(l) <= 0.0 ||
                dz(l + 1) <= 0.0) {
                list = true;
                break;
            }
        }
        if (!list && !all) continue;
        listed_any = true;
        for (int i = g; i <= e.ima; ++i) write_kon(state, kLayerLine, {i, k, a.ZKO[a.cell(i, k)], dz(i), seen});
    }
    if (!listed_any) {
        // Steps back over the column heading, the last record written, so that the notice takes
        // its place. The heading must stay the last record before the loop for this to hold.
        units.backspace(UNIT_CONTROL_LISTING);
        units.write_record(UNIT_CONTROL_LISTING, kNoLayerChange);
    }
}

// The radii of the probe columns (listing part 3).
void list_radii(State& state, const UTubeArrays& a, bool all) {
    const EWSCOM& e = state.ewscom;
    common::UnitTable& units = state.units;
    units.write_record(UNIT_CONTROL_LISTING, "");
    units.write_record(UNIT_CONTROL_LISTING, kRadiusTitle);
    units.write_record(UNIT_CONTROL_LISTING, "");
    write_kon(state, kRadiusHeading, {});
    // IAUS and IEIN may come in either order; the tests below need the lower and the higher
    // column.
    const int lo = std::min(e.IAUS, e.IEIN), hi = std::max(e.IAUS, e.IEIN);
    const int t = std::abs(e.KREISTYP);
    bool listed_any = false;
    for (int i = 1; i <= e.NSAEUL; ++i) {
        const int kmai = e.kmai[static_cast<std::size_t>(i - 1)];
        bool list = all;
        // Left out are the first column, which has no inner neighbour, and columns whose inner
        // face does not follow from the neighbour. They appear in the listing only when all data
        // are asked for.
        const bool tested = i > 1 && !(e.KREISTYP == 5 && (i == hi || i == hi + 1)) &&
                            !(t >= 7 && i == hi);
        for (int k = 1; k <= kmai && !list && tested; ++k) {
            double expected = a.RA[a.cell(i - 1, k)] + wall(e, a, i - 1);
            if (e.KREISTYP == 5 && i == lo) expected = 0.0;
            // Same exception as in complete_radii: the column after hi continues from hi - 1,
            // because hi itself starts at the centre. A change to the rule there has to be
            // repeated here.
            if (t >= 7 && i == hi + 1 && hi >= 2)
                expected = a.RA[a.cell(hi - 1, k)] + wall(e, a, hi - 1);
            // Compared without a tolerance. One deviating layer is enough to list the column over
            // all its kmai layers.
            if (a.RA[a.cell(i, k)] - a.DR[a.cell(i, k)] != expected) list = true;
        }
        if (!list) continue;
        listed_any = true;
        const UTubeArrays& s = a;
        for (int k = 1; k <= kmai; ++k) {
            const std::size_t n = a.cell(i, k);
            // Inner face of the next column, to be read against the outer pipe radius printed
            // before it; 0 after the last column.
            const double next = i < e.ima ? a.RA[a.cell(i + 1, k)] - a.DR[a.cell(i + 1, k)] : 0.0;
            write_kon(state, kRadiusLine,
                      {i, k, static_cast<int>(s.saeule(1, k, i)), a.RA[n] - a.DR[n], a.RA[n],
                       a.RA[n] + wall(e, a, i), next, s.saeule(3, k, i), s.saeule(17, k, i)});
        }
    }
    if (!listed_any) {
        units.backspace(UNIT_CONTROL_LISTING);
        units.write_record(UNIT_CONTROL_LISTING, kNoOverlap);
    }
}

// Step 13's answer 'n': the entry line until its second word is a number.
void accuracy_entry(EWSCOM& e, double proposal) {
    for (;;) {
        console::write_line(kAccuracyEntry);
        std::string line = read_answer80();
        common::LOWER80(line);
        Words w;
        LESWORT80(line, w);
        // iteration_settings left ITMAXA negative; the positive value is what the answer 'j' turns
        // it into.
        if (common::trim(w[0]) == "j") e.ITMAXA = e.ITMAX;
        // A blank second word is accepted and leaves GENAU as it was. A word that is no number
        // brings the question again.
        if (!word_is_blank(common::trim(w[1])) && !read_word(common::trim(w[1]), e.GENAU)) {
            before_asking_again();
            continue;
        }
        // An accuracy of zero or below is replaced by the proposal, so GENAU is not left at or
        // below zero on return.
        if (e.GENAU <= 0.0) e.GENAU = proposal;
        return;
    }
}

}  // namespace

int injection_layer(const EWSCOM& e, const UTubeArrays& a) {
    // Depths are negative in ZKO, so the sign of ZINJ does not matter: 10 and -10 both mean 10 m
    // down.
    const double z = -std::abs(e.ZINJ);
    for (int k = 1; k <= e.kma; ++k) {
        const double node = a.ZKO[a.cell(1, k)], half = 0.5 * a.DZ[a.cell(1, k)];
        // A depth on a shared boundary goes to the upper layer, as the search runs from the top.
        // With nodes -5 and -15 and heights of 10, the depth 10 gives layer 1.
        if (z >= node - half && z <= node + half) return k;
    }
    return 0;
}

void set_injection_layer(State& state, const UTubeArrays& a) {
    EWSCOM& e = state.ewscom;
    // Set first, so that every way out other than a layer found leaves 1.
    e.ITURN = 1;
    if (e.ZINJ == 0.0) return;
    // The condition also guards the search, which reads column 1. A refused medium or type gives 0
    // here and so ends in the same warning as a depth outside the layers.
    const int k = e.IMEDIUM < 0 && e.KREISTYP == 2 && e.ima >= 1 ? injection_layer(e, a) : 0;
    if (k >= 1) {
        e.ITURN = k;
        return;
    }
    write_console_and_error_file(state.units, kInjectionWarningFormat, {-std::abs(e.ZINJ)});
    ++e.NWARN;
}

void complete_additional_input(State& state, UTubeRun& run, UTubeArrays& a) {
    EWSCOM& e = state.ewscom;
    if (run.input_mode != 'f' || e.ima < 1 || e.kma < 1) return;
    const bool zko = block_read(run, KEY_ZKO), tan = block_read(run, KEY_TAN);
    // The order matters: the temperature steps work with node depths and heights, which complete_z
    // makes from the boundaries. A tan block takes precedence over the computed profile.
    if (zko) complete_z(e, run, a);
    if (block_read(run, KEY_RAD)) complete_radii(e, run, a);
    if (tan) complete_temperatures(e, a);
    if (zko && !tan) profile_over_new_layers(e, run, a);
}

char control_listing(State& state, const UTubeArrays& a) {
    common::UnitTable& units = state.units;
    const std::string kon = job_file_name(state, ".kon");
    // The file is emptied before the question, so a listing from an earlier run does not survive
    // when the user declines.
    units.open_or_stop(UNIT_CONTROL_LISTING, kon, common::OpenStatus::replace);
    units.write_record(UNIT_CONTROL_LISTING, "");
    units.close(UNIT_CONTROL_LISTING);
    console::write_formatted(kListingQuestionFormat, {});
    char c = read_letter();
    if (c == ' ') c = 'n';
    if (c == 'A') c = 'a';
    if (c == 'E') c = 'e';
    // Any other letter is handed back as typed and writes no listing; a blank has already become
    // 'n'.
    if (c != 'a' && c != 'e') return c;
    units.open_or_stop(UNIT_CONTROL_LISTING, kon, common::OpenStatus::replace);
    list_layers(state, a, c == 'a');
    if (state.ewscom.NSAEUL >= 1) list_radii(state, a, c == 'a');
    units.close(UNIT_CONTROL_LISTING);
    return c;
}

void geometry_check(State& state, const UTubeArrays& a) {
    EWSCOM& e = state.ewscom;
    struct Cell {
        int i, k;
    };
    // Both lists are gathered over the whole grid first, because the console message opens with
    // their sizes and the error file then takes them one after the other.
    std::vector<Cell> dz_errors, overlaps;
    // From type 5 on the columns IAUS and IEIN need not lie inside their next column, so growing
    // radii cannot be demanded there.
    const bool skip_circuit = std::abs(e.KREISTYP) >= 5;
    for (int k = 1; k <= e.kma; ++k) {
        for (int i = 1; i <= e.ima; ++i) {
            const std::size_t n = a.cell(i, k);
            // Cells with code 0 are exempt from both tests, which includes the row that IVOR
            // switches off below the column IKM3.
            if (a.ZELLTYP[n] == 0) continue;
            if (a.DZ[n] <= 0.0) dz_errors.push_back({i, k});
            if (i >= e.ima) continue;
            // The comparison uses outer radii: the next column must end beyond this one, and for a
            // probe column beyond its wall as well. Equality already counts as an overlap.
            const double next = a.RA[a.cell(i + 1, k)];
            if (i > e.NSAEUL) {
                if (next <= a.RA[n]) overlaps.push_back({i, k});
            } else if (!(skip_circuit && (i == e.IAUS || i == e.IEIN))) {
                if (next <= a.RA[n] + wall(e, a, i)) overlaps.push_back({i, k});
            }
        }
    }
    // The one normal return. With any entry in either list the function ends in stop_run, after
    // the user has confirmed.
    if (dz_errors.empty() && overlaps.empty()) return;
    common::UnitTable& units = state.units;
    console::write_formatted(kInputErrorFormat,
                             {static_cast<int>(dz_errors.size()), static_cast<int>(overlaps.size())});
    write_error_file(units, kBadCoordinates);
    write_error_file(units, "");
    if (!dz_errors.empty()) {
        write_error_file(units, kDzHeading, {});
        for (const Cell& c : dz_errors)
            write_error_file(units, kDzLine, {c.i, c.k, a.DZ[a.cell(c.i, c.k)]});
    }
    if (!overlaps.empty()) {
        write_error_file(units, "");
        write_error_file(units, kOverlapHeading, {});
        for (const Cell& c : overlaps) {
            const std::size_t n = a.cell(c.i, c.k), m = a.cell(c.i + 1, c.k);
            write_error_file(
                units, kOverlapLine,
                {c.i, c.k, a.RA[n], c.i <= e.NSAEUL ? wall(e, a, c.i) : 0.0, a.RA[m], a.DR[m]});
        }
    }
    ++e.NWARN;
    pause_for_enter();
    common::stop_run(common::EXIT_ERROR);
}

void iteration_settings(State& state, UTubeRun& run, UTubeArrays& a) {
    EWSCOM& e = state.ewscom;
    // Mode 3 needs at least one of the three layer numbers to be positive. IAUS decides first, so
    // IEIN is looked at only when IAUS is set.
    if (e.IAUS < 1) {
        const bool further = e.KFILM0 > 0 || e.hot_gas_end_layer > 0 || e.injection_end_layer > 0;
        e.circulation_mode = further ? 3 : 1;
    } else if (e.IEIN < 1) {
        e.circulation_mode = 1;
    } else {
        e.circulation_mode = e.IMODUS < 0 ? 4 : 2;
        // Only this branch sets top_mass_flow; in the other modes it keeps the value it came with.
        if (e.kma >= 1) run.top_mass_flow = a.saeule(18, 1, e.IEIN);
    }
    // Raising comes before the cap, and only for negative IMEDIUM: 30 becomes 100, 50 stays. The
    // cap below applies to every medium.
    if (e.IMEDIUM < 0 && e.ITMAX < 50) e.ITMAX = 100;
    if (e.ITMAX > ITMAX_LIMIT) {
        write_console_and_error_file(state.units, kItmaxWarningFormat, {e.ITMAX, ITMAX_LIMIT});
        ++e.NWARN;
        e.ITMAX = ITMAX_LIMIT;
    }
    // Derived after ITMAX has its final value. The accuracy dialog may turn the sign, so this must
    // run before it.
    e.ITMAXA = -e.ITMAX;
    e.iprint = e.IMODUS < 0 ? 4 : (e.IAUS > 0 && e.IEIN > 0) ? 2 : 1;
}

void accuracy_dialog(State& state) {
    EWSCOM& e = state.ewscom;
    // The widened limits stay in the record, and the header of the coupling file is later written
    // with them. A second call would widen them again.
    e.Tmaxx += 1.0;
    e.Tminn -= 1.0;
    // One hundred-thousandth of the temperature range, not coarser than the present GENAU and not
    // below 1e-6. Limits 5 and 15 widen to 4 and 16 and give 1.2e-4; with GENAU at 1e-5 the
    // proposal is 1e-5.
    const double proposal = std::max(std::min((e.Tmaxx - e.Tminn) / 100000.0, e.GENAU), 1e-6);
    console::write_formatted(kAccuracyQuestionFormat, {e.GENAU, proposal});
    std::string answer(1, read_letter());
    common::LOWER1(answer);
    // Only 'a' and 'n' are told apart; every other letter, a blank included, takes the proposal.
    if (answer[0] == 'a') return;
    if (answer[0] == 'n') {
        accuracy_entry(e, proposal);
        return;
    }
    e.GENAU = proposal;
}

void fill_mass_check(State& state, UTubeRun& run, const UTubeArrays& a) {
    EWSCOM& e = state.ewscom;
    e.evaporation_volume = 0.0;
    // One layer below kmab stands for a level that has not been determined; the early returns
    // leave it so.
    e.KFILMPOT = e.kmab + 1;
    if (e.IMEDIUM < 0 || e.IKM3 < 1) return;
    if (e.FUELLMASSE <= 0.0) {
        write_console_and_error_file(state.units, kNoFillMass);
        ++e.NWARN;
        return;
    }
    const int c = e.IKM3;
    double sum = 0.0, layer1 = 0.0;
    bool found = false;
    // The fill is stacked from the bottom upwards, so k falls. The loop runs to the top even after
    // the level is found, because the volume and the total mass need all layers.
    for (int k = e.kmab; k >= 1; --k) {
        const std::size_t n = a.cell(c, k);
        double A = a.RA[n] * a.RA[n];
        // Beyond column 3 the space is a ring, and the circle of column c - 3 with its wall is
        // taken off. A is still without the factor PI, which volume and mass add themselves.
        if (c > 3) {
            const double inner = a.RA[a.cell(c - 3, k)] + wall(e, a, c - 3);
            A -= inner * inner;
        }
        double T = 0.5 * (e.TVMIN + a.TEMP[n]);
        double p = PVAMO(state, T, run.STOFFTAB);
        const double rho = STOFFA(state, 3, T, p, run.STOFFTAB, 0);
        e.evaporation_volume += A * e.PI * a.DZ[n];
        const double mass = A * rho * e.PI * a.DZ[n];
        sum += mass;
        if (k == 1) layer1 = mass;
        // The first layer at which the stacked mass reaches the fill holds the level. With 4 in
        // each of three layers a fill of 6 is reached at layer 2, where the sum is 8.
        if (!found && sum >= e.FUELLMASSE) {
            e.KFILMPOT = k;
            found = true;
        }
    }
    // A fill reaching into layer 1 is treated like one that does not fit. With three layers of 4 a
    // fill of 10 ends in layer 1, so the level becomes 2 and the fill 12 - 4 = 8.
    if (e.FUELLMASSE > sum || e.KFILMPOT == 1) {
        e.KFILMPOT = 2;
        // Written before FUELLMASSE is replaced, so the message shows the mass that was entered.
        write_console_and_error_file(
            state.units, kFillMassFormat,
            {e.FUELLMASSE, sum, a.ZKO[a.cell(1, std::min(e.KFILMPOT, e.kma))]});
        ++e.NWARN;
        e.FUELLMASSE = sum - layer1;
    }
    if (e.FUELLMASSE > 1.0)
        console::write_formatted(kLevelNoticeFormat,
                                 {a.ZKO[a.cell(1, std::min(e.KFILMPOT, e.kma))]});
}

void observation_indices(EWSCOM& e, const UTubeArrays& a) {
    for (int p = 0; p < std::min(e.NOBS, MAX_OBSERVATION_POINTS); ++p) {
        auto& point = e.OBSPKT[static_cast<std::size_t>(p)];
        const double r = point[0], z = point[1];
        int column = 0;
        // For type 25 the first two columns both begin at the centre, so the distance to a cell
        // centre cannot separate them. The position decides instead: 0 or less is column 1, up to
        // the radius of column 2 is column 2.
        if (e.KREISTYP == 25 && r <= 0.0) {
            column = 1;
        } else if (e.KREISTYP == 25 && e.ima >= 2 && r <= a.RA[a.cell(2, 1)]) {
            column = 2;
        } else if (e.kma >= 1) {
            for (int i = 1; i <= e.ima; ++i) {
                // Strictly nearer, so of two centres at equal distance the inner one wins. Column
                // 0 only starts the search and remains when the grid is empty.
                if (column == 0 ||
                    std::abs(a.R[a.cell(i, 1)] - r) < std::abs(a.R[a.cell(column, 1)] - r))
                    column = i;
            }
        }
        int layer = 0;
        if (e.ima >= 1) {
            for (int k = 1; k <= e.kma; ++k) {
                if (layer == 0 ||
                    std::abs(a.ZKO[a.cell(1, k)] - z) < std::abs(a.ZKO[a.cell(1, layer)] - z))
                    layer = k;
            }
        }
        // The position is overwritten by the indices, so this may run only once per run; a second
        // pass would take the indices for metres.
        point = {double(column), double(layer)};
    }
}

void IVOR(State& state, UTubeRun& run, UTubeArrays& a) {
    EWSCOM& e = state.ewscom;
    const int ima = e.ima, kma = e.kma;

    // 1. The injection row, then the reference codes.
    if (e.KREISTYP == 2 && e.ITURN > 1 && e.ITURN <= kma)
        for (int i = 1; i <= ima; ++i) a.ZELLTYP[a.cell(i, e.ITURN)] = -1;
    // Copied after the injection row is marked but before step 8 sets cells to 0, so IMARKE keeps
    // the earlier codes of those cells.
    a.IMARKE = a.ZELLTYP;

    // 2, 3. Grid completion, start fields and the injection layer.
    complete_additional_input(state, run, a);
    // Taken after the completion, so both fields start from the completed temperatures; step 5
    // later reads TEMP0 again.
    a.TEMP0 = a.TEMP;
    a.TRELAX = a.TEMP;
    set_injection_layer(state, a);

    // 4. Restart load.
    if (run.restart == 'l') {
        e.Tminn = run.Tminn_kept;
        e.Tmaxx = run.Tmaxx_kept;
        SAVTEMP(state, run, a, run.restart);
        e.energy_last_monthly_row = run.ENERGSUM;
        pause_for_enter();
    }

    // 5. Temperature copies.
    for (std::size_t n = 0; n < a.TEMP.size(); ++n)
        if (a.ZELLTYP[n] < 0) a.TEMP[n] = a.TEMP0[n];
    // Follows the restart load and the reset of cells with a negative code to TEMP0, so all three
    // copies agree with TEMP when the time loop begins.
    a.TITER = a.TEMP;
    a.TALT = a.TEMP;
    a.TLETZT = a.TEMP;

    // 6. Probe column records: codes down the column, pressures in Pa.
    for (int c = 1; c <= std::min(e.NSAEUL, SAEULE_COLUMNS); ++c) {
        // The code of layer 1 is spread over the column, replacing whatever the deeper layers
        // held.
        const double code = kma >= 1 ? a.saeule(1, 1, c) : 0.0;
        for (int k = 1; k <= kma; ++k) {
            a.saeule(1, k, c) = code;
            // Multiplied in place: a second pass over the same records would convert the pressures
            // again.
            for (int f : {4, 20, 23}) a.saeule(f, k, c) *= common::PA_PER_BAR;
            if (static_cast<int>(code) == 0) {
                for (int f : {6, 18, 21}) a.saeule(f, k, c) = 0.0;
            } else if (static_cast<int>(code) == -1) {
                a.saeule(6, k, c) = a.saeule(18, k, c);
            }
        }
    }

    // 7. Latent heat of the frozen ground cells.
    for (int k = 1; k <= kma; ++k) {
        for (int i = e.NSAEUL + 1; i <= ima; ++i) {
            // Applies only to ground cells with a positive code that start below the freezing
            // temperature of their layer. The amount grows with the pore share and the ring
            // volume, which is proportional to R DR DZ, and is booked as negative.
            const std::size_t n = a.cell(i, k);
            if (a.ZELLTYP[n] > 0 && a.TEMP[n] < a.TGEFR[static_cast<std::size_t>(k - 1)])
                a.EISDAT[n] = -(a.POR[n] * e.PI * 670000000.0 * a.R[n] * a.DR[n] * a.DZ[n]);
        }
    }

    // 8. Potential film length.
    const int n = e.IKM3 >= 1 ? e.kmai[static_cast<std::size_t>(e.IKM3 - 1)] : 0;
    if (e.IKM3 >= 1 && n < kma && e.NSAEUL >= 1)
        for (int i = 1; i <= e.NSAEUL; ++i) a.ZELLTYP[a.cell(i, n + 1)] = 0;
    // One past the last layer, so no layer of the grid is named; the film lengths stay 0 unless a
    // column IKM3 with layers exists.
    e.KSPIEGEL = kma + 1;
    e.LFILM = 0.0;
    e.LFILMPOT = 0.0;
    if (e.IKM3 >= 1 && n >= 1) {
        e.ZKOPF = a.ZKO[a.cell(e.IKM3, 1)] + 0.5 * a.DZ[a.cell(e.IKM3, 1)];
        e.zkopf_start = e.ZKOPF;
        // From the upper edge of the first layer to the lower edge of layer n, not from node to
        // node. An upper edge at 0 and a last node at -95 with height 10 give 100.
        e.LFILMPOT = e.ZKOPF - (a.ZKO[a.cell(e.IKM3, n)] - 0.5 * a.DZ[a.cell(e.IKM3, n)]);
        // Reported and confirmed only; the preparation goes on after the pause, as it does after
        // the warning on few layers.
        if (e.LFILMPOT <= 0.0) {
            console::write_line(kFilmLengthZero);
            pause_for_enter();
        }
        if (n < 10) {
            console::write_formatted(kFilmWarningFormat, {n});
            pause_for_enter();
        }
    }

    // 9, 10. Control listing and geometry check.
    control_listing(state, a);
    // Comes after the listing on purpose of order: this call may stop the run, and name.kon is
    // then already written and closed.
    geometry_check(state, a);

    // 11 to 13. Circulation, iterations, accuracy.
    iteration_settings(state, run, a);
    accuracy_dialog(state);

    // 14 to 16. Fill mass, observation cells, coupling file header.
    fill_mass_check(state, run, a);
    observation_indices(e, a);
    // Last, because the header records the limits as the accuracy dialog has widened them.
    if (e.NSONDE3D >= 1) write_coupling_header(state, a);
}

}  // namespace calvex
