/*
 * Gives each log test the same start: an empty log, a mask of 0, no open ini files and a clock
 * that moves only when told to. A test then calls OpenConfig() if it needs a configuration, writes
 * lines, and reads the results back with LogFiles() and LogFileLines(). TearDown() undoes this in
 * an order that puts the saved configuration back last.
 */
#pragma once

#include "common/config/general_data.h"
#include "common/dialogs/program_start.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_form.h"
#include "common/log/debug_log.h"
#include "common/testkit/config_ini_scope.h"
#include "platform/clock/clock.h"
#include "platform/testkit/files.h"
#include <QUrl>
#include <optional>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// The log's globals and the configuration fields it reads, restored around every test; log
// files go to a temporary folder and the clock stands at 2024-03-05 13:04:05.678.
class LogFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ResetDebugLog();
        SetDebugLogHooks({.OpenWindow = OpenDebugWindow});
        m_saved = GeneralData();
        TGeneralData &data = GeneralData();
        data.ProgIni = nullptr;
        data.SysIni = nullptr;
        data.LogMask = 0;
        data.Language = QStringLiteral("English");
        m_clock.SetNow(EncodeDate(2024, 3, 5) + EncodeTime(13, 4, 5, 678));
        SetLogBaseFolder(m_dir.path());
        // Stands in for the desktop: the path is recorded in m_opened and success reported, so no
        // program is started.
        m_opener.emplace([this](const QUrl &url) {
            m_opened << url.toLocalFile();
            return true;
        });
    }

    void TearDown() override
    {
        ResetDebugLog();
        SetDebugLogHooks({});
        m_opener.reset();
        SetLogBaseFolder(QString());
        // The ini scopes go before GeneralData() is restored, so the saved ProgIni and SysIni
        // pointers are the ones that remain.
        m_progIni.reset();
        m_sysIni.reset();
        GeneralData() = m_saved;
    }

    QString Dir() const { return m_dir.path(); }

    // The final line break leaves an empty last part that is dropped: "a\nb\n" gives a and b. A
    // file that cannot be opened gives an empty list, just like an empty file.
    static QStringList ReadLines(const QString &name)
    {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly)) return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        return lines;
    }

    // The saved log files, oldest name first.
    QStringList LogFiles() const { return QDir(Dir() + QStringLiteral("/logs")).entryList(QDir::Files, QDir::Name); }

    QStringList LogFileLines(const QString &name) const { return ReadLines(Dir() + QStringLiteral("/logs/") + name); }

    // A program ini and a diroduro.ini in the temporary folder, open in the configuration.
    void OpenConfig(const QByteArray &progIni, const QByteArray &sysIni)
    {
        m_progIni.emplace(&TGeneralData::ProgIni, ProgIniPath(), progIni);
        m_sysIni.emplace(&TGeneralData::SysIni, SysIniPath(), sysIni);
    }

    QString ProgIniPath() const { return Dir() + QStringLiteral("/controls.ini"); }
    QString SysIniPath() const { return Dir() + QStringLiteral("/diroduro.ini"); }

    // Declared before m_clockScope, which refers to it and must be destroyed first.
    TTestClock m_clock;
    TScopedClock m_clockScope{m_clock};
    QStringList m_opened;
    std::optional<TScopedShellOpener> m_opener;

private:
    QTemporaryDir m_dir;
    TGeneralData m_saved;
    std::optional<TScopedConfigIni> m_progIni;
    std::optional<TScopedConfigIni> m_sysIni;
};
