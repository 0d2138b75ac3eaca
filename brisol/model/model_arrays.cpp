// Clearing routines of the model array table.
#include "brisol/model/model_arrays.h"

#include <algorithm>

namespace brisol {
namespace {

// Sets the arrays handed in as spans to zero over the full passed length, through one small fill
// template that serves both double and int. ZEROALL covers the common arrays, the other three
// routines the flow-system arrays of one phase model each. They work on the caller's storage and
// allocate nothing, so the arrays must have their length before the call and any value to be kept
// must be written after it. The FELDDESK flags that tell how an array is laid out are not changed.
template <class T>
void clear(std::span<T> a) {
    // T{} is 0.0 for double and 0 for int. An empty span leaves nothing to fill, and an array the
    // job does not need gets its one element cleared.
    std::fill(a.begin(), a.end(), T{});
}

}  // namespace

// THICK keeps its contents because its parameter is unnamed and unused. Swapping it with another
// double array in a call would still compile, but would clear THICK and leave the other array as
// it was.
void ZEROALL(std::span<double> /*THICK*/, std::span<double> FELD116, std::span<int> IRCH,
             std::span<double> VCONT, std::span<double> FELD065, std::span<double> FELD064,
             std::span<double> CONC, std::span<double> FELD062, std::span<double> CRCH,
             std::span<double> DXCELL, std::span<double> DYCELL, std::span<double> DIFFUS,
             std::span<double> FELD110, std::span<double> FELD109, std::span<double> HNEW,
             std::span<double> HOLD, std::span<double> PERM, std::span<int> CELLCODES,
             std::span<int> IAREA2, std::span<int> ICELL12, std::span<int> ICELLWK,
             std::span<double> STRT, std::span<double> FELD050, std::span<double> FELD049,
             std::span<double> FELD048, std::span<double> FELD106, std::span<double> RATE1,
             std::span<double> RATE2, std::span<double> RECH, std::span<double> CONC2,
             std::span<double> BULKDENS, std::span<double> SC1, std::span<double> SC2,
             std::span<double> SORP1, std::span<double> SORP2, std::span<double> FELD091,
             std::span<double> FELD090, std::span<double> FELD089, std::span<double> ZCENTRE,
             std::span<double> TRPT, std::span<double> TRPV, std::span<double> VXL,
             std::span<double> DELR, std::span<double> FELD045, std::span<double> VYL,
             std::span<double> VZL, std::span<double> DELC, std::span<double> FELD039,
             std::span<double> BUFF, std::span<double> COND1, std::span<double> COND2,
             std::span<double> COND3, std::span<double> HINPUT, std::span<int> LAYINFO,
             std::span<double> TRPY, std::span<int> FELD128, int /*NPERmod*/,
             std::span<double> ALDISP, std::span<int> lmphreeq,
             std::span<const std::string> /*COMPNAMES*/, std::span<double> FELD037,
             std::span<double> FELD036, std::span<double> PORIMM, std::span<int> RPDOM) {
    // The list copies the spans, not their elements, so the fill reaches the model arrays. Every
    // block a span covers is cleared: a full FELD090 loses its connection factors and its pat
    // table, with N = 1000 and NPERmod = 3 that is 1012 elements.
    for (auto a : {FELD116, VCONT,   FELD065, FELD064, CONC,    FELD062, CRCH,  DXCELL,  DYCELL,
                   DIFFUS,  FELD110, FELD109, HNEW,    HOLD,    PERM,    STRT,     FELD050, FELD049,
                   FELD048, FELD106, RATE1,   RATE2,   RECH, CONC2,   BULKDENS, SC1,     SC2,
                   SORP1,   SORP2,   FELD091, FELD090, FELD089, ZCENTRE, TRPT,     TRPV,    VXL,
                   DELR,    FELD045, VYL,     VZL,     DELC,    FELD039, BUFF,     COND1,   COND2,
                   COND3,   HINPUT,  TRPY,    ALDISP,  FELD037, FELD036, PORIMM})
        clear(a);
    // The integer spans need their own list because a braced list in a range-for has one element
    // type. IAREA2 becomes 0 here, so its default of 1 has to be set after this call.
    for (auto a : {IRCH, CELLCODES, IAREA2, ICELL12, ICELLWK, LAYINFO, FELD128, lmphreeq, RPDOM})
        clear(a);
}

void ZEROLIQ(int /*NCELL*/, int /*NFLOWCELL*/, int /*NAUX*/, int /*NUNK*/,
             std::span<double> SYSVEC1, std::span<double> SYSVEC2, std::span<double> SYSVEC3,
             std::span<double> SYSVEC4, std::span<double> SYSVEC5, std::span<double> SYSVEC6,
             std::span<double> SYSAUX, std::span<double> FACE1, std::span<double> FACE2,
             std::span<double> SVALUES, std::span<int> ICOLIDX, std::span<double> SYSVEC7,
             std::span<double> SYSVEC8, std::span<int> IFACE6, std::span<int> IBOUND,
             int /*NMAT*/) {
    // The lengths come from the spans and not from NUNK, so a SYSVEC6 of 2 NUNK is cleared in both
    // halves.
    for (auto a : {SYSVEC1, SYSVEC2, SYSVEC3, SYSVEC4, SYSVEC5, SYSVEC6, SYSAUX, FACE1, FACE2,
                   SVALUES, SYSVEC7, SYSVEC8})
        clear(a);
    // Code 0 in IBOUND closes a cell's faces in FormedFaces, so the codes must be filled in after
    // this call.
    for (auto a : {ICOLIDX, IFACE6, IBOUND}) clear(a);
}

void ZEROGAS(int /*NCELL*/, int /*NFLOWCELL*/, int /*NAUX*/, int /*NUNK*/,
             std::span<double> SYSVEC1, std::span<double> SYSVEC2, std::span<double> SYSVEC3,
             std::span<double> SYSVEC4, std::span<double> SYSVEC5, std::span<double> SYSVEC6,
             std::span<double> SYSAUX, std::span<int> IFACE6, std::span<int> IBOUND) {
    // Unlike ZEROLIQ, this routine does not receive SYSVEC7, SYSVEC8, FACE1, FACE2, SVALUES or
    // ICOLIDX, so it leaves them as they are.
    for (auto a : {SYSVEC1, SYSVEC2, SYSVEC3, SYSVEC4, SYSVEC5, SYSVEC6, SYSAUX}) clear(a);
    // In the gas numbering a 0 in IFACE6 means no neighbour, so no cell is connected until the
    // lists are built.
    for (auto a : {IFACE6, IBOUND}) clear(a);
}

void ZEROTWOPH(int /*NCELL*/, std::span<double> PGAS, std::span<double> FELD032,
               std::span<double> FELD031, std::span<double> FELD030, std::span<double> SWAT,
               std::span<double> FELD027, std::span<double> FELD026, std::span<double> FELD025,
               std::span<double> FELD024, std::span<double> VXG, std::span<double> VYG,
               std::span<double> VZG, std::span<double> SYSVEC7, std::span<double> SYSVEC8,
               std::span<double> SYSAUX, std::span<int> IBOUND, int /*NUNK*/, int /*NAUX*/,
               int /*NMAT*/, std::span<double> SVALUES, std::span<int> ICOLIDX,
               std::span<double> FACE1, std::span<double> FACE2, std::span<double> SYSVEC1,
               std::span<double> SYSVEC2, std::span<double> SYSVEC3, std::span<double> SYSVEC4,
               std::span<double> SYSVEC5, std::span<double> SYSVEC6, std::span<int> IFACE6,
               std::span<double> FELD029) {
    // The order within this list has no effect, but membership does: an array added to the
    // parameters is cleared only if it is added here too.
    for (auto a : {PGAS,    FELD032, FELD031, FELD030, SWAT,    FELD027, FELD026, FELD025, FELD024,
                   VXG,     VYG,     VZG,     SYSVEC7, SYSVEC8, SYSAUX,  SVALUES, FACE1,   FACE2,
                   SYSVEC1, SYSVEC2, SYSVEC3, SYSVEC4, SYSVEC5, SYSVEC6, FELD029})
        clear(a);
    for (auto a : {IBOUND, ICOLIDX, IFACE6}) clear(a);
}

}  // namespace brisol
