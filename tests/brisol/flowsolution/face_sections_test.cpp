// Face cross-sections against sections worked out by hand: arithmetic and
// harmonic means, the saturated thickness of a partly filled cell, closed
// faces and the grid edges.
#include "brisol/flowsolution/face_sections.h"
#include "brisol/model/face_areas.h"

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "flowsolution_fixture.h"

namespace brisol::testing {
namespace {

constexpr double G = 9.8100004196167;

class FaceSectionTest : public FlowSolutionTest {
  public:
    // One call of a sequence: what changes before it.
    struct SectionStep {
        const char* what;
        std::function<void(FaceSectionTest&)> change;
    };

    // Arrays of the grid, uniform unless a case changes them.
    void layout(int nrow, int ncol, int nlay) {
        grid(nrow, ncol, nlay);
        const auto n = std::size_t(st->STEUERCOM.NCELL);
        rowext.assign(n, 4.0);
        colext.assign(n, 5.0);
        dz.assign(n, 10.0);
        P.assign(n, 1.0E7);  // far above the top: full cells
        Pold = P;
        K.assign(n, 1.0E-12);
        code.assign(n, 1);
        flag.assign(n, 0);
        A.assign(n, 0.0);
        SW.assign(n, 1.0);
        irock.assign(n, 1);
    }

    void run(int switch_, int nincrement) {
        const auto n = std::size_t(st->STEUERCOM.NCELL);
        arow.assign(n, -1.0);
        acol.assign(n, -1.0);
        alay.assign(n, -1.0);
        heff.assign(n, -1.0);
        TRANSPART(*st, *pt, CellWidths{rowext, colext}, dz, A, P, arow, acol, alay, flag, code,
                  heff, Pold, A, switch_, SW, irock, K, nincrement);
    }

