// The account screen ("แก้ไขผู้ใช้ระบบ"): an administrator keeps his own account and adds or
// removes user accounts; a user only looks at his own. One account is shown at a time. The table
// `user` is opened shared and changes wait in its table-wide buffer until "บันทึก".
//
// The controls are plain state for the caller to bind: the boxes are fields it writes as the user
// types, the enabled/visible flags are getters it reads after every action. An action whose control
// would be disabled refuses: it returns false and changes nothing (the command line reports that).
// All texts are UTF-8; the table holds CP874.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "screens/captions.h"
#include "screens/dialogs.h"
#include "screens/session.h"
#include "table/table.h"

namespace kelvara::screens {

class Accounts {
  public:
    // `dialogs` and `session` must outlive the model. Nothing is opened until open().
    Accounts(Dialogs& dialogs, Session& session);
    ~Accounts();  // closes the screen when still open (pending changes discarded, lock released)
    Accounts(const Accounts&) = delete;
    Accounts& operator=(const Accounts&) = delete;

    static constexpr const char* kCaption = "แก้ไขผู้ใช้ระบบ";
    // The entries of the level list, index 0 is level "1", index 1 level "2".
    static constexpr const char* kLevelNames[2] = {"ผู้ดูแลระบบ", "ผู้ใช้งาน"};
    // The captions of the boxes (also naming a box in its messages) and of the buttons.
    static constexpr const char* kUserNameBox = "ชื่อผู้ใช้";
    static constexpr const char* kPasswordBox = "รหัสผ่าน";
    static constexpr const char* kLevelBox = "ประเภท";
    static constexpr const char* kFirstNameBox = "ชื่อ";
    static constexpr const char* kLastNameBox = captions::kSurname;
    static constexpr const char* kPictureBox = "ภาพพื้น";
    static constexpr const char* kEdit = captions::kEdit;
    static constexpr const char* kAdd = captions::kAdd;
    static constexpr const char* kDelete = captions::kDelete;
    static constexpr const char* kSave = captions::kSave;
    static constexpr const char* kCancel = captions::kCancel;
    static constexpr const char* kClose = captions::kClose;
    // Why a control is disabled (its tooltip meanwhile).
    static constexpr const char* kEditFirst = "กด แก้ไข หรือ เพิ่ม ก่อน";
    static constexpr const char* kFinishFirst = "กด บันทึก หรือ ยกเลิก ก่อน";
    static constexpr const char* kLevelFixed = "ประเภทของผู้ใช้เปลี่ยนไม่ได้";
    static constexpr const char* kSaveNeeds = "ใส่ชื่อผู้ใช้ ชื่อ และนามสกุล (ผู้ใช้ใหม่ใส่รหัสผ่านด้วย) ก่อน";
    static constexpr const char* kAdminOnly = "เฉพาะผู้ดูแลระบบ";
    static constexpr const char* kLastAccount = "ต้องเหลือผู้ใช้ระบบอย่างน้อยหนึ่งคน";

    // Takes the menu lock, opens `user` shared and shows the logged-in account (ecode == xecode;
    // the first visible account when there is none). A table that cannot be opened throws
    // kelvara::Error and leaves the lock released.
    void open();
    bool is_open() const { return table_.valid(); }

    // --- The boxes of the account on the screen (written by the caller in edit mode) ---
    std::string user_name;  // "ชื่อผู้ใช้"
    std::string password;  // "รหัสผ่าน", shown as "#"; empty whenever an account is shown
    std::string first_name;  // "ชื่อ"
    std::string last_name;   // "นามสกุล"

    // "ประเภท": 0 for "ผู้ดูแลระบบ" (level "1"), 1 for "ผู้ใช้งาน" (level "2"). Never editable.
    int level_index() const { return level_index_; }
    bool level_enabled() const { return false; }

    // "ภาพพื้น": the stored picture path as text, and its preview. preview_file() is the real
    // path of the picture, meaningful only while preview_visible().
    const std::string& picture() const { return picture_; }
    bool preview_visible() const { return preview_visible_; }
    const std::filesystem::path& preview_file() const { return preview_file_; }

    // --- Enabling and visibility ---
    bool edit_mode() const { return edit_mode_; }
    bool edit_visible() const { return !edit_mode_; }
    bool add_visible() const { return !edit_mode_; }
    bool edit_enabled() const;  // "แก้ไข": administrators, outside edit mode
    bool add_enabled() const;   // "เพิ่ม": likewise
    bool delete_enabled() const;  // "ลบ": administrators, more than one account, outside edit mode
    bool save_visible() const { return edit_mode_; }
    bool cancel_visible() const { return edit_mode_; }
    // "บันทึก": user name, first and last name not blank, and for an added account the password.
    bool save_enabled() const;
    bool cancel_enabled() const { return edit_mode_; }
    bool boxes_enabled() const { return edit_mode_; }           // the four boxes
    bool picture_button_enabled() const { return edit_mode_; }  // "..."

    // --- Moving between accounts (administrators, outside edit mode) ---
    // The accounts this login may see ("00001" is hidden from every other account), in stored
    // order, as "user name  first name last name" texts for a list.
    std::vector<std::string> account_list() const;
    std::size_t account_count() const { return visible_.size(); }
    std::size_t current_index() const { return current_; }
    bool navigation_enabled() const;
    bool select(std::size_t index);
    bool next();
    bool previous();

    // --- Buttons ---
    bool edit();  // "แก้ไข"
    bool add();   // "เพิ่ม": a new user-level account with the smallest free ecode
    bool choose_picture();  // "...": a jpg/bmp/gif through Dialogs::choose_file
    // "บันทึก". Returns true when the account was written. A duplicate user name discards every
    // pending change and shows the duplicate message; text that does not fit its field or that
    // code page 874 cannot hold is refused with a message and the screen stays in edit mode.
    bool save();
    bool cancel();  // "ยกเลิก"
    // "ลบ": deletes the account on the screen when it is of level "2" (written and packed at once);
    // an administrator account is refused with its message; the deletion is asked first (No, the
    // default, deletes nothing). Returns true when deleted.
    bool remove();
    // "ปิด": discards pending changes, closes the table and releases the menu lock.
    void close();

    // The ecode of the account on the screen (UTF-8, trimmed); empty when none.
    std::string current_ecode() const;

  private:
    bool is_admin() const;
    void refresh_visible();
    void show_row(table::RowId row);
    void show_current();
    void leave_edit_mode();
    void show_after(const std::string& ecode);

    Dialogs& dialogs_;
    Session& session_;
    table::Table table_;
    std::vector<table::RowId> visible_;
    std::size_t current_ = 0;
    int level_index_ = 0;
    std::string picture_;
    std::filesystem::path preview_file_;
    bool preview_visible_ = false;
    bool edit_mode_ = false;
    bool adding_ = false;
    std::string shown_ecode_;  // the account on the screen before edit mode, to return to
};

// Messages of the account screen.
inline constexpr const char* kDeleted = "ลบข้อมูลเรียบร้อยแล้ว";
inline constexpr const char* kCannotDeleteAdmin = "ไม่สามารถลบผู้ใช้ที่เป็นผู้ดูแลระบบได้";
// "ชื่อผู้ใช้  \" <name> \"  มีในระบบแล้ว โปรดกำหนดใหม่"
std::string duplicate_user_message(const std::string& user_name);

}  // namespace kelvara::screens
