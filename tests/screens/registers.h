// The small registers the screen tests receive: a text print with one incomplete record out of
// three, and a workbook with one incomplete record out of two.
#pragma once

#include <string>
#include <vector>

namespace kelvara::testing {

inline const std::vector<std::string> kTextRegister = {
    "PNSR                                   ทะเบียนจ่ายตรง",
    "1 3100100000011 นายสมชาย ใจดี  006-1234567890  28,500.00  0.00  7,125.00  0.00  500.00  "
    "0.00  0.00  350.00  0.00  1,500.00  34,275.00  0.00",
    "2 3100100000022 นางสมศรี มีสุข  006-2345678901  19,200.00  1,200.00  4,800.00  0.00  0.00  "
    "0.00  0.00  0.00  0.00  0.00  24,850.00",
    "      350.00",
    "3 3100100000044 นายประเสริฐ วงศ์ไทย  006-3456789012  1,000.00  0.00  0.00  0.00  0.00  0.00  "
    "0.00  0.00  0.00  0.00  999.00  0.00",
    "หน้า 1",
    "สำนักงานเขตพื้นที่การศึกษาตัวอย่าง",
};

// Columns A..AE: b_no, pcode, four name cells, two account cells, then the amounts (I is d01a,
// AD is bala).
inline const std::string kWorkbookRows =
    R"([["ลำดับ","เลขประจำตัว"],)"
    R"([1,"3100100000011","นาย","สมชาย ใจดี",null,null,"006-1234567890",null,1000,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1000,0],)"
    R"([2,"3100100000022","นาง","สมศรี มีสุข",null,null,"014-2345678901",null,500,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,400,0]])";

}  // namespace kelvara::testing
