// The transport services over the model arrays. Levels: CONC the current
// values, FELD064 slice 1 the pass copy, slice 2 the iteration copy (in
// two-phase runs with a vaporable component also the state after the phase
// change, which the next part step adopts), slice 3 the old level; FELD065
// the level before it; CONC2 the storage coefficients; PHASECONC1..3 the
// advective face values towards the next row, column and layer.
#include "brisol/control/transport_binding.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "brisol/flowsolution/freeze_latent.h"
#include "brisol/flowsolution/phase_change.h"
#include "brisol/flowsolution/phase_fluxes.h"
#include "brisol/flowsolution/sparse_solver.h"
#include "brisol/flowsolution/transport_write_back.h"
#include "brisol/flowsolution/unknown_numbering.h"
#include "brisol/flowsolution/write_back.h"
#include "brisol/model/array_allocation.h"
#include "brisol/model/layer_values.h"
#include "brisol/model/well_record.h"
#include "brisol/properties/dissolved_gas.h"
#include "brisol/properties/gas_properties.h"
#include "brisol/properties/liquid_properties.h"
#include "brisol/transport/advective_faces.h"
#include "brisol/transport/concentration_range.h"
#include "brisol/transport/cross_dispersion.h"
#include "brisol/transport/heat_transport.h"
#include "brisol/transport/mass_transport.h"
#include "brisol/transport/storage_coefficient.h"
#include "common/paths.h"
#include "common/stop.h"

namespace brisol {
namespace {

// Iteration cap that solve() hands to LBCGSOLVE for component and temperature systems alike.
constexpr int SOLVER_ITMAX = 2000;
// Totals that differ across a face by less than this share of their largest
// value leave the shared limiting alone.
constexpr double SHARE_FLOOR = 1.0e-6;

std::size_t cells(const State& st) { return std::size_t(st.STEUERCOM.NCELL); }

// Block b, counted from 0, of an array that stores n values per quantity one after the other: with
// n = 100 and b = 2 the span covers elements 200 to 299. The result is a view, so writing through
// it changes the array, and it goes stale if the vector is resized.
template <class T>
std::span<T> part(std::vector<T>& v, std::size_t n, std::size_t b) {
    // bind_transport() leaves some arrays at one element in runs that never transport. This check
    // catches a service called on such an array before a span reaches past its end.
    VERIFY(v.size() >= (b + 1) * n, "transport: an array holds fewer blocks than the run reads");
    return std::span<T>(v).subspan(b * n, n);
}

// Ties the step-independent transport services to the model arrays. It holds references, not
// copies, and the services that use it are stored inside the very TransportWork it refers to. The
// state, the coupled-step work and the transport work must therefore stay at their addresses and
// outlive the services; after a move or copy of the work, bind_transport() has to run again.
struct Binding {
    State& st;
    CoupledStepWork& w;
    TransportWork& t;

    FELDDESK& f() { return st.FELDDESK; }
    std::size_t n() const { return cells(st); }
    std::size_t nc() const { return std::size_t(st.STEUERCOM.NCELLCOMP); }
    // Quantities are numbered from 1 and blocks from 0, so quantity q starts at slot(q) * n() in
    // arrays with one block per quantity.
    std::size_t slot(int q) const { return std::size_t(q - 1); }
    // Temperature is the quantity numbered after the components: with three components, q = 4 is
    // the temperature.
    bool temperature(int q) const { return q > st.STEUERCOM.N_ncomp; }
    std::span<const int> codes(int q) {
        return std::span<const int>(f().CELLCODES).subspan(temperature(q) ? n() : 0, n());
    }
    std::span<const int> excl() { return std::span<const int>(f().FELD128).first(n()); }
    // The level counts from 0, so level 1 is the second slice of FELD064. With 100 cells and
    // NCELLCOMP = 300, copy_slice(1, 2) starts at 1 * 300 + 1 * 100 = 400.
    std::span<double> copy_slice(int level, int q) {
        return std::span<double>(f().FELD064).subspan(std::size_t(level) * nc() + slot(q) * n(), n());
    }
    std::span<double> old_all() { return std::span<double>(f().FELD064).subspan(2 * nc(), nc()); }

    // The storage coefficients in CONC2 enter the assembled systems and also the mass that clip()
    // books, so coefficients formed from outdated concentrations would carry over into both.
    void storage(int q) {
        FELDDESK& a = f();
        COMPMASS(st, *st.properties, q, cell_values(a.FELD106, a.porosity_per_cell, n()), a.CONC,
                 codes(q), st.ZEITCOM.ISOTHM, a.SORP1, a.SORP2, a.SWAT, a.PORIMM, a.HNEW, a.PGAS,
                 a.BULKDENS, a.DIMTRANS, a.RPDOM, a.CONC2);
    }

    // The neighbour lists hold two numberings side by side: the first 6 n() entries for the
    // components, the next 6 n() for the temperature. Numbering one therefore leaves the other
    // intact. masseq_args() reads the first block and assemble_heat() the second, so this split
    // has to stay the same in all three places.
    int number(int q, int keep) {
        int count = 0, g2 = 0, s2 = 0;
        const std::size_t b = temperature(q) ? 6 * n() : 0;
        NUMUNK(st, count, codes(q), std::span<int>(t.lists).subspan(b, 6 * n()), t.offsets, 0,
               excl(), g2, s2, {}, {}, {}, keep);
        return count;
    }

    /// The latent content of freezing pore water takes part (heat on).
    bool ice() { return st.STEUERCOM.IHEAT > 0 && f().HEATWK.size() >= n() && t.iceold.size() >= n(); }

    // The values taken here are the start of the part step: the assemblies read them as old values
    // and restore() goes back to them. Latent content is taken together with the concentrations,
    // so that temperature and ice of the old level belong to the same time.
    void take_old_level() {
        FELDDESK& a = f();
        std::copy_n(a.CONC.begin(), nc(), old_all().begin());
        if (ice()) std::copy_n(a.HEATWK.begin(), n(), t.iceold.begin());
        if (st.STEUERCOM.IDUAL == 1) std::copy_n(a.CIMM.begin(), nc(), a.FELD017.begin());
    }

    /// The gas face temperatures: the block after the quantities' slices.
    std::span<double> gas_faces(std::vector<double>& v) {
        return st.STEUERCOM.NPhase >= 1 ? std::span<double>(v).subspan(nc(), n())
                                        : std::span<double>();
    }

