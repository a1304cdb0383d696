#pragma once

#include <QChar>

class QLineEdit;

namespace kelvara::app {

// Makes the password box show every character as `mask` ("*" on the login screen, "#" on the
// account screen) instead of the platform's dot.
void set_password_mask(QLineEdit* box, QChar mask);

}  // namespace kelvara::app
