/*
 * Turns channel settings (range, high pass, low pass, on or off) into register images for two
 * amplifier models and hands them to a write callback, one image per module of two channels. The
 * base class holds the value tables and channel records and maps values to 1-based table indices.
 * Model 1 derives its codes through the slot object when tables are loaded, lets correction files
 * replace them per channel, and looks them up when programming. Model 2 sets the bits of its image
 * from fixed flag tables. Changed records reach the callback only when the amplifier is
 * programmed.
 */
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

QString ChannelLogEntry(int ChannelNo, const TAmplChannel &Channel)
{
    if (!Channel.Active) return Format(QStringLiteral("C%d: off, "), {ChannelNo});
    return Format(QStringLiteral("C%d: +/-%s %s-%sHz, "),
                  {ChannelNo, FormatVolts(0, Channel.Range), FormatFloat(QStringLiteral("0.###"), Channel.HPass),
                   FormatFloat(QStringLiteral("0.#"), Channel.LPass)});
}

// Gives the 1-based index of the first entry not below Value, so the table must ascend for this to
// be the nearest one upwards: in 1, 2, 5 the value 3 gives index 3. A value above the last entry
// gives the last index. An empty table gives 0, which is no valid index.
int IndexOf(float Value, const std::vector<float> &Table)
{
    for (size_t i = 0; i < Table.size(); ++i)
        if (Table[i] >= Value) return int(i + 1);
    return int(Table.size());
}

// The entry at the 1-based Index clamped into a table that is not empty.
float At(const std::vector<float> &Table, int Index)
{
    return Table[size_t(std::clamp(Index, 1, int(Table.size())) - 1)];
}

// Rounded for a section name or a log line; a value beyond every table is clamped, not an
// error: no section can carry it anyway.
int64_t RoundedClamped(double Value)
{
    // NaN would pass through the clamp, as its comparisons are false, and has no integer value;
    // infinity ends at the limit.
    return std::isnan(Value) ? 0 : Round(std::clamp(Value, -1e15, 1e15));
}

// The texts keep the table's order, so list position i belongs to table index i + 1.
void FillList(QStringList &Strings, const std::vector<float> &Table, QString (*Text)(double))
{
    Strings.clear();
    for (float v : Table)
        Strings.append(Text(v));
}

// Fits FormatRange, which takes a float, to the function type FillList expects.
QString RangeText(double Value)
{
    return TAmplCtrl::FormatRange(float(Value));
}

// Table Section of File (keys Key1, Key2, ...) into Values, no longer than Defaults; without a
// file Defaults. A value below kTableEnd ends the table; one beyond kMaxTableValue (or not a
// number) is left out with a log line, the entries after it still count.
void ReadTable(const TCustomIniFile *File, const QString &Section, const QString &Key,
               const std::vector<float> &Defaults, std::vector<float> &Values)
{
    if (!File) {
        Values = Defaults;
        return;
    }
    Values.clear();
    // The count of the defaults bounds the loop, so LoadTables never gets more entries than the
    // built-in table has.
    for (int i = 1; i <= int(Defaults.size()); ++i) {
        // A missing key reads as 0 and so ends the table; a file without the section gives an
        // empty one.
        const double v = File->ReadFloat(Section, Key + QString::number(i), 0);
        // Written as a negation so that NaN is caught too: it fails both comparisons. A negative
        // value passes here and ends the table below.
        if (!(v < kTableEnd || v <= kMaxTableValue)) {
            WriteDebugLine(kLogADU, Format(QStringLiteral("amplctrl.ini: [%s] %s%d=%s beyond %s, left out"),
                                           {Section, Key, i, FloatToStr(v), FloatToStr(kMaxTableValue)}));
            continue;
        }
        // Tested after narrowing to float, because that is the value the table would hold.
        if (float(v) < kTableEnd) break;
        Values.push_back(float(v));
    }
}

} // namespace

// ---- TAmplCtrl

TAmplCtrl::TAmplCtrl(int Model) : m_values(AmplModelValues(Model))
{
    for (int n = 1; n <= AmplMaxChannels; ++n)
        m_channels[size_t(n - 1)].Name = QStringLiteral("C") + QString::number(n);
}

TAmplCtrl::~TAmplCtrl() = default;

