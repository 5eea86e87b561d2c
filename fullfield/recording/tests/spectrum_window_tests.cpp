/*
 * Checks the spectrum window's controls, texts and ranges, from its state after construction to
 * its behaviour on input that gives no spectrum. The tests of values store waves in a step, let
 * OpenWindow compute the spectra and show the form, and then compare labels and plot values with
 * figures worked out by hand; clicks on the button groups switch curve or phase unit in the open
 * form. Each OpenWindow replaces the fixture's form and selector, so a reference from an earlier
 * pass of a loop is dead after the next call. The record stays for the whole test and gathers the
 * steps.
 */
#include "spectrum_fixture.h"

#include "common/dialogs/context_help_hook.h"
#include "common/dialogs/modal_runner.h"
#include "common/plot/graph2d.h"
#include "fullfield/model/spectra/dsx_fast_fourier.h"
#include "fullfield/model/spectra/spectrum_analysis.h"
#include "platform/ui/message_dialogs.h"

#include <QAbstractButton>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {
using SpectrumWindowTest = SpectrumFixture;

// Inside the tests kMicro is the fixture's factor 1e-6, which hides this string; Micro() stands
// outside the class and gets the string.
const QString kMicro = QStringLiteral("\u00B5");

// Turns each lower-case u into the micro sign, so the expected texts can hold no other u. They are
// read as UTF-8 because some contain a degree sign.
QString Micro(const char *Text)
{
    return QString::fromUtf8(Text).replace(QLatin1Char('u'), kMicro);
}

TEST_F(SpectrumWindowTest, FormHasItsFixedSizeControlsAndDefaults)
{
    TfmSpec form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Spectrum"));
    EXPECT_EQ(form.size(), QSize(666, 482));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    for (const char *name : {"Label5",      "lbTVec", "Panel2", "grTime",   "Label6", "Panel1",  "grSpec", "rgSelChan",
                             "paData",      "lbH1",   "lbP1",   "lbMaxCap", "lbMax",  "lbSNR",   "lbFreq", "btnClose",
                             "paHarmonics", "lbH2",   "lbP2",   "lbH3",     "lbP3",   "rgVMode", "rgPhase"})
        EXPECT_NE(form.findChild<QWidget *>(QLatin1String(name)), nullptr) << name;
    EXPECT_EQ(form.lbTVec->text(), QStringLiteral("n/a"));
    EXPECT_EQ(form.grSpec->LineType(), ltUniPeekRoof);
    EXPECT_EQ(form.grTime->Color(), TColor(0x400000));
    EXPECT_TRUE(form.grTime->GridEnabled());
    EXPECT_TRUE(form.rgVMode->isHidden());
    EXPECT_TRUE(form.rgPhase->isHidden());
    EXPECT_EQ(form.rgVModeButtons->checkedId(), 0);
    EXPECT_EQ(form.rgPhaseButtons->checkedId(), 2);
    // Until SetRecord is called the selector has twelve items of its own, none of them checked.
    ASSERT_EQ(form.rgSelChanButtons->buttons().size(), 12);
    EXPECT_EQ(form.rgSelChanButtons->buttons().last()->text(), QStringLiteral("12"));
    EXPECT_EQ(form.rgSelChanButtons->checkedId(), -1);
}

TEST_F(SpectrumWindowTest, ShownCentredOnTheScreen)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // The centre 640, 512 below holds for this screen size only; a frame of odd size may miss it
    // by a pixel.
    EXPECT_EQ(screen->geometry().size(), QSize(1280, 1024));
    TfmSpec &form = OpenWindow();
    EXPECT_LE(std::abs(form.frameGeometry().center().x() - 640), 1);
    EXPECT_LE(std::abs(form.frameGeometry().center().y() - 512), 1);
}

