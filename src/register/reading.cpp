#include "register/reading.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/cp874.h"
#include "base/error.h"
#include "base/fs.h"
#include "base/text.h"
#include "register/name_splitting.h"
#include "register/register_month.h"
#include "sheet/xls_reader.h"
#include "store/catalogue.h"
#include "store/journal.h"
#include "store/store.h"
#include "table/field_reader.h"

namespace kelvara::registers {

using money::Satang;
using table::RowId;
using table::Table;

namespace {

constexpr std::size_t kRowWidth = 180;  // TmpExcel.tmp
constexpr std::size_t npos_view = std::string_view::npos;
// A text register has no more lines than a worksheet has rows (a register of a million persons,
// one line each, fits): a file of more is refused before its rows cost memory, which keeps the
// reading of a 100 MB file under 300 MB.
constexpr std::size_t kMaxRegisterLines = 1'048'576;
constexpr std::size_t kLongRow = 70;       // a longer trimmed row means one line per person
constexpr std::size_t kSheetColumns = 31;  // A .. AE

// The eleven register amounts in TmpFox order: d01 .. d07, p01 .. p04.
constexpr std::array<const char*, 11> kItems = {"d01", "d02", "d03", "d04", "d05", "d06",
                                                "d07", "p01", "p02", "p03", "p04"};
constexpr std::size_t kP01 = 7, kP03 = 9, kP04 = 10;

std::string file_shown(const stdfs::path& p) { return p.filename().string(); }

using text::trim;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identification_number(std::string_view text) {
    return text.size() == 13 && std::all_of(text.begin(), text.end(), is_digit);
}

// n in `width` digits with leading zeros.
std::string digits(std::size_t n, std::size_t width) {
    std::string s = std::to_string(n);
    if (s.size() < width) s.insert(0, width - s.size(), '0');
    return s;
}

// `text` right-aligned in five characters with leading zeros; only its last five when longer.
std::string pad5(std::string_view text) {
    std::string s(text);
    if (s.size() > 5) return s.substr(s.size() - 5);
    s.insert(0, 5 - s.size(), '0');
    return s;
}

// The rows are kept without the blanks that pad them to the field's width; a row shorter than
// `prefix` begins with it when the rest of `prefix` is blanks, as the padded field would.
bool begins_with(std::string_view row, std::string_view prefix) {
    if (row.size() >= prefix.size()) return row.starts_with(prefix);
    return prefix.starts_with(row) && prefix.find_first_not_of(' ', row.size()) == npos_view;
}

// Two rows equal as their padded fields are: trailing blanks do not count.
bool same_row(std::string_view a, std::string_view b) {
    auto right_trimmed = [](std::string_view s) {
        const std::size_t end = s.find_last_not_of(' ');
        return end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1);
    };
    return right_trimmed(a) == right_trimmed(b);
}

// trim() without a copy.
std::string_view trimmed(std::string_view s) {
    const std::size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// One person as a reading finds it, before it goes into TmpFox.
struct Person {
    std::string seq_id, pcode, name, bcode, btype, bankid;
    std::array<Satang, 11> item{};  // d01 .. d07, p01 .. p04
    Satang balance = 0;

    Satang debit() const {
        Satang s = 0;
        for (std::size_t i = 0; i < kP01; ++i) s += item[i];
        return s;
    }
    Satang credit() const {
        Satang s = 0;
        for (std::size_t i = kP01; i <= kP04; ++i) s += item[i];
        return s;
    }
};

// The headings of a register print: a row that begins with one of them is dropped.
const std::vector<std::string>& heading_texts() {
    static const std::vector<std::string> list = [] {
        std::vector<std::string> out;
        for (const char* t :
             {"PNSR",          "ทะเบียนจ่ายตรง", "หน่วยงาน",       "ประจำเดือน",  "รอบการจ่าย",
              "หมวดรายจ่ายหลัก", "วันที่พิมพ์",       "ลำดับ",          "เลขประจำตัว", "บำเหน็จค้ำประกัน",
              "ชื่อ-นามสกุล",     "บัญชีธนาคาร",    "เงินที่อนุมัติทั้งหมด", "บำนาญพิเศษ",  "สปช25%",
              "บทช.",          "ชคบ.",         "ชรบ.",          "ตกเบิก",      "ภาษี",
              "เบิกหักฯ",        "หนี้",           "หน้า "})
            out.push_back(cp874::tis(t));
        return out;
    }();
    return list;
}

bool has_thai_utf8(std::string_view s) {
    // U+0E00 .. U+0E7F are E0 B8 xx and E0 B9 xx.
    for (std::size_t i = 0; i + 1 < s.size(); ++i)
        if (static_cast<unsigned char>(s[i]) == 0xE0 &&
            (static_cast<unsigned char>(s[i + 1]) == 0xB8 ||
             static_cast<unsigned char>(s[i + 1]) == 0xB9))
            return true;
    return false;
}

const std::string& totals_prefix() {
    static const std::string prefix = cp874::tis("รวม ");
    return prefix;
}

// A row of the register print's headings, page numbers included.
bool is_heading(std::string_view row) {
    const auto& headings = heading_texts();
    return std::any_of(headings.begin(), headings.end(),
                       [&](const std::string& h) { return begins_with(row, h); });
}

// Reads `file` after checking that it is a plain text file.
std::string read_text_file(const stdfs::path& file) {
    sheet::FileKind kind = sheet::sniff(file);
    if (kind == sheet::FileKind::Empty)
        throw Error(ErrorKind::Layout, "แฟ้ม " + file_shown(file) + " ว่างเปล่า ไม่มีข้อมูล", file);
    if (kind != sheet::FileKind::Text)
        throw Error(
            ErrorKind::Layout,
            "แฟ้ม " + file_shown(file) + " ไม่ใช่ไฟล์เท็กซ์ของทะเบียนจ่ายตรง กรุณาเลือกรูปแบบไฟล์ให้ตรงกับแฟ้ม",
            file);
    return fs::current().read_file(file);
}

// A working table must not be open when it is made anew or deleted: a handle left open would
// keep the old rows in memory under the new file.
void require_closed(const stdfs::path& path) {
    if (Table::is_open(path))
        throw std::logic_error("register reading: " + path.string() + " is still open");
}

// A working table made anew in memory and filled before its first save: that save is its one
// write.
Table create_unwritten(const stdfs::path& path, const table::Layout& layout) {
    require_closed(path);
    return Table::create_unwritten(path, layout);
}

// --- Check: the readings ---

[[noreturn]] void bad_amount(std::string_view text, const std::string& where) {
    throw Error(ErrorKind::Invalid, "อ่านจำนวนเงิน \"" + cp874::to_utf8(text) + "\" " + where +
                                        " ไม่ได้ ข้อความนี้ไม่ใช่จำนวนเงิน กรุณาตรวจสอบแฟ้มที่รับมา");
}

// The amounts a TmpFox item field (N 12,2) holds: nine integer digits, eight with a minus sign.
// Refusing others here keeps every sum of a person's amounts far inside 64 bits and names the
// register row, not only the field.
constexpr Satang kMaxItemAmount = 99'999'999'999;
constexpr Satang kMinItemAmount = -9'999'999'999;

Satang amount_or_refuse(std::string_view text, const std::string& where) {
    std::optional<Satang> v = parse_amount(text);
    if (!v) bad_amount(text, where);
    if (*v > kMaxItemAmount || *v < kMinItemAmount)
        throw Error(ErrorKind::TooWide, "จำนวนเงิน \"" + cp874::to_utf8(text) + "\" " + where +
                                            " เกินขนาดของช่องจำนวนเงิน (12,2) จึงไม่ได้นำข้อมูลเข้า");
    return *v;
}

std::string person_where(std::size_t n) { return "ของผู้รับลำดับที่ " + std::to_string(n); }

// amount_or_refuse() for an amount of the n-th person, the place named only for a refusal.
Satang person_amount(std::string_view text, std::size_t n) {
    std::optional<Satang> v = parse_amount(text);
    if (v && *v <= kMaxItemAmount && *v >= kMinItemAmount) return *v;
    return amount_or_refuse(text, person_where(n));
}

Person parse_person_row(std::string_view s, std::size_t n) {
    Person p;
    std::size_t b1 = s.find(' ');
    std::size_t b2 = s.find(' ', b1 + 1);
    std::size_t h = b2 == std::string_view::npos ? std::string_view::npos : s.find('-', b2);
    // No dash at all leaves both finds at npos: that row has no account either.
    if (b2 == std::string_view::npos || h == std::string_view::npos || s.find('-') != h)
        throw Error(ErrorKind::Invalid,
                    "แถวของผู้รับลำดับที่ " + std::to_string(n) +
                        " ไม่มีเลขบัญชีธนาคาร (เลขธนาคาร เครื่องหมาย - และเลขบัญชี) ต่อจากเลขประจำตัวและชื่อ "
                        "จึงอ่านจำนวนเงินไม่ได้ กรุณาตรวจสอบแฟ้มที่รับมา: " +
                        cp874::to_utf8(s));

    p.seq_id = pad5(s.substr(0, b1));
    p.pcode = s.substr(b1 + 1, std::min<std::size_t>(b2 - b1 - 1, 13));
    std::size_t bank = h >= b2 + 3 ? h - 3 : b2;
    p.name = trim(s.substr(b2, bank - b2));
    p.bcode = trim(s.substr(bank, h - bank));
    const std::string_view row(s);
    std::string_view account = row.substr(h + 1, 15);
    account = account.substr(0, account.find(' '));
    p.bankid = account;

    std::string_view rest = row.substr(h + 1 + account.size());
    std::array<Satang, 12> amounts{};
    for (Satang& a : amounts) {
        const std::size_t b = rest.find_first_not_of(' ');
        if (b == std::string_view::npos) break;
        rest = rest.substr(b, rest.find_last_not_of(' ') - b + 1);
        std::size_t point = rest.find('.');
        std::size_t end =
            point == std::string_view::npos ? rest.size() : std::min(point + 3, rest.size());
        a = person_amount(rest.substr(0, end), n);
        rest.remove_prefix(end);
    }
    // D01 .. D07, P01 .. P03, the net amount, P04.
    for (std::size_t i = 0; i <= kP03; ++i) p.item[i] = amounts[i];
    p.balance = amounts[10];
    p.item[kP04] = amounts[11];
    return p;
}

// A row that can only be a person's running number: digits alone, shorter than the ten
// characters an opening row may have.
bool is_running_number(std::string_view text) {
    return !text.empty() && text.size() < 10 && std::all_of(text.begin(), text.end(), is_digit);
}

// The running numbers of a register go 1, 2, 3, ... without a gap or a repeat. A person row (or
// an opening row) numbered otherwise means rows were lost or run together - a line end gone, a
// page cut out - and the persons after it would be dropped without a word.
[[noreturn]] void refuse_running_number(std::size_t found, std::size_t last) {
    const std::string tail =
        " แฟ้มอาจเสียหาย (บรรทัดขาดหายหรือถูกต่อกัน) จึงไม่ได้นำข้อมูลเข้า กรุณาโหลดทะเบียนจากเว็บบำนาญใหม่";
    if (found > last)
        throw Error(ErrorKind::Invalid, "ลำดับของทะเบียนข้ามจากผู้รับลำดับที่ " + std::to_string(last) +
                                            " ไปลำดับที่ " + std::to_string(found) + " ไม่พบลำดับที่ " +
                                            std::to_string(last + 1) + tail);
    throw Error(ErrorKind::Invalid, "ผู้รับลำดับที่ " + std::to_string(found) +
                                        " ซ้ำในทะเบียน (พบอีกครั้งหลังลำดับที่ " + std::to_string(last) +
                                        ")" + tail);
}

std::size_t running_number(std::string_view text) {
    std::size_t n = 0;
    for (char c : text.substr(0, 9)) n = n * 10 + static_cast<std::size_t>(c - '0');
    return n;
}

// The multi-line numbering of the trimmed rows: for each row its seq_no and the person it
// belongs to (0 before the first opening row).
struct Numbered {
    int no;
    std::size_t person;
};

std::vector<Numbered> number_rows(const std::vector<std::string_view>& rows) {
    std::vector<Numbered> out;
    out.reserve(rows.size());
    std::size_t k = 0;  // persons opened so far
    std::size_t r = 0;  // rows since the last opening row
    for (std::string_view text : rows) {
        if (text.size() < 10 && pad5(text) == digits(k + 1, 5)) {
            ++k;
            out.push_back({0, k});
            r = 1;
            continue;
        }
        const int no = static_cast<int>(std::min<std::size_t>(r, 99));
        ++r;
        // A person has fifteen rows; a running number beyond them stands where the next
        // person should have opened.
        if (k > 0 && no > 15 && is_running_number(text))
            refuse_running_number(running_number(text), k);
        out.push_back({no, k});
    }
    return out;
}

std::vector<Person> multi_line_persons(const std::vector<std::string_view>& rows,
                                       const std::vector<Numbered>& numbers) {
    std::vector<Person> persons;
    std::unordered_map<std::size_t, std::size_t> by_person;
    for (int no = 1; no <= 15; ++no) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (numbers[i].no != no) continue;
            const std::string text(rows[i]);
            auto [it, added] = by_person.try_emplace(numbers[i].person, persons.size());
            if (added) {
                persons.emplace_back();
                persons.back().seq_id = digits(numbers[i].person, 5);
            }
            Person& p = persons[it->second];
            const std::string where = "ในแถวที่ " + std::to_string(no) + " ของผู้รับลำดับที่ " +
                                      std::to_string(numbers[i].person);
            if (no == 1) {
                p.pcode = text.substr(0, 13);
            } else if (no == 2) {
                p.name = text;
            } else if (no <= 12) {
                p.item[static_cast<std::size_t>(no - 3)] = amount_or_refuse(text, where);
            } else if (no == 13) {
                p.balance = amount_or_refuse(text, where);
            } else if (no == 14) {
                p.bcode = text.substr(0, 3);
                p.bankid = text.size() > 4 ? text.substr(4) : std::string();
            } else {
                p.item[kP04] = amount_or_refuse(text, where);
            }
        }
    }

