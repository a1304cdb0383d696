#include "screens/code_check.h"

#include <array>

#include "base/cp874.h"
#include "base/error.h"
#include "base/text.h"
#include "ledger/ledger.h"
#include "screens/report_data.h"
#include "store/fields.h"
#include "store/store.h"

namespace kelvara::screens {

using table::OpenMode;
using table::RowId;
using table::Table;

CodeCheck::CodeCheck(Dialogs& dialogs, Session& session) : dialogs_(dialogs), session_(session) {}

CodeCheck::~CodeCheck() { close(); }

void CodeCheck::open() {
    if (open_) return;
    {
        Table bdesc = store::open_table("BDesc", OpenMode::Shared);
        item_ = sheetimport::find_item(bdesc, session_.fmoney);
        Table ledger = store::open_table("BSala", OpenMode::Shared);
        ledger::seed_item_table(item_.code, ledger, ledger::SeedForm::Standard);
    }
    item_table_ = store::open_table(item_.code, OpenMode::Exclusive);
    new_total_ = item_.total;
    open_ = true;
    list(false);
    enabled_ = not_found_ > 0;
    search_ = {};
    search_.enable(enabled_);
}

void CodeCheck::list(bool every_row) {
    grid_rows_.clear();
    not_found_ = 0;
    const std::size_t pcode = item_table_.field(store::fields::item::pcode);
    for (RowId r : item_table_.rows()) {
        const bool without = sheetimport::without_code(item_table_, r, pcode);
        not_found_ += without;
        if (every_row || without) grid_rows_.push_back(r);
    }
}

std::string CodeCheck::heading() const {
    return std::string(kHeadingPrefix) + item_.code + "  " + cp874::to_utf8(item_.name);
}

std::string CodeCheck::old_total() const { return money::format(item_.total); }
std::string CodeCheck::new_total() const { return money::format(new_total_); }

std::vector<CodeRow> CodeCheck::grid() const {
    if (!open_) return {};
    return code_rows(item_table_, grid_rows_);
}

bool CodeCheck::set_code(std::size_t index, const std::string& text) {
    if (!open_ || index >= grid_rows_.size()) return false;
    std::optional<std::string> v = typed_cell(dialogs_, text, kCodeCellWidth, "รหัส");
    if (!v) return false;
    sheetimport::edit_item_cell(item_table_, grid_rows_[index], store::fields::item::pcode, *v);
    return true;
}

bool CodeCheck::set_name(std::size_t index, const std::string& text) {
    if (!open_ || index >= grid_rows_.size()) return false;
    std::optional<std::string> v = typed_cell(dialogs_, text, kNameCellWidth, "ชื่อ");
    if (!v) return false;
    sheetimport::edit_item_cell(item_table_, grid_rows_[index], store::fields::item::name, *v);
    return true;
}

std::string CodeCheck::why_disabled() const {
    if (open_ && !enabled_) return "ทุกรายการของ " + item_.code + " มีรหัสบุคคลแล้ว";
    return {};
}

std::string CodeCheck::search_boxes_why_not() const {
    if (search_.enabled()) return {};
    const std::string why = why_disabled();
    return why.empty() ? RegisterSearchBoxes::kBoxesOff : why;
}

std::string CodeCheck::search_why_not() const {
    return search_.search_why_not(search_boxes_why_not());
}

bool CodeCheck::check() {
    if (!check_enabled()) return false;
    try {
        sheetimport::check_in_place(item_table_);
    } catch (const Error& e) {
        dialogs_.notice(e.message());
        return false;
    }
    list(false);
    search_.enable(not_found_ > 0);
    return true;
}

bool CodeCheck::show_all() {
    if (!show_all_enabled()) return false;
    list(true);
    return true;
}

void CodeCheck::reopen() {
    if (!item_table_.valid()) item_table_ = store::open_table(item_.code, OpenMode::Exclusive);
}

bool CodeCheck::run_compute(bool tell) {
    const sheetimport::HandEdits pending = sheetimport::hand_edits(item_table_);
    std::filesystem::path month_sheet;
    try {
        const std::string yymm =
            store::is_month(session_.xmonth) ? session_.xmonth : store::read_xmonth().value_or("");
        Table ledger = store::open_table("BSala", OpenMode::Shared);
        Table bdesc = store::open_table("BDesc", OpenMode::Shared);
        new_total_ = sheetimport::compute(item_, item_table_, ledger, bdesc, yymm,
                                          sheetimport::ComputeForm::CodeCheck, &month_sheet);
    } catch (const Error& e) {
        try {
            reopen();
            sheetimport::put_back(item_table_, pending);
            list(true);
        } catch (const Error&) {
        }
        dialogs_.notice(e.message());
        return false;
    }
    list(true);
    notice_if_large(month_sheet, [&](const std::string& n) { dialogs_.notice(n); });
    if (tell) dialogs_.notice(SheetTexts::kComputed);
    return true;
}

bool CodeCheck::save() {
    if (!save_enabled()) return false;
    // The compute saves the hand edits with its posting, in its one scope.
    return run_compute(false);
}

bool CodeCheck::compute() {
    if (!compute_enabled()) return false;
    return run_compute(true);
}

void CodeCheck::close() {
    if (!open_) return;
    open_ = false;
    grid_rows_.clear();
    search_ = {};
    if (item_table_.valid()) {
        item_table_.revert();
        item_table_.close();
    }
}

}  // namespace kelvara::screens
