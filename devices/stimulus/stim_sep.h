#pragma once

#include "devices/stimulus/zq_control_data.h"

class TfrStimDlgSEP;

// The settings of an electrical current stimulator for one examination step: output, current
// range and current in uA, pulse length, double pulse or train, the step of the current keys
// and the trigger edge.
class TZQStimSEP : public TZQStimControl
{
    Q_OBJECT

public:
    // Range kinds.
    static constexpr uint8_t rk5mA = 0, rk100mA = 1;

    TZQStimSEP(uint8_t RangeKind, QObject *Owner);

    QString GetSummary() const override;
    void ShowFrame() override;
    void ReadFrame() override;
    bool ReadFromIni(TCustomIniFile &Ini, const QString &Section) override;
    bool WriteToIni(TCustomIniFile &Ini, const QString &Section) override;
    bool ReadFromXml(TXmlElement Node) override;
    bool WriteToXml(TXmlElement Node) override;
    void Assign(const TZQControlData &Source) override;

    // The maximum of range Index (0..3); any other index gives range 0.
    int RangeMax(int Index) const;
    int RangeIndexOf(int Current) const;
    int DeviceMax() const;
    uint8_t RangeKind() const { return m_rangeKind; }
    TfrStimDlgSEP *SepFrame() const;

    // Zero until read, as a new component's fields are.
    bool Enbl1 = false;
    bool Enbl2 = false;
    // True: rising edge.
    bool TriggerEdge = false;
    int MaxCurr = 0;
    int Current = 0;
    int PulseLen = 0;
    int PulseCnt = 0;
    int PulseDst = 0;
    int CurrDelta = 0;

private:
    uint8_t m_rangeKind;
};

class TZQStimSEP5 : public TZQStimSEP
{
    Q_OBJECT

public:
    explicit TZQStimSEP5(QObject *Owner = nullptr);
    QString GetDescription() const override;
    QString GetShortName() const override;
};

class TZQStimSEP100 : public TZQStimSEP
{
    Q_OBJECT

public:
    explicit TZQStimSEP100(QObject *Owner = nullptr);
    QString GetDescription() const override;
    QString GetShortName() const override;
};
