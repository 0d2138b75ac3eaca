// Fixture of the component and heat reader tests: a small grid, every array
// of the IPINS3 argument list sized as the start-up sizes it, a species table
// with a few gases, and one call per pass.
#pragma once

#include <string>
#include <vector>

#include "brisol/input/component_data_reader.h"
#include "input_test_support.h"

namespace brisol_test {

class ComponentTest : public InputTest {
  protected:
    /// Grid nlay x nrow x ncol with ncomp components (and the temperature when
    /// heat is on), transport on, one region, liquid flow, model time in days.
    void configure(int nlay, int nrow, int ncol, int ncomp, bool heat) {
        set_grid(nlay, nrow, ncol);
        auto& sc = state().STEUERCOM;
        sc.N_ncomp = ncomp;
        sc.IHEAT = heat ? 1 : 0;
        sc.N_comptot = ncomp + sc.IHEAT;
        sc.NCELLCOMP = sc.NCELL * sc.N_comptot;
        sc.IDUAL = 0;
        sc.NPhase = 0;
        sc.ITMUNI = 4;
        sc.SECPERUNIT = 86400.0;
        state().SCHALTER.TRANS = 'y';
        state().SCHALTER.PHREEQCSW = 'n';
        state().PHRQZAHL.NPHREEQ = 0;
        const auto n = static_cast<std::size_t>(sc.NCELL);
        const auto nc = static_cast<std::size_t>(sc.NCELLCOMP);
        names.assign(100, std::string(70, ' '));
        conc.assign(nc, 0.0);
        diffus.assign(nc + n, 0.0);
        sorp1.assign(nc, 0.0);
        sorp2.assign(nc, 0.0);
        rate1.assign(nc, 0.0);
        rate2.assign(nc, 0.0);
        bulkdens.assign(static_cast<std::size_t>(nlay), 0.0);
        porimm.assign(n, 0.0);
        cimm.assign(nc, 0.0);
        dimtrans.assign(nc, 0.0);
        lmphreeq.assign(2 * n, 0);
        phrvalues.assign(1, 0.0);
        work.assign(8 * n + 1, 0.0);
        namephreeq.assign(1, std::string(100, ' '));
        zcentre.assign(n, 0.0);
        thick.assign(n, 1.0);
        cellcodes.assign(4 * n, 1);
        dxcell.assign(n, 10.0);
        dycell.assign(n, 10.0);
        sc1.assign(n, 0.0);
        sc2.assign(2 * n, 0.0);
        tcemarker.assign(n, 0);
        tfreeze.assign(heat ? n : 1, -1.0E20);
        gasname.assign(201, "");
        gasdata.assign(7 * 201, 0.0);
    }

    /// Component k (from 1) as the job control pass leaves it: its name and its phase list.
    void component(int k, const std::string& name, char phase) {
        names[static_cast<std::size_t>(k - 1)] = fixed(name, 70);
        auto& kl = state().KOMPLIST;
        const auto i = static_cast<std::size_t>(k - 1);
        if (phase == 'l') kl.LIQLIST[i] = k;
        if (phase == 'g') kl.GASLIST[i] = k;
        if (phase == 's') kl.SOLIDLIST[i] = k;
        const auto& sc = state().STEUERCOM;
        if (sc.IHEAT == 1) kl.LIQLIST[static_cast<std::size_t>(sc.N_comptot - 1)] = sc.N_comptot;
    }

    /// Species slot s (101 to 200) of the species data: its name and density (kg/m3).
    void species_gas(int s, const std::string& name, double density) {
        gasname[static_cast<std::size_t>(s)] = name;
        for (int f = 0; f < 7; ++f)
            gasdata[7 * static_cast<std::size_t>(s) + static_cast<std::size_t>(f)] = s + f / 10.0;
        gasdata[7 * static_cast<std::size_t>(s) + 4] = density;
    }

    /// The PHREEQC arrays for `count` names and n_phreeq cells.
    void phreeqc(int count, int nphreeq) {
        state().SCHALTER.PHREEQCSW = 'y';
        state().PHRQZAHL.NPHREEQ = count;
        state().STEUERCOM.n_phreeq = nphreeq;
        namephreeq.assign(static_cast<std::size_t>(std::max(count, 1)), std::string(100, ' '));
        phrvalues.assign(static_cast<std::size_t>(std::max(2 * count * nphreeq, 1)), 0.0);
    }

    brisol::SpeciesTables species() {
        brisol::SpeciesTables t;
        t.GASNAME = gasname;
        t.GASDATA = gasdata;
        return t;
    }

    /// One IPINS3 pass (1 first, 0 main, -1 reduced) on job.rho.
    void pass(int mode) {
        brisol::IPINS3(state(), pending, fields, species(), mode, names, conc, diffus, sorp1, sorp2,
                       rate1, rate2, isothm, ireact, "job.rho", bulkdens, porimm, cimm, dimtrans,
                       lmphreeq, phrvalues, work, namephreeq, zcentre, thick, cellcodes, dxcell,
                       dycell, sc1, sc2, tcemarker, tfreeze);
    }

    /// Slice k (from 1) of a per-quantity array.
    std::vector<double> slice(const std::vector<double>& a, int k) {
        const auto n = static_cast<std::size_t>(cells());
        const auto b = a.begin() + static_cast<std::ptrdiff_t>((k - 1) * cells());
        return std::vector<double>(b, b + static_cast<std::ptrdiff_t>(n));
    }
    int cells() { return state().STEUERCOM.NCELL; }
    std::size_t cell(int k, int i, int j) {
        const auto& sc = state().STEUERCOM;
        return static_cast<std::size_t>((j - 1) + (i - 1) * sc.NCOL + (k - 1) * sc.NCOL * sc.NROW);
    }

    static std::string fixed(const std::string& s, std::size_t n) {
        std::string r = s.substr(0, std::min(s.size(), n));
        r.resize(n, ' ');
        return r;
    }
    static int count_of(const std::string& text, const std::string& part) {
        int n = 0;
        for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1))
            ++n;
        return n;
    }

    brisol::PendingRecordFields pending;
    brisol::ComponentPassFields fields;
    int isothm = 0;
    int ireact = 0;
    std::vector<std::string> names, namephreeq, gasname;
    std::vector<double> conc, diffus, sorp1, sorp2, rate1, rate2, bulkdens, porimm, cimm, dimtrans,
        phrvalues, work, zcentre, thick, dxcell, dycell, sc1, sc2, tfreeze, gasdata;
    std::vector<int> lmphreeq, cellcodes, tcemarker;
};

}  // namespace brisol_test
