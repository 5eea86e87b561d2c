#include "devices/amplifier/ampl_ctrl.h"

#include "common/config/general_data.h"
#include "common/convert/si_text.h"
#include "common/files/path_names.h"
#include "common/ini/ext_inifile.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "devices/amplifier/ampl_channels.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace {

// A table ends at the first value below this.
constexpr double kTableEnd = 1e-10;
// No range in volts nor corner in Hz comes near this; beyond it the register codes and the
// correction section names could not be computed.
constexpr double kMaxTableValue = 1e6;

constexpr std::array<float, TAmplCtrl1::MaxRanges> kDefaultRanges = {20e-6f, 50e-6f, 100e-6f, 200e-6f, 500e-6f,
                                                                     1e-3f,  2e-3f,  5e-3f,   10e-3f};
constexpr std::array<float, TAmplCtrl1::MaxHighPasses> kDefaultHighPasses = {
    0.02f, 0.05f, 0.1f, 0.2f, 0.5f, 1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};
constexpr std::array<float, TAmplCtrl1::MaxLowPasses> kDefaultLowPasses = {30,   50,   100,  200,  300,  500,
                                                                           1000, 2000, 3000, 5000, 10000};

QString ChannelLogEntry(int ChannelNo, const TAmplChannel &Channel)
{
    if (!Channel.Active) return Format(QStringLiteral("C%d: off, "), {ChannelNo});
    return Format(QStringLiteral("C%d: +/-%s %s-%sHz, "),
                  {ChannelNo, FormatVolts(0, Channel.Range), FormatFloat(QStringLiteral("0.###"), Channel.HPass),
                   FormatFloat(QStringLiteral("0.#"), Channel.LPass)});
}

// 1-based index of the first value not below Value, the last index when all lie below, 0 for
// an empty table.
template <typename TGet> int IndexOf(float Value, int Count, TGet Entry)
{
    for (int i = 1; i <= Count; ++i)
        if (Entry(i) >= Value) return i;
    return Count;
}

// Rounded for a section name or a log line; a value beyond every table is clamped, not an
// error: no section can carry it anyway.
int64_t RoundedClamped(double Value)
{
    return std::isnan(Value) ? 0 : Round(std::clamp(Value, -1e15, 1e15));
}

void FillList(QStringList &Strings, int Count, const std::function<QString(int)> &Text)
{
    Strings.clear();
    for (int i = 1; i <= Count; ++i)
        Strings.append(Text(i));
}

} // namespace

// ---- TAmplCtrl

TAmplCtrl::TAmplCtrl()
{
    for (int n = 1; n <= AmplMaxChannels; ++n)
        m_channels[size_t(n - 1)].Name = QStringLiteral("C") + QString::number(n);
}

TAmplCtrl::~TAmplCtrl() = default;

float TAmplCtrl::RangeToGain(float Range) const
{
    return float(double(GeneralData().AduRange) / double(Range));
}

void TAmplCtrl::LoadSettings()
{
    // The table has eight channels whatever the configuration asks for.
    m_channelCount = std::clamp(GeneralData().ChannelCount, 0, AmplMaxChannels);
    m_moduleChannelCount = (m_channelCount + 1) / 2 * 2;
}

int TAmplCtrl::ClampedChannel(int Channel) const
{
    return std::clamp(Channel, 1, std::max(1, m_channelCount));
}

bool TAmplCtrl::GetChannelActive(int Channel) const
{
    return ValidChannel(Channel) && m_channels[size_t(Channel - 1)].Active;
}

void TAmplCtrl::SetChannelActive(int Channel, bool Active)
{
    if (ValidChannel(Channel)) m_channels[size_t(Channel - 1)].Active = Active;
}

void TAmplCtrl::GetChannel(int Channel, TAmplChannel &Record) const
{
    Record = m_channels[size_t(ClampedChannel(Channel) - 1)];
}

TAmplChannel *TAmplCtrl::ChannelRecord(int Channel)
{
    return &m_channels[size_t(ClampedChannel(Channel) - 1)];
}

int TAmplCtrl::ChannelMask() const
{
    return AmplChannelMask(m_channels, m_channelCount);
}

