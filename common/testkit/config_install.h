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
#include "common/testkit/ini_values.h"
#include "common/translate/translate.h"
#include "platform/paths/paths.h"
#include "platform/registry/registry.h"
#include "platform/testkit/env_guard.h"
#include "platform/testkit/files.h"
#include "platform/testkit/registry_values.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

inline const QString kSiroKey = QStringLiteral("Software\\Ostrel\\DUREdeduro");
inline const QString kUserPathsKey = QStringLiteral("Software\\Ostrel\\DUREdeduro\\UserPaths");

// Every global the configuration sets, back to its start value.
void ResetConfigGlobals();

class ConfigInstall : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A base folder named by RootPath, holding a diroduro.ini with the given text.
    void LayOutBase(const QString &sysIni = QString());

    void Start(int maxChannels = 6, TMultiLang *translator = nullptr);

    QString SysIniPath() const { return Base + QStringLiteral("/diroduro.ini"); }
    QString ProgIniPath() const { return Prog + QStringLiteral("/davididi.ini"); }
    QString ProfileIniPath(const QString &name) const { return Config + QStringLiteral("/Ostrel/") + name; }

    // The text of every log file saved so far.
    QString SavedLogs() const;

    QString Root, Base, Prog, Registry, Config, Data, FirstDefault, SecondDefault, LogBase;

private:
    QTemporaryDir m_root;
    std::optional<TScopedRegistryDir> m_registry;
    std::vector<std::unique_ptr<TEnvGuard>> m_env;
};
