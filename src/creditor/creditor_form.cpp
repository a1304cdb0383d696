#include "creditor/creditor_form.h"

#include <cstdio>
#include <optional>
#include <unordered_map>

#include "base/cp874.h"
#include "base/error.h"
#include "base/paths.h"
#include "base/text.h"
#include "base/thaidate.h"
#include "ledger/ledger.h"
#include "sheet/workbook.h"
#include "sheet/xls_writer.h"
#include "store/fields.h"
#include "store/journal.h"
#include "store/store.h"

namespace kelvara::creditor {

namespace {

using table::RowId;
using table::Table;

using text::upper;

// The item total of each catalogue entry, by code as stored (trimmed).
std::unordered_map<std::string, money::Satang> item_totals(const Table& bdesc) {
    std::unordered_map<std::string, money::Satang> totals;
    const std::size_t dcode = bdesc.field("dcode");
    const std::size_t money = bdesc.field("money");
    for (RowId r : bdesc.rows())
        totals.emplace(text::trim(bdesc.text(r, dcode)), bdesc.money(r, money));
    return totals;
}

// The number of the k-th creditor (1-based) without its leading zero, as the headings show it.
std::string plain_number(std::size_t k) { return std::to_string(k); }

// First characters of `s`, at most `n` (CP874: one byte a character).
std::string cut(std::string_view s, std::size_t n) { return std::string(s.substr(0, n)); }

}  // namespace

bool is_creditor_item(std::string_view dcode) {
    std::string code = upper(text::trim(dcode));
    return code.size() == 3 && code[0] == 'P' && code != "P01";
}

std::size_t give_own_codes(Table& bdesc) {
    const std::size_t dcode = bdesc.field("dcode");
    const std::size_t mcode = bdesc.field("mcode");
    std::size_t changed = 0;
    for (RowId r : bdesc.rows()) {
        if (text::trim(bdesc.text(r, mcode)).size() == 3) continue;
        bdesc.set_text(r, mcode, text::trim(bdesc.text(r, dcode)));
        ++changed;
    }
    return changed;
}

std::vector<Creditor> number_creditors(const Table& bdesc) {
    const std::size_t dcode_f = bdesc.field("dcode");
    const std::size_t mcode_f = bdesc.field("mcode");
    const std::size_t ddesc_f = bdesc.field("ddesc");
    const std::size_t money_f = bdesc.field("money");
    std::vector<Creditor> creditors;
    std::unordered_map<std::string, std::size_t> by_main;  // main item code -> index
    for (RowId r : bdesc.rows()) {
        std::string code = text::trim(bdesc.text(r, dcode_f));
        if (!is_creditor_item(code) || text::trim(bdesc.text(r, mcode_f)) != code) continue;
        Creditor c;
        char number[8];
        std::snprintf(number, sizeof number, "N%02zu", creditors.size() + 1);
        c.number = number;
        c.dcode = code;
        c.ddesc = text::trim(bdesc.text(r, ddesc_f));
        c.marked = bdesc.money(r, money_f) > 0;
        by_main.emplace(code, creditors.size());
        creditors.push_back(std::move(c));
    }
    // Joined items in catalogue order: a later one naming the same main creditor replaces the
    // earlier, so the last one wins.
    for (RowId r : bdesc.rows()) {
        std::string code = text::trim(bdesc.text(r, dcode_f));
        std::string main = text::trim(bdesc.text(r, mcode_f));
        if (!is_creditor_item(code) || main == code) continue;
        auto it = by_main.find(main);
        if (it != by_main.end()) creditors[it->second].dcode2 = code;
    }
    return creditors;
}

std::vector<const Creditor*> Listing::marked() const {
    std::vector<const Creditor*> out;
    for (const Creditor& c : creditors)
        if (c.marked) out.push_back(&c);
    return out;
}

std::vector<const PersonLine*> Listing::owing() const {
    std::vector<const PersonLine*> out;
    for (const PersonLine& p : persons)
        if (p.credit != 0) out.push_back(&p);
    return out;
}

std::vector<const Creditor*> Listing::beyond_form() const {
    std::vector<const Creditor*> out;
    for (std::size_t k = kFormCreditors; k < creditors.size(); ++k)
        if (creditors[k].marked) out.push_back(&creditors[k]);
    return out;
}

Listing build_listing(const Table& bdesc, const Table& ledger, std::string_view chaname,
                      NameForm names) {
    Listing listing;
    listing.creditors = number_creditors(bdesc);
    listing.chaname = text::trim(chaname);
    const auto totals = item_totals(bdesc);

    // The ledger column of an item that counts this month: its total is above 0 and the ledger
    // has the column. Anything else counts as 0.
    auto column_of = [&](const std::string& code) -> std::optional<std::size_t> {
        if (code.empty()) return std::nullopt;
        auto t = totals.find(code);
        if (t == totals.end() || t->second <= 0) return std::nullopt;
        return ledger.find_field(code);
    };
    struct Columns {
        std::optional<std::size_t> main, joined;
    };
    std::vector<Columns> columns;
    for (const Creditor& c : listing.creditors)
        columns.push_back(c.marked ? Columns{column_of(c.dcode), column_of(c.dcode2)} : Columns{});

    const std::size_t pcode = ledger.field("pcode");
    const std::size_t name = ledger.field("name");
    const std::size_t fname = ledger.field("fname");
    const std::size_t lname = ledger.field("lname");
    std::size_t position = 0;
    for (RowId r : ledger.rows()) {
        PersonLine p;
        p.seq = std::to_string(++position);
        p.pcode = text::trim(ledger.text(r, pcode));
        p.fname = text::trim(ledger.text(r, fname));
        p.lname = text::trim(ledger.text(r, lname));
        p.name = names == NameForm::Plain ? p.fname + "  " + p.lname : ledger.text(r, name);
        p.amounts.reserve(columns.size());
        for (const Columns& c : columns) {
            money::Satang amount = 0;
            if (c.main) amount += ledger.money(r, *c.main);
            if (c.joined) amount += ledger.money(r, *c.joined);
            p.amounts.push_back(amount);
            p.credit += amount;
        }
        listing.persons.push_back(std::move(p));
    }
    return listing;
}

stdfs::path creditor_list_file(std::string_view yymm) {
    return paths::child(store::month_folder(yymm), "BDesc_" + std::string(yymm) + ".xls");
}

stdfs::path person_list_file(std::string_view yymm) {
    return paths::child(store::month_folder(yymm), "BSala_" + std::string(yymm) + ".xls");
}

stdfs::path form_file(std::string_view yymm) {
    return paths::child(store::month_folder(yymm), "สรจ6_" + std::string(yymm) + ".xls");
}

void write_creditor_list(const Listing& listing, const stdfs::path& xls) {
    sheet::XlsWriter sheet("TmpDesc");
    const char* fixed[] = {"SEQ_ID", "NAME", "PCODE", "CHANAME", "CREDIT"};
    const char* headings[] = {"ลำดับที่", "ชื่อ - นามสกุล", "เลขประจำตัวประชาชน", "จังหวัด", "รวมเป็นเงิน"};
    std::uint32_t col = 0;
    for (; col < 5; ++col) {
        sheet.set_text(0, col, fixed[col]);
        sheet.set_text(1, col, cp874::tis(headings[col]));
    }
    for (std::size_t k = 0; k < listing.creditors.size(); ++k) {
        const Creditor& c = listing.creditors[k];
        if (!c.marked) continue;
        sheet.set_text(0, col, c.number);
        sheet.set_text(1, col, cp874::tis("เจ้าหนี้รายที่") + plain_number(k + 1));
        sheet.set_text(2, col, cut(c.ddesc, 20));
        ++col;
    }
    sheet.save(xls);
}

stdfs::path write_person_list(const Listing& listing, const stdfs::path& xls) {
    sheet::Workbook sheet("TmpRep");
    const char* fixed[] = {"SEQ_ID", "NAME", "PCODE", "CHANAME", "CREDIT"};
    for (std::uint32_t col = 0; col < 5; ++col) sheet.set_text(0, col, fixed[col]);
    std::vector<std::size_t> marked;
    for (std::size_t k = 0; k < listing.creditors.size(); ++k)
        if (listing.creditors[k].marked) {
            sheet.set_text(0, static_cast<std::uint32_t>(5 + marked.size()),
                           listing.creditors[k].number);
            marked.push_back(k);
        }
    std::uint32_t row = 1;
    for (const PersonLine* p : listing.owing()) {
        sheet.set_text(row, 0, p->seq);
        sheet.set_text(row, 1, p->name);
        sheet.set_text(row, 2, p->pcode);
        sheet.set_text(row, 3, listing.chaname);
        sheet.set_scaled(row, 4, p->credit, 2);
        for (std::size_t i = 0; i < marked.size(); ++i)
            sheet.set_scaled(row, static_cast<std::uint32_t>(5 + i), p->amounts[marked[i]], 2);
        ++row;
    }
    return sheet.save(xls);
}

stdfs::path write_form(const Listing& listing, std::string_view office_name, std::string_view yymm,
                       const stdfs::path& xls) {
    if (!store::is_month(yymm))
        throw Error(ErrorKind::Invalid, "เดือนทำงานไม่ถูกต้อง: " + cp874::to_utf8(yymm));
    const int month = (yymm[2] - '0') * 10 + (yymm[3] - '0');
    const std::vector<const PersonLine*> persons = listing.owing();
    // Rows 1..6 of headings, one row per person, an empty row and the three signature lines.
    sheet::Workbook sheet("Sheet1");
    const double widths[16] = {12, 28, 17, 15, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12};
    for (std::uint32_t c = 0; c < 16; ++c) sheet.set_column_width(c, widths[c]);
    auto put = [&](std::uint32_t row, std::uint32_t col, std::string_view utf8) {
        sheet.set_text(row, col, cp874::tis(utf8));
    };
    enum : std::uint32_t { A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P };

    put(0, A, "แบบแจ้งรายการเจ้าหนี้ของผู้รับเบี้ยหวัดบำนาญปกติ ของส่วนราชการผู้เบิก");
    put(0, P, "(แบบ สรจ.6)");
    put(1, A, "ประจำเดือน");
    sheet.set_text(1, B, thai_month_name(month));
    put(1, C, "พ.ศ.");
    sheet.set_text(1, D, "25" + std::string(yymm.substr(0, 2)));
    put(2, A, "รหัสหน่วยงาน");
    sheet.set_text(2, B, "20004");
    put(2, C, "ชื่อส่วนราชการผู้เบิก");
    sheet.set_text(2, D, text::trim(office_name));
    put(3, A, "กรม");
    put(3, B, "สพฐ.");
    put(3, C, "กระทรวง");
    put(3, D, "ศึกษาธิการ");
    for (std::uint32_t row : {1u, 2u, 3u})
        for (std::uint32_t col : {B, D}) sheet.set_font_color(row, col, 0x0000FF);
    put(4, A, "ลำดับที่");
    put(4, B, "ชื่อ-นามสกุล");
    put(4, C, "เลขประจำตัวประชาชน");
    put(4, D, "จังหวัด");
    put(4, E, "รวมเป็นเงิน");
    put(4, F,
        "รายการที่ผู้รับบำเหน็จบำนาญปกติทำความตกลงยินยอมไว้กับส่วนราชการผู้เบิก"
        "ให้หักบำเหน็จบำนาญปกติเพื่อชำระหนี้ให้แก่บุคคลที่สาม");
    for (std::size_t k = 0; k < kFormCreditors; ++k) {
        const std::uint32_t col = F + static_cast<std::uint32_t>(k);
        if (k < listing.creditors.size() && listing.creditors[k].marked)
            sheet.set_text(5, col, listing.creditors[k].ddesc);
        else
            sheet.set_text(5, col, cp874::tis("เจ้าหนี้รายที่") + plain_number(k + 1));
    }
    put(5, P, "หมายเหตุ");

    std::uint32_t row = 6;
    for (const PersonLine* p : persons) {
        sheet.set_text(row, A, p->seq);
        sheet.set_text(row, B, p->name);
        sheet.set_text(row, C, p->pcode);
        sheet.set_text(row, D, listing.chaname);
        sheet.set_scaled(row, E, p->credit, 2);
        for (std::size_t k = 0; k < kFormCreditors; ++k) {
            money::Satang amount = k < p->amounts.size() ? p->amounts[k] : 0;
            sheet.set_scaled(row, F + static_cast<std::uint32_t>(k), amount, 2);
        }
        ++row;
    }
    const std::uint32_t n = static_cast<std::uint32_t>(persons.size());
    sheet.set_text(
        7 + n, K,
        cp874::tis("ลงชื่อ") + "    " + std::string(35, '_') + "     " + cp874::tis("ผู้เบิก"));
    sheet.set_text(8 + n, K, std::string(14, ' ') + "(" + std::string(34, '_') + " )");
    sheet.set_text(9 + n, K, cp874::tis("ตำแหน่ง") + "   " + std::string(35, '_'));
    return sheet.save(xls);
}

void prepare_tables(Table& bdesc, Table& ledger) {
    store::FileScope scope;
    scope.keep_table(bdesc.path());
    scope.keep_table(ledger.path());
    if (give_own_codes(bdesc) > 0) bdesc.save();
    ledger::recompute_person_totals(ledger, bdesc);
    scope.commit();
}

void join_item(Table& bdesc, RowId row, std::string_view main_code) {
    bdesc.set_text(row, store::fields::bdesc::mcode, main_code);
}

void save_assignments(Table& bdesc) {
    store::FileScope scope;
    scope.keep_table(bdesc.path());
    bdesc.save();
    scope.commit();
}

ListExport export_lists(Table& bdesc, const Table& ledger, std::string_view chaname, NameForm names,
                        std::string_view yymm) {
    const stdfs::path list_file = creditor_list_file(yymm);
    const stdfs::path person_file = person_list_file(yymm);
    store::FileScope scope;
    if (bdesc.has_pending()) {
        scope.keep_table(bdesc.path());
        bdesc.save();
    }
    ListExport out;
    out.listing = build_listing(bdesc, ledger, chaname, names);
    scope.keep(list_file);
    for (const stdfs::path& p : sheet::workbook_names(person_file)) scope.keep(p);
    write_creditor_list(out.listing, list_file);
    out.person_written = write_person_list(out.listing, person_file);
    scope.commit();
    return out;
}

}  // namespace kelvara::creditor
