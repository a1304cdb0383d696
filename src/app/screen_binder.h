// One way to bind a screen's controls to its model: the screen lists its controls in a table
// (each with its caption, when it is enabled and visible, why it is disabled, what it does and
// what the busy indicator says meanwhile), and the binder applies the table: the captions and
// their keyboard mnemonics once, the connections once, and the enabled and visible flags with
// their tooltips every time the screen shows its model again.
//
// An action marked Job::Changes changes data: it runs as one job of the user, inside one
// operation group named by the screen's caption and one outer FileScope that commits only when
// the action ends without an error (the model's own scopes join it, and a rollback anywhere in
// it rolls back the whole). Actions that open another screen over this one, or only choose,
// read or show, are Job::None: a scope must not span a nested screen's whole life.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace kelvara::screens {
class Dialogs;
}

namespace kelvara::app {

enum class Job { None, Changes };

struct Control {
    QWidget* widget = nullptr;
    std::string caption;                   // empty: the control keeps its text
    std::function<bool()> enabled;         // empty: always enabled
    std::function<std::string()> why_not;  // the tooltip while disabled
    std::function<bool()> visible;         // empty: always visible
    std::function<void()> action;          // a button's click
    std::string busy;                      // the busy indicator's text while the action runs
    Job job = Job::None;
    // The action leaves the rows of the screen's list as they are: the screen shows its model
    // again without reading the list anew (StepScreen::refresh_keeping_rows).
    bool keeps_rows = false;
    std::string tip;  // the tooltip while enabled (and while disabled when why_not is empty)
};

// `caption` with a keyboard mnemonic on a key that no other control of the window uses yet
// (recorded in `used`): its first free Latin letter, else its first free Thai consonant or leading
// vowel (Alt with the letter, the Thai layout switched on, presses the button or goes to the box).
// A Thai letter on the key of a Latin letter on the Thai keyboard takes that key too. Digits,
// Thai vowel signs and tone marks are never marked. The caption is unchanged when nothing is free.
QString with_mnemonic(const std::string& caption, QString& used);

class ScreenBinder {
  public:
    // `step` runs every action (the screen's act(): the error shown, then the model shown
    // again); `job_name` names the jobs of Job::Changes actions.
    using Step = std::function<void(const std::function<void()>&)>;
    // A step that is also told whose action it runs.
    using ControlStep = std::function<void(const Control&, const std::function<void()>&)>;
    ScreenBinder() = default;
    void bind(QWidget* screen, std::string job_name, std::vector<Control> controls, Step step);
    void bind(QWidget* screen, std::string job_name, std::vector<Control> controls,
              ControlStep step);

    // The enabled and visible flags and the tooltips, from the model as it stands.
    void apply() const;

  private:
    void run(const Control& control) const;

    QWidget* screen_ = nullptr;
    std::string job_name_;
    std::vector<Control> controls_;
    ControlStep step_;
};

// Runs `action` as one job named `name`: one operation group and one outer scope that commits
// when the action ends without throwing (an error rolls the whole job back and goes on up).
void run_as_job(const std::string& name, const std::function<void()>& action);

}  // namespace kelvara::app
