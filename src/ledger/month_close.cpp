#include "ledger/month_close.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <unordered_map>

#include "base/cp874.h"
#include "base/error.h"
#include "base/fs.h"
#include "base/paths.h"
#include "base/text.h"
#include "ledger/ledger.h"
#include "sheet/workbook.h"
#include "store/catalogue.h"
#include "store/journal.h"
#include "store/lookups.h"
#include "store/store.h"

namespace kelvara::ledger {

namespace stdfs = std::filesystem;
using store::MonthPart;
using table::OpenMode;
using table::RowId;
using table::Table;

namespace {

// The ledger's name field.
constexpr std::size_t kNameWidth = 40;

using text::trim;

bool is_deduction(const std::string& code) { return !code.empty() && code[0] == 'P'; }

// The catalogue's deduction codes, in stored order.
std::vector<std::string> deduction_codes(const Table& bdesc) {
    std::vector<std::string> out;
    const std::size_t dcode = bdesc.field("dcode");
    for (RowId r : bdesc.rows()) {
        std::string code = trim(bdesc.text(r, dcode));
        if (is_deduction(code)) out.push_back(std::move(code));
    }
    return out;
}

// Makes n01..n06 of DateCfg three-character text fields where they are not, as the start-up does:
// a missing field is added, a field of another type becomes C 3, a text field of another width
// becomes C 3 unless its value is three characters or longer (such a value would be cut, and is
// no item code that a narrower field could hold).
void ensure_slot_fields(Table& cfg) {
    table::Layout layout = cfg.layout();
    std::vector<RowId> rows = cfg.rows();
    bool changed = false;
    for (int k = 1; k <= 6; ++k) {
        const std::string name = "n0" + std::to_string(k);
        std::optional<std::size_t> f = cfg.find_field(name);
        if (!f) {
            layout.push_back(table::Field::C(name, 3));
            changed = true;
            continue;
        }
        table::Field& field = layout[*f];
        if (field.type != 'C') {
            field = table::Field::C(field.name, 3);
            changed = true;
        } else if (field.width != 3) {
            std::string value = rows.empty() ? std::string() : trim(cfg.text(rows.front(), *f));
            if (value.size() < 3) {
                field.width = 3;
                changed = true;
            }
        }
    }
    if (changed) cfg.restructure(layout);
}

// Writes one catalogue-like sheet: a first row of field names as the table spells them, then the
// chosen rows; text trimmed, amounts with their decimals.
stdfs::path write_sheet(const stdfs::path& xls, const Table& t,
                        const std::vector<std::string>& fields, const std::vector<RowId>& rows) {
    sheet::Workbook w(t.name().substr(0, 31));
    std::vector<std::size_t> idx;
    for (std::size_t c = 0; c < fields.size(); ++c) {
        idx.push_back(t.field(fields[c]));
        w.set_text(0, static_cast<std::uint32_t>(c), t.layout()[idx.back()].name);
    }
    std::uint32_t out = 1;
    for (RowId r : rows) {
        for (std::size_t c = 0; c < idx.size(); ++c) {
            const table::Field& f = t.layout()[idx[c]];
            const auto col = static_cast<std::uint32_t>(c);
            if (f.type == 'N' || f.type == 'F')
                w.set_scaled(out, col, t.scaled(r, idx[c], f.decimals), f.decimals);
            else
                w.set_text(out, col, t.text(r, idx[c]));
        }
        ++out;
    }
    return w.save(xls);
}

}  // namespace

stdfs::path negative_balance_file() { return paths::map("C:\\TmpxSal.xls"); }

std::array<std::string, 6> choose_critical_items(const std::array<std::string, 6>& stored,
                                                 const std::vector<std::string>& deductions) {
    std::set<std::string> items(deductions.begin(), deductions.end());
    std::set<std::string> marked;
    std::array<std::string, 6> out;
    for (std::size_t k = 0; k < 6; ++k) {
        if (items.count(stored[k])) {
            out[k] = stored[k];
            marked.insert(stored[k]);
        } else {
            out[k] = kEmptySlot;
        }
    }
    for (std::size_t k = 0; k < 6; ++k) {
        if (out[k] != kEmptySlot) continue;
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            if (marked.count(*it)) continue;
            out[k] = *it;
            marked.insert(*it);
            break;
        }
    }
    return out;
}

