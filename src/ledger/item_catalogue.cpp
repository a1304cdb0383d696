#include "ledger/item_catalogue.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <vector>

#include "base/fs.h"
#include "base/paths.h"
#include "base/text.h"
#include "ledger/ledger.h"
#include "safety/audit.h"
#include "store/catalogue.h"
#include "store/store.h"

namespace kelvara::ledger {

using table::RowId;
using table::Table;
namespace stdfs = std::filesystem;
namespace fb = store::fields::bdesc;

namespace {

std::string code_of(const Table& bdesc, RowId row) {
    return text::upper(std::string(text::trim_space(bdesc.raw(row, bdesc.field(fb::dcode)))));
}

std::string two_digits(int n) {
    return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

// The scratch copy through which the catalogue is put into code order.
stdfs::path sort_scratch() { return store::working_file("BDsort.dbf"); }

// The item tables that a save or the close may create (with the file a seeding builds) or erase:
// those of the catalogue's item codes that have no table yet, `deleted`'s, and with `orphans`
// every item table that no catalogue record names.
std::vector<stdfs::path> item_tables_touched(const Table& bdesc, const std::string& deleted,
                                             bool orphans) {
    std::set<std::string> named;
    for (RowId r : bdesc.rows()) {
        std::string code = code_of(bdesc, r);
        if (store::is_item_code(code)) named.insert(std::move(code));
    }
    std::vector<stdfs::path> out;
    auto add = [&](const std::string& code) {
        out.push_back(store::table_file(code));
        out.push_back(seed_building_file(code));
    };
    for (const std::string& code : named)
        if (code == deleted || !store::table_exists(code)) add(code);
    if (store::is_item_code(deleted) && !named.count(deleted)) add(deleted);
    if (orphans)
        for (char side : {'D', 'P'})
            for (int n = 1; n <= 99; ++n) {
                const std::string code = side + two_digits(n);
                if (!named.count(code) && code != deleted && store::table_exists(code))
                    out.push_back(store::table_file(code));
            }
    return out;
}

void ensure_item_table(const std::string& code) {
    if (!store::is_item_code(code) || store::table_exists(code)) return;
    // An item whose table was lost may still have amounts in its ledger column; an empty table
    // would wipe them at the next posting, so the table is seeded from the column (a new item's
    // column, or none at all, gives an empty table).
    if (store::table_exists("BSala")) {
        Table ledger = store::open_table("BSala", table::OpenMode::Shared);
        if (ledger.has_field(store::item_column(code))) {
            seed_item_table(code, ledger);
            ledger.close();
            return;
        }
        ledger.close();
    }
    store::create_table(code, store::item_table_layout()).close();
}

void confirm_deletion(const std::string& code) {
    if (!store::is_item_code(code)) return;
    const stdfs::path item_file = store::table_file(code);
    if (Table::is_open(item_file)) Table::open(item_file).close();
    fs::current().remove(item_file);

    if (store::table_exists("BSala")) {
        Table ledger = store::open_table("BSala", table::OpenMode::Exclusive);
        std::optional<std::size_t> column = ledger.find_field(store::item_column(code));
        if (column) {
            table::Layout layout = ledger.layout();
            layout.erase(layout.begin() + static_cast<std::ptrdiff_t>(*column));
            ledger.restructure(layout);
        }
        ledger.close();
    }
    fs::current().remove(paths::child(store::data_folder(), "BSala.bak"));
}

}  // namespace

std::map<std::string, std::string> save_item_catalogue(
    Table& bdesc, const std::map<std::string, std::string>& names_before,
    const ItemCatalogueSave& save) {
    // The catalogue, the item table a new item gets and, for a deletion, the item's table and
    // its ledger column: all or nothing.
    const bool deleting = !save.deleted.empty();
    store::FileScope scope;
    std::vector<stdfs::path> tables = {bdesc.path()};
    if (deleting) tables.push_back(store::table_file("BSala"));
    for (stdfs::path& p : item_tables_touched(bdesc, save.deleted, false))
        tables.push_back(std::move(p));
    std::vector<stdfs::path> files;
    if (deleting) files.push_back(paths::child(store::data_folder(), "BSala.bak"));
    scope.keep_tables(tables, files);
    scope.name(save.what);
    // On failure nothing has changed: the pending changes stay.
    bdesc.save();
    try {
        ensure_item_table(save.shown);
        if (deleting) confirm_deletion(save.deleted);
        safety::audit::ItemNames names_now = safety::audit::item_names(bdesc);
        safety::audit::append(scope,
                              safety::audit::item_changes(names_before, names_now, save.what));
        scope.commit();
        return names_now;
    } catch (...) {
        // Everything goes back as it was, the saved catalogue too, which no open table may then
        // hold.
        try {
            scope.rollback();
        } catch (...) {
        }
        bdesc.close();
        throw;
    }
}

void close_item_catalogue(Table& bdesc) {
    // The catalogue, its sorted copy, the ledger and the item tables: all or nothing.
    store::FileScope scope;
    std::vector<stdfs::path> tables = {bdesc.path(), sort_scratch(), store::table_file("BSala")};
    for (stdfs::path& p : item_tables_touched(bdesc, {}, true)) tables.push_back(std::move(p));
    scope.keep_tables(tables);

    // The catalogue in code order without deleted records. The sorted copy replaces the records
    // in one save (the old ones deleted, the copy appended), so a failure leaves the catalogue
    // either as it was or complete in its new order; the pack that follows only drops the
    // deleted records.
    const std::size_t dcode = bdesc.field(fb::dcode);
    std::vector<RowId> live = bdesc.rows();
    bool ordered = std::is_sorted(live.begin(), live.end(), [&](RowId a, RowId b) {
        return bdesc.raw(a, dcode) < bdesc.raw(b, dcode);
    });
    if (!ordered) {
        const stdfs::path scratch = sort_scratch();
        bdesc.sort_into(scratch, {{std::string(fb::dcode)}});
        try {
            Table sorted = Table::open(scratch, table::OpenMode::Exclusive);
            for (RowId r : live) bdesc.delete_row(r);
            bdesc.append_from(sorted);
            bdesc.save();
            sorted.close();
        } catch (...) {
            bdesc.revert();
            if (Table::is_open(scratch)) Table::open(scratch).close();
            fs::current().remove(scratch);
            throw;
        }
        fs::current().remove(scratch);
    }
    if (bdesc.all_row_count() != bdesc.rows().size()) bdesc.pack();

    rebuild_ledger_layout(LedgerVariant::ItemMaintenance);

    {
        Table ledger = store::open_table("BSala", table::OpenMode::Shared);
        for (RowId r : bdesc.rows()) {
            std::string code = code_of(bdesc, r);
            if (store::is_item_code(code)) seed_item_table(code, ledger);
        }
        ledger.close();
    }

    remove_orphan_item_tables();
    Table::close_all();
    scope.commit();
}

void set_item_text(Table& bdesc, RowId row, std::string_view field, std::string_view cp874) {
    bdesc.set_text(row, field, cp874);
}

void set_item_rate(Table& bdesc, RowId row, std::int64_t hundredths) {
    bdesc.set_scaled(row, bdesc.field(fb::prate), hundredths, 2);
}

void mark_item_deleted(Table& bdesc, RowId row) { bdesc.delete_row(row); }

}  // namespace kelvara::ledger
