// The run state of technology r that the driver owns and hands to the steps
// of its run: the job values, the arrays, the loop counters and the per-step
// results kept from step to step.
#pragma once

#include <array>
#include <span>
#include <string>

#include "calvex/model/calvex_records.h"
#include "calvex/ringpipe/ring_pipe_arrays.h"
#include "calvex/ringpipe/ring_pipe_job.h"

namespace calvex::ringpipe {

/// Values of the per-step results kept from step to step.
struct RingResults {
    double TVORLAUF = 0;            ///< delivered flow temperature, °C
    double year_days = 0;           ///< days of the current year of operation
    double ARBZTOT = 0, ARBZWAE = 0, PRIMJAZ = 0;  ///< yearly seasonal factors
    double FROMAX = 0, FROGOK = 0, RW1K = 0;       ///< frost radii, reach of 1 K, m
    double Tc = 0;                  ///< source temperature behind the air heat exchanger, °C
    int day_lock = 0;               ///< set after the cooling sample of the day
};

/// The driver's values kept across the loops.
struct RingPipeLoop {
    int KPER = 0;                ///< current stress period
    int ITZEIT = 1;              ///< step counter of the run (position in ZEITV)
    int KSCHR = 0;               ///< step within the period
    int day_counter = 0;         ///< steps left in the current day of operation
    bool day_start = true;       ///< the next step is the first of a day of operation
    int NSCHRZ = 0;              ///< step position within the operating cycle
    int NZYK = 0;                ///< segments of the operating cycle
    int NZSCHR = 0;              ///< step counter within the current segment
    double previous_time = 0;    ///< ZEITV of the previous step, s
    double previous_period_end = 0;  ///< time of the last period end, s
    double DT = 0;               ///< length of the current step, s
    double QEISSUM = 0;          ///< heat taken up by the surface ice cells, 3.6e9 J
    int print_stop = 0;          ///< print-stop period
    int heat_pump_flag = 0;      ///< > 0: heating flow temperature out of reach in this period
    double TKOPF = 0;            ///< head temperature of the last reported step, °C
    double inlet_limit = 0;      ///< lowest inlet temperature of the air heat exchanger, °C
    int day_series_count = 2;    ///< count of the day series of the per-step results
    std::array<double, 7> accumulators{};  ///< WTOTAL, WKAELTE, WWP, WERD and the yearly heat, drive, cold, MWh
    RingResults results;         ///< the other values of the per-step results
    int month_index = -1;        ///< month of the current air temperature (-1: none)
    int IT = 0;                  ///< iterations of the last time step
    int ISTATUS = 0;             ///< state of the last time step (-3: circulation paused)
    double loop_heat = 0;        ///< heat the head of the closed loop added in the last step, W
    double borehole_heat = 0;    ///< heat the fluid took from the borehole in the last step, J
    double waste_heat_asked = 0;  ///< waste heat of the period's closed-loop steps, J
    double waste_heat_given = 0;  ///< of it fed into the water, J
};

/// Everything the driver owns for one run besides EWSCOMR.
struct RingPipeRun {
    RingPipeJob job;
    RingPipeArrays a;
    RingPipeLoop loop;
    std::array<int, 40> keywords{};  ///< keyword-flag table: entry n is n when block n was read
    char input_source = 'D';         ///< f: the job came from <job>.dia
    char inp_letter = 'K';           ///< f: <job>.inp is read
    char restart = 'n';              ///< s, l or n
    std::string restart_file;        ///< <job>_h2o.sav
    std::string result_name;         ///< job path with the fluid suffix
    int property_lines = 0;          ///< property records before the marker
    std::span<const std::string> property_records;
    double memory = 0;               ///< memory demand, MBytes
    int total_steps = 0;             ///< time steps of the run, as the time regime laid them out
};

}  // namespace calvex::ringpipe
