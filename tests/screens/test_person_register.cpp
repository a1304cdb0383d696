// The person register screen and the person adding screen, on a real first-run data folder with
// three persons, and the person command.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "base/error.h"
#include "cli/commands.h"
#include "ledger/persons.h"
#include "person_root.h"
#include "screens/person_adding.h"
#include "screens/person_register.h"
#include "support/error_of.h"

namespace kelvara::screens {
namespace {

using testing::kBoonmee;
using testing::kSomchai;
using testing::kSomsri;
using Field = PersonRegister::Field;
using table::Table;
namespace stdfs = std::filesystem;

// A valid identification number no table holds yet.
const std::string kNew = "1101700203450";

class RegisterTest : public testing::PersonRoot {
  protected:
    std::vector<std::string> codes(const PersonRegister& s) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < s.row_count(); ++i) out.push_back(s.row(i).pcode);
        return out;
    }
    void search(PersonRegister& s, Field f, const std::string& text) {
        ASSERT_TRUE(s.boxes().fill(dialogs, f, text));
        ASSERT_TRUE(s.search());
    }
    // The person adding screen's two passes for a new person.
    void add_new(const std::string& code,
                 const std::vector<std::pair<std::string, std::string>>& amounts) {
        PersonAdding a(dialogs, session, code);
        a.open();
        ASSERT_EQ(a.mode(), PersonAdding::Mode::Adding);
        ASSERT_TRUE(a.set_title(*title_index(a.titles(), "003")));
        ASSERT_TRUE(a.set_fname("ทดสอบ"));
        ASSERT_TRUE(a.set_lname("ระบบดี"));
        ASSERT_TRUE(a.check());
        ASSERT_TRUE(a.save());
        ASSERT_TRUE(a.check());  // "แก้ไข"
        for (const auto& [item, amount] : amounts)
            for (std::size_t i = 0; i < a.amounts().size(); ++i)
                if (a.amounts()[i].code == item) ASSERT_TRUE(a.set_amount(i, amount));
        ASSERT_TRUE(a.save());
    }
};

TEST(NationalId, CheckDigit) {
    struct Case {
        const char* code;
        bool valid;
    } cases[] = {{"3100100000014", true},  {"1101700203450", true},
                 {"1234567890121", true},  {"3100100000011", false},
                 {"110170020345", false},  {"11017002034500", false},
                 {"310010000001X", false}, {"", false}};
    for (const Case& c : cases) EXPECT_EQ(ledger::is_national_id(c.code), c.valid) << c.code;
}

TEST_F(RegisterTest, SearchesByCodeBeginningAndNameFragment) {
    PersonRegister s(dialogs, session);
    s.open();
    EXPECT_TRUE(session.menu_locked);
    EXPECT_EQ(s.search_caption(), "");
    EXPECT_FALSE(s.edit_enabled());

    search(s, Field::Code, "31001");
    EXPECT_EQ(s.search_caption(), "ค้นตาม  รหัสบุคคล  =  31001");
    EXPECT_EQ(codes(s), (std::vector<std::string>{kSomchai, kSomsri}));
    EXPECT_EQ(s.current(), 0u);
    PersonRegister::PersonRow first = s.row(0);
    EXPECT_EQ(first.title, "นาย");
    EXPECT_EQ(first.fname, "สมชาย");
    EXPECT_EQ(first.lname, "ใจดี");
    EXPECT_TRUE(s.edit_enabled());
    EXPECT_TRUE(s.delete_enabled());

    // Given name and surname: anywhere in the name.
    search(s, Field::GivenName, "ชาย");
    EXPECT_EQ(codes(s), (std::vector<std::string>{kSomchai}));
    search(s, Field::Surname, "สมชาย");
    EXPECT_EQ(s.search_caption(), "ค้นตาม  นามสกุล  =  สมชาย");
    EXPECT_EQ(codes(s), (std::vector<std::string>{kBoonmee}));
    search(s, Field::Surname, "ไม่มีใคร");
    EXPECT_EQ(s.row_count(), 0u);
    EXPECT_FALSE(s.edit_enabled());
    EXPECT_FALSE(s.delete_enabled());

    // One character (blanks removed) cannot be searched.
    ASSERT_TRUE(s.boxes().fill(dialogs, Field::GivenName, " ส "));
    EXPECT_FALSE(s.search_enabled());
    EXPECT_FALSE(s.search());
    s.close();
    EXPECT_FALSE(session.menu_locked);
}

