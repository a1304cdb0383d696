// The root mapping and the atomic write.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "../support/fault_fs.h"
#include "base/error.h"
#include "base/fs.h"
#include "base/paths.h"
#include "support/temp_folder.h"

namespace kelvara {
namespace {

namespace stdfs = std::filesystem;

class PathsTest : public ::testing::Test {
  protected:
    void SetUp() override { paths::set_root(root_); }
    void TearDown() override { paths::set_root({}); }
    void touch(const stdfs::path& p) {
        stdfs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
    }
    testing::TempFolder folder_{"paths"};
    stdfs::path root_ = folder_.path();
};

TEST_F(PathsTest, SystemSpellingsNameTheSameFolder) {
    for (const char* p : {"C:\\Salary\\Bdat", "\\Salary\\Bdat", "c:/salary/bdat", "Salary/Bdat",
                          "\\SALARY\\BDAT\\"}) {
        stdfs::path m = paths::map(p);
        EXPECT_TRUE(m == root_ / "Salary" / "Bdat" || m == root_ / "salary" / "bdat" ||
                    m == root_ / "SALARY" / "BDAT")
            << p;
    }
    // Nothing exists yet: each component keeps the spelling given.
    EXPECT_EQ(paths::map("C:\\Salary\\Bdat\\BSala.dbf"), root_ / "Salary" / "Bdat" / "BSala.dbf");
}

TEST_F(PathsTest, ExistingFilesAreFoundWhateverTheirCase) {
    touch(root_ / "Salary" / "Bdat" / "datecfg.dbf");
    EXPECT_EQ(paths::map("\\SALARY\\BDAT\\DateCfg.dbf"), root_ / "Salary" / "Bdat" / "datecfg.dbf");
    // A stored account picture maps the same way.
    touch(root_ / "Salary" / "Pic" / "bliss.bmp");
    EXPECT_EQ(paths::map_user_path("C:\\SALARY\\PIC\\BLISS.BMP"),
              root_ / "Salary" / "Pic" / "bliss.bmp");
    // A path the user chose elsewhere is the user's.
    EXPECT_EQ(paths::map_user_path("/home/u/pic.jpg"), stdfs::path("/home/u/pic.jpg"));
}

TEST_F(PathsTest, ExactSpellingWinsElseFirstInByteOrder) {
#ifdef _WIN32
    GTEST_SKIP() << "NTFS keeps one file for both spellings: there is no second one to choose";
#endif
    touch(root_ / "Salary" / "Smonth.dbf");
    touch(root_ / "Salary" / "smonth.dbf");
    EXPECT_EQ(paths::map("\\Salary\\smonth.dbf"), root_ / "Salary" / "smonth.dbf");
    EXPECT_EQ(paths::map("\\Salary\\Smonth.dbf"), root_ / "Salary" / "Smonth.dbf");
    EXPECT_EQ(paths::map("\\Salary\\SMONTH.DBF"), root_ / "Salary" / "Smonth.dbf");  // 'S' < 's'
}

TEST_F(PathsTest, NothingLeadsOutsideTheRoot) {
    for (const char* p : {"\\Salary\\..\\..\\etc\\passwd", "D:\\Salary", "..\\x"})
        EXPECT_THROW(paths::map(p), Error) << p;
    stdfs::path dir = root_ / "Salary";
    for (const char* name : {"..", ".", "a/b", "a\\b", "", "C:x"})
        EXPECT_THROW(paths::child(dir, name), Error) << name;
    EXPECT_EQ(paths::child(dir, "D01บำนาญ.xls"), dir / paths::path_of_utf8("D01บำนาญ.xls"));
}

TEST_F(PathsTest, DefaultRootFollowsTheSetting) {
#ifdef _WIN32
    GTEST_SKIP() << "on Windows the default root is C:\\ itself (tests/windows checks it)";
#else
    paths::set_root({});
    ::setenv("KELVARA_ROOT", root_.c_str(), 1);
    EXPECT_EQ(paths::root(), root_);
    ::unsetenv("KELVARA_ROOT");
    ::setenv("XDG_DATA_HOME", "/tmp/xdg-test", 1);
    EXPECT_EQ(paths::root(), stdfs::path("/tmp/xdg-test/kelvara"));
    ::unsetenv("XDG_DATA_HOME");
#endif
}

TEST_F(PathsTest, RootIsCreatedOwnerOnly) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no owner-only permission bits: the folder keeps its ACL";
#endif
    paths::set_root(root_ / "new-root");
    paths::ensure_root();
    auto perms = stdfs::status(root_ / "new-root").permissions();
    EXPECT_EQ(perms & stdfs::perms::all, stdfs::perms::owner_all);
}

TEST_F(PathsTest, AtomicWriteLeavesOldOrNewAtEveryFailure) {
    stdfs::path file = root_ / "a.txt";
    std::ofstream(file) << "old";
    for (int step = 1;; ++step) {
        testing::FaultFileSystem faults(step);
        bool threw = false;
        {
            fs::ScopedFileSystem use(faults);
            try {
                fs::write_atomic(file, "new content");
            } catch (const Error&) {
                threw = true;
            }
        }
        std::string now = fs::real().read_file(file);
        EXPECT_TRUE(now == "old" || now == "new content") << "step " << step << ": " << now;
        if (threw) EXPECT_FALSE(stdfs::exists(fs::temp_beside(file))) << "step " << step;
        if (!faults.failed()) {
            EXPECT_EQ(now, "new content");
            break;
        }
        std::ofstream(file, std::ios::trunc) << "old";
    }
}

// read_bytes() fills its buffer without clearing it first; it must still hold exactly the file.
TEST_F(PathsTest, ReadBytesIsTheWholeFileAsReadFileGivesIt) {
    for (std::size_t size : {0, 1, 4095, 4096, 4097, 1 << 20}) {
        stdfs::path file = root_ / ("f" + std::to_string(size));
        std::string content(size, '\0');
        for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>(i * 7 + i / 251);
        std::ofstream(file, std::ios::binary) << content;
        EXPECT_EQ(fs::real().read_bytes(file).view(), content) << size;
        EXPECT_EQ(fs::real().read_file(file), content) << size;
        testing::FaultFileSystem faults;
        fs::ScopedFileSystem use(faults);
        EXPECT_EQ(fs::current().read_bytes(file).view(), content) << size;
    }
    try {
        fs::real().read_bytes(root_ / "missing");
        ADD_FAILURE() << "a missing file was read";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::NotFound);
    }
}

