/*
 * Reads, writes, compares and presets tables of amplifier channels kept in ini sections, with one
 * key per field and channel. Reading takes each field from its key or from a default, so a missing
 * section still gives a complete table. Writing a whole table erases the section first and then
 * stores the channels one by one. Channel numbers count from 1 and are lowered by one to index the
 * table.
 */
#include "devices/amplifier/ampl_channels.h"

#include "common/ini/ini_file.h"
#include "platform/delphi/format.h"

#include <algorithm>

namespace {

// Both lengths are applied on reading; writing stores the texts as they are.
constexpr int kNameLength = 10;
constexpr int kRLCodeLength = 2;

QString SectionOrDefault(const QString &Section)
{
    return Section.isEmpty() ? QStringLiteral("Amplifier") : Section;
}

// For example "Range" and 3 give "Range3".
QString Key(const char *Name, int N)
{
    return QLatin1String(Name) + QString::number(N);
}

QString DefaultName(int N)
{
    return QStringLiteral("C") + QString::number(N);
}

// The seven significant digits a single holds, so that a corner of 1.25 Hz or 12.5 Hz reads
// back as it was set; the short display texts would round it on every save.
QString StoredFloat(float Value)
{
    return FloatToStrF(Value, TFloatFormat::ffGeneral, 7, 0);
}

// Reading and writing a single channel do nothing for a number this refuses, which keeps the table
// index in bounds.
bool ValidNumber(int N)
{
    return N >= 1 && N <= AmplMaxChannels;
}

} // namespace

int AmplChannelMask(const TAmplChannels &Channels, int Count)
{
    // With channels 1 and 3 active the mask is 1 + 4 = 5. A Count above the table's size is cut to
    // it, and one of 0 or less gives 0.
    int mask = 0;
    for (int n = 1; n <= std::min(Count, AmplMaxChannels); ++n)
        if (Channels[size_t(n - 1)].Active) mask |= 1 << (n - 1);
    return mask;
}

bool AmplChannelsDiffer(const TAmplChannels &A, const TAmplChannels &B, int Count)
{
    // The numbers are compared exactly, so even a difference in the last digit counts as a change.
    // Channels after Count are ignored.
    for (int n = 1; n <= std::min(Count, AmplMaxChannels); ++n) {
        const TAmplChannel &a = A[size_t(n - 1)];
        const TAmplChannel &b = B[size_t(n - 1)];
        if (a.Name != b.Name || a.Active != b.Active || a.Range != b.Range || a.HPass != b.HPass || a.LPass != b.LPass)
            return true;
    }
    return false;
}

void SetDefaultAmplChannels(TAmplChannels &Channels, float Range, float LPass, float HPass)
{
    for (int n = 1; n <= AmplMaxChannels; ++n) {
        TAmplChannel &c = Channels[size_t(n - 1)];
        c.Name = DefaultName(n);
        // Channel 1 alone starts switched on, the same rule ReadAmplChannel uses for a missing
        // key.
        c.Active = n == 1;
        c.Range = Range;
        c.LPass = LPass;
        c.HPass = HPass;
        c.RLCode.clear();
    }
}

void ReadAmplChannel(int N, const TCustomIniFile &Ini, const QString &Section, float Range, float LPass, float HPass,
                     TAmplChannels &Channels)
{
    if (!ValidNumber(N)) return;
    const QString section = SectionOrDefault(Section);
    TAmplChannel &c = Channels[size_t(N - 1)];
    // -1 stands for a missing key, which leaves channel 1 on and the others off. Otherwise a value
    // above 0 means on.
    const int enabled = Ini.ReadInteger(section, Key("Enbl", N), -1);
    c.Active = enabled == -1 ? N == 1 : enabled > 0;
    c.Name = Ini.ReadString(section, Key("Name", N), DefaultName(N)).left(kNameLength);
    c.Range = float(Ini.ReadFloat(section, Key("Range", N), Range));
    c.HPass = float(Ini.ReadFloat(section, Key("HPass", N), HPass));
    c.LPass = float(Ini.ReadFloat(section, Key("LPass", N), LPass));
    c.RLCode = Ini.ReadString(section, Key("RLCod", N), QString()).left(kRLCodeLength);
}

void ReadAmplChannels(const TCustomIniFile &Ini, const QString &Section, TAmplChannels &Channels, float Range,
                      float LPass, float HPass)
{
    SetDefaultAmplChannels(Channels, Range, LPass, HPass);
    for (int n = 1; n <= AmplMaxChannels; ++n)
        ReadAmplChannel(n, Ini, Section, Range, LPass, HPass, Channels);
}

// Replaces the keys of this one channel and leaves the rest of the section alone, unlike
// WriteAmplChannels.
void WriteAmplChannel(int N, TCustomIniFile &Ini, const QString &Section, const TAmplChannels &Channels)
{
    if (!ValidNumber(N)) return;
    const QString section = SectionOrDefault(Section);
    const TAmplChannel &c = Channels[size_t(N - 1)];
    Ini.WriteBool(section, Key("Enbl", N), c.Active);
    Ini.WriteString(section, Key("Name", N), c.Name);
    Ini.WriteString(section, Key("Range", N), StoredFloat(c.Range));
    Ini.WriteString(section, Key("HPass", N), StoredFloat(c.HPass));
    Ini.WriteString(section, Key("LPass", N), StoredFloat(c.LPass));
    Ini.WriteString(section, Key("RLCod", N), c.RLCode);
}

void WriteAmplChannels(TCustomIniFile &Ini, const QString &Section, const TAmplChannels &Channels)
{
    // Everything in the section goes, including keys that are not part of the channel table.
    Ini.EraseSection(SectionOrDefault(Section));
    for (int n = 1; n <= AmplMaxChannels; ++n)
        WriteAmplChannel(n, Ini, Section, Channels);
}
