/*
 * Holds the parts of the driver layer that do not depend on one device: the block layout, the
 * logging around starts and stops, the trigger-monitor set-up and the factories. AcqFormatOf reads
 * the mask and flag that PrepareTriggerMonitor may change, so it has to be called afterwards. The
 * factories are shared by the whole process: the setters and TScopedAdcFactories replace them in
 * place, and the Create functions use whichever is installed at the time of the call.
 */
#include "devices/adc/ctrl/adc_drivers.h"

#include "devices/adc/ctrl/adc_adapters.h"
#include "devices/usblx2/usblx2_driver.h"

#include "common/log/debug_log.h"
#include "common/log/log_levels.h"
#include "platform/delphi/delphi_math.h"
#include "platform/delphi/format.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace {

// A function-local static is initialised on first use, so it is ready even for a static
// initialiser in another file. The reference lets the setters assign to it.
TPciBoardFactory &PciFactory()
{
    // The real board unless a test or another build installs its own.
    static TPciBoardFactory factory = CreateKpciBoardDriver;
    return factory;
}

TUsbLoggerFactory &UsbFactory()
{
    static TUsbLoggerFactory factory = CreateUsbAduDriver;
    return factory;
}

TUsbLoggerIIFactory &LoggerIIFactory()
{
    static TUsbLoggerIIFactory factory = CreateUsbLX2Driver;
    return factory;
}

} // namespace

TAcqFormat AcqFormatOf(const TAdcParameters &Params)
{
    TAcqFormat format;
    format.ChannelMask = Params.ChannelMask;
    format.SampleCount = Params.SampleCount;
    format.SampleDist = float(Params.SamplePeriod);
    format.TriggerChannelFirst = Params.TriggerChannelFirst;
    // Only the full mask counts channel 8 among the ordinary ones. Returning here keeps the
    // monitor from being added as a ninth.
    if (Params.ChannelMask == 0xFF) {
        format.ChannelCount = 8;
        format.Span = 8;
        return format;
    }
    const uint32_t low = Params.ChannelMask & 0x7F;
    format.ChannelCount = uint32_t(std::popcount(low));
    // Span reaches to the highest recorded channel, gaps included. Mask 0x05 has 29 leading zeros,
    // so the span is 3 with 2 channels; a leading monitor makes that 4 and 3.
    format.Span = low ? 32 - std::countl_zero(low) : 0;
    if (Params.TriggerChannelFirst) {
        ++format.ChannelCount;
        ++format.Span;
    }
    return format;
}

bool THardwareAdcDriver::Start()
{
    // Logged before the attempt, so the line also appears for a start that fails.
    WriteDebugLine(kLogADU, QStringLiteral("Start ADU"));
    return StartTask();
}

bool THardwareAdcDriver::Stop()
{
    WriteDebugLine(kLogADU, QStringLiteral("Stop ADU"));
    return StopTask();
}

bool THardwareAdcDriver::StartInternalTrigger(float Freq)
{
    WriteDebugLine(kLogADU, QStringLiteral("Start Internal Trg., Freq=") + FloatToStr(Freq));
    return StartCounters(Freq);
}

void THardwareAdcDriver::RequestStopInternalTrigger()
{
    WriteDebugLine(kLogADU, QStringLiteral("Stop Internal Trg."));
    StopCounters();
}

namespace {
// The board records the trigger monitor on channel 8.
void AddBoardTriggerMonitor(TAdcParameters &Params)
{
    if (Params.TrigDist > 0) {
        // Mask 0x03 becomes 0x83 and the monitor leads; 0x7F becomes 0xFF and it does not.
        Params.ChannelMask |= 0x80;
        // With channel 7 recorded the monitor takes its place at the end of the block.
        Params.TriggerChannelFirst = (Params.ChannelMask & 0xC0) == 0x80;
    }
}
} // namespace

QString TPciBoardDriver::PrepareTriggerMonitor(TAdcParameters &Params)
{
    AddBoardTriggerMonitor(Params);
    return {};
}

