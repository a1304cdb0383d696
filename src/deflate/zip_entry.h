// ZIP entries whose data a BlockDeflater makes, for libzip: the entry is handed to libzip as data
// already compressed, which it copies as it stands, taking the length and CRC-32 that the source
// reports once it has been read. The backups and the workbooks past the legacy row limit are
// written this way, so that deflating, the bulk of their time, runs on several threads.
#pragma once

#include <zip.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>

#include "deflate/deflate_blocks.h"

namespace kelvara::deflate {

// The machine's cores, a few at most, since the disk is the limit beyond that; 1 where the C++
// library has no threads.
unsigned worker_threads();

struct EntryData {
    // Called when libzip opens the entry: the stream of its bytes. It may throw; libzip then fails
    // with a read error.
    std::function<BlockDeflater::Input()> open;
    // Called when the input has been read and its stream ended (at most once per open).
    std::function<void()> close;
    // The entry's length when it is known beforehand (a file); an entry of unknown length gets
    // ZIP64 fields.
    std::optional<std::uint64_t> size;
    std::time_t mtime = 0;
    // Unix mode of the entry (a regular file its owner alone reads and writes by default).
    std::uint32_t mode = 0100600u;
    int level = 6;
    // Told the length and CRC-32 of the bytes once the whole entry has been read.
    std::function<void(std::uint64_t size, std::uint32_t crc)> done;
    // Told, now and then, how many bytes of the entry have been deflated so far.
    std::function<void(std::uint64_t deflated)> progress;
};

// A libzip source over `data` (freed by libzip with the source); nullptr when libzip cannot make
// one.
zip_source_t* deflated_source(zip_t* za, EntryData data);

}  // namespace kelvara::deflate
