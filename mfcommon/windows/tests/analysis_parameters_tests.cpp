// The page "Parameter" of the analysis window, filled from records built in memory.

#include "analysis_fixture.h"

#include "common/ini/ext_inifile.h"
#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"
#include "mfcommon/windows/analysis/core/parameter_rules.h"
#include "platform/ui/message_dialogs.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace mfwindows;
using namespace anatest;

namespace {

// Loads recordings built in memory into an analysis window that has no data module and compares
// the labels of the parameter page with the expected texts. Most tests start from TwoChannels,
// change the fields they are about and hand the recording to Take, which makes the window fill the
// page. Electrode names come from the ini file, so they have to be written before Take. The labels
// can be read without showing the window; visibility is therefore asked relative to the page with
// isVisibleTo, as isVisible would be false for a window not shown.
class ParameterPage : public AnalysisFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(AnalysisFixture::SetUp());
        form = std::make_unique<TfmAnalysis>(TAnalysisForms{});
        form->StartSelectorState = 2;
    }
    void TearDown() override
    {
        // The window is destroyed while the base fixture's surroundings still exist; the base
        // takes them down afterwards.
        form.reset();
        AnalysisFixture::TearDown();
    }
    void Take(std::unique_ptr<TScanData> Data)
    {
        form->SetData(std::move(Data));
        form->DisplayCheck(false);
    }
    // A 61-segment recording on channels 1 and 3 with the amplifier settings of both.
    static std::unique_ptr<TScanData> TwoChannels()
    {
        // The second argument is a bit mask of the channels, lowest bit for channel 1, so 0b101
        // records channels 1 and 3 and leaves 2 empty between them.
        auto data = Record(0x1101, 0b101, 30, 0x40);
        TScanRawData &raw = data->RawData();
        raw.SetChannelName(1, "OD");
        raw.SetChannelName(3, "OS");
        // The range is given in volts, followed by the low and high cut in Hz: 1e-4 is shown as
        // ±100.00µV, 5 as 5.000Hz and 100 as 100.000Hz.
        raw.SetChannelSettings(1, 1e-4f, 5, 100);
        raw.SetChannelSettings(3, 2e-4f, 0.5f, 300);
        raw.StimBlock.SetDistortion(4);
        raw.Fixation.FixType = 1;
        // Segment 31 is the middle one of 61, which is why the page adds "(Center)" to it.
        raw.Fixation.FixPos = 31;
        raw.Electrode = 2;
        raw.ArtifactLvl = 12;
        raw.SetPowerFreq(50);
        return data;
    }
    std::unique_ptr<TfmAnalysis> form;
};

