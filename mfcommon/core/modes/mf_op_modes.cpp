/*
 * Keeps one program-wide word of operating-mode bits, built from the command line and the program
 * ini, and answers mask queries against it. ReadMfOpModes replaces the whole word, so a value
 * stored earlier by SetMfOpModes is lost.
 */
#include "mfcommon/core/modes/mf_op_modes.h"

#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "platform/delphi/format.h"

namespace {
uint32_t g_mfOpModes = 0;
} // namespace

void ReadMfOpModes(uint32_t CmdLineBits)
{
    TExtInifile *ini = GeneralData().ProgIni;
    const QString section = QStringLiteral("mfOpModes");
    // Without a program ini every key has its default.
    auto flag = [&](const char *key, bool defaultValue) {
        return ini ? ini->ReadOrAddBool(section, QString::fromLatin1(key), defaultValue) : defaultValue;
    };
    uint32_t word = CmdLineBits | MfOp::Base;
    if (flag("DartBoard", false)) word |= MfOp::DartBoard;
    if (flag("VECP", false)) word |= MfOp::VEP;
    if (flag("Stim_HRA", false)) word |= MfOp::StimHRA;
    if (flag("Stim_SLO", false)) word |= MfOp::StimSLO;
    if (flag("Stim_LED", false)) word |= MfOp::StimLED;
    if (flag("SOK", false)) word |= MfOp::SOK;
    if (flag("Flicker", true)) {
        word |= MfOp::Flicker;
        // The LED bit may come from the ini or from CmdLineBits, so this test has to follow the
        // Stim_LED line.
        if (word & MfOp::StimLED) word |= MfOp::LedFlicker;
    }
    // With no ini and CmdLineBits 0 the word is 0x40111 | 0x20 = 0x40131.
    g_mfOpModes = word;
    WriteDebugLine(kLogWorkflow, QStringLiteral("Set mf mode to 0x") + IntToHex(word, 8));
}

bool IsMfOpModeSet(uint32_t Mask)
{
    // A Mask of 0 gives false.
    return (g_mfOpModes & Mask) != 0;
}

uint32_t MfOpModes()
{
    return g_mfOpModes;
}

void SetMfOpModes(uint32_t Value)
{
    g_mfOpModes = Value;
}
