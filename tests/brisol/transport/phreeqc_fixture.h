// A small PHREEQC job for the coupling tests: a row of cells (1 x 1 x N),
// components given by name with their molar masses, the template in memory,
// the exchange folder under the test's binary folder, the console captured.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "brisol/model/property_records.h"
#include "brisol/model/records.h"
#include "brisol/transport/phreeqc_coupling.h"
#include "common/console.h"
#include "common/stop.h"
#include "tests/support/test_files.h"

namespace brisol_test {

namespace fs = std::filesystem;

// The constructor leaves a state ready for use. A test that changes the counts afterwards must
// call size_arrays() again, which also resets the arrays it sizes. The console redirection is
// global, so only one job should live at a time.
struct PhreeqcJob {
    brisol::State state;
    fs::path dir;
    std::istringstream in;
    std::ostringstream out;

    /// `names`/`molar` (kg/mol) of the components, `quantities` the PHREEQC names.
    PhreeqcJob(const std::string& test, int cells, std::vector<std::string> names,
               std::vector<double> molar, std::vector<std::string> quantities = {},
               const std::string& answers = "")
        : in(answers) {
        using namespace brisol;
        preset_records(state);
        // The process number keeps test programs running side by side out of each other's folders.
        dir = fs::path(TEST_BINARY_DIR) / ("phreeqc_" + test + "_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        auto& sc = state.STEUERCOM;
        auto& f = state.FELDDESK;
        sc.NLAY = sc.NROW = 1;
        sc.NCOL = cells;
        sc.NCELL = cells;
        sc.N_ncomp = int(names.size());
        sc.IHEAT = 0;
        sc.N_comptot = sc.N_ncomp;
        sc.NCELLCOMP = cells * sc.N_comptot;
        sc.IDUAL = 0;
        sc.NPhase = 0;
        sc.n_phreeq = cells;
        state.SCHALTER.PHREEQCSW = 'y';
        state.PHRQZAHL.NPHREEQ = int(quantities.size());
        f.COMPNAMES.assign(100, std::string(70, ' '));
        // Every component is entered as a liquid one under its number counted from 1. Names are
        // padded to 70 characters and must not be longer, and `molar` needs a value for each name.
        for (std::size_t m = 0; m < names.size(); ++m) {
            f.COMPNAMES[m] = names[m] + std::string(70 - names[m].size(), ' ');
            state.KOMPLIST.LIQLIST[m] = int(m + 1);
            state.properties->SPECIES.molmasse[m] = molar[m];
        }
        state.properties->SPECIES.NSPECIES = 0;
        f.namephreeq.assign(std::max<std::size_t>(1, quantities.size()), std::string(100, ' '));
        for (std::size_t w = 0; w < quantities.size(); ++w)
            f.namephreeq[w] = quantities[w] + std::string(100 - quantities[w].size(), ' ');
        // Two values per cell, of which the first half is set to 1: three cells give 1 1 1 0 0 0.
        f.lmphreeq.assign(2 * std::size_t(cells), 0);
        for (int c = 0; c < cells; ++c) f.lmphreeq[std::size_t(c)] = 1;
        // Must follow the counts above, from which all the lengths are taken.
        size_arrays();
        state.PHRQZAHL.PHRDIR = (dir / "exchange").string();
        fs::create_directories(state.PHRQZAHL.PHRDIR);
        state.ZEITCOM.PHREEQCPATH = STANDIN_PHREEQC;
        state.ZEITCOM.PHREEQCDB = (dir / "phreeqc.dat").string();
        test_files::write_file(state.ZEITCOM.PHREEQCDB, "# database of the stand-in\n");
        common::console::redirect_for_tests(&in, &out);
    }
    // The console is released first because it points to `in` and `out`, which end with this
    // object; the units are closed before their folder is removed.
    ~PhreeqcJob() {
        common::console::redirect_for_tests(nullptr, nullptr);
        state.units.close_all();
        fs::remove_all(dir);
    }

    /// Sizes the cell and PHREEQC arrays for the current counts.
    void size_arrays() {
        auto& sc = state.STEUERCOM;
        auto& f = state.FELDDESK;
        sc.NCELLCOMP = sc.NCELL * sc.N_comptot;
        const std::size_t N = std::size_t(sc.NCELL), T = std::size_t(sc.N_comptot),
                          NP = std::size_t(sc.n_phreeq), NQ = std::size_t(state.PHRQZAHL.NPHREEQ);
        for (auto* v : {&f.CONC, &f.FELD062, &f.CIMM, &f.FELD019, &f.FELD045, &f.FELD018})
            v->assign(N * T, 0.0);
        for (auto* v : {&f.HNEW, &f.HOLD, &f.PGAS, &f.FELD032, &f.SWAT, &f.FELD029, &f.FELD024,
                        &f.FELD050, &f.PHRCELLWK, &f.FELD106, &f.PORIMM})
            v->assign(N, 0.0);
        // Replaces the zeros just assigned in the loop above, so it has to come after it.
        f.SWAT.assign(N, 1.0);
        f.RPDOM.assign(3 * N, 1);
        for (auto* v : {&f.PHRCMOB, &f.PHRCMOB2, &f.PHRCIMM, &f.PHRCIMM2}) v->assign(T * NP, 0.0);
        f.PHRPP.assign(NP, 0.0);
        f.PHRVP.assign(NP, 0.0);
        // Two columns of NP entries, the cell number and a 1: three cells give 1 2 3 1 1 1.
        f.PHRCELLS.assign(2 * NP, 0);
        for (std::size_t n = 0; n < NP; ++n) {
            f.PHRCELLS[n] = int(n + 1);  // as the start-up's list would hold them
            f.PHRCELLS[NP + n] = 1;
        }
        // Holds two blocks of NQ x NP values, of which QP() reaches the first; the minimum of 1
        // keeps the array from being empty when there are no quantities.
        f.PHRVALUES.assign(std::max<std::size_t>(1, 2 * NQ * NP), 0.0);
        f.SELVALUE.assign(1000, 0.0);
        f.SELNAME.assign(1000, std::string(20, ' '));
        f.SELINDEX.assign(1000, 0);
    }

    /// Puts the template lines into PHRLINES (template and working copy).
    void set_template(const std::vector<std::string>& lines) {
        // Three lines give six entries: the first three hold the template padded to 100
        // characters, the last three stay blank as the working copy. Longer lines are not cut.
        auto& f = state.FELDDESK;
        state.STEUERCOM.NPHRLINE = int(lines.size());
        f.PHRLINES.assign(2 * lines.size(), std::string(100, ' '));
        for (std::size_t i = 0; i < lines.size(); ++i) {
            f.PHRLINES[i] = lines[i];
            if (f.PHRLINES[i].size() < 100) f.PHRLINES[i].resize(100, ' ');
        }
    }

    // Both numbers count from 1 and the cell runs fastest: with three cells, CP(2, 2) is entry 1 x
    // 3 + 1 = 4. The reference does not outlast a call of size_arrays().
    double& CP(int n, int m) {
        return state.FELDDESK.PHRCMOB[std::size_t(m - 1) * std::size_t(state.STEUERCOM.n_phreeq) +
                                      std::size_t(n - 1)];
    }
    // Laid out like CP(), with the quantity in place of the component: with four cells, QP(3, 2)
    // is entry 1 x 4 + 2 = 6.
    double& QP(int n, int w) {
        return state.FELDDESK.PHRVALUES[std::size_t(w - 1) * std::size_t(state.STEUERCOM.n_phreeq) +
                                        std::size_t(n - 1)];
    }
    fs::path exchange(const std::string& name) const {
        return fs::path(state.PHRQZAHL.PHRDIR) / name;
    }

    /// Runs `body`, returning the stop status (-1 when it did not stop).
    template <class F>
    int stops(F body) {
        // Only common::Stop is turned into a status; any other exception passes through to the
        // test.
        try {
            body();
        } catch (const common::Stop& s) {
            return s.status;
        }
        return -1;
    }
};

/// An environment variable set for one scope.
struct ScopedEnv {
    std::string name;
    ScopedEnv(std::string n, const std::string& value) : name(std::move(n)) {
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    // Unsets the variable instead of putting back a value it had before the scope.
    ~ScopedEnv() { ::unsetenv(name.c_str()); }
};

}  // namespace brisol_test
