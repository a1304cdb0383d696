// The item maintenance screen model and its command line, on a real first-run data folder.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "base/cp874.h"
#include "base/error.h"
#include "cli/commands.h"
#include "item_root.h"
#include "screens/dialogs.h"
#include "screens/item_maintenance.h"
#include "store/catalogue.h"
#include "support/error_of.h"
#include "support/fault_fs.h"

namespace kelvara::screens {
namespace {

using table::RowId;
using table::Table;
using State = ItemMaintenance::State;
namespace stdfs = std::filesystem;

// Keeps the rows in list order, so comparing the result with a literal vector checks the order of
// the items as well as which ones are listed.
std::vector<std::string> codes(const std::vector<ItemMaintenance::ItemRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.code);
    return out;
}

// Counts copies of `s`, not bytes: a Thai letter takes three bytes in UTF-8, so 35 copies of one
// make 105 bytes but 35 characters. That lets the length tests tell a character limit from a byte
// limit.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Each test gets its own dialogs and session, which the screens it opens use by reference.
// `dialogs` keeps what was said and `session` carries the menu lock, so both can still be checked
// after a screen has closed.
class ItemScreen : public testing::ItemRoot {
  protected:
    ScriptedDialogs dialogs;
    Session session;

    // A ledger row for `pcode` with one amount (satang) in the column `field`.
    static void add_ledger_row(const std::string& pcode, const char* field, money::Satang satang) {
        // The row is saved and the handle goes out of scope on return, so a screen opened
        // afterwards finds the amount in the file.
        Table ledger = store::open_table("BSala");
        RowId r = ledger.append_blank();
        ledger.set_text(r, "pcode", pcode);
        ledger.set_money(r, field, satang);
        ledger.save();
    }

    // Returns a screen on which `open()` has already succeeded. If `open()` throws, the caller
    // gets no object at all, so a test of a failing open has to build the screen itself.
    std::unique_ptr<ItemMaintenance> open_screen() {
        auto m = std::make_unique<ItemMaintenance>(dialogs, session);
        m->open();
        return m;
    }
    // Selects `code` on the listed side.
    static bool pick(ItemMaintenance& m, const std::string& code) {
        // The position in `items()` is the index `select` takes. The list covers the current side
        // alone, so a code of the other side gives false, as does a selection the screen refuses.
        auto rows = m.items();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].code == code) return m.select(i);
        return false;
    }
    // Puts catalogue records behind ZAB, as an earlier add or the register import leaves them.
    static void append_items(char side, int from, int to) {
        // Writes catalogue records and nothing else: no item table and no ledger column come with
        // them, which some tests depend on. The range is inclusive and numbers below ten are
        // padded, so ('P', 5, 99) gives P05 to P99. The name is set to the code.
        Table t = store::open_table("BDesc");
        for (int n = from; n <= to; ++n) {
            RowId r = t.append_blank();
            std::string code = std::string(1, side) + (n < 10 ? "0" : "") + std::to_string(n);
            t.set_text(r, "dcode", code);
            t.set_text(r, "ddesc", code);
        }
        t.save();
    }
};

TEST_F(ItemScreen, OpensOnTheDeductionSideWithP01FixedAndTheListsBuilt) {
    auto m = open_screen();
    EXPECT_TRUE(session.menu_locked);
    EXPECT_EQ(m->side(), 'P');
    EXPECT_EQ(codes(m->items()), (std::vector<std::string>{"P01", "P02", "P03", "P04"}));
    EXPECT_EQ(m->selected(), 0u);
    EXPECT_EQ(m->old_name(), "ภาษี");
    EXPECT_EQ(m->new_name(), "ภาษี");
    // P01 is fixed: the buttons are off, and the calls below must refuse by themselves too, since
    // a caller can reach them without looking at the enabled flags.
    EXPECT_FALSE(m->delete_enabled());
    EXPECT_FALSE(m->new_name_enabled());
    EXPECT_FALSE(m->set_new_name("อื่น"));
    EXPECT_FALSE(m->remove());
    EXPECT_TRUE(m->add_enabled());
    EXPECT_TRUE(m->close_visible());
    EXPECT_FALSE(m->cancel_visible());
    EXPECT_TRUE(m->deduction_controls_visible());

    ASSERT_EQ(m->bank_list().size(), 7u);
    EXPECT_EQ(m->bank_list()[3].text, "ธนาคารกรุงไทย");
    EXPECT_EQ(m->bank_list()[3].value, "KTB");
    EXPECT_EQ(m->bank_index(), std::nullopt);  // "006" is no bank kind
    ASSERT_EQ(m->unit_list().size(), 8u);      // บาท and D01..D07
    EXPECT_EQ(m->unit_list()[0].value, "บาท");
    EXPECT_EQ(m->unit_list()[1].value, "D01");
    EXPECT_EQ(m->unit_list()[1].text, "บำนาญ");
    EXPECT_EQ(m->unit_index(), 0u);
    EXPECT_EQ(m->account(), "เช็ค");
    EXPECT_EQ(m->rate_text(), "0.00");
    // ZAB is an ordinary record in the catalogue file and sorts behind the items, but it must not
    // be offered for editing.
    for (const auto& row : m->items()) EXPECT_NE(row.code, "ZAB");

    m->close();
    EXPECT_FALSE(session.menu_locked);
}

