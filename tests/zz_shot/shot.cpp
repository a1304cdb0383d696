/*
 * Opens one Qt window over the data root given as the first argument; the second picks the detail
 * listing, the summary screen or, for any other word, a print preview of the summary.
 */
#include <QApplication>
#include <QTimer>
#include <QPushButton>
#include "app/babbb_1.h"
#include "app/prnbsala.h"
#include "app/qt_dialogs.h"
#include "app/report_preview.h"
#include "base/paths.h"
#include "reportpaint/painter.h"
#include "screens/babbb_1.h"
#include "store/store.h"
using namespace kelvara;
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    paths::set_root(argv[1]);
    std::string what = argv[2];
    screens::Session session;
    session.xmonth = store::read_xmonth().value_or("");
    app::QtDialogs dialogs;
    if (what == "detail") {
        app::DetailListingScreen s(session, dialogs, screens::DetailListing::Opener::Menu);
        s.show();
        return app.exec();
    }
    if (what == "summary") {
        app::SummaryScreen s(session, dialogs);
        s.show();
        return app.exec();
    }
    // preview of the summary
    screens::ScriptedDialogs sd;
    // Runs the summary without its own window: print_data() leaves its report in sd.reports, and
    // the preview lays out the last one.
    screens::IncomeExpenseSummary m(sd, session);
    m.open();
    m.set_output(screens::IncomeExpenseSummary::Output::Screen);
    m.set_select_all(true);
    if (what == "preview-units") m.set_grouping(screens::IncomeExpenseSummary::Grouping::PerUnit);
    m.print_data();
    m.close();
    app::ReportPreview p(reportpaint::lay_out(sd.reports.back().report), "/tmp", "x.pdf");
    p.show();
    // The timer fires only once exec() runs the event loop; capturing p by reference works because
    // p outlives that loop.
    if (what == "preview-save")
        QTimer::singleShot(800, [&] {
            for (QPushButton* b : p.findChildren<QPushButton*>())
                if (b->text().startsWith(QStringLiteral("บันทึก"))) b->click();
        });
    return app.exec();
}