void TAmplCtrl::ProgramAmplifier()
{
    ProgramChannels(m_channels);
}

QString TAmplCtrl::FormatRange(float Value)
{
    return FormatVolts(3, Value);
}

void TAmplCtrl::Write(int Module, const uint8_t *Data) const
{
    if (m_writeCallback) m_writeCallback(Module, ModuleCount(), 64, Data);
}

// ---- TAmplCtrl1

TAmplCtrl1::TAmplCtrl1()
{
    LoadTables(nullptr);
}

void TAmplCtrl1::LoadTables(const TCustomIniFile *File)
{
    // Values from the file end the table below kTableEnd; a value beyond kMaxTableValue (or
    // not a number) is left out with a log line, the entries after it still count.
    const auto value = [File](const QString &Section, const QString &Key, int i, float Default, float &Value) {
        if (!File) {
            Value = Default;
            return true;
        }
        const double v = File->ReadFloat(Section, Key + QString::number(i), 0);
        if (v < kTableEnd || v <= kMaxTableValue) {
            Value = float(v);
            return true;
        }
        WriteDebugLine(kLogADU, Format(QStringLiteral("amplctrl.ini: [%s] %s%d=%s beyond %s, left out"),
                                       {Section, Key, i, FloatToStr(v), FloatToStr(kMaxTableValue)}));
        return false;
    };
    float v = 0;
    m_rangeCount = 0;
    for (int i = 1; i <= MaxRanges; ++i) {
        if (!value(QStringLiteral("Ranges"), QStringLiteral("R"), i, kDefaultRanges[size_t(i - 1)], v)) continue;
        if (v < kTableEnd) break;
        m_slot.SetGain(1, RangeToGain(v));
        const TRangeEntry entry{v, m_slot.GetPrex10(1), m_slot.GetPostx10A(1), m_slot.GetPostx10B(1),
                                m_slot.GetPostAmpl(1)};
        for (auto &table : m_ranges)
            table[size_t(m_rangeCount)] = entry;
        ++m_rangeCount;
    }
    m_highPassCount = 0;
    for (int i = 1; i <= MaxHighPasses; ++i) {
        if (!value(QStringLiteral("HighPass"), QStringLiteral("HP"), i, kDefaultHighPasses[size_t(i - 1)], v)) continue;
        if (v < kTableEnd) break;
        m_slot.SetHighPass(1, v);
        const THighPassEntry entry{v, m_slot.GetPreHPEnable(1), m_slot.GetPreHPRaw(1), m_slot.GetPreHPFact(1)};
        for (auto &table : m_highPasses)
            table[size_t(m_highPassCount)] = entry;
        ++m_highPassCount;
    }
    m_lowPassCount = 0;
    for (int i = 1; i <= MaxLowPasses; ++i) {
        if (!value(QStringLiteral("LowPass"), QStringLiteral("LP"), i, kDefaultLowPasses[size_t(i - 1)], v)) continue;
        if (v < kTableEnd) break;
        m_slot.SetLowPass(1, v);
        const TLowPassEntry entry{v, m_slot.GetPostLPRaw(1), m_slot.GetPostLPFact(1)};
        for (auto &table : m_lowPasses)
            table[size_t(m_lowPassCount)] = entry;
        ++m_lowPassCount;
    }
}

void TAmplCtrl1::SaveTables(TCustomIniFile &File) const
{
    for (int i = 1; i <= m_rangeCount; ++i)
        File.WriteString(QStringLiteral("Ranges"), QStringLiteral("R") + QString::number(i),
                         FloatToText2(m_ranges[0][size_t(i - 1)].Range));
    for (int i = 1; i <= m_highPassCount; ++i)
        File.WriteString(QStringLiteral("HighPass"), QStringLiteral("HP") + QString::number(i),
                         FloatToText2(m_highPasses[0][size_t(i - 1)].HPass));
    for (int i = 1; i <= m_lowPassCount; ++i)
        File.WriteString(QStringLiteral("LowPass"), QStringLiteral("LP") + QString::number(i),
                         FloatToText2(m_lowPasses[0][size_t(i - 1)].LPass));
}

