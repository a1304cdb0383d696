#include "safety/history.h"

#include <algorithm>
#include <set>
#include <system_error>

#include "base/error.h"
#include "base/money.h"
#include "safety/audit.h"
#include "store/store.h"
#include "table/table.h"

namespace kelvara::safety {

namespace {

bool digits(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

audit::LedgerAmounts month_amounts(const std::string& yymm) {
    if (!store::is_month(yymm))
        throw Error(ErrorKind::Invalid,
                    "เดือน \"" + yymm + "\" ไม่ถูกต้อง ต้องเป็นปีและเดือน 4 หลัก (ปปดด)");
    const std::filesystem::path file = store::ledger_backup_file(yymm);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        throw Error(ErrorKind::NotFound, "ไม่มีข้อมูลสำรองของเดือน " + yymm, file);
    table::Table t = table::Table::open(file, table::OpenMode::Shared);
    audit::LedgerAmounts out = audit::LedgerAmounts::of(t);
    t.close();
    return out;
}

// pcode -> item -> amount, amounts of 0 left out.
std::map<std::string, std::map<std::string, money::Satang>> by_person(
    const audit::LedgerAmounts::Items& a) {
    std::map<std::string, std::map<std::string, money::Satang>> out;
    for (const auto& [item, column] : a)
        for (const auto& [pcode, amount] : column)
            if (amount != 0) out[pcode][item] = amount;
    return out;
}

std::string csv_amount(money::Satang v) { return money::format_plain(v); }

}  // namespace

std::vector<std::string> backup_months() {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& dir : std::filesystem::directory_iterator(store::install_folder(), ec)) {
        std::string name = dir.path().filename().string();
        if (!dir.is_directory(ec) || name.size() != 7) continue;
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name.rfind("backb", 0) != 0 || !digits(name.substr(5))) continue;
        for (const auto& f : std::filesystem::directory_iterator(dir.path(), ec)) {
            std::string file = f.path().filename().string();
            for (char& c : file) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (file.size() == 12 && file.rfind("bala", 0) == 0 && file.substr(8) == ".dbf" &&
                store::is_month(file.substr(4, 4)) && file.substr(4, 2) == name.substr(5))
                out.push_back(file.substr(4, 4));
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::string compare_months(const std::string& earlier, const std::string& later) {
    const audit::LedgerAmounts::Items a = month_amounts(earlier).items(),
                                      b = month_amounts(later).items();
    std::string out = "kind,person,item,before,after\n";
    std::set<std::string> items;
    for (const auto& [item, column] : a) items.insert(item);
    for (const auto& [item, column] : b) items.insert(item);
    for (const std::string& item : items) {
        money::Satang ta = 0, tb = 0;
        if (auto it = a.find(item); it != a.end())
            for (const auto& [p, v] : it->second) ta += v;
        if (auto it = b.find(item); it != b.end())
            for (const auto& [p, v] : it->second) tb += v;
        if (ta != tb) out += "total,," + item + "," + csv_amount(ta) + "," + csv_amount(tb) + "\n";
    }
    const auto pa = by_person(a), pb = by_person(b);
    std::set<std::string> persons;
    // A person is in a month when the ledger has a row of the person, amounts or not.
    auto listed = [](const audit::LedgerAmounts::Items& l, const std::string& p) {
        for (const auto& [item, column] : l) return column.count(p) > 0;
        return false;
    };
    for (const auto& [item, column] : a)
        for (const auto& [p, v] : column) persons.insert(p);
    for (const auto& [item, column] : b)
        for (const auto& [p, v] : column) persons.insert(p);
    for (const std::string& p : persons) {
        const bool in_a = listed(a, p), in_b = listed(b, p);
        if (in_a && !in_b) out += "gone," + p + ",,,\n";
        if (!in_a && in_b) out += "new," + p + ",,,\n";
        if (!in_a || !in_b) continue;
        const auto ia = pa.count(p) ? pa.at(p) : std::map<std::string, money::Satang>{};
        const auto ib = pb.count(p) ? pb.at(p) : std::map<std::string, money::Satang>{};
        for (const std::string& item : items) {
            const money::Satang va = ia.count(item) ? ia.at(item) : 0;
            const money::Satang vb = ib.count(item) ? ib.at(item) : 0;
            if (va != vb)
                out += "changed," + p + "," + item + "," + csv_amount(va) + "," + csv_amount(vb) +
                       "\n";
        }
    }
    return out;
}

std::string person_history(const std::string& pcode, const std::string& year) {
    std::string out = "month,item,amount\n";
    for (const std::string& m : backup_months()) {
        if (!year.empty() && m.substr(0, 2) != year) continue;
        const auto persons = by_person(month_amounts(m).items());
        auto it = persons.find(pcode);
        if (it == persons.end()) continue;
        for (const auto& [item, amount] : it->second)
            out += m + "," + item + "," + csv_amount(amount) + "\n";
    }
    return out;
}

}  // namespace kelvara::safety
