#include "app/password_echo.h"

#include <QLineEdit>
#include <QProxyStyle>

namespace kelvara::app {

namespace {

class MaskStyle : public QProxyStyle {
  public:
    explicit MaskStyle(QChar mask) : mask_(mask) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* ret) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return mask_.unicode();
        if (hint == SH_LineEdit_PasswordMaskDelay) return 0;
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }

  private:
    QChar mask_;
};

}  // namespace

void set_password_mask(QLineEdit* box, QChar mask) {
    auto* style = new MaskStyle(mask);
    style->setParent(box);
    box->setStyle(style);
    box->setEchoMode(QLineEdit::Password);
}

}  // namespace kelvara::app
