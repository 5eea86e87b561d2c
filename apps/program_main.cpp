#include "apps/program_main.h"
#include "platform/ui/app_title.h"

#include "common/log/debug_form.h"
#include "common/log/debug_log.h"
#include "platform/delphi/format_settings.h"

#include <QApplication>

int RunProgram(int argc, char **argv, const TProgramIdentity &Identity)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(Identity.Name);
    InitFormatSettingsFromLocale();
    SetDebugLogHooks({.OpenWindow = OpenDebugWindow});
    const std::unique_ptr<TProgramForms> forms = Identity.MakeForms(QApplication::arguments().mid(1));
    if (forms->Terminated()) return 0;
    return app.exec();
}