void TAmplCtrl1::LoadSettings()
{
    TAmplCtrl::LoadSettings();
    m_settingsFileName = AmplCtrlIniFileName();
    if (QFileInfo::exists(m_settingsFileName)) {
        const TExtInifile ini(m_settingsFileName);
        LoadTables(&ini);
    } else {
        try {
            TExtInifile ini(m_settingsFileName);
            SaveTables(ini);
        } catch (const EIniFileException &e) {
            // The built-in tables serve without the file; the corrections still apply.
            WriteDebugLine(kLogADU, e.Message());
        }
    }
    for (int m = 1; m <= ModuleCount(); ++m)
        ApplyCorrections(m);
}

void TAmplCtrl1::ApplyCorrections(int Module)
{
    const QString fileName = ExistingNameIn(
        GeneralData().BasePath, QStringLiteral("amplcorr") + QString::number(Module) + QStringLiteral(".ini"));
    if (!QFileInfo::exists(fileName)) return;
    const TExtInifile ini(fileName);
    // A section counts by its header: one without keys still replaces the entry by the
    // defaults, which SectionExists (keys present) would not see.
    QStringList sections;
    ini.ReadSections(sections);
    const auto present = [&sections](const QString &Section) {
        return sections.contains(Section, Qt::CaseInsensitive);
    };
    for (int s = 1; s <= 2; ++s) {
        const int c = 2 * (Module - 1) + s;
        if (c > AmplMaxChannels) break;
        const QString side = QString::number(s) + QLatin1Char('_');
        for (int i = 1; i <= m_rangeCount; ++i) {
            TRangeEntry &entry = m_ranges[size_t(c - 1)][size_t(i - 1)];
            const QString section =
                QStringLiteral("AMPL_") + side + QString::number(RoundedClamped(RangeToGain(entry.Range)));
            if (!present(section)) continue;
            entry.Prex10 = ini.ReadBool(section, QStringLiteral("Prex10"), false);
            entry.Postx10A = ini.ReadBool(section, QStringLiteral("Postx10A"), false);
            entry.Postx10B = ini.ReadBool(section, QStringLiteral("Postx10B"), false);
            entry.PostAmpl = ini.ReadInteger(section, QStringLiteral("PostAmpl"), 1);
        }
        for (int i = 1; i <= m_highPassCount; ++i) {
            THighPassEntry &entry = m_highPasses[size_t(c - 1)][size_t(i - 1)];
            const QString section =
                QStringLiteral("HPASS_") + side + QString::number(RoundedClamped(double(entry.HPass) * 1000));
            if (!present(section)) continue;
            entry.PreHPFact = ini.ReadInteger(section, QStringLiteral("PreHPFact"), 1);
            entry.PreHPRaw = ini.ReadBool(section, QStringLiteral("PreHPRaw"), false);
            entry.PreHPEnable = ini.ReadBool(section, QStringLiteral("PreHPEnable"), false);
        }
        for (int i = 1; i <= m_lowPassCount; ++i) {
            TLowPassEntry &entry = m_lowPasses[size_t(c - 1)][size_t(i - 1)];
            const QString section = QStringLiteral("LPASS_") + side + QString::number(RoundedClamped(entry.LPass));
            if (!present(section)) continue;
            entry.PostLPFact = ini.ReadInteger(section, QStringLiteral("PostLPFact"), 1);
            entry.PostLPRaw = ini.ReadBool(section, QStringLiteral("PostLPRaw"), false);
        }
    }
}

void TAmplCtrl1::ListRanges(QStringList &Strings) const
{
    FillList(Strings, m_rangeCount, [this](int i) { return FormatRange(m_ranges[0][size_t(i - 1)].Range); });
}

void TAmplCtrl1::ListHighPasses(QStringList &Strings) const
{
    FillList(Strings, m_highPassCount, [this](int i) { return FloatToText2(m_highPasses[0][size_t(i - 1)].HPass); });
}

void TAmplCtrl1::ListLowPasses(QStringList &Strings) const
{
    FillList(Strings, m_lowPassCount, [this](int i) { return FloatToText2(m_lowPasses[0][size_t(i - 1)].LPass); });
}

