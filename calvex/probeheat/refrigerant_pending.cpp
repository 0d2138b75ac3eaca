// Placeholders of the refrigerant-side routines not built yet.
#include "calvex/probeheat/refrigerant_pending.h"

#include <string>

#include "common/stop.h"

namespace calvex {

namespace {

// Stops the run with an error as soon as one of the routines below is called. Each of them ignores
// its arguments and passes its own name to not_available, so the message tells which routine was
// reached and no output argument is written. not_available is [[noreturn]], so stop_run must not
// come back: returning from here would be undefined behaviour.
[[noreturn]] void not_available(const char* name) {
    common::stop_run(common::EXIT_ERROR, std::string(name) + " is not available yet");
}

}  // namespace

// TALT is a span of const here, so this is a separate overload from a KMSAEULE that takes a
// writable TALT.
void KMSAEULE(State&, std::span<const double>, std::span<double>, std::span<const double>,
              std::span<const double>, std::span<const double>, double&, int) {
    not_available("KMSAEULE");
}

void SAEULBIL(State&, std::span<const double>, std::span<int>, std::span<double>,
              std::span<const double>, std::span<double>, std::span<double>, double,
              std::span<double>, std::span<const double>, int, int, std::span<const double>) {
    not_available("SAEULBIL");
}

void WUEKM(State&, int, std::span<const double>, std::span<double>, std::span<double>,
           std::span<double>, std::span<double>, std::span<int>, std::span<double>,
           std::span<const double>, std::span<const double>, std::span<const int>,
           std::span<const double>, std::span<double>) {
    not_available("WUEKM");
}

void film(State&, int, std::span<const double>, std::span<int>, std::span<double>,
          std::span<double>, std::span<double>, std::span<double>, std::span<const double>,
          std::span<double>, std::span<const double>, std::span<const double>, std::span<double>,
          std::span<double>, std::span<double>, std::span<const double>, int&, double&,
          std::span<double>, double, std::span<double>) {
    not_available("film");
}

// No PassUpdate is returned, which is valid only because not_available never returns; the same
// holds for the three updates that follow.
PassUpdate update_direct_condensation(State&, EvaporationPass&, std::span<const double>) {
    not_available("update_direct_condensation");
}

PassUpdate update_bisection(State&, EvaporationPass&, std::span<const double>, int&) {
    not_available("update_bisection");
}

PassUpdate update_mass_flow(State&, EvaporationPass&, std::span<const double>, int&) {
    not_available("update_mass_flow");
}

PassUpdate history_step(State&, EvaporationPass&, std::span<const double>, std::span<const double>,
                        double) {
    not_available("history_step");
}

}  // namespace calvex