TEST_F(SpectrumWindowTest, SetRecordCopiesTheCallersItemsWithoutShowing)
{
    HarmonicStep(3);
    Record().ComputeSpectra();
    TfmSpec form;
    // Three items, the one with id 1 checked, replace the form's own twelve.
    form.SetRecord(&Record(), &Selector(3, 1));
    ASSERT_EQ(form.rgSelChanButtons->buttons().size(), 3);
    EXPECT_EQ(form.rgSelChanButtons->buttons().at(2)->text(), QStringLiteral("3"));
    EXPECT_EQ(form.rgSelChanButtons->checkedId(), 1);
    // 0 stands for no curve: the plot is chosen when the form is shown, which OpenWindow does and
    // this test does not.
    EXPECT_EQ(form.ShownPlot(), 0);
    EXPECT_EQ(form.lbTVec->text(), QStringLiteral("n/a"));
}

// Amplitudes, frequencies and phases worked out from the waves of HarmonicStep: phase 1 rad
// is 57.3° and 1 / (2 pi 10 Hz) = 15.9 ms; pi/2 at 20 Hz is 90° and 12.5 ms; 2.5 rad at 30 Hz
// is 143.2° and 13.3 ms.
TEST_F(SpectrumWindowTest, HarmonicTextsInEveryPhaseMode)
{
    TTestSet &step = HarmonicStep(3);
    struct TCase
    {
        // Button id of the phase unit: 0 radians, 1 degrees, 2 milliseconds.
        int Mode;
        const char *P1, *P2, *P3;
    };
    const TCase cases[] = {
        {0, "10.0uV at 10.0Hz, Ph=1.0", "4.00uV at 20.0Hz, Ph=1.6", "2.00uV at 30.0Hz, Ph=2.5"},
        {1, "10.0uV at 10.0Hz, Ph=57\u00B0", "4.00uV at 20.0Hz, Ph=90\u00B0", "2.00uV at 30.0Hz, Ph=143\u00B0"},
        {2, "10.0uV at 10.0Hz, Ph=15.9ms", "4.00uV at 20.0Hz, Ph=12.5ms", "2.00uV at 30.0Hz, Ph=13.3ms"},
    };
    TfmSpec &form = OpenWindow(ItemOf(step, 1));
    for (const TCase &c : cases) {
        form.rgPhaseButtons->button(c.Mode)->click();
        EXPECT_EQ(form.lbP1->text(), Micro(c.P1)) << c.Mode;
        EXPECT_EQ(form.lbP2->text(), Micro(c.P2)) << c.Mode;
        EXPECT_EQ(form.lbP3->text(), Micro(c.P3)) << c.Mode;
    }
}

TEST_F(SpectrumWindowTest, TimeVectorSnrAndTheLargestLine)
{
    // SNR: 10 µV over the mean of the neighbours Extra and 1 µV.
    struct TCase
    {
        double Extra;
        const char *Freq;
        // The largest line is named apart when it is not the stimulus line: 12 uV at 8.75 Hz beats
        // the 10 uV at 10 Hz, 2 uV does not.
        bool MaxShown;
        const char *Max;
    };
    const TCase cases[] = {
        {2, "6.67 = 16dB", false, ""},                             // 10 / 1.5, 20 log10 6.67 = 16.5
        {12, "1.54 = 3.7dB", true, "12.0uV at 8.75Hz, Ph=9.09ms"}, // 10 / 6.5; 0.5 rad / (2 pi 8.75 Hz)
    };
    TTestSet &step = HarmonicStep(0);
    for (const TCase &c : cases) {
        // SetWaves clears the channel's average first, so the new waves replace those of the pass
        // before; OpenWindow then computes the spectrum anew.
        SetWaves(step, 1, HarmonicWaves(c.Extra));
        TfmSpec &form = OpenWindow(ItemOf(step, 1));
        EXPECT_EQ(form.lbTVec->text(), QStringLiteral("10.0 Hz, 8 responses, scaled to 1024 sample points"));
        EXPECT_EQ(form.lbFreq->text(), QString::fromLatin1(c.Freq)) << c.Extra;
        EXPECT_EQ(form.lbMaxCap->isVisibleTo(&form), c.MaxShown) << c.Extra;
        EXPECT_EQ(form.lbMax->isVisibleTo(&form), c.MaxShown) << c.Extra;
        if (c.MaxShown) {
            EXPECT_EQ(form.lbMax->text(), Micro(c.Max));
        }
    }
}

