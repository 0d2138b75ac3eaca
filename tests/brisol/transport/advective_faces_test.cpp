// ADVFACES on lines of 1 m cells of water (1000 kg/m3): the stencil handed to
// PARA against a direct call with the Péclet number worked out by hand,
// divides, the first-row faces, the last forward faces, one-cell directions,
// unusable neighbours, forced upwind faces and cells outside the system.
#include "brisol/transport/advective_faces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "brisol/transport/face_scheme.h"
#include "common/stop.h"

namespace brisol_test {
namespace {

using namespace brisol;

double water(const State&, PropertyTables&, std::span<const double>, int, std::span<const double>) {
    return 1000.0;
}

struct Grid {
    State st;
    std::size_t n;
    std::vector<double> ones, field, fr, fc, fl, qr, qc, ql, al, trpt, trpv, dm, retard, theta, zero;
    std::vector<int> code, code2, supp, ibound;
    Grid(int nlay, int nrow, int ncol) {
        preset_records(st);
        auto& sc = st.STEUERCOM;
        sc.NLAY = nlay, sc.NROW = nrow, sc.NCOL = ncol;
        sc.NCELL = nlay * nrow * ncol;
        sc.cnoad = 0.0;
        n = std::size_t(sc.NCELL);
        for (auto* v : {&ones, &field, &fr, &fc, &fl, &qr, &qc, &ql, &al, &dm, &retard, &theta, &zero})
            v->assign(n, 0.0);
        ones.assign(n, 1.0);
        al.assign(n, 0.1);
        theta.assign(n, 0.3);
        retard.assign(n, 0.3);
        trpt.assign(std::size_t(nlay), 0.1);
        trpv.assign(std::size_t(nlay), 0.01);
        code.assign(n, 1), code2.assign(n, 0), supp.assign(n, 0), ibound.assign(n, 1);
        for (std::size_t m = 0; m < n; ++m) field[m] = 0.1 * double(m * m + 1);
    }
    AdvFacesArgs args(int noupwind = 1) {
        return AdvFacesArgs{ones, ones, ones, field, fr, fc, fl, code2, qr, qc, ql, al, trpt, trpv,
                            dm, retard, theta, al, supp, ibound, water, zero, zero, code, noupwind};
    }
    void run(int noupwind = 1) { ADVFACES(st, *st.properties, args(noupwind)); }
};

// A uniform flow of 1 m3 per time unit along five columns: velocity 1,
// D = 0.1 (dispersivity 0.1, no diffusion), Pe = 0.3 x 1 x 1 / (0.1 x 0.3) = 10.
TEST(AdvectiveFaces, StencilOfAUniformFlow) {
    for (const double cnoad : {0.0, 0.5, 1.0}) {
        SCOPED_TRACE(cnoad);
        for (const bool forward : {true, false}) {
            Grid g(1, 1, 5);
            g.st.STEUERCOM.cnoad = cnoad;
            g.qc.assign(5, forward ? 1000.0 : -1000.0);
            g.qc[4] = 0.0;
            g.run();
            const auto& c = g.field;
            auto para = [&](int mode, double x2, double c0, double c1, double c2, double cd) {
                double pe = 10.0, cf = 0.0;
                PARA(g.st, mode, 0.5, 0.0, -1.0, x2, 1.0, c0, c1, c2, cd, pe, cf);
                return cf;
            };
            if (forward) {
                // Cell 2 (third) has two cells behind it; cell 1 only one (x2 its back face).
                EXPECT_DOUBLE_EQ(g.fc[2], para(3, -2.0, c[2], c[1], c[0], c[3]));
                EXPECT_DOUBLE_EQ(g.fc[1], para(3, -1.5, c[1], c[0], c[0], c[2]));
                EXPECT_EQ(g.fc[0], c[0]);  // no flow through its back face: upwind
            } else {
                // The mirror image: cell 2's back face (entry 1) from cells 3 and 4.
                EXPECT_DOUBLE_EQ(g.fc[1], para(3, -2.0, c[2], c[3], c[4], c[1]));
                EXPECT_DOUBLE_EQ(g.fc[2], para(3, -1.5, c[3], c[4], c[4], c[2]));
            }
            EXPECT_EQ(g.fc[4], 0.0);  // the last forward face
            // One row and one layer: those faces take the cell values.
            EXPECT_EQ(g.fr, g.field);
            EXPECT_EQ(g.fl, g.field);
        }
    }
}

// A fixed-value inlet (code -1) at either end of a line of five cells, in each
// of the three directions: the face between the inlet and the first active
// cell carries the inlet's value whichever way the water runs.
TEST(AdvectiveFaces, InflowFaceOfAFixedInletCarriesItsValueInBothDirections) {
    const char* names[3] = {"rows", "columns", "layers"};
    for (int d = 0; d < 3; ++d) {
        for (const bool forward : {true, false}) {
            SCOPED_TRACE(std::string(names[d]) +
                         (forward ? ", towards the higher index" : ", towards the lower index"));
            Grid g(d == 2 ? 5 : 1, d == 0 ? 5 : 1, d == 1 ? 5 : 1);
            std::vector<double>* q[3] = {&g.qr, &g.qc, &g.ql};
            std::vector<double>* f[3] = {&g.fr, &g.fc, &g.fl};
            q[d]->assign(5, forward ? 1000.0 : -1000.0);
            (*q[d])[4] = 0.0;
            const std::size_t inlet = forward ? 0 : 4, face = forward ? 0 : 3;
            g.code[inlet] = -1;
            g.ibound[inlet] = -1;
            g.run();
            EXPECT_EQ((*f[d])[face], g.field[inlet]);
        }
    }
}

TEST(AdvectiveFaces, ReversedFlowBehindTheUpstreamCell) {
    Grid g(1, 1, 5);
    g.qc = {-1000.0, 1000.0, 1000.0, 1000.0, 0.0};
    g.run();
    double pe = 10.0, cf = 0.0;
    int mode = 2;  // the third point is the back face of the upstream cell
    PARA(g.st, mode, 0.5, 0.0, -1.0, -1.5, 1.0, g.field[2], g.field[1], g.field[1], g.field[3], pe,
         cf);
    EXPECT_DOUBLE_EQ(g.fc[2], cf);
}

TEST(AdvectiveFaces, DivideAndRowsWithoutInflow) {
    // A divide at the middle of five rows: its outflow faces carry its own value.
    Grid g(1, 5, 1);
    g.qr = {-1000.0, -1000.0, 1000.0, 1000.0, 0.0};
    g.run();
    EXPECT_EQ(g.fr[1], g.field[2]);
    EXPECT_EQ(g.fr[2], g.field[2]);
    EXPECT_EQ(g.fr[4], 0.0);
    // The first row has no flow through its back face: its forward outflow face
    // takes its own value.
    Grid h(1, 3, 1);
    h.qr = {1000.0, 1000.0, 0.0};
    h.run();
    EXPECT_EQ(h.fr[0], h.field[0]);
}

TEST(AdvectiveFaces, UnusableNeighboursCarryNoFlow) {
    for (const char* what : {"code 0", "ibound 0"}) {
        SCOPED_TRACE(what);
        Grid g(1, 1, 3);
        g.qc = {1000.0, 1000.0, 0.0};
        if (what[0] == 'c') g.code[2] = 0;
        else g.ibound[2] = 0;
        g.run();
        EXPECT_EQ(g.fc[1], g.field[1]);  // no downstream flow: upwind, not PARA
    }
}

TEST(AdvectiveFaces, ACellOfItsOwnNeverCallsPara) {
    Grid g(1, 1, 1);
    g.st.STEUERCOM.cnoad = 1.5;  // PARA would stop
    g.run();
    EXPECT_EQ(g.fr[0], g.field[0]);
    EXPECT_EQ(g.fc[0], g.field[0]);
    EXPECT_EQ(g.fl[0], g.field[0]);
}

TEST(AdvectiveFaces, ForcedUpwindAndCellsOutsideTheSystem) {
    // Suppression code 7: first-order upwind on every face of the cell.
    for (const int sup : {7, 30}) {
        Grid g(1, 1, 5);
        g.qc = {1000.0, 1000.0, 1000.0, 1000.0, 0.0};
        g.supp[2] = sup;
        g.run(0);
        EXPECT_EQ(g.fc[1], g.field[1]);
        EXPECT_EQ(g.fc[2], g.field[2]);
        Grid h(1, 1, 5);
        h.qc = g.qc;
        h.supp[2] = sup;
        h.run(1);  // the override switch keeps the scheme's values
        EXPECT_NE(h.fc[2], h.field[2]);
    }
    // Cells outside the system with a second code: the mean of two cells.
    Grid g(1, 1, 3);
    g.code = {0, 0, 1};
    g.code2 = {1, 1, 0};
    g.run();
    EXPECT_DOUBLE_EQ(g.fc[0], (g.field[0] + g.field[1]) / 2.0);
}

// Shared limiting of two fields along a line of eight cells without
// dispersion (Pe 1e10), scheme B: one rising and one falling front of
// different shapes, a third field that differs only in its seventh digit and
// a fourth of traces below the floor of 1e-12. Mode 1 lowers each face's
// share to the smallest share of the downstream value that a field's own
// limiting gives (the last two fields do not count);
// mode 2 then gives every field that share, so the face water of each field
// is the same mixture of the upstream and the downstream cell's water.
TEST(AdvectiveFaces, SharedLimitingGivesEveryFieldTheSameMixture) {
    const std::vector<std::vector<double>> fields = {
        {1.0, 1.0, 0.9, 0.5, 0.2, 0.1, 0.1, 0.1},
        {0.0, 0.1, 0.3, 0.35, 0.8, 1.0, 1.0, 1.0},
        {2.0, 2.0000001, 2.0, 2.0000002, 2.0, 2.0, 2.0000001, 2.0},
        {0.0, 1.0e-15, 0.0, 3.0e-15, 1.0e-16, 0.0, 2.0e-15, 0.0}};
    Grid g(1, 1, 8);
    g.st.STEUERCOM.cnoad = 0.5;
    g.al.assign(8, 0.0);
    g.qc.assign(8, 1000.0);
    g.qc[7] = 0.0;
    std::vector<double> share(3 * 8, 2.0), sr(8, 2.0), sl(8, 2.0);
    std::vector<std::vector<double>> own;
    for (const auto& f : fields) {
        g.field = f;
        AdvFacesArgs a = g.args();
        a.share_r = sr, a.share_c = std::span<double>(share).subspan(8, 8), a.share_l = sl;
        a.share = 1;
        a.share_floor = 1.0e-12;
        ADVFACES(g.st, *g.st.properties, a);
        own.push_back(g.fc);
    }
    const std::span<const double> w(share.data() + 8, 8);
    for (std::size_t m = 1; m + 1 < 8; ++m) {
        SCOPED_TRACE(m);
        double least = 2.0;  // unset: no field differs across the face
        for (std::size_t k = 0; k < 2; ++k)
            if (fields[k][m + 1] != fields[k][m])
                least = std::min(least, std::clamp((own[k][m] - fields[k][m]) /
                                                       (fields[k][m + 1] - fields[k][m]),
                                                   0.0, 1.0));
        EXPECT_DOUBLE_EQ(w[m], least);
    }
    EXPECT_EQ(w[0], 2.0);  // the first cell has no flow behind it: no PARA face
    for (std::size_t k = 0; k < fields.size(); ++k) {
        SCOPED_TRACE(k);
        g.field = fields[k];
        AdvFacesArgs a = g.args();
        a.share_r = sr, a.share_c = std::span<double>(share).subspan(8, 8), a.share_l = sl;
        a.share = 2;
        a.fixed_density = 1000.0;
        ADVFACES(g.st, *g.st.properties, a);
        EXPECT_EQ(g.fc[0], own[k][0]);
        for (std::size_t m = 1; m + 1 < 8; ++m)
            EXPECT_DOUBLE_EQ(g.fc[m], w[m] > 1.0 ? own[k][m]
                                                 : fields[k][m] + w[m] * (fields[k][m + 1] - fields[k][m]))
                << m;
        EXPECT_EQ(g.fc[7], 0.0);
    }
    // At least one face is limited further than one field's own value.
    int lowered = 0;
    for (std::size_t m = 1; m + 1 < 8; ++m)
        lowered += w[m] <= 1.0 && own[0][m] != fields[0][m] + w[m] * (fields[0][m + 1] - fields[0][m]);
    EXPECT_GT(lowered, 0);
}

// Kept face values: a call with the kept inputs gets the faces ADVFACES gives
// for them; a change of any input ADVFACES reads, each array of cells, a ratio
// of a layer, the upwind switch, the fixed density or cnoad, is no match; calls
// with shared limiting or a density function are not kept.
TEST(AdvectiveFaces, KeptFacesStandForACallWithTheKeptInputsOnly) {
    auto setup = [](Grid& g) {
        g.qr.assign(g.n, 600.0), g.qc.assign(g.n, -400.0);
        g.supp[4] = 7;
    };
    auto fixed = [](Grid& g) {
        AdvFacesArgs a = g.args(0);
        a.fixed_density = 1000.0;
        return a;
    };
    struct Case {
        const char* what;
        std::function<void(Grid&)> change;
    };
    const std::vector<Case> cases = {
        {"the same inputs", [](Grid&) {}},
        {"a value", [](Grid& g) { g.field[5] = std::nextafter(g.field[5], 1.0e9); }},
        {"a flow", [](Grid& g) { g.qc[2] = -0.0 - g.qc[2]; }},
        {"a flow along layers", [](Grid& g) { g.ql[0] = 1.0; }},
        {"a cell size", [](Grid& g) { g.ones[3] = 2.0; }},
        {"a diffusion coefficient", [](Grid& g) { g.dm[8] = 1.0e-9; }},
        {"a storage coefficient", [](Grid& g) { g.retard[1] = 0.5; }},
        {"a porosity", [](Grid& g) { g.theta[7] = 0.25; }},
        {"a dispersivity", [](Grid& g) { g.al[6] = 0.2; }},
        {"a ratio of a layer", [](Grid& g) { g.trpv[0] = 0.02; }},
        {"a transport code", [](Grid& g) { g.code[2] = -1; }},
        {"a second code", [](Grid& g) { g.code2[2] = 1; }},
        {"a flow code", [](Grid& g) { g.ibound[3] = 0; }},
        {"a suppression code", [](Grid& g) { g.supp[4] = 0; }},
        {"cnoad", [](Grid& g) { g.st.STEUERCOM.cnoad = 0.5; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Grid g(1, 3, 3), h(1, 3, 3);
        setup(g), setup(h);
        KeptFaces kept;
        kept.reserve(g.n, 1);
        ADVFACES(g.st, *g.st.properties, fixed(g));
        kept.keep(g.st, fixed(g));
        c.change(h);
        ADVFACES(h.st, *h.st.properties, fixed(h));
        const std::vector<double> fr = h.fr, fc = h.fc;
        std::fill(h.fr.begin(), h.fr.end(), -1.0);
        const bool same = std::string(c.what) == "the same inputs";
        EXPECT_EQ(kept.recall(h.st, fixed(h)), same);
        if (same) {
            EXPECT_EQ(h.fr, fr);
            EXPECT_EQ(h.fc, fc);
        } else {
            EXPECT_EQ(h.fr, std::vector<double>(h.n, -1.0));  // nothing written
        }
    }
    Grid g(1, 3, 3);
    setup(g);
    KeptFaces kept;
    kept.reserve(g.n, 1);
    AdvFacesArgs a = fixed(g);
    EXPECT_FALSE(kept.recall(g.st, a));
    a.noupwind = 1;
    kept.keep(g.st, a);
    EXPECT_TRUE(kept.recall(g.st, a));
    a.noupwind = 0;
    EXPECT_FALSE(kept.recall(g.st, a));
    a.fixed_density = 999.0;
    EXPECT_FALSE(kept.recall(g.st, a));
    AdvFacesArgs density = g.args(0);  // a density function: not kept
    kept.keep(g.st, density);
    EXPECT_FALSE(kept.recall(g.st, density));
    AdvFacesArgs shared = fixed(g);
    shared.share = 2;
    kept.keep(g.st, shared);
    EXPECT_FALSE(kept.recall(g.st, shared));
}

}  // namespace
}  // namespace brisol_test
