#pragma once

#include "common/ini/ext_inifile.h"
#include "common/translate/multi_lang.h"
#include "common/translate/translate.h"
#include "platform/testkit/env_guard.h"
#include "platform/testkit/files.h"
#include "platform/testkit/qstring_printer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

inline QString TranslateFixture(const QString &name)
{
    return QStringLiteral(OSTREL_TEST_DATA_DIR "/translate/") + name;
}

// A system configuration in a temporary folder with the fixture dictionary beside it, and a
// translator that is the program's global one while the test runs.
class TranslatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_iniPath = m_dir.filePath(QStringLiteral("diroduro.ini"));
        m_dictPath = m_dir.filePath(QStringLiteral("dict.csv"));
        m_failPath = m_dir.filePath(QStringLiteral("misses.csv"));
        ASSERT_TRUE(QFile::copy(TranslateFixture(QStringLiteral("dict.csv")), m_dictPath));
        WriteBytes(m_iniPath, "[Languages]\r\n1=English\r\n2=German\r\n3=French\r\n");
        m_ini = std::make_unique<TExtInifile>(m_iniPath);
    }

    void TearDown() override
    {
        m_translator.reset();
        SetTranslator(nullptr);
    }

    // Opens the dictionary in the given language; misses go to m_failPath.
    TMultiLang &Open(const QString &language)
    {
        m_translator = std::make_unique<TMultiLang>();
        SetTranslator(m_translator.get());
        m_translator->OpenDictionary(m_ini.get(), language);
        m_translator->SetFailFileName(m_failPath);
        return *m_translator;
    }

    // Destroys the translator, which writes the misses.
    void Close() { m_translator.reset(); }

    QTemporaryDir m_dir;
    QString m_iniPath;
    QString m_dictPath;
    QString m_failPath;
    std::unique_ptr<TExtInifile> m_ini;
    std::unique_ptr<TMultiLang> m_translator;
};
