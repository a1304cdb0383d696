#include <sys/stat.h>

#include <fstream>

#include "accounts/passwords.h"
#include "accounts/settings.h"
#include "accounts/users.h"
#include "accounts_root.h"
#include "base/cp874.h"
#include "base/error.h"
#include "base/fs.h"
#include "tests/support/fault_fs.h"

namespace kelvara::accounts {
namespace {

using table::OpenMode;
using table::Table;

TEST(Passwords, DigestIsArgon2idAndVerifiesTheTrimmedPassword) {
    std::string digest = hash_password("  ลับมาก 123 ");
    EXPECT_TRUE(digest.starts_with("$argon2id$"));
    EXPECT_EQ(digest.size(), 97u);
    EXPECT_LE(digest.size(), static_cast<std::size_t>(kPasswordWidth));
    EXPECT_TRUE(is_safe_form(digest + "   "));  // as read from a wide field

    struct Case {
        const char* typed;
        bool matches;
    } cases[] = {
        {"ลับมาก 123", true},   {"ลับมาก 123 ", true}, {"   ลับมาก 123", true}, {"ลับมาก 1234", false},
        {"ลับมาก  123", false}, {"", false},          {"   ", false},
    };
    for (const auto& c : cases) EXPECT_EQ(verify_password(c.typed, digest), c.matches) << c.typed;
    // Stored with the blanks of a fixed-width field.
    EXPECT_TRUE(verify_password("ลับมาก 123", digest + std::string(31, ' ')));
}

TEST(Passwords, SaltedAfreshAndBlankRefused) {
    EXPECT_NE(hash_password("same"), hash_password("same"));
    EXPECT_THROW(hash_password("   "), Error);
}

TEST(Passwords, LegacyFormNeverMatches) {
    // Without the earlier scrambler's constants no legacy value can be checked, whatever is typed.
    for (const char* stored : {"abc", "administ", "secret", " x "}) {
        EXPECT_FALSE(is_safe_form(stored));
        EXPECT_FALSE(verify_password(stored, stored)) << stored;
    }
    EXPECT_FALSE(verify_password("x", ""));
}

TEST(Passwords, RandomPasswordUsesTheUnambiguousAlphabet) {
    std::string a = random_password(), b = random_password();
    EXPECT_EQ(a.size(), 12u);
    EXPECT_NE(a, b);
    EXPECT_EQ(random_password(40).find_first_of("0O1lI "), std::string::npos);
}

using Settings = testing::AccountsRootTest;

TEST_F(Settings, RoundTripKeepsOtherKeysAndIsOwnerOnly) {
    EXPECT_TRUE(read_settings().empty());
    EXPECT_FALSE(admin_password_digest());
    write_setting("other", "value with = sign");
    set_admin_password("pw-1");
    auto settings = read_settings();
    EXPECT_EQ(settings["other"], "value with = sign");
    ASSERT_TRUE(admin_password_digest());
    EXPECT_TRUE(verify_password("pw-1", *admin_password_digest()));

    std::string text = fs::real().read_file(settings_file());
    EXPECT_EQ(text.find("pw-1"), std::string::npos);
    EXPECT_NE(text.find("admin_password_digest=$argon2id$"), std::string::npos);
#ifndef _WIN32  // Windows keeps access in the folder's ACL, not in permission bits
    struct stat st {};
    ASSERT_EQ(::stat(settings_file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
    EXPECT_FALSE(std::filesystem::exists(fs::temp_beside(settings_file())));

    EXPECT_THROW(write_setting("k", "two\nlines"), Error);
    EXPECT_THROW(write_setting("a=b", "v"), Error);
}

TEST_F(Settings, DigestNotInTheSafeFormIsNoSetting) {
    write_setting(kAdminDigestKey, "plaintext");
    EXPECT_FALSE(admin_password_digest());
}

TEST_F(Settings, FailedWriteKeepsTheOldSettings) {
    set_admin_password("old");
    std::string before = fs::real().read_file(settings_file());
    testing::FaultFileSystem faults;
    for (int step = 1;; ++step) {
        faults.fail_at(step);
        {
            fs::ScopedFileSystem scope(faults);
            try {
                set_admin_password("new");
            } catch (const Error&) {
            }
        }
        if (!faults.failed()) break;
        std::string now = fs::real().read_file(settings_file());
        // A failure at the last folder flush comes after the new file is in place.
        EXPECT_TRUE(now == before || verify_password("new", *admin_password_digest())) << step;
        set_admin_password("old");
        before = fs::real().read_file(settings_file());
    }
    EXPECT_TRUE(verify_password("new", *admin_password_digest()));
}

TEST_F(Settings, MakeAdminPasswordStoresOnlyItsDigest) {
    std::string pw = make_admin_password();
    EXPECT_EQ(pw.size(), 12u);
    EXPECT_TRUE(verify_password(pw, *admin_password_digest()));
}

TEST_F(Settings, PasswordFileFirstLine) {
    auto write = [&](const char* name, const std::string& body) {
        auto p = root_ / name;
        std::ofstream(p, std::ios::binary) << body;
        return p;
    };
    EXPECT_EQ(read_password_file(write("a", "secret\nsecond\n")), "secret");
    EXPECT_EQ(read_password_file(write("b", "secret\r\n")), "secret");
    EXPECT_EQ(read_password_file(write("c", "no newline")), "no newline");
    for (const char* empty : {"", "\n", "   \nx\n"}) {
        try {
            read_password_file(write("e", empty));
            ADD_FAILURE() << "accepted an empty password";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Invalid);
        }
    }
    try {
        read_password_file(root_ / "missing");
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::NotFound);
    }
}

using Users = testing::AccountsRootTest;

TEST_F(Users, DefaultAccountNeedsTheSettingAndIsCreatedOnce) {
    EXPECT_EQ(ensure_default_account(), DefaultAccount::NoSetting);
    EXPECT_FALSE(std::filesystem::exists(user_table_path()));

    set_admin_password("first-pw");
    EXPECT_EQ(ensure_default_account(), DefaultAccount::Created);
    EXPECT_EQ(ensure_default_account(), DefaultAccount::Present);

    Table t = Table::open(user_table_path(), OpenMode::Shared);
    ASSERT_EQ(t.rows().size(), 1u);
    ASSERT_EQ(t.layout().size(), user_layout().size());
    for (std::size_t i = 0; i < t.layout().size(); ++i) {
        EXPECT_EQ(t.layout()[i].type, user_layout()[i].type);
        EXPECT_EQ(t.layout()[i].width, user_layout()[i].width);
    }
    EXPECT_EQ(t.text(0, "cusername"), "administrator");
    EXPECT_EQ(t.text(0, "clevel"), "1");
    EXPECT_EQ(t.text(0, "ecode"), "00001");
    EXPECT_EQ(t.text(0, "cfname"), cp874::tis("ผู้ใช้ระบบ"));
    EXPECT_EQ(t.text(0, "clname"), cp874::tis("ข้อมูลบำนาญ"));
    EXPECT_EQ(t.text(0, "cpicture"), "C:\\SALARY\\PIC\\BLISS.BMP");
    EXPECT_EQ(t.text(0, "cpwd"), *admin_password_digest());
}

TEST_F(Users, EmptyLegacyTableIsWidenedAndFilled) {
    auto layout = user_layout();
    layout[1].width = 8;  // cpwd of the earlier system
    Table::create(user_table_path(), layout).close();
    set_admin_password("first-pw");
    EXPECT_EQ(ensure_default_account(), DefaultAccount::Created);
    Table t = Table::open(user_table_path(), OpenMode::Shared);
    EXPECT_EQ(t.layout()[t.field("cpwd")].width, kPasswordWidth);
    EXPECT_TRUE(verify_password("first-pw", t.text(0, "cpwd")));
}

TEST_F(Users, LoginNameComparedInFullWithCase) {
    Table t = Table::create(user_table_path(), user_layout());
    for (const char* name : {"administrator", "admin", "Somchai"}) {
        auto r = t.append_blank();
        t.set_text(r, "cusername", name);
    }
    struct Case {
        const char* typed;
        std::optional<table::RowId> row;
    } cases[] = {
        {"administrator", 0},  {"admin", 1}, {"  admin ", 1},
        {"Administrator", {}}, {"adm", {}},  {"somchai", {}},
        {"Somchai", 2},        {"", {}},     {"administrator12345", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(find_login(t, c.typed), c.row) << c.typed;
}

TEST_F(Users, NextFreeEcodeFillsTheFirstGap) {
    Table t = Table::create(user_table_path(), user_layout());
    EXPECT_EQ(next_free_ecode(t), "00001");
    for (const char* code : {"00001", "00002", "00004"})
        t.set_text(t.append_blank(), "ecode", code);
    EXPECT_EQ(next_free_ecode(t), "00003");
    t.delete_row(1);
    EXPECT_EQ(next_free_ecode(t), "00002");
}

}  // namespace
}  // namespace kelvara::accounts
