// Compares preconditioners on the flow systems of the flow benchmark: Brisol's
// own solver (LBCGSOLVE, incomplete-Cholesky conjugate gradients in banded
// form) against conjugate gradients preconditioned with hypre's algebraic
// multigrid BoomerAMG and its structured multigrid PFMG. A measurement tool,
// not part of the programs.
//
// The systems are those of scripts/bench_flow_model.py (two confined layers of
// N x N cells of 20 m, the outer ring fixed, five wells, recharge, 10 days in
// 20 steps of factor 1.2; "steps200": 200 equal steps; "hetero": lognormal K
// per block of 10 x 10 cells, a draw of its own), in heads (m): each step
// solves for the change of head from the start of the step. Every solver
// stops at the change test of 9.2e-6 m (Brisol's) or at a residual norm that
// gives the same largest error against a tight solve; the tool prints
// iterations, set-up and solve cpu time and the largest error of each
// (--without-boomeramg leaves BoomerAMG out: minutes at 1000 x 1000). Built
// on request:
//   SOLVER_COMPARE=1 bash scripts/install-deps.sh
//   cmake --preset release -DSUITE_SOLVER_COMPARE=ON
//   cmake --build --preset release --target solver_compare
//   build/release/tools/solver_compare/solver_compare [--without-boomeramg] CASE ...
#include <HYPRE.h>
#include <HYPRE_IJ_mv.h>
#include <HYPRE_krylov.h>
#include <HYPRE_parcsr_ls.h>
#include <HYPRE_struct_ls.h>
#include <mpi.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "brisol/flowsolution/sparse_solver.h"
#include "brisol/model/records.h"

namespace {

double cpu_now() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

constexpr double DX = 20.0, LEAK = 1.0e-7, RECH = 2.0e-9, PERIOD = 864000.0, HCLOSE = 9.2e-6;
constexpr double TOPS[3] = {0.0, -10.0, -30.0};
constexpr double K[2] = {1.0e-4, 2.0e-4}, S[2] = {1.0e-4, 2.0e-4};

struct Model {
    int n = 300, steps = 20;
    double factor = 1.2;
    bool hetero = false;
    std::vector<double> kx[2];  // K per cell of each layer
    std::vector<int> unknown;   // unknown number of each cell, -1 fixed
    std::vector<int> cell;      // cell of each unknown
    std::vector<double> q;      // well and recharge rates of each cell (m3/s)
};

Model make_model(const std::string& name) {
    Model m;
    if (name == "steps200") m.steps = 200, m.factor = 1.0;
    else if (name == "hetero") m.hetero = true;
    else m.n = std::stoi(name);
    const int n = m.n, nc = n * n;
    for (int k = 0; k < 2; ++k) {
        m.kx[k].assign(nc, K[k]);
        if (!m.hetero) continue;
        std::mt19937 rng(1234 + k);
        std::normal_distribution<double> g(0.0, 1.0);
        const int nb = (n + 9) / 10;
        std::vector<double> f(nb * nb);
        for (double& v : f) v = std::exp(g(rng));
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) m.kx[k][i * n + j] *= f[(i / 10) * nb + j / 10];
    }
    m.unknown.assign(2 * nc, -1);
    for (int k = 0; k < 2; ++k)
        for (int i = 1; i < n - 1; ++i)
            for (int j = 1; j < n - 1; ++j) {
                m.unknown[k * nc + i * n + j] = int(m.cell.size());
                m.cell.push_back(k * nc + i * n + j);
            }
    m.q.assign(2 * nc, 0.0);
    for (int c = 0; c < nc; ++c) m.q[c] = RECH * DX * DX;
    const int a = n / 4, b = n / 2, c = (3 * n) / 4;
    for (auto [r, s] : {std::pair{a, a}, {a, c}, {c, a}, {c, c}}) m.q[nc + r * n + s] -= 0.02;
    m.q[b * n + b] += 0.01;
    return m;
}

