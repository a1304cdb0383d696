#include "cli/qt_messages.h"

#include <cstdlib>
#include <cstring>

#ifdef KELVARA_HAVE_REPORTPAINT
#include <QString>
#include <QtGlobal>
#include <cstdio>
#endif

namespace kelvara::cli {

void silence_qt_messages() {
#ifdef KELVARA_HAVE_REPORTPAINT
    const char* keep = std::getenv("KELVARA_QT_MESSAGES");
    if (keep && std::strcmp(keep, "1") == 0) return;
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtFatalMsg) std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    });
#endif
}

}  // namespace kelvara::cli
