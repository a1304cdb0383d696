#include "app/browser_window.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QUrl>
#include <cstdlib>

#include "app/qt_text.h"
#include "app/reported.h"
#include "app/window_placement.h"
#include "base/platform.h"
#include "ui_browser_window.h"

#ifdef KELVARA_WEBENGINE
#include <QWebEngineView>
#endif

namespace kelvara::app {

void prepare_browser_engine() {
#ifdef KELVARA_WEBENGINE
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (platform::running_as_superuser())
        platform::set_env_default("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
}

bool has_browser_view() {
#ifdef KELVARA_WEBENGINE
    return true;
#else
    return false;
#endif
}

void show_browser(screens::Dialogs& dialogs, QWidget* parent, const std::string& address) {
#ifdef KELVARA_WEBENGINE
    BrowserWindow window(dialogs, parent, address);
    window.exec();
#else
    (void)parent;
    screens::Browser model(dialogs);
    std::optional<std::string> target;
    if (!reported(dialogs, [&] { target = model.open(address); })) return;
    if (target) QDesktopServices::openUrl(QUrl::fromUserInput(qs(*target)));
    model.close();
#endif
}

BrowserWindow::BrowserWindow(screens::Dialogs& dialogs, QWidget* parent, const std::string& address)
    : QDialog(parent), ui_(std::make_unique<Ui::BrowserWindow>()), model_(dialogs) {
    ui_->setupUi(this);
    // Modal, on top, without minimise and maximise; it covers the whole screen.
    frame_screen(this, true, true);
    setWindowTitle(qs(screens::Browser::kCaption));
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
#ifdef KELVARA_WEBENGINE
    view_ = new QWebEngineView(this);
    ui_->view_layout->addWidget(view_);
#endif
    // Escape closes the window wherever the focus is (the page would take it otherwise).
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QDialog::reject);
    std::optional<std::string> target;
    if (reported(dialogs, [&] { target = model_.open(address); }) && target) {
#ifdef KELVARA_WEBENGINE
        view_->load(QUrl::fromUserInput(qs(*target)));
#else
        QDesktopServices::openUrl(QUrl::fromUserInput(qs(*target)));
#endif
    }
}

BrowserWindow::~BrowserWindow() = default;

void BrowserWindow::navigate(const std::string& address) {
    std::optional<std::string> target = model_.navigate(address);
    if (!target) return;
#ifdef KELVARA_WEBENGINE
    view_->load(QUrl::fromUserInput(qs(*target)));
#else
    QDesktopServices::openUrl(QUrl::fromUserInput(qs(*target)));
#endif
}

void BrowserWindow::done(int result) {
    model_.close();
    QDialog::done(result);
}

}  // namespace kelvara::app
