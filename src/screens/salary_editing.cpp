#include "screens/salary_editing.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "base/cp874.h"
#include "base/error.h"
#include "base/fs.h"
#include "base/paths.h"
#include "base/text.h"
#include "ledger/ledger.h"
#include "screens/report_data.h"
#include "screens/shell.h"
#include "sheet/workbook.h"
#include "sheet/xls_writer.h"
#include "store/catalogue.h"
#include "store/lookups.h"
#include "store/store.h"

namespace kelvara::screens {

namespace stdfs = std::filesystem;
using store::MonthPart;
using table::OpenMode;
using table::RowId;
using table::Table;

namespace {

// The widest list text: code, "=" and a name of up to 41 characters.
constexpr std::size_t kListTextWidth = 45;
// The ledger's name field.
constexpr std::size_t kNameWidth = 40;

using text::trim;

bool is_income(const std::string& code) { return !code.empty() && code[0] == 'D'; }
bool is_deduction(const std::string& code) { return !code.empty() && code[0] == 'P'; }

// The catalogue's codes of one side, in stored order.
std::vector<std::string> codes_of(const Table& bdesc, bool (*side)(const std::string&)) {
    std::vector<std::string> out;
    const std::size_t dcode = bdesc.field("dcode");
    for (RowId r : bdesc.rows()) {
        std::string code = trim(bdesc.text(r, dcode));
        if (side(code)) out.push_back(std::move(code));
    }
    return out;
}

std::optional<RowId> find_code(const Table& bdesc, std::string_view code) {
    const std::size_t dcode = bdesc.field("dcode");
    for (RowId r : bdesc.rows())
        if (trim(bdesc.text(r, dcode)) == code) return r;
    return std::nullopt;
}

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

stdfs::path listing_file() { return paths::map("C:\\TmpxSal.xls"); }

}  // namespace

std::uint32_t SalaryItemRow::colour() const {
    return highlighted ? SalaryEditing::kHighlightColour : SalaryEditing::kPlainColour;
}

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

SalaryEditing::SalaryEditing(Dialogs& dialogs, Session& session)
    : dialogs_(dialogs), session_(session) {}

SalaryEditing::~SalaryEditing() {
    if (open_) release();
}

bool SalaryEditing::child_built(Child child) {
    switch (child) {
        case Child::Print:
            return screen_built(Opens::detail_listing);
        case Child::EditAmounts:
        case Child::Calculate:
        case Child::CheckCodes:
            return true;
    }
    return false;
}

void SalaryEditing::require_open() const {
    if (!open_) throw Error(ErrorKind::Invalid, "หน้าจอแก้ไขเงินเดือนยังไม่ได้เปิด");
}

void SalaryEditing::release() {
    bdesc_.close();
    ledger_.close();
    open_ = false;
    progress_visible_ = false;
    Table::close_all();
    session_.ena(false);
}

void SalaryEditing::open() {
    if (open_) return;
    session_.ena(true);
    try {
        Table::close_all();
        if (!store::is_month(session_.xmonth)) session_.xmonth = store::read_xmonth().value_or("");
        if (!store::is_month(session_.xmonth))
            throw Error(ErrorKind::NotFound, "ยังไม่ได้กำหนดเดือนที่ทำงาน (DateCfg)");

        // Opening rebuilds the ledger's layout and rewrites the catalogue: both or neither.
        store::FileScope scope;
        scope.keep_tables({store::table_file("BSala"), store::table_file("BDesc"),
                           store::working_file("BSala.dbf")});
        // The ledger is held open across the rebuild, which then changes this very table in
        // memory and on disk: the whole ledger is read once, not again once it is rebuilt.
        if (store::table_exists("BSala")) ledger_ = store::open_table("BSala", OpenMode::Exclusive);
        ledger::rebuild_ledger_layout(ledger::LedgerVariant::SalaryEditing);
        bdesc_ = store::open_table("BDesc", OpenMode::Exclusive);
        ledger_ = store::open_table("BSala", OpenMode::Exclusive);

        store::ensure_month_folder(session_.xmonth,
                                   {MonthPart::BANK, MonthPart::BackUp, MonthPart::Temp});
        store::ensure_month_backup_folder(session_.xmonth);

        std::optional<RowId> zab = find_code(bdesc_, store::kMonthEndCode);
        session_.xcaption = zab ? cp874::to_utf8(trim(bdesc_.text(*zab, "ddesc"))) : std::string();

        ledger::recompute_item_totals(ledger_, bdesc_);
        rewrite_catalogue_in_code_order();
        scope.commit();
        build_lists();

        selected_ = false;
        if (!income_.empty()) {
            session_.fmoney = income_.front().dcode;
            session_.fdesc = income_.front().ddesc;
        } else {
            session_.fmoney.clear();
            session_.fdesc.clear();
        }
        open_ = true;
    } catch (...) {
        release();
        throw;
    }
}

// The catalogue is put in code order in place: the records' values are moved among the existing
// records and saved at once, so the catalogue is never seen empty or half reloaded.
void SalaryEditing::rewrite_catalogue_in_code_order() {
    std::vector<RowId> rows = bdesc_.rows();
    const std::size_t dcode = bdesc_.field("dcode");
    std::vector<RowId> sorted = rows;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](RowId a, RowId b) { return bdesc_.raw(a, dcode) < bdesc_.raw(b, dcode); });
    if (sorted == rows) return;
    std::vector<RecordValues> values;
    values.reserve(sorted.size());
    for (RowId r : sorted) values.push_back(read_record(bdesc_, r));
    try {
        for (std::size_t i = 0; i < rows.size(); ++i) write_record(bdesc_, rows[i], values[i]);
        bdesc_.save();
    } catch (...) {
        bdesc_.revert();
        throw;
    }
}

