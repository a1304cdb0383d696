#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "base/cp874.h"
#include "base/error.h"
#include "register/name_splitting.h"
#include "store/catalogue.h"
#include "store/store.h"
#include "tests/store/dated_root.h"

namespace kelvara {
namespace {

using cp874::tis;
using table::Field;
using table::Layout;
using table::RowId;
using table::Table;

// The four results of one row, UTF-8.
struct Names {
    std::string name, title, fname, lname;
    bool operator==(const Names&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Names& n) {
    return o << "{\"" << n.name << "\", \"" << n.title << "\", \"" << n.fname << "\", \"" << n.lname
             << "\"}";
}

using TitleRows = std::vector<std::pair<const char*, const char*>>;

// The usual titles, as a first run leaves them: the blank row first.
const TitleRows kTitles = {
    {"", ""},
    {"001", "นาย"},
    {"005", "นาง"},
    {"002", "นางสาว"},
    {"010", "ว่าที่ร้อยตรี"},
    {"011", "ว่าที่ร้อยเอก"},
    {"012", "ว่าที่ร้อยโท"},
    {"013", "ว่าที่พันเอก"},
    {"014", "ว่าที่พันโท"},
    {"015", "ว่าที่พันตรี"},
    {"016", "ว่าที่ร้อยตรีหญิง"},
};

class Split : public testing::DatedRootTest {
  protected:
    void SetUp() override {
        DatedRootTest::SetUp();
        store::ensure_folder(store::data_folder());
        store::ensure_folder(store::install_folder());
        titles(kTitles);
    }

    void titles(const TitleRows& rows) {
        Table t = store::create_table("titles", store::titles_layout());
        for (const auto& [code, text] : rows) {
            RowId r = t.append_blank();
            t.set_text(r, "tcode", code);
            t.set_text(r, "tname", tis(text));
        }
        t.save();
    }

    // A working table holding `names` (UTF-8), one row each.
    Table target(const std::vector<std::string>& names,
                 const Layout& layout = store::tmpfox_layout()) {
        Table t = Table::create(store::working_file("TmpFox.dbf"), layout);
        for (const std::string& n : names) t.set_text(t.append_blank(), "name", tis(n));
        return t;
    }

    static Names row(const Table& t, RowId r) {
        return {cp874::to_utf8(t.text(r, "name")), cp874::to_utf8(t.text(r, "title")),
                cp874::to_utf8(t.text(r, "fname")), cp874::to_utf8(t.text(r, "lname"))};
    }

    static std::vector<Names> all(const Table& t) {
        std::vector<Names> out;
        for (RowId r : t.rows()) out.push_back(row(t, r));
        return out;
    }

