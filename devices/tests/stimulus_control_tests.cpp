/*
 * Checks the settings objects of the stimulus controls: creation by class name, storage in INI
 * sections and XML elements, summary texts, current ranges and copying. Settings are set on an
 * object, written out and read back, and the reading side applies limits and defaults, so several
 * tests feed it values outside the limits. A combined control holds a list of such objects and
 * rebuilds them through the class registry when it reads XML. The last two tests attach an edit
 * frame to a settings object, change its widgets and follow the corrected values back into the
 * object.
 */
#include "common/ini/ext_inifile.h"
#include "devices/stimulus/control_frame_form.h"
#include "devices/stimulus/stim_dlg_sep_form.h"
#include "devices/stimulus/stim_sep.h"
#include "devices/testkit/devices_fixture.h"
#include "platform/delphi/exceptions.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace {
class StimulusControlTest : public DevicesFixture
{
protected:
    QString Text(const TXmlElement &Element, const QString &Path) const
    {
        TXmlElement e = Element;
        for (const QString &name : Path.split(QLatin1Char('/')))
            e = e.FindChild(name);
        return e.IsNull() ? QStringLiteral("<none>") : e.Value();
    }
};
} // namespace

TEST_F(StimulusControlTest, RegistryKnowsTheClassesAndKeepsTheFirst)
{
    for (const char *name : {"ZQCTRL", "COMBCTRL", "STIMCTRL", "SEP5", "SEP100"})
        EXPECT_TRUE(FindControlClass(QLatin1String(name))) << name;
    EXPECT_FALSE(FindControlClass(QStringLiteral("NOSUCH")));
    // A second registration under a taken name returns false and changes nothing: the object made
    // below still describes itself as the 5 mA model, although this factory would make the 100 mA
    // one.
    EXPECT_FALSE(RegisterControlClass(QStringLiteral("SEP5"), [](QObject *o) { return new TZQStimSEP100(o); }));
    // The factory takes the QObject parent. With nullptr there is no parent to delete the object,
    // so the unique_ptr is its owner.
    std::unique_ptr<TZQControlData> made(FindControlClass(QStringLiteral("SEP5"))(nullptr));
    EXPECT_EQ(made->GetDescription(), QStringLiteral("SEP 5mA Stimulator"));
}

TEST_F(StimulusControlTest, TagNamesTheElement)
{
    TZQControlData data;
    // Without a tag the name has no number. Tag 3 is appended to it, and WriteToXml then uses the
    // full name for the element it adds under the given parent.
    EXPECT_EQ(data.GetQualifiedName(), QStringLiteral("ZQCTRL"));
    data.SetTag(3);
    EXPECT_EQ(data.GetQualifiedName(), QStringLiteral("ZQCTRL3"));
    TXmlDocument doc(QStringLiteral("r"));
    ASSERT_TRUE(data.WriteToXml(doc.Root()));
    const TXmlElement common = doc.Root().FindChild(QStringLiteral("ZQCTRL3")).FindChild(QStringLiteral("COMMON"));
    ASSERT_FALSE(common.IsNull());
    EXPECT_EQ(common.DomElement().attribute(QStringLiteral("Version")), QStringLiteral("1.0"));
    EXPECT_EQ(common.DomElement().attribute(QStringLiteral("Description")), QStringLiteral("ZQCTRL base class"));
    EXPECT_EQ(data.GetSummary(), QStringLiteral("(empty)"));
}