void SalaryEditing::build_lists() {
    income_.clear();
    deductions_.clear();
    const std::size_t dcode = bdesc_.field("dcode");
    const std::size_t ddesc = bdesc_.field("ddesc");
    const std::size_t money = bdesc_.field("money");
    for (RowId r : bdesc_.rows()) {
        std::string code = trim(bdesc_.text(r, dcode));
        if (!is_income(code) && !is_deduction(code)) continue;
        std::string text = code + "=" + trim(bdesc_.text(r, ddesc));
        if (text.size() > kListTextWidth) text.resize(kListTextWidth);
        SalaryItemRow row{code, cp874::to_utf8(text), bdesc_.money(r, money), false};
        (is_income(code) ? income_ : deductions_).push_back(std::move(row));
    }
}

void SalaryEditing::refresh() {
    require_open();
    // A child screen whose change failed put every file back, which closes every table.
    if (!bdesc_.valid() || !ledger_.valid()) reopen_tables();
    const std::size_t money = bdesc_.field("money");
    for (std::vector<SalaryItemRow>* list : {&income_, &deductions_})
        for (SalaryItemRow& row : *list)
            if (std::optional<RowId> r = find_code(bdesc_, row.dcode))
                row.money = bdesc_.money(*r, money);
}

std::string SalaryEditing::title() const { return std::string(kTitlePrefix) + session_.xcaption; }

money::Satang SalaryEditing::income_total() const {
    money::Satang sum = 0;
    for (const SalaryItemRow& r : income_) sum += r.money;
    return sum;
}

money::Satang SalaryEditing::deduction_total() const {
    money::Satang sum = 0;
    for (const SalaryItemRow& r : deductions_) sum += r.money;
    return sum;
}

std::string SalaryEditing::shown(money::Satang amount) { return money::format(amount); }

std::string SalaryEditing::progress_text() const {
    return std::to_string(progress_percent_) + " %";
}

bool SalaryEditing::select(List list, std::size_t index) {
    std::vector<SalaryItemRow>& rows = list == List::Income ? income_ : deductions_;
    if (!open_ || index >= rows.size()) return false;
    for (std::vector<SalaryItemRow>* l : {&income_, &deductions_})
        for (SalaryItemRow& r : *l) r.highlighted = false;
    rows[index].highlighted = true;
    session_.fmoney = rows[index].dcode;
    session_.fdesc = rows[index].ddesc;
    selected_ = true;
    return true;
}

bool SalaryEditing::select_code(const std::string& dcode) {
    for (List list : {List::Income, List::Deductions}) {
        const std::vector<SalaryItemRow>& rows = list == List::Income ? income_ : deductions_;
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].dcode == dcode) return select(list, i);
    }
    return false;
}

