#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// What the alive reply reports.
struct TAliveInfo
{
    double FrameHz = 60.0;
    uint16_t Version = 0x0436;
    uint16_t DevFlags = 0x0001;
    uint8_t ScreenCode = 0;
    // Fewer than 7 bytes make a short reply.
    int ByteCount = 7;
};

// The screen code of the alive reply for a screen size: 1 800x600, 2 1024x768, 3 1280x1024.
uint8_t ScreenCodeFor(int Width, int Height);

constexpr int StimBlockSize = 31;
constexpr uint8_t AckOk = 0x00;
constexpr uint8_t AckError = 0x01;
// The old format asks for the alive reply with this code.
constexpr uint8_t OldAliveRequest = 0x90;

// What the stimulus screen shows.
enum class TStimScreen { Background, Pattern, Calibration, Impedance, EOG };

constexpr int EOGPrepSize = 7;
// The EOG dot: hidden, or left, centre and right.
enum class TEOGDot : uint8_t { Hidden = 0, Left = 1, Centre = 2, Right = 3 };

// The stimulator's state as the commands leave it; the display paints it.
struct TStimState
{
    TStimScreen Screen = TStimScreen::Background;
    std::array<uint8_t, StimBlockSize> Block{};
    bool HasBlock = false;
    bool Running = false;
    uint32_t PeriodMs = 0;
    bool Biosignal = false;
    // The clock's time of the start command.
    qint64 StartMs = 0;
    // The fixation mark: type code, size (+0x80 bold) and the blink flag of the type byte.
    uint8_t FixCode = 0;
    uint8_t FixSize = 0;
    bool FixBlink = false;
    uint8_t SpotHexagon = 0;
    // The free spot in thousandths: centre relative to the screen's half sizes, radius to
    // half its height.
    int16_t SpotX = 0;
    int16_t SpotY = 0;
    int16_t SpotRadius = 0;
    bool Mirror = false;
    uint16_t ImpChannels = 0;
    bool ImpAmplifier = false;
    QMap<int, QString> ImpValues;
    // The EOG screen: background colour, dot size (4 pixels a unit) and colour, dot position.
    std::array<uint8_t, 3> EOGBackground{};
    uint8_t EOGDotSize = 0;
    std::array<uint8_t, 3> EOGDotColour{};
    TEOGDot EOGDot = TEOGDot::Hidden;
};

// The reply to a command: its code and data.
struct TStimReply
{
    uint8_t Command = 0;
    QByteArray Data;
};

// The stimulator behind the link: takes each command, changes the state and gives the reply.
class TStimulator
{
public:
    explicit TStimulator(const TAliveInfo &Alive = {}) : m_alive(Alive) {}

    // The reply to Command (none for the old format's break and reset). Reset marks the old
    // format's reset frame.
    std::optional<TStimReply> Handle(uint8_t Command, const QByteArray &Data, bool OldFormat, bool Reset = false);

    const TStimState &State() const { return m_state; }
    TAliveInfo &Alive() { return m_alive; }
    const TAliveInfo &Alive() const { return m_alive; }
    QByteArray AliveData() const;

    static TStimReply Ack(uint8_t Error = AckOk);

private:
    bool Apply(uint8_t Command, const QByteArray &Data);
    void Break();

    TAliveInfo m_alive;
    TStimState m_state;
};
