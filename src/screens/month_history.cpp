#include "screens/month_history.h"

#include <algorithm>
#include <set>
#include <utility>

#include "base/error.h"
#include "screens/report_data.h"
#include "screens/shell.h"
#include "store/store.h"

namespace kelvara::screens {

namespace {

bool all_digits(const std::string& s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string count_text(std::size_t n) { return std::to_string(n); }

}  // namespace

MonthHistory::MonthHistory(Dialogs& dialogs) : dialogs_(dialogs) { refresh_months(); }

std::string MonthHistory::trimmed(const std::string& s) {
    const std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

std::string MonthHistory::month_caption(const std::string& yymm) { return month_text(yymm); }

bool MonthHistory::refresh_months() {
    try {
        months_ = safety::backup_months();
    } catch (const Error& e) {
        months_.clear();
        dialogs_.error_box("อ่านรายการข้อมูลสำรองรายเดือนไม่ได้: " + e.message());
        return false;
    }
    if (months_.size() >= 2)
        set_months(months_[months_.size() - 2], months_.back());
    else
        set_months(months_.empty() ? std::string() : months_.back(), {});
    if (year_.empty() && !months_.empty()) year_ = months_.back().substr(0, 2);
    return true;
}

void MonthHistory::set_months(const std::string& first, const std::string& second) {
    earlier_ = trimmed(first);
    later_ = trimmed(second);
    // Month texts yymm compare as the months do.
    if (!earlier_.empty() && !later_.empty() && later_ < earlier_) std::swap(earlier_, later_);
}

std::string MonthHistory::compare_tip() const {
    if (months_.size() < 2)
        return "ต้องมีข้อมูลสำรองอย่างน้อยสองเดือน (เขียนเมื่อปิดหน้าจอแก้ไขเงินเดือนของแต่ละเดือน)";
    if (earlier_.empty() || later_.empty()) return "เลือกเดือนที่จะเปรียบเทียบทั้งสองเดือน";
    if (earlier_ == later_) return "เลือกสองเดือนที่ต่างกัน";
    return {};
}

bool MonthHistory::compare() {
    if (const std::string why = compare_tip(); !why.empty()) {
        dialogs_.notice(why);
        return false;
    }
    try {
        comparison_ = safety::compare_months(earlier_, later_);
    } catch (const Error& e) {
        comparison_.reset();
        dialogs_.error_box(e.message());
        return false;
    }
    return true;
}

const std::vector<std::string>& MonthHistory::totals_columns() {
    static const std::vector<std::string> c = {"รายการ", "ชื่อรายการ", "เดือนก่อน", "เดือนหลัง", "ผลต่าง"};
    return c;
}

const std::vector<std::string>& MonthHistory::persons_columns() {
    static const std::vector<std::string> c = {"สถานะ", "เลขประจำตัว", "ชื่อ - นามสกุล"};
    return c;
}

const std::vector<std::string>& MonthHistory::changed_columns() {
    static const std::vector<std::string> c = {"เลขประจำตัว", "ชื่อ - นามสกุล", "รายการ",
                                               "เดือนก่อน",    "เดือนหลัง",     "ผลต่าง"};
    return c;
}

reports::Rows MonthHistory::totals_rows() const {
    reports::Rows out;
    out.fields = {"ITEM", "NAME", "BEFORE", "AFTER", "DIFF"};
    if (!comparison_) return out;
    for (const safety::ItemTotal& t : comparison_->totals)
        out.rows.push_back({t.item, t.name, t.before, t.after, t.after - t.before});
    return out;
}

reports::Rows MonthHistory::persons_rows() const {
    reports::Rows out;
    out.fields = {"KIND", "PCODE", "NAME"};
    if (!comparison_) return out;
    for (const safety::PersonInOut& p : comparison_->persons_new)
        out.rows.push_back({std::string("ใหม่"), p.pcode, p.name});
    for (const safety::PersonInOut& p : comparison_->persons_gone)
        out.rows.push_back({std::string("ออก"), p.pcode, p.name});
    return out;
}

reports::Rows MonthHistory::changed_rows() const {
    reports::Rows out;
    out.fields = {"PCODE", "NAME", "ITEM", "BEFORE", "AFTER", "DIFF"};
    if (!comparison_) return out;
    for (const safety::AmountChange& c : comparison_->changed)
        out.rows.push_back({c.pcode, c.name, c.item, c.before, c.after, c.after - c.before});
    return out;
}

std::string MonthHistory::comparison_summary() const {
    if (!comparison_) return {};
    const std::size_t items = static_cast<std::size_t>(
        std::count_if(comparison_->totals.begin(), comparison_->totals.end(),
                      [](const safety::ItemTotal& t) { return t.changed(); }));
    std::set<std::string> persons;
    for (const safety::AmountChange& c : comparison_->changed) persons.insert(c.pcode);
    return month_caption(comparison_->earlier) + " กับ " + month_caption(comparison_->later) +
           ": ยอดรวมเปลี่ยน " + count_text(items) + " รายการ บุคคลใหม่ " +
           count_text(comparison_->persons_new.size()) + " คน ออก " +
           count_text(comparison_->persons_gone.size()) + " คน จำนวนเงินเปลี่ยน " +
           count_text(persons.size()) + " คน";
}

reports::Report MonthHistory::comparison_report() const {
    // One listing in four sections, told apart by SECTION; a person's row names the person, an
    // item total's row the item.
    reports::Rows rows;
    rows.fields = {"SECTION", "PCODE", "NAME", "ITEM", "BEFORE", "AFTER", "DIFF"};
    if (comparison_) {
        for (const safety::ItemTotal& t : comparison_->totals)
            rows.rows.push_back({std::string("1"), std::string(), t.name, t.item, t.before, t.after,
                                 t.after - t.before});
        for (const safety::PersonInOut& p : comparison_->persons_new)
            rows.rows.push_back({std::string("2"), p.pcode, p.name, {}, {}, {}, {}});
        for (const safety::PersonInOut& p : comparison_->persons_gone)
            rows.rows.push_back({std::string("3"), p.pcode, p.name, {}, {}, {}, {}});
        for (const safety::AmountChange& c : comparison_->changed)
            rows.rows.push_back(
                {std::string("4"), c.pcode, c.name, c.item, c.before, c.after, c.after - c.before});
    }
    const std::string earlier = comparison_ ? comparison_->earlier : earlier_;
    const std::string later = comparison_ ? comparison_->later : later_;
    reports::Report r =
        make_report("bhistory", std::move(rows),
                    {{"earlier", month_caption(earlier)}, {"later", month_caption(later)}}, {});
    r.group_names = {{"1", "ยอดรวมแต่ละรายการ"},
                     {"2", "บุคคลใหม่ (มีในเดือนหลังเท่านั้น)"},
                     {"3", "บุคคลที่ออก (มีในเดือนก่อนเท่านั้น)"},
                     {"4", "จำนวนเงินที่เปลี่ยนรายบุคคล"}};
    r.file_name = pdf_file_name("bhistory", {}, {earlier, later});
    return r;
}

void MonthHistory::print(ReportOutput output) {
    if (!comparison_) {
        dialogs_.notice("กดปุ่ม เปรียบเทียบ ก่อนพิมพ์");
        return;
    }
    try {
        dialogs_.preview_report(comparison_report(), output);
    } catch (const Error& e) {
        dialogs_.error_box(e.message());
    }
}

std::string MonthHistory::person_tip() const {
    if (months_.empty()) return "ยังไม่มีข้อมูลสำรองรายเดือน";
    if (pcode_.empty()) return "ใส่เลขประจำตัวประชาชนของบุคคล";
    return {};
}

bool MonthHistory::show_person() {
    if (const std::string why = person_tip(); !why.empty()) {
        dialogs_.notice(why);
        return false;
    }
    if (!year_.empty() && (year_.size() != 2 || !all_digits(year_))) {
        dialogs_.notice("ปีต้องเป็นเลข 2 หลักท้ายของปี พ.ศ. เช่น 69 หรือเว้นว่างไว้ได้ทุกปี");
        return false;
    }
    try {
        safety::PersonHistory h = safety::person_history(pcode_, year_);
        if (h.months.empty()) {
            person_.reset();
            dialogs_.notice("ไม่พบเลขประจำตัว " + pcode_ + " ในข้อมูลสำรอง" +
                            (year_.empty() ? std::string()
                                           : "ของปี " + std::to_string(2500 + std::stoi(year_))));
            return false;
        }
        person_ = std::move(h);
    } catch (const Error& e) {
        person_.reset();
        dialogs_.error_box(e.message());
        return false;
    }
    return true;
}

std::vector<std::string> MonthHistory::person_columns() const {
    std::vector<std::string> out = {"เดือน"};
    if (person_)
        for (std::size_t i = 0; i < person_->items.size(); ++i)
            out.push_back(person_->item_names[i].empty()
                              ? person_->items[i]
                              : person_->items[i] + " " + person_->item_names[i]);
    out.insert(out.end(), {"รวมรับ", "รวมจ่าย", "คงเหลือ"});
    return out;
}

reports::Rows MonthHistory::person_rows() const {
    reports::Rows out;
    out.fields = {"MONTH"};
    if (person_) out.fields.insert(out.fields.end(), person_->items.begin(), person_->items.end());
    out.fields.insert(out.fields.end(), {"INCOME", "DEDUCT", "NET"});
    if (!person_) return out;
    for (const safety::PersonHistory::Month& m : person_->months) {
        std::vector<reports::Value> row{m.month + " " + month_caption(m.month)};
        money::Satang income = 0, deduct = 0;
        for (std::size_t i = 0; i < person_->items.size(); ++i) {
            row.emplace_back(m.amounts[i]);
            (person_->items[i][0] == 'D' ? income : deduct) += m.amounts[i];
        }
        row.insert(row.end(), {income, deduct, income - deduct});
        out.rows.push_back(std::move(row));
    }
    return out;
}

}  // namespace kelvara::screens
