// The main menu and the main window's own screens: the four pads with their entries, which entries
// can be chosen, what each one opens, the background picture and the about box. The Qt main window
// builds its menu bar from this table and asks it what to do; nothing here touches a widget.
//
// An entry is enabled exactly when the screen it opens exists in this build; a new screen is
// enabled by adding its id to kBuiltScreens in shell.cpp.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "screens/session.h"

namespace kelvara::screens {

// What a menu entry opens. Each value names one screen of the system (or the about box and the
// shutdown), so that the main window can map it to a widget class.
enum class Opens {
    salary_editing,       // beditsala
    item_maintenance,     // beditdesc
    person_register,      // beditman
    register_conversion,  // bconvert
    publication,          // bdat2cfg
    detail_listing,
    income_expense_summary,
    creditor_form,  // bbabb6
    working_month,
    accounts,
    office_settings,
    banks,    // "กำหนดธนาคาร": the bank screen
    nothing,  // an entry that opens nothing (none in the menu today)
    backup,
    restore,
    about,
    shutdown,  // pidcom
    undo_last,  // "ย้อนการทำงานล่าสุด": a confirmation, then the undo
    audit_trail,    // the audit trail's listing
    month_history,  // "ประวัติเดือน": the month backups compared
    year_end,  // "เอกสารสิ้นปี": the year's withholding-tax certificates and listing
    submenu,  // the entry opens a second list (its children)
};

struct MenuEntry {
    std::string text;  // UTF-8
    Opens opens = Opens::nothing;
    std::vector<MenuEntry> children;  // only for Opens::submenu
};

struct MenuPad {
    std::string prompt;  // "เมนูหลัก"
    std::string key;     // the accelerator as shown beside the prompt, "CTRL+M"
    char letter = 0;     // the letter of the accelerator, 'M'
    std::vector<MenuEntry> entries;

    // The pad's text on the menu bar: the prompt with its key beside it.
    std::string caption() const;
};

// The menu bar, pads and entries in their order.
const std::vector<MenuPad>& menu_pads();

// True when the screen that `opens` names exists in this build. The do-nothing entries, the about
// box and the shutdown are always available.
bool screen_built(Opens opens);

// An entry can be chosen when its screen is built; a second list when any of its entries can.
bool entry_enabled(const MenuEntry& entry);

// What choosing an entry does: the screen to open, or std::nullopt when the entry is disabled,
// does nothing, or is a second list (which only opens).
std::optional<Opens> choose(const MenuEntry& entry);

// The text of the menu entry that opens `opens` (the first one, second lists included), empty
// when no entry does.
std::string entry_text(Opens opens);

// The main window's caption before login.
inline constexpr const char* kMainCaption = "Kelvara";

// The picture of the background screen: the file named by session.userpicture when it exists,
// else \Salary\Pic\001.jpg (mapped). A stored path that cannot be mapped counts as missing.
std::filesystem::path background_picture(const Session& session);

// The default background, \Salary\Pic\001.jpg, and the window icon, \Salary\PIC\Salary.ICO (both
// mapped; they may not exist when the start-up could not install them).
std::filesystem::path default_background();
std::filesystem::path window_icon();

// The main window's status line: the working month as "เดือนสิงหาคม 2569" (yymm with the
// Buddhist-era year's last two digits), the logged-in account as the caption shows it, and the
// data folder. An empty or malformed month gives an empty month part.
struct StatusLine {
    std::string month;
    std::string user;
    std::string data_folder;
};
std::string month_text(std::string_view yymm);
StatusLine status_line(const Session& session);
// What the status line shows before the account and before the data folder.
inline constexpr const char* kUserPrefix = "ผู้ใช้: ";
inline constexpr const char* kDataFolderPrefix = "ข้อมูล: ";

// Why the main window's close box does nothing while a screen is open: the screen's title, or
// without one, the open screen in general.
std::string close_screens_first(const std::string& open_screen_title);

// The notice of a second start of the window program on a data folder that one already uses.
std::string data_in_use_text(const std::filesystem::path& data_folder);

// The about box: its texts, and the menu lock it holds while open.
class About {
  public:
    explicit About(Session& session) : session_(session) {}
    ~About();  // releases the lock when still held

    static constexpr const char* kCaption = "เกี่ยวกับโปรแกรม";
    static constexpr const char* kTitle = "Kelvara";
    // "อัพเดท ล่าสุดเมื่อวันที่  " followed by xverdate.
    std::string update_line() const;
    // "รุ่น " followed by the build's version.
    static std::string version_line();

    void open();   // takes the menu lock
    void close();  // releases it
    bool is_open() const { return open_; }

  private:
    Session& session_;
    bool open_ = false;
};

// The first-run notice of the window program: without working-month settings a backup of the
// sibling salary system has to be restored before the program can be used.
inline constexpr const char* kRestoreFirst =
    "ยังไม่มีข้อมูลการกำหนดเดือนในระบบ กรุณานำข้อมูลสำรองของระบบเงินเดือนกลับมาใช้ก่อน "
    "แล้วเปิดโปรแกรมใหม่";

}  // namespace kelvara::screens
