// The platform file on Windows, against the real file system (under Wine in CI, whose drive C:
// is the prefix's drive_c).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "admin/office.h"
#include "base/cp874.h"
#include "base/error.h"
#include "base/fs.h"
#include "base/paths.h"
#include "base/platform.h"
#include "screens/report_data.h"
#include "store/lookups.h"
#include "store/store.h"
#include "support/data_folder.h"
#include "support/temp_folder.h"
#include "table/file_lock.h"
#include "table/table.h"

namespace kelvara {
namespace {

namespace stdfs = std::filesystem;
using paths::path_of_utf8;

std::string read(const stdfs::path& p) { return fs::real().read_file(p); }

bool under_wine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// A handle as another program keeps one: sharing reading only, never deletion (a spreadsheet
// program with the file open, a virus scanner). Sharing is checked per handle, so a handle of
// this process stands for the other program's.
struct ForeignHandle {
    HANDLE h;
    explicit ForeignHandle(const stdfs::path& p)
        : h(CreateFileW(p.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~ForeignHandle() { close(); }
    void close() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        h = INVALID_HANDLE_VALUE;
    }
};

class WindowsFiles : public ::testing::Test {
  protected:
    testing::TempFolder dir_{"windows"};
    void TearDown() override { table::Table::close_all(); }
};

TEST_F(WindowsFiles, ASaveOverAFileHeldOpenElsewhereIsRefusedClearlyAndChangesNothing) {
    const stdfs::path file = dir_ / "BSala.txt";
    fs::write_atomic(file, "old");
    {
        ForeignHandle other(file);
        ASSERT_NE(other.h, INVALID_HANDLE_VALUE);
        try {
            fs::write_atomic(file, "new");
            FAIL() << "replaced a file another program holds open";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::InUse);
            EXPECT_NE(e.message().find("เปิดค้างอยู่ในโปรแกรมอื่น"), std::string::npos) << e.message();
        }
        EXPECT_EQ(read(file), "old");
        EXPECT_FALSE(stdfs::exists(fs::temp_beside(file)));
    }
    fs::write_atomic(file, "new");  // once the other program lets go
    EXPECT_EQ(read(file), "new");
}

TEST_F(WindowsFiles, OurOwnOpenFilesDoNotStopARemove) {
    const stdfs::path file = dir_ / "a.dbf";
    fs::write_atomic(file, "one");
    std::FILE* reading = platform::open_for_reading(file);
    ASSERT_NE(reading, nullptr);
    auto writing = fs::real().create(dir_ / "list");
    writing->append("x");
    fs::real().remove(dir_ / "list");  // the journal's rollback removes its list while it is open
    fs::real().remove(file);
    std::fclose(reading);
    writing->close();
    EXPECT_FALSE(stdfs::exists(file));
    EXPECT_FALSE(stdfs::exists(dir_ / "list"));
}

TEST_F(WindowsFiles, ATableHeldOpenElsewhereKeepsItsRowsAndThePendingChangeUntilItCanBeSaved) {
    const stdfs::path file = dir_ / "P03.dbf";
    auto t = table::Table::create(file, {table::Field::C("PCODE", 13)});
    t.set_text(t.append_blank(), 0, "3100100000011");
    t.save();
    const std::string before = read(file);
    t.set_text(t.append_blank(), 0, "3100100000029");
    {
        ForeignHandle other(file);
        try {
            t.save();  // saved in place through a shared handle, or refused whole
        } catch (const Error& e) {
            EXPECT_TRUE(e.kind() == ErrorKind::InUse || e.kind() == ErrorKind::Io) << e.message();
            EXPECT_EQ(read(file), before);
            EXPECT_TRUE(t.has_pending());
        }
    }
    if (t.has_pending()) t.save();
    t.close();
    auto again = table::Table::open(file);
    ASSERT_EQ(again.all_row_count(), 2u);
    EXPECT_EQ(again.text(1, 0), "3100100000029");
}

TEST_F(WindowsFiles, LocksAreMandatoryAndRefuseAnotherHandle) {
    const stdfs::path lock = dir_ / ".BSala.dbf.lck";
    auto first = platform::open_lock_file(lock);
    auto second = platform::open_lock_file(lock);
    ASSERT_TRUE(platform::try_lock(first, false, lock));
    EXPECT_TRUE(platform::try_lock(second, false, lock));  // two readers
    platform::close_lock(second);
    second = platform::open_lock_file(lock);
    EXPECT_FALSE(platform::try_lock(second, true, lock));  // no writer beside a reader
    ASSERT_TRUE(platform::raise_lock(first));
    platform::close_lock(first);
    EXPECT_TRUE(platform::try_lock(second, true, lock));  // the lock went with its handle
    platform::close_lock(second);
}

TEST_F(WindowsFiles, ALockedByteCannotBeWrittenThroughAnotherHandle) {
    if (under_wine())
        GTEST_SKIP() << "Wine keeps byte-range locks advisory: WriteFile ignores them";
    const stdfs::path lock = dir_ / ".BSala.dbf.lck";
    auto first = platform::open_lock_file(lock);
    auto second = platform::open_lock_file(lock);
    ASSERT_TRUE(platform::try_lock(first, true, lock));
    DWORD written = 0;
    OVERLAPPED at{};
    EXPECT_FALSE(WriteFile(reinterpret_cast<HANDLE>(second), "x", 1, &written, &at));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_LOCK_VIOLATION));
    platform::close_lock(first);
    platform::close_lock(second);
}

