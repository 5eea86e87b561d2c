#include "apps/program_main.h"

#include "common/ini/ext_inifile.h"
#include "platform/paths/paths.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int RunProgram(int argc, char **argv, const TProgramIdentity &identity)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(identity.Name);
    QApplication::setApplicationDisplayName(identity.Title);

    // The program ini lives beside the program; a folder that cannot be written leaves it read-only.
    const auto progIni = OpenExtIniFile(ProgramDir() + QLatin1Char('/') + identity.IniBaseName + QStringLiteral(".ini"), 0);

    QWidget window;
    window.setObjectName(QStringLiteral("fmAbout"));
    window.setWindowTitle(identity.Title);
    auto *layout = new QVBoxLayout(&window);
    auto *label = new QLabel(identity.Name, &window);
    label->setObjectName(QStringLiteral("lbProgram"));
    layout->addWidget(label);
    window.resize(480, 240);
    window.show();
    return app.exec();
}
