#include "deflate/zip_entry.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

#ifdef KELVARA_THREADS
#include <thread>
#endif
#ifdef __linux__
#include <sched.h>
#endif

namespace kelvara::deflate {

unsigned worker_threads() {
#ifdef KELVARA_THREADS
    unsigned cores = std::thread::hardware_concurrency();
#ifdef __linux__
    // The cores this process may run on (a process held to a few cores gets no more threads
    // than it can run: more would only take turns with the one making the stream).
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        cores = static_cast<unsigned>(CPU_COUNT(&set));
#endif
    return std::clamp(cores, 1u, 8u);
#else
    return 1;
#endif
}

namespace {

struct Source {
    EntryData data;
    std::unique_ptr<BlockDeflater> deflater;
    bool read_whole = false;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    zip_error_t error;
};

void close_input(Source& s) {
    s.deflater.reset();
    if (s.data.close) s.data.close();
}

zip_int64_t source_callback(void* ud, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* s = static_cast<Source*>(ud);
    switch (cmd) {
        case ZIP_SOURCE_OPEN:
            try {
                s->deflater = std::make_unique<BlockDeflater>(s->data.open(), s->data.level,
                                                              worker_threads());
            } catch (...) {
                zip_error_set(&s->error, ZIP_ER_OPEN, errno);
                return -1;
            }
            s->read_whole = false;
            return 0;
        case ZIP_SOURCE_READ:
            try {
                std::size_t n = s->deflater->read(static_cast<unsigned char*>(data),
                                                  static_cast<std::size_t>(len));
                if (n == 0 && !s->read_whole) {
                    s->read_whole = true;
                    s->size = s->deflater->size();
                    s->crc = s->deflater->crc();
                    if (s->data.done) s->data.done(s->size, s->crc);
                }
                if (n > 0 && s->data.progress) s->data.progress(s->deflater->size());
                return static_cast<zip_int64_t>(n);
            } catch (const std::bad_alloc&) {
                zip_error_set(&s->error, ZIP_ER_MEMORY, 0);
            } catch (...) {
                zip_error_set(&s->error, ZIP_ER_READ, errno);
            }
            return -1;
        case ZIP_SOURCE_CLOSE:
            close_input(*s);
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &s->error);
            if (!st) return -1;
            zip_stat_init(st);
            st->valid = ZIP_STAT_COMP_METHOD | ZIP_STAT_MTIME;
            st->comp_method = ZIP_CM_DEFLATE;
            st->mtime = s->data.mtime;
            if (s->data.size) {
                st->valid |= ZIP_STAT_SIZE;
                st->size = *s->data.size;
            }
            if (s->read_whole) {
                st->valid |= ZIP_STAT_CRC | ZIP_STAT_SIZE;
                st->size = s->size;
                st->crc = s->crc;
            }
            return sizeof(*st);
        }
        case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
            if (len < sizeof(zip_file_attributes_t)) {
                zip_error_set(&s->error, ZIP_ER_INVAL, 0);
                return -1;
            }
            auto* a = static_cast<zip_file_attributes_t*>(data);
            zip_file_attributes_init(a);
            a->valid =
                ZIP_FILE_ATTRIBUTES_HOST_SYSTEM | ZIP_FILE_ATTRIBUTES_EXTERNAL_FILE_ATTRIBUTES;
            a->host_system = ZIP_OPSYS_UNIX;
            a->external_file_attributes = s->data.mode << 16;
            return sizeof(*a);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&s->error, data, len);
        case ZIP_SOURCE_FREE:
            if (s->deflater) close_input(*s);
            zip_error_fini(&s->error);
            delete s;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(
                ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS,
                ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
        default:
            zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

}  // namespace

zip_source_t* deflated_source(zip_t* za, EntryData data) {
    auto* s = new Source{std::move(data), nullptr, false, 0, 0, {}};
    zip_error_init(&s->error);
    zip_source_t* src = zip_source_function(za, source_callback, s);
    if (!src) {
        zip_error_fini(&s->error);
        delete s;
    }
    return src;
}

}  // namespace kelvara::deflate
