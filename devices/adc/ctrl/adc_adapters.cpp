/*
 * Puts the real PCI board (TKPCI) and USB logger (TUSBAdu) behind the controller's driver
 * interfaces. Calls go down almost unchanged: an adapter repacks the arguments, hands them to the
 * device object it owns and passes the result back in the interface's terms. Events come up the
 * other way, through handlers that Forward wraps to fit the device's event type. Start, Stop and
 * the internal trigger enter through the base class, which logs and then calls the protected
 * overrides here. The creation functions at the end are what the factories hold by default.
 */
#include "devices/adc/ctrl/adc_adapters.h"

#include "devices/adc/pci/pci_board.h"
#include "devices/usbadu/usb_adu.h"

#include <algorithm>

namespace {

// Turns a handler without arguments into an event that receives a pointer and drops it. TEvent
// cannot be deduced from the argument, so callers name it. An empty handler becomes a null event,
// because a lambda around an empty std::function would look set and throw std::bad_function_call
// when called.
template <typename TEvent> TEvent Forward(TAdcDriver::TNotify Handler)
{
    if (!Handler) return nullptr;
    return [Handler = std::move(Handler)](auto *) { Handler(); };
}

} // namespace

// The boards are owned by their adapter alone, never by a Qt parent as well.
TKpciBoardDriver::TKpciBoardDriver(QObject *) : m_board(std::make_unique<TKPCI>()) {}

// Board must not be null, since the methods dereference m_board without a check.
TKpciBoardDriver::TKpciBoardDriver(std::unique_ptr<TKPCI> Board) : m_board(std::move(Board)) {}

// Defined here, where TKPCI is complete: the header only forward-declares it, and std::unique_ptr
// cannot delete an incomplete type.
TKpciBoardDriver::~TKpciBoardDriver() = default;

void TKpciBoardDriver::SetErrorHandler(TErrorHandler Handler)
{
    // Not wrapped by Forward, as the handler's text and value have to get through.
    m_board->SetErrorHandler(std::move(Handler));
}

void TKpciBoardDriver::SetOnDataAvail(TNotify Handler)
{
    m_board->SetOnDataAvail(Forward<TKpciEvent>(std::move(Handler)));
}

void TKpciBoardDriver::SetOnTaskDone(TNotify Handler)
{
    m_board->SetOnTaskDone(Forward<TKpciEvent>(std::move(Handler)));
}

void TKpciBoardDriver::SetOnTaskStart(TNotify Handler)
{
    m_board->SetOnTaskStart(Forward<TKpciEvent>(std::move(Handler)));
}

bool TKpciBoardDriver::SetADParameters(const TAdcParameters &Params)
{
    // A channel list takes precedence: ChannelMask, TrigDist, DataMode and SamplePeriod are then
    // not passed on, and BoardRate covers the whole list. Two inputs at 1000 Hz each need a
    // BoardRate of 2000.
    if (!Params.ChannelList.empty())
        return m_board->SetADChannelList(Params.ChannelList, int(Params.SampleCount), Params.Buffers, Params.OpMode,
                                         Params.BoardRate);
    // The board needs no pretrigger or stimulus rate: its trigger comes from outside or from
    // its own counters.
    return m_board->SetADParameters(int(Params.ChannelMask), int(Params.SampleCount), Params.TrigDist, Params.Buffers,
                                    Params.DataMode, Params.OpMode, Params.SamplePeriod);
}

bool TKpciBoardDriver::SetupLocked() const
{
    return m_board->AIState() == TKPCI::stRunning;
}

bool TKpciBoardDriver::StartTask()
{
    return m_board->Start();
}

bool TKpciBoardDriver::StopTask()
{
    return m_board->Stop();
}

bool TKpciBoardDriver::GetVoltageBlock(float *const Buffers[8], int &BlockNo, int &Distance)
{
    // The board takes a fixed-size array, so the eight pointers are copied, not the samples.
    // Buffers must have eight entries.
    TVoltageBuffers buffers{};
    std::copy_n(Buffers, 8, buffers.begin());
    // Set before the read, so the caller gets 0 even when no block is delivered.
    Distance = 0;
    return m_board->GetVoltageBlock(buffers, BlockNo);
}

bool TKpciBoardDriver::Open(const QString &DeviceName)
{
    return m_board->Open(DeviceName);
}

bool TKpciBoardDriver::SimMode() const
{
    return m_board->SimMode();
}

void TKpciBoardDriver::SetSimulationMode(bool Value)
{
    m_board->SetSimulationMode(Value);
}

bool TKpciBoardDriver::StartCounters(float Freq)
{
    return m_board->StartInternalTrigger(Freq);
}

void TKpciBoardDriver::StopCounters()
{
    // The board waits for its counters itself, bounded by its own time-out.
    m_board->StopInternalTrigger();
}

bool TKpciBoardDriver::InternalTriggerRunning() const
{
    // One counter with a task value other than 0 is enough, so this turns false only when both are
    // 0.
    return m_board->CounterTask(0) != 0 || m_board->CounterTask(1) != 0;
}

void TKpciBoardDriver::SelectOutputPort(int Ruri)
{
    m_board->SelectOutputPort(Ruri);
}

bool TKpciBoardDriver::WriteDigitalPort(int Value, bool Settle)
{
    return m_board->WriteDigitalPort(Value, Settle);
}

