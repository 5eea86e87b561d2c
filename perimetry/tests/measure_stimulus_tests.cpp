#include "perimetry/tests/measure_fixture.h"

#include "perimetry/controls/dart_view.h"
#include "perimetry/measure/core/stim_download.h"
#include "platform/clock/clock.h"
#include "platform/testkit/stepping_clock.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>

using namespace measuretest;

namespace {
class MeasureStimulus : public MeasureFixture
{
protected:
    void SetUp() override
    {
        MeasureFixture::SetUp();
        Open();
        ASSERT_FALSE(ApplicationTerminated());
        Monitor = Window->MonitorSection();
        ASSERT_FALSE(Monitor.isEmpty());
    }
    QString Key(const QString &Section, const QString &Name) { return ProgIni().ReadString(Section, Name, "<none>"); }
    QString Monitor;
};
} // namespace

TEST_F(MeasureStimulus, HraLineOffsetBeyond100IsRead0)
{
    ProgIni().WriteInteger(Monitor, QStringLiteral("HRALineOffset"), 150);
    Window->LoadStimulusSettings();
    EXPECT_EQ(Window->HraLineOffset(), 0);
    EXPECT_EQ(Key(Monitor, QStringLiteral("HRALineOffset")), QStringLiteral("0"));
    ProgIni().WriteInteger(Monitor, QStringLiteral("HRALineOffset"), -100);
    Window->LoadStimulusSettings();
    EXPECT_EQ(Window->HraLineOffset(), -100);
}

TEST_F(MeasureStimulus, GreyValuesSetTheColours)
{
    Window->cbColored->setChecked(false);
    Window->cbColoredClick();
    EXPECT_FALSE(Window->paGrayEdits->isHidden());
    EXPECT_TRUE(Window->paCols->isHidden());
    EXPECT_EQ(Window->edLight->text(), QStringLiteral("255"));
    Window->edBK->setText(QStringLiteral("128"));
    Window->edFixGrayChange();
    EXPECT_TRUE(Window->edLightExit(Window->edBK));
    EXPECT_EQ(Window->StimColors()[2], 0x808080u);
    EXPECT_EQ(ProgIni().ReadInteger(Monitor, QStringLiteral("ColorB"), 0), 0x808080);
    EXPECT_TRUE(Window->DataLostFlag());
    // Outside 0..255: the range message, nothing taken.
    Window->edFixGray->setText(QStringLiteral("256"));
    Window->edFixGrayChange();
    EXPECT_FALSE(Window->edLightExit(Window->edFixGray));
    EXPECT_EQ(Messages.size(), 1);
    EXPECT_EQ(Window->StimColors()[3], 0xFFu);
}

TEST_F(MeasureStimulus, FixationSizeAndType)
{
    Window->edFixSize->setText(QStringLiteral("abc"));
    Window->edFixSizeChange();
    EXPECT_EQ(Window->edFixSize->text(), QStringLiteral("1"));
    EXPECT_EQ(Key(Monitor, QStringLiteral("FixSize")), QStringLiteral("1.000"));
    Window->edFixSize->setText(QStringLiteral("0.6"));
    Window->edFixSizeChange();
    EXPECT_EQ(Key(Monitor, QStringLiteral("FixSize")), QStringLiteral("0.600"));
    EXPECT_TRUE(Window->edFixSizeExit());
    // "Text" has no size.
    Window->FTypeButtons->button(4)->click();
    EXPECT_FALSE(Window->edFixSize->isEnabled());
    EXPECT_EQ(Key(Monitor, QStringLiteral("FixType")), QStringLiteral("Text"));
    Window->FTypeButtons->button(1)->click();
    EXPECT_TRUE(Window->edFixSize->isEnabled());
    // Beyond the view angle: the range message.
    Window->edFixSize->setText(QStringLiteral("90"));
    EXPECT_FALSE(Window->edFixSizeExit());
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages.first().startsWith(QStringLiteral("View Angle")));
}

