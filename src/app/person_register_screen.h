// The person register screen (beditman, "แก้ไขข้อมูลบุคคล"): binds the form to the person register
// model. The model decides what is listed, shown and enabled; this class copies its state to the
// widgets after every action and passes what the user types or picks back to it.
#pragma once

#include <functional>
#include <memory>

#include "app/model_screen.h"
#include "screens/person_register.h"

namespace Ui {
class PersonRegisterScreen;
}

namespace kelvara::app {

class RowsModel;
class SearchBinding;

class PersonRegisterScreen : public ModelScreen<screens::PersonRegister, Ui::PersonRegisterScreen> {
    Q_OBJECT
  public:
    // Opens the model (which takes the menu lock). A failure is reported through `dialogs` and
    // leaves opened() false; the caller then discards the screen.
    PersonRegisterScreen(screens::Session& session, screens::Dialogs& dialogs,
                         QWidget* parent = nullptr);
    ~PersonRegisterScreen() override;

    // Copies the model's state to the widgets, the list read again.
    void refresh() override { show_model(true); }

    // What "เพิ่มข้อมูล" / "แก้ไขข้อมูล" opens for the code searched; the tests replace it.
    std::function<void(const std::string& code)> open_adding;

  private:
    void refresh_keeping_rows() override { show_model(false); }
    void show_model(bool rows_changed);
    void leave() override;
    bool may_leave() const override;

    screens::Session& session_;
    RowsModel* rows_ = nullptr;
    SearchBinding* search_ = nullptr;
};

}  // namespace kelvara::app