TEST_F(WindowsFiles, DriveCIsTheRealRootWithoutTheSetting) {
    _putenv_s("KELVARA_ROOT", "");
    paths::set_root({});
    EXPECT_EQ(paths::root(), stdfs::path("C:\\"));
    EXPECT_EQ(paths::map("C:\\Salary\\Bdat"), stdfs::path("C:\\Salary\\Bdat"));
    // The setting of other systems does not move the Windows root.
    _putenv_s("KELVARA_ROOT", dir_.path().string().c_str());
    EXPECT_EQ(paths::default_root(), stdfs::path("C:\\"));
    _putenv_s("KELVARA_ROOT", "");
    // C:\ is a real, writable drive (under Wine: the prefix's drive_c).
    const stdfs::path probe =
        stdfs::path("C:\\") / ("kelvara-probe-" + std::to_string(platform::process_id()));
    fs::write_atomic(probe, "c");
    EXPECT_EQ(read(probe), "c");
    fs::real().remove(probe);
}

TEST_F(WindowsFiles, ThaiPathsAndPathsLongerThan260Characters) {
    stdfs::path deep = dir_.path();
    while (deep.native().size() < 300) deep /= path_of_utf8("ข้อมูลบำนาญเดือนนี้");
    fs::real().create_dirs(deep);
    ASSERT_GT(deep.native().size(), 260u);
    const stdfs::path file = deep / path_of_utf8("D01บำนาญ.dbf");
    auto t = table::Table::create(file, {table::Field::C("NAME", 30)});
    t.set_text(t.append_blank(), 0, "\xB9\xD2\xC2");  // นาย in code page 874
    t.save();
    t.close();
    auto again = table::Table::open(file);
    EXPECT_EQ(again.text(0, 0), "\xB9\xD2\xC2");
    again.close();
    EXPECT_TRUE(fs::real().read_bytes(file).size() > 0);
    const stdfs::path beside = dir_ / path_of_utf8("D02บำนาญพิเศษ.dbf");
    fs::write_atomic(beside, "x");
    EXPECT_EQ(paths::child(dir_.path(), "d02บำนาญพิเศษ.DBF"), beside);
    // The Thai name is the file's name on the disk, as Windows shows it.
    std::error_code ec;
    stdfs::directory_iterator listing(deep, ec);
    if (ec && under_wine())
        GTEST_SKIP() << "Wine's FindFirstFileW lists no folder past 260 characters ("
                     << ec.message() << "); the table itself was written and read there";
    bool found = false;
    for (const auto& e : listing)
        found = found || e.path().filename().wstring() == L"D01\u0E1A\u0E33\u0E19\u0E32\u0E0D.dbf";
    EXPECT_TRUE(found);
}

