// The examination as the database export takes it: a binary data stream of every step and the
// XML protocol of the program.

#include "common/config/general_data.h"
#include "common/xml/xml_protocol.h"
#include "fullfield/model/acuity/acuity.h"
#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/model/storage/port_blobs.h"
#include "platform/delphi/delphi_math.h"

#include <QIODevice>

using namespace PortBlobs;

namespace {

// These words separate the parts of the data stream. The head word opens the stream, followed by
// the number of steps, and opens each step block too, followed by the step number; the end word
// closes a step block and not the stream.
constexpr int32_t kStreamHead = 100;
constexpr int32_t kStepCurves = 101;
constexpr int32_t kStepSlots = 102;
constexpr int32_t kStepMarkers = 103;
constexpr int32_t kStepEnd = 199;
constexpr double kMicrosPerVolt = 1e6;
// The frequency is exported as a whole number with two decimals kept: 59.94 becomes 5994.
constexpr double kSyncFreqScale = 100;

// Amplitudes go into the protocol as whole microvolts, so 0.0025 gives 2500 and anything finer is
// rounded away. The product is formed in double, because the factor is one.
int Micro(float Volts)
{
    return int(Round(Volts * kMicrosPerVolt));
}

// Only 0 and 1 have letters of their own; every other value is written as T.
QString PhaseLetter(uint8_t Mode)
{
    return Mode == 0 ? QStringLiteral("R") : Mode == 1 ? QStringLiteral("D") : QStringLiteral("T");
}

// The exponent stands before the unit, so -6 and "V" give "-6/V".
QString RangeText(int Exponent, const QString &Unit)
{
    return QString::number(Exponent) + QLatin1Char('/') + Unit;
}

// Node is the group's own element, already added by the caller; the settings go directly into it
// and the lists into child elements. Element and key names count from 1 while the arrays count
// from 0, hence the i - 1 in the loops. Lists with unused places skip them but keep the numbering.
void WriteGroupXml(TXmlElement Node, const QString &Name, const TEvalGrp &Group)
{
    Node.WriteText(QStringLiteral("Name"), Name);
    Node.WriteText(QStringLiteral("Description"), Group.Description);
    Node.WriteInteger(QStringLiteral("MasterStep"), Group.MasterStep);
    Node.WriteInteger(QStringLiteral("GroupNormal"), Micro(Group.GroupNormal));
    Node.WriteInteger(QStringLiteral("YPrintGrid"), Micro(Group.YPrintGrid));
    Node.WriteInteger(QStringLiteral("SpecPrintVMax"), Micro(Group.SpecPrintVMax));
    Node.WriteInteger(QStringLiteral("ScaleType"), Group.ScaleType);
    Node.WriteInteger(QStringLiteral("PrintGrid"), Group.PrintGrid);
    Node.WriteInteger(QStringLiteral("SpecLayout"), Group.SpecLayout);
    Node.WriteInteger(QStringLiteral("DimX"), Group.DimX);
    Node.WriteInteger(QStringLiteral("DimY"), Group.DimY);
    Node.WriteInteger(QStringLiteral("SDimX"), Group.SDimX);
    Node.WriteInteger(QStringLiteral("SDimY"), Group.SDimY);
    Node.WriteText(QStringLiteral("LeftColNm"), Group.LeftColNm);
    Node.WriteText(QStringLiteral("RightColNm"), Group.RightColNm);
    Node.WriteBool(QStringLiteral("PrintNormVals"), Group.PrintNormVals);
    Node.WriteBool(QStringLiteral("PrintParams"), Group.PrintParams);
    Node.WriteBool(QStringLiteral("PrintFFT"), Group.PrintFFT);
    Node.WriteBool(QStringLiteral("PageBreak"), Group.PageBreak);
    Node.WriteBool(QStringLiteral("RefPlots"), Group.RefPlots);
    Node.WriteBool(QStringLiteral("RefTags"), Group.RefTags);
    Node.WriteBool(QStringLiteral("ShowSNR"), Group.ShowSNR);
    Node.WriteBool(QStringLiteral("EqualScale"), Group.EqualScale);
    Node.WriteBool(QStringLiteral("ValTabByRow"), Group.ValTabByRow);
    Node.WriteInteger(QStringLiteral("EvalViewPerc"), Group.EvalViewPerc);
    Node.WriteInteger(QStringLiteral("PrintViewPerc"), Group.PrintViewPerc);
    Node.WriteText(QStringLiteral("PhaseMode"), PhaseLetter(Group.PhaseMode));

    TXmlElement steps = Node.AddChild(QStringLiteral("GrpSteps"));
    steps.WriteInteger(QStringLiteral("StepCnt"), Group.StepCount);
    // The second bound keeps the index within MaxSteps even when StepCount is larger.
    for (int i = 1; i <= Group.StepCount && i <= TEvalGrp::MaxSteps; ++i)
        steps.WriteInteger(QStringLiteral("Step") + QString::number(i), Group.StepNo[size_t(i - 1)]);

    TXmlElement chans = Node.AddChild(QStringLiteral("GrpChans"));
    // All curve places are written, used or not, so the protocol has the same GChan elements for
    // every group.
    for (int i = 1; i <= TEvalGrp::MaxCurves; ++i) {
        const size_t k = size_t(i - 1);
        TXmlElement chan = chans.AddChild(QStringLiteral("GChan") + QString::number(i));
        chan.WriteInteger(QStringLiteral("SplitR"), Group.SplitR[k]);
        chan.WriteInteger(QStringLiteral("SplitL"), Group.SplitL[k]);
        chan.WriteText(QStringLiteral("TypCurve"), Group.TypCurve[k]);
        chan.WriteInteger(QStringLiteral("PrintCol"), Group.PCol[k]);
        chan.WriteBool(QStringLiteral("Hide"), Group.Hide[k]);
    }

    TXmlElement values = Node.AddChild(QStringLiteral("GrpValues"));
    for (int i = 1; i <= TEvalGrp::MaxGroupValues; ++i) {
        const TGrpValDef &v = Group.GroupVal[size_t(i - 1)];
        // Inactive values leave gaps in the numbering: with places 1 and 3 active, the elements
        // are GValue1 and GValue3. A value thus keeps its place in the group, which Idx repeats.
        if (!v.Active) continue;
        TXmlElement value = values.AddChild(QStringLiteral("GValue") + QString::number(i));
        value.WriteInteger(QStringLiteral("Idx"), i);
        value.WriteText(QStringLiteral("ID"), v.ID);
        value.WriteText(QStringLiteral("Ref1"), v.Ref1);
        value.WriteText(QStringLiteral("Ref2"), v.Ref2);
        value.WriteText(QStringLiteral("Normal"), v.Normal);
        value.WriteText(QStringLiteral("Unit"), v.Unit);
        value.WriteText(QStringLiteral("Formula"), v.Formula);
        value.WriteInteger(QStringLiteral("C1"), v.C1);
        value.WriteInteger(QStringLiteral("C2"), v.C2);
        value.WriteInteger(QStringLiteral("Op"), v.Op);
    }

    TXmlElement calc = Node.AddChild(QStringLiteral("CalcCurves"));
    // The two view flags are written only when at least one curve has a name; the CalcCurves
    // element is there in either case, possibly empty.
    bool anyCurve = false;
    for (int i = 1; i <= TEvalGrp::MaxCalcPlots; ++i) {
        const TCalcPlotData &plot = Group.CalcPlots[size_t(i - 1)];
        // An empty name marks an unused place, even if a formula is set.
        if (plot.Name.isEmpty()) continue;
        anyCurve = true;
        TXmlElement curve = calc.AddChild(QStringLiteral("CCurve") + QString::number(i));
        curve.WriteInteger(QStringLiteral("Idx"), i);
        curve.WriteText(QStringLiteral("Name"), plot.Name);
        curve.WriteText(QStringLiteral("Formula"), plot.Formula);
        curve.WriteInteger(QStringLiteral("ChanMask"), plot.ChanMask);
    }
    if (anyCurve) {
        calc.WriteBool(QStringLiteral("SpecView"), Group.SpecView);
        calc.WriteBool(QStringLiteral("SpecPrint"), Group.SpecPrint);
    }

    TXmlElement vops = Node.AddChild(QStringLiteral("ValuesOverPoints"));
    // Diagrams are fetched from index 0, unlike groups and steps, while their elements start at
    // VoP1.
    for (int d = 0; d < Group.GetDiagCount(); ++d) {
        const TVoPDef &diagram = *Group.GetDiagram(d);
        TXmlElement vop = vops.AddChild(QStringLiteral("VoP") + QString::number(d + 1));
        vop.WriteText(QStringLiteral("Name"), Group.GetDiagramName(d));
        vop.WriteText(QStringLiteral("PName"), diagram.PName);
        vop.WriteText(QStringLiteral("PRange"), RangeText(diagram.PExp, diagram.PUnit));
        vop.WriteText(QStringLiteral("VRange"), RangeText(diagram.VExp, diagram.VUnit));
        vop.WriteInteger(QStringLiteral("ParCnt"), diagram.ParCnt);
        vop.WriteInteger(QStringLiteral("SerCnt"), diagram.SerCnt);
        vop.WriteBool(QStringLiteral("Print"), diagram.Print);
        TXmlElement params = vop.AddChild(QStringLiteral("Params"));
        // The loop follows the stored list and not ParCnt, so the number of P elements can differ
        // from the ParCnt written above.
        for (int p = 1; p <= int(diagram.Params.size()); ++p) {
            const TVoPDef::TParam &param = diagram.Params[size_t(p - 1)];
            TXmlElement node = params.AddChild(QStringLiteral("P") + QString::number(p));
            node.WriteSingle(QStringLiteral("V1"), param.Para);
            node.WriteSingle(QStringLiteral("V2"), param.VMin);
            node.WriteSingle(QStringLiteral("V3"), param.VMax);
            node.WriteSingle(QStringLiteral("V4"), param.Mean);
        }
        TXmlElement series = vop.AddChild(QStringLiteral("Series"));
        for (int s = 1; s <= diagram.SerCnt; ++s)
            for (int p = 1; p <= diagram.ParCnt; ++p) {
                // The entries of all series lie in one list, series after series, with ParCnt
                // entries each. For series 2, parameter 3 and ParCnt 5 the index is 5 + 2 = 7,
                // written under the keys S2_I3 and S2_V3.
                const size_t index = size_t((s - 1) * diagram.ParCnt + (p - 1));
                // A list shorter than SerCnt times ParCnt simply leaves out the keys of the
                // missing entries.
                if (index >= diagram.Series.size()) continue;
                const TVoPDef::TSeriesEntry &entry = diagram.Series[index];
                const QString key = QStringLiteral("S%1_").arg(s);
                series.WriteInteger(key + QStringLiteral("I") + QString::number(p), entry.Curve);
                series.WriteText(key + QStringLiteral("V") + QString::number(p), entry.Value);
            }
    }
}

} // namespace

