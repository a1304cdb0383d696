// The publication screen bdat2cfg ("ส่งข้อมูลขึ้นอินเทอร์เน็ต"): writes a month as MySQL statements
// for the office's web site (publish/publication.h) and opens the site's upload page in the
// browser window. The user chooses the month and year, the character set of the web tables and
// the parts to send; the direct-upload controls are shown disabled, since the system never
// connects to the web database itself.
//
// While open the model holds the menu lock and net_cfg open shared; a change of the character set
// waits in net_cfg's buffer until "บันทึก" or the preparation saves it, and is discarded on close.
// Texts are UTF-8; tables hold CP874.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "publish/publication.h"
#include "screens/dialogs.h"
#include "screens/session.h"
#include "table/table.h"

namespace kelvara::screens {

class Publication {
  public:
    static constexpr const char* kCaption = "ส่งข้อมูลขึ้นอินเทอร์เน็ต";
    static constexpr const char* kWrongYear = "กำหนดปี พ.ศ. ไม่ถูกต้อง";
    static constexpr const char* kNoMonth = "ไม่มีข้อมูลเดือนที่เลือก";
    static constexpr const char* kZeroSum = "ข้อมูลผิดพลาดโปรดคำนวณใหม่";
    static constexpr const char* kNegative = "ไม่สามารถดำเนินการได้เพราะมีข้อมูลติดลบ";
    static constexpr const char* kNoCharset = "โปรดเลือกรหัสอักขระ";
    // Why the direct-upload controls are disabled (their tooltip).
    static constexpr const char* kDirectOff = "ระบบไม่ส่งข้อมูลขึ้นอินเทอร์เน็ตโดยตรง ให้นำขึ้นโดยอ้อมผ่านหน้าเว็บ";
    static constexpr const char* kOutstandingOff =
        "ยอดค้างชำระมาจากแฟ้มรายการของเดือนปัจจุบัน จึงส่งได้เฉพาะเดือนปัจจุบัน";
    static constexpr const char* kSendOff = "เลือกข้อมูลที่ส่งอย่างน้อยหนึ่งรายการ";
    // The screen's captions and tips.
    static constexpr const char* kMonthCaption = "ข้อมูลเดือน";
    static constexpr const char* kYearTip = "ปี พ.ศ. 4 หลัก";
    static constexpr const char* kCharsetCaption = "รหัสอักขระ";
    static constexpr const char* kDataGroup = "ข้อมูลที่ส่ง";
    static constexpr const char* kOutstandingCaption = "แสดงยอดค้างชำระ";
    static constexpr const char* kIndirectGroup = "นำขึ้นโดยอ้อม";
    static constexpr const char* kPrepareCaption = "เตรียมข้อมูลขึ้นอินเทอร์เน็ต";
    static constexpr const char* kSendCaption = "ส่งข้อมูลสู่อินเทอร์เน็ต";
    static constexpr const char* kWebSettingsCaption = "กำหนดชื่อเว็บ";
    static constexpr const char* kWebSettingsTip = "ชื่อเว็บที่ใช้นำข้อมูลขึ้นโดยอ้อม";
    static constexpr const char* kDirectGroup = "นำขึ้นโดยตรง";
    static constexpr const char* kAllowDownload = "ให้ดาวน์โหลด";
    static constexpr const char* kStopDownload = "งดดาวน์โหลด";
    static constexpr const char* kDeleteWeb = "ลบข้อมูลบนเน็ต";
    static constexpr const char* kWebMonthsCaption = "แสดงข้อมูลที่อยู่บนอินเทอร์เน็ต";
    static constexpr const char* kStateColumn = "สถานะ";  // beside captions::kMonth

    // The five data options, in the order of their check boxes.
    enum class Option { ItemNames, Schools, Titles, Persons, Ledger };
    static constexpr std::size_t kOptions = 5;
    static const char* option_caption(Option o);

    struct Choice {
        std::string text;
        std::string value;
    };

    Publication(Dialogs& dialogs, Session& session);
    ~Publication();  // closes when still open
    Publication(const Publication&) = delete;
    Publication& operator=(const Publication&) = delete;

    // Takes the menu lock, closes every table, reads the office's unit code, the month list and
    // net_cfg. A table that cannot be read throws kelvara::Error with the lock released.
    void open();
    bool is_open() const { return open_; }
    void close();

    // The month list ("ข้อมูลเดือน"): ctmonth shown, ntmonth the value.
    const std::vector<Choice>& month_list() const { return months_; }
    std::optional<std::size_t> month_index() const;
    const std::string& month() const { return xzmonth_; }
    // Choosing any month, even the one shown, unticks and disables "แสดงยอดค้างชำระ" for good.
    bool choose_month(std::size_t index);

    // The year box: the Buddhist-era year, at most 4 characters (longer text is refused).
    const std::string& year() const { return xzyear_; }
    bool set_year(const std::string& text);

    // The character-set list ("รหัสอักขระ"): ansi, latin1, tis620, utf8 = "0".."3".
    static const std::vector<Choice>& charset_list();
    std::optional<std::size_t> charset_index() const;
    bool choose_charset(std::size_t index);
    // "บันทึก": saves a pending character-set change.
    bool save();

    bool ticked(Option o) const { return ticks_[static_cast<std::size_t>(o)]; }
    bool set_ticked(Option o, bool on);

    // "แสดงยอดค้างชำระ": the outstanding amounts come from the working month's item tables, so the
    // option is offered only until a month is chosen and while the year box names the working
    // month's year; when it stops being offered it is unticked.
    bool outstanding() const { return outstanding_; }
    bool outstanding_enabled() const;
    bool set_outstanding(bool on);

    // "เตรียมข้อมูลขึ้นอินเทอร์เน็ต": writes the .sql files. False (with the message shown) when
    // the year, the month backups or the ledger refuse it; kelvara::Error when a table cannot be
    // read (no file is then changed).
    bool prepare();
    // The files the last preparation wrote.
    const std::vector<std::filesystem::path>& written() const { return written_; }

    // "ส่งข้อมูลสู่อินเทอร์เน็ต": enabled at opening, afterwards while a data option is ticked;
    // calls on_send (the window opens the browser).
    bool send_enabled() const { return open_ && send_enabled_; }
    bool send();
    std::function<void()> on_send;

    // Progress: shown while preparing; the label "<n> %", the bar's fraction.
    bool progress_visible() const { return progress_visible_; }
    const std::string& progress_label() const { return progress_label_; }
    double progress_fraction() const { return progress_fraction_; }
    // Called whenever the label or the bar changes, so that a window can repaint.
    std::function<void()> on_progress;

    // The direct-upload group and the grid of months on the web: always disabled and empty.
    bool direct_enabled() const { return false; }

    // The unit code and the character-set code as read at opening (and saved since).
    const std::string& xscode() const { return xscode_; }
    std::string xcset() const;

  private:
    void report_progress(std::size_t position, std::size_t total);
    std::string working_year() const;

    Dialogs& dialogs_;
    Session& session_;
    bool open_ = false;
    std::vector<Choice> months_;
    std::string xzmonth_, xzyear_, xscode_;
    table::Table net_cfg_;
    bool ticks_[kOptions] = {true, true, true, true, true};
    bool outstanding_ = false;
    bool month_chosen_ = false;
    bool send_enabled_ = true;
    bool progress_visible_ = false;
    std::string progress_label_;
    double progress_fraction_ = 0;
    int last_percent_ = -1;
    std::vector<std::filesystem::path> written_;
};

}  // namespace kelvara::screens