TEST_F(ItemScreen, AddStateThenSaveGivesP05WithItsTableAndTheNumberComesBackAfterDeletion) {
    auto m = open_screen();
    // The new code is the lowest free number on the side: with P01 to P04 taken, that is P05.
    // Until `save` the item exists in the screen's list without a table.
    ASSERT_TRUE(m->add());
    EXPECT_EQ(m->state(), State::Adding);
    EXPECT_EQ(m->selected_code(), "P05");
    EXPECT_EQ(m->new_name(), "รายการจ่ายP05");
    EXPECT_EQ(codes(m->items()).back(), "P05");
    // The add state's controls.
    EXPECT_TRUE(m->save_enabled() && m->save_visible() && m->cancel_enabled() &&
                m->cancel_visible());
    EXPECT_FALSE(m->add_enabled() || m->delete_enabled() || m->close_enabled() ||
                 m->close_visible());
    EXPECT_FALSE(m->item_list_enabled() || m->side_list_enabled() || m->rate_enabled() ||
                 m->unit_enabled());
    EXPECT_TRUE(m->new_name_enabled() && m->bank_enabled() && m->account_enabled());
    // While an add is pending, leaving, changing side and selecting another item are refused.
    // Either `save` or `cancel` has to end the state first.
    EXPECT_FALSE(m->close_button());
    EXPECT_FALSE(m->choose_side('D'));
    EXPECT_FALSE(m->select(0));
    EXPECT_FALSE(m->set_rate(100));
    // Index 1 of the bank list is stored as its value, the GSB found in the catalogue after
    // saving.
    EXPECT_TRUE(m->set_bank(1));
    EXPECT_FALSE(has_table("P05"));

    ASSERT_TRUE(m->save());
    EXPECT_EQ(m->state(), State::Browsing);
    EXPECT_EQ(m->selected_code(), "P05");  // the saved item stays selected on this side
    EXPECT_TRUE(m->delete_enabled() && m->new_name_enabled());
    EXPECT_FALSE(m->cancel_visible());
    EXPECT_TRUE(has_table("P05"));  // an empty item table right away
    EXPECT_EQ(catalogue_value("P05", "bank"), "GSB");
    EXPECT_EQ(catalogue_value("P05", "tmp"), "P");

    // `remove` just takes the item out of the list and leaves nothing selected. The table and the
    // record go when `save` is called and the question is answered yes.
    ASSERT_TRUE(m->remove());
    EXPECT_EQ(m->state(), State::Deleting);
    EXPECT_EQ(codes(m->items()), (std::vector<std::string>{"P01", "P02", "P03", "P04"}));
    EXPECT_EQ(m->selected(), std::nullopt);
    EXPECT_FALSE(m->add_enabled() || m->delete_enabled() || m->close_visible() ||
                 m->item_list_enabled() || m->side_list_enabled() || m->unit_enabled() ||
                 m->new_name_enabled() || m->rate_enabled());
    EXPECT_TRUE(m->cancel_visible());
    ASSERT_TRUE(m->save());
    EXPECT_EQ(m->selected_code(), "P01");  // after a deletion, the first item
    EXPECT_FALSE(m->delete_enabled());

    // P05 is free again once its deletion is saved, so the next add gives the same number and not
    // P06.
    ASSERT_TRUE(m->add());
    EXPECT_EQ(m->selected_code(), "P05");
}