TEST_F(RegisterTest, AddOrEditIsOfferedForThirteenCharacterCodesOnly) {
    PersonRegister s(dialogs, session);
    s.open();
    struct Case {
        Field field;
        std::string text;
        PersonRegister::Offer offer;
        const char* caption;
    } cases[] = {
        {Field::Code, kNew, PersonRegister::Offer::Add, "เพิ่มข้อมูล"},
        {Field::Code, kSomsri, PersonRegister::Offer::Edit, "แก้ไขข้อมูล"},
        {Field::Code, kSomsri.substr(0, 12), PersonRegister::Offer::None, ""},
        {Field::GivenName, "สมชายสมชายสมช", PersonRegister::Offer::None, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        search(s, c.field, c.text);
        EXPECT_EQ(s.offer(), c.offer);
        EXPECT_EQ(s.offer_caption(), c.caption);
        EXPECT_EQ(s.offer_enabled(), c.offer != PersonRegister::Offer::None);
    }
    search(s, Field::Code, kNew);
    EXPECT_EQ(s.offer_code(), kNew);
    EXPECT_EQ(s.row_count(), 0u);
}

TEST_F(RegisterTest, EditWritesTheLedgerRowOnlyAndCancelDiscards) {
    PersonRegister s(dialogs, session);
    s.open();
    search(s, Field::Code, kSomchai);
    EXPECT_FALSE(s.details_editable());
    EXPECT_FALSE(s.set_fname("ห้าม"));
    ASSERT_TRUE(s.edit());
    EXPECT_FALSE(s.search_enabled());
    EXPECT_FALSE(s.list_enabled());
    EXPECT_FALSE(s.delete_enabled());
    EXPECT_FALSE(s.close_enabled());
    EXPECT_TRUE(s.save_enabled());
    ASSERT_TRUE(s.set_title(*title_index(s.titles(), "006")));
    ASSERT_TRUE(s.set_fname("สมชัย"));
    ASSERT_TRUE(s.set_account("9876543210"));
    // Refused: a character code page 874 lacks, a surname too long for its field.
    EXPECT_FALSE(s.set_lname("ใจ😀"));
    EXPECT_FALSE(s.set_lname(std::string(31, 'x')));
    EXPECT_EQ(s.detail_lname(), "ใจดี");
    ASSERT_TRUE(s.save());
    EXPECT_EQ(s.state(), PersonRegister::State::Browsing);
    EXPECT_EQ(s.row(0).title, "ว่าที่ร้อยตรี");
    EXPECT_EQ(ledger_value(kSomchai, "fname"), "สมชัย");
    EXPECT_EQ(ledger_value(kSomchai, "title"), "006");
    EXPECT_EQ(ledger_value(kSomchai, "bankid"), "9876543210");
    EXPECT_EQ(ledger_value(kSomchai, "name"), "นายสมชาย  ใจดี");  // rebuilt by the salary screen
    EXPECT_EQ(table_column("SalaCode", "fname")[0], "เดิม");

    ASSERT_TRUE(s.edit());
    ASSERT_TRUE(s.set_fname("อื่น"));
    ASSERT_TRUE(s.cancel());
    EXPECT_EQ(s.detail_fname(), "สมชัย");
    s.close();
    EXPECT_EQ(ledger_value(kSomchai, "fname"), "สมชัย");
}

TEST_F(RegisterTest, DeletingRemovesThePersonFromEveryItemAndTheLedgerOnClosing) {
    make_item("D01", {{{"pcode", kSomchai}, {"money", "20000.00"}},
                      {{"pcode", kSomsri}, {"money", "100.00"}}});
    make_item("P03", {{{"pcode", kSomchai}, {"money", "100.00"}},
                      {{"pcode", kSomchai}, {"money", "50.00"}},
                      {{"pcode", kBoonmee}, {"money", "1.00"}}});
    PersonRegister s(dialogs, session);
    s.open();
    search(s, Field::Code, kSomchai);

    // Cancel brings the row back.
    ASSERT_TRUE(s.remove());
    EXPECT_EQ(s.state(), PersonRegister::State::Deleting);
    EXPECT_FALSE(s.edit_enabled());
    EXPECT_FALSE(s.close_enabled());
    ASSERT_TRUE(s.cancel());
    search(s, Field::Code, "31001");
    EXPECT_EQ(s.row_count(), 2u);

    // Saving the deletion asks, naming the person and the totals; No saves nothing.
    ASSERT_TRUE(s.remove());
    dialogs.confirm_answers = {false};
    EXPECT_FALSE(s.save());
    EXPECT_EQ(dialogs.said.back().title, kConfirmTitle);
    const std::string question = dialogs.last();
    for (const std::string& part :
         {kSomchai, std::string("สมชาย"), std::string("รายรับ "), std::string("คงเหลือ ")})
        EXPECT_NE(question.find(part), std::string::npos) << part << " in " << question;
    EXPECT_EQ(s.state(), PersonRegister::State::Deleting);
    EXPECT_EQ(table_column("P03", "pcode").size(), 3u);
    ASSERT_TRUE(s.save());
    EXPECT_EQ(codes(s), (std::vector<std::string>{kSomsri}));
    EXPECT_EQ(table_column("D01", "pcode"), (std::vector<std::string>{kSomsri}));
    EXPECT_EQ(table_column("P03", "pcode"), (std::vector<std::string>{kBoonmee}));
    {
        Table p03 = Table::open(store::table_file("P03"), table::OpenMode::Shared);
        EXPECT_EQ(p03.all_row_count(), 1u);  // removed for good
    }
    {
        Table ledger = Table::open(store::table_file("BSala"), table::OpenMode::Shared);
        EXPECT_EQ(ledger.all_row_count(), 3u);  // hidden until the screen closes
        EXPECT_EQ(ledger.rows().size(), 2u);
    }
    s.close();
    Table ledger = Table::open(store::table_file("BSala"), table::OpenMode::Shared);
    EXPECT_EQ(ledger.all_row_count(), 2u);
    EXPECT_EQ(table_column("SalaCode", "pcode").size(), 3u);  // the person stays known
}

TEST_F(RegisterTest, AFailedDeletionLeavesEveryTableAndKeepsItPending) {
    make_item("D01", {{{"pcode", kSomchai}, {"money", "20000.00"}}});
    make_item("P03", {{{"pcode", kSomchai}, {"money", "100.00"}}});
    const std::string d01 = testing::slurp(store::table_file("D01"));
    const std::string ledger = testing::slurp(store::table_file("BSala"));
    PersonRegister s(dialogs, session);
    s.open();
    search(s, Field::Code, kSomchai);
    ASSERT_TRUE(s.remove());
    // P03 is damaged: D01 has been changed by then and must come back.
    { std::ofstream(store::table_file("P03"), std::ios::binary | std::ios::trunc) << "broken"; }
    EXPECT_THROW(s.save(), Error);
    EXPECT_EQ(s.state(), PersonRegister::State::Deleting);
    EXPECT_EQ(testing::slurp(store::table_file("D01")), d01);
    EXPECT_EQ(testing::slurp(store::table_file("BSala")), ledger);
    ASSERT_TRUE(s.cancel());
    s.close();
    EXPECT_EQ(ledger_value(kSomchai, "pcode"), kSomchai);
}

// A deletion answered No and then cancelled never happens, whatever else reads or packs the ledger
// through a handle of its own meanwhile: the look-up sees the screen's pending deletion, but no
// save or closing pack but the screen's own writes it, and "ยกเลิก" takes it back for every reader.
TEST_F(RegisterTest, ARefusedDeletionStaysUnwrittenWhileOthersReadTheLedger) {
    make_item("P03", {{{"pcode", kSomchai}, {"money", "100.00"}}});
    const std::string saved = testing::slurp(store::table_file("BSala"));
    PersonRegister s(dialogs, session);
    s.open();
    search(s, Field::Code, kSomchai);
    ASSERT_TRUE(s.remove());
    EXPECT_EQ(ledger_value(kSomchai, "pcode"), "");  // one ledger in memory: the screen's view
    {
        Table other = store::open_table("BSala", table::OpenMode::Shared);
        EXPECT_FALSE(other.has_pending());
        other.save();
        EXPECT_EQ(testing::error_of([&] { ledger::pack_persons(other); }).kind(), ErrorKind::InUse);
    }
    EXPECT_EQ(testing::slurp(store::table_file("BSala")), saved);
    dialogs.confirm_answers = {false};
    EXPECT_FALSE(s.save());
    EXPECT_EQ(ledger_value(kSomchai, "pcode"), "");
    EXPECT_EQ(testing::slurp(store::table_file("BSala")), saved);
    ASSERT_TRUE(s.cancel());
    EXPECT_EQ(ledger_value(kSomchai, "pcode"), kSomchai);
    ASSERT_TRUE(s.close_button());
    EXPECT_EQ(testing::slurp(store::table_file("BSala")), saved);
    EXPECT_EQ(ledger_value(kSomchai, "pcode"), kSomchai);
    EXPECT_EQ(table_column("P03", "pcode"), (std::vector<std::string>{kSomchai}));
}

TEST_F(RegisterTest, TwoPassAddGivesTheLedgerRowAndOneRowPerItem) {
    add_new(kNew, {{"D01", "500.00"}, {"P03", "100.00"}});
    EXPECT_EQ(ledger_value(kNew, "name"), "นายทดสอบ  ระบบดี");
    EXPECT_EQ(ledger_value(kNew, "d01"), "500.00");
    EXPECT_EQ(ledger_value(kNew, "p03"), "100.00");
    EXPECT_EQ(ledger_value(kNew, "p01"), "0.00");
    {
        // Written as 0, not left blank (other programs read a blank amount as no value).
        Table t = store::open_table("BSala", table::OpenMode::Shared);
        EXPECT_EQ(t.raw(*ledger::find_person(t, kNew), t.field("p01")).find_first_not_of(' ') ==
                      std::string::npos,
                  false);
    }
    EXPECT_EQ(table_column("D01", "pcode"), (std::vector<std::string>{kNew}));
    EXPECT_EQ(table_column("D01", "tmp"), (std::vector<std::string>{"Y"}));
    EXPECT_EQ(table_column("D01", "mon_full"), (std::vector<std::string>{"500.00"}));
    EXPECT_EQ(table_column("D01", "seq_id"), (std::vector<std::string>{"00001"}));
    EXPECT_EQ(table_column("P03", "name"), (std::vector<std::string>{"นายทดสอบ  ระบบดี"}));
    EXPECT_EQ(table_column("P03", "tmp"), (std::vector<std::string>{"Y"}));
    for (const char* other : {"D02", "D03", "D04", "D05", "D06", "D07", "P01", "P02", "P04"})
        EXPECT_TRUE(table_column(other, "pcode").empty()) << other;
    std::vector<std::string> register_codes = table_column("SalaCode", "pcode");
    EXPECT_EQ(register_codes.back(), kNew);
    EXPECT_EQ(table_column("SalaCode", "person_id").back(), kNew);
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{PersonAdding::kReady, PersonAdding::kSaved,
                                                         PersonAdding::kSaved}));
}

