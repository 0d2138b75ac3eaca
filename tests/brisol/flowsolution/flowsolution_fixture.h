// Test fixture of the flow solution: the property library's fixture (program
// state, property tables, scripted console, listing) with a one-component
// grid of a phase model, the job's constant liquid density and a check that
// a routine stops the run.
#pragma once

#include <initializer_list>
#include <string>

#include "brisol/model/property_records.h"
#include "common/stop.h"
#include "tests/brisol/properties/property_fixture.h"

namespace brisol::testing {

class FlowSolutionTest : public PropertyTest {
  public:
    using PropertyTest::console;
    using PropertyTest::input;
    using PropertyTest::listing_text;
    using PropertyTest::open_listing;
    using PropertyTest::pt;
    using PropertyTest::set_input;
    using PropertyTest::st;

    void SetUp() override {
        PropertyTest::SetUp();
        st->STOFFDAT.DENS[0] = 1000.0;
        st->STOFFDAT.VISC[0] = 1.0E-3;
        st->TEMPKON.TCONST = 10.0;
    }

    /// Grid of nrow x ncol x nlay cells, one component, no heat, phase model.
    void grid(int nrow, int ncol, int nlay, int nphase = 0) {
        PropertyTest::grid(nrow, ncol, nlay, 1, false);
        st->STEUERCOM.NPhase = nphase;
    }

    struct Row {
        double sw, krg, krl, pc;  // pc in bar
    };
    /// Domain 1 of the saturation tables (capillary pressure in bar).
    void domain(std::initializer_list<Row> rows, double swres, double swgas) {
        SATTAB& t = pt->SATTAB;
        t.NDATASET = 1;
        int r = 1;
        for (const Row& row : rows) {
            t.TABSW[std::size_t(r - 1)] = row.sw;
            t.TABKRG[std::size_t(r - 1)] = row.krg;
            t.TABKRL[std::size_t(r - 1)] = row.krl;
            t.TABPC[std::size_t(r - 1)] = row.pc;
            ++r;
        }
        t.TABFIRST[0] = 1;
        t.TABLAST[0] = r - 1;
        t.SWRES[0] = swres;
        t.SWGAS[0] = t.SWGAS0[0] = swgas;
        t.PCSCALE[0] = 1.0;
    }

    /// Runs `body`, which must stop the run with status 1; returns the console text.
    template <class F>
    std::string expect_stop(F body) {
        try {
            body();
        } catch (const common::Stop& s) {
            EXPECT_EQ(s.status, common::EXIT_ERROR);
            return console();
        }
        ADD_FAILURE() << "the run did not stop";
        return console();
    }

    static int count_of(const std::string& text, const std::string& part) {
        int n = 0;
        for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1))
            ++n;
        return n;
    }
};

}  // namespace brisol::testing
