// The extended text export: steps, amplifier channels, groups and, by option, results,
// markers and single-sweep traces of the whole examination.

#include "common/config/general_data.h"
#include "common/stimdevs/stim_devs.h"
#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/step_codes.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/print/port_print.h"
#include "records/print/csv_numbers.h"

#include <algorithm>

namespace {
const QChar kSep = QLatin1Char(';');

QString StepId(int Step)
{
    return QLatin1Char('S') + QString::number(Step);
}

// Step 2, channel 3 gives "S2C3". The amplifier and group sections use this ID as it is; results
// append R and traces T with a slot number, so rows of different sections can be matched.
QString ChannelId(int Step, int Channel)
{
    return StepId(Step) + QLatin1Char('C') + QString::number(Channel);
}

// A slot counts when its first three samples are all non-zero.
bool SlotFilled(const std::vector<float> &Slot)
{
    // Guards the three reads below; a shorter slot counts as empty.
    if (Slot.size() < 3) return false;
    return Slot[0] != 0 && Slot[1] != 0 && Slot[2] != 0;
}

// Every sample as one more field.
void AppendSamples(QString &Line, const float *Samples, int Count)
{
    // Only a size hint that spares repeated growth of a long line; a wrong estimate does no harm
    // to the text.
    Line.reserve(Line.size() + qsizetype(Count) * 12);
    for (int i = 0; i < Count; ++i) {
        Line += kSep;
        // Without samples the line still gets Count zeros, so its number of fields stays the same.
        Line += CsvExponent4(Samples ? double(Samples[i]) : 0.0);
    }
}

// Gives 0 when there is no device list or the step's device is not in it.
int DeviceIdOf(const TTestSet &Step)
{
    const TStimDevs *devices = GeneralData().StimDevs;
    const TStimDev *device = devices ? devices->GetDev(Step.StimDevice()) : nullptr;
    return device ? device->DevId : 0;
}

// Without a device list the name is empty, but the caller still writes its field.
QString DeviceNameOf(const TTestSet &Step)
{
    const TStimDevs *devices = GeneralData().StimDevs;
    return devices ? devices->Strings(Step.StimDevice()) : QString();
}
} // namespace

// Returns channel numbers counted from 1 in ascending order, for example {1, 3} when channel 2 is
// not recorded. The sections share this choice, so they agree on which channels of a step appear.
// Callers subtract 1 to index AmplChannel.
std::vector<int> TPortPrint::CsvChannels(const TTestSet &Step) const
{
    std::vector<int> channels;
    // The smaller bound wins, so a larger configured count cannot lead past the channels a step
    // can hold.
    const int count = std::min(GeneralData().ChannelCount, int(TTestSet::MaxChannels));
    for (int c = 1; c <= count; ++c)
        if (Step.IsChannelActive(c)) channels.push_back(c);
    return channels;
}

void TPortPrint::WriteCsvBody()
{
    if (!PortData) return;
    WriteCsvSteps();
    WriteCsvAmplifier();
    WriteCsvGroups();
    // Markers are placed whatever options are chosen, and before the marker section, which reads
    // amplitudes and latencies that depend on them. Steps without averages are left alone.
    for (int s = 1; s <= PortData->GetStepCount(); ++s) {
        TTestSet *step = PortData->GetStep(s);
        if (step && step->HasAverages()) step->AutoSetMarkers();
    }
    // The options are independent bits, so any combination of the three sections can follow the
    // fixed ones.
    if (CsvExtendedOpts & ceoResults) WriteCsvResults();
    if (CsvExtendedOpts & ceoMarkers) WriteCsvMarkers();
    if (CsvExtendedOpts & ceoTraces) WriteCsvTraces();
}

void TPortPrint::WriteCsvSteps()
{
    WriteCSVLine(QStringLiteral("# Steps: ") + QString::number(PortData->GetStepCount()));
    WriteCSVLine(QStringLiteral("# Step list: StepID;StepName;StimCode;StimName;StimFreq;SampleFreq;CurveLen;"
                                "PreTrigger;Channels;ChannelMask;ProtocolDescr"));
    for (int s = 1; s <= PortData->GetStepCount(); ++s) {
        TTestSet *step = PortData->GetStep(s);
        // A missing step gets no row, but the later steps keep their numbers, so the IDs may have
        // gaps.
        if (!step) continue;
        QString description = step->GetStimulusDescription();
        // A separator inside the description would split it into two fields and shift the columns
        // after it; it becomes the replacement character, or a blank when none is set.
        description.replace(CsvSeparator, CsvTextReplacement.isNull() ? QChar(QLatin1Char(' ')) : CsvTextReplacement);
        const QString line = StepId(s) + kSep + CsvTextField(step->ShortName + QLatin1Char(' ') + step->DescModifier) +
                             kSep + QString::number(DeviceIdOf(*step)) + kSep + CsvTextField(DeviceNameOf(*step)) +
                             kSep + CsvShort(step->StimRate()) + kSep + CsvShort(step->GetSampleRate()) + kSep +
                             QString::number(step->SampleCount()) + kSep + CsvShort(step->GetPreTrigger()) + kSep +
                             QString::number(step->GetCurveCount()) + kSep + QString::number(step->GetChannelMask()) +
                             kSep + CsvTextField(description);
        WriteCSVLine(line);
    }
}