std::vector<stdfs::path> compute_all_deductions(Table& ledger, Table& bdesc,
                                                std::string_view yymm_in,
                                                const std::function<void(int percent)>& progress,
                                                LedgerSave save) {
    const std::string yymm(yymm_in);
    std::vector<std::string> codes;
    // The month workbooks too large for the legacy format, written as .xlsx.
    std::vector<stdfs::path> large;
    for (std::string& code : deduction_codes(bdesc))
        if (code != "P01") codes.push_back(std::move(code));
    std::sort(codes.begin(), codes.end());

    // Everything the job writes is kept, so that a failure at any item leaves the ledger, the
    // catalogue, the item tables and the month spreadsheets as they were before it started.
    store::FileScope scope;
    scope.name("คำนวณทุกรายการ");
    try {
        std::vector<stdfs::path> tables = {ledger.path(), bdesc.path()};
        std::vector<stdfs::path> sheets;
        for (const std::string& code : codes) {
            tables.push_back(store::table_file(code));
            tables.push_back(seed_building_file(code));
            const stdfs::path month_sheet =
                paths::child(store::month_folder(yymm), code + yymm + ".xls");
            for (const stdfs::path& s : sheet::workbook_names(month_sheet)) sheets.push_back(s);
        }
        scope.keep_tables(tables, sheets);
        const std::size_t n = codes.size();
        for (std::size_t k = 1; k <= n; ++k) {
            const std::string& code = codes[k - 1];
            if (progress) progress(static_cast<int>(std::min<std::size_t>(99, k * 100 / n)));
            seed_item_table(code, ledger, SeedForm::SalaryComputeAll);
            Table item = store::open_table(code, OpenMode::Exclusive);
            post_item(code, item, ledger, bdesc, save);
            const stdfs::path written =
                write_item_month_files(code, item, yymm, MonthFilesCaller::SalaryComputeAll);
            if (written.extension() == ".xlsx") large.push_back(written);
            item.close();
        }
        recompute_item_totals(ledger, bdesc);
        if (save == LedgerSave::Now && ledger.has_pending()) ledger.save();
        scope.commit();
    } catch (...) {
        scope.rollback();  // closes every table
        throw;
    }
    return large;
}

