#include "base/thaidate.h"

#include <array>
#include <cstdio>

#include "base/cp874.h"

namespace kelvara {

namespace {

// The Thai words are written here in UTF-8 and converted to CP874 once, on first use.
constexpr std::array<std::string_view, 12> kMonthNames = {
    "มกราคม",  "กุมภาพันธ์", "มีนาคม",  "เมษายน", "พฤษภาคม",  "มิถุนายน",
    "กรกฎาคม", "สิงหาคม",  "กันยายน", "ตุลาคม",  "พฤศจิกายน", "ธันวาคม"};
constexpr std::array<std::string_view, 12> kMonthAbbreviations = {"ม.ค.", "ก.พ.", "มี.ค.", "เม.ย.",
                                                                  "พ.ค.", "มิ.ย.", "ก.ค.", "ส.ค.",
                                                                  "ก.ย.", "ต.ค.", "พ.ย.", "ธ.ค."};
constexpr std::array<std::string_view, 7> kDayNames = {"อาทิตย์",  "จันทร์", "อังคาร", "พุธ",
                                                       "พฤหัสบดี", "ศุกร์",  "เสาร์"};

template <std::size_t N>
std::array<std::string, N> to_cp874(const std::array<std::string_view, N>& words) {
    std::array<std::string, N> out;
    for (std::size_t i = 0; i < N; ++i) out[i] = cp874::from_utf8(words[i]);
    return out;
}

const std::array<std::string, 12>& month_names() {
    static const auto names = to_cp874(kMonthNames);
    return names;
}
const std::array<std::string, 12>& month_abbreviations() {
    static const auto names = to_cp874(kMonthAbbreviations);
    return names;
}
const std::array<std::string, 7>& day_names() {
    static const auto names = to_cp874(kDayNames);
    return names;
}

// Words of num2thi, UTF-8; the whole text is converted once at the end.
constexpr std::array<std::string_view, 10> kDigitWords = {"",   "หนึ่ง", "สอง", "สาม", "สี่",
                                                          "ห้า", "หก",  "เจ็ด", "แปด", "เก้า"};
// Position words of the ten baht positions, thousand-millions first. The millions are a group of
// their own: the first three positions count thousands, hundreds and tens of millions, the fourth
// closes the group with ล้าน.
constexpr std::array<std::string_view, 10> kPositionWords = {"พัน",  "ร้อย", "สิบ",  "ล้าน", "แสน",
                                                             "หมื่น", "พัน",  "ร้อย", "สิบ",  ""};
constexpr std::string_view kEd = "เอ็ด";
constexpr std::string_view kYi = "ยี่";

constexpr money::Satang kNum2thiLimit = 999'999'999'999;  // 9,999,999,999.99 baht

}  // namespace

std::string thai_month_name(int month, bool abbreviated) {
    if (month < 1 || month > 12) return {};
    return abbreviated ? month_abbreviations()[month - 1] : month_names()[month - 1];
}

std::string thidate(const Date& date, int format) {
    if (!date.valid()) return {};
    const std::string day = std::to_string(date.day);
    const std::string year = std::to_string(buddhist_year(date.year));
    switch (format) {
        case 1:
            return day + ' ' + thai_month_name(date.month) + ' ' + year;
        case 2:
            return thai_month_name(date.month);
        case 3:
            return thai_month_name(date.month, true);
        case 4:
            return cp874::from_utf8("วัน") + day_names()[date.weekday()];
        case 5:
            return day + ' ' + thai_month_name(date.month, true) + ' ' + year;
        case 6: {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%d/%d/%5d", date.day, date.month,
                          buddhist_year(date.year));
            return buf;
        }
        default:
            return {};
    }
}

std::string num2thi(money::Satang amount) {
    if (amount <= 0 || amount > kNum2thiLimit) return {};
    // Three amounts have fixed texts on the payment documents.
    if (amount == 100) return cp874::from_utf8("หนึ่งบาทถ้วน");
    if (amount == 101) return cp874::from_utf8("หนึ่งบาทหนึ่งสตางค์");
    if (amount == 1) return cp874::from_utf8("หนึ่งสตางค์");

    // Twelve positions, right-aligned, -1 for the empty positions in front: ten baht digits
    // (index 0 = thousand-millions .. 9 = units), then ten-satang and satang.
    std::array<int, 12> digit;
    digit.fill(-1);
    money::Satang rest = amount;
    for (int p = 11; p >= 0 && rest > 0; --p) {
        digit[p] = static_cast<int>(rest % 10);
        rest /= 10;
    }

    std::string words;
    for (int p = 0; p < 10; ++p) {
        const int d = digit[p];
        if (d < 0) continue;
        const bool tens = p == 2 || p == 8;
        if (d == 0) {
            if (p == 3) words += kPositionWords[3];
            continue;
        }
        if (d == 1) {
            if (p == 9 && digit[8] > 0) {
                words += kEd;
            } else if (p == 3 && amount >= 200'000'000) {
                words += kEd;
            } else if (!tens) {
                words += kDigitWords[1];
            }
        } else if (d == 2 && tens) {
            words += kYi;
        } else {
            words += kDigitWords[d];
        }
        words += kPositionWords[p];
    }
    if (amount >= 100) words += "บาท";

    const int ten_satang = digit[10] < 0 ? 0 : digit[10];
    const int satang = digit[11];
    if (ten_satang == 0 && satang == 0) {
        words += "ถ้วน";
    } else {
        if (ten_satang == 2) {
            words += kYi;
        } else if (ten_satang >= 3) {
            words += kDigitWords[ten_satang];
        }
        if (ten_satang > 0) words += "สิบ";
        if (satang > 0) words += satang == 1 && ten_satang > 0 ? kEd : kDigitWords[satang];
        words += "สตางค์";
    }
    return cp874::from_utf8(words);
}

std::string thaidate(const Date& date) {
    if (!date.valid()) return {};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", date.day, date.month,
                  buddhist_year(date.year));
    return buf;
}

namespace {

// A day or month field of two characters: one or two digits, a blank allowed in front
// (" 2" as well as "02"). -1 when it is no number.
int two_digit_field(std::string_view s) {
    if (s.size() != 2) return -1;
    if (s[0] == ' ') s.remove_prefix(1);
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

}  // namespace

Date EnglishDate(std::string_view text) {
    // Text fields come padded with blanks; the year is read from the last four characters that
    // are not padding.
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.size() < 10) return {};
    const std::string_view head = text.substr(0, 6);  // dd/mm/
    const std::string_view tail = text.substr(text.size() - 4);
    if (head[2] != '/' || head[5] != '/') return {};
    const int day = two_digit_field(head.substr(0, 2));
    const int month = two_digit_field(head.substr(3, 2));
    int year = 0;
    for (char c : tail) {
        if (c < '0' || c > '9') return {};
        year = year * 10 + (c - '0');
    }
    if (day < 0 || month < 0) return {};
    Date d{christian_year(year), month, day};
    return d.valid() ? d : Date{};
}

}  // namespace kelvara