    // Passes views of the model arrays to HEATEQ, with the system going into the same SVALUES,
    // ICOLIDX, rhs and x0 as a component's. Whatever system stood there is lost. No copy is kept
    // as for components, so reuse() of the temperature assembles it anew.
    void assemble_heat(int q) {
        FELDDESK& a = f();
        const std::size_t N = n(), b = slot(q) * N;
        const STEUERCOM& sc = st.STEUERCOM;
        const std::size_t na = std::size_t(sc.NROW) * std::size_t(sc.NCOL);
        HeateqArgs h;
        h.dt = t.current->DTPART;
        h.lambda = part(a.DIFFUS, N, slot(q));
        h.altrans = h.allong = std::span<const double>(a.ALDISP).first(N);
        h.trpt = a.TRPT, h.trpv = a.TRPV;
        h.theta = cell_values(a.FELD106, a.porosity_per_cell, N);
        h.delr = a.DXCELL, h.delc = a.DYCELL, h.thick = a.THICK;
        h.retard = a.CONC2;
        h.told = old_all().subspan(b, N);
        h.rhs = w.rhs, h.SA = a.SVALUES, h.IA = a.ICOLIDX, h.x0 = w.x0;
        h.qr = a.VYL, h.qc = a.VXL, h.ql = a.VZL;
        h.icbund = codes(q);
        h.fr = part(a.PHASECONC1, N, slot(q));
        h.fc = part(a.PHASECONC2, N, slot(q));
        h.fl = part(a.PHASECONC3, N, slot(q));
        h.supp = excl();
        h.ibound = a.IBOUND;
        h.pnew = a.HNEW, h.pold = a.HOLD;
        h.tcur = part(a.CONC, N, slot(q));
        h.rech = std::span<const double>(a.RECH).first(na);
        h.irch = std::span<const int>(a.IRCH).first(na);
        h.trch = std::span<const double>(a.CRCH).subspan(slot(q) * na, na);
        h.evtr = a.FELD110;
        h.evtt = std::span<const double>(a.FELD116).subspan(slot(q) * na, na);
        h.ievt = a.IAREA2;
        h.riv = a.RIVLIST, h.well = a.WELLLIST, h.ghb = a.GHBLIST, h.drn = a.DRNLIST;
        h.rhob = a.BULKDENS;
        h.cpliq = a.SORP1, h.cprock = a.SORP2;
        h.surf = a.FELD091, h.exdp = a.FELD109;
        h.zcentre = a.ZCENTRE;
        VERIFY(!a.faces_from_geometry, "transport: the face sections are not held");
        h.far = part(a.COND1, N, 0), h.fac = part(a.COND2, N, 0), h.fal = part(a.COND3, N, 0);
        h.fcell = a.HINPUT;
        h.cond = t.conductances(q, N);
        h.nbr = std::span<const int>(t.lists).subspan(6 * N, 6 * N);
        h.cold_all = old_all();
        h.crch_all = a.CRCH;
        // Below two phases the current saturation also serves as the old one, so the difference
        // between the two is zero in each cell.
        h.sw = a.SWAT, h.swold = sc.NPhase >= 2 ? a.FELD027 : a.SWAT;
        h.ccur_all = a.CONC;
        h.latent = t.qheat;
        if (sc.NPhase >= 1) {
            h.gqr = a.VYG, h.gqc = a.VXG, h.gql = a.VZG;
            h.pgnew = a.PGAS, h.pgold = a.FELD032;
        }
        h.gfr = gas_faces(a.PHASECONC1), h.gfc = gas_faces(a.PHASECONC2);
        h.gfl = gas_faces(a.PHASECONC3);
        h.probe = a.PROBEDATA;
        h.tground = t.tground;
        h.time = t.current->time;
        h.tfrozen = a.TFREEZE;
        // The cap, gain and hold arrays passed here are the same ones latent() gives to
        // FREEZELATENT. They carry per-cell state between the heat system and the phase relation,
        // so both calls must keep using the same set.
        if (ice()) {
            h.ice = std::span<const double>(a.HEATWK).first(N);
            h.ice_old = t.iceold, h.ice_hold = t.icehold;
            h.ice_cap = t.icecap, h.ice_gain = t.icegain;
        }
        HEATEQ(st, *st.properties, h);
    }

    /// FREEZELATENT on the temperatures of the last solve: the largest
    /// change the phase relation made (K).
    double latent() {
        // Without freezing pore water the phase relation changes nothing, and a result of zero
        // tells the caller just that.
        if (!ice()) return 0.0;
        FELDDESK& a = f();
        const int q = st.STEUERCOM.N_comptot;
        const std::size_t N = n();
        FreezeArgs z;
        z.tcur = part(a.CONC, N, slot(q));
        z.code = std::span<const int>(a.CELLCODES).subspan(N, N);
        z.cpliq = a.SORP1;
        z.sw = a.SWAT;
        z.theta = cell_values(a.FELD106, a.porosity_per_cell, N);
        z.thetaim = a.PORIMM;
        z.S2 = cell_values(a.SC2, a.sc2_per_cell, N);
        z.tfreeze = a.TFREEZE;
        z.pliq = a.HNEW;
        z.delr = a.DYCELL, z.delc = a.DXCELL, z.thick = a.THICK;
        z.rhob = a.BULKDENS;
        z.latent = std::span<double>(a.HEATWK).first(N);
        z.cprock = a.SORP2;
        z.tref = std::span<const double>(a.STRT).subspan(N, N);
        z.ccur_all = a.CONC;
        z.cap = t.icecap, z.gain = t.icegain, z.hold = t.icehold;
        return FREEZELATENT(st, *st.properties, z);
    }

    /// The frost sums after the temperature iteration, then in dual-domain
    /// runs the immobile temperatures.
    void freeze() {
        (void)latent();
        FELDDESK& a = f();
        const std::size_t N = n(), b = slot(st.STEUERCOM.N_comptot) * N;
        // The temperature system has no immobile block (see immobile_block()), so the immobile
        // domain simply takes over the mobile temperature of its cell.
        if (st.STEUERCOM.IDUAL == 1)
            std::copy_n(a.CONC.begin() + std::ptrdiff_t(b), N, a.CIMM.begin() + std::ptrdiff_t(b));
    }

    // Temperature goes to the heat system and the rest to MASSEQ. The shared face limits are
    // attached when share_faces() has finished for this pass and the component takes part in it.
    // The copy is taken last but before cross terms are added to the right-hand side, so that
    // reuse() can start from the bare system.
    void assemble(int q, int phase) {
        if (temperature(q)) return assemble_heat(q);
        MasseqArgs m = masseq_args(q, phase);
        if (t.sharing && shares(q)) {
            const std::size_t N = n();
            m.share_r = part(t.share, N, 0), m.share_c = part(t.share, N, 1);
            m.share_l = part(t.share, N, 2);
        }
        MASSEQ(st, *st.properties, m);
        keep(q, immobile_block(q));
    }

