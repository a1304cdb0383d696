// A kelvara-cli command run inside a test as the program runs it: the open tables closed before
// and after, the command one job (one operation for the undo, one durable scope), and what it
// prints (or the message of the error it throws) captured instead of shown.
#pragma once

#include <iostream>
#include <sstream>
#include <string>

#include "base/error.h"
#include "cli/commands.h"
#include "store/store.h"
#include "table/table.h"

namespace kelvara::testing {

struct CliRun {
    int status;
    std::string out;
};

inline CliRun run_command(int (*run)(const cli::Args&), const cli::Args& args) {
    table::Table::close_all();
    std::ostringstream out;
    std::streambuf* old = std::cout.rdbuf(out.rdbuf());
    int status = 0;
    try {
        status = cli::run_job(run, args, {});
    } catch (const Error& e) {
        out << e.message();
        status = 1;
    }
    std::cout.rdbuf(old);
    table::Table::close_all();
    return {status, out.str()};
}

}  // namespace kelvara::testing
