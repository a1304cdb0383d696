// The detail listing (prnbsala, "พิมพ์รายละเอียดข้อมูล"): the working month's items that carry money,
// income and deductions in two lists with their totals; for the chosen item the person-by-person
// listing of its item table, as the report babbp1 on screen or on a printer, or as the workbook
// C:\b<yymm>\<item><yymm>.xls.
//
// Opened from the main menu it holds the menu lock; opened from the salary editing screen it
// leaves the lock alone and gives the shared values fmoney, fdesc and xcaption back when it closes.
// It reads the catalogue and the chosen item's table and writes no table. The totals shown are the
// catalogue's as last stored; nothing is recomputed here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/money.h"
#include "screens/captions.h"
#include "screens/dialogs.h"
#include "screens/session.h"

namespace kelvara::screens {

// One row of a list (desc11 or desc21 of the system).
struct ListingItemRow {
    std::string dcode;  // "P05"
    std::string ddesc;  // the item's name cut to 35 characters (UTF-8)
    money::Satang money = 0;
    bool highlighted = false;  // tmp '1'
    std::uint32_t colour() const;
};

// The lists' captions and colours are those of captions::MonthItemLists.
class DetailListing : public captions::MonthItemLists {
  public:
    enum class Opener { Menu, SalaryEditing };
    enum class Output { Screen, Printer, Excel };
    enum class List { Income, Deductions };

    DetailListing(Dialogs& dialogs, Session& session, Opener opener = Opener::Menu);
    ~DetailListing();
    DetailListing(const DetailListing&) = delete;
    DetailListing& operator=(const DetailListing&) = delete;

    static constexpr const char* kCaptionPrefix = "พิมพ์รายละเอียดข้อมูลเดือน ";
    static constexpr const char* kOutputTitle = "แสดงข้อมูลทาง";
    static constexpr const char* kPrint = "พิมพ์";
    static constexpr const char* kClose = "ออก";
    static constexpr const char* kChooseFirst = "เลือกรายการที่มียอดเงินจากรายการด้านบนก่อน";
    // "จอภาพ", "เครื่องพิมพ์", "ไฟล์ Excel", in the order of Output.
    static const std::vector<std::string>& output_choices();

    // Opening: the lock (from the menu), the month text, the two lists, the month work folder with
    // BANK, BackUp and Temp. The chosen item is the first income item. A failure releases the lock
    // and is thrown.
    void open();
    bool is_open() const { return open_; }

    std::string caption() const;
    const std::vector<ListingItemRow>& income() const { return income_; }
    const std::vector<ListingItemRow>& deductions() const { return deductions_; }
    money::Satang income_total() const;
    money::Satang deduction_total() const;
    money::Satang balance_total() const { return income_total() - deduction_total(); }

    Output output() const { return output_; }
    void set_output(Output output) { output_ = output; }

    // Makes the row the chosen item (fmoney, fdesc) and the only green row. False for an index
    // outside the list.
    bool select(List list, std::size_t index);
    bool select_code(const std::string& dcode);
    const std::string& chosen_code() const { return session_.fmoney; }
    bool print_enabled() const { return open_ && print_enabled_; }

    // "พิมพ์": the chosen item's listing in the chosen way. ไฟล์ Excel writes the workbook (PCODE,
    // NAME, MONEY, MON_FULL, TMP, every row in table order, amounts as stored) and says where;
    // otherwise the report babbp1 goes to the preview or the printer. An item without an item table
    // gives a message and no report.
    void print();

    // "ออก".
    void close();

  private:
    void release();
    void choose(const ListingItemRow& row);

    Dialogs& dialogs_;
    Session& session_;
    Opener opener_;
    bool open_ = false;
    bool print_enabled_ = false;
    Output output_ = Output::Screen;
    std::vector<ListingItemRow> income_;
    std::vector<ListingItemRow> deductions_;
    std::string month_text_;
    std::string saved_fmoney_, saved_fdesc_, saved_xcaption_;
};

}  // namespace kelvara::screens