    /// A liquid component of a PHREEQC run: its face values share the
    /// limiting of the liquid totals.
    bool shares(int q) const {
        const std::string& name = st.FELDDESK.COMPNAMES.size() >= std::size_t(q)
                                      ? st.FELDDESK.COMPNAMES[slot(q)]
                                      : std::string();
        // The complement of the gas pair is left out because its values follow from the leading
        // component and not from a limiting of its own. Names are trimmed first, so a padded
        // "nocomp" is recognised as well.
        return q <= st.STEUERCOM.N_ncomp && st.KOMPLIST.LIQLIST[slot(q)] == q &&
               common::trim(name) != "nocomp" &&
               !(t.current->leading > 0 && q == t.current->complement);
    }

    /// The shared limiting of the pass (PHREEQC runs with two or more liquid
    /// totals): each face takes the smallest share of its downstream value
    /// that any total's own limiting of the old level gives, counting only
    /// totals that differ across it by more than a millionth of their largest
    /// value in the model.
    void share_faces() {
        // Switched off first, so each early return below leaves the assemblies with their own
        // limiting instead of the shares of an earlier pass.
        t.sharing = false;
        const std::size_t N = n();
        if (t.share.size() < 3 * N) return;
        int count = 0;
        for (int q = 1; q <= st.STEUERCOM.N_ncomp; ++q) count += shares(q) ? 1 : 0;
        // With a single total there is nothing to share: its own limiting already decides.
        if (count < 2) return;
        // The shares are running minima over the totals. They have to be refilled on each pass, or
        // small values of the last pass would hold the faces down.
        std::fill(t.share.begin(), t.share.end(), 2.0);
        const std::span<const int> code = codes(1);
        for (int q = 1; q <= st.STEUERCOM.N_ncomp; ++q) {
            if (!shares(q)) continue;
            // Uses the same argument set as the later assembly, so that the limits are worked out
            // from the same flows, lengths and old concentrations as the system they are applied
            // to.
            const MasseqArgs m = masseq_args(q, 1);
            AdvFacesArgs faces = masseq_faces(m, N);
            const FixedLiquid fl = fixed_liquid(st, *st.properties, m.pnew, m.cnew_all);
            if (fl.fixed) faces.fixed_density = fl.rho;
            double largest = 0.0;
            // Cells with a negative code count here too, although settled() skips them as rows
            // without an unknown: their values can still be the largest in the model. With a
            // largest value of 0.02 the floor becomes 1.0e-6 * 0.02 = 2.0e-8.
            for (std::size_t c = 0; c < N; ++c)
                if (code[c] != 0) largest = std::max(largest, std::abs(m.cold[c]));
            faces.share_floor = SHARE_FLOOR * largest;
            faces.share_r = part(t.share, N, 0), faces.share_c = part(t.share, N, 1);
            faces.share_l = part(t.share, N, 2);
            faces.share = 1;
            ADVFACES(st, *st.properties, faces);
        }
        // Set once each total has had its say. Switching it on earlier would let an assembly use
        // minima that still lack some totals.
        t.sharing = true;
    }

    // Collects the inputs of one component system without computing anything. It reads t.current,
    // which run_transport() sets for the length of a pass, so it cannot be called outside one. The
    // spans point into the live arrays: a later change of CONC or of the flows is seen through a
    // set of arguments formed earlier.
    MasseqArgs masseq_args(int q, int phase) {
        FELDDESK& a = f();
        const std::size_t N = n(), b = slot(q) * N;
        const STEUERCOM& sc = st.STEUERCOM;
        const std::size_t na = std::size_t(sc.NROW) * std::size_t(sc.NCOL);
        const bool gas = phase == 2;
        MasseqArgs m;
        m.dt = t.current->DTPART;
        m.diffus = part(a.DIFFUS, N, slot(q));
        m.altrans = std::span<const double>(a.ALDISP).first(N);
        m.allong = std::span<const double>(a.ALDISP).first(N);
        m.trpt = a.TRPT, m.trpv = a.TRPV;
        m.theta = cell_values(a.FELD106, a.porosity_per_cell, N);
        // Row width: the extent of a row, the distance to the next row (DELC,
        // DXCELL); column width: the extent of a column (DELR, DYCELL).
        m.delr = a.DXCELL, m.delc = a.DYCELL, m.thick = a.THICK;
        m.retard = a.CONC2;
        m.cold_all = old_all();
        m.cold = old_all().subspan(b, N);
        m.rhs = w.rhs, m.SA = a.SVALUES, m.IA = a.ICOLIDX, m.x0 = w.x0;
        if (gas) m.qr = a.VYG, m.qc = a.VXG, m.ql = a.VZG;
        else m.qr = a.VYL, m.qc = a.VXL, m.ql = a.VZL;
        m.icbund = std::span<const int>(a.CELLCODES).subspan(gas && sc.NPhase >= 2 ? N : 0, N);
        m.fr = part(a.PHASECONC1, N, slot(q));
        m.fc = part(a.PHASECONC2, N, slot(q));
        m.fl = part(a.PHASECONC3, N, slot(q));
        m.supp = excl();
        m.ibound = std::span<const int>(a.IBOUND).subspan(gas && sc.NPhase >= 2 ? N : 0, N);
        m.pnew = gas ? std::span<double>(a.PGAS) : std::span<double>(a.HNEW);
        m.pold = gas ? std::span<const double>(a.FELD032) : std::span<const double>(a.HOLD);
        m.ccur = part(a.CONC, N, slot(q));
        m.ccur_all = a.CONC;
        m.cnew_all = a.CONC;
        m.cprev_all = a.FELD065;
        // The immobile block starts after this many mobile unknowns. With 80 mobile unknowns the
        // mobile values take places 0 to 79 of the solution and the immobile ones 80 to 159;
        // write_back() splits the solution at the same number.
        m.imoffset = number_count;
        m.rech = std::span<const double>(a.RECH).first(na);
        m.irch = std::span<const int>(a.IRCH).first(na);
        m.crch = std::span<const double>(a.CRCH).subspan(slot(q) * na, na);
        m.crch_all = a.CRCH;
        m.evtr = a.FELD110;
        m.evtc = std::span<const double>(a.FELD116).subspan(slot(q) * na, na);
        m.ievt = a.IAREA2;
        m.surf = a.FELD091, m.exdp = a.FELD109;
        m.riv = a.RIVLIST, m.well = a.WELLLIST, m.ghb = a.GHBLIST, m.drn = a.DRNLIST;
        m.isotherm = st.ZEITCOM.ISOTHM;
        m.rhob = a.BULKDENS, m.sp1 = a.SORP1, m.sp2 = a.SORP2, m.rate = a.RATE1;
        m.decay = st.ZEITCOM.IREACT > 0 ? 1 : 0;
        m.zcentre = a.ZCENTRE;
        VERIFY(!a.faces_from_geometry, "transport: the face sections are not held");
        m.far = part(a.COND1, N, 0), m.fac = part(a.COND2, N, 0), m.fal = part(a.COND3, N, 0);
        m.fcell = a.HINPUT;
        m.cond = t.conductances(q, N);
        m.nbr = std::span<const int>(t.lists).first(6 * N);
        m.k = q;
        m.density = gas ? rhog : rhol;
        m.compdensity = gas ? rhogk : rholk;
        m.heatflag = 0;
        m.sw = a.SWAT, m.swold = sc.NPhase >= 2 ? a.FELD027 : a.SWAT;
        m.thetaim = a.PORIMM;
        // The immobile arrays hold one value unless the run is dual-domain,
        // and only then does MASSEQ read them: no slice of them otherwise.
        const bool dual = sc.IDUAL == 1;
        m.transfer = dual ? part(a.DIMTRANS, N, slot(q)) : std::span<double>();
        m.cimold_all = a.FELD017;
        m.rpdom = a.RPDOM;
        m.cimdens_all = a.CIMM;
        m.cimcur = dual ? part(a.CIMM, N, slot(q)) : std::span<double>();
        m.iteration = t.current->NPCIT;
        m.stepmarker = t.current->DTPART;
        m.downshare = t.downshare;
        m.kept_faces = &t.faces;
        return m;
    }

