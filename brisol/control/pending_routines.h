// Routines of other parts of Brisol that the start-up and the time-step
// driver call, declared with their own argument lists (State& first).
//
// Each definition in pending_routines.cpp stops the run with a message that
// names the routine ("<name> is not available yet"). When a subsystem lands,
// its routines move to its own header and their definitions here are deleted.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brisol/control/records.h"

namespace brisol {

// ---- the control's own later steps --------------------------------------------

/// The closing steps of the start-up, after the thermodynamic tables: start
/// times, restart dialog, initial state, numbering, result files, questions.
void initjob_closing_steps(State& state);

/// The time-step driver: one time step per call, STEPNO -1 after the last.
void NEXT(State& state);

// ---- model input: job control, options, components, two-phase data -----------

void IPINS1(State& state, std::string_view rhoname, std::span<std::string> names);

void IPINS2(State& state, double& a1, double& a2, std::span<int> icellwk, std::span<int> ibound,
            int reacttype, std::span<int> phreeqcindex, std::string_view rhoname,
            std::span<double> pattable, int nper, std::span<int> zones, std::span<int> zonetypes);

void IPINS3_0(State& state, std::string_view rhoname, std::span<int> lmphreeq,
              std::span<std::string> namephreeq);

void IPINS3(State& state, int mode, std::span<std::string> names, std::span<double> conc,
            std::span<double> diffus, std::span<double> sorp1, std::span<double> sorp2,
            std::span<double> rate1, std::span<double> rate2, int isothm, int ireact,
            std::string_view rhoname, std::span<double> bulkdens, std::span<double> porimm,
            std::span<double> cimm, std::span<double> dimtrans, std::span<int> lmphreeq,
            std::span<double> phrvalues, std::span<double> work, std::span<std::string> namephreeq,
            std::span<double> zcentre, std::span<double> thick, std::span<int> cellcodes,
            std::span<double> dxcell, std::span<double> dycell, std::span<double> sc1,
            std::span<double> sc2, std::span<int> tcemarker, std::span<double> tfreeze);

void IPINS2PHASE(State& state, std::string_view rhoname, std::span<double> pgas,
                 std::span<double> swat, std::span<int> ibound, double hnoflo, std::span<int> rpdom,
                 std::span<double> zcentre, std::span<double> thickness);

// ---- fluid and rock properties ------------------------------------------------

/// Species data file reader: pass 0 counts lines and finds the section
/// headers, pass 1 stores the lines before "##realga" and fills the tables.
void chemspec(State& state, int pass, int maxspecies, std::span<double> molmasses,
              std::span<std::string> names, std::vector<std::string>& lines, int& linecount,
              int& line_cpluft, int& line_thermo, int& line_realga, int unit, int day, int month,
              int year);

void THERMTAB(State& state, int pass, std::span<const std::string> names, int listunit,
              int& thermoline, std::vector<std::string>& lines, int line_cpluft, int line_thermo,
              int line_realga, int unit);

/// The species and specific-heat tables of the property library that the
/// start-up reads and fills: spezi and molmasse (200 species), GASDATA (7
/// values per slot 0..200, slot s at [7 s]), GASNAME (slot s at [s]), CPTAB
/// (20000 places, positions counted from 1), GASTABIDX (6 values per gas
/// component k = 1..101 at [6 (k - 1)]: first and last position and column
/// count of its specific-heat table, then those of its real-gas table) and
/// THERMIDX (the six thermodynamic index lists of 100 entries each).
struct SpeciesTables {
    std::span<std::string> spezi;
    std::span<double> molmasse;
    std::span<double> GASDATA;
    std::span<std::string> GASNAME;
    std::span<double> CPTAB;
    std::span<int> GASTABIDX;
    std::span<int> THERMIDX;
};
SpeciesTables species_tables(State& state);

// ---- flow packages: recharge and wells ---------------------------------------

void RCH1ALLOC(State& state, int& NRCHOP, int unit, int IOUT, int& IRCHCB);
void WEL1ALLOC(State& state, int& MXWELL, int& NWELLS, int unit, int IOUT, int& ICBCFL, int NPERmod,
               int& nprobefiles, int& probeperiods, int& probelayers, int NLAY, int NROW, int NCOL,
               int& NPROBE, std::span<int> probeflags, int NINPATH, std::string_view INPATH);
void WEL1SCAN(State& state, int MXWELL, int NPERmod, int unit, int IOUT, int& MAXWELLNO);

// ---- transport input ----------------------------------------------------------

void MT3DIN(State& state, int unit);
void MT3DOPEN(State& state, int unit, const std::array<bool, 4>& switches);
void BTNDEFINE(State& state, int unit, int IOUT, std::array<bool, 4>& switches,
               std::string& timeunit, std::string& lengthunit, std::string& massunit,
               int& courantdomains, double& cno, double& cnoad, double& tstepctl, int N_ncomp,
               int N_comptot, char TRANS);
void BTNREAD(State& state, int unit, int NCOL, int NROW, int NLAY, std::span<double> DYCELL,
             std::span<double> DXCELL, std::span<double> THICK, std::span<double> porosity,
             std::span<int> icbund, std::span<double> initconc, std::span<double> CONC,
             double& cinact, std::span<double> DELC, std::span<double> DELR,
             std::span<double> ZCENTRE, std::span<double> retardation, double& rmin,
             std::span<double> geometrywork, int savelimit, int& nsave,
             std::vector<double>& savetimes, std::vector<int>& obspoints, std::span<int> IBOUND,
             std::span<int> laytypes);
void ADV1ALLOC(State& state, int unit, int IOUT, double& courant, double& courantlimit,
               int SHELLMODE);
void SSM1AL(State& state, int unit, int IOUT, int& MXSS, int& npelkolakes, int& pelkocount,
            int& nlakenodes);
void DSPREAD(State& state, int unit, int IOUT, int NCOL, int NROW, int NLAY,
             std::span<double> ALDISP, std::span<double> TRPT, std::span<double> TRPV,
             std::span<double> DIFFUS, std::span<double> work);
void RCT1ALLOC(State& state, int unit, int IOUT, int& ISOTHM, int& IREACT, int ISALT);
void RCT1READ(State& state, int unit, int IOUT, int NCOL, int NROW, int NLAY, int ISOTHM,
              int IREACT, std::span<double> BULKDENS, std::span<double> SP1, std::span<double> SP2,
              std::span<double> RC1, std::span<double> RC2, std::span<double> work);
void PHRTEMPLATE(State& state, int unit, int nlines, std::span<std::string> lines,
                 std::string_view jobdir, int njobdir, int programflag, std::string& selname,
                 std::string& inputname);

}  // namespace brisol
