// The salary editing screen (beditsala, "แก้ไขเงินเดือน"): the month's working desk. It shows the
// working month's items in two lists, income (codes D..) and deductions (codes P..), each with its
// total, and the month's three totals; it posts every deduction item at once ("คำนวณทุกรายการ");
// from it the user opens the per-person amount, spreadsheet import, code checking and detail
// listing screens for the current item.
//
// Opening brings the ledger's layout and totals into line with the catalogue; closing writes the
// month backups and the bank export, recomputes the ledger's totals and names, chooses the six
// critical items and lists the persons whose balance is negative.
//
// While open the model holds the catalogue BDesc and the ledger BSala exclusively and the main
// menu locked. The item lists (Desc1 and Desc2 of the system) and the sorted copy of the catalogue
// (TsortABC) are held in memory: nothing outside this screen reads them as files.
//
// The current item is published in session.fmoney (code) and session.fdesc (list text), the
// month-end date text in session.xcaption. Texts of the model are UTF-8; tables hold CP874.
//
// Failures are kelvara::Error with a Thai message. Compute all and closing each write several
// tables and files; a failure part-way puts every one of them back as it was before the action
// and then throws.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/money.h"
#include "ledger/month_close.h"
#include "screens/captions.h"
#include "screens/dialogs.h"
#include "screens/session.h"
#include "store/startup.h"
#include "table/table.h"

namespace kelvara::screens {

// One row of an item list.
struct SalaryItemRow {
    std::string dcode;  // "D01"
    std::string ddesc;  // "D01=บำนาญ": code, "=", the item's name (UTF-8)
    money::Satang money = 0;
    bool highlighted = false;  // the system's tmp "1"

    // 0xRRGGBB: green when highlighted, pale yellow otherwise.
    std::uint32_t colour() const;
};

// The closing's results, as the ledger's operation gives them (ledger/month_close.h).
using ledger::CriticalListing;
using ledger::NegativeBalanceRow;

// The lists' captions and colours are those of captions::MonthItemLists.
class SalaryEditing : public captions::MonthItemLists {
  public:
    // `dialogs` and `session` must outlive the model. Nothing is opened until open().
    SalaryEditing(Dialogs& dialogs, Session& session);
    // Lets go of the tables and the menu lock without the closing steps: a screen that was opened
    // is to be closed with close().
    ~SalaryEditing();
    SalaryEditing(const SalaryEditing&) = delete;
    SalaryEditing& operator=(const SalaryEditing&) = delete;

    static constexpr const char* kTitlePrefix = "แก้ไขจำนวนเงิน ";
    static constexpr const char* kEditAmounts = "แก้ไขจำนวนเงิน";
    static constexpr const char* kCalculate = "คำนวณ/รับไฟล์ Excel";
    static constexpr const char* kCheckCodes = "ตรวจรหัส";
    static constexpr const char* kPrint = "พิมพ์";
    static constexpr const char* kComputeAll = "คำนวณทุกรายการ";
    static constexpr const char* kClose = "ปิด";
    // Why a button is disabled, and what the busy indicator says while the month is saved.
    static constexpr const char* kNotBuilt = "หน้าจอนี้ยังไม่มีในรุ่นนี้";
    static constexpr const char* kChooseItem = "เลือกรายการรับหรือรายการจ่ายก่อน";
    static constexpr const char* kNothingToPrint = "รายการที่เลือกมียอดเงินเป็นศูนย์";
    static constexpr const char* kSavingMonth = "กำลังบันทึกข้อมูลเดือนนี้...";

    // Opening: takes the menu lock and closes every open table; rebuilds the ledger layout
    // (salary editing form, with every person's totals); makes sure of the month work folder
    // C:\b<yymm> with BANK, BackUp and Temp and of the year backup folder; recomputes every item's
    // total; rewrites the catalogue in code order (one atomic save; ZAB last); builds the lists.
    // The current item is the first income item, not highlighted. On failure the lock is released,
    // no table stays open and the error is thrown.
    void open();
    bool is_open() const { return open_; }
    // For a caller that runs the opening, "คำนวณทุกรายการ" and the closing as one job in a durable
    // scope of its own (kelvara-cli salary), before open(): the ledger's changes of the opening and
    // of "คำนวณทุกรายการ" are left pending for the closing, which writes the ledger once
    // (ledger::LedgerSave::InJob).
    void save_ledger_at_close() { ledger_save_ = ledger::LedgerSave::InJob; }
    // For a caller whose start-up left the ledger's repair to the opening
    // (store::LedgerRepair::ByCaller), before open().
    void repair_ledger_on_open() { ledger_repair_ = store::LedgerRepair::ByCaller; }

