// Stand-ins for the fluid side of the probe until the probe-heat library is
// part of the build.
#include "calvex/utube/probeheat_pending.h"

#include "common/stop.h"

namespace calvex {

// The parameter types must match the header's declaration one for one: a changed type would define
// a separate overload and leave calls to the declared function unresolved at link time. The
// parameters stay unnamed because the body reads none of them.
void SONDFLUID(State&, double, std::span<double>, std::span<const double>, std::span<const double>,
               std::span<double>, std::span<const double>, std::span<int>, std::span<const double>,
               std::span<double>, std::span<const double>, std::span<const double>,
               std::span<double>, std::span<const int>, std::span<double>,
               std::span<const double>, std::span<double>, int, double, std::span<double>,
               std::span<double>, std::span<const double>, std::span<const double>,
               std::span<const double>, std::span<const double>, int, std::span<double>, int,
               int&, int, const std::string&, std::span<double>, std::span<double>) {
    // Ends the run with the error status before any output span or IAKT is written, so no caller
    // goes on with unset fluid temperatures.
    common::stop_run(common::EXIT_ERROR, "SONDFLUID is not available yet");
}

// Neighbouring spans often share one type, so the compiler cannot notice two swapped arguments;
// only their order in the header tells them apart.
void BOHRWIDER(State&, double, std::span<int>, std::span<const double>, std::span<const double>,
               std::span<const double>, std::span<const double>, std::span<const double>,
               std::span<const double>, std::span<const double>, std::span<const double>,
               std::span<const double>, std::span<const double>, std::span<double>,
               std::span<int>, std::span<double>, std::span<double>, std::span<double>,
               std::span<const double>, std::span<double>, std::span<double>, std::span<double>,
               std::span<const double>, std::span<const double>, std::span<const int>, int,
               std::span<double>, std::span<double>, std::span<double>) {
    // Stops in either mode, leaving LEITW and RPAAR untouched.
    common::stop_run(common::EXIT_ERROR, "BOHRWIDER is not available yet");
}

}  // namespace calvex