TEST_F(ItemScreen, IncomeSideHidesTheDeductionControlsAndAddsD08) {
    auto m = open_screen();
    ASSERT_TRUE(m->choose_side('D'));
    EXPECT_FALSE(m->deduction_controls_visible());
    EXPECT_FALSE(m->bank_enabled() || m->rate_enabled() || m->unit_enabled());
    // The deduction controls are refused on the income side as well as hidden, so neither a bank
    // nor an account can get into an income item this way.
    EXPECT_FALSE(m->set_bank(0));
    EXPECT_FALSE(m->set_account("123"));
    EXPECT_EQ(m->selected_code(), "D01");
    EXPECT_FALSE(m->delete_enabled());
    ASSERT_TRUE(m->add());
    EXPECT_EQ(m->selected_code(), "D08");
    EXPECT_EQ(m->new_name(), "รายการจ่ายD08");
    ASSERT_TRUE(m->save());
    // This differs from the deduction side, where the item just saved stays selected. D01 is
    // fixed, hence both controls are off again.
    EXPECT_EQ(m->selected_code(), "D01");  // on the income side the first item
    EXPECT_FALSE(m->delete_enabled() || m->new_name_enabled());

    struct Expect {
        const char* field;
        const char* value;
    };
    // The values an item gets when nothing but its code was chosen. They hold for the income side
    // too, including "P" in `tmp`, so that field does not tell the two sides apart. The first
    // element names its type so that the list's type can be deduced.
    for (Expect e : {Expect{"ddesc", "รายการจ่ายD08"},
                     {"tmp", "P"},
                     {"bank", "006"},
                     {"bankid", "เช็ค"},
                     {"unit", "บาท"},
                     {"tax", "0"},
                     {"money", "0.00"},
                     {"balance", "0.00"},
                     {"prate", "0.00"},
                     {"mcode", ""}})
        EXPECT_EQ(catalogue_value("D08", e.field), e.value) << e.field;
    // Added behind ZAB until the screen closes.
    EXPECT_EQ(catalogue_codes().back(), "D08");
    // Closing sorts the catalogue, which moves D08 in front of ZAB.
    m->close();
    EXPECT_EQ(catalogue_codes().back(), "ZAB");
}

TEST_F(ItemScreen, NinetyNineItemsOnASideAddNothing) {
    // With the P01 to P04 of the first run, P05 to P99 fill the side to exactly 99.
    append_items('P', 5, 99);
    auto m = open_screen();
    // `add` returns true and enters the add state even though no item is made: the list stays at
    // 99 and P01 remains selected. `cancel` is needed to get back to browsing.
    ASSERT_TRUE(m->add());
    EXPECT_EQ(dialogs.said.size(), 1u);
    EXPECT_EQ(dialogs.last(), "เพิ่มรายการได้ไม่เกิน 99 รายการ");
    EXPECT_EQ(dialogs.said[0].title, kNoticeTitle);
    EXPECT_EQ(m->items().size(), 99u);
    EXPECT_EQ(m->state(), State::Adding);
    EXPECT_EQ(m->selected_code(), "P01");
    ASSERT_TRUE(m->cancel());
    EXPECT_EQ(m->state(), State::Browsing);
    // The other side still has room.
    ASSERT_TRUE(m->choose_side('D'));
    ASSERT_TRUE(m->add());
    EXPECT_EQ(m->selected_code(), "D08");
}