// The whole stream is gathered in memory and handed over in a single write, so an exception while
// building it leaves Stream untouched. Each step block carries its number, channel and sample
// counts, curves, slots, markers and the counts per channel, in this fixed order.
void TPortData::WriteDataStream(QIODevice &Stream)
{
    TBlobWriter w;
    w.Int(kStreamHead);
    w.Int(GetStepCount());
    // This count comes from the general settings and not from the step, so every step block has an
    // equal number of count pairs at its end.
    const int channelCount = GeneralData().ChannelCount;
    for (int n = 1; n <= GetStepCount(); ++n) {
        // Each step is made the current one before its data are taken; the last step is still
        // current when the method returns.
        SetCurrentStep(n);
        const TTestSet &step = *GetStep(n);
        const std::vector<int> channels = ActiveChannels(step);
        w.Int(kStreamHead);
        w.Int(n);
        // The channel and sample counts must precede the curves, as a reader needs both to know
        // their length: 2 channels with 100 samples give 2 * 2 * 400 = 1600 bytes after the curve
        // word.
        w.Int(int32_t(channels.size()));
        w.Int(step.SampleCount());
        w.Int(kStepCurves);
        WriteCurves(w, step, channels);
        w.Int(kStepSlots);
        // Slot data are written here regardless of SaveRaw, which decides about them only in the
        // database row. The layout is the same as in the Plots blob.
        WriteCountedSlots(w, step, channels);
        w.Int(kStepMarkers);
        WriteMarkers(w, step);
        w.Int(channelCount);
        for (int c = 1; c <= channelCount; ++c) {
            const TStepChannel *channel = step.Channel(c);
            // A channel the step does not have still gets its two zeros, so the pairs stay
            // countable. The values blob of the row, by contrast, holds only the sweep count here.
            w.Int(channel ? channel->SweepCount : 0);
            w.Int(channel ? channel->RejectCount : 0);
        }
        w.Int(kStepEnd);
    }
    Stream.write(w.Bytes());
}

