// One input from outside, fed to a reader the way a user's file reaches it: the bytes are written
// to a file and read through the public functions the program calls. Expected refusals
// (kelvara::Error) end the feed quietly; any other exception leaves it, since an input that
// reaches an internal error is a fault to fix. Shared by the libFuzzer targets and the test that
// replays every input the fuzzers ever found.
#pragma once

#include <string>
#include <string_view>

namespace kelvara::fuzz {

// The first worksheet of a legacy workbook: read_first_sheet, and read_into_table into a table
// with text, amount and date fields (reverted afterwards). Bytes that are no compound file are
// taken as a workbook stream and put into one first (wrap_workbook_stream), so that the fuzzer
// reaches the records without having to keep a container whole.
void feed_workbook(std::string_view bytes);

// A compound file holding `stream` as its Workbook stream; empty when `stream` already begins
// like a compound file.
std::string wrap_workbook_stream(std::string_view stream);

// A newer workbook (.xlsx) or anything else a user may pick as an item sheet: the first sheet
// read through the reader the sheet import uses (by the file's first bytes), and the same cells
// into a table (reverted afterwards).
void feed_any_sheet(std::string_view bytes);

// A payment register as a text file: receive_text then check, in a first-run data folder of its
// own (made once per process).
void feed_register_text(std::string_view bytes);

// A dBase table from another program: opened, every value of every row read.
void feed_table(std::string_view bytes);

}  // namespace kelvara::fuzz
