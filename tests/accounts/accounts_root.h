// A fresh root folder for one test, with \Salary\Bdat made, removed afterwards; every table is
// closed in between.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "base/paths.h"
#include "support/temp_folder.h"

namespace kelvara::testing {

class AccountsRootTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_.emplace("acc");
        root_ = folder_->path();
        std::filesystem::create_directories(paths::map("\\Salary\\Bdat"));
    }
    void TearDown() override { folder_.reset(); }
    std::filesystem::path root_;

  private:
    std::optional<RootFolder> folder_;
};

}  // namespace kelvara::testing
