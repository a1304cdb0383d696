// The persons whose balance is below 0, for a refusal that names them: the creditor form and the
// publication refuse a month with a negative balance, and the user must know whom to put right.
#pragma once

#include <string>
#include <vector>

#include "base/money.h"

namespace kelvara::screens {

struct NegativePerson {
    std::string pcode;  // UTF-8
    std::string name;   // UTF-8
    money::Satang balance = 0;
};

// `refusal`, then one line per person ("3100100000011  นายสมชาย  ใจดี  ยอดคงเหลือ -1,500.00"),
// the first `shown` of them and "และอีก n ราย" for the rest.
std::string negative_refusal(const std::string& refusal, const std::vector<NegativePerson>& persons,
                             std::size_t shown = 15);

}  // namespace kelvara::screens
