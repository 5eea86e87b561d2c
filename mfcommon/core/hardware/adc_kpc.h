#pragma once

#include "devices/adc/pci/pci_capabilities.h"
#include "devices/adc/sim/sim_signals.h"
#include "mfcommon/core/hardware/adc_setup.h"
#include "mfcommon/core/hardware/mring_buffer.h"
#include "platform/delphi/exceptions.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QObject;
class TPciBoardDriver;

// A failure of the A/D board's driver; the text starts with "DrvLINX-ERROR: ".
class ELinkIOFailed : public Exception
{
public:
    using Exception::Exception;
};

// The acquisition of the multifocal programs on the PCI A/D board: one continuous task whose
// samples go into a ring per channel, from which the acquisition window's poll takes them. In
// sync mode the board oversamples and keeps a fixed number of decimated samples after every
// pulse of the stimulator's sync line (board input 7). Without a board it simulates noise.
// The board itself (digital ports, amplifier lines) is shared with the gate and amplifier
// controls. GUI thread only.
class TAdc
{
public:
    static constexpr int RingCapacity = 6000;
    static constexpr int OverrunCode = 5100;
    // Sync line levels in counts: a pulse starts at the rising one, the line is low again below
    // the falling one.
    static constexpr int SyncRising = 779;
    static constexpr int SyncFalling = 368;
    using TSeedSource = std::function<uint32_t()>;

    // The board comes from the PCI board factory; it starts in simulation.
    explicit TAdc(QObject *Owner = nullptr);
    ~TAdc();
    TAdc(const TAdc &) = delete;
    TAdc &operator=(const TAdc &) = delete;

    // Opens the board "KPCI3100"; errors end in false with the reason in StatusText (and the
    // analog-input shortage in LastError). On success the board has left simulation.
    bool OpenHardware();
    // Channels 1..6 of ChannelMask, each every IntervalUs microseconds; Samples per sync
    // pulse in sync mode, else per buffer. The task is stopped, not started.
    void StartSampling(uint32_t ChannelMask, bool Sync, int Unused, int IntervalUs, int Samples);
    void SetRunning(bool Run);
    void Restart();
    // Up to Count samples of channel 1..6 (offset binary) into Dest, or skipped without Dest;
    // the number taken.
    int ReadSamples(int Channel, uint16_t *Dest, int Count);
    // OverrunCode when samples were lost since the last call, else 0.
    int CheckOverrun();
    // The installed driver version from the registry store, "not installed" without one.
    static QString GetDriverVersion();

    bool SimulationMode() const;
    void SetSimulationMode(bool On);
    // Where SetSimulationMode takes its seed from (tests fix it).
    void SetSeedSource(TSeedSource Source) { m_seedSource = std::move(Source); }
    // Samples one simulated read returns, set by the acquisition window.
    uint16_t SamplesPerPoll = 0;
    // The per-channel factors of the board, channel 1 first; the impedance set-up sets them.
    std::array<float, 8> ChannelFactors{};

    // The board for the gate and amplifier controls; null when this build has none.
    TPciBoardDriver *Board() const { return m_board.get(); }
    bool Opened() const { return m_opened; }
    bool Running() const { return m_running; }
    const QString &StatusText() const { return m_status; }
    const QString &LastError() const { return m_lastError; }
    const QString &DriverVersion() const { return m_driverVersion; }
    int AnalogInputs() const { return m_analogInputs; }
    int DigitalInputs() const { return m_digitalInputs; }
    // The set-up of the last StartSampling on the board.
    const TAdcSetup &Setup() const { return m_setup; }
    int Oversampling() const { return m_setup.Oversampling; }
    int SamplesPerPulse() const { return m_samplesPerPulse; }
    int KeptGroups() const { return m_keptGroups; }
    // The ring of board input 0..7; null when the input is not recorded.
    const TMRingBuffer *Ring(int Input) const;

private:
    [[noreturn]] void RaiseError(const QString &Text);
    // Raises the driver's last report with its code and the stage when Ok is false.
    void CheckRequest(bool Ok, int Stage);
    void RequireOpened();
    void OnDataAvail();
    void ProcessBuffer(int BlockNo);
    void PushScan(int Scan);
    void OnDataLost();
    int SimulatedRead(int Channel, uint16_t *Dest, int Count);

    std::unique_ptr<TPciBoardDriver> m_board;
    bool m_opened = false;
    bool m_running = false;
    QString m_status = QStringLiteral("Opening DrvLINX-Hardware");
    QString m_lastError;
    QString m_driverVersion;
    QString m_driverText; // the board's last report and its code
    int m_driverCode = 0;
    int m_analogInputs = 0;
    int m_digitalInputs = 0;

    std::array<std::unique_ptr<TMRingBuffer>, 8> m_rings;
    TAdcSetup m_setup;
    int m_samplesPerPulse = 0;
    int64_t m_counter = -1;
    bool m_syncHigh = false;
    int m_keptGroups = 0;
    int m_overruns = 0;
    std::array<std::vector<float>, 8> m_samples; // the fetched buffer, per board input

    std::array<uint16_t, 6> m_levels{};
    TSimRandom m_random;
    TSeedSource m_seedSource;
};
