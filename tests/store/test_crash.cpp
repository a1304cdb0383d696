// Operations over several tables killed part-way. A child process runs one step of a screen and
// is killed (SIGKILL) right after its k-th file-system write, for every k until the step completes;
// then a start-up runs, and every file of the data must be as before the step or as after it, byte
// for byte. The same with a power failure at that write (what no flush had made durable is lost).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "base/fs.h"
#include "base/paths.h"
#include "cli/commands.h"
#include "crash_loop.h"
#include "ledger/persons.h"
#include "screens/dialogs.h"
#include "screens/item_maintenance.h"
#include "screens/register_conversion.h"
#include "screens/salary_editing.h"
#include "screens/session.h"
#include "store/startup.h"
#include "store/store.h"
#include "support/data_folder.h"
#include "support/snapshot.h"
#include "table/table.h"

namespace kelvara {
namespace {

namespace stdfs = std::filesystem;
using testing::CrashTest;
using testing::Step;

// The register import of the conversion screen.
Step register_import(const stdfs::path& register_file, screens::ScriptedDialogs& dialogs,
                     screens::Session& session) {
    auto screen = std::make_shared<std::unique_ptr<screens::RegisterConversion>>();
    return {[=, &dialogs, &session] {
                session.xmonth = store::read_xmonth().value_or("");
                *screen = std::make_unique<screens::RegisterConversion>(dialogs, session);
                screens::RegisterConversion& s = **screen;
                s.open();
                s.choose_format(0);
                s.choose_kind(0);
                s.set_replace(true);
                dialogs.file_answers.push_back(register_file);
                s.browse();
                if (!s.receive() || !s.check() || !s.show_all())
                    throw std::runtime_error("reading");
            },
            [screen] {
                if (!(*screen)->import()) throw std::runtime_error("import");
            }};
}

TEST_F(CrashTest, RegisterImportIsAllOrNothing) {
    for (bool power_loss : {false, true}) {
        SCOPED_TRACE(power_loss ? "power loss" : "kill");
        crash_every_write(
            register_import(root_ / "Salary" / "Download" / "PNSR_demo.txt", dialogs_, session_),
            power_loss, 20);
    }
}

// The salary screen opened (not counted) and one of its steps.
Step salary_step(screens::ScriptedDialogs& dialogs, screens::Session& session,
                 void (*step)(screens::SalaryEditing&)) {
    auto screen = std::make_shared<std::unique_ptr<screens::SalaryEditing>>();
    return {[screen, &dialogs, &session] {
                session.xmonth = store::read_xmonth().value_or("");
                *screen = std::make_unique<screens::SalaryEditing>(dialogs, session);
                (*screen)->open();
            },
            [screen, step] { step(**screen); }};
}

TEST_F(CrashTest, SalaryOpenIsAllOrNothing) {
    import_demo_register();
    // The first open after an import rebuilds the ledger's layout and rewrites the catalogue.
    Step open{[] {},
              [this] {
                  session_.xmonth = store::read_xmonth().value_or("");
                  screens::SalaryEditing(dialogs_, session_).open();
              }};
    for (bool power_loss : {false, true}) {
        SCOPED_TRACE(power_loss ? "power loss" : "kill");
        crash_every_write(open, power_loss, 5);
    }
}

TEST_F(CrashTest, SalaryComputeAllIsAllOrNothing) {
    import_demo_register();
    for (bool power_loss : {false, true}) {
        SCOPED_TRACE(power_loss ? "power loss" : "kill");
        crash_every_write(
            salary_step(dialogs_, session_, [](screens::SalaryEditing& s) { s.compute_all(); }),
            power_loss, 20);
    }
}

TEST_F(CrashTest, SalaryCloseIsAllOrNothing) {
    import_demo_register();
    for (bool power_loss : {false, true}) {
        SCOPED_TRACE(power_loss ? "power loss" : "kill");
        crash_every_write(
            salary_step(dialogs_, session_, [](screens::SalaryEditing& s) { s.close(); }),
            power_loss, 20);
    }
}

// A per-person amount save: the ledger and the item table replaced, the audit trail appended to
// where it lies (its records of the import before it).
TEST_F(CrashTest, AnAmountSaveAndItsAuditRecordAreAllOrNothing) {
    import_demo_register();
    Step save{
        [] {},
        [] {
            table::Table ledger = store::open_table("BSala");
            const std::string pcode = ledger.text(0, "pcode");
            const table::RowId row = *ledger::find_person(ledger, pcode);
            ledger::set_person_amounts(ledger, row, {"001", "x", "y", "x  y"}, {{"P04", 12345}});
            ledger.close();
        }};
    for (bool power_loss : {false, true}) {
        SCOPED_TRACE(power_loss ? "power loss" : "kill");
        crash_every_write(save, power_loss, 10);
    }
}

TEST_F(CrashTest, ItemAddIsAllOrNothingInBothSteps) {
    import_demo_register();
    auto screen = std::make_shared<std::unique_ptr<screens::ItemMaintenance>>();
    auto add = [this, screen] {
        *screen = std::make_unique<screens::ItemMaintenance>(dialogs_, session_);
        (*screen)->open();
        (*screen)->choose_side('P');
        (*screen)->add();
    };
    for (bool power_loss : {false, true}) {
        SCOPED_TRACE(power_loss ? "power loss" : "kill");
        crash_every_write({add, [screen] { (*screen)->save(); }}, power_loss, 5);
        crash_every_write({[add, screen] {
                               add();
                               (*screen)->save();
                           },
                           [screen] { (*screen)->close(); }},
                          power_loss, 5);
    }
}

}  // namespace
}  // namespace kelvara