    // A line below the last person may have been taken as its P04.
    if (!persons.empty()) {
        Person& last = persons.back();
        if (last.balance != last.debit() - last.credit() &&
            last.debit() - (last.credit() - last.item[kP04]) == last.balance)
            last.item[kP04] = 0;
    }
    return persons;
}

// The single-line reading of the trimmed rows, handing each person to `each` once complete, in
// register order (none is held beyond the one read last). The first non-person row after a person
// row may give that person's P04.
template <class Each>
void single_line_persons(const std::vector<std::string_view>& rows, Each&& each) {
    std::optional<Person> last;
    std::size_t n = 1;
    bool continuation_due = false;
    for (std::string_view s : rows) {
        const std::size_t blank = s.find(' ');
        const std::string_view first = s.substr(0, blank);
        if (blank != std::string_view::npos && first == std::to_string(n)) {
            if (last) each(std::move(*last));
            last = parse_person_row(s, n);
            ++n;
            continuation_due = true;
            continue;
        }
        // Once person 1 is found, a row made as a person row (a running number, then a
        // 13-digit identification number) must carry the next number.
        if (n > 1 && blank != std::string_view::npos && is_running_number(first)) {
            std::string_view rest = s.substr(blank + 1);
            if (is_identification_number(rest.substr(0, rest.find(' '))))
                refuse_running_number(running_number(first), n - 1);
        }
        if (continuation_due) {
            continuation_due = false;
            LeadingNumber number = leading_number(s);
            if (number.below_10000) last->item[kP04] = number.satang;
        }
    }
    if (last) each(std::move(*last));
}