// The buffer the table engine keeps its rows in, through the operations it uses.
TEST(Bytes, GrowsAndCopiesLikeAString) {
    fs::Bytes b;
    EXPECT_TRUE(b.empty());
    std::string want;
    for (int i = 0; i < 200; ++i) {
        std::string piece(static_cast<std::size_t>(i % 37), static_cast<char>('a' + i % 26));
        b.append(piece);
        want += piece;
        // A view of its own bytes given back, across the growth it causes.
        if (i % 50 == 49) {
            b.append(b.view().substr(want.size() / 3, want.size() / 2));
            want += want.substr(want.size() / 3, want.size() / 2);
        }
    }
    EXPECT_EQ(b.view(), want);
    b.push_back('\x1A');
    EXPECT_EQ(b.back(), '\x1A');
    b.pop_back();
    EXPECT_EQ(b.view(), want);
    fs::Bytes copy = b;
    copy[0] = '#';
    EXPECT_EQ(b.view(), want);
    EXPECT_EQ(copy.view().substr(1), std::string_view(want).substr(1));
    copy = b;
    EXPECT_EQ(copy.view(), want);
    fs::Bytes moved = std::move(copy);
    EXPECT_EQ(moved.view(), want);
    EXPECT_TRUE(copy.empty());
    moved.truncate(10);
    EXPECT_EQ(moved.view(), want.substr(0, 10));
    moved.truncate(20);  // never longer
    EXPECT_EQ(moved.size(), 10u);
    moved.release();
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(fs::Bytes(std::string_view("abc")).view(), "abc");
}

}  // namespace
}  // namespace kelvara
