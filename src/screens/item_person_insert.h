// The item person insert screen (bsainsert, "แก้ไขรายการ <item>"), opened from the per-person amount
// screen's "เพิ่ม": the user finds a person of the ledger by code, given name or surname and adds
// the person as a new row of the current item (session.fmoney) with amount 0, which the per-person
// amount screen then shows for editing. The same person may be added more than once; posting adds
// the rows up.
//
// At opening the per-person amount screen's last search (session.xxgo, xedit) is copied into its
// box and run at once. "เพิ่ม" appends the row, renumbers seq_id of every row, splits every row's
// name again into title, given name and surname (bsettitle2) and saves the item table in one save;
// it hands the person's code back in session.xspcode with xinsert set. "ปิด" clears xspcode.
// The ledger is read, never changed. Texts of the model are UTF-8; the tables hold CP874.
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

class ItemPersonInsert {
  public:
    using Field = ledger::PersonField;

    static constexpr const char* kTitlePrefix = "แก้ไขรายการ ";
    static constexpr const char* kCodeBox = captions::kCode;
    static constexpr const char* kGivenBox = "ชื่อ";
    static constexpr const char* kSurnameBox = captions::kSurname;
    static constexpr const char* kSearch = "ค้น";
    static constexpr const char* kListCaption = captions::kList;
    static constexpr const char* kColumns[2] = {captions::kCode, captions::kFullName};
    static constexpr const char* kNoneChosen = "คนที่เลือก";
    static constexpr const char* kChosenPrefix = "บุคคลที่เลือก  ";
    static constexpr const char* kAdd = captions::kAdd;
    static constexpr const char* kClose = captions::kClose;
    static constexpr int kCodeWidth = 5;
    static constexpr int kNameWidth = 20;

    ItemPersonInsert(Dialogs& dialogs, Session& session);
    ~ItemPersonInsert();
    ItemPersonInsert(const ItemPersonInsert&) = delete;
    ItemPersonInsert& operator=(const ItemPersonInsert&) = delete;

    // Uses the ledger and the item table of session.fmoney (as the per-person amount screen holds
    // them, or opened here); copies the last search into its box and runs it when not empty.
    void open();
    bool is_open() const { return item_.valid(); }
    std::string title() const;

    SearchBoxes& boxes() { return boxes_; }
    const SearchBoxes& boxes() const { return boxes_; }
    bool search_enabled() const { return is_open() && boxes_.search_enabled(); }
    // "ค้น": ledger rows whose field begins with the search text; the first row is chosen.
    bool search();
    const std::string& list_caption() const { return caption_; }

    struct PersonRow {
        std::string pcode;  // UTF-8, trimmed
        std::string name;
    };
    std::size_t row_count() const { return found_.size(); }
    PersonRow row(std::size_t index) const;
    std::optional<std::size_t> chosen() const { return chosen_; }
    bool choose(std::size_t index);
    // "คนที่เลือก", or "บุคคลที่เลือก  " + the chosen person's name.
    std::string chosen_caption() const;

    bool add_enabled() const { return is_open() && chosen_.has_value(); }
    // "เพิ่ม": adds the row and closes the screen. False when no person is chosen.
    bool add();
    // "ปิด": closes without adding; xspcode cleared.
    void close();

  private:
    void release();

    Dialogs& dialogs_;
    Session& session_;
    std::string code_;
    table::Table ledger_;
    table::Table item_;
    SearchBoxes boxes_{kCodeWidth, kNameWidth, kNameWidth};
    std::string caption_;
    std::vector<table::RowId> found_;
    std::optional<std::size_t> chosen_;
};

}  // namespace kelvara::screens
