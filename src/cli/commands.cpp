#include "cli/commands.h"

#include <iostream>
#include <stdexcept>

#include "store/journal.h"
#include "store/store.h"

namespace kelvara::cli {

const std::vector<Command>& commands() {
    static const std::vector<Command> list = {
        {"dump", "dump TABLE [--deleted]", "prints a table as CSV (UTF-8)",
         "TABLE is a table of the data folder by name (BSala, P03, DateCfg) or a path to a .dbf\n"
         "file. The first row holds the field names; text is trimmed on the right, numbers on\n"
         "both sides. --deleted adds a first column _deleted (* for a deleted row) and shows the\n"
         "deleted rows too.",
         run_dump, "  --deleted   adds a first column _deleted and shows the deleted rows",
         "dump BSala\ndump P03 --deleted"},
        {"demo", "demo", "fills the root with a small made-up office for a first look",
         "Writes the reference tables of the sibling salary system (Salary/Dat: amphur, bank,\n"
         "datecfg, district, ketcode, net_cfg, organize, province, school, smonth, titles) and a\n"
         "sample payment register Salary/Download/PNSR_demo.txt. An existing Salary/Dat folder\n"
         "is left alone. When the installation has no initial administrator password yet, makes\n"
         "one at random, stores its digest and shows the password once.",
         run_demo, nullptr, "--root demo-root demo"},
        {"start", "start",
         "start-up up to the login screen: folders, tables, first-run take-over, cleaning",
         "Creates the data folder Salary/Bdat and the system's own tables when missing, takes the\n"
         "reference tables over from Salary/Dat on the first run, sets the first working month,\n"
         "cleans the person register and the ledger, and prints the working month yymm. Exit 1\n"
         "with a message when there is no datecfg (the first-run restore screen would open).",
         run_start, nullptr, "--root demo-root start"},
        {"setup", "setup --admin-password-file F",
         "stores the initial administrator password (its digest only)",
         "F: a file whose first line is the password (line break removed; a blank line is\n"
         "refused). Its Argon2id digest, never the password, is written to Salary/settings.ini\n"
         "(owner-only). The login screen gives it to the default account \"administrator\" when\n"
         "the table user is empty.",
         run_setup, "  --admin-password-file F   the file whose first line is the password",
         "setup --admin-password-file /root/admin-password.txt"},
        {"user",
         "user add NAME --first TEXT --last TEXT --password-file F | user passwd NAME "
         "--password-file F",
         "adds a user account, or gives an account a new password",
         "add: the account screen's เพิ่ม and บันทึก, as the first administrator (new accounts are\n"
         "users, level 2); prints the new account code. passwd: a new password for NAME (compared\n"
         "in full, case-sensitive), the way back into an account whose password is lost or in the\n"
         "old form. Both run the start-up checks first.",
         run_user,
         "  --first TEXT        given name of the new account\n"
         "  --last TEXT         surname of the new account\n"
         "  --password-file F   the file whose first line is the password",
         "user add somsri --first สมศรี --last ใจดี --password-file pw.txt\nuser passwd somsri "
         "--password-file pw.txt"},
        {"login", "login NAME --password-file F",
         "checks a user name and password as the login screen does",
         "Exit 0 and prints the account's name and level; exit 1 with the login's message\n"
         "otherwise. Runs the start-up checks first.",
         run_login, "  --password-file F   the file whose first line is the password",
         "login administrator --password-file pw.txt"},
        {"convert",
         "convert FILE [--kind 1|2] [--keep] | convert FILE --export | convert FILE --preview "
         "[--share PERCENT]",
         "the register conversion screen: reads a payment register, checks it and imports it (or "
         "exports it with --export)",
         "FILE: the payment register downloaded from the pension website, a text file (.txt) or a\n"
         "workbook (.xls); the extension chooses the format. Receives the file, checks it (names\n"
         "split, incomplete records counted), shows every row and imports it into the working\n"
         "month: item tables D01..P04, new persons in SalaCode and BSala, m01 = the payment kind.\n"
         "--kind 1 (บำนาญ, the default) or 2 (บำเหน็จ). --keep unticks \"ลบข้อมูลเดิมก่อนนำเข้า\" (the\n"
         "ledger's rows are kept; otherwise they are removed first). --export writes the "
         "register's\n"
         "workbooks to b<yymm>/Convert instead of importing. Prints the count label of incomplete\n"
         "records and the screen's message. A file that cannot be read or is no register is\n"
         "refused with a message (exit 1) and nothing is changed. Runs the start-up checks first.\n"
         "--preview imports nothing: it prints what the import would bring as CSV (UTF-8, a "
         "header\n"
         "row kind,person,name,item,before,after,share), compared with the month as it stands\n"
         "(BSala) and with the last closed month (the newest Salary/BackB<yy>/Bala<yymm>.dbf\n"
         "before the working month): kind twice (a person on more than one row of the file),\n"
         "new/..., gone/... and changed/... (an item's amount changed by more than the share, or\n"
         "from 0) against /month, /last or /both, then total/month and total/last per item\n"
         "(before, after). --share PERCENT sets the share (default: the setting\n"
         "preview_share_percent of Salary/settings.ini, else 10).",
         run_convert,
         "  --kind 1|2       payment kind: 1 บำนาญ (default), 2 บำเหน็จ\n"
         "  --keep           keeps the ledger's rows (unticks ลบข้อมูลเดิมก่อนนำเข้า)\n"
         "  --export         writes the register's workbooks instead of importing\n"
         "  --preview        prints the import preview as CSV and changes nothing\n"
         "  --share PERCENT  with --preview: the change that counts (default 10)",
         "convert Salary/Download/PNSR_6912.txt\nconvert Salary/Download/PNSR_6912.xls --kind 2 "
         "--keep\nconvert Salary/Download/PNSR_6912.txt --export\nconvert "
         "Salary/Download/PNSR_6912.txt --preview --share 5"},
        {"salary", "salary [--compute-all]",
         "the salary editing screen: opens it, optionally computes every deduction item, and "
         "closes it with every closing step",
         "Opening rebuilds the ledger's layout from the item catalogue and recomputes every\n"
         "person's and every item's total. --compute-all presses \"คำนวณทุกรายการ\": every "
         "deduction\n"
         "item except P01 is posted from its item table (seeded from the ledger when missing) and\n"
         "written to b<yymm>/<code><yymm>.xls. Closing writes Salary/BackB<yy>/Besc<yymm>.dbf and\n"
         "Bala<yymm>.dbf, b<yymm>/BANK/Desc<yymm>.xls, the ledger's totals, names and unit codes,\n"
         "the six critical items of DateCfg, and TmpxSal.xls with the persons whose balance is\n"
         "negative (erased when there are none). Prints the three totals. Runs the start-up\n"
         "checks first.",
         run_salary, "  --compute-all   presses คำนวณทุกรายการ before closing",
         "salary --compute-all"},
        {"item", "item add D|P [--name TEXT] | item rename CODE TEXT | item delete CODE",
         "the item maintenance screen: adds, renames or deletes an item, saves and closes",
         "add: เพิ่ม on the side D (income) or P (deduction), the lowest free number, optionally\n"
         "named with --name (at most 35 characters); prints the new code. rename: a new name for\n"
         "CODE. delete: ลบ for CODE. Each then saves and closes the screen, which rewrites the\n"
         "catalogue in code order, rebuilds the ledger's item columns, seeds missing item tables\n"
         "and removes orphan ones. D01 and P01 can be neither renamed nor deleted (exit 1).\n"
         "Runs the start-up checks first.",
         run_item, "  --name TEXT   the new item's name (add only; at most 35 characters)",
         "item add P --name เงินกู้สหกรณ์\nitem rename P05 สหกรณ์ออมทรัพย์\nitem delete P05"},
        {"month", "month YYMM [--date DD/MM/YYYY]",
         "the working-month screen: moves the working month and sets the month-end date",
         "YYMM: the last two digits of the Buddhist-era year and the month (6903). Chooses that\n"
         "year and month and presses \"ตกลง\". --date types the month-end date first "
         "(Buddhist-era\n"
         "year); a date that is no date is refused. A month before the first month with data\n"
         "(\"ไม่มีข้อมูลเดือนที่เลือก\") or more than one month past the month chosen last\n"
         "(\"ไม่สามารถเลื่อนเดือนเกิน 1 เดือนได้\") is refused with exit 1. Otherwise DateCfg takes\n"
         "the month and the month-end record ZAB of BDesc the date: the typed date when it lies "
         "in\n"
         "the new month, else the month's last weekday. Prints the month and the date. When\n"
         "Salary/BackP<yy>/Sala<next month>.dbf exists the month is written, the month-end date "
         "is\n"
         "kept and a notice says so. Runs the start-up checks first.",
         run_month},
        {"office",
         "office [--org-id T] [--name T] [--nickname T] [--areacode T] [--chaname T] [--address T] "
         "[--address2 T] [--phone T] [--fax T] [--org-no T] [--tax-no T] [--budname T]",
         "the office settings screen: prints the office's record; with options sets the fields and "
         "saves",
         "Opening widens budname to 50 characters and gives a blank work group, or one beginning\n"
         "with \"คลัง\", the default name. Prints every box of the screen with its value. With\n"
         "options, sets those fields (a text longer than its field is refused, exit 1) and "
         "presses\n"
         "\"บันทึก\": setsala.dbf in the system folder (scode 001, the office's name and its\n"
         "row of ketcode), ketcode cut down to the office's row (found by the name's first word\n"
         "and area number) and organize, written together or not at all. When the system folder\n"
         "refuses setsala.dbf, nothing is written and a message names the folder (exit 1). Runs\n"
         "the start-up checks first.",
         run_office},
        {"bank",
         "bank list | bank add [--name T] [--prefix P] [--fee F] [--kind K] [--role 0|1] [--from "
         "P] "
         "| bank edit BCODE [options as add] | bank delete BCODE | bank close [--ktb-only]",
         "the bank screen: lists, adds, edits or deletes branches; closes with every closing step",
         "Opening matches every ledger row to its branch by the prefix of its account "
         "(BSala.bcode;\n"
         "\"999\" when none) and totals the branches. list prints the grid as CSV (bcode, bname,\n"
         "bank, money). add (a new row, kind KTB unless --kind) and edit BCODE set the boxes: "
         "--name\n"
         "branch name, --prefix the account prefix (3 digits, 6 for the Government Savings Bank),\n"
         "--fee transfer fee, --kind bank kind code of banktype, --role 1 main bank or 0 paying "
         "bank,\n"
         "--from the prefix of the main bank that prepares the data; then \"บันทึก\". delete BCODE\n"
         "removes a branch whose total is 0 (refused otherwise, exit 1). Every subcommand then\n"
         "closes the screen: rows ordered by kind (main banks first), renumbered 001, 002, ...,\n"
         "duplicates of a prefix removed, names from Salary/ktbbank.dbf. close --ktb-only first "
         "adds\n"
         "a Krung Thai Bank branch for every ten-digit account prefix the month pays that no row\n"
         "has. Runs the start-up checks first.",
         run_bank},
        {"amount", "amount ITEM PCODE AMOUNT",
         "the per-person amount screen: saves one person's amount of an item, posts the item",
         "Opens the salary editing screen, selects ITEM, opens the per-person amount screen,\n"
         "finds the first row of PCODE in the item, saves AMOUNT (11000.00 or 11,000.00; a row\n"
         "that had no requested amount takes it as requested too) and closes both screens: the\n"
         "item is posted to the ledger, b<yymm>/BackUp/<item><yymm>.dbf and "
         "b<yymm>/<item><yymm>.xls\n"
         "are written, the item's total goes into the catalogue, then the salary editing screen's\n"
         "closing steps run. Prints the item's new total. A person without a row in the item, or\n"
         "an amount that cannot be read or does not fit, is refused (exit 1) and nothing is\n"
         "posted. Runs the start-up checks first.",
         run_amount},
        {"person",
         "person find TEXT [--by code|first|last] | person add PCODE --title CODE --first TEXT "
         "--last TEXT [--amount ITEM=AMOUNT ...] | person edit PCODE [--title CODE] [--first "
         "TEXT] [--last TEXT] [--account TEXT] | person delete PCODE",
         "the person register and person adding screens: find, add, edit or delete a person",
         "find: the person register screen's search, by the code's beginning (default) or a given\n"
         "name or surname holding TEXT (at least two characters); prints the result list as CSV\n"
         "(code, title text, given name, surname). add: the person adding screen for a 13-digit\n"
         "PCODE: a new person gets the title (a titles code), names and a row in BSala and\n"
         "SalaCode (check, then save; a code in both tables is a duplicate, exit 1; a code that "
         "is\n"
         "no valid identification number is warned about and accepted); then each --amount sets\n"
         "the person's amount of ITEM (second pass). For a person already in the ledger the\n"
         "amounts replace the person's amounts (the ledger column and the person's rows of the\n"
         "item table; 0 removes them), so running it twice gives the same result. edit: the\n"
         "register screen's แก้ไข and บันทึก for the ledger row (title, names, bank account).\n"
         "delete: ลบ and บันทึก: the person's rows leave every item table and the ledger row is\n"
         "removed when the screen closes; the person stays in SalaCode. Runs the start-up checks\n"
         "first.",
         run_person},
        {"web-address", "web-address [URL]", "prints the web address file's address, or sets it",
         "Without URL: prints the address of the site's upload page from Salary/config.txt (exit "
         "1\n"
         "when none is set). With URL: the web settings screen's address box, typed and left: the\n"
         "file is written again with the address (at most 100 characters).",
         run_web_address},
        {"publish", "publish YYYY MM [--outstanding] [--only PARTS]",
         "the publication screen: writes the month's .sql files for the web site",
         "YYYY: the Buddhist-era year (the year box), MM: the month 01..12. Reads the month "
         "backups\n"
         "Salary/BackB<yy>/Besc<yymm>.dbf and Bala<yymm>.dbf and writes "
         "b<yymm>/NET/Desc<yymm>.sql,\n"
         "User<yymm>.sql and Sala<yymm>.sql (the parts ticked), each beginning with SET NAMES for\n"
         "the character set of net_cfg. PARTS: a comma list of desc,schools,titles,users,sala "
         "(the\n"
         "check boxes; default all). --outstanding adds the outstanding amounts of the working\n"
         "month's item tables (bbal<yymm>); only for the working month. Prints the files written.\n"
         "Refused with the screen's message (exit 1) for a wrong year, a month without backups, a\n"
         "ledger that sums to 0 or holds a negative balance; then no file is written. Runs the\n"
         "start-up checks first.",
         run_publish},
        {"backup", "backup FOLDER | backup --list FOLDER",
         "the backup screen: archives the month backups and the data folder into FOLDER",
         "Writes BB<stamp>.ZIP (Salary/BackB<yy>/*.dbf of the working month's year) and\n"
         "BD<stamp>.ZIP (Salary/Bdat/*.dbf) into FOLDER; the stamp is today's date, Buddhist-era\n"
         "yymmdd. Each table is read under its lock; both archives are read back (every entry's\n"
         "CRC) before they replace archives of the same name. Prints the three result lines; a\n"
         "failure is printed with its reason (exit 1) and leaves no archive. --list prints the\n"
         "archives already in FOLDER as CSV (name, date, size in bytes), newest first. Runs the\n"
         "start-up checks first.",
         run_backup},
        {"restore", "restore ZIP",
         "the restore screen: brings a BD, BB or SD archive back into the root",
         "ZIP must end in ZIP in capitals and its name must begin with BD, BB or SD in capitals\n"
         "(\"ไฟล์ที่เลือกไม่ถูกต้อง\" otherwise). The archive is checked whole first (names, CRCs,\n"
         "sizes); an entry that would lead outside the root, a link, or a damaged or truncated\n"
         "archive is refused and nothing is written. Each kind holds only its own tables: BD "
         "those\n"
         "of Salary/Bdat, SD those of Salary/Dat, BB the month backups "
         "(Salary/BackB<yy>/Besc<yymm>\n"
         "and Bala<yymm>); any other entry, a table that does not open with the fields the system\n"
         "needs, or sizes beyond any backup of the archive's size refuse it (exit 1). Otherwise\n"
         "every file is put back in one\n"
         "all-or-nothing step; files the archive does not hold stay. Runs the start-up checks\n"
         "first.",
         run_restore},
        {"first-restore", "first-restore ZIP",
         "the first-run restore screen: brings the sibling system's SD archive in",
         "Only on a root without working-month settings (no datecfg), where the program opens\n"
         "this screen instead of the login. Accepts only an SD archive; otherwise as restore. The\n"
         "next start takes the reference tables over from the restored Salary/Dat.",
         run_first_restore},
        {"sheet",
         "sheet ITEM FILE [--keep-zero] [--preview [--share PERCENT]] | sheet ITEM --compute | "
         "sheet ITEM --clear [--for-good]",
         "the item spreadsheet import screen: loads one item's amounts from a spreadsheet, or "
         "computes or clears the item",
         "Opens the screen \"รับไฟล์ Excel\" for ITEM (as \"คำนวณ/รับไฟล์ Excel\" of the salary "
         "editing\n"
         "screen does).\n"
         "FILE: a workbook (.xls or .xlsx) whose first sheet holds the identification number in\n"
         "column A, the whole name in column B and the amount in column C. Reads it (rows with a\n"
         "zero amount dropped unless --keep-zero unticks \"เคลียร์ค่าเป็นศูนย์ทิ้ง\"; with --keep-zero an\n"
         "item with a rate takes the rate), matches each row to a person of SalaCode by number or\n"
         "by name, and imports all rows into the item table, which posts the item into BSala,\n"
         "writes b<yymm>/BackUp/<item><yymm>.dbf and b<yymm>/<item><yymm>.xls, and adds the\n"
         "persons given a new code to SalaCode. Rows without a code are imported without one\n"
         "and listed in b<yymm>/Temp/T<yymm><item>.xls. Prints the screen's messages and the\n"
         "count of rows without a code. --compute presses \"คำนวณเงิน\" on the item table as\n"
         "stored; --clear presses \"Clear\" answering Yes (the item's column and total become 0;\n"
         "--for-good ticks \"เคลียร์แบบไม่คืนค่า\", which also empties the item table). A file that is\n"
         "no workbook is refused with a message (exit 1) and nothing is changed. Closing the\n"
         "screen recomputes every person's totals. Runs the start-up checks first.\n"
         "--preview imports nothing: it reads and matches FILE as \"รับข้อมูล\" does and prints what\n"
         "the import would post to ITEM as CSV (kind,person,name,item,before,after,share), "
         "against\n"
         "the item's column of the month as it stands and of the last closed month: twice, new,\n"
         "gone, changed (by more than the share), not_in_ledger (a code BSala lacks: nothing is\n"
         "posted), total/month and total/last. --share PERCENT as for convert --preview.",
         run_sheet},
        {"check", "check ITEM",
         "the code check screen: matches the item table's rows without a code by name, computes, "
         "and prints the rows still without a code",
         "Opens the screen \"ตรวจรหัสบุคคล\" for ITEM (as \"ตรวจรหัส\" of the salary editing screen\n"
         "does): \"ตรวจสอบรหัส\" (rows without a person code take the code of the register\n"
         "entry with the same title, given name and surname), then \"คำนวณเงิน\" (posts the item,\n"
         "writes the month files). When every row has a code already, nothing is changed. Prints\n"
         "the messages, the count of rows without a code, and those rows as CSV (seq_id, name,\n"
         "money). Runs the start-up checks first.",
         run_check},
        {"report",
         "report detail ITEM --xls|--pdf FILE | report summary [--per-unit] [--columns CODES] "
         "--xls|--pdf FILE | report negative --pdf FILE | report creditor [--plain-names] "
         "[--join ITEM=MAIN ...] [--pdf FILE]",
         "the report screens: the detail listing, the income-expense summary, the negative-balance "
         "listing, the creditor form",
         "detail: the detail listing of ITEM (an item with money this month). --xls writes\n"
         "b<yymm>/<ITEM><yymm>.xls (PCODE, NAME, MONEY, MON_FULL, TMP, amounts as stored); --pdf\n"
         "renders the report babbp1 to FILE.\n"
         "summary: the income-expense summary, one line per person with money. CODES is a comma\n"
         "list of column codes to select (PCODE and NAME always; default: as \"เลือกทั้งหมด\"\n"
         "selects); at most 16 columns. --xls writes b<yymm>/School/Dunafel_Salary<yymm>.xls, "
         "with\n"
         "--per-unit one S<yymm>_<scode>.xls per unit of the unit table; --pdf renders the report\n"
         "pbabb1 (pbabb1s with --per-unit, each unit on pages of its own) to FILE.\n"
         "negative: opens and closes the salary editing screen (every closing step) and renders\n"
         "the listing of persons whose balance is negative (report bcritical) to FILE.\n"
         "creditor: the creditor form \"แบบ สรจ.6\". Each --join makes ITEM a joined item of the\n"
         "main creditor MAIN (as the screen's list allows) and saves; --plain-names gives names\n"
         "without title; then \"จัดทำข้อมูล\" writes b<yymm>/BDesc_<yymm>.xls (the creditors),\n"
         "b<yymm>/BSala_<yymm>.xls (the per-person amounts) and b<yymm>/สรจ6_<yymm>.xls (the "
         "form).\n"
         "--pdf FILE also renders the form (report bbabb6) to FILE. Refused while a balance is\n"
         "negative.\n"
         "Layouts are read from Salary/rpt (written there when missing). Runs the start-up checks\n"
         "first.",
         run_report,
         "  --xls             the listing as a workbook in the month folder\n"
         "  --pdf FILE        the report rendered to FILE\n"
         "  --per-unit        the summary per unit (summary)\n"
         "  --columns CODES   the summary's columns, comma-separated (summary)\n"
         "  --plain-names     names without title (creditor)\n"
         "  --join ITEM=MAIN  deduct ITEM together with the main creditor MAIN (creditor)",
         "report detail P03 --xls\nreport summary --per-unit --pdf /tmp/summary.pdf\n"
         "report negative --pdf /tmp/negative.pdf\nreport creditor --join P05=P03 --plain-names"},
        {"audit",
         "audit [--person PCODE] [--item CODE] [--month YYMM] [--account TEXT] [--pdf FILE]",
         "the audit trail of saved changes to amounts, persons and items, as CSV",
         "Prints the records of the audit trail (the tables Bdat/AuditRun.dbf, AuditChg.dbf and "
         "AuditAmt.dbf, after\n"
         "those of Bdat/Audit.dbf where an older data folder has one), oldest first: when "
         "(Buddhist era),\n"
         "the working month, the account (the login, or \"command line\" and the machine user),\n"
         "the operation, the table, the person, the item, the value before and after. Every\n"
         "screen and command that saves an amount, a person or an item appends its records in\n"
         "the same all-or-nothing step as the change. Only reads.",
         run_audit,
         "  --person PCODE   only the records of this person\n"
         "  --item CODE      only the records of this item (D01, P05, ...)\n"
         "  --month YYMM     only the changes made in this working month\n"
         "  --account TEXT   only the accounts whose name begins with TEXT\n"
         "  --pdf FILE       the records listed, newest first, as the printed listing (report\n"
         "                   baudit) to FILE instead of the CSV",
         "audit --person 3100100012345\naudit --item P05 --month 6903"},
        {"undo", "undo [--yes]",
         "names the last operation that changed the month; with --yes undoes it, once",
         "The last operation that committed (an import, a computation, a per-person save, a sheet\n"
         "import, a clear, a restore, ...) keeps the originals of the files it changed until the\n"
         "next one commits. Without --yes: prints the operation, when and by whom, and its files.\n"
         "With --yes: puts every file back as it was before the operation, all or nothing, and\n"
         "forgets the record (a second undo is refused). Refused with a message (exit 1) when\n"
         "there is nothing to undo or when a file changed since by other means.",
         run_undo, "  --yes   undo it (without: only name it)", "undo\nundo --yes"},
        {"history", "history | history YYMM YYMM [--pdf FILE] | history --person PCODE [YY]",
         "the month history over the month backups: the months kept, two months compared, one "
         "person across the months",
         "Reads the month backups Salary/BackB<yy>/Bala<yymm>.dbf that the salary screen writes\n"
         "when it closes. Without arguments: the months kept (CSV, oldest first). With two "
         "months:\n"
         "CSV kind,person,item,before,after: a total line per item whose total differs, then the\n"
         "persons new and gone, and per person the items whose amount changed. --person: the\n"
         "person's amounts that are not 0, month by month (only the months of year YY when\n"
         "given). A month without a backup is refused (exit 1). Only reads. --pdf FILE: the two\n"
         "months' comparison as the printed report (bhistory) to FILE instead of the CSV.",
         run_history, "  --pdf FILE   the comparison printed to a PDF file",
         "history\nhistory 6902 6903\nhistory 6902 6903 --pdf h.pdf\nhistory --person "
         "3100100000011 69"},
        {"year",
         "year YYYY [--certificates FILE.pdf [--person PCODE | --unit SCODE] | --listing "
         "FILE.xls|.xlsx|.pdf | --person PCODE [--pdf FILE]]",
         "the year's end: withholding-tax certificates (50 ทวิ), the annual listing (ภ.ง.ด.1ก), a "
         "person's year",
         "Totals the calendar year YYYY (Buddhist era) from the month backups\n"
         "Salary/BackB<yy>/Bala<yymm>.dbf, January to December: per person the taxable income "
         "paid\n"
         "(the items kept as year_income_items in Salary/settings.ini, default every D item) and\n"
         "the tax withheld (year_tax_item, default P01). Months without a backup are named in a\n"
         "notice on standard error and left out, never counted as 0; a person in only some months\n"
         "is counted for those. Only reads.\n"
         "Without options: CSV pcode,id_number,months,income,tax and a total line.\n"
         "--certificates: the certificates, a page per person, to a PDF file (the whole office,\n"
         "one person, or the persons of one unit). --listing: the annual listing as a workbook\n"
         "(.xls; .xlsx when asked for or past the .xls row limit) or as a PDF. --person alone: "
         "the\n"
         "person's twelve months, every item, as CSV; with --pdf the printed statement.",
         run_year,
         "  --certificates FILE.pdf   the withholding-tax certificates\n"
         "  --person PCODE            one person (certificates, or the person's year)\n"
         "  --unit SCODE              the persons of one unit (certificates)\n"
         "  --listing FILE            the annual listing: .xls, .xlsx or .pdf\n"
         "  --pdf FILE                the person's year printed to a PDF file",
         "year 2569\nyear 2569 --certificates 50tawi.pdf\nyear 2569 --certificates one.pdf "
         "--person "
         "3100100000011\nyear 2569 --listing pnd1k.xls\nyear 2569 --person 3100100000011 --pdf "
         "p.pdf"},
    };
    return list;
}

const Command& find_command(std::string_view name) {
    for (const Command& c : commands())
        if (name == c.name) return c;
    throw std::logic_error("kelvara-cli: no command " + std::string(name));
}

int run_job(int (*run)(const Args& args), const Args& args, const std::string& name) {
    store::OperationGroup operation({}, name);
    store::FileScope job;
    const int status = run(args);
    if (status == 0) job.commit();
    return status;
}

int usage_error(const Command& command, const std::string& what) {
    std::cerr << "kelvara-cli " << command.name << ": " << what << "\n"
              << "Usage: kelvara-cli [--root DIR] " << command.usage << "\n";
    return 2;
}

}  // namespace kelvara::cli
