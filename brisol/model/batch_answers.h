// Replaying and recording dialog answers in the batch control file batch.con
// (opened by the start-up on EINHEITCOM.batchunit).
//
// Every console question of Brisol follows one pattern: when IBATCH is not 0
// the answer is replayed with BATCHREAD (a failed replay returns type -1 and
// switches to the keyboard for this and every later answer); otherwise the
// answer is read from the keyboard and recorded with batch_record.
#pragma once

#include <initializer_list>
#include <string_view>

#include "brisol/model/records.h"
#include "common/edit_format.h"

namespace brisol {

/// Reads the next recorded answer list-directed: type 1 an integer into
/// `ivalue`, 2 a double into `rvalue`, 3 one character into `cvalue`. At the
/// end of the file or on an unreadable answer it reports, waits for a typed
/// line, sets `type` to -1 and IBATCH to 0 (the answers that follow are
/// recorded). An unreadable answer is overwritten by the next recorded one;
/// the file as it stood is kept beforehand as batch.con.bak.
void BATCHREAD(State& state, int& type, int& ivalue, double& rvalue, char& cvalue);

/// While recording (IBATCH 0), writes one list-directed record to the batch
/// unit, for example the answer and the text that names the question.
void batch_record(State& state, std::initializer_list<common::FVal> values);

/// While recording (IBATCH 0), writes one formatted record to the batch unit.
void batch_record_formatted(State& state, std::string_view format,
                            std::initializer_list<common::FVal> values);

/// Keeps a copy of the batch control file as it stands (batch.con.bak beside
/// it) before a failed replay lets new answers overwrite recorded ones.
void keep_batch_copy(State& state);

}  // namespace brisol
