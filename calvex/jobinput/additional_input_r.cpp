// LESINPR: the technology-r reader of <job>.inp.
#include "calvex/jobinput/additional_input_r.h"

#include "calvex/jobinput/additional_input_scan.h"

namespace calvex {

// Differs from LESINP in: a weighting factor outside 0..1 becomes 0.5 and ite
// sets the fluid-cell factor to 1; abw has 12 entries; the material block
// (four values with the roughness, up to 100 lines, comment lines c and C,
// and material 10 given to the borehole cells); the wording of the air heat
// exchanger warnings.
void LESINPR(State& state, EWSCOMR& r, const MODDIMR& moddimr, AdditionalInputArrays& arrays,
             FieldReaderMemory& memory) {
    additional_input::open_file(state, r.LJOBR, arrays.unit);

    additional_input::Job job;
    job.technology = additional_input::Technology::r;
    job.medium = r.IMEDIUMR;
    job.ljob = r.LJOBR;
    job.mattabr = &r.mattabr;
    job.wall_cell = r.IBOHRWAND;

    FieldReaderContext ctx{state.units,  arrays.unit,     moddimr.ima, moddimr.kma,
                           moddimr.kmab, moddimr.nstress, r.iringmax,  memory};

    additional_input::Values v;
    v.ITMAX = r.ITMAX;
    v.GENAU = r.EPSITER;
    v.FKERN = r.THETA;
    v.THETA0 = r.THETA0;
    v.FAKTORFLUID = r.FAKTORFLUID;
    v.TLUFTMON = r.Lufttemperatur;
    v.TLUFT = r.TLUFT0;
    v.WTLKAP = r.WTLLEIST;
    v.WTLTEMP = r.WTLTEMP;
    v.Tkenn = r.Tkenn;
    v.KENNWP = r.KENNWPR;
    v.NWARN = r.NWARN;

    additional_input::scan(state, job, ctx, v, arrays);

    r.ITMAX = v.ITMAX;
    r.EPSITER = v.GENAU;
    r.THETA = v.FKERN;
    r.THETA0 = v.THETA0;
    r.FAKTORFLUID = v.FAKTORFLUID;
    r.Lufttemperatur = v.TLUFTMON;
    r.TLUFT0 = v.TLUFT;
    r.WTLLEIST = v.WTLKAP;
    r.WTLTEMP = v.WTLTEMP;
    r.Tkenn = v.Tkenn;
    r.KENNWPR = v.KENNWP;
    r.NWARN = v.NWARN;
}

}  // namespace calvex