void TAmplCtrl1::SetRangeIndex(int Channel, int Index)
{
    if (!ValidChannel(Channel) || m_rangeCount == 0) return;
    m_channels[size_t(Channel - 1)].Range = RangeEntry(Channel, Index).Range;
}

int TAmplCtrl1::RangeIndexOf(float Value) const
{
    return IndexOf(Value, m_rangeCount, [this](int i) { return m_ranges[0][size_t(i - 1)].Range; });
}

void TAmplCtrl1::SetHighPassIndex(int Channel, int Index)
{
    if (!ValidChannel(Channel) || m_highPassCount == 0) return;
    m_channels[size_t(Channel - 1)].HPass = HighPassEntry(Channel, Index).HPass;
}

int TAmplCtrl1::HighPassIndexOf(float Value) const
{
    return IndexOf(Value, m_highPassCount, [this](int i) { return m_highPasses[0][size_t(i - 1)].HPass; });
}

void TAmplCtrl1::SetLowPassIndex(int Channel, int Index)
{
    if (!ValidChannel(Channel) || m_lowPassCount == 0) return;
    m_channels[size_t(Channel - 1)].LPass = LowPassEntry(Channel, Index).LPass;
}

int TAmplCtrl1::LowPassIndexOf(float Value) const
{
    return IndexOf(Value, m_lowPassCount, [this](int i) { return m_lowPasses[0][size_t(i - 1)].LPass; });
}

float TAmplCtrl1::GetRangeValue(int Channel, int Index) const
{
    if (!ValidChannel(Channel) || m_rangeCount == 0) return 0;
    return RangeEntry(Channel, Index).Range;
}

float TAmplCtrl1::GetGainValue(int Channel, int Index) const
{
    if (!ValidChannel(Channel) || m_rangeCount == 0) return 0;
    return RangeToGain(RangeEntry(Channel, Index).Range);
}

float TAmplCtrl1::GetHighPassValue(int Channel, int Index) const
{
    if (!ValidChannel(Channel) || m_highPassCount == 0) return 0;
    return HighPassEntry(Channel, Index).HPass;
}

float TAmplCtrl1::GetLowPassValue(int Channel, int Index) const
{
    if (!ValidChannel(Channel) || m_lowPassCount == 0) return 0;
    return LowPassEntry(Channel, Index).LPass;
}

const TAmplCtrl1::TRangeEntry &TAmplCtrl1::RangeEntry(int Channel, int Index) const
{
    const int c = std::clamp(Channel, 1, AmplMaxChannels);
    return m_ranges[size_t(c - 1)][size_t(std::clamp(Index, 1, std::max(1, m_rangeCount)) - 1)];
}

const TAmplCtrl1::THighPassEntry &TAmplCtrl1::HighPassEntry(int Channel, int Index) const
{
    const int c = std::clamp(Channel, 1, AmplMaxChannels);
    return m_highPasses[size_t(c - 1)][size_t(std::clamp(Index, 1, std::max(1, m_highPassCount)) - 1)];
}

const TAmplCtrl1::TLowPassEntry &TAmplCtrl1::LowPassEntry(int Channel, int Index) const
{
    const int c = std::clamp(Channel, 1, AmplMaxChannels);
    return m_lowPasses[size_t(c - 1)][size_t(std::clamp(Index, 1, std::max(1, m_lowPassCount)) - 1)];
}

void TAmplCtrl1::SetChannelSide(int Side, const TAmplChannel &Channel, int ChannelNo)
{
    if (m_rangeCount > 0) {
        const TRangeEntry &r = RangeEntry(ChannelNo, RangeIndexOf(Channel.Range));
        m_slot.SetPrex10(Side, r.Prex10);
        m_slot.SetPostx10A(Side, r.Postx10A);
        m_slot.SetPostx10B(Side, r.Postx10B);
        m_slot.SetPostAmpl(Side, r.PostAmpl);
    }
    if (m_highPassCount > 0) {
        const THighPassEntry &h = HighPassEntry(ChannelNo, HighPassIndexOf(Channel.HPass));
        m_slot.SetPreHPEnable(Side, h.PreHPEnable);
        m_slot.SetPreHPRaw(Side, h.PreHPRaw);
        m_slot.SetPreHPFact(Side, h.PreHPFact);
    }
    if (m_lowPassCount > 0) {
        const TLowPassEntry &l = LowPassEntry(ChannelNo, LowPassIndexOf(Channel.LPass));
        m_slot.SetPostLPRaw(Side, l.PostLPRaw);
        m_slot.SetPostLPFact(Side, l.PostLPFact);
    }
}