TEST_F(RegisterTest, SavingAnExistingPersonsAmountsReplacesThem) {
    make_item("P03", {{{"pcode", kSomchai}, {"money", "100.00"}, {"mon_full", "100.00"}},
                      {{"pcode", kSomsri}, {"money", "200.00"}, {"mon_full", "200.00"}},
                      {{"pcode", kSomchai}, {"money", "50.00"}, {"mon_full", "50.00"}}});
    PersonAdding a(dialogs, session, kSomchai);
    a.open();
    EXPECT_EQ(a.mode(), PersonAdding::Mode::Editing);
    EXPECT_FALSE(a.names_editable());
    EXPECT_EQ(a.fname(), "สมชาย");
    EXPECT_EQ(a.check_caption(), "แก้ไข");
    EXPECT_FALSE(a.amounts_usable());
    EXPECT_FALSE(a.save_enabled());
    // The list: every item but ZAB in catalogue order, with the person's ledger amounts.
    ASSERT_EQ(a.amounts().size(), 11u);
    EXPECT_EQ(a.amounts()[0].code, "D01");
    EXPECT_EQ(a.amounts()[0].name, "บำนาญ");
    EXPECT_EQ(a.amounts()[0].amount, 2000000);
    EXPECT_EQ(a.amounts()[9].code, "P03");
    EXPECT_EQ(a.amounts()[9].amount, 15000);

    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_TRUE(a.check());
        ASSERT_TRUE(a.set_amount(9, "400"));    // P03
        ASSERT_TRUE(a.set_amount(1, "30.00"));  // D02
        ASSERT_TRUE(a.save());
        EXPECT_EQ(ledger_value(kSomchai, "p03"), "400.00");
        EXPECT_EQ(ledger_value(kSomchai, "d02"), "30.00");
        EXPECT_EQ(ledger_value(kSomchai, "d01"), "20000.00");
        EXPECT_EQ(table_column("P03", "pcode"), (std::vector<std::string>{kSomsri, kSomchai}));
        EXPECT_EQ(table_column("P03", "money"), (std::vector<std::string>{"200.00", "400.00"}));
        EXPECT_EQ(table_column("D02", "money"), (std::vector<std::string>{"30.00"}));
    }
    // 0 removes the person's rows.
    ASSERT_TRUE(a.check());
    ASSERT_TRUE(a.set_amount(9, "0"));
    ASSERT_TRUE(a.save());
    EXPECT_EQ(ledger_value(kSomchai, "p03"), "0.00");
    EXPECT_EQ(table_column("P03", "pcode"), (std::vector<std::string>{kSomsri}));
}

