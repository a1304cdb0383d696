// The PDF file of a laid-out report, written by our own writer (see pdf_file.cpp): one text
// operator per text, the report's fonts embedded, every text's Unicode kept for extraction.
#pragma once

#include <filesystem>

#include "reportpaint/painter.h"
#include "reports/report.h"

namespace kelvara::reportpaint {

// The document as a PDF file (our own writer: Qt's PDF engine writes every glyph as an operator of
// its own, too slow for a month of 100,000 persons), written whole through an atomic replace (never
// a torn file). It makes the QGuiApplication it needs (ensure_gui()). An empty document or a file
// that cannot be written gives kelvara::Error with a Thai message. False, and nothing written, when
// `progress` stopped it.
bool write_pdf(const reports::Document& doc, const std::filesystem::path& file,
               const PageProgress& progress = {});

// Writes `doc` to `file` whole through an atomic replace. Needs a QGuiApplication (fonts). False,
// and nothing written, when `progress` stopped it; kelvara::Error for an empty document or a file
// that cannot be written.
// A report font without TrueType outlines (CFF) is handed to write_pdf_with_qt().
bool write_pdf_file(const reports::Document& doc, const std::filesystem::path& file,
                    const PageProgress& progress = {});

// The same through Qt's PDF engine and the painter: any font, but every glyph an operator of its
// own (about four times slower on a large month).
bool write_pdf_with_qt(const reports::Document& doc, const std::filesystem::path& file,
                       const PageProgress& progress = {});

}  // namespace kelvara::reportpaint
