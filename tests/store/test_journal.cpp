// The rollback journal behind store::FileScope: what a rollback puts back, a journal left by a
// killed process, a second program beside a live operation, a rollback interrupted in turn, and a
// full disk during compute-all and during an import.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/fs.h"
#include "cli/commands.h"
#include "safety/audit.h"
#include "screens/dialogs.h"
#include "screens/salary_editing.h"
#include "screens/session.h"
#include "store/journal.h"
#include "store/store.h"
#include "support/data_folder.h"
#include "support/fault_fs.h"
#include "support/full_disk.h"
#include "support/snapshot.h"
#include "table/table.h"

namespace kelvara {
namespace {

namespace stdfs = std::filesystem;
using table::OpenMode;
using table::Table;
using testing::files_under;

const std::string kUndone =
    "งานที่ทำค้างไว้เมื่อโปรแกรมหยุดทำงานกลางคันถูกยกเลิกแล้ว ข้อมูลกลับเป็นเหมือนก่อนเริ่มงานนั้น";

nlink_t links_of(const stdfs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_nlink : 0;
}

// A journal on disk: a slot's folder with a list, or anything left in a slot's folder (the undo
// record of the last operation is no journal).
bool journals_left() {
    if (!stdfs::exists(store::journal_folder())) return false;
    for (const auto& e : stdfs::directory_iterator(store::journal_folder()))
        if (e.is_directory() && !stdfs::is_empty(e.path()) &&
            e.path().filename().string().rfind("undo", 0) != 0)
            return true;
    return false;
}

// A change to every row of a table, saved (a rename over the file, as every save does).
void change_table(const std::string& name) {
    Table t = store::open_table(name);
    table::RowId r = t.append_blank();
    t.set_text(r, 0, "X");
    t.save();
}

// `n` records of one operation for the audit trail.
std::vector<safety::audit::Change> changes(std::size_t n, const std::string& operation) {
    std::vector<safety::audit::Change> out;
    for (std::size_t i = 0; i < n; ++i)
        out.push_back({operation, "BSala", std::to_string(3100100000000 + i), "P04", "0.00",
                       std::to_string(i) + ".00"});
    return out;
}

std::size_t trail_records() { return safety::audit::read({}).size(); }

class JournalTest : public testing::FirstRunFolder {
  protected:
    // A child process; `body` runs in it, talking to the parent through two pipes.
    struct Child {
        pid_t pid = -1;
        int up[2] = {-1, -1}, down[2] = {-1, -1};
        explicit Child(std::function<void(Child&)> body) {
            if (::pipe(up) != 0 || ::pipe(down) != 0) throw std::runtime_error("pipe");
            pid = ::fork();
            if (pid == 0) {
                Table::close_all();
                try {
                    body(*this);
                } catch (...) {
                    ::_exit(3);
                }
                ::_exit(0);
            }
        }
        void tell_parent() { (void)!::write(up[1], "x", 1); }
        void wait_for_parent() {
            char c;
            (void)!::read(down[0], &c, 1);
        }
        void wait_for_child() {
            char c;
            (void)!::read(up[0], &c, 1);
        }
        void tell_child() { (void)!::write(down[1], "x", 1); }
        int status() {
            int s = 0;
            ::waitpid(pid, &s, 0);
            return WIFSIGNALED(s) ? -WTERMSIG(s) : WEXITSTATUS(s);
        }
    };
};

TEST_F(JournalTest, RollbackPutsBackWhatTheOperationChangedAndNothingElse) {
    const stdfs::path bsala = store::table_file("BSala"), bdesc = store::table_file("BDesc");
    const stdfs::path made = store::working_file("Made.xls");
    const auto before = files_under(root_);
    struct stat unchanged {};
    ASSERT_EQ(::stat(bdesc.c_str(), &unchanged), 0);
    {
        store::FileScope scope;
        scope.keep_tables({bsala, bdesc});
        scope.keep(made);
        // The original is a second name of the file, not a copy.
        EXPECT_EQ(links_of(bsala), 2u);
        change_table("BSala");
        fs::write_atomic(made, "new");
        EXPECT_EQ(links_of(bsala), 1u);
        EXPECT_TRUE(journals_left());
    }
    EXPECT_EQ(files_under(root_), before);
    EXPECT_FALSE(journals_left());
    // BDesc was not changed, so it was not touched either: still the same file.
    struct stat now {};
    ASSERT_EQ(::stat(bdesc.c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, unchanged.st_ino);
    EXPECT_EQ(links_of(bsala), 1u);

    {
        store::FileScope scope;
        scope.keep_table(bsala);
        scope.keep(made);
        change_table("BSala");
        fs::write_atomic(made, "new");
        scope.commit();
    }
    EXPECT_FALSE(journals_left());
    EXPECT_EQ(testing::slurp(made), "new");
    EXPECT_EQ(store::open_table("BSala", OpenMode::Shared).rows().size(), 1u);
}

// A scope inside another one of the process joins it: the inner commit leaves the job open (one
// journal), the outer end without commit puts back both steps, and a rollback of a step takes the
// whole job with it, after which nothing of the job can change a file or commit.
TEST_F(JournalTest, AScopeInsideAnotherJoinsItsJob) {
    const stdfs::path made = store::working_file("Made.xls"), other = store::working_file("B.xls");
    const auto before = files_under(root_);
    {
        store::FileScope job;
        EXPECT_TRUE(store::FileScope::under_way());
        {
            store::FileScope step;
            step.keep_table(store::table_file("BSala"));
            change_table("BSala");
            step.commit();
        }
        std::size_t slots = 0;
        for (const auto& e : stdfs::directory_iterator(store::journal_folder()))
            slots += e.is_directory() && stdfs::exists(e.path() / "list");
        EXPECT_EQ(slots, 1u);  // the step's original is in the job's journal, still guarded
        store::FileScope second;
        second.keep(made);
        fs::write_atomic(made, "new");
        second.commit();
        Table::close_all();
    }
    EXPECT_EQ(files_under(root_), before);
    EXPECT_FALSE(journals_left());
    EXPECT_FALSE(store::FileScope::under_way());

    {
        store::FileScope job;
        job.keep(made);
        fs::write_atomic(made, "first");
        {
            store::FileScope step;
            step.keep(other);
            fs::write_atomic(other, "second");
            step.rollback();  // the first step goes back with it
        }
        EXPECT_EQ(files_under(root_), before);
        store::FileScope late;
        EXPECT_THROW(late.keep(other), Error);
        EXPECT_THROW(job.commit(), Error);
    }
    EXPECT_EQ(files_under(root_), before);
    EXPECT_FALSE(journals_left());

    // After the job, a scope is a job of its own again; a committed job stays.
    {
        store::FileScope job;
        {
            store::FileScope step;
            step.keep(made);
            fs::write_atomic(made, "kept");
            step.commit();
        }
        job.commit();
    }
    EXPECT_EQ(testing::slurp(made), "kept");
    EXPECT_FALSE(journals_left());
}

TEST_F(JournalTest, AKilledOperationIsUndoneByTheNextStartWhichSaysSo) {
    const auto before = files_under(root_);
    Child child([](Child&) {
        store::FileScope scope;
        scope.keep_tables({store::table_file("BSala"), store::table_file("D01")});
        scope.keep(store::working_file("Made.xls"));
        change_table("BSala");
        fs::current().remove(store::table_file("D01"));
        fs::write_atomic(store::working_file("Made.xls"), "new");
        ::kill(::getpid(), SIGKILL);
    });
    ASSERT_EQ(child.status(), -SIGKILL);
    EXPECT_TRUE(journals_left());
    EXPECT_NE(files_under(root_), before);

    ::testing::internal::CaptureStdout();
    int status = cli::run_start({});
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, kUndone + "\n6903\n");
    EXPECT_EQ(files_under(root_), before);
    EXPECT_FALSE(journals_left());

    // Done once: the next start has nothing to say.
    ::testing::internal::CaptureStdout();
    cli::run_start({});
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "6903\n");
}

TEST_F(JournalTest, ASecondProgramNeverRollsBackOrOverwritesALiveOperation) {
    // The salary close holds the ledger while the import starts on the same data: the import is
    // refused before it reads anything, its rollback leaves the ledger alone, and the close's
    // commit stands.
    Child close([](Child& c) {
        store::FileScope scope;
        scope.keep_table(store::table_file("BSala"));
        change_table("BSala");
        c.tell_parent();
        c.wait_for_parent();
        scope.commit();
    });
    close.wait_for_child();
    const std::string committed = testing::slurp(store::table_file("BSala"));

    EXPECT_EQ(store::recover_interrupted().undone, 0);  // it is running: not rolled back
    EXPECT_EQ(testing::slurp(store::table_file("BSala")), committed);
    try {
        store::FileScope scope;
        scope.keep_tables({store::table_file("BDesc"), store::table_file("BSala")});
        ADD_FAILURE() << "took a table another program is changing";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::InUse);
        EXPECT_EQ(e.message(), "ตาราง BSala กำลังถูกใช้งานอยู่ในโปรแกรมอื่น");
    }
    close.tell_child();
    EXPECT_EQ(close.status(), 0);
    EXPECT_EQ(testing::slurp(store::table_file("BSala")), committed);
    EXPECT_EQ(store::recover_interrupted().undone, 0);
    EXPECT_EQ(testing::slurp(store::table_file("BSala")), committed);
    EXPECT_FALSE(journals_left());
}