TEST_F(StimulusControlTest, CombinedControlSkipsUnknownListMembers)
{
    TXmlDocument doc(QStringLiteral("r"));
    TXmlElement list = doc.Root().AddChild(QStringLiteral("LIST"));
    list.AddChild(QStringLiteral("SEP5"));
    list.AddChild(QStringLiteral("UNKNOWN"));
    list.AddChild(QStringLiteral("ZQCTRL"));
    TZQCombinedControl combined;
    // This member is gone after reading. Reading replaces the list, so the count below is 2 (SEP5
    // and ZQCTRL from the document) and not 3.
    combined.Add(new TZQStimSEP5);
    EXPECT_TRUE(combined.ReadFromXml(doc.Root()));
    ASSERT_EQ(combined.Count(), 2);
    EXPECT_EQ(combined.Member(0)->GetDescription(), QStringLiteral("SEP 5mA Stimulator"));
    EXPECT_EQ(combined.Member(1)->GetDescription(), QStringLiteral("ZQCTRL base class"));
    // The combined control is the QObject parent of what it reads, so the members are deleted
    // together with it.
    EXPECT_EQ(combined.Member(1)->parent(), &combined);

    // Writing empties LIST and lets each member write itself into it.
    ASSERT_TRUE(combined.WriteToXml(doc.Root()));
    const TXmlElement written = doc.Root().FindChild(QStringLiteral("LIST"));
    ASSERT_EQ(written.ChildCount(), 1); // both members write the element "ZQCTRL"
    EXPECT_EQ(written.Child(0).Name(), QStringLiteral("ZQCTRL"));
    // 60 is the code of the 5 mA model. It is still there after the second member, a plain ZQCTRL,
    // has written into the same element.
    EXPECT_EQ(Text(written, QStringLiteral("ZQCTRL/COMMON/Code")), QStringLiteral("60"));
    EXPECT_FALSE(doc.Root().FindChild(QStringLiteral("COMBCTRL")).FindChild(QStringLiteral("COMMON")).IsNull());
}

TEST_F(StimulusControlTest, CombinedControlIniUsesMemberSections)
{
    TExtInifile ini(Dir() + QStringLiteral("/step.ini"));
    TZQCombinedControl combined;
    auto *sep = new TZQStimSEP5;
    // The member's name becomes part of its section: "STEP" and "Sep" give "STEP_Sep", where the
    // value is looked up below.
    sep->SetName(QStringLiteral("Sep"));
    sep->MaxCurr = 2000;
    combined.Add(sep);
    // The result is false here even though the member's keys were written, so false must not be
    // read as "nothing was stored".
    EXPECT_FALSE(combined.WriteToIni(ini, QStringLiteral("STEP")));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("STEP_Sep"), QStringLiteral("MaxCurr"), 0), 2000);
}

TEST_F(StimulusControlTest, SummaryTexts)
{
    TZQStimSEP100 sep100;
    // With only the second output on, the text says "Out 2". Pulse code 1 reads as 100us and code
    // 3 below as 200us; 1500 uA appears as 1.50mA and 750 uA as 750uA.
    sep100.Enbl1 = false;
    sep100.Enbl2 = true;
    sep100.PulseLen = 1;
    sep100.Current = 1500;
    EXPECT_EQ(sep100.GetSummary(), QStringLiteral("ZQCTRL Out 2, 100us, 1.50mA"));
    TZQStimSEP5 sep5;
    sep5.Enbl1 = true;
    sep5.PulseLen = 3;
    sep5.Current = 750;
    EXPECT_EQ(sep5.GetSummary(), QStringLiteral("ZQCTRL Out 1, 200us, 750uA"));
    // With both outputs off the pulse length and current are left out of the text, although both
    // are still set.
    sep5.Enbl1 = false;
    EXPECT_EQ(sep5.GetSummary(), QStringLiteral("ZQCTRL (Off)"));
}

TEST_F(StimulusControlTest, RangesOfBothModels)
{
    TZQStimSEP5 sep5;
    TZQStimSEP100 sep100;
    // The upper end of a range belongs to it: 500 is still index 0 and 501 is index 1 on the 5 mA
    // model. That model stays at index 3 for currents above 5000, where the 100 mA model leaves
    // index 0.
    const struct
    {
        int Current, Index5, Index100;
    } cases[] = {{1, 0, 0},    {500, 0, 0},  {501, 1, 0},  {1000, 1, 0},  {1001, 2, 0},
                 {2001, 3, 0}, {5000, 3, 0}, {5001, 3, 1}, {10001, 3, 2}, {20001, 3, 3}};
    for (const auto &c : cases) {
        EXPECT_EQ(sep5.RangeIndexOf(c.Current), c.Index5) << c.Current;
        EXPECT_EQ(sep100.RangeIndexOf(c.Current), c.Index100) << c.Current;
    }
    EXPECT_EQ(sep5.RangeMax(2), 2000);
    // An index outside the table falls back to the lowest range, whether it is too high (7 gives
    // 500) or negative (-1 gives 5000).
    EXPECT_EQ(sep5.RangeMax(7), 500);
    EXPECT_EQ(sep100.RangeMax(3), 100000);
    EXPECT_EQ(sep100.RangeMax(-1), 5000);
    EXPECT_EQ(sep100.GetShortName(), QStringLiteral("SEP100"));
    EXPECT_EQ(sep100.Code(), 61);
    EXPECT_EQ(sep5.Code(), 60);
}

