#include "apps/program_main.h"
#include "platform/ui/app_title.h"

#include "common/log/debug_form.h"
#include "common/log/debug_log.h"
#include "platform/delphi/format_settings.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QTimer>

namespace {
// With OSTREL_STARTED_FILE set (the install test), the program writes the objectName of its
// main window into that file once the window is shown and no modal window waits for an
// answer, so a caller outside the process knows the start is complete.
void ReportStartedWindow(QApplication &App)
{
    const QString file = qEnvironmentVariable("OSTREL_STARTED_FILE");
    if (file.isEmpty()) return;
    auto *timer = new QTimer(&App);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, file] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            // What keeps the start from completing, for the caller's report.
            QFile out(file + QStringLiteral(".modal"));
            if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                out.write((modal->objectName() + QLatin1Char(' ') + modal->windowTitle() + QLatin1Char(' ') +
                           modal->property("text").toString())
                              .toUtf8() +
                          '\n');
            return;
        }
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *window = qobject_cast<QMainWindow *>(widget);
            if (!window || !window->isVisible()) continue;
            QFile out(file);
            if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) out.write(window->objectName().toUtf8() + '\n');
            timer->stop();
            return;
        }
    });
    timer->start(200);
}
} // namespace

int RunProgram(int argc, char **argv, const TProgramIdentity &Identity)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(Identity.Name);
    InitFormatSettingsFromLocale();
    SetDebugLogHooks({.OpenWindow = OpenDebugWindow});
    const std::unique_ptr<TProgramForms> forms = Identity.MakeForms(QApplication::arguments().mid(1));
    if (forms->Terminated()) return 0;
    ReportStartedWindow(app);
    return app.exec();
}
