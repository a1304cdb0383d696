// A detail listing (babbp1) of `rows` persons: a report of several pages for the preview's tests.
#pragma once

#include <string>

#include "reports/report.h"

namespace kelvara::testing {

inline reports::Report long_listing(int rows = 120) {
    reports::Report r;
    r.layout = reports::load_layout("babbp1");
    r.data.fields = {"PCODE", "NAME", "MONEY", "MON_FULL", "TMP"};
    for (int i = 0; i < rows; ++i)
        r.data.rows.push_back({std::string("3100100000011"), std::string("นายสมชาย  ใจดี"),
                               money::Satang(100), money::Satang(100), std::string("Y")});
    return r;
}

}  // namespace kelvara::testing
