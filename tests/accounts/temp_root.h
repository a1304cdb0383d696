// A fresh root folder for one test, removed afterwards; every table is closed in between.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "base/paths.h"
#include "table/table.h"

namespace kelvara::testing {

class TempRoot : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kelvara-acc-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        paths::set_root(root_);
        std::filesystem::create_directories(paths::map("\\Salary\\Bdat"));
    }
    void TearDown() override {
        table::Table::close_all();
        paths::set_root({});
        std::filesystem::remove_all(root_);
    }
    std::filesystem::path root_;
};

}  // namespace kelvara::testing
