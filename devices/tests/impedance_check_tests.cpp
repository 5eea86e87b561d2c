#include "devices/tests/ampl_gui_fixture.h"

#include "common/images/image_view.h"
#include "common/ini/ext_inifile.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "platform/clock/clock.h"
#include "platform/testkit/files.h"
#include "platform/testkit/stepping_clock.h"
#include "platform/ui/message_dialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <numbers>

namespace {

// The check in simulation: sine waves of one period per 23 samples, so each segment holds a
// whole period and its RMS is the amplitude / sqrt(2). With 1 mV per count and the impedance
// gain 0.00667, a counts give 2.6 x a x 6.67 uV / sqrt(2) x 1000 kOhm: 400 counts 4.905 kOhm,
// 1000 counts 12.263 kOhm. The restart timer and the blocks are driven by the test.
class ImpedanceCheck : public AmplGuiTest
{
protected:
    struct TEvent
    {
        int Channel;
        int Electrode;
        TColor Colour;
        QString Text;
        bool operator==(const TEvent &) const = default;
    };

    void SetUp() override
    {
        AmplGuiTest::SetUp();
        m_ctrl = std::make_unique<TDevCtrl>();
        m_ctrl->InitHardware();
        for (int c = 1; c <= 8; ++c)
            SetAmplitude(c, 400);
    }

    void TearDown() override
    {
        m_form.reset();
        m_ctrl.reset();
        AmplGuiTest::TearDown();
    }

    void SetAmplitude(int Channel, int Counts)
    {
        TSimSignal &s = m_ctrl->SimSignals().Records[size_t(Channel - 1)];
        s.Wave = swSinus;
        s.Amplitude = Counts;
        s.Frequency = 1000.0f / 23;
        s.Noise = 0;
    }

    // The form on the impedance page for the channels of Mask.
    void Open(int Rows, int Mask, bool ImpedanceMode = true)
    {
        m_form = MakeForm(m_ctrl.get(), Rows, false, Mask);
        m_form->ImpedanceMode = ImpedanceMode;
        m_form->OnImpedance = [this](int Channel, int Electrode, TColor Colour, const QString &Text) {
            m_events.append({Channel, Electrode, Colour, Text});
        };
        m_form->show();
        m_form->tmRestart->stop();
    }

    void Tick() { ASSERT_TRUE(QMetaObject::invokeMethod(m_form.get(), "tmRestartTimer")); }
    // One block of the soft acquisition: its data and then its task done.
    void Block() { m_ctrl->Simulation().TimerTick(); }
    void Cycles(int N)
    {
        for (int i = 0; i < N; ++i) {
            Tick();
            Block();
        }
    }

    static TEvent Main(int Channel, const char *Text, TColor Colour = clGreen)
    {
        return {Channel, 0, Colour, QString::fromLatin1(Text)};
    }
    static TEvent Ref(int Channel, const char *Text, TColor Colour = clGreen)
    {
        return {Channel, 1, Colour, QString::fromLatin1(Text)};
    }
    static QList<TEvent> Times(int N, const TEvent &Event) { return QList<TEvent>(N, Event); }

    // The log lines that start with Prefix, in order.
    static QStringList LogLines(const QString &Prefix)
    {
        QStringList lines;
        for (const QString &text : LogTexts())
            if (text.startsWith(Prefix)) lines << text;
        return lines;
    }

    // Long-lived through the test: the wait of the amplifier switch ends on this clock.
    TSteppingClock m_clock{25};
    TScopedClock m_scopedClock{m_clock};
    std::unique_ptr<TDevCtrl> m_ctrl;
    std::unique_ptr<TfmAmplGui> m_form;
    QList<TEvent> m_events;
};

TEST_F(ImpedanceCheck, TypeZeroMeasuresTheActiveElectrodeOfEachChannel)
{
    SetAmplitude(4, 1000);
    Open(4, 0b1010);
    EXPECT_EQ(m_form->windowTitle(), QStringLiteral("Impedance Check"));
    EXPECT_EQ(m_form->ActivePage(), TfmAmplGui::kPageImpedance);
    EXPECT_EQ(m_form->lbVal->text(), QStringLiteral("Imped. Value"));
    EXPECT_TRUE(m_form->lbRefImp->isHidden());
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(m_form->ImpedanceRow(n).Value->isHidden(), n % 2 == 1) << n;
        EXPECT_TRUE(m_form->ImpedanceRow(n).Reference->isHidden()) << n;
    }
    EXPECT_TRUE(m_ctrl->BioMode);
    EXPECT_EQ(m_ctrl->ChannelMask(), 0b10u);
    EXPECT_EQ(m_ctrl->SampleCount(), 256u);

