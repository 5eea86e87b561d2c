/*
 * Builds the fixed-layout byte blocks sent to the stimulation computer and holds the small
 * calculations around them: device masks, screen geometry and curve lengths. The functions keep no
 * state apart from constant tables. A device name becomes a mask that goes into the pattern block,
 * and a view angle sets the scale of the fixation size in that same block.
 */
#include "perimetry/measure/core/stim_download.h"

#include "mfcommon/core/modes/mf_mode.h"
#include "mfcommon/windows/acquisition/core/stim_messages.h"
#include "mfcommon/windows/acquisition/core/stim_program.h"
#include "platform/delphi/delphi_math.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace perimetry {

namespace {
constexpr uint16_t kDartboard = 0x0100;
constexpr uint8_t kDartboardPattern = 100;
constexpr uint8_t kNoDevice = 15;
constexpr uint8_t kDefaultFixSize = 5;
constexpr uint8_t kBlinkFlag = 0x40;
constexpr uint8_t kRgbSyncFlag = 0x10;
constexpr int kRightEye = 2;
constexpr int kLeftEye = 1;

// Writes the low byte first and fills three bytes, so At + 2 must lie within Data.
void PutColor(QByteArray &Data, int At, TColor Color)
{
    Data[At] = char(Color & 0xFF);
    Data[At + 1] = char((Color >> 8) & 0xFF);
    Data[At + 2] = char((Color >> 16) & 0xFF);
}

} // namespace

const std::array<TPerimetryDevice, 7> &PerimetryDevices()
{
    static const std::array<TPerimetryDevice, 7> devices{{{0x000F, "CRT Hexagons"},
                                                          {0x0100, "CRT Dartboard"},
                                                          {0x0010, "SLO Rodenstock"},
                                                          {0x0020, "HRA Heidelberg"},
                                                          {0x0040, "LED Ganzfeld 1"},
                                                          {0x0200, "LED Ganzfeld 2"},
                                                          {0x0080, "LED Stimulator"}}};
    return devices;
}

uint16_t PerimetryDeviceMask(const QString &Name)
{
    for (const TPerimetryDevice &device : PerimetryDevices())
        if (Name == QLatin1String(device.Name)) return device.Mask;
    // PatternData takes this 0 as no device selected and sends 15 for it.
    return 0;
}

QStringList OfferedPerimetryDevices(uint16_t DevFlags, bool TestMode)
{
    QStringList items;
    // The rows are picked by position, so reordering the device table would change what is offered
    // here.
    if (TestMode) items << QLatin1String(PerimetryDevices()[0].Name);
    if (DevFlags & kDartboard) items << QLatin1String(PerimetryDevices()[1].Name);
    return items;
}

QByteArray ProgramModeData(const TMfMode &Mode)
{
    return mfwindows::SequenceBlock(Mode, true, 0);
}

QByteArray OffListData(uint64_t DarkSet)
{
    QByteArray data(kOffListBytes, '\0');
    data[0] = 8;
    // Bit 9 of the set, for example, ends up as bit 1 of byte 3.
    for (int i = 0; i < 8; ++i)
        data[2 + i] = char((DarkSet >> (8 * i)) & 0xFF);
    return data;
}

uint8_t FixationSizeByte(mfwindows::TFixType Type, float SizeDeg, float ViewAngle)
{
    // Guards the division, and covers the 0 that ViewAngleOf returns for an unusable eye distance.
    if (ViewAngle <= 0) return kDefaultFixSize;
    double factor = 0;
    if (Type == mfwindows::TFixType::Cross) factor = 100;
    if (Type == mfwindows::TFixType::Dot) factor = 50;
    if (factor == 0) return kDefaultFixSize;
    const int64_t size = Round(double(SizeDeg) / double(ViewAngle) * factor);
    // Sizes wrap instead of being capped: 100 stays 100, but 101 becomes 0. The second modulo
    // brings negative sizes into 0..100 as well.
    return uint8_t(((size % 101) + 101) % 101);
}

uint8_t PatternDisplayFlags(const TPatternInput &In)
{
    // These bits differ from the pattern block, where pattern type 1 is bit value 2 and the
    // numbers have a byte of their own.
    return uint8_t((In.Edges ? 1 : 0) | (In.Numbers ? 2 : 0) | (In.PatternType1 ? 4 : 0));
}