// Without a gain table the gain is the converter's range over the amplifier's: an AduRange of 10
// and a Range of 0.01 give 1000. With one, gains and ranges are parallel tables, so Gains needs an
// entry for each range, and Ranges must not be empty, or the index would be 0.
float TAmplCtrl::RangeToGain(float Range) const
{
    if (m_values.Gains.empty()) return float(double(GeneralData().AduRange) / double(Range));
    return m_values.Gains[size_t(RangeIndexOf(Range) - 1)];
}

void TAmplCtrl::LoadSettings()
{
    SetChannelCount(GeneralData().ChannelCount);
}

void TAmplCtrl::SetChannelCount(int Count)
{
    // The table has eight channels whatever the configuration asks for.
    m_channelCount = std::clamp(Count, 0, AmplMaxChannels);
    // Rounded up to whole modules of two channels: 5 channels take up 6 places, 8 take up 8.
    m_moduleChannelCount = (m_channelCount + 1) / 2 * 2;
}

// The inner max keeps the bounds in order when no channel is configured; channel 1 then serves, so
// the result can always index the records.
int TAmplCtrl::ClampedChannel(int Channel) const
{
    return std::clamp(Channel, 1, std::max(1, m_channelCount));
}

void TAmplCtrl::ListRanges(QStringList &Strings) const
{
    FillList(Strings, m_values.Ranges, RangeText);
}

void TAmplCtrl::ListHighPasses(QStringList &Strings) const
{
    FillList(Strings, m_values.HighPasses, FloatToText2);
}

void TAmplCtrl::ListLowPasses(QStringList &Strings) const
{
    FillList(Strings, m_values.LowPasses, FloatToText2);
}

// An invalid channel or an empty table leaves the record unchanged, while an index out of range
// takes the first or last entry. Only the record changes; ProgramAmplifier sends it. The two
// filter setters work the same way.
void TAmplCtrl::SetRangeIndex(int Channel, int Index)
{
    if (ValidChannel(Channel) && !m_values.Ranges.empty())
        m_channels[size_t(Channel - 1)].Range = At(m_values.Ranges, Index);
}

void TAmplCtrl::SetHighPassIndex(int Channel, int Index)
{
    if (ValidChannel(Channel) && !m_values.HighPasses.empty())
        m_channels[size_t(Channel - 1)].HPass = At(m_values.HighPasses, Index);
}

void TAmplCtrl::SetLowPassIndex(int Channel, int Index)
{
    if (ValidChannel(Channel) && !m_values.LowPasses.empty())
        m_channels[size_t(Channel - 1)].LPass = At(m_values.LowPasses, Index);
}

// The index counts from 1. A value between two entries gets the upper one, as IndexOf explains, so
// the index may stand for a larger value than the one asked for.
int TAmplCtrl::RangeIndexOf(float Value) const
{
    return IndexOf(Value, m_values.Ranges);
}

int TAmplCtrl::HighPassIndexOf(float Value) const
{
    return IndexOf(Value, m_values.HighPasses);
}

int TAmplCtrl::LowPassIndexOf(float Value) const
{
    return IndexOf(Value, m_values.LowPasses);
}

// The tables are shared by the channels, so the number does not select anything: it only decides
// whether the value getters give a table entry or 0. AnyChannel lifts that check for a model.
bool TAmplCtrl::Answers(int Channel, const std::vector<float> &Table) const
{
    return !Table.empty() && (m_values.AnyChannel || ValidChannel(Channel));
}

float TAmplCtrl::GetRangeValue(int Channel, int Index) const
{
    return Answers(Channel, m_values.Ranges) ? At(m_values.Ranges, Index) : 0;
}

// Looks the range up first and converts it, so the index is that of the range table.
float TAmplCtrl::GetGainValue(int Channel, int Index) const
{
    return Answers(Channel, m_values.Ranges) ? RangeToGain(At(m_values.Ranges, Index)) : 0;
}

float TAmplCtrl::GetHighPassValue(int Channel, int Index) const
{
    return Answers(Channel, m_values.HighPasses) ? At(m_values.HighPasses, Index) : 0;
}

float TAmplCtrl::GetLowPassValue(int Channel, int Index) const
{
    return Answers(Channel, m_values.LowPasses) ? At(m_values.LowPasses, Index) : 0;
}

