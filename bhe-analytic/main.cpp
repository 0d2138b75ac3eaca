// bhe-analytic: analytical solutions for borehole heat exchangers.
#include "bhe-analytic/program_run.h"
#include "common/stop.h"

int main() {
    bhe::ProgramState state;
    return common::run_main(state.units, [&] { bhe::ANAMAIN(state); });
}
