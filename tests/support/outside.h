// Reading back what the program wrote, for tests: the output of a command (an independent reader
// run through the shell) and a workbook's first sheet as text.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/cp874.h"
#include "sheet/xls_reader.h"
#include "support/outside_programs.h"

namespace kelvara::testing {

// The standard output of a shell command ("" when it cannot be started); with `status`, its exit
// status as pclose() gives it (-1 when it could not be started).
inline std::string run_output(const std::string& cmd, int* status = nullptr) {
    std::string out;
    if (status) *status = -1;
    if (outside_readers_unreachable(cmd)) return out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (status) *status = -1;
    if (!p) return out;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int rc = ::pclose(p);
    if (status) *status = rc;
    return out;
}

// The same for a command that must succeed: a test failure naming the command otherwise.
inline std::string run_checked(const std::string& cmd) {
    int status = 0;
    std::string out = run_output(cmd, &status);
    EXPECT_EQ(status, 0) << cmd;
    return out;
}

using SheetRows = std::vector<std::vector<std::string>>;

// A workbook's first sheet as our reader reads it: text cells in UTF-8, numbers as plain
// numbers, empty cells as "". With `trim`, the empty cells that end a row are left out.
inline SheetRows sheet_text(const std::filesystem::path& xls, bool trim = false) {
    SheetRows out;
    for (const sheet::Row& row : sheet::read_first_sheet(xls)) {
        std::vector<std::string> cells;
        for (const sheet::Cell& c : row) {
            if (c.kind == sheet::Cell::Text)
                cells.push_back(cp874::to_utf8(c.text));
            else if (c.kind == sheet::Cell::Number)
                cells.push_back(sheet::number_text(c.number));
            else
                cells.emplace_back();
        }
        if (trim)
            while (!cells.empty() && cells.back().empty()) cells.pop_back();
        out.push_back(std::move(cells));
    }
    return out;
}

}  // namespace kelvara::testing
