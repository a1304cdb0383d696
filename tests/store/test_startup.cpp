#include <gtest/gtest.h>

#include <map>
#include <set>

#include "base/cp874.h"
#include "base/error.h"
#include "base/fs.h"
#include "base/thaidate.h"
#include "dated_root.h"
#include "screens/session.h"
#include "store/catalogue.h"
#include "store/startup.h"
#include "store/store.h"
#include "support/fault_fs.h"
#include "support/outside.h"

namespace kelvara::store {
namespace {

using cp874::tis;
using table::OpenMode;
using table::Table;

class Startup : public testing::DatedRootTest {
  protected:
    StartupResult start() {
        screens::Session s;
        s.secure = accounts::Level::User;
        s.showuser = "x";
        StartupResult r = run_startup();
        s.start(r);
        EXPECT_EQ(s.secure, accounts::Level::Administrator);
        EXPECT_EQ(s.showuser, "");
        EXPECT_EQ(s.xmonth, r.xmonth);
        EXPECT_FALSE(Table::is_open(table_file("BSala")));
        return r;
    }

    // Every row of a table as its trimmed texts, one column of `field`.
    std::vector<std::string> column(std::string_view name, std::string_view field) {
        Table t = open_table(name, OpenMode::Shared);
        std::vector<std::string> out;
        for (table::RowId r : t.rows()) out.push_back(t.text(r, field));
        return out;
    }

    std::vector<std::string> field_names(std::string_view name) {
        Table t = open_table(name, OpenMode::Shared);
        std::vector<std::string> out;
        for (const table::Field& f : t.layout()) {
            std::string n = f.name;
            for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            out.push_back(n);
        }
        return out;
    }

    static std::vector<std::string> names_of(const table::Layout& layout) {
        std::vector<std::string> out;
        for (const table::Field& f : layout) out.push_back(f.name);
        return out;
    }

