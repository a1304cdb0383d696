// The backup screen ("สำรองข้อมูล") and the two restore screens ("นำข้อมูลเดิมมาใช้" from the menu,
// and the first-run screen that start-up opens on a machine without working-month settings): they
// bind their forms to the models in screens/backup.h. The model decides what is shown and enabled;
// these classes copy it to the widgets after each action and show the progress of the long work.
#pragma once

#include <memory>

#include "app/screen_dialog.h"
#include "screens/backup.h"

namespace Ui {
class BackupScreen;
class RestoreScreen;
}  // namespace Ui

namespace kelvara::app {

class BackupScreen : public StepScreen {
    Q_OBJECT
  public:
    BackupScreen(screens::Session& session, screens::Dialogs& dialogs, QWidget* parent = nullptr);
    ~BackupScreen() override;

    bool opened() const { return model_.is_open(); }
    screens::BackupScreen& model() { return model_; }
    Ui::BackupScreen& form() { return *ui_; }
    void refresh() override;

  private:
    void leave() override;  // "ปิด" and Escape

    std::unique_ptr<Ui::BackupScreen> ui_;
    screens::BackupScreen model_;
};

class RestoreScreen : public StepScreen {
    Q_OBJECT
  public:
    RestoreScreen(screens::Session& session, screens::Dialogs& dialogs,
                  screens::RestoreScreen::Kind kind, QWidget* parent = nullptr);
    ~RestoreScreen() override;

    bool opened() const { return model_.is_open(); }
    screens::RestoreScreen& model() { return model_; }
    Ui::RestoreScreen& form() { return *ui_; }
    void refresh() override;

  signals:
    // "ปิด" of the first-run screen (the dialog is rejected; an archive restored accepts it). The
    // first start goes back to its choice of how the data start.
    void end_program();

  public slots:
    // "ปิด"; Escape too on the menu's screen. The first-run screen is left only by "ปิด".
    void reject() override;

  private:
    void leave() override;
    // The first-run screen stays until its "ปิด" (the title bar has no cross; Escape is ignored).
    bool may_leave() const override;
    void close_screen();

    std::unique_ptr<Ui::RestoreScreen> ui_;
    screens::RestoreScreen model_;
};

}  // namespace kelvara::app