    /// The used part of the system just assembled: row pointers and couplings
    /// up to the end of the last row, the rows' right-hand sides and start values.
    std::size_t used(bool dual) {
        const std::size_t rows = (dual ? 2 : 1) * n();
        // The pointers are 1-based and the last one stands one past the final coupling. With 3
        // rows and 4 couplings they run from 5 to 9, so 8 entries are in use: 3 diagonals, one
        // spare place and 4 couplings.
        const std::size_t end = std::size_t(std::max(1, f().ICOLIDX[rows])) - 1;
        // At least rows + 1 entries are kept, which covers the diagonals and row pointers of a
        // system without couplings. The upper bound prevents reading past the storage.
        return std::min(std::max(end, rows + 1), f().SVALUES.size());
    }
    // There is room for one system, so the copy of the next component replaces this one. Copying
    // just the used part avoids moving the whole sparse storage on each assembly. The quantity is
    // noted last, once its four arrays are complete.
    void keep(int q, bool dual) {
        FELDDESK& a = f();
        const std::size_t u = used(dual), rows = std::min(w.rhs.size(), (dual ? 2 : 1) * n());
        t.keptSA.assign(a.SVALUES.begin(), a.SVALUES.begin() + std::ptrdiff_t(u));
        t.keptIA.assign(a.ICOLIDX.begin(), a.ICOLIDX.begin() + std::ptrdiff_t(u));
        t.keptrhs.assign(w.rhs.begin(), w.rhs.begin() + std::ptrdiff_t(rows));
        t.keptx0.assign(w.x0.begin(), w.x0.begin() + std::ptrdiff_t(rows));
        t.kept = q;
    }
    // Brings back the system as assembled, without the cross terms added to the right-hand side
    // since then. If the copy belongs to another quantity the system is built anew, as phase 1 for
    // a liquid component and phase 2 for a gas one.
    void reuse(int q) {
        if (t.kept != q) return assemble(q, st.KOMPLIST.LIQLIST[slot(q)] == q ? 1 : 2);
        FELDDESK& a = f();
        std::copy(t.keptSA.begin(), t.keptSA.end(), a.SVALUES.begin());
        std::copy(t.keptIA.begin(), t.keptIA.end(), a.ICOLIDX.begin());
        std::copy(t.keptrhs.begin(), t.keptrhs.end(), w.rhs.begin());
        std::copy(t.keptx0.begin(), t.keptx0.end(), w.x0.begin());
    }

    // The implicit part is cleared on each call, while the explicit part is cleared at iteration 1
    // and otherwise carried along. Above level 3 nothing is added and the booked sum stays zero.
    // The right-hand side must hold the bare system on entry, because the terms are added to what
    // stands there.
    void cross(int q, int g, double weight, int level, bool call) {
        if (g == 1) t.solved.restart();
        // Cleared before anything can return, so that regate() cannot build on terms this call has
        // just wiped.
        t.crossq = 0;
        std::fill(t.impl.begin(), t.impl.end(), 0.0);
        if (g == 1) std::fill(t.explicit_x.begin(), t.explicit_x.end(), 0.0);
        st.BILANZCOM.QCROSS[slot(q)] = 0.0;
        if (level > 3) return;
        if (call) {
            FELDDESK& a = f();
            const std::size_t N = n();
            const bool gas = !temperature(q) && st.KOMPLIST.LIQLIST[slot(q)] != q;
            CrossDispersionFields x;
            x.ALT = std::span<const double>(a.ALDISP).first(N);
            x.ALL = x.ALT;
            x.TRPT = a.TRPT, x.TRPV = a.TRPV;
            x.DI = a.DXCELL, x.DJ = a.DYCELL, x.DK = a.THICK;
            x.C = part(a.CONC, N, slot(q));
            if (gas) x.QROW = a.VYG, x.QCOL = a.VXG, x.QLAY = a.VZG;
            else x.QROW = a.VYL, x.QCOL = a.VXL, x.QLAY = a.VZL;
            x.ICB = codes(q);
            x.SUP = excl();
            x.CALL = a.CONC;
            x.P = gas ? std::span<const double>(a.PGAS) : std::span<const double>(a.HNEW);
            PropertyTables& pt = *st.properties;
            State& s = st;
            // A fixed liquid has its one density in every cell.
            const FixedLiquid fl = gas ? FixedLiquid{} : fixed_liquid(st, pt, a.HNEW, a.CONC);
            const DensityFunction density = [&s, &pt, gas, fl](std::span<const double> P, int cell,
                                                               std::span<const double> C) {
                if (fl.fixed) return fl.rho;
                return gas ? rhog(s, pt, P, cell, C) : rhol(s, pt, P, cell, C);
            };
            t.fixin = t.fixout = t.runmax = 0.0;
            DISPTENSOR(st, x, t.impl, t.explicit_x, t.fixin, t.fixout, g, weight, t.runmax, false,
                       q, level, density);
            // Remembered at iteration 1 alone, the one iteration at which regate() accepts stored
            // terms.
            if (g == 1) t.crossq = q, t.crosslevel = level, t.crossweight = weight;
        }
        // This also runs when DISPTENSOR was not called: at a later iteration the implicit part is
        // then zero, but the explicit part from iteration 1 still goes into the right-hand side.
        add_cross(q);
    }