// Conductance between two cells of one layer (harmonic mean of the transmissivities).
double horizontal(const Model& m, int k, int c1, int c2) {
    const double t1 = m.kx[k][c1] * (TOPS[k] - TOPS[k + 1]), t2 = m.kx[k][c2] * (TOPS[k] - TOPS[k + 1]);
    return 2.0 * t1 * t2 / (t1 + t2);
}

// The system of one step in Brisol's row-indexed storage (1-based positions).
struct System {
    int n = 0;
    std::vector<double> SA;
    std::vector<int> IA;
    std::vector<double> store;  // storage coefficient times area over dt of each unknown
};

System assemble(const Model& m, double dt) {
    System s;
    const int n = m.n, nc = n * n, nu = int(m.cell.size());
    s.n = nu;
    s.SA.assign(nu + 1, 0.0);
    s.IA.assign(nu + 1, 0);
    s.store.assign(nu, 0.0);
    std::vector<std::pair<int, double>> row;
    for (int u = 0; u < nu; ++u) {
        const int c = m.cell[u], k = c / nc, ij = c % nc;
        row.clear();
        double diag = 0.0;
        auto link = [&](int other, double cond) {
            diag += cond;
            if (m.unknown[other] >= 0) row.push_back({m.unknown[other], cond});
        };
        if (k == 1) link(c - nc, LEAK * DX * DX);
        link(c - n, horizontal(m, k, ij, ij - n));
        link(c - 1, horizontal(m, k, ij, ij - 1));
        link(c + 1, horizontal(m, k, ij, ij + 1));
        link(c + n, horizontal(m, k, ij, ij + n));
        if (k == 0) link(c + nc, LEAK * DX * DX);
        s.store[u] = S[k] * DX * DX / dt;
        s.SA[u] = diag + s.store[u];
        s.IA[u] = int(s.SA.size()) + 1;
        for (auto [col, v] : row) {
            s.SA.push_back(-v);
            s.IA.push_back(col + 1);
        }
    }
    s.IA[nu] = int(s.SA.size()) + 1;
    s.IA[0] = nu + 2;
    s.IA.resize(s.SA.size());
    return s;
}

// Residual of the step at heads h (start of step hold): b = Q + S A / dt (hold - h) - A h part.
void residual(const Model& m, const System& s, const std::vector<double>& h,
              const std::vector<double>& hold, std::vector<double>& b) {
    const int n = m.n, nc = n * n;
    for (int u = 0; u < s.n; ++u) {
        const int c = m.cell[u], k = c / nc, ij = c % nc;
        double r = m.q[c] + s.store[u] * (hold[c] - h[c]);
        auto flow = [&](int other, double cond) { r += cond * (h[other] - h[c]); };
        if (k == 1) flow(c - nc, LEAK * DX * DX);
        flow(c - n, horizontal(m, k, ij, ij - n));
        flow(c - 1, horizontal(m, k, ij, ij - 1));
        flow(c + 1, horizontal(m, k, ij, ij + 1));
        flow(c + n, horizontal(m, k, ij, ij + n));
        if (k == 0) flow(c + nc, LEAK * DX * DX);
        b[u] = r;
    }
}

struct Tally {
    long iterations = 0;
    double setup = 0.0, solve = 0.0, error = 0.0;
};

// A tight solve of the same system: the reference of the errors.
void reference(brisol::State& st, const System& s, const std::vector<double>& b,
               std::vector<double>& x, brisol::SolverWork& w) {
    std::fill(x.begin(), x.end(), 0.0);
    int code = 0;
    double xMax = 0.0, dxMax = 0.0;
    std::vector<double> off(s.n, 0.0);
    brisol::LBCGSOLVE(st, s.n, b, x, s.SA, s.IA, code, w, 1.0e-12, xMax, dxMax, 0.0,
                      int(s.SA.size()) + 1, int(s.SA.size()), 5000, 0, off, 0);
}

