#include "apps/program_main.h"

#include "common/config/app_terminate.h"
#include "common/config/general_data.h"
#include "common/config/hardware_config.h"
#include "common/config/system_config.h"
#include "common/help/context_help.h"
#include "common/log/debug_form.h"
#include "common/log/debug_log.h"
#include "common/translate/multi_lang.h"
#include "common/translate/translate.h"
#include "devices/amplifier/ampl_gui_form.h"
#include "platform/delphi/format_settings.h"
#include "records/db/dm1.h"
#include "records/exam/siro_data.h"
#include "records/operators/current_user.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace {
// The largest channel count of every program.
constexpr int kMaxChannels = 6;

// Stands in for the start window until each program has its own.
class TStartWindow : public QWidget
{
public:
    explicit TStartWindow(const TProgramIdentity &identity)
    {
        setObjectName(QStringLiteral("fmAbout"));
        setWindowTitle(identity.Title);
        auto *layout = new QVBoxLayout(this);
        auto *program = new QLabel(identity.Name, this);
        program->setObjectName(QStringLiteral("lbProgram"));
        layout->addWidget(program);
        auto *system = new QLabel(GetSystemDescription(), this);
        system->setObjectName(QStringLiteral("lbSystem"));
        layout->addWidget(system);
        resize(480, 240);
        InitForm(this);
    }
    ~TStartWindow() override { UnregisterForm(this); }
};
} // namespace

int RunProgram(int argc, char **argv, const TProgramIdentity &identity)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(identity.Name);
    QApplication::setApplicationDisplayName(identity.Title);
    InitFormatSettingsFromLocale();
    SetDebugLogHooks({.OpenWindow = OpenDebugWindow});

    int result = 0;
    // Outlives the start window and the configuration: it saves its misses when it goes.
    TMultiLang translator;
    InitSystemConfig(kMaxChannels, identity.IniBaseName, identity.ModuleName, &translator, identity.DevMask);
    InstallContextHelp();
    if (identity.ConfigLoaded) identity.ConfigLoaded();
    {
        // The operators' file lives in the base folder, known from here on.
        TCurrentUserScope currentUser;
        TStartWindow window(identity);
        if (!ApplicationTerminated()) {
            window.show();
            SetLogMainFormReady(true);
            QApplication::processEvents();
            // Each long-lived form goes in reverse order of its creation.
            std::unique_ptr<TfmAmplGui> amplifierFirst;
            if (identity.AmplForm == TAmplFormPlace::AfterStartWindow) amplifierFirst = std::make_unique<TfmAmplGui>();
            // The database module comes after the start window and goes before it. Until the
            // working windows exist, it opens the database with a record of the program's check
            // type ("SCAN-OPM" records are "SCAN").
            TDM1 dm1;
            auto *record = new TSIROdata(&dm1);
            record->CheckType = identity.ModuleName.section(QLatin1Char('-'), 0, 0);
            GeneralData().DBOpen = dm1.OpenDatabase(*record, record->CheckType);
            std::unique_ptr<TfmAmplGui> amplifierAfterDatabase;
            if (identity.AmplForm == TAmplFormPlace::AfterDatabase)
                amplifierAfterDatabase = std::make_unique<TfmAmplGui>();
            result = app.exec();
        }
    }
    // The start window goes last, and the configuration with it.
    FreeSystemConfig();
    return result;
}
