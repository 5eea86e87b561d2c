// The windows of the full-field program need a screen of at least 1280 x 1024; the offscreen
// platform's default screen is 800 x 800. Set before main creates the application.

#include <QByteArray>
#include <QtGlobal>

namespace {
[[maybe_unused]] const bool kScreenConfigured = [] {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" OSTREL_TEST_DATA_DIR "/offscreen_screen.json");
    return true;
}();
} // namespace