TEST_F(ParameterPage, ShowsHowTheCheckWasRecorded)
{
    // The recording stores just the number 2 for its electrode; the page looks up the name under
    // "Type" plus that number.
    Ini().WriteString("Electrodes", "Type2", "DTL fibre");
    auto data = TwoChannels();
    data->CheckNo = 17;
    data->CreationDate = EncodeDate(2024, 5, 17) + EncodeTime(10, 30, 0, 0);
    Take(std::move(data));

    EXPECT_EQ(form->lbExamRecno->text(), "# 17");
    EXPECT_EQ(form->lbPerformed->text(), DateTimeToStr(EncodeDate(2024, 5, 17) + EncodeTime(10, 30, 0, 0)));
    EXPECT_TRUE(form->lbOperationMode->text().startsWith("mfERG")) << form->lbOperationMode->text().toStdString();
    EXPECT_EQ(form->lbChannels->text(), "1,3");
    EXPECT_EQ(form->lbAverages->text(), "1");
    EXPECT_EQ(form->lbArtifactLevel->text(), "12%");
    EXPECT_EQ(form->lbPowerlineFreq->text(), "50");
    EXPECT_EQ(form->lbElectrodesType->text(), "DTL fibre");
    // The times follow from the rate: 1000 / 120 = 8.3 ms per sample, and 6 curve points of that
    // length make 50.0 ms. At 60 frames per second that is two samples per frame.
    EXPECT_EQ(form->lbSampleFreq->text(), "120Hz (8.3ms)");
    EXPECT_EQ(form->lbFrameFreq->text(), "60.0Hz");
    EXPECT_EQ(form->lbCurveLength->text(), "50.0ms (6 curve points)");
    EXPECT_EQ(form->lbFixType->text(), "Cross");
    EXPECT_TRUE(form->lbFixPosCaption->isEnabled());
    EXPECT_EQ(form->lbFixPos->text(), "Seg. 31 (Center)");
    EXPECT_EQ(form->lbStimDevice->text(), "LED Ganzfeld 1");
    EXPECT_EQ(form->lbPattern->text(), "61 Segments");
    EXPECT_EQ(form->lbViewAngle->text(), "30.00 deg");
    EXPECT_EQ(form->lbDistortion->text(), "1 : 4");
    EXPECT_FALSE(form->btnShowECFG->isVisibleTo(form->tsInfo));

    struct Row
    {
        int Channel;
        QString Label, Low, High, Range;
    };
    // Channels that were not recorded keep their row, but it is disabled, has no values and falls
    // back to the name "C" plus its number.
    const Row rows[] = {
        {1, "1: OD", "5.000Hz", "100.000Hz", "±100.00µV"},
        {2, "2: C2", "", "", ""},
        {3, "3: OS", "0.500Hz", "300.000Hz", "±200.00µV"},
        {4, "4: C4", "", "", ""},
        {5, "5: C5", "", "", ""},
        {6, "6: C6", "", "", ""},
    };
    for (const Row &r : rows) {
        const size_t i = size_t(r.Channel - 1);
        EXPECT_EQ(form->lbAmpChan[i]->text(), r.Label) << r.Channel;
        // An empty low cut in the expected row doubles as the mark for a channel that was not
        // recorded.
        EXPECT_EQ(form->lbAmpChan[i]->isEnabled(), !r.Low.isEmpty()) << r.Channel;
        EXPECT_TRUE(form->lbAmpChan[i]->isVisibleTo(form->tsInfo)) << r.Channel;
        EXPECT_EQ(form->lbAmpLowCut[i]->text(), r.Low) << r.Channel;
        EXPECT_EQ(form->lbAmpHighCut[i]->text(), r.High) << r.Channel;
        EXPECT_EQ(form->lbAmpRange[i]->text(), r.Range) << r.Channel;
    }
}

TEST_F(ParameterPage, EachRecordReplacesWhatTheLastOneShowed)
{
    struct Case
    {
        const char *Name;
        int Device, FixType, FixPos, Electrode;
        QString DeviceText, FixText, PosText;
        bool PosEnabled;
        QString ElectrodeText;
    };
    Ini().WriteString("Electrodes", "Type1", "Gold foil");
    // The cases run through one window, so text left over from the case before would show. Without
    // fixation the stored segment 31 must not appear, electrode 7 has no ini entry and gives "?",
    // and position 255 has to clear the "Seg. 30" of the case before it.
    const Case cases[] = {
        {"the table in its order", 0x1F, 2, 5, 1, "Monitor Hexagons", "Dot", "Seg. 5", true, "Gold foil"},
        {"no fixation", 0x0100, 0, 31, 7, "Monitor Dartboard", "None", "", false, "?"},
        {"target lines at the centre", 0x0300, 4, 31, 1, "Monitor Dartboard", "Target lines", "Seg. 31 (Center)", true,
         "Gold foil"},
        {"unknown device and type", 0x0400, 3, 30, 1, "Unknown", "Unknown", "Seg. 30", true, "Gold foil"},
        {"free fixation keeps no segment of another check", 0, 1, 255, 1, "Unknown", "Cross", "", true, "Gold foil"},
    };
    for (const Case &c : cases) {
        auto data = TwoChannels();
        data->RawData().StimBlock.SetDevice(uint16_t(c.Device));
        data->RawData().Fixation.FixType = uint8_t(c.FixType);
        data->RawData().Fixation.FixPos = uint8_t(c.FixPos);
        data->RawData().Electrode = c.Electrode;
        Take(std::move(data));
        EXPECT_EQ(form->lbStimDevice->text(), c.DeviceText) << c.Name;
        EXPECT_EQ(form->lbFixType->text(), c.FixText) << c.Name;
        EXPECT_EQ(form->lbFixPos->text(), c.PosText) << c.Name;
        EXPECT_EQ(form->lbFixPosCaption->isEnabled(), c.PosEnabled) << c.Name;
        EXPECT_EQ(form->lbElectrodesType->text(), c.ElectrodeText) << c.Name;
    }
    // Device codes that the table above leaves out, asked directly from the function that names
    // them.
    EXPECT_EQ(StimDeviceName(0x0080), "LED Stimulator");
    EXPECT_EQ(StimDeviceName(0x0200), "LED Ganzfeld 2");
    EXPECT_EQ(StimDeviceName(0x0030), "SLO Rodenstock");
}

