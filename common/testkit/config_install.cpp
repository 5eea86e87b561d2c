/*
 * Gives a test a throwaway installation below one temporary folder and clears the configuration's
 * process-wide state around it. SetUp redirects the registry and the XDG variables, resets the
 * globals and then names the program file, base path candidates and log folder. LayOutBase
 * supplies RootPath and the ini file, and Start runs InitSystemConfig on the result.
 */
#include "common/testkit/config_install.h"

#include <QFileInfo>

void ResetConfigGlobals()
{
    FreeSystemConfig();
    GeneralData() = TGeneralData();
    StimDevFilterMask() = 0;
    SetTranslator(nullptr);
    ResetApplicationTerminated();
    SetSerialPortLister({});
    SetDictionaryOpener({});
    SetMicroSign(QChar(0x00B5));
    SetDeleteRoots({});
    SetConfigProgramFile(QString());
    SetBasePathCandidates(QString(), QString());
    ResetDebugLog();
}

void ConfigInstall::SetUp()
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
    // These three folders are created here; the base, default and log folders are just names so
    // far.
    for (const QString &dir : {Prog, Config, Data})
        QDir().mkpath(dir);
    m_registry.emplace(Registry);
    m_env.emplace_back(std::make_unique<TEnvGuard>("XDG_CONFIG_HOME", Config.toLocal8Bit()));
    m_env.emplace_back(std::make_unique<TEnvGuard>("XDG_DATA_HOME", Data.toLocal8Bit()));
    // The reset clears the program file and the base path candidates, so it has to come before
    // they are set.
    ResetConfigGlobals();
    SetConfigProgramFile(Prog + QStringLiteral("/Vantrel"));
    SetBasePathCandidates(FirstDefault, SecondDefault);
    SetLogBaseFolder(LogBase);
}

void ConfigInstall::TearDown()
{
    ResetConfigGlobals();
    SetLogBaseFolder(QString());
    // Folders a test protected must be removable again.
    for (const QString &dir : {Prog, Base})
        if (QFileInfo(dir).isDir()) ::chmod(QFile::encodeName(dir).constData(), 0755);
}

void ConfigInstall::LayOutBase(const QString &sysIni)
{
    WriteRegValue(TRegistryRoot::HKEY_LOCAL_MACHINE, kSiroKey, QStringLiteral("RootPath"), Base);
    WriteText(SysIniPath(), sysIni);
}

void ConfigInstall::Start(int maxChannels, TMultiLang *translator)
{
    InitSystemConfig(maxChannels, QStringLiteral("davididi"), QStringLiteral("RURI"), translator, 0x60503);
}

QString ConfigInstall::SavedLogs() const
{
    QString text;
    const QDir logs(LogBase + QStringLiteral("/logs"));
    // Sorting by name joins the texts in a repeatable order.
    for (const QString &name : logs.entryList(QDir::Files, QDir::Name))
        text += QString::fromUtf8(ReadBytes(logs.filePath(name)));
    return text;
}