TEST_F(JournalTest, ARollbackThatCannotFinishIsReportedAndFinishedByTheNextStart) {
    {
        store::FileScope scope;
        safety::audit::append(scope, changes(3, "old"));
        scope.commit();
    }
    const auto before = files_under(root_);
    bool finished = false;
    for (int step = 1; !finished && step < 100; ++step) {
        SCOPED_TRACE("rollback failing at step " + std::to_string(step));
        store::FileScope scope;
        scope.keep_tables({store::table_file("BSala"), store::table_file("BDesc")});
        scope.keep(store::working_file("Made.xls"));
        change_table("BSala");
        change_table("BDesc");
        fs::write_atomic(store::working_file("Made.xls"), "new");
        safety::audit::append(scope, changes(5, "rolled back"));
        testing::FaultFileSystem faults(step);
        try {
            fs::ScopedFileSystem scoped(faults);
            scope.rollback();
            finished = true;
        } catch (const Error& e) {
            EXPECT_NE(e.message().find("โปรแกรมจะทำต่อให้เมื่อเปิดครั้งถัดไป"), std::string::npos)
                << e.message();
        }
        // The next start: what is left is finished (or only tidied up, when just the last flush
        // had failed).
        const store::Recovery r = store::recover_interrupted();
        EXPECT_LE(r.undone, finished ? 0 : 1);
        EXPECT_EQ(r.unfinished, 0);
        EXPECT_EQ(files_under(root_), before);
        EXPECT_FALSE(journals_left());
    }
    EXPECT_TRUE(finished);
}

