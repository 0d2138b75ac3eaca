// A box for the heat assembly tests: the transport box with heat on (the
// temperature the only quantity), water of 1000 kg/m3 and 4200 J/(kg K), rock
// of 1000 J/(kg K) at 2000 kg/m3, and the arrays HEATEQ takes besides.
#pragma once

#include "tests/brisol/transport/transport_box.h"
#include "brisol/transport/heat_transport.h"

namespace brisol_test {

// Adds the heat arrays to Box. A test changes members after construction, then calls heat_assemble
// for the equations alone or heat_step to advance the temperatures in c.
struct HeatBox : Box {
    std::vector<double> lambda, cpl, cpr, latent, gzero, probe, tground, tfrozen, well, tcur;
    std::vector<int> ib2;
    HeatBox(int nlay_, int nrow_, int ncol_) : Box(nlay_, nrow_, ncol_) {
        auto& sc = st.STEUERCOM;
        sc.IHEAT = 1;
        sc.N_ncomp = 0;  // the temperature is the only quantity
        sc.cno = 1.0, sc.cnoad = 1.0;
        // These values also enter retard below: 0.3 x 1000 x 4200 + 1000 x 2000 = 3.26e6. A test
        // that changes a heat capacity or rhob must update retard itself.
        lambda.assign(n, 2.0), cpl.assign(n, 4200.0), cpr.assign(n, 1000.0);
        latent.assign(n, 0.0), gzero.assign(n, 0.0), tfrozen.assign(n, 0.0), tcur.assign(n, 0.0);
        // One entry per layer, as for rhob, not one per cell.
        tground.assign(std::size_t(nlay), 0.0);
        ib2.assign(2 * n, 1);
        rhob.assign(std::size_t(nlay), 2000.0);
        c.assign(n, 10.0);
        // Storage coefficient of rock and water: 0.3 4.2e6 + 2e6 J/(m3 K).
        retard.assign(n, 0.3 * 4.2e6 + 2.0e6);
    }
    brisol::HeateqArgs heat_args() {
        brisol::HeateqArgs a;
        a.dt = dt, a.lambda = lambda, a.altrans = al, a.trpt = trpt, a.trpv = trpv;
        a.theta = theta, a.delr = delr(), a.delc = delc(), a.thick = dz(), a.retard = retard;
        a.told = c, a.rhs = rhs, a.SA = SA, a.IA = IA, a.qr = qr, a.qc = qc, a.ql = ql;
        a.icbund = icbund, a.fr = fr, a.fc = fc, a.fl = fl, a.supp = supp, a.ibound = ib2;
        a.pnew = p, a.pold = p, a.tcur = tcur;
        a.rech = rech, a.irch = irch, a.trch = crch, a.evtr = zero, a.evtt = zero, a.ievt = izero;
        a.riv = none, a.well = well, a.ghb = none, a.drn = none;
        a.rhob = rhob, a.cpliq = cpl, a.cprock = cpr, a.surf = zero, a.exdp = zero;
        a.zcentre = zc, a.far = ones, a.fac = ones, a.fal = ones, a.fcell = ones;
        a.cond = cond, a.allong = al, a.nbr = nbr, a.x0 = x0, a.cold_all = c, a.crch_all = crch;
        // Old and new saturation are the same array, as are old and new pressure, so neither
        // changes over the step.
        a.sw = ones, a.swold = ones, a.ccur_all = tcur, a.latent = latent;
        a.gqr = gzero, a.gqc = gzero, a.gql = gzero, a.pgnew = p, a.pgold = p;
        a.gfr = gzero, a.gfc = gzero, a.gfl = gzero, a.probe = probe, a.tground = tground;
        a.time = 0.0, a.tfrozen = tfrozen;
        return a;
    }
    // Empty means the ones array is used; a test fills one to set its own sizes.
    std::vector<double> dr, dcw, dzz;
    std::span<const double> delr() { return dr.empty() ? std::span<const double>(ones) : dr; }
    std::span<const double> delc() { return dcw.empty() ? std::span<const double>(ones) : dcw; }
    std::span<const double> dz() { return dzz.empty() ? std::span<const double>(ones) : dzz; }
    void heat_assemble() {
        number();
        // Zero marks an entry as unset, so a current temperature of exactly 0 is replaced by c.
        // Nonzero entries survive from earlier calls.
        for (std::size_t m = 0; m < n; ++m)
            if (tcur[m] == 0.0) tcur[m] = c[m];
        HEATEQ(st, *st.properties, heat_args());
    }
    // Advances c by one step, starting tcur from the present temperatures so that nothing is left
    // over from the step before.
    void heat_step() {
        std::copy(c.begin(), c.end(), tcur.begin());
        heat_assemble();
        const std::vector<double> all = solve();
        // Only cells with a positive unknown number take the solution; the others keep their
        // temperature.
        for (std::size_t m = 0; m < n; ++m)
            if (unknown[m] > 0) c[m] = all[m];
    }
};

}  // namespace brisol_test
