// The detail listing (prnbsala): binds the form to the detail listing model. The model decides the
// lists, the totals, what is chosen and enabled and what "พิมพ์" does; this class copies its state
// to the widgets after every action.
#pragma once

#include <memory>

#include "app/screen_dialog.h"
#include "screens/detail_listing.h"

class QTableWidget;

namespace Ui {
class DetailListingScreen;
}

namespace kelvara::app {

class DetailListingScreen : public StepScreen {
    Q_OBJECT
  public:
    // Opens the model. A failure is reported through `dialogs` and leaves opened() false.
    DetailListingScreen(screens::Session& session, screens::Dialogs& dialogs,
                        screens::DetailListing::Opener opener, QWidget* parent = nullptr);
    ~DetailListingScreen() override;

    bool opened() const { return model_.is_open(); }
    screens::DetailListing& model() { return model_; }
    Ui::DetailListingScreen& form() { return *ui_; }
    void refresh() override;

  private:
    void leave() override;

    std::unique_ptr<Ui::DetailListingScreen> ui_;
    screens::DetailListing model_;
};

}  // namespace kelvara::app