    std::vector<double> rowext, colext, dz, P, Pold, K, A, SW, arow, acol, alay, heff;
    std::vector<int> code, flag, irock;
};

TEST_F(FaceSectionTest, Cases) {
    struct Case {
        const char* what;
        std::function<void(FaceSectionTest&)> setup;
        int switch_;
        int nincrement;
        std::function<void(FaceSectionTest&)> check;
    };
    const double pressure_half = 1.0E5;  // water level at mid-cell
    const std::vector<Case> cases = {
        {"full thickness: (a + a') / 2 over unequal thicknesses, no harmonic form",
         [](FaceSectionTest& t) {
             t.layout(2, 1, 1);
             t.dz = {10.0, 6.0};
         },
         -1, 0,
         [](FaceSectionTest& t) {
             EXPECT_DOUBLE_EQ(t.arow[0], (50.0 + 30.0) / 2.0);
             EXPECT_EQ(t.arow[1], 0.0);  // last row
             EXPECT_EQ(t.heff[0], 10.0);
             EXPECT_EQ(t.heff[1], 6.0);
         }},
        {"pressure 1e5 Pa in both levels: level at mid-cell",
         [&](FaceSectionTest& t) {
             t.layout(2, 1, 1);
             t.st->SCHALTER.STEPMODE = 'u';
             t.P.assign(2, pressure_half);
             t.Pold = t.P;
             t.dz = {10.0, 6.0};
             t.flag = {1, 0};
         },
         0, 0,
         [](FaceSectionTest& t) {
             EXPECT_DOUBLE_EQ(t.heff[0], 5.0);
             EXPECT_DOUBLE_EQ(t.heff[1], 3.0);
             EXPECT_DOUBLE_EQ(t.arow[0], (25.0 + 15.0) / 2.0);
         }},
        {"above the top the full thickness, below the bottom none; the levels mix by weight",
         [](FaceSectionTest& t) {
             t.layout(1, 3, 1);
             t.st->SCHALTER.STEPMODE = 'u';
             t.st->STEUERCOM.TWFACTOR = 0.5;
             t.P = {1.0E5 + 1000.0 * G * 20.0, 1.0E5 - 1000.0 * G * 20.0, 1.0E5};
             t.Pold = {t.P[0], t.P[1], 1.0E5 + 1000.0 * G * 5.0};
         },
         0, 0,
         [](FaceSectionTest& t) {
             EXPECT_DOUBLE_EQ(t.heff[0], 10.0);
             EXPECT_DOUBLE_EQ(t.heff[1], 0.0);
             EXPECT_NEAR(t.heff[2], 0.5 * 5.0 + 0.5 * 10.0, 1e-12);
         }},
        {"the flow-mode letter 'c' keeps full cells in the pressure-dependent setting",
         [&](FaceSectionTest& t) {
             t.layout(1, 2, 1);
             t.st->SCHALTER.STEPMODE = 'c';
             t.P.assign(2, pressure_half);
             t.Pold = t.P;
         },
         0, 0, [](FaceSectionTest& t) { EXPECT_EQ(t.heff[0], 10.0); }},
        {"increments read, sections differing by exactly 10 %: weighted mean",
         [](FaceSectionTest& t) {
             t.layout(1, 2, 1);
             t.rowext = {10.0, 10.0};
             t.dz = {10.0, 9.0};
         },
         -1, 1, [](FaceSectionTest& t) { EXPECT_DOUBLE_EQ(t.acol[0], 95.0); }},
        {"increments read, sections differing by more: harmonic mean",
         [](FaceSectionTest& t) {
             t.layout(1, 2, 1);
             t.rowext = {10.0, 10.0};
             t.dz = {10.0, 8.0};
         },
         -1, 1,
         [](FaceSectionTest& t) { EXPECT_DOUBLE_EQ(t.acol[0], 2.0 / (1.0 / 100.0 + 1.0 / 80.0)); }},
        {"no increments: weighted mean whatever the difference",
         [](FaceSectionTest& t) {
             t.layout(1, 2, 1);
             t.rowext = {10.0, 10.0};
             t.dz = {10.0, 8.0};
         },
         -1, 0, [](FaceSectionTest& t) { EXPECT_DOUBLE_EQ(t.acol[0], 90.0); }},
        {"harmonic mean weighted by extent over conductivity",
         [](FaceSectionTest& t) {
             t.layout(1, 2, 1);
             t.rowext = {10.0, 10.0};
             t.colext = {2.0, 6.0};
             t.dz = {10.0, 5.0};
             t.K = {1.0, 3.0};
         },
         -1, 1,
         [](FaceSectionTest& t) {
             // d = 2 / 1, d' = 6 / 3; sections 100 and 50.
             EXPECT_DOUBLE_EQ(t.acol[0], (2.0 + 2.0) / (2.0 / 100.0 + 2.0 / 50.0));
         }},
        {"a face toward a code-0 cell is closed in both settings",
         [](FaceSectionTest& t) {
             t.layout(1, 2, 1);
             t.code = {1, 0};
         },
         -1, 0,
         [](FaceSectionTest& t) {
             EXPECT_EQ(t.acol[0], 0.0);
             EXPECT_EQ(t.heff[1], 0.0);
             t.st->SCHALTER.STEPMODE = 'u';
             t.run(0, 0);
             EXPECT_EQ(t.acol[0], 0.0);
         }},
        {"last row, column and layer have no faces; layer faces by horizontal areas",
         [](FaceSectionTest& t) {
             t.layout(2, 2, 2);
             t.dz = {10.0, 10.0, 10.0, 10.0, 30.0, 30.0, 30.0, 30.0};
             t.rowext[4] = 8.0;  // the cell below cell 1 has twice the area
         },
         -1, 0,
         [](FaceSectionTest& t) {
             for (int c : {2, 3, 6, 7}) EXPECT_EQ(t.arow[std::size_t(c)], 0.0) << c;
             for (int c : {1, 3, 5, 7}) EXPECT_EQ(t.acol[std::size_t(c)], 0.0) << c;
             // Below the last layer: neither read nor written (they keep what they held).
             for (int c : {4, 5, 6, 7}) EXPECT_EQ(t.alay[std::size_t(c)], -1.0) << c;
             EXPECT_DOUBLE_EQ(t.alay[0], 0.25 * 20.0 + 0.75 * 40.0);
             EXPECT_DOUBLE_EQ(t.alay[1], 20.0);
         }},
        {"a partly filled row neighbour exchanges the weights of the column face too",
         [](FaceSectionTest& t) {
             t.layout(2, 2, 1);
             t.st->SCHALTER.STEPMODE = 'u';
             t.colext = {2.0, 6.0, 2.0, 6.0};
             t.dz = {10.0, 6.0, 10.0, 6.0};
             t.P[2] = 1.0E5;  // the cell in the next row is half full
             t.Pold = t.P;
         },
         0, 0,
         [](FaceSectionTest& t) {
             // Sections 40 and 24; weight 2 / 8 exchanged to 0.75.
             EXPECT_DOUBLE_EQ(t.acol[0], 0.75 * 40.0 + 0.25 * 24.0);
             // Without the partly filled neighbour the weight stays 0.25.
             t.P[2] = 1.0E7;
             t.Pold = t.P;
             t.run(0, 0);
             EXPECT_DOUBLE_EQ(t.acol[0], 0.25 * 40.0 + 0.75 * 24.0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        st->SCHALTER.STEPMODE = ' ';
        st->STEUERCOM.TWFACTOR = 1.0;
        c.setup(*this);
        run(c.switch_, c.nincrement);
        c.check(*this);
    }
}

// Sections kept between calls come out as a call without them forms them,
// over a sequence of changes to the thicknesses, codes and inputs.
TEST_F(FaceSectionTest, KeptSectionsMatchSectionsFormedAnew) {
    layout(3, 3, 2);
    st->SCHALTER.STEPMODE = 'u';
    st->STEUERCOM.TWFACTOR = 1.0;
    const auto n = std::size_t(st->STEUERCOM.NCELL);
    for (std::size_t c = 0; c < 9; ++c) P[c] = 1.0E5 + 1000.0 * G * (0.5 * double(c) - 2.0);
    // Two full cells of unequal thickness whose column face's weights
    // follow whether the row neighbour of the first (cell 3) is full.
    P[0] = P[1] = 1.0E7;
    dz[1] = 6.0;
    Pold = P;
    colext = {2.0, 6.0, 2.0, 6.0, 2.0, 6.0, 2.0, 6.0, 2.0, 6.0, 2.0, 6.0, 2.0, 6.0, 2.0, 6.0, 2.0, 6.0};
    FaceSectionsKept kept;
    kept.cells.assign(n, 0);
    std::vector<double> kr(n, -1.0), kc(n, -1.0), kl(n, -1.0), kh(n, -1.0);
    const std::vector<SectionStep> steps = {
        {"first call", [](FaceSectionTest&) {}},
        {"nothing changed", [](FaceSectionTest&) {}},
        {"one cell's level rises", [](FaceSectionTest& t) { t.P[4] += 5000.0; }},
        {"a row neighbour fills up", [](FaceSectionTest& t) { t.P[3] = 1.0E7; }},
        {"a cell turns inactive", [](FaceSectionTest& t) { t.code[1] = 0; }},
        {"a lower cell turns inactive", [](FaceSectionTest& t) { t.code[10] = 0; }},
        {"both turn active again", [](FaceSectionTest& t) { t.code[1] = t.code[10] = 1; }},
        {"the levels mix by weight", [](FaceSectionTest& t) { t.st->STEUERCOM.TWFACTOR = 0.5; }},
        {"an input change",
         [](FaceSectionTest& t) {
             t.colext[0] = 3.0;
             flow_inputs_changed(*t.st);
         }},
        {"a cell drains", [](FaceSectionTest& t) { t.P[0] = 0.0; }},
    };
    for (const SectionStep& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(*this);
        TRANSPART(*st, *pt, CellWidths{rowext, colext}, dz, A, P, kr, kc, kl, flag, code, kh,
                  Pold, A, 0, SW, irock, K, 0, &kept);
        run(0, 0);
        for (std::size_t c = 0; c < n; ++c) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(kr[c]), std::bit_cast<std::uint64_t>(arow[c])) << c;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(kc[c]), std::bit_cast<std::uint64_t>(acol[c])) << c;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(kl[c]), std::bit_cast<std::uint64_t>(alay[c])) << c;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(kh[c]), std::bit_cast<std::uint64_t>(heff[c])) << c;
        }
    }
    EXPECT_TRUE(kept.marked);  // the last call formed only the changed faces
}

