// LESINP: the technology-u reader of <job>.inp.
#include "calvex/jobinput/additional_input_u.h"

#include "calvex/jobinput/additional_input_scan.h"

namespace calvex {

// The blocks write ITMAX, GENAU, FKERN, THETA0, the air temperatures and
// exchanger, Tkenn, KENNWP and MATTAB of EWSCOM, and count the air heat
// exchanger warnings in its warning counter.
void LESINP(State& state, AdditionalInputArrays& arrays, FieldReaderMemory& memory) {
    EWSCOM& e = state.ewscom;
    additional_input::open_file(state, e.LJOB, arrays.unit);

    additional_input::Job job;
    job.technology = additional_input::Technology::u;
    job.medium = e.IMEDIUM;
    job.ljob = e.LJOB;
    job.mattab = &e.mattab;

    FieldReaderContext ctx{state.units, arrays.unit, e.ima,      e.kma,
                           e.kmab,      e.nstress,   e.iringmax, memory};

    additional_input::Values v;
    v.ITMAX = e.ITMAX;
    v.GENAU = e.GENAU;
    v.FKERN = e.FKERN;
    v.THETA0 = e.THETA0;
    v.TLUFTMON = e.TLUFTMON;
    v.TLUFT = e.TLUFT;
    v.WTLKAP = e.WTLKAP;
    v.WTLTEMP = e.WTLTEMP;
    v.Tkenn = e.Tkenn;
    v.KENNWP = e.KENNWP;
    v.NWARN = e.NWARN;

    additional_input::scan(state, job, ctx, v, arrays);

    e.ITMAX = v.ITMAX;
    e.GENAU = v.GENAU;
    e.FKERN = v.FKERN;
    e.THETA0 = v.THETA0;
    e.TLUFTMON = v.TLUFTMON;
    e.TLUFT = v.TLUFT;
    e.WTLKAP = v.WTLKAP;
    e.WTLTEMP = v.WTLTEMP;
    e.Tkenn = v.Tkenn;
    e.KENNWP = v.KENNWP;
    e.NWARN = v.NWARN;
}

}  // namespace calvex