TEST_F(StimulusControlTest, IniLimitsAndDefaults)
{
    TExtInifile ini(Dir() + QStringLiteral("/step.ini"));
    // Both currents lie above the 100000 uA of this model and are cut to it on reading; pulse code
    // 9 is cut to 3 in the same way.
    ini.WriteInteger(QStringLiteral("S"), QStringLiteral("MaxCurr"), 200000);
    ini.WriteInteger(QStringLiteral("S"), QStringLiteral("Current"), 150000);
    ini.WriteInteger(QStringLiteral("S"), QStringLiteral("PulseLen"), 9);
    // The distance is stored without a PulseCnt key. The count then defaults to 1, which turns the
    // 40 into 0.
    ini.WriteInteger(QStringLiteral("S"), QStringLiteral("PulseDst"), 40);
    ini.WriteBool(QStringLiteral("S"), QStringLiteral("Enbl1"), true);
    ini.WriteBool(QStringLiteral("S"), QStringLiteral("Enbl2"), true);
    TZQStimSEP100 sep;
    ASSERT_TRUE(sep.ReadFromIni(ini, QStringLiteral("S")));
    EXPECT_EQ(sep.MaxCurr, 100000);
    EXPECT_EQ(sep.Current, 100000);
    EXPECT_EQ(sep.PulseLen, 3);
    EXPECT_EQ(sep.PulseCnt, 1);
    EXPECT_EQ(sep.PulseDst, 0); // a single pulse has no distance
    EXPECT_EQ(sep.CurrDelta, 10);
    EXPECT_TRUE(sep.Enbl1);
    // Only one output can be on after reading; with both keys set, output 1 wins.
    EXPECT_FALSE(sep.Enbl2);
    EXPECT_FALSE(sep.TriggerEdge);
    // The trigger edge is a key of the system configuration, added when missing.
    EXPECT_EQ(SysIni().ReadString(QStringLiteral("ZQSEP"), QStringLiteral("TriggerEdge01"), QStringLiteral("?")),
              QStringLiteral("0"));

    // With three pulses the stored distance of 40 now counts. The section still holds it, because
    // reading did not write the corrected 0 back.
    ini.WriteInteger(QStringLiteral("S"), QStringLiteral("PulseCnt"), 3);
    SysIni().WriteBool(QStringLiteral("ZQSEP"), QStringLiteral("TriggerEdge01"), true);
    ASSERT_TRUE(sep.ReadFromIni(ini, QStringLiteral("S")));
    EXPECT_EQ(sep.PulseCnt, 3);
    EXPECT_EQ(sep.PulseDst, 40);
    EXPECT_TRUE(sep.TriggerEdge);

    sep.WriteToIni(ini, QStringLiteral("W"));
    QStringList keys;
    ini.ReadSection(QStringLiteral("W"), keys);
    // TriggerEdge is not among the keys, since it is read from the system configuration and not
    // from the section of the step.
    EXPECT_EQ(keys,
              QStringList({"Enbl1", "Enbl2", "MaxCurr", "Current", "PulseLen", "PulseCnt", "PulseDst", "CurrDelta"}));
}

