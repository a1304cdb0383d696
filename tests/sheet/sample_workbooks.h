// Workbooks that more than one test of the writer builds.
#pragma once

#include <cstdint>
#include <string>

#include "base/cp874.h"
#include "sheet/xls_writer.h"

namespace kelvara::sheet::samples {

// A sheet of every row the format holds, six columns of text and numbers: more FAT sectors than
// the compound file's header lists, so DIFAT sectors.
inline XlsWriter full_sheet() {
    XlsWriter w("big");
    for (std::uint32_t r = 0; r <= max_row; ++r) {
        w.set_text(r, 0, "P" + std::to_string(r));
        w.set_text(r, 1, cp874::tis("นาย") + std::to_string(r % 1000));
        w.set_scaled(r, 2, static_cast<std::int64_t>(r) * 101, 2);
        w.set_number(r, 3, r);
        w.set_text(r, 4, cp874::tis("บำนาญปกติ ประจำเดือน") + std::to_string(r));
        w.set_number(r, 5, 3101700000000.0 + r);
    }
    return w;
}

}  // namespace kelvara::sheet::samples
