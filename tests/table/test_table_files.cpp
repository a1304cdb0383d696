// Locks between processes, writes that fail part-way, and damaged files.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "base/cp874.h"
#include "base/error.h"
#include "base/fs.h"
#include "support/fault_fs.h"
#include "table/table.h"
#include "table_test_support.h"

namespace kelvara::table {
namespace {

using kelvara::testing::FaultFileSystem;
using kelvara::testing::read_bytes;
using kelvara::testing::TableTest;
using kelvara::testing::write_bytes;

constexpr int kOpened = 0, kInUse = 10, kOtherError = 11;

// Another process, made by fork(). It forgets the tables this process has open (closing its
// copies of the lock descriptors does not release this process's locks), so what it opens it
// opens on its own. It reports through its exit code and leaves with _exit, past gtest.
class Child {
  public:
    explicit Child(std::function<int(Child&)> body) {
        if (::pipe(to_child_) != 0 || ::pipe(to_parent_) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            int rc = kOtherError;
            try {
                Table::close_all();
                rc = body(*this);
            } catch (const Error& e) {
                rc = e.kind() == ErrorKind::InUse ? kInUse : kOtherError;
            } catch (...) {
            }
            ::_exit(rc);
        }
    }
    // Child side: tell the parent, wait for its answer.
    void signal_parent() { (void)!::write(to_parent_[1], "x", 1); }
    void wait_for_parent() {
        char c;
        (void)!::read(to_child_[0], &c, 1);
    }
    // Parent side.
    void wait_for_child() {
        char c;
        (void)!::read(to_parent_[0], &c, 1);
    }
    void release() { (void)!::write(to_child_[1], "x", 1); }
    int exit_code() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    int to_child_[2], to_parent_[2];
    pid_t pid_ = -1;
};

int try_open(const stdfs::path& p, OpenMode mode) {
    return Child([&](Child&) {
               Table::open(p, mode);
               return kOpened;
           })
        .exit_code();
}

Table small_table(const stdfs::path& p) {
    Table t = Table::create(p, {Field::C("pcode", 13), Field::N("money", 12, 2)});
    for (int i = 0; i < 3; ++i) {
        RowId r = t.append_blank();
        t.set_text(r, 0, "310010012345" + std::to_string(i));
        t.set_money(r, 1, 100 * (i + 1));
    }
    t.save();
    return t;
}

TEST_F(TableTest, ExclusiveOpenKeepsOtherProcessesOutAcrossSaves) {
    auto p = dir / "BSala.dbf";
    Table t = small_table(p);
    EXPECT_TRUE(stdfs::exists(dir / ".BSala.dbf.lck"));
    EXPECT_EQ(try_open(p, OpenMode::Exclusive), kInUse);
    EXPECT_EQ(try_open(p, OpenMode::Shared), kInUse);
    t.set_money(0, 1, 5);
    t.save();  // renames a new file over the table; the lock file stays
    EXPECT_EQ(try_open(p, OpenMode::Exclusive), kInUse);
    t.restructure({Field::C("pcode", 13), Field::N("money", 15, 2)});
    EXPECT_EQ(try_open(p, OpenMode::Shared), kInUse);
    t.close();
    EXPECT_EQ(try_open(p, OpenMode::Exclusive), kOpened);

    Child holder([&](Child& c) {
        Table held = Table::open(p);
        c.signal_parent();
        c.wait_for_parent();
        return kOpened;
    });
    holder.wait_for_child();
    try {
        Table::open(p, OpenMode::Shared);
        ADD_FAILURE() << "opened a table another process holds";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::InUse);
        EXPECT_EQ(e.message(), "ตาราง BSala กำลังถูกใช้งานอยู่ในโปรแกรมอื่น");
    }
    EXPECT_THROW(Table::create(p, {Field::C("a", 1)}), Error);
    holder.release();
    EXPECT_EQ(holder.exit_code(), kOpened);
    EXPECT_EQ(Table::open(p).all_row_count(), 3u);
}

TEST_F(TableTest, SharedOpensAdmitEachOtherAndUpgradeOnlyWhenAlone) {
    auto p = dir / "BSala.dbf";
    small_table(p).close();
    Table t = Table::open(p, OpenMode::Shared);
    EXPECT_EQ(try_open(p, OpenMode::Shared), kOpened);
    EXPECT_EQ(try_open(p, OpenMode::Exclusive), kInUse);

    Child reader([&](Child& c) {
        Table held = Table::open(p, OpenMode::Shared);
        c.signal_parent();
        c.wait_for_parent();
        return kOpened;
    });
    reader.wait_for_child();
    t.delete_row(0);
    for (auto op : {+[](Table& x) { x.pack(); }, +[](Table& x) { x.save(); }}) {
        try {
            op(t);
            ADD_FAILURE() << "wrote a table another process reads";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::InUse);
        }
    }
    EXPECT_TRUE(t.has_pending());
    EXPECT_EQ(t.mode(), OpenMode::Shared);
    reader.release();
    EXPECT_EQ(reader.exit_code(), kOpened);

