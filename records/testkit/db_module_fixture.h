#pragma once

// What the database-module tests share: the message boxes answered by script and the
// operator folders, system configuration and password store in a temporary folder.

#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"
#include "common/testkit/config_ini_scope.h"
#include "platform/registry/registry.h"
#include "platform/testkit/env_guard.h"
#include "platform/testkit/files.h"
#include "platform/testkit/temp_folder_test.h"
#include "platform/ui/message_dialogs.h"
#include "records/db/db_messages.h"
#include "records/passwd/password_scramble.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// Answers Yes/No questions with the next of `answers` (the last repeats), every other box with
// OK; records each box.
class TBoxes
{
public:
    explicit TBoxes(QList<int> answers = {mrNo});
    const QList<TMessageRequest> &Requests() const { return m_requests; }
    QStringList Texts() const;
    void Clear() { m_requests.clear(); }
    void Answer(QList<int> answers) { m_answers = std::move(answers); }

private:
    QList<int> m_answers;
    QList<TMessageRequest> m_requests;
    TScopedMessageResponder m_scope;
};

// The operator folder D below a temporary folder, the system configuration in its "base"
// folder, the error log beside them and the machine's passwords Master-9, Init-9 and Clear-9.
class DbModuleFixture : public TempFolderTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A value of the password store's key.
    static void WriteReg(TRegistryRoot root, const QString &name, const QString &value);

    QString Work() const { return D + QStringLiteral("/Redivedi"); }
    // The error log's entries without their time stamps; each must carry one.
    QStringList ExceptEntries() const;

    TScopedRegistryDir m_registry{m_dir.filePath("reg")};
    std::optional<TScopedConfigIni> m_sysScope;
    TExtInifile *m_sysIni = nullptr;
    TGeneralData m_saved;
    QString D;
};
