// Two month backups 6902 and 6903 over the ledger the fixture imported: 6903 with one amount
// changed (นายสมชาย's P03 1,500.00 to 1,000.00), one person gone (นางสาวบุญมี) and one new; the
// catalogue backed up with 6903.
#pragma once

#include <filesystem>

#include "ledger/persons.h"
#include "store/store.h"
#include "table/table.h"
#include "tests/sheetimport/sheet_root.h"

namespace kelvara::testing {

inline constexpr const char* kNewInMarch = "1101700203450";

inline void write_two_month_backups() {
    namespace stdfs = std::filesystem;
    store::ensure_month_backup_folder("6902");
    stdfs::copy_file(store::table_file("BSala"), store::ledger_backup_file("6902"));
    stdfs::copy_file(store::table_file("BDesc"), store::catalogue_backup_file("6903"));
    {
        table::Table t = table::Table::open(store::ledger_backup_file("6902"));
        t.sort_into(store::ledger_backup_file("6903"), {{"pcode"}});
    }
    table::Table t = table::Table::open(store::ledger_backup_file("6903"));
    t.set_money(*ledger::find_person(t, kSomchai), "p03", 100000);
    t.delete_row(*ledger::find_person(t, kBoonmee));
    const table::RowId r = t.append_blank();
    t.set_text(r, "pcode", kNewInMarch);
    t.set_text(r, "name", "x  y");
    t.set_money(r, "d01", 50000);
    t.save();
    table::Table::close_all();
}

}  // namespace kelvara::testing
