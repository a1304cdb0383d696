#include "app/background.h"

#include <QCloseEvent>
#include <QPainter>

#include "app/qt_text.h"
#include "screens/shell.h"

namespace kelvara::app {

Background::Background(const screens::Session& session, QWidget* parent)
    : QWidget(parent), session_(session) {
    setWindowFlags(Qt::Widget | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
}

void Background::activate() {
    std::filesystem::path file = screens::background_picture(session_);
    QPixmap picture(qpath(file));
    if (picture.isNull()) {
        // The account's picture exists but is not an image we can read: the default instead.
        file = screens::default_background();
        picture.load(qpath(file));
    }
    if (picture.isNull()) {
        file.clear();
        picture.load(QStringLiteral(":/pic/001.jpg"));
    }
    shown_file_ = file;
    pixmap_ = picture;
    update();
}

void Background::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The picture is stretched over the whole window; smoothing keeps it from looking jagged.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (pixmap_.isNull())
        painter.fillRect(rect(), palette().window());
    else
        painter.drawPixmap(rect(), pixmap_);
}

void Background::showEvent(QShowEvent* event) {
    activate();
    QWidget::showEvent(event);
}

void Background::closeEvent(QCloseEvent* event) {
    event->accept();
    if (on_close) on_close();
}

}  // namespace kelvara::app