// The program's texts are UTF-8; Windows names files in UTF-16. The standard library's narrow
// path constructor reads bytes in the C library's code page instead, so every name the user
// gives or the program makes goes through path_of_utf8 and back through utf8_of.
TEST(WindowsNames, Utf8TextsAreTheUtf16NamesWindowsShows) {
    const struct {
        std::string utf8;
        std::wstring windows;
    } cases[] = {
        {"ทะเบียน.txt", L"\u0E17\u0E30\u0E40\u0E1A\u0E35\u0E22\u0E19.txt"},
        {"รายละเอียด_D01_มีนาคม2569.pdf",
         L"\u0E23\u0E32\u0E22\u0E25\u0E30\u0E40\u0E2D\u0E35\u0E22\u0E14_D01_"
         L"\u0E21\u0E35\u0E19\u0E32\u0E04\u0E21"
         L"2569.pdf"},
        {"C:\\Salary\\ข้อมูลสำรอง\\BD690301.ZIP",
         L"C:\\Salary\\\u0E02\u0E49\u0E2D\u0E21\u0E39\u0E25\u0E2A\u0E33\u0E23\u0E2D\u0E07"
         L"\\BD690301.ZIP"},
        {"\xF0\x9F\x98\x80.xls", L"\U0001F600.xls"},  // beyond 16 bits: a surrogate pair
    };
    for (const auto& c : cases) {
        EXPECT_EQ(path_of_utf8(c.utf8).native(), c.windows) << c.utf8;
        EXPECT_EQ(paths::utf8_of(stdfs::path(c.windows)), c.utf8);
        EXPECT_EQ(platform::utf16_of_utf8(c.utf8), c.windows) << c.utf8;
        EXPECT_EQ(platform::utf8_of_utf16(c.windows), c.utf8);
    }
    // Bytes that are not UTF-8 and a lone surrogate become U+FFFD, never a shortened name.
    const std::string bad_byte = std::string("a") + '\xFF' + "b";
    const std::wstring lone_surrogate = std::wstring(L"a") + wchar_t(0xD800) + L"b";
    EXPECT_EQ(platform::utf16_of_utf8(bad_byte), L"a\uFFFDb");
    EXPECT_EQ(platform::utf8_of_utf16(lone_surrogate), "a\uFFFDb");
}

TEST_F(WindowsFiles, AReportNameTheProgramMakesInThaiIsTheFilesNameOnTheDisk) {
    const std::string name = screens::pdf_file_name("babbp1", "D01", {"6903"});
    ASSERT_EQ(name, "รายละเอียด_D01_มีนาคม2569.pdf");
    fs::write_atomic(dir_ / path_of_utf8(name), "%PDF");
    WIN32_FIND_DATAW found;
    const std::wstring pattern = (dir_.path() / L"*.pdf").native();
    HANDLE h = FindFirstFileW(pattern.c_str(), &found);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FindClose(h);
    EXPECT_EQ(platform::utf8_of_utf16(found.cFileName), name);
}

TEST_F(WindowsFiles, NamesThatDifferInLetterCaseOnlyAreOneFile) {
    const stdfs::path lower = dir_ / "datecfg.dbf";
    auto t = table::Table::create(lower, {table::Field::C("MONTH", 4)});
    t.save();
    // The same table whatever the spelling: one open, one lock, never "in use" by ourselves.
    EXPECT_TRUE(table::Table::is_open(dir_ / "DateCfg.dbf"));
    auto same = table::Table::open(dir_ / "DATECFG.DBF", table::OpenMode::Exclusive);
    same.set_text(same.append_blank(), 0, "6903");
    same.save();
    EXPECT_EQ(t.all_row_count(), 1u);
    table::detail::FileLock a, b;
    ASSERT_TRUE(a.acquire(dir_ / ".X.lck", true));
    EXPECT_TRUE(b.acquire(dir_ / ".x.LCK", true));
    // The spelling on the disk is kept when the system's spelling differs.
    EXPECT_EQ(paths::child(dir_.path(), "DateCfg.dbf"), lower);
}