TPciCapabilities TKpciBoardDriver::Capabilities() const
{
    return m_board->Capabilities();
}

void TKpciBoardDriver::SetOnDataLost(TNotify Handler)
{
    m_board->SetOnDataLost(Forward<TKpciEvent>(std::move(Handler)));
}

void TKpciBoardDriver::WriteAmplifier(const uint8_t Settings[8], int Ampl)
{
    // The array parameter is really a pointer, so its length goes unchecked: the caller must
    // supply eight bytes.
    std::array<uint8_t, 8> settings{};
    std::copy_n(Settings, 8, settings.begin());
    m_board->WriteAmplifierBits(settings, Ampl);
}

TUsbAduDriver::TUsbAduDriver(QObject *) : m_logger(std::make_unique<TUSBAdu>()) {}

// Logger must not be null, for the same reason as the board above.
TUsbAduDriver::TUsbAduDriver(std::unique_ptr<TUSBAdu> Logger) : m_logger(std::move(Logger)) {}

TUsbAduDriver::~TUsbAduDriver() = default;

void TUsbAduDriver::SetErrorHandler(TErrorHandler Handler)
{
    m_logger->SetOnError(std::move(Handler));
}

void TUsbAduDriver::SetOnDataAvail(TNotify Handler)
{
    m_logger->SetOnData(Forward<TUSBAdu::TNotifyEvent>(std::move(Handler)));
}

// SetOnTaskStart has no counterpart here, so the base's empty default drops such a handler.
void TUsbAduDriver::SetOnTaskDone(TNotify Handler)
{
    m_logger->SetOnTaskDone(Forward<TUSBAdu::TNotifyEvent>(std::move(Handler)));
}

// ChannelMask alone selects the channels; ChannelList and BoardRate have no effect on this device.
bool TUsbAduDriver::SetADParameters(const TAdcParameters &Params)
{
    // The logger answers 0 once it is programmed; it keeps its blocks in a ring of its own and
    // reports the trigger distance with each, so buffers and trigger checks are not its. A new
    // set-up while it samples programs it again and sizes the ring to the new blocks.
    return m_logger->SetADParameters(int(Params.ChannelMask), int(Params.SampleCount), Params.SamplePeriod,
                                     Params.StimRate, Params.OpMode, Params.DataMode) == 0;
}

bool TUsbAduDriver::StartTask()
{
    return m_logger->Start();
}

bool TUsbAduDriver::StopTask()
{
    return m_logger->Stop();
}

bool TUsbAduDriver::GetVoltageBlock(float *const Buffers[8], int &BlockNo, int &Distance)
{
    // The logger fills unsigned values, so they land in locals and are converted only on success.
    // On failure BlockNo and Distance keep what the caller had.
    uint32_t no = 0, dist = 0;
    // Only channels 1 and 2 are fetched; Buffers[2] to Buffers[7] are not used.
    if (!m_logger->GetVoltageBlock(Buffers[0], Buffers[1], no, dist)) return false;
    BlockNo = int(no);
    Distance = int(dist);
    return true;
}

void TUsbAduDriver::Open()
{
    // Gives no result, so callers have to ask Connected().
    m_logger->Open();
}

bool TUsbAduDriver::Connected() const
{
    return m_logger->IsConnected();
}

QString TUsbAduDriver::DeviceSection() const
{
    return QStringLiteral("USB_LX2C");
}

uint32_t TUsbAduDriver::SWVersion() const
{
    // PrepareTriggerMonitor compares this number with 2000 and refuses trigger monitoring below
    // it.
    return m_logger->SWVersion();
}

void TUsbAduDriver::SetTrigMonitorDistance(uint32_t Us)
{
    // The logger has no trigger-monitor programming yet: the value is kept for when it has.
    m_trigMonitorUs = Us;
}

void TUsbAduDriver::SetTriggerWord(uint32_t Word)
{
    m_logger->SetTriggerWord(Word);
}

void TUsbAduDriver::SetStimDevice(int TypeCode, uint32_t ProgFlags, int BackProg)
{
    m_logger->SetStimDevice(TypeCode, ProgFlags, BackProg);
}

void TUsbAduDriver::ResetStimDevice()
{
    m_logger->ResetStimDevice();
}

void TUsbAduDriver::WriteAmplifier(const uint8_t Settings[8], int Ampl)
{
    m_logger->SendAmplifierWord(Settings, Ampl);
}

void TUsbAduDriver::SetStillMode(bool Still)
{
    m_logger->SetStillMode(Still);
}

void TUsbAduDriver::SetTestSignalMode(int Mode)
{
    m_logger->SetTestSignalMode(Mode);
}

// Matches TPciBoardFactory, so it can be stored as the factory. The returned pointer alone decides
// the driver's lifetime, not Owner.
std::unique_ptr<TPciBoardDriver> CreateKpciBoardDriver(QObject *Owner)
{
    return std::make_unique<TKpciBoardDriver>(Owner);
}

std::unique_ptr<TUsbLoggerDriver> CreateUsbAduDriver(QObject *Owner)
{
    return std::make_unique<TUsbAduDriver>(Owner);
}

// Resets the PCI board and USB logger factories only; a replaced logger II factory stays in place.
void InstallDefaultAdcFactories()
{
    SetPciBoardFactory(CreateKpciBoardDriver);
    SetUsbLoggerFactory(CreateUsbAduDriver);
}
