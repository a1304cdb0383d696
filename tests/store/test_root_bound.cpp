// The journal and the undo record act only inside the root they are found in: a copied root
// puts back and undoes its own files and never the original's, a moved root recovers where it
// is, and a journal or an undo record that names anything outside its root (an absolute path
// elsewhere, "..", a symbolic link out of it) is refused whole, reported, and never followed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "base/error.h"
#include "base/fs.h"
#include "base/paths.h"
#include "cli/commands.h"
#include "store/journal.h"
#include "store/store.h"
#include "store/undo.h"
#include "support/data_folder.h"
#include "support/snapshot.h"
#include "support/temp_folder.h"
#include "table/table.h"

namespace kelvara {
namespace {

namespace stdfs = std::filesystem;
using table::Table;
using testing::Files;
using testing::files_under;
using testing::slurp;

// Every file under `dir`, the journal, the undo record and the lock files with them, and where
// each symbolic link leads: a root byte for byte.
Files everything(const stdfs::path& dir) {
    Files out;
    for (const auto& e : stdfs::recursive_directory_iterator(dir)) {
        const std::string name = stdfs::relative(e.path(), dir).generic_string();
        if (e.is_symlink())
            out[name] = "-> " + stdfs::read_symlink(e.path()).string();
        else if (e.is_regular_file())
            out[name] = slurp(e.path());
    }
    return out;
}

// A record of a journal's list as the journal writes it (its FNV-1a check at the end).
std::string list_record(char tag, unsigned n, const std::string& path) {
    std::string body = std::string(1, tag) + " " + std::to_string(n) + " " +
                       std::to_string(path.size()) + " " + path;
    std::uint32_t h = 2166136261u;
    for (unsigned char c : body) {
        h ^= c;
        h *= 16777619u;
    }
    char sum[16];
    std::snprintf(sum, sizeof sum, "%08x", static_cast<unsigned>(h));
    return body + " " + sum + "\n";
}

void write_file(const stdfs::path& p, const std::string& bytes) {
    stdfs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// A change to a table, saved.
void change_table(const std::string& name) {
    Table t = store::open_table(name);
    table::RowId r = t.append_blank();
    t.set_text(r, 0, "X");
    t.save();
}

// Runs `body` in a child process, which must kill itself: the operation it began stays
// unfinished, its journal on the disk.
void killed(const std::function<void()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        Table::close_all();
        try {
            body();
        } catch (...) {
            ::_exit(3);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
}

// An operation killed half-way: BSala changed, D01 removed, a working file made.
void kill_an_operation() {
    killed([] {
        store::FileScope scope;
        scope.name("ทดสอบ");
        scope.keep_tables({store::table_file("BSala"), store::table_file("D01")});
        scope.keep(store::working_file("Made.xls"));
        change_table("BSala");
        fs::current().remove(store::table_file("D01"));
        fs::write_atomic(store::working_file("Made.xls"), "new");
        ::kill(::getpid(), SIGKILL);  // before the scope's end would roll it back
    });
}

// Two sets of files equal, else the names that differ (never the bytes).
#define EXPECT_SAME(now, expected)                                               \
    do {                                                                         \
        const Files now_ = (now), expected_ = (expected);                        \
        EXPECT_TRUE(now_ == expected_) << testing::differences(expected_, now_); \
    } while (0)

class RootBound : public testing::FirstRunFolder {
  protected:
    void TearDown() override {
        Table::close_all();
        paths::set_root(root_);
        FirstRunFolder::TearDown();
    }
    // `cp -a` of the root to a folder beside it, removed with the test.
    stdfs::path copy_root() {
        const stdfs::path to = beside_ / "B";
        const std::string cmd = "cp -a '" + root_.string() + "' '" + to.string() + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        return to;
    }
    // `kelvara-cli start` on `root`, in this process: what it prints.
    std::string start_in(const stdfs::path& root) {
        Table::close_all();
        paths::set_root(root);
        ::testing::internal::CaptureStdout();
        cli::run_start({});
        std::string out = ::testing::internal::GetCapturedStdout();
        Table::close_all();
        return out;
    }
    testing::TempFolder beside_{"beside"};
};

TEST_F(RootBound, AJournalCopiedWithItsRootPutsBackTheCopyAndLeavesTheOriginal) {
    const Files before = files_under(root_);
    kill_an_operation();
    const Files original = everything(root_);
    const stdfs::path copy = copy_root();

    const std::string said = start_in(copy);
    EXPECT_EQ(said,
              "งาน \"ทดสอบ\" ที่ทำค้างไว้เมื่อโปรแกรมหยุดทำงานกลางคันถูกยกเลิกแล้ว "
              "ข้อมูลกลับเป็นเหมือนก่อนเริ่มงานนั้น\n6903\n");
    EXPECT_SAME(files_under(copy), before);
    EXPECT_SAME(everything(root_), original);  // byte for byte, its journal still there

    // The original, started in turn, puts back its own.
    start_in(root_);
    EXPECT_SAME(files_under(root_), before);
}

TEST_F(RootBound, AnUndoRecordCopiedWithItsRootUndoesTheCopyAndLeavesTheOriginal) {
    const std::string bsala_before = slurp(store::table_file("BSala"));
    {
        store::FileScope scope;
        scope.name("ทดสอบ");
        scope.keep_table(store::table_file("BSala"));
        change_table("BSala");
        scope.commit();
    }
    Table::close_all();
    const Files original = everything(root_);
    const stdfs::path copy = copy_root();

    paths::set_root(copy);
    EXPECT_EQ(store::undo_last_operation(), "ทดสอบ");
    Table::close_all();
    EXPECT_EQ(slurp(copy / "Salary/Bdat/BSala.dbf"), bsala_before);
    EXPECT_SAME(everything(root_), original);
}

// The same with the real command line, as an office would: `cp -a A B`, then `kelvara-cli --root B
// start` with A's unfinished journal and `undo --yes` with A's undo record.
TEST_F(RootBound, TheCommandLineInACopyLeavesTheOriginalByteForByte) {
    auto cli = [](const stdfs::path& root, const std::string& args) {
        const std::string cmd = std::string(KELVARA_CLI) + " --root '" + root.string() + "' " +
                                args + " >/dev/null 2>&1";
        return std::system(cmd.c_str());
    };
    const std::string d02_before = slurp(store::table_file("D02"));
    {
        store::FileScope scope;
        scope.keep_table(store::table_file("D02"));
        change_table("D02");
        scope.commit();
    }
    Table::close_all();
    const Files committed = files_under(root_);
    kill_an_operation();
    const Files original = everything(root_);
    const stdfs::path copy = copy_root();

    EXPECT_EQ(cli(copy, "start"), 0);
    EXPECT_SAME(files_under(copy), committed);
    EXPECT_EQ(cli(copy, "undo --yes"), 0);
    EXPECT_EQ(slurp(copy / "Salary/Bdat/D02.dbf"), d02_before);
    EXPECT_SAME(everything(root_), original);
}

// A record of a version before names were relative, in a copy: its absolute names lead into
// the original, so the undo is refused and nothing changes in either.
TEST_F(RootBound, AnOldUndoRecordNamingTheOriginalIsRefusedInTheCopy) {
    {
        store::FileScope scope;
        scope.keep_table(store::table_file("BSala"));
        change_table("BSala");
        scope.commit();
    }
    Table::close_all();
    const stdfs::path copy = copy_root();
    const stdfs::path manifest = copy / "Salary/journal/undo/manifest";
    std::string text = slurp(manifest);
    const std::string rel = " Salary/Bdat/BSala.dbf";
    ASSERT_NE(text.find(rel), std::string::npos) << text;
    text.replace(text.find(rel), rel.size(), " " + (root_ / "Salary/Bdat/BSala.dbf").string());
    text.replace(0, text.find('\n'), "kelvara-undo 2");
    write_file(manifest, text);
    const Files original = everything(root_), copied = everything(copy);

    paths::set_root(copy);
    try {
        store::undo_last_operation();
        ADD_FAILURE() << "undone";
    } catch (const Error& e) {
        EXPECT_NE(e.message().find("นอกโฟลเดอร์ข้อมูล"), std::string::npos) << e.message();
    }
    Table::close_all();
    EXPECT_SAME(everything(root_), original);
    EXPECT_SAME(everything(copy), copied);
}

// Journals that name files outside their root, planted by hand: each is refused whole (not
// even its files inside the root are put back), set aside, and said so; nothing outside
// changes. An old journal's absolute name inside the root is read as relative to it.
TEST_F(RootBound, AJournalNamingAnythingOutsideItsRootIsRefusedWhole) {
    const stdfs::path outside = beside_ / "outside";
    write_file(outside / "victim.dbf", "the victim");
    stdfs::create_symlink(outside, root_ / "Salary/out");
    const std::string inside = "Salary/Bdat/BDesc.dbf";
    struct Case {
        const char* what;
        std::string name;
        bool followed;
    } cases[] = {
        {"absolute elsewhere", (outside / "victim.dbf").string(), false},
        {"dot-dot", "Salary/../../outside/victim.dbf", false},
        {"symbolic link out", "Salary/out/victim.dbf", false},
        {"backslash", "Salary\\..\\..\\outside\\victim.dbf", false},
        {"absolute inside (an old journal)", (root_ / "Salary/Bdat/P03.dbf").string(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        paths::set_root(root_);
        const stdfs::path dir = store::journal_folder() / "7";
        write_file(dir / "1", "planted bytes");
        write_file(dir / "2", "planted bytes");
        write_file(dir / "list", list_record('K', 1, inside) + list_record('K', 2, c.name));
        const Files data = files_under(root_ / "Salary/Bdat");
        const Files out = everything(outside);

        const std::string said = start_in(root_);
        EXPECT_SAME(everything(outside), out);
        EXPECT_FALSE(stdfs::exists(dir / "list"));
        if (c.followed) {
            EXPECT_EQ(slurp(root_ / inside), "planted bytes");
            EXPECT_EQ(slurp(root_ / "Salary/Bdat/P03.dbf"), "planted bytes");
        } else {
            EXPECT_SAME(files_under(root_ / "Salary/Bdat"), data);
            EXPECT_NE(said.find("นอกโฟลเดอร์ข้อมูลนี้"), std::string::npos) << said;
            EXPECT_EQ(said.find("ข้อมูลกลับเป็นเหมือนก่อน"), std::string::npos) << said;
            EXPECT_TRUE(stdfs::exists(store::journal_folder() / "refused.7" / "list"));
            stdfs::remove_all(store::journal_folder() / "refused.7");
        }
        if (c.followed) {
            // Put the month's tables back for the next case.
            stdfs::remove_all(root_ / "Salary/Bdat");
            for (const auto& [name, bytes] : data) write_file(root_ / "Salary/Bdat" / name, bytes);
        }
        EXPECT_EQ(start_in(root_), "6903\n");  // said once: never followed later
    }
}

// An operation never keeps a file outside the root, by its name or through a link: it is refused
// before anything changes, since no recovery would put it back.
TEST_F(RootBound, AnOperationKeepsNoFileOutsideTheRoot) {
    const stdfs::path outside = beside_ / "outside";
    write_file(outside / "victim.dbf", "the victim");
    stdfs::create_symlink(outside, root_ / "Salary/out");
    for (const stdfs::path& file :
         {outside / "victim.dbf", root_ / "Salary/out/victim.dbf", root_ / "Salary/../../x.dbf"}) {
        SCOPED_TRACE(file.string());
        store::FileScope scope;
        try {
            scope.keep(file);
            ADD_FAILURE() << "kept";
        } catch (const Error& e) {
            EXPECT_NE(e.message().find("นอกโฟลเดอร์ข้อมูล"), std::string::npos) << e.message();
        }
    }
    EXPECT_EQ(slurp(outside / "victim.dbf"), "the victim");
    EXPECT_EQ(std::distance(stdfs::directory_iterator(outside), stdfs::directory_iterator()), 1);
}

TEST_F(RootBound, ARootMovedAfterACrashRecoversInItsNewPlace) {
    const Files before = files_under(root_);
    kill_an_operation();
    const stdfs::path moved = beside_ / "moved";
    stdfs::rename(root_, moved);
    EXPECT_NE(start_in(moved).find("ข้อมูลกลับเป็นเหมือนก่อนเริ่มงานนั้น"), std::string::npos);
    EXPECT_SAME(files_under(moved), before);
    stdfs::rename(moved, root_);
}

// An old journal (absolute names) in a root moved elsewhere is refused there and set aside, so
// that work committed there is not reverted when the root moves back.
TEST_F(RootBound, AnOldJournalOfAMovedRootNeverRevertsWorkDoneSince) {
    kill_an_operation();
    const stdfs::path list = store::journal_folder() / "1" / "list";
    ASSERT_TRUE(stdfs::exists(list));
    // The same list as a journal of the version before would have it: absolute names.
    std::string text;
    std::istringstream records(slurp(list));
    for (std::string line; std::getline(records, line);) {
        std::istringstream fields(line);
        char tag = 0;
        unsigned n = 0;
        std::size_t length = 0;
        std::string name;
        fields >> tag >> n >> length >> name;
        text += list_record(tag, n, tag == 'N' ? name : (root_ / name).string());
    }
    write_file(list, text);

    const stdfs::path moved = beside_ / "moved";
    stdfs::rename(root_, moved);
    EXPECT_NE(start_in(moved).find("นอกโฟลเดอร์ข้อมูลนี้"), std::string::npos);
    {
        store::FileScope scope;
        scope.keep_table(store::table_file("BSala"));
        change_table("BSala");
        scope.commit();
    }
    Table::close_all();
    start_in(moved);  // as a start there leaves it (its start-up tidies the ledger)
    const Files committed = files_under(moved);
    stdfs::rename(moved, root_);
    EXPECT_EQ(start_in(root_), "6903\n");
    EXPECT_SAME(files_under(root_), committed);
}

// The real command line: a warning of its start-up (here the work it put back, or could not)
// goes to stderr, so that `dump` writes nothing but the CSV on stdout.
TEST_F(RootBound, DumpPrintsItsStartUpWarningsOnStderr) {
    const stdfs::path planted = store::journal_folder() / "7";
    write_file(planted / "list", list_record('K', 1, "/elsewhere/x.dbf"));
    kill_an_operation();
    const std::string cmd = std::string(KELVARA_CLI) + " --root '" + root_.string() +
                            "' dump DateCfg 2>'" + (beside_ / "err").string() + "'";
    std::FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    EXPECT_EQ(::pclose(p), 0);
    EXPECT_EQ(out.rfind("NTYEAR,NTMONTH,", 0), 0u) << out;
    const std::string err = slurp(beside_ / "err");
    EXPECT_NE(err.find("ที่ทำค้างไว้"), std::string::npos) << err;
    EXPECT_NE(err.find("นอกโฟลเดอร์ข้อมูลนี้"), std::string::npos) << err;
}

}  // namespace
}  // namespace kelvara