bool TAmplCtrl::GetChannelActive(int Channel) const
{
    return ValidChannel(Channel) && m_channels[size_t(Channel - 1)].Active;
}

void TAmplCtrl::SetChannelActive(int Channel, bool Active)
{
    if (ValidChannel(Channel)) m_channels[size_t(Channel - 1)].Active = Active;
}

// An invalid number gives the nearest configured channel's record, whereas GetChannelActive
// answers false for it.
void TAmplCtrl::GetChannel(int Channel, TAmplChannel &Record) const
{
    Record = m_channels[size_t(ClampedChannel(Channel) - 1)];
}

// Points into the controller's own records and is never null. The caller edits the record
// directly, without the table lookup of the index setters, and must call ProgramAmplifier for it
// to take effect.
TAmplChannel *TAmplCtrl::ChannelRecord(int Channel)
{
    return &m_channels[size_t(ClampedChannel(Channel) - 1)];
}

int TAmplCtrl::ChannelMask() const
{
    return AmplChannelMask(m_channels, m_channelCount);
}

// Sends the controller's own records; ProgramChannels can also be given another table, which
// leaves these as they are.
void TAmplCtrl::ProgramAmplifier()
{
    ProgramChannels(m_channels);
}

QString TAmplCtrl::FormatRange(float Value)
{
    return FormatVolts(3, Value);
}

// Without a callback the image is dropped silently, so callers need not check before writing.
void TAmplCtrl::Write(int Module, const uint8_t *Data) const
{
    if (m_writeCallback) m_writeCallback(Module, ModuleCount(), 64, Data);
}

// ---- TAmplCtrl1

TAmplCtrl1::TAmplCtrl1() : TAmplCtrl(1)
{
    // Fills the built-in tables and their codes at once, so the object can program before
    // LoadSettings has run.
    LoadTables(nullptr);
}

// Reads the three value tables and works out the register codes of each entry. The slot object
// serves as the calculator: a value is set on side 1 and the resulting codes are read back, which
// overwrites that side of the slot. Any corrections applied before are lost, as the entries of all
// channels are written anew.
void TAmplCtrl1::LoadTables(const TCustomIniFile *File)
{
    // Taken from the model and not from m_values, which is being overwritten: a short table loaded
    // earlier must not limit this one.
    const TAmplValues &defaults = AmplModelValues(1);
    ReadTable(File, QStringLiteral("Ranges"), QStringLiteral("R"), defaults.Ranges, m_values.Ranges);
    ReadTable(File, QStringLiteral("HighPass"), QStringLiteral("HP"), defaults.HighPasses, m_values.HighPasses);
    ReadTable(File, QStringLiteral("LowPass"), QStringLiteral("LP"), defaults.LowPasses, m_values.LowPasses);
    for (size_t i = 0; i < m_values.Ranges.size(); ++i) {
        const float v = m_values.Ranges[i];
        m_slot.SetGain(1, RangeToGain(v));
        const TRangeEntry entry{v, m_slot.GetPrex10(1), m_slot.GetPostx10A(1), m_slot.GetPostx10B(1),
                                m_slot.GetPostAmpl(1)};
        // The channels start with the same codes; ApplyCorrections may then change them one by
        // one.
        for (auto &table : m_ranges)
            table[i] = entry;
    }
    for (size_t i = 0; i < m_values.HighPasses.size(); ++i) {
        const float v = m_values.HighPasses[i];
        m_slot.SetHighPass(1, v);
        const THighPassEntry entry{v, m_slot.GetPreHPEnable(1), m_slot.GetPreHPRaw(1), m_slot.GetPreHPFact(1)};
        for (auto &table : m_highPasses)
            table[i] = entry;
    }
    for (size_t i = 0; i < m_values.LowPasses.size(); ++i) {
        const float v = m_values.LowPasses[i];
        m_slot.SetLowPass(1, v);
        const TLowPassEntry entry{v, m_slot.GetPostLPRaw(1), m_slot.GetPostLPFact(1)};
        for (auto &table : m_lowPasses)
            table[i] = entry;
    }
}

