// kelvara-manpages OUT_DIR DATE: writes kelvara.1 and kelvara-cli.1 into OUT_DIR at build time,
// from the same texts that --help prints.
#include <fstream>
#include <iostream>
#include <string>

#include "cli/usage.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: kelvara-manpages OUT_DIR YYYY-MM-DD\n";
        return 2;
    }
    const std::string dir = argv[1];
    const std::string date = argv[2];
    for (const auto& [name, text] :
         {std::pair{"kelvara.1", kelvara::cli::window_program_manual(date)},
          std::pair{"kelvara-cli.1", kelvara::cli::command_line_manual(date)}}) {
        std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) {
            std::cerr << "kelvara-manpages: cannot write " << dir << "/" << name << "\n";
            return 1;
        }
    }
    return 0;
}