TEST_F(MeasureStimulus, PatternAndTypeLabels)
{
    Window->cbPattern->setCurrentIndex(0);
    Window->cbPatternChange(Window->cbPattern);
    EXPECT_EQ(Window->LabPattern->text(), QStringLiteral("Flash:"));
    EXPECT_EQ(Key(Monitor, QStringLiteral("IdxPatt")), QStringLiteral("1"));
    Window->cbPatternType->setCurrentIndex(1);
    Window->cbPatternTypeChange(Window->cbPatternType);
    EXPECT_EQ(Window->lbPatternType->text(), QStringLiteral("Pattern On-Stimulus"));
    ProgIni().WriteString(Monitor, QStringLiteral("IdxPatt"), QStringLiteral("42"));
    Window->LoadStimulusSettings();
    EXPECT_EQ(Window->cbPattern->currentText(), QStringLiteral("2"));
}

TEST_F(MeasureStimulus, DarkSegmentsAndEye)
{
    Window->dvTestSegClick(Qt::LeftButton, 5);
    EXPECT_EQ(Window->DarkSet(), uint64_t(1) << 5);
    Window->MClock->stop();
    Window->SetStateForTest(mfwindows::TAcqState::asReady);
    {
        TSteppingClock clock(50);
        const TScopedClock scoped(clock);
        Window->TestInit();
    }
    ASSERT_FALSE(Window->SettingsChangedFlag());
    // Clicked twice: the set as before, still a download.
    Window->dvTestSegClick(Qt::LeftButton, 7);
    Window->dvTestSegClick(Qt::LeftButton, 7);
    EXPECT_EQ(Window->DarkSet(), uint64_t(1) << 5);
    EXPECT_TRUE(Window->SettingsChangedFlag());
    EXPECT_EQ(perimetry::OffListData(Window->DarkSet()), QByteArray::fromHex("08002000000000000000"));
    Window->btnSelAllClick();
    EXPECT_EQ(Window->dvTest->Selected().Count(), 58);
    Window->btnClrAllClick();
    EXPECT_EQ(Window->DarkSet(), 0u);
    // The eye: the extension segments move, the channels are renamed.
    EXPECT_EQ(Window->dvTest->DartMode(), dmRExt);
    Window->GetRawData().SetChannelName(1, QStringLiteral("R_Oz"));
    Window->cbEye->setCurrentIndex(1);
    Window->cbEyeChange(Window->cbEye);
    EXPECT_EQ(Window->dvTest->DartMode(), dmLExt);
    EXPECT_EQ(Window->GetRawData().GetChannelRecord(1).Name, QStringLiteral("L_Oz"));
}

TEST_F(MeasureStimulus, TimeShiftIsReadBackAfterARestart)
{
    // Only without saved values the older sections count.
    for (const QString &older : {QStringLiteral("0"), QStringLiteral("5")}) {
        ProgIni().WriteInteger(older, QStringLiteral("ShiftMode"), 1);
        ProgIni().WriteString(older, QStringLiteral("Shift"), QStringLiteral("33"));
    }
    Window->LoadStimulusSettings();
    EXPECT_EQ(Window->cbTimeShift->currentIndex(), 1);
    EXPECT_EQ(Window->edTimeShift->text(), QStringLiteral("33"));
    EXPECT_FALSE(Window->paTimeShift->isHidden());
    Window->cbTimeShift->setCurrentIndex(2);
    Window->edTimeShift->setText(QStringLiteral("25"));
    Window->gbTimeShiftExit();
    EXPECT_EQ(Key(QStringLiteral("Stimulator"), QStringLiteral("ShiftMode")), QStringLiteral("2"));
    // 0..500 ms through the shared range check.
    Window->edTimeShift->setText(QStringLiteral("501"));
    EXPECT_FALSE(Window->edTimeShiftExit());
    EXPECT_EQ(Messages.size(), 1);
    EXPECT_EQ(Key(QStringLiteral("Stimulator"), QStringLiteral("Shift")), QStringLiteral("25"));
    Window.reset();
    Open();
    EXPECT_EQ(Window->cbTimeShift->currentIndex(), 2);
    EXPECT_EQ(Window->edTimeShift->text(), QStringLiteral("25"));
}
