#include "yearend/documents.h"

#include "base/clock.h"
#include "base/cp874.h"
#include "base/error.h"
#include "base/fs.h"
#include "base/text.h"
#include "base/thaidate.h"
#include "sheet/workbook.h"
#include "sheet/xls_writer.h"
#include "store/store.h"

namespace kelvara::yearend {

namespace {

using reports::Value;

std::map<std::string, std::string> payer_params(const Payer& payer, int year) {
    return {{"office", payer.name},
            {"tax_no", payer.tax_no},
            {"office_address", payer.address},
            {"year", std::to_string(year)},
            {"date", cp874::to_utf8(thidate(clock::today(), 1))}};
}

reports::Report report_of(const std::string& layout, reports::Rows rows,
                          std::map<std::string, std::string> params, std::string file_name) {
    reports::Report r;
    r.layout = reports::load_layout(layout);
    r.data = std::move(rows);
    r.params = std::move(params);
    r.folder = store::install_folder();
    r.file_name = std::move(file_name);
    return r;
}

// A person's part of the year: "มกราคม - ธันวาคม 2569" over the months the person is in.
std::string months_paid(const PersonYear& p, int year) {
    int first = 0, last = 0;
    for (int m = 1; m <= 12; ++m)
        if (p.in[static_cast<std::size_t>(m - 1)]) {
            if (!first) first = m;
            last = m;
        }
    if (!first) return std::to_string(year);
    const std::string a = cp874::to_utf8(thai_month_name(first)),
                      b = cp874::to_utf8(thai_month_name(last));
    return (first == last ? a : a + " - " + b) + " " + std::to_string(year);
}

// Writes the listing's cells with either writer (they share the calls).
template <class Writer>
void fill_listing(Writer& w, const YearTotals& totals) {
    const char* heads[] = {"ลำดับ",      "เลขประจำตัวประชาชน", "ชื่อ - นามสกุล", "หน่วยงาน",
                           "จำนวนเดือน", "เงินได้ที่จ่าย",         "ภาษีที่หัก"};
    const double widths[] = {7, 18, 32, 9, 10, 15, 13};
    for (std::uint32_t c = 0; c < 7; ++c) {
        w.set_text(0, c, cp874::from_utf8(heads[c]));
        w.set_column_width(c, widths[c]);
    }
    std::uint32_t row = 1;
    for (const PersonYear& p : totals.persons) {
        w.set_number(row, 0, row, 0);
        w.set_text(row, 1, p.id_number);
        w.set_text(row, 2, cp874::from_utf8(p.name));
        w.set_text(row, 3, p.scode);
        w.set_number(row, 4, p.months(), 0);
        w.set_scaled(row, 5, p.income_total, 2);
        w.set_scaled(row, 6, p.tax_total, 2);
        ++row;
    }
    w.set_text(row, 2, cp874::from_utf8("รวมทั้งสิ้น"));
    w.set_scaled(row, 5, totals.income_total, 2);
    w.set_scaled(row, 6, totals.tax_total, 2);
}

bool has_extension(const std::filesystem::path& file, const char* ext) {
    return text::lower(file.extension().string()) == ext;
}

}  // namespace

std::string baht_words(money::Satang amount) {
    if (amount == 0) return "ศูนย์บาทถ้วน";
    return cp874::to_utf8(num2thi(amount));
}

std::vector<const PersonYear*> select(const YearTotals& totals, const Selection& selection) {
    std::vector<const PersonYear*> out;
    const std::string code = text::trim(selection.code);
    for (const PersonYear& p : totals.persons) {
        // A person by the person code or by the identification number the register holds.
        if (selection.kind == Selection::Kind::Person && p.pcode != code && p.id_number != code)
            continue;
        if (selection.kind == Selection::Kind::Unit && p.scode != code) continue;
        out.push_back(&p);
    }
    if (out.empty()) {
        const std::string year = std::to_string(totals.year);
        switch (selection.kind) {
            case Selection::Kind::Person:
                throw Error(ErrorKind::NotFound,
                            "ไม่พบเลขประจำตัว " + code + " ในข้อมูลสำรองของปี " + year);
            case Selection::Kind::Unit:
                throw Error(ErrorKind::NotFound,
                            "ไม่มีบุคคลของหน่วยงาน " + code + " ในข้อมูลสำรองของปี " + year);
            case Selection::Kind::All:
                throw Error(ErrorKind::NotFound, "ข้อมูลสำรองของปี " + year + " ไม่มีบุคคลเลย");
        }
    }
    return out;
}

reports::Report certificates_report(const YearTotals& totals, const Payer& payer,
                                    const Selection& selection) {
    reports::Rows rows;
    rows.fields = {"SEQ",    "PCODE",  "IDNO", "NAME",         "ADDRESS",
                   "MONTHS", "INCOME", "TAX",  "INCOME_WORDS", "TAX_WORDS"};
    const std::vector<const PersonYear*> persons = select(totals, selection);
    rows.rows.reserve(persons.size());
    std::size_t seq = 0;
    for (const PersonYear* p : persons)
        rows.rows.push_back(
            {std::to_string(++seq), p->pcode, p->id_number, p->name,
             std::string(
                 "........................................................................"),
             months_paid(*p, totals.year), p->income_total, p->tax_total,
             baht_words(p->income_total), baht_words(p->tax_total)});
    std::string name = "year50_" + std::to_string(totals.year);
    if (selection.kind != Selection::Kind::All) name += "_" + text::trim(selection.code);
    return report_of("year50", std::move(rows), payer_params(payer, totals.year), name + ".pdf");
}

reports::Report listing_report(const YearTotals& totals, const Payer& payer) {
    reports::Rows rows;
    rows.fields = {"IDNO", "NAME", "SCODE", "MONTHS", "INCOME", "TAX"};
    rows.rows.reserve(totals.persons.size());
    for (const PersonYear& p : totals.persons)
        rows.rows.push_back({p.id_number, p.name, p.scode, std::to_string(p.months()),
                             p.income_total, p.tax_total});
    auto params = payer_params(payer, totals.year);
    // The missing months in short, to fit a heading line.
    std::string missing;
    for (int m : totals.missing) missing += " " + cp874::to_utf8(thai_month_name(m, true));
    params["notice"] = missing.empty()
                           ? std::string()
                           : "ไม่มีข้อมูลสำรองของเดือน" + missing + " " + std::to_string(totals.year);
    return report_of("yearlist", std::move(rows), std::move(params),
                     "yearlist_" + std::to_string(totals.year) + ".pdf");
}

std::filesystem::path write_listing_workbook(const YearTotals& totals,
                                             const std::filesystem::path& file) {
    const bool xlsx = has_extension(file, ".xlsx");
    if (!xlsx && !has_extension(file, ".xls"))
        throw Error(ErrorKind::Invalid, "แฟ้มรายการต้องเป็น .xls หรือ .xlsx", file);
    // The header, the persons and the total row.
    const std::size_t last_row = totals.persons.size() + 1;
    const std::string sheet = cp874::from_utf8("ภงด1ก " + std::to_string(totals.year));
    if (xlsx || last_row > sheet::max_row) {
        sheet::Workbook w(sheet);
        fill_listing(w, totals);
        std::filesystem::path out = file;
        out.replace_extension(".xlsx");
        fs::write_atomic(out, w.build_xlsx());
        return out;
    }
    sheet::XlsWriter w(sheet);
    fill_listing(w, totals);
    w.save(file);
    return file;
}

reports::Rows person_rows(const PersonStatement& s, const TaxChoice& choice) {
    reports::Rows rows;
    rows.fields = {"SECTION", "ITEM", "NAME"};
    for (int m = 1; m <= 12; ++m) rows.fields.push_back((m < 10 ? "M0" : "M") + std::to_string(m));
    rows.fields.push_back("TOTAL");
    auto line = [&](const std::string& section, const std::string& item, const std::string& name,
                    auto amount_of) {
        std::vector<Value> row = {section, item, name};
        money::Satang total = 0;
        for (std::size_t m = 0; m < 12; ++m) {
            if (!s.months[m].in) {
                row.emplace_back();
                continue;
            }
            const money::Satang v = amount_of(s.months[m]);
            total += v;
            row.emplace_back(v);
        }
        row.emplace_back(total);
        rows.rows.push_back(std::move(row));
    };
    for (std::size_t i = 0; i < s.items.size(); ++i)
        line("1", s.items[i], s.item_names[i],
             [i](const PersonStatement::Month& m) { return m.amounts[i]; });
    line("2", {}, "เงินได้ที่ต้องเสียภาษี", [](const PersonStatement::Month& m) { return m.income; });
    line("2", choice.tax, "ภาษีหัก ณ ที่จ่าย", [](const PersonStatement::Month& m) { return m.tax; });
    return rows;
}

reports::Report person_report(const PersonStatement& s, const Payer& payer,
                              const TaxChoice& choice) {
    reports::Rows rows = person_rows(s, choice);

    auto params = payer_params(payer, s.year);
    params["pcode"] = s.pcode;
    params["name"] = s.name;
    params["notice"] =
        s.missing.empty() ? std::string() : "ไม่มีข้อมูลสำรองของเดือน " + month_list(s.missing, s.year);
    reports::Report r = report_of("yearperson", std::move(rows), std::move(params),
                                  "yearperson_" + std::to_string(s.year) + "_" + s.pcode + ".pdf");
    r.group_names = {{"1", "รายการแต่ละเดือน"},
                     {"2", "เงินได้และภาษีตามที่กำหนด (" + choice.text() + ")"}};
    return r;
}

}  // namespace kelvara::yearend
