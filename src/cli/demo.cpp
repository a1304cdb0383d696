// kelvara-cli demo: writes the demo office (demo/office.h) and says where, and the initial
// administrator password it made, this once.
#include <iostream>

#include "accounts/passwords.h"
#include "base/paths.h"
#include "cli/commands.h"
#include "demo/office.h"

namespace kelvara::cli {

int run_demo(const Args& args) {
    if (!args.empty()) return usage_error(find_command("demo"), "demo takes no arguments");
    demo::Office office = demo::write_office();
    if (!office.written) {
        std::cout << "มีโฟลเดอร์ " << office.dat.string() << " อยู่แล้ว ไม่ได้เขียนข้อมูลตัวอย่างทับ\n";
        return 0;
    }
    std::cout << "เขียนข้อมูลตัวอย่างไว้ที่ " << paths::root().string() << " เรียบร้อยแล้ว\n";
    if (!office.admin_password.empty()) {
        std::cout << "รหัสผ่านเริ่มต้นของผู้ใช้ administrator คือ  " << office.admin_password
                  << "  (แสดงครั้งเดียวเท่านั้น โปรดจดไว้)\n";
        accounts::wipe(office.admin_password);
    }
    return 0;
}

}  // namespace kelvara::cli