void TAmplCtrl1::ProgramChannels(const TAmplChannels &Channels)
{
    const int modules = ModuleCount();
    for (int m = 1; m <= modules; ++m) {
        const int o = 2 * m - 1;
        const int e = 2 * m;
        const TAmplChannel &odd = Channels[size_t(o - 1)];
        const TAmplChannel &even = Channels[size_t(e - 1)];
        if (GeneralData().LogMask & kLogADU)
            WriteDebugLine(kLogADU,
                           QStringLiteral("Program channels: ") + ChannelLogEntry(o, odd) + ChannelLogEntry(e, even));
        SetChannelSide(1, odd, o);
        SetChannelSide(2, even, e);
        m_slot.ClearAuxFlags();
        m_slot.SetInputMode(1, odd.Active ? 1 : 0);
        m_slot.SetInputMode(2, e > m_channelCount ? 0 : (even.Active ? 1 : 0));
        Write(m, m_slot.Data());
    }
}

void TAmplCtrl1::ProgramImpedanceCheck(int Channel, bool Reference)
{
    if (HasWriteCallback())
        WriteDebugLine(kLogCDT, QStringLiteral("Program ampl. for imp. check C=") + QString::number(Channel) +
                                    QStringLiteral(", Ref=") + QString::number(Reference ? 1 : 0));
    else
        WriteDebugLine(kLogCDT, QStringLiteral("Program ampl. for imp. check skipped (no callback)"));
    const int mode = (GeneralData().AmplType != 1 || Reference) ? 3 : 2;
    for (int m = 1; m <= ModuleCount(); ++m) {
        m_slot.ClearAuxFlags();
        for (int s = 1; s <= 2; ++s) {
            m_slot.SetInputMode(s, 2 * (m - 1) + s == Channel ? mode : 0);
            m_slot.SetGain(s, 150);
            m_slot.SetHighPass(s, 70);
            m_slot.SetLowPass(s, 300);
        }
        Write(m, m_slot.Data());
    }
}

// ---- TAmplCtrl2

namespace {

struct TRange2
{
    float Range;
    float Gain;
    bool A, B, C;
};
constexpr std::array<TRange2, 4> kRanges2 = {{{100e-6f, 103500, false, true, true},
                                              {1e-3f, 10350, false, false, true},
                                              {10e-3f, 1035, false, false, false},
                                              {100e-3f, 100.72f, true, false, false}}};

struct TLowPass2
{
    float LPass;
    bool F1, F2, F3;
};
constexpr std::array<TLowPass2, 5> kLowPasses2 = {{{30, true, true, true},
                                                   {100, false, true, true},
                                                   {300, true, false, true},
                                                   {3000, false, false, true},
                                                   {10000, false, false, false}}};

constexpr int kRange2ForImpedance = 3; // 10 mV
constexpr float kHighPass2ForImpedance = 50;
constexpr float kLowPass2ForImpedance = 300;

} // namespace

TAmplCtrl2::TAmplCtrl2() = default;

int TAmplCtrl2::GetHighPassCount() const
{
    return int(kDefaultHighPasses.size());
}

int TAmplCtrl2::GetLowPassCount() const
{
    return int(kLowPasses2.size());
}

int TAmplCtrl2::GetRangeCount() const
{
    return int(kRanges2.size());
}

float TAmplCtrl2::RangeToGain(float Range) const
{
    return kRanges2[size_t(RangeIndexOf(Range) - 1)].Gain;
}

