// Fills the demo base folder for a newcomer: starts the full-field program offscreen on it once,
// so that its first start makes the database and the program folders, then adds the demo
// patients with a recorded examination and the demo normal file beside the program.
// Run by tools/make_demo.sh with OSTREL_REGISTRY_DIR set; a second run adds nothing.

#include "common/dialogs/modal_runner.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/recording/core/demo_base.h"
#include "fullfield/recording/startup/vantrel_program.h"
#include "mfcommon/display/calc/calc_library.h"
#include "platform/paths/paths.h"
#include "platform/ui/message_dialogs.h"
#include "records/passwd/pwd_dlg.h"
#include "records/service/database_forms.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTemporaryFile>

#include <cstdio>

namespace {

void Report(const QString &Text)
{
    std::fprintf(stderr, "demo_base: %s\n", Text.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char **argv)
{
    // No window is shown: an offscreen screen of the size the program asks for at least.
    QTemporaryFile screen;
    if (!screen.open()) {
        Report(QStringLiteral("no temporary file for the offscreen screen"));
        return 1;
    }
    screen.write(R"({"screens": [{"name": "Demo", "x": 0, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96,
"logicalBaseDpi": 96, "dpr": 1}]})");
    screen.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screen.fileName()));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantrel"));
    // The first start's questions get the answers a newcomer gives: the database files are
    // made.
    QStringList boxes;
    const TScopedMessageResponder responder([&boxes](const TMessageRequest &Request) {
        boxes << Request.Text;
        return (Request.Buttons & mbYes) != 0 ? int(mrYes) : int(mrOk);
    });
    // A form that asks for a choice is left unanswered; the demo needs none.
    const TScopedModalRunner forms([&boxes](QDialog &Dialog) {
        boxes << Dialog.objectName();
        return int(QDialog::Rejected);
    });
    const TCalculationLibraryScope calculations;
    // The demo database holds only made-up patients: its protection is switched off, as two
    // empty entries in the password form do, unless a password was set.
    TPwdDlg password;
    password.RegKey = QString::fromLatin1(kPasswordRegKey);
    password.RegVal = QString::fromLatin1(kPasswordRegVal);
    LoadPasswordSettings(password);
    password.LoadState();
    if (password.State == pwNone && !password.WriteStoredPassword(password.ClearPassword()))
        Report(QStringLiteral("the database password could not be switched off"));
    int result = 0;
    {
        const TVantrelProgram program({});
        if (program.Terminated() || !program.Database() || !program.Port()) {
            Report(QStringLiteral("the full-field program did not start: ") + boxes.join(QStringLiteral(" | ")));
            return 1;
        }
        const QString programs = ProgramDir() + QStringLiteral("/PROGRAMS/iscev_fferg.rpp");
        const int added = AddDemoPatients(program.Database()->DM1, programs);
        if (added < 0) {
            Report(QStringLiteral("the demo patients could not be stored: ") + boxes.join(QStringLiteral(" | ")));
            result = 1;
        }
        if (WriteDemoNormalFile(TPortData::NormalsDir()).isEmpty()) {
            Report(QStringLiteral("the demo normal file could not be written into ") + TPortData::NormalsDir());
            result = 1;
        }
    }
    return result;
}