TEST_F(StimulusControlTest, XmlRoundTripWithItsOwnLimits)
{
    TZQStimSEP5 sep;
    // A false flag and a current of 0 are chosen because they are not written as elements; the
    // checks below look for their absence.
    sep.Enbl1 = false;
    sep.Enbl2 = true;
    sep.MaxCurr = 2000;
    sep.Current = 0;
    sep.PulseLen = 2;
    sep.PulseCnt = 3;
    sep.PulseDst = 25;
    sep.CurrDelta = 50;
    TXmlDocument doc(QStringLiteral("r"));
    ASSERT_TRUE(sep.WriteToXml(doc.Root()));
    const TXmlElement e = doc.Root().FindChild(QStringLiteral("ZQCTRL"));
    EXPECT_EQ(Text(e, QStringLiteral("COMMON/Code")), QStringLiteral("60"));
    EXPECT_EQ(Text(e, QStringLiteral("Enbl2")), QStringLiteral("true"));
    // A switched-off output leaves no element, and reading takes the absence as false.
    EXPECT_EQ(Text(e, QStringLiteral("Enbl1")), QStringLiteral("<none>"));
    EXPECT_EQ(Text(e, QStringLiteral("Current")), QStringLiteral("<none>"));

    TZQStimSEP5 back;
    ASSERT_TRUE(back.ReadFromXml(doc.Root()));
    EXPECT_FALSE(back.Enbl1);
    EXPECT_TRUE(back.Enbl2);
    EXPECT_EQ(back.MaxCurr, 2000);
    EXPECT_EQ(back.Current, 1); // a current of 0 is not written and reads as 1
    EXPECT_EQ(back.PulseLen, 2);
    EXPECT_EQ(back.PulseCnt, 3);
    EXPECT_EQ(back.PulseDst, 25);
    EXPECT_EQ(back.CurrDelta, 50);
}

TEST_F(StimulusControlTest, RewritingDefaultsReplacesOlderValues)
{
    TZQStimSEP5 sep;
    sep.Enbl1 = true;
    sep.PulseLen = 2;
    TXmlDocument doc(QStringLiteral("r"));
    ASSERT_TRUE(sep.WriteToXml(doc.Root()));
    sep.Enbl1 = false;
    sep.PulseLen = 0;
    // The second write goes into the same root. Enbl1 is false now and is left out, so the "true"
    // of the first write has to be removed or reading would bring it back.
    ASSERT_TRUE(sep.WriteToXml(doc.Root()));
    TZQStimSEP5 back;
    ASSERT_TRUE(back.ReadFromXml(doc.Root()));
    EXPECT_FALSE(back.Enbl1);
    EXPECT_EQ(back.PulseLen, 0);
}

TEST_F(StimulusControlTest, AssignCopiesSettingsOnly)
{
    TZQStimSEP100 source;
    source.Enbl2 = true;
    source.TriggerEdge = true;
    source.MaxCurr = 20000;
    source.Current = 12000;
    source.PulseLen = 1;
    source.PulseCnt = 2;
    source.PulseDst = 7;
    source.CurrDelta = 100;
    TZQStimSEP100 target;
    target.Assign(source);
    // The summary covers output, pulse length and current. Trigger edge, distance and step width
    // do not show in it and are compared one by one.
    EXPECT_EQ(target.GetSummary(), source.GetSummary());
    EXPECT_TRUE(target.TriggerEdge);
    EXPECT_EQ(target.PulseDst, 7);
    EXPECT_EQ(target.CurrDelta, 100);
    TZQControlData plain;
    // A plain control has no stimulator settings to copy, and Assign reports that with an
    // exception instead of leaving the target half filled.
    EXPECT_THROW(target.Assign(plain), EConvertError);
}