void TAmplCtrl2::LoadSettings()
{
    // The tables are built in and constant.
    TAmplCtrl::LoadSettings();
}

void TAmplCtrl2::ListRanges(QStringList &Strings) const
{
    FillList(Strings, GetRangeCount(), [](int i) { return FormatRange(kRanges2[size_t(i - 1)].Range); });
}

void TAmplCtrl2::ListHighPasses(QStringList &Strings) const
{
    FillList(Strings, GetHighPassCount(), [](int i) { return FloatToText2(kDefaultHighPasses[size_t(i - 1)]); });
}

void TAmplCtrl2::ListLowPasses(QStringList &Strings) const
{
    FillList(Strings, GetLowPassCount(), [](int i) { return FloatToText2(kLowPasses2[size_t(i - 1)].LPass); });
}

void TAmplCtrl2::SetRangeIndex(int Channel, int Index)
{
    if (ValidChannel(Channel)) m_channels[size_t(Channel - 1)].Range = GetRangeValue(Channel, Index);
}

int TAmplCtrl2::RangeIndexOf(float Value) const
{
    return IndexOf(Value, GetRangeCount(), [](int i) { return kRanges2[size_t(i - 1)].Range; });
}

void TAmplCtrl2::SetHighPassIndex(int Channel, int Index)
{
    if (ValidChannel(Channel)) m_channels[size_t(Channel - 1)].HPass = GetHighPassValue(Channel, Index);
}

int TAmplCtrl2::HighPassIndexOf(float Value) const
{
    return IndexOf(Value, GetHighPassCount(), [](int i) { return kDefaultHighPasses[size_t(i - 1)]; });
}

void TAmplCtrl2::SetLowPassIndex(int Channel, int Index)
{
    if (ValidChannel(Channel)) m_channels[size_t(Channel - 1)].LPass = GetLowPassValue(Channel, Index);
}

int TAmplCtrl2::LowPassIndexOf(float Value) const
{
    return IndexOf(Value, GetLowPassCount(), [](int i) { return kLowPasses2[size_t(i - 1)].LPass; });
}

float TAmplCtrl2::GetRangeValue(int, int Index) const
{
    return kRanges2[size_t(std::clamp(Index, 1, GetRangeCount()) - 1)].Range;
}

float TAmplCtrl2::GetGainValue(int, int Index) const
{
    return kRanges2[size_t(std::clamp(Index, 1, GetRangeCount()) - 1)].Gain;
}

float TAmplCtrl2::GetHighPassValue(int, int Index) const
{
    return kDefaultHighPasses[size_t(std::clamp(Index, 1, GetHighPassCount()) - 1)];
}

float TAmplCtrl2::GetLowPassValue(int, int Index) const
{
    return kLowPasses2[size_t(std::clamp(Index, 1, GetLowPassCount()) - 1)].LPass;
}

void TAmplCtrl2::PutBit(int Byte, int BitNo, bool Value)
{
    const auto mask = uint8_t(1u << BitNo);
    if (Value)
        m_image[size_t(Byte)] |= mask;
    else
        m_image[size_t(Byte)] &= uint8_t(~mask);
}

void TAmplCtrl2::SetInputMode(int Side, int Mode)
{
    const int high = Side == 1 ? 7 : 3;
    const int low = Side == 1 ? 6 : 2;
    PutBit(4, high, Mode == 1 || Mode == 3);
    PutBit(4, low, Mode == 1 || Mode == 2);
}

void TAmplCtrl2::SetRangeBits(int Side, int Index)
{
    const TRange2 &r = kRanges2[size_t(std::clamp(Index, 1, GetRangeCount()) - 1)];
    PutBit(4, Side == 1 ? 4 : 0, r.A);
    PutBit(7, Side == 1 ? 6 : 4, r.B);
    PutBit(7, Side == 1 ? 7 : 5, r.C);
}

void TAmplCtrl2::SetHighPassBits(int Side, int Index)
{
    const int i = std::clamp(Index, 1, GetHighPassCount());
    const int step = i == 1 ? 0 : (i <= 9 ? 9 - i : 15 - i);
    PutBit(4, Side == 1 ? 5 : 1, i > 9);
    PutBit(5, Side == 1 ? 3 : 7, i > 1);
    const int first = Side == 1 ? 2 : 6; // step bit 0; bits 1 and 2 follow downwards
    for (int b = 0; b < 3; ++b)
        PutBit(5, first - b, (step >> b) & 1);
}

