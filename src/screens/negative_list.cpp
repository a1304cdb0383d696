#include "screens/negative_list.h"

namespace kelvara::screens {

std::string negative_refusal(const std::string& refusal, const std::vector<NegativePerson>& persons,
                             std::size_t shown) {
    std::string out = refusal;
    if (persons.empty()) return out;
    out += " (ยอดคงเหลือติดลบ " + std::to_string(persons.size()) + " ราย)";
    for (std::size_t i = 0; i < persons.size() && i < shown; ++i)
        out += "\n" + persons[i].pcode + "  " + persons[i].name + "  ยอดคงเหลือ " +
               money::format(persons[i].balance);
    if (persons.size() > shown) out += "\nและอีก " + std::to_string(persons.size() - shown) + " ราย";
    return out;
}

}  // namespace kelvara::screens
