// The publication screen's model on a real month: the files and statements it writes, the parts
// chosen, the outstanding amounts, and the refusals that leave every file alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "base/fs.h"
#include "store/store.h"
#include "support/fault_fs.h"
#include "tests/publish/publish_root.h"

namespace kelvara::screens {
namespace {

using Option = Publication::Option;
namespace stdfs = std::filesystem;

std::vector<std::string> lines_of(const std::string& bytes) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "a statement without CR LF";
        if (end == std::string::npos) break;
        out.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return out;
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class PublicationTest : public testing::PublishMonth {
  protected:
    std::vector<std::string> file_lines(const std::string& kind) {
        return lines_of(testing::slurp(file(kind)));
    }
    std::string tis(const char* s) { return cp874::tis(s); }
};

TEST_F(PublicationTest, WritesTheThreeFilesWithEveryStatement) {
    set_charset("2");
    Publication screen(dialogs, session);
    screen.open();
    EXPECT_EQ(screen.year(), "2569");
    EXPECT_EQ(screen.month(), "03");
    EXPECT_EQ(screen.xcset(), "2");
    ASSERT_TRUE(screen.prepare());
    EXPECT_EQ(screen.progress_label(), "100 %");
    ASSERT_EQ(screen.written().size(), 3u);
    // The end says where the statements went.
    ASSERT_EQ(dialogs.said.size(), 1u);
    EXPECT_NE(dialogs.last().find("3 แฟ้ม อยู่ที่ " + screen.written()[0].parent_path().string()),
              std::string::npos)
        << dialogs.last();

    const std::vector<std::string> desc = file_lines("Desc");
    ASSERT_GT(desc.size(), 6u);
    EXPECT_EQ(desc[0], "SET NAMES tis620;");
    EXPECT_EQ(desc[1].rfind("CREATE TABLE IF NOT EXISTS amphur (", 0), 0u);
    EXPECT_EQ(desc[2].rfind("CREATE TABLE IF NOT EXISTS moncfg (", 0), 0u);
    EXPECT_EQ(desc[3].rfind("CREATE TABLE IF NOT EXISTS school (", 0), 0u);
    EXPECT_EQ(desc[4].rfind("CREATE TABLE IF NOT EXISTS titles (", 0), 0u);
    EXPECT_EQ(desc[5].rfind("CREATE TABLE IF NOT EXISTS bpuser (", 0), 0u);
    for (int i = 1; i <= 5; ++i)
        EXPECT_NE(desc[i].find(") ENGINE=MyISAM DEFAULT CHARSET=tis620;"), std::string::npos);
    EXPECT_EQ(desc[6], "DROP TABLE IF EXISTS bdesc6903;");
    // The item names: zab first, items with a balance only, the three totals; a double quote in
    // a name escaped.
    EXPECT_EQ(desc[8].rfind("INSERT INTO bdesc6903 (dcode,ddesc) VALUES (\"zab\",\"", 0), 0u);
    EXPECT_TRUE(contains(
        desc, "INSERT INTO bdesc6903 (dcode,ddesc) VALUES (\"d01\",\"" + tis("บำนาญ") + "\");"));
    // (A Thai letter right before an escape closes the literal and opens the next one.)
    EXPECT_TRUE(contains(desc, "INSERT INTO bdesc6903 (dcode,ddesc) VALUES (\"p05\",\"" +
                                   tis("หุ้น \\\"สหกรณ์\" \"\\\"") + "\");"));
    EXPECT_TRUE(contains(desc, "INSERT INTO bdesc6903 (dcode,ddesc) VALUES (\"balance\",\"" +
                                   tis("คงเหลือ") + "\");"));
    for (const std::string& l : desc) EXPECT_EQ(l.find("\"d02\""), std::string::npos) << l;
    EXPECT_TRUE(contains(desc, "UPDATE titles SET tname='" + tis("นาย") + "' WHERE title='003';"));

    const std::vector<std::string> user = file_lines("User");
    EXPECT_EQ(user[0], "SET NAMES tis620;");
    EXPECT_EQ(user[1].rfind("CREATE TABLE IF NOT EXISTS bpuser (", 0), 0u);
    EXPECT_TRUE(contains(user, "UPDATE bpuser SET scode='000', title='003', fname='" +
                                   tis("สมชาย") + "', lname='O\\'Brien\\\\" + tis("ศรีสุข") +
                                   "', permiss='0', tmp='B' WHERE pcode='3100100000011';"));
    // The web table holds 20 characters of a surname.
    EXPECT_TRUE(contains(user, "UPDATE bpuser SET scode='000', title='004', fname='\\\"" +
                                   tis("นิด") + "' '\\\"', lname='" +
                                   tis("ศรีสวัสดิ์วัฒนาไพบูลย์กุลชัย").substr(0, 20) +
                                   "', permiss='0', tmp='B' WHERE pcode='3100100000033';"));
    EXPECT_TRUE(contains(user, "UPDATE bpuser SET scode='000', title='003', fname='" + tis("บุญมี") +
                                   "', lname='" + tis("ดีงาม") +
                                   "', permiss='0', tmp='B' WHERE pcode='12345        ';"));

    const std::vector<std::string> sala = file_lines("Sala");
    EXPECT_EQ(sala[0], "SET NAMES tis620;");
    EXPECT_EQ(sala[1], "DROP TABLE IF EXISTS bsala6903;");
    EXPECT_EQ(sala[2],
              "CREATE TABLE bsala6903 (pcode char(13), scode char(3), d01 double NOT NULL "
              "default '0', debit double NOT NULL default '0', p01 double NOT NULL default '0', "
              "p05 double NOT NULL default '0', credit double NOT NULL default '0', balance "
              "double NOT NULL default '0') ENGINE=MyISAM DEFAULT CHARSET=tis620;");
    EXPECT_EQ(sala[3],
              "INSERT INTO bsala6903 VALUES "
              "('3100100000011','000',1250000.50,1250000.50,1000.00,300.00,1300.00,1248700.50);");
    EXPECT_EQ(sala.size(), 3 + testing::persons().size() + 1);
    EXPECT_EQ(sala.back(), "UPDATE moncfg SET bstatus=\"D\" WHERE monname=\"6903\";");
    // The moncfg update and the outstanding amounts belong to the last file only.
    for (const auto& lines : {desc, user})
        for (const std::string& l : lines) EXPECT_EQ(l.find("moncfg SET"), std::string::npos);
    screen.close();
    EXPECT_FALSE(session.menu_locked);
}

TEST_F(PublicationTest, TheTicksChooseTheFilesAndTheLastOneGetsTheMonth) {
    Publication screen(dialogs, session);
    screen.open();
    for (Option o : {Option::Schools, Option::Titles, Option::Persons, Option::Ledger})
        screen.set_ticked(o, false);
    EXPECT_TRUE(screen.send_enabled());
    ASSERT_TRUE(screen.prepare());
    EXPECT_EQ(screen.written(), std::vector<stdfs::path>{file("Desc")});
    EXPECT_FALSE(stdfs::exists(file("User")));
    EXPECT_FALSE(stdfs::exists(file("Sala")));
    std::vector<std::string> desc = file_lines("Desc");
    EXPECT_EQ(desc.back(), "UPDATE moncfg SET bstatus=\"D\" WHERE monname=\"6903\";");
    EXPECT_NE(desc[desc.size() - 2].find("\"balance\""), std::string::npos);

    // Nothing ticked: Send is off, Prepare still writes the create statements and the month.
    screen.set_ticked(Option::ItemNames, false);
    EXPECT_FALSE(screen.send_enabled());
    EXPECT_FALSE(screen.send());
    ASSERT_TRUE(screen.prepare());
    desc = file_lines("Desc");
    ASSERT_EQ(desc.size(), 7u);
    EXPECT_EQ(desc.back(), "UPDATE moncfg SET bstatus=\"D\" WHERE monname=\"6903\";");

    // Only the persons: User is the last file; an older Desc from a run before stays in place.
    screen.set_ticked(Option::Persons, true);
    ASSERT_TRUE(screen.prepare());
    EXPECT_EQ(file_lines("User").back(), "UPDATE moncfg SET bstatus=\"D\" WHERE monname=\"6903\";");
    EXPECT_EQ(screen.written(), (std::vector<stdfs::path>{file("Desc"), file("User")}));
    int sends = 0;
    screen.on_send = [&] { ++sends; };
    EXPECT_TRUE(screen.send());
    EXPECT_EQ(sends, 1);
}

TEST_F(PublicationTest, OutstandingAmountsComeFromTheWorkingMonthsItemTables) {
    Publication screen(dialogs, session);
    screen.open();
    ASSERT_TRUE(screen.outstanding_enabled());
    ASSERT_TRUE(screen.set_outstanding(true));
    ASSERT_TRUE(screen.prepare());
    const std::vector<std::string> sala = file_lines("Sala");
    ASSERT_GE(sala.size(), 4u);
    EXPECT_EQ(sala[sala.size() - 4], "UPDATE moncfg SET bstatus=\"D\" WHERE monname=\"6903\";");
    EXPECT_EQ(sala[sala.size() - 3], "DROP TABLE IF EXISTS bbal6903;");
    EXPECT_EQ(sala[sala.size() - 2],
              "CREATE TABLE bbal6903 (pcode char(13) default NULL, fitem char(4) default NULL, "
              "money double NOT NULL default 0) ENGINE=MyISAM DEFAULT CHARSET=latin1;");
    // 500.00 asked, 300.00 taken; the person whose amount was taken in full gives no row.
    EXPECT_EQ(
        sala.back(),
        "INSERT INTO bbal6903 (pcode,fitem,money) VALUES (\"3100100000011\",\"P05\",200.00);");

    // Without partly taken amounts the table is dropped and not made again.
    {
        table::Table p05 = store::open_table("P05");
        for (table::RowId r : p05.rows()) p05.set_money(r, "money", p05.money(r, "mon_full"));
        p05.save();
    }
    ASSERT_TRUE(screen.prepare());
    EXPECT_EQ(file_lines("Sala").back(), "DROP TABLE IF EXISTS bbal6903;");

    // Another year in the box, or any month chosen, and the option is gone.
    screen.set_year("2568");
    EXPECT_FALSE(screen.outstanding());
    EXPECT_FALSE(screen.outstanding_enabled());
    screen.set_year("2569");
    EXPECT_TRUE(screen.set_outstanding(true));
    ASSERT_TRUE(screen.month_index().has_value());
    screen.choose_month(*screen.month_index());
    EXPECT_FALSE(screen.outstanding());
    EXPECT_FALSE(screen.set_outstanding(true));
    screen.set_year("2569");
    EXPECT_FALSE(screen.outstanding_enabled());
}

TEST_F(PublicationTest, RefusalsShowTheirMessageAndWriteNothing) {
    struct Case {
        const char* year;
        const char* balance;  // put into the first person's balance in Bala6903, or nullptr
        const char* message;
    };
    const Case cases[] = {
        {"256", nullptr, Publication::kWrongYear}, {"25a9", nullptr, Publication::kWrongYear},
        {"", nullptr, Publication::kWrongYear},    {"2570", nullptr, Publication::kNoMonth},
        {"2569", "-0.01", Publication::kNegative},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        if (c.balance) {
            table::Table bala = table::Table::open(store::ledger_backup_file(testing::kMonth));
            bala.set_money(bala.rows().front(), "balance", *money::parse(c.balance));
            bala.save();
            bala.close();
        }
        ScriptedDialogs d;
        Publication screen(d, session);
        screen.open();
        screen.set_year(c.year);
        EXPECT_FALSE(screen.prepare());
        ASSERT_EQ(d.texts().size(), 1u);
        // A negative balance is refused naming the person: code and balance follow the message.
        EXPECT_EQ(d.texts()[0].rfind(c.message, 0), 0u) << d.texts()[0];
        if (c.balance)
            EXPECT_NE(d.texts()[0].find("ยอดคงเหลือ -0.01"), std::string::npos) << d.texts()[0];
        else
            EXPECT_EQ(d.texts()[0], c.message);
        EXPECT_FALSE(stdfs::exists(file("Desc")));
        EXPECT_FALSE(stdfs::exists(file("Sala")));
        screen.close();
    }
}

TEST_F(PublicationTest, AFailedWriteLeavesTheEarlierFilesAllInPlace) {
    publish::Request request;
    request.yymm = testing::kMonth;
    request.xscode = "000";
    ASSERT_EQ(publish::publish_month(request).files.size(), 3u);
    std::vector<std::string> before;
    for (const char* kind : {"Desc", "User", "Sala"}) before.push_back(testing::slurp(file(kind)));
    request.charset = publish::Charset::Tis620;  // every file changes

    testing::FaultFileSystem faults;
    for (int step = 1;; ++step) {
        SCOPED_TRACE(step);
        faults.fail_at(step);
        publish::Result result;
        bool done = false;
        {
            fs::ScopedFileSystem use(faults);
            try {
                result = publish::publish_month(request);
                done = true;
            } catch (const Error&) {
            }
        }
        std::vector<std::string> now;
        for (const char* kind : {"Desc", "User", "Sala"}) now.push_back(testing::slurp(file(kind)));
        // Done once it says so: a failure after the commit (tidying the journal) changes nothing.
        if (done) {
            EXPECT_EQ(result.files.size(), 3u);
            for (const std::string& f : now) EXPECT_EQ(f.substr(0, 19), "SET NAMES tis620;\r\n");
            break;
        }
        EXPECT_EQ(now, before);
        // Nothing is left beside them (the files written before they are put in place).
        std::size_t in_folder = 0;
        for (const auto& e : stdfs::directory_iterator(file("Desc").parent_path()))
            in_folder += e.is_regular_file() ? 1 : 0;
        EXPECT_EQ(in_folder, 3u);
        ASSERT_LT(step, 200);
    }
}

TEST_F(PublicationTest, ALedgerThatSumsToZeroIsRefused) {
    {
        table::Table bala = table::Table::open(store::ledger_backup_file(testing::kMonth));
        for (table::RowId r : bala.rows()) bala.set_money(r, "balance", 0);
        bala.save();
    }
    Publication screen(dialogs, session);
    screen.open();
    EXPECT_FALSE(screen.prepare());
    EXPECT_EQ(dialogs.last(), Publication::kZeroSum);
    EXPECT_FALSE(stdfs::exists(file("Desc")));
}

TEST_F(PublicationTest, TheCharacterSetWaitsUntilSavedAndFollowsIntoTheFiles) {
    {
        Publication screen(dialogs, session);
        screen.open();
        EXPECT_EQ(screen.xcset(), "1");
        ASSERT_TRUE(screen.choose_charset(3));
        EXPECT_EQ(screen.xcset(), "3");
        screen.close();  // discarded
    }
    Publication screen(dialogs, session);
    screen.open();
    EXPECT_EQ(screen.xcset(), "1");
    screen.choose_charset(0);
    std::vector<std::string> reports;
    screen.on_progress = [&] { reports.push_back(screen.progress_label()); };
    ASSERT_TRUE(screen.prepare());  // saves the change first
    EXPECT_EQ(testing::slurp(file("Desc")).substr(0, 19), "SET NAMES latin1;\r\n");
    EXPECT_NE(testing::slurp(file("Sala")).find(") ENGINE=MyISAM DEFAULT CHARSET=latin1;\r\n"),
              std::string::npos);
    EXPECT_EQ(testing::slurp(file("Sala")).find("TYPE="), std::string::npos);
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front(), "0 %");
    EXPECT_EQ(reports.back(), "100 %");
    for (std::size_t i = 0; i + 1 < reports.size(); ++i)
        EXPECT_LE(std::stoi(reports[i]), 99) << reports[i];
    screen.close();

