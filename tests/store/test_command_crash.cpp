// The commands of kelvara-cli that change data, each killed after its k-th write for every k, and
// each run with a disk that fills up (0, 1, 5, 20 MB free and less): after the next start every
// file under the root is as before the command or as after it (the audit trail with them), and the
// month's money holds its invariants after the command and after every recovery.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/cp874.h"
#include "base/error.h"
#include "cli/commands.h"
#include "crash_loop.h"
#include "sheet/xls_writer.h"
#include "support/full_disk.h"
#include "support/ledger_invariants.h"
#include "support/snapshot.h"
#include "table/table.h"

namespace kelvara {
namespace {

namespace stdfs = std::filesystem;
using testing::CrashTest;
using testing::Step;

constexpr const char* kSomchai = "3100100000011";  // นายสมชาย ใจดี of the demo register

struct Command {
    const char* what;
    int (*run)(const cli::Args&);
    cli::Args args;
};

// The command as kelvara-cli runs it: one job; a refusal is a failure of the step.
Step command_step(const Command& c) {
    return {[] {},
            [c] {
                if (cli::run_job(c.run, c.args, std::string("kelvara-cli ") + c.what) != 0)
                    throw std::runtime_error(c.what);
            }};
}

class CommandCrash : public CrashTest {
  protected:
    // A one-row item sheet for นายสมชาย ใจดี of the demo register.
    stdfs::path write_sheet() {
        sheet::XlsWriter w("Sheet1");
        w.set_number(0, 0, 1.0);
        w.set_text(0, 1, cp874::tis("นายสมชาย ใจดี"));
        w.set_number(0, 2, 150.5);
        const stdfs::path p = root_ / "p02.xls";
        w.save(p);
        return p;
    }

    // The command run here with `free` bytes left on the disk: as kelvara-cli runs it, its
    // output swallowed. True when it succeeded.
    bool with_free_space(const Command& c, std::size_t free) {
        testing::FullDisk disk(free);
        std::ostringstream out;
        std::streambuf* old = std::cout.rdbuf(out.rdbuf());
        int status = 1;
        try {
            fs::ScopedFileSystem scoped(disk);
            status = cli::run_job(c.run, c.args, c.what);
        } catch (const Error& e) {
            EXPECT_NE(e.message().find("No space left"), std::string::npos) << e.message();
        }
        std::cout.rdbuf(old);
        table::Table::close_all();
        if (status != 0) {
            EXPECT_TRUE(disk.full()) << out.str();
        }
        return status == 0;
    }

    // The command at 0, 1, 5 and 20 MB free, and at a few sizes below what this small folder
    // needs (1, 16 and 128 KB): every run leaves the data as before or as after the command.
    void on_a_full_disk(const Command& c) {
        const stdfs::path pristine = work_ / "pristine";
        stdfs::remove_all(pristine);
        stdfs::copy(root_, pristine, stdfs::copy_options::recursive);
        const testing::Files before = after_start();
        ASSERT_TRUE(with_free_space(c, std::size_t(1) << 30));
        const testing::Files after = after_start();
        ASSERT_NE(before, after);
        bool failed = false, done = false;
        for (std::size_t kb : {0u, 1u, 16u, 128u, 1024u, 5u * 1024u, 20u * 1024u}) {
            SCOPED_TRACE(std::to_string(kb) + " KB free");
            restore(pristine);
            (with_free_space(c, kb * 1024) ? done : failed) = true;
            const testing::Files now = after_start();
            EXPECT_EQ(last_recovery_.undone, 0);
            ASSERT_TRUE(now == before || now == after)
                << "as before but" << testing::differences(before, now) << "; as after but"
                << testing::differences(after, now);
            ASSERT_EQ(testing::ledger_invariant_faults(), "");
        }
        EXPECT_TRUE(failed);
        EXPECT_TRUE(done);
        restore(pristine);
    }

    Command convert() const {
        return {"convert",
                cli::run_convert,
                {(root_ / "Salary" / "Download" / "PNSR_demo.txt").string()}};
    }
};

TEST_F(CommandCrash, ConvertIsWholeOrNothing) {
    crash_every_write(command_step(convert()), false, 20);
}

TEST_F(CommandCrash, ConvertOnAFullDiskIsWholeOrNothing) { on_a_full_disk(convert()); }

// An item added starts at 0.00 on every row; the salary close leaves the ledger as a start wants
// it (the payment kinds kept): the start after it changes nothing, and the close stays the
// operation that undo names.
TEST_F(CommandCrash, ANewItemAndTheSalaryCloseLeaveNothingForTheStart) {
    import_demo_register();
    auto quiet = [](int (*run)(const cli::Args&), const cli::Args& args) {
        std::ostringstream out;
        std::streambuf* old = std::cout.rdbuf(out.rdbuf());
        const int status = cli::run_job(run, args, "kelvara-cli");
        std::cout.rdbuf(old);
        table::Table::close_all();
        EXPECT_EQ(status, 0) << out.str();
        return out.str();
    };
    // A new item's column is a number on every row from the start, and after the close too.
    quiet(cli::run_item, {"add", "P", "--name", "หนี้สหกรณ์"});
    EXPECT_EQ(testing::ledger_invariant_faults(), "");
    quiet(cli::run_salary, {"--compute-all"});
    EXPECT_EQ(testing::ledger_invariant_faults(), "");
    const testing::Files closed = testing::files_under(root_);
    const std::string last = quiet(cli::run_undo, {});
    quiet(cli::run_start, {});
    EXPECT_EQ(testing::differences(closed, testing::files_under(root_)), "");
    EXPECT_EQ(quiet(cli::run_undo, {}), last);
}

// The commands of the month on the demo register's persons, one test each (they run side by
// side). Every k of every command: each makes from about 60 to about 250 writes on this folder.
class MonthCommandCrash : public CommandCrash, public ::testing::WithParamInterface<const char*> {
  protected:
    Command command() {
        const std::string what = GetParam();
        if (what == "salary") return {"salary", cli::run_salary, {"--compute-all"}};
        if (what == "amount") return {"amount", cli::run_amount, {"P03", kSomchai, "1,000.00"}};
        if (what == "person")
            return {"person",
                    cli::run_person,
                    {"add", "1101700203450", "--title", "003", "--first", "ทดสอบ", "--last",
                     "ระบบดี", "--amount", "d01=500.00"}};
        if (what == "sheet") return {"sheet", cli::run_sheet, {"P02", write_sheet().string()}};
        return {"bank", cli::run_bank, {"close"}};
    }
};

TEST_P(MonthCommandCrash, IsWholeOrNothing) {
    import_demo_register();
    crash_every_write(command_step(command()), false, 5);
}

TEST_P(MonthCommandCrash, OnAFullDiskIsWholeOrNothing) {
    import_demo_register();
    on_a_full_disk(command());
}

INSTANTIATE_TEST_SUITE_P(Commands, MonthCommandCrash,
                         ::testing::Values("salary", "amount", "person", "sheet", "bank"));

}  // namespace
}  // namespace kelvara