MonthClosed close_salary_month(Table& ledger, Table& bdesc, std::string_view yymm_in) {
    const std::string yymm(yymm_in);
    MonthClosed closed;
    CriticalListing& listing = closed.listing;
    stdfs::path& listing_written = closed.listing_written;
    store::FileScope scope;
    try {
        // Every file the close writes, kept (and the tables locked) before anything is read.
        store::ensure_month_backup_folder(yymm);
        store::ensure_month_folder(yymm, {MonthPart::BANK});
        const stdfs::path besc = store::catalogue_backup_file(yymm);
        const stdfs::path bala = store::ledger_backup_file(yymm);
        const stdfs::path bank_xls =
            paths::child(store::month_folder(yymm, MonthPart::BANK), "Desc" + yymm + ".xls");
        const stdfs::path cfg_bak = paths::child(store::data_folder(), "DateCfg.bak");
        const stdfs::path listing_xls = negative_balance_file();
        // A workbook may be written under either name of its stem (.xls, or .xlsx past the
        // legacy row limit), and the other name is removed: both are kept.
        std::vector<stdfs::path> files = {cfg_bak};
        for (const stdfs::path& xls : {bank_xls, listing_xls})
            for (const stdfs::path& p : sheet::workbook_names(xls)) files.push_back(p);
        scope.keep_tables({bdesc.path(), besc, ledger.path(), bala, store::table_file("DateCfg")},
                          files);

        // The unit code for the ledger rows.
        std::optional<std::string> first_scode;
        std::size_t school_count = 0;
        if (store::table_exists("school")) {
            Table school = store::open_table("school", OpenMode::Shared);
            std::vector<RowId> units = school.rows();
            school_count = units.size();
            if (!units.empty()) first_scode = school.raw(units.front(), school.field("scode"));
        }

        // The catalogue with balance = money, and its month backup.
        const std::size_t money = bdesc.field("money");
        const std::size_t balance = bdesc.field("balance");
        for (RowId r : bdesc.rows()) bdesc.set_money(r, balance, bdesc.money(r, money));
        bdesc.save();
        bdesc.copy_to(besc);

        // The bank export: the items with a total above 0.
        write_sheet(
            bank_xls, bdesc, {"dcode", "ddesc", "money", "bankid"},
            bdesc.filter([money](const Table& t, RowId r) { return t.money(r, money) > 0; }));

        // Names and unit codes first, then the totals: the totals' save writes all three at once.
        const std::size_t name = ledger.field("name");
        const std::size_t title = ledger.field("title");
        const std::size_t fname = ledger.field("fname");
        const std::size_t lname = ledger.field("lname");
        const std::size_t scode = ledger.field("scode");
        // A ledger holds a handful of title codes; each is looked up once (the titles table does
        // not change while the screen closes).
        std::unordered_map<std::string, std::string> title_texts;
        for (RowId r : ledger.rows()) {
            std::string code = ledger.raw(r, title);
            auto known = title_texts.find(code);
            if (known == title_texts.end())
                known = title_texts.emplace(code, store::dsptitle(code)).first;
            std::string full =
                known->second + trim(ledger.text(r, fname)) + "  " + trim(ledger.text(r, lname));
            if (full.size() > kNameWidth) full.resize(kNameWidth);
            ledger.set_text(r, name, full);
            if (first_scode && (school_count == 1 || trim(ledger.text(r, scode)).empty()))
                ledger.set_text(r, scode, *first_scode);
        }
        ledger::recompute_person_totals(ledger, bdesc);
        if (ledger.has_pending()) ledger.save();
        ledger.copy_to(bala);

        // The six critical items.
        Table cfg = store::open_table("DateCfg", OpenMode::Exclusive);
        ensure_slot_fields(cfg);
        fs::current().remove(cfg_bak);
        std::vector<RowId> cfg_rows = cfg.rows();
        const RowId cfg_row = cfg_rows.empty() ? cfg.append_blank() : cfg_rows.front();
        std::array<std::string, 6> slots;
        for (std::size_t k = 0; k < 6; ++k)
            slots[k] = trim(cfg.text(cfg_row, "n0" + std::to_string(k + 1)));
        std::vector<std::string> deductions = deduction_codes(bdesc);
        std::array<std::string, 6> chosen = choose_critical_items(slots, deductions);
        for (std::size_t k = 0; k < 6; ++k)
            cfg.set_text(cfg_row, "n0" + std::to_string(k + 1), chosen[k]);
        cfg.save();
        const std::size_t dcode = bdesc.field("dcode");
        const std::size_t tmp = bdesc.field("tmp");
        for (RowId r : bdesc.rows())
            if (is_deduction(trim(bdesc.text(r, dcode))) && bdesc.text(r, tmp) != "P")
                bdesc.set_text(r, tmp, "P");
        if (bdesc.has_pending()) bdesc.save();

        // The persons whose balance is below 0.
        std::array<std::optional<std::size_t>, 6> columns;
        for (std::size_t k = 0; k < 6; ++k) {
            if (chosen[k] == kEmptySlot) continue;
            listing.slot_codes[k] = chosen[k];
            columns[k] = ledger.field(store::item_column(chosen[k]));
        }
        const std::size_t pcode = ledger.field("pcode");
        const std::size_t person_balance = ledger.field("balance");
        std::vector<RowId> negative = ledger.filter(
            [person_balance](const Table& t, RowId r) { return t.money(r, person_balance) < 0; });
        if (negative.empty()) {
            for (const stdfs::path& p : sheet::workbook_names(listing_xls)) fs::current().remove(p);
        } else {
            sheet::Workbook w("TmpxSal");
            const char* headers[] = {"Pcode", "NAME", "N01", "N02",    "N03",
                                     "N04",   "N05",  "N06", "Balance"};
            for (std::uint32_t c = 0; c < 9; ++c) w.set_text(0, c, headers[c]);
            std::uint32_t out = 1;
            for (RowId r : negative) {
                NegativeBalanceRow row;
                row.pcode = cp874::to_utf8(ledger.text(r, pcode));
                row.name = cp874::to_utf8(ledger.text(r, name));
                row.balance = ledger.money(r, person_balance);
                w.set_text(out, 0, ledger.text(r, pcode));
                w.set_text(out, 1, ledger.text(r, name));
                for (std::size_t k = 0; k < 6; ++k) {
                    if (!columns[k]) continue;  // an empty slot shows an empty cell
                    row.critical[k] = ledger.money(r, *columns[k]);
                    w.set_scaled(out, static_cast<std::uint32_t>(2 + k), *row.critical[k], 2);
                }
                w.set_scaled(out, 8, row.balance, 2);
                listing.rows.push_back(std::move(row));
                ++out;
            }
            listing_written = w.save(listing_xls);
        }
        scope.commit();
    } catch (...) {
        scope.rollback();
        throw;
    }
    return closed;
}

}  // namespace kelvara::ledger
