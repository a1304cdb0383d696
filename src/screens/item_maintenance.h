// The item maintenance screen beditdesc ("แก้ไขรายการ"): the user adds items to the catalogue BDesc,
// gives them new names, gives a deduction item the bank and account of its creditor and a
// per-person rate, and deletes items. The catalogue is held exclusively while the screen is open;
// every change waits in its table-wide buffer until "บันทึก" writes them all at once, "ยกเลิก" and
// "ปิด" discard them. Closing rewrites the catalogue in code order and brings the ledger's columns
// and the set of item tables into line with it.
//
// The controls are plain state for the caller to bind: getters for what is shown, enabled and
// visible, setters and actions that refuse (return false, nothing changed) when their control would
// be disabled or the value cannot be stored; a refused value is explained through Dialogs::notice.
// All texts are UTF-8; the tables hold CP874.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screens/captions.h"
#include "screens/dialogs.h"
#include "screens/session.h"
#include "table/table.h"

namespace kelvara::screens {

class ItemMaintenance {
  public:
    static constexpr const char* kCaption = "แก้ไขรายการ";
    static constexpr const char* kSideCaption = "รายการด้าน";
    static constexpr const char* kOldNameCaption = "ชื่อรายการเดิม";
    static constexpr const char* kNewNameCaption = "ชื่อรายการใหม่";
    static constexpr const char* kBankCaption = "โอนผ่านธนาคาร";
    static constexpr const char* kAccountCaption = "เลขที่บัญชี";
    static constexpr const char* kRateCaption = "หักรายละ ";
    static constexpr const char* kUnitCaption = "( % ของ )";
    // Why a control is disabled (its tooltip meanwhile).
    static constexpr const char* kFinishFirst = "กด บันทึก หรือ ยกเลิก ก่อน";
    static constexpr const char* kFixedItem = "รายการ D01 และ P01 เป็นรายการหลัก ลบหรือเปลี่ยนชื่อไม่ได้";
    static constexpr const char* kPickFirst = "เลือกรายการในรายชื่อก่อน";
    // Widths as typed on this screen (CP874 characters).
    static constexpr int kNameWidth = 35;
    static constexpr int kAccountWidth = 15;
    // prate is N 6,2: hundredths of a baht or of a percent.
    static constexpr std::int64_t kMaxRate = 99999;

    enum class State { Browsing, Adding, Deleting };

    struct Choice {
        std::string text;   // shown, UTF-8
        std::string value;  // stored, UTF-8
    };
    struct ItemRow {
        std::string code;  // "P05"
        std::string name;  // ddesc as it stands, pending changes included
    };

    // `dialogs` and `session` must outlive the model. Nothing is opened until open().
    ItemMaintenance(Dialogs& dialogs, Session& session);
    ~ItemMaintenance();  // closes the screen (with every closing step) when still open
    ItemMaintenance(const ItemMaintenance&) = delete;
    ItemMaintenance& operator=(const ItemMaintenance&) = delete;

    // Takes the menu lock, closes every open table, opens banktype shared and BDesc exclusively,
    // builds the lists and shows the deduction side with its first item selected. A table that
    // cannot be opened throws kelvara::Error with the lock released and nothing open.
    void open();
    bool is_open() const { return bdesc_.valid(); }
    State state() const { return state_; }

    // --- Lists ---
    // "รายการด้าน": index 0 "รายรับ" (D), index 1 "รายจ่าย" (P).
    static const std::vector<Choice>& side_list();
    char side() const { return side_; }  // 'D' or 'P'
    int side_index() const { return side_ == 'D' ? 0 : 1; }
    // "บาท", then the income items of the catalogue as it stood at opening (name, code).
    const std::vector<Choice>& unit_list() const { return units_; }
    // The rows of banktype (bname, bank).
    const std::vector<Choice>& bank_list() const { return banks_; }

    // The listed side's items in stored order (ZAB and deleted items left out).
    std::vector<ItemRow> items() const;
    // Index of the current item in items(), std::nullopt when none is selected (an empty side, or
    // while a deletion waits).
    std::optional<std::size_t> selected() const;
    // The current item's code, empty when none.
    std::string selected_code() const;

    // --- The current item's boxes ---
    const std::string& old_name() const { return old_name_; }  // "ชื่อรายการเดิม"
    std::string new_name() const;                   // "ชื่อรายการใหม่"
    std::optional<std::size_t> bank_index() const;  // none when bank matches no banktype row
    std::string account() const;                    // "เลขที่บัญชี"
    std::int64_t rate() const;                      // "หักรายละ ", in hundredths
    std::string rate_text() const;                  // the same as "12.50"
    std::optional<std::size_t> unit_index() const;  // none when unit matches no choice

