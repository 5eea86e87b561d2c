#include "perimetry/tests/measure_fixture.h"

#include "common/testkit/laid_out.h"
#include "mfcommon/core/hardware/scan_msg.h"
#include "mfcommon/core/modes/mode_gen.h"
#include "mfcommon/windows/acquisition/core/controls_rules.h"
#include "mfcommon/windows/acquisition/load_def_form.h"
#include "perimetry/controls/dart_view.h"
#include "perimetry/measure/core/stim_download.h"
#include "platform/clock/clock.h"
#include "platform/testkit/stepping_clock.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>

using namespace measuretest;
using mfwindows::TAcqState;

namespace {
class MeasureSettings : public MeasureFixture
{
protected:
    void SetUp() override
    {
        MeasureFixture::SetUp();
        Open();
        ASSERT_FALSE(ApplicationTerminated());
        Mode = Window->ModeSection();
        ASSERT_FALSE(Mode.isEmpty());
    }

    // The clock's tick on the test clock, so the download's pauses take no time.
    void Tick()
    {
        TSteppingClock clock(50);
        const TScopedClock scoped(clock);
        Window->MClockHdlr();
    }

    QString Key(const QString &Section, const QString &Name) { return ProgIni().ReadString(Section, Name, "<none>"); }

    QString Mode;
};
} // namespace

TEST_F(MeasureSettings, WithoutAStimulationComputerNothingIsOpenedOrSent)
{
    EXPECT_FALSE(Window->HasStimulationComputer());
    EXPECT_TRUE(Window->Simulated());
    // The made-up alive reply makes the simulated window idle.
    EXPECT_EQ(Window->State(), TAcqState::asReady);
    EXPECT_EQ(Window->StimVersion(), perimetry::kMinPerimetryStimVersion);
    ASSERT_NE(Window->ScanLink(), nullptr);
    EXPECT_FALSE(Window->ScanLink()->ComRunning());
    Tick();
    EXPECT_FALSE(Window->SettingsChangedFlag());
    EXPECT_FALSE(Window->IsStimOffline());
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(Window->StatusText(2).isEmpty());
}

TEST_F(MeasureSettings, ChangesDownloadAtTheNextIdleTickNeverInARun)
{
    Tick();
    ASSERT_FALSE(Window->SettingsChangedFlag());
    Window->btnSelAllClick();
    EXPECT_TRUE(Window->SettingsChangedFlag());
    Window->SetStateForTest(TAcqState::asRunning);
    Tick();
    EXPECT_TRUE(Window->SettingsChangedFlag());
    Window->SetStateForTest(TAcqState::asReady);
    Tick();
    EXPECT_FALSE(Window->SettingsChangedFlag());
}

TEST_F(MeasureSettings, MaximumArtifactCountOutsideItsRangeIs1000)
{
    for (int stored : {-5, 2000, 7}) {
        SCOPED_TRACE(stored);
        ProgIni().WriteInteger(Mode, QStringLiteral("MaxAllowedArtifacts"), stored);
        Window->LoadRecordSettings();
        const int expected = stored == 7 ? 7 : 1000;
        EXPECT_EQ(Window->MaxArtifacts(), expected);
        EXPECT_EQ(ProgIni().ReadInteger(Mode, QStringLiteral("MaxAllowedArtifacts"), 0), expected);
        EXPECT_EQ(Window->edArtMax->text(), QString::number(expected));
    }
    // Typed: the shared range check.
    Window->edArtMax->setText(QStringLiteral("1001"));
    EXPECT_FALSE(Window->edArtMaxExit());
    ASSERT_EQ(Messages.size(), 1);
    Window->edArtMax->setText(QStringLiteral("0"));
    EXPECT_TRUE(Window->edArtMaxExit());
    EXPECT_EQ(Window->MaxArtifacts(), 0);
}

TEST_F(MeasureSettings, CurveLengthDefaultsTo300msForVepModes)
{
    ProgIni().WriteInteger(Mode, QStringLiteral("DefCorrTime"), 0);
    Window->LoadControlSettings();
    Window->UpdateModeDisplay();
    EXPECT_EQ(Window->DefCorrTime(), 300);
    EXPECT_EQ(ProgIni().ReadInteger(Mode, QStringLiteral("DefCorrTime"), 0), 300);
    const TMfMode &m = Window->GetRawData().GetModeRecord();
    const QList<perimetry::TCurveEntry> entries =
        perimetry::CurveLengthEntries(m.RepCount, m.StimBlockLen, m.KernelSteps, m.FramePeriod);
    ASSERT_GE(Window->cbCTimeSelect->currentIndex(), 0);
    const int chosen = entries.at(Window->cbCTimeSelect->currentIndex()).Ms;
    for (const perimetry::TCurveEntry &entry : entries)
        EXPECT_LE(std::abs(chosen - 300), std::abs(entry.Ms - 300));
}

