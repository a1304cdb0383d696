// The browser window fbrowser ("เว็บไซต์ส่งข้อมูล"): the site's upload page, whose address the web
// address file \Salary\config.txt holds (publish/web_address.h). The user signs in there and
// uploads the .sql files of the publication; the system takes no part in the upload. The model is
// free of widgets: the window asks it which address to load and shows that in its view. Texts are
// UTF-8; the file holds CP874.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "screens/dialogs.h"

namespace kelvara::screens {

class Browser {
  public:
    static constexpr const char* kCaption = "เว็บไซต์ส่งข้อมูล";
    // The first-time question: prompt, title and proposed answer.
    static constexpr const char* kQuestion = "Web Programmer";

    explicit Browser(Dialogs& dialogs) : dialogs_(dialogs) {}

    // Opening: without an address file, asks for the address (a cancelled question stores
    // "Canceled") and writes it as the file's one line; then reads the configured address. Then
    // shows `address`, or the configured address without one. Returns the address the view is to
    // load, std::nullopt when there is none (nothing given, or the question was cancelled).
    std::optional<std::string> open(const std::string& address = {});
    // Closing forgets the configured address; the next opening reads the file again.
    void close();

    const std::string& configured() const { return configured_; }
    const std::string& current() const { return current_; }

    // Navigating: an empty address means the configured one; the address already shown does
    // nothing (std::nullopt); otherwise it becomes the current one and is to be loaded.
    std::optional<std::string> navigate(const std::string& address);

  private:
    Dialogs& dialogs_;
    std::string configured_;
    std::string current_;
};

}  // namespace kelvara::screens