    Cycles(12);
    EXPECT_EQ(m_events,
              Times(4, Main(2, "4.9kOhm")) + Times(4, Main(4, "12.3kOhm", clRed)) + Times(4, Main(2, "4.9kOhm")));
    EXPECT_EQ(m_form->ImpedanceRow(4).Value->text(), QStringLiteral("12.3kOhm"));
    EXPECT_NEAR(m_form->ImpedanceValue(4, 0), 12.263, 0.01);
    EXPECT_EQ(
        LogLines(QStringLiteral("Main el. cycle")).mid(0, 4),
        (QStringList{QStringLiteral("Main el. cycle 3/3: 4.9kOhm"), QStringLiteral("Main el. cycle 2/3: 4.9kOhm"),
                     QStringLiteral("Main el. cycle 1/3: 4.9kOhm"), QStringLiteral("Main el. cycle 0/3: 4.9kOhm")}));
    EXPECT_TRUE(LogLines(QStringLiteral("Ref. el.")).isEmpty());
    // The amplifier is switched for every block; the A/D set-up follows the channel.
    EXPECT_EQ(LogLines(QStringLiteral("Program ampl. for imp. check"))
                  .count(QStringLiteral("Program ampl. for imp. check C=4, Ref=0")),
              5); // the channel change and each of its four blocks
    EXPECT_EQ(CountLog(QStringLiteral("Restart: set params to next chan: 4")), 1);
    EXPECT_EQ(CountLog(QStringLiteral("Restart: set params to next chan: 2")), 1);
    EXPECT_EQ(m_ctrl->ChannelMask(), 0b10u);
    EXPECT_TRUE(m_form->ImpedanceRunning());
    EXPECT_EQ(m_form->btnImpStop->text(), QStringLiteral("Stop"));
}

TEST_F(ImpedanceCheck, OtherTypesMeasureBothElectrodesFourTimesEach)
{
    GeneralData().AmplType = 1;
    Open(2, 0b11);
    EXPECT_EQ(m_form->lbVal->text(), QStringLiteral("Active electrode (+)"));
    EXPECT_FALSE(m_form->lbRefImp->isHidden());
    Cycles(16);
    // Both electrodes lie in the loop: twice the value of type 0.
    EXPECT_EQ(m_events, Times(4, Main(1, "9.8kOhm")) + Times(4, Ref(1, "9.8kOhm")) + Times(4, Main(2, "9.8kOhm")) +
                            Times(4, Ref(2, "9.8kOhm")));
    EXPECT_EQ(
        LogLines(QStringLiteral("Ref. el. cycle")).mid(0, 4),
        (QStringList{QStringLiteral("Ref. el. cycle 3/3: 9.8kOhm"), QStringLiteral("Ref. el. cycle 2/3: 9.8kOhm"),
                     QStringLiteral("Ref. el. cycle 1/3: 9.8kOhm"), QStringLiteral("Ref. el. cycle 0/3: 9.8kOhm")}));
    EXPECT_GE(CountLog(QStringLiteral("Program ampl. for imp. check C=1, Ref=1")), 4);
    EXPECT_EQ(m_form->ImpedanceRow(1).Reference->text(), QStringLiteral("9.8kOhm"));
}

TEST_F(ImpedanceCheck, EachMeasurementSetsTheImpedanceGains)
{
    Open(2, 0b01);
    for (int i = 0; i < 2; ++i) {
        m_ctrl->ChannelGain.fill(1);
        Tick();
        for (float gain : m_ctrl->ChannelGain)
            EXPECT_FLOAT_EQ(gain, 0.00667f);
        Block();
    }
}

TEST_F(ImpedanceCheck, WithoutRollThroughTheChannelStays)
{
    Open(3, 0b101);
    m_form->cbLoop->setChecked(false);
    Cycles(9);
    EXPECT_EQ(m_events, Times(9, Main(1, "4.9kOhm")));
}

TEST_F(ImpedanceCheck, CloseInImpedanceModeEndsAtOnce)
{
    Open(2, 0b11);
    Cycles(2);
    Tick(); // the next block is on its way
    m_form->btnImpStop->click();
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_EQ(m_form->result(), QDialog::Accepted);
    EXPECT_EQ(CountLog(QStringLiteral("Done: Stop ADU (IMP)")), 1);
    EXPECT_FALSE(m_form->ImpedanceRunning());
    Block(); // no event reaches the form any more
    EXPECT_EQ(m_events.size(), 2);
}

