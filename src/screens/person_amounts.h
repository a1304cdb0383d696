// The per-person amount screen (beditname, "แก้ไขรายการ <item>"): changes, person by person, the
// amounts of the salary editing screen's current item (session.fmoney). The user finds the item's
// rows by code, given name or surname of the person (or lists them all), types a new amount for the
// current row and saves it at once (ledger::save_item_amount: the item table saved, the item posted
// to the ledger, its month files written - backup and the five-field spreadsheet - and its total
// put into the catalogue, all in one durable scope); "เพิ่ม" leads to the item person insert
// screen. The salary editing screen shows the new total when this screen closes.
//
// The model uses the catalogue and the ledger as the salary editing screen holds them (opening them
// shared when they are not open) and holds the item table exclusively. Result rows are item rows
// whose person is in the ledger, in the item table's stored order; a person with two rows is listed
// twice. Rows are read from the table when asked for, so a list of any length costs only its row
// numbers. Texts of the model are UTF-8; the tables hold CP874.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/money.h"
#include "screens/captions.h"
#include "screens/dialogs.h"
#include "screens/person_search.h"
#include "screens/session.h"
#include "table/table.h"

namespace kelvara::screens {

// One row of the result list.
struct AmountRow {
    std::string pcode;  // UTF-8, trimmed
    std::string name;   // the item row's name
    money::Satang mon_full = 0;
    money::Satang money = 0;
    std::string seq_id;
};

class PersonAmounts {
  public:
    using Field = ledger::PersonField;

    static constexpr const char* kTitlePrefix = "แก้ไขรายการ ";
    static constexpr const char* kCodeBox = captions::kPersonCode;
    static constexpr const char* kGivenBox = captions::kGivenName;
    static constexpr const char* kSurnameBox = captions::kSurname;
    static constexpr const char* kSearch = captions::kFindPerson;
    static constexpr const char* kViewAll = "ดูทั้งหมด";
    static constexpr const char* kListCaption = captions::kList;
    static constexpr const char* kAllCaption = "ดูข้อมูลทั้งหมด";
    static constexpr const char* kColumns[4] = {captions::kPersonCode, captions::kFullName,
                                                "ยอดส่งหัก", "ยอดหัก"};
    static constexpr const char* kCurrentCode = captions::kPersonCode;
    static constexpr const char* kCurrentName = "ชื่อ - สกุล";
    static constexpr const char* kCurrentAmount = "ยอดหัก(ค่าเดิม)";
    static constexpr const char* kNewAmount = "แก้เป็น";
    static constexpr const char* kSave = captions::kSave;
    static constexpr const char* kAdd = captions::kAdd;
    static constexpr const char* kClose = captions::kClose;
    // Why a control waits.
    static constexpr const char* kChooseRow = "เลือกรายการในตารางก่อน";
    static constexpr const char* kChooseRowToSave = "เลือกรายการในตารางก่อน จึงบันทึกได้";
    static constexpr int kCodeWidth = 5;
    static constexpr int kNameWidth = 20;

    // `dialogs` and `session` must outlive the model. Nothing is opened until open().
    PersonAmounts(Dialogs& dialogs, Session& session);
    // A screen still open is closed with its closing steps; a failure there is swallowed (the
    // item stays as saved, and posting it again puts the ledger right).
    ~PersonAmounts();
    PersonAmounts(const PersonAmounts&) = delete;
    PersonAmounts& operator=(const PersonAmounts&) = delete;

    // Opening for session.fmoney: the save counter to 0, xinsert cleared; the catalogue and the
    // ledger (shared when not open already) and the item table exclusively (seeded from the
    // ledger's column when the item has none); seq_id of every item row renumbered to its position
    // (saved). The list is empty, its caption empty. Throws kelvara::Error with nothing left open.
    void open();
    bool is_open() const { return item_.valid(); }

    std::string title() const;  // "แก้ไขรายการ " + fdesc
    const std::string& item_code() const { return code_; }

    // --- Search ---
    SearchBoxes& boxes() { return boxes_; }
    const SearchBoxes& boxes() const { return boxes_; }
    bool search_enabled() const { return is_open() && boxes_.search_enabled(); }
    // "ค้น..": the item rows whose person's ledger pcode, fname or lname (the search field) begins
    // with the search text; first row current. Refused (false) while the button is disabled.
    bool search();
    // "ดูทั้งหมด": every item row whose person is in the ledger.
    bool view_all();
    // "" at opening, then the caption of the last request.
    const std::string& list_caption() const { return caption_; }

    // --- The result list ---
    std::size_t row_count() const { return found_.size(); }
    AmountRow row(std::size_t index) const;
    std::optional<std::size_t> current() const { return current_; }
    // Makes a row current: its code, name and amount fill the current-row boxes, the new amount
    // starts at the present amount, Save is enabled.
    bool select(std::size_t index);

    // --- The current row ---
    std::string current_code() const;
    std::string current_name() const;
    std::string current_amount() const;  // "###,###,###.##", "" when none
    const std::string& new_amount() const { return new_amount_; }
    // The amount typed into "แก้เป็น" ("11000.00", "11,000.00", "-5"); checked on save.
    void set_new_amount(const std::string& text) { new_amount_ = text; }

    bool save_enabled() const { return is_open() && current_ && save_armed_; }
    // "บันทึก": the current row's money (and mon_full when it was 0) take the new amount and the
    // item is posted, in one job (ledger::save_item_amount); the last request is repeated and the
    // counter goes up (also for an unchanged amount). An amount that cannot be read or does not fit
    // its field is refused with a message and nothing is written (false). On failure every file
    // is as before the save, the screen is closed and the error thrown.
    bool save();
    int save_count() const { return saves_; }

    // "เพิ่ม" leads to the item person insert screen (the window opens it); when it comes back
    // having added a row (xinsert set), the list shows the rows of the person it hands back.
    bool add_enabled() const { return is_open(); }
    void after_insert();

    // "ปิด": when saves changed nothing (each changed one posted already), Post item, Write item
    // month files (per-person form) and the item's total into the catalogue, all or nothing; then
    // the tables the screen opened are let go and the search values released. Returns the item's
    // new total when it was posted. On failure every file is as before the close, the screen is
    // closed and the error thrown.
    std::optional<money::Satang> close();

  private:
    void require_open() const;
    void run_request();
    void list(std::vector<table::RowId> rows);
    void release();

    Dialogs& dialogs_;
    Session& session_;
    std::string code_;
    table::Table bdesc_;
    table::Table ledger_;
    table::Table item_;
    SearchBoxes boxes_{kCodeWidth, kNameWidth, kNameWidth};
    enum class Request { None, Search, All };
    Request request_ = Request::None;
    Field request_field_ = Field::Code;
    std::string request_text_;  // CP874
    std::string caption_;
    std::vector<table::RowId> found_;
    std::optional<std::size_t> current_;
    std::string new_amount_;
    bool save_armed_ = false;
    int saves_ = 0;
    std::optional<money::Satang> posted_total_;  // the item's total after the last posting save
};

}  // namespace kelvara::screens
