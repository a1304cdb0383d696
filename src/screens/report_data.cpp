#include "screens/report_data.h"

#include <map>

#include "base/cp874.h"
#include "base/error.h"
#include "base/text.h"
#include "base/thaidate.h"
#include "store/fields.h"
#include "store/store.h"

namespace kelvara::screens {

using table::OpenMode;
using table::RowId;
using table::Table;

std::string office_name() {
    if (!store::table_exists("organize")) return {};
    Table org = store::open_table("organize", OpenMode::Shared);
    std::optional<std::size_t> name = org.find_field(store::fields::organize::name);
    std::vector<RowId> rows = org.rows();
    if (!name || rows.empty()) return {};
    return cp874::to_utf8(text::trim(org.text(rows.front(), *name)));
}

namespace {

// What each layout's PDF is, for the name the save dialog offers.
std::string pdf_kind(const std::string& layout) {
    static const std::map<std::string, std::string> kinds = {
        {"babbp1", "รายละเอียด"},
        {"baudit", "ประวัติการแก้ไขข้อมูล"},
        {"bbabb6", "สรจ6"},
        {"bcritical", "ผู้มียอดคงเหลือติดลบ"},
        {"bhistory", "เปรียบเทียบสองเดือน"},
        {"bprevimp", "ตรวจสอบก่อนนำเข้า"},
        {"pbabb1", "สรุปรายรับรายจ่าย"},
        {"pbabb1s", "สรุปรายรับรายจ่าย_แยกหน่วยงาน"},
        {"pbabbd", "รายการสรุปรายรับรายจ่าย"},
    };
    auto it = kinds.find(layout);
    return it == kinds.end() ? layout : it->second;
}

}  // namespace

std::string month_for_file_name(const std::string& yymm) {
    if (!store::is_month(yymm)) return {};
    const int mm = std::stoi(yymm.substr(2, 2));
    return cp874::to_utf8(thai_month_name(mm)) +
           std::to_string(2500 + std::stoi(yymm.substr(0, 2)));
}

std::string pdf_file_name(const std::string& layout, const std::string& item,
                          const std::vector<std::string>& months) {
    std::string name = pdf_kind(layout);
    if (!item.empty()) name += "_" + item;
    for (const std::string& m : months)
        if (const std::string shown = month_for_file_name(m); !shown.empty()) name += "_" + shown;
    return name + ".pdf";
}

reports::Report make_report(const std::string& layout, reports::Rows rows,
                            std::map<std::string, std::string> params, const std::string& month) {
    reports::Report r;
    r.layout = reports::load_layout(layout);
    r.data = std::move(rows);
    params.emplace("office", office_name());
    params.emplace("month", month);
    r.params = std::move(params);
    // PDF copies go beside the month's other exports.
    const std::string yymm = store::read_xmonth().value_or("");
    auto item = r.params.find("item");
    const std::string code = item == r.params.end() ? std::string() : item->second;
    if (store::is_month(yymm)) {
        r.folder = store::month_folder(yymm);
        r.file_name = pdf_file_name(layout, code, {yymm});
    } else {
        r.folder = store::install_folder();
        r.file_name = pdf_file_name(layout, code, {});
    }
    return r;
}

std::string large_workbook_notice(const std::filesystem::path& written) {
    return "ข้อมูลมีมากกว่า 65,535 แถว เกินกว่าที่แฟ้ม Excel แบบเดิม (.xls) จะเก็บได้ จึงเขียนไว้เป็นแฟ้ม " +
           written.string();
}

reports::Report critical_report(const CriticalListing& listing, const Session& session) {
    reports::Rows rows;
    rows.fields = {"PCODE", "NAME", "N01", "N02", "N03", "N04", "N05", "N06", "BALANCE"};
    for (const NegativeBalanceRow& p : listing.rows) {
        std::vector<reports::Value> row{p.pcode, p.name};
        for (const std::optional<money::Satang>& a : p.critical) {
            if (a)
                row.emplace_back(*a);
            else
                row.emplace_back();
        }
        row.emplace_back(p.balance);
        rows.rows.push_back(std::move(row));
    }
    std::map<std::string, std::string> names;
    if (store::table_exists("BDesc")) {
        Table bdesc = store::open_table("BDesc", OpenMode::Shared);
        const std::size_t dcode = bdesc.field(store::fields::bdesc::dcode),
                          ddesc = bdesc.field(store::fields::bdesc::ddesc);
        for (RowId r : bdesc.rows())
            names[text::trim(bdesc.text(r, dcode))] =
                cp874::to_utf8(text::trim(bdesc.text(r, ddesc)));
    }
    std::map<std::string, std::string> params;
    for (std::size_t k = 0; k < 6; ++k) {
        const std::string n = "0" + std::to_string(k + 1);
        const std::string& code = listing.slot_codes[k];
        params["xn" + n] = code;
        params["xd" + n] = code.empty() ? std::string() : names[code];
    }
    return make_report("bcritical", std::move(rows), std::move(params), session.xcaption);
}

}  // namespace kelvara::screens