TEST_F(MeasureSettings, CurveLengthQuestionAndItsRefusal)
{
    Window->GetRawData().CycleCount = 1;
    const int before = Window->cbCTimeSelect->currentIndex();
    ASSERT_GE(Window->cbCTimeSelect->count(), 3);
    const float time = Window->GetRawData().GetCTime();
    Answers << mrNo;
    Window->cbCTimeSelect->setCurrentIndex(before == 0 ? 1 : 0);
    Window->cbCTimeSelectChange(Window->cbCTimeSelect);
    EXPECT_EQ(Messages, QStringList{QStringLiteral("This Change will clear already measured cycles - Change ?")});
    EXPECT_EQ(Window->cbCTimeSelect->currentIndex(), before);
    EXPECT_FLOAT_EQ(Window->GetRawData().GetCTime(), time);
    Answers << mrYes;
    Window->cbCTimeSelect->setCurrentIndex(before == 0 ? 1 : 0);
    Window->cbCTimeSelectChange(Window->cbCTimeSelect);
    EXPECT_NE(Window->GetRawData().GetCTime(), time);
    EXPECT_TRUE(Window->DataLostFlag());
}

TEST_F(MeasureSettings, OneKilohertzSampling)
{
    EXPECT_EQ(mfwindows::SamplesPerFrame1kHz(60, 3, 20), 17);
    EXPECT_EQ(mfwindows::SamplesPerFrame1kHz(400, 3, 20), 3);
    Window->rb1kHz->setChecked(true);
    Window->rgSRateClick(Window->rgSRate);
    EXPECT_EQ(Window->edSampleRate->text(), QStringLiteral("17"));
    EXPECT_EQ(Window->GetRawData().GetSamplesPerFrame(), 17);
    EXPECT_EQ(Key(Mode, QStringLiteral("RateSelect")), QStringLiteral("1kHz"));
    // A value of the operator's selects "Var." and is stored.
    Window->udSampleRate->setValue(12);
    EXPECT_TRUE(Window->rbVar->isChecked());
    EXPECT_EQ(ProgIni().ReadInteger(Mode, QStringLiteral("SamplesPerFrame"), 0), 12);
    EXPECT_EQ(Window->GetRawData().GetSamplesPerFrame(), 12);
}

TEST_F(MeasureSettings, MonitorSizesViewAngleAndEyeDistance)
{
    const QString monitor = Window->MonitorSection();
    Window->cbMonSize->setCurrentIndex(Window->cbMonSize->findText(QStringLiteral("19\"")));
    Window->cbMonSizeChange(Window->cbMonSize);
    EXPECT_EQ(Window->edScrHeight->text(), QStringLiteral("260"));
    EXPECT_FALSE(Window->edScrHeight->isEnabled());
    EXPECT_EQ(Key(monitor, QStringLiteral("Size")), QStringLiteral("19\""));
    Window->cbMonSize->setCurrentIndex(Window->cbMonSize->findText(QStringLiteral("Usr")));
    Window->edScrHeight->setText(QStringLiteral("300"));
    Window->cbMonSizeChange(Window->cbMonSize);
    EXPECT_EQ(Window->edScrHeight->text(), QStringLiteral("300"));
    EXPECT_TRUE(Window->edScrHeight->isEnabled());
    Window->edEyeDist->setText(QStringLiteral("500"));
    Window->edEyeDistChange();
    EXPECT_EQ(Window->edVAngle->text(), QStringLiteral("17")); // atan(150 / 500)
    EXPECT_TRUE(Window->edEyeDistExit());
    EXPECT_EQ(Key(monitor, QStringLiteral("EyeDistance")), QStringLiteral("500"));
    Window->edVAngle->setText(QStringLiteral("45"));
    Window->edVAngleChange();
    EXPECT_EQ(Window->edEyeDist->text(), QStringLiteral("150"));
    EXPECT_FLOAT_EQ(Window->GetRawData().StimBlock.ViewAngle(), 45.0f);
    // 90 degrees and more have no eye distance: it stays.
    Window->edVAngle->setText(QStringLiteral("120"));
    Window->edVAngleChange();
    EXPECT_EQ(Window->edEyeDist->text(), QStringLiteral("150"));
    Window->edEyeDist->setText(QStringLiteral("10"));
    EXPECT_FALSE(Window->edEyeDistExit());
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages.first().startsWith(QStringLiteral("Eye Distance")));
}

TEST_F(MeasureSettings, ArtifactLimitsInDigits)
{
    Window->cbChainArtLvls->setChecked(false);
    Window->tbArtLvlMax->setValue(5);
    Window->tbArtLvlMin->setValue(10);
    EXPECT_EQ(Window->ArtifactLimits().Upper, 1946);
    EXPECT_EQ(Window->ArtifactLimits().Lower, -1843);
    EXPECT_EQ(Window->GetRawData().ArtifactLvl, 15);
    EXPECT_EQ(ProgIni().ReadInteger(Mode, QStringLiteral("ArtifactLevelMin"), 0), 10);
    Window->tbArtLvlMax->setValue(0);
    Window->tbArtLvlMin->setValue(0);
    EXPECT_EQ(Window->ArtifactLimits().Upper, 2049);
    EXPECT_EQ(Window->ArtifactLimits().Lower, -2049);
    // Linked: the other bar follows.
    Window->cbChainArtLvls->setChecked(true);
    Window->tbArtLvlMax->setValue(20);
    EXPECT_EQ(Window->tbArtLvlMin->value(), 20);
}

