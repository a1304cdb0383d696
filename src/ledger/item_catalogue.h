// The jobs of the item maintenance screen on the catalogue BDesc, its item tables and the
// ledger's item columns. The screen holds BDesc open (exclusively) with the user's edits pending in
// it; these functions write them and what follows from them, each in one durable scope.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "table/table.h"

namespace kelvara::ledger {

// What a save of the catalogue does besides writing its pending records.
struct ItemCatalogueSave {
    // The item code whose record the save deletes (its item table and ledger column go with it),
    // or empty.
    std::string deleted;
    // The item the screen shows after the save: its item table is created when it has none
    // (seeded from the ledger column when the ledger has one), or empty.
    std::string shown;
    // The job's name for the undo record and the audit ("บันทึกรายการ", "ลบรายการ").
    std::string what;
};

// Saves the pending records of `bdesc`, then makes the item table of `save.shown`, and for a
// deletion removes the deleted item's table, its ledger column and BSala.bak; writes the changes
// of the item names since `names_before` (audit::item_names) to the audit. Returns the item names
// as saved. Refuses nothing itself (the screen asks before a deletion).
// On failure nothing has changed: when the catalogue's own write failed the pending changes stay
// in `bdesc`; when a later step failed the scope puts every file back, the catalogue too, and
// `bdesc` is closed (the caller opens it again).
std::map<std::string, std::string> save_item_catalogue(
    table::Table& bdesc, const std::map<std::string, std::string>& names_before,
    const ItemCatalogueSave& save);

// The closing of the item maintenance screen: puts the catalogue into code order without deleted
// records, rebuilds the ledger's layout for the catalogue's items, seeds every item table from its
// ledger column and removes the item tables that no record names; closes every table of the
// process. All or nothing: on failure every file is as before.
void close_item_catalogue(table::Table& bdesc);

// The item maintenance screen's edits of the catalogue record `row`, pending in `bdesc` until
// save_item_catalogue(): a text field (`cp874`, checked for width by the screen), the deduction
// rate in hundredths of a percent, the record's deletion.
void set_item_text(table::Table& bdesc, table::RowId row, std::string_view field,
                   std::string_view cp874);
void set_item_rate(table::Table& bdesc, table::RowId row, std::int64_t hundredths);
void mark_item_deleted(table::Table& bdesc, table::RowId row);

}  // namespace kelvara::ledger
