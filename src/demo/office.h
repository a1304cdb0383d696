// The demo office: a small made-up office for a first look at the program. It writes the reference
// tables that the sibling salary system keeps in \Salary\Dat and a sample payment register
// (\Salary\Download\PNSR_demo.txt), all made here; none of the names, numbers or accounts belongs
// to anyone. The working month is today's (clock::today()).
#pragma once

#include <filesystem>
#include <string>

namespace kelvara::demo {

struct Office {
    // False when \Salary\Dat was there already: then nothing was written.
    bool written = false;
    // \Salary\Dat under the present root.
    std::filesystem::path dat;
    // The installation's initial administrator password (UTF-8), made at random when the
    // installation had none; only its digest is kept. Empty otherwise. The caller shows it once and
    // wipes it (accounts::wipe).
    std::string admin_password;
};

// Writes the demo office under the present root (paths::root()), creating the root when missing.
// An existing \Salary\Dat is left as it is. Throws kelvara::Error when a file cannot be written.
Office write_office();

}  // namespace kelvara::demo
