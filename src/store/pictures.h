// The pictures that come with the program, built into it so that a first start can put them into
// \Salary\Pic: the window icon Salary.ICO, the default background 001.jpg and BLISS.BMP, and
// exceld.bmp, the sample item sheet of the item spreadsheet import screen.
#pragma once

#include <string_view>
#include <vector>

namespace kelvara::store {

struct Picture {
    std::string_view name;   // file name in \Salary\Pic
    std::string_view bytes;  // the file's content
};

const std::vector<Picture>& pictures();

}  // namespace kelvara::store
