// The operator's own modes: their lines in the program ini and their editing.

#include "common/config/general_data.h"
#include "common/dialogs/message_routines.h"
#include "common/dialogs/modal_runner.h"
#include "common/dialogs/range_checks.h"
#include "common/ini/ext_inifile.h"
#include "common/ini/ini_names.h"
#include "common/translate/translate.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/core/modes/mode_setup_form.h"
#include "platform/delphi/format.h"
#include "platform/ui/message_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {
const QString kMeasure = QStringLiteral("Measure");
const QString kUserCount = QStringLiteral("OP_USER_CNT");
const QString kUserLine = QStringLiteral("OP_USER");
const QString kExtraFrames = QStringLiteral("DSTEPS");
// A line may carry a longer name than the dialog accepts, which stops at kTypedNameChars.
constexpr int kLineNameChars = 18;
constexpr int kTypedNameChars = 16;
constexpr int kUserFields = 8;
// The eighth field, StimS0, may be missing; it then keeps the default of the definition.
constexpr int kMinUserFields = 7;
constexpr int kMaxRepeat = 20;
constexpr int kCodeTries = 6;
constexpr int kMaxFrames = 16;
constexpr uint32_t kNewUserCode = 0x108;

// A byte field of a line; a value beyond the byte becomes 0, which the definition check
// refuses, instead of wrapping into a valid one.
uint8_t ByteField(int Value)
{
    return Value >= 0 && Value <= 0xFF ? uint8_t(Value) : 0;
}

QString Hex4(uint32_t Value)
{
    // The dollar sign is the Delphi notation for hex, so 0x108 is written as $0108.
    return QStringLiteral("$") + IntToHex(Value & 0xFFFF, 4);
}
} // namespace

// Adds a mode for each usable numbered line and skips the rest. A missing line reads as empty
// text, yields no fields and is skipped like one that is too short.
void TModeGen::ReadUserModes(TExtInifile &Ini)
{
    int count = Ini.ReadInteger(kMeasure, kUserCount, 0);
    // The table never holds more; a larger count can only come from a damaged file.
    if (count > kMaxModes) {
        ShowTranslatedMessage(QStringLiteral("ERROR: To many User-Modes defined!"));
        count = kMaxModes;
    }
    for (int k = 1; k <= count; ++k) {
        QString rest = Ini.ReadString(kMeasure, kUserLine + QString::number(k), QString());
        TMfModeDef def;
        int fields = 0;
        // A field ends at its ";"; an empty field ends the line.
        for (qsizetype end = rest.indexOf(QLatin1Char(';')); end >= 1; end = rest.indexOf(QLatin1Char(';'))) {
            const QString field = rest.left(end);
            rest = rest.mid(end + 1);
            ++fields;
            if (fields == 1) {
                def.Name = SafeIniName(field).left(kLineNameChars);
                continue;
            }
            if (fields > kUserFields) continue;
            int value = 0;
            if (!TryStrToInt(field, value)) {
                // The unreadable field is taken off the count again: a bad eighth field leaves 7
                // and the line is still used, a bad fifth leaves 4 and the line is dropped.
                --fields;
                break;
            }
            switch (fields) {
            case 2: def.Code = uint16_t(value); break;
            case 3: def.MGrad = ByteField(value); break;
            case 4: def.StimBlockLen = ByteField(value); break;
            case 5: def.StimS1 = uint16_t(value); break;
            case 6: def.RepCount = ByteField(value); break;
            case 7: def.ParamWord = uint16_t(value); break;
            case 8: def.StimS0 = uint16_t(value); break;
            default: break;
            }
        }
        if (fields < kMinUserFields) continue;
        const int extra = Ini.ReadOrAddInteger(kExtraFrames, def.Name, 0);
        // Values outside 16 bits become 65535 instead of wrapping; 65537 would otherwise turn into
        // 1.
        def.ExtraFrames = extra >= 0 && extra <= 0xFFFF ? uint16_t(extra) : uint16_t(0xFFFF);
        AddModeDefinition(Ini, def, true);
    }
}

