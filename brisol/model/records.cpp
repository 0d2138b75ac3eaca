// Start-up presets of the control records and the clearing of the budget sums.
#include "brisol/model/records.h"

#include "brisol/model/component_pass_fields.h"
#include "brisol/model/property_records.h"

namespace brisol {

State::State()
    : properties(std::make_unique<PropertyTables>()),
      component_pass(std::make_unique<ComponentPassFields>()) {}

State::~State() = default;

void clear_budget_accumulators(BILANZCOM& bilanz) {
    for (auto& record : bilanz.TRANSBIL) record.fill(0.0);
    for (auto& record : bilanz.TRANSCUM) record.fill(0.0);
    for (auto& record : bilanz.TRANSHEATPREV) record.fill(0.0);
    for (auto* sums :
         {&bilanz.QFIXIN, &bilanz.QFIXOUT, &bilanz.EFIXIN, &bilanz.EFIXOUT, &bilanz.QWIN,
          &bilanz.QWOUT, &bilanz.EWIN, &bilanz.EWOUT, &bilanz.CLOW, &bilanz.CHIGH})
        sums->fill(0.0);
}

// The presets are the records' default member values; this restores all of
// them at once (start-up step 1), leaving the unit table and arrays alone.
void preset_records(State& state) {
    state.STEUERCOM = STEUERCOM{};
    state.ZEITCOM = ZEITCOM{};
    state.PAKETCOM = PAKETCOM{};
    state.EINHEITCOM = EINHEITCOM{};
    state.NAMENCOM = NAMENCOM{};
    state.SCHALTER = SCHALTER{};
    state.TEMPKON = TEMPKON{};
    state.STEUERZUS = STEUERZUS{};
    state.KOMPLIST = KOMPLIST{};
    state.PHRQZAHL = PHRQZAHL{};
    state.STOFFDAT = STOFFDAT{};
    state.BILANZCOM = BILANZCOM{};
    state.pending_fields = PendingRecordFields{};
    *state.component_pass = ComponentPassFields{};
}

}  // namespace brisol