    // --- Enabling and visibility ---
    bool side_list_enabled() const { return browsing(); }
    bool item_list_enabled() const { return browsing(); }
    bool new_name_enabled() const;
    // The bank list, account box, rate box and unit list with their captions: deduction side only.
    bool deduction_controls_visible() const { return is_open() && side_ == 'P'; }
    bool bank_enabled() const;
    bool account_enabled() const { return bank_enabled(); }
    bool rate_enabled() const;
    bool unit_enabled() const { return rate_enabled(); }
    bool add_enabled() const { return browsing(); }
    bool delete_enabled() const;
    bool save_enabled() const { return is_open(); }
    bool save_visible() const { return is_open(); }
    bool cancel_enabled() const { return is_open() && state_ != State::Browsing; }
    bool cancel_visible() const { return cancel_enabled(); }
    bool close_enabled() const { return browsing(); }
    bool close_visible() const { return browsing(); }

    // --- Choosing ---
    bool choose_side(char side);  // 'D' or 'P'
    bool select(std::size_t index);
    // Lists the side of the item `code` ("P05") and selects the item; false when `code` is no
    // item code or the catalogue has no such item.
    bool select_code(std::string_view code);

    // --- Editing the current item (pending until save) ---
    // At most kNameWidth CP874 characters; text CP874 cannot hold is refused too.
    bool set_new_name(const std::string& text);
    bool set_bank(std::size_t index);
    bool set_account(const std::string& text);
    bool set_rate(std::int64_t hundredths);  // 0 .. kMaxRate
    bool set_rate_text(const std::string& text);
    bool set_unit(std::size_t index);

    // --- Buttons ---
    // "เพิ่ม": a new item on the listed side with the lowest free number, selected. With all 99
    // numbers taken the limit message is shown and nothing is added; the add state is entered in
    // both cases. Returns true when the button was usable.
    bool add();
    // "ลบ": marks the current item deleted (pending) and enters the delete state.
    bool remove();
    // "บันทึก": writes every pending change, leaves the add or delete state, lists the side again,
    // (a deletion asks first, naming the item's total and rows; No, the default, saves nothing),
    // gives the selected item its item table when it has none (seeded from its ledger column, so
    // empty for a new item), and for a deletion erases the item's table and drops its ledger
    // column. Throws kelvara::Error when a table cannot be
    // written (the catalogue then keeps its pending changes if it was not written).
    bool save();
    // "ยกเลิก": discards every pending change and leaves the add or delete state.
    bool cancel();
    // "ปิด": refused outside the browsing state; otherwise close().
    bool close_button();
    // Discards pending changes, releases the menu lock and runs the closing steps: the catalogue
    // rewritten in code order without deleted records, the ledger layout rebuilt, missing item
    // tables seeded from the ledger, orphan item tables removed, every table closed. Also the way
    // the screen closes by any other means. A failing step throws kelvara::Error; the screen is
    // closed all the same.
    void close();

  private:
    bool browsing() const { return is_open() && state_ == State::Browsing; }
    bool current_is_fixed() const;  // D01 or P01
    std::vector<table::RowId> side_rows() const;
    // The row of the side's list that shows `keep_code`, else the side's first row.
    std::optional<table::RowId> pick_row(const std::optional<std::string>& keep_code) const;
    void list_side(std::optional<std::string> keep_code);
    void select_row(std::optional<table::RowId> row);
    std::string field_utf8(std::string_view field) const;
    void closing_steps();
    // The question a deletion of the item in `row` asks: its code, name, total and rows.
    std::string deletion_question(table::RowId row) const;

    Dialogs& dialogs_;
    Session& session_;
    table::Table bdesc_;
    table::Table banktype_;
    std::vector<Choice> units_;
    std::vector<Choice> banks_;
    char side_ = 'P';
    State state_ = State::Browsing;
    std::optional<table::RowId> current_;
    std::string old_name_;
    std::string code_before_;        // the item selected when Add or Delete was pressed
    std::string deleted_code_;       // the item a pending deletion removes
    std::string deletion_question_;  // what saving the pending deletion will lose
    std::map<std::string, std::string> saved_names_;  // the items as last saved, for the audit
};

// The message of a side whose 99 numbers are all taken.
inline constexpr const char* kItemLimitMessage = "เพิ่มรายการได้ไม่เกิน 99 รายการ";

}  // namespace kelvara::screens