// hypre's IJ form of the system (0-based rows).
struct IJSystem {
    HYPRE_IJMatrix A;
    HYPRE_ParCSRMatrix parA;
    HYPRE_IJVector b, x;
    HYPRE_ParVector parb, parx;
};

IJSystem to_hypre(const System& s) {
    IJSystem h{};
    const int nu = s.n;
    HYPRE_IJMatrixCreate(MPI_COMM_WORLD, 0, nu - 1, 0, nu - 1, &h.A);
    HYPRE_IJMatrixSetObjectType(h.A, HYPRE_PARCSR);
    std::vector<HYPRE_Int> sizes(nu);
    for (int i = 0; i < nu; ++i) sizes[i] = 1 + s.IA[i + 1] - s.IA[i];
    HYPRE_IJMatrixSetRowSizes(h.A, sizes.data());
    HYPRE_IJMatrixInitialize(h.A);
    std::vector<HYPRE_BigInt> cols;
    std::vector<double> vals;
    for (int i = 0; i < nu; ++i) {
        cols.assign(1, i);
        vals.assign(1, s.SA[i]);
        const int end = s.IA[i + 1];
        for (int k = s.IA[i]; k < end; ++k) {
            cols.push_back(s.IA[k - 1] - 1);
            vals.push_back(s.SA[k - 1]);
        }
        HYPRE_Int nn = HYPRE_Int(cols.size());
        HYPRE_BigInt row = i;
        HYPRE_IJMatrixSetValues(h.A, 1, &nn, &row, cols.data(), vals.data());
    }
    HYPRE_IJMatrixAssemble(h.A);
    HYPRE_IJMatrixGetObject(h.A, (void**)&h.parA);
    for (auto* v : {&h.b, &h.x}) {
        HYPRE_IJVectorCreate(MPI_COMM_WORLD, 0, nu - 1, v);
        HYPRE_IJVectorSetObjectType(*v, HYPRE_PARCSR);
        HYPRE_IJVectorInitialize(*v);
    }
    return h;
}

void free_hypre(IJSystem& h) {
    HYPRE_IJMatrixDestroy(h.A);
    HYPRE_IJVectorDestroy(h.b);
    HYPRE_IJVectorDestroy(h.x);
}

// PCG with BoomerAMG on the IJ system; tol the relative residual norm.
int boomer_solve(IJSystem& h, const std::vector<double>& b, std::vector<double>& x, double tol,
                 double& setup, double& solve, int agg) {
    const int nu = int(b.size());
    std::vector<HYPRE_BigInt> rows(nu);
    for (int i = 0; i < nu; ++i) rows[i] = i;
    std::fill(x.begin(), x.end(), 0.0);
    HYPRE_IJVectorSetValues(h.b, nu, rows.data(), b.data());
    HYPRE_IJVectorSetValues(h.x, nu, rows.data(), x.data());
    HYPRE_IJVectorAssemble(h.b);
    HYPRE_IJVectorAssemble(h.x);
    HYPRE_IJVectorGetObject(h.b, (void**)&h.parb);
    HYPRE_IJVectorGetObject(h.x, (void**)&h.parx);
    HYPRE_Solver pcg, amg;
    HYPRE_ParCSRPCGCreate(MPI_COMM_WORLD, &pcg);
    HYPRE_PCGSetMaxIter(pcg, 500);
    HYPRE_PCGSetTol(pcg, tol);
    HYPRE_PCGSetTwoNorm(pcg, 1);
    HYPRE_BoomerAMGCreate(&amg);
    HYPRE_BoomerAMGSetCoarsenType(amg, 10);  // HMIS
    HYPRE_BoomerAMGSetInterpType(amg, 6);    // extended+i
    HYPRE_BoomerAMGSetPMaxElmts(amg, 4);
    HYPRE_BoomerAMGSetAggNumLevels(amg, agg);
    HYPRE_BoomerAMGSetStrongThreshold(amg, 0.25);
    HYPRE_BoomerAMGSetRelaxType(amg, 6);     // symmetric Gauss-Seidel
    HYPRE_BoomerAMGSetNumSweeps(amg, 1);
    HYPRE_BoomerAMGSetMaxIter(amg, 1);
    HYPRE_BoomerAMGSetTol(amg, 0.0);
    HYPRE_BoomerAMGSetPrintLevel(amg, 0);
    HYPRE_PCGSetPrecond(pcg, (HYPRE_PtrToSolverFcn)HYPRE_BoomerAMGSolve,
                        (HYPRE_PtrToSolverFcn)HYPRE_BoomerAMGSetup, amg);
    double t0 = cpu_now();
    HYPRE_ParCSRPCGSetup(pcg, h.parA, h.parb, h.parx);
    double t1 = cpu_now();
    HYPRE_ParCSRPCGSolve(pcg, h.parA, h.parb, h.parx);
    double t2 = cpu_now();
    setup += t1 - t0;
    solve += t2 - t1;
    HYPRE_Int its = 0;
    HYPRE_PCGGetNumIterations(pcg, &its);
    HYPRE_IJVectorGetValues(h.x, nu, rows.data(), x.data());
    HYPRE_BoomerAMGDestroy(amg);
    HYPRE_ParCSRPCGDestroy(pcg);
    return its;
}

