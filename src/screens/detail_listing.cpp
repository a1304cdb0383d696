#include "screens/detail_listing.h"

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

std::uint32_t ListingItemRow::colour() const {
    return highlighted ? DetailListing::kHighlightColour : DetailListing::kPlainColour;
}

const std::vector<std::string>& DetailListing::output_choices() {
    static const std::vector<std::string> list = {"จอภาพ", "เครื่องพิมพ์", "ไฟล์ Excel"};
    return list;
}

DetailListing::DetailListing(Dialogs& dialogs, Session& session, Opener opener)
    : dialogs_(dialogs), session_(session), opener_(opener) {}

DetailListing::~DetailListing() {
    if (open_) release();
}

void DetailListing::release() {
    open_ = false;
    if (opener_ == Opener::Menu) {
        session_.ena(false);
    } else {
        session_.fmoney = saved_fmoney_;
        session_.fdesc = saved_fdesc_;
        session_.xcaption = saved_xcaption_;
    }
}

void DetailListing::open() {
    if (open_) return;
    saved_fmoney_ = session_.fmoney;
    saved_fdesc_ = session_.fdesc;
    saved_xcaption_ = session_.xcaption;
    if (opener_ == Opener::Menu) session_.ena(true);
    open_ = true;
    try {
        if (!store::is_month(session_.xmonth)) session_.xmonth = store::read_xmonth().value_or("");
        if (!store::is_month(session_.xmonth))
            throw Error(ErrorKind::NotFound, "ยังไม่ได้กำหนดเดือนที่ทำงาน (DateCfg)");
        income_.clear();
        deductions_.clear();
        const store::MonthItems month = store::month_items();
        month_text_ = cp874::to_utf8(month.month_text);
        for (const store::MonthItem& item : month.items)
            if (item.total > 0)
                (item.income() ? income_ : deductions_)
                    .push_back({item.code, cp874::to_utf8(item.name), item.total, false});
        session_.xcaption = month_text_;
        if (!income_.empty()) {
            choose(income_.front());
        } else {
            session_.fmoney.clear();
            session_.fdesc.clear();
        }
        print_enabled_ = !income_.empty() && income_.front().money > 0;
        store::ensure_month_folder(
            session_.xmonth,
            {store::MonthPart::BANK, store::MonthPart::BackUp, store::MonthPart::Temp});
    } catch (...) {
        release();
        throw;
    }
}

std::string DetailListing::caption() const { return kCaptionPrefix + month_text_; }

money::Satang DetailListing::income_total() const {
    money::Satang s = 0;
    for (const ListingItemRow& r : income_) s += r.money;
    return s;
}

money::Satang DetailListing::deduction_total() const {
    money::Satang s = 0;
    for (const ListingItemRow& r : deductions_) s += r.money;
    return s;
}

void DetailListing::choose(const ListingItemRow& row) {
    session_.fmoney = row.dcode;
    session_.fdesc = row.ddesc;
}

bool DetailListing::select(List list, std::size_t index) {
    std::vector<ListingItemRow>& rows = list == List::Income ? income_ : deductions_;
    if (!open_ || index >= rows.size()) return false;
    for (std::vector<ListingItemRow>* l : {&income_, &deductions_})
        for (ListingItemRow& r : *l) r.highlighted = false;
    rows[index].highlighted = true;
    choose(rows[index]);
    print_enabled_ = rows[index].money > 0;
    return true;
}

bool DetailListing::select_code(const std::string& dcode) {
    for (List list : {List::Income, List::Deductions}) {
        const std::vector<ListingItemRow>& rows = list == List::Income ? income_ : deductions_;
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].dcode == dcode) return select(list, i);
    }
    return false;
}

namespace {

// A row's mark as the listing shows it. The posting's: "Y" taken in full, "D" taken with another
// amount, "N" not taken (the person is not in the ledger), "C" nothing to take. Before the item is
// first posted, the register import's: "1" the person was in the ledger already, "2" the import
// added the person to it. Any other mark as it stands.
std::string status_text(const std::string& mark) {
    if (mark == "Y") return "ครบ";
    if (mark == "D") return "ไม่ครบ";
    if (mark == "N") return "ไม่มีชื่อ";
    if (mark == "C") return "ศูนย์";
    if (mark == "1") return "รายเดิม";
    if (mark == "2") return "รายใหม่";
    return cp874::to_utf8(mark);
}

}  // namespace

void DetailListing::print() {
    if (!print_enabled()) throw Error(ErrorKind::Invalid, "ยังไม่ได้เลือกรายการที่มียอดเงิน");
    const std::string code = session_.fmoney;
    if (!store::is_item_code(code) || !store::table_exists(code))
        throw Error(ErrorKind::NotFound,
                    "ไม่พบแฟ้มข้อมูลของรายการ " + code + " (" + code + ".dbf) จึงพิมพ์รายละเอียดไม่ได้",
                    store::is_item_code(code) ? store::table_file(code) : std::filesystem::path());

    reports::Rows rows;
    rows.fields = {"PCODE", "NAME", "MONEY", "MON_FULL", "TMP"};
    {
        Table item = store::open_table(code, OpenMode::Shared);
        const std::size_t pcode = item.field(store::fields::item::pcode),
                          name = item.field(store::fields::item::name),
                          money = item.field(store::fields::item::money),
                          full = item.field(store::fields::item::mon_full),
                          tmp = item.field(store::fields::item::tmp);
        for (RowId r : item.rows())
            rows.rows.push_back({cp874::to_utf8(item.text(r, pcode)),
                                 cp874::to_utf8(item.text(r, name)), item.money(r, money),
                                 item.money(r, full),
                                 // the workbook holds the table as stored, the pages say it
                                 output_ == Output::Excel ? cp874::to_utf8(item.text(r, tmp))
                                                          : status_text(item.text(r, tmp))});
    }

    if (output_ == Output::Excel) {
        const std::string yymm = session_.xmonth;
        store::ensure_month_folder(yymm, {});
        const std::filesystem::path xls =
            paths::child(store::month_folder(yymm), code + yymm + ".xls");
        const std::filesystem::path written =
            reports::export_rows({{xls, code, rows}}, rows.fields).front();
        notice_if_large(written, [&](const std::string& n) { dialogs_.notice(n); });
        dialogs_.notice(export_message(written));
        return;
    }
    reports::Report report = make_report(
        "babbp1", std::move(rows), {{"item", code}, {"item_name", session_.fdesc}}, month_text_);
    dialogs_.preview_report(
        report, output_ == Output::Printer ? ReportOutput::Printer : ReportOutput::Screen);
}

void DetailListing::close() {
    if (open_) release();
}

}  // namespace kelvara::screens
