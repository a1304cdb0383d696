// The year's totals over the month backups: the sums against the test's own, the months missing,
// persons in only some months, another tax choice, the choice kept in the settings, and the
// faults (no backup, a backup that cannot be read); the listing's workbook read back by xlrd and
// openpyxl; the command's CSV and its usage errors.
#include <gtest/gtest.h>

#include <fstream>

#include "accounts/settings.h"
#include "base/error.h"
#include "cli/commands.h"
#include "support/cli_run.h"
#include "support/error_of.h"
#include "support/outside.h"
#include "tests/yearend/year_fixture.h"
#include "yearend/documents.h"
#include "yearend/year_totals.h"

namespace kelvara::yearend {
namespace {

using testing::fixture_persons;
using testing::fixture_sum;
using testing::kYear;

using testing::error_of;

class YearTotalsTest : public ::testing::Test {
  protected:
    testing::YearRoot root_;
};

TEST_F(YearTotalsTest, SumsEveryPersonsMonthsAndNamesTheMissingMonth) {
    const YearTotals t = year_totals(kYear, TaxChoice{});
    EXPECT_EQ(t.missing, std::vector<int>{testing::kMissingMonth});
    EXPECT_EQ(t.read.size(), 11u);
    EXPECT_NE(t.notice().find("มิถุนายน 2569"), std::string::npos) << t.notice();
    EXPECT_EQ(t.income_items, (std::vector<std::string>{"D01", "D02"}));
    ASSERT_EQ(t.persons.size(), fixture_persons().size());
    money::Satang income = 0, tax = 0;
    for (const testing::FixturePerson& f : fixture_persons()) {
        const PersonYear* p = t.find(f.pcode);
        ASSERT_NE(p, nullptr) << f.pcode;
        EXPECT_EQ(p->income_total, fixture_sum(f, "D01") + fixture_sum(f, "D02")) << f.pcode;
        EXPECT_EQ(p->tax_total, fixture_sum(f, "P01")) << f.pcode;
        EXPECT_EQ(p->id_number, f.id_number);
        EXPECT_EQ(p->name, f.name);
        int months = 0;
        for (int m = 1; m <= 12; ++m) {
            EXPECT_EQ(p->in[m - 1], testing::fixture_in(f, m)) << f.pcode << " month " << m;
            months += testing::fixture_in(f, m);
        }
        EXPECT_EQ(p->months(), months);
        income += p->income_total;
        tax += p->tax_total;
    }
    EXPECT_EQ(t.income_total, income);
    EXPECT_EQ(t.tax_total, tax);
    // The one who joins in March has nothing before it, the one who leaves nothing after
    // September; April's two rows of the one who leaves count as one month of their sum.
    const PersonYear* joins = t.find("3100100000022");
    const PersonYear* leaves = t.find("3100100000033");
    EXPECT_EQ(joins->months(), 9);
    EXPECT_EQ(joins->income[1], 0);
    EXPECT_EQ(leaves->months(), 8);
    EXPECT_EQ(leaves->income[3], fixture_persons()[2].d01_in(4) + fixture_persons()[2].d02);
    EXPECT_EQ(leaves->income[9], 0);
    EXPECT_EQ(t.month_income[5], 0);
}

TEST_F(YearTotalsTest, AnotherChoiceCountsOnlyItsItems) {
    TaxChoice choice;
    choice.income = {"D01"};
    choice.tax = "P02";
    const YearTotals t = year_totals(kYear, choice);
    for (const testing::FixturePerson& f : fixture_persons()) {
        EXPECT_EQ(t.find(f.pcode)->income_total, fixture_sum(f, "D01")) << f.pcode;
        EXPECT_EQ(t.find(f.pcode)->tax_total, fixture_sum(f, "P02")) << f.pcode;
    }
    // The tax item never counts as income, even when it is a D item or every D item counts.
    TaxChoice d_tax;
    d_tax.tax = "D02";
    const YearTotals d = year_totals(kYear, d_tax);
    EXPECT_EQ(d.find("3100100000011")->income_total, fixture_sum(fixture_persons()[0], "D01"));
    EXPECT_EQ(d.find("3100100000011")->tax_total, fixture_sum(fixture_persons()[0], "D02"));
}

TEST_F(YearTotalsTest, TheChoiceIsKeptInTheSettings) {
    EXPECT_TRUE(read_tax_choice().income.empty());
    EXPECT_EQ(read_tax_choice().tax, "P01");
    TaxChoice choice;
    choice.income = parse_item_list("d01, D02");
    choice.tax = "p02";
    save_tax_choice(choice);
    const auto settings = accounts::read_settings();
    EXPECT_EQ(settings.at(std::string(kIncomeItemsKey)), "D01,D02");
    EXPECT_EQ(settings.at(std::string(kTaxItemKey)), "P02");
    EXPECT_EQ(read_tax_choice().income, (std::vector<std::string>{"D01", "D02"}));
    EXPECT_EQ(read_tax_choice().tax, "P02");

    // Refused, and the kept choice stays: a code that is no item's, the tax among the income.
    TaxChoice bad;
    bad.income = {"X1"};
    EXPECT_EQ(error_of([&] { save_tax_choice(bad); }).kind(), ErrorKind::Invalid);
    bad.income = {"P02"};
    bad.tax = "P02";
    EXPECT_EQ(error_of([&] { save_tax_choice(bad); }).kind(), ErrorKind::Invalid);
    EXPECT_EQ(read_tax_choice().tax, "P02");
}

TEST_F(YearTotalsTest, RefusesAYearWithoutBackupsAnUnreadableBackupAndAWrongYear) {
    EXPECT_EQ(error_of([] { year_totals(2568, TaxChoice{}); }).kind(), ErrorKind::NotFound);
    for (const char* year : {"69", "2469", "25x9", ""})
        EXPECT_EQ(error_of([&] { parse_year(year); }).kind(), ErrorKind::Invalid) << year;
    EXPECT_EQ(parse_year(" 2569 "), 2569);
    // A torn backup is an error naming its file, never a month of nothing.
    {
        std::ofstream out(store::ledger_backup_file("6903"), std::ios::binary | std::ios::trunc);
        out << "not a table";
    }
    const Error e = error_of([] { year_totals(kYear, TaxChoice{}); });
    EXPECT_EQ(e.file().filename(), store::ledger_backup_file("6903").filename());
}

TEST_F(YearTotalsTest, APersonsYearHoldsEveryItemOfTheMonthsTheyAreIn) {
    const PersonStatement s = person_year("3100100000022", kYear, TaxChoice{});
    EXPECT_EQ(s.missing, std::vector<int>{testing::kMissingMonth});
    EXPECT_EQ(s.items, (std::vector<std::string>{"D01", "P01"}));
    EXPECT_EQ(s.item_names, (std::vector<std::string>{"บำนาญ", "ภาษี"}));
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(s.months[m - 1].in, testing::fixture_in(fixture_persons()[1], m)) << m;
    EXPECT_EQ(s.income_total, fixture_sum(fixture_persons()[1], "D01"));
    EXPECT_EQ(s.tax_total, fixture_sum(fixture_persons()[1], "P01"));
    // The grid: a month the person is not in is empty, not 0.
    const reports::Rows rows = person_rows(s, TaxChoice{});
    EXPECT_TRUE(std::holds_alternative<std::monostate>(rows.rows[0][3]));  // January
    EXPECT_EQ(std::get<money::Satang>(rows.rows[0][5]), fixture_persons()[1].d01_in(3));
    EXPECT_EQ(std::get<money::Satang>(rows.rows.back().back()), s.tax_total);
    EXPECT_EQ(error_of([] { person_year("9999999999999", kYear, TaxChoice{}); }).kind(),
              ErrorKind::NotFound);
}

TEST_F(YearTotalsTest, SelectsThePersonsOfAUnitOrOnePerson) {
    const YearTotals t = year_totals(kYear, TaxChoice{});
    EXPECT_EQ(select(t, {Selection::Kind::All, ""}).size(), 4u);
    const auto unit = select(t, {Selection::Kind::Unit, "002"});
    ASSERT_EQ(unit.size(), 2u);
    EXPECT_EQ(unit[0]->pcode, "3100100000033");
    EXPECT_EQ(select(t, {Selection::Kind::Person, "3100100000022"}).size(), 1u);
    // The person whose identification number differs from the code is found by either.
    ASSERT_EQ(select(t, {Selection::Kind::Person, "1100100099999"}).size(), 1u);
    EXPECT_EQ(select(t, {Selection::Kind::Person, "1100100099999"})[0]->pcode, "3100100000033");
    EXPECT_EQ(error_of([&] {
                  select(t, {Selection::Kind::Unit, "009"});
              }).kind(),
              ErrorKind::NotFound);
}

// The listing's workbook through an independent reader: each person's income and tax, and the
// total row equal to the twelve months.
class ListingWorkbookTest : public YearTotalsTest,
                            public ::testing::WithParamInterface<const char*> {};

TEST_P(ListingWorkbookTest, ReadsBackWithTheYearsTotals) {
    const YearTotals t = year_totals(kYear, TaxChoice{});
    const std::filesystem::path file = root_.path() / (std::string("pnd1k.") + GetParam());
    EXPECT_EQ(write_listing_workbook(t, file), file);
    const std::string script = std::string(GetParam()) == "xls"
                                   ? "import sys, xlrd\n"
                                     "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                                     "rows = [s.row_values(r) for r in range(s.nrows)]\n"
                                   : "import sys, openpyxl\n"
                                     "s = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                                     "rows = [[c if c is not None else '' for c in r] for r in "
                                     "s.iter_rows(values_only=True)]\n";
    const std::filesystem::path py = root_.path() / "read.py";
    std::ofstream(py) << script
                      << "for r in rows[1:]:\n"
                         "    print('%s|%s|%.2f|%.2f' % (r[1], r[2], float(r[5]), float(r[6])))\n";
    const std::string out = testing::run_checked(std::string(KELVARA_PYTHON) + " '" + py.string() +
                                                 "' '" + file.string() + "'");
    std::string expected;
    money::Satang income = 0, tax = 0;
    for (const testing::FixturePerson& f : fixture_persons()) {
        const money::Satang i = fixture_sum(f, "D01") + fixture_sum(f, "D02"),
                            x = fixture_sum(f, "P01");
        income += i;
        tax += x;
        expected += f.id_number + "|" + f.name + "|" + money::format_plain(i) + "|" +
                    money::format_plain(x) + "\n";
    }
    // The total row against the sum of the twelve months of every person.
    money::Satang months_income = 0;
    for (money::Satang m : t.month_income) months_income += m;
    EXPECT_EQ(months_income, income);
    expected += "|รวมทั้งสิ้น|" + money::format_plain(income) + "|" + money::format_plain(tax) + "\n";
    EXPECT_EQ(out, expected);
}

INSTANTIATE_TEST_SUITE_P(Formats, ListingWorkbookTest, ::testing::Values("xls", "xlsx"));

TEST_F(YearTotalsTest, TheCommandPrintsTheTotalsAndRefusesWrongArguments) {
    const testing::CliRun r = testing::run_command(cli::run_year, {"2569"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("3100100000033,1100100099999,8,"), std::string::npos) << r.out;
    const YearTotals t = year_totals(kYear, TaxChoice{});
    EXPECT_NE(r.out.find("total,,11," + money::format_plain(t.income_total) + "," +
                         money::format_plain(t.tax_total)),
              std::string::npos)
        << r.out;
    const testing::CliRun p =
        testing::run_command(cli::run_year, {"2569", "--person", "3100100000022"});
    EXPECT_EQ(p.status, 0) << p.out;
    EXPECT_NE(p.out.find("income,,,"), std::string::npos) << p.out;
    EXPECT_EQ(testing::run_command(cli::run_year, {"2568"}).status, 1);
    for (const cli::Args& bad :
         std::vector<cli::Args>{{},
                                {"--listing", "a.xls"},
                                {"2569", "--unit", "001"},
                                {"2569", "--certificates", "a.txt"},
                                {"2569", "--listing", "a.xls", "--person", "1"},
                                {"2569", "--pdf", "a.pdf"}})
        EXPECT_EQ(testing::run_command(cli::run_year, bad).status, 2)
            << ::testing::PrintToString(bad);
}

}  // namespace
}  // namespace kelvara::yearend