TEST_F(ItemScreen, DeletionSavedErasesTheTableAndDropsTheLedgerColumnCancelledChangesNothing) {
    {
        // This screen is closed before the real test starts because closing is what gives P05 its
        // ledger column. The deletion below then has both a table and a column to remove.
        auto m = open_screen();
        m->add();
        m->save();
        m->close();
    }
    ASSERT_TRUE(has_table("P05"));
    ASSERT_EQ(ledger_item_columns().back(), "P05");
    // A planted backup of the ledger with the former structure. It must be gone once the deletion
    // has dropped the column.
    std::ofstream(bdat() / "BSala.bak") << "old structure";

    auto m = open_screen();
    ASSERT_TRUE(pick(*m, "P05"));
    ASSERT_TRUE(m->remove());
    // Cancelling puts the item back in the list, selects it again and restores its name. Neither
    // the record nor the table has been touched.
    ASSERT_TRUE(m->cancel());
    EXPECT_EQ(m->selected_code(), "P05");
    EXPECT_EQ(m->old_name(), "รายการจ่ายP05");
    EXPECT_TRUE(m->delete_enabled());
    EXPECT_EQ(catalogue_value("P05", "dcode"), "P05");
    EXPECT_TRUE(has_table("P05"));

    ASSERT_TRUE(m->remove());
    ASSERT_TRUE(m->save());
    EXPECT_EQ(catalogue_value("P05", "dcode"), "<none>");
    EXPECT_FALSE(has_table("P05"));
    EXPECT_FALSE(stdfs::exists(bdat() / "BSala.bak"));
    EXPECT_EQ(ledger_item_columns().back(), "P04");  // dropped at once, before closing
    m->close();
    // The deleted record is gone from the file, not only hidden.
    Table t = store::open_table("BDesc", table::OpenMode::Shared);
    // `all_row_count` also counts rows marked as deleted, so the two being equal shows that
    // closing packed the file. The 12 rows are D01 to D07, P01 to P04 and ZAB.
    EXPECT_EQ(t.all_row_count(), t.rows().size());
    EXPECT_EQ(t.rows().size(), 12u);
}

// Saving gives the selected item its missing table; amounts its ledger column still holds go
// into it rather than being lost to an empty table.
TEST_F(ItemScreen, SavingWithAnItemWhoseTableIsMissingKeepsItsLedgerAmounts) {
    // 12345 satang is 123.45 baht. The amount is in the ledger before the screen opens and has to
    // turn up unchanged in the table that `save` creates.
    add_ledger_row("1000000000001", "p03", 12345);
    stdfs::remove(bdat() / "P03.dbf");
    auto m = open_screen();
    ASSERT_TRUE(pick(*m, "P03"));
    ASSERT_TRUE(m->save());
    Table p03 = store::open_table("P03", table::OpenMode::Shared);
    ASSERT_EQ(p03.rows().size(), 1u);
    EXPECT_EQ(p03.money(0, "money"), 12345);
}

TEST_F(ItemScreen, DeletingAnItemWhoseTableAndColumnAreMissingProceedsQuietly) {
    // Such an item can exist because the catalogue record is written first and the rest follows at
    // a save or a close. Deleting it must not fail on the parts that were never made.
    append_items('P', 6, 6);  // P06: no table, no ledger column
    auto m = open_screen();
    ASSERT_TRUE(pick(*m, "P06"));
    ASSERT_TRUE(m->remove());
    ASSERT_TRUE(m->save());
    ASSERT_EQ(dialogs.said.size(), 1u);  // only the question, answered yes
    EXPECT_EQ(dialogs.said[0].title, kConfirmTitle);
    EXPECT_EQ(catalogue_value("P06", "dcode"), "<none>");
}

// Saving a deletion asks first, naming the item, its total and its rows; No keeps everything and
// the deletion pending, so that "ยกเลิก" can take it back.
TEST_F(ItemScreen, DeletingAnItemAsksWithItsTotalAndRowsAndNoKeepsIt) {
    {
        Table p03 = store::open_table("P03");
        // Two rows of 866,175,000 satang add up to 1,732,350,000, or 17,323,500.00 baht. The same
        // total goes into the catalogue record below, so table and catalogue agree on the figure
        // expected in the question.
        for (const char* pcode : {"1000000000001", "1000000000002"}) {
            RowId r = p03.append_blank();
            p03.set_text(r, "pcode", pcode);
            p03.set_money(r, "money", 866175000);
        }
        p03.save();
        Table bdesc = store::open_table("BDesc");
        for (RowId r : bdesc.rows())
            if (bdesc.text(r, "dcode") == "P03") bdesc.set_money(r, "money", 1732350000);
        bdesc.save();
    }
    auto m = open_screen();
    ASSERT_TRUE(pick(*m, "P03"));
    ASSERT_TRUE(m->remove());
    // One scripted No: `save` returns false and the deletion stays pending. Without a scripted
    // answer the other tests get a yes.
    dialogs.confirm_answers = {false};
    EXPECT_FALSE(m->save());
    const std::string question = dialogs.last();
    EXPECT_EQ(dialogs.said.back().title, kConfirmTitle);
    // The text is searched piece by piece, so its wording may change as long as the code, the
    // total, the number of rows and the name of the undo function remain.
    EXPECT_NE(question.find("P03"), std::string::npos) << question;
    EXPECT_NE(question.find("17,323,500.00 บาท"), std::string::npos) << question;
    EXPECT_NE(question.find(" 2 ราย"), std::string::npos) << question;
    EXPECT_NE(question.find("ย้อนการทำงานล่าสุด"), std::string::npos) << question;
    {
        // Another handle's pack would write the refused deletion: it is refused itself.
        Table other = store::open_table("BDesc", table::OpenMode::Shared);
        // The deletion is still pending in the screen's own handle. A pack from a second handle
        // would make it final behind the user's refusal, so it has to fail with InUse.
        EXPECT_EQ(testing::error_of([&] { other.pack(); }).kind(), ErrorKind::InUse);
    }
    EXPECT_TRUE(m->cancel());
    EXPECT_EQ(m->selected_code(), "P03");
    EXPECT_EQ(catalogue_value("P03", "dcode"), "P03");
    EXPECT_TRUE(has_table("P03"));
    // Closing packs the catalogue and would drop the record for good if `cancel` had left it
    // marked as deleted.
    m->close();  // with its closing pack
    EXPECT_EQ(catalogue_value("P03", "dcode"), "P03");
    EXPECT_EQ(catalogue_value("P03", "money"), "17323500.00");
}

