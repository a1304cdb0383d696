// The code check screen bexcel2 ("ตรวจรหัสบุคคล"), opened from the salary editing screen by
// "ตรวจรหัส" for its current item: the rows of the item table as stored, at first only those without
// a person code, matched to the register by title, given name and surname in place, corrected by
// hand in the grid (helped by the register search), saved and computed.
//
// Edits to the item table are held pending from the opening: "บันทึก" keeps them and computes,
// "ปิด" discards those not kept. "คำนวณเงิน" posts the item table as the grid shows it, and since
// the ledger then holds what the grid shows, the edits posted are kept with it (the item table and
// the ledger never disagree). A compute that fails puts every file back and keeps the edits
// pending as they were. When the item table has no row without a code at opening every
// control but "ปิด" stays disabled. Texts are UTF-8; tables CP874.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "screens/captions.h"
#include "screens/item_sheet_import.h"

namespace kelvara::screens {

class CodeCheck {
  public:
    static constexpr const char* kCaption = "ตรวจรหัสบุคคล";
    static constexpr const char* kHeadingPrefix = "ตรวจรหัสบุคคล รายการที่ ";
    static constexpr const char* kCheckCaption = SheetTexts::kCheck;
    static constexpr const char* kSaveCaption = captions::kSave;
    static constexpr const char* kShowAllCaption = SheetTexts::kShowAll;
    static constexpr const char* kCloseCaption = captions::kClose;
    static constexpr const char* kSaveBusy = "กำลังบันทึกและคำนวณเงิน ...";

    CodeCheck(Dialogs& dialogs, Session& session);
    ~CodeCheck();  // closes (discarding edits not kept) when still open
    CodeCheck(const CodeCheck&) = delete;
    CodeCheck& operator=(const CodeCheck&) = delete;

    // Finds the item of session.fmoney (kelvara::Error when BDesc lacks it), seeds its item table
    // when it has none, opens it exclusively and lists its rows without a code.
    void open();
    bool is_open() const { return open_; }

    // "ตรวจรหัสบุคคล รายการที่ " + code + two blanks + the item's name.
    std::string heading() const;
    std::string old_total() const;
    std::string new_total() const;
    money::Satang new_total_value() const { return new_total_; }
    std::string not_found() const { return std::to_string(not_found_); }
    const sheetimport::Item& item() const { return item_; }

    // Grid one: the item table's rows listed by the last opening, check, show all or compute.
    std::vector<CodeRow> grid() const;
    bool set_code(std::size_t index, const std::string& text);
    bool set_name(std::size_t index, const std::string& text);
    RegisterSearchBoxes& search() { return search_; }
    const RegisterSearchBoxes& search() const { return search_; }

    // The item table had rows without a code at opening.
    bool controls_enabled() const { return open_ && enabled_; }
    bool check_enabled() const { return controls_enabled(); }
    bool save_enabled() const { return controls_enabled(); }
    bool show_all_enabled() const { return controls_enabled(); }
    bool compute_enabled() const { return controls_enabled(); }
    bool close_enabled() const { return open_; }
    std::string why_disabled() const;
    // Why the register search boxes and "ค้นหา" are disabled (empty when enabled).
    std::string search_boxes_why_not() const;
    std::string search_why_not() const;

    bool check();  // "ตรวจสอบรหัส"
    bool save();   // "บันทึก": keeps the edits and computes without the closing message
    bool show_all();  // "ดูข้อมูลทั้งหมด"
    bool compute();   // "คำนวณเงิน"
    // "ปิด": discards the edits not kept and closes the item table.
    void close();

    const table::Table& item_table() const { return item_table_; }

  private:
    bool run_compute(bool tell);
    void list(bool every_row);
    void reopen();

    Dialogs& dialogs_;
    Session& session_;
    bool open_ = false;
    bool enabled_ = false;
    sheetimport::Item item_;
    table::Table item_table_;
    money::Satang new_total_ = 0;
    std::size_t not_found_ = 0;
    std::vector<table::RowId> grid_rows_;
    RegisterSearchBoxes search_;
};

}  // namespace kelvara::screens