bool has_long_row(const std::vector<std::string_view>& rows) {
    return std::any_of(rows.begin(), rows.end(),
                       [](std::string_view r) { return r.size() > kLongRow; });
}

// Hands the persons of a text register's trimmed rows to `each`, in order, by the reading its rows
// call for.
template <class Each>
void text_persons(const std::vector<std::string_view>& rows, Each&& each) {
    if (has_long_row(rows)) {
        single_line_persons(rows, each);
        return;
    }
    for (Person& p : multi_line_persons(rows, number_rows(rows))) each(std::move(p));
}

// --- The register's own totals ---

// What the totals row "รวม 8 ราย  28,500.00  0.00 ..." states: the number of persons before
// "ราย", and the amount totals in the order of a person row's twelve amounts (D01 .. D07,
// P01 .. P03, the net amount, P04; eleven when P04 is left out).
struct RegisterTotals {
    std::optional<std::size_t> persons;
    std::optional<std::vector<Satang>> amounts;  // only when the row holds nothing else
};

RegisterTotals read_totals(std::string_view row) {
    static const std::string rai = cp874::tis("ราย");
    std::vector<std::string_view> words;
    // A row of "รวม" alone begins with "รวม " too (as its padded field does).
    for (std::string_view rest = row.substr(std::min(row.size(), totals_prefix().size()));
         !rest.empty();) {
        const std::size_t b = rest.find_first_not_of(' ');
        if (b == std::string_view::npos) break;
        rest.remove_prefix(b);
        const std::size_t e = std::min(rest.find(' '), rest.size());
        words.push_back(rest.substr(0, e));
        rest.remove_prefix(e);
    }
    RegisterTotals t;
    std::vector<Satang> amounts;
    bool only_amounts = true;
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string_view w = words[i];
        const bool glued = w.size() > rai.size() && w.ends_with(rai);
        if (glued || (i + 1 < words.size() && words[i + 1] == rai)) {
            std::string number(glued ? w.substr(0, w.size() - rai.size()) : w);
            std::erase(number, ',');
            if (!t.persons && is_running_number(number)) {
                t.persons = running_number(number);
                if (!glued) ++i;
                continue;
            }
        }
        if (std::optional<Satang> a = parse_amount(w))
            amounts.push_back(*a);
        else
            only_amounts = false;
    }
    if (only_amounts && (amounts.size() == 11 || amounts.size() == 12)) t.amounts = amounts;
    return t;
}

