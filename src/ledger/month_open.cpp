#include "ledger/month_open.h"

#include <algorithm>
#include <vector>

#include "base/error.h"
#include "base/thaidate.h"
#include "ledger/ledger.h"
#include "store/catalogue.h"
#include "store/journal.h"
#include "store/store.h"

namespace kelvara::ledger {

using table::OpenMode;
using table::RowId;
using table::Table;

namespace {

// The values of one record, field by field, to be written into another record of the same table.
struct RecordValues {
    std::vector<std::string> text;
    std::vector<std::int64_t> number;
    std::vector<Date> date;
    std::vector<bool> logical;
};

RecordValues read_record(const Table& t, RowId r) {
    const table::Layout& l = t.layout();
    RecordValues v;
    v.text.resize(l.size());
    v.number.resize(l.size());
    v.date.resize(l.size());
    v.logical.resize(l.size());
    for (std::size_t f = 0; f < l.size(); ++f) {
        switch (l[f].type) {
            case 'C':
                v.text[f] = t.raw(r, f);
                break;
            case 'N':
            case 'F':
                v.number[f] = t.scaled(r, f, l[f].decimals);
                break;
            case 'D':
                v.date[f] = t.date(r, f);
                break;
            case 'L':
                v.logical[f] = t.logical(r, f);
                break;
            default:
                throw Error(ErrorKind::Layout,
                            "แฟ้มรายการ (BDesc) มีช่อง " + l[f].name + " ชนิดที่จัดเรียงใหม่ไม่ได้", t.path());
        }
    }
    return v;
}

void write_record(Table& t, RowId r, const RecordValues& v) {
    const table::Layout& l = t.layout();
    for (std::size_t f = 0; f < l.size(); ++f) {
        switch (l[f].type) {
            case 'C':
                t.set_text(r, f, v.text[f]);
                break;
            case 'N':
            case 'F':
                t.set_scaled(r, f, v.number[f], l[f].decimals);
                break;
            case 'D':
                t.set_date(r, f, v.date[f]);
                break;
            case 'L':
                t.set_logical(r, f, v.logical[f]);
                break;
        }
    }
}

// The catalogue is put in code order in place: the records' values are moved among the existing
// records and saved at once, so the catalogue is never seen empty or half reloaded.
void rewrite_catalogue_in_code_order(Table& bdesc) {
    std::vector<RowId> rows = bdesc.rows();
    const std::size_t dcode = bdesc.field(store::fields::bdesc::dcode);
    std::vector<RowId> sorted = rows;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](RowId a, RowId b) { return bdesc.raw(a, dcode) < bdesc.raw(b, dcode); });
    if (sorted == rows) return;
    std::vector<RecordValues> values;
    values.reserve(sorted.size());
    for (RowId r : sorted) values.push_back(read_record(bdesc, r));
    try {
        for (std::size_t i = 0; i < rows.size(); ++i) write_record(bdesc, rows[i], values[i]);
        bdesc.save();
    } catch (...) {
        bdesc.revert();
        throw;
    }
}

}  // namespace

SalaryTables open_salary_editing(std::string_view yymm, LedgerSave save,
                                 store::LedgerRepair repair) {
    // Opening rebuilds the ledger's layout and rewrites the catalogue: both or neither.
    store::FileScope scope;
    scope.keep_tables(
        {store::table_file("BSala"), store::table_file("BDesc"), store::working_file("BSala.dbf")});
    SalaryTables out;
    // The ledger is held open across the rebuild, which then changes this very table in
    // memory and on disk: the whole ledger is read once, not again once it is rebuilt.
    if (store::table_exists("BSala")) {
        out.ledger = store::open_table("BSala", OpenMode::Exclusive);
        // The start-up's repair of the persons' rows, on this one reading of the ledger.
        if (repair == store::LedgerRepair::ByCaller) store::clean_person_rows(out.ledger, scope);
    }
    rebuild_ledger_layout(LedgerVariant::SalaryEditing, save);
    out.bdesc = store::open_table("BDesc", OpenMode::Exclusive);
    out.ledger = store::open_table("BSala", OpenMode::Exclusive);

    store::ensure_month_folder(
        yymm, {store::MonthPart::BANK, store::MonthPart::BackUp, store::MonthPart::Temp});
    store::ensure_month_backup_folder(yymm);

    recompute_item_totals(out.ledger, out.bdesc);
    rewrite_catalogue_in_code_order(out.bdesc);
    scope.commit();
    return out;
}

}  // namespace kelvara::ledger
