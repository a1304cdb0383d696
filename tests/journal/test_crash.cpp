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
#include "ledger/persons.h"
#include "screens/register_conversion.h"
#include "screens/item_maintenance.h"
#include "screens/salary_editing.h"
#include "screens/dialogs.h"
#include "screens/session.h"
#include "store/startup.h"
#include "store/store.h"
#include "support/crash_fs.h"
#include "support/data_folder.h"
#include "table/table.h"
#include "support/snapshot.h"

namespace kelvara {
namespace {

namespace stdfs = std::filesystem;
using testing::differences;
using testing::Files;
using testing::files_under;

// One step of a screen: `prepare` brings the screen to it (not counted, not killed), `run` is
// the step.
struct Step {
    std::function<void()> prepare;
    std::function<void()> run;
};

class CrashTest : public testing::FirstRunFolder {
  protected:
    void SetUp() override {
        // Kills and power failures are made by the seam, not by the disk: a folder in memory,
        // where there is one, keeps the many flushes of the loops cheap.
        std::error_code ec;
        if (stdfs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) {
            const char* old = std::getenv("TMPDIR");
            saved_tmpdir_ = old ? old : "";
            had_tmpdir_ = old != nullptr;
            ::setenv("TMPDIR", "/dev/shm", 1);
        }
        FirstRunFolder::SetUp();
        work_folder_.emplace("crash");
        work_ = work_folder_->path();
    }
    void TearDown() override {
        FirstRunFolder::TearDown();
        work_folder_.reset();
        if (had_tmpdir_)
            ::setenv("TMPDIR", saved_tmpdir_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

    // The demo register imported: the ledger and the item tables have persons.
    void import_demo_register() {
        ::testing::internal::CaptureStdout();
        int status = cli::run_convert({(root_ / "Salary" / "Download" / "PNSR_demo.txt").string()});
        std::string out = ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(status, 0) << out;
        table::Table::close_all();
    }

    void restore(const stdfs::path& from) {
        table::Table::close_all();
        stdfs::remove_all(root_);
        stdfs::copy(from, root_, stdfs::copy_options::recursive);
    }

    // Runs the step in a child, killed after write `kill_at` (0: never). Returns the number of
    // writes the step made when it completed, -1 when it was killed.
    int in_child(const Step& step, int kill_at, bool power_loss) {
        int pipefd[2];
        if (::pipe(pipefd) != 0) return -2;
        const stdfs::path stash = work_ / "stash";
        stdfs::remove_all(stash);
        stdfs::create_directories(stash);
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(pipefd[0]);
            int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            int steps = -3;
            try {
                table::Table::close_all();
                step.prepare();
                testing::CrashFileSystem crash(kill_at, power_loss, stash);
                {
                    fs::ScopedFileSystem scoped(crash);
                    step.run();
                }
                steps = crash.steps();
            } catch (...) {
                steps = -4;
            }
            (void)!::write(pipefd[1], &steps, sizeof steps);
            ::_exit(0);
        }
        ::close(pipefd[1]);
        int steps = -1;
        if (::read(pipefd[0], &steps, sizeof steps) != sizeof steps) steps = -1;
        ::close(pipefd[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return steps;
    }

    // What a start (kelvara-cli start, the window program) leaves.
    Files after_start() {
        table::Table::close_all();
        store::StartupResult start = store::run_startup();
        table::Table::close_all();
        if (stdfs::exists(store::journal_folder()))
            for (const auto& e : stdfs::directory_iterator(store::journal_folder()))
                EXPECT_FALSE(e.is_directory() && !stdfs::is_empty(e.path()) &&
                             e.path().filename().string().rfind("undo", 0) != 0)
                    << "journal left: " << e.path();
        last_recovery_ = start.recovery;
        return files_under(root_);
    }

    // The loop: every k until the step completes, killed or with the power lost.
    void crash_every_write(const Step& step, bool power_loss, int min_writes) {
        const stdfs::path pristine = work_ / "pristine";
        stdfs::remove_all(pristine);
        stdfs::copy(root_, pristine, stdfs::copy_options::recursive);

        ASSERT_EQ(in_child({step.prepare, [] {}}, 0, false), 0);
        const Files before = after_start();
        restore(pristine);
        const int writes = in_child(step, 0, false);
        ASSERT_GE(writes, min_writes);
        const Files after = after_start();
        ASSERT_NE(before, after);

        int undone = 0;
        for (int k = 1; k <= writes; ++k) {
            restore(pristine);
            const int got = in_child(step, k, power_loss);
            ASSERT_EQ(got, -1) << "not killed at write " << k;
            const Files now = after_start();
            undone += last_recovery_.undone;
            ASSERT_EQ(last_recovery_.unfinished, 0);
            ASSERT_TRUE(now == before || now == after)
                << "killed at write " << k << " of " << writes << ": as before but"
                << differences(before, now) << "; as after but" << differences(after, now);
        }
        EXPECT_GT(undone, 0);
        restore(pristine);
    }

    std::optional<testing::TempFolder> work_folder_;
    stdfs::path work_;
    std::string saved_tmpdir_;
    bool had_tmpdir_ = false;
    store::Recovery last_recovery_;
    screens::ScriptedDialogs dialogs_;
    screens::Session session_;
};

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
    Step save{[] {},
              [] {
                  table::Table ledger = store::open_table("BSala");
                  const std::string pcode = ledger.text(0, "pcode");
                  const table::RowId row = *ledger::find_person(ledger, pcode);
                  ledger::set_person_amounts(ledger, row, {"001", "x", "y", "x  y"},
                                             {{"P04", 12345}});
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
