#pragma once

#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "platform/testkit/env_guard.h"
#include "platform/testkit/files.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// The configuration globals the devices read, restored around every test: a system
// configuration in a temporary folder (section SerialPorts for the ports under test), the log
// in memory with the given mask, nothing saved.
class DevicesFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_saved = GeneralData();
        ResetDebugLog();
        SetLogBaseFolder(m_dir.path());
        ASSERT_NO_FATAL_FAILURE(WriteBytes(SysIniPath(), "[SerialPorts]\n"));
        m_sysIni = std::make_unique<TExtInifile>(SysIniPath());
        TGeneralData &data = GeneralData();
        data.ProgIni = nullptr;
        data.SysIni = m_sysIni.get();
        data.LogMask = kLogVirtualCom | kLogStimPC;
    }

    void TearDown() override
    {
        ResetDebugLog();
        SetLogBaseFolder(QString());
        GeneralData() = m_saved;
        m_sysIni.reset();
    }

    QString Dir() const { return m_dir.path(); }
    QString SysIniPath() const { return m_dir.path() + QStringLiteral("/diroduro.ini"); }
    TExtInifile &SysIni() { return *m_sysIni; }

    static void SetLogMask(int mask) { GeneralData().LogMask = mask; }

    // The texts of the log lines so far, without time and level tag, from Start on.
    static QStringList LogTexts(qsizetype Start = 0)
    {
        QStringList texts;
        const QStringList &log = DebugLog();
        for (qsizetype i = Start; i < log.size(); ++i) {
            const QString &line = log.at(i);
            // "hh:nn:ss:zzz TAG: text"
            if (line.size() < 18 || line.at(12) != QLatin1Char(' ') || line.mid(16, 2) != QLatin1String(": ")) continue;
            texts << line.mid(18);
        }
        return texts;
    }
    static qsizetype LogSize() { return DebugLog().size(); }
    // The tag of the first line whose text is Text, empty when none is.
    static QString LogTagOf(const QString &Text)
    {
        for (const QString &line : DebugLog())
            if (line.size() >= 18 && line.mid(18) == Text) return line.mid(13, 3);
        return QString();
    }
    static qsizetype CountLog(const QString &Text) { return LogTexts().count(Text); }

private:
    QTemporaryDir m_dir;
    TGeneralData m_saved;
    std::unique_ptr<TExtInifile> m_sysIni;
};