TEST_F(MeasureSettings, ElectrodeTypes)
{
    QStringList defaults;
    for (int i = 1; i <= 4; ++i)
        defaults << Key(QStringLiteral("Electrodes"), QStringLiteral("Type%1").arg(i));
    EXPECT_EQ(defaults, (QStringList{QStringLiteral("Contact Lens"), QStringLiteral("Thread"), QStringLiteral("Other"),
                                     QStringLiteral("HK-loop")}));
    // Four entries are the least.
    Window->cbElec->setCurrentIndex(3);
    Window->btnDelElecClick();
    EXPECT_EQ(Messages, QStringList{QStringLiteral("At least the standard entries needed!")});
    Messages.clear();
    // Adding.
    Window->cbElec->setEditText(QStringLiteral("Gold cup"));
    Answers << mrYes;
    EXPECT_TRUE(Window->cbElecExit());
    EXPECT_EQ(Window->cbElec->count(), 5);
    EXPECT_EQ(Key(QStringLiteral("Electrodes"), QStringLiteral("Type5")), QStringLiteral("Gold cup"));
    EXPECT_EQ(Key(Mode, QStringLiteral("Electrode")), QStringLiteral("Gold cup"));
    Messages.clear();
    // The fourth of five is refused without a word; the fifth goes, with the keys to 50.
    Window->cbElec->setCurrentIndex(3);
    Answers << mrYes;
    Window->btnDelElecClick();
    EXPECT_EQ(Window->cbElec->count(), 5);
    Window->cbElec->setCurrentIndex(4);
    Answers << mrYes;
    Window->btnDelElecClick();
    EXPECT_EQ(Window->cbElec->count(), 4);
    EXPECT_EQ(Window->cbElec->currentIndex(), 0);
    for (int i = 5; i <= 50; ++i)
        EXPECT_EQ(Key(QStringLiteral("Electrodes"), QStringLiteral("Type%1").arg(i)), QString()) << i;
    EXPECT_EQ(Messages.size(), 2);
}

TEST_F(MeasureSettings, DefaultValuesPerPageAllPagesAndCancel)
{
    WriteFile(QStringLiteral("varuvoro_def.ini"),
              "[" + Mode.toUtf8() + "]\r\nMaxAllowedArtifacts=7\r\nAutoStart=1\r\n[" +
                  Window->MonitorSection().toUtf8() + "]\r\nHRALineOffset=12\r\nSize=17\"\r\n");
    const QByteArray before = [&] {
        QFile file(Path(QStringLiteral("varuvoro_def.ini")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }();
    int answer = mfwindows::TfmLoadDef::kPage;
    QString caption;
    FormAnswers[QStringLiteral("fmLoadDef")] = [&](QDialog &Dialog) {
        caption = static_cast<mfwindows::TfmLoadDef &>(Dialog).btnPage->text();
        return answer;
    };
    // The Impedance page loads nothing.
    Window->pcSettings->setCurrentWidget(Window->tsImpedance);
    Window->btnDefaultClick();
    EXPECT_EQ(caption, QStringLiteral("Only \"Impedance\" Page?"));
    EXPECT_EQ(Window->MaxArtifacts(), 1000);
    // Cancel changes nothing.
    Window->pcSettings->setCurrentWidget(Window->tsRecord);
    answer = mfwindows::TfmLoadDef::kCancel;
    Window->btnDefaultClick();
    EXPECT_EQ(Window->MaxArtifacts(), 1000);
    // The Record page only.
    answer = mfwindows::TfmLoadDef::kPage;
    Window->btnDefaultClick();
    EXPECT_EQ(Window->MaxArtifacts(), 7);
    EXPECT_EQ(ProgIni().ReadInteger(Mode, QStringLiteral("MaxAllowedArtifacts"), 0), 7);
    EXPECT_EQ(Window->HraLineOffset(), 0);
    // All pages; the automatic cycles are never taken from the defaults.
    answer = mfwindows::TfmLoadDef::kAll;
    Window->btnDefaultClick();
    EXPECT_EQ(Window->HraLineOffset(), 12);
    EXPECT_EQ(Window->cbMonSize->currentText(), QStringLiteral("17\""));
    EXPECT_FALSE(Window->cbAuto->isChecked());
    EXPECT_EQ(ProgIni().ReadInteger(Window->MonitorSection(), QStringLiteral("HRALineOffset"), 0), 12);
    // The defaults file is only read.
    QFile file(Path(QStringLiteral("varuvoro_def.ini")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

TEST_F(MeasureSettings, TheWindowIsLaidOut)
{
    Window->show();
    ExpectLaidOut(*Window);
    Window->hide();
}
