// The browser window loads a page in the WebEngine view of its module (built only with WebEngine),
// and without the module it makes no view and the system browser is used.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>
#include <fstream>

#include "app/browser_window.h"
#include "publish/web_address.h"
#include "qt_app.h"
#include "support/data_folder.h"

// Chromium inside WebEngine frees with mismatched sizes and keeps its singletons to the end;
// the sanitizers' checks of that foreign code are off in this program only.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() {
    return "new_delete_type_mismatch=0:alloc_dealloc_mismatch=0";
}
#endif

namespace kelvara::app {
namespace {

class BrowserView : public testing::FirstRunFolder {
  protected:
    void SetUp() override {
        // No GPU on a test machine (offscreen, or a virtual display).
        ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 0);
        use_browser_module(KELVARA_WEBVIEW_MODULE);
        prepare_browser_engine();
        testing::qt_app();
        testing::FirstRunFolder::SetUp();
    }
    screens::ScriptedDialogs dialogs;
};

TEST_F(BrowserView, TheBrowserWindowLoadsALocalPage) {
    const std::filesystem::path page = root_ / "upload.html";
    std::ofstream(page) << "<html><head><title>Kelvara upload</title></head>"
                           "<body>upload</body></html>";
    publish::write_address("file://" + page.string());
    ASSERT_TRUE(has_browser_view());
    BrowserWindow window(dialogs);
    auto* view = qobject_cast<QWebEngineView*>(window.view());
    ASSERT_NE(view, nullptr);
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    window.show();
    ASSERT_TRUE(loaded.count() > 0 || loaded.wait(60000)) << "the page did not load";
    EXPECT_TRUE(loaded.first().at(0).toBool());
    EXPECT_EQ(view->title(), "Kelvara upload");
    EXPECT_EQ(window.windowTitle(), "เว็บไซต์ส่งข้อมูล");
    // The address already shown is not loaded again.
    window.navigate("");
    EXPECT_EQ(loaded.count(), 1);
    // Escape closes it, the page's view having the focus.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.view()->setFocus();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.view(),
                    Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace kelvara::app
