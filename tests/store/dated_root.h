// A fresh root standing for drive C: per test, today's date fixed, every table closed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <list>
#include <string>

#include "base/clock.h"
#include "base/paths.h"
#include "support/outside.h"
#include "support/table_rows.h"
#include "support/temp_folder.h"
#include "table/table.h"

namespace kelvara::testing {

namespace stdfs = std::filesystem;

class DatedRootTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fresh_root();
        clock::set_today(Date{2026, 3, 15});  // Buddhist-era 2569: working month 6903
    }
    void TearDown() override {
        table::Table::close_all();
        paths::set_root({});
        clock::set_today(std::nullopt);
        made_.clear();
    }

    // Points the root at a new empty folder (the previous one is removed at the end).
    void fresh_root() {
        table::Table::close_all();
        root_ = made_.emplace_back("store").path();
        paths::set_root(root_);
    }

    // Writes the sibling salary system's tables into root/Salary/Dat with make_dat.py.
    void make_dat(const std::string& options = "") {
        stdfs::path dat = root_ / "Salary" / "Dat";
        std::string cmd = std::string(KELVARA_PYTHON) + " " + KELVARA_SOURCE_DIR +
                          "/tests/store/make_dat.py " + dat.string() + " " + options;
        ASSERT_EQ(testing::run_status(cmd), 0) << cmd;
    }

    stdfs::path bdat() const { return root_ / "Salary" / "Bdat"; }

    static std::string read(const stdfs::path& p) { return slurp(p); }

    stdfs::path root_;
    std::list<TempFolder> made_;
};

}  // namespace kelvara::testing
