// Laying out a form layout: one page per row (the engine's lay_out() hands forms here).
#pragma once

#include "reports/report.h"

namespace kelvara::reports {

Document lay_out_form(const Report& report, const Measure& measure);

}  // namespace kelvara::reports
