// kelvara-cli's help: the overview and one command's help, on the terminal and as the manual page.
#include "cli/usage.h"

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string_view>

#include "base/version.h"
#include "cli/commands.h"

namespace kelvara::cli {

namespace {

constexpr const char* kRootText =
    "DIR is the folder that stands for drive C: (install root DIR/Salary, data folder\n"
#ifdef _WIN32
    "DIR/Salary/Bdat). Without --root: drive C:\\ itself.";
#else
    "DIR/Salary/Bdat). Without --root: the KELVARA_ROOT setting, else the per-user\n"
    "folder ~/.local/share/kelvara.";
#endif
constexpr const char* kExitText =
    "Exit status: 0 done, 1 refused or input unreadable, 2 usage error.";
constexpr const char* kStreamsText =
    "The system's messages go to standard output, one a line; usage errors and errors of the\n"
    "command itself to standard error. Long work shows its progress on standard error when that\n"
    "is a terminal, and nothing when it is not.";

// Calls `line` with each line of `text`.
template <typename F>
void each_line(std::string_view text, F line) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        line(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

}  // namespace

void print_overview(std::ostream& out) {
    out << "Usage: kelvara-cli [--root DIR] COMMAND [ARGS]\n\n" << kRootText << "\n\nCommands:\n";
    for (const Command& c : commands()) {
        std::string name = c.name;
        // A name as long as the column keeps it whole, with a blank before its summary.
        name.resize(std::max<std::size_t>(10, name.size() + 1), ' ');
        out << "  " << name << c.summary << "\n";
    }
    out << "\n`kelvara-cli COMMAND --help` (or `kelvara-cli help COMMAND`) describes one "
           "command;\n`kelvara-cli --version` prints the version.\n"
        << kExitText << "\n";
}

void print_command_help(std::ostream& out, const Command& c) {
    out << "Usage: kelvara-cli [--root DIR] " << c.usage << "\n\n" << c.summary << "\n";
    if (c.help && *c.help) out << "\n" << c.help << "\n";
    if (c.options && *c.options) out << "\nOptions:\n" << c.options << "\n";
    if (c.example && *c.example) {
        out << "\nExample:\n";
        each_line(c.example,
                  [&](std::string_view line) { out << "  kelvara-cli " << line << "\n"; });
    }
}

std::string command_line_manual(const std::string& date) {
    std::ostringstream out;
    out << ".TH KELVARA\\-CLI 1 \"" << date << "\" \"kelvara " << kVersion
        << "\" \"User Commands\"\n"
        << ".SH NAME\nkelvara\\-cli \\- the jobs of Kelvara's pension payroll without a window\n"
        << ".SH SYNOPSIS\n\\fBkelvara\\-cli\\fR [\\fB\\-\\-root\\fR \\fIDIR\\fR] \\fICOMMAND\\fR "
           "[\\fIARGS\\fR]\n.br\n\\fBkelvara\\-cli\\fR \\fICOMMAND\\fR \\fB\\-\\-help\\fR\n.br\n"
           "\\fBkelvara\\-cli\\fR \\fB\\-\\-help\\fR | \\fB\\-\\-version\\fR\n"
        << ".SH DESCRIPTION\n"
        << roff_text(kRootText) << ".PP\n"
        << roff_text(kStreamsText) << ".SH COMMANDS\n";
    for (const Command& c : commands()) {
        out << ".SS " << roff_text(c.name) << roff_text(c.usage, true) << ".PP\n"
            << roff_text(c.summary);
        if (c.help && *c.help) out << ".PP\n" << roff_text(c.help);
        if (c.options && *c.options)
            out << ".PP\nOptions:\n.RS\n" << roff_options(c.options) << ".RE\n";
        if (c.example && *c.example) {
            out << ".PP\nExample:\n.RS\n.nf\n";
            each_line(c.example, [&](std::string_view line) {
                out << roff_text("kelvara-cli " + std::string(line));
            });
            out << ".fi\n.RE\n";
        }
    }
    out << ".SH EXIT STATUS\n"
        << roff_text(kExitText) << ".SH ENVIRONMENT\n.TP\n\\fBKELVARA_ROOT\\fR\n"
        << "the folder that stands for drive C: when \\fB\\-\\-root\\fR is not given\n"
        << ".TP\n\\fBKELVARA_QT_MESSAGES\\fR\n"
        << "1 lets the diagnostics of Qt (which renders the reports) through; they are dropped "
           "otherwise\n"
        << ".SH SEE ALSO\n\\fBkelvara\\fR(1)\n";
    return out.str();
}

}  // namespace kelvara::cli
