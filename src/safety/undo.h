// The user's undo of the last operation, as the screens and commands offer it: the tables go back
// as they were before it (through the undo record of store/undo.h), while the audit trail keeps its
// records and gains one of the undo. Screens and commands read the record (store::last_operation,
// changed_since) to ask before it, and undo through this.
#pragma once

#include <string>

namespace kelvara::safety {

// The menu entry's and the command's caption.
inline constexpr const char* kUndoCaption = "ย้อนการทำงานล่าสุด";

// Undoes the last operation (see store::undo_last_operation) and returns its name as shown.
std::string undo_last();

}  // namespace kelvara::safety