TEST_F(RegisterTest, AmountsThatCannotBeStoredAreRefusedBeforeAnythingIsWritten) {
    PersonAdding a(dialogs, session, kSomchai);
    a.open();
    EXPECT_FALSE(a.set_amount(0, "1"));  // not usable before "แก้ไข"
    ASSERT_TRUE(a.check());
    for (const char* bad : {"-1.00", "1000000000.00", "x"}) {
        dialogs.said.clear();
        EXPECT_FALSE(a.set_amount(9, bad)) << bad;
        EXPECT_EQ(dialogs.said.size(), 1u) << bad;
    }
    ASSERT_TRUE(a.set_amount(9, "999,999,999.99"));
    const std::string before = testing::slurp(store::table_file("P03"));
    // The ledger's column is narrower than the item tables' on this machine's older ledger.
    {
        Table t = store::open_table("BSala");
        table::Layout l = t.layout();
        l[t.field("p03")].width = 8;
        t.restructure(l);
    }
    EXPECT_THROW(a.save(), Error);
    EXPECT_EQ(testing::slurp(store::table_file("P03")), before);
    EXPECT_EQ(ledger_value(kSomchai, "p03"), "150.00");
}

TEST_F(RegisterTest, AFailedAmountSaveLeavesTheLedgerAndEveryItemAsTheyWere) {
    PersonAdding a(dialogs, session, kSomchai);
    a.open();
    ASSERT_TRUE(a.check());
    ASSERT_TRUE(a.set_amount(1, "30.00"));  // D02: written first
    ASSERT_TRUE(a.set_amount(9, "400"));    // P03: damaged
    std::ofstream(store::table_file("P03"), std::ios::binary | std::ios::trunc) << "broken";
    const std::string ledger = testing::slurp(store::table_file("BSala"));
    const std::string d02 = testing::slurp(store::table_file("D02"));
    EXPECT_THROW(a.save(), Error);
    EXPECT_EQ(testing::slurp(store::table_file("BSala")), ledger);
    EXPECT_EQ(testing::slurp(store::table_file("D02")), d02);
}

