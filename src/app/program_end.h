// pidcom, the one way the window program ends: it stops the event loop (every nested loop of an
// open message box included); main() then closes every table, erases the sort files and returns.
#pragma once

namespace kelvara::app {

void pidcom();

// True once pidcom has been called in this run.
bool pidcom_called();

}  // namespace kelvara::app
