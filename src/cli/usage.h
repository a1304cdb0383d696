// What `--help` and `--version` print for both programs, and the manual pages made from the same
// texts at build time: the command table (commands.h) is the one source of kelvara-cli's help, and
// window_program_help() that of the window program's.
#pragma once

#include <iosfwd>
#include <string>

namespace kelvara::cli {

struct Command;

// kelvara-cli --help: the synopsis, the root folder, one line per command, the exit statuses.
void print_overview(std::ostream& out);

// kelvara-cli COMMAND --help: usage, summary, the help text, options one a line, examples.
void print_command_help(std::ostream& out, const Command& c);

// "PROGRAM VERSION (REVISION)".
void print_version(std::ostream& out, const char* program);

// The window program's --help.
const char* window_program_help();

// kelvara --help, -h and --version: printed on standard output, and the exit status to end with
// (0); -1 when the arguments ask for neither and the window is to open. Qt's own options pass.
int window_program_options(int argc, char** argv);

// Text made safe for a man(7) page: backslashes and minus signs escaped, each line trimmed and
// kept from starting with a control character. `bold` sets it in bold.
std::string roff_text(const std::string& text, bool bold = false);

// Option lines "  --name ARG   what it does" as man(7) tagged paragraphs.
std::string roff_options(const std::string& lines);

// The manual pages in man(7) form: kelvara(1) from window_program_help(), kelvara-cli(1) from the
// command table. `date` is the release date shown in the page footer (YYYY-MM-DD).
std::string window_program_manual(const std::string& date);
std::string command_line_manual(const std::string& date);

}  // namespace kelvara::cli
