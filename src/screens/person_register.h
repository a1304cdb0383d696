// The person register screen (beditman, "แก้ไขข้อมูลบุคคล"), opened from the main menu entry
// "แก้ไขบุคลากร": searches the ledger's persons by code (beginning) or by given name or surname
// (anywhere in the name), edits the current person's title, names and bank account in the ledger,
// deletes a person from the ledger and every item table, and leads to the person adding screen for
// a 13-character code ("เพิ่มข้อมูล" when the code is not in the ledger, "แก้ไขข้อมูล" when it is).
//
// While open the model holds the menu lock and SalaCode, BSala and titles shared. An edit or a
// deletion waits in the ledger's buffer until "บันทึก" and is dropped by "ยกเลิก" or "ปิด". Saving a
// deletion removes the person's rows from every item table for good and writes the ledger's
// deletion, all or nothing; the ledger row itself is removed for good when the screen closes. The
// person stays in SalaCode. Texts of the model are UTF-8; the tables hold CP874.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "screens/captions.h"
#include "screens/dialogs.h"
#include "screens/person_search.h"
#include "screens/session.h"
#include "table/table.h"

namespace kelvara::screens {

// A title of the titles table for a title list: its text and code (UTF-8, trimmed). The list's
// first entry is blank.
struct TitleChoice {
    std::string text;
    std::string code;
};
// The title list: a blank entry, then every titles row with a code, in stored order.
std::vector<TitleChoice> title_choices();
// The index of `code` in `choices`; std::nullopt when it is not there.
std::optional<std::size_t> title_index(const std::vector<TitleChoice>& choices,
                                       const std::string& code);

class PersonRegister {
  public:
    using Field = ledger::PersonField;

    static constexpr const char* kCaption = "แก้ไขข้อมูลบุคคล";
    static constexpr const char* kCodeBox = captions::kPersonCode;
    static constexpr const char* kGivenBox = captions::kGivenName;
    static constexpr const char* kSurnameBox = captions::kSurname;
    static constexpr const char* kSearch = captions::kFindPerson;
    static constexpr const char* kListCaption = captions::kList;
    static constexpr const char* kColumns[4] = {captions::kPersonCode, "คำนำหน้าชื่อ",
                                                captions::kGivenName, "ชื่อสกุล"};
    static constexpr const char* kDetailCode = captions::kPersonCode;
    static constexpr const char* kDetailTitle = kColumns[1];
    static constexpr const char* kDetailGiven = captions::kGivenName;
    static constexpr const char* kDetailSurname = kColumns[3];
    static constexpr const char* kDetailAccount = "เลขบัญชี";
    static constexpr const char* kEdit = captions::kEdit;
    static constexpr const char* kDelete = captions::kDelete;
    static constexpr const char* kSave = captions::kSave;
    static constexpr const char* kCancel = captions::kCancel;
    static constexpr const char* kAddOffer = "เพิ่มข้อมูล";
    static constexpr const char* kEditOffer = "แก้ไขข้อมูล";
    static constexpr const char* kClose = captions::kClose;
    // Why a control waits.
    static constexpr const char* kEditFirst = "กด แก้ไข ก่อน จึงแก้ข้อมูลได้";
    static constexpr const char* kFinishFirst = "กด บันทึก หรือ ยกเลิก ก่อน";
    static constexpr const char* kEditOrDeleteFirst = "กด แก้ไข หรือ ลบ ก่อน";
    static constexpr const char* kSearchCodeAgain = "ค้นเลขประจำตัวประชาชนอีกครั้ง";
    static constexpr int kCodeWidth = 13;
    static constexpr int kNameWidth = 20;

    enum class State { Browsing, Editing, Deleting };
    enum class Offer { None, Add, Edit };

    PersonRegister(Dialogs& dialogs, Session& session);
    ~PersonRegister();  // closes the screen when still open (a failure there is swallowed)
    PersonRegister(const PersonRegister&) = delete;
    PersonRegister& operator=(const PersonRegister&) = delete;

    // Takes the menu lock and opens SalaCode, BSala and titles shared. Throws kelvara::Error with
    // the lock released and nothing open.
    void open();
    bool is_open() const { return ledger_.valid(); }
    State state() const { return state_; }

