#include "screens/salary_editing.h"

#include <string_view>
#include <utility>

#include "base/cp874.h"
#include "base/error.h"
#include "base/text.h"
#include "ledger/month_close.h"
#include "ledger/month_open.h"
#include "screens/report_data.h"
#include "screens/shell.h"
#include "store/catalogue.h"
#include "store/fields.h"
#include "store/store.h"

namespace kelvara::screens {

namespace fb = store::fields::bdesc;
namespace stdfs = std::filesystem;
using table::OpenMode;
using table::RowId;
using table::Table;

namespace {

// The widest list text: code, "=" and a name of up to 41 characters.
constexpr std::size_t kListTextWidth = 45;

using text::trim;

bool is_income(const std::string& code) { return !code.empty() && code[0] == 'D'; }
bool is_deduction(const std::string& code) { return !code.empty() && code[0] == 'P'; }

std::optional<RowId> find_code(const Table& bdesc, std::string_view code) {
    const std::size_t dcode = bdesc.field(fb::dcode);
    for (RowId r : bdesc.rows())
        if (trim(bdesc.text(r, dcode)) == code) return r;
    return std::nullopt;
}

}  // namespace

std::uint32_t SalaryItemRow::colour() const {
    return highlighted ? SalaryEditing::kHighlightColour : SalaryEditing::kPlainColour;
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

        ledger::SalaryTables tables =
            ledger::open_salary_editing(session_.xmonth, ledger_save_, ledger_repair_);
        ledger_ = std::move(tables.ledger);
        bdesc_ = std::move(tables.bdesc);

        std::optional<RowId> zab = find_code(bdesc_, store::kMonthEndCode);
        session_.xcaption =
            zab ? cp874::to_utf8(trim(bdesc_.text(*zab, fb::ddesc))) : std::string();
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

void SalaryEditing::build_lists() {
    income_.clear();
    deductions_.clear();
    const std::size_t dcode = bdesc_.field(fb::dcode);
    const std::size_t ddesc = bdesc_.field(fb::ddesc);
    const std::size_t money = bdesc_.field(fb::money);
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
    const std::size_t money = bdesc_.field(fb::money);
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
    return r && bdesc_.money(*r, fb::money) > 0;
}

void SalaryEditing::reopen_tables() {
    bdesc_ = store::open_table("BDesc", OpenMode::Exclusive);
    ledger_ = store::open_table("BSala", OpenMode::Exclusive);
}

void SalaryEditing::compute_all(const Progress& progress) {
    require_open();
    std::vector<stdfs::path> large;
    progress_visible_ = true;
    try {
        large = ledger::compute_all_deductions(
            ledger_, bdesc_, session_.xmonth,
            [this, &progress](int percent) {
                progress_percent_ = percent;
                if (progress) progress(percent);
            },
            ledger_save_);
    } catch (...) {
        progress_visible_ = false;
        // Every file is as before; the rollback closed every table.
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
    // Every closing step is the ledger's job, whole or not at all; the screen shows its result.
    ledger::MonthClosed closed;
    try {
        closed = ledger::close_salary_month(ledger_, bdesc_, yymm);
    } catch (...) {
        release();
        throw;
    }
    const CriticalListing& listing = closed.listing;
    const stdfs::path& listing_written = closed.listing_written;
    release();
    notice_if_large(listing_written, [this](const std::string& text) { dialogs_.notice(text); });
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
