// Field output of the radial-vertical grid at the output stops: the dialog
// AUSGDIA per kind of field, the text tables of AUSGRZ (for spreadsheet and
// contour programs) and the Tecplot point files of TECRZ and of its twin
// TECRZR for technology r. Cell fields are (ima, kma), cell (i, k) at
// (k - 1) ima + i; SAEULE holds 26 values per layer and probe column.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "calvex/model/calvex_records.h"

namespace calvex {

inline constexpr int UNIT_FIELD_OUTPUT = 9999;
inline constexpr int FIELD_DRAWDOWN = 6;       ///< initial minus current temperature, K
inline constexpr int FIELD_PROBE_RECORDS = 7;  ///< the probe column records SAEULE
inline constexpr int FIELD_TEMPERATURE = 9;    ///< temperature, °C

/// Texts of the field dialogs of both technologies.
inline constexpr std::string_view kNameQuestion =
    "(1X,'Stress=',I5,',  Name des Files (*.DAT, ','max. ',I3,' Zeichen)  ? ')";
inline constexpr std::string_view kNameTooLong =
    "(1X,'FEHLER: Name des Files länger als ',I3,' Zeichen !')";
inline constexpr std::string_view kInfoFormat =
    "(1X,'*** INFO zu Radien (max=',I4,') und Schichten (max=',I4,') ******')";
inline constexpr std::string_view kOuterSpaceFormat =
    "(8X,'Äusserster Fliessraum der Wärmesonde bei i = ',I3)";
inline constexpr std::string_view kBottomFormat = "(8X,'Sohle der Wärmesonde (unteres Ende) bei k = ',I4)";
inline constexpr std::string_view kWaterIn = "(8X,'Wasser-Injektion,        Radius-Nr. =',I3)";
inline constexpr std::string_view kWaterOut = "(8X,'Wasser-Produktion,       Radius-Nr. =',I3)";
inline constexpr std::string_view kWaterClosed = "(8X,'Wasser-geschlossener Kreislauf, Radius-Nr. =',I3)";

/// The file name question: the directory part of `job_path` (its first
/// `first` - 1 characters) followed by the typed name; a blank name, or one
/// longer than min(20, 149 - directory) characters, asks again.
std::string ask_field_name(int first, int KPER, std::string_view job_path);

/// The form question after period KPER: a, t or n (t is a for kind 7).
char ask_field_form(int KPER, int kind);

/// Reads a typed window line of four integers: false when a word is no
/// integer; a blank line leaves `window` as it is.
bool read_field_window(std::array<int, 4>& window);

/// The dialog of one kind of field after period KPER: asks for the form of the
/// file (a text table, t Tecplot, n back), its name in the directory of
/// `job_path` and the window, writes the file and asks again until n. DR and
/// DZ are not used. A Tecplot file of kind 6 may negate the field's window.
void AUSGDIA(State& state, int KPER, std::span<double> field, std::span<const int> ZELLTYP,
             std::span<const double> RA, std::span<const double> R, std::span<const double> ZKO,
             int kind, std::span<const double> DR, std::span<const double> DZ,
             std::span<const double> SAEULE, std::string_view job_path);

/// Writes the text table of the window (kinds 6 and 9: columns i1..i2, layers
/// k1..k2; kind 7: probe columns i1..i2, record values k1..k2) to the open
/// `unit` and closes it. Kind 9 sets the two scale factors from the window's
/// aspect ratio (a window without height keeps them).
void AUSGRZ(State& state, std::span<const int> ZELLTYP, std::span<const double> R,
            std::span<const double> ZKO, std::span<const double> field, int i1, int i2, int k1,
            int k2, int kind, std::span<const double> SAEULE, int unit, double& radial_scale,
            double& vertical_scale, std::span<const double> RA);

/// Writes the window of the field as one Tecplot zone to `name` (its first 80
/// characters) on `unit`: at time 0 into a new file with its variables line,
/// else appended. A cell of code 0 takes the value of the next cell to its
/// right (up to i2), or -1e30. A drawdown below GENAU in the whole window is
/// negated and written as the temperature rise.
void TECRZ(State& state, std::string_view name, int unit, int i1, int i2, int k1, int k2,
           std::span<const double> R, std::span<const double> ZKO, std::span<double> field,
           double time, std::span<const int> ZELLTYP, int kind);

/// TECRZ for technology r: its ima and accuracy bound from EWSCOMR, and a
/// cell of code 0 is present when i <= IRING and entry (1, i, k) of the
/// per-angle cell table (JMA x IRING x layers) is not 0.
void TECRZR(State& state, std::string_view name, int unit, int i1, int i2, int k1, int k2,
            std::span<const double> R, std::span<const double> ZKO, std::span<double> field,
            double time, std::span<const int> ZELLTYP, int kind, std::span<const int> per_angle);

}  // namespace calvex