TEST_F(ItemScreen, D01AndP01StayFixedWhateverLedToTheSelection) {
    auto m = open_screen();
    // Takes the current selection as it is, so it can be repeated after each way of arriving
    // there: changing side, saving, cancelling an add.
    auto fixed = [&](const char* code) {
        EXPECT_EQ(m->selected_code(), code);
        EXPECT_FALSE(m->delete_enabled());
        EXPECT_FALSE(m->new_name_enabled());
    };
    ASSERT_TRUE(m->choose_side('D'));
    fixed("D01");
    ASSERT_TRUE(m->choose_side('P'));
    fixed("P01");
    ASSERT_TRUE(m->save());
    fixed("P01");
    ASSERT_TRUE(m->add());
    ASSERT_TRUE(m->cancel());
    fixed("P01");
    // Moving to P02 must switch the controls on again, which shows that the lock belongs to the
    // item and is not left over from the previous selection.
    ASSERT_TRUE(m->select(1));
    EXPECT_TRUE(m->delete_enabled() && m->new_name_enabled());
    // The bank, rate and unit of P01 can still be given.
    ASSERT_TRUE(m->select(0));
    EXPECT_TRUE(m->bank_enabled() && m->rate_enabled() && m->unit_enabled());
}

TEST_F(ItemScreen, TypedValuesAreCheckedBeforeTheyReachTheCatalogue) {
    auto m = open_screen();
    ASSERT_TRUE(m->select(1));  // P02
    // The setters run in order on one screen, so an accepted value is followed by refused ones for
    // the same field. The checks after the loop then prove that a refusal leaves the earlier value
    // in place: 999.99 survives 1000, -1, 1.234 and abc.
    struct Case {
        const char* what;
        std::function<bool()> set;
        bool accepted;
    };
    const std::string thai35 = repeat("ก", 35);
    std::vector<Case> cases = {
        {"35 characters", [&] { return m->set_new_name(thai35); }, true},
        {"36 characters", [&] { return m->set_new_name(thai35 + "ข"); }, false},
        {"not in CP874", [&] { return m->set_new_name("ค่า中"); }, false},
        {"account of 15", [&] { return m->set_account("123456789012345"); }, true},
        {"account of 16", [&] { return m->set_account("1234567890123456"); }, false},
        {"rate 999.99", [&] { return m->set_rate_text("999.99"); }, true},
        {"rate 1000", [&] { return m->set_rate_text("1000"); }, false},
        {"rate -1", [&] { return m->set_rate_text("-1"); }, false},
        {"rate 3 decimals", [&] { return m->set_rate_text("1.234"); }, false},
        {"rate not a number", [&] { return m->set_rate_text("abc"); }, false},
        {"unit D03", [&] { return m->set_unit(3); }, true},
        {"unit out of range", [&] { return m->set_unit(99); }, false},
        {"bank out of range", [&] { return m->set_bank(7); }, false},
    };
    for (const Case& c : cases) {
        std::size_t said = dialogs.said.size();
        EXPECT_EQ(c.set(), c.accepted) << c.what;
        // `rfind(x, 0)` returns 0 only when the text starts with `x`, so this condition holds for
        // refusals that are neither unit nor bank. Those two are picked from lists and an index
        // out of range is refused without a message being required.
        if (!c.accepted && std::string(c.what).rfind("unit", 0) &&
            std::string(c.what).rfind("bank", 0))
            EXPECT_EQ(dialogs.said.size(), said + 1) << c.what << ": a refusal is explained";
    }
    EXPECT_EQ(m->new_name(), thai35);
    EXPECT_EQ(m->account(), "123456789012345");
    // The rate is held in hundredths, so 999.99 is 99999.
    EXPECT_EQ(m->rate(), 99999);
    // The unit list starts with baht at index 0, which puts D03 at index 3.
    EXPECT_EQ(m->unit_index(), 3u);
    EXPECT_EQ(m->items()[1].name, thai35);  // the list shows the pending name
    EXPECT_EQ(m->old_name(), "เบิกหักฯ");

    ASSERT_TRUE(m->save());
    EXPECT_EQ(catalogue_value("P02", "ddesc"), thai35);
    EXPECT_EQ(catalogue_value("P02", "prate"), "999.99");
    EXPECT_EQ(catalogue_value("P02", "unit"), "D03");
    EXPECT_EQ(catalogue_value("P02", "bankid"), "123456789012345");
}

