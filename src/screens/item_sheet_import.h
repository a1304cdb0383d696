// The item spreadsheet import screen bexcel ("รับไฟล์ Excel"), opened from the salary editing screen
// by "คำนวณ/รับไฟล์ Excel" for its current item (session.fmoney): the user picks a creditor's
// spreadsheet (identification number, whole name, amount in columns A, B, C), reads it, matches
// every row to a person of the register by number or by name, gives codes by hand to the rows
// that found no person (typing into the grid, helped by the register search), shows all rows and
// imports them into the item table, which posts the item into the ledger and adds the persons
// given a new code to the register. "คำนวณเงิน" and "ล้างข้อมูลรายการ" work on the item table as stored
// at any time.
//
// The screen moves through: opened, file chosen, sheet read (pass 1 of the check), further checks
// with hand edits and searches between them, all rows shown, imported. One file is read per
// opening. After the import only "คำนวณเงิน", "ล้างข้อมูลรายการ" and "ปิด" remain in use.
//
// The controls are plain state for the caller to bind; actions return false (nothing done) while
// their control is disabled, and report through Dialogs. A file that cannot be read is explained
// and the screen goes back to the chosen file with nothing changed. A failure of the import, the
// compute or the clear is explained and leaves every file as it was (the operation's FileScope);
// the screen then holds its tables again and may be used on. Texts are UTF-8; tables CP874.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/money.h"
#include "screens/dialogs.h"
#include "screens/session.h"
#include "sheetimport/sheetimport.h"
#include "table/table.h"

namespace kelvara::screens {

// One row of a grid: "รหัส" and "ชื่อ".
struct CodeRow {
    std::string pcode;
    std::string name;
};

// The "รหัส" and "ชื่อ" of `rows` of a table with the fields pcode and name, in UTF-8.
std::vector<CodeRow> code_rows(const table::Table& t, const std::vector<table::RowId>& rows);

// The widths of the grid's cells: the item tables' pcode C(13) and name C(40).
inline constexpr std::size_t kCodeCellWidth = 13;
inline constexpr std::size_t kNameCellWidth = 40;

// A value typed into a grid cell: in CP874, trimmed, at most `width` bytes; std::nullopt, the
// reason told through `dialogs` ("`what`ยาวได้ไม่เกิน ..."), when it cannot be stored.
std::optional<std::string> typed_cell(Dialogs& dialogs, const std::string& utf8, std::size_t width,
                                      const char* what);

// The register search of both screens: the boxes "ชื่อตัว" and "ชื่อสกุล", "ค้นหา" and grid two.
class RegisterSearchBoxes {
  public:
    static constexpr const char* kFnameCaption = "ชื่อตัว";
    static constexpr const char* kLnameCaption = "ชื่อสกุล";
    static constexpr const char* kSearchCaption = "ค้นหา";
    // Why the boxes (and so "ค้นหา") are disabled, and why "ค้นหา" is while they are open.
    static constexpr const char* kBoxesOff = "ใช้ได้เมื่อการตรวจสอบรหัสพบรายการที่ไม่มีรหัส";
    static constexpr const char* kTypeFirst = "พิมพ์ชื่อตัวหรือชื่อสกุลก่อน";

    bool enabled() const { return enabled_; }
    // Off: boxes kept as typed but grid two emptied.
    void enable(bool on);
    const std::string& fname() const { return fname_; }
    const std::string& lname() const { return lname_; }
    // Focusing one box empties the other.
    void focus_fname();
    void focus_lname();
    void set_fname(const std::string& text) { fname_ = text; }
    void set_lname(const std::string& text) { lname_ = text; }
    // "ค้นหา" is enabled while a box holds more than blanks.
    bool search_enabled() const;
    // Why "ค้นหา" is disabled, the boxes being off for `boxes_off` (kBoxesOff unless given);
    // empty when it is enabled.
    std::string search_why_not(const std::string& boxes_off = kBoxesOff) const;
    // Runs the search; false when disabled. Text code page 874 cannot hold finds nobody.
    bool search();
    const std::vector<CodeRow>& found() const { return found_; }
    void clear_found() { found_.clear(); }

