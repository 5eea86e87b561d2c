#include <QApplication>
#include <QLocale>

#include <gtest/gtest.h>

#ifdef OSTREL_SANITIZE
// Undefined behaviour fails the test that shows it, with the calls that led there.
extern "C" const char *__ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}
#endif

int main(int argc, char **argv)
{
    // Tests never need a display; a fixed locale keeps texts and numbers reproducible.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale::c());
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