QByteArray PatternData(const TPatternInput &In)
{
    // Bytes not assigned below stay 0, among them 3, 18, 19, 30 and 32 to 35.
    QByteArray data(kPatternBytes, '\0');
    data[0] = char(kDartboardPattern);
    data[1] = char(kDartSegments);
    // Only the low byte of the mask fits: 0x0040 is sent as 64, the dartboard's 0x0100 as 0.
    data[2] = char(In.Device == 0 ? kNoDevice : In.Device & 0xFF);
    PutColor(data, 4, In.Background);
    PutColor(data, 7, In.Light);
    PutColor(data, 10, In.Dark);
    const char frame = In.Device == kDartboard ? 0 : char(0xFF);
    data[13] = frame;
    data[14] = frame;
    data[15] = frame;
    data[16] = char((In.Edges ? 1 : 0) | (In.PatternType1 ? 2 : 0));
    data[17] = char(In.Numbers ? 1 : 0);
    data[20] = char(In.SloInput);
    data[21] = char(In.SloOutput + (In.SloRgbSync ? kRgbSyncFlag : 0));
    // The flag is added, not or-ed, so it is a clean extra bit only while the output code is below
    // 16; output 2 with sync gives 18.
    data[22] = char(mfwindows::FixTypeCode(In.FixType) + (In.Blinking ? kBlinkFlag : 0));
    data[23] = char(FixationSizeByte(In.FixType, In.FixSize, In.ViewAngle));
    PutColor(data, 24, In.Fixation);
    data[27] = 1;
    data[28] = char(In.RightEye ? kRightEye : kLeftEye);
    data[29] = char(In.HraLineOffset & 0xFF);
    data[31] = char(In.StimBsRes);
    return data;
}

QString PerimetryClassText(const uint8_t *Data, int Count)
{
    if (Count <= 0 || !Data || Data[0] == 0 || Data[0] == ' ') return QStringLiteral("not set");
    return mfwindows::ParseClassText(Data, Count);
}

const QStringList &MonitorSizes()
{
    static const QStringList sizes{QStringLiteral("15\""), QStringLiteral("17\""), QStringLiteral("19\""),
                                   QStringLiteral("20\""), QStringLiteral("21\""), QStringLiteral("Usr")};
    return sizes;
}

int MonitorScreenHeight(const QString &Size)
{
    // Parallel to the first five entries of MonitorSizes, so both lists must keep the same order.
    static const int heights[] = {202, 231, 260, 275, 289};
    const qsizetype index = MonitorSizes().indexOf(Size);
    return index >= 0 && index < 5 ? heights[index] : 0;
}

double ViewAngleOf(double ScreenHeight, double EyeDistance)
{
    if (EyeDistance <= 0) return 0;
    // Half the height against the distance, both in the same unit: height 260 at distance 130
    // gives 45 degrees.
    return std::atan((ScreenHeight / 2) / EyeDistance) * 180.0 / std::numbers::pi;
}

QList<TCurveEntry> CurveLengthEntries(int RepCount, int BlockLen, int KernelSteps, double FrameTime)
{
    QList<TCurveEntry> entries;
    // Repeat count 4, block length 2 and 3 kernel steps give last = 9, so the entries run from 8
    // to 36 frames. A result below 2 leaves the list empty.
    const int last = int(Round(1.5 * KernelSteps * BlockLen));
    for (int n = 2; n <= last; ++n) {
        const int frames = n * RepCount;
        // FrameTime is in seconds: 8 frames of 0.01 make 80 ms.
        entries << TCurveEntry{frames, int(Round(frames * FrameTime * 1000.0))};
    }
    return entries;
}

int NearestCurveEntry(const QList<TCurveEntry> &Entries, int Ms)
{
    int best = -1;
    int distance = 0;
    for (int i = 0; i < Entries.size(); ++i) {
        const int d = std::abs(Entries.at(i).Ms - Ms);
        // The first entry is taken whatever its distance, and the strict comparison keeps the
        // earlier one on a tie: 80 and 120 ms for a wanted 100 give index 0. An empty list returns
        // -1.
        if (best < 0 || d < distance) {
            best = i;
            distance = d;
        }
    }
    return best;
}

} // namespace perimetry
