#include "screens/income_expense_summary.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "base/cp874.h"
#include "base/error.h"
#include "base/paths.h"
#include "base/text.h"
#include "reports/row_workbooks.h"
#include "screens/report_data.h"
#include "store/catalogue.h"
#include "store/fields.h"
#include "store/journal.h"
#include "store/lookups.h"
#include "store/store.h"

namespace kelvara::screens {

using table::OpenMode;
using table::RowId;
using table::Table;
using text::trim;

namespace {

constexpr std::size_t kSlots = 14;
// The unit code of summary rows without one when there are several units.
constexpr const char* kDefaultUnit = "001";

std::string two_digits(std::size_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }

bool is_fixed(const SummaryColumn& c) { return c.cls == '1'; }

// True when the ledger holds money while no item of the catalogue has a total: the month as the
// register import leaves it, before the salary screen's opening has added the totals up.
bool totals_pending(const store::MonthItems& month) {
    for (const store::MonthItem& item : month.items)
        if (item.total != 0) return false;
    if (!store::table_exists("BSala")) return false;
    Table ledger = store::open_table("BSala", OpenMode::Shared);
    const std::size_t debit = ledger.field(store::fields::bsala::debit),
                      credit = ledger.field(store::fields::bsala::credit);
    for (RowId r : ledger.rows())
        if (ledger.money(r, debit) != 0 || ledger.money(r, credit) != 0) return true;
    return false;
}

}  // namespace

const std::vector<std::string>& IncomeExpenseSummary::grouping_choices() {
    static const std::vector<std::string> list = {"รวมโรงเรียน", "แยกโรงเรียน"};
    return list;
}

const std::vector<std::string>& IncomeExpenseSummary::output_choices() {
    static const std::vector<std::string> list = {"จอภาพ", "เครื่องพิมพ์", "ไฟล์ Excel"};
    return list;
}

IncomeExpenseSummary::IncomeExpenseSummary(Dialogs& dialogs, Session& session)
    : dialogs_(dialogs), session_(session) {}

IncomeExpenseSummary::~IncomeExpenseSummary() {
    if (open_) release();
}

void IncomeExpenseSummary::release() {
    open_ = false;
    session_.ena(false);
}

void IncomeExpenseSummary::open() {
    if (open_) return;
    session_.ena(true);
    open_ = true;
    try {
        if (!store::is_month(session_.xmonth)) session_.xmonth = store::read_xmonth().value_or("");
        if (!store::is_month(session_.xmonth))
            throw Error(ErrorKind::NotFound, "ยังไม่ได้กำหนดเดือนที่ทำงาน (DateCfg)");
        office_ = office_name();
        columns_.clear();
        columns_.push_back({true, "PCODE", "รหัสบุคคล", 0, '1'});
        columns_.push_back({true, "NAME", "ชื่อ - นามสกุล", 0, '1'});
        std::vector<SummaryColumn> income, deductions;
        money::Satang debit = 0, credit = 0;
        const store::MonthItems month = store::month_items();
        if (totals_pending(month)) throw Error(ErrorKind::Invalid, kTotalsPending);
        month_text_ = cp874::to_utf8(month.month_text);
        for (const store::MonthItem& item : month.items) {
            (item.income() ? debit : credit) += item.total;
            if (item.total > 0)
                (item.income() ? income : deductions)
                    .push_back({false, item.code, cp874::to_utf8(item.name), item.total, '0'});
        }
        columns_.insert(columns_.end(), income.begin(), income.end());
        columns_.push_back({false, "DEBIT", "รายรับ", debit, '0'});
        columns_.insert(columns_.end(), deductions.begin(), deductions.end());
        columns_.push_back({false, "CREDIT", "รายจ่าย", credit, '0'});
        columns_.push_back({false, "BALANCE", "คงเหลือ", debit - credit, '0'});
        columns_.push_back({false, "BANKID", "เลขที่บัญชีธนาคาร", 0, '9'});
        columns_.push_back({false, "PERSON_ID", "เลขประจำตัวประชาชน", 0, '9'});
        list_rows(nullptr);
        limit_ = std::min(listed_.size(), kMaxColumns);
        count_ = 2;
        print_enabled_ = false;
        grouping_ = Grouping::AllUnits;
        output_ = Output::Screen;
    } catch (...) {
        release();
        throw;
    }
}

void IncomeExpenseSummary::list_rows(bool (*keep)(const SummaryColumn&)) {
    listed_.clear();
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (!keep || keep(columns_[i])) listed_.push_back(i);
}

void IncomeExpenseSummary::recount() {
    limit_ = std::min(listed_.size(), kMaxColumns);
    count_ = 0;
    for (std::size_t i : listed_)
        if (columns_[i].chk) ++count_;
    print_enabled_ = count_ >= 1 && count_ <= limit_;
}

void IncomeExpenseSummary::tick(std::size_t listed_index, bool on) {
    if (!open_ || listed_index >= listed_.size()) return;
    SummaryColumn& c = columns_[listed_[listed_index]];
    c.chk = on || is_fixed(c);
    recount();
}

void IncomeExpenseSummary::select_codes(const std::vector<std::string>& codes) {
    for (const std::string& code : codes) {
        bool found = false;
        for (std::size_t i : listed_) found = found || columns_[i].dcode == code;
        if (!found) throw Error(ErrorKind::NotFound, "ไม่มีรายการ " + code + " ในรายการที่เลือกได้");
    }
    for (std::size_t i : listed_) {
        SummaryColumn& c = columns_[i];
        c.chk = is_fixed(c) || std::find(codes.begin(), codes.end(), c.dcode) != codes.end();
    }
    recount();
}

bool IncomeExpenseSummary::select_all() const {
    if (!open_) return false;
    bool any = false;
    for (std::size_t i : listed_) {
        const SummaryColumn& c = columns_[i];
        if (is_fixed(c) || !(c.money > 0 || c.cls == '9')) continue;
        any = true;
        if (!c.chk) return false;
    }
    return any;
}

std::string IncomeExpenseSummary::print_data_why_not() const {
    if (print_data_enabled()) return {};
    if (count_ > limit_) return "เลือกไว้เกิน " + std::to_string(limit_) + " รายการ ยกเลิกบางรายการก่อน";
    return "เลือกรายการหรือช่องทางแสดงข้อมูลก่อน";
}

void IncomeExpenseSummary::set_select_all(bool on) {
    if (!open_) return;
    for (std::size_t i : listed_) {
        SummaryColumn& c = columns_[i];
        if (on) {
            if (is_fixed(c) || c.money > 0 || c.cls == '9') c.chk = true;
        } else if (!is_fixed(c)) {
            c.chk = false;
        }
    }
    recount();
}

void IncomeExpenseSummary::set_output(Output output) {
    if (!open_) return;
    output_ = output;
    if (output == Output::Excel) {
        list_rows(nullptr);
    } else {
        for (SummaryColumn& c : columns_)
            if (c.cls == '9') c.chk = false;
        list_rows([](const SummaryColumn& c) { return c.cls != '9'; });
    }
    recount();
}

reports::Rows IncomeExpenseSummary::summary_rows(
    std::map<std::string, std::string>* slot_params) const {
    // The units: the first one's code, and how many there are.
    std::vector<std::string> units;
    if (store::table_exists("school")) {
        Table school = store::open_table("school", OpenMode::Shared);
        const std::size_t scode = school.field(store::fields::school::scode);
        for (RowId r : school.rows()) units.push_back(trim(school.text(r, scode)));
    }
    // The identification numbers of the person register, by person code.
    std::unordered_map<std::string, std::string> person_ids;
    if (store::table_exists("SalaCode")) {
        Table persons = store::open_table("SalaCode", OpenMode::Shared);
        const std::size_t pcode = persons.field(store::fields::salacode::pcode);
        if (std::optional<std::size_t> pid = persons.find_field(store::fields::salacode::person_id))
            for (RowId r : persons.rows())
                person_ids.emplace(trim(persons.text(r, pcode)),
                                   cp874::to_utf8(trim(persons.text(r, *pid))));
    }

    reports::Rows out;
    out.fields = {"PCODE", "SCODE", "NAME", "BANKID", "PERSON_ID", "DEBIT", "CREDIT"};
    for (std::size_t k = 1; k <= kSlots; ++k) out.fields.push_back("F" + two_digits(k));
    // The selected amount columns other than DEBIT and CREDIT: the items with money, and BALANCE
    // whenever it is selected (from the ledger's balances, whatever the month's total), so that a
    // workbook never names a column that is not there.
    std::vector<std::string> extra;
    for (const SummaryColumn& c : columns_)
        if (c.chk && c.cls == '0' && c.dcode != "DEBIT" && c.dcode != "CREDIT" &&
            (c.money > 0 || c.dcode == "BALANCE"))
            extra.push_back(c.dcode);
    out.fields.insert(out.fields.end(), extra.begin(), extra.end());

    // The slots: the selected columns whose total is above 0, in list order.
    std::vector<std::string> slot_codes;
    for (const SummaryColumn& c : columns_) {
        if (!c.chk || c.money <= 0) continue;
        if (slot_codes.size() == kSlots)
            throw Error(ErrorKind::Invalid, "เลือกรายการจำนวนเงินได้ไม่เกิน 14 รายการ");
        slot_codes.push_back(c.dcode);
        if (slot_params) {
            (*slot_params)["DE" + two_digits(slot_codes.size())] = c.dcode;
            (*slot_params)["DN" + two_digits(slot_codes.size())] = c.ddesc;
            // The printed caption, as the column list shows it: an item's code over its name,
            // the listing's own columns (DEBIT, CREDIT, BALANCE) by their Thai name alone.
            (*slot_params)["DH" + two_digits(slot_codes.size())] =
                store::is_item_code(c.dcode) ? c.dcode + "\n" + c.ddesc : c.ddesc;
        }
    }
    if (slot_params)
        for (std::size_t k = slot_codes.size() + 1; k <= kSlots; ++k) {
            (*slot_params)["DE" + two_digits(k)] = "";
            (*slot_params)["DN" + two_digits(k)] = "";
            (*slot_params)["DH" + two_digits(k)] = "";
        }

    Table ledger = store::open_table("BSala", OpenMode::Shared);
    // A month just converted has a ledger in the item layout, without the unit column that the
    // salary screen adds: its rows read as rows without a unit, which the unit rule fills in.
    const std::optional<std::size_t> scode = ledger.find_field(store::fields::bsala::scode);
    const std::size_t pcode = ledger.field(store::fields::bsala::pcode),
                      name = ledger.field(store::fields::bsala::name),
                      bankid = ledger.field(store::fields::bsala::bankid),
                      debit = ledger.field(store::fields::bsala::debit),
                      credit = ledger.field(store::fields::bsala::credit),
                      balance = ledger.field(store::fields::bsala::balance);
    auto amount_field = [&](const std::string& code) -> std::size_t {
        if (code == "DEBIT") return debit;
        if (code == "CREDIT") return credit;
        if (code == "BALANCE") return balance;
        return ledger.field(store::item_column(code));
    };
    std::vector<std::size_t> slot_fields, extra_fields;
    for (const std::string& c : slot_codes) slot_fields.push_back(amount_field(c));
    for (const std::string& c : extra) extra_fields.push_back(amount_field(c));

    for (RowId r : ledger.rows()) {
        const money::Satang d = ledger.money(r, debit), c = ledger.money(r, credit);
        if (d + c <= 0) continue;
        std::string unit = scode ? trim(ledger.text(r, *scode)) : std::string();
        if (units.size() == 1)
            unit = units.front();
        else if (unit.empty())
            unit = kDefaultUnit;
        std::string code = trim(ledger.text(r, pcode));
        auto pid = person_ids.find(code);
        std::vector<reports::Value> row;
        row.reserve(out.fields.size());
        row.emplace_back(cp874::to_utf8(code));
        row.emplace_back(cp874::to_utf8(unit));
        row.emplace_back(cp874::to_utf8(ledger.text(r, name)));
        row.emplace_back(cp874::to_utf8(trim(ledger.text(r, bankid))));
        row.emplace_back(pid == person_ids.end() ? std::string() : pid->second);
        row.emplace_back(d);
        row.emplace_back(c);
        for (std::size_t k = 0; k < kSlots; ++k) {
            if (k < slot_fields.size())
                row.emplace_back(ledger.money(r, slot_fields[k]));
            else
                row.emplace_back();
        }
        for (std::size_t f : extra_fields) row.emplace_back(ledger.money(r, f));
        out.rows.push_back(std::move(row));
    }
    return out;
}

void IncomeExpenseSummary::print_data() {
    if (!print_data_enabled())
        throw Error(ErrorKind::Invalid, "เลือกรายการได้ตั้งแต่ 1 ถึง " + std::to_string(limit_) +
                                            " รายการ (เลือกไว้ " + std::to_string(count_) +
                                            " รายการ)");
    std::map<std::string, std::string> params;
    reports::Rows rows = summary_rows(&params);
    if (rows.rows.empty()) {
        dialogs_.notice(kNoData);
        return;
    }
    if (output_ == Output::Excel) {
        export_summary(rows);
        list_rows([](const SummaryColumn& c) { return c.chk; });
        return;
    }
    std::map<std::string, std::string> names;
    if (grouping_ == Grouping::PerUnit) {
        // One listing per unit, in the unit table's order (units it lacks after them).
        std::map<std::string, std::size_t> order;
        if (store::table_exists("school")) {
            Table school = store::open_table("school", OpenMode::Shared);
            const std::size_t scode = school.field(store::fields::school::scode);
            for (RowId r : school.rows()) order.emplace(trim(school.text(r, scode)), order.size());
        }
        const std::size_t unit = *rows.find("SCODE");
        auto rank = [&](const std::vector<reports::Value>& row) {
            auto it = order.find(std::get<std::string>(row[unit]));
            return it == order.end() ? order.size() : it->second;
        };
        std::stable_sort(rows.rows.begin(), rows.rows.end(),
                         [&](const auto& a, const auto& b) { return rank(a) < rank(b); });
        for (const std::vector<reports::Value>& row : rows.rows) {
            const std::string& code = std::get<std::string>(row[unit]);
            if (!names.count(code))
                names[code] = cp874::to_utf8(store::DispSchool(cp874::from_utf8(code)));
        }
    }
    reports::Report report = make_report(grouping_ == Grouping::PerUnit ? "pbabb1s" : "pbabb1",
                                         std::move(rows), std::move(params), month_text_);
    report.group_names = std::move(names);
    dialogs_.preview_report(
        report, output_ == Output::Printer ? ReportOutput::Printer : ReportOutput::Screen);
    list_rows([](const SummaryColumn& c) { return c.chk && c.money > 0; });
}

void IncomeExpenseSummary::export_summary(const reports::Rows& rows) {
    const std::string yymm = session_.xmonth;
    store::ensure_month_folder(yymm, {store::MonthPart::School});
    const std::filesystem::path folder = store::month_folder(yymm, store::MonthPart::School);
    std::vector<std::string> names;
    for (const SummaryColumn& c : columns_)
        if (c.chk) names.push_back(c.dcode);
    names.push_back("SCODE");

    if (grouping_ == Grouping::AllUnits) {
        const std::filesystem::path xls = paths::child(folder, "Dunafel_Salary" + yymm + ".xls");
        const std::filesystem::path written =
            reports::export_rows({{xls, "Dunafel_Salary" + yymm, rows}}, names).front();
        notice_if_large(written, [&](const std::string& n) { dialogs_.notice(n); });
        dialogs_.notice(export_message(written));
        return;
    }
    std::vector<std::string> units;
    if (store::table_exists("school")) {
        Table school = store::open_table("school", OpenMode::Shared);
        const std::size_t scode = school.field(store::fields::school::scode);
        for (RowId r : school.rows()) units.push_back(trim(school.text(r, scode)));
    }
    const std::size_t unit = *rows.find("SCODE");
    // One file per unit, all of them or none.
    std::vector<reports::RowsWorkbook> books;
    for (const std::string& u : units) {
        const std::string code = cp874::to_utf8(u);
        reports::RowsWorkbook& book = books.emplace_back();
        book.xls = paths::child(folder, "S" + yymm + "_" + code + ".xls");
        book.sheet_name = "S" + yymm + "_" + code;
        book.rows.fields = rows.fields;
        for (const std::vector<reports::Value>& row : rows.rows)
            if (std::get<std::string>(row[unit]) == code) book.rows.rows.push_back(row);
    }
    const std::vector<std::filesystem::path> large = reports::export_rows(books, names);
    for (const std::filesystem::path& p : large)
        notice_if_large(p, [&](const std::string& n) { dialogs_.notice(n); });
    dialogs_.notice("ส่งออกไฟล์ไว้ที่โฟล์เดอร์  " + folder.string() + "  เรียบร้อยแล้ว");
}

void IncomeExpenseSummary::print_list() {
    if (!open_) throw Error(ErrorKind::Invalid, "หน้าจอพิมพ์แบบสรุปยังไม่ได้เปิด");
    if (output_ == Output::Excel) {
        const std::string yymm = session_.xmonth;
        const std::filesystem::path xls = paths::map("C:\\Dunafel_Desc" + yymm + ".xls");
        std::vector<reports::ListedItem> items;
        for (std::size_t i : listed_) {
            const SummaryColumn& c = columns_[i];
            items.push_back({c.chk, c.dcode, c.ddesc, c.money, c.cls});
        }
        reports::export_item_list(xls, "Dunafel_Desc" + yymm, items);
        dialogs_.notice(export_message(xls));
        return;
    }
    reports::Rows rows;
    rows.fields = {"CHK", "DCODE", "DDESC", "MONEY", "TMP"};
    for (std::size_t i : listed_) {
        const SummaryColumn& c = columns_[i];
        rows.rows.push_back(
            {std::string(c.chk ? "1" : "0"), c.dcode, c.ddesc, c.money, std::string(1, c.cls)});
    }
    reports::Report report = make_report("pbabbd", std::move(rows), {}, month_text_);
    dialogs_.preview_report(
        report, output_ == Output::Printer ? ReportOutput::Printer : ReportOutput::Screen);
}

void IncomeExpenseSummary::close() {
    if (open_) release();
}

}  // namespace kelvara::screens