    // --- What the screen shows ---
    // "แก้ไขจำนวนเงิน " followed by the month-end date text.
    std::string title() const;
    const std::vector<SalaryItemRow>& income() const { return income_; }
    const std::vector<SalaryItemRow>& deductions() const { return deductions_; }
    money::Satang income_total() const;
    money::Satang deduction_total() const;
    money::Satang balance_total() const { return income_total() - deduction_total(); }
    // An amount as the screen shows it ("###,###,###.##").
    static std::string shown(money::Satang amount);

    // The progress of "คำนวณทุกรายการ": visible only while it runs; the percentage and its text
    // ("75 %").
    bool progress_visible() const { return progress_visible_; }
    int progress_percent() const { return progress_percent_; }
    std::string progress_text() const;

    // --- Selection ---
    enum class List { Income, Deductions };
    // Makes row `index` of the list the current item: fmoney and fdesc take its code and text, it
    // alone is highlighted. False (nothing changed) for an index outside the list.
    bool select(List list, std::size_t index);
    // The same by item code; false when neither list has it.
    bool select_code(const std::string& dcode);
    // True once a row has been selected (on opening the first income item is current without).
    bool has_selection() const { return selected_; }
    const std::string& current_code() const { return session_.fmoney; }

    // --- Enabling, by the screen's rules ---
    bool edit_amounts_enabled() const { return open_ && selected_; }
    bool calculate_enabled() const { return open_ && selected_; }
    bool check_codes_enabled() const { return open_ && selected_; }
    // The current item's total in the catalogue is above 0.
    bool print_enabled() const;
    bool compute_all_enabled() const { return open_; }
    bool close_enabled() const { return open_; }

    // The screens that the four buttons open, and whether this build has each. A button is usable
    // when its rule enables it and its screen is built.
    enum class Child { EditAmounts, Calculate, CheckCodes, Print };
    static bool child_built(Child child);

    // --- Actions ---
    // Called with the percentage before each item is posted (k / N x 100, whole, at most 99).
    using Progress = std::function<void(int percent)>;
    // "คำนวณทุกรายการ": ledger::compute_all_deductions() over the screen's tables (every
    // deduction item except P01 seeded, posted and its month spreadsheet written, in one job), a
    // notice for each workbook written as .xlsx, and the lists refreshed.
    void compute_all(const Progress& progress = {});

    // Shows every item's current total from the catalogue again (after a child screen or another
    // posting); the highlight stays where it was.
    void refresh();

    // "ปิด" (and closing the screen in any other way): ledger::close_salary_month(), the closing
    // steps as one job - catalogue balance = money, Besc<yymm>.dbf, BANK\Desc<yymm>.xls, person
    // totals, names and unit codes in the ledger, Bala<yymm>.dbf, the six critical items in
    // DateCfg and the negative-balance listing C:\TmpxSal.xls (erased when no balance is
    // negative). Releases the lock and closes every table whatever happens; on failure every file
    // it had changed is put back and the error is thrown. When persons are listed, the report
    // bcritical of them is then previewed.
    CriticalListing close();

    // The listing of the last close(), for the report preview.
    const CriticalListing& listing() const { return listing_; }

  private:
    void require_open() const;
    void reopen_tables();
    void build_lists();
    void release();

    Dialogs& dialogs_;
    Session& session_;
    table::Table bdesc_;
    table::Table ledger_;
    bool open_ = false;
    bool selected_ = false;
    std::vector<SalaryItemRow> income_;
    std::vector<SalaryItemRow> deductions_;
    bool progress_visible_ = false;
    int progress_percent_ = 0;
    CriticalListing listing_;
    ledger::LedgerSave ledger_save_ = ledger::LedgerSave::Now;
    store::LedgerRepair ledger_repair_ = store::LedgerRepair::Now;
};

// The critical items, as the closing chooses them (ledger/month_close.h).
using ledger::choose_critical_items;
using ledger::kEmptySlot;

}  // namespace kelvara::screens