TEST_F(ImpedanceCheck, UncheckedRestartEndsAfterTheCycle)
{
    Open(2, 0b11);
    m_form->cbRestart->setChecked(false);
    Cycles(4);
    EXPECT_TRUE(m_form->isVisible());
    Tick(); // next cycle: the stop is asked for, the restart ends the check
    EXPECT_FALSE(m_form->ImpedanceRunning());
    EXPECT_EQ(m_form->btnImpStop->text(), QStringLiteral("Close"));
    EXPECT_TRUE(m_form->lbCurrent->isHidden());
    EXPECT_TRUE(m_form->isVisible());
    Tick();
    EXPECT_EQ(CountLog(QStringLiteral("RST: halt")), 1);
    EXPECT_EQ(CountLog(QStringLiteral("Done: already stopped (IMP)")), 1);
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_EQ(m_events, Times(4, Main(1, "4.9kOhm")));
}

TEST_F(ImpedanceCheck, CloseOpenedFromTheSettingsPageStopsAtTheNextTick)
{
    Open(2, 0b01, false);
    EXPECT_EQ(m_form->windowTitle(), QStringLiteral("Amplifier Setup"));
    ASSERT_TRUE(m_form->ChangePage(TfmAmplGui::kPageImpedance));
    EXPECT_TRUE(m_form->ImpedanceRunning());
    EXPECT_FALSE(m_form->ChangePage(TfmAmplGui::kPageSettings)); // refused while it runs
    Cycles(1);
    m_form->btnImpStop->click();
    EXPECT_TRUE(m_form->isVisible());
    EXPECT_TRUE(m_form->StopRequested());
    Tick();
    EXPECT_EQ(CountLog(QStringLiteral("Done: Stop ADU (IMP)")), 1);
    EXPECT_FALSE(m_form->isVisible());
}

// "Done" pressed while the restart waits for the amplifier: the restart finishes and the form
// closes at the next tick instead of staying open.
TEST_F(ImpedanceCheck, DoneDuringARestartClosesAtTheNextTick)
{
    Open(2, 0b01);
    Cycles(1);
    QTimer::singleShot(0, m_form->btnDone, &QPushButton::click);
    Tick();
    EXPECT_TRUE(m_form->StopRequested());
    EXPECT_EQ(CountLog(QStringLiteral("Restart: start adu")), 1); // the first only
    EXPECT_TRUE(m_form->isVisible());
    Tick();
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_EQ(CountLog(QStringLiteral("RST: halt")), 1);
}

TEST_F(ImpedanceCheck, NoChannelMaskIsAnInternalError)
{
    TRecordingResponder responder;
    Open(2, 0);
    EXPECT_EQ(responder.Texts(), QStringList{QStringLiteral("internal: channel mask not set")});
    EXPECT_FALSE(m_form->ImpedanceRunning());
    EXPECT_EQ(CountLog(QStringLiteral("Start imp test Mask=0")), 0);

    // A mask beyond the configured channels starts nothing either, and leaves the page free.
    m_form->hide();
    m_form->ImpedanceMask = 0b10000;
    m_form->ImpedanceMode = true;
    m_form->show();
    EXPECT_EQ(CountLog(QStringLiteral("Start imp test: error (1st channel not found)")), 1);
    EXPECT_FALSE(m_form->ImpedanceRunning());
}

TEST_F(ImpedanceCheck, ThresholdEditsTakeIntegersAndAreSaved)
{
    Open(2, 0b01);
    m_form->edLimit->setText(QStringLiteral("4"));
    emit m_form->edLimit->editingFinished();
    m_form->edMaxImp->setText(QStringLiteral("many"));
    emit m_form->edMaxImp->editingFinished();
    EXPECT_DOUBLE_EQ(m_form->Thresholds().OkLimit, 4);
    EXPECT_EQ(m_form->edMaxImp->text(), QStringLiteral("50"));
    EXPECT_EQ(TExtInifile(AmplIni()).ReadString(QStringLiteral("Impedance"), QStringLiteral("MinOKImp"), {}),
              QStringLiteral("4"));
    Cycles(1);
    EXPECT_EQ(m_events, QList<TEvent>{Main(1, "4.9kOhm", clRed)});
}

