#include "deflate/deflate_blocks.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace kelvara::deflate {

namespace {

// Deflates the bytes of `in` after its first `dictionary` bytes, which prime the compressor's
// window as the end of the block before did.
std::string deflate_block(const std::vector<unsigned char>& in, std::size_t dictionary, bool last,
                          int level) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    struct End {
        z_stream* z;
        ~End() { deflateEnd(z); }
    } end{&z};
    if (dictionary > 0 &&
        deflateSetDictionary(&z, in.data(), static_cast<uInt>(dictionary)) != Z_OK)
        throw std::runtime_error("deflateSetDictionary");
    const std::size_t length = in.size() - dictionary;
    std::string out(deflateBound(&z, static_cast<uLong>(length)) + 64, '\0');
    z.next_in = const_cast<Bytef*>(in.data() + dictionary);
    z.avail_in = static_cast<uInt>(length);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
        int rc = ::deflate(&z, flush);
        if (rc == Z_STREAM_END) break;
        if (rc != Z_OK && rc != Z_BUF_ERROR) throw std::runtime_error("deflate");
        if (z.avail_out == 0) {
            const std::size_t used = out.size();
            out.resize(out.size() * 2);
            z.next_out = reinterpret_cast<Bytef*>(out.data() + used);
            z.avail_out = static_cast<uInt>(out.size() - used);
            continue;
        }
        // Room left over: a sync flush has given everything; a finish must have ended the stream.
        if (!last && z.avail_in == 0) break;
        throw std::runtime_error("deflate");
    }
    out.resize(z.total_out);
    // The block waits its turn in the queue: it keeps what it holds, not deflate's bound.
    out.shrink_to_fit();
    return out;
}

}  // namespace

BlockDeflater::BlockDeflater(Input input, int level, unsigned threads)
#ifdef KELVARA_THREADS
    : input_(std::move(input)), level_(level), ahead_(2 * std::max(1u, threads)) {
#else
    : input_(std::move(input)), level_(level), ahead_(1) {
    (void)threads;
#endif
    crc_ = static_cast<std::uint32_t>(crc32(0L, Z_NULL, 0));
}

BlockDeflater::~BlockDeflater() {
#ifdef KELVARA_THREADS
    // The blocks under way finish before their input goes; nothing of theirs is read any more.
    for (auto& f : pending_)
        if (f.valid()) f.wait();
#endif
}

BlockDeflater::Input BlockDeflater::file_input(std::FILE* file) {
    return [file](unsigned char* buf, std::size_t len) {
        std::size_t n = std::fread(buf, 1, len, file);
        if (n < len && std::ferror(file)) throw std::runtime_error("read");
        return n;
    };
}

void BlockDeflater::launch(std::vector<unsigned char> block, std::size_t dictionary, bool last) {
    auto work = [block = std::move(block), dictionary, last, level = level_]() {
        Done d;
        d.length = block.size() - dictionary;
        d.crc = static_cast<std::uint32_t>(
            crc32(0L, block.data() + dictionary, static_cast<uInt>(d.length)));
        d.deflated = deflate_block(block, dictionary, last, level);
        return d;
    };
#ifdef KELVARA_THREADS
    pending_.push_back(std::async(std::launch::async, std::move(work)));
#else
    pending_.push_back(work());
#endif
}

void BlockDeflater::fill() {
    while (!read_all_ && pending_.size() < ahead_) {
        std::vector<unsigned char> block(previous_tail_.size() + kBlock);
        std::copy(previous_tail_.begin(), previous_tail_.end(), block.begin());
        const std::size_t dictionary = previous_tail_.size();
        std::size_t n = input_(block.data() + dictionary, kBlock);
        if (n < kBlock) read_all_ = true;
        block.resize(dictionary + n);
        const std::size_t keep = std::min(kWindow, block.size());
        previous_tail_.assign(block.end() - static_cast<std::ptrdiff_t>(keep), block.end());
        // A file whose length is a whole number of blocks ends with an empty last block.
        launch(std::move(block), dictionary, read_all_);
    }
}

std::size_t BlockDeflater::read(unsigned char* out, std::size_t len) {
    while (offset_ == current_.size()) {
        fill();
        if (pending_.empty()) return 0;
#ifdef KELVARA_THREADS
        Done d = pending_.front().get();
#else
        Done d = std::move(pending_.front());
#endif
        pending_.pop_front();
        crc_ =
            static_cast<std::uint32_t>(crc32_combine(crc_, d.crc, static_cast<z_off_t>(d.length)));
        size_ += d.length;
        current_ = std::move(d.deflated);
        offset_ = 0;
        fill();
    }
    const std::size_t n = std::min(len, current_.size() - offset_);
    std::memcpy(out, current_.data() + offset_, n);
    offset_ += n;
    return n;
}

}  // namespace kelvara::deflate
