// A real first-run data folder for each test: a fresh root, the demo office's reference tables in
// Salary/Dat, then start-up (BDesc with D01..D07, P01..P04 and ZAB, the item tables, the ledger, the
// person register, banktype, titles). Today is fixed; every table is closed before and after.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "base/clock.h"
#include "base/paths.h"
#include "demo/office.h"
#include "screens/session.h"
#include "store/startup.h"
#include "table/table.h"

namespace kelvara::testing {

class FirstRunFolder : public ::testing::Test {
  protected:
    explicit FirstRunFolder(Date today = Date{2026, 3, 15}) : today_(today) {}

    void SetUp() override {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "kelvara-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        paths::set_root(root_);
        clock::set_today(today_);
        ASSERT_TRUE(demo::write_office().written);
        ASSERT_TRUE(store::run_startup().first_run);
        table::Table::close_all();
    }
    void TearDown() override {
        table::Table::close_all();
        clock::set_today(std::nullopt);
        paths::set_root({});
        std::filesystem::remove_all(root_);
    }

    Date today_;
    std::filesystem::path root_;
};

}  // namespace kelvara::testing