    /// The terms of q's last cross call at iteration 1 taken to a higher level
    /// of the same weighting (the values, codes and flows unchanged since).
    bool regate(int q, int g, double weight, int level, bool call) {
        // A false result means nothing was touched and the caller still needs cross(). Terms
        // formed at level 1 can be taken to level 2 or 3, but a request for level 1 again, or for
        // a level below the stored one, is refused.
        if (!call || g != 1 || level > 3 || t.crossq != q || t.crossweight != weight ||
            t.crosslevel >= level)
            return false;
        t.solved.restart();
        st.BILANZCOM.QCROSS[slot(q)] = 0.0;
        CROSSREGATE(st, codes(q), excl(), t.impl, t.explicit_x, weight, t.crosslevel, level);
        t.crosslevel = level;
        // The full terms are added, not the difference to the former level. The right-hand side
        // must therefore be the bare system again, as reuse() leaves it, or the cross dispersion
        // would be counted twice.
        add_cross(q);
        return true;
    }

    /// The cross terms added to the right-hand sides.
    void add_cross(int q) {
        const std::size_t rows = w.rhs.size();
        const std::size_t m = std::min({rows, t.impl.size(), t.explicit_x.size()});
        // What the cross terms add in all rows is booked: with fixed-value
        // neighbours and gated cells their face flows do not cancel.
        double added = 0.0;
        for (std::size_t r = 0; r < m; ++r) {
            w.rhs[r] += t.impl[r] + t.explicit_x[r];
            added += t.impl[r] + t.explicit_x[r];
        }
        st.BILANZCOM.QCROSS[slot(q)] = added;
    }

    /// A liquid component of a dual-domain run: its system holds the
    /// immobile block after the mobile unknowns.
    bool immobile_block(int q) const {
        // Gas components and temperature have no such block, so their systems keep one row per
        // cell even in dual-domain runs.
        return st.STEUERCOM.IDUAL == 1 && !temperature(q) &&
               st.KOMPLIST.LIQLIST[slot(q)] == q;
    }

    /// The largest change of a value that the system now assembled for q can
    /// make against the last solve is at most the largest change of its rows'
    /// right-hand sides (only the cross dispersion differs) over the smallest
    /// margin by which a row's diagonal outweighs its couplings.
    bool settled(int q, double closure) {
        // Rows are addressed by cell here, with the immobile row of a cell N places after its
        // mobile one. The test therefore belongs after the cross terms are added and before
        // compact() renumbers the system.
        const FELDDESK& a = f();
        const std::size_t N = n(), rows = (immobile_block(q) ? 2 : 1) * N;
        const std::span<const int> code = codes(q), sup = excl();
        if (t.solvedcross.size() < rows || w.rhs.size() < rows || t.impl.size() < rows) return false;
        double margin = 1.0e300, change = 0.0;
        for (std::size_t r = 0; r < rows; ++r) {
            const std::size_t m = r % N;
            // Rows of cells without an unknown or of excluded cells are passed over, since they
            // have no part in the solve and could spoil the margin.
            if (code[m] <= 0 || sup[m] < 0) continue;
            double off = 0.0;
            for (int p = a.ICOLIDX[r]; p < a.ICOLIDX[r + 1]; ++p) off += std::abs(a.SVALUES[std::size_t(p - 1)]);
            margin = std::min(margin, std::abs(a.SVALUES[r]) - off);
            change = std::max(change, std::abs(t.impl[r] + t.explicit_x[r] - t.solvedcross[r]));
        }
        // With a closure of 1.0e-6 and a smallest margin of 0.5, the right-hand sides may differ
        // by up to 5.0e-7. A row whose couplings reach or exceed its diagonal gives no bound, so
        // the answer is then no and the system has to be solved.
        return margin > 0.0 && change <= closure * margin;
    }

    // When a solve is skipped, the concentrations still belong to the cross terms of the last one.
    // The booked sum has to go back to that solve's value, or the budget would contain terms the
    // solution never saw.
    void keep_solved_cross(int q) { st.BILANZCOM.QCROSS[slot(q)] = t.solvedsum; }

    int compact(int q, int& ngg) {
        FELDDESK& a = f();
        int nggl = 0, nggg = 0, nggs = 0;
        VERDIL(st, a.SVALUES, a.ICOLIDX, std::span<const int>(a.CELLCODES).first(2 * n()), ngg,
               w.rhs, excl(), 0, w.x0, 1, t.last, 0, nggl, nggg, nggs, a.RPDOM, q, w.rhsout,
               a.IFACE6, t.lists, a.IBOUND, w.residual);
        const int retry = st.STEUERCOM.IRETRYTRANS;
        // A renumbering counts the mobile unknowns; the immobile ones match them.
        if (retry > 0 && !temperature(q)) {
            // The mobile count is stored before ngg is doubled, because the start of the immobile
            // block is derived from it. If 78 mobile unknowns remain, number_count becomes 78 and
            // ngg 156.
            number_count = ngg;
            if (immobile_block(q)) ngg *= 2;
        }
        return retry;
    }

    // Solves the compacted system into w.x and returns the solver's code with its largest change
    // as the error. The values reach the cells later, through write_back().
    TransportSolve solve(int q, int ngg, double tol, double soltol) {
        FELDDESK& a = f();
        const std::size_t rows = std::min({w.rhs.size(), t.impl.size(), t.solvedcross.size()});
        // Records the cross terms behind this solution, so that settled() can measure how far a
        // newly formed right-hand side has moved away from it.
        for (std::size_t r = 0; r < rows; ++r) t.solvedcross[r] = t.impl[r] + t.explicit_x[r];
        t.solvedsum = st.BILANZCOM.QCROSS[slot(q)];
        const SolverWork work = w.solver_work();
        std::fill(w.x.begin(), w.x.end(), 0.0);
        w.warm_start = false;  // x holds this quantity's solution from here on
        TransportSolve out;
        // The system the last solve solved, bit for bit: its solution stands.
        const SolveKey key{q, ngg, t.last, tol, soltol, a.SVALUES, a.ICOLIDX, w.rhsout, w.x0};
        // The stored code and error are returned with the stored solution, so the caller cannot
        // tell a repeated system from a fresh solve.
        if (t.solved.matches(key)) {
            std::copy(t.solved.x().begin(), t.solved.x().end(), w.x.begin());
            return TransportSolve{t.solved.code(), t.solved.error()};
        }
        double xMax = 0.0, dxMax = 0.0;
        LBCGSOLVE(st, ngg, w.rhsout, w.x, a.SVALUES, a.ICOLIDX, out.code, work, soltol, xMax,
                  dxMax, tol, t.last, int(a.SVALUES.size()), SOLVER_ITMAX, 0, w.x0, 1);
        out.error = dxMax;
        // A negative code leaves no solution worth repeating; without forgetting it, an identical
        // system could be answered from the store instead of being solved.
        if (out.code >= 0) t.solved.keep(key, w.x, out.code, out.error);
        else t.solved.forget();
        return out;
    }