// Keys are numbered from 1 (R1, R2 and so on), the way ReadTable looks for them.
void TAmplCtrl1::SaveTables(TCustomIniFile &File) const
{
    const auto save = [&File](const QString &Section, const QString &Key, const std::vector<float> &Values) {
        for (size_t i = 0; i < Values.size(); ++i)
            File.WriteString(Section, Key + QString::number(i + 1), FloatToText2(Values[i]));
    };
    save(QStringLiteral("Ranges"), QStringLiteral("R"), m_values.Ranges);
    save(QStringLiteral("HighPass"), QStringLiteral("HP"), m_values.HighPasses);
    save(QStringLiteral("LowPass"), QStringLiteral("LP"), m_values.LowPasses);
}

// The order matters: the base class sets the channel count before the modules are walked, and the
// tables come before the corrections, because loading them rewrites the entries the corrections
// change.
void TAmplCtrl1::LoadSettings()
{
    TAmplCtrl::LoadSettings();
    m_settingsFileName = AmplCtrlIniFileName();
    LoadOrWriteTables(m_settingsFileName);
    for (int m = 1; m <= ModuleCount(); ++m)
        ApplyCorrections(m);
}

// An existing file replaces the tables. A missing one is created from the current tables, which
// then stay in force.
void TAmplCtrl1::LoadOrWriteTables(const QString &FileName)
{
    if (QFileInfo::exists(FileName)) {
        const TExtInifile ini(FileName);
        LoadTables(&ini);
        return;
    }
    try {
        TExtInifile ini(FileName);
        SaveTables(ini);
    } catch (const EIniFileException &e) {
        // The built-in tables serve without the file; the corrections still apply.
        WriteDebugLine(kLogADU, e.Message());
    }
}

void TAmplCtrl1::ApplyCorrections(int Module)
{
    ApplyCorrections(Module, GeneralData().BasePath);
}

// Replaces computed codes by those of the module's file, amplcorr1.ini for module 1. Without the
// file, or without a section for an entry, the computed codes stay.
void TAmplCtrl1::ApplyCorrections(int Module, const QString &Folder)
{
    const QString fileName =
        ExistingNameIn(Folder, QStringLiteral("amplcorr") + QString::number(Module) + QStringLiteral(".ini"));
    if (!QFileInfo::exists(fileName)) return;
    const TExtInifile ini(fileName);
    // A section counts by its header: one without keys still replaces the entry by the
    // defaults, which SectionExists (keys present) would not see.
    QStringList sections;
    ini.ReadSections(sections);
    const auto present = [&sections](const QString &Section) {
        // The case of a section header does not matter.
        return sections.contains(Section, Qt::CaseInsensitive);
    };
    for (int s = 1; s <= 2; ++s) {
        // Module 2 has channels 3 (side 1) and 4 (side 2).
        const int c = 2 * (Module - 1) + s;
        if (c > AmplMaxChannels) break;
        const QString side = QString::number(s) + QLatin1Char('_');
        for (int i = 1; i <= GetRangeCount(); ++i) {
            TRangeEntry &entry = m_ranges[size_t(c - 1)][size_t(i - 1)];
            // The section is named by side and rounded gain, not by range: a gain of 1000 on side
            // 1 is "AMPL_1_1000". Where the gain is computed from AduRange, a change of that
            // setting changes the names looked for.
            const QString section =
                QStringLiteral("AMPL_") + side + QString::number(RoundedClamped(RangeToGain(entry.Range)));
            if (!present(section)) continue;
            entry.Prex10 = ini.ReadBool(section, QStringLiteral("Prex10"), false);
            entry.Postx10A = ini.ReadBool(section, QStringLiteral("Postx10A"), false);
            entry.Postx10B = ini.ReadBool(section, QStringLiteral("Postx10B"), false);
            entry.PostAmpl = ini.ReadInteger(section, QStringLiteral("PostAmpl"), 1);
        }
        for (int i = 1; i <= GetHighPassCount(); ++i) {
            THighPassEntry &entry = m_highPasses[size_t(c - 1)][size_t(i - 1)];
            // The corner is given in thousandths of a hertz, so that fractions stay apart: 0.5 Hz
            // on side 1 is "HPASS_1_500".
            const QString section =
                QStringLiteral("HPASS_") + side + QString::number(RoundedClamped(double(entry.HPass) * 1000));
            if (!present(section)) continue;
            entry.PreHPFact = ini.ReadInteger(section, QStringLiteral("PreHPFact"), 1);
            entry.PreHPRaw = ini.ReadBool(section, QStringLiteral("PreHPRaw"), false);
            entry.PreHPEnable = ini.ReadBool(section, QStringLiteral("PreHPEnable"), false);
        }
        for (int i = 1; i <= GetLowPassCount(); ++i) {
            TLowPassEntry &entry = m_lowPasses[size_t(c - 1)][size_t(i - 1)];
            // Low passes are named in whole hertz: 300 Hz on side 2 is "LPASS_2_300".
            const QString section = QStringLiteral("LPASS_") + side + QString::number(RoundedClamped(entry.LPass));
            if (!present(section)) continue;
            entry.PostLPFact = ini.ReadInteger(section, QStringLiteral("PostLPFact"), 1);
            entry.PostLPRaw = ini.ReadBool(section, QStringLiteral("PostLPRaw"), false);
        }
    }
}