bool SalaryEditing::print_enabled() const {
    if (!open_ || session_.fmoney.empty()) return false;
    std::optional<RowId> r = find_code(bdesc_, session_.fmoney);
    return r && bdesc_.money(*r, "money") > 0;
}

void SalaryEditing::reopen_tables() {
    bdesc_ = store::open_table("BDesc", OpenMode::Exclusive);
    ledger_ = store::open_table("BSala", OpenMode::Exclusive);
}

void SalaryEditing::compute_all(const Progress& progress) {
    require_open();
    const std::string yymm = session_.xmonth;
    std::vector<std::string> codes;
    // The month workbooks too large for the legacy format, written as .xlsx.
    std::vector<stdfs::path> large;
    for (std::string& code : codes_of(bdesc_, is_deduction))
        if (code != "P01") codes.push_back(std::move(code));
    std::sort(codes.begin(), codes.end());

    // Everything the action writes is kept, so that a failure at any item leaves the ledger, the
    // catalogue, the item tables and the month spreadsheets as they were before it started.
    store::FileScope scope;
    scope.name("คำนวณทุกรายการ");
    try {
        std::vector<stdfs::path> tables = {ledger_.path(), bdesc_.path()};
        std::vector<stdfs::path> sheets;
        for (const std::string& code : codes) {
            tables.push_back(store::table_file(code));
            tables.push_back(ledger::seed_building_file(code));
            const stdfs::path month_sheet =
                paths::child(store::month_folder(yymm), code + yymm + ".xls");
            for (const stdfs::path& s : sheet::workbook_names(month_sheet)) sheets.push_back(s);
        }
        scope.keep_tables(tables, sheets);
        progress_visible_ = true;
        large.clear();
        const std::size_t n = codes.size();
        for (std::size_t k = 1; k <= n; ++k) {
            const std::string& code = codes[k - 1];
            progress_percent_ = static_cast<int>(std::min<std::size_t>(99, k * 100 / n));
            if (progress) progress(progress_percent_);
            ledger::seed_item_table(code, ledger_, ledger::SeedForm::SalaryComputeAll);
            Table item = store::open_table(code, OpenMode::Exclusive);
            ledger::post_item(code, item, ledger_, bdesc_);
            const stdfs::path written = ledger::write_item_month_files(
                code, item, yymm, ledger::MonthFilesCaller::SalaryComputeAll);
            if (written.extension() == ".xlsx") large.push_back(written);
            item.close();
        }
        ledger::recompute_item_totals(ledger_, bdesc_);
        scope.commit();
    } catch (...) {
        progress_visible_ = false;
        scope.rollback();  // closes every table
        try {
            reopen_tables();
            refresh();
        } catch (...) {
            // The screen cannot go on without its tables; the first error is the one to report.
            release();
        }
        throw;
    }
    progress_visible_ = false;
    refresh();
    for (const stdfs::path& p : large) dialogs_.notice(large_workbook_notice(p));
}

