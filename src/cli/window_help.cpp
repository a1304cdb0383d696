// The window program's own options (--help, --version), its manual page, and the man(7) helpers
// that kelvara-cli's page uses too. Kept apart from the command table so that the window program
// links none of the commands.
#include <cstring>
#include <iostream>
#include <sstream>
#include <string_view>

#include "base/platform.h"
#include "base/version.h"
#include "cli/usage.h"

namespace kelvara::cli {

namespace {

constexpr const char* kWindowSummary =
    "the monthly pension payroll of an Educational Service Area Office";
constexpr const char* kWindowDescription =
    "Opens the login screen over the data of the folder that stands for drive C: (install root\n"
    "DIR/Salary, data folder DIR/Salary/Bdat, month folders DIR/b<yymm>). On a machine without\n"
    "working-month settings the first-run restore screen opens instead. Every job of the\n"
    "window program also runs without a window through kelvara-cli.";
constexpr const char* kWindowOptions =
    "  -h, --help   prints this help and exits\n"
    "  --version    prints the version and exits";
constexpr const char* kWindowQtOptions =
    "Qt's own options (-platform, -display, -style, ...) are passed to Qt.";
constexpr const char* kRootSetting =
    "  KELVARA_ROOT   the folder that stands for drive C:; without it the per-user folder\n"
    "                 $XDG_DATA_HOME/kelvara (~/.local/share/kelvara), created owner-only";

std::string_view trimmed(std::string_view line) {
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    return line;
}

}  // namespace

void print_version(std::ostream& out, const char* program) {
    out << program << " " << kVersion;
    if (*kRevision) out << " (" << kRevision << ")";
    out << "\n";
}

const char* window_program_help() {
    static const std::string text = [] {
        std::ostringstream out;
        out << "Usage: kelvara [--help | --version]\n\nKelvara, " << kWindowSummary << ".\n\n"
            << kWindowDescription << "\n\nOptions:\n"
            << kWindowOptions << "\n"
            << kWindowQtOptions << "\n\nEnvironment:\n"
            << kRootSetting << "\n\nSee also kelvara-cli --help.\n";
        return out.str();
    }();
    return text.c_str();
}

int window_program_options(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            platform::use_parent_console();
            std::cout << window_program_help();
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            platform::use_parent_console();
            print_version(std::cout, "kelvara");
            return 0;
        }
    }
    return -1;
}

std::string roff_text(const std::string& text, bool bold) {
    std::string out;
    std::string_view rest = text;
    while (true) {
        const std::size_t end = rest.find('\n');
        std::string_view line = trimmed(rest.substr(0, end));
        if (!line.empty()) {
            if (line.front() == '.' || line.front() == '\'') out += "\\&";
            if (bold) out += "\\fB";
            for (char c : line) {
                if (c == '\\')
                    out += "\\e";
                else if (c == '-')
                    out += "\\-";
                else
                    out += c;
            }
            if (bold) out += "\\fR";
            out += '\n';
        }
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return out;
}

std::string roff_options(const std::string& lines) {
    std::string out;
    std::string_view rest = lines;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view raw = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        const std::string_view line = trimmed(raw);
        if (line.empty()) continue;
        // A line indented deeper than an option continues the text of the option before it.
        if (!out.empty() && raw.size() - line.size() > 4 && line.front() != '-') {
            out += roff_text(std::string(line));
            continue;
        }
        // The option and its text are parted by a run of two blanks or more.
        const std::size_t gap = line.find("  ");
        out += ".TP\n" + roff_text(std::string(line.substr(0, gap)), true);
        if (gap != std::string_view::npos) out += roff_text(std::string(trimmed(line.substr(gap))));
    }
    return out;
}

std::string window_program_manual(const std::string& date) {
    std::ostringstream out;
    out << ".TH KELVARA 1 \"" << date << "\" \"kelvara " << kVersion << "\" \"User Commands\"\n"
        << ".SH NAME\nkelvara \\- " << roff_text(kWindowSummary) << ".SH SYNOPSIS\n"
        << "\\fBkelvara\\fR [\\fB\\-\\-help\\fR | \\fB\\-\\-version\\fR]\n"
        << ".SH DESCRIPTION\n"
        << roff_text(kWindowDescription) << ".SH OPTIONS\n"
        << roff_options(kWindowOptions) << ".PP\n"
        << roff_text(kWindowQtOptions) << ".SH ENVIRONMENT\n"
        << roff_options(kRootSetting) << ".SH SEE ALSO\n"
        << "\\fBkelvara\\-cli\\fR(1)\n";
    return out.str();
}

}  // namespace kelvara::cli
