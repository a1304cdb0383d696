// The browser window's page view on Qt WebEngine, as a module of its own that the window program
// loads at run time when it is installed (the package kelvara-webview): the program itself links
// none of WebEngine, and without the module it opens the system browser.
#include "app/webview_module.h"

#include <QUrl>
#include <QWebEngineView>
#include <QWidget>

extern "C" {

Q_DECL_EXPORT int kelvara_webview_abi() { return KELVARA_WEBVIEW_ABI; }

Q_DECL_EXPORT QWidget* kelvara_webview_create(QWidget* parent) {
    return new QWebEngineView(parent);
}

Q_DECL_EXPORT void kelvara_webview_load(QWidget* view, const QUrl* url) {
    if (auto* web = qobject_cast<QWebEngineView*>(view)) web->load(*url);
}
}