TEST_F(SpectrumWindowTest, TwoFieldStimulusNamesTheFieldsAndHidesTheOtherValues)
{
    // With 12 uV beside the stimulus the largest line would be shown for a one-field stimulus, so
    // its hidden labels are due to the stimulus code alone.
    TTestSet &step = HarmonicStep(12);
    Record().GetGroupStep(1)->SetStimCode(83); // "Dartboard  Field Test"
    TfmSpec &form = OpenWindow(ItemOf(step, 1));
    for (const QLabel *label : {form.lbH1, form.lbP1, form.lbMaxCap, form.lbMax, form.lbSNR, form.lbFreq})
        EXPECT_FALSE(label->isVisibleTo(&form)) << label->objectName().toStdString();
    EXPECT_EQ(form.lbH2->text(), QStringLiteral("Center"));
    EXPECT_EQ(form.lbH2->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(form.lbH3->text(), QStringLiteral("Peripheral"));
    EXPECT_EQ(form.lbH3->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    EXPECT_EQ(form.lbP2->text(), Micro("4.00uV at 20.0Hz, Ph=12.5ms"));
    // The centre's line (the 2nd harmonic) red, the periphery's green, each one line wide.
    const int starts[] = {17, 18, 25, 26, 0};
    // Blue is the high byte: red, cyan, green, cyan. The cyan entries return to the normal bar
    // colour after one line.
    const TColor colors[] = {0x0000FF, 0xFFFF00, 0x008000, 0xFFFF00};
    // One segment more than there are colours: the start of 0 at k = 6 ends the list.
    for (int k = 2; k <= 6; ++k)
        EXPECT_EQ(form.grSpec->GetChanSegStart(1, k), starts[k - 2]) << k;
    for (int k = 2; k <= 5; ++k)
        EXPECT_EQ(form.grSpec->GetChanSegColor(1, k), colors[k - 2]) << k;
}

TEST_F(SpectrumWindowTest, WithoutSpectrumThePanelsTellThereIsNoData)
{
    TTestSet &steady = HarmonicStep(3);
    TTestSet &transient = HarmonicStep(3);
    transient.SetStimRate(2); // 1.6 periods in the sweep: no steady state
    struct TCase
    {
        const char *What;
        int Item;
    };
    const TCase cases[] = {{"no steady state", ItemOf(transient, 1)}, {"nothing selected", -1}};
    for (const TCase &c : cases) {
        TfmSpec &form = OpenWindow(c.Item);
        EXPECT_TRUE(form.grTime->isHidden()) << c.What;
        EXPECT_TRUE(form.grSpec->isHidden()) << c.What;
        EXPECT_TRUE(form.paData->isHidden()) << c.What;
        EXPECT_EQ(form.Panel2->text(), QStringLiteral("Time data not available.")) << c.What;
        EXPECT_EQ(form.Panel1->text(), QStringLiteral("No spectral data for this step!")) << c.What;
        EXPECT_EQ(form.Panel1->palette().color(QPalette::WindowText), QColor(255, 0, 0));

        // The same form has to bring the plots back once a curve with a spectrum is chosen.
        form.rgSelChanButtons->button(ItemOf(steady, 1))->click();
        EXPECT_FALSE(form.grTime->isHidden()) << c.What;
        EXPECT_FALSE(form.grSpec->isHidden()) << c.What;
        EXPECT_FALSE(form.paData->isHidden()) << c.What;
    }
}

TEST_F(SpectrumWindowTest, WithoutARecordTheDialogEndsWithResultThree)
{
    TfmSpec form;
    bool hung = false;
    QTimer guard;
    guard.setSingleShot(true);
    // RunModal blocks until the dialog ends. If it did not end by itself, this timer would close
    // it after 10 s and set hung, so the test fails instead of stalling the run.
    QObject::connect(&guard, &QTimer::timeout, &form, [&] {
        hung = true;
        form.done(0);
    });
    guard.start(10000);
    EXPECT_EQ(RunModal(form), TfmSpec::kNoRecordResult);
    EXPECT_FALSE(hung);
}

// The spectrum shows up to twice the stimulus frequency unless the higher harmonics are listed
// (or the kept lines end before that); the setting is added to the program ini when missing.
TEST_F(SpectrumWindowTest, LineCountFollowsShowHarmonicsAndThePeriods)
{
    struct TCase
    {
        const char *Ini;
        float KeptHz; // 0: as the record computes it (up to 4 x 10 Hz)
        int Lines;
        const char *Range;
        bool Harmonics;
    };
    // Line N lies at (N - 1) x 1.25 Hz. 20 Hz itself is left out without the harmonics, so the
    // range ends at 18.75 Hz and its caption is rounded to 19.
    const TCase cases[] = {
        {"", 0, 16, "0-19 Hz", false},                               // lines 1..16 up to 18.75 Hz
        {"[Spectrum]\nShowHarmonics=1\n", 0, 33, "0-40 Hz", true},   // 32 x 1.25 Hz
        {"[Spectrum]\nShowHarmonics=0\n", 15, 13, "0-15 Hz", false}, // lines up to 15 Hz only
    };
    TTestSet &step = HarmonicStep(3);
    for (const TCase &c : cases) {
        // Set before OpenWindow, because the form takes the setting in its constructor.
        UseProgIni(c.Ini);
        TfmSpec &form = OpenWindow(ItemOf(step, 1));
        if (c.KeptHz > 0) {
            // Narrows the spectrum after OpenWindow, since ComputeSpectra in there would replace
            // it with the record's own limit. The form shows the new lines after the click: 15 /
            // 1.25 = 12 lines and the one at 0 Hz make 13.
            TSpecAnalyze *spectrum = step.Spectrum(1);
            ASSERT_TRUE(spectrum->Setup(spectrum->FFT, step.SampleCount(), step.GetSampleInterval(),
                                        step.GetStimPeriod(), true, 0, c.KeptHz));
            spectrum->Analyze(step.Curve(1));
            form.rgSelChanButtons->checkedButton()->click();
            EXPECT_EQ(form.lbP2->text(), QStringLiteral("n/a")); // the 2nd harmonic lies beyond
        }
        EXPECT_EQ(form.paHarmonics->isVisibleTo(&form), c.Harmonics) << c.Ini;
        EXPECT_EQ(form.grSpec->SampleCount(), c.Lines) << c.Ini;
        EXPECT_EQ(form.grSpec->GetCaption(1), QString::fromLatin1(c.Range)) << c.Ini;
    }
    QFile ini(ProgIniPath());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("ShowHarmonics=0"));
}

TEST_F(SpectrumWindowTest, MissingShowHarmonicsIsAddedToTheProgramIni)
{
    UseProgIni("[Other]\nKey=1\n");
    TfmSpec form;
    // Building the form is enough to write the default; neither SetRecord nor show is called.
    EXPECT_TRUE(form.paHarmonics->isHidden());
    QFile ini(ProgIniPath());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    EXPECT_TRUE(text.contains("[Spectrum]")) << text.toStdString();
    EXPECT_TRUE(text.contains("ShowHarmonics=0")) << text.toStdString();
}

// A flat curve has a range of 0 and an all-zero spectrum a maximum of 0: both are shown in one
// microvolt around their value, with captions (a grid step of 0 would be refused). A level of
// 5 uV is a DC line of 10 uV (the transform scales by half its length).
TEST_F(SpectrumWindowTest, FlatCurveAndZeroSpectrumOpen)
{
    struct TCase
    {
        const char *What;
        double Level;
        float Min, Max, SpecMax;
        const char *SpecCaption;
    };
    // The 1 uV maximum of the zero spectrum over 8 divisions is 125 nV, rounded to 100. The flat
    // level gives a line of 10 uV, with a tenth of headroom 11 uV.
    const TCase cases[] = {{"all zero", 0, -1e-6f, 1e-6f, 1e-6f, "100nV/div"},
                           {"flat at 5 uV", 5, 4e-6f, 6e-6f, 11e-6f, "1.00uV/div"}};
    for (const TCase &c : cases) {
        TTestSet &step = SteadyStep({{0, c.Level, 0}});
        TfmSpec *form = nullptr;
        EXPECT_NO_THROW(form = &OpenWindow(ItemOf(step, 1))) << c.What;
        ASSERT_NE(form, nullptr);
        EXPECT_FALSE(form->grTime->isHidden()) << c.What;
        EXPECT_NEAR(form->grTime->SampleMin(), c.Min, 1e-9) << c.What;
        EXPECT_NEAR(form->grTime->SampleMax(), c.Max, 1e-9) << c.What;
        EXPECT_EQ(form->grTime->GetCaption(0), QStringLiteral("250.00nV/div")) << c.What; // 2 uV / 6
        EXPECT_NEAR(form->grSpec->SampleMax(), c.SpecMax, 1e-9) << c.What;
        EXPECT_EQ(form->grSpec->GetCaption(0), Micro(c.SpecCaption)) << c.What;
    }
}

// A sample that is no number, or no finite one, has no place on the time axis: the window
// opens with the range of the finite samples (a flat one when none is left) and finite grid
// steps, and no box tells of a failure.
TEST_F(SpectrumWindowTest, NonFiniteSamplesOpenWithAFiniteRange)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct TCase
    {
        const char *What;
        float Value;
        bool Everywhere;
    };
    // 3e38 and -3.4e38 are finite but close to the limit of float, about 3.4028e38, so a
    // difference or sum of such values can overflow.
    const TCase cases[] = {{"one NaN", kNaN, false},    {"one +inf", kInf, false}, {"one -inf", -kInf, false},
                           {"all NaN", kNaN, true},     {"all +inf", kInf, true},  {"one huge", 3e38f, false},
                           {"all huge", -3.4e38f, true}};
    for (const TCase &c : cases) {
        // Created in the loop so that each row's messages are counted alone, and before the window
        // opens so that none is missed.
        TRecordingResponder boxes;
        TTestSet &step = SteadyStep(HarmonicWaves(1));
        std::vector<float> sweep(size_t(step.SampleCount()));
        // Index 1000 is even, so the odd value survives the resampling, which takes every other
        // sample.
        for (size_t i = 0; i < sweep.size(); ++i)
            sweep[i] = c.Everywhere || i == 1000 ? c.Value : float(10 * kMicro * std::cos(0.1 * double(i)));
        step.ClearChannelAverage(1, 0, false);
        step.AddSweep(1, sweep.data());
        step.ApplyAutoFilters(1);
        TfmSpec *form = nullptr;
        EXPECT_NO_THROW(form = &OpenWindow(ItemOf(step, 1))) << c.What;
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(boxes.Texts().isEmpty()) << c.What << ": " << boxes.Texts().join(' ').toStdString();
        for (const TGraph2D *plot : {form->grTime, form->grSpec}) {
            EXPECT_TRUE(std::isfinite(plot->SampleMin()) && std::isfinite(plot->SampleMax())) << c.What;
            // A range of zero height would give a grid step of 0.
            EXPECT_LT(plot->SampleMin(), plot->SampleMax()) << c.What;
            EXPECT_TRUE(std::isfinite(plot->GridSizeY()) && plot->GridSizeY() > 0) << c.What;
        }
        // The samples in the plot lie 0.2 rad apart, so one comes within 0.1 rad of a peak: at
        // most 10 uV x (1 - cos 0.1) = 0.05 uV short, inside the tolerance of 0.1 uV.
        if (!c.Everywhere && std::isnan(c.Value)) {
            // The cosine alone sets the range.
            EXPECT_NEAR(form->grTime->SampleMin(), -10e-6f, 1e-7) << c.What;
            EXPECT_NEAR(form->grTime->SampleMax(), 10e-6f, 1e-7) << c.What;
        }
    }
}

TEST_F(SpectrumWindowTest, F1AsksForTheContextHelpOfTheForm)
{
    QWidget *asked = nullptr;
    SetContextHelpHandler([&asked](QWidget *Form) { asked = Form; });
    TfmSpec form;
    QKeyEvent key(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &key);
    // The handler is global and holds a reference to the local asked, so it must be removed before
    // the test returns.
    SetContextHelpHandler(nullptr);
    EXPECT_EQ(asked, &form);
}
} // namespace
