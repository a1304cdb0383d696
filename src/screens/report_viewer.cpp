#include "screens/report_viewer.h"

#include <algorithm>
#include <utility>

#include "reports/report.h"

namespace kelvara::screens {

std::string ReportViewer::progress_text(std::size_t done, std::size_t total) {
    return "หน้า " + std::to_string(done) + " จาก " + std::to_string(total);
}

const std::vector<int>& ReportViewer::zooms() {
    static const std::vector<int> choices = {0, 50, 75, 100, 125, 150, 200};
    return choices;
}

std::string ReportViewer::zoom_caption(int percent) {
    return percent == 0 ? std::string(kFitWidth) : std::to_string(percent) + " %";
}

std::string ReportViewer::fitted_caption(int shown_percent) {
    return std::string(kFitWidth) + " (" + std::to_string(shown_percent) + " %)";
}

ReportViewer::ReportViewer(std::string report_title, std::size_t page_count)
    : report_title_(std::move(report_title)), page_count_(page_count) {}

std::string ReportViewer::title() const { return kTitlePrefix + report_title_; }

std::string ReportViewer::page_text() const {
    return page_count_ ? reports::page_text(page_ + 1, page_count_) : std::string();
}

void ReportViewer::go_to(std::size_t page) {
    if (page_count_ == 0) return;
    page_ = std::min(page, page_count_ - 1);
}

}  // namespace kelvara::screens
