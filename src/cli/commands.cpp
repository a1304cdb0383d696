#include "cli/commands.h"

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
         "is left alone.",
         run_demo},
    };
    return list;
}

}  // namespace kelvara::cli