TEST_F(StimulusControlTest, FrameShowsAndChecksTheSettings)
{
    // Settings and sheet are held by separate pointers so that the test can destroy the sheet
    // first at the end.
    auto sep = std::make_unique<TZQStimSEP5>();
    sep->Enbl1 = true;
    sep->Current = 1500;
    sep->PulseCnt = 1;
    sep->CurrDelta = 20;
    auto tab = std::make_unique<QWidget>();
    PlaceControlFrame(*sep, tab.get(), 8, 16);
    TfrStimDlgSEP *frame = sep->SepFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->parentWidget(), tab.get());
    EXPECT_EQ(frame->pos(), QPoint(8, 16));
    EXPECT_EQ(frame->lbDevice->text(), QStringLiteral("SEP 5mA Stimulator"));
    EXPECT_EQ(frame->lbTrigger->text(), QStringLiteral("Trigger: Falling edge"));
    // 1500 uA lies above 1000 and within 2000, so the frame selects the range "2000" from the
    // current.
    EXPECT_EQ(frame->cbRange->currentText(), QStringLiteral("2000"));
    EXPECT_EQ(frame->cbChan->currentIndex(), 1);
    EXPECT_EQ(frame->edCurrent->text(), QStringLiteral("1500"));
    // One pulse has no distance: the field is disabled and shows 0.
    EXPECT_FALSE(frame->edPulseDist->isEnabled());
    EXPECT_EQ(frame->edPulseDist->text(), QStringLiteral("0"));

    // Choosing range "500" lowers the current; the change reaches the settings.
    frame->cbRange->setCurrentIndex(0);
    // Qt emits activated() only when the user picks an entry, not on setCurrentIndex(), so the
    // test emits it. The same holds for setText() and editingFinished() below.
    emit frame->cbRange->activated(0);
    EXPECT_EQ(frame->edCurrent->text(), QStringLiteral("500"));
    EXPECT_EQ(sep->Current, 500);
    EXPECT_EQ(sep->MaxCurr, 500);
    EXPECT_TRUE(sep->Modified());

    frame->cbRange->setCurrentIndex(3);
    frame->edCurrent->setText(QStringLiteral("1234"));
    emit frame->edCurrent->editingFinished();
    // The current is rounded to tens, 1234 to 1230, and not to the step width of 20.
    EXPECT_EQ(frame->edCurrent->text(), QStringLiteral("1230"));
    frame->edCurrent->setText(QStringLiteral("abc"));
    // The signal comes from another field, yet the current is corrected: finishing one field
    // checks the others too. Text that is no number becomes 0.
    emit frame->edStepWidth->editingFinished();
    EXPECT_EQ(frame->edCurrent->text(), QStringLiteral("0"));

    frame->edPulses->setText(QStringLiteral("300"));
    emit frame->edPulses->editingFinished();
    // The pulse count is limited to 100. More than one pulse also enables the distance, whose
    // smallest value is then 1, so the 0 entered next becomes 1.
    EXPECT_EQ(frame->edPulses->text(), QStringLiteral("100"));
    EXPECT_TRUE(frame->edPulseDist->isEnabled());
    frame->edPulseDist->setText(QStringLiteral("0"));
    emit frame->edPulseDist->editingFinished();
    EXPECT_EQ(frame->edPulseDist->text(), QStringLiteral("1"));
    EXPECT_EQ(sep->PulseCnt, 100);
    EXPECT_EQ(sep->PulseDst, 1);

    // The sheet destroyed first takes the frame along; the settings outlive it safely.
    tab.reset();
    EXPECT_EQ(sep->Frame(), nullptr);
    sep.reset();
}

TEST_F(StimulusControlTest, FrameOfTheHundredMilliampModel)
{
    TZQStimSEP100 sep;
    sep.Enbl2 = true;
    sep.Current = 15000;
    sep.PulseCnt = 3;
    sep.PulseDst = 2000;
    sep.TriggerEdge = true;
    sep.ShowFrame();
    TfrStimDlgSEP *frame = sep.SepFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->lbMaxCurrent->text(), QStringLiteral("Max. Current [mA]"));
    EXPECT_EQ(frame->cbChan->count(), 2);
    // This model lists its ranges in mA: 15000 uA falls into the range up to 20000 uA, shown as
    // "20".
    EXPECT_EQ(frame->cbRange->currentText(), QStringLiteral("20"));
    // The distance of 2000 is cut to 1000 for display. Showing a corrected value does not mark the
    // settings as modified, as the last check confirms.
    EXPECT_EQ(frame->edPulseDist->text(), QStringLiteral("1000"));
    EXPECT_EQ(frame->lbTrigger->text(), QStringLiteral("Trigger: Rising edge"));
    EXPECT_FALSE(sep.Modified());
}