TEST_F(ItemScreen, ClosingAfterAnUnsavedRenameKeepsTheOldName) {
    auto m = open_screen();
    // Index 2 is P03. Its new name is accepted by the screen but never saved, so closing drops it
    // and the catalogue keeps the old one.
    ASSERT_TRUE(m->select(2));
    ASSERT_TRUE(m->set_new_name("หนี้สหกรณ์"));
    ASSERT_TRUE(m->close_button());
    EXPECT_FALSE(m->is_open());
    EXPECT_FALSE(session.menu_locked);
    EXPECT_EQ(catalogue_value("P03", "ddesc"), "หนี้");
}

TEST_F(ItemScreen, ClosingPutsCatalogueLedgerAndItemTablesInLine) {
    // Ledger rows with amounts in D03, whose table is then lost.
    {
        Table ledger = store::open_table("BSala");
        struct Row {
            const char* pcode;
            std::int64_t d03;
        };
        // One amount of each kind that matters when the table is rebuilt: a normal one, zero, a
        // negative one and the smallest positive one.
        for (Row row : {Row{"1000000000001", 150000},
                        {"1000000000002", 0},
                        {"1000000000003", -500},
                        {"1000000000004", 1}}) {
            RowId r = ledger.append_blank();
            ledger.set_text(r, "pcode", row.pcode);
            ledger.set_text(r, "name", cp874::tis("นายทดสอบ"));
            ledger.set_money(r, "d03", row.d03);
        }
        ledger.save();
    }
    stdfs::remove(bdat() / "D03.dbf");
    // No catalogue record names P07, so closing must erase its table.
    store::create_table("P07", store::item_table_layout()).close();  // an orphan
    append_items('P', 9, 9);                                         // behind ZAB already

    auto m = open_screen();
    // The gap at P05 is filled although P09 exists. The record is appended behind P09, so closing
    // has real sorting to do.
    ASSERT_TRUE(m->add());  // P05, behind P09
    ASSERT_TRUE(m->save());
    ASSERT_TRUE(m->choose_side('D'));
    ASSERT_TRUE(m->add());  // D08
    ASSERT_TRUE(m->save());
    m->close();
    // Closing must release both tables, not just write them.
    EXPECT_FALSE(Table::is_open(bdat() / "BDesc.dbf"));
    EXPECT_FALSE(Table::is_open(bdat() / "BSala.dbf"));

    // Plain code order: the income side first, then the deduction side. The ledger columns follow
    // the same order without ZAB, which has no column.
    const std::vector<std::string> order = {"D01", "D02", "D03", "D04", "D05", "D06", "D07",
                                            "D08", "P01", "P02", "P03", "P04", "P05", "P09"};
    std::vector<std::string> with_zab = order;
    with_zab.push_back("ZAB");
    EXPECT_EQ(catalogue_codes(), with_zab);
    EXPECT_EQ(ledger_item_columns(), order);
    for (const std::string& code : order) EXPECT_TRUE(has_table(code)) << code;
    EXPECT_FALSE(has_table("P07"));
    EXPECT_FALSE(stdfs::exists(root_ / "Salary" / "BDsort.dbf"));

    Table d03 = store::open_table("D03", table::OpenMode::Shared);
    std::vector<std::string> seeded;
    for (RowId r : d03.rows())
        seeded.push_back(d03.text(r, "pcode") + "=" + std::to_string(d03.money(r, "money")));
    // Only amounts above zero are copied into the rebuilt table, so the rows with 0 and -500 are
    // missing while a single satang is enough for a row.
    EXPECT_EQ(seeded, (std::vector<std::string>{"1000000000001=150000", "1000000000004=1"}));

    // The ledger kept its amounts.
    Table ledger = store::open_table("BSala", table::OpenMode::Shared);
    // 150000 - 500 + 1 = 149501 satang: the negative amount that got no table row is still in the
    // ledger.
    EXPECT_EQ(ledger.sum(ledger.field("d03")), 150000 - 500 + 1);
}