    // Spreads the solution over the cells through the cell codes and returns the largest change
    // against the iteration copy. That copy must hold the values before this solve, or the change
    // says nothing about convergence.
    double write_back(int q, int ngg) {
        FELDDESK& a = f();
        double dmax = 0.0, dsigned = 0.0;
        const bool dual = immobile_block(q);
        const int nm = dual ? number_count : ngg;
        feldout(st, 0, nm, w.x, part(a.CONC, n(), slot(q)), codes(q), copy_slice(1, q), excl(),
                w.x0, dmax, dsigned, q, a.SWAT, 0);
        if (dual) {
            // The immobile block, against its values before this solve.
            const std::span<double> cim = part(a.CIMM, n(), slot(q));
            // The immobile values have no slice in the iteration copy, so they are set aside right
            // before they are overwritten.
            std::copy(cim.begin(), cim.end(), t.imprev.begin());
            const std::size_t off = std::size_t(nm);
            double dim = 0.0, dsim = 0.0;
            feldout(st, 0, nm, std::span<const double>(w.x).subspan(off), cim, codes(q),
                    t.imprev, excl(), std::span<const double>(w.x0).subspan(off), dim, dsim, q,
                    a.SWAT, 1);
            // The larger change of the two domains counts: 2.0e-5 in the mobile and 5.0e-5 in the
            // immobile one give 5.0e-5, so neither can hide behind the other.
            dmax = std::max(dmax, dim);
        }
        return dmax;
    }

    /// Evaporation and condensation of the vaporable component and the
    /// dissolved gas, on the second slice of the copy array and the first
    /// saturation block, which the next part step adopts.
    void phase_change() {
        // The slice filled here is the one write_back() and clip() use as iteration copy. This
        // step therefore belongs after the iterations, and a later renew_copy() would overwrite
        // its result. Evaporation comes first and the dissolved gas continues on the same slice
        // and saturations, so it starts from the state evaporation left.
        FELDDESK& a = f();
        const STOFFDAT& sd = st.STOFFDAT;
        const std::size_t N = n();
        const std::span<double> second = std::span<double>(a.FELD064).subspan(nc(), nc());
        std::copy_n(a.CONC.begin(), nc(), second.begin());
        const std::span<double> sw = std::span<double>(a.FELD025).first(N);
        const std::span<const int> code = std::span<const int>(a.CELLCODES).first(N);
        const std::span<const double> poro = cell_values(a.FELD106, a.porosity_per_cell, N);
        if (sd.ICONTROL > 0)
            WELLCONC(st, *st.properties, second, sw, a.DYCELL, a.DXCELL, a.THICK, poro, a.PORIMM,
                     a.CIMM, a.HNEW, t.qheat, a.IBOUND, t.current->DTPART, a.WELLLIST, a.PGAS,
                     code, a.RPDOM, a.CONC, a.BULKDENS, a.SORP2, a.SORP1, w.phase_dp);
        if (sd.ICO2 > 0)
            GASLOES(st, *st.properties, second, sw, a.DYCELL, a.DXCELL, a.THICK, poro, a.PORIMM,
                    a.CIMM, a.HNEW, a.PGAS, code, a.RPDOM, a.CONC);
    }

    /// The complement of the pair and its face values: 1 minus the leading
    /// component's.
    void complement() {
        const int l = t.current->leading, c = t.current->complement;
        // Without a pair both numbers are zero and nothing is done; slot(0) would otherwise point
        // before the first block.
        if (l <= 0 || c <= 0) return;
        FELDDESK& a = f();
        // The face values are complemented along with the concentrations, so that the advective
        // flows of the pair also add up to one. A leading value of 0.7 gives 0.3, in cells and on
        // faces alike.
        for (std::vector<double>* v : {&a.CONC, &a.PHASECONC1, &a.PHASECONC2, &a.PHASECONC3})
            VECONEMINUS(part(*v, n(), slot(l)), part(*v, n(), slot(c)), int(n()));
    }

    /// Copies field `field` (1-based) of the first `rows` records of `list`
    /// (records of `length` values) into `out`, sized for the list's capacity.
    static void gather(std::span<const double> list, std::size_t length, int field, int rows,
                       std::vector<double>& out) {
        // A negative row count or a zero record length gives no rows, and a count above the list's
        // capacity is cut to it. With records of 9 values, field 7 of the second record is element
        // 1 * 9 + 6 = 15.
        const std::size_t r = std::min<std::size_t>(std::size_t(std::max(0, rows)),
                                                    length > 0 ? list.size() / length : 0);
        VERIFY(out.size() >= r, "source list longer than its gathered copy");
        for (std::size_t i = 0; i < r; ++i) out[i] = list[i * length + std::size_t(field - 1)];
    }

    // Finds the admissible range of quantity q and stores it per cell in its own blocks of cnmin
    // and cnmax. clip() reads these blocks, so the range has to be formed first.
    RangeResult range(int q, int mode) {
        FELDDESK& a = f();
        const STEUERCOM& sc = st.STEUERCOM;
        const std::size_t N = n(), na = std::size_t(sc.NROW) * std::size_t(sc.NCOL);
        RangeSources src;
        src.IBOUND = a.IBOUND;
        src.ICBUND = std::span<const int>(a.CELLCODES).first(2 * N);
        src.SUP = std::span<int>(a.FELD128).first(N);
        src.WELLS = a.WELLLIST, src.RIVR = a.RIVLIST, src.BNDS = a.GHBLIST;
        // The range reads the gas rate of each well and the flow of each river
        // and boundary row as arrays of their own: gather them from the records.
        const std::size_t T = std::size_t(std::max(0, sc.N_comptot));
        const WellFields wf{sc.N_comptot};
        gather(a.WELLLIST, wf.length(), wf.WQGAS(), sc.NWELLS, t.wellgas);
        // River and boundary records are equally long, but the flow is field 7 in the one and
        // field 6 in the other.
        gather(a.RIVLIST, T + 7, 7, sc.NRIVER, t.rivflow);
        gather(a.GHBLIST, T + 7, 6, sc.NBOUND, t.bndflow);
        src.WELLGASRATE = t.wellgas, src.RIVFLOW = t.rivflow, src.BNDFLOW = t.bndflow;
        src.RECH = std::span<const double>(a.RECH).first(na);
        src.CRCH = std::span<const double>(a.CRCH).subspan(slot(q) * na, na);
        src.EVTR = a.FELD110;
        src.CEVT = std::span<const double>(a.FELD116).subspan(slot(q) * na, na);
        src.IRCH = std::span<const int>(a.IRCH).first(na);
        src.IEVT = a.IAREA2;
        src.QROWL = a.VYL, src.QCOLL = a.VXL, src.QLAYL = a.VZL;
        if (sc.NPhase >= 1) src.QROWG = a.VYG, src.QCOLG = a.VXG, src.QLAYG = a.VZG;
        src.RATE = part(a.RATE1, N, slot(q));
        src.DT = t.current->DTPART;
        src.START = t.rangework;
        RangeResult res;
        CNMINMAX(st, q, mode, 0, old_all().subspan(slot(q) * N, N), part(a.CONC, N, slot(q)), src,
                 part(t.cnmin, N, slot(q)), part(t.cnmax, N, slot(q)), res);
        return res;
    }

