// A month ready to publish: a first-run data folder (working month 6903), the deduction item P05
// added, four persons in the ledger, the salary editing screen closed (which writes the month
// backups Besc6903 and Bala6903), and P05's item table with one partly taken amount.
//
// The persons hold what the .sql files must carry unchanged: a surname with an apostrophe and a
// backslash, Thai names, a given name with a double quote, an amount over a million baht, a
// surname longer than the web table's 20 characters. D02 and D03 stay 0 for everyone, so they
// get no column.
#pragma once

#include <string>
#include <vector>

#include "base/cp874.h"
#include "cli/commands.h"
#include "screens/dialogs.h"
#include "screens/publication.h"
#include "screens/session.h"
#include "store/store.h"
#include "support/data_folder.h"
#include "support/table_rows.h"
#include "table/table.h"

namespace kelvara::testing {

inline constexpr const char* kMonth = "6903";

struct Person {
    const char* pcode;
    const char* title;
    const char* fname;
    const char* lname;
    const char* d01;
    const char* p01;
    const char* p05;
    const char* p05_full;  // mon_full in P05.dbf
};

inline const std::vector<Person>& persons() {
    static const std::vector<Person> list = {
        {"3100100000011", "003", "สมชาย", "O'Brien\\ศรีสุข", "1250000.50", "1000.00", "300.00",
         "500.00"},
        {"3100100000022", "005", "สมศรี", "มี\\สุข", "20000.00", "0.00", "500.00", "500.00"},
        {"3100100000033", "004", "\"นิด\"", "ศรีสวัสดิ์วัฒนาไพบูลย์กุลชัย", "18500.25", "185.00", "0.00",
         "0.00"},
        {"12345", "003", "บุญมี", "ดีงาม", "9000.00", "0.00", "0.00", "0.00"},
    };
    return list;
}

class PublishMonth : public FirstRunFolder {
  protected:
    void SetUp() override {
        FirstRunFolder::SetUp();
        ::testing::internal::CaptureStdout();
        const int added = cli::run_item({"add", "P", "--name", "หุ้น \"สหกรณ์\""});
        ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(added, 0);
        {
            table::Table bsala = store::open_table("BSala");
            for (const Person& p : persons())
                add_row(bsala, {{"pcode", p.pcode},
                                {"title", p.title},
                                {"fname", p.fname},
                                {"lname", p.lname},
                                {"d01", p.d01},
                                {"p01", p.p01},
                                {"p05", p.p05}});
            bsala.save();
            table::Table p05 = store::open_table("P05");
            for (const Person& p : persons())
                if (std::string(p.p05_full) != "0.00")
                    add_row(p05, {{"pcode", p.pcode},
                                  {"money", p.p05},
                                  {"mon_full", p.p05_full},
                                  {"tmp", "Y"}});
            p05.save();
        }
        table::Table::close_all();
        salary();
    }

    // Opens and closes the salary editing screen: totals, names, month backups.
    static void salary() {
        ::testing::internal::CaptureStdout();
        const int rc = cli::run_salary({});
        ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(rc, 0);
        table::Table::close_all();
    }

    // Sets net_cfg.cset to `code` ("0".."3") as the screen's list does, saved.
    static void set_charset(const std::string& code) {
        screens::ScriptedDialogs d;
        screens::Session s;
        screens::Publication screen(d, s);
        screen.open();
        for (std::size_t i = 0; i < screens::Publication::charset_list().size(); ++i)
            if (screens::Publication::charset_list()[i].value == code) screen.choose_charset(i);
        screen.save();
        screen.close();
    }

    std::filesystem::path net() const { return root_ / ("b" + std::string(kMonth)) / "NET"; }
    std::filesystem::path file(const std::string& kind) const {
        return net() / (kind + kMonth + ".sql");
    }

    screens::ScriptedDialogs dialogs;
    screens::Session session;
};

}  // namespace kelvara::testing
