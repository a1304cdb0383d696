// Where kelvara-cli writes what: the real program run on a pseudo-terminal and through pipes.
// Progress of long work only on a terminal's standard error; the same messages on standard output
// either way; usage errors on standard error; Qt's diagnostics never; a refusal of the summary's
// column choice where every refusal goes; an unwritable PDF named as the user named it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/cp874.h"
#include "sheet/xls_writer.h"
#include "support/temp_folder.h"

namespace {

namespace stdfs = std::filesystem;

struct Output {
    int status = -1;
    std::string out;  // standard output (always a pipe)
    std::string err;  // standard error: a pipe, or what the terminal showed
};

// Reads both descriptors to their end.
void drain(int out_fd, int err_fd, Output& run) {
    std::vector<pollfd> fds = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    char buf[65536];
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        if (::poll(fds.data(), fds.size(), -1) < 0) break;
        for (std::size_t i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                ::close(fds[i].fd);
                fds[i].fd = -1;  // poll skips it
                continue;
            }
            (i == 0 ? run.out : run.err).append(buf, static_cast<std::size_t>(n));
        }
    }
}

[[noreturn]] void exec_cli(const std::vector<std::string>& args,
                           const char* program = KELVARA_CLI) {
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    // What a desktop session has and a cron job or a ssh login often has not.
    ::unsetenv("XDG_RUNTIME_DIR");
    ::unsetenv("QT_QPA_PLATFORM");
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::execv(program, argv.data());
    ::_exit(127);
}

// kelvara-cli (or `program`) with standard output and standard error on pipes, as a script runs
// it.
Output piped(const std::vector<std::string>& args, const char* program = KELVARA_CLI) {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::close(out[0]), ::close(out[1]), ::close(err[0]), ::close(err[1]);
        exec_cli(args, program);
    }
    ::close(out[1]), ::close(err[1]);
    Output run;
    drain(out[0], err[0], run);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// kelvara-cli with standard error on a pseudo-terminal, as on the office's terminal, and standard
// output on a pipe (`kelvara-cli ... > file`), so that the two can be told apart.
Output on_terminal(const std::vector<std::string>& args) {
    int out[2];
    if (::pipe(out) != 0) return {};
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]), ::close(out[1]);
        exec_cli(args);
    }
    ::close(out[1]);
    Output run;
    drain(out[0], master, run);  // the terminal reads EIO once the child is gone
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class CliStreams : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(piped({"--root", root_.string(), "demo"}).status, 0);
        const Output start = piped({"--root", root_.string(), "start"});
        ASSERT_EQ(start.status, 0);
        yymm_ = start.out.substr(start.out.size() - 5, 4);
        ASSERT_EQ(piped(cli({"convert", register_})).status, 0);
        ASSERT_EQ(piped(cli({"salary"})).status, 0);
    }
    std::vector<std::string> cli(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--root", root_.string()});
        return args;
    }
    kelvara::testing::TempFolder folder_{"cli-streams"};
    stdfs::path root_ = folder_ / "root";
    std::string yymm_;  // the working month
    std::string register_ = (root_ / "Salary/Download/PNSR_demo.txt").string();
};

TEST(CliProgramStreams, NoCommandIsAUsageErrorOnStandardError) {
    const Output none = piped({});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err.rfind("Usage: kelvara-cli [--root DIR] COMMAND", 0), 0u) << none.err;
    // Asked for, the same overview is the output.
    const Output help = piped({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, none.err);
    EXPECT_EQ(help.err, "");
}

#ifdef KELVARA_WINDOW_PROGRAM
// The window program's own options print and end, on a machine without any display (a window
// would make Qt abort there).
TEST(CliProgramStreams, TheWindowProgramPrintsHelpAndVersionWithoutAWindow) {
    const Output version = piped({"--version"}, KELVARA_WINDOW_PROGRAM);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("kelvara 0.", 0), 0u) << version.out;
    for (const char* help : {"--help", "-h"}) {
        const Output r = piped({help}, KELVARA_WINDOW_PROGRAM);
        EXPECT_EQ(r.status, 0) << help;
        EXPECT_EQ(r.out.rfind("Usage: kelvara [--help | --version]", 0), 0u) << r.out;
        EXPECT_EQ(r.err, "") << help;
    }
}
#endif