TEST_F(ParameterPage, RecordWithoutChannelsHidesTheChannelRows)
{
    Take(Record(0x1101, 0));
    EXPECT_EQ(form->lbChannels->text(), "none");
    for (QLabel *label : form->lbAmpChan)
        EXPECT_FALSE(label->isVisibleTo(form->tsInfo)) << label->objectName().toStdString();

    // A second recording in the same window has to bring back the rows that the one without
    // channels has hidden.
    auto data = TwoChannels();
    data->RawData().ElecDataStored = true;
    Take(std::move(data));
    EXPECT_EQ(form->lbChannels->text(), "1,3");
    for (QLabel *label : form->lbAmpChan)
        EXPECT_TRUE(label->isVisibleTo(form->tsInfo)) << label->objectName().toStdString();
    EXPECT_TRUE(form->btnShowECFG->isVisibleTo(form->tsInfo));
}

// "Electrode Data" shows the electrode geometry stored with the check.
TEST_F(ParameterPage, ElectrodeDataShowsTheStoredGeometry)
{
    auto data = TwoChannels();
    TScanRawData &raw = data->RawData();
    raw.ElecDataStored = true;
    raw.ElecConfig.SetConfigName("VECP 3");
    // The coordinates are passed in the order Z, Y, X: 30, -20, 10 is shown as "X 10  Y -20  Z
    // 30".
    ASSERT_TRUE(raw.ElecConfig.SetEntry(1, 1, 30, -20, 10, "Oz"));
    ASSERT_TRUE(raw.ElecConfig.SetEntry(2, 2, 0, 40, -5, "Fz"));
    Take(std::move(data));
    form->resize(1280, 1024);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The button sits on this page, so the page has to be in front before a real click can reach
    // it.
    form->pcView->setCurrentWidget(form->tsInfo);
    // Has to exist before the click, because it answers the message box that the click opens and
    // keeps its text for the comparison.
    TRecordingResponder boxes;
    ASSERT_TRUE(ClickVisible(form->btnShowECFG));
    EXPECT_EQ(boxes.Texts(), QStringList{"Electrode Data: VECP 3\n1  Oz  X 10  Y -20  Z 30\n2  Fz  X -5  Y 40  Z 0"});
}

TEST_F(ParameterPage, IsLaidOutWithLongTexts)
{
    Ini().WriteString("Electrodes", "Type2", "Disposable DTL Plus fibre electrode, 2 m lead");
    auto data = TwoChannels();
    data->RawData().SetChannelName(1, "RIGHT-EYE1");
    data->RawData().ElecDataStored = true;
    Take(std::move(data));
    form->pcView->setCurrentWidget(form->tsInfo);
    ExpectLaidOut(*form);
    // The layout check must leave the page in front, otherwise the picture below would show
    // another one.
    EXPECT_EQ(form->pcView->currentWidget(), form->tsInfo);
    // With MF_GRAB_DIR set, a picture of the page is saved there for a look by eye; without it
    // nothing is written.
    if (const char *dir = std::getenv("MF_GRAB_DIR")) form->grab().save(QString::fromLocal8Bit(dir) + "/tsInfo.png");
}

} // namespace
