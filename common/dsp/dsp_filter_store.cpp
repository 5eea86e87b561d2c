/*
 * Reads, writes and seeds the named filter sections of an ini file. Both public readers hand their
 * ini object to one template, so a file opened for editing and a copy held in memory obey the same
 * limits and defaults. Writing covers equalizer settings alone, and the seeding routine goes
 * through the same writer. No filter is cached here: the caller owns the ini object and passes it,
 * with a section name, to the readers and the writer.
 */
#include "common/dsp/dsp_filter_store.h"

#include "common/config/general_data.h"
#include "common/dsp/dsp_filter_design.h"
#include "common/files/file_utils.h"
#include "common/files/path_names.h"
#include "common/ini/ext_inifile.h"

#include <vector>

namespace {
const QString kFileName = QStringLiteral("dsp_filt.ini");

// Fixed notation with three decimals, so 10 is stored as 10.000 and anything finer than a
// thousandth is lost on saving.
void WriteThreeDecimals(TExtInifile &ini, const QString &section, const QString &key, double value)
{
    ini.WriteFloatF(section, key, value, TFloatFormat::ffFixed, 15, 3);
}
} // namespace

const QStringList &DspUnits()
{
    static const QStringList units{QStringLiteral("V"), QStringLiteral("mV"), QStringLiteral("\u00b5V"),
                                   QStringLiteral("nV")};
    return units;
}

QString DspFilterFileName()
{
    return ExistingNameIn(GeneralData().BasePath, kFileName);
}

std::unique_ptr<TExtInifile> OpenDspFilterIni(const QString &fileName)
{
    auto ini = std::make_unique<TExtInifile>(fileName);
    ini->SetReadOnly(IsReadOnlyFile(fileName));
    return ini;
}

namespace {
// Both kinds of file share the float and range rules.
template <typename TIni> TDspFilterParams ReadParams(const TIni &ini, const QString &name)
{
    TDspFilterParams p;
    p.Type = ini.ReadInteger(name, QStringLiteral("Type"), DspFilterTypeEqualizer);
    p.EqDb = ini.ReadIntegerInRange(name, QStringLiteral("EqDb"), 3, 200, 30);
    p.EqCount = ini.ReadIntegerInRange(name, QStringLiteral("EqCount"), 2, MaxEqBands, 5);
    p.EqFreq1 = ini.ReadFloatInRange(name, QStringLiteral("EqFreq1"), 0, 10000, 10);
    p.EqFreq2 = ini.ReadFloatInRange(name, QStringLiteral("EqFreq2"), 0, 10000, 50);
    // Keeps the second frequency above the first. With EqFreq1 at 60 and no EqFreq2 in the
    // section, the default 50 gives a difference of -10, so EqFreq2 becomes 62.
    if (p.EqFreq2 - p.EqFreq1 < 0.1) p.EqFreq2 = p.EqFreq1 + 2;

    // Older files hold the range under the keys that were written, FreqVon and FreqBis.
    const bool current =
        ini.ValueExists(name, QStringLiteral("FreqFr")) || ini.ValueExists(name, QStringLiteral("FreqTo"));
    const QString fromKey = current ? QStringLiteral("FreqFr") : QStringLiteral("FreqVon");
    const QString toKey = current ? QStringLiteral("FreqTo") : QStringLiteral("FreqBis");
    p.FreqFr = ini.ReadFloatInRange(name, fromKey, 0, 10000, 0);
    // The lower limit is built from the FreqFr just read, so the two reads cannot change places;
    // with FreqFr at 20 the smallest FreqTo accepted is 21.
    p.FreqTo = ini.ReadFloatInRange(name, toKey, p.FreqFr + 1, 10000, 110);

    p.Steps = ini.ReadIntegerInRange(name, QStringLiteral("Steps"), 20, 10000, 400);
    p.Peaks = ini.ReadIntegerInRange(name, QStringLiteral("Peaks"), 0, 1000, 3);
    p.ME = ini.ReadString(name, QStringLiteral("ME"), QStringLiteral("V"));
    // An unknown unit turns into volts, which lets the form look up p.ME in DspUnits() and find an
    // index.
    if (!DspUnits().contains(p.ME)) p.ME = QStringLiteral("V");
    p.FFT = ini.ReadBool(name, QStringLiteral("FFT"), true);
    p.DFT = ini.ReadBool(name, QStringLiteral("DFT"), false);
    p.EqTracks = ini.ReadString(name, QStringLiteral("EqTracks"), QString());

    p.BpCFreq = ini.ReadFloat(name, QStringLiteral("BpCFreq"), 60);
    p.BpTBW1 = ini.ReadFloat(name, QStringLiteral("BpTBW1"), 1);
    p.BpTBW2 = ini.ReadFloat(name, QStringLiteral("BpTBW2"), 1);
    p.BpTBand = ini.ReadFloat(name, QStringLiteral("BpTBand"), 1);
    // BpDb stays empty unless the text is an integer, so a missing key remains distinct from a
    // stored 0.
    int db = 0;
    if (TryStrToInt(ini.ReadString(name, QStringLiteral("BpDb"), QString()), db)) p.BpDb = db;
    return p;
}
} // namespace

TDspFilterParams ReadDspFilterParams(const TExtInifile &ini, const QString &name)
{
    return ReadParams(ini, name);
}

TDspFilterParams ReadDspFilterParams(const TExtMemInifile &ini, const QString &name)
{
    return ReadParams(ini, name);
}

void EnsureDspDefaultFilter(TExtInifile &ini)
{
    QStringList names;
    ini.ReadSections(names);
    if (!names.isEmpty()) return;
    TDspFilterParams p;
    // One zero per band, five with the default EqCount.
    p.EqTracks = FormatEqTracks(std::vector<int>(size_t(p.EqCount), 0));
    WriteDspFilterParams(ini, QStringLiteral("DSP"), p);
}

void WriteDspFilterParams(TExtInifile &ini, const QString &name, const TDspFilterParams &p)
{
    // p.Type is not consulted: whatever the caller passes is stored as an equalizer.
    ini.WriteInteger(name, QStringLiteral("Type"), DspFilterTypeEqualizer);
    ini.WriteInteger(name, QStringLiteral("EqDb"), p.EqDb);
    ini.WriteInteger(name, QStringLiteral("EqCount"), p.EqCount);
    WriteThreeDecimals(ini, name, QStringLiteral("EqFreq1"), p.EqFreq1);
    WriteThreeDecimals(ini, name, QStringLiteral("EqFreq2"), p.EqFreq2);
    WriteThreeDecimals(ini, name, QStringLiteral("FreqFr"), p.FreqFr);
    WriteThreeDecimals(ini, name, QStringLiteral("FreqTo"), p.FreqTo);
    // Once FreqFr and FreqTo are written, ReadParams no longer looks at the old pair, so removing
    // it loses nothing.
    for (const QString &old : {QStringLiteral("FreqVon"), QStringLiteral("FreqBis")})
        if (ini.ValueExists(name, old)) ini.DeleteKey(name, old);
    ini.WriteInteger(name, QStringLiteral("Steps"), p.Steps);
    ini.WriteInteger(name, QStringLiteral("Peaks"), p.Peaks);
    ini.WriteString(name, QStringLiteral("ME"), p.ME);
    ini.WriteBool(name, QStringLiteral("FFT"), p.FFT);
    ini.WriteBool(name, QStringLiteral("DFT"), p.DFT);
    ini.WriteString(name, QStringLiteral("EqTracks"), p.EqTracks);
}
