#include "safety/undo.h"

#include "safety/audit.h"
#include "store/journal.h"
#include "store/undo.h"

namespace kelvara::safety {

std::string undo_last() {
    return store::undo_last_operation(
        audit::trail_files(), [](store::FileScope& scope, const store::UndoRecord& record) {
            audit::append(scope, {{"ย้อนการทำงาน", "", "", "", record.shown(),
                                   "ย้อนแล้ว (ทำเมื่อ " + record.when + ")"}});
        });
}

}  // namespace kelvara::safety
