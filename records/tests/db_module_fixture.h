#pragma once

// What the database-module tests share: the message boxes answered by script and the
// operator folders, system configuration and password store in a temporary folder.

#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"
#include "platform/registry/registry.h"
#include "platform/ui/message_dialogs.h"
#include "records/db/db_messages.h"
#include "records/passwd/password_scramble.h"
#include "testing/test_support.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// Answers Yes/No questions with the next of `answers` (the last repeats), every other box with
// OK; records each box.
class TBoxes
{
public:
    explicit TBoxes(QList<int> answers = {mrNo})
        : m_answers(std::move(answers)), m_scope([this](const TMessageRequest &request) {
              m_requests << request;
              if (!(request.Buttons & mbYes)) return int(mrOk);
              return m_answers.size() > 1 ? m_answers.takeFirst() : m_answers.first();
          })
    {
    }
    const QList<TMessageRequest> &Requests() const { return m_requests; }
    QStringList Texts() const
    {
        QStringList texts;
        for (const TMessageRequest &r : m_requests)
            texts << r.Text;
        return texts;
    }
    void Clear() { m_requests.clear(); }
    void Answer(QList<int> answers) { m_answers = std::move(answers); }

private:
    QList<int> m_answers;
    QList<TMessageRequest> m_requests;
    TScopedMessageResponder m_scope;
};

// The operator folder D below a temporary folder, the system configuration in its "base"
// folder, the error log beside them and the machine's passwords Master-9, Init-9 and Clear-9.
class DbModuleFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_registry = std::make_unique<TEnvGuard>("OSTREL_REGISTRY_DIR", QFile::encodeName(m_dir.filePath("reg")));
        m_saved = GeneralData();
        QDir().mkpath(m_dir.filePath("base"));
        m_sysIni = std::make_unique<TExtInifile>(m_dir.filePath("base/diroduro.ini"));
        GeneralData().SysIni = m_sysIni.get();
        D = m_dir.filePath("operator/redivedi");
        GeneralData().UserDBPath = D;
        SetExceptLogFileName(m_dir.filePath("exceptlog.txt"));
        WriteReg(TRegistryRoot::HKEY_LOCAL_MACHINE, QStringLiteral("Master"), QStringLiteral("Master-9"));
        WriteReg(TRegistryRoot::HKEY_LOCAL_MACHINE, QStringLiteral("Init"), QStringLiteral("Init-9"));
        WriteReg(TRegistryRoot::HKEY_LOCAL_MACHINE, QStringLiteral("Clear"), QStringLiteral("Clear-9"));
    }

    void TearDown() override
    {
        GeneralData().UserDBPath = m_saved.UserDBPath;
        GeneralData().SysIni = m_saved.SysIni;
        GeneralData().BasePath = m_saved.BasePath;
        GeneralData().DBOpen = m_saved.DBOpen;
        GeneralData().ProgIni = m_saved.ProgIni;
        SetExceptLogFileName(QString());
    }

    static void WriteReg(TRegistryRoot root, const QString &name, const QString &value)
    {
        TRegistry reg(root);
        ASSERT_TRUE(reg.OpenKey(QString::fromLatin1(kPasswordRegKey), true));
        ASSERT_TRUE(reg.WriteString(name, value));
    }

    QString Work() const { return D + QStringLiteral("/Redivedi"); }

    QTemporaryDir m_dir;
    std::unique_ptr<TEnvGuard> m_registry;
    std::unique_ptr<TExtInifile> m_sysIni;
    TGeneralData m_saved;
    QString D;
};
