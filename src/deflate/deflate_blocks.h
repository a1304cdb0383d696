// A stream of bytes (a file, a workbook's sheet as it is written) deflated on several threads, for
// the ZIP entries of the backups and of the workbooks.
//
// The stream is read in blocks of a fixed size. Each block is deflated on its own, with the 32 KiB
// before it as its preset dictionary, and ends on a byte boundary (a sync flush); the last block
// ends the stream. Laid end to end the blocks are one raw deflate stream, as a ZIP entry holds it,
// that any inflater reads. What a stream gives depends only on its bytes, the block size and the
// level, never on the number of threads or their timing: the same archive on every run.
//
// The blocks are deflated a few at a time ahead of the reader, so memory stays a small multiple of
// the block size whatever the length of the stream. Where the C++ library has no threads (MinGW's
// win32 thread model), each block is deflated when it is read, giving the same bytes.
#pragma once

#if !defined(__GLIBCXX__) || defined(_GLIBCXX_HAS_GTHREADS)
#define KELVARA_THREADS 1
#endif

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#ifdef KELVARA_THREADS
#include <future>
#endif
#include <string>
#include <string_view>
#include <vector>

namespace kelvara::deflate {

class BlockDeflater {
  public:
    static constexpr std::size_t kBlock = 1u << 20;
    static constexpr std::size_t kWindow = 32u * 1024u;

    // Fills up to `len` bytes at `buf` with the stream's next bytes and says how many; fewer than
    // `len` only at the stream's end. Throws what it must (a read error).
    using Input = std::function<std::size_t(unsigned char* buf, std::size_t len)>;

    // Deflates what `input` gives at `level` (zlib's 1 to 9) on up to `threads` threads at a time.
    BlockDeflater(Input input, int level, unsigned threads);
    ~BlockDeflater();
    BlockDeflater(const BlockDeflater&) = delete;
    BlockDeflater& operator=(const BlockDeflater&) = delete;

    // An Input over a file open for reading (not owned).
    static Input file_input(std::FILE* file);

    // Copies up to `len` bytes of the compressed stream into `out`; 0 at its end. Throws what the
    // input throws, and std::runtime_error when zlib fails.
    std::size_t read(unsigned char* out, std::size_t len);

    // The bytes of the stream deflated so far and their CRC-32; the whole stream's once read() gave
    // 0.
    std::uint64_t size() const { return size_; }
    std::uint32_t crc() const { return crc_; }

  private:
    struct Done {
        std::string deflated;
        std::uint32_t crc = 0;
        std::size_t length = 0;
    };
    void fill();
    void launch(std::vector<unsigned char> block, std::size_t dictionary, bool last);

    Input input_;
    int level_;
    std::size_t ahead_;
    bool read_all_ = false;
    std::vector<unsigned char> previous_tail_;
#ifdef KELVARA_THREADS
    std::deque<std::future<Done>> pending_;
#else
    std::deque<Done> pending_;
#endif
    std::string current_;
    std::size_t offset_ = 0;
    std::uint64_t size_ = 0;
    std::uint32_t crc_ = 0;
};

}  // namespace kelvara::deflate
