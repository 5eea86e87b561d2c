// The protocol document of the database export: how the multifocal examination was recorded
// and analysed.

#include "common/config/general_data.h"
#include "common/config/guarded_ini.h"
#include "common/ini/ext_inifile.h"
#include "common/xml/xml_protocol.h"
#include "mfcommon/core/hardware/stim_colors.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/core/record/scan_data.h"
#include "mfcommon/core/record/scan_storage_layout.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/exceptions.h"

#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kDefaultViewAngle = 28;
constexpr double kSloScreenHeight = 100;
constexpr int kDefaultScreenHeight = 310;
constexpr int kFallbackEyeDistance = 290;
constexpr int kFallbackHalfHeight = 300;
constexpr uint16_t kDartboardMonitor = 0x100;

// The initial values stand whenever StimulusGeometry can't work out a usable eye distance, so the
// protocol still gets plausible numbers.
struct TGeometry
{
    int64_t EyeDistance = kFallbackEyeDistance;
    int64_t HalfHeight = kFallbackHalfHeight;
    int64_t VAngle = 0;
};

// Derives the eye distance from half the screen height and the tangent of the view angle. With 28
// degrees and a height of 310 this is 155 / 0.5317, rounded to 292; VAngle then holds 28000, the
// angle in thousandths of a degree.
TGeometry StimulusGeometry(double ViewAngle, bool Slo)
{
    TGeometry g;
    // An angle of 0.01 or less, negative ones included, counts as not set. NaN fails this
    // comparison and passes through, so the checks for finite values below are needed: it gives
    // VAngle 0 and leaves the fallback distances.
    const double v = ViewAngle <= 0.01 ? kDefaultViewAngle : ViewAngle;
    g.VAngle = std::isfinite(v) ? Round(1000 * v) : 0;
    double h = kSloScreenHeight;
    // The configured monitor height applies only without the SLO, which uses its own fixed height;
    // with no system ini the default height stands in.
    if (!Slo && GeneralData().SysIni)
        h = GeneralData().SysIni->ReadInteger(QStringLiteral("Monitor"), QStringLiteral("ScreenHeight"),
                                              kDefaultScreenHeight);
    else if (!Slo)
        h = kDefaultScreenHeight;
    const double eye = (h / 2) / std::tan(std::numbers::pi * v / 180);
    // A view angle of 180 degrees or more, or a screen of no height, has no eye distance.
    if (std::isfinite(eye) && eye > 0 && h > 0) {
        g.EyeDistance = Round(eye);
        g.HalfHeight = Round(h);
    }
    return g;
}

// The zoom in percent, with a separate ini key for each of the two devices. Whatever the ini holds
// is limited to 20..100, so 150 gives 100 and 5 gives 20; without an ini the result is 100.
int CrtZoom(bool Slo)
{
    TExtInifile *ini = GeneralData().SysIni;
    if (!ini) return 100;
    const QString key = Slo ? QStringLiteral("SLOZoom") : QStringLiteral("Zoom");
    return std::clamp(GuardedReadOrAddInteger(*ini, QStringLiteral("CRT"), key, 100), 20, 100);
}

} // namespace

