// Dialogs as modal Qt message boxes, file dialogs and input boxes. Texts of message boxes are
// padded with blanks on both sides, as every message of the system is.
#pragma once

#include <QPointer>
#include <QWidget>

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
    std::optional<std::filesystem::path> choose_file(
        const std::string& caption, const std::vector<std::string>& extensions) override;
    std::optional<std::filesystem::path> choose_folder(const std::string& caption) override;
    std::optional<std::string> input(const std::string& caption,
                                     const std::string& initial) override;
    void preview_report(const reports::Report& report, screens::ReportOutput output) override;

  private:
    QWidget* parent() const;
    QPointer<QWidget> parent_;
};

// The filter of a file dialog for the given extensions ("xls" -> "*.xls *.XLS"): the office's
// files come from Windows, where letter case does not matter.
QString file_filter(const std::vector<std::string>& extensions);

}  // namespace kelvara::app
