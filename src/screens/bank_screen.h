// The bank screen bbank ("กำหนดธนาคาร", captioned "ข้อมูลธนาคาร"): the paying banks and branches of
// the table bank. Opening matches every ledger row to its branch and totals the branches
// (admin::prepare_banks); the grid lists the branches (the catch-all row "999" hidden). In browse
// mode the user moves through the grid and chooses "แก้ไข", "เพิ่ม", "ลบ" (only for a branch whose
// total is 0) or "ปิด"; in edit mode the boxes are open and "บันทึก" or "ยกเลิก" ends the edit.
// Changes wait in bank's buffer until "บันทึก". Closing runs the closing steps
// (admin::close_banks), with the KTB-only switch as it stands then.
//
// Texts are UTF-8; the table holds CP874.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "screens/captions.h"
#include "screens/dialogs.h"
#include "screens/session.h"
#include "table/table.h"

namespace kelvara::screens {

class BankScreen {
  public:
    static constexpr const char* kCaption = "ข้อมูลธนาคาร";
    static constexpr const char* kPrefixHint =
        "ธนาคารออมสิน=6หลักแรก ธนาคารอื่น=3หลักแรกของเลขบัญชีธนาคาร";
    static constexpr const char* kKtbOnlyCaption = "โอนเฉพาะธนาคารกรุงไทย";
    static constexpr const char* kRoleChanged =
        "ข้อมูลมีการเปลี่ยนแปลงประเภทธนาคาร  ระบบจำเป็นต้องปิด กรุณาเปิดใหม่";
    static constexpr const char* kDeleted = "ลบข้อมูลเรียบร้อยแล้ว";
    static constexpr const char* kPrefixMissing = "กรุณากรอกรหัสธนาคาร (เลขต้นของเลขบัญชีธนาคาร)";
    // The grid's columns and the boxes' captions ("รหัสธนาคาร" heads both the column and its box).
    static constexpr const char* kNumberColumn = "ลำดับที่";
    static constexpr const char* kNameColumn = "ชื่อธนาคาร สาขา";
    static constexpr const char* kPrefixCaption = "รหัสธนาคาร";
    static constexpr const char* kBranchCaption = "สาขา";
    static constexpr const char* kFeeCaption = "ค่าธรรมเนียมการโอน";
    static constexpr const char* kKindCaption = "ชื่อธนาคาร";
    static constexpr const char* kRoleCaption = "ประเภทธนาคาร";
    static constexpr const char* kFromCaption = "เตรียมข้อมูลจาก";
    // Why a control is disabled: in browse mode the boxes, "บันทึก" and "ยกเลิก"; in edit mode the
    // grid's buttons and "ปิด".
    static constexpr const char* kBrowseOnly = captions::kBrowseOnly;
    static constexpr const char* kInBrowse = captions::kInBrowse;
    static constexpr const char* kInEdit = captions::kInEdit;
    // fee is N 6,2.
    static constexpr std::int64_t kMaxFee = 99999;

    struct Row {
        std::string bcode;  // "ลำดับที่"
        std::string bname;  // "ชื่อธนาคาร สาขา"
        std::string bank;   // "รหัสธนาคาร"
        std::int64_t money = 0;
    };
    struct Choice {
        std::string text;
        std::string value;
    };

    BankScreen(Dialogs& dialogs, Session& session);
    ~BankScreen();  // closes (with the closing steps) when still open
    BankScreen(const BankScreen&) = delete;
    BankScreen& operator=(const BankScreen&) = delete;

    // Takes the menu lock, sets the KTB-only switch off, closes every table, prepares the banks,
    // opens banktype shared and bank exclusively, builds the lists and shows the first row. A
    // failure throws kelvara::Error with the lock released and nothing open.
    void open();
    bool is_open() const { return bank_.valid(); }
    bool editing() const { return is_open() && editing_; }

    // The grid: the rows whose bcode is below "999", in record order.
    std::vector<Row> rows() const;
    std::optional<std::size_t> current() const;
    bool select(std::size_t index);

    // The lists: bank kinds of banktype, the two roles, the main banks as they were at opening.
    const std::vector<Choice>& kinds() const { return kinds_; }
    static const std::vector<Choice>& roles();
    const std::vector<Choice>& main_banks() const { return main_banks_; }

    // The current row's boxes.
    std::string branch_name() const;
    std::string prefix() const;
    std::string fee_text() const;
    std::optional<std::size_t> kind_index() const;
    std::optional<std::size_t> role_index() const;
    std::optional<std::size_t> main_bank_index() const;
    int name_width() const;
    int prefix_width() const;

    // Editing (edit mode only; refused values are told through a notice).
    bool set_branch_name(const std::string& text);
    bool set_prefix(const std::string& text);
    bool set_fee_text(const std::string& text);
    bool set_kind(std::size_t index);
    bool set_role(std::size_t index);
    bool set_main_bank(std::size_t index);

    bool ktb_only() const { return ktb_only_; }
    void set_ktb_only(bool on) { ktb_only_ = on; }

    // Enabling.
    bool boxes_enabled() const { return editing(); }
    bool grid_enabled() const { return is_open() && !editing_; }
    bool edit_enabled() const { return grid_enabled() && current_.has_value(); }
    bool add_enabled() const { return grid_enabled(); }
    bool delete_enabled() const;
    bool save_enabled() const { return editing(); }
    bool cancel_enabled() const { return editing(); }
    bool close_enabled() const { return grid_enabled(); }
    // Why "ลบ" is disabled, for its tooltip (empty when enabled).
    std::string delete_disabled_reason() const;

    // Buttons.
    bool edit();
    bool add();
    // "ลบ": asks first (deletion_question(), No the default), then deletes the current row,
    // writes and packs bank, shows the first row, reports.
    bool remove();
    // The question before "ลบ": the branch's code, name and account prefix, and that the undo of
    // the last operation can take it back.
    std::string deletion_question() const;
    // "บันทึก": the main bank's mdisk becomes its own prefix; writes; back to browse mode. When the
    // row's role changed to or from main bank, the screen tells so and closes: true then.
    bool save();
    bool cancel();
    // "ปิด" in browse mode: close().
    bool close_button();
    // Discards pending changes, releases the lock, closes the tables and runs the closing steps.
    void close();

  private:
    std::vector<table::RowId> visible() const;
    std::string field(std::string_view name) const;
    bool set_text_field(std::string_view name, const std::string& text, const char* caption);
    void first_row();

    Dialogs& dialogs_;
    Session& session_;
    table::Table bank_;
    table::Table banktype_;
    std::vector<Choice> kinds_;
    std::vector<Choice> main_banks_;
    std::optional<table::RowId> current_;
    bool editing_ = false;
    bool main_before_ = false;
    bool ktb_only_ = false;
    bool locked_ = false;
};

}  // namespace kelvara::screens