    /// Clips quantity q into its admissible range and keeps the mass that
    /// gave or took, V R rho (C after - C before) over the cells clipped, for
    /// the budget of the part step.
    void clip(int q) {
        FELDDESK& a = f();
        const std::size_t N = n();
        const std::span<double> c = part(a.CONC, N, slot(q));
        VERIFY(t.preclip.size() >= N, "clipping of a run sized without it");
        // CNCLIP changes the concentrations in place, so the values before it are needed both to
        // find the clipped cells and to weigh what they gained or lost.
        std::copy(c.begin(), c.end(), t.preclip.begin());
        const std::span<const int> code = codes(q);
        CNCLIP(st, c, copy_slice(1, q), code, q, part(t.cnmin, N, slot(q)),
               part(t.cnmax, N, slot(q)));
        const bool gas = st.KOMPLIST.LIQLIST[slot(q)] != q;
        const std::span<const double> R = part(a.CONC2, N, slot(q));
        double mass = 0.0;
        for (std::size_t m = 0; m < N; ++m) {
            if (code[m] <= 0 || c[m] == t.preclip[m]) continue;
            const int cell = int(m) + 1;
            const double rho = gas ? rhog(st, *st.properties, a.PGAS, cell, a.CONC)
                                   : rhol(st, *st.properties, a.HNEW, cell, a.CONC);
            // Positive means mass was added. A cell of 10 by 10 by 2 with R = 0.3 and a density of
            // 1000, clipped from 0.012 to 0.010, books 200 * 0.3 * 1000 * (-0.002) = -120. The
            // density is taken at the clipped concentrations, since c is a view into CONC.
            mass += a.DXCELL[m] * a.DYCELL[m] * a.THICK[m] * R[m] * rho * (c[m] - t.preclip[m]);
        }
        // The sum replaces the former one, so a second clip of the same quantity leaves just its
        // own mass here.
        st.BILANZCOM.QCLIP[slot(q)] = mass;
    }

    // Sets the reference for the next write_back(), which then measures its change from the values
    // that stand now.
    void renew_copy(int q) {
        const auto c = part(f().CONC, n(), slot(q));
        std::copy(c.begin(), c.end(), copy_slice(1, q).begin());
    }

    // Returns pressures, saturations and concentrations to the old level. Arrays of phases the run
    // does not have are passed as empty spans.
    void restore() {
        FELDDESK& a = f();
        const int np = st.STEUERCOM.NPhase;
        STATECOPY(st, w.plit, np >= 1 ? std::span<double>(w.pgit) : std::span<double>(),
                  np >= 2 ? std::span<double>(w.swit) : std::span<double>(), a.HOLD,
                  np >= 1 ? std::span<const double>(a.FELD032) : std::span<const double>(),
                  np >= 2 ? std::span<const double>(a.FELD027) : std::span<const double>(), w.x,
                  w.acc, a.FELD064, old_all(), a.HNEW,
                  np >= 1 ? std::span<double>(a.PGAS) : std::span<double>(),
                  np >= 2 ? std::span<double>(a.SWAT) : std::span<double>(), a.CONC);
        // STATECOPY is not given the latent content, so it is put back separately; otherwise old
        // temperatures would stand beside newer ice.
        if (ice()) std::copy_n(t.iceold.begin(), n(), a.HEATWK.begin());
    }

