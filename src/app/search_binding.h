// Binds the three search boxes of a person screen (code, given name, surname) to the model's
// SearchBoxes: typing is passed on (text the model refuses is taken back out of the box; typing in
// one box empties the other two), leaving the box typed in makes it the search field, and Enter in
// a box runs the search. The boxes' captions and the search button are rows of the screen's binding
// table (controls()).
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/desktop_habits.h"
#include "app/form_keys.h"
#include "app/qt_text.h"
#include "app/result_list.h"
#include "app/rows_model.h"
#include "app/screen_binder.h"
#include "screens/person_search.h"

namespace kelvara::app {

class SearchBinding : public QObject {
  public:
    using Field = screens::SearchBoxes::Field;

    // `changed` runs after every change, so the form shows the model again.
    SearchBinding(QObject* parent, screens::SearchBoxes& boxes, screens::Dialogs& dialogs,
                  std::array<QLineEdit*, 3> edits, std::function<void()> changed)
        : QObject(parent),
          boxes_(boxes),
          dialogs_(dialogs),
          edits_(edits),
          changed_(std::move(changed)) {
        for (std::size_t i = 0; i < 3; ++i) {
            QLineEdit* box = edits_[i];
            const Field field = static_cast<Field>(i);
            // The model refuses a text too long for the box, with a message, and the box keeps
            // what it had; Qt's own maximum would cut a pasted text silently.
            box->setMaxLength(32767);
            connect(box, &QLineEdit::textEdited, this, [this, box, field](const QString& text) {
                if (!boxes_.type(dialogs_, field, utf8(text))) box->setText(qs(boxes_.text(field)));
                changed_();
            });
            connect(box, &QLineEdit::editingFinished, this, [this, field] {
                boxes_.leave(field);
                changed_();
            });
        }
    }

    // Before a search: the box being typed in counts as left (a click on the button may come
    // before the box loses the focus).
    void finish_typing() { boxes_.leave(boxes_.active()); }

    // The search's rows of the screen's binding table: the boxes' `labels` with their `captions`
    // (code, given name, surname), and `button` with `caption`, enabled while `enabled` says so
    // (`why_not` otherwise), which runs `search` once the box being typed in counts as left.
    // Enter in a box presses the button.
    std::vector<Control> controls(std::array<QLabel*, 3> labels,
                                  std::array<const char*, 3> captions, QPushButton* button,
                                  const char* caption, std::function<bool()> enabled,
                                  std::function<std::string()> why_not,
                                  std::function<void()> search) {
        lead_enter_to(button);
        std::vector<Control> rows;
        for (std::size_t i = 0; i < 3; ++i)
            rows.push_back({.widget = labels[i], .caption = captions[i]});
        rows.push_back({.widget = button,
                        .caption = caption,
                        .enabled = std::move(enabled),
                        .why_not = std::move(why_not),
                        .action = [this, search = std::move(search)] {
                            finish_typing();
                            search();
                        }});
        return rows;
    }

    // Enter in a search box presses `button` (the search) while it is enabled; the box keeps the
    // focus and its text.
    void lead_enter_to(QPushButton* button) {
        for (QLineEdit* box : edits_) set_enter_presses(box, button);
    }

    // The boxes show the model's texts.
    void show() {
        for (std::size_t i = 0; i < 3; ++i) {
            QString text = qs(boxes_.text(static_cast<Field>(i)));
            if (edits_[i]->text() != text) edits_[i]->setText(text);
        }
    }
    // The list the search fills: `rows` shown in `list`.
    void fill(QTableView* list, RowsModel* rows) {
        list_ = list;
        rows_ = rows;
    }

    // The boxes, what was searched in `caption` (`none` before the first search) and the list:
    // its rows read again when they changed, the `current` row chosen (and scrolled to when
    // `scroll`).
    void show(QLabel* caption, const std::string& searched, const char* none, bool rows_changed,
              std::optional<std::size_t> current, bool scroll) {
        show();
        caption->setText(qs(searched.empty() ? std::string(none) : searched));
        if (rows_changed) rows_->reload();
        show_current_row(list_, rows_, current, scroll);
    }

  private:
    screens::SearchBoxes& boxes_;
    screens::Dialogs& dialogs_;
    std::array<QLineEdit*, 3> edits_;
    std::function<void()> changed_;
    QTableView* list_ = nullptr;
    RowsModel* rows_ = nullptr;
};

}  // namespace kelvara::app
