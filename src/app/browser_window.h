// The browser window fbrowser ("Browser"): the site's upload page in a view that fills the window, on
// Qt WebEngine when the program is built with it. Without WebEngine the system's own browser
// opens the address instead.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "screens/dialogs.h"
#include "screens/browser.h"

#ifdef KELVARA_WEBENGINE
class QWebEngineView;
#endif

namespace Ui {
class BrowserWindow;
}

namespace kelvara::app {

// Before the QApplication exists: WebEngine shares OpenGL contexts with the widgets, and its
// sandbox cannot start for the root user, so it is switched off then (and only then).
void prepare_browser_engine();

// True when this build shows pages in its own window.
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
#ifdef KELVARA_WEBENGINE
    QWebEngineView* view() const { return view_; }
#endif

  protected:
    void done(int result) override;

  private:
    std::unique_ptr<Ui::BrowserWindow> ui_;
    screens::Browser model_;
#ifdef KELVARA_WEBENGINE
    QWebEngineView* view_ = nullptr;
#endif
};

}  // namespace kelvara::app
