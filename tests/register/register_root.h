// A real first-run data folder per test (the demo's reference tables, then start-up, which gives
// the titles table the name splitting reads), and the means to write registers into it: text
// registers as CP874 or UTF-8 bytes, workbooks through python3-xlwt.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/cp874.h"
#include "base/paths.h"
#include "screens/session.h"
#include "store/startup.h"
#include "support/data_folder.h"
#include "support/outside.h"
#include "table/table.h"

namespace kelvara::testing {

namespace stdfs = std::filesystem;

class RegisterRoot : public FirstRunFolder {
  protected:
    stdfs::path file(const std::string& name) const { return root_ / name; }

    // Writes `bytes` as they are.
    stdfs::path write_bytes(const std::string& name, const std::string& bytes) const {
        stdfs::path p = file(name);
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // Writes UTF-8 source lines as a CP874 register, CR LF line ends.
    stdfs::path write_cp874(const std::string& name, const std::vector<std::string>& lines) const {
        std::string bytes;
        for (const std::string& l : lines) bytes += cp874::tis(l) + "\r\n";
        return write_bytes(name, bytes);
    }
    stdfs::path write_utf8(const std::string& name, const std::vector<std::string>& lines,
                           bool bom) const {
        std::string bytes = bom ? "\xEF\xBB\xBF" : "";
        for (const std::string& l : lines) bytes += l + "\n";
        return write_bytes(name, bytes);
    }

    // A workbook whose first sheet holds `rows_json` (a JSON list of rows of cells).
    stdfs::path write_xls(const std::string& name, const std::string& rows_json) const {
        stdfs::path json = file(name + ".json");
        std::ofstream(json, std::ios::binary) << rows_json;
        stdfs::path out = file(name);
        std::string cmd = std::string(KELVARA_PYTHON) + " " + KELVARA_SOURCE_DIR +
                          "/tests/register/make_register_xls.py '" + out.string() + "' '" +
                          json.string() + "'";
        EXPECT_EQ(testing::run_status(cmd), 0) << cmd;
        return out;
    }
};

}  // namespace kelvara::testing