// Channel and index are clamped, so an index of 0 gives the first entry. The inner max only keeps
// the bounds in order for an empty table; SetChannelSide checks the count before it asks. The two
// filter lookups follow the same rule.
const TAmplCtrl1::TRangeEntry &TAmplCtrl1::RangeEntry(int Channel, int Index) const
{
    const int c = std::clamp(Channel, 1, AmplMaxChannels);
    return m_ranges[size_t(c - 1)][size_t(std::clamp(Index, 1, std::max(1, GetRangeCount())) - 1)];
}

const TAmplCtrl1::THighPassEntry &TAmplCtrl1::HighPassEntry(int Channel, int Index) const
{
    const int c = std::clamp(Channel, 1, AmplMaxChannels);
    return m_highPasses[size_t(c - 1)][size_t(std::clamp(Index, 1, std::max(1, GetHighPassCount())) - 1)];
}

const TAmplCtrl1::TLowPassEntry &TAmplCtrl1::LowPassEntry(int Channel, int Index) const
{
    const int c = std::clamp(Channel, 1, AmplMaxChannels);
    return m_lowPasses[size_t(c - 1)][size_t(std::clamp(Index, 1, std::max(1, GetLowPassCount())) - 1)];
}

// Side is the place within the module (1 or 2) and ChannelNo the row of corrected codes, so the
// two must belong together: channel 3 is side 1 of module 2. An empty table leaves the slot's
// former bits in place.
void TAmplCtrl1::SetChannelSide(int Side, const TAmplChannel &Channel, int ChannelNo)
{
    if (GetRangeCount() > 0) {
        const TRangeEntry &r = RangeEntry(ChannelNo, RangeIndexOf(Channel.Range));
        m_slot.SetPrex10(Side, r.Prex10);
        m_slot.SetPostx10A(Side, r.Postx10A);
        m_slot.SetPostx10B(Side, r.Postx10B);
        m_slot.SetPostAmpl(Side, r.PostAmpl);
    }
    if (GetHighPassCount() > 0) {
        const THighPassEntry &h = HighPassEntry(ChannelNo, HighPassIndexOf(Channel.HPass));
        m_slot.SetPreHPEnable(Side, h.PreHPEnable);
        m_slot.SetPreHPRaw(Side, h.PreHPRaw);
        m_slot.SetPreHPFact(Side, h.PreHPFact);
    }
    if (GetLowPassCount() > 0) {
        const TLowPassEntry &l = LowPassEntry(ChannelNo, LowPassIndexOf(Channel.LPass));
        m_slot.SetPostLPRaw(Side, l.PostLPRaw);
        m_slot.SetPostLPFact(Side, l.PostLPFact);
    }
}

// One slot object serves the modules in turn, so both sides are set again before each write;
// otherwise a module would get settings of the one before.
void TAmplCtrl1::ProgramChannels(const TAmplChannels &Channels)
{
    const int modules = ModuleCount();
    for (int m = 1; m <= modules; ++m) {
        const int o = 2 * m - 1;
        const int e = 2 * m;
        const TAmplChannel &odd = Channels[size_t(o - 1)];
        const TAmplChannel &even = Channels[size_t(e - 1)];
        // Checked first so that the text is not put together when this log level is off.
        if (GeneralData().LogMask & kLogADU)
            WriteDebugLine(kLogADU,
                           QStringLiteral("Program channels: ") + ChannelLogEntry(o, odd) + ChannelLogEntry(e, even));
        SetChannelSide(1, odd, o);
        SetChannelSide(2, even, e);
        m_slot.ClearAuxFlags();
        m_slot.SetInputMode(1, odd.Active ? 1 : 0);
        // With an odd channel count the last module's second side has no configured channel: with
        // 5 channels, channel 6 is switched off whatever its record says.
        m_slot.SetInputMode(2, e > m_channelCount ? 0 : (even.Active ? 1 : 0));
        Write(m, m_slot.Data());
    }
}

