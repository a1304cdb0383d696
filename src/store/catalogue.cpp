#include "store/catalogue.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "base/cp874.h"
#include "base/error.h"

namespace kelvara::store {

using table::Field;
using table::Layout;

namespace {

Layout ledger_leading(bool with_scode) {
    Layout l = {Field::C("pcode", 13), Field::C("tmp", 1)};
    if (with_scode) l.push_back(Field::C("scode", 3));
    l.push_back(Field::C("name", 40));
    l.push_back(Field::N("debit", 15, 2));
    l.push_back(Field::N("credit", 15, 2));
    l.push_back(Field::N("balance", 15, 2));
    return l;
}

void append_trailing(Layout& l, bool with_gbk) {
    l.push_back(Field::C("btype", 3));
    l.push_back(Field::C("bcode", 3));
    l.push_back(Field::C("bankid", 15));
    if (with_gbk) l.push_back(Field::C("gbk", 1));
    l.push_back(Field::C("title", 3));
    l.push_back(Field::C("fname", 40));
    l.push_back(Field::C("lname", 30));
    l.push_back(Field::C("seq_id", 5));
}

Field item_field(std::string_view code) { return Field::N(item_column(code), 12, 2); }

void check_codes(const std::vector<std::string>& codes) {
    std::set<std::string> seen;
    for (const std::string& c : codes) {
        std::string col = item_column(c);
        if (!seen.insert(col).second)
            throw Error(ErrorKind::Invalid, "รหัสรายการ " + c + " ซ้ำกันในแฟ้มรายการ");
    }
}

}  // namespace

bool is_item_code(std::string_view code) {
    if (code.size() != 3) return false;
    char side = code[0];
    if (side != 'D' && side != 'P' && side != 'd' && side != 'p') return false;
    if (code[1] < '0' || code[1] > '9' || code[2] < '0' || code[2] > '9') return false;
    return !(code[1] == '0' && code[2] == '0');
}

std::string item_column(std::string_view code) {
    if (!is_item_code(code))
        throw Error(ErrorKind::Invalid, "รหัสรายการไม่ถูกต้อง: \"" + std::string(code) + "\"");
    std::string col(code);
    col[0] = static_cast<char>(col[0] == 'D' || col[0] == 'd' ? 'd' : 'p');
    return col;
}

Layout bdesc_layout() {
    return {Field::C("dcode", 3), Field::C("ddesc", 40),   Field::N("money", 15, 2),
            Field::C("bank", 3),  Field::C("bankid", 15),  Field::N("balance", 15, 2),
            Field::C("tax", 1),   Field::N("prate", 6, 2), Field::C("unit", 3),
            Field::C("mcode", 3), Field::C("tmp", 1)};
}

table::RowId append_new_item(table::Table& bdesc, std::string_view code) {
    const table::RowId row = bdesc.append_blank();
    bdesc.set_text(row, "dcode", code);
    bdesc.set_text(row, "ddesc", cp874::tis("รายการจ่าย") + std::string(code));
    bdesc.set_money(row, "money", 0);
    bdesc.set_money(row, "balance", 0);
    bdesc.set_text(row, "bank", "006");
    bdesc.set_text(row, "bankid", cp874::tis("เช็ค"));
    bdesc.set_text(row, "tax", "0");
    bdesc.set_scaled(row, bdesc.field("prate"), 0, 2);
    bdesc.set_text(row, "unit", cp874::tis("บาท"));
    bdesc.set_text(row, "mcode", "");
    bdesc.set_text(row, "tmp", "P");
    return row;
}

Layout item_table_layout() {
    return {Field::C("pcode", 13),       Field::C("name", 40),  Field::N("money", 12, 2),
            Field::N("mon_full", 12, 2), Field::C("tmp", 1),    Field::C("title", 3),
            Field::C("fname", 40),       Field::C("lname", 20), Field::C("seq_id", 5)};
}

Layout ledger_first_run_layout() {
    std::vector<std::string> codes;
    for (const InitialItem& item : initial_items()) codes.emplace_back(item.dcode);
    Layout l = ledger_item_layout(codes);
    l.push_back(Field::C("m01", 1));
    return l;
}

Layout ledger_item_layout(const std::vector<std::string>& item_codes) {
    check_codes(item_codes);
    Layout l = ledger_leading(false);
    for (const std::string& c : item_codes) l.push_back(item_field(c));
    append_trailing(l, false);
    return l;
}

Layout ledger_salary_layout(const std::vector<std::string>& item_codes) {
    check_codes(item_codes);
    Layout l = ledger_leading(true);
    for (char side : {'d', 'p'})
        for (const std::string& c : item_codes)
            if (item_column(c)[0] == side) l.push_back(item_field(c));
    append_trailing(l, true);
    return l;
}

Layout salacode_layout() {
    return {Field::C("pcode", 13),     Field::C("title", 3),  Field::C("fname", 40),
            Field::C("lname", 30),     Field::C("phone", 15), Field::C("name", 40),
            Field::C("person_id", 13), Field::C("tmp", 1)};
}

Layout datecfg_layout() {
    return {Field::C("ntyear", 4),    Field::C("ntmonth", 2), Field::D("datex"),
            Field::C("datefirst", 4), Field::C("datenow", 4), Field::C("n01", 3),
            Field::C("n02", 3),       Field::C("n03", 3),     Field::C("n04", 3),
            Field::C("n05", 3),       Field::C("n06", 3)};
}

Layout user_layout() {
    return {Field::C("cusername", 15), Field::C("cpwd", 128),  Field::C("clevel", 1),
            Field::C("cfname", 15),    Field::C("clname", 15), Field::C("cpicture", 100),
            Field::C("ecode", 5)};
}

Layout banktype_layout() {
    return {Field::C("bank", 3), Field::C("bname", 20), Field::N("min_id", 2, 0),
            Field::N("max_id", 2, 0), Field::C("btype", 3)};
}

Layout bank_layout() {
    return {Field::C("bcode", 3),     Field::C("bname", 60), Field::C("bank", 6),
            Field::N("money", 15, 2), Field::N("fee", 6, 2), Field::C("mdisk", 6),
            Field::C("cr", 1),        Field::C("bmain", 1),  Field::C("bankid", 15),
            Field::C("btype", 3)};
}

Layout school_layout() {
    return {Field::C("scode", 3),     Field::C("sname", 60), Field::C("amp", 1),
            Field::C("bossname", 35), Field::N("qty", 4, 0), Field::C("m01", 1),
            Field::C("phone", 15),    Field::C("mobile", 10)};
}

Layout titles_layout() { return {Field::C("tcode", 3), Field::C("tname", 25)}; }

Layout setsala_layout() {
    return {Field::C("scode", 3),  Field::C("sname", 50), Field::C("cha", 2),
            Field::C("amp", 4),    Field::C("tam", 6),    Field::C("area_id", 4),
            Field::C("phone", 15), Field::C("bookno", 15)};
}

const std::vector<InitialItem>& initial_items() {
    static const std::vector<InitialItem> items = {
        {"D01", "บำนาญ", "D"}, {"D02", "บำนาญพิเศษ", "D"},     {"D03", "สปช25%", "D"},
        {"D04", "บทช.", "D"},  {"D05", "ชคบ.", "D"},          {"D06", "ชรบ.", "D"},
        {"D07", "ตกเบิก", "D"}, {"P01", "ภาษี", "P"},           {"P02", "เบิกหักฯ", "P"},
        {"P03", "หนี้", "P"},    {"P04", "บำเหน็จค้ำประกัน", "P"},
    };
    return items;
}

const std::vector<BankKind>& bank_kinds() {
    static const std::vector<BankKind> kinds = {
        {"ACB", "ธนาคาร ธกส.", 10, 10, "034"},      {"GSB", "ธนาคารออมสิน", 12, 15, "030"},
        {"KSB", "ธนาคารกรุงศรีอยุธยา", 10, 10, "025"}, {"KTB", "ธนาคารกรุงไทย", 10, 10, "006"},
        {"TMB", "ธนาคารทหารไทย", 10, 10, "011"},    {"TCB", "ธนาคารไทยพาณิชย์", 10, 10, "014"},
        {"BKB", "ธนาคารกรุงเทพ", 10, 10, "002"},
    };
    return kinds;
}

Layout tmpexcel_text_layout() { return {Field::C("tmp", 180)}; }

Layout tmpexcel_numbered_layout() {
    return {Field::C("seq_no", 2), Field::C("seq_id", 5), Field::C("tmp", 180)};
}

Layout tmpexcel_workbook_layout() {
    Layout l = {Field::C("b_no", 5),     Field::C("pcode", 13),  Field::C("name1", 40),
                Field::C("name2", 40),   Field::C("name3", 40),  Field::C("name4", 40),
                Field::C("bankid1", 20), Field::C("bankid2", 20)};
    // The amounts of the register's columns I..AE: two cells an item, three for D07.
    for (const char* item : {"d01", "d02", "d03", "d04", "d05", "d06"}) {
        l.push_back(Field::N(std::string(item) + "a", 12, 2));
        l.push_back(Field::N(std::string(item) + "b", 12, 2));
    }
    for (const char* part :
         {"d07a", "d07b", "d07c", "p01a", "p01b", "p02a", "p02b", "p03a", "p03b", "bala", "balb"})
        l.push_back(Field::N(part, 12, 2));
    l.push_back(Field::C("name", 40));
    l.push_back(Field::C("bankid", 20));
    for (const char* item :
         {"d01", "d02", "d03", "d04", "d05", "d06", "d07", "p01", "p02", "p03", "p04"})
        l.push_back(Field::N(item, 12, 2));
    for (const char* total : {"debit", "credit", "balance"}) l.push_back(Field::N(total, 12, 2));
    l.push_back(Field::C("tmp", 1));
    l.push_back(Field::N("sum1", 12, 2));
    l.push_back(Field::C("btype", 3));
    l.push_back(Field::C("bcode", 3));
    return l;
}

Layout tmpfox_layout() {
    Layout l = {Field::C("pcode", 13),    Field::C("tmp", 1),        Field::C("name", 40),
                Field::N("debit", 15, 2), Field::N("credit", 15, 2), Field::N("balance", 15, 2)};
    for (const char* item :
         {"d01", "d02", "d03", "d04", "d05", "d06", "d07", "p01", "p02", "p03", "p04"})
        l.push_back(Field::N(item, 12, 2));
    for (Field f : {Field::C("btype", 3), Field::C("bcode", 3), Field::C("bankid", 15),
                    Field::C("title", 3), Field::C("fname", 40), Field::C("lname", 40),
                    Field::C("seq_id", 5), Field::N("money", 12, 2), Field::C("person_id", 13)})
        l.push_back(f);
    return l;
}

std::optional<Layout> required_fields(std::string_view table_name, bool bdat) {
    std::string name(table_name);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A month backup: Besc<yymm> is a catalogue, Bala<yymm> a ledger.
    const bool month_backup =
        name.size() == 8 &&
        std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!bdat) {
        // The sibling system's tables are taken over as they come; DateCfg gives the month.
        if (name == "datecfg") return Layout{Field::C("ntyear", 4), Field::C("ntmonth", 2)};
        return std::nullopt;
    }
    if (name == "bsala" || (month_backup && name.rfind("bala", 0) == 0)) {
        Layout l = ledger_leading(false);
        l.erase(l.begin() + 1);  // tmp: not every ledger has it
        return l;
    }
    if (name == "bdesc" || (month_backup && name.rfind("besc", 0) == 0)) return bdesc_layout();
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (is_item_code(upper)) return item_table_layout();
    if (name == "salacode") return salacode_layout();
    if (name == "datecfg") return Layout{Field::C("ntyear", 4), Field::C("ntmonth", 2)};
    if (name == "banktype") return banktype_layout();
    if (name == "school") return school_layout();
    if (name == "titles") return titles_layout();
    return std::nullopt;
}

bool has_fields(const table::Table& t, const Layout& required, std::string& missing) {
    for (const Field& f : required) {
        const std::optional<std::size_t> at = t.find_field(f.name);
        const bool same = at && t.layout()[*at].type == f.type &&
                          (f.type != 'N' || t.layout()[*at].decimals == f.decimals);
        if (!same) {
            missing = f.name;
            return false;
        }
    }
    return true;
}

}  // namespace kelvara::store