// Widths held one a row and one a column (CellWidths::per_cell off) give the
// sections, bit for bit, of the same widths spread over every cell, in each
// thickness setting, with and without the harmonic mean.
TEST_F(FaceSectionTest, WidthsPerRowAndColumnGiveTheSectionsOfWidthsPerCell) {
    const std::vector<double> rows = {4.0, 7.0, 2.5}, columns = {5.0, 1.5, 9.0, 3.0};
    struct Case {
        char stepmode;
        int switch_, nincrement;
    };
    for (const Case& k : {Case{' ', -1, 0}, Case{' ', -1, 1}, Case{'u', 0, 0}, Case{'u', 0, 1}}) {
        SCOPED_TRACE(std::string(1, k.stepmode) + " " + std::to_string(k.nincrement));
        layout(3, 4, 2);
        st->SCHALTER.STEPMODE = k.stepmode;
        st->STEUERCOM.TWFACTOR = 0.5;
        const auto n = std::size_t(st->STEUERCOM.NCELL);
        for (std::size_t c = 0; c < n; ++c) {
            rowext[c] = rows[c / 4 % 3], colext[c] = columns[c % 4];
            dz[c] = 6.0 + double(c % 5);
            K[c] = 1.0E-12 * double(1 + c % 3);
            P[c] = 1.0E5 + 1000.0 * G * (0.7 * double(c % 7) - 2.0);
            Pold[c] = P[c] + 500.0 * double(c % 3);
        }
        code[5] = 0;
        run(k.switch_, k.nincrement);
        const std::vector<double> r = arow, cl = acol, l = alay, h = heff;
        std::vector<double> kr(n, -1.0), kc(n, -1.0), kl(n, -1.0), kh(n, -1.0);
        TRANSPART(*st, *pt, CellWidths{rows, columns, 4, 3, false}, dz, A, P, kr, kc, kl, flag,
                  code, kh, Pold, A, k.switch_, SW, irock, K, k.nincrement);
        EXPECT_NE(r, std::vector<double>(n, 0.0));
        const auto bits = [](double x) { return std::bit_cast<std::uint64_t>(x); };
        for (std::size_t c = 0; c < n; ++c) {
            EXPECT_EQ(bits(kr[c]), bits(r[c])) << c;
            EXPECT_EQ(bits(kc[c]), bits(cl[c])) << c;
            EXPECT_EQ(bits(kl[c]), bits(l[c])) << c;
            EXPECT_EQ(bits(kh[c]), bits(h[c])) << c;
        }
    }
}