void TPortPrint::WriteCsvAmplifier()
{
    WriteCSVLine(QStringLiteral("# Amplifier: ChanID;Step;Channel;Name;Range;LowCut;HighCut;Rejected"));
    for (int s = 1; s <= PortData->GetStepCount(); ++s) {
        const TTestSet *step = PortData->GetStep(s);
        if (!step) continue;
        for (int c : CsvChannels(*step)) {
            const TAmplChannel &channel = step->AmplChannel[size_t(c - 1)];
            const TStepChannel *data = step->Channel(c);
            // The high-pass limit is the low cut and the low-pass limit the high cut, hence HPass
            // before LPass under these titles. A channel without data reports 0 rejected sweeps.
            WriteCSVLine(ChannelId(s, c) + kSep + QString::number(s) + kSep + QString::number(c) + kSep +
                         CsvTextField(channel.Name) + kSep + CsvShort(channel.Range) + kSep + CsvShort(channel.HPass) +
                         kSep + CsvShort(channel.LPass) + kSep + QString::number(data ? data->RejectCount : 0));
        }
    }
}

void TPortPrint::WriteCsvGroups()
{
    WriteCSVLine(QStringLiteral("# Groups: ") + QString::number(PortData->GetGroupCount()));
    WriteCSVLine(QStringLiteral("# Group-Channel-Matrix: Group;Name;Steps;Curve Cnt;Curve IDs"));
    for (int g = 1; g <= PortData->GetGroupCount(); ++g) {
        // The name, step count and curve count below are those of the record's current group, so
        // the group is switched before they are read.
        PortData->SetCurrentGroup(g);
        QString line = QLatin1Char('G') + QString::number(g) + kSep + CsvTextField(PortData->GetGroupName()) + kSep +
                       QString::number(PortData->GetGroupStepCount()) + kSep +
                       QString::number(PortData->GetGroupCurveCount());
        // Lines differ in length, as each recorded channel of each step adds one ID. Here k is
        // only the place within the group; the ID is built from the step's own number.
        for (int k = 1; k <= PortData->GetGroupStepCount(); ++k)
            if (const TTestSet *step = PortData->GetGroupStep(k))
                for (int c : CsvChannels(*step))
                    line += kSep + ChannelId(step->StepNo, c);
        WriteCSVLine(line);
    }
}

void TPortPrint::WriteCsvResults()
{
    WriteCSVLine(QStringLiteral("# Results: ResultID, Step, Channel, Average, Averages, Values [V]"));
    const bool filtered = CsvExtendedOpts & ceoFiltered;
    for (int s = 1; s <= PortData->GetStepCount(); ++s) {
        TTestSet *step = PortData->GetStep(s);
        if (!step) continue;
        // In these two modes every filled slot is a result with its own row; in the other modes a
        // channel has a single row, numbered 1.
        const bool bySlot = step->AvgMode == StepAvgMode::Repeat || step->AvgMode == StepAvgMode::Alternate;
        for (int c : CsvChannels(*step)) {
            const QString id = ChannelId(s, c) + QLatin1Char('R');
            const QString stepChannel = kSep + QString::number(s) + kSep + QString::number(c) + kSep;
            if (!bySlot) {
                QString line = id + QLatin1Char('1') + stepChannel + QLatin1Char('1') + kSep +
                               QString::number(step->GetAverageCount(c));
                // The filtered option chooses the curve here; slot rows below carry their buffers
                // as stored. A missing curve comes out as zeros.
                AppendSamples(line, filtered ? step->Curve(c) : step->RawAverage(c), step->SampleCount());
                WriteCSVLine(line);
                continue;
            }
            const TStepChannel *data = step->Channel(c);
            if (!data) continue;
            // Bounded by the buffers present, since the step may announce more slots than the
            // channel holds.
            const int count = std::min<int>(step->PSlots(), int(data->SlotBuffers.size()));
            for (int p = 1; p <= count; ++p) {
                const std::vector<float> &slot = data->SlotBuffers[size_t(p - 1)];
                // Skipped slots leave a gap in the numbering: with slots 1 and 3 filled, the IDs
                // of step 2, channel 1 are S2C1R1 and S2C1R3.
                if (!SlotFilled(slot)) continue;
                // The counts may be fewer than the buffers; a slot without a count reports 0
                // sweeps.
                const int sweeps = p - 1 < int(data->SlotCounts.size()) ? data->SlotCounts[size_t(p - 1)] : 0;
                QString line =
                    id + QString::number(p) + stepChannel + QString::number(p) + kSep + QString::number(sweeps);
                // A slot shorter than the step's sample count gives a shorter row instead of being
                // read past its end.
                AppendSamples(line, slot.data(), std::min<int>(step->SampleCount(), int(slot.size())));
                WriteCSVLine(line);
            }
        }
    }
}

