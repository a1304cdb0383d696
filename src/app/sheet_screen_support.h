// What the two item sheet screens (bexcel, bexcel2) share on the widget side: their grids as Qt
// item models over the screen models' rows, the file chooser for item sheets, the dialogs that
// ask over the screen, and the busy box shown while a long step runs.
#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/reported.h"
#include "screens/dialogs.h"
#include "screens/item_sheet_import.h"

class QTableView;
class QLabel;
class QLineEdit;

namespace kelvara::app {

// A grid of "รหัส" and "ชื่อ" over rows the screen model gives. With `edit` set both cells can be
// typed into; what is typed goes to the model (which may refuse it) and the row is read again.
class CodeGridModel : public QAbstractTableModel {
  public:
    using Rows = std::function<std::vector<screens::CodeRow>()>;
    using Edit = std::function<bool(std::size_t row, int column, const std::string& text)>;
    CodeGridModel(Rows rows, Edit edit, QObject* parent = nullptr);

    // Reads the rows again from the screen model.
    void reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  private:
    Rows rows_;
    Edit edit_;
    std::vector<screens::CodeRow> cache_;
};

// Grid one of an item sheet screen: both cells can be typed into; a code or name goes to the
// model's set_code / set_name, and a refusal is reported through `dialogs`.
template <typename SheetModel>
CodeGridModel* editable_code_grid(SheetModel& model, screens::Dialogs& dialogs, QObject* parent) {
    return new CodeGridModel(
        [&model] { return model.grid(); },
        [&model, &dialogs](std::size_t row, int column, const std::string& text) {
            bool ok = false;
            reported(dialogs, [&] {
                ok = column == 0 ? model.set_code(row, text) : model.set_name(row, text);
            });
            return ok;
        },
        parent);
}

// The two register search boxes under an item sheet screen's grids, bound to the model's
// RegisterSearchBoxes: what is typed is passed on, Enter moves to the next control, and entering
// a box empties the other. `next_control` moves the focus on (the screen's focusNextChild).
// Every change runs through `act`, the screen's way of running a step
// and showing the model again (which does nothing while the screen is being refreshed).
class RegisterSearchBinding : public QObject {
  public:
    using Act = std::function<void(const std::function<void()>&)>;
    RegisterSearchBinding(QWidget* screen, screens::RegisterSearchBoxes& boxes, QLineEdit* fname,
                          QLineEdit* lname, Act act, std::function<void()> next_control);

    // The boxes show the model's texts.
    void show();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    screens::RegisterSearchBoxes& boxes_;
    QLineEdit* fname_;
    QLineEdit* lname_;
    Act act_;
};

// Sets up a grid view: columns sized to their content, the last one stretched.
void setup_grid(QTableView* view, CodeGridModel* model, bool editable);
// Sizes the columns again after the rows changed.
void fit_grid(QTableView* view);

// The screen's dialogs: those of the program, except that the file chooser opens in the folder
// `folder` gives (the month work folder) unless asked for another, and a confirmation preselects
// No. Dialogs other than the window
// program's (tests) are used as they are.
class SheetScreenDialogs : public screens::Dialogs {
  public:
    SheetScreenDialogs(screens::Dialogs& inner, QWidget* screen,
                       std::function<std::filesystem::path()> folder);
    void notice(const std::string& text) override { inner_.notice(text); }
    bool confirm(const std::string& text) override;
    void error_box(const std::string& text) override { inner_.error_box(text); }
    std::optional<std::filesystem::path> choose_file(
        const std::string& caption, const std::vector<std::string>& extensions,
        const std::filesystem::path& start_folder = {}) override;
    std::optional<std::filesystem::path> choose_folder(
        const std::string& caption, const std::filesystem::path& start_folder = {}) override {
        return inner_.choose_folder(caption, start_folder);
    }
    std::optional<std::string> input(const std::string& caption,
                                     const std::string& initial) override {
        return inner_.input(caption, initial);
    }
    bool preview_import(const preview::Preview& preview, const std::string& what) override {
        return inner_.preview_import(preview, what);
    }
    bool shows_import_preview() const override { return inner_.shows_import_preview(); }

  private:
    screens::Dialogs& inner_;
    QPointer<QWidget> screen_;
    std::function<std::filesystem::path()> folder_;
    bool windowed_;
};

// Runs `work` with a busy box over `parent` ("กำลังดำเนินการ ...") so that a long step is seen
// to run.
void with_busy_box(QWidget* parent, const QString& text, const std::function<void()>& work);

// The sample sheet picture: \Salary\Pic\exceld.bmp, or the copy built into the program.
void show_sample_picture(QLabel* label);

// A disabled control's tooltip says why; an enabled one has none.
void set_enabled_why(QWidget* w, bool enabled, const std::string& why);

}  // namespace kelvara::app
