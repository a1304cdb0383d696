// The first start of the window program on a new machine, before the login screen: the
// administrator's password is set in the window (typed twice, stored as `kelvara-cli setup`
// stores it: its Argon2id digest in the installation settings), and the data are started from
// the sibling system's reference tables in \Salary\Dat, from its SD archive (the first-run restore
// screen) or from the demo office. Each way ends with start-up run again; the login screen comes
// once the data have their working month.
#pragma once

#include <filesystem>
#include <string>

#include "screens/dialogs.h"
#include "screens/session.h"
#include "store/startup.h"

namespace kelvara::screens {

class FirstStart {
  public:
    static constexpr const char* kPasswordCaption = "กำหนดรหัสผ่านผู้ดูแลระบบ";
    static constexpr const char* kPasswordIntro =
        "ติดตั้งโปรแกรมครั้งแรก: กำหนดรหัสผ่านของผู้ใช้ administrator (ผู้ดูแลระบบ) "
        "ซึ่งใช้เข้าสู่ระบบครั้งแรก แล้วเปลี่ยนหรือเพิ่มผู้ใช้ได้ที่เมนู \"กำหนดผู้ใช้ระบบ\"";
    static constexpr const char* kPasswordBox = "รหัสผ่าน";
    static constexpr const char* kRepeatBox = "พิมพ์รหัสผ่านอีกครั้ง";
    static constexpr int kLeastPassword = 8;
    // kPasswordIntro with the least length of a password.
    static std::string password_intro();

    static constexpr const char* kStartCaption = "เริ่มต้นระบบ";
    static constexpr const char* kStartIntro = "ยังไม่มีข้อมูลกำหนดเดือนในเครื่องนี้ เลือกวิธีเริ่มต้นระบบ";
    static constexpr const char* kFromDat = "เริ่มจากแฟ้มอ้างอิงของระบบ Velmira";
    static constexpr const char* kFromArchive = "นำข้อมูลจากแฟ้มสำรอง SD ของระบบ Velmira";
    static constexpr const char* kFromDemo = "เริ่มด้วยสำนักงานตัวอย่าง";
    static constexpr const char* kFromArchiveLine = "แฟ้ม SDxxxxxx.ZIP ที่สำรองจากระบบ Velmira";
    static constexpr const char* kFromDemoLine =
        "ข้อมูลสมมติของสำนักงานตัวอย่าง สำหรับทดลองใช้โปรแกรม (ไม่ใช่ข้อมูลจริงของผู้ใด)";
    // The demo office was not written: its folder `dat` is there already.
    static std::string demo_folder_taken(const std::filesystem::path& dat);

    FirstStart(Dialogs& dialogs, Session& session, store::StartupResult& start);

    // The password is still to be set: the installation has no initial password and the table
    // `user` holds no account (so no login could succeed).
    static bool needs_password();
    // "บันทึก": both typings the same, at least kLeastPassword characters, not blank; else the
    // reason is told and false returned. Stores the digest; the typings are wiped in both cases.
    bool set_password(std::string& first, std::string& second);

    // The data have their working month: the login screen comes next.
    bool ready() const { return start_.has_datecfg; }

    // The sibling system's folder (\Salary\Dat) and whether it holds the datecfg start-up takes
    // over; why the way is closed when it does not.
    static std::filesystem::path reference_folder();
    static bool reference_tables_found();
    std::string from_dat_line() const;
    std::string from_dat_disabled_reason() const;

    // Runs start-up again (after the reference tables, an SD archive or the demo office were put
    // in place) and puts the working month into the session. True when the data are ready; the
    // reason is told otherwise. kelvara::Error is told, not thrown.
    bool start_again();

  private:
    Dialogs& dialogs_;
    Session& session_;
    store::StartupResult& start_;
};

}  // namespace kelvara::screens