CriticalListing SalaryEditing::close() {
    require_open();
    session_.ena(false);
    const std::string yymm = session_.xmonth;
    listing_ = {};
    CriticalListing listing;
    stdfs::path listing_written;  // the name the negative balances were written under, if any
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
        const stdfs::path listing_xls = listing_file();
        // A workbook may be written under either name of its stem (.xls, or .xlsx past the
        // legacy row limit), and the other name is removed: both are kept.
        std::vector<stdfs::path> files = {cfg_bak};
        for (const stdfs::path& xls : {bank_xls, listing_xls})
            for (const stdfs::path& p : sheet::workbook_names(xls)) files.push_back(p);
        scope.keep_tables({bdesc_.path(), besc, ledger_.path(), bala, store::table_file("DateCfg")},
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
        const std::size_t money = bdesc_.field("money");
        const std::size_t balance = bdesc_.field("balance");
        for (RowId r : bdesc_.rows()) bdesc_.set_money(r, balance, bdesc_.money(r, money));
        bdesc_.save();
        bdesc_.copy_to(besc);

        // The bank export: the items with a total above 0.
        write_sheet(
            bank_xls, bdesc_, {"dcode", "ddesc", "money", "bankid"},
            bdesc_.filter([money](const Table& t, RowId r) { return t.money(r, money) > 0; }));

        // Names and unit codes first, then the totals: the totals' save writes all three at once.
        const std::size_t name = ledger_.field("name");
        const std::size_t title = ledger_.field("title");
        const std::size_t fname = ledger_.field("fname");
        const std::size_t lname = ledger_.field("lname");
        const std::size_t scode = ledger_.field("scode");
        // A ledger holds a handful of title codes; each is looked up once (the titles table does
        // not change while the screen closes).
        std::unordered_map<std::string, std::string> title_texts;
        for (RowId r : ledger_.rows()) {
            std::string code = ledger_.raw(r, title);
            auto known = title_texts.find(code);
            if (known == title_texts.end())
                known = title_texts.emplace(code, store::dsptitle(code)).first;
            std::string full =
                known->second + trim(ledger_.text(r, fname)) + "  " + trim(ledger_.text(r, lname));
            if (full.size() > kNameWidth) full.resize(kNameWidth);
            ledger_.set_text(r, name, full);
            if (first_scode && (school_count == 1 || trim(ledger_.text(r, scode)).empty()))
                ledger_.set_text(r, scode, *first_scode);
        }
        ledger::recompute_person_totals(ledger_, bdesc_);
        if (ledger_.has_pending()) ledger_.save();
        ledger_.copy_to(bala);

        // The six critical items.
        Table cfg = store::open_table("DateCfg", OpenMode::Exclusive);
        ensure_slot_fields(cfg);
        fs::current().remove(cfg_bak);
        std::vector<RowId> cfg_rows = cfg.rows();
        const RowId cfg_row = cfg_rows.empty() ? cfg.append_blank() : cfg_rows.front();
        std::array<std::string, 6> slots;
        for (std::size_t k = 0; k < 6; ++k)
            slots[k] = trim(cfg.text(cfg_row, "n0" + std::to_string(k + 1)));
        std::vector<std::string> deductions = codes_of(bdesc_, is_deduction);
        std::array<std::string, 6> chosen = choose_critical_items(slots, deductions);
        for (std::size_t k = 0; k < 6; ++k)
            cfg.set_text(cfg_row, "n0" + std::to_string(k + 1), chosen[k]);
        cfg.save();
        const std::size_t dcode = bdesc_.field("dcode");
        const std::size_t tmp = bdesc_.field("tmp");
        for (RowId r : bdesc_.rows())
            if (is_deduction(trim(bdesc_.text(r, dcode))) && bdesc_.text(r, tmp) != "P")
                bdesc_.set_text(r, tmp, "P");
        if (bdesc_.has_pending()) bdesc_.save();

        // The persons whose balance is below 0.
        std::array<std::optional<std::size_t>, 6> columns;
        for (std::size_t k = 0; k < 6; ++k) {
            if (chosen[k] == kEmptySlot) continue;
            listing.slot_codes[k] = chosen[k];
            columns[k] = ledger_.field(store::item_column(chosen[k]));
        }
        const std::size_t pcode = ledger_.field("pcode");
        const std::size_t person_balance = ledger_.field("balance");
        std::vector<RowId> negative = ledger_.filter(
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
                row.pcode = cp874::to_utf8(ledger_.text(r, pcode));
                row.name = cp874::to_utf8(ledger_.text(r, name));
                row.balance = ledger_.money(r, person_balance);
                w.set_text(out, 0, ledger_.text(r, pcode));
                w.set_text(out, 1, ledger_.text(r, name));
                for (std::size_t k = 0; k < 6; ++k) {
                    if (!columns[k]) continue;  // an empty slot shows an empty cell
                    row.critical[k] = ledger_.money(r, *columns[k]);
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
        release();
        throw;
    }
    release();
    if (listing_written.extension() == ".xlsx")
        dialogs_.notice(large_workbook_notice(listing_written));
    listing_ = listing;
    if (!listing.rows.empty()) {
        // The preview comes once every closing step stands; a report that cannot be shown is
        // said, and changes none of them.
        try {
            dialogs_.preview_report(critical_report(listing, session_), ReportOutput::Screen);
        } catch (const Error& e) {
            dialogs_.notice(e.message());
        }
    }
    return listing;
}

}  // namespace kelvara::screens
