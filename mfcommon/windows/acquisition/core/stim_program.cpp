/*
 * Builds the payloads that program and start the stimulation computer, as plain functions of their
 * arguments with no shared state. Blocks with fixed positions are allocated full of zeros and
 * filled in place, so bytes left unset go out as 0; the shorter payloads grow by appending. All
 * 16-bit values go low byte first. StimBlockData is the largest builder and relies on
 * StimPatternCode, FixTypeCode and WholeAndHundredths for its coded bytes, while the fixation size
 * reaches it ready made in its input.
 */
#include "mfcommon/windows/acquisition/core/stim_program.h"

#include "mfcommon/core/modes/mf_mode.h"
#include "platform/delphi/delphi_math.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mfwindows {

namespace {
// Overwrites two bytes that must already exist, unlike AppendU16. A negative value keeps its low
// 16 bits, so -2 goes as FE FF.
void PutU16(QByteArray &Data, int At, int Value)
{
    Data[At] = char(Value & 0xFF);
    Data[At + 1] = char((Value >> 8) & 0xFF);
}

void AppendU16(QByteArray &Data, int Value)
{
    Data.append(char(Value & 0xFF));
    Data.append(char((Value >> 8) & 0xFF));
}

// The low byte goes first, so the default fixation colour 0xFF is sent as FF 00 00.
void PutColor(QByteArray &Data, int At, TColor Color)
{
    Data[At] = char(Color & 0xFF);
    Data[At + 1] = char((Color >> 8) & 0xFF);
    Data[At + 2] = char((Color >> 16) & 0xFF);
}

uint8_t Bit(uint32_t Word, int Index)
{
    // Shifting a 32-bit word by 32 or more is undefined, so an index beyond the word reads as no
    // mark.
    return Index >= 0 && Index < 32 ? uint8_t((Word >> Index) & 1) : 0;
}
} // namespace

TWholeHundredths WholeAndHundredths(double Value)
{
    // Rounding comes before the split so that the carry reaches the whole part: 3.999 gives 400
    // hundredths, hence 4 and 0, not 3 and 100.
    const int64_t cents = Round(Value * 100.0);
    return {uint8_t(cents / 100), uint8_t(cents % 100)};
}

QByteArray SequenceHeader(const TMfMode &Mode)
{
    // The stimulator adds the extra frames to every step, as the window does.
    return SequenceBlock(Mode, Mode.Code == StimProg::SokCode, Mode.IsUserMode() ? Mode.ExtraFrames : 0);
}

QByteArray SequenceBlock(const TMfMode &Mode, bool BitPlanes, int ExtraFrames)
{
    const int n = Mode.StimBlockLen;
    // Nine fixed bytes, 4n bytes of marks and the extra frames: for n = 4 that is 26 bytes, with
    // the extra frames in byte 25.
    QByteArray data(10 + 4 * n, '\0');
    data[0] = char(Mode.RepCount);
    data[1] = char(n);
    data[2] = char(Mode.SegDelta & 0xFF);
    PutU16(data, 3, Mode.SeqLen);
    data[5] = char(Mode.LeadInSteps & 0xFF);
    data[6] = char(Mode.TailSteps & 0xFF);
    data[7] = char(Mode.HalfSecSteps & 0xFF);
    data[8] = char(Mode.SokShift & 0xFF);
    for (int k = 0; k < n; ++k) {
        // The planes follow each other n bytes apart: for n = 4 they start at bytes 9, 13, 17 and
        // 21.
        if (BitPlanes) {
            data[9 + k] = char(Bit(Mode.StimS1, k));
            data[9 + n + k] = char(Bit(Mode.StimS1, 16 + k));
            data[9 + 2 * n + k] = char(Bit(Mode.StimS0, k));
            data[9 + 3 * n + k] = char(Bit(Mode.StimS0, 16 + k));
        } else {
            // An S0 mark wins over an S1 mark in the same frame. Only the first n bytes are
            // filled; the other 3n stay 0, so both layouts have the same length.
            data[9 + k] = char(Bit(Mode.StimS0, k) ? 2 : Bit(Mode.StimS1, k));
        }
    }
    data[9 + 4 * n] = char(ExtraFrames);
    return data;
}

