#include "screens/item_sheet_import.h"

#include <cstring>
#include <system_error>

#include "base/cp874.h"
#include "base/error.h"
#include "base/paths.h"
#include "base/text.h"
#include "ledger/ledger.h"
#include "screens/import_preview.h"
#include "screens/report_data.h"
#include "store/fields.h"
#include "store/store.h"

namespace kelvara::screens {

using table::OpenMode;
using table::RowId;
using table::Table;
namespace stdfs = std::filesystem;

namespace {

bool blank(const std::string& s) { return text::trim(s).empty(); }

}  // namespace

// --- The register search ---------------------------------------------------------------------

void RegisterSearchBoxes::enable(bool on) {
    enabled_ = on;
    if (!on) found_.clear();
}

void RegisterSearchBoxes::focus_fname() {
    if (enabled_) lname_.clear();
}

void RegisterSearchBoxes::focus_lname() {
    if (enabled_) fname_.clear();
}

bool RegisterSearchBoxes::search_enabled() const {
    return enabled_ && (!blank(fname_) || !blank(lname_));
}

std::string RegisterSearchBoxes::search_why_not(const std::string& boxes_off) const {
    if (search_enabled()) return {};
    return enabled_ ? kTypeFirst : boxes_off;
}

bool RegisterSearchBoxes::search() {
    if (!enabled_) return false;
    found_.clear();
    if (blank(fname_) && blank(lname_)) return true;
    std::string fname, lname;
    try {
        fname = cp874::from_utf8(fname_);
        lname = cp874::from_utf8(lname_);
    } catch (const Error&) {
        return true;  // no register entry can hold such text
    }
    for (const sheetimport::Found& f : sheetimport::search_register(fname, lname))
        found_.push_back({cp874::to_utf8(f.pcode), cp874::to_utf8(f.shown())});
    return true;
}

// --- bexcel ----------------------------------------------------------------------------------

std::string imported_message(money::Satang amount) {
    return "นำข้อมูลเข้าสู่ระบบเรียบร้อยแล้ว จำนวนเงิน  " + money::format(amount) + "  บาท";
}

ItemSheetImport::ItemSheetImport(Dialogs& dialogs, Session& session)
    : dialogs_(dialogs), session_(session) {}

ItemSheetImport::~ItemSheetImport() {
    try {
        close();
    } catch (...) {
        // Nobody to report to; the next opening of the salary editing screen recomputes totals.
    }
}

std::string ItemSheetImport::month() {
    if (!store::is_month(session_.xmonth)) session_.xmonth = store::read_xmonth().value_or("");
    if (!store::is_month(session_.xmonth))
        throw Error(ErrorKind::NotFound, "ยังไม่ได้กำหนดเดือนที่ทำงาน (DateCfg)");
    return session_.xmonth;
}

void ItemSheetImport::open() {
    if (open_) return;
    const std::string yymm = month();
    {
        Table bdesc = store::open_table("BDesc", OpenMode::Shared);
        item_ = sheetimport::find_item(bdesc, session_.fmoney);
        Table ledger = store::open_table("BSala", OpenMode::Shared);
        ledger::seed_item_table(item_.code, ledger, ledger::SeedForm::Standard);
    }
    store::ensure_month_folder(yymm, {store::MonthPart::BackUp, store::MonthPart::Temp});
    item_table_ = store::open_table(item_.code, OpenMode::Exclusive);
    drop_zero_ = !item_.has_rate();
    for_good_ = false;
    browse_ = true;
    receive_ = check_ = show_all_ = import_ = imported_ = false;
    pass_ = 1;
    not_found_.reset();
    new_total_.reset();
    file_.clear();
    file_box_.clear();
    grid_rows_.clear();
    show_every_row_ = false;
    search_ = {};
    open_ = true;
}

std::string ItemSheetImport::heading() const {
    return std::string(kHeadingPrefix) + cp874::to_utf8(item_.name);
}

std::string ItemSheetImport::old_total() const { return money::format(item_.total); }

std::string ItemSheetImport::new_total() const {
    return new_total_ ? money::format(*new_total_) : std::string();
}

std::string ItemSheetImport::not_found() const {
    return not_found_ ? std::to_string(*not_found_) : std::string();
}

stdfs::path ItemSheetImport::start_folder() const {
    try {
        return store::month_folder(session_.xmonth);
    } catch (const Error&) {
        return store::install_folder();
    }
}

std::vector<CodeRow> ItemSheetImport::grid() const {
    if (!grid_editable()) return {};
    return code_rows(tmpfox_, grid_rows_);
}

std::vector<CodeRow> code_rows(const Table& t, const std::vector<RowId>& rows) {
    std::vector<CodeRow> out;
    const std::size_t pcode = t.field(store::fields::tmpfox::pcode),
                      name = t.field(store::fields::tmpfox::name);
    for (RowId r : rows)
        out.push_back({cp874::to_utf8(t.text(r, pcode)), cp874::to_utf8(t.text(r, name))});
    return out;
}

std::optional<std::string> typed_cell(Dialogs& dialogs, const std::string& utf8, std::size_t width,
                                      const char* what) {
    std::string value;
    try {
        value = cp874::from_utf8(utf8);
    } catch (const Error& e) {
        dialogs.notice(e.message());
        return std::nullopt;
    }
    value = text::trim(value);
    if (value.size() > width) {
        dialogs.notice(std::string(what) + "ยาวได้ไม่เกิน " + std::to_string(width) + " ตัวอักษร");
        return std::nullopt;
    }
    return value;
}

bool ItemSheetImport::set_cell(std::size_t index, const std::string& text, std::size_t width,
                               const char* what, std::string_view field) {
    if (!grid_editable() || index >= grid_rows_.size()) return false;
    std::optional<std::string> v = typed_cell(dialogs_, text, width, what);
    if (!v) return false;
    sheetimport::edit_tmpfox_cell(tmpfox_, grid_rows_[index], field, *v);
    return true;
}

bool ItemSheetImport::set_code(std::size_t index, const std::string& text) {
    return set_cell(index, text, kCodeCellWidth, "รหัส", store::fields::tmpfox::pcode);
}

bool ItemSheetImport::set_name(std::size_t index, const std::string& text) {
    return set_cell(index, text, kNameCellWidth, "ชื่อ", store::fields::tmpfox::name);
}

bool ItemSheetImport::set_drop_zero(bool ticked) {
    if (!open_) return false;
    drop_zero_ = ticked;
    return true;
}

bool ItemSheetImport::set_for_good(bool ticked) {
    if (!open_) return false;
    for_good_ = ticked;
    return true;
}

std::string ItemSheetImport::why_disabled(const char* caption) const {
    auto is = [caption](const char* c) { return std::strcmp(caption, c) == 0; };
    if (!open_) return "หน้าจอยังไม่ได้เปิด";
    if (is(kBrowseCaption) && !browse_enabled())
        return "รับไฟล์ได้ครั้งละหนึ่งไฟล์ต่อการเปิดหน้าจอ ปิดหน้าจอแล้วเปิดใหม่เพื่อรับไฟล์อื่น";
    if (is(kReceiveCaption) && !receive_enabled())
        return browse_ ? "เลือกไฟล์ด้วยปุ่ม ... ก่อน" : "รับข้อมูลไปแล้ว";
    if ((is(kCheckCaption) || is(kShowAllCaption)) && !check_enabled() && !show_all_enabled())
        return imported_ ? "นำข้อมูลเข้าสู่ระบบไปแล้ว" : "กดรับข้อมูลก่อน";
    if (is(kImportCaption) && !import_enabled())
        return imported_ ? "นำข้อมูลเข้าสู่ระบบไปแล้ว" : "กดดูข้อมูลทั้งหมดหลังการตรวจสอบรหัสครั้งล่าสุดก่อน";
    if (is(RegisterSearchBoxes::kSearchCaption) && !search_.search_enabled())
        return search_.search_why_not();
    return {};
}

bool ItemSheetImport::choose_file(const stdfs::path& file) {
    if (!browse_enabled()) return false;
    file_ = file;
    file_box_ = file.string();
    receive_ = !file.empty();
    return true;
}

bool ItemSheetImport::browse() {
    if (!browse_enabled()) return false;
    std::optional<stdfs::path> chosen = dialogs_.choose_file(kFileCaption, {"xls", "xlsx"});
    return choose_file(chosen ? *chosen : stdfs::path());
}

void ItemSheetImport::run_check() {
    import_ = false;
    const std::size_t left = sheetimport::check(tmpexcel_, tmpfox_, pass_);
    ++pass_;
    not_found_ = left;
    show_every_row_ = false;
    grid_rows_.clear();
    const std::size_t pcode = tmpfox_.field(store::fields::tmpfox::pcode);
    for (RowId r : tmpfox_.rows())
        if (sheetimport::without_code(tmpfox_, r, pcode)) grid_rows_.push_back(r);
    show_all_ = true;
    search_.enable(left > 0);
}

bool ItemSheetImport::receive() {
    if (!receive_enabled()) return false;
    browse_ = receive_ = false;
    file_box_.clear();
    try {
        tmpfox_.close();
        tmpexcel_.close();
        tmpexcel_ = sheetimport::read_sheet(file_, drop_zero_, item_.prate);
        run_check();
        check_ = true;
    } catch (const Error& e) {
        // Nothing was read: back to the chosen file.
        tmpexcel_.close();
        tmpfox_.close();
        try {
            sheetimport::delete_working_tables();
        } catch (const Error&) {
        }
        grid_rows_.clear();
        not_found_.reset();
        pass_ = 1;
        show_all_ = false;
        search_.enable(false);
        browse_ = receive_ = true;
        file_box_ = file_.string();
        dialogs_.notice(e.message());
        return false;
    }
    if (not_found_ && *not_found_ > 0) {
        try {
            sheetimport::write_unmatched(tmpfox_, item_.code, month());
        } catch (const Error& e) {
            dialogs_.notice(e.message());
        }
    }
    return true;
}

bool ItemSheetImport::check() {
    if (!check_enabled()) return false;
    try {
        run_check();
        return true;
    } catch (const Error& e) {
        reopen();
        dialogs_.notice(e.message());
        return false;
    }
}

bool ItemSheetImport::show_all() {
    if (!show_all_enabled()) return false;
    show_every_row_ = true;
    grid_rows_ = tmpfox_.valid() ? tmpfox_.rows() : std::vector<RowId>{};
    import_ = true;
    return true;
}

void ItemSheetImport::reopen() {
    // A failed operation closed every table of the process while it put the files back.
    if (!item_table_.valid()) item_table_ = store::open_table(item_.code, OpenMode::Exclusive);
    std::error_code ec;
    if (!tmpexcel_.valid() && stdfs::exists(sheetimport::tmpexcel_file(), ec))
        tmpexcel_ = Table::open(sheetimport::tmpexcel_file());
    if (!tmpfox_.valid() && stdfs::exists(sheetimport::tmpfox_file(), ec))
        tmpfox_ = Table::open(sheetimport::tmpfox_file());
}

std::optional<preview::Preview> ItemSheetImport::import_preview(int share_tenths) {
    if (!import_enabled()) return std::nullopt;
    return preview::of_sheet(tmpfox_, item_, month(), share_tenths);
}

std::string ItemSheetImport::preview_what() const {
    return "รายการ " + item_.code + " " + cp874::to_utf8(item_.name);
}

bool ItemSheetImport::on_month_tables(
    const std::function<void(Table& ledger, Table& bdesc, const std::string& yymm)>& work,
    bool release_sheet) {
    try {
        const std::string yymm = month();
        if (release_sheet) tmpexcel_.close();
        Table ledger = store::open_table("BSala", OpenMode::Shared);
        Table bdesc = store::open_table("BDesc", OpenMode::Shared);
        work(ledger, bdesc, yymm);
        return true;
    } catch (const Error& e) {
        try {
            reopen();
        } catch (const Error&) {
        }
        dialogs_.notice(e.message());
        return false;
    }
}

bool ItemSheetImport::import() {
    if (!import_enabled()) return false;
    if (!preview_before_import(
            dialogs_, [&] { return *import_preview(preview_share()); }, preview_what()))
        return false;
    sheetimport::ImportResult result;
    const bool done = on_month_tables(
        [&](Table& ledger, Table& bdesc, const std::string& yymm) {
            result = sheetimport::import_rows(item_, tmpfox_, item_table_, ledger, bdesc, yymm);
        },
        true);
    if (!done) return false;
    check_ = show_all_ = import_ = false;
    imported_ = true;
    grid_rows_.clear();
    search_.enable(false);
    new_total_ = result.total;
    dialogs_.notice(imported_message(result.imported));
    notice_if_large(result.month_sheet, [&](const std::string& n) { dialogs_.notice(n); });
    dialogs_.notice(SheetTexts::kComputed);
    return true;
}

bool ItemSheetImport::compute() {
    if (!compute_enabled()) return false;
    stdfs::path month_sheet;
    const bool done = on_month_tables([&](Table& ledger, Table& bdesc, const std::string& yymm) {
        new_total_ = sheetimport::compute(item_, item_table_, ledger, bdesc, yymm,
                                          sheetimport::ComputeForm::ItemImport, &month_sheet);
    });
    if (!done) return false;
    notice_if_large(month_sheet, [&](const std::string& n) { dialogs_.notice(n); });
    dialogs_.notice(SheetTexts::kComputed);
    return true;
}

bool ItemSheetImport::clear() {
    if (!clear_enabled()) return false;
    const bool for_good = for_good_;
    for_good_ = false;  // unticked whatever the answer
    if (!dialogs_.confirm(for_good ? kClearForGoodQuestion : kClearQuestion)) return true;
    const bool done = on_month_tables([&](Table& ledger, Table& bdesc, const std::string& yymm) {
        sheetimport::clear_item(item_, item_table_, ledger, bdesc, yymm, for_good);
    });
    if (!done) return false;
    new_total_ = 0;
    dialogs_.notice(kClearedMessage);
    return true;
}

void ItemSheetImport::close() {
    if (!open_) return;
    open_ = false;
    tmpexcel_.close();
    tmpfox_.close();
    grid_rows_.clear();
    search_ = {};
    try {
        sheetimport::delete_working_tables();
        Table ledger = store::open_table("BSala", OpenMode::Shared);
        Table bdesc = store::open_table("BDesc", OpenMode::Shared);
        sheetimport::close_item(item_, ledger, bdesc);
    } catch (...) {
        item_table_.close();
        throw;
    }
    item_table_.close();
}

}  // namespace kelvara::screens
