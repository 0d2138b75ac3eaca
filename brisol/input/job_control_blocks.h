// The job control pass over name.rho (IPINS1): component counts, heat and
// phase model, transport and PHREEQC switches, salt dissolution, the highest
// budget zone and the component names; and the numbered copy name_error.rho.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "brisol/model/records.h"

namespace brisol {

/// Gas components with data in the species data file (10 entries of 10 characters).
inline constexpr std::array<std::string_view, 10> GASNAMES = {
    "luft(g)", "co2(g)", "n2(g)", "ch4(g)", "c2h6(g)", "c3h8(g)", "nh3(g)", "o2(g)", "", ""};

/// Record of name_error.rho: the row number and the line of name.rho.
inline constexpr std::string_view FMT_NUMBERED_COPY = "(1X,I6,1X,'/',A240)";

/// Reads the job control blocks con, sol, cto, sal, bud and nam of name.rho
/// (unit RHOUNIT; a unit that is not positive skips the scan), writes the
/// numbered copy name_error.rho (unit 9801) and checks the gas components'
/// names. `rhoname` names name.rho in messages and for the copy; `names` is
/// COMPNAMES (100 entries of 70 characters, blank-padded). A missing con
/// block, heat without transport, a component count beyond 100 quantities
/// and a gas component named twice stop the run with their messages.
void IPINS1(State& state, std::string_view rhoname, std::span<std::string> names);

/// The PHREEQC program to start: the file that the environment variable
/// PHREEQC names (when set), else "phreeqc" in an absolute directory of PATH;
/// nothing when it is not found or not executable. Scripts are never taken
/// from the working directory.
std::optional<std::filesystem::path> find_phreeqc();

}  // namespace brisol