TEST_F(RegisterTest, AddingAPersonKnownOnlyToTheRegisterKeepsItsIdentityNumber) {
    {
        Table t = store::open_table("SalaCode");
        testing::add_row(t, {{"pcode", kNew}, {"person_id", "OLD-ID"}, {"fname", "เก่า"}});
        t.save();
    }
    add_new(kNew, {});
    std::vector<std::string> codes = table_column("SalaCode", "pcode");
    EXPECT_EQ(std::count(codes.begin(), codes.end(), kNew), 1);
    EXPECT_EQ(table_column("SalaCode", "person_id").back(), "OLD-ID");
    EXPECT_EQ(table_column("SalaCode", "fname").back(), "ทดสอบ");
    EXPECT_EQ(table_column("SalaCode", "name").back(), "นายทดสอบ  ระบบดี");
    EXPECT_EQ(ledger_value(kNew, "fname"), "ทดสอบ");
}

TEST_F(RegisterTest, CheckWaitsForTheNamesAndWarnsOfABadCheckDigit) {
    PersonAdding a(dialogs, session, kNew);
    a.open();
    ASSERT_EQ(a.mode(), PersonAdding::Mode::Adding);
    EXPECT_EQ(a.check_caption(), "ตรวจ");
    EXPECT_FALSE(a.check_enabled());                    // no title, no names yet
    EXPECT_FALSE(a.set_title(0) && a.check_enabled());  // the blank entry is no title
    ASSERT_TRUE(a.set_title(*title_index(a.titles(), "005")));
    ASSERT_TRUE(a.set_fname("สมศรี"));
    EXPECT_FALSE(a.check_enabled());
    ASSERT_TRUE(a.set_lname("มีสุข"));
    EXPECT_TRUE(a.check_enabled());
    ASSERT_TRUE(a.check());
    EXPECT_EQ(dialogs.last(), PersonAdding::kReady);
    EXPECT_TRUE(a.save_enabled());
    EXPECT_FALSE(a.check_enabled());
    EXPECT_FALSE(a.amounts_usable());

    // A code whose check digit fails is warned of; No goes back, Yes goes on.
    const std::string bad = "3100100000011";
    PersonAdding b(dialogs, session, bad);
    b.open();
    ASSERT_TRUE(b.set_title(1));
    ASSERT_TRUE(b.set_fname("ก"));
    ASSERT_TRUE(b.set_lname("ข"));
    dialogs.confirm_answers = {false, true};
    dialogs.said.clear();
    ASSERT_TRUE(b.check());
    EXPECT_FALSE(b.save_enabled());
    EXPECT_TRUE(b.check_enabled());
    EXPECT_EQ(dialogs.said.at(0).text, national_id_warning(bad));
    EXPECT_EQ(dialogs.said.at(0).title, kConfirmTitle);
    ASSERT_TRUE(b.check());
    EXPECT_TRUE(b.save_enabled());
    ASSERT_TRUE(b.save());
    EXPECT_EQ(ledger_value(bad, "pcode"), bad);
}

