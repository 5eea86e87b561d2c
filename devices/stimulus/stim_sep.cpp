/*
 * Holds the current stimulator's settings in plain fields and moves them between the settings
 * frame, an ini section and an XML node. The range kind, given by the concrete class or taken over
 * by Assign, picks the row of limits that the readers and the range list work with. ShowFrame
 * makes the frame on demand and fills it; ReadFrame takes the widgets back and marks the object
 * modified only where a value differs. The trigger edge stands apart: both readers take it from
 * the system configuration, and neither writer stores it.
 */
#include "devices/stimulus/stim_sep.h"

#include "common/config/general_data.h"
#include "common/ini/ext_inifile.h"
#include "common/translate/translate.h"
#include "devices/stimulus/sep_pulses.h"
#include "devices/stimulus/stim_dlg_sep_form.h"
#include "platform/delphi/format.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace {
// In uA: the row is the range kind, the column the index in the range list. RangeIndexOf needs
// each row ascending, and the last column repeats the kDeviceMax of its row.
constexpr int kRanges[2][4] = {{500, 1000, 2000, 5000}, {5000, 10000, 20000, 100000}};
constexpr int kDeviceMax[2] = {5000, 100000};

int Limit(int Value, int Minimum, int Maximum)
{
    return std::max(Minimum, std::min(Maximum, Value));
}

bool ReadTriggerEdge()
{
    TExtInifile *ini = GeneralData().SysIni;
    return ini && ini->ReadOrAddBool(QStringLiteral("ZQSEP"), QStringLiteral("TriggerEdge01"), false);
}

// The whole trimmed text must be an integer: "250" gives 250, while an empty text or "250uA" gives
// Default. The value is not limited here.
int EditInteger(const QLineEdit *Edit, int Default)
{
    bool ok = false;
    const int value = Edit->text().trimmed().toInt(&ok);
    return ok ? value : Default;
}
} // namespace

// Any kind other than 0 becomes 1, so m_rangeKind can index the two-row tables without a check.
TZQStimSEP::TZQStimSEP(uint8_t RangeKind, QObject *Owner) : TZQStimControl(Owner), m_rangeKind(RangeKind ? 1 : 0) {}

int TZQStimSEP::RangeMax(int Index) const
{
    return (Index >= 0 && Index <= 3) ? kRanges[m_rangeKind][Index] : kRanges[m_rangeKind][0];
}

// Finds the smallest range that holds Current; a range's own maximum still belongs to it. For the
// 5 mA kind 500 gives 0, 501 gives 1 and 2001 gives 3, as does anything larger.
int TZQStimSEP::RangeIndexOf(int Current) const
{
    const int *r = kRanges[m_rangeKind];
    if (Current > r[2]) return 3;
    if (Current > r[1]) return 2;
    if (Current > r[0]) return 1;
    return 0;
}

int TZQStimSEP::DeviceMax() const
{
    return kDeviceMax[m_rangeKind];
}

// The static cast holds because ShowFrame sets no other frame type; a derived class that set its
// own would break it. Null while no frame exists.
TfrStimDlgSEP *TZQStimSEP::SepFrame() const
{
    return static_cast<TfrStimDlgSEP *>(Frame());
}

QString TZQStimSEP::GetSummary() const
{
    QString text = GetTypeId() + QLatin1Char(' ');
    if (Enbl1)
        text += QStringLiteral("Out 1");
    else if (Enbl2)
        text += QStringLiteral("Out 2");
    else
        return text + QStringLiteral("(Off)");
    // PulseLen is an index in steps of 50 us: 0 gives 50us, 3 gives 200us.
    text += QStringLiteral(", ") + QString::number(50 * PulseLen + 50) + QStringLiteral("us, ");
    if (m_rangeKind == rk100mA)
        text += FormatFloat(QStringLiteral("0.00"), Current / 1000.0) + QStringLiteral("mA");
    else
        text += QString::number(Current) + QStringLiteral("uA");
    return text;
}

