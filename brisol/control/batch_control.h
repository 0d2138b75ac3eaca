// The batch control file batch.con: recording and replaying dialog answers.
//
// Every console question of Brisol follows one pattern: when IBATCH is not 0
// the answer is replayed with BATCHREAD (a failed replay returns type -1 and
// switches to the keyboard for this and every later answer); otherwise the
// answer is read from the keyboard and recorded with batch_record as one
// list-directed record: the value, then a text that names the question.
// Replay and recording live in brisol/model/batch_answers.h, so that the
// readers of every folder can ask their questions; the start-up opens the file.
#pragma once

#include <initializer_list>
#include <string>

#include "brisol/model/batch_answers.h"
#include "brisol/model/records.h"
#include "common/edit_format.h"

namespace brisol {

/// First record of a batch control file that Brisol writes itself.
inline constexpr std::string_view BATCH_INACTIVE_RECORD =
    "INACTIVE batch control Brisol, (inactive batch), replace \"INACTIVE\" through "
    "\"ACTIVE\" for activating    !";

/// Opens INPATH + "batch.con" on `batchunit` (created when missing) and
/// decides between replaying (IBATCH := batchunit, positioned before the first
/// answer) and recording (IBATCH := 0, the file rewritten from its start).
void BATCHINIT(State& state, int batchunit);

}  // namespace brisol
