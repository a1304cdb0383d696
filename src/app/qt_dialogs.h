// Dialogs as modal Qt message boxes, file dialogs and input boxes. Texts of message boxes are
// padded with blanks on both sides, as every message of the system is.
#pragma once

#include <QFileDialog>
#include <QPointer>
#include <QWidget>
#include <string>
#include <utility>
#include <vector>

#include "screens/dialogs.h"

namespace kelvara::app {

class QtDialogs : public screens::Dialogs {
  public:
    // `parent` centres the boxes over it; it may change as screens open and close.
    explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void set_parent(QWidget* parent) { parent_ = parent; }

    void notice(const std::string& text) override;
    bool confirm(const std::string& text) override;
    void error_box(const std::string& text) override;
    // Choosers are Qt's own dialog with Thai labels (Qt ships no Thai translation of the native
    // one), modal over the screen that asked, at the start folder or else the folder used last.
    std::optional<std::filesystem::path> choose_file(
        const std::string& caption, const std::vector<std::string>& extensions,
        const std::filesystem::path& start_folder = {}) override;
    std::optional<std::filesystem::path> choose_folder(
        const std::string& caption, const std::filesystem::path& start_folder = {}) override;
    std::optional<std::string> input(const std::string& caption,
                                     const std::string& initial) override;
    void preview_report(const reports::Report& report, screens::ReportOutput output) override;
    // The import preview window (ImportPreviewDialog), modal over the screen.
    bool preview_import(const preview::Preview& preview, const std::string& what) override;
    bool shows_import_preview() const override { return true; }

    // The window a box opens over: the open screen (the active modal window), else the parent.
    QWidget* owner() const { return parent(); }

    // While a screen's job runs its notices wait, and show once the job has ended (committed
    // or rolled back): a notice that says the work is done never shows before it is durable.
    class HeldNotices {
      public:
        HeldNotices();
        ~HeldNotices();  // drops what show() did not show (an unwinding job shows no boxes)
        HeldNotices(const HeldNotices&) = delete;
        HeldNotices& operator=(const HeldNotices&) = delete;
        void show();

      private:
        HeldNotices* outer_;
        std::vector<std::pair<const QtDialogs*, std::string>> held_;
        friend class QtDialogs;
    };

  private:
    QWidget* parent() const;
    QString start_at(const std::filesystem::path& start_folder) const;
    QPointer<QWidget> parent_;
    QString last_folder_;
};

// The filter of a file dialog for the given extensions ("xls" -> "*.xls *.XLS"): the office's
// files come from Windows, where letter case does not matter.
// The program's yes/no question over `over`, in Thai, No the default of Enter and Escape.
bool ask_yes_no(QWidget* over, const std::string& text);

QString file_filter(const std::vector<std::string>& extensions);

// Sets the Thai labels of a file or folder chooser.
void use_thai_labels(QFileDialog& dialog);

}  // namespace kelvara::app