// At full thickness the stored saturated thickness is THICK where the code
// is not 0 and 0 elsewhere, and an empty heff (left unwritten) gives the
// same sections bit for bit, with and without the harmonic mean.
TEST_F(FaceSectionTest, FullThicknessWithoutHeffGivesTheSameSections) {
    for (const int nincrement : {0, 1}) {
        SCOPED_TRACE(nincrement);
        layout(3, 4, 2);
        const auto n = std::size_t(st->STEUERCOM.NCELL);
        for (std::size_t c = 0; c < n; ++c) {
            dz[c] = 6.0 + double(c % 5);
            K[c] = 1.0E-12 * double(1 + c % 3);
        }
        code[5] = 0, code[9] = -1, code[17] = 0;
        run(-1, nincrement);
        const auto bits = [](double x) { return std::bit_cast<std::uint64_t>(x); };
        for (std::size_t c = 0; c < n; ++c)
            EXPECT_EQ(bits(heff[c]), bits(code[c] != 0 ? dz[c] : 0.0)) << c;
        std::vector<double> kr(n, -1.0), kc(n, -1.0), kl(n, -1.0);
        TRANSPART(*st, *pt, CellWidths{rowext, colext}, dz, A, P, kr, kc, kl, flag, code, {}, Pold,
                  A, -1, SW, irock, K, nincrement);
        for (std::size_t c = 0; c < n; ++c) {
            EXPECT_EQ(bits(kr[c]), bits(arow[c])) << c;
            EXPECT_EQ(bits(kc[c]), bits(acol[c])) << c;
            EXPECT_EQ(bits(kl[c]), bits(alay[c])) << c;
        }
    }
}

// The sections formed from the geometry (FormedFaces, read where
// COND1..3 are not held) are TRANSPART's at full thickness bit for bit: widths
// per cell and per row and column, arithmetic and harmonic means (widths and
// thicknesses that differ by more than 10 %), cells of code 0 and a cell of
// no thickness. The last layer has no face below (0 formed, not written).
TEST_F(FaceSectionTest, SectionsFormedFromTheGeometryAreTransparts) {
    const std::vector<double> rows = {4.0, 9.0, 4.5}, columns = {5.0, 5.2, 12.0, 1.0};
    for (const bool per_cell : {true, false})
    for (const int nincrement : {0, 1}) {
        SCOPED_TRACE(std::to_string(per_cell) + " " + std::to_string(nincrement));
        layout(3, 4, 3);
        const auto n = std::size_t(st->STEUERCOM.NCELL);
        for (std::size_t c = 0; c < n; ++c) {
            rowext[c] = rows[c / 4 % 3], colext[c] = columns[c % 4];
            dz[c] = 6.0 + double(c % 5) * 1.7;
            K[c] = 1.0E-12 * double(1 + c % 3);
        }
        dz[14] = 0.0;
        K[20] = 0.0;
        code[5] = 0, code[9] = -1, code[30] = 0;
        const CellWidths widths = per_cell ? CellWidths{rowext, colext}
                                           : CellWidths{rows, columns, 4, 3, false};
        std::vector<double> kr(n, -1.0), kc(n, -1.0), kl(n, -1.0);
        TRANSPART(*st, *pt, widths, dz, A, P, kr, kc, kl, flag, code, {}, Pold, A, -1, SW, irock,
                  K, nincrement);
        const FormedFaces formed{widths, dz, K, code, 3, 4, 3, nincrement >= 1};
        const auto bits = [](double x) { return std::bit_cast<std::uint64_t>(x); };
        for (std::size_t c = 0; c < n; ++c) {
            EXPECT_EQ(bits(formed.row(c)), bits(kr[c])) << c;
            EXPECT_EQ(bits(formed.column(c)), bits(kc[c])) << c;
            if (c < 24)
                EXPECT_EQ(bits(formed.layer(c)), bits(kl[c])) << c;
            else
                EXPECT_EQ(bits(formed.layer(c)), bits(0.0)) << c;
        }
    }
}