// The protocol is built from the record as it stands; groups, steps and patient parameters are
// added under one root in a fixed order. The caller owns the result.
std::unique_ptr<TXProtocol> TPortData::BuildProtocol()
{
    auto protocol =
        std::make_unique<TXProtocol>(nullptr, QStringLiteral("ZQ DAVIdidi protocol file"), QStringLiteral("PortProt"));
    TXmlElement root = protocol->Root();

    // An empty class is derived on demand and stays in the record, so building the protocol can
    // change the record's state.
    if (CheckClass.isEmpty()) DeriveCheckClass();
    TXmlElement common = root.AddChild(QStringLiteral("Common"));
    common.WriteText(QStringLiteral("Desc"), Description);
    common.WriteText(QStringLiteral("ShortName"), ShortName);
    common.WriteText(QStringLiteral("NormalFile"), NormalFile);
    common.WriteInteger(QStringLiteral("Favorite"), Favorite);
    common.WriteInteger(QStringLiteral("AnalyseMode"), AnalyseMode);
    common.WriteText(QStringLiteral("CheckClass"), CheckClass);

    TXmlElement automation = root.AddChild(QStringLiteral("Automation"));
    automation.WriteBool(QStringLiteral("AutoRestart"), AutoRestart);
    automation.WriteInteger(QStringLiteral("CyclePause"), CyclePause);
    automation.WriteInteger(QStringLiteral("Cycles"), Cycles);

    TXmlElement device = root.AddChild(QStringLiteral("Device"));
    device.WriteText(QStringLiteral("Name"), DeviceName);
    device.WriteInteger(QStringLiteral("Version"), DeviceVersion);
    device.WriteInteger(QStringLiteral("SyncFreq"), Round(double(FrameFrequency()) * kSyncFreqScale));
    device.WriteInteger(QStringLiteral("MonResX"), MonResX);
    device.WriteInteger(QStringLiteral("MonResY"), MonResY);

    // A record without acuity data gets no such element. The two limits are written only for a
    // manual result, so a reader has to look at Manual first.
    if (Acuity) {
        TXmlElement acuity = root.AddChild(QStringLiteral("Okulat"));
        acuity.WriteBool(QStringLiteral("Manual"), Acuity->Manual);
        if (Acuity->Manual) {
            acuity.WriteSingle(QStringLiteral("cpd"), Acuity->ManualLimit);
            acuity.WriteSingle(QStringLiteral("y0"), Acuity->ManualIntercept);
        }
    }

    TXmlElement groups = root.AddChild(QStringLiteral("Groups"));
    groups.WriteInteger(QStringLiteral("Count"), GetGroupCount());
    // Groups count from 1 in both the record and the element names, and GetGroup must give a group
    // for each number up to the count because it is dereferenced directly.
    for (int g = 1; g <= GetGroupCount(); ++g)
        WriteGroupXml(groups.AddChild(QStringLiteral("Group") + QString::number(g)), GetGroupName(g), *GetGroup(g));

    TXmlElement steps = root.AddChild(QStringLiteral("Steps"));
    // Count covers all steps, including the calculated ones skipped below. Of four steps with the
    // third calculated, Count is 4 and the elements are Step_1, Step_2 and Step_4, so a reader
    // cannot expect an element for every number.
    steps.WriteInteger(QStringLiteral("Count"), GetStepCount());
    for (int n = 1; n <= GetStepCount(); ++n) {
        TTestSet &step = *GetStep(n);
        if (step.IsCalculated) continue;
        step.WriteXml(*protocol, steps.AddChild(QStringLiteral("Step_") + QString::number(n)));
    }

    WritePatParamsToXml(root);
    return protocol;
}

// The protocol is built anew on each call and lives only until the write is done. The text goes
// out as UTF-16, unlike the program and step texts of the database row, which are UTF-8.
void TPortData::WriteProtocolStream(QIODevice &Stream)
{
    Stream.write(BuildProtocol()->SaveToUtf16());
}
