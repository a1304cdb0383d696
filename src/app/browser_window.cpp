#include "app/browser_window.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLibrary>
#include <QScreen>
#include <QShortcut>
#include <QUrl>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/qt_text.h"
#include "app/reported.h"
#include "app/webview_module.h"
#include "app/window_placement.h"
#include "base/platform.h"
#include "ui_browser_window.h"

namespace kelvara::app {

namespace {

// The page-view module once loaded (its functions), or nothing.
struct Webview {
    KelvaraWebviewCreate create = nullptr;
    KelvaraWebviewLoad load = nullptr;
};

std::filesystem::path& module_override() {
    static std::filesystem::path p;
    return p;
}

// Where the module is: beside the program (a build folder), else where the package
// kelvara-webview installs it, relative to the program's own folder; empty when it is in neither.
std::filesystem::path module_file() {
    std::vector<std::filesystem::path> candidates;
    std::error_code ec;
    if (!module_override().empty()) {
        candidates.push_back(module_override());
    } else {
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (ec || exe.empty()) return {};
        const std::filesystem::path dir = exe.parent_path();
        candidates = {dir / KELVARA_WEBVIEW_FILE,
                      dir / KELVARA_WEBVIEW_RELDIR / KELVARA_WEBVIEW_FILE};
    }
    for (const std::filesystem::path& file : candidates)
        if (std::filesystem::is_regular_file(file, ec)) return file;
    return {};
}

// Loaded the first time a page is to be shown, and kept to the end: WebEngine does not stand
// being unloaded.
const Webview& webview() {
    static const Webview w = [] {
        Webview out;
        const std::filesystem::path file = module_file();
        if (file.empty()) return out;
        auto* lib = new QLibrary(QString::fromStdString(file.string()));
        const auto abi = reinterpret_cast<KelvaraWebviewAbi>(lib->resolve("kelvara_webview_abi"));
        if (abi && abi() == KELVARA_WEBVIEW_ABI) {
            out.create =
                reinterpret_cast<KelvaraWebviewCreate>(lib->resolve("kelvara_webview_create"));
            out.load = reinterpret_cast<KelvaraWebviewLoad>(lib->resolve("kelvara_webview_load"));
        }
        if (!out.create || !out.load) {
            out = {};
            lib->unload();
            delete lib;
        }
        return out;
    }();
    return w;
}

void open_in_system_browser(const std::string& target) {
    QDesktopServices::openUrl(QUrl::fromUserInput(qs(target)));
}

}  // namespace

void use_browser_module(const std::filesystem::path& file) { module_override() = file; }

void prepare_browser_engine() {
    // WebEngine itself is loaded only when a page is shown; what it needs of the application is
    // set whenever it may be.
    if (module_file().empty()) return;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (platform::running_as_superuser())
        platform::set_env_default("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

bool has_browser_view() { return webview().create != nullptr; }

void show_browser(screens::Dialogs& dialogs, QWidget* parent, const std::string& address) {
    if (has_browser_view()) {
        BrowserWindow window(dialogs, parent, address);
        window.exec();
        return;
    }
    screens::Browser model(dialogs);
    std::optional<std::string> target;
    if (!reported(dialogs, [&] { target = model.open(address); })) return;
    if (target) open_in_system_browser(*target);
    model.close();
}

BrowserWindow::BrowserWindow(screens::Dialogs& dialogs, QWidget* parent, const std::string& address)
    : QDialog(parent), ui_(std::make_unique<Ui::BrowserWindow>()), model_(dialogs) {
    ui_->setupUi(this);
    // Modal, on top, without minimise and maximise; it covers the whole screen.
    frame_screen(this, true, true);
    setWindowTitle(qs(screens::Browser::kCaption));
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    if (has_browser_view()) {
        view_ = webview().create(this);
        ui_->view_layout->addWidget(view_);
    }
    // Escape closes the window wherever the focus is (the page would take it otherwise).
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QDialog::reject);
    std::optional<std::string> target;
    if (reported(dialogs, [&] { target = model_.open(address); }) && target) go_to(*target);
}

void BrowserWindow::go_to(const std::string& target) {
    if (!view_) return open_in_system_browser(target);
    const QUrl url = QUrl::fromUserInput(qs(target));
    webview().load(view_, &url);
}

BrowserWindow::~BrowserWindow() = default;

void BrowserWindow::navigate(const std::string& address) {
    std::optional<std::string> target = model_.navigate(address);
    if (target) go_to(*target);
}

void BrowserWindow::done(int result) {
    model_.close();
    QDialog::done(result);
}

}  // namespace kelvara::app