// Electrode images: position files in the base folder, plain pictures, and names that lead out.
class ElectrodeImage : public ImpedanceCheck
{
protected:
    void SetUp() override
    {
        ImpedanceCheck::SetUp();
        ASSERT_TRUE(QDir(Dir()).mkpath(QStringLiteral("base")));
        GeneralData().BasePath = Base();
        // The threshold panel shows, so that the plain picture is seen to take its place.
        SysIni().WriteBool(QStringLiteral("Controls"), QStringLiteral("ConfigMode"), true);
        for (const QString &name :
             {QStringLiteral("base/elec.bmp"), QStringLiteral("base/plain.bmp"), QStringLiteral("outside.bmp")}) {
            QImage image(8, 8, QImage::Format_RGB32);
            image.fill(Qt::white);
            ASSERT_TRUE(image.save(Dir() + QLatin1Char('/') + name, "BMP"));
        }
    }
    QString Base() const { return Dir() + QStringLiteral("/base"); }
    void Positions(const QString &Name, const QString &Text)
    {
        ASSERT_NO_FATAL_FAILURE(WriteBytes(Dir() + QLatin1Char('/') + Name, Text.toUtf8()));
    }
    void OpenWith(const QString &ImageFile)
    {
        m_form = MakeForm(m_ctrl.get(), 2, false, 0b10);
        m_form->ImpedanceMode = true;
        m_form->ImageFile = ImageFile;
        m_form->show();
        m_form->tmRestart->stop();
    }
    // Value label of channel 2 where the default layout puts it.
    void ExpectDefaultPlace()
    {
        const QLabel *value = m_form->ImpedanceRow(2).Value;
        EXPECT_EQ(value->pos(), QPoint(m_form->lbVal->x(), 26 + 30));
        EXPECT_TRUE(value->autoFillBackground());
        EXPECT_FALSE(m_form->ImpedanceRow(2).Caption->isHidden());
        EXPECT_TRUE(m_form->imElecPos->isHidden());
    }
};

TEST_F(ElectrodeImage, AMatchingPositionFilePlacesTheValues)
{
    Positions(QStringLiteral("base/pos.ini"),
              QStringLiteral("[Common]\nCmask=2\nFile=elec.bmp\nFile2=plain.bmp\n[E2]\nLeft=33\nTop=44\n"));
    OpenWith(QStringLiteral("pos.ini"));
    EXPECT_FALSE(m_form->imElecPos->isHidden());
    EXPECT_TRUE(m_form->lbVal->isHidden());
    const QLabel *value = m_form->ImpedanceRow(2).Value;
    EXPECT_EQ(value->pos(), QPoint(33, 44));
    EXPECT_FALSE(value->autoFillBackground());
    EXPECT_TRUE(m_form->ImpedanceRow(2).Caption->isHidden());
    EXPECT_TRUE(m_form->paElecs->isHidden());
}

TEST_F(ElectrodeImage, OtherFilesFallBackToThePlainPictureOrTheDefaultLayout)
{
    struct TCase
    {
        const char *ImageFile;
        const char *Positions; // written to base/pos.ini when set
        bool Plain;            // the plain picture beside the values
    };
    const TCase cases[] = {
        {"pos.ini", "[Common]\nCmask=3\nFile=elec.bmp\nFile2=plain.bmp\n", true}, // another mask
        {"pos.ini", "[Common]\nCmask=2\nFile=../outside.bmp\nFile2=plain.bmp\n", true},
        {"pos.ini", "[Common]\nCmask=3\nFile=elec.bmp\nFile2=../outside.bmp\n", false},
        {"pos.ini", "[Common]\nCmask=2\nFile=missing.bmp\n", false},
        {"plain.bmp", nullptr, true},
        {"../outside.bmp", nullptr, false},
        {"", nullptr, false},
    };
    Positions(QStringLiteral("outside.ini"), QStringLiteral("[Common]\nCmask=2\nFile=base/elec.bmp\n"));
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.ImageFile) + " " + (c.Positions ? c.Positions : ""));
        if (c.Positions) Positions(QStringLiteral("base/pos.ini"), QString::fromLatin1(c.Positions));
        OpenWith(QString::fromLatin1(c.ImageFile));
        ExpectDefaultPlace();
        EXPECT_EQ(m_form->paElecs->isHidden(), !c.Plain);
        EXPECT_EQ(m_form->paConfig->isHidden(), c.Plain);
        EXPECT_FALSE(m_form->lbVal->isHidden());
    }
    // A position file outside the base folder is refused as well.
    OpenWith(QStringLiteral("../outside.ini"));
    ExpectDefaultPlace();
    EXPECT_TRUE(m_form->paElecs->isHidden());
}

TEST_F(ElectrodeImage, DarkModeKeepsTheDefaultLayout)
{
    Positions(QStringLiteral("base/pos.ini"), QStringLiteral("[Common]\nCmask=2\nFile=elec.bmp\n"));
    m_form = MakeForm(m_ctrl.get(), 2, false, 0b10);
    m_form->ImpedanceMode = true;
    m_form->DarkMode = true;
    m_form->ImageFile = QStringLiteral("pos.ini");
    m_form->show();
    m_form->tmRestart->stop();
    ExpectDefaultPlace();
    EXPECT_TRUE(m_form->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(m_form->palette().color(QPalette::Window), QColor(Qt::black));
}

} // namespace