  private:
    bool enabled_ = false;
    std::string fname_, lname_;
    std::vector<CodeRow> found_;
};

// The texts both item sheet screens show.
struct SheetTexts {
    // "ไม่พบจำนวน", the count, "ราย".
    static constexpr const char* kNotFound = "ไม่พบจำนวน";
    static constexpr const char* kPersons = "ราย";
    static constexpr const char* kCodeColumn = "รหัส";
    static constexpr const char* kNameColumn = "ชื่อ";
    static constexpr const char* kOldTotal = "ค่าเดิม";
    static constexpr const char* kNewTotal = "ค่าใหม่";
    static constexpr const char* kCompute = "คำนวณเงิน";
    static constexpr const char* kComputed = "คำนวณข้อมูลเรียบร้อยแล้ว";
    static constexpr const char* kComputeBusy = "กำลังคำนวณเงิน ...";
    static constexpr const char* kCheckBusy = "กำลังตรวจสอบรหัส ...";
    static constexpr const char* kCheck = "ตรวจสอบรหัส";
    static constexpr const char* kShowAll = "ดูข้อมูลทั้งหมด";
};

class ItemSheetImport {
  public:
    static constexpr const char* kCaption = "รับไฟล์ Excel";
    static constexpr const char* kHeadingPrefix = "รับข้อมูลไฟล์ Excel รายการ ";
    static constexpr const char* kFileCaption = "ที่เก็บข้อมูลไฟล์ Excel";
    static constexpr const char* kBrowseCaption = "...";
    static constexpr const char* kReceiveCaption = "รับข้อมูล";
    static constexpr const char* kDropZeroCaption = "เคลียร์ค่าเป็นศูนย์ทิ้ง";
    static constexpr const char* kCheckCaption = SheetTexts::kCheck;
    static constexpr const char* kShowAllCaption = SheetTexts::kShowAll;
    static constexpr const char* kImportCaption = "นำเข้าสู่ระบบ";
    static constexpr const char* kForGoodCaption = "เคลียร์แบบไม่คืนค่า";
    static constexpr const char* kClearCaption = "ล้างข้อมูลรายการ";
    static constexpr const char* kReceiveBusy = "กำลังอ่านข้อมูลจากแฟ้ม Excel ...";
    static constexpr const char* kImportBusy = "กำลังนำข้อมูลเข้าสู่ระบบ ...";
    static constexpr const char* kSearchWhyNot = RegisterSearchBoxes::kBoxesOff;
    static constexpr const char* kCloseCaption = "ปิด";
    static constexpr const char* kSampleCaption = "ตัวอย่าง Excel";
    // The sample picture in \Salary\Pic.
    static constexpr const char* kSamplePicture = "exceld.bmp";
    static constexpr const char* kClearQuestion = "ข้อมูลจะถูกเคลียร์เป็น ศูนย์ทุกคน แน่ใจหรือไม่ ?";
    static constexpr const char* kClearForGoodQuestion =
        "ข้อมูลจะถูกเคลียร์เป็น ศูนย์ทุกคนแบบไม่สามารถคืนค่าได้ แน่ใจหรือไม่ ?";
    static constexpr const char* kClearedMessage = "เคลียร์ข้อมูลเป็น ศูนย์ เรียบร้อยแล้ว";

    // `dialogs` and `session` must outlive the model. Nothing is opened until open().
    ItemSheetImport(Dialogs& dialogs, Session& session);
    ~ItemSheetImport();  // closes the screen when still open, reporting nothing
    ItemSheetImport(const ItemSheetImport&) = delete;
    ItemSheetImport& operator=(const ItemSheetImport&) = delete;

    // Finds the item of session.fmoney in BDesc (kelvara::Error when it is not there), seeds its
    // item table from the ledger when it has none, opens it exclusively, and sets the screen:
    // "เคลียร์ค่าเป็นศูนย์ทิ้ง" ticked unless the item has a rate, the heading and "ค่าเดิม".
    void open();
    bool is_open() const { return open_; }

    // --- What the screen shows ---
    std::string heading() const;
    std::string old_total() const;  // "###,###,###.##"
    std::string new_total() const;  // empty before the first compute or clear
    std::optional<money::Satang> new_total_value() const { return new_total_; }
    // The count of rows left without a code by the last check; empty before the first.
    std::string not_found() const;
    const std::string& file_box() const { return file_box_; }
    // Where the file dialog opens: the month work folder C:\b<yymm>.
    std::filesystem::path start_folder() const;
    const sheetimport::Item& item() const { return item_; }
    int pass() const { return pass_; }

