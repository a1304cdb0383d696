#include "cli/commands.h"

#include <iostream>
#include <stdexcept>

namespace kelvara::cli {

const std::vector<Command>& commands() {
    static const std::vector<Command> list = {
        {"dump", "dump TABLE [--deleted]", "prints a table as CSV (UTF-8)",
         "TABLE is a table of the data folder by name (BSala, P03, DateCfg) or a path to a .dbf\n"
         "file. The first row holds the field names; text is trimmed on the right, numbers on\n"
         "both sides. --deleted adds a first column _deleted (* for a deleted row) and shows the\n"
         "deleted rows too.",
         run_dump},
        {"demo", "demo", "fills the root with a small made-up office for a first look",
         "Writes the reference tables of the sibling salary system (Salary/Dat: amphur, bank,\n"
         "datecfg, district, ketcode, net_cfg, organize, province, school, smonth, titles) and a\n"
         "sample payment register Salary/Download/PNSR_demo.txt. An existing Salary/Dat folder\n"
         "is left alone. When the installation has no initial administrator password yet, makes\n"
         "one at random, stores its digest and shows the password once.",
         run_demo},
        {"start", "start",
         "start-up up to the login screen: folders, tables, first-run take-over, cleaning",
         "Creates the data folder Salary/Bdat and the system's own tables when missing, takes the\n"
         "reference tables over from Salary/Dat on the first run, sets the first working month,\n"
         "cleans the person register and the ledger, and prints the working month yymm. Exit 1\n"
         "with a message when there is no datecfg (the first-run restore screen would open).",
         run_start},
        {"setup", "setup --admin-password-file F",
         "stores the initial administrator password (its digest only)",
         "F: a file whose first line is the password (line break removed; a blank line is\n"
         "refused). Its Argon2id digest, never the password, is written to Salary/settings.ini\n"
         "(owner-only). The login screen gives it to the default account \"administrator\" when\n"
         "the table user is empty.",
         run_setup},
        {"user",
         "user add NAME --first TEXT --last TEXT --password-file F | user passwd NAME "
         "--password-file F",
         "adds a user account, or gives an account a new password",
         "add: the account screen's เพิ่ม and บันทึก, as the first administrator (new accounts are\n"
         "users, level 2); prints the new account code. passwd: a new password for NAME (compared\n"
         "in full, case-sensitive), the way back into an account whose password is lost or in the\n"
         "old form. Both run the start-up checks first.",
         run_user},
        {"login", "login NAME --password-file F",
         "checks a user name and password as the login screen does",
         "Exit 0 and prints the account's name and level; exit 1 with the login's message\n"
         "otherwise. Runs the start-up checks first.",
         run_login},
        {"convert", "convert FILE [--kind 1|2] [--keep] | convert FILE --export",
         "the register conversion screen: reads a payment register, checks it and imports it (or "
         "exports it with --export)",
         "FILE: the payment register downloaded from the pension website, a text file (.txt) or a\n"
         "workbook (.xls); the extension chooses the format. Receives the file, checks it (names\n"
         "split, incomplete records counted), shows every row and imports it into the working\n"
         "month: item tables D01..P04, new persons in SalaCode and BSala, m01 = the payment kind.\n"
         "--kind 1 (บำนาญ, the default) or 2 (บำเหน็จ). --keep unticks \"ลบข้อมูลเดิมก่อนนำเข้า\" (the\n"
         "ledger's rows are kept; otherwise they are removed first). --export writes the register's\n"
         "workbooks to b<yymm>/Convert instead of importing. Prints the count label of incomplete\n"
         "records and the screen's message. A file that cannot be read or is no register is\n"
         "refused with a message (exit 1) and nothing is changed. Runs the start-up checks first.",
         run_convert},
        {"salary", "salary [--compute-all]",
         "the salary editing screen: opens it, optionally computes every deduction item, and "
         "closes it with every closing step",
         "Opening rebuilds the ledger's layout from the item catalogue and recomputes every\n"
         "person's and every item's total. --compute-all presses \"คำนวณทุกรายการ\": every deduction\n"
         "item except P01 is posted from its item table (seeded from the ledger when missing) and\n"
         "written to b<yymm>/<code><yymm>.xls. Closing writes Salary/BackB<yy>/Besc<yymm>.dbf and\n"
         "Bala<yymm>.dbf, b<yymm>/BANK/Desc<yymm>.xls, the ledger's totals, names and unit codes,\n"
         "the six critical items of DateCfg, and TmpxSal.xls with the persons whose balance is\n"
         "negative (erased when there are none). Prints the three totals. Runs the start-up\n"
         "checks first.",
         run_salary},
        {"item", "item add D|P [--name TEXT] | item rename CODE TEXT | item delete CODE",
         "the item maintenance screen: adds, renames or deletes an item, saves and closes",
         "add: เพิ่ม on the side D (income) or P (deduction), the lowest free number, optionally\n"
         "named with --name (at most 35 characters); prints the new code. rename: a new name for\n"
         "CODE. delete: ลบ for CODE. Each then saves and closes the screen, which rewrites the\n"
         "catalogue in code order, rebuilds the ledger's item columns, seeds missing item tables\n"
         "and removes orphan ones. D01 and P01 can be neither renamed nor deleted (exit 1).\n"
         "Runs the start-up checks first.",
         run_item},
        {"report",
         "report detail ITEM --xls|--pdf FILE | report summary [--per-unit] [--columns CODES] "
         "--xls|--pdf FILE | report negative --pdf FILE",
         "the report screens: the detail listing, the income-expense summary, the negative-balance "
         "listing",
         "detail: the detail listing of ITEM (an item with money this month). --xls writes\n"
         "b<yymm>/<ITEM><yymm>.xls (PCODE, NAME, MONEY, MON_FULL, TMP, amounts as stored); --pdf\n"
         "renders the report babbp1 to FILE.\n"
         "summary: the income-expense summary, one line per person with money. CODES is a comma\n"
         "list of column codes to select (PCODE and NAME always; default: as \"เลือกทั้งหมด\"\n"
         "selects); at most 16 columns. --xls writes b<yymm>/School/Dunafel_Salary<yymm>.xls, with\n"
         "--per-unit one S<yymm>_<scode>.xls per unit of the unit table; --pdf renders the report\n"
         "pbabb1 (pbabb1s with --per-unit, each unit on pages of its own) to FILE.\n"
         "negative: opens and closes the salary editing screen (every closing step) and renders\n"
         "the listing of persons whose balance is negative (report bcritical) to FILE.\n"
         "Layouts are read from Salary/rpt (written there when missing). Runs the start-up checks\n"
         "first.",
         run_report},
    };
    return list;
}

const Command& find_command(std::string_view name) {
    for (const Command& c : commands())
        if (name == c.name) return c;
    throw std::logic_error("kelvara-cli: no command " + std::string(name));
}

int usage_error(const Command& command, const std::string& what) {
    std::cerr << "kelvara-cli " << command.name << ": " << what << "\n"
              << "Usage: kelvara-cli [--root DIR] " << command.usage << "\n";
    return 2;
}

}  // namespace kelvara::cli
