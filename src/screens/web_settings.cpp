#include "screens/web_settings.h"

#include <vector>

#include "base/cp874.h"
#include "base/error.h"
#include "base/text.h"
#include "publish/web_address.h"

namespace kelvara::screens {

std::string WebSettings::notice_text() {
    std::string text = kNotice;
    for (const char* reason : kReasons) text += std::string("\n") + reason;
    return text;
}

namespace {

std::string trimmed(std::string_view s) { return std::string(text::trim_space(s)); }

}  // namespace

WebSettings::~WebSettings() {
    try {
        close();
    } catch (...) {
        // The address was saved when the box was left; nothing else waits.
    }
}

void WebSettings::open() {
    if (open_) return;
    // Opened over the publication screen, which holds the menu lock already: the lock stays
    // that screen's to give back.
    took_lock_ = !session_.menu_locked;
    if (took_lock_) session_.ena(true);
    address_.clear();
    lines_ = 0;
    try {
        if (std::optional<std::vector<std::string>> lines = publish::read_address_lines()) {
            lines_ = lines->size();
            const std::string first = lines->empty() ? std::string() : lines->front();
            if (publish::is_canceled(first)) {
                publish::remove_address_file();
                lines_ = 0;
            } else {
                address_ = cp874::to_utf8(first);
            }
        }
    } catch (...) {
        if (took_lock_) session_.ena(false);
        throw;
    }
    open_ = true;
}

bool WebSettings::leave_address(const std::string& typed) {
    if (!open_) return false;
    const std::string address = trimmed(typed);
    if (publish::is_canceled(address)) {
        address_ = address;
        return true;
    }
    std::string stored;
    try {
        stored = cp874::from_utf8(address);
    } catch (const Error& e) {
        dialogs_.notice(e.message());
        return false;
    }
    if (stored.size() > publish::kAddressWidth) {
        dialogs_.notice("ชื่อเว็บยาวเกิน 100 ตัวอักษร");
        return false;
    }
    publish::write_address(stored, lines_);
    address_ = address;
    return true;
}

bool WebSettings::send(const std::string& typed) {
    if (!open_) return false;
    if (!leave_address(typed)) return false;
    if (on_send) on_send();
    return true;
}

void WebSettings::close(const std::optional<std::string>& typed) {
    if (!open_) return;
    // The menu lock goes back whatever happens to the address.
    struct Unlock {
        WebSettings* w;
        ~Unlock() {
            w->open_ = false;
            if (w->took_lock_) w->session_.ena(false);
        }
    } unlock{this};
    leave_address(typed.value_or(address_));
}

}  // namespace kelvara::screens