    // utf8: the whole file in UTF-8.
    set_charset("3");
    Publication utf8(dialogs, session);
    utf8.open();
    ASSERT_TRUE(utf8.prepare());
    EXPECT_NE(testing::slurp(file("User")).find("fname='สมชาย', lname='O\\'Brien\\\\ศรีสุข'"),
              std::string::npos);
    EXPECT_EQ(testing::slurp(file("Sala")).substr(0, 20), "SET NAMES utf8mb4;\r\n");
    EXPECT_NE(testing::slurp(file("Sala")).find(") ENGINE=MyISAM DEFAULT CHARSET=utf8mb4;\r\n"),
              std::string::npos);
}

TEST_F(PublicationTest, CommandLineRunsTheScreen) {
    auto run = [](const cli::Args& args, std::string* out = nullptr) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        int rc = cli::run_publish(args);
        std::string o = ::testing::internal::GetCapturedStdout();
        ::testing::internal::GetCapturedStderr();
        if (out) *out = o;
        return rc;
    };
    std::string out;
    EXPECT_EQ(run({"2569", "03", "--only", "desc,users"}, &out), 0);
    EXPECT_NE(out.find("User6903.sql"), std::string::npos);
    EXPECT_TRUE(stdfs::exists(file("User")));
    EXPECT_FALSE(stdfs::exists(file("Sala")));
    EXPECT_EQ(run({"2569", "3", "--outstanding"}), 0);
    EXPECT_NE(testing::slurp(file("Sala")).find("bbal6903"), std::string::npos);
    EXPECT_EQ(run({"2569", "02", "--outstanding"}, &out), 1);
    EXPECT_EQ(out, std::string(Publication::kOutstandingOff) + "\n");
    EXPECT_EQ(run({"2569", "02"}, &out), 1);
    EXPECT_EQ(out, std::string(Publication::kNoMonth) + "\n");
    EXPECT_EQ(run({"2569", "13"}), 2);
    EXPECT_EQ(run({"2569", "03", "--only", "desc,bank"}), 2);
    EXPECT_EQ(run({"2569"}), 2);
}

}  // namespace
}  // namespace kelvara::screens
