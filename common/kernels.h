// Vector kernels over plain arrays, each compiled for the wide registers and
// for the baseline (common/simd.h): the path of the run picks one; both give
// the same values.
#pragma once

#include <cstddef>
#include <cstdint>

namespace common::simd {

/// The largest |x(i)|, i < n (a value that is not a number is passed over);
/// x also into `copy` when not null.
double largest_magnitude(const double* x, int n, double* copy = nullptr);
double largest_magnitude_wide(const double* x, int n, double* copy = nullptr);
double largest_magnitude_plain(const double* x, int n, double* copy = nullptr);

/// x += dx over n values; `change` the largest |dx(i)| and `xmax` the
/// largest |x(i)| after it; the new x also into `copy` when not null.
void add_step(double* x, const double* dx, int n, double& change, double& xmax, double* copy);
void add_step_wide(double* x, const double* dx, int n, double& change, double& xmax, double* copy);
void add_step_plain(double* x, const double* dx, int n, double& change, double& xmax, double* copy);

/// The start s(i) = first(i) + (found(i) - then(i)), i < n (`then` null:
/// s(i) = first(i)), into `to` when not null; returns the largest
/// |s(i) - x(i)| when x is not null (a difference that is not a number is
/// passed over), otherwise 0. `to` may be x.
double moved_start(const double* first, const double* found, const double* then, const double* x,
                   double* to, int n);
double moved_start_wide(const double* first, const double* found, const double* then,
                        const double* x, double* to, int n);
double moved_start_plain(const double* first, const double* found, const double* then,
                         const double* x, double* to, int n);

/// The largest |a(i) - b(i)| / |b(i)|, i < n (a quotient that is not a
/// number is passed over), while it stays below `bound`; once the largest
/// so far reaches `bound` (the values are taken by blocks), that largest so
/// far, which is then at least `bound`.
double largest_relative_difference(const double* a, const double* b, int n, double bound);
double largest_relative_difference_wide(const double* a, const double* b, int n, double bound);
double largest_relative_difference_plain(const double* a, const double* b, int n, double bound);

/// The index of the first value of x(0 .. n-1) that is not finite (a NaN or
/// an Infinity), -1 when all are. Blocks of values are tested by their sums,
/// only the values from the first block whose sum is not finite one by one.
long first_not_finite(const double* x, std::size_t n);
long first_not_finite_wide(const double* x, std::size_t n);
long first_not_finite_plain(const double* x, std::size_t n);

/// The least and the largest of x(r * stride + i), i < count, r < rows, as
/// the running bounds t < lo ? t : lo and t > hi ? t : hi take them (a value
/// that is not a number is passed over); HUGE_VAL and -HUGE_VAL when there
/// are none. The order of the values changes neither.
void rows_range(const double* x, std::size_t stride, std::size_t count, std::size_t rows,
                double& lo, double& hi);
void rows_range_wide(const double* x, std::size_t stride, std::size_t count, std::size_t rows,
                     double& lo, double& hi);
void rows_range_plain(const double* x, std::size_t stride, std::size_t count, std::size_t rows,
                      double& lo, double& hi);

/// Inputs of storage_terms: per-cell arrays and the one density rho (kg/m3)
/// of a liquid at both levels (no pressure derivative).
struct StorageTermsIn {
    const double *S1, *S2, *delc, *delr, *dz, *p_old, *btw;
    double rho0, rho, dt;
};

/// Storage terms of a liquid of one density, cells i < count rounded down to
/// whole blocks of four: diag, rhs and the old level's saturated fraction ws
/// (water-table storage S2 / g below a fraction of 0.95 in single precision,
/// blended into elastic storage b S1 S2 / (g A) above). Each lane takes the
/// cell formula's operations in their order. Returns the cells done.
int storage_terms(const StorageTermsIn& in, int count, double* diag, double* rhs, double* ws);
int storage_terms_wide(const StorageTermsIn& in, int count, double* diag, double* rhs, double* ws);
int storage_terms_plain(const StorageTermsIn& in, int count, double* diag, double* rhs, double* ws);

/// The cells i < count (at most 64) of a liquid of one density rho whose
/// step to the iterate p splits the storage form of the old level p_old
/// (saturated fraction ws), as bit i: code(i) > 0, dz(i) > 0 and, with
/// top = p0 + rho g dz(i) / 2, p(i) < min(p_old(i), top) where ws(i) lies
/// above 0.95 in single precision, p(i) > top where it does not.
std::uint64_t storage_splits(const int* code, const double* dz, const double* p_old,
                             const double* ws, const double* p, double rho, int count);
std::uint64_t storage_splits_wide(const int* code, const double* dz, const double* p_old,
                                  const double* ws, const double* p, double rho, int count);
std::uint64_t storage_splits_plain(const int* code, const double* dz, const double* p_old,
                                   const double* ws, const double* p, double rho, int count);

/// storage_splits with the range of the old level from flags: the elastic
/// range where bit `elastic` of flags(i) is set.
std::uint64_t storage_splits_flagged(const int* code, const double* dz, const double* p_old,
                                     const unsigned char* flags, unsigned char elastic,
                                     const double* p, double rho, int count);
std::uint64_t storage_splits_flagged_wide(const int* code, const double* dz, const double* p_old,
                                          const unsigned char* flags, unsigned char elastic,
                                          const double* p, double rho, int count);
std::uint64_t storage_splits_flagged_plain(const int* code, const double* dz,
                                           const double* p_old, const unsigned char* flags,
                                           unsigned char elastic, const double* p, double rho,
                                           int count);

/// Whether some cell i < n with ibound(i) != 0 and code(i) != 0 has
/// mark(i) == -2, or code(i) > 0 and head(i) <= fraction thick(i): the
/// cells a dry-cell pass may switch. A null `mark`: no cell is marked (the
/// marks are not read).
bool dry_cells_may_switch(const int* ibound, const int* code, const int* mark, const double* head,
                          const double* thick, double fraction, std::size_t n);
bool dry_cells_may_switch_wide(const int* ibound, const int* code, const int* mark,
                               const double* head, const double* thick, double fraction,
                               std::size_t n);
bool dry_cells_may_switch_plain(const int* ibound, const int* code, const int* mark,
                                const double* head, const double* thick, double fraction,
                                std::size_t n);

/// The count of cells i < n with ibound(i) > 0 and code(i) >= 0 whose level
/// lies below the bottom: not (p(i) - p0) / weight + 0.5 thick(i) >= 0 (a
/// level that is not a number counts).
int cells_below_bottoms(const int* ibound, const int* code, const double* p, const double* thick,
                        double p0, double weight, std::size_t n);
int cells_below_bottoms_wide(const int* ibound, const int* code, const double* p,
                             const double* thick, double p0, double weight, std::size_t n);
int cells_below_bottoms_plain(const int* ibound, const int* code, const double* p,
                              const double* thick, double p0, double weight, std::size_t n);

/// Inputs of face_flows: the face of each cell i toward cell i + step.
/// `code` and `p` reach cell i + step; a face is open where both cells'
/// codes are not 0 and open(i) > 0.
struct FaceFlowsIn {
    const int* code;
    const double *open, *cond, *grav, *p;
    double scale;  ///< the flow's factor (seconds per model time unit)
    double tol;    ///< the change is measured over flows above it
    bool measure;  ///< whether the change is measured at all
};

/// The flows of faces i < count: q(i) = scale (-cond(i) (p(i + step) - p(i))
/// - grav(i)) where the face is open, 0 where it is closed; q holds the
/// previous flows on entry. Over the open faces, with L the larger of
/// |q(i)| and its previous magnitude: qmax takes the largest L, and (when
/// measured) change the largest |q(i) - previous| / L of the faces with
/// L > tol. Both are maxima, so they may be gathered in any order.
void face_flows(const FaceFlowsIn& in, std::size_t count, std::size_t step, double* q,
                double& qmax, double& change);
void face_flows_wide(const FaceFlowsIn& in, std::size_t count, std::size_t step, double* q,
                     double& qmax, double& change);
void face_flows_plain(const FaceFlowsIn& in, std::size_t count, std::size_t step, double* q,
                      double& qmax, double& change);

/// Heads of a liquid of one density: h(i) = (p(i) - p0) / weight(i) + z(i)
/// where code(i) != 0, `inactive` where it is 0; weight(i) is `coded` where
/// marks(i) != 0 and `plain` where it is 0 or marks is null (the same
/// operations lane by lane as cell by cell).
void liquid_heads(const int* code, const int* marks, const double* z, const double* p, double p0,
                  double plain, double coded, double inactive, double* h, std::size_t n);
void liquid_heads_wide(const int* code, const int* marks, const double* z, const double* p,
                       double p0, double plain, double coded, double inactive, double* h,
                       std::size_t n);
void liquid_heads_plain(const int* code, const int* marks, const double* z, const double* p,
                        double p0, double plain, double coded, double inactive, double* h,
                        std::size_t n);

/// Whether the sign (-1, 0 or 1) of some code(i), i < n, differs from
/// sign(i). Blocks of 16 values are compared in vector lanes.
bool signs_differ(const int* code, const signed char* sign, std::size_t n);
bool signs_differ_wide(const int* code, const signed char* sign, std::size_t n);
bool signs_differ_plain(const int* code, const signed char* sign, std::size_t n);

/// to(i) = from(i), i < n (the two do not overlap); whether some from(i)
/// equals `value`. Blocks of 16 values are copied and compared in vector
/// lanes.
bool copy_finding(const int* from, int* to, std::size_t n, int value);
bool copy_finding_wide(const int* from, int* to, std::size_t n, int value);
bool copy_finding_plain(const int* from, int* to, std::size_t n, int value);

/// Inputs of pipe_flow, per cell i: the liquid's temperature T(i), the rows
/// of its property table around it (their temperatures tL(i), tU(i) and the
/// values lo[p](i), hi[p](i) of property p: density, heat capacity,
/// conductivity, viscosity), the mass flow m(i) (kg/s), the flow area A(i)
/// (m2) and the hydraulic diameter d(i) (m).
struct PipeFlowIn {
    const double *T, *tL, *tU;
    const double* lo[4];
    const double* hi[4];
    const double *m, *A, *d;
};
/// Outputs of pipe_flow, per cell: the four properties (as PipeFlowIn's
/// lo), the velocity v (m/s), the Reynolds and the Prandtl number and the
/// Darcy friction factor.
struct PipeFlowOut {
    double* property[4];
    double *v, *Re, *Pr, *friction;
};

/// The flow values of the liquid in cells i < count rounded up to whole
/// blocks of four (the arrays hold them): each property clamped-linear
/// between its rows (lo where tU = tL), v = |m / rho / A|, Re = rho v d /
/// eta, Pr = eta cp / lambda, the friction factor 0.3164 / sqrt(sqrt(Re))
/// from Re 2300, 64 / Re above 0, else 0. Each lane takes the operations of
/// one cell in their order, so every value is that of the cell alone.
void pipe_flow(const PipeFlowIn& in, const PipeFlowOut& out, int count);
void pipe_flow_wide(const PipeFlowIn& in, const PipeFlowOut& out, int count);
void pipe_flow_plain(const PipeFlowIn& in, const PipeFlowOut& out, int count);

/// Inputs of pipe_film, per cell i: the liquid's density rho(i),
/// conductivity lambda(i), velocity v(i), friction factor friction(i) and
/// Nusselt number Nu(i), the cell's height dz(i) and hydraulic diameter d(i)
/// (m), its hydrostatic pressure step of half the cell per density
/// gravity(i) (signed with the flow), and inner(i) != 0 where the liquid
/// also wets an inner wall (an annulus).
struct PipeFilmIn {
    const double *rho, *lambda, *v, *friction, *Nu, *dz, *d, *gravity, *inner;
};
/// Outputs of pipe_film, per cell: the pressure step dp (Pa) of half the
/// cell and the wall fields S3, S9 and S10 (W/(m K), W/(m2 K)).
struct PipeFilmOut {
    double *dp, *S3, *S9, *S10;
};

/// The pressure steps and wall fields of cells i < count rounded up to
/// whole blocks of four (the arrays hold them): dp = rho (v v / 2 friction
/// (dz / 2) / d + gravity); where v > standing S3 = 0, S10 = lambda Nu / d
/// and S9 = S10 where inner, 0 elsewhere; where not S9 = S10 = 0 and S3 =
/// lambda (the standing liquid conducts). Each lane takes the operations of
/// one cell in their order.
void pipe_film(const PipeFilmIn& in, const PipeFilmOut& out, int count, double standing);
void pipe_film_wide(const PipeFilmIn& in, const PipeFilmOut& out, int count, double standing);
void pipe_film_plain(const PipeFilmIn& in, const PipeFilmOut& out, int count, double standing);

}  // namespace common::simd