QList<QByteArray> SequenceChunks(const TMfMode &Mode)
{
    QList<QByteArray> chunks;
    // SeqLen 4095 gives 512 bytes, sent as 256, 256 and an empty chunk. Seq must hold that many
    // bytes; a mode without Seq sends zeros of the same length.
    const int total = Mode.SeqLen / 8 + 1;
    int offset = 0;
    int m = 0;
    do {
        m = std::min(total - offset, StimProg::SeqChunk);
        QByteArray chunk;
        AppendU16(chunk, m);
        AppendU16(chunk, offset);
        for (int i = 0; i < m; ++i)
            chunk.append(char(Mode.Seq ? Mode.Seq->Bytes[size_t(offset + i)] : 0));
        chunks << chunk;
        offset += m;
    } while (m == StimProg::SeqChunk);
    return chunks;
}

QByteArray SegmentShiftsData(const TMfMode &Mode)
{
    QByteArray data(StimProg::ShiftBytes, '\0');
    // The smallest of three limits holds: the stored shifts, the mode's segments and the 241
    // entries that fit. Entries beyond it stay 0.
    const int count = std::min({int(Mode.Shifts.size()), Mode.SegCount, StimProg::ShiftBytes / 2});
    for (int s = 0; s < count; ++s)
        PutU16(data, 2 * s, uint16_t(Mode.Shifts[size_t(s)]));
    return data;
}

QByteArray DarkMaskData(const TSegmentSet &Dark, bool WhiteOff, uint16_t Version)
{
    QByteArray data;
    data.append(char(StimProg::DarkMaskBytes));
    // Below WhiteOffVersion the request is dropped, but the byte is still sent, so the mask always
    // starts at byte 2.
    data.append(char(WhiteOff && Version >= StimProg::WhiteOffVersion ? 1 : 0));
    for (uint8_t byte : Dark)
        data.append(char(byte));
    return data;
}

QByteArray ScreenGeometryData(int Zoom, int XOff, int YOff, uint16_t Version)
{
    if (Zoom < 25 || Zoom > 100) Zoom = 100;
    QByteArray data;
    data.append(char(Zoom));
    // The extra byte moves both offsets back by one, so the payload has 6 bytes from this version
    // on and 5 before.
    if (Version >= StimProg::GeometryFlagVersion) data.append(char(0xF0));
    // Signed offsets: the high byte keeps the sign a low byte alone would lose.
    AppendU16(data, int16_t(std::clamp(XOff, -32768, 32767)));
    AppendU16(data, int16_t(std::clamp(YOff, -32768, 32767)));
    return data;
}

QByteArray LedProfileData(int Fix, const std::array<int, 7> &Rings)
{
    QByteArray data;
    data.append(char(Fix & 0xFF));
    for (int ring : Rings)
        data.append(char(ring & 0x7F));
    return data;
}

QByteArray StartData(int Step, uint8_t Flags)
{
    QByteArray data;
    AppendU16(data, Step);
    data.append(char(Flags));
    return data;
}

QByteArray TestErgData(uint16_t Device, double FrameHz, int FramesPerSweep, int Sweeps, bool FullField)
{
    QByteArray data;
    // This device takes the frame rate and the total number of frames: 4 sweeps of 512 frames at
    // 60 Hz go as 60 and 2048. The others take sweep length and sweep count apart, and only they
    // use FullField.
    if (Device == 0x80) {
        AppendU16(data, int(Round(FrameHz)));
        AppendU16(data, (Sweeps * FramesPerSweep) & 0xFFFF);
        data.append(char(0));
        data.append(char(0));
        return data;
    }
    AppendU16(data, FramesPerSweep);
    AppendU16(data, Sweeps);
    data.append(char(FullField ? 1 : 0));
    data.append(char(0));
    return data;
}

uint8_t FixTypeCode(TFixType Type)
{
    // The codes differ from the enum's order, so a cast would not do: Cross is entry 3 but code 1.
    // FixTypeItemOfCode is the way back and must change with this table.
    switch (Type) {
    case TFixType::Off: return 0;
    case TFixType::Dot: return 2;
    case TFixType::Lines: return 3;
    case TFixType::Cross: return 1;
    case TFixType::Text: return 4;
    }
    return 0;
}

