// The report preview: which page of a laid-out report is shown, which of the page buttons can be
// pressed and why not, the zoom choices and their captions, and every text the preview window and
// its print, PDF and progress boxes show. The Qt preview draws the pages; nothing here touches a
// widget.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "screens/captions.h"

namespace kelvara::screens {

class ReportViewer {
  public:
    static constexpr const char* kTitlePrefix = "ดูรายงาน - ";
    static constexpr const char* kFirstCaption = "|< หน้าแรก";
    static constexpr const char* kPreviousCaption = "< ก่อนหน้า";
    static constexpr const char* kNextCaption = "ถัดไป >";
    static constexpr const char* kLastCaption = "หน้าสุดท้าย >|";
    static constexpr const char* kZoomCaption = "ขนาด";
    static constexpr const char* kPrintCaption = "พิมพ์...";
    static constexpr const char* kPdfCaption = "บันทึกเป็น PDF...";
    static constexpr const char* kCloseCaption = captions::kClose;
    static constexpr const char* kAtFirst = "อยู่ที่หน้าแรกแล้ว";
    static constexpr const char* kAtLast = "อยู่ที่หน้าสุดท้ายแล้ว";
    static constexpr const char* kFitWidth = "พอดีความกว้าง";

    // The print dialog, the PDF file chooser and the boxes that show their progress (titled as
    // every notice is, kNoticeTitle).
    static constexpr const char* kPrintTitle = "พิมพ์รายงาน";
    static constexpr const char* kPrinting = "กำลังพิมพ์รายงาน";
    static constexpr const char* kPdfTitle = "บันทึกเป็น PDF";
    static constexpr const char* kPdfFilter = "PDF (*.pdf *.PDF)";
    static constexpr const char* kSaveIn = "บันทึกใน:";
    static constexpr const char* kSaveCaption = captions::kSave;
    static constexpr const char* kSavingPdf = "กำลังบันทึกเป็น PDF";
    static constexpr const char* kProgressCancel = captions::kCancel;
    static constexpr const char* kOkCaption = captions::kOk;

    // "หน้า 3 จาก 12": how far the drawing of pages for the printer or the PDF has come.
    static std::string progress_text(std::size_t done, std::size_t total);

    // The zoom choices in per cent, the fitted width (0) first.
    static const std::vector<int>& zooms();
    // A choice's caption: "พอดีความกว้าง" or "75 %".
    static std::string zoom_caption(int percent);
    // The fitted width's caption once its size is known: "พอดีความกว้าง (83 %)".
    static std::string fitted_caption(int shown_percent);

    ReportViewer(std::string report_title, std::size_t page_count);

    // "ดูรายงาน - " and the report's title.
    std::string title() const;
    std::size_t page() const { return page_; }
    std::size_t page_count() const { return page_count_; }
    // The page shown in the bar, "หน้า 2/12"; empty for a report without pages.
    std::string page_text() const;

    // Goes to `page` (0 the first), a page past the end the last one.
    void go_to(std::size_t page);
    void first() { go_to(0); }
    void previous() { go_to(page_ ? page_ - 1 : 0); }
    void next() { go_to(page_ + 1); }
    void last() { go_to(page_count_ ? page_count_ - 1 : 0); }

    // The first and previous page buttons, the next and last page buttons, and why they wait.
    bool can_go_back() const { return page_ > 0; }
    bool can_go_on() const { return page_ + 1 < page_count_; }
    std::string why_not_back() const { return kAtFirst; }
    std::string why_not_on() const { return kAtLast; }

    // The zoom in per cent; 0 fits the page's width to the window.
    int zoom() const { return zoom_; }
    void set_zoom(int percent) { zoom_ = percent; }

  private:
    std::string report_title_;
    std::size_t page_count_ = 0;
    std::size_t page_ = 0;
    int zoom_ = 0;
};

}  // namespace kelvara::screens
