/*
 * Gives the configuration tests helpers to write and read ini files and registry values, and a
 * fixture that keeps a start-up inside its own folders. SetUp redirects the environment, resets
 * the globals and names the program file. A test then calls LayOutBase to register and fill the
 * base folder, and Start to load it. What the start-up wrote is read back through IniValue,
 * IniEntries, RegValue and SavedLogs.
 */
#pragma once

// A temporary installation for the system-configuration tests: program folder, base folder,
// registry store, per-user folders, and the default base folders, all below one temporary
// folder, with every global of the configuration reset before and after each test.

#include "common/config/app_terminate.h"
#include "common/config/base_paths.h"
#include "common/config/com_ports.h"
#include "common/config/dictionary_hook.h"
#include "common/config/general_data.h"
#include "common/config/system_config.h"
#include "common/convert/micro_sign.h"
#include "common/files/dir_delete.h"
#include "common/ini/ext_inifile.h"
#include "common/ini/ini_file.h"
#include "common/log/debug_log.h"
#include "common/translate/translate.h"
#include "platform/paths/paths.h"
#include "platform/registry/registry.h"
#include "testing/test_support.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace config_test {

// The parent folder is made first, so LayOutBase can write into Base before anything has created
// it.
inline void WriteText(const QString &path, const QString &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    WriteBytes(path, text.toUtf8());
}

// Every "Section/Key=Value" of an ini file, sorted.
inline QStringList IniEntries(const QString &path)
{
    TIniFile ini(path);
    QStringList sections;
    ini.ReadSections(sections);
    QStringList entries;
    for (const QString &section : sections) {
        QStringList lines;
        ini.ReadSectionValues(section, lines);
        for (const QString &line : lines)
            entries.append(section + QLatin1Char('/') + line);
    }
    // Sorting makes the comparison independent of the order of sections and keys in the file,
    // while a duplicate still shows.
    entries.sort();
    return entries;
}

// The default fallback tells an absent key from one that is present but empty, which many tests
// rely on.
inline QString IniValue(const QString &path, const QString &section, const QString &key,
                        const QString &fallback = QStringLiteral("<missing>"))
{
    return TIniFile(path).ReadString(section, key, fallback);
}

// A failed ASSERT returns from this helper only; the calling test is marked as failed but runs on.
inline void WriteRegValue(TRegistryRoot root, const QString &key, const QString &name, const QString &value)
{
    TRegistry reg(root);
    ASSERT_TRUE(reg.OpenKey(key, true));
    ASSERT_TRUE(reg.WriteString(name, value));
}

// The key is opened read-only so that looking does not create it. A missing key and a missing
// value both give the fallback.
inline QString RegValue(TRegistryRoot root, const QString &key, const QString &name,
                        const QString &fallback = QStringLiteral("<missing>"))
{
    TRegistry reg(root);
    if (!reg.OpenKeyReadOnly(key) || !reg.ValueExists(name)) return fallback;
    return reg.ReadString(name);
}

inline const QString kSiroKey = QStringLiteral("Software\\Ostrel\\DUREdeduro");
inline const QString kUserPathsKey = QStringLiteral("Software\\Ostrel\\DUREdeduro\\UserPaths");

// FreeSystemConfig clears SysIni, ProgIni and StimDevs in GeneralData, so it runs before that
// struct is replaced. The program file is emptied too: a test that calls this between two starts
// must set it again.
inline void ResetConfigGlobals()
{
    FreeSystemConfig();
    GeneralData() = TGeneralData();
    StimDevFilterMask() = 0;
    SetTranslator(nullptr);
    ResetApplicationTerminated();
    SetSerialPortLister({});
    // An empty function brings back the built-in opener, the one that writes dict.csv.
    SetDictionaryOpener({});
    SetMicroSign(QChar(0x00B5));
    SetDeleteRoots({});
    SetConfigProgramFile(QString());
    SetBasePathCandidates(QString(), QString());
    ResetDebugLog();
}

class ConfigInstall : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        Root = m_root.path();
        Base = Root + QStringLiteral("/base");
        Prog = Root + QStringLiteral("/prog");
        Registry = Root + QStringLiteral("/registry");
        Config = Root + QStringLiteral("/config");
        Data = Root + QStringLiteral("/data");
        FirstDefault = Root + QStringLiteral("/srv/siro");
        SecondDefault = Root + QStringLiteral("/home/siro");
        LogBase = Root + QStringLiteral("/logbase");
        // Base is left out on purpose: LayOutBase or the start-up itself creates it.
        for (const QString &dir : {Prog, Config, Data})
            QDir().mkpath(dir);
        m_env.emplace_back(std::make_unique<TEnvGuard>("OSTREL_REGISTRY_DIR", Registry.toLocal8Bit()));
        m_env.emplace_back(std::make_unique<TEnvGuard>("XDG_CONFIG_HOME", Config.toLocal8Bit()));
        m_env.emplace_back(std::make_unique<TEnvGuard>("XDG_DATA_HOME", Data.toLocal8Bit()));
        // The reset empties the program file and the base candidates, so it has to come before the
        // setters below.
        ResetConfigGlobals();
        SetConfigProgramFile(Prog + QStringLiteral("/Vantrel"));
        SetBasePathCandidates(FirstDefault, SecondDefault);
        SetLogBaseFolder(LogBase);
    }

    // Permissions are restored here because m_root removes its folder later, when the fixture is
    // destroyed. The log folder is not part of ResetConfigGlobals and is cleared separately.
    void TearDown() override
    {
        ResetConfigGlobals();
        SetLogBaseFolder(QString());
        // Folders a test protected must be removable again.
        for (const QString &dir : {Prog, Base})
            if (QFileInfo(dir).isDir()) ::chmod(QFile::encodeName(dir).constData(), 0755);
    }

    // A base folder named by RootPath, holding a diroduro.ini with the given text.
    void LayOutBase(const QString &sysIni = QString())
    {
        WriteRegValue(TRegistryRoot::HKEY_LOCAL_MACHINE, kSiroKey, QStringLiteral("RootPath"), Base);
        // Even an empty text leaves a file, and its presence decides whether the start-up uses the
        // ini in the base folder or the bare name.
        WriteText(SysIniPath(), sysIni);
    }

    // The fixed arguments come back in the checks: davididi names the program ini, RURI becomes
    // ModuleName and 0x60503 the stimulator filter mask.
    void Start(int maxChannels = 6, TMultiLang *translator = nullptr)
    {
        InitSystemConfig(maxChannels, QStringLiteral("davididi"), QStringLiteral("RURI"), translator, 0x60503);
    }

    QString SysIniPath() const { return Base + QStringLiteral("/diroduro.ini"); }
    QString ProgIniPath() const { return Prog + QStringLiteral("/davididi.ini"); }
    QString ProfileIniPath(const QString &name) const { return Config + QStringLiteral("/Ostrel/") + name; }

    // The text of every log file saved so far.
    QString SavedLogs() const
    {
        QString text;
        const QDir logs(LogBase + QStringLiteral("/logs"));
        for (const QString &name : logs.entryList(QDir::Files, QDir::Name))
            text += QString::fromUtf8(ReadBytes(logs.filePath(name)));
        return text;
    }

    QString Root, Base, Prog, Registry, Config, Data, FirstDefault, SecondDefault, LogBase;

private:
    // Members are destroyed in reverse order, so the environment guards go before the folder they
    // point into.
    QTemporaryDir m_root;
    std::vector<std::unique_ptr<TEnvGuard>> m_env;
};

} // namespace config_test
