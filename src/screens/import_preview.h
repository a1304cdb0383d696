// What the import screens share about the import preview: the share that counts as a change (the
// setting preview_share_percent, 10% when it is not set), the preview as a report (layout
// bprevimp in \Salary\rpt), and the step before an import that builds the preview and asks the
// user through Dialogs::preview_import whether to go on.
#pragma once

#include <functional>
#include <string>

#include "reports/report.h"
#include "preview/preview.h"
#include "screens/dialogs.h"

namespace kelvara::screens {

// The preview's share in tenths of a percent: `option` when it is given (the command line's
// --share), else the setting, else 10%. kelvara::Error (Invalid) for a share that is no percent.
int preview_share(const std::string& option = {});

// The report bprevimp over the findings, then one row per item total ("ยอดรวม"); {what} names the
// import, {basis} says against what and which share counts.
reports::Report preview_report(const preview::Preview& p, const std::string& what);

// The sentence under the preview's heading: against which months, which share counts.
std::string preview_summary(const preview::Preview& p);

// Before an import: builds the preview and shows it; true to go on with the import. A preview
// that cannot be built (a month backup that cannot be read) is told, and the user chooses whether
// to import without it.
bool preview_before_import(Dialogs& dialogs, const std::function<preview::Preview()>& build,
                           const std::string& what);

}  // namespace kelvara::screens
