// ZIP archives through libzip: writing one from files on disk and proving it readable before it is
// put in place, and reading one whose every entry has been checked before anything is extracted.
//
// Names are stored with '/' between folders, as the ZIP format asks and as Info-ZIP, Python's
// zipfile and the Windows tools all read them; '\' is read as a separator too, since older Windows
// tools wrote it. A name that is not ASCII is written as UTF-8 with the format's UTF-8 mark. On
// reading, a name with the mark must be UTF-8; an unmarked one is code page 874 (Thai Windows
// tools), as the format says of a name without the mark that it is in the machine's code page; a
// name that code page 874 cannot hold is refused.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct zip;

namespace kelvara::backup {

namespace stdfs = std::filesystem;

// Called with the work done so far and the whole, in bytes.
using Progress = std::function<void(std::uint64_t done, std::uint64_t total)>;

struct Source {
    stdfs::path file;    // the file on disk
    std::string stored;  // its name in the archive, '/' between folders ("Salary/Bdat/BSala.dbf")
};

// Writes the archive `zip` holding `sources`, deflated at zlib's default level on several threads
// (backup/deflate_blocks.h: the same bytes on every run). It is written beside its place first,
// then read back: every entry's size and CRC must equal those of its source file (computed as the
// file is read and deflated, in one pass) and every entry must decompress to that CRC, as
// `unzip -t` checks. Only then is it flushed and renamed over `zip`; on any failure nothing is left
// at `zip` or beside it and kelvara::Error says why. The caller keeps the sources from changing
// meanwhile (the table locks).
void write_zip(const stdfs::path& zip, const std::vector<Source>& sources,
               const Progress& progress = {});

// One entry of an archive, checked.
struct Entry {
    std::uint64_t index = 0;
    std::string name;                // UTF-8, '/' between folders, no leading "./"
    std::vector<std::string> parts;  // its folders and file name, UTF-8; none is "", "." or ".."
    bool directory = false;
    std::uint64_t size = 0;  // uncompressed
    std::uint32_t crc = 0;
    std::time_t mtime = 0;
};

// An archive opened for reading. Opening checks the archive's structure and every entry's name
// and kind: a name that would leave the folder it is extracted into (absolute, a drive letter,
// "..", characters no Windows file name may hold), a link or other special file, an encrypted
// entry, a compression method this build cannot read, or a name invalid in UTF-8 and code page
// 874 is refused with kelvara::Error (Corrupt or Invalid) naming the archive and the entry.
class ZipReader {
  public:
    explicit ZipReader(const stdfs::path& zip);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    const stdfs::path& path() const { return path_; }
    const std::vector<Entry>& entries() const { return entries_; }

    // Writes a file entry's content to `dest` (through fs::current(), flushed) and checks that
    // exactly its size came out with its CRC; kelvara::Error (Corrupt) otherwise, with `dest`
    // removed. `progress` is called with the bytes written by this call.
    void extract(const Entry& entry, const stdfs::path& dest,
                 const std::function<void(std::uint64_t)>& progress = {});

    // A small entry's content (at most `limit` bytes, else kelvara::Error Invalid), checked like
    // extract().
    std::string read(const Entry& entry, std::size_t limit);

  private:
    template <typename Sink>
    void read_entry(const Entry& entry, Sink&& sink);

    stdfs::path path_;
    ::zip* za_ = nullptr;
    std::vector<Entry> entries_;
};

// The message for an archive that cannot be read as a whole: damaged, truncated or no archive.
std::string damaged_message(const stdfs::path& zip, const std::string& detail);

}  // namespace kelvara::backup
