#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#ifdef OSTREL_SANITIZE
// Undefined behaviour fails the test that shows it, with the calls that led there.
extern "C" const char *__ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}
#endif

namespace {
// The offscreen platform's own screen is 800 x 800, below what the programs accept: every GUI
// test gets a 1280 x 1024 screen, or the WIDTHxHEIGHT of OSTREL_TEST_SCREEN (the layout check
// runs a test again on the small screen that way), unless the caller chose another platform or
// configuration.
void UseTestScreen(QTemporaryFile &Json)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform != "offscreen") return;
    int width = 1280, height = 1024;
    const QList<QByteArray> size = qgetenv("OSTREL_TEST_SCREEN").split('x');
    if (size.size() == 2 && size[0].toInt() > 0 && size[1].toInt() > 0) {
        width = size[0].toInt();
        height = size[1].toInt();
    }
    Json.setFileTemplate(QDir::temp().filePath(QStringLiteral("ostrel-test-screen-XXXXXX.json")));
    if (!Json.open()) return;
    Json.write(QStringLiteral(R"({"screens": [{"name": "TestScreen", "x": 0, "y": 0, "width": %1, "height": %2,
"logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(width)
                   .arg(height)
                   .toUtf8());
    Json.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(Json.fileName()));
}
} // namespace

int main(int argc, char **argv)
{
    // Tests never need a display; a fixed locale keeps texts and numbers reproducible.
    QTemporaryFile screen;
    UseTestScreen(screen);
    QLocale::setDefault(QLocale::c());
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