    // --- Search ---
    SearchBoxes& boxes() { return boxes_; }
    const SearchBoxes& boxes() const { return boxes_; }
    bool search_enabled() const { return browsing() && boxes_.search_enabled(); }
    // "ค้น..": code - the ledger rows whose pcode begins with the text; given name / surname - the
    // rows whose fname / lname holds it anywhere; stored order; the first row is current. A
    // 13-character code search offers adding (not in the ledger) or editing (in it).
    bool search();
    const std::string& search_caption() const { return caption_; }

    // --- The result list ---
    struct PersonRow {
        std::string pcode, title, fname, lname;  // UTF-8; title as its text
    };
    std::size_t row_count() const { return found_.size(); }
    PersonRow row(std::size_t index) const;
    std::optional<std::size_t> current() const { return current_; }
    bool list_enabled() const { return browsing(); }
    bool select(std::size_t index);
    // The question saving a deletion asks (No, the default, saves nothing): the person's code,
    // name and totals.
    std::string deletion_question(std::size_t index) const;

    // --- The current person's boxes (pending values while editing) ---
    const std::vector<TitleChoice>& titles() const { return titles_; }
    std::string detail_code() const;
    std::optional<std::size_t> detail_title() const;
    std::string detail_fname() const;
    std::string detail_lname() const;
    std::string detail_account() const;
    bool details_editable() const { return is_open() && state_ == State::Editing; }
    bool set_title(std::size_t index);
    // Refused with a message (false) when the text does not fit the ledger's field or has a
    // character that code page 874 cannot hold.
    bool set_fname(const std::string& utf8);
    bool set_lname(const std::string& utf8);
    bool set_account(const std::string& utf8);

    // --- Buttons ---
    bool edit_enabled() const { return browsing() && current_.has_value(); }
    bool delete_enabled() const { return edit_enabled(); }
    bool save_enabled() const { return is_open() && state_ != State::Browsing; }
    bool cancel_enabled() const { return save_enabled(); }
    bool close_enabled() const { return browsing(); }
    bool edit();
    bool remove();
    // Writes the edit (the four fields of the ledger row) or the deletion (item tables and the
    // ledger, all or nothing). Throws kelvara::Error with the edit or deletion still pending.
    bool save();
    bool cancel();

    // "เพิ่มข้อมูล" / "แก้ไขข้อมูล": shown after a search for a 13-character code, usable until the
    // next save or cancel.
    Offer offer() const { return offer_; }
    std::string offer_caption() const;
    bool offer_enabled() const { return browsing() && offer_ != Offer::None && offer_armed_; }
    // The code to hand the person adding screen (UTF-8).
    const std::string& offer_code() const { return offer_code_; }
    // After the person adding screen closed: the tables again (that screen may have had to roll
    // back) and the search repeated, so the list shows what was saved.
    void after_adding();

    // "ปิด": refused outside browsing; otherwise close().
    bool close_button();
    // Drops a pending edit or deletion, releases the lock, removes deleted ledger rows for good
    // (pack) and lets go of every table. Throws when the pack fails (the screen is closed all the
    // same; the next close of this screen or the start-up's cleaning repeats it).
    void close();

  private:
    bool browsing() const { return is_open() && state_ == State::Browsing; }
    void open_tables();
    void release();
    std::optional<table::RowId> current_row() const;
    bool set_text_field(std::string_view field, const std::string& utf8, const char* caption);
    void run_search();

    Dialogs& dialogs_;
    std::string deletion_question_;  // asked when the pending deletion is saved
    Session& session_;
    table::Table salacode_;
    table::Table ledger_;
    table::Table titles_table_;
    std::vector<TitleChoice> titles_;
    SearchBoxes boxes_{kCodeWidth, kNameWidth, kNameWidth};
    State state_ = State::Browsing;
    std::vector<std::string> edit_before_;  // the person's details when the edit began
    bool searched_ = false;
    Field field_ = Field::Code;
    std::string text_;  // CP874
    std::string caption_;
    std::vector<table::RowId> found_;
    std::optional<std::size_t> current_;
    Offer offer_ = Offer::None;
    bool offer_armed_ = false;
    std::string offer_code_;
};

}  // namespace kelvara::screens
