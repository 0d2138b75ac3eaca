// LESINPR: the technology-r reader of <job>.inp.
#include "calvex/jobinput/additional_input_r.h"

#include "calvex/jobinput/additional_input_scan.h"

namespace calvex {

static_assert(RING_MATERIALS == MATERIAL_COUNT);

// Differs from LESINP in: a weighting factor outside 0..1 becomes 0.5 and ite
// sets the implicitness factor to 1; abw has 12 entries; the material block
// (four values with the roughness, up to 100 lines, comment lines c and C,
// and material 10 given to the borehole cells); the wording of the air heat
// exchanger warnings.
void LESINPR(State& state, AdditionalInputArrays& arrays, FieldReaderMemory& memory) {
    EWSCOMR& r = state.ewscomr;
    additional_input::open_file(state, r.LJOBR, arrays.unit);
    if (arrays.start_month < 1 || arrays.start_month > 12) arrays.start_month = 1;

    additional_input::Job job;
    job.technology = additional_input::Technology::r;
    job.medium = r.IMEDIUMR;
    job.ljob = r.LJOBR;
    job.MATDATR = &r.MATDATR;
    job.MATNAMR = &r.MATNAMR;
    job.wall_cell = r.NKOL;

    FieldReaderContext ctx{state.units, arrays.unit, r.ima,      r.kma,
                           r.kmab,      r.nstress,   r.iringmax, memory};

    // The weighting factors of technology u's ite block have no field here.
    additional_input::Values v;
    v.ITMAX = r.ITMAXR;
    v.GENAU = r.GENAU;
    v.FIMPL = r.FIMPL;
    v.TLUFTMON = r.Lufttemperatur;
    v.TLUFT = r.TLUFT;
    v.WTLKAP = r.CWTL;
    v.WTLTEMP = r.TWTLMIN;
    v.Tkenn = r.Tkenn;
    v.KENNWP = r.KENNWPR;
    v.NWARN = r.NWARNR;

    additional_input::scan(state, job, ctx, v, arrays);

    r.ITMAXR = v.ITMAX;
    r.GENAU = v.GENAU;
    r.FIMPL = v.FIMPL;
    r.Lufttemperatur = v.TLUFTMON;
    r.TLUFT = v.TLUFT;
    r.CWTL = v.WTLKAP;
    r.TWTLMIN = v.WTLTEMP;
    r.Tkenn = v.Tkenn;
    r.KENNWPR = v.KENNWP;
    r.NWARNR = v.NWARN;
}

}  // namespace calvex
