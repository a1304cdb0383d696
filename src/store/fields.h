// The names of the system tables' fields, one constant per field, for code that reads or writes a
// field by name: store/catalogue.cpp declares the layouts with the same names. Lower case as the
// system spells them (the engine compares field names without regard to letter case). A field
// that several tables share (pcode, name, ...) has a constant in each table that holds it.
#pragma once

#include <string_view>

namespace kelvara::store::fields {

// Item catalogue BDesc.
namespace bdesc {
inline constexpr std::string_view dcode = "dcode";
inline constexpr std::string_view ddesc = "ddesc";
inline constexpr std::string_view money = "money";
inline constexpr std::string_view bank = "bank";
inline constexpr std::string_view bankid = "bankid";
inline constexpr std::string_view balance = "balance";
inline constexpr std::string_view tax = "tax";
inline constexpr std::string_view prate = "prate";
inline constexpr std::string_view unit = "unit";
inline constexpr std::string_view mcode = "mcode";
inline constexpr std::string_view tmp = "tmp";
}  // namespace bdesc

// The ledger BSala (and its month backups); the item columns are store::item_column(code).
namespace bsala {
inline constexpr std::string_view pcode = "pcode";
inline constexpr std::string_view tmp = "tmp";
inline constexpr std::string_view scode = "scode";
inline constexpr std::string_view name = "name";
inline constexpr std::string_view debit = "debit";
inline constexpr std::string_view credit = "credit";
inline constexpr std::string_view balance = "balance";
inline constexpr std::string_view btype = "btype";
inline constexpr std::string_view bcode = "bcode";
inline constexpr std::string_view bankid = "bankid";
inline constexpr std::string_view gbk = "gbk";
inline constexpr std::string_view title = "title";
inline constexpr std::string_view fname = "fname";
inline constexpr std::string_view lname = "lname";
inline constexpr std::string_view seq_id = "seq_id";
}  // namespace bsala

// Every item table (D01.dbf, P05.dbf, ...).
namespace item {
inline constexpr std::string_view pcode = "pcode";
inline constexpr std::string_view name = "name";
inline constexpr std::string_view money = "money";
inline constexpr std::string_view mon_full = "mon_full";
inline constexpr std::string_view tmp = "tmp";
inline constexpr std::string_view title = "title";
inline constexpr std::string_view fname = "fname";
inline constexpr std::string_view lname = "lname";
inline constexpr std::string_view seq_id = "seq_id";
}  // namespace item

// The register conversion's working table TmpFox (one row per person of the register).
namespace tmpfox {
inline constexpr std::string_view pcode = "pcode";
inline constexpr std::string_view name = "name";
inline constexpr std::string_view bankid = "bankid";
}  // namespace tmpfox

// Person register SalaCode.
namespace salacode {
inline constexpr std::string_view pcode = "pcode";
inline constexpr std::string_view title = "title";
inline constexpr std::string_view fname = "fname";
inline constexpr std::string_view lname = "lname";
inline constexpr std::string_view name = "name";
inline constexpr std::string_view person_id = "person_id";
}  // namespace salacode

// The working month DateCfg, and the month names smonth.
namespace datecfg {
inline constexpr std::string_view ntyear = "ntyear";
inline constexpr std::string_view ntmonth = "ntmonth";
}  // namespace datecfg
namespace smonth {
inline constexpr std::string_view ntmonth = "ntmonth";
inline constexpr std::string_view ctmonth = "ctmonth";
}  // namespace smonth

// User accounts.
namespace user {
inline constexpr std::string_view cusername = "cusername";
inline constexpr std::string_view cpwd = "cpwd";
inline constexpr std::string_view clevel = "clevel";
inline constexpr std::string_view cfname = "cfname";
inline constexpr std::string_view clname = "clname";
inline constexpr std::string_view cpicture = "cpicture";
inline constexpr std::string_view ecode = "ecode";
}  // namespace user

// Paying banks and branches.
namespace bank {
inline constexpr std::string_view bcode = "bcode";
inline constexpr std::string_view bname = "bname";
inline constexpr std::string_view bank = "bank";
inline constexpr std::string_view money = "money";
inline constexpr std::string_view fee = "fee";
inline constexpr std::string_view mdisk = "mdisk";
inline constexpr std::string_view cr = "cr";
inline constexpr std::string_view bmain = "bmain";
inline constexpr std::string_view bankid = "bankid";
inline constexpr std::string_view btype = "btype";
}  // namespace bank

// Bank kinds.
namespace banktype {
inline constexpr std::string_view bank = "bank";
inline constexpr std::string_view bname = "bname";
inline constexpr std::string_view btype = "btype";
}  // namespace banktype

// Title codes and texts.
namespace titles {
inline constexpr std::string_view tcode = "tcode";
inline constexpr std::string_view tname = "tname";
}  // namespace titles

// Units; the first row is the office itself.
namespace school {
inline constexpr std::string_view scode = "scode";
inline constexpr std::string_view sname = "sname";
}  // namespace school

// The web publication settings taken over from the sibling salary system.
namespace net_cfg {
inline constexpr std::string_view cset = "cset";
}  // namespace net_cfg

// The office's own record (organize), taken over from the sibling salary system.
namespace organize {
inline constexpr std::string_view org_id = "org_id";
inline constexpr std::string_view name = "name";
inline constexpr std::string_view nickname = "nickname";
inline constexpr std::string_view areacode = "areacode";
inline constexpr std::string_view chaname = "chaname";
inline constexpr std::string_view address = "address";
inline constexpr std::string_view address2 = "address2";
inline constexpr std::string_view phone = "phone";
inline constexpr std::string_view fax = "fax";
inline constexpr std::string_view org_no = "org_no";
inline constexpr std::string_view tax_no = "tax_no";
inline constexpr std::string_view budname = "budname";
}  // namespace organize

}  // namespace kelvara::store::fields