    t.pack();  // alone now: upgraded for the pack, shared again after it
    EXPECT_EQ(t.all_row_count(), 2u);
    EXPECT_EQ(t.mode(), OpenMode::Shared);
    EXPECT_EQ(try_open(p, OpenMode::Shared), kOpened);

    // An exclusive open inside this process upgrades the shared one.
    Table screen = Table::open(p, OpenMode::Exclusive);
    EXPECT_EQ(t.mode(), OpenMode::Exclusive);
    EXPECT_EQ(try_open(p, OpenMode::Shared), kInUse);
}

// Runs `op` with a failure injected at each step in turn. After every failure the table on disk
// must be the old file or the new one, nothing may be left beside it, and `after_failure` checks
// the open table. The final, undisturbed run must give the same file as a run without faults.
void each_failure(const stdfs::path& p, const std::function<void()>& setup,
                  const std::function<void()>& op, const std::function<void()>& after_failure) {
    setup();
    std::string old_bytes = read_bytes(p);
    op();
    std::string new_bytes = read_bytes(p);
    ASSERT_NE(old_bytes, new_bytes);
    int failures = 0;
    for (int step = 1;; ++step) {
        SCOPED_TRACE("failing step " + std::to_string(step));
        setup();
        ASSERT_EQ(read_bytes(p), old_bytes);
        FaultFileSystem faults(step);
        bool failed = false;
        {
            fs::ScopedFileSystem scoped(faults);
            try {
                op();
            } catch (const Error& e) {
                failed = true;
                EXPECT_EQ(e.kind(), ErrorKind::Io);
            }
        }
        EXPECT_EQ(failed, faults.failed());
        std::string now = read_bytes(p);
        EXPECT_TRUE(now == old_bytes || now == new_bytes);
        EXPECT_FALSE(stdfs::exists(fs::temp_beside(p)));
        if (!failed) {
            EXPECT_EQ(now, new_bytes);
            break;
        }
        ++failures;
        after_failure();
    }
    EXPECT_GE(failures, 4);  // create, write, flush, close, rename, folder flush
}

TEST_F(TableTest, FailedSaveKeepsTheFileWholeAndTheChangesPending) {
    auto p = dir / "BSala.dbf";
    Table t;
    each_failure(
        p,
        [&] {
            Table::close_all();
            t = small_table(p);
            t.set_money(0, 1, 777);
            t.append_blank();
            t.delete_row(1);
        },
        [&] { t.save(); },
        [&] {
            EXPECT_TRUE(t.has_pending());
            EXPECT_EQ(t.money(0, 1), 777);
            EXPECT_EQ(t.all_row_count(), 4u);
            // A later save, with the disk working again, writes the same changes.
            t.save();
            EXPECT_FALSE(t.has_pending());
            Table::close_all();
            Table again = Table::open(p);
            EXPECT_EQ(again.money(0, 1), 777);
            EXPECT_EQ(again.count(), 3u);
        });
}