// Each long command: on a terminal a progress line that ends at 100 %, through a pipe nothing on
// standard error; standard output the same both ways.
TEST_F(CliStreams, LongWorkShowsProgressOnATerminalOnly) {
    const stdfs::path backups = folder_ / "backups";
    stdfs::create_directories(backups);
    // A creditor's sheet of item P02 for one person of the demo office.
    const stdfs::path p02 = folder_ / "p02.xls";
    kelvara::sheet::XlsWriter sheet("Sheet1");
    sheet.set_text(0, 0, "3100100000011");
    sheet.set_text(0, 1, kelvara::cp874::tis("นายสมชาย ใจดี"));
    sheet.set_number(0, 2, 150.5);
    sheet.save(p02);
    struct Case {
        std::vector<std::string> args;
        const char* label;
    };
    const std::vector<Case> cases = {
        {{"convert", register_}, "นำเข้าทะเบียนจ่าย"},
        {{"salary", "--compute-all"}, "คำนวณทุกรายการ"},
        {{"sheet", "P02", p02.string()}, "นำเข้ารายการ P02"},
        {{"publish", "25" + yymm_.substr(0, 2), yymm_.substr(2)}, "เตรียมข้อมูลสู่อินเทอร์เน็ต"},
        {{"report", "summary", "--pdf", (folder_ / "summary.pdf").string()}, "บันทึกรายงาน PDF"},
        {{"report", "detail", "D01", "--pdf", (folder_ / "d01.pdf").string()}, "บันทึกรายงาน PDF"},
        {{"backup", backups.string()}, "สำรองข้อมูล"},
    };
    for (const Case& c : cases) {
        const Output tty = on_terminal(cli(c.args));
        const Output piped_run = piped(cli(c.args));
        const std::string what = c.args[0] + " " + c.args[1];
        EXPECT_EQ(tty.status, 0) << what << "\n" << tty.out << tty.err;
        EXPECT_EQ(piped_run.status, 0) << what;
        EXPECT_NE(tty.err.find(std::string("\r\033[K") + c.label), std::string::npos)
            << what << tty.err;
        EXPECT_NE(tty.err.find("100 %"), std::string::npos) << what << tty.err;
        EXPECT_EQ(piped_run.err, "") << what;
        EXPECT_EQ(tty.out, piped_run.out) << what;
    }
    // The archive just made, restored: the progress follows the bytes.
    std::string zip;
    for (const auto& e : stdfs::directory_iterator(backups)) zip = e.path().string();
    ASSERT_FALSE(zip.empty());
    const Output restore = on_terminal(cli({"restore", zip}));
    EXPECT_EQ(restore.status, 0) << restore.out << restore.err;
    EXPECT_NE(restore.err.find("\r\033[Kนำข้อมูลสำรองกลับ"), std::string::npos) << restore.err;
    EXPECT_EQ(piped(cli({"restore", zip})).err, "");
}

// Qt is started for the reports without a window; nothing it would say reaches the user, not even
// on a machine without XDG_RUNTIME_DIR (which exec_cli() takes away).
TEST_F(CliStreams, ReportsPrintOnlyTheirOwnMessages) {
    const Output pdf = piped(cli({"report", "summary", "--pdf", (folder_ / "s.pdf").string()}));
    EXPECT_EQ(pdf.status, 0);
    EXPECT_EQ(pdf.err, "");
    EXPECT_EQ(pdf.out.find("QStandardPaths"), std::string::npos);
    EXPECT_NE(pdf.out.find("บันทึกรายงานไว้ที่"), std::string::npos) << pdf.out;
}

TEST_F(CliStreams, AnUnwritablePdfIsNamedAsAsked) {
    // A folder in the way of the file: even root cannot write there.
    const stdfs::path file = folder_ / "taken.pdf";
    stdfs::create_directories(file);
    const Output r = piped(cli({"report", "summary", "--pdf", file.string()}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.find(".~new"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(file.string()), std::string::npos) << r.err;
}

// A choice of columns the summary screen would not take (more than it holds, a code it does not
// list): the screen's refusal, on standard output with exit 1, as every refusal.
TEST_F(CliStreams, TheSummarysColumnRefusalsGoWithTheOtherRefusals) {
    // Seventeen items with money this month: the demo's eleven and six more, paid to one person.
    std::vector<std::string> person = {"person",  "add",   "3100100099991", "--title", "001",
                                       "--first", "ทดสอบ", "--last",        "ระบบ"};
    std::string codes = "D01,D02,D03,D04,P01,P02,P03,P04";
    for (int n = 5; n <= 13; ++n) {
        const std::string code = (n < 10 ? "D0" : "D") + std::to_string(n);
        if (n >= 8) {
            ASSERT_EQ(piped(cli({"item", "add", "D"})).out, code + "\n");
        }
        person.insert(person.end(), {"--amount", code + "=1.00"});
        codes += "," + code;
    }
    ASSERT_EQ(piped(cli(person)).status, 0);
    ASSERT_EQ(piped(cli({"salary", "--compute-all"})).status, 0);

    struct Case {
        std::string codes;
        const char* message;
    };
    for (const Case& c : {Case{codes, "เลือกรายการได้ตั้งแต่ 1 ถึง 16 รายการ (เลือกไว้ 19 รายการ)"},
                          Case{"D01,NOSUCH", "ไม่มีรายการ NOSUCH ในรายการที่เลือกได้"}}) {
        const Output r = piped(cli({"report", "summary", "--columns", c.codes, "--xls"}));
        EXPECT_EQ(r.status, 1) << c.codes << r.out << r.err;
        EXPECT_EQ(r.err, "") << c.codes;
        EXPECT_EQ(r.out, std::string(c.message) + "\n") << c.codes;
    }
}

}  // namespace
