// The creditor form screen bbabb6 ("จัดทำแบบ สรจ.6"): the user decides which deduction items are
// creditors of their own and which are deducted together with another item (BDesc.mcode), then
// prepares the month's creditor list, per-person amounts and the form in C:\b<yymm>.
//
// The catalogue and the ledger are held exclusively while the screen is open. Changes of mcode
// wait in the catalogue's buffer until "บันทึก" keeps them; "ยกเลิก" and "ปิด" discard them, and
// "จัดทำข้อมูล" keeps them first, so that a form never mixes stored and pending assignments. Once
// the screen is open, every failure is reported in the error box (number, dash, text)
// and the work goes on with its next step, as the office is used to; the two lists are written
// together (one scope), the form after them.
//
// Plain state for the caller to bind; texts UTF-8, tables CP874.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "creditor/creditor_form.h"
#include "reports/report.h"
#include "screens/captions.h"
#include "screens/dialogs.h"
#include "screens/session.h"
#include "table/table.h"

namespace kelvara::screens {

class CreditorForm {
  public:
    static constexpr const char* kCaption = "จัดทำแบบ สรจ.6";
    static constexpr const char* kNegative = "ดำเนินการไม่ได้เพราะมีข้อมูลติดลบ";
    static constexpr const char* kStatusCaption = "สถานะ";
    static constexpr const char* kJoinCaption = "หักหนี้ร่วมกับรายการ";
    static constexpr const char* kCountCaption = "จำนวนเจ้าหนี้หลัก";
    static constexpr const char* kCountUnit = "ราย";
    static constexpr const char* kPersonsCaption = "ข้อมูลบุคคล";
    static constexpr const char* kOutputCaption = "แสดงข้อมูลทาง";
    static constexpr const char* kOutputAlways = "ข้อมูลส่งออกเป็นไฟล์ Excel เสมอ";
    static constexpr const char* kPrepareCaption = "จัดทำข้อมูล";
    static constexpr const char* kShowFormCaption = "แสดงแบบ สรจ.6";
    static constexpr const char* kPrepareFirst = "กด จัดทำข้อมูล ก่อน";
    static constexpr const char* kMainStatus = "เจ้าหนี้หลัก";
    static constexpr const char* kJoinedStatus = "เจ้าหนี้หักร่วมรายการอื่น";
    static constexpr std::uint32_t kMainColour = 0xFFFF80;    // pale yellow
    static constexpr std::uint32_t kJoinedColour = 0xFFC0CB;  // pink

    struct ItemRow {
        std::string code;   // "P05"
        std::string name;   // ddesc, trimmed
        std::string money;  // the item total as shown, "12,345.00"
        bool joined = false;
        std::uint32_t colour() const { return joined ? kJoinedColour : kMainColour; }
    };
    struct Choice {
        std::string text;  // the item's name
        std::string code;  // stored in mcode
    };

    CreditorForm(Dialogs& dialogs, Session& session);
    ~CreditorForm();  // closes when still open
    CreditorForm(const CreditorForm&) = delete;
    CreditorForm& operator=(const CreditorForm&) = delete;

    // Takes the menu lock, opens the office settings, the catalogue and the ledger, gives every
    // entry without a three-character mcode its own code and recomputes every person's totals
    // (both stored, together), lists the creditor items with money and selects the first. A
    // table that cannot be opened throws kelvara::Error with the lock released.
    void open();
    bool is_open() const { return bdesc_.valid(); }

    // --- The item grid and the chosen row ---
    const std::vector<ItemRow>& items() const { return items_; }
    std::optional<std::size_t> selected() const { return selected_; }
    void select(std::size_t row);
    std::string status_text() const;
    std::uint32_t status_colour() const;
    std::string item_name() const;
    // "หักหนี้ร่วมกับรายการ": the choices for the chosen row and the code it holds now.
    std::vector<Choice> join_choices() const;
    std::string join_code() const;
    // Chooses `code` in the list (pending); false when it is not one of the choices.
    bool set_join(const std::string& code);
    bool has_pending() const;

    // "จำนวนเจ้าหนี้หลัก" n "ราย": as at opening or at the last "บันทึก".
    std::size_t main_count() const { return main_count_; }

    // "บันทึก" / "ยกเลิก".
    void save();
    void cancel();

    // "ข้อมูลบุคคล": 0 "คำนำหน้าชื่อ ชื่อตัว  นามสกุล" (as stored), 1 "ชื่อ นามสกุล".
    static const std::vector<std::string>& name_choices();
    int name_choice() const { return name_choice_; }
    void set_name_choice(int index);
    // "แสดงข้อมูลทาง": fixed at "ไฟล์ Excel".
    static const std::vector<std::string>& output_choices();
    static constexpr int kOutputChoice = 2;

    // "จัดทำข้อมูล": disabled while a ledger row has a negative balance.
    bool prepare_enabled() const { return is_open() && !negative_; }
    // Prepares the three files; the file display lines afterwards. Creditors numbered above ten
    // that have money are named in a notice (their amounts are in the per-person list). Returns
    // false when the preparing was refused or a step failed (already reported).
    bool prepare();
    const std::vector<std::string>& file_display() const { return file_display_; }
    // "แสดงแบบ สรจ.6": the form of the last preparing as a report (layout bbabb6), for the offices
    // that send it on paper: previewed, printed or kept as PDF. Enabled once a preparing wrote the
    // lists.
    bool show_form_enabled() const { return is_open() && prepared_; }
    bool show_form();
    reports::Report form_report() const;
    // What the last preparing built (for the command line and the tests).
    const creditor::Listing& listing() const { return listing_; }

    // "ปิด": discards pending changes, releases the lock, closes the tables.
    void close();

  private:
    void list_items();
    std::optional<table::RowId> bdesc_row(const std::string& code) const;
    std::string mcode_of(const std::string& code) const;
    std::string name_of(const std::string& code) const;
    void count_mains();
    void report(const std::exception& e);

    Dialogs& dialogs_;
    Session& session_;
    table::Table bdesc_;
    table::Table ledger_;
    std::string chaname_;      // CP874, trimmed
    std::string office_name_;  // CP874, trimmed
    std::vector<ItemRow> items_;
    std::vector<std::string> main_desc_;  // codes of the creditor items with money, catalogue order
    std::optional<std::size_t> selected_;
    std::size_t main_count_ = 0;
    int name_choice_ = 0;
    bool negative_ = false;
    bool prepared_ = false;
    std::vector<std::string> file_display_;
    creditor::Listing listing_;
};

// The text of the error box: the error's number, " - ", and its message.
std::string error_handler_text(const std::exception& e);

}  // namespace kelvara::screens
