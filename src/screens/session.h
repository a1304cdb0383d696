// The program-wide values that outlive a screen, and the menu lock. One Session exists for a run of
// the window program (and of a kelvara-cli command); screen models receive it by reference.
#pragma once

#include <functional>
#include <string>

#include "accounts/level.h"
#include "store/startup.h"

namespace kelvara::screens {

// The program's last update, shown by the login screen and the about box.
inline constexpr const char* kVerDate = "2 กุมภาพันธ์ 2559 เวลา 19.20 น.";

struct Session {
    // Texts are UTF-8 here: they feed captions and message boxes.
    accounts::Level secure = accounts::Level::Administrator;  // level of the logged-in account
    std::string showuser;     // account name and level as shown in the window caption
    std::string userpicture;  // background picture of the logged-in account (a stored path)
    std::string xecode;       // account code of the logged-in account
    std::string xmonth;       // the working month, yymm
    std::string xverdate = kVerDate;
    // The salary editing screen's current item, for the screens it opens: the item code
    // ("P05"), the item's list text ("P05=รายการจ่ายP05") and the month-end date text (ddesc of
    // the ZAB record). The detail listing sets them too and gives them back when it closes.
    std::string fmoney;
    std::string fdesc;
    std::string xcaption;
    // The per-person amount screen's last search, read by the item person insert screen: the
    // field searched ("pcode", "fname" or "lname") and the text (UTF-8). Empty when there is none.
    std::string xxgo;
    std::string xedit;
    // Whether the item person insert screen added a row to the current item; and the code of the
    // person it added (empty when it closed without adding).
    bool xinsert = false;
    std::string xspcode;

    // Puts start-up's values in: the working month it found, and the values a run holds before
    // anyone logs in (administrator level, no account shown, no picture, this build's update
    // line). The other values are left as they are.
    void start(const store::StartupResult& startup) {
        secure = accounts::Level::Administrator;
        showuser.clear();
        userpicture.clear();
        xverdate = kVerDate;
        xmonth = startup.xmonth;
    }

    // ena: the menu lock. With the flag set the main window's menu bar and close box are disabled,
    // with it cleared enabled again. The main window installs the handler; without one the lock is
    // only recorded.
    std::function<void(bool locked)> on_lock;
    bool menu_locked = false;
    std::string ena(bool flag) {
        menu_locked = flag;
        if (on_lock) on_lock(flag);
        return {};
    }
};

}  // namespace kelvara::screens
