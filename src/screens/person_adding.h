// The person adding screen (baddman, "เพิ่มข้อมูลบุคคล"), opened from the person register screen for
// a 13-character code: adds a person to the ledger BSala and the person register SalaCode, and sets
// the person's amounts item by item.
//
// Adding (the code is not in the ledger): the title and the names are typed, "ตรวจ" checks the code
// against the ledger and SalaCode (a code in both is a duplicate and cannot be saved; a code that
// is no valid national identification number gets a warning the user may accept) and "บันทึก" writes
// the names - a new ledger row, a new SalaCode row or the typed names over an existing one - all or
// nothing. The screen then edits the person it added: "แก้ไข" makes the amount list usable and
// "บันทึก" sets the person's amounts.
//
// The amounts in the list are the person's amounts (they start as the ledger's): saving makes the
// ledger columns equal to them and replaces the person's rows of each changed item by one row with
// the new amount (0 leaves none), so saving twice never pays or deducts twice. The totals are left
// to the salary editing screen, which recomputes them when it opens.
//
// Texts of the model are UTF-8; the tables hold CP874.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/money.h"
#include "screens/dialogs.h"
#include "screens/person_register.h"
#include "screens/session.h"
#include "table/table.h"

namespace kelvara::screens {

class PersonAdding {
  public:
    static constexpr const char* kCaption = "เพิ่มข้อมูลบุคคล";
    static constexpr const char* kCodeBox = "เลขประจำตัวประชาชน";
    static constexpr const char* kTitleBox = "คำนำหน้าชื่อ";
    static constexpr const char* kGivenBox = "ชื่อตัว";
    static constexpr const char* kSurnameBox = "ชื่อสกุล";
    static constexpr const char* kColumns[3] = {"รหัส", "รายการ", "จำนวนเงิน"};
    static constexpr const char* kCheck = "ตรวจ";
    static constexpr const char* kEdit = "แก้ไข";
    static constexpr const char* kSave = "บันทึก";
    static constexpr const char* kClose = "ปิด";
    // Why a control is disabled.
    static constexpr const char* kNamesElsewhere = "ชื่อของบุคคลที่มีในแฟ้มแล้ว แก้ได้ที่หน้าจอแก้ไขข้อมูลบุคคล";
    static constexpr const char* kEditFirst = "กด แก้ไข ก่อน จึงใส่จำนวนเงินได้";
    static constexpr const char* kNamesFirst = "เลือกคำนำหน้าชื่อ และพิมพ์ชื่อตัวกับชื่อสกุลก่อน";
    static constexpr const char* kChecked = "ตรวจแล้ว";
    static constexpr const char* kCheckFirst = "กด ตรวจ หรือ แก้ไข ก่อน";
    static constexpr const char* kDuplicate = "ข้อมูลตรวจสอบแล้ว เป็นข้อมูลซ้ำ ไม่สามารถบันทึกได้";
    static constexpr const char* kReady = "ข้อมูลตรวจสอบแล้ว พร้อมบันทึกลงฐานข้อมูล";
    static constexpr const char* kSaved = "บันทึกข้อมูลเรียบร้อยแล้ว";

    enum class Mode { Adding, Editing };

    struct AmountLine {
        std::string code;  // "P03"
        std::string name;  // the item's name (UTF-8)
        money::Satang amount = 0;
    };

    // `code` is the code searched on the person register screen (UTF-8, 13 characters).
    PersonAdding(Dialogs& dialogs, Session& session, std::string code);
    ~PersonAdding();
    PersonAdding(const PersonAdding&) = delete;
    PersonAdding& operator=(const PersonAdding&) = delete;

    // Reads the catalogue (every item but ZAB, stored order), the ledger row of the code (names,
    // amounts) and the titles. Throws kelvara::Error with nothing left open.
    void open();
    bool is_open() const { return open_; }
    Mode mode() const { return mode_; }

    const std::string& code() const { return code_; }
    const std::vector<TitleChoice>& titles() const { return titles_; }
    std::optional<std::size_t> title() const { return title_; }
    const std::string& fname() const { return fname_; }
    const std::string& lname() const { return lname_; }
    bool names_editable() const { return open_ && mode_ == Mode::Adding; }
    bool set_title(std::size_t index);
    // Refused with a message (false) for text that does not fit or that code page 874 cannot hold.
    bool set_fname(const std::string& utf8);
    bool set_lname(const std::string& utf8);

    const std::vector<AmountLine>& amounts() const { return lines_; }
    bool amounts_usable() const { return open_ && amounts_usable_; }
    // A new amount for line `index` ("500.00", "1,500"). Refused with a message (false) for text
    // that is no amount, a negative amount, or one that does not fit the ledger's column.
    bool set_amount(std::size_t index, const std::string& text);

    // The one button "ตรวจ" / "แก้ไข".
    std::string check_caption() const { return mode_ == Mode::Adding ? kCheck : kEdit; }
    bool check_enabled() const;
    // "ตรวจ" (adding) or "แก้ไข" (editing).
    bool check();
    bool save_enabled() const { return open_ && save_enabled_; }
    // "บันทึก". Throws kelvara::Error with every table as before (and closed: the caller's
    // screens take their tables back).
    bool save();
    void close();

  private:
    void reload_amounts();

    Dialogs& dialogs_;
    Session& session_;
    std::string code_;  // UTF-8
    bool open_ = false;
    Mode mode_ = Mode::Adding;
    std::vector<TitleChoice> titles_;
    std::optional<std::size_t> title_;
    std::string fname_, lname_;  // UTF-8
    int fname_width_ = 40, lname_width_ = 30;
    std::vector<AmountLine> lines_;
    bool amounts_usable_ = false;
    bool check_done_ = false;
    bool save_enabled_ = false;
};

// The warning for a code that is no valid national identification number (a confirmation; Yes
// goes on with the code).
std::string national_id_warning(const std::string& code);

}  // namespace kelvara::screens
