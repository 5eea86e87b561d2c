// The artificial eye as the recording's test signal: its settings come from the "ArtBio"
// section of the program ini (Pervane has no page for them); before every run it takes the
// current mode, and every lit segment answers with the set voltage, dark segments with nothing.

#include "perimetry/measure/measure_form.h"

#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"
#include "mfcommon/core/hardware/art_eye.h"
#include "mfcommon/windows/acquisition/core/test_erg_rules.h"

#include <algorithm>

namespace perimetry {

namespace {
const QString kArtBio = QStringLiteral("ArtBio");
constexpr int kFlatLine = 4;

double Number(const QString &Text, double Default)
{
    bool ok = false;
    const double value = Text.trimmed().toDouble(&ok);
    return ok ? value : Default;
}
} // namespace

void TfmMeasure::LoadArtBioSettings()
{
    TExtInifile *ini = GeneralData().ProgIni;
    if (!ini || !FSession->ArtEye()) return;
    FArtBioEnabled = ini->ReadBool(kArtBio, QStringLiteral("Enabled"), false);
    FAccDemo = ini->ReadBool(kArtBio, QStringLiteral("AccDemo"), false);
    const int wave = std::clamp(ini->ReadInteger(kArtBio, QStringLiteral("WaveForm"), 0), 0, kFlatLine);
    const bool shaped = wave != kFlatLine;
    FSession->ArtEye()->WaveForm = uint16_t(wave);
    FSession->ArtEye()->WaveLength =
        Number(ini->ReadString(kArtBio, QStringLiteral("WaveLength"), QStringLiteral("33")), 0) / 1000.0;
    FSession->ArtEye()->Waves = Number(ini->ReadString(kArtBio, QStringLiteral("Waves"), QStringLiteral("2")), 1);
    FArtVolts = Number(ini->ReadString(kArtBio, QStringLiteral("Voltage"), QStringLiteral("10000")), 0) / 1e9;
    // A flat line draws nothing: its segments have no amplitude.
    if (!shaped) FArtVolts = 0;
    const double impact = Number(ini->ReadString(kArtBio, QStringLiteral("Impact"), QStringLiteral("0")), 0);
    FSession->ArtEye()->InteractWindow = impact / 1000.0;
    auto item = [&](const char *Key, int Count) {
        const int index = ini->ReadInteger(kArtBio, QLatin1String(Key), 0);
        return index >= 0 && index < Count ? index : 0;
    };
    const mfwindows::TArtSignalLevels levels =
        mfwindows::ArtSignalLevels(FArtVolts, FRawData->GetSegmentCount(), item("Noise", 5), item("NeddleProb", 6),
                                   item("NeddleScale", 3), item("Hum", 6), item("SO-Scale", 11), impact > 0 && shaped);
    FSession->ArtEye()->NoiseAmplitude = levels.Noise;
    FSession->ArtEye()->SpikeProbability = levels.SpikeProbability;
    FSession->ArtEye()->SpikeAmplitude = levels.SpikeAmplitude;
    FSession->ArtEye()->HumFrequency = FRawData->GetPowerLineFrequency();
    FSession->ArtEye()->HumAmplitude = levels.Hum;
    FSession->ArtEye()->InteractScale = levels.InteractScale;
}

void TfmMeasure::SetArtSegmentAmplitude(int Segment, double Volts)
{
    if (Segment < 1 || Segment > kArtEyeSegments) return;
    FArtOverride[size_t(Segment - 1)] = Volts;
    FArtOverridden[size_t(Segment - 1)] = true;
}

void TfmMeasure::PrepareArtEye()
{
    if (!FSession->ArtEye()) return;
    // A mode the generator cannot follow leaves it as it was; it then stays silent or old.
    (void)FSession->ArtEye()->SetFromMode(FRawData->GetModeRecord());
    const uint64_t dark = DarkSet();
    for (int s = 1; s <= kArtEyeSegments; ++s) {
        const bool isDark = s < 64 && (dark & (uint64_t(1) << s));
        const double volts = FArtOverridden[size_t(s - 1)] ? FArtOverride[size_t(s - 1)] : FArtVolts;
        FSession->ArtEye()->Amplitudes[size_t(s - 1)] = isDark ? 0.0 : volts;
    }
}

} // namespace perimetry