// Refuses a register whose persons, as read, do not agree with its totals row: a line end lost
// or a page cut out would otherwise import fewer persons, or other amounts, with success.
// The persons read and their amounts summed in the order of a person row's twelve (see
// RegisterTotals), gathered one person at a time.
struct ReadTotals {
    std::size_t persons = 0;
    std::array<Satang, 12> amounts{};

    void add(const Person& p) {
        ++persons;
        for (std::size_t i = 0; i <= kP03; ++i) amounts[i] += p.item[i];
        amounts[10] += p.balance;
        amounts[11] += p.item[kP04];
    }
};

void check_totals(const ReadTotals& read, std::string_view row, const stdfs::path& file) {
    const std::string tail =
        " แฟ้มอาจเสียหาย (บรรทัดขาดหายหรือถูกต่อกัน) จึงไม่ได้นำข้อมูลเข้า "
        "กรุณาโหลดทะเบียนจากเว็บบำนาญใหม่";
    const RegisterTotals t = read_totals(row);
    if (t.persons && *t.persons != read.persons)
        throw Error(ErrorKind::Invalid,
                    "อ่านได้ " + std::to_string(read.persons) + " ราย แต่ทะเบียนระบุ " +
                        std::to_string(*t.persons) + " ราย" + tail,
                    file);
    if (!t.amounts) return;
    static const std::array<const char*, 12> names = {
        "บำนาญ", "บำนาญพิเศษ", "สปช25%", "บทช.", "ชคบ.",   "ชรบ.",
        "ตกเบิก", "ภาษี",       "เบิกหักฯ", "หนี้",   "คงเหลือ", "บำเหน็จค้ำประกัน"};
    for (std::size_t i = 0; i < t.amounts->size(); ++i) {
        const Satang sum = read.amounts[i];
        if (sum != (*t.amounts)[i])
            throw Error(ErrorKind::Invalid,
                        std::string("ยอดรวม") + names[i] + " ที่อ่านได้ " + money::format(sum) +
                            " บาท แต่ทะเบียนระบุ " + money::format((*t.amounts)[i]) + " บาท" + tail,
                        file);
    }
}

// A control byte (NUL, tab, a line end, ...) has no place in a name, an identification number or
// an account; it comes from a damaged file and would be stored into the ledger and the register.
void refuse_control_bytes(const Table& tmpfox) {
    const std::size_t f_seq = tmpfox.field("seq_id");
    const std::array<std::pair<const char*, const char*>, 3> fields = {
        {{"name", "ชื่อ"}, {"pcode", "เลขประจำตัวประชาชน"}, {"bankid", "เลขบัญชีธนาคาร"}}};
    for (const auto& [field, shown] : fields) {
        const std::size_t f = tmpfox.field(field);
        for (RowId r : tmpfox.rows()) {
            const std::string_view v = tmpfox.text_view(r, f);
            const auto bad = std::find_if(v.begin(), v.end(), [](char c) {
                const auto u = static_cast<unsigned char>(c);
                return u < 0x20 || u == 0x7F;
            });
            if (bad == v.end()) continue;
            char code[8];
            std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned char>(*bad));
            throw Error(ErrorKind::Invalid,
                        std::string(shown) + "ของผู้รับลำดับที่ " +
                            std::to_string(running_number(tmpfox.text_view(r, f_seq))) +
                            " มีอักขระควบคุม (รหัส " + code +
                            ") ซึ่งไม่ใช่ตัวอักษร แฟ้มอาจเสียหาย จึงไม่ได้นำข้อมูลเข้า กรุณาตรวจสอบแฟ้มที่รับมา",
                        tmpfox.path());
        }
    }
}

// Writes persons into TmpFox, one row each.
class PersonRows {
  public:
    explicit PersonRows(Table& tmpfox) : t_(tmpfox) {
        for (std::size_t i = 0; i < kItems.size(); ++i) f_item_[i] = t_.field(kItems[i]);
        f_pcode_ = t_.field("pcode");
        f_person_ = t_.field("person_id");
        f_name_ = t_.field("name");
        f_bcode_ = t_.field("bcode");
        f_btype_ = t_.field("btype");
        f_bankid_ = t_.field("bankid");
        f_seq_ = t_.field("seq_id");
        f_debit_ = t_.field("debit");
        f_credit_ = t_.field("credit");
        f_balance_ = t_.field("balance");
    }

    void write(const Person& p) {
        RowId r = t_.append_blank();
        t_.set_text(r, f_seq_, p.seq_id);
        t_.set_text(r, f_pcode_, p.pcode);
        t_.set_text(r, f_person_, p.pcode);
        t_.set_text(r, f_name_, p.name);
        t_.set_text(r, f_bcode_, p.bcode);
        t_.set_text(r, f_btype_, p.btype);
        t_.set_text(r, f_bankid_, p.bankid);
        for (std::size_t i = 0; i < kItems.size(); ++i) t_.set_money(r, f_item_[i], p.item[i]);
        t_.set_money(r, f_debit_, p.debit());
        t_.set_money(r, f_credit_, p.credit());
        t_.set_money(r, f_balance_, p.balance);
    }