    // Mobile unknowns of the component numbering, set by number_components() and corrected by
    // compact(). Temperature numbering leaves it alone. It starts at 0, so a dual-domain system
    // needs the components numbered before it is assembled.
    int number_count = 0;
};

}  // namespace

// Sizes the work arrays from the model arrays and the coupled-step vectors, then fills in the
// services. Those arrays must have their final sizes beforehand. A second call resets the work,
// including the solver tolerances and the kept system.
void bind_transport(State& st, CoupledStepWork& w, TransportWork& t) {
    const STEUERCOM& sc = st.STEUERCOM;
    const std::size_t n = cells(st), nc = std::size_t(std::max(0, sc.NCELLCOMP));
    // A run that never transports (transport off, no start time) keeps one
    // element of each cell-sized work array.
    const bool transport = run_transports(st);
    const std::size_t cellwork = transport ? n : 1;
    // A dual-domain run needs a mobile and an immobile row per cell: 1000 cells give 2000 rows.
    const std::size_t rows =
        transport ? std::max(w.rhs.size(), (1 + std::size_t(sc.IDUAL)) * n) : 1;
    t.lists.assign(12 * cellwork, 0);
    t.offsets.assign(cellwork, 0);
    t.impl.assign(rows, 0.0);
    t.explicit_x.assign(rows, 0.0);
    t.solvedcross.assign(rows, 0.0);
    t.cond.assign(transport ? 3 * n * std::size_t(std::max(1, sc.N_comptot)) : 1, 0.0);
    t.cnmin.assign(transport ? nc : 1, 0.0);
    t.cnmax.assign(transport ? nc : 1, 0.0);
    t.rangework.assign(2 * cellwork, 0.0);
    t.tground.assign(std::size_t(std::max(1, sc.NLAY)), 0.0);
    const FELDDESK& fd = st.FELDDESK;
    const std::size_t T = std::size_t(std::max(0, sc.N_comptot));
    // The extra element keeps the copies from being empty when a list is. For rivers with T = 2, a
    // list of 27 values holds 27 / 9 = 3 records and gets 4 places.
    t.wellgas.assign(fd.WELLLIST.size() / (T + 23) + 1, 0.0);
    t.rivflow.assign(fd.RIVLIST.size() / (T + 7) + 1, 0.0);
    t.bndflow.assign(fd.GHBLIST.size() / (T + 7) + 1, 0.0);
    // Zero stands for a tolerance not yet set; run_transport() fills it in on its first pass.
    t.soltol.assign(std::size_t(std::max(1, sc.N_comptot)), 0.0);
    t.qheat.assign(cellwork, 0.0);
    t.imprev.assign(cellwork, 0.0);
    // The clipping of a run that transports, and of a gas run's single component.
    t.preclip.assign(transport || sc.NPhase >= 1 ? n : 1, 0.0);
    const bool heat = transport && sc.IHEAT > 0;
    // The size is itself the switch: with no elements here ice() is false, and the freezing terms
    // drop out of assembly, latent() and restore().
    t.iceold.assign(heat ? n : 0, 0.0);
    if (heat) std::copy_n(st.FELDDESK.HEATWK.begin(), std::min(n, st.FELDDESK.HEATWK.size()), t.iceold.begin());
    t.icecap.assign(heat ? n : 0, 0.0);
    t.icegain.assign(heat ? n : 0, 0.0);
    t.icehold.assign(heat ? n : 0, 0);
    // Room for the largest component system: the sparse storage and 2 NCELL rows.
    if (transport) {
        t.keptSA.reserve(st.FELDDESK.SVALUES.size());
        t.keptIA.reserve(st.FELDDESK.ICOLIDX.size());
    }
    t.keptrhs.reserve(rows);
    t.keptx0.reserve(rows);
    // Quantities count from 1, so 0 matches none and the first reuse() assembles.
    t.kept = 0;
    t.solved.reserve(transport ? st.FELDDESK.SVALUES.size() : 0, transport ? rows : 0);
    t.faces.reserve(transport ? n : 0, transport ? std::size_t(std::max(0, sc.NLAY)) : 0);
    const bool reacting = transport && st.SCHALTER.PHREEQCSW == 'y';
    // share_faces() takes its cue from this size and returns at once when the array is empty, so
    // runs without PHREEQC keep separate limiting.
    t.share.assign(reacting ? 3 * n : 0, 2.0);
    t.sharing = false;
    t.downshare.assign(transport ? n : 0, 1.0);
    // The lambdas share this one object, so the count of unknowns stored by one service is seen by
    // the others. Their shared pointers keep it alive after this function returns.
    auto b = std::make_shared<Binding>(Binding{st, w, t});
    TransportServices& sv = t.services;
    sv.storage = [b](int q) { b->storage(q); };
    // One numbering, made from the codes of component 1, serves the component systems.
    sv.number_components = [b]() { return b->number_count = b->number(1, 0); };
    sv.number_temperature = [b](int& flag) { return b->number(b->st.STEUERCOM.N_comptot, flag); };
    sv.take_old_level = [b]() { b->take_old_level(); };
    sv.phase_change = [b]() { b->phase_change(); };
    sv.single_gas = [b](int q) {
        FELDDESK& a = b->f();
        single_gas_values(b->st, q, a.CONC, a.SWAT, std::span<const int>(a.CELLCODES).first(b->n()));
    };
    sv.third_list = [b](int q) {
        FELDDESK& a = b->f();
        third_list_values(b->st, *b->st.properties, q, b->st.ZEITCOM.ISOTHM,
                          b->st.ZEITCOM.IREACT == 1 ? 1 : 0,
                          b->t.current->DTPART, a.CONC, a.CIMM, a.SORP1, a.SORP2, a.RATE1, a.HNEW,
                          std::span<const int>(a.CELLCODES).first(b->n()), {});
    };
    sv.assemble = [b](int q, int phase) { b->assemble(q, phase); };
    sv.share_faces = [b]() { b->share_faces(); };
    sv.reuse = [b](int q) { b->reuse(q); };
    sv.cross = [b](int q, int g, double weight, int level, bool call) {
        b->cross(q, g, weight, level, call);
    };
    sv.regate = [b](int q, int g, double weight, int level, bool call) {
        return b->regate(q, g, weight, level, call);
    };
    sv.compact = [b](int q, int& ngg) { return b->compact(q, ngg); };
    sv.solve = [b](int q, int ngg, double tol, double soltol) {
        return b->solve(q, ngg, tol, soltol);
    };
    sv.settled = [b](int q, double closure) { return b->settled(q, closure); };
    sv.keep_solved_cross = [b](int q) { b->keep_solved_cross(q); };
    sv.write_back = [b](int q, int ngg) { return b->write_back(q, ngg); };
    sv.complement = [b]() { b->complement(); };
    sv.range = [b](int q, int mode) { return b->range(q, mode); };
    sv.clip = [b](int q) { b->clip(q); };
    sv.renew_copy = [b](int q) { b->renew_copy(q); };
    sv.latent = [b]() { return b->latent(); };
    sv.freeze = [b]() { b->freeze(); };
    sv.normalise_gas = [b]() {
        FELDDESK& a = b->f();
        // Where this condition holds, the second slice carries a state the next part step goes on
        // with, so it has to be normalised along with CONC. In other runs an empty span leaves it
        // out.
        const bool change = b->st.STEUERCOM.NPhase >= 2 && b->st.STOFFDAT.IGASPART > 0;
        const std::span<double> second =
            change ? std::span<double>(a.FELD064).subspan(b->nc(), b->nc()) : std::span<double>();
        normalise_gas_values(b->st, a.CONC, second, a.SWAT,
                             std::span<const int>(a.CELLCODES).first(b->n()), b->t.current->DTPART);
    };
    sv.restore = [b]() { b->restore(); };
}

// Prepares the step state, runs one transport pass and returns true when the pass ended with a
// reduced step; other outcomes give false.
bool run_transport(State& st, TransportWork& t, CoupledStepState& cs) {
    VERIFY(st.FELDDESK.RPDOM.size() >= cells(st), "transport: rock-type domains not held per cell");
    for (int q = 1; q <= st.STEUERCOM.N_comptot; ++q)
        if (t.soltol[std::size_t(q - 1)] <= 0.0)
            t.soltol[std::size_t(q - 1)] = st.STOFFDAT.EPSTHR[std::size_t(q)];
    cs.soltol = t.soltol;
    cs.negupwind = st.STOFFDAT.ALLNOUPWIND;
    const SCHALTER& sch = st.SCHALTER;
    // Both gases must be named. With one missing, both numbers become 0, complement() does nothing
    // and shares() leaves no component out on that account.
    const bool pair = sch.GASMAIN > 0 && sch.GASSECOND > 0;
    cs.leading = pair ? sch.GASMAIN : 0;
    cs.complement = pair ? sch.GASSECOND : 0;
    t.current = &cs;
    // A system kept from the last pass was built with that pass's step length and flows, so it
    // must not be taken up again.
    t.kept = 0;
    const TransportOutcome out = transport_pass(st, cs, t.services);
    // The step state belongs to the caller and may be gone after the return, so the pointer is
    // cleared and not left dangling for a later service call.
    t.current = nullptr;
    return out == TransportOutcome::reduced;
}

}  // namespace brisol
