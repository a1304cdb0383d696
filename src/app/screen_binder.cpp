#include "app/screen_binder.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>
#include <optional>
#include <utility>

#include "app/accessible_names.h"
#include "app/busy.h"
#include "app/qt_dialogs.h"
#include "app/qt_text.h"
#include "store/journal.h"

namespace kelvara::app {

namespace {

bool latin_letter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// A Thai character that can carry a mnemonic: a consonant, or a leading vowel (เ แ โ ใ ไ), which
// is a key of its own and is drawn and underlined before its consonant. Never a vowel sign or
// tone mark written over or under a consonant (those are combining marks, and '&' before one
// would split it from its consonant), nor a following vowel (ะ า ำ) that finishes a syllable.
bool thai_letter(QChar c) {
    return (c >= u'\u0E01' && c <= u'\u0E2E') || (c >= u'\u0E40' && c <= u'\u0E44');
}

// The key a mnemonic takes. With the Thai layout switched on, Alt with a key means both its Thai
// character and the Latin letter of the same key on the other layout (Qt tries both), so a Thai
// character of the Thai keyboard (Kedmanee) that lies on a letter's key takes that letter's key.
QChar key_of(QChar c) {
    static constexpr std::pair<char16_t, char16_t> kSameKey[] = {
        {u'\u0E1F', u'A'},  // fo fan
        {u'\u0E41', u'C'},  // sara ae
        {u'\u0E01', u'D'},  // ko kai
        {u'\u0E14', u'F'},  // do dek
        {u'\u0E40', u'G'},  // sara e
        {u'\u0E23', u'I'},  // ro ruea
        {u'\u0E2A', u'L'},  // so suea
        {u'\u0E17', u'M'},  // tho thahan
        {u'\u0E19', u'O'},  // no nu
        {u'\u0E22', u'P'},  // yo yak
        {u'\u0E1E', u'R'},  // pho phan
        {u'\u0E2B', u'S'},  // ho hip
        {u'\u0E2D', u'V'},  // o ang
        {u'\u0E44', u'W'},  // sara ai maimalai
        {u'\u0E1B', u'X'},  // po pla
        {u'\u0E1C', u'Z'},  // pho phueng
    };
    for (const auto& [thai, latin] : kSameKey)
        if (c == QChar(thai)) return QChar(latin);
    return latin_letter(c) ? c.toUpper() : c;
}

}  // namespace

QString with_mnemonic(const std::string& caption, QString& used) {
    QString text = qs(caption);
    // A Latin letter first, as on every Windows program; else a Thai letter.
    for (bool (*letter)(QChar) : {latin_letter, thai_letter})
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (!letter(c) || used.contains(key_of(c))) continue;
            used += key_of(c);
            // An ampersand of the caption itself is doubled, so that it shows as one.
            const qsizetype at = i + text.left(i).count(u'&');
            text.replace(u'&', QStringLiteral("&&"));
            text.insert(at, u'&');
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
    bind(screen, std::move(job_name), std::move(controls),
         [step = std::move(step)](const Control&, const std::function<void()>& body) {
             step(body);
         });
}

void ScreenBinder::bind(QWidget* screen, std::string job_name, std::vector<Control> controls,
                        ControlStep step) {
    screen_ = screen;
    job_name_ = std::move(job_name);
    controls_ = std::move(controls);
    step_ = std::move(step);
    QString used;
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        const Control& c = controls_[i];
        if (!c.tip.empty()) c.widget->setToolTip(qs(c.tip));
        if (!c.caption.empty()) {
            // A label's mnemonic moves to its buddy (the box it captions); one without a buddy
            // would show the mark.
            auto* label = qobject_cast<QLabel*>(c.widget);
            if (label && !label->buddy())
                if (QWidget* box = captioned_box(label)) label->setBuddy(box);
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
    step_(c, [this, &c] {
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
    // The controls that go are hidden before those that come are shown: for a moment both would
    // otherwise stand in a row of buttons, and the window would widen to hold them.
    for (const Control& c : controls_)
        if (c.visible && !c.visible()) c.widget->setVisible(false);
    for (const Control& c : controls_) {
        if (c.visible && c.visible()) c.widget->setVisible(true);
        if (!c.enabled) continue;
        const bool on = c.enabled();
        c.widget->setEnabled(on);
        c.widget->setToolTip(on || !c.why_not ? qs(c.tip) : qs(c.why_not()));
    }
}

}  // namespace kelvara::app
