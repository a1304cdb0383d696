// The commands of kelvara-cli that change data, each killed after its k-th write for every k, and
// each run with a disk that fills up: after the next start every file under the root is as before
// the command or as after it (the audit trail with them), and the month's money holds its
// invariants after the command and after every recovery.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/cp874.h"
#include "base/error.h"
#include "cli/commands.h"
#include "crash_loop.h"
#include "sheet/xls_writer.h"
#include "support/fault_fs.h"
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
    void SetUp() override {
        CrashTest::SetUp();
        invariants = [] { return testing::ledger_invariant_faults(); };
    }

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

    Command convert() const {
        return {"convert", cli::run_convert,
                {(root_ / "Salary" / "Download" / "PNSR_demo.txt").string()}};
    }
};

TEST_F(CommandCrash, ConvertIsWholeOrNothing) {
    crash_every_write(command_step(convert()), false, 20);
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

INSTANTIATE_TEST_SUITE_P(Commands, MonthCommandCrash,
                         ::testing::Values("salary", "amount", "person", "sheet", "bank"));

}  // namespace
}  // namespace kelvara
