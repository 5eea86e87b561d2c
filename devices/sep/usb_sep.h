#pragma once

#include "devices/usb/zq_usb_dev.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

class TZQStimSEP;

// The command codes of the USB electrical stimulators.
namespace SepCmd {
constexpr uint16_t ACKNL = 1, SSTAT = 4, CSTAT = 5, SETCU = 7, RCUST = 9, CUSTA = 10, STATE = 11, RSTAT = 12,
                   PARAM = 13, DMODE = 15, DV_ON = 19, DVOFF = 20, DEVID = 21, RDVID = 22;
}

// The maker's USB electrical stimulators for somatosensory potentials ("USB_SEP_5" and
// "USB_SEP_100"): identified and switched on at open, programmed from a step's settings,
// started and stopped; the current reports it sends on its own go to the notify window.
// Owned by the recording-hardware controller. GUI thread only.
class TUSBSep : public TZQUSBDev
{
public:
    // Device types of Open.
    static constexpr int dtSep5 = 3, dtSep100 = 4;
    // Open errors.
    static constexpr int ErrNoAnswer = 0x1002, ErrDeviceFailure = 0x1003;
    // Device states in the switch-on reply.
    static constexpr uint8_t dsBusy = 1, dsFailure = 2;
    static constexpr int BusyRoundMs = 100;
    // How long a device may report busy after switch-on before it counts as not answering.
    static constexpr int SwitchOnTimeoutMs = 5000;

    explicit TUSBSep(QObject *Owner = nullptr, std::unique_ptr<TSerialTransport> Transport = {});
    ~TUSBSep() override;

    void Open(int DeviceType);
    // True when the device acknowledged the current.
    bool Program(const TZQStimSEP &Settings, bool CurrentOnly);
    bool ProgramMinimum();
    bool Start();
    bool Stop();
    bool IsRunning();
    // True when the device answered with its output in order; Current is 0 without an answer.
    bool GetCurrentStatus(int &Current);
    void SetNotifyWindow(QObject *Window) { m_window = Window; }
    bool SetDeviceOn(bool On);
    bool DeviceOff() { return SetDeviceOn(false); }
    bool IsReady() const { return true; }

    int OpenError() const { return m_openError; }
    int LastCurrent() const { return m_current; }
    int OutputSelection() const { return m_output; }
    bool DeviceIsOn() const { return m_deviceOn; }
    // True once the device sent its identity.
    bool Identified() const { return m_identified; }

    QString GetCmdName(uint16_t Code) const override;
    int GetCmdDataLen(uint16_t Code) const override;

protected:
    void HandleResponse() override;

private:
    bool SendProgram(int MaxCurr, int RangeCode, int Output, int PulseCode, bool RisingEdge, int PulseCount,
                     int PulseDistance, int Current, bool CurrentOnly);
    bool SendCurrent(int Current);
    // DV_ON whatever the cached state; the device status of the reply, or -1 without one.
    int RequestSwitchOn();
    void StoreIdentity();

    int m_current = 0;
    int m_output = 0;
    bool m_deviceOn = false;
    int m_openError = 0;
    bool m_identified = false;
    bool m_devidReceived = false;
    int m_deviceStatus = -1;
    bool m_running = false;
    bool m_stateReceived = false;
    bool m_custaReceived = false;
    uint32_t m_custaCurrent = 0;
    uint8_t m_custaStatus = 0;
    QPointer<QObject> m_window;
};
