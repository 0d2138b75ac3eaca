// The record layout of the technology-u job file <job>.dia: comment texts,
// value formats and the writer the job dialog uses.
#pragma once

#include <initializer_list>
#include <string>

#include "calvex/model/calvex_records.h"
#include "common/edit_format.h"

namespace calvex {

/// Every record the dialog writes reaches the job file with this width.
inline constexpr int JOB_RECORD_LENGTH = 200;

/// A free-format record: one blank, then the items separated by blanks;
/// integers plainly, reals in their shortest form that reads back to the same
/// value (so a real never needs more than the 20 characters of a word).
std::string free_format_record(std::initializer_list<common::FVal> items);

/// Writes the records of the job file for the values of `state` and `job` to
/// `unit`, in order: from the title record to the observation points. A comma
/// in the plant name is written as a blank, so that the name record reads
/// back; `antsteu` is the control letter (l or t) of the mode record.
void write_job_records(common::UnitTable& units, int unit, const State& state, const JobValues& job,
                       char antsteu);

}  // namespace calvex