// The audit trail, appended to where it lies: a rollback in the process and the start after a
// killed one give it back byte for byte - from a trail the engine wrote, one with bytes after its
// end-of-file mark, and none at all - over appends of several write blocks; a commit keeps every
// record.
TEST_F(JournalTest, AnAppendInPlaceIsCutBackByARollbackAndByTheNextStart) {
    // An append of many changes writes one row of AuditRun and the changes to AuditChg.
    const stdfs::path trail = safety::audit::change_file();
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const std::vector<Case> cases = {
        {"none",
         [&] {
             stdfs::remove(trail);
             stdfs::remove(safety::audit::run_file());
         }},
        {"written by the engine",
         [&] {
             store::FileScope scope;
             safety::audit::append(scope, changes(3, "old"));
             scope.commit();
         }},
        {"bytes after the end-of-file mark",
         [&] { std::ofstream(trail, std::ios::binary | std::ios::app) << "\x1a\x1axyz"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        const auto before = files_under(root_);
        const std::size_t records = trail_records();
        struct stat was {};
        const bool existed = ::stat(trail.c_str(), &was) == 0;
        {
            store::FileScope scope;
            safety::audit::append(scope, changes(9000, "rolled back"));
            // Written where it lies: the same file, no second name of it, no copy beside it.
            struct stat now {};
            ASSERT_EQ(::stat(trail.c_str(), &now), 0);
            if (existed) EXPECT_EQ(now.st_ino, was.st_ino);
            EXPECT_EQ(now.st_nlink, 1u);
            EXPECT_EQ(trail_records(), records + 9000);
            Table::close_all();
        }
        EXPECT_EQ(files_under(root_), before);
        EXPECT_FALSE(journals_left());

        Child child([](Child&) {
            store::FileScope scope;
            safety::audit::append(scope, changes(9000, "killed"));
            ::kill(::getpid(), SIGKILL);
        });
        EXPECT_EQ(child.status(), -SIGKILL);
        const store::Recovery r = store::recover_interrupted();
        EXPECT_EQ(r.undone, 1);
        EXPECT_EQ(r.unfinished, 0);
        EXPECT_EQ(files_under(root_), before);
        EXPECT_FALSE(journals_left());

        {
            store::FileScope scope;
            safety::audit::append(scope, changes(2, "first"));
            safety::audit::append(scope, changes(5000, "second"));
            scope.commit();
        }
        const std::vector<safety::audit::Record> all = safety::audit::read({});
        ASSERT_EQ(all.size(), records + 5002);
        EXPECT_EQ(all[records].operation, "first");
        EXPECT_EQ(all.back().operation, "second");
        EXPECT_EQ(all.back().after, "4999.00");
        const std::string bytes = testing::slurp(trail);
        EXPECT_EQ(bytes.back(), '\x1a');
        EXPECT_EQ(bytes.size(), 161 + (records + 5002) * 62 + 1);
    }
}

// A trail that the operation keeps whole (a restore puts it back as a file) is appended to by a
// copy, which leaves what the journal kept alone; once appended to in place it cannot be kept
// whole any more.
TEST_F(JournalTest, ATrailKeptWholeIsAppendedToByACopy) {
    const std::vector<stdfs::path> trail = {safety::audit::run_file(),
                                            safety::audit::change_file()};
    {
        store::FileScope scope;
        safety::audit::append(scope, changes(3, "old"));
        scope.commit();
    }
    const auto before = files_under(root_);
    {
        store::FileScope scope;
        scope.keep_tables(trail);
        safety::audit::append(scope, changes(10, "copied"));
        EXPECT_EQ(trail_records(), 13u);
        Table::close_all();
    }
    EXPECT_EQ(files_under(root_), before);
    {
        store::FileScope outer;
        outer.keep_tables(trail);
        store::FileScope inner;
        safety::audit::append(inner, changes(10, "copied"));
        inner.commit();
        EXPECT_EQ(trail_records(), 13u);
        Table::close_all();
    }
    EXPECT_EQ(files_under(root_), before);
    {
        store::FileScope scope;
        safety::audit::append(scope, changes(1, "in place"));
        EXPECT_THROW(scope.keep_table(safety::audit::run_file()), std::logic_error);
        store::FileScope inner;
        EXPECT_THROW(inner.keep(safety::audit::run_file()), std::logic_error);
    }
    EXPECT_EQ(files_under(root_), before);
    EXPECT_FALSE(journals_left());
}

using testing::FullDisk;

TEST_F(JournalTest, AFullDiskDuringComputeAllLeavesTheDataAsBefore) {
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(cli::run_convert({(root_ / "Salary" / "Download" / "PNSR_demo.txt").string()}), 0);
    ::testing::internal::GetCapturedStdout();
    Table::close_all();
    screens::ScriptedDialogs dialogs;
    screens::Session session;
    session.xmonth = store::read_xmonth().value_or("");
    screens::SalaryEditing screen(dialogs, session);
    screen.open();
    const auto before = files_under(root_);
    bool completed = false;
    int tries = 0;
    for (std::size_t free = 0; !completed && free < (64u << 20); free += 1024 + free / 4, ++tries) {
        SCOPED_TRACE("free bytes " + std::to_string(free));
        FullDisk disk(free);
        {
            fs::ScopedFileSystem scoped(disk);
            try {
                screen.compute_all();
                completed = true;
            } catch (const Error& e) {
                EXPECT_NE(e.message().find("No space left"), std::string::npos) << e.message();
            }
        }
        if (!completed) {
            ASSERT_TRUE(disk.full());
            ASSERT_EQ(files_under(root_), before);
            ASSERT_FALSE(journals_left());
            ASSERT_TRUE(screen.is_open());
        }
    }
    EXPECT_TRUE(completed);
    EXPECT_GT(tries, 5);
}

TEST_F(JournalTest, AFullDiskDuringAnImportLeavesTheDataAsBefore) {
    const std::string file = (root_ / "Salary" / "Download" / "PNSR_demo.txt").string();
    // The data: the data folder and the month's work folder (the import's readings write working
    // tables in \Salary first).
    auto data = [this] {
        testing::Files out;
        for (const char* dir : {"Salary/Bdat", "b6903"})
            if (stdfs::exists(root_ / dir))
                for (auto& [name, bytes] : files_under(root_ / dir))
                    out[std::string(dir) + "/" + name] = bytes;
        return out;
    };
    const auto before = data();
    bool completed = false;
    int tries = 0;
    for (std::size_t free = 0; !completed && free < (64u << 20); free += 2048 + free / 4, ++tries) {
        SCOPED_TRACE("free bytes " + std::to_string(free));
        FullDisk disk(free);
        ::testing::internal::CaptureStdout();
        int status = 1;
        try {
            fs::ScopedFileSystem scoped(disk);
            status = cli::run_convert({file});
        } catch (const Error& e) {
            EXPECT_NE(e.message().find("No space left"), std::string::npos) << e.message();
        }
        const std::string out = ::testing::internal::GetCapturedStdout();
        Table::close_all();
        completed = status == 0;
        if (!completed) {
            ASSERT_TRUE(disk.full()) << out;
            ASSERT_EQ(data(), before) << out;
            ASSERT_FALSE(journals_left());
        }
    }
    EXPECT_TRUE(completed);
    EXPECT_GT(tries, 5);
    EXPECT_NE(data(), before);
}

}  // namespace
}  // namespace kelvara
