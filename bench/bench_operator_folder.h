#pragma once

#include "common/config/general_data.h"
#include "platform/registry/registry.h"
#include "platform/ui/message_dialogs.h"
#include "records/db/db_messages.h"
#include "records/passwd/password_scramble.h"
#include "records/passwd/pwd_dlg.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

// The base and operator folders of a benchmark in a temporary folder, with the password store
// set so the database module opens without asking, and every box answered. `ready` is false
// when the password store cannot be written.
struct TBenchOperatorFolder
{
    TBenchOperatorFolder()
    {
        qputenv("OSTREL_REGISTRY_DIR", dir.filePath("reg").toLocal8Bit());
        GeneralData().BasePath = dir.filePath("base");
        QDir().mkpath(GeneralData().BasePath);
        GeneralData().UserDBPath = dir.filePath("operator");
        SetExceptLogFileName(dir.filePath("exceptlog.txt"));
        TRegistry machine(TRegistryRoot::HKEY_LOCAL_MACHINE);
        TRegistry user(TRegistryRoot::HKEY_CURRENT_USER);
        const QString key = QString::fromLatin1(kPasswordRegKey);
        ready = machine.OpenKey(key, true) && machine.WriteString(QStringLiteral("Clear"), QStringLiteral("Clear-9")) &&
                user.OpenKey(key, true) &&
                user.WriteString(QStringLiteral("Design"), ScramblePassword(QStringLiteral("Clear-9")));
    }
    ~TBenchOperatorFolder() { SetExceptLogFileName(QString()); }

    QString OperatorFolder() const { return GeneralData().UserDBPath; }

    QTemporaryDir dir;
    TScopedMessageResponder boxes{
        [](const TMessageRequest &request) { return (request.Buttons & mbYes) ? int(mrYes) : int(mrOk); }};
    bool ready = false;
};