void TPortPrint::WriteCsvMarkers()
{
    WriteCSVLine(QStringLiteral("# Markers: Step, Channel, Average, MarkerName, MarkerValues"));
    const QString zero = QStringLiteral("0");
    for (int g = 1; g <= PortData->GetGroupCount(); ++g) {
        // Needed before the step and curve lookups below, which work on the current group. A step
        // that belongs to two groups is written once for each.
        PortData->SetCurrentGroup(g);
        const TEvalGrp *group = PortData->GetGroup(g);
        for (int k = 1; k <= PortData->GetGroupStepCount(); ++k) {
            TTestSet *step = PortData->GetGroupStep(k);
            if (!step) continue;
            for (int c : CsvChannels(*step)) {
                const int curve = PortData->FindCurveNo(step, c);
                // No row for a channel without an average or one that is not a curve of this
                // group.
                if (step->GetAverageCount(c) < 1 || curve <= 0) continue;
                // Hide is indexed from 0 and covers MaxCurves curves, so a curve beyond that
                // counts as visible. A hidden curve keeps its row and names but shows zeros, so
                // the fields stay in place.
                const bool hidden = group && curve <= TEvalGrp::MaxCurves && group->Hide[size_t(curve - 1)];
                QString line = QString::number(step->StepNo) + kSep + QString::number(c) + kSep + QLatin1Char('1');
                for (int i = 1; i <= step->NumPoints(); ++i) {
                    const TTestPoint &point = step->Point[size_t(i - 1)];
                    if (!point.Active) continue;
                    const QString id = CsvTextField(point.ID + QStringLiteral(" [V]"));
                    // Each active point gives two pairs of name and value, first the amplitude in
                    // volts, then the latency in seconds.
                    line += kSep + id + kSep + (hidden ? zero : CsvExponent4(step->GetPointAmplitude(c, i)));
                    line += kSep + CsvTextField(point.ID + QStringLiteral(" [s]")) + kSep +
                            (hidden ? zero : CsvExponent4(step->GetPointLatency(c, i)));
                }
                for (int v = 1; v <= step->NumValues(); ++v) {
                    const TTestValue &value = step->Value[size_t(v - 1)];
                    if (!value.Active) continue;
                    line += kSep + CsvTextField(value.ID + QStringLiteral(" [") + value.Unit + QLatin1Char(']')) +
                            kSep + (hidden ? zero : CsvExponent4(step->GetValue(c, v)));
                    // The time field of a value stays empty, but name and separator are written to
                    // keep the same two-pair pattern as for points.
                    line += kSep + CsvTextField(value.ID + QStringLiteral(" [s]")) + kSep;
                }
                WriteCSVLine(line);
            }
        }
    }
}

// Relies on WriteCsvBody having checked PortData. A stored record whose slots have not been loaded
// has no sweeps to give; otherwise one step in offline mode is enough.
bool TPortPrint::TracesAvailable() const
{
    if (PortData->Stored && !PortData->SlotsLoaded) return false;
    for (int s = 1; s <= PortData->GetStepCount(); ++s)
        if (const TTestSet *step = PortData->GetStep(s); step && step->AvgMode == StepAvgMode::Offline) return true;
    return false;
}

void TPortPrint::WriteCsvTraces()
{
    if (!TracesAvailable()) {
        // This line replaces the section title, so a reader can tell missing traces from an empty
        // section.
        WriteCSVLine(QStringLiteral("# NoTracesAvailable"));
        return;
    }
    WriteCSVLine(QStringLiteral("# Traces: TraceID, Step, Channel, Sweep, Values [V]"));
    for (int s = 1; s <= PortData->GetStepCount(); ++s) {
        const TTestSet *step = PortData->GetStep(s);
        if (!step || step->AvgMode != StepAvgMode::Offline) continue;
        for (int c : CsvChannels(*step)) {
            const TStepChannel *data = step->Channel(c);
            if (!data) continue;
            const QString id = ChannelId(s, c) + QLatin1Char('T');
            const QString stepChannel = kSep + QString::number(s) + kSep + QString::number(c) + kSep;
            const int count = std::min<int>(step->PSlots(), int(data->SlotBuffers.size()));
            for (int p = 1; p <= count; ++p) {
                const std::vector<float> &slot = data->SlotBuffers[size_t(p - 1)];
                if (!SlotFilled(slot)) continue;
                // Sweep 5 of step 1, channel 2 begins S1C2T5;1;2;5 and its samples follow at once,
                // without the sweep count that result rows have.
                QString line = id + QString::number(p) + stepChannel + QString::number(p);
                AppendSamples(line, slot.data(), std::min<int>(step->SampleCount(), int(slot.size())));
                WriteCSVLine(line);
            }
        }
    }
}