    // --- Grid one (TmpFox) and grid two (the search) ---
    std::vector<CodeRow> grid() const;
    bool grid_editable() const { return open_ && tmpfox_.valid(); }
    // Typing into "รหัส" / "ชื่อ" of grid row `index`; false (with the reason told) for a value
    // that does not fit (13 / 40 characters) or that code page 874 cannot hold.
    bool set_code(std::size_t index, const std::string& text);
    bool set_name(std::size_t index, const std::string& text);
    RegisterSearchBoxes& search() { return search_; }
    const RegisterSearchBoxes& search() const { return search_; }

    // --- Enabling ---
    bool browse_enabled() const { return open_ && browse_; }
    bool receive_enabled() const { return open_ && receive_; }
    bool drop_zero() const { return drop_zero_; }
    bool set_drop_zero(bool ticked);
    bool check_enabled() const { return open_ && check_; }
    bool show_all_enabled() const { return open_ && show_all_; }
    bool import_enabled() const { return open_ && import_; }
    bool compute_enabled() const { return open_; }
    bool clear_enabled() const { return open_; }
    bool for_good() const { return for_good_; }
    bool set_for_good(bool ticked);
    bool close_enabled() const { return open_; }
    // Why a disabled button is disabled (for its tooltip); empty when it is enabled.
    std::string why_disabled(const char* caption) const;

    // --- Buttons ---
    // "...": the file dialog for .xls and .xlsx; a chosen path enables "รับข้อมูล".
    bool browse();
    // The same with the path given (the command line).
    bool choose_file(const std::filesystem::path& file);
    // "รับข้อมูล": reads the sheet, runs the first check, writes the rows without a code to
    // C:\b<yymm>\Temp\T<yymm><item>.xls when there are any.
    bool receive();
    bool check();     // "ตรวจสอบรหัส"
    bool show_all();  // "ดูข้อมูลทั้งหมด"
    // "นำเข้าสู่ระบบ": first the import preview (Dialogs::preview_import); cancelled there,
    // nothing is imported and the button stays enabled.
    bool import();
    bool compute();  // "คำนวณเงิน"
    bool clear();    // "ล้างข้อมูลรายการ"
    // "ปิด" and every other way out: deletes the working tables, recomputes every person's totals
    // and the item's total, closes the item table. The screen is closed even when that fails
    // (the error is thrown after).
    void close();

    const table::Table& tmpfox() const { return tmpfox_; }
    // The import preview of the rows the import would post (against the item's ledger column
    // and the last closed month, with the share in tenths of a percent); std::nullopt while
    // "นำเข้าสู่ระบบ" is disabled. Only reads.
    std::optional<preview::Preview> import_preview(int share_tenths);
    // "รายการ P05 <name>", what the preview names.
    std::string preview_what() const;

  private:
    void run_check();
    void reopen();
    std::string month();
    // Runs `work` with the working month (yymm) and the ledger and the catalogue opened shared,
    // TmpExcel let go of first where `release_sheet` says so. A failure (every file as it was)
    // takes the item's tables back where it can, is said, and gives false.
    bool on_month_tables(const std::function<void(table::Table& ledger, table::Table& bdesc,
                                                  const std::string& yymm)>& work,
                         bool release_sheet = false);
    // A cell of the grid typed by the user: checked as typed_cell does, then written to TmpFox.
    bool set_cell(std::size_t index, const std::string& text, std::size_t width, const char* what,
                  std::string_view field);

    Dialogs& dialogs_;
    Session& session_;
    bool open_ = false;
    sheetimport::Item item_;
    table::Table item_table_;
    table::Table tmpexcel_;
    table::Table tmpfox_;
    std::filesystem::path file_;
    std::string file_box_;
    bool browse_ = false, receive_ = false, check_ = false, show_all_ = false, import_ = false;
    bool drop_zero_ = true, for_good_ = false, imported_ = false;
    int pass_ = 1;
    std::optional<std::size_t> not_found_;
    std::optional<money::Satang> new_total_;
    bool show_every_row_ = false;
    std::vector<table::RowId> grid_rows_;
    RegisterSearchBoxes search_;
};

// "นำข้อมูลเข้าสู่ระบบเรียบร้อยแล้ว จำนวนเงิน", two blanks, the amount, two blanks, "บาท".
std::string imported_message(money::Satang amount);

}  // namespace kelvara::screens
