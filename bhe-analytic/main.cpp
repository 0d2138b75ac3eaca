// bhe-analytic: analytical solutions for borehole heat exchangers.
#include "bhe-analytic/program_run.h"
#include "common/stop.h"

int main(int argc, char** argv) {
    if (!common::without_arguments(argc, argv, "bhe-analytic")) return common::EXIT_USAGE;
    bhe::ProgramState state;
    return common::run_main(state.units, [&] { bhe::ANAMAIN(state); });
}