QString TNoAdcDriver::PrepareTriggerMonitor(TAdcParameters &Params)
{
    AddBoardTriggerMonitor(Params);
    return {};
}

QString TUsbLoggerDriver::PrepareTriggerMonitor(TAdcParameters &Params)
{
    // Checked only when monitoring is asked for, so older firmware can still record without it. A
    // refusal leaves the earlier distance as it was.
    if (Params.TrigDist > 0 && SWVersion() < 2000)
        return QStringLiteral("Firmware Version >= 2.0 required to monitor triggers");
    // Converts samples to microseconds: 50 samples of 0.001 s make 50000. Passing 0 otherwise
    // clears the distance of an earlier set-up.
    SetTrigMonitorDistance(Params.TrigDist > 0 ? uint32_t(Round(Params.TrigDist * Params.SamplePeriod * 1000000.0))
                                               : 0);
    return {};
}

void TNoAdcDriver::Report(const QString &Text) const
{
    if (m_onError) m_onError(Text, 0);
}

void TUsbLoggerIIDriver::WriteAmplifier(const uint8_t Settings[8], int Ampl, int Count)
{
    // Two amplifiers share a module: 1 and 2 give module 1, 3 and 4 give module 2.
    const int module = (Ampl + 1) / 2;
    // Keeps the copy inside the image: amplifier 0 gives module 0 and amplifier 9 gives module 5,
    // and both are dropped.
    if (module < 1 || module > ModuleCount) return;
    // Amplifier 3 starts at byte 16, amplifier 4 at byte 24.
    const int offset = ModuleBytes * (module - 1) + (Ampl % 2 == 1 ? 0 : 8);
    std::copy_n(Settings, 8, m_image.begin() + offset);
    // Count has to be set last, or the image goes out with older settings of the others. With
    // Count 0 nothing is sent, as Ampl is at least 1 here.
    if (Ampl == Count) SendAmplifierSettings(m_image.data(), Count);
}

QString TUsbLoggerIIDriver::AmplifierNote(int Ampl) const
{
    return QStringLiteral(" module ") + QString::number((Ampl + 1) / 2);
}

void SetPciBoardFactory(TPciBoardFactory Factory)
{
    PciFactory() = std::move(Factory);
}

void SetUsbLoggerFactory(TUsbLoggerFactory Factory)
{
    UsbFactory() = std::move(Factory);
}

std::unique_ptr<TPciBoardDriver> CreatePciBoardDriver(QObject *Owner)
{
    // Calling an empty std::function would throw, so that case is answered with a null pointer.
    return PciFactory() ? PciFactory()(Owner) : nullptr;
}

std::unique_ptr<TUsbLoggerDriver> CreateUsbLoggerDriver(QObject *Owner)
{
    return UsbFactory() ? UsbFactory()(Owner) : nullptr;
}

void SetUsbLoggerIIFactory(TUsbLoggerIIFactory Factory)
{
    LoggerIIFactory() = std::move(Factory);
}

std::unique_ptr<TUsbLoggerIIDriver> CreateUsbLoggerIIDriver(QObject *Owner)
{
    return LoggerIIFactory() ? LoggerIIFactory()(Owner) : nullptr;
}

// The old factories move into the members as the new ones go in. Leaving out LoggerII installs an
// empty factory, so CreateUsbLoggerIIDriver returns null meanwhile.
TScopedAdcFactories::TScopedAdcFactories(TPciBoardFactory Pci, TUsbLoggerFactory Usb, TUsbLoggerIIFactory LoggerII)
    : m_pci(std::exchange(PciFactory(), std::move(Pci))), m_usb(std::exchange(UsbFactory(), std::move(Usb))),
      m_loggerII(std::exchange(LoggerIIFactory(), std::move(LoggerII)))
{
}

// Puts back what the constructor found, undoing setter calls made in between. Nested objects must
// therefore be destroyed in reverse order.
TScopedAdcFactories::~TScopedAdcFactories()
{
    PciFactory() = std::move(m_pci);
    UsbFactory() = std::move(m_usb);
    LoggerIIFactory() = std::move(m_loggerII);
}