  private:
    Table& t_;
    std::array<std::size_t, 11> f_item_{};
    std::size_t f_pcode_, f_person_, f_name_, f_bcode_, f_btype_, f_bankid_, f_seq_, f_debit_,
        f_credit_, f_balance_;
};

void write_persons(Table& tmpfox, const std::vector<Person>& persons) {
    PersonRows out(tmpfox);
    tmpfox.reserve(persons.size());
    for (const Person& p : persons) out.write(p);
}

void copy_workbook_rows(Table& tmpfox, const Table& tmpexcel) {
    tmpfox.append_from(tmpexcel);
    const std::size_t f_pcode = tmpfox.field("pcode"), f_person = tmpfox.field("person_id"),
                      f_seq = tmpfox.field("seq_id");
    std::size_t position = 0;
    for (RowId r : tmpfox.rows()) {
        tmpfox.set_text(r, f_person, tmpfox.text(r, f_pcode));
        tmpfox.set_text(r, f_seq, digits(++position, 5));
    }
}

// --- Receive, workbook: the steps after the sheet is read ---

const char* bank_kind(std::string_view bank_number) {
    static const std::array<std::pair<const char*, const char*>, 7> kinds = {{{"034", "ACB"},
                                                                              {"030", "GSB"},
                                                                              {"025", "KSB"},
                                                                              {"006", "KTB"},
                                                                              {"011", "TMB"},
                                                                              {"014", "TCB"},
                                                                              {"002", "BKB"}}};
    for (const auto& [number, kind] : kinds)
        if (bank_number == number) return kind;
    return nullptr;
}

// The totals row of a workbook register, below its last person: "รวม" in one of the cells A to
// F, the number of persons as "8 ราย" among them, the amount totals in the persons' columns.
struct WorkbookTotals {
    std::optional<std::size_t> persons;
    std::vector<std::pair<std::size_t, Satang>> amounts;  // index into kWorkbookTotals, total
};

// The columns a totals row is compared by, with the cells that make each. P03 is left out: its
// cells also carry the P04 of the continuation rows, and a register may add up either.
struct TotalColumn {
    const char* field;
    const char* shown;
    std::array<const char*, 3> cells;
};
constexpr std::array<TotalColumn, 10> kWorkbookTotals = {{
    {"d01", "บำนาญ", {"d01a", "d01b", nullptr}},
    {"d02", "บำนาญพิเศษ", {"d02a", "d02b", nullptr}},
    {"d03", "สปช25%", {"d03a", "d03b", nullptr}},
    {"d04", "บทช.", {"d04a", "d04b", nullptr}},
    {"d05", "ชคบ.", {"d05a", "d05b", nullptr}},
    {"d06", "ชรบ.", {"d06a", "d06b", nullptr}},
    {"d07", "ตกเบิก", {"d07a", "d07b", "d07c"}},
    {"p01", "ภาษี", {"p01a", "p01b", nullptr}},
    {"p02", "เบิกหักฯ", {"p02a", "p02b", nullptr}},
    {"balance", "คงเหลือ", {"bala", "balb", nullptr}},
}};
constexpr std::array<const char*, 6> kLabelCells = {"b_no",  "pcode", "name1",
                                                    "name2", "name3", "name4"};

bool is_workbook_totals_row(const Table& t, RowId r) {
    static const std::string total = cp874::tis("รวม");
    return std::any_of(kLabelCells.begin(), kLabelCells.end(), [&](const char* f) {
        return trimmed(t.text_view(r, t.field(f))).starts_with(total);
    });
}

WorkbookTotals workbook_totals(const Table& t, RowId r) {
    WorkbookTotals out;
    std::string label;
    for (const char* f : kLabelCells) label += trim(t.text(r, t.field(f))) + " ";
    static const std::string rai = cp874::tis("ราย");
    for (std::size_t at = label.find(rai); at != std::string::npos && !out.persons;
         at = label.find(rai, at + 1)) {
        std::size_t end = at;
        while (end > 0 && label[end - 1] == ' ') --end;
        std::size_t begin = end;
        while (begin > 0 && (is_digit(label[begin - 1]) || label[begin - 1] == ',')) --begin;
        std::string number = label.substr(begin, end - begin);
        std::erase(number, ',');
        if (is_running_number(number)) out.persons = running_number(number);
    }
    // The sheet reading makes an empty cell 0, so a column whose total reads 0 is taken as one
    // the row leaves out.
    for (std::size_t i = 0; i < kWorkbookTotals.size(); ++i) {
        Satang sum = 0;
        for (const char* cell : kWorkbookTotals[i].cells)
            if (cell) sum += t.money(r, t.field(cell));
        if (sum != 0) out.amounts.emplace_back(i, sum);
    }
    return out;
}

void check_workbook_totals(const Table& t, const WorkbookTotals& totals, const stdfs::path& file) {
    const std::string tail = " แฟ้มอาจเสียหายหรือถูกแก้ไข จึงไม่ได้นำข้อมูลเข้า กรุณาโหลดทะเบียนจากเว็บบำนาญใหม่";
    const std::size_t read = t.rows().size();
    if (totals.persons && *totals.persons != read)
        throw Error(ErrorKind::Invalid,
                    "อ่านได้ " + std::to_string(read) + " ราย แต่ทะเบียนระบุ " +
                        std::to_string(*totals.persons) + " ราย" + tail,
                    file);
    for (const auto& [i, total] : totals.amounts) {
        const TotalColumn& c = kWorkbookTotals[i];
        const std::size_t f = t.field(c.field);
        Satang sum = 0;
        for (RowId r : t.rows()) sum += t.money(r, f);
        if (sum != total)
            throw Error(ErrorKind::Invalid,
                        std::string("ยอดรวม") + c.shown + " ที่อ่านได้ " + money::format(sum) +
                            " บาท แต่ทะเบียนระบุ " + money::format(total) + " บาท" + tail,
                        file);
    }
}

