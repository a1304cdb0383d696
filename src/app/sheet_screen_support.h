// What the two item sheet screens (bexcel, bexcel2) share on the widget side: their grids as Qt
// item models over the screen models' rows, the file chooser for item sheets, the dialogs that
// ask over the screen, and the busy box shown while a long step runs.
#pragma once

#include <QAbstractTableModel>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/qt_text.h"
#include "app/reported.h"
#include "app/screen_binder.h"
#include "screens/dialogs.h"
#include "screens/item_sheet_import.h"

class QTableView;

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

    // Adds the boxes with their captions and "ค้นหา" to the screen's binder table: the boxes
    // open while the search is, `boxes_off` and `search_off` say why they are not.
    void add_controls(std::vector<Control>& controls, QLabel* fname_label, QLabel* lname_label,
                      QPushButton* search, std::function<std::string()> boxes_off,
                      std::function<std::string()> search_off);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    screens::RegisterSearchBoxes& boxes_;
    QLineEdit* fname_;
    QLineEdit* lname_;
    Act act_;
};

// Adds "คำนวณเงิน" (one job, under its busy text) and "ปิด" of an item sheet screen to its binder
// table; `compute_off` says why "คำนวณเงิน" is disabled (empty: no tooltip).
template <typename SheetModel>
void add_compute_and_close(std::vector<Control>& controls, SheetModel& model, QPushButton* compute,
                           std::function<std::string()> compute_off, QPushButton* close) {
    controls.push_back({.widget = compute,
                        .caption = screens::SheetTexts::kCompute,
                        .enabled = [&model] { return model.compute_enabled(); },
                        .why_not = std::move(compute_off),
                        .action = [&model] { model.compute(); },
                        .busy = screens::SheetTexts::kComputeBusy,
                        .job = Job::Changes});
    controls.push_back({.widget = close, .caption = SheetModel::kCloseCaption, .enabled = [&model] {
                            return model.close_enabled();
                        }});
}

// Sets up a grid view: columns sized to their content, the last one stretched.
void setup_grid(QTableView* view, CodeGridModel* model, bool editable);
// Sizes the columns again after the rows changed.
void fit_grid(QTableView* view);

// What the two item sheet screens have around their grids, on their forms (`Form`, the Ui class,
// names the same widgets in both): the heading in bold, the totals and the count of rows without
// a code with their captions, grid one (editable) and grid two (the register search's finds),
// and the search boxes.
struct SheetGrids {
    CodeGridModel* one = nullptr;
    CodeGridModel* two = nullptr;
    RegisterSearchBinding* search = nullptr;

    // `act` and `next_control` as for RegisterSearchBinding; grid one reports refusals through
    // `dialogs`.
    template <typename Form, typename SheetModel>
    void set_up(QWidget* screen, Form& f, SheetModel& model, screens::Dialogs& dialogs,
                RegisterSearchBinding::Act act, std::function<void()> next_control) {
        QFont bold = f.heading_label->font();
        bold.setBold(true);
        bold.setPointSizeF(bold.pointSizeF() * 1.2);
        f.heading_label->setFont(bold);
        f.not_found_label->setText(qs(screens::SheetTexts::kNotFound));
        f.persons_label->setText(qs(screens::SheetTexts::kPersons));
        f.old_total_label->setText(qs(screens::SheetTexts::kOldTotal));
        f.new_total_label->setText(qs(screens::SheetTexts::kNewTotal));
        one = editable_code_grid(model, dialogs, screen);
        two = new CodeGridModel([&model] { return model.search().found(); }, {}, screen);
        setup_grid(f.grid_one, one, true);
        setup_grid(f.grid_two, two, false);
        search = new RegisterSearchBinding(screen, model.search(), f.fname_box, f.lname_box,
                                           std::move(act), std::move(next_control));
    }

    // After every step: the heading, the totals, the count, the boxes' texts, and both grids
    // read again and sized.
    template <typename Form, typename SheetModel>
    void show(Form& f, const SheetModel& m) const {
        f.heading_label->setText(qs(m.heading()));
        f.old_total->setText(qs(m.old_total()));
        f.new_total->setText(qs(m.new_total()));
        f.not_found->setText(qs(m.not_found()));
        search->show();
        one->reload();
        two->reload();
        fit_grid(f.grid_one);
        fit_grid(f.grid_two);
    }
};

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
