// Shared by the table engine's tests: a fresh folder per test, today's date fixed, and raw file
// access for checking and damaging what the engine wrote.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/clock.h"
#include "support/temp_folder.h"
#include "table/table.h"

namespace kelvara::testing {

inline std::string read_bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::uint32_t u16(const std::string& f, std::size_t at) {
    return static_cast<unsigned char>(f[at]) | static_cast<unsigned char>(f[at + 1]) << 8;
}

inline std::uint32_t u32(const std::string& f, std::size_t at) {
    return u16(f, at) | u16(f, at + 2) << 16;
}

class TableTest : public ::testing::Test {
  protected:
    void SetUp() override { clock::set_today(Date{2024, 5, 17}); }
    void TearDown() override {
        table::Table::close_all();
        clock::set_today(std::nullopt);
    }
    TempFolder folder_{"table"};
    std::filesystem::path dir = folder_.path();
};

}  // namespace kelvara::testing
