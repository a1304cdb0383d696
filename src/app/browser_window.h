// The browser window: the site's upload page in a view that fills the window, on Qt WebEngine
// through the module kelvara-webview when it is installed. Without the module the system's own
// browser opens the address instead (the default: the program itself links none of WebEngine).
#pragma once

#include <QDialog>
#include <filesystem>
#include <memory>
#include <string>

#include "screens/browser.h"
#include "screens/dialogs.h"

namespace Ui {
class BrowserWindow;
}

namespace kelvara::app {

// The page-view module to use instead of the one beside the program or installed (for tests).
void use_browser_module(const std::filesystem::path& file);

// Before the QApplication exists: WebEngine shares OpenGL contexts with the widgets, and its
// sandbox cannot start for the root user, so it is switched off then (and only then).
void prepare_browser_engine();

// True when the page-view module is there and loads: pages show in the program's own window.
bool has_browser_view();

// Opens the configured address (or `address`): the modal browser window, or the system browser.
void show_browser(screens::Dialogs& dialogs, QWidget* parent, const std::string& address = {});

class BrowserWindow : public QDialog {
    Q_OBJECT
  public:
    // Runs the model's opening (the first-time question included) and loads the address.
    BrowserWindow(screens::Dialogs& dialogs, QWidget* parent = nullptr,
                  const std::string& address = {});
    ~BrowserWindow() override;

    screens::Browser& model() { return model_; }
    // Loads `address` unless it is the one shown (an empty address: the configured one).
    void navigate(const std::string& address);
    // The module's page view (a QWebEngineView); null without the module.
    QWidget* view() const { return view_; }

  protected:
    void done(int result) override;

  private:
    // Loads `target` in the view, or opens it in the system browser without one.
    void go_to(const std::string& target);

    std::unique_ptr<Ui::BrowserWindow> ui_;
    screens::Browser model_;
    QWidget* view_ = nullptr;
};

}  // namespace kelvara::app
