// kelvara-cli undo: names the last operation that changed the month; with --yes undoes it.
#include <iostream>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "safety/audit.h"
#include "safety/undo.h"
#include "store/undo.h"

namespace kelvara::cli {

int run_undo(const Args& args) {
    const Command& me = find_command("undo");
    bool yes = false;
    for (const std::string& a : args) {
        if (a == "--yes")
            yes = true;
        else
            return usage_error(me, "unknown argument " + a);
    }
    const std::optional<store::UndoRecord> record = store::last_operation();
    if (!record) {
        std::cout << "ไม่มีการทำงานที่ย้อนได้ (ย้อนได้เฉพาะการทำงานล่าสุดเพียงครั้งเดียว)\n";
        return 1;
    }
    if (!yes) {
        std::cout << "การทำงานล่าสุด: " << record->shown() << " เมื่อ " << record->when << " โดย "
                  << record->account << "\n";
        for (const store::UndoFile& f : record->files) std::cout << "  " << f.path.string() << "\n";
        const auto changed = store::changed_since(*record, safety::audit::trail_files());
        if (!changed.empty())
            std::cout << "ย้อนไม่ได้ เพราะแฟ้ม " << changed.front().string()
                      << " ถูกเปลี่ยนแปลงไปแล้วหลังจากนั้น\n";
        else
            std::cout << "สั่ง kelvara-cli undo --yes เพื่อย้อนการทำงานนี้\n";
        return 0;
    }
    const std::string done = safety::undo_last();
    std::cout << "ย้อน \"" << done << "\" แล้ว ข้อมูลกลับเป็นเหมือนก่อนการทำงานนั้น\n";
    return 0;
}

}  // namespace kelvara::cli