    // The results of `runs` runs over the names, row by row.
    std::vector<Names> split(const std::vector<std::string>& names, int runs,
                             const Layout& layout = store::tmpfox_layout()) {
        Table t = target(names, layout);
        for (int i = 0; i < runs; ++i) registers::bsettitle2(t);
        return all(t);
    }
};

struct Case {
    const char* input;
    Names one;  // after one run
    Names two;  // after the second run, as the register import runs it
};

TEST_F(Split, NamesThroughOneAndTwoRuns) {
    const std::vector<Case> cases = {
        {"นายสมชาย ใจดี",
         {"นายสมชาย  ใจดี", "001", "สมชาย", "ใจดี"},
         {"นายสมชาย  ใจดี", "001", "สมชาย", "ใจดี"}},
        // Title apart and extra blanks: the first run joins title and given name, the second
        // takes the surname alone.
        {"  นาย  สมชาย   ใจดี ",
         {"นายสมชาย   ใจดี", "001", "สมชาย", "สมชาย   ใจดี"},
         {"นายสมชาย  ใจดี", "001", "สมชาย", "ใจดี"}},
        {"ว่าที่  ร.อ. สมปอง  ทองดี",
         {"ว่าที่ร้อยเอกสมปอง  ทองดี", "011", "สมปอง", "สมปอง  ทองดี"},
         {"ว่าที่ร้อยเอกสมปอง  ทองดี", "011", "สมปอง", "ทองดี"}},
        {"น.ส.สมศรี มีสุข",
         {"นางสาวสมศรี  มีสุข", "002", "สมศรี", "มีสุข"},
         {"นางสาวสมศรี  มีสุข", "002", "สมศรี", "มีสุข"}},
        {"ว่าที่ ร.ต. สมหมาย รักชาติ",
         {"ว่าที่ร้อยตรีสมหมาย  รักชาติ", "010", "สมหมาย", "รักชาติ"},
         {"ว่าที่ร้อยตรีสมหมาย  รักชาติ", "010", "สมหมาย", "รักชาติ"}},
        // The longer title wins over the shorter one it begins with.
        {"นางสาวมาลี ดีงาม",
         {"นางสาวมาลี  ดีงาม", "002", "มาลี", "ดีงาม"},
         {"นางสาวมาลี  ดีงาม", "002", "มาลี", "ดีงาม"}},
        {"นางมาลี ดีงาม",
         {"นางมาลี  ดีงาม", "005", "มาลี", "ดีงาม"},
         {"นางมาลี  ดีงาม", "005", "มาลี", "ดีงาม"}},
        {"ว่าที่ ร.ต.หญิงสมศรี ใจดี",
         {"ว่าที่ร้อยตรีหญิงสมศรี  ใจดี", "016", "สมศรี", "ใจดี"},
         {"ว่าที่ร้อยตรีหญิงสมศรี  ใจดี", "016", "สมศรี", "ใจดี"}},
        // Protected given names after "นาง", joined or apart.
        {"นางสาวิกา รักดี",
         {"นางสาวิกา  รักดี", "005", "สาวิกา", "รักดี"},
         {"นางสาวิกา  รักดี", "005", "สาวิกา", "รักดี"}},
        {"นาง สาวิตรี ศรีสุข",
         {"นางสาวิตรี ศรีสุข", "005", "สาวิตรี", "สาวิตรี ศรีสุข"},
         {"นางสาวิตรี  ศรีสุข", "005", "สาวิตรี", "ศรีสุข"}},
        {"นางสาวิตี มีนา",
         {"นางสาวิตี  มีนา", "005", "สาวิตี", "มีนา"},
         {"นางสาวิตี  มีนา", "005", "สาวิตี", "มีนา"}},
        // Only the protected name's characters count: a longer given name becomes it.
        {"นางสาวิตรีนา ใจงาม",
         {"นางสาวิตรีนา  ใจงาม", "005", "สาวิตรี", "ใจงาม"},
         {"นางสาวิตรีนา  ใจงาม", "005", "สาวิตรี", "ใจงาม"}},
        // "นางสาว" followed by a given name that happens to begin with "วิ" is no protected name.
        {"นางสาววิภา ดีใจ",
         {"นางสาววิภา  ดีใจ", "002", "วิภา", "ดีใจ"},
         {"นางสาววิภา  ดีใจ", "002", "วิภา", "ดีใจ"}},
        // A title the table does not know stays part of the given name.
        {"ดร.สมชาย ใจดี",
         {"ดร.สมชาย  ใจดี", "", "ดร.สมชาย", "ใจดี"},
         {"ดร.สมชาย  ใจดี", "", "ดร.สมชาย", "ใจดี"}},
        {"สมชาย", {"สมชาย", "", "สมชาย", ""}, {"สมชาย", "", "สมชาย", ""}},
        {"นายสมชาย", {"นายสมชาย", "001", "สมชาย", ""}, {"นายสมชาย", "001", "สมชาย", ""}},
        {"", {"", "", "", ""}, {"", "", "", ""}},
        {"   ", {"", "", "", ""}, {"", "", "", ""}},
    };
    std::vector<std::string> inputs;
    for (const Case& c : cases) inputs.push_back(c.input);

    Table t = target(inputs);
    registers::bsettitle2(t);
    std::vector<Names> one = all(t);
    registers::bsettitle2(t);
    std::vector<Names> two = all(t);
    registers::bsettitle2(t);
    std::vector<Names> three = all(t);
    ASSERT_EQ(one.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(one[i], cases[i].one) << "one run: " << cases[i].input;
        EXPECT_EQ(two[i], cases[i].two) << "two runs: " << cases[i].input;
        EXPECT_EQ(three[i], two[i]) << "a third run changes nothing: " << cases[i].input;
    }
}

TEST_F(Split, EveryAbbreviationIsWrittenOut) {
    struct Rule {
        const char* abbreviation;
        const char* full;
        const char* code;
    };
    // Each abbreviation directly followed by "สมชาย ใจดี". A rule that ends in a blank must consume
    // it: were it written out by the rule without the blank, the title pass would join the given
    // name and leave one blank before the surname, and lname would hold both.
    const std::vector<Rule> rules = {
        {"น.ส.", "นางสาว", "002"},
        {"นส.", "นางสาว", "002"},
        {"ว่าที่  ร.อ.", "ว่าที่ร้อยเอก", "011"},
        {"ว่าที่ ร.อ. ", "ว่าที่ร้อยเอก", "011"},
        {"ว่าที่ ร.อ.", "ว่าที่ร้อยเอก", "011"},
        {"ว่าที่ร.อ.", "ว่าที่ร้อยเอก", "011"},
        {"ว่าที่  ร.ท.", "ว่าที่ร้อยโท", "012"},
        {"ว่าที่ ร.ท. ", "ว่าที่ร้อยโท", "012"},
        {"ว่าที่ร.ท.", "ว่าที่ร้อยโท", "012"},
        {"ว่าที่ ร.ท.", "ว่าที่ร้อยโท", "012"},
        {"ว่าที่  ร.ต.", "ว่าที่ร้อยตรี", "010"},
        {"ว่าที่ ร.ต. ", "ว่าที่ร้อยตรี", "010"},
        {"ว่าที่ร.ต.", "ว่าที่ร้อยตรี", "010"},
        {"ว่าที่ ร.ต.", "ว่าที่ร้อยตรี", "010"},
        {"ว่าที่  พ.อ.", "ว่าที่พันเอก", "013"},
        {"ว่าที่ พ.อ. ", "ว่าที่พันเอก", "013"},
        {"ว่าที่พ.อ.", "ว่าที่พันเอก", "013"},
        {"ว่าที่ พ.อ.", "ว่าที่พันเอก", "013"},
        {"ว่าที่  พ.ท.", "ว่าที่พันโท", "014"},
        {"ว่าที่ พ.ท. ", "ว่าที่พันโท", "014"},
        {"ว่าที่พ.ท.", "ว่าที่พันโท", "014"},
        {"ว่าที่ พ.ท.", "ว่าที่พันโท", "014"},
        {"ว่าที่  พ.ต.", "ว่าที่พันตรี", "015"},
        {"ว่าที่ พ.ต. ", "ว่าที่พันตรี", "015"},
        {"ว่าที่พ.ต.", "ว่าที่พันตรี", "015"},
        {"ว่าที่ พ.ต.", "ว่าที่พันตรี", "015"},
        {"ว่าที่ ร.ต.หญิง", "ว่าที่ร้อยตรีหญิง", "016"},
        {"ว่าที่ร.ต.หญิง", "ว่าที่ร้อยตรีหญิง", "016"},
    };
    std::vector<std::string> inputs;
    for (const Rule& r : rules) inputs.push_back(std::string(r.abbreviation) + "สมชาย ใจดี");
    // A two-blank form keeps the blank that follows it, so the title pass joins the given name.
    inputs.push_back("ว่าที่  พ.ต. สมชาย ใจดี");

    std::vector<Names> got = split(inputs, 1);
    ASSERT_EQ(got.size(), rules.size() + 1);
    for (std::size_t i = 0; i < rules.size(); ++i) {
        Names want{std::string(rules[i].full) + "สมชาย  ใจดี", rules[i].code, "สมชาย", "ใจดี"};
        EXPECT_EQ(got[i], want) << "rule " << i + 1 << ": " << inputs[i];
    }
    EXPECT_EQ(got.back(), (Names{"ว่าที่พันตรีสมชาย ใจดี", "015", "สมชาย", "สมชาย ใจดี"}));
}

TEST_F(Split, TitleOrderIsLongestFirstThenStoredOrder) {
    // Stored shortest first, and two rows with the same text: the longer title must still win and
    // the first stored of the equal titles gives the code. "นาง" has code 005 only in the second
    // row, so the protected names do not depend on the titles table.
    titles({{"", ""},
            {"009", "นาง"},
            {"001", "นาย"},
            {"005", "นาง"},
            {"002", "นางสาว"},
            {"010", "ว่าที่ร้อยตรี"},
            {"016", "ว่าที่ร้อยตรีหญิง"}});
    std::vector<Names> got =
        split({"นางสาวมาลี ดีงาม", "นางมาลี ดีงาม", "ว่าที่ร.ต.หญิงสมศรี ใจดี", "นางสาวิกา รักดี"}, 1);
    EXPECT_EQ(got, (std::vector<Names>{{"นางสาวมาลี  ดีงาม", "002", "มาลี", "ดีงาม"},
                                       {"นางมาลี  ดีงาม", "009", "มาลี", "ดีงาม"},
                                       {"ว่าที่ร้อยตรีหญิงสมศรี  ใจดี", "016", "สมศรี", "ใจดี"},
                                       {"นางสาวิกา  รักดี", "005", "สาวิกา", "รักดี"}}));
}

TEST_F(Split, TitlesWithoutBlankRowLeaveUnknownNamesWithoutGivenName) {
    titles({{"001", "นาย"}, {"005", "นาง"}, {"002", "นางสาว"}});
    std::vector<Names> got = split({"ดร.สมชาย ใจดี", "นายสมชาย ใจดี"}, 1);
    EXPECT_EQ(got, (std::vector<Names>{{"ดร.สมชาย  ใจดี", "", "", "ใจดี"},
                                       {"นายสมชาย  ใจดี", "001", "สมชาย", "ใจดี"}}));
}

TEST_F(Split, ValuesAreCutAtTheTargetsWidths) {
    // An item table: name C 40, fname C 40, lname C 20.
    const std::string surname = "ศรีสวัสดิ์วัฒนาสกุลวงศ์ชัย";
    ASSERT_GT(tis(surname).size(), 20u);
    // 40 characters without a blank: one word, kept whole, no surname.
    const std::string long_word = "นายสมชายใจดีมีสุขสวัสดิ์วัฒนาสกุลวงศ์ชัย";
    ASSERT_EQ(tis(long_word).size(), 40u);
    // 40 characters with one blank: normalising adds a blank and the last character falls off.
    const std::string full = "นายสมชาย ใจดีมีสุขสวัสดิ์วัฒนากุลวงศ์ชัย";
    ASSERT_EQ(tis(full).size(), 40u);

    std::vector<Names> got =
        split({"นายสมชาย " + surname, long_word, full}, 2, store::item_table_layout());
    EXPECT_EQ(got[0], (Names{"นายสมชาย  " + surname, "001", "สมชาย",
                             cp874::to_utf8(tis(surname).substr(0, 20))}));
    EXPECT_EQ(got[1], (Names{long_word, "001", cp874::to_utf8(tis(long_word).substr(3)), ""}));
    const std::string cut = cp874::to_utf8(tis("นายสมชาย  ใจดีมีสุขสวัสดิ์วัฒนากุลวงศ์ชัย").substr(0, 40));
    EXPECT_EQ(got[2].name, cut);
    EXPECT_EQ(got[2].lname, cp874::to_utf8(tis(cut).substr(10, 20)));
}

TEST_F(Split, FilterLimitsSplittingButNotTheFinalPasses) {
    Table t = target({"นาย สมชาย ใจดี", "นาย สมชาย ใจดี", "นางสาวิกา รักดี"});
    // Rows 1 and 2 are kept out and carry earlier values.
    t.set_text(1, "title", "999");
    t.set_text(1, "fname", tis("  สมชาย ใจดี"));
    t.set_text(1, "lname", tis("เดิม"));
    t.set_text(2, "title", "002");
    t.set_text(2, "fname", tis("ิกา"));
    t.set_text(2, "lname", tis("รักดี"));
    t.set_text(0, "pcode", "3100000000001");

    registers::bsettitle2(t,
                          [](const Table& tab, RowId r) { return !tab.text(r, "pcode").empty(); });
    EXPECT_EQ(all(t),
              (std::vector<Names>{{"นายสมชาย ใจดี", "001", "สมชาย", "สมชาย ใจดี"},
                                  // name, title and lname untouched; fname cut to its first word
                                  {"นาย สมชาย ใจดี", "999", "สมชาย", "เดิม"},
                                  // the protected name reaches it
                                  {"นางสาวิกา รักดี", "005", "สาวิกา", "รักดี"}}));
    EXPECT_TRUE(t.has_pending());  // the caller saves
}

TEST_F(Split, BadTargetOrTitlesAreRefusedBeforeAnyChange) {
    {
        Table t =
            Table::create(store::working_file("TmpA.dbf"),
                          {Field::C("name", 40), Field::C("title", 3), Field::C("fname", 40)});
        t.set_text(t.append_blank(), "name", tis("นายสมชาย ใจดี"));
        t.save();
        try {
            registers::bsettitle2(t);
            ADD_FAILURE() << "no lname";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::NotFound);
        }
        EXPECT_FALSE(t.has_pending());
    }
    {
        Table t = Table::create(store::working_file("TmpB.dbf"),
                                {Field::C("name", 40), Field::N("title", 3), Field::C("fname", 40),
                                 Field::C("lname", 20)});
        t.set_text(t.append_blank(), "name", tis("นายสมชาย ใจดี"));
        t.save();
        try {
            registers::bsettitle2(t);
            ADD_FAILURE() << "numeric title";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Layout);
            EXPECT_TRUE(cp874::is_utf8(e.message()));
        }
        EXPECT_FALSE(t.has_pending());
    }
    {
        Table t = target({"นายสมชาย ใจดี"});
        t.save();
        table::Table::close_all();
        std::filesystem::remove(store::table_file("titles"));
        t = Table::open(store::working_file("TmpFox.dbf"));
        try {
            registers::bsettitle2(t);
            ADD_FAILURE() << "no titles table";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::NotFound);
        }
        EXPECT_FALSE(t.has_pending());
        EXPECT_EQ(cp874::to_utf8(t.text(0, "name")), "นายสมชาย ใจดี");
    }
}

}  // namespace
}  // namespace kelvara