    // The content of every file under the root, lock files aside.
    std::map<std::string, std::string> snapshot() {
        std::map<std::string, std::string> out;
        for (auto& e : stdfs::recursive_directory_iterator(root_)) {
            if (!e.is_regular_file()) continue;
            if (e.path().filename().string().rfind(".", 0) == 0) continue;
            out[stdfs::relative(e.path(), root_).string()] = read(e.path());
        }
        return out;
    }
};

TEST_F(Startup, FirstStartTakesTheReferenceTablesOverAndSetsTheMonth) {
    make_dat();
    // A banktype left in the data folder is replaced on the first run.
    stdfs::create_directories(bdat());
    {
        Table old = create_table("banktype", banktype_layout());
        old.set_text(old.append_blank(), "bank", "OLD");
        old.save();
    }
    StartupResult r = start();
    EXPECT_TRUE(r.has_datecfg);
    EXPECT_TRUE(r.first_run);
    EXPECT_EQ(r.xmonth, "6903");

    {
        Table cfg = open_table("DateCfg", OpenMode::Shared);
        table::RowId row = cfg.rows().at(0);
        EXPECT_EQ(cfg.text(row, "ntyear"), "2569");
        EXPECT_EQ(cfg.text(row, "ntmonth"), "03");
        EXPECT_EQ(cfg.text(row, "datefirst"), "6903");
        EXPECT_EQ(cfg.text(row, "datenow"), "6903");
        EXPECT_EQ(cfg.date(row, cfg.field("datex")), (Date{2026, 3, 15}));
        EXPECT_EQ(cfg.text(row, "version"), "v1");  // fields the system does not use are kept
        // n01 (C 2, "P0") becomes C 3; n03 (C 5, a full code) and n04 (C 3, blank) stay.
        EXPECT_EQ(cfg.layout()[cfg.field("n01")].width, 3);
        EXPECT_EQ(cfg.text(row, "n01"), "P0");
        EXPECT_EQ(cfg.layout()[cfg.field("n03")].width, 5);
        EXPECT_EQ(cfg.text(row, "n03"), "P03");
        EXPECT_EQ(cfg.layout()[cfg.field("n04")].width, 3);
    }

    // Catalogue: the eleven items with their common values, then the month-end record.
    {
        Table desc = open_table("BDesc", OpenMode::Shared);
        std::vector<table::RowId> rows = desc.rows();
        ASSERT_EQ(rows.size(), 12u);
        for (size_t i = 0; i < 11; ++i) {
            const InitialItem& item = initial_items()[i];
            EXPECT_EQ(desc.text(rows[i], "dcode"), item.dcode);
            EXPECT_EQ(desc.text(rows[i], "ddesc"), tis(item.ddesc));
            EXPECT_EQ(desc.text(rows[i], "tmp"), item.side);
            EXPECT_EQ(desc.text(rows[i], "bank"), "006");
            EXPECT_EQ(desc.text(rows[i], "bankid"), tis("เช็ค"));
            EXPECT_EQ(desc.text(rows[i], "unit"), tis("บาท"));
            EXPECT_EQ(desc.text(rows[i], "tax"), "0");
            EXPECT_EQ(desc.text(rows[i], "mcode"), "");
            EXPECT_TRUE(stdfs::exists(table_file(item.dcode))) << item.dcode;
        }
        EXPECT_EQ(desc.text(rows[11], "dcode"), "ZAB");
        EXPECT_EQ(desc.text(rows[11], "bankid"), "26/03/2026");
        EXPECT_EQ(desc.text(rows[11], "ddesc"), tis("26 มีนาคม 2569"));
        EXPECT_EQ(desc.text(rows[11], "tmp"), "");
    }
    EXPECT_EQ(field_names("P04"), names_of(item_table_layout()));
    EXPECT_EQ(field_names("BSala"), names_of(ledger_first_run_layout()));
    EXPECT_EQ(field_names("SalaCode"), names_of(salacode_layout()));

    // Copied unchanged.
    for (const char* name : {"amphur", "bank", "district", "ketcode", "province", "smonth"})
        EXPECT_EQ(read(bdat() / (std::string(name) + ".dbf")),
                  read(root_ / "Salary" / "Dat" / (std::string(name) + ".dbf")))
            << name;
    EXPECT_EQ(column("net_cfg", "cset"), std::vector<std::string>{"1"});
    EXPECT_EQ(column("net_cfg", "host"), std::vector<std::string>{"localhost"});

    // titles: one blank row, then the rows with a code, in the system's layout.
    EXPECT_EQ(field_names("titles"), names_of(titles_layout()));
    EXPECT_EQ(column("titles", "tcode"), (std::vector<std::string>{"", "001", "002", "003"}));
    EXPECT_EQ(column("titles", "tname"),
              (std::vector<std::string>{"", tis("นาย"), tis("นาง"), tis("นางสาว")}));

    // school: the system's layout, rows by field name; the first row takes the office's name.
    EXPECT_EQ(field_names("school"), names_of(school_layout()));
    EXPECT_EQ(column("school", "scode"), (std::vector<std::string>{"000", "101", "901"}));
    EXPECT_EQ(column("school", "sname")[0], tis("สำนักงานเขตพื้นที่การศึกษาประถมศึกษาทดสอบ เขต 1"));
    EXPECT_EQ(column("school", "sname")[1], tis("บ้านหนองบัว"));
    {
        Table s = open_table("school", OpenMode::Shared);
        EXPECT_EQ(s.scaled(s.rows()[0], s.field("qty"), 0), 12);
    }

    EXPECT_EQ(column("banktype", "bank"),
              (std::vector<std::string>{"ACB", "GSB", "KSB", "KTB", "TMB", "TCB", "BKB"}));
    {
        Table bt = open_table("banktype", OpenMode::Shared);
        table::RowId gsb = bt.rows()[1];
        EXPECT_EQ(bt.text(gsb, "bname"), tis("ธนาคารออมสิน"));
        EXPECT_EQ(bt.scaled(gsb, bt.field("min_id"), 0), 12);
        EXPECT_EQ(bt.scaled(gsb, bt.field("max_id"), 0), 15);
        EXPECT_EQ(bt.text(gsb, "btype"), "030");
    }

    // Another program reads what start-up wrote: dbfread, by the code page mark of the files.
    stdfs::path out = root_ / "dbfread.txt";
    std::string cmd =
        std::string(KELVARA_PYTHON) +
        " -c \"import dbfread,sys; d=sys.argv[1]; f=open(sys.argv[2],'w',encoding='utf-8');"
        "[f.write(r['DCODE']+'|'+r['DDESC']+'\\n') for r in dbfread.DBF(d+'/BDesc.dbf')];"
        "[f.write(r['BNAME']+'\\n') for r in dbfread.DBF(d+'/banktype.dbf')]\" " +
        bdat().string() + " " + out.string();
    ASSERT_EQ(testing::run_status(cmd), 0) << cmd;
    std::string text = read(out);
    EXPECT_NE(text.find("D01|บำนาญ\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ZAB|26 มีนาคม 2569\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ธนาคารกรุงศรีอยุธยา\n"), std::string::npos) << text;

    EXPECT_TRUE(stdfs::is_directory(root_ / "Salary" / "BackB69"));
    for (const char* pic : {"Salary.ICO", "001.jpg", "BLISS.BMP"})
        EXPECT_EQ(read(root_ / "Salary" / "Pic" / pic),
                  read(stdfs::path(KELVARA_SOURCE_DIR) / "resources" / "pic" / pic))
            << pic;
    // The scratch copy used to read school and titles is gone.
    EXPECT_FALSE(stdfs::exists(working_file("Tsort.dbf")));
    EXPECT_FALSE(stdfs::exists(root_ / "Salary" / "Dat" / ".school.lck"));
}

TEST_F(Startup, SchoolNameRuleAndExistingCset) {
    struct Case {
        const char* options;
        const char* first_name;  // UTF-8
        const char* cset;
    } cases[] = {
        // A name that begins with the 26 characters keeps them and whatever follows.
        {"--school office --cset 2", "สำนักงานเขตพื้นที่การศึกษาเดิม ต่อท้าย", "2"},
        {"--school other --cset 0", "สำนักงานเขตพื้นที่การศึกษาประถมศึกษาทดสอบ เขต 1", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        fresh_root();
        make_dat(c.options);
        start();
        EXPECT_EQ(column("school", "sname")[0], tis(c.first_name));
        EXPECT_EQ(column("net_cfg", "cset"), std::vector<std::string>{c.cset});
    }
}

TEST_F(Startup, WithoutDatecfgTheOwnTablesAreCreatedAndRestoreIsNeeded) {
    for (bool with_dat : {false, true}) {
        SCOPED_TRACE(with_dat ? "Dat without datecfg" : "no Dat");
        fresh_root();
        if (with_dat) make_dat("--no-datecfg");
        StartupResult r = start();
        EXPECT_FALSE(r.has_datecfg);
        EXPECT_FALSE(r.first_run);
        EXPECT_EQ(r.xmonth, "");
        EXPECT_EQ(column("BDesc", "dcode").size(), 12u);
        for (const char* name : {"D01", "D07", "P01", "P04", "BSala", "SalaCode"})
            EXPECT_TRUE(table_exists(name)) << name;
        // Nothing is taken over until a datecfg is there, so that the restored backup's tables
        // are the ones taken over at the next start.
        for (const char* name : {"DateCfg", "banktype", "titles", "school", "amphur"})
            EXPECT_FALSE(table_exists(name)) << name;
        EXPECT_FALSE(stdfs::exists(root_ / "Salary" / "BackB69"));
    }
    // The next start after the backup came in completes the take-over.
    make_dat();
    StartupResult r = start();
    EXPECT_TRUE(r.first_run);
    EXPECT_EQ(r.xmonth, "6903");
    EXPECT_EQ(column("titles", "tcode").size(), 4u);
}

TEST_F(Startup, SecondStartChangesNothingAndKeepsTheMonth) {
    make_dat();
    start();
    // Later changes that only the first run may undo.
    {
        Table bt = open_table("banktype");
        bt.delete_row(bt.rows()[0]);
        bt.pack();
    }
    std::map<std::string, std::string> before = snapshot();
    clock::set_today(Date{2026, 7, 2});
    // Nothing to clean: not a single write, removal or flush.
    testing::FaultFileSystem counting;
    StartupResult r;
    {
        fs::ScopedFileSystem use(counting);
        r = start();
    }
    EXPECT_EQ(counting.steps(), 0);
    EXPECT_FALSE(r.first_run);
    EXPECT_EQ(r.xmonth, "6903");
    EXPECT_EQ(snapshot(), before);
}

TEST_F(Startup, CleaningDropsShortCodesWithoutNamesAndRestoresM01) {
    make_dat();
    start();
    struct Row {
        const char* pcode;
        const char* fname;
        const char* lname;
        bool stays;
    } rows[] = {
        {"1234567890123", "", "", true},  // a full code survives without names
        {"12345", "", "", false},
        {"  12345", "", "", false},
        {"12345", "สมชาย", "", true},
        {"12345", "", "ใจดี", true},
        {"", "", "", false},
        {"1234567890123", "สมหญิง", "รักดี", true},
    };
    std::vector<std::string> expected;
    {
        // The ledger as the item maintenance screen leaves it: no m01.
        std::vector<std::string> codes;
        for (const InitialItem& i : initial_items()) codes.emplace_back(i.dcode);
        Table persons = open_table("SalaCode");
        Table ledger = create_table("BSala", ledger_item_layout(codes));
        for (const Row& row : rows) {
            for (Table* t : {&persons, &ledger}) {
                table::RowId id = t->append_blank();
                t->set_text(id, "pcode", row.pcode);
                t->set_text(id, "fname", tis(row.fname));
                t->set_text(id, "lname", tis(row.lname));
            }
            if (row.stays) expected.push_back(row.pcode);
        }
        table::RowId r = ledger.rows()[0];
        ledger.set_money(r, "d01", 1234567);
        persons.save();
        ledger.save();
    }
    Table::close_all();
    start();
    EXPECT_EQ(column("SalaCode", "pcode"), expected);
    EXPECT_EQ(column("BSala", "pcode"), expected);
    EXPECT_EQ(field_names("BSala").back(), "m01");
    Table ledger = open_table("BSala", OpenMode::Shared);
    EXPECT_EQ(ledger.all_row_count(), expected.size());  // packed
    EXPECT_EQ(ledger.money(ledger.rows()[0], "d01"), 1234567);
    EXPECT_EQ(ledger.text(ledger.rows()[0], "m01"), "");
}

// A first run that fails part-way leaves the data folder without any of its tables, so that the
// next start runs the whole first run again.
TEST_F(Startup, FailedFirstRunLeavesNoTableBehind) {
    make_dat();
    stdfs::path smonth = root_ / "Salary" / "Dat" / "smonth.dbf";
    std::string good = read(smonth);
    { std::ofstream(smonth, std::ios::binary | std::ios::trunc) << "no table"; }
    try {
        run_startup();
        FAIL() << "a damaged smonth was taken over";
    } catch (const Error& e) {
        EXPECT_NE(e.message().find("smonth"), std::string::npos) << e.message();
    }
    for (auto& e : stdfs::directory_iterator(bdat()))
        EXPECT_EQ(e.path().filename().string()[0], '.') << e.path();
    EXPECT_FALSE(stdfs::exists(working_file("Tsort.dbf")));

    { std::ofstream(smonth, std::ios::binary | std::ios::trunc) << good; }
    StartupResult r = start();
    EXPECT_TRUE(r.first_run);
    EXPECT_EQ(column("smonth", "ntmonth").size(), 3u);
}

TEST_F(Startup, FirstRunIsWholeOrNothingUnderWriteFailures) {
    make_dat();
    stdfs::path dat_template = root_ / "Salary" / "Dat";
    testing::FaultFileSystem faults;
    bool completed = false;
    int step = 1;
    for (; step < 5000 && !completed; ++step) {
        fresh_root();
        stdfs::create_directories(root_ / "Salary");
        stdfs::copy(dat_template, root_ / "Salary" / "Dat", stdfs::copy_options::recursive);
        faults.fail_at(step);
        try {
            fs::ScopedFileSystem use(faults);
            run_startup();
            completed = !faults.failed();
        } catch (const Error&) {
            ASSERT_TRUE(faults.failed()) << step;
        }
        if (completed) break;
        SCOPED_TRACE(step);
        Table::close_all();
        std::set<std::string> tables;
        if (stdfs::exists(bdat()))
            for (auto& e : stdfs::directory_iterator(bdat()))
                if (e.path().filename().string()[0] != '.')
                    tables.insert(e.path().filename().string());
        // Either nothing of the first run is there, or all of it (a failure after it, in the
        // cleaning, which finds nothing to write on a fresh folder).
        if (!tables.empty()) {
            EXPECT_TRUE(tables.count("datecfg.dbf")) << step;
            EXPECT_TRUE(tables.count("banktype.dbf")) << step;
        }
    }
    EXPECT_TRUE(completed);
    EXPECT_GT(step, 100);  // the first run's writes were all visited
}

}  // namespace
}  // namespace kelvara::store
