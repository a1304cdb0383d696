// A real first-run data folder for each test: a fresh root, the demo office's reference tables in
// Salary/Dat, then start-up (BDesc with D01..D07, P01..P04 and ZAB, the item tables, the ledger,
// the person register, banktype, titles). Today is fixed; every table is closed before and after,
// and the folder goes with the test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/cp874.h"
#include "base/date.h"
#include "base/money.h"
#include "demo/office.h"
#include "screens/session.h"
#include "store/startup.h"
#include "store/store.h"
#include "support/temp_folder.h"
#include "table/table.h"

namespace kelvara::testing {

class FirstRunFolder : public ::testing::Test {
  protected:
    explicit FirstRunFolder(Date today = Date{2026, 3, 15}) : today_(today) {}

    void SetUp() override {
        temp_.emplace("test", today_);
        root_ = temp_->path();
        ASSERT_TRUE(demo::write_office().written);
        const store::StartupResult started = store::run_startup();
        ASSERT_TRUE(started.first_run);
        started_.start(started);
        table::Table::close_all();
    }
    void TearDown() override { temp_.reset(); }

    // A field of every row of a table of the data folder, in stored order (UTF-8; amounts plain).
    static std::vector<std::string> table_column(const std::string& table,
                                                 const std::string& field) {
        table::Table t = store::open_table(table, table::OpenMode::Shared);
        std::vector<std::string> out;
        const std::size_t f = t.field(field);
        for (table::RowId r : t.rows())
            out.push_back(t.layout()[f].type == 'N' ? money::format_plain(t.money(r, f))
                                                    : cp874::to_utf8(t.text(r, f)));
        return out;
    }

    Date today_;
    std::filesystem::path root_;
    // The session as start-up left it (working month, captions, the menu's state).
    screens::Session started_;

  private:
    std::optional<RootFolder> temp_;
};

}  // namespace kelvara::testing
