// The login screen: a user name, a password and two buttons. It ends either with a successful
// login (the caller then hides it, shows the main window, installs the menu and opens the
// background screen) or with the program's end. All texts here are UTF-8; the table `user` holds
// CP874.
#pragma once

#include <string>

#include "screens/dialogs.h"
#include "screens/session.h"

namespace kelvara::screens {

class Login {
  public:
    // The box captions are the system's own, in English; the buttons are captions::kOk and
    // captions::kClose.
    static constexpr const char* kUserNameCaption = "User Name";
    static constexpr const char* kPasswordCaption = "Password";

    // What the caller does after a button.
    enum class Outcome {
        Stay,        // the screen stays open (a failed attempt, the boxes keep their text)
        LoggedIn,    // close the login screen and show the main window
        EndProgram,  // end the program (pidcom)
    };

    // `dialogs` and `session` must outlive the model. Nothing is read until open().
    Login(Dialogs& dialogs, Session& session);

    // The boxes, written by the caller as the user types. Both are empty on opening.
    std::string user_name;
    std::string password;  // shown as "*"; never logged; wiped when the screen is done with it

    // The main window's caption. The caller sets its present text before ok(); after a successful
    // login it holds the new caption (present text trimmed, then "  ผู้ใช้ระบบปัจจุบันคือ " and
    // showuser).
    std::string main_caption;

    // "อัพเดทวันที่ " followed by the session's xverdate.
    std::string update_line() const;

    // Failed or counted presses of "ตกลง" so far.
    int attempts() const { return attempts_; }

    // Makes sure the table `user` holds an account: when it is missing or empty, the default
    // administrator account is created with the initial password digest of the installation
    // settings. Without that setting nothing is created, the installation message is shown and
    // false is returned (no login can succeed then). Resets the boxes and the counter.
    // A table that cannot be read or written throws kelvara::Error.
    bool open();

    // "ตกลง". On success the session's xecode, secure, showuser and userpicture are set (UTF-8).
    // A failure wipes the password and shows the refusal; the second failure warns that the next
    // one ends the program, and the third failure ends it.
    // Calls open() first when it has not been called.
    Outcome ok();

    // "ปิด": the program ends at once.
    Outcome close() { return Outcome::EndProgram; }

  private:
    Dialogs& dialogs_;
    Session& session_;
    int attempts_ = 0;
    bool opened_ = false;
};

// Messages of the login screen.
inline constexpr const char* kLoginRefused = "ท่านไม่ได้รับอนุญาตให้ใช้ระบบ กรุณาใส่ใหม่";
inline constexpr const char* kLoginLastTry =
    "ท่านไม่ได้รับอนุญาตให้ใช้ระบบ กรุณาใส่ใหม่ (เหลืออีก 1 ครั้ง หากไม่ถูกต้องอีก ระบบจะปิด)";
inline constexpr const char* kLoginEnds = "ท่านไม่ได้รับอนุญาตให้ใช้ระบบ ระบบจะปิด";
inline constexpr const char* kInstallUnfinished =
    "ยังไม่ได้ติดตั้งโปรแกรมให้เสร็จ กรุณากำหนดรหัสผ่านผู้ดูแลระบบด้วย kelvara-cli setup";

}  // namespace kelvara::screens
