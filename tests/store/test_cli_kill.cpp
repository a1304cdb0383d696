// `kill -9` of the real kelvara-cli during `convert`, at a range of moments, each followed by
// `kelvara-cli start`: the data folder is as before the import or as after it, and the start says
// in one line when it undid an interrupted operation.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "support/data_folder.h"
#include "support/snapshot.h"

namespace kelvara {
namespace {

namespace stdfs = std::filesystem;
using testing::Files;

// What `start` says after it put back the work of a killed convert: the work by its name (the
// import's own, or the command's before the import named it), and that the data are as before.
bool says_convert_undone(const std::string& said) {
    const std::string tail =
        "\" ที่ทำค้างไว้เมื่อโปรแกรมหยุดทำงานกลางคันถูกยกเลิกแล้ว ข้อมูลกลับเป็นเหมือนก่อนเริ่มงานนั้น\n6903\n";
    return said == "งาน \"kelvara-cli convert" + tail ||
           said == "งาน \"นำเข้าทะเบียนจ่าย (kelvara-cli convert)" + tail;
}

class CliKill : public testing::FirstRunFolder {
  protected:
    // Starts kelvara-cli with `args` on the root; its output goes to `out` (or nowhere).
    pid_t spawn(const std::vector<std::string>& args, int out = -1) {
        pid_t pid = ::fork();
        if (pid == 0) {
            int null = ::open("/dev/null", O_WRONLY);
            ::dup2(out >= 0 ? out : null, 1);
            ::dup2(null, 2);
            std::vector<std::string> all = {KELVARA_CLI, "--root", root_.string()};
            all.insert(all.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (std::string& a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(KELVARA_CLI, argv.data());
            ::_exit(127);
        }
        return pid;
    }
    int wait(pid_t pid) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // `kelvara-cli start`: its output.
    std::string start() {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        pid_t pid = spawn({"start"}, fds[1]);
        ::close(fds[1]);
        std::string out;
        char buf[512];
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, n);
        ::close(fds[0]);
        EXPECT_EQ(wait(pid), 0);
        return out;
    }
    // The data: the data folder and the month's work folder.
    Files data() {
        Files out;
        for (const char* dir : {"Salary/Bdat", "b6903"})
            if (stdfs::exists(root_ / dir))
                for (auto& [name, bytes] : testing::files_under(root_ / dir))
                    // The audit records say when they were made, which differs between runs
                    // of the real program: whether they are there is what counts.
                    out[std::string(dir) + "/" + name] =
                        name.starts_with("Audit") ? std::string("records") : bytes;
        return out;
    }
    void restore(const stdfs::path& from) {
        stdfs::remove_all(root_);
        stdfs::copy(from, root_, stdfs::copy_options::recursive);
    }
};

TEST_F(CliKill, KillNineDuringConvertThenStartLeavesTheDataAsBeforeOrAfter) {
    const stdfs::path pristine = root_.string() + "-pristine";
    stdfs::copy(root_, pristine, stdfs::copy_options::recursive);
    const std::string file = (root_ / "Salary" / "Download" / "PNSR_demo.txt").string();

    EXPECT_EQ(start(), "6903\n");
    const Files before = data();
    ASSERT_EQ(wait(spawn({"convert", file})), 0);
    EXPECT_EQ(start(), "6903\n");
    const Files after = data();
    ASSERT_NE(before, after);

    int undone = 0;
    for (int delay_us : {0, 500, 1000, 2000, 3000, 4000, 6000, 8000, 11000, 15000, 20000, 30000,
                         45000, 70000, 100000}) {
        SCOPED_TRACE("killed after " + std::to_string(delay_us) + " us");
        restore(pristine);
        pid_t pid = spawn({"convert", file});
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
        ::kill(pid, SIGKILL);
        wait(pid);
        const std::string said = start();
        EXPECT_TRUE(said == "6903\n" || says_convert_undone(said)) << said;
        if (said != "6903\n") ++undone;
        const Files now = data();
        EXPECT_TRUE(now == before || now == after)
            << "as before but" << testing::differences(before, now) << "; as after but"
            << testing::differences(after, now);
    }
    stdfs::remove_all(pristine);
    // How many kills found a journal depends on the machine's speed; each one that did was undone.
    RecordProperty("undone", undone);
}

}  // namespace
}  // namespace kelvara