TEST_F(RegisterTest, DuplicateInBothTablesCannotBeSaved) {
    // The register screen offers "แก้ไขข้อมูล" for a code in the ledger, so a duplicate is met
    // when the code reached both tables after the screen opened.
    PersonAdding a(dialogs, session, kNew);
    a.open();
    ASSERT_TRUE(a.set_title(1));
    ASSERT_TRUE(a.set_fname("ก"));
    ASSERT_TRUE(a.set_lname("ข"));
    for (const char* table : {"BSala", "SalaCode"}) {
        Table t = store::open_table(table);
        testing::add_row(t, {{"pcode", kNew}});
        t.save();
    }
    Table::close_all();
    ASSERT_TRUE(a.check());
    EXPECT_EQ(dialogs.last(), PersonAdding::kDuplicate);
    EXPECT_FALSE(a.save_enabled());
    EXPECT_FALSE(a.save());
}

// --- The command -----------------------------------------------------------------------------

struct CliRun {
    int status;
    std::string out;
};

CliRun person(const cli::Args& args) {
    table::Table::close_all();
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    int status = cli::run_person(args);
    std::string out = ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    return {status, out};
}

TEST_F(RegisterTest, PersonCommandFindsAddsEditsAndDeletes) {
    CliRun found = person({"find", "สม", "--by", "first"});
    EXPECT_EQ(found.status, 0);
    EXPECT_EQ(found.out, "เลขประจำตัวประชาชน,คำนำหน้าชื่อ,ชื่อตัว,ชื่อสกุล\n" + kSomchai +
                             ",นาย,สมชาย,ใจดี\n" + kSomsri + ",นาง,สมศรี,มีสุข\n");
    EXPECT_EQ(person({"find", "3"}).status, 1);
    EXPECT_EQ(person({"find", "31", "--by", "middle"}).status, 2);

    CliRun added = person({"add", kNew, "--title", "003", "--first", "ทดสอบ", "--last", "ระบบดี",
                           "--amount", "d01=500.00", "--amount", "P03=100"});
    EXPECT_EQ(added.status, 0) << added.out;
    EXPECT_EQ(ledger_value(kNew, "d01"), "500.00");
    // Again, with the same amounts: nothing is added twice.
    added = person({"add", kNew, "--amount", "D01=500.00", "--amount", "P03=100"});
    EXPECT_EQ(added.status, 0) << added.out;
    EXPECT_EQ(table_column("D01", "money"), (std::vector<std::string>{"500.00"}));
    EXPECT_EQ(person({"add", kNew, "--first", "อื่น"}).status, 1);
    EXPECT_EQ(person({"add", "123", "--title", "003", "--first", "ก", "--last", "ข"}).status, 1);

    CliRun edited = person({"edit", kNew, "--last", "ระบบใหม่", "--account", "555"});
    EXPECT_EQ(edited.status, 0) << edited.out;
    EXPECT_EQ(ledger_value(kNew, "lname"), "ระบบใหม่");
    EXPECT_EQ(person({"edit", kNew, "--title", "999"}).status, 1);

    CliRun deleted = person({"delete", kNew});
    EXPECT_EQ(deleted.status, 0) << deleted.out;
    EXPECT_EQ(ledger_value(kNew, "pcode"), "");
    EXPECT_TRUE(table_column("D01", "pcode").empty());
    EXPECT_EQ(person({"delete", kNew}).status, 1);
}

}  // namespace
}  // namespace kelvara::screens