TEST_F(TableTest, FailedStructuralWritesLeaveTheTableAsItWas) {
    auto p = dir / "BSala.dbf";
    Table t;
    auto setup = [&] {
        Table::close_all();
        t = small_table(p);
        t.delete_row(2);
        t.set_text(0, 0, "changed");
    };
    auto unchanged = [&] {
        EXPECT_TRUE(t.has_pending());
        EXPECT_EQ(t.layout().size(), 2u);
        EXPECT_EQ(t.all_row_count(), 3u);
        EXPECT_TRUE(t.is_deleted(2));
        EXPECT_EQ(t.text(0, 0u), "changed");
    };
    {
        SCOPED_TRACE("restructure");
        each_failure(
            p, setup,
            [&] {
                t.restructure({Field::C("pcode", 13), Field::N("money", 14, 2), Field::D("d")});
            },
            unchanged);
    }
    {
        SCOPED_TRACE("pack");
        each_failure(
            p, setup, [&] { t.pack(); }, unchanged);
    }
    {
        SCOPED_TRACE("empty");
        each_failure(
            p, setup, [&] { t.empty(); }, unchanged);
    }
    {
        SCOPED_TRACE("create");
        each_failure(
            p, [&] { setup(), t.save(), Table::close_all(); },
            [&] { Table::create(p, {Field::C("other", 5)}).close(); },
            [&] {
                // Not left open or held, whichever file the failure left in place.
                EXPECT_FALSE(Table::is_open(p));
                Table::open(p).close();
            });
    }
}

// Damaging a good table one way at a time: each is refused as Corrupt and the file is not touched.
TEST_F(TableTest, DamagedFilesAreRefusedAndNeverWritten) {
    auto p = dir / "BSala.dbf";
    small_table(p).close();
    const std::string good = read_bytes(p);
    const std::size_t header = 32 + 2 * 32 + 1;
    struct Damage {
        const char* what;
        std::function<void(std::string&)> apply;
    } damages[] = {
        {"short header", [](std::string& f) { f.resize(20); }},
        {"empty file", [](std::string& f) { f.clear(); }},
        {"header length past the end", [](std::string& f) { f[9] = 0x7F; }},
        {"header length inside the header", [](std::string& f) { f[8] = 40, f[9] = 0; }},
        {"record length too long", [](std::string& f) { f[10] = static_cast<char>(f[10] + 1); }},
        {"field width changed", [](std::string& f) { f[32 + 32 + 16] = 11; }},
        {"more records than the file holds", [](std::string& f) { f[4] = 4; }},
        {"record count far too large", [](std::string& f) { f[7] = 0x40; }},
        {"a dBase 7 table", [](std::string& f) { f[0] = 0x04; }},
        {"not a table", [](std::string& f) { f[0] = 'P', f[1] = 'K'; }},
        {"no fields", [](std::string& f) { f[32] = 0x0D; }},
        {"records cut off", [&](std::string& f) { f.resize(header + 2 * 26); }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        std::string bad = good;
        d.apply(bad);
        write_bytes(p, bad);
        try {
            Table::open(p);
            ADD_FAILURE() << "opened";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Corrupt);
            EXPECT_NE(e.message().find("BSala"), std::string::npos);
        }
        EXPECT_FALSE(Table::is_open(p));
        EXPECT_EQ(read_bytes(p), bad);
    }
}

TEST_F(TableTest, ToleratesAMissingEndMarkAndTrailingBytes) {
    auto p = dir / "BSala.dbf";
    small_table(p).close();
    const std::string good = read_bytes(p);
    for (std::string f : {good.substr(0, good.size() - 1), good + "garbage\x1A\x1A",
                          good.substr(0, good.size() - 1) + std::string(27, 'x')}) {
        write_bytes(p, f);
        Table t = Table::open(p);
        EXPECT_EQ(t.all_row_count(), 3u);
        EXPECT_EQ(t.money(2, 1), 300);
        t.set_money(2, 1, 301);
        t.save();
        t.close();
        std::string now = read_bytes(p);
        EXPECT_EQ(now.size(), good.size());
        EXPECT_EQ(now.back(), 0x1A);
    }
}

TEST_F(TableTest, MissingTableIsNotFound) {
    try {
        Table::open(dir / "Nope.dbf");
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::NotFound);
        EXPECT_NE(e.message().find("Nope"), std::string::npos);
    }
    EXPECT_FALSE(stdfs::exists(dir / ".Nope.dbf.lck"));
}

}  // namespace
}  // namespace kelvara::table