void TZQStimSEP::ShowFrame()
{
    TfrStimDlgSEP *frame = SepFrame();
    if (!frame) {
        frame = new TfrStimDlgSEP();
        SetFrame(frame);
        frame->Setup(*this);
    }
    frame->cbChan->setCurrentIndex(Enbl1 ? 1 : (Enbl2 ? 2 : 0));
    if (PulseLen > 3) PulseLen = 3;
    frame->cbPulseLen->setCurrentIndex(PulseLen);
    // The range shown follows from Current, not from MaxCurr: for the 5 mA kind a Current of 800
    // selects index 1, and ReadFrame then sets MaxCurr to 1000.
    const int range = RangeIndexOf(Current);
    frame->cbRange->setCurrentIndex(range);
    frame->edCurrent->setText(QString::number(Limit(Current, 1, RangeMax(range))));
    const TSepPulses pulses = CheckSepPulses(PulseCnt);
    frame->edPulses->setText(QString::number(pulses.Count));
    frame->edPulseDist->setEnabled(pulses.Train);
    frame->edPulseDist->setText(QString::number(SepPulseDistance(pulses, PulseDst)));
    frame->edStepWidth->setText(QString::number(CurrDelta));
    frame->lbTrigger->setText(TriggerEdge ? TranslateText(QStringLiteral("Trigger: Rising edge"))
                                          : TranslateText(QStringLiteral("Trigger: Falling edge")));
    // Comes last so that a mark set while the widgets were being filled does not remain.
    SetModified(false);
}

void TZQStimSEP::ReadFrame()
{
    const TfrStimDlgSEP *frame = SepFrame();
    if (!frame) return;
    const auto take = [this](auto &field, auto value) {
        if (field != value) {
            field = value;
            MarkModified();
        }
    };
    take(Enbl1, frame->cbChan->currentIndex() == 1);
    take(Enbl2, frame->cbChan->currentIndex() == 2);
    take(MaxCurr, RangeMax(frame->cbRange->currentIndex()));
    take(Current, EditInteger(frame->edCurrent, 1));
    take(PulseLen, frame->cbPulseLen->currentIndex());
    take(PulseCnt, EditInteger(frame->edPulses, 1));
    take(PulseDst, EditInteger(frame->edPulseDist, 1));
    take(CurrDelta, EditInteger(frame->edStepWidth, 10));
}

bool TZQStimSEP::ReadFromIni(TCustomIniFile &Ini, const QString &Section)
{
    const int deviceMax = DeviceMax();
    const auto read = [&](const char *key, int def, int minimum, int maximum) {
        return Limit(Ini.ReadInteger(Section, QLatin1String(key), def), minimum, maximum);
    };
    Enbl1 = Ini.ReadBool(Section, QStringLiteral("Enbl1"), true);
    Enbl2 = Enbl1 ? false : Ini.ReadBool(Section, QStringLiteral("Enbl2"), false);
    TriggerEdge = ReadTriggerEdge();
    // Must precede Current, whose upper limit it is; the default of 0 is raised to 1.
    MaxCurr = read("MaxCurr", 0, 1, deviceMax);
    Current = read("Current", 0, 1, MaxCurr);
    PulseLen = read("PulseLen", 0, 0, 3);
    PulseCnt = read("PulseCnt", 1, 1, deviceMax);
    PulseDst = PulseCnt != 1 ? read("PulseDst", 1, 1, SepMaxPulseDistance) : 0;
    // The default of 1 lies below the minimum and is raised to 10; the maximum is 500 or 10000,
    // depending on the range kind.
    CurrDelta = read("CurrDelta", 1, 10, deviceMax / 10);
    return true;
}

bool TZQStimSEP::WriteToIni(TCustomIniFile &Ini, const QString &Section)
{
    Ini.WriteBool(Section, QStringLiteral("Enbl1"), Enbl1);
    Ini.WriteBool(Section, QStringLiteral("Enbl2"), Enbl2);
    Ini.WriteInteger(Section, QStringLiteral("MaxCurr"), MaxCurr);
    Ini.WriteInteger(Section, QStringLiteral("Current"), Current);
    Ini.WriteInteger(Section, QStringLiteral("PulseLen"), PulseLen);
    Ini.WriteInteger(Section, QStringLiteral("PulseCnt"), PulseCnt);
    Ini.WriteInteger(Section, QStringLiteral("PulseDst"), PulseDst);
    Ini.WriteInteger(Section, QStringLiteral("CurrDelta"), CurrDelta);
    return true;
}

