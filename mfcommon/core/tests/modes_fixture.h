#pragma once

// A fresh mode generator, an empty program ini of the test's own, the operating-mode word and
// the log restored around every test, and a responder that records every box.

#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/testkit/config_ini_scope.h"
#include "mfcommon/core/modes/mf_op_modes.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "platform/testkit/qstring_printer.h"
#include "platform/testkit/temp_folder_test.h"
#include "platform/ui/message_dialogs.h"

#include <optional>

class ModesFixture : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        m_savedOpModes = MfOpModes();
        m_savedLogMask = GeneralData().LogMask;
        ResetDebugLog();
        m_progIni.emplace(&TGeneralData::ProgIni, IniPath(), QByteArray());
    }

    void TearDown() override
    {
        m_progIni.reset();
        ResetDebugLog();
        GeneralData().LogMask = m_savedLogMask;
        SetMfOpModes(m_savedOpModes);
    }

    QString IniPath() const { return Path(QStringLiteral("varuvoro.ini")); }
    TExtInifile &Ini() { return m_progIni->Ini(); }
    TModeGen &Gen() { return m_gen.Gen(); }
    // The program ini written anew with Text.
    void SetIni(const QByteArray &Text)
    {
        m_progIni.reset();
        m_progIni.emplace(&TGeneralData::ProgIni, IniPath(), Text);
    }

    TRecordingResponder m_boxes{{mrOk}};

private:
    TScopedModeGen m_gen;
    std::optional<TScopedConfigIni> m_progIni;
    uint32_t m_savedOpModes = 0;
    int m_savedLogMask = 0;
};
