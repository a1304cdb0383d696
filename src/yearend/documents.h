// The year's documents from the year's totals: the withholding-tax certificates (layout year50,
// a page per person), the annual listing (layout yearlist, and as a workbook), and a person's year
// (layout yearperson). They are handed to the report engine like every other report.
#pragma once

#include <filesystem>
#include <string>

#include "reports/report.h"
#include "yearend/year_totals.h"

namespace kelvara::yearend {

// Whose certificates: the whole office, one person (by person code or identification number), or
// the persons of one unit (their unit in the latest month they are in).
struct Selection {
    enum class Kind { All, Person, Unit } kind = Kind::All;
    std::string code;  // the person's or the unit's code
};

// The persons of `selection`, by person code. ErrorKind::NotFound when it selects nobody.
std::vector<const PersonYear*> select(const YearTotals& totals, const Selection& selection);

// The certificates of the persons selected: one page each, as the Revenue Department's form.
reports::Report certificates_report(const YearTotals& totals, const Payer& payer,
                                    const Selection& selection);

// The annual listing: a line per person (identification number, name, months, income, tax),
// the totals, pages numbered.
reports::Report listing_report(const YearTotals& totals, const Payer& payer);

// The listing as a workbook at `file`: a header row, a row per person, a total row. A file
// named .xlsx is written as one; a .xls is, unless the persons are more than the legacy format
// holds, when the .xlsx of the same stem is written instead. Returns the file written (through an
// atomic replace, never a torn file).
std::filesystem::path write_listing_workbook(const YearTotals& totals,
                                             const std::filesystem::path& file);

// The lines of a person's year (SECTION, ITEM, NAME, M01..M12, TOTAL; a month the person is not in
// is left empty).
reports::Rows person_rows(const PersonStatement& statement, const TaxChoice& choice);

// A person's year: a line per item with its twelve months and the year's total, then the taxable
// income and the tax the choice counts.
reports::Report person_report(const PersonStatement& statement, const Payer& payer,
                              const TaxChoice& choice);

// The amount in Thai words as the certificates write it ("ศูนย์บาทถ้วน" for nothing), UTF-8.
std::string baht_words(money::Satang amount);

}  // namespace kelvara::yearend