bool TZQStimSEP::ReadFromXml(TXmlElement Node)
{
    TriggerEdge = ReadTriggerEdge();
    const TXmlElement e = ObjectElement(Node);
    const int deviceMax = DeviceMax();
    Enbl1 = ReadXmlBool(e, QStringLiteral("Enbl1"), false);
    Enbl2 = ReadXmlBool(e, QStringLiteral("Enbl2"), false);
    // The numbers run default, maximum, minimum, unlike the default, minimum, maximum of the
    // helper in ReadFromIni.
    MaxCurr = ReadXmlInteger(e, QStringLiteral("MaxCurr"), 1, deviceMax, 0);
    Current = ReadXmlInteger(e, QStringLiteral("Current"), 1, MaxCurr, 0);
    PulseLen = ReadXmlInteger(e, QStringLiteral("PulseLen"), 0, 3, 0);
    PulseCnt = ReadXmlInteger(e, QStringLiteral("PulseCnt"), 1, deviceMax, 1);
    PulseDst = PulseCnt != 1 ? ReadXmlInteger(e, QStringLiteral("PulseDst"), 1, SepMaxPulseDistance, 1) : 0;
    CurrDelta = ReadXmlInteger(e, QStringLiteral("CurrDelta"), 10, deviceMax / 10, 1);
    return true;
}

bool TZQStimSEP::WriteToXml(TXmlElement Node)
{
    WriteCommon(Node);
    TXmlElement e = ObjectElement(Node);
    e.WriteBoolDef(QStringLiteral("Enbl1"), Enbl1);
    e.WriteBoolDef(QStringLiteral("Enbl2"), Enbl2);
    e.WriteIntegerDef(QStringLiteral("MaxCurr"), MaxCurr, 0);
    e.WriteIntegerDef(QStringLiteral("Current"), Current, 0);
    e.WriteIntegerDef(QStringLiteral("PulseLen"), PulseLen, 0);
    e.WriteIntegerDef(QStringLiteral("PulseCnt"), PulseCnt, 0);
    e.WriteIntegerDef(QStringLiteral("PulseDst"), PulseDst, 0);
    e.WriteIntegerDef(QStringLiteral("CurrDelta"), CurrDelta, 0);
    return true;
}

// Accepts either SEP class and takes over its range kind too, so the limits follow the source.
// Code, tag, name and modified mark stay as they were, and an existing frame shows the new values
// only after ShowFrame. Any other source ends in EConvertError.
void TZQStimSEP::Assign(const TZQControlData &Source)
{
    const auto *sep = qobject_cast<const TZQStimSEP *>(&Source);
    if (!sep) {
        TZQStimControl::Assign(Source);
        return;
    }
    m_rangeKind = sep->m_rangeKind;
    Enbl1 = sep->Enbl1;
    Enbl2 = sep->Enbl2;
    TriggerEdge = sep->TriggerEdge;
    MaxCurr = sep->MaxCurr;
    Current = sep->Current;
    PulseLen = sep->PulseLen;
    PulseCnt = sep->PulseCnt;
    PulseDst = sep->PulseDst;
    CurrDelta = sep->CurrDelta;
}

TZQStimSEP5::TZQStimSEP5(QObject *Owner) : TZQStimSEP(rk5mA, Owner)
{
    // The code reaches the COMMON element through WriteCommonExtra; the 100 mA class uses 61.
    SetCode(60);
}

QString TZQStimSEP5::GetDescription() const
{
    return QStringLiteral("SEP 5mA Stimulator");
}

QString TZQStimSEP5::GetShortName() const
{
    return QStringLiteral("SEP5");
}

TZQStimSEP100::TZQStimSEP100(QObject *Owner) : TZQStimSEP(rk100mA, Owner)
{
    SetCode(61);
}

QString TZQStimSEP100::GetDescription() const
{
    return QStringLiteral("SEP 100mA Stimulator");
}

QString TZQStimSEP100::GetShortName() const
{
    return QStringLiteral("SEP100");
}
