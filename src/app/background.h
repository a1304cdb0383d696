// The background screen: a frameless child that fills the main window with one picture, stretched
// over its whole area. It takes no input. Each activation loads the account's picture again (the
// account screen may have changed it), falling back to the default picture.
#pragma once

#include <QPixmap>
#include <QWidget>
#include <filesystem>
#include <functional>

#include "screens/session.h"

namespace kelvara::app {

class Background : public QWidget {
  public:
    Background(const screens::Session& session, QWidget* parent = nullptr);

    // Shows the picture the session names now.
    void activate();

    // The file shown (empty when even the default picture could not be read and the picture
    // compiled into the program is shown).
    const std::filesystem::path& shown_file() const { return shown_file_; }
    const QPixmap& pixmap() const { return pixmap_; }

    // Runs when the screen is closed: the program ends.
    std::function<void()> on_close;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    const screens::Session& session_;
    std::filesystem::path shown_file_;
    QPixmap pixmap_;
};

}  // namespace kelvara::app
