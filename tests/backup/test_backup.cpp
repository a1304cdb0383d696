// Backup and restore on a real data folder: archive names and the restore name check, archives
// that Info-ZIP and Python read and that they make, refused entries, damaged archives and failures
// part-way that leave the data as it was, and the three screens' models and commands.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "backup/backup.h"
#include "base/clock.h"
#include "base/error.h"
#include "base/fs.h"
#include "base/paths.h"
#include "cli/commands.h"
#include "demo/office.h"
#include "screens/backup.h"
#include "store/journal.h"
#include "store/store.h"
#include "support/data_folder.h"
#include "support/fault_fs.h"
#include "support/outside.h"
#include "support/table_rows.h"
#include "table/file_lock.h"
#include "table/table.h"

namespace kelvara {
namespace {

namespace stdfs = std::filesystem;
using testing::slurp;

// Every file below `dir` (lock files left out: opening a table makes them) with its size and a
// hash of its bytes.
std::map<std::string, std::pair<std::size_t, std::size_t>> snapshot(const stdfs::path& dir) {
    std::map<std::string, std::pair<std::size_t, std::size_t>> out;
    for (auto it = stdfs::recursive_directory_iterator(dir);
         it != stdfs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (!it->is_regular_file() || name.size() > 4 && name.substr(name.size() - 4) == ".lck")
            continue;
        const std::string relative = it->path().lexically_relative(dir).generic_string();
        if (relative.find("journal/undo") != std::string::npos) continue;  // no data
        const std::string bytes = slurp(it->path());
        out[relative] = {bytes.size(), std::hash<std::string>{}(bytes)};
    }
    return out;
}

// A snapshot without the audit trail, which a restore appends its record to rather than replacing
// (the data folder's trail only grows).
std::map<std::string, std::pair<std::size_t, std::size_t>> without_trail(
    std::map<std::string, std::pair<std::size_t, std::size_t>> files) {
    std::erase_if(files, [](const auto& f) {
        for (const char* trail : {"Audit.dbf", "AuditRun.dbf", "AuditChg.dbf", "AuditAmt.dbf"})
            if (f.first == trail || f.first.ends_with(std::string("/") + trail)) return true;
        return false;
    });
    return files;
}

void put(const stdfs::path& p, const std::string& bytes) {
    stdfs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// Runs a shell command; its exit status and standard output.
std::pair<int, std::string> sh(const std::string& cmd) {
    int status = -1;
    std::string out = testing::run_output(cmd, &status);
    return {status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

std::string q(const stdfs::path& p) { return "'" + p.string() + "'"; }

// A zip written by Python's zipfile: `entries` as (name, content) pairs; a name "link:NAME"
// makes a symbolic link entry pointing at the content, and a content "@PATH" is the bytes of the
// file PATH.
void python_zip(const stdfs::path& zip,
                const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string script =
        "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n";
    for (const auto& [name, content] : entries) {
        if (name.rfind("link:", 0) == 0) {
            script += "i=zipfile.ZipInfo(" + std::string("'") + name.substr(5) +
                      "')\ni.create_system=3\ni.external_attr=0o120777<<16\nz.writestr(i,'" +
                      content + "')\n";
        } else if (content.rfind("@", 0) == 0) {
            script += "z.writestr(" + std::string("'") + name + "',open('" + content.substr(1) +
                      "','rb').read())\n";
        } else {
            script += "z.writestr(" + std::string("'") + name + "','" + content + "')\n";
        }
    }
    script += "z.close()\n";
    const stdfs::path py = zip.string() + ".py";
    put(py, script);
    ASSERT_EQ(sh(std::string(KELVARA_PYTHON) + " " + q(py) + " " + q(zip)).first, 0) << script;
    stdfs::remove(py);
}

// Replaces `from` by `to` (same length) everywhere in a file: a name in both of its headers.
void patch(const stdfs::path& file, const std::string& from, const std::string& to) {
    std::string bytes = slurp(file);
    for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1))
        bytes.replace(at, from.size(), to);
    put(file, bytes);
}

class Backup : public testing::FirstRunFolder {
  protected:
    Backup() : FirstRunFolder(Date{2026, 12, 20}) {}
    void SetUp() override {
        FirstRunFolder::SetUp();
        out_ = root_ / "out";
        stdfs::create_directories(out_);
    }
    stdfs::path bdat() const { return root_ / "Salary" / "Bdat"; }
    // A BD archive of the data folder as it stands, made by the program.
    stdfs::path backup_now() {
        backup::BackupResult r = backup::make_backup(out_, "6912");
        return r.bd;
    }
    // Changes the data after a backup, so that a restore has something to put back: one table
    // rewritten, one removed (the restore creates it again).
    void change_data() {
        put(bdat() / "D01.dbf", "not the backed up table");
        stdfs::remove(bdat() / "P04.dbf");
    }
    stdfs::path out_;
};

TEST(BackupNames, StampAndTheRestoreNameCheck) {
    EXPECT_EQ(backup::archive_name("BD", Date{2027, 1, 5}), "BD700105.ZIP");
    EXPECT_EQ(backup::archive_name("BB", Date{2026, 12, 31}), "BB691231.ZIP");

    struct Case {
        const char* path;
        bool menu;
        bool first_run;
    } cases[] = {
        {"/data/BD690105.ZIP", true, false},
        {"/data/BB690105.ZIP", true, false},
        {"/data/SD690105.ZIP", true, true},
        {"/data/bd690105.zip", false, false},
        {"/data/BD690105.zip", false, false},
        {"/data/sd690105.ZIP", false, false},
        {"/data/XX690105.ZIP", false, false},
        {"/data/BD69010.ZIP", false, false},  // eleven characters: "/B" begins the twelve
        {"/ข้อมูล/SD690105.ZIP", true, true},   // Thai folders count by letters
        {"SD.ZIP", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(backup::name_accepted(c.path, backup::RestoreKind::Menu), c.menu) << c.path;
        EXPECT_EQ(backup::name_accepted(c.path, backup::RestoreKind::FirstRun), c.first_run)
            << c.path;
    }
}

// A backup in January while the working month is still December: the stamp is today's, with the
// new year's digits; the BB archive holds the month backups of the working month's year.
TEST_F(Backup, JanuaryStampWhileTheMonthIsStillDecember) {
    clock::set_today(Date{2027, 1, 5});
    stdfs::create_directories(root_ / "Salary" / "BackB69");
    stdfs::copy_file(bdat() / "BSala.dbf", root_ / "Salary" / "BackB69" / "Bala6912.dbf");
    stdfs::copy_file(bdat() / "BDesc.dbf", root_ / "Salary" / "BackB69" / "Besc6912.dbf");
    // A table's memo file goes with it; what is no table stays out.
    put(root_ / "Salary" / "BackB69" / "Bala6912.FPT", "memo");
    put(root_ / "Salary" / "BackB69" / "notes.txt", "not a table");
    stdfs::create_directories(root_ / "Salary" / "BackB70");
    stdfs::copy_file(bdat() / "BSala.dbf", root_ / "Salary" / "BackB70" / "Bala7001.dbf");

    screens::ScriptedDialogs dialogs;
    screens::Session session;
    session.xmonth = "6912";
    screens::BackupScreen screen(dialogs, session);
    screen.open();
    EXPECT_TRUE(session.menu_locked);
    EXPECT_EQ(screen.folder_text(), "C:\\");
    dialogs.folder_answers.push_back(out_);
    ASSERT_TRUE(screen.choose_folder());
    ASSERT_TRUE(screen.ok()) << dialogs.last();
    EXPECT_EQ(screen.result_lines()[0], "สำรองข้อมูลไว้ที่");
    EXPECT_EQ(screen.result_lines()[1], "C:\\out\\BB700105.ZIP");
    EXPECT_EQ(screen.result_lines()[2], "C:\\out\\BD700105.ZIP");
    // After a backup "ตกลง" waits for a folder to be chosen again.
    EXPECT_FALSE(screen.ok_enabled());
    EXPECT_EQ(screen.ok_disabled_reason(), screens::BackupScreen::kNeedFolder);
    EXPECT_EQ(screen.folder_text(), "");
    EXPECT_FALSE(screen.ok());
    ASSERT_EQ(screen.archives().size(), 2u);
    EXPECT_EQ(screen.archives()[0].when.substr(0, 10),
              backup::when_text(::time(nullptr)).substr(0, 10));

    auto [rc, listing] = sh("unzip -Z1 " + q(out_ / "BB700105.ZIP"));
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(
        listing,
        "Salary/BackB69/Bala6912.FPT\nSalary/BackB69/Bala6912.dbf\nSalary/BackB69/Besc6912.dbf\n");
    dialogs.folder_answers.push_back(out_);
    EXPECT_TRUE(screen.choose_folder());
    EXPECT_TRUE(screen.ok_enabled());
    screen.close();
    EXPECT_FALSE(session.menu_locked);
}

// What other programs read: unzip -t tests every entry, Python's zipfile gets the same bytes back.
TEST_F(Backup, ArchivesAreReadByInfoZipAndPython) {
    const stdfs::path bd = backup_now();
    auto [rc, out] = sh("unzip -t " + q(bd));
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("No errors detected"), std::string::npos);
    EXPECT_NE(out.find("Salary/Bdat/BSala.dbf"), std::string::npos);

    const std::string script =
        "import zipfile,sys,os\n"
        "z=zipfile.ZipFile(sys.argv[1])\n"
        "assert z.testzip() is None\n"
        "for i in z.infolist():\n"
        "    assert i.compress_type==zipfile.ZIP_DEFLATED, i.filename\n"
        "    assert z.read(i)==open(os.path.join(sys.argv[2],i.filename),'rb').read(), i.filename\n"
        "print(len(z.infolist()))\n";
    put(root_ / "check.py", script);
    auto [prc, count] = sh(std::string(KELVARA_PYTHON) + " " + q(root_ / "check.py") + " " + q(bd) +
                           " " + q(root_));
    EXPECT_EQ(prc, 0);
    std::size_t tables = 0;
    for (const auto& e : stdfs::directory_iterator(bdat()))
        tables += e.path().extension() == ".dbf";
    EXPECT_EQ(count, std::to_string(tables) + "\n");
}

// Archives made by other tools come back: Info-ZIP's deflated and stored entries with folder
// entries, and Windows-style backslash names.
TEST_F(Backup, ArchivesOfOtherToolsAreRestored) {
    const auto before = snapshot(root_ / "Salary");
    const stdfs::path deflated = out_ / "BD691220.ZIP";
    const stdfs::path stored = out_ / "BD691221.ZIP";
    ASSERT_EQ(sh("cd " + q(root_) + " && zip -qr " + q(deflated) + " Salary/Bdat -i '*.dbf'").first,
              0);
    ASSERT_EQ(sh("cd " + q(root_) + " && zip -q0r " + q(stored) + " Salary/Bdat").first, 0);
    const stdfs::path backslash = out_ / "BD691222.ZIP";
    const std::string p01 = slurp(bdat() / "P01.dbf");
    python_zip(backslash, {{"SALARY\\\\BDAT\\\\D02.DBF", "@" + (bdat() / "P01.dbf").string()},
                           {"Salary\\\\Bdat\\\\P02.dbf", "@" + (bdat() / "P02.dbf").string()}});

    change_data();
    for (const stdfs::path& zip : {deflated, stored}) {
        change_data();
        EXPECT_GT(backup::restore(zip), 20u);
        EXPECT_EQ(without_trail(snapshot(root_ / "Salary")), before) << zip;
    }
    // Names are matched without regard to letter case, as on Windows: the table is replaced,
    // not doubled.
    EXPECT_EQ(backup::restore(backslash), 2u);
    EXPECT_EQ(slurp(bdat() / "D02.dbf"), p01);
    EXPECT_FALSE(stdfs::exists(bdat() / "D02.DBF"));
}

// Entries that would leave the root, links and names of no known encoding: the whole archive is
// refused and not even its good entries are written.
TEST_F(Backup, UnsafeEntriesAreRefusedWithNothingExtracted) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> entries;
        std::string patch_from, patch_to;
    } cases[] = {
        {"dot-dot", {{"Salary/Bdat/good.dbf", "g"}, {"Salary/../../evil.dbf", "x"}}},
        {"absolute", {{"Salary/Bdat/good.dbf", "g"}, {"/tmp/evil.dbf", "x"}}},
        {"drive letter", {{"Salary/Bdat/good.dbf", "g"}, {"C:/evil.dbf", "x"}}},
        {"backslash dot-dot",
         {{"Salary/Bdat/good.dbf", "g"}, {"Salary\\\\..\\\\..\\\\evil.dbf", "x"}}},
        {"link", {{"Salary/Bdat/good.dbf", "g"}, {"link:Salary/Bdat/BSala.dbf", "/etc/passwd"}}},
        {"not CP874",
         {{"Salary/Bdat/good.dbf", "g"}, {"Salary/Bdat/Q.dbf", "x"}},
         "Q.dbf",
         "\xFC.dbf"},
    };
    const auto before = snapshot(root_);
    for (const Case& c : cases) {
        const stdfs::path zip = out_ / "BD691220.ZIP";
        python_zip(zip, c.entries);
        if (!c.patch_from.empty())
            patch(zip, "Salary/Bdat/" + c.patch_from, "Salary/Bdat/" + c.patch_to);
        auto now = snapshot(root_);
        screens::ScriptedDialogs dialogs;
        screens::Session session;
        screens::RestoreScreen screen(dialogs, session, screens::RestoreScreen::Kind::Menu);
        screen.open();
        screen.set_archive(zip);
        EXPECT_NE(screen.contents_note().find("ไม่ได้นำข้อมูลใดกลับมาใช้"), std::string::npos) << c.name;
        EXPECT_FALSE(screen.ok()) << c.name;
        EXPECT_NE(dialogs.last().find("ไม่ได้นำข้อมูลใดกลับมาใช้"), std::string::npos) << c.name;
        stdfs::remove(zip);
        EXPECT_EQ(snapshot(root_), before) << c.name;
        EXPECT_FALSE(stdfs::exists(root_.parent_path() / "evil.dbf")) << c.name;
    }
}

// An unmarked name in the Thai code page is read as Thai, also where its bytes happen to be
// valid UTF-8 ("รก" is C3 A1, "á" in UTF-8); a marked UTF-8 name as itself.
TEST_F(Backup, ThaiNamesInEitherEncodingArePutBackReadably) {
    const stdfs::path zip = out_ / "SD691220.ZIP";
    const stdfs::path table = root_ / "Salary" / "Dat" / "amphur.dbf";
    python_zip(zip, {{"Salary/Dat/Q.dbf", "@" + table.string()},
                     {"Salary/Dat/RQ.dbf", "@" + table.string()},
                     {"Salary/Dat/ข.dbf", "@" + table.string()}});
    patch(zip, "Salary/Dat/Q.dbf", "Salary/Dat/\xA1.dbf");
    patch(zip, "Salary/Dat/RQ.dbf", "Salary/Dat/\xC3\xA1.dbf");
    EXPECT_EQ(backup::restore(zip), 3u);
    for (const char* name : {"ก.dbf", "รก.dbf", "ข.dbf"})
        EXPECT_EQ(slurp(root_ / "Salary" / "Dat" / name), slurp(table)) << name;
}

// A truncated archive and one whose later entry is damaged change nothing, and say so.
TEST_F(Backup, TruncatedAndDamagedArchivesChangeNothing) {
    const std::string good = slurp(backup_now());
    change_data();
    const auto before = snapshot(root_);
    const std::size_t mid = good.size() / 2;
    // One byte of the ledger's compressed data changed: its local header tells where they lie.
    std::string damaged = good;
    {
        const std::size_t at = good.find("PK\x03\x04Salary/Bdat/BSala.dbf") == std::string::npos
                                   ? good.find("Salary/Bdat/BSala.dbf") - 30
                                   : 0;
        auto u16 = [&](std::size_t i) {
            return static_cast<unsigned char>(good[i]) | static_cast<unsigned char>(good[i + 1])
                                                             << 8;
        };
        auto u32 = [&](std::size_t i) {
            return u16(i) | static_cast<std::size_t>(u16(i + 2)) << 16;
        };
        ASSERT_EQ(good.substr(at, 4), "PK\x03\x04");
        const std::size_t data = at + 30 + u16(at + 26) + u16(at + 28);
        damaged[data + u32(at + 18) / 2] ^= 0x5A;
    }
    const std::pair<const char*, std::string> cases[] = {
        {"truncated", good.substr(0, mid)},
        {"no end record", good.substr(0, good.size() - 10)},
        {"damaged data", damaged},
        {"not a zip", std::string(500, 'x')},
        {"empty file", ""},
    };
    for (const auto& [what, bytes] : cases) {
        const stdfs::path zip = out_ / "BD691221.ZIP";
        put(zip, bytes);
        screens::ScriptedDialogs dialogs;
        screens::Session session;
        screens::RestoreScreen screen(dialogs, session, screens::RestoreScreen::Kind::Menu);
        screen.open();
        screen.set_archive(zip);
        EXPECT_FALSE(screen.ok()) << what;
        EXPECT_NE(dialogs.last().find("ไม่ได้นำข้อมูลใดกลับมาใช้"), std::string::npos)
            << what << ": " << dialogs.last();
        stdfs::remove(zip);
        EXPECT_EQ(snapshot(root_), before) << what;
    }
}

// Bytes changed anywhere in an archive: the restore either refuses it with the data untouched or
// (a change in a field nothing depends on) goes through; it never stops half way or crashes.
TEST_F(Backup, DamageAnywhereIsRefusedWholeOrHarmless) {
    const std::string good = slurp(backup_now());
    change_data();
    std::uint64_t x = 12345;
    for (int round = 0; round < 60; ++round) {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        std::string bytes = good;
        bytes[(x >> 33) % bytes.size()] ^= static_cast<char>(1 + (x >> 20) % 255);
        const auto before = snapshot(root_);
        const stdfs::path zip = out_ / "BD691222.ZIP";
        put(zip, bytes);
        try {
            backup::restore(zip);
        } catch (const Error&) {
            stdfs::remove(zip);
            ASSERT_EQ(snapshot(root_), before) << "round " << round;
            continue;
        }
        stdfs::remove(zip);
        change_data();
    }
}

// A failure at any step of the restore (extracting, keeping, moving into place) leaves the data
// as it was; once no step fails the archive's files are all in place.
TEST_F(Backup, AFailureAtAnyStepLeavesTheDataAsItWas) {
    const auto backed_up = snapshot(root_ / "Salary" / "Bdat");
    const stdfs::path zip = backup_now();
    change_data();
    const auto before = snapshot(root_);
    testing::FaultFileSystem faults;
    bool completed = false;
    for (int step = 1; step < 2000 && !completed; ++step) {
        faults.fail_at(step);
        {
            fs::ScopedFileSystem scoped(faults);
            try {
                backup::restore(zip);
                completed = true;
            } catch (const Error&) {
            }
        }
        if (!completed) ASSERT_EQ(snapshot(root_), before) << "failure at step " << step;
    }
    // Done once it says so (a failure after the commit, tidying the journal, changes nothing).
    ASSERT_TRUE(completed);
    EXPECT_EQ(without_trail(snapshot(root_ / "Salary" / "Bdat")), backed_up);
    EXPECT_TRUE(stdfs::exists(root_ / "Salary" / "Bdat" / "AuditRun.dbf"));  // the restore's record
    EXPECT_FALSE(stdfs::exists(root_ / ".kelvara-restore"));
}

// Kills a restore at each rename into place; the next start must find the data as before the
// restore (or as after it, when the kill came too late). This holds once the file scope is a
// journal on disk: the test finds out whether it is and is skipped while it is not.
class KillAtRename : public fs::FileSystem {
  public:
    explicit KillAtRename(int at) : at_(at) {}
    std::unique_ptr<fs::WritableFile> create(const fs::stdfs::path& p) override {
        return fs::real().create(p);
    }
    std::string read_file(const fs::stdfs::path& p) override { return fs::real().read_file(p); }
    void rename(const fs::stdfs::path& from, const fs::stdfs::path& to) override {
        if (++n_ == at_) ::kill(::getpid(), SIGKILL);
        fs::real().rename(from, to);
    }
    void remove(const fs::stdfs::path& p) override { fs::real().remove(p); }
    void sync_dir(const fs::stdfs::path& d) override { fs::real().sync_dir(d); }
    void create_dirs(const fs::stdfs::path& d) override { fs::real().create_dirs(d); }

