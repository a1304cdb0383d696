// The person adding screen (baddman, "เพิ่มข้อมูลบุคคล"): binds the form to the person adding model,
// over the person register screen that opened it.
#pragma once

#include <memory>
#include <string>

#include "app/screen_dialog.h"
#include "screens/person_adding.h"

namespace Ui {
class PersonAddingScreen;
}

namespace kelvara::app {

class PersonAddingScreen : public StepScreen {
    Q_OBJECT
  public:
    // `code` is the code searched on the person register screen (UTF-8).
    PersonAddingScreen(screens::Session& session, screens::Dialogs& dialogs,
                       const std::string& code, QWidget* parent = nullptr);
    ~PersonAddingScreen() override;

    bool opened() const { return model_.is_open(); }
    screens::PersonAdding& model() { return model_; }
    Ui::PersonAddingScreen& form() { return *ui_; }
    void refresh() override;

  private:
    void leave() override { model_.close(); }

    std::unique_ptr<Ui::PersonAddingScreen> ui_;
    screens::PersonAdding model_;
};

}  // namespace kelvara::app
