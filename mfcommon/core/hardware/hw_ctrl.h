#pragma once

#include "devices/adc/ctrl/connector_board.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

struct TGeneralData;
class TPciBoardDriver;

// Programs the connector board's gate registers through the A/D board's digital ports: the
// trigger source of the A/D trigger input and the gate words of the Ganzfeld, mini-Ganzfeld
// and LED-bar stimulators. Only the "KB40-C2" and "KB40-D" boards have gates; on any other
// board nothing is written.
class THwCtrl : public QObject
{
public:
    using TProgramEvent = std::function<void(const QString &Text)>;

    // Trigger sources: none, 1, internal, BNC inputs 1..3.
    enum : uint8_t { tsNone, tsOne, tsInternal, tsBnc1, tsBnc2, tsBnc3 };
    // Stimulus device kinds: none, Ganzfeld, mini-Ganzfeld, a device of word 0, LED bar.
    enum : uint8_t { skNone, skGanzfeld, skMiniGanzfeld, skThird, skLEDBar };

    explicit THwCtrl(QObject *Owner = nullptr);

    // Keeps the configuration (connector board, system configuration ini) and the board, reads
    // the words of section HWInit and the flags of Basics (missing keys are added with their
    // defaults) and resets. Without a configuration ini the words are 0. Returns 0.
    int Setup(const TGeneralData *Config, TPciBoardDriver *Board);

    // Internal trigger, no device.
    void SetInternalTrigger();
    // The BNC input of the "HRA" connector (SetHraTrigger) or of the "LED" one (SetStimDevice)
    // becomes the source, no device; without that input the source stays.
    void SetHraTrigger();
    void SetStimDevice();
    // The selected device's words, then the routing.
    void Apply();
    // Every device's configured words in the order Ganzfeld, mini-Ganzfeld, third, LED bar;
    // then no device and no source, routed.
    void Reset();
    void RouteTriggers();
    // Writes one gate (TTriggerNames::gt...). A failed register write ends it.
    void SetGate(uint8_t Gate, int Value);

    void LoadDevice(uint8_t Kind);
    void ApplyDevice(uint8_t Kind);
    void ApplyStimDevice();

    // A text for every gate write; with Verbose also one per register write.
    void SetOnProgram(TProgramEvent Handler) { m_onProgram = std::move(Handler); }
    bool Verbose = false;

    uint8_t TriggerSource = tsNone;
    uint8_t StimDevice = skNone;
    uint8_t AppliedDevice() const { return m_appliedDevice; }

    uint32_t GanzfeldWord() const { return m_ganzfeld; }
    int MiniGanzfeldWord() const { return m_miniGanzfeld; }
    int LEDBarWord() const { return m_ledBar; }
    int AEPWord() const { return m_aep; }
    bool StimulatorPC() const { return m_stimulatorPC; }
    bool AllTriggers() const { return m_allTriggers; }

private:
    TConnectorBoard Board() const;

    const TGeneralData *m_config = nullptr;
    TPciBoardDriver *m_board = nullptr;
    TProgramEvent m_onProgram;
    uint32_t m_ganzfeld = 0;
    int m_miniGanzfeld = 0;
    int m_ledBar = 0;
    int m_aep = 0;
    // No key fills it.
    int m_thirdWord = 0;
    bool m_stimulatorPC = true;
    bool m_allTriggers = true;
    uint8_t m_appliedDevice = skNone;
    TBusModules m_modules;
};
