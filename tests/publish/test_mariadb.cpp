// The proof that the month's .sql files do what they say on a real MariaDB: for every character-set
// code the base tables are made by a first upload, the site's own rows are put in, every file is
// loaded as the site loads it, and the month tables and the updated rows are read back and
// compared, value by value and byte by byte, with the month backups and the titles table.
#include <gtest/gtest.h>

#include <array>
#include <map>

#include "base/text.h"
#include "mariadb_server.h"
#include "publish/sql.h"
#include "publish_root.h"
#include "store/store.h"

namespace kelvara::screens {
namespace {

using table::RowId;
using table::Table;

std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

std::vector<std::vector<std::string>> rows_of(const std::string& output) {
    std::vector<std::vector<std::string>> rows;
    std::stringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        while (true) {
            std::size_t tab = line.find('\t', start);
            fields.push_back(line.substr(start, tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        rows.push_back(std::move(fields));
    }
    return rows;
}

std::string trim(std::string s) { return text::trim(s); }

// Two servers: one with MariaDB's stock defaults (latin1), one whose own character set is utf8mb4.
// The files must not depend on either.
class OnMariaDb : public testing::PublishMonth {
  protected:
    static void SetUpTestSuite() {
        for (std::size_t i = 0; i < 2; ++i) {
            servers_[i] = new testing::MariaDb;
            try {
                why_not_ = servers_[i]->start(i == 0 ? "" : "--character-set-server=utf8mb4");
            } catch (const std::exception& e) {
                why_not_ = e.what();
            }
            if (!why_not_.empty()) return;
        }
    }
    static void TearDownTestSuite() {
        for (testing::MariaDb*& s : servers_) {
            delete s;
            s = nullptr;
        }
    }
    void SetUp() override {
        if (!why_not_.empty()) GTEST_SKIP() << "no MariaDB server for this test: " << why_not_;
        testing::PublishMonth::SetUp();
    }

    std::vector<std::vector<std::string>> select(const std::string& sql, const std::string& db) {
        int status = 0;
        std::string out = server_->query(sql, db, &status);
        EXPECT_EQ(status, 0) << sql << "\n" << out;
        return rows_of(out);
    }
    void load(const std::filesystem::path& file, const std::string& db) {
        int status = 0;
        std::string out = server_->load(file, db, &status);
        ASSERT_EQ(status, 0) << file << "\n" << out;
    }

    static std::array<testing::MariaDb*, 2> servers_;
    static std::string why_not_;
    testing::MariaDb* server_ = nullptr;  // the one the test speaks to
};

std::array<testing::MariaDb*, 2> OnMariaDb::servers_{};
std::string OnMariaDb::why_not_;

TEST_F(OnMariaDb, EveryCharacterSetLoadsTheMonthUnchanged) {
    // A surname with a right single quotation mark (CP874 0x92) and a byte CP874 leaves undefined.
    const std::string odd = cp874::tis("ดี") + "\x92" + "\xDB";
    {
        Table bala =
            Table::open(store::ledger_backup_file(testing::kMonth), table::OpenMode::Exclusive);
        bala.set_text(bala.rows().back(), "lname", odd);
        bala.save();
    }
    for (std::size_t s = 0; s < 2; ++s)
        for (const char* code : {"0", "1", "2", "3"}) {
            server_ = servers_[s];
            SCOPED_TRACE(std::string(s == 0 ? "stock server" : "utf8mb4 server") + ", cset " +
                         code);
            const publish::Charset cs = *publish::charset_of_code(code);
            set_charset(code);
            ScriptedDialogs d;
            Publication screen(d, session);
            screen.open();
            ASSERT_TRUE(screen.set_outstanding(true));
            ASSERT_TRUE(screen.prepare()) << d.last();
            screen.close();
            ASSERT_EQ(screen.written().size(), 3u);
            // What the tables cannot hold is named, with the value that has it.
            // The last notice says where the files went.
            ASSERT_FALSE(d.said.empty());
            EXPECT_NE(d.last().find("เตรียมข้อมูลเรียบร้อยแล้ว 3 แฟ้ม"), std::string::npos) << d.last();
            if (cs == publish::Charset::Ansi || cs == publish::Charset::Latin1) {
                EXPECT_EQ(d.said.size(), 1u) << d.said.front().text;
            } else {
                ASSERT_EQ(d.said.size(), 2u);
                const std::string& notice = d.said.front().text;
                EXPECT_NE(notice.find(cs == publish::Charset::Utf8 ? "utf8mb4" : "tis620"),
                          std::string::npos);
                EXPECT_EQ(notice.find("\"’\" (รหัส 0x92)") != std::string::npos,
                          cs == publish::Charset::Tis620)
                    << notice;
                EXPECT_NE(notice.find("รหัส 0xDB (ไม่ใช่อักขระในรหัสหน้า 874) ใน \"ดี’\uFFFD\""),
                          std::string::npos)
                    << notice;
            }

            // The site's database, made with the server's own defaults.
            const std::string db = std::string("web") + code;
            select("CREATE DATABASE " + db + ";", "");
            // A first upload makes the base tables; then the site has its own rows in them.
            load(file("Desc"), db);
            std::string site = "INSERT INTO moncfg VALUES ('6903','A','A','A');\n";
            Table titles = store::open_table("titles", table::OpenMode::Shared);
            for (RowId r : titles.rows())
                if (!trim(titles.text(r, "tcode")).empty())
                    site += "INSERT INTO titles VALUES ('" + trim(titles.text(r, "tcode")) +
                            "','x');\n";
            for (const testing::Person& p : testing::persons())
                site += "INSERT INTO bpuser (pcode, password, personid) VALUES ('" +
                        std::string(p.pcode) + "','secret','" + p.pcode + "');\n";
            select(site, db);
            for (const char* kind : {"Desc", "User", "Sala"}) load(file(kind), db);

            const auto as_file = [cs](const std::string& cp874) {
                return hex(publish::file_text(cp874, cs));
            };
            Table bala =
                Table::open(store::ledger_backup_file(testing::kMonth), table::OpenMode::Shared);
            Table besc =
                Table::open(store::catalogue_backup_file(testing::kMonth), table::OpenMode::Shared);

            // bsala6903: the column list, then every ledger row in order with every amount.
            const auto columns =
                select("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA='" +
                           db + "' AND TABLE_NAME='bsala6903' ORDER BY ORDINAL_POSITION;",
                       "");
            std::vector<std::string> names;
            for (const auto& c : columns) names.push_back(c.at(0));
            const std::vector<std::string> expected_names = {"pcode", "scode", "d01",    "debit",
                                                             "p01",   "p05",   "credit", "balance"};
            ASSERT_EQ(names, expected_names);
            std::string amounts;
            for (std::size_t i = 2; i < names.size(); ++i)
                amounts += ", CAST(ROUND(" + names[i] + "*100) AS SIGNED)";
            const auto sala = select("SELECT pcode, scode" + amounts + " FROM bsala6903;", db);
            const std::vector<RowId> people = bala.rows();
            ASSERT_EQ(sala.size(), people.size());
            for (std::size_t i = 0; i < people.size(); ++i) {
                EXPECT_EQ(sala[i].at(0), trim(bala.raw(people[i], bala.field("pcode"))));
                EXPECT_EQ(sala[i].at(1), "000");
                for (std::size_t c = 2; c < names.size(); ++c)
                    EXPECT_EQ(sala[i].at(c), std::to_string(bala.money(people[i], names[c])))
                        << names[c] << " of " << sala[i].at(0);
            }
            EXPECT_EQ(sala.at(0).at(2), "125000050");  // more than a million baht, to the satang

            // bdesc6903: the month-end text and the names of the items with a balance.
            std::map<std::string, std::string> want;
            for (RowId r : besc.rows()) {
                std::string c = trim(besc.text(r, "dcode"));
                for (char& ch : c)
                    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                if (c == "zab" || std::find(names.begin(), names.end(), c) != names.end())
                    want[c] = as_file(trim(besc.text(r, "ddesc")));
            }
            want["debit"] = as_file(cp874::tis("รายรับ"));
            want["credit"] = as_file(cp874::tis("รายจ่าย"));
            want["balance"] = as_file(cp874::tis("คงเหลือ"));
            std::map<std::string, std::string> got;
            for (const auto& row : select("SELECT dcode, HEX(ddesc) FROM bdesc6903;", db))
                got[row.at(0)] = row.at(1);
            EXPECT_EQ(got, want);
            EXPECT_EQ(got.size(), 7u);

            // bpuser: the names of every person, the site's own columns untouched.
            const auto users = select(
                "SELECT pcode, scode, title, HEX(fname), HEX(lname), password, personid, permiss, "
                "tmp FROM bpuser ORDER BY pcode;",
                db);
            ASSERT_EQ(users.size(), people.size());
            std::map<std::string, std::vector<std::string>> user_rows;
            for (const auto& u : users) user_rows[u.at(0)] = u;
            for (RowId r : people) {
                const std::string pcode = trim(bala.raw(r, bala.field("pcode")));
                ASSERT_TRUE(user_rows.count(pcode)) << pcode;
                const std::vector<std::string>& u = user_rows[pcode];
                EXPECT_EQ(u.at(1), "000");
                EXPECT_EQ(u.at(2), trim(bala.text(r, "title")));
                EXPECT_EQ(u.at(3), as_file(trim(bala.text(r, "fname")).substr(0, 20)));
                EXPECT_EQ(u.at(4), as_file(trim(bala.text(r, "lname")).substr(0, 20)));
                EXPECT_EQ(u.at(5), "secret");
                EXPECT_EQ(u.at(6), pcode);
                EXPECT_EQ(u.at(7), "0");
                EXPECT_EQ(u.at(8), "B");
            }
            // The server reads the Thai of a tis620 or utf8mb4 table as the characters they are.
            if (cs == publish::Charset::Tis620 || cs == publish::Charset::Utf8) {
                const auto names = select(
                    "SELECT HEX(CONVERT(fname USING utf8mb4)), HEX(CONVERT(lname USING utf8mb4)) "
                    "FROM bpuser WHERE pcode='3100100000011';",
                    db);
                EXPECT_EQ(
                    names,
                    (std::vector<std::vector<std::string>>{{hex("สมชาย"), hex("O'Brien\\ศรีสุข")}}));
            }
            EXPECT_EQ(user_rows["3100100000011"].at(4), as_file(cp874::tis("O'Brien\\ศรีสุข")));
            EXPECT_EQ(user_rows["3100100000022"].at(4), as_file(cp874::tis("มี\\สุข")));
            EXPECT_EQ(user_rows["3100100000033"].at(3), as_file(cp874::tis("\"นิด\"")));

            // titles: every text of the titles table.
            std::map<std::string, std::string> want_titles, got_titles;
            for (RowId r : titles.rows())
                if (!trim(titles.text(r, "tcode")).empty())
                    want_titles[trim(titles.text(r, "tcode"))] =
                        as_file(trim(titles.text(r, "tname")).substr(0, 20));
            for (const auto& row : select("SELECT title, HEX(tname) FROM titles;", db))
                got_titles[row.at(0)] = row.at(1);
            EXPECT_EQ(got_titles, want_titles);

            // The month's status, and the outstanding amount.
            EXPECT_EQ(select("SELECT monname, status, pstatus, bstatus FROM moncfg;", db),
                      (std::vector<std::vector<std::string>>{{"6903", "A", "A", "D"}}));
            EXPECT_EQ(
                select("SELECT pcode, fitem, CAST(ROUND(money*100) AS SIGNED) FROM bbal6903;", db),
                (std::vector<std::vector<std::string>>{{"3100100000011", "P05", "20000"}}));

            // The same month uploaded again replaces its tables.
            for (const char* kind : {"Desc", "User", "Sala"}) load(file(kind), db);
            EXPECT_EQ(select("SELECT COUNT(*) FROM bsala6903;", db).at(0).at(0),
                      std::to_string(people.size()));
            table::Table::close_all();
        }
}

}  // namespace
}  // namespace kelvara::screens
