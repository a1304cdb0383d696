// The income-expense summary (babbb_1, "พิมพ์แบบสรุปรายรับ-รายจ่าย"): one line per person of the
// working month from the ledger, with the columns the user ticks (person code and name always, the
// month's items with money, the three totals, and for workbooks the bank account and the national
// identification number), all units in one listing or one per unit, to the screen, a printer
// (reports pbabb1 / pbabb1s) or workbooks; and the list of columns itself (report pbabbd or a
// workbook) as the key to the item codes.
//
// The screen holds the menu lock while open. It reads Organize, BDesc, BSala, school and SalaCode
// and writes no table; the summary rows are read from the ledger as stored at each print.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/money.h"
#include "reports/report.h"
#include "screens/dialogs.h"
#include "screens/session.h"

namespace kelvara::screens {

// A row of the column list (CurDesc).
struct SummaryColumn {
    bool chk = false;
    std::string dcode;  // PCODE, NAME, an item code, DEBIT, CREDIT, BALANCE, BANKID, PERSON_ID
    std::string ddesc;  // caption (UTF-8)
    money::Satang money = 0;
    char cls = '0';  // '1' fixed, '0' amount, '9' workbook only
};

class IncomeExpenseSummary {
  public:
    enum class Grouping { AllUnits, PerUnit };
    enum class Output { Screen, Printer, Excel };

    IncomeExpenseSummary(Dialogs& dialogs, Session& session);
    ~IncomeExpenseSummary();
    IncomeExpenseSummary(const IncomeExpenseSummary&) = delete;
    IncomeExpenseSummary& operator=(const IncomeExpenseSummary&) = delete;

    static constexpr const char* kCaption = "พิมพ์แบบสรุปรายรับ-รายจ่าย";
    static constexpr const char* kTickColumn = "เลือก";
    // The column of item codes (P03); the listing's own columns (PCODE, DEBIT, ...) leave it
    // empty and are named by their caption alone.
    static constexpr const char* kCodeColumn = "รหัสรายการ";
    static constexpr const char* kNameColumn = "ชื่อรายการ";
    static constexpr const char* kAmountColumn = "จำนวนเงิน";
    static constexpr const char* kSelectAll = "เลือกทั้งหมด";
    static constexpr const char* kLimitBefore = "แสดงได้ไม่เกิน";
    static constexpr const char* kCountBefore = "รายการที่เลือก";
    static constexpr const char* kCountAfter = "รายการ";
    static constexpr const char* kGroupingTitle = "แสดงผลแบบ";
    static constexpr const char* kOutputTitle = "แสดงข้อมูลทาง";
    static constexpr const char* kPrintData = "พิมพ์ข้อมูล";
    static constexpr const char* kPrintList = "พิมพ์รายการ";
    static constexpr const char* kCancel = "ยกเลิก";
    static constexpr const char* kNoData = "ไม่มีข้อมูล";
    // A month taken from the payment register whose totals the salary screen has not yet brought
    // up to date: the summary would list every item at 0.00.
    static constexpr const char* kTotalsPending =
        "ยังไม่ได้คำนวณยอดรวมของเดือนนี้ (ข้อมูลเพิ่งรับจากทะเบียนจ่าย) กรุณาเปิดหน้าจอ "
        "\"แก้ไขเงินเดือน\" (เมนูหลัก หรือคำสั่ง kelvara-cli salary) ก่อน แล้วจึงพิมพ์แบบสรุป";
    // The tick of the person code and the name, which cannot be taken off.
    static constexpr const char* kFixedTip = "รหัสบุคคลและชื่อแสดงทุกครั้ง ยกเลิกไม่ได้";
    static constexpr std::size_t kMaxColumns = 16;
    // "รวมโรงเรียน", "แยกโรงเรียน"; "จอภาพ", "เครื่องพิมพ์", "ไฟล์ Excel".
    static const std::vector<std::string>& grouping_choices();
    static const std::vector<std::string>& output_choices();

    // Opening: the lock, the office name, the column list with PCODE and NAME selected, every row
    // listed. "พิมพ์ข้อมูล" waits for the first change. A failure releases the lock and is thrown;
    // so is kTotalsPending (ErrorKind::Invalid) for a month whose ledger holds money while every
    // item total of the catalogue is 0, as a register import leaves them.
    void open();
    bool is_open() const { return open_; }

    const std::string& heading() const { return office_; }
    // Every row of the column list, and the ones the grid lists now (indexes into columns()).
    const std::vector<SummaryColumn>& columns() const { return columns_; }
    const std::vector<std::size_t>& listed() const { return listed_; }
    std::size_t limit() const { return limit_; }
    std::size_t selected_count() const { return count_; }
    // "เลือกทั้งหมด" is ticked while every row it ticks is ticked (not at opening, when only the
    // code and the name are).
    bool select_all() const;
    Grouping grouping() const { return grouping_; }
    Output output() const { return output_; }
    bool print_data_enabled() const { return open_ && print_enabled_; }
    // Why "พิมพ์ข้อมูล" is disabled (empty while it is enabled).
    std::string print_data_why_not() const;

    // Ticks or unticks row `listed_index` of the grid; PCODE and NAME stay ticked.
    void tick(std::size_t listed_index, bool on);
    // Selects by code (for the command line): the rows listed whose codes are given, PCODE and
    // NAME; every other listed row is deselected. ErrorKind::NotFound for a code not listed.
    void select_codes(const std::vector<std::string>& codes);
    void set_select_all(bool on);
    void set_grouping(Grouping g) { grouping_ = g; }
    void set_output(Output output);

    // "พิมพ์ข้อมูล": the summary to the chosen output. "ไม่มีข้อมูล" when no ledger row has money.
    void print_data();
    // "พิมพ์รายการ": the listed column rows, as the report pbabbd or C:\Dunafel_Desc<yymm>.xls.
    void print_list();
    // "ยกเลิก".
    void close();

    // The summary rows (Sala01) as print_data() builds them, with the slots filled for the
    // columns selected now. For tests and the command line.
    reports::Rows summary_rows(std::map<std::string, std::string>* slot_params = nullptr) const;

  private:
    void list_rows(bool (*keep)(const SummaryColumn&));
    void recount();
    void export_summary(const reports::Rows& rows);
    void release();

    Dialogs& dialogs_;
    Session& session_;
    bool open_ = false;
    std::string office_;
    std::string month_text_;
    std::vector<SummaryColumn> columns_;
    std::vector<std::size_t> listed_;
    std::size_t limit_ = 0;
    std::size_t count_ = 0;
    bool print_enabled_ = false;
    Grouping grouping_ = Grouping::AllUnits;
    Output output_ = Output::Screen;
};

}  // namespace kelvara::screens
