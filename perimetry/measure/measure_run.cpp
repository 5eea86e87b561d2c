// The recording loop as far as the impedance test needs it: starting the test, the poll that
// reads the tested channel, the masks and gains of the channels. The record and biosignal runs
// and the live display's scale come with the run itself.

#include "perimetry/measure/measure_form.h"

#include "common/log/debug_log.h"
#include "common/translate/translate.h"
#include "mfcommon/core/hardware/adc_kpc.h"
#include "perimetry/controls/scope.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace perimetry {

namespace {
constexpr int kLogRun = 0x400;
constexpr int kLogWorkflow = 0x8000;
constexpr int kDrainSamples = 32767;
constexpr double kDigitsPerRange = 2047.5;
} // namespace

uint32_t TfmMeasure::AcquisitionMask() const
{
    uint32_t mask = FRawData->GetChannelMask();
    for (int c = 1; c <= kChannelCount; ++c)
        if (FRawData->GetChannelRecord(c).Selected) mask |= 1u << (c - 1);
    if (Artifact1Only()) mask |= 1u;
    return mask & ((1u << kChannelCount) - 1);
}

double TfmMeasure::ChannelGain(int Channel) const
{
    if (Channel < 1 || Channel > kChannelCount) return 0;
    return double(FRawData->GetChannelRecord(Channel).VMax) / kDigitsPerRange;
}

int TfmMeasure::ReadRunSamples(int Channel, uint16_t *Dest, int Count)
{
    const int got = FSampleSource ? FSampleSource(Channel, Dest, Count) : FAdc->ReadSamples(Channel, Dest, Count);
    return std::clamp(got, 0, Count);
}

void TfmMeasure::UpdateScopeScale() {}

void TfmMeasure::StartAcquisition(int Kind, const QString &Text)
{
    if (Kind != kRunImpedance) return;
    connect(AdcClock, &QTimer::timeout, this, &TfmMeasure::AdcClockTimer, Qt::UniqueConnection);
    MScope->ClearAll();
    TestInit();
    AdcClock->stop();
    StartImpedanceSampling();
    FRunKind = Kind;
    WriteDebugLine(kLogWorkflow, QStringLiteral("Acquire (start)"));
    FState = mfwindows::TAcqState::asRunning;
    FIdleRequested = false;
    rgModeSel->setEnabled(false);
    btnDefault->setEnabled(false);
    FStopReason = Text;
    sbPanels[1]->setText(TranslateText(QStringLiteral("Busy")));
    AdcClock->start();
    FAdc->SetRunning(true);
    for (int c = 1; c <= kChannelCount; ++c)
        ReadRunSamples(c, nullptr, kDrainSamples);
}

void TfmMeasure::AdcClockTimer()
{
    if (FState != mfwindows::TAcqState::asRunning) {
        WriteDebugLine(kLogRun, QStringLiteral("Disable ADC clock"));
        AdcClock->stop();
        return;
    }
    if (FRunKind != kRunImpedance) return;
    const int channel = TestedChannel();
    if (channel < 1 || channel > int(FSampleBuffers.size())) return;
    const int count = ReadRunSamples(channel, FSampleBuffers[size_t(channel - 1)].data(), kTickSamples);
    if (count < 1) return;
    ImpedancePoll(count);
}

} // namespace perimetry