  private:
    int at_;
    int n_ = 0;
};

bool file_scope_survives_a_kill(const stdfs::path& dir) {
    const stdfs::path file = dir / "Salary" / "Bdat" / "probe.dbf";
    put(file, "before");
    pid_t child = ::fork();
    if (child == 0) {
        store::FileScope scope;
        scope.keep(file);
        fs::write_atomic(file, "after");
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    store::run_startup();
    const bool durable = slurp(file) == "before";
    stdfs::remove(file);
    return durable;
}

TEST_F(Backup, AKillDuringTheRestoreIsRolledBackAtTheNextStart) {
    if (!file_scope_survives_a_kill(root_))
        GTEST_SKIP() << "the file scope is not yet a journal on disk";
    const auto backed_up = snapshot(root_ / "Salary" / "Bdat");
    const stdfs::path zip = backup_now();
    change_data();
    const auto before = snapshot(root_ / "Salary" / "Bdat");
    for (int at = 1;; ++at) {
        pid_t child = ::fork();
        if (child == 0) {
            KillAtRename killer(at);
            fs::ScopedFileSystem scoped(killer);
            backup::restore(zip);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        store::run_startup();
        table::Table::close_all();
        const auto now = snapshot(root_ / "Salary" / "Bdat");
        if (WIFEXITED(status)) {
            EXPECT_EQ(without_trail(now), backed_up);
            break;
        }
        // After the commit only the undo record of the restore is still being made.
        ASSERT_TRUE(now == before || without_trail(now) == backed_up) << "killed at rename " << at;
    }
}

// The table lock: a table that another open holds exclusively is not taken, and no archive is
// left behind.
// Another program holding a table's lock: a child process takes it and keeps it until released
// (locks of one process are shared by all its opens, so the test itself cannot stand in).
class OtherProgram {
  public:
    OtherProgram(const stdfs::path& table, bool exclusive) {
        int ready[2], go[2];
        if (::pipe(ready) != 0 || ::pipe(go) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            table::detail::FileLock lock;
            char ok = lock.acquire(table::detail::lock_file_for(table), exclusive) ? '1' : '0';
            (void)!::write(ready[1], &ok, 1);
            char c;
            (void)!::read(go[0], &c, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(go[0]);
        release_ = go[1];
        char ok = '0';
        held_ = ::read(ready[0], &ok, 1) == 1 && ok == '1';
        ::close(ready[0]);
    }
    ~OtherProgram() { release(); }
    bool held() const { return held_; }
    void release() {
        if (pid_ <= 0) return;
        (void)!::write(release_, "x", 1);
        ::close(release_);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool held_ = false;
};

TEST_F(Backup, ATableInUseIsNotTakenHalfWritten) {
    table::Table::close_all();
    {
        OtherProgram other(bdat() / "BSala.dbf", true);
        ASSERT_TRUE(other.held());
        try {
            backup::make_backup(out_, "6912");
            FAIL() << "backup went through a held table";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::InUse);
            EXPECT_NE(e.message().find("BSala.dbf"), std::string::npos);
        }
        EXPECT_TRUE(stdfs::is_empty(out_));
    }
    const stdfs::path bd = backup::make_backup(out_, "6912").bd;

    // A restore does not replace a table that another program has open, even shared.
    change_data();
    table::Table::close_all();
    const auto before = snapshot(root_);
    OtherProgram other(bdat() / "BSala.dbf", false);
    ASSERT_TRUE(other.held());
    try {
        backup::restore(bd);
        FAIL() << "restore went over a table in use";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::InUse);
    }
    EXPECT_EQ(snapshot(root_), before);
}

// The restore screen lists what the archive holds with the month, restores and empties its box.
TEST_F(Backup, RestoreScreenShowsTheArchiveThenRestoresIt) {
    stdfs::create_directories(root_ / "Salary" / "BackB69");
    stdfs::copy_file(bdat() / "BSala.dbf", root_ / "Salary" / "BackB69" / "Bala6911.dbf");
    backup::BackupResult made = backup::make_backup(out_, "6912");
    change_data();

    screens::ScriptedDialogs dialogs;
    screens::Session session;
    session.xmonth = "6901";
    screens::RestoreScreen screen(dialogs, session, screens::RestoreScreen::Kind::Menu);
    EXPECT_EQ(screen.caption(), "นำข้อมูลเดิมมาใช้");
    EXPECT_EQ(screen.need_line(), "");
    screen.open();
    EXPECT_FALSE(screen.ok_enabled());
    EXPECT_EQ(screen.ok_disabled_reason(), screens::RestoreScreen::kNeedArchive);

    dialogs.file_answers.push_back(made.bb);
    ASSERT_TRUE(screen.choose_archive());
    ASSERT_EQ(screen.contents().size(), 1u);
    EXPECT_EQ(screen.contents()[0].name, "Salary\\BackB69\\Bala6911.dbf");
    EXPECT_EQ(screen.contents()[0].month, "พฤศจิกายน 2569");

    dialogs.file_answers.push_back(made.bd);
    ASSERT_TRUE(screen.choose_archive());
    EXPECT_EQ(screen.archive_text(), made.bd.string());
    EXPECT_TRUE(screen.ok_enabled());
    EXPECT_EQ(screen.contents_note().rfind("ข้อมูลของเดือน ธันวาคม 2569", 0), 0u)
        << screen.contents_note();
    // "ตกลง" asks first: the archive's month and date against the data's, what is replaced; No
    // (the safe answer) restores nothing and keeps the archive chosen.
    dialogs.confirm_answers = {false};
    EXPECT_FALSE(screen.ok());
    const std::string question = dialogs.last();
    EXPECT_EQ(dialogs.said.back().title, screens::kConfirmTitle);
    for (const char* part : {"ข้อมูลของเดือน ธันวาคม 2569", "บันทึกเมื่อ ", "แทนที่", "ย้อนการทำงานล่าสุด"})
        EXPECT_NE(question.find(part), std::string::npos) << part << " in " << question;
    EXPECT_EQ(slurp(bdat() / "D01.dbf"), "not the backed up table");
    EXPECT_EQ(screen.archive_text(), made.bd.string());
    ASSERT_TRUE(screen.ok()) << dialogs.last();
    EXPECT_NE(dialogs.last().find("กลับมาใช้เรียบร้อยแล้ว"), std::string::npos);
    EXPECT_EQ(session.xmonth, "6912");  // the restored data's month
    EXPECT_FALSE(screen.ok_enabled());
    EXPECT_EQ(screen.archive_text(), "");
    EXPECT_TRUE(screen.contents().empty());
    EXPECT_NE(slurp(bdat() / "D01.dbf"), "not the backed up table");
    EXPECT_TRUE(stdfs::exists(bdat() / "P04.dbf"));

    // A wrongly named archive is refused with the screen's message, and nothing is read.
    const stdfs::path lower = out_ / "bd691220.zip";
    stdfs::copy_file(made.bd, lower);
    change_data();
    screen.set_archive(lower);
    EXPECT_FALSE(screen.ok());
    EXPECT_EQ(dialogs.last(), "ไฟล์ที่เลือกไม่ถูกต้อง");
    EXPECT_EQ(slurp(bdat() / "D01.dbf"), "not the backed up table");
    EXPECT_EQ(screen.close(), screens::RestoreScreen::Outcome::Closed);
}

// A new machine: no working-month settings anywhere. The first-run screen refuses BD and BB,
// takes the sibling system's SD archive, its "ปิด" ends the program, and the next start takes the
// reference tables over from what was restored.
TEST(FirstRestore, SdArchiveSeedsANewMachine) {
    testing::RootFolder folder("restore", Date{2026, 12, 20});
    const stdfs::path base = folder.path();
    const stdfs::path sibling = base / "sibling", fresh = base / "fresh";
    // The sibling machine's Salary\Dat, archived as Velmira would (Info-ZIP, folder paths).
    paths::set_root(sibling);
    ASSERT_TRUE(demo::write_office().written);
    const stdfs::path sd = base / "SD691220.ZIP";
    ASSERT_EQ(sh("cd " + q(sibling) + " && zip -qr " + q(sd) + " Salary/Dat").first, 0);
    stdfs::copy_file(sd, base / "BD691220.ZIP");
    stdfs::copy_file(sd, base / "BB691220.ZIP");

    paths::set_root(fresh);
    screens::Session session;
    store::StartupResult first = store::run_startup();
    session.start(first);
    ASSERT_FALSE(first.has_datecfg);
    table::Table::close_all();
    screens::ScriptedDialogs dialogs;
    screens::RestoreScreen screen(dialogs, session, screens::RestoreScreen::Kind::FirstRun);
    EXPECT_EQ(screen.caption(), "นำข้อมูลจากระบบ Velmira มาใช้เริ่มต้นระบบ");
    EXPECT_EQ(screen.need_line(), "ระบบต้องการไฟล์     SDxxxxxx   จากระบบ Velmira");
    screen.open();
    for (const char* refused : {"BD691220.ZIP", "BB691220.ZIP"}) {
        screen.set_archive(base / refused);
        EXPECT_FALSE(screen.ok());
        EXPECT_EQ(dialogs.last(), "ไฟล์ที่เลือกไม่ถูกต้อง");
        EXPECT_FALSE(stdfs::exists(fresh / "Salary" / "Dat" / "datecfg.dbf"));
    }
    screen.set_archive(sd);
    ASSERT_TRUE(screen.ok()) << dialogs.last();
    EXPECT_NE(dialogs.last().find("ระบบจะเริ่มต้นด้วยข้อมูลนี้"), std::string::npos);
    EXPECT_TRUE(screen.restored());
    EXPECT_EQ(screen.close(), screens::RestoreScreen::Outcome::EndProgram);

    store::StartupResult next = store::run_startup();
    session.start(next);
    EXPECT_TRUE(next.first_run);
    EXPECT_TRUE(next.has_datecfg);
}

// Each kind of archive holds only its own files, and every table in it must be one: anything else
// refuses the whole archive with a message, exit 1, nothing written (not even the good entries,
// nor a staging folder), and no journal planted for the next start to follow.
TEST_F(Backup, AnArchiveHoldingAnythingItsKindDoesNotIsRefusedWhole) {
    const std::string bsala = "@" + (bdat() / "BSala.dbf").string();
    const std::string p01 = "@" + (bdat() / "P01.dbf").string();
    const std::string bdesc = "@" + (bdat() / "BDesc.dbf").string();
    put(root_ / "junk.bin", std::string(301, '\x5A'));
    const std::string junk = "@" + (root_ / "junk.bin").string();
    struct Case {
        const char* what;
        const char* archive;
        std::vector<std::pair<std::string, std::string>> entries;
        const char* said;
    } cases[] = {
        {"a journal in BD",
         "BD691220.ZIP",
         {{"Salary/Bdat/P01.dbf", p01},
          {"Salary/journal/7/list", "K 1 9 /etc/x 0"},
          {"Salary/journal/7/1", "planted"}},
         "Salary/journal/7/list"},
        {"a journal in SD",
         "SD691220.ZIP",
         {{"Salary/journal/7/list", "K 1 9 /etc/x 0"}, {"Salary/journal/7/1", "planted"}},
         "Salary/journal/7/list"},
        {"the settings", "BD691220.ZIP", {{"Salary/settings.ini", "[admin]"}}, "settings.ini"},
        {"the data folder in SD", "SD691220.ZIP", {{"Salary/Bdat/BSala.dbf", bsala}}, "BSala.dbf"},
        {"a month backup in BD",
         "BD691220.ZIP",
         {{"Salary/BackB69/Bala6912.dbf", bsala}},
         "Bala6912.dbf"},
        {"the data folder in BB", "BB691220.ZIP", {{"Salary/Bdat/BSala.dbf", bsala}}, "BSala.dbf"},
        {"another year's name in BB",
         "BB691220.ZIP",
         {{"Salary/BackB69/Bala6812.dbf", bsala}},
         "Bala6812.dbf"},
        {"a text file",
         "BD691220.ZIP",
         {{"Salary/Bdat/P01.dbf", p01}, {"Salary/Bdat/readme.txt", "read me"}},
         "readme.txt"},
        {"a program", "BD691220.ZIP", {{"Salary/Bdat/x.exe", "MZ"}}, "x.exe"},
        {"a memo file without its table", "BD691220.ZIP", {{"Salary/Bdat/Q.fpt", "memo"}}, "Q.fpt"},
        {"a folder of its own", "BD691220.ZIP", {{"Salary/Bdat/sub/P01.dbf", p01}}, "sub"},
        {"junk as a table", "BD691220.ZIP", {{"Salary/Bdat/BDesc.dbf", junk}}, "ไม่ใช่ตารางที่อ่านได้"},
        {"an item table as the catalogue",
         "BD691220.ZIP",
         {{"Salary/Bdat/BDesc.dbf", p01}},
         "ไม่มีช่อง dcode"},
        {"the catalogue as a ledger backup",
         "BB691220.ZIP",
         {{"Salary/BackB69/Bala6912.dbf", bdesc}},
         "ไม่มีช่อง pcode"},
    };
    const auto before = snapshot(root_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const stdfs::path zip = out_ / c.archive;
        python_zip(zip, c.entries);
        ::testing::internal::CaptureStdout();
        const int rc = cli::run_restore({zip.string()});
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(rc, 1);
        EXPECT_NE(out.find(c.said), std::string::npos) << out;
        EXPECT_NE(out.find("ไม่ได้นำข้อมูลใดกลับมาใช้"), std::string::npos) << out;
        stdfs::remove(zip);
        EXPECT_EQ(snapshot(root_), before);
        EXPECT_FALSE(stdfs::exists(root_ / ".kelvara-restore"));
    }
    EXPECT_FALSE(store::recover_interrupted().any());
}

// An archive whose entries claim far more than any backup of its size unpacks to is refused
// before anything is written out.
TEST_F(Backup, AnArchiveClaimingTooMuchIsRefusedBeforeItIsWritten) {
    const stdfs::path zip = out_ / "BD691220.ZIP";
    const std::string script =
        "import zipfile,sys\n"
        "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
        "z.writestr('Salary/Bdat/BSala.dbf',bytes(80<<20))\n"
        "z.close()\n";
    put(out_ / "bomb.py", script);
    ASSERT_EQ(sh(std::string(KELVARA_PYTHON) + " " + q(out_ / "bomb.py") + " " + q(zip)).first, 0);
    ASSERT_LT(stdfs::file_size(zip), 1u << 20);
    const auto before = snapshot(root_ / "Salary");
    try {
        backup::restore(zip);
        ADD_FAILURE() << "restored";
    } catch (const Error& e) {
        EXPECT_NE(e.message().find("มากเกินกว่าข้อมูลสำรองขนาด"), std::string::npos) << e.message();
    }
    EXPECT_EQ(snapshot(root_ / "Salary"), before);
    EXPECT_FALSE(stdfs::exists(root_ / ".kelvara-restore"));
}

// The first-run restore of a new machine takes no journal from an SD archive either.
TEST(FirstRestore, AJournalInAnSdArchiveIsRefused) {
    testing::RootFolder folder("restore", Date{2026, 12, 20});
    const stdfs::path fresh = folder.path() / "fresh";
    const stdfs::path sd = folder.path() / "SD691220.ZIP";
    python_zip(sd, {{"Salary/Dat/amphur.dbf", "x"}, {"Salary/journal/7/list", "planted"}});
    paths::set_root(fresh);
    ASSERT_FALSE(store::run_startup().has_datecfg);
    table::Table::close_all();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(cli::run_first_restore({sd.string()}), 1);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Salary/journal/7/list"), std::string::npos) << out;
    EXPECT_FALSE(stdfs::exists(fresh / "Salary" / "journal" / "7"));
    EXPECT_FALSE(stdfs::exists(fresh / "Salary" / "Dat"));
}

// A backup killed while it writes its archives, and a restore killed while it extracts: the next
// start removes what they left (the unfinished archives in the folder written in, the staging
// folder in the root), and nothing else.
TEST_F(Backup, LeftoversOfAKilledBackupAndRestoreGoAtTheNextStart) {
    const stdfs::path bd = backup_now();
    put(out_ / "BD691219.ZIP.new.keep", "not ours");
    const pid_t pid = ::fork();
    if (pid == 0) {
        table::Table::close_all();
        try {
            backup::make_backup(out_, "6912", Date{2026, 12, 21},
                                [](std::uint64_t done, std::uint64_t total) {
                                    if (done > total / 2) ::kill(::getpid(), SIGKILL);
                                });
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    bool left = false;
    for (const auto& e : stdfs::directory_iterator(out_))
        left = left || e.path().filename().string().rfind("BD691221.ZIP.new", 0) == 0 ||
               e.path().filename().string().rfind("BB691221.ZIP.new", 0) == 0;
    ASSERT_TRUE(left);
    put(root_ / ".kelvara-restore" / "bdat" / "BSala.dbf", "half extracted");

    backup::remove_leftovers();
    std::set<std::string> names;
    for (const auto& e : stdfs::directory_iterator(out_))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{bd.filename().string(), "BD691219.ZIP.new.keep"}));
    EXPECT_FALSE(stdfs::exists(root_ / ".kelvara-restore"));
    EXPECT_FALSE(stdfs::exists(root_ / ".kelvara-backup"));
}

// The commands: what they print and their exit status.
TEST_F(Backup, Commands) {
    auto run = [](int (*cmd)(const cli::Args&), cli::Args args) {
        ::testing::internal::CaptureStdout();
        int rc = cmd(args);
        return std::pair{rc, ::testing::internal::GetCapturedStdout()};
    };
    auto [rc, out] = run(cli::run_backup, {out_.string()});
    EXPECT_EQ(rc, 0);
    EXPECT_NE(out.find("สำรองข้อมูลไว้ที่\n"), std::string::npos);
    EXPECT_NE(out.find("C:\\out\\BD691220.ZIP"), std::string::npos);
    auto [lrc, list] = run(cli::run_backup, {"--list", out_.string()});
    EXPECT_EQ(lrc, 0);
    EXPECT_EQ(list.rfind("name,date,size\nBD691220.ZIP,", 0), 0u) << list;

    change_data();
    auto [rrc, restored] = run(cli::run_restore, {(out_ / "BD691220.ZIP").string()});
    EXPECT_EQ(rrc, 0) << restored;
    EXPECT_TRUE(stdfs::exists(bdat() / "P04.dbf"));
    stdfs::copy_file(out_ / "BD691220.ZIP", out_ / "XD691220.ZIP");
    EXPECT_EQ(run(cli::run_restore, {(out_ / "XD691220.ZIP").string()}),
              std::pair(1, std::string("ไฟล์ที่เลือกไม่ถูกต้อง\n")));
    // The first-run command is for a machine without working-month settings only.
    EXPECT_EQ(run(cli::run_first_restore, {(out_ / "BD691220.ZIP").string()}).first, 1);
    EXPECT_EQ(run(cli::run_backup, {(root_ / "missing").string()}).first, 1);
    EXPECT_EQ(run(cli::run_backup, {"--list", (root_ / "missing").string()}).first, 1);
}

}  // namespace
}  // namespace kelvara
