// One window program per data folder: a second copy started on the same root would work on the
// same tables and fail later, half-way through a screen. The first copy holds an exclusive lock
// on a lock file in the root for as long as it runs; a second one is told at start that the data
// are in use and ends. (kelvara-cli is not held out: its commands take the tables' own locks.)
#pragma once

#include <memory>
#include <string>

namespace kelvara::app {

class DataFolderHold {
  public:
    ~DataFolderHold();
    DataFolderHold(const DataFolderHold&) = delete;
    DataFolderHold& operator=(const DataFolderHold&) = delete;

    // Takes the hold on the present root; null when another copy of the program holds it.
    // kelvara::Error when the lock file cannot be made.
    static std::unique_ptr<DataFolderHold> take();

  private:
    explicit DataFolderHold(std::intptr_t handle) : handle_(handle) {}
    std::intptr_t handle_;
};

// The message a second copy shows before it ends, naming the folder.
std::string data_in_use_message();

}  // namespace kelvara::app