void workbook_steps(Table& t, const stdfs::path& file) {
    auto f = [&](const std::string& name) { return t.field(name); };
    auto sum_of = [&](RowId r, std::initializer_list<const char*> parts) {
        Satang s = 0;
        for (const char* p : parts) s += t.money(r, t.field(p));
        return s;
    };

    // Sums of the split cells, the joined texts, the totals.
    for (RowId r : t.rows()) {
        std::array<Satang, 11> item{};
        item[0] = sum_of(r, {"d01a", "d01b"});
        item[1] = sum_of(r, {"d02a", "d02b"});
        item[2] = sum_of(r, {"d03a", "d03b"});
        item[3] = sum_of(r, {"d04a", "d04b"});
        item[4] = sum_of(r, {"d05a", "d05b"});
        item[5] = sum_of(r, {"d06a", "d06b"});
        item[6] = sum_of(r, {"d07a", "d07b", "d07c"});
        item[7] = sum_of(r, {"p01a", "p01b"});
        item[8] = sum_of(r, {"p02a", "p02b"});
        item[9] = sum_of(r, {"p03a", "p03b"});
        Satang balance = sum_of(r, {"bala", "balb"});
        Satang debit = 0, credit = 0;
        for (std::size_t i = 0; i < kP01; ++i) debit += item[i];
        for (std::size_t i = kP01; i <= kP03; ++i) credit += item[i];
        for (std::size_t i = 0; i <= kP03; ++i) t.set_money(r, f(kItems[i]), item[i]);
        t.set_money(r, f("balance"), balance);
        t.set_text(r, f("name"),
                   trim(t.text(r, f("name1"))) + trim(t.text(r, f("name2"))) +
                       trim(t.text(r, f("name3"))) + trim(t.text(r, f("name4"))));
        t.set_text(r, f("bankid"), trim(t.text(r, f("bankid1"))) + trim(t.text(r, f("bankid2"))));
        t.set_money(r, f("debit"), debit);
        t.set_money(r, f("credit"), credit);
        t.set_money(r, f("sum1"), debit + credit + balance);
    }

    // Headings and blank rows carry no amount.
    const std::size_t f_sum1 = f("sum1"), f_bno = f("b_no"), f_pcode = f("pcode");
    for (RowId r : t.rows())
        if (t.money(r, f_sum1) == 0) t.delete_row(r);

    bool register_row = false;
    for (RowId r : t.rows())
        if (is_identification_number(trim(t.text(r, f_pcode)))) register_row = true;
    if (!register_row)
        throw Error(ErrorKind::Layout,
                    "แผ่นงานแรกของแฟ้ม " + file_shown(file) +
                        " ไม่ใช่ทะเบียนจ่ายตรง: ไม่พบแถวที่มีเลขประจำตัวประชาชน 13 หลักในคอลัมน์ B "
                        "และมีจำนวนเงิน",
                    file);

    for (RowId r : t.rows()) t.set_text(r, f_bno, pad5(trim(t.text(r, f_bno))));

    // Totals and anything else below the last person.
    std::string greatest;
    std::optional<RowId> first_greatest;
    for (RowId r : t.rows()) {
        std::string b = t.text(r, f_bno);
        if (!first_greatest || b > greatest) greatest = b, first_greatest = r;
    }
    std::optional<WorkbookTotals> totals;
    if (first_greatest)
        for (RowId r : t.rows())
            if (r > *first_greatest) {
                if (!totals && is_workbook_totals_row(t, r)) totals = workbook_totals(t, r);
                t.delete_row(r);
            }
    // The rows deleted so far are left for the pack at the end: the steps below see only the
    // rows that are not deleted, in stored order, as they would after a pack here.

    // A continuation row carries in its P03 cells the P04 of the person above it.
    const std::size_t f_p03 = f("p03"), f_p04 = f("p04");
    std::vector<RowId> rows = t.rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (t.text(rows[i], f_bno) == "00000" && i > 0)
            t.set_money(rows[i - 1], f_p04, t.money(rows[i], f_p03));
    for (RowId r : rows)
        if (t.text(r, f_bno) == "00000") t.delete_row(r);

    const std::size_t f_bankid = f("bankid"), f_btype = f("btype");
    for (RowId r : t.rows()) {
        Satang debit = 0, credit = 0;
        for (std::size_t i = 0; i < kP01; ++i) debit += t.money(r, f(kItems[i]));
        for (std::size_t i = kP01; i <= kP04; ++i) credit += t.money(r, f(kItems[i]));
        t.set_money(r, f("debit"), debit);
        t.set_money(r, f("credit"), credit);

        std::string account = t.text(r, f_bankid);
        std::string number = account.substr(0, 3);
        const char* kind = bank_kind(number);
        t.set_text(r, f_btype, kind ? std::string(kind) : number);
        t.set_text(r, f_bankid, account.size() > 4 ? account.substr(4) : std::string());
    }
    t.pack();
    if (totals) check_workbook_totals(t, *totals, file);
}

}  // namespace

stdfs::path tmpexcel_file() { return store::working_file("TmpExcel.dbf"); }
stdfs::path tmpfox_file() { return store::working_file("TmpFox.dbf"); }

