// Made-up ledger rows for the benchmarks: Thai names and baht amounts drawn from a small
// deterministic generator. bench/py_bench.py draws exactly the same rows (same generator, same word
// lists), so the Python writers are timed on the same content as ours.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/cp874.h"
#include "table/table.h"

namespace kelvara::bench {

// The ledger's first-run layout, as the catalogue gives it.
inline table::Layout ledger_layout() {
    using table::Field;
    table::Layout l = {Field::C("pcode", 13),     Field::C("tmp", 1),
                       Field::C("name", 40),      Field::N("debit", 15, 2),
                       Field::N("credit", 15, 2), Field::N("balance", 15, 2)};
    for (const char* d : {"d01", "d02", "d03", "d04", "d05", "d06", "d07"})
        l.push_back(Field::N(d, 12, 2));
    for (const char* p : {"p01", "p02", "p03", "p04"}) l.push_back(Field::N(p, 12, 2));
    for (Field f :
         {Field::C("btype", 3), Field::C("bcode", 3), Field::C("bankid", 15), Field::C("title", 3),
          Field::C("fname", 40), Field::C("lname", 30), Field::C("seq_id", 5), Field::C("m01", 1)})
        l.push_back(f);
    return l;
}

// A 64-bit linear congruential generator; next(n) is uniform enough in [0, n) for test data.
class Rng {
  public:
    explicit Rng(std::uint64_t seed) : x_(seed) {}
    std::uint64_t next(std::uint64_t n) {
        x_ = x_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return (x_ >> 33) % n;
    }

  private:
    std::uint64_t x_;
};

// One ledger row: text in CP874, amounts in satang, in layout order.
struct LedgerRow {
    std::string pcode, tmp, name;
    std::int64_t debit = 0, credit = 0, balance = 0;
    std::int64_t d[7] = {}, p[4] = {};
    std::string btype, bcode, bankid, title, fname, lname, seq_id, m01;
};

inline const std::vector<std::string_view>& first_names() {
    static const std::vector<std::string_view> v = {
        "สมชาย", "สมศรี",    "ประเสริฐ", "บุญมี",    "วิไลวรรณ", "สุนทร",  "กัลยา",  "ทองใบ",
        "ประยูร", "จันทร์เพ็ญ", "เฉลิมพล",  "นงลักษณ์", "สุรพล",    "พิมพ์ใจ", "อำนวย", "ศรีสุดา"};
    return v;
}

inline const std::vector<std::string_view>& last_names() {
    static const std::vector<std::string_view> v = {
        "ใจดี",    "ศรีสวัสดิ์", "บุญประเสริฐ", "แก้วมณี",   "ทองคำ", "รุ่งเรือง", "วงศ์ไทย", "สุขสันต์",
        "พรหมมา", "ชัยมงคล", "อินทร์แก้ว",   "เพชรรัตน์", "มั่นคง",  "ปัญญาดี",  "ศักดิ์สิทธิ์", "นาคสวัสดิ์"};
    return v;
}

// Title codes and their texts.
inline const std::vector<std::pair<std::string_view, std::string_view>>& titles() {
    static const std::vector<std::pair<std::string_view, std::string_view>> v = {
        {"001", "นาย"}, {"002", "นาง"}, {"003", "นางสาว"}};
    return v;
}

inline std::string digits(Rng& rng, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + rng.next(10));
    return s;
}

inline std::string zero_padded(std::uint64_t v, int width) {
    std::string s = std::to_string(v);
    return std::string(static_cast<std::size_t>(width) - s.size(), '0') + s;
}

// `count` rows, the same for the same count.
inline std::vector<LedgerRow> ledger_rows(std::size_t count) {
    std::vector<std::string> fnames, lnames, title_texts;
    for (auto n : first_names()) fnames.push_back(cp874::tis(n));
    for (auto n : last_names()) lnames.push_back(cp874::tis(n));
    for (auto& t : titles()) title_texts.push_back(cp874::tis(t.second));

    Rng rng(20240101);
    std::vector<LedgerRow> rows(count);
    for (std::size_t i = 0; i < count; ++i) {
        LedgerRow& r = rows[i];
        r.pcode = "3" + digits(rng, 12);
        r.tmp = rng.next(10) == 0 ? "1" : "";
        std::size_t t = rng.next(titles().size());
        std::size_t f = rng.next(fnames.size());
        std::size_t l = rng.next(lnames.size());
        r.title = std::string(titles()[t].first);
        r.fname = fnames[f];
        r.lname = lnames[l];
        r.name = title_texts[t] + fnames[f] + "  " + lnames[l];
        r.d[0] = 800000 + static_cast<std::int64_t>(rng.next(5000000));  // pension, 8,000 .. 58,000
        for (int k = 1; k < 7; ++k)
            r.d[k] = rng.next(4) == 0 ? static_cast<std::int64_t>(rng.next(300000)) : 0;
        for (int k = 0; k < 4; ++k)
            r.p[k] = rng.next(3) == 0 ? static_cast<std::int64_t>(rng.next(200000)) : 0;
        for (auto v : r.d) r.debit += v;
        for (auto v : r.p) r.credit += v;
        r.balance = r.debit - r.credit;
        r.btype = "GSB";
        r.bcode = zero_padded(rng.next(1000), 3);
        r.bankid = digits(rng, 12);
        r.seq_id = zero_padded((i + 1) % 100000, 5);
        r.m01 = "";
    }
    return rows;
}

// Writes `r` into row `row` of a table in ledger_layout() (field indexes in layout order).
inline void put_row(table::Table& t, table::RowId row, const LedgerRow& r) {
    t.set_text(row, 0, r.pcode);
    t.set_text(row, 1, r.tmp);
    t.set_text(row, 2, r.name);
    t.set_money(row, 3, r.debit);
    t.set_money(row, 4, r.credit);
    t.set_money(row, 5, r.balance);
    for (std::size_t k = 0; k < 7; ++k) t.set_money(row, 6 + k, r.d[k]);
    for (std::size_t k = 0; k < 4; ++k) t.set_money(row, 13 + k, r.p[k]);
    t.set_text(row, 17, r.btype);
    t.set_text(row, 18, r.bcode);
    t.set_text(row, 19, r.bankid);
    t.set_text(row, 20, r.title);
    t.set_text(row, 21, r.fname);
    t.set_text(row, 22, r.lname);
    t.set_text(row, 23, r.seq_id);
    t.set_text(row, 24, r.m01);
}

}  // namespace kelvara::bench