// Puts the channel under test into a measuring mode and the others into mode 0, with the same
// fixed gain and corners for all. The channel records are not touched, so ProgramAmplifier can
// program the recording settings again afterwards.
void TAmplCtrl1::ProgramImpedanceCheck(int Channel, bool Reference)
{
    // Only the log text depends on the callback: the loop below still runs, and Write drops the
    // images.
    if (HasWriteCallback())
        WriteDebugLine(kLogCDT, QStringLiteral("Program ampl. for imp. check C=") + QString::number(Channel) +
                                    QStringLiteral(", Ref=") + QString::number(Reference ? 1 : 0));
    else
        WriteDebugLine(kLogCDT, QStringLiteral("Program ampl. for imp. check skipped (no callback)"));
    // Reference makes a difference only when ModuleKind is set; otherwise mode 3 is used for both.
    const int mode = (!m_slot.ModuleKind() || Reference) ? 3 : 2;
    for (int m = 1; m <= ModuleCount(); ++m) {
        m_slot.ClearAuxFlags();
        for (int s = 1; s <= 2; ++s) {
            m_slot.SetInputMode(s, 2 * (m - 1) + s == Channel ? mode : 0);
            // Set directly on the slot, past the value tables and the corrections.
            m_slot.SetGain(s, 150);
            m_slot.SetHighPass(s, 70);
            m_slot.SetLowPass(s, 300);
        }
        Write(m, m_slot.Data());
    }
}

// ---- TAmplCtrl2

namespace {

// The switch flags of model 2's ranges and low passes, in the order of its values.
struct TRangeFlags2
{
    // A goes into byte 4 of the image, B and C into byte 7.
    bool A, B, C;
};
// Row i belongs to range index i + 1, so these rows must change together with the model's ranges.
constexpr std::array<TRangeFlags2, 4> kRangeFlags2 = {
    {{false, true, true}, {false, false, true}, {false, false, false}, {true, false, false}}};

struct TLowPassFlags2
{
    bool F1, F2, F3;
};
// Row i belongs to low-pass index i + 1, in the same way.
constexpr std::array<TLowPassFlags2, 5> kLowPassFlags2 = {
    {{true, true, true}, {false, true, true}, {true, false, true}, {false, false, true}, {false, false, false}}};

// This is a table index and not a value, so it depends on the order of the ranges; the two corners
// below are looked up by value.
constexpr int kRange2ForImpedance = 3; // 10 mV
constexpr float kHighPass2ForImpedance = 50;
constexpr float kLowPass2ForImpedance = 300;

} // namespace

TAmplCtrl2::TAmplCtrl2() : TAmplCtrl(2) {}

// Changes one bit of the image and keeps its neighbours; bit 0 is the lowest, so bit 3 has the
// mask 0x08. Values are put in uninverted, as WriteComplemented does the inversion.
void TAmplCtrl2::PutBit(int Byte, int BitNo, bool Value)
{
    const auto mask = uint8_t(1u << BitNo);
    if (Value)
        m_image[size_t(Byte)] |= mask;
    else
        m_image[size_t(Byte)] &= uint8_t(~mask);
}

// Mode 1 sets both bits, 2 the low one, 3 the high one, and any other mode clears both.
void TAmplCtrl2::SetInputMode(int Side, int Mode)
{
    const int high = Side == 1 ? 7 : 3;
    const int low = Side == 1 ? 6 : 2;
    PutBit(4, high, Mode == 1 || Mode == 3);
    PutBit(4, low, Mode == 1 || Mode == 2);
}

