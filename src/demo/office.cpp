#include "demo/office.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "accounts/settings.h"
#include "base/clock.h"
#include "base/cp874.h"
#include "base/error.h"
#include "base/fs.h"
#include "base/money.h"
#include "base/paths.h"
#include "base/thaidate.h"
#include "store/catalogue.h"
#include "store/store.h"
#include "table/table.h"

namespace kelvara::demo {

namespace {

using cp874::tis;
using table::Field;
using table::Table;

// Writes one table with rows given as UTF-8 texts in field order ("" leaves a field blank; numeric
// fields take plain amounts such as "12.50").
void write_table(const std::filesystem::path& dir, const std::string& name,
                 const table::Layout& layout, const std::vector<std::vector<std::string>>& rows) {
    Table t = Table::create(paths::child(dir, name + ".dbf"), layout);
    for (const auto& values : rows) {
        table::RowId r = t.append_blank();
        for (size_t f = 0; f < values.size() && f < layout.size(); ++f) {
            const std::string& v = values[f];
            if (v.empty()) continue;
            switch (layout[f].type) {
                case 'N':
                case 'F': {
                    auto amount = money::parse(v);
                    if (!amount) throw Error(ErrorKind::Invalid, "ค่าตัวเลขไม่ถูกต้อง: " + v);
                    t.set_scaled(r, f, *amount, 2);
                    break;
                }
                case 'D':
                    t.set_date(r, f, Date::from_dbf(v));
                    break;
                default:
                    t.set_text(r, f, tis(v));
            }
        }
    }
    t.save();
    t.close();
}

struct Person {
    const char* pcode;
    const char* name;
    const char* account;  // bank number, "-", account number
    money::Satang d01, d02, d03, d04, d05, d06, d07, p01, p02, p03, p04;
    bool p04_on_next_line;
};

const std::vector<Person>& persons() {
    static const std::vector<Person> list = {
        {"3100100000011", "นายสมชาย ใจดี", "006-1234567890", 2850000, 0, 712500, 0, 50000, 0, 0,
         35000, 0, 150000, 0, false},
        {"3100100000022", "นางสมศรี มีสุข", "006-2345678901", 1920000, 120000, 480000, 0, 0, 0, 0, 0,
         0, 0, 35000, true},
        {"3100100000033", "นางสาวบุญมี ศรีสวัสดิ์", "030-020012345678", 1575050, 0, 0, 250000, 0, 0, 0, 0,
         1200, 0, 0, false},
        {"3100100000044", "นายประเสริฐ วงศ์ไทย", "006-3456789012", 3210000, 0, 802500, 0, 0, 0,
         1500000, 120000, 0, 500000, 0, false},
        {"3100100000055", "นางวิไล รักเรียน", "002-4567890123", 1288000, 0, 0, 0, 0, 0, 0, 0, 0, 0,
         50000, true},
        {"3100100000066", "ว่าที่ร้อยตรีสมบัติ ทองดี", "006-5678901234", 2400000, 0, 600000, 0, 0, 0, 0,
         24000, 0, 0, 0, false},
    };
    return list;
}

// The register as the pension website prints it: headings on every page, one line per person with
// the account and twelve amounts, a continuation line holding a guarantee amount, totals, page
// numbers, and a footer repeated on every page.
std::string sample_register(const Date& month_end) {
    std::string month_text = cp874::to_utf8(thidate(month_end, 2));
    std::string year_text = std::to_string(buddhist_year(month_end.year));
    std::string footer = "สำนักงานเขตพื้นที่การศึกษาประถมศึกษาตัวอย่าง เขต 1 (ข้อมูลตัวอย่าง)";
    std::string heading =
        "PNSR                                   ทะเบียนจ่ายตรง\n"
        "หน่วยงาน สำนักงานเขตพื้นที่การศึกษาประถมศึกษาตัวอย่าง เขต 1\n"
        "ประจำเดือน " +
        month_text + " " + year_text +
        "\n"
        "รอบการจ่าย 1      หมวดรายจ่ายหลัก บำนาญ\n"
        "วันที่พิมพ์ " +
        thaidate(clock::today()) +
        "\n"
        "ลำดับ  เลขประจำตัว      ชื่อ-นามสกุล             บัญชีธนาคาร\n"
        "เงินที่อนุมัติทั้งหมด  บำนาญ  บำนาญพิเศษ  สปช25%  บทช.  ชคบ.  ชรบ.  ตกเบิก  ภาษี  เบิกหักฯ  "
        "หนี้  คงเหลือ  บำเหน็จค้ำประกัน\n\n";

    std::string out;
    const auto& list = persons();
    std::array<money::Satang, 12> totals{};  // the twelve amounts of a person row, summed
    for (size_t i = 0; i < list.size(); ++i) {
        if (i % 3 == 0) {
            if (i > 0) out += "หน้า " + std::to_string(i / 3) + "\n" + footer + "\n";
            out += heading;
        }
        const Person& p = list[i];
        money::Satang debit = p.d01 + p.d02 + p.d03 + p.d04 + p.d05 + p.d06 + p.d07;
        money::Satang balance = debit - (p.p01 + p.p02 + p.p03 + p.p04);
        const std::array<money::Satang, 12> amounts = {p.d01, p.d02, p.d03, p.d04, p.d05,   p.d06,
                                                       p.d07, p.p01, p.p02, p.p03, balance, p.p04};
        for (size_t k = 0; k < amounts.size(); ++k) totals[k] += amounts[k];
        std::string line = std::to_string(i + 1) + " " + p.pcode + " " + p.name + "  " + p.account;
        for (money::Satang a :
             {p.d01, p.d02, p.d03, p.d04, p.d05, p.d06, p.d07, p.p01, p.p02, p.p03})
            line += "  " + money::format(a);
        line += "  " + money::format(balance);
        if (!p.p04_on_next_line) line += "  " + money::format(p.p04);
        out += line + "\n";
        if (p.p04_on_next_line) out += "      " + money::format(p.p04) + "\n";
    }
    out += "รวม " + std::to_string(list.size()) + " ราย";
    for (money::Satang a : totals) out += "  " + money::format(a);
    out += "\n";
    out += "หน้า " + std::to_string((list.size() + 2) / 3) + "\n" + footer + "\n";
    return tis(out);
}

}  // namespace

Office write_office() {
    Office office;
    paths::ensure_root();
    office.dat = paths::map("\\Salary\\Dat");
    if (std::filesystem::exists(office.dat)) return office;
    const std::filesystem::path& dat = office.dat;
    fs::current().create_dirs(dat);

    Date today = clock::today();
    Date month_end{today.year, today.month, 26};
    char mm[3];
    std::snprintf(mm, sizeof mm, "%02d", today.month);
    std::string ntyear = std::to_string(buddhist_year(today.year));
    std::string yymm = store::month_of(today);

    // The tables the system itself lays out come in the catalogue's layouts; the others are the
    // sibling system's own, which the system only reads.
    write_table(dat, "amphur", {Field::C("amp", 1), Field::C("ampname", 30)},
                {{"1", "เมืองตัวอย่าง"}, {"2", "บ้านสวน"}, {"3", "ท่าน้ำ"}});
    write_table(
        dat, "bank", store::bank_layout(),
        {{"001", "ธนาคารกรุงไทย สาขาเมืองตัวอย่าง", "123", "0", "0", "123", "0", "1", "", "KTB"},
         {"002", "ธนาคารออมสิน สาขาเมืองตัวอย่าง", "020012", "0", "0", "123", "0", "0", "", "GSB"}});
    write_table(
        dat, "datecfg", store::datecfg_layout(),
        {{ntyear, mm, today.to_dbf(), yymm, yymm, "P00", "P00", "P00", "P00", "P00", "P00"}});
    write_table(dat, "district", {Field::C("amp", 1), Field::C("tam", 2), Field::C("tamname", 30)},
                {{"1", "01", "ในเมือง"}, {"1", "02", "หนองน้ำ"}, {"2", "01", "บ้านสวน"}});
    write_table(
        dat, "ketcode",
        {Field::C("ketname", 60), Field::C("ket", 1), Field::C("area_id", 4), Field::C("cha", 2),
         Field::C("amp", 4)},
        {{"สพป.ตัวอย่าง", "1", "9901", "99", "9901"}, {"สพป.ตัวอย่าง", "2", "9902", "99", "9902"}});
    write_table(dat, "net_cfg", {Field::C("host", 40), Field::C("dbname", 20)},
                {{"localhost", "pension"}});
    write_table(
        dat, "organize",
        {Field::C("name", 80), Field::C("nickname", 30), Field::C("org_id", 10),
         Field::C("org_no", 20), Field::C("tax_no", 13), Field::C("areacode", 5),
         Field::C("chaname", 30), Field::C("address", 80), Field::C("address2", 80),
         Field::C("phone", 20), Field::C("fax", 20), Field::C("budname", 30)},
        {{"สำนักงานเขตพื้นที่การศึกษาประถมศึกษาตัวอย่าง เขต 1", "สพป.ตัวอย่าง เขต 1", "9901", "ศธ 04999",
          "0994000000001", "99000", "ตัวอย่าง", "99 ถนนราชการ ตำบลในเมือง",
          "อำเภอเมืองตัวอย่าง จังหวัดตัวอย่าง 99000", "0 5500 0000", "0 5500 0001", "กลุ่มบริหารงานการเงิน"}});
    write_table(dat, "province", {Field::C("cha", 2), Field::C("chaname", 30)}, {{"99", "ตัวอย่าง"}});
    write_table(dat, "school", store::school_layout(),
                {{"000", "สพป.ตัวอย่าง เขต 1", "1", "", "0", "", "", ""},
                 {"101", "บ้านหนองน้ำ", "1", "", "120", "", "", ""},
                 {"201", "บ้านสวนวิทยา", "2", "", "85", "", "", ""}});
    std::vector<std::vector<std::string>> months;
    for (int m = 1; m <= 12; ++m) {
        char n[3];
        std::snprintf(n, sizeof n, "%02d", m);
        months.push_back({cp874::to_utf8(thai_month_name(m)), n});
    }
    write_table(dat, "smonth", {Field::C("ctmonth", 15), Field::C("ntmonth", 2)}, months);
    write_table(dat, "titles", store::titles_layout(),
                {{"001", "เด็กชาย"},
                 {"002", "เด็กหญิง"},
                 {"003", "นาย"},
                 {"004", "นางสาว"},
                 {"005", "นาง"},
                 {"006", "ว่าที่ร้อยตรี"},
                 {"007", "ดร."},
                 {"008", "ว่าที่ร้อยตรีหญิง"},
                 {"009", "จ่าสิบเอก"},
                 {"010", "พันตำรวจโท"}});

    std::filesystem::path download = paths::map("\\Salary\\Download");
    fs::current().create_dirs(download);
    fs::write_atomic(paths::child(download, "PNSR_demo.txt"), sample_register(month_end));

    office.written = true;

    // The demo installation gets its own initial administrator password, made at random.
    if (!accounts::admin_password_digest()) office.admin_password = accounts::make_admin_password();
    return office;
}

}  // namespace kelvara::demo