std::string register_text_to_cp874(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) return cp874::from_utf8(bytes.substr(3));
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        // A register saved as UTF-16 (Windows "Unicode"): every character two bytes.
        const bool little = bytes[0] == '\xFF';
        std::u16string units;
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            auto lo = static_cast<unsigned char>(bytes[i + (little ? 0 : 1)]);
            auto hi = static_cast<unsigned char>(bytes[i + (little ? 1 : 0)]);
            units.push_back(static_cast<char16_t>(hi << 8 | lo));
        }
        return cp874::from_utf16(units);
    }
    if (has_thai_utf8(bytes) && cp874::is_utf8(bytes)) return cp874::from_utf8(bytes);
    return std::string(bytes);
}

table::Table receive_text(const stdfs::path& file, TextRows stored,
                          std::optional<std::string>* month) {
    std::string text = register_text_to_cp874(read_text_file(file));
    if (month) *month = month_of_heading(text);
    // The lines as views into the text, each its first 180 characters (the rest is lost).
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find_first_of("\r\n", start);
        std::size_t next;
        if (end == std::string::npos) {
            end = next = text.size();
        } else {
            next =
                end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
        }
        if (lines.size() == kMaxRegisterLines)
            throw Error(ErrorKind::Layout,
                        "แฟ้ม " + file_shown(file) + " มีเกิน " + std::to_string(kMaxRegisterLines) +
                            " บรรทัด ยาวเกินกว่าทะเบียนจ่ายตรงจะมีได้ จึงไม่ได้นำข้อมูลเข้า",
                        file);
        lines.push_back(std::string_view(text).substr(start, std::min(end - start, kRowWidth)));
        start = next;
    }

    // A register print is cleaned as its rows are written; what the cleaning needs of the whole
    // print - the footer and the totals row - is found first.
    const bool print = std::any_of(lines.begin(), lines.end(),
                                   [](std::string_view l) { return begins_with(l, "PNSR"); });
    std::optional<std::string_view> footer, totals;
    if (print)
        for (std::string_view l : lines) {
            if (is_heading(l)) continue;
            footer = l;
            if (begins_with(l, totals_prefix())) totals = l;
        }
    auto kept = [&](std::string_view l) {
        return !print ||
               !(is_heading(l) || same_row(l, *footer) || begins_with(l, totals_prefix()) ||
                 l.find_first_not_of(' ') == std::string_view::npos);
    };

    const stdfs::path path = tmpexcel_file();
    store::FileScope scope;
    scope.keep_table(path);
    try {
        Table t = create_unwritten(path, store::tmpexcel_text_layout());
        const std::size_t f_tmp = t.field("tmp");
        t.reserve(lines.size());
        std::string row;
        for (std::string_view l : lines) {
            if (!kept(l)) continue;
            row.assign(l);
            if (print) std::erase(row, ',');  // thousands separators
            t.set_text(t.append_blank(), f_tmp,
                       stored == TextRows::AsChecked ? trimmed(row) : std::string_view(row));
        }
        const std::string totals_row(totals.value_or(std::string_view()));
        std::vector<std::string_view>().swap(lines);
        std::string().swap(text);  // the table holds the rows now
        if (totals) {
            // The persons are read here once for the comparison with the register's totals
            // row, exactly as Check will read them from these rows.
            std::vector<std::string_view> rows;
            rows.reserve(t.rows().size());
            for (RowId r : t.rows()) rows.push_back(trimmed(t.text_view(r, f_tmp)));
            ReadTotals read;
            text_persons(rows, [&read](const Person& p) { read.add(p); });
            check_totals(read, totals_row, file);
        }
        // Rows stored as Check keeps them are left to its save, its form of them the one written.
        if (stored == TextRows::AsRead) t.save();
        scope.commit();
        return t;
    } catch (...) {
        scope.rollback();  // closes every table and puts TmpExcel back
        throw;
    }
}

table::Table receive_workbook(const stdfs::path& file, bool save) {
    sheet::FileKind kind = sheet::sniff(file);
    if (kind != sheet::FileKind::Workbook)
        throw Error(ErrorKind::Layout, sheet::not_a_workbook_message(kind, file), file);
    const std::size_t columns = sheet::first_sheet_width(file);
    if (columns < kSheetColumns)
        throw Error(ErrorKind::Layout,
                    "แผ่นงานแรกของแฟ้ม " + file_shown(file) + " มีข้อมูลเพียง " +
                        std::to_string(columns) + " คอลัมน์ ไม่ใช่ทะเบียนจ่ายตรง (ต้องมีคอลัมน์ A ถึง AE)",
                    file);

    const stdfs::path path = tmpexcel_file();
    store::FileScope scope;
    scope.keep_table(path);
    const table::Layout full = store::tmpexcel_workbook_layout();
    // Only the sheet's columns A .. AE are read: the fields the reading computes start empty
    // whatever stands to the right of AE.
    // Made, widened and cleaned in memory: the steps' last pack is the one write of TmpExcel.
    Table t = create_unwritten(path, table::Layout(full.begin(), full.begin() + kSheetColumns));
    sheet::read_into_table(file, t);
    t.restructure_pending(full);
    workbook_steps(t, file);
    if (save) t.save();
    scope.commit();
    return t;
}

