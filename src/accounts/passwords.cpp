#include "accounts/passwords.h"

#include <sodium.h>

#include "base/cp874.h"
#include "base/error.h"
#include "base/text.h"

namespace kelvara::accounts {

namespace {

// libsodium must be initialised once before its random source and hashing are used; the call is
// cheap and safe to repeat from any thread.
void init_sodium() {
    if (sodium_init() < 0) throw Error(ErrorKind::Io, "เริ่มระบบเข้ารหัสผ่านไม่สำเร็จ");
}

// A copy of a password that is wiped when it goes out of scope.
struct Secret {
    std::string text;
    explicit Secret(std::string_view t) : text(trim_blanks(t)) {}
    ~Secret() { wipe(text); }
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
};

}  // namespace

std::string trim_blanks(std::string_view text) { return text::trim(text); }

void wipe(std::string& secret) {
    if (!secret.empty()) sodium_memzero(secret.data(), secret.size());
    secret.clear();
}

std::string hash_password(std::string_view password) {
    init_sodium();
    Secret plain(password);
    if (plain.text.empty()) throw Error(ErrorKind::Invalid, "ไม่ได้กำหนดรหัสผ่าน");
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, plain.text.data(), plain.text.size(),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw Error(ErrorKind::Io, "หน่วยความจำไม่พอสำหรับเข้ารหัสผ่าน");
    return std::string(out);
}

bool is_safe_form(std::string_view stored) { return trim_blanks(stored).starts_with(kSafeMarker); }

bool verify_password(std::string_view typed, std::string_view stored) {
    init_sodium();
    Secret plain(typed);
    std::string digest = trim_blanks(stored);
    if (plain.text.empty() || digest.empty()) return false;
    if (digest.starts_with(kSafeMarker)) {
        // crypto_pwhash_str_verify reads a NUL-terminated string; std::string provides one.
        return crypto_pwhash_str_verify(digest.c_str(), plain.text.data(), plain.text.size()) == 0;
    }
    std::optional<std::string> legacy = depassword(digest);
    if (!legacy) return false;
    std::string unscrambled = trim_blanks(*legacy);
    wipe(*legacy);
    bool same = false;
    try {
        std::string typed_cp874 = cp874::from_utf8(plain.text);
        same = typed_cp874.size() == unscrambled.size() &&
               sodium_memcmp(typed_cp874.data(), unscrambled.data(), unscrambled.size()) == 0;
        wipe(typed_cp874);
    } catch (const Error&) {
        same = false;  // a character the legacy form could never have held
    }
    wipe(unscrambled);
    return same;
}

std::optional<std::string> depassword(std::string_view) { return std::nullopt; }

std::optional<std::string> enpassword(std::string_view) { return std::nullopt; }

std::string random_password(std::size_t length) {
    init_sodium();
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";
    std::string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i)
        out += kAlphabet[randombytes_uniform(static_cast<std::uint32_t>(kAlphabet.size()))];
    return out;
}

}  // namespace kelvara::accounts