// Builds the XML tree section by section from the raw data and from this object's analysis state.
// Some values come from the live configuration instead, such as the SLO flag, the monitor height
// and the zoom, so the same recording can give a different protocol after a settings change.
// Several entries are written as constants.
std::unique_ptr<TXProtocol> TScanData::BuildProtocol()
{
    const TScanRawData &raw = *m_raw;
    const TMfMode &mode = raw.GetModeRecord();
    const bool slo = GeneralData().SLOEnabled;
    auto protocol =
        std::make_unique<TXProtocol>(nullptr, QStringLiteral("ZQ multifocal protocol file"), QStringLiteral("mfProt"));
    TXmlElement root = protocol->Root();
    // Only the low 16 bits of the code select the mode text; the Mode section below stores the
    // code in full.
    const QString modeText = ModeGen().ModeCodeToText(mode.Code & 0xFFFF, mode.Name);

    TXmlElement common = root.AddChild(QStringLiteral("Common"));
    common.WriteText(QStringLiteral("Desc"), modeText);
    common.WriteText(QStringLiteral("ShortName"), QStringLiteral("MF-Prog"));
    common.WriteInteger(QStringLiteral("Favorite"), 0);
    common.WriteText(QStringLiteral("CVersion"), DataVersion);
    common.WriteInteger(QStringLiteral("IsNormal"), ExtraFlag ? 1 : 0);

    TXmlElement m = root.AddChild(QStringLiteral("Mode"));
    m.WriteText(QStringLiteral("ModeDesc"), modeText);
    m.WriteText(QStringLiteral("Name"), mode.Name);
    m.WriteInteger(QStringLiteral("Code"), mode.Code);
    m.WriteInteger(QStringLiteral("RepCount"), mode.RepCount);
    m.WriteInteger(QStringLiteral("StimBlockLen"), mode.StimBlockLen);
    m.WriteInteger(QStringLiteral("StimS0"), mode.StimS0);
    m.WriteInteger(QStringLiteral("StimS1"), mode.StimS1);
    m.WriteInteger(QStringLiteral("SPerV"), mode.SamplesPerFrame);
    // The raw length in frames, by integer division: 154 samples at 16 per frame give 9. A mode
    // without samples per frame writes 0 instead of dividing by zero.
    m.WriteInteger(QStringLiteral("CorrFms"), mode.SamplesPerFrame > 0 ? raw.GetRawLength() / mode.SamplesPerFrame : 0);

    TXmlElement rec = root.AddChild(QStringLiteral("Recording"));
    // Frequencies are stored as integers in thousandths of a hertz, so 59.94 Hz becomes 59940 and
    // keeps its decimals.
    rec.WriteInteger(QStringLiteral("SyncFreq"), Round(1000.0 * double(raw.GetSyncFreq())));
    rec.WriteInteger(QStringLiteral("ArtLvlMin"), raw.ArtLvlMin);
    rec.WriteInteger(QStringLiteral("ArtLvlMax"), raw.ArtLvlMax);
    // For a check loaded without its takes this is the stored number of averaged takes, as
    // CountValidTakes falls back to it.
    rec.WriteInteger(QStringLiteral("AverageCnt"), raw.CountValidTakes());
    rec.WriteInteger(QStringLiteral("Powerfreq"), Round(1000.0 * double(raw.GetPowerFreq())));
    rec.WriteBool(QStringLiteral("AutoStart"), raw.AutoStart);
    rec.WriteInteger(QStringLiteral("AutoCycles"), 8);
    rec.WriteText(QStringLiteral("AutoPreFilter"), QString());
    rec.WriteBool(QStringLiteral("ExtractBio"), false);
    rec.WriteText(QStringLiteral("ElecImg"), QString());
    rec.WriteInteger(QStringLiteral("IRCam"), 0);
    rec.WriteInteger(QStringLiteral("RateSelect"), raw.RateSelect);
    rec.WriteInteger(QStringLiteral("PlotLen"), raw.GetRawLength());
    if (slo) {
        TXmlElement s = rec.AddChild(QStringLiteral("ZQSLO"));
        s.WriteInteger(QStringLiteral("SCL_dx"), raw.SloDx);
        s.WriteInteger(QStringLiteral("SCL_dy"), raw.SloDy);
        s.WriteInteger(QStringLiteral("SCL_sc"), raw.SloScale);
    }

    const TGeometry geometry = StimulusGeometry(raw.StimBlock.ViewAngle(), slo);
    TXmlElement stim = root.AddChild(QStringLiteral("Stimulus"));
    stim.WriteInteger(QStringLiteral("Device"), slo ? 1 : 0);
    stim.WriteInteger(QStringLiteral("CRTZoom"), CrtZoom(slo));
    stim.WriteInteger(QStringLiteral("Version"), raw.StimVersion);
    stim.WriteInteger(QStringLiteral("StEyeDist"), geometry.EyeDistance);
    stim.WriteInteger(QStringLiteral("StHalfHeight"), geometry.HalfHeight);
    stim.WriteInteger(QStringLiteral("StVAngle"), geometry.VAngle);
    stim.WriteInteger(QStringLiteral("Res"), raw.GetResolution());
    stim.WriteInteger(QStringLiteral("Pattern"), raw.StimBlock.Device() == kDartboardMonitor ? 1 : 0);
    stim.WriteInteger(QStringLiteral("CombCnt"), raw.GetSegmentCount());
    const double distortion = double(raw.StimBlock.Distortion());
    // Stored in thousandths, so 1.0 becomes 1000. A value that is not finite can't be rounded to
    // an integer and is written as 0.
    stim.WriteInteger(QStringLiteral("Distortion"), std::isfinite(distortion) ? Round(1000 * distortion) : 0);
    stim.WriteInteger(QStringLiteral("StimFlags"), 0);
    stim.WriteInteger(QStringLiteral("CombPatt"), 0);
    stim.WriteInteger(QStringLiteral("CombDiff"), 0);
    stim.WriteInteger(QStringLiteral("PattVariant"), 0);
    TMfMode current;
    ModeGen().GetCurrentMode(current);
    // Follows the mode that ModeGen() holds at the time of the call, not the recorded mode used
    // above.
    stim.WriteInteger(QStringLiteral("ScreenRes"), (current.Code & MfCode::VEP) ? 3 : 1);
    stim.WriteInteger(QStringLiteral("ShiftMode"), 0);
    stim.WriteInteger(QStringLiteral("ShiftTime"), 0);
    WriteStimColors(stim, TStimColorSet{0, raw.StimBlock.OnColor(), raw.StimBlock.OffColor(), raw.StimBlock.BgColor()});
    TXmlElement fix = stim.AddChild(QStringLiteral("Fixation"));
    fix.WriteInteger(QStringLiteral("Type"), 1);
    const auto &rgb = raw.Fixation.FixRGB;
    // Packs the colour with the first component in the lowest byte: 255, 128, 0 gives 255 + 32768
    // = 33023.
    fix.WriteInteger(QStringLiteral("Color"), rgb[0] + 256 * rgb[1] + 65536 * rgb[2]);
    fix.WriteInteger(QStringLiteral("Size"), raw.Fixation.FixSize);
    fix.WriteInteger(QStringLiteral("Comb"), raw.Fixation.FixPos);
    fix.WriteBool(QStringLiteral("Blink"), false);
    fix.WriteBool(QStringLiteral("Bold"), false);

    TXmlElement analyser = root.AddChild(QStringLiteral("Analyser"));
    analyser.WriteInteger(QStringLiteral("AnalyseMode"), m_analyseKind);
    analyser.WriteInteger(QStringLiteral("SourceIdx"), m_dataSource);
    // Channel numbers start at 1 and name the elements C1, C2 and so on, while the arrays start at
    // 0, hence c - 1 throughout the loop.
    for (int c : ScanStore::RecordedChannels(raw)) {
        TXmlElement channel = analyser.AddChild(QStringLiteral("C%1").arg(c));
        const auto &counters = ProcessingCounters[size_t(c - 1)];
        // The number after F is the index of the processing step. Counters of 0 are left out, so a
        // reader must take a missing F entry as 0; the formula and ChanBack are likewise written
        // only when set.
        for (int k = 0; k < kProcessingSteps; ++k)
            if (counters[size_t(k)] > 0) channel.WriteInteger(QStringLiteral("F%1").arg(k), counters[size_t(k)]);
        if (!ChannelFormula[size_t(c - 1)].isEmpty())
            channel.WriteText(QStringLiteral("Formula"), ChannelFormula[size_t(c - 1)]);
        if (ChanBack[size_t(c - 1)] != 0) channel.WriteInteger(QStringLiteral("ChanBack"), ChanBack[size_t(c - 1)]);
    }
    TXmlElement ranges = analyser.AddChild(QStringLiteral("SearchRanges"));
    ranges.WriteSingle(QStringLiteral("Sta"), m_ranges.StartA);
    ranges.WriteSingle(QStringLiteral("Sea"), m_ranges.EndA);
    ranges.WriteSingle(QStringLiteral("Stb"), m_ranges.StartB);
    ranges.WriteSingle(QStringLiteral("Seb"), m_ranges.EndB);
    ranges.WriteSingle(QStringLiteral("Stc"), m_ranges.StartC);
    ranges.WriteSingle(QStringLiteral("Sec"), m_ranges.EndC);
    ranges.WriteSingle(QStringLiteral("Del"), m_ranges.Delta);

    // Unselected channels are written too, with Active false. GetChannelRecord raises EListError
    // above its last record, so TAmplNode::ChannelCount must not exceed kAmplChannels.
    std::array<TAmplChannel, TAmplNode::ChannelCount> channels;
    for (int c = 1; c <= TAmplNode::ChannelCount; ++c) {
        const TAmplChanRec &record = raw.GetChannelRecord(c);
        TAmplChannel &channel = channels[size_t(c - 1)];
        channel.Name = record.Name;
        channel.Active = record.Selected != 0;
        channel.Range = record.VMax;
        channel.HPass = record.FLow;
        channel.LPass = record.FHigh;
    }
    TAmplNode(*protocol, root).WriteChannels(channels);
    return protocol;
}

// Builds the protocol anew on each call, so the stream gets the state of this moment. Both a
// failed and a partial write differ from the full byte count and raise an exception; bytes already
// written stay in the stream.
void TScanData::WriteProtocolStream(QIODevice &Stream)
{
    const QByteArray text = BuildProtocol()->SaveToUtf16();
    if (Stream.write(text) != text.size())
        throw Exception(QStringLiteral("Protocol stream not written: ") + Stream.errorString());
}
