// Qt's own diagnostics in kelvara-cli: the report painter starts Qt without a window, and Qt then
// warns about things that concern no user of the command line ("QStandardPaths: XDG_RUNTIME_DIR
// not set", missing font families, ...). The command line prints only its own messages.
#pragma once

namespace kelvara::cli {

// Drops Qt's debug, info and warning messages for the rest of the process (a fatal one is still
// printed before Qt ends the program). KELVARA_QT_MESSAGES=1 in the environment keeps them, for
// whoever looks into a problem of Qt's.
void silence_qt_messages();

}  // namespace kelvara::cli
