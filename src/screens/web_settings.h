// The web settings screen data2cfg ("ส่งข้อมูลขึ้นอินเทอร์เน็ต"): tells the user why data are no
// longer sent to the web database directly, lets the address of the site's upload page be typed
// (the web address file, publish/web_address.h) and opens the browser window. Reached from the
// publication screen. Texts are UTF-8; the file holds CP874.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "screens/dialogs.h"
#include "screens/session.h"

namespace kelvara::screens {

class WebSettings {
  public:
    static constexpr const char* kCaption = "ส่งข้อมูลขึ้นอินเทอร์เน็ต";
    static constexpr const char* kNotice = "ระบบได้ปิดการส่งข้อมูลขึ้นสู่อินเทอร์เน็ตโดยตรง ด้วยเหตุผล";
    static constexpr const char* kReasons[4] = {
        "1 เพื่อความปลอดภัยของเซิร์ฟเวอร์",
        "2 ต้องได้รับความร่วมมือจากเจ้าหน้าที่ ICT ทุกระดับเปิดพอร์ตให้ผ่าน",
        "3 ต้องติดตั้งไดร์เวอร์บนเครื่องที่จะส่งข้อมูล",
        "4 ยุ่งยากกว่าการนำขึ้นโดยอ้อม",
    };
    static constexpr const char* kAddressLabel = "ชื่อเว็บติดต่อโปรแกรมเมอร์";
    static constexpr const char* kSendButton = "ส่งโดยอ้อม";  // beside captions::kClose
    // kNotice and the reasons under it, one a line.
    static std::string notice_text();

    WebSettings(Dialogs& dialogs, Session& session) : dialogs_(dialogs), session_(session) {}
    ~WebSettings();  // closes when still open
    WebSettings(const WebSettings&) = delete;
    WebSettings& operator=(const WebSettings&) = delete;

    // Takes the menu lock (unless the screen it is opened from holds it) and reads the file: its
    // address, trimmed. An address that begins with "Canceled" becomes empty and the file is
    // deleted.
    void open();
    bool is_open() const { return open_; }
    // The address box.
    const std::string& address() const { return address_; }

    // Leaving the address box with `typed`: the address becomes the trimmed text and, unless it
    // begins with "Canceled", the file is written again with every line read at opening holding
    // it (one line when none was read). A text the file cannot hold (more than 100 characters,
    // characters outside code page 874) is refused with a notice and the file is left alone.
    bool leave_address(const std::string& typed);
    // "ส่งโดยอ้อม": leaves the box first, then calls on_send (the window opens the browser).
    bool send(const std::string& typed);
    std::function<void()> on_send;
    // Closing: saves the address as leaving the box does and releases the menu lock it took.
    void close(const std::optional<std::string>& typed = std::nullopt);

  private:
    Dialogs& dialogs_;
    Session& session_;
    bool open_ = false;
    bool took_lock_ = false;
    std::string address_;
    std::size_t lines_ = 0;
};

}  // namespace kelvara::screens