int FixTypeItemOfCode(int Code)
{
    switch (Code) {
    case 1: return int(TFixType::Cross);
    case 2: return int(TFixType::Dot);
    case 3: return int(TFixType::Lines);
    default: return Code;
    }
}

uint8_t FixSizeByte(TFixType Type, bool SizeEnabled, double SizeDeg, double ScreenHeight, double EyeDistance)
{
    if (!SizeEnabled || (Type != TFixType::Dot && Type != TFixType::Cross) || EyeDistance <= 0) return 5;
    const double a = std::atan((ScreenHeight / 2.0) / EyeDistance) * 180.0 / std::numbers::pi;
    // Written as a negation so that an angle that is not a number also ends in 5.
    if (!(a > 0.5)) return 5;
    const double scale = Type == TFixType::Cross ? 100.0 : 50.0;
    // With a screen height of 600 and an eye distance of 300 the angle is 45 degrees, so a size of
    // 9 degrees gives 20 for a cross and 10 for a dot.
    return uint8_t(Round(SizeDeg / a * scale) % 101);
}

uint8_t StimPatternCode(const TStimBlockInput &In)
{
    // The order sets the priority: the dartboard comes before cycle coding, and both override a
    // chosen pattern.
    if (In.Device == StimProg::DartboardDevice) return 100;
    if (In.CycleCoded) return 101;
    if (In.PatternMode) return uint8_t(In.Pattern);
    return 1;
}

QByteArray StimBlockData(const TStimBlockInput &In)
{
    QByteArray data(StimProg::StimBlockBytes, '\0');
    const bool flash = IsFlashDevice(In.Device);
    data[0] = char(StimPatternCode(In));
    data[1] = char(In.Resolution);
    data[2] = char(In.Device == 0 ? 15 : In.Device & 0xFF);
    // With no device selected the block goes out as for the monitor, whose flag is 15. The flags
    // 0x100 and 0x200 have a low byte of 0.
    PutColor(data, 4, In.Background);
    PutColor(data, 7, In.Light);
    PutColor(data, 10, In.Dark);
    const char white = In.Device == StimProg::DartboardDevice ? 0 : char(0xFF);
    data[13] = data[14] = data[15] = white;
    uint8_t display = 0;
    if (flash ? In.SecondHalf : In.Edges) display |= 1;
    if (In.PatternType1) display |= 2;
    data[16] = char(display);
    data[17] = char(In.Numbers ? 1 : 0);
    double value = In.DistortionAllowed ? In.Distortion : 1.0;
    // A flash device sends its flicker rate here as whole and hundredths; with LedSelected the
    // rate goes into byte 28 in whole Hz instead.
    if (flash && !In.LedSelected) value = In.FlickerHz;
    const TWholeHundredths parts = WholeAndHundredths(value);
    data[18] = char(parts.Whole);
    data[19] = char(parts.Hundredths);
    data[20] = char(flash ? In.FlashLength : In.SloInput);
    data[21] = char(In.SloOutput | (In.SloRgbSync ? 0x10 : 0));
    data[22] = char(FixTypeCode(In.FixType) | (In.Blinking ? 0x40 : 0));
    data[23] = char(In.FixSize);
    PutColor(data, 24, In.Fixation);
    const bool free = In.FixSegment == 0;
    // Byte 27 holds a segment index from 0, and SegCount, one past the last index, stands for a
    // free position. Segment 5 goes as 4 with both coordinates 0; a free FixX of 0.25 goes as 250.
    data[27] = char(free ? In.SegCount : In.FixSegment - 1);
    if (!flash)
        data[28] = char(In.DistortionCentre - 1);
    else if (In.LedSelected)
        data[28] = char(Round(In.FlickerHz));
    data[29] = char(In.HraLine);
    data[30] = char(In.CombGap);
    data[31] = char(In.Version < StimProg::GeometryFlagVersion ? In.ScreenRes : 10);
    PutU16(data, 32, free ? int(Round(In.FixX * 1000.0)) : 0);
    PutU16(data, 34, free ? int(Round(In.FixY * 1000.0)) : 0);
    return data;
}

} // namespace mfwindows
