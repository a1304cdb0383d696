// The opening of the salary editing screen, the month's work on the ledger BSala and the
// catalogue BDesc.
#pragma once

#include <string_view>

#include "ledger/ledger.h"
#include "store/startup.h"
#include "table/table.h"

namespace kelvara::ledger {

// The ledger and the catalogue, open exclusively.
struct SalaryTables {
    table::Table ledger;
    table::Table bdesc;
};

// Rebuilds the ledger's layout for the salary editing screen (rebuild_ledger_layout with
// LedgerVariant::SalaryEditing; a missing ledger is created empty), makes the folders of month
// `yymm` (BANK, BackUp, Temp and the month backup folder), brings every item's total in BDesc up
// to date from the ledger (recompute_item_totals) and puts the catalogue into code order in place
// (the records' values moved among the existing records and saved at once, so that the catalogue
// is never seen empty or half reloaded). Returns both tables open. Refuses (ErrorKind::Layout) a
// catalogue field of a type that cannot be moved. Both tables or neither: on failure every file
// is as before (folders made stay).
//
// With LedgerSave::InJob (a job of the caller's under way that saves the ledger later, as the
// closing steps do) the rebuilt ledger is left pending in the returned handle.
//
// With store::LedgerRepair::ByCaller (a start-up that left the ledger's repair to this opening)
// the ledger's rows without a person are dropped first, as the start-up does
// (store::clean_person_rows); its m01 column comes with the rebuild.
SalaryTables open_salary_editing(std::string_view yymm, LedgerSave save = LedgerSave::Now,
                                 store::LedgerRepair repair = store::LedgerRepair::Now);

}  // namespace kelvara::ledger
