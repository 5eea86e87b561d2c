#include "apps/program_main.h"
#include "platform/ui/app_title.h"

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
#include "records/patient/patient_form.h"
#include "records/service/database_forms.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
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
        m_menuBar = new QMenuBar(this);
        m_menuBar->setObjectName(QStringLiteral("mmMain"));
        layout->setMenuBar(m_menuBar);
        resize(480, 240);
        InitForm(this);
    }
    ~TStartWindow() override { UnregisterForm(this); }

    // The database's own menu until the working windows exist: the patient form on the
    // program's record and the two loads.
    QMenuBar &MenuBar() { return *m_menuBar; }

    void AddDatabaseMenu(TDM1 &Module, TSIROdata &Record)
    {
        QMenu *menu = m_menuBar->addMenu(TranslateText(QStringLiteral("Database")));
        menu->setObjectName(QStringLiteral("miDatabase"));
        QAction *patient = menu->addAction(TranslateText(QStringLiteral("Patient...")), this, [this, &Module, &Record] {
            TfmPatient form(Module, this);
            form.Record = &Record;
            form.SetVeterinaryMode(Module.Veterinary);
            (void)form.ShowModal();
        });
        patient->setObjectName(QStringLiteral("miPatient"));
        QAction *exam = menu->addAction(TranslateText(QStringLiteral("Load Examination...")), this,
                                        [&Module, &Record] { (void)Module.ReadFromDB(Record); });
        exam->setObjectName(QStringLiteral("miLoadExam"));
        QAction *pat = menu->addAction(TranslateText(QStringLiteral("Load Patient...")), this,
                                       [&Module, &Record] { (void)Module.ReadFromDBPat(Record); });
        pat->setObjectName(QStringLiteral("miLoadPatient"));
        QAction *service =
            menu->addAction(TranslateText(QStringLiteral("Database Maintenance...")), this, [&Module, &Record] {
                auto maintenance = std::make_unique<TSIROdata>();
                maintenance->CheckType = Record.GetCheckType();
                (void)Module.ExecuteDBService(std::move(maintenance));
            });
        service->setObjectName(QStringLiteral("miDBService"));
        menu->setEnabled(GeneralData().DBOpen);
    }

private:
    QMenuBar *m_menuBar;
};
} // namespace

int RunProgram(int argc, char **argv, const TProgramIdentity &identity)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(identity.Name);
    SetApplicationTitle(identity.Title);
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
            // The database forms come after the start window and go before it. Until the
            // working windows exist, the module opens the database with a record of the
            // program's check type ("SCAN-OPM" records are "SCAN").
            TDatabaseForms database;
            TDM1 &dm1 = database.DM1;
            std::unique_ptr<TSIROdata> ownRecord = identity.MakeRecord ? identity.MakeRecord(dm1) : nullptr;
            TSIROdata *record = ownRecord ? ownRecord.get() : new TSIROdata(&dm1);
            record->CheckType = identity.ModuleName.section(QLatin1Char('-'), 0, 0);
            GeneralData().DBOpen = dm1.OpenDatabase(*record, record->CheckType);
            window.AddDatabaseMenu(dm1, *record);
            std::unique_ptr<TfmAmplGui> amplifierAfterDatabase;
            if (identity.AmplForm == TAmplFormPlace::AfterDatabase)
                amplifierAfterDatabase = std::make_unique<TfmAmplGui>();
            std::unique_ptr<TWorkingForms> forms;
            if (identity.MakeWorkingForms) forms = identity.MakeWorkingForms({dm1, window, window.MenuBar()}, *record);
            if (!ApplicationTerminated()) result = app.exec();
            // The working windows go before the record they work on.
            forms.reset();
        }
    }
    // The start window goes last, and the configuration with it.
    FreeSystemConfig();
    return result;
}