void TAmplCtrl2::SetLowPassBits(int Side, int Index)
{
    const TLowPass2 &l = kLowPasses2[size_t(std::clamp(Index, 1, GetLowPassCount()) - 1)];
    const int first = Side == 1 ? 7 : 4;
    PutBit(6, first, l.F1);
    PutBit(6, first - 1, l.F2);
    PutBit(6, first - 2, l.F3);
}

void TAmplCtrl2::WriteComplemented(int Module)
{
    // The board reads these three bytes active low.
    for (int b : {4, 5, 7})
        m_image[size_t(b)] = uint8_t(~m_image[size_t(b)]);
    Write(Module, m_image.data());
    for (int b : {4, 5, 7})
        m_image[size_t(b)] = uint8_t(~m_image[size_t(b)]);
}

void TAmplCtrl2::ProgramChannels(const TAmplChannels &Channels)
{
    if (!HasWriteCallback()) {
        WriteDebugLine(kLogCDT, QStringLiteral("Program ampl. skipped (no callback)"));
        return;
    }
    const auto entry = [this](int n, const TAmplChannel &c) {
        if (!c.Active) return Format(QStringLiteral("C%d: off, "), {n});
        return Format(QStringLiteral("C%d: +/-%s %s-%sHz, VU=%d"),
                      {n, FormatVolts(0, c.Range), FormatFloat(QStringLiteral("0.###"), c.HPass),
                       FormatFloat(QStringLiteral("0.#"), c.LPass), RoundedClamped(RangeToGain(c.Range))});
    };
    for (int m = 1; m <= ModuleCount(); ++m) {
        m_image.fill(0);
        const int o = 2 * m - 1;
        const TAmplChannel &odd = Channels[size_t(o - 1)];
        const TAmplChannel &even = Channels[size_t(o)];
        if (GeneralData().LogMask & kLogADU)
            WriteDebugLine(kLogADU, QStringLiteral("Program channels: ") + entry(o, odd) + entry(o + 1, even));
        for (int s = 1; s <= 2; ++s) {
            const TAmplChannel &c = s == 1 ? odd : even;
            if (c.Active) SetInputMode(s, 1);
            SetHighPassBits(s, HighPassIndexOf(c.HPass));
            SetLowPassBits(s, LowPassIndexOf(c.LPass));
            SetRangeBits(s, RangeIndexOf(c.Range));
        }
        WriteComplemented(m);
    }
}

void TAmplCtrl2::ProgramImpedanceCheck(int Channel, bool Reference)
{
    if (!HasWriteCallback()) {
        WriteDebugLine(kLogADU, QStringLiteral("Program ampl. for imp. check skipped (no callback)"));
        return;
    }
    WriteDebugLine(kLogADU, QStringLiteral("Program ampl. for imp. check C=") + QString::number(Channel) +
                                QStringLiteral(", Ref=") + QString::number(Reference ? 1 : 0));
    for (int m = 1; m <= ModuleCount(); ++m) {
        m_image.fill(0);
        for (int s = 1; s <= 2; ++s) {
            if (2 * (m - 1) + s == Channel) SetInputMode(s, Reference ? 2 : 3);
            SetHighPassBits(s, HighPassIndexOf(kHighPass2ForImpedance));
            SetLowPassBits(s, LowPassIndexOf(kLowPass2ForImpedance));
            SetRangeBits(s, kRange2ForImpedance);
        }
        WriteComplemented(m);
    }
}

QString AmplCtrlIniFileName()
{
    return ExistingNameIn(GeneralData().BasePath, QStringLiteral("amplctrl.ini"));
}

std::unique_ptr<TAmplCtrl> CreateAmplCtrl(int AmplType)
{
    if (AmplType == 2) return std::make_unique<TAmplCtrl2>();
    return std::make_unique<TAmplCtrl1>();
}
