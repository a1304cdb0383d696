// What the window program and the optional page-view module (kelvara-webview, Qt WebEngine) agree
// on: three C functions, looked up by name once the module is loaded. A module built for another
// version of this list answers another number and is not used.
#pragma once

class QUrl;
class QWidget;

#define KELVARA_WEBVIEW_ABI 1

extern "C" {
using KelvaraWebviewAbi = int (*)();
// A new page view, a child of `parent`.
using KelvaraWebviewCreate = QWidget* (*)(QWidget* parent);
// Loads `url` into a view made by the module.
using KelvaraWebviewLoad = void (*)(QWidget* view, const QUrl* url);
}
