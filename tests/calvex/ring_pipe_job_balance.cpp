// Checks the energy identities of a finished ring-pipe job folder: every
// step line of <job>_h2o_alle.res has P-total = Pgeoth + P-wp (the drive
// heat of a heat pump with drive-heat factor 1 and the pump heat), every
// period block of the probe file has layer values that add up to its total,
// and every monthly line of <job>_h2o.kum has heat less drive energy close
// to the ground heat conducted into the borehole.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<double> numbers(std::string line) {
    for (char& c : line)
        if (c == 'D') c = 'E';
    std::istringstream in(line);
    std::vector<double> v;
    std::string word;
    while (in >> word) {
        char* end = nullptr;
        const double x = std::strtod(word.c_str(), &end);
        if (end == word.c_str() || *end != '\0') return {};
        v.push_back(x);
    }
    return v;
}

int failures = 0;

void check(bool ok, const std::string& what) {
    if (!ok) {
        std::printf("%s\n", what.c_str());
        ++failures;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::printf("usage: ring_pipe_job_balance <folder> <job> <probe number>\n");
        return 2;
    }
    const std::string dir = argv[1], job = argv[2];
    int lines = 0;
    std::ifstream alle(dir + "/" + job + "_h2o_alle.res");
    for (std::string line; std::getline(alle, line);) {
        const std::vector<double> v = numbers(line);
        if (v.size() != 19) continue;
        ++lines;
        const double sum = v[2] + v[3];
        check(std::abs(v[4] - sum) <= 0.006 * (std::abs(v[2]) + std::abs(v[3])) + 1e-12,
              "step line with P-total != Pgeoth + P-wp: " + line);
    }
    check(lines > 0, "no step lines in " + job + "_h2o_alle.res");
    int blocks = 0;
    std::ifstream ews(dir + "/ews." + argv[3]);
    for (std::string line; std::getline(ews, line);) {
        if (line.find(',') != std::string::npos) continue;
        const std::vector<double> v = numbers(line);
        if (v.size() != 12) continue;
        ++blocks;
        double sum = 0;
        for (std::size_t k = 1; k <= 10; ++k) sum += v[k];
        check(std::abs(sum - v[11]) <= 1e-5 * std::abs(v[11]) + 1e-9,
              "probe block whose layers miss the total: " + line);
    }
    check(blocks > 0, "no period blocks in ews." + std::string(argv[3]));
    int months = 0;
    std::ifstream kum(dir + "/" + job + "_h2o.kum");
    for (std::string line; std::getline(kum, line);) {
        const std::vector<double> v = numbers(line);
        if (v.size() != 8) continue;
        ++months;
        check(std::abs(v[2] - v[5] - v[3]) <= 0.02 * std::abs(v[3]),
              "monthly heat less drive far from the ground heat: " + line);
    }
    check(months > 0, "no monthly lines in " + job + "_h2o.kum");
    std::printf("%d step lines, %d probe blocks, %d monthly lines checked\n", lines, blocks, months);
    return failures == 0 ? 0 : 1;
}
