#include "app/data_in_use.h"

#include "base/paths.h"
#include "base/platform.h"
#include "screens/shell.h"

namespace kelvara::app {

namespace {

std::filesystem::path hold_file() { return paths::root() / ".kelvara-window.lck"; }

}  // namespace

DataFolderHold::~DataFolderHold() { platform::close_lock(handle_); }

std::unique_ptr<DataFolderHold> DataFolderHold::take() {
    paths::ensure_root();
    const std::filesystem::path file = hold_file();
    platform::LockHandle h = platform::open_lock_file(file);
    bool held = false;
    try {
        held = platform::try_lock(h, true, file);
    } catch (...) {
        platform::close_lock(h);
        throw;
    }
    if (!held) {
        platform::close_lock(h);
        return nullptr;
    }
    return std::unique_ptr<DataFolderHold>(new DataFolderHold(h));
}

std::string data_in_use_message() { return screens::data_in_use_text(paths::root()); }

}  // namespace kelvara::app
