// The crash loop of the journal's tests: a child process runs one step and is killed (SIGKILL)
// right after its k-th file-system write, for every k until the step completes, or loses the
// power there; then a start-up runs, and every file under the root must be as before the step or
// as after it, byte for byte, and the month's money holds its invariants.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/fs.h"
#include "cli/commands.h"
#include "screens/dialogs.h"
#include "screens/session.h"
#include "store/journal.h"
#include "store/startup.h"
#include "store/store.h"
#include "support/crash_fs.h"
#include "support/data_folder.h"
#include "support/ledger_invariants.h"
#include "support/snapshot.h"
#include "table/table.h"

namespace kelvara::testing {

namespace stdfs = std::filesystem;

// One step of a screen: `prepare` brings the screen to it (not counted, not killed), `run` is
// the step.
struct Step {
    std::function<void()> prepare;
    std::function<void()> run;
};

class CrashTest : public FirstRunFolder {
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
                CrashFileSystem crash(kill_at, power_loss, stash);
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
        if (invariants) {
            ASSERT_EQ(invariants(), "") << "after the step";
        }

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
            if (invariants) {
                ASSERT_EQ(invariants(), "") << "killed at write " << k;
            }
        }
        EXPECT_GT(undone, 0);
        restore(pristine);
    }

    // What must hold after the step and after each recovery ("" when it holds): the ledger's
    // invariants unless a test says otherwise; nothing when empty.
    std::function<std::string()> invariants = [] { return ledger_invariant_faults(); };

    std::optional<TempFolder> work_folder_;
    stdfs::path work_;
    std::string saved_tmpdir_;
    bool had_tmpdir_ = false;
    store::Recovery last_recovery_;
    screens::ScriptedDialogs dialogs_;
    screens::Session session_;
};

}  // namespace kelvara::testing
