/*
 * Turns the settings of the fixation targets and background light into command strings and data
 * bytes, and turns replies and edit texts back into numbers. The functions keep no state of their
 * own: the beep state last sent belongs to the caller, who has to hand the same variable to
 * G380TargetCommands and G380LightCommands.
 */
#include "eog/core/stimulus_rules.h"

#include "platform/delphi/format.h"

#include <algorithm>

namespace {
constexpr int kMaxDotSize = 20;
constexpr int kMaxDim = 9;
constexpr int kMaxHalogen = 5;
} // namespace

int EffectiveTarget(int State, bool FixOnBreak)
{
    return State == 3 && !FixOnBreak ? 0 : State;
}

QString G380TargetLetter(int State)
{
    switch (State) {
    case 1: return QStringLiteral("L");
    case 2: return QStringLiteral("R");
    case 3: return QStringLiteral("M");
    default: return QStringLiteral("N");
    }
}

// Right and centre are exchanged against the state numbers (state 2 gives 3, state 3 gives 2), so
// a state can't go out as its own code.
uint8_t EOGJumpCode(int State)
{
    switch (State) {
    case 1: return 1;
    case 2: return 3;
    case 3: return 2;
    default: return 0;
    }
}

uint8_t G370TargetBits(int State)
{
    switch (State) {
    case 1: return 0x10;
    case 2: return 0x20;
    case 3: return 0x30;
    default: return 0x00;
    }
}

QStringList G380ResetCommands(bool Centre)
{
    QStringList commands{QStringLiteral("R=N")};
    if (Centre) commands << QStringLiteral("R=M");
    return commands;
}

QStringList G380TargetCommands(int State, bool BeepOnJump, bool &BeepSent)
{
    QStringList commands{QStringLiteral("R=") + G380TargetLetter(State)};
    // A beep command goes out only on a change: with BeepOnJump set and BeepSent false, state 1
    // gives R=L and B=Y, the next such call just R=L.
    if (BeepOnJump != BeepSent) {
        BeepSent = BeepOnJump;
        commands << (BeepOnJump ? QStringLiteral("B=Y") : QStringLiteral("B=N"));
    }
    return commands;
}

QStringList G380LightCommands(const TLightPhaseSettings &S, bool &BeepSent)
{
    QStringList commands;
    if (S.BeepOnJump) {
        commands << QStringLiteral("B=Y");
        BeepSent = true;
    }
    if (S.Light) {
        // On a newer model with dim-up, code 0x25 and SlowDim 3 give L=W,5,3000 for LED step 5 and
        // H=W,2 for halogen step 2.
        const int step = S.BackgroundCode & 15;
        if (!S.OldModel) {
            const int dim = std::clamp(S.SlowDim, 0, kMaxDim);
            if (S.HasDimUp && dim > 0 && step > 0)
                commands << QStringLiteral("L=W,%1").arg(step) + Format(QStringLiteral(",%4.4d"), {dim * 1000});
            else
                commands << QStringLiteral("L=W,%1").arg(step);
        } else if (step <= 3) {
            static const char *const kOld[] = {"L=N", "L=L", "L=M", "L=H"};
            commands << QLatin1String(kOld[step]);
        }
        const int halogen = (S.BackgroundCode >> 4) & 15;
        if (halogen >= 1 && halogen <= kMaxHalogen) commands << QStringLiteral("H=W,%1").arg(halogen);
        if (S.IRState == 2 || S.IRState == 3) commands << QStringLiteral("V=Y");
    } else if (S.IRState == 1 || S.IRState == 3) {
        commands << QStringLiteral("V=Y");
    }
    // The sequence ends with the targets off, so a target has to be lit again afterwards.
    commands << QStringLiteral("R=N");
    return commands;
}

QStringList G380DefaultBackgroundNames()
{
    return {QStringLiteral("Off"), QStringLiteral("25 cd/m2"), QStringLiteral("100 cd/m2"),
            QStringLiteral("300 cd/m2")};
}

QByteArray EOGPrepData(int DotSize, bool LightOn)
{
    const char background = LightOn ? char(255) : char(0);
    QByteArray data;
    data.append(char(std::clamp(DotSize, 1, kMaxDotSize)));
    data.append(3, background);
    data.append(char(255));
    data.append(2, char(0));
    return data;
}

bool ParseAliveReply(const QByteArray &Data, TAliveReply &Reply)
{
    if (Data.size() < 6) return false;
    // Through uint8_t, since a plain char may be signed and would turn bytes from 0x80 on
    // negative.
    const auto byte = [&](int i) { return int(uint8_t(Data.at(i))); };
    // Bytes 50 and 5 give 50.05. The 16-bit values come low byte first: 0x51, 0x04 is version
    // 0x0451.
    Reply.FrameFrequency = float(byte(0) + double(byte(1)) / 100);
    Reply.SoftwareVersion = uint16_t(byte(3) * 256 + byte(2));
    Reply.DeviceFlags = uint16_t(byte(5) * 256 + byte(4));
    return true;
}

TAutoRangeLimits AutoRangeLimits(const QString &MinText, const QString &MaxText)
{
    bool ok = false;
    int min = MinText.trimmed().toInt(&ok);
    if (!ok) min = 0;
    int max = MaxText.trimmed().toInt(&ok);
    if (!ok) max = 90;
    min = std::clamp(min, 0, 99);
    max = std::clamp(max, 0, 99);
    // Each limit gets its default before the two are ordered, so a minimum of 95 with an empty
    // maximum gives 90..95.
    return {std::min(min, max), std::max(min, max)};
}

int DimUpSeconds(const QString &Text)
{
    bool ok = false;
    const int value = Text.trimmed().toInt(&ok);
    return ok ? std::clamp(value, 0, kMaxDim) : 0;
}
