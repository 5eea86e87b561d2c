/*
 * Puts a step into its default state and answers questions about its channels. A reset sets the
 * fields, marks the first channel active, lists the active channels and then sizes their buffers;
 * later changes to names or active flags must go through the list again. Channel numbers count
 * from 1 and are checked here before they index an array, so a bad number mostly yields false, 0
 * or nullptr, while a bad curve position throws.
 */
#include "fullfield/model/step/test_set.h"

#include "common/config/general_data.h"
#include "common/stimdevs/stim_devs.h"
#include "devices/amplifier/ampl_channels.h"
#include "devices/stimulus/stim_sep.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/spectra/spectrum_analysis.h"
#include "fullfield/model/step/program_names.h"
#include "platform/delphi/exceptions.h"

#include <algorithm>

namespace {
// The amplifier defaults of a new step.
constexpr float kDefaultRange = 1e-5f; // V
constexpr float kDefaultHighPass = 5;  // Hz
constexpr float kDefaultLowPass = 100; // Hz
constexpr int kSEP5Tag = 5;
constexpr int kSEP100Tag = 100;
} // namespace

TTestSet::TTestSet(TPortData *Owner)
    : m_owner(Owner), m_sep5(std::make_unique<TZQStimSEP5>()), m_sep100(std::make_unique<TZQStimSEP100>())
{
    // Distinct tags give the two stimulators distinct elements in the step's protocol node.
    m_sep5->SetTag(kSEP5Tag);
    m_sep100->SetTag(kSEP100Tag);
    Reset();
}

// Defined here because the header only forward-declares the stimulator and spectrum classes, and
// their unique_ptr members need the complete types to delete them.
TTestSet::~TTestSet()
{
    AllocateBuffers(0);
}

void TTestSet::Reset()
{
    const TGeneralData &config = GeneralData();
    ProgramNameTables().Refresh(config.ProgIni, config.SysIni);

    // Assigns only the base part of the object, which also empties the curve list and all markers.
    // The private members lie outside it and are set one by one below.
    static_cast<TTestSetFields &>(*this) = TTestSetFields();
    m_stimDevice = 0;
    m_patternIndex = 0;
    // The code is the one of device 0 as the device list gives it.
    if (config.StimDevs) config.StimDevs->GetStimCode(m_stimDevice, m_stimCode, m_patternIndex);
    m_stimRate = 1;
    m_preTrigger = 0;
    m_flashFrames = 0;
    for (TStepChannel &channel : m_channels) {
        channel.SweepCount = 0;
        channel.SavedSweepCount = 0;
        channel.RejectCount = 0;
        channel.Inverted = false;
    }

    // The low-pass limit goes in before the high-pass limit; both are plain floats, so a swap
    // would compile unnoticed.
    SetDefaultAmplChannels(AmplChannel, kDefaultRange, kDefaultLowPass, kDefaultHighPass);
    m_plotTime = 0.5f;
    m_clearTime = 0;
    m_slots = 1;
    m_allocatedSlots = 0;
    m_sampleCount = 0;
    // Has to precede the list building, which skips inactive channels.
    AmplChannel[0].Active = true;
    BuildCurveList();
    AllocateBuffers(DefaultSampleCountAtReset);

    // Every sweep-length change makes the correlation window the whole sweep; so does the reset.
    CorrWinFr = 0;
    CorrWinTo = m_plotTime;
    m_numPoints = MaxPoints;
    m_majorPoint = 0;
    m_numValues = MaxValues;
    m_modified = false;
}

int TTestSet::GetChannelCount() const
{
    if (!m_owner) throw Exception(QStringLiteral("step: no container assigned"));
    return m_owner->TechChans;
}

// N is a position among the active channels, not a channel number: with channels 1 and 3 active, N
// = 2 returns 3. An empty list makes every N throw.
int TTestSet::GetCurveChannel(int N) const
{
    if (N < 1 || N > GetCurveCount())
        throw ERangeError(QStringLiteral("Requested idx out of range (1..%1)").arg(GetCurveCount()));
    return CurveList[size_t(N - 1)].Channel;
}

bool TTestSet::IsChannelActive(int C) const
{
    return C >= 1 && C <= MaxChannels && AmplChannel[size_t(C - 1)].Active;
}

// Bit c - 1 stands for channel c, so active channels 1 and 3 give 1 + 4 = 5. Channels beyond the
// owner's count stay out even when flagged active.
int TTestSet::GetChannelMask() const
{
    const int count = std::min(GetChannelCount(), int(MaxChannels));
    int mask = 0;
    for (int c = 1; c <= count; ++c)
        if (IsChannelActive(c)) mask |= 1 << (c - 1);
    return mask;
}

int TTestSet::GetAverageCount(int C) const
{
    const TStepChannel *channel = Channel(C);
    return channel ? channel->SweepCount : 0;
}

bool TTestSet::HasAverages() const
{
    for (int c = 1; c <= MaxChannels; ++c)
        if (IsChannelActive(c) && GetAverageCount(c) > 0) return true;
    return false;
}

// Channels 7 and 8 can be named too, though they never enter the curve list. The list holds copies
// of the names, hence the rebuild.
void TTestSet::SetChannelName(int C, const QString &Name)
{
    if (C < 1 || C > MaxAmplChannels) return;
    AmplChannel[size_t(C - 1)].Name = Name.left(MaxChannelNameLength);
    BuildCurveList();
    m_modified = true;
}

void TTestSet::BuildCurveList()
{
    CurveList.clear();
    const int count = std::min(GetChannelCount(), int(MaxChannels));
    for (int c = 1; c <= count; ++c)
        if (IsChannelActive(c)) CurveList.push_back({AmplChannel[size_t(c - 1)].Name, c});
}

void TTestSet::UpdateChannels()
{
    BuildCurveList();
    if (m_sampleCount > 0) AllocateBuffers(m_sampleCount);
}

TStepChannel *TTestSet::Channel(int C)
{
    return C >= 1 && C <= MaxChannels ? &m_channels[size_t(C - 1)] : nullptr;
}

const TStepChannel *TTestSet::Channel(int C) const
{
    return C >= 1 && C <= MaxChannels ? &m_channels[size_t(C - 1)] : nullptr;
}

float *TTestSet::RawAverage(int C)
{
    TStepChannel *channel = Channel(C);
    return channel && !channel->RawAverage.empty() ? channel->RawAverage.data() : nullptr;
}

// The pointer goes stale once the channel's vector is resized or replaced, so fetch it again after
// buffers are allocated.
float *TTestSet::Curve(int C)
{
    TStepChannel *channel = Channel(C);
    return channel && !channel->Curve.empty() ? channel->Curve.data() : nullptr;
}

const float *TTestSet::Curve(int C) const
{
    const TStepChannel *channel = Channel(C);
    return channel && !channel->Curve.empty() ? channel->Curve.data() : nullptr;
}

TSpecAnalyze *TTestSet::Spectrum(int C) const
{
    return C >= 1 && C <= MaxChannels ? m_spectra[size_t(C - 1)].get() : nullptr;
}

// The step takes ownership and frees the previous spectrum, leaving earlier pointers to it
// dangling. With C out of range the passed spectrum is destroyed.
void TTestSet::SetSpectrum(int C, std::unique_ptr<TSpecAnalyze> Spectrum)
{
    if (C >= 1 && C <= MaxChannels) m_spectra[size_t(C - 1)] = std::move(Spectrum);
}