TEST_F(WindowsFiles, FlushesReachTheDiskThroughFlushFileBuffers) {
    const stdfs::path file = dir_ / "a.sql";
    auto f = fs::real().create(file);
    f->append("INSERT");
    f->sync();
    f->close();
    EXPECT_TRUE(platform::sync_file(file));
    EXPECT_FALSE(platform::sync_file(dir_ / "missing.sql"));
    auto edit = fs::real().open_in_place(file);
    edit->write_at(0, "insert");
    edit->sync();
    edit->close();
    EXPECT_EQ(read(file), "insert");
    // The flushes the journal asks for by name: the file through a handle with write access, the
    // folder through a folder handle. One that cannot be made is reported, never passed over.
    EXPECT_NO_THROW(fs::real().sync_file(file));
    EXPECT_NO_THROW(fs::real().sync_dir(dir_.path()));
    EXPECT_THROW(fs::real().sync_dir(dir_ / "missing"), Error);
    EXPECT_THROW(fs::real().sync_file(dir_ / "missing.sql"), Error);
    {
        ForeignHandle other(file);  // shares reading only: no handle may write the file now
        ASSERT_NE(other.h, INVALID_HANDLE_VALUE);
        EXPECT_THROW(fs::real().sync_file(file), Error);
    }
}

// The office settings' setsala.dbf goes into the system folder for other programs of the office.
using OfficeSystemFolder = testing::FirstRunFolder;

TEST_F(OfficeSystemFolder, IsTheMachinesOwnWithTheRootAtDriveCAndTheSameFolderUnderAnother) {
    const std::optional<stdfs::path> machine = platform::system_folder();
    ASSERT_TRUE(machine && !machine->empty());
    // Under this test's root the save finds C:\Windows\System32 where every path on C: is.
    EXPECT_EQ(platform::path_key(store::GetSysDir()),
              platform::path_key(root_ / machine->relative_path()));
    paths::set_root(stdfs::path("C:\\"));
    const stdfs::path real = store::GetSysDir();
    paths::set_root(root_);
    EXPECT_EQ(platform::path_key(real), platform::path_key(*machine));
}

TEST_F(OfficeSystemFolder, OneOutsideTheDataFolderRefusesTheSaveAndWritesNothing) {
    testing::TempFolder elsewhere("system");  // beside the root, not in it
    table::Table organize = store::open_table("organize", table::OpenMode::Exclusive);
    admin::prepare_organize(organize);
    const table::RowId row = organize.rows().front();
    const std::string before = read(organize.path());
    organize.set_text(row, "name", cp874::tis("สพป.ตัวอย่าง เขต 2"));
    try {
        admin::save_office_settings(organize, elsewhere.path());
        ADD_FAILURE() << "setsala.dbf went outside the data folder";
    } catch (const Error& e) {
        EXPECT_NE(e.message().find("ยังไม่มีแฟ้มใดถูกเปลี่ยน"), std::string::npos) << e.message();
        EXPECT_NE(e.message().find(paths::utf8_of(elsewhere.path())), std::string::npos)
            << e.message();
    }
    EXPECT_FALSE(stdfs::exists(elsewhere / "setsala.dbf"));
    EXPECT_EQ(read(organize.path()), before);
    EXPECT_TRUE(organize.has_pending());
    // In the system folder under the root the same changes go in, setsala.dbf with them.
    admin::save_office_settings(organize, store::GetSysDir());
    EXPECT_FALSE(organize.has_pending());
    organize.close();
    table::Table setsala = table::Table::open(store::GetSysDir() / "setsala.dbf");
    EXPECT_EQ(cp874::to_utf8(setsala.text(setsala.rows().front(), "sname")), "สพป.ตัวอย่าง เขต 2");
}

}  // namespace
}  // namespace kelvara