// A failure at any write of the closing steps leaves every table whole: the catalogue holds the
// same records (in the old order or the new), the ledger its rows; closing again finishes the job.
TEST_F(ItemScreen, ClosingFailingAtAnyWriteLosesNothingAndARepeatFinishes) {
    add_ledger_row("1000000000001", "d02", 4200);
    append_items('P', 9, 9);
    {
        auto m = open_screen();  // a deletion saved but not yet packed away
        ASSERT_TRUE(pick(*m, "P04"));
        ASSERT_TRUE(m->remove());
        ASSERT_TRUE(m->save());
        // Drops the open tables without running the screen's closing steps, so the files keep
        // P04's record deleted but not packed.
        Table::close_all();
    }
    // Every round starts from this copy, so that each failure strikes the same closing steps from
    // the same starting point.
    const stdfs::path saved = root_ / "saved-bdat";
    stdfs::copy(bdat(), saved, stdfs::copy_options::recursive);
    auto sorted_set = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    // Already in sorted order, so it serves both comparisons: as a set right after a failure, when
    // either order is allowed, and as the exact order after the repeat.
    const std::vector<std::string> expected = {"D01", "D02", "D03", "D04", "D05", "D06",
                                               "D07", "P01", "P02", "P03", "P09", "ZAB"};

    bool completed = false;
    // Each round lets a later step fail, until a round passes without reaching its failure. The
    // limit of 200 keeps the loop finite if closing never gets through.
    for (int step = 1; step < 200 && !completed; ++step) {
        // No table may remain open from the previous round while its files are deleted and
        // replaced.
        Table::close_all();
        stdfs::remove_all(bdat());
        stdfs::copy(saved, bdat(), stdfs::copy_options::recursive);
        auto m = open_screen();
        testing::FaultFileSystem faults(step);
        {
            // The faults apply within this block alone, so opening the screen before it and
            // checking the tables after it use the normal file system.
            fs::ScopedFileSystem scoped(faults);
            try {
                m->close();
            } catch (const Error&) {
            }
        }
        completed = !faults.failed();
        // The screen must end up closed and the menu unlocked even when the closing steps threw,
        // or the user would be locked out of the program.
        EXPECT_FALSE(m->is_open());
        EXPECT_FALSE(session.menu_locked);
        SCOPED_TRACE("failure at step " + std::to_string(step));
        EXPECT_EQ(sorted_set(catalogue_codes()), expected);
        {
            Table ledger = store::open_table("BSala", table::OpenMode::Shared);
            ASSERT_EQ(ledger.rows().size(), 1u);
            EXPECT_EQ(ledger.money(0, "d02"), 4200);
        }
        open_screen()->close();  // the repeat, without failures
        EXPECT_EQ(catalogue_codes(), expected);
        // All codes but the last, since ZAB has no ledger column.
        EXPECT_EQ(ledger_item_columns(),
                  (std::vector<std::string>(expected.begin(), expected.end() - 1)));
        EXPECT_FALSE(has_table("P04"));
        EXPECT_TRUE(has_table("P09"));
    }
    // Without this the test could pass by running out of rounds, with later writes never tried.
    EXPECT_TRUE(completed);
}

