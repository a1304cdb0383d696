#include "screens/browser.h"

#include "base/cp874.h"
#include "base/error.h"
#include "base/text.h"
#include "publish/web_address.h"

namespace kelvara::screens {

namespace {

std::string trimmed(std::string_view s) { return std::string(text::trim_space(s)); }

}  // namespace

std::optional<std::string> Browser::open(const std::string& address) {
    current_.clear();
    if (!publish::read_address()) {
        std::optional<std::string> answer = dialogs_.input(kQuestion, kQuestion);
        std::string line = answer ? trimmed(*answer) : std::string(publish::kCanceled);
        std::string stored;
        try {
            stored = cp874::from_utf8(line);
            if (stored.size() > publish::kAddressWidth) stored.resize(publish::kAddressWidth);
        } catch (const Error& e) {
            // Text the file cannot hold: the question counts as cancelled.
            dialogs_.notice(e.message());
            stored = std::string(publish::kCanceled);
        }
        publish::write_address(stored);
    }
    configured_ = cp874::to_utf8(publish::read_address().value_or(""));
    return navigate(address);
}

void Browser::close() {
    configured_.clear();
    current_.clear();
}

std::optional<std::string> Browser::navigate(const std::string& address) {
    std::string target = address.empty() ? configured_ : address;
    // A cancelled question left no address: the view stays empty rather than looking for a site
    // called "Canceled".
    if (target.empty() || publish::is_canceled(target) || target == current_) return std::nullopt;
    current_ = target;
    return target;
}

}  // namespace kelvara::screens
