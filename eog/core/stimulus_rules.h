#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

// The commands and data bytes of the EOG fixation targets and background light, as functions
// of the settings, so every device's sequence is tested without the window.

// The target a state asks for: the centre (3) only with fixation during breaks, else off.
[[nodiscard]] int EffectiveTarget(int State, bool FixOnBreak);
// The Ganzfeld's letter of a target state 0..3: "N", "L", "R", "M".
[[nodiscard]] QString G380TargetLetter(int State);
// The C_EOGJUMP byte of a target state: 0 off, 1 left, 3 right, 2 centre.
[[nodiscard]] uint8_t EOGJumpCode(int State);
// The G370's fixation bits of a target state.
[[nodiscard]] uint8_t G370TargetBits(int State);

// The first step of every target change on the G380: targets off, the centre one lit for a
// centre target.
[[nodiscard]] QStringList G380ResetCommands(bool Centre);
// The G380 commands that light a target after the reset. BeepSent is the beep state last
// sent; it follows BeepOnJump when a beep command goes out.
[[nodiscard]] QStringList G380TargetCommands(int State, bool BeepOnJump, bool &BeepSent);

// The settings of a light phase change on the G380.
struct TLightPhaseSettings
{
    bool Light = false;
    int BackgroundCode = 0; // low four bits LED step, high four bits halogen step
    bool BeepOnJump = false;
    bool OldModel = false;
    bool HasDimUp = false;
    int SlowDim = 0; // seconds, program ini G382/SlowDim
    int IRState = 0; // 0 always off, 1 dark on, 2 light on, 3 always on
};
// The G380 commands of a light phase change, after the reset; BeepSent as above.
[[nodiscard]] QStringList G380LightCommands(const TLightPhaseSettings &Settings, bool &BeepSent);

// The names of the LED background steps that the Ganzfeld's configuration file gets when it
// names none of them: its section L_W from key N1 on, the first one the background off.
[[nodiscard]] QStringList G380DefaultBackgroundNames();

// The seven data bytes of C_EOGPREP: dot size (kept within 1..20), background, dot colour.
[[nodiscard]] QByteArray EOGPrepData(int DotSize, bool LightOn);

// What the stimulation computer's alive reply says of itself.
struct TAliveReply
{
    float FrameFrequency = 0;
    uint16_t SoftwareVersion = 0;
    uint16_t DeviceFlags = 0;
};
// False for a reply too short to hold the six bytes.
[[nodiscard]] bool ParseAliveReply(const QByteArray &Data, TAliveReply &Reply);
// The monitor target needs this version of the stimulation computer at least.
inline constexpr uint16_t kMonitorEOGVersion = 0x0451;

// The automatic range limits from the two edits: numbers kept within 0..99 (0 and 90 when not
// a number), the smaller one the lower limit.
struct TAutoRangeLimits
{
    int ARMin = 0;
    int ARMax = 90;
};
[[nodiscard]] TAutoRangeLimits AutoRangeLimits(const QString &MinText, const QString &MaxText);

// The dim-up time of the edit: an integer within 0..9, 0 when not a number.
[[nodiscard]] int DimUpSeconds(const QString &Text);