TEST_F(ItemScreen, ATableThatCannotBeOpenedLeavesTheMenuUnlocked) {
    stdfs::remove(bdat() / "BDesc.dbf");
    // Built here and not with `open_screen`, because the object has to outlive the exception for
    // its state to be checked.
    ItemMaintenance m(dialogs, session);
    EXPECT_THROW(m.open(), Error);
    EXPECT_FALSE(m.is_open());
    EXPECT_FALSE(session.menu_locked);
}

// --- kelvara-cli item ---

class ItemCommand : public testing::ItemRoot {
  protected:
    struct Run {
        int status;
        std::string out;
    };
    // Both streams are captured so that the command's output stays out of the test log. Standard
    // output is returned for checking and the error stream is dropped.
    Run item(const cli::Args& args) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        int status = cli::run_item(args);
        std::string out = ::testing::internal::GetCapturedStdout();
        ::testing::internal::GetCapturedStderr();
        return {status, out};
    }
};

TEST_F(ItemCommand, AddRenameDeleteRunTheScreenToTheEnd) {
    Run add = item({"add", "P", "--name", "หนี้สหกรณ์ออมทรัพย์"});
    EXPECT_EQ(add.status, 0);
    // The code is printed alone on its line, so a script can read the number that was assigned.
    EXPECT_EQ(add.out, "P05\n");
    EXPECT_EQ(catalogue_value("P05", "ddesc"), "หนี้สหกรณ์ออมทรัพย์");
    EXPECT_EQ(ledger_item_columns().back(), "P05");
    EXPECT_TRUE(has_table("P05"));

    EXPECT_EQ(item({"add", "D"}).out, "D08\n");
    EXPECT_EQ(catalogue_codes().back(), "ZAB");  // closing put it in order

    // The code is given in lower case and must still find P05.
    Run rename = item({"rename", "p05", "ค่าฌาปนกิจ"});
    EXPECT_EQ(rename.status, 0);
    EXPECT_EQ(catalogue_value("P05", "ddesc"), "ค่าฌาปนกิจ");

    EXPECT_EQ(item({"delete", "P05"}).status, 0);
    EXPECT_EQ(catalogue_value("P05", "dcode"), "<none>");
    EXPECT_FALSE(has_table("P05"));
    EXPECT_EQ(ledger_item_columns().back(), "P04");
}

TEST_F(ItemCommand, WhatTheScreenWouldNotAllowIsRefusedAndNothingWritten) {
    // `says` is a piece of text the refusal must contain on standard output: the code concerned,
    // or the limit of 35 characters. Status 1 marks a refusal, as opposed to 2 for wrong usage.
    struct Case {
        cli::Args args;
        const char* says;
    };
    std::vector<Case> cases = {
        {{"rename", "D01", "อื่น"}, "D01"},
        {{"delete", "P01"}, "P01"},
        {{"rename", "P02", repeat("ก", 36)}, "35"},
        {{"add", "P", "--name", repeat("ก", 36)}, "35"},
        {{"delete", "P42"}, "P42"},
        {{"rename", "ZAB", "x"}, "ZAB"},
    };
    const std::string before = catalogue_value("P02", "ddesc");
    for (const Case& c : cases) {
        Run r = item(c.args);
        EXPECT_EQ(r.status, 1) << c.args[0] << " " << c.args[1];
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
    EXPECT_EQ(catalogue_value("P02", "ddesc"), before);
    // The name is too long for an item whose add has already been started, so the command has to
    // give up the pending item and not leave P05 behind.
    EXPECT_EQ(catalogue_value("P05", "dcode"), "<none>");  // the refused add left nothing
    EXPECT_EQ(catalogue_value("D01", "ddesc"), "บำนาญ");
}

TEST_F(ItemCommand, UsageErrorsExitTwo) {
    // In order: no command, no side, an unknown side, `--name` without a value, a rename without
    // the new name, a deletion without a code and an unknown command.
    for (const cli::Args& args : std::vector<cli::Args>{{},
                                                        {"add"},
                                                        {"add", "X"},
                                                        {"add", "P", "--name"},
                                                        {"rename", "P02"},
                                                        {"delete"},
                                                        {"move", "P02"}})
        EXPECT_EQ(item(args).status, 2);
}

}  // namespace
}  // namespace kelvara::screens