// PCG with PFMG on the structured grid of all cells (fixed cells: identity rows).
struct StructSystem {
    HYPRE_StructGrid grid;
    HYPRE_StructStencil stencil;
    HYPRE_StructMatrix A;
    HYPRE_StructVector b, x;
};

StructSystem to_struct(const Model& m, const System& s) {
    StructSystem h{};
    const int n = m.n;
    HYPRE_Int lo[3] = {0, 0, 0}, hi[3] = {n - 1, n - 1, 1};
    HYPRE_StructGridCreate(MPI_COMM_WORLD, 3, &h.grid);
    HYPRE_StructGridSetExtents(h.grid, lo, hi);
    HYPRE_StructGridAssemble(h.grid);
    HYPRE_Int offs[7][3] = {{0, 0, 0}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    HYPRE_StructStencilCreate(3, 7, &h.stencil);
    for (int e = 0; e < 7; ++e) HYPRE_StructStencilSetElement(h.stencil, e, offs[e]);
    HYPRE_StructMatrixCreate(MPI_COMM_WORLD, h.grid, h.stencil, &h.A);
    HYPRE_StructMatrixInitialize(h.A);
    const int nc = n * n, total = 2 * nc;
    std::vector<double> vals(std::size_t(7) * total, 0.0);
    for (int c = 0; c < total; ++c) {
        const int u = m.unknown[c];
        double* v = &vals[std::size_t(7) * c];
        if (u < 0) { v[0] = 1.0; continue; }
        v[0] = s.SA[u];
        const int end = s.IA[u + 1];
        for (int k = s.IA[u]; k < end; ++k) {
            const int other = m.cell[s.IA[k - 1] - 1], d = other - c;
            const int e = d == -1 ? 1 : d == 1 ? 2 : d == -n ? 3 : d == n ? 4 : d == -nc ? 5 : 6;
            v[e] = s.SA[k - 1];
        }
    }
    HYPRE_Int entries[7] = {0, 1, 2, 3, 4, 5, 6};
    HYPRE_StructMatrixSetBoxValues(h.A, lo, hi, 7, entries, vals.data());
    HYPRE_StructMatrixAssemble(h.A);
    for (auto* v : {&h.b, &h.x}) {
        HYPRE_StructVectorCreate(MPI_COMM_WORLD, h.grid, v);
        HYPRE_StructVectorInitialize(*v);
    }
    return h;
}

void free_struct(StructSystem& h) {
    HYPRE_StructMatrixDestroy(h.A);
    HYPRE_StructVectorDestroy(h.b);
    HYPRE_StructVectorDestroy(h.x);
    HYPRE_StructStencilDestroy(h.stencil);
    HYPRE_StructGridDestroy(h.grid);
}

int pfmg_solve(const Model& m, StructSystem& h, const std::vector<double>& b, std::vector<double>& x,
               double tol, double& setup, double& solve) {
    const int n = m.n, total = 2 * n * n;
    std::vector<double> bb(total, 0.0), xx(total, 0.0);
    for (int u = 0; u < int(b.size()); ++u) bb[m.cell[u]] = b[u];
    HYPRE_Int lo[3] = {0, 0, 0}, hi[3] = {n - 1, n - 1, 1};
    HYPRE_StructVectorSetBoxValues(h.b, lo, hi, bb.data());
    HYPRE_StructVectorSetBoxValues(h.x, lo, hi, xx.data());
    HYPRE_StructVectorAssemble(h.b);
    HYPRE_StructVectorAssemble(h.x);
    HYPRE_StructSolver pcg, pf;
    HYPRE_StructPCGCreate(MPI_COMM_WORLD, &pcg);
    HYPRE_StructPCGSetMaxIter(pcg, 500);
    HYPRE_StructPCGSetTol(pcg, tol);
    HYPRE_StructPCGSetTwoNorm(pcg, 1);
    HYPRE_StructPFMGCreate(MPI_COMM_WORLD, &pf);
    HYPRE_StructPFMGSetMaxIter(pf, 1);
    HYPRE_StructPFMGSetTol(pf, 0.0);
    HYPRE_StructPFMGSetZeroGuess(pf);
    HYPRE_StructPFMGSetRelaxType(pf, 2);  // symmetric red-black Gauss-Seidel
    HYPRE_StructPFMGSetRAPType(pf, 1);    // non-Galerkin (cheap coarse operators)
    HYPRE_StructPFMGSetNumPreRelax(pf, 1);
    HYPRE_StructPFMGSetNumPostRelax(pf, 1);
    HYPRE_StructPCGSetPrecond(pcg, HYPRE_StructPFMGSolve, HYPRE_StructPFMGSetup, pf);
    double t0 = cpu_now();
    HYPRE_StructPCGSetup(pcg, h.A, h.b, h.x);
    double t1 = cpu_now();
    HYPRE_StructPCGSolve(pcg, h.A, h.b, h.x);
    double t2 = cpu_now();
    setup += t1 - t0;
    solve += t2 - t1;
    HYPRE_Int its = 0;
    HYPRE_StructPCGGetNumIterations(pcg, &its);
    HYPRE_StructVectorGetBoxValues(h.x, lo, hi, xx.data());
    for (int u = 0; u < int(b.size()); ++u) x[u] = xx[m.cell[u]];
    HYPRE_StructPFMGDestroy(pf);
    HYPRE_StructPCGDestroy(pcg);
    return its;
}

double largest_error(const std::vector<double>& a, const std::vector<double>& b) {
    double e = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) e = std::max(e, std::abs(a[i] - b[i]));
    return e;
}

