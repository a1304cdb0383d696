// Start-up: what the program does between being started and showing the login screen, shared by
// the window program and `kelvara-cli start`. It sets the program-wide values, creates the data
// folder and the system's own tables when missing, takes the reference tables over from the
// sibling salary system on the first run, sets the first working month, cleans the person register
// and the ledger, and says which screen comes next.
//
// The first run (no DateCfg in the data folder, a datecfg in \Salary\Dat) changes many tables; if
// any step of it fails, every table it touched is put back as it was and the error is thrown, so
// that the next start runs the first run again from the beginning. The later steps (cleaning, the
// m01 column) write one table each, atomically.
#pragma once

#include <string>

#include "store/journal.h"
#include "store/store.h"

namespace kelvara::store {

struct StartupResult {
    // DateCfg exists in the data folder: the login screen comes next. Otherwise the first-run
    // restore screen, which brings a backup of the sibling salary system in.
    bool has_datecfg = false;
    // This start took the reference tables over and set the first working month.
    bool first_run = false;
    // The working month yymm, empty without DateCfg.
    std::string xmonth;
    // The operations of ended processes that this start rolled back before it read a table
    // (recovery_message() says it to the user).
    Recovery recovery;
    // The root that users other than its owner may enter, named by open_root_notice(); empty
    // when it is the owner's only.
    stdfs::path open_root;
};

// The notice about a root open to others ("" for none): its tables hold identification numbers
// and bank accounts.
std::string open_root_notice(const StartupResult& result);

// Whether run_startup() repairs the ledger BSala (the m01 column, the rows without a person):
// LedgerRepair::ByCaller leaves it to a command that opens the ledger right after and repairs it
// there (the salary screen's opening: clean_person_rows(), and its layout rebuild adds m01), so
// that such a command reads the ledger once.
enum class LedgerRepair { Now, ByCaller };

// Drops the rows of a person table (SalaCode, BSala) that have neither a 13-character pcode nor
// a name, and packs it (kept in `scope` first, and only when a row goes). A table without one of
// pcode, fname and lname is left alone. Part of run_startup().
void clean_person_rows(table::Table& t, FileScope& scope);

// Runs start-up against the current root (paths::root()). It first rolls back what operations
// of ended processes left half done (recover_interrupted()). Closes every open table first and
// leaves every table closed. Throws kelvara::Error when a table cannot be read or written. The
// program-wide values are the caller's: it puts the working month into its session.
StartupResult run_startup(LedgerRepair ledger = LedgerRepair::Now);

// The pictures the program brings along (window icon, default background, default account
// picture), written into \Salary\Pic when missing. Part of run_startup().
void install_pictures();

}  // namespace kelvara::store
