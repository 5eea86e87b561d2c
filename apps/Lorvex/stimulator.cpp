/*
 * Turns the stimulator's commands into changes of one TStimState and into reply frames. Handle
 * deals with break, reset and alive requests first and passes the rest to Apply, whose result
 * becomes the acknowledgement's status. Apply decodes each command's bytes and, where the command
 * calls for it, selects the screen to show and starts or stops the run. The renderer reads the
 * resulting state, so a change here shows at the next repaint.
 */
#include "apps/Lorvex/stimulator.h"

#include "devices/stimpc/stim_commands.h"
#include "platform/clock/clock.h"
#include "platform/delphi/delphi_math.h"

#include <cstring>

namespace {
// The low byte comes first, so 0x2C 0x01 is 300. Callers check the size before reading.
uint16_t U16(const QByteArray &Data, int At)
{
    return uint16_t(uint8_t(Data.at(At)) | (uint8_t(Data.at(At + 1)) << 8));
}
} // namespace

// The size must match exactly; 1280x960, for instance, gives 0.
uint8_t ScreenCodeFor(int Width, int Height)
{
    if (Width == 800 && Height == 600) return 1;
    if (Width == 1024 && Height == 768) return 2;
    if (Width == 1280 && Height == 1024) return 3;
    return 0;
}

TStimReply TStimulator::Ack(uint8_t Error)
{
    return {C_ACK, QByteArray(1, char(Error))};
}

QByteArray TStimulator::AliveData() const
{
    // Rounding happens before the split, so the hundredths can't reach 100: 59.94 gives the bytes
    // 59 and 94, while 59.996 gives 60 and 0.
    const int hundredths = int(Round(m_alive.FrameHz * 100.0));
    QByteArray data;
    data.append(char(uint8_t(hundredths / 100)));
    data.append(char(uint8_t(hundredths % 100)));
    data.append(char(m_alive.Version & 0xFF));
    data.append(char(m_alive.Version >> 8));
    data.append(char(m_alive.DevFlags & 0xFF));
    data.append(char(m_alive.DevFlags >> 8));
    data.append(char(m_alive.ScreenCode));
    // Short replies keep the leading bytes, so the screen code is the first to go.
    return data.left(qBound(0, m_alive.ByteCount, 7));
}

// Keeps the block and the fixation settings, so the background screen still shows their colours
// and mark.
void TStimulator::Break()
{
    m_state.Screen = TStimScreen::Background;
    m_state.Running = false;
    m_state.ImpValues.clear();
}

std::optional<TStimReply> TStimulator::Handle(uint8_t Command, const QByteArray &Data, bool OldFormat, bool Reset)
{
    // Tested before everything else: a reset frame acts as a break whatever its command code is.
    if (Reset || Command == C_BREAK) {
        Break();
        if (OldFormat) return std::nullopt;
        return Ack();
    }
    if (Command == C_ALIVE || (OldFormat && Command == OldAliveRequest)) return TStimReply{C_ALIVE, AliveData()};
    return Ack(Apply(Command, Data) ? AckOk : AckError);
}

// False for a command we do not know or data of the wrong size; the state then stays.
bool TStimulator::Apply(uint8_t Command, const QByteArray &Data)
{
    const qsizetype n = Data.size();
    switch (Command) {
    case C_PATTERN:
        if (n != StimBlockSize) return false;
        std::memcpy(m_state.Block.data(), Data.constData(), StimBlockSize);
        m_state.HasBlock = true;
        m_state.Running = false;
        m_state.Screen = TStimScreen::Pattern;
        // The block brings its own fixation mark and replaces one set earlier by C_NEWFIX.
        // C_NEWFIX changes the mark alone and leaves the block as it is.
        m_state.FixCode = uint8_t(m_state.Block[22] & 0x7F);
        m_state.FixBlink = (m_state.Block[22] & 0x80) != 0;
        m_state.FixSize = m_state.Block[23];
        return true;
    case C_START:
        if (n != 5) return false;
        // Four bytes, low byte first: 0xF4 0x01 0x00 0x00 is 500 ms. Widening to uint32_t before
        // the shifts keeps the top byte out of the sign bit of an int.
        m_state.PeriodMs = uint32_t(uint8_t(Data[0])) | uint32_t(uint8_t(Data[1])) << 8 |
                           uint32_t(uint8_t(Data[2])) << 16 | uint32_t(uint8_t(Data[3])) << 24;
        if (m_state.PeriodMs == 0) return false;
        m_state.Biosignal = Data[4] != 0;
        m_state.Running = true;
        m_state.StartMs = Clock().NowMs();
        m_state.Screen = TStimScreen::Pattern;
        return true;
    case C_NEWFIX:
        if (n != 3) return false;
        m_state.FixCode = uint8_t(Data[0]) & 0x7F;
        m_state.FixBlink = (uint8_t(Data[0]) & 0x80) != 0;
        m_state.FixSize = uint8_t(Data[1]);
        return true;
    case C_SPOT:
        if (n != 1) return false;
        m_state.SpotHexagon = uint8_t(Data[0]);
        return true;
    case C_FFOSPOT:
        if (n != 6) return false;
        m_state.SpotX = int16_t(U16(Data, 0));
        m_state.SpotY = int16_t(U16(Data, 2));
        m_state.SpotRadius = int16_t(U16(Data, 4));
        return true;
    case C_MIRROR:
        if (n != 1) return false;
        m_state.Mirror = Data[0] != 0;
        return true;
    case C_IMPCTRL: {
        if (n != 2) return false;
        // The low byte is the channel count and bit 8 the amplifier flag: 0x0120 means 32 channels
        // with the flag set.
        const uint16_t value = U16(Data, 0);
        m_state.ImpChannels = value & 0xFF;
        m_state.ImpAmplifier = (value & 0x100) != 0;
        m_state.ImpValues.clear();
        m_state.Running = false;
        m_state.Screen = TStimScreen::Impedance;
        return true;
    }
    case C_IMPVAL: {
        if (n < 3 || Data.back() != 0) return false;
        const int channel = uint8_t(Data[0]) & 0xF;
        // The text runs from byte 2 up to the closing zero, so a 3-byte command stores an empty
        // text. A repeated channel replaces its earlier value.
        m_state.ImpValues[channel] = QString::fromLatin1(Data.mid(2, n - 3));
        return true;
    }
    case C_EOGPREP:
        if (n != EOGPrepSize) return false;
        m_state.EOGDotSize = uint8_t(Data[0]);
        for (int i = 0; i < 3; ++i) {
            m_state.EOGBackground[size_t(i)] = uint8_t(Data[1 + i]);
            m_state.EOGDotColour[size_t(i)] = uint8_t(Data[4 + i]);
        }
        // The dot stays hidden until C_EOGJUMP gives it a place.
        m_state.EOGDot = TEOGDot::Hidden;
        m_state.Running = false;
        m_state.Screen = TStimScreen::EOG;
        return true;
    case C_EOGJUMP:
        // The range is checked before the cast, so EOGDot holds one of its four named values.
        if (n != 1 || uint8_t(Data[0]) > uint8_t(TEOGDot::Right)) return false;
        m_state.EOGDot = TEOGDot(uint8_t(Data[0]));
        m_state.Running = false;
        m_state.Screen = TStimScreen::EOG;
        return true;
    case C_CALIBRT:
        m_state.Running = false;
        m_state.Screen = TStimScreen::Calibration;
        return true;
    default: return false;
    }
}