CheckResult check(table::Table& tmpexcel, FoxSave fox_save) {
    const stdfs::path excel_path = tmpexcel.path();
    const stdfs::path fox_path = tmpfox_file();
    store::FileScope scope;
    scope.keep_table(excel_path);
    scope.keep_table(fox_path);
    try {
        CheckResult result;
        const bool workbook = tmpexcel.has_field("b_no");
        // TmpFox is made in memory and written once, when it is whole.
        auto make_tmpfox = [&] {
            result.tmpfox = create_unwritten(fox_path, store::tmpfox_layout());
        };
        if (!workbook) {
            result.text_reading = true;
            const std::size_t f_tmp = tmpexcel.field("tmp");
            for (RowId r : tmpexcel.rows()) {
                const std::string_view stored = tmpexcel.text_view(r, f_tmp);
                const std::string_view text = trimmed(stored);  // the rows keep it trimmed
                if (text.size() != stored.size()) tmpexcel.set_text(r, f_tmp, std::string(text));
            }
            // Views into the table's records, read before the table changes again (its save
            // included: each reading saves TmpExcel, in its last form, once it is done with them).
            std::vector<std::string_view> rows;
            rows.reserve(tmpexcel.rows().size());
            for (RowId r : tmpexcel.rows()) rows.push_back(tmpexcel.text_view(r, f_tmp));
            if (has_long_row(rows)) {
                // Each person goes into TmpFox as it is read: the persons are never all held
                // beside the table.
                make_tmpfox();
                result.tmpfox.reserve(rows.size());
                PersonRows out(result.tmpfox);
                single_line_persons(rows, [&out](const Person& p) { out.write(p); });
                rows.clear();
                if (fox_save == FoxSave::Now) tmpexcel.save();
            } else {
                const std::vector<Numbered> numbers = number_rows(rows);
                const std::vector<Person> persons = multi_line_persons(rows, numbers);
                rows.clear();
                if (!tmpexcel.has_field("seq_no"))
                    tmpexcel.restructure_pending(store::tmpexcel_numbered_layout());
                const std::size_t f_no = tmpexcel.field("seq_no"), f_id = tmpexcel.field("seq_id");
                const std::vector<RowId> ids = tmpexcel.rows();
                for (std::size_t i = 0; i < ids.size(); ++i) {
                    tmpexcel.set_text(ids[i], f_no,
                                      digits(static_cast<std::size_t>(numbers[i].no), 2));
                    tmpexcel.set_text(ids[i], f_id, digits(numbers[i].person, 5));
                    if (numbers[i].no > 15) tmpexcel.delete_row(ids[i]);
                }
                if (fox_save == FoxSave::Now) tmpexcel.save();
                make_tmpfox();
                write_persons(result.tmpfox, persons);
            }
        } else {
            make_tmpfox();
            copy_workbook_rows(result.tmpfox, tmpexcel);
        }
        refuse_control_bytes(result.tmpfox);

        const std::size_t f_pcode = result.tmpfox.field("pcode");
        if (!result.tmpfox.locate(
                [&](const Table& t, RowId r) { return !trim(t.text(r, f_pcode)).empty(); }))
            throw Error(ErrorKind::Layout,
                        "ไม่พบรายชื่อผู้รับเงินที่มีเลขประจำตัวประชาชนในแฟ้มที่รับมา "
                        "แฟ้มนี้ไม่ใช่ทะเบียนจ่ายตรง",
                        excel_path);

        // The second run completes the names whose title stood apart from the given name.
        bsettitle2(result.tmpfox);
        bsettitle2(result.tmpfox);
        if (fox_save == FoxSave::Now) result.tmpfox.save();
        result.incomplete = count_incomplete(result.tmpfox);
        scope.commit();
        return result;
    } catch (...) {
        scope.rollback();  // closes every table and puts both files back
        try {
            tmpexcel = Table::open(excel_path, table::OpenMode::Exclusive);
        } catch (...) {
            // The first error is the one to report.
        }
        throw;
    }
}

std::optional<Satang> parse_amount(std::string_view text) {
    if (text.find_first_not_of(' ') == std::string_view::npos) return Satang{0};
    return money::parse(text);
}

LeadingNumber leading_number(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';

    constexpr int kMaxDigits = 15;  // beyond any register amount; more is "10000 or more"
    Satang whole = 0;
    int whole_digits = 0;
    bool huge = false;
    for (; i < text.size(); ++i) {
        if (is_digit(text[i])) {
            if (++whole_digits > kMaxDigits)
                huge = true;
            else
                whole = whole * 10 + (text[i] - '0');
        } else if (text[i] == ',' && whole_digits > 0 && i + 1 < text.size() &&
                   is_digit(text[i + 1])) {
            continue;
        } else {
            break;
        }
    }
    int decimals[3] = {0, 0, 0};
    int frac_digits = 0;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && is_digit(text[i]); ++i)
            if (frac_digits < 3) decimals[frac_digits++] = text[i] - '0';
    }
    if (whole_digits == 0 && frac_digits == 0) return {};  // no number at the start: 0
    LeadingNumber out;
    if (huge) {
        out.below_10000 = false;  // far beyond any amount: the row is ignored
        return out;
    }
    Satang satang = whole * 100 + decimals[0] * 10 + decimals[1];
    if (decimals[2] >= 5) ++satang;  // half away from zero, on the magnitude
    out.below_10000 = negative || whole < 10000;
    out.satang = negative ? -satang : satang;
    return out;
}

bool is_incomplete(const table::Table& tmpfox, table::RowId row) {
    const Satang balance = tmpfox.money(row, tmpfox.field("balance"));
    const Satang debit = tmpfox.money(row, tmpfox.field("debit"));
    const Satang credit = tmpfox.money(row, tmpfox.field("credit"));
    return balance != debit - credit;
}

std::size_t count_incomplete(const table::Table& tmpfox) {
    const table::FieldReader balance = tmpfox.reader(tmpfox.field("balance"));
    const table::FieldReader debit = tmpfox.reader(tmpfox.field("debit"));
    const table::FieldReader credit = tmpfox.reader(tmpfox.field("credit"));
    std::size_t n = 0;
    for (RowId r : tmpfox.rows())
        if (balance.money(r) != debit.money(r) - credit.money(r)) ++n;
    return n;
}

void delete_working_tables() {
    for (const stdfs::path& path : {tmpexcel_file(), tmpfox_file()}) {
        require_closed(path);
        fs::current().remove(path);
    }
}

}  // namespace kelvara::registers