// Numbers the user modes from 1 without gaps, whatever their place in the table, so a deletion
// closes up the lines behind it.
void TModeGen::WriteUserModes(TExtInifile &Ini) const
{
    int number = 0;
    for (int i = 1; i <= m_count; ++i) {
        const TMfMode &m = Mode(i);
        if (!m.IsUserMode()) continue;
        ++number;
        // The field order must match the switch in ReadUserModes. The last field needs its
        // semicolon too, because the reader ignores text that no semicolon ends.
        const QString line = m.Name + QLatin1Char(';') + Hex4(m.Code) + QLatin1Char(';') + QString::number(m.MGrad) +
                             QLatin1Char(';') + QString::number(m.StimBlockLen) + QLatin1Char(';') + Hex4(m.StimS1) +
                             QLatin1Char(';') + QString::number(m.RepCount) + QLatin1Char(';') + Hex4(m.ParamWord) +
                             QLatin1Char(';') + Hex4(m.StimS0) + QLatin1Char(';');
        Ini.WriteString(kMeasure, kUserLine + QString::number(number), line);
    }
    // After a deletion the old line with the highest number stays in the ini; the smaller count
    // keeps the reader from reaching it.
    Ini.WriteInteger(kMeasure, kUserCount, number);
}

// Fills the dialog from the current mode, runs it, and then deletes the mode, adds a new one or
// changes the current one in place. All input is parsed before the mode is touched, so an early
// return leaves it as it was.
void TModeGen::EditMode(const QString &OpType)
{
    TMfMode &m = Current();
    if ((m.Code & MfCode::Cycle) || (m.Code & (MfCode::KernelSecond | MfCode::KernelTable))) {
        ShowTranslatedMessage(QStringLiteral("Sorry: This Op-Mode cannot be changed!"));
        return;
    }
    TExtInifile *ini = GeneralData().ProgIni;

    TfmModeSetup dialog;
    // Set before the texts below, because each changed text makes the dialog compute its summary,
    // which needs a rate.
    dialog.SetFrameRate(float(m.FrameRate));
    dialog.EName->setText(m.Name);
    dialog.cbMGrad->setCurrentIndex(m.MGrad - kMinMGrad);
    QString frames;
    for (int k = 0; k < m.StimBlockLen; ++k) {
        // Character k of the pattern stands for bit k, lowest bit first: two frames with StimS1 =
        // 1 show as 10. Where both words have the bit set, G wins, except for code 0x1201, whose
        // text ignores StimS0.
        const uint32_t bit = 1u << k;
        if (m.Code == 0x1201)
            frames += (m.StimS1 & bit) ? QLatin1Char('1') : QLatin1Char('0');
        else
            frames += (m.StimS0 & bit) ? QLatin1Char('G') : (m.StimS1 & bit) ? QLatin1Char('1') : QLatin1Char('0');
    }
    dialog.EFrame->setText(frames);
    dialog.ERepeat->setText(QString::number(m.RepCount));
    dialog.cbFlicker->setChecked(m.Code & MfCode::Flicker);
    dialog.cbPattern->setChecked(m.Code & MfCode::Pattern);
    dialog.SetUserMode(m.IsUserMode());
    dialog.setWindowTitle(TranslateText(QStringLiteral("Mode-Setup")) + QLatin1Char(' ') + OpType);

    const int result = RunModal(dialog);
    if (result == kModeSetupDelete) {
        if (!m.IsUserMode()) return;
        DeleteMode(m_current);
        // Modes count from 1; if the last one was deleted, the selection moves to the new last one
        // and never below 1.
        if (m_current > m_count) m_current = std::max(m_count, 1);
        if (ini) WriteUserModes(*ini);
        return;
    }
    if (result != QDialog::Accepted) return;

    const QString pattern = dialog.EFrame->text().trimmed();
    if (pattern.isEmpty()) return;
    uint32_t s1 = 0;
    uint32_t s0 = 0;
    int frameCount = 0;
    // F or G sets a bit in s0, 1 sets it in s1, and 0 sets neither, so 1G0 gives s1 = 1, s0 = 2
    // and three frames. Another character ends the edit without a change.
    for (QChar c : pattern.left(kMaxFrames)) {
        const uint32_t bit = 1u << frameCount;
        if (c == QLatin1Char('F') || c == QLatin1Char('G') || c == QLatin1Char('f') || c == QLatin1Char('g'))
            s0 |= bit;
        else if (c == QLatin1Char('1'))
            s1 |= bit;
        else if (c != QLatin1Char('0'))
            return;
        ++frameCount;
    }
    int repeat = 0;
    if (!ReadIntFromControl(dialog.ERepeat, 1, kMaxRepeat, repeat)) return;

    if (dialog.NewMode()) {
        const QString name = SafeIniName(dialog.EName->text().trimmed()).left(kTypedNameChars);
        if (name.isEmpty()) {
            ShowTranslatedMessage(QStringLiteral("ERROR: No Mode-Name defined!"));
            return;
        }
        // Names are compared without regard to case, and against DefName too, so a mode's default
        // name stays taken even when its Name differs.
        for (int i = 1; i <= m_count; ++i) {
            if (Mode(i).Name.compare(name, Qt::CaseInsensitive) == 0 ||
                Mode(i).DefName.compare(name, Qt::CaseInsensitive) == 0) {
                ShowTranslatedMessage(QStringLiteral("ERROR: Duplicate Mode-Name: ") + name);
                return;
            }
        }
        uint32_t code = kNewUserCode | (OpType == QStringLiteral("MVECP") ? MfCode::VEP : MfCode::ERG);
        if (dialog.cbFlicker->isChecked())
            code |= MfCode::Flicker;
        else
            repeat = 1;
        if (dialog.cbPattern->isChecked()) code |= MfCode::Pattern;
        int tries = 1;
        // The flicker and pattern bits are already in, so the complete code is tested. Up to six
        // codes are tried, from the first one to 0x50 above it.
        while (IndexOfModeCode(code) > 0 && tries < kCodeTries) {
            code += 0x10;
            ++tries;
        }
        // Tested again because the loop also ends when its tries run out, with the last code
        // possibly still taken.
        if (IndexOfModeCode(code) > 0 || m_count >= kMaxModes) {
            ShowTranslatedMessage(QStringLiteral("ERROR: To many User-Modes defined!"));
            return;
        }
        TMfModeDef def;
        def.Name = name;
        def.Code = uint16_t(code);
        // Reverses the index set when the dialog was filled: item 0 is kMinMGrad.
        def.MGrad = uint8_t(dialog.cbMGrad->currentIndex() + kMinMGrad);
        def.StimBlockLen = uint8_t(frameCount);
        def.StimS1 = uint16_t(s1);
        def.StimS0 = uint16_t(s0);
        def.RepCount = uint8_t(repeat);
        if (!ini) return;
        // The ini is rewritten only when the table has accepted the definition.
        if (AddModeDefinition(*ini, def, true)) WriteUserModes(*ini);
        return;
    }

    // Only pattern and repeat count are taken over here; name, length and kind can be edited only
    // for a new mode.
    m.StimBlockLen = uint8_t(frameCount);
    m.StimS1 = s1;
    m.StimS0 = s0;
    m.RepCount = uint8_t(repeat);
    // Runs after the pattern and repeat count are stored, so the timing is worked out from the new
    // values.
    CalcModeTiming(m);
    m.KernelSteps = m.SegDelta;
    // A change to a built-in mode is not written to the ini and lives only in the mode table.
    if (m.IsUserMode() && ini) WriteUserModes(*ini);
}