void run_case(const std::string& name, bool boomer) {
    Model m = make_model(name);
    const int nu = int(m.cell.size()), total = 2 * m.n * m.n;
    brisol::State st;
    std::vector<double> h(total, 50.0), hold(total, 50.0), b(nu), x(nu), xref(nu);
    std::vector<double> p(nu), r(nu), z(nu), pv(nu), next(nu), further(4 * nu);
    std::vector<int> fcol(4 * nu);
    brisol::SolverWork w{p, p, r, r, z, z, pv, next, further, fcol};
    Tally ic, amg, agg, pfmg, guess;
    std::vector<double> prevdx(nu, 0.0);
    double dt = PERIOD * (m.factor == 1.0 ? 1.0 / m.steps
                                          : (m.factor - 1.0) / (std::pow(m.factor, m.steps) - 1.0));
    double tol_amg = 1e-2, tol_pfmg = 1e-2;
    for (int step = 0; step < m.steps; ++step, dt *= m.factor) {
        const double ta = cpu_now();
        System s = assemble(m, dt);
        (void)ta;
        hold = h;
        residual(m, s, h, hold, b);
        reference(st, s, b, xref, w);
        // Brisol's solver as the flow iteration calls it.
        std::fill(x.begin(), x.end(), 0.0);
        std::vector<double> off(nu);
        for (int u = 0; u < nu; ++u) off[u] = h[m.cell[u]];
        int code = 0;
        double xMax = 0.0, dxMax = 0.0;
        const double t0 = cpu_now();
        brisol::LBCGSOLVE(st, nu, b, x, s.SA, s.IA, code, w, HCLOSE, xMax, dxMax, 0.0,
                          int(s.SA.size()) + 1, int(s.SA.size()), 1000, 0, off, 1);
        ic.solve += cpu_now() - t0;
        ic.iterations += code;
        ic.error = std::max(ic.error, largest_error(x, xref));
        const double target = std::max(largest_error(x, xref), 1e-7);
        // Brisol's solver from the last step's change (the start the flow
        // iteration takes).
        {
            for (int u = 0; u < nu; ++u) x[u] = prevdx[u];
            const double t1 = cpu_now();
            brisol::LBCGSOLVE(st, nu, b, x, s.SA, s.IA, code, w, HCLOSE, xMax, dxMax, 0.0,
                              int(s.SA.size()) + 1, int(s.SA.size()), 1000, 0, off, 1);
            guess.solve += cpu_now() - t1;
            guess.iterations += code;
            guess.error = std::max(guess.error, largest_error(x, xref));
            prevdx = xref;
        }
        // BoomerAMG (without and with aggressive coarsening on the first level),
        // PFMG: the tolerance is lowered until the error is no larger than
        // that of Brisol's solver.
        for (auto [tally, mode] : {std::pair{&amg, 0}, {&agg, 1}, {&pfmg, 2}}) {
            if (mode < 2 && !boomer) continue;
            double& tol = mode == 2 ? tol_pfmg : tol_amg;
            for (int tries = 0;; ++tries) {
                Tally one;
                int its = 0;
                if (mode < 2) {
                    IJSystem hs = to_hypre(s);
                    its = boomer_solve(hs, b, x, tol, one.setup, one.solve, mode);
                    free_hypre(hs);
                } else {
                    StructSystem hs = to_struct(m, s);
                    its = pfmg_solve(m, hs, b, x, tol, one.setup, one.solve);
                    free_struct(hs);
                }
                const double e = largest_error(x, xref);
                if (e <= 1.5 * target || tries > 6) {
                    tally->iterations += its;
                    tally->setup += one.setup;
                    tally->solve += one.solve;
                    tally->error = std::max(tally->error, e);
                    break;
                }
                tol /= 4.0;
            }
        }
        for (int u = 0; u < nu; ++u) h[m.cell[u]] += xref[u];
    }
    std::printf("case %s: %d unknowns, %d steps\n", name.c_str(), nu, m.steps);
    auto line = [](const char* what, const Tally& t) {
        std::printf("  %-34s iterations %6ld  set-up %7.3f s  solve %7.3f s  total %7.3f s  largest error %.2e m\n",
                    what, t.iterations, t.setup, t.solve, t.setup + t.solve, t.error);
    };
    line("Brisol LBCGSOLVE (MIC banded)", ic);
    line("Brisol LBCGSOLVE, last change start", guess);
    if (boomer) {
        line("hypre PCG + BoomerAMG (HMIS, ext+i)", amg);
        line("hypre PCG + BoomerAMG (aggressive)", agg);
    }
    line("hypre PCG + PFMG (structured)", pfmg);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    MPI_Init(&argc, &argv);
    HYPRE_Init();
    bool boomer = true;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--without-boomeramg")
            boomer = false;
        else
            run_case(argv[i], boomer);
    }
    HYPRE_Finalize();
    MPI_Finalize();
    return 0;
}