// The sections formed at the saturated thicknesses (FormedFaces given
// HINPUT and the thin cells, read where COND1..3 are not held in a run of the
// flow-mode letter 'u') are TRANSPART's bit for bit over a sequence of calls
// that keep what they can: TRANSPART without face arrays writes the same
// thicknesses and the thin cells' bits. Widths per cell and per row and
// column, arithmetic and harmonic means, and a cell of code 0 whose own
// thickness turns the weights of the face to the next column above it.
TEST_F(FaceSectionTest, SectionsFormedAtSaturatedThicknessesAreTransparts) {
    const std::vector<double> rows = {4.0, 9.0, 4.5}, columns = {5.0, 5.2, 12.0, 1.0};
    const std::vector<SectionStep> steps = {
        {"first call", [](FaceSectionTest&) {}},
        {"nothing changed", [](FaceSectionTest&) {}},
        {"one cell's level rises", [](FaceSectionTest& t) { t.P[6] += 5000.0; }},
        {"the inactive cell fills up", [](FaceSectionTest& t) { t.P[5] = 1.0E7; }},
        {"the inactive cell drains", [](FaceSectionTest& t) { t.P[5] = 0.0; }},
        {"a cell turns inactive", [](FaceSectionTest& t) { t.code[2] = 0; }},
        {"it turns active again", [](FaceSectionTest& t) { t.code[2] = 1; }},
        {"the levels mix by weight", [](FaceSectionTest& t) { t.st->STEUERCOM.TWFACTOR = 0.3; }},
    };
    for (const bool per_cell : {true, false})
    for (const int nincrement : {0, 1}) {
        SCOPED_TRACE(std::to_string(per_cell) + " " + std::to_string(nincrement));
        layout(3, 4, 2);
        st->SCHALTER.STEPMODE = 'u';
        st->STEUERCOM.TWFACTOR = 1.0;
        const auto n = std::size_t(st->STEUERCOM.NCELL);
        for (std::size_t c = 0; c < n; ++c) {
            rowext[c] = rows[c / 4 % 3], colext[c] = columns[c % 4];
            dz[c] = 6.0 + double(c % 5) * 1.7;
            K[c] = 1.0E-12 * double(1 + c % 3);
            P[c] = 1.0E5 + 1000.0 * G * (0.9 * double(c % 7) - 2.5);
            Pold[c] = P[c] + 700.0 * double(c % 3);
        }
        // Cell 1 and its column neighbour 2 full, the cell below 1 (5) of
        // code 0 and thin.
        P[1] = P[2] = Pold[1] = Pold[2] = 1.0E7;
        code[5] = 0;
        const CellWidths widths = per_cell ? CellWidths{rowext, colext}
                                           : CellWidths{rows, columns, 4, 3, false};
        FaceSectionsKept kept;
        kept.cells.assign(n, 0);
        std::vector<double> h(n, -1.0);
        std::vector<std::uint64_t> thin(1, ~std::uint64_t(0));
        const auto bits = [](double x) { return std::bit_cast<std::uint64_t>(x); };
        for (const SectionStep& step : steps) {
            SCOPED_TRACE(step.what);
            step.change(*this);
            run(0, nincrement);
            TRANSPART(*st, *pt, widths, dz, A, P, {}, {}, {}, flag, code, h, Pold, A, 0, SW,
                      irock, K, nincrement, &kept, thin);
            const FormedFaces formed{widths, dz, K, code, 3, 4, 2, nincrement >= 1, h,
                                            thin};
            for (std::size_t c = 0; c < n; ++c) {
                EXPECT_EQ(bits(h[c]), bits(heff[c])) << c;
                EXPECT_EQ(bits(formed.row(c)), bits(arow[c])) << c;
                EXPECT_EQ(bits(formed.column(c)), bits(acol[c])) << c;
                EXPECT_EQ(bits(formed.layer(c)), bits(c < 12 ? alay[c] : 0.0)) << c;
            }
        }
        EXPECT_TRUE(kept.marked);
        EXPECT_NE(thin[0], 0u);
    }
}

}  // namespace
}  // namespace brisol::testing
