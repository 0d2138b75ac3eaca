// Compares a result file with its expected copy by the suite's comparator:
// exit 0 when they agree, 1 with the first difference on standard error.
#include <fstream>
#include <iostream>
#include <sstream>

#include "result_compare.h"

namespace {

std::string read(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: result_compare expected actual\n";
        return 2;
    }
    const std::string message = result_compare::compare(read(argv[1]), read(argv[2]));
    if (message.empty()) return 0;
    std::cerr << argv[2] << ": " << message << "\n";
    return 1;
}
