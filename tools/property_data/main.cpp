// make_property_data: writes the property data banks of the programs from the
// reference equations of state in the fluid coefficient files.
//   make_property_data --calvex <Calvex.stf> --species <ChemischeSpezies.dat>
//                      [--fluids <folder of the coefficient files>]
#include <cstdio>
#include <exception>
#include <string>

#include "tools/property_data/table_writers.h"

int main(int argc, char** argv) {
    std::string calvex, species, fluids = PROPERTY_DATA_FLUIDS_DIR;
    const std::string general = PROPERTY_DATA_GENERAL_PART;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 < argc && arg == "--calvex") {
            calvex = argv[++i];
        } else if (i + 1 < argc && arg == "--species") {
            species = argv[++i];
        } else if (i + 1 < argc && arg == "--fluids") {
            fluids = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: make_property_data --calvex FILE --species FILE [--fluids DIR]\n");
            return 2;
        }
    }
    if (calvex.empty() && species.empty()) {
        std::fprintf(stderr,
                     "usage: make_property_data --calvex FILE --species FILE [--fluids DIR]\n");
        return 2;
    }
    try {
        if (!calvex.empty())
            property_data::write_calvex_file(calvex, property_data::calvex_records(fluids));
        if (!species.empty())
            property_data::write_text_file(species, property_data::species_lines(fluids, general));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_property_data: %s\n", e.what());
        return 1;
    }
    return 0;
}