// Index 4 sets A alone, and index 3 clears the three flags. Side 1 uses bit 4 of byte 4 and bits 6
// and 7 of byte 7; side 2 uses bits 0, 4 and 5.
void TAmplCtrl2::SetRangeBits(int Side, int Index)
{
    const TRangeFlags2 &r = kRangeFlags2[size_t(std::clamp(Index, 1, int(kRangeFlags2.size())) - 1)];
    PutBit(4, Side == 1 ? 4 : 0, r.A);
    PutBit(7, Side == 1 ? 6 : 4, r.B);
    PutBit(7, Side == 1 ? 7 : 5, r.C);
}

// Codes the index as two flags and a three-bit step. The table must not be empty, or the clamp has
// no valid bounds, and must not exceed 15 entries, or the step turns negative.
void TAmplCtrl2::SetHighPassBits(int Side, int Index)
{
    const int i = std::clamp(Index, 1, GetHighPassCount());
    // Steps count down within each group: indices 2 to 9 give 7 to 0, and 10 to 15 give 5 to 0.
    const int step = i == 1 ? 0 : (i <= 9 ? 9 - i : 15 - i);
    PutBit(4, Side == 1 ? 5 : 1, i > 9);
    PutBit(5, Side == 1 ? 3 : 7, i > 1);
    const int first = Side == 1 ? 2 : 6; // step bit 0; bits 1 and 2 follow downwards
    // The step's lowest bit lands in the highest of its three places. Index 5 on side 1 has step
    // 4, which sets bit 0 of byte 5; with the flag in bit 3 the low half is 0x09.
    for (int b = 0; b < 3; ++b)
        PutBit(5, first - b, (step >> b) & 1);
}

// The three flags lie side by side in byte 6, in bits 7 to 5 for side 1 and 4 to 2 for side 2.
void TAmplCtrl2::SetLowPassBits(int Side, int Index)
{
    const TLowPassFlags2 &l = kLowPassFlags2[size_t(std::clamp(Index, 1, int(kLowPassFlags2.size())) - 1)];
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
    // Turned back so that PutBit finds plain values again: a byte of 0x09 goes out as 0xF6 and is
    // 0x09 afterwards. Byte 6 is sent as it stands.
    for (int b : {4, 5, 7})
        m_image[size_t(b)] = uint8_t(~m_image[size_t(b)]);
}

void TAmplCtrl2::ProgramChannels(const TAmplChannels &Channels)
{
    // Without a callback nothing is computed at all, and the image keeps its former content.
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
        // Starting from zero matters for inactive channels: SetInputMode is called only for active
        // ones, so the others keep cleared mode bits.
        m_image.fill(0);
        const int o = 2 * m - 1;
        const TAmplChannel &odd = Channels[size_t(o - 1)];
        const TAmplChannel &even = Channels[size_t(o)];
        if (GeneralData().LogMask & kLogADU)
            WriteDebugLine(kLogADU, QStringLiteral("Program channels: ") + entry(o, odd) + entry(o + 1, even));
        for (int s = 1; s <= 2; ++s) {
            const TAmplChannel &c = s == 1 ? odd : even;
            if (c.Active) SetInputMode(s, 1);
            // Filter and range bits are set for inactive channels too; only the input mode tells
            // them apart.
            SetHighPassBits(s, HighPassIndexOf(c.HPass));
            SetLowPassBits(s, LowPassIndexOf(c.LPass));
            SetRangeBits(s, RangeIndexOf(c.Range));
        }
        WriteComplemented(m);
    }
}

// Selects the channel under test by its input mode and gives both sides of each module the same
// range and corners. The channel records stay as they are, so a later ProgramAmplifier sends them
// again.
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
            // Channel 5 is met at module 3, side 1: 2 * 2 + 1. The other inputs keep the cleared
            // mode bits. A channel number outside the modules selects none.
            if (2 * (m - 1) + s == Channel) SetInputMode(s, Reference ? 2 : 3);
            // The corners go through the table, so the first entry at or above 50 Hz is used, or
            // the last if there is none.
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

// Any type other than 2 gives model 1, so the result is never null. LoadSettings is not called
// here; the caller needs it to take over the configured channel count.
std::unique_ptr<TAmplCtrl> CreateAmplCtrl(int AmplType)
{
    if (AmplType == 2) return std::make_unique<TAmplCtrl2>();
    return std::make_unique<TAmplCtrl1>();
}
