// Undo of the last operation for the screens and commands: the tables go back as they were
// before it, the audit trail keeps its records and gains one of the undo.
#pragma once

#include <string>

namespace kelvara::safety {

// The menu entry's and the command's caption.
inline constexpr const char* kUndoCaption = "ย้อนการทำงานล่าสุด";

// Undoes the last operation (see store::undo_last_operation) and returns its name as shown.
std::string undo_last();

}  // namespace kelvara::safety
