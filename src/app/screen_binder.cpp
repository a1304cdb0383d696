#include "app/screen_binder.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>
#include <optional>

#include "app/busy.h"
#include "app/qt_dialogs.h"
#include "app/qt_text.h"
#include "store/journal.h"

namespace kelvara::app {

QString with_mnemonic(const std::string& caption, QString& used) {
    QString text = qs(caption);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool latin = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c.isDigit();
        if (!latin || c.isDigit() || used.contains(c.toUpper())) continue;
        used += c.toUpper();
        text.insert(i, u'&');
        return text;
    }
    return text;
}

void run_as_job(const std::string& name, const std::function<void()>& action) {
    store::OperationGroup operation({}, name);
    store::FileScope job;
    action();
    // A part that failed rolled the whole job back and said why; there is nothing to commit.
    if (!job.rolled_back()) job.commit();
}

void ScreenBinder::bind(QWidget* screen, std::string job_name, std::vector<Control> controls,
                        Step step) {
    screen_ = screen;
    job_name_ = std::move(job_name);
    controls_ = std::move(controls);
    step_ = std::move(step);
    QString used;
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        const Control& c = controls_[i];
        if (!c.tip.empty()) c.widget->setToolTip(qs(c.tip));
        if (!c.caption.empty()) {
            // A label's mnemonic moves to its buddy; one without a buddy would show the mark.
            auto* label = qobject_cast<QLabel*>(c.widget);
            const bool marks = !label || label->buddy();
            const QString text = marks ? with_mnemonic(c.caption, used) : qs(c.caption);
            if (auto* button = qobject_cast<QAbstractButton*>(c.widget))
                button->setText(text);
            else if (label)
                label->setText(text);
        }
        if (!c.action) continue;
        if (auto* button = qobject_cast<QAbstractButton*>(c.widget))
            QObject::connect(button, &QAbstractButton::clicked, screen,
                             [this, i] { run(controls_[i]); });
    }
}

void ScreenBinder::run(const Control& c) const {
    step_([this, &c] {
        // A job's notices wait for its end, so nothing says "done" before it is on the disk. An
        // action that is no job may open a screen over this one, whose notices must show at once.
        std::optional<QtDialogs::HeldNotices> held;
        if (c.job == Job::Changes) held.emplace();
        {
            std::optional<Busy> busy;
            if (!c.busy.empty()) busy.emplace(screen_, qs(c.busy));
            if (c.job == Job::Changes)
                run_as_job(job_name_, c.action);
            else
                c.action();
        }
        if (held) held->show();
    });
}

void ScreenBinder::apply() const {
    for (const Control& c : controls_) {
        if (c.visible) c.widget->setVisible(c.visible());
        if (!c.enabled) continue;
        const bool on = c.enabled();
        c.widget->setEnabled(on);
        c.widget->setToolTip(on || !c.why_not ? qs(c.tip) : qs(c.why_not()));
    }
}

}  // namespace kelvara::app
