// fixed_storage: the storage terms of a fixed liquid's cells, the blocks of
// four by the numerics layer's kernel, the rest by the cell routine.
#include "brisol/properties/liquid_storage.h"

#include "common/kernels.h"

namespace brisol {

int fixed_storage(const FixedStorageIn& in, int count, double* diag, double* rhs, double* ws) {
    int i = common::simd::storage_terms(in, count, diag, rhs, ws);
    for (; i < count; ++i) {
        double w;
        liquid_storage_terms(in.S1[i], in.S2[i], in.rho0, in.delc[i], in.delr[i], in.rho, in.rho,
                             0.0, in.dz[i], in.p_old[i], in.btw[i], in.dt, diag[i], rhs[i], ws[i],
                             w);
    }
    return count;
}

}  // namespace brisol
