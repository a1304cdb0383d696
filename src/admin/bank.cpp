#include "admin/bank.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <unordered_map>

#include "base/cp874.h"
#include "base/error.h"
#include "base/fs.h"
#include "base/paths.h"
#include "base/text.h"
#include "store/catalogue.h"
#include "store/journal.h"
#include "store/store.h"
#include "table/field_reader.h"

namespace kelvara::admin {

using table::RowId;
using table::Table;
namespace stdfs = std::filesystem;

namespace {

constexpr std::string_view kKtb = "KTB";

std::string three_digits(std::size_t n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03zu", n % 1000);
    return buf;
}

std::string trimmed(const Table& t, RowId r, std::size_t f) {
    return text::trim(t.text_view(r, f));
}

bool file_exists(const stdfs::path& p) {
    std::error_code ec;
    return stdfs::is_regular_file(p, ec);
}

stdfs::path ktbbank_file() { return paths::map("C:\\Salary\\ktbbank.dbf"); }

// The branch names of ktbbank.dbf by prefix and kind; the first row of a pair decides.
std::map<std::pair<std::string, std::string>, std::string> read_ktbbank() {
    std::map<std::pair<std::string, std::string>, std::string> names;
    const stdfs::path file = ktbbank_file();
    if (!file_exists(file)) return names;
    Table k = Table::open(file, table::OpenMode::Shared);
    const std::size_t bank = k.field("bank"), kind = k.field("banktype"), bname = k.field("bname");
    for (RowId r : k.rows())
        names.emplace(std::pair{trimmed(k, r, bank), trimmed(k, r, kind)}, trimmed(k, r, bname));
    k.close();
    return names;
}

// The oldest layout: the bank's name in cbank and a field f43; btype is derived from the name.
void drop_f43(Table& bank) {
    table::Layout layout = bank.layout();
    std::erase_if(layout, [](const table::Field& f) { return text::iequals(f.name, "f43"); });
    if (!bank.has_field("btype")) layout.push_back(table::Field::C("btype", 3));
    bank.restructure(layout);
    if (std::optional<std::size_t> cbank = bank.find_field("cbank")) {
        const std::size_t btype = bank.field("btype");
        for (RowId r : bank.rows())
            bank.set_text(r, btype, kind_from_bank_name(bank.text(r, *cbank)));
        layout = bank.layout();
        layout.erase(layout.begin() + static_cast<std::ptrdiff_t>(*cbank));
        bank.restructure(layout);
    }
}

// A layout whose prefixes are three characters wide, or that lacks a field of the current one,
// is rebuilt: the rows are copied aside, bank is created anew and the rows come back field by
// field by name.
bool needs_rebuild(const Table& bank) {
    for (const table::Field& f : store::bank_layout()) {
        std::optional<std::size_t> i = bank.find_field(f.name);
        if (!i) return true;
        if ((f.name == "bank" || f.name == "mdisk") && bank.layout()[*i].width < f.width)
            return true;
    }
    return false;
}

Table rebuild(Table bank, store::FileScope& scope) {
    const stdfs::path scratch = store::working_file("Tsort.dbf");
    scope.keep_table(scratch);
    bank.copy_to(scratch);
    bank.close();
    Table fresh = store::create_table("bank", store::bank_layout());
    Table old = Table::open(scratch, table::OpenMode::Exclusive);
    fresh.append_from(old);
    fresh.save();
    old.close();
    fs::current().remove(scratch);
    return fresh;
}

}  // namespace

std::vector<std::string> match_accounts(const std::vector<Branch>& branches,
                                        const std::vector<std::string_view>& accounts) {
    // The last branch of each prefix, and the prefix lengths there are.
    std::unordered_map<std::string_view, std::size_t> last;
    std::set<std::size_t> lengths;
    for (std::size_t i = 0; i < branches.size(); ++i) {
        const std::string& p = branches[i].prefix;
        if (p.empty()) continue;
        last[p] = i;
        lengths.insert(p.size());
    }
    std::vector<std::string> out;
    out.reserve(accounts.size());
    for (std::string_view account : accounts) {
        std::optional<std::size_t> best;
        for (std::size_t len : lengths) {
            if (len > account.size()) break;
            auto it = last.find(account.substr(0, len));
            if (it != last.end() && (!best || it->second > *best)) best = it->second;
        }
        out.emplace_back(best ? std::string_view(branches[*best].bcode) : kCatchAllCode);
    }
    return out;
}

std::string kind_from_bank_name(std::string_view cbank) {
    static const std::pair<const char*, const char*> rules[] = {
        {"ธกส", "ACB"},    {"ออมสิน", "GSB"},   {"กรุงศรี", "KSB"},
        {"กรุงไทย", "KTB"}, {"ทหารไทย", "TMB"}, {"ไทยพาณิชย์", "TCB"},
    };
    std::string kind;
    for (const auto& [word, code] : rules)
        if (cbank.find(cp874::tis(word)) != std::string_view::npos) kind = code;
    return kind;
}

void prepare_banks() {
    store::FileScope scope;
    scope.keep_table(store::table_file("bank"));
    if (!store::table_exists("bank")) store::create_table("bank", store::bank_layout()).close();
    Table bank = store::open_table("bank", table::OpenMode::Exclusive);
    if (bank.has_field("f43")) drop_f43(bank);
    if (needs_rebuild(bank)) bank = rebuild(std::move(bank), scope);

    const std::size_t bcode = bank.field("bcode"), prefix = bank.field("bank"),
                      mdisk = bank.field("mdisk"), money = bank.field("money");
    std::vector<Branch> branches;
    for (RowId r : bank.rows()) {
        if (trimmed(bank, r, bcode) == kCatchAllCode) {
            bank.set_text(r, prefix, kCatchAllCode);
            bank.set_text(r, mdisk, kCatchAllCode);
        }
        branches.push_back({trimmed(bank, r, prefix), trimmed(bank, r, bcode)});
    }

    std::unordered_map<std::string, std::int64_t> totals;
    if (store::table_exists("BSala")) {
        scope.keep_table(store::table_file("BSala"));
        Table ledger = store::open_table("BSala", table::OpenMode::Exclusive);
        const std::size_t bankid = ledger.field("bankid"), code = ledger.field("bcode");
        const std::vector<RowId> rows = ledger.rows();
        std::vector<std::string_view> accounts;
        accounts.reserve(rows.size());
        const table::FieldReader account = ledger.reader(bankid);
        for (RowId r : rows) accounts.push_back(account.text(r));
        const std::vector<std::string> codes = match_accounts(branches, accounts);
        const table::FieldReader balance = ledger.reader(ledger.field("balance"));
        for (std::size_t i = 0; i < rows.size(); ++i) totals[codes[i]] += balance.money(rows[i]);
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (ledger.text_view(rows[i], code) != codes[i])
                ledger.set_text(rows[i], code, codes[i]);
        if (ledger.has_pending()) ledger.save();
        ledger.close();
    }
    for (RowId r : bank.rows()) {
        auto it = totals.find(trimmed(bank, r, bcode));
        bank.set_money(r, money, it == totals.end() ? 0 : it->second);
    }
    bank.save();
    bank.close();
    scope.commit();
}

table::RowId append_branch(Table& bank) {
    const std::string code = provisional_code(bank);
    const RowId r = bank.append_blank();
    bank.set_text(r, "bcode", code);
    bank.set_text(r, "btype", "KTB");
    bank.set_money(r, "money", 0);
    return r;
}

bool save_branch(Table& bank, RowId row) {
    const bool main = is_main_role(text::trim(bank.text(row, "bmain")));
    store::FileScope scope;
    scope.keep_table(bank.path());
    if (main) bank.set_text(row, "mdisk", bank.text(row, "bank"));
    bank.save();
    scope.commit();
    return main;
}

void delete_branch(Table& bank, RowId row) {
    store::FileScope scope;
    scope.keep_table(bank.path());
    try {
        bank.delete_row(row);
        bank.save();
        bank.pack();
        scope.commit();
    } catch (...) {
        if (bank.valid() && bank.has_pending()) bank.revert();
        throw;
    }
}

std::string provisional_code(const Table& bank) {
    const std::size_t bcode = bank.field("bcode");
    std::set<std::string> begins;
    for (RowId r : bank.rows()) begins.insert(std::string(bank.raw(r, bcode).substr(0, 2)));
    for (int n = 1; n < 100; ++n) {
        char two[4];
        std::snprintf(two, sizeof two, "%02d", n);
        if (!begins.count(two)) return two;
    }
    return "99";
}

namespace {

using KtbNames = std::map<std::pair<std::string, std::string>, std::string>;

// The fields of the bank table that closing the banks works on.
struct BankFields {
    explicit BankFields(const Table& bank)
        : bcode(bank.field("bcode")),
          prefix(bank.field("bank")),
          mdisk(bank.field("mdisk")),
          bmain(bank.field("bmain")),
          btype(bank.field("btype")),
          bname(bank.field("bname")),
          cr(bank.field("cr")) {}
    std::size_t bcode, prefix, mdisk, bmain, btype, bname, cr;
};

bool is_main(const Table& bank, const BankFields& f, RowId r) {
    return is_main_role(trimmed(bank, r, f.bmain));
}

// The branch prefixes of the accounts paid this month, in the order they are met.
std::vector<std::string> paid_prefixes() {
    std::vector<std::string> wanted;
    auto collect = [&](const char* name, const char* amount) {
        if (!store::table_exists(name)) return;
        Table t = store::open_table(name, table::OpenMode::Shared);
        const std::size_t id = t.field("bankid"), a = t.field(amount);
        for (RowId r : t.rows()) {
            const std::string account = trimmed(t, r, id);
            if (t.money(r, a) <= 0 || account.size() != 10) continue;
            std::string p = account.substr(0, 3);
            if (std::find(wanted.begin(), wanted.end(), p) == wanted.end()) wanted.push_back(p);
        }
    };
    collect("BSala", "debit");
    collect("BDesc", "balance");
    return wanted;
}

// Krung Thai only: a main row there must be; every branch paid this month gets a row of its own
// under the main one, and every row is of Krung Thai and named from ktbbank where it lists it.
void add_paid_ktb_branches(Table& bank, const BankFields& f, const KtbNames& ktbbank) {
    std::vector<RowId> rows = bank.rows();
    auto main = [&](RowId r) { return is_main(bank, f, r); };
    if (!rows.empty() && std::none_of(rows.begin(), rows.end(), main))
        bank.set_text(rows.front(), f.bmain, role_code(BankRole::Main));
    std::string main_prefix;
    for (RowId r : bank.rows())
        if (main(r)) {
            main_prefix = trimmed(bank, r, f.prefix);
            break;
        }

    for (const std::string& p : paid_prefixes()) {
        const std::vector<RowId> now = bank.rows();
        const bool known = std::any_of(now.begin(), now.end(), [&](RowId r) {
            return bank.raw(r, f.prefix).rfind(p, 0) == 0;
        });
        if (known) continue;
        const RowId r = bank.append_blank();
        bank.set_text(r, f.bcode, three_digits(now.size()));
        bank.set_text(r, f.prefix, p);
        bank.set_text(r, f.mdisk, main_prefix);
        bank.set_text(r, f.cr, "0");
        bank.set_text(r, f.bmain, role_code(BankRole::Secondary));
        bank.set_money(r, bank.field("money"), 0);
        bank.set_scaled(r, bank.field("fee"), 0, 2);
        bank.set_text(r, f.btype, kKtb);
        bank.set_text(r, f.bname, cp874::tis("ธนาคารกรุงไทย สาขา") + p);
    }
    for (RowId r : bank.rows()) {
        if (trimmed(bank, r, f.btype).empty()) bank.set_text(r, f.btype, kKtb);
        auto it = ktbbank.find({trimmed(bank, r, f.prefix), std::string(kKtb)});
        if (it != ktbbank.end()) bank.set_text(r, f.bname, it->second);
    }
}

// Kinds in code order; in each kind the main rows, then the others, each by prefix. Sorted
// through the scratch table, which is removed again.
void sort_by_kind(Table& bank, const stdfs::path& scratch) {
    bank.sort_into(scratch, {{"bank"}});
    {
        Table sorted = Table::open(scratch, table::OpenMode::Exclusive);
        const std::size_t s_type = sorted.field("btype"), s_main = sorted.field("bmain");
        std::set<std::string> kinds;
        for (RowId r : sorted.rows()) kinds.insert(trimmed(sorted, r, s_type));
        bank.empty();
        for (const std::string& kind : kinds)
            for (bool main : {true, false})
                bank.append_from(sorted, [&](const Table& t, RowId r) {
                    return trimmed(t, r, s_type) == kind &&
                           is_main_role(trimmed(t, r, s_main)) == main;
                });
        bank.save();
        sorted.close();
    }
    fs::current().remove(scratch);
}

// The branches are numbered in record order; the catch-all row, wherever its kind puts it,
// keeps "999" and takes no number, so that the codes run 001, 002, ... without a gap.
void renumber(Table& bank, const BankFields& f) {
    std::size_t n = 0;
    for (RowId r : bank.rows()) {
        const std::string code = trimmed(bank, r, f.prefix) == kCatchAllCode
                                     ? std::string(kCatchAllCode)
                                     : three_digits(++n);
        if (bank.text_view(r, f.bcode) != code) bank.set_text(r, f.bcode, code);
    }
}

// One row per prefix: the first one stays.
void drop_repeated_prefixes(Table& bank, const BankFields& f) {
    std::set<std::string> seen;
    for (RowId r : bank.rows())
        if (!seen.insert(trimmed(bank, r, f.prefix)).second) bank.delete_row(r);
    if (bank.rows().size() != bank.all_row_count()) bank.pack();
}

// The disk of the first main Krung Thai row goes to every row when it is the only main row, and
// otherwise to the rows that name none.
void fill_main_disk(Table& bank, const BankFields& f) {
    std::optional<RowId> main_ktb;
    std::size_t mains = 0;
    for (RowId r : bank.rows()) {
        if (!is_main(bank, f, r)) continue;
        ++mains;
        if (!main_ktb && trimmed(bank, r, f.btype) == kKtb) main_ktb = r;
    }
    if (!main_ktb) return;
    const std::string p = trimmed(bank, *main_ktb, f.prefix);
    for (RowId r : bank.rows())
        if (mains == 1 || trimmed(bank, r, f.mdisk).empty()) bank.set_text(r, f.mdisk, p);
}

}  // namespace

void close_banks(bool ktb_only) {
    if (!store::table_exists("bank")) return;
    store::FileScope scope;
    scope.keep_table(store::table_file("bank"));
    const stdfs::path scratch = store::working_file("TBank.dbf");
    scope.keep_table(scratch);

    Table bank = store::open_table("bank", table::OpenMode::Exclusive);
    const BankFields f(bank);
    const KtbNames ktbbank = read_ktbbank();
    if (ktb_only) add_paid_ktb_branches(bank, f, ktbbank);

    // Every visible row takes its name from ktbbank when the list has its prefix and kind.
    for (RowId r : bank.rows()) {
        if (trimmed(bank, r, f.bcode) >= kCatchAllCode) continue;
        auto it = ktbbank.find({trimmed(bank, r, f.prefix), trimmed(bank, r, f.btype)});
        if (it != ktbbank.end()) bank.set_text(r, f.bname, it->second);
    }
    if (bank.has_pending()) bank.save();

    sort_by_kind(bank, scratch);
    renumber(bank, f);
    drop_repeated_prefixes(bank, f);
    fill_main_disk(bank, f);
    renumber(bank, f);
    for (RowId r : bank.rows()) {
        if (trimmed(bank, r, f.cr).empty()) bank.set_text(r, f.cr, "0");
        if (trimmed(bank, r, f.bmain).empty())
            bank.set_text(r, f.bmain, role_code(BankRole::Secondary));
    }
    if (bank.has_pending()) bank.save();
    bank.close();
    scope.commit();
}

void set_branch_text(table::Table& bank, table::RowId row, std::string_view field,
                     std::string_view cp874) {
    bank.set_text(row, field, cp874);
}

void set_branch_fee(table::Table& bank, table::RowId row, std::int64_t satang) {
    bank.set_scaled(row, bank.field(store::fields::bank::fee), satang, 2);
}

}  // namespace kelvara::admin
